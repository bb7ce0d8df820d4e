/*
 * Turns stored glyph offsets and glyph records into editable structures and back. Loading has an
 * order: the offsets need head and maxp, and the records need offsets that are already loaded.
 * Each record keeps its stored bytes in Data, which a save writes, beside the points decoded from
 * them, so a change to the points reaches the output only once it is encoded into Data again.
 * Writing the records also refills the offset table in memory, so that table has to be written
 * after them.
 */
#include "fonts/otftables_glyf.h"

#include <algorithm>

#include "fonts/otftables_head.h"
#include "fonts/otftables_maxp.h"

VM_IMPLEMENT_CLASS(TOTFLocaTable)
VM_IMPLEMENT_CLASS(TOTFGlyphTable)

// ---- loca -------------------------------------------------------------------

Integer TOTFLocaTable::OffsetCount() const {
  return Integer(UseShortOffsets ? ShortOffsets.size() : LongOffsets.size());
}

Cardinal TOTFLocaTable::GlyphOffset(Integer Index) const {
  if (Index < 0 || Index >= OffsetCount()) return 0;
  return UseShortOffsets ? Cardinal(ShortOffsets[size_t(Index)]) * 2 : LongOffsets[size_t(Index)];
}

void TOTFLocaTable::ReadData(TOTFReader& R) {
  if (!Font || !Font->Head || !Font->Maxp) {
    FRaw = true;
    FRawData = R.Bytes(R.Size());
    return;
  }
  UseShortOffsets = Font->Head->indexToLocFormat == 0;
  const size_t n = size_t(Font->Maxp->numGlyphs) + 1;
  // The last entry only closes the last glyph, so 10 bytes of short entries hold 5 offsets but
  // bound 4 glyphs.
  const size_t held = R.Size() / (UseShortOffsets ? 2 : 4);
  if (held < n) OTFTooFewGlyphs(Tag, held ? Integer(held - 1) : 0, Font->Maxp->numGlyphs);
  if (UseShortOffsets) {
    ShortOffsets.resize(n);
    for (Word& o : ShortOffsets) o = R.U16();
  } else {
    LongOffsets.resize(n);
    for (Cardinal& o : LongOffsets) o = R.U32();
  }
}

void TOTFLocaTable::WriteData(TOTFWriter& W) {
  if (FRaw) {
    W.Bytes(FRawData);
    return;
  }
  if (UseShortOffsets)
    for (Word o : ShortOffsets) W.U16(o);
  else
    for (Cardinal o : LongOffsets) W.U32(o);
}

// ---- glyph records ------------------------------------------------------------

void TOTFGlyph::Decode(size_t MaxPoints) {
  // Clearing first lets a record be decoded again, and leaves a composite or contourless glyph
  // without points.
  EndPoints.clear();
  Instructions.clear();
  Flags.clear();
  Points.clear();
  InstructionLength = 0;
  if (NumberOfContours <= 0) return;
  const size_t contours = size_t(NumberOfContours);
  // Data from a file: too short for its own end points is a damaged font, not
  // an internal error.
  if (Data.size() <= 2 * contours) throw EHtFontException(u"Glyph data too short for %d contours", {Integer(contours)});
  TOTFReader R(Data);
  EndPoints.resize(contours);
  for (Word& e : EndPoints) e = R.U16();
  InstructionLength = R.U16();
  Instructions = R.Bytes(InstructionLength);

  // The last end point is the index of the last point: end points 3 and 7 mean 8 points.
  const size_t pointCount = std::min(size_t(EndPoints.back()) + 1, MaxPoints);
  // Walk the flags to find where the x and y values start.
  const size_t flagStart = std::min(R.Pos(), Data.size());
  // The x values have no stored length, so it is summed from the flags: flag 0x09 followed by 3
  // covers four points of two bytes each and adds 8.
  size_t covered = 0, xBytes = 0;
  while (covered < pointCount && R.Remaining()) {
    const uint8_t f = R.U8();
    size_t repeat = 1;
    if (f & 8) repeat += R.U8();
    covered += repeat;
    const size_t per = (f & 2) ? 1 : ((f & 16) ? 0 : 2);
    xBytes += per * repeat;
  }
  const size_t flagEnd = std::min(R.Pos(), Data.size());
  Flags.assign(Data.begin() + Integer(flagStart), Data.begin() + Integer(flagEnd));

  // All x values come before the first y value, so three readers advance side by side; F ends with
  // the flags and cannot run into the coordinates.
  TOTFReader F(Data.data() + flagStart, flagEnd - flagStart);
  TOTFReader X(Data);
  X.Seek(flagEnd);
  TOTFReader Y(Data);
  Y.Seek(flagEnd + xBytes);
  Points.reserve(pointCount);
  while (Points.size() < pointCount && F.Remaining()) {
    const uint8_t f = F.U8();
    size_t repeat = 1;
    if (f & 8) repeat += F.U8();
    // A repeat may reach past the last point, so the limit is tested here as well.
    for (size_t k = 0; k < repeat && Points.size() < pointCount; ++k) {
      TOTFGlyphPoint p;
      // With a one-byte value bit 0x10 is the sign: byte 5 gives 5 under flag 0x12 and -5 under
      // 0x02. Without one, the bit means no stored value and an offset of 0.
      if (f & 2)
        p.X = SmallInt((f & 16) ? X.U8() : -Integer(X.U8()));
      else if (!(f & 16))
        p.X = X.S16();
      if (f & 4)
        p.Y = SmallInt((f & 32) ? Y.U8() : -Integer(Y.U8()));
      else if (!(f & 32))
        p.Y = Y.S16();
      p.OnCurve = f & 1;
      Points.push_back(p);
    }
  }
  MarkContourEnds();
}

