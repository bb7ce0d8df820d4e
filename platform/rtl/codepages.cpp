/*
 * Converts text between UTF-16 and numbered code pages, and wraps page numbers in shared TEncoding
 * objects. CodePageToString and StringToCodePage choose the route: Windows-1252 and the Unicode
 * pages come first, then kCodePages decides between a 256-entry table and iconv. Tables of the
 * listed single-byte pages are built at first use and kept in a mutex-guarded map; GetEncoding
 * keeps its objects the same way, so pointers to either stay valid while the program runs.
 * Multi-byte pages open an iconv descriptor for the length of one conversion.
 */
#include "rtl/codepages.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "rtl/asciirun.h"

VM_IMPLEMENT_CLASS(TEncoding)

static_assert(std::endian::native == std::endian::little, "text buffers are handed to iconv as UTF-16LE");

namespace {

// Bytes 80..9F of Windows-1252; the five bytes Windows-1252 leaves undefined map to
// the control characters of the same number, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

#include "rtl/maccodepages.inc"

// One page and its route: singleByte selects the table functions, and table, when set, supplies
// the characters without iconv. A multi-byte entry needs an iconvName, because its conversions
// pass that name straight to iconv_open.
struct CodePageInfo {
  Cardinal cp;
  const char* iconvName;  // nil: the page's own table
  bool singleByte;
  const char16_t* table = nullptr;
};

// Windows-1252, UTF-8 and UTF-16 are absent on purpose of lookup: callers must deal with those
// numbers before FindCodePage, which returns nil for them.
constexpr CodePageInfo kCodePages[] = {
    {1250, "CP1250", true},       {1251, "CP1251", true},       {1253, "CP1253", true},
    {1254, "CP1254", true},       {1255, "CP1255", true},       {1256, "CP1256", true},
    {1257, "CP1257", true},       {1258, "CP1258", true},       {28591, "ISO-8859-1", true},
    {28592, "ISO-8859-2", true},  {28593, "ISO-8859-3", true},  {28594, "ISO-8859-4", true},
    {28595, "ISO-8859-5", true},  {28596, "ISO-8859-6", true},  {28597, "ISO-8859-7", true},
    {28598, "ISO-8859-8", true},  {28599, "ISO-8859-9", true},  {28600, "ISO-8859-10", true},
    {28601, "ISO-8859-11", true}, {28603, "ISO-8859-13", true}, {28604, "ISO-8859-14", true},
    {28605, "ISO-8859-15", true}, {20866, "KOI8-R", true},      {437, "CP437", true},
    {850, "CP850", true},         {866, "CP866", true},         {874, "CP874", true},         {10000, "MACINTOSH", true},
    {932, "CP932", false},        {936, "CP936", false},        {949, "CP949", false},
    {950, "CP950", false},        {1361, "CP1361", false},      {20936, "GB2312", false},
    {10004, nullptr, true, kMacArabic},  {10005, nullptr, true, kMacHebrew},
    {10006, nullptr, true, kMacGreek},   {10007, nullptr, true, kMacCyrillic},
    {10021, nullptr, true, kMacThai},    {10029, nullptr, true, kMacCentralEurope},
    {10081, nullptr, true, kMacTurkish},
    // The Japanese, Chinese and Korean Mac pages differ from the Windows ones only
    // in a few symbols; their text goes through the Windows pages.
    {10001, "CP932", false},      {10002, "CP950", false},      {10003, "CP949", false},
    {10008, "CP936", false},
};

const CodePageInfo* FindCodePage(Cardinal cp) {
  for (const CodePageInfo& i : kCodePages)
    if (i.cp == cp) return &i;
  return nullptr;
}

[[noreturn]] void InvalidCodePage(Cardinal cp) {
  throw EEncodingError(u"Invalid code page (%d)", {cp});
}

// A single-byte code page: the character of each byte, and the byte of each
// character in blocks of 256 characters (only the blocks the page uses exist).
struct SingleByteTable {
  char16_t toChar[256];
  uint8_t blockOf[256] = {};  // 1 + index into blocks; 0: no character of the block
  std::vector<std::array<int16_t, 256>> blocks;
  bool asciiSame = false;  // bytes below 0x80 are the characters of their value

