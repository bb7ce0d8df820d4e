/*
 * Holds the constant name and script tables and turns the program's resources into lookup
 * structures. LoadFontTables drives the work: it parses resources into local owners, fills the
 * script arrays in place and hands the owners to the global pointers last. Text resources go
 * through ForEachLine and number parsers that move a cursor along one line, while binary ones are
 * walked in fixed-size records. ScriptTable is the shared key, since its row numbers are what
 * CharScripts stores and what indexes ScriptTags.
 */
#include "fonts/fonttables.h"

#include <algorithm>
#include <memory>

#include "draw/cmap.h"
#include "fonts/glyphnames.h"
#include "rtl/resources.h"
#include "rtl/sysutils.h"

// The four maps are null until LoadFontTables publishes them and null again after FreeFontTables,
// so they can be used only between the two.
THtCMap* DingbatsCMap = nullptr;
THtCMap* PDFDocEncodingCMap = nullptr;
THtCMap* ISOEncodingCMap = nullptr;
THtCMap* WingdingsCMap = nullptr;

// ScriptTags and CharScripts are static arrays: zero at program start, rewritten in place by a
// load and left filled by FreeFontTables. CharJoiningTypes is the one of the three that gives its
// memory back.
Cardinal ScriptTags[ScriptCount];
Byte CharScripts[65536];
TBytes CharJoiningTypes;

// Row order is part of the data format: the UNICODEPOINTS resource stores row numbers less one, so
// inserting or moving a row reassigns characters to other scripts. Row 0 must stay the fallback,
// because LoadScripts fills with 0. Short tags are padded with spaces to four characters, as in
// "lao ". Hiragana and Katakana share "kana", so a tag does not always lead back to a single row.
const TScriptTableRec ScriptTable[ScriptCount] = {
    {u"Common", u"DFLT", false},
    {u"Latin", u"latn", false},
    {u"Cyrillic", u"cyrl", false},
    {u"Greek", u"grek", false},
    {u"Armenian", u"armn", false},
    {u"Hebrew", u"hebr", true},
    {u"Arabic", u"arab", true},
    {u"Syriac", u"syrc", true},
    {u"Thaana", u"thaa", true},
    {u"Devanagari", u"deva", false},
    {u"Bengali", u"beng", false},
    {u"Gurmukhi", u"guru", false},
    {u"Gujarati", u"gujr", false},
    {u"Oriya", u"orya", false},
    {u"Tamil", u"taml", false},
    {u"Telugu", u"telu", false},
    {u"Kannada", u"knda", false},
    {u"Malayalam", u"mlym", false},
    {u"Sinhala", u"sinh", false},
    {u"Thai", u"thai", false},
    {u"Lao", u"lao ", false},
    {u"Tibetan", u"tibt", false},
    {u"Myanmar", u"mymr", false},
    {u"Georgian", u"geor", false},
    {u"Hangul", u"hang", false},
    {u"Ethiopic", u"ethi", false},
    {u"Cherokee", u"cher", false},
    {u"Canadian_Aboriginal", u"cans", false},
    {u"Ogham", u"ogam", false},
    {u"Runic", u"runr", false},
    {u"Khmer", u"khmr", false},
    {u"Mongolian", u"mong", false},
    {u"Hiragana", u"kana", false},
    {u"Katakana", u"kana", false},
    {u"Bopomofo", u"bopo", false},
    {u"Han", u"hani", false},
    {u"Yi", u"yi  ", false},
    {u"Tagalog", u"tglg", false},
    {u"Hanunoo", u"hano", false},
    {u"Buhid", u"buhd", false},
    {u"Tagbanwa", u"tagb", false},
    {u"Limbu", u"limb", false},
    {u"Tai_Le", u"tale", false},
    {u"Braille", u"brai", false},
    {u"Buginese", u"bugi", false},
    {u"Coptic", u"copt", false},
    {u"New_Tai_Lue", u"talu", false},
    {u"Glagolitic", u"glag", false},
    {u"Tifinagh", u"tfng", false},
    {u"Syloti_Nagri", u"sylo", false},
    {u"Balinese", u"bali", false},
    {u"Phags_Pa", u"phag", false},
    {u"Nko", u"nko ", true},
    {u"Sundanese", u"sund", false},
    {u"Lepcha", u"lepc", false},
    {u"Ol_Chiki", u"olck", false},
    {u"Vai", u"vai ", false},
    {u"Saurashtra", u"saur", false},
    {u"Kayah_Li", u"kali", false},
    {u"Rejang", u"rjng", false},
    {u"Cham", u"cham", false},
    {u"Tai_Tham", u"lana", false},
    {u"Tai_Viet", u"tavt", false},
    {u"Samaritan", u"samr", true},
    {u"Lisu ", u"lisu", false},
    {u"Bamum", u"bamu", false},
    {u"Javanese", u"java", false},
    {u"Meetei_Mayek", u"mtei", false},
    {u"Batak", u"batk", false},
    {u"Mandaic", u"mand", true},
};

