/*
 * Turns the drawing calls of one page into PDF content-stream operators and gathers the resources
 * those operators name by number: fonts ("F"), pictures ("/Im") and shadings ("/Sh"). Text goes
 * through DrawString, which splits it into runs by font, to DrawRun, which keeps one text block
 * open across runs; the other drawing methods close it with EndText before they write. The font
 * collection loads a program per family and style, and DrawRun records in its shared data which
 * glyphs were drawn. BeginScene must come first and EndScene last, since they set the page's
 * coordinates and close what is still open.
 */
#include "pdf/pdfcanvas.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "backends/fontmanager.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_hmtx.h"
#include "fonts/otftables_os2.h"
#include "pdf/pdfwriter.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TPDFFontData)
VM_IMPLEMENT_CLASS(THtFontPDF)
VM_IMPLEMENT_CLASS(THtImagePDF)
VM_IMPLEMENT_CLASS(TPDFImageList)
VM_IMPLEMENT_CLASS(THtPDFFontCollection)
VM_IMPLEMENT_CLASS_WITH(THtPDFCanvas, THtPDFCanvasMeta)

namespace {

// Picks candidates for the lookup; equal hashes do not prove equal pictures, so the caller still
// compares size and bytes. Width and height are mixed in differently, so 2 x 3 and 3 x 2 pictures
// with the same bytes normally part here.
size_t PDFPictureHash(const TBytes& B, Integer W, Integer H) {
  const size_t h = std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(B.data()), B.size()));
  return h ^ (size_t(Cardinal(W)) * 0x9E3779B97F4A7C15ull) ^ (size_t(Cardinal(H)) << 1);
}

// Fully transparent paint shows nothing; other alpha values are not written.
inline bool PDFInvisible(Cardinal AColor) { return (AColor >> 24) == 0; }

// ---- Collection files ----------------------------------------------------------------

Cardinal PDFReadU32(const TBytes& B, size_t At) {
  // The caller must have checked that four bytes exist at At. The casts come before the shifts
  // because a byte of 0x80 or more shifted by 24 would overflow a signed int.
  return (Cardinal(B[At]) << 24) | (Cardinal(B[At + 1]) << 16) | (Cardinal(B[At + 2]) << 8) | B[At + 3];
}
Word PDFReadU16(const TBytes& B, size_t At) { return Word((B[At] << 8) | B[At + 1]); }

// Whether a family name (id 1 or 16) of the name table at [Start, Start + Len)
// equals AFamily, letter case ignored.
bool FaceNameMatches(const TBytes& B, size_t Start, size_t Len, const String& AFamily) {
  // Start and Len come from the file, so the table has to lie within the data before its header is
  // read.
  if (Start + 6 > B.size() || Len < 6 || Start + Len > B.size()) return false;
  const size_t count = PDFReadU16(B, Start + 2), strings = Start + PDFReadU16(B, Start + 4);
  const String want = AnsiLowerCase(AFamily);
  for (size_t i = 0; i < count; ++i) {
    const size_t r = Start + 6 + 12 * i;
    // Records are 12 bytes each after the 6-byte header. Once one passes the table's end the later
    // ones do too, hence break, while a record with a bad string is just skipped.
    if (r + 12 > Start + Len) break;
    const Word platform = PDFReadU16(B, r), id = PDFReadU16(B, r + 6);
    const size_t len = PDFReadU16(B, r + 8), off = strings + PDFReadU16(B, r + 10);
    if ((id != 1 && id != 16) || off + len > Start + Len) continue;
    String name;
    // Platforms 0 and 3 store two-byte big-endian characters, platform 1 one byte per character.
    // An odd last byte of a two-byte name is ignored.
    if (platform == 0 || platform == 3) {
      for (size_t k = 0; k + 1 < len; k += 2) name += Char(PDFReadU16(B, off + k));
    } else if (platform == 1) {
      for (size_t k = 0; k < len; ++k) name += Char(B[off + k]);
    } else {
      continue;
    }
    if (AnsiLowerCase(name) == want) return true;
  }
  return false;
}

