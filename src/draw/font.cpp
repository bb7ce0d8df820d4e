#include "draw/font.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "draw/canvas.h"
#include "draw/fontcollection.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtFont)

THtFont* THtFontMeta::Create(THtFontCollection*, const String&, Single, THtFontStyles) const {
  throw EAbstractError();
}

THtFont::THtFont(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
    : FSize(AHeight * 72 / 96), FHeight(AHeight), FFamily(AFamily), FStyle(AStyle), FOwner(AOwner) {
  RealName = AFamily;
  if (AOwner && AOwner->CanvasClass()) AOwner->CanvasClass()->DecodeFontFamily(RealName);
}

void THtFont::LearnWholeLineMetrics() const {
  const auto finite = [](Single V) { return std::isfinite(V) ? V : 0; };
  FWhole.Ascent = std::round(finite(Ascent));
  FWhole.Descent = std::round(finite(Descent));
  FWhole.Own = FWhole.Ascent + FWhole.Descent + std::round(std::max<Single>(0, finite(LineHeight - Ascent - Descent)));
  FWhole.From[0] = std::bit_cast<uint32_t>(Ascent);
  FWhole.From[1] = std::bit_cast<uint32_t>(Descent);
  FWhole.From[2] = std::bit_cast<uint32_t>(LineHeight);
  FWhole.Known = true;
}

namespace {
// The 0-based start and length of a 1-based range, clipped to s.
bool ClipRange(const String& s, Integer AFirstChar, Integer ALength, size_t& start, size_t& len) {
  const Int64 first = std::max<Int64>(Int64(AFirstChar) - 1, 0);
  const Int64 last = std::min<Int64>(Int64(AFirstChar) - 1 + ALength, Int64(s.size()));
  if (last < first) return false;
  start = size_t(first);
  len = size_t(last - first);
  return true;
}
}  // namespace

bool THtFont::GetWidth(const String& s, Integer AFirstChar, Integer ALength, Single& W) const {
  size_t start, len;
  if (!ClipRange(s, AFirstChar, ALength, start, len)) return false;
  return FWidths.Find(s.data() + start, len, W);
}

void THtFont::AddWidth(const String& s, Single W) { FWidths.Add(s.data(), s.size(), W); }

void THtFont::AddWidth(const String& s, Integer AFirstChar, Integer ALength, Single W) {
  size_t start, len;
  if (!ClipRange(s, AFirstChar, ALength, start, len)) return;
  FWidths.Add(s.data() + start, len, W);
}

// ---- THtFontWidths ------------------------------------------------------------

namespace {
// Units per shared block: the first blocks are small, as most fonts of a page
// measure a few words; later ones double up to 16 KB, small beside a page's
// worth of words.
constexpr size_t kWidthBlockFirst = 256, kWidthBlockMax = 8192;
// Texts longer than the hash takes are not kept.
constexpr size_t kWidthTextMax = 0x7FFFFFFF;

// Four units at a time: every word measured, and every short text laid out,
// is hashed and compared, most of them known.
uint64_t Load4(const Char* P) {
  uint64_t v;
  std::memcpy(&v, P, sizeof v);
  return v;
}

// Four stored bytes as the four units they stand for (in either byte order).
uint64_t Widen4(const uint8_t* P) {
  uint32_t b;
  std::memcpy(&b, P, sizeof b);
  uint64_t v = b;
  v = (v | v << 16) & 0x0000FFFF0000FFFFu;
  return (v | v << 8) & 0x00FF00FF00FF00FFu;
}

[[gnu::always_inline]] inline uint32_t TextHash(const Char* P, size_t Len) {
  constexpr uint64_t k = 0x9E3779B97F4A7C15u;
  uint64_t h = (Len + 1) * k;
  const auto step = [&](uint64_t v) { h = (std::rotl(h, 26) ^ v) * k; };
  if (Len >= 4) {
    for (size_t i = 0; i + 4 < Len; i += 4) step(Load4(P + i));
    // The last four, overlapping the one before when the length is no multiple of four.
    step(Load4(P + Len - 4));
  } else {
    uint64_t v = 0;
    for (size_t i = 0; i < Len; ++i) v = v << 16 | P[i];
    step(v);
  }
  // The table masks low bits: fold the high ones, where the last units went, down.
  h ^= h >> 32;
  return uint32_t((h * k) >> 32);
}

// Four units of a text, or of one stored a byte a unit.
uint64_t Units4(const Char* P) { return Load4(P); }
uint64_t Units4(const uint8_t* P) { return Widen4(P); }

template <class U>
[[gnu::always_inline]] inline bool SameUnits(const Char* A, const U* B, size_t Len) {
  if (Len < 4) {
    for (size_t i = 0; i < Len; ++i)
      if (A[i] != B[i]) return false;
    return true;
  }
  for (size_t i = 0; i + 4 < Len; i += 4)
    if (Load4(A + i) != Units4(B + i)) return false;
  return Load4(A + Len - 4) == Units4(B + Len - 4);
}

// Four units of a text, none past FFh, as four bytes.
uint64_t Narrow4(uint64_t V) {
  V = (V | V >> 8) & 0x0000FFFF0000FFFFu;
  return (V | V >> 16) & 0xFFFFFFFFu;
}

// A text of up to seven units, none past FFh, as the width table keeps it in
// a slot: its length * 2 + 1 in the low byte (odd, where a stored text's
// address is even), then a byte a unit; 0 for any other text.
[[gnu::always_inline]] inline uint64_t InSlot(const Char* P, size_t Len) {
  if (Len > 7) return 0;
  uint64_t v = 0;
  if (Len >= 4) {
    // The first four and the last four, overlapping where the length is under eight.
    const uint64_t lo = Load4(P), hi = Load4(P + Len - 4);
    if ((lo | hi) & 0xFF00FF00FF00FF00u) return 0;
    v = Narrow4(lo) | Narrow4(hi) << (8 * (Len - 4));
  } else {
    Char any = 0;
    for (size_t i = Len; i-- > 0;) {
      v = v << 8 | uint8_t(P[i]);
      any = Char(any | P[i]);
    }
    if (any > 0xFF) return 0;
  }
  return v << 8 | (Len << 1 | 1);
}

// The hash of a text in its slot form, or of its units.
[[gnu::always_inline]] inline uint32_t WidthHash(const Char* P, size_t Len, uint64_t Own) {
  if (!Own) return TextHash(P, Len);
  uint64_t h = Own * 0x9E3779B97F4A7C15u;
  h ^= h >> 29;
  return uint32_t((h * 0xBF58476D1CE4E5B9u) >> 32);
}

// A stored text: two units of its length and form (length * 2, plus 1 when
// wide), then its units, one byte each when none passes FFh (most words).
size_t StoredLength(const Char* Entry) { return (size_t(Entry[0]) | size_t(Entry[1]) << 16) >> 1; }
bool StoredWide(const Char* Entry) { return Entry[0] & 1; }
}  // namespace

// Asked of nearly every word measured, found or not: no call of its own.
[[gnu::always_inline]] inline bool THtFontWidths::Equal(uint64_t Slot, uint64_t Own, const Char* P, size_t Len) {
  if (Own || (Slot & 1)) return Slot == Own;
  const Char* entry = reinterpret_cast<const Char*>(uintptr_t(Slot));
  if (StoredLength(entry) != Len) return false;
  if (StoredWide(entry)) return SameUnits(P, entry + 2, Len);
  return SameUnits(P, reinterpret_cast<const uint8_t*>(entry + 2), Len);
}

size_t THtFontWidths::Probe(const Char* P, size_t Len, uint64_t Own, uint32_t Hash) const {
  const size_t mask = FSlots.size() - 1;
  for (size_t i = Hash & mask;; i = (i + 1) & mask) {
    const TSlot& slot = FSlots[i];
    if (!slot.Text || (slot.Hash == Hash && Equal(slot.Text, Own, P, Len))) return i;
  }
}

bool THtFontWidths::FindText(const Char* P, size_t Len, Single& W) const {
  if (FCount == 0 || Len > kWidthTextMax) return false;
  // Probe's loop, inlined where layout asks for every word.
  const uint64_t own = InSlot(P, Len);
  const uint32_t hash = WidthHash(P, Len, own);
  const size_t mask = FSlots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const TSlot& slot = FSlots[i];
    if (!slot.Text) return false;
    if (slot.Hash == hash && Equal(slot.Text, own, P, Len)) {
      W = slot.Width;
      return true;
    }
  }
}

