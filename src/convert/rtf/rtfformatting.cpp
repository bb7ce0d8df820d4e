// Handlers of the character and paragraph formatting words, borders, special
// characters and breaks.
#include "convert/rtf/rtfprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "convert/officeutils.h"
#include "core/colors.h"
#include "core/numutils.h"

namespace {

struct TRTFSpecialChar {
  const char16_t* Word;
  Char Value;
};

const TRTFSpecialChar RTFSpecialChars[] = {
    {u"emdash", u'\u2014'}, {u"endash", u'\u2013'},    {u"lquote", u'\u2018'},
    {u"rquote", u'\u2019'}, {u"ldblquote", u'\u201C'}, {u"rdblquote", u'\u201D'},
};

}  // namespace

// ---- character formatting --------------------------------------------------------

namespace {

// The colour of a colour-table entry; automatic for 0 and entries out of the table.
Cardinal RTFTableColor(const std::vector<Integer>& AColors, Integer N) {
  return N > 0 && N < Integer(AColors.size()) ? Cardinal(AColors[N]) | 0xFF000000u : kWordAutoColor;
}

}  // namespace

void TRTFProcessor::DoCharWord() {
  const TRTFToken& tok = Token();
  const String& w = tok.Text;
  // Toggles are on unless the parameter is 0 (an absent one is -1).
  const bool on = tok.Parameter != 0;
  ChangeRun([&](TWordRunProps& R) {
    if (w == u"b") R.Bold = on;
    else if (w == u"i") R.Italic = on;
    else if (w == u"caps") R.Caps = on;
    else if (w == u"scaps") R.SmallCaps = on;
    else if (w == u"embo") R.Emboss = on;
    else if (w == u"impr") R.Imprint = on;
    else if (w == u"shad") R.Shadow = on;
    else if (w == u"strike" || w == u"striked") R.Strike = on;
    else if (w == u"ul" || w == u"ulw") R.Underline = on ? wulSingle : wulNone;
    else if (w == u"uld") R.Underline = on ? wulDotted : wulNone;
    else if (w == u"uldash") R.Underline = on ? wulDashed : wulNone;
    else if (w == u"uldb") R.Underline = on ? wulDouble : wulNone;
    else if (w == u"ulwave") R.Underline = on ? wulWavy : wulNone;
    else if (w == u"ulnone") R.Underline = wulNone;
    else if (w == u"v") R.Hidden = on;
    else if (w == u"rtlch") R.Rtl = true;
    else if (w == u"ltrch") R.Rtl.reset();
    // \expnd counts quarter points.
    else if (w == u"expnd") R.Spacing = Integer(tok.Parameter) * 5;
    else if (w == u"expndtw") R.Spacing = Integer(tok.Parameter);
    else if (w == u"chcbpat" || w == u"cb") R.Shading = RTFTableColor(Colors, tok.Parameter);
  });
}

void TRTFProcessor::DoFontSize() {
  ChangeRun([this](TWordRunProps& R) { R.FontSize = Integer(Token().Parameter); });
}

void TRTFProcessor::DoColor() {
  const Integer n = Token().Parameter;
  // An empty entry is the automatic colour.
  const bool known = n > 0 && n < Integer(Colors.size()) && Colors[n] != 0;
  ChangeRun([&](TWordRunProps& R) { R.Color = known ? RTFTableColor(Colors, n) : kWordAutoColor; });
}

void TRTFProcessor::DoHighlight() {
  ChangeRun([this](TWordRunProps& R) { R.Highlight = RTFTableColor(Colors, Token().Parameter); });
}

void TRTFProcessor::DoSubSuper() {
  const TWordVertAlign v = Token().Text == u"super" ? wvaSuper : wvaSub;
  ChangeRun([v](TWordRunProps& R) { R.VertAlign = v; });
}

void TRTFProcessor::DoNoSubSuper() {
  ChangeRun([](TWordRunProps& R) { R.VertAlign.reset(); });
}

void TRTFProcessor::DoUpDown() {
  const Integer half = Integer(Token().Parameter);
  const bool up = Token().Text == u"up";
  ChangeRun([&](TWordRunProps& R) { R.Position = up ? half : -half; });
}

// ---- paragraph formatting --------------------------------------------------------

void TRTFProcessor::DoFirstIndent() {
  ChangePara([this](TWordParaProps& P) { P.FirstLine = Integer(Token().Parameter); });
}

void TRTFProcessor::DoSpacing() {
  const String& word = Token().Text;
  const Integer v = Integer(Token().Parameter);
  ChangePara([&](TWordParaProps& P) {
    (word == u"li" ? P.IndentLeft : word == u"ri" ? P.IndentRight : word == u"sb" ? P.SpaceBefore : P.SpaceAfter) = v;
  });
}

