/*
 * Turns picture bytes into SVG text by playing them opcode by opcode. Parse copies the rest of the
 * source stream into memory and hands each opcode to DoOpcode, which updates the pen, colours,
 * font and last shape kept in the object or has a drawing method append markup to FBody. Line
 * opcodes leave a path element open and share it, so ClosePath has to come before any other
 * element is written. Finish runs last, because the view box and the clip definitions are known
 * only once the opcodes have been played.
 */
#include "convert/pictimage.h"

#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "convert/pictreader.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "draw/paths.h"
#include "draw/svgwriter.h"
#include "rtl/codepages.h"
#include "rtl/fileutils.h"

VM_IMPLEMENT_CLASS(TPictImage)

namespace {

// QuickDraw's font numbers as the families a browser has.
String PictFamilyOfFont(Word AFont) {
  if (AFont >= 2 && AFont <= 12) return u"Tahoma";
  if (AFont >= 13 && AFont <= 20) return u"Times New Roman";
  if (AFont == 22) return u"Segoe UI";
  // Numbers 0, 1, 21 and everything above 22 end here.
  return u"Arial";
}

String PictNum(Double V) { return FloatToStrDot(V, 2); }

// QuickDraw's arc angles start at twelve o'clock and go clockwise, and they are
// stretched with the rectangle (45 degrees points at its corner); the path's arcs
// take polar angles from three o'clock.
Double PictPolarAngle(Double AQuickDraw, Double AWidth, Double AHeight) {
  const Double t = AQuickDraw * M_PI / 180;
  // The minus sign turns twelve o'clock into a negative y, as SVG's y axis points down: 0 gives
  // -90, returned as 270. In a 200 by 100 rectangle 45 gives atan2(-100, 200), about -26.6,
  // returned as 333.4, the direction of the top right corner.
  const Double a = std::atan2(-AHeight * std::cos(t), AWidth * std::sin(t)) * 180 / M_PI;
  return a < 0 ? a + 360 : a;
}

}  // namespace

TPictImage::TPictImage() = default;
TPictImage::~TPictImage() = default;

String TPictImage::PICTtoSVG(const TBytes& AData, const TRectF& ATarget, const String& AStyle, bool ANoPictures) {
  std::unique_ptr<TPictImage> d(new TPictImage());
  // Set before the stream is loaded, since Finish writes both into the opening tag.
  d->TargetRect = ATarget;
  d->Style = AStyle;
  if (ANoPictures) d->SetImagesEnabled(false);
  std::unique_ptr<TBytesStream> s(new TBytesStream(AData));
  d->LoadFromStream(s.get());
  return d->GetStyledHTML();
}

void TPictImage::LoadFromFile(const String& AFileName) {
  FileName = AFileName;
  ShortFileName = ExtractFileName(AFileName);
  std::unique_ptr<TStream> s(new TFileStream(AFileName, fmOpenRead | fmShareDenyNone));
  // Parse reads from the stream's current position, so this seek is what keeps the file header out
  // of the opcodes.
  s->Seek(512, soBeginning);
  // The object owns FSource unless it is marked external. The new stream is already open here, so
  // an open that raises leaves the old source in place.
  if (!FSourceIsExternal) delete FSource;
  FSource = s.release();
  FSourceIsExternal = false;
  FSourceSize = FSource->Size();
  Parse();
}

// Does nothing while a path is open: the fill and stroke of the first call then hold for
// everything appended until ClosePath.
void TPictImage::OpenPath(Cardinal AFill, bool AStroke) {
  if (FPathOpen) return;
  FBody->Add(u"\r\n<path ");
  if (AFill != 0)
    FBody->Add(u"fill=\"").Color(AFill).Add(u"\" ");
  else
    FBody->Add(u"fill=\"none\" ");
  if (AStroke)
    FBody->Add(u"stroke=\"").Color(FForeColor).Add(u"\" stroke-width=\"").AddInt(FPenV);
  else
    FBody->Add(u"stroke=\"none");
  // The leading quote ends the stroke-width value or the stroke value of "none", whichever was
  // written above.
  FBody->Add(u"\" d=\"");
  FPathOpen = true;
}

