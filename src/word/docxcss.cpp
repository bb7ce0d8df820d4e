// The document's style sheet: fixed rules, the page of the first section, the
// paragraph defaults, one class per style and the table styles' conditional rules.
#include <cmath>
#include <unordered_set>

#include "core/colors.h"
#include "core/numutils.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"

namespace {

String DOCXSheetMeasure(const String& Value, Integer Divisor) {
  return TDOCXDocument::DOCXMeasureText(Value, Divisor, true);
}

// The sides of a border or margin element: w:start is the left, w:end the right.
template <class F>
void DOCXForEachSide(THtXMLNode* Element, F&& Fn) {
  for (THtNode* n : Element->Children()) {
    String tag = n->Tag();
    if (tag == u"w:start") tag = u"w:left";
    if (tag == u"w:end") tag = u"w:right";
    if (tag == u"w:top" || tag == u"w:left" || tag == u"w:bottom" || tag == u"w:right")
      Fn(tag.substr(2), static_cast<THtXMLNode*>(n));
  }
}

}  // namespace

void TDOCXDocument::BuildDocumentCSS() {
  AddCSS(u".pageheader {position: running(heading); font-size: 10px; left: 0%; width: 100%; }\r\n");
  AddCSS(u".pagefooter {position: running(footer);  font-size: 10px; left: 0%; width: 100%; }\r\n");
  AddCSS(u".pagenum:before {content:counter(page)}");
  AddCSS(u"@media print {.docheader, .docfooter {display: none} .bottomanchor {position:fixed;bottom:0px;}}");
  AddCSS(
      u"@media screen {.pageheader, .pagefooter {display: none} .bottomanchor {position:relative;} .docbody "
      u"{background:white;padding:10pt 10pt}}");
  AddCSS(u".docbody a, .part a {color:inherit;text-decoration:inherit} ");
  Width = 793;
  Height = 1122;
  String margins;
  if (FSections && FSections->GetCount() > 0) {
    auto* section = static_cast<THtXMLNode*>(FSections->GetNode(0));
    if (THtXMLNode* mar = section->NodebyName(u"w:pgMar")) {
      static const struct {
        const char16_t* Attr;
        const char16_t* Css;
      } sides[] = {{u"w:left", u"margin-left:"}, {u"w:right", u"margin-right:"}, {u"w:top", u"margin-top:"},
                   {u"w:bottom", u"margin-bottom:"}, {u"w:header", nullptr}, {u"w:footer", nullptr}};
      for (Integer i = 0; i < 6; ++i) {
        const String& v = mar->Attr(sides[i].Attr);
        if (v.empty()) continue;
        PageMargins[i] = Single(mar->GetAttrI(sides[i].Attr)) / 15;
        if (sides[i].Css) margins += sides[i].Css + DOCXSheetMeasure(v, 20) + u"pt;";
      }
    }
    if (THtXMLNode* size = section->NodebyName(u"w:pgSz")) {
      if (size->HasAttribute(u"w:w")) Width = Single(size->GetAttrI(u"w:w") / 15);
      if (size->HasAttribute(u"w:h")) Height = Single(size->GetAttrI(u"w:h") / 15);
    }
  }
  const String pageSize = GetPageSizeCSS(Single(std::nearbyint(Width)), Single(std::nearbyint(Height)));
  if (!margins.empty())
    AddCSS(u" @page{size:" + pageSize + u";" + margins + u"}");
  else
    AddCSS(u"@page{size:" + pageSize + u";margin:10mm 3mm;}");
  BuildDefaultParagraphCSS();
  if (THtXMLNode* styles = FSecondPart.get())
    for (THtNode* n : styles->Children())
      if (!n->Tag().empty()) AddStyleCSS(static_cast<THtXMLNode*>(n), false);
  if (DefaultTableStyle)
    if (THtXMLNode* mar = DefaultTableStyle->NodebyName(u"w:tblPr/w:tblCellMar"))
      AddCSS(u".docbody td, .docbody th, .part td, .part th {" + CellMarginsToCSS(mar) + u"}");
  if (THtXMLNode* bg = FMainPart->NodebyName(u"w:background"))
    AddCSS(u"body{background:" + ColorToHTML(ParseColor(bg->Attr(u"w:color"))) + u"}");
  AddCSS(u"body,table {font-size: 10pt;}ol,ul{padding:0px;margin:0px}");
  AddCSS(u".docpara{white-space:pre-wrap;tab-interval:48px;}");
  AddCSS(u"td,th{vertical-align:top}.sdt{display:inline}");
  AddCSS(u".shape {box-sizing:border-box}");
}

