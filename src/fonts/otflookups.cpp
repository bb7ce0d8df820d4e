/*
 * Reads the lookup subtables of a font's substitution and positioning tables and applies them to a
 * glyph run. A load keeps a copy of the reader at the subtable's start, because the coverage and
 * set offsets count from there. Lists are clipped to the bytes present and charged to a per-thread
 * allowance before memory is taken. Apply looks the glyph at a position up in a coverage, whose
 * index mostly picks the record or set to use, and returns true when it matched; without a match
 * the run is unchanged. Chained contexts call back into their owner's other lookups.
 */
#include "fonts/otflookups.h"

#include <algorithm>

#include "fonts/otflayout.h"
#include "fonts/otftables_layout.h"

VM_IMPLEMENT_CLASS(TLookupSubtable)
VM_IMPLEMENT_CLASS(TSingleAdjustmentTable)
VM_IMPLEMENT_CLASS(TDoubleAdjustmentTable)
VM_IMPLEMENT_CLASS(TMarktoBaseAdjustmentTable)
VM_IMPLEMENT_CLASS(TSingleSubLookupTable)
VM_IMPLEMENT_CLASS(TAlternateSubAdjustmentTable)
VM_IMPLEMENT_CLASS(TLigatureSubAdjustmentTable)
VM_IMPLEMENT_CLASS(TChainedSubTable)

namespace {

// Items the running load may still take on this thread; it counts only while tAllowanceActive is
// true.
thread_local size_t tAllowance = 0;
thread_local bool tAllowanceActive = false;

// Chained contexts apply lookups that may lead back to themselves.
constexpr int kMaxLookupNesting = 16;
// Lookups that a single chained match may apply through all its levels: bounds
// the fan-out a hostile font builds from records that name chains again.
constexpr int kMaxNestedWork = 4096;
// Depth of ApplyRecords calls and, below, the subtables tried since the outermost one. Both are
// per thread, so runs shaped in parallel do not share a budget.
thread_local int tNesting = 0;
thread_local int tNestedWork = 0;

// The sign is tested before the cast, which would turn -1 into a huge number. GlyphCount leaves
// out the hole, so positions are logical ones.
bool InRun(const THtLayout& L, Integer P) { return P >= 0 && size_t(P) < L.GlyphCount(); }

// Each of the low eight format bits stands for one 16-bit value: 0x0005 has two bits set and gives
// 4 bytes. It must agree with what TKerningValueRecord::LoadFromStream reads.
size_t ValueRecordSize(Word Format) { return size_t(__builtin_popcount(Format & 0xFF)) * 2; }

void LoadCoverageAt(const TOTFReader& Base, size_t Offset, TCoverageTable& Coverage) {
  if (Offset >= Base.Size()) return;  // outside the table: covers nothing
  TOTFReader R = OTFSubReader(Base, Offset);
  Coverage.LoadFromStream(R);
}

// Count offsets of 16 bits at R's position, clipped to the bytes and the allowance.
std::vector<Word> ReadOffsets(TOTFReader& R, Word Count) {
  std::vector<Word> offsets;
  ReadWords(R, offsets, Count);
  return offsets;
}

void ReadSequenceRecords(TOTFReader& R, std::vector<TSequenceLookupRecord>& Records) {
  // The count is read before Fit runs, so Fit measures the bytes after it. When the charge is
  // refused the list stays empty: its rule can still match but then changes nothing.
  const size_t n = R.Fit(R.U16(), 4);
  if (!OTFCharge(n)) return;
  Records.resize(n);
  for (TSequenceLookupRecord& rec : Records) {
    rec.SequenceIndex = R.U16();
    rec.LookupListIndex = R.U16();
  }
}

// Moves one glyph in x without moving the glyphs after it: XOffset carries to
// the later glyphs, so what it gains is taken back where the pen passes next
// (the glyph's own advance left to right; the next glyph's offset right to left,
// where a glyph is drawn where the pen stops).
void ShiftGlyphAlone(THtLayout& Layout, Integer Position, Integer NewXOffset) {
  THtLayoutGlyph& g = Layout.Glyph(Position);
  // Example left to right: offset 0 becoming -300 gives delta -300, and the advance grows by 300,
  // so the pen ends where it would have without the shift.
  const Integer delta = NewXOffset - g.XOffset;
  g.XOffset = SmallInt(NewXOffset);
  if (!Layout.IsRightToLeft())
    g.Advance = SmallInt(g.Advance - delta);
  else if (InRun(Layout, Position + 1))
    Layout.Glyph(Position + 1).XOffset = SmallInt(Layout.Glyph(Position + 1).XOffset - delta);
}

}  // namespace

