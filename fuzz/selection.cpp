// Selection operations over fuzzed markup: a page laid out at 800 x 800 on the
// fixed-metrics canvas, then ends set at element and position pairs from the
// input (out of range too), word and paragraph selection, select all, shrinking,
// replacing the selected text, saving, rebuilding from the same markup and
// restoring, the selected text and HTML, searches both ways and the counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "css/css_init.h"
#include "render/document.h"
#include "render/textelement.h"
#include "tests/render/fixedcanvas.h"

namespace {

// Cuts the input at the first byte 0x01: markup, then operations.
void SplitSelectionInput(const uint8_t* Data, size_t Size, std::string& Markup, std::vector<uint8_t>& Ops) {
  size_t i = 0;
  for (; i < Size && Data[i] != 1; ++i) Markup.push_back(char(Data[i]));
  if (i < Size) ++i;
  Ops.assign(Data + i, Data + Size);
}

struct TSelectionOps {
  const std::vector<uint8_t>& B;
  size_t I = 0;
  uint8_t Byte() { return I < B.size() ? B[I++] : 0; }
  Integer Pos() { return Integer(int8_t(Byte())); }
  bool More() const { return I < B.size(); }
};

std::unique_ptr<THtDocument> MakePage(const String& Markup) {
  auto d = std::make_unique<THtDocument>(&TFixedCanvas::ClassInfo());
  d->ClientWidth = 800;
  d->Styles->Parse(u"td{padding:1px} .w{width:60px} .n{display:none} .r{direction:rtl} pre{white-space:pre}");
  d->Parse(Markup);
  d->EnableSelection = true;
  d->CalcSize(800, 800);
  return d;
}

std::vector<TElement*> AllElements(THtDocument& D) {
  std::vector<TElement*> r;
  for (THtNode* n = &D; n; n = n->NextNode())
    if (n->Is<TElement>()) r.push_back(static_cast<TElement*>(n));
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = (InitializeCSS(), InitializeRender(), true);
  (void)init;
  if (Size > 20000) return 0;
  std::string markup;
  std::vector<uint8_t> ops;
  SplitSelectionInput(Data, Size, markup, ops);
  const String html = UTF8ToString(markup);
  std::unique_ptr<THtDocument> doc;
  try {
    doc = MakePage(html);
  } catch (const Exception&) {
    return 0;
  }
  std::vector<TElement*> elements = AllElements(*doc);
  TSelectionOps r{ops};
  const auto pick = [&]() -> TElement* { return elements.empty() ? nullptr : elements[r.Byte() % elements.size()]; };
  for (int steps = 0; r.More() && steps < 100; ++steps) {
    TDocSelection& sel = *doc->Selection;
    const uint8_t op = r.Byte();
    try {
      switch (op % 14) {
        case 0: sel.SetStart(pick(), r.Pos()); break;
        case 1: sel.SetEnd(pick(), r.Pos()); break;
        case 2:
          if (TElement* e = pick(); e && e->IsText()) static_cast<TTextElement*>(e)->SelectWordAt(r.Pos());
          break;
        case 3:
          if (TElement* e = pick(); e && e->IsText()) static_cast<TTextElement*>(e)->SelectPara();
          break;
        case 4: sel.SelectAll(); break;
        case 5: sel.ShrinktoText(); break;
        case 6: {
          // Replacing lays the page out again: its elements stay, their blocks change.
          const String put = op & 0x80 ? String() : String(size_t(r.Byte() % 4), u'x');
          sel.SetText(put);
          break;
        }
        case 7: {
          sel.SaveSelection();
          const Integer s = sel.FSavedStart, e = sel.FSavedEnd;
          const bool c = sel.FSavedCellMode;
          doc = MakePage(html);
          elements = AllElements(*doc);
          doc->Selection->FSavedStart = s, doc->Selection->FSavedEnd = e, doc->Selection->FSavedCellMode = c;
          doc->Selection->RestoreSelection();
          break;
        }
        case 8: (void)doc->GetSelectedHTML(); break;
        case 9: (void)doc->GetSelectedText(); break;
        case 10: {
          Integer pos = r.Pos();
          const String word(size_t(1 + r.Byte() % 2), Char(u'a' + r.Byte() % 4));
          (void)doc->FindText(word, pos, pick(), op & 0x40, op & 0x20);
          break;
        }
        case 11:
          (void)sel.VisibleLength();
          (void)sel.AllSelected();
          (void)sel.SelectedRows();
          (void)sel.SelectedCols();
          (void)sel.LastCell();
          (void)sel.LastSelected();
          (void)sel.SelectedFontCount();
          if (sel.RealStartElement) (void)sel.TopElement();
          break;
        case 12:
          sel.SetAbsoluteStart(r.Pos());
          sel.SetAbsoluteEnd(r.Pos() + Integer(r.Byte()));
          (void)sel.AbsoluteStart();
          (void)sel.AbsoluteEnd();
          break;
        default:
          doc->UpdateSelectionRanges();
          if (TElement* e = pick(); e && e->IsText()) {
            auto* t = static_cast<TTextElement*>(e);
            (void)t->SelectedText();
            (void)t->CharPoint(r.Pos(), op & 0x40);
            (void)t->CharAtPoint(Single(r.Pos()), Single(r.Pos()));
          }
          break;
      }
    } catch (const Exception&) {
      // A bad end or a failed layout is reported; the document stays usable.
    }
  }
  return 0;
}
