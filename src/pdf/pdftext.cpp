// Text operators: the text state, positioning, and showing strings as positioned
// HTML paragraphs (or as plain text, or by running Type 3 glyph procedures).
#include <algorithm>
#include <cmath>

#include "core/colors.h"
#include "core/numutils.h"
#include "fonts/fonttables.h"
#include "fonts/otffont.h"
#include "fonts/otftables_head.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfobjects.h"
#include "pdf/pdfoutput.h"
#include "pdf/pdfprocessor.h"

namespace {

bool ContainsRightToLeft(StringView S) {
  for (Char c : S)
    if (ScriptTable[CharScripts[c]].RightToLeft) return true;
  return false;
}

// The characters in reverse order; a surrogate pair stays one character.
void ReverseText(String& S) {
  std::reverse(S.begin(), S.end());
  for (size_t i = 0; i + 1 < S.size(); ++i)
    if (S[i] >= 0xDC00 && S[i] <= 0xDFFF && S[i + 1] >= 0xD800 && S[i + 1] <= 0xDBFF) {
      std::swap(S[i], S[i + 1]);
      ++i;
    }
}

// CR LF becomes one space; then TAB becomes U+00A0, NUL, CR and LF spaces.
String CleanText(const String& S) {
  String r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    Char c = S[i];
    if (c == u'\r' && i + 1 < S.size() && S[i + 1] == u'\n') {
      r.push_back(u' ');
      ++i;
      continue;
    }
    if (c == u'\t')
      c = 0x00A0;
    else if (c == 0 || c == u'\r' || c == u'\n')
      c = u' ';
    r.push_back(c);
  }
  return r;
}

Integer CountSpaces(StringView S) { return Integer(std::count(S.begin(), S.end(), u' ')); }

bool EndsWithSpace(StringView S) { return !S.empty() && S.back() == u' '; }

// A quotient whose divisor is 0 (or which is not finite) counts as 0.
Double SafeDiv(Double A, Double B) {
  const Double q = B == 0 ? 0 : A / B;
  return std::isfinite(q) ? q : 0;
}

// A gap between words of text at least this wide, in thousandths of the text
// size (pdfTeX writes its word gaps as displacements of about 333).
constexpr Double kWordGapEm = 250;
constexpr Double kMinWordGapEm = 100;
constexpr Double kNoSpaceWordGapEm = 150;

// A Type 3 font's widths are in its glyph space: the factor to thousandths of
// the text size.
Double GlyphWidthScale(const TPDFFont& AFont) {
  if (AFont.FontKind != 2) return 1;
  const Double k = Double(AFont.FontMatrix.m11) * 1000;
  return std::isfinite(k) && k > 0 ? k : 1;
}

// The width of the font's own space character (thousandths), found once: the
// code that ToUnicode maps to U+0020, else the single-byte code that decodes to
// a space (32 tried first).
Double SpaceCharWidth(TPDFDocument* ADocument, TPDFFont* AFont) {
  if (AFont->ShownSpaceWidth >= 0) return AFont->ShownSpaceWidth;
  Double w = 0;
  const Word g = AFont->UnicodetoGID(32);
  if (AFont->ToUnicodeMap && AFont->GIDtoUnicode(g) == 32) {
    w = AFont->GetWidths(g);
  } else if (!AFont->IsCID && AFont->EncodingKind != 1) {
    for (Integer code = -1; code < 256; ++code) {
      const Byte b = Byte(code < 0 ? 32 : code);
      if (ADocument->DecodeStringText(TBytes{b}, AFont) == u" ") {
        w = AFont->GetWidths(Integer(b) - AFont->FirstChar);
        break;
      }
    }
  }
  w *= GlyphWidthScale(*AFont);
  AFont->ShownSpaceWidth = std::isfinite(w) && w > 0 ? w : 0;
  return AFont->ShownSpaceWidth;
}

// The smallest displacement (thousandths of the text size) that separates
// words: a third of the font's own space, kept between a tenth and a quarter
// em; without a space character 0.15 em. (pdfTeX shrinks its word gaps of a
// third of an em down to about 0.2 em on tight lines; kerning inside words
// stays under a tenth.)
Double WordGap(TPDFDocument* ADocument, TPDFFont* AFont) {
  const Double space = AFont ? SpaceCharWidth(ADocument, AFont) : 0;
  return space > 0 ? std::clamp(space / 3, kMinWordGapEm, kWordGapEm) : kNoSpaceWordGapEm;
}

