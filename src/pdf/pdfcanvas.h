// The PDF page canvas: what is drawn on it becomes the content stream of one
// page. Text is written as glyph numbers of installed TrueType fonts, and each
// font records the characters and glyphs it drew so that the writer can embed a
// subset with a ToUnicode map. Pictures are collected for the writer to embed.
// The canvas only replays drawing laid out elsewhere: it measures nothing.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "draw/canvas.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

class THtPDFWriter;
class TOTFFont;

// The font program of one family and style, shared by the fonts of every size.
class TPDFFontData : public TObject {
  VM_CLASS(TPDFFontData, TObject)
 public:
  // Lowest and highest character code and glyph number drawn.
  Integer CIDMin = 0, CIDMax = 0;
  Integer GIDMin = 0, GIDMax = 0;
  TOTFFont* OTFFont = nullptr;  // owned by the collection's FontPrograms
  // The ascent in ems, as the other back ends place the baseline by it.
  Single AscentEm = 1;
  // Glyph number to the first character drawn with it.
  std::unordered_map<Word, Word> DrawnCodes;
};

class THtFontPDF : public THtFont {
  VM_CLASS(THtFontPDF, THtFont)
 public:
  using THtFont::THtFont;
  TPDFFontData* FontData = nullptr;  // not owned
  // The family whose program the font took (Arial in place of one not installed).
  void SetFamily(const String& Value) { FFamily = Value; }
};

class THtImagePDF : public THtImage {
  VM_CLASS(THtImagePDF, THtImage)
 public:
  THtImagePDF() = default;
  // Keeps the bytes as given (the writer embeds JPEG as it is and decodes the
  // rest).
  void LoadFromBytes(const TBytes& Bytes, bool AFlag = false) override;
  TStream* GetStream() const override { return FStream.get(); }

 private:
  std::unique_ptr<TBytesStream> FStream;
};

// The pictures of a document's pages (THtImagePDF, owned), in first-use order.
// A picture drawn again with the same bytes and size is the same entry.
class TPDFImageList : public THtObjectList {
  VM_CLASS(TPDFImageList, THtObjectList)
 public:
  TPDFImageList() : THtObjectList(true) {}
  THtImagePDF* Image(Integer Index) const { return static_cast<THtImagePDF*>(Items(Index)); }
  // The index of the entry for the picture, made on its first use.
  Integer IndexOfPicture(THtImage* AImage);

 private:
  std::unordered_multimap<size_t, Integer> FByHash;
};

class THtPDFFontCollection : public THtFontCollection {
  VM_CLASS(THtPDFFontCollection, THtFontCollection)
 public:
  THtPDFFontCollection(const THtCanvasMeta* ACanvasClass, bool AShared);
  THtPDFFontCollection(THtCanvas* ACanvas, bool AShared);
  ~THtPDFFontCollection() override;

  // The cached font of the family, size and style. A family and style met for
  // the first time loads its installed font program (Arial's when the family is
  // not installed); the font's RealName is its resource name "F" + number.
  // Raises the font engine's error when no program loads.
  THtFont* GetFont(const String& AFamily, Single AHeight, THtFontStyles AStyle,
                   const std::vector<String>& AFeatures = {}) override;
  // The stream's bytes serve as the family's program (every style) in place of
  // the installed one.
  void AddFontStream(const String& AName, TStream* AStream) override;

  // Key lower-case family + "|" + style character; object the first font made
  // for it (not owned). An entry's index is its resource number.
  TStringList FamilyStyles;
  // The programs loaded for the entries (TOTFFont), owned.
  THtObjectList FontPrograms{true};

 private:
  // The font data of each entry, owned.
  std::vector<std::unique_ptr<TPDFFontData>> FFontData;
  // Private programs by lower-case family.
  std::unordered_map<String, TBytes> FPrivateFonts;
  TBytes ProgramBytes(const String& AFamily, THtFontStyles AStyle);
};

