// The text element: its content, white space, style binding and text answers.
// Runs, measuring and line blocks are in textruns.cpp.
#include "render/textelement.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "core/faststring.h"
#include "core/serialize.h"
#include "core/taggroups.h"
#include "render/document.h"
#include "render/parenttextstyle.h"
#include "rtl/interned.h"

VM_IMPLEMENT_CLASS(TTextElement)
// A big page holds a text node per few words: each byte here is megabytes there.
static_assert(!VM_OBJECT_POOL || sizeof(TTextElement) <= 104, "a text node keeps to 104 bytes");

namespace {

constexpr Char kNbsp = 0x00A0;

// Asked for each text a parse stores: the inline test falls out at the length.
bool IsXTemplate(THtNode* N) { return N && N->Tag() == u"xtemplate"_tag; }

// Lengths of these units are pixels by the style alone (font sizes, zoom, the
// root's font size); the viewport's units wait for layout.
bool StyleFixesPixels(TMeasureUnit U) {
  switch (U) {
    case muPX: case muPercent: case muIN: case muMM: case muPt: case muCM: case muEM: case muEX: case muPC:
    case muREM:
      return true;
    default:
      return false;
  }
}

// The line-height of Sh.Style as the look keeps it, asked of the style.
void OwnLineHeight(TParentTextStyle& Sh) {
  TMeasure lh = Sh.Style->LineHeight();
  Sh.LineHeightKind = THtTextLook::lhLength;
  Sh.LineHeightFactor = 0;
  if (lh.GetAuto() || lh.Flags.Contains(mfInitial)) {
    Sh.LineHeightKind = THtTextLook::lhNormal;
  } else if (lh.FMUnit == muNone) {
    Sh.LineHeightKind = THtTextLook::lhNumber;
    Sh.LineHeightFactor = lh.FValue;
  } else if (!lh.Calc && StyleFixesPixels(lh.FMUnit)) {
    Sh.LineHeightKind = THtTextLook::lhPixels;
    Sh.LineHeightFactor = lh.GetPx();
  }
}

// The inherited answers of Sh.Style: those it declares not itself (and, for
// colour and spacing, with no transitions of its own) are the enclosing
// share's, when that is the share of its element's parent; the rest are asked
// of the style (an ancestor walk each).
void KnowInherited(TParentTextStyle& Sh) {
  if (Sh.InheritedKnown) return;
  TElementStyle* S = Sh.Style;
  const TStyledHTMLNode* E = S->Element();
  TParentTextStyle* O = Sh.Outer;
  if (O && O->Style && E && E == Sh.Parent && E->Parent() && O->Parent == E->Parent() &&
      O->Style->Element() == O->Parent) {
    KnowInherited(*O);
    const bool moving = S->Transitions() != nullptr;
    Sh.Color = moving || S->Declared(cspColor) ? S->TextColor() : O->Color;
    Sh.Direction = S->Declared(cspDirection) ? S->Direction() : O->Direction;
    Sh.WritingMode = S->Declared(cspWritingMode) ? S->WritingMode() : O->WritingMode;
    Sh.LetterSpacing = S->Declared(cspLetterSpacing) ? S->GetProp(cspLetterSpacing) : O->LetterSpacing;
    Sh.WordSpacing = S->Declared(cspWordSpacing) ? S->GetProp(cspWordSpacing) : O->WordSpacing;
    Sh.FontFamily = S->Declared(cspFontFamily) ? S->GetProp(cspFontFamily) : O->FontFamily;
    Sh.Transform = S->Declared(cspTextTransform) ? TTextElement::TransformFrom(static_cast<const TElement*>(E))
                                                 : O->Transform;
    // text-align and line-height come down unchanged but where a table, a
    // direction, an element's own default alignment or (for a number) being
    // inline tells them apart.
    TElementStyle* OS = O->Style;
    TStyledHTMLNode* own = S->Element();
    TStyledHTMLNode* outer = OS->Element();
    if (!S->Declared(cspTextAlign) && S->fDisplay != dsTable && OS->fDisplay != dsTable &&
        S->CalculatedDirection == OS->CalculatedDirection &&
        own->GetDefaultTextAlign() == outer->GetDefaultTextAlign())
      Sh.Justify = O->Justify;
    else
      Sh.Justify = S->TextAlign() == thJustify;
    // Being inline floors a number below 1.2 (outside quirks): only such a
    // number may differ between an inline box and a block.
    const bool floorAlike = (S->fDisplay == dsInline) == (OS->fDisplay == dsInline) ||
                            O->LineHeightKind != THtTextLook::lhNumber || O->LineHeightFactor > 1.2f;
    if (!S->Declared(cspLineHeight) && !S->Declared(cspFont) && floorAlike && !own->IgnoreTagCase() &&
        !outer->IgnoreTagCase()) {
      Sh.LineHeightKind = O->LineHeightKind;
      Sh.LineHeightFactor = O->LineHeightFactor;
    } else {
      OwnLineHeight(Sh);
    }
  } else {
    Sh.Color = S->TextColor();
    Sh.Direction = S->Direction();
    Sh.WritingMode = S->WritingMode();
    Sh.LetterSpacing = S->FindProp(cspLetterSpacing, true);
    Sh.WordSpacing = S->FindProp(cspWordSpacing, true);
    Sh.FontFamily = S->FindProp(cspFontFamily, true);
    Sh.Transform = TTextElement::TransformFrom(static_cast<const TElement*>(Sh.Parent));
    Sh.Justify = S->TextAlign() == thJustify;
    OwnLineHeight(Sh);
  }
  Sh.InheritedKnown = true;
}

// A spacing in pixels: the nearest declaration Decl read against S's font size,
// as the style's own getter reads it; a running transition through the getter.
Single SpacingPx(TElementStyle* S, TCSSProperty Id, PCSSValue Decl) {
  // Undeclared (most parents): the initial measure, which reads as auto, 0.
  if (!Decl && !S->Transitions()) return 0;
  TMeasure m;
  if (S->Transitions()) {
    S->GetMeasureProp(Id, m, &S->IntFontSize, true, true);
  } else {
    m.FMUnit = muPX;
    m.Flags = {mfInitial};
    m.Style = S;
    m.Parent = &S->IntFontSize;
    if (Decl) {
      m.FValue = Decl->Measure.FValue;
      m.FMUnit = Decl->Measure.FMUnit;
      m.Flags = Decl->Measure.Flags;
      m.Calc = Decl->Measure.Calc;
    }
  }
  const Single px = m.GetPx();
  return std::isfinite(px) ? px : 0;
}

struct TTextLookHash {
  size_t operator()(const THtTextLook& T) const {
    // Every text's style asks: the fields are packed into five words, one
    // multiply each, and the rare feature string is hashed only when given.
    const auto bits = [](Single v) { return uint64_t(std::bit_cast<uint32_t>(v)); };
    size_t h = T.FontFeatures.empty() ? 0 : std::hash<String>()(T.FontFeatures.Get());
    const uint64_t flags = uint64_t(T.Overflow) | uint64_t(T.Shadow) << 8 | uint64_t(T.RTL) << 9 |
                           uint64_t(T.WritingMode) << 10 | uint64_t(T.FromStyle) << 18 | uint64_t(T.Justify) << 19 |
                           uint64_t(T.Transform) << 20 | uint64_t(T.LineHeightKind) << 28 |
                           uint64_t(T.DefaultAlign) << 36;
    for (uint64_t v : {uint64_t(T.Color) | uint64_t(T.DecorationColor) << 32,
                       (bits(T.WordSpacing) | bits(T.LetterSpacing) << 32) ^ flags,
                       (uint64_t(uintptr_t(T.Font)) ^ uint64_t(uintptr_t(T.FontFamily)) << 17) + bits(T.LineHeightFactor),
                       bits(T.BlockHeight) | bits(T.BlockAscent) << 32,
                       (uint64_t(T.ShadowColor) ^ bits(T.ShadowX) << 32) + (bits(T.ShadowY) ^ bits(T.ShadowBlur) << 21)})
      h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ h >> 29;
  }
};

// All of a look without font features, bit for bit (equal words: equal looks,
// down to the sign of a zero).
struct TLookWords {
  uint64_t W[9] = {};
  bool operator==(const TLookWords&) const = default;
};
static_assert(sizeof(THtTextLook) == 88, "a field added to the look must join TLookWords");

TLookWords WordsOf(const THtTextLook& T) {
  const auto bits = [](Single v) { return uint64_t(std::bit_cast<uint32_t>(v)); };
  const uint64_t flags = uint64_t(T.Overflow) | uint64_t(T.Shadow) << 8 | uint64_t(T.RTL) << 9 |
                         uint64_t(T.WritingMode) << 10 | uint64_t(T.FromStyle) << 18 | uint64_t(T.Justify) << 19 |
                         uint64_t(T.Transform) << 20 | uint64_t(T.LineHeightKind) << 28 |
                         uint64_t(T.DefaultAlign) << 36;
  return {{bits(T.WordSpacing) | bits(T.LetterSpacing) << 32, uint64_t(T.Color) | uint64_t(T.DecorationColor) << 32,
           uint64_t(T.ShadowColor) | bits(T.ShadowX) << 32, bits(T.ShadowY) | bits(T.ShadowBlur) << 32,
           uint64_t(uintptr_t(T.Font)), bits(T.BlockHeight) | bits(T.BlockAscent) << 32,
           uint64_t(uintptr_t(T.FontFamily)), bits(T.LineHeightFactor), flags}};
}

// The one look equal to Look, as SharedTextLook gives it. The parents of a
// page's texts mostly give one of a few looks (a paragraph's, its links', its
// code's), so the last ones given are compared, word by word, before the
// thread's table is asked (whose comparison reads each field); a slot holds
// its look, which keeps the table's entry for it.
TSharedConst<THtTextLook> RecentTextLook(const THtTextLook& Look) {
  if (!Look.FontFeatures.empty()) return SharedTextLook(Look);
  struct TSlot {
    TLookWords Words;
    TSharedConst<THtTextLook> Shared;
  };
  thread_local TSlot recent[16];
  const TLookWords w = WordsOf(Look);
  TSlot& r = recent[((w.W[1] ^ w.W[6] ^ w.W[8] ^ w.W[7] << 7) * 0x9E3779B97F4A7C15ull) >> 60];
  if (!r.Shared || !(r.Words == w)) r = {w, SharedTextLook(Look)};
  return r.Shared;
}

// What text children take from the share's style.
void KnowText(TParentTextStyle& Sh, const THtDocument* D) {
  Sh.Text = THtTextStyle();
  if (TElementStyle* S = Sh.Style) {
    KnowInherited(Sh);
    THtTextStyle& t = Sh.Text;
    t.WordSpacing = SpacingPx(S, cspWordSpacing, Sh.WordSpacing);
    t.LetterSpacing = SpacingPx(S, cspLetterSpacing, Sh.LetterSpacing);
    if (D && D->DefaultColorOnly) {
      t.Color = t.DecorationColor = D->DefaultTextColor;
    } else {
      t.Color = Sh.Color;
      t.DecorationColor = S->Declared(cspTextDecorationColor) ? S->TextDecorationColor() : Sh.Color;
    }
    t.Overflow = S->TextOverflow();
    t.RTL = Sh.Direction == cdRTL;
    t.WritingMode = Sh.WritingMode;
  }
  THtTextLook look;
  static_cast<THtTextStyle&>(look) = Sh.Text;
  if (Sh.Style) {
    look.FromStyle = true;
    look.Justify = Sh.Justify;
    look.DefaultAlign = D ? D->DefaultTextAlign : thStart;
    look.Transform = Sh.Transform;
    look.LineHeightKind = Sh.LineHeightKind;
    look.LineHeightFactor = Sh.LineHeightFactor;
    look.FontFamily = Sh.FontFamily;
  }
  Sh.SharedText = RecentTextLook(look);
  Sh.Known = true;
}

}  // namespace

