// The text element's runs, their measuring and the line blocks it gives its
// container's flow; the measuring that line breaking uses to cut words.
#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cmath>
#include <vector>

#include "draw/canvas.h"
#include "draw/font.h"
#include "render/document.h"
#include "render/textelement.h"

namespace {

bool IsHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }

bool IsCJK(StringView S) {
  for (Char c : S)
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) return true;
  return false;
}

// A width from measuring: non-finite widths (a broken font) count as 0.
Single TextFinite(Single V) { return std::isfinite(V) ? V : 0; }

// The canvas class that measures: the document's, else the default one.
THtCanvasClass MeasuringClass(const TElement* E) {
  const THtDocument* d = E->Document();
  return d && d->CanvasClass ? d->CanvasClass : HtDefaultCanvasClass;
}

}  // namespace

static void RunsFromBlocks(TTextElement* T);

// ---- Preparing the text --------------------------------------------------------------------

void TTextElement::EvaluateTemplate(bool OnlyChanged) {
  if (Template().empty() || !Document() || !Document()->OnGetParam) return;
  const String r = Document()->OnGetParam(this, Template());
  if (!OnlyChanged || r != Content()) {
    KeepText();
    StoreContent(r);
    TextFlags().Exclude(tfTextPrepared);
  }
}

TCSSTextTransform TTextElement::TransformFrom(const TElement* Parent) {
  // An ancestor's answer is a walk up from it. A walk that found nothing finds
  // nothing from any node it passed either, so those are not walked again (each
  // ancestor walking anew made deep trees quadratic).
  bool passed = false;  // p was passed by a walk that found nothing
  const TStyledHTMLNode* stop = nullptr;
  for (const TElement* p = Parent; p; p = p->GetParent()) {
    const TElementStyle* s = p->GetStyle();
    if (s && passed && s->Element() == p) {
      if (s->Declared(cspTextTransform)) return cttNone;
    } else if (s) {
      const TStyledHTMLNode* end = nullptr;
      const TCSSTextTransform t = s->TextTransform(&end);
      if (t != cttNone || s->Declared(cspTextTransform)) return t;
      if (s->Element() == p) {
        passed = true;
        stop = end;
      }
    }
    // The walk went on from p to its parent unless it ended at p.
    passed = passed && p != stop && p->GetParent() && p->GetParent()->InMarkedFamily();
  }
  return cttNone;
}

void TTextElement::ApplyTextTransform() {
  const THtTextLook* look = Look();
  Own().AppliedTransform = look && look->FromStyle ? look->Transform : TransformInEffect();
  switch (Own().AppliedTransform) {
    case cttUpperCase:
      SetText(AnsiUpperCase(Text()));
      break;
    case cttLowerCase:
      SetText(AnsiLowerCase(Text()));
      break;
    case cttCapitalize: {
      bool start = true;
      String t = Text();
      for (Char& c : t) {
        const bool letter = c > u' ' && c != 0x00A0;
        if (start && letter) c = AnsiUpperCase(StringView(&c, 1))[0];
        start = !letter;
      }
      SetText(t);
      break;
    }
    default:
      break;
  }
}

void TTextElement::PrepareText(TFoundRuns* Found) {
  if (!Template().empty()) EvaluateTemplate(true);
  UseContentAsText();
  ApplyTextTransform();
  // A short text cut and measured before in the font takes the runs it gave.
  THtFont* f = Font();
  const THtCanvasClass cc = MeasuringClass(this);
  const bool keep = f && cc->KeepsMeasures() && Text().size() <= THtFontTexts::kTextMax;
  THtFontTexts::TKey key;
  if (keep) {
    const Single scale = MeasureScale();
    key = {cc, std::bit_cast<uint32_t>(TextStyle().LetterSpacing), std::bit_cast<uint32_t>(scale)};
    Integer n = 0;
    uint8_t* note = nullptr;
    if (const THtRunRecord* r = f->Texts().Find(Text(), key, n, &note)) {
      if (Found) {
        *Found = {r, n, scale, note};
      } else {
        FRuns.Assign(r, n);
        FRuns.SetFontScale(scale);
      }
      TextFlags().Include(tfTextPrepared);
      return;
    }
  }
  SplitRuns();
  if (f) MeasureRuns();
  if (keep && FRuns.Made()) f->Texts().Add(Text(), key, FRuns.Count() > 0 ? &FRuns[0] : nullptr, FRuns.Count());
  TextFlags().Include(tfTextPrepared);
}

// ---- Font ----------------------------------------------------------------------------------------

bool TTextElement::ApplyFont(Single COpacity, bool ApplyColor) {
  TElementStyle* s = GetStyle();
  const THtTextLook* look = Look();
  if (!s || !Document()) {
    if (!ApplyColor) SetBlockMetricsFor(look, Font());
    return false;
  }
  // The style pass found the family's declaration for all texts of the parent.
  THtFont* f = ApplyColor ? s->GetFont(COpacity) : s->MeasureFont(look && look->FromStyle ? &look->FontFamily : nullptr);
  const bool changed = f != Font();
  if (ApplyColor) {
    SetFont(f);
    if (f) {
      f->SetColor(TextStyle().Color);
      f->SetTextDecorationColor(TextStyle().DecorationColor);
    }
  } else {
    SetBlockMetricsFor(look, f);
  }
  // Runs are measured again only for another font object or another scale.
  if ((FRuns.Made() || FRuns.InBlocks()) && (changed || FRuns.FontScale() != MeasureScale())) {
    RunsFromBlocks(this);
    MeasureRuns();
  }
  return changed;
}

namespace {

// Font's line box under a line-height of V pixels (Given false: normal). Inline:
// every text and every line box of inline content asks it.
inline void LineMetricsOf(const THtFont* Font, bool AtLeastFont, bool Given, Single V, Single& Height, Single& Ascent) {
  // Ascent, descent and line gap each in whole pixels, as browsers round them.
  Single asc, desc, own;
  Font->WholeLineMetrics(asc, desc, own);
  Single h = own, content = own;
  // The leading of a given line-height is taken against the ascent and
  // descent, the line gap left out (browsers put half of it, rounded down,
  // above the ascent).
  if (Given && std::isfinite(V) && V >= 0 && (!AtLeastFont || V > own)) h = V, content = asc + desc;
  Height = TextFinite(h);
  Ascent = asc + std::floor((Height - content) / 2);
}

}  // namespace

