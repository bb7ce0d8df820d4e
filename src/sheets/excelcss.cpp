// The style sheet of a binary workbook: one rule per XF record, from the XF, its
// parent style, its XFEXT colours and its FONT record.
#include "convert/officeutils.h"
#include "core/colors.h"
#include "core/faststring.h"
#include "css/stylesets.h"
#include "rtl/codepages.h"
#include "sheets/excelcolors.h"
#include "sheets/exceldocument.h"

namespace {

// The fields of an XF record that the style sheet uses, from either layout.
struct TBiffXF {
  Integer Font = 0;
  Integer Parent = 0;
  Integer HAlign = 0;
  bool Wrap = false;
  Integer VAlign = 0;
  Integer Indent = 0;
  Integer Styles[4] = {};  // left, right, top, bottom
  Integer Colors[4] = {};
  bool HasExt = false;
  Integer Pattern = 0;
  Integer FillColor = 0;
};

TBiffXF DecodeXF(const TExcelRecord& R, bool BIFF8) {
  TBiffXF x;
  x.Font = R.W(0);
  x.Parent = R.W(4) >> 4;
  const Byte align = R.B(6);
  x.HAlign = align & 7;
  x.Wrap = (align & 8) != 0;
  x.VAlign = (align >> 4) & 7;
  if (BIFF8) {
    x.Indent = R.B(8) & 15;
    x.Styles[0] = R.B(10) & 15;
    x.Styles[1] = R.B(10) >> 4;
    x.Styles[2] = R.B(11) & 15;
    x.Styles[3] = R.B(11) >> 4;
    const Word sides = R.W(12);
    const Cardinal more = R.D(14);
    x.Colors[0] = sides & 0x7F;
    x.Colors[1] = (sides >> 7) & 0x7F;
    x.Colors[2] = more & 0x7F;
    x.Colors[3] = (more >> 7) & 0x7F;
    x.HasExt = (more >> 25) & 1;
    x.Pattern = Integer(more >> 26);
    x.FillColor = R.W(18) & 0x7F;
  } else {
    // Excel 5 packs fill and bottom border into one word and the other sides
    // into the next; it has no indent and no XFEXT.
    const Cardinal fill = R.D(8);
    const Cardinal sides = R.D(12);
    x.FillColor = fill & 0x7F;
    x.Pattern = (fill >> 16) & 0x3F;
    x.Styles[3] = (fill >> 22) & 7;
    x.Colors[3] = (fill >> 25) & 0x7F;
    x.Styles[2] = sides & 7;
    x.Styles[0] = (sides >> 3) & 7;
    x.Styles[1] = (sides >> 6) & 7;
    x.Colors[2] = (sides >> 9) & 0x7F;
    x.Colors[0] = (sides >> 16) & 0x7F;
    x.Colors[1] = (sides >> 23) & 0x7F;
  }
  return x;
}

const char16_t* const kBiffSides[4] = {u"left", u"right", u"top", u"bottom"};

// The border shorthand of a line style, and its style and width words; null
// for styles without one.
bool BiffLine(Integer Style, const char16_t*& Kind, const char16_t*& Width) {
  switch (Style) {
    case 1: Kind = u"solid"; Width = u"1px"; return true;
    case 2: Kind = u"solid"; Width = u"2px"; return true;
    case 3: Kind = u"dashed"; Width = u"1px"; return true;
    case 4: Kind = u"dotted"; Width = u"1px"; return true;
    case 5: Kind = u"solid"; Width = u"3px"; return true;
    default: return false;
  }
}

}  // namespace

String TExcelDocument::GetColorText(Integer Index) const {
  if (Index >= 8 && Index < 8 + Integer(FPalette.size())) return ColorToHTML(FPalette[size_t(Index - 8)]);
  return DefaultPaletteColorText(Index);
}