// The position of a name is its identifier, so "space" is 1 and "A" is 34, and the order cannot
// change. The array size comes from the constant, so a dropped entry would still compile, shift
// the later names and leave an empty view at the end.
const StringView CFFStandardStrings[CFFStandardStringCount] = {
    u".notdef", u"space", u"exclam", u"quotedbl", u"numbersign", u"dollar", u"percent",
    u"ampersand", u"quoteright", u"parenleft", u"parenright", u"asterisk", u"plus", u"comma",
    u"hyphen", u"period", u"slash", u"zero", u"one", u"two", u"three", u"four", u"five", u"six",
    u"seven", u"eight", u"nine", u"colon", u"semicolon", u"less", u"equal", u"greater", u"question",
    u"at", u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L", u"M", u"N", u"O",
    u"P", u"Q", u"R", u"S", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z", u"bracketleft", u"backslash",
    u"bracketright", u"asciicircum", u"underscore", u"quoteleft", u"a", u"b", u"c", u"d", u"e",
    u"f", u"g", u"h", u"i", u"j", u"k", u"l", u"m", u"n", u"o", u"p", u"q", u"r", u"s", u"t", u"u",
    u"v", u"w", u"x", u"y", u"z", u"braceleft", u"bar", u"braceright", u"asciitilde", u"exclamdown",
    u"cent", u"sterling", u"fraction", u"yen", u"florin", u"section", u"currency", u"quotesingle",
    u"quotedblleft", u"guillemotleft", u"guilsinglleft", u"guilsinglright", u"fi", u"fl", u"endash",
    u"dagger", u"daggerdbl", u"periodcentered", u"paragraph", u"bullet", u"quotesinglbase",
    u"quotedblbase", u"quotedblright", u"guillemotright", u"ellipsis", u"perthousand",
    u"questiondown", u"grave", u"acute", u"circumflex", u"tilde", u"macron", u"breve", u"dotaccent",
    u"dieresis", u"ring", u"cedilla", u"hungarumlaut", u"ogonek", u"caron", u"emdash", u"AE",
    u"ordfeminine", u"Lslash", u"Oslash", u"OE", u"ordmasculine", u"ae", u"dotlessi", u"lslash",
    u"oslash", u"oe", u"germandbls", u"onesuperior", u"logicalnot", u"mu", u"trademark", u"Eth",
    u"onehalf", u"plusminus", u"Thorn", u"onequarter", u"divide", u"brokenbar", u"degree", u"thorn",
    u"threequarters", u"twosuperior", u"registered", u"minus", u"eth", u"multiply",
    u"threesuperior", u"copyright", u"Aacute", u"Acircumflex", u"Adieresis", u"Agrave", u"Aring",
    u"Atilde", u"Ccedilla", u"Eacute", u"Ecircumflex", u"Edieresis", u"Egrave", u"Iacute",
    u"Icircumflex", u"Idieresis", u"Igrave", u"Ntilde", u"Oacute", u"Ocircumflex", u"Odieresis",
    u"Ograve", u"Otilde", u"Scaron", u"Uacute", u"Ucircumflex", u"Udieresis", u"Ugrave", u"Yacute",
    u"Ydieresis", u"Zcaron", u"aacute", u"acircumflex", u"adieresis", u"agrave", u"aring",
    u"atilde", u"ccedilla", u"eacute", u"ecircumflex", u"edieresis", u"egrave", u"iacute",
    u"icircumflex", u"idieresis", u"igrave", u"ntilde", u"oacute", u"ocircumflex", u"odieresis",
    u"ograve", u"otilde", u"scaron", u"uacute", u"ucircumflex", u"udieresis", u"ugrave", u"yacute",
    u"ydieresis", u"zcaron", u"exclamsmall", u"Hungarumlautsmall", u"dollaroldstyle",
    u"dollarsuperior", u"ampersandsmall", u"Acutesmall", u"parenleftsuperior",
    u"parenrightsuperior", u"twodotenleader", u"onedotenleader", u"zerooldstyle", u"oneoldstyle",
    u"twooldstyle", u"threeoldstyle", u"fouroldstyle", u"fiveoldstyle", u"sixoldstyle",
    u"sevenoldstyle", u"eightoldstyle", u"nineoldstyle", u"commasuperior", u"threequartersemdash",
    u"periodsuperior", u"questionsmall", u"asuperior", u"bsuperior", u"centsuperior", u"dsuperior",
    u"esuperior", u"isuperior", u"lsuperior", u"msuperior", u"nsuperior", u"osuperior",
    u"rsuperior", u"ssuperior", u"tsuperior", u"ff", u"ffi", u"ffl", u"parenleftinferior",
    u"parenrightinferior", u"Circumflexsmall", u"hyphensuperior", u"Gravesmall", u"Asmall",
    u"Bsmall", u"Csmall", u"Dsmall", u"Esmall", u"Fsmall", u"Gsmall", u"Hsmall", u"Ismall",
    u"Jsmall", u"Ksmall", u"Lsmall", u"Msmall", u"Nsmall", u"Osmall", u"Psmall", u"Qsmall",
    u"Rsmall", u"Ssmall", u"Tsmall", u"Usmall", u"Vsmall", u"Wsmall", u"Xsmall", u"Ysmall",
    u"Zsmall", u"colonmonetary", u"onefitted", u"rupiah", u"Tildesmall", u"exclamdownsmall",
    u"centoldstyle", u"Lslashsmall", u"Scaronsmall", u"Zcaronsmall", u"Dieresissmall",
    u"Brevesmall", u"Caronsmall", u"Dotaccentsmall", u"Macronsmall", u"figuredash",
    u"hypheninferior", u"Ogoneksmall", u"Ringsmall", u"Cedillasmall", u"questiondownsmall",
    u"oneeighth", u"threeeighths", u"fiveeighths", u"seveneighths", u"onethird", u"twothirds",
    u"zerosuperior", u"foursuperior", u"fivesuperior", u"sixsuperior", u"sevensuperior",
    u"eightsuperior", u"ninesuperior", u"zeroinferior", u"oneinferior", u"twoinferior",
    u"threeinferior", u"fourinferior", u"fiveinferior", u"sixinferior", u"seveninferior",
    u"eightinferior", u"nineinferior", u"centinferior", u"dollarinferior", u"periodinferior",
    u"commainferior", u"Agravesmall", u"Aacutesmall", u"Acircumflexsmall", u"Atildesmall",
    u"Adieresissmall", u"Aringsmall", u"AEsmall", u"Ccedillasmall", u"Egravesmall", u"Eacutesmall",
    u"Ecircumflexsmall", u"Edieresissmall", u"Igravesmall", u"Iacutesmall", u"Icircumflexsmall",
    u"Idieresissmall", u"Ethsmall", u"Ntildesmall", u"Ogravesmall", u"Oacutesmall",
    u"Ocircumflexsmall", u"Otildesmall", u"Odieresissmall", u"OEsmall", u"Oslashsmall",
    u"Ugravesmall", u"Uacutesmall", u"Ucircumflexsmall", u"Udieresissmall", u"Yacutesmall",
    u"Thornsmall", u"Ydieresissmall", u"001.000", u"001.001", u"001.002", u"001.003", u"Black",
    u"Bold", u"Book", u"Light", u"Medium", u"Regular", u"Roman", u"Semibold",
};