void TDOCXDocument::BuildDefaultParagraphCSS() {
  DocParaStyle.SetValue(u"margin-top", u"0");
  DocParaStyle.SetValue(u"margin-bottom", u"0");
  if (THtXMLNode* styles = FSecondPart.get()) {
    TDOCXNode::ParseStyle(styles->NodebyName(u"w:docDefaults/w:pPrDefault/w:pPr"), DocParaStyle, this, false);
    TDOCXNode::ParseStyle(styles->NodebyName(u"w:docDefaults/w:rPrDefault/w:rPr"), DocParaStyle, this, false);
    for (THtNode* n : styles->Children()) {
      if (n->Tag() != u"w:style" || n->Attr(u"w:default") != u"1") continue;
      const String& type = n->Attr(u"w:type");
      if (type != u"paragraph" && type != u"character") continue;
      auto* style = static_cast<THtXMLNode*>(n);
      TDOCXNode::ParseStyle(style->NodebyName(u"w:pPr"), DocParaStyle, this, false);
      TDOCXNode::ParseStyle(style->NodebyName(u"w:rPr"), DocParaStyle, this, false);
    }
  }
  AddCSS(u".docpara {" + DocParaStyle.AsString() + u"}");
}

void TDOCXDocument::AddStyleCSS(THtXMLNode* Style, bool IsPara) {
  if (Style->Tag() != u"w:style") return;
  TCSSStyleSet set;
  String conditional;
  auto qualifies = [](const String& Tag) {
    return Tag == u"w:pPr" || Tag == u"w:rPr" || Tag == u"w:tblPr" || Tag == u"w:tcPr" || Tag == u"w:trPr";
  };
  auto parseQualifying = [&](THtXMLNode* S) {
    for (THtNode* c : S->Children())
      if (qualifies(c->Tag())) TDOCXNode::ParseStyle(static_cast<THtXMLNode*>(c), set, this, IsPara);
  };
  // The base chain, nearest first; a cycle ends at the first style already in it.
  std::vector<THtXMLNode*> chain;
  std::unordered_set<THtXMLNode*> seen{Style};
  for (THtXMLNode* based = Style->NodebyName(u"w:basedOn"); based;) {
    THtXMLNode* base = FindStyle(based->Attr(u"w:val"));
    if (!base || !seen.insert(base).second) break;
    chain.push_back(base);
    based = base->NodebyName(u"w:basedOn");
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) parseQualifying(*it);
  if (THtXMLNode* link = Style->NodebyName(u"w:link"))
    if (THtXMLNode* linked = FindStyle(link->Attr(u"w:val"))) parseQualifying(linked);
  for (THtNode* c : Style->Children()) {
    if (qualifies(c->Tag())) {
      TDOCXNode::ParseStyle(static_cast<THtXMLNode*>(c), set, this, IsPara);
      continue;
    }
    if (c->Tag() != u"w:tblStylePr") continue;
    const String& type = c->Attr(u"w:type");
    const char16_t* selector = type == u"firstRow" ? u"@ tr:first-child > td {"
                               : type == u"firstCol" ? u"@ td:first-child {"
                                                     : nullptr;
    if (!selector) continue;
    conditional += selector;
    for (THtNode* p : c->Children())
      if (p->Tag() == u"w:pPr" || p->Tag() == u"w:rPr" || p->Tag() == u"w:tcPr" || p->Tag() == u"w:trPr")
        conditional += PropertiesToCSS(static_cast<THtXMLNode*>(p));
    conditional += u"} ";
  }
  const String& id = Style->Attr(u"w:styleId");
  if (SameText(id, u"Hyperlink")) {
    set.SetValue(u"text-decoration", u"");
    set.SetValue(u"color", u"");
  }
  if (LowerCase(id).starts_with(u"heading")) {
    Integer i;
    for (const char16_t* name : {u"margin-top", u"margin-bottom"})
      if (!set.Find(name, i)) set.SetValue(name, u"0");
    if (!set.Find(u"font-size", i)) set.SetValue(u"font-size", u"inherit");
  }
  const String name = DOCXStyleClass(id);
  if (conditional.empty()) {
    FIndexer->AddStyle(set.AsString(), name);
  } else {
    AddCSS(u"." + name + u"{" + set.AsString() + u"}");
    for (size_t at = conditional.find(u'@'); at != String::npos;) {
      const size_t next = conditional.find(u'@', at + 1);
      AddCSS(u"." + name + u" " + conditional.substr(at + 1, next == String::npos ? String::npos : next - at - 1));
      at = next;
    }
  }
  if (Style->Attr(u"w:default") == u"1" && Style->Attr(u"w:type") == u"table") DefaultTableStyle = Style;
}

