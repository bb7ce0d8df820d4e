/*
 * Builds long texts from appended pieces held in a linked chain of buffers, for UTF-16 units and
 * for bytes. An append gets a write position from Reserve, fills it and then raises the tail's
 * Used; NewChunk extends the chain when the room runs out. The length is FTotal, which covers the
 * chunks before the tail, plus the tail's own Used. Reads walk the chain from FFirst, while end
 * edits and prefix or suffix tests try one chunk first and join the text when that does not
 * suffice.
 */
#include "core/faststring.h"

#include <bit>
#include <cstring>
#include <limits>

#include "core/decimaltext.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TFastString)
VM_IMPLEMENT_CLASS(TFastRawString)

template <class Unit>
Unit* TFastChunks<Unit>::NewChunk(Integer n) {
  if (n < 0) n = 0;
  // With FMinChunk at 65535, a request for 10 units allocates 65535 and one for 100000 allocates
  // exactly that.
  const Integer size = n > FMinChunk ? n : FMinChunk;
  // Lengths are 32-bit: refuse to grow past them rather than wrap.
  if (Int64(FTotal) + FTail->Used + size > std::numeric_limits<Integer>::max()) throw EOutOfMemory();
  // A tail without capacity is filled in place, so the embedded FFirst serves as the first chunk.
  // Otherwise the old tail's Used moves into FTotal before FTail changes, which keeps TotalLength
  // the same. If the buffer allocation below throws, the new tail stays linked with zero capacity
  // and the next call fills it.
  if (FTail->Capacity != 0) {
    TChunk* c = new TChunk;
    FTotal += FTail->Used;
    FTail->Next = c;
    FTail = c;
  }
  FTail->Buffer = new Unit[size_t(size)];
  FTail->Capacity = size;
  FTail->Used = 0;
  return FTail->Buffer;
}

template <class Unit>
void TFastChunks<Unit>::Clear() { FreeChunks(nullptr); }

template <class Unit>
void TFastChunks<Unit>::FreeChunks(TText* Into) {
  if (Into && FFirst.Used > 0) Into->append(FFirst.Buffer, size_t(FFirst.Used));
  // FFirst is a member of the object, so only its buffer is freed; later chunks are freed together
  // with their nodes.
  delete[] FFirst.Buffer;
  TChunk* c = FFirst.Next;
  while (c) {
    TChunk* next = c->Next;
    if (Into) Into->append(c->Buffer, size_t(c->Used));
    delete[] c->Buffer;
    delete c;
    c = next;
  }
  FFirst = TChunk();
  FTail = &FFirst;
  FTotal = 0;
}

template <class Unit>
void TFastChunks<Unit>::PutInt(Int64 v) {
  // The longest Int64 text, -9223372036854775808, takes 20 characters.
  char buf[24];
  const Integer n = IntToChars(v, buf);
  Unit* d = Reserve(n);
  for (Integer i = 0; i < n; ++i) d[i] = Unit(buf[i]);
  FTail->Used += n;
}

template <class Unit>
void TFastChunks<Unit>::PutDecimal(Extended v, Integer digits) {
  char buf[kDecimalTextMax];
  const Integer n = DecimalToChars(v, digits, buf);
  Unit* d = Reserve(n);
  for (Integer i = 0; i < n; ++i) d[i] = Unit(buf[i]);
  FTail->Used += n;
}

template <class Unit>
void TFastChunks<Unit>::SaveToBuffer(Unit* dest) const {
  for (const TChunk* c = &FFirst; c; c = c->Next) {
    if (c->Used) std::memcpy(dest, c->Buffer, sizeof(Unit) * size_t(c->Used));
    dest += c->Used;
  }
}

template <class Unit>
void TFastChunks<Unit>::ToText(TText& s) const {
  const size_t total = size_t(TotalLength());
  s.clear();
  // Reserve and append: one allocation, and each unit is written once (a resize
  // would fill the whole text with zeros first).
  s.reserve(total);
  for (const TChunk* c = &FFirst; c; c = c->Next) s.append(c->Buffer, size_t(c->Used));
}