// The sfnt of the face whose table directory starts at Dir, tables copied
// behind a new directory. Empty when the directory does not fit the data.
TBytes CutCollectionFace(const TBytes& B, size_t Dir) {
  // Offsets in a collection count from the start of the whole file, so a face cannot be cut out as
  // one block: its directory is rebuilt with new offsets. The first loop checks every table before
  // the second copies, so a bad record yields an empty result and not half a font.
  if (Dir + 12 > B.size()) return {};
  const size_t n = PDFReadU16(B, Dir + 4);
  if (Dir + 12 + 16 * n > B.size()) return {};
  size_t total = 12 + 16 * n;
  for (size_t i = 0; i < n; ++i) {
    const size_t r = Dir + 12 + 16 * i;
    // Held in 64 bits so that the sum of two large 32-bit values cannot wrap and pass the size
    // check.
    const UInt64 off = PDFReadU32(B, r + 8), len = PDFReadU32(B, r + 12);
    if (off + len > B.size()) return {};
    total += (len + 3) & ~size_t(3);
  }
  TBytes out(12 + 16 * n);
  std::copy(B.begin() + Dir, B.begin() + Dir + 12, out.begin());
  out.reserve(total);
  for (size_t i = 0; i < n; ++i) {
    const size_t r = Dir + 12 + 16 * i;
    const size_t off = PDFReadU32(B, r + 8), len = PDFReadU32(B, r + 12);
    // The table will start at the present end of the output, which is a multiple of four: the
    // directory's size is one, and each table is padded after copying. With two tables the first
    // starts at 12 + 32 = 44; if it is 10 bytes long, the output grows to 56 and the second starts
    // there.
    const size_t at = out.size();
    // Tag and checksum are kept, the offset is replaced, and the length stays the unpadded one.
    std::copy(B.begin() + r, B.begin() + r + 8, out.begin() + 12 + 16 * i);
    const Byte pos[4] = {Byte(at >> 24), Byte(at >> 16), Byte(at >> 8), Byte(at)};
    std::copy(pos, pos + 4, out.begin() + 12 + 16 * i + 8);
    std::copy(B.begin() + r + 12, B.begin() + r + 16, out.begin() + 12 + 16 * i + 12);
    out.insert(out.end(), B.begin() + off, B.begin() + off + len);
    out.resize((out.size() + 3) & ~size_t(3));
  }
  return out;
}

// The ascent the text back ends use: the typographic one when the font asks
// for it, else the Windows one, else hhea's; in ems.
Single PDFAscentEm(const TOTFFont& T) {
  // An em size below 16 or an absent head table counts as 1000, which also keeps the division
  // below from meeting zero.
  const Integer upm = T.Head && T.Head->unitsPerEm >= 16 ? T.Head->unitsPerEm : 1000;
  Integer a;
  if (T.OS2)
    a = (T.OS2->fsSelection & 0x80) ? T.OS2->sTypoAscender : T.OS2->usWinAscent;
  else if (T.Hhea)
    a = T.Hhea->ascender;
  else
    a = upm * 4 / 5;
  // With 2048 units per em an ascent of 1854 gives about 0.905. The clamp keeps damaged metrics
  // from throwing the baseline far off; a negative ascent becomes 0.
  return std::clamp(Single(a) / Single(upm), 0.0f, 4.0f);
}

}  // namespace

TBytes ExtractCollectionFace(const TBytes& AData, const String& AFamily) {
  if (AData.size() < 12 || PDFReadU32(AData, 0) != 0x74746366) return AData;  // "ttcf"
  const size_t faces = PDFReadU32(AData, 8);
  // The product is taken in 64 bits, so a huge face count cannot wrap around and pass. A count
  // that does not fit the data leaves the data unchanged.
  if (faces == 0 || 12 + 4 * UInt64(faces) > AData.size()) return AData;
  for (size_t f = 0; f < faces; ++f) {
    const size_t dir = PDFReadU32(AData, 12 + 4 * f);
    if (dir + 12 > AData.size()) continue;
    const size_t n = PDFReadU16(AData, dir + 4);
    // dir + 28 + 16 * i is the end of record i (12 bytes of header, then 16 per record), so a
    // directory cut short ends the search of this face and the next one is tried.
    for (size_t i = 0; i < n && dir + 28 + 16 * i <= AData.size(); ++i) {
      const size_t r = dir + 12 + 16 * i;
      if (PDFReadU32(AData, r) != 0x6E616D65) continue;  // "name"
      if (FaceNameMatches(AData, PDFReadU32(AData, r + 8), PDFReadU32(AData, r + 12), AFamily))
        return CutCollectionFace(AData, dir);
    }
  }
  // No face carries the family name: the first one serves, which the check on the face count
  // guarantees has an offset to read.
  return CutCollectionFace(AData, PDFReadU32(AData, 12));
}

// ---- Pictures --------------------------------------------------------------------------

void THtImagePDF::LoadFromBytes(const TBytes& Bytes, bool AFlag) {
  THtImage::LoadFromBytes(Bytes, AFlag);
  // The bytes as given, GIFs too: the writer decodes what is no JPEG.
  FStream = std::make_unique<TBytesStream>(Bytes);
  FLoaded = true;
}