  // Derives the reverse index from toChar, so toChar must be complete first; a later change to it
  // would not reach Byte.
  void BuildReverse() {
    asciiSame = true;
    for (int b = 0; b < 0x80; ++b) asciiSame = asciiSame && toChar[b] == char16_t(b);
    // Where two bytes give one character, the lower byte wins.
    for (int b = 255; b >= 0; --b) {
      const char16_t c = toChar[b];
      // U+FFFD marks an undefined byte. Leaving it out of the index makes the encoder write "?"
      // for that character instead of some arbitrary undefined byte.
      if (c == 0xFFFD) continue;
      uint8_t& slot = blockOf[c >> 8];
      if (!slot) {
        blocks.emplace_back();
        blocks.back().fill(-1);
        slot = uint8_t(blocks.size());
      }
      // For byte 80 of Windows-1252, U+20AC, the slot is found at blockOf[0x20] and the entry at
      // AC becomes 0x80. The entries are 16 bits wide so that -1 can stand beside all values
      // 0..255.
      blocks[slot - 1][c & 0xFF] = int16_t(b);
    }
  }
  int Byte(char16_t c) const {
    const uint8_t slot = blockOf[c >> 8];
    return slot ? blocks[slot - 1][c & 0xFF] : -1;
  }
};

// Decodes one byte at a time, flushing after each, so converters that hold back a
// base letter for a following combining mark still give the letter alone.
std::unique_ptr<SingleByteTable> BuildTable(const CodePageInfo& info) {
  // A page with its own table needs no converter. The characters are copied because the result
  // also carries the reverse index built from them.
  if (info.table) {
    auto t = std::make_unique<SingleByteTable>();
    std::copy(info.table, info.table + 256, t->toChar);
    t->BuildReverse();
    return t;
  }
  const char* name = info.iconvName;
  iconv_t cd = iconv_open("UTF-16LE", name);
  // Nil tells TableFor that the C library has no such converter; TableFor turns it into the
  // exception.
  if (cd == iconv_t(-1)) return nullptr;
  auto t = std::make_unique<SingleByteTable>();
  for (int b = 0; b < 256; ++b) {
    char in = char(b);
    char16_t out[4] = {};
    char* ip = &in;
    size_t il = 1;
    char* op = reinterpret_cast<char*>(out);
    size_t ol = sizeof out;
    // Returns the converter to its initial state, so that a failed or held-back byte cannot
    // influence the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    // The flush writes through the same op and ol, so a letter held back by the first call is
    // counted in units below.
    if (r != size_t(-1)) iconv(cd, nullptr, nullptr, &op, &ol);
    const size_t units = (sizeof out - ol) / 2;
    // Accepts a byte that gives exactly one UTF-16 unit: ol then falls from 8 to 6 and units is (8
    // - 6) / 2 = 1. An error, no output or several units all become U+FFFD.
    t->toChar[b] = (r == size_t(-1) || units != 1) ? char16_t(0xFFFD) : out[0];
  }
  iconv_close(cd);
  // The C library's Mac Roman predates Apple's current table.
  if (std::string_view(name) == "MACINTOSH") {
    t->toChar[0xC6] = 0x2206;
    t->toChar[0xF0] = 0xF8FF;
  }
  // Runs after the two replacements above, so that the characters they put in can be encoded as
  // well as decoded.
  t->BuildReverse();
  return t;
}

// Built without iconv: bytes outside 80..9F are the characters of their own value. The 256
// characters are all different, which is what lets bytes survive the trip to text and back. The
// static local is initialized once even when threads race to it.
const SingleByteTable& AnsiTable() {
  static const SingleByteTable table = [] {
    SingleByteTable t;
    for (int b = 0; b < 256; ++b) t.toChar[b] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
    t.BuildReverse();
    return t;
  }();
  return table;
}

const SingleByteTable* TableFor(const CodePageInfo& info) {
  static std::mutex lock;
  static std::map<Cardinal, std::unique_ptr<SingleByteTable>> tables;
  std::lock_guard<std::mutex> guard(lock);
  // The lock covers lookup and building, so two threads cannot build the same page twice. A failed
  // build leaves a nil slot, and the next call tries again. The table is held by pointer and its
  // entry is not erased, so the result may be used after the lock is released.
  auto& slot = tables[info.cp];
  if (!slot) slot = BuildTable(info);
  if (!slot) InvalidCodePage(info.cp);
  return slot.get();
}

String DecodeTable(const SingleByteTable& t, const uint8_t* p, size_t n) {
  // A table page gives one UTF-16 unit per byte, so the length is known beforehand and d[i] always
  // belongs to p[i].
  String s(n, u'\0');
  char16_t* d = s.data();
  for (size_t i = 0; i < n;) {
    if (t.asciiSame) {
      // Copies up to the next byte at or above 0x80; the table then handles that one byte before
      // the fast run is tried again. A page whose low half differs from ASCII takes the table for
      // every byte.
      i += WidenAsciiRun(p + i, n - i, d + i);
      if (i >= n) break;
    }
    d[i] = t.toChar[p[i]];
    ++i;
  }
  return s;
}

RawByteString EncodeTable(const SingleByteTable& t, StringView s) {
  // One byte per unit is the upper bound. n falls behind i where a surrogate pair shrinks to one
  // "?", hence the final resize.
  RawByteString r(s.size(), '\0');
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (t.asciiSame) {
      const size_t run = NarrowAsciiRun(s.data() + i, s.size() - i, r.data() + n);
      i += run;
      n += run;
      if (i >= s.size()) break;
    }
    const char16_t c = s[i];
    const int b = t.Byte(c);
    if (b >= 0) {
      r[n++] = char(b);
      continue;
    }
    r[n++] = '?';
    // A surrogate pair is one character: one "?".
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) ++i;
  }
  r.resize(n);
  return r;
}

