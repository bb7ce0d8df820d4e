// The XLSX style sheet: one rule per cell format of the styles part, from its
// parent cell style, number format, border, font, fill and alignment, and the
// workbook's own colour palette.
#include "core/colors.h"
#include "core/faststring.h"
#include "core/numutils.h"
#include "css/stylesets.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"
#include "sheets/excelcolors.h"
#include "sheets/excelformats.h"
#include "sheets/xlsxdocument.h"

namespace {

// A colour element's colour: indexed (64, the system colour, gives none), rgb,
// or a theme slot with its tint; Otherwise when it names none of them.
String XLSXColorOf(TXLSXDocument& Doc, THtXMLNode* C, const String& Otherwise) {
  if (C->HasAttribute(u"indexed")) {
    const Integer i = StrToInt(C->Attr(u"indexed"));
    return i == 64 ? String() : Doc.IndexedColor(i);
  }
  if (C->HasAttribute(u"rgb")) return ExcelRGBText(C->Attr(u"rgb"));
  if (C->HasAttribute(u"theme")) {
    String color = Doc.GetThemeColor(StrToInt(C->Attr(u"theme")));
    if (!IsPlainCSSWord(color)) return String();
    if (C->HasAttribute(u"tint")) color = ExcelTint(color, ParseFloat(C->Attr(u"tint")));
    return color;
  }
  return Otherwise;
}

bool IsOffValue(const String& V) { return V == u"false" || V == u"0" || V == u"none"; }

}  // namespace

bool TXLSXDocument::XFApplies(THtXMLNode* XF, StringView Flag) {
  // Writers that leave a flag out mean the part to apply: only an explicit
  // false turns it off.
  return !XF->HasAttribute(Flag) || XF->GetAttrB(Flag);
}

String TXLSXDocument::GetCSS() {
  TFastString s(65535);
  s.Add(u".sheet {font-size:11px;min-width:210mm;padding:16px;margin:16px;vertical-align:top;background:white} "
        u".sheettable td{white-space:pre-wrap;position:relative;overflow:hidden;vertical-align: bottom;"
        u"word-break:break-word}.sheettable .xp{white-space:pre;overflow:visible}.sheettable .xr{text-align:right}"
        u".sheettable .xhp{overflow:hidden;white-space:pre}.sheettable .xhr{text-align:right}"
        u".sheettable .xhpr{white-space:pre;text-align:right}"
        u".sheettable .xpr{white-space:pre;overflow:visible;text-align:right}");
  if (!FCellXfs) return s.AsString();
  TCSSStyleSet set;
  for (Integer i = 0; i < FCellXfs->Count(); ++i) {
    set.Clear();
    XFToCSS(i, set);
    s.Add(u".sheettable .x").AddInt(i).AddChar(u'{').Add(set.AsString()).AddChar(u'}').Add2Char(u'\r', u'\n');
  }
  return s.AsString();
}

void TXLSXDocument::XFToCSS(Integer Index, TCSSStyleSet& Set) {
  if (!FCellXfs || !FCellStyleXfs) return;
  THtXMLNode* xf = FCellXfs->GetNode(Index);
  const String parent = xf->Attr(u"xfId");
  if (!parent.empty() && parent != u"0") {
    THtXMLNode* style = FCellStyleXfs->GetNode(StrToInt(parent));
    if (!style->Attr(u"borderId").empty()) BorderToCSS(style->Attr(u"borderId"), Set);
    if (!style->Attr(u"fillId").empty()) FillToCSS(style->Attr(u"fillId"), Set);
    if (!style->Attr(u"fontId").empty()) FontToCSS(style->Attr(u"fontId"), Set);
  }
  const String fmt = xf->Attr(u"numFmtId");
  if (!fmt.empty() && fmt != u"0" && XFApplies(xf, u"applyNumberFormat")) {
    const Integer id = StrToInt(fmt);
    static const Integer kUnaligned[] = {14, 15, 16, 20, 21, 22, 30, 45, 46, 47, 49, 55};
    if (std::find(std::begin(kUnaligned), std::end(kUnaligned), id) == std::end(kUnaligned) &&
        !IsCustomDateFormat(id))
      Set.SetValue(u"text-align", u"right");
  }
  if (XFApplies(xf, u"applyBorder")) BorderToCSS(xf->Attr(u"borderId"), Set);
  if (XFApplies(xf, u"applyFont")) FontToCSS(xf->Attr(u"fontId"), Set);
  if (XFApplies(xf, u"applyFill")) FillToCSS(xf->Attr(u"fillId"), Set);
  if (XFApplies(xf, u"applyAlignment")) {
    AlignmentToCSS(xf->NodebyName(u"alignment"), Set);
  } else {
    Set.SetValue(u"vertical-align", u"bottom");
    Set.SetValue(u"white-space", u"pre");
  }
}

