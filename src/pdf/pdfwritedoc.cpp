// The writer side of TPDFDocument: pages with their canvases, pictures as
// image XObjects, embedded TrueType subsets with their ToUnicode maps, and the
// file itself with one classic cross-reference table.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "draw/docconverter.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_os2.h"
#include "fonts/otftables_post.h"
#include "pdf/pdfcanvas.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"
#include "pdf/pdfwriter.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

namespace {

// What a JPEG's frame header says.
struct TPDFJPEGFrame {
  Integer Width = 0, Height = 0, Components = 0;
  // Set when an Adobe marker comes before the frame header; AddImage acts on it only for four
  // components.
  bool AdobeInverted = false;
};

// Reads the markers up to the first frame header; false when there is none.
bool ReadJPEGFrame(const TBytes& B, TPDFJPEGFrame& F) {
  size_t i = 2;
  if (B.size() < 4 || B[0] != 0xFF || B[1] != 0xD8) return false;
  // Four bytes are needed for a marker and its length.
  while (i + 4 <= B.size()) {
    if (B[i] != 0xFF) return false;
    const Byte m = B[i + 1];
    // 0xFF may be repeated as filler before a marker, so move one byte and look again.
    if (m == 0xFF) {
      ++i;
      continue;
    }
    // These markers stand alone, with no length after them.
    if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
      i += 2;
      continue;
    }
    const size_t len = (size_t(B[i + 2]) << 8) | B[i + 3];
    // The length counts its own two bytes but not the marker, so the segment ends at i + 2 + len.
    if (len < 2 || i + 2 + len > B.size()) return false;
    const Byte* p = &B[i + 4];
    if (m == 0xEE && len >= 14 && std::equal(p, p + 5, reinterpret_cast<const Byte*>("Adobe")))
      F.AdobeInverted = true;
    // C0 to CF are frame headers except C4, C8 and CC, which are the Huffman tables, a reserved
    // code and the arithmetic coding conditions.
    const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (sof) {
      if (len < 8) return false;
      // p[0] is the sample precision; height comes before width, both high byte first. The bytes
      // 08 01 E0 02 80 03 give 640 by 480 with 3 components. A length of 8 is just enough to reach
      // p[5].
      F.Height = (Integer(p[1]) << 8) | p[2];
      F.Width = (Integer(p[3]) << 8) | p[4];
      F.Components = p[5];
      return F.Width > 0 && F.Height > 0 && (F.Components == 1 || F.Components == 3 || F.Components == 4);
    }
    // The end of the image or the start of scan data before a frame header leaves no dimensions to
    // use.
    if (m == 0xD9 || m == 0xDA) return false;
    i += 2 + len;
  }
  return false;
}

// A metric in thousandths of the em: value x 1000 / unitsPerEm, halves away from zero.
Integer PDFScaled(Integer AValue, Integer AUnitsPerEm) {
  // 1536 at 2048 units per em gives 750. A value without a positive em size passes through
  // unchanged.
  return AUnitsPerEm > 0 ? MulDiv(AValue, 1000, AUnitsPerEm) : AValue;
}

// The fallback of 1000 makes PDFScaled leave the values as they are.
Integer PDFUnitsPerEm(TOTFFont* T) { return T && T->Head && T->Head->unitsPerEm ? T->Head->unitsPerEm : 1000; }

bool PDFGlyphUsed(TOTFFont* T, Integer G) {
  return T && T->Glyf && G >= 0 && G < T->Glyf->GlyphCount() && T->Glyf->Glyphs[size_t(G)].Used;
}

// Makes the dictionary part shared by pictures and their masks. The caller must set Data, either
// as eight-bit samples fitting the size and colour space or as encoded data together with a
// Filter.
TPDFStreamObject* NewPDFImageStream(TPDFDocument* D, Integer W, Integer H, const String& AColorSpace) {
  auto* s = new TPDFStreamObject(D);
  s->Dict = new TPDFDictionary(D);
  s->Decoded = true;
  D->AddObject(s);
  s->Dict->SetName(u"Subtype", u"Image");
  s->Dict->SetInteger(u"Width", W);
  s->Dict->SetInteger(u"Height", H);
  s->Dict->SetName(u"ColorSpace", AColorSpace);
  s->Dict->SetInteger(u"BitsPerComponent", 8);
  return s;
}