TSharedConst<THtTextLook> SharedTextLook(const THtTextLook& Value) {
  return Interned<THtTextLook, TTextLookHash>(Value);
}

TSharedConst<THtTextLook> SharedTextLook(const TSharedConst<THtTextLook>& Look, THtFont* F) {
  return Look ? SharedTextLook(Look, F, Look->BlockHeight, Look->BlockAscent) : SharedTextLook(Look, F, 0, 0);
}

TSharedConst<THtTextLook> SharedTextLook(const TSharedConst<THtTextLook>& Look, Single BlockHeight,
                                         Single BlockAscent) {
  return SharedTextLook(Look, Look ? Look->Font : nullptr, BlockHeight, BlockAscent);
}

TSharedConst<THtTextLook> SharedTextLook(const TSharedConst<THtTextLook>& Look, THtFont* F, Single BlockHeight,
                                         Single BlockAscent) {
  const auto bits = [](Single v) { return std::bit_cast<uint32_t>(v); };
  const uint64_t m = uint64_t(bits(BlockHeight)) | uint64_t(bits(BlockAscent)) << 32;
  const uint64_t was = Look ? uint64_t(bits(Look->BlockHeight)) | uint64_t(bits(Look->BlockAscent)) << 32 : 0;
  if ((Look ? Look->Font : nullptr) == F && was == m) return Look;
  // Few looks, fonts and metrics meet on a page, and the texts of one element
  // (or of elements that alternate, as a paragraph's and its links') ask again
  // and again: recent answers serve them without a lookup. Holding an answer's
  // source keeps that block from being freed and its address taken by another.
  struct TRecent {
    TSharedConst<THtTextLook> From, To;
    THtFont* Font = nullptr;
    uint64_t Metrics = 0;
  };
  thread_local TRecent recent[64];
  const uintptr_t l = uintptr_t(Look.get()), f = uintptr_t(F);
  TRecent& r = recent[((l >> 4) ^ (l >> 9) ^ (f >> 4) ^ (f >> 9) ^ (m * 0x9E3779B97F4A7C15ull >> 58)) & 63];
  if (r.To && r.Font == F && r.Metrics == m && r.From.get() == Look.get()) return r.To;
  THtTextLook v = Look ? *Look : THtTextLook();
  v.Font = F;
  v.BlockHeight = BlockHeight;
  v.BlockAscent = BlockAscent;
  r.From = Look;
  r.Font = F;
  r.Metrics = m;
  r.To = SharedTextLook(v);
  return r.To;
}

