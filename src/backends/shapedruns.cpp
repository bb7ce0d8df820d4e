// The default canvas's kept layouts of drawn strings: least recently used first
// out, bounded by an estimate of their bytes.
#include "backends/shapedruns.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

// What a kept layout holds, as the allocator counted it on GPL-3 paragraphs
// and single words (about 630 bytes and 52 bytes per UTF-16 unit), rounded up:
// the layout objects, the shaper's items, lines and runs and the entry itself;
// then per unit the glyph (geometry, cluster, break attributes) and the text's
// copies and offsets.
constexpr size_t kEntryBytes = 640, kUnitBytes = 56;

struct TEntry {
  IPtr<IDWriteTextLayout> Layout;
  String Text, Features;
  const IDWriteTextFormat* Format;
  bool RTL, Strike;
  size_t Bytes;
  TShapedRunKey Key() const { return {Format, Text, RTL, Strike, Features}; }
};

struct TKeyHash {
  size_t operator()(const TShapedRunKey& K) const {
    size_t h = std::hash<std::u16string_view>()(K.Text);
    h ^= std::hash<const void*>()(K.Format) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= std::hash<std::u16string_view>()(K.Features) + (h << 6) + (h >> 2);
    return h ^ (size_t(K.RTL) << 1 | size_t(K.Strike));
  }
};

struct TKeyEqual {
  bool operator()(const TShapedRunKey& A, const TShapedRunKey& B) const {
    return A.Format == B.Format && A.RTL == B.RTL && A.Strike == B.Strike && A.Text == B.Text &&
           A.Features == B.Features;
  }
};

struct TCache {
  std::list<TEntry> Recent;  // the most recently drawn first
  // Keys view the strings of their entries.
  std::unordered_map<TShapedRunKey, std::list<TEntry>::iterator, TKeyHash, TKeyEqual> Index;
  std::unordered_map<const IDWriteTextFormat*, size_t> PerFormat;
  size_t Bytes = 0;
  std::thread::id Owner;

  void Drop(std::list<TEntry>::iterator It) {
    Index.erase(It->Key());
    auto f = PerFormat.find(It->Format);
    if (f != PerFormat.end() && --f->second == 0) PerFormat.erase(f);
    Bytes -= It->Bytes;
    Recent.erase(It);
  }
};

// Neither goes at exit: fonts still alive then may forget their layouts.
std::mutex& GLock = *new std::mutex;
TCache* GCache = nullptr;

}  // namespace

IDWriteTextLayout* FindShapedRun(const TShapedRunKey& Key) {
  std::lock_guard<std::mutex> lock(GLock);
  if (!GCache || GCache->Owner != std::this_thread::get_id()) return nullptr;
  auto it = GCache->Index.find(Key);
  if (it == GCache->Index.end()) return nullptr;
  GCache->Recent.splice(GCache->Recent.begin(), GCache->Recent, it->second);
  return it->second->Layout.get();
}

void KeepShapedRun(const TShapedRunKey& Key, const IPtr<IDWriteTextLayout>& Layout) {
  if (!Key.Format || !Layout) return;
  const size_t bytes = kEntryBytes + kUnitBytes * (Key.Text.size() + Key.Features.size());
  if (bytes > kShapedRunBudget / 8) return;
  std::lock_guard<std::mutex> lock(GLock);
  if (!GCache) {
    GCache = new TCache;
    GCache->Owner = std::this_thread::get_id();
  }
  TCache& c = *GCache;
  if (c.Owner != std::this_thread::get_id()) return;
  if (auto old = c.Index.find(Key); old != c.Index.end()) c.Drop(old->second);
  while (!c.Recent.empty() && c.Bytes + bytes > kShapedRunBudget) c.Drop(std::prev(c.Recent.end()));
  c.Recent.push_front({Layout, String(Key.Text), String(Key.Features), Key.Format, Key.RTL, Key.Strike, bytes});
  c.Index.emplace(c.Recent.front().Key(), c.Recent.begin());
  ++c.PerFormat[Key.Format];
  c.Bytes += bytes;
}

void ForgetShapedRuns(const IDWriteTextFormat* Format) {
  std::lock_guard<std::mutex> lock(GLock);
  if (!GCache || !GCache->PerFormat.count(Format)) return;
  for (auto it = GCache->Recent.begin(); it != GCache->Recent.end();) {
    auto next = std::next(it);
    if (it->Format == Format) GCache->Drop(it);
    it = next;
  }
}

void ClearShapedRuns() {
  std::lock_guard<std::mutex> lock(GLock);
  delete GCache;
  GCache = nullptr;
}

TShapedRunStats ShapedRunStats() {
  std::lock_guard<std::mutex> lock(GLock);
  if (!GCache) return {};
  return {GCache->Recent.size(), GCache->Bytes};
}
