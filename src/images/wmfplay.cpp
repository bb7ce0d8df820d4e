// The WMF record handlers of the metafile converter. Coordinates are 16-bit and
// most records give y before x.
#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "convert/symbolchars.h"
#include "core/colormath.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "core/xmlescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "images/emfimage.h"
#include "rtl/sysutils.h"

namespace {

enum : Word {
  META_SAVEDC = 0x001E,
  META_SETBKMODE = 0x0102,
  META_SETPOLYFILLMODE = 0x0106,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DELETEOBJECT = 0x01F0,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_FRAMEREGION = 0x0429,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_EXTTEXTOUT = 0x0A32,
  META_DIBBITBLT = 0x0940,
  META_DIBSTRETCHBLT = 0x0B41,
  META_STRETCHDIB = 0x0F43,
};

// A WMF colour has red in its low byte and no alpha, so red and blue are swapped and the result
// made opaque: 0x000000FF, red, becomes 0xFFFF0000.
Cardinal WmfColor(Cardinal AColorRef) { return SwapRedBlue(AColorRef) | 0xFF000000u; }

}  // namespace

// An unlisted charset gives 0, which WMFText hands on as the code page. Charset 2 would give 0
// too, but WMFText maps symbol text before it gets here.
Integer CharsetToCodePage(Integer ACharset) {
  switch (ACharset) {
    case 0:
    case 1:
      return 1252;
    case 77:
      return 10007;
    case 128:
      return 932;
    case 129:
      return 949;
    case 130:
      return 1361;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 255:
      return 866;
    default:
      return 0;
  }
}