void TTextElement::SetBlockMetrics(Single Height, Single Ascent) {
  const TSharedConst<THtTextLook> look = TakeLook();
  SetLook(SharedTextLook(look, Height, Ascent));
}

const THtTextLook& TTextElement::NoLook() {
  static const THtTextLook none;
  return none;
}

void TTextElement::SetFont(THtFont* F) {
  if (F == Font()) return;
  const TSharedConst<THtTextLook> look = TakeLook();
  SetLook(SharedTextLook(look, F));
}

void TTextElement::SetTextColors(Cardinal Color, Cardinal DecorationColor) {
  const THtTextStyle& t = TextStyle();
  if (t.Color == Color && t.DecorationColor == DecorationColor) return;
  THtTextLook c = Look() ? *Look() : THtTextLook();
  c.Color = Color;
  c.DecorationColor = DecorationColor;
  SetLook(SharedTextLook(c));
}

TTextElement::TTextElement() : TElement(false) {
  BorrowsStyle = true;
  // The word of the element's container holds the text's own fields.
  static_assert(sizeof(TOwn) <= sizeof(FText.Own) && alignof(TOwn) <= alignof(TTextWord) &&
                std::is_trivially_destructible_v<TOwn>);
  new (&FText) TTextWord{};
  new (FText.Own) TOwn{.Empty = true, .TextIsContent = false, .AppliedTransform = cttNone, .TextFlags = {}};
  // The word of the element's document holds the runs from here on.
  new (&FRuns) THtRunRecords();
}