void TXLSXDocument::BorderToCSS(const String& Id, TCSSStyleSet& Set) {
  THtXMLNode* borders = FSecondPart ? FSecondPart->NodebyName(u"borders") : nullptr;
  if (!borders || Id.empty()) return;
  THtXMLNode* border = borders->GetNode(StrToInt(Id));
  for (Integer i = 0; i < border->Count(); ++i) {
    THtXMLNode* side = border->Nodes(i);
    if (side->Tag() == u"diagonal" || !IsPlainCSSWord(side->Tag())) continue;
    String style = side->Attr(u"style");
    if (style == u"hair") style = u"1px";
    String color = u"black";
    if (THtXMLNode* c = side->NodebyName(u"color")) {
      if (c->HasAttribute(u"indexed")) {
        const Integer index = StrToInt(c->Attr(u"indexed"));
        if (index != 64) color = IndexedColor(index);
      } else if (c->HasAttribute(u"rgb")) {
        color = ExcelRGBText(c->Attr(u"rgb"));
      }
    }
    // Only keywords and colours reach the style sheet.
    if (!style.empty() && IsPlainCSSWord(style))
      Set.SetValue(u"border-" + side->Tag(), u"solid " + color + u" " + style);
  }
}

void TXLSXDocument::FontToCSS(const String& Id, TCSSStyleSet& Set) {
  if (!FFonts || Id.empty()) return;
  THtXMLNode* font = FFonts->GetNode(StrToInt(Id));
  for (const Char* p : {u"font-weight", u"text-decoration", u"font-style", u"color"}) Set.SetValue(p, String());
  for (Integer i = 0; i < font->Count(); ++i) {
    THtXMLNode* c = font->Nodes(i);
    const String& tag = c->Tag();
    const String val = c->Attr(u"val");
    const bool off = IsOffValue(val);
    if (tag == u"b")
      Set.SetValue(u"font-weight", off ? u"normal" : u"bold");
    else if (tag == u"u")
      Set.SetValue(u"text-decoration", off ? u"none" : u"underline");
    else if (tag == u"i")
      Set.SetValue(u"font-style", off ? u"normal" : u"italic");
    else if (tag == u"strike")
      Set.SetValue(u"text-decoration", off ? u"none" : u"line-through");
    else if (tag == u"sz" && IsPlainCSSWord(val))
      Set.SetValue(u"font-size", val + u"pt");
    else if (tag == u"name")
      Set.SetValue(u"font-family", ExcelCSSString(val));
    else if (tag == u"color")
      Set.SetValue(u"color", XLSXColorOf(*this, c, u"black"));
  }
}

void TXLSXDocument::FillToCSS(const String& Id, TCSSStyleSet& Set) {
  if (!FFills || Id.empty()) return;
  THtXMLNode* fill = FFills->GetNode(StrToInt(Id));
  if (THtXMLNode* pattern = fill->NodebyName(u"patternFill")) fill = pattern;
  if (fill->Count() == 0) {
    Set.SetValue(u"background-color", String());
    return;
  }
  for (Integer i = 0; i < fill->Count(); ++i) {
    THtXMLNode* c = fill->Nodes(i);
    const String color = XLSXColorOf(*this, c, String());
    if (c->Tag() == u"fgColor")
      Set.SetValue(u"background-color", color.empty() ? String(u"black") : color);
    else if (c->Tag() == u"bgColor" && !color.empty())
      Set.SetValue(u"background-color", color);
  }
}

void TXLSXDocument::AlignmentToCSS(THtXMLNode* Node, TCSSStyleSet& Set) {
  if (!Node) return;
  const String h = Node->Attr(u"horizontal");
  if (IsPlainCSSWord(h)) Set.SetValue(u"text-align", h);
  const String v = Node->Attr(u"vertical");
  if (IsPlainCSSWord(v)) Set.SetValue(u"vertical-align", v == u"center" ? String(u"middle") : v);
  Set.SetValue(u"white-space", Node->GetAttrB(u"wrapText") ? u"pre-wrap" : u"pre");
  const String indent = Node->Attr(u"indent");
  if (!indent.empty())
    Set.SetValue(u"padding-left", IntToStr(Round(std::clamp(ParseFloat(indent), -1e6, 1e6)) * 10) + u"px");
}

bool TXLSXDocument::IsCustomDateFormat(Integer FormatId) {
  if (!BuiltinFormat(FormatId, CellSettings).empty()) return false;
  return IsExcelDateCode(NumFmtCode(FormatId));
}

void TXLSXDocument::ReadIndexedColors(THtXMLNode* Node) {
  FIndexedColors.clear();
  for (Integer i = 0; i < Node->Count(); ++i) {
    const String rgb = ExcelRGBText(Node->Nodes(i)->Attr(u"rgb"));
    FIndexedColors.push_back(rgb.empty() ? DefaultPaletteColor(i) : (ParseColor(rgb) | 0xFF000000u));
  }
}

String TXLSXDocument::IndexedColor(Integer Index) {
  if (Index >= 0 && Index < Integer(FIndexedColors.size())) return ColorToHTML(FIndexedColors[size_t(Index)]);
  return DefaultPaletteColorText(Index);
}
