// Workbooks for the spreadsheet tests: packages made in memory from part texts,
// the fixtures' CSV files, and the start-up the reader needs.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "rtl/streams.h"
#include "sheets/sheets_init.h"
#include "sheets/xlsxdocument.h"
#include "tests/zip/textpackage.h"

// Goes inside a start tag after the element name. The callers add the blank before it and turn it
// into a std::string to join it with other text.
inline constexpr std::string_view kSheetTestNS =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A package of the given parts (name to UTF-8 text).
inline TBytes SheetTestPackage(const std::map<std::string, std::string>& Parts) {
  return TextPackage(Parts);
}

// A one-sheet workbook whose worksheet holds Body (inside "worksheet"); Extra
// parts are added or replace the defaults.
inline std::map<std::string, std::string> SheetTestParts(const std::string& Body,
                                                         const std::map<std::string, std::string>& Extra = {}) {
  // The three parts form a chain: the sheet's r:id names the relationship rId1, whose target is
  // relative to "xl" and leads to the worksheet. A test that replaces one link must keep the names
  // the others use.
  std::map<std::string, std::string> parts = {
      {"xl/workbook.xml", "<workbook " + std::string(kSheetTestNS) +
                              "><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/>"
       "</Relationships>"},
      {"xl/worksheets/sheet1.xml", "<worksheet " + std::string(kSheetTestNS) + ">" + Body + "</worksheet>"},
  };
  // Assigning through operator[] matters here: insert would keep the default part when Extra has
  // one of the same name.
  for (const auto& [k, v] : Extra) parts[k] = v;
  return parts;
}

// The cells of a CSV file, quoted fields as written by spreadsheets.
inline std::vector<std::vector<std::string>> ReadSheetCSV(const std::string& Path) {
  // Binary mode leaves line ends as they are in the file, so the loop below handles \r\n itself. A
  // file that cannot be opened gives an empty text and so no rows.
  std::ifstream f(Path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string t = ss.str();
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (quoted) {
      // Two quotes inside a quoted field stand for one, and ++i skips the second: "a""b" gives
      // a"b. A single quote ends the quoted part, after which commas and line ends separate again.
      if (c == '"' && i + 1 < t.size() && t[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(field), field.clear();
    } else if (c == '\n' || c == '\r') {
      // Takes \r\n as one row end; otherwise the \n would add a row with one empty field.
      if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
      row.push_back(field), field.clear();
      rows.push_back(row), row.clear();
    } else {
      field += c, any = true;
    }
  }
  // Keeps a last row without a line end. After a final line end both are empty, and no extra row
  // is added.
  if (!field.empty() || !row.empty()) row.push_back(field), rows.push_back(row);
  return rows;
}

class SheetsTest : public ::testing::Test {
 protected:
  // googletest calls this once per suite, not per test, so a program with several suites derived
  // from this class runs the three calls again for each.
  static void SetUpTestSuite() {
    InitializeCSS();
    InitializeFonts();
    InitializeSheetReaders();
  }
  // Setup gets the document before any byte is read, so options and limits set there hold during
  // loading. The caller owns the document returned.
  template <class F>
  static std::unique_ptr<TXLSXDocument> Load(const std::map<std::string, std::string>& Parts, F&& Setup) {
    auto d = std::make_unique<TXLSXDocument>();
    Setup(*d);
    d->LoadFromBytes(SheetTestPackage(Parts));
    return d;
  }
  static std::unique_ptr<TXLSXDocument> Load(const std::map<std::string, std::string>& Parts) {
    return Load(Parts, [](TXLSXDocument&) {});
  }
  static std::unique_ptr<TXLSXDocument> LoadFile(const std::string& Path, bool TextOnly = false) {
    auto d = std::make_unique<TXLSXDocument>();
    // Set before loading, so that the reader already knows it while it goes through the parts.
    if (TextOnly) d->SetTextOnly(true);
    d->LoadFromFile(UTF8ToString(Path));
    return d;
  }
};