// The index becomes the picture's number in the content stream, so entries must not be removed or
// reordered once a page has used them; FByHash holds the same indexes.
Integer TPDFImageList::IndexOfPicture(THtImage* AImage) {
  if (auto* own = dynamic_cast<THtImagePDF*>(AImage)) {
    // The list's own entries are asked for by the image itself.
    auto range = FByHash.equal_range(PDFPictureHash(own->GetBytes(), own->Width, own->Height));
    for (auto it = range.first; it != range.second; ++it)
      if (Items(it->second) == own) return it->second;
  }
  const TBytes bytes = AImage->GetBytes();
  const size_t h = PDFPictureHash(bytes, AImage->Width, AImage->Height);
  auto range = FByHash.equal_range(h);
  for (auto it = range.first; it != range.second; ++it) {
    THtImagePDF* img = Image(it->second);
    // The full comparison settles hash collisions. Size counts as well as bytes, so the same file
    // at two sizes makes two entries.
    if (img->Width == AImage->Width && img->Height == AImage->Height && img->GetBytes() == bytes) return it->second;
  }
  auto* img = static_cast<THtImagePDF*>(THtImagePDF::ClassInfo().CreateFromBytes(bytes));
  // The entry takes the source's size, not the one its own bytes may give: the hash and the
  // comparison above both use it, and the next use of the picture would otherwise not find this
  // entry.
  img->Width = AImage->Width;
  img->Height = AImage->Height;
  const Integer index = Add(img);
  FByHash.emplace(h, index);
  return index;
}

// ---- Fonts -----------------------------------------------------------------------------

THtPDFFontCollection::THtPDFFontCollection(const THtCanvasMeta* ACanvasClass, bool AShared)
    : THtFontCollection(ACanvasClass, nullptr, AShared) {}

THtPDFFontCollection::THtPDFFontCollection(THtCanvas* ACanvas, bool AShared)
    : THtFontCollection(ACanvas ? ACanvas->CanvasClass() : &THtPDFCanvas::ClassInfo(), ACanvas, AShared) {}

THtPDFFontCollection::~THtPDFFontCollection() = default;

// Reads from the stream's current position to its end and replaces an earlier program of the same
// name. It must run before the first GetFont of the family and style, which then keeps the program
// it loaded. An empty stream stores an empty program, and GetFont answers that with Arial's.
void THtPDFFontCollection::AddFontStream(const String& AName, TStream* AStream) {
  if (!AStream) return;
  TBytes data(size_t(std::max<Int64>(0, AStream->Size() - AStream->Position())));
  if (!data.empty()) AStream->ReadBuffer(data.data(), Int64(data.size()));
  FPrivateFonts[AnsiLowerCase(AName)] = std::move(data);
}

// A private program wins over an installed one whatever the style; the style matters just for the
// font manager.
TBytes THtPDFFontCollection::ProgramBytes(const String& AFamily, THtFontStyles AStyle) {
  auto it = FPrivateFonts.find(AnsiLowerCase(AFamily));
  if (it != FPrivateFonts.end()) return it->second;
  return THtFontManager::GetFont(AFamily, AStyle);
}

// The base collection caches fonts by size and style; this adds the program on top. The first font
// of a family and style loads it, and later sizes borrow its FontData, so glyph use from all sizes
// gathers in one place.
THtFont* THtPDFFontCollection::GetFont(const String& AFamily, Single AHeight, THtFontStyles AStyle,
                                       const std::vector<String>& AFeatures) {
  THtFont* font = THtFontCollection::GetFont(AFamily, AHeight, AStyle, AFeatures);
  auto* f = dynamic_cast<THtFontPDF*>(font);
  if (!f || f->FontData) return font;
  THtFontStyles base = AStyle;
  // Underline and strike-out do not change the glyph outlines, so fonts that differ in these alone
  // share one program and one resource.
  base.Exclude(hfsUnderline);
  base.Exclude(hfsStrikeOut);
  // The key holds the family asked for, not the one found: an uninstalled family and Arial itself
  // get separate entries, each with a program of its own.
  const String key = AnsiLowerCase(AFamily) + u'|' + Char(base.AsBits());
  Integer n = FamilyStyles.IndexOf(key);
  if (n >= 0) {
    f->FontData = static_cast<THtFontPDF*>(FamilyStyles.Objects(n))->FontData;
  } else {
    TBytes bytes = ProgramBytes(AFamily, base);
    String family = f->Family();
    if (bytes.empty()) {
      family = u"Arial";
      bytes = ProgramBytes(family, base);
    }
    bytes = ExtractCollectionFace(bytes, family);
    auto program = std::make_unique<TOTFFont>();
    // A page draws a few glyphs: a CFF font's outlines are converted for those
    // when the file is written (all 65,535 of a CJK font took most of a run).
    program->DeferOutlines = true;
    // Raises the font engine's error for data that is no font; nothing is kept.
    program->LoadFromBytes(bytes);
    // From here on loading has succeeded. An error raised earlier leaves FamilyStyles,
    // FontPrograms and FFontData as they were, so a later call tries again.
    f->SetFamily(family);
    auto data = std::make_unique<TPDFFontData>();
    data->OTFFont = program.get();
    data->AscentEm = PDFAscentEm(*program);
    FontPrograms.Add(program.release());
    f->FontData = data.get();
    FFontData.push_back(std::move(data));
    n = FamilyStyles.AddObject(key, f);
  }
  // The number is the entry's place in FamilyStyles, so the first gives "F0" and fonts of one
  // entry share a name. Removing or sorting entries would break the link to pages already written.
  f->RealName = u"F" + IntToStr(n);
  return font;
}

