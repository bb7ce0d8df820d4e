/*
 * Holds recorded drawings: lists of records that can replay themselves on a canvas, write
 * themselves to a stream and be built again from it. Play draws the records in order, which
 * matters because state, matrix and clip records change the canvas for those that follow.
 * SavetoStream writes a count and then each record behind a two-byte tag. LoadfromStream asks
 * MetaRecordClass for the class of each tag and lets it read its fields through THtMetaReader,
 * which knows how many bytes are left. Each Put helper and its reading counterpart must handle the
 * same fields in the same order.
 */
#include "draw/metalist.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/colormath.h"
#include "css/background.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

static_assert(std::endian::native == std::endian::little, "the stream is written in host order");

VM_IMPLEMENT_CLASS(EMetaStreamTruncated)
VM_IMPLEMENT_CLASS(THtMetaCanvasRec)
VM_IMPLEMENT_CLASS(THtMetaTextRec)
VM_IMPLEMENT_CLASS(THtMetaPathRec)
VM_IMPLEMENT_CLASS(THtMetaLineRec)
VM_IMPLEMENT_CLASS(THtMetaImageRec)
VM_IMPLEMENT_CLASS(THtMetaFillImageRec)
VM_IMPLEMENT_CLASS(THtMetaMatrixRec)
VM_IMPLEMENT_CLASS(THtMetaStateRec)
VM_IMPLEMENT_CLASS(THtMetaClipRec)
VM_IMPLEMENT_CLASS(THtMetaEllipseRec)
VM_IMPLEMENT_CLASS(THtMetaRectRec)
VM_IMPLEMENT_CLASS(THtMetaLinkRec)
VM_IMPLEMENT_CLASS(THtMetaShadowRec)
VM_IMPLEMENT_CLASS(THtMetaList)

