/*
 * Turns colour texts into 32-bit ARGB values and back. The parsers deal with the fixed words and
 * the prefixed forms first and hand the rest to ParseWord, which tries named colours, then system
 * colours, then bare hexadecimal digits. The lookups return 0 for a miss, so named colours get
 * alpha FF on the way out. System colour names are answered by a process-wide theme procedure,
 * loaded afresh at each lookup. Colours nested inside "rgba(" run through two functions that call
 * each other and count their depth.
 */
#include "core/colors.h"

#include <atomic>

#include "core/dictionaries.h"
#include "core/stringparser.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

namespace {

// The CSS colour names with their RGB values.
const TColorPair kNamedColors[] = {
    {u"aliceblue", 0xF0F8FF}, {u"antiquewhite", 0xFAEBD7}, {u"aqua", 0x00FFFF}, {u"aquamarine", 0x7FFFD4},
    {u"azure", 0xF0FFFF}, {u"beige", 0xF5F5DC}, {u"bisque", 0xFFE4C4}, {u"black", 0x000000},
    {u"blanchedalmond", 0xFFEBCD}, {u"blue", 0x0000FF}, {u"blueviolet", 0x8A2BE2}, {u"brown", 0xA52A2A},
    {u"burlywood", 0xDEB887}, {u"cadetblue", 0x5F9EA0}, {u"chartreuse", 0x7FFF00}, {u"chocolate", 0xD2691E},
    {u"coral", 0xFF7F50}, {u"cornflowerblue", 0x6495ED}, {u"cornsilk", 0xFFF8DC}, {u"crimson", 0xDC143C},
    {u"cyan", 0x00FFFF}, {u"darkblue", 0x00008B}, {u"darkcyan", 0x008B8B}, {u"darkgoldenrod", 0xB8860B},
    {u"darkgray", 0xA9A9A9}, {u"darkgreen", 0x006400}, {u"darkkhaki", 0xBDB76B}, {u"darkmagenta", 0x8B008B},
    {u"darkolivegreen", 0x556B2F}, {u"darkorange", 0xFF8C00}, {u"darkorchid", 0x9932CC},
    {u"darkred", 0x8B0000}, {u"darksalmon", 0xE9967A}, {u"darkseagreen", 0x8FBC8F},
    {u"darkslateblue", 0x483D8B}, {u"darkslategray", 0x2F4F4F}, {u"darkturquoise", 0x00CED1},
    {u"darkviolet", 0x9400D3}, {u"deeppink", 0xFF1493}, {u"deepskyblue", 0x00BFFF}, {u"dimgray", 0x696969},
    {u"dodgerblue", 0x1E90FF}, {u"firebrick", 0xB22222}, {u"floralwhite", 0xFFFAF0},
    {u"forestgreen", 0x228B22}, {u"fuchsia", 0xFF00FF}, {u"gainsboro", 0xDCDCDC}, {u"ghostwhite", 0xF8F8FF},
    {u"gold", 0xFFD700}, {u"goldenrod", 0xDAA520}, {u"gray", 0x808080}, {u"green", 0x008000},
    {u"greenyellow", 0xADFF2F}, {u"grey", 0x808080}, {u"honeydew", 0xF0FFF0}, {u"hotpink", 0xFF69B4},
    {u"indianred", 0xCD5C5C}, {u"indigo", 0x4B0082}, {u"ivory", 0xFFFFF0}, {u"khaki", 0xF0E68C},
    {u"lavender", 0xE6E6FA}, {u"lavenderblush", 0xFFF0F5}, {u"lawngreen", 0x7CFC00},
    {u"lemonchiffon", 0xFFFACD}, {u"lightblue", 0xADD8E6}, {u"lightcoral", 0xF08080},
    {u"lightcyan", 0xE0FFFF}, {u"lightgoldenrodyellow", 0xFAFAD2}, {u"lightgray", 0xD3D3D3},
    {u"lightgrey", 0xD3D3D3}, {u"lightgreen", 0x90EE90}, {u"lightpink", 0xFFB6C1}, {u"lightsalmon", 0xFFA07A},
    {u"lightseagreen", 0x20B2AA}, {u"lightskyblue", 0x87CEFA}, {u"lightslategray", 0x778899},
    {u"lightsteelblue", 0xB0C4DE}, {u"lightyellow", 0xFFFFE0}, {u"lime", 0x00FF00}, {u"limegreen", 0x32CD32},
    {u"linen", 0xFAF0E6}, {u"magenta", 0xFF00FF}, {u"maroon", 0x800000}, {u"mediumaquamarine", 0x66CDAA},
    {u"mediumblue", 0x0000CD}, {u"mediumorchid", 0xBA55D3}, {u"mediumpurple", 0x9370DB},
    {u"mediumseagreen", 0x3CB371}, {u"mediumslateblue", 0x7B68EE}, {u"mediumspringgreen", 0x00FA9A},
    {u"mediumturquoise", 0x48D1CC}, {u"mediumvioletred", 0xC71585}, {u"midnightblue", 0x191970},
    {u"mintcream", 0xF5FFFA}, {u"mistyrose", 0xFFE4E1}, {u"moccasin", 0xFFE4B5}, {u"navajowhite", 0xFFDEAD},
    {u"navy", 0x000080}, {u"oldlace", 0xFDF5E6}, {u"olive", 0x808000}, {u"olivedrab", 0x6B8E23},
    {u"orange", 0xFFA500}, {u"orangered", 0xFF4500}, {u"orchid", 0xDA70D6}, {u"palegoldenrod", 0xEEE8AA},
    {u"palegreen", 0x98FB98}, {u"paleturquoise", 0xAFEEEE}, {u"palevioletred", 0xDB7093},
    {u"papayawhip", 0xFFEFD5}, {u"peachpuff", 0xFFDAB9}, {u"peru", 0xCD853F}, {u"pink", 0xFFC0CB},
    {u"plum", 0xDDA0DD}, {u"powderblue", 0xB0E0E6}, {u"purple", 0x800080}, {u"red", 0xFF0000},
    {u"rosybrown", 0xBC8F8F}, {u"royalblue", 0x4169E1}, {u"saddlebrown", 0x8B4513}, {u"salmon", 0xFA8072},
    {u"sandybrown", 0xF4A460}, {u"seagreen", 0x2E8B57}, {u"seashell", 0xFFF5EE}, {u"sienna", 0xA0522D},
    {u"silver", 0xC0C0C0}, {u"skyblue", 0x87CEEB}, {u"slateblue", 0x6A5ACD}, {u"slategray", 0x708090},
    {u"snow", 0xFFFAFA}, {u"springgreen", 0x00FF7F}, {u"steelblue", 0x4682B4}, {u"tan", 0xD2B48C},
    {u"teal", 0x008080}, {u"thistle", 0xD8BFD8}, {u"tomato", 0xFF6347}, {u"turquoise", 0x40E0D0},
    {u"violet", 0xEE82EE}, {u"wheat", 0xF5DEB3}, {u"white", 0xFFFFFF}, {u"whitesmoke", 0xF5F5F5},
    {u"yellow", 0xFFFF00}, {u"yellowgreen", 0x9ACD32},
};

// System colour names and the platform's index of each.
struct TSysColorName {
  const Char* Name;
  // Passed to the theme procedure; for the default one it is also the position in
  // kDefaultSysColors, so the order of that array matters.
  Integer Index;
};
// Names are lower case because FindSystemColor folds only the text it is given. Several names may
// share an index: "btnface" and "c3dface" are both 15.
const TSysColorName kSystemColors[] = {
    {u"activeborder", 10},   {u"activecaption", 2},
    {u"appworkspace", 12},   {u"background", 1},
    {u"btnface", 15},        {u"btnhighlight", 20},
    {u"btnshadow", 16},      {u"btntext", 18},
    {u"c3ddkshadow", 21},    {u"c3dface", 15},
    {u"c3dhighlight", 20},   {u"c3dhilight", 20},
    {u"c3dlight", 22},       {u"c3dshadow", 16},
    {u"captiontext", 9},     {u"desktop", 1},
    {u"gradientactivecaption", 27}, {u"gradientinactivecaption", 28},
    {u"graytext", 17},       {u"highlight", 13},
    {u"highlighttext", 14},  {u"hotlight", 26},
    {u"inactiveborder", 11}, {u"inactivecaption", 3},
    {u"inactivecaptiontext", 19}, {u"infobk", 24},
    {u"infotext", 23},       {u"menu", 4},
    {u"menubar", 30},        {u"menuhighlight", 29},
    {u"menutext", 7},        {u"scrollbar", 0},
    {u"window", 5},          {u"windowframe", 6},
    {u"windowtext", 8},
};

// The default desktop scheme as the platform gives it (0x00BBGGRR), by index.
constexpr Cardinal kDefaultSysColors[] = {
    0xC8C8C8,  // 0 scroll bar
    0x000000,  // 1 desktop
    0xD1B499,  // 2 active caption
    0xDBCDBF,  // 3 inactive caption
    0xF0F0F0,  // 4 menu
    0xFFFFFF,  // 5 window
    0x646464,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0x000000,  // 9 caption text
    0xB4B4B4,  // 10 active border
    0xFCF7F4,  // 11 inactive border
    0xABABAB,  // 12 application workspace
    0xD77800,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 grey text
    0x000000,  // 18 button text
    0x000000,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x696969,  // 21 3D dark shadow
    0xE3E3E3,  // 22 3D light
    0x000000,  // 23 info text
    0xE1FFFF,  // 24 info background
    0x000000,  // 25 (unused)
    0xCC6600,  // 26 hot light
    0xEAD1B9,  // 27 gradient active caption
    0xF2E4D7,  // 28 gradient inactive caption
    0xD77800,  // 29 menu highlight
    0xF0F0F0,  // 30 menu bar
};

// Never null: it starts with the default, and SetThemeColorProc replaces nil by the default, so
// lookups call it without a check. Being atomic, it can be swapped while other threads look
// colours up.
std::atomic<TThemeColorProc> gThemeColorProc{DefaultThemeColor};

// Built on the first call; C++ runs the initialiser of a local static once even when threads race
// for it. The dictionary is not deleted, so it stays usable until the process ends.
const THtPointerDictionary& NamedColors() {
  static const THtPointerDictionary* dict = [] {
    auto* d = new THtPointerDictionary(Integer(std::size(kNamedColors)), HtRecordKeyField<&TColorPair::Name>, RSHash);
    // The entries point into kNamedColors, which therefore needs static storage. The const_cast
    // only fits the dictionary's pointer type; FindNamedColor reads the entry back as const.
    for (const TColorPair& p : kNamedColors) d->Add(p.Name, const_cast<TColorPair*>(&p));
    return d;
  }();
  return *dict;
}

// Folds A..Z only, on a copy; other letters stay as they are, so the result does not depend on the
// locale.
String AsciiLower(const String& S) {
  String s = S;
  for (Char& c : s)
    if (c >= 'A' && c <= 'Z') c += 32;
  return s;
}

inline int HexDigit(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum THexOrder { hoRGBA, hoARGB };

// "#..." with every unit after "#" a hexadecimal digit; by the length L with the "#":
// 4 "#rgb", 7 or 8 "#rrggbb"; "#rgba" (5) and "#rrggbbaa" (9 or more) for
// hoRGBA, "#aarrggbb" (9 or more) for hoARGB; anything else is invalid.
Cardinal ParseHex(const String& S, THexOrder AOrder) {
  // Every unit is checked before any digit is combined, so the conversions below cannot meet the
  // -1 of HexDigit. A lone "#" passes this loop and falls through to the invalid result.
  for (size_t i = 1; i < S.size(); ++i)
    if (HexDigit(S[i]) < 0) return clHtInvalid;
  // Doubles a digit, as n * 17 is n * 16 + n: f becomes 255 and 8 becomes 136 (88 in hexadecimal),
  // so "#f80" gives FFFF8800.
  auto one = [&](size_t i) { return Cardinal(HexDigit(S[i]) * 17); };
  auto pair = [&](size_t i) { return Cardinal(HexDigit(S[i]) * 16 + HexDigit(S[i + 1])); };
  const size_t L = S.size();
  if (L == 4) return 0xFF000000u | one(1) << 16 | one(2) << 8 | one(3);
  if (L == 5 && AOrder == hoRGBA) return one(4) << 24 | one(1) << 16 | one(2) << 8 | one(3);
  if (L == 7 || L == 8) return 0xFF000000u | pair(1) << 16 | pair(3) << 8 | pair(5);
  if (L >= 9) {
    // "#80ff0000" gives 80FF0000 here, but 0080FF00 with hoRGBA, where the last pair is the alpha.
    // Digits after the eighth are checked but not used.
    if (AOrder == hoARGB) return pair(1) << 24 | pair(3) << 16 | pair(5) << 8 | pair(7);
    return pair(7) << 24 | pair(1) << 16 | pair(3) << 8 | pair(5);
  }
  return clHtInvalid;
}

// Colour names, system colour names, the two window words, then bare hexadecimal.
Cardinal ParseWord(const String& S, bool* IsSystemColor) {
  Cardinal c = FindNamedColor(S);
  if (c) return c;
  c = FindSystemColor(S);
  if (c) {
    if (IsSystemColor) *IsSystemColor = true;
    return c;
  }
  // Both words are in kSystemColors too, so these two lines are reached only when the theme
  // procedure answers 0 for them.
  if (S == u"window") return 0xFFFFFFFFu;
  if (S == u"windowtext") return 0xFF000000u;
  // The added "#" sends the call straight to ParseHex, so the recursion is one level deep, and a
  // word with any other character than hexadecimal digits ends as clHtInvalid. Eight bare digits
  // are read in the hoRGBA order for both parsers.
  return ParseColor(u"#" + S);
}

const Char kHex[] = u"0123456789abcdef";

// Uses only the low eight bits of b, so callers can pass a shifted colour without masking it.
void AppendByte(String& s, Cardinal b) {
  s += kHex[(b >> 4) & 15];
  s += kHex[b & 15];
}

}  // namespace

Cardinal DefaultSysColor(Integer SysColor) {
  return SysColor >= 0 && SysColor < Integer(std::size(kDefaultSysColors)) ? kDefaultSysColors[SysColor] : 0;
}

// Index 13 holds D77800 with blue on top and becomes FF0078D7. An index outside the table gives
// opaque black, not 0, so with this procedure a known system name is never mistaken for a miss.
Cardinal DefaultThemeColor(Integer SysColor) {
  const Cardinal c = DefaultSysColor(SysColor);
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

void SetThemeColorProc(TThemeColorProc AProc) { gThemeColorProc = AProc ? AProc : DefaultThemeColor; }

TThemeColorProc ThemeColorProc() { return gThemeColorProc; }

Cardinal FindNamedColor(const String& S) {
  Pointer p;
  if (!NamedColors().TryGetValue(AsciiLower(S), p)) return 0;
  // The table holds plain RGB. Setting the alpha makes black FF000000 and keeps it apart from the
  // 0 that means not found.
  return static_cast<const TColorPair*>(p)->Value | 0xFF000000u;
}

Cardinal FindSystemColor(const String& S) {
  const String name = AsciiLower(S);
  // The procedure's answer is not cached, so a newly installed one takes effect at the next
  // lookup. If it returns 0, callers see the same as for an unknown name.
  for (const auto& e : kSystemColors)
    if (name == e.Name) return gThemeColorProc.load()(e.Index);
  return 0;
}

Cardinal ParseColor(const String& S) {
  if (S.empty()) return clHtBlack;
  // The fixed words are compared exactly. "None" does not match here and ends as clHtInvalid,
  // since N is not a hexadecimal digit.
  if (S == u"transparent") return clHtTransparent;
  if (S == u"none") return clHtNone;
  if (S[0] == '#') return ParseHex(S, hoRGBA);
  if (S.starts_with(u"rgba(")) return ParseRGBA(S);
  return ParseWord(S, nullptr);
}

Cardinal ParseCSSColor(const String& S, bool& IsSystemColor) {
  // Cleared first, so that the early returns report false as well.
  IsSystemColor = false;
  if (S.empty()) return clHtBlack;
  if (S == u"transparent") return clHtTransparent;
  if (S == u"none") return clHtNone;
  if (S[0] == '#') return ParseHex(S, hoARGB);
  return ParseWord(S, &IsSystemColor);
}

namespace {

Cardinal ParseColorAt(const String& S, int ADepth);

// "rgba(colour, a)" may name its colour with another "rgba(": ADepth bounds that
// nesting so that hostile text cannot exhaust the stack.
Cardinal ParseRGBAAt(const String& S, int ADepth) {
  TStringParser p(S);
  p.Skipto('(');
  p.Skip(1);
  // A digit after the bracket selects the four-number form, anything else the colour text. A bare
  // hexadecimal colour that starts with a digit is therefore read as numbers.
  const Char c = p.GetCurrent();
  if (c >= '0' && c <= '9') {
    const Cardinal r = Cardinal(p.ReadInt());
    p.Skipto(',');
    p.Skip(1);
    const Cardinal g = Cardinal(p.ReadInt());
    p.Skipto(',');
    p.Skip(1);
    const Cardinal b = Cardinal(p.ReadInt());
    p.Skipto(',');
    p.Skip(1);
    // The alpha is a fraction scaled to a byte: 0.2 * 255 is 51 (33 in hexadecimal), so "rgba(255,
    // 0, 0, 0.2)" gives 33FF0000.
    const Cardinal a = Cardinal(Round(p.ReadNum() * 255));
    return a << 24 | r << 16 | g << 8 | b;
  }
  String text;
  p.ReadtoChar(',', text, true);
  const Cardinal a = Cardinal(Round(p.ReadNum() * 255));
  // The inner colour's own alpha is masked off and replaced: "rgba(red, 0.2)" turns FFFF0000 into
  // 33FF0000.
  return (ParseColorAt(text, ADepth + 1) & 0x00FFFFFFu) | a << 24;
}

Cardinal ParseColorAt(const String& S, int ADepth) {
  // Depths 0 to 7 are expanded; a ninth level gives clHtInvalid instead of another call. Other
  // text may go to ParseColor without the depth, because it does not start with "rgba(" and so
  // cannot restart the count through ParseRGBA.
  if (S.starts_with(u"rgba(")) return ADepth < 8 ? ParseRGBAAt(S, ADepth) : clHtInvalid;
  return ParseColor(S);
}

}  // namespace

Cardinal ParseRGBA(const String& S) { return ParseRGBAAt(S, 0); }

String ColorToHex(Cardinal C) {
  String s;
  s.reserve(6);
  AppendByte(s, C >> 16);
  AppendByte(s, C >> 8);
  AppendByte(s, C);
  return s;
}

String ColorToHTML(Cardinal C) {
  String s = u"#" + ColorToHex(C);
  // A value below FF000000 has an alpha other than FF. It is written last, the order ParseColor
  // reads: 80FF0000 becomes "#ff000080".
  if (C < 0xFF000000u) AppendByte(s, C >> 24);
  return s;
}
