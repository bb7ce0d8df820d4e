// Enhanced metafiles of the GDI+ role: recording a graphics object's drawing as
// metafile records, patching their text, and playing them back.
//
// A recording keeps every drawing call twice: a private comment record with the
// call as the raster core draws it (float geometry, gradients, alpha, the text's
// font and layout box), then plain records any metafile reader understands
// (transform, clip path, path with a solid pen or brush, EXTTEXTOUTW,
// STRETCHDIBITS). The player draws the comment and passes over the plain records
// behind it, except that text is taken from the text record, so patching that
// record changes what is drawn. Metafiles from elsewhere play through their
// plain records (a subset: paths, rectangles, polygons, solid pens and brushes,
// transforms, clip paths, saved states, text, 24- and 32-bit pictures).
#pragma once

#include <memory>
#include <vector>

#include "gdi/devicecontext.h"
#include "gdi/emfrecords.h"
#include "gdi/raster.h"
#include "gdi/rastertext.h"


// The state a graphics object draws one call in: its clip (device pixels),
// world transform and modes.
struct GpRecordState {
  std::vector<std::pair<const TRasterPath*, TRasterFillRule>> Clip;  // intersected; an empty path clips all
  TRasterMatrix World;
  bool Antialias = true;
  TRasterOperator Operator = roOver;
};

// A line of text as the graphics object lays it out.
struct GpRecordText {
  const Char* Text = nullptr;
  Integer Length = 0;
  TRasterFontRequest Font;
  TRasterFontSet* Set = nullptr;  // the font's set (nil: the installed fonts)
  double EmSize = 0;  // pixels
  double X = 0, Y = 0, Width = 0, Height = 0;  // the layout box
  bool RTL = false, Ellipsis = false, NoClip = false;
};

// Records into a metafile of Width x Height logical pixels (at DPI), through a
// device context of its own.
class GpMetafileRecorder {
 public:
  GpMetafileRecorder(Integer Width, Integer Height, Integer DPI = 96);
  ~GpMetafileRecorder();
  GpMetafileRecorder(const GpMetafileRecorder&) = delete;
  GpMetafileRecorder& operator=(const GpMetafileRecorder&) = delete;
  // The recording device context: graphics objects made over it record here.
  HDC DC() const { return FDC; }
  static GpMetafileRecorder* OfDC(HDC DC);

  void Clear(const GpRecordState& S, const TRasterColor& C);
  void Fill(const GpRecordState& S, const TRasterPath& P, TRasterFillRule Rule, const TRasterPaint& Paint);
  void Stroke(const GpRecordState& S, const TRasterPath& P, const TRasterStroke& St, const TRasterPaint& Paint);
  void Image(const GpRecordState& S, TRasterSurface* Source, const TRasterRect& Src, const TRasterRect& Dst,
             bool Smooth);
  void Text(const GpRecordState& S, const GpRecordText& T, const TRasterPaint& Paint);

  // The finished metafile file bytes (header, records, end record), once; the
  // recorder records nothing afterwards (and a second call answers nothing).
  TBytes Finish();
  // The metafile as recorded so far, the recording going on; empty once finished.
  TBytes Snapshot() const;
  // The sets of faces text was recorded in other than the installed fonts (a
  // document's own fonts): the file names only the family, so a player in this
  // process is given them to find it.
  const std::vector<IPtr<TRasterFontSet>>& FontSets() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
  HDC FDC = nullptr;
};

// What the header of metafile bytes says; false for bytes that are no metafile.
struct GpMetafileHeader {
  Integer Width = 0, Height = 0;  // logical pixels (the frame at the recording's resolution)
  Integer DPI = 96;
  Cardinal Records = 0;
};
bool GpReadMetafileHeader(const Byte* P, size_t N, GpMetafileHeader& H);

// Plays metafile bytes onto C with M mapping the metafile's pixels to C's user
// space (C's own matrix is replaced while playing and given back). Records that
// cannot be read end the play; false when nothing could be played.
// Text whose family one of FontSets has is drawn in that set's face, other text
// in the installed fonts.
bool GpPlayMetafile(const Byte* P, size_t N, TRasterContext& C, const TRasterMatrix& M,
                    const std::vector<IPtr<TRasterFontSet>>* FontSets = nullptr);

// Replaces the first occurrence of Find in every text record (8-bit records as
// bytes, UTF-16 ones as UTF-16) by Replace, written whole: a longer text makes
// the record longer. The count of records replaced; the bytes stay as they are
// when they are no metafile.
Integer GpPatchMetafileText(TBytes& Bytes, const String& Find, const String& Replace);