// Tables a viewer reads from an embedded TrueType program; the others (layout,
// signatures, vertical and device metrics) only make the file larger.
bool PDFKeepsTable(Cardinal ATag) {
  static const Cardinal keep[] = {OTFTag("head"), OTFTag("hhea"), OTFTag("maxp"), OTFTag("loca"), OTFTag("glyf"),
                                  OTFTag("hmtx"), OTFTag("cvt "), OTFTag("fpgm"), OTFTag("prep"), OTFTag("cmap"),
                                  OTFTag("OS/2"), OTFTag("post"), OTFTag("name"), OTFTag("gasp")};
  return std::find(std::begin(keep), std::end(keep), ATag) != std::end(keep);
}

// The subset as written: the glyphs are addressed by number (Identity), so its
// character map and glyph names are left out of a copy; the font keeps them
// for pages drawn later.
TBytes PDFFontProgram(TOTFFont& T) {
  TBytesStream whole;
  T.SaveToStream(whole);
  TOTFFont copy;
  try {
    copy.LoadFromBytes(whole.Bytes());
  } catch (const Exception&) {
    return whole.Bytes();  // a damaged program goes as it saved
  }
  // The deletion and the post changes touch only the reloaded copy. BuildToUnicode can still read
  // the character map of T afterwards.
  copy.DeleteTable(OTFTag("cmap"));
  if (copy.Post) {
    copy.Post->glyphNameIndex.clear();
    copy.Post->Names.clear();
    // Version 3.0 of the post table is the form that carries no glyph names, so it agrees with the
    // lists just emptied.
    copy.Post->version = 0x00030000;
  }
  TBytesStream lean;
  copy.SaveToStream(lean);
  return lean.Bytes();
}

// Red, green and blue bytes of a 24- or 32-bit buffer (blue first in memory).
TBytes PDFRGBSamples(THtBitmapData& B) {
  const size_t w = size_t(B.Width()), h = size_t(B.Height()), px = size_t(B.PixelBytes());
  TBytes out(w * h * 3);
  // A buffer with fewer than three bytes per pixel gives zeroed samples of the full size, so the
  // data still fits the declared dimensions.
  if (px < 3) return out;
  for (size_t y = 0; y < h; ++y) {
    const Byte* row = B.ScanLine(Integer(y));
    for (size_t x = 0; x < w; ++x) {
      Byte* o = &out[(y * w + x) * 3];
      // The first and third bytes change places; a fourth byte is ignored here, as AddImage puts
      // alpha into a separate mask.
      o[0] = row[px * x + 2];
      o[1] = row[px * x + 1];
      o[2] = row[px * x];
    }
  }
  return out;
}

// Three common families are renamed to the standard PDF names, spaces are dropped and the style is
// appended: bold italic Times New Roman gives "Times,BoldItalic" and italic Open Sans gives
// "OpenSans,Italic".
String PDFBaseFontName(THtFont* F) {
  String family = F->Family();
  const String lower = AnsiLowerCase(family);
  if (lower == u"times new roman")
    family = u"Times";
  else if (lower == u"courier new")
    family = u"Courier";
  else if (lower == u"arial")
    family = u"Helvetica";
  String name;
  for (Char c : family)
    if (c != u' ') name += c;
  const THtFontStyles st = F->Style();
  if (st.Contains(hfsBold) && st.Contains(hfsItalic))
    name += u",BoldItalic";
  else if (st.Contains(hfsItalic))
    name += u",Italic";
  else if (st.Contains(hfsBold))
    name += u",Bold";
  return name;
}

// A ramp from C0 to C1 over 0 to 1: their red, green and blue as fractions,
// or with AAlpha their alpha. A fully transparent end takes the other end's
// colour, so that a fade to transparent keeps its colour.
TPDFDictionary* PDFColorRamp(TPDFDocument* D, Cardinal C0, Cardinal C1, bool AAlpha) {
  auto* f = new TPDFDictionary(D);
  f->SetInteger(u"FunctionType", 2);
  f->SetObject(u"Domain", (new TPDFArray(D))->AddNumber(0)->AddNumber(1));
  // Takes the low byte as a fraction with three decimals: 128 gives 501.96, rounded to 502, so
  // 0.502. Callers shift the wanted channel down first.
  auto fraction = [](Cardinal v) { return PDFRoundToInteger((v & 0xFF) * 1000 / 255.0) / 1000.0; };
  // Each end is paired with the opposite one, whose colour it borrows when its own alpha is 0.
  for (auto [key, c, other] : {std::tuple{u"C0", C0, C1}, std::tuple{u"C1", C1, C0}}) {
    auto* a = new TPDFArray(D);
    if (AAlpha) {
      a->AddNumber(fraction(c >> 24));
    } else {
      const Cardinal rgb = (c >> 24) == 0 ? other : c;
      for (Integer shift : {16, 8, 0}) a->AddNumber(fraction(rgb >> shift));
    }
    f->SetObject(key, a);
  }
  // An exponent of 1 makes the function a straight line between C0 and C1.
  f->SetInteger(u"N", 1);
  return f;
}

