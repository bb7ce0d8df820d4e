/*
 * Layers Word formatting and turns the result into CSS declarations. An empty optional, or a
 * border whose Set is false, means "not declared": merging then keeps the earlier value and the
 * writers emit nothing, while a declared "off" goes through both stages. Callers merge the weaker
 * properties first and the stronger over them, then hand the result to a writer that fills a
 * TCSSStyleSet. The writers share the small unit, colour and border formatters, and kWordAutoColor
 * has to be sorted out before a colour is formatted as digits.
 */
#include "convert/wordmodel/wordprops.h"

#include <algorithm>

#include "convert/officeutils.h"
#include "core/numutils.h"

namespace {

// Tests whether B is present, not its value, so a declared false or 0 still replaces an inherited
// true or number.
template <class T>
void WpMergeOpt(std::optional<T>& A, const std::optional<T>& B) {
  if (B) A = B;
}

// The style indexes the table directly, so the names must stay in the order of TWordBorderStyle.
String WpBorderStyleCSS(TWordBorderStyle AStyle) {
  static const char16_t* names[] = {u"none",   u"solid",  u"double", u"dotted", u"dashed",
                                    u"groove", u"ridge", u"inset",  u"outset"};
  return names[AStyle];
}

// Half-points as points ("10.5pt").
String WpHalfPt(Integer AHalfPoints) { return FloatToStrDot(AHalfPoints / 2.0, 2) + u"pt"; }

}  // namespace

void TWordRunProps::Merge(const TWordRunProps& Over) {
  WpMergeOpt(Bold, Over.Bold);
  WpMergeOpt(Italic, Over.Italic);
  WpMergeOpt(Strike, Over.Strike);
  WpMergeOpt(Caps, Over.Caps);
  WpMergeOpt(SmallCaps, Over.SmallCaps);
  WpMergeOpt(Hidden, Over.Hidden);
  WpMergeOpt(Deleted, Over.Deleted);
  WpMergeOpt(Emboss, Over.Emboss);
  WpMergeOpt(Imprint, Over.Imprint);
  WpMergeOpt(Shadow, Over.Shadow);
  WpMergeOpt(Rtl, Over.Rtl);
  WpMergeOpt(Underline, Over.Underline);
  WpMergeOpt(UnderlineColor, Over.UnderlineColor);
  WpMergeOpt(FontSize, Over.FontSize);
  WpMergeOpt(FontName, Over.FontName);
  WpMergeOpt(Color, Over.Color);
  WpMergeOpt(Highlight, Over.Highlight);
  WpMergeOpt(Shading, Over.Shading);
  WpMergeOpt(VertAlign, Over.VertAlign);
  WpMergeOpt(Position, Over.Position);
  WpMergeOpt(Spacing, Over.Spacing);
  // A border is replaced as a whole, never field by field; one that is Set with style wbsNone
  // wipes out the inherited line.
  if (Over.Border.Set) Border = Over.Border;
}

void TWordParaProps::Merge(const TWordParaProps& Over) {
  WpMergeOpt(Align, Over.Align);
  WpMergeOpt(IndentLeft, Over.IndentLeft);
  WpMergeOpt(IndentRight, Over.IndentRight);
  WpMergeOpt(FirstLine, Over.FirstLine);
  WpMergeOpt(SpaceBefore, Over.SpaceBefore);
  WpMergeOpt(SpaceAfter, Over.SpaceAfter);
  // The rule goes with the number because it gives the number its unit: 240 is one line under
  // wlrAuto but 12pt under the other rules. An Over without Line leaves both alone, whatever its
  // LineRule holds.
  if (Over.Line) {
    Line = Over.Line;
    LineRule = Over.LineRule;
  }
  for (Integer i = 0; i < 4; ++i)
    if (Over.Borders[i].Set) Borders[i] = Over.Borders[i];
  WpMergeOpt(Shading, Over.Shading);
  // Going through AddTab lets a wtkClear entry in Over delete the inherited stop, and keeps the
  // merged list sorted.
  for (const TWordTabStop& t : Over.Tabs) AddTab(t);
  WpMergeOpt(KeepLines, Over.KeepLines);
  WpMergeOpt(PageBreakBefore, Over.PageBreakBefore);
  WpMergeOpt(Rtl, Over.Rtl);
  WpMergeOpt(BreakWords, Over.BreakWords);
}