// ---- The canvas class ------------------------------------------------------------------

THtStringList* THtPDFCanvasMeta::AllFonts() const { throw Exception(u"PDF canvas should be not used for UI"); }

THtFontCollection* THtPDFCanvasMeta::CreateFontCollection() const { return new THtPDFFontCollection(this, false); }

// ---- The canvas ------------------------------------------------------------------------

THtPDFCanvas::THtPDFCanvas(THtFontCollection* AFontCollection, TPDFImageList* AImageList)
    : FStream(std::make_unique<TBytesStream>()), FImageList(AImageList) {
  // The writer holds a plain pointer to the stream. FStream is declared before FOut, so the writer
  // is destroyed first; keep that order.
  FOut = std::make_unique<THtPDFWriter>(FStream.get());
  FFontCollection = AFontCollection;
}

THtPDFCanvas::~THtPDFCanvas() = default;

// Complete after EndScene: before it, a text block or saved states may still be open.
TBytes THtPDFCanvas::Data() const { return FStream->Bytes(); }

// A non-null FLastFont means that DrawRun's "q" and "BT" are open. They have to be closed before
// other operators are written, since paths and state changes do not belong inside a text object
// and the block's flipped matrix would apply to them.
void THtPDFCanvas::EndText() {
  if (!FLastFont) return;
  FOut->Raw("ET Q\r");
  FLastFont = nullptr;
}

// A viewport bottom of 1056 pixels gives an offset of 792 points: y = 0 lands at 792, the top of
// the page, and y = 1056 at 0. The matrix is written outside any "q", so no later "Q" undoes it.
void THtPDFCanvas::BeginScene(const THtCanvasScene& AScene) {
  EndText();
  // Page pixels at 96 per inch become points, the y axis turned down.
  FOut->Raw("0.75 0 0 -0.75 0 ").Int(Int64(std::llround(AScene.ViewPort.Bottom * 72.0 / 96.0))).Raw("cm ");
  THtCanvas::BeginScene(AScene);
  FOpenStates = 0;
}

void THtPDFCanvas::EndScene() {
  EndText();
  // A state left saved would leave the page's graphics state unbalanced.
  for (; FOpenStates > 0; --FOpenStates) FOut->Raw("Q ");
  THtCanvas::EndScene();
}

// Open text is closed first; otherwise "q" would fall inside the text block and its "Q" would
// cross the one EndText writes.
void THtPDFCanvas::SaveState() {
  EndText();
  THtCanvas::SaveState();
  FOut->Raw("q ");
  ++FOpenStates;
}

void THtPDFCanvas::RestoreState() {
  EndText();
  THtCanvas::RestoreState();
  // A restore without a save has nothing to restore (Q would underflow).
  if (FOpenStates == 0) return;
  FOut->Raw("Q ");
  --FOpenStates;
}

// "cm" multiplies onto the matrix in force, so transforms add up until the enclosing "Q" takes
// them back. For a null matrix the base class is told, but nothing is written.
void THtPDFCanvas::MatrixTransform(const THtCustomMatrix* M, bool Add) {
  EndText();
  THtCanvas::MatrixTransform(M, Add);
  if (!M) return;
  const THtMatrixData& m = M->Matrix;
  FOut->Float(m.m11).Float(m.m12).Float(m.m21).Float(m.m22).Float(m.dx).Float(m.dy).Raw("cm ");
}

