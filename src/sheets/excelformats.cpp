#include "sheets/excelformats.h"

#include <algorithm>
#include <cmath>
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
      tokens.push_back({TDateToken::dtRun, String(Code.substr(i, n)), u'a', Integer(n)});
      i += n;
    } else if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's' || l == u'e' || l == u'g' ||
               l == u'n' || l == u'z' || l == u't' || l == u'c') {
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
    } else if (c == u'y' || c == u'd' || c == u'm') {
      return true;
    }
  }
  return false;
}

String ExcelFormatNumber(Double Value, StringView Code, const TFormatSettings& Settings) {
  if (Code.size() > 224) throw EConvertError(u"Format string too long");
  if (!Code.empty() && Code[0] == u';') return FormatFloat(u"", Value, Settings);
  if (LowerCase(Trim(Code)) == u"general") return FormatFloat(u"", Value, Settings);
  String code;
  code.reserve(Code.size());
  for (size_t i = 0; i < Code.size();) {
    const Char c = Code[i];
    if (c == u'"' || c == u'\'') {
      size_t j = Code.find(c, i + 1);
      j = j == StringView::npos ? Code.size() : j + 1;
      code.append(Code.substr(i, j - i));
      i = j;
    } else if (c == u'\\' && i + 1 < Code.size()) {
      AddQuotedChar(code, Code[i + 1]);
      i += 2;
    } else if (c == u'[' && BracketEnd(Code, i) != StringView::npos) {
      // Colours, conditions and locales shape nothing here; a currency tag
      // leaves its symbol.
      const size_t j = BracketEnd(Code, i);
      AddQuoted(code, CurrencyOfTag(Code.substr(i + 1, j - i - 1)));
      i = j + 1;
    } else {
      code.push_back(c);
      ++i;
    }
  }
  if (code.size() > 224) return FormatFloat(u"", Value, Settings);
  return FormatFloat(code, Value, Settings);
}

String ExcelFormatDate(Double Value, StringView Code, const TFormatSettings& Settings) {
  // Serials outside years 1 to 9999 name no date.
  if (!(Value >= -693593.0 && Value < 2958466.0)) return FormatFloat(u"", Value, Settings);
  std::vector<TDateToken> tokens = ScanDateCode(Code);
  // Elapsed time counts the magnitude and shows the sign in front.
  if (Value < 0)
    for (const TDateToken& t : tokens)
      if (t.Kind == TDateToken::dtElapsed) return u"-" + ExcelFormatDate(-Value, Code, Settings);
  // The clock counts whole milliseconds; seconds and their fractions are cut,
  // not rounded, as spreadsheets show them.
  const Int64 totalMs = Int64(std::llround(Value * 86400000.0));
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
        if (minutes)
          f += k.Count >= 2 ? u"nn" : u"n";
        else
          f += k.Text;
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
  Cell.FKind = Format.FKind;
  Cell.FValue = Value;
  if (Format.FCode.empty()) {
    Cell.FText = ExcelPlainNumber(Value, Settings);
    return;
  }
  const Double v = Format.FPercent ? Value * 100 : Value;
  Cell.FText = Format.FDate ? ExcelFormatDate(v, Format.FCode, Settings) : ExcelFormatNumber(v, Format.FCode, Settings);
  Cell.FValue = v;
}

String ExcelFormatCellValue(TExcelCell& Cell, Double Value, bool HasXF, Integer FormatId, bool LowerCode,
                            TExcelCellKind Kind, const TFormatSettings& Settings) {
  if (!HasXF) {
    Cell.FKind = Kind;
    Cell.FValue = Value;
    Cell.FText = ExcelPlainNumber(Value, Settings);
    return String();
  }
  const TExcelNumberFormat f = ExcelBuiltinNumberFormat(FormatId, LowerCode, Settings);
  ExcelApplyNumberFormat(Cell, Value, f, Settings);
  return f.FCode;
}

String ExcelFormatCode(Double Value, String Code, const TFormatSettings& Settings) {
  Code.erase(std::remove(Code.begin(), Code.end(), u'\\'), Code.end());
  if (Code.empty()) return FormatFloat(u"0.##", Value, Settings);
  Double x = Value;
  if (Code.find(u'%') != String::npos) x *= 100;
  if (Code.find(u';') != String::npos) {
    std::vector<String> sections;
    size_t start = 0;
    for (size_t i = 0; i <= Code.size(); ++i)
      if (i == Code.size() || Code[i] == u';') {
        if (i < Code.size() || i > start) sections.push_back(Code.substr(start, i - start));
        start = i + 1;
      }
    size_t pick = 0;
    if (sections.size() >= 3)
      pick = x > 0 ? 0 : x < 0 ? 1 : 2;
    else
      pick = x >= 0 ? 0 : 1;
    if (pick < sections.size()) {
      Code = sections[pick];
      // The negative section writes the sign its own way, "(1,234)" say: the
      // renderer must not add a minus to it.
      if (pick == 1) x = -x;
    } else {
      // A single section before a trailing ";" has no negative form: the value
      // keeps its sign in the first.
      Code = sections[0];
    }
  }
  std::replace(Code.begin(), Code.end(), u'?', u'#');
  Code = AnsiLowerCase(Code);
  for (size_t p; (p = Code.find(u"[$$-409]")) != String::npos;) Code.replace(p, 8, u"$ ");
  for (Char mark : {u'*', u'_'})
    for (size_t p; (p = Code.find(mark)) != String::npos;) Code.erase(p, std::min<size_t>(2, Code.size() - p));
  if (IsExcelDateCode(Code)) return ExcelFormatDate(x, Code, Settings);
  return ExcelFormatNumber(x, Code, Settings);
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
