// What the system tells about an installed font family by its name.
#pragma once

#include <vector>

#include "rtl/types.h"

// Whether the font the system shows for this family name has scalable outlines
// (TrueType, or OpenType with CFF outlines). A family that is not installed is
// answered for the family the font configuration puts in its place (Tahoma and
// Segoe UI, for example, are shown in a sans-serif family of the system).
bool IsTrueTypeFont(StringView Name);
// The family the font configuration shows for the name (the name itself when it
// is installed).
String ResolveFontFamily(StringView Name);
// The bytes of the font file the configuration matches for the family at a
// weight (700 or more bold, else the default) and slant, as a font mapper hands
// out the data of the face it chose: a family that is not installed gives its
// substitute's file, and a face inside a collection gives the whole collection
// file. Empty when nothing matches or the file cannot be read.
TBytes GetFontFileData(StringView Family, Integer Weight, bool Italic);

struct TInstalledFamily {
  String Name;
  // Some font of the family has scalable TrueType or CFF outlines.
  bool Outline = false;
};
// Every name each installed font gives for its family, sorted and once each,
// from one list call to the font configuration: asking per family costs a match
// each, seconds on a system with a thousand families.
std::vector<TInstalledFamily> InstalledFontFamilies();
