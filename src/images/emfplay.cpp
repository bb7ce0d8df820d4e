// The EMF record handlers of the metafile converter: state, objects,
// transforms, path brackets and shapes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/colormath.h"
#include "gdi/emfrecords.h"
#include "images/emfimage.h"
#include "rtl/sysutils.h"

namespace {

// Shapes and pictures, left out of a text-only conversion.
bool EmfShapeRecord(Cardinal AType) {
  switch (AType) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
    case EMR_ROUNDRECT:
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_LINETO:
    case EMR_ARCTO:
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
    case EMR_GRADIENTFILL:
      return true;
    default:
      return false;
  }
}

// The test relies on the 16-bit point records being numbered without a gap from EMR_POLYBEZIER16
// to EMR_POLYPOLYGON16. Their points take 4 bytes instead of 8, which the count limits of the
// handlers depend on.
bool EmfPoints16(Cardinal AType) { return AType >= EMR_POLYBEZIER16 && AType <= EMR_POLYPOLYGON16; }

// A colour arrives as 0x00BBGGRR and is kept as ARGB: red, 0x000000FF, becomes 0xFFFF0000. The
// alpha must be set because 0 means no pen or brush, and black would otherwise vanish.
Cardinal EmfPenColor(Cardinal AColorRef) { return SwapRedBlue(AColorRef) | 0xFF000000u; }

}  // namespace

