/*
 * Reads, queries, edits and writes the character-to-glyph maps of a font, one subtable object per
 * encoding record. TOTFCMAPTable reads the records, creates the object that fits each format
 * number and lets it load itself; when writing, it has each subtable append itself and then fills
 * in the record offsets. Lookups go through the subtables, where glyph 0 or code 0 means no answer
 * and lets the next subtable be asked. Most of the work is in format 4, whose segments can be
 * added, sorted, merged and rebuilt. Its lookup is a binary search, so segments must be sorted by
 * end code before codes are asked for, and its cached reverse map and coverage counts must be
 * dropped or updated with each edit.
 */
#include "fonts/otftables_cmap.h"

#include <algorithm>
#include <numeric>

#include "core/lists.h"
#include "draw/cmap.h"

VM_IMPLEMENT_CLASS(TCMAPFormatTable)
VM_IMPLEMENT_CLASS(TCMAPFormat0Table)
VM_IMPLEMENT_CLASS(TCMAPFormat4Table)
VM_IMPLEMENT_CLASS(TCMAPFormat6Table)
VM_IMPLEMENT_CLASS(TCMAPFormat8Table)
VM_IMPLEMENT_CLASS(TCMAPFormat10Table)
VM_IMPLEMENT_CLASS(TCMAPFormat12Table)
VM_IMPLEMENT_CLASS(TCMAPFormat14Table)
VM_IMPLEMENT_CLASS(TCMAPFormatUnknownTable)
VM_IMPLEMENT_CLASS(TOTFCMAPTable)

// ---- format 0 -----------------------------------------------------------------

void TCMAPFormat0Table::Load(TOTFReader& R) {
  format = R.U16();
  length = R.U16();
  language = R.U16();
  // The 6 header bytes are part of length, so 262 gives the full 256 entries. A shorter length
  // fills only the front of the array, and a length of 6 or less reads nothing.
  const size_t n = length > 6 ? std::min<size_t>(length - 6, 256) : 0;
  R.Read(glyphIdArray, n);
}

void TCMAPFormat0Table::Save(TOTFWriter& W) {
  format = 0;
  // 6 header bytes plus 256 one-byte glyphs; the whole array is written even if a shorter one was
  // loaded.
  length = 262;
  W.U16(format);
  W.U16(length);
  W.U16(language);
  W.Bytes(glyphIdArray, 256);
}

Word TCMAPFormat0Table::CharToGlyph(Cardinal Code) { return Code <= 255 ? glyphIdArray[Code] : 0; }

// ---- format 4 -----------------------------------------------------------------

// GlyphToChar answers for all glyphs at once, so that asking for every glyph of a
// large font stays linear.
struct TCMAPFormat4Table::TReverseMap {
  // Indexed by glyph, with one entry for every Word value, so a lookup needs no range check.
  // Glyphs without a code keep 0.
  std::vector<Word> Code = std::vector<Word>(65536, 0);
};

namespace {
// "Next free slot at or after i" over 0..65535, with path halving.
struct TFreeSlots {
  // Slot 65536 is an end mark that is not taken, so Find always stops. After Take(5), Next[5] is 6
  // and Find(5) gives 6, or a later slot if 6 is taken too.
  std::vector<uint32_t> Next = std::vector<uint32_t>(65537);
  TFreeSlots() { std::iota(Next.begin(), Next.end(), 0u); }
  uint32_t Find(uint32_t i) {
    while (Next[i] != i) {
      Next[i] = Next[Next[i]];
      i = Next[i];
    }
    return i;
  }
  void Take(uint32_t i) { Next[i] = i + 1; }
};
}  // namespace

TCMAPFormat4Table::TCMAPFormat4Table() { Format = 4; }
// Defined here because destroying FReverse needs the complete TReverseMap, which the header only
// declares.
TCMAPFormat4Table::~TCMAPFormat4Table() = default;

// Drops what is derived from the segment arrays. Every edit of the arrays has to end here, except
// AddSegment, which updates the coverage and the array segment count itself.
void TCMAPFormat4Table::Changed() {
  FReverse.reset();
  FCoverage.reset();
  FArraySegments = -1;
}

void TCMAPFormat4Table::Load(TOTFReader& R) {
  const size_t start = R.Pos();
  format = R.U16();
  length = R.U16();
  language = R.U16();
  segCountX2 = R.U16();
  searchRange = R.U16();
  entrySelector = R.U16();
  rangeShift = R.U16();
  const size_t n = segCountX2 / 2;
  FEndCode.resize(n);
  FStartCode.resize(n);
  FIdDelta.resize(n);
  FIdRangeOffset.resize(n);
  for (Word& v : FEndCode) v = R.U16();
  R.U16();  // reservedPad
  for (Word& v : FStartCode) v = R.U16();
  for (Word& v : FIdDelta) v = R.U16();
  for (Word& v : FIdRangeOffset) v = R.U16();
  const size_t used = R.Pos() - start;
  // The glyph id array has no count of its own: it is what length leaves after the header and the
  // segment arrays. With 2 segments and length 40, 32 bytes are used and 8 remain, which makes 4
  // entries.
  const size_t count = length > used ? R.Fit((length - used) / 2, 2) : 0;
  FGlyphIdArray.resize(count);
  for (Word& v : FGlyphIdArray) v = R.U16();
  Changed();
}

