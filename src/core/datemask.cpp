/*
 * Reads dates and times by walking a text and a mask side by side. StrToDateTimeMask picks the
 * mask, or first rewrites a clock line to fit a fixed one, and a TMaskReader made for that one
 * call does the rest. Read calls Step until either string runs out, and each Step takes one mask
 * field or one separator. Most range checks wait until the end, so Step may store odd values that
 * Read then rejects.
 */
#include "core/datemask.h"

#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace {

inline bool IsDigit(Char c) { return c >= '0' && c <= '9'; }
inline Char AsciiLower(Char c) { return c >= 'A' && c <= 'Z' ? Char(c + 32) : c; }

// Lengths of the English month names, January first.
constexpr size_t kEnglishMonthLength[] = {7, 8, 5, 5, 3, 4, 4, 6, 9, 7, 8, 8};

// Both cursors lie inside their strings whenever Step starts, so it may index Text[t] and Mask[m]
// and subtract t from the size. A field may push them past the end, which ends the loop in Read.
class TMaskReader {
 public:
  // Only references are kept, so both strings must outlive the reader.
  TMaskReader(const String& AText, const String& AMask) : Text(AText), Mask(AMask) {}

  // Text or mask left over is no error, and fields not reached stay 0. A time may thus lack its
  // seconds, while a date without day or month fails the check below.
  TDateTime Read() {
    while (m < Mask.size() && t < Text.size()) Step();
    TDateTime result = 0;
    if (HasDate) {
      if (Month < 1 || Month > 12 || Day < 1 || Day > 31 || Year > 9999) Mismatch();
      result = EncodeDate(Year, Month, Day);
    }
    if (HasTime) {
      // Applied after all fields are read, so the mask may put p before or after the hour. 6
      // becomes 18, which is 64800 / 86400 = 0.75 of a day; 12 stays 12.
      if (Pm && Hour < 12) Hour += 12;
      if (Hour > 23 || Minute > 59 || Second > 59) Mismatch();
      result += (Hour * 3600 + Minute * 60 + Second) / 86400.0;
    }
    return result;
  }

 private:
  const String& Text;
  const String& Mask;
  Word Day = 0, Month = 0, Year = 0, Hour = 0, Minute = 0, Second = 0;
  bool HasDate = false, HasTime = false, Pm = false;
  size_t t = 0;  // text position
  size_t m = 0;  // mask position

  [[noreturn]] void Mismatch() const {
    throw EConvertError(u"Date/time string '" + Text + u"' does not match mask '" + Mask + u"'");
  }

  Char MaskAt(size_t k) const { return m + k < Mask.size() ? Mask[m + k] : Char(0); }
  // Also true for longer runs, so Step has to test for four letters before three.
  bool MaskRun(Char c, size_t n) const {
    for (size_t k = 0; k < n; ++k)
      if (MaskAt(k) != c) return false;
    return true;
  }

  // The next n characters as a number (outer blanks trimmed unless ATrim is false).
  Integer Number(size_t n, bool ATrim = true) {
    // The piece is cut at the end of the text, but t still moves by n.
    const StringView piece = StringView(Text).substr(t, n);
    Integer v;
    if (!(ATrim ? TryStrToInt(Trim(piece), v) : TryStrToInt(piece, v))) Mismatch();
    t += n;
    return v;
  }

  // One character when no digit follows it (its code minus that of "0"), else a
  // two-character number; ATwoCharNumber tells which was read.
  Integer OneOrTwo(bool& ATwoCharNumber) {
    // "9:05" gives 9 and moves one character; "12:05" gives 12 and moves two.
    ATwoCharNumber = t + 1 < Text.size() && IsDigit(Text[t + 1]);
    if (ATwoCharNumber) return Number(2);
    // A character below "0" gives a negative value, which callers turn into one that Read refuses,
    // such as 0 for a day.
    return Integer(Text[t++]) - '0';
  }