// Expects the reading position just after the 8-byte record header. Handlers that read a list of
// points or dashes also take the record's end, to hold the stored count to it.
void THtEMFImage::PlayEMFRecord(Cardinal AType, Int64 ARecordEnd) {
  if (FTextOnly && EmfShapeRecord(AType)) return;
  switch (AType) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIER16:
    case EMR_POLYBEZIERTO16:
      EMFPolyBezier(AType, ARecordEnd);
      break;
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYLINETO:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYLINETO16:
      EMFPolyline(AType, ARecordEnd);
      break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
      EMFPolyPolyline(AType, ARecordEnd);
      break;
    // The window and viewport records leave the pending path alone: its points were mapped when
    // they were read, so a new mapping affects only later ones.
    case EMR_SETWINDOWEXTEX:
      FState.WindowExt = ReadPoint();
      break;
    case EMR_SETWINDOWORGEX:
      FState.WindowOrg = ReadPoint();
      break;
    case EMR_SETVIEWPORTEXTEX:
      FState.ViewportExt = ReadPoint();
      break;
    case EMR_SETVIEWPORTORGEX:
      FState.ViewportOrg = ReadPoint();
      break;
    case EMR_SETMAPMODE:
      FState.MapMode = ReadU32();
      break;
    case EMR_SETBKMODE:
      FState.BkMode = ReadU32();
      break;
    case EMR_SETPOLYFILLMODE: {
      const Cardinal mode = ReadU32();
      // 1 is the alternate rule and 2 the winding rule; with another value the rule in force
      // stays.
      if (mode == 1 || mode == 2) FState.Winding = mode == 2;
      break;
    }
    case EMR_SETTEXTALIGN:
      EMFSetTextAlign();
      break;
    case EMR_SETTEXTCOLOR: {
      const Cardinal c = ReadU32();
      FState.TextColor = c == 0x1FFFFFFF ? 0 : c;
      break;
    }
    case EMR_SETBKCOLOR:
      FState.BkColor = ReadU32();
      break;
    case EMR_MOVETOEX: {
      const TPoint p = ReadPoint();
      const TPoint t = TransformPoint(p.X, p.Y);
      EnsurePath().Move(Single(t.X), Single(t.Y));
      break;
    }
    case EMR_SAVEDC:
      PushState();
      break;
    case EMR_RESTOREDC:
      PopState();
      break;
    case EMR_SETWORLDTRANSFORM:
      FlushPath(true, true);
      EMFModifyWorldTransform(true);
      break;
    case EMR_MODIFYWORLDTRANSFORM:
      FlushPath(true, true);
      EMFModifyWorldTransform(false);
      break;
    case EMR_SELECTOBJECT: {
      // The pending lines are written before the selection can replace the pen in the state. They
      // are only stroked, so open lines gain no fill.
      FlushPath(true, false);
      SelectObject(ReadI32());
      break;
    }
    case EMR_CREATEPEN:
      EMFCreatePen();
      break;
    case EMR_CREATEBRUSHINDIRECT:
      EMFCreateBrush();
      break;
    case EMR_ELLIPSE:
      EMFEllipse();
      break;
    case EMR_RECTANGLE:
    case EMR_ROUNDRECT:
      EMFRectangle(AType == EMR_ROUNDRECT);
      break;
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
      EMFArc(AType);
      break;
    case EMR_LINETO: {
      const TPoint p = ReadPoint();
      const TPoint t = TransformPoint(p.X, p.Y);
      EnsurePath().LineTo(Single(t.X), Single(t.Y));
      break;
    }
    case EMR_SETARCDIRECTION:
      FState.ArcDirection = ReadU32();
      break;
    case EMR_BEGINPATH:
      // Earlier lines go out first so that the bracket starts with a path of its own. While
      // FInPath is set, EMFPolyline and EMFPolyBezier leave their figures pending.
      FlushPath(true, true);
      EnsurePath();
      FInPath = true;
      break;
    case EMR_ENDPATH:
      // Only the flag is cleared. The gathered path stays in FPath for the fill or stroke record
      // that follows the bracket.
      FInPath = false;
      break;
    case EMR_CLOSEFIGURE:
      if (FPath) FPath->Z();
      break;
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
      // The last figure is closed before the path is written, so that a stroke also covers its
      // closing edge. EMR_STROKEPATH leaves it open.
      if (FPath) FPath->Z();
      FlushPath(AType == EMR_STROKEANDFILLPATH, true);
      break;
    case EMR_STROKEPATH:
      FlushPath(true, false);
      break;
    case EMR_COMMENT:
      EMFComment(ARecordEnd);
      break;
    case EMR_EXTCREATEFONTINDIRECTW:
      EMFCreateFont();
      break;
    case EMR_EXTCREATEPEN:
      EMFExtCreatePen(ARecordEnd);
      break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      // FPos - 8 is the record's start, from which offsets inside the record count. It holds only
      // while nothing after the header has been read.
      EMFExtTextOut(AType == EMR_EXTTEXTOUTW, FPos - 8, ARecordEnd);
      break;
    case EMR_SMALLTEXTOUT:
      EMFSmallTextOut(ARecordEnd);
      break;
    case EMR_GRADIENTFILL:
      EMFGradientFill(ARecordEnd);
      break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
      EMFBitBlt(AType == EMR_STRETCHBLT, FPos - 8, ARecordEnd);
      break;
    case EMR_STRETCHDIBITS:
      EMFStretchDIBits(FPos - 8, ARecordEnd);
      break;
    default:
      // Brush origin, clipping, layout and the records of text and pictures
      // change nothing drawn here.
      break;
  }
}

// ---- Objects ----

Integer THtEMFImage::EMFObjectIndex(Cardinal N) const {
  // With an FHandleCount of 3, the numbers 1 to 3 give entries 0 to 2. Number 0, number 4 and a
  // stock number such as 0x80000000 give -1, and the create handlers then ignore the record.
  if (N < 1 || N > Cardinal(FHandleCount)) return -1;
  return Integer(N - 1);
}

void THtEMFImage::EMFCreatePen() {
  const Integer idx = EMFObjectIndex(ReadU32());
  if (idx < 0) return;
  TEMFObject& o = GetObject(idx);
  const Cardinal style = ReadU32();
  const Integer width = ReadI32();
  ReadI32();  // the y of the width is not used
  o.Kind = eokPen;
  o.PenHatch = EMF_HS_SOLID;
  o.PenColor = EmfPenColor(ReadU32());
  // A negative width makes a pen that draws nothing. Kind and colour are already set, so the entry
  // still counts as a pen when selected.
  if (width < 0) {
    o.PenStyle = EMF_PS_NULL;
    return;
  }
  // Width 0 means the thinnest line, not an invisible one, so it is raised to 1.
  o.PenWidth = Single(std::max(width, 1));
  // Only styles 0 to 5 are kept; a higher one, such as 6 (PS_INSIDEFRAME), is drawn solid.
  o.PenStyle = style <= 5 ? Byte(style) : EMF_PS_SOLID;
}

