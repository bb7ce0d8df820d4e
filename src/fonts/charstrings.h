// The charstring interpreter: runs one Type 2 (CFF) or Type 1 glyph program
// and encodes the outline it draws into a TrueType glyph record.
#pragma once

#include "fonts/cfffont.h"

struct TOTFGlyph;

// Draws the charstring with its subroutines into the glyph record: the outline
// (LoadFromPath; a program that draws nothing leaves the record empty), the
// width the program gives as Advance (2147483647 when it gives none; the raw
// operand, before nominalWidthX) and the left side bearing. LocalSubrs nil lets
// the global list serve callsubr too. Program, when given, finds the base and
// accent glyphs of seac (Standard encoding codes) by their charset names.
// Unknown operators raise EHtFontException "unknown charpath command".
void CharstringToGlyph(TOTFGlyph& Glyph, const TBytes& Charstring, const TPSSubroutines& GlobalSubrs,
                       const TPSSubroutines* LocalSubrs, bool IsType2, const TCFFFont* Program = nullptr);

// The bias added to subroutine numbers of a Type 2 charstring.
Integer SubroutineBias(size_t Count);
