/*
 * Turns the bytes of an EMF or WMF picture into the text of an SVG element. The constructor tells
 * the formats apart and sets FPos and FEnd around the records; ConvertToSVG then plays them in
 * order and wraps the collected body in its header. Records act on the shared FState, which
 * SelectObject fills from the object table and the saved-state stack copies. Path data waits in
 * FPath and gets its pen and brush only when FlushPath moves it to FBody, so a flush has to come
 * before a state change that must not affect it.
 */
#include "images/emfimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "convert/officedocument.h"
#include "core/colormath.h"
#include "core/colors.h"
#include "core/numutils.h"
#include "gdi/emfrecords.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtEMFImage)

namespace {

constexpr Integer kEmfMaxSavedStates = 4096;
constexpr Byte kPlaceableKey = 0xD7;
constexpr Integer kPlaceableSize = 22;
constexpr Integer kWMFHeaderSize = 18;

// Alpha 0x80 over the colour bytes.
Cardinal EmfHalfAlpha(Cardinal C) { return (C & 0x00FFFFFF) | 0x80000000u; }

// The hatch table that resolves brush and pen colours.
Cardinal EmfResolveHatched(Integer Hatch, Cardinal Color, const TEMFState& S) {
  // Hatches are not drawn as patterns but reduced to one flat colour: an opaque background is
  // mixed in half and half, a transparent one makes the colour half transparent.
  const bool opaque = S.BkMode >= 2;
  switch (Hatch) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
      return opaque ? THtEMFImage::BlendColors(ColorToARGB(Integer(S.BkColor)), Color, 0.5f) : EmfHalfAlpha(Color);
    case 8:
      return ColorToARGB(Integer(S.TextColor));
    case 9:
      return opaque ? THtEMFImage::BlendColors(ColorToARGB(Integer(S.TextColor)), ColorToARGB(Integer(S.BkColor)), 0.5f)
                    : EmfHalfAlpha(ColorToARGB(Integer(S.TextColor)));
    case 10:
      return ColorToARGB(Integer(S.BkColor));
    case 11:
      return opaque ? ColorToARGB(Integer(S.BkColor)) : EmfHalfAlpha(ColorToARGB(Integer(S.BkColor)));
    // Other values, 6 among them, leave the colour as it is, including the 0 that stands for
    // nothing to paint.
    default:
      return Color;
  }
}

// The text of one builder appended to another without a joined copy.
void EmfAppendText(TFastString& Dest, const TFastString& Src) {
  const Integer n = Src.TotalLength();
  if (n == 0) return;
  TFastString::TChunk* t = Dest.Tail();
  // The text goes into the tail chunk when it fits whole, otherwise into a new one. Tail() is
  // asked again after the copy, because NewChunk may have changed it, and Used grows only there.
  Char* d = t->Capacity - t->Used >= n ? t->Buffer + t->Used : Dest.NewChunk(n);
  Src.SavetoBuffer(d);
  Dest.Tail()->Used += n;
}

// A pen width that a transform made non-finite or absurd stays writable.
Single EmfSaneWidth(double V) {
  // NaN compares false with both limits, so clamp alone would let it through.
  if (std::isnan(V)) return 0;
  return Single(std::clamp(V, -1e7, 1e7));
}

}  // namespace

// The range is tested before the cast, since converting an out-of-range double is undefined. So
// 2.5 gives 2, 3.5 gives 4, 3e9 gives INT32_MAX and NaN gives 0.
Integer ClampEmfCoord(double V) {
  if (std::isnan(V)) return 0;
  V = std::nearbyint(V);  // the default rounding mode: halves to even
  if (V >= 2147483647.0) return INT32_MAX;
  if (V <= -2147483648.0) return INT32_MIN;
  return Integer(V);
}

// ---- Entry, detection and the record loops ----

String THtEMFImage::EMFtoSVG(const Byte* AData, size_t ASize, const TRect& ATarget, const String& AStyle,
                             bool ATextOnly) {
  THtEMFImage img(AData, ASize);
  img.FTextOnly = ATextOnly;
  return img.ConvertToSVG(ATarget, AStyle);
}