// Binary search for a segment whose end is at or after the code and whose start is at or before
// it; this works only on segments sorted by end code. Codes above 0xFFFF lie past every end code
// and give 0, as does a table without segments.
Word TCMAPFormat4Table::CharToGlyph(Cardinal Code) {
  const Integer segCount = Integer(FEndCode.size());
  Integer low = 0, high = segCount - 1;
  while (low <= high) {
    const Integer mid = (low + high) / 2;
    if (FEndCode[size_t(mid)] < Code) {
      low = mid + 1;
    } else if (FStartCode[size_t(mid)] <= Code) {
      const Word delta = FIdDelta[size_t(mid)];
      const Word ro = FIdRangeOffset[size_t(mid)];
      // The sum is taken modulo 65536, which is how a delta lowers a code: code 65 with delta
      // 65508 gives 65573, cut to glyph 37.
      if (ro == 0) return Word(Code + delta);
      // idRangeOffset is a byte distance from its own entry, so ro / 2 counts words, and segCount
      // - mid of them lie before the glyph id array. With 3 segments, mid 1 and ro 4, the start
      // code reads entry 2 + 1 - 3 = 0.
      const Int64 index = Int64(Code) - FStartCode[size_t(mid)] + ro / 2 + mid - segCount;
      if (index < 0 || index >= Int64(FGlyphIdArray.size())) return 0;
      const Word g = FGlyphIdArray[size_t(index)];
      // A 0 in the array means unmapped and must stay 0, so the delta is added to other entries
      // only.
      return g ? Word(g + delta) : 0;
    } else {
      high = mid - 1;
    }
  }
  return 0;
}

// Fills the answer for every glyph in two passes. Delta segments come first and therefore win over
// array segments; within a pass the earlier segment wins.
void TCMAPFormat4Table::BuildReverse() {
  FReverse = std::make_unique<TReverseMap>();
  std::vector<Word>& answer = FReverse->Code;
  enum : uint8_t { kNone, kByDelta, kByArray };
  // Kept apart from answer because code 0 is a possible answer there and would look like an empty
  // entry.
  std::vector<uint8_t> found(65536, kNone);
  // Overlapping segments of a hostile table could span 2^31 codes in all: past
  // a few times the code space, walks skip what is done through a free list.
  constexpr UInt64 kDirectWalk = 4 * 65536;
  // Counts the codes of all delta segments or of all array segments, overlaps counted repeatedly;
  // inverted segments count nothing.
  auto totalSpan = [this](bool array) {
    UInt64 n = 0;
    for (size_t s = 0; s < FEndCode.size(); ++s)
      if ((FIdRangeOffset[s] != 0) == array && FStartCode[s] <= FEndCode[s]) n += FEndCode[s] - FStartCode[s] + 1u;
    return n;
  };

  // First the delta segments in order: the first segment whose range holds
  // (glyph - idDelta) answers for the glyph.
  auto byDelta = [&](uint32_t g, size_t s) {
    if (found[g] != kNone) return;
    // The inverse of the lookup, again modulo 65536: glyph 40 with delta 65508 gives code 68.
    answer[g] = Word(g - FIdDelta[s]);
    found[g] = kByDelta;
  };
  const bool directDelta = totalSpan(false) <= kDirectWalk;
  std::unique_ptr<TFreeSlots> glyphs;
  if (!directDelta) glyphs = std::make_unique<TFreeSlots>();
  for (size_t s = 0; s < FEndCode.size(); ++s) {
    if (FIdRangeOffset[s] != 0 || FStartCode[s] > FEndCode[s]) continue;
    const uint32_t first = Word(FStartCode[s] + FIdDelta[s]);
    const uint32_t span = uint32_t(FEndCode[s]) - FStartCode[s] + 1;
    // The glyph range may wrap past 65535: walk it as up to two pieces.
    uint32_t lo = first, left = span;
    while (left) {
      // With first glyph 65530 and a span of 10, the first piece is 65530..65535 and the second
      // 0..3.
      const uint32_t piece = std::min(left, 65536 - lo);
      if (directDelta) {
        for (uint32_t g = lo; g < lo + piece; ++g) byDelta(g, s);
      } else {
        for (uint32_t g = glyphs->Find(lo); g < lo + piece; g = glyphs->Find(g)) {
          byDelta(g, s);
          // A taken glyph already has its answer, so later segments can jump over it. Taking it
          // also moves this loop on, since the next Find(g) returns a later slot.
          glyphs->Take(g);
        }
      }
      left -= piece;
      lo = 0;
    }
  }
  // Then the segments that use the glyph id array: their codes in order, the
  // first code whose glyph is the glyph answering. A code seen once gives the
  // same glyph again, so a code needs one visit.
  auto byArray = [&](uint32_t c) {
    // The lookup searches all segments, so where segments overlap the glyph may come from another
    // segment than the one being walked.
    const Word g = CharToGlyph(c);
    if (found[g] != kNone) return;
    answer[g] = Word(c);
    found[g] = kByArray;
  };
  const bool directArray = totalSpan(true) <= kDirectWalk;
  std::unique_ptr<TFreeSlots> codes;
  if (!directArray) codes = std::make_unique<TFreeSlots>();
  for (size_t s = 0; s < FEndCode.size(); ++s) {
    if (FIdRangeOffset[s] == 0 || FStartCode[s] > FEndCode[s]) continue;
    const uint32_t end = FEndCode[s];
    if (directArray) {
      for (uint32_t c = FStartCode[s]; c <= end; ++c) byArray(c);
    } else {
      for (uint32_t c = codes->Find(FStartCode[s]); c <= end; c = codes->Find(c)) {
        byArray(c);
        codes->Take(c);
      }
    }
  }
}

