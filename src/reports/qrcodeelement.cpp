/*
 * Draws a text as a QR symbol in SVG inside the element's HTML. The element reads its attributes
 * and calls EncodeText, which chooses one segment type for the whole text and has qrcodegen encode
 * it with mask 0. The mask chooser then removes that mask, scores eight candidates on a flat grid
 * and returns the best one. ToSvgString finally writes the stored modules as one path over a
 * background rectangle.
 */
#include "reports/qrcodeelement.h"

#include <qrcodegen.hpp>

#include <cstdlib>
#include <cstring>

#include "core/colors.h"
#include "core/markupescape.h"
#include "core/textutils.h"
#include "draw/svgwriter.h"
#include "rtl/codepages.h"

VM_IMPLEMENT_CLASS(EArgumentOutOfRangeQRCodeGenLibException)
VM_IMPLEMENT_CLASS(TQrCode)
VM_IMPLEMENT_CLASS(TQRCodeElement)

namespace {

// An empty text passes each test, so EncodeText checks for it first and encodes it without a
// segment.
bool QrAllIn(const String& S, bool (*Accept)(Char)) {
  for (Char c : S)
    if (!Accept(c)) return false;
  return true;
}

bool QrNumericChar(Char c) { return c >= u'0' && c <= u'9'; }

bool QrAlphanumericChar(Char c) {
  // Both limits guard strchr: without c < 128 the cast would cut U+0120 down to a blank, and a
  // zero character would match the terminator of the list.
  return QrNumericChar(c) || (c >= u'A' && c <= u'Z') || (c < 128 && std::strchr(" $%*+-./:", char(c)) && c != 0);
}

qrcodegen::QrCode::Ecc QrLevel(TQRCodeEcc E) {
  switch (E) {
    case eccLow: return qrcodegen::QrCode::Ecc::LOW;
    case eccHigh: return qrcodegen::QrCode::Ecc::HIGH;
    case eccQuartile: return qrcodegen::QrCode::Ecc::QUARTILE;
    default: return qrcodegen::QrCode::Ecc::MEDIUM;
  }
}

// qrcodegen picks the mask by drawing and scoring every candidate through its
// per-module accessors, which takes most of the time of a symbol. The same
// choice (lowest penalty, first on ties) made over a flat grid: the symbol is
// encoded once with mask 0, and the data modules are unmasked and re-masked here.
class TQrMaskChooser {
 public:
  TQrMaskChooser(const qrcodegen::QrCode& Q) : n(Q.getSize()), grid(size_t(n) * n), func(size_t(n) * n) {
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) grid[size_t(y) * n + x] = Q.getModule(x, y);
    MarkFunctionModules(Q.getVersion());
    // Masking is an exclusive or, so applying mask 0 a second time restores the raw data modules.
    // Function modules carry no mask and must be marked before this step.
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        if (!func[size_t(y) * n + x] && Masked(0, x, y)) grid[size_t(y) * n + x] ^= 1;
    // The level is read back from the symbol, not taken from the request, because encoding may
    // raise it when the version has room.
    switch (Q.getErrorCorrectionLevel()) {
      case qrcodegen::QrCode::Ecc::LOW: eclBits = 1; break;
      case qrcodegen::QrCode::Ecc::MEDIUM: eclBits = 0; break;
      case qrcodegen::QrCode::Ecc::QUARTILE: eclBits = 3; break;
      default: eclBits = 2; break;
    }
  }

  // The modules of the best mask, row by row.
  std::vector<uint8_t> Best() {
    std::vector<uint8_t> best, cur;
    long bestPenalty = 0;
    for (int m = 0; m < 8; ++m) {
      cur = grid;
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
          if (!func[size_t(y) * n + x] && Masked(m, x, y)) cur[size_t(y) * n + x] ^= 1;
      // The format bits name the mask and count in the penalty, so they are drawn before scoring.
      DrawFormatBits(cur, m);
      const long p = Penalty(cur);
      if (m == 0 || p < bestPenalty) {
        bestPenalty = p;
        best.swap(cur);
      }
    }
    return best;
  }

