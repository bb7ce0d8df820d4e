// JBIG2Decode: streams of tools/golden/jbig2_encoder.py against the pages that
// poppler and mupdf decode from them (tools/golden/pdf_jbig2.py), the edge
// cases on patched and hand-made segments, and hostile streams under memory
// and time limits.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "convert/officedocument.h"
#include "pdf/pdfjbig2.h"

namespace {

const std::string kJBIG2Dir = "tests/fixtures/pdf/jbig2/";

TBytes ReadJBIG2File(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return TBytes{std::istreambuf_iterator<char>(f), {}};
}

// A page as rows of pixels, 1 black.
struct TJBIG2TestPage {
  int W = 0, H = 0;
  std::vector<std::vector<int>> Px;
  bool operator==(const TJBIG2TestPage& o) const { return W == o.W && H == o.H && Px == o.Px; }
};

TJBIG2TestPage FromPbm(const TBytes& pbm) {
  std::string head(pbm.begin(), pbm.begin() + std::min<size_t>(pbm.size(), 32));
  std::istringstream in(head);
  std::string magic;
  TJBIG2TestPage p;
  in >> magic >> p.W >> p.H;
  const size_t start = size_t(in.tellg()) + 1, stride = size_t(p.W + 7) / 8;
  p.Px.assign(p.H, std::vector<int>(p.W));
  for (int y = 0; y < p.H; ++y)
    for (int x = 0; x < p.W; ++x) p.Px[y][x] = (pbm.at(start + y * stride + x / 8) >> (7 - x % 8)) & 1;
  return p;
}

// The filter's bytes for a page of width W: complemented rows of ceil(W / 32) * 4 bytes.
TJBIG2TestPage FromFilter(const TBytes& out, int w) {
  TJBIG2TestPage p;
  const size_t stride = size_t(w + 31) / 32 * 4;
  p.W = w;
  p.H = stride ? int(out.size() / stride) : 0;
  EXPECT_EQ(out.size(), stride * p.H);
  p.Px.assign(p.H, std::vector<int>(w));
  for (int y = 0; y < p.H; ++y)
    for (int x = 0; x < w; ++x) p.Px[y][x] = 1 - ((out[y * stride + x / 8] >> (7 - x % 8)) & 1);
  return p;
}

struct TJBIG2Case {
  TBytes Data, Globals;
};

TJBIG2Case LoadJBIG2Case(const std::string& base) {
  return {ReadJBIG2File(base + ".jb2"), ReadJBIG2File(base + ".glob")};
}

TBytes RunJBIG2(const TJBIG2Case& c) { return JBIG2Decode(c.Data, c.Globals.empty() ? nullptr : &c.Globals); }

std::vector<std::string> JBIG2CaseNames() {
  std::ifstream f(kJBIG2Dir + "cases.txt");
  std::vector<std::string> names;
  for (std::string line; std::getline(f, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

// A segment: number, type, referred-to numbers, page 1, data.
TBytes Segment(Cardinal number, int type, const TBytes& data, const std::vector<Cardinal>& referred = {}) {
  TBytes s;
  auto put = [&s](uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s.push_back(Byte(v >> (8 * i)));
  };
  put(number, 4);
  put(type, 1);
  if (referred.size() <= 4) {
    put(referred.size() << 5, 1);
  } else {
    // The long form: the count in 29 bits, then a bit of retention per segment and one more.
    put(0xE0000000u | referred.size(), 4);
    s.resize(s.size() + (referred.size() + 8) / 8, 0);
  }
  const int size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
  for (Cardinal r : referred) put(r, size);
  put(1, 1);
  put(data.size(), 4);
  s.insert(s.end(), data.begin(), data.end());
  return s;
}

TBytes PageInfo(Cardinal number, Cardinal w, Cardinal h) {
  TBytes d = {Byte(w >> 24), Byte(w >> 16), Byte(w >> 8), Byte(w), Byte(h >> 24), Byte(h >> 16), Byte(h >> 8), Byte(h)};
  d.resize(19, 0);
  return Segment(number, 48, d);
}

TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes r;
  for (const TBytes& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

void Put32At(TBytes& b, size_t at, Cardinal v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = Byte(v >> (24 - 8 * i));
}

bool JBIG2Raises(const TJBIG2Case& c) {
  try {
    RunJBIG2(c);
    return false;
  } catch (const EHtOfficeException& e) {
    EXPECT_EQ(ToUTF8(e.Message()), "Invalid JBIG2 image");
    return true;
  }
}

// Every stream the encoder made decodes, bit for bit, to the page poppler and
// mupdf agree on: generic regions of the four templates with and without
// typical prediction and with moved adaptive pixels, combination operators,
// symbol dictionaries in the globals, text regions in every corner, transposed
// and in strips, refined instances, refinement and aggregate symbols, two
// dictionaries, and a striped page of unknown height.
TEST(PDFJBIG2, PagesOfTheReferenceDecoders) {
  const auto names = JBIG2CaseNames();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const TJBIG2Case c = LoadJBIG2Case(kJBIG2Dir + name);
    const TJBIG2TestPage want = FromPbm(ReadJBIG2File(kJBIG2Dir + name + ".pbm"));
    EXPECT_TRUE(FromFilter(RunJBIG2(c), want.W) == want);
  }
}

// Layout of generic-t0.jb2: page information (30 bytes), then the region's
// 11-byte header, region information, flags and adaptive pixels.
constexpr size_t kRegionSeg = 30, kRegionLength = kRegionSeg + 7, kRegionData = kRegionSeg + 11;
constexpr size_t kRegionX = kRegionData + 8, kRegionFlags = kRegionData + 17, kRegionAT = kRegionFlags + 1;

TEST(PDFJBIG2, EdgeCases) {
  const TJBIG2Case generic = LoadJBIG2Case(kJBIG2Dir + "generic-t0");
  const TJBIG2TestPage genericPage = FromPbm(ReadJBIG2File(kJBIG2Dir + "generic-t0.pbm"));
  const TJBIG2Case text = LoadJBIG2Case(kJBIG2Dir + "text-c1-s1");
  const TJBIG2TestPage textPage = FromPbm(ReadJBIG2File(kJBIG2Dir + "text-c1-s1.pbm"));
  const TBytes eof = Segment(9, 51, {});
  auto white = [](int w, int h) {
    TJBIG2TestPage p;
    p.W = w, p.H = h;
    p.Px.assign(h, std::vector<int>(w));
    return p;
  };
  auto patched = [](TJBIG2Case c, const std::function<void(TBytes&)>& f) {
    f(c.Data);
    return c;
  };
  TJBIG2TestPage shifted = genericPage;
  for (auto& row : shifted.Px) {
    row.erase(row.begin(), row.begin() + 8);
    row.resize(genericPage.W, 0);
  }
  // The text region's data behind other referred-to numbers (page info 0,
  // none 99): only dictionaries count.
  const TBytes textData(text.Data.begin() + 42, text.Data.end());
  struct {
    const char* Name;
    TJBIG2Case Input;
    bool Fails;
    TJBIG2TestPage Want;
    int W;
  } cases[] = {
      {"100 x 10 then end of file", {Cat({PageInfo(0, 100, 10), eof}), {}}, false, white(100, 10), 100},
      {"extension of 5 bytes skipped", {Cat({PageInfo(0, 100, 10), Segment(1, 62, {1, 2, 3, 4, 5}), PageInfo(2, 20, 2)}), {}},
       false, white(20, 2), 20},
      {"segment 300: 2-byte referred numbers", {Cat({Segment(300, 62, {}, {0x4041}), PageInfo(301, 20, 3)}), {}}, false,
       white(20, 3), 20},
      {"segment 70000: 4-byte referred numbers", {Cat({Segment(70000, 62, {}, {0x40414243}), PageInfo(70001, 9, 1)}), {}},
       false, white(9, 1), 9},
      {"refinement region skipped by its length",
       patched(generic,
               [](TBytes& b) {
                 const TBytes refine = Segment(7, 42, TBytes(9, 0x5A));
                 b.insert(b.begin() + kRegionSeg, refine.begin(), refine.end());
               }),
       false, genericPage, genericPage.W},
      {"data length 2000000 takes the rest", patched(generic, [](TBytes& b) { Put32At(b, kRegionLength, 2000000); }),
       false, genericPage, genericPage.W},
      {"region at X = -8", patched(generic, [](TBytes& b) { Put32At(b, kRegionX, Cardinal(-8)); }), false, shifted,
       genericPage.W},
      {"template 0 moved pixel without prediction", patched(generic, [](TBytes& b) { b[kRegionAT] = 2; }), true, {}, 0},
      {"template 1 without prediction",
       patched(LoadJBIG2Case(kJBIG2Dir + "generic-t1-tp"), [](TBytes& b) { b[kRegionFlags] &= ~8; }), true, {}, 0},
      {"MMR", patched(generic, [](TBytes& b) { b[kRegionFlags] |= 1; }), true, {}, 0},
      {"intermediate text region not on the page", patched(text, [](TBytes& b) { b[kRegionSeg + 4] = 4; }), false,
       white(textPage.W, textPage.H), textPage.W},
      {"missing and non-dictionary references ignored",
       {Cat({TBytes(text.Data.begin(), text.Data.begin() + 30), Segment(2, 6, textData, {0, 1, 99})}), text.Globals},
       false, textPage, textPage.W},
      {"long form of the referred-to count",
       {Cat({TBytes(text.Data.begin(), text.Data.begin() + 30), Segment(2, 6, textData, {99, 98, 0, 97, 1, 96, 95, 94, 93})}),
        text.Globals},
       false, textPage, textPage.W},
      {"Huffman text region", patched(text, [](TBytes& b) { b[42 + 17 + 1] |= 1; }), true, {}, 0},
      {"referred count beyond the data", {TBytes{0, 0, 0, 1, 62, 0x80}, {}}, true, {}, 0},
      {"page of 2^31 x 2^31", {PageInfo(0, 0x80000000, 0x80000000), {}}, true, {}, 0},
      {"page of 0 x 5", {PageInfo(0, 0, 5), {}}, true, {}, 0},
      {"region of 2^20 x 2^20",
       patched(generic, [](TBytes& b) { Put32At(b, kRegionData, 1 << 20), Put32At(b, kRegionData + 4, 1 << 20); }), true,
       {}, 0},
      {"five zero export runs", LoadJBIG2Case(kJBIG2Dir + "hostile/five-zero-runs"), true, {}, 0},
      {"no symbol exported: nothing placed", LoadJBIG2Case(kJBIG2Dir + "hostile/export-none"), false, white(10, 10), 10},
      {"refinement to a negative width", LoadJBIG2Case(kJBIG2Dir + "hostile/negative-refine"), true, {}, 0},
      {"integer beyond 32 bits", LoadJBIG2Case(kJBIG2Dir + "hostile/huge-integer"), true, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Fails) {
      EXPECT_TRUE(JBIG2Raises(c.Input));
    } else {
      EXPECT_TRUE(FromFilter(RunJBIG2(c.Input), c.W) == c.Want);
    }
  }
}

// Runs AWork in a child under an address-space limit (not with the sanitizers,
// whose shadow memory needs more) and a processor-time limit; true when it ended by
// itself without a signal.
bool EndsWithinLimits(const std::function<void()>& AWork, int ASeconds) {
  const pid_t pid = fork();
  if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    struct rlimit lim = {rlim_t(1) << 30, rlim_t(1) << 30};
    setrlimit(RLIMIT_AS, &lim);
#endif
    // Processor time, so that a busy machine does not fail the case; the
    // alarm only catches a child that waits without working.
    struct rlimit cpu = {rlim_t(ASeconds), rlim_t(ASeconds) + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    alarm(unsigned(ASeconds) * 30);
    try {
      AWork();
    } catch (const EHtOfficeException&) {
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kJBIG2Seconds = 20;
#else
constexpr int kJBIG2Seconds = 2;
#endif

// Streams that declare far more than they hold end with the error (or a page)
// inside 1 GB and 2 seconds: valid streams cut at every byte, huge pages,
// 2^32 - 1 symbols or instances, empty height classes and strips, refinements
// to negative sizes, a text region referring 100,000 times to a dictionary of
// 10,000 symbols.
TEST(PDFJBIG2, HostileStreamsEndWithinLimits) {
  std::vector<std::pair<std::string, TJBIG2Case>> cases;
  for (const char* name : {"empty-classes", "empty-strips", "many-instances", "negative-refine", "huge-integer",
                           "five-zero-runs"})
    cases.push_back({name, LoadJBIG2Case(kJBIG2Dir + "hostile/" + name)});
  TBytes dict = ReadJBIG2File(kJBIG2Dir + "hostile/dict10000.glob");
  ASSERT_FALSE(dict.empty());
  {
    // 100,000 references to dictionary 1, in the long form of the count.
    TBytes seg = {0, 0, 0, 2, 6, 0xE0 | 0, 0x01, 0x86, 0xA0};
    seg.resize(seg.size() + (100000 + 8) / 8, 0);
    seg.insert(seg.end(), 100000, 1);
    const TBytes body = {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    seg.push_back(1);
    for (int i = 3; i >= 0; --i) seg.push_back(Byte(body.size() >> (8 * i)));
    seg.insert(seg.end(), body.begin(), body.end());
    cases.push_back({"100000 references", {Cat({PageInfo(0, 10, 10), seg}), dict}});
  }
  {
    // A dictionary of 2^32 - 1 new symbols.
    TBytes d = {0, 0, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34};
    cases.push_back({"2^32 - 1 symbols", {Segment(1, 0, d), {}}});
  }
  {
    // A region of 2^31 x 2^31, and one of 2^26 pixels over 2 bytes.
    TBytes big = {0x80, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 3, 0xFF, 0, 0};
    cases.push_back({"region of 2^31 x 2^31", {Cat({PageInfo(0, 10, 10), Segment(1, 38, big)}), {}}});
    TBytes most = {0, 0, 0x20, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 3, 0xFF, 0, 0};
    cases.push_back({"region of 2^13 x 2^13", {Cat({PageInfo(0, 1 << 13, 1 << 13), Segment(1, 38, most)}), {}}});
  }
  // A page of 2^27 pixels one pixel wide: each row is stored in a 32-bit word.
  cases.push_back({"page of 1 x 2^27", {PageInfo(0, 1, 1 << 27), {}}});
  for (const auto& [name, c] : cases) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(EndsWithinLimits([&c = c] { RunJBIG2(c); }, kJBIG2Seconds));
  }
}

// Valid streams cut at every byte, page data and globals: what is there is
// decoded or the error raised, never a read past the bytes (the sanitizer
// build checks that).
TEST(PDFJBIG2, CutStreams) {
  for (const char* name : {"text-c1-s1", "generic-t0-tp", "dict-refagg-t0", "text-refine-t0", "striped"}) {
    const TJBIG2Case whole = LoadJBIG2Case(kJBIG2Dir + name);
    for (size_t n = 0; n < whole.Data.size() + whole.Globals.size(); ++n) {
      TJBIG2Case c = whole;
      if (n < whole.Data.size())
        c.Data.resize(n);
      else
        c.Globals.resize(n - whole.Data.size());
      try {
        RunJBIG2(c);
      } catch (const EHtOfficeException&) {
      }
    }
  }
}

}  // namespace