namespace {

// The numbers are part of the stored form: changing one makes existing streams unreadable, and a
// new kind needs a new number and a case in MetaRecordClass. tagNone has no class there.
enum : Word {
  tagNone = 0, tagText = 1, tagPath = 2, tagLine = 3, tagImage = 4, tagMatrix = 5, tagState = 6, tagClip = 7,
  tagEllipse = 8, tagRect = 9, tagLink = 10, tagShadow = 11, tagFillImage = 12
};

// The pen's style byte carries this bit when a gradient brush block follows the pen.
constexpr Byte kPenHasBrush = 0x80;

// ---- Writing ---------------------------------------------------------------------------

template <class T>
void Put(TStream* ST, const T& V) {
  // Writes the bytes of the value as they lie in memory, so T must be a plain type without
  // pointers or padding.
  ST->WriteBuffer(&V, sizeof(T));
}
void PutByte(TStream* ST, Byte B) { Put(ST, B); }
void PutBool(TStream* ST, bool B) { PutByte(ST, B ? 1 : 0); }
void PutInt(TStream* ST, Integer V) { Put(ST, V); }
void PutSingle(TStream* ST, Single V) { Put(ST, V); }
void PutRect(TStream* ST, const TRectF& R) {
  const Single v[4] = {R.Left, R.Top, R.Right, R.Bottom};
  ST->WriteBuffer(v, sizeof v);
}
// The count is in characters, not bytes, and no terminator follows: "ab" takes 4 + 4 = 8 bytes.
// THtMetaReader::Str reads this form.
void PutString(TStream* ST, const String& S) {
  PutInt(ST, Integer(S.size()));
  if (!S.empty()) ST->WriteBuffer(S.data(), Int64(S.size() * 2));
}
void PutMatrix(TStream* ST, const THtMatrixData& M) {
  // The padding is cleared in a copy, so equal matrices give equal bytes and the record itself is
  // not changed.
  THtMatrixData m = M;
  m.Pad[0] = m.Pad[1] = m.Pad[2] = 0;
  ST->WriteBuffer(&m, sizeof m);
}

void PutTextStyle(TStream* ST, const THtTextStyle& S) {
  // A fixed block of 48 bytes with offsets set by hand; bytes that no field covers stay zero.
  // ReadTextStyle uses the same offsets, so a change here must be made there too.
  uint8_t b[48] = {};
  auto at = [&](size_t o, const auto& v) { std::memcpy(b + o, &v, sizeof v); };
  at(0, S.WordSpacing);
  at(4, S.LetterSpacing);
  b[16] = Byte(S.Overflow);
  b[17] = S.Shadow ? 1 : 0;
  b[18] = S.RTL ? 1 : 0;
  at(20, S.Color);
  at(24, S.ShadowColor);
  at(28, S.DecorationColor);
  at(32, S.ShadowX);
  at(36, S.ShadowY);
  at(40, S.ShadowBlur);
  b[44] = Byte(S.WritingMode);
  ST->WriteBuffer(b, sizeof b);
}

// A null path is written as an empty string and two false flags, so the block has the same layout
// with or without a path.
void PutPathBlock(TStream* ST, const THtPath* P) {
  PutString(ST, P ? P->AsString() : String());
  PutBool(ST, P && P->ForClip());
  PutBool(ST, P && P->FillModeWinding());
}

// Writes every field whatever the kind of brush, so the reader can take in the whole block before
// it looks at the kind. The first byte has the kind in its low four bits and the spread in the
// high four: kind 2 with spread 1 would give 0x12.
void PutBrushBlock(TStream* ST, const THtBrush* B) {
  // The spread shares the kind's byte: older streams read as padded gradients.
  PutByte(ST, Byte(B->Kind | B->Spread << 4));
  Put(ST, B->Color());
  const Single g[7] = {B->OffsetX, B->OffsetY, B->CX, B->CY, B->FX, B->FY, B->Radius};
  ST->WriteBuffer(g, sizeof g);
  // A brush without a matrix is stored with the identity, which ReadBrushBlock turns back into no
  // matrix.
  PutMatrix(ST, B->Matrix ? B->Matrix->Matrix : IdentityMatrix());
  PutSingle(ST, B->Angle);
  PutRect(ST, B->GradientRect);
  PutRect(ST, B->FillRect);
  PutInt(ST, Integer(B->GradientColors.size()));
  for (Cardinal c : B->GradientColors) Put(ST, c);
  PutInt(ST, Integer(B->GradientPositions.size()));
  for (Single p : B->GradientPositions) PutSingle(ST, p);
}

void PutPenBlock(TStream* ST, const THtPen* P) {
  PutByte(ST, Byte(P->LineJoin()));
  PutByte(ST, Byte(P->LineCap()));
  Put(ST, P->Color());
  PutSingle(ST, P->Width());
  // The top bit of the style byte announces the brush block at the end, so style values have to
  // stay below 128.
  PutByte(ST, Byte(P->Style()) | (P->Brush() ? kPenHasBrush : 0));
  PutSingle(ST, P->DashOffset());
  PutByte(ST, Byte(P->Mode()));
  PutInt(ST, Integer(P->Dashes.size()));
  for (Single d : P->Dashes) PutSingle(ST, d);
  if (P->Brush()) PutBrushBlock(ST, P->Brush());
}

// A background length of a fill-image record (auto or pixels) with its keyword flags.
constexpr TMeasureFlag kSavedMeasureFlags[] = {mfNotAuto, mfLeft, mfRight, mfCenter, mfTop, mfBottom};

void PutMeasure(TStream* ST, const TMeasure& M) {
  // Bit i stands for entry i of kSavedMeasureFlags, so the order of that table is part of the
  // stored form. mfNotAuto with mfRight gives 1 + 4 = 5.
  Byte bits = 0;
  for (size_t i = 0; i < std::size(kSavedMeasureFlags); ++i)
    if (M.Flags.Contains(kSavedMeasureFlags[i])) bits |= Byte(1u << i);
  PutByte(ST, bits);
  // The unit is not written; ReadMeasure takes the value as pixels.
  PutSingle(ST, M.FValue);
}

// ---- Reading ---------------------------------------------------------------------------

template <class E>
E EnumByte(Byte B, E Max) {
  // Max must be the last value of an enumeration that counts up from 0 without gaps. With a Max of
  // 2, the byte 2 is kept and 3 becomes 0, so no value outside the enumeration gets into a record.
  return B <= Byte(Max) ? E(B) : E(0);
}

THtTextStyle ReadTextStyle(THtMetaReader& R) {
  uint8_t b[48];
  R.Read(b, sizeof b);
  // Copies bytes instead of casting the pointer, so the fields need no particular alignment in the
  // buffer.
  auto at = [&](size_t o, auto& v) { std::memcpy(&v, b + o, sizeof v); };
  THtTextStyle s;
  at(0, s.WordSpacing);
  at(4, s.LetterSpacing);
  // Enumeration bytes go through EnumByte, while flag bytes count as true for any value but zero.
  s.Overflow = EnumByte(b[16], toEllipsis);
  s.Shadow = b[17] != 0;
  s.RTL = b[18] != 0;
  at(20, s.Color);
  at(24, s.ShadowColor);
  at(28, s.DecorationColor);
  at(32, s.ShadowX);
  at(36, s.ShadowY);
  at(40, s.ShadowBlur);
  s.WritingMode = EnumByte(b[44], wmSidewaysLR);
  return s;
}

THtMatrixData ReadMatrix(THtMetaReader& R) {
  THtMatrixData m;
  R.Read(&m, sizeof m);
  // The flag byte drives the matrix arithmetic: an unknown kind is worked out again.
  if (Byte(m.Flags) > Byte(mfRotation)) m.UpdateFlags();
  // Whatever the stream held in the padding is dropped, which keeps the memory image in its stored
  // form.
  m.Pad[0] = m.Pad[1] = m.Pad[2] = 0;
  return m;
}

// Path data that a hostile stream garbles keeps the figures read before the fault.
// The data is what AsString wrote, and reads back element for element.
void ParseInto(THtPath* P, const String& Data) {
  try {
    P->Parse(Data, true);
  } catch (const EMetaStreamTruncated&) {
    // Passed on, not swallowed like other parse errors, so that LoadfromStream can end its loop.
    throw;
  } catch (const Exception&) {
  }
}

THtPath* ReadPathBlock(THtMetaReader& R, THtCanvasClass CC) {
  const String data = R.Str();
  // Both flags are read before the text is parsed, so a parse error cannot leave the stream in the
  // middle of the block. Create also needs forClip beforehand.
  const bool forClip = R.Bool();
  const bool winding = R.Bool();
  std::unique_ptr<THtPath> p(CC->PathClass()->Create(forClip));
  ParseInto(p.get(), data);
  p->SetFillModeWinding(winding);
  return p.release();
}

// Reads the complete block first and chooses the brush afterwards. An unknown kind therefore
// leaves the stream at the right place and becomes a solid brush of the stored colour.
THtBrush* ReadBrushBlock(THtMetaReader& R, THtCanvasClass CC) {
  const Byte kindAndSpread = R.UInt8();
  const Byte kind = kindAndSpread & 0x0F;
  const Byte spread = kindAndSpread >> 4;
  const Cardinal color = R.Colour();
  Single g[7];
  for (Single& v : g) v = R.Float();
  const THtMatrixData m = ReadMatrix(R);
  const Single angle = R.Float();
  const TRectF gradRect = R.Rect();
  const TRectF fillRect = R.Rect();
  // Count makes sure the items are really there before the array is allocated, so a garbled number
  // cannot ask for a huge one.
  TCardinalArray colors(size_t(R.Count(4)));
  for (Cardinal& c : colors) c = R.Colour();
  TSingleArray positions(size_t(R.Count(4)));
  for (Single& p : positions) p = R.Float();
  std::unique_ptr<THtBrush> b;
  // Makes a new matrix at each call and hands it to the caller, so it is called only where a
  // gradient brush takes the result. The identity gives null, the reverse of what PutBrushBlock
  // does.
  const auto matrix = [&]() -> THtCustomMatrix* {
    if (m.Flags == mfIdentity) return nullptr;
    auto* mm = new THtCustomMatrix;
    mm->Matrix = m;
    return mm;
  };
  if (kind == hbGradient) {
    // The colour passed twice only fills the parameters: the real stops are set by
    // SetGradientColors below.
    b.reset(CC->BrushClass()->CreateGradient(gradRect, color, color, angle, fillRect));
    b->Matrix = matrix();
  } else if (kind == hbRadial) {
    b.reset(CC->BrushClass()->CreateRadialGradient(g[0], g[1], g[2], g[3], g[4], g[5], g[6], matrix()));
  } else {
    b.reset(CC->BrushClass()->Create(color));
  }
  if (kind == hbGradient || kind == hbRadial) {
    b->Spread = EnumByte(spread, gsRepeat);
    b->SetGradientColors(positions, colors);
  }
  return b.release();
}

THtPen* ReadPenBlock(THtMetaReader& R, THtCanvasClass CC) {
  const Byte join = R.UInt8();
  const Byte cap = R.UInt8();
  const Cardinal color = R.Colour();
  const Single width = R.Float();
  const Byte styleAndBrush = R.UInt8();
  const Byte style = styleAndBrush & Byte(~kPenHasBrush);
  const Single dashOffset = R.Float();
  const Byte mode = R.UInt8();
  TSingleArray dashes(size_t(R.Count(4)));
  for (Single& d : dashes) d = R.Float();
  std::unique_ptr<THtBrush> brush;
  // The brush block is present only when the bit is set. Reading it regardless would eat into the
  // next record.
  if (styleAndBrush & kPenHasBrush) brush.reset(ReadBrushBlock(R, CC));
  std::unique_ptr<THtPen> p(CC->PenClass()->Create(color, width));
  // Only a gradient brush is given to the pen. A solid one is dropped and freed here, and the pen
  // strokes with its own colour.
  if (brush && (brush->Kind == hbGradient || brush->Kind == hbRadial)) p->SetBrush(brush.release());
  if (!dashes.empty()) {
    // The stream holds the pattern as the pen keeps it, relative to the width:
    // handing it to SetDashes as it is would divide it by the width once more on
    // every load.
    TSingleArray lengths = dashes;
    // With a width of 2, a kept dash of 3 is passed as 6, which SetDashes divides back to 3. A
    // zero width or one that is no number cannot be multiplied out, so the pattern is passed
    // unchanged.
    if (std::isfinite(width) && width != 0)
      for (Single& d : lengths) d *= width;
    p->SetDashes(lengths);
    // Puts the stored numbers back exactly, so rounding in the multiplication and division cannot
    // add up over repeated loads and saves.
    p->Dashes = dashes;
  }
  p->SetStyle(EnumByte(style, hpsClear));
  p->SetLineJoin(EnumByte(join, ljRound));
  p->SetLineCap(EnumByte(cap, lcRound));
  p->SetDashOffset(dashOffset);
  p->SetMode(EnumByte(mode, ldmXOR));
  return p.release();
}

void ReadMeasure(THtMetaReader& R, TMeasure& M) {
  const Byte bits = R.UInt8();
  M.FValue = R.Float();
  // Recorded lengths were fixed to pixels when the record was made, so the unit is known without
  // being stored.
  M.FMUnit = muPX;
  M.Flags = {};
  for (size_t i = 0; i < std::size(kSavedMeasureFlags); ++i)
    if (bits & (1u << i)) M.Flags.Include(kSavedMeasureFlags[i]);
}

// Opacity read from a stream may be no number at all; such a factor changes nothing.
Cardinal Scaled(Cardinal C, Single AOpacity) { return std::isfinite(AOpacity) && std::fabs(AOpacity) < 1e6f ? ScaleAlpha(C, AOpacity) : C; }

// Asks for exactly this class; a subclass or a null object gives false. Image records hand their
// image straight to a canvas only when this holds.
bool SameClass(const TObject* O, const TClass* C) { return O && O->ClassType() == C; }

// The device-independent form of a path: its kept copy, or the path itself.
const THtCustomPath* Independent(const THtPath* P) {
  // Null when there is no path, or when it neither keeps a copy nor is itself of the independent
  // kind; Converted passes that null on.
  if (!P) return nullptr;
  if (P->CustomPath()) return P->CustomPath();
  return dynamic_cast<const THtCustomPath*>(P);
}

// A path of the canvas's class made from a recorded path of another class; nil
// when the recorded one keeps no device-independent copy.
std::unique_ptr<THtPath> Converted(THtCanvas* Canvas, const THtPath* P) {
  const THtCustomPath* cp = Independent(P);
  if (!cp) return nullptr;
  // The figures travel as text, written by one class and parsed by the other. ForClip and the
  // winding mode are carried over beside the text.
  std::unique_ptr<THtPath> n(Canvas->CanvasClass()->PathClass()->Create(P->ForClip()));
  ParseInto(n.get(), cp->AsString());
  n->SetFillModeWinding(P->FillModeWinding());
  return n;
}

// Scales a brush's colours by an opacity for one call and restores them after.
class TBrushOpacity {
 public:
  TBrushOpacity(THtBrush* B, Single AOpacity) : FBrush(B) {
    // Without a brush, or at full opacity, both flags stay false and the destructor has nothing to
    // undo.
    if (!B || AOpacity == 1) return;
    if (B->Kind == hbSolid) {
      FColor = B->Color();
      FSolid = true;
      B->SetColor(Scaled(FColor, AOpacity));
    } else if (B->Kind == hbGradient) {
      // The stops are kept before they are scaled. Without restoring them, a second Play at 0.5
      // would start from colours already halved.
      FColors = B->GradientColors;
      FPositions = B->GradientPositions;
      FGradient = true;
      TCardinalArray scaled = FColors;
      for (Cardinal& c : scaled) c = Scaled(c, AOpacity);
      B->SetGradientColors(FPositions, scaled);
    }
  }
  ~TBrushOpacity() {
    if (FSolid) FBrush->SetColor(FColor);
    if (FGradient) {
      // Written straight into the fields, so the brush gets back the very arrays it had, with no
      // further processing by SetGradientColors.
      FBrush->GradientColors = FColors;
      FBrush->GradientPositions = FPositions;
    }
  }

