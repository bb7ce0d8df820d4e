#include "sheets/excelformats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rtl/datetime.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

namespace {

// Ids without a code are left out; ids 38 and 40 keep their negative section.
const TExcelFormatRec kBuiltinFormats[] = {
    {1, u"0", ekNumber},
    {2, u"0.00", ekNumber},
    {3, u"#,##0", ekNumber},
    {4, u"#,##0.00", ekNumber},
    {9, u"0%", ekNumber},
    {10, u"0.00%", ekNumber},
    {11, u"0.00E+00", ekNumber},
    {12, u"# ?/?", ekNumber},
    {13, u"# ?\?/??", ekNumber},
    {14, u"m/d/yyyy", ekDate},
    {15, u"d-mmm-yy", ekDate},
    {16, u"d-mmm", ekDate},
    {17, u"mmm-yy", ekDate},
    {18, u"h:mm AM/PM", ekTime},
    {19, u"h:mm:ss AM/PM", ekTime},
    {20, u"h:mm", ekTime},
    {21, u"h:mm:ss", ekTime},
    {22, u"m/d/yyyy h:mm", ekDateTime},
    {27, u"[$-404]e/m/d", ekDate},
    {30, u"m/d/yy", ekDate},
    {36, u"[$-404]e/m/d", ekDate},
    {37, u"#,##0_);(#,##0)", ekNumber},
    {38, u"#,##0_);[Red](#,##0)", ekNumber},
    {39, u"#,##0.00_);(#,##0.00)", ekNumber},
    {40, u"#,##0.00_);[Red](#,##0.00)", ekNumber},
    {44, u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)", ekNumber},
    {45, u"mm:ss", ekTime},
    {46, u"[h]:mm:ss", ekTime},
    {47, u"mm:ss.0", ekTime},
    {48, u"##0.0E+0", ekNumber},
    {50, u"[$-404]e/m/d", ekDate},
    {55, u"yyyy/mm/dd", ekDate},
    {57, u"[$-404]e/m/d", ekDate},
    {59, u"t0", ekNumber},
    {60, u"t0.00", ekNumber},
    {61, u"t#,##0", ekNumber},
    {62, u"t#,##0.00", ekNumber},
    {67, u"t0%", ekNumber},
    {68, u"t0.00%", ekNumber},
    {69, u"t# ?/?", ekNumber},
    {70, u"t# ?\?/??", ekNumber},
};

const TExcelFormatRec* FindBuiltinFormat(Integer Id) {
  for (const TExcelFormatRec& r : kBuiltinFormats)
    if (r.FId == Id) return &r;
  return nullptr;
}

// One character as quoted text, so that the renderers write it as it stands.
void AddQuotedChar(String& Out, Char C) {
  const Char q = C == u'"' ? u'\'' : u'"';
  Out.push_back(q);
  Out.push_back(C);
  Out.push_back(q);
}

void AddQuoted(String& Out, StringView S) {
  for (Char c : S) AddQuotedChar(Out, c);
}

// Index of the "]" closing the bracket at I; npos when there is none.
size_t BracketEnd(StringView Code, size_t I) { return Code.find(u']', I + 1); }

// The symbol of a "[$sym-lcid]" tag; empty for colours, conditions and locales.
StringView CurrencyOfTag(StringView Tag) {
  if (Tag.empty() || Tag[0] != u'$') return StringView();
  const size_t dash = Tag.find(u'-');
  return Tag.substr(1, dash == StringView::npos ? StringView::npos : dash - 1);
}

Char LowerAscii(Char C) { return C >= u'A' && C <= u'Z' ? Char(C + 32) : C; }

bool StartsTextAt(StringView S, size_t I, StringView What) {
  if (S.size() - I < What.size()) return false;
  for (size_t k = 0; k < What.size(); ++k)
    if (LowerAscii(S[I + k]) != What[k]) return false;
  return true;
}

// A date code in tokens: quoted or literal text, runs of one letter, elapsed
// brackets and second fractions.
struct TDateToken {
  enum TKind : uint8_t { dtText, dtRun, dtElapsed, dtFraction } Kind;
  String Text;    // dtText: the format text; dtRun: the run as written
  Char Letter;    // lower-cased letter of a run or of an elapsed bracket
  Integer Count;  // run length, bracket letters, fraction digits
};

std::vector<TDateToken> ScanDateCode(StringView Code) {
  std::vector<TDateToken> tokens;
  auto text = [&](String t) {
    if (!tokens.empty() && tokens.back().Kind == TDateToken::dtText)
      tokens.back().Text += t;
    else
      tokens.push_back({TDateToken::dtText, std::move(t), 0, 0});
  };
  size_t i = 0;
  while (i < Code.size()) {
    const Char c = Code[i];
    const Char l = LowerAscii(c);
    if (c == u'"' || c == u'\'') {
      size_t j = Code.find(c, i + 1);
      if (j == StringView::npos) j = Code.size();
      String t;
      AddQuoted(t, Code.substr(i + 1, j - i - 1));
      text(std::move(t));
      i = j + 1;
    } else if (c == u'\\' && i + 1 < Code.size()) {
      String t;
      AddQuotedChar(t, Code[i + 1]);
      text(std::move(t));
      i += 2;
    } else if (c == u'[' && BracketEnd(Code, i) != StringView::npos) {
      const size_t j = BracketEnd(Code, i);
      const StringView tag = Code.substr(i + 1, j - i - 1);
      const Char first = tag.empty() ? 0 : LowerAscii(tag[0]);
      bool same = !tag.empty();
      for (Char t : tag) same = same && LowerAscii(t) == first;
      if (same && (first == u'h' || first == u'm' || first == u's')) {
        tokens.push_back({TDateToken::dtElapsed, String(), first, Integer(tag.size())});
      } else {
        String t;
        AddQuoted(t, CurrencyOfTag(tag));
        if (!t.empty()) text(std::move(t));
      }
      i = j + 1;
    } else if (l == u'a' && (StartsTextAt(Code, i, u"am/pm") || StartsTextAt(Code, i, u"a/p") ||
                             StartsTextAt(Code, i, u"ampm") || StartsTextAt(Code, i, u"aaa"))) {
      size_t n = StartsTextAt(Code, i, u"am/pm") ? 5 : StartsTextAt(Code, i, u"a/p") ? 3
                 : StartsTextAt(Code, i, u"ampm")  ? 4 : StartsTextAt(Code, i, u"aaaa") ? 4 : 3;
      String run(Code.substr(i, n));
      // "A/P" writes a lower-case letter as spreadsheets show it.
      if (n == 3 && run[1] == u'/') run = u"a/p";
      tokens.push_back({TDateToken::dtRun, std::move(run), u'a', Integer(n)});
      i += n;
    } else if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's' || l == u'e' || l == u'g') {
      size_t j = i;
      while (j < Code.size() && LowerAscii(Code[j]) == l) ++j;
      tokens.push_back({TDateToken::dtRun, String(Code.substr(i, j - i)), l, Integer(j - i)});
      i = j;
      // Digits after "ss." are the fractions of the second.
      if (l == u's' && i + 1 < Code.size() && Code[i] == u'.' && Code[i + 1] == u'0') {
        size_t k = i + 1;
        while (k < Code.size() && Code[k] == u'0') ++k;
        tokens.push_back({TDateToken::dtFraction, String(), u'0', Integer(std::min<size_t>(k - i - 1, 3))});
        i = k;
      }
    } else if (c == u'/' || c == u':') {
      text(String(1, c));
      i += 1;
    } else {
      String t;
      AddQuotedChar(t, c);
      text(std::move(t));
      i += 1;
    }
  }
  return tokens;
}

