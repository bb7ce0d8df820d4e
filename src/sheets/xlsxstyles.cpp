// The cell formats of a SpreadsheetML styles part in the cell-style model: each
// cellXfs entry with its parent cell style, number format, font, fill, border,
// alignment and protection, and the workbook's own colour palette.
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

// An empty value is not off. A font child written without a val attribute, such as a bare b
// element, therefore turns its property on in ReadFontNode.
bool IsOffValue(const String& V) { return V == u"false" || V == u"0" || V == u"none"; }

// "rrggbb" of an ARGB hex value as an opaque colour; 0 when it is no colour.
Cardinal RGBValue(const String& ARGB) {
  // The alpha digits play no part: the result is forced opaque. That keeps black (0xFF000000)
  // distinct from 0, which means no colour.
  const String text = ExcelRGBText(ARGB);
  return text.empty() ? 0 : (0xFF000000u | ParseColor(text));
}

}  // namespace

bool TXLSXDocument::XFApplies(THtXMLNode* XF, StringView Flag) {
  // Writers that leave a flag out mean the part to apply: only an explicit
  // false turns it off.
  return !XF->HasAttribute(Flag) || XF->GetAttrB(Flag);
}

// The first source that is present decides, in the order auto, indexed, rgb, theme, and a later
// one is not tried if it yields nothing. The result is either an opaque colour or 0 for automatic.
Cardinal TXLSXDocument::ColorOf(THtXMLNode* C) {
  if (C->GetAttrB(u"auto")) return 0;
  if (C->HasAttribute(u"indexed")) {
    // 64 and 65 are the system's text and window colours: automatic.
    const Integer i = StrToInt(C->Attr(u"indexed"));
    if (i == 64 || i == 65) return 0;
    // The workbook's own palette goes first. Indexes past its end fall back to the default
    // palette, so a short custom list replaces only its leading entries.
    if (i >= 0 && i < Integer(FIndexedColors.size())) return FIndexedColors[size_t(i)];
    return DefaultPaletteColor(i);
  }
  if (C->HasAttribute(u"rgb")) return RGBValue(C->Attr(u"rgb"));
  if (C->HasAttribute(u"theme")) {
    String color = GetThemeColor(StrToInt(C->Attr(u"theme")));
    // Text that is not a plain word never reaches ParseColor and counts as automatic. The tint
    // works on the colour's text, so it has to come before the parse.
    if (!IsPlainCSSWord(color)) return 0;
    if (C->HasAttribute(u"tint")) color = ExcelTint(color, ParseFloat(C->Attr(u"tint")));
    return 0xFF000000u | ParseColor(color);
  }
  return 0;
}

// Each part comes whole from one node, either the cell format or its parent style. If the format
// applies a part but does not name it, the part keeps its default and the parent is not asked. The
// result is a plain default style when the workbook has no cell formats.
TExcelCellStyle TXLSXDocument::XFStyle(Integer Index) {
  TExcelCellStyle style;
  if (!FCellXfs) return style;
  THtXMLNode* xf = FCellXfs->GetNode(Index);
  // What a cell format does not apply comes from its cell style.
  THtXMLNode* parent = nullptr;
  const String parentId = xf->Attr(u"xfId");
  if (FCellStyleXfs && !parentId.empty()) parent = FCellStyleXfs->GetNode(StrToInt(parentId));
  // Null when neither names the part.
  auto from = [&](StringView Flag) { return XFApplies(xf, Flag) ? xf : parent; };
  // Turns a missing node into an empty string, which the readers below take as "leave the
  // defaults".
  auto attr = [](THtXMLNode* N, StringView Name) { return N ? N->Attr(Name) : String(); };

  const String fmtId = attr(from(u"applyNumberFormat"), u"numFmtId");
  if (!fmtId.empty()) {
    style.FNumFmtId = StrToInt(fmtId);
    style.FNumFmtCode = NumFmtCode(style.FNumFmtId);
  }
  ReadFont(attr(from(u"applyFont"), u"fontId"), style.FFont);
  ReadFill(attr(from(u"applyFill"), u"fillId"), style);
  ReadBorder(attr(from(u"applyBorder"), u"borderId"), style);
  if (THtXMLNode* a = from(u"applyAlignment")) ReadAlignment(a->NodebyName(u"alignment"), style);
  THtXMLNode* protection = from(u"applyProtection");
  if (THtXMLNode* p = protection ? protection->NodebyName(u"protection") : nullptr) {
    // A protection element without the locked attribute means locked, so only an explicit false
    // unlocks the cell.
    style.FLocked = !p->HasAttribute(u"locked") || p->GetAttrB(u"locked");
    style.FFormulaHidden = p->GetAttrB(u"hidden");
  }
  return style;
}