// The first call after an edit pays for building the whole map; later calls are a single array
// access.
Word TCMAPFormat4Table::GlyphToChar(Word Glyph) {
  if (!FReverse) BuildReverse();
  return FReverse->Code[Glyph];
}

// The last segment of a sorted format 4 subtable is the closing 0xFFFF one, so the segment before
// it holds the last real character.
Word TCMAPFormat4Table::GetLastChar() {
  return FEndCode.size() < 2 ? 0 : FEndCode[FEndCode.size() - 2];
}

// Raising the deltas is enough for array segments too, since the delta is added to each nonzero
// array entry; the array itself stays as it is.
void TCMAPFormat4Table::ShiftGlyphs() {
  for (Word& d : FIdDelta) d = Word(d + 1);
  Changed();
}

namespace {
// The glyph id array position a segment's idRangeOffset points at, relative to
// the array start; kept while segments move so that their offsets follow.
Int64 ArrayStart(Word ro, size_t seg, size_t segCount) { return Int64(ro / 2) + Int64(seg) - Int64(segCount); }
// The inverse of ArrayStart: array position 0 for segment 1 of 3 gives 2 * (0 + 3 - 1) = 4 bytes.
Word RangeOffsetFor(Int64 arrayStart, size_t seg, size_t segCount) {
  return Word(2 * (arrayStart + Int64(segCount) - Int64(seg)));
}
}  // namespace

// Leaves the glyph id array alone, so entries used only by the removed segment stay behind until
// Rebuild. The caches are not touched here; the callers see to them.
void TCMAPFormat4Table::EraseSegment(size_t Index) {
  const size_t n = FEndCode.size();
  for (size_t i = 0; i < n; ++i) {
    if (!FIdRangeOffset[i] || i == Index) continue;
    const size_t to = i > Index ? i - 1 : i;
    // Computed before the erasing below, while the old index and count still hold. Segments after
    // the removed one keep their offset, and those before it lose 2: segment 0 of 3 with offset 6
    // starts at entry 0, and with 2 segments left it needs offset 4.
    FIdRangeOffset[i] = RangeOffsetFor(ArrayStart(FIdRangeOffset[i], i, n), to, n - 1);
  }
  FEndCode.erase(FEndCode.begin() + Integer(Index));
  FStartCode.erase(FStartCode.begin() + Integer(Index));
  FIdDelta.erase(FIdDelta.begin() + Integer(Index));
  FIdRangeOffset.erase(FIdRangeOffset.begin() + Integer(Index));
}

// Appends at the end whatever the code order, so SortSegments has to run before codes are looked
// up again.
void TCMAPFormat4Table::AddSegment(Word StartCode, Word EndCode, Word Glyph) {
  if (StartCode == 0) return;
  // Builders add one code at a time: the coverage counts answer "is this code
  // mapped already" without a walk over the segments.
  if (!FCoverage) {
    // Built as differences first: +1 where a segment starts, -1 just past its end, then running
    // sums. The extra entry 65536 takes the -1 of a segment ending at 0xFFFF.
    FCoverage = std::make_unique<std::vector<uint32_t>>(65537, 0);
    std::vector<uint32_t>& cov = *FCoverage;
    for (size_t i = 0; i < FEndCode.size(); ++i)
      if (FStartCode[i] <= FEndCode[i]) {
        ++cov[FStartCode[i]];
        --cov[size_t(FEndCode[i]) + 1];
      }
    // Segments 3..5 and 5..8 give the counts 1, 1, 2, 1, 1, 1 for codes 3 to 8. The unsigned -1
    // marks wrap, and the sums wrap back to the right counts.
    for (size_t c = 1; c < cov.size(); ++c) cov[c] += cov[c - 1];
  }
  std::vector<uint32_t>& cov = *FCoverage;
  if (FArraySegments < 0)
    FArraySegments = Integer(std::count_if(FIdRangeOffset.begin(), FIdRangeOffset.end(), [](Word r) { return r != 0; }));
  if (StartCode == EndCode) {
    // Only a segment covering the code could lie inside a one-code range.
    if (cov[StartCode]) return;
  } else {
    // One segment must hold the whole range; a range covered only by several segments together is
    // still added.
    for (size_t i = 0; i < FEndCode.size(); ++i)
      if (FStartCode[i] <= StartCode && EndCode <= FEndCode[i]) return;
    // Runs downwards because EraseSegment moves the later segments one place forward, and those
    // have been looked at already.
    for (size_t i = FEndCode.size(); i-- > 0;)
      if (StartCode <= FStartCode[i] && FEndCode[i] <= EndCode) {
        // The counts must go down before the erasing, which removes the start and end codes this
        // loop reads.
        for (uint32_t c = FStartCode[i]; c <= FEndCode[i]; ++c) --cov[c];
        if (FIdRangeOffset[i]) --FArraySegments;
        EraseSegment(i);
      }
  }
  // The 32-bit counter can pass 0xFFFF; a Word would wrap to 0 and never end the loop when EndCode
  // is 0xFFFF.
  for (uint32_t c = StartCode; c <= EndCode; ++c) ++cov[c];
  // Appending moves every idRangeOffset segment one entry further from the array.
  if (FArraySegments > 0)
    for (Word& r : FIdRangeOffset)
      if (r) r = Word(r + 2);
  FEndCode.push_back(EndCode);
  FStartCode.push_back(StartCode);
  // Glyph 36 for code 65 stores 36 - 65 as 65507, and the lookup gets 65 + 65507 = 65572, cut back
  // to 36.
  FIdDelta.push_back(Word(Glyph - StartCode));
  FIdRangeOffset.push_back(0);
  // Only the reverse map is dropped. Calling Changed here would force a new coverage count for
  // each added code.
  FReverse.reset();
}