bool IsHourToken(const TDateToken& T) { return T.Kind != TDateToken::dtText && T.Letter == u'h'; }
bool IsSecondToken(const TDateToken& T) { return T.Kind != TDateToken::dtText && T.Letter == u's'; }

String Padded(Int64 V, Integer Digits) {
  String s = IntToStr(V);
  if (Integer(s.size()) < Digits) s.insert(0, size_t(Digits) - s.size(), u'0');
  return s;
}

}  // namespace

const TFormatSettings& ExcelDefaultFormatSettings() {
  static const TFormatSettings s = [] {
    TFormatSettings f;
    ExcelLocaleSettings(u"en-US", f);
    return f;
  }();
  return s;
}

namespace {

// Names joined by "|"; empty keeps the English names.
struct TExcelLocale {
  const char16_t* Name;
  Char Decimal, Thousand, DateSep;
  const char16_t *ShortDate, *LongDate, *ShortTime, *LongTime, *Currency;
  const char16_t *ShortMonths, *LongMonths, *ShortDays, *LongDays;
};

const TExcelLocale kExcelLocales[] = {
    {u"en-us", u'.', u',', u'/', u"M/d/yyyy", u"dddd, MMMM d, yyyy", u"h:mm AMPM", u"h:mm:ss AMPM", u"$", u"", u"",
     u"", u""},
    {u"en-gb", u'.', u',', u'/', u"dd/MM/yyyy", u"dd MMMM yyyy", u"HH:mm", u"HH:mm:ss", u"\u00A3", u"", u"", u"", u""},
    {u"de-de", u',', u'.', u'.', u"dd/MM/yyyy", u"dddd, d. MMMM yyyy", u"HH:mm", u"HH:mm:ss", u"\u20AC",
     u"Jan|Feb|M\u00E4r|Apr|Mai|Jun|Jul|Aug|Sep|Okt|Nov|Dez",
     u"Januar|Februar|M\u00E4rz|April|Mai|Juni|Juli|August|September|Oktober|November|Dezember",
     u"So|Mo|Di|Mi|Do|Fr|Sa", u"Sonntag|Montag|Dienstag|Mittwoch|Donnerstag|Freitag|Samstag"},
    {u"fr-fr", u',', u'\u00A0', u'/', u"dd/MM/yyyy", u"dddd d MMMM yyyy", u"HH:mm", u"HH:mm:ss", u"\u20AC",
     u"janv.|f\u00E9vr.|mars|avr.|mai|juin|juil.|ao\u00FBt|sept.|oct.|nov.|d\u00E9c.",
     u"janvier|f\u00E9vrier|mars|avril|mai|juin|juillet|ao\u00FBt|septembre|octobre|novembre|d\u00E9cembre",
     u"dim.|lun.|mar.|mer.|jeu.|ven.|sam.", u"dimanche|lundi|mardi|mercredi|jeudi|vendredi|samedi"},
};

void SplitLocaleNames(StringView Joined, String* Names, int Count) {
  if (Joined.empty()) return;
  size_t start = 0;
  for (int i = 0; i < Count; ++i) {
    const size_t bar = std::min(Joined.find(u'|', start), Joined.size());
    Names[i] = String(Joined.substr(start, bar - start));
    start = bar + 1;
  }
}

}  // namespace

bool ExcelLocaleSettings(StringView Name, TFormatSettings& S) {
  S = TFormatSettings();
  const String n = LowerCase(Name);
  for (const TExcelLocale& l : kExcelLocales) {
    if (n != l.Name) continue;
    S.DecimalSeparator = l.Decimal;
    S.ThousandSeparator = l.Thousand;
    S.DateSeparator = l.DateSep;
    S.TimeSeparator = u':';
    S.ShortDateFormat = l.ShortDate;
    S.LongDateFormat = l.LongDate;
    S.ShortTimeFormat = l.ShortTime;
    S.LongTimeFormat = l.LongTime;
    S.CurrencyString = l.Currency;
    S.TimeAMString = u"AM";
    S.TimePMString = u"PM";
    SplitLocaleNames(l.ShortMonths, S.ShortMonthNames, 12);
    SplitLocaleNames(l.LongMonths, S.LongMonthNames, 12);
    SplitLocaleNames(l.ShortDays, S.ShortDayNames, 7);
    SplitLocaleNames(l.LongDays, S.LongDayNames, 7);
    return true;
  }
  return false;
}

String BuiltinFormat(Integer Id, const TFormatSettings& Settings) {
  if (Id == 14) return Settings.ShortDateFormat;
  const TExcelFormatRec* r = FindBuiltinFormat(Id);
  return r ? String(r->FCode) : String();
}

TExcelCellKind BuiltinFormatKind(Integer Id) {
  const TExcelFormatRec* r = FindBuiltinFormat(Id);
  return r ? r->FKind : ekText;
}

bool IsExcelDateCode(StringView Code) {
  // Letters in quotes, after a backslash or in colour and locale tags ("[Red]")
  // are text; an elapsed-time tag ("[h]") is a date token.
  for (size_t i = 0; i < Code.size(); ++i) {
    const Char c = Code[i];
    if (c == u'"' || c == u'\'') {
      const size_t j = Code.find(c, i + 1);
      if (j == StringView::npos) return false;
      i = j;
    } else if (c == u'\\') {
      ++i;
    } else if (c == u'[' && BracketEnd(Code, i) != StringView::npos) {
      const size_t j = BracketEnd(Code, i);
      const StringView tag = Code.substr(i + 1, j - i - 1);
      if (!tag.empty() && tag.find_first_not_of(tag[0]) == StringView::npos &&
          StringView(u"hmsHMS").find(tag[0]) != StringView::npos)
        return true;
      i = j;
    } else if (c == u'_' || c == u'*') {
      ++i;
    } else {
      const Char l = LowerAscii(c);
      if (l == u'y' || l == u'd' || l == u'm' || l == u'h' || l == u's') return true;
    }
  }
  return false;
}