// The shading object of a gradient (its colours, or with AAlpha its alpha as
// grey): a ramp per stretch between stops at different places, the first and
// last colours held before and after them, and the ends extended as the
// drawing layer pads a gradient.
TPDFDictionary* NewPDFShading(TPDFDocument* D, const TPDFShading& S, bool AAlpha) {
  // S needs at least one stop and a colour for each position, since front() and back() are read
  // without a check. Called once for the colours and, for translucent gradients, again from
  // NewPDFAlphaState for the alpha.
  auto* d = new TPDFDictionary(D);
  D->AddObject(d);
  d->SetInteger(u"ShadingType", S.Type);
  d->SetName(u"ColorSpace", AAlpha ? u"DeviceGray" : u"DeviceRGB");
  auto* coords = new TPDFArray(D);
  // An axial shading has two points, four numbers; the other kind adds a radius to each point, six
  // numbers.
  for (Integer i = 0; i < (S.Type == 2 ? 4 : 6); ++i) coords->AddNumber(S.Coords[i]);
  d->SetObject(u"Coords", coords);
  d->SetObject(u"Extend", (new TPDFArray(D))
                              ->AddObject(new TPDFBooleanObject(D, u"true"))
                              ->AddObject(new TPDFBooleanObject(D, u"true")));
  struct TStretch {
    Single From, To;
    Cardinal C0, C1;
  };
  std::vector<TStretch> parts;
  const std::vector<Single>& P = S.Positions;
  const std::vector<Cardinal>& C = S.Colors;
  // Stops at 0.2 and 0.8 with colours A and B give three stretches: A to A up to 0.2, A to B up to
  // 0.8, then B to B up to 1.
  if (P.front() > 0) parts.push_back({0, P.front(), C.front(), C.front()});
  // Two stops at the same place make no stretch of their own. The neighbours then meet with
  // different colours, which gives a hard edge.
  for (size_t i = 0; i + 1 < P.size(); ++i)
    if (P[i + 1] > P[i]) parts.push_back({P[i], P[i + 1], C[i], C[i + 1]});
  // This also serves a single stop at 0: no pair exists, so one stretch from 0 to 1 holds its
  // colour.
  if (P.back() < 1 || parts.empty()) parts.push_back({P.back() < 1 ? P.back() : 0, 1, C.back(), C.back()});
  // A lone stretch runs over the whole of 0 to 1, so its ramp can be used directly without a
  // stitching function.
  if (parts.size() == 1) {
    d->SetObject(u"Function", PDFColorRamp(D, parts[0].C0, parts[0].C1, AAlpha));
    return d;
  }
  auto* f = new TPDFDictionary(D);
  f->SetInteger(u"FunctionType", 3);
  f->SetObject(u"Domain", (new TPDFArray(D))->AddNumber(0)->AddNumber(1));
  auto* fs = new TPDFArray(D);
  auto* bounds = new TPDFArray(D);
  auto* encode = new TPDFArray(D);
  for (size_t i = 0; i < parts.size(); ++i) {
    fs->AddObject(PDFColorRamp(D, parts[i].C0, parts[i].C1, AAlpha));
    // Only the inner borders are listed, one fewer than the functions. In the example of 0.2 and
    // 0.8 the bounds are those two numbers for three ramps.
    if (i) bounds->AddNumber(parts[i].From);
    // Each stretch is mapped back to 0 to 1, the domain PDFColorRamp gives every ramp.
    encode->AddNumber(0)->AddNumber(1);
  }
  f->SetObject(u"Functions", fs);
  f->SetObject(u"Bounds", bounds);
  f->SetObject(u"Encode", encode);
  d->SetObject(u"Function", f);
  return d;
}

