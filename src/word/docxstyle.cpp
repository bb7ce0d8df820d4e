// Run, paragraph and cell properties: the run and paragraph ones are read into the
// shared formatting model and written by its CSS writer; the cell ones here.
#include <algorithm>

#include "convert/wordmodel/wordprops.h"
#include "core/colors.h"
#include "core/numutils.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"
#include "word/docxnode.h"


// An empty value is not in the list, so a bare w:b, which has no w:val, counts as switched on.
bool DOCXValueIsOff(const String& Value) {
  return Value == u"0" || Value == u"none" || Value == u"false" || Value == u"off";
}

namespace {

// Divisor is the number of the value's units in a point, 20 for twips.
String DOCXStylePt(const String& Value, Integer Divisor, bool Negatives) {
  return TDOCXDocument::DOCXMeasureText(Value, Divisor, Negatives) + u"pt";
}

// Missing and malformed attributes give no value instead of 0. Callers can so leave a property as
// it was, while a written 0 still replaces an earlier setting.
std::optional<Integer> DOCXStyleInt(THtXMLNode* E, StringView Attr) {
  Integer v = 0;
  if (!E->HasAttribute(Attr) || !TryStrToInt(E->Attr(Attr), v)) return std::nullopt;
  return v;
}

// A colour attribute: "auto" is automatic.
Cardinal DOCXModelColor(const String& Value) {
  if (Value.empty() || Value == u"auto") return kWordAutoColor;
  // The top byte is forced on, so black is stored as 0xFF000000 and not as 0.
  return ParseColor(Value) | 0xFF000000u;
}

void DOCXReadIndent(THtXMLNode* E, TWordParaProps& P) {
  // Both spellings are read, and when an element carries both, the later one in the list (w:left,
  // and w:right below) wins.
  for (const char16_t* a : {u"w:start", u"w:left"})
    if (auto v = DOCXStyleInt(E, a)) P.IndentLeft = v;
  for (const char16_t* a : {u"w:end", u"w:right"})
    if (auto v = DOCXStyleInt(E, a)) P.IndentRight = v;
  // A hanging indent takes precedence over w:firstLine and is stored as a negative first line:
  // w:hanging="360" gives -360.
  if (auto v = DOCXStyleInt(E, u"w:hanging"))
    P.FirstLine = -*v;
  else if (auto f = DOCXStyleInt(E, u"w:firstLine"))
    P.FirstLine = f;
}

void DOCXReadSpacing(THtXMLNode* E, TWordParaProps& P) {
  if (auto v = DOCXStyleInt(E, u"w:before")) P.SpaceBefore = v;
  if (auto v = DOCXStyleInt(E, u"w:after")) P.SpaceAfter = v;
  // The rule is read only along with a line value, since it tells what that number means. A w:line
  // of 360 without a rule becomes wlrAuto, which in the file format is 360/240, or one and a half
  // lines.
  if (auto v = DOCXStyleInt(E, u"w:line")) {
    const String& rule = E->Attr(u"w:lineRule");
    P.Line = v;
    // The file format writes "exact"; "exactly" is its old spelling.
    P.LineRule = rule == u"exact" || rule == u"exactly" ? wlrExact : rule == u"atLeast" ? wlrAtLeast : wlrAuto;
  }
}

// Unlisted values, such as "start" or "num", become left stops. A "clear" entry is passed on as a
// kind of its own, so it reaches AddTab() like the other stops.
TWordTabKind DOCXTabKind(const String& Value) {
  if (Value == u"center") return wtkCenter;
  if (Value == u"right" || Value == u"end") return wtkRight;
  if (Value == u"decimal") return wtkDecimal;
  if (Value == u"bar") return wtkBar;
  if (Value == u"clear") return wtkClear;
  return wtkLeft;
}

// The order of the tests matters: "dotDash" is caught as dotted by its full name, "dashLong" as
// dashed by its prefix and "wavyDouble" as wavy. What remains, such as "thick" or "words", is
// drawn as a single line.
TWordUnderline DOCXUnderline(const String& Value) {
  if (DOCXValueIsOff(Value)) return wulNone;
  if (Value == u"double") return wulDouble;
  if (Value.starts_with(u"dotted") || Value == u"dotDash" || Value == u"dotDotDash") return wulDotted;
  if (Value.starts_with(u"dash")) return wulDashed;
  if (Value.starts_with(u"wav")) return wulWavy;
  return wulSingle;
}

}  // namespace