namespace {

// One token of a number section.
struct TNumToken {
  enum TKind : uint8_t { ntText, ntDigit, ntPoint, ntComma, ntExp, ntSlash, ntGeneral, ntAt } Kind;
  Char Ch = 0;   // ntDigit: 0 # ?; ntExp: + or -; ntSlash: unused
  String Text;   // ntText; ntExp: the letter as written
};

bool IsDigitPlaceholder(Char C) { return C == u'0' || C == u'#' || C == u'?'; }

// A number section in tokens. Quoted text and escaped characters keep their
// case; "_x" leaves a blank, "*x" fills nothing; brackets give their currency
// symbol only. Percent signs in the open multiply by 100 each.
std::vector<TNumToken> ScanNumberCode(StringView Code, Integer& Percents) {
  std::vector<TNumToken> t;
  Percents = 0;
  auto text = [&](StringView s) {
    if (!t.empty() && t.back().Kind == TNumToken::ntText)
      t.back().Text += s;
    else
      t.push_back({TNumToken::ntText, 0, String(s)});
  };
  bool point = false, afterSlash = false;
  for (size_t i = 0; i < Code.size();) {
    const Char c = Code[i];
    if (c == u'"') {
      size_t j = Code.find(u'"', i + 1);
      if (j == StringView::npos) j = Code.size();
      text(Code.substr(i + 1, j - i - 1));
      i = j + 1;
    } else if (c == u'\\' || c == u'!') {
      if (i + 1 < Code.size()) text(Code.substr(i + 1, 1));
      i += 2;
    } else if (c == u'_') {
      text(u" ");
      i += 2;
    } else if (c == u'*') {
      i += 2;
    } else if (c == u'[' && BracketEnd(Code, i) != StringView::npos) {
      const size_t j = BracketEnd(Code, i);
      text(CurrencyOfTag(Code.substr(i + 1, j - i - 1)));
      i = j + 1;
    } else if (IsDigitPlaceholder(c)) {
      t.push_back({TNumToken::ntDigit, c, String()});
      ++i;
    } else if (afterSlash && c >= u'1' && c <= u'9') {
      // A fixed denominator.
      size_t j = i;
      while (j < Code.size() && Code[j] >= u'0' && Code[j] <= u'9') ++j;
      t.push_back({TNumToken::ntDigit, u'=', String(Code.substr(i, j - i))});
      i = j;
    } else if (c == u'.' && !point) {
      point = true;
      t.push_back({TNumToken::ntPoint, c, String()});
      ++i;
    } else if (c == u',') {
      t.push_back({TNumToken::ntComma, c, String()});
      ++i;
    } else if (c == u'%') {
      ++Percents;
      text(u"%");
      ++i;
    } else if ((c == u'E' || c == u'e') && i + 1 < Code.size() && (Code[i + 1] == u'+' || Code[i + 1] == u'-')) {
      t.push_back({TNumToken::ntExp, Code[i + 1], String(1, c)});
      i += 2;
    } else if (c == u'/' && !t.empty() && t.back().Kind == TNumToken::ntDigit) {
      t.push_back({TNumToken::ntSlash, c, String()});
      afterSlash = true;
      ++i;
    } else if (c == u'@') {
      t.push_back({TNumToken::ntAt, c, String()});
      ++i;
    } else if ((c == u'G' || c == u'g') && StartsTextAt(Code, i, u"general")) {
      t.push_back({TNumToken::ntGeneral, c, String()});
      i += 7;
    } else {
      text(Code.substr(i, 1));
      ++i;
    }
  }
  return t;
}

// The digits of V (not negative) rounded to Decimals places, halves away from
// zero, from its 15 significant digits as spreadsheets keep them.
void DecimalDigits(Double V, Integer Decimals, String& Int, String& Frac) {
  if (!std::isfinite(V) || V < 0) V = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", V);
  // buf: d.dddddddddddddde[+-]xx
  String digits;
  for (const char* p = buf; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(Char(*p));
  const Integer exp = std::atoi(std::strchr(buf, 'e') + 1);
  // The point lies after digit exp + 1 of digits (negative: zeros before).
  Integer pointAt = exp + 1;
  if (pointAt < 0) {
    digits.insert(0, size_t(-pointAt), u'0');
    pointAt = 0;
  }
  while (Integer(digits.size()) < pointAt + Decimals + 1) digits.push_back(u'0');
  // Round at pointAt + Decimals.
  const Integer keep = pointAt + Decimals;
  const bool up = digits[size_t(keep)] >= u'5';
  digits.resize(size_t(keep));
  if (up) {
    Integer k = keep - 1;
    for (; k >= 0; --k) {
      if (digits[size_t(k)] == u'9') {
        digits[size_t(k)] = u'0';
      } else {
        ++digits[size_t(k)];
        break;
      }
    }
    if (k < 0) {
      digits.insert(0, 1, u'1');
      ++pointAt;
    }
  }
  Int = digits.substr(0, size_t(pointAt));
  Frac = digits.substr(size_t(pointAt));
  size_t nz = Int.find_first_not_of(u'0');
  Int = nz == String::npos ? String() : Int.substr(nz);
}

// V / 10^Exponent without passing through a power that is zero or infinite.
Double ScaledDown(Double V, Integer Exponent) {
  while (Exponent > 300) {
    V /= 1e300;
    Exponent -= 300;
  }
  while (Exponent < -300) {
    V *= 1e300;
    Exponent += 300;
  }
  return V / std::pow(10.0, Exponent);
}

String GroupDigits(const String& Digits, Char Separator) {
  String s;
  for (size_t i = 0; i < Digits.size(); ++i) {
    if (i > 0 && (Digits.size() - i) % 3 == 0 && Separator) s.push_back(Separator);
    s.push_back(Digits[i]);
  }
  return s;
}

// The best fraction of X (0 <= X < 1) whose denominator is at most MaxDen.
void BestFraction(Double X, Int64 MaxDen, Int64& Num, Int64& Den) {
  Int64 p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  Double x = X;
  for (int k = 0; k < 64; ++k) {
    const Double a = std::floor(x);
    if (a > 1e15) break;
    const Int64 ai = Int64(a);
    // Compared before it is formed: a large term times the last denominator
    // would pass 64 bits.
    if (Double(ai) * Double(q1) + Double(q0) > Double(MaxDen)) {
      // The best semiconvergent within the bound, if it beats the last convergent.
      const Int64 m = (MaxDen - q0) / q1;
      const Int64 pm = m * p1 + p0, qm = m * q1 + q0;
      if (qm > 0 && std::fabs(X - Double(pm) / qm) < std::fabs(X - Double(p1) / q1)) {
        p1 = pm;
        q1 = qm;
      }
      break;
    }
    const Int64 p2 = ai * p1 + p0, q2 = ai * q1 + q0;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    if (x - a < 1e-12) break;
    x = 1 / (x - a);
  }
  Num = p1;
  Den = q1 == 0 ? 1 : q1;
}

// Digits placed into a run of placeholders: right-aligned for the integer part
// and numerators (extra digits go before the first), padding by the
// placeholder's kind ("0" a zero, "?" a blank, "#" nothing).
String PlaceRight(const String& Digits, const std::vector<Char>& Holders) {
  String s;
  const Integer n = Integer(Holders.size());
  const Integer d = Integer(Digits.size());
  if (d > n) s += Digits.substr(0, size_t(d - n));
  for (Integer k = 0; k < n; ++k) {
    const Integer from = d - n + k;  // the digit for this placeholder
    if (from >= 0)
      s.push_back(Digits[size_t(from)]);
    else if (Holders[size_t(k)] == u'0')
      s.push_back(u'0');
    else if (Holders[size_t(k)] == u'?')
      s.push_back(u' ');
  }
  return s;
}

}  // namespace

String ExcelGeneral(Double Value, const TFormatSettings& Settings) {
  if (Value == 0) return u"0";
  if (!std::isfinite(Value)) return FormatFloat(u"", Value, Settings);
  const Double a = std::fabs(Value);
  char buf[64];
  // Whole numbers below 2^53 are written exactly.
  if (a < 9007199254740992.0 && a == std::trunc(a)) {
    const auto r = std::to_chars(buf, buf + sizeof buf, int64_t(Value));
    return String(buf, r.ptr);
  }
  // A value with a few exact binary decimals (halves, eighths, ...) is its
  // digits with the point put in.
  static const Double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  for (Integer k = 1; k <= 6 && a < 1e9; ++k) {
    const Double p = a * kPow10[k];
    if (p != std::trunc(p) || std::fma(a, kPow10[k], -p) != 0) continue;
    // Digits from the right, the point after the first k.
    Char out[40];
    Char* e = out + 40;
    Char* b = e;
    uint64_t q = uint64_t(p);
    for (Integer i = 0; i < k; ++i, q /= 10) *--b = Char(u'0' + q % 10);
    *--b = Settings.DecimalSeparator;
    do {
      *--b = Char(u'0' + q % 10);
      q /= 10;
    } while (q != 0);
    if (Value < 0) *--b = u'-';
    return String(b, size_t(e - b));
  }
  // Others to 15 significant digits: the shortest text that reads back as the
  // value is that rounding whenever it has no more digits. Most values of a
  // sheet are written so, in plain decimals.
  if (a >= 1e-5 && a < 1e15) {
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed);
    if (r.ec == std::errc()) {
      Integer significant = 0;
      bool leading = true;
      for (const char* p = buf; p < r.ptr; ++p)
        if (*p >= '0' && *p <= '9' && !(leading && *p == '0')) {
          leading = false;
          ++significant;
        }
      if (significant <= 15) {
        String s(size_t(r.ptr - buf), u'\0');
        for (size_t i = 0; i < s.size(); ++i) s[i] = buf[i] == '.' ? Settings.DecimalSeparator : Char(buf[i]);
        return s;
      }
    }
  }
  String mant;
  Integer exp = 0;
  auto digitsOf = [&](const char* B, const char* E) {
    mant.clear();
    const char* e = std::find(B, E, 'e');
    for (const char* p = B; p < e; ++p)
      if (*p >= '0' && *p <= '9') mant.push_back(Char(*p));
    exp = e < E ? std::atoi(e + 1) : 0;
  };
  const auto r = std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific);
  *r.ptr = 0;
  digitsOf(buf, r.ptr);
  if (mant.size() > 15) {
    const int n = std::snprintf(buf, sizeof buf, "%.14e", a);
    digitsOf(buf, buf + n);
  }
  while (mant.size() > 1 && mant.back() == u'0') mant.pop_back();
  String s = Value < 0 ? u"-" : u"";
  // Scientific notation when that large, or that small.
  if (a >= 9007199254740992.0 || exp < -9 || Integer(mant.size()) - exp - 1 > 20) {
    s += mant.substr(0, 1);
    if (mant.size() > 1) s += String(1, Settings.DecimalSeparator) + mant.substr(1);
    s += exp < 0 ? u"E-" : u"E+";
    String e = IntToStr(exp < 0 ? -exp : exp);
    const size_t width = exp < 0 ? 2 : 3;
    if (e.size() < width) e.insert(0, width - e.size(), u'0');
    return s + e;
  }
  if (exp < 0) {
    s += u"0";
    s.push_back(Settings.DecimalSeparator);
    s.append(size_t(-exp - 1), u'0');
    return s + mant;
  }
  if (Integer(mant.size()) <= exp + 1) return s + mant + String(size_t(exp + 1) - mant.size(), u'0');
  return s + mant.substr(0, size_t(exp + 1)) + String(1, Settings.DecimalSeparator) + mant.substr(size_t(exp + 1));
}