const Char* THtFontWidths::Store(const Char* P, size_t Len) {
  const bool wide = std::any_of(P, P + Len, [](Char c) { return c > 0xFF; });
  const size_t need = 2 + (wide ? Len : (Len + 1) / 2);
  Char* to;
  if (need > FFreeLen) {
    // A text longer than a block gets one of its own; the block with more
    // room left stays open.
    const size_t step = std::min(kWidthBlockFirst << std::min<size_t>(FBlocks.size(), 6), kWidthBlockMax);
    const size_t size = std::max(need, step);
    auto block = std::make_unique_for_overwrite<Char[]>(size);
    to = block.get();
    FBlocks.push_back(std::move(block));
    if (FFreeLen < size - need) {
      FFree = to + need;
      FFreeLen = size - need;
    }
  } else {
    to = FFree;
    FFree += need;
    FFreeLen -= need;
  }
  const size_t form = Len << 1 | (wide ? 1 : 0);
  to[0] = Char(form & 0xFFFF);
  to[1] = Char(form >> 16);
  if (wide)
    std::copy(P, P + Len, to + 2);
  else
    std::transform(P, P + Len, reinterpret_cast<uint8_t*>(to + 2), [](Char c) { return uint8_t(c); });
  return to;
}

void THtFontWidths::Rehash(size_t ACapacity) {
  std::vector<TSlot> old(ACapacity);
  old.swap(FSlots);
  const size_t mask = ACapacity - 1;
  for (const TSlot& slot : old) {
    if (!slot.Text) continue;
    size_t i = slot.Hash & mask;
    while (FSlots[i].Text) i = (i + 1) & mask;
    FSlots[i] = slot;
  }
}

