/*
 * Takes date-times apart through TParts and builds period bounds with EncodeDate. Starts are
 * midnights; ends add kLastMillisecond to the last day's midnight. The week functions rest on
 * IsoDayOfWeek.
 */
#include "rtl/dateutils.h"

#include <cmath>

#include "rtl/sysutils.h"

namespace {

// The date's whole day and the time of day; a date beyond the calendar raises
// as DecodeDate does.
struct TParts {
  Word Y, M, D, H, N, S, MS;
  explicit TParts(TDateTime v) {
    DecodeDate(v, Y, M, D);
    DecodeTime(v, H, N, S, MS);
  }
};

// The fraction for 23:59:59.999, 86399999 / 86400000, so an end stays inside its last day.
constexpr TDateTime kLastMillisecond = (MSecsPerDay - 1) / double(MSecsPerDay);

// Monday is 1 ... Sunday 7.
Integer IsoDayOfWeek(TDateTime v) { return (DayOfWeek(v) + 5) % 7 + 1; }

}  // namespace

Word YearOf(TDateTime v) { return TParts(v).Y; }
Word MonthOf(TDateTime v) { return TParts(v).M; }
Word DayOf(TDateTime v) { return TParts(v).D; }
Word HourOf(TDateTime v) { return TParts(v).H; }
Word MinuteOf(TDateTime v) { return TParts(v).N; }
Word SecondOf(TDateTime v) { return TParts(v).S; }
Word MillisecondOf(TDateTime v) { return TParts(v).MS; }

// For Friday 2021-01-01 the Thursday is 2020-12-31, 365 days after 2020-01-01, and 365 / 7 + 1
// gives week 53.
Word WeekOf(TDateTime v) {
  // The week's Thursday decides its year; its week is counted from that year's first day.
  const TDateTime thursday = std::floor(v) - IsoDayOfWeek(v) + 4;
  Word y, m, d;
  DecodeDate(thursday, y, m, d);
  return Word((Integer(thursday - EncodeDate(y, 1, 1))) / 7 + 1);
}

Word WeekOfTheYear(TDateTime v) { return WeekOf(v); }

TDateTime StartOfTheYear(TDateTime v) { return EncodeDate(YearOf(v), 1, 1); }
TDateTime EndOfTheYear(TDateTime v) { return EncodeDate(YearOf(v), 12, 31) + kLastMillisecond; }

TDateTime StartOfTheMonth(TDateTime v) {
  const TParts p(v);
  return EncodeDate(p.Y, p.M, 1);
}

TDateTime EndOfTheMonth(TDateTime v) {
  const TParts p(v);
  return EncodeDate(p.Y, p.M, DaysInAMonth(p.Y, p.M)) + kLastMillisecond;
}

TDateTime StartOfTheWeek(TDateTime v) {
  const TParts p(v);
  // Subtracts from the encoded date, not from p.D, so the week may begin in the previous month:
  // Wednesday 2024-05-01 goes back 2 days to 29 April.
  return EncodeDate(p.Y, p.M, p.D) - (IsoDayOfWeek(v) - 1);
}

TDateTime EndOfTheWeek(TDateTime v) { return StartOfTheWeek(v) + 6 + kLastMillisecond; }

Word DaysInAYear(Word year) { return IsLeapYear(year) ? 366 : 365; }
Word DaysInYear(TDateTime v) { return DaysInAYear(YearOf(v)); }

Word DaysInMonth(TDateTime v) {
  const TParts p(v);
  return DaysInAMonth(p.Y, p.M);
}

Integer MonthsBetween(TDateTime now, TDateTime then) {
  const double months = std::fabs(now - then) / 30.4375;
  // Written as a negated comparison so that NaN raises too; the cast below is undefined for it.
  if (!(months < 2147483647.0)) throw EConvertError(u"Invalid date span");
  return Integer(months);
}