String ExcelFormatNumber(Double Value, StringView Code, const TFormatSettings& Settings) {
  if (Code.size() > 224) throw EConvertError(u"Format string too long");
  Integer percents = 0;
  std::vector<TNumToken> t = ScanNumberCode(Code, percents);
  const bool negative = Value < 0;
  Double v = std::fabs(Value);
  for (Integer k = 0; k < percents && k < 4; ++k) v *= 100;
  if (!std::isfinite(v)) return ExcelGeneral(Value, Settings);

  // Where the number's parts lie.
  Integer point = -1, exp = -1, slash = -1;
  for (Integer i = 0; i < Integer(t.size()); ++i) {
    if (t[size_t(i)].Kind == TNumToken::ntPoint && point < 0 && exp < 0) point = i;
    if (t[size_t(i)].Kind == TNumToken::ntExp && exp < 0) exp = i;
    if (t[size_t(i)].Kind == TNumToken::ntSlash && slash < 0) slash = i;
  }
  const Integer intEnd = point >= 0 ? point : exp >= 0 ? exp : Integer(t.size());
  // Commas: between integer placeholders they group; after the last
  // placeholder before the point (or the end) each scales by a thousand.
  bool group = false;
  Integer scale = 0;
  for (Integer i = 0; i < Integer(t.size()); ++i) {
    if (t[size_t(i)].Kind != TNumToken::ntComma) continue;
    Integer j = i + 1;
    while (j < Integer(t.size()) && t[size_t(j)].Kind == TNumToken::ntComma) ++j;
    const bool digitBefore = i > 0 && (t[size_t(i - 1)].Kind == TNumToken::ntDigit || t[size_t(i - 1)].Kind == TNumToken::ntComma);
    const bool digitAfter = j < Integer(t.size()) && t[size_t(j)].Kind == TNumToken::ntDigit;
    if (digitBefore && digitAfter && i < intEnd)
      group = true;
    else if (digitBefore)
      ++scale;
    else
      t[size_t(i)] = {TNumToken::ntText, 0, u","};
  }
  for (Integer k = 0; k < scale && k < 6; ++k) v /= 1000;

  const String sep = group && Settings.ThousandSeparator ? String(1, Settings.ThousandSeparator) : String();

  String out;
  if (slash >= 0) {
    // Fraction: [integer placeholders] text numerator / denominator.
    Integer numStart = slash;
    while (numStart > 0 && t[size_t(numStart - 1)].Kind == TNumToken::ntDigit) --numStart;
    std::vector<Char> intHolders, numHolders, denHolders;
    Int64 fixedDen = 0;
    for (Integer i = 0; i < numStart; ++i)
      if (t[size_t(i)].Kind == TNumToken::ntDigit) intHolders.push_back(t[size_t(i)].Ch);
    for (Integer i = numStart; i < slash; ++i) numHolders.push_back(t[size_t(i)].Ch);
    Integer denEnd = slash + 1;
    for (; denEnd < Integer(t.size()) && t[size_t(denEnd)].Kind == TNumToken::ntDigit; ++denEnd) {
      if (t[size_t(denEnd)].Ch == u'=')
        fixedDen = std::min<Int64>(StrToInt64Def(t[size_t(denEnd)].Text, 1), 1000000000);
      else
        denHolders.push_back(t[size_t(denEnd)].Ch);
    }
    // Fractions of numbers that large have no digits to show, nor do numerators
    // that large (a whole number over a big denominator, below).
    if (v >= 1e15) return ExcelGeneral(Value, Settings);
    const bool hasInt = !intHolders.empty();
    Double whole = hasInt ? std::floor(v) : 0;
    const Double frac = v - whole;
    Int64 num = 0, den = 1;
    if (fixedDen > 0) {
      den = fixedDen;
      // Halves round down, as spreadsheets show them.
      const Double n = std::ceil(frac * Double(den) - 0.5);
      if (n >= 1e15) return ExcelGeneral(Value, Settings);
      num = Int64(n);
    } else {
      Int64 maxDen = 1;
      for (size_t k = 0; k < std::min<size_t>(denHolders.size(), 9); ++k) maxDen *= 10;
      if (!hasInt && v >= 1) {
        // An improper fraction when the code has no integer part: the whole
        // number goes into the numerator of the fractional part's fraction.
        Int64 n2 = 0, d2 = 1;
        BestFraction(frac - std::floor(frac), std::max<Int64>(maxDen - 1, 1), n2, d2);
        const Double n = std::floor(v) * Double(d2) + Double(n2);
        if (n >= 1e15) return ExcelGeneral(Value, Settings);
        den = d2;
        num = Int64(n);
      } else {
        BestFraction(frac, std::max<Int64>(maxDen - 1, 1), num, den);
      }
    }
    if (hasInt && num >= den && den > 0) {
      whole += 1;
      num = 0;
    }
    const bool showFraction = num != 0 || !hasInt;
    String wholeText = whole >= 1 ? IntToStr(Int64(whole)) : String();
    if (hasInt && wholeText.empty() && !showFraction) wholeText = u"0";
    const bool wholeShown =
        !wholeText.empty() || std::any_of(intHolders.begin(), intHolders.end(), [](Char c) { return c != u'#'; });
    String numText = PlaceRight(num ? IntToStr(num) : String(u"0"), numHolders);
    String denText = fixedDen > 0 ? IntToStr(den) : IntToStr(den);
    if (fixedDen == 0 && denText.size() < denHolders.size()) {
      // The denominator is aligned left: its missing digits pad after it.
      for (size_t k = denText.size(); k < denHolders.size(); ++k)
        if (denHolders[k] != u'#') denText.push_back(u' ');
    }
    // A whole number leaves blanks where the fraction would stand, as wide as
    // its "?" placeholders (a fixed denominator takes none).
    const bool blanks = std::count(numHolders.begin(), numHolders.end(), u'?') +
                            std::count(denHolders.begin(), denHolders.end(), u'?') > 0;
    auto hidden = [&](const std::vector<Char>& Holders) {
      return String(size_t(std::count(Holders.begin(), Holders.end(), u'?')), u' ');
    };
    bool intDone = false;
    for (Integer i = 0; i < Integer(t.size()); ++i) {
      const TNumToken& k = t[size_t(i)];
      if (i < numStart) {
        if (k.Kind == TNumToken::ntDigit) {
          if (!intDone) out += PlaceRight(GroupDigits(wholeText, sep.empty() ? 0 : sep[0]), intHolders);
          intDone = true;
        } else if (k.Kind == TNumToken::ntText) {
          // The text between the whole part and the fraction stands when both
          // do; otherwise it is blank where "?" placeholders pad, else gone.
          if ((showFraction && wholeShown) || intHolders.empty())
            out += k.Text;
          else if (blanks)
            out += String(k.Text.size(), u' ');
        }
      } else if (i == numStart) {
        out += showFraction ? numText : hidden(numHolders);
      } else if (i == slash) {
        out += showFraction ? u"/" : blanks ? u" " : u"";
      } else if (i == slash + 1) {
        out += showFraction ? denText : fixedDen > 0 ? String() : hidden(denHolders);
      } else if (i >= denEnd && k.Kind == TNumToken::ntText) {
        out += k.Text;
      }
    }
    return negative && (num != 0 || whole != 0) ? u"-" + out : out;
  }

  // Decimal places and the exponent.
  std::vector<Char> intHolders, fracHolders, expHolders;
  for (Integer i = 0; i < Integer(t.size()); ++i) {
    if (t[size_t(i)].Kind != TNumToken::ntDigit) continue;
    if (exp >= 0 && i > exp)
      expHolders.push_back(t[size_t(i)].Ch);
    else if (i < intEnd)
      intHolders.push_back(t[size_t(i)].Ch);
    else
      fracHolders.push_back(t[size_t(i)].Ch);
  }
  const Integer decimals = std::min<Integer>(Integer(fracHolders.size()), 30);
  Integer exponent = 0;
  if (exp >= 0 && v != 0) {
    const Integer n = std::max<Integer>(1, Integer(intHolders.size()));
    // "##0.0E+0" keeps the exponent a multiple of the integer placeholders.
    const bool engineering = n > 1;
    const Integer e10 = Integer(std::floor(std::log10(v)));
    // Otherwise one digit before the point, the integer zeros padding it.
    exponent = engineering ? Integer(std::floor(Double(e10) / n)) * n : e10;
    String i1, f1;
    DecimalDigits(ScaledDown(v, exponent), decimals, i1, f1);
    // Rounding may carry the mantissa past its digits.
    if (Integer(i1.size()) > (engineering ? n : 1)) exponent += engineering ? n : 1;
  }
  String intDigits, fracDigits;
  DecimalDigits(exp >= 0 ? ScaledDown(v, exponent) : v, decimals, intDigits, fracDigits);
  bool general = false;
  for (const TNumToken& k : t) general = general || k.Kind == TNumToken::ntGeneral;
  const bool zero = general ? v == 0 : intDigits.empty() && fracDigits.find_first_not_of(u'0') == String::npos;
  // Optional decimals drop their trailing zeros ("?" keeps a blank).
  size_t keepFrac = fracDigits.size();
  while (keepFrac > 0 && fracDigits[keepFrac - 1] == u'0' && fracHolders[keepFrac - 1] != u'0') --keepFrac;
  // What each integer placeholder writes: digits right-aligned, the extra
  // leading digits (or all of them, grouped) at the first.
  std::vector<String> intOut(intHolders.size());
  if (!intHolders.empty()) {
    if (!sep.empty()) {
      const Integer minimum = Integer(std::count(intHolders.begin(), intHolders.end(), u'0'));
      String digits = intDigits;
      if (Integer(digits.size()) < minimum) digits.insert(0, size_t(minimum) - digits.size(), u'0');
      intOut[0] = GroupDigits(digits, sep[0]);
    } else {
      const Integer n = Integer(intHolders.size()), d = Integer(intDigits.size());
      if (d > n) intOut[0] = intDigits.substr(0, size_t(d - n));
      for (Integer k = 0; k < n; ++k) {
        const Integer from = d - n + k;
        if (from >= 0)
          intOut[size_t(k)].push_back(intDigits[size_t(from)]);
        else if (intHolders[size_t(k)] == u'0')
          intOut[size_t(k)].push_back(u'0');
        else if (intHolders[size_t(k)] == u'?')
          intOut[size_t(k)].push_back(u' ');
      }
    }
  }

  Integer intAt = 0, fracAt = 0, expAt = 0;
  String expDigits = IntToStr(exponent < 0 ? -exponent : exponent);
  for (Integer i = 0; i < Integer(t.size()); ++i) {
    const TNumToken& k = t[size_t(i)];
    switch (k.Kind) {
      case TNumToken::ntText: out += k.Text; break;
      case TNumToken::ntAt: break;
      case TNumToken::ntComma: break;
      case TNumToken::ntSlash: out += u"/"; break;
      case TNumToken::ntGeneral: out += ExcelGeneral(v, Settings); break;
      case TNumToken::ntPoint:
        // Without decimals to show, optional ones leave no point either.
        if (keepFrac > 0 || std::any_of(fracHolders.begin(), fracHolders.end(), [](Char c) { return c != u'#'; }))
          out.push_back(Settings.DecimalSeparator);
        break;
      case TNumToken::ntExp:
        out += k.Text;
        if (exponent < 0)
          out += u"-";
        else if (k.Ch == u'+')
          out += u"+";
        if (expDigits.size() < expHolders.size()) expDigits.insert(0, expHolders.size() - expDigits.size(), u'0');
        break;
      case TNumToken::ntDigit:
        if (exp >= 0 && i > exp) {
          if (expAt++ == 0) out += expDigits;
        } else if (i < intEnd) {
          if (size_t(intAt) < intOut.size()) out += intOut[size_t(intAt++)];
        } else {
          const size_t at = size_t(fracAt++);
          if (at < keepFrac)
            out.push_back(fracDigits[at]);
          else if (k.Ch == u'?')
            out.push_back(u' ');
        }
        break;
    }
  }
  return negative && !zero ? u"-" + out : out;
}

