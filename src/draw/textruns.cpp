#include "draw/textruns.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "rtl/objectpool.h"
#include "rtl/sysutils.h"


VM_IMPLEMENT_CLASS(THtTextRun)
VM_IMPLEMENT_CLASS(THtTextRuns)
VM_IMPLEMENT_CLASS(THtTextObject)

namespace {

constexpr StringView kNoBreakBefore =
    u"!),.:;?]}\uFF0C\u3001\u3002\u2014\u02C7\u0401\u3003\u3005\uFF5E\u2026\u2019\u201D\u3015\u3009\u300B\u300D"
    u"\u300F\u3017\u3011";
constexpr StringView kNoBreakAfter = u"([{\u2018\u201C";

inline bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }
inline bool IsLatinLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool IsAsciiAlnum(Char c) { return IsDigit(c) || IsLatinLetter(c); }
inline bool IsCJK(Char c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}
inline bool IsHigh(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLow(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool In(StringView set, Char c) { return set.find(c) != StringView::npos; }
inline bool IsAsciiPunct(Char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}
inline bool IsHighAsciiPunct(Char c) {
  switch (c) {
    case u'[': case u'\\': case u']': case u'^': case u'_': case u'`': case u'{': case u'|': case u'}': case u'~':
      return true;
    default:
      return false;
  }
}
// Characters that end a word.
inline bool WordStop(Char c) {
  switch (c) {
    case 9: case 10: case 13: case 32: case 0xA0:
    case u'!': case u'"': case u'#': case u'$': case u'%': case u'&': case u'(': case u')': case u'*':
    case u'+': case u',': case u'-': case u'.': case u'/': case u':': case u';': case u'<': case u'=':
    case u'>': case u'?':
      return true;
    default:
      return IsCJK(c);
  }
}

const THtTextRunFlags kBreakable{trfSpace, trfBlank, trfBreakBefore, trfBreakAfter};

// The end of a word of direction class Cls that goes on from J.
inline size_t WordEnd(StringView s, size_t j, THtTextRunBidi Cls) {
  const size_t n = s.size();
  while (j < n) {
    const Char d = s[j];
    if (Cls == bdLTR && IsLatinLetter(d)) {  // the common case, without the table
      ++j;
      continue;
    }
    if (WordStop(d)) break;
    const bool pair = IsHigh(d) || (IsLow(d) && IsHigh(s[j - 1]));
    const bool ltrExtra = Cls == bdLTR && (d == u'\'' || IsDigit(d) || d == u'_' || d == u'`');
    if (!pair && !ltrExtra && GetCharBidi(d) != Cls) break;
    ++j;
  }
  return j;
}

}  // namespace

// A long text splits into millions of runs, made and freed together: they come
// from the object pools (rtl/objectpool.h), which make them ten times faster than
// malloc did.
void* THtTextRun::operator new(size_t Size) { return PoolAllocate(Size); }

void THtTextRun::operator delete(void* P, size_t Size) noexcept { PoolFree(P, Size); }

static_assert(sizeof(THtRunRecord) == 16 && trfSpaceAfter < 24, "a run record's flags fit beside its bidi class");

static_assert(sizeof(uintptr_t) == 8, "a run list's word holds a scale and a block count");

namespace {

// The last freed block of a few records, kept for the next text's: a page's
// texts are laid out one after another, each making its records and freeing
// them once its line blocks stand for them.
constexpr Integer kSpareRecords = 64;
struct TSpareBlock {
  void* Block = nullptr;
  Integer Capacity = 0;  // the records it has room for
  // The block last handed out and its room, which its count may not fill: when
  // it comes back it has that room again (taking the count for the room made
  // the spare ever smaller, and most texts allocated and freed a block of
  // their own).
  const void* Lent = nullptr;
  Integer LentCapacity = 0;
  ~TSpareBlock();
};
thread_local TSpareBlock GSpareBlock;
thread_local bool GSpareBlockGone = false;  // the thread's spare is gone: free
TSpareBlock::~TSpareBlock() {
  std::free(Block);
  Block = nullptr;
  GSpareBlockGone = true;
}

}  // namespace

void THtRunRecords::FreeBlock(TBlock* B) {
  if (!B) return;
  TSpareBlock& spare = GSpareBlock;
  const bool lent = B == spare.Lent;
  if (lent) spare.Lent = nullptr;
  const Integer capacity = lent ? spare.LentCapacity : std::max<Integer>(B->Count, 0);
  if (GSpareBlockGone || spare.Block || capacity > kSpareRecords) {
    std::free(B);
    return;
  }
  spare.Block = B;
  spare.Capacity = capacity;
}

void THtRunRecords::Resize(Integer N) {
  static_assert(sizeof(TBlock) % alignof(THtRunRecord) == 0 && alignof(TBlock) >= alignof(THtRunRecord));
  TBlock* block = Block();
  const TBlock was = block ? *block : TBlock{-1, FontScale()};
  if (block && was.Count == N) return;
  void* p;
  TSpareBlock& spare = GSpareBlock;
  // The spare serves a block it does not make much bigger than needed (a text
  // may keep its records).
  if (!block && spare.Block && spare.Capacity >= N && spare.Capacity <= 2 * std::max<Integer>(N, 0) + 8) {
    p = std::exchange(spare.Block, nullptr);
    spare.Lent = p;
    spare.LentCapacity = spare.Capacity;
  } else {
    if (block == spare.Lent) spare.Lent = nullptr;
    p = std::realloc(block, sizeof(TBlock) + sizeof(THtRunRecord) * size_t(std::max<Integer>(N, 0)));
    if (!p) throw EOutOfMemory();
  }
  FBits = reinterpret_cast<uintptr_t>(new (p) TBlock(was));
}

void THtRunRecords::Reset() {
  FreeBlock(Block());
  FBits = 0;
}

Single THtRunRecords::FontScale() const {
  if (InBlocks()) return std::bit_cast<Single>(uint32_t(FBits >> 32));
  return Block() ? Block()->FontScale : 0;
}

void THtRunRecords::Assign(const THtTextRuns& Runs) {
  const Integer n = Runs.Count();
  Resize(n);
  THtRunRecord* items = Block()->Items();
  for (Integer i = 0; i < n; ++i) new (items + i) THtRunRecord(*Runs.GetRun(i));
  Block()->Count = n;
}

void THtRunRecords::Assign(const THtRunRecord* Items, Integer N) {
  Resize(N);
  if (N > 0) std::memcpy(static_cast<void*>(Block()->Items()), Items, sizeof(THtRunRecord) * size_t(N));
  Block()->Count = N;
}

void THtRunRecords::SetFontScale(Single Value) {
  if (!Block()) Resize(-1);
  Block()->FontScale = Value;
}

namespace {

// The run the splitter cuts at the 0-based I of S (a run's start): its end, its
// flags and its bidi class. Inlined into the loops that cut every run of a text:
// a call per run cost a fifth of the cutting.
[[gnu::always_inline]] inline size_t SplitRunAt(StringView s, size_t i, THtTextRunFlags& Flags, THtTextRunBidi& Bidi) {
  const size_t n = s.size();
  Flags = {};
  Bidi = bdNeutral;
  const Char c = s[i];
  size_t j = i + 1;  // end of the run
  if (IsLatinLetter(c)) {  // most runs: skip the other tests and the table
    Bidi = bdLTR;
    j = WordEnd(s, j, bdLTR);
  } else if (c == 9) {
    while (j < n && s[j] == 9) ++j;
    Flags = kBreakable + THtTextRunFlags{trfTab};
  } else if (c == 10 || c == 13) {
    if (j < n && (s[j] == 10 || s[j] == 13) && s[j] != c) ++j;
    Flags = kBreakable + THtTextRunFlags{trfLineBreak};
  } else if (c == 32) {
    while (j < n && s[j] == 32) ++j;
    Flags = kBreakable;
  } else if (c == 0xA0) {
    while (j < n && s[j] == 0xA0) ++j;
    Flags = {trfSpace};
  } else if (c == u'/') {
    Flags = {trfBreakBefore};
  } else if (c == u'!' || c == u'%' || c == u',' || c == u'-' || c == u'?') {
    if ((c == u',' || c == u'-') && i > 0 && IsDigit(s[i - 1]) && j < n && IsDigit(s[j]))
      Bidi = bdWeakLRT;  // a separator between digits allows no break
    else
      Flags = {trfBreakAfter};
  } else if (IsAsciiPunct(c)) {
    while (j < n) {
      const Char d = s[j];
      const bool low = d < 0x40 && !IsDigit(d) && d != 0 && d != 9 && d != 10 && d != 13 && d != 32;
      if (!low && !IsHighAsciiPunct(d)) break;
      ++j;
    }
  } else if (IsDigit(c)) {
    Bidi = bdWeakLRT;
    while (j < n) {
      const Char d = s[j];
      if (d == 0) break;
      if (IsDigit(d) || IsLatinLetter(d) || GetCharBidi(d) == bdLTR) {
        ++j;
      } else if ((d == u'+' || d == u',' || d == u'-' || d == u'.') && IsAsciiAlnum(s[j - 1]) && j + 1 < n &&
                 IsAsciiAlnum(s[j + 1])) {
        ++j;
      } else {
        break;
      }
    }
  } else if (IsCJK(c)) {
    Bidi = bdLTR;
    if (!In(kNoBreakBefore, c)) Flags.Include(trfBreakBefore);
    if (!In(kNoBreakAfter, c) && !(j < n && In(kNoBreakBefore, s[j]))) Flags.Include(trfBreakAfter);
  } else {
    const THtTextRunBidi cls = GetCharBidi(c);
    Bidi = cls;
    j = WordEnd(s, j, cls);
  }
  return j;
}

}  // namespace

void SplitTextRuns(StringView s, THtTextRuns* Runs, THtTextRunClass RunClass) {
  const size_t n = s.size();
  // Prose averages a run per three characters or more (word, space, word): room
  // for that up front spares the list its grow-and-copy steps (a short text's
  // two or three of them cost more than the splitting). A long text's guess far
  // over the mark is given back at the end.
  const Integer guess = Integer(std::min<size_t>(n / 3 + 1, size_t(1) << 26));
  const bool sized = Runs->Capacity() < Runs->Count() + guess;
  if (sized) Runs->SetCapacity(Runs->Count() + guess);
  size_t i = 0;
  while (i < n) {
    auto* run = static_cast<THtTextRun*>(RunClass ? RunClass->CreateObject() : new THtTextRun);
    Runs->Add(run);
    run->Start = Integer(i + 1);
    const size_t j = SplitRunAt(s, i, run->Flags, run->Bidi);
    run->Count = Integer(j - i);
    i = j;
  }
  if (sized && Runs->Capacity() > 2 * Runs->Count() + 1024) Runs->SetCapacity(Runs->Count());
}

void SplitTextRecords(StringView s, std::vector<THtRunRecord>& Out) {
  const size_t n = s.size();
  Out.reserve(Out.size() + std::min<size_t>(n / 3 + 1, size_t(1) << 26));
  size_t i = 0;
  while (i < n) {
    THtTextRunFlags f;
    THtTextRunBidi bidi;
    const size_t j = SplitRunAt(s, i, f, bidi);
    Out.emplace_back(Integer(i + 1), Integer(j - i), 0.0f, f, bidi);
    i = j;
  }
}

THtTextRunFlags SplitBreakFlags(StringView s, Integer Start, Integer Count) {
  if (Start < 1 || Count < 1 || size_t(Start) > s.size()) return {};
  if (!SplitMayBreakAt(s[size_t(Start) - 1])) return {};
  THtTextRunFlags f;
  THtTextRunBidi bidi;
  if (SplitRunAt(s, size_t(Start) - 1, f, bidi) != size_t(Start - 1 + Count)) return {};
  return f * THtTextRunFlags{trfBreakBefore, trfBreakAfter};
}

void DecodeGenericFontFamily(String& Family) {
  static const struct {
    StringView Generic, Family;
  } kTable[] = {{u"monospace", u"Courier New"}, {u"serif", u"Times New Roman"},
                {u"times", u"Times New Roman"},  {u"sans-serif", u"Arial"},
                {u"system-ui", u"Segoe UI"},     {u"cursive", u"Lucida Calligraphy"},
                {u"fantasy", u"Harrington"}};
  for (const auto& e : kTable)
    if (SameText(Family, e.Generic)) {
      Family = String(e.Family);
      return;
    }
}