// An empty id or a missing borders list leaves the style's lines as they were. Children other than
// the four sides are passed over.
void TXLSXDocument::ReadBorder(const String& Id, TExcelCellStyle& Style) {
  THtXMLNode* borders = FSecondPart ? FSecondPart->NodebyName(u"borders") : nullptr;
  if (!borders || Id.empty()) return;
  THtXMLNode* border = borders->GetNode(StrToInt(Id));
  for (Integer i = 0; i < border->Count(); ++i) {
    THtXMLNode* side = border->Nodes(i);
    const String& tag = side->Tag();
    TExcelSide at;
    // The start and end names are read as left and right, whatever the sheet's direction.
    if (tag == u"left" || tag == u"start")
      at = esLeft;
    else if (tag == u"right" || tag == u"end")
      at = esRight;
    else if (tag == u"top")
      at = esTop;
    else if (tag == u"bottom")
      at = esBottom;
    else
      continue;
    TExcelBorderLine& line = Style.FBorders[at];
    line.FLine = ExcelLineByName(side->Attr(u"style"));
    // Automatic unless the side names a colour, so no earlier colour survives on a line that was
    // read again.
    line.FColor = 0;
    if (THtXMLNode* c = side->NodebyName(u"color")) line.FColor = ColorOf(c);
  }
}

void TXLSXDocument::ReadFont(const String& Id, TExcelFont& Font) {
  if (!FFonts || Id.empty()) return;
  ReadFontNode(FFonts->GetNode(StrToInt(Id)), Font);
}

void TXLSXDocument::ReadFontNode(THtXMLNode* AFont, TExcelFont& Font) {
  // The font is reset first, so only the node's own children count and nothing is merged with what
  // the caller passed in.
  Font = TExcelFont();
  for (Integer i = 0; i < AFont->Count(); ++i) {
    THtXMLNode* c = AFont->Nodes(i);
    const String& tag = c->Tag();
    const String val = c->Attr(u"val");
    // For example, u without val gives a single underline, val "none" gives no underline, and any
    // value starting with "double" gives a double one.
    const bool on = !IsOffValue(val);
    if (tag == u"b")
      Font.FBold = on;
    else if (tag == u"i")
      Font.FItalic = on;
    else if (tag == u"strike")
      Font.FStrike = on;
    else if (tag == u"shadow")
      Font.FShadow = on;
    else if (tag == u"u")
      Font.FUnderline = !on ? euNone : val.starts_with(u"double") ? euDouble : euSingle;
    else if (tag == u"sz")
      Font.FSize = std::clamp(ParseFloat(val), 0.0, 4096.0);
    else if (tag == u"name" || tag == u"rFont")  // a rich-text run names its font so
      Font.FName = val;
    else if (tag == u"color")
      Font.FColor = ColorOf(c);
    else if (tag == u"vertAlign")
      Font.FScript = val == u"superscript" ? esSuper : val == u"subscript" ? esSub : esNone;
  }
}