 private:
  static bool Masked(int m, int x, int y) {
    switch (m) {
      case 0: return (x + y) % 2 == 0;
      case 1: return y % 2 == 0;
      case 2: return x % 3 == 0;
      case 3: return (x + y) % 3 == 0;
      case 4: return (x / 3 + y / 2) % 2 == 0;
      case 5: return x * y % 2 + x * y % 3 == 0;
      case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
      default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
  }

  void Mark(int x, int y) {
    if (x >= 0 && y >= 0 && x < n && y < n) func[size_t(y) * n + x] = 1;
  }

  void MarkFunctionModules(int version) {
    for (int i = 0; i < n; ++i) {
      Mark(6, i);
      Mark(i, 6);
    }
    // Finder patterns with their separators, and the format areas beside them.
    for (int dy = 0; dy <= 8; ++dy)
      for (int dx = 0; dx <= 8; ++dx) {
        Mark(dx, dy);
        if (dx < 8) Mark(n - 1 - dx, dy);
        if (dy < 8) Mark(dx, n - 1 - dy);
      }
    if (version > 1) {
      // Centres run back from n - 7 in equal steps, with 6 fixed as the first. Version 7 has n =
      // 45, count 3 and step 35 / 4 * 2 = 16, which gives 6, 22 and 38.
      const int count = version / 7 + 2;
      const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
      std::vector<int> pos(static_cast<size_t>(count));
      pos[0] = 6;
      for (int i = count - 1, p = n - 7; i >= 1; --i, p -= step) pos[size_t(i)] = p;
      for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j) {
          // These three corners are taken by the finder patterns, so no alignment pattern stands
          // there.
          if ((i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0)) continue;
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) Mark(pos[size_t(i)] + dx, pos[size_t(j)] + dy);
        }
    }
    if (version >= 7)
      for (int i = 0; i < 18; ++i) {
        Mark(n - 11 + i % 3, i / 3);
        Mark(i / 3, n - 11 + i % 3);
      }
  }

  void DrawFormatBits(std::vector<uint8_t>& g, int mask) const {
    const int data = eclBits << 3 | mask;
    int rem = data;
    // Computes the ten check bits of the five data bits by polynomial division. Medium level with
    // mask 0 gives data 0 and remainder 0; the exclusive or below then keeps the format area from
    // being all light.
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = (data << 10 | rem) ^ 0x5412;
    auto set = [&](int x, int y, int i) { g[size_t(y) * n + x] = uint8_t((bits >> i) & 1); };
    for (int i = 0; i <= 5; ++i) set(8, i, i);
    set(8, 7, 6);
    set(8, 8, 7);
    set(7, 8, 8);
    for (int i = 9; i < 15; ++i) set(14 - i, 8, i);
    for (int i = 0; i < 8; ++i) set(n - 1 - i, 8, i);
    for (int i = 8; i < 15; ++i) set(8, n - 15 + i, i);
    g[size_t(n - 8) * n + 8] = 1;
  }

  void AddHistory(int run, int* history) const {
    // A zero in front means that no run is stored yet. A line that begins dark first stores a
    // light run of 0, which this turns into n, so the test holds only once per line.
    if (history[0] == 0) run += n;  // the light border before the first run
    std::memmove(history + 1, history, 6 * sizeof(int));
    history[0] = run;
  }

  static int CountFinderLike(const int* h) {
    // The newest run is h[0], and it must be light. With k = 1 the runs 4,1,1,3,1,1,1 count once;
    // with at least 4 on both sides they count twice.
    const int k = h[1];
    const bool core = k > 0 && h[2] == k && h[3] == k * 3 && h[4] == k && h[5] == k;
    return (core && h[0] >= k * 4 && h[6] >= k ? 1 : 0) + (core && h[6] >= k * 4 && h[0] >= k ? 1 : 0);
  }

  // Runs of one colour and finder-like patterns along a row (Stride 1) or a column (Stride n).
  long LinePenalty(const uint8_t* p, size_t stride) const {
    long result = 0;
    uint8_t color = 0;
    int run = 0;
    int history[7] = {};
    for (int i = 0; i < n; ++i, p += stride) {
      if (*p == color) {
        ++run;
        // A run of 5 costs 3 and each further module 1, so a run of 7 costs 5.
        if (run == 5)
          result += 3;
        else if (run > 5)
          ++result;
      } else {
        AddHistory(run, history);
        if (!color) result += CountFinderLike(history) * 40;
        color = *p;
        run = 1;
      }
    }
    // A line ending in dark stores that run first, so that the last entry is the light border, as
    // CountFinderLike expects.
    if (color) {
      AddHistory(run, history);
      run = 0;
    }
    AddHistory(run + n, history);
    return result + CountFinderLike(history) * 40;
  }

  long Penalty(const std::vector<uint8_t>& g) const {
    long result = 0;
    for (int y = 0; y < n; ++y) result += LinePenalty(&g[size_t(y) * n], 1);
    for (int x = 0; x < n; ++x) result += LinePenalty(&g[size_t(x)], size_t(n));
    long dark = 0;
    for (int y = 0; y < n; ++y) {
      const uint8_t* r = &g[size_t(y) * n];
      for (int x = 0; x < n; ++x) dark += r[x];
      if (y + 1 < n) {
        const uint8_t* s = r + n;
        for (int x = 0; x + 1 < n; ++x)
          if (r[x] == r[x + 1] && r[x] == s[x] && r[x] == s[x + 1]) result += 3;
      }
    }
    const long total = long(n) * n;
    // Rounds the distance from half dark up to steps of 5 percent, less one. With n = 21 and 265
    // dark modules this is (890 + 440) / 441 - 1 = 2, a penalty of 20. The total is odd, so an
    // exact half cannot occur and k stays at 0 or above.
    const long k = (std::labs(dark * 20 - total * 10) + total - 1) / total - 1;
    return result + k * 10;
  }

  // Has to stay declared before the two grids, whose initialisers use it for their size.
  int n;
  std::vector<uint8_t> grid;  // unmasked data modules, function modules as drawn
  std::vector<uint8_t> func;
  int eclBits = 0;
};

}  // namespace

