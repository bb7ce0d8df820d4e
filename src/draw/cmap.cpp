#include "draw/cmap.h"

#include <algorithm>
#include <numeric>

VM_IMPLEMENT_CLASS(THtCMap)

void THtCMap::AddRec(Word AStartChar, Word AEndChar, Integer ACIDBase, Integer ABaseH,
                     const String& AName, Integer ABase2, const String& ATail) {
  FList.push_back(THtCMapRec{AStartChar, AEndChar, ACIDBase, ABaseH, ABase2, AName, ATail});
}

void THtCMap::FillMap() {
  uint32_t top = 255;
  uint32_t hTop = 0;  // one past the highest code of a range with a second unit
  for (const THtCMapRec& r : FList) {
    top = std::max<uint32_t>(top, r.CEnd);
    if (r.CEnd >= r.CStart && (r.CBaseH != 0 || r.CBase2 != 0)) hTop = std::max<uint32_t>(hTop, r.CEnd + 1u);
  }
  // Codes outside every range decode to 0, also after the ranges were replaced.
  FMap.assign(top + 1, 0);
  HMap.assign(hTop, 0);
  TailMap.clear();

  // The later range wins, so paint the ranges from last to first and give each
  // code to the first range that reaches it. `next` skips codes already given
  // away, which keeps many overlapping wide ranges linear instead of quadratic.
  std::vector<uint32_t> next(top + 2);
  std::iota(next.begin(), next.end(), 0u);
  auto findFree = [&next](uint32_t j) {
    uint32_t root = j;
    while (next[root] != root) root = next[root];
    while (next[j] != root) {
      const uint32_t up = next[j];
      next[j] = root;
      j = up;
    }
    return root;
  };
  for (auto it = FList.rbegin(); it != FList.rend(); ++it) {
    const THtCMapRec& r = *it;
    if (r.CEnd < r.CStart) continue;
    const bool second = r.CBaseH != 0 || r.CBase2 != 0;
    for (uint32_t j = findFree(r.CStart); j <= r.CEnd; j = findFree(j)) {
      FMap[j] = j + static_cast<uint32_t>(r.CBase) - r.CStart;
      if (second) HMap[j] = static_cast<Word>(r.CBaseH);
      if (!r.CTail.empty()) TailMap[j] = r.CTail;
      next[j] = j + 1;
    }
  }
}

void THtCMap::Assign(const THtCMap* ASource) {
  if (ASource != this) FList = ASource ? ASource->FList : THtCMAPRecs();
  FillMap();
}

void THtCMap::Merge(const THtCMap* ASource) {
  if (!ASource || ASource == this) {
    FillMap();
    return;
  }
  const auto byStart = [](const THtCMapRec& a, const THtCMapRec& b) { return a.CStart < b.CStart; };
  // Insertions keep an ordered list ordered, so the search can halve it.
  const bool ordered = std::is_sorted(FList.begin(), FList.end(), byStart);
  for (const THtCMapRec& s : ASource->FList) {
    const auto at = ordered ? std::lower_bound(FList.begin(), FList.end(), s, byStart)
                            : std::find_if(FList.begin(), FList.end(),
                                           [&](const THtCMapRec& r) { return r.CStart >= s.CStart; });
    const size_t j = static_cast<size_t>(at - FList.begin());
    uint32_t start = s.CStart;
    Word base = static_cast<Word>(s.CBase);
    uint32_t stop = s.CEnd;
    if (j > 0 && FList[j - 1].CEnd >= start) {
      // Move the start past the existing range; each code keeps its own value.
      base = static_cast<Word>(base + (FList[j - 1].CEnd - start + 1));
      start = FList[j - 1].CEnd + 1u;
    }
    if (j < FList.size() && FList[j].CStart <= stop && FList[j].CStart != 0) stop = FList[j].CStart - 1u;
    // A start past 0xFFFF means the existing range already holds the whole source range.
    if (start <= stop && start <= 0xFFFF) {
      THtCMapRec r;
      r.CStart = static_cast<Word>(start);
      r.CEnd = static_cast<Word>(stop);
      r.CBase = base;
      FList.insert(FList.begin() + static_cast<std::ptrdiff_t>(j), std::move(r));
    }
  }
  FillMap();
}

PCMAPRec THtCMap::Find(Word c) {
  for (THtCMapRec& r : FList)
    if (r.CStart <= c && c <= r.CEnd) return &r;
  return nullptr;
}

PCMAPRec THtCMap::FindNearest(Word c) {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i].CStart > c) return i == 0 ? &FList[0] : &FList[i - 1];
  return nullptr;
}

void THtCMap::AppendCode(String& s, uint32_t c) const {
  s.push_back(c < FMap.size() ? static_cast<Char>(FMap[c]) : Char(0));
  if (c < HMap.size() && HMap[c] != 0) s.push_back(static_cast<Char>(HMap[c]));
  if (!TailMap.empty())
    if (auto t = TailMap.find(c); t != TailMap.end()) s += t->second;
}

String THtCMap::DecodeBytes(const TBytes& B) const {
  String s;
  s.reserve((B.size() + 1) / 2);
  size_t i = 0;
  for (; i + 1 < B.size(); i += 2) AppendCode(s, uint32_t(B[i]) << 8 | B[i + 1]);
  if (i < B.size()) AppendCode(s, B[i]);
  return s;
}

String THtCMap::DecodeANSIBytes(const TBytes& B) const {
  String s;
  s.reserve(B.size());
  for (uint8_t b : B) AppendCode(s, b);
  return s;
}