// The graphics state that masks a gradient by its stops' alpha: a luminosity
// soft mask drawing the alpha shading, in the space the shading is painted in.
TPDFDictionary* NewPDFAlphaState(TPDFDocument* D, const TPDFShading& S) {
  auto* form = new TPDFStreamObject(D);
  form->Dict = new TPDFDictionary(D);
  form->Decoded = true;
  D->AddObject(form);
  form->Dict->SetName(u"Type", u"XObject");
  form->Dict->SetName(u"Subtype", u"Form");
  // The box is made very large so that it does not cut the mask off before the gradient ends.
  form->Dict->SetRect(u"BBox", -32767, -32767, 32767, 32767);
  auto* group = new TPDFDictionary(D);
  group->SetName(u"S", u"Transparency");
  // In a grey group the luminosity is the painted grey itself, so the alpha written as grey comes
  // back as the mask value.
  group->SetName(u"CS", u"DeviceGray");
  form->Dict->SetObject(u"Group", group);
  auto* shadings = new TPDFDictionary(D);
  shadings->SetReference(u"Sh0", NewPDFShading(D, S, true));
  auto* res = new TPDFDictionary(D);
  res->SetObject(u"Shading", shadings);
  // The form resolves Sh0 in its own resources, independent of the Sh names on the page that uses
  // the state.
  form->Dict->SetObject(u"Resources", res);
  const std::string content = "/Sh0 sh";
  form->Data.assign(content.begin(), content.end());
  auto* mask = new TPDFDictionary(D);
  mask->SetName(u"Type", u"Mask");
  mask->SetName(u"S", u"Luminosity");
  mask->SetReference(u"G", form);
  auto* gs = new TPDFDictionary(D);
  D->AddObject(gs);
  gs->SetName(u"Type", u"ExtGState");
  gs->SetObject(u"SMask", mask);
  return gs;
}

}  // namespace

// ---- Fonts -----------------------------------------------------------------------------

TPDFFont* TPDFFont::CreateForWriting(TPDFDocument* D, TOTFFont* T, const String& AName, Integer ACIDSystemInfo) {
  // Builds the three linked dictionaries of a composite font: the Type0 font, its descendant CID
  // font and the descriptor. Widths, the ToUnicode stream and the font program are added later by
  // WritePDF through the pointers stored in the result, which the caller owns.
  auto* f = new TPDFFont();
  const Integer upm = PDFUnitsPerEm(T);
  auto scaled = [upm](Integer v) { return PDFScaled(v, upm); };
  auto* type0 = new TPDFDictionary(D);
  D->AddObject(type0);
  type0->SetName(u"Type", u"Font");
  type0->SetName(u"Subtype", u"Type0");
  type0->SetName(u"BaseFont", AName);
  // With Identity-H and the Identity glyph map below, the two-byte codes in page text are glyph
  // numbers of the embedded program.
  type0->SetName(u"Encoding", u"Identity-H");
  auto* desc = new TPDFDictionary(D);
  D->AddObject(desc);
  auto* kids = new TPDFArray(D);
  kids->AddReference(desc);
  type0->SetObject(u"DescendantFonts", kids);
  desc->SetName(u"Type", u"Font");
  desc->SetName(u"Subtype", u"CIDFontType2");
  desc->SetName(u"BaseFont", AName);
  desc->SetName(u"CIDToGIDMap", u"Identity");
  // Only a reference is stored; WritePDF writes the object with this number itself, once for all
  // fonts.
  auto* info = new TPDFObjectRef(D);
  info->ObjNum = ACIDSystemInfo;
  desc->SetObject(u"CIDSystemInfo", info);
  auto* fd = new TPDFDictionary(D);
  D->AddObject(fd);
  fd->SetName(u"Type", u"FontDescriptor");
  fd->SetName(u"FontName", AName);
  fd->SetInteger(u"Flags", 32);
  if (T && T->Head)
    fd->SetRect(u"FontBBox", scaled(T->Head->xMin), scaled(T->Head->yMin), scaled(T->Head->xMax),
                scaled(T->Head->yMax));
  else
    fd->SetRect(u"FontBBox", 0, 0, 0, 0);
  // The angle is a signed 16.16 fixed-point number, so the cast comes first: a stored -786432
  // gives -12 degrees.
  if (T && T->Post) fd->SetFloat(u"ItalicAngle", Double(int32_t(T->Post->italicAngle)) / 65536.0);
  if (T && T->Hhea) {
    fd->SetInteger(u"Ascent", scaled(T->Hhea->ascender));
    fd->SetInteger(u"Descent", scaled(T->Hhea->descender));
    fd->SetInteger(u"Leading", scaled(T->Hhea->lineGap));
  }
  fd->SetInteger(u"StemV", 100);
  if (T && T->OS2) {
    fd->SetInteger(u"CapHeight", scaled(T->OS2->sCapHeight));
    fd->SetInteger(u"AvgWidth", scaled(T->OS2->xAvgCharWidth));
    fd->SetInteger(u"MissingWidth", scaled(T->OS2->xAvgCharWidth));
  }
  if (T && T->Hhea) fd->SetInteger(u"MaxWidth", scaled(T->Hhea->advanceWidthMax));
  desc->SetReference(u"FontDescriptor", fd);
  f->FontDict = type0;
  f->DescendantFont = desc;
  f->Descriptor = fd;
  return f;
}