void TCMAPFormat4Table::RemoveSegment(Integer Index) {
  if (Index < 0 || size_t(Index) >= FEndCode.size()) throw EListError(u"List index out of bounds (%d)", {Index});
  EraseSegment(size_t(Index));
  Changed();
}

// Puts the segments in the end code order the binary search needs. The sort is stable, so segments
// with the same end keep their relative order.
void TCMAPFormat4Table::SortSegments() {
  const size_t n = FEndCode.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return FEndCode[a] < FEndCode[b]; });
  std::vector<Word> e(n), s(n), d(n), r(n);
  for (size_t j = 0; j < n; ++j) {
    // The segment at old place i moves to j while the glyph id array stays put, so the offset is
    // decoded with i and encoded again with j. Segment 1 of 2 with offset 2 starts at entry 0;
    // moved to place 0 it needs offset 4.
    const size_t i = order[j];
    e[j] = FEndCode[i];
    s[j] = FStartCode[i];
    d[j] = FIdDelta[i];
    r[j] = FIdRangeOffset[i] ? RangeOffsetFor(ArrayStart(FIdRangeOffset[i], i, n), j, n) : 0;
  }
  FEndCode.swap(e);
  FStartCode.swap(s);
  FIdDelta.swap(d);
  FIdRangeOffset.swap(r);
  Changed();
}

// Compares neighbours only, so the segments should be sorted first.
void TCMAPFormat4Table::MergeSegments() {
  size_t i = 0;
  while (i + 1 < FEndCode.size()) {
    // Of two neighbours with the same range the first stays, whatever the second maps to. The
    // index does not advance, so a third copy is caught as well.
    if (FStartCode[i + 1] == FStartCode[i] && FEndCode[i + 1] == FEndCode[i]) {
      EraseSegment(i + 1);
      continue;
    }
    // Join the run that continues segment i with the same mapping rule: delta
    // segments with the same idDelta, or array segments whose array parts follow
    // each other.
    while (i + 1 < FEndCode.size() && FEndCode[i] != 0xFFFF && FStartCode[i + 1] == FEndCode[i] + 1 &&
           FIdDelta[i + 1] == FIdDelta[i] && (FIdRangeOffset[i] == 0) == (FIdRangeOffset[i + 1] == 0)) {
      if (FIdRangeOffset[i]) {
        const size_t n = FEndCode.size();
        // The array position just behind the part of segment i: a part starting at entry 4 for
        // codes 10..12 makes next 7. If the following segment starts elsewhere, one offset cannot
        // serve both.
        const Int64 next = ArrayStart(FIdRangeOffset[i], i, n) + FEndCode[i] - FStartCode[i] + 1;
        if (ArrayStart(FIdRangeOffset[i + 1], i + 1, n) != next) break;
      }
      // Segment i grows over its neighbour before that one is erased, and the loop then tries the
      // new neighbour against the longer range.
      FEndCode[i] = FEndCode[i + 1];
      EraseSegment(i + 1);
    }
    ++i;
  }
  Changed();
}

// Takes codes from a format 6 or format 0 source; any other source adds only the closing segment.
// Existing segments are kept, and because AddSegment keeps the first mapping of a code, they win
// over the source, as does the earlier of two source codes that Map sends to the same code.
void TCMAPFormat4Table::BuildFrom(TCMAPFormatTable* Source, THtCMap* Map) {
  auto decode = [Map](Cardinal code) { return Map ? Word(Map->Decode(code)) : Word(code); };
  if (auto* f6 = dynamic_cast<TCMAPFormat6Table*>(Source)) {
    for (size_t i = 0; i < f6->glyphIdArray.size(); ++i)
      AddSegment(decode(Word(f6->firstCode + i)), decode(Word(f6->firstCode + i)), f6->glyphIdArray[i]);
  } else if (auto* f0 = dynamic_cast<TCMAPFormat0Table*>(Source)) {
    // Codes with glyph 0 are skipped, so they do not block another code that decodes to the same
    // value.
    for (Cardinal c = 0; c <= 255; ++c)
      if (f0->glyphIdArray[c]) AddSegment(decode(c), decode(c), f0->glyphIdArray[c]);
  }
  // The closing segment that a format 4 subtable must end with; glyph 0 gives it delta 1. It is
  // left out when 0xFFFF is already covered.
  AddSegment(0xFFFF, 0xFFFF, 0);
  // AddSegment appended in source order, and Map can put the codes in any order.
  SortSegments();
}

namespace {
// A planned segment. It keeps an array index instead of an idRangeOffset, because the offset
// depends on the final number of segments.
struct TSeg {
  Word Start, End, Delta;
  bool UsesArray;
  size_t ArrayFirst;  // index into the glyph list of the codes when UsesArray
};
}  // namespace

