// Helpers of the CFF tests: small CFF programs built from charstrings, charstring
// byte builders, and the points of a glyph record.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fonts/cfffont.h"

struct TOTFGlyph;

// Charstring bytes from numbers and operators: an int is pushed as a number
// (the shortest Type 2 form), an operator is written as Op(n) / Op2(n).
struct TCS {
  TBytes Bytes;
  TCS& N(int v);
  TCS& Op(int op);
  TCS& Op2(int op);  // escape 12, then op
  TCS& Raw(std::initializer_list<uint8_t> b);
  operator TBytes() const { return Bytes; }
};

struct TTestCFF {
  std::string FontName = "TestFont";
  std::vector<std::string> Strings;  // the String INDEX (SID 391 on)
  std::vector<TBytes> CharStrings;
  std::vector<TBytes> GlobalSubrs;
  std::vector<TBytes> LocalSubrs;
  // Top DICT entries beyond CharStrings, charset and Private: operator and
  // operands (two-byte operators as 12 * 256 + b).
  std::vector<std::pair<int, std::vector<double>>> TopExtra;
  // Private DICT entries beyond Subrs.
  std::vector<std::pair<int, std::vector<double>>> PrivateExtra;
  // Charset format 0 SIDs for glyphs 1 on; empty writes no charset operator.
  std::vector<int> Charset;
  // CID-keyed form: a Top DICT with ROS, FDArray and FDSelect (these bytes)
  // and no Private of its own; each font dictionary has its Private DICT.
  struct TFontDict {
    std::vector<std::pair<int, std::vector<double>>> Private;
    std::vector<TBytes> LocalSubrs;
    std::vector<std::pair<int, std::vector<double>>> Extra;  // in the FDArray entry
  };
  std::vector<TFontDict> FontDicts;
  TBytes FDSelect;
};

// A CFF program: header, Name, Top DICT, String and Global Subr INDEXes, then
// the charset, CharStrings INDEX and Private DICT with its Subrs.
TBytes BuildCFF(const TTestCFF& Spec);
// An INDEX with the given offset size.
TBytes BuildIndex(const std::vector<TBytes>& Entries, int OffSize);
// DICT bytes: operands as 29 (32-bit) or 30 (real) numbers.
TBytes BuildDict(const std::vector<std::pair<int, std::vector<double>>>& Entries);

// The on-curve points of each contour of a glyph record, absolute.
std::vector<std::vector<std::pair<int, int>>> OnCurveContours(const TOTFGlyph& Glyph);

// Reference outlines of the golden tables: on-curve points per contour, written
// as "x,y,curve" with "|" between contours.
struct TRefPoint {
  double X, Y;
  int Curve;
};
using TRefOutline = std::vector<std::vector<TRefPoint>>;
TRefOutline ParseOutline(std::istringstream& s);
// Empty when the glyph's on-curve points are the reference's within 0.5 (line
// ends) or 1 (curve points), else the first difference.
std::string OutlineFault(const TOTFGlyph& Glyph, const TRefOutline& Ref);
// CRC-32 of a text, as eight hex digits (the tables' digests of long lists).
std::string Crc(const std::string& text);
