/*
 * Turns list levels into markers by two ways that share the stored level text, where characters 0
 * to 8 stand for level numbers. TWordListCounter keeps running counters and hands them to
 * WordMarkerText, which writes the finished label of one item. TWordMarkerRules instead has
 * WordMarkerContent write a CSS expression over the list-item counter, and collects one class per
 * distinct expression. Bullets take the first way only, as ClassFor gives no class to levels that
 * aren't ordered.
 */
#include "convert/wordmodel/wordnumbering.h"

#include <algorithm>

#include "convert/officeutils.h"
#include "convert/symbolchars.h"
#include "css/stylednode.h"

namespace {

struct TWordFormatName {
  const char16_t* Name;
  Integer Code;
};

const TWordFormatName kWordFormatNames[] = {
    {u"decimal", wnfDecimal},         {u"upperRoman", wnfUpperRoman},   {u"lowerRoman", wnfLowerRoman},
    {u"upperLetter", wnfUpperLetter}, {u"lowerLetter", wnfLowerLetter}, {u"ordinal", wnfOrdinal},
    {u"cardinalText", wnfCardinalText}, {u"ordinalText", wnfOrdinalText}, {u"decimalZero", wnfDecimalZero},
    {u"bullet", wnfBullet},           {u"none", wnfNone},
};

// Base 26 without a zero digit, hence the n - 1: 28 gives B (27 % 26 = 1), then 27 / 26 = 1 gives
// A in front, so "AB". Zero and negative numbers give an empty text.
String WnLetters(Integer N, Char First) {
  String s;
  for (Integer n = N; n > 0; n = (n - 1) / 26) s.insert(s.begin(), Char(First + (n - 1) % 26));
  return s;
}

// The text as pieces: literal runs and placeholders (level numbers).
struct TWnPiece {
  Integer Level = -1;  // -1: literal
  String Text;
};

std::vector<TWnPiece> WnPieces(const String& AText) {
  std::vector<TWnPiece> pieces;
  for (Char c : AText) {
    if (c < 9) {
      pieces.push_back({Integer(c), String()});
      continue;
    }
    // A literal character joins the run before it, so two literal pieces never stand side by side;
    // WordMarkerContent can take the single piece between two numbers as the whole separator.
    if (pieces.empty() || pieces.back().Level >= 0) pieces.push_back({-1, String()});
    pieces.back().Text += c;
  }
  return pieces;
}

String WnQuoted(const String& AText) { return u"\"" + CSSStringText(AText) + u"\""; }

}  // namespace

Integer WordNumberFormatByName(StringView AName) {
  for (const TWordFormatName& f : kWordFormatNames)
    if (AName == f.Name) return f.Code;
  return wnfDecimal;
}

String WordNumberFormatToCSS(Integer AFormat) {
  switch (AFormat) {
    case wnfUpperRoman: return u"upper-roman";
    case wnfLowerRoman: return u"lower-roman";
    case wnfUpperLetter:
    case 59:
    case 61: return u"upper-alpha";
    case wnfLowerLetter:
    case 58:
    case 60: return u"lower-alpha";
    case wnfDecimalZero: return u"decimal-leading-zero";
    case wnfBullet: return u"disc";
    case wnfNone: return u"none";
    // Ordinals, number words and the scripts CSS has no name for show as numbers.
    default: return AFormat < 0 ? u"none" : u"decimal";
  }
}

void WordAppendNumberLabel(String& AOut, Integer AFormat, Integer N) {
  switch (AFormat) {
    case wnfBullet:
    case wnfNone: return;
    case wnfUpperRoman: AOut += TStyledHTMLNode::FormatCounter(lstUpperRoman, N); return;
    case wnfLowerRoman: AOut += TStyledHTMLNode::FormatCounter(lstLowerRoman, N); return;
    case wnfUpperLetter: AOut += WnLetters(N, u'A'); return;
    case wnfLowerLetter: AOut += WnLetters(N, u'a'); return;
    case wnfDecimalZero:
      // Only one digit needs the padding: 7 becomes "07", 12 stays "12". The digits themselves
      // come from the code below.
      if (N >= 0 && N < 10) AOut += u'0';
      break;
    default: break;
  }
  // The decimal digits, written in place (most labels are numbers).
  Char digits[12];
  size_t at = sizeof digits / sizeof digits[0];
  // Negated as an unsigned 64-bit value, so the lowest Integer doesn't overflow.
  UInt64 v = N < 0 ? 0 - UInt64(Int64(N)) : UInt64(N);
  // The body runs before the test, so 0 still writes its one digit.
  do {
    digits[--at] = Char(u'0' + v % 10);
    v /= 10;
  } while (v);
  if (N < 0) digits[--at] = u'-';
  AOut.append(digits + at, sizeof digits / sizeof digits[0] - at);
}