Integer TOTFGlyph::FirstComponent() const {
  if (NumberOfContours >= 0) return -1;
  // The component's flags fill bytes 0 and 1; its big-endian index follows, so 01 2C is glyph 300.
  return Data.size() >= 4 ? Integer(Data[2]) << 8 | Data[3] : -1;
}

std::vector<TOTFComponent> TOTFGlyph::Components() const {
  std::vector<TOTFComponent> out;
  if (NumberOfContours >= 0) return out;
  TOTFReader R(Data);
  // Signed fixed point with 14 fraction bits: 0x4000 is 1.0 and 0xE000 is -0.5.
  auto f2dot14 = [&R] { return R.S16() / 16384.0; };
  for (;;) {
    if (R.Remaining() < 4) break;
    TOTFComponent c;
    c.Flags = R.U16();
    c.GlyphIndex = R.U16();
    const bool words = c.Flags & 0x0001, offsets = c.Flags & 0x0002;
    const size_t transform = (c.Flags & 0x0008) ? 2 : (c.Flags & 0x0040) ? 4 : (c.Flags & 0x0080) ? 8 : 0;
    // The whole rest of the record must be there before any of it is read: word arguments with a
    // single scale need 6 bytes.
    if (R.Remaining() < (words ? 4 : 2) + transform) break;
    if (words) {
      c.Arg1 = offsets ? Integer(R.S16()) : Integer(R.U16());
      c.Arg2 = offsets ? Integer(R.S16()) : Integer(R.U16());
    } else {
      c.Arg1 = offsets ? Integer(int8_t(R.U8())) : Integer(R.U8());
      c.Arg2 = offsets ? Integer(int8_t(R.U8())) : Integer(R.U8());
    }
    if (transform == 2) {
      c.XX = c.YY = f2dot14();
    } else if (transform == 4) {
      c.XX = f2dot14();
      c.YY = f2dot14();
    } else if (transform == 8) {
      c.XX = f2dot14();
      c.XY = f2dot14();
      c.YX = f2dot14();
      c.YY = f2dot14();
    }
    out.push_back(c);
    // Bit 0x0020 announces another component record.
    if (!(c.Flags & 0x0020)) break;
  }
  return out;
}

void TOTFGlyph::MovePoint(Integer Index, Integer DX, Integer DY) {
  if (Index < 0 || size_t(Index) >= Points.size()) return;
  // Points hold offsets from their predecessors (16-bit, as stored): the next
  // point takes the move back so that it stays where it was.
  TOTFGlyphPoint& p = Points[size_t(Index)];
  // With stored offsets 10 and 5, moving the first point by 3 gives 13 and 2, and the second point
  // stays at 15.
  p.X = SmallInt(p.X + DX);
  p.Y = SmallInt(p.Y + DY);
  if (size_t(Index) + 1 < Points.size()) {
    TOTFGlyphPoint& q = Points[size_t(Index) + 1];
    q.X = SmallInt(q.X - DX);
    q.Y = SmallInt(q.Y - DY);
  }
  // Taken before EncodePoints rebuilds the bounds. The difference is added, so that successive
  // edits accumulate.
  const SmallInt oldXMin = XMin;
  EncodePoints();
  XMinShift += Integer(XMin) - oldXMin;
}

void TOTFGlyph::MarkContourEnds() {
  // An end point can lie past Points when decoding stopped at its limit.
  for (Word e : EndPoints)
    if (e < Points.size()) Points[e].EndOfContour = 1;
}

void TOTFGlyph::Save(TOTFWriter& W) const {
  W.S16(NumberOfContours);
  W.S16(XMin);
  W.S16(YMin);
  W.S16(XMax);
  W.S16(YMax);
  W.Bytes(Data);
}

// ---- glyf -------------------------------------------------------------------

bool TOTFGlyphTable::UsesShortOffsets() const {
  // The head table takes its offset format from this same answer, so the records must not change
  // between the writing of the two tables.
  size_t total = 0, padded = 0;
  for (const TOTFGlyph& g : Glyphs)
    if (!g.Empty) {
      total += g.Data.size() + 10;
      padded += (g.Data.size() + 10 + 3) / 4 * 4;
    }
  // Short entries hold half the offset in 16 bits: the padded end must fit too.
  return total < 65000 && padded <= 0x1FFFE;
}

