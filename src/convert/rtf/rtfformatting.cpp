// Handlers of the character and paragraph formatting words, borders, special
// characters and breaks.
#include "convert/rtf/rtfprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "convert/officeutils.h"
#include "core/colors.h"
#include "core/numutils.h"

namespace {

enum TRTFCharWordMode { rcwToggle, rcwSet, rcwRemove };

struct TRTFCharWord {
  const char16_t* Word;
  const char16_t* Name;
  const char16_t* Value;
  TRTFCharWordMode Mode;
};

// Toggles take the value unless the parameter is 0 (an absent one is -1).
const TRTFCharWord RTFCharWords[] = {
    {u"b", u"font-weight", u"bold", rcwToggle},
    {u"i", u"font-style", u"italic", rcwToggle},
    {u"caps", u"text-transform", u"uppercase", rcwToggle},
    {u"embo", u"text-shadow", u"-1px -1px white", rcwToggle},
    {u"strike", u"text-decoration", u"line-through", rcwToggle},
    {u"ul", u"text-decoration", u"underline", rcwToggle},
    {u"ulnone", u"text-decoration", u"", rcwRemove},
    {u"rtlch", u"direction", u"rtl", rcwSet},
    {u"ltrch", u"direction", u"", rcwRemove},
};

struct TRTFSpecialChar {
  const char16_t* Word;
  Char Value;
};

const TRTFSpecialChar RTFSpecialChars[] = {
    {u"emdash", u'\u2014'}, {u"endash", u'\u2013'},    {u"lquote", u'\u2018'},
    {u"rquote", u'\u2019'}, {u"ldblquote", u'\u201C'}, {u"rdblquote", u'\u201D'},
};

}  // namespace

// ---- character formatting --------------------------------------------------------

void TRTFProcessor::DoCharWord() {
  const TRTFToken& tok = Token();
  for (const TRTFCharWord& w : RTFCharWords) {
    if (tok.Text != w.Word) continue;
    const bool on = w.Mode == rcwSet || (w.Mode == rcwToggle && tok.Parameter != 0);
    SetCharProp(w.Name, on ? String(w.Value) : String());
    return;
  }
}

void TRTFProcessor::DoFontSize() {
  SetCharProp(u"font-size", FloatToStrDot(Token().Parameter / 2.0, 1) + u"pt");
}

void TRTFProcessor::DoColor() {
  const Integer n = Token().Parameter;
  const bool known = n > 0 && n < Integer(Colors.size()) && Colors[n] != 0;
  SetCharProp(u"color", known ? u"#" + ColorToHex(Cardinal(Colors[n]) | 0xFF000000u) : String());
}

void TRTFProcessor::DoHighlight() {
  const Integer n = Token().Parameter;
  const bool known = n > 0 && n < Integer(Colors.size());
  SetCharProp(u"background-color", known ? u"#" + ColorToHex(Cardinal(Colors[n]) | 0xFF000000u) : String());
}

void TRTFProcessor::DoSubSuper() {
  const String& word = Token().Text;
  if (State->CharStyle.HasValue(u"vertical-align", word)) return;
  FlushRun();
  SavedVerticalAlign = State->CharStyle.GetValue(u"vertical-align");
  SavedFontSize = State->CharStyle.GetValue(u"font-size");
  State->CharStyle.SetValue(u"vertical-align", word);
  State->CharStyle.SetValue(u"font-size", u".83em");
}

void TRTFProcessor::DoNoSubSuper() {
  FlushRun();
  State->CharStyle.SetValue(u"font-size", SavedFontSize);
  State->CharStyle.SetValue(u"vertical-align", SavedVerticalAlign);
}

void TRTFProcessor::DoUpDown() {
  FlushRun();
  const Double half = Double(Token().Parameter) / 2;
  State->CharStyle.SetValue(u"position", u"relative");
  State->CharStyle.SetValue(u"top", FormatFloatDot(u"0.#", Token().Text == u"up" ? -half : half) + u"pt;");
}

// ---- paragraph formatting --------------------------------------------------------

void TRTFProcessor::DoFirstIndent() {
  State->ParaStyle.SetValue(u"text-indent", IntToStr(Token().Parameter / 20) + u"pt");
}

void TRTFProcessor::DoSpacing() {
  const String& word = Token().Text;
  const char16_t* name = word == u"li" ? u"margin-left" : word == u"sb" ? u"margin-top" : u"margin-bottom";
  State->ParaStyle.SetValue(name, IntToStr(TwipsToPixels(Token().Parameter)) + u"px");
}