String ExcelFormatDate(Double Value, StringView Code, const TFormatSettings& Settings) {
  // Serials outside years 1 to 9999 name no date.
  if (!(Value >= -693593.0 && Value < 2958466.0)) return FormatFloat(u"", Value, Settings);
  // The system's long date and long time formats.
  if (Code.find(u"[$-F800]") != StringView::npos || Code.find(u"[$-f800]") != StringView::npos)
    return FormatDateTime(Settings.LongDateFormat, std::floor(Value), Settings);
  if (Code.find(u"[$-F400]") != StringView::npos || Code.find(u"[$-f400]") != StringView::npos)
    return FormatDateTime(Settings.LongTimeFormat, Value - std::floor(Value), Settings);
  std::vector<TDateToken> tokens = ScanDateCode(Code);
  // Elapsed time counts the magnitude and shows the sign in front.
  if (Value < 0)
    for (const TDateToken& t : tokens)
      if (t.Kind == TDateToken::dtElapsed) return u"-" + ExcelFormatDate(-Value, Code, Settings);
  // Fractions of a second are rounded to the digits shown, and so are the
  // seconds of elapsed time; the seconds of a clock are cut.
  Int64 unit = 1;
  bool elapsed = false, seconds = false;
  for (const TDateToken& t : tokens) {
    elapsed = elapsed || t.Kind == TDateToken::dtElapsed;
    seconds = seconds || (t.Kind != TDateToken::dtText && t.Letter == u's');
  }
  if (elapsed && seconds) unit = 1000;
  for (const TDateToken& t : tokens)
    if (t.Kind == TDateToken::dtFraction) unit = t.Count >= 3 ? 1 : t.Count == 2 ? 10 : 100;
  const Int64 totalMs = Int64(std::llround(Value * 86400000.0 / Double(unit))) * unit;
  const Int64 dayMs = Int64(86400000);
  const Int64 day = totalMs >= 0 ? totalMs / dayMs : -((-totalMs + dayMs - 1) / dayMs);
  const Int64 msOfDay = totalMs - day * dayMs;
  // A serial before 1899-12-30 counts its time forward from the midnight before
  // it, where the date value of the formatter keeps the day's sign on the time.
  const Double v = day >= 0 ? Double(day) + Double(msOfDay) / dayMs : Double(day) - Double(msOfDay) / dayMs;
  String f;
  for (size_t t = 0; t < tokens.size(); ++t) {
    const TDateToken& k = tokens[t];
    switch (k.Kind) {
      case TDateToken::dtText:
        f += k.Text;
        break;
      case TDateToken::dtElapsed: {
        const Int64 seconds = totalMs / 1000;
        const Int64 n = k.Letter == u'h' ? seconds / 3600 : k.Letter == u'm' ? seconds / 60 : seconds;
        AddQuoted(f, Padded(n, k.Count));
        break;
      }
      case TDateToken::dtFraction: {
        const Int64 ms = msOfDay % 1000;
        Int64 digits = ms;
        for (Integer d = k.Count; d < 3; ++d) digits /= 10;
        AddQuoted(f, String(1, Settings.DecimalSeparator) + Padded(digits, k.Count));
        break;
      }
      case TDateToken::dtRun: {
        // The calendar is the Gregorian one: the year of the era is the year
        // and the era has no name.
        if (k.Letter == u'e') {
          f += u"yyyy";
          break;
        }
        if (k.Letter == u'g') break;
        if (k.Letter == u'a' && k.Text.size() >= 3 && LowerAscii(k.Text[1]) == u'a') {
          f += k.Count == 3 ? u"ddd" : u"dddd";
          break;
        }
        // The renderer's tokens for spreadsheet runs of each length.
        if (k.Letter == u'y') {
          f += k.Count <= 2 ? u"yy" : u"yyyy";
          break;
        }
        if (k.Letter == u'd') {
          f += String(size_t(std::min<Integer>(k.Count, 4)), u'd');
          break;
        }
        if (k.Letter == u'h' || k.Letter == u's') {
          f += String(size_t(std::min<Integer>(k.Count, 2)), k.Letter);
          break;
        }
        if (k.Letter != u'm') {
          f += k.Text;
          break;
        }
        // Minutes when an hour comes before or seconds after, with only text
        // between; a month otherwise.
        bool minutes = false;
        for (size_t p = t; p-- > 0;) {
          if (tokens[p].Kind == TDateToken::dtText) continue;
          minutes = IsHourToken(tokens[p]);
          break;
        }
        for (size_t p = t + 1; !minutes && p < tokens.size(); ++p) {
          if (tokens[p].Kind == TDateToken::dtText) continue;
          minutes = IsSecondToken(tokens[p]);
          break;
        }
        if (minutes) {
          f += k.Count >= 2 ? u"nn" : u"n";
        } else if (k.Count >= 5) {
          // "mmmmm": the month's first letter.
          Word y, mo, d;
          DecodeDate(std::floor(Value), y, mo, d);
          const String name = Settings.LongMonthNames[std::clamp<Integer>(mo, 1, 12) - 1];
          AddQuoted(f, name.substr(0, 1));
        } else {
          f += String(size_t(k.Count), u'm');
        }
        break;
      }
    }
  }
  // The date formatter reads an empty format as "c".
  if (f.empty()) return String();
  return FormatDateTime(f, v, Settings);
}

