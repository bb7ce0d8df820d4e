/*
 * Turns numbers, strings, colours and paths into PDF syntax and sends the bytes through one
 * private routine to a borrowed stream. Values are formatted in fixed stack buffers, and most
 * methods return the writer so that calls chain. The cross-reference list is the only state kept
 * here besides the stream: callers add each object's offset as they write it, and the trailer,
 * written last, turns the list into the table.
 */
#include "pdf/pdfwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

VM_IMPLEMENT_CLASS(THtPDFWriter)

namespace {

const char kHexDigits[] = "0123456789ABCDEF";
// The circle approximation factor 4(sqrt 2 - 1)/3 as a single.
constexpr Single kEllipse = 0.5522848f;

// Decimal digits of v into the end of buf; returns the first digit.
char* UDigits(UInt64 v, char* end) {
  char* p = end;
  // Tested after the first digit, so zero still yields "0".
  do {
    *--p = char('0' + v % 10);
    v /= 10;
  } while (v);
  return p;
}

}  // namespace

void THtPDFWriter::Put(const void* Data, size_t Length) {
  if (Length) FStream->WriteBuffer(Data, Int64(Length));
}

THtPDFWriter& THtPDFWriter::WriteHeader() {
  static const Byte kHeader[16] = {0x25, 0x50, 0x44, 0x46, 0x2D, 0x31, 0x2E, 0x36,
                                   0x0D, 0x25, 0xE2, 0xE3, 0xCF, 0xD3, 0x0D, 0x0A};
  Put(kHeader, sizeof kHeader);
  return *this;
}

THtPDFWriter& THtPDFWriter::Int(Int64 Value) {
  char buf[24];
  // 24 bytes hold the longest case: 20 digits, a sign and the space.
  char* end = buf + sizeof buf;
  *--end = ' ';
  // The magnitude in unsigned arithmetic, so the most negative value is right too.
  UInt64 m = Value < 0 ? UInt64(0) - UInt64(Value) : UInt64(Value);
  char* p = UDigits(m, end);
  if (Value < 0) *--p = '-';
  Put(p, size_t(buf + sizeof buf - p));
  return *this;
}

THtPDFWriter& THtPDFWriter::PaddedInt(Int64 Value, Integer Digits) {
  char buf[48];
  char* end = buf + sizeof buf;
  *--end = ' ';
  UInt64 m = Value < 0 ? UInt64(0) - UInt64(Value) : UInt64(Value);
  char* p = UDigits(m, end);
  // The cap leaves room in buf for the sign and the space. A value with more digits than asked for
  // is not cut.
  Digits = std::min<Integer>(Digits, 40);
  while (end - p < Digits) *--p = '0';
  if (Value < 0) *--p = '-';
  Put(p, size_t(buf + sizeof buf - p));
  return *this;
}

THtPDFWriter& THtPDFWriter::Float(Double Value) {
  if (!std::isfinite(Value)) Value = 0;  // no PDF form; the neutral number
  Double a = std::fabs(Value);
  Double ip;
  UInt64 f;
  // Below this limit the scaled value stays under 9e18 and fits UInt64. 1.2 becomes 120000, which
  // splits into 1 and 20000.
  if (a < 9e13) {
    // Scaled as a whole, so that 1.2 stays 1.2 while 0.29 (stored below it) is 0.28999.
    UInt64 t = UInt64(a * 100000.0);
    ip = Double(t / 100000);
    f = t % 100000;
  } else {
    ip = std::floor(a);
    // Too large to scale whole, so only the fraction is scaled.
    f = UInt64((a - ip) * 100000.0);
    if (f > 99999) f = 99999;
  }
  // The largest Double has 309 digits before the point, so sign, fraction and space still fit.
  char buf[400];
  int n = 0;
  if (Value < 0) buf[n++] = '-';
  // From 2^64 on, the conversion to UInt64 would be undefined, so snprintf writes the whole part.
  if (ip < 18446744073709551616.0) {
    char tmp[24];
    char* p = UDigits(UInt64(ip), tmp + sizeof tmp);
    size_t len = size_t(tmp + sizeof tmp - p);
    std::copy(p, p + len, buf + n);
    n += int(len);
  } else {
    n += snprintf(buf + n, sizeof buf - size_t(n) - 8, "%.0f", ip);
  }
  if (f) {
    char frac[5];
    // Filled from the last place so that leading zeros survive: for 1.05, f is 5000, the digits
    // are 05000 and the output is "1.05 ".
    for (int i = 4; i >= 0; --i) {
      frac[i] = char('0' + f % 10);
      f /= 10;
    }
    // f was not zero, so the trimming loop meets a non-zero digit before it runs out of places.
    int len = 5;
    while (frac[len - 1] == '0') --len;
    buf[n++] = '.';
    std::copy(frac, frac + len, buf + n);
    n += len;
  }
  buf[n++] = ' ';
  Put(buf, size_t(n));
  return *this;
}