TTextElement::~TTextElement() {
  FRuns.~THtRunRecords();
  TakeLook();
  Flags.Exclude(efStyleShared);
}

TSharedConst<THtTextLook> TTextElement::TakeLook() {
  return TSharedConst<THtTextLook>::Adopt(std::exchange(FStyleWord, nullptr));
}

void TTextElement::SetLook(TSharedConst<THtTextLook> Value) {
  TSharedConst<THtTextLook>::Adopt(std::exchange(FStyleWord, Value.Release()));
}

void TTextElement::SetParent(THtNode* Value) {
  TElement::SetParent(Value);
  auto* p = Value && Value->Is<TElement>() ? static_cast<TElement*>(Value) : nullptr;
  SetStyle(p ? p->GetStyle() : nullptr);
  // Text below text borrows the same style: it must follow, or it keeps the old
  // parent's style after that parent is gone.
  std::vector<TElement*> stack{this};
  while (!stack.empty()) {
    TElement* t = stack.back();
    stack.pop_back();
    for (THtNode* c : t->Children())
      if (c->Is<TTextElement>()) {
        auto* ct = static_cast<TTextElement*>(c);
        ct->SetStyle(t->GetStyle());
        stack.push_back(ct);
      }
  }
  if (Template().empty() && IsXTemplate(Value)) SetTemplate(Content());
}