// Fills W with pairs of a first glyph number and an array of consecutive widths. With glyphs 3, 5
// and 60 used in the range 3 to 60, the result is 3 [w3 w4 w5] 60 [w60], because 60 lies more than
// 32 past 5.
void TPDFFont::AddWidths(Integer AFirst, Integer ALast, TOTFFont* T) {
  if (!DescendantFont) return;
  const Integer upm = PDFUnitsPerEm(T);
  TPDFDocument* doc = DescendantFont->Document;
  auto* W = new TPDFArray(doc);
  // Runs of used glyphs; a gap of a few unused ones costs less written inside a
  // run than as a new run.
  constexpr Integer kGap = 32;
  TPDFArray* run = nullptr;
  Integer last = -1;
  for (Integer g = std::max<Integer>(AFirst, 0); g <= ALast && g <= 65535; ++g) {
    // The two ends of the range get a width even when they are not marked as used.
    if (!PDFGlyphUsed(T, g) && g != AFirst && g != ALast) continue;
    if (!run || g - last > kGap) {
      W->AddNumber(g);
      run = new TPDFArray(doc);
      W->AddObject(run);
      // Placing last just before g makes the loop below write g alone for a new run, while within
      // a run it also fills the gap.
      last = g - 1;
    }
    for (Integer k = last + 1; k <= g; ++k) run->AddNumber(PDFScaled(T ? T->GetAdvanceWidth(k) : 0, upm));
    last = g;
  }
  // An empty range still gives a well-formed array: one number followed by an empty run.
  if (!run) {
    W->AddNumber(std::max<Integer>(AFirst, 0));
    W->AddObject(new TPDFArray(doc));
  }
  DescendantFont->SetObject(u"W", W);
}

void TPDFFont::BuildToUnicode(Integer AFirst, Integer ALast, TOTFFont* T,
                              const std::unordered_map<Word, Word>* ADrawn) {
  // A second call replaces the earlier map. Without a format 4 character map or a glyph table the
  // new map stays without records, but FillMap still runs on it.
  delete ToUnicodeMap;
  ToUnicodeMap = new TPDFCMap();
  TCMAPFormat4Table* cmap = T && T->Cmap ? T->Cmap->Format4 : nullptr;
  if (cmap && T->Glyf) {
    const Integer glyphs = T->Glyf->GlyphCount();
    // Glyph 0 stands for missing characters, so it is never given a code.
    auto used = [&](Integer g) { return g > 0 && g < glyphs && T->Glyf->Glyphs[size_t(g)].Used; };
    // Indexed by glyph number, with -1 for a glyph that has no code yet.
    std::vector<Integer> code(size_t(glyphs), -1);
    // Several codes may share a glyph (a radical and its ideograph): the one
    // drawn is the one the text meant.
    if (ADrawn)
      for (const auto& [g, c] : *ADrawn)
        if (used(g) && cmap->CharToGlyph(c) == g) code[g] = c;
    // Going upwards and filling only empty places gives each remaining glyph its lowest code and
    // leaves the drawn ones alone.
    for (Integer c = std::max<Integer>(AFirst, 0); c <= std::min<Integer>(ALast, 65535); ++c) {
      const Integer g = cmap->CharToGlyph(Cardinal(c));
      if (used(g) && code[size_t(g)] < 0) code[size_t(g)] = c;
    }
    // Runs where glyph and code both step by one, cut where either would carry
    // into its high byte (a range's last byte is all that counts up).
    Integer runG = 0, runC = 0, runLen = 0;
    // The loop goes one past the last glyph, where c is -1, so that the final run is also flushed.
    // Glyphs 36 to 38 with codes 65 to 67 become one record, 36 to 38 starting at 65.
    for (Integer g = 1; g <= glyphs; ++g) {
      const Integer c = g < glyphs ? code[size_t(g)] : -1;
      if (runLen && c >= 0 && c == runC + runLen && (g & 0xFF) != 0 && (c & 0xFF) != 0) {
        ++runLen;
        continue;
      }
      if (runLen) ToUnicodeMap->AddRec(Word(runG), Word(runG + runLen - 1), runC);
      runLen = 0;
      if (c >= 0) {
        runG = g;
        runC = c;
        runLen = 1;
      }
    }
  }
  ToUnicodeMap->FillMap();
}