void THtEMFImage::EMFExtCreatePen(Int64 ARecordEnd) {
  const Integer idx = EMFObjectIndex(ReadU32());
  if (idx < 0) return;
  TEMFObject& o = GetObject(idx);
  FPos += 16;  // the pattern bitmap's offsets and sizes
  const Cardinal style = ReadU32();
  const Integer width = ReadI32();
  const Cardinal brushStyle = ReadU32();
  const Cardinal color = ReadU32();
  const Integer hatch = ReadI32();
  const Cardinal entries = ReadU32();
  o.Kind = eokPen;
  o.PenColor = EmfPenColor(color);
  // An object number can be used again, so the dashes of its former pen must go before the early
  // return below.
  o.PenDashes.clear();
  if (width < 0) {
    o.PenStyle = EMF_PS_NULL;
    return;
  }
  o.PenWidth = Single(width);
  // With a width of 20, style 0x10000 (geometric, solid) is converted by UnitsToPixels, style 0
  // (cosmetic, solid) becomes 1, and style 1 (cosmetic, dashed) keeps 20.
  if (style & 0x10000) o.PenWidth = UnitsToPixels(o.PenWidth);  // PS_GEOMETRIC
  if ((style & 0x10007) == 0) o.PenWidth = 1;                    // cosmetic and solid
  // The low three bits can also give 6 or 7, which are stored as solid. For 7 the pattern comes
  // from PenDashes instead.
  o.PenStyle = (style & 7) <= 5 ? Byte(style & 7) : EMF_PS_SOLID;
  // The hatch field has a meaning only for brush style 2 (BS_HATCHED); otherwise it is ignored.
  o.PenHatch = brushStyle == 2 ? hatch : EMF_HS_SOLID;
  if ((style & 7) == 7) {
    // PS_USERSTYLE: the dash and gap lengths follow, held to the record (a
    // geometric pen's in logical units, a cosmetic one's in pixels).
    constexpr Cardinal kMaxDashes = 64;
    Single sum = 0;
    // Each length takes 4 bytes and must fit completely: with 10 bytes left and 5 entries
    // announced, two are read.
    for (Cardinal i = 0; i < std::min(entries, kMaxDashes) && FPos + 4 <= std::min(ARecordEnd, FSize); ++i) {
      const Single d = Single(ReadU32());
      o.PenDashes.push_back(style & 0x10000 ? UnitsToPixels(d) : d);
      sum += o.PenDashes.back();
    }
    // A pattern whose lengths are all zero cannot be drawn, so the pen falls back to a solid line.
    // The negated comparison also catches NaN.
    if (!(sum > 0) || !std::isfinite(sum)) o.PenDashes.clear();
  }
}

void THtEMFImage::EMFCreateBrush() {
  const Integer idx = EMFObjectIndex(ReadU32());
  if (idx < 0) return;
  TEMFObject& o = GetObject(idx);
  const Cardinal style = ReadU32();
  const Cardinal color = ReadU32();
  const Integer hatch = ReadI32();
  o.Kind = eokBrush;
  o.BrushHatch = EMF_HS_SOLID;
  o.BrushColor = EmfPenColor(color);
  // The colour helper has set the alpha, so no brush has to be put back to 0 explicitly.
  if (style == 1) o.BrushColor = 0;  // BS_NULL
  if (style == 2) o.BrushHatch = hatch;
}

