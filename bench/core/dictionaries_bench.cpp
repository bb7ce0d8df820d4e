// String-keyed dictionary inserts and lookups on 1,000,000 keys, beside
// std::unordered_map holding the same objects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string_view>
#include <unordered_map>

#include "core/dictionaries.h"
#include "rtl/sysutils.h"

namespace {

struct TEntry : public TObject {
  String Name;
};

constexpr int kKeys = 1000000;

// The containers store pointers to the elements of Entries, so the vector gets its full size in
// the constructor and must not grow afterwards.
struct Data {
  std::vector<TEntry> Entries;   // the stored objects, each carrying its key
  std::vector<String> Probes;    // the same keys as separate strings, shuffled
  Data() : Entries(kKeys) {
    // The fixed seed gives the same probe order in every run.
    std::mt19937 rng(1);
    for (int i = 0; i < kKeys; ++i) {
      // Names of varied length, like identifiers, font and class names.
      String s = (i % 3 == 0 ? u"font-" : i % 3 == 1 ? u"cls" : u"attribute_name_");
      // The product wraps at 32 bits, which scatters consecutive numbers, and the remainder keeps
      // them to nine digits at most: i = 1 gives "cls54435579".
      s += IntToStr(uint32_t(i) * 2654435761u % 100000007u);
      Entries[i].Name = s;
      Probes.push_back(s);
    }
    // Without the shuffle, lookups would visit the entries in memory order and gain from the
    // cache.
    std::shuffle(Probes.begin(), Probes.end(), rng);
  }
};

const Data& TheData() {
  static const Data d;
  return d;
}

void BM_HtObjectDictionary_Insert(benchmark::State& state) {
  // The containers take non-const pointers, hence the cast. Calling TheData here also keeps its
  // construction out of the timed loop.
  auto& d = const_cast<Data&>(TheData());
  for (auto _ : state) {
    // No key is passed to AddObject: the dictionary takes it from the entry's Name through
    // HtKeyField. The dictionary is also destroyed inside the loop, as the map is in the
    // counterpart below.
    THtObjectDictionary dict(0, false, HtKeyField<&TEntry::Name>);
    for (auto& e : d.Entries) dict.AddObject(&e);
    benchmark::DoNotOptimize(dict.Count);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

// Map is keyed by String (a key copy per entry) or by StringView (views of the
// objects' own names, no copies, like the dictionary).
template <class Map>
void BM_UnorderedMap_Insert(benchmark::State& state) {
  auto& d = const_cast<Data&>(TheData());
  for (auto _ : state) {
    Map map;
    for (auto& e : d.Entries) map.emplace(e.Name, &e);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_HtObjectDictionary_Lookup(benchmark::State& state) {
  auto& d = const_cast<Data&>(TheData());
  THtObjectDictionary dict(0, false, HtKeyField<&TEntry::Name>);
  // Filled once before the loop, so only lookups are timed.
  for (auto& e : d.Entries) dict.AddObject(&e);
  for (auto _ : state) {
    size_t found = 0;
    TObject* o;
    // Every probe has a matching entry, so this measures hits only. Summing the results gives
    // DoNotOptimize a value that depends on each lookup.
    for (const auto& k : d.Probes) found += dict.TryGetValue(k, o);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

template <class Map>
void BM_UnorderedMap_Lookup(benchmark::State& state) {
  auto& d = const_cast<Data&>(TheData());
  Map map;
  for (auto& e : d.Entries) map.emplace(e.Name, &e);
  for (auto _ : state) {
    size_t found = 0;
    // For a map keyed by StringView the probe converts to a view, so no characters are copied.
    for (const auto& k : d.Probes) found += map.count(k);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_HtIdObjectDictionary_InsertLookup(benchmark::State& state) {
  auto& d = const_cast<Data&>(TheData());
  for (auto _ : state) {
    THtIdObjectDictionary dict(0, false);
    // The multiplier is odd, so modulo 2^32 each i gives a different id. The cast makes the large
    // ones negative: i = 1 becomes -1640531535.
    for (int i = 0; i < kKeys; ++i) dict.Add(Integer(uint32_t(i) * 2654435761u), &d.Entries[i]);
    size_t found = 0;
    TObject* o;
    for (int i = 0; i < kKeys; ++i) found += dict.TryGetValue(Integer(uint32_t(i) * 2654435761u), o);
    benchmark::DoNotOptimize(found);
  }
  // One item here is an insert together with a lookup.
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_UnorderedMapInt_InsertLookup(benchmark::State& state) {
  auto& d = const_cast<Data&>(TheData());
  for (auto _ : state) {
    std::unordered_map<Integer, TEntry*> map;
    for (int i = 0; i < kKeys; ++i) map.emplace(Integer(uint32_t(i) * 2654435761u), &d.Entries[i]);
    size_t found = 0;
    for (int i = 0; i < kKeys; ++i) found += map.count(Integer(uint32_t(i) * 2654435761u));
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

}  // namespace

BENCHMARK(BM_HtObjectDictionary_Insert)->Unit(benchmark::kMillisecond);
using StringMap = std::unordered_map<String, TEntry*>;
using ViewMap = std::unordered_map<StringView, TEntry*>;
// The report prints the macro's text, so the alias names tell the two map types apart.
BENCHMARK(BM_UnorderedMap_Insert<StringMap>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap_Insert<ViewMap>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtObjectDictionary_Lookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap_Lookup<StringMap>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap_Lookup<ViewMap>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtIdObjectDictionary_InsertLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapInt_InsertLookup)->Unit(benchmark::kMillisecond);
