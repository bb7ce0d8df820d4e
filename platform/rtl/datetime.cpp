/*
 * Encodes, decodes, formats and reads dates held as a double: whole days from 1899-12-30 plus the
 * time as a fraction of a day. Decoding goes through Split, which rounds to milliseconds, and then
 * through integer calendar arithmetic; year 0 is the sign of a value that cannot be decoded.
 * Formatting collects the decoded fields once and lets TDateFormatter interpret the format
 * letters. Reading moves a TScanner over the text, with the field order taken from the short date
 * format. The Try functions report bad text by false, and the StrTo functions turn that into
 * EConvertError.
 */
#include "rtl/datetime.h"

#include <cmath>
#include <ctime>

#include "rtl/sysutils.h"

const TFormatSettings& FormatSettings() {
  static const TFormatSettings fs;
  return fs;
}

namespace {

constexpr Word kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
// Whole days of years 1..9999, relative to 1899-12-30.
constexpr double kMinDate = -693593.0;
constexpr double kMaxDate = 2958466.0;

// A date split by Split. msec is a magnitude even before 1899-12-30: -1.25 gives days -1 and msec
// 21600000, which is 06:00 of day -1. While valid is false both numbers are 0.
struct TStamp {
  Int64 days = 0;  // since 1899-12-30
  Int64 msec = 0;  // of the day
  bool valid = false;
};

// Rounds to the nearest millisecond (halves away from zero), then splits into
// whole days (toward zero) and the milliseconds of the day.
TStamp Split(TDateTime dt) {
  TStamp t;
  // Written as a negated test so that a NaN, for which both comparisons are false, is refused too.
  // The limits also keep the conversion to Int64 in range.
  if (!(dt >= kMinDate - 1 && dt <= kMaxDate + 1)) return t;
  const double x = dt * MSecsPerDay;
  // Rounding comes before the split so that it can carry: a time less than half a millisecond
  // before midnight becomes the next day at 0, not millisecond 86400000 of the old day.
  const Int64 ms = static_cast<Int64>(x < 0 ? x - 0.5 : x + 0.5);
  t.days = ms / MSecsPerDay;
  t.msec = (ms < 0 ? -ms : ms) % MSecsPerDay;
  t.valid = true;
  return t;
}

// Civil date of a day count since 1970-01-01.
void CivilFromDays(Int64 z, int& y, unsigned& m, unsigned& d) {
  // Moves the origin to 0000-03-01. With years starting in March the leap day is the last day of a
  // year, so month lengths need no leap test. Day 0 becomes 719468: era 4, day 135080 of the era,
  // year 369 of it, day 306 of that year, which comes out as 1970-01-01.
  z += 719468;
  // An era is 400 years or 146097 days. The adjustment for negative z makes the division round
  // down, which keeps doe within 0..146096.
  const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days gathered so far, so that the division by 365 gives the year of the
  // era, 0..399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const Int64 yy = static_cast<Int64>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March as 0, and each five of them span 153 days. Day 306 gives 1532 /
  // 153 = 10, January, and (153 * 10 + 2) / 5 = 306 days lie before it, so the day is 1.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year that began the March before, so the civil year is one
  // higher.
  y = static_cast<int>(yy + (m <= 2));
}

// The inverse of CivilFromDays, with the same March-based years. It does not check the date;
// TryEncodeDate does that before calling.
Int64 DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const Int64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<Int64>(doe) - 719468;
}

void DecodeStamp(const TStamp& t, Word& year, Word& month, Word& day) {
  const Int64 days = t.days;
  // Sets all three fields to 0 for a stamp that is invalid or out of range; DecodeDateFully and
  // IncMonth recognize this by year 0.
  if (!t.valid || days < kMinDate || days > kMaxDate) {
    year = month = day = 0;
    return;
  }
  int y;
  unsigned m, d;
  CivilFromDays(days - UnixDateDelta, y, m, d);
  year = static_cast<Word>(y);
  month = static_cast<Word>(m);
  day = static_cast<Word>(d);
}

}  // namespace

bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Word DaysInAMonth(Word year, Word month) {
  // No day fits into 0 days, and the test keeps the index below within the table.
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year)][month - 1];
}

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInAMonth(year, month))
    return false;
  // DaysFromCivil counts from 1970, so the offset moves the count to the 1899-12-30 origin. On
  // failure date is left untouched.
  date = static_cast<double>(DaysFromCivil(year, month, day) + UnixDateDelta);
  return true;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
  // Neither 24:00 nor second 60 is accepted. The result lies in [0, 1): 06:00 is 21600000 /
  // 86400000 = 0.25.
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError(u"Invalid argument to date encode");
  return d;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError(u"Invalid argument to time encode");
  return t;
}

void DecodeDate(TDateTime date, Word& year, Word& month, Word& day) {
  DecodeStamp(Split(date), year, month, day);
}

void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec) {
  // A value outside the range gives an empty stamp, and so 00:00:00.000 and no error.
  const TStamp t = Split(time);
  Int64 ms = t.msec;
  msec = static_cast<Word>(ms % 1000);
  ms /= 1000;
  sec = static_cast<Word>(ms % 60);
  ms /= 60;
  min = static_cast<Word>(ms % 60);
  hour = static_cast<Word>(ms / 60);
}

// Returns whether the year is a leap year, not whether decoding worked: false with dow 0 means
// failure, false with another dow an ordinary year.
bool DecodeDateFully(TDateTime date, Word& year, Word& month, Word& day, Word& dow) {
  const TStamp t = Split(date);
  DecodeStamp(t, year, month, day);
  if (year == 0) {
    dow = 0;
    return false;
  }
  // 1899-12-30 was a Saturday.
  Int64 w = (t.days + 6) % 7;
  // The remainder of a negative number is negative in C++. Day -8 gives -2, raised to 5, so dow is
  // 6, a Friday; dow runs from 1 for Sunday to 7 for Saturday.
  if (w < 0) w += 7;
  dow = static_cast<Word>(w + 1);
  return IsLeapYear(year);
}

Word DayOfWeek(TDateTime date) {
  Word y, m, d, dow;
  DecodeDateFully(date, y, m, d, dow);
  return dow;
}

TDateTime IncMonth(TDateTime date, Integer months) {
  Word y, m, d;
  DecodeDate(date, y, m, d);
  // A date that cannot be decoded comes back unchanged, without an exception.
  if (y == 0) return date;
  // Counts months from zero, so that one division yields year and month. 2024-01-31 plus 1 month
  // is 2024 * 12 + 0 + 1 = 24289, which splits into 2024 and 1, February.
  Int64 total = static_cast<Int64>(y) * 12 + (m - 1) + months;
  Int64 ny = total / 12;
  Int64 nm = total % 12;
  if (nm < 0) {
    nm += 12;
    --ny;
  }
  if (ny < 1 || ny > 9999) throw EConvertError(u"Invalid argument to date encode");
  const Word month = static_cast<Word>(nm + 1);
  const Word year = static_cast<Word>(ny);
  // Falls back to the last day of a shorter month: January 31 plus one month is February 29 in
  // 2024. Without this EncodeDate would raise.
  const Word day = std::min<Word>(d, DaysInAMonth(year, month));
  const double frac = date - std::trunc(date);
  return EncodeDate(year, month, day) + (date < 0 ? -frac : frac);
}

TDateTime Now() {
  timespec ts;
  // Date and time both come from this one reading; two readings could fall on either side of
  // midnight and be a day apart.
  clock_gettime(CLOCK_REALTIME, &ts);
  tm lt;
  const time_t secs = ts.tv_sec;
  localtime_r(&secs, &lt);
  // The C library counts years from 1900 and months from 0. A leap second may be reported as 60,
  // which EncodeTime refuses, so it is held at 59.
  return EncodeDate(static_cast<Word>(lt.tm_year + 1900), static_cast<Word>(lt.tm_mon + 1),
                    static_cast<Word>(lt.tm_mday)) +
         EncodeTime(static_cast<Word>(lt.tm_hour), static_cast<Word>(lt.tm_min),
                    static_cast<Word>(lt.tm_sec > 59 ? 59 : lt.tm_sec),
                    static_cast<Word>(ts.tv_nsec / 1000000));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  // Read once, so that the whole part taken off belongs to the same moment.
  const TDateTime n = Now();
  return n - std::trunc(n);
}

