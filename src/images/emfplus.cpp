// EMF+ records inside EMF comments: their object table, world transform, fills,
// pictures and strings. Coordinates go through the EMF+ transform alone.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/colors.h"
#include "core/markupescape.h"
#include "core/xmlescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "core/urlcoding.h"
#include "images/emfimage.h"
#include "rtl/sysutils.h"

namespace {

// Turns EMF+ records into SVG elements appended to the body. PlayEMFPlusRecord picks a handler by
// record type. Object records fill a table indexed by a one-byte id, and later fills, pictures and
// strings look up their brush, path, image or font there, so an object has to be stored before the
// record that draws with it. Most objects stay raw bytes and are decoded on use, while a nested
// metafile becomes SVG text when stored. The handlers share the read position and the transform,
// and the counts they loop over are held to the bytes present.
constexpr Integer kPlusMaxDepth = 8;

// Bytes past the end count as zero, so callers may ask for fields a short object lacks. With 10
// bytes of data, a read at 8 copies two and leaves the rest of v zero.
Cardinal PlusU32(const TBytes& D, size_t At) {
  Cardinal v = 0;
  if (At < D.size()) std::memcpy(&v, D.data() + At, std::min<size_t>(4, D.size() - At));
  return v;
}

Single PlusSingle(const TBytes& D, size_t At) {
  const Cardinal bits = PlusU32(D, At);
  Single v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// The share of the foreground colour in a hatch brush's one colour.
double PlusHatchWeight(Cardinal AStyle) {
  // Indexed by hatch style; a style past the 26 entries gets an even mix. Style 6 gives 0.05, so
  // the background supplies 95 percent of the colour.
  static const double weights[] = {0.4, 0.4, 0.4, 0.4, 0.4, 0.5, 0.05, 0.1, 0.2, 0.25, 0.3, 0.4, 0.5,
                                   0.6, 0.7, 0.75, 0.8, 0.9, 0.25, 0.25, 0.75, 0.75, 0.75, 0.75, 0.25, 0.25};
  return AStyle < std::size(weights) ? weights[AStyle] : 0.5;
}

String PlusNumber(double V) { return FloatToStrDot(V, 2); }

const TEmfPlusObject& PlusNoObject() {
  static const TEmfPlusObject none;
  return none;
}

}  // namespace

// ---- Objects ----

Cardinal TEmfPlusObject::BrushColor() const {
  if (Data.size() < 12) return 0;
  switch (PlusU32(Data, 4)) {
    case 0:
      return PlusU32(Data, 8);
    case 1: {
      // The hatch is flattened to one colour, with each of the four bytes, alpha included, mixed
      // separately. At weight 0.25 a foreground byte of 255 over a background of 0 gives 63.75,
      // stored as 64.
      const double w = PlusHatchWeight(PlusU32(Data, 8));
      const Cardinal fg = PlusU32(Data, 12), bg = PlusU32(Data, 16);
      Cardinal r = 0;
      for (Integer shift = 0; shift < 32; shift += 8) {
        const double v = double((fg >> shift) & 0xFF) * w + double((bg >> shift) & 0xFF) * (1 - w);
        r |= Cardinal(std::min(255.0, std::nearbyint(v))) << shift;
      }
      return r;
    }
    default:
      return 0;
  }
}

String TEmfPlusObject::FontFamily() const {
  // The characters start at 24, two bytes each, low byte first. An object of 29 bytes has room for
  // two, whatever length it announces.
  if (Data.size() <= 24) return String();
  // The name's length is held to the data.
  const size_t n = std::min<size_t>(PlusU32(Data, 20), (Data.size() - 24) / 2);
  String s(n, u'\0');
  for (size_t i = 0; i < n; ++i) s[i] = Char(Data[24 + 2 * i] | (Data[25 + 2 * i] << 8));
  return s;
}

// Sizes are brought to pixels at 96 to the inch, so 12 points become 12 * 96 / 72 = 16. Other
// units leave the number unchanged, and an object too short to hold size and unit counts as 1.
Single TEmfPlusObject::FontSize() const {
  if (Data.size() < 12) return 1;
  const double em = PlusSingle(Data, 4);
  switch (PlusU32(Data, 8)) {
    case 3:  // point
      return Single(em * 96 / 72);
    case 4:  // inch
      return Single(em * 96);
    case 5:  // document
      return Single(em * 96 / 300);
    case 6:  // millimetre
      return Single(em * 96 / 25.4);
    default:
      return Single(em);
  }
}

Byte TEmfPlusObject::FontStyle() const { return Data.size() > 15 ? Byte(PlusU32(Data, 12) & 0x0F) : 0; }

const TEmfPlusObject& THtEMFImage::PlusEntry(Integer AId) const {
  // Ids past the table read as empty objects.
  return AId >= 0 && size_t(AId) < FPlusObjects.size() ? FPlusObjects[size_t(AId)] : PlusNoObject();
}

// A negative budget means it is not set yet; the first call allows 16 characters per file byte
// plus 1,048,576, so 1,000 bytes get 1,064,576. A refused request takes nothing off, so a smaller
// piece may still fit later, and the balance never falls below zero, which would set it afresh.
bool THtEMFImage::TakeOutputBudget(Int64 AChars) {
  if (FOutputBudget < 0) FOutputBudget = 16 * FSize + (1 << 20);
  if (AChars > FOutputBudget) return false;
  FOutputBudget -= AChars;
  return true;
}

// Brushes, pens, paths, images and fonts (1, 2, 3, 5 and 6) are kept; for other types the slot
// stays as it was. The id must not be negative, since the table grows to fit it. PlusObject masks
// it to a byte, which limits growth to 256 entries.
void THtEMFImage::PlusStoreObject(Integer AId, Integer AType, const TBytes& AData) {
  if (AType != 1 && AType != 2 && AType != 3 && AType != 5 && AType != 6) return;
  if (size_t(AId) >= FPlusObjects.size()) FPlusObjects.resize(size_t(AId) + 1);
  TEmfPlusObject& o = FPlusObjects[size_t(AId)];
  if (AType != 5) {
    o.Data = AData;
    return;
  }
  if (PlusU32(AData, 4) == 1) {  // a bitmap: the bytes after its header
    o.Data = AData.size() > 28 ? TBytes(AData.begin() + 28, AData.end()) : TBytes();
    return;
  }
  const Cardinal type = PlusU32(AData, 8);
  if (type < 3 || type > 5) return;  // WMF pictures are not stored
  const size_t size = std::min<size_t>(PlusU32(AData, 12), AData.size() > 16 ? AData.size() - 16 : 0);
  // Metafiles inside metafiles: a bounded depth.
  if (FDepth >= kPlusMaxDepth) return;
  // A full converter runs over the picture's bytes, and its SVG text waits for PlusDrawImage. The
  // depth handed on is one higher, which is what makes the test above stop the recursion.
  THtEMFImage nested(AData.data() + 16, size);
  nested.FTextOnly = FTextOnly;
  nested.FDepth = FDepth + 1;
  o.Text = nested.ConvertToSVG(TRect{}, String());
}

// An object may arrive whole or in pieces over several records. The FPlusPart fields say which one
// is being joined, and an id of -1 means none.
void THtEMFImage::PlusObject(Word AFlags, Int64 ARecordEnd) {
  const Int64 dataSize = ReadU32();
  const Integer id = AFlags & 0xFF, type = (AFlags >> 8) & 0x7F;
  if (AFlags & 0x8000) {
    // A continued object: its pieces are joined up to the announced total.
    const Int64 total = ReadU32();
    // A piece with another id, type or total starts a new object and drops what was gathered, so
    // bytes of the two are not mixed.
    if (id != FPlusPartId || type != FPlusPartType || total != FPlusPartTotal) {
      FPlusPart.clear();
      FPlusPartId = id;
      FPlusPartType = type;
      FPlusPartTotal = total;
    }
    const TBytes piece = ReadBytesAt(FPos, std::min(dataSize - 4, ARecordEnd - FPos));
    // A piece adds no more than is still due: with a total of 100 and two pieces of 60 bytes, the
    // second adds 40.
    const size_t room = size_t(std::max<Int64>(0, total - Int64(FPlusPart.size())));
    FPlusPart.insert(FPlusPart.end(), piece.begin(), piece.begin() + std::min(room, piece.size()));
    // An empty piece also ends the joining, and whatever has arrived is stored.
    if (Int64(FPlusPart.size()) >= total || piece.empty()) {
      const TBytes whole = std::move(FPlusPart);
      FPlusPart.clear();
      FPlusPartId = -1;
      PlusStoreObject(id, type, whole);
    }
    return;
  }
  FPlusPartId = -1;
  FPlusPart.clear();
  PlusStoreObject(id, type, ReadBytesAt(FPos, std::min(dataSize, ARecordEnd - FPos)));
}

// ---- Drawing ----

Cardinal THtEMFImage::PlusFillColor(Word AFlags, Cardinal ABrush) const {
  // With bit 0x8000 the brush field is itself a colour; otherwise its low byte is the id of a
  // stored brush, and an id without an entry gives 0.
  return AFlags & 0x8000 ? ABrush : PlusEntry(Integer(ABrush & 0xFF)).BrushColor();
}

TPointF THtEMFImage::PlusReadPoint(bool AShort) {
  if (AShort) {
    const Single x = ReadI16();
    return {x, Single(ReadI16())};
  }
  const Single x = ReadSingle();
  return {x, ReadSingle()};
}

void THtEMFImage::PlusRects(bool AFill, Word AFlags, Int64 ARecordEnd) {
  ReadU32();  // data size
  const Cardinal brush = AFill ? ReadU32() : 0;
  const bool small = AFlags & 0x4000;
  Int64 count = ReadU32();
  // The count is cut to the rectangles that fit before the record's end: 40 bytes left hold five
  // small ones of 8 bytes.
  count = std::min(count, std::max<Int64>(0, ARecordEnd - FPos) / (small ? 8 : 16));
  const String color = ColorToHTML(AFill ? PlusFillColor(AFlags, brush) : 0xFF000000u);
  for (Int64 i = 0; i < count; ++i) {
    const TPointF p = PlusReadPoint(small), size = PlusReadPoint(small);
    const TRectF r = FPlusTransform.TransformRect({p.X, p.Y, p.X + size.X, p.Y + size.Y});
    TFastString& b = *FBody;
    b.Add(u"<rect x=\"").Add(PlusNumber(r.Left)).Add(u"\" y=\"").Add(PlusNumber(r.Top));
    b.Add(u"\" width=\"").Add(PlusNumber(double(r.Right) - r.Left)).Add(u"\" height=\"");
    b.Add(PlusNumber(double(r.Bottom) - r.Top));
    b.Add(AFill ? u"\"  fill=\"" : u"\"  stroke=\"").Add(color).Add(AFill ? u"\"/>" : u"\" fill=\"none\"/>");
  }
}

namespace {

// The path element of EMF+ fills.
void PlusWritePath(TFastString& B, bool ASlanted, Cardinal AColor, const THtSVGWriter& AData) {
  // Crisp edges turn smoothing off, which would leave slanted edges jagged, so they are asked for
  // only when the caller found none.
  B.Add(u"<path ");
  if (!ASlanted) B.Add(u"style=\"shape-rendering: crispEdges\" ");
  B.Add(u"fill=\"").Add(ColorToHTML(AColor)).Add(u"\" d=\"").Add(AData.AsString()).Add(u"\"/>");
}

}  // namespace

void THtEMFImage::PlusFillPolygon(Word AFlags, Int64 ARecordEnd) {
  ReadU32();  // data size
  const Cardinal brush = ReadU32();
  const bool small = AFlags & 0x4000;
  Int64 count = ReadU32();
  count = std::min(count, std::max<Int64>(0, ARecordEnd - FPos) / (small ? 4 : 8));
  if (count == 0) return;
  THtSVGWriter w(4096);
  bool slanted = false;
  TPointF prev = PlusPoint(PlusReadPoint(small));
  w.Move(prev.X, prev.Y);
  for (Int64 i = 1; i < count; ++i) {
    const TPointF p = PlusPoint(PlusReadPoint(small));
    // An edge is slanted when both coordinates change, judged after the transform: (0, 0) to (10,
    // 0) is not, (10, 0) to (12, 5) is.
    if (p.X != prev.X && p.Y != prev.Y) slanted = true;
    w.LineTo(p.X, p.Y);
    prev = p;
  }
  w.Z();
  PlusWritePath(*FBody, slanted, PlusFillColor(AFlags, brush), w);
}

void THtEMFImage::PlusFillPath(Word AFlags) {
  ReadU32();  // data size
  const Cardinal brush = ReadU32();
  const TBytes& d = PlusEntry(AFlags & 0xFF).Data;
  const Cardinal flags = PlusU32(d, 8);
  const size_t unit = flags & 0x20000 ? 8 : flags & 0x4000 ? 4 : 8;
  // The point count is held to the object's data: points, then a type byte each.
  const size_t count = std::min<size_t>(PlusU32(d, 4), d.size() > 12 ? (d.size() - 12) / (unit + 1) : 0);
  if (count == 0) return;
  // For relative points each call adds to ARel, so every index has to be asked for exactly once,
  // in rising order from 0.
  const auto point = [&](size_t i, TPointF& ARel) {
    const size_t at = 12 + i * unit;
    if (flags & 0x20000) {
      // Relative points, each added to the one before.
      ARel.X += Single(Integer(PlusU32(d, at)));
      ARel.Y += Single(Integer(PlusU32(d, at + 4)));
      return ARel;
    }
    if (flags & 0x4000) {
      const Cardinal v = PlusU32(d, at);
      return TPointF{Single(SmallInt(v & 0xFFFF)), Single(SmallInt(v >> 16))};
    }
    return TPointF{PlusSingle(d, at), PlusSingle(d, at + 4)};
  };
  // The type bytes follow the held count of points. Ten points of 4 bytes end at 52 and their
  // types fill 52 to 61, so d[types + i] stays inside the data.
  const size_t types = 12 + count * unit;
  TPointF rel;
  THtSVGWriter w(4096);
  FSlanted = false;
  TPointF prev = PlusPoint(point(0, rel));
  w.Move(prev.X, prev.Y);
  if (d[types] & 0x80) w.Z();
  for (size_t i = 1; i < count; ++i) {
    const TPointF p = PlusPoint(point(i, rel));
    const Byte t = d[types + i];
    // The low four bits give the kind of point, where 0 starts a new figure and draws no edge, so
    // it leaves FSlanted alone. Bit 0x80 closes the figure.
    if ((t & 0x0F) == 0) {
      w.Move(p.X, p.Y);
    } else {
      if (p.X != prev.X && p.Y != prev.Y) FSlanted = true;
      w.LineTo(p.X, p.Y);
    }
    if (t & 0x80) w.Z();
    prev = p;
  }
  w.Z();
  PlusWritePath(*FBody, FSlanted, PlusFillColor(AFlags, brush), w);
}

void THtEMFImage::PlusFillEllipse(Word AFlags) {
  ReadU32();  // data size
  const Cardinal brush = ReadU32();
  const bool small = AFlags & 0x4000;
  const TPointF p = PlusReadPoint(small), size = PlusReadPoint(small);
  // Opposite corners go through the transform, and centre and radii come from the result. At (10,
  // 20) with size (40, 20) and an identity transform, the centre is (30, 30) and the radii are 20
  // and 10.
  const TPointF a = PlusPoint(p), c = PlusPoint({p.X + size.X, p.Y + size.Y});
  const double dx = double(c.X) - a.X, dy = double(c.Y) - a.Y;
  TFastString& b = *FBody;
  b.Add(u"<ellipse cx=\"").Add(PlusNumber(a.X + dx / 2)).Add(u"\" cy=\"").Add(PlusNumber(a.Y + dy / 2));
  b.Add(u"\" rx=\"").Add(PlusNumber(dx / 2)).Add(u"\" ry=\"").Add(PlusNumber(dy / 2));
  b.Add(u"\" fill=\"").Add(ColorToHTML(PlusFillColor(AFlags, brush))).Add(u"\"/>");
}

void THtEMFImage::PlusDrawImage(Word AFlags, bool APoints) {
  const Integer id = AFlags & 0xFF;
  if (size_t(id) >= FPlusObjects.size()) return;
  const TEmfPlusObject& o = FPlusObjects[size_t(id)];
  ReadU32();  // data size
  FPos += 8 + 16;  // image attributes, source unit and rectangle
  // NaN and infinities from the record's floats must not reach the conversion.
  const auto round = [](double V) { return Int64(ClampEmfCoord(V)); };
  Int64 x, y, w, h;
  if (!APoints) {
    const TPointF p = PlusReadPoint(AFlags & 0x4000), s = PlusReadPoint(AFlags & 0x4000);
    x = round(p.X);
    y = round(p.Y);
    w = round(s.X);
    h = round(s.Y);
  } else {
    ReadU32();  // the point count: three points are read
    TPointF p[3];
    for (TPointF& q : p) {
      q = PlusReadPoint(AFlags & 0x0800 || AFlags & 0x4000);
      if (!(AFlags & 0x0800) && !(AFlags & 0x4000)) q = {Single(round(q.X)), Single(round(q.Y))};
    }
    TRectF r{p[0].X, p[0].Y, p[1].X, p[2].Y};
    // Here the second and third points are offsets from the first: (10, 10), (50, 0) and (0, 30)
    // give the box from (10, 10) to (60, 40).
    if (AFlags & 0x0800) r = {p[0].X, p[0].Y, p[0].X + p[1].X, p[0].Y + p[2].Y};
    r = FPlusTransform.TransformRect(r);
    x = round(r.Left);
    y = round(r.Top);
    w = round(double(r.Right) - r.Left);
    h = round(double(r.Bottom) - r.Top);
    if (!o.Text.empty()) {
      // Many records can draw one stored picture, each copying its whole text, so the budget is
      // asked first.
      if (!TakeOutputBudget(Int64(o.Text.size()))) return;
      // The nested document becomes a group placed and scaled into the box.
      const size_t close = o.Text.find(u'>');
      const size_t end = o.Text.rfind(u"</svg>");
      if (close == String::npos || end == String::npos || o.Text.compare(0, 4, u"<svg") != 0) return;
      String head = o.Text.substr(4, close - 4);
      const StringView svgNs = u" xmlns=\"http://www.w3.org/2000/svg\"";
      const size_t ns = head.find(svgNs);
      if (ns != String::npos) head.replace(ns, svgNs.size(), u" xmlns=\"\"");
      Int64 width = 0;
      const size_t wa = head.find(u" width=\"");
      if (wa != String::npos) width = StrToInt64Def(head.substr(wa + 8, head.find(u'"', wa + 8) - wa - 8), 0);
      // A nested picture without a width is not scaled.
      const double s = width != 0 ? (double(r.Right) - r.Left) / double(width) : 1;
      // The factor comes from the widths and serves both axes, which keeps the picture's
      // proportions: a width of 200 in a box 100 wide gives 0.5.
      const String scale = FloatToStrDot(s, 4);
      TFastString& b = *FBody;
      b.Add(u"<g").Add(head).Add(u" transform=\"translate(").Add(IntToStr(x)).Add(u", ").Add(IntToStr(y));
      b.Add(u") scale(").Add(scale).Add(u", ").Add(scale).Add(u")\">");
      b.Add(StringView(o.Text).substr(close + 1, end - close - 1)).Add(u"</g>");
      return;
    }
  }
  if (!o.Text.empty() || o.Data.empty()) return;
  const String data = EncodeXMLAttr(BytesToBase64(o.Data));
  if (!TakeOutputBudget(Int64(data.size()))) return;
  FUsesXLink = true;
  TFastString& b = *FBody;
  b.Add(u"<image x=\"").Add(IntToStr(x)).Add(u"\" y=\"").Add(IntToStr(y)).Add(u"\" width=\"").Add(IntToStr(w));
  b.Add(u"\" height=\"").Add(IntToStr(h)).Add(u"\" xlink:href=\"data:image/PNG;base64,").Add(data).Add(u"\"/>");
}

void THtEMFImage::PlusDrawString(Word AFlags, Int64 ARecordEnd) {
  ReadU32();  // data size
  const Cardinal brush = ReadU32();
  ReadU32();  // string format
  Int64 count = ReadU32();
  const TPointF at = PlusReadPoint(false);
  PlusReadPoint(false);  // the layout size is not applied
  count = std::min(count, std::max<Int64>(0, ARecordEnd - FPos) / 2);
  String text;
  for (Int64 i = 0; i < count; ++i) text += Char(ReadU16());
  const TEmfPlusObject& font = PlusEntry(AFlags & 0xFF);
  const TPointF p = PlusPoint(at);
  const Cardinal color = AFlags & 0x8000 ? brush : 0;
  String style;
  const Byte fs = font.FontStyle();
  if (fs & 1) style += u"font-weight:bold;";
  if (fs & 2) style += u"font-style:italic;";
  if (fs & 4) style += u"text-decoration:underline;";
  if (fs & 8) style += u"text-decoration:line-through;";
  style += u"fill:" + ColorToHTML(color) + u";font-size: " + FloatToStrDot(font.FontSize(), 2) + u"px;";
  // The family as an escaped CSS string, through the state's face name writer.
  const String saved = std::move(FState.FontName);
  FState.FontName = font.FontFamily();
  style += FontFamilyCSS(u"font-family:");
  // WriteEMFText takes its face name from the same state, so the name has to be back before the
  // next EMF text record.
  FState.FontName = saved;
  TFastString& b = *FBody;
  b.Add(u"<text x=\"").Add(IntToStr(ClampEmfCoord(p.X)));
  b.Add(u"\" y=\"").Add(IntToStr(ClampEmfCoord(p.Y))).Add(u"\" ");
  b.Add(u" style=\"").Add(EncodeXMLAttr(style)).Add(u"\">").Add(EncodeXMLText(text)).Add(u"</text>");
}

void THtEMFImage::PlusTransform(Word AType, Word AFlags) {
  ReadU32();  // data size
  THtMatrixData m;
  if (AType == 0x402E) {
    // Read before the call, because C++ does not fix the order in which arguments are evaluated.
    const Single sx = ReadSingle();
    m.Init(sx, 0, 0, ReadSingle(), 0, 0);
  } else {
    Single v[6];
    for (Single& x : v) x = ReadSingle();
    m.Init(v[0], v[1], v[2], v[3], v[4], v[5]);
  }
  m.UpdateFlags();
  if (AType == 0x402A) {
    FPlusTransform = m;
  } else if (AFlags & 0x2000) {
    FPlusTransform.Multiply(m);  // the record's matrix first
  } else {
    m.Multiply(FPlusTransform);  // the record's matrix after the present one
    FPlusTransform = m;
  }
}

// Expects the read position at the record's data size field, which the handlers read first. They
// may stop short of the record's end or return before reading, so the caller must not take the
// position left behind as the start of the next record.
void THtEMFImage::PlayEMFPlusRecord(Word AType, Word AFlags, Int64 ARecordEnd) {
  switch (AType) {
    case 0x4008:
      PlusObject(AFlags, ARecordEnd);
      break;
    case 0x400A:
    case 0x400B:
      PlusRects(AType == 0x400A, AFlags, ARecordEnd);
      break;
    case 0x400C:
      PlusFillPolygon(AFlags, ARecordEnd);
      break;
    case 0x400E:
      PlusFillEllipse(AFlags);
      break;
    case 0x4014:
      PlusFillPath(AFlags);
      break;
    case 0x401A:
    case 0x401B:
      PlusDrawImage(AFlags, AType == 0x401B);
      break;
    case 0x401C:
      PlusDrawString(AFlags, ARecordEnd);
      break;
    case 0x402A:
    case 0x402C:
    case 0x402E:
      PlusTransform(AType, AFlags);
      break;
    case 0x402B:
      FPlusTransform = IdentityMatrix();
      break;
    default:
      // The page transform, outlines, clipping, containers and the rest change
      // nothing drawn here.
      break;
  }
}
