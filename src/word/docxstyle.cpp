// Run, paragraph and cell properties to CSS declarations.
#include <algorithm>

#include "core/colors.h"
#include "core/numutils.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"
#include "word/docxnode.h"


bool DOCXValueIsOff(const String& Value) {
  return Value == u"0" || Value == u"none" || Value == u"false" || Value == u"off";
}

namespace {

// "#rrggbb" of a colour attribute.
String DOCXStyleColor(const String& Text) { return ColorToHTML(ParseColor(Text)); }

String DOCXStylePt(const String& Value, Integer Divisor, bool Negatives) {
  return TDOCXDocument::DOCXMeasureText(Value, Divisor, Negatives) + u"pt";
}

Integer DOCXStyleInt(const String& Text) {
  Integer v = 0;
  return TryStrToInt(Text, v) ? v : 0;
}

void DOCXStyleIndent(THtXMLNode* E, TCSSStyleSet& S) {
  auto has = [&](StringView Name) { return !E->Attr(Name).empty(); };
  if (has(u"w:start")) S.SetValue(u"margin-left", DOCXStylePt(E->Attr(u"w:start"), 20, true));
  if (has(u"w:left")) S.SetValue(u"margin-left", DOCXStylePt(E->Attr(u"w:left"), 20, false));
  if (has(u"w:end")) S.SetValue(u"margin-right", DOCXStylePt(E->Attr(u"w:end"), 20, true));
  if (has(u"w:right")) S.SetValue(u"padding-right", DOCXStylePt(E->Attr(u"w:right"), 20, false));
  if (has(u"w:hanging"))
    S.SetValue(u"text-indent", DOCXStylePt(E->Attr(u"w:hanging"), -20, true));
  else if (has(u"w:firstLine"))
    S.SetValue(u"text-indent", DOCXStylePt(E->Attr(u"w:firstLine"), 20, true));
}

void DOCXStyleSpacing(THtXMLNode* E, TCSSStyleSet& S) {
  if (E->HasAttribute(u"w:before")) S.SetValue(u"margin-top", DOCXStylePt(E->Attr(u"w:before"), 20, true));
  if (E->HasAttribute(u"w:after")) S.SetValue(u"margin-bottom", DOCXStylePt(E->Attr(u"w:after"), 20, true));
  if (!E->HasAttribute(u"w:line")) return;
  const String& line = E->Attr(u"w:line");
  if (line == u"240") {
    S.SetValue(u"line-height", u"1.2");
    return;
  }
  const Double v = DOCXStyleInt(line);
  const String& rule = E->Attr(u"w:lineRule");
  if (rule == u"exactly") {
    S.SetValue(u"line-height", FloatToStrDot(v / 20, 2) + u"pt");
  } else if (rule == u"atLeast") {
    if (S.GetValue(u"font-size").empty()) return;
    const Double size = std::max(v / 20, Double(S.GetPx(u"font-size")) * 72 / 96);
    S.SetValue(u"line-height", FloatToStrDot(size * 1.2, 2) + u"pt");
  } else {
    S.SetValue(u"line-height", FloatToStrDot(std::max((v - 240) / 240, 0.0) + 1.2, 2));
  }
}

void DOCXStyleFont(THtXMLNode* E, TCSSStyleSet& S, TDOCXDocument* Document) {
  String name = E->Attr(u"w:ascii");
  if (name.empty()) name = E->Attr(u"w:asciiTheme");
  if (name.empty()) name = E->Attr(u"w:hAnsiTheme");
  if (name.empty()) return;
  if (Document) name = Document->GetThemeFont(name);
  // The name is document text: a CSS string cannot end early.
  S.SetValue(u"font-family", u"'" + CSSStringText(name) + u"'");
}

}  // namespace