void TPictImage::ClosePath() {
  if (!FPathOpen) return;
  FBody->Add(u"\"/>");
  FPathOpen = false;
}

// The path inside the group must be closed before this, as in AddClipPath and Finish, or the tags
// would overlap.
void TPictImage::EndClip() {
  if (!FClipOpen) return;
  FBody->Add(u"</g>");
  FClipOpen = false;
}

// A new clip replaces the one in force instead of nesting in it, so at most one group is open. The
// definition is collected apart from the body and written by Finish; the counter keeps the ids
// distinct (cl1, cl2).
void TPictImage::AddClipPath(const String& APathData) {
  ClosePath();
  EndClip();
  const String id = u"cl" + IntToStr(++FClipCounter);
  FDefinitions += u"<clipPath id=\"" + id + u"\"><path d=\"" + APathData + u"\"/></clipPath>";
  FBody->Add(u"<g clip-path=\"url(#").Add(id).Add(u")\">");
  FClipOpen = true;
}

Cardinal TPictImage::PictVerbFill(Integer AVerb) const {
  // Paint draws in the foreground colour, erase and fill in the background one.
  return AVerb == 1 ? FForeColor : AVerb == 2 || AVerb == 4 ? FBackColor : 0;
}

void TPictImage::DrawShape(Word Op, Integer AKind) {
  ClosePath();
  // The low three bits are the verb: 0x0031 paints a rectangle, 0x0050 frames an oval. DoOpcode
  // has already filtered out verbs above 4.
  const Integer verb = Op & 7;
  if (verb == 3) return;
  const Cardinal fill = PictVerbFill(verb);
  // Only the frame verb has an outline; the others are filled without one.
  const Cardinal stroke = verb == 0 ? FForeColor : 0;
  const Single width = verb == 0 ? Single(FPenV) : 0;
  const TRect& r = FLastRect;
  const Single w = Single(r.Right - r.Left), h = Single(r.Bottom - r.Top);
  switch (AKind) {
    case 0:
      FBody->Rect(r.Left, r.Top, w, h, fill, stroke, width);
      break;
    case 1:
      // The oval size is the corner's diameters, height first.
      FBody->Rect(r.Left, r.Top, w, h, fill, stroke, width, {}, Single(FOvalH) / 2, Single(FOvalV) / 2);
      break;
    case 2:
      FBody->Ellipse(r.Left + w / 2, r.Top + h / 2, w / 2, h / 2, fill, stroke, width);
      break;
  }
}

void TPictImage::DrawPolygon(Integer AVerb, const std::vector<TPoint>& APoly) {
  // The first two entries are the bounding box, so the vertices start at index 2 in both loops
  // below.
  if (APoly.size() < 2) return;
  // Painting in opaque black, the initial foreground colour, draws no shape: the polygon becomes
  // the clip for what follows.
  if (AVerb == 1 && FForeColor == 0xFF000000) {
    String d;
    for (size_t i = 2; i < APoly.size(); ++i)
      d += (i == 2 ? u"M" : u"L") + PictNum(APoly[i].X) + u" " + PictNum(APoly[i].Y);
    AddClipPath(d + u"z");
    return;
  }
  ClosePath();
  if (AVerb == 3) return;
  // Polygons are filled in the foreground colour, erased in the background one.
  OpenPath(AVerb == 0 ? 0 : AVerb == 2 ? FBackColor : FForeColor, AVerb == 0);
  for (size_t i = 2; i < APoly.size(); ++i)
    i == 2 ? FBody->Move(APoly[i].X, APoly[i].Y) : FBody->LineTo(APoly[i].X, APoly[i].Y);
  // A framed polygon stays an open line unless its last vertex repeats the first.
  if (AVerb != 0) FBody->Z();
  ClosePath();
}

