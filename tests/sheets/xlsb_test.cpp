// XLSB packages: the record primitives, the record converters on streams
// written by a small record writer, and one workbook written both as XLSB and
// as XLSX giving the same sheets and style rules.
#include <cmath>
#include <cstring>
#include <functional>

#include "core/xmlnode.h"
#include "draw/docconverter.h"
#include "sheetstest.h"

namespace {

// A record stream writer for the tests.
struct TXLSBWriter {
  // Holds the finished records, each with its header, ready to be used as a part.
  std::string Out;
  // Holds the body of the record being written. End needs it complete, because the size goes
  // before the body.
  std::string Data;

  // Keeps the low eight bits, so the wider writers can pass a shifted value without masking it.
  // Returning *this lets the calls be chained.
  TXLSBWriter& U8(uint32_t V) { return Data += char(V & 0xFF), *this; }
  // The low byte goes first: 0x0102 is written as 02 01. U32 and F64 keep the same order by
  // writing their low half first.
  TXLSBWriter& U16(uint32_t V) { return U8(V).U8(V >> 8); }
  TXLSBWriter& U32(uint32_t V) { return U16(V).U16(V >> 16); }
  TXLSBWriter& F64(double V) {
    uint64_t b;
    // Copies the bits of the double unchanged; a cast would convert the value to a whole number.
    std::memcpy(&b, &V, 8);
    return U32(uint32_t(b)).U32(uint32_t(b >> 32));
  }
  // Writes a 32-bit count of UTF-16 units and then the units, with no end mark: "ab" takes 4 + 4 =
  // 8 bytes.
  TXLSBWriter& Str(const std::u16string& S) {
    U32(uint32_t(S.size()));
    for (char16_t c : S) U16(c);
    return *this;
  }
  // Colour of type Type (1 indexed, 2 RGB, 3 theme).
  TXLSBWriter& Color(int Type, int Index, uint32_t RGB = 0) {
    // Always eight bytes. The type sits above the lowest bit, so type 2 is written as 5, and the
    // last byte is the alpha: 0x123456 is read back as FF123456.
    return U8(Type << 1 | 1).U8(Index).U16(0).U8(RGB >> 16).U8(RGB >> 8).U8(RGB).U8(0xFF);
  }
  // Ends the record of Type holding the data written since the last one.
  TXLSBWriter& End(uint32_t Type) {
    // Types from 128 on take two bytes, seven bits in each, the low ones first with the top bit
    // set. 133 gives 85 01: 133 & 0x7F is 5, plus 0x80, and 133 >> 7 is 1.
    if (Type < 128) {
      Out += char(Type);
    } else {
      Out += char((Type & 0x7F) | 0x80);
      Out += char(Type >> 7);
    }
    size_t n = Data.size();
    // The size uses the same seven-bit groups, with the top bit set while more follow: 128 becomes
    // 80 01. The loop tests at its end so that an empty record still gets its size byte 0.
    do {
      Out += char((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
      n >>= 7;
    } while (n);
    Out += Data;
    // The next record starts empty; without this it would repeat the bytes of the one before.
    Data.clear();
    return *this;
  }
  // The body is 17 bytes and ends with a count of 0 column spans. Heights are in twips, twenty to
  // a point, so the default 300 is 15 points.
  TXLSBWriter& Row(uint32_t R, uint32_t HeightTwips = 300) {
    return U32(R).U32(0).U16(HeightTwips).U8(0).U8(0).U8(0).U32(0).End(0);
  }
  // Writes just the start common to the cell records. The caller adds the value and calls End with
  // the type that fits it. The row is not named, so a cell belongs to the last row header before
  // it.
  TXLSBWriter& Cell(uint32_t Col, uint32_t XF) { return U32(Col).U32(XF); }
};

TBytes XLSBBytes(const std::string& S) { return TBytes(S.begin(), S.end()); }

class XLSBTest : public SheetsTest {
 protected:
  // A one-sheet XLSB package whose worksheet is the record stream Sheet.
  static std::unique_ptr<TXLSXDocument> LoadSheet(const std::string& Sheet) {
    TXLSBWriter wb;
    // Record 156 describes a sheet: a leading number, the sheet id, the relation id and the name.
    // The relation id must be the Id in the .rels part, which is XML in a binary workbook too.
    wb.U32(0).U32(1).Str(u"rId1").Str(u"S").End(156);
    return Load({{"xl/workbook.bin", wb.Out},
                 {"xl/_rels/workbook.bin.rels",
                  "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.bin\"/></Relationships>"},
                 {"xl/worksheets/sheet1.bin", Sheet}});
  }
};

TEST_F(XLSBTest, RecordPrimitives) {
  struct TCase {
    // The strings are built with their lengths because some contain zero bytes, where a plain
    // literal would end. In the third case 9C 00 is 28 + 0, and the size stops after four bytes of
    // seven bits, 0x0FFFFFFF, leaving the fifth byte unread.
    std::string Bytes;
    bool Ok;
    Integer Type, Size;
  } cases[] = {
      {std::string("\x85\x01\x80\x01", 4), true, 133, 128},
      {std::string("\x00\x11", 2), true, 0, 17},
      {std::string("\x9C\x00\xFF\xFF\xFF\xFF\x7F", 7), true, 28, 0x0FFFFFFF},
      {std::string("\x85", 1), false, 0, 0},
      {std::string("\x05\x80", 2), false, 0, 0},
  };
  for (const TCase& c : cases) {
    TBytesStream s(XLSBBytes(c.Bytes));
    s.SetPosition(0);
    Integer type = 0, size = 0;
    // The two failing cases end where the top bit promises another byte, one in the type and one
    // in the size.
    ASSERT_EQ(TXLSXDocument::ReadRecordHeader(s, type, size), c.Ok);
    if (!c.Ok) continue;
    EXPECT_EQ(type, c.Type);
    EXPECT_EQ(size, c.Size);
  }
  TXLSBWriter w;
  // A count of 0xFFFFFFFF marks a string without a value. It reads as empty and takes four bytes,
  // so "ab" is found right after it. Data is used without End, as these reads expect no record
  // header.
  w.U32(0xFFFFFFFF).Str(u"ab");
  TBytesStream s(XLSBBytes(w.Data));
  s.SetPosition(0);
  EXPECT_EQ(TXLSXDocument::ReadXLWideString(s), u"");
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(TXLSXDocument::ReadXLWideString(s), u"ab");
  // A count beyond the stream is a read error, not a huge string.
  TBytesStream bad(XLSBBytes(std::string("\x00\x00\x00\x40x", 5)));
  bad.SetPosition(0);
  EXPECT_ANY_THROW(TXLSXDocument::ReadXLWideString(bad));
}

TEST_F(XLSBTest, WorkbookAndStylesTrees) {
  TXLSXDocument doc;
  TXLSBWriter wb;
  wb.U32(0).U32(3).Str(u"rId3").Str(u"Data").End(156).U32(1).U32(7).Str(u"rId7").Str(u"Hid\"den").End(156);
  wb.U32(5).End(0x99);  // unknown records are skipped
  // The relation ids, sheet ids and names come from the records; the leading 0 or 1 of each leaves
  // no mark in the XML. The quote in the second name has to be escaped, since it stands in an
  // attribute.
  EXPECT_EQ(doc.BinWorkbookToXML(XLSBBytes(wb.Out))->UTF8Code(),
            "<workbook><sheets><sheet name=\"Data\" r:id=\"rId3\" sheetId=\"3\"/>"
            "<sheet name=\"Hid&quot;den\" r:id=\"rId7\" sheetId=\"7\"/></sheets></workbook>");

  TXLSBWriter st;
  // Height 220 twips gives size 11. The flags 2 and 8 give italic and strike, weight 700 gives
  // bold, and the following bytes 1, 2 and 0 give underline, family and charset. The next font has
  // 230 / 20 = 11.5 and a weight of 400, so no bold.
  st.U16(220).U16(2 | 8).U16(700).U16(0).U8(1).U8(2).U8(0).U8(0).Color(2, 0, 0x123456).Str(u"Arial").End(43);
  st.U16(230).U16(0).U16(400).U16(0).U8(0).U8(0).U8(0).U8(0).Color(3, 4).Str(u"F").End(43);
  st.U16(164).Str(u"0.0%").End(44);
  // A fill starts with its pattern number: 0 is none, 1 solid and 7 darkDown. A colour of type 0
  // gives an element without attributes, here bgColor.
  st.U32(0).End(45);
  st.U32(1).Color(1, 10).Color(0, 0).End(45);
  st.U32(7).Color(1, 10).Color(0, 0).End(45);
  st.U8(0);
  // Line styles in record order: top, bottom, left, right, diagonal. The right side has style 0
  // and is left out; the diagonal has a style but a colour of type 0 and gives an empty element.
  const uint8_t dgs[] = {1, 5, 13, 0, 2};
  for (int i = 0; i < 5; ++i) st.U8(dgs[i]).U8(0).Color(i == 4 ? 0 : 2, 0, 0xFF0000);
  st.End(46);
  // horizontal center, vertical bottom, wrap; numFmt and font bits set.
  st.U16(0).U16(0).U16(0).U16(0).U16(0).U8(0).U8(0).U16(2 | 2 << 3 | 0x40).U16(3).End(47);
  // Record 617 opens the cell formats and 626 closes them: the XF between them goes to cellXfs,
  // those before and after to cellStyleXfs.
  st.End(617);
  // 0x1F yields all five apply attributes here, but none for the style XF after 626, where a set
  // bit drops the attribute instead. The alignment codes 7 and 7 have no names in the output, so
  // the alignment stays empty.
  st.U16(0).U16(164).U16(1).U16(1).U16(0).U8(0).U8(0).U16(7 | 7 << 3).U16(0x1F).End(47);
  st.End(626);
  st.U16(0).U16(0).U16(0).U16(0).U16(0).U8(0).U8(0).U16(0).U16(0x1F).End(47);
  EXPECT_EQ(doc.BinStylesToXML(XLSBBytes(st.Out))->UTF8Code(),
            "<styleSheet><numFmts><numFmt formatCode=\"0.0%\" numFmtId=\"164\"/></numFmts><fonts>"
            "<font><b/><i/><strike/><u/><sz val=\"11\"/><color rgb=\"FF123456\"/><name val=\"Arial\"/>"
            "<family val=\"2\"/><charset val=\"0\"/></font>"
            "<font><sz val=\"11.5\"/><color theme=\"4\"/><name val=\"F\"/><family val=\"0\"/><charset val=\"0\"/>"
            "</font></fonts><fills><fill><patternFill patternType=\"none\"/></fill>"
            "<fill><patternFill patternType=\"solid\"><fgColor indexed=\"10\"/><bgColor/></patternFill></fill>"
            "<fill><patternFill patternType=\"darkDown\"><fgColor indexed=\"10\"/><bgColor/></patternFill></fill></fills>"
            "<borders><border><top style=\"thin\"><color rgb=\"FFFF0000\"/></top>"
            "<bottom style=\"thick\"><color rgb=\"FFFF0000\"/></bottom><left style=\"slantDashDot\"><color rgb=\"FFFF0000\"/></left>"
            "<diagonal/></border></borders>"
            "<cellStyleXfs><xf applyAlignment=\"1\" applyBorder=\"1\" applyFill=\"1\" borderId=\"0\" fillId=\"0\" "
            "fontId=\"0\" numFmtId=\"0\"><alignment horizontal=\"center\" vertical=\"bottom\" "
            "wrapText=\"true\"/></xf>"
            "<xf borderId=\"0\" fillId=\"0\" fontId=\"0\" numFmtId=\"0\"><alignment vertical=\"top\"/></xf>"
            "</cellStyleXfs><cellXfs><xf applyAlignment=\"1\" applyBorder=\"1\" applyFill=\"1\" applyFont=\"1\" "
            "applyNumberFormat=\"1\" borderId=\"0\" fillId=\"1\" fontId=\"1\" numFmtId=\"164\">"
            "<alignment/></xf></cellXfs><cellStyles/></styleSheet>");
}

// The same one-sheet workbook as XLSB records and as XLSX parts.
struct TXLSBPair {
  std::map<std::string, std::string> Binary, XML;
};

// Both halves must be changed together: each record has its counterpart in the XML parts below,
// and the test compares the sheets and CSS read from them.
TXLSBPair SameWorkbook() {
  TXLSBPair p;
  TXLSBWriter wb, st, sst, sh;
  wb.U32(0).U32(1).Str(u"rId1").Str(u"Sheet <1>").End(156);
  st.U16(220).U16(0).U16(700).U16(0).U8(0).U8(2).U8(0).U8(0).Color(2, 0, 0xC00000).Str(u"Calibri").End(43);
  st.U32(0).End(45).U32(1).Color(2, 0, 0xFFFF00).Color(1, 64).End(45);
  st.U8(0);
  // Just the third side, the left one, gets line style 1, which is the thin left border of the
  // XML.
  for (int i = 0; i < 5; ++i) st.U8(i == 2 ? 1 : 0).U8(0).Color(2, 0, 0);
  st.End(46).End(617);
  st.U16(0).U16(0).U16(0).U16(0).U16(0).U8(0).U8(0).U16(0).U16(0).End(47);
  st.U16(0).U16(0).U16(0).U16(1).U16(0).U8(0).U8(0).U16(2).U16(0).End(47);
  // Record 159 announces the strings and each record 19 holds one, after a byte of flags. Cells
  // refer to them by position, from 0.
  sst.U32(2).U32(2).End(159).U8(0).Str(u"shared & text").End(19).U8(1).Str(u"second").End(19);
  sh.U32(0).U32(0).U32(0).U32(4).End(148);
  sh.U32(0).U16(0).U16(300).U32(0).End(485);
  // Columns count from 0 and widths are in 1/256 of a character, so 1, 2 and 20 * 256 match min 2,
  // max 3 and width 20. The last field of the next record, 1, hides its column.
  sh.U32(1).U32(2).U32(20 * 256).U32(0).U16(0).End(60);
  sh.U32(3).U32(3).U32(5 * 256).U32(0).U16(1).End(60);
  // Written out instead of through Row because this header carries one column span, 0 to 4, which
  // the reader has to get past.
  sh.U32(0).U32(0).U16(300).U8(0).U8(0).U8(0).U32(1).U32(0).U32(4).End(0);
  // In a packed number bit 1 marks an integer held in the upper 30 bits, so 42 << 2 | 2 is 42.
  // Types 7, 2 and 5 are a shared string, a packed number and a double.
  sh.Cell(0, 1).U32(0).End(7).Cell(1, 0).U32(42 << 2 | 2).End(2).Cell(2, 0).F64(2.5).End(5);
  // Error code 7 is #DIV/0!. Column 3, the hidden one, gets no record, just as the XML has no D1.
  sh.Cell(4, 0).U8(0x07).End(3);
  sh.Row(1).Cell(0, 0).Str(u"inline").End(6).Cell(1, 1).U32(1).End(7);
  sh.Row(2).Cell(0, 0).U8(0).Str(u"rich").End(62).Cell(1, 0).U32(0xFFFFFFFC | 2).End(2);
  // A merge gives first and last row, then first and last column, from 0: rows 1 to 2 and columns
  // 1 to 2 are B2:C3.
  sh.U32(1).U32(2).U32(1).U32(2).End(176);
  p.Binary = {{"xl/workbook.bin", wb.Out},
              {"xl/_rels/workbook.bin.rels",
               "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.bin\"/></Relationships>"},
              {"xl/styles.bin", st.Out},
              {"xl/sharedStrings.bin", sst.Out},
              {"xl/worksheets/sheet1.bin", sh.Out}};
  const std::string ns(kSheetTestNS);
  p.XML = SheetTestParts(
      "<sheetFormatPr defaultRowHeight=\"15\"/><dimension ref=\"A1:E3\"/><cols>"
      "<col min=\"2\" max=\"3\" width=\"20\"/><col min=\"4\" max=\"4\" width=\"5\" hidden=\"1\"/></cols><sheetData>"
      "<row r=\"1\" ht=\"15\" customHeight=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>42</v></c>"
      "<c r=\"C1\"><v>2.5</v></c><c r=\"E1\" t=\"e\"><v>#DIV/0!</v></c></row>"
      "<row r=\"2\" ht=\"15\" customHeight=\"1\"><c r=\"A2\" t=\"inlineStr\"><is><t>inline</t></is></c>"
      "<c r=\"B2\" s=\"1\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"3\" ht=\"15\" customHeight=\"1\"><c r=\"A3\" t=\"inlineStr\"><is><t>rich</t></is></c>"
      "<c r=\"B3\"><v>-1</v></c></row></sheetData><mergeCells><mergeCell ref=\"B2:C3\"/></mergeCells>",
      {{"xl/workbook.xml", "<workbook " + ns +
                               "><sheets><sheet name=\"Sheet &lt;1&gt;\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                               "</workbook>"},
       {"xl/sharedStrings.xml", "<sst><si><t>shared &amp; text</t></si><si><t>second</t></si></sst>"},
       {"xl/styles.xml",
        "<styleSheet><fonts><font><b/><sz val=\"11\"/><color rgb=\"FFC00000\"/><name val=\"Calibri\"/>"
        "<family val=\"2\"/><charset val=\"0\"/></font></fonts><fills><fill><patternFill patternType=\"none\"/>"
        "</fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/><bgColor indexed=\"64\"/>"
        "</patternFill></fill></fills><borders><border><left style=\"thin\"><color rgb=\"FF000000\"/></left>"
        "</border></borders><cellStyleXfs/><cellXfs>"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\" "
        "applyAlignment=\"1\" applyBorder=\"1\" applyFill=\"1\"><alignment vertical=\"top\"/></xf>"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"1\" borderId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\" "
        "applyAlignment=\"1\" applyBorder=\"1\" applyFill=\"1\"><alignment horizontal=\"center\" vertical=\"top\"/></xf>"
        "</cellXfs></styleSheet>"}});
  return p;
}

TEST_F(XLSBTest, SameWorkbookAsXLSX) {
  const TXLSBPair p = SameWorkbook();
  auto bin = Load(p.Binary);
  auto xml = Load(p.XML);
  ASSERT_EQ(bin->GetPartCount(), 1);
  ASSERT_EQ(xml->GetPartCount(), 1);
  TExcelSheet* a = bin->GetSheet(0);
  TExcelSheet* b = xml->GetSheet(0);
  EXPECT_EQ(a->FName, u"Sheet <1>");
  // Must stop the test on a difference, because the loop indexes the rows of both sheets by the
  // same r.
  ASSERT_EQ(a->FRows.size(), b->FRows.size());
  for (size_t r = 0; r < a->FRows.size(); ++r) {
    const auto& ca = a->FRows[r].FCells;
    const auto& cb = b->FRows[r].FCells;
    EXPECT_EQ(a->FRows[r].FHeight, b->FRows[r].FHeight) << r;
    for (size_t c = 0; c < std::max(ca.size(), cb.size()); ++c) {
      // Takes the place of a cell that one of the two rows lacks, so a row with extra blank cells
      // at its end still counts as equal.
      const TExcelCell none;
      const TExcelCell& x = c < ca.size() ? ca[c] : none;
      const TExcelCell& y = c < cb.size() ? cb[c] : none;
      EXPECT_EQ(ToUTF8(x.FText), ToUTF8(y.FText)) << r << "," << c;
      EXPECT_EQ(x.FColSpan, y.FColSpan) << r << "," << c;
      EXPECT_EQ(x.FRowSpan, y.FRowSpan) << r << "," << c;
      EXPECT_EQ(x.FCovered, y.FCovered) << r << "," << c;
      // The XF is compared just for cells with text; the two readers may differ on blank ones
      // here.
      if (!x.FText.empty()) {
        EXPECT_EQ(x.FXF, y.FXF) << r << "," << c;
      }
    }
  }
  ASSERT_EQ(a->FCols.size(), b->FCols.size());
  for (size_t c = 0; c < a->FCols.size(); ++c) {
    EXPECT_EQ(a->FCols[c].FWidth, b->FCols[c].FWidth) << c;
    EXPECT_EQ(a->FCols[c].FHidden, b->FCols[c].FHidden) << c;
  }
  EXPECT_EQ(ToUTF8(bin->GetCSS()), ToUTF8(xml->GetCSS()));
  EXPECT_EQ(ToUTF8(bin->GetPart(0)->GetHTML()), ToUTF8(xml->GetPart(0)->GetHTML()));
  // Found by its extension's key.
  IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(u"XLSB");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetDocumentClass(), &TXLSXDocument::ClassInfo());
}

TEST_F(XLSBTest, CellValues) {
  struct TCase {
    // Adds the value alone; the loop writes the row header and cell start before it and closes the
    // record with Type after it.
    std::function<void(TXLSBWriter&)> Write;
    uint32_t Type;
    const char* Text;
  } cases[] = {
      {[](TXLSBWriter& w) { w.U32(0xFFFFFFFC | 2); }, 2, "-1"},
      {[](TXLSBWriter& w) { w.U32(100 << 2 | 2); }, 2, "100"},
      {[](TXLSBWriter& w) { w.U32(100 << 2 | 3); }, 2, "1"},
      {[](TXLSBWriter& w) { w.U32(0x3FF40000 | 1); }, 2, "0.0125"},  // 1.25 / 100
      {[](TXLSBWriter& w) { w.F64(1.0 / 3); }, 5, "0.333333"},
      {[](TXLSBWriter& w) { w.F64(-2e6); }, 9, "-2000000"},
      {[](TXLSBWriter& w) { w.F64(-0.25); }, 5, "-0.25"},
      {[](TXLSBWriter& w) { w.F64(1e20); }, 5, "100000000000000000000"},
      {[](TXLSBWriter& w) { w.F64(std::nan("")); }, 5, "NAN"},
      {[](TXLSBWriter& w) { w.U8(0x2A); }, 3, "#N/A"},
      {[](TXLSBWriter& w) { w.U8(0x2B); }, 11, "#GETTING_DATA"},
      {[](TXLSBWriter& w) { w.U8(0x99); }, 3, ""},
      {[](TXLSBWriter& w) { w.U8(0); }, 10, "FALSE"},
      {[](TXLSBWriter& w) { w.U8(2); }, 4, ""},
      {[](TXLSBWriter& w) { w.Str(u"formula"); }, 8, "formula"},
      {[](TXLSBWriter& w) { w.U32(5); }, 7, ""},  // no such shared string
      // A count past the record keeps the characters the record holds.
      {[](TXLSBWriter& w) { w.U32(1000).U16(u'o').U16(u'k'); }, 6, "ok"},
      // A record cut inside its value reads zeros.
      {[](TXLSBWriter& w) { w.U8(0); }, 5, "0"},
  };
  for (const TCase& c : cases) {
    TXLSBWriter w;
    // Writing in column 2 also shows that the gap is filled: the row must have three cells, even
    // where the value reads as an empty text.
    w.Row(0).Cell(2, 0);
    c.Write(w);
    w.End(c.Type);
    auto doc = LoadSheet(w.Out);
    const auto& rows = doc->GetSheet(0)->FRows;
    ASSERT_EQ(rows.size(), 1u) << c.Type;
    ASSERT_EQ(rows[0].FCells.size(), 3u) << c.Type;
    EXPECT_EQ(ToUTF8(rows[0].FCells[2].FText), c.Text) << c.Type << " " << c.Text;
  }
}

TEST_F(XLSBTest, BadSheets) {
  TXLSBWriter w;
  // A cell before any row header goes nowhere; far rows and columns are
  // clamped to the sheet; a merge starting past the rows read covers nothing.
  w.Cell(0, 0).Str(u"lost").End(6);
  // The last column given here is far beyond the sheet, and the next record's column range ends at
  // 0xFFFFFFFF; both have to come down to kExcelMaxCols.
  w.U32(0).U32(0).U32(0).U32(0x7FFFFFFF).End(148);
  w.U32(0).U32(0xFFFFFFFF).U32(256).U32(0).U16(0).End(60);
  w.Row(3).Cell(0xFFFFFFF0, 0).Str(u"far").End(6);
  w.U32(100).U32(200000).U32(0).U32(16383).End(176);
  // This merge starts in row 3, the last row read, and asks for rows up to 9. It is cut to the
  // rows there are, which leaves a row span of 1.
  w.U32(3).U32(9).U32(0).U32(0).End(176);
  // A record claiming more bytes than the part holds ends the walk.
  w.Out += std::string("\x06\xFF\xFF\x7F", 4);
  auto doc = LoadSheet(w.Out);
  TExcelSheet* s = doc->GetSheet(0);
  ASSERT_EQ(s->FRows.size(), 4u);
  // Rows 0 to 2 exist because row 3 does, but hold no cells; the text written before the first row
  // header must not turn up in them.
  for (Integer r = 0; r < 3; ++r) EXPECT_TRUE(s->FRows[size_t(r)].FCells.empty()) << r;
  // The cell's column 0xFFFFFFF0 is clamped to the last one, so the text lands there and the row
  // is as wide as the sheet can be.
  EXPECT_EQ(s->FRows[3].CellCount(), kExcelMaxCols);
  EXPECT_EQ(s->FRows[3].FindCell(kExcelMaxCols - 1)->FText, u"far");
  EXPECT_EQ(s->FRows[3].FCells[0].FRowSpan, 1);
  EXPECT_EQ(s->FCols.size(), size_t(kExcelMaxCols));
  ASSERT_EQ(s->FColRanges.size(), 1u);
  EXPECT_EQ(s->FColRanges[0].FLast, kExcelMaxCols - 1);

  // Parts of a package that are missing leave an empty workbook.
  auto empty = Load({{"xl/workbook.bin", ""}});
  EXPECT_EQ(empty->GetPartCount(), 0);
}

}  // namespace