void THtFontWidths::Add(const Char* P, size_t Len, Single W) {
  if (Len > kWidthTextMax) return;
  if (Len == 1 && P[0] < kOneMax) {
    FOneKnown[P[0] / 64] |= uint64_t(1) << (P[0] % 64);
    FOne[P[0]] = W;
  }
  // Most fonts of a page measure a few dozen words; the table grows for the rest.
  if (FSlots.empty()) FSlots.resize(64);
  const uint64_t own = InSlot(P, Len);
  const uint32_t hash = WidthHash(P, Len, own);
  size_t i = Probe(P, Len, own, hash);
  if (FSlots[i].Text) {
    FSlots[i].Width = W;
    return;
  }
  if ((FCount + 1) * 4 > FSlots.size() * 3) {
    Rehash(FSlots.size() * 2);
    i = Probe(P, Len, own, hash);
  }
  FSlots[i] = {own ? own : uint64_t(reinterpret_cast<uintptr_t>(Store(P, Len))), hash, W};
  ++FCount;
}

void THtFontWidths::Clear() {
  std::fill(std::begin(FOneKnown), std::end(FOneKnown), 0);
  std::vector<TSlot>().swap(FSlots);
  FCount = 0;
  std::vector<std::unique_ptr<Char[]>>().swap(FBlocks);
  FFree = nullptr;
  FFreeLen = 0;
}

// ---- THtFontTexts -------------------------------------------------------------

namespace {
// What one font keeps at most (units of text and records together); past it
// the table starts again, so that a font shared by many documents stays small.
constexpr size_t kTextsKeptMax = size_t(1) << 21;
// Blocks of entries, in 8-byte words: the first small, as most fonts of a page
// lay out a few texts, doubling up to 64 KB. The greatest entry (64 units and
// 64 records) fits in the first.
constexpr size_t kTextsBlockFirst = 256, kTextsBlockShift = 13, kTextsBlockMax = size_t(1) << kTextsBlockShift;
}  // namespace

// Asked for every short text laid out: no calls of their own.
[[gnu::always_inline]] inline uint32_t THtFontTexts::HashOf(StringView Text, const TKey& Key) {
  uint32_t h = TextHash(Text.data(), Text.size());
  h ^= Key.LetterSpacing * 0x9E3779B1u;
  h ^= Key.Scale * 0x85EBCA77u;
  return h ^ uint32_t(reinterpret_cast<uintptr_t>(Key.Class) >> 4);
}

[[gnu::always_inline]] inline const THtFontTexts::TEntry* THtFontTexts::EntryAt(uint32_t Entry) const {
  const uint32_t at = Entry - 1;
  return reinterpret_cast<const TEntry*>(FBlocks[at >> kTextsBlockShift].get() + (at & (kTextsBlockMax - 1)) * 8);
}