String ExcelPlainNumber(Double Value, const TFormatSettings& Settings) {
  // Most cell values are whole or have a few binary decimals: when a hundred
  // times the value is exact, its rounding to hundredths is exact too and needs
  // no general renderer.
  const Double p = Value * 100;
  if (std::fabs(Value) < 1e13 && std::fma(Value, 100, -p) == 0 && p * 2 == std::trunc(p * 2)) {
    const int64_t q = int64_t(std::fabs(p) + 0.5);  // halves away from zero
    if (q != 0) {
      Char buf[32];
      Char* e = buf + 32;
      Char* b = e;
      const int64_t frac = q % 100;
      if (frac != 0) {
        if (frac % 10 != 0) *--b = Char(u'0' + frac % 10);
        *--b = Char(u'0' + frac / 10);
        *--b = Settings.DecimalSeparator;
      }
      int64_t whole = q / 100;
      do {
        *--b = Char(u'0' + whole % 10);
        whole /= 10;
      } while (whole != 0);
      if (Value < 0) *--b = u'-';
      return String(b, size_t(e - b));
    }
  }
  return FormatFloat(u"0.##", Value, Settings);
}

TExcelNumberFormat ExcelBuiltinNumberFormat(Integer FormatId, bool LowerCode, const TFormatSettings& Settings) {
  TExcelNumberFormat f;
  f.FCode = BuiltinFormat(FormatId, Settings);
  if (LowerCode) f.FCode = AnsiLowerCase(f.FCode);
  f.FKind = FormatId <= 70 ? BuiltinFormatKind(FormatId) : ekText;
  f.FPercent = f.FCode.find(u'%') != String::npos;
  f.FDate = !f.FCode.empty() && IsExcelDateCode(f.FCode);
  return f;
}

