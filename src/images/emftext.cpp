// Text and gradient records of EMF files.
#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "core/colormath.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "core/xmlescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "images/emfimage.h"
#include "rtl/sysutils.h"

// Writes the text and gradient records of an EMF file as SVG. Both text methods cut the character
// count to what the record holds, decode the string and pass it with a mapped point to
// WriteEMFText, which takes font, colour and alignment from FState. A gradient goes out in two
// parts joined by a number: its colours into FDefs, its rectangle into FBody. ReadBytesAt copies
// from an absolute position without moving the read position; a start outside the file gives
// nothing, and a count past the end is shortened.
TBytes THtEMFImage::ReadBytesAt(Int64 At, Int64 Count) const {
  if (At < 0 || At >= FSize || Count <= 0) return {};
  Count = std::min(Count, FSize - At);
  return TBytes(FData + At, FData + At + Count);
}

String THtEMFImage::FontFamilyCSS(StringView APrefix) const {
  // A CSS string: a quote, a backslash or a line break of the name is escaped,
  // so a face name cannot end the declaration or the attribute.
  String s(APrefix);
  s += u'\'';
  for (Char c : FState.FontName) {
    // Escapes are hexadecimal and closed by a space, without which a following hex digit would
    // join them: a quote before the letter a becomes \27 a. Two digits are enough, as the highest
    // character escaped is the backslash, 0x5C.
    if (c == u'\'' || c == u'\\' || c < 0x20) {
      s += u'\\';
      const char* hex = "0123456789abcdef";
      if (c >= 0x10) s += Char(hex[c >> 4]);
      s += Char(hex[c & 15]);
      s += u' ';
    } else {
      s += c;
    }
  }
  s += u'\'';
  return s;
}

void THtEMFImage::WriteEMFText(const TPoint& P, const String& AText, bool ASmall) {
  TFastString& b = *FBody;
  b.Add(u"<text x=\"").AddInt(P.X).Add(u"\" y=\"").AddInt(P.Y).Add(u"\" ");
  if (FState.TextAngle != 0)
    b.Add(u"transform=\"rotate(").Add(FloatToStrDot(double(FState.TextAngle) + 180, 0)).Add(u", ").AddInt(P.X)
        .Add(u", ").AddInt(P.Y).Add(u")\" ");
  // A font height may be negative, so its absolute value is scaled, then rounded to whole pixels.
  const double size = std::nearbyint(double(ScaleLength(Single(std::fabs(double(FState.FontHeight))))));
  if (FState.TextHAlign == ethCenter)
    b.Add(u"text-anchor=\"middle\"");
  else if (FState.TextHAlign == ethRight)
    b.Add(u"text-anchor=\"end\"");
  // SVG puts the baseline at y, so text aligned by its top or bottom is shifted by a share of the
  // size. Size 20 gives a dy of 16 for top and -4 for bottom.
  if (FState.TextVAlign == etvTop) {
    if (ASmall)
      b.Add(u" dy=\"").Add(IntToStr(Int64(std::nearbyint(0.8 * size)))).AddChar(u'"');
    else
      b.Add(u" dy=\"").Add(FloatToStrDot(0.8 * size, 2)).AddChar(u'"');
  } else if (FState.TextVAlign == etvBottom) {
    if (ASmall)
      b.Add(u" dy=\"-").Add(IntToStr(Int64(std::nearbyint(0.2 * size)))).AddChar(u'"');
    else
      b.Add(u" dy=\"").Add(FloatToStrDot(-0.2 * size, 2)).AddChar(u'"');
  }
  String style;
  if (FState.FontStyle & 1) style += u"font-weight:bold;";
  if (FState.FontStyle & 2) style += u"font-style:italic;";
  if (FState.FontStyle & 4) style += u"text-decoration:underline;";
  if (FState.FontStyle & 8) style += u"text-decoration:line-through;";
  style += u"fill:" + ColorToHTML(ColorToARGB(Integer(FState.TextColor)) | 0xFF000000u) + u";font-size: " +
           IntToStr(Int64(size)) + u"px;" + FontFamilyCSS(u"font-family:");
  b.Add(u" style=\"").Add(EncodeXMLAttr(style)).Add(u"\">").Add(EncodeXMLText(AText)).Add(u"</text>");
}