THtPDFWriter& THtPDFWriter::Bool(bool Value) {
  return Value ? Raw("true ") : Raw("false ");
}

// The caller supplies the leading slash and any separator. Characters are narrowed in pieces, so
// length is not bounded by buf.
THtPDFWriter& THtPDFWriter::Name(StringView Value) {
  char buf[4096];
  size_t i = 0;
  while (i < Value.size()) {
    size_t n = std::min(sizeof buf, Value.size() - i);
    for (size_t k = 0; k < n; ++k) buf[k] = char(Byte(Value[i + k]));
    Put(buf, n);
    i += n;
  }
  return *this;
}

THtPDFWriter& THtPDFWriter::Raw(const char* Value) {
  // Stops at the first zero byte; data that may contain one goes through RawBytes.
  Put(Value, strlen(Value));
  return *this;
}

THtPDFWriter& THtPDFWriter::RawBytes(const Byte* Data, size_t Length) {
  Put(Data, Length);
  return *this;
}

THtPDFWriter& THtPDFWriter::HexString(StringView Value) {
  std::vector<Word> w(Value.begin(), Value.end());
  return HexString(w);
}

namespace {

// Writes Open, each value through Emit (which writes at most Widest bytes at the
// pointer and answers how many) and Close, in pieces of a fixed buffer handed to
// Out, so that strings of any length go out without a copy of their own size.
template <class Values, class Emit, class Sink>
void WriteDelimited(char Open, const Values& Items, size_t Widest, Emit&& EmitOne, char Close, Sink&& Out) {
  char buf[4096];
  size_t n = 0;
  buf[n++] = Open;
  for (auto v : Items) {
    // Tested against Widest because an item's real size is known only once it is emitted.
    if (n + Widest > sizeof buf) {
      Out(buf, n);
      n = 0;
    }
    n += EmitOne(buf + n, v);
  }
  // Items can fill the buffer exactly: after a flush, 2048 two-digit bytes take all 4096 places
  // and leave none for Close.
  if (n + 1 > sizeof buf) {
    Out(buf, n);
    n = 0;
  }
  buf[n++] = Close;
  Out(buf, n);
}

}  // namespace

THtPDFWriter& THtPDFWriter::HexString(const std::vector<Word>& Value) {
  WriteDelimited('<', Value, 4, [](char* p, Word v) {
        p[0] = kHexDigits[v >> 12];
        p[1] = kHexDigits[(v >> 8) & 15];
        p[2] = kHexDigits[(v >> 4) & 15];
        p[3] = kHexDigits[v & 15];
        return size_t(4);
      }, '>', [this](const char* p, size_t n) { Put(p, n); });
  return *this;
}

THtPDFWriter& THtPDFWriter::HexString(const TBytes& Value) {
  WriteDelimited('<', Value, 2, [](char* p, Byte v) {
        p[0] = kHexDigits[v >> 4];
        p[1] = kHexDigits[v & 15];
        return size_t(2);
      }, '>', [this](const char* p, size_t n) { Put(p, n); });
  return *this;
}

THtPDFWriter& THtPDFWriter::LiteralString(const TBytes& Value) {
  WriteDelimited('(', Value, 2, [](char* p, Byte c) {
        switch (c) {
          case '\n': p[0] = '\\'; p[1] = 'n'; return size_t(2);
          // A reader takes a bare CR inside a literal string as LF, so it must be escaped to
          // survive.
          case '\r': p[0] = '\\'; p[1] = 'r'; return size_t(2);
          case '(': case ')': case '\\': p[0] = '\\'; p[1] = char(c); return size_t(2);
          default: p[0] = char(c); return size_t(1);
        }
      }, ')', [this](const char* p, size_t n) { Put(p, n); });
  return *this;
}

