// Parts and spans of date-times (TDateTime, rtl/datetime.h). Weeks are ISO
// weeks: they start on Monday, and week 1 holds the year's first Thursday.
#pragma once

#include "rtl/datetime.h"

Word YearOf(TDateTime v);
Word MonthOf(TDateTime v);
// The ISO week number (1 to 53) of the date.
Word WeekOf(TDateTime v);
Word WeekOfTheYear(TDateTime v);
Word DayOf(TDateTime v);
Word HourOf(TDateTime v);
Word MinuteOf(TDateTime v);
Word SecondOf(TDateTime v);
Word MillisecondOf(TDateTime v);
// Starts at midnight; ends at the last millisecond of the day.
TDateTime StartOfTheYear(TDateTime v);
TDateTime EndOfTheYear(TDateTime v);
TDateTime StartOfTheMonth(TDateTime v);
TDateTime EndOfTheMonth(TDateTime v);
TDateTime StartOfTheWeek(TDateTime v);
TDateTime EndOfTheWeek(TDateTime v);
Word DaysInYear(TDateTime v);
Word DaysInAYear(Word year);
Word DaysInMonth(TDateTime v);
// Whole months between the two, counted as the run time does: the span in days
// over the average month length (30.4375 days).
Integer MonthsBetween(TDateTime now, TDateTime then);