// Sorts, records the glyph of each covered code, plans new segments from that record and only then
// replaces the arrays. When the size check throws, the segments are sorted but still give the old
// mapping.
void TCMAPFormat4Table::Rebuild() {
  SortSegments();
  // The mapping the subtable answers, over the codes its segments cover.
  std::vector<Word> glyphOf(65536, 0);
  {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (size_t i = 0; i < FEndCode.size(); ++i)
      if (FStartCode[i] <= FEndCode[i]) ranges.emplace_back(FStartCode[i], FEndCode[i]);
    std::sort(ranges.begin(), ranges.end());
    uint32_t next = 0;
    for (auto [lo, hi] : ranges) {
      // next is the first code not looked up yet, so overlaps cost nothing extra: after 10..20,
      // the range 15..30 starts at 21.
      for (uint32_t c = std::max(lo, next); c <= hi; ++c) glyphOf[c] = CharToGlyph(c);
      next = std::max(next, hi + 1);
    }
  }

  // Runs of mapped codes, each split into pieces of consecutive glyphs. A run of
  // one piece is a delta segment; otherwise long pieces become delta segments
  // and the short ones between them share glyph id array segments.
  std::vector<TSeg> segs;
  std::vector<Word> array;
  auto addDelta = [&](uint32_t lo, uint32_t hi) {
    segs.push_back({Word(lo), Word(hi), Word(glyphOf[lo] - lo), false, 0});
  };
  auto addArray = [&](uint32_t lo, uint32_t hi) {
    // ArrayFirst is the array size before the codes are appended. The entries are final glyphs, so
    // the delta is 0.
    segs.push_back({Word(lo), Word(hi), 0, true, array.size()});
    for (uint32_t c = lo; c <= hi; ++c) array.push_back(glyphOf[c]);
  };
  // A segment takes 8 bytes and an array entry 2. Cutting a piece out of the middle of an array
  // segment adds up to two segments, 16 bytes, and saves 2 bytes per code, so from 8 codes on the
  // table does not grow.
  constexpr uint32_t kLongPiece = 8;
  uint32_t c = 0;
  // 0xFFFF stays out of the runs because it gets the closing segment of its own below.
  while (c < 0xFFFF) {
    if (!glyphOf[c]) {
      ++c;
      continue;
    }
    uint32_t runEnd = c;
    while (runEnd + 1 < 0xFFFF && glyphOf[runEnd + 1]) ++runEnd;
    uint32_t groupStart = c;  // the short pieces waiting for an array segment
    uint32_t pieces = 0;
    // Closes the waiting group at hi. A single piece has consecutive glyphs and needs no array;
    // with no piece waiting nothing happens.
    auto flush = [&](uint32_t hi) {
      if (pieces == 1)
        addDelta(groupStart, hi);
      else if (pieces > 1)
        addArray(groupStart, hi);
      pieces = 0;
    };
    // Codes 100..111 with glyphs 5, 9, 20..29 form two short pieces and one of 10 codes. The short
    // ones become an array segment for 100..101, and 102..111 becomes a delta segment.
    for (uint32_t p = c; p <= runEnd;) {
      uint32_t q = p;
      while (q < runEnd && glyphOf[q + 1] == Word(glyphOf[q] + 1)) ++q;
      if (q - p + 1 >= kLongPiece) {
        // At code 0 the argument wraps, but no piece is waiting then and flush does not use it.
        flush(p - 1);
        addDelta(p, q);
      } else {
        if (!pieces) groupStart = p;
        ++pieces;
      }
      p = q + 1;
    }
    flush(runEnd);
    c = runEnd + 1;
  }
  const Word last = glyphOf[0xFFFF];
  // Delta 1 makes 0xFFFF wrap to glyph 0. A mapped 0xFFFF keeps its glyph: for glyph 5 the delta
  // is 6.
  segs.push_back({0xFFFF, 0xFFFF, Word(last ? last - 0xFFFF : 1), false, 0});

  // The length field has 16 bits; within it every idRangeOffset (the distance
  // from its own entry to its part of the array) fits too.
  if (16 + 8 * segs.size() + 2 * array.size() > 0xFFFF)
    throw EHtFontException(u"Character map too large for a format 4 subtable");

  const size_t segCount = segs.size();
  FEndCode.resize(segCount);
  FStartCode.resize(segCount);
  FIdDelta.resize(segCount);
  FIdRangeOffset.resize(segCount);
  for (size_t i = 0; i < segCount; ++i) {
    FEndCode[i] = segs[i].End;
    FStartCode[i] = segs[i].Start;
    FIdDelta[i] = segs[i].Delta;
    // The offsets can be worked out only now that the number of segments is final.
    FIdRangeOffset[i] = segs[i].UsesArray ? RangeOffsetFor(Int64(segs[i].ArrayFirst), i, segCount) : 0;
  }
  FGlyphIdArray.swap(array);
  Changed();
}

void TCMAPFormat4Table::Save(TOTFWriter& W) {
  // Must come first, as the counts, the length and the search fields below describe the rebuilt
  // segments. Saving therefore changes the segments held in memory, though not the glyphs they
  // answer.
  Rebuild();
  const size_t segCount = FEndCode.size();
  const TOTFSearchFields sf = OTFSearchFields(uint32_t(segCount), 2);
  format = 4;
  // 14 header bytes and the 2-byte pad make 16, and each segment takes 8: 2 segments and 4 array
  // entries give 40. Rebuild has made sure that the sum fits 16 bits.
  length = Word(16 + 8 * segCount + 2 * FGlyphIdArray.size());
  segCountX2 = Word(2 * segCount);
  searchRange = sf.SearchRange;
  entrySelector = sf.EntrySelector;
  rangeShift = sf.RangeShift;
  W.U16(format);
  W.U16(length);
  W.U16(language);
  W.U16(segCountX2);
  W.U16(searchRange);
  W.U16(entrySelector);
  W.U16(rangeShift);
  for (Word v : FEndCode) W.U16(v);
  W.U16(0);
  for (Word v : FStartCode) W.U16(v);
  for (Word v : FIdDelta) W.U16(v);
  for (Word v : FIdRangeOffset) W.U16(v);
  for (Word v : FGlyphIdArray) W.U16(v);
}