// Control characters a font decodes to (a program's codes read without their
// names) stand for characters that could not be told: U+FFFD. NUL, TAB, CR and
// LF have their own meaning in the text output.
void ReplaceControls(String& S) {
  for (Char& c : S)
    if (c < 0x20 && c != 0 && c != u'\t' && c != u'\r' && c != u'\n') c = 0xFFFD;
}

Integer ClampAdjust(Int64 v) { return Integer(std::clamp<Int64>(v, -2147483647, 2147483647)); }

Integer TruncNumber(Double v) {
  if (std::isnan(v)) return 0;
  return Integer(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

}  // namespace

// ---- Text state ------------------------------------------------------------------

void TPDFProcessor::Op_BT() {
  TextAdvance = TPointF{0, 0};
  State->TextMatrix = IdentityMatrix();
  NewRun = true;
}

void TPDFProcessor::Op_Tc() {
  const Double v = Num(-1);
  SetNewRunIf(v != State->CharSpacing);
  State->CharSpacing = v;
}

void TPDFProcessor::Op_Tw() {
  const Double v = Num(-1);
  SetNewRunIf(v != State->WordSpacing);
  State->WordSpacing = v;
}

void TPDFProcessor::Op_Tz() {
  const Double v = std::fabs(Num(-1) / 100);
  SetNewRunIf(v != State->HorizScale);
  State->HorizScale = v;
}

void TPDFProcessor::Op_TL() { State->Leading = Num(-1); }

void TPDFProcessor::Op_Tr() {
  TPDFToken& t = Tok(-1);
  const Integer v = t.Kind == ptNumber ? Integer(std::clamp<Int64>(t.IntValue, -2147483647 - 1, 2147483647)) : 0;
  SetNewRunIf(v != State->RenderMode);
  State->RenderMode = v;
}

void TPDFProcessor::SetTextMatrix(const THtMatrixData& M) {
  const TPointF p0 = State->TextMatrix.TransformPoint(TPointF{0, 0});
  const Double x0 = Double(p0.X) + TextAdvance.X, y0 = Double(p0.Y) + TextAdvance.Y;
  State->TextMatrix = M;
  PDFSanitizeMatrix(State->TextMatrix);
  TextAdvance = TPointF{0, 0};
  const TPointF p1 = State->TextMatrix.TransformPoint(TPointF{0, 0});
  if (std::fabs(p1.X - x0) > 1 || std::fabs(p1.Y - y0) > 1) NewRun = true;
  Output->ForceNewPara = true;
}

void TPDFProcessor::MoveText(Double Tx, Double Ty) {
  THtMatrixData t;
  t.Init(1, 0, 0, 1, Single(Tx), Single(Ty));
  THtMatrixData m = State->TextMatrix;
  m.Multiply(t);
  SetTextMatrix(m);
}

void TPDFProcessor::Op_Td() { MoveText(Num(-2), Num(-1)); }

void TPDFProcessor::Op_TD() {
  const Double ty = Num(-1);
  MoveText(Num(-2), ty);
  State->Leading = ty;
}

void TPDFProcessor::Op_Tm() {
  THtMatrixData m;
  m.Init(Single(Num(-6)), Single(Num(-5)), Single(Num(-4)), Single(Num(-3)), Single(Num(-2)), Single(Num(-1)));
  SetTextMatrix(m);
}

void TPDFProcessor::NextLine() {
  if (State->Leading != 0) {
    THtMatrixData t;
    t.Init(1, 0, 0, 1, 0, Single(-std::fabs(State->Leading)));
    State->TextMatrix.Multiply(t);
    PDFSanitizeMatrix(State->TextMatrix);
  }
  TextAdvance = TPointF{0, 0};
  NewRun = true;
  SetPen();
}

void TPDFProcessor::Op_TStar() { NextLine(); }

void TPDFProcessor::Op_Tf() {
  TPDFToken& nameTok = Tok(-2);
  const Double size = Num(-1);
  if (!FontResources) return;
  const String name = nameTok.Kind == ptName ? nameTok.Text : String();
  if (TPDFDictionaryRec* rec = FontResources->Find(name); rec && rec->Value) {
    const Integer number = rec->Value->ObjNum;
    TPDFFont* font = Document->GetFont(number);
    if (!font) {
      // A font that cannot be loaded leaves the current one in force.
      try {
        font = Document->LoadFont(number, FontResources->GetObject(name));
      } catch (const std::exception&) {
        font = nullptr;
      }
    }
    if (font) {
      SetNewRunIf(font != State->Font);
      State->Font = font;
    }
  }
  SetNewRunIf(size != State->FontSize);
  State->FontSize = size;
}

void TPDFProcessor::Op_d0() { Type3Width = Single(Num(-2)); }

void TPDFProcessor::Op_d1() { Type3Width = Single(std::max(Num(-6), 0.0) * State->TextMatrix.m11); }

// ---- Showing -----------------------------------------------------------------------

void TPDFProcessor::Op_Tj() { ShowText(0); }

void TPDFProcessor::Op_Quote() {
  NextLine();
  ShowText(0);
}

void TPDFProcessor::Op_DoubleQuote() {
  const Double aw = Num(-3), ac = Num(-2);
  SetNewRunIf(aw != State->WordSpacing || ac != State->CharSpacing);
  State->WordSpacing = aw;
  State->CharSpacing = ac;
  NextLine();
  ShowText(Tokenizer->Count() - 2);
}

void TPDFProcessor::BuildLine(Integer AFirst, TPDFLine& ALine) {
  TPDFFont* font = State->Font;
  const Integer last = Tokenizer->Count() - 1;  // the operator
  const bool pairs = font && (font->EncodingName == u"Identity-H" || font->EncodingName == u"H");
  for (Integer i = AFirst; i < last; ++i) {
    TPDFToken& t = At(i);
    switch (t.Kind) {
      case ptString: {
        TPDFString s;
        s.Text = Document->DecodeStringText(t.Data, font);
        ReplaceControls(s.Text);
        const size_t n = t.Data.size();
        // The codes as the decoding reads them (a destination may be longer or
        // shorter than its code): byte pairs through a two-byte map, and for a
        // font of two-byte codes without a map.
        const auto* map = font && font->DecodeMap && font->DecodeMap->Is<TPDFCMap>()
                              ? static_cast<const TPDFCMap*>(font->DecodeMap)
                              : nullptr;
        if (map ? map->CodeBytes == 2 : font && font->EncodingKind == 1) {
          for (size_t k = 0; k < n; k += 2)
            s.Codes.push_back(k + 1 < n ? Word(t.Data[k] << 8 | t.Data[k + 1]) : Word(t.Data[k]));
        } else {
          s.Codes.assign(t.Data.begin(), t.Data.end());
        }
        ALine.push_back(std::move(s));
        break;
      }
      case ptHexString: {
        TPDFString s;
        const size_t n = t.Data.size();
        if (pairs && n > 1) {
          for (size_t k = 0; k + 1 < n; k += 2) s.Codes.push_back(Word(t.Data[k] << 8 | t.Data[k + 1]));
        } else {
          s.Codes.assign(t.Data.begin(), t.Data.end());
        }
        s.Text = Document->DecodeHexText(t.Data, font);
        ReplaceControls(s.Text);
        ALine.push_back(std::move(s));
        break;
      }
      case ptNumber:
        if (ALine.empty()) ALine.emplace_back();
        ALine.back().Adjust = ClampAdjust(Int64(ALine.back().Adjust) + TruncNumber(t.FloatValue));
        break;
      default:
        break;
    }
  }
}

void TPDFProcessor::ShowText(Integer AFirst) {
  TPDFLine line;
  BuildLine(AFirst, line);
  bool rtl = false;
  for (const TPDFString& s : line) rtl = rtl || ContainsRightToLeft(s.Text);
  if (rtl) {
    std::reverse(line.begin(), line.end());
    for (TPDFString& s : line) ReverseText(s.Text);
  }
  // Plain text takes a Type 3 font's text as any other's; only the page
  // draws its glyph procedures.
  if (State->Font && State->Font->FontKind == 2 && !Document->TextOnly)
    ShowType3(line);
  else if (Document->TextOnly)
    ShowPlain(line);
  else
    ShowHTML(line);
}

Double TPDFProcessor::StringAdvance(TPDFFont& AFont, const TPDFString& S, Double AScale) const {
  const Double afs = std::fabs(State->FontSize);
  Double adv = AFont.Width(S, AScale * afs) * GlyphWidthScale(AFont) - S.Adjust * AScale * afs / 1000 +
               State->CharSpacing * AScale * Double(S.Text.size());
  if (State->WordSpacing != 0) adv += State->WordSpacing * AScale * CountSpaces(S.Text);
  return adv;
}

void TPDFProcessor::ShowPlain(const TPDFLine& ALine) {
  const THtMatrixData& tm = State->TextMatrix;
  const Double fs = std::fabs(State->FontSize);
  const Double l = std::fabs(Double(tm.m11) + tm.m12);
  const Double size = fs * l;
  TPDFFont* font = State->Font;
  // Gaps in thousandths of the text size: a glyph stands apart from the next
  // when its character spacing leaves at least a word gap, and a space whose
  // spacing closes it up to less than one is kerning, not a word break.
  const Double gap = WordGap(Document, font);
  const Double em = fs > 0 ? 1000 / fs : 0;
  const Double tc = State->CharSpacing * em;
  const Double space = font ? SpaceCharWidth(Document, font) : 0;
  const bool apart = tc >= gap;
  const bool closed = space > 0 && space + tc + State->WordSpacing * em < gap;
  for (size_t i = 0; i < ALine.size(); ++i) {
    const TPDFString& s = ALine[i];
    if (font) TextAdvance.X = Single(PDFClampCoord(TextAdvance.X + StringAdvance(*font, s, l)));
    Output->CountOutput(0, s.Text.size() + 1);
    // Letter-spaced glyphs, each its own code, come apart.
    const bool each = apart && s.Codes.size() == s.Text.size();
    Char last = 0;
    for (size_t k = 0; k < s.Text.size(); ++k) {
      const Char c = s.Text[k] == 0 ? u' ' : s.Text[k];
      if (c == u' ' && closed) continue;
      if (each && k > 0 && c != u' ' && last != u' ') Output->HTML.AddChar(u' ');
      Output->HTML.AddChar(c);
      last = c;
    }
    // Between two strings the last glyph's spacing counts with the
    // displacement; after the last one, the next move tells.
    const bool more = i + 1 < ALine.size();
    const bool spaceNext = more && !ALine[i + 1].Text.empty() && ALine[i + 1].Text[0] == u' ' && !closed;
    if ((more ? tc : 0) - Double(s.Adjust) >= gap && last != u' ' && !spaceNext) Output->HTML.AddChar(u' ');
  }
  SetPen();
  // The pen stands where the last glyph ends, before its spacing.
  if (!ALine.empty()) FPenX -= State->CharSpacing * l;
  FPenSlack = size / 2;
  FPenGap = gap * size / 1000;
}

void TPDFProcessor::ShowHTML(TPDFLine& ALine) {
  TPDFFont* font = State->Font;
  if (!font) return;
  const Double fs = State->FontSize;
  const THtMatrixData& tm = State->TextMatrix;
  const THtMatrixData& ctm = State->CTM;
  THtMatrixData M = ctm;
  M.Multiply(tm);
  PDFSanitizeMatrix(M);
  const TPointF B = M.TransformPoint(TPointF{0, 0});
  const Double ascent = font->Ascent, height = ascent + std::fabs(Double(font->Descent));
  const bool unitSize = ascent != 0 && fs == 1;
  TPointF T = M.TransformPoint(TPointF{0, Single(unitSize ? SafeDiv(ascent, height) : fs)});
  // Where the strings before this one ended (TextAdvance is in user space): a
  // run that cannot flow on in the last paragraph starts a new one there, not
  // at the text matrix's origin, which a move continuing the text may have left
  // behind the text already shown.
  const Double ax = Double(TextAdvance.X) * ctm.m11 + Double(TextAdvance.Y) * ctm.m21;
  const Double ay = Double(TextAdvance.X) * ctm.m12 + Double(TextAdvance.Y) * ctm.m22;
  const Double place[3] = {PDFClampCoord(T.X + ax), PDFClampCoord(T.Y + ay), PDFClampCoord(B.Y + ay)};
  const Double l = std::fabs(Double(tm.m11) + tm.m12);
  const bool transformed = M.Flags == mfRotation || M.m11 < 0;
  Double e, d;
  if (transformed) {
    e = 1;
    d = 1;
    Double u = fs;
    if (unitSize) {
      const Integer upem = font->EmbeddedFont && font->EmbeddedFont->Head ? font->EmbeddedFont->Head->unitsPerEm : 2048;
      u = SafeDiv(fs * ascent, upem);
    }
    THtMatrixData N;
    N.Init(1, 0, 0, -1, TextAdvance.X, Single(PDFClampCoord(TextAdvance.Y + u)));
    M.Multiply(N);
    PDFSanitizeMatrix(M);
    T = TPointF{0, 0};
    Output->ForceNewPara = true;
  } else {
    e = Double(M.m11) + M.m12;
    d = std::fabs(fs * e);
  }

  const Double wordGap = WordGap(Document, font);
  // The width a browser gives a space of the font: its own space, else a
  // quarter em.
  const Double spaceChar = SpaceCharWidth(Document, font);
  const Double shownSpacePx = (spaceChar > 0 ? spaceChar : kWordGapEm) * d / 1000;

  // Continuation of the last paragraph.
  if (!NewRun)
    if (TPDFPara* P = Output->LastTextPara()) {
      for (const TPDFString& s : ALine) {
        RunText = CleanText(s.Text);
        Output->CountOutput(1, RunText.size() + 1);
        if (P->Spans.empty() || !P->Spans.back().Style.GetValue(u"margin-right").empty())
          P->AddSpan(RunText);
        else
          P->Spans.back().Text += RunText;
        TextAdvance.X = Single(PDFClampCoord(TextAdvance.X + StringAdvance(*font, s, l)));
        Double gap = -Double(s.Adjust) * d / 1000;
        // A word gap shows as a space, so that the words do not run together
        // when the text is copied or searched.
        if (-Double(s.Adjust) >= wordGap && !EndsWithSpace(RunText)) {
          P->Spans.back().Text += u' ';
          gap -= shownSpacePx;
        }
        if (gap > 1 || gap < -1) P->Spans.back().Style.SetValue(u"margin-right", PDFPx(gap, 2) + u"px");
      }
      return;
    }

  // A new paragraph (or the last one when it stands at the same place).
  const String size = PDFPx(std::fabs(fs * e), 2) + u"px";
  const String family = u"'" + font->FontName + u"'";
  const String color = State->RenderMode == 3 ? String(u"transparent") : ColorToHTML(State->FillColor);
  TRect clip;
  if (State->HasClip()) {
    const TRectF& b = State->ClipBounds;
    clip = {PDFRoundToInteger(b.Left), PDFRoundToInteger(b.Top), PDFRoundToInteger(b.Right),
            PDFRoundToInteger(b.Bottom)};
  }
  TPDFPara* P = Output->NewPara(PDFClampCoord(T.X), PDFClampCoord(T.Y), PDFClampCoord(B.Y), family, size, color, clip,
                                transformed ? nullptr : &place);
  if (transformed)
    P->Style.SetValue(u"transform", M.AsString(true));
  else if (State->HorizScale != 1)
    P->Style.SetValue(u"transform", u"scale(" + PDFPx(State->HorizScale, 4) + u", 1)");
  const Integer n = Integer(ALine.size());
  const Double ctmScale = Double(ctm.m11) + ctm.m12;
  const Double spacePx = font->SpaceWidth * d / 1000;
  for (Integer i = 0; i < n; ++i) {
    RunText = ALine[size_t(i)].Text;
    Double W = font->Width(ALine[size_t(i)], d);
    Int64 t = 0;
    while (i < n - 1 && std::fabs(ALine[size_t(i)].Adjust * d / 1000) < 1 && std::fabs(t * d / 1000) < 1) {
      t += ALine[size_t(i)].Adjust;
      ++i;
      RunText += ALine[size_t(i)].Text;
      W += font->Width(ALine[size_t(i)], d);
    }
    const TPDFString& s = ALine[size_t(i)];
    RunText = CleanText(RunText);
    const Double u = -Double(t) * d / 1000;
    Double v = -Double(s.Adjust) * d / 1000;
    Integer k;
    if (i == n - 1) {
      size_t end = RunText.size();
      while (end > 0 && RunText[end - 1] <= u' ') --end;
      k = CountSpaces(StringView(RunText).substr(0, end));
    } else {
      k = CountSpaces(RunText);
    }
    Double a = 0;
    if (k < 1) {
      v += u;
    } else {
      const Double q = std::nearbyint(std::log10(Double(k) + 3));
      const Double scale = std::pow(10.0, q);
      a = std::nearbyint((State->WordSpacing * e + u / k) * scale) / scale;
      if (!std::isfinite(a)) a = 0;
    }
    if (v < -1 && a > 1 && EndsWithSpace(RunText) && i < n - 1) {
      RunText.pop_back();
      v += a + spacePx;
      --k;
      W -= spacePx;
    }
    if (State->WordSpacing > 0 && i < n - 1 && !ALine[size_t(i) + 1].Text.empty() &&
        ALine[size_t(i) + 1].Text[0] == u' ')
      v -= State->WordSpacing * e;
    Output->CountOutput(1, RunText.size() + 1);
    TPDFSpan& S = P->AddSpan(RunText);
    S.Width = W + a * k;
    S.WordSpace = a;
    S.SpaceWidth = spacePx;
    S.InkWidth = S.Width;
    if (EndsWithSpace(RunText) && !s.Codes.empty()) S.InkWidth -= font->CharWidthPx(s.Codes.back(), *State);
    S.FontPx = std::fabs(fs * e);
    S.Ascent = std::fabs(SafeDiv(ascent * fs * e, height));
    P->Baseline = P->Top + S.Ascent;
    for (const auto& [name, value] : {std::pair<const Char*, const String*>{u"font-family", &family},
                                      {u"font-size", &size},
                                      {u"color", &color}})
      if (P->Style.GetValue(name) != *value) S.Style.SetValue(name, *value);
    if (!font->HasEmbeddedFont()) {
      if (font->Style.Contains(hfsBold)) S.Style.SetValue(u"font-weight", u"bold");
      if (font->Style.Contains(hfsItalic)) S.Style.SetValue(u"font-style", u"italic");
    }
    if (v < -0.5 && std::fabs(v) <= a && EndsWithSpace(S.Text)) {
      S.Text.pop_back();
      v -= a;
    }
    // A word gap after the run shows as a space (with the word spacing the
    // span gives its spaces), the margin keeping the rest of the gap.
    if (i < n - 1 && -Double(s.Adjust) >= wordGap && !EndsWithSpace(S.Text) &&
        !(!ALine[size_t(i) + 1].Text.empty() && ALine[size_t(i) + 1].Text[0] == u' ')) {
      S.Text += u' ';
      RunText += u' ';
      v -= shownSpacePx + a;
      S.Width += shownSpacePx + a;
    }
    if (v >= 0.5 || v < -0.5) S.Style.SetValue(u"margin-right", PDFPx(v, 2) + u"px");
    const Double cs = State->CharSpacing * e;
    if (std::fabs(cs) > 0.1) S.Style.SetValue(u"letter-spacing", PDFPx(cs, 2) + u"px");
    S.Width += v + cs * Double(RunText.size());
    // The advance includes the gap after the run, so that text placed after it
    // without a move starts where this run's gap ends.
    TextAdvance.X = Single(PDFClampCoord(TextAdvance.X + SafeDiv(S.Width, ctmScale)));
    if (font->SpaceWidth == 0) S.Width = 0;
  }
  NewRun = false;
}

void TPDFProcessor::ShowType3(const TPDFLine& ALine) {
  TPDFFont* font = State->Font;
  if (Document->TextOnly || !font->CharProcs) return;
  const Double fs = State->FontSize;
  for (const TPDFString& s : ALine)
    for (Word code : s.Codes) {
      const String name = font->Type3GlyphName(code);
      if (name.empty()) continue;
      TPDFObject* proc = font->CharProcs->GetObject(name);
      if (!proc || !proc->Is<TPDFStreamObject>()) continue;
      auto* glyph = static_cast<TPDFStreamObject*>(proc);
      const TBytes& data = glyph->GetData();
      if (!MayNest(glyph, data.size())) return;
      const THtMatrixData tm = State->TextMatrix;
      Op_q();
      THtMatrixData& ctm = State->CTM;
      ctm.Translate(0, -tm.m22);
      ctm.Multiply(tm);
      THtMatrixData size;
      size.Init(Single(fs), 0, 0, Single(fs), TextAdvance.X, 0);
      ctm.Multiply(size);
      ctm.Multiply(font->FontMatrix);
      PDFSanitizeMatrix(ctm);
      Single width = 0;
      RunNested(glyph, data, Resources, nullptr, &width);
      const Double k = (Double(font->FontMatrix.m11) + font->FontMatrix.m12) * fs * (Double(tm.m11) + tm.m12);
      const TPointF kept = TextAdvance;
      Restore();
      TextAdvance = kept;
      TextAdvance.X = Single(PDFClampCoord(TextAdvance.X + width * k));
    }
}