void FontLineMetrics(THtFont* Font, TElementStyle* S, bool AtLeastFont, Single& Height, Single& Ascent) {
  Height = Ascent = 0;
  if (!Font) return;
  bool given = false;
  Single v = 0;
  if (S) {
    TMeasure lh = S->LineHeight();
    if (!lh.GetAuto() && !lh.Flags.Contains(mfInitial)) {  // not normal
      given = true;
      // A number multiplies the font size in pixels (Size is in points).
      v = lh.FMUnit == muNone ? lh.FValue * Font->Height() : lh.GetPx();
    }
  }
  LineMetricsOf(Font, AtLeastFont, given, v, Height, Ascent);
}

void TTextElement::LookLineMetrics(const THtTextLook* Look, const THtFont* F, Single& Height, Single& Ascent) {
  // The style pass read the line-height into the look (but for lengths only
  // layout fixes): no walk up the style for every text.
  if (!F || !Look || !Look->FromStyle || Look->LineHeightKind == THtTextLook::lhLength) {
    FontLineMetrics(const_cast<THtFont*>(F), GetStyle(), true, Height, Ascent);
    return;
  }
  const THtTextLook::TLineHeightKind k = Look->LineHeightKind;
  const Single v = k == THtTextLook::lhNumber ? Look->LineHeightFactor * F->Height()
                   : k == THtTextLook::lhPixels ? Look->LineHeightFactor
                                                : 0;
  LineMetricsOf(F, true, k != THtTextLook::lhNormal, v, Height, Ascent);
}

void TTextElement::BlockLineMetrics(Single& Height, Single& Ascent) { LookLineMetrics(Look(), Font(), Height, Ascent); }

void TTextElement::SetBlockMetricsFor(const THtTextLook* Look, THtFont* F) {
  // One look change for the font and its metrics. Where the look holds the
  // line-height, the metrics follow from the look and the font's own: texts of
  // one look and font (most of a page's) take the answer given last, while the
  // font's metrics are still those it was given for.
  const bool byLook = F && Look && Look->FromStyle && Look->LineHeightKind != THtTextLook::lhLength;
  struct TRecent {
    TSharedConst<THtTextLook> From, To;  // held: no other look takes From's address
    const THtFont* Font = nullptr;
    std::array<uint32_t, 4> Metrics{};
  };
  // Direct-mapped by a multiplied hash of both addresses: a page's few hundred
  // pairs then rarely share a slot, whatever addresses the heap gives them.
  thread_local TRecent recent[256];
  TRecent* r = nullptr;
  std::array<uint32_t, 4> m{};
  if (byLook) {
    const auto bits = [](Single V) { return std::bit_cast<uint32_t>(V); };
    m = {bits(F->Ascent), bits(F->Descent), bits(F->LineHeight), bits(F->Height())};
    const uintptr_t l = uintptr_t(Look), f = uintptr_t(F);
    r = &recent[(uint64_t(l ^ (f << 1)) * 0x9E3779B97F4A7C15ull) >> 56];
    if (r->To && r->Font == F && r->From.get() == Look && r->Metrics == m) {
      SetLook(r->To);
      return;
    }
  }
  Single h, a;
  LookLineMetrics(Look, F, h, a);
  TSharedConst<THtTextLook> from = TakeLook();
  TSharedConst<THtTextLook> to = SharedTextLook(from, F, h, a);
  if (r) {
    r->From = std::move(from);
    r->To = to;
    r->Font = F;
    r->Metrics = m;
  }
  SetLook(std::move(to));
}

bool TTextElement::Justified() const {
  // The style pass read it, unless the document's default alignment (where
  // the walk ends) changed since.
  const THtTextLook* look = Look();
  const THtDocument* d = Document();
  if (look && look->FromStyle && look->DefaultAlign == (d ? d->DefaultTextAlign : thStart)) return look->Justify;
  const TElementStyle* s = GetStyle();
  return s && s->TextAlign() == thJustify;
}

Single TTextElement::LineHeight() {
  Single h, a;
  BlockLineMetrics(h, a);
  return h;
}

Single TTextElement::MeasureScale() const {
  const THtDocument* d = Document();  // a text derives it: read once
  if (!d) return 1;
  if (d->Paged) return Single(d->PrintDPI) / 96.0f;
  return d->Surface ? d->Surface->ScaleFactor() : 1.0f;
}

// ---- Runs -------------------------------------------------------------------------------------

namespace {

const THtTextRunFlags kSpaceRun{trfSpace, trfBlank, trfBreakBefore, trfBreakAfter};
const THtTextRunFlags kTabRun = kSpaceRun + THtTextRunFlags{trfTab};
const THtTextRunFlags kBreakRun = kSpaceRun + THtTextRunFlags{trfLineBreak};

bool Blank(const THtRunRecord* R) { return R->Has(trfSpace) || R->Has(trfBlank); }

// A newline the word before may stand for: under white-space normal it is a
// blank like a space (elsewhere it keeps a block of its own).
bool FoldableNewline(Char C) { return C == u'\n'; }

// One U+0020 or newline after a run that is not white space, before another or
// at the text's end (Next nil), as the splitter makes it after words: nothing
// in the text collapses into it or after it, so the word before can stand for
// it (a third of a page's runs are such blanks).
bool LoneBlank(const String& S, const THtRunRecord* Prev, const THtRunRecord* R, const THtRunRecord* Next) {
  if (R->Count != 1 || R->Start < 1 || size_t(R->Start) > S.size()) return false;
  const Char c = S[size_t(R->Start) - 1];
  const THtTextRunFlags f = R->Flags();
  return ((c == u' ' && f == kSpaceRun) || (FoldableNewline(c) && f == kBreakRun)) && R->Bidi() == bdNeutral &&
         Prev->Start + Prev->Count == R->Start &&
         (Next ? Next->Start == R->Start + 1 && !Blank(Next) : size_t(R->Start) == S.size()) && !Blank(Prev) &&
         !Prev->Has(trfSpaceAfter) && !Prev->Has(trfHidden);
}

// The blank run the splitter cuts at the 1-based At (tabs, a line break, spaces),
// its length and flags; 0 when the character is no blank.
Integer BlankRunAt(const String& S, Integer At, THtTextRunFlags& Flags) {
  const size_t n = S.size();
  size_t j = size_t(At);  // the index after the first character
  const Char c = S[j - 1];
  if (c == 9) {
    while (j < n && S[j] == 9) ++j;
    Flags = kTabRun;
  } else if (c == 10 || c == 13) {
    if (j < n && (S[j] == 10 || S[j] == 13) && S[j] != c) ++j;
    Flags = kBreakRun;
  } else if (c == 32) {
    while (j < n && S[j] == 32) ++j;
    Flags = kSpaceRun;
  } else {
    return 0;
  }
  return Integer(j) - At + 1;
}

// SplitBreakFlags of the run at the 1-based Pos, a word's or most punctuation's
// (none) answered without the call.
[[gnu::always_inline]] inline THtTextRunFlags BreakFlagsAt(const String& S, Integer Pos, Integer Count) {
  if (!SplitMayBreakAt(S[size_t(Pos) - 1])) return {};
  return SplitBreakFlags(S, Pos, Count);
}

// Giving a folded blank its block back moves the later blocks of the text's
// list: only texts of up to this many runs fold blanks, so a long text laid out
// in many lines costs no more than a line's worth per line.
constexpr Integer kMaxFoldingRuns = 256;

// The notes kept with a font's measured records (0: not asked yet): whether
// they read back from their blocks without folded blanks, or only maybe with.
constexpr uint8_t kReadsBack = 1, kReadsBackFolded = 2;

// What the flow adds to a text's blocks: none of it is a run's.
const THtTextRunFlags kBlockOnly{trfText, trfCollapsible, trfHidden, trfProcessed};

// Lines with right-to-left text give neutral blocks their side for painting: a
// block of white space, or of a neutral first character, reads as neutral.
// (Inlined, as BreakFlagsAt: asked of every block a text's runs are read from.)
[[gnu::always_inline]] inline bool NeutralRun(const String& S, const THtLineBlock* B) {
  if (B->Flags.Contains(trfSpace)) return true;
  // Most blocks start with a Latin letter, strong without the table.
  const Char c = S[size_t(B->Start) - 1];
  return !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) && GetCharBidi(c) == bdNeutral;
}
// A block made from the run of the blank C under any white-space rule (pre and
// nowrap take the break flags away; a newline is a line break where kept).
bool BlankRunBlock(const THtLineBlock* B, Char C) {
  const THtTextRunFlags f = (B->Flags - kBlockOnly) + THtTextRunFlags{trfBreakBefore, trfBreakAfter};
  return f == kSpaceRun || (FoldableNewline(C) && f == kBreakRun);
}
// A block's bidi class as its run had it (Neutral: NeutralRun's answer).
THtTextRunBidi RunBidi(const THtLineBlock* B, bool Neutral) {
  return (B->Bidi == bdLTR || B->Bidi == bdRTL) && Neutral ? bdNeutral : B->Bidi;
}
THtTextRunBidi RunBidi(const String& S, const THtLineBlock* B) { return RunBidi(B, NeutralRun(S, B)); }