// Plays one record whose parameters start at FPos. Handlers read only what they need and the
// default case reads nothing, so FPos need not be at ARecordEnd on return and the caller cannot
// count on it for the next record.
void THtEMFImage::PlayWMFRecord(Word AFunction, Int64 ARecordEnd) {
  // State and object records still run in text-only mode: text depends on the fonts, colours and
  // origins they set, and objects are numbered by the slots that creation records take.
  if (FTextOnly && (AFunction == META_POLYGON || AFunction == META_POLYLINE || AFunction == META_POLYPOLYGON ||
                    AFunction == META_DIBSTRETCHBLT || AFunction == META_STRETCHDIB))
    return;
  switch (AFunction) {
    case META_SAVEDC:
      PushState();
      break;
    case META_RESTOREDC:
      PopState();
      break;
    case META_SETBKMODE:
      FState.BkMode = ReadU16();
      break;
    case META_SETPOLYFILLMODE: {
      const Word mode = ReadU16();
      // Any other mode leaves the current fill rule as it was.
      if (mode == 1 || mode == 2) FState.Winding = mode == 2;
      break;
    }
    case META_SELECTOBJECT:
      // WMF object 0 is the table's first entry.
      SelectObject(Integer(ReadI16()) + 1);
      break;
    case META_SETTEXTALIGN: {
      const Word mode = ReadU16();
      // The baseline value 0x18 contains the bottom bit 0x08, so it has to be tested first, or
      // baseline text would count as bottom-aligned.
      FState.TextVAlign = (mode & 0x18) == 0x18 ? etvBaseline : (mode & 0x08) ? etvBottom : etvTop;
      break;
    }
    case META_DELETEOBJECT: {
      const Word n = ReadU16();
      // The record's number is the table index itself here. The entry is only marked free and
      // keeps its contents; a number past the table is ignored.
      if (n < FObjects.size()) FObjects[n].InUse = false;
      break;
    }
    case META_SETTEXTCOLOR: {
      const Cardinal c = ReadU32();
      // Kept in the record's byte order, unlike pen and brush colours; WMFText converts it when it
      // writes the fill.
      FState.TextColor = c == 0x1FFFFFFF ? 0 : c;
      break;
    }
    case META_SETWINDOWORG:
      FState.WindowOrg = ReadWMFPointYX();
      break;
    case META_SETWINDOWEXT:
      FState.WindowExt = ReadWMFPointYX();
      break;
    case META_SETVIEWPORTORG:
      FState.ViewportOrg = ReadWMFPointYX();
      break;
    case META_SETVIEWPORTEXT:
      FState.ViewportExt = ReadWMFPointYX();
      break;
    case META_MOVETO: {
      const TPoint p = ReadWMFPointYX();
      // The current position is stored already transformed, so META_LINETO transforms its own
      // point before comparing or drawing. FTextOffset is set only here among these records, and
      // WMFText adds it to META_EXTTEXTOUT coordinates.
      FCurrentPos = TransformPoint(p.X, p.Y);
      FTextOffset = FCurrentPos;
      break;
    }
    case META_LINETO: {
      const TPoint q = ReadWMFPointYX();
      const TPoint p = TransformPoint(q.X, q.Y);
      // Always from the current position, which starts at the origin: path data
      // must open with a move.
      EnsurePath().Move(Single(FCurrentPos.X), Single(FCurrentPos.Y)).LineTo(Single(p.X), Single(p.Y));
      // Set only for a line neither horizontal nor vertical: (0, 0) to (10, 0) leaves it alone,
      // (0, 0) to (10, 5) sets it.
      if (p.X != FCurrentPos.X && p.Y != FCurrentPos.Y) FSlanted = true;
      FlushPath(true, false);
      FCurrentPos = p;
      break;
    }
    case META_CREATEPENINDIRECT:
      WMFCreatePen();
      break;
    case META_CREATEFONTINDIRECT:
      WMFCreateFont();
      break;
    case META_CREATEBRUSHINDIRECT:
      WMFCreateBrush();
      break;
    case META_POLYGON:
    case META_POLYLINE:
      WMFPolyline(AFunction == META_POLYGON, ARecordEnd);
      break;
    case META_POLYPOLYGON:
      WMFPolyPolygon(ARecordEnd);
      break;
    case META_ELLIPSE:
    case META_RECTANGLE: {
      TRect box;
      // WMF stores a call's arguments last to first, so the box arrives as bottom, right, top,
      // left. Each read moves FPos, so these statements must keep their order.
      box.Bottom = ReadI16();
      box.Right = ReadI16();
      box.Top = ReadI16();
      box.Left = ReadI16();
      WriteBox(box, AFunction == META_ELLIPSE, u"<rect ");
      break;
    }
    case META_FRAMEREGION:
      FlushPath(true, false);
      break;
    case META_TEXTOUT:
    case META_EXTTEXTOUT:
      WMFText(AFunction == META_EXTTEXTOUT, ARecordEnd);
      break;
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB:
      WMFPicture(AFunction, ARecordEnd);
      break;
    default:
      // Mapping modes, background colour, arcs, clipping, palettes and regions
      // change nothing drawn here.
      break;
  }
}

void THtEMFImage::WMFCreatePen() {
  TEMFObject& o = FObjects[size_t(NextFreeObject())];
  const Word style = ReadU16();
  const Integer width = ReadI16();
  ReadI16();  // the y of the width
  const Cardinal color = ReadU32();
  o.Kind = eokPen;
  o.PenColor = WmfColor(color);
  o.PenWidth = Single(width);
  // Styles 0 to 5 are kept; a larger value, such as one with extra flag bits set, becomes a solid
  // pen.
  o.PenStyle = style <= 5 ? Byte(style) : EMF_PS_SOLID;
  o.PenHatch = EMF_HS_SOLID;
}

void THtEMFImage::WMFCreateBrush() {
  TEMFObject& o = FObjects[size_t(NextFreeObject())];
  const Word style = ReadU16();
  const Cardinal color = ReadU32();
  ReadU16();  // the hatch: a hatched brush fills with its colour
  o.Kind = eokBrush;
  // Style 1 is the hollow brush. Its colour 0 has no alpha, which keeps it apart from a black
  // brush, 0xFF000000.
  o.BrushColor = style == 1 ? 0 : WmfColor(color);
  o.BrushHatch = EMF_HS_SOLID;
}