// A null Tabs is accepted. Nodes without a tag are passed over before the cast, and a stop whose
// w:pos is missing or not a number is left out.
void DOCXReadTabs(THtXMLNode* Tabs, TWordParaProps& Para) {
  if (!Tabs) return;
  for (THtNode* t : Tabs->Children())
    if (!t->Tag().empty())
      if (auto pos = DOCXStyleInt(static_cast<THtXMLNode*>(t), u"w:pos"))
        Para.AddTab({*pos, DOCXTabKind(t->Attr(u"w:val"))});
}

TWordBorder DOCXReadBorder(THtXMLNode* Side) {
  TWordBorder b;
  // Set goes on before the test for "nil" and "none", so a side that is switched off can be told
  // from a side that was not mentioned.
  b.Set = true;
  const String& val = Side->Attr(u"w:val");
  if (val == u"nil" || val == u"none") return b;
  // The pairs threeDEmboss with groove and threeDEngrave with ridge match LineStyleToDOCXBorder(),
  // so a change here needs one there too. Other line names, such as "thick" or "triple", become
  // solid.
  b.Style = val == u"double"           ? wbsDouble
            : val == u"dotted"         ? wbsDotted
            : val.starts_with(u"dash") ? wbsDashed
            : val == u"inset"          ? wbsInset
            : val == u"outset"         ? wbsOutset
            : val == u"threeDEmboss"   ? wbsGroove
            : val == u"threeDEngrave"  ? wbsRidge
                                       : wbsSolid;
  b.Color = DOCXModelColor(Side->Attr(u"w:color"));
  // The file format gives w:sz in eighths of a point, so 4 is half a point, and w:space in whole
  // points. Missing values count as 0.
  b.Width = DOCXStyleInt(Side, u"w:sz").value_or(0);
  b.Space = DOCXStyleInt(Side, u"w:space").value_or(0);
  return b;
}

// Sides must have room for four entries indexed by wsTop to wsLeft. Sides without an element keep
// what they held, so a second call lays its borders over the first; children such as w:insideH are
// skipped.
void DOCXReadBorders(THtXMLNode* Borders, TWordBorder* Sides) {
  for (THtNode* n : Borders->Children()) {
    const String& tag = n->Tag();
    const Integer side = tag == u"w:top"                        ? wsTop
                         : tag == u"w:left" || tag == u"w:start" ? wsLeft
                         : tag == u"w:bottom"                    ? wsBottom
                         : tag == u"w:right" || tag == u"w:end"  ? wsRight
                                                                 : -1;
    if (side >= 0) Sides[side] = DOCXReadBorder(static_cast<THtXMLNode*>(n));
  }
}

