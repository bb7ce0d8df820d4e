// XML, streaming XML and JSON beside python's readers on the same inputs, each
// python job timed by python itself:
// - freedesktop.org.xml (shared-mime-info) read into a tree and written as UTF-8,
//   beside lxml's parse and tostring; the tree's heap per byte of the file;
// - through the streaming reader, beside xml.sax with an empty handler: a 100 MB
//   file of that database's body repeated (many small elements and attributes),
//   and 55 MB files of pages of running text with escaped quotes and ampersands
//   (the licence texts of common-licenses), in Latin and in Cyrillic letters; the
//   peak memory the reader adds;
//   tools/check/sax_speed.sh prints the ratios;
// - iso_639-3.json (iso-codes) through CreatefromJSON, beside json.loads.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_html.h"
#include "core/filetext.h"
#include "core/saxparser.h"
#include "core/xmlnode.h"

namespace {

const char* const kMime = "/usr/share/mime/packages/freedesktop.org.xml";
const char* const kIso = "/usr/share/iso-codes/json/iso_639-3.json";
const char* const kLicences = "/usr/share/common-licenses";

// Seconds a python snippet reports for its own loop.
double PythonSeconds(const std::string& body) {
  const std::string cmd = "/usr/bin/python3 -c '" + body + "'";
  FILE* p = popen(cmd.c_str(), "r");
  double seconds = 0;
  if (!p || fscanf(p, "%lf", &seconds) != 1) seconds = 0;
  if (p) pclose(p);
  return seconds;
}

// The database's elements repeated to 100 MB inside one root, made once.
const std::string& BigFile() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "vm_bench_mime_100mb.xml").string();
    const std::string src = ReadFileRaw(UTF8ToString(kMime));
    const size_t open = src.find("<mime-info"), bodyAt = src.find('>', open) + 1,
                 close = src.rfind("</mime-info>");
    const std::string head = src.substr(0, bodyAt), body = src.substr(bodyAt, close - bodyAt);
    std::ofstream f(p, std::ios::binary);
    f << head;
    for (size_t n = head.size(); n < (size_t(100) << 20); n += body.size()) f << body;
    f << "</mime-info>\n";
    return p;
  }();
  return path;
}

// Pages of running text, 55 MB: each licence text of common-licenses in turn,
// escaped, with a few small elements around it; in Cyrillic, its small Latin
// letters are turned into Cyrillic ones (text of two-byte characters).
const std::string& TextFile(bool Cyrillic) {
  static std::string paths[2];
  std::string& path = paths[Cyrillic];
  if (path.empty()) {
    std::string p = (std::filesystem::temp_directory_path() /
                     (Cyrillic ? "vm_bench_cyrillic_55mb.xml" : "vm_bench_text_55mb.xml")).string();
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(kLicences))
      if (e.is_regular_file() && !e.is_symlink()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::string escaped;
      for (const char c : ReadFileRaw(UTF8ToString(f.string()))) {
        switch (c) {
          case '&': escaped += "&amp;"; break;
          case '<': escaped += "&lt;"; break;
          case '>': escaped += "&gt;"; break;
          case '"': escaped += "&quot;"; break;
          case '\'': escaped += "&#x27;"; break;
          default:
            if (Cyrillic && c >= 'a' && c <= 'z') {
              const unsigned cp = 0x430 + unsigned(c - 'a');
              escaped += char(0xC0 | (cp >> 6));
              escaped += char(0x80 | (cp & 0x3F));
            } else if (uint8_t(c) >= 0x20 || c == '\n' || c == '\t') {
              escaped += c;  // no other controls in XML
            }
        }
      }
      texts.emplace_back(f.filename().string(), std::move(escaped));
    }
    std::ofstream o(p, std::ios::binary);
    std::string page;
    size_t n = 0;
    o << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mediawiki xml:lang=\"en\">\n";
    for (size_t i = 0; n < 55000000; ++i) {
      const auto& [name, text] = texts[i % texts.size()];
      page = "  <page>\n    <title>" + name + " " + std::to_string(i) + "</title>\n    <id>" + std::to_string(i) +
             "</id>\n    <revision>\n      <timestamp>2024-01-01T00:00:00Z</timestamp>\n      <text bytes=\"" +
             std::to_string(text.size()) + "\" xml:space=\"preserve\">" + text +
             "</text>\n    </revision>\n  </page>\n";
      o << page;
      n += page.size();
    }
    o << "</mediawiki>\n";
    path = p;
  }
  return path;
}

