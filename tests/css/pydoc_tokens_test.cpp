// The token streams of the python3-doc style sheets against an independent CSS
// tokenizer's (tools/golden/css_tokens.py).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/filetext.h"
#include "css_test_util.h"

namespace {

const char* const kStaticDir = "/usr/share/doc/python3-doc/html/_static/";

std::string Unescape(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      r += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    } else {
      r += s[i];
    }
  }
  return r;
}

// File name to its golden stream ("Kind\tText" per token).
std::map<std::string, std::vector<std::string>> GoldenTokens() {
  std::ifstream f("tests/fixtures/css/pydoc_tokens.txt");
  std::map<std::string, std::vector<std::string>> r;
  std::string line, file;
  while (std::getline(f, line)) {
    if (line.rfind("== ", 0) == 0)
      file = line.substr(3);
    else
      r[file].push_back(Unescape(line));
  }
  return r;
}

// The engine's stream in the same form. Deliberate deviations, mapped here:
// - an attribute operator ("*=", "|=", "~=", "^=", "$=") is two delimiters in the
//   engine, one in the other tokenizer;
// - a quoted url("x") is one URI token in the engine; the other tokenizer reads
//   the function url with a string argument;
// - (not met in these files) a markup comment opener is "<", "!" and an
//   identifier of two hyphens in the engine, one delimiter "<!--" in the other.
std::vector<std::string> Ours(const String& Text) {
  std::vector<std::string> r;
  TCSSTokenizer t(Text, true);
  while (true) {
    const bool more = t.Next();
    if (t.Eof) break;
    std::string item = ToUTF8(EnumName(t.Token.CType)).substr(2) + "\t" + ToUTF8(t.Token.Name);
    if (item == "Delimiter\t=" && !r.empty() && r.back().size() == 11 && r.back().rfind("Delimiter\t", 0) == 0 &&
        std::string("*|~^$").find(r.back().back()) != std::string::npos)
      r.back() += "=";
    else
      r.push_back(item);
    if (!more) break;
  }
  return r;
}

void QuotedUrlsAsOneToken(std::vector<std::string>& Theirs) {
  std::vector<std::string> r;
  for (size_t i = 0; i < Theirs.size(); ++i) {
    if (Theirs[i] == "Function\turl" && i + 3 < Theirs.size() && Theirs[i + 1] == "OpenPar\t(" &&
        Theirs[i + 2].rfind("String\t", 0) == 0 && Theirs[i + 3] == "ClosePar\t)") {
      r.push_back("URI\t" + Theirs[i + 2].substr(7));
      i += 3;
    } else {
      r.push_back(Theirs[i]);
    }
  }
  Theirs.swap(r);
}

TEST(PydocTokens, StreamsEqualTheIndependentTokenizer) {
  const auto golden = GoldenTokens();
  ASSERT_GE(golden.size(), 4u);
  for (auto [file, want] : golden) {
    QuotedUrlsAsOneToken(want);
    std::ifstream in(kStaticDir + file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::vector<std::string> got = Ours(UTF8ToString(ss.str()));
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    EXPECT_EQ(i, want.size()) << file << ": first difference at token " << i << ": ours '"
                              << (i < got.size() ? got[i] : "(end)") << "', theirs '"
                              << (i < want.size() ? want[i] : "(end)") << "'";
    EXPECT_EQ(got.size(), want.size()) << file;
  }
}

}  // namespace