void TPictImage::Parse() {
  FBody.reset(new THtSVGWriter(65535));
  const Int64 pos = FSource->Position();
  // Capped because Read takes its count as an Integer; the buffer is then cut to the bytes really
  // read.
  const Int64 left = std::min<Int64>(FSourceSize > pos ? FSourceSize - pos : 0, 0x7FFFFFFF);
  TBytes data(size_t(left), 0);
  if (left > 0) data.resize(size_t(FSource->Read(data.data(), Integer(left))));
  TReader r(data);
  // Picture size, then the frame.
  r.Skip(2);
  TRect frame;
  if (r.Has(8)) frame = r.Rect();
  while (true) {
    // Opcodes start at even offsets from the start of the data. A text opcode with a point, a
    // count and four characters takes nine bytes, so one pad byte is passed here.
    if (r.Pos & 1) ++r.Pos;
    if (!r.Has(2)) break;
    const Word op = r.U16();
    // A false result ends the loop like the end opcode does, and Finish still closes what was
    // drawn so far.
    if (op == 0x00FF || !DoOpcode(r, op)) break;
  }
  Finish(frame);
}

void TPictImage::Finish(const TRect& AFrame) {
  ClosePath();
  EndClip();
  if (!FDefinitions.empty()) FBody->Add(u"<defs>").Add(FDefinitions).Add(u"</defs>");
  FBody->Add(u"</svg>");
  // Without a header opcode the picture frame gives the view box.
  const TRect& v = FHasHeaderRect ? FHeaderRect : AFrame;
  // The tag is built after the body but added to FHTML before it, since a header opcode may have
  // replaced the frame.
  String tag = u"<svg fill=\"none\" stroke=\"none\" viewbox=\"" + PictNum(v.Left) + u" " + PictNum(v.Top) + u" " +
               PictNum(Double(v.Right) - v.Left) + u" " + PictNum(Double(v.Bottom) - v.Top) + u"\"";
  if (TargetRect.Width() != 0)
    tag += u" width=\"" + PictNum(TargetRect.Width()) + u"\" height=\"" + PictNum(TargetRect.Height()) + u"\"";
  if (!Style.empty()) tag += u" style=\"" + Style + u"\"";
  tag += u">";
  FHTML->Add(tag);
  FHTML->Add(FBody->AsString());
}

void TPictImage::DrawText(TReader& R) {
  const Integer count = R.U8();
  // The callers have checked for the count byte only; clearing Ok tells them that the text is cut
  // short.
  if (!R.Has(count)) {
    R.Ok = false;
    return;
  }
  String text;
  text.reserve(size_t(count));
  for (Integer i = 0; i < count; ++i) text += Char(R.U8());
  ClosePath();
  // The family comes from the file: quoted as a CSS string, and the whole style
  // escaped for the attribute.
  const String style = u"font-family: '" + CSSStringText(FFontFamily) + u"';font-size:" +
                       IntToStr(FTextSize != 0 ? FTextSize : 12) +
                       u"px;fill:" + ColorToHTML(FForeColor) + u";";
  // The text point is not advanced by the text's width, so the offsets of the next text opcode
  // count from the start of this one.
  FBody->Text(FTextPoint.X, FTextPoint.Y, u"start", text, EncodeXMLAttr(style), {}, {});
}

