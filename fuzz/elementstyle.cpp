// Markup and a style sheet into a document, styled; then random tree mutations,
// style attributes, classes and states, styled again, and the markup written back
// (also as a selection export).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/faststring.h"
#include "css/css_init.h"
#include "render/document.h"
#include "tests/render/fixedcanvas.h"

namespace {

// Cuts the input at the first two bytes 0x01: markup, sheet, operations.
void Split(const uint8_t* Data, size_t Size, std::string& Markup, std::string& Css, std::vector<uint8_t>& Ops) {
  // A 0x01 byte is dropped and moves on to the next part. The loop ends just past the second one,
  // so later 0x01 bytes stay in Ops: "a", 1, "b", 1, 5, 1 gives "a", "b" and {5, 1}. With fewer
  // than two separators Ops comes out empty.
  std::string* parts[] = {&Markup, &Css};
  size_t part = 0, i = 0;
  for (; i < Size && part < 2; ++i) {
    if (Data[i] == 1) {
      ++part;
      continue;
    }
    parts[part]->push_back(char(Data[i]));
  }
  Ops.assign(Data + i, Data + Size);
}

// Walks the nodes with NextNode and keeps just the elements. The pointers are borrowed from the
// tree, so a list must not outlive a change that deletes nodes.
std::vector<TElement*> Elements(THtDocument& D) {
  std::vector<TElement*> r;
  for (THtNode* n = D.NextNode(); n; n = n->NextNode())
    if (n->Is<TElement>()) r.push_back(static_cast<TElement*>(n));
  return r;
}

// A selection whose ends are two elements of the tree; everything counts as
// partly selected, the ends as fully.
class TFuzzSelection : public TDocSelection {
 public:
  bool PartiallyInSelection(TElement*) override { return true; }
  bool FullSelected(TElement* E) override { return E == RealStartElement || E == RealEndElement; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = (InitializeCSS(), InitializeRender(), true);
  (void)init;
  if (Size > 20000) return 0;
  std::string markup, css;
  std::vector<uint8_t> ops;
  Split(Data, Size, markup, css, ops);
  THtDocument doc(&TFixedCanvas::ClassInfo());
  doc.ClientWidth = 800;
  doc.Styles->Parse(UTF8ToString(css));
  doc.Parse(UTF8ToString(markup));
  static const char16_t* const kStyles[] = {u"display:none", u"position:absolute;z-index:-2000000000", u"float:left",
                                           u"display:table-cell", u"counter-reset:c 3", u"content:counter(c)",
                                           u"display:flex", u"float:footnote"};
  static const char16_t* const kTags[] = {u"p", u"li", u"div", u"span", u"body", u"a", u"ol"};
  // Each operation takes three bytes: the action, then the picks for a and b. An incomplete triple
  // at the end is ignored, and at most 100 operations run.
  for (size_t k = 0; k + 2 < ops.size() && k < 300; k += 3) {
    // Listed anew each round, since the previous operation may have deleted or replaced elements.
    std::vector<TElement*> els = Elements(doc);
    if (els.empty()) break;
    // Both picks are independent, so a and b can be the same element or one can contain the other.
    TElement* a = els[ops[k + 1] % els.size()];
    TElement* b = els[ops[k + 2] % els.size()];
    // An operation that throws is dropped; the restyle below and the remaining operations still
    // run.
    try {
      switch (ops[k] % 11) {
        case 0:
        case 1: {
          // A failed insert leaves the new element with its maker.
          auto e = std::make_unique<TElement>();
          if (ops[k] % 11 == 0)
            a->InsertAfter(b, e.get());
          else
            a->InsertBefore(b, e.get());
          e.release();
          break;
        }
        case 2: a->Add(b); break;
        case 3: a->AppendChild(b); break;
        case 4:
          if (TElement* p = a->GetParent()) p->DeleteChild(a);
          break;
        case 5: a->SetSelfStyle(kStyles[ops[k + 2] % 8]); break;
        // The byte that picks b also serves as the argument: 26 gives pseudo-class 2 with both
        // flags true.
        case 6: a->SetPseudoClass(TCSSPseudoClass(ops[k + 2] % 8), (ops[k + 2] & 8) != 0, (ops[k + 2] & 16) != 0); break;
        case 7: a->AddClass(u"footnote"); break;
        case 8: a->SetTag(kTags[ops[k + 2] % 7]); break;
        case 9: a->SetInnerHTML(u"<p>x<b>y</b></p><li>z</li>"); break;
        case 10: b->InsertHTML(u"<i>1</i>"); break;
      }
    } catch (const Exception&) {
    }
    // Restyling between operations lets later ones meet a tree that already carries computed
    // styles.
    if (ops[k] & 0x80) doc.CalcStyle(doc.Styles.get());
  }
  doc.RecalcStyles();
  TFastString fs;
  doc.FastInnerHTML(fs);
  std::vector<TElement*> els = Elements(doc);
  // Both checks are needed: the modulo must not divide by zero, and ops[0] and ops.back() need a
  // byte.
  if (!els.empty() && !ops.empty()) {
    auto* sel = new TFuzzSelection;
    sel->RealStartElement = els[ops[0] % els.size()];
    sel->RealEndElement = els[ops.back() % els.size()];
    sel->RealEndPos = ops.size() % 3;
    doc.Selection.reset(sel);
    // Set just around the second export, so that the first one writes the whole markup.
    doc.FSelectionOutput = true;
    TFastString f2;
    doc.FastInnerHTML(f2);
    doc.FSelectionOutput = false;
  }
  for (TElement* e : els) e->EvaluateContent(u"counters(c,.)x");
  return 0;
}
