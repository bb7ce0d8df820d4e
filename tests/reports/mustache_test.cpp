/*
 * Feeds rows of a golden table through the text template and compares each rendering with the
 * expected text stored in the same row. A row is cut at its tabs before its fields are unescaped,
 * so a tab inside a field has to be written as an escape. Character references are decoded in the
 * rendering alone, so the spelling of an escape does not matter.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/xmlnode.h"
#include "reports/httemplate.h"

namespace {

String UnescapeTsvField(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      r += s[i];
      continue;
    }
    char c = s[++i];
    r += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return UTF8ToString(r);
}

// The character references the template's escaping writes.
String UnescapeMarkup(const String& s) {
  String r;
  for (size_t i = 0; i < s.size(); ++i) {
    size_t semi = s[i] == u'&' ? s.find(u';', i) : String::npos;
    if (semi == String::npos || semi - i > 10) {
      r += s[i];
      continue;
    }
    String ref = s.substr(i + 1, semi - i - 1);
    if (ref == u"lt") r += u'<';
    else if (ref == u"gt") r += u'>';
    else if (ref == u"amp") r += u'&';
    else if (ref == u"quot") r += u'"';
    else if (ref == u"nbsp") r += Char(0xA0);
    else if (ref.size() > 1 && ref[0] == u'#')
      r += Char(ref[1] == u'x' ? std::stoi(StringToUTF8(ref.substr(2)), nullptr, 16) : std::stoi(StringToUTF8(ref.substr(1))));
    else {
      r += s[i];
      continue;
    }
    // Decoded text is not scanned again, so &amp;lt; ends as &lt;.
    i = semi;
  }
  return r;
}

// Mustache templates rendered by pystache over dicts (tools/golden/report_mustache.py)
// and by the text template over the same data as XML.
TEST(MustacheTest, AgreesWithPystacheOnTheCommonSubset) {
  std::ifstream f("tests/reports/golden/mustache.tsv");
  ASSERT_TRUE(f) << "run from the source root";
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    // With no tab at all, t1 + 1 wraps to 0 and t2 is npos as well, so one check covers both
    // separators.
    size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    ASSERT_NE(t2, std::string::npos) << line;
    String tpl = UnescapeTsvField(line.substr(0, t1));
    // Declared before the template that gets its address, so it is destroyed after it.
    THtXMLNode data(UnescapeTsvField(line.substr(t1 + 1, t2 - t1 - 1)));
    String expected = UnescapeTsvField(line.substr(t2 + 1));
    THtTemplate t(tpl);
    t.SetVariable(u".", &data);
    EXPECT_EQ(UnescapeMarkup(t.Render()), expected) << line;
  }
}

}  // namespace