void THtEMFImage::WMFCreateFont() {
  TEMFObject& o = FObjects[size_t(NextFreeObject())];
  const Integer height = ReadI16();
  ReadI16();  // width
  ReadI16();  // escapement
  const Integer orientation = ReadI16();
  const Integer weight = ReadI16();
  // Declarators are evaluated left to right, so these reads follow the record's byte order;
  // reordering the names would mix up the flags.
  const Byte italic = ReadU8(), underline = ReadU8(), strikeOut = ReadU8(), charset = ReadU8();
  FPos += 4;  // precisions, quality, pitch and family
  TBytes name = ReadBytesAt(FPos, 32);
  // The name field is 32 bytes wide, and whatever follows the first zero is not part of the name.
  // Without a zero all the bytes count.
  name.erase(std::find(name.begin(), name.end(), Byte(0)), name.end());
  o.Kind = eokFont;
  o.FontName = CodePageBytesToString(name, 0, 0);
  o.FontHeight = Single(height);
  o.FontCharset = charset;
  // Bits 1, 2, 4 and 8 stand for bold, italic, underline and strike-out. Weight 400 is normal, so
  // 700 with italic gives 3.
  o.FontStyle = Byte((weight > 400 ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strikeOut ? 8 : 0));
  // The record counts in tenths of a degree: 900 is 90 degrees.
  o.TextAngle = Single(orientation / 10.0);
}

void THtEMFImage::WMFPolyline(bool APolygon, Int64 ARecordEnd) {
  Int64 count = ReadI16();
  // A point takes 4 bytes, so the count is cut to what the record holds: 100 points claimed with
  // 40 bytes left become 10. A negative count draws nothing.
  count = std::min(count, std::max<Int64>(0, ARecordEnd - FPos) / 4);
  if (count <= 0) return;
  AddFigure(count, true);
  if (APolygon) FPath->Z();
  FlushPath(true, APolygon);
}

// The record lists the point counts of all its polygons first and then all the points in one run,
// so every count has to be read before the first figure is added.
void THtEMFImage::WMFPolyPolygon(Int64 ARecordEnd) {
  Int64 polys = ReadU16();
  polys = std::min(polys, std::max<Int64>(0, ARecordEnd - FPos) / 2);
  std::vector<Word> counts(static_cast<size_t>(polys));
  for (Word& c : counts) c = ReadU16();
  // The points left are a budget shared by the polygons. With 24 bytes left and counts 3 and 5,
  // the first polygon gets 3 points and the second the remaining 3.
  Int64 left = std::max<Int64>(0, ARecordEnd - FPos) / 4;
  for (Word c : counts) {
    const Int64 n = std::min<Int64>(c, left);
    left -= n;
    if (n == 0) continue;
    AddFigure(n, true);
    FPath->Z();
  }
  // Flushed once after the loop, so that the figures form one path and the fill rule can leave a
  // hole where one lies inside another.
  FlushPath(true, true);
}