void ExcelApplyNumberFormat(TExcelCell& Cell, Double Value, const TExcelNumberFormat& Format,
                            const TFormatSettings& Settings) {
  // A value keeps a number's kind under a code the table has no kind for.
  Cell.FKind = Format.FKind == ekText ? ekNumber : Format.FKind;
  Cell.FValue = Format.FPercent ? Value * 100 : Value;
  Cell.FText = ExcelFormatCode(Value, Format.FCode, Settings);
}

String ExcelFormatCellValue(TExcelCell& Cell, Double Value, bool HasXF, Integer FormatId, bool LowerCode,
                            TExcelCellKind Kind, const TFormatSettings& Settings) {
  if (!HasXF) {
    Cell.FKind = Kind;
    Cell.FValue = Value;
    Cell.FText = ExcelGeneral(Value, Settings);
    return String();
  }
  const TExcelNumberFormat f = ExcelBuiltinNumberFormat(FormatId, LowerCode, Settings);
  ExcelApplyNumberFormat(Cell, Value, f, Settings);
  return f.FCode;
}

std::vector<String> ExcelCodeSections(StringView Code) {
  std::vector<String> sections(1);
  for (size_t i = 0; i < Code.size(); ++i) {
    const Char c = Code[i];
    if (c == u'"') {
      size_t j = Code.find(u'"', i + 1);
      if (j == StringView::npos) j = Code.size() - 1;
      sections.back().append(Code.substr(i, j - i + 1));
      i = j;
    } else if ((c == u'\\' || c == u'_' || c == u'*') && i + 1 < Code.size()) {
      sections.back().append(Code.substr(i, 2));
      ++i;
    } else if (c == u'[' && BracketEnd(Code, i) != StringView::npos) {
      const size_t j = BracketEnd(Code, i);
      sections.back().append(Code.substr(i, j - i + 1));
      i = j;
    } else if (c == u';') {
      sections.emplace_back();
    } else {
      sections.back().push_back(c);
    }
  }
  return sections;
}