String WordNumberLabel(Integer AFormat, Integer N) {
  String s;
  WordAppendNumberLabel(s, AFormat, N);
  return s;
}

String WordLevelTextFromDOCX(StringView AText) {
  String s;
  for (size_t i = 0; i < AText.size(); ++i) {
    // "%1.%2)" becomes 0, ".", 1, ")". A percent sign without a digit from 1 to 9 after it stays
    // as text.
    if (AText[i] == u'%' && i + 1 < AText.size() && AText[i + 1] >= u'1' && AText[i + 1] <= u'9') {
      s += Char(AText[i + 1] - u'1');
      ++i;
    } else {
      s += AText[i];
    }
  }
  return s;
}

String WordBulletText(const TWordListLevel& ALevel) {
  Char c = ALevel.Text.empty() ? Char(0) : ALevel.Text[0];
  // A code below 9 is a placeholder, not a character to show; an empty text was set to 0 above and
  // ends here too.
  if (c < 9) return u"\u2022";
  if (SameText(ALevel.FontName, u"Symbol")) return String(1, SymbolCharToUnicode(c));
  if (SameText(ALevel.FontName, u"Wingdings")) {
    const Integer u = WingdingsCharToUnicode(c);
    if (u <= 0xFFFF) return String(1, Char(u));
    // Codes above 0xFFFF need a surrogate pair: 0x1F4C1 less 0x10000 is 0xF4C1, which splits into
    // 0xD83D and 0xDCC1.
    return String{Char(0xD800 + ((u - 0x10000) >> 10)), Char(0xDC00 + ((u - 0x10000) & 0x3FF))};
  }
  // Another symbol font's private-use code: its byte is the nearest reading.
  if (c >= 0xF020 && c <= 0xF0FF) c -= 0xF000;
  return String(1, c);
}

String WordMarkerText(const TWordListLevel* ALevels, Integer ALevelCount, Integer ALevel, const Integer* ACounters) {
  if (ALevel < 0 || ALevel >= ALevelCount) return String();
  const TWordListLevel& level = ALevels[ALevel];
  if (level.Format == wnfBullet) return WordBulletText(level);
  String s;
  for (Char c : level.Text) {
    if (c >= 9) {
      // A placeholder for a level deeper than the item's adds nothing, so the counters are read
      // only up to ALevel.
      s += c;
    } else if (Integer(c) <= ALevel) {
      WordAppendNumberLabel(s, ALevels[c].Format, std::max(ACounters[c], 1));
    }
  }
  return s;
}