 private:
  // Not owned: the brush must outlive this object, as the destructor writes to it.
  THtBrush* FBrush;
  Cardinal FColor = 0;
  bool FSolid = false, FGradient = false;
  TCardinalArray FColors;
  TSingleArray FPositions;
};

// A gradient brush made again with the brush class of CC, stops and matrix
// along, so the gradient is the one recorded; nil for other kinds.
std::unique_ptr<THtBrush> GradientOfClass(THtCanvasClass CC, const THtBrush* B) {
  std::unique_ptr<THtBrush> b;
  if (B->Kind == hbGradient) {
    // The two zero colours are fillers until SetGradientColors puts in the recorded stops below.
    b.reset(CC->BrushClass()->CreateGradient(B->GradientRect, 0, 0, B->Angle, B->FillRect));
    // Cloned, so that the new brush and the recorded one do not share a matrix object.
    if (B->Matrix) b->Matrix = B->Matrix->Clone();
  } else if (B->Kind == hbRadial) {
    b.reset(CC->BrushClass()->CreateRadialGradient(B->OffsetX, B->OffsetY, B->CX, B->CY, B->FX, B->FY, B->Radius,
                                                   B->Matrix ? B->Matrix->Clone() : nullptr));
  } else {
    return nullptr;
  }
  b->Spread = B->Spread;
  b->SetGradientColors(B->GradientPositions, B->GradientColors);
  return b;
}

// Does for a pen what TBrushOpacity does for a brush: the colour is scaled here, the pen's brush
// by the member. Both are put back when the object goes out of scope, also when the drawing call
// raises.
class TPenOpacity {
 public:
  TPenOpacity(THtPen* P, Single AOpacity) : FPen(P), FBrushScale(P ? P->Brush() : nullptr, AOpacity) {
    if (!P || AOpacity == 1) return;
    FColor = P->Color();
    FSet = true;
    P->SetColor(Scaled(FColor, AOpacity));
  }
  ~TPenOpacity() {
    if (FSet) FPen->SetColor(FColor);
  }

 private:
  THtPen* FPen;
  TBrushOpacity FBrushScale;  // a gradient stroke's stops
  Cardinal FColor = 0;
  bool FSet = false;
};

}  // namespace

// ---- THtMetaReader ---------------------------------------------------------------------

THtMetaReader::THtMetaReader(TStream* AStream) : FStream(AStream) {
  // Counts from the present position, so a drawing may lie in the middle of a larger stream. A
  // position beyond the end gives zero bytes, not a negative number.
  const Int64 left = AStream->Size() - AStream->Position();
  FLeft = left > 0 ? left : 0;
}