// ---- format 6 -----------------------------------------------------------------

void TCMAPFormat6Table::Load(TOTFReader& R) {
  format = R.U16();
  length = R.U16();
  language = R.U16();
  firstCode = R.U16();
  entryCount = R.U16();
  glyphIdArray.resize(entryCount);
  for (Word& g : glyphIdArray) g = R.U16();
}

void TCMAPFormat6Table::Save(TOTFWriter& W) {
  format = 6;
  // The count and length follow the array, so callers may resize glyphIdArray without updating the
  // header fields.
  entryCount = Word(glyphIdArray.size());
  length = Word(10 + 2 * glyphIdArray.size());
  W.U16(format);
  W.U16(length);
  W.U16(language);
  W.U16(firstCode);
  W.U16(entryCount);
  for (Word g : glyphIdArray) W.U16(g);
}

// First code 32 with 95 entries gives 126. It uses the entryCount field, which is brought in line
// with the array only by Load and Save.
Word TCMAPFormat6Table::GetLastChar() { return Word(firstCode + entryCount - 1); }

Word TCMAPFormat6Table::CharToGlyph(Cardinal Code) {
  // The sum is wider than 16 bits, so a range reaching the top of the code space does not wrap.
  if (Code < firstCode || Code >= Cardinal(firstCode) + glyphIdArray.size()) return 0;
  return glyphIdArray[Code - firstCode];
}

// ---- groups (formats 8, 12, 13) -------------------------------------------------

namespace {
void ReadGroups(TOTFReader& R, Cardinal count, std::vector<TCMAPGroup>& groups) {
  // Each group takes 12 bytes in the file. The result can hold fewer groups than the header says;
  // the Save methods count the vector instead.
  groups.resize(R.Fit(count, 12));
  for (TCMAPGroup& g : groups) {
    g.startCharCode = R.U32();
    g.endCharCode = R.U32();
    g.startGlyphID = R.U32();
  }
}

void WriteGroups(TOTFWriter& W, const std::vector<TCMAPGroup>& groups) {
  for (const TCMAPGroup& g : groups) {
    W.U32(g.startCharCode);
    W.U32(g.endCharCode);
    W.U32(g.startGlyphID);
  }
}
}  // namespace

void TCMAPFormat8Table::Load(TOTFReader& R) {
  format = R.U16();
  reserved = R.U16();
  length = R.U32();
  language = R.U32();
  R.Read(is32, sizeof is32);
  numGroups = R.U32();
  ReadGroups(R, numGroups, groups);
}

void TCMAPFormat8Table::Save(TOTFWriter& W) {
  numGroups = Cardinal(groups.size());
  // 8208 is 12 bytes of leading fields, the 8192 bytes of is32 and the 4-byte group count.
  length = Cardinal(8208 + 12 * groups.size());
  W.U16(format);
  W.U16(reserved);
  W.U32(length);
  W.U32(language);
  W.Bytes(is32, sizeof is32);
  W.U32(numGroups);
  WriteGroups(W, groups);
}

void TCMAPFormat12Table::Load(TOTFReader& R) {
  format = R.U16();
  reserved = R.U16();
  length = R.U32();
  language = R.U32();
  numGroups = R.U32();
  ReadGroups(R, numGroups, groups);
}

void TCMAPFormat12Table::Save(TOTFWriter& W) {
  numGroups = Cardinal(groups.size());
  length = Cardinal(16 + 12 * groups.size());
  // Written as loaded, so that a format 13 subtable, which shares this class, stays format 13.
  W.U16(format);
  W.U16(reserved);
  W.U32(length);
  W.U32(language);
  W.U32(numGroups);
  WriteGroups(W, groups);
}

// Binary search over groups that must be sorted and must not overlap. For a group starting at
// 0x1F600 with glyph 500, code 0x1F602 gives 502 in format 12 and 500 in format 13, where the
// whole group shares one glyph. The glyph is cut to 16 bits.
Word TCMAPFormat12Table::CharToGlyph(Cardinal Code) {
  Integer low = 0, high = Integer(groups.size()) - 1;
  while (low <= high) {
    const Integer mid = low + (high - low) / 2;
    const TCMAPGroup& g = groups[size_t(mid)];
    if (g.endCharCode < Code)
      low = mid + 1;
    else if (g.startCharCode <= Code)
      return Word(Format == 13 ? g.startGlyphID : g.startGlyphID + (Code - g.startCharCode));
    else
      high = mid - 1;
  }
  return 0;
}

// ---- format 10 ----------------------------------------------------------------

void TCMAPFormat10Table::Load(TOTFReader& R) {
  format = R.U16();
  reserved = R.U16();
  length = R.U32();
  language = R.U32();
  startCharCode = R.U32();
  numChars = R.U32();
  glyphs.resize(R.Fit(numChars, 2));
  for (Word& g : glyphs) g = R.U16();
}

