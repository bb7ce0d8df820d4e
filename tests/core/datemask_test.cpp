#include "core/datemask.h"

#include <gtest/gtest.h>

#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace {

struct MaskCase {
  const Char* Text;
  const Char* Mask;
  double Value;
};
const MaskCase kGolden[] = {
#include "date_masks.inc"
};

// Texts read by explicit, guessed and device-clock masks agree with Python's strptime.
TEST(DateMask, AgreesWithAnIndependentDateParser) {
  for (const auto& c : kGolden)
    EXPECT_NEAR(StrToDateTimeMask(c.Text, c.Mask), c.Value, 1e-9) << ToUTF8(c.Text) << " / " << ToUTF8(c.Mask);
}

TEST(DateMask, FieldRules) {
  const double march1 = EncodeDate(2021, 3, 1);
  struct Case {
    String Text, Mask;
    double Value;
  } cases[] = {
      {u"", u"yyyy-mm-dd", 0},
      {u"", u"cisco", 0},
      {u"01.03.2021 1", u"", 0},  // length 12 with a point third: no layout
      {u"01.03.2021x", u"", 0},
      {u"12:30 pm", u"hh:nn pm", 0.5 + 30 / 1440.0},  // 12 stays 12 in the afternoon
      {u"12:30 am", u"hh:nn pm", 0.5 + 30 / 1440.0},
      {u"07:30 PM", u"hh:nn pm", 7.5 / 24},            // only a lower-case "p" is afternoon
      {u"1.3.21", u"d.m.yy", march1},
      {u"x01.03.2021", u"?dd.mm.yyyy", march1},         // unknown mask letters skip one character
      {u"2021-03-01", u"yyyy-mm-ddMhh", march1},       // a lone M skips too
      {u" 1.03.2021", u"dd.mm.yyyy", march1},          // numbers are trimmed
      {u"2021-03-01 10", u"yyyy-mm-dd hh:nn:ss", march1 + 10 / 24.0},  // fields past the text stay 0
      {u"01-03-21x", u"dd-mm-yyyy", march1},           // a two-digit year before more text
      {u"01-03-212", u"dd-mm-yyyy", march1},           // three characters left: two-digit year
      {u"01-03-0021", u"dd-mm-yyyy", EncodeDate(21, 3, 1)},
      {u"10:30xyz", u"hh:nn", 10.5 / 24},                // the mask ends before the text
      {u"\u043c\u0430\u0440 2021 1", u"mmm yyyy d", march1},
      {u"\u043c\u0430\u0440\u0442\u0430 2021 1", u"mmmm yyyy d", march1},
      {u"\u0434\u0435\u043a 2021 1", u"mmm yyyy d", EncodeDate(2021, 12, 1)},
      {u"1 \u044f\u043d\u0432 2021", u"d mmm yyyy", EncodeDate(2021, 1, 1)},
      {u"1 Junio 2021", u"d mmmm yyyy", EncodeDate(2021, 6, 1)},
      {u"May 1 2021", u"MMM d yyyy", EncodeDate(2021, 5, 1)},
      {u"$1.03.2021", u"dd.mm.yyyy", march1},           // the platform's integer reader takes "$1" as hex
  };
  for (const auto& c : cases)
    EXPECT_NEAR(StrToDateTimeMask(c.Text, c.Mask), c.Value, 1e-9) << ToUTF8(c.Text) << " / " << ToUTF8(c.Mask);
}

TEST(DateMask, MismatchesNameTheMaskUsed) {
  struct Case {
    String Text, Mask, UsedMask;
  } cases[] = {
      {u"1.3.2021", u"dd.mm.yyyy", u"dd.mm.yyyy"},  // "1." is not a number
      {u"32.01.2021", u"dd.mm.yyyy", u"dd.mm.yyyy"},
      {u"00.01.2021", u"dd.mm.yyyy", u"dd.mm.yyyy"},
      {u"01.13.2021", u"dd.mm.yyyy", u"dd.mm.yyyy"},
      {u"01.-1.2021", u"dd.mm.yyyy", u"dd.mm.yyyy"},
      {u"1.x.2021", u"d.m.yyyy", u"d.m.yyyy"},      // a single month character that is no digit
      {u"1.,.2021", u"d.m.yyyy", u"d.m.yyyy"},
      {u"01.03.21", u"dd.mm.yyyy", u"dd.mm.yyyy"},  // two characters are no four-digit year
      {u"24:00", u"hh:nn", u"hh:nn"},
      {u"23:60", u"hh:nn", u"hh:nn"},
      {u"23:59:5 ", u"hh:nn:ss", u"hh:nn:ss"},      // seconds are not trimmed
      {u"1-Apr-21", u"", u"dd-mmm-yy"},
      {u"Xyz-01-2021", u"", u"dd-mmm-yyyy"},
      {u"01-Foo-2021", u"dd-mmm-yyyy", u"dd-mmm-yyyy"},  // no month name, month stays 0
      {u"Mar-2021", u"mmm-yyyy", u"mmm-yyyy"},          // no day
      {u"1 JULY 2021", u"d mmmm yyyy", u"d mmmm yyyy"},  // only a name's first letter is folded
      {u"*10:15:30.123 UTC Mon Xyz 1 2021", u"cisco", u"hh:nn:ss mmm d yyyy"},
  };
  for (const auto& c : cases) {
    try {
      StrToDateTimeMask(c.Text, c.Mask);
      ADD_FAILURE() << ToUTF8(c.Text) << " was accepted";
    } catch (const EConvertError& e) {
      EXPECT_NE(e.Message().find(u"does not match mask '" + c.UsedMask + u"'"), String::npos)
          << ToUTF8(e.Message());
    }
  }
  try {
    StrToDateTimeMask(u"2021-3-01", u"yyyy-mm-dd");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Date/time string '2021-3-01' does not match mask 'yyyy-mm-dd'");
  }
}

TEST(DateMask, NonexistentDaysRaiseTheEncodingError) {
  for (const Char* text : {u"31.04.2021", u"29.02.2021", u"29.02.1900"}) {
    try {
      StrToDateTimeMask(text, u"dd.mm.yyyy");
      ADD_FAILURE() << ToUTF8(text);
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message().find(u"does not match"), String::npos) << ToUTF8(text);
    }
  }
}

}  // namespace