// What ReadRunsBack takes off a word's block or reads again from the text:
// the flow's flags, and what white-space normal, nowrap or pre took off (a
// line break, the break flags).
const THtTextRunFlags kNotReadBack = kBlockOnly + THtTextRunFlags{trfLineBreak, trfBreakBefore, trfBreakAfter};

// Whether a word's run that became a block as it is under white-space normal,
// nowrap or pre (its blank folded into it, or a block of its own right after it)
// comes back from that block as it is: what ReadRunsBack takes from the text
// agrees with the record. At: where the run must start; moved past it and its
// blank.
bool WordReadsBack(const String& S, const THtRunRecord& R, Integer& At, bool Folded) {
  // Asked of every word of most texts: the flags are tested as bits.
  static constexpr uint32_t kNever = uint32_t(THtTextRunFlags{trfSpace, trfBlank, trfHidden, trfLineBreak}.AsBits());
  static const uint32_t kTaken = uint32_t(kNotReadBack.AsBits());
  // The largest width the read takes as it is (a float's bits order as the
  // float for positive values; a sign, an infinity or a NaN reads larger).
  static const uint32_t kWidest = std::bit_cast<uint32_t>(1e7f);
  if (R.Start != At || R.Count <= 0) return false;
  const Integer after = R.Start + R.Count;
  const bool blank = R.Has(trfSpaceAfter);
  At = after + (blank ? 1 : 0);
  if (size_t(At) > S.size() + 1) return false;
  const uint32_t bits = R.FlagBits();
  const Char c = S[size_t(R.Start) - 1];
  if ((bits & kNever) != 0) return false;
  if (!SplitMayBreakAt(c)) {
    if ((bits & kTaken) != 0) return false;
  } else if (const THtTextRunFlags f = R.Flags(); (f - kNotReadBack) + SplitBreakFlags(S, R.Start, R.Count) != f) {
    return false;
  }
  // The bidi class as RunBidi and the neutral test read it from the first
  // character (a Latin letter is strong).
  const THtTextRunBidi bidi = R.Bidi();
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
    if (bidi == bdNeutral) return false;
  } else if (const bool neutral = GetCharBidi(c) == bdNeutral;
             ((bidi == bdLTR || bidi == bdRTL) && neutral) || ((bidi == bdNeutral) != neutral && bidi != bdWeakLRT)) {
    return false;
  }
  if (std::bit_cast<uint32_t>(R.LogicalWidth) > kWidest) return false;
  // A blank block after the word is folded into it again when read: a space
  // or newline with no space after it.
  if (blank && !Folded) {
    const Char b = S[size_t(after) - 1];
    if ((b != u' ' && !FoldableNewline(b)) || (size_t(after) < S.size() && S[size_t(after)] == u' ')) return false;
  }
  return true;
}

// Whether the N runs R of S, made blocks under white-space normal, nowrap or
// (Kept) pre (Folds: the words whose blank folded into their block; nil: none),
// come back from those blocks as they are: runs that cover S end to end, words
// as WordReadsBack says, blanks as BlankRunAt cuts them and, where white space
// collapses, hidden where a blank comes before (they make no block, and
// ReadRunsBack reads them from the text so).
bool RunsReadBack(const String& S, const THtRunRecord* R, Integer N, const std::bitset<kMaxFoldingRuns>* Folds,
                  bool Kept) {
  Integer at = 1;
  bool blankBefore = false;
  const THtRunRecord* word = nullptr;  // the run before, a word's
  for (Integer i = 0; i < N; ++i) {
    const THtRunRecord& r = R[i];
    if (!Blank(&r)) {
      if (!WordReadsBack(S, r, at, Folds && (*Folds)[size_t(i)])) return false;
      blankBefore = false;
      word = &r;
      continue;
    }
    if (r.Start != at || r.Bidi() != bdNeutral || r.Has(trfHidden) != (blankBefore && !Kept)) return false;
    THtTextRunFlags f;
    if (BlankRunAt(S, at, f) != r.Count || f != r.Flags() - THtTextRunFlags{trfHidden}) return false;
    // A lone blank after a word and before another word or the text's end
    // reads as the word's.
    if (const Char c = S[size_t(at) - 1];
        word && (word->Has(trfSpaceAfter) || (r.Count == 1 && (c == u' ' || FoldableNewline(c)) &&
                                              (i + 1 == N || !Blank(&R[i + 1])))))
      return false;
    at += r.Count;
    blankBefore = true;
    word = nullptr;
  }
  return at == Integer(S.size()) + 1;
}