void TCMAPFormat10Table::Save(TOTFWriter& W) {
  numChars = Cardinal(glyphs.size());
  // 20 header bytes: two 16-bit and four 32-bit fields.
  length = Cardinal(20 + 2 * glyphs.size());
  W.U16(format);
  W.U16(reserved);
  W.U32(length);
  W.U32(language);
  W.U32(startCharCode);
  W.U32(numChars);
  for (Word g : glyphs) W.U16(g);
}

Word TCMAPFormat10Table::CharToGlyph(Cardinal Code) {
  // The end is summed in 64 bits, as startCharCode near the top of the 32-bit range would
  // otherwise wrap.
  if (Code < startCharCode || UInt64(Code) >= UInt64(startCharCode) + glyphs.size()) return 0;
  return glyphs[Code - startCharCode];
}

// ---- format 14 and unknown formats ----------------------------------------------

void TCMAPFormat14Table::Load(TOTFReader& R) {
  format = R.U16();
  length = R.U32();
  numVarSelectorRecords = R.U32();
  const size_t records = R.Fit(numVarSelectorRecords, 11);
  VarSelectorRecords = R.Bytes(records * 11);
  // 10 header bytes plus the records; what length leaves after them goes to Rest.
  const UInt64 head = 10 + 11 * UInt64(records);
  Rest = length > head ? R.Bytes(size_t(length - head)) : TBytes();
}

// The records hold offsets counted from the start of the subtable, so they stay right only while
// the records and Rest keep their sizes and order.
void TCMAPFormat14Table::Save(TOTFWriter& W) {
  numVarSelectorRecords = Cardinal(VarSelectorRecords.size() / 11);
  length = Cardinal(10 + VarSelectorRecords.size() + Rest.size());
  W.U16(format);
  W.U32(length);
  W.U32(numVarSelectorRecords);
  W.Bytes(VarSelectorRecords);
  W.Bytes(Rest);
}

void TCMAPFormatUnknownTable::Load(TOTFReader& R) {
  format = R.U16();
  length = R.U16();
  Data = length > 4 ? R.Bytes(length - 4u) : TBytes();
}

void TCMAPFormatUnknownTable::Save(TOTFWriter& W) {
  // The 4 bytes are the format and length fields, which Data does not include.
  length = Word(Data.size() + 4);
  W.U16(format);
  W.U16(length);
  W.Bytes(Data);
}

// ---- the cmap table -------------------------------------------------------------

TOTFCMAPTable::TOTFCMAPTable(TOTFFont* AFont) : TOTFTable(AFont), FSubtables(std::make_unique<THtObjectList>(true)) {}

TOTFCMAPTable::~TOTFCMAPTable() = default;

namespace {
TCMAPFormatTable* NewSubtable(Word format) {
  switch (format) {
    case 0: return new TCMAPFormat0Table;
    case 4: return new TCMAPFormat4Table;
    case 6: return new TCMAPFormat6Table;
    case 8: return new TCMAPFormat8Table;
    case 10: return new TCMAPFormat10Table;
    case 12:
    // Both formats use groups of the same layout; the Format value set by the caller tells them
    // apart at lookup.
    case 13: return new TCMAPFormat12Table;
    case 14: return new TCMAPFormat14Table;
    default: return new TCMAPFormatUnknownTable;
  }
}
}  // namespace

void TOTFCMAPTable::ReadData(TOTFReader& R) {
  version = R.U16();
  numTables = R.U16();
  EncodingRecords.resize(numTables);
  for (TCMAPEncodingRecord& e : EncodingRecords) {
    e.platformID = R.U16();
    e.encodingID = R.U16();
    e.offset = R.U32();
  }
  // Several records may point at one subtable, which is then read once for each.
  // A hostile table could point thousands of records at one large subtable, so
  // the subtables read and the bytes they take are bounded (real fonts have a
  // handful of subtables that do not overlap).
  constexpr size_t kMaxSubtables = 64;
  const UInt64 budget = 16 * UInt64(R.Size()) + 65536;
  UInt64 spent = 0;
  // Stopping early leaves more encoding records than subtables. WriteData makes the records anew
  // from the subtables, so the two need not match in between.
  for (const TCMAPEncodingRecord& e : EncodingRecords) {
    if (spent > budget || size_t(SubtableCount()) >= kMaxSubtables) break;
    R.Seek(e.offset);
    const Word format = R.U16();
    // The format was only peeked at to choose the class; Load expects to start at it and reads it
    // again.
    R.Seek(e.offset);
    TCMAPFormatTable* sub = NewSubtable(format);
    sub->PlatformID = e.platformID;
    sub->EncodingID = e.encodingID;
    // Needed for format 13 and unknown formats, whose constructors leave Format at 12 or 0.
    sub->Format = format;
    // Added before Load, so the object already has a holder if reading throws.
    FSubtables->Add(static_cast<TObject*>(sub));
    sub->Load(R);
    spent += R.Pos() - e.offset;
  }
  UpdateLinks();
}