// Each opcode has to consume exactly its own data, even when it draws nothing, because the next
// one is found by position alone.
bool TPictImage::DoOpcode(TReader& R, Word Op) {
  // Reads over Count bytes; false when the picture ends inside them.
  auto skip = [&R](Int64 Count) { return R.Skip(Count); };
  // A length of LenBytes bytes, then that many bytes.
  auto skipLength = [&R](Integer LenBytes) {
    if (!R.Has(LenBytes)) return false;
    return R.Skip(LenBytes == 2 ? Int64(R.U16()) : Int64(R.U32()));
  };
  // A size that counts its own two bytes and must hold at least AMin bytes.
  auto selfSize = [&R](Integer AMin, Integer& ASize) {
    // Leaves the position after the size word, so callers have ASize - 2 bytes still to read. A
    // minimum of 10 guarantees eight bytes, enough for a rectangle.
    if (!R.Has(2)) return false;
    ASize = R.U16();
    return ASize >= AMin && R.Has(ASize - 2);
  };
  auto readPoint = [&R, this]() {
    TPoint p = R.Point();
    FTextPoint = p;
    return p;
  };
  auto readRect = [&R, this]() {
    if (!R.Has(8)) return false;
    // Kept for the "same" opcodes, which carry no rectangle of their own.
    FLastRect = R.Rect();
    return true;
  };

  if (Op >= 0x0100) {
    switch (Op) {
      case 0x01FF:
        return skip(2);
      case 0x02FF:
      case 0x80FF:
        return true;
      case 0x0BFE:
        return skip(4);
      case 0x0BFF:
        return skip(22);
      case 0x0C00: {
        if (!R.Has(24)) return false;
        const size_t start = R.Pos;
        // The extended header (version -2) has the source rectangle after the
        // two resolutions; the older one a rectangle of 16.16 fixed-point values.
        if (R.U16() == 0xFFFE) {
          R.Pos = start + 12;
          FHeaderRect = R.Rect();
        } else {
          R.Pos = start + 4;
          TRect f;
          // Only the whole part of each value is kept: the bytes 00 64 80 00, which are 100.5,
          // give 100.
          f.Top = R.S16(), R.Skip(2), f.Left = R.S16(), R.Skip(2);
          f.Bottom = R.S16(), R.Skip(2), f.Right = R.S16();
          FHeaderRect = f;
        }
        FHasHeaderRect = true;
        // Both header forms take 24 bytes, however many were read above.
        R.Pos = start + 24;
        return true;
      }
      case 0x7EFF:
        return skip(24);
      case 0x7FFF:
        return skip(254);
      case 0xFFFF:
        return skipLength(4);
      default:
        // Unlike a false result, this leaves Parse before Finish, so no SVG is added to FHTML.
        throw Exception(u"Opcode " + IntToStr(Op));
    }
  }
  // The tests go from high to low, each seeing what the ones before it left: a four-byte length
  // from 0x00D0, no data from 0x00B0 to 0x00CF, a two-byte length from 0x00A2 to 0x00AF.
  if (Op >= 0x00D0) return skipLength(4);
  if (Op >= 0x00B0) return true;
  if (Op >= 0x00A2) return skipLength(2);
  if (Op >= 0x0090) {
    switch (Op) {
      case 0x0090:
      case 0x0091:
        // The flags follow the field order of TPixMapFlags. The odd opcode of each pair has a mask
        // region ahead of the pixels.
        return ReadPixMap(R, {true, true, true, Op == 0x0091, false, true});
      case 0x0098:
      case 0x0099:
        return ReadPixMap(R, {true, true, true, Op == 0x0099, false, false});
      case 0x009A:
      case 0x009B:
        // These records start with a four-byte base address and have no colour table.
        return ReadPixMap(R, {false, true, true, Op == 0x009B, true, false});
      case 0x00A0:
        return skip(2);
      case 0x00A1:
        return skip(2) && skipLength(2);
      default:
        return skipLength(2);
    }
  }
  if (Op >= 0x0088) return true;
  if (Op >= 0x0080) {
    Integer size = 0;
    return selfSize(10, size) && skip(size - 2);
  }
  if (Op >= 0x0030) {
    // For 0x0059 the verb is 1, the kind is 0x29 >> 4 = 2 and bit 3 is set: paint an oval in the
    // last rectangle.
    const Integer verb = Op & 7, kind = (Op - 0x30) >> 4;
    const bool same = Op & 8;
    if (verb > 4) {
      // Reserved: the data of the kind's opcodes or none for the "same" ones.
      if (same) return kind == 3 ? skip(4) : true;
      if (kind == 4) {
        Integer size = 0;
        return selfSize(2, size) && skip(size - 2);
      }
      return skip(kind == 3 ? 12 : 8);
    }
    if (kind <= 2) {
      if (!same && !readRect()) return false;
      DrawShape(Op, kind);
      return true;
    }
    if (kind == 3) {
      if (!same && !readRect()) return false;
      if (!R.Has(4)) return false;
      Double start = R.S16(), arc = R.S16();
      // A negative arc runs backwards, so it is turned round: start 90 with arc -30 becomes start
      // 60 with arc 30.
      if (arc < 0) {
        start += arc;
        arc = -arc;
      }
      ClosePath();
      if (verb == 3) return true;
      const TRect& b = FLastRect;
      const Single w = Single(b.Right - b.Left), h = Single(b.Bottom - b.Top);
      THtCustomPath path;
      // Filled arcs are wedges.
      if (verb != 0) path.MoveTo(b.Left + w / 2, b.Top + h / 2);
      const Double polar = PictPolarAngle(start, w, h);
      // The stretch changes the sweep too, so it is the difference of the two converted angles;
      // adding 720 keeps it positive. In a square, start 45 and arc 90 give 45 - 315 + 720 = 450,
      // so 90. A full turn would come out as 0 and is handled apart.
      const Double sweep = arc >= 360 ? 360 : std::fmod(PictPolarAngle(start + arc, w, h) - polar + 720, 360.0);
      path.AddArc(b.Left, b.Top, w, h, Single(polar), Single(sweep), FPenV);
      if (verb != 0) path.CloseFigure();
      const Cardinal fill = PictVerbFill(verb);
      FBody->BeginPath(fill, verb == 0 ? FForeColor : 0, verb == 0 ? Single(FPenV) : 0, {}, false, {});
      FBody->Add(path.AsString()).EndPath();
      return true;
    }
    // Polygons.
    if (same) {
      // Repeats draw from two bytes each; they stop once the picture has drawn as
      // many vertices as it has bytes, so the output stays in proportion.
      FRepeatedVertices += Int64(FLastPolygon.size());
      if (FRepeatedVertices <= Int64(R.Size)) DrawPolygon(verb, FLastPolygon);
      return true;
    }
    Integer size = 0;
    if (!selfSize(10, size)) return false;
    // The minimum size of 10 guarantees the two points of the bounding box. A size of 22 gives
    // five points, three of them vertices.
    const Integer n = (size - 2) / 4;
    FLastPolygon.clear();
    FLastPolygon.reserve(size_t(n));
    for (Integer i = 0; i < n; ++i) {
      TPoint p = R.Point();
      if (i == 0) FTextPoint = p;
      FLastPolygon.push_back(p);
    }
    R.Skip((size - 2) % 4);
    DrawPolygon(verb, FLastPolygon);
    return true;
  }
  switch (Op) {
    case 0x0000:
    case 0x0017:
    case 0x0018:
    case 0x0019:
    case 0x001C:
    case 0x001E:
      return true;
    case 0x0001: {
      Integer size = 0;
      if (!selfSize(10, size)) return false;
      const TRect b = R.Rect();
      // The clip is the region's bounding box; the data describing a finer outline is read over.
      R.Skip(size - 10);
      AddClipPath(u"M" + PictNum(b.Left) + u" " + PictNum(b.Top) + u"L" + PictNum(b.Right) + u" " + PictNum(b.Top) +
                  u"L" + PictNum(b.Right) + u" " + PictNum(b.Bottom) + u"L" + PictNum(b.Left) + u" " +
                  PictNum(b.Bottom) + u"z");
      return true;
    }
    case 0x0002:
    case 0x0009:
    case 0x000A:
    case 0x0010:
      return skip(8);
    case 0x0003:
      if (!R.Has(2)) return false;
      FFontNumber = R.U16();
      FFontFamily = PictFamilyOfFont(FFontNumber);
      return true;
    case 0x0004:
      return skip(1);
    case 0x0005:
    case 0x0008:
    case 0x0011:
    case 0x0015:
    case 0x0016:
      return skip(2);
    case 0x0006:
    case 0x000C:
      return skip(4);
    case 0x0007: {
      if (!R.Has(4)) return false;
      // An open path already has its stroke width written, so it ends before the pen changes.
      ClosePath();
      const TPoint p = readPoint();
      FPenV = SmallInt(p.Y);
      FPenH = SmallInt(p.X);
      return true;
    }
    case 0x000B: {
      if (!R.Has(4)) return false;
      const TPoint p = readPoint();
      FOvalV = SmallInt(p.Y);
      FOvalH = SmallInt(p.X);
      return true;
    }
    case 0x000D:
      if (!R.Has(2)) return false;
      FTextSize = R.U16();
      return true;
    case 0x000E:
    case 0x000F: {
      if (!R.Has(4)) return false;
      ClosePath();
      (Op == 0x000E ? FForeColor : FBackColor) = R.U32();
      return true;
    }
    case 0x0012:
    case 0x0013:
    case 0x0014: {
      if (!R.Has(10)) return false;
      const Word type = R.U16();
      R.Skip(8);
      if (type == 2) {
        if (!R.Has(6)) return false;
        FForeColor = R.RGB();
        return true;
      }
      // Read only to get past the pattern: without the Rects flag ReadPixMap draws nothing.
      return ReadPixMap(R, {true, false, false, false, false, false});
    }
    case 0x001A:
    case 0x001B: {
      if (!R.Has(6)) return false;
      // The colour is an attribute of the open path, so lines after the change need a new element.
      ClosePath();
      (Op == 0x001A ? FForeColor : FBackColor) = R.RGB();
      return true;
    }
    case 0x001D:
    case 0x001F:
      return skip(6);
    case 0x0020: {
      if (!R.Has(8)) return false;
      const TPoint a = readPoint(), b = R.Point();
      OpenPath(0, true);
      FBody->Move(a.X, a.Y).LineTo(b.X, b.Y);
      return true;
    }
    case 0x0021: {
      if (!R.Has(4)) return false;
      const TPoint a = readPoint();
      OpenPath(0, true);
      FBody->LineTo(a.X, a.Y);
      return true;
    }
    case 0x0022: {
      if (!R.Has(6)) return false;
      const TPoint a = readPoint();
      // The offsets are signed bytes: 0xFF moves by -1.
      const Integer dh = int8_t(R.U8()), dv = int8_t(R.U8());
      OpenPath(0, true);
      FBody->Move(a.X, a.Y).LineRel(dh, dv);
      return true;
    }
    case 0x0023: {
      if (!R.Has(2)) return false;
      const Integer dh = int8_t(R.U8()), dv = int8_t(R.U8());
      OpenPath(0, true);
      FBody->LineRel(dh, dv);
      return true;
    }
    case 0x0024:
    case 0x0025:
    case 0x0026:
    case 0x0027:
    case 0x002E:
    case 0x002F:
      return skipLength(2);
    case 0x0028:
      if (!R.Has(5)) return false;
      readPoint();
      DrawText(R);
      return R.Ok;
    case 0x0029:
    case 0x002A:
      if (!R.Has(2)) return false;
      (Op == 0x0029 ? FTextPoint.X : FTextPoint.Y) += R.U8();
      DrawText(R);
      return R.Ok;
    case 0x002B:
      if (!R.Has(3)) return false;
      FTextPoint.X += R.U8();
      FTextPoint.Y += R.U8();
      DrawText(R);
      return R.Ok;
    case 0x002C: {
      if (!R.Has(2)) return false;
      const Integer len = R.U16();
      if (!R.Has(len)) return false;
      // Taken before the name is read, so the next opcode is found by the stored length whatever
      // the name's own length says.
      const size_t end = R.Pos + size_t(len);
      if (len >= 3) {
        R.Skip(2);
        // Two bytes of font number and one of name length come first, so at most len - 3 bytes are
        // name: with len 8, a stated 9 is cut to 5.
        const Integer n = std::min<Integer>(R.U8(), len - 3);
        FFontFamily = AnsiToString(R.Data + R.Pos, size_t(n));
      }
      R.Pos = end;
      return true;
    }
    case 0x002D:
      return skip(10);
  }
  return true;
}
