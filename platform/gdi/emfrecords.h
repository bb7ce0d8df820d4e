// Record types of enhanced metafiles, shared by the readers and the writer of
// them. Every record starts with its type and its size in bytes (32 bits each).
#pragma once

#include "rtl/types.h"

inline constexpr Cardinal EMR_HEADER = 1;
inline constexpr Cardinal EMR_POLYBEZIER = 2;
inline constexpr Cardinal EMR_POLYGON = 3;
inline constexpr Cardinal EMR_POLYLINE = 4;
inline constexpr Cardinal EMR_POLYBEZIERTO = 5;
inline constexpr Cardinal EMR_POLYLINETO = 6;
inline constexpr Cardinal EMR_POLYPOLYLINE = 7;
inline constexpr Cardinal EMR_POLYPOLYGON = 8;
inline constexpr Cardinal EMR_SETWINDOWEXTEX = 9;
inline constexpr Cardinal EMR_SETWINDOWORGEX = 10;
inline constexpr Cardinal EMR_SETVIEWPORTEXTEX = 11;
inline constexpr Cardinal EMR_SETVIEWPORTORGEX = 12;
inline constexpr Cardinal EMR_SETBRUSHORGEX = 13;
inline constexpr Cardinal EMR_EOF = 14;
inline constexpr Cardinal EMR_SETMAPMODE = 17;
inline constexpr Cardinal EMR_SETBKMODE = 18;
inline constexpr Cardinal EMR_SETPOLYFILLMODE = 19;
inline constexpr Cardinal EMR_SETTEXTALIGN = 22;
inline constexpr Cardinal EMR_SETTEXTCOLOR = 24;
inline constexpr Cardinal EMR_SETBKCOLOR = 25;
inline constexpr Cardinal EMR_MOVETOEX = 27;
inline constexpr Cardinal EMR_INTERSECTCLIPRECT = 30;
inline constexpr Cardinal EMR_SAVEDC = 33;
inline constexpr Cardinal EMR_RESTOREDC = 34;
inline constexpr Cardinal EMR_SETWORLDTRANSFORM = 35;
inline constexpr Cardinal EMR_MODIFYWORLDTRANSFORM = 36;
inline constexpr Cardinal EMR_SELECTOBJECT = 37;
inline constexpr Cardinal EMR_CREATEPEN = 38;
inline constexpr Cardinal EMR_CREATEBRUSHINDIRECT = 39;
inline constexpr Cardinal EMR_DELETEOBJECT = 40;
inline constexpr Cardinal EMR_ELLIPSE = 42;
inline constexpr Cardinal EMR_RECTANGLE = 43;
inline constexpr Cardinal EMR_ROUNDRECT = 44;
inline constexpr Cardinal EMR_ARC = 45;
inline constexpr Cardinal EMR_CHORD = 46;
inline constexpr Cardinal EMR_PIE = 47;
inline constexpr Cardinal EMR_LINETO = 54;
inline constexpr Cardinal EMR_ARCTO = 55;
inline constexpr Cardinal EMR_SETARCDIRECTION = 57;
inline constexpr Cardinal EMR_BEGINPATH = 59;
inline constexpr Cardinal EMR_ENDPATH = 60;
inline constexpr Cardinal EMR_CLOSEFIGURE = 61;
inline constexpr Cardinal EMR_FILLPATH = 62;
inline constexpr Cardinal EMR_STROKEANDFILLPATH = 63;
inline constexpr Cardinal EMR_STROKEPATH = 64;
inline constexpr Cardinal EMR_SELECTCLIPPATH = 67;
inline constexpr Cardinal EMR_COMMENT = 70;
inline constexpr Cardinal EMR_BITBLT = 76;
inline constexpr Cardinal EMR_STRETCHBLT = 77;
inline constexpr Cardinal EMR_STRETCHDIBITS = 81;
inline constexpr Cardinal EMR_EXTCREATEFONTINDIRECTW = 82;
inline constexpr Cardinal EMR_EXTTEXTOUTA = 83;
inline constexpr Cardinal EMR_EXTTEXTOUTW = 84;
inline constexpr Cardinal EMR_POLYBEZIER16 = 85;
inline constexpr Cardinal EMR_POLYGON16 = 86;
inline constexpr Cardinal EMR_POLYLINE16 = 87;
inline constexpr Cardinal EMR_POLYBEZIERTO16 = 88;
inline constexpr Cardinal EMR_POLYLINETO16 = 89;
inline constexpr Cardinal EMR_POLYPOLYLINE16 = 90;
inline constexpr Cardinal EMR_POLYPOLYGON16 = 91;
inline constexpr Cardinal EMR_EXTCREATEPEN = 95;
inline constexpr Cardinal EMR_SMALLTEXTOUT = 108;
inline constexpr Cardinal EMR_SETLAYOUT = 115;
inline constexpr Cardinal EMR_GRADIENTFILL = 118;

// The header record: its size in bytes without description and extensions, and
// the offsets of the fields readers use.
inline constexpr Integer EMR_HEADER_SIZE = 108;
inline constexpr Integer EMR_HEADER_BOUNDS = 8;    // left, top, right, bottom (device units)
inline constexpr Integer EMR_HEADER_BYTES = 48;    // the file's size in bytes
inline constexpr Integer EMR_HEADER_HANDLES = 56;  // 16 bits: object table entries, the reserved 0 included

// The identifier that starts comment data holding EMF+ records ("EMF+").
inline constexpr Cardinal EMR_COMMENT_EMFPLUS = 0x2B464D45;