void TOTFCMAPTable::WriteData(TOTFWriter& W) {
  // Must run before the subtables are counted, and it removes them from this object, not just from
  // the output.
  if (Format4) DeleteFormat(0);
  const Integer n = SubtableCount();
  TCMAPFormatTable* unicode = nullptr;
  bool hasWindows = false;
  for (Integer i = 0; i < n; ++i) {
    TCMAPFormatTable* s = Subtables(i);
    if (!unicode && s->PlatformID == 0 && s->EncodingID == 3) unicode = s;
    if (s->PlatformID == 3 && s->EncodingID == 1) hasWindows = true;
  }
  const bool extra = unicode && !hasWindows;
  const size_t start = W.Size();
  version = 0;
  numTables = Word(n + (extra ? 1 : 0));
  W.U16(version);
  W.U16(numTables);
  // Room for the 8-byte records, which are filled in at the end because an offset is known only
  // once the subtables before it have been written.
  W.Zeros(8 * size_t(numTables));
  EncodingRecords.clear();
  Cardinal unicodeOffset = 0;
  for (Integer i = 0; i < n; ++i) {
    TCMAPFormatTable* s = Subtables(i);
    const Cardinal offset = Cardinal(W.Size() - start);
    if (s == unicode) unicodeOffset = offset;
    EncodingRecords.push_back({s->PlatformID, s->EncodingID, offset});
    s->Save(W);
  }
  // The added record points at the subtable already written for (0, 3), so it costs 8 bytes and no
  // second copy.
  if (extra) EncodingRecords.push_back({3, 1, unicodeOffset});
  // Only the records are sorted. Their offsets go with them, so the subtables stay where they were
  // written.
  std::stable_sort(EncodingRecords.begin(), EncodingRecords.end(),
                   [](const TCMAPEncodingRecord& a, const TCMAPEncodingRecord& b) {
                     return a.platformID != b.platformID ? a.platformID < b.platformID : a.encodingID < b.encodingID;
                   });
  // Skips the version and numTables fields, 2 bytes each.
  size_t p = start + 4;
  for (const TCMAPEncodingRecord& e : EncodingRecords) {
    W.PutU16At(p, e.platformID);
    W.PutU16At(p + 2, e.encodingID);
    W.PutU32At(p + 4, e.offset);
    p += 8;
  }
}

// Has to run after every change to the list, or a link could point at a deleted subtable. Walking
// backwards lets the first subtable of a format overwrite later ones. The casts rely on Format
// matching the real class of the object.
void TOTFCMAPTable::UpdateLinks() {
  Format0 = nullptr;
  Format12 = nullptr;
  Format4 = nullptr;
  Format6 = nullptr;
  for (Integer i = SubtableCount() - 1; i >= 0; --i) {
    TCMAPFormatTable* s = Subtables(i);
    switch (s->Format) {
      case 0: Format0 = static_cast<TCMAPFormat0Table*>(s); break;
      case 4: Format4 = static_cast<TCMAPFormat4Table*>(s); break;
      case 6: Format6 = static_cast<TCMAPFormat6Table*>(s); break;
      case 12: Format12 = static_cast<TCMAPFormat12Table*>(s); break;
      default: break;
    }
  }
}

void TOTFCMAPTable::AddSubtable(TCMAPFormatTable* Subtable) {
  FSubtables->Add(static_cast<TObject*>(Subtable));
  UpdateLinks();
}

void TOTFCMAPTable::DeleteFormat(Word Format) {
  // Runs downwards so that a deletion does not move subtables not yet checked.
  for (Integer i = SubtableCount() - 1; i >= 0; --i)
    if (Subtables(i)->Format == Format) FSubtables->Delete(i);
  UpdateLinks();
}

bool TOTFCMAPTable::HasFormat(Word Format) const { return FindFormat(Format) != nullptr; }

TCMAPFormatTable* TOTFCMAPTable::FindFormat(Word Format) const {
  for (Integer i = 0; i < SubtableCount(); ++i)
    if (Subtables(i)->Format == Format) return Subtables(i);
  return nullptr;
}

Integer TOTFCMAPTable::SubtableCount() const { return FSubtables->Count(); }

TCMAPFormatTable* TOTFCMAPTable::Subtables(Integer Index) const {
  // AddSubtable and ReadData store the pointer as a TObject*, so it has to come back through that
  // same type.
  return static_cast<TCMAPFormatTable*>(static_cast<TObject*>(FSubtables->Items(Index)));
}

// The first nonzero answer counts; subtables whose class does not override GetLastChar give 0 and
// are passed over.
Word TOTFCMAPTable::GetLastChar() {
  for (Integer i = 0; i < SubtableCount(); ++i)
    if (const Word c = Subtables(i)->GetLastChar()) return c;
  return 0;
}

Word TOTFCMAPTable::CharToGlyph(Cardinal Code) {
  for (Integer i = SubtableCount() - 1; i >= 0; --i)
    if (const Word g = Subtables(i)->CharToGlyph(Code)) return g;
  return 0;
}

Word TOTFCMAPTable::GlyphToChar(Word Glyph) {
  for (Integer i = 0; i < SubtableCount(); ++i)
    if (const Word c = Subtables(i)->GlyphToChar(Glyph)) return c;
  return 0;
}

std::vector<Word> TOTFCMAPTable::TextToGlyphs(const String& Text) {
  std::vector<Word> glyphs(Text.size());
  // A damaged map without subtables maps nothing.
  if (!SubtableCount()) return glyphs;
  // One subtable serves the whole text, so unlike CharToGlyph a code it lacks gives glyph 0 even
  // if another subtable has it. A format 13 subtable is not linked as Format12 and is used only
  // when it comes first and there is no format 4.
  TCMAPFormatTable* sub = Format12 ? static_cast<TCMAPFormatTable*>(Format12)
                          : Format4 ? static_cast<TCMAPFormatTable*>(Format4)
                                    : Subtables(0);
  // Each code unit is looked up alone, so a surrogate pair gives two entries and the result always
  // has the length of the text.
  for (size_t i = 0; i < Text.size(); ++i) glyphs[i] = sub->CharToGlyph(Text[i]);
  return glyphs;
}