bool Have(const char* file, benchmark::State& state) {
  if (std::filesystem::exists(file)) return true;
  state.SkipWithError((std::string(file) + " is not installed").c_str());
  return false;
}

void BM_XMLReadWriteMimeDatabase(benchmark::State& state) {
  if (!Have(kMime, state)) return;
  const double size = double(std::filesystem::file_size(kMime));
  double heap = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    auto n = THtXMLNode::CreateFromFile(UTF8ToString(kMime), heUTF8);
    heap = double(HeapInUse() - before);
    benchmark::DoNotOptimize(n->UTF8Code(false).size());
  }
  state.counters["tree_heap_per_file_byte"] = heap / size;
}
BENCHMARK(BM_XMLReadWriteMimeDatabase)->Unit(benchmark::kMillisecond);

void BM_LxmlReadWriteMimeDatabase(benchmark::State& state) {
  if (!Have(kMime, state)) return;
  for (auto _ : state)
    state.SetIterationTime(PythonSeconds(
        "import time\nfrom lxml import etree\nt=time.perf_counter()\n"
        "r=etree.parse(\"" + std::string(kMime) + "\")\ns=etree.tostring(r, encoding=\"utf-8\")\n"
        "print(time.perf_counter()-t)"));
}
BENCHMARK(BM_LxmlReadWriteMimeDatabase)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SAX100MB(benchmark::State& state) {
  if (!Have(kMime, state)) return;
  const std::string& file = BigFile();
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  Int64 events = 0;
  for (auto _ : state) {
    THtSAXXMLParser p(UTF8ToString(file), heUTF8);
    while (p.Next()) ++events;
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  state.counters["peak_MB_over_start"] = double(after.ru_maxrss - before.ru_maxrss) / 1024;
  state.counters["events"] = double(events) / double(state.iterations());
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(std::filesystem::file_size(file)));
}
BENCHMARK(BM_SAX100MB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PythonSAX100MB(benchmark::State& state) {
  if (!Have(kMime, state)) return;
  const std::string& file = BigFile();
  for (auto _ : state)
    state.SetIterationTime(PythonSeconds(
        "import time, xml.sax\nt=time.perf_counter()\n"
        "xml.sax.parse(\"" + file + "\", xml.sax.ContentHandler())\nprint(time.perf_counter()-t)"));
}
BENCHMARK(BM_PythonSAX100MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Arg 0: Latin text; 1: Cyrillic.
void BM_SAXText55MB(benchmark::State& state) {
  if (!Have(kLicences, state)) return;
  const std::string& file = TextFile(state.range(0));
  Int64 events = 0;
  for (auto _ : state) {
    THtSAXXMLParser p(UTF8ToString(file), heUTF8);
    while (p.Next()) ++events;
  }
  state.counters["events"] = double(events) / double(state.iterations());
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(std::filesystem::file_size(file)));
}
BENCHMARK(BM_SAXText55MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PythonSAXText55MB(benchmark::State& state) {
  if (!Have(kLicences, state)) return;
  const std::string& file = TextFile(state.range(0));
  for (auto _ : state)
    state.SetIterationTime(PythonSeconds(
        "import time, xml.sax\nt=time.perf_counter()\n"
        "xml.sax.parse(\"" + file + "\", xml.sax.ContentHandler())\nprint(time.perf_counter()-t)"));
}
BENCHMARK(BM_PythonSAXText55MB)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JSONIso639_3(benchmark::State& state) {
  if (!Have(kIso, state)) return;
  const String text = UTF8ToString(ReadFileRaw(UTF8ToString(kIso)));
  for (auto _ : state) benchmark::DoNotOptimize(THtXMLNode::CreatefromJSON(text)->Count());
}
BENCHMARK(BM_JSONIso639_3)->Unit(benchmark::kMillisecond);

void BM_PythonJsonLoadsIso639_3(benchmark::State& state) {
  if (!Have(kIso, state)) return;
  for (auto _ : state)
    state.SetIterationTime(PythonSeconds(
        "import time, json\ns=open(\"" + std::string(kIso) + "\", encoding=\"utf-8\").read()\n"
        "t=time.perf_counter()\nfor i in range(20): json.loads(s)\nprint((time.perf_counter()-t)/20)"));
}
BENCHMARK(BM_PythonJsonLoadsIso639_3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