// Writes path construction alone; the caller adds the operator that paints or clips. False means
// that not one operator went out, so the caller can return without leaving a path unfinished.
bool THtPDFCanvas::WritePath(THtPath* Path) {
  const THtCustomPath* cp = dynamic_cast<THtCustomPath*>(Path);
  if (!cp) cp = Path ? Path->CustomPath() : nullptr;
  if (!cp) return false;
  THtPDFWriter& w = *FOut;
  // cur is the end of the last element and figure the start of the current figure, to which
  // closing returns. While newFigure is set, startAt opens with a move instead of joining on.
  bool any = false, hasCur = false, newFigure = true;
  TPointF cur{}, figure{};
  // Inside a figure a gap to the new element is bridged by a line, and an element that starts
  // exactly at cur needs nothing.
  auto startAt = [&](const TPointF& p) {
    if (!hasCur || newFigure) {
      w.Moveto(p.X, p.Y);
      figure = p;
    } else if (p.X != cur.X || p.Y != cur.Y) {
      w.Lineto(p.X, p.Y);
    }
    cur = p;
    hasCur = any = true;
    newFigure = false;
  };
  // A curve element is its start point and three points per segment.
  auto curve = [&](const TPathPoints& p) {
    // Seven points make (7 - 1) / 3 = 2 segments, ending at p[6]; points left over after the last
    // full segment are ignored.
    const size_t n = p.empty() ? 0 : (p.size() - 1) / 3;
    if (n == 0) return;
    startAt(p[0]);
    for (size_t i = 0; i < n; ++i) {
      const TPointF* s = &p[1 + 3 * i];
      w.Curveto(s[0].X, s[0].Y, s[1].X, s[1].Y, s[2].X, s[2].Y);
    }
    cur = p[3 * n];
  };
  for (const THtPathRec& e : cp->Recs) {
    const TPathPoints& p = e.Points;
    switch (e.Kind) {
      case prMoveTo:
        if (p.empty()) break;
        newFigure = true;
        startAt(p[0]);
        break;
      case prLineTo:
        if (p.empty()) break;
        if (!hasCur || newFigure) {
          startAt(p[0]);
        } else {
          w.Lineto(p[0].X, p[0].Y);
          cur = p[0];
        }
        break;
      case prCurveTo:
        curve(p);
        break;
      case prQCurveto: {
        if (p.size() < 2 || !hasCur) break;
        const TPointF q = p[0], end = p[1];
        // PDF has no quadratic curve, so it is raised to a cubic whose control points lie two
        // thirds of the way from each end to q. From (0,0) over q (3,3) to (6,0) they are (2,2)
        // and (4,2), and the shape is the same.
        w.Curveto(cur.X + 2 * (q.X - cur.X) / 3, cur.Y + 2 * (q.Y - cur.Y) / 3, end.X + 2 * (q.X - end.X) / 3,
                  end.Y + 2 * (q.Y - end.Y) / 3, end.X, end.Y);
        cur = end;
        break;
      }
      case prArc: {
        if (p.size() < 3) break;
        // The path's own conversion of an arc to Bezier segments.
        THtCustomPath arc;
        // The arc goes alone into a temporary path, whose Transform rewrites the record as a curve
        // even under an identity matrix. If the record is not a curve afterwards, just its first
        // point is taken up.
        arc.Recs.push_back({prArc, {p[0], p[1], p[2]}});
        THtMatrixData identity;
        identity.Reset();
        arc.Transform(identity);
        const THtPathRec& r = arc.Recs[0];
        if (r.Kind == prCurveTo)
          curve(r.Points);
        else if (!r.Points.empty())
          startAt(r.Points[0]);
        break;
      }
      case prCloseFigure:
        // With no figure open there is nothing to close, so repeated closes write a single "h".
        if (!hasCur || newFigure) break;
        w.Raw("h ");
        cur = figure;
        newFigure = true;
        break;
      case prEllipse:
        if (p.size() < 2) break;
        // An ellipse is a figure of its own: whatever follows starts a new one and is not joined
        // to it by a line.
        w.Ellipse(p[0].X, p[0].Y, p[1].X, p[1].Y);
        cur = {p[0].X, p[0].Y + p[1].Y / 2};
        hasCur = any = true;
        newFigure = true;
        break;
      case prStartFigure:
        newFigure = true;
        break;
    }
  }
  return any;
}

void THtPDFCanvas::DrawPath(THtPen* Pen, THtPath* Path) {
  EndText();
  // The order of the tests matters: WritePath comes last because a path once written needs its
  // painting operator.
  if (!Pen || PDFInvisible(Pen->Color()) || !WritePath(Path)) return;
  FOut->Color(Pen->Color()).Raw("RG ").Float(Pen->Width()).Raw("w S ");
}

void THtPDFCanvas::FillPath(THtBrush* Brush, THtPath* Path) {
  EndText();
  if (!Brush || !Path) return;
  // A gradient brush is finished here even when it painted nothing; the solid fill below is for
  // other brushes. A winding path clips by the non-zero rule, the rest by even-odd, as in the
  // solid fill.
  if (PaintGradient(Brush, [&] { return WritePath(Path); }, !Path->FillModeWinding())) return;
  if (PDFInvisible(Brush->Color()) || !WritePath(Path)) return;
  FOut->Color(Brush->Color()).Raw("rg ");
  // Ring shapes (rounded borders) are even-odd paths of two contours.
  FOut->Raw(Path->FillModeWinding() ? "f " : "f* ");
}

void THtPDFCanvas::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  EndText();
  if (!Pen || PDFInvisible(Pen->Color())) return;
  FOut->Color(Pen->Color()).Raw("RG ").Float(Pen->Width()).Raw(" w ");
  FOut->Moveto(x1, y1).Lineto(x2, y2).Raw("S ");
}

void THtPDFCanvas::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  EndText();
  if (!Pen || PDFInvisible(Pen->Color())) return;
  FOut->Float(X).Float(Y).Float(w).Float(h).Raw("re ").Float(Pen->Width()).Raw("w ");
  FOut->Color(Pen->Color()).Raw("RG S ");
}

