// What the system tells about an installed font family by its name.
#pragma once

#include "rtl/types.h"

// Whether the font the system shows for this family name has scalable outlines
// (TrueType, or OpenType with CFF outlines). A family that is not installed is
// answered for the family the font configuration puts in its place (Tahoma and
// Segoe UI, for example, are shown in a sans-serif family of the system).
bool IsTrueTypeFont(StringView Name);
// The family the font configuration shows for the name (the name itself when it
// is installed).
String ResolveFontFamily(StringView Name);