// ---- reading helpers --------------------------------------------------------------

TOTFReader OTFSubReader(const TOTFReader& Base, size_t Offset) { return Base.Sub(Offset, SIZE_MAX); }

void ReadWords(TOTFReader& R, std::vector<Word>& Arr, Integer Count) {
  // Callers that pass a stored count minus one reach this with -1 or 0; both mean an empty list.
  if (Count <= 0) return;
  const size_t n = R.Fit(size_t(Count), 2);
  if (!OTFCharge(n)) return;
  Arr.resize(n);
  for (size_t i = 0; i < n; ++i) Arr[i] = R.U16();
  // Steps over the entries that did not fit, so that a field after the list is not read from
  // inside it: 10 declared with 4 present skips 12 bytes.
  R.Skip((size_t(Count) - n) * 2);
}

void ReadCountedWords(TOTFReader& R, std::vector<Word>& Arr) { ReadWords(R, Arr, R.U16()); }

// Scopes nest: the inner one gets its own budget, and the destructor gives the outer one back what
// it had left, unchanged by the inner load.
TOTFLoadAllowance::TOTFLoadAllowance(size_t Items) : FSaved(tAllowance), FWasActive(tAllowanceActive) {
  tAllowance = Items;
  tAllowanceActive = true;
}

TOTFLoadAllowance::~TOTFLoadAllowance() {
  tAllowance = FSaved;
  tAllowanceActive = FWasActive;
}

bool OTFCharge(size_t Items) {
  if (!tAllowanceActive) return true;
  // A request too large also empties the allowance, so later requests fail too, except for 0
  // items. With 100 left, asking for 150 is refused, and so is 10 after it.
  if (Items > tAllowance) {
    tAllowance = 0;
    return false;
  }
  tAllowance -= Items;
  return true;
}

// ---- class definitions ------------------------------------------------------------

void TClassDefTable::LoadFromStream(TOTFReader& R) {
  const Word format = R.U16();
  if (format == 1) {
    const Word start = R.U16();
    // The second limit keeps start + i within 16 bits: from start 65530 at most 6 entries are
    // used, otherwise glyph numbers would wrap to 0 and break the ascending order.
    const size_t n = std::min<size_t>(R.Fit(R.U16(), 2), size_t(65536 - start));
    if (!OTFCharge(n)) return;
    for (size_t i = 0; i < n; ++i) {
      const Word g = Word(start + i), c = R.U16();
      if (!c) continue;
      // Neighbours of equal class merge: classes 2, 2, 3 from glyph 10 on become 10..11 and
      // 12..12. Class 0 is left out above because ClassOf gives 0 for whatever it does not find.
      if (!FRanges.empty() && FRanges.back().End + 1 == g && FRanges.back().Class == c)
        FRanges.back().End = g;
      else
        FRanges.push_back({g, g, c});
    }
  } else if (format == 2) {
    const size_t n = R.Fit(R.U16(), 6);
    if (!OTFCharge(n)) return;
    FRanges.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const Word start = R.U16(), end = R.U16(), c = R.U16();
      // Ranges that do not ascend past the ones before are dropped: the list
      // stays sorted for the search.
      if (start > end || (!FRanges.empty() && start <= FRanges.back().End)) continue;
      FRanges.push_back({start, end, c});
    }
  }
}

Word TClassDefTable::ClassOf(Word Glyph) const {
  // Finds the first range that starts after the glyph; only the one before it can hold the glyph.
  // With ranges 10..20 and 30..40, glyph 25 leads to 10..20, lies past its end and gets class 0.
  const auto it = std::upper_bound(FRanges.begin(), FRanges.end(), Glyph,
                                   [](Word G, const TRange& R) { return G < R.Start; });
  if (it == FRanges.begin()) return 0;
  const TRange& r = *(it - 1);
  return Glyph <= r.End ? r.Class : 0;
}

// ---- coverage ---------------------------------------------------------------------