template <class Unit>
void TFastChunks<Unit>::TakeText(TText& s) {
  s.clear();
  // This must precede FreeChunks: the length is still known here, and the appends then need no
  // reallocation while chunks are being freed.
  s.reserve(size_t(TotalLength()));
  FreeChunks(&s);
}

template <class Unit>
void TFastChunks<Unit>::ToTextFrom(TText& s, Integer startPos) const {
  if (startPos <= 1) {
    ToText(s);
    return;
  }
  const Integer total = TotalLength();
  s.clear();
  if (startPos > total) return;
  Integer skip = startPos - 1;  // units to leave out
  const TChunk* c = &FFirst;
  // With chunks of 5 and 4 units and startPos 7, skip starts at 6, drops to 1 after the first
  // chunk, and the last 3 units are copied from offset 1 of the second.
  while (c && skip >= c->Used) {
    skip -= c->Used;
    c = c->Next;
  }
  s.reserve(size_t(total - (startPos - 1)));
  for (; c; c = c->Next, skip = 0)
    if (c->Used > skip) s.append(c->Buffer + skip, size_t(c->Used - skip));
}

template <class Unit>
void TFastChunks<Unit>::DeleteFromEnd(Integer count) {
  if (count <= 0) return;
  // Shortening within the tail only lowers Used and keeps the buffer. A longer cut joins the text
  // and puts back what remains: cutting 5 from 9 units with 2 in the tail keeps 4. A count beyond
  // the length leaves the builder empty.
  if (FTail->Used >= count) {
    FTail->Used -= count;
    return;
  }
  TText s;
  ToText(s);
  const Integer keep = Integer(s.size()) - count;
  Clear();
  if (keep > 0) Put(s.data(), keep);
}

template <class Unit>
void TFastChunks<Unit>::TrimTrailing(bool blanks) {
  auto trims = [blanks](Unit c) { return blanks ? uint32_t(c) <= 0x20 : c == Unit(' '); };
  while (FTail->Used > 0 && trims(FTail->Buffer[FTail->Used - 1])) --FTail->Used;
  // Units left in the tail mean that the run ended there, so earlier chunks need no look.
  if (FTail->Used > 0) return;
  // The run may continue into earlier chunks: rebuild as one piece.
  TText s;
  ToText(s);
  size_t keep = s.size();
  while (keep > 0 && uint32_t(static_cast<std::make_unsigned_t<Unit>>(s[keep - 1])) <= 0x20) --keep;
  Clear();
  Put(s.data(), Integer(keep));
}

template <class Unit>
bool TFastChunks<Unit>::StartsWith(TView s) const {
  const Integer total = TotalLength();
  // An empty s is no prefix here, whereas EndsWith accepts it on a text that is not empty.
  if (s.empty() || total == 0 || total < Integer(s.size())) return false;
  if (FFirst.Used >= Integer(s.size())) return TView(FFirst.Buffer, s.size()) == s;
  TText all;
  ToText(all);
  return TView(all).substr(0, s.size()) == s;
}

template <class Unit>
bool TFastChunks<Unit>::EndsWith(TView s) const {
  const Integer total = TotalLength();
  if (total == 0 || total < Integer(s.size())) return false;
  if (s.empty()) return true;
  if (FTail->Used >= Integer(s.size()))
    return TView(FTail->Buffer + FTail->Used - s.size(), s.size()) == s;
  TText all;
  ToText(all);
  return TView(all).substr(all.size() - s.size()) == s;
}