// The runs T's line blocks were made from, as far as the blocks and the
// text tell: a run per block (a blank's length and flags from the text, as the
// flow shortens collapsible ones; the line-break flags that white-space pre and
// nowrap take off a block, from the text), the blanks that made no block
// (refused at a line's start, collapsed after a blank) from the text, a lone
// blank after a word folded into it again. The widths of white space are left 0 (they are
// set again before use). Emit takes each record in order; false when the
// blocks do not cover the text run by run.
template <class TEmit>
bool ReadRunsBack(const TTextElement* T, TEmit&& Emit) {
  const String& S = T->Text();
  const THtLineBlocks& L = T->LineBlocks();
  // The blocks are T's: a folded blank is T's blank.
  const Single blank = T->SpaceRunWidth();
  const Integer end = Integer(S.size()) + 1;
  const Integer blocks = L.Count();
  Integer pos = 1;
  bool blankBefore = false;  // the last run was a blank
  // Blanks up to the 1-based To that made no block; one after a blank was
  // hidden by the white-space widths.
  const auto gap = [&](Integer To) {
    while (pos < To) {
      THtTextRunFlags f;
      const Integer n = BlankRunAt(S, pos, f);
      if (n == 0 || pos + n > To) return false;
      if (blankBefore) f.Include(trfHidden);
      if (!Emit(pos, n, 0.0f, f, bdNeutral, true)) return false;
      pos += n;
      blankBefore = true;
    }
    return true;
  };
  const THtLineBlock* next = blocks > 0 ? L.Block(0) : nullptr;
  for (Integer k = 0; k < blocks; ++k) {
    const THtLineBlock* b = next;
    next = k + 1 < blocks ? L.Block(k + 1) : nullptr;
    if (b->Start != pos && (b->Start < pos || b->Start >= end || !gap(b->Start))) return false;
    THtTextRunFlags f = b->Flags - kBlockOnly;
    if (f.Contains(trfBlank)) {
      const Integer count = BlankRunAt(S, pos, f);
      if (count == 0 || !Emit(pos, count, 0.0f, f, bdNeutral, true)) return false;
      pos += count;
      blankBefore = true;
      continue;
    }
    if (b->BlankFolded()) {
      // The run and its blank: the width is the word's alone.
      const Integer count = b->Count - 1;
      if (count <= 0 || pos + count >= end || f.Contains(trfSpace)) return false;
      f += BreakFlagsAt(S, pos, count);
      const bool neutral = NeutralRun(S, b);
      if (!Emit(pos, count, b->LogicalWidth - blank, f, RunBidi(b, neutral), neutral)) return false;
      pos += count + 1;
      blankBefore = false;
      continue;
    }
    const Integer count = b->Count;
    if (count <= 0 || pos + count > end) return false;
    const bool space = f.Contains(trfSpace);
    if (!space) f += BreakFlagsAt(S, pos, count);
    // One U+0020 between this word and the next, or ending the text: the
    // word's folded blank.
    if (const Char c = pos + count < end ? S[size_t(pos + count) - 1] : 0;
        !space && next && next->Start == pos + count && next->Count == 1 && (c == u' ' || FoldableNewline(c)) &&
        BlankRunBlock(next, c)) {
      const THtLineBlock* after = k + 2 < blocks ? L.Block(k + 2) : nullptr;
      if (after ? pos + count < end - 1 && S[size_t(pos + count)] != u' ' && after->Start == pos + count + 1 &&
                      !after->Flags.Contains(trfSpace) && !after->Flags.Contains(trfBlank)
                : pos + count == end - 1) {
        f.Include(trfSpaceAfter);
        ++k;
        next = after;
      }
    }
    const bool neutral = NeutralRun(S, b);
    if (!Emit(pos, count, space ? 0.0f : b->LogicalWidth, f, RunBidi(b, neutral), neutral)) return false;
    pos += count + (f.Contains(trfSpaceAfter) ? 1 : 0);
    blankBefore = false;
  }
  return gap(end);
}

}  // namespace

// Runs that T's line blocks stand for come back as records (the scale kept);
// when the blocks no longer tell them, not made (prepared again).
static void RunsFromBlocks(TTextElement* T) {
  if (!T->FRuns.InBlocks()) return;
  static thread_local std::vector<THtRunRecord> scratch;
  std::vector<THtRunRecord>& read = scratch;
  read.clear();
  if (T->LineBlocks().Count() == T->FRuns.InBlocksCount() &&
      ReadRunsBack(T,
                   [&read](Integer Start, Integer Count, Single Width, THtTextRunFlags Flags, THtTextRunBidi Bidi,
                           bool) {
                     read.emplace_back(Start, Count, Width, Flags, Bidi);
                     return true;
                   }))
    T->FRuns.Assign(read.data(), Integer(read.size()));
  else
    T->FRuns.Reset();
}

// After the blocks are made from the records: when they give the runs back
// exactly, the records go. A word's width must also survive what flex layout
// does to it (it takes the magnitude, bounded). Plain: made under white-space
// normal, no tab stops. True when they went.
static bool KeepRunsInBlocks(TTextElement* T, bool Plain) {
  const Integer blocks = T->LineBlocks().Count();
  const THtRunRecords& runs = T->FRuns;
  const Integer n = runs.Count();
  Integer i = 0;
  // Neutral: the run reads as neutral once a line resolves its block's side;
  // a neutral run must, a strong one must not.
  const auto same = [&](Integer Start, Integer Count, Single Width, THtTextRunFlags Flags, THtTextRunBidi Bidi,
                        bool Neutral) {
    if (i >= n) return false;
    const THtRunRecord& r = runs[i++];
    if (Start != r.Start || Count != r.Count || Flags != r.Flags() || Bidi != r.Bidi()) return false;
    if ((Bidi == bdNeutral) != Neutral && Bidi != bdWeakLRT) return false;
    if (Flags.Contains(trfSpace)) return true;
    return std::bit_cast<uint32_t>(Width) == std::bit_cast<uint32_t>(r.LogicalWidth) && !std::signbit(Width) &&
           Width <= 1e7f;
  };
  return ReadRunsBack(T, same) && i == n && T->FRuns.KeepInBlocks(blocks, Plain);
}

// The runs stand in T's blocks, made under plain white space: with the font
// and scale as they were, a pass from the runs gives these same blocks, but
// for the text's leading blank, which what comes before may refuse or not.
static bool BlocksStandAgain(const TTextElement* T) {
  return T->FRuns.InBlocksPlain() && T->LineBlocks().Count() == T->FRuns.InBlocksCount();
}

