/*
 * Turns a CFF font program held in memory into tables that can be asked by glyph number. LoadCFF
 * drives it: ReadIndex cuts the program into byte strings, ParseDict decodes the dictionaries
 * among them, and the offsets found there lead to the glyph programs, Private DICTs, font
 * dictionary selection, encoding and charset. The order matters, since the number of entries in
 * FCharStrings is the glyph count for the later tables and the charset takes names from FStrings.
 * ReadIndex and ReadPrivate draw on one shared FCopyBudget, which bounds the bytes copied in a
 * load. Damaged or short data leaves entries empty or defaults in place. The getters then find a
 * glyph's subroutines and widths through FontDictOf.
 */
#include "fonts/cfffont.h"

#include <algorithm>
#include <cmath>

#include "core/textutils.h"
#include "draw/cmap.h"
#include "fonts/fonttables.h"
#include "fonts/glyphnames.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TCFFFont)

namespace {

// Top DICT and Private DICT operators.
constexpr Integer opVersion = 0, opNotice = 1, opFullName = 2, opFamilyName = 3, opWeight = 4;
constexpr Integer opCharset = 15, opEncoding = 16, opCharStrings = 17, opPrivate = 18, opSubrs = 19;
constexpr Integer opDefaultWidthX = 20, opNominalWidthX = 21;
// Two-byte operators (12, then n) are numbered 12 * 256 + n, the same sum ParseDict makes, so they
// cannot collide with one-byte ones: 12 7 becomes 3079.
constexpr Integer opCopyright = 12 * 256 + 0, opIsFixedPitch = 12 * 256 + 1, opItalicAngle = 12 * 256 + 2;
constexpr Integer opUnderlinePosition = 12 * 256 + 3, opUnderlineThickness = 12 * 256 + 4;
constexpr Integer opCharstringType = 12 * 256 + 6, opFontMatrix = 12 * 256 + 7, opROS = 12 * 256 + 30;
constexpr Integer opFDArray = 12 * 256 + 36, opFDSelect = 12 * 256 + 37;

// An operand used as an offset or size into the program: nothing for a value
// that cannot be one.
bool AsOffset(double v, size_t& Out) {
  // Written as !(v >= 0) so that NaN is refused too; converting NaN or an out-of-range double to
  // an integer is undefined.
  if (!(v >= 0) || v > 4294967295.0) return false;
  Out = size_t(v);
  return true;
}

// V may be null, so a FindDictValue result can be passed straight in. Out is written only when the
// answer is true.
bool OperandOffset(const TCFFDictValue* V, size_t Index, size_t& Out) {
  return V && Index < V->Operands.size() && AsOffset(V->Operands[Index], Out);
}

// Rounds by the current rounding mode, by default ties to even (2.5 gives 2). The clamp comes
// before the conversion, which would be undefined out of range; NaN would pass through the clamp
// and so is caught first.
Integer RoundOperand(double v) {
  if (std::isnan(v)) return 0;
  return Integer(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0)));
}

String DecimalName(Cardinal v) { return UTF8ToString(std::to_string(v)); }