void TTextElement::SetContent(const String& Value) {
  KeepText();
  TElement::SetContent(Value);
  TextFlags().Exclude(tfTextPrepared);
  if (IsXTemplate(FParent)) SetTemplate(Value);
}

std::unique_ptr<TStyledNodeExtras> TTextElement::NewExtras() const { return std::make_unique<TTextExtras>(); }

void TTextElement::SetText(const String& Value) {
  if (Value.empty() && !FHasExtras) {
    Own().TextIsContent = false;
    return;
  }
  String v = Value;  // Value may be the content or the kept text
  Own().TextIsContent = false;
  TextExtras().Text = std::move(v);
}

void TTextElement::UseContentAsText() {
  Own().TextIsContent = true;
  if (FHasExtras) String().swap(TextExtras().Text);
}

void TTextElement::KeepText() {
  if (Own().TextIsContent) SetText(Content());
}

void TTextElement::SetTemplate(const String& Value) {
  if (!Value.empty() || FHasExtras) TextExtras().Template = Value;
}

void TTextElement::SetSelRange(Integer AStart, Integer AEnd) {
  TTextExtras& x = TextExtras();
  x.SelStart = AStart;
  x.SelEnd = AEnd;
}

TWhiteSpace TTextElement::GetWhiteSpace() const {
  if (Flags.Contains(efLineBreak)) return wsPreLine;
  const TBaseElementStyle* s = BaseStyle();
  return s ? s->WhiteSpace : wsNormal;
}

bool TTextElement::CalcStyle(TCSSStyleSheet* /*Styles*/) {
  TElementStyle* S = GetStyle();
  if (TParentTextStyle* share = TTextStyleScope::For(FParent, S)) return CalcStyleIn(*share);
  // Text styled outside a pass over its parent's children (a pseudo box's)
  // works its share out alone (made only then: most texts share).
  TParentTextStyle alone;
  alone.Parent = FParent;
  alone.Style = S;
  return CalcStyleIn(alone);
}

bool TTextElement::CalcStyleIn(TParentTextStyle& Share) {
  TElementStyle* S = Share.Style;
  TParentTextStyle* share = &Share;
  if (!share->Known) KnowText(*share, Document());
  // 1. The text goes into the nearest container that is not a plain inline box
  // (TextContainer).
  SetContainer(this);
  // 2. A line break.
  if (!Tag().empty() && !Flags.Contains(efLineBreak)) {
    Flags.Include(efLineBreak);
    KeepText();
    StoreContent(u"\n");
    SetEmpty(false);
  }
  // 3.
  TextFlags().Include(tfFontChanged);
  // A restyle that changed the text-transform above shows at the next layout.
  const THtTextLook& shared = *share->SharedText;
  if (TextFlags().Contains(tfTextPrepared) &&
      (shared.FromStyle ? shared.Transform : TransformInEffect()) != Own().AppliedTransform)
    TextFlags().Exclude(tfTextPrepared);
  // 4-6. The text style.
  Flags.Include(efStyleCalculated);
  // The font and the block metrics stay until the next layout sets them (as
  // before the pass).
  SetLook(SharedTextLook(share->SharedText, Font(), BlockHeight(), BlockAscent()));
  if (!S) return false;
  const TElement* p = GetParent();
  if (p && p->Flags.Contains(efVisible))
    Flags.Include(efVisible);
  else
    Flags.Exclude(efVisible);
  return false;
}