// True means the brush was a gradient and has been dealt with, even if nothing shows, so the
// caller must not fill as well. The outline becomes a clip and the shading is poured into it.
bool THtPDFCanvas::PaintGradient(THtBrush* Brush, const std::function<bool()>& AOutline, bool AEvenOdd) {
  if (Brush->Kind != hbGradient && Brush->Kind != hbRadial) return false;
  const size_t n = Brush->GradientColors.size();
  // Without colours there is nothing to interpolate: the fill is transparent.
  if (n == 0) return true;
  TPDFShading sh;
  Single last = 0;
  for (size_t i = 0; i < n; ++i) {
    // Stops without a position are spread evenly by index: three colours get 0, 0.5 and 1, a
    // single colour 0.
    Single at = i < Brush->GradientPositions.size() ? Brush->GradientPositions[i]
                                                      : (n > 1 ? Single(i) / Single(n - 1) : 0);
    // Positions may not run backwards, so each is held between the one before and 1: 0, 0.6, 0.4
    // becomes 0, 0.6, 0.6. One that is not finite takes the previous position.
    at = std::isfinite(at) ? std::clamp(at, last, 1.0f) : last;
    sh.Positions.push_back(at);
    sh.Colors.push_back(Brush->GradientColors[i]);
    last = at;
  }
  if (Brush->Kind == hbGradient) {
    TPointF a, b;
    GradientLineEnds(Brush->GradientRect, Brush->Angle, a, b);
    sh.Coords[0] = a.X, sh.Coords[1] = a.Y, sh.Coords[2] = b.X, sh.Coords[3] = b.Y;
  } else {
    // A radial shading runs between two circles given as x, y, radius: the focus, whose radius
    // Coords[2] stays 0, and the outer circle around the centre. A negative radius becomes 0.
    sh.Type = 3;
    sh.Coords[0] = Brush->FX, sh.Coords[1] = Brush->FY, sh.Coords[3] = Brush->CX, sh.Coords[4] = Brush->CY;
    sh.Coords[5] = std::max(Brush->Radius, 0.0f);
  }
  // An infinite or undefined coordinate cannot be written as a PDF number, so such a gradient
  // paints nothing. This is tested before the "q", while there is nothing to undo.
  for (double c : sh.Coords)
    if (!std::isfinite(c)) return true;
  if (std::all_of(sh.Colors.begin(), sh.Colors.end(), PDFInvisible)) return true;
  FOut->Raw("q ");
  if (AOutline()) {
    // "W" makes the outline the clip and "n" ends the path without painting it; the "Q" below
    // lifts the clip again.
    FOut->Raw(AEvenOdd ? "W* n " : "W n ");
    // Applied after the clip is set, so the matrix bends the shading but leaves the outline where
    // it is.
    if (Brush->Kind == hbRadial && Brush->Matrix) {
      const THtMatrixData& m = Brush->Matrix->Matrix;
      FOut->Float(m.m11).Float(m.m12).Float(m.m21).Float(m.m22).Float(m.dx).Float(m.dy).Raw("cm ");
    }
    // The number has to equal the place the shading takes in FShadings, so the push below must
    // stay paired with it. An empty outline uses up no number.
    const Int64 k = Int64(FShadings.size());
    if (sh.Translucent()) FOut->Raw("/Gs").Int(k).Raw("gs ");
    FOut->Raw("/Sh").Int(k).Raw("sh ");
    FShadings.push_back(std::move(sh));
  }
  FOut->Raw("Q\r");
  return true;
}

void THtPDFCanvas::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  EndText();
  if (!Brush) return;
  // One outline serves both ways of filling: PaintGradient calls it to clip, and for a solid
  // brush, where PaintGradient has written nothing, it is called directly.
  auto outline = [&] {
    FOut->Float(X).Float(Y).Float(w).Float(h).Raw("re ");
    return true;
  };
  if (PaintGradient(Brush, outline) || PDFInvisible(Brush->Color())) return;
  outline();
  FOut->Color(Brush->Color()).Raw("rg f ");
}

void THtPDFCanvas::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  EndText();
  if (!Pen || PDFInvisible(Pen->Color())) return;
  FOut->Color(Pen->Color()).Raw("RG ").Float(Pen->Width()).Raw("w ").Ellipse(X, Y, w, h).Raw("S ");
}

void THtPDFCanvas::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  EndText();
  if (!Brush) return;
  auto outline = [&] {
    FOut->Ellipse(X, Y, w, h);
    return true;
  };
  if (PaintGradient(Brush, outline) || PDFInvisible(Brush->Color())) return;
  FOut->Color(Brush->Color()).Raw("rg ").Ellipse(X, Y, w, h).Raw("f ");
}