// The bytes are borrowed, not copied, so AData must outlive the object. The first byte separates a
// placeable WMF, a plain WMF (confirmed by version 0x0300 at offset 4) and, for anything else, an
// EMF.
THtEMFImage::THtEMFImage(const Byte* AData, size_t ASize) : FData(AData), FSize(Int64(ASize)) {
  const Int64 p = 0;
  if (FSize > 0) std::memcpy(FEMFHeader, FData, size_t(std::min<Int64>(FSize, sizeof FEMFHeader)));
  if (FSize > 0 && FData[0] == kPlaceableKey) {
    // Bounding box in logical units and the units per inch; a missing unit count
    // is taken as twips.
    Integer inch = PeekU16(p + 14);
    if (inch == 0) inch = 1440;
    const auto toPixels = [&](Int64 At) {
      // The box holds signed 16-bit values, and the result is in pixels at 96 per inch: 2880 units
      // at 1440 per inch give 2880 * 1440 / (1440 * 15) = 192.
      return ClampEmfCoord(double(SmallInt(PeekU16(At))) * 1440.0 / (double(inch) * 15.0));
    };
    FFrame = {toPixels(p + 6), toPixels(p + 8), toPixels(p + 10), toPixels(p + 12)};
    FPos = p + kPlaceableSize;
    for (Integer i = 0; i < kWMFHeaderSize; ++i) FWMFHeader[i] = ReadU8();
    FIsWMF = true;
    // With the header zeroed, ConvertToSVG finds an empty bounds box there and turns to the window
    // extent instead of reading WMF bytes as a box.
    std::memset(FEMFHeader, 0, sizeof FEMFHeader);
    // Reading the header moved FPos; it goes back because the sizes below count from the header's
    // start.
    FPos = p + kPlaceableSize;
  } else if (FSize > 0 && FData[0] == 1 && PeekU16(p + 4) == 0x0300) {
    FPos = p;
    for (Integer i = 0; i < kWMFHeaderSize; ++i) FWMFHeader[i] = ReadU8();
    FIsWMF = true;
    std::memset(FEMFHeader, 0, sizeof FEMFHeader);
    FPos = p;
  } else {
    FPos = p;
  }
  if (FIsWMF) {
    Word headerWords;
    Cardinal sizeWords;
    std::memcpy(&headerWords, FWMFHeader + 2, 2);
    std::memcpy(&sizeWords, FWMFHeader + 6, 4);
    const Int64 start = FPos;
    // WMF sizes count 16-bit words: a header of 9 words puts the first record 18 bytes after
    // start.
    FPos = start + Int64(headerWords) * 2;
    FEnd = start + Int64(sizeWords) * 2;
  } else {
    Cardinal nSize, nBytes;
    Word handles;
    std::memcpy(&nSize, FEMFHeader + 4, 4);
    std::memcpy(&nBytes, FEMFHeader + EMR_HEADER_BYTES, 4);
    std::memcpy(&handles, FEMFHeader + EMR_HEADER_HANDLES, 2);
    std::memcpy(&FFrame, FEMFHeader + EMR_HEADER_BOUNDS, sizeof FFrame);
    // The EMF header is itself a record, so its own size leads to the first record after it.
    FPos = p + nSize;
    FEnd = p + nBytes;
    FHandleCount = handles;
  }
}

THtEMFImage::~THtEMFImage() = default;

