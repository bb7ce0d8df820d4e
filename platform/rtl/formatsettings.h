// The locale-like settings that number and date text use. The program runs with
// one fixed set (FormatSettings()), never the process locale, so text written on
// one machine reads back on any other.
#pragma once

#include "rtl/types.h"

struct TFormatSettings {
  Char DecimalSeparator = u'.';
  Char ThousandSeparator = u',';
  Char DateSeparator = u'-';
  Char TimeSeparator = u':';
  // "/" and ":" in these stand for DateSeparator and TimeSeparator.
  String ShortDateFormat = u"d/m/y";
  String LongDateFormat = u"dd\" \"mmmm\" \"yyyy";
  String ShortTimeFormat = u"hh:nn";
  String LongTimeFormat = u"hh:nn:ss";
  String TimeAMString = u"AM";
  String TimePMString = u"PM";
  String CurrencyString = u"$";
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  Byte CurrencyFormat = 1;
  // 0 "($1)" 1 "-$1" 2 "$-1" 3 "$1-" 4 "(1$)" 5 "-1$" 6 "1-$" 7 "1$-" 8 "-1 $" 9 "-$ 1"
  // 10 "1 $-" 11 "$ 1-" 12 "$ -1" 13 "1- $" 14 "($ 1)" 15 "(1 $)".
  Byte NegCurrFormat = 5;
  Byte CurrencyDecimals = 2;
  // Two-digit years read by StrToDate fall within this many years of the current one.
  Word TwoDigitYearCenturyWindow = 50;
  String ShortMonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  String LongMonthNames[12] = {u"January", u"February", u"March",     u"April",
                               u"May",     u"June",     u"July",      u"August",
                               u"September", u"October", u"November", u"December"};
  String ShortDayNames[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  String LongDayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                            u"Thursday", u"Friday", u"Saturday"};
};

// The program's settings: the run-time's own defaults, as above.
const TFormatSettings& FormatSettings();
