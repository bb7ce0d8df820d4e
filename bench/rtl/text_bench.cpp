// Text conversions and number formatting of the run-time library, beside the C
// library doing comparable work (iconv for UTF-8 <-> UTF-16, snprintf for Format).
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstdio>
#include <string>

#include "rtl/enumnames.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

namespace {

// About 1 MB of mixed text: ASCII markup, accented Latin, CJK and emoji.
const std::string& SampleUTF8() {
  // Built on the first call and shared by reference afterwards; the benchmarks call it before
  // their loops, so building the text is not timed.
  static const std::string s = [] {
    std::string r;
    const char* parts[] = {"<p class=\"x\">Hello, world</p>\n", "caf\xC3\xA9 na\xC3\xAFve ",
                           "\xE6\x96\x87\xE5\xAD\x97\xE5\x88\x97 ", "\xF0\x9F\x98\x80 "};
    // Every fourth piece would be the emoji, but only i % 16 == 15 keeps it and the other three
    // slots fall back to the ASCII markup: of 16 pieces 7 are markup, 4 accented, 4 CJK and 1
    // emoji. Whole pieces are appended, so the text never ends inside a UTF-8 sequence.
    for (int i = 0; r.size() < (1u << 20); ++i) r += parts[i % 4 == 3 && i % 16 != 15 ? 0 : i % 4];
    return r;
  }();
  return s;
}

void BM_UTF8ToString(benchmark::State& st) {
  const std::string& s = SampleUTF8();
  for (auto _ : st) benchmark::DoNotOptimize(UTF8ToString(s));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * s.size());
}
BENCHMARK(BM_UTF8ToString);

void BM_StringToUTF8(benchmark::State& st) {
  const String u = UTF8ToString(SampleUTF8());
  for (auto _ : st) benchmark::DoNotOptimize(StringToUTF8(u));
  // Throughput counts the bytes read, here two per UTF-16 unit, whereas the opposite direction
  // counts UTF-8 bytes.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * u.size() * 2);
}
BENCHMARK(BM_StringToUTF8);

void BM_IconvUTF8ToUTF16(benchmark::State& st) {
  const std::string& s = SampleUTF8();
  // Naming the byte order keeps iconv from writing a byte order mark.
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  std::u16string out;
  for (auto _ : st) {
    // One unit per input byte is enough, since even a four-byte sequence gives only two units. The
    // size has to be restored on each pass because the trim below shrinks it.
    out.resize(s.size());
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    char* o = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * 2;
    iconv(cd, &in, &inLeft, &o, &outLeft);
    // outLeft is in bytes, so half of it is the number of unused units.
    out.resize(out.size() - outLeft / 2);
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * s.size());
}
BENCHMARK(BM_IconvUTF8ToUTF16);

void BM_IconvUTF16ToUTF8(benchmark::State& st) {
  const String u = UTF8ToString(SampleUTF8());
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  std::string out;
  for (auto _ : st) {
    // Three bytes per unit is the worst case; a surrogate pair needs four bytes for its two units.
    out.resize(u.size() * 3);
    char* in = reinterpret_cast<char*>(const_cast<Char*>(u.data()));
    size_t inLeft = u.size() * 2;
    char* o = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    out.resize(out.size() - outLeft);
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * u.size() * 2);
}
BENCHMARK(BM_IconvUTF16ToUTF8);

// A typical style or log line: text, integers and a fixed-point number.
void BM_Format(benchmark::State& st) {
  int i = 0;
  for (auto _ : st) {
    ++i;
    benchmark::DoNotOptimize(Format(u"%s: left %d px, width %.2f, id %x", {u"box", i, i * 0.37, i}));
  }
}
BENCHMARK(BM_Format);

void BM_Snprintf(benchmark::State& st) {
  int i = 0;
  char buf[128];
  for (auto _ : st) {
    ++i;
    // Takes the same arguments as BM_Format; the cast is there because %x expects an unsigned int.
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%s: left %d px, width %.2f, id %x", "box", i,
                                           i * 0.37, static_cast<unsigned>(i)));
  }
}
BENCHMARK(BM_Snprintf);

void BM_FloatToStr(benchmark::State& st) {
  double v = 0.1;
  for (auto _ : st) {
    v += 1.37;
    benchmark::DoNotOptimize(FloatToStr(v));
  }
}
BENCHMARK(BM_FloatToStr);

void BM_FormatFloatMask(benchmark::State& st) {
  double v = 0.1;
  for (auto _ : st) {
    // The value passes 1,000 after about 730 steps, so longer runs also reach the mask's digit
    // grouping.
    v += 1.37;
    benchmark::DoNotOptimize(FormatFloat(u"#,##0.0#", v));
  }
}
BENCHMARK(BM_FormatFloatMask);

// Pastes the digits 0 to 9 onto a prefix, so kwAlpha becomes kwAlpha0 to kwAlpha9; twenty prefixes
// give the 200 members.
#define BENCH_T10(p) p##0, p##1, p##2, p##3, p##4, p##5, p##6, p##7, p##8, p##9
VM_ENUM(TBenchKeyword, uint16_t, BENCH_T10(kwAlpha), BENCH_T10(kwBeta), BENCH_T10(kwGamma),
        BENCH_T10(kwDelta), BENCH_T10(kwEpsilon), BENCH_T10(kwZeta), BENCH_T10(kwEta),
        BENCH_T10(kwTheta), BENCH_T10(kwIota), BENCH_T10(kwKappa), BENCH_T10(kwLambda),
        BENCH_T10(kwMu), BENCH_T10(kwNu), BENCH_T10(kwXi), BENCH_T10(kwOmicron), BENCH_T10(kwPi),
        BENCH_T10(kwRho), BENCH_T10(kwSigma), BENCH_T10(kwTau), BENCH_T10(kwUpsilon))

// Keyword lookup in a 200-member enumeration, as style keywords are decoded.
void BM_KeywordToEnum(benchmark::State& st) {
  const TEnumNames& names = EnumNames<TBenchKeyword>();
  std::vector<String> keys;
  // Every seventh name gives 29 keys spread over the whole enumeration.
  for (int i = 0; i < names.Count(); i += 7) {
    String k = LowerCase(names.Name(i).substr(2));
    // The key loses its prefix and case and gains a hyphen: kwAlpha7 becomes "al-pha7". The prefix
    // is passed separately to the lookup.
    k.insert(2, u"-");
    keys.push_back(k);
  }
  // The thirtieth key matches no member, so the cost of a miss is part of the average.
  keys.push_back(u"no-such-keyword");
  size_t k = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(names.KeywordIndex(u"kw", keys[k]));
    if (++k == keys.size()) k = 0;
  }
}
BENCHMARK(BM_KeywordToEnum);

}  // namespace