  Word TwoDigitYear(Integer n) const { return Word(n < 60 ? 2000 + n : 1900 + n); }

  // The month whose name starts at the text position (at least three characters),
  // 0 when none is recognised.
  Word MonthName(bool ARussian) const {
    if (Text.size() - t < 3) return 0;
    // Only the first letter is folded: "Mar" and "mar" match, "MAR" does not. Beyond it, just
    // enough letters are compared to tell the months apart, as in "jun" and "jul".
    const Char c1 = AsciiLower(Text[t]), c2 = Text[t + 1], c3 = Text[t + 2];
    switch (c1) {
      case 'a': return c2 == 'p' ? 4 : c2 == 'u' ? 8 : 0;
      case 'd': return c2 == 'e' ? 12 : 0;
      case 'f': return c2 == 'e' ? 2 : 0;
      case 'j': return c2 == 'a' ? 1 : c3 == 'n' ? 6 : c3 == 'l' ? 7 : 0;
      case 'm': return c3 == 'r' ? 3 : c3 == 'y' ? 5 : 0;
      case 'n': return c2 == 'o' ? 11 : 0;
      case 'o': return c2 == 'c' ? 10 : 0;
      case 's': return c2 == 'e' ? 9 : 0;
    }
    if (!ARussian || c1 <= 0x80) return 0;
    switch (c1) {
      case u'я': return 1;
      case u'ф': return c2 == u'е' ? 2 : 0;
      case u'м': return c3 == u'р' ? 3 : (c3 == u'й' || c3 == u'я') ? 5 : 0;
      case u'а': return c2 == u'п' ? 4 : c2 == u'в' ? 8 : 0;
      case u'и': return c3 == u'н' ? 6 : c3 == u'л' ? 7 : 0;
      case u'с': return c2 == u'е' ? 9 : 0;
      case u'о': return c2 == u'к' ? 10 : 0;
      case u'н': return c2 == u'о' ? 11 : 0;
      case u'д': return c2 == u'е' ? 12 : 0;
    }
    return 0;
  }

  void TakeMonthName(bool ARussian) {
    // An unrecognised name leaves Month as it was; if that is 0, Read raises the mismatch. Moving
    // t is left to the caller, because each mask form moves it differently.
    if (const Word month = MonthName(ARussian)) Month = month;
    HasDate = true;
  }

  void Step() {
    bool two;
    switch (Mask[m]) {
      case 'd':
        if (MaskAt(1) == 'd') {
          Day = Word(Number(2));
          m += 2;
        } else {
          const Integer v = OneOrTwo(two);
          Day = Word(v < 0 ? 0 : v);
          ++m;
        }
        HasDate = true;
        return;
      case 'm':
        if (MaskRun('m', 4)) {
          TakeMonthName(true);
          while (t < Text.size() && ((AsciiLower(Text[t]) >= 'a' && AsciiLower(Text[t]) <= 'z') || Text[t] > 0x80)) ++t;
          m += 4;
        } else if (MaskRun('m', 3)) {
          TakeMonthName(true);
          t += 3;
          m += 3;
        } else {
          const bool pair = MaskAt(1) == 'm';
          // A negative single character passes here, but the cast to Word makes it a large number
          // that Read rejects.
          const Integer v = pair ? (two = true, Number(2)) : OneOrTwo(two);
          if (two && v < 0) Mismatch();
          Month = Word(v);
          m += pair ? 2 : 1;
          HasDate = true;
        }
        return;
      case 'M':
        if (!MaskRun('M', 3)) break;
        TakeMonthName(false);
        // Steps over the whole name: "March 5" gives month 3 and length 5, leaving t at the blank.
        if (Month >= 1 && Month <= 12) t += kEnglishMonthLength[Month - 1];
        m += 3;
        return;
      case 'y':
        if (MaskAt(2) == 'y') {
          // Four digits when the field's third character is one; a shorter year
          // needs three characters at least.
          const size_t left = Text.size() - t;
          // In "21 10:30" the third character is a blank, so yyyy reads just "21" as 2021; t moves
          // by two and m by four, and the hour stays aligned.
          if (left >= 4 && IsDigit(Text[t + 2])) {
            const Integer v = Number(4);
            if (v < 0) Mismatch();
            Year = Word(v);
          } else if (left >= 3) {
            Year = TwoDigitYear(Number(2));
          } else {
            Mismatch();
          }
          m += 4;
        } else {
          Year = TwoDigitYear(Number(2));
          m += 2;
        }
        HasDate = true;
        return;
      case 'h':
        if (MaskAt(1) == 'h') {
          Hour = Word(Number(2));
          m += 2;
        } else {
          Hour = Word(OneOrTwo(two));
          ++m;
        }
        HasTime = true;
        return;
      case 'n':
      case 's': {
        const bool minute = Mask[m] == 'n';
        const Integer v = Number(2, minute);
        if (v < 0) Mismatch();
        (minute ? Minute : Second) = Word(v);
        m += 2;
        HasTime = true;
        return;
      }
      case 'p':
        if (Text[t] == 'p') Pm = true;
        t += 2;
        m += 2;
        return;
    }
    ++t;
    ++m;
  }
};

