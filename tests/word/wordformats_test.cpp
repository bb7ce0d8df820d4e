// One document saved by LibreOffice as DOCX, DOC and RTF (tools/gen/word_formats.py)
// read by the three readers: the style of each paragraph, run and list, resolved
// through the classes of the style sheet and normalised to pixels, is the same in
// all three and is what the source document says.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/rtf/rtfdocument.h"
#include "core/textutils.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "word/binary/worddoc.h"
#include "word/docxdocument.h"
#include "word/word_init.h"

namespace {

using TDecls = std::map<std::string, std::string>;

std::string WfTrim(const std::string& S) {
  const size_t a = S.find_first_not_of(" \t\r\n"), b = S.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : S.substr(a, b - a + 1);
}

// "a:b;c:d" into the map, later names replacing earlier ones.
void WfParseDecls(const std::string& Text, TDecls& Out) {
  size_t at = 0;
  while (at < Text.size()) {
    size_t end = Text.find(';', at);
    if (end == std::string::npos) end = Text.size();
    const std::string d = Text.substr(at, end - at);
    const size_t colon = d.find(':');
    if (colon != std::string::npos) {
      const std::string v = WfTrim(d.substr(colon + 1));
      if (!v.empty()) Out[WfTrim(d.substr(0, colon))] = v;
    }
    at = end + 1;
  }
}

// A number with a unit as pixels, two decimals ("12pt" -> "16px").
std::string WfPx(const std::string& V) {
  char* end = nullptr;
  const double n = strtod(V.c_str(), &end);
  if (end == V.c_str()) return V;
  const std::string unit(end);
  double px = n;
  if (unit == "pt")
    px = n * 4 / 3;
  else if (unit != "px")
    return V;
  char buf[32];
  snprintf(buf, sizeof buf, "%.2fpx", px);
  return buf;
}

std::string WfNormal(const std::string& Name, const std::string& V) {
  std::string out;
  std::string word;
  for (size_t i = 0; i <= V.size(); ++i) {
    if (i == V.size() || V[i] == ' ') {
      if (!word.empty()) out += (out.empty() ? "" : " ") + WfPx(word);
      word.clear();
    } else if (V[i] != '\'' && V[i] != '"') {
      word += char(tolower(V[i]));
    }
  }
  (void)Name;
  return out;
}

// The style sheet's rules of one class each (".name{...}"), by class name.
std::map<std::string, TDecls> WfClassRules(const std::string& Css) {
  std::map<std::string, TDecls> rules;
  size_t at = 0;
  while (true) {
    const size_t open = Css.find('{', at);
    if (open == std::string::npos) break;
    const size_t close = Css.find('}', open);
    if (close == std::string::npos) break;
    size_t start = Css.rfind('}', open);
    start = start == std::string::npos || start < at ? at : start + 1;
    const std::string selectors = Css.substr(start, open - start);
    size_t s = 0;
    while (s <= selectors.size()) {
      size_t comma = selectors.find(',', s);
      if (comma == std::string::npos) comma = selectors.size();
      const std::string sel = WfTrim(selectors.substr(s, comma - s));
      if (sel.size() > 1 && sel[0] == '.' && sel.find_first_of(" :>.[", 1) == std::string::npos)
        WfParseDecls(Css.substr(open + 1, close - open - 1), rules[sel.substr(1)]);
      s = comma + 1;
    }
    at = close + 1;
  }
  return rules;
}

struct TWfElement {
  std::string Tag;
  TDecls Decls;  // class rules, then the inline style
  std::string Classes;
};

std::string WfAttr(const std::string& Tag, const std::string& Name) {
  const size_t at = Tag.find(" " + Name + "=\"");
  if (at == std::string::npos) return std::string();
  const size_t from = at + Name.size() + 3;
  return Tag.substr(from, Tag.find('"', from) - from);
}

// The elements open where the text first stands, outermost first.
std::vector<TWfElement> WfAncestors(const std::string& Html, const std::string& Css, const std::string& Text) {
  static const std::vector<std::string> kVoid = {"br", "img", "col", "hr", "meta", "input"};
  const auto rules = WfClassRules(Css);
  const size_t target = Html.find(Text);
  std::vector<TWfElement> stack;
  if (target == std::string::npos) return stack;
  size_t at = 0;
  while (true) {
    const size_t lt = Html.find('<', at);
    if (lt == std::string::npos || lt >= target) break;
    const size_t gt = Html.find('>', lt);
    const std::string tag = Html.substr(lt, gt - lt + 1);
    at = gt + 1;
    if (tag.size() > 1 && tag[1] == '/') {
      const std::string name = tag.substr(2, tag.size() - 3);
      for (size_t i = stack.size(); i-- > 0;)
        if (stack[i].Tag == name) {
          stack.resize(i);
          break;
        }
      continue;
    }
    size_t nameEnd = tag.find_first_of(" >/", 1);
    TWfElement e;
    e.Tag = tag.substr(1, nameEnd - 1);
    if (tag[1] == '!' || std::find(kVoid.begin(), kVoid.end(), e.Tag) != kVoid.end() || tag.ends_with("/>")) continue;
    e.Classes = WfAttr(tag, "class");
    std::string c;
    for (size_t i = 0; i <= e.Classes.size(); ++i) {
      if (i == e.Classes.size() || e.Classes[i] == ' ') {
        if (auto r = rules.find(c); r != rules.end())
          for (const auto& [n, v] : r->second) e.Decls[n] = v;
        c.clear();
      } else {
        c += e.Classes[i];
      }
    }
    WfParseDecls(WfAttr(tag, "style"), e.Decls);
    stack.push_back(std::move(e));
  }
  return stack;
}

// The value of a property where the text stands (Scope T: the block's tag, I: as it
// inherits): a run's from its innermost span,
// a paragraph's from its innermost block (borders, padding and shading also from a
// block around it), a list's from the innermost list element.
std::string WfValue(const std::vector<TWfElement>& Stack, char Scope, const std::string& Name) {
  auto isBlock = [](const std::string& T) {
    return T == "p" || T == "div" || T == "li" || (T.size() == 2 && T[0] == 'h' && isdigit(T[1]));
  };
  // The innermost block's tag, "" for the p or div of a plain paragraph.
  if (Scope == 'T')
    for (size_t i = Stack.size(); i-- > 0;)
      if (isBlock(Stack[i].Tag)) return Stack[i].Tag == "p" || Stack[i].Tag == "div" ? std::string() : Stack[i].Tag;
  // A property as it inherits: from the innermost element that declares it.
  if (Scope == 'I')
    for (size_t i = Stack.size(); i-- > 0;)
      if (auto found = Stack[i].Decls.find(Name); found != Stack[i].Decls.end()) return WfNormal(Name, found->second);
  if (Scope == 'T' || Scope == 'I') return std::string();
  const bool boxed = Name.starts_with("border") || Name.starts_with("padding") || Name == "background-color";
  for (size_t i = Stack.size(); i-- > 0;) {
    const TWfElement& e = Stack[i];
    const bool match = Scope == 'R' ? e.Tag == "span" : Scope == 'L' ? e.Tag == "ol" || e.Tag == "ul" : isBlock(e.Tag);
    if (!match) continue;
    std::string v;
    if (auto found = e.Decls.find(Name); found != e.Decls.end()) v = found->second;
    // The shorthand gives each side.
    if (v.empty() && Name.starts_with("border-"))
      if (auto b = e.Decls.find("border"); b != e.Decls.end()) v = b->second;
    if (!v.empty()) return WfNormal(Name, v);
    if (Scope != 'P' || !boxed) return std::string();
  }
  return std::string();
}

struct TWfFormat {
  const char* Name;
  std::string Html, Css;
};

// One document saved by LibreOffice as DOCX, DOC and RTF, converted by each reader.
std::vector<TWfFormat> LoadWordFormats(const char* Stem) {
  InitializeCSS();
  InitializeFonts();
  InitializeWordReaders();
  const String dir = u"tests/fixtures/wordformats/" + UTF8ToString(Stem) + u".";
  std::vector<TWfFormat> formats;
  auto load = [&](std::unique_ptr<THtOfficeDocument> D, const char* Ext) {
    D->LoadFromFile(dir + UTF8ToString(Ext));
    formats.push_back({Ext, StringToUTF8(D->GetHTML()), StringToUTF8(D->GetCSS())});
  };
  load(std::make_unique<TDOCXDocument>(), "docx");
  load(std::make_unique<TWordDocument>(), "doc");
  load(std::make_unique<TRTFDocument>(), "rtf");
  return formats;
}

struct TWfCase {
  const char* Text;
  char Scope;  // P paragraph, R run, L list, I inherited, T the block's tag
  const char* Property;
  const char* Value;  // as the source document says, normalised
};

// Each case's value in each format but ASkip.
void WfExpectCases(const std::vector<TWfFormat>& AFormats, const std::vector<TWfCase>& ACases,
                   const char* ASkip = "") {
  ASSERT_EQ(AFormats.size(), 3u);
  for (const TWfCase& c : ACases)
    for (const TWfFormat& f : AFormats) {
      if (std::string(f.Name) == ASkip) continue;
      const auto stack = WfAncestors(f.Html, f.Css, c.Text);
      ASSERT_FALSE(stack.empty()) << f.Name << ": " << c.Text;
      EXPECT_EQ(WfValue(stack, c.Scope, c.Property), c.Value) << f.Name << ": " << c.Text << " " << c.Property;
    }
}

class WordFormats : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Formats = LoadWordFormats("formats"); }
  static inline std::vector<TWfFormat> Formats;
};