void TCoverageTable::Note(Word First, Word Last) {
  // Widens the bounds and marks the glyph's bit, its number modulo 64, in the digest. Glyphs 5 and
  // 69 share bit 5, so a clear bit proves that a glyph is not covered while a set bit proves
  // nothing.
  if (First < FMin) FMin = First;
  if (Last > FMax) FMax = Last;
  // 64 glyphs in a row, a difference of 63, touch every bit, so the loop is spared.
  if (Last - First >= 63) {
    FDigest = ~uint64_t(0);
    return;
  }
  for (Integer g = First; g <= Last; ++g) FDigest |= uint64_t(1) << (g & 63);
}

void TCoverageTable::LoadFromStream(TOTFReader& R) {
  Format = R.U16();
  const Word count = R.U16();
  if (Format == 1) {
    const size_t n = R.Fit(count, 2);
    if (!OTFCharge(n)) return;
    FGlyphs.resize(n);
    for (Word& g : FGlyphs) {
      g = R.U16();
      Note(g, g);
    }
    GlyphCount = Integer(n);
  } else if (Format == 2) {
    const size_t n = R.Fit(count, 6);
    if (!OTFCharge(n)) return;
    FRanges.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const Word start = R.U16(), end = R.U16();
      R.U16();  // the stored start coverage index: the index is the position in the list
      if (start > end || (!FRanges.empty() && start <= FRanges.back().End)) continue;
      // First is the coverage index of the range's first glyph, a running count of the glyphs kept
      // so far: ranges 10..12 and 20..21 get 0 and 3, and glyph 21 has index 4.
      FRanges.push_back({start, end, GlyphCount});
      GlyphCount += end - start + 1;
      Note(start, end);
    }
  } else {
    throw EHtFontException(u"Incorrect coverate format %d", {Integer(Format)});
  }
}

Integer TCoverageTable::Find(Word Glyph) const {
  // Bisection; a damaged list that is not sorted gives no match, never a fault.
  if (!FGlyphs.empty()) {
    size_t lo = 0, hi = FGlyphs.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (FGlyphs[mid] < Glyph)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo < FGlyphs.size() && FGlyphs[lo] == Glyph ? Integer(lo) : -1;
  }
  size_t lo = 0, hi = FRanges.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (FRanges[mid].End < Glyph)
      lo = mid + 1;
    else
      hi = mid;
  }
  // The search stops at the first range that ends at or after the glyph, which may start beyond
  // it: glyph 15 between 10..12 and 20..21 stops at 20..21 and gives -1.
  if (lo < FRanges.size() && FRanges[lo].Start <= Glyph) return FRanges[lo].First + (Glyph - FRanges[lo].Start);
  return -1;
}

// ---- value records and anchors ------------------------------------------------------

void TKerningValueRecord::LoadFromStream(TOTFReader& R, Word AValueFormat) {
  ValueFormat = AValueFormat;
  // Values are stored without gaps in bit order: format 0x0005 reads Values[0] and Values[2] and
  // leaves the rest. Bits that ApplyTo does not use are read too, to keep the reader in step.
  for (int bit = 0; bit < 8; ++bit)
    if (ValueFormat & (1 << bit)) Values[bit] = R.S16();
}

void TKerningValueRecord::ApplyTo(THtLayoutGlyph& Glyph) const {
  if (ValueFormat & 0x0001) Glyph.XOffset = SmallInt(Glyph.XOffset + Values[0]);
  // Font values point up and YOffset counts down, hence the minus: a value of 30 lowers YOffset by
  // 30 and raises the glyph.
  if (ValueFormat & 0x0002) Glyph.YOffset = SmallInt(Glyph.YOffset - Values[1]);
  if (ValueFormat & 0x0004) Glyph.Advance = SmallInt(Glyph.Advance + Values[2]);
}

void TGlyphAnchor::LoadFromStream(TOTFReader& R) {
  AnchorFormat = R.U16();
  X = R.S16();
  Y = R.S16();
  if (AnchorFormat == 2) {
    ContourPoint = R.U16();
  } else if (AnchorFormat == 3) {
    XDevice = R.U16();
    YDevice = R.U16();
  }
}

TLookupSubtable* TLookupSubtableMeta::Create(TOTFGPOSTable* AOwner) const { throw EAbstractError(); }

// ---- single adjustment ----------------------------------------------------------------