void TTextElement::ClearMatrices() {
  TElement::ClearMatrices();
  SetFont(nullptr);
}

// ---- Content with its blanks kept ---------------------------------------------------------

void TTextElement::SetAndPrepareContent(const String& s) {
  const TWhiteSpace ws = GetWhiteSpace();
  if (ws == wsPre || ws == wsPreWrap) {
    SetContent(s);
  } else {
    String t = s;
    // Does the text start after a block (or nothing), or end before one?
    const auto skippable = [](const THtLineBlock* b) {
      return b->Flags.Contains(trfInlineStart) || b->Flags.Contains(trfInlineEnd) || b->Flags.Contains(trfHidden) ||
             b->Flags.Contains(trfBlank);
    };
    bool afterBlock = true, beforeBlock = true;
    if (LineBlocks().Count() > 0) {
      const THtLineBlock* b = LineBlocks().GetBlock(0)->PreviousBlock;
      while (b && skippable(b)) b = b->PreviousBlock;
      afterBlock = !b || b->Flags.Contains(trfBlock);
      b = LineBlocks().GetBlock(LineBlocks().Count() - 1)->NextBlock;
      while (b && skippable(b)) b = b->NextBlock;
      beforeBlock = !b || b->Flags.Contains(trfBlock);
    }
    bool lineStart = false;
    if (TStyledHTMLNode* c = Container(); c && c->Is<TElement>())
      if (TFlow* f = static_cast<TElement*>(c)->SelfFlow()) lineStart = f->IsLineStart();
    if (!t.empty()) {
      if ((afterBlock || lineStart) && t.front() == u' ') t.front() = kNbsp;
      if (beforeBlock && t.back() == u' ') t.back() = kNbsp;
    }
    for (size_t i = 1; i + 1 < t.size(); ++i)
      if (t[i] == kNbsp && t[i - 1] != u' ' && t[i + 1] != u' ' && t[i - 1] != kNbsp && t[i + 1] != kNbsp)
        t[i] = u' ';
    // Two spaces in a row become a no-break space and a space, left to right.
    if (t.find(u"  ") != String::npos) {
      String r;
      r.reserve(t.size());
      for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == u' ' && i + 1 < t.size() && t[i + 1] == u' ') {
          r += kNbsp;
          r += u' ';
          ++i;
        } else {
          r += t[i];
        }
      }
      t = std::move(r);
    }
    SetContent(t);
  }
  UseContentAsText();
  if (TStyledHTMLNode* c = Container()) c->Flags.Exclude(efSpellChecked);
  ChildChanged(this, 0, 0);
}

// ---- Text answers ---------------------------------------------------------------------------

// Without blocks yet (not laid out), the content itself.
String TTextElement::VisibleText() {
  if (!TextFlags().Contains(tfTextPrepared) || LineBlocks().Count() == 0) return Content();
  String r;
  AppendVisibleText(r);
  return r;
}

void TTextElement::AppendVisibleText(String& Out) {
  const String& c = Content();
  if (!TextFlags().Contains(tfTextPrepared) || LineBlocks().Count() == 0) {
    Out += c;
    return;
  }
  for (Integer i = 0; i < LineBlocks().Count(); ++i) {
    const THtLineBlock* b = LineBlocks().GetBlock(i);
    if (b->Flags.Contains(trfHidden)) continue;
    const Integer start = std::max<Integer>(b->Start, 1) - 1;
    if (start >= Integer(c.size())) continue;
    Out.append(c, size_t(start), size_t(std::min<Integer>(b->Count, Integer(c.size()) - start)));
  }
}

