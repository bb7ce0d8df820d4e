// The rules of the python3-doc style sheets against an independent CSS parser
// (tools/golden/css_rules.py), and their text forms read back.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/filetext.h"
#include "css/css_init.h"
#include "css/stylesheet.h"
#include "css_test_util.h"

namespace {

const char* const kStatic = "/usr/share/doc/python3-doc/html/_static/";

String ReadCSS(const std::string& Name) {
  // Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an
  // empty text.
  std::ifstream in(kStatic + Name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return UTF8ToString(ss.str());
}

std::string Collapse(const std::string& s) {
  std::string r;
  bool blank = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // A blank is only noted here and written before the next visible character, which drops
      // blanks at both ends: "  a \n b " becomes "a b".
      blank = !r.empty();
      continue;
    }
    if (blank) r += ' ';
    blank = false;
    r += c;
  }
  return r;
}

struct TRule {
  std::vector<std::string> Selectors;
  std::vector<std::string> Decls;  // "name!" when important
};

// Reads the fixture line by line: "==" opens a style sheet, R a rule with its selectors separated
// by tabs, and D adds a declaration to the latest rule. A D line therefore needs an R line before
// it.
std::map<std::string, std::vector<TRule>> Golden() {
  std::map<std::string, std::vector<TRule>> r;
  std::ifstream f("tests/fixtures/css/pydoc_rules.txt");
  std::string line, file;
  while (std::getline(f, line)) {
    if (line.rfind("== ", 0) == 0) {
      file = line.substr(3);
      // Creates the entry at once, so a style sheet without rules is compared too.
      r[file];
    } else if (line[0] == 'R') {
      TRule rule;
      std::istringstream in(line.substr(2));
      for (std::string s; std::getline(in, s, '\t');) rule.Selectors.push_back(s);
      r[file].push_back(rule);
    } else if (line[0] == 'D') {
      // The last tab parts the name from the importance flag: color with the flag 1 is stored as
      // "color!".
      const size_t tab = line.rfind('\t');
      r[file].back().Decls.push_back(line.substr(2, tab - 2) + (line.substr(tab + 1) == "1" ? "!" : ""));
    }
  }
  return r;
}

// The engine keeps one declaration per name as written (the last), and drops a
// declaration its compiler rejects (an invalid font-weight or colour).
std::vector<std::string> LastOfEachName(const std::vector<std::string>& Decls) {
  std::vector<std::string> r;
  for (const std::string& d : Decls) {
    const std::string name = d.back() == '!' ? d.substr(0, d.size() - 1) : d;
    // Removes the earlier declaration whether or not it was important, and the new one goes to the
    // end: color, width, color! becomes width, color!.
    std::erase_if(r, [&](const std::string& x) { return x == name || x == name + "!"; });
    r.push_back(d);
  }
  return r;
}

TEST(PydocRules, RulesEqualTheIndependentParser) {
  InitializeCSS();
  for (const auto& [file, want] : Golden()) {
    const String text = ReadCSS(file);
    TCSSParser p(text, true);
    std::vector<TRule> got;
    while (p.ReadSection()) {
      const TCSSSection& s = *p.Section;
      if (s.Selectors->Count() == 0 && s.Values.empty()) continue;  // the end of an @media block
      TRule r;
      for (Integer i = 0; i < s.Selectors->Count(); ++i) {
        const TCSSSelector* c = s.Selectors->Selector(i);
        // Positions count from 1 and include the end, hence the -1 and +1: 3 to 7 becomes
        // substr(2, 5). The selector is cut from the source as written, so line breaks inside it
        // have to be collapsed.
        r.Selectors.push_back(Collapse(ToUTF8(text.substr(size_t(c->StartPos - 1), size_t(c->EndPos - c->StartPos + 1)))));
      }
      for (const TCSSValue& v : s.Values) r.Decls.push_back(ToUTF8(v.NameToken.Name) + (v.Important ? "!" : ""));
      got.push_back(r);
    }
    // Has to stop the test on a mismatch, because the loop below indexes want by the size of got.
    ASSERT_EQ(got.size(), want.size()) << file;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Selectors, want[i].Selectors) << file << " rule " << i;
      EXPECT_EQ(got[i].Decls, LastOfEachName(want[i].Decls)) << file << " rule " << i;
    }
  }
}

// The text form need not equal the source, but parsing it and writing it again must give the same
// text.
TEST(PydocRules, TextFormReadsBack) {
  InitializeCSS();
  for (const char* file : {"basic.css", "classic.css", "pydoctheme.css", "pygments.css", "default.css"}) {
    TCSSStyleSheet a;
    a.Parse(ReadCSS(file));
    const String once = a.AsString();
    TCSSStyleSheet b;
    b.Parse(once);
    const std::string x = ToUTF8(b.AsString()), y = ToUTF8(once);
    // Counts the characters both texts share from the start. Equal texts need equal sizes and this
    // count at the full size; otherwise it marks the place to show in the message.
    size_t i = 0;
    while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
    EXPECT_EQ(x.size(), y.size()) << file;
    EXPECT_EQ(i, y.size()) << file << ": differs after '" << y.substr(i > 80 ? i - 80 : 0, std::min<size_t>(i, 80))
                           << "': '" << x.substr(i, 60) << "' against '" << y.substr(i, 60) << "'";
  }
}

}  // namespace