String THtEMFImage::ConvertToSVG(const TRect& ATarget, const String& AStyle) {
  // A picture that claims more bytes than were given yields an empty string; no part of it is
  // drawn.
  if (FEnd > FSize) return String();
  FState = TEMFState();
  FPlusTransform = IdentityMatrix();
  FBody = std::make_unique<TFastString>(4096);
  if (FIsWMF)
    PlayWMFRecords(FEnd);
  else
    PlayEMFRecords(FEnd);
  // A masked picture's half still held at the end is drawn as it is.
  if (FHeldBlt.Start > 0) {
    const TDIBits held = FHeldBlt;
    // The member is cleared before the drawing call, so the picture no longer counts as held while
    // it is drawn.
    FHeldBlt = TDIBits();
    DrawDIBits(held, nullptr);
  }
  // Only a flush writes path data to the body; without this one the last path would be lost.
  FlushPath(true, true);

  // The view box H and the frame F.
  TRect H;
  std::memcpy(&H, FEMFHeader + EMR_HEADER_BOUNDS, sizeof H);
  TRect F = FFrame;
  if (H.Right <= H.Left) H = {0, 0, FState.WindowExt.X, FState.WindowExt.Y};
  // The picture's own frame stays its view box when a target sizes it: the
  // target scales the picture, it does not crop it.
  const bool ownFrame = FFrame.Right != FFrame.Left && FFrame.Bottom != FFrame.Top;
  if (ATarget.Right != ATarget.Left) F = ATarget;
  // The order of these fallbacks matters, since F may already be the target here. With bounds
  // 0,0,200,100 and a target of 400 by 200, F gives width 400 and height 200 while H keeps the
  // view box at 200 by 100.
  if (H.Right == H.Left || H.Bottom == H.Top) H = ownFrame ? FFrame : F;
  if (F.Right == F.Left && F.Bottom == F.Top) F = H;
  // The subtraction is done in 64 bits, as the distance between two extreme coordinates does not
  // fit an Integer. A mirrored box still gives a positive size.
  const auto span = [](Integer A, Integer B) { return std::llabs(Int64(B) - Int64(A)); };

  TFastString out(4096);
  out.Add(u"<svg xmlns=\"http://www.w3.org/2000/svg\"");
  // Pictures refer to their data through xlink:href; the prefix must be declared
  // for the document to be well-formed XML.
  if (FUsesXLink) out.Add(u" xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
  // A width in the caller's style takes the place of both size attributes.
  if (AStyle.find(u"width:") == String::npos) {
    out.Add(u" width=\"").Add(IntToStr(span(F.Left, F.Right))).Add(u"\" height=\"");
    out.Add(IntToStr(span(F.Top, F.Bottom))).AddChar(u'"');
  }
  out.Add(u" viewbox=\"").AddInt(H.Left).AddChar(u' ').AddInt(H.Top).AddChar(u' ');
  out.Add(IntToStr(span(H.Left, H.Right))).AddChar(u' ').Add(IntToStr(span(H.Top, H.Bottom)));
  out.Add(u"\" style=\"").Add(AStyle).Add(u"\">");
  // Definitions gather while the records play, so they can be written only now, yet they stand
  // ahead of the body.
  if (!FDefs.empty()) out.Add(u"<defs>").Add(FDefs).Add(u"</defs>");
  // One copy of the body, straight into the result.
  const size_t head = size_t(out.TotalLength()), body = size_t(FBody->TotalLength());
  String result;
  // The 6 is the length of the closing tag copied in below.
  result.resize(head + body + 6);
  out.SavetoBuffer(result.data());
  FBody->SavetoBuffer(result.data() + head);
  FBody.reset();
  std::char_traits<Char>::copy(result.data() + head + body, u"</svg>", 6);
  return result;
}

// Each record starts where the one before it says it ends, however much its handler read. A record
// that runs past the data is still played, with its limit cut to FSize, and then the loop stops.
void THtEMFImage::PlayEMFRecords(Int64 AEnd) {
  while (FPos < AEnd) {
    const Int64 start = FPos;
    const Cardinal type = ReadU32();
    const Cardinal size = ReadU32();
    if (type == 0xFFFFFFFF) break;
    // Type and size alone take 8 bytes, so a smaller size cannot be a record.
    if (size < 8) throw EHtOfficeException(u"Incorrect EMF: zero length record");
    const Int64 next = start + Int64(size);
    PlayEMFRecord(type, std::min(next, FSize));
    if (next <= start || next > FSize) break;
    FPos = next;
  }
}

// The size comes first here and counts 16-bit words: the smallest record, 3 words, is just the
// size and the function. Function 0 ends the loop before its size is checked.
void THtEMFImage::PlayWMFRecords(Int64 AEnd) {
  while (FPos < AEnd) {
    const Int64 start = FPos;
    const Cardinal size = ReadU32();
    const Word function = ReadU16();
    if (function == 0) break;
    if (size < 3) throw EHtOfficeException(u"Incorrect WMF: zero length record");
    const Int64 next = start + Int64(size) * 2;
    PlayWMFRecord(function, std::min(next, FSize));
    if (next <= start || next > FSize) break;
    FPos = next;
  }
}

void THtEMFImage::PlayEMFPlusRecords(Int64 ALength) {
  const Int64 end = FPos + ALength;
  while (FPos < end) {
    const Int64 start = FPos;
    const Cardinal typeFlags = ReadU32();  // type in the low 16 bits, flags in the high ones
    const Cardinal size = ReadU32();
    if (size < 8) throw EHtOfficeException(u"Incorrect EMFPlus: zero length record");
    const Int64 next = start + Int64(size);
    FPos = start + 8;  // handlers start at the data size
    // The limit is the nearest of the record's end, the block's end and the end of the data, so a
    // record cannot read on into what follows the block.
    PlayEMFPlusRecord(Word(typeFlags & 0xFFFF), Word(typeFlags >> 16), std::min({next, end, FSize}));
    if (next <= start || next > FSize) break;
    FPos = next;
  }
}

// ---- Reading ----

Cardinal THtEMFImage::PeekU32(Int64 At) const {
  Cardinal v = 0;
  // Bytes beyond the data read as zero. With FSize 10, a read at 8 gets two real bytes and two
  // zero ones; the value relies on a little-endian machine, as the file's numbers are stored low
  // byte first.
  if (At >= 0 && At < FSize) std::memcpy(&v, FData + At, size_t(std::min<Int64>(4, FSize - At)));
  return v;
}

Word THtEMFImage::PeekU16(Int64 At) const {
  Word v = 0;
  if (At >= 0 && At < FSize) std::memcpy(&v, FData + At, size_t(std::min<Int64>(2, FSize - At)));
  return v;
}

Cardinal THtEMFImage::ReadU32() {
  const Cardinal v = PeekU32(FPos);
  // The position moves on even past the end, where the Peek functions keep answering 0.
  FPos += 4;
  return v;
}

Word THtEMFImage::ReadU16() {
  const Word v = PeekU16(FPos);
  FPos += 2;
  return v;
}

Byte THtEMFImage::ReadU8() {
  const Byte v = FPos >= 0 && FPos < FSize ? FData[FPos] : 0;
  FPos += 1;
  return v;
}

Single THtEMFImage::ReadSingle() {
  const Cardinal bits = ReadU32();
  Single v;
  // The bits are copied, not converted: 0x3F800000 becomes 1.0.
  std::memcpy(&v, &bits, 4);
  return v;
}

TRect THtEMFImage::ReadBox() {
  TRect r;
  r.Left = ReadI32();
  r.Top = ReadI32();
  r.Right = ReadI32();
  r.Bottom = ReadI32();
  return r;
}

THtMatrixData THtEMFImage::ReadXForm() {
  THtMatrixData m;
  Single v[6];
  for (Single& x : v) x = ReadSingle();
  m.Init(v[0], v[1], v[2], v[3], v[4], v[5]);
  m.UpdateFlags();
  return m;
}

// ---- Objects and the saved states ----

TEMFObject& THtEMFImage::GetObject(Integer AIndex) {
  // The index counts from 0, unlike the number SelectObject takes. Asking for an entry beyond the
  // table creates it and those before it: index 5 on an empty table makes six.
  if (AIndex < 0) AIndex = 0;
  if (size_t(AIndex) >= FObjects.size()) FObjects.resize(size_t(AIndex) + 1);
  return FObjects[size_t(AIndex)];
}

Integer THtEMFImage::NextFreeObject() {
  // The lowest free slot is taken, because WMF records refer to objects by that numbering. It is
  // marked at once, so the next call finds another.
  for (size_t i = 0; i < FObjects.size(); ++i)
    if (!FObjects[i].InUse) {
      FObjects[i].InUse = true;
      return Integer(i);
    }
  // A WMF names objects by 16-bit numbers: past that many the last entry is
  // taken again, so that endless create records cannot grow the table.
  if (FObjects.size() >= 65536) return Integer(FObjects.size() - 1);
  FObjects.emplace_back().InUse = true;
  return Integer(FObjects.size() - 1);
}

// Negative numbers, those with the top bit set, name stock objects and need no table entry:
// 0x80000005 is the empty brush. Others count from 1 and copy the fields of their kind into
// FState, so a later change to the table entry does not reach the selected pen, brush or font.
void THtEMFImage::SelectObject(Integer N) {
  if (N < 0) {
    switch (Integer(Cardinal(N) & 0x7FFFFFFF)) {
      case 0:
        FState.BrushColor = 0xFFFFFFFF;
        break;
      case 1:
        FState.BrushColor = 0xFFAAAAAA;
        break;
      case 2:
        FState.BrushColor = 0xFF808080;
        break;
      case 3:
        FState.BrushColor = 0xFF666666;
        break;
      case 4:
        FState.BrushColor = 0xFF000000;
        break;
      case 5:
        FState.BrushColor = 0;
        break;
      case 6:
      case 7:
        FState.PenColor = (Cardinal(N) & 0x7FFFFFFF) == 6 ? 0xFFFFFFFF : 0xFF000000;
        FState.PenWidth = 1;
        FState.PenHatch = EMF_HS_SOLID;
        break;
      case 8:
        FState.PenColor = 0;
        FState.PenWidth = 0;
        break;
      default:
        break;
    }
    // A leftover hatch 0 on a transparent background would turn the empty brush's 0 into
    // 0x80000000, which FillAttribute would no longer write as none.
    FState.BrushHatch = EMF_HS_SOLID;
    return;
  }
  // Number 0 names no entry (the table's first is number 1).
  if (N == 0 || size_t(N - 1) >= FObjects.size()) return;
  const TEMFObject& o = FObjects[size_t(N - 1)];
  switch (o.Kind) {
    case eokPen:
      FState.PenColor = o.PenColor;
      FState.PenStyle = o.PenStyle;
      FState.PenHatch = o.PenHatch;
      // The width is scaled by the world transform in force at selection: a width of 3 under a
      // plain scale of 2 gives 3 * (2 + 0) = 6.
      FState.PenWidth = EmfSaneWidth(double(o.PenWidth) * (double(FState.WorldTransform.m11) +
                                                            double(FState.WorldTransform.m12)));
      // Dashes of the previous pen must go, as StrokeAttributes prefers a dash list to the pen
      // style.
      FState.PenDashes.clear();
      for (Single d : o.PenDashes)
        FState.PenDashes.push_back(EmfSaneWidth(
            std::fabs(double(d) * (double(FState.WorldTransform.m11) + double(FState.WorldTransform.m12)))));
      break;
    case eokBrush:
      FState.BrushColor = o.BrushColor;
      FState.BrushHatch = o.BrushHatch;
      break;
    case eokFont:
      FState.FontName = o.FontName;
      FState.FontHeight = o.FontHeight;
      FState.FontStyle = o.FontStyle;
      FState.FontCharset = o.FontCharset;
      FState.TextAngle = o.TextAngle;
      break;
    default:
      break;
  }
}

void THtEMFImage::PushState() {
  FlushPath(true, true);
  // Past the limit a save only counts, so that its restore keeps the state.
  if (FStates.size() >= size_t(kEmfMaxSavedStates)) {
    // After 4097 saves, 4096 states are stored and one is counted. The first restore only lowers
    // the count and the second brings back the last stored state, so the pairs still match.
    ++FLostStates;
    return;
  }
  FStates.push_back(FState);
}

void THtEMFImage::PopState() {
  // The pending path is written before FState is replaced, or it would be painted with the
  // restored pen and brush.
  FlushPath(true, true);
  if (FLostStates > 0) {
    --FLostStates;
    return;
  }
  // A restore with nothing saved keeps the state.
  if (FStates.empty()) return;
  FState = std::move(FStates.back());
  FStates.pop_back();
}

// ---- Coordinates ----

TPoint THtEMFImage::TransformPoint(Integer X, Integer Y) const {
  // The world transform comes first and its result is rounded to whole units before the window is
  // mapped to the viewport.
  const THtMatrixData& m = FState.WorldTransform;
  const double x = X, y = Y;
  const Integer x1 = ClampEmfCoord(x * double(m.m11) + y * double(m.m21) + double(m.dx));
  const Integer y1 = ClampEmfCoord(x * double(m.m12) + y * double(m.m22) + double(m.dy));
  return MapPoint(x1, y1);
}

TPoint THtEMFImage::MapPoint(Integer X, Integer Y) const {
  // 64-bit products: large extents or coordinates must not wrap.
  const auto axis = [](Integer V, Integer WOrg, Integer WExt, Integer VOrg, Integer VExt) {
    const Int64 d = Int64(V) - WOrg;
    // Window origin 100 and extent 200, viewport origin 10 and extent 400 take 150 to 50 * 400 /
    // 200 + 10 = 110. If either extent is 0, the point is only shifted between the origins.
    if (VExt != 0 && WExt != 0) return ClampEmfCoord(double(d * VExt) / double(WExt) + double(VOrg));
    return ClampEmfCoord(double(d + VOrg));
  };
  return {axis(X, FState.WindowOrg.X, FState.WindowExt.X, FState.ViewportOrg.X, FState.ViewportExt.X),
          axis(Y, FState.WindowOrg.Y, FState.WindowExt.Y, FState.ViewportOrg.Y, FState.ViewportExt.Y)};
}

Single THtEMFImage::ScaleLength(Single V) const {
  // Lengths use m22 and the horizontal extents, without any origin. With m22 at 2, a viewport of
  // 100 and a window of 200, a length of 10 stays 10; a zero extent leaves the ratio out.
  double r = double(V) * double(FState.WorldTransform.m22);
  if (FState.ViewportExt.X != 0 && FState.WindowExt.X != 0)
    r = r * double(FState.ViewportExt.X) / double(FState.WindowExt.X);
  return EmfSaneWidth(r);
}

Single THtEMFImage::UnitsToPixels(Single V) const {
  // The factors assume 96 pixels per inch: 254 tenths of a millimetre, 100 hundredths of an inch
  // and 1440 twips each come to 96. Other modes pass the value through.
  switch (FState.MapMode) {
    case 2:  // MM_LOMETRIC
      return Single(V * 9.6 / 25.4);
    case 3:  // MM_HIMETRIC
      return Single(V * 9.6 / 254);
    case 4:  // MM_LOENGLISH
      return Single(V * 96.0 / 100);
    case 5:  // MM_HIENGLISH
      return Single(V * 96.0 / 1000);
    case 6:  // MM_TWIPS
      return Single(V / 15.0);
    default:
      return V;
  }
}

// ---- Colours ----

Cardinal THtEMFImage::ResolveBrushColor() const {
  return EmfResolveHatched(FState.BrushHatch, FState.BrushColor, FState);
}

Cardinal THtEMFImage::ResolvePenColor() const {
  // The empty pen is recognised before its hatch is looked at, since a hatch could turn its 0 into
  // a visible colour.
  if (FState.PenColor == 0 && FState.PenWidth == 0) return 0;
  return EmfResolveHatched(FState.PenHatch, FState.PenColor, FState);
}

// W is the share of C1, and alpha is mixed like the colour channels. White 0xFFFFFFFF and red
// 0xFFFF0000 at 0.5 give 127.5 for green and blue, rounded to 128, hence 0xFFFF8080.
Cardinal THtEMFImage::BlendColors(Cardinal C1, Cardinal C2, Single W) {
  Cardinal r = 0;
  for (Integer shift = 0; shift < 32; shift += 8) {
    const double b = double((C1 >> shift) & 0xFF) * W + double((C2 >> shift) & 0xFF) * (1 - double(W));
    r |= Cardinal(std::min(255.0, std::nearbyint(b))) << shift;
  }
  return r;
}

String THtEMFImage::BrushColorText() const {
  const Cardinal c = ResolveBrushColor();
  return c == 0 ? String(u"none") : ColorToHTML(c);
}

// ---- The pending path ----

THtSVGWriter& THtEMFImage::EnsurePath() {
  // A null FPath means that nothing is pending; the writer exists only from the first use to the
  // next flush.
  if (!FPath) FPath = std::make_unique<THtSVGWriter>(4096);
  return *FPath;
}

void THtEMFImage::FlushPath(bool AStroke, bool AFill) {
  if (FPath) {
    TFastString& b = *FBody;
    b.Add(u"<path ");
    // Crisp edges are asked for only while nothing slanted was drawn, as they would make slanted
    // lines jagged.
    if (!FSlanted) b.Add(u"style=\"shape-rendering: crispEdges\" ");
    // Only a path whose last command closes it is filled; an open one gets no fill even when AFill
    // is set.
    if (AFill && FPath->LastChar() == u'z')
      b.Add(FillAttribute()).Add(FState.Winding ? u" fill-rule=\"nonzero\" " : u" fill-rule=\"evenodd\" ");
    else
      b.Add(u"fill=\"none\" ");
    if (AStroke) b.Add(StrokeAttributes());
    b.Add(u" d=\"");
    EmfAppendText(b, *FPath);
    b.Add(u"\"/>");
    FPath.reset();
    FTextOffset = {};
  }
  // This is reset even when no path was pending, so the next path starts as unslanted.
  FSlanted = false;
}

String THtEMFImage::StrokeAttributes() {
  if (FState.PenColor == 0 || FState.PenStyle == EMF_PS_NULL) return u" stroke=\"none\" ";
  // The zero width is replaced in FState itself, so the pen stays 1 wide for what is drawn after
  // this.
  if (FState.PenWidth == 0) FState.PenWidth = 1;
  String s = u" stroke=\"" + ColorToHTML(ResolvePenColor()) + u"\"  stroke-width=\"" +
             FloatToStrDot(FState.PenWidth, 1) + u"\"";
  // The table is indexed by pen style; entry 0 is null and is kept out by the range test below. An
  // explicit dash list wins over it.
  static const Char* const dashes[] = {nullptr, u"8", u"1", u"8,1,1,1", u"8,1,1,1,1,1"};
  if (!FState.PenDashes.empty()) {
    s += u" stroke-dasharray=\"";
    for (size_t i = 0; i < FState.PenDashes.size(); ++i)
      s += (i ? u"," : u"") + FloatToStrDot(FState.PenDashes[i], 1);
    s += u"\"";
  } else if (FState.PenStyle >= 1 && FState.PenStyle <= 4)
    s += String(u" stroke-dasharray=\"") + dashes[FState.PenStyle] + u"\"";
  return s;
}

String THtEMFImage::FillAttribute() const {
  const Cardinal c = ResolveBrushColor();
  if (c == 0) return u" fill=\"none\" ";
  return u" fill=\"" + ColorToHTML(c) + u"\" ";
}

String THtEMFImage::ShapeStroke() const {
  // Styles above 5 are cut to 5 before the cast. Unlike StrokeAttributes, this passes a zero width
  // on and leaves FState untouched.
  return THtSVGWriter::StrokeStyle(ResolvePenColor(), FState.PenWidth, THtPenStyle(std::min<Byte>(FState.PenStyle, 5)),
                                   FState.PenDashes);
}