String TDOCXDocument::PropertiesToCSS(THtXMLNode* Properties) {
  String s;
  auto m = [](THtXMLNode* E, StringView Attr, Integer Divisor) { return DOCXSheetMeasure(E->Attr(Attr), Divisor); };
  for (THtNode* n : Properties->Children()) {
    if (n->Tag().empty()) continue;
    auto* e = static_cast<THtXMLNode*>(n);
    const String& tag = e->Tag();
    const String& val = e->Attr(u"w:val");
    // Group 1.
    if (tag == u"w:jc") {
      if (val == u"end" || val == u"right") s += u"text-align: right;";
      if (val == u"center") s += u"text-align: center;";
      if (val == u"both") s += u"text-align: justify;";
    } else if (tag == u"w:pBdr" || tag == u"w:tcBorders") {
      s += BordersToCSS(e);
    } else if (tag == u"w:tcMar") {
      s += CellMarginsToCSS(e);
    } else if (tag == u"w:textAlignment") {
      if (val == u"top" || val == u"bottom") s += u"vertical-align: " + val + u";";
      if (val == u"center") s += u"vertical-align: middle;";
    } else if (tag == u"w:ind") {
      for (const char16_t* a : {u"w:start", u"w:left"})
        if (e->HasAttribute(a)) s += u" margin-left: " + m(e, a, 20) + u"pt;";
      for (const char16_t* a : {u"w:end", u"w:right"})
        if (e->HasAttribute(a)) s += u" margin-right: " + m(e, a, 20) + u"pt;";
      if (e->HasAttribute(u"w:hanging"))
        s += u" text-indent: " + m(e, u"w:hanging", -20) + u"pt;";
      else if (e->HasAttribute(u"w:firstLine"))
        s += u" text-indent: " + m(e, u"w:firstLine", 20) + u"pt;";
    } else if (tag == u"w:spacing") {
      if (e->HasAttribute(u"w:before")) s += u" margin-top: " + m(e, u"w:before", 20) + u"pt;";
      if (e->HasAttribute(u"w:after")) s += u" margin-bottom: " + m(e, u"w:after", 20) + u"pt;";
      if (e->Attr(u"w:line") == u"240") {
        s += u"line-height: 1.2;";
      } else if (e->HasAttribute(u"w:line")) {
        Integer line = 0;
        TryStrToInt(e->Attr(u"w:line"), line);
        s += u" line-height: " + FloatToStrDot((line - 240) / 240.0 + 1.2, 2) + u";";
      }
    } else if (tag == u"w:rFonts") {
      if (e->HasAttribute(u"w:ascii"))
        s += u" font-family: '" + CSSStringText(GetThemeFont(e->Attr(u"w:ascii"))) + u"';";
    } else if (tag == u"w:wordWrap") {
      if (val == u"off") s += u" white-space: nowrap;";
    } else if (tag == u"w:noWrap") {
      s += u" white-space: nowrap;";
    } else if (!DOCXValueIsOff(val) || val == u"off") {
      // "off" is not among this sheet's off values.
      static const struct {
        const char16_t* Tag;
        const char16_t* Css;
      } toggles[] = {{u"w:b", u"font-weight: bold;"},
                     {u"w:i", u"font-style: italic;"},
                     {u"w:u", u"text-decoration: underline;"},
                     {u"w:strike", u"text-decoration: line-through;"},
                     {u"w:caps", u" text-transform: uppercase;"},
                     {u"w:smallCaps", u" font-variant: small-caps;"},
                     {u"w:emboss", u"text-shadow: 1px 1px 2px white;"},
                     {u"w:imprint", u"text-shadow: -1px -1px 2px white;"}};
      for (const auto& t : toggles)
        if (tag == t.Tag) s += t.Css;
    }
    // Group 2.
    if (tag == u"w:bdr") {
      s += u"border:" + SheetBorderToCSS(e) + u";";
    } else if (tag == u"w:color") {
      s += u"color:" + DOCXColorToCSS(e) + u";";
    } else if (tag == u"w:shd") {
      const String& fill = e->Attr(u"w:fill");
      if (e->HasAttribute(u"w:fill") && fill != u"auto" && fill != u"none")
        s += u"background-color: " + ColorToHTML(ParseColor(fill)) + u";";
    } else if (tag == u"w:highlight") {
      if (val != u"auto" && val != u"none") s += u"background-color: " + ColorToHTML(ParseColor(val)) + u";";
    } else if (tag == u"w:rtl") {
      s += u"direction: rtl;";
    } else if (tag == u"w:sz") {
      Integer v = 0;
      TryStrToInt(val, v);
      s += u"font-size: " + FloatToStrDot(v / 2.0, 2) + u"pt;";
    } else if (tag == u"w:vanish") {
      if (val != u"0") s += u"display: none;";
    } else if (tag == u"w:vertAlign") {
      if (val == u"subscript") s += u"vertical-align: sub;";
      if (val == u"superscript") s += u"vertical-align: super;";
    } else if (tag == u"w:tblW") {
      if (e->Attr(u"w:type") == u"pct") s += u" width: " + m(e, u"w:w", 50) + u"%;";
      if (e->Attr(u"w:type") == u"dxa") s += u" width: " + m(e, u"w:w", 20) + u"pt;";
    }
    // Group 3.
    if (tag == u"w:tcW") {
      if (e->Attr(u"w:w") != u"0" && e->Attr(u"w:type") == u"pct") s += u" width: " + m(e, u"w:w", 50) + u"%;";
      if (e->Attr(u"w:w") != u"0" && e->Attr(u"w:type") == u"dxa") s += u" width: " + m(e, u"w:w", 20) + u"pt;";
    } else if (tag == u"w:keepLines") {
      s += u" page-break-inside: avoid;";
    } else if (tag == u"w:pageBreakBefore") {
      if (val != u"0") s += u" page-break-before: always;";
    }
  }
  return s;
}

String TDOCXDocument::BordersToCSS(THtXMLNode* Borders) {
  String s;
  DOCXForEachSide(Borders, [&](const String& Side, THtXMLNode* E) {
    s += u"border-" + Side + u": " + SheetBorderToCSS(E) + u";";
  });
  return s;
}

String TDOCXDocument::CellMarginsToCSS(THtXMLNode* Margins) {
  String s;
  DOCXForEachSide(Margins, [&](const String& Side, THtXMLNode* E) {
    s += u"padding-" + Side + u":" + DOCXMeasureText(E->Attr(u"w:w"), 20, false) + u"pt;";
  });
  return s;
}

String TDOCXDocument::SheetBorderToCSS(THtXMLNode* Side) {
  const String& val = Side->Attr(u"w:val");
  if (val == u"nil" || val == u"none") return u"none";
  String s = val == u"dashed" || val == u"dotted" ? val : String(u"solid");
  const String& color = Side->Attr(u"w:color");
  s += color == u"auto" ? String(u" black") : u" " + ColorToHTML(ParseColor(color));
  return s + u" " + DOCXSheetMeasure(Side->Attr(u"w:sz"), 8) + u"pt";
}