// Indexed by position like the CFF strings, but in a different order: "A" is 36 here and 34 there,
// so an index from one table means nothing in the other.
const StringView MacGlyphNames[MacGlyphNameCount] = {
    u".notdef", u".null", u"nonmarkingreturn", u"space", u"exclam", u"quotedbl", u"numbersign",
    u"dollar", u"percent", u"ampersand", u"quotesingle", u"parenleft", u"parenright", u"asterisk",
    u"plus", u"comma", u"hyphen", u"period", u"slash", u"zero", u"one", u"two", u"three", u"four",
    u"five", u"six", u"seven", u"eight", u"nine", u"colon", u"semicolon", u"less", u"equal",
    u"greater", u"question", u"at", u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J",
    u"K", u"L", u"M", u"N", u"O", u"P", u"Q", u"R", u"S", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z",
    u"bracketleft", u"backslash", u"bracketright", u"asciicircum", u"underscore", u"grave", u"a",
    u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l", u"m", u"n", u"o", u"p", u"q",
    u"r", u"s", u"t", u"u", u"v", u"w", u"x", u"y", u"z", u"braceleft", u"bar", u"braceright",
    u"asciitilde", u"Adieresis", u"Aring", u"Ccedilla", u"Eacute", u"Ntilde", u"Odieresis",
    u"Udieresis", u"aacute", u"agrave", u"acircumflex", u"adieresis", u"atilde", u"aring",
    u"ccedilla", u"eacute", u"egrave", u"ecircumflex", u"edieresis", u"iacute", u"igrave",
    u"icircumflex", u"idieresis", u"ntilde", u"oacute", u"ograve", u"ocircumflex", u"odieresis",
    u"otilde", u"uacute", u"ugrave", u"ucircumflex", u"udieresis", u"dagger", u"degree", u"cent",
    u"sterling", u"section", u"bullet", u"paragraph", u"germandbls", u"registered", u"copyright",
    u"trademark", u"acute", u"dieresis", u"notequal", u"AE", u"Oslash", u"infinity", u"plusminus",
    u"lessequal", u"greaterequal", u"yen", u"mu", u"partialdiff", u"summation", u"product", u"pi",
    u"integral", u"ordfeminine", u"ordmasculine", u"Omega", u"ae", u"oslash", u"questiondown",
    u"exclamdown", u"logicalnot", u"radical", u"florin", u"approxequal", u"Delta", u"guillemotleft",
    u"guillemotright", u"ellipsis", u"nonbreakingspace", u"Agrave", u"Atilde", u"Otilde", u"OE",
    u"oe", u"endash", u"emdash", u"quotedblleft", u"quotedblright", u"quoteleft", u"quoteright",
    u"divide", u"lozenge", u"ydieresis", u"Ydieresis", u"fraction", u"currency", u"guilsinglleft",
    u"guilsinglright", u"fi", u"fl", u"daggerdbl", u"periodcentered", u"quotesinglbase",
    u"quotedblbase", u"perthousand", u"Acircumflex", u"Ecircumflex", u"Aacute", u"Edieresis",
    u"Egrave", u"Iacute", u"Icircumflex", u"Idieresis", u"Igrave", u"Oacute", u"Ocircumflex",
    u"apple", u"Ograve", u"Uacute", u"Ucircumflex", u"Ugrave", u"dotlessi", u"circumflex", u"tilde",
    u"macron", u"breve", u"dotaccent", u"ring", u"cedilla", u"hungarumlaut", u"ogonek", u"caron",
    u"Lslash", u"lslash", u"Scaron", u"scaron", u"Zcaron", u"zcaron", u"brokenbar", u"Eth", u"eth",
    u"Yacute", u"yacute", u"Thorn", u"thorn", u"minus", u"multiply", u"onesuperior", u"twosuperior",
    u"threesuperior", u"onehalf", u"onequarter", u"threequarters", u"franc", u"Gbreve", u"gbreve",
    u"Idotaccent", u"Scedilla", u"scedilla", u"Cacute", u"cacute", u"Ccaron", u"ccaron", u"dcroat",
};