void TDOCXNode::ParseStyle(THtXMLNode* Container, TCSSStyleSet& Style, TDOCXDocument* Document, bool IsPara) {
  if (!Container) return;
  for (THtNode* n : Container->Children()) {
    if (n->Tag().empty()) continue;
    auto* e = static_cast<THtXMLNode*>(n);
    const String name = e->LocalName();
    const String& val = e->Attr(u"w:val");
    const bool on = !DOCXValueIsOff(val);
    if (name == u"b") {
      Style.SetValue(u"font-weight", on ? u"bold" : u"normal");
    } else if (name == u"bdr") {
      Style.SetValue(u"border", BorderToCSS(e));
    } else if (name == u"caps") {
      Style.SetValue(u"text-transform", on ? u"uppercase" : u"");
    } else if (name == u"color") {
      Style.SetValue(u"color", TDOCXDocument::DOCXColorToCSS(e));
    } else if (name == u"emboss") {
      Style.SetValue(u"text-shadow", u"1px 1px 2px white");
    } else if (name == u"highlight") {
      if (!IsPara && val != u"auto" && val != u"none") Style.SetValue(u"background-color", DOCXStyleColor(val));
    } else if (name == u"i") {
      Style.SetValue(u"font-style", on ? u"italic" : u"normal");
    } else if (name == u"imprint") {
      Style.SetValue(u"text-shadow", u"-1px -1px 2px white");
    } else if (name == u"ind") {
      DOCXStyleIndent(e, Style);
    } else if (name == u"jc") {
      Style.SetValue(u"text-align", val == u"end" || val == u"right" ? u"right"
                                    : val == u"center"                ? u"center"
                                    : val == u"both"                  ? u"justify"
                                                                      : u"left");
    } else if (name == u"keepLines") {
      Style.SetValue(u"page-break-inside", u"avoid");
    } else if (name == u"noWrap") {
      const THtXMLNode* dir = Container->NodebyName(u"w:textDirection");
      const String d = dir ? dir->Attr(u"w:val") : String();
      if (d.empty() || d == u"lrTb") Style.SetValue(u"white-space", u"nowrap");
    } else if (name == u"pBdr" || name == u"tcBorders") {
      ParseBorders(e, Style);
    } else if (name == u"pageBreakBefore") {
      Style.SetValue(u"page-break-before", on ? u"always" : u"auto");
    } else if (name == u"pPr") {
      ParseStyle(e, Style, Document, IsPara);
    } else if (name == u"rFonts") {
      DOCXStyleFont(e, Style, Document);
    } else if (name == u"rtl") {
      if (on) Style.SetValue(u"direction", u"rtl");
    } else if (name == u"rPr") {
      if (!IsPara) ParseStyle(e, Style, Document, false);
    } else if (name == u"sz") {
      Integer v = 0;
      Style.SetValue(u"font-size", (TryStrToInt(val, v) ? FloatToStrDot(v / 2.0, 2) : String(u"0")) + u"pt");
    } else if (name == u"strike") {
      Style.SetValue(u"text-decoration", on ? u"line-through" : u"");
    } else if (name == u"smallCaps") {
      Style.SetValue(u"font-variant", on ? u"small-caps" : u"none");
    } else if (name == u"shd") {
      const String& fill = e->Attr(u"w:fill");
      if (!fill.empty() && fill != u"auto" && fill != u"none" &&
          (!Style.GetValue(u"background-color").empty() || fill != u"FFFFFF"))
        Style.SetValue(u"background-color", DOCXStyleColor(fill));
    } else if (name == u"spacing") {
      if (Container->Tag() == u"w:pPr") DOCXStyleSpacing(e, Style);
    } else if (name == u"textAlignment" || name == u"vAlign") {
      if (val == u"top" || val == u"bottom") Style.SetValue(u"vertical-align", val);
      if (val == u"center") Style.SetValue(u"vertical-align", u"middle");
    } else if (name == u"textDirection") {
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
      if (type == u"pct") Style.SetValue(u"width", TDOCXDocument::DOCXMeasureText(w, 50, true) + u"%");
      if (type == u"dxa") Style.SetValue(u"width", DOCXStylePt(w, 20, true));
    } else if (name == u"u") {
      Style.SetValue(u"text-decoration", on ? u"underline" : u"none");
    } else if (name == u"vanish" || name == u"webHidden") {
      if (on) Style.SetValue(u"display", u"none");
    } else if (name == u"vertAlign") {
      if (val == u"subscript") Style.SetValue(u"vertical-align", u"sub");
      if (val == u"superscript") Style.SetValue(u"vertical-align", u"super");
    } else if (name == u"wordWrap") {
      if (val == u"off") Style.SetValue(u"white-space", u"nowrap");
    }
  }
}

void TDOCXNode::ParseBorders(THtXMLNode* Borders, TCSSStyleSet& Style) {
  for (THtNode* n : Borders->Children()) {
    String tag = n->Tag();
    if (tag == u"w:start") tag = u"w:left";
    if (tag == u"w:end") tag = u"w:right";
    if (tag == u"w:top" || tag == u"w:left" || tag == u"w:bottom" || tag == u"w:right")
      Style.SetValue(u"border-" + tag.substr(2), BorderToCSS(static_cast<THtXMLNode*>(n)));
  }
  const String top = Style.GetValue(u"border-top");
  if (top == Style.GetValue(u"border-left") && top == Style.GetValue(u"border-right") &&
      top == Style.GetValue(u"border-bottom")) {
    for (const char16_t* side : {u"border-top", u"border-left", u"border-right", u"border-bottom"})
      Style.SetValue(side, u"");
    Style.SetValue(u"border", top);
  }
}

String TDOCXNode::BorderToCSS(THtXMLNode* Side) {
  const String& val = Side->Attr(u"w:val");
  if (val == u"nil" || val == u"none") return u"none";
  String s = val == u"dashed" || val == u"dotted" || val == u"double" || val == u"inset" || val == u"outset"
                 ? val
             : val == u"threeDEmboss"  ? String(u"groove")
             : val == u"threeDEngrave" ? String(u"ridge")
                                       : String(u"solid");
  const String& color = Side->Attr(u"w:color");
  s += color == u"auto" ? String(u" black") : u" " + DOCXStyleColor(color);
  return s + u" " + DOCXStylePt(Side->Attr(u"w:sz"), 8, true);
}
