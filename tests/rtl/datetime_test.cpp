/*
 * Checks the date routines against fixed serial numbers, where a date is a count of days in a
 * double with 0 at 1899-12-30 and the time of day is the fraction. Encoding and decoding are
 * pinned first, because the formatting and parsing tests build their inputs as EncodeDate plus
 * EncodeTime. Expected texts rest on the default settings: day, month, year with dashes, and
 * English names. The tests share no state, though a few read the system clock.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace {

TEST(DateTime, EncodeDecodeRoundTrip) {
  struct Case {
    Word y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0},      {1900, 1, 1, 2},        {2024, 2, 29, 45351},
      {2000, 3, 1, 36586},    {1, 1, 1, -693593},     {9999, 12, 31, 2958465},
      {1899, 12, 29, -1},     {1970, 1, 1, 25569},    {2100, 2, 28, 73109},
  };
  for (const Case& c : cases) {
    // Exact comparison of doubles is sound here, since whole day counts of this size have no
    // rounding error.
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    Word y, m, d;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(DateTime, BadValuesRaiseConvertError) {
  // 2100 is no leap year because a century must divide by 400. Years 0 and 10000 lie just outside
  // the accepted range of 1 to 9999.
  struct Case {
    Word y, m, d;
  } dates[] = {{2023, 2, 29}, {2100, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2024, 13, 1}, {2024, 4, 31}, {2024, 1, 0}};
  for (const Case& c : dates) {
    try {
      EncodeDate(c.y, c.m, c.d);
      ADD_FAILURE() << c.y << "-" << c.m << "-" << c.d;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
    }
  }
  // One field per row is a single step past its limit of 23:59:59.999, so each range check has to
  // work by itself.
  struct TCase {
    Word h, n, s, ms;
  } times[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
  for (const TCase& c : times) {
    try {
      EncodeTime(c.h, c.n, c.s, c.ms);
      ADD_FAILURE() << c.h << ":" << c.n << ":" << c.s << "." << c.ms;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"Invalid argument to time encode");
    }
  }
}

TEST(DateTime, DecodeTimeRoundsToMilliseconds) {
  Word h, n, s, ms;
  // 14:07:09.045 is 50829045 of the day's 86400000 milliseconds, a fraction a double can't hold
  // exactly. Decoding has to round, as cutting off could give 44 milliseconds.
  DecodeTime(EncodeTime(14, 7, 9, 45), h, n, s, ms);
  EXPECT_EQ((std::vector<Word>{h, n, s, ms}), (std::vector<Word>{14, 7, 9, 45}));
  // Just below midnight rounds up into the next day.
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", 0.99999999999), u"1899-12-31 00:00:00.000");
  // Before 1899-12-30 the fraction still counts forward from midnight.
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", -1.25), u"1899-12-29 06:00:00.000");
}

TEST(DateTime, FormatSpecifiers) {
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  // "m" is the month by itself but the minute after an hour, so "hh:mm" gives 14:07. An am/pm mark
  // changes the hour written before it, 14 to 2, so the formatter has to know of it in advance.
  // Quoted text is copied as it stands, and an empty format acts like "c".
  struct Case {
    const char16_t* fmt;
    const char16_t* out;
  } cases[] = {
      {u"y yy yyy yyyy", u"24 24 2024 2024"},
      {u"m mm mmm mmmm", u"3 03 Mar March"},
      {u"d dd ddd dddd", u"5 05 Tue Tuesday"},
      {u"ddddd|dddddd", u"5-3-24|05 March 2024"},
      {u"h hh n nn s ss z zzz", u"14 14 7 07 9 09 45 045"},
      {u"t|tt|c", u"14:07|14:07:09|5-3-24 14:07:09"},
      {u"hh:mm", u"14:07"},
      {u"h:nn am/pm|h:nn AM/PM|h a/p|hh ampm", u"2:07 pm|2:07 PM|2 p|02 PM"},
      {u"\"yyyy\" 'mm' yyyy", u"yyyy mm 2024"},
      {u"", u"5-3-24 14:07:09"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, dt), c.out) << ToUTF8(c.fmt);
  EXPECT_EQ(DateToStr(dt), u"5-3-24");
  EXPECT_EQ(TimeToStr(dt), u"14:07:09");
  // A value with no time part prints as the date alone.
  EXPECT_EQ(DateTimeToStr(std::trunc(dt)), u"5-3-24");
}

TEST(DateTime, ReadBack) {
  // Milliseconds are 0 because the text carries whole seconds only; otherwise the value read back
  // would differ.
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
  EXPECT_EQ(StrToDateTime(DateTimeToStr(dt)), dt);
  EXPECT_EQ(StrToDate(u"5-3-2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDate(u" 5-3-24"), EncodeDate(2024, 3, 5));
  // Day and month alone take the current year.
  EXPECT_EQ(StrToDate(u"5-3"), EncodeDate(CurrentYear(), 3, 5));
  EXPECT_EQ(StrToTime(u"2:07 PM"), EncodeTime(14, 7, 0, 0));
  // Digits after the dot are a count of milliseconds, not a decimal fraction: ".5" is 5 ms, not
  // 500.
  EXPECT_EQ(StrToTime(u"14:07:09.5"), EncodeTime(14, 7, 9, 5));
  // The function pointer lets one loop drive three readers, each with its own ending to the
  // message.
  struct Case {
    TDateTime (*fn)(StringView);
    const char16_t* in;
    const char16_t* msg;
  } bad[] = {
      {StrToDate, u"31-2-2020", u"'31-2-2020' is not a valid date"},
      {StrToDate, u"5/3/2024", u"'5/3/2024' is not a valid date"},
      {StrToDate, u"", u"'' is not a valid date"},
      {StrToTime, u"25:07", u"'25:07' is not a valid time"},
      {StrToTime, u"13:00 PM", u"'13:00 PM' is not a valid time"},
      {StrToDateTime, u"5-3-2024 x", u"'5-3-2024 x' is not a valid date and time"},
  };
  for (const Case& c : bad) {
    try {
      c.fn(c.in);
      ADD_FAILURE() << ToUTF8(c.in);
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.msg);
    }
  }
}

TEST(DateTime, CalendarHelpers) {
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);  // Tuesday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
  // Days run from Sunday as 1 to Saturday as 7. This date is serial -6, so a plain signed
  // remainder would fall outside that range.
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);
  // A day the target month lacks is pulled back to its last day, here 31 to 29.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
  // Thirteen months back crosses two year ends, and the half day must survive the move.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15) + 0.5, -13), EncodeDate(2022, 12, 15) + 0.5);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  const TDateTime now = Now();
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_EQ(Date(), std::trunc(Date()));
  EXPECT_GE(Time(), 0.0);
  EXPECT_LT(Time(), 1.0);
}

}  // namespace