// The binary search relies on Tabs already being sorted by Position. With stops at 720 and 1440,
// adding 1080 finds 1440 and inserts before it. A wtkClear stop is not stored; it only erases a
// stop at exactly its position and otherwise does nothing.
void TWordParaProps::AddTab(const TWordTabStop& AStop) {
  auto it = std::lower_bound(Tabs.begin(), Tabs.end(), AStop.Position,
                             [](const TWordTabStop& T, Integer P) { return T.Position < P; });
  const bool same = it != Tabs.end() && it->Position == AStop.Position;
  if (AStop.Kind == wtkClear) {
    if (same) Tabs.erase(it);
    return;
  }
  if (same)
    *it = AStop;
  else
    Tabs.insert(it, AStop);
}

namespace {

const Cardinal kWordIcoColors[16] = {0xFF000000, 0xFF0000FF, 0xFF00FFFF, 0xFF00FF00, 0xFFFF00FF, 0xFFFF0000,
                                     0xFFFFFF00, 0xFFFFFFFF, 0xFF000080, 0xFF008080, 0xFF008000, 0xFF800080,
                                     0xFF800000, 0xFF808000, 0xFF808080, 0xFFC0C0C0};
// Runs parallel to kWordIcoColors: a name and its colour share an index, so both tables must
// change together.
const char16_t* const kWordIcoNames[16] = {u"black",      u"blue",      u"cyan",        u"green",
                                           u"magenta",    u"red",       u"yellow",      u"white",
                                           u"darkBlue",   u"darkCyan",  u"darkGreen",   u"darkMagenta",
                                           u"darkRed",    u"darkYellow", u"darkGray",   u"lightGray"};

}  // namespace

Cardinal WordIcoColor(Integer AIco) { return AIco >= 1 && AIco <= 16 ? kWordIcoColors[AIco - 1] : kWordAutoColor; }

Cardinal WordHighlightByName(StringView AName) {
  for (Integer i = 0; i < 16; ++i)
    if (AName == kWordIcoNames[i]) return kWordIcoColors[i];
  return kWordAutoColor;
}

String WordColorToCSS(Cardinal AColor) {
  static const char16_t* digits = u"0123456789abcdef";
  String s = u"#";
  // Starting at bit 20 skips the alpha byte and yields six digits: 0xFF000080 gives "#000080". The
  // automatic colour would come out as "#ffffff", which is why callers test for it first.
  for (Integer shift = 20; shift >= 0; shift -= 4) s += digits[(AColor >> shift) & 15];
  return s;
}

String WordTwipsToPt(Integer ATwips) { return FloatToStrDot(ATwips / 20.0, 2) + u"pt"; }

String WordBorderToCSS(const TWordBorder& ABorder) {
  if (ABorder.Style == wbsNone) return u"none";
  const String color = ABorder.Color == kWordAutoColor ? String(u"black") : WordColorToCSS(ABorder.Color);
  // Word draws its thinnest lines at a quarter point.
  return WpBorderStyleCSS(ABorder.Style) + u" " + color + u" " +
         FloatToStrDot(std::max<Integer>(ABorder.Width, 2) / 8.0, 2) + u"pt";
}

void WordBordersToCSS(const TWordBorder* ABorders, TCSSStyleSet& ASet) {
  static const char16_t* sides[] = {u"top", u"left", u"bottom", u"right"};
  // The comparison covers style, width, colour and space. The Set test is needed because four
  // undeclared borders are equal too, and would otherwise write "border: none".
  const bool same = ABorders[0].Set && ABorders[0] == ABorders[1] && ABorders[0] == ABorders[2] &&
                    ABorders[0] == ABorders[3];
  if (same) {
    for (const char16_t* side : sides) ASet.SetValue(String(u"border-") + side, String());
    ASet.SetValue(u"border", WordBorderToCSS(ABorders[0]));
  }
  // Padding is written per side even when the shorthand was used, since "border" carries no
  // spacing. The index follows TWordSide, as the sides table does.
  for (Integer i = 0; i < 4; ++i) {
    const TWordBorder& b = ABorders[i];
    if (!b.Set) continue;
    if (!same) ASet.SetValue(String(u"border-") + sides[i], WordBorderToCSS(b));
    if (b.Style != wbsNone && b.Space > 0) ASet.SetValue(String(u"padding-") + sides[i], IntToStr(b.Space) + u"pt");
  }
}

