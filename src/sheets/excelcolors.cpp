/*
 * Looks up palette colours and turns colour and font texts from workbooks into forms a style sheet
 * can hold. Palette lookups give 0, or an empty text, when the index has no colour. The text
 * functions work character by character, either rejecting the input or escaping it.
 */
#include "sheets/excelcolors.h"

#include "convert/oodocument.h"
#include "core/colors.h"

namespace {

const Cardinal kExcelDefaultPalette[56] = {
#include "sheets/excelpalette.inc"
};

}  // namespace

Cardinal DefaultPaletteColor(Integer Index) {
  if (Index < 0 || Index >= 64) return 0;
  // Indexes 2 and 10 both read entry 2 of the table; 63 reads its last entry, 55.
  if (Index < 8) Index += 8;
  return 0xFF000000u | kExcelDefaultPalette[Index - 8];
}

String DefaultPaletteColorText(Integer Index) {
  const Cardinal c = DefaultPaletteColor(Index);
  return c ? ColorToHTML(c) : String();
}

String ExcelTint(const String& ColorText, Double Tint) {
  // The DrawingML tint of (1 - tint) lightens the same way; a darkening tint is
  // the same operation on both sides.
  return ApplyColorTint(ColorText, Tint < 0 ? Tint : 1 - Tint);
}

String ExcelRGBText(const String& ARGB) {
  if (ARGB.size() < 6) return String();
  // Any alpha in front is dropped: "FF4472C4" gives "#4472C4".
  const String six = ARGB.substr(ARGB.size() - 6);
  for (Char c : six)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return String();
  return u"#" + six;
}

String ExcelCSSString(StringView Text) {
  String s = u"'";
  for (Char c : Text) {
    if (c == u'\\' || c == u'\'') {
      s.push_back(u'\\');
      s.push_back(c);
    } else if (c == u'<') {
      // The space ends the hex escape, so a following digit is not read as part of it.
      s += u"\\3c ";
    } else if (c == u'>') {
      s += u"\\3e ";
    } else if (c == u'&') {
      s += u"\\26 ";
    } else if (c == u'"') {
      s += u"\\22 ";
    } else if (c >= 32) {
      // Control characters, line breaks among them, are dropped.
      s.push_back(c);
    }
  }
  s.push_back(u'\'');
  return s;
}

bool IsPlainCSSWord(StringView Text) {
  if (Text.empty()) return false;
  for (Char c : Text)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' ||
          c == u'-' || c == u'#'))
      return false;
  return true;
}
