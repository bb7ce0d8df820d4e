/*
 * Builds small CFF programs byte by byte for the font tests and compares glyph outlines with
 * reference ones. TCS assembles charstrings, BuildIndex and BuildDict encode the two container
 * structures, and BuildCFF lays them out in two passes, because the Top DICT holds offsets of
 * blocks that come after it. On the checking side, OnCurveContours and ParseOutline bring both
 * outlines into comparable form for OutlineFault, which describes the first difference.
 */
#include "tests/fonts/cfftestutil.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>

#include "fonts/otftables_glyf.h"

// Picks the shortest charstring form for the number: 10 becomes the byte 149, 500 becomes 248, 136
// and -200 becomes 251, 92. Anything beyond 1131 either way takes 28 and two bytes, which hold
// only the low 16 bits.
TCS& TCS::N(int v) {
  if (v >= -107 && v <= 107) {
    Bytes.push_back(uint8_t(v + 139));
  } else if (v >= 108 && v <= 1131) {
    v -= 108;
    Bytes.push_back(uint8_t(247 + v / 256));
    Bytes.push_back(uint8_t(v % 256));
  } else if (v >= -1131 && v <= -108) {
    v = -v - 108;
    Bytes.push_back(uint8_t(251 + v / 256));
    Bytes.push_back(uint8_t(v % 256));
  } else {
    Bytes.push_back(28);
    Bytes.push_back(uint8_t((v >> 8) & 0xFF));
    Bytes.push_back(uint8_t(v & 0xFF));
  }
  return *this;
}

TCS& TCS::Op(int op) {
  Bytes.push_back(uint8_t(op));
  return *this;
}

// The byte 12 is the escape that announces a two-byte operator; op is just the second byte.
TCS& TCS::Op2(int op) {
  Bytes.push_back(12);
  Bytes.push_back(uint8_t(op));
  return *this;
}

TCS& TCS::Raw(std::initializer_list<uint8_t> b) {
  Bytes.insert(Bytes.end(), b.begin(), b.end());
  return *this;
}

// Offsets count from 1 and there is one more than there are entries, the last marking the end of
// the data. Entries of 3, 0 and 1 bytes give 1, 4, 4, 5. OffSize must be wide enough for that last
// offset, as higher bytes are cut off.
TBytes BuildIndex(const std::vector<TBytes>& Entries, int OffSize) {
  TOTFWriter W;
  W.U16(Word(Entries.size()));
  // An empty INDEX is the two count bytes alone, without offset size or offsets.
  if (Entries.empty()) return W.Data();
  W.U8(uint8_t(OffSize));
  Cardinal offset = 1;
  auto put = [&](Cardinal o) {
    for (int k = OffSize - 1; k >= 0; --k) W.U8(uint8_t(o >> (8 * k)));
  };
  put(offset);
  for (const TBytes& e : Entries) put(offset += Cardinal(e.size()));
  for (const TBytes& e : Entries) W.Bytes(e);
  return W.Data();
}

TBytes BuildDict(const std::vector<std::pair<int, std::vector<double>>>& Entries) {
  TBytes out;
  for (const auto& [op, operands] : Entries) {
    for (double v : operands) {
      // Whole numbers take the five-byte form even when small, so the length of a DICT does not
      // change with their values. BuildCFF relies on this for its offsets.
      if (v == double(int32_t(v))) {
        const uint32_t u = uint32_t(int32_t(v));
        out.insert(out.end(), {29, uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)});
        continue;
      }
      char text[64];
      std::snprintf(text, sizeof text, "%.9g", v);
      std::vector<uint8_t> nibbles;
      // A real is packed as decimal digits, one nibble per character, with the exponent sign
      // folded into the C or B nibble. So -2.5 becomes E, 2, A, 5 and the end mark F, and a second
      // F fills the last byte: E2 A5 FF.
      for (const char* p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9') nibbles.push_back(uint8_t(*p - '0'));
        else if (*p == '.') nibbles.push_back(0xA);
        else if (*p == '-') nibbles.push_back(0xE);
        else if (*p == 'e' && p[1] == '-') nibbles.push_back(0xC), ++p;
        else if (*p == 'e' && p[1] == '+') nibbles.push_back(0xB), ++p;
      }
      nibbles.push_back(0xF);
      if (nibbles.size() % 2) nibbles.push_back(0xF);
      out.push_back(30);
      for (size_t i = 0; i < nibbles.size(); i += 2) out.push_back(uint8_t(nibbles[i] << 4 | nibbles[i + 1]));
    }
    // Operators of two bytes are passed as 12 * 256 plus the second byte, and are written after
    // their operands like the others.
    if (op >= 12 * 256) {
      out.push_back(12);
      out.push_back(uint8_t(op - 12 * 256));
    } else {
      out.push_back(uint8_t(op));
    }
  }
  return out;
}