void TSingleAdjustmentTable::LoadFromStream(TOTFReader& R) {
  const TOTFReader base = R;
  Header.Format = R.U16();
  Header.CoverageOffset = R.U16();
  Header.ValueFormat = R.U16();
  if (Header.Format == 1) {
    Header.ValueRecords.resize(1);
    Header.ValueRecords[0].LoadFromStream(R, Header.ValueFormat);
  } else if (Header.Format == 2) {
    // A value format of 0 makes empty records, of which any number would fit; counting at least 2
    // bytes for each keeps the list bounded by the data.
    const size_t n = R.Fit(R.U16(), std::max<size_t>(2, ValueRecordSize(Header.ValueFormat)));
    if (OTFCharge(n)) {
      Header.ValueRecords.resize(n);
      for (TKerningValueRecord& v : Header.ValueRecords) v.LoadFromStream(R, Header.ValueFormat);
    }
  } else {
    throw EHtFontException(u"Unknown single position adjustment format");
  }
  if (Header.CoverageOffset) LoadCoverageAt(base, Header.CoverageOffset, Header.Coverage);
}

bool TSingleAdjustmentTable::Apply(THtLayout& Layout, Integer Position) {
  if (!InRun(Layout, Position)) return false;
  const Integer idx = Header.Coverage.IndexOf(Layout.Glyph(Position).GlyphIndex);
  if (idx < 0) return false;
  // Format 1 shares one record among all covered glyphs; format 2 has one for each coverage index,
  // and the check below handles a coverage longer than the list.
  const size_t rec = Header.Format == 1 ? 0 : size_t(idx);
  if (rec >= Header.ValueRecords.size()) return false;
  Header.ValueRecords[rec].ApplyTo(Layout.Glyph(Position));
  return true;
}

// ---- pair adjustment --------------------------------------------------------------------

void TDoubleAdjustmentTable::LoadFromStream(TOTFReader& R) {
  const TOTFReader base = R;
  Header.Format = R.U16();
  Header.CoverageOffset = R.U16();
  Header.ValueFormat1 = R.U16();
  Header.ValueFormat2 = R.U16();
  if (Header.Format == 2) {
    Header.ClassDef1Offset = R.U16();
    Header.ClassDef2Offset = R.U16();
    Header.Class1Count = R.U16();
    Header.Class2Count = R.U16();
    const size_t recordSize = ValueRecordSize(Header.ValueFormat1) + ValueRecordSize(Header.ValueFormat2);
    const size_t cells = R.Fit(size_t(Header.Class1Count) * Header.Class2Count, std::max<size_t>(recordSize, 1));
    if (cells == size_t(Header.Class1Count) * Header.Class2Count && OTFCharge(cells * 4)) {
      Header.ClassValues.resize(cells);
      for (TKerningPairValueRecord& p : Header.ClassValues) {
        p.Value1.LoadFromStream(R, Header.ValueFormat1);
        p.Value2.LoadFromStream(R, Header.ValueFormat2);
      }
    } else {
      // Records cut short: the counts are not to be trusted, no pair applies.
      Header.Class1Count = Header.Class2Count = 0;
    }
    if (Header.ClassDef1Offset && Header.ClassDef1Offset < base.Size()) {
      TOTFReader C = OTFSubReader(base, Header.ClassDef1Offset);
      Header.ClassDef1.LoadFromStream(C);
    }
    if (Header.ClassDef2Offset && Header.ClassDef2Offset < base.Size()) {
      TOTFReader C = OTFSubReader(base, Header.ClassDef2Offset);
      Header.ClassDef2.LoadFromStream(C);
    }
    LoadCoverageAt(base, Header.CoverageOffset, Header.Coverage);
    return;
  }
  if (Header.Format != 1) return;
  const std::vector<Word> offsets = ReadOffsets(R, R.U16());
  const size_t recordSize = 2 + ValueRecordSize(Header.ValueFormat1) + ValueRecordSize(Header.ValueFormat2);
  // Sets stay at the position of their offset, even empty ones, because the coverage index selects
  // them in Apply.
  Header.PairSets.resize(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] >= base.Size()) continue;  // an empty set: no match
    TOTFReader S = OTFSubReader(base, offsets[i]);
    const size_t n = S.Fit(S.U16(), recordSize);
    if (!OTFCharge(n * 4)) break;
    std::vector<TKerningPairValueRecord>& set = Header.PairSets[i];
    set.resize(n);
    for (TKerningPairValueRecord& p : set) {
      p.SecondGlyph = S.U16();
      p.Value1.LoadFromStream(S, Header.ValueFormat1);
      p.Value2.LoadFromStream(S, Header.ValueFormat2);
    }
  }
  LoadCoverageAt(base, Header.CoverageOffset, Header.Coverage);
}

