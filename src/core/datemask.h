// Dates and times written in a fixed layout, read by a positional mask.
#pragma once

#include "rtl/types.h"

// Reads Text by Mask into days since 1899-12-30 (the time of day as the fraction).
//
// Mask letters (case-sensitive), each reading a fixed number of text characters:
//   d / dd      day (a single d reads two digits when a digit follows the first)
//   m / mm      month; mmm a month name (three characters), mmmm a month name and
//               the letters after it; MMM an English month name, whole
//   yy / yyyy   year (yy: 2000 + n below 60, else 1900 + n)
//   h / hh      hour; nn minute; ss second
//   p?          two characters: "p..." means afternoon (12 added to an earlier hour)
// Every other mask character skips one text character without comparing it.
//
// An empty Text gives 0. An empty Mask guesses the layout from the text's length
// and third character (0 when none fits); the Mask "cisco" reads a network device's
// clock line ("*10:15:30.123 UTC Mon Mar 1 2021"). A text that does not fit raises
// EConvertError "Date/time string '<text>' does not match mask '<mask>'"; a date
// that passes the range checks but does not exist raises the date encoding error.
TDateTime StrToDateTimeMask(const String& Text, const String& Mask);