void TOTFGlyphTable::MarkComponents() {
  // A composite may use composites before it in index order: the marks spread
  // through a work list, so every level of nesting keeps its outline.
  std::vector<size_t> work;
  for (size_t i = 0; i < Glyphs.size(); ++i)
    if (Glyphs[i].Used && Glyphs[i].NumberOfContours < 0) work.push_back(i);
  while (!work.empty()) {
    const size_t i = work.back();
    work.pop_back();
    for (const TOTFComponent& c : Glyphs[i].Components()) {
      if (c.GlyphIndex >= Glyphs.size()) continue;
      TOTFGlyph& g = Glyphs[c.GlyphIndex];
      // Marking before queuing lets a glyph enter the list at most once, so components that refer
      // to each other in a circle still end.
      if (g.Used) continue;
      g.Used = true;
      if (g.NumberOfContours < 0) work.push_back(c.GlyphIndex);
    }
  }
}

void TOTFGlyphTable::ClearUnused() {
  // Has to run first, or glyphs used only as parts of a composite would be emptied.
  MarkComponents();
  for (TOTFGlyph& g : Glyphs)
    if (!g.Used) {
      g.Empty = true;
      g.Pending = false;
    }
}

void TOTFGlyphTable::ReadData(TOTFReader& R) {
  const TOTFLocaTable* loca = Font ? Font->Loca : nullptr;
  // An offset table that was itself kept as bytes has no entries, so the glyph data then stay
  // bytes too.
  if (!Font || !Font->Maxp || !loca || !loca->Loaded || !loca->OffsetCount()) {
    FRaw = true;
    FRawData = R.Bytes(R.Size());
    return;
  }
  const Integer n = Font->Maxp->numGlyphs;
  for (Integer i = 0; i <= n; ++i)
    if (loca->GlyphOffset(i) > R.Size()) throw EHtFontException(u"Table loca points past the end of glyf");
  Glyphs.resize(size_t(n));
  // Glyph data never overlap in a valid font: with a hostile loca the bytes
  // copied stop at the size of the table.
  size_t budget = R.Size();
  for (Integer i = 0; i < n; ++i) {
    TOTFGlyph& g = Glyphs[size_t(i)];
    const Cardinal start = loca->GlyphOffset(i), end = loca->GlyphOffset(i + 1);
    g.Empty = start == end;
    if (g.Empty) continue;
    R.Seek(start);
    g.NumberOfContours = R.S16();
    g.XMin = R.S16();
    g.YMin = R.S16();
    g.XMax = R.S16();
    g.YMax = R.S16();
    // Compared as a sum because the unsigned difference would wrap for a record shorter than its
    // header or one that ends before it starts.
    if (end > start + 10) {
      g.Data = R.Bytes(std::min<size_t>(end - start - 10, budget));
      budget -= g.Data.size();
    }
  }
  // Repeated flags let a few bytes stand for many points: a hostile table gets
  // at most a few points per byte of it (real fonts need well under one).
  size_t pointBudget = 4 * R.Size() + 65536;
  for (TOTFGlyph& g : Glyphs)
    if (!g.Empty) {
      // Points lost to the budget are missing in memory only; Data still holds the bytes copied
      // from the table.
      g.Decode(pointBudget);
      pointBudget -= std::min(pointBudget, g.Points.size());
    }
}

void TOTFGlyphTable::WriteData(TOTFWriter& W) {
  if (FRaw) {
    W.Bytes(FRawData);
    return;
  }
  const bool useShort = UsesShortOffsets();
  TOTFLocaTable* loca = Font ? Font->Loca : nullptr;
  std::vector<Cardinal> offsets;
  offsets.reserve(Glyphs.size() + 1);
  const size_t start = W.Size();
  for (const TOTFGlyph& g : Glyphs) {
    // An empty glyph gets the same offset as its successor, which is how ReadData recognises it.
    offsets.push_back(Cardinal(W.Size() - start));
    if (g.Empty) continue;
    const size_t glyphStart = W.Size();
    g.Save(W);
    // A 25-byte record gets 3 zeros; the outer remainder turns 4 into 0 for a record that already
    // fits.
    W.Zeros((4 - (W.Size() - glyphStart) % 4) % 4);
  }
  offsets.push_back(Cardinal(W.Size() - start));
  if (!loca) return;
  // Flag and lists change together, since OffsetCount and the table's own WriteData pick the list
  // by the flag. Halving loses nothing because the padding keeps offsets even.
  loca->UseShortOffsets = useShort;
  loca->ShortOffsets.clear();
  loca->LongOffsets.clear();
  if (useShort)
    for (Cardinal o : offsets) loca->ShortOffsets.push_back(Word(o / 2));
  else
    loca->LongOffsets = std::move(offsets);
}
