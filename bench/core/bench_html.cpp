/*
 * Builds the text once, on the first call, and returns the same string by reference afterwards, so
 * a benchmark should call it before its timed loop.
 */
#include "bench_html.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
constexpr size_t kSize = 10 << 20;

}  // namespace

const std::string& BenchHtml() {
  static const std::string html = [] {
    std::string s;
    std::vector<std::filesystem::path> pages;
    std::error_code ec;
    // With the error_code overloads a missing folder ends the loop at once instead of throwing,
    // and the generated page then fills everything.
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc/python3.11/html", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->path().extension() == ".html") pages.push_back(it->path());
    // Directory order is unspecified; sorting keeps the text the same from run to run.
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
    // The cut ignores structure, so the text may end inside a tag.
    s.resize(kSize);
    return s;
  }();
  return html;
}

