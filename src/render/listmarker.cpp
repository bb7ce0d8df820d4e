// The marker of a list item: a 5-px bullet or the counter text, placed beside the
// item's first line.
#include <algorithm>
#include <cmath>

#include "draw/canvas.h"
#include "render/document.h"
#include "render/element.h"
#include "render/textelement.h"

namespace {

// Relies on the counter styles being contiguous in TListStyleType, from lstDecimal to
// lstUpperRoman.
bool IsCounter(TListStyleType T) { return T >= lstDecimal && T <= lstUpperRoman; }

// The first run of the next line element when it is a text element inside E.
THtLineBlock* FirstTextRun(TElement* E, TTextElement*& Text) {
  // The parent test keeps an empty item from aligning its marker with text that follows the item.
  TElement* n = E->NextLineElement();
  Text = nullptr;
  if (!n || !n->IsText() || !n->HasAsParent(E)) return nullptr;
  Text = static_cast<TTextElement*>(n);
  return Text->FirstRun();
}

}  // namespace

void TElement::DrawListMarker(const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !Document()->Surface) return;
  const TListStyleType type = s->ListStyleType();
  if (type == lstNone) return;
  THtCanvas* G = Document()->Surface.get();
  const bool rtl = s->Direction() == cdRTL;
  const Single indent = s->ListStylePosition() == lspInside ? 0 : 10;
  const Single pad = rtl ? Box().StoredPaddingRight : Box().StoredPaddingLeft;
  TRectF m = InnerRect();
  m = {m.Left + DI.CX, m.Top + DI.CY, m.Right + DI.CX, m.Bottom + DI.CY};
  // The view test needs the strip where an outside marker hangs; afterwards the indent is taken
  // back and only the padding stays subtracted.
  m.Left -= indent + pad;
  if (!RectInView(m)) return;
  m.Left += indent;
  const Cardinal color = s->TextColor();
  THtFont* font = s->GetFont(s->CalculatedOpacity);
  if (!font) return;
  const Single fh = font->Height();
  TTextElement* text = nullptr;
  THtLineBlock* first = FirstTextRun(this, text);
  const TLineInfo* l0 = SelfFlow() && SelfFlow()->LineCount() > 0 ? SelfFlow()->GetLine(0) : nullptr;
  // Offsets of the bullet from m's top left; a counter label reuses g but finds its own top.
  Single h, g;
  if (l0) {
    const Single t = std::trunc(std::max(fh, l0->Height) - fh);
    if (first) {
      m.Top = text->GetSurfaceTop() + first->Top + first->Ascent() * 0.7f;
      h = 0;
    } else {
      h = t + font->Ascent - font->Ascent / 3;
    }
    if (fh < 8) h = (l0->Height - 5) * 0.5f + 1;
    // Left to right, with LeftOffset 0, an outside marker (indent 10) and fh 16, g is 0 - 5 - 8 =
    // -13. Right to left, the marker goes 20 px past the right edge.
    g = rtl ? std::round(m.Right - m.Left) + 20 : l0->LeftOffset - Single(Integer(indent) / 2) - std::round(fh / 2);
  } else {
    h = std::ceil((m.Bottom - m.Top) / 2);
    g = -10;
  }
  if (!IsCounter(type)) {
    const Single x = m.Left + g, y = m.Top + h - 2.5f;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    switch (type) {
      case lstCircle:
        G->DrawEllipse(G->GetPen(color, 1.0f), x, y, 5, 5);
        break;
      case lstDisc:
        G->FillEllipse(G->GetBrush(color), x, y, 5, 5);
        break;
      default:
        G->FillRectangle(G->GetBrush(color), x, y, 5, 5);
    }
    return;
  }
  // Takes back the half font height meant for bullets: -13 becomes -5, where the label's right
  // edge will lie.
  if (!rtl) g += std::round(fh / 2);
  String label = Content();
  if (label.empty()) {
    // Summed in 64 bits and then clamped, so a huge start value cannot wrap around.
    const Int64 n = ListStartValue(Parent() ? AsStyledNode(Parent()) : nullptr) + TagIndex();
    const String c = FormatCounter(type, Integer(std::clamp<Int64>(n, INT32_MIN, INT32_MAX)));
    label = rtl ? u"." + c : c + u".";
  }
  THtTextStyle ts;
  ts.Color = color;
  ts.WritingMode = s->WritingMode();
  // The rectangle collapses to the anchor, then grows left by the label's width so that labels of
  // different lengths end at the same x.
  m.Left = m.Right = m.Left + g;
  const Single w = Document()->CanvasClass ? Document()->CanvasClass->MeasureString(label, font, ts, 1.0f, 1, -1) : 0;
  if (std::isfinite(w)) m.Left -= w;
  if (!l0)
    m.Top += font->LineHeight * 0.8f - font->Ascent;
  else if (first)
    m.Top = text->GetSurfaceTop() + first->Top + (text->Font() ? text->Font()->Ascent : font->Ascent) - font->Ascent;
  else
    m.Top += l0->Height * 0.8f - font->Ascent;
  // Top may have moved below the old bottom, so one line of height is kept.
  m.Bottom = std::max(m.Bottom, m.Top + font->LineHeight);
  if (!std::isfinite(m.Left) || !std::isfinite(m.Top)) return;
  G->DrawString(label, m, font, ts, 1, -1);
}
