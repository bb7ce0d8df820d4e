// The HTTP client against the test server on 127.0.0.1 (run from the source root):
// 1,000 sequential GETs of a 10 KB page over one kept-alive connection, beside
// python's http.client doing the same against the same server; and the peak memory
// of GetBytes of a 50 MB body, with its length and in chunks (run each alone: the
// peak is the process's).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/inetclient.h"
#include "tests/net/localservers.h"

namespace {

using namespace localservers;

TServer* Server() {
  static std::unique_ptr<TTempDir> dir;
  static std::unique_ptr<TServer> server;
  if (!server && std::filesystem::exists("tests/net/httpserver.py")) {
    dir = std::make_unique<TTempDir>();
    server = StartHttpServer(dir->path());
  }
  return server.get();
}

String PageUrl(const char* path) {
  return UTF8ToString("http://127.0.0.1:" + std::to_string(Server()->port()) + path);
}

void BM_InetClientGet1000(benchmark::State& state) {
  if (!Server()) return state.SkipWithError("run from the source root");
  THtInetClient c;
  const String url = PageUrl("/page10k");
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(c.Get(url));
}
BENCHMARK(BM_InetClientGet1000)->Unit(benchmark::kMillisecond);

// The same requests from python's http.client, timed by python itself.
void BM_PythonHttpClientGet1000(benchmark::State& state) {
  if (!Server()) return state.SkipWithError("run from the source root");
  const std::string cmd =
      "/usr/bin/python3 -c 'import http.client,time\n"
      "c=http.client.HTTPConnection(\"127.0.0.1\"," + std::to_string(Server()->port()) + ")\n"
      "t=time.perf_counter()\n"
      "for i in range(1000):\n"
      " c.request(\"GET\",\"/page10k\",headers={\"User-Agent\":\"Mozilla/5.0\",\"Connection\":\"keep-alive\"})\n"
      " r=c.getresponse(); b=r.read(); s=r.getheader(\"Content-Type\",\"\").lower(); b.decode(\"utf-8\")\n"
      "print(time.perf_counter()-t)'";
  for (auto _ : state) {
    FILE* p = popen(cmd.c_str(), "r");
    double seconds = 0;
    if (!p || fscanf(p, "%lf", &seconds) != 1) seconds = 0;
    if (p) pclose(p);
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_PythonHttpClientGet1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arg 0: the body with its length; 1: in chunks without one.
void BM_InetClientGetBytes50MB(benchmark::State& state) {
  if (!Server()) return state.SkipWithError("run from the source root");
  THtInetClient c;
  const String url = PageUrl(state.range(0) ? "/bytes?n=52428800&chunked=1" : "/bytes?n=52428800");
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  size_t size = 0;
  for (auto _ : state) size = c.GetBytes(url).size();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  state.counters["peak_MB_over_start"] = double(after.ru_maxrss - before.ru_maxrss) / 1024;
  state.counters["body_MB"] = double(size) / (1 << 20);
}
BENCHMARK(BM_InetClientGetBytes50MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
