/*
 * Turns a text and a barcode kind into an SVG drawing, by way of a pattern string in which each
 * letter stands for one bar or space. MakePattern sets the four element widths in M, then runs the
 * encoder of the kind, which appends letters: 0 to 3 for spaces, 5 to 8 for bars, A to D for short
 * bars. PatternWidth and PatternToSVG translate the letters back through ElementProps and M, so
 * they depend on the widths left by the MakePattern call that built the pattern. TBarcodeElement
 * feeds its attributes into this path.
 */
#include "reports/barcodes.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/faststring.h"
#include "core/textutils.h"

VM_IMPLEMENT_CLASS(EBarcodeException)
VM_IMPLEMENT_CLASS(TBarCode)
VM_IMPLEMENT_CLASS(TBarcodeElement)

namespace {

// Wide ("1") and narrow ("0") elements of the 2 of 5 digits.
constexpr const char* kBc25Digits[10] = {"00110", "10001", "01001", "11000", "00101",
                                         "10100", "01100", "00011", "10010", "01010"};

// Value counts in the check sum and is not the table position: '$' sits at index 40 with value 39,
// because '*' at index 39 interrupts the sequence.
struct TBcCode39Entry {
  char C;
  const char* Wide;  // nine elements, bar first; 1 = wide
  uint8_t Value;
};
constexpr TBcCode39Entry kBcCode39[44] = {
    {'0', "000110100", 0},  {'1', "100100001", 1},  {'2', "001100001", 2},  {'3', "101100000", 3},
    {'4', "000110001", 4},  {'5', "100110000", 5},  {'6', "001110000", 6},  {'7', "000100101", 7},
    {'8', "100100100", 8},  {'9', "001100100", 9},  {'A', "100001001", 10}, {'B', "001001001", 11},
    {'C', "101001000", 12}, {'D', "000011001", 13}, {'E', "100011000", 14}, {'F', "001011000", 15},
    {'G', "000001101", 16}, {'H', "100001100", 17}, {'I', "001001100", 18}, {'J', "000011100", 19},
    {'K', "100000011", 20}, {'L', "001000011", 21}, {'M', "101000010", 22}, {'N', "000010011", 23},
    {'O', "100010010", 24}, {'P', "001010010", 25}, {'Q', "000000111", 26}, {'R', "100000110", 27},
    {'S', "001000110", 28}, {'T', "000010110", 29}, {'U', "110000001", 30}, {'V', "011000001", 31},
    {'W', "111000000", 32}, {'X', "010010001", 33}, {'Y', "110010000", 34}, {'Z', "011010000", 35},
    {'-', "010000101", 36}, {'.', "110000100", 37}, {' ', "011000100", 38}, {'*', "010010100", 0},
    {'$', "010101000", 39}, {'/', "010100010", 40}, {'+', "010001010", 41}, {'%', "000101010", 42}};

// Symbol values 0-102, then start A, B, C; the stop stands apart.
constexpr const char* kBcCode128Widths[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
// Seven elements where the other symbols have six, so the barcode ends on a bar.
constexpr const char* kBcCode128Stop = "2331112";
constexpr Integer kBcFnc1 = 102;

// Values 0-46: digits, letters, "-", ".", " ", "$", "/", "+", "%", then the
// shifts ($), (%), (/), (+) written "[", "]", "{", "}".
constexpr const char* kBcCode93Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%[]{}";
// Row i belongs to character i of kBcCode93Chars; both must keep the same order.
constexpr const char* kBcCode93Widths[47] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211"};

// The five PostNet elements of each digit, 1 = full bar.
constexpr const char* kBcPostNet[10] = {"11000", "00011", "00101", "00110", "01001",
                                        "01010", "01100", "10001", "10010", "10100"};

// A position here is also the row in kBcCodabarWide. The digits start with 1, so '0' is at index
// 9, and the letters A to D take 16 to 19.
constexpr const char* kBcCodabarChars = "1234567890-$:/.+ABCD";
// Seven elements, bar first, 1 = wide.
constexpr const char* kBcCodabarWide[20] = {"0000110", "0001001", "1100000", "0010010", "1000010",
                                            "0100001", "0100100", "0110000", "1001000", "0000011",
                                            "0001100", "0011000", "1000101", "1010001", "1010100",
                                            "0010101", "0011010", "0101001", "0001011", "0001110"};

// The left-half odd-parity digits (set A) as widths space, bar, space, bar; set C
// is the same widths bar first, set B the widths of set C reversed, space first.
constexpr const char* kBcEanWidths[10] = {"3211", "2221", "2122", "1411", "1132",
                                          "1231", "1114", "1312", "1213", "3112"};
// Indexed by the leading digit, which gets no bars of its own: readers recover it from the mix of
// sets in the left half.
constexpr const char* kBcEan13Parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                            "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// Indexed by the check digit. The UPC-E kinds use all six letters; the five-digit supplement drops
// the first one.
constexpr const char* kBcUpcEParity[10] = {"EEEooo", "EEoEoo", "EEooEo", "EEoooE", "EoEEoo",
                                           "EooEEo", "EoooEE", "EoEoEo", "EoEooE", "EooEoE"};

// Being noreturn, it lets callers use a looked-up pointer straight after the test that calls it.
[[noreturn]] void BcInvalid(const String& Code) { throw EBarcodeException(u"Invalid barcode: " + Code); }

// Accepts ASCII digits only, since callers use c - '0' as a table index.
bool BcIsDigit(Char c) { return c >= u'0' && c <= u'9'; }

// Pads but never cuts: a text longer than N comes back whole.
String BcLeftFill(const String& S, size_t N) { return S.size() >= N ? S : String(N - S.size(), u'0') + S; }

// The GS1 check digit: weights 3, 1, 3, ... from the rightmost digit.
Char BcMod10Digit(const String& S) {
  // For "1234567" the sum is 21+6+15+4+9+2+3 = 60, so the check digit is 0. An empty text gives 0
  // as well.
  Integer sum = 0, w = 3;
  for (size_t i = S.size(); i-- > 0;) {
    if (!BcIsDigit(S[i])) {
      // Reached from the EAN-128 kinds, whose text MakePattern does not test for digits.
      StrToInt(String(1, S[i]));  // raises the conversion error of a non-digit
      throw EConvertError(u"'" + String(1, S[i]) + u"' is not a valid integer value");
    }
    sum = (sum + (S[i] - u'0') * w) % 10;
    // Flips the weight between 3 and 1.
    w = 4 - w;
  }
  return Char(u'0' + (10 - sum) % 10);
}

// A width string ("1"-"4", bar first) as pattern letters.
void BcAddWidths(String& P, const char* W, bool& Bar) {
  // '1' becomes '5' as a bar and '0' as a space, '4' becomes '8' or '3'. Bar is the caller's
  // variable, so bars and spaces keep alternating from one symbol to the next.
  for (; *W; ++W, Bar = !Bar) P += Char(Bar ? *W + 4 : *W - 1);
}

// An EAN/UPC digit of set 'A', 'B' or 'C'.
void BcAddEanDigit(String& P, Char Digit, char Set) {
  // Digit must be '0' to '9'. Digit 0, widths 3211, gives "2605" in set A, "0517" in set B and
  // "7150" in set C.
  const char* w = kBcEanWidths[Digit - u'0'];
  for (Integer i = 0; i < 4; ++i) {
    const Integer k = Set == 'B' ? 3 - i : i;
    const bool bar = Set == 'C' ? i % 2 == 0 : i % 2 == 1;
    // The bases lie one below '5' and '0', because widths count from 1.
    P += Char((bar ? u'4' : u'/') + (w[k] - '0'));
  }
}

// Guard, Half digits from set A (or the sets of Sets), centre guard, Half digits
// from set C, guard; the digits start at T[First].
String BcEanSymbol(const String& T, size_t First, size_t Half, const char* Sets) {
  // T needs at least First + 2 * Half digits; further ones are ignored. EAN-13 passes First = 1,
  // as its leading digit only selects Sets.
  String p = u"505";
  for (size_t i = 0; i < Half; ++i) BcAddEanDigit(p, T[First + i], Sets ? Sets[i] : 'A');
  p += u"05050";
  for (size_t i = 0; i < Half; ++i) BcAddEanDigit(p, T[First + Half + i], 'C');
  p += u"505";
  return p;
}

// Index is a table position, not a check value. Even elements are bars, odd ones spaces.
void BcAddCode39(String& P, Integer Index) {
  const char* w = kBcCode39[Index].Wide;
  for (Integer i = 0; i < 9; ++i) P += Char(i % 2 == 0 ? (w[i] == '1' ? u'6' : u'5') : (w[i] == '1' ? u'1' : u'0'));
}

Integer BcCode39Index(Char c) {
  for (Integer i = 0; i < 44; ++i)
    if (Char(kBcCode39[i].C) == c) return i;
  return -1;
}

// The one or two characters of the full-ASCII form of code C (0-127).
String BcFullAscii(Char C) {
  // letter counts from 0 for 'A'.
  auto pair = [](char a, Integer letter) { return String{Char(a), Char(u'A' + letter)}; };
  if (C == 0) return u"%U";
  if (C <= 26) return pair('$', C - 1);
  if (C <= 31) return pair('%', C - 27);
  if (C == 32) return u" ";
  if (C <= 47) return pair('/', C - 33);
  if (C <= 57) return String(1, C);
  if (C == 58) return u"/Z";
  // The '%' letters are spread over several ranges, hence the offsets: 27-31 take A to E, 59-63 F
  // to J, 91-95 K to O and 123-127 P to T. So ';' (59) becomes "%F".
  if (C <= 63) return pair('%', C - 59 + 5);
  if (C == 64) return u"%V";
  if (C <= 90) return String(1, C);
  if (C <= 95) return pair('%', C - 91 + 10);
  if (C == 96) return u"%W";
  if (C <= 122) return pair('+', C - 97);
  return pair('%', C - 123 + 15);
}

String BcExtended(const String& Code, bool Code93) {
  String r;
  r.reserve(Code.size() * 2);
  for (Char c : Code) {
    // Characters beyond ASCII have no full-ASCII form and are left out.
    if (c > 127) continue;
    String e = BcFullAscii(c);
    // Code 93 writes its own shift characters in place of the Code 39 ones.
    if (Code93 && e.size() == 2) e[0] = e[0] == u'$' ? u'[' : e[0] == u'%' ? u']' : e[0] == u'/' ? u'{' : u'}';
    r += e;
  }
  return r;
}

// Each character is nine elements plus a narrow gap, which separates its last bar from the first
// bar of the next character.
String BcCode39(const String& Code, bool Check) {
  String p;
  p.reserve(Code.size() * 10 + 30);
  // Index 39 is '*', the start and stop character. It stays out of the check sum.
  BcAddCode39(p, 39);
  p += u'0';
  Integer sum = 0;
  for (Char c : Code) {
    const Integer i = BcCode39Index(c);
    // A character without a table entry, such as a lower-case letter, is neither drawn nor summed.
    if (i < 0) continue;
    BcAddCode39(p, i);
    p += u'0';
    sum = (sum + kBcCode39[i].Value) % 43;
  }
  if (Check) {
    // The sum is a value, so its character is searched for instead of indexed. Sum 0 finds '0'
    // before '*', which has value 0 too; sum 39 finds '$' at index 40.
    for (Integer i = 0; i < 44; ++i)
      if (kBcCode39[i].Value == sum) {
        BcAddCode39(p, i);
        p += u'0';
        break;
      }
  }
  BcAddCode39(p, 39);
  return p;
}

// Code 128 (and with FNC1 EAN-128) in code set 'A', 'B' or 'C'.
String BcCode128(const String& Text, char Set, bool Fnc1, bool ValuesFromSetB) {
  std::vector<Integer> values;
  if (Set == 'C') {
    // Set C packs two digits into one symbol: "123" becomes "0123" and then the values 1 and 23.
    // The letter pairs below are recognised at even offsets of this padded text.
    String t = Text.size() % 2 ? u"0" + Text : Text;
    values.reserve(t.size() / 2);
    for (size_t i = 0; i + 1 < t.size(); i += 2) {
      const Char a = t[i], b = t[i + 1];
      Integer v = 0;
      if (BcIsDigit(a) && BcIsDigit(b))
        v = (a - u'0') * 10 + (b - u'0');
      else if (a == u'C' && b == u'B')
        v = 100;
      else if (a == u'C' && b == u'A')
        v = 101;
      else if (a == u'F' && b == u'1')
        v = 102;
      values.push_back(v);
    }
  } else {
    values.reserve(Text.size());
    // ValuesFromSetB lets set A take characters 96 to 126 as values 64 to 94.
    const bool setB = Set == 'B' || ValuesFromSetB;
    for (Char c : Text) {
      Integer v = 0;
      if (c >= 32 && c <= (setB ? 126 : 95))
        v = c - 32;
      else if (c >= 195 && c <= 202)
        v = c - 100;
      else if (c > 202)
        BcInvalid(Text);
      values.push_back(v);
    }
  }
  // The start symbol is both the first one drawn and the initial check sum, with no position
  // weight.
  const Integer start = Set == 'A' ? 103 : Set == 'B' ? 104 : 105;
  Integer sum = start, pos = 1;
  // FNC1 takes position 1, which moves the first data symbol to position 2.
  if (Fnc1) sum += kBcFnc1 * pos++;
  // Reducing the position as well as the sum keeps the product small for texts of any length. In
  // set B, "A" has value 33, so the check symbol is (104 + 33) % 103 = 34.
  for (Integer v : values) sum = (sum + v * (pos++ % 103)) % 103;
  String p;
  p.reserve((values.size() + 4) * 6 + 7);
  bool bar = true;
  BcAddWidths(p, kBcCode128Widths[start], bar);
  if (Fnc1) BcAddWidths(p, kBcCode128Widths[kBcFnc1], bar);
  for (Integer v : values) BcAddWidths(p, kBcCode128Widths[v], bar);
  // The last reduction is needed when no values follow the start or FNC1, as the loop above has
  // then reduced nothing.
  BcAddWidths(p, kBcCode128Widths[sum % 103], bar);
  BcAddWidths(p, kBcCode128Stop, bar);
  return p;
}

String BcCode93(const String& Code) {
  std::vector<Integer> values;
  values.reserve(Code.size());
  for (Char c : Code) {
    // The test for c > 0 matters: strchr finds the terminating zero too, which would give index
    // 47, one past the widths table.
    const char* f = c > 0 && c < 128 ? std::strchr(kBcCode93Chars, char(c)) : nullptr;
    if (!f) BcInvalid(Code);
    values.push_back(Integer(f - kBcCode93Chars));
  }
  // c is the first check character and k the second. Both are summed from the right, with weights
  // running 1 to 20 for c and 1 to 15 for k.
  Integer c = 0, k = 0;
  const size_t n = values.size();
  for (size_t i = 0; i < n; ++i) {
    const Integer v = values[n - 1 - i];
    c = (c + v * Integer(i % 20 + 1)) % 47;
    // The data weights of k start at 2, since c stands to the right of the data with weight 1 and
    // is added after the loop. For "A" (10), c is 10 and k is 20 + 10 = 30.
    k = (k + v * Integer((i + 1) % 15 + 1)) % 47;
  }
  k = (k + c) % 47;
  String p;
  p.reserve((n + 3) * 6 + 7);
  bool bar = true;
  BcAddWidths(p, "111141", bar);
  for (Integer v : values) BcAddWidths(p, kBcCode93Widths[v], bar);
  BcAddWidths(p, kBcCode93Widths[c], bar);
  BcAddWidths(p, kBcCode93Widths[k], bar);
  // The start symbol once more, with a closing bar.
  BcAddWidths(p, "1111411", bar);
  return p;
}

void BcAddMSIDigit(String& P, Integer D) {
  // Four bits, highest first: 1 is a wide bar and narrow space, 0 a narrow bar and wide space.
  // Digit 5 gives "51605160".
  for (Integer bit = 3; bit >= 0; --bit) P += (D >> bit) & 1 ? u"60" : u"51";
}

// The UPC-A digits (number system first) a UPC-E symbol stands for.
String BcUpcEExpanded(const String& D, Char NumberSystem) {
  // D needs at least six digits. The sixth tells where the zeros were dropped: "123450" with
  // number system 0 expands to "01200000345". Each branch builds ten digits, so the result has
  // eleven.
  const Char last = D[5];
  String body;
  if (last <= u'2')
    body = D.substr(0, 2) + last + u"0000" + D.substr(2, 3);
  else if (last == u'3')
    body = D.substr(0, 3) + u"00000" + D.substr(3, 2);
  else if (last == u'4')
    body = D.substr(0, 4) + u"00000" + D[4];
  else
    body = D.substr(0, 5) + u"0000" + last;
  return NumberSystem + body;
}

}  // namespace

// Must run before any pattern is measured or drawn. The limited ratio is stored back in BarRatio,
// so it also holds for later calls with other kinds.
void TBarCode::CalcModuleWidths(TBarcodeKind Kind) {
  auto clamp = [this](Single lo, Single hi) {
    if (!(BarRatio >= lo)) BarRatio = lo;  // NaN too
    if (BarRatio > hi) BarRatio = hi;
  };
  // The range test relies on the order of the enum from bkCodeCodabar to bkCodeUPC_Supp5.
  if (Kind == bkCode25interleaved || Kind == bkCode25industrial || Kind == bkCode39 || Kind == bkCode39Extended ||
      (Kind >= bkCodeCodabar && Kind <= bkCodeUPC_Supp5))
    clamp(2.0f, 3.0f);
  else if (Kind == bkCode25matrix)
    clamp(2.25f, 3.0f);
  // Widths live in 8 bits; settings beyond that wrap rather than overflow.
  auto byte = [](double v) -> uint8_t {
    // Infinity and NaN have no integer value, so they must not reach the cast.
    if (!std::isfinite(v)) return 0;
    v = std::nearbyint(v);  // ties to even in the default rounding mode
    // fmod brings the value into range before the cast: 300 becomes 44.
    return uint8_t(static_cast<int64_t>(std::fmod(v, 256.0)) & 0xFF);
  };
  const uint8_t w1 = byte(double(BarUnit) * double(BarRatio));
  // With BarUnit 2 and BarRatio 2 the widths are 2, 4, 6 and 8, one to four modules. Another ratio
  // changes the last three together.
  M[0] = uint8_t(BarUnit & 0xFF);
  M[1] = w1;
  M[2] = uint8_t(Integer(w1) * 3 / 2);
  M[3] = uint8_t(Integer(w1) * 2);
}

// The letters '4' and '9' belong to no group and throw, as does anything else outside the three
// ranges.
void TBarCode::ElementProps(Char Letter, Integer& Width, TBarcodeElementKind& Kind) const {
  if (Letter >= u'0' && Letter <= u'3') {
    Width = M[Letter - u'0'];
    Kind = bekSpace;
  } else if (Letter >= u'5' && Letter <= u'8') {
    Width = M[Letter - u'5'];
    Kind = bekBar;
  } else if (Letter >= u'A' && Letter <= u'D') {
    Width = M[Letter - u'A'];
    Kind = bekShortBar;
  } else {
    throw EBarcodeException(u"Invalid barcode");
  }
}

String TBarCode::MakePattern(TBarcodeKind Kind, const String& Code) {
  // Relies on bkCodeEAN128C being the highest kind handled below; a kind added after it is refused
  // until this bound moves.
  if (Kind > bkCodeEAN128C) throw EBarcodeException(u"Invalid barcode type");
  CalcModuleWidths(Kind);
  switch (Kind) {
    // These kinds index tables or calculate with c - '0', so a non-digit is refused here. The
    // other encoders deal with unsuitable characters themselves.
    case bkCode25interleaved: case bkCode25industrial: case bkCode25matrix: case bkCodeMSI: case bkCodePostNet:
    case bkCodeEAN8: case bkCodeEAN13: case bkCodeUPC_A: case bkCodeUPC_E0: case bkCodeUPC_E1:
    case bkCodeUPC_Supp2: case bkCodeUPC_Supp5:
      for (Char c : Code)
        if (!BcIsDigit(c)) BcInvalid(Code);
      break;
    default:
      break;
  }
  // Code 39, EAN-128, EAN, UPC-A and UPC-E read this. MSI, Code 128 and Code 93 add their check
  // characters regardless.
  const bool check = CheckSum == bsModule10;
  String p;
  switch (Kind) {
    case bkCode25interleaved: {
      // An odd count gets a leading zero so that no digit is lost.
      const String t = Code.size() % 2 ? u"0" + Code : Code;
      p.reserve(t.size() * 5 + 7);
      p = u"5050";
      for (size_t i = 0; i + 1 < t.size(); i += 2) {
        const char* a = kBc25Digits[t[i] - u'0'];
        const char* b = kBc25Digits[t[i + 1] - u'0'];
        // The first digit of a pair sets the bars, the second the spaces between them: "10" gives
        // "6050515160".
        for (Integer e = 0; e < 5; ++e) {
          p += a[e] == '1' ? u'6' : u'5';
          p += b[e] == '1' ? u'1' : u'0';
        }
      }
      p += u"605";
      break;
    }
    case bkCode25industrial:
      // Only the bars carry data here; the spaces are all narrow.
      p.reserve(Code.size() * 10 + 12);
      p = u"606050";
      for (Char c : Code)
        for (const char* e = kBc25Digits[c - u'0']; *e; ++e) p += *e == '1' ? u"60" : u"50";
      p += u"605060";
      break;
    case bkCode25matrix:
      p.reserve(Code.size() * 6 + 11);
      p = u"705050";
      for (Char c : Code) {
        const char* e = kBc25Digits[c - u'0'];
        // Bars and spaces both carry data, so a digit ends on a bar and needs the narrow gap added
        // after it.
        for (Integer i = 0; i < 5; ++i) p += i % 2 == 0 ? (e[i] == '1' ? u'6' : u'5') : (e[i] == '1' ? u'1' : u'0');
        p += u'0';
      }
      p += u"70505";
      break;
    case bkCode39:
      p = BcCode39(Code, check);
      break;
    case bkCode39Extended:
      p = BcCode39(BcExtended(Code, false), check);
      break;
    case bkCode128A:
      p = BcCode128(Code, 'A', false, false);
      break;
    case bkCode128B:
      p = BcCode128(Code, 'B', false, false);
      break;
    case bkCode128C:
      p = BcCode128(Code, 'C', false, false);
      break;
    case bkCodeEAN128A: case bkCodeEAN128B: case bkCodeEAN128C: {
      // The check digit covers the whole text, so a non-digit in Code raises a conversion error
      // when the check is on.
      const String t = check ? Code + BcMod10Digit(Code) : Code;
      p = BcCode128(t, Kind == bkCodeEAN128A ? 'A' : Kind == bkCodeEAN128B ? 'B' : 'C', true, true);
      break;
    }
    case bkCode93:
      p = BcCode93(Code);
      break;
    case bkCode93Extended:
      p = BcCode93(BcExtended(Code, true));
      break;
    case bkCodeMSI: {
      p.reserve(Code.size() * 8 + 13);
      p = u"60";
      Integer total = 0;
      // Weights from the right, the last digit doubled, so that texts of odd
      // length get the check digit readers expect too.
      for (size_t i = 0; i < Code.size(); ++i) {
        const Integer d = Code[i] - u'0';
        BcAddMSIDigit(p, d);
        // A doubled digit counts as the sum of its own digits, 7 as 1 + 4 = 5. "1234" gives 1 + 4
        // + 3 + 8 = 16, hence check digit 4.
        total = (total + ((Code.size() - 1 - i) % 2 == 1 ? d : (2 * d) / 10 + (2 * d) % 10)) % 10;
      }
      BcAddMSIDigit(p, total == 0 ? 0 : 10 - total);
      p += u"515";
      break;
    }
    case bkCodePostNet:
      p.reserve(Code.size() * 10 + 3);
      // A full bar opens and closes the symbol. In between, the digits differ by bar height alone,
      // with equal bar widths and equal spaces.
      p = u"51";
      for (Char c : Code)
        for (const char* e = kBcPostNet[c - u'0']; *e; ++e) p += *e == '1' ? u"51" : u"A1";
      p += u'5';
      break;
    case bkCodeCodabar: {
      auto add = [&p](Integer i) {
        const char* w = kBcCodabarWide[i];
        for (Integer e = 0; e < 7; ++e)
          p += e % 2 == 0 ? (w[e] == '1' ? u'6' : u'5') : (w[e] == '1' ? u'1' : u'0');
      };
      p.reserve(Code.size() * 8 + 16);
      // Index 16 is 'A' as the start character, and 17 below is 'B' as the stop.
      add(16);
      p += u'0';
      for (Char c : Code) {
        // Zero is excluded for the same reason as in BcCode93.
        const char* f = c > 0 && c < 128 ? std::strchr(kBcCodabarChars, char(c)) : nullptr;
        if (!f) BcInvalid(Code);
        add(Integer(f - kBcCodabarChars));
        p += u'0';
      }
      add(17);
      break;
    }
    case bkCodeEAN8: {
      // With the check the first seven digits are kept, as UPC-A keeps its first eleven.
      String t = check ? BcLeftFill(Code, 7).substr(0, 7) : BcLeftFill(Code, 8);
      if (check) t += BcMod10Digit(t);
      p = BcEanSymbol(t, 0, 4, nullptr);
      break;
    }
    case bkCodeEAN13: {
      // Here the check digit is appended, so Code comes without one.
      String t = check ? BcLeftFill(Code, 12) : BcLeftFill(Code, 13);
      if (check) t += BcMod10Digit(t);
      p = BcEanSymbol(t, 1, 6, kBcEan13Parity[t[0] - u'0']);
      break;
    }
    case bkCodeUPC_A: {
      // With the check on, the twelfth digit is replaced, so Code must carry a digit in that
      // place. Shorter codes are padded on the left.
      String t = BcLeftFill(Code, 12);
      if (check) t = t.substr(0, 11) + BcMod10Digit(t.substr(0, 11));
      p = BcEanSymbol(t, 0, 6, nullptr);
      break;
    }
    case bkCodeUPC_E0: case bkCodeUPC_E1: {
      // Only the first six digits are drawn; the seventh just selects the parity row. With the
      // check on it is overwritten, so Code needs a digit there.
      String t = BcLeftFill(Code, 7);
      // The check digit of a UPC-E symbol is that of the UPC-A number it stands for.
      if (check) t[6] = BcMod10Digit(BcUpcEExpanded(t, Kind == bkCodeUPC_E0 ? u'0' : u'1'));
      const char* row = kBcUpcEParity[t[6] - u'0'];
      const bool e0 = Kind == bkCodeUPC_E0;
      p = u"505";
      // The two number systems use opposite parities: an 'E' means set B for E0 and set A for E1.
      for (Integer i = 0; i < 6; ++i) BcAddEanDigit(p, t[i], (row[i] == 'E') == e0 ? 'B' : 'A');
      p += u"050505";
      break;
    }
    case bkCodeUPC_Supp2: {
      const String t = BcLeftFill(Code, 2);
      Integer m = 0;
      // The remainder by 4 is built digit by digit: "34" goes 3, then 34 % 4 = 2, which selects
      // "Eo", sets B and A.
      for (Char c : t) m = (m * 10 + (c - u'0')) % 4;
      static constexpr const char* kRows[4] = {"oo", "oE", "Eo", "EE"};
      p = u"506";
      BcAddEanDigit(p, t[0], kRows[m][0] == 'E' ? 'B' : 'A');
      p += u"05";
      BcAddEanDigit(p, t[1], kRows[m][1] == 'E' ? 'B' : 'A');
      break;
    }
    case bkCodeUPC_Supp5: {
      const String t = BcLeftFill(Code, 5);
      auto d = [&t](Integer i) { return Integer(t[i] - u'0'); };
      // For "52495" the sum is 3 * 14 + 9 * 11 = 141, so c is 1 and the row reads "EoEoo". The
      // check digit is not drawn, only expressed by the sets.
      const Integer c = (3 * (d(0) + d(2) + d(4)) + 9 * (d(1) + d(3))) % 10;
      const char* row = kBcUpcEParity[c] + 1;
      p = u"506";
      for (Integer i = 0; i < 5; ++i) {
        // A narrow space and bar separate the digits, with none after the last.
        if (i > 0) p += u"05";
        BcAddEanDigit(p, t[i], row[i] == 'E' ? 'B' : 'A');
      }
      break;
    }
  }
  return p;
}

Integer TBarCode::PatternWidth(const String& Pattern) const {
  // Summed in 64 bits and capped at the end, so a very long pattern cannot overflow the result.
  int64_t w = 0;
  TBarcodeElementKind k;
  for (Char c : Pattern) {
    Integer ew;
    ElementProps(c, ew, k);
    w += ew;
  }
  return Integer(std::min<int64_t>(w, INT32_MAX));
}

Integer TBarCode::BarWidth(TBarcodeKind Kind, const String& Code) { return PatternWidth(MakePattern(Kind, Code)); }

String TBarCode::PatternToSVG(const String& Pattern, Integer Width, Integer Height) const {
  TFastString s;
  s.Add(u"<svg width=\"").AddInt(Width).Add(u"\" height=\"").AddInt(Height);
  s.Add(u"\" shape-rendering=\"crispEdges\"><path fill=\"black\" stroke=\"none\" d=\"");
  // Short bars begin three fifths of the way down, at 12 for a height of 20.
  const Integer shortTop = Integer(int64_t(Height) * 3 / 5);
  int64_t x = 0;
  for (Char c : Pattern) {
    Integer w;
    TBarcodeElementKind k;
    ElementProps(c, w, k);
    if (k != bekSpace) {
      s.AddChar(u'M').Add(IntToStr(x)).AddChar(u' ').AddInt(k == bekShortBar ? shortTop : 0);
      s.Add(u" h").AddInt(w).Add(u" v").AddInt(Height).Add(u" h").AddInt(-w).Add(u" z");
    }
    // Spaces draw nothing but still move x on.
    x += w;
  }
  s.Add(u"\"/></svg>");
  return s.AsString();
}

String TBarCode::AsSVG(TBarcodeKind Kind, const String& Code, Integer, Integer, Integer height) {
  // The pattern must come first, as making it sets the widths PatternWidth reads.
  const String pattern = MakePattern(Kind, Code);
  return PatternToSVG(pattern, PatternWidth(pattern), height);
}

// An empty or unknown name falls back to Code 128 A instead of failing.
TBarcodeKind BarcodeKindFromName(const String& Name) {
  Integer v = -1;
  if (!Name.empty() && KeywordToEnum<TBarcodeKind>(u"bk", Name, v) && v >= 0) return TBarcodeKind(v);
  return bkCode128A;
}

void TBarcodeElement::FastInnerHTML(TFastString& FS) {
  const String& code = GetAttribute(u"code");
  // A code containing a brace is not encoded; the node's ordinary inner HTML is written in its
  // place.
  if (code.find(u'{') != String::npos) {
    THtmlNode::FastInnerHTML(FS);
    return;
  }
  auto bc = std::make_unique<TBarCode>();
  Integer height = 0;
  // A missing height stays 0 and so takes the default below.
  if (!GetAttribute(u"height").empty()) height = GetAttrI(u"height");
  // Zero or negative heights take the default; huge ones are capped.
  if (height <= 0) height = 20;
  if (height > 1000000) height = 1000000;
  // An exception for an unsuitable code passes on to the caller; nothing has been added to FS by
  // then.
  FS.Add(bc->AsSVG(BarcodeKindFromName(GetAttribute(u"type")), code, 0, 0, height));
}