TEST_F(WordFormats, ParagraphsRunsAndListsAgree) {
  WfExpectCases(Formats, {
      {"Spacing before and after", 'P', "margin-top", "8.00px"},
      {"Spacing before and after", 'P', "margin-bottom", "16.00px"},
      {"Exact line height", 'P', "line-height", "24.00px"},
      // Multiples of a single line, which is about 1.2 of the font size.
      {"Double line spacing", 'P', "line-height", "2.4"},
      {"One and a half line spacing", 'P', "line-height", "1.8"},
      {"At least line height", 'P', "line-height", "26.67px"},
      {"Left and right indents", 'P', "margin-left", "96.00px"},
      {"Left and right indents", 'P', "margin-right", "48.00px"},
      {"First line indent", 'P', "text-indent", "48.00px"},
      {"Hanging indent", 'P', "margin-left", "48.00px"},
      {"Hanging indent", 'P', "text-indent", "-24.00px"},
      {"Boxed paragraph", 'P', "border-top", "solid #ff0000 0.67px"},
      {"Boxed paragraph", 'P', "border-left", "solid #ff0000 0.67px"},
      {"Boxed paragraph", 'P', "border-bottom", "solid #ff0000 0.67px"},
      {"Boxed paragraph", 'P', "border-right", "solid #ff0000 0.67px"},
      {"Bottom border", 'P', "border-bottom", "solid #0000ff 1.33px"},
      {"Shaded paragraph", 'P', "background-color", "#ffff00"},
      {"Centred paragraph", 'P', "text-align", "center"},
      {"Right aligned paragraph", 'P', "text-align", "right"},
      {"Justified paragraph", 'P', "text-align", "justify"},
      {"Tabbed", 'P', "tab-stops", "left 96.00px center 288.00px right 480.00px"},
      {"boldrun", 'R', "font-weight", "bold"},
      {"italicrun", 'R', "font-style", "italic"},
      {"underlinedrun", 'R', "text-decoration", "underline"},
      {"doubleunderrun", 'R', "text-decoration", "underline"},
      {"doubleunderrun", 'R', "text-decoration-style", "double"},
      {"struckrun", 'R', "text-decoration", "line-through"},
      {"capsrun", 'R', "text-transform", "uppercase"},
      {"smallcapsrun", 'R', "font-variant", "small-caps"},
      {"redrun", 'R', "color", "#ff0000"},
      {"greenbackrun", 'R', "background-color", "#00ff00"},
      {"bigrun", 'R', "font-size", "18.67px"},
      {"monorun", 'R', "font-family", "liberation mono"},
      {"superrun", 'R', "vertical-align", "super"},
      {"subrun", 'R', "vertical-align", "sub"},
      {"spacedrun", 'R', "letter-spacing", "2.67px"},
      {"shadowrun", 'R', "text-shadow", "1.00px 1.00px 2.00px gray"},
      {"embossrun", 'R', "text-shadow", "1.00px 1.00px 2.00px white"},
      {"engravedrun", 'R', "text-shadow", "-1.00px -1.00px 2.00px white"},
      {"decimal one", 'L', "list-style-type", "decimal"},
      {"letter one", 'L', "list-style-type", "lower-alpha"},
      {"upper letter one", 'L', "list-style-type", "upper-alpha"},
      {"upper roman one", 'L', "list-style-type", "upper-roman"},
      {"lower roman one", 'L', "list-style-type", "lower-roman"},
      {"inner item", 'L', "list-style-type", "decimal"},
      {"bullet one", 'L', "list-style-type", "disc"},
      {"inner bullet", 'L', "list-style-type", "disc"},
  });
}