// Those blocks to the flow again, what the last layout set undone and the
// white space measured again, as a pass from the runs would make them.
static void AddBlocksAgain(TTextElement* T, TFlow* Flow) {
  const TElementStyle* s = T->GetStyle();
  const TVAlign va = s && s->fDisplay == dsInline ? s->VerticalAlign() : vaBaseLine;
  const Single w = T->SpaceRunWidth();
  const THtTextRunFlags laidOut{trfHidden, trfProcessed};
  const String& text = T->Text();
  const auto add = [&](THtLineBlock* B) {
    if (B->Flags.Contains(trfSpace)) B->LogicalWidth = B->Flags.Contains(trfBlank) ? w : w * Single(B->Count);
    B->Bidi = RunBidi(text, B);
    B->Flags -= laidOut;
    B->VAlign = va;
    B->Line = 0;
    B->Left = B->Top = 0;
    return Flow->AddBlock(B);
  };
  THtLineBlocks& L = T->WritableLineBlocks();
  Integer n = L.Count();
  // A leading blank refused last time is offered again, as a collapsible blank.
  THtTextRunFlags f;
  Integer from = 0;
  if ((n == 0 || L.GetBlock(0)->Start > 1) && !text.empty() && BlankRunAt(text, 1, f) > 0) {
    THtLineBlock* b = L.CreateBlock(T);
    b->Start = 1;
    b->Count = 1;
    b->Bidi = bdNeutral;
    b->Flags = kSpaceRun + THtTextRunFlags{trfText, trfCollapsible};
    if (add(b)) {
      L.Move(n++, 0);
      from = 1;
    } else {
      L.Delete(n);
    }
  }
  bool read = true;
  for (Integer k = from; k < n; ++k) {
    THtLineBlock* b = L.Block(k);
    if (add(b)) continue;
    // Refused: the leading blank (its run makes no block); anything else is not
    // expected, and the runs are made again next time.
    read = read && k == 0 && b->Start == 1 && b->Flags.Contains(trfBlank);
    L.Delete(k--);
    --n;
  }
  if (n == 0) T->ClearLineBlocks();
  if (!read)
    T->FRuns.Reset();
  else if (n != T->FRuns.InBlocksCount())
    T->FRuns.KeepInBlocks(n, true);
}

void TTextElement::SplitRuns() {
  // The canvas class cuts the text into records; a lone blank between words
  // becomes a flag of the word before it.
  static thread_local std::vector<THtRunRecord> scratch;
  std::vector<THtRunRecord>& runs = scratch;
  runs.clear();
  MeasuringClass(this)->SplitRecords(Text(), runs);
  const String& s = Text();
  const size_t n = runs.size();
  THtRunRecord* const r = runs.data();
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    // A lone blank is one unit long: words are told from it by the count alone.
    if (r[i].Count == 1 && kept > 0 && LoneBlank(s, &r[kept - 1], &r[i], i + 1 < n ? &r[i + 1] : nullptr)) {
      r[kept - 1].SetFlags(r[kept - 1].Flags() + THtTextRunFlags{trfSpaceAfter});
      continue;
    }
    if (kept != i) r[kept] = r[i];
    ++kept;
  }
  FRuns.Assign(runs.data(), Integer(kept));
  // A long text's records are not held on to after it.
  if (runs.capacity() > 65536) std::vector<THtRunRecord>().swap(runs);
}

Single TTextElement::SpaceRunWidth() const {
  // Line layout asks it of every folded blank, several times over: the look is
  // read once.
  const THtTextLook* look = Look();
  const THtFont* f = look ? look->Font : nullptr;
  if (!f || !(f->Size() > 0)) return 0;
  return TextFinite(f->SpaceWidth + look->LetterSpacing + look->WordSpacing);
}

THtTextJoin TTextElement::RunJoin(THtCanvasClass CC, const THtRunRecord& R, Single Width) const {
  // Measured widths are fine fixed-point steps: widths of a join add and
  // subtract without rounding while they stay well inside a float's exact range
  // and no letter spacing is added per character.
  if (TextStyle().LetterSpacing != 0 || !(std::fabs(Width) < 4096)) return tjShaped;
  return CC->TextJoin(Text(), Font(), R.Start, R.Count + 1);
}

void TTextElement::MeasureRuns() {
  if (!FRuns.Made() || !Font()) return;
  THtCanvasClass cc = MeasuringClass(this);
  const Single scale = MeasureScale();
  // Read once: measuring changes neither the text nor its look.
  const String& text = Text();
  THtFont* font = Font();
  const THtTextStyle& style = TextStyle();
  const bool zero = !(font->Size() > 0);
  const Integer n = FRuns.Count();
  for (Integer i = 0; i < n; ++i) {
    THtRunRecord* r = &FRuns[i];
    if (r->Has(trfSpace)) continue;
    if (zero) {
      r->LogicalWidth = 0;
      continue;
    }
    Single w = cc->MeasureString(text, font, style, scale, r->Start, r->Count);
    // Shapers kern across runs that no line break parts ("library" + "."): the pair's
    // kern joins the left run, so the runs add up to the shaped word whether drawn
    // one by one or merged.
    const THtRunRecord* next = i + 1 < n ? &FRuns[i + 1] : nullptr;
    if (next && !r->Has(trfSpaceAfter) && !next->Has(trfSpace) && !next->Has(trfBreakBefore) &&
        !r->Has(trfBreakAfter) &&
        r->Bidi() != bdRTL && next->Bidi() != bdRTL &&
        next->Start == r->Start + r->Count && next->Count > 0) {
      THtTextJoin join = RunJoin(cc, *r, w);
      const auto measure = [&](Integer First, Integer Count) {
        return cc->MeasureString(text, font, style, scale, First, Count);
      };
      // The widths around the join stay small enough to add up exactly.
      const auto small = [](Single W) { return std::fabs(W) < 4096; };
      const Single first = join == tjShaped ? 0 : measure(next->Start, 1);
      if (!small(first)) join = tjShaped;
      if (join == tjPair) {
        // The two characters' own kerning, measured (and kept) once per font.
        const Single last = measure(next->Start - 1, 1), both = measure(next->Start - 1, 2);
        if (small(last) && small(both))
          w += both - last - first;
        else
          join = tjShaped;
      }
      if (join == tjShaped) {
        const Integer c = next->Count > 1 && IsHighSurrogate(text[size_t(next->Start) - 1]) ? 2 : 1;
        const Single pair = measure(r->Start, r->Count + c);
        const Single alone = measure(next->Start, c);
        if (std::isfinite(pair) && std::isfinite(alone)) w = pair - alone;
      }
    }
    r->LogicalWidth = TextFinite(w);
  }
  FRuns.SetFontScale(scale);
}