// Owns one conversion descriptor and closes it on every way out of a conversion, exceptions
// included. If opening fails the constructor throws, and the destructor does not run on the
// invalid descriptor.
class Iconv {
 public:
  Iconv(const char* to, const char* from, Cardinal cp) : cd_(iconv_open(to, from)) {
    if (cd_ == iconv_t(-1)) InvalidCodePage(cp);
  }
  ~Iconv() { iconv_close(cd_); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

String DecodeIconv(const CodePageInfo& info, const uint8_t* p, size_t n) {
  Iconv cd("UTF-16LE", info.iconvName, info.cp);
  String out(n + 8, u'\0');
  char* ip = const_cast<char*>(reinterpret_cast<const char*>(p));
  size_t il = n;
  size_t used = 0;  // units written
  // Writes by index, growing first when full, so it stays correct after a resize has moved the
  // buffer.
  auto put = [&](char16_t c) {
    if (used == out.size()) out.resize(out.size() * 2);
    out[used++] = c;
  };
  for (;;) {
    // Both are worked out again on each pass, because a resize may have moved the buffer. iconv
    // itself advances ip and lowers il, so each call resumes where the last one stopped.
    char* op = reinterpret_cast<char*>(out.data() + used);
    size_t ol = (out.size() - used) * 2;
    const size_t r = iconv(cd.get(), il ? &ip : nullptr, il ? &il : nullptr, &op, &ol);
    used = size_t(op - reinterpret_cast<char*>(out.data())) / 2;
    if (r != size_t(-1)) {
      if (il == 0) break;
      continue;
    }
    if (errno == E2BIG) {
      // What was converted before the buffer filled is already counted in used and the input
      // pointer stands behind it, so the retry neither loses nor repeats text.
      out.resize(out.size() * 2);
    } else if (errno == EILSEQ) {
      // Replaces one byte and resumes at the next, so a bad lead byte does not swallow a valid
      // character after it.
      put(0xFFFD);
      ++ip;
      --il;
    } else {  // EINVAL: a sequence cut off by the end
      // However many bytes the cut-off sequence has, they give a single U+FFFD.
      put(0xFFFD);
      break;
    }
  }
  out.resize(used);
  return out;
}

RawByteString EncodeIconv(const CodePageInfo& info, StringView s) {
  Iconv cd(info.iconvName, "UTF-16LE", info.cp);
  // Two bytes per unit is a first guess, not a limit; the E2BIG branch doubles it when needed.
  RawByteString out(s.size() * 2 + 8, '\0');
  char* ip = const_cast<char*>(reinterpret_cast<const char*>(s.data()));
  size_t il = s.size() * 2;
  size_t used = 0;
  for (;;) {
    char* op = out.data() + used;
    size_t ol = out.size() - used;
    const size_t r = iconv(cd.get(), il ? &ip : nullptr, il ? &il : nullptr, &op, &ol);
    used = size_t(op - out.data());
    if (r != size_t(-1)) {
      if (il == 0) break;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // iconv may have stopped at a bad character with the buffer exactly full, so room for the "?"
    // is checked here.
    if (used == out.size()) out.resize(out.size() * 2);
    out[used++] = '?';
    if (errno != EILSEQ) break;  // a lone high surrogate at the end
    // Skip one character: a whole surrogate pair, or a single unit.
    const auto* u = reinterpret_cast<const char16_t*>(ip);
    // Skips in bytes: 4 for a high surrogate followed by a low one, otherwise 2. A whole pair thus
    // gives one "?", as in EncodeTable. il >= 4 is tested first so that u[1] is not read past the
    // end.
    const size_t skip = (il >= 4 && u[0] >= 0xD800 && u[0] < 0xDC00 && u[1] >= 0xDC00 && u[1] < 0xE000) ? 4 : 2;
    ip += std::min(skip, il);
    il -= std::min(skip, il);
  }
  out.resize(used);
  return out;
}

TBytes ToBytes(const RawByteString& s) { return TBytes(s.begin(), s.end()); }

}  // namespace

Cardinal GetACP() { return 1252; }

bool IsCodePageSupported(Cardinal cp) {
  // Must name the same special pages as the switches in CodePageToString and StringToCodePage,
  // since kCodePages does not list them.
  return cp == CP_ACP || cp == 1252 || cp == CP_UTF8 || cp == CP_UTF16LE || cp == CP_UTF16BE ||
         FindCodePage(cp) != nullptr;
}

String AnsiToString(const uint8_t* P, size_t N) { return DecodeTable(AnsiTable(), P, N); }

String AnsiToString(std::string_view Bytes) {
  return AnsiToString(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
}

AnsiString StringToAnsi(StringView S) { return EncodeTable(AnsiTable(), S); }

// Unlike StringToAnsi it puts no "?" for a missing character but gives up there. Each unit makes
// one byte, so i serves as the index on both sides.
bool StringToAnsiBytes(StringView S, char* Out) {
  const SingleByteTable& t = AnsiTable();
  for (size_t i = 0; i < S.size(); ++i) {
    if (t.asciiSame) {
      i += NarrowAsciiRun(S.data() + i, S.size() - i, Out + i);
      if (i >= S.size()) break;
    }
    const int b = t.Byte(S[i]);
    if (b < 0) return false;
    Out[i] = char(b);
  }
  return true;
}

String CodePageToString(const uint8_t* P, size_t N, Cardinal CodePage) {
  // These pages are settled before the lookup, which would find no entry for them and raise.
  switch (CodePage) {
    case CP_ACP:
    case 1252: return AnsiToString(P, N);
    case CP_UTF8: return UTF8ToString(P, N);
    case CP_UTF16LE: return UTF16LEToString(P, N);
    case CP_UTF16BE: return UTF16BEToString(P, N);
  }
  const CodePageInfo* info = FindCodePage(CodePage);
  if (!info) InvalidCodePage(CodePage);
  if (info->singleByte) return DecodeTable(*TableFor(*info), P, N);
  return DecodeIconv(*info, P, N);
}

String CodePageToString(std::string_view Bytes, Cardinal CodePage) {
  return CodePageToString(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), CodePage);
}

RawByteString StringToCodePage(StringView S, Cardinal CodePage) {
  switch (CodePage) {
    case CP_ACP:
    case 1252: return StringToAnsi(S);
    case CP_UTF8: return StringToUTF8(S);
    case CP_UTF16LE:
    case CP_UTF16BE: {
      RawByteString r(S.size() * 2, '\0');
      // hi is the place of the high byte within a unit: U+20AC becomes 20 AC in big-endian order
      // (hi 0) and AC 20 in little-endian (hi 1). Units are copied without inspection, so unpaired
      // surrogates pass through.
      const int hi = CodePage == CP_UTF16BE ? 0 : 1;
      for (size_t i = 0; i < S.size(); ++i) {
        r[2 * i + hi] = char(S[i] >> 8);
        r[2 * i + 1 - hi] = char(S[i] & 0xFF);
      }
      return r;
    }
  }
  const CodePageInfo* info = FindCodePage(CodePage);
  if (!info) InvalidCodePage(CodePage);
  if (info->singleByte) return EncodeTable(*TableFor(*info), S);
  return EncodeIconv(*info, S);
}

// ---- TEncoding -------------------------------------------------------------------

String TEncoding::GetString(const uint8_t* P, size_t N) const { return CodePageToString(P, N, FCodePage); }

String TEncoding::GetString(const TBytes& Bytes, Integer Index, Integer Count) const {
  // Index is checked first so that the subtraction below cannot wrap. Index equal to the size is
  // allowed and leaves room for a Count of 0; with 10 bytes, Index 8 and Count 3, 10 - 8 = 2 is
  // too few and raises.
  if (Index < 0 || size_t(Index) > Bytes.size()) throw EEncodingError(u"Byte index out of bounds (%d)", {Index});
  if (Count < 0 || Bytes.size() - size_t(Index) < size_t(Count))
    throw EEncodingError(u"Invalid count (%d)", {Count});
  return GetString(Bytes.data() + Index, size_t(Count));
}

TBytes TEncoding::GetBytes(StringView S) const { return ToBytes(StringToCodePage(S, FCodePage)); }

TBytes TEncoding::GetPreamble() const {
  switch (FCodePage) {
    case CP_UTF8: return {0xEF, 0xBB, 0xBF};
    case CP_UTF16LE: return {0xFF, 0xFE};
    case CP_UTF16BE: return {0xFE, 0xFF};
  }
  return {};
}

bool TEncoding::IsSingleByte() const {
  // Asked apart because 1252 is missing from kCodePages; the Unicode pages are missing too and so
  // give false.
  if (FCodePage == 1252) return true;
  const CodePageInfo* info = FindCodePage(FCodePage);
  return info && info->singleByte;
}

TEncoding* TEncoding::Default() { return ANSI(); }

// Hands out the address of one static object, as the other three standard getters do;
// IsStandardEncoding and callers can therefore compare pointers.
TEncoding* TEncoding::ANSI() {
  static TEncoding e(1252);
  return &e;
}

TEncoding* TEncoding::UTF8() {
  static TEncoding e(CP_UTF8);
  return &e;
}

TEncoding* TEncoding::Unicode() {
  static TEncoding e(CP_UTF16LE);
  return &e;
}

TEncoding* TEncoding::BigEndianUnicode() {
  static TEncoding e(CP_UTF16BE);
  return &e;
}

// Compares identity, not page numbers: a separately constructed TEncoding for UTF-8 is not
// standard.
bool TEncoding::IsStandardEncoding(const TEncoding* AEncoding) {
  return AEncoding == ANSI() || AEncoding == UTF8() || AEncoding == Unicode() || AEncoding == BigEndianUnicode();
}

TEncoding* TEncoding::GetEncoding(Cardinal CodePage) {
  switch (CodePage) {
    case CP_ACP:
    case 1252: return ANSI();
    case CP_UTF8: return UTF8();
    case CP_UTF16LE: return Unicode();
    case CP_UTF16BE: return BigEndianUnicode();
  }
  // Checked before the map is touched, so an unknown number leaves no empty entry. The conversion
  // table is not built here; if the C library lacks the converter, the error appears at the first
  // conversion.
  if (!FindCodePage(CodePage)) InvalidCodePage(CodePage);
  static std::mutex lock;
  static std::map<Cardinal, std::unique_ptr<TEncoding>> encodings;
  std::lock_guard<std::mutex> guard(lock);
  auto& slot = encodings[CodePage];
  if (!slot) slot = std::make_unique<TEncoding>(CodePage);
  return slot.get();
}

Integer TEncoding::GetBufferEncoding(const uint8_t* P, size_t N, TEncoding*& AEncoding,
                                     TEncoding* ADefaultEncoding) {
  // AEncoding is both input and output: nil asks for detection and is replaced, while a set value
  // stays and is only compared with its own mark.
  if (!AEncoding) {
    size_t len = 0;
    switch (DetectBOM(P, N, &len)) {
      case bomUTF8: AEncoding = UTF8(); break;
      case bomUTF16LE: AEncoding = Unicode(); break;
      case bomUTF16BE: AEncoding = BigEndianUnicode(); break;
      case bomNone: AEncoding = ADefaultEncoding; return 0;
    }
    return Integer(len);
  }
  const TBytes pre = AEncoding->GetPreamble();
  // The length test must come before the comparison, which reads pre.size() bytes from P. An
  // encoding without a mark returns 0.
  if (!pre.empty() && N >= pre.size() && std::equal(pre.begin(), pre.end(), P)) return Integer(pre.size());
  return 0;
}
