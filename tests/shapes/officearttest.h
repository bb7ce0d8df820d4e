// A small writer of OfficeArt records for the tests: little-endian fields,
// record headers and property tables.
#pragma once

#include <initializer_list>

#include "rtl/sysutils.h"

class TOArtWriter {
 public:
  TOArtWriter& U8(Byte v) {
    B.push_back(v);
    return *this;
  }
  TOArtWriter& U16(Word v) { return U8(Byte(v)).U8(Byte(v >> 8)); }
  TOArtWriter& U32(Cardinal v) { return U16(Word(v)).U16(Word(v >> 16)); }
  TOArtWriter& Raw(const TBytes& v) {
    B.insert(B.end(), v.begin(), v.end());
    return *this;
  }
  TOArtWriter& Zeros(size_t n) {
    B.insert(B.end(), n, 0);
    return *this;
  }
  // A record: header then body; the length is the body's unless given.
  TOArtWriter& Rec(Word AVersion, Word AInstance, Word AType, const TBytes& ABody, Int64 ALength = -1) {
    U16(Word(AVersion | (AInstance << 4))).U16(AType);
    U32(Cardinal(ALength < 0 ? Int64(ABody.size()) : ALength));
    return Raw(ABody);
  }
  TBytes B;
};

struct TOArtProp {
  Word IdWord;  // with the flag bits
  Cardinal Value;
  TBytes Complex;
};

// A property table record of the given type.
inline TBytes OArtPropertyTable(Word AType, std::initializer_list<TOArtProp> AProps) {
  TOArtWriter body;
  for (const auto& p : AProps) body.U16(p.IdWord).U32(p.Value);
  for (const auto& p : AProps) body.Raw(p.Complex);
  TOArtWriter rec;
  rec.Rec(3, Word(AProps.size()), AType, body.B);
  return rec.B;
}