void THtEMFImage::EMFExtTextOut(bool AWide, Int64 ARecordStart, Int64 ARecordEnd) {
  FPos += 16 + 12;  // bounds, graphics mode and scales
  const TPoint ref = ReadPoint();
  Int64 count = ReadU32();
  const Cardinal offString = ReadU32();
  if (count == 0) return;
  // The string is held to its record.
  const Int64 at = ARecordStart + offString;
  // A wide string at offset 76 of a 100-byte record has room for 12 characters. An offset past the
  // record's end leaves a count of 0 and no text is written.
  count = std::min(count, std::max<Int64>(0, ARecordEnd - at) / (AWide ? 2 : 1));
  String text;
  if (AWide) {
    text.reserve(size_t(count));
    for (Int64 i = 0; i < count; ++i) text += Char(PeekU16(at + 2 * i));
  } else {
    text = CodePageBytesToString(ReadBytesAt(at, count), 0, 0);
  }
  if (text.empty()) return;
  WriteEMFText(TransformPoint(ref.X, ref.Y), text, false);
}

void THtEMFImage::EMFSmallTextOut(Int64 ARecordEnd) {
  const TPoint pt = ReadPoint();
  Int64 count = ReadU32();
  const Cardinal options = ReadU32();
  const Cardinal mode = ReadU32();
  FPos += 8;  // the scales
  if (count == 0) return;
  if (!(options & 0x100)) FPos += 16;  // the rectangle, without ETO_NO_RECT
  const bool narrow = options & 0x200;  // ETO_SMALL_CHARS
  // The string follows directly, so the rectangle has to be skipped before the room left is
  // measured.
  count = std::min(count, std::max<Int64>(0, ARecordEnd - FPos) / (narrow ? 1 : 2));
  String text;
  if (narrow) {
    text = CodePageBytesToString(ReadBytesAt(FPos, count), 0, 0);
  } else {
    for (Int64 i = 0; i < count; ++i) text += Char(ReadU16());
  }
  if (text.empty()) return;
  WriteEMFText(mode == 2 ? TransformPoint(pt.X, pt.Y) : MapPoint(pt.X, pt.Y), text, true);
}

void THtEMFImage::EMFGradientFill(Int64 ARecordEnd) {
  FPos += 16;  // bounds
  Int64 vertices = ReadU32();
  Int64 rects = ReadU32();
  const Cardinal mode = ReadU32();
  if (mode == 2) return;  // GRADIENT_FILL_TRIANGLE
  // The count is cut to the 16-byte vertexes present, which lets the index test below keep each
  // lookup inside the record.
  vertices = std::min(vertices, std::max<Int64>(0, ARecordEnd - FPos) / 16);
  const Int64 first = FPos;
  FPos += vertices * 16;
  rects = std::min(rects, std::max<Int64>(0, ARecordEnd - FPos) / 8);
  const auto vertex = [&](Cardinal AIndex, TPoint& P, Cardinal& C) {
    const Int64 at = first + Int64(AIndex) * 16;
    P = TransformPoint(Integer(PeekU32(at)), Integer(PeekU32(at + 4)));
    // A 16-bit channel as its high byte.
    C = Cardinal(PackRGB(PeekU16(at + 8) >> 8, PeekU16(at + 10) >> 8, PeekU16(at + 12) >> 8)) | 0xFF000000u;
  };
  for (Int64 i = 0; i < rects; ++i) {
    const Cardinal i1 = ReadU32(), i2 = ReadU32();
    // An index past the vertexes names nothing.
    if (i1 >= vertices || i2 >= vertices) continue;
    TPoint p1, p2;
    Cardinal c1, c2;
    vertex(i1, p1, c1);
    vertex(i2, p2, c2);
    const Integer n = NextGradientId();
    // Mode 0 runs the colours from left to right, and mode 1 from top to bottom.
    const bool horizontal = mode == 0;
    FDefs += u"<linearGradient id=\"grad" + IntToStr(n) + u"\" x1=\"0\" y1=\"0\" x2=\"" +
             (horizontal ? u"1" : u"0") + u"\" y2=\"" + (horizontal ? u"0" : u"1") +
             u"\"> <stop offset=\"0%\" stop-color=\"" + ColorToHTML(c1) + u"\"/><stop offset=\"100%\" stop-color=\"" +
             ColorToHTML(c2) + u"\"/></linearGradient>";
    TFastString& b = *FBody;
    // The vertexes may be any two opposite corners, so the smaller coordinates give the origin.
    // The sizes are subtracted as Int64, since a 32-bit difference could overflow.
    b.Add(u"<rect x=\"").AddInt(std::min(p1.X, p2.X)).Add(u"\" y=\"").AddInt(std::min(p1.Y, p2.Y));
    b.Add(u"\" width=\"").Add(IntToStr(std::llabs(Int64(p2.X) - p1.X)));
    b.Add(u"\" height=\"").Add(IntToStr(std::llabs(Int64(p2.Y) - p1.Y)));
    b.Add(u"\" fill=\"url(#grad").AddInt(n).Add(u")\" stroke=\"none\"/>");
  }
}