void TTextElement::CalcSpaceWidths(bool TabStops) {
  if (!FRuns.Made()) return;
  const bool zero = !Font() || !(Font()->Size() > 0);
  const Single w = SpaceRunWidth();
  const bool tabStops = TabStops;
  const TWhiteSpace ws = GetWhiteSpace();
  const bool keep = ws == wsPre || ws == wsPreWrap;
  const Integer n = FRuns.Count();
  for (Integer i = 0; i < n; ++i) {
    THtRunRecord* r = &FRuns[i];
    if (!r->Has(trfSpace)) continue;
    // Collapsed under the white-space of an earlier pass: judged again.
    if (r->Has(trfHidden)) r->SetFlags(r->Flags() - THtTextRunFlags{trfHidden});
    if (r->Has(trfTab) && tabStops) {
      r->LogicalWidth = zero ? 0 : 24.0f * r->Count;
    } else if (!r->Has(trfBlank) || keep) {
      r->LogicalWidth = w * r->Count;
    } else {
      // A kept newline breaks the line and takes no room; blanks before it
      // must not swallow it.
      const bool kept = ws == wsPreLine && r->Has(trfLineBreak);
      r->LogicalWidth = kept ? 0 : w;
      // The blank runs right after it collapse into it.
      Integer j = i + 1;
      for (; j < n; ++j) {
        THtRunRecord* q = &FRuns[j];
        if (!q->Has(trfBlank) || (q->Has(trfTab) && tabStops)) break;
        if (ws == wsPreLine && q->Has(trfLineBreak)) break;
        q->LogicalWidth = 0;
        q->SetFlags(q->Flags() + THtTextRunFlags{trfHidden});
      }
      i = j - 1;
    }
  }
}

bool TTextElement::AddRunsToFlow(TFlow* Flow, bool TabStops, const THtRunRecord* Runs, Integer Records,
                                 uint8_t* Note) {
  const TWhiteSpace ws = GetWhiteSpace();
  const bool lineBreak = Flags.Contains(efLineBreak);
  const bool tabStops = TabStops;
  const TElementStyle* s = GetStyle();
  const TVAlign va = s && s->fDisplay == dsInline ? s->VerticalAlign() : vaBaseLine;
  Integer used = 0;
  THtLineBlock* b = nullptr;
  const Integer records = Records;
  // The blank a word stands for, as its own run would have been after the
  // white-space widths.
  static const THtRunRecord kFolded = [] {
    THtTextRun r;
    r.Count = 1;
    r.Flags = kSpaceRun;
    r.Bidi = bdNeutral;
    return THtRunRecord(r);
  }();
  THtRunRecord folded = kFolded;
  const Single blankWidth = SpaceRunWidth();
  const String& text = Text();
  // The character of the blank after R (a space, or a newline).
  const auto blankAfter = [&](const THtRunRecord& R) {
    const size_t at = size_t(R.Start + R.Count) - 1;
    return at < text.size() ? text[at] : u' ';
  };
  // Where a word's blank may stay folded in the word's block: plain text the
  // line breaking of flows lays out, read left to right on horizontal lines,
  // with nothing that widens or draws a blank on its own.
  const TElementStyle* os = Flow && Flow->Owner ? Flow->Owner->GetStyle() : nullptr;
  const bool foldable = Flow && !lineBreak && !tabStops && (ws == wsNormal || ws == wsPre) && Font() &&
                        !Font()->Fixed && s &&
                        !TextStyle().RTL && TextStyle().WritingMode == wmHorizontalTB &&
                        !Justified() && !s->Declared(cspWordSpacing) &&
                        !s->Declared(cspLetterSpacing) &&
                        !(os && (os->fDisplay == dsFlex || os->fDisplay == dsInlineFlex)) &&
                        records <= kMaxFoldingRuns;
  // After a word that a line may leave at the blank, whose width and the
  // blank's add up without rounding; a newline only where it is a blank.
  const auto folds = [&](const THtRunRecord& R) {
    if (!foldable || !R.Has(trfSpaceAfter) || R.Count <= 0 || R.Has(trfHidden) || R.Has(trfProhibitRightBreak) ||
        (ws != wsNormal && FoldableNewline(blankAfter(R))))
      return false;
    const Single sum = R.LogicalWidth + blankWidth;
    return sum - blankWidth == R.LogicalWidth && std::isfinite(sum);
  };
  // A block per run at most (until lines split some), a blank not folded
  // counting as a run: the list is sized once, where growing it left a big
  // page's lists a third empty.
  // Which runs fold, asked once per run (foldable texts have few runs).
  std::bitset<kMaxFoldingRuns> foldsAt;
  Integer runs = records;
  for (Integer i = 0; i < records; ++i) {
    const bool f = folds(Runs[i]);
    if (f) foldsAt.set(size_t(i));
    runs += Runs[i].Has(trfSpaceAfter) && !f ? 1 : 0;
  }
  if (runs > LineBlocks().Capacity()) WritableLineBlocks().SetCapacity(runs);
  bool blankNext = false;
  TFlow::TTextBlocks adding = Flow ? TFlow::TTextBlocks(*Flow, this, blankWidth) : TFlow::TTextBlocks();
  // Whether the blocks give the runs back as they are, known from how they
  // are made: under white-space normal, nowrap or pre, no tab stops, with no
  // block refused but a collapsible blank's.
  bool exact = Flow && !lineBreak && !tabStops && (ws == wsNormal || ws == wsNowrap || ws == wsPre);
  for (Integer i = 0; i < records || blankNext;) {
    const THtRunRecord* r = &folded;
    bool foldBlank = false;
    if (blankNext) {
      blankNext = false;
    } else {
      r = &Runs[i++];
      blankNext = r->Has(trfSpaceAfter);
      if (blankNext) {
        // A kept newline takes no room (white-space pre-line).
        const bool newline = FoldableNewline(blankAfter(*r));
        folded.Start = r->Start + r->Count;
        folded.SetFlags(newline ? kBreakRun : kSpaceRun);
        folded.LogicalWidth = newline && ws == wsPreLine ? 0 : blankWidth;
      }
      foldBlank = foldable && foldsAt[size_t(i - 1)];
    }
    if (r->Has(trfHidden) && !((ws == wsPre || ws == wsPreWrap) && r->Has(trfLineBreak)))
      continue;
    if (!b) b = used < LineBlocks().Count() ? LineBlocks().Block(used) : WritableLineBlocks().CreateBlock(this);
    b->LogicalWidth = r->LogicalWidth;
    b->Start = r->Start;
    b->Bidi = r->Bidi();
    b->VAlign = va;
    b->Line = 0;
    b->Left = b->Top = 0;
    THtTextRunFlags f = r->Flags();
    f.Exclude(trfHidden);
    f.Exclude(trfProcessed);
    f.Exclude(trfSpaceAfter);
    f.Include(trfText);
    Integer count = r->Count;
    if (foldBlank) {
      blankNext = false;
      f.Include(trfSpaceAfter);
      ++count;
      b->LogicalWidth = r->LogicalWidth + blankWidth;
    }
    const bool blank = f.Contains(trfBlank);
    const auto countRule = [&](bool Collapsible) {
      if (!blank) return;
      if (f.Contains(trfTab) && tabStops) {
        f.Include(trfCollapsible);
        return;
      }
      count = 1;
      f.Exclude(trfTab);
      if (Collapsible) f.Include(trfCollapsible);
    };
    if (lineBreak) {
      f.Include(trfLineBreak);
      countRule(false);
      b->LogicalWidth = 1;
    } else {
      switch (ws) {
        case wsNormal:
          f.Exclude(trfLineBreak);
          countRule(true);
          break;
        case wsPreLine:
          countRule(true);
          break;
        case wsPreWrap:
          if (f.Contains(trfLineBreak)) b->LogicalWidth = 1;
          break;
        case wsNowrap:
          f.Exclude(trfBreakBefore);
          f.Exclude(trfBreakAfter);
          f.Exclude(trfLineBreak);
          if (blank) {
            count = 1;
            f.Include(trfCollapsible);
          }
          break;
        case wsPre:
          f.Exclude(trfBreakBefore);
          f.Exclude(trfBreakAfter);
          if (f.Contains(trfLineBreak)) b->LogicalWidth = 0;
          break;
        default:
          break;
      }
    }
    b->Flags = f;
    b->Count = count;
    // A refused block (collapsed white space) serves the next run.
    if (!Flow || Flow->AddTextBlock(b, adding)) {
      ++used;
      b = nullptr;
    } else if (ws == wsPre || r == &folded || !Blank(r)) {
      // A collapsible blank's block refused reads back from the text (where
      // white space collapses); any other is not known to.
      exact = false;
    }
  }
  if (used == 0) {
    ClearLineBlocks();  // white space between blocks, collapsed: no list kept
    return false;
  }
  while (LineBlocks().Count() > used) WritableLineBlocks().Delete(LineBlocks().Count() - 1);
  if (!exact) return false;
  // Records kept with the font read back the same wherever they are laid out:
  // the answer without folded blanks and with white space collapsing is kept
  // with them. Folding only lets more blocks read back, so a yes holds for any
  // folds; a no is asked again with this text's folds.
  const bool kept = ws == wsPre;
  if (Note && !kept) {
    if (*Note == kReadsBack) return true;
    if (*Note == 0) {
      *Note = RunsReadBack(text, Runs, records, nullptr, false) ? kReadsBack : kReadsBackFolded;
      if (*Note == kReadsBack) return true;
    }
  }
  return RunsReadBack(text, Runs, records, foldable ? &foldsAt : nullptr, kept);
}