// Reads either text record and writes SVG text elements to FBody. The plain record has its count
// and string before y and x; the extended one starts with y and x and may end with a spacing
// array. With spacing each character gets an element of its own, otherwise the string stays whole.
void THtEMFImage::WMFText(bool AExt, Int64 ARecordEnd) {
  SmallInt x, y;
  Int64 count;
  TBytes bytes;
  std::vector<SmallInt> spacing;
  if (!AExt) {
    count = ReadU16();
    if (count == 0) return;
    count = std::min(count, std::max<Int64>(0, ARecordEnd - FPos));
    bytes = ReadBytesAt(FPos, count);
    // Records are made of 16-bit words, so an odd string has a padding byte: 5 characters take 6
    // bytes. Skipping it is what lines up y and x.
    FPos += count + (count & 1);
    y = ReadI16();
    x = ReadI16();
  } else {
    y = ReadI16();
    x = ReadI16();
    count = ReadU16();
    const Word options = ReadU16();
    if (count == 0) return;
    if (options & 0x0004) FPos += 8;  // ETO_CLIPPED: the rectangle, not used
    count = std::min(count, std::max<Int64>(0, ARecordEnd - FPos));
    bytes = ReadBytesAt(FPos, count);
    FPos += count;
    // Positions are 16-bit, as the record's.
    x = SmallInt(x + FTextOffset.X);
    y = SmallInt(y + FTextOffset.Y);
    // The spacing array is optional and is read only when two bytes per string byte remain, so 5
    // need at least 10.
    if (ARecordEnd - FPos >= 2 * count) {
      FPos += count & 1;
      spacing.resize(size_t(count));
      for (SmallInt& d : spacing) d = ReadI16();
    }
  }
  if (bytes.empty()) return;
  String text;
  if (FState.FontCharset == 2) {
    for (Byte c : bytes) text += SymbolCharToUnicode(Char(c));
  } else {
    text = CodePageBytesToString(bytes, CharsetToCodePage(FState.FontCharset), 0);
  }
  // A height of 0 or more is used unscaled, while a negative one has its sign dropped and goes
  // through ScaleLength.
  const Integer size = FState.FontHeight >= 0
                           ? Integer(std::fabs(std::nearbyint(double(FState.FontHeight))))
                           : Integer(std::nearbyint(double(ScaleLength(-FState.FontHeight))));
  if (FState.FontName == u"Symbol") FState.FontName = u"Times New Roman";
  const String color = ColorToHTML(ColorToARGB(Integer(FState.TextColor)) | 0xFF000000u);
  const String family = FontFamilyCSS(u"font-family: ");
  TFastString& b = *FBody;
  // Writes the opening tag up to its position attributes and leaves it open, so each caller has to
  // add the style and close it.
  const auto start = [&](Integer AX) {
    b.Add(u"<text x=\"").AddInt(AX).Add(u"\" y=\"").AddInt(y).Add(u"\" ");
    if (FState.TextAngle != 0)
      b.Add(u"transform=\"rotate(").Add(FloatToStrDot(double(FState.TextAngle) + 180, 0)).Add(u", ").AddInt(AX)
          .Add(u", ").AddInt(y).Add(u")\"");
    // SVG places text by its baseline, so top-aligned text is moved down by 0.8 of its size: 16
    // for size 20.
    if (FState.TextVAlign == etvTop)
      b.Add(u" dy=\"").Add(IntToStr(Int64(std::nearbyint(size * 0.8)))).AddChar(u'"');
    else if (FState.TextVAlign == etvBottom)
      b.Add(u" dy=\"-0\"");
  };
  if (spacing.empty()) {
    start(x);
    b.Add(u" style=\"")
        .Add(EncodeXMLAttr(u"font-size: " + IntToStr(size) + u"px; " + family + u";fill:" + color))
        .Add(u"\">")
        .Add(EncodeXMLText(text))
        .Add(u"</text>");
    return;
  }
  const String style = EncodeXMLAttr(u"font-size: " + IntToStr(size) + u"px;" + family + u";fill:" + color);
  size_t k = 0;
  // Here i counts UTF-16 units and k characters, so a surrogate pair moves i by 2 but uses one
  // spacing entry.
  for (size_t i = 0; i < text.size(); ++k) {
    // A surrogate pair is one character.
    const size_t n = (text[i] & 0xFC00) == 0xD800 && i + 1 < text.size() ? 2 : 1;
    start(x);
    b.Add(u" style=\"").Add(style).Add(u"\">").Add(EncodeXMLText(text.substr(i, n))).Add(u"</text>");
    // Each entry is the distance to the next character: from x 100, spacings 8 and 10 put the next
    // two at 108 and 118.
    if (k < spacing.size()) x = SmallInt(x + spacing[k]);
    i += n;
  }
}