// Delivers all Count bytes or raises. The request is checked against the bytes left before
// anything is read, and a stream that delivers less at a time is simply asked again.
void THtMetaReader::Read(void* Buffer, Int64 Count) {
  if (Count < 0 || Count > FLeft) throw EMetaStreamTruncated(u"Recorded drawing stream ends early");
  Int64 done = 0;
  auto* p = static_cast<uint8_t*>(Buffer);
  while (done < Count) {
    // The stream's Read takes a 32-bit length, so large requests are cut into pieces of at most 1
    // GiB; 2.5 GiB takes at least three calls.
    const Integer chunk = Integer(std::min<Int64>(Count - done, 1 << 30));
    const Integer n = FStream->Read(p + done, chunk);
    if (n <= 0) {
      // The stream held less than its size promised. With nothing left, every later read of even
      // one byte fails at once.
      FLeft = 0;
      throw EMetaStreamTruncated(u"Recorded drawing stream ends early");
    }
    done += n;
  }
  FLeft -= Count;
}

Integer THtMetaReader::Int32() {
  Integer v;
  Read(&v, 4);
  return v;
}

Cardinal THtMetaReader::Colour() {
  Cardinal v;
  Read(&v, 4);
  return v;
}

Single THtMetaReader::Float() {
  Single v;
  Read(&v, 4);
  return v;
}

Byte THtMetaReader::UInt8() {
  Byte v;
  Read(&v, 1);
  return v;
}

Word THtMetaReader::Tag() {
  Word v;
  Read(&v, 2);
  return v;
}

TRectF THtMetaReader::Rect() {
  Single v[4];
  Read(v, sizeof v);
  return TRectF{v[0], v[1], v[2], v[3]};
}

String THtMetaReader::Str() {
  // The count is in characters of two bytes, and the check covers them all before the string is
  // allocated.
  const Integer n = Count(2);
  String s(size_t(n), u'\0');
  if (n) Read(s.data(), Int64(n) * 2);
  return s;
}

// Reads a count and checks that so many items can still follow. With 100 bytes left and items of 4
// bytes, 25 passes and 26 raises, as it would need 104. The product is formed in 64 bits so that a
// large count cannot wrap round and pass.
Integer THtMetaReader::Count(Integer ItemSize) {
  const Integer n = Int32();
  if (n < 0 || Int64(n) * ItemSize > FLeft) throw EMetaStreamTruncated(u"Recorded drawing stream ends early");
  return n;
}

// ---- Records -----------------------------------------------------------------------------

THtMetaCanvasRec* THtMetaCanvasRecMeta::LoadFromStream(THtMetaReader&, THtCanvasClass, THtFontCollection*) const {
  // A record class that does not replace this yields no record, and LoadfromStream adds nothing
  // for it.
  return nullptr;
}

void THtMetaCanvasRec::Draw(THtCanvas*, Single) { throw EAbstractError(); }

// The bare tag has no data behind it, so a reader that finds no class for it can go straight on to
// the next tag.
void THtMetaCanvasRec::SavetoStream(TStream* ST) { Put(ST, Word(tagNone)); }

// Text

THtMetaTextRec::THtMetaTextRec(const String& s, const TRectF& AR, THtFont* AFont, const THtTextStyle& ATextStyle,
                               Integer AFirstChar, Integer ALength)
    : Font(AFont), R(AR), TextStyle(ATextStyle) {
  // The whole string is taken without a copy step when nothing is cut off. Otherwise positions
  // count from 1: "abcdef" from 3 with length 2 gives "cd".
  Text = ALength < 0 && AFirstChar <= 1 ? s : Copy(s, AFirstChar, ALength < 0 ? Integer(s.size()) : ALength);
  // Non-breaking spaces and line ends become plain spaces, one for one, so the length of the text
  // does not change.
  for (Char& c : Text)
    if (c == 0xA0 || c == u'\r' || c == u'\n') c = u' ';
  if (AFont) {
    // Kept in the record because the font object is shared: other text records set its style,
    // colours and opacity when they draw.
    FontStyle = AFont->Style();
    UnderlineColor = AFont->TextDecorationColor();
    Opacity = AFont->Opacity();
  }
}

// Reads the fields in the order SavetoStream writes them. The font's values go into locals first,
// as the font is looked up only when the whole record has been read.
THtMetaTextRec::THtMetaTextRec(THtMetaReader& Rd, THtCanvasClass, THtFontCollection* FontCollection) {
  Text = Rd.Str();
  const String family = Rd.Str();
  const Single height = Rd.Float();
  const Cardinal color = Rd.Colour();
  const Cardinal decoration = Rd.Colour();
  const Single opacity = Rd.Float();
  const THtFontStyles style = ByteToFontStyles(Rd.UInt8());
  RTL = Rd.Bool();
  Ellipsis = Rd.Bool();
  R = Rd.Rect();
  UnderlineColor = Rd.Colour();
  Opacity = Rd.Float();
  TextStyle = ReadTextStyle(Rd);
  FontStyle = style;
  if (FontCollection) {
    Font = FontCollection->GetFont(family, height, style);
    // A font that cannot be found is no error: the text stays in the record, Draw does nothing,
    // and SavetoStream writes an empty family.
    if (Font) {
      Font->SetColor(color);
      Font->SetOpacity(opacity);
      Font->SetTextDecorationColor(decoration);
      // Taken back from the font, so the record carries the style the font it got really has.
      FontStyle = Font->Style();
    }
  }
}

void THtMetaTextRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagText));
  PutString(ST, Text);
  // The shared font may still be in the style of another record, so this record's style is set
  // before the font's properties are written.
  if (Font) Font->SetStyle(FontStyle);
  PutString(ST, Font ? Font->Family() : String());
  PutSingle(ST, Font ? Font->Height() : 0);
  Put(ST, Font ? Font->Color() : Cardinal(0));
  Put(ST, Font ? Font->TextDecorationColor() : Cardinal(0));
  PutSingle(ST, Font ? Font->Opacity() : 0);
  PutByte(ST, FontStylesToByte(FontStyle));
  PutBool(ST, RTL);
  PutBool(ST, Ellipsis);
  PutRect(ST, R);
  Put(ST, UnderlineColor);
  PutSingle(ST, Opacity);
  PutTextStyle(ST, TextStyle);
}

void THtMetaTextRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  if (!Font) return;
  const Single oldOpacity = Font->Opacity();
  // Puts the opacity back even when drawing raises, as SavetoStream writes the font's value.
  // Colour, style and scale stay as set here; each text record sets its own before it draws.
  struct Restore {
    THtFont* F;
    Single O;
    ~Restore() { F->SetOpacity(O); }
  } restore{Font, oldOpacity};
  Font->SetColor(TextStyle.Color);
  Font->SetTextDecorationColor(UnderlineColor);
  Font->SetStyle(FontStyle);
  // The recorded and the playing opacity multiply: 0.5 played at 0.5 draws at 0.25.
  Font->SetOpacity(Opacity * AOpacity);
  Font->SetScale(1);
  const Integer len = Integer(Text.size());
  // The recorded font can be used only by a canvas that works with exactly its class. Any other
  // canvas gets a matching font from its own collection, or else from the collection its class
  // shares.
  if (Font->ClassType() == Canvas->CanvasClass()->FontClass()) {
    Canvas->DrawString(Text, R, Font, TextStyle, 1, len);
    return;
  }
  THtFontCollection* fc = Canvas->FontCollection();
  if (!fc) fc = Canvas->CanvasClass()->SharedFontCollection();
  if (!fc) return;
  THtFont* f = fc->GetFont(Font->RealName, Font->Height(), FontStyle);
  if (!f) return;
  f->SetStyle(FontStyle);
  f->SetColor(TextStyle.Color);
  f->SetTextDecorationColor(UnderlineColor);
  f->SetScale(1);
  // No restoring here: this font belongs to the target canvas's collection, not to the record.
  f->SetOpacity(Opacity * AOpacity);
  Canvas->DrawString(Text, R, f, TextStyle, 1, len);
}

// Path

THtMetaPathRec::THtMetaPathRec(const THtPath* APath, const THtBrush* ABrush, const THtPen* APen, bool AFill)
    : Fill(AFill) {
  // Clones make the record independent of the caller's objects, which may change or be freed
  // before it plays.
  if (APath) Path.reset(APath->Clone());
  if (ABrush) Brush.reset(ABrush->Clone());
  if (APen) Pen.reset(APen->Clone());
}

THtMetaPathRec::THtMetaPathRec(THtMetaReader& Rd, THtCanvasClass CC, THtFontCollection*) {
  Path.reset(ReadPathBlock(Rd, CC));
  // The flag tells which block comes next, a brush or a pen; the stream never has both for one
  // path.
  Fill = Rd.Bool();
  if (Fill)
    Brush.reset(ReadBrushBlock(Rd, CC));
  else
    Pen.reset(ReadPenBlock(Rd, CC));
}

void THtMetaPathRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagPath));
  PutPathBlock(ST, Path.get());
  // A record always carries the block its flag announces.
  const bool fill = Fill || !Pen;
  // A stroke without a pen is therefore stored as a fill, and a missing brush as a solid one of
  // colour 0.
  PutBool(ST, fill);
  if (fill) {
    std::unique_ptr<THtBrush> none;
    if (!Brush) none = std::make_unique<THtBrush>(Cardinal(0));
    PutBrushBlock(ST, Brush ? Brush.get() : none.get());
  } else {
    PutPenBlock(ST, Pen.get());
  }
}

void THtMetaPathRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  if (!Path) return;
  THtCanvasClass cc = Canvas->CanvasClass();
  // With the path of the canvas's own class the recorded objects are used directly, and the
  // helpers scale their colours just for the call.
  if (Path->ClassType() == cc->PathClass()) {
    if (Fill) {
      if (!Brush) return;
      TBrushOpacity scaled(Brush.get(), AOpacity);
      Canvas->FillPath(Brush.get(), Path.get());
    } else {
      if (!Pen) return;
      TPenOpacity scaled(Pen.get(), AOpacity);
      Canvas->DrawPath(Pen.get(), Path.get());
    }
    return;
  }
  // Another canvas class: objects of its own kinds.
  std::unique_ptr<THtBrush> temp;
  THtBrush* brush = nullptr;
  THtPen* pen = nullptr;
  if (Fill) {
    if (!Brush) return;
    if (Brush->Kind == hbSolid) {
      // The canvas provides this brush, so it is not freed here; only a gradient made anew is held
      // by temp.
      brush = Canvas->GetBrush(Scaled(Brush->Color(), AOpacity));
    } else {
      temp = GradientOfClass(cc, Brush.get());
      if (!temp) return;
      brush = temp.get();
    }
  } else {
    if (!Pen) return;
    pen = Canvas->GetPen(Scaled(Pen->Color(), AOpacity), Pen->Width());
    // The pen takes over the new brush, hence the release. Its stops still have the recorded
    // colours.
    if (Pen->Brush()) pen->SetBrush(GradientOfClass(cc, Pen->Brush()).release());
  }
  std::unique_ptr<THtPath> p = Converted(Canvas, Path.get());
  if (!p) return;
  if (Fill) {
    Canvas->FillPath(brush, p.get());
  } else {
    // GetPen was given the scaled colour already; this scales the stops of the pen's brush, if it
    // has one, and puts them back after the call.
    TBrushOpacity scaled(pen->Brush(), AOpacity);
    Canvas->DrawPath(pen, p.get());
  }
}

// Line

THtMetaLineRec::THtMetaLineRec(const THtPen* APen, Single ax1, Single ay1, Single ax2, Single ay2)
    : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {
  if (APen) {
    // The record's pen is a plain THtPen whatever class the caller's pen has; Assign brings over
    // the settings.
    Pen = std::make_unique<THtPen>(APen->Color(), APen->Width());
    Pen->Assign(APen);
  }
}

THtMetaLineRec::THtMetaLineRec(THtMetaReader& Rd, THtCanvasClass CC, THtFontCollection*) {
  x1 = Rd.Float();
  y1 = Rd.Float();
  x2 = Rd.Float();
  y2 = Rd.Float();
  Pen.reset(ReadPenBlock(Rd, CC));
}

void THtMetaLineRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagLine));
  const Single v[4] = {x1, y1, x2, y2};
  ST->WriteBuffer(v, sizeof v);
  // Stands in for a missing pen, so that a pen block follows the coordinates in any case, as the
  // reading constructor expects.
  THtPen none(0, 0);
  PutPenBlock(ST, Pen ? Pen.get() : &none);
}

void THtMetaLineRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  if (!Pen) return;
  const Cardinal c = Scaled(Pen->Color(), AOpacity);
  THtPen* pen = Canvas->GetPen(c, Pen->Width());
  pen->Assign(Pen.get());
  // Assign has just taken over the recorded pen's settings, so the scaled colour must be set again
  // after it.
  pen->SetColor(c);
  Canvas->DrawLine(pen, x1, y1, x2, y2);
}

// Image

THtMetaImageRec::THtMetaImageRec(THtImage* AImage, const TRectF& ARSource, const TRectF& ARDest, Single AOpacity)
    : Image(AImage), RSource(ARSource), RDest(ARDest), Opacity(AOpacity) {}