// The list markers' rules: the readers keep the level texts (a ")" after the
// letter, both numbers of a nested level).
TEST_F(WordFormats, ListMarkersKeepTheLevelTexts) {
  for (const TWfFormat& f : Formats) {
    auto markerOf = [&](const char* Text) {
      const auto stack = WfAncestors(f.Html, f.Css, Text);
      for (size_t i = stack.size(); i-- > 0;)
        if (stack[i].Tag == "ol") {
          const std::string rule = "." + stack[i].Classes + " > li::marker {content:";
          const size_t at = f.Css.find(rule);
          if (at == std::string::npos) return std::string();
          return f.Css.substr(at + rule.size(), f.Css.find('}', at) - at - rule.size());
        }
      return std::string();
    };
    EXPECT_EQ(markerOf("letter one"), "counter(list-item, lower-alpha) \")\" \" \"") << f.Name;
    EXPECT_EQ(markerOf("decimal one"), "counter(list-item, decimal) \".\" \" \"") << f.Name;
    EXPECT_EQ(markerOf("inner item"), "counters(list-item, \".\", decimal) \".\" \" \"") << f.Name;
  }
}

// What the three readers once wrote differently or lost, on one document saved by
// LibreOffice as DOCX, DOC and RTF (faults.fodt of tools/gen/word_formats.py).
class WordFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Formats = LoadWordFormats("faults"); }
  static inline std::vector<TWfFormat> Formats;
};

