// XML, streaming XML and JSON beside python's readers on the same inputs, each
// python job timed by python itself:
// - freedesktop.org.xml (shared-mime-info) read into a tree and written as UTF-8,
//   beside lxml's parse and tostring; the tree's heap per byte of the file;
// - a 100 MB file of that database's body repeated, through the streaming reader,
//   beside xml.sax with an empty handler; the peak memory it adds;
// - iso_639-3.json (iso-codes) through CreatefromJSON, beside json.loads.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/filetext.h"
#include "core/saxparser.h"
#include "core/xmlnode.h"

namespace {

const char* const kMime = "/usr/share/mime/packages/freedesktop.org.xml";
const char* const kIso = "/usr/share/iso-codes/json/iso_639-3.json";

size_t HeapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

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