namespace {

// Only blanks the run splitter cuts as white space (tab, line end, space).
bool AllBlank(const String& S) {
  for (Char c : S)
    if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t') return false;
  return true;
}

}  // namespace

void TTextElement::AddBlankText(TFlow* Flow) {
  // Under plain white space the runs would give one collapsible blank block
  // (the blanks after the first collapse into it) that the flow takes or
  // refuses: that block is made without splitting or measuring. The text, the
  // font and the block metrics are set as a pass from the runs sets them; the
  // runs are made by a later pass that needs them.
  UseContentAsText();
  ApplyTextTransform();
  TextFlags().Include(tfTextPrepared);
  FRuns.Reset();
  ApplyFont(1.0f, false);
  const TElementStyle* s = GetStyle();
  THtLineBlock* b = LineBlocks().Count() > 0 ? LineBlocks().GetBlock(0) : WritableLineBlocks().CreateBlock(this);
  b->LogicalWidth = SpaceRunWidth();
  b->Start = 1;
  b->Bidi = bdNeutral;
  b->VAlign = s && s->fDisplay == dsInline ? s->VerticalAlign() : vaBaseLine;
  b->Line = 0;
  b->Left = b->Top = 0;
  b->Flags = kSpaceRun + THtTextRunFlags{trfText, trfCollapsible};
  b->Count = 1;
  TFlow::TTextBlocks adding(*Flow, this, b->LogicalWidth);
  if (!Flow->AddTextBlock(b, adding)) {
    ClearLineBlocks();
    SetEmpty(true);
    return;
  }
  while (LineBlocks().Count() > 1) WritableLineBlocks().Delete(LineBlocks().Count() - 1);
  SetEmpty(false);
}

void TTextElement::CalcBoxes(TFlow* AFlow) {
  if (!Template().empty()) EvaluateTemplate(true);
  SetEmpty(Content().empty());
  if (Empty() || !AFlow) {
    if (Empty()) ClearLineBlocks();
    return;
  }
  const bool lineBreak = Flags.Contains(efLineBreak);
  // The container is a walk up the ancestors: its tab stops are read once here.
  const TStyledHTMLNode* c = Container();
  const bool tabStops = c && c->BaseStyle() && c->BaseStyle()->Declared(cspTabStops);
  const bool plain = !lineBreak && !tabStops && GetWhiteSpace() == wsNormal;
  if (plain && Template().empty() && AllBlank(Content())) {
    AddBlankText(AFlow);
    return;
  }
  // A text without runs takes its font first, so that its runs are measured as
  // they are cut (or found among the font's measured texts).
  const bool fontFirst = !TextFlags().Contains(tfTextPrepared) && !FRuns.Made() && !FRuns.InBlocks();
  if (fontFirst) ApplyFont(1.0f, false);
  // Runs found among the font's measured texts are laid out from there: they
  // are copied only when the text keeps them.
  TFoundRuns found;
  if (!TextFlags().Contains(tfTextPrepared)) PrepareText(fontFirst ? &found : nullptr);
  SetEmpty(Text().empty());
  // Runs kept in the blocks are read back (and measured again) on a new font.
  if (!fontFirst) ApplyFont(1.0f, false);
  if (plain && BlocksStandAgain(this)) {
    AddBlocksAgain(this, AFlow);
  } else {
    // Found runs of white space take their widths on the text's own copy.
    const bool spaces = found.Runs && std::any_of(found.Runs, found.Runs + found.Count,
                                                  [](const THtRunRecord& R) { return R.Has(trfSpace); });
    const auto copy = [&] {
      FRuns.Assign(found.Runs, found.Count);
      FRuns.SetFontScale(found.Scale);
      found.Runs = nullptr;
    };
    if (spaces) copy();
    if (!found.Runs) {
      RunsFromBlocks(this);
      if (!FRuns.Made()) PrepareText();
      CalcSpaceWidths(tabStops);
    }
    const bool exact = found.Runs ? AddRunsToFlow(AFlow, tabStops, found.Runs, found.Count, found.Note)
                                  : AddRunsToFlow(AFlow, tabStops, FRuns.Count() > 0 ? &FRuns[0] : nullptr, FRuns.Count());
    if (exact && !CheckExactRuns) {
      FRuns.KeepInBlocks(LineBlocks().Count(), plain, found.Runs ? found.Scale : FRuns.FontScale());
    } else {
      if (found.Runs) copy();
      if (!lineBreak && !KeepRunsInBlocks(this, plain) && exact) ExactRunsMisread = true;
    }
  }
  if (LineBlocks().Count() == 0) SetEmpty(true);
}