// The blocks follow one another as header, names, Top DICT, strings, global subroutines, charset,
// CharStrings, then the private data. With FontDicts given, the private data comes from them, and
// PrivateExtra and LocalSubrs are not used.
TBytes BuildCFF(const TTestCFF& Spec) {
  auto text = [](const std::string& s) { return TBytes(s.begin(), s.end()); };
  std::vector<TBytes> strings;
  for (const std::string& s : Spec.Strings) strings.push_back(text(s));
  const TBytes names = BuildIndex({text(Spec.FontName)}, 1);
  const TBytes stringIndex = BuildIndex(strings, 2);
  const TBytes globals = BuildIndex(Spec.GlobalSubrs, 2);
  const TBytes charstrings = BuildIndex(Spec.CharStrings, 4);
  TBytes charset;
  if (!Spec.Charset.empty()) {
    charset.push_back(0);
    for (int sid : Spec.Charset) charset.insert(charset.end(), {uint8_t(sid >> 8), uint8_t(sid)});
  }
  // A Private DICT followed by its Subrs INDEX (Subrs counts from the DICT).
  auto privateBlock = [](auto entries, const std::vector<TBytes>& subrs, size_t& dictSize) {
    // The Subrs entry is added with 0 to learn the DICT's size, then gets that size as its offset,
    // since the INDEX starts right behind the DICT. dictSize leaves the INDEX out.
    if (!subrs.empty()) entries.push_back({19, {0}});
    dictSize = BuildDict(entries).size();
    if (!subrs.empty()) entries.back().second = {double(dictSize)};
    TBytes b = BuildDict(entries);
    if (!subrs.empty()) {
      const TBytes index = BuildIndex(subrs, 2);
      b.insert(b.end(), index.begin(), index.end());
    }
    return b;
  };
  const bool cid = !Spec.FontDicts.empty();

  // Every offset is a 32-bit operand, so the Top DICT's length does not depend
  // on the values: lay out with zeros first.
  struct TLayout {
    size_t charset = 0, charstrings = 0, privateAt = 0, privateSize = 0, fdArray = 0, fdSelect = 0;
  };
  auto topDict = [&](const TLayout& L) {
    auto e = Spec.TopExtra;
    if (cid) e.push_back({12 * 256 + 30, {0, 0, 0}});
    if (!Spec.Charset.empty()) e.push_back({15, {double(L.charset)}});
    e.push_back({17, {double(L.charstrings)}});
    if (cid) {
      e.push_back({12 * 256 + 36, {double(L.fdArray)}});
      e.push_back({12 * 256 + 37, {double(L.fdSelect)}});
    } else {
      e.push_back({18, {double(L.privateSize), double(L.privateAt)}});
    }
    return BuildDict(e);
  };
  TLayout L;
  const size_t topSize = BuildIndex({topDict(L)}, 2).size();
  // The 4 is the length of the header written below. These sums must follow the order of the
  // writes at the end, or the stored offsets point to the wrong blocks.
  L.charset = 4 + names.size() + topSize + stringIndex.size() + globals.size();
  L.charstrings = L.charset + charset.size();
  TOTFWriter tail;  // everything after the CharStrings INDEX
  size_t tailAt = L.charstrings + charstrings.size();
  if (!cid) {
    L.privateAt = tailAt;
    tail.Bytes(privateBlock(Spec.PrivateExtra, Spec.LocalSubrs, L.privateSize));
  } else {
    std::vector<TBytes> fds;
    for (const auto& fd : Spec.FontDicts) {
      size_t size = 0;
      // The position is taken before the block is appended, so it is where this Private DICT
      // starts.
      const size_t at = tailAt + tail.Size();
      tail.Bytes(privateBlock(fd.Private, fd.LocalSubrs, size));
      auto e = fd.Extra;
      e.push_back({18, {double(size), double(at)}});
      fds.push_back(BuildDict(e));
    }
    L.fdArray = tailAt + tail.Size();
    tail.Bytes(BuildIndex(fds, 2));
    L.fdSelect = tailAt + tail.Size();
    tail.Bytes(Spec.FDSelect);
  }

  TOTFWriter W;
  W.Bytes(TBytes{1, 0, 4, 4});
  W.Bytes(names);
  // The second pass needs L complete, including the sizes set by privateBlock, and yields the same
  // length as the first.
  W.Bytes(BuildIndex({topDict(L)}, 2));
  W.Bytes(stringIndex);
  W.Bytes(globals);
  W.Bytes(charset);
  W.Bytes(charstrings);
  W.Bytes(tail.Data());
  return W.Data();
}

