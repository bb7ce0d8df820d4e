// Markup tokenizer and pull parser over a 10 MB HTML text: real pages (the
// Python documentation when installed), else a generated page repeated.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/htmlparser.h"

namespace {

constexpr size_t kSize = 10 << 20;

const std::string& Html() {
  static const std::string html = [] {
    std::string s;
    std::vector<std::filesystem::path> pages;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc/python3.11/html", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->path().extension() == ".html") pages.push_back(it->path());
    std::sort(pages.begin(), pages.end());
    for (const auto& p : pages) {
      if (s.size() >= kSize) break;
      std::ifstream f(p, std::ios::binary);
      s.append(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    const std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Caf\xc3\xa9 &amp; more</title>\n"
        "<style>p { color: red }</style><script>if (a < b) run();</script></head>\n<body class=\"main\">"
        "<div id=\"x1\" class='c'><p>Some text with &lt;references&gt; &#8212; and &copy; signs.</p>"
        "<a href=\"/path/to?x=1&amp;y=2\" title=\"t\">link</a><br/><img src=a.png alt=\"\">\n"
        "<ul><li>one</li><li>two</li></ul><!-- a comment --><table><tr><td nowrap>cell</td></tr></table>"
        "</div></body></html>\n";
    while (s.size() < kSize) s += page;
    s.resize(kSize);
    return s;
  }();
  return html;
}

const String& HtmlText() {
  static const String text = UTF8ToString(Html());
  return text;
}

void BM_Tokenize(benchmark::State& state) {
  const String& text = HtmlText();
  for (auto _ : state) {
    THtObjectDictionary tags(256, true, THtStringRec::KeyOffset());
    THTMLTokenizer t(text, false);
    t.TagList = &tags;
    size_t n = 0;
    while (t.NextToken(true) || !t.Finished) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(Html().size()));
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

void BM_PullParse(benchmark::State& state) {
  const String& text = HtmlText();
  for (auto _ : state) {
    THtmlParser hp(text, false);
    hp.Encoding = heUTF8;  // already decoded
    size_t n = 0;
    while (hp.NextItem()) n += hp.Attributes ? size_t(hp.Attributes->Count) + 1 : 1;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(Html().size()));
}
BENCHMARK(BM_PullParse)->Unit(benchmark::kMillisecond);

}  // namespace