bool TDoubleAdjustmentTable::Apply(THtLayout& Layout, Integer Position) {
  if (!InRun(Layout, Position) || !InRun(Layout, Position + 1)) return false;
  if (Header.Format == 2) {
    // A covered first glyph matches with any second: the classes pick the values
    // (class 0 pairs usually hold zeros).
    const Word first = Layout.Glyph(Position).GlyphIndex, second = Layout.Glyph(Position + 1).GlyphIndex;
    if (Header.Coverage.IndexOf(first) < 0) return false;
    const Word c1 = Header.ClassDef1.ClassOf(first), c2 = Header.ClassDef2.ClassOf(second);
    // The class tables are read apart from the counts and can name classes beyond the matrix.
    // Zeroed counts from a short load fail here for every pair.
    if (c1 >= Header.Class1Count || c2 >= Header.Class2Count) return false;
    // Rows are first classes: with 4 second classes, classes 2 and 1 pick cell 2 x 4 + 1 = 9.
    const TKerningPairValueRecord& p = Header.ClassValues[size_t(c1) * Header.Class2Count + c2];
    p.Value1.ApplyTo(Layout.Glyph(Position));
    p.Value2.ApplyTo(Layout.Glyph(Position + 1));
    return true;
  }
  if (Header.Format != 1) return false;
  const Integer idx = Header.Coverage.IndexOf(Layout.Glyph(Position).GlyphIndex);
  if (idx < 0 || size_t(idx) >= Header.PairSets.size()) return false;
  const std::vector<TKerningPairValueRecord>& set = Header.PairSets[idx];
  const Word second = Layout.Glyph(Position + 1).GlyphIndex;
  size_t lo = 0, hi = set.size();
  // Bisection relies on the font listing second glyphs in ascending order; an unsorted set can
  // only miss a pair, since the match is checked below.
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (set[mid].SecondGlyph < second)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= set.size() || set[lo].SecondGlyph != second) return false;
  set[lo].Value1.ApplyTo(Layout.Glyph(Position));
  set[lo].Value2.ApplyTo(Layout.Glyph(Position + 1));
  return true;
}

// ---- mark to base ------------------------------------------------------------------------

void TMarktoBaseAdjustmentTable::LoadFromStream(TOTFReader& R) {
  const TOTFReader base = R;
  Header.Format = R.U16();
  Header.MarkCoverageOffset = R.U16();
  Header.BaseCoverageOffset = R.U16();
  Header.MarkClassCount = R.U16();
  Header.MarkArrayOffset = R.U16();
  Header.BaseArrayOffset = R.U16();
  if (Header.Format != 1) return;
  LoadCoverageAt(base, Header.BaseCoverageOffset, Header.BaseCoverage);
  LoadCoverageAt(base, Header.MarkCoverageOffset, Header.MarkCoverage);

  if (Header.MarkArrayOffset < base.Size()) {
    // Anchor offsets count from the start of the mark array, so marks stays put while the copy M
    // advances.
    const TOTFReader marks = OTFSubReader(base, Header.MarkArrayOffset);
    TOTFReader M = marks;
    const size_t n = M.Fit(M.U16(), 4);
    if (OTFCharge(n * 2)) {
      Header.MarkRecords.resize(n);
      for (TMarkRecord& m : Header.MarkRecords) {
        m.MarkClass = M.U16();
        const Word at = M.U16();
        if (at == 0 || at >= marks.Size()) continue;
        TOTFReader A = OTFSubReader(marks, at);
        m.Anchor.LoadFromStream(A);
        m.HasAnchor = true;
      }
    }
  }

  if (Header.BaseArrayOffset < base.Size() && Header.MarkClassCount) {
    const TOTFReader bases = OTFSubReader(base, Header.BaseArrayOffset);
    TOTFReader B = bases;
    const size_t classes = Header.MarkClassCount;
    // A base is a row of one anchor offset for each mark class, so only whole rows count. Class
    // count 0 is excluded above, as its rows would have no size.
    const size_t n = B.Fit(B.U16(), 2 * classes);
    if (OTFCharge(n * classes * 2)) {
      Header.BaseCount = Integer(n);
      Header.BaseAnchors.resize(n * classes);
      Header.BaseAnchorPresent.assign(n * classes, false);
      for (size_t i = 0; i < n * classes; ++i) {
        const Word at = B.U16();
        if (at == 0 || at >= bases.Size()) continue;
        TOTFReader A = OTFSubReader(bases, at);
        Header.BaseAnchors[i].LoadFromStream(A);
        Header.BaseAnchorPresent[i] = true;
      }
    }
  }
}