void THtEMFImage::EMFCreateFont() {
  const Integer idx = EMFObjectIndex(ReadU32());
  if (idx < 0) return;
  TEMFObject& o = GetObject(idx);
  const Integer height = ReadI32();
  ReadI32();  // width
  ReadI32();  // escapement
  const Integer orientation = ReadI32();
  const Integer weight = ReadI32();
  const Byte italic = ReadU8(), underline = ReadU8(), strikeOut = ReadU8();
  FPos += 5;  // charset, precisions, quality, pitch and family
  String name;
  // The name field holds at most 32 UTF-16 units and need not end in a zero, so the count ends the
  // loop as well.
  for (Integer i = 0; i < 32; ++i) {
    const Char c = Char(ReadU16());
    if (c == 0) break;
    name += c;
  }
  o.Kind = eokFont;
  o.FontName = std::move(name);
  // The sign of a font height only tells cell height from character height, and only the size is
  // kept. Going through double lets the lowest 32-bit value change sign without overflow.
  o.FontHeight = Single(std::fabs(double(height)));
  o.FontCharset = 1;
  // 400 is the regular weight, so anything heavier counts as bold, 500 included.
  o.FontStyle = Byte((weight > 400 ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strikeOut ? 8 : 0));
  // The orientation is in tenths of a degree: 900 gives 90.
  o.TextAngle = Single(orientation / 10.0);
}

void THtEMFImage::EMFSetTextAlign() {
  const Cardinal mode = ReadU32();
  // Baseline (0x18) contains the bottom bit (0x08), so both bits must be tested first, or baseline
  // text would be taken for bottom-aligned.
  if ((mode & 0x18) == 0x18)
    FState.TextVAlign = etvBaseline;
  else if (mode & 0x08)
    FState.TextVAlign = etvBottom;
  else
    FState.TextVAlign = etvTop;
  // The same holds here: centre (0x06) contains the bit of right (0x02).
  if ((mode & 0x06) == 0x06)
    FState.TextHAlign = ethCenter;
  else if (mode & 0x02)
    FState.TextHAlign = ethRight;
  else
    FState.TextHAlign = ethLeft;
}

void THtEMFImage::EMFModifyWorldTransform(bool ASet) {
  // The matrix comes before the mode in the record, so it is read even when the mode then ignores
  // it.
  const THtMatrixData x = ReadXForm();
  if (ASet) {
    FState.WorldTransform = x;
    return;
  }
  THtMatrixData& w = FState.WorldTransform;
  // The order of the product matters. With a current shift by 10 and a record that scales by 2,
  // the coordinate 5 becomes 20 under mode 2 (scaled, then shifted) and 30 under mode 3 (shifted,
  // then scaled).
  switch (ReadU32()) {
    case 1:  // MWT_IDENTITY
      w.Reset();
      break;
    case 2:  // MWT_LEFTMULTIPLY: the record's transform first
      w.Multiply(x);
      break;
    case 3: {  // MWT_RIGHTMULTIPLY: the record's transform last
      THtMatrixData r = x;
      r.Multiply(w);
      w = r;
      break;
    }
    default:
      w = x;
      break;
  }
}

// ---- Lines and curves ----

TPoint THtEMFImage::ReadMappedPoint(bool ASmall) {
  if (ASmall) {
    // x is read in a statement of its own because C++ does not fix the order in which arguments
    // are evaluated; two reads in one call could swap x and y.
    const Integer x = ReadI16();
    return TransformPoint(x, ReadI16());
  }
  const Integer x = ReadI32();
  return TransformPoint(x, ReadI32());
}

void THtEMFImage::LineToSlanted(const TPoint& From, const TPoint& To) {
  // The points are compared after mapping, so the sides of a rotated box count as slanted. FPath
  // must exist already; the callers open it with the figure's first point.
  if (From.X != To.X && From.Y != To.Y) FSlanted = true;
  FPath->LineTo(Single(To.X), Single(To.Y));
}

// ACount must be at least 1 and already held to the record: the first point is read without a
// test.
void THtEMFImage::AddFigure(Int64 ACount, bool ASmall) {
  TPoint prev = ReadMappedPoint(ASmall);
  EnsurePath().Move(Single(prev.X), Single(prev.Y));
  for (Int64 i = 1; i < ACount; ++i) {
    const TPoint p = ReadMappedPoint(ASmall);
    LineToSlanted(prev, p);
    prev = p;
  }
}