// Points are stored as differences from the previous one, so off-curve points are added up as well
// though not returned, and the sum runs on across contours. With end points 3 and 7, points 0 to 3
// form the first contour and 4 to 7 the second.
std::vector<std::vector<std::pair<int, int>>> OnCurveContours(const TOTFGlyph& Glyph) {
  std::vector<std::vector<std::pair<int, int>>> out;
  int x = 0, y = 0;
  size_t contour = 0;
  for (size_t i = 0; i < Glyph.Points.size(); ++i) {
    if (out.size() <= contour) out.emplace_back();
    x += Glyph.Points[i].X;
    y += Glyph.Points[i].Y;
    if (Glyph.Points[i].OnCurve) out[contour].push_back({x, y});
    if (contour < Glyph.EndPoints.size() && i == Glyph.EndPoints[contour]) ++contour;
  }
  return out;
}

// Reads tokens of the form x,y,curve, with a lone bar starting a new contour, until the stream
// ends.
TRefOutline ParseOutline(std::istringstream& s) {
  TRefOutline out(1);
  std::string tok;
  while (s >> tok) {
    if (tok == "|") {
      out.emplace_back();
      continue;
    }
    TRefPoint p{};
    std::sscanf(tok.c_str(), "%lf,%lf,%d", &p.X, &p.Y, &p.Curve);
    out.back().push_back(p);
  }
  // Empty input means no contours, not a single empty one, so it matches a glyph without points.
  if (out.size() == 1 && out[0].empty()) out.clear();
  return out;
}

// An empty result means the outlines agree. Counts are compared before points, which keeps the
// indexing within both lists.
std::string OutlineFault(const TOTFGlyph& Glyph, const TRefOutline& Ref) {
  const auto ours = OnCurveContours(Glyph);
  if (ours.size() != Ref.size()) return std::to_string(ours.size()) + " contours, reference " + std::to_string(Ref.size());
  for (size_t c = 0; c < Ref.size(); ++c) {
    if (ours[c].size() != Ref[c].size())
      return "contour " + std::to_string(c) + " has " + std::to_string(ours[c].size()) + " points, reference " +
             std::to_string(Ref[c].size());
    for (size_t i = 0; i < Ref[c].size(); ++i) {
      // Reference points flagged as Curve may be off by a full unit, others by half: 10 against
      // 10.6 passes only with the flag.
      const double tol = Ref[c][i].Curve ? 1.0 : 0.5;
      if (std::fabs(ours[c][i].first - Ref[c][i].X) > tol || std::fabs(ours[c][i].second - Ref[c][i].Y) > tol)
        return "point " + std::to_string(i) + " of contour " + std::to_string(c);
    }
  }
  return "";
}

// Eight hex digits and the terminator fill the buffer exactly; the mask keeps the value to 32 bits
// where unsigned long is wider.
std::string Crc(const std::string& text) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08lx",
                crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())) & 0xFFFFFFFFul);
  return buf;
}