void WordCellBordersToCSS(const TWordBorder* ABorders, TCSSStyleSet& ASet) {
  // The copies start out undeclared, so a side that is unset or set to none stays that way and
  // WordBordersToCSS skips it.
  TWordBorder sides[4];
  for (Integer i = 0; i < 4; ++i)
    if (ABorders[i].Set && ABorders[i].Style != wbsNone) sides[i] = ABorders[i];
  WordBordersToCSS(sides, ASet);
}

void WordRunPropsToCSS(const TWordRunProps& R, TCSSStyleSet& S) {
  if (R.Bold) S.SetValue(u"font-weight", *R.Bold ? u"bold" : u"normal");
  if (R.Italic) S.SetValue(u"font-style", *R.Italic ? u"italic" : u"normal");
  if (R.Caps) S.SetValue(u"text-transform", *R.Caps ? u"uppercase" : u"none");
  if (R.SmallCaps) S.SetValue(u"font-variant", *R.SmallCaps ? u"small-caps" : u"normal");
  // Underline and strike share one CSS property, so the value is built from both: a double
  // underline with strike gives "underline line-through" and the style "double". If what is
  // declared is all off, "none" is written.
  if (R.Underline || R.Strike) {
    const bool under = R.Underline && *R.Underline != wulNone, strike = R.Strike && *R.Strike;
    String v = under ? String(u"underline") : String();
    if (strike) v += v.empty() ? u"line-through" : u" line-through";
    S.SetValue(u"text-decoration", v.empty() ? String(u"none") : v);
    static const char16_t* styles[] = {u"", u"", u"double", u"dotted", u"dashed", u"wavy"};
    if (R.Underline) S.SetValue(u"text-decoration-style", under ? styles[*R.Underline] : u"");
  }
  if (R.UnderlineColor && *R.UnderlineColor != kWordAutoColor)
    S.SetValue(u"text-decoration-color", WordColorToCSS(*R.UnderlineColor));
  if (R.Hidden) S.SetValue(u"display", *R.Hidden ? u"none" : u"");
  // The three effects compete for one property; emboss wins over imprint, and imprint over shadow.
  if (R.Emboss || R.Imprint || R.Shadow) {
    const char16_t* v = R.Emboss && *R.Emboss     ? u"1px 1px 2px white"
                        : R.Imprint && *R.Imprint ? u"-1px -1px 2px white"
                        : R.Shadow && *R.Shadow   ? u"1px 1px 2px gray"
                                                  : u"";
    S.SetValue(u"text-shadow", v);
  }
  if (R.Rtl) S.SetValue(u"direction", *R.Rtl ? u"rtl" : u"");
  if (R.FontSize) S.SetValue(u"font-size", WpHalfPt(*R.FontSize));
  if (R.FontName && !R.FontName->empty()) S.SetValue(u"font-family", u"'" + CSSStringText(*R.FontName) + u"'");
  if (R.Color) S.SetValue(u"color", *R.Color == kWordAutoColor ? String() : WordColorToCSS(*R.Color));
  // A highlight lies over the shading.
  const std::optional<Cardinal>& back = R.Highlight && *R.Highlight != kWordAutoColor ? R.Highlight : R.Shading;
  // A highlight of "none" falls back to the shading instead of hiding it.
  if (back) S.SetValue(u"background-color", *back == kWordAutoColor ? String() : WordColorToCSS(*back));
  // Must come after the plain font size, which it overrides. The factor 0.29 is half of 58%,
  // because FontSize counts half-points: 24 (12pt) gives about 7pt. Without a known size, the
  // percentage applies to the inherited one.
  if (R.VertAlign) {
    if (*R.VertAlign == wvaBaseline) {
      S.SetValue(u"vertical-align", String());
    } else {
      S.SetValue(u"vertical-align", *R.VertAlign == wvaSuper ? u"super" : u"sub");
      // Raised and lowered text is set smaller, as the word processors show it.
      S.SetValue(u"font-size", R.FontSize ? FloatToStrDot(*R.FontSize * 0.29, 1) + u"pt" : String(u"58%"));
    }
  }
  // CSS "top" grows downwards, hence the sign change: 6 half-points raised become a top of -3pt.
  if (R.Position && *R.Position) {
    S.SetValue(u"position", u"relative");
    S.SetValue(u"top", WpHalfPt(-*R.Position));
  }
  if (R.Spacing) S.SetValue(u"letter-spacing", *R.Spacing ? WordTwipsToPt(*R.Spacing) : String(u"normal"));
  if (R.Border.Set) S.SetValue(u"border", WordBorderToCSS(R.Border));
}