// The layout of a text read without a mask, by its length and third character.
const Char* GuessMask(const String& Text) {
  const size_t L = Text.size();
  const Char third = L >= 3 ? Text[2] : 0;
  if (third == '.') {
    switch (L) {
      case 8: return u"dd.mm.yy";
      case 10: return u"dd.mm.yyyy";
      case 13: return u"dd.mm.yy h:nn";
      case 14: return u"dd.mm.yy hh:nn";
      case 15: return u"dd.mm.yyyy h:nn";
      case 16: return u"dd.mm.yyyy hh:nn";
      case 18: return u"dd.mm.yyyy h:nn:ss";
      case 19: return u"dd.mm.yyyy hh:nn:ss";
    }
    return nullptr;
  }
  // Without a dot the length decides, and from 12 characters on the third one tells "05-Mar-2021
  // 10:15:30" from "2021-03-05 10:15:30". As Read stops with the text, "2021-03-05 10:15" fits
  // too.
  if (L == 10) return u"yyyy-mm-dd";
  if (L == 11) return u"dd-mmm-yyyy";
  if (L < 12) return u"dd-mmm-yy";
  return third == '-' ? u"dd-mmm-yyyy hh:nn:ss" : u"yyyy-mm-dd hh:nn:ss";
}

// The clock line of a network device: "[...=]*10:15:30.123 UTC Mon Mar 1 2021"
// becomes "10:15:30 Mar 1 2021".
String CiscoClockText(const String& Text) {
  String s = Text;
  const size_t eq = s.find('=');
  if (eq != String::npos) s.erase(0, eq + 1);
  if (!s.empty() && s[0] == '*') s.erase(0, 1);
  // "Mar 12 2021" fills the last 11 characters exactly; "Mar 1 2021" brings a leading blank, which
  // Trim removes.
  const size_t tail = s.size() > 11 ? s.size() - 11 : 0;
  return s.substr(0, 8) + u" " + Trim(StringView(s).substr(tail));
}

}  // namespace

TDateTime StrToDateTimeMask(const String& Text, const String& Mask) {
  if (Text.empty()) return 0;
  if (Mask == u"cisco") {
    const String text = CiscoClockText(Text);
    const String mask = u"hh:nn:ss mmm d yyyy";
    return TMaskReader(text, mask).Read();
  }
  if (Mask.empty()) {
    const Char* guessed = GuessMask(Text);
    if (!guessed) return 0;
    const String mask = guessed;
    return TMaskReader(Text, mask).Read();
  }
  return TMaskReader(Text, Mask).Read();
}
