// The cell formats of a binary workbook in the cell-style model: each XF record
// with its FONT record, its XFEXT colours and, for what a cell format leaves to
// its style, the parent style XF.
#include "core/colors.h"
#include "css/stylesets.h"
#include "sheets/excelcolors.h"
#include "sheets/exceldocument.h"

namespace {

// The fields of an XF record that the style sheet uses, from either layout.
struct TBiffXF {
  Integer Font = 0;
  Integer Format = 0;
  Integer Parent = 0;
  bool Cell = true;  // a cell format, not a style
  bool Locked = false;
  bool Hidden = false;
  // Which groups a cell format sets itself (number format, font, alignment,
  // borders, fill, protection); the rest come from its style.
  Integer Used = 0x3F;
  Integer HAlign = 0;
  bool Wrap = false;
  Integer VAlign = 0;
  Integer Indent = 0;
  Integer Styles[4] = {};  // left, right, top, bottom
  Integer Colors[4] = {};
  bool HasExt = false;
  Integer Pattern = 0;
  Integer FillColor = 0;
  Integer BackColor = 0;
};

TBiffXF DecodeXF(const TExcelRecord& R, bool BIFF8) {
  TBiffXF x;
  x.Font = R.W(0);
  x.Format = R.W(2);
  const Word type = R.W(4);
  x.Locked = (type & 1) != 0;
  x.Hidden = (type & 2) != 0;
  x.Cell = (type & 4) == 0;
  x.Parent = type >> 4;
  x.Used = (BIFF8 ? R.B(9) : R.B(7)) >> 2;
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
    x.BackColor = (R.W(18) >> 7) & 0x7F;
  } else {
    // Excel 5 packs fill and bottom border into one word and the other sides
    // into the next; it has no indent and no XFEXT.
    const Cardinal fill = R.D(8);
    const Cardinal sides = R.D(12);
    x.FillColor = fill & 0x7F;
    x.BackColor = (fill >> 7) & 0x7F;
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

}  // namespace

Cardinal TExcelDocument::PaletteColor(Integer Index) const {
  if (Index >= 8 && Index < 8 + Integer(FPalette.size())) return FPalette[size_t(Index - 8)];
  return DefaultPaletteColor(Index);
}

String TExcelDocument::GetColorText(Integer Index) const {
  const Cardinal c = PaletteColor(Index);
  return c ? ColorToHTML(c) : String();
}

void TExcelDocument::XFRecordToCSS(Integer Index, TCSSStyleSet& Set) const {
  if (!GetXFRecord(Index) && (Index < 0 || Index >= Integer(FCellStyles.size()))) return;
  ExcelCellStyleToCSS(Index < Integer(FCellStyles.size()) ? FCellStyles[size_t(Index)] : XFStyle(Index), Set);
}

void TExcelDocument::FontRecordToCSS(const TExcelRecord& Rec, TCSSStyleSet& Set) const {
  ExcelFontToCSS(FontRecord(Rec), Set);
}

TExcelCellStyle TExcelDocument::XFStyle(Integer Index) const {
  TExcelCellStyle style;
  const TExcelRecord* rec = GetXFRecord(Index);
  if (!rec) return style;
  const TBiffXF own = DecodeXF(*rec, FIsBIFF8);
  // A cell format takes what it does not set itself from its style; a parent
  // that is no style gives nothing.
  const TExcelRecord* parentRec = own.Cell && own.Parent != Index ? GetXFRecord(own.Parent) : nullptr;
  const TBiffXF parent = parentRec ? DecodeXF(*parentRec, FIsBIFF8) : own;
  if (parent.Cell) parentRec = nullptr;
  auto from = [&](Integer Group) -> const TBiffXF& { return parentRec && !(own.Used & Group) ? parent : own; };
  auto color = [&](Integer I) { return I >= 64 ? Cardinal(0) : PaletteColor(I); };

  const TBiffXF& fmt = from(1);
  style.FNumFmtId = fmt.Format;
  style.FNumFmtCode = BuiltinFormat(fmt.Format, CellSettings);
  if (style.FNumFmtCode.empty())
    if (const auto it = FFormats.find(fmt.Format); it != FFormats.end()) style.FNumFmtCode = it->second;

  if (const TExcelRecord* font = FindFont(from(2).Font)) style.FFont = FontRecord(*font);

  const TBiffXF& align = from(4);
  style.FHAlign = TExcelHAlign(align.HAlign);
  style.FVAlign = align.VAlign <= evDistributed ? TExcelVAlign(align.VAlign) : evBottom;
  style.FWrap = align.Wrap;
  style.FIndent = align.Indent;

  const TBiffXF& border = from(8);
  for (Integer k = 0; k < 4; ++k) {
    const Integer line = border.Styles[k];
    style.FBorders[k].FLine = line <= elSlantDashDot ? TExcelLine(line) : elNone;
    style.FBorders[k].FColor = color(border.Colors[k]);
  }

  const TBiffXF& fill = from(16);
  style.FPattern = Byte(fill.Pattern <= 18 ? fill.Pattern : 0);
  style.FPatternColor = color(fill.FillColor);
  style.FBackColor = color(fill.BackColor);
  // The extension's colour replaces the palette's for the fill it belongs to.
  const Integer fillIndex = &fill == &own ? Index : own.Parent;
  if (fill.HasExt) {
    if (const TExcelRecord* ext = FindXFExt(fillIndex)) {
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
            style.FPatternColor = DefaultPaletteColor(Integer(value & 0x7FFFFFFF));
          } else if (colorType == 2) {
            style.FPatternColor = 0xFF000000u | (value & 0xFF) << 16 | (value & 0xFF00) | ((value >> 16) & 0xFF);
          } else if (colorType == 3 && value < FThemeColors.size()) {
            const String theme = ColorToHTML(FThemeColors[value]);
            style.FPatternColor = 0xFF000000u | ParseColor(tint == 0 ? theme : ExcelTint(theme, tint / 10000.0));
          }
        }
        at += size;
      }
    }
  }

  const TBiffXF& protection = from(32);
  style.FLocked = protection.Locked;
  style.FFormulaHidden = protection.Hidden;
  return style;
}

TExcelFont TExcelDocument::FontRecord(const TExcelRecord& Rec) const {
  TExcelFont f;
  f.FSize = Rec.W(0) / 20.0;
  const Word options = Rec.W(2);
  f.FItalic = (options & 2) != 0;
  f.FStrike = (options & 8) != 0;
  f.FShadow = (options & 32) != 0;
  const Integer color = Rec.W(4);
  f.FColor = color >= 64 ? 0 : PaletteColor(color);
  f.FBold = Rec.W(6) >= 700;
  switch (Rec.B(10)) {
    case 0: break;
    case 2: case 0x22: f.FUnderline = euDouble; break;
    default: f.FUnderline = euSingle; break;
  }
  switch (Rec.W(8)) {
    case 1: f.FScript = esSuper; break;
    case 2: f.FScript = esSub; break;
    default: break;
  }
  const Integer count = Rec.B(14);
  String& name = f.FName;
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
  return f;
}