Word CurrentYear() {
  Word y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

// ---- Formatting -------------------------------------------------------------

namespace {

// The fields that the format letters draw on. All of month, day and dow are 0 for a date that
// could not be decoded, so the name tables, indexed by value minus 1, need a test first.
struct TDateParts {
  Word year, month, day, dow, hour, min, sec, msec;
  bool hasTime;
};

// Collects the digits backwards and then writes them in order. minDigits pads with zeros but does
// not cut: 7 with 2 gives "07", 123 with 2 gives "123". The do loop makes 0 print one digit.
void AppendNum(String& out, unsigned v, int minDigits) {
  Char buf[12];
  int n = 0;
  do {
    buf[n++] = static_cast<Char>(u'0' + v % 10);
    v /= 10;
  } while (v);
  for (int i = n; i < minDigits; ++i) out.push_back(u'0');
  while (n) out.push_back(buf[--n]);
}

Char Upper(Char c) { return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c; }

bool StartsText(StringView s, size_t i, StringView what) {
  // i must not exceed s.size(), or the unsigned difference would wrap and let the loop read past
  // the end.
  if (s.size() - i < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k)
    if (Upper(s[i + k]) != Upper(what[k])) return false;
  return true;
}

// Whether an am/pm, a/p or ampm specifier follows position i (12-hour clock for h).
bool HasAmPm(StringView f, size_t i) {
  // Quoted text is passed over, so an "am/pm" inside quotes does not switch the hours to the
  // 12-hour clock.
  Char quote = 0;
  for (; i < f.size(); ++i) {
    const Char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'a' || c == u'A') {
      if (StartsText(f, i, u"am/pm") || StartsText(f, i, u"a/p") || StartsText(f, i, u"ampm"))
        return true;
    }
  }
  return false;
}

// Interprets a format and appends to out_. It keeps references to the parts and settings, so both
// must outlive it. Run calls itself for the letters that stand for a whole format of the settings,
// and those nested runs add to the same out_.
class TDateFormatter {
 public:
  TDateFormatter(const TDateParts& p, const TFormatSettings& fs) : p_(p), fs_(fs) {}

  void Run(StringView f, int depth) {
    if (depth > 2) return;  // a format naming itself through ddddd, c or t
    // "m" means minutes right after an hour; a time separator or quoted text
    // may stand between them.
    Char lastToken = 0;
    // Found once for this format. A nested format looks for its own am/pm, so the time within "c"
    // follows the long time format's clock.
    const bool clock12 = HasAmPm(f, 0);
    size_t i = 0;
    while (i < f.size()) {
      const Char c = f[i];
      Char tok = Upper(c);
      // In "hh:mm" the colon leaves lastToken at H, so the m means minutes. A blank does replace
      // it: in "h m" the m is the month.
      if (tok == u'M' && lastToken == u'H') tok = u'N';
      if (c != u':' && c != u'"' && c != u'\'') lastToken = Upper(c);
      size_t count = 1;
      // Compares with the letter as written, not with tok, so that an M read as minutes still
      // gathers its whole run. Upper and lower case count as one letter.
      auto repeat = [&]() {
        while (i + count < f.size() && Upper(f[i + count]) == Upper(c)) ++count;
      };
      switch (tok) {
        case u'"':
        case u'\'': {
          size_t j = i + 1;
          while (j < f.size() && f[j] != c) ++j;
          // Copies the text between the quotes as it stands. Without a closing quote j stops at
          // the end and the rest of the format is taken literally.
          out_.append(f.substr(i + 1, j - i - 1));
          i = j < f.size() ? j + 1 : j;
          continue;
        }
        case u'/':
          out_.push_back(fs_.DateSeparator);
          break;
        case u':':
          out_.push_back(fs_.TimeSeparator);
          break;
        case u'Y':
          repeat();
          if (count <= 2)
            AppendNum(out_, p_.year % 100, 2);
          else
            AppendNum(out_, p_.year, 4);
          break;
        case u'M':
          repeat();
          if (count == 1 || count == 2)
            AppendNum(out_, p_.month, static_cast<int>(count));
          else if (p_.month >= 1)
            out_ += count == 3 ? fs_.ShortMonthNames[p_.month - 1] : fs_.LongMonthNames[p_.month - 1];
          break;
        case u'N':
          repeat();
          AppendNum(out_, p_.min, count >= 2 ? 2 : 1);
          break;
        case u'D':
          repeat();
          if (count <= 2)
            AppendNum(out_, p_.day, static_cast<int>(count));
          else if (count == 3 && p_.dow >= 1)
            out_ += fs_.ShortDayNames[p_.dow - 1];
          else if (count == 4 && p_.dow >= 1)
            out_ += fs_.LongDayNames[p_.dow - 1];
          else if (count == 5)
            Run(fs_.ShortDateFormat, depth + 1);
          else if (count >= 6)
            Run(fs_.LongDateFormat, depth + 1);
          break;
        case u'H': {
          repeat();
          unsigned h = p_.hour;
          if (clock12) {
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            h %= 12;
            if (h == 0) h = 12;
          }
          AppendNum(out_, h, count >= 2 ? 2 : 1);
          break;
        }
        case u'S':
          repeat();
          AppendNum(out_, p_.sec, count >= 2 ? 2 : 1);
          break;
        case u'Z':
          repeat();
          AppendNum(out_, p_.msec, count >= 2 ? 3 : 1);
          break;
        case u'T':
          repeat();
          Run(count == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth + 1);
          break;
        case u'C':
          Run(fs_.ShortDateFormat, depth + 1);
          // A date at exactly midnight is written without a time.
          if (p_.hasTime) {
            out_.push_back(u' ');
            Run(fs_.LongTimeFormat, depth + 1);
          }
          break;
        case u'A':
          if (StartsText(f, i, u"am/pm")) {
            const bool pm = p_.hour >= 12;
            // Copies two letters from the format itself, keeping their case: "AM/PM" at 15:00
            // gives "PM", from offset 3. The "ampm" form takes its text from the settings.
            out_.append(f.substr(i + (pm ? 3 : 0), 2));
            count = 5;
          } else if (StartsText(f, i, u"a/p")) {
            out_.push_back(f[i + (p_.hour >= 12 ? 2 : 0)]);
            count = 3;
          } else if (StartsText(f, i, u"ampm")) {
            out_ += p_.hour >= 12 ? fs_.TimePMString : fs_.TimeAMString;
            count = 4;
          } else {
            out_.push_back(u'A');
          }
          break;
        default:
          // Letters that name nothing are written in upper case.
          out_.push_back(tok >= u'A' && tok <= u'Z' ? tok : c);
      }
      // count is the length of the specifier just handled. Quoted text has moved i already and
      // skips this step.
      i += count;
    }
  }

  // Moves the text out, so it is meant to be called once, after the outermost Run.
  String Take() { return std::move(out_); }

 private:
  const TDateParts& p_;
  const TFormatSettings& fs_;
  String out_;
};

}  // namespace