// ---- The document ----------------------------------------------------------------------

std::unique_ptr<TPDFDocument> TPDFDocument::CreateNew() {
  auto d = std::make_unique<TPDFDocument>();
  // Numbering starts at 1, where the loop in WritePDF begins; object 0 is reserved in a PDF
  // cross-reference table.
  d->NextObjNum = 1;
  // Having this collection marks the document as one for writing: AddPage and WritePDF raise an
  // exception without it.
  d->FWriterFonts = std::make_unique<THtPDFFontCollection>(&THtPDFCanvas::ClassInfo(), false);
  d->FImages = std::make_unique<TPDFImageList>();
  d->Catalog = new TPDFDictionary(d.get());
  d->AddObject(d->Catalog);
  d->Catalog->SetName(u"Type", u"Catalog");
  d->PagesDict = new TPDFDictionary(d.get());
  d->AddObject(d->PagesDict);
  d->Catalog->SetReference(u"Pages", d->PagesDict);
  d->PagesDict->SetName(u"Type", u"Pages");
  d->PagesDict->SetObject(u"Kids", new TPDFArray(d.get()));
  // Only a starting value; WritePDF sets the real count from Pages.
  d->PagesDict->SetInteger(u"Count", 0);
  return d;
}

TPDFPage* TPDFDocument::AddPage(Single AWidthMM, Single AHeightMM) {
  if (!FWriterFonts) throw EHtOfficeException(u"The PDF document was not made for writing");
  auto* dict = new TPDFDictionary(this);
  AddObject(dict);
  dict->SetName(u"Type", u"Page");
  dict->SetReference(u"Parent", PagesDict);
  // Millimetres become whole points of 1/72 inch: 210 by 297 gives 595.28 by 841.89, written as
  // 595 by 842.
  dict->SetRect(u"MediaBox", 0, 0, PDFRoundToInteger(Double(AWidthMM) * 72 / 25.4),
                PDFRoundToInteger(Double(AHeightMM) * 72 / 25.4));
  auto* page = new TPDFPage(this, dict);
  page->Number = Pages.Count();
  Pages.Add(page);
  if (auto* kids = dynamic_cast<TPDFArray*>(PagesDict->GetObject(u"Kids"))) kids->AddReference(dict);
  // All pages draw with the same font and image collections, so a font or picture used on several
  // pages can be written once.
  page->Canvas = std::make_unique<THtPDFCanvas>(FWriterFonts.get(), FImages.get());
  return page;
}

