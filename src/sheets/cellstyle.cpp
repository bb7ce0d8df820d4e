/*
 * Turns the cell-style model into CSS and maps SpreadsheetML names to the model's numbers and
 * back. ExcelWorkbookCSS drives the whole: default font, fixed layout rules, then one rule per
 * format. Each format passes through ExcelCellStyleToCSS, which lets alignment, borders, fill and
 * font add their declarations to one shared property set. A colour of 0 means automatic; depending
 * on the property it becomes black or white, or the declaration is left out so that the sheet's
 * own rules apply.
 */
#include "sheets/cellstyle.h"

#include <algorithm>

#include "core/colors.h"
#include "core/faststring.h"
#include "core/numutils.h"
#include "css/stylesets.h"
#include "rtl/sysutils.h"
#include "sheets/excelcolors.h"

namespace {

// The position of a name is its TExcelLine value, so the order must follow the enum: "double" at 6
// is elDouble.
const char16_t* const kLineNames[] = {u"none",          u"thin",        u"medium",           u"dashed",
                                      u"dotted",        u"thick",       u"double",           u"hair",
                                      u"mediumDashed",  u"dashDot",     u"mediumDashDot",    u"dashDotDot",
                                      u"mediumDashDotDot", u"slantDashDot"};

// The position is the pattern number of the model. kPatternShare runs parallel to this table, so
// an entry added to one needs its partner in the other.
const char16_t* const kPatternNames[] = {
    u"none",         u"solid",         u"mediumGray",      u"darkGray",       u"lightGray",
    u"darkHorizontal", u"darkVertical", u"darkDown",       u"darkUp",         u"darkGrid",
    u"darkTrellis",  u"lightHorizontal", u"lightVertical", u"lightDown",      u"lightUp",
    u"lightGrid",    u"lightTrellis",  u"gray125",         u"gray0625"};

// The share of pattern pixels in each pattern's 8 x 8 tile, in 64ths.
const Byte kPatternShare[] = {0, 64, 32, 48, 16, 32, 32, 32, 32, 32, 48, 16, 16, 16, 16, 28, 24, 8, 4};

// In the order of TExcelHAlign, where "centerContinuous" lands on ehCenterAcross.
const char16_t* const kHAlignNames[] = {u"general", u"left",    u"center",           u"right",
                                        u"fill",    u"justify", u"centerContinuous", u"distributed"};
const char16_t* const kVAlignNames[] = {u"top", u"center", u"bottom", u"justify", u"distributed"};

// The match is exact, case included. An unknown name gives 0 just as the first name does, so
// callers cannot tell the two apart; that suits tables whose first entry is the default.
template <size_t N>
Integer IndexOfName(const char16_t* const (&Names)[N], StringView Name) {
  for (size_t i = 0; i < N; ++i)
    if (Name == Names[i]) return Integer(i);
  return 0;
}

// The CSS of a line: width and style. Lines of dashes and dots keep their kind;
// the weights are those spreadsheets draw (thin 1, medium 2, thick 3 pixels).
String LineCSS(const TExcelBorderLine& L) {
  const char16_t* kind;
  // CSS has fewer line kinds than the model, so several share one: hair is drawn as thin, and
  // slanted dashes as medium dashes. elNone gives an empty string, which the border writer takes
  // as no declaration.
  switch (L.FLine) {
    case elThin: case elHair: kind = u"1px solid"; break;
    case elMedium: kind = u"2px solid"; break;
    case elThick: kind = u"3px solid"; break;
    case elDouble: kind = u"3px double"; break;
    case elDashed: case elDashDot: kind = u"1px dashed"; break;
    case elDotted: case elDashDotDot: kind = u"1px dotted"; break;
    case elMediumDashDotDot: kind = u"2px dotted"; break;
    case elMediumDashed: case elMediumDashDot: case elSlantDashDot: kind = u"2px dashed"; break;
    default: return String();
  }
  return String(kind) + u" " + ColorToHTML(L.FColor ? L.FColor : 0xFF000000u);
}

// Share is the weight of A in 64ths, B getting the rest. Adding 32 before the division rounds each
// channel to the nearest value, and the result is always opaque.
Cardinal Blend(Cardinal A, Cardinal B, Integer Share) {
  auto mix = [&](Integer Shift) {
    const Integer a = Integer((A >> Shift) & 0xFF), b = Integer((B >> Shift) & 0xFF);
    return Cardinal((a * Share + b * (64 - Share) + 32) / 64) << Shift;
  };
  return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

}  // namespace

TExcelLine ExcelLineByName(StringView Name) { return TExcelLine(IndexOfName(kLineNames, Name)); }

Byte ExcelPatternByName(StringView Name) { return Byte(IndexOfName(kPatternNames, Name)); }

const char16_t* ExcelPatternName(Byte Pattern) {
  return Pattern < std::size(kPatternNames) ? kPatternNames[Pattern] : kPatternNames[0];
}

const char16_t* ExcelLineName(TExcelLine Line) {
  return size_t(Line) < std::size(kLineNames) ? kLineNames[Line] : kLineNames[0];
}

TExcelHAlign ExcelHAlignByName(StringView Name) { return TExcelHAlign(IndexOfName(kHAlignNames, Name)); }

TExcelVAlign ExcelVAlignByName(StringView Name) {
  // Bottom is the default, also for names the format does not have.
  for (size_t i = 0; i < std::size(kVAlignNames); ++i)
    if (Name == kVAlignNames[i]) return TExcelVAlign(i);
  return evBottom;
}

Cardinal ExcelFillColor(const TExcelCellStyle& Style) {
  // The bound is checked along with "none", so a pattern number beyond the share table paints
  // nothing instead of reading past its end.
  if (Style.FPattern == 0 || Style.FPattern >= std::size(kPatternShare)) return 0;
  // The automatic pattern colour is black, the automatic background white.
  const Cardinal fore = Style.FPatternColor ? Style.FPatternColor : 0xFF000000u;
  // A solid fill shows its pattern colour alone; the background colour plays no part.
  if (Style.FPattern == 1) return fore;
  // For gray125 (17) with both colours automatic the share is 8, so each channel is (0 * 8 + 255 *
  // 56 + 32) / 64 = 223 and the fill is 0xFFDFDFDF.
  const Cardinal back = Style.FBackColor ? Style.FBackColor : 0xFFFFFFFFu;
  return Blend(fore, back, kPatternShare[Style.FPattern]);
}

void ExcelFontToCSS(const TExcelFont& Font, TCSSStyleSet& Set, bool Complete) {
  // The name goes out as a CSS string: nothing in it can end the rule.
  if (!Font.FName.empty()) Set.SetValue(u"font-family", ExcelCSSString(Font.FName));
  // A size of 0 writes nothing, so the text keeps the size it inherits.
  if (Font.FSize > 0) Set.SetValue(u"font-size", FloatToStrDot(std::min(Font.FSize, 4096.0), 2) + u"pt");
  // Without Complete only deviations from plain text are written. A run inside a bold cell needs
  // the explicit "normal", or it would inherit the cell's weight.
  if (Font.FBold || Complete) Set.SetValue(u"font-weight", Font.FBold ? u"bold" : u"normal");
  if (Font.FItalic || Complete) Set.SetValue(u"font-style", Font.FItalic ? u"italic" : u"normal");
  // Underline and strike share one CSS property, so they are joined into one value, "underline
  // line-through"; two separate declarations would leave only one in effect. A double underline is
  // written as a single one.
  String decoration;
  if (Font.FUnderline != euNone) decoration = u"underline";
  if (Font.FStrike) decoration += decoration.empty() ? u"line-through" : u" line-through";
  if (!decoration.empty() || Complete) Set.SetValue(u"text-decoration", decoration.empty() ? u"none" : decoration);
  if (Font.FColor != 0) Set.SetValue(u"color", ColorToHTML(Font.FColor));
  if (Font.FShadow) Set.SetValue(u"text-shadow", u"2px 2px 2px #555");
  if (Font.FScript == esSuper) Set.SetValue(u"vertical-align", u"super");
  if (Font.FScript == esSub) Set.SetValue(u"vertical-align", u"sub");
}

void ExcelCellStyleToCSS(const TExcelCellStyle& Style, TCSSStyleSet& Set) {
  ExcelAlignmentToCSS(Style, Set);
  ExcelBordersToCSS(Style, Set);
  ExcelFillToCSS(Style, Set);
  // After the alignment: a superscript font raises the text.
  ExcelFontToCSS(Style.FFont, Set);
}

void ExcelAlignmentToCSS(const TExcelCellStyle& Style, TCSSStyleSet& Set) {
  switch (Style.FHAlign) {
    case ehLeft: case ehFill: Set.SetValue(u"text-align", u"left"); break;
    case ehCenter: case ehCenterAcross: Set.SetValue(u"text-align", u"center"); break;
    case ehRight: Set.SetValue(u"text-align", u"right"); break;
    case ehJustify: case ehDistributed: Set.SetValue(u"text-align", u"justify"); break;
    default: break;  // general: the cell's kind decides (the sheet's xr class)
  }
  switch (Style.FVAlign) {
    case evTop: case evJustify: Set.SetValue(u"vertical-align", u"top"); break;
    case evCenter: case evDistributed: Set.SetValue(u"vertical-align", u"middle"); break;
    default: break;  // bottom, as every cell
  }
  // Justified text wraps as wrapped text does.
  const bool wrap = Style.FWrap || Style.FHAlign == ehJustify || Style.FHAlign == ehDistributed ||
                    Style.FVAlign == evJustify || Style.FVAlign == evDistributed;
  // Written for every format, because the sheet's general td rule wraps and unwrapped cells have
  // to undo that.
  Set.SetValue(u"white-space", wrap ? u"pre-wrap" : u"pre");
  // Ten pixels per level on the side the text starts from: level 3 gives 30px. The cap of 250
  // levels limits the padding to 2500px.
  if (Style.FIndent > 0)
    Set.SetValue(Style.FHAlign == ehRight ? u"padding-right" : u"padding-left",
                 IntToStr(std::min(Style.FIndent, 250) * 10) + u"px");
}

void ExcelBordersToCSS(const TExcelCellStyle& Style, TCSSStyleSet& Set) {
  const TExcelBorderLine* b = Style.FBorders;
  // The shorthand is used only when all four sides have the same line and the same raw colour. If
  // the left side has no line, the sides are written one by one.
  const bool same = b[0].FLine != elNone && std::all_of(b + 1, b + 4, [&](const TExcelBorderLine& L) {
    return L.FLine == b[0].FLine && L.FColor == b[0].FColor;
  });
  if (same) {
    Set.SetValue(u"border", LineCSS(b[0]));
  } else {
    // In the order of TExcelSide, since the index also selects the entry of FBorders.
    static const char16_t* const kSides[4] = {u"border-left", u"border-right", u"border-top", u"border-bottom"};
    for (Integer k = 0; k < 4; ++k)
      if (const String line = LineCSS(b[k]); !line.empty()) Set.SetValue(kSides[k], line);
  }
}

void ExcelFillToCSS(const TExcelCellStyle& Style, TCSSStyleSet& Set) {
  // A fill of 0 writes no declaration, so whatever lies behind the cell shows through.
  if (const Cardinal fill = ExcelFillColor(Style)) Set.SetValue(u"background-color", ColorToHTML(fill));
}

String ExcelWorkbookCSS(const std::vector<TExcelCellStyle>& Styles, const TExcelFont& DefaultFont) {
  TFastString s(65535);
  TCSSStyleSet set;
  // Worked on as a copy, so that the fallback size of 11 stays out of the caller's font.
  TExcelFont font = DefaultFont;
  if (font.FSize <= 0) font.FSize = 11;
  ExcelFontToCSS(font, set);
  s.Add(u".sheettable{").Add(set.AsString()).Add(u"} ");
  s.Add(u".sheet {font-size:11px;min-width:210mm;padding:16px;margin:16px;vertical-align:top;background:white} "
        u".sheettable td{white-space:pre-wrap;position:relative;overflow:hidden;vertical-align: bottom;"
        u"word-break:break-word}.sheettable .xp{white-space:pre;overflow:visible}.sheettable .xr{text-align:right}"
        u".sheettable .xhp{overflow:hidden;white-space:pre}.sheettable .xhr{text-align:right}"
        u".sheettable .xhpr{white-space:pre;text-align:right}"
        u".sheettable .xpr{white-space:pre;overflow:visible;text-align:right}");
  // The format rules come after the fixed ones. ".sheettable .x3" weighs as much as ".sheettable
  // .xr", so the later rule wins: a centred format overrides the right alignment of xr, while a
  // general one sets no text-align and leaves it in force.
  for (size_t i = 0; i < Styles.size(); ++i) {
    // The set is reused, so without clearing it a format would also carry the declarations of
    // those before it.
    set.Clear();
    ExcelCellStyleToCSS(Styles[i], set);
    // The class number is the position in Styles, so cells must refer to their format by that same
    // index.
    s.Add(u".sheettable .x").AddInt(Integer(i)).AddChar(u'{').Add(set.AsString()).AddChar(u'}').Add2Char(u'\r', u'\n');
  }
  return s.AsString();
}