String FormatDateTime(StringView format, TDateTime dt, const TFormatSettings& fs) {
  TDateParts p{};
  const TStamp t = Split(dt);
  DecodeDateFully(dt, p.year, p.month, p.day, p.dow);
  // The weekday is that of the unrounded day, as the run-time has it.
  p.dow = DayOfWeek(std::trunc(dt));
  DecodeTime(dt, p.hour, p.min, p.sec, p.msec);
  // Tests the rounded milliseconds, so a fraction too small to show does not make "c" write a time
  // of zeros.
  p.hasTime = t.valid && t.msec != 0;
  TDateFormatter f(p, fs);
  f.Run(format.empty() ? StringView(u"c") : format, 0);
  return f.Take();
}

String FormatDateTime(StringView format, TDateTime dt) {
  return FormatDateTime(format, dt, FormatSettings());
}

// These three name formats from the settings: "ddddd" stands for the short date, "tt" for the long
// time and "c" for the short date with the long time unless it is midnight.
String DateToStr(TDateTime dt) { return FormatDateTime(u"ddddd", dt); }
String TimeToStr(TDateTime dt) { return FormatDateTime(u"tt", dt); }
String DateTimeToStr(TDateTime dt) { return FormatDateTime(u"c", dt); }

// ---- Reading ------------------------------------------------------------------