// A gradient fill of a page: an axial (type 2) or radial (type 3) shading in
// the user space it was painted in, its stops in order within 0 to 1.
struct TPDFShading {
  Integer Type = 2;
  double Coords[6] = {};
  std::vector<Single> Positions;
  std::vector<Cardinal> Colors;
  // A stop is not opaque: the shading is painted through a soft mask of its
  // alpha ("/Gs" + the shading's index).
  bool Translucent() const {
    for (Cardinal c : Colors)
      if ((c >> 24) != 0xFF) return true;
    return false;
  }
};

struct THtPDFCanvasMeta : THtCanvasMeta {
  using THtCanvasMeta::THtCanvasMeta;
  // Raises "PDF canvas should be not used for UI".
  THtStringList* AllFonts() const override;
  THtFontClass FontClass() const override { return &THtFontPDF::ClassInfo(); }
  THtImageClass ImageClass() const override { return &THtImagePDF::ClassInfo(); }
  THtPathClass PathClass() const override { return &THtCustomPath::ClassInfo(); }
  // The canvas replays laid-out drawing; it measures nothing.
  Single MeasureString(const String&, THtFont*, const THtTextStyle&, Single, Integer, Integer) const override {
    return 0;
  }
  THtFontCollection* CreateFontCollection() const override;
};

class THtPDFCanvas : public THtCanvas {
  VM_CLASS(THtPDFCanvas, THtCanvas, THtPDFCanvasMeta)
 public:
  // The collection and the image list (shared by a document's pages) stay the
  // caller's.
  THtPDFCanvas(THtFontCollection* AFontCollection, TPDFImageList* AImageList);
  ~THtPDFCanvas() override;

  // The content stream written so far.
  TBytes Data() const;

  void BeginScene(const THtCanvasScene& AScene) override;
  void EndScene() override;
  void SaveState() override;
  void RestoreState() override;
  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  Integer AFirstChar, Integer ALength) override;

  // Text laid out by another canvas's advances (whole pixels on the GDI role)
  // is spaced to the width the layout gave it, when its own advances miss that
  // by more than half a pixel: words neither run together nor split.
  bool FitRunsToBoxes = false;
  // How much of a box's width may be the rounding of its right edge up to a
  // whole pixel (0 where layout places text at whole pixels): the laid-out
  // width lies within that much of the box's right.
  Single BoxRounding = 0;

 private:
  // One run of text in one font at ALeft, each glyph followed by ASpacing more;
  // answers its width (the program's advances).
  Single DrawRun(const String& T, const std::vector<Word>& G, Single ALeft, Single ATop, THtFontPDF* F,
                 Single AAscentEm, Cardinal AColor, Single ASpacing = 0);
  // The run's width by the program's advances.
  static Single RunWidth(THtFontPDF* F, const std::vector<Word>& G);
  static bool HasGlyph(THtFontPDF* F, Char C);
  // A font of the collection that has C, for text the font F lacks; nil when
  // none has it.
  THtFontPDF* FallbackFont(THtFontPDF* F, Char C);

 public:
  void MatrixTransform(const THtCustomMatrix* M, bool Add) override;

  // The gradients painted, "/Sh" + index in the content stream.
  const std::vector<TPDFShading>& Shadings() const { return FShadings; }

 private:
  void EndText();
  // A gradient brush fills what AOutline writes (false when it wrote nothing)
  // with a shading; false for other brushes.
  bool PaintGradient(THtBrush* Brush, const std::function<bool()>& AOutline, bool AEvenOdd = false);
  // False when the path drew nothing.
  bool WritePath(THtPath* Path);

  std::unique_ptr<TBytesStream> FStream;
  std::unique_ptr<THtPDFWriter> FOut;
  TPDFFontData* FLastFont = nullptr;
  Single FLastFontSize = 0;
  Single FLastFontX = 0;
  Single FLastFontY = 0;
  Single FLastFontAscent = 0;
  Cardinal FLastFontColor = 0;
  TPDFImageList* FImageList;  // not owned
  // States saved on the stream ("q") and not restored yet.
  Integer FOpenStates = 0;
  std::vector<TPDFShading> FShadings;
};

// The standalone font of a collection file (ttcf) whose family matches AFamily,
// else its first; any other data is answered as it is.
TBytes ExtractCollectionFace(const TBytes& AData, const String& AFamily);