String TExcelDocument::GetCSS() {
  TFastString s(65535);
  s.Add(u".sheet {font-size: 11px; min-width: 210mm; padding: 16px; margin: 16px; vertical-align: top;} "
        u".sheettable td{white-space:pre-wrap;position:relative;overflow:hidden;vertical-align: bottom;"
        u"word-break:break-word}.sheettable .xp{white-space:pre;overflow:visible}.sheettable .xr{text-align:right}"
        u".sheettable .xhp{overflow:hidden;white-space:pre}.sheettable .xhr{text-align:right}"
        u".sheettable .xhpr{white-space:pre;text-align:right}"
        u".sheettable .xpr{white-space:pre;overflow:visible;text-align:right}");
  TCSSStyleSet set;
  std::vector<Integer> marks(FXFRecords.size(), -1);
  for (Integer i = 0; i < Integer(FXFRecords.size()); ++i) {
    set.Clear();
    ApplyXF(i, set, marks, i);
    s.Add(u".sheettable .x").AddInt(i).AddChar(u'{').Add(set.AsString()).AddChar(u'}').Add2Char(u'\r', u'\n');
  }
  return s.AsString();
}

void TExcelDocument::XFRecordToCSS(Integer Index, TCSSStyleSet& Set) {
  std::vector<Integer> marks(FXFRecords.size(), -1);
  ApplyXF(Index, Set, marks, Index);
}

void TExcelDocument::ApplyXF(Integer Index, TCSSStyleSet& Set, std::vector<Integer>& Marks, Integer Stamp) {
  // The parent chain, the cell's XF first; a chain that comes back to an XF
  // already on it ends there. Parents apply first, so the XF's own settings win.
  // Workbooks chain a cell format to one style: a damaged file's longer chains
  // are cut so that the rules stay linear in the records.
  constexpr size_t kMaxChain = 64;
  std::vector<Integer> chain;
  for (Integer i = Index; GetXFRecord(i) && Marks[size_t(i)] != Stamp && chain.size() < kMaxChain;) {
    Marks[size_t(i)] = Stamp;
    chain.push_back(i);
    const Integer parent = DecodeXF(*GetXFRecord(i), FIsBIFF8).Parent;
    if (parent == 0 || parent == i) break;
    i = parent;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) ApplyOneXF(*it, Set);
}