void TXLSXDocument::ReadFill(const String& Id, TExcelCellStyle& Style) {
  if (!FFills || Id.empty()) return;
  THtXMLNode* fill = FFills->GetNode(StrToInt(Id));
  // Pattern 0 is no fill and 1 is solid, where FPatternColor is the colour that paints.
  Style.FPattern = 0;
  Style.FPatternColor = Style.FBackColor = 0;
  if (THtXMLNode* gradient = fill->NodebyName(u"gradientFill")) {
    // A gradient shows as its first colour.
    if (THtXMLNode* stop = gradient->NodebyName(u"stop"))
      if (THtXMLNode* c = stop->NodebyName(u"color")) {
        Style.FPattern = 1;
        Style.FPatternColor = ColorOf(c);
      }
    return;
  }
  // Without a patternFill child the colours are looked for directly under the fill node.
  if (THtXMLNode* pattern = fill->NodebyName(u"patternFill")) fill = pattern;
  THtXMLNode* fore = fill->NodebyName(u"fgColor");
  THtXMLNode* back = fill->NodebyName(u"bgColor");
  if (fore) Style.FPatternColor = ColorOf(fore);
  if (back) Style.FBackColor = ColorOf(back);
  // Without a pattern type, colours of their own paint as a solid fill.
  if (fill->HasAttribute(u"patternType"))
    Style.FPattern = ExcelPatternByName(fill->Attr(u"patternType"));
  else if (fore || back)
    Style.FPattern = 1;
  // A solid fill paints with the pattern colour, so a lone background colour is copied there. With
  // only bgColor FFFFFF00 and no patternType, FPattern becomes 1 and both colours end up the same
  // opaque yellow.
  if (Style.FPattern == 1 && !fore && back) Style.FPatternColor = Style.FBackColor;
}

void TXLSXDocument::ReadAlignment(THtXMLNode* Node, TExcelCellStyle& Style) {
  if (!Node) return;
  Style.FHAlign = ExcelHAlignByName(Node->Attr(u"horizontal"));
  Style.FVAlign = ExcelVAlignByName(Node->Attr(u"vertical"));
  Style.FWrap = Node->GetAttrB(u"wrapText");
  const String indent = Node->Attr(u"indent");
  // Clamped before rounding, so a huge number cannot overflow the integer: 300 becomes 250.
  if (!indent.empty()) Style.FIndent = Integer(Round(std::clamp(ParseFloat(indent), 0.0, 250.0)));
}

// Uses the style already held in FCellStyles when the index falls inside it, and otherwise builds
// the style from the XML on the spot.
void TXLSXDocument::XFToCSS(Integer Index, TCSSStyleSet& Set) {
  if (Index >= 0 && Index < Integer(FCellStyles.size()))
    ExcelCellStyleToCSS(FCellStyles[size_t(Index)], Set);
  else if (FCellXfs)
    ExcelCellStyleToCSS(XFStyle(Index), Set);
}

// Like the three methods after it, reads one part into a fresh style and converts just that part,
// so an empty id yields what a default style yields.
void TXLSXDocument::BorderToCSS(const String& Id, TCSSStyleSet& Set) {
  TExcelCellStyle style;
  ReadBorder(Id, style);
  ExcelBordersToCSS(style, Set);
}

void TXLSXDocument::FontToCSS(const String& Id, TCSSStyleSet& Set) {
  TExcelFont font;
  ReadFont(Id, font);
  ExcelFontToCSS(font, Set);
}

void TXLSXDocument::FillToCSS(const String& Id, TCSSStyleSet& Set) {
  TExcelCellStyle style;
  ReadFill(Id, style);
  ExcelFillToCSS(style, Set);
}

void TXLSXDocument::AlignmentToCSS(THtXMLNode* Node, TCSSStyleSet& Set) {
  TExcelCellStyle style;
  ReadAlignment(Node, style);
  ExcelAlignmentToCSS(style, Set);
}

bool TXLSXDocument::IsCustomDateFormat(Integer FormatId) {
  // A built-in id is never custom, even when its code is a date. Only ids without a built-in code
  // are looked up in the workbook.
  if (!BuiltinFormat(FormatId, CellSettings).empty()) return false;
  return IsExcelDateCode(WorkbookFormatCode(FormatId));
}

void TXLSXDocument::ReadIndexedColors(THtXMLNode* Node) {
  FIndexedColors.clear();
  for (Integer i = 0; i < Node->Count(); ++i) {
    // An unreadable entry takes the default colour of its own position. Skipping it would shift
    // every later index.
    const String rgb = ExcelRGBText(Node->Nodes(i)->Attr(u"rgb"));
    FIndexedColors.push_back(rgb.empty() ? DefaultPaletteColor(i) : (ParseColor(rgb) | 0xFF000000u));
  }
}

String TXLSXDocument::IndexedColor(Integer Index) {
  // The same lookup order as in ColorOf, but giving the colour as text.
  if (Index >= 0 && Index < Integer(FIndexedColors.size())) return ColorToHTML(FIndexedColors[size_t(Index)]);
  return DefaultPaletteColorText(Index);
}