String BytesText(const TBytes& b) {
  return Latin1ToString(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

Word UnicodeOf(StringView Name) { return AdobeGlyphList ? AdobeGlyphList->GetUnicode(Name) : 0; }

}  // namespace

// Searches from the end, so the last of repeated operators wins. The result points into Dict and
// is void once Dict grows.
const TCFFDictValue* FindDictValue(const TCFFDict& Dict, Integer Op) {
  for (size_t i = Dict.size(); i-- > 0;)
    if (Dict[i].Op == Op) return &Dict[i];
  return nullptr;
}

Integer DictValueInt(const TCFFDictValue& Value) {
  return Value.Operands.empty() ? 0 : RoundOperand(Value.Operands[0]);
}

// Default stands in only for an absent operator; one that is present without operands counts as 0.
Integer GetDictInt(const TCFFDict& Dict, Integer Op, Integer Default) {
  const TCFFDictValue* v = FindDictValue(Dict, Op);
  return v ? DictValueInt(*v) : Default;
}

TCFFFont::TCFFFont() = default;
TCFFFont::~TCFFFont() = default;

// An INDEX is a count, an offset size, count + 1 offsets and then the data. An entry that cannot
// be read stays in Entries as an empty one, because others refer to entries by position.
void TCFFFont::ReadIndex(TOTFReader& R, TPSSubroutines& Entries) {
  Entries.clear();
  const Word count = R.U16();
  // An empty INDEX is the count alone, with no offset size after it, so the reader already stands
  // behind it.
  if (count == 0) return;
  const Byte offSize = R.U8();
  if (offSize < 1 || offSize > 4) return;
  // Only as many entries as the data holds offsets for.
  const size_t n = R.Fit(size_t(count) + 1, offSize);
  if (n < 2) {
    R.Skip(R.Remaining());
    return;
  }
  std::vector<Cardinal> offsets(n);
  for (Cardinal& o : offsets) {
    o = 0;
    for (Byte k = 0; k < offSize; ++k) o = o << 8 | R.U8();
  }
  // Offsets count from the byte before the data, hence the - 1 below. With offsets 1, 4, 6 the
  // entries are 3 bytes at p and 2 bytes at p + 3, and the INDEX ends at p + 5.
  const size_t p = R.Pos();
  Entries.resize(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    // Skipping pairs that do not rise also keeps the unsigned subtraction below from wrapping.
    if (offsets[i] == 0 || offsets[i + 1] <= offsets[i]) continue;
    const size_t len = offsets[i + 1] - offsets[i];
    // Offsets that jump back and forth can name the same bytes many times over. The first entry
    // larger than what is left sets the budget to 0, so every later entry with bytes stays empty
    // as well.
    if (len > FCopyBudget) {
      FCopyBudget = 0;
      continue;
    }
    Entries[i] = R.Sub(p + offsets[i] - 1, len).Bytes(len);
    FCopyBudget -= Entries[i].size();
  }
  // Leaves the reader just behind the data, where LoadCFF expects the next INDEX to begin.
  R.Seek(offsets[n - 1] ? p + offsets[n - 1] - 1 : p);
}

// Operands precede their operator, so numbers collect in the last entry until an operator closes
// it and opens a new one. Bytes 239, 17 give one entry with Op 17 and the operand 100. Entries are
// appended; Dict is not cleared.
void TCFFFont::ParseDict(const TBytes& Data, TCFFDict& Dict) {
  // An entry waiting for its operator has Op -1.
  Dict.push_back({-1, {}});
  const size_t n = Data.size();
  size_t i = 0;
  while (i < n) {
    const Byte b = Data[i++];
    // 22 to 27 and 31 close an entry like real operators, so the operands before them do not slip
    // into the next operator's.
    if (b <= 21 || (b >= 22 && b <= 27) || b == 31) {
      Integer op = b;
      if (b == 12) op = 12 * 256 + (i < n ? Data[i++] : 0);
      Dict.back().Op = op;
      Dict.push_back({-1, {}});
      continue;
    }
    double v = 0;
    if (b >= 32 && b <= 246) {
      // One byte covers -107 (32) to 107 (246).
      v = Integer(b) - 139;
    } else if (b >= 247 && b <= 250) {
      // Two bytes carry on from there: 247 0 is 108 and 250 255 is 1131. The next branch mirrors
      // this for -108 to -1131. A missing second byte counts as 0.
      v = (Integer(b) - 247) * 256 + (i < n ? Data[i++] : 0) + 108;
    } else if (b >= 251 && b <= 254) {
      v = -(Integer(b) - 251) * 256 - (i < n ? Data[i++] : 0) - 108;
    } else if (b == 28) {
      uint16_t w = 0;
      for (int k = 0; k < 2; ++k) w = uint16_t(w << 8 | (i < n ? Data[i++] : 0));
      // The cast brings in the sign: FF 9C is -100.
      v = int16_t(w);
    } else if (b == 29 || b == 255) {
      uint32_t w = 0;
      for (int k = 0; k < 4; ++k) w = w << 8 | (i < n ? Data[i++] : 0);
      v = int32_t(w);
    } else if (b == 30) {
      // A real in nibbles, computed in single precision.
      float intPart = 0, frac = 0, scale = 1;
      // The bytes 5C 3F read as 5, negative exponent, 3, end: 5 * 10^-3 = 0.005. The nibble 0xD
      // matches no branch and is skipped.
      Integer exponent = 0;
      bool negative = false, inFraction = false, inExponent = false, negExponent = false, done = false;
      while (!done && i < n) {
        const Byte byte = Data[i++];
        for (int half = 0; half < 2 && !done; ++half) {
          const Byte nib = half == 0 ? byte >> 4 : byte & 15;
          if (nib <= 9) {
            if (inExponent) {
              // The cap keeps a long run of digits from overflowing; a float is infinite or 0 well
              // before that power of ten.
              exponent = std::min<Integer>(exponent * 10 + nib, 1000);
            } else if (inFraction) {
              scale /= 10;
              frac += nib * scale;
            } else {
              intPart = intPart * 10 + nib;
            }
          } else if (nib == 0xA) {
            inFraction = true;
          } else if (nib == 0xB || nib == 0xC) {
            inExponent = true;
            negExponent = nib == 0xC;
          } else if (nib == 0xE) {
            negative = true;
          } else if (nib == 0xF) {
            done = true;
          }
        }
      }
      float value = intPart + frac;
      if (negative) value = -value;
      // The result can be infinite, or NaN for 0 times an infinite power, which is why AsOffset
      // and RoundOperand deal with both.
      value *= std::pow(10.0f, float(negExponent ? -exponent : exponent));
      v = value;
    } else {
      continue;  // reserved bytes carry nothing
    }
    Dict.back().Operands.push_back(v);
  }
  // Operands after the last operator belong to no entry.
  Dict.pop_back();
}

// Takes the stream from its current position to its end, so offsets in the program count from that
// position.
void TCFFFont::LoadCFF(TStream& Stream) {
  const Int64 left = Stream.Size() - Stream.Position();
  TBytes program(left > 0 ? size_t(left) : 0);
  if (!program.empty()) Stream.ReadBuffer(program.data(), Integer(program.size()));
  LoadCFF(program);
}

// Expects a fresh object: the Top DICT, the charset, the glyph codes and the FDSelect ranges are
// appended to, and FIsCIDFont is only ever set.
void TCFFFont::LoadCFF(const TBytes& Program) {
  FIsCFF = true;
  const float identity[6] = {0.001f, 0, 0, 0.001f, 0, 0};
  std::copy(identity, identity + 6, FFontMatrix);
  // A sound program copies each of its bytes out of INDEXes about once.
  FCopyBudget = 4 * UInt64(Program.size()) + 65536;
  TOTFReader R(Program);
  R.Read(FHeader, 4);
  // The four INDEXes up to the global subroutines lie back to back, so they must be read in this
  // order with the same reader.
  ReadIndex(R, FNames);
  ReadIndex(R, FTopDictData);
  if (!FTopDictData.empty()) ParseDict(FTopDictData[0], FTopDict);
  ReadIndex(R, FStrings);
  ReadIndex(R, FGlobalSubrs);
  if (FindDictValue(FTopDict, opROS)) FIsCIDFont = true;

  size_t offset = 0;
  if (OperandOffset(FindDictValue(FTopDict, opCharStrings), 0, offset)) {
    // Tables found by offset are read through a copy of the reader, which leaves R where it is.
    TOTFReader C = R;
    C.Seek(offset);
    ReadIndex(C, FCharStrings);
  }
  if (OperandOffset(FindDictValue(FTopDict, opFDArray), 0, offset)) {
    TOTFReader F = R;
    F.Seek(offset);
    ReadIndex(F, FFDArrayData);
    // One dictionary per entry, even for an empty one, so that the position stays the number
    // FDSelect uses.
    FFDDicts.resize(FFDArrayData.size());
    for (size_t i = 0; i < FFDArrayData.size(); ++i) ParseDict(FFDArrayData[i], FFDDicts[i]);
  }
  const TCFFDictValue* topMatrix = FindDictValue(FTopDict, opFontMatrix);
  if (topMatrix && topMatrix->Operands.size() >= 6)
    for (int k = 0; k < 6; ++k) FFontMatrix[k] = float(topMatrix->Operands[size_t(k)]);
  // A CID-keyed program scales its glyphs by the font dictionary's matrix and
  // then the Top DICT's (when it has one).
  if (FIsCIDFont && !FFDDicts.empty())
    if (const TCFFDictValue* m = FindDictValue(FFDDicts[0], opFontMatrix); m && m->Operands.size() >= 6) {
      const std::vector<double>& f = m->Operands;
      double t[6] = {1, 0, 0, 1, 0, 0};
      if (topMatrix && topMatrix->Operands.size() >= 6) std::copy_n(topMatrix->Operands.begin(), 6, t);
      // The product of the two matrices, the font dictionary's applied first: a scale of 0.5 there
      // and 0.002 in the Top DICT give 0.001. The first font dictionary stands for all of them.
      FFontMatrix[0] = float(f[0] * t[0] + f[1] * t[2]);
      FFontMatrix[1] = float(f[0] * t[1] + f[1] * t[3]);
      FFontMatrix[2] = float(f[2] * t[0] + f[3] * t[2]);
      FFontMatrix[3] = float(f[2] * t[1] + f[3] * t[3]);
      FFontMatrix[4] = float(f[4] * t[0] + f[5] * t[2] + t[4]);
      FFontMatrix[5] = float(f[4] * t[1] + f[5] * t[3] + t[5]);
    }
  // The Top DICT's Private goes to slot 0. In a program with font dictionaries, the Private of
  // dictionary 0 is read later and takes that slot's widths over.
  if (const TCFFDictValue* p = FindDictValue(FTopDict, opPrivate)) ReadPrivate(R, *p, 0);
  // Gives every font dictionary a slot, with or without a Private DICT, and never drops the slot 0
  // filled just above.
  const size_t dicts = std::max(FLocalSubrs.size(), FFDDicts.size());
  FLocalSubrs.resize(dicts);
  FFontDicts.resize(dicts);
  for (size_t k = 0; k < FFDDicts.size(); ++k)
    if (const TCFFDictValue* p = FindDictValue(FFDDicts[k], opPrivate)) ReadPrivate(R, *p, k);
  if (OperandOffset(FindDictValue(FTopDict, opFDSelect), 0, offset)) {
    TOTFReader S = R;
    S.Seek(offset);
    ReadFDSelect(S);
  }
  if (!FPrivateDicts.empty()) {
    // FPrivateDicts is in reading order, not by font dictionary, so its first entry is the first
    // Private DICT that could be read.
    FDefaultWidthX = SmallInt(GetDictInt(FPrivateDicts[0], opDefaultWidthX, 0));
    FNominalWidthX = SmallInt(GetDictInt(FPrivateDicts[0], opNominalWidthX, 0));
  }
  ReadEncoding(R, GetDictInt(FTopDict, opEncoding, 0));
  ReadCharset(R, GetDictInt(FTopDict, opCharset, 0));
  FCharstringType = GetDictInt(FTopDict, opCharstringType, 2);
  FItalicAngle = GetDictInt(FTopDict, opItalicAngle, 0);
  FUnderlinePosition = GetDictInt(FTopDict, opUnderlinePosition, -100);
  FUnderlineThickness = GetDictInt(FTopDict, opUnderlineThickness, 50);
  FFontName = FNames.empty() ? String() : BytesText(FNames[0]);
  // An absent operator must give an empty string; passing 0 on for it would fetch standard string
  // 0.
  auto str = [this](Integer op) {
    const TCFFDictValue* v = FindDictValue(FTopDict, op);
    return v ? GetString(DictValueInt(*v)) : String();
  };
  FVersion = str(opVersion);
  FNotice = str(opNotice);
  FFullName = str(opFullName);
  FFamilyName = str(opFamilyName);
  FCopyright = str(opCopyright);
  FWeight = str(opWeight);
  FIsFixedPitch = GetDictInt(FTopDict, opIsFixedPitch, 0) != 0;
}

// The operands of Private are its size and then its offset. If either is unusable, or the size
// exceeds the copy budget, FD's slot is left as it was.
void TCFFFont::ReadPrivate(const TOTFReader& Program, const TCFFDictValue& Private, size_t FD) {
  size_t size = 0, offset = 0;
  if (!OperandOffset(&Private, 0, size) || !OperandOffset(&Private, 1, offset)) return;
  if (size > FCopyBudget) return;
  const TBytes bytes = Program.Sub(offset, size).Bytes(size);
  FCopyBudget -= bytes.size();
  FPrivateDicts.emplace_back();
  ParseDict(bytes, FPrivateDicts.back());
  const TCFFDict& dict = FPrivateDicts.back();
  if (FD >= FLocalSubrs.size()) FLocalSubrs.resize(FD + 1);
  if (FD >= FFontDicts.size()) FFontDicts.resize(FD + 1);
  FFontDicts[FD] = {GetDictInt(dict, opDefaultWidthX, 0), GetDictInt(dict, opNominalWidthX, 0), true};
  size_t subrs = 0;
  if (OperandOffset(FindDictValue(dict, opSubrs), 0, subrs)) {
    TOTFReader S = Program;
    // The Subrs offset counts from the start of the Private DICT, not of the program: a Private at
    // 2000 with Subrs 120 has them at 2120.
    S.Seek(offset + subrs);
    ReadIndex(S, FLocalSubrs[FD]);
  }
}

// Needs FCharStrings loaded, as its size is the glyph count. R is a copy, so reading here does not
// move the caller's reader.
void TCFFFont::ReadFDSelect(TOTFReader R) {
  const size_t glyphs = FCharStrings.size();
  const Byte format = R.U8();
  if (format == 0) {
    const size_t n = R.Fit(glyphs, 1);
    // Format 0 has one byte per glyph; each becomes a range of its own, so both formats share the
    // sweep below.
    for (size_t g = 0; g < n; ++g) FFDSelect.push_back({Word(g), R.U8()});
  } else if (format == 3) {
    // The end marker after the ranges is not read: the last range simply runs to the last glyph.
    const size_t n = R.Fit(R.U16(), 3);
    for (size_t i = 0; i < n; ++i) {
      TCFFFDSelectRange r;
      r.First = R.U16();
      r.FD = R.U8();
      FFDSelect.push_back(r);
    }
  }
  // Each glyph takes the last range (in list order) that starts at or before
  // it; one sweep over the ranges sorted by start finds them all.
  if (FFDSelect.empty()) return;
  // Indexes are sorted rather than the ranges, because the position in the list decides which
  // range wins.
  std::vector<size_t> order(FFDSelect.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [this](size_t a, size_t b) { return FFDSelect[a].First < FFDSelect[b].First; });
  // -1 marks glyphs before the first range; FontDictOf answers 0 for them.
  FGlyphFD.assign(glyphs, -1);
  size_t k = 0;
  // With ranges starting at 0, 10 and 5 in list order, glyph 12 has passed all three and takes the
  // one at list index 2, though the one starting at 10 is nearer.
  Integer latest = -1;  // list index of the latest range started so far
  for (size_t g = 0; g < glyphs; ++g) {
    while (k < order.size() && FFDSelect[order[k]].First <= g) latest = std::max<Integer>(latest, Integer(order[k++]));
    if (latest >= 0) FGlyphFD[g] = FFDSelect[size_t(latest)].FD;
  }
}

// Fills FCharset so that an entry's position is its glyph number.
void TCFFFont::ReadCharset(TOTFReader& Program, Integer Offset) {
  const size_t n = FCharStrings.size();
  if (Offset == 1 || Offset == 2) return;  // expert charsets: no entries
  // Glyph 0 is not stored in the charset data, so its entry is made here, with an empty name.
  AddCharset(0, String());
  if (Offset <= 0) {
    // The default (ISO) charset: the rows of the ISO encoding map.
    if (ISOEncodingCMap)
      for (const THtCMapRec& r : ISOEncodingCMap->List()) AddCharset(UnicodeOf(r.CName), r.CName);
    return;
  }
  TOTFReader R = Program;
  R.Seek(size_t(Offset));
  const Byte format = R.U8();
  // In a CID-keyed font the number is the glyph's identifier and its digits serve as the name.
  // Otherwise it is a string number: first the standard strings, then the font's own, counted on
  // from there.
  auto add = [this](Cardinal s) {
    if (FIsCIDFont) {
      AddCharset(s, DecimalName(s));
    } else if (s < Cardinal(CFFStandardStringCount)) {
      // Named by the string itself: a font's own glyph named "87" is not "v".
      AddCharset(UnicodeOf(CFFStandardStrings[s]), String(CFFStandardStrings[s]));
    } else if (s - CFFStandardStringCount < FStrings.size()) {
      const String name = BytesText(FStrings[s - CFFStandardStringCount]);
      AddCharset(UnicodeOf(name), name);
    } else {
      AddCharset(s + 31, DecimalName(s));
    }
  };
  if (format == 0) {
    // One less than the glyph count, as glyph 0 is already in; the test keeps 0 glyphs from
    // wrapping to a huge count.
    const size_t count = R.Fit(n ? n - 1 : 0, 2);
    for (size_t i = 0; i < count; ++i) add(R.U16());
  } else if (format == 1 || format == 2) {
    // Counts the glyphs named beyond glyph 0. With 5 glyphs, a range starting at 34 with 9 more
    // adds only 34 to 37.
    size_t covered = 0;
    while (covered + 1 < n && R.Remaining()) {
      const Cardinal first = R.U16();
      const Cardinal more = format == 1 ? R.U8() : R.U16();
      for (Cardinal k = 0; k <= more && covered + 1 < n; ++k, ++covered) add((first + k) & 0xFFFF);
    }
  }
}

void TCFFFont::ReadEncoding(TOTFReader& Program, Integer Offset) {
  // Offset 0 means the standard encoding, which a CID-keyed font does not use.
  FStandardEncoding = Offset == 0 && !FIsCIDFont;
  if (Offset <= 2) return;  // standard or expert encoding, or none
  TOTFReader R = Program;
  R.Seek(size_t(Offset));
  // The data starts with glyph 1, so glyph 0 gets a filler to keep FGlyphCodes indexed by glyph.
  AddGlyphCode(0);
  const Byte head = R.U8();
  // The high bit tells that supplements follow the codes.
  const Byte format = head & 0x7F;
  const Byte count = R.U8();
  if (format == 0) {
    for (Byte i = 0; i < count && R.Remaining(); ++i) AddGlyphCode(R.U8());
  } else if (format == 1) {
    for (Byte i = 0; i < count && R.Remaining(); ++i) {
      const Word first = R.U8();
      const Word more = R.U8();
      // A range holds more + 1 codes: 65 with 2 more gives 65, 66 and 67 to the next three glyphs.
      for (Word k = 0; k <= more; ++k) AddGlyphCode(Word(first + k));
    }
  } else {
    return;
  }
  if (!(head & 0x80) || !R.Remaining()) return;
  const Byte sups = R.U8();
  // A supplement takes three bytes, a code and a string number, and gives an already encoded glyph
  // a further code.
  for (Byte i = 0; i < sups && R.Remaining() >= 3; ++i) {
    const Byte code = R.U8();
    FEncodingSupplements.push_back({code, R.U16()});
  }
}

// Numbers below CFFStandardStringCount are standard strings and the rest index FStrings; a
// negative or too large one gives an empty string.
String TCFFFont::GetString(Integer SID) const {
  if (SID < 0) return String();
  if (SID < CFFStandardStringCount) return String(CFFStandardStrings[SID]);
  const size_t i = size_t(SID - CFFStandardStringCount);
  return i < FStrings.size() ? BytesText(FStrings[i]) : String();
}

// Fonts without FDSelect end up at 0, the slot where LoadCFF puts the Top DICT's Private data.
Integer TCFFFont::FontDictOf(Integer Glyph) const {
  if (Glyph >= 0 && size_t(Glyph) < FGlyphFD.size() && FGlyphFD[size_t(Glyph)] >= 0) return FGlyphFD[size_t(Glyph)];
  return 0;
}

// The result points into the font and may be an empty set; it is null when the dictionary has no
// slot.
const TPSSubroutines* TCFFFont::GetLocalSubrs(Integer Glyph) const {
  const size_t fd = size_t(FontDictOf(Glyph));
  return fd < FLocalSubrs.size() ? &FLocalSubrs[fd] : nullptr;
}

// Only dictionary 0 falls back on the font-wide widths; any other dictionary without a Private
// DICT gives 0 for both.
void TCFFFont::GetPrivateWidths(Integer Glyph, Integer& DefaultWidthX, Integer& NominalWidthX) const {
  const size_t fd = size_t(FontDictOf(Glyph));
  DefaultWidthX = NominalWidthX = 0;
  if (fd < FFontDicts.size() && FFontDicts[fd].HasPrivate) {
    DefaultWidthX = FFontDicts[fd].DefaultWidthX;
    NominalWidthX = FFontDicts[fd].NominalWidthX;
  } else if (fd == 0) {
    DefaultWidthX = FDefaultWidthX;
    NominalWidthX = FNominalWidthX;
  }
}

Integer TCFFFont::AverageWidth() const {
  if (FWidths.empty()) return 0;
  // Summed in 64 bits; the division drops the fraction.
  Int64 sum = 0;
  for (Word w : FWidths) sum += w;
  return Integer(sum / Int64(FWidths.size()));
}

void TCFFFont::AddCharset(Cardinal Code, const String& Name) {
  FCharset.push_back({Code, Name});
  // The name index would lack the new entry, so it is dropped and FindGlyph builds it again.
  FNameIndex.reset();
}

void TCFFFont::AddGlyphCode(Word Code) { FGlyphCodes.push_back(Code); }

String TCFFFont::GlyphName(Integer Glyph) const {
  if (Glyph < 0 || size_t(Glyph) >= FCharset.size()) return String();
  return FCharset[size_t(Glyph)].Name;
}

// Returns -1 for an unknown name. Though const, the first call after a change to the charset
// builds the index.
Integer TCFFFont::FindGlyph(const String& Name) const {
  if (!FNameIndex) {
    FNameIndex = std::make_unique<std::unordered_map<String, Integer>>();
    // emplace keeps what is already there, so of glyphs sharing a name the lowest number is found.
    for (size_t i = 0; i < FCharset.size(); ++i) FNameIndex->emplace(GlyphName(Integer(i)), Integer(i));
  }
  const auto it = FNameIndex->find(Name);
  return it == FNameIndex->end() ? -1 : it->second;
}
