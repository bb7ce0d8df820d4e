// PDF fixtures opened whole (classic tables, cross-reference and object streams,
// linearized, incremental updates, LZW/ASCII85/predictor streams, outlines from
// several producers, damaged copies) against qpdf and pdfinfo
// (tools/golden/pdf_documents.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/core_init.h"
#include "core/digests.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"

namespace {

namespace fs = std::filesystem;

// Each byte becomes two lower-case digits, high nibble first, so 0xA7 gives "a7". The result is
// compared with the golden's digest as plain text, so case and length matter.
std::string Md5Hex(const TBytes& b) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (Byte c : MD5Digest(b)) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

TEST(PDFOpen, FixturesMatchTheReferenceTools) {
  InitializeCore();
  InitializeFonts();
  InitPDFCharClasses();
  std::vector<fs::path> goldens;
  for (auto& e : fs::directory_iterator("tests/pdf/golden"))
    if (e.path().extension() == ".document") goldens.push_back(e.path());
  // A directory iterator has no fixed order; sorting makes runs and their failures come in the
  // same order.
  std::sort(goldens.begin(), goldens.end());
  ASSERT_FALSE(goldens.empty());
  for (auto& g : goldens) {
    std::string name = g.stem().string();
    SCOPED_TRACE(name);
    std::ifstream in(g);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
      if (!l.empty() && l[0] != '#') lines.push_back(l);
    TPDFDocument doc;
    String path = UTF8ToString("tests/fixtures/pdf/" + name + ".pdf");
    // A golden whose one line is "error" marks a file that must fail to load. Nothing else can be
    // asked of that document, so the loop goes on to the next.
    if (lines.size() == 1 && lines[0] == "error") {
      EXPECT_THROW(doc.LoadFromFile(path), EHtOfficeException);
      continue;
    }
    ASSERT_NO_THROW(doc.LoadFromFile(path));
    // These two cursors run across the golden's lines, so "page" and "toc" lines must stand in
    // document order.
    Integer page = 0;
    size_t toc = 0;
    for (const std::string& l : lines) {
      std::istringstream s(l);
      std::string kind;
      s >> kind;
      std::string rest;
      std::getline(s, rest);
      // Reading the kind leaves its separating blank in front of the rest. Just that one is
      // removed, so a title that begins with spaces keeps them.
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      if (kind == "pages") {
        EXPECT_EQ(doc.GetPartCount(), std::stoi(rest));
      } else if (kind == "page") {
        ASSERT_LT(page, doc.GetPartCount());
        EXPECT_EQ(doc.Page(page)->PageDict->ObjNum, std::stoi(rest)) << "page " << page;
        ++page;
      } else if (kind == "title") {
        EXPECT_EQ(ToUTF8(doc.Title), rest);
      } else if (kind == "toc") {
        std::istringstream t(rest);
        int level;
        std::string idx, title;
        t >> level >> idx;
        std::getline(t, title);
        if (!title.empty()) title.erase(0, 1);
        // Fatal on purpose: the next line indexes the outline with this value.
        ASSERT_LT(toc, doc.TOC.size());
        const THtTOCRec& r = doc.TOC[toc++];
        EXPECT_EQ(r.Level, level);
        EXPECT_EQ(ToUTF8(r.Text), title);
        // An index of "-" stands for an entry with an empty Id; an index of 3 must give
        // "pdfpage3".
        EXPECT_EQ(ToUTF8(r.Id), idx == "-" ? "" : "pdfpage" + idx) << title;
      } else if (kind == "stream") {
        std::istringstream t(rest);
        int n;
        std::string md5;
        size_t len;
        t >> n >> md5 >> len;
        // GetObject gives the indirect wrapper and the stream is its Value, so both levels are
        // type-checked before the casts.
        auto* o = doc.GetObject(n, 0);
        ASSERT_TRUE(o && o->IsExactly<TPDFIndirectObject>()) << "object " << n;
        TPDFObject* v = static_cast<TPDFIndirectObject*>(o)->Value;
        ASSERT_TRUE(v && v->IsExactly<TPDFStreamObject>()) << "object " << n;
        const TBytes& data = static_cast<TPDFStreamObject*>(v)->GetData();
        EXPECT_EQ(data.size(), len) << "object " << n;
        EXPECT_EQ(Md5Hex(data), md5) << "object " << n;
      }
    }
    // The lines above check the entries the golden lists; this catches outline entries beyond
    // them.
    EXPECT_EQ(toc, doc.TOC.size());
  }
}

}  // namespace