// The declarations of the innermost element with the tag around the text.
TDecls WfInnermost(const std::vector<TWfElement>& Stack, const char* Tag) {
  for (size_t i = Stack.size(); i-- > 0;)
    if (Stack[i].Tag == Tag) return Stack[i].Decls;
  return TDecls();
}

TEST_F(WordFaults, LinksCellsAndListsAgree) {
  ASSERT_EQ(Formats.size(), 3u);
  for (const TWfFormat& f : Formats) {
    // A link into a page keeps its fragment (DOC once kept the switch, DOCX lost it).
    EXPECT_NE(f.Html.find("<a href=\"https://www.debian.org/security/2025/dsa-5858.html#CVE-2025-1\""),
              std::string::npos)
        << f.Name;
    // Text that turns a bold paragraph style off in a table cell.
    EXPECT_EQ(WfValue(WfAncestors(f.Html, f.Css, "Copyright"), 'R', "font-weight"), "normal") << f.Name;
    // The first cell takes nothing from the shaded, spaced paragraph before the
    // table; each cell keeps its own borders.
    const TDecls first = WfInnermost(WfAncestors(f.Html, f.Css, "Grant of"), "td");
    EXPECT_EQ(first.count("background-color") + first.count("background") + first.count("margin-top"), 0u) << f.Name;
    TDecls second = WfInnermost(WfAncestors(f.Html, f.Css, "Grant of Patent License"), "td");
    EXPECT_EQ(WfNormal("", second["border-bottom"]), "solid #ff0000 2.00px") << f.Name;
    EXPECT_EQ(second.count("border-top") + second.count("border"), 0u) << f.Name;
    // Its shading, the exact colour (DOC also wrote the nearest of Word's sixteen).
    EXPECT_EQ(second["background-color"], "#ccffcc") << f.Name;
    // Three levels of lists, each inside an item of the one around it, and as
    // many closing tags as opening ones.
    const auto deep = WfAncestors(f.Html, f.Css, "Licensor shall mean the owner.");
    std::string tags;
    for (const TWfElement& e : deep)
      if (e.Tag == "ol" || e.Tag == "ul" || e.Tag == "li") tags += e.Tag + " ";
    EXPECT_TRUE(tags == "ol li ol li ol li " || tags == "ol ol ol li " || tags == "ul li ul li ul li ") << f.Name << ": " << tags;
    for (const char* tag : {"ul", "ol", "li"}) {
      size_t opened = 0, closed = 0;
      for (size_t at = f.Html.find(std::string("<") + tag); at != std::string::npos;
           at = f.Html.find(std::string("<") + tag, at + 1))
        if (!isalpha(f.Html[at + 1 + strlen(tag)])) ++opened;
      for (size_t at = f.Html.find(std::string("</") + tag + ">"); at != std::string::npos;
           at = f.Html.find(std::string("</") + tag + ">", at + 1))
        ++closed;
      EXPECT_EQ(opened, closed) << f.Name << " " << tag;
    }
    // A numbered list without indent keeps its numbers inside the items.
    EXPECT_EQ(WfValue(WfAncestors(f.Html, f.Css, "Submission of Contributions."), 'L', "list-style-position"), "inside")
        << f.Name;
  }
  // A comment on a run whose properties are empty (LibreOffice writes them so),
  // and RTF's and DOC's comments over their ranges.
  for (const TWfFormat& f : Formats)
    EXPECT_NE(f.Html.find("<abbr title=\"Ann: Defined in section one.\">Licensor</abbr>"), std::string::npos) << f.Name;
}