// Reads one property container into R and P. Properties without an element stay as they were, so
// containers read one after another layer, the later over the earlier. IsPara leaves out highlight
// and nested run properties; Current serves only the test for white shading.
void DOCXReadProps(THtXMLNode* Container, TWordRunProps& R, TWordParaProps& P, TDOCXDocument* Document,
                   bool IsPara, const TCSSStyleSet* Current) {
  if (!Container) return;
  // The elements w:shd and w:spacing occur in paragraph and run properties alike. The container's
  // tag decides which model gets them, and each nested call works it out anew.
  const bool inPara = Container->Tag() == u"w:pPr" || Container->Tag() == u"w:pPrDefault";
  for (THtNode* n : Container->Children()) {
    if (n->Tag().empty()) continue;
    auto* e = static_cast<THtXMLNode*>(n);
    const String name = e->LocalName();
    const String& val = e->Attr(u"w:val");
    const bool on = !DOCXValueIsOff(val);
    if (name == u"b") {
      R.Bold = on;
    } else if (name == u"i") {
      R.Italic = on;
    } else if (name == u"u") {
      R.Underline = DOCXUnderline(val);
      if (e->HasAttribute(u"w:color")) R.UnderlineColor = DOCXModelColor(e->Attr(u"w:color"));
    } else if (name == u"strike" || name == u"dstrike") {
      R.Strike = on;
    } else if (name == u"caps") {
      R.Caps = on;
    } else if (name == u"smallCaps") {
      R.SmallCaps = on;
    } else if (name == u"emboss") {
      R.Emboss = on;
    } else if (name == u"imprint") {
      R.Imprint = on;
    } else if (name == u"shadow") {
      R.Shadow = on;
    } else if (name == u"vanish" || name == u"webHidden") {
      // An off value leaves an earlier Hidden in place, and the same holds for the two Rtl flags
      // below. Bold and its like store false instead.
      if (on) R.Hidden = true;
    } else if (name == u"color") {
      R.Color = DOCXModelColor(val);
    } else if (name == u"highlight") {
      if (!IsPara) R.Highlight = WordHighlightByName(val);
    } else if (name == u"sz") {
      // Sizes are in half points, so 24 means 12pt. A value that is not a number keeps the earlier
      // size.
      Integer v = 0;
      if (TryStrToInt(val, v)) R.FontSize = v;
    } else if (name == u"rFonts") {
      // A font named outright goes before the theme fonts. With a document the result is passed
      // through GetThemeFont(); without one the name or theme key is stored as it stands.
      String font = e->Attr(u"w:ascii");
      if (font.empty()) font = e->Attr(u"w:asciiTheme");
      if (font.empty()) font = e->Attr(u"w:hAnsiTheme");
      if (!font.empty()) R.FontName = Document ? Document->GetThemeFont(font) : font;
    } else if (name == u"vertAlign") {
      R.VertAlign = val == u"superscript" ? wvaSuper : val == u"subscript" ? wvaSub : wvaBaseline;
    } else if (name == u"position") {
      if (auto v = DOCXStyleInt(e, u"w:val")) R.Position = v;
    } else if (name == u"bdr") {
      R.Border = DOCXReadBorder(e);
    } else if (name == u"rtl") {
      if (on) R.Rtl = true;
    } else if (name == u"bidi") {
      if (on) P.Rtl = true;
    } else if (name == u"shd") {
      // A white fill that replaces nothing is the page's own colour.
      const String& fill = e->Attr(u"w:fill");
      if (fill.empty() || fill == u"auto" || fill == u"none") continue;
      // Current still holds what was there before this container was read, because ParseStyle()
      // writes the models to CSS only afterwards. A null Current counts as having no background,
      // so white is skipped.
      if (fill == u"FFFFFF" && (!Current || Current->GetValue(u"background-color").empty())) continue;
      (inPara ? P.Shading : R.Shading) = DOCXModelColor(fill);
    } else if (name == u"spacing") {
      if (inPara)
        DOCXReadSpacing(e, P);
      else if (auto v = DOCXStyleInt(e, u"w:val"))
        R.Spacing = v;
    } else if (name == u"ind") {
      DOCXReadIndent(e, P);
    } else if (name == u"jc") {
      P.Align = val == u"end" || val == u"right" ? walRight
                : val == u"center"               ? walCenter
                : val == u"both" || val == u"distribute" ? walJustify
                                                         : walLeft;
    } else if (name == u"keepLines") {
      P.KeepLines = on;
    } else if (name == u"pageBreakBefore") {
      P.PageBreakBefore = on;
    } else if (name == u"wordWrap") {
      if (val == u"off") P.BreakWords = true;
    } else if (name == u"pBdr") {
      DOCXReadBorders(e, P.Borders);
    } else if (name == u"tabs") {
      DOCXReadTabs(e, P);
    } else if (name == u"pPr") {
      DOCXReadProps(e, R, P, Document, IsPara, Current);
    } else if (name == u"rPr") {
      // In a w:pPr the nested run properties format the paragraph mark and not its text, so a
      // paragraph's reading leaves them out.
      if (!IsPara) DOCXReadProps(e, R, P, Document, false, Current);
    }
  }
}

