// Real files rendered as HTML and plain text, against poppler and qpdf
// (tools/golden/pdf_render.py): page count and sizes, the words of the text,
// the line count of the plain text and where paragraphs start.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/core_init.h"
#include "core/htmlnode.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"
#include "pdf/readers_init.h"

namespace {

namespace fs = std::filesystem;

struct TWordBox {
  int Page;
  double X0, Y0, X1, Y1;
  std::string Text;
};

struct TGolden {
  int Pages = 0;
  std::vector<std::array<double, 3>> Sizes;  // width, height (points), rotation
  int Lines = 0;
  std::vector<TWordBox> Words;
  std::vector<std::string> Drawn;  // words of Type 3 fonts, which give no text
};

TGolden ReadGolden(const fs::path& p) {
  TGolden g;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) {
    std::istringstream s(l);
    std::string kind;
    s >> kind;
    if (kind == "pages") {
      s >> g.Pages;
    } else if (kind == "page") {
      int i;
      double w, h, r;
      s >> i >> w >> h >> r;
      g.Sizes.push_back({w, h, r});
    } else if (kind == "lines") {
      s >> g.Lines;
    } else if (kind == "word") {
      TWordBox w;
      s >> w.Page >> w.X0 >> w.Y0 >> w.X1 >> w.Y1;
      std::getline(s >> std::ws, w.Text);
      g.Words.push_back(w);
    } else if (kind == "drawn") {
      std::string w;
      s >> w;
      g.Drawn.push_back(w);
    }
  }
  return g;
}

// Ligatures as their letters and every run of white space as one space, so that
// texts made by different tools compare.
std::string Normal(const String& s) {
  static const std::map<Char, const char*> kLigatures = {{0xFB00, "ff"}, {0xFB01, "fi"},  {0xFB02, "fl"},
                                                         {0xFB03, "ffi"}, {0xFB04, "ffl"}, {0xFB06, "st"}};
  String t;
  bool space = true;
  for (Char c : s) {
    if (c <= u' ' || c == 0xA0) {
      if (!space) t.push_back(u' ');
      space = true;
      continue;
    }
    space = false;
    if (auto it = kLigatures.find(c); it != kLigatures.end())
      for (const char* p = it->second; *p; ++p) t.push_back(Char(*p));
    else
      t.push_back(c);
  }
  return " " + ToUTF8(t) + " ";
}

double Share(const std::vector<TWordBox>& words, const std::string& text) {
  size_t found = 0;
  for (const TWordBox& w : words) {
    const std::string n = Normal(UTF8ToString(w.Text));
    found += text.find(n.substr(1, n.size() - 2)) != std::string::npos;
  }
  return words.empty() ? 1 : double(found) / double(words.size());
}

// The words that are text (not drawn by Type 3 procedures).
std::vector<TWordBox> TextWords(const TGolden& g) {
  std::vector<TWordBox> r;
  for (const TWordBox& w : g.Words)
    if (std::find(g.Drawn.begin(), g.Drawn.end(), w.Text) == g.Drawn.end()) r.push_back(w);
  return r;
}

// The text nodes under a node, one after the other.
String TextOf(THtNode* n) {
  if (n->Tag().empty()) return n->Content();
  String r;
  for (THtNode* c : n->Children()) r += TextOf(c);
  return r;
}

// "name:value;" declarations of a style attribute or a class rule.
std::map<std::string, std::string> Declarations(const std::string& css) {
  std::map<std::string, std::string> r;
  std::istringstream s(css);
  for (std::string d; std::getline(s, d, ';');) {
    const size_t c = d.find(':');
    if (c == std::string::npos) continue;
    auto trim = [](std::string x) {
      x.erase(0, x.find_first_not_of(' '));
      x.erase(x.find_last_not_of(' ') + 1);
      return x;
    };
    r[trim(d.substr(0, c))] = trim(d.substr(c + 1));
  }
  return r;
}