bool TMarktoBaseAdjustmentTable::Apply(THtLayout& Layout, Integer Position) {
  if (!InRun(Layout, Position) || !InRun(Layout, Position + 1)) return false;
  const Integer mark = Header.MarkCoverage.IndexOf(Layout.Glyph(Position + 1).GlyphIndex);
  if (mark < 0) return false;
  const Integer base = Header.BaseCoverage.IndexOf(Layout.Glyph(Position).GlyphIndex);
  if (base < 0 || base >= Header.BaseCount || size_t(mark) >= Header.MarkRecords.size()) return false;
  const TMarkRecord& m = Header.MarkRecords[mark];
  if (!m.HasAnchor || m.MarkClass >= Header.MarkClassCount) return false;
  const size_t at = size_t(base) * Header.MarkClassCount + m.MarkClass;
  if (!Header.BaseAnchorPresent[at]) return false;
  const TGlyphAnchor& b = Header.BaseAnchors[at];
  THtLayoutGlyph& g = Layout.Glyph(Position + 1);
  // YOffset counts down: base anchor at 700 and mark anchor at 500 change it by -200, which raises
  // the mark by 200.
  g.YOffset = SmallInt(g.YOffset + (m.Anchor.Y - b.Y));
  // The mark's anchor lands on the base's: left to right the mark is drawn where
  // the pen stands after the base plus its offset; right to left the pen steps
  // back over the mark's offset and advance before drawing it.
  const THtLayoutGlyph& baseGlyph = Layout.Glyph(Position);
  // Left to right with base anchor 300, mark anchor 100 and base advance 600, x is -400: the pen
  // at 600 draws the mark at 200, and its anchor falls on 300.
  const Integer x = Layout.IsRightToLeft() ? m.Anchor.X - b.X - g.Advance : b.X - m.Anchor.X - baseGlyph.Advance;
  ShiftGlyphAlone(Layout, Position + 1, x);
  return true;
}

// ---- single substitution -------------------------------------------------------------------

void TSingleSubLookupTable::LoadFromStream(TOTFReader& R) {
  const TOTFReader base = R;
  Format = R.U16();
  CoverageOffset = R.U16();
  if (Format == 1)
    DeltaGlyphIndex = R.S16();
  else
    ReadCountedWords(R, Substitutes);
  LoadCoverageAt(base, CoverageOffset, Coverage);
}

bool TSingleSubLookupTable::Apply(THtLayout& Layout, Integer Position) {
  if (!InRun(Layout, Position)) return false;
  THtLayoutGlyph& g = Layout.Glyph(Position);
  const Integer idx = Coverage.IndexOf(g.GlyphIndex);
  if (idx < 0) return false;
  if (Format == 1) {
    g.GlyphIndex = Word(g.GlyphIndex + DeltaGlyphIndex);
  } else {
    if (size_t(idx) >= Substitutes.size()) return false;
    g.GlyphIndex = Substitutes[idx];
  }
  return true;
}

// ---- alternate substitution ---------------------------------------------------------------

void TAlternateSubAdjustmentTable::LoadFromStream(TOTFReader& R) {
  const TOTFReader base = R;
  Header.Format = R.U16();
  Header.CoverageOffset = R.U16();
  Header.SetCount = R.U16();
  const std::vector<Word> offsets = ReadOffsets(R, Header.SetCount);
  Header.AlternateSets.resize(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] >= base.Size()) continue;
    TOTFReader S = OTFSubReader(base, offsets[i]);
    ReadCountedWords(S, Header.AlternateSets[i]);
  }
  LoadCoverageAt(base, Header.CoverageOffset, Header.Coverage);
}