// Adds to Style without clearing it, so calls for a band of a table style and then for a cell's
// own properties build on each other.
void TDOCXNode::ParseStyle(THtXMLNode* Container, TCSSStyleSet& Style, TDOCXDocument* Document, bool IsPara) {
  if (!Container) return;
  TWordRunProps run;
  TWordParaProps para;
  DOCXReadProps(Container, run, para, Document, IsPara, &Style);
  // Tab stops are the paragraph's to gather (its style's and its own).
  para.Tabs.clear();
  // Both models are complete before either is written, because the paragraph's CSS also takes the
  // run's font size, or 0 when the container sets none.
  WordParaPropsToCSS(para, Style, false, run.FontSize.value_or(0));
  WordRunPropsToCSS(run, Style);
  // Cell properties.
  for (THtNode* n : Container->Children()) {
    if (n->Tag().empty()) continue;
    auto* e = static_cast<THtXMLNode*>(n);
    const String name = e->LocalName();
    const String& val = e->Attr(u"w:val");
    if (name == u"noWrap") {
      // The direction is looked up in the container, so it may stand before or after w:noWrap.
      // Only text that runs horizontally gets nowrap.
      const THtXMLNode* dir = Container->NodebyName(u"w:textDirection");
      const String d = dir ? dir->Attr(u"w:val") : String();
      if (d.empty() || d == u"lrTb") Style.SetValue(u"white-space", u"nowrap");
    } else if (name == u"tcBorders") {
      ParseBorders(e, Style);
    } else if (name == u"textAlignment" || name == u"vAlign") {
      if (val == u"top" || val == u"bottom") Style.SetValue(u"vertical-align", val);
      if (val == u"center") Style.SetValue(u"vertical-align", u"middle");
    } else if (name == u"textDirection") {
      // The horizontal direction clears writing-mode, so it can undo a direction that an earlier
      // container left in Style.
      if (val == u"lrTb")
        Style.SetValue(u"writing-mode", u"");
      else if (val == u"tbRl" || val == u"lrTbV" || val == u"tbRlV" || val == u"tbLrV")
        Style.SetValue(u"writing-mode", u"vertical-lr");
      else if (val == u"btLr")
        Style.SetValue(u"writing-mode", u"sideways-lr");
    } else if (name == u"tcPr") {
      ParseStyle(e, Style, Document, false);
    } else if (name == u"tcW") {
      const String& w = e->Attr(u"w:w");
      const String& type = e->Attr(u"w:type");
      if (w == u"0") continue;
      // Percentages are written in fiftieths, so 2500 gives 50%; dxa is in twips, so 2400 gives
      // 120pt. Other types, "auto" among them, set no width.
      if (type == u"pct") Style.SetValue(u"width", TDOCXDocument::DOCXMeasureText(w, 50, true) + u"%");
      if (type == u"dxa") Style.SetValue(u"width", DOCXStylePt(w, 20, true));
    }
  }
}

void TDOCXNode::ParseBorders(THtXMLNode* Borders, TCSSStyleSet& Style) {
  TWordBorder sides[4];
  DOCXReadBorders(Borders, sides);
  WordBordersToCSS(sides, Style);
  // Sides set apart by earlier elements (a table's borders, then a cell's) that now
  // agree are one border.
  const String top = Style.GetValue(u"border-top");
  // The comparison is on the CSS text in Style. One side that differs, or an empty top, leaves the
  // separate declarations as they are.
  if (!top.empty() && top == Style.GetValue(u"border-left") && top == Style.GetValue(u"border-right") &&
      top == Style.GetValue(u"border-bottom")) {
    for (const char16_t* side : {u"border-top", u"border-left", u"border-right", u"border-bottom"})
      Style.SetValue(side, u"");
    Style.SetValue(u"border", top);
  }
}

String TDOCXNode::BorderToCSS(THtXMLNode* Side) { return WordBorderToCSS(DOCXReadBorder(Side)); }