void THtEMFImage::EMFPolyline(Cardinal AType, Int64 ARecordEnd) {
  const bool small = EmfPoints16(AType);
  FPos += 16;  // bounds
  Int64 count = ReadU32();
  // The stored count is held to the points that fit: with 20 bytes left, a claim of 1000 becomes 5
  // small points or 2 large ones. The lower limit of 0 covers a record that ends before its
  // points.
  count = std::min(count, std::max<Int64>(0, ARecordEnd - FPos) / (small ? 4 : 8));
  if (count == 0) return;
  const bool lineTo = AType == EMR_POLYLINETO || AType == EMR_POLYLINETO16;
  const bool polygon = AType == EMR_POLYGON || AType == EMR_POLYGON16;
  TPoint prev = ReadMappedPoint(small);
  // A line-to record continues the pending path with its first point. Without a path there is
  // nothing to continue, and that point becomes the opening move.
  if (FPath && lineTo) {
    FPath->LineTo(Single(prev.X), Single(prev.Y));
  } else {
    EnsurePath().Move(Single(prev.X), Single(prev.Y));
  }
  for (Int64 i = 1; i < count; ++i) {
    const TPoint p = ReadMappedPoint(small);
    LineToSlanted(prev, p);
    prev = p;
  }
  if (polygon) FPath->Z();
  // Inside a path bracket the figure waits for the bracket's fill or stroke record. Outside it is
  // written at once, filled only if it is a polygon.
  if (!FInPath) FlushPath(true, polygon);
}

void THtEMFImage::EMFPolyPolyline(Cardinal AType, Int64 ARecordEnd) {
  const bool small = EmfPoints16(AType);
  const bool polygon = AType == EMR_POLYPOLYGON || AType == EMR_POLYPOLYGON16;
  FPos += 16;  // bounds
  Int64 polys = ReadU32();
  ReadU32();  // the total, recounted from the polylines
  // Each polyline needs a 4-byte count, so this limit also bounds the vector allocated next.
  polys = std::min(polys, std::max<Int64>(0, ARecordEnd - FPos) / 4);
  std::vector<Cardinal> counts(static_cast<size_t>(polys));
  for (Cardinal& c : counts) c = ReadU32();
  Int64 left = std::max<Int64>(0, ARecordEnd - FPos) / (small ? 4 : 8);
  for (Cardinal c : counts) {
    // All figures draw on one supply of points: with 6 left, the counts 4, 4 and 2 give figures of
    // 4, 2 and 0 points. An empty one is skipped, since AddFigure would read a point regardless.
    const Int64 n = std::min<Int64>(c, left);
    left -= n;
    if (n == 0) continue;
    AddFigure(n, small);
    if (polygon) FPath->Z();
  }
  // The figures go out as one path, so that the fill rule applies across them and an inner polygon
  // can cut a hole.
  FlushPath(true, polygon);
}

void THtEMFImage::EMFPolyBezier(Cardinal AType, Int64 ARecordEnd) {
  const bool small = EmfPoints16(AType);
  FPos += 16;  // bounds
  Int64 count = ReadU32();
  count = std::min(count, std::max<Int64>(0, ARecordEnd - FPos) / (small ? 4 : 8));
  if (count == 0) return;
  THtSVGWriter& w = EnsurePath();
  const bool to = AType == EMR_POLYBEZIERTO || AType == EMR_POLYBEZIERTO16;
  Int64 i = 0;
  if (!to) {
    // The start point is read even when the path already has data, to bring the reading position
    // to the first control point.
    const TPoint p0 = ReadMappedPoint(small);
    if (w.Empty()) w.Move(Single(p0.X), Single(p0.Y));
    i = 1;
  } else if (w.Empty()) {
    // The first control point is read again as the first of its group.
    const Int64 at = FPos;
    const TPoint p0 = ReadMappedPoint(small);
    w.Move(Single(p0.X), Single(p0.Y));
    FPos = at;
  }
  // Each curve takes two control points and an end point. Of 9 points in a POLYBEZIER record, the
  // first is the start, six make two curves and the last two are left unused.
  for (; i + 3 <= count; i += 3) {
    const TPoint a = ReadMappedPoint(small), b = ReadMappedPoint(small), c = ReadMappedPoint(small);
    w.AddChar(u'C').FS(Single(a.X)).FS(Single(a.Y)).AddChar(u',').FS(Single(b.X)).FS(Single(b.Y));
    w.AddChar(u',').FS(Single(c.X)).FS(Single(c.Y));
  }
  FSlanted = true;
  if (!FInPath) FlushPath(true, false);
}

