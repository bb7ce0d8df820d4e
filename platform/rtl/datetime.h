// TDateTime: days since 1899-12-30 as a double; the fraction is the time of day
// (for days before that date the whole part is negative and the fraction still
// counts forward from midnight).
//
// Text forms use FormatSettings() unless settings are given. Its run-time defaults:
//   ShortDateFormat "d/m/y" with DateSeparator "-"   -> 5-3-24
//   LongDateFormat  dd" "mmmm" "yyyy                 -> 05 March 2024
//   ShortTimeFormat "hh:nn", LongTimeFormat "hh:nn:ss" with TimeSeparator ":"
//   TimeAMString "AM", TimePMString "PM", two-digit years within 50 years of now.
// DateToStr uses ShortDateFormat, TimeToStr LongTimeFormat, DateTimeToStr both
// (the time only when it is not midnight).
#pragma once

#include "rtl/formatsettings.h"

constexpr Integer HoursPerDay = 24;
constexpr Integer MinsPerDay = 24 * 60;
constexpr Integer SecsPerDay = 24 * 60 * 60;
constexpr Integer MSecsPerDay = SecsPerDay * 1000;
// Days from 0001-01-01 to 1899-12-30, and from 1899-12-30 to 1970-01-01.
constexpr Integer DateDelta = 693594;
constexpr Integer UnixDateDelta = 25569;

bool IsLeapYear(Word year);
Word DaysInAMonth(Word year, Word month);

// Raise EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(Word year, Word month, Word day);
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
// The value is first rounded to the nearest millisecond (23:59:59.9996 is the next
// day). Values outside years 1..9999 decode to year, month and day 0.
void DecodeDate(TDateTime date, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec);
// DecodeDate plus the day of the week (1 = Sunday); returns whether it is a leap year.
bool DecodeDateFully(TDateTime date, Word& year, Word& month, Word& day, Word& dow);
// 1 = Sunday ... 7 = Saturday.
Word DayOfWeek(TDateTime date);
// The same day so many months later (or earlier), clipped to the month's last day;
// the time of day is kept.
TDateTime IncMonth(TDateTime date, Integer months = 1);

// Local clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();
Word CurrentYear();

// Format specifiers (letters in any case): c d dd ddd dddd ddddd dddddd m mm mmm mmmm
// (minutes right after h or hh) y yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm
// / : and quoted text; an empty format means "c".
String FormatDateTime(StringView format, TDateTime dt);
String FormatDateTime(StringView format, TDateTime dt, const TFormatSettings& fs);
String DateToStr(TDateTime dt);
String TimeToStr(TDateTime dt);
String DateTimeToStr(TDateTime dt);

// Readers for the short date form (numbers in the order of ShortDateFormat, a
// missing year is the current one) and times h:n[:s[.z]] with an optional AM/PM.
// They raise EConvertError "'%s' is not a valid date" / "... time" /
// "... date and time".
TDateTime StrToDate(StringView s);
TDateTime StrToTime(StringView s);
TDateTime StrToDateTime(StringView s);
bool TryStrToDate(StringView s, TDateTime& v, const TFormatSettings& fs = FormatSettings());
bool TryStrToTime(StringView s, TDateTime& v, const TFormatSettings& fs = FormatSettings());
bool TryStrToDateTime(StringView s, TDateTime& v, const TFormatSettings& fs = FormatSettings());