String WordMarkerContent(const TWordListLevel* ALevels, Integer ALevelCount, Integer ALevel) {
  const TWordListLevel& level = ALevels[ALevel];
  const std::vector<TWnPiece> pieces = WnPieces(level.Text);
  const String own = WordNumberFormatToCSS(level.Format);
  // "%1.%2.%3" with one separator and one format: counters() gives the whole chain.
  bool chain = ALevel > 0;
  // The level the next placeholder must name. For "%1.%2.%3" at level 2 it runs 0, 1, 2 and ends
  // at 3, which is ALevel + 1; a missing, repeated or swapped level breaks the chain.
  Integer next = 0;
  String separator;
  size_t first = 0, last = 0;
  for (size_t i = 0; i < pieces.size() && chain; ++i) {
    if (pieces[i].Level < 0) continue;
    if (pieces[i].Level != next || ALevels[next].Format != level.Format) chain = false;
    if (next == 0) first = i;
    if (next > 0) {
      const bool joined = i > 0 && pieces[i - 1].Level < 0 && (i < 2 || pieces[i - 2].Level >= 0);
      const String sep = joined ? pieces[i - 1].Text : String();
      // Numbers with nothing between them break the chain, and so does a second separator that
      // differs from the first.
      if (sep.empty() || (next > 1 && sep != separator)) chain = false;
      separator = sep;
    }
    last = i;
    ++next;
  }
  chain = chain && next == ALevel + 1;
  String content;
  auto add = [&content](const String& APart) { content += content.empty() ? APart : u" " + APart; };
  // Otherwise a higher level's number has no counter to show: the marker starts at
  // the level's own number ("%1.%2)" shows as "a)").
  size_t from = 0;
  // In "%1.%2)" at level 1 the loop stops at the own number with from just behind the higher one,
  // at the "."; the step below moves past that too. Literal text ahead of the higher number is
  // dropped with it, while text without a higher number is kept from its start.
  if (!chain)
    for (size_t i = 0; i < pieces.size() && pieces[i].Level != ALevel; ++i)
      if (pieces[i].Level >= 0) from = i + 1;
  if (!chain && from > 0 && from < pieces.size() && pieces[from].Level < 0 && from + 1 < pieces.size() &&
      pieces[from + 1].Level == ALevel)
    ++from;
  for (size_t i = from; i < pieces.size(); ++i) {
    const TWnPiece& p = pieces[i];
    if (chain && i == first) {
      add(u"counters(list-item, " + WnQuoted(separator) + u", " + own + u")");
      // counters() already shows the numbers and separators from first to last; only the text
      // before and after them is still added as strings.
      i = last;
      continue;
    }
    if (p.Level < 0)
      add(WnQuoted(p.Text));
    else if (p.Level == ALevel)
      add(u"counter(list-item, " + own + u")");
  }
  // The closing space sets the marker off from the item's text, and keeps the content from being
  // empty when no piece was added.
  add(u"\" \"");
  return content;
}

String TWordMarkerRules::ClassFor(const TWordListLevel* ALevels, Integer ALevelCount, Integer ALevel) {
  // WordMarkerContent indexes the level unchecked, so the range test must come first.
  if (ALevel < 0 || ALevel >= ALevelCount || !ALevels[ALevel].Ordered()) return String();
  const String content = WordMarkerContent(ALevels, ALevelCount, ALevel);
  auto it = FByContent.find(content);
  if (it != FByContent.end()) return it->second;
  // Entries are never removed, so the map's size before the insert is a number no earlier class
  // has.
  const String name = u"lm" + IntToStr(Integer(FByContent.size()));
  FByContent.emplace(content, name);
  FCSS += u"." + name + u" > li::marker {content:" + content + u"}";
  return name;
}

String WordListContainerStyle(const TWordListLevel& ALevel) {
  if (!ALevel.Ordered()) return u"list-style-type:" + WordNumberFormatToCSS(ALevel.Format);
  return u"list-style-position:inside;marker-offset:1em;list-style-type:" + WordNumberFormatToCSS(ALevel.Format) + u";";
}

// ALevels must hold all nine levels, since the deeper ones are read as well.
String TWordListCounter::Next(const TWordListLevel* ALevels, Integer ALevel) {
  if (ALevel < 0 || ALevel >= kWordListLevels) return String();
  for (Integer l = 0; l <= ALevel; ++l)
    if (!FStarted[l]) {
      FStarted[l] = true;
      // A higher level that had no item yet counts as if its first had passed, while the item's
      // own level starts one lower for the increment below. With both starting at 1, a first item
      // at level 1 gets the counters 1 and 1.
      FCounters[l] = ALevels[l].StartAt - (l == ALevel ? 1 : 0);
    }
  ++FCounters[ALevel];
  // Only a deeper level counting already can start again (most never started).
  for (Integer deeper = ALevel + 1; deeper < kWordListLevels; ++deeper) {
    if (!FStarted[deeper]) continue;
    const Integer after = ALevels[deeper].RestartAfter;
    // With RestartAfter 0 on level 2, an item at level 0 restarts it and one at level 1 doesn't.
    // Only the flag is cleared: Number still gives the old value until the level's next use loads
    // StartAt.
    if (after == -1 || (after >= 0 && ALevel <= after)) FStarted[deeper] = false;
  }
  return WordMarkerText(ALevels, kWordListLevels, ALevel, FCounters);
}