// ---- Boxes and arcs ----

void THtEMFImage::EMFRectangle(bool ARound) {
  // The box goes straight into the body, and SVG paints in document order, so pending lines must
  // be written first to stay beneath it.
  FlushPath(true, true);
  const TRect box = ReadBox();
  String prefix = u"<rect ";
  if (ARound) {
    const Integer cw = ReadI32();
    const Integer ch = ReadI32();
    prefix += u"rx=\"" + IntToStr(cw) + u"\" ry=\"" + IntToStr(ch) + u"\" ";
  }
  WriteBox(box, false, prefix + u" ");
}

void THtEMFImage::EMFEllipse() {
  FlushPath(true, true);
  WriteBox(ReadBox(), true, {});
}

void THtEMFImage::WriteBox(const TRect& ABox, bool AEllipse, StringView APrefix) {
  const TPoint p1 = TransformPoint(ABox.Left, ABox.Top);
  const TPoint p2 = TransformPoint(ABox.Right, ABox.Bottom);
  TFastString& b = *FBody;
  if (AEllipse) {
    // Corners (10,20) and (50,0) give the centre (30,10) and the radii 20 and 10. The differences
    // are taken in double because two clamped coordinates can lie further apart than 32 bits hold.
    const double dx = double(p2.X) - p1.X, dy = double(p2.Y) - p1.Y;
    b.Add(Format(u"<ellipse cx=\"%f\" cy=\"%f\" rx=\"%f\" ry=\"%f\"  ",
                 {p1.X + dx / 2, p1.Y + dy / 2, std::fabs(dx) / 2, std::fabs(dy) / 2}));
  } else {
    // A mapping that flips an axis gives the corners in reverse: the box is
    // written from its smaller corner, as a negative size draws nothing.
    Int64 x = p1.X, y = p1.Y, w = Int64(p2.X) - p1.X, h = Int64(p2.Y) - p1.Y;
    // With p1.X at 50 and p2.X at 10, w is -40; the box then starts at 10 with a width of 40.
    if (w < 0) {
      x = p2.X;
      w = -w;
    }
    if (h < 0) {
      y = p2.Y;
      h = -h;
    }
    b.Add(APrefix).Add(u"x=\"").Add(IntToStr(x)).Add(u"\" y=\"").Add(IntToStr(y));
    b.Add(u"\" width=\"").Add(IntToStr(w)).Add(u"\" height=\"").Add(IntToStr(h)).Add(u"\" ");
  }
  b.Add(ShapeStroke()).Add(u" fill=\"").Add(BrushColorText()).Add(u"\"/>");
}