void WordParaPropsToCSS(const TWordParaProps& P, TCSSStyleSet& S, bool AInCell, Integer AFontSize) {
  if (P.Align) {
    static const char16_t* names[] = {u"left", u"center", u"right", u"justify"};
    S.SetValue(u"text-align", names[*P.Align]);
  }
  // CSS padding cannot be negative, so values in a cell are clamped to 0; margins outside a cell
  // keep their sign.
  auto space = [&](const std::optional<Integer>& V, const char16_t* ACellName, const char16_t* AName) {
    if (!V) return;
    if (AInCell)
      S.SetValue(ACellName, WordTwipsToPt(std::max(*V, 0)));
    else
      S.SetValue(AName, WordTwipsToPt(*V));
  };
  space(P.IndentLeft, u"padding-left", u"margin-left");
  space(P.IndentRight, u"padding-right", u"margin-right");
  space(P.SpaceBefore, u"padding-top", u"margin-top");
  space(P.SpaceAfter, u"padding-bottom", u"margin-bottom");
  if (P.FirstLine) S.SetValue(u"text-indent", WordTwipsToPt(*P.FirstLine));
  // With wlrAuto, 360 is one and a half lines and gives 360 / 240 * 1.2 = 1.8. For an at-least
  // height, a half-point is 10 twips, so AFontSize * 12 is 1.2 times the font size in twips: size
  // 24 gives 288, and a declared 240 is raised to 14.4pt. With no font size known, the declared
  // height is used as it is.
  if (P.Line && *P.Line > 0) {
    // A single line is the font's own line height, about 1.2 of its size; Word and
    // LibreOffice multiply that height.
    if (P.LineRule == wlrAuto)
      S.SetValue(u"line-height", FloatToStrDot(*P.Line / 240.0 * 1.2, 2));
    else if (P.LineRule == wlrExact || AFontSize <= 0)
      S.SetValue(u"line-height", WordTwipsToPt(*P.Line));
    else
      S.SetValue(u"line-height", WordTwipsToPt(std::max(*P.Line, AFontSize * 12)));
  }
  WordBordersToCSS(P.Borders, S);
  if (P.Shading) S.SetValue(u"background-color", *P.Shading == kWordAutoColor ? String() : WordColorToCSS(*P.Shading));
  if (!P.Tabs.empty()) {
    static const char16_t* kinds[] = {u"left", u"center", u"right", u"decimal"};
    String v;
    for (const TWordTabStop& t : P.Tabs) {
      // Bar and clear entries have no name in kinds; skipping them also keeps the index within the
      // table.
      if (t.Kind > wtkDecimal) continue;
      if (!v.empty()) v += u' ';
      // At 1440 twips and 96 CSS pixels to the inch, a pixel is 15 twips: a stop at 720 becomes
      // 48px.
      v += String(kinds[t.Kind]) + u" " + FloatToStrDot(t.Position / 15.0, 2) + u"px";
    }
    S.SetValue(u"tab-stops", v);
  }
  if (P.KeepLines) S.SetValue(u"page-break-inside", *P.KeepLines ? u"avoid" : u"auto");
  if (P.PageBreakBefore) S.SetValue(u"page-break-before", *P.PageBreakBefore ? u"always" : u"auto");
  if (P.Rtl) S.SetValue(u"direction", *P.Rtl ? u"rtl" : u"");
  if (P.BreakWords && *P.BreakWords) S.SetValue(u"word-break", u"break-word");
}

String WordPageMarginsToCSS(const TWordSectionProps& ASection) {
  static const char16_t* names[] = {u"margin-top:", u"margin-left:", u"margin-bottom:", u"margin-right:"};
  String s;
  // The loop sets the output order only; names and Margins are both indexed by TWordSide.
  // Undeclared margins are left out, so the result may be empty.
  for (Integer side : {wsLeft, wsRight, wsTop, wsBottom})
    if (ASection.Margins[side]) s += names[side] + WordTwipsToPt(*ASection.Margins[side]) + u";";
  return s;
}
