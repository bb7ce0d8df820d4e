// A made-up binary Word document for the body and drawing tests: one 16-bit piece
// at 0 and one paragraph per text, written into Root.
#pragma once

#include <vector>

#include "convert/wordmodel/worddocmodel.h"
#include "core/htmlnode.h"
#include "word/binary/worddoc.h"

class TWordTestDoc : public TWordDocument {
 public:
  using TWordDocument::AddTextBlock;
  using TWordDocument::IndexText;
  using TWordDocument::ReadDrawings;
  THtmlNode Root{u"div"};

  void Load(const std::vector<String>& Paras) {
    TWordTextBlock b;
    for (const String& p : Paras) {
      TWordPara para;
      para.StartPos = Integer(2 * b.Text.size());
      b.Text += p;
      para.EndPos = Integer(2 * b.Text.size()) - 1;
      Paragraphs.push_back(para);
    }
    b.EndPos = Integer(2 * b.Text.size());
    b.CharShift = 1;
    AddTextBlock(std::move(b));
    IndexText();
    SetCurrentNode(&Root);
  }
  String Render() {
    // The paragraphs' HTML, written into Root.
    Root.AddHTML(CPRangeHTML(0, INT32_MAX));
    return Root.GetOuterHTML();
  }
  String Render(const std::vector<String>& Paras) {
    Load(Paras);
    return Render();
  }
  // The main story's length (ccpText), which the plain text reads its body to.
  void SetTextLength(Cardinal Chars) {
    for (int i = 0; i < 4; ++i) FFib[kFibCcpText + size_t(i)] = Byte(Chars >> (8 * i));
  }
  // A table stream and the drawing group's fc/lcb pair.
  void SetDrawingGroup(const TBytes& Table, Cardinal Fc, Cardinal Lcb) {
    FTableStream = std::make_unique<TBytesStream>(Table);
    for (int i = 0; i < 4; ++i) FFib[554 + size_t(i)] = Byte(Fc >> (8 * i)), FFib[558 + size_t(i)] = Byte(Lcb >> (8 * i));
  }
};