void TRTFProcessor::DoLineSpacing() {
  // In 64 bits: the parameter may be any 32-bit number. Negative: an exact height;
  // positive: at least that (a multiple of 240ths when \slmult1 follows); 0 and
  // the absent value single spacing.
  const Int64 n = Token().Parameter;
  if (n == 0 || n == 1000 || n < -32767 || n > 32767) {
    State->Para.Line.reset();
    return;
  }
  ChangePara([n](TWordParaProps& P) {
    P.Line = Integer(n < 0 ? -n : n);
    P.LineRule = n < 0 ? wlrExact : wlrAtLeast;
  });
}

void TRTFProcessor::DoLineMultiple() {
  if (Token().Parameter != 1 || !State->Para.Line || State->Para.LineRule != wlrAtLeast) return;
  ChangePara([](TWordParaProps& P) { P.LineRule = wlrAuto; });
}

void TRTFProcessor::DoTabKind() {
  const String& w = Token().Text;
  TabKind = w == u"tqr" ? wtkRight : w == u"tqc" ? wtkCenter : wtkDecimal;
}

void TRTFProcessor::DoTabStop() {
  // A paragraph holds at most 64 stops, which keeps a file of endless \tx words
  // from growing the value (copied with every group) without bound.
  const TWordTabKind kind = TabKind;
  TabKind = wtkLeft;
  if (Integer(State->Para.Tabs.size()) >= MaxTabStops) return;
  ChangePara([&](TWordParaProps& P) { P.AddTab({Integer(Token().Parameter), kind}); });
}

void TRTFProcessor::DoParaToggle() {
  const bool on = Token().Parameter != 0;
  const bool keep = Token().Text == u"keep";
  ChangePara([&](TWordParaProps& P) { (keep ? P.KeepLines : P.PageBreakBefore) = on; });
}

void TRTFProcessor::DoParaBackground() {
  // Entries past the table leave the shading; 0 ends it.
  const Integer n = Token().Parameter;
  if (n < 0 || n >= Integer(Colors.size())) return;
  ChangePara([&](TWordParaProps& P) { P.Shading = RTFTableColor(Colors, n); });
}

void TRTFProcessor::DoPageBreak() { State->ParaStyle.SetValue(u"page-break-after", u"always"); }

// ---- borders ---------------------------------------------------------------------

// Paragraph (brdrt...) and cell (clbrdrt...) borders alike: the last letter names the side.
void TRTFProcessor::DoBorderSide() {
  switch (Token().Text.back()) {
    case u't': State->Border.Side = wsTop; break;
    case u'r': State->Border.Side = wsRight; break;
    case u'b': State->Border.Side = wsBottom; break;
    case u'l': State->Border.Side = wsLeft; break;
    case u'x': State->Border.Side = kRTFAllSides; break;
  }
}

template <class F>
void RTFForSides(TRTFBorder& ABorder, F&& AChange) {
  for (Integer i = 0; i < 4; ++i)
    if (ABorder.Side == kRTFAllSides || ABorder.Side == i) AChange(ABorder.Sides[i]);
}

void TRTFProcessor::DoBorderStyle() {
  const String& word = Token().Text;
  if (word == u"brdrw") {
    // Twips as eighths of a point.
    const Integer w = Integer(std::clamp<Int64>(Token().Parameter, 0, 4000) * 2 / 5);
    RTFForSides(State->Border, [w](TWordBorder& B) { B.Width = w; });
    return;
  }
  const TWordBorderStyle style = word == u"brdrs" || word == u"brdrth" ? wbsSolid
                                 : word == u"brdrdot"                 ? wbsDotted
                                 : word.starts_with(u"brdrdash")      ? wbsDashed
                                 : word == u"brdrdb"                  ? wbsDouble
                                                                      : wbsNone;
  RTFForSides(State->Border, [style](TWordBorder& B) {
    B.Set = true;
    B.Style = style;
  });
}

void TRTFProcessor::DoBorderColor() {
  const Integer n = Token().Parameter;
  if (n < 0 || n >= Integer(Colors.size())) return;
  const Cardinal c = RTFTableColor(Colors, n);
  RTFForSides(State->Border, [c](TWordBorder& B) { B.Color = c; });
}

void TRTFProcessor::DoBorderSpace() {
  const Integer space = Integer(std::clamp<Int64>(Token().Parameter, 0, 31 * 20) / 20);
  RTFForSides(State->Border, [space](TWordBorder& B) { B.Space = space; });
}

// ---- special characters and breaks -----------------------------------------------

void TRTFProcessor::DoSpecialChar() {
  for (const TRTFSpecialChar& c : RTFSpecialChars)
    if (Token().Text == c.Word) {
      Run += c.Value;
      return;
    }
}

void TRTFProcessor::DoBullet() { Run += u'\u2022'; }

void TRTFProcessor::DoLine() { AddModelMark(wrkLineBreak); }

void TRTFProcessor::DoObjectPlaceholder() {
  // Markup has no place in plain text.
  if (ModelHTML)
    AddModelMark(wrkPicture, -1, u"<img src=\"_embedded\"/>");
  else
    FlushRun();
}

void TRTFProcessor::DoDeleted() { State->Deleted = true; }