// The position is the feature number. The order is not strictly alphabetical ("c2pc" follows
// "curs", "oref" follows "pnum"), so a binary search by tag would miss entries.
const StringView FeatureTags[FeatureTagCount] = {
    u"aalt", u"abvf", u"abvm", u"abvs", u"afrc", u"akhn", u"blwf", u"blwm", u"blws", u"calt",
    u"case", u"ccmp", u"cfar", u"chws", u"cjct", u"clig", u"cpct", u"cpsp", u"cswh", u"curs",
    u"c2pc", u"c2sc", u"dist", u"dlig", u"dnom", u"dtls", u"expt", u"falt", u"fin2", u"fin3",
    u"fina", u"flac", u"frac", u"fwid", u"half", u"haln", u"halt", u"hist", u"hkna", u"hlig",
    u"hngl", u"hojo", u"hwid", u"init", u"isol", u"ital", u"jalt", u"jp78", u"jp83", u"jp90",
    u"jp04", u"kern", u"lfbd", u"liga", u"ljmo", u"lnum", u"locl", u"ltra", u"ltrm", u"mark",
    u"med2m", u"medi", u"mgrk", u"mkmk", u"mset", u"nalt", u"nlck", u"nukt", u"numr", u"onum",
    u"opbd", u"ordn", u"ornm", u"palt", u"pcap", u"pkna", u"pnum", u"oref", u"pres", u"pstf",
    u"psts", u"owid", u"qwid", u"rand", u"rclt", u"rkrf", u"rlig", u"rphf", u"rtbd", u"rtla",
    u"rtlm", u"ruby", u"rvrn", u"salt", u"sinf", u"size", u"smpl", u"ssty", u"subs", u"sups",
    u"swsh", u"titl", u"tjmo", u"tnam", u"tnum", u"trad", u"twid", u"unic", u"valt", u"vatu",
    u"vchw", u"vert", u"vhal", u"vjmo", u"vkna", u"vkrn", u"vpal", u"vrt2", u"zero", u"othe",
};