void TTextElement::WriteInnerText(TInnerTextWriter& W) {
  // What precedes a block is judged by the node's own content, not by the text shown.
  const bool endsLead = TInnerTextWriter::EndsLead(this);
  if (Flags.Contains(efLineBreak)) {
    W.Text(u"\r\n", endsLead);
    return;
  }
  String r = !Template().empty() ? Template() : TextFlags().Contains(tfTextPrepared) ? VisibleText() : Content();
  if (GetWhiteSpace() == wsNormal)
    for (Char& c : r)
      if (c == u'\r' || c == u'\n') c = u' ';
  W.Text(r, endsLead);
}

namespace {

// The selected part of T's text; Full: the whole selection covers it.
String SelectedPart(TTextElement* T, bool& Full) {
  Full = false;
  THtDocument* D = T->Document();
  if (!D || !D->Selection) return String();
  if (D->EnableSelection) T->GetSelectionRange();
  if (!T->TextFlags().Contains(tfInSelection)) return String();
  Full = D->Selection->FullSelected(T);
  if (Full) return String();
  const String& t = T->Text();
  const Integer a = std::max<Integer>(T->SelStart(), 1), b = std::min<Integer>(T->SelEnd(), Integer(t.size()));
  return b >= a ? t.substr(size_t(a - 1), size_t(b - a + 1)) : String();
}

}  // namespace

String TTextElement::SelectedText() {
  bool full;
  String r = SelectedPart(this, full);
  if (full) r = VisibleText();
  const bool normal = GetWhiteSpace() == wsNormal;
  for (Char& c : r)
    if (c == 0xA0 || (normal && (c == u'\r' || c == u'\n'))) c = u' ';
  return r;
}

String TTextElement::SelectedHTMLText() {
  bool full;
  String r = SelectedPart(this, full);
  return full ? Content() : r;
}

void TTextElement::WriteRawInnerText(String& Out) {
  if (Flags.Contains(efLineBreak))
    Out += u"\r\n";
  else
    AppendVisibleText(Out);
}

void TTextElement::FastInnerHTML(TFastString& FS) {
  if (Document() && Document()->FSelectionOutput && Document()->Selection) {
    if (!Document()->Selection->PartiallyInSelection(this)) return;
    if (!Rendered() && !Flags.Contains(efLineBreak)) return;  // not rendered, not copied
    if (Flags.Contains(efLineBreak))
      FS.Add(u"<br/>");
    else if (!Template().empty())
      FS.Add(EncodeHTMLText(Template()));
    else
      FS.Add(EncodeHTMLText(SelectedHTMLText()));
    return;
  }
  if (!Template().empty())
    FS.Add(EncodeHTMLText(Template()));
  else if (Flags.Contains(efLineBreak))
    FS.Add(u"<br/>");
  else
    FS.Add(EncodeHTMLText(Content()));
}

Integer TTextElement::AbsolutePositionDelta() {
  if (Flags.Contains(efLineBreak)) return 2;
  Integer n = 0;
  for (Integer i = 0; i < LineBlocks().Count(); ++i) {
    const THtLineBlock* b = LineBlocks().GetBlock(i);
    if (!b->Flags.Contains(trfHidden)) n += b->Count;
  }
  return n;
}

THtLineBlock* TTextElement::LastRun() {
  return LineBlocks().Count() > 0 ? LineBlocks().GetBlock(LineBlocks().Count() - 1) : nullptr;
}

THtLineBlock* TTextElement::LastVisibleRun() {
  Integer i = LineBlocks().Count() - 1;
  if (i < 0) return nullptr;
  while (i > 0 && LineBlocks().GetBlock(i)->Flags.Contains(trfHidden)) --i;
  return LineBlocks().GetBlock(i);
}

Integer TTextElement::LastChar() {
  const THtLineBlock* b = LastRun();
  return b ? std::min(b->Start + b->Count - 1, Integer(Content().size())) : 0;
}