void THtPDFCanvas::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  EndText();
  if (!Image) return;
  // A vector picture is drawing of its own: played here as such.
  if (Image->Vector && Image->Meta) {
    THtCanvas::DrawImage(Image, R, Opacity);
    return;
  }
  // Without an image list there is nowhere to embed a bitmap, and it is left out.
  if (!FImageList) return;
  const Integer n = FImageList->IndexOfPicture(Image);
  // PDF draws a picture into a unit square with y upwards, so the height is negative in this
  // y-down space. For a box from (10,20) to (110,70) the matrix is 100 0 0 -50 10 70: the
  // picture's bottom edge lands at y = 70 and its top at 20.
  FOut->Raw("q ").Float(R.Right - R.Left).Raw("0 0 ").Float(R.Top - R.Bottom).Float(R.Left).Float(R.Bottom);
  FOut->Raw("cm /Im").Int(n).Raw(" Do Q\r");
}

// Finds a font with a program, cuts out the wanted part of the text and hands it to DrawRun in
// runs of one font.
void THtPDFCanvas::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                              Integer AFirstChar, Integer ALength) {
  if (!Font || PDFInvisible(TextStyle.Color)) return;
  auto* F = dynamic_cast<THtFontPDF*>(Font);
  // A font without PDF data, such as one made for another canvas, is replaced by this collection's
  // font of the same family, height and style.
  if ((!F || !F->FontData) && FFontCollection)
    F = dynamic_cast<THtFontPDF*>(FFontCollection->GetFont(Font->Family(), Font->Height(), Font->Style()));
  if (!F || !F->FontData) return;
  // AFirstChar counts from 1, and lower values count as 1; a negative length means up to the end.
  // First 4 with length 3 takes the string's indexes 3 to 5.
  const Integer first = std::max<Integer>(AFirstChar, 1);
  if (size_t(first - 1) >= s.size()) return;
  const String T = ALength < 0 ? s.substr(size_t(first - 1)) : s.substr(size_t(first - 1), size_t(ALength));
  if (T.empty()) return;
  TOTFFont* otf = F->FontData->OTFFont;
  // G and T are read with the same index below, so there has to be one glyph number per character.
  // Without a character map the glyphs are 0 throughout.
  const std::vector<Word> G = otf && otf->Cmap ? otf->Cmap->TextToGlyphs(T) : std::vector<Word>(T.size(), 0);
  // Characters the font has no glyph for (Latin text in a symbol font) are
  // drawn in one that has them, as the screen's font fallback does; run by
  // run, each placed after the advances of the runs before it.
  auto fontFor = [&](size_t i) {
    // Spaces and control characters stay in the font asked for even without a glyph, as do
    // characters no fallback covers.
    if (!otf || !otf->Cmap || G[i] != 0 || T[i] <= u' ') return F;
    THtFontPDF* other = FallbackFont(F, T[i]);
    return other ? other : F;
  };
  Single x = R.Left;
  for (size_t from = 0; from < T.size();) {
    THtFontPDF* use = fontFor(from);
    size_t to = from + 1;
    while (to < T.size() && fontFor(to) == use) ++to;
    if (from == 0 && to == T.size() && use == F) {
      Single spacing = 0;
      if (FitRunsToBoxes && !TextStyle.RTL) {
        // A run ending where the laid-out width may end (give or take half a
        // pixel) is left alone; any other is spaced to end in the middle of
        // that range. Filling the rounding too took up to a pixel from the gap
        // to the next word: at small sizes the words ran together.
        const Single miss = (R.Right - R.Left) - RunWidth(F, G);
        // With a box 52 wide, a run of 50, BoxRounding 1 and ten glyphs, the miss of 2 exceeds
        // 1.5, so each glyph gets (2 - 0.5) / 10 = 0.15 more. The run then measures 51.5, the
        // middle of the range from 51 to 52.
        if ((miss > BoxRounding + 0.5f || miss < -0.5f) && std::isfinite(miss) && R.Right > R.Left)
          spacing = (miss - BoxRounding / 2) / Single(G.size());
      }
      DrawRun(T, G, x, R.Top, F, F->FontData->AscentEm, TextStyle.Color, spacing);
      return;
    }
    const String part = T.substr(from, to - from);
    // Glyph numbers hold for one font alone, so a fallback run is mapped anew. Its character map
    // is known to exist, because FallbackFont returns a font after HasGlyph has found the
    // character through it.
    const std::vector<Word> glyphs =
        use == F ? std::vector<Word>(G.begin() + std::ptrdiff_t(from), G.begin() + std::ptrdiff_t(to))
                 : use->FontData->OTFFont->Cmap->TextToGlyphs(part);
    // On the baseline of the font asked for.
    x += DrawRun(part, glyphs, x, R.Top, use, F->FontData->AscentEm, TextStyle.Color);
    from = to;
  }
}

// Glyph 0 stands for "no such character" in a TrueType font, so it counts as not found.
bool THtPDFCanvas::HasGlyph(THtFontPDF* F, Char C) {
  TOTFFont* otf = F && F->FontData ? F->FontData->OTFFont : nullptr;
  return otf && otf->Cmap && otf->Cmap->CharToGlyph(C) != 0;
}