// ---- Measuring pieces ---------------------------------------------------------------------------

Single TTextElement::TextWidth(const String& s, Integer AFirstChar, Integer ALength) {
  if (s.empty() || ALength == 0 || !Font() || !(Font()->Size() > 0)) return 0;
  const Integer first = std::max<Integer>(AFirstChar, 1);
  if (first > Integer(s.size())) return 0;
  const Integer len = ALength < 0 ? Integer(s.size()) - first + 1 : std::min<Integer>(ALength, Integer(s.size()) - first + 1);
  if (Font()->Fixed && !IsCJK(s)) return TextFinite(Font()->FixedCharWidth * len);
  return TextFinite(MeasuringClass(this)->MeasureString(s, Font(), TextStyle(), MeasureScale(), first, len));
}

namespace {

// Moves a cut that would fall between the halves of a surrogate pair one unit back.
Integer KeepPairs(const String& S, Integer Start, Integer N) {
  const Integer at = Start - 1 + N;  // index of the first unit after the cut
  if (N > 1 && at > 0 && at < Integer(S.size()) && IsHighSurrogate(S[size_t(at - 1)])) return N - 1;
  return N;
}

}  // namespace

// The new block after LB holding LB's characters from N on. ReadRuns: the runs
// kept in the blocks are read back first (the split changes what they say).
static THtLineBlock* SplitAfter(TTextElement* T, THtLineBlock* LB, Integer N, Single FirstWidth,
                                bool ReadRuns = true) {
  if (ReadRuns) RunsFromBlocks(T);
  THtLineBlock* nb = T->WritableLineBlocks().CreateBlock(T);
  nb->Start = LB->Start + N;
  nb->Count = LB->Count - N;
  nb->LogicalWidth = std::max<Single>(0, LB->LogicalWidth - FirstWidth);
  nb->Flags = LB->Flags;
  nb->VAlign = LB->VAlign;
  nb->Bidi = LB->Bidi;
  LB->Count = N;
  LB->LogicalWidth = FirstWidth;
  // Keep the element's blocks in chain order.
  const Integer at = T->LineBlocks().IndexOf(LB);
  T->WritableLineBlocks().Move(T->LineBlocks().Count() - 1, at + 1);
  nb->NextBlock = LB->NextBlock;
  if (nb->NextBlock) nb->NextBlock->PreviousBlock = nb;
  nb->PreviousBlock = LB;
  LB->NextBlock = nb;
  return nb;
}

THtLineBlock* TTextElement::SplitBlock(THtLineBlock* LB, Single Offset) {
  if (!LB || LB->Count < 2 || LB->LogicalWidth < 8) return LB;
  const Single avg = LB->LogicalWidth / Single(LB->Count);
  Integer n = avg > 0 ? Integer(std::lround(Offset / avg)) : 1;
  n = std::clamp<Integer>(n, 1, LB->Count - 1);
  Single w = TextWidth(Text(), LB->Start, n);
  // The guess is near: a few measurements up or down settle it.
  if (w > Offset) {
    while (n > 0 && w > Offset) {
      --n;
      w = n > 0 ? TextWidth(Text(), LB->Start, n) : 0;
    }
  } else {
    while (n + 1 < LB->Count - 1) {
      const Single w2 = TextWidth(Text(), LB->Start, n + 1);
      if (w2 > Offset) break;
      ++n;
      w = w2;
    }
  }
  const Integer kept = KeepPairs(Text(), LB->Start, n);
  if (kept != n) {
    n = kept;
    w = TextWidth(Text(), LB->Start, n);
  }
  if (n <= 0) return LB;
  return SplitAfter(this, LB, n, w);
}

THtLineBlock* TTextElement::SplitBlockAtChar(THtLineBlock* LB, Integer CharPos) {
  if (!LB || CharPos <= 0 || CharPos >= LB->Count) return LB;
  const Integer n = KeepPairs(Text(), LB->Start, CharPos);
  if (n <= 0) return LB;
  return SplitAfter(this, LB, n, TextWidth(Text(), LB->Start, n));
}

THtLineBlock* TTextElement::UnfoldBlank(THtLineBlock* LB) {
  if (!LB || !LB->BlankFolded() || LB->Count < 2) return LB;
  const Single blank = FoldedBlankWidth(LB);
  const Single word = LB->LogicalWidth - blank;
  // The word and its own blank read back as the folded word did: only the
  // count of blocks changes, and the next pass from the runs (not this one's
  // blocks as they stand) folds the blank again.
  const bool inBlocks = FRuns.InBlocks();
  THtLineBlock* nb = SplitAfter(this, LB, LB->Count - 1, word, !inBlocks);
  if (inBlocks) FRuns.KeepInBlocks(LineBlocks().Count(), false);
  LB->Flags.Exclude(trfSpaceAfter);
  // As the blank's own run would have made it: collapsible under white-space
  // normal, under pre kept with no break beside it.
  nb->Flags = GetWhiteSpace() == wsPre
                  ? kSpaceRun - THtTextRunFlags{trfBreakBefore, trfBreakAfter} + THtTextRunFlags{trfText}
                  : kSpaceRun + THtTextRunFlags{trfText, trfCollapsible};
  nb->LogicalWidth = blank;
  nb->Bidi = bdNeutral;
  // Placed by the line it goes on, as a block of its own would be.
  nb->Line = LB->Line;
  nb->Left = nb->Top = 0;
  return nb;
}

Single FoldedBlankWidth(const THtLineBlock* B) {
  // Line layout asks it of every block: a text is told by the style it
  // borrows (a text's mark), not by a virtual call.
  if (!B->BlankFolded() || !B->E || !B->E->BorrowsStyle) return 0;
  return static_cast<const TTextElement*>(B->E)->SpaceRunWidth();
}