void TPDFDocument::AddImage(THtImagePDF* AImage, const String& AName) {
  // The dictionary is made with the first picture, so a document without pictures has none and
  // WritePDF leaves the entry out of the page resources.
  if (!XObjects) {
    XObjects = new TPDFDictionary(this);
    AddObject(XObjects);
  }
  const TBytes bytes = AImage ? AImage->GetBytes() : TBytes();
  TPDFStreamObject* s = nullptr;
  TPDFJPEGFrame jpeg;
  // A JPEG whose frame header can be read is embedded byte for byte, without decoding. The header
  // is needed because the dictionary must state its size and colour space.
  if (THtImage::IsJPEG(bytes) && ReadJPEGFrame(bytes, jpeg)) {
    s = NewPDFImageStream(this, jpeg.Width, jpeg.Height,
                          jpeg.Components == 1 ? u"DeviceGray" : jpeg.Components == 4 ? u"DeviceCMYK" : u"DeviceRGB");
    if (jpeg.Components == 4 && jpeg.AdobeInverted) {
      auto* decode = new TPDFArray(this);
      // The pair 1 0 for each of the four channels reverses the sample range, so stored values
      // count the opposite way.
      for (Integer i = 0; i < 4; ++i) decode->AddNumber(1)->AddNumber(0);
      s->Dict->SetObject(u"Decode", decode);
    }
    s->Dict->SetName(u"Filter", u"DCTDecode");
    s->Data = bytes;
  } else if (IPtr<IHtImageConverter> conv = THtDocumentConverter::ImageConverter()) {
    // Other pictures, and a JPEG without a usable header, are decoded to pixels first. If decoding
    // or encoding fails, s stays null and the placeholder below is used.
    THtBitmapData bmp;
    TBytes encoded;
    const bool gif = THtImage::IsGIF(bytes);
    if (!bytes.empty() && conv->DecodePNG(bytes, bmp) && bmp.Width() > 0 && bmp.Height() > 0 &&
        (gif || conv->EncodeJPEG(bmp, encoded))) {
      s = NewPDFImageStream(this, bmp.Width(), bmp.Height(), u"DeviceRGB");
      if (gif) {
        // Palette pictures keep their sharp edges: samples, compressed on writing.
        s->Data = PDFRGBSamples(bmp);
      } else {
        s->Dict->SetName(u"Filter", u"DCTDecode");
        s->Data = std::move(encoded);
      }
      // JPEG data and the RGB samples carry no alpha, so a 32-bit picture needs it in a grey image
      // of the same size.
      if (bmp.PixelBits() == 32) {
        // The alpha bytes, one per pixel in rows of the picture's width.
        const size_t w = size_t(bmp.Width()), h = size_t(bmp.Height());
        TBytes alpha(w * h);
        bool opaque = true;
        for (size_t y = 0; y < h; ++y) {
          const Byte* row = bmp.ScanLine(Integer(y));
          for (size_t x = 0; x < w; ++x) {
            alpha[y * w + x] = row[4 * x + 3];
            opaque = opaque && row[4 * x + 3] == 255;
          }
        }
        // A fully opaque picture gets no mask, which would only add size without changing the
        // result.
        if (!opaque) {
          TPDFStreamObject* m = NewPDFImageStream(this, bmp.Width(), bmp.Height(), u"DeviceGray");
          m->Data = std::move(alpha);
          s->Dict->SetReference(u"SMask", m);
        }
      }
    }
  }
  if (!s) {
    // A picture nothing here can read: one transparent pixel, so that no image
    // stream lacks its data.
    s = NewPDFImageStream(this, 1, 1, u"DeviceRGB");
    s->Data = {255, 255, 255};
    TPDFStreamObject* m = NewPDFImageStream(this, 1, 1, u"DeviceGray");
    m->Data = {0};
    s->Dict->SetReference(u"SMask", m);
  }
  XObjects->SetReference(AName, s);
}

