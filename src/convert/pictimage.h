// Macintosh PICT pictures (version 2) as one SVG document: the opcodes are played
// in file order against a small drawing state; lines and polygons become paths,
// rectangles and ovals SVG shapes, clip regions clip paths and pixel maps PNG
// pictures. Everything else in a picture is read over.
#pragma once

#include <memory>
#include <vector>

#include "convert/officedocument.h"
#include "rtl/types.h"

class THtSVGWriter;

class TPictImage : public THtOfficeDocument {
  VM_CLASS(TPictImage, THtOfficeDocument)
 public:
  TPictImage();
  ~TPictImage() override;

  // The SVG of picture bytes without the file header, sized to the target's width
  // and height when it has a width; ANoPictures reads pixel maps without
  // embedding them.
  static String PICTtoSVG(const TBytes& AData, const TRectF& ATarget, const String& AStyle, bool ANoPictures);

  // Skips the 512-byte file header.
  void LoadFromFile(const String& AFileName) override;
  void Parse() override;

  // Pixel maps larger than this many pixels end the picture.
  static constexpr Int64 MaxPixels = Int64(1) << 25;

 private:
  struct TReader;
  struct TPixMapFlags {
    bool ColorTable, Rects, Mode, MaskRegion, BaseAddress, Unpacked;
  };

  // False ends the picture (data cut short or a size that cannot be).
  bool DoOpcode(TReader& R, Word Op);
  bool ReadPixMap(TReader& R, const TPixMapFlags& Flags);
  // A fill of 0 is none.
  void OpenPath(Cardinal AFill, bool AStroke);
  void ClosePath();
  void EndClip();
  void AddClipPath(const String& APathData);
  // Verb 0 frame, 1 paint, 2 erase, 3 invert, 4 fill.
  // The fill of a shape verb; 0 for frame and invert.
  Cardinal PictVerbFill(Integer AVerb) const;
  void DrawShape(Word Op, Integer AKind);
  void DrawPolygon(Integer AVerb, const std::vector<TPoint>& APoly);
  void DrawText(TReader& R);
  void Finish(const TRect& AFrame);

  // QuickDraw's initial port: a one-pixel pen, black on white, text size 0
  // meaning the default size.
  Word FFontNumber = 0;
  Word FTextSize = 0;
  SmallInt FPenV = 1, FPenH = 1;
  SmallInt FOvalV = 0, FOvalH = 0;
  Cardinal FForeColor = 0xFF000000;
  Cardinal FBackColor = 0xFFFFFFFF;
  String FFontFamily;
  std::unique_ptr<THtSVGWriter> FBody;
  bool FPathOpen = false;
  bool FClipOpen = false;
  Integer FClipCounter = 0;
  String FDefinitions;
  // The first point read by the last point-reading opcode; text moves from it.
  TPoint FTextPoint;
  TRect FLastRect;
  // Bounding box (two points) and vertices of the last polygon, x = horizontal.
  std::vector<TPoint> FLastPolygon;
  Int64 FRepeatedVertices = 0;
  bool FHasHeaderRect = false;
  TRect FHeaderRect;

 public:
  // Set by PICTtoSVG only.
  TRectF TargetRect;
  String Style;
};

// The registry's converter of PICT pictures.
class TPictConverterInt : public THtOfficeConverter<TPictImage> {};
