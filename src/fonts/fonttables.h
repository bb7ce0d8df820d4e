// The font engine's built-in tables that depend on no font: single-byte
// encodings, Unicode scripts and joining types, and the constant name tables.
#pragma once

#include "rtl/types.h"

class THtCMap;

// Single-byte encodings as character maps, one one-code range per entry.
extern THtCMap* DingbatsCMap;        // ZapfDingbats font codes
extern THtCMap* PDFDocEncodingCMap;  // PDFDocEncoding
extern THtCMap* ISOEncodingCMap;     // entry n: n-th Latin character, range name its glyph name
extern THtCMap* WingdingsCMap;       // Wingdings font codes

// One script: the row index is the script number used by CharScripts.
struct TScriptTableRec {
  StringView Name;  // not read by the engine
  StringView Tag;   // OpenType script tag, four characters
  Boolean RightToLeft;
};

constexpr Integer ScriptCount = 70;
extern const TScriptTableRec ScriptTable[ScriptCount];
// The tags of ScriptTable packed big-endian (first character in the top byte).
extern Cardinal ScriptTags[ScriptCount];
// ScriptTable row of every UTF-16 code unit; 0 (Common) outside the listed scripts.
extern Byte CharScripts[65536];
// Joining-type letter of every UTF-16 code unit ('D', 'R', 'L', 'C', 'T', 'U'),
// 0 for none; 65,536 entries while the tables are loaded, empty otherwise.
extern TBytes CharJoiningTypes;

// String identifiers 0..390 of CFF fonts.
constexpr Integer CFFStandardStringCount = 391;
extern const StringView CFFStandardStrings[CFFStandardStringCount];
// The standard Macintosh glyph order of the post table.
constexpr Integer MacGlyphNameCount = 258;
extern const StringView MacGlyphNames[MacGlyphNameCount];
// OpenType feature tags by feature number. Only the first four characters of an
// entry form its tag (entry 60, "med2m", is the tag med2); the last, "othe",
// stands for every tag not in the list.
constexpr Integer FeatureTagCount = 120;
extern const StringView FeatureTags[FeatureTagCount];

// Four hexadecimal digits at P to a 16-bit value; P advances past them. A byte
// that is not a hexadecimal digit counts with its own code. Stops at PEnd.
Word ParseHex4(const Byte*& P, const Byte* PEnd);

// Builds the glyph-name list, the four maps, ScriptTags, CharScripts and
// CharJoiningTypes from the program's resources (replacing earlier ones). A
// missing resource raises and leaves nothing half built.
void LoadFontTables();
// Frees what LoadFontTables built.
void FreeFontTables();