THtFontPDF* THtPDFCanvas::FallbackFont(THtFontPDF* F, Char C) {
  if (!FFontCollection) return nullptr;
  for (const Char* family : {u"Arial", u"DejaVu Sans"}) {
    auto* f = dynamic_cast<THtFontPDF*>(FFontCollection->GetFont(family, F->Height(), F->Style()));
    // A font that shares F's data would lack the character too and is passed over. On null the
    // caller keeps F and draws its glyph 0.
    if (f && f != F && f->FontData && f->FontData != F->FontData && HasGlyph(f, C)) return f;
  }
  return nullptr;
}

Single THtPDFCanvas::RunWidth(THtFontPDF* F, const std::vector<Word>& G) {
  TOTFFont* otf = F->FontData->OTFFont;
  if (!otf || !otf->Hmtx || otf->Hmtx->Metrics.empty()) return 0;
  const Double upem = otf->Head && otf->Head->unitsPerEm ? otf->Head->unitsPerEm : 1000;
  Double advance = 0;
  // The metrics table may end before the last glyph; those beyond it share the last entry's
  // advance.
  for (Word g : G) advance += otf->Hmtx->Metrics[std::min<size_t>(g, otf->Hmtx->Metrics.size() - 1)].advanceWidth;
  // Font units become pixels: advances adding up to 4096 at height 16 and 2048 units per em give
  // 32. Kerning is not counted.
  return Single(advance * F->Height() / upem);
}

Single THtPDFCanvas::DrawRun(const String& T, const std::vector<Word>& G, Single ALeft, Single ATop, THtFontPDF* F,
                             Single AAscentEm, Cardinal AColor, Single ASpacing) {
  TPDFFontData* D = F->FontData;
  TOTFFont* otf = D->OTFFont;
  const Single size = F->Height();
  Single x = ALeft, y;
  // A run with the same program, size, top and ascent continues the open block, so a line of words
  // needs one "BT". The ascent is compared because a fallback run sits on the baseline of another
  // font.
  if (FLastFont == D && SameSingle(FLastFontSize, size) && SameSingle(FLastFontY, ATop) &&
      SameSingle(FLastFontAscent, AAscentEm)) {
    if (FLastFontColor != AColor) FOut->Color(AColor).Raw("rg ");
    // "Td" counts from the start of the previous run, not from its end. Runs at 100 and then 150
    // write 100 and 50, while FLastFontX goes from 0 to 100 to 150.
    x = ALeft - FLastFontX;
    y = 0;
  } else {
    EndText();
    // The page matrix has y pointing down, which would mirror the letters; this flips it back and
    // puts the origin at the top of the box. The baseline is therefore at -y: size 16 with ascent
    // 0.9 gives -14.4.
    FOut->Raw("q 1 0 0 -1 0 ").Float(ATop).Raw("cm ").Color(AColor).Raw("rg BT /").Name(F->RealName).Raw(" ");
    FOut->Float(size).Raw("Tf ");
    FLastFont = D;
    FLastFontSize = size;
    FLastFontY = ATop;
    FLastFontAscent = AAscentEm;
    FLastFontX = 0;
    // The baseline where the layout and the other back ends put it.
    y = size * AAscentEm;
  }
  FLastFontColor = AColor;
  FOut->Float(x).Float(-y).Raw("Td ");
  if (ASpacing != 0) FOut->Float(ASpacing).Raw("Tc ");
  FOut->HexString(G).Raw("Tj ");
  // Character spacing stays in force for later "Tj" operators, so it is cleared for the next run
  // in this block.
  if (ASpacing != 0) FOut->Raw("0 Tc ");
  // The lowest values start at 0, which would win every minimum below; on first use they are
  // raised to the top of the range.
  if (D->CIDMin == 0) {
    D->CIDMin = 65535;
    D->GIDMin = 65535;
  }
  TOTFGlyphTable* glyf = otf ? otf->Glyf : nullptr;
  for (size_t i = 0; i < G.size(); ++i) {
    const Word g = G[i];
    // emplace keeps the first character drawn with a glyph, so two characters sharing one glyph
    // map back to the earlier. Glyph 0 stands for no particular character and is left out.
    if (g) D->DrawnCodes.emplace(g, T[i]);
    D->GIDMin = std::min<Integer>(D->GIDMin, g);
    D->GIDMax = std::max<Integer>(D->GIDMax, g);
    if (glyf && g < glyf->Glyphs.size()) glyf->Glyphs[g].Used = true;
  }
  for (Char c : T) {
    D->CIDMin = std::min<Integer>(D->CIDMin, c);
    D->CIDMax = std::max<Integer>(D->CIDMax, c);
  }
  FLastFontX += x;
  // The caller adds this to its x to place the next run, so the extra spacing after each glyph is
  // included.
  return RunWidth(F, G) + ASpacing * Single(G.size());
}
