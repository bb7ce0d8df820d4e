// The border boxes the golden scripts write (tools/golden/layout_boxes.py and
// those that use it: one element a line, id, x, y, width, height), and ours in
// the same document coordinates.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "render/element.h"

struct TGoldenBox {
  std::string Id;
  std::array<double, 4> Box;  // x, y, width, height
};

inline std::vector<TGoldenBox> ReadGoldenBoxes(const std::string& Text) {
  std::vector<TGoldenBox> r;
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    TGoldenBox b;
    if (f >> b.Id >> b.Box[0] >> b.Box[1] >> b.Box[2] >> b.Box[3]) r.push_back(b);
  }
  return r;
}

// The first element under Root whose id is Id (the golden tables' ids are UTF-8).
inline TElement* GoldenElement(THtNode* Root, const std::string& Id) {
  const String id = UTF8ToString(Id);
  for (THtNode* n = Root; n; n = n->NextNode())
    if (n->Is<TElement>() && static_cast<TElement*>(n)->GetAttribute(u"id") == id) return static_cast<TElement*>(n);
  return nullptr;
}

// E's border box from the document's origin: x, y, width, height.
inline std::array<double, 4> DocumentBorderBox(TElement* E) {
  const TRectF b = E->BorderRect();
  return {E->GetRealLeft() + b.Left, E->GetRealTop() + b.Top, b.Right - b.Left, b.Bottom - b.Top};
}

struct TGoldenMatch {
  TGoldenBox Golden;
  TElement* Element;
  std::array<double, 4> Ours;  // Element's DocumentBorderBox
};

// The golden table's boxes with the elements of the same ids under Root and
// their border boxes; an id the document lacks is a test failure.
inline std::vector<TGoldenMatch> MatchGoldenBoxes(THtNode* Root, const std::string& Table) {
  std::vector<TGoldenMatch> r;
  for (const TGoldenBox& g : ReadGoldenBoxes(Table)) {
    TElement* e = GoldenElement(Root, g.Id);
    if (!e) {
      ADD_FAILURE() << "no element with id " << g.Id;
      continue;
    }
    r.push_back({g, e, DocumentBorderBox(e)});
  }
  return r;
}