// A DOC comment whose range's bookmark table is damaged shows at its reference, or
// on its range where the table still names it.
TEST_F(WordFaults, DOCCommentsWithDamagedRanges) {
  std::ifstream in("tests/fixtures/wordformats/faults.doc", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The table of the ranges' bookmarks: its header (extended, one entry, ten bytes
  // each) and the one entry (an empty name, its tag 0).
  const std::string table("\xff\xff\x01\x00\x0a\x00\x00\x00\x00\x01\x00\x00\x00\x00\xff\xff\xff\xff", 18);
  const size_t at = good.find(table);
  ASSERT_NE(at, std::string::npos);
  const std::string range = "<abbr title=\"Ann: Defined in section one.\">Licensor</abbr>";
  const std::string point =
      "Licensor<abbr class=\"comment\" title=\"Ann: Defined in section one.\"><sup>&#8224;</sup></abbr>";
  const struct {
    size_t Offset;
    char Value;
    const std::string& Expected;
  } cases[] = {
      {10, 5, point},          // another tag
      {4, 9, point},           // entries of another size
      {2, '\xff', range},      // more entries than the table holds
      {0, 0, point},           // not an extended table
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    bytes[at + c.Offset] = c.Value;
    TWordDocument d;
    d.LoadFromBytes(TBytes(bytes.begin(), bytes.end()));
    const std::string html = StringToUTF8(d.GetHTML());
    EXPECT_NE(html.find(c.Expected), std::string::npos) << c.Offset;
    EXPECT_EQ(html.find("<abbr", html.find("<abbr") + 1), std::string::npos) << c.Offset;
  }
}

// A cell's text stands in a paragraph of its own inside the cell, without the
// paragraph's spacing (DOC wrote it straight into the td, its spacing as padding).
TEST_F(WordFaults, CellParagraphsAreBlocksOfTheirOwn) {
  ASSERT_EQ(Formats.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    const TWfFormat& f = Formats[i];
    const auto stack = WfAncestors(f.Html, f.Css, "Grant of Patent License");
    size_t block = stack.size();
    while (block > 0 && stack[block - 1].Tag != "p" && stack[block - 1].Tag != "div" && stack[block - 1].Tag != "td") --block;
    ASSERT_GE(block, 2u) << f.Name;
    const TWfElement& para = stack[block - 1];
    EXPECT_TRUE(para.Tag == "div" || para.Tag == "p") << f.Name << ": " << para.Tag;
    EXPECT_EQ(stack[block - 2].Tag, "td") << f.Name;
    const auto top = para.Decls.find("margin-top");
    const std::string spacing = top == para.Decls.end() ? "0" : WfNormal("margin-top", top->second);
    EXPECT_TRUE(spacing == "0" || spacing == "0.00px") << f.Name << ": " << spacing;
  }
}

// One document saved by LibreOffice as DOCX and RTF (structure.html of
// tools/gen/word_formats.py): the RTF reader writes the heading elements, the
// document's own font and size, the items' hanging indents and a cell paragraph's
// spacing as the DOCX reader writes them.
class WordStructure : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Formats = LoadWordFormats("structure"); }
  static inline std::vector<TWfFormat> Formats;
};