std::unique_ptr<TQrCode> TQrCode::EncodeText(const String& AText, TQRCodeEcc AEcl) {
  using qrcodegen::QrSegment;
  std::vector<QrSegment> segs;
  try {
    if (!AText.empty()) {
      // Digits also pass the alphanumeric test, so the denser numeric form has to be tried first.
      // One lower-case letter is enough to send the whole text to bytes.
      if (QrAllIn(AText, QrNumericChar)) {
        segs.push_back(QrSegment::makeNumeric(StringToUTF8(AText).c_str()));
      } else if (QrAllIn(AText, QrAlphanumericChar)) {
        segs.push_back(QrSegment::makeAlphanumeric(StringToUTF8(AText).c_str()));
      } else {
        // A text the ANSI code page cannot hold keeps its characters as UTF-8
        // rather than turning them into "?".
        std::string bytes = StringToAnsi(AText);
        if (AnsiToString(bytes) != AText) bytes = StringToUTF8(AText);
        segs.push_back(QrSegment::makeBytes(std::vector<uint8_t>(bytes.begin(), bytes.end())));
      }
    }
    const qrcodegen::QrCode q = qrcodegen::QrCode::encodeSegments(segs, QrLevel(AEcl), 1, 40, 0, true);
    const std::vector<uint8_t> best = TQrMaskChooser(q).Best();
    auto r = std::make_unique<TQrCode>();
    r->FSize = q.getSize();
    r->FModules.assign(best.begin(), best.end());
    return r;
  } catch (const std::length_error&) {
    // data_too_long, and segments whose length no version can count
    throw EArgumentOutOfRangeQRCodeGenLibException(u"Data too long");
  }
}

String TQrCode::ToSvgString(Cardinal ABorder, Integer AWidth, const String& AClass, const String& AStyle,
                            Cardinal AColor) {
  FForegroundColor = AColor;
  // One unit is one module: size 21 with border 1 gives a box of 23, which AWidth then scales. The
  // 64-bit sum keeps a large border from overflowing.
  const int64_t n = int64_t(FSize) + 2 * int64_t(ABorder);
  THtSVGWriter w(1024);
  w.Add(u"<svg stroke=\"none\" shape-rendering=\"crispEdges\"");
  if (!AClass.empty()) w.Add(u" class=\"").Add(EncodeHTMLAttr(AClass)).AddChar(u'"');
  if (!AStyle.empty()) w.Add(u" style=\"").Add(EncodeHTMLAttr(AStyle)).AddChar(u'"');
  w.Add(u" viewbox=\"0 0 ").Add(IntToStr(n)).AddChar(u' ').Add(IntToStr(n));
  w.Add(u"\" width=\"").Add(IntToStr(AWidth)).Add(u"\" height=\"").Add(IntToStr(AWidth)).Add(u"\">\r\n");
  w.Rect(0, 0, Single(n), Single(n), FBackgroundColor, 0, 0);
  w.BeginPath(FForegroundColor, 0, 0, {}, false, {});
  for (Integer y = 0; y < FSize; ++y)
    for (Integer x = 0; x < FSize; ++x)
      if (GetModule(x, y)) w.Move(Single(x + int64_t(ABorder)), Single(y + int64_t(ABorder))).HRel(1).VRel(1).HRel(-1).Z();
  w.EndPath();
  w.Add(u"</svg>");
  return w.AsString();
}

void TQRCodeElement::FastInnerHTML(TFastString& FS) {
  const String& code = GetAttribute(u"code");
  // A code holding a brace is not encoded; the base class writes the content instead.
  if (code.find(u'{') != String::npos) {
    THtmlNode::FastInnerHTML(FS);
    return;
  }
  Integer width = 100;
  if (!GetAttribute(u"width").empty()) width = GetAttrI(u"width");
  // Zero or negative widths take the default; huge ones are capped.
  if (width <= 0) width = 100;
  if (width > 1000000) width = 1000000;
  TQRCodeEcc ecc = eccMedium;
  const String& e = GetAttribute(u"ecc");
  Integer v = -1;
  // An unknown keyword leaves the medium level in place.
  if (!e.empty() && KeywordToEnum<TQRCodeEcc>(u"ecc", e, v) && v >= 0) ecc = TQRCodeEcc(v);
  Cardinal color = 0xFF000000;
  if (!GetAttribute(u"color").empty()) color = ParseColor(GetAttribute(u"color"));
  std::unique_ptr<TQrCode> q = TQrCode::EncodeText(code, ecc);
  FS.Add(q->ToSvgString(1, width, String(), GetAttribute(u"style"), color));
}