// The arc of the box's ellipse from the ray through S to the ray through E (all
// logical), in the drawing direction, after a move (AOpen) or a line to its
// start. A zero sweep is the whole ellipse, drawn as two halves.
void THtEMFImage::AddArc(const TRect& ABox, const TPoint& S, const TPoint& E, bool AOpen) {
  const TPoint p1 = TransformPoint(ABox.Left, ABox.Top), p2 = TransformPoint(ABox.Right, ABox.Bottom);
  const double cx = (double(p1.X) + p2.X) / 2, cy = (double(p1.Y) + p2.Y) / 2;
  const double rx = std::fabs(double(p2.X) - p1.X) / 2, ry = std::fabs(double(p2.Y) - p1.Y) / 2;
  // The direction is the page's: a mapping that flips one axis turns it round.
  bool clockwise = FState.ArcDirection == 2;
  // The product is negative when exactly one axis is flipped. Two flips amount to a half turn,
  // which keeps the direction.
  if ((double(p2.X) - p1.X) * (double(p2.Y) - p1.Y) < 0) clockwise = !clockwise;
  // This is the ellipse's parameter, not the plain angle of the ray. With radii 20 and 10, a point
  // offset by (20,10) gives 45 degrees, and the lambda below turns that into (14.1,7.1), which
  // lies on the same ray.
  const auto angle = [&](const TPoint& P) { return std::atan2((P.Y - cy) * rx, (P.X - cx) * ry); };
  const double a0 = angle(TransformPoint(S.X, S.Y)), a1 = angle(TransformPoint(E.X, E.Y));
  const auto at = [&](double A) { return TPointF{Single(cx + rx * std::cos(A)), Single(cy + ry * std::sin(A))}; };
  const TPointF from = at(a0), to = at(a1);
  THtSVGWriter& w = *FPath;
  if (AOpen)
    w.Move(from.X, from.Y);
  else
    w.LineTo(from.X, from.Y);
  // A box without width or height has no ellipse, so a straight line joins the two points.
  if (rx == 0 || ry == 0) {
    w.LineTo(to.X, to.Y);
    return;
  }
  constexpr double twoPi = 6.283185307179586;
  // Since y grows downwards, angles grow clockwise on the page. From 0 to -90 degrees, the
  // clockwise sweep is -90, raised to 270 below, and the counter-clockwise one is 90.
  double sweep = std::fmod(clockwise ? a1 - a0 : a0 - a1, twoPi);
  if (sweep < 0) sweep += twoPi;
  const Integer flag = clockwise ? 1 : 0;
  // SVG draws nothing for an arc whose ends coincide, so the whole ellipse goes through the
  // opposite point first and the arc below brings it back.
  if (sweep == 0) {
    const TPointF half = at(a0 + (clockwise ? 1 : -1) * twoPi / 2);
    w.Arc(Single(rx), Single(ry), 0, 0, flag, half.X, half.Y);
  }
  // The large-arc flag is needed above half a turn; without it SVG would take the shorter way
  // between the same ends.
  w.Arc(Single(rx), Single(ry), 0, sweep > twoPi / 2 ? 1 : 0, flag, to.X, to.Y);
}

void THtEMFImage::EMFArc(Cardinal AType) {
  const TRect box = ReadBox();
  const TPoint start = ReadPoint();
  const TPoint end = ReadPoint();
  if (AType == EMR_ARC || AType == EMR_ARCTO) {
    // Path data must open with a move: an arc that starts it moves to its start.
    AddArc(box, start, end, EnsurePath().Empty());
    return;
  }
  // Chords and pies are closed shapes with a fill, so they get a path of their own, separated from
  // earlier lines here and written at the end.
  FlushPath(true, true);
  THtSVGWriter& p = EnsurePath();
  if (AType == EMR_PIE) {
    // The apex is the middle of the chord between the two points as given.
    const TPoint s = TransformPoint(start.X, start.Y), e = TransformPoint(end.X, end.Y);
    const Single mx = Single((double(s.X) + e.X) / 2), my = Single((double(s.Y) + e.Y) / 2);
    p.Move(mx, my);
    // Passing false makes AddArc draw the line from the apex to the arc's start, the pie's first
    // edge.
    AddArc(box, start, end, false);
    p.LineTo(mx, my).Z();
  } else {
    AddArc(box, start, end, true);
    // Closing the path draws the chord, from the arc's end straight back to its start.
    p.Z();
  }
  FlushPath(true, true);
}

void THtEMFImage::EMFComment(Int64 ARecordEnd) {
  const Cardinal dataSize = ReadU32();
  const Cardinal id = ReadU32();
  if (id != EMR_COMMENT_EMFPLUS) return;
  // The records are held to the comment, so that no byte is played twice.
  const Int64 length = std::min<Int64>(Int64(dataSize) - 4, ARecordEnd - FPos);
  // The data size includes the 4-byte identifier already read: 20 leaves 16 bytes of records. The
  // 64-bit subtraction makes a size below 4 negative instead of huge, and nothing is played.
  if (length > 0) PlayEMFPlusRecords(length);
}