template <class Unit>
Integer TFastChunks<Unit>::PosOf(TView s) const {
  if (s.empty() || TotalLength() < Integer(s.size())) return 0;
  // Windows of two neighbouring chunks; the previous chunk's text starts each.
  const TChunk* prev = nullptr;
  Integer prevStart = 0;  // offset of prev in the whole text
  Integer start = 0;      // offset of c
  const size_t tailKeep = s.size() - 1;  // units of prev a crossing match can start in
  TText window;
  for (const TChunk* c = &FFirst; c; c = c->Next) {
    const TView cur(c->Buffer, size_t(c->Used));
    // The window takes at most s.size() - 1 units from each side, so a hit in it must cross the
    // border. It is searched before c itself because such a match starts earlier. For "cd" in the
    // chunks "abc" and "def", k is 1, the window is "cd", and the result is 0 + 3 - 1 + 0 + 1 = 3.
    if (prev && prev->Used > 0 && tailKeep > 0) {
      // Matches that start in prev and reach into c.
      const size_t k = size_t(prev->Used) < tailKeep ? size_t(prev->Used) : tailKeep;
      window.assign(prev->Buffer + prev->Used - k, k);
      window.append(cur.substr(0, tailKeep));
      const size_t at = TView(window).find(s);
      if (at != TView::npos) return prevStart + prev->Used - Integer(k) + Integer(at) + 1;
    }
    const size_t at = cur.find(s);
    if (at != TView::npos) return start + Integer(at) + 1;
    prev = c;
    prevStart = start;
    start += c->Used;
  }
  return 0;
}

template <class Unit>
Unit TFastChunks<Unit>::LastChar() const {
  if (FTail->Used > 0) return FTail->Buffer[FTail->Used - 1];
  if (TotalLength() == 0) return Unit(0);
  // The tail is empty after a trim or a fresh chunk: the last unit is earlier.
  Unit last = Unit(0);
  for (const TChunk* c = &FFirst; c; c = c->Next)
    if (c->Used > 0) last = c->Buffer[c->Used - 1];
  return last;
}

// The header declares these two instantiations extern, so the member bodies defined here are
// emitted for Char and char; another unit type would need its own line.
template class TFastChunks<Char>;
template class TFastChunks<char>;

void TFastString::SavetoStream(TStream* AStream) const {
  static_assert(std::endian::native == std::endian::little, "UTF-16 units are written as they lie in memory");
  // The byte count is computed in 64 bits: a chunk of 1200000000 units takes 2400000000 bytes,
  // which a 32-bit Integer cannot hold.
  for (const TChunk* c = FChunks.First(); c; c = c->Next)
    if (c->Used) AStream->WriteBuffer(c->Buffer, Int64(c->Used) * Int64(sizeof(Char)));
}

TFastString& TFastString::AddSpaces(Integer count) {
  if (count <= 0) return *this;
  Char* d = FChunks.Reserve(count);
  for (Integer i = 0; i < count; ++i) d[i] = u' ';
  Tail()->Used += count;
  return *this;
}

TFastRawString& TFastRawString::AddSpaces(Integer count) {
  if (count <= 0) return *this;
  char* d = FChunks.Reserve(count);
  std::memset(d, ' ', size_t(count));
  Tail()->Used += count;
  return *this;
}

TFastRawString& TFastRawString::AddUTF8(StringView s) {
  if (s.empty()) return *this;
  const size_t n = s.size();
  // Three bytes per unit covers every case: a pair of units gives four bytes.
  if (n > size_t(std::numeric_limits<Integer>::max() / 3)) throw EOutOfMemory();
  // Reserving the worst case up front lets the loop write without capacity checks. Only the bytes
  // really written are added to Used at the end, so the rest of the reservation stays available to
  // later appends.
  char* const start = FChunks.Reserve(Integer(3 * n));
  unsigned char* d = reinterpret_cast<unsigned char*>(start);
  size_t i = 0;
  while (i < n) {
    uint32_t c = s[i];
    if (c < 0x80) {
      *d++ = static_cast<unsigned char>(c);
      ++i;
      continue;
    }
    ++i;
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Only a high half followed by a low half is a pair; anything else is a
      // stray half and the unit after it is kept.
      if (c <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        // For D83D DE00 this gives 10000 + F400 + 200 = 1F600 (hex), written below as F0 9F 98 80.
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i] - 0xDC00u);
        ++i;
      } else {
        c = 0xFFFD;
      }
    }
    if (c < 0x800) {
      d[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
      d[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      d += 2;
    } else if (c < 0x10000) {
      // U+20AC, for example, becomes E2 82 AC.
      d[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
      d[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      d[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      d += 3;
    } else {
      d[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
      d[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      d[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      d[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      d += 4;
    }
  }
  Tail()->Used += Integer(reinterpret_cast<char*>(d) - start);
  return *this;
}