TEST_F(WordStructure, RTFWritesWhatDOCXWrites) {
  // The DOC reader is measured by the suites above.
  WfExpectCases(Formats, {
      {"GNU General Public License", 'T', "", "h1"},
      {"Preamble", 'T', "", "h2"},
      {"Everyone is permitted", 'T', "", ""},
      // Text without a font or size of its own has the document's.
      {"Everyone is permitted", 'I', "font-family", "cambria"},
      {"Everyone is permitted", 'I', "font-size", "16.00px"},
      {"GNU General Public License", 'I', "font-family", "calibri"},
      {"GNU General Public License", 'I', "font-size", "21.33px"},
      {"Any copyrightable work", 'I', "font-family", "cambria"},
      // An item's indents are its own, the first line hanging.
      {"The licenses for most", 'P', "margin-left", "48.00px"},
      {"The licenses for most", 'P', "text-indent", "-32.00px"},
      {"You can apply it", 'P', "margin-left", "96.00px"},
      {"You can apply it", 'P', "text-indent", "-32.00px"},
      // A cell's paragraphs have no spacing above or below.
      {"Terms and conditions", 'P', "margin-top", "0"},
      {"Any copyrightable work", 'P', "margin-bottom", "0"},
  }, "doc");
}

// The headings' bookmarks (pandoc's) stand where their headings start in each
// format (the RTF reader's heading text in a span of its font), so that a link to
// one lands on its heading.
TEST_F(WordStructure, BookmarksStartTheirHeadings) {
  const struct {
    const char* Id;
    const char* Heading;
  } marks[] = {{"gnu-general-public-license", "GNU General Public License"}, {"preamble", "Preamble"}};
  for (const TWfFormat& f : Formats)
    for (const auto& m : marks) {
      const std::string a = std::string("<a class=\"bookmark\" id=\"") + m.Id + "\" _toc_id=\"" + m.Id + "\"></a>";
      const size_t at = f.Html.find(a);
      ASSERT_NE(at, std::string::npos) << f.Name << ": " << m.Id;
      size_t text = at + a.size();
      if (f.Html.compare(text, 5, "<span") == 0) text = f.Html.find('>', text) + 1;
      EXPECT_EQ(f.Html.compare(text, strlen(m.Heading), m.Heading), 0) << f.Name << ": " << f.Html.substr(at, 200);
    }
}

}  // namespace