namespace {

const String kFontsUnit = u"Source\\office\\source\\htfonts";

// Gives 0 to 15 for a digit in either letter case. Any other byte comes back as it is, a space as
// 32 for example, so callers get no error signal and must stop at separators themselves.
int HexDigit(Byte b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  return b;
}

// The lines of a text resource without their CR LF ends; an empty last line
// (after a final line end) is not a line.
template <class F>
void ForEachLine(const TBytes& data, F&& f) {
  // An empty resource makes both pointers equal, so f is not called at all.
  const Byte* p = data.data();
  const Byte* end = p + data.size();
  while (p < end) {
    // Without a further line feed, find returns end, so a last line that lacks a line end is still
    // delivered.
    const Byte* eol = std::find(p, end, Byte('\n'));
    const Byte* stop = eol;
    // At most one carriage return is removed. The test against p comes first so that an empty line
    // does not look at the byte before its start.
    if (stop > p && stop[-1] == '\r') --stop;
    f(p, stop);
    // Steps over the line feed only if there was one; otherwise p would move beyond end and the
    // loop test would no longer hold it.
    p = eol == end ? end : eol + 1;
  }
}

// Leaves p on the first byte that is not a digit, which lets the caller step over the separator
// next. "9731" builds up as 9, 97, 973, 9731; with no digit at p the result is 0 and p stays put.
Cardinal ParseDecimal(const Byte*& p, const Byte* end) {
  Cardinal v = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0');
  return v;
}

// Reads the whole resource into memory. A missing name raises here, at a point where
// LoadFontTables has not yet set any global pointer.
TBytes ReadResource(const Char* AName) {
  TResourceStream s(HInstance, AName, RT_RCDATA);
  TBytes b(static_cast<size_t>(s.Size()));
  s.ReadBuffer(b, s.Size());
  return b;
}

// Order matters in this function: a name added twice keeps the later record, so the generated
// names below override equal names from the resource.
std::unique_ptr<TAdobeGlyphList> LoadGlyphList() {
  // Room for the list's 4,700 names: a table sized for 65,535 made every program's
  // start-up clear 2 MB of slots.
  auto list = std::make_unique<TAdobeGlyphList>(8192);
  // A line is a name, a semicolon and a hexadecimal code; a line without a semicolon is skipped.
  ForEachLine(ReadResource(u"ADOBEGLYPH"), [&](const Byte* p, const Byte* end) {
    const Byte* semi = std::find(p, end, Byte(';'));
    if (semi == end) return;
    const String name = Latin1ToString(std::string_view(reinterpret_cast<const char*>(p), semi - p));
    const Byte* q = semi + 1;
    // Reads four digits at most, so text after the first code on a line is ignored. The second
    // code is 0, meaning a single character.
    list->Add(name, ParseHex4(q, end), 0);
  });
  // Adds the Cyrillic codes under their "uni" names: 0x410 becomes "uni0410", the leading zero
  // coming from the literal and three digits from IntToHex.
  for (Word c = 0x400; c <= 0x491; ++c) list->Add(u"uni0" + IntToHex(c & 0xFFF, 3), c);
  // Single codes outside that range, with four digits: 0x20BD becomes "uni20BD" and 0xA0 becomes
  // "uni00A0".
  for (Word c : {0x20B4, 0x20BD, 0x2116, 0x00A0, 0x00AD, 0x00B5}) list->Add(u"uni" + IntToHex(c, 4), c);
  // Two-digit names for the Latin-1 range, so "Char41" finds 0x41, the letter A.
  for (Word c = 0x20; c <= 0xFF; ++c) list->Add(u"Char" + IntToHex(c, 2), c);
  // These four are the only records with a second code. GetUnicodePair returns both letters, while
  // GetUnicode on "T_h" returns just the T.
  list->Add(u"T_h", u'T', u'h');
  list->Add(u"f_l", u'f', u'l');
  list->Add(u"f_i", u'f', u'i');
  list->Add(u"f_f", u'f', u'f');
  return list;
}

// Builds a map of one-code ranges from the lines of a text resource; `line`
// gets each line with its number and adds its range.
template <class F>
std::unique_ptr<THtCMap> LoadCMap(const Char* AResource, F&& line) {
  // The map stays in a unique_ptr while lines are parsed, so an exception from the resource or
  // from a callback releases it.
  auto map = std::make_unique<THtCMap>();
  // Counts every line, blank ones included. Two of the encodings use this number as the character
  // code, so adding or removing a line in their resources shifts all codes after it.
  Word n = 0;
  ForEachLine(ReadResource(AResource), [&](const Byte* p, const Byte* end) { line(*map, n++, p, end); });
  map->FillMap();
  return map;
}

void LoadScripts() {
  // A reload must start from Common again, because the records below touch only the code units
  // they list.
  std::fill(std::begin(CharScripts), std::end(CharScripts), Byte(0));
  const TBytes data = ReadResource(u"UNICODEPOINTS");
  // A record is five bytes: first and last code unit, low byte first, then the script number. A
  // trailing partial record is ignored.
  for (size_t i = 0; i + 5 <= data.size(); i += 5) {
    const Cardinal first = data[i] | data[i + 1] << 8;
    const Cardinal last = data[i + 2] | data[i + 3] << 8;
    // The stored number is one less than the row: 4 gives row 5, Hebrew. The sum is 32 bits wide,
    // so a stored 255 becomes 256 and fails the range test instead of wrapping to 0.
    const Cardinal row = data[i + 4] + 1u;
    if (row >= static_cast<Cardinal>(ScriptCount)) continue;  // no such script: leave Common
    // The range includes its last unit. The counter is wider than 16 bits on purpose: a Word could
    // never exceed a last value of 0xFFFF and the loop would not end. Where ranges overlap, the
    // later record wins.
    for (Cardinal c = first; c <= last; ++c) CharScripts[c] = static_cast<Byte>(row);
  }
}

void PackScriptTags() {
  for (Integer i = 0; i < ScriptCount; ++i) {
    const StringView tag = ScriptTable[i].Tag;
    // The packing below indexes four characters, so a tag of any other length must be caught
    // before it.
    Assert(tag.size() == 4, kFontsUnit);
    // "latn" becomes 0x6C61746E, the same layout OTFTag and a big-endian 32-bit read produce, so
    // tags from a font compare directly with these.
    ScriptTags[i] = Cardinal(tag[0] & 0xFF) << 24 | Cardinal(tag[1] & 0xFF) << 16 | Cardinal(tag[2] & 0xFF) << 8 |
                    Cardinal(tag[3] & 0xFF);
  }
}

TBytes LoadJoiningTypes() {
  TBytes types(65536, 0);
  const TBytes data = ReadResource(u"UNICODEJOIN");
  // Three-byte records: the code unit, low byte first, then its letter. Bytes 28 06 44 set entry
  // 0x0628 to 'D'. The 16-bit index cannot exceed the 65,536 entries, and units without a record
  // keep 0.
  for (size_t i = 0; i + 3 <= data.size(); i += 3) types[data[i] | data[i + 1] << 8] = data[i + 2];
  return types;
}

}  // namespace