THtPDFWriter& THtPDFWriter::LiteralString(StringView Value) {
  TBytes b(Value.size());
  // Keeps only the low byte; HexString keeps all 16 bits of a character.
  for (size_t i = 0; i < Value.size(); ++i) b[i] = Byte(Value[i]);
  return LiteralString(b);
}

// Alpha is ignored and no operator follows, so the caller adds it. 0xFF8000 gives "1 0.50196 0 ".
THtPDFWriter& THtPDFWriter::Color(Cardinal Value) {
  Float(Double((Value >> 16) & 0xFF) / 255);
  Float(Double((Value >> 8) & 0xFF) / 255);
  return Float(Double(Value & 0xFF) / 255);
}

THtPDFWriter& THtPDFWriter::Moveto(Single X, Single Y) {
  Float(X).Float(Y);
  return Raw("m ");
}

THtPDFWriter& THtPDFWriter::Lineto(Single X, Single Y) {
  Float(X).Float(Y);
  return Raw("l ");
}

THtPDFWriter& THtPDFWriter::Curveto(Single X1, Single Y1, Single X2, Single Y2, Single X3, Single Y3) {
  Float(X1).Float(Y1).Float(X2).Float(Y2).Float(X3).Float(Y3);
  return Raw("c ");
}

// Four curves run from the middle of the left side through the Y edge and back, with control
// points kEllipse of a radius from each end point. A 100 by 100 box has radii of 50 and control
// distances of about 27.6. The path is closed but not painted.
THtPDFWriter& THtPDFWriter::Ellipse(Single X, Single Y, Single W, Single H) {
  Single rx = W / 2, ry = H / 2, cx = X + rx, cy = Y + ry;
  Single kx = rx * kEllipse, ky = ry * kEllipse;
  Moveto(X, cy);
  Curveto(X, cy - ky, cx - kx, Y, cx, Y);
  Curveto(cx + kx, Y, X + W, cy - ky, X + W, cy);
  Curveto(X + W, cy + ky, cx + kx, Y + H, cx, Y + H);
  Curveto(cx - kx, Y + H, X, cy + ky, X, cy);
  return Raw("h ");
}

void THtPDFWriter::AddXRef(Integer ID, Integer Gen, Int64 Offset) {
  // The binary search relies on the ID order, which WriteTrailer also needs to find runs.
  auto it = std::lower_bound(FXRef.begin(), FXRef.end(), ID,
                             [](const TXRefEntry& e, Integer id) { return e.ID < id; });
  if (it != FXRef.end() && it->ID == ID) {
    it->Gen = Gen;
    it->Offset = Offset;
  } else {
    FXRef.insert(it, TXRefEntry{ID, Gen, Offset});
  }
}

void THtPDFWriter::WriteTrailer(Integer CatalogID) {
  // Taken before the keyword goes out, since startxref must give the table's own offset.
  Int64 P = FStream->Position();
  Raw("xref\r");
  // Object 0 heads the free list; only positive IDs are objects.
  auto it = std::upper_bound(FXRef.begin(), FXRef.end(), 0,
                             [](Integer id, const TXRefEntry& e) { return id < e.ID; });
  Integer highest = 0;
  bool first = true;
  // Entered once even without entries, so the free entry is still written.
  while (first || it != FXRef.end()) {
    auto run = it;
    // 64-bit: the run after object 2^31-1 must not wrap.
    const Int64 start = first ? 0 : it->ID;
    // The first run counts object 0 as already present. IDs 1, 2 and 5 give the sections "0 3" and
    // "5 1", and a Size of 6.
    Int64 next = first ? 1 : it->ID;
    while (run != FXRef.end() && run->ID == next) {
      ++run;
      ++next;
    }
    Int(start).Int(next - start).Raw("\r\n");
    if (first) Raw("0000000000 65535 f\r\n");
    for (; it != run; ++it) {
      // The spaces from PaddedInt are part of the fixed width: 10 + 1 + 5 + 1 + 1 + 2 = 20 bytes.
      // Readers locate entries by that width, so an offset must not exceed ten digits.
      PaddedInt(it->Offset, 10).PaddedInt(it->Gen, 5).Raw("n\r\n");
      highest = it->ID;
    }
    first = false;
  }
  Raw("trailer\r<</Size ").Int(Int64(highest) + 1).Raw("\r/Root ").Int(CatalogID).Raw("0 R\r>>\r");
  Raw("startxref\r").Int(P).Raw("\r%%EOF\r");
}