void TExcelDocument::ApplyOneXF(Integer Index, TCSSStyleSet& Set) {
  const TBiffXF x = DecodeXF(*GetXFRecord(Index), FIsBIFF8);

  switch (x.HAlign) {
    case 2: Set.SetValue(u"text-align", u"center"); break;
    case 3: Set.SetValue(u"text-align", u"right"); break;
    case 4: Set.SetValue(u"text-align", u"center;"); break;
    case 5: Set.SetValue(u"text-align", u"justify"); break;
    default: break;
  }
  Set.SetValue(u"white-space", x.Wrap ? u"pre-wrap" : u"nowrap");
  switch (x.VAlign) {
    case 0: Set.SetValue(u"vertical-align", u"top"); break;
    case 1: Set.SetValue(u"vertical-align", u"middle"); break;
    case 2: Set.SetValue(u"vertical-align", u"bottom"); break;
    default: break;
  }
  if (x.Indent != 0) Set.SetValue(u"padding-left", IntToStr(x.Indent * 10) + u"px");

  Integer colors[4];
  for (Integer k = 0; k < 4; ++k) colors[k] = x.Colors[k] & 0x3F;
  const char16_t* kind = nullptr;
  const char16_t* width = nullptr;
  bool same = true;
  for (Integer k = 1; k < 4; ++k) same = same && x.Styles[k] == x.Styles[0] && colors[k] == colors[0];
  if (same) {
    if (BiffLine(x.Styles[0], kind, width))
      Set.SetValue(u"border", String(kind) + u" " + width + u" " + GetColorText(colors[0]));
  } else {
    for (Integer k = 0; k < 4; ++k) {
      const String side = String(u"border-") + kBiffSides[k];
      if (BiffLine(x.Styles[k], kind, width)) {
        Set.SetValue(side + u"-style", kind);
        Set.SetValue(side + u"-width", width);
      }
      if (x.Styles[k] > 0) Set.SetValue(side + u"-color", u"black");
    }
    for (Integer k = 0; k < 4; ++k)
      if (colors[k] != 0) Set.SetValue(String(u"border-") + kBiffSides[k] + u"-color", GetColorText(colors[k]));
  }

  if ((x.Pattern & 0x1F) != 0) Set.SetValue(u"background-color", GetColorText(x.FillColor));

  if (x.HasExt) {
    if (const TExcelRecord* ext = FindXFExt(Index)) {
      const Integer count = ext->W(18);
      Integer at = 20;
      for (Integer k = 0; k < count && at + 4 <= ext->FLength; ++k) {
        const Integer type = ext->W(at);
        const Integer size = ext->W(at + 2);
        if (size < 4) break;
        if (type == 4) {
          const Integer colorType = ext->W(at + 4);
          const Integer tint = int16_t(ext->W(at + 6));
          const Cardinal value = ext->D(at + 8);
          if (colorType == 1) {
            Set.SetValue(u"background-color", DefaultPaletteColorText(Integer(value & 0x7FFFFFFF)));
          } else if (colorType == 2) {
            Set.SetValue(u"background-color", ColorToHTML(0xFF000000u | (value & 0xFF) << 16 | (value & 0xFF00) |
                                                          ((value >> 16) & 0xFF)));
          } else if (colorType == 3 && value < FThemeColors.size()) {
            const String theme = ColorToHTML(FThemeColors[value]);
            Set.SetValue(u"background-color", tint == 0 ? theme : ExcelTint(theme, tint / 10000.0));
          }
        }
        at += size;
      }
    }
  }

  if (const TExcelRecord* font = FindFont(x.Font)) FontRecordToCSS(*font, Set);
}

void TExcelDocument::FontRecordToCSS(const TExcelRecord& Rec, TCSSStyleSet& Set) {
  Set.SetValue(u"font-size", IntToStr(TwipsToPixels(Rec.W(0))) + u"px");
  const Word options = Rec.W(2);
  if (options & 2) Set.SetValue(u"font-style", u"italic");
  if (options & 8) Set.SetValue(u"text-decoration", u"line-through");
  if (options & 32) Set.SetValue(u"text-shadow", u"2px 2px 2px #555");
  const String color = GetColorText(Rec.W(4));
  if (!color.empty()) Set.SetValue(u"color", color);
  if (Rec.W(6) >= 700) Set.SetValue(u"font-weight", u"bold");
  if (Rec.B(10) != 0) Set.SetValue(u"text-decoration", u"underline");
  switch (Rec.W(8)) {
    case 1: Set.SetValue(u"vertical-align", u"super"); break;
    case 2: Set.SetValue(u"vertical-align", u"sub"); break;
    default: break;
  }
  const Integer count = Rec.B(14);
  String name;
  if (FIsBIFF8) {
    if (Rec.B(15) & 1) {
      for (Integer k = 0; k < count && 16 + 2 * k + 1 < Rec.FLength; ++k) name.push_back(Char(Rec.W(16 + 2 * k)));
    } else {
      for (Integer k = 0; k < count && 16 + k < Rec.FLength; ++k) name.push_back(Char(Rec.B(16 + k)));
    }
  } else {
    for (Integer k = 0; k < count && 15 + k < Rec.FLength; ++k) {
      const Byte b = Rec.B(15 + k);
      name.push_back(b < 0x80 ? Char(b) : u'?');
    }
  }
  // The name goes out as a CSS string: nothing in it can end the rule.
  if (!name.empty()) Set.SetValue(u"font-family", ExcelCSSString(name));
}