namespace {

// A position in the text being read. i moves forward by what was matched and does not pass the
// end. A failed scan leaves it where it stopped, so a caller that wants to try another reading
// must put it back.
struct TScanner {
  StringView s;
  size_t i = 0;

  void Blanks() {
    while (i < s.size() && s[i] == u' ') ++i;
  }
  bool Number(unsigned& v, int& digits) {
    v = 0;
    digits = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
      // Stops adding digits at six figures, which prevents overflow: "1234567" is consumed whole
      // but gives 123456. Values this large fail the range checks of the callers.
      if (v < 100000) v = v * 10 + (s[i] - u'0');
      ++i;
      ++digits;
    }
    return digits > 0;
  }
  bool Char_(Char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool AtEnd() const { return i >= s.size(); }
};

// The order of day, month and year in the short date format.
void DateOrder(StringView fmt, char order[3]) {
  int n = 0;
  Char quote = 0;
  for (Char c : fmt) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
      continue;
    }
    const Char u = Upper(c);
    // The first appearance of each letter counts: "dd.mm.yyyy" gives D, M, Y and "m/d/yy" gives M,
    // D, Y. A format lacking one of the three falls back to D, M, Y below.
    if ((u == u'D' || u == u'M' || u == u'Y') && n < 3) {
      bool seen = false;
      for (int k = 0; k < n; ++k) seen |= order[k] == static_cast<char>(u);
      if (!seen) order[n++] = static_cast<char>(u);
    }
  }
  if (n != 3) {
    order[0] = 'D';
    order[1] = 'M';
    order[2] = 'Y';
  }
}

bool ScanDate(TScanner& sc, TDateTime& v, const TFormatSettings& fs) {
  unsigned n[3];
  int digits[3];
  sc.Blanks();
  int count = 0;
  for (; count < 3; ++count) {
    // A missing separator ends the date, which is fine after two numbers. After a separator a
    // number must follow, so "5/6/" is refused.
    if (count > 0 && !sc.Char_(fs.DateSeparator)) break;
    if (!sc.Number(n[count], digits[count])) return false;
  }
  if (count < 2) return false;
  char order[3];
  DateOrder(fs.ShortDateFormat, order);
  unsigned y = 0, m = 0, d = 0;
  bool twoDigitYear = false;
  if (count == 3) {
    for (int k = 0; k < 3; ++k) {
      if (order[k] == 'Y') {
        y = n[k];
        // Goes by the digits typed, not by the value: "24" is completed with a century, "0024"
        // means the year 24.
        twoDigitYear = digits[k] <= 2;
      } else if (order[k] == 'M') {
        m = n[k];
      } else {
        d = n[k];
      }
    }
  } else {
    // Day and month in their relative order; the year is the current one.
    int k = 0;
    // With the order M, D, Y the text "3/4" is March 4; with D, M, Y it is April 3.
    for (char o : order) {
      if (o == 'Y') continue;
      (o == 'M' ? m : d) = n[k++];
    }
    y = CurrentYear();
  }
  if (twoDigitYear) {
    const int now = CurrentYear();
    const int window = fs.TwoDigitYearCenturyWindow;
    // Places the year in the hundred years starting at now - window. In 2024 with a window of 50
    // they start at 1974 and the century base is 1900: 80 becomes 1980, while 30 becomes 1930,
    // lies before 1974 and moves to 2030. With a window of 0 the current century is used.
    int year = static_cast<int>(y) + (now - window) / 100 * 100;
    if (window > 0 && year < now - window) year += 100;
    y = static_cast<unsigned>(year);
  }
  // Checked before the casts, since narrowing to Word could turn a large number into a valid one.
  // TryEncodeDate refuses zeros and days the month lacks.
  if (y > 9999 || m > 12 || d > 31) return false;
  return TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), v);
}

