// First paint of a page of 500 distinct icons (the first 500 PNGs of the
// Adwaita 32x32 theme in name order, each its own file) at 1024 x 768: parse, layout (which
// fetches and decodes every picture for its size) and the paint into a bitmap,
// from a fresh document each time. icons_chromium.py times the same page in
// chromium. The heap counters record what a painted page holds for its pictures
// beside one decoded copy (width x height x 4) of each.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "draw/image.h"
#include "render/document.h"
#include "render/imageelement.h"
#include "rtl/codepages.h"
#include "vcl/graphics.h"
#include "benchpages.h"

namespace {

constexpr size_t kIcons = 500;

std::vector<std::string> IconFiles() {
  std::vector<std::string> files;
  const std::filesystem::path dir = "/usr/share/icons/Adwaita/32x32";
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    // An img src is URL-decoded ("+" a space), so names with "+" or "%" are left out.
    if (it->is_regular_file() && it->path().extension() == ".png" &&
        it->path().filename().string().find_first_of("+% ") == std::string::npos)
      files.push_back(it->path().string());
  std::sort(files.begin(), files.end());
  if (files.size() > kIcons) files.resize(kIcons);
  return files;
}

// The page icons_chromium.py writes, byte for byte.
String IconPage(const std::vector<std::string>& Files) {
  std::string html = "<!DOCTYPE html><html><head><style>body{margin:4px;background:#fff} img{margin:1px}"
                     "</style></head><body>";
  for (const std::string& f : Files) html += "<img src=\"" + f + "\">";
  return UTF8ToString(html + "</body></html>");
}

struct TPainted {
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<TBitmap> Target;
};

TPainted FirstPaint(const String& Html) {
  TPainted p;
  p.Doc = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
  p.Doc->ClientWidth = kBenchViewW;
  p.Doc->ClientHeight = kBenchViewH;
  p.Doc->DeviceWidth = kBenchViewW;
  p.Doc->Parse(Html);
  p.Doc->CalcSize(kBenchViewW, kBenchViewH);
  p.Target = std::make_unique<TBitmap>();
  p.Target->SetPixelFormat(pf32bit);
  p.Target->SetSize(kBenchViewW, kBenchViewH);
  const TRect all{0, 0, kBenchViewW, kBenchViewH};
  p.Doc->Draw(&p.Target->Canvas(), all, all, 0, 0, 0);
  return p;
}


void BM_FirstPaint500Icons(benchmark::State& state) {
  static const bool init = (InitializeCSS(), InitializeDraw(), InitializeBackends(), InitializeRender(), true);
  (void)init;
  const auto files = IconFiles();
  if (files.size() < kIcons) {
    state.SkipWithError("fewer than 500 icons under /usr/share/icons/Adwaita/32x32");
    return;
  }
  const String html = IconPage(files);
  // The same page without its pictures' bytes: what the pictures add to the heap.
  String bare = html;
  for (size_t at = 0; (at = bare.find(u"src=\"/", at)) != String::npos; at += 8) bare.replace(at, 5, u"data-x=\"");
  {
    FirstPaint(html);  // fonts and caches of the first run are not the pictures'
    const size_t h0 = HeapInUse();
    TPainted without = FirstPaint(bare);
    const size_t h1 = HeapInUse();
    TPainted with = FirstPaint(html);
    const size_t h2 = HeapInUse();
    std::set<THtImage*> images;
    size_t decoded = 0;
    for (THtNode* n = with.Doc.get(); n; n = n->NextNode())
      if (auto* img = dynamic_cast<TImageElement*>(n); img && img->Loaded() && images.insert(img->HI).second)
        decoded += size_t(img->HI->Width) * size_t(img->HI->Height) * 4;
    const double added = double(h2 - h1) - double(h1 - h0);
    state.counters["pictures"] = double(images.size());
    state.counters["decoded_MB"] = double(decoded) / 1e6;
    state.counters["heap_added_MB"] = added / 1e6;
    state.counters["copies"] = decoded ? added / double(decoded) : 0;
  }
  for (auto _ : state) {
    TPainted p = FirstPaint(html);
    state.PauseTiming();
    p = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstPaint500Icons)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