[[gnu::always_inline]] inline size_t THtFontTexts::Probe(StringView Text, const TKey& Key, uint32_t Hash) const {
  const size_t mask = FSlots.size() - 1;
  for (size_t i = Hash & mask;; i = (i + 1) & mask) {
    const TSlot slot = FSlots[i];
    if (slot.Entry == 0) return i;
    if (slot.Hash != Hash) continue;
    const TEntry* entry = EntryAt(slot.Entry);
    if (entry->Length == Text.size() && entry->Key == Key && SameUnits(Text.data(), entry->Text(), Text.size()))
      return i;
  }
}

const THtRunRecord* THtFontTexts::Find(StringView Text, const TKey& Key, Integer& Count, uint8_t** Note) const {
  if (FCount == 0 || Text.size() > kTextMax) return nullptr;
  const TSlot slot = FSlots[Probe(Text, Key, HashOf(Text, Key))];
  if (slot.Entry == 0) return nullptr;
  const TEntry* entry = EntryAt(slot.Entry);
  Count = Integer(entry->Count);
  if (Note) *Note = &entry->Note;
  return entry->Records();
}

uint32_t THtFontTexts::Store(StringView Text, const TKey& Key, const THtRunRecord* Records, Integer Count) {
  static_assert(sizeof(TEntry) % 8 == 0 && alignof(TEntry) <= 8 && alignof(THtRunRecord) <= 4 &&
                std::is_trivially_copyable_v<THtRunRecord>);
  static_assert(kTextMax <= UINT16_MAX);
  static_assert((sizeof(TEntry) + kTextMax * (sizeof(Char) + sizeof(THtRunRecord)) + 7) / 8 <= kTextsBlockFirst);
  const size_t textBytes = (Text.size() * sizeof(Char) + 3) / 4 * 4;
  const size_t need = (sizeof(TEntry) + textBytes + size_t(Count) * sizeof(THtRunRecord) + 7) / 8;
  // The k-th block's size.
  const auto words = [](size_t k) { return std::min(kTextsBlockFirst << std::min(k, kTextsBlockShift), kTextsBlockMax); };
  if (FBlocks.empty() || FUsed + need > words(FBlocks.size() - 1)) {
    FBlocks.push_back(std::make_unique_for_overwrite<std::byte[]>(words(FBlocks.size()) * 8));
    FUsed = 0;
  }
  std::byte* to = FBlocks.back().get() + FUsed * 8;
  new (to) TEntry{Key, uint16_t(Text.size()), uint16_t(Count)};
  std::uninitialized_copy(Text.begin(), Text.end(), reinterpret_cast<Char*>(to + sizeof(TEntry)));
  std::uninitialized_copy(Records, Records + Count, reinterpret_cast<THtRunRecord*>(to + sizeof(TEntry) + textBytes));
  const uint32_t at = uint32_t((FBlocks.size() - 1) << kTextsBlockShift | FUsed);
  FUsed += need;
  return at + 1;
}

void THtFontTexts::Add(StringView Text, const TKey& Key, const THtRunRecord* Records, Integer Count) {
  if (Text.size() > kTextMax || Count < 0 || size_t(Count) > kTextMax) return;
  if (FKept + Text.size() + size_t(Count) * 8 > kTextsKeptMax) Clear();
  if (FSlots.empty()) FSlots.resize(64);
  const uint32_t hash = HashOf(Text, Key);
  size_t i = Probe(Text, Key, hash);
  if (FSlots[i].Entry != 0) return;  // kept already: the same records
  if ((FCount + 1) * 2 > FSlots.size()) {
    std::vector<TSlot> slots(FSlots.size() * 2);
    const size_t mask = slots.size() - 1;
    for (const TSlot& slot : FSlots) {
      if (slot.Entry == 0) continue;
      size_t k = slot.Hash & mask;
      while (slots[k].Entry != 0) k = (k + 1) & mask;
      slots[k] = slot;
    }
    FSlots.swap(slots);
    i = Probe(Text, Key, hash);
  }
  FSlots[i] = {hash, Store(Text, Key, Records, Count)};
  ++FCount;
  FKept += Text.size() + size_t(Count) * 8;
}

void THtFontTexts::Clear() {
  std::vector<TSlot>().swap(FSlots);
  std::vector<std::unique_ptr<std::byte[]>>().swap(FBlocks);
  FUsed = 0;
  FCount = 0;
  FKept = 0;
}