THtMetaImageRec::THtMetaImageRec(THtMetaReader& Rd, THtCanvasClass CC, THtFontCollection*) {
  RSource = Rd.Rect();
  RDest = Rd.Rect();
  Opacity = Rd.Float();
  // Items of one byte: the count is the size of the encoded image and is checked against what is
  // left.
  const Integer n = Rd.Count(1);
  ImageData.resize(size_t(n));
  if (n) Rd.Read(ImageData.data(), n);
  Image = CC->ImageClass()->CreateFromBytes(ImageData);
  // This image was made by the record, so the record frees it. One passed in while recording stays
  // the caller's.
  FImageSelfCreated = true;
}

THtMetaImageRec::~THtMetaImageRec() {
  if (FImageSelfCreated) delete Image;
}

// The image's own bytes come first; ImageData serves once Unify has let go of the image.
TBytes THtMetaImageRec::EncodedBytes() const { return Image ? Image->GetBytes() : ImageData; }

void THtMetaImageRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagImage));
  SaveImagePayload(ST);
}

// Leaves out the tag, because the fill-image record writes the same payload under a tag of its
// own.
void THtMetaImageRec::SaveImagePayload(TStream* ST) {
  PutRect(ST, RSource);
  PutRect(ST, RDest);
  PutSingle(ST, Opacity);
  if (ImageData.empty() && Image && Image->GetStream()) {
    TStream* s = Image->GetStream();
    // Bytes already in memory are written from there, without a copy. From another kind of stream
    // they are fetched once and kept in ImageData, so a second save finds them ready.
    if (auto* bs = dynamic_cast<TBytesStream*>(s)) {
      const Int64 size = bs->Size();
      PutInt(ST, Integer(size));
      if (size > 0) ST->WriteBuffer(bs->Memory(), size);
      return;
    }
    ImageData = Image->GetBytes();
  }
  PutInt(ST, Integer(ImageData.size()));
  if (!ImageData.empty()) ST->WriteBuffer(ImageData);
}

void THtMetaImageRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  const Single opacity = Opacity * AOpacity;
  // A recorded drawing plays on any canvas, whatever the image's class; an image
  // that holds nothing (loaded from no bytes) draws nothing.
  if (Image && Image->Vector && Image->Meta) {
    // A vector image carries a recorded drawing of its own, so it needs no decoding for the class
    // of the canvas.
    Canvas->DrawImage(Image, RDest, opacity);
    return;
  }
  if (Image && SameClass(Image, Canvas->CanvasClass()->ImageClass())) {
    if (!Image->Loaded() && ImageData.empty() && !Image->GetStream()) return;
    Canvas->DrawImage(Image, RDest, opacity);
    return;
  }
  // For a canvas of another image class the encoded bytes are decoded again into a temporary image
  // of its class.
  const TBytes bytes = EncodedBytes();
  if (bytes.empty()) return;
  std::unique_ptr<THtImage> temp(Canvas->CanvasClass()->ImageClass()->CreateFromBytes(bytes));
  if (Image) {
    // The recorded image's size is carried over, so the temporary image counts as equally large
    // whatever its data says.
    temp->Width = Image->Width;
    temp->Height = Image->Height;
  }
  if (temp->Loaded()) Canvas->DrawImage(temp.get(), RDest, opacity);
}

void THtMetaImageRec::Unify() {
  // The bytes are fetched before the image is let go. Afterwards the record no longer needs the
  // image object, which is deleted only if the record made it; this is what lets pages move to
  // another canvas.
  if (Image && Image->GetStream()) ImageData = Image->GetBytes();
  if (FImageSelfCreated) delete Image;
  Image = nullptr;
  FImageSelfCreated = false;
}

// Fill image

THtMetaFillImageRec::THtMetaFillImageRec(const TRectF& AR, THtImage* AImage, Single AOriginDeltaX,
                                         Single AOriginDeltaY, TElementBackground* ABackground, Single AOpacity,
                                         Single ARadius)
    : THtMetaImageRec(AImage, TRectF{}, AR, AOpacity),
      OriginDeltaX(AOriginDeltaX),
      OriginDeltaY(AOriginDeltaY),
      Radius(ARadius) {
  if (!ABackground) return;
  // A copy of its own, deleted by the destructor, so the element may change its background later.
  Background = new TElementBackground;
  Background->Assign(*ABackground);
  // Lengths that depend on the element (percentages, em, calc) are fixed to their
  // present pixels: the element, its style and the percentage bases may be gone
  // when the record plays.
  TMeasure* src[4] = {&ABackground->PositionX, &ABackground->PositionY, &ABackground->SizeX, &ABackground->SizeY};
  TMeasure* dst[4] = {&Background->PositionX, &Background->PositionY, &Background->SizeX, &Background->SizeY};
  for (int i = 0; i < 4; ++i) {
    // Automatic lengths and plain pixels stay as assigned. Only other units and calculated lengths
    // need the element, and that is still there to ask.
    if (!src[i]->GetAuto() && (src[i]->MUnit() != muPX || src[i]->Calc)) {
      const TMeasureFlags keep = src[i]->Flags;
      dst[i]->SetPx(src[i]->GetPx());
      // Adds the keyword flags back after SetPx. The product of the two sets is what they share:
      // from mfNotAuto and mfRight only mfRight is added.
      dst[i]->Flags = dst[i]->Flags + (keep * TMeasureFlags{mfLeft, mfRight, mfCenter, mfTop, mfBottom});
    }
    // Cleared for all four lengths, including those already in pixels, so that none keeps a
    // pointer to the element or its style.
    dst[i]->Parent = nullptr;
    dst[i]->Calc = nullptr;
    dst[i]->Style = nullptr;
  }
}

THtMetaFillImageRec::THtMetaFillImageRec(THtMetaReader& Rd, THtCanvasClass CC, THtFontCollection* FC)
    : THtMetaImageRec(Rd, CC, FC) {
  OriginDeltaX = Rd.Float();
  OriginDeltaY = Rd.Float();
  Radius = Rd.Float();
  if (!Rd.Bool()) return;
  // Held by a smart pointer until complete: when a read raises inside a constructor, this class's
  // destructor does not run and would not free it.
  auto bg = std::make_unique<TElementBackground>();
  bg->Size = EnumByte(Rd.UInt8(), bsContain);
  bg->Repeat = EnumByte(Rd.UInt8(), brNoRepeat);
  // Sizes come before positions, as in SavetoStream; the list of the recording constructor has
  // them the other way round and is no guide to the stream.
  for (TMeasure* m : {&bg->SizeX, &bg->SizeY, &bg->PositionX, &bg->PositionY}) ReadMeasure(Rd, *m);
  bg->PaintArea = Rd.Rect();
  Background = bg.release();
}

THtMetaFillImageRec::~THtMetaFillImageRec() { delete Background; }

void THtMetaFillImageRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagFillImage));
  SaveImagePayload(ST);
  PutSingle(ST, OriginDeltaX);
  PutSingle(ST, OriginDeltaY);
  PutSingle(ST, Radius);
  // Tells the reader whether the background's fields follow; without one the record ends here.
  PutBool(ST, Background != nullptr);
  if (!Background) return;
  PutByte(ST, Byte(Background->Size));
  PutByte(ST, Byte(Background->Repeat));
  for (const TMeasure* m : {&Background->SizeX, &Background->SizeY, &Background->PositionX, &Background->PositionY})
    PutMeasure(ST, *m);
  PutRect(ST, Background->PaintArea);
}

void THtMetaFillImageRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  const Single opacity = Opacity * AOpacity;
  // An image of the canvas's own class is used directly, any other is decoded again from its bytes
  // as in THtMetaImageRec::Draw.
  if (Image && SameClass(Image, Canvas->CanvasClass()->ImageClass())) {
    Canvas->FillImage(RDest, Image, OriginDeltaX, OriginDeltaY, Background, opacity, Radius);
    return;
  }
  // After Unify (or on a canvas of another class) the image comes from its bytes.
  const TBytes bytes = Image ? (Image->GetStream() ? Image->GetBytes() : TBytes()) : ImageData;
  if (bytes.empty()) return;
  std::unique_ptr<THtImage> temp(Canvas->CanvasClass()->ImageClass()->CreateFromBytes(bytes));
  if (Image) {
    temp->Width = Image->Width;
    temp->Height = Image->Height;
  }
  if (temp->Loaded()) Canvas->FillImage(RDest, temp.get(), OriginDeltaX, OriginDeltaY, Background, opacity, Radius);
}

// Matrix

THtMetaMatrixRec::THtMetaMatrixRec(const THtCustomMatrix* AMatrix) : M(std::make_unique<THtCustomMatrix>()) {
  // A null matrix leaves the identity that the new object starts with.
  if (AMatrix) M->Matrix = AMatrix->Matrix;
}

THtMetaMatrixRec::THtMetaMatrixRec(THtMetaReader& Rd, THtCanvasClass, THtFontCollection*)
    : M(std::make_unique<THtCustomMatrix>()) {
  M->Matrix = ReadMatrix(Rd);
}

void THtMetaMatrixRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagMatrix));
  PutMatrix(ST, M->Matrix);
}

// The matrix is added to the canvas's present one instead of replacing it. Pages on a sheet depend
// on this, since the sheet's scale and offset are set before the page's own records.
void THtMetaMatrixRec::Draw(THtCanvas* Canvas, Single) { Canvas->MatrixTransform(M.get(), true); }

// State

THtMetaStateRec::THtMetaStateRec(THtMetaReader& Rd, THtCanvasClass, THtFontCollection*) : Save(Rd.Bool()) {}

void THtMetaStateRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagState));
  PutBool(ST, Save);
}

// Saves and restores must balance within a drawing, or its matrix and clip stay in force for
// whatever is drawn next.
void THtMetaStateRec::Draw(THtCanvas* Canvas, Single) {
  if (Save)
    Canvas->SaveState();
  else
    Canvas->RestoreState();
}

// Clip

THtMetaClipRec::THtMetaClipRec(const TRectF& AClip, const THtPath* APath) : Clip(AClip) {
  if (APath) Path.reset(APath->Clone());
}

THtMetaClipRec::THtMetaClipRec(THtMetaReader& Rd, THtCanvasClass CC, THtFontCollection*) {
  Clip = Rd.Rect();
  if (Rd.Bool()) Path.reset(ReadPathBlock(Rd, CC));
}

void THtMetaClipRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagClip));
  PutRect(ST, Clip);
  // The rectangle is written in any case, and this flag says whether a path block follows it.
  PutBool(ST, Path != nullptr);
  if (Path) PutPathBlock(ST, Path.get());
}

void THtMetaClipRec::Draw(THtCanvas* Canvas, Single) {
  // Without a path the rectangle is the clip. A path of another class is first converted to the
  // class of the canvas.
  if (!Path) {
    Canvas->IntersectClip(Clip);
  } else if (Path->ClassType() == Canvas->CanvasClass()->PathClass()) {
    Canvas->IntersectClip(Path.get());
  } else if (std::unique_ptr<THtPath> p = Converted(Canvas, Path.get())) {
    Canvas->IntersectClip(p.get());
  }
}

// Ellipse

THtMetaEllipseRec::THtMetaEllipseRec(Single ax, Single ay, Single aw, Single ah, const THtBrush* ABrush,
                                     const THtPen* APen)
    : X(ax), Y(ay), w(aw), h(ah) {
  if (ABrush) Brush.reset(ABrush->Clone());
  if (APen) Pen.reset(APen->Clone());
}

THtMetaEllipseRec::THtMetaEllipseRec(THtMetaReader& Rd, THtCanvasClass CC, THtFontCollection*) {
  X = Rd.Float();
  Y = Rd.Float();
  w = Rd.Float();
  h = Rd.Float();
  // One flag decides between a brush block and a pen block, so a loaded ellipse is either filled
  // or stroked.
  if (Rd.Bool())
    Brush.reset(ReadBrushBlock(Rd, CC));
  else
    Pen.reset(ReadPenBlock(Rd, CC));
}

void THtMetaEllipseRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagEllipse));
  const Single v[4] = {X, Y, w, h};
  ST->WriteBuffer(v, sizeof v);
  PutBool(ST, Brush != nullptr);
  // An ellipse recorded with neither brush nor pen still needs a pen block behind the false flag.
  THtPen none(0, 0);
  if (Brush)
    PutBrushBlock(ST, Brush.get());
  else
    PutPenBlock(ST, Pen ? Pen.get() : &none);
}

void THtMetaEllipseRec::Draw(THtCanvas* Canvas, Single) {
  if (Brush)
    Canvas->FillEllipse(Brush.get(), X, Y, w, h);
  else if (Pen)
    Canvas->DrawEllipse(Pen.get(), X, Y, w, h);
}

// Rectangle

THtMetaRectRec::THtMetaRectRec(Single ax, Single ay, Single aw, Single ah, const THtBrush* ABrush,
                               const THtPen* APen)
    : X(ax), Y(ay), w(aw), h(ah) {
  // SavetoStream relies on this check: when there is no brush it writes the pen without testing
  // it.
  if (!ABrush && !APen) throw Exception(u"Error Message");
  if (ABrush) Brush.reset(ABrush->Clone());
  if (APen) Pen.reset(APen->Clone());
}

THtMetaRectRec::THtMetaRectRec(THtMetaReader& Rd, THtCanvasClass CC, THtFontCollection*) {
  X = Rd.Float();
  Y = Rd.Float();
  w = Rd.Float();
  h = Rd.Float();
  Rx = Rd.Float();
  Ry = Rd.Float();
  Rounded = Rd.Bool();
  if (Rd.Bool())
    Brush.reset(ReadBrushBlock(Rd, CC));
  else
    Pen.reset(ReadPenBlock(Rd, CC));
}

void THtMetaRectRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagRect));
  // The radii are stored for square corners too, so the layout does not depend on Rounded.
  const Single v[6] = {X, Y, w, h, Rx, Ry};
  ST->WriteBuffer(v, sizeof v);
  PutBool(ST, Rounded);
  PutBool(ST, Brush != nullptr);
  if (Brush)
    PutBrushBlock(ST, Brush.get());
  else
    PutPenBlock(ST, Pen.get());
}

void THtMetaRectRec::Draw(THtCanvas* Canvas, Single AOpacity) {
  // The round forms take edges, not a size: X 10 and width 20 give a right edge of 30, the reverse
  // of what the canvas did when recording.
  const TRectF r{X, Y, X + w, Y + h};
  if (Brush) {
    // The scaling lasts to the end of this block, so it covers whichever of the two calls is made.
    TBrushOpacity scaled(Brush.get(), AOpacity);
    if (Rounded)
      Canvas->FillRoundRect(Brush.get(), r, Rx, Ry);
    else
      Canvas->FillRectangle(Brush.get(), X, Y, w, h);
  } else if (Pen) {
    TPenOpacity scaled(Pen.get(), AOpacity);
    if (Rounded)
      Canvas->RoundRect(Pen.get(), r, Rx, Ry);
    else
      Canvas->DrawRectangle(Pen.get(), X, Y, w, h);
  }
}

// Link and shadow

THtMetaLinkRec::THtMetaLinkRec(THtMetaReader& Rd, THtCanvasClass, THtFontCollection*) {
  R = Rd.Rect();
  Href = Rd.Str();
  IsAnchor = Rd.Bool();
}

void THtMetaLinkRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagLink));
  PutRect(ST, R);
  PutString(ST, Href);
  PutBool(ST, IsAnchor);
}

void THtMetaLinkRec::Draw(THtCanvas* Canvas, Single) { Canvas->DrawLink(R, Href, IsAnchor); }

THtMetaShadowRec::THtMetaShadowRec(const THtPath* APath, const THtShadowProps& AProps) : Props(AProps) {
  // Keeps the figures as text, not as a path object, so that Draw can build a path of any canvas's
  // class. Without a device-independent copy the text stays empty, and Draw passes no path.
  if (APath && APath->CustomPath()) PathData = APath->CustomPath()->AsString();
}

THtMetaShadowRec::THtMetaShadowRec(THtMetaReader& Rd, THtCanvasClass, THtFontCollection*) {
  PathData = Rd.Str();
  THtShadowProps& p = Props;
  p.R = Rd.Rect();
  p.MaxBorderRadius = Rd.Float();
  p.OneBorderRadius = Rd.Bool();
  p.HOffset = Rd.Float();
  p.VOffset = Rd.Float();
  p.Blur = Rd.Float();
  p.Color = Rd.Colour();
  p.Opacity = Rd.UInt8();
  p.Inset = Rd.Bool();
  p.HasBackground = Rd.Bool();
}

void THtMetaShadowRec::SavetoStream(TStream* ST) {
  Put(ST, Word(tagShadow));
  PutString(ST, PathData);
  const THtShadowProps& p = Props;
  PutRect(ST, p.R);
  PutSingle(ST, p.MaxBorderRadius);
  PutBool(ST, p.OneBorderRadius);
  PutSingle(ST, p.HOffset);
  PutSingle(ST, p.VOffset);
  PutSingle(ST, p.Blur);
  Put(ST, p.Color);
  PutByte(ST, p.Opacity);
  PutBool(ST, p.Inset);
  PutBool(ST, p.HasBackground);
}

void THtMetaShadowRec::Draw(THtCanvas* Canvas, Single) {
  if (PathData.empty()) {
    Canvas->DrawShadow(nullptr, Props);
    return;
  }
  // Always built anew from the text, even for the class of canvas that recorded it.
  std::unique_ptr<THtPath> p(Canvas->CanvasClass()->PathClass()->Create(false));
  ParseInto(p.get(), PathData);
  p->EndPath();
  Canvas->DrawShadow(p.get(), Props);
}

// ---- The list ----------------------------------------------------------------------------

const THtMetaCanvasRecMeta* MetaRecordClass(Word Tag) {
  // The one place where a tag meets its class: a kind without a case here can be written but not
  // read back. The null answer covers tagNone and unknown numbers.
  switch (Tag) {
    case tagText:
      return &THtMetaTextRec::ClassInfo();
    case tagPath:
      return &THtMetaPathRec::ClassInfo();
    case tagLine:
      return &THtMetaLineRec::ClassInfo();
    case tagImage:
      return &THtMetaImageRec::ClassInfo();
    case tagMatrix:
      return &THtMetaMatrixRec::ClassInfo();
    case tagState:
      return &THtMetaStateRec::ClassInfo();
    case tagClip:
      return &THtMetaClipRec::ClassInfo();
    case tagEllipse:
      return &THtMetaEllipseRec::ClassInfo();
    case tagRect:
      return &THtMetaRectRec::ClassInfo();
    case tagLink:
      return &THtMetaLinkRec::ClassInfo();
    case tagShadow:
      return &THtMetaShadowRec::ClassInfo();
    case tagFillImage:
      return &THtMetaFillImageRec::ClassInfo();
    default:
      return nullptr;
  }
}

void THtMetaList::Play(THtCanvas* ACanvas, Single AOpacity) {
  for (Integer i = 0; i < fRecs.Count(); ++i) GetRec(i)->Draw(ACanvas, AOpacity);
}

void THtMetaList::Unify() {
  // Afterwards the image records draw from their own bytes. It has to run while the images are
  // still alive.
  for (Integer i = 0; i < fRecs.Count(); ++i) GetRec(i)->Unify();
}

void THtMetaList::SavetoStream(TStream* ST) {
  // Only the number of records goes in front; each record writes its own tag and data.
  PutInt(ST, fRecs.Count());
  for (Integer i = 0; i < fRecs.Count(); ++i) GetRec(i)->SavetoStream(ST);
}

// Adds the loaded records behind those already in the list, which is not cleared first.
void THtMetaList::LoadfromStream(TStream* ST, THtCanvasClass ACanvasClass, THtFontCollection* AFontCollection) {
  THtMetaReader rd(ST);
  try {
    Integer n = rd.Int32();
    // Every entry takes at least its two tag bytes.
    if (n > rd.Left() / 2) n = Integer(rd.Left() / 2);
    for (Integer i = 0; i < n; ++i) {
      const THtMetaCanvasRecMeta* rc = MetaRecordClass(rd.Tag());
      if (!rc) continue;
      // A record that fails while being read is freed and never reaches the list; those added
      // before it stay.
      std::unique_ptr<THtMetaCanvasRec> rec(rc->LoadFromStream(rd, ACanvasClass, AFontCollection));
      if (rec) Add(rec.release());
    }
  } catch (const EMetaStreamTruncated&) {
    // Damaged but readable: the records before the fault stay.
  }
}