void TPDFDocument::WritePDF(TStream* AStream) {
  if (!FWriterFonts) throw EHtOfficeException(u"The PDF document was not made for writing");
  PagesDict->SetInteger(u"Count", Pages.Count());
  // This comes before the page loop because AddImage creates the XObjects dictionary the pages
  // refer to. The names run Im0, Im1 and so on by position in the image list.
  for (Integer i = 0; i < FImages->Count(); ++i) AddImage(FImages->Image(i), u"Im" + IntToStr(i));
  // Takes a number without adding an object for it, so that the fonts can refer to it now; the
  // object is written by hand after the header.
  const Integer cidInfo = NextObjectNumber();

  // Fonts: every program embedded as the subset the pages drew.
  THtPDFFontCollection& fonts = *FWriterFonts;
  std::vector<std::unique_ptr<TPDFFont>> written;
  std::vector<TPDFDictionary*> type0s;
  for (Integer i = 0; i < fonts.FamilyStyles.Count(); ++i) {
    auto* f = static_cast<THtFontPDF*>(fonts.FamilyStyles.Objects(i));
    TPDFFontData* data = f->FontData;
    TOTFFont* T = data->OTFFont;
    // The tags are collected first because deleting a table while walking the list would shift the
    // indexes.
    std::vector<Cardinal> drop;
    for (Integer t = 0; t < T->TableCount(); ++t)
      if (!PDFKeepsTable(T->Tables(t)->Tag)) drop.push_back(T->Tables(t)->Tag);
    for (Cardinal tag : drop) T->DeleteTable(tag);
    // .notdef keeps its outline: viewers draw it for codes a font lacks.
    if (T->Glyf && T->Glyf->GlyphCount() > 0) T->Glyf->Glyphs[0].Used = true;
    const String name = PDFBaseFontName(f);
    std::unique_ptr<TPDFFont> P(TPDFFont::CreateForWriting(this, T, name, cidInfo));
    // Widths come from the range of drawn glyphs, while the ToUnicode map below comes from the
    // range of character codes; the two ranges are kept apart in the font data.
    P->AddWidths(data->GIDMin, data->GIDMax, T);
    P->BuildToUnicode(data->CIDMin, data->CIDMax, T, &data->DrawnCodes);
    auto* u = new TPDFStreamObject(this);
    u->Dict = new TPDFDictionary(this);
    u->Decoded = true;
    AddObject(u);
    {
      TBytesStream ms;
      THtPDFWriter cw(&ms);
      // The map is written through a PDF writer into memory, and its bytes become the data of the
      // stream the font refers to.
      WriteToUnicodeCMap(P->ToUnicodeMap, cw);
      u->Data = ms.Bytes();
    }
    P->FontDict->SetReference(u"ToUnicode", u);
    auto* g = new TPDFStreamObject(this);
    g->Dict = new TPDFDictionary(this);
    g->Decoded = true;
    AddObject(g);
    P->Descriptor->SetReference(u"FontFile2", g);
    // Runs after glyph 0 has been marked as used and after the widths and codes are gathered,
    // since it removes what is not marked.
    T->ClearUnusedGlyphs();
    try {
      g->Data = PDFFontProgram(*T);
    } catch (const Exception&) {
      // A program that loaded but does not save: the font goes without one
      // rather than with an empty one.
      P->Descriptor->Remove(u"FontFile2");
    }
    type0s.push_back(P->FontDict);
    written.push_back(std::move(P));
  }
  auto* R = new TPDFDictionary(this);
  AddObject(R);
  // Each family and style adds exactly one entry, so F0, F1 and so on follow the index in
  // FamilyStyles. All pages share this one dictionary.
  for (size_t i = 0; i < type0s.size(); ++i) R->SetReference(u"F" + IntToStr(Integer(i)), type0s[i]);

  for (Integer i = 0; i < Pages.Count(); ++i) {
    TPDFPage* page = Page(i);
    TPDFDictionary* D = page->PageDict;
    auto* res = dynamic_cast<TPDFDictionary*>(D->GetObject(u"Resources"));
    if (!res) {
      res = new TPDFDictionary(this);
      D->SetObject(u"Resources", res);
    }
    // Entries already present in a page's resources are kept, and only missing ones are pointed at
    // the shared dictionaries.
    if (!res->Has(u"Font")) res->SetReference(u"Font", R);
    if (XObjects && !res->Has(u"XObject")) res->SetReference(u"XObject", XObjects);
    if (page->Canvas && !page->Canvas->Shadings().empty()) {
      auto* shadings = new TPDFDictionary(this);
      TPDFDictionary* states = nullptr;
      const std::vector<TPDFShading>& list = page->Canvas->Shadings();
      for (size_t k = 0; k < list.size(); ++k) {
        const String n = IntToStr(Integer(k));
        // Names use the position in this page's list, so the same name may mean another gradient
        // on another page. Shading 2 is Sh2, and its mask state, if it has one, is Gs2.
        shadings->SetReference(u"Sh" + n, NewPDFShading(this, list[k], false));
        // Opaque gradients need no mask, and the ExtGState dictionary is only made once a
        // translucent one turns up.
        if (!list[k].Translucent()) continue;
        if (!states) states = new TPDFDictionary(this);
        states->SetReference(u"Gs" + n, NewPDFAlphaState(this, list[k]));
      }
      res->SetObject(u"Shading", shadings);
      if (states) res->SetObject(u"ExtGState", states);
    }
    auto* procs = new TPDFArray(this);
    for (const char16_t* p : {u"PDF", u"Text", u"ImageC"}) procs->AddObject(new TPDFNameObject(this, p));
    res->SetObject(u"ProcSet", procs);
    auto* content = new TPDFStreamObject(this);
    content->Dict = new TPDFDictionary(this);
    content->Decoded = true;
    AddObject(content);
    if (page->Canvas) content->Data = page->Canvas->Data();
    D->SetReference(u"Contents", content);
  }

  THtPDFWriter W(AStream);
  W.WriteHeader();
  // The offset in the cross-reference table must be that of the object's first byte, so it is
  // recorded before anything of the object is written. The same holds in the loop below.
  W.AddXRef(cidInfo, 0, AStream->Position());
  W.Int(cidInfo).Raw("0 obj <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> endobj\n");
  // NextObjNum is one past the highest number given out. Numbers without a registered object are
  // skipped, among them the one reserved for cidInfo, which is already written.
  for (Integer n = 1; n < NextObjNum; ++n) {
    TObject* o = nullptr;
    if (!ObjectTable.TryGetValue(n, o) || !o) continue;
    auto* obj = static_cast<TPDFObject*>(o);
    W.AddXRef(obj->ObjNum, obj->GenNum, AStream->Position());
    W.Int(obj->ObjNum).Int(obj->GenNum).Raw("obj ");
    obj->WriteTo(W);
    W.Raw("endobj\n");
  }
  // The trailer comes last, once the offset of every object is known, and names the catalog as the
  // root from which a reader starts.
  W.WriteTrailer(Catalog->ObjNum);
}