bool TAlternateSubAdjustmentTable::Apply(THtLayout& Layout, Integer Position) {
  if (!InRun(Layout, Position)) return false;
  THtLayoutGlyph& g = Layout.Glyph(Position);
  const Integer idx = Header.Coverage.IndexOf(g.GlyphIndex);
  if (idx < 0 || size_t(idx) >= Header.AlternateSets.size() || Header.AlternateSets[idx].empty()) return false;
  // Of the alternates the first is always taken; an empty set is no match.
  g.GlyphIndex = Header.AlternateSets[idx][0];
  return true;
}

// ---- ligature substitution -------------------------------------------------------------------

void TLigatureSubAdjustmentTable::LoadFromStream(TOTFReader& R) {
  const TOTFReader base = R;
  Header.Format = R.U16();
  Header.CoverageOffset = R.U16();
  Header.SetCount = R.U16();
  const std::vector<Word> offsets = ReadOffsets(R, Header.SetCount);
  Header.LigatureSets.resize(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] >= base.Size()) continue;
    const TOTFReader set = OTFSubReader(base, offsets[i]);
    TOTFReader S = set;
    const std::vector<Word> ligs = ReadOffsets(S, S.U16());
    if (!OTFCharge(ligs.size() * 2)) break;
    TLigatureSet& out = Header.LigatureSets[i];
    out.reserve(ligs.size());
    for (Word at : ligs) {
      if (at >= set.Size()) continue;
      TOTFReader L = OTFSubReader(set, at);
      TLigature lig;
      lig.LigatureGlyph = L.U16();
      // The stored count includes the first glyph, which the coverage has matched already, so
      // Components holds one fewer: f, f, i is stored as 3 and keeps two.
      ReadWords(L, lig.Components, Integer(L.U16()) - 1);
      out.push_back(std::move(lig));
    }
  }
  LoadCoverageAt(base, Header.CoverageOffset, Header.Coverage);
}

bool TLigatureSubAdjustmentTable::Apply(THtLayout& Layout, Integer Position) {
  if (!InRun(Layout, Position)) return false;
  const size_t pos = size_t(Position);
  const Integer idx = Header.Coverage.IndexOf(Layout.Glyph(pos).GlyphIndex);
  if (idx < 0 || size_t(idx) >= Header.LigatureSets.size()) return false;
  // The first ligature that matches wins, so the font's order decides: ffi has to be listed before
  // ff to be reached.
  for (const TLigature& lig : Header.LigatureSets[idx]) {
    const size_t k = lig.Components.size();
    if (pos + k >= Layout.GlyphCount()) continue;
    bool same = true;
    for (size_t j = 0; j < k && same; ++j) same = Layout.Glyph(pos + 1 + j).GlyphIndex == lig.Components[j];
    if (!same) continue;
    Layout.Glyph(pos).GlyphIndex = lig.LigatureGlyph;
    // RemoveGlyphs wants a position at or after the hole, which the substitution pass keeps right
    // before the glyph it works on; chained records only point forward from there.
    Layout.RemoveGlyphs(pos + 1, k);
    return true;
  }
  return false;
}

// ---- chained context -----------------------------------------------------------------------

void TChainedSubTable::LoadFromStream(TOTFReader& R) {
  const TOTFReader base = R;
  Format = R.U16();
  if (Format == 1) {
    Header61.CoverageOffset = R.U16();
    const std::vector<Word> offsets = ReadOffsets(R, R.U16());
    Header61.RuleSets.resize(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
      if (offsets[i] >= base.Size()) continue;
      const TOTFReader set = OTFSubReader(base, offsets[i]);
      TOTFReader S = set;
      const std::vector<Word> rules = ReadOffsets(S, S.U16());
      if (!OTFCharge(rules.size() * 4)) break;
      std::vector<TChainedSeqRule>& out = Header61.RuleSets[i];
      out.reserve(rules.size());
      for (Word at : rules) {
        if (at >= set.Size()) continue;
        TOTFReader L = OTFSubReader(set, at);
        TChainedSeqRule rule;
        ReadCountedWords(L, rule.Backtrack);
        // As with ligatures, the first input glyph is left to the coverage, so Input starts with
        // the second.
        ReadWords(L, rule.Input, Integer(L.U16()) - 1);
        ReadCountedWords(L, rule.Lookahead);
        ReadSequenceRecords(L, rule.Records);
        out.push_back(std::move(rule));
      }
    }
    LoadCoverageAt(base, Header61.CoverageOffset, Header61.Coverage);
  } else if (Format == 3) {
    for (std::vector<TCoverageTable>* list : {&Header63.Backtrack, &Header63.Input, &Header63.Lookahead}) {
      const std::vector<Word> offsets = ReadOffsets(R, R.U16());
      if (!OTFCharge(offsets.size() * 4)) return;
      list->resize(offsets.size());
      for (size_t i = 0; i < offsets.size(); ++i) LoadCoverageAt(base, offsets[i], (*list)[i]);
    }
    ReadSequenceRecords(R, Header63.Records);
  }
  // Format 2 (class-based) is not read and never matches.
}

