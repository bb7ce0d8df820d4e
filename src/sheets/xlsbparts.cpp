// The binary record parts of an XLSB package: workbook and styles as the trees
// the XML path reads, shared strings into the table, worksheets straight into
// the current sheet.
#include <algorithm>
#include <cstring>

#include "convert/officeutils.h"
#include "core/numutils.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"
#include "sheets/cellstyle.h"
#include "sheets/excelformats.h"
#include "sheets/xlsxdocument.h"
#include "zip/zipfile.h"

namespace {

// The data of one record. Reads past its end give zeros, so a short record
// yields zero fields and never reaches the next record's bytes.
struct TXLSBFields {
  // Points into the part's buffer without owning it, so the fields are usable only while that
  // buffer lives, which covers the Handle call.
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;

  // Little-endian: bytes 34 12 (hex) give 0x1234. Pos moves on even past the end, so the fields
  // after a cut keep reading as zero. Count must not exceed 4, the width of the result.
  uint32_t Bytes(size_t Count) {
    uint32_t v = 0;
    for (size_t i = 0; i < Count; ++i, ++Pos)
      if (Pos < Size) v |= uint32_t(Data[Pos]) << (8 * i);
    return v;
  }
  uint8_t U8() { return uint8_t(Bytes(1)); }
  uint16_t U16() { return uint16_t(Bytes(2)); }
  uint32_t U32() { return Bytes(4); }
  Double F64() {
    // The low half is stored first; the two reads in this declaration run left to right.
    const uint64_t lo = U32(), hi = U32();
    const uint64_t bits = lo | hi << 32;
    Double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  // The character count is bounded by the bytes left in the record.
  String Text() {
    const uint32_t count = U32();
    // This count marks an absent string: four bytes are consumed and no characters follow.
    if (count == 0xFFFFFFFF) return String();
    const size_t left = Pos < Size ? (Size - Pos) / 2 : 0;
    const size_t n = std::min<size_t>(count, left);
    String s(n, u'\0');
    for (size_t i = 0; i < n; ++i) s[i] = Char(Data[Pos + 2 * i] | Data[Pos + 2 * i + 1] << 8);
    Pos += 2 * n;
    return s;
  }
};

// Walks the records of Bytes, calling Handle(type, fields) for each; every
// record ends at its declared size, clipped to the part.
template <class F>
void WalkXLSBRecords(const TBytes& Bytes, F&& Handle) {
  TBytesStream s(Bytes);
  s.SetPosition(0);
  Integer type = 0, size = 0;
  while (s.Position() < s.Size()) {
    if (!TXLSXDocument::ReadRecordHeader(s, type, size)) break;
    const size_t start = size_t(s.Position());
    // The header read cannot move past the end of the part, so the subtraction does not wrap. The
    // smaller value wins when a record claims more bytes than are left.
    const size_t len = std::min<size_t>(size_t(size), Bytes.size() - start);
    TXLSBFields f{Bytes.data() + start, len};
    Handle(type, f);
    // Moving to the record's end regardless of what Handle read lets handlers ignore types and
    // leave trailing fields unread.
    s.SetPosition(Int64(start + len));
  }
}

// Consumes exactly eight bytes whatever the colour type, which the border reader relies on when it
// skips a colour. The low bit of the first byte is dropped: 5 >> 1 is 2, an RGB colour. The bytes
// are stored red, green, blue, alpha but written alpha first, so 11 22 33 FF becomes "FF112233".
// Other types set no attribute.
void XLSBColorAttrs(TXLSBFields& F, THtXMLNode* Node) {
  const uint8_t flags = F.U8();
  const uint8_t index = F.U8();
  F.U16();  // tint
  const uint8_t r = F.U8(), g = F.U8(), b = F.U8(), a = F.U8();
  switch (flags >> 1) {
    case 1: Node->SetAttr(u"indexed", IntToStr(index)); break;
    case 2: Node->SetAttr(u"rgb", IntToHex(a, 2) + IntToHex(r, 2) + IntToHex(g, 2) + IntToHex(b, 2)); break;
    case 3: Node->SetAttr(u"theme", IntToStr(index)); break;
    default: break;
  }
}

// A cell number with at most six decimals, with the zero ahead of the point
// that a cell shows below 1 (the plain dotted writer leaves it out).
String XLSBNumberText(Double V) {
  String t = FloatToStrDot(V, 6);
  if (!t.empty() && t[0] == u'.') t.insert(0, 1, u'0');
  if (t.size() > 1 && t[0] == u'-' && t[1] == u'.') t.insert(1, 1, u'0');
  return t;
}

// Row and column numbers of the file, clamped to the sheet's limits.
Integer XLSBRow(uint32_t V) { return Integer(std::min<uint32_t>(V, kExcelMaxRows - 1)); }
Integer XLSBCol(uint32_t V) { return Integer(std::min<uint32_t>(V, kExcelMaxCols - 1)); }

// Cell (Row, Col) of the sheet; cells made for it carry XF 0, as a record
// stream has no "row's XF applies" cells.
TExcelCell& XLSBCell(TExcelSheet* Sheet, Integer Row, Integer Col) { return Sheet->GetCell(Row, Col, 0); }

}  // namespace

// Type and size are packed seven bits to a byte, low part first, with the high bit announcing
// another byte. Type bytes 9C 01 give 28 + 1 * 128 = 156, the sheet record of the workbook part.
// Size takes at most four bytes, so it stays below 2^28 and fits an Integer.
bool TXLSXDocument::ReadRecordHeader(TStream& S, Integer& Type, Integer& Size) {
  uint8_t b = 0;
  if (S.Read(&b, 1) != 1) return false;
  Type = b;
  if (b & 0x80) {
    uint8_t b2 = 0;
    if (S.Read(&b2, 1) != 1) return false;
    Type = (b & 0x7F) + (b2 & 0x7F) * 128;
  }
  Size = 0;
  for (int i = 0; i < 4; ++i) {
    if (S.Read(&b, 1) != 1) return false;
    Size |= Integer(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
  }
  return true;
}

String TXLSXDocument::ReadXLWideString(TStream& S) {
  uint32_t count = 0;
  S.ReadBuffer(&count, 4);
  if (count == 0xFFFFFFFF) return String();
  const Int64 left = (S.Size() - S.Position()) / 2;
  // Checked before the string is allocated, so a false count cannot reserve memory. Unlike
  // TXLSBFields::Text, which shortens the string, this raises.
  if (Int64(count) > left) throw EReadError(u"Stream read error");
  String s(count, u'\0');
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t c[2];
    S.ReadBuffer(c, 2);
    s[i] = Char(c[0] | c[1] << 8);
  }
  return s;
}

std::unique_ptr<THtXMLNode> TXLSXDocument::ReadBinaryPart(const String& PartName, TXLSBConverter Converter) {
  const Integer entry = FZip->IndexOf(PartName);
  // The placeholder tree lets the caller search for nodes and find none instead of meeting a null
  // pointer. A missing worksheet part thus leaves its sheet empty.
  if (entry < 0) return std::make_unique<THtXMLNode>(u"<dummy/>");
  TBytes bytes;
  FZip->Read(entry, bytes);
  return (this->*Converter)(bytes);
}

std::unique_ptr<THtXMLNode> TXLSXDocument::BinWorkbookToXML(const TBytes& Bytes) {
  auto tree = std::make_unique<THtXMLNode>(u"<workbook><sheets/></workbook>");
  THtXMLNode* sheets = tree->NodebyName(u"sheets");
  WalkXLSBRecords(Bytes, [&](Integer Type, TXLSBFields& F) {
    if (Type != 156) return;
    // The fields have no names or offsets, so they must be read in stored order, including the
    // ones not used.
    F.U32();  // visibility: hidden sheets are listed too
    const uint32_t tab = F.U32();
    const String rel = F.Text();
    const String name = F.Text();
    THtXMLNode* s = sheets->Add(u"sheet");
    s->SetAttr(u"sheetId", IntToStr(Int64(tab)));
    s->SetAttr(u"r:id", rel);
    s->SetAttr(u"name", name);
  });
  return tree;
}

std::unique_ptr<THtXMLNode> TXLSXDocument::BinStylesToXML(const TBytes& Bytes) {
  auto tree = std::make_unique<THtXMLNode>(
      u"<styleSheet><numFmts/><fonts/><fills/><borders/><cellStyleXfs/><cellXfs/><cellStyles/></styleSheet>");
  THtXMLNode* numFmts = tree->NodebyName(u"numFmts");
  THtXMLNode* fonts = tree->NodebyName(u"fonts");
  THtXMLNode* fills = tree->NodebyName(u"fills");
  THtXMLNode* borders = tree->NodebyName(u"borders");
  THtXMLNode* styleXfs = tree->NodebyName(u"cellStyleXfs");
  THtXMLNode* cellXfs = tree->NodebyName(u"cellXfs");
  // Destination of the next cell format record; records 617 and 626 below switch it between the
  // two tables.
  THtXMLNode* xfs = styleXfs;
  WalkXLSBRecords(Bytes, [&](Integer Type, TXLSBFields& F) {
    switch (Type) {
      case 43: {
        const uint16_t height = F.U16(), grbit = F.U16(), weight = F.U16();
        F.U16();
        const uint8_t underline = F.U8(), family = F.U8(), charset = F.U8();
        F.U8();
        // Fonts, fills, borders and formats are referred to by position, so each such record must
        // add exactly one element, even when its fields are cut short.
        THtXMLNode* font = fonts->Add(u"font");
        if (weight > 400) font->Add(u"b");
        if (grbit & 2) font->Add(u"i");
        if (grbit & 8) font->Add(u"strike");
        if (underline) font->Add(u"u");
        // The height is in twentieths of a point: 220 gives 11.
        font->Add(u"sz")->SetAttr(u"val", FloatToStrDot(height / 20.0, 2));
        XLSBColorAttrs(F, font->Add(u"color"));
        // The name follows the colour in the record, so it can be read only after XLSBColorAttrs
        // has consumed its eight bytes.
        font->Add(u"name")->SetAttr(u"val", F.Text());
        font->Add(u"family")->SetAttr(u"val", IntToStr(family));
        font->Add(u"charset")->SetAttr(u"val", IntToStr(charset));
        break;
      }
      case 44: {
        const uint16_t id = F.U16();
        THtXMLNode* n = numFmts->Add(u"numFmt");
        n->SetAttr(u"formatCode", F.Text());
        n->SetAttr(u"numFmtId", IntToStr(id));
        break;
      }
      case 45: {
        const uint32_t pattern = F.U32();
        THtXMLNode* p = fills->Add(u"fill")->Add(u"patternFill");
        if (pattern <= 18) p->SetAttr(u"patternType", ExcelPatternName(Byte(pattern)));
        // Pattern 0 leaves its colours unread, which is harmless because the walker moves to the
        // next record by size.
        if (pattern != 0) {
          XLSBColorAttrs(F, p->Add(u"fgColor"));
          XLSBColorAttrs(F, p->Add(u"bgColor"));
        }
        break;
      }
      case 46: {
        F.U8();
        THtXMLNode* border = borders->Add(u"border");
        static const char16_t* const kSides[] = {u"top", u"bottom", u"left", u"right", u"diagonal"};
        for (const char16_t* side : kSides) {
          const uint8_t dg = F.U8();
          F.U8();
          // The colour type is needed before deciding whether to add a colour, so its byte is read
          // ahead and Pos put back. Every path below then moves past the full eight bytes, or the
          // next side would be read from the wrong offset.
          const size_t colorAt = F.Pos;
          const uint8_t colorType = F.U8() >> 1;
          F.Pos = colorAt;
          if (dg == 0) {
            F.Pos += 8;
            continue;
          }
          THtXMLNode* n = border->Add(side);
          if (colorType == 0) {
            F.Pos += 8;
            continue;
          }
          XLSBColorAttrs(F, n->Add(u"color"));
          if (dg <= elSlantDashDot) n->SetAttr(u"style", ExcelLineName(TExcelLine(dg)));
        }
        break;
      }
      case 47: {
        F.U16();  // parent: XLSB cell formats apply no cell style
        const uint16_t fmt = F.U16(), font = F.U16(), fill = F.U16(), border = F.U16();
        F.U16();
        const uint16_t align = F.U16(), used = F.U16();
        THtXMLNode* xf = xfs->Add(u"xf");
        xf->SetAttr(u"numFmtId", IntToStr(fmt));
        xf->SetAttr(u"fontId", IntToStr(font));
        xf->SetAttr(u"fillId", IntToStr(fill));
        xf->SetAttr(u"borderId", IntToStr(border));
        THtXMLNode* a = xf->Add(u"alignment");
        static const char16_t* const kHorizontal[] = {nullptr, u"left", u"center", u"right", u"fill", u"justify",
                                                      nullptr, nullptr};
        static const char16_t* const kVertical[] = {u"top", u"center", u"bottom", u"justify", u"distribute",
                                                    nullptr, nullptr, nullptr};
        // Bits 0 to 2 select the horizontal and bits 3 to 5 the vertical alignment; 0x40 is
        // wrapping. For 0x4A that is 2 (center), 1 (center) and wrapped text. Masking with 7 keeps
        // the index inside the eight entries, and a null entry leaves the attribute out.
        if (const char16_t* h = kHorizontal[align & 7]) a->SetAttr(u"horizontal", h);
        if (const char16_t* v = kVertical[(align >> 3) & 7]) a->SetAttr(u"vertical", v);
        if (align & 0x40) a->SetAttr(u"wrapText", u"true");
        static const char16_t* const kApply[] = {u"applyNumberFormat", u"applyFont", u"applyAlignment",
                                                 u"applyBorder", u"applyFill"};
        // In a cell style format a set bit means the part is not applied: used = 2 omits applyFont
        // alone. Formats in cellXfs get all five flags whatever the bits say.
        for (int i = 0; i < 5; ++i)
          if (!(used & (1 << i)) || xfs == cellXfs) xf->SetAttr(kApply[i], u"1");
        break;
      }
      case 617: xfs = cellXfs; break;
      case 626: xfs = styleXfs; break;
      default: break;
    }
  });
  return tree;
}

void TXLSXDocument::ReadSharedStringsBin() {
  const Integer entry = FZip->IndexOf(u"xl/sharedStrings.bin");
  if (entry < 0) return;
  TBytes bytes;
  FZip->Read(entry, bytes);
  WalkXLSBRecords(bytes, [&](Integer Type, TXLSBFields& F) {
    // Each string record appends one entry, even an empty one, because cells name strings by their
    // position in this table. Parse clears the table beforehand and fills it before the sheets are
    // read.
    if (Type != 19) return;
    F.U8();
    FSST.push_back({F.Text(), false});
  });
}

std::unique_ptr<THtXMLNode> TXLSXDocument::BinSheetToModel(const TBytes& Bytes) {
  TExcelSheet* sheet = FCurrentSheet;
  // Row of the cell records that follow. They carry a column but no row, so the latest row header
  // decides.
  Integer row = -1;
  WalkXLSBRecords(Bytes, [&](Integer Type, TXLSBFields& F) {
    if (Type <= 11 || Type == 62) {
      if (Type == 0) {
        row = XLSBRow(F.U32());
        F.U32();
        const uint16_t height = F.U16();
        // Twips to pixels at 15 to the pixel: a height of 300 gives 20.
        TExcelSheet::SetRowHeightPx(sheet->Row(row), Integer(Round(height / 15.0)));
        return;
      }
      // Cells before any row header have no row to go to.
      if (row < 0) return;
      const Integer col = XLSBCol(F.U32());
      TExcelCell& cell = XLSBCell(sheet, row, col);
      cell.FXF = Word(F.U32() & 0xFFFF);
      switch (Type) {
        case 2: {
          const uint32_t rk = F.U32();
          cell.FKind = ekNumber;
          const Double v = ExcelRKValue(rk);
          // The two low bits of an RK number are flags; the value 2 means a plain integer in the
          // upper 30 bits. For rk = 42, 42 & 3 is 2 and 42 >> 2 gives "10", with no trip through
          // floating point. The signed shift keeps negative numbers negative.
          cell.FText = (rk & 3) == 2 ? IntToStr(int32_t(rk) >> 2) : XLSBNumberText(v);
          cell.FValue = v;
          break;
        }
        // Types 8 to 11 are formula cells. Their cached result stands where the constant types
        // hold their value, so both share a branch and the formula bytes after it stay unread.
        case 3: case 11:
          cell.FKind = ekError;
          cell.FText = ExcelErrorText(F.U8());
          break;
        case 4: case 10: {
          cell.FKind = ekBoolean;
          const uint8_t b = F.U8();
          if (b == 0) cell.FText = u"FALSE";
          if (b == 1) cell.FText = u"TRUE";
          break;
        }
        case 5: case 9:
          cell.FKind = ekNumber;
          cell.FValue = F.F64();
          cell.FText = XLSBNumberText(cell.FValue);
          break;
        case 6: case 8: cell.FText = F.Text(); break;
        case 7: {
          const uint32_t i = F.U32();
          if (i < FSST.size()) {
            cell.FText = FSST[i].FText;
            // One long shared string can be named by many tiny records, so each copy is counted
            // here. An index past the table leaves the cell's text empty.
            sheet->SpendText(cell.FText);
          }
          break;
        }
        case 62:
          F.U8();
          cell.FText = F.Text();
          break;
        // A blank cell, type 1, ends here with just its format index set.
        default: break;
      }
      return;
    }
    switch (Type) {
      case 60: {
        TExcelColRange r;
        r.FFirst = XLSBCol(F.U32());
        r.FLast = XLSBCol(F.U32());
        // The width is in 1/256 of a character, at 7 pixels a character: 2560 gives 70. The ranges
        // are only collected here; Parse applies them once the sheet has been read.
        r.FWidth = Single(F.U32() / 256.0 * 7);
        r.FXF = Integer(F.U32() & 0xFFFF);
        r.FHidden = F.U16() & 1;
        sheet->FColRanges.push_back(r);
        break;
      }
      case 148: {
        // Skips the first three numbers of the used range to reach its last column. Last column 3
        // makes 4 columns of 64 pixels.
        F.U32(), F.U32(), F.U32();
        sheet->GrowCols(XLSBCol(F.U32()) + 1, 64);
        break;
      }
      case 176: {
        // As in XML worksheets: a range starts in a row read already and
        // covers the rows that exist, so a claimed range builds no grid.
        const Integer r1 = XLSBRow(F.U32());
        Integer r2 = XLSBRow(F.U32());
        const Integer c1 = XLSBCol(F.U32()), c2 = XLSBCol(F.U32());
        if (r1 >= sheet->RowCount()) break;
        r2 = std::min(r2, sheet->RowCount() - 1);
        if (r2 < r1 || c2 < c1) break;
        sheet->CheckRange(r2 - r1 + 1, c2 - c1 + 1);
        // The anchor is finished before the loop, since making the covered cells may grow the
        // storage this reference points into. For A1:B2 the anchor gets spans of 2 and 2, and the
        // other three cells are marked covered.
        TExcelCell& top = XLSBCell(sheet, r1, c1);
        top.FColSpan = Word(c2 - c1 + 1);
        top.FRowSpan = r2 - r1 + 1;
        for (Integer r = r1; r <= r2; ++r)
          for (Integer c = c1; c <= c2; ++c)
            if (r != r1 || c != c1) XLSBCell(sheet, r, c).FCovered = true;
        break;
      }
      case 485: {
        F.U32(), F.U16();
        sheet->FDefRowHeight = TwipsToPixels(F.U16());
        break;
      }
      default: break;
    }
  });
  // The content went straight into the sheet, so there is no tree to return; Parse ignores the
  // result.
  return nullptr;
}