// Fewer than four bytes before PEnd give a shorter number, so "41" yields 0x41 and an empty span
// yields 0. The cast keeps the low 16 bits.
Word ParseHex4(const Byte*& P, const Byte* PEnd) {
  Word v = 0;
  for (int i = 0; i < 4 && P < PEnd; ++i, ++P) v = static_cast<Word>(v * 16 + HexDigit(*P));
  return v;
}

void LoadFontTables() {
  // The old tables go first, so if loading then raises, the pointers are null and InitializeFonts
  // will try again on its next call.
  FreeFontTables();
  // Build everything first and publish at the end, so a missing resource leaves
  // no half-built tables behind.
  auto glyphs = LoadGlyphList();
  // Both columns are hexadecimal, separated by a tab. The code is read up to the tab because its
  // digit count is not fixed, unlike the four-digit value. A line without a tab maps its code to
  // 0.
  auto dingbats = LoadCMap(u"DINGBATS", [](THtCMap& m, Word, const Byte* p, const Byte* end) {
    Word code = 0;
    for (; p < end && *p != '\t'; ++p) code = static_cast<Word>(code * 16 + HexDigit(*p));
    if (p < end) ++p;
    m.AddRec(code, code, ParseHex4(p, end), 0);
  });
  // The code is the line number; text before the tab is ignored, and a line without a tab gets the
  // value 0.
  auto pdfDoc = LoadCMap(u"PDFDOCENCODING", [](THtCMap& m, Word n, const Byte* p, const Byte* end) {
    const Byte* tab = std::find(p, end, Byte('\t'));
    const Byte* q = tab == end ? end : tab + 1;
    m.AddRec(n, n, ParseHex4(q, end), 0);
  });
  auto iso = LoadCMap(u"ISOENCODING", [](THtCMap& m, Word n, const Byte* p, const Byte* end) {
    const Word value = ParseHex4(p, end);
    if (p < end) ++p;  // the space before the name
    m.AddRec(n, n, value, 0, Latin1ToString(std::string_view(reinterpret_cast<const char*>(p), end - p)));
  });
  // Both columns are decimal here, unlike in the other three resources.
  auto wingdings = LoadCMap(u"WINGDINGS", [](THtCMap& m, Word, const Byte* p, const Byte* end) {
    const Word code = static_cast<Word>(ParseDecimal(p, end));
    if (p < end) ++p;
    // For example, 128512 is 0x1F600; less 0x10000 that leaves 0xF600, whose upper part 0x3D gives
    // 0xD83D and whose low ten bits 0x200 give 0xDE00. A value within 16 bits is stored with a
    // second unit of 0.
    const Cardinal value = ParseDecimal(p, end);
    // Values beyond the BMP are stored as their surrogate pair, so that decoding
    // gives proper UTF-16.
    if (value > 0xFFFF && value <= 0x10FFFF)
      m.AddRec(code, code, 0xD800 + ((value - 0x10000) >> 10), 0xDC00 + ((value - 0x10000) & 0x3FF));
    else
      m.AddRec(code, code, static_cast<Integer>(value & 0xFFFF), 0);
  });
  // This call and the next write straight into static arrays, so they have no owner to publish
  // later.
  LoadScripts();
  PackScriptTags();
  // Kept in a local because reading its resource can still raise.
  TBytes joining = LoadJoiningTypes();

  // Nothing from here on can throw, so the tables appear together. The globals take ownership and
  // FreeFontTables must delete them; they were nulled at the start, so no older object is
  // overwritten.
  AdobeGlyphList = glyphs.release();
  DingbatsCMap = dingbats.release();
  PDFDocEncodingCMap = pdfDoc.release();
  ISOEncodingCMap = iso.release();
  WingdingsCMap = wingdings.release();
  CharJoiningTypes = std::move(joining);
}

// Each pointer is nulled as it is freed, which makes a second call harmless and lets
// InitializeFonts see that a new load is needed.
void FreeFontTables() {
  FreeAndNil(AdobeGlyphList);
  FreeAndNil(DingbatsCMap);
  FreeAndNil(PDFDocEncodingCMap);
  FreeAndNil(ISOEncodingCMap);
  FreeAndNil(WingdingsCMap);
  // Swapping with a temporary releases the memory; clear() would keep the 65,536 bytes allocated.
  TBytes().swap(CharJoiningTypes);
}
