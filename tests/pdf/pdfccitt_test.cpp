// The fax decoder: libtiff-coded pictures against their rows
// (tools/golden/pdf_ccitt.py), and hand-made bit strings for the edge cases.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "convert/officedocument.h"
#include "pdf/pdfccitt.h"
#include "pdf/pdfobjects.h"
#include "pdf/pdftokenizer.h"
#include "readerstest.h"
#include "pdfbytes.h"

namespace {

TBytes ReadFixture(const std::string& name) {
  std::ifstream f("tests/fixtures/pdf/ccitt/" + name, std::ios::binary);
  return TBytes{std::istreambuf_iterator<char>(f), {}};
}

// Bits written as "0" and "1" (other characters ignored), zero-filled to a byte.
TBytes Bits(const std::string& s) {
  TBytes r;
  int n = 0;
  for (char c : s) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) r.push_back(0);
    if (c == '1') r.back() |= Byte(0x80 >> (n % 8));
    ++n;
  }
  return r;
}

class PDFCCITT : public TReadersTest {
 protected:
  // Decodes with parameters given as dictionary text.
  TBytes Run(const std::string& parms, TBytes data) {
    TPDFDocument* none = nullptr;
    const TBytes text = B(parms);
    TPDFTokenizer lexer(text);
    lexer.NextToken();
    std::unique_ptr<TPDFObject> p(TPDFObject::ReadObject(lexer, none));
    TPDFCCITTFaxDecoder fax(p.get());
    fax.Decode(data);
    return data;
  }
};

// Rows equal apart from the filler bits after the last pixel of each row.
void ExpectRows(const TBytes& got, const TBytes& want, int columns) {
  ASSERT_EQ(got.size(), want.size());
  const int rowBytes = (columns + 7) / 8, pad = rowBytes * 8 - columns;
  for (size_t i = 0; i < got.size(); ++i) {
    const Byte mask = (i % rowBytes == size_t(rowBytes - 1)) ? Byte(0xFF << pad) : 0xFF;
    ASSERT_EQ(got[i] & mask, want[i] & mask) << "byte " << i;
  }
}

// libtiff's pictures, and ghostscript's with byte alignment and end-of-line
// codes in every coding. Those with end-of-line codes decode also without
// the EndOfLine parameter.
TEST_F(PDFCCITT, CodedPicturesDecodeToTheirRows) {
  std::ifstream list("tests/fixtures/pdf/ccitt/cases.txt");
  std::string line;
  int cases = 0;
  while (std::getline(list, line)) {
    std::istringstream in(line);
    std::string name, word, rowsName;
    int k = 0, columns = 0, rows = 0;
    bool align = false, eol = false;
    in >> name >> k >> columns >> rows;
    rowsName = name;
    while (in >> word) {
      if (word == "align") align = true;
      if (word == "eol") eol = true;
      if (word.rfind("rows=", 0) == 0) rowsName = word.substr(5);
    }
    SCOPED_TRACE(name);
    const TBytes fax = ReadFixture(name + ".fax"), want = ReadFixture(rowsName + ".rows");
    for (int given : {rows, 0})
      for (bool eolGiven : {eol, false}) {
        const std::string parms = "<</K " + std::to_string(k) + "/Columns " + std::to_string(columns) + "/Rows " +
                                  std::to_string(given) + "/BlackIs1 true" +
                                  (align ? "/EncodedByteAlign true" : "") + (eolGiven ? "/EndOfLine true" : "") +
                                  ">>";
        ExpectRows(Run(parms, fax), want, columns);
      }
    ++cases;
  }
  EXPECT_EQ(cases, 54);
}

TEST_F(PDFCCITT, EdgeCases) {
  const std::string white2560 = "000000011111";
  std::string rtc;
  for (int i = 0; i < 6; ++i) rtc += "000000000001 1 ";
  const struct {
    const char* Name;
    std::string Parms;
    std::string Bits;
    std::string Rows;  // hexadecimal
  } cases[] = {
      {"group 4 white row", "<</K -1/Columns 8>>", "1", "ff"},
      {"group 4 white row, BlackIs1", "<</K -1/Columns 8/BlackIs1 true>>", "1", "00"},
      {"parameters from the array's dictionary", "[null <</K -1/Columns 8>>]", "1", "ff"},
      {"ten columns: two bytes a row", "<</K -1/Columns 10>>", "1 1", "ffc0ffc0"},
      {"make-up codes summed", "<</Columns 5125>>", white2560 + white2560 + "1100", std::string(640 * 2, 'f') + "f8"},
      {"end-of-line with fill zeros", "<</Columns 8>>", std::string(20, '0') + "1" + "10011", "ff"},
      {"black run", "<</Columns 8>>", "1011 011", "f0"},  // white 4, black 4
      {"Rows 2 stops after two rows", "<</Columns 8/Rows 2>>", "10011 10011 10011", "ffff"},
      {"mixed coding", "<</K 2/Columns 8>>", "000000000001 1 10011 000000000001 0 1", "ffff"},
      {"1728 columns when none are given", "<<>>", "010011011 00110101", std::string(432, 'f')},
      // The return-to-control codes after a one-dimensional row end the picture.
      {"mixed coding ending in return-to-control", "<</K 2/Columns 8>>",
       "000000000001 1 10011 " + rtc, "ff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBytes out = Run(c.Parms, Bits(c.Bits));
    std::string hex;
    for (Byte b : out) {
      const char* d = "0123456789abcdef";
      hex += d[b >> 4];
      hex += d[b & 15];
    }
    EXPECT_EQ(hex, c.Rows);
  }
}

// Damage raises the decoder's error at once, also where the coded rows end
// before the rows announced inside a group of K rows.
TEST_F(PDFCCITT, DamageRaises) {
  const struct {
    const char* Name;
    std::string Parms;
    std::string Bits;
  } cases[] = {
      {"run past the row", "<</Columns 4>>", "10011"},
      {"mixed data cut off inside a group", "<</K 4/Columns 8/Rows 10>>", "000000000001 1 10011 000000000001"},
      {"mixed coding starting two-dimensionally", "<</K 2/Columns 8>>", "000000000001 0 1"},
      // Data that starts with an end-of-line code needs one before each row.
      {"short end-of-line", "<</K 2/Columns 8>>", "000000000001 1 10011 0001 1 10011"},
      {"row cut off in group 4", "<</K -1/Columns 8>>", "010 000000000001"},
      {"no columns", "<</Columns 0>>", "1"},
      {"picture too large", "<</Columns 1000000/Rows 1000000>>", "1"},
      {"make-up codes past the row", "<</Columns 100>>", "000000011111 000000011111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      Run(c.Parms, Bits(c.Bits));
      ADD_FAILURE() << "no error";
    } catch (const EHtOfficeException& e) {
      EXPECT_EQ(ToUTF8(e.Message()), "Incorrect CCITT image in PDF");
    }
  }
}

}  // namespace