bool TChainedSubTable::Apply(THtLayout& Layout, Integer Position) {
  if (!InRun(Layout, Position)) return false;
  const THtLayout& glyphs = Layout;
  const size_t count = glyphs.GlyphCount(), pos = size_t(Position);
  if (Format == 1) {
    const Integer idx = Header61.Coverage.IndexOf(glyphs.Glyph(pos).GlyphIndex);
    if (idx < 0 || size_t(idx) >= Header61.RuleSets.size()) return false;
    for (const TChainedSeqRule& rule : Header61.RuleSets[idx]) {
      const size_t in = rule.Input.size(), ahead = rule.Lookahead.size();
      // Additions only, as a subtraction from an unsigned size could wrap. With pos 2, one more
      // input and one lookahead glyph, the last position is 4 and the run needs 5 glyphs.
      if (rule.Backtrack.size() > pos || pos + in + ahead >= count) continue;
      bool same = true;
      for (size_t j = 0; j < in && same; ++j) same = glyphs.Glyph(pos + 1 + j).GlyphIndex == rule.Input[j];
      for (size_t j = 0; j < ahead && same; ++j) same = glyphs.Glyph(pos + 1 + in + j).GlyphIndex == rule.Lookahead[j];
      // Backtrack runs away from the match: entry 0 is the glyph right before pos, entry 1 the one
      // before that.
      for (size_t j = 0; j < rule.Backtrack.size() && same; ++j)
        same = glyphs.Glyph(pos - j - 1).GlyphIndex == rule.Backtrack[j];
      if (!same) continue;
      ApplyRecords(Layout, Position, rule.Records);
      return true;
    }
    return false;
  }
  if (Format != 3) return false;
  const TChainedSub63Header& h = Header63;
  // Here Input includes the glyph at pos, unlike in format 1, so the sum is one past the last
  // position and may equal count.
  if (pos + h.Input.size() + h.Lookahead.size() > count || pos < h.Backtrack.size()) return false;
  for (size_t j = 0; j < h.Input.size(); ++j)
    if (h.Input[j].IndexOf(glyphs.Glyph(pos + j).GlyphIndex) < 0) return false;
  for (size_t j = 0; j < h.Backtrack.size(); ++j)
    if (h.Backtrack[j].IndexOf(glyphs.Glyph(pos - j - 1).GlyphIndex) < 0) return false;
  for (size_t j = 0; j < h.Lookahead.size(); ++j)
    if (h.Lookahead[j].IndexOf(glyphs.Glyph(pos + h.Input.size() + j).GlyphIndex) < 0) return false;
  ApplyRecords(Layout, Position, h.Records);
  return true;
}

void TChainedSubTable::ApplyRecords(THtLayout& Layout, Integer Position,
                                    const std::vector<TSequenceLookupRecord>& Records) {
  // A chain that reaches itself ends at this depth without an error; the records already applied
  // stay.
  if (tNesting >= kMaxLookupNesting) return;
  // Only the outermost call starts a new count, so all levels below share one budget.
  if (tNesting == 0) tNestedWork = 0;
  // The destructor lowers the depth on the early return below and when an exception passes
  // through.
  struct TNest {
    TNest() { ++tNesting; }
    ~TNest() { --tNesting; }
  } nest;
  for (const TSequenceLookupRecord& rec : Records) {
    const TLookupTable* lookup = Owner->Lookup(rec.LookupListIndex);
    for (Integer i = 0; i < lookup->SubtableCount(); ++i) {
      // Depth alone does not bound the work: ten records that each lead to a chain again make
      // 10000 applications at the fourth level. Once over the limit, the outer levels return at
      // their next step too.
      if (++tNestedWork > kMaxNestedWork) return;
      // Positions past a run that an earlier record shortened are no match.
      lookup->Subtable(i)->Apply(Layout, Position + rec.SequenceIndex);
    }
  }
}