namespace {

// The plain text of the three formats: list numbers and bullets before the items,
// a table's cells separated by tabs and its rows ending the line, a line break in a
// cell a line end, and no field codes or Word's control characters.
TEST(WordFaultsText, ListsCellsAndFields) {
  InitializeCSS();
  InitializeFonts();
  InitializeWordReaders();
  const String dir = u"tests/fixtures/wordformats/faults.";
  std::vector<std::pair<std::string, std::unique_ptr<THtOfficeDocument>>> docs;
  docs.emplace_back("docx", std::make_unique<TDOCXDocument>());
  docs.emplace_back("doc", std::make_unique<TWordDocument>());
  docs.emplace_back("rtf", std::make_unique<TRTFDocument>());
  std::map<std::string, std::string> texts;
  for (auto& [ext, d] : docs) {
    d->SetTextOnly(true);
    d->LoadFromFile(dir + UTF8ToString(ext));
    const std::string text = StringToUTF8(d->GetText(THtTextCallback()));
    texts[ext] = text;
    for (const char* line : {"See the advisory for the details.\r\n", "Grant of Copyright License\tGrant of Patent License\r\n",
                             "Redistribution\r\nin any medium\tTrademarks\r\n", "1.\tDefinitions of the terms used.\r\n",
                             "a)\tLicense shall mean the terms.\r\n", "ii.\tLegal Entity shall mean the union.\r\n",
                             "4.\tRedistribution of the Work.\r\n", "\xE2\x80\xA2\tLimitation of Liability.\r\n"})
      EXPECT_NE(text.find(line), std::string::npos) << ext << ": " << line << "\n" << text;
    for (char c : text) EXPECT_TRUE(c == '\t' || c == '\r' || c == '\n' || (unsigned char)c >= 32) << ext << int(c);
    EXPECT_EQ(text.find("HYPERLINK"), std::string::npos) << ext;
  }
  // The three are written by one text writer of the document model: the same text.
  EXPECT_EQ(texts["docx"], texts["doc"]);
  EXPECT_EQ(texts["docx"], texts["rtf"]);
}

// RTF's plain text is the model's, as DOCX's is: LibreOffice's DOCX and RTF of one
// source give the same text, list numbers and bullets (from the list table, not the
// writer's label text), cells, notes and comments included.
TEST(WordFaultsText, RTFTextIsDOCXText) {
  InitializeCSS();
  InitializeFonts();
  InitializeWordReaders();
  struct Case {
    const char* name;
    // What the files themselves hold differently.
    std::vector<std::pair<std::string, std::string>> rtfDiffers;
  } cases[] = {
      {"faults", {}},
      {"formats", {}},
      // LibreOffice writes the second level's bullet (a Symbol minus in the DOCX) as
      // an en dash into the RTF's list table.
      {"structure", {{"\xE2\x80\x93\t", "\xE2\x88\x92\t"}}},
  };
  for (const Case& c : cases) {
    std::string texts[2];
    std::unique_ptr<THtOfficeDocument> docs[2] = {std::make_unique<TDOCXDocument>(), std::make_unique<TRTFDocument>()};
    for (int i = 0; i < 2; ++i) {
      docs[i]->SetTextOnly(true);
      docs[i]->LoadFromFile(u"tests/fixtures/wordformats/" + UTF8ToString(c.name) + (i ? u".rtf" : u".docx"));
      texts[i] = StringToUTF8(docs[i]->GetText(THtTextCallback()));
    }
    for (const auto& [from, to] : c.rtfDiffers)
      for (size_t at = texts[1].find(from); at != std::string::npos; at = texts[1].find(from, at + to.size()))
        texts[1].replace(at, from.size(), to);
    EXPECT_FALSE(texts[0].empty()) << c.name;
    EXPECT_EQ(texts[1], texts[0]) << c.name;
  }
}

}  // namespace