bool ScanTime(TScanner& sc, TDateTime& v, const TFormatSettings& fs) {
  unsigned h = 0, mi = 0, s = 0, ms = 0;
  int dg;
  sc.Blanks();
  // The hour alone is enough: "7" is 07:00. Minutes, seconds and milliseconds are read as long as
  // their separators follow.
  if (!sc.Number(h, dg)) return false;
  if (sc.Char_(fs.TimeSeparator)) {
    if (!sc.Number(mi, dg)) return false;
    if (sc.Char_(fs.TimeSeparator)) {
      if (!sc.Number(s, dg)) return false;
      if (sc.Char_(fs.DecimalSeparator)) {
        // The digits count milliseconds and are not a decimal fraction: ".5" is 5 ms, ".500" is
        // 500 ms.
        if (!sc.Number(ms, dg)) return false;
      }
    }
  }
  sc.Blanks();
  auto suffix = [&](StringView a) {
    // An empty string matches anywhere, so without this test an empty setting would mark every
    // time as a.m.
    if (!a.empty() && StartsText(sc.s, sc.i, a)) {
      sc.i += a.size();
      return true;
    }
    return false;
  };
  int half = -1;
  // Longer forms come before the single letter; if "A" were tried first, the "M" of "AM" would be
  // left over and fail the end check.
  if (suffix(fs.TimeAMString) || suffix(u"AM") || suffix(u"A"))
    half = 0;
  else if (suffix(fs.TimePMString) || suffix(u"PM") || suffix(u"P"))
    half = 1;
  if (half >= 0) {
    // With a suffix the hour must be 1..12. 12 AM becomes 0 and 12 PM becomes 12, because h % 12
    // is 0 for both.
    if (h == 0 || h > 12) return false;
    h = h % 12 + (half ? 12 : 0);
  }
  sc.Blanks();
  if (h > 23 || mi > 59 || s > 59 || ms > 999) return false;
  return TryEncodeTime(static_cast<Word>(h), static_cast<Word>(mi), static_cast<Word>(s),
                       static_cast<Word>(ms), v);
}

}  // namespace

bool TryStrToDate(StringView s, TDateTime& v, const TFormatSettings& fs) {
  TScanner sc{s};
  TDateTime d;
  if (!ScanDate(sc, d, fs)) return false;
  sc.Blanks();
  if (!sc.AtEnd()) return false;
  // Assigned after the whole text has been accepted, so v keeps its old value on failure.
  v = d;
  return true;
}

bool TryStrToTime(StringView s, TDateTime& v, const TFormatSettings& fs) {
  TScanner sc{s};
  TDateTime t;
  // ScanTime has already skipped the trailing blanks, so the end can be tested at once.
  if (!ScanTime(sc, t, fs) || !sc.AtEnd()) return false;
  v = t;
  return true;
}

bool TryStrToDateTime(StringView s, TDateTime& v, const TFormatSettings& fs) {
  TScanner sc{s};
  TDateTime d = 0, t = 0;
  // Kept because a failed ScanDate may have consumed digits: in "12:30" it reads the 12 before it
  // finds no date separator.
  const size_t start = sc.i;
  if (!ScanDate(sc, d, fs)) {
    // A time alone.
    sc.i = start;
    if (!ScanTime(sc, t, fs) || !sc.AtEnd()) return false;
    v = t;
    return true;
  }
  sc.Blanks();
  if (!sc.AtEnd() && (!ScanTime(sc, t, fs) || !sc.AtEnd())) return false;
  // Before 1899-12-30 the time is subtracted, because Split reads the fraction as a magnitude: day
  // -1 at 06:00 is -1.25, not -0.75.
  v = d < 0 ? d - t : d + t;
  return true;
}

TDateTime StrToDate(StringView s) {
  TDateTime v;
  if (!TryStrToDate(s, v)) throw EConvertError(u"'%s' is not a valid date", {String(s)});
  return v;
}

TDateTime StrToTime(StringView s) {
  TDateTime v;
  if (!TryStrToTime(s, v)) throw EConvertError(u"'%s' is not a valid time", {String(s)});
  return v;
}

TDateTime StrToDateTime(StringView s) {
  TDateTime v;
  if (!TryStrToDateTime(s, v)) throw EConvertError(u"'%s' is not a valid date and time", {String(s)});
  return v;
}