void TRTFProcessor::DoLineSpacing() {
  // In 64 bits: the parameter may be any 32-bit number.
  const Int64 n = Token().Parameter;
  String value;
  if (n == 0 || n == 240 || n == 1000)
    value = u"normal";
  else if (n < 0)
    value = IntToStr(-n * 100 / 240) + u"%";
  else
    value = IntToStr(std::max<Int64>(n * 100 / 240, 100)) + u"%";
  State->ParaStyle.SetValue(u"line-height", value);
}

void TRTFProcessor::DoTabStop() {
  // Each stop follows a blank. Whole stops compare, so 8px is no repeat of 48px; a
  // paragraph holds at most 64 stops, which keeps a file of endless \tx words from
  // growing the value (copied with every group) without bound.
  const String stops = State->ParaStyle.GetValue(u"tab-stops");
  if (std::count(stops.begin(), stops.end(), u' ') >= MaxTabStops) return;
  const String stop = u" " + IntToStr(TwipsToPixels(Token().Parameter)) + u"px";
  if ((stops + u" ").find(stop + u" ") == String::npos) State->ParaStyle.SetValue(u"tab-stops", stops + stop);
}

void TRTFProcessor::DoParaBackground() {
  const Integer n = Token().Parameter;
  if (n == 0)
    State->ParaStyle.SetValue(u"background-color", String());
  else if (n > 0 && n < Integer(Colors.size()))
    State->ParaStyle.SetValue(u"background-color", u"#" + ColorToHex(Cardinal(Colors[n]) | 0xFF000000u));
}

void TRTFProcessor::DoPageBreak() { State->ParaStyle.SetValue(u"page-break-after", u"always"); }

// ---- borders ---------------------------------------------------------------------

// Paragraph (brdrt...) and cell (clbrdrt...) borders alike: the last letter names the side.
void TRTFProcessor::DoBorderSide() {
  switch (Token().Text.back()) {
    case u't': State->Border.Side = 0; break;
    case u'r': State->Border.Side = 1; break;
    case u'b': State->Border.Side = 2; break;
    case u'l': State->Border.Side = 3; break;
  }
}

void TRTFProcessor::DoBorderStyle() {
  TRTFBorder& b = State->Border;
  const String& word = Token().Text;
  auto set = [&b](Integer AWidth, const char16_t* AStyle) {
    b.Widths[b.Side] = AWidth;
    b.Styles[b.Side] = AStyle;
  };
  if (word.size() < 5) return;
  switch (word[4]) {
    case u's':
      if (word == u"brdrs") set(1, u"solid");
      break;
    case u'd':
      if (word == u"brdrdot")
        set(1, u"dotted");
      else if (word == u"brdrdb")
        set(2, u"solid");
      else if (word.starts_with(u"brdrdash"))
        set(1, u"dashed");
      break;
    case u't':
      if (word == u"brdrth")
        set(2, u"solid");
      else if (word == u"brdrtbl")
        b.Widths[b.Side] = 0;
      break;
    case u'n':
      b.Widths[b.Side] = 0;
      break;
    case u'w':
      b.Widths[b.Side] = Integer(std::ceil(TwipsToPixelsF(Token().Parameter)));
      break;
  }
}

void TRTFProcessor::DoBorderColor() {
  const Integer n = Token().Parameter;
  if (n >= 0 && n < Integer(Colors.size())) State->Border.Colors[State->Border.Side] = Integer(Cardinal(Colors[n]) | 0xFF000000u);
}

// ---- special characters and breaks -----------------------------------------------

void TRTFProcessor::DoSpecialChar() {
  for (const TRTFSpecialChar& c : RTFSpecialChars)
    if (Token().Text == c.Word) {
      Run += c.Value;
      return;
    }
}

void TRTFProcessor::DoBullet() {
  FlushRun();
  CurrentPara()->HTML += u'\u2022';
}

void TRTFProcessor::DoLine() {
  FlushRun();
  // Plain text breaks the line itself.
  CurrentPara()->HTML += IsTextOnly() ? u"\r\n" : u"<br>";
}

void TRTFProcessor::DoObjectPlaceholder() {
  FlushRun();
  // Markup has no place in plain text.
  if (!IsTextOnly()) CurrentPara()->HTML += u"<img src=\"_embedded\"/>";
}

void TRTFProcessor::DoDeleted() { State->Deleted = true; }