TEST(PDFRenderReal, FixturesMatchPopplerAndQpdf) {
  InitializeCore();
  InitializeFonts();
  InitializeDocumentReaders();
  std::vector<fs::path> goldens;
  for (auto& e : fs::directory_iterator("tests/pdf/golden/render")) goldens.push_back(e.path());
  std::sort(goldens.begin(), goldens.end());
  ASSERT_GE(goldens.size(), 10u);
  for (const fs::path& gp : goldens) {
    const std::string name = gp.stem().string();
    SCOPED_TRACE(name);
    const TGolden g = ReadGolden(gp);
    std::string file = "tests/fixtures/pdf/" + name + ".pdf";
    if (!fs::exists(file)) file = "tests/fixtures/pdf/render/" + name + ".pdf";

    TPDFDocument doc;
    doc.SetImagesEnabled(false);
    doc.LoadFromFile(UTF8ToString(file));
    const String styled = doc.GetStyledHTML();
    ASSERT_EQ(doc.GetPartCount(), g.Pages);

    // Classes of the style sheet, for font sizes.
    std::map<std::string, std::map<std::string, std::string>> classes;
    {
      const std::string css = ToUTF8(doc.GetCSS());
      std::istringstream s(css);
      for (std::string l; std::getline(s, l);) {
        const size_t a = l.rfind(".f"), b = l.find('{', a == std::string::npos ? 0 : a), e = l.rfind('}');
        if (a != std::string::npos && b != std::string::npos && e != std::string::npos && e > b)
          classes[l.substr(a + 1, b - a - 1)] = Declarations(l.substr(b + 1, e - b - 1));
      }
    }

    size_t placed = 0, matched = 0;
    for (Integer i = 0; i < g.Pages; ++i) {
      SCOPED_TRACE(i);
      TPDFPage* page = doc.Page(i);
      const auto& size = g.Sizes[size_t(i)];
      const bool quarter = size[2] == 90 || size[2] == 270;
      const double w = (quarter ? size[1] : size[0]) * 4 / 3, h = (quarter ? size[0] : size[1]) * 4 / 3;
      EXPECT_NEAR(page->Width, w, 1);
      EXPECT_NEAR(page->Height, h, 1);
      if (quarter) continue;  // the boxes are those of the turned page

      // Each paragraph's first word where poppler has a word starting there.
      THtmlNode root;
      root.Parse(page->GetHTML());
      root.XPath(u"//p", [&](THtNode* n, bool&) {
        auto* p = static_cast<THtmlNode*>(n);
        auto style = Declarations(ToUTF8(p->Attr(u"style")));
        if (style.count("transform")) return;
        auto cls = classes[ToUTF8(p->Attr(u"class"))];
        const std::string fsText = style.count("font-size") ? style["font-size"] : cls["font-size"];
        const double left = std::atof(style["left"].c_str()), top = std::atof(style["top"].c_str());
        const double fsize = std::atof(fsText.c_str());
        // A paragraph that starts with a space has its first word further on.
        const String raw = TextOf(p);
        if (raw.empty() || raw[0] == u' ') return;
        std::string text = Normal(raw);
        std::istringstream words(text);
        std::string first;
        words >> first;
        if (first.empty()) return;
        const TWordBox* best = nullptr;
        for (const TWordBox& b : g.Words) {
          if (b.Page != i) continue;
          std::string t = Normal(UTF8ToString(b.Text));
          t = t.substr(1, t.size() - 2);
          if (t.rfind(first, 0) != 0 && first.rfind(t, 0) != 0) continue;
          if (top + fsize < b.Y0 * 4 / 3 - 2 || top + fsize > b.Y1 * 4 / 3 + 2) continue;
          if (!best || std::fabs(b.X0 * 4 / 3 - left) < std::fabs(best->X0 * 4 / 3 - left)) best = &b;
        }
        if (!best) return;
        ++placed;
        if (std::fabs(best->X0 * 4 / 3 - left) <= 2)
          ++matched;
        else
          ADD_FAILURE() << "paragraph at " << left << " starting with " << first << ": poppler's word " << best->Text
                        << " at " << best->X0 * 4 / 3;
      });
    }
    if (g.Sizes[0][2] == 0) EXPECT_GT(placed, 0u);
    EXPECT_EQ(matched, placed);

    // The words of the HTML's text (the paragraphs' texts one after the other:
    // the page places them, no space or line break stands between them) and
    // of the text-only extraction.
    String all;
    for (Integer i = 0; i < g.Pages; ++i) {
      THtmlNode root;
      root.Parse(doc.Page(i)->GetHTML());
      std::vector<String> texts;
      root.XPath(u"//p", [&](THtNode* n, bool&) { texts.push_back(TextOf(n)); });
      for (const String& t : texts) all += t;
    }
    const std::string htmlText = Normal(all);
    const std::vector<TWordBox> words = TextWords(g);
    EXPECT_GE(Share(words, htmlText), 0.98) << htmlText;
    TPDFDocument plain;
    plain.SetTextOnly(true);
    plain.LoadFromFile(UTF8ToString(file));
    const String t = plain.GetText(nullptr);
    EXPECT_GE(Share(words, Normal(t)), 0.98) << ToUTF8(t);
    int lines = 0;
    std::istringstream ls(ToUTF8(t));
    for (std::string l; std::getline(ls, l, '\r');)
      if (l.find_first_not_of(" \n") != std::string::npos) ++lines;
    EXPECT_NEAR(lines, g.Lines, std::max(1.0, g.Lines * 0.1)) << ToUTF8(t);
  }
  FinalizeDocumentReaders();
}

}  // namespace