namespace {

// Whether a section holds the text placeholder "@" outside quotes.
bool HasTextPlaceholder(StringView Section) {
  for (size_t i = 0; i < Section.size(); ++i) {
    if (Section[i] == u'"') {
      const size_t j = Section.find(u'"', i + 1);
      if (j == StringView::npos) return false;
      i = j;
    } else if (Section[i] == u'\\' || Section[i] == u'_' || Section[i] == u'*') {
      ++i;
    } else if (Section[i] == u'@') {
      return true;
    }
  }
  return false;
}

// The condition of a section ("[>=1000]"); false when it has none.
bool SectionCondition(StringView Section, String& Op, Double& Limit) {
  for (size_t i = 0; i < Section.size(); ++i) {
    if (Section[i] == u'"') {
      const size_t j = Section.find(u'"', i + 1);
      if (j == StringView::npos) return false;
      i = j;
    } else if (Section[i] == u'\\') {
      ++i;
    } else if (Section[i] == u'[') {
      const size_t j = BracketEnd(Section, i);
      if (j == StringView::npos) return false;
      const StringView tag = Section.substr(i + 1, j - i - 1);
      size_t n = 0;
      while (n < tag.size() && (tag[n] == u'<' || tag[n] == u'>' || tag[n] == u'=')) ++n;
      if (n > 0 && n <= 2) {
        Op = String(tag.substr(0, n));
        Extended v = 0;
        if (!TryStrToFloat(String(tag.substr(n)), v, ExcelDefaultFormatSettings())) return false;
        Limit = v;
        return true;
      }
      i = j;
    }
  }
  return false;
}

bool Meets(Double V, const String& Op, Double Limit) {
  if (Op == u"<") return V < Limit;
  if (Op == u">") return V > Limit;
  if (Op == u"=") return V == Limit;
  if (Op == u"<=") return V <= Limit;
  if (Op == u">=") return V >= Limit;
  if (Op == u"<>") return V != Limit;
  return false;
}

// A section's rendering of a value it shows with its own sign or without one.
String RenderSection(Double Value, const String& Section, const TFormatSettings& Settings) {
  if (IsExcelDateCode(Section)) return ExcelFormatDate(Value, Section, Settings);
  return ExcelFormatNumber(Value, Section, Settings);
}

}  // namespace

String ExcelFormatCode(Double Value, StringView Code, const TFormatSettings& Settings) {
  // NaN is neither above, below nor equal to zero, so no section is its own
  // (a damaged file's number record can hold one).
  if (Code.empty() || std::isnan(Value)) return ExcelGeneral(Value, Settings);
  std::vector<String> sections = ExcelCodeSections(Code);
  // A fourth section, and any that holds "@", is for text only; a code of text
  // sections alone shows a number as General.
  if (sections.size() > 3) sections.resize(3);
  while (sections.size() > 1 && HasTextPlaceholder(sections.back())) sections.pop_back();
  if (HasTextPlaceholder(sections[0])) return ExcelGeneral(Value, Settings);
  String op1, op2;
  Double lim1 = 0, lim2 = 0;
  const bool c1 = SectionCondition(sections[0], op1, lim1);
  const bool c2 = sections.size() > 1 && SectionCondition(sections[1], op2, lim2);
  if (c1 || c2) {
    // Conditions choose the section; the value keeps its sign.
    const String* pick = nullptr;
    if (c1 && Meets(Value, op1, lim1))
      pick = &sections[0];
    else if (c2 && Meets(Value, op2, lim2))
      pick = &sections[1];
    else if (!c1)
      pick = &sections[0];
    else if (!c2 && sections.size() > 1)
      pick = &sections[1];
    else if (sections.size() > 2)
      pick = &sections[2];
    if (!pick) return ExcelGeneral(Value, Settings);
    // The value keeps its sign only in a first section whose condition does
    // not itself say "below zero"; the others write it their own way.
    const bool signed_ = pick == &sections[0] && !(c1 && (op1 == u"<" || op1 == u"<=") && lim1 <= 0);
    return RenderSection(signed_ ? Value : std::fabs(Value), *pick, Settings);
  }
  if (sections.size() == 1 || (Value > 0 || (Value == 0 && sections.size() < 3)))
    return RenderSection(Value, sections[0], Settings);
  if (Value < 0) {
    // The negative section writes the sign its own way, "(1,234)" say.
    return RenderSection(-Value, sections[1], Settings);
  }
  return RenderSection(Value, sections[2], Settings);
}

String ExcelFormatText(const String& Text, StringView Code) {
  std::vector<String> sections = ExcelCodeSections(Code);
  // The section with "@", else a fourth section of literal text.
  String section;
  bool found = false;
  for (const String& s : sections)
    if (HasTextPlaceholder(s)) {
      section = s;
      found = true;
      break;
    }
  if (!found && sections.size() > 3) {
    section = sections[3];
    found = true;
  }
  if (!found) return Text;
  String out;
  for (size_t i = 0; i < section.size(); ++i) {
    const Char c = section[i];
    if (c == u'"') {
      size_t j = section.find(u'"', i + 1);
      if (j == String::npos) j = section.size();
      out.append(section, i + 1, j - i - 1);
      i = j;
    } else if (c == u'\\') {
      if (i + 1 < section.size()) out.push_back(section[++i]);
    } else if (c == u'_') {
      out.push_back(u' ');
      ++i;
    } else if (c == u'*') {
      ++i;
    } else if (c == u'[') {
      const size_t j = section.find(u']', i);
      if (j == String::npos) break;
      out += CurrencyOfTag(StringView(section).substr(i + 1, j - i - 1));
      i = j;
    } else if (c == u'@') {
      out += Text;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

Double ExcelRKValue(Cardinal RK) {
  Double v;
  if (RK & 2) {
    v = Double(int32_t(RK) >> 2);
  } else {
    const uint64_t bits = uint64_t(RK & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (RK & 1) ? v / 100 : v;
}

String ExcelErrorText(Byte Code) {
  switch (Code) {
    case 0x00: return u"#NULL!";
    case 0x07: return u"#DIV/0!";
    case 0x0F: return u"#VALUE!";
    case 0x17: return u"#REF!";
    case 0x1D: return u"#NAME?";
    case 0x24: return u"#NUM!";
    case 0x2A: return u"#N/A";
    case 0x2B: return u"#GETTING_DATA";
    default: return String();
  }
}
