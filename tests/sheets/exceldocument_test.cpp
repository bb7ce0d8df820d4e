// The binary Excel reader: workbooks LibreOffice wrote (tests/fixtures/sheets,
// made by tools/gen/xls_fixtures.py) checked against its texts and xlrd's model,
// and record streams built here for the edge cases, BIFF5 among them.
#include <cstring>
#include <set>

#include "css/stylesets.h"
#include "draw/docconverter.h"
#include "rtl/sysutils.h"
#include "sheets/exceldocument.h"
#include "sheetstest.h"

namespace {

class XLSTest : public SheetsTest {};

// Little-endian record data.
struct TBiffOut {
  TBytes B;
  TBiffOut& b(uint8_t V) { B.push_back(V); return *this; }
  TBiffOut& w(uint16_t V) { return b(uint8_t(V)).b(uint8_t(V >> 8)); }
  TBiffOut& d(uint32_t V) { return w(uint16_t(V)).w(uint16_t(V >> 16)); }
  TBiffOut& f(double V) {
    uint64_t u;
    std::memcpy(&u, &V, 8);
    return d(uint32_t(u)).d(uint32_t(u >> 32));
  }
  TBiffOut& s(std::string_view V) {
    B.insert(B.end(), V.begin(), V.end());
    return *this;
  }
};

// A record stream: Rec appends one record.
struct TBiffStream {
  TBytes B;
  TBiffStream& Rec(uint16_t Id, const TBiffOut& Data) {
    TBiffOut h;
    h.w(Id).w(uint16_t(Data.B.size()));
    B.insert(B.end(), h.B.begin(), h.B.end());
    B.insert(B.end(), Data.B.begin(), Data.B.end());
    return *this;
  }
  TBiffStream& Rec(uint16_t Id) { return Rec(Id, TBiffOut()); }
  TBiffStream& BOF(uint16_t Type) { return Rec(0x0809, TBiffOut().w(0x0600).w(Type).w(0).w(0)); }
  TBiffStream& Row(uint16_t R, uint16_t LastCol) {
    return Rec(0x0208, TBiffOut().w(R).w(0).w(LastCol).w(300).w(0).w(0).w(0).w(15));
  }
  TBiffStream& Cell(uint16_t Id, uint16_t R, uint16_t C, uint16_t XF, const TBiffOut& Rest) {
    TBiffOut o;
    o.w(R).w(C).w(XF);
    o.B.insert(o.B.end(), Rest.B.begin(), Rest.B.end());
    return Rec(Id, o);
  }
  size_t Pos() const { return B.size(); }
};

// A compound file whose one stream "Workbook" holds Stream (padded to the size
// that keeps it out of the small-stream store).
TBytes BiffCompoundFile(TBytes Stream) {
  Stream.resize(std::max<size_t>(Stream.size(), 4096), 0);
  const size_t sectors = (Stream.size() + 511) / 512;
  EXPECT_LT(sectors, 126u);
  TBiffOut h;
  h.d(0xE011CFD0).d(0xE11AB1A1).d(0).d(0).d(0).d(0).w(0x3E).w(3).w(0xFFFE).w(9).w(6);
  h.w(0).d(0).d(0).d(1).d(1).d(0).d(4096).d(0xFFFFFFFE).d(0).d(0xFFFFFFFE).d(0);
  h.d(0);  // the FAT's sector
  while (h.B.size() < 512) h.d(0xFFFFFFFF);
  TBiffOut fat;
  fat.d(0xFFFFFFFD).d(0xFFFFFFFE);
  for (size_t i = 0; i < sectors; ++i) fat.d(i + 1 == sectors ? 0xFFFFFFFE : uint32_t(i + 3));
  while (fat.B.size() < 512) fat.d(0xFFFFFFFF);
  auto entry = [](TBiffOut& o, std::u16string_view Name, uint8_t Type, uint32_t Child, uint32_t Start, uint32_t Size) {
    const size_t at = o.B.size();
    for (Char c : Name) o.w(c);
    o.w(0);
    o.B.resize(at + 64, 0);
    o.w(uint16_t(Name.empty() ? 0 : (Name.size() + 1) * 2)).b(Type).b(1).d(0xFFFFFFFF).d(0xFFFFFFFF).d(Child);
    o.B.resize(at + 116, 0);
    o.d(Start).d(Size).d(0);
  };
  TBiffOut dir;
  entry(dir, u"Root Entry", 5, 1, 0xFFFFFFFE, 0);
  entry(dir, u"Workbook", 2, 0xFFFFFFFF, 2, uint32_t(Stream.size()));
  entry(dir, u"", 0, 0xFFFFFFFF, 0, 0);
  entry(dir, u"", 0, 0xFFFFFFFF, 0, 0);
  TBytes file = h.B;
  file.insert(file.end(), fat.B.begin(), fat.B.end());
  file.insert(file.end(), dir.B.begin(), dir.B.end());
  file.insert(file.end(), Stream.begin(), Stream.end());
  file.resize(512 * (3 + sectors), 0);
  return file;
}

std::unique_ptr<TExcelDocument> LoadBiff(const TBytes& Bytes, Integer MaxRows = 2147483647) {
  auto d = std::make_unique<TExcelDocument>();
  d->MaxRows = MaxRows;
  d->LoadFromBytes(Bytes);
  return d;
}

String CellText(TExcelSheet* S, Integer R, Integer C) {
  if (R >= Integer(S->FRows.size()) || C >= Integer(S->FRows[size_t(R)].FCells.size())) return u"<none>";
  return S->FRows[size_t(R)].FCells[size_t(C)].FText;
}

// The declarations of rule ".sheettable .x<n>".
std::string XFRule(const String& CSS, Integer N) {
  const std::string css = ToUTF8(CSS);
  const std::string head = ".sheettable .x" + std::to_string(N) + "{";
  const size_t at = css.find(head);
  if (at == std::string::npos) return "<none>";
  const size_t start = at + head.size();
  return css.substr(start, css.find('}', start) - start);
}

TBytes ReadFixture(const std::string& Name) {
  TMemoryStream m;
  m.LoadFromFile(UTF8ToString("tests/fixtures/sheets/" + Name));
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return TBytes(p, p + m.Size());
}

TEST_F(XLSTest, WorkbookMatchesLibreOfficeAndXlrd) {
  auto doc = LoadBiff(ReadFixture("workbook.xls"));
  EXPECT_TRUE(doc->IsBIFF8());
  ASSERT_EQ(doc->GetPartCount(), 3);
  // xlrd's sheet_names() (xls.json).
  const char* const names[] = {"First", "Second & more", "Hundred"};
  const std::vector<std::string> merges[] = {{"4,0:2,2"}, {"0,0:1,3"}, {}};
  for (Integer s = 0; s < 3; ++s) {
    TExcelSheet* sheet = doc->GetSheet(s);
    EXPECT_EQ(ToUTF8(sheet->FName), names[s]);
    const auto lo = ReadSheetCSV("tests/fixtures/sheets/workbook-xls-" + std::to_string(s + 1) + ".csv");
    ASSERT_GE(sheet->FRows.size(), lo.size()) << s;
    std::vector<std::string> spans;
    for (size_t r = 0; r < lo.size(); ++r) {
      const auto& cells = sheet->FRows[r].FCells;
      for (size_t c = 0; c < lo[r].size(); ++c) {
        const std::string ours = c < cells.size() ? ToUTF8(cells[c].FText) : "";
        EXPECT_EQ(ours, lo[r][c]) << s << " " << r << "," << c;
      }
      for (size_t c = 0; c < cells.size(); ++c)
        if (cells[c].FColSpan > 1 || cells[c].FRowSpan > 1)
          spans.push_back(std::to_string(r) + "," + std::to_string(c) + ":" + std::to_string(cells[c].FRowSpan) +
                          "," + std::to_string(cells[c].FColSpan));
    }
    EXPECT_EQ(spans, merges[s]) << s;
  }
  // Column widths as the xlsx gave them (openpyxl's width x 7), others the default.
  EXPECT_NEAR(doc->GetSheet(0)->FCols[0].FWidth, 12 * 7, 7);
  EXPECT_NEAR(doc->GetSheet(0)->FCols[2].FWidth, 20.5 * 7, 7);
  const std::string html = ToUTF8(doc->GetStyledHTML());
  EXPECT_NE(html.find("<h2 class=\"sheetname\">Second &amp; more</h2>"), std::string::npos);
  EXPECT_NE(html.find("rowspan=\"2\" colspan=\"2\""), std::string::npos);
}

TEST_F(XLSTest, FormatsMatchLibreOffice) {
  auto doc = LoadBiff(ReadFixture("formats.xls"));
  const auto lo = ReadSheetCSV("tests/fixtures/sheets/formats-xls.csv");
  TExcelSheet* sheet = doc->GetSheet(0);
  // LibreOffice writes every code as the workbook's own (ids from 164), so this
  // goes through the FORMAT records.
  for (size_t r = 1; r < lo.size(); ++r)
    for (size_t c = 0; c < lo[r].size(); ++c) {
      EXPECT_EQ(ToUTF8(CellText(sheet, Integer(r), Integer(c))), lo[r][c]) << r << "," << c;
    }
}

// xlrd's reading of tests/fixtures/sheets/styles.xls with formatting_info
// (xls.json): per row the XF index, bold, italic, font colour, fill colour, left
// line style and horizontal alignment.
struct TXlrdStyle {
  Integer XF;
  bool Bold, Italic;
  const char* Color;
  const char* Fill;
  Integer Left, Horizontal;
};

TEST_F(XLSTest, StylesAgreeWithXlrd) {
  const TXlrdStyle styles[] = {
      {21, true, false, "", "", 0, 0},         {22, false, true, "#00aa00", "", 0, 0},
      {23, true, true, "", "", 0, 0},          {24, false, false, "#000000", "#ffff00", 0, 0},
      {25, false, false, "#000000", "", 1, 0}, {26, false, false, "#000000", "", 2, 0},
      {27, false, false, "#000000", "", 0, 2}, {28, false, false, "#000000", "", 0, 3},
      {29, false, false, "#0000ff", "#ddeeff", 0, 0},
  };
  auto doc = LoadBiff(ReadFixture("styles.xls"));
  const String css = doc->GetCSS();
  const char* const aligns[] = {"", "", "text-align:center;", "text-align:right;"};
  for (size_t i = 0; i < std::size(styles); ++i) {
    const TXlrdStyle& st = styles[i];
    EXPECT_EQ(doc->GetSheet(0)->FRows[i].FCells[0].FXF, st.XF);
    const std::string rule = XFRule(css, st.XF);
    auto has = [&](const std::string& Decl) { return (";" + rule).find(";" + Decl) != std::string::npos; };
    EXPECT_EQ(has("font-weight:bold;"), st.Bold) << rule;
    EXPECT_EQ(has("font-style:italic;"), st.Italic) << rule;
    EXPECT_EQ(has("color:"), *st.Color != 0) << rule;
    if (*st.Color) {
      EXPECT_TRUE(has(std::string("color:") + st.Color + ";")) << rule;
    }
    EXPECT_EQ(has("background-color:"), *st.Fill != 0) << rule;
    if (*st.Fill) {
      EXPECT_TRUE(has(std::string("background-color:") + st.Fill + ";")) << rule;
    }
    EXPECT_EQ(has("border-left:" + std::to_string(st.Left) + "px solid"), st.Left != 0) << rule;
    if (aligns[st.Horizontal][0]) {
      EXPECT_TRUE(has(aligns[st.Horizontal])) << rule;
    }
  }
}

TEST_F(XLSTest, FilePassRaisesEncrypted) {
  try {
    LoadBiff(ReadFixture("workbook-encrypted.xls"));
    FAIL() << "no exception";
  } catch (const EHtOfficeFileEncrypted& e) {
    EXPECT_EQ(e.Message(), u"File is encrypted");
  }
}

// Three worksheets (the middle one empty), a chart sheet and names by position.
TEST_F(XLSTest, SheetsAreNamedByTheirBOFPosition) {
  TBiffStream s;
  s.BOF(0x0005);
  const size_t names = s.Pos();
  // BIFF5 names: count and ANSI characters; positions filled in below.
  for (const char* n : {"A", "Empty", "Chart", "C"}) s.Rec(0x0085, TBiffOut().d(0).w(0).b(uint8_t(std::strlen(n))).s(n));
  s.Rec(0x000A);
  std::vector<size_t> bofs;
  for (uint16_t type : {0x0010, 0x0010, 0x0020, 0x0010}) {
    bofs.push_back(s.Pos());
    s.BOF(type);
    if (bofs.size() != 2 && type == 0x0010) {
      s.Row(0, 1).Cell(0x027E, 0, 0, 0, TBiffOut().d(0xFFFFFFFE));  // RK: every bit but bit 0
    }
    s.Rec(0x000A);
  }
  size_t at = names;
  for (size_t k = 0; k < 4; ++k) {
    std::memcpy(&s.B[at + 4], &bofs[k], 4);
    at += 4 + s.B[at + 2];
  }
  auto doc = LoadBiff(s.B);
  EXPECT_FALSE(doc->IsBIFF8());
  ASSERT_EQ(doc->GetPartCount(), 2);
  EXPECT_EQ(doc->GetSheet(0)->FName, u"A");
  // The empty sheet's object goes on with the next worksheet and its name.
  EXPECT_EQ(doc->GetSheet(1)->FName, u"C");
  EXPECT_EQ(CellText(doc->GetSheet(0), 0, 0), u"-1");
}

// Cell records of a row block, BIFF5 layouts (a bare stream).
TEST_F(XLSTest, CellRecords) {
  TBiffStream s;
  s.BOF(0x0010);
  // XF 0: general; XF 1: format 14 (short date); XF 2: format 10 (0.00%).
  for (uint16_t fmt : {0, 14, 10}) s.Rec(0x00E0, TBiffOut().w(0).w(fmt).w(0).w(0x20).d(0).d(0));
  s.Rec(0x00A1, TBiffOut().w(9).w(100).w(1).w(1).w(1).w(0x02));  // A4, portrait
  s.Row(0, 8);
  s.Cell(0x0205, 0, 0, 0, TBiffOut().b(1).b(0));      // BOOLERR true
  s.Cell(0x0205, 0, 1, 0, TBiffOut().b(7).b(1));      // #DIV/0!
  s.Cell(0x0203, 0, 2, 1, TBiffOut().f(44562.75));    // NUMBER through a date XF
  s.Cell(0x0203, 0, 3, 2, TBiffOut().f(0.125));       // NUMBER through a percent XF
  s.Cell(0x027E, 0, 4, 0, TBiffOut().d((1234 << 2) | 3));  // RK integer / 100
  s.Cell(0x0204, 0, 5, 0, TBiffOut().w(4).s("caf\xe9"));   // LABEL, ANSI
  // FORMULA with a string result, SHRFMLA between it and its STRING (BIFF5: no option byte).
  s.Cell(0x0006, 0, 6, 0, TBiffOut().b(0).b(0).b(0).b(0).b(0).b(0).w(0xFFFF).w(0).d(0));
  s.Rec(0x04BC, TBiffOut().d(0));
  s.Rec(0x0207, TBiffOut().w(3).s("abc"));
  s.Rec(0x00BD, TBiffOut().w(0).w(7).w(0).d((5 << 2) | 2).w(0).d((6 << 2) | 2).w(8));  // MULRK 5, 6
  s.Rec(0x00D7, TBiffOut().d(0));
  s.Rec(0x027E, TBiffOut().w(1).w(0).w(0).d(2 << 2 | 2));  // outside a block: ignored
  s.Rec(0x000A);
  auto doc = LoadBiff(s.B);
  TExcelSheet* sheet = doc->GetSheet(0);
  const std::vector<std::pair<Integer, const char16_t*>> want = {
      {0, u"True"}, {1, u"#DIV/0!"}, {2, u"1/1/2022"}, {3, u"12.50%"}, {4, u"12.34"},
      {5, u"caf\u00e9"}, {6, u"abc"}, {7, u"5"}, {8, u"6"}};
  for (const auto& [col, text] : want) EXPECT_EQ(CellText(sheet, 0, col), text) << col;
  EXPECT_EQ(sheet->FRows.size(), 1u);
  EXPECT_EQ(sheet->FPageSize, u"A4 portrait");
}

TEST_F(XLSTest, SharedStringsAcrossContinuations) {
  TBiffStream s;
  s.BOF(0x0010);
  s.Rec(0x0031, TBiffOut().w(200).w(0).w(0x7FFF).w(400).w(0).b(0).b(0).b(0).b(0).b(5).s("Arial"));
  // Entry 0 switches from 8-bit to 16-bit in the continuation; entry 1 is rich.
  s.Rec(0x00FC, TBiffOut().d(2).d(2).w(6).b(0).s("abc"));
  s.Rec(0x003C, TBiffOut().b(1).w(0x3B1).w('d').w('e'));
  s.Rec(0x003C, TBiffOut().w(12).b(8).w(2).s("Hello <World").w(0).w(1).w(6).w(2));
  s.Row(0, 2);
  s.Cell(0x00FD, 0, 0, 0, TBiffOut().d(0));
  s.Cell(0x00FD, 0, 1, 0, TBiffOut().d(1));
  s.Cell(0x00FD, 0, 2, 0, TBiffOut().d(7));  // beyond the table: no text
  s.Rec(0x000A);
  auto doc = LoadBiff(s.B);
  TExcelSheet* sheet = doc->GetSheet(0);
  EXPECT_EQ(CellText(sheet, 0, 0), u"abc\u03B1de");
  EXPECT_EQ(CellText(sheet, 0, 1),
            u"<span style=\"font-weight:bold;\">Hello </span><span style=\"font-style:italic;\">&lt;World</span>");
  EXPECT_TRUE(sheet->FRows[0].FCells[1].FIsHTML);
  EXPECT_EQ(CellText(sheet, 0, 2), u"");

  // A string that goes on past its record without a continuation.
  TBiffStream cut;
  cut.BOF(0x0010).Rec(0x00FC, TBiffOut().d(1).d(1).w(10).b(0).s("abc"));
  EXPECT_THROW(LoadBiff(cut.B), EAssertionFailed);
  // A count far beyond the bytes stops at the end of the table.
  TBiffStream many;
  many.BOF(0x0010).Rec(0x00FC, TBiffOut().d(0xFFFFFFF).d(0xFFFFFFF).w(1).b(0).s("x"));
  EXPECT_EQ(LoadBiff(many.B)->SharedStrings().size(), 1u);
}

TEST_F(XLSTest, BadInput) {
  EXPECT_THROW(LoadBiff(TBytes(600, 'x')), EHtOfficeException);
  // A truncated record reads as zeros.
  TBiffStream t;
  t.BOF(0x0010).Row(0, 1);
  t.B.insert(t.B.end(), {0x03, 0x02, 0x0E, 0x00, 0x00, 0x00, 0x01});
  auto cut = LoadBiff(t.B);
  ASSERT_EQ(cut->GetSheet(0)->FRows.size(), 1u);
  // The column's high byte, the XF and the value are cut off: they read as zeros.
  EXPECT_EQ(cut->GetSheet(0)->GetCell(0, 1).FText, u"0");
  EXPECT_EQ(cut->GetSheet(0)->GetCell(0, 1).FXF, 0);
  // So does a header cut after its first byte.
  t.B.resize(t.B.size() - 7);
  t.B.push_back(0x0A);
  EXPECT_EQ(LoadBiff(t.B)->GetSheet(0)->FRows.size(), 1u);
  // Rows that claim every column to the last hold one far cell each, not a
  // run of empty ones: read, and written as short rows.
  TBiffStream far;
  far.BOF(0x0010);
  for (uint16_t r = 0; r < 2000; ++r) far.Row(r, 0xFFFF);
  auto d = std::make_unique<TExcelDocument>();
  d->MaxCells = 300000;
  d->LoadFromBytes(far.B);
  EXPECT_EQ(d->GetSheet(0)->FRows[1999].CellCount(), 0x10000);
  EXPECT_LT(d->GetSheet(0)->FBytesUsed, 2 << 20);
  EXPECT_LT(d->GetHTML().size(), 2000u * 60);
  // Parent XFs in one cycle through 4000 records: every rule ends, and soon;
  // a cell format's parent that is no style lends it nothing.
  TBiffStream cycle;
  cycle.BOF(0x0010);
  for (uint16_t i = 0; i < 4000; ++i)
    cycle.Rec(0x00E0, TBiffOut().w(0).w(0).w(uint16_t((i == 3999 ? 1 : i + 1) << 4)).b(i == 7 ? 0x23 : 0x20).b(0)
                          .d(0).d(0));
  cycle.Row(0, 1).Rec(0x000A);
  const String css = LoadBiff(cycle.B)->GetCSS();
  EXPECT_EQ(XFRule(css, 5), "white-space:pre;");
  EXPECT_EQ(XFRule(css, 7), "text-align:right;white-space:pre;");
}

TEST_F(XLSTest, RowLimitEndsTheWalkAfterTheBlock) {
  TBiffStream s;
  s.BOF(0x0010);
  for (uint16_t block = 0; block < 500 / 32 + 1; ++block) {
    for (uint16_t r = block * 32; r < std::min(500, block * 32 + 32); ++r) s.Row(r, 1);
    for (uint16_t r = block * 32; r < std::min(500, block * 32 + 32); ++r)
      s.Cell(0x027E, r, 0, 0, TBiffOut().d(uint32_t(r) << 2 | 2));
    s.Rec(0x00D7, TBiffOut().d(0));
  }
  s.Rec(0x000A).BOF(0x0010).Row(0, 1).Rec(0x000A);
  auto doc = LoadBiff(s.B, 100);
  EXPECT_EQ(doc->GetPartCount(), 1);
  EXPECT_EQ(doc->GetSheet(0)->FRows.size(), 128u);
}

// XF records of a BIFF8 workbook (a compound file) and their rules.
TEST_F(XLSTest, XFRulesBIFF8) {
  TBiffStream s;
  s.BOF(0x0005);
  s.Rec(0x0031, TBiffOut().w(200).w(0).w(0x7FFF).w(400).w(0).b(0).b(0).b(0).b(0).b(5).b(0).s("Arial"));
  s.Rec(0x0031, TBiffOut().w(240).w(2).w(10).w(700).w(0).b(1).b(0).b(0).b(0).b(10).b(0).s("</style>'x"));
  auto xf = [&](uint16_t Font, uint16_t Parent, uint8_t Align, uint8_t Styles10, uint8_t Styles11, uint16_t Colors,
                uint32_t More, uint16_t Fill) {
    s.Rec(0x00E0, TBiffOut().w(Font).w(0).w(uint16_t(Parent << 4)).b(Align).b(0).b(0).b(0).b(Styles10).b(Styles11)
                      .w(Colors).d(More).w(Fill));
  };
  xf(0, 0, 0x20, 0, 0, 0, 0, 0);                                       // 0: the .x15 example
  xf(0, 0, 0x20, 0x11, 0x11, 8 | 8 << 7, 8 | 8 << 7, 0);               // 1: four equal thin borders
  xf(0, 0, 0x20, 0x01, 0, 64, 0, 0);                                   // 2: left border, colour 64
  xf(0, 0, 0x20, 0, 0, 0, 1u << 26, 13);                               // 3: solid fill, yellow
  xf(1, 5, 0x2B, 0, 0, 0, 0, 0);                                       // 4: parent 5; right, wrap
  xf(0, 4, 0x12, 0, 0, 0, 0, 0);                                       // 5: parent 4: a cycle
  s.Rec(0x000A).BOF(0x0010).Row(0, 1).Cell(0x0201, 0, 0, 4, TBiffOut()).Rec(0x000A);
  auto doc = LoadBiff(BiffCompoundFile(s.B));
  ASSERT_TRUE(doc->IsBIFF8());
  const String css = doc->GetCSS();
  EXPECT_EQ(XFRule(css, 0), "font-family:'Arial';font-size:10pt;white-space:pre;");
  EXPECT_NE(XFRule(css, 1).find("border:1px solid #000000;"), std::string::npos);
  // Colour 64 is the automatic one: black lines.
  EXPECT_NE(XFRule(css, 2).find("border-left:1px solid #000000;"), std::string::npos);
  EXPECT_NE(XFRule(css, 3).find("background-color:#ffff00;"), std::string::npos);
  // The cycle 4 -> 5 -> 4 stops; 4's own settings win over its parent's.
  const std::string x4 = XFRule(css, 4);
  EXPECT_NE(x4.find("text-align:right;"), std::string::npos) << x4;
  EXPECT_NE(x4.find("white-space:pre-wrap;"), std::string::npos) << x4;
  EXPECT_NE(x4.find("color:#ff0000;"), std::string::npos) << x4;
  EXPECT_NE(x4.find("font-size:12pt;"), std::string::npos) << x4;
  EXPECT_NE(x4.find("text-decoration:underline;"), std::string::npos) << x4;
  EXPECT_NE(x4.find("font-style:italic;font-weight:bold;"), std::string::npos) << x4;
  // The font name cannot end the rule or the style block.
  EXPECT_EQ(css.find(u"</style>"), String::npos);
  EXPECT_NE(x4.find("font-family:'\\3c /style\\3e \\'x';"), std::string::npos) << x4;
  EXPECT_EQ(XFRule(css, 6), "<none>");
}

// The 16-byte XF layout of Excel 5: fill and bottom border in one word, the other
// sides in the next.
TEST_F(XLSTest, XFRulesBIFF5) {
  TBiffStream s;
  s.BOF(0x0010);
  s.Rec(0x0031, TBiffOut().w(200).w(0).w(0x7FFF).w(400).w(0).b(0).b(0).b(0).b(0).b(5).s("Arial"));
  const uint32_t fill = 13 | 1u << 16 | 2u << 22 | 10u << 25;  // yellow, solid; bottom medium red
  const uint32_t sides = 1 | 1u << 3 | 1u << 6 | 8u << 9 | 8u << 16 | 8u << 23;
  s.Rec(0x00E0, TBiffOut().w(0).w(0).w(0).b(0x20).b(0).d(fill).d(sides));
  s.Row(0, 1).Cell(0x0201, 0, 0, 0, TBiffOut()).Rec(0x000A);
  const std::string x0 = XFRule(LoadBiff(s.B)->GetCSS(), 0);
  EXPECT_NE(x0.find("background-color:#ffff00;"), std::string::npos) << x0;
  EXPECT_NE(x0.find("border-bottom:2px solid #ff0000;"), std::string::npos) << x0;
  EXPECT_NE(x0.find("border-left:1px solid #000000;"), std::string::npos) << x0;
}

TEST_F(XLSTest, RegisteredAndDetected) {
  const TBytes bytes = ReadFixture("workbook.xls");
  TBytesStream st(bytes);
  const String html = THtDocumentConverter::StreamtoHTML(&st, u"XLS");
  EXPECT_NE(html.find(u"r2c3"), String::npos);
}

}  // namespace
