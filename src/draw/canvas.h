// The canvas contract: the abstract drawing surface every measurement, paint,
// page and export goes through, and its class (THtCanvasMeta) that creates the
// primitives, lists fonts, measures and splits text without a surface. Defaults
// reduce drawing to paths of PathClass handed to DrawPath and FillPath.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/dictionaries.h"
#include "core/lists.h"
#include "draw/bitmapdata.h"
#include "draw/font.h"
#include "draw/fontcollection.h"
#include "draw/image.h"
#include "draw/page.h"
#include "draw/paths.h"
#include "draw/pen.h"
#include "draw/textruns.h"
#include "rtl/intf.h"

class THtCanvas;
class THtBaseFont;
class TElementBackground;
class TStrings;

enum THtCanvasFlag : uint8_t {
  hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsTextLayouts, hcfSupportsSimpleLayouts,
  hcfFullRepaint, hcfSupportsImageRef
};
using THtCanvasFlags = TSet<THtCanvasFlag, 8>;

// What BeginScene receives.
struct THtCanvasScene {
  TObject* Canvas = nullptr;  // the back end's target
  NativeUInt Window = 0;
  TRect ViewPort;
  TRect ClipRect;
  Single OffsetX = 0, OffsetY = 0;
  Single Scale = 1;
  // For a target and a viewport: clipped to the viewport, no window, no offset, scale 1.
  void Init(TObject* ACanvas, const TRect& AViewPort);
};

struct THtCanvasState {
  THtMatrixData M;
};

using THtColorMatrix = std::array<Single, 25>;
using TRenderPDFPageEvent = std::function<void(TObject* Sender, Integer Page)>;

// The font-conversion service the font engine registers with the canvas class.
class IHtFontService : public virtual IInterface {
 public:
  virtual TBytes PDFFonttoWOFF(const TBytes& AFontData, THtBaseFont* AFont) = 0;
  virtual TBytes WOFFtoTTF(const TBytes& AWOFF, const String& ANewFamily) = 0;
};

// What measuring a text whole may add to its parts measured apart at a join
// of two characters: nothing; the kerning of the two characters alone (the
// width of the two less each one's); or anything, so the text is measured whole.
// A text on more than one line is tjShaped (its widest line is its width).
enum THtTextJoin : uint8_t { tjApart, tjPair, tjShaped };

// The canvas class: every class-level operation, so back ends override them.
class THtCanvasMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtCanvas* Create() const;

  // The class's shared set of installed family names (lower case); abstract.
  virtual THtStringList* AllFonts() const;
  virtual THtBrushClass BrushClass() const;
  virtual THtPenClass PenClass() const;
  virtual THtFontClass FontClass() const;
  virtual THtImageClass ImageClass() const;
  virtual THtPathClass PathClass() const;
  virtual THtPageClass PageClass() const;
  virtual const THtCanvasMeta* PrintCanvasClass() const { return this; }
  virtual THtBitmapClass BitmapClass() const;
  virtual THtFontCollection* SharedFontCollection() const { return nullptr; }
  virtual THtFontCollection* CreateFontCollection() const;
  virtual THtCanvasFlags GetFlags() const { return {hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing}; }
  virtual void GetFonts(TStrings* List) const {}
  // Under the installed-font lock: fills AllFonts from GetFonts when it is empty,
  // then looks the lower-cased name up.
  virtual bool HasFont(const String& FontName) const;
  virtual TBytes ImageListItemtoBytes(TObject* ImageList, Integer Index) const { return {}; }
  // Advance width of ALength characters from AFirstChar (1-based); abstract.
  virtual Single MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale,
                               Integer AFirstChar, Integer ALength) const;
  // MeasureString's answers (and TextJoin's) depend on nothing but the text,
  // the font object, the letter spacing and the scale, and stay the same for the
  // font's life: layout may keep a text's measured runs with its font.
  virtual bool KeepsMeasures() const { return false; }
  // How the last of ALength characters from AFirstChar measures against the
  // ones before it; tjShaped when in doubt, as here.
  virtual THtTextJoin TextJoin(const String& s, THtFont* Font, Integer AFirstChar, Integer ALength) const {
    return tjShaped;
  }
  virtual void SplitString(StringView s, THtTextRuns* Runs, THtTextRunClass RunClass) const {
    SplitTextRuns(s, Runs, RunClass);
  }
  // The same cut as run records; a class that cuts otherwise answers both.
  virtual void SplitRecords(StringView s, std::vector<THtRunRecord>& Out) const { SplitTextRecords(s, Out); }
  virtual void DecodeFontFamily(String& Family) const { DecodeGenericFontFamily(Family); }

  static void RegisterFontService(IPtr<IHtFontService> AFontService);
  static IPtr<IHtFontService> FontService();

  template <class T>
  struct Impl;
};
using THtCanvasClass = const THtCanvasMeta*;

// The class for documents made without one and for class-level services; set by
// the back ends' start-up.
extern THtCanvasClass HtDefaultCanvasClass;

// The class that answers the class-level operations of the recording and SVG
// canvases when set (nil at load; HtDefaultCanvasClass serves otherwise).
extern THtCanvasClass ReferenceCanvasClass;

class THtCanvas : public TObject {
  VM_CLASS(THtCanvas, TObject, THtCanvasMeta)
 public:
  THtCanvas();
  ~THtCanvas() override;
  THtCanvas(const THtCanvas&) = delete;
  THtCanvas& operator=(const THtCanvas&) = delete;

  THtCanvasClass CanvasClass() const { return static_cast<THtCanvasClass>(ClassType()); }

  // ---- Virtual operations, in the contract's order -------------------------------
  // Raises the list's index error outside 0 .. PageCount - 1.
  virtual THtPage* GetPage(Integer Index) const;
  // Tiles narrower or lower than one pixel draw nothing.
  virtual void TileImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R,
                         const TPointF& Origin, bool RepeatX, bool RepeatY, Single Opacity, Single Radius);
  virtual void BeginScene(const THtCanvasScene& AScene);
  virtual void EndScene() {}
  virtual void CachedDraw(TObject* Canvas, const TRectF& R, Single DocOffsetX, Single DocOffsetY,
                          Cardinal BackgroundColor, Single ADocScale) {}
  virtual void SaveState();
  // Does nothing on an empty stack.
  virtual void RestoreState();
  virtual void IntersectClip(const TRectF& R) {}
  virtual void IntersectClip(THtPath* ClipPath) {}
  virtual void SetClip(const TRectF& R) {}
  virtual void SetSmoothingMode(bool Smooth) {}
  virtual void SetCompositingMode(bool ModeOver) {}
  virtual void DrawPath(THtPen* Pen, THtPath* Path);   // abstract
  virtual void FillPath(THtBrush* Brush, THtPath* Path);  // abstract
  virtual bool PointInPath(Single X, Single Y, THtPath* Path) { return false; }
  virtual bool PointOnPath(Single X, Single Y, THtPath* Path, Single w) { return false; }
  virtual void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2);
  virtual void DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle);
  // Vector images only in the base; back ends draw bitmaps.
  virtual void DrawImage(THtImage* Image, const TRectF& R, Single Opacity);
  virtual void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h);
  virtual void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h);
  virtual void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h);
  virtual void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h);
  virtual void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY);
  virtual void FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY);
  virtual void DrawCheck(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled);
  virtual void DrawRadio(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled);
  virtual void DrawButton(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled);
  virtual void DrawWavyLine(Single x1, Single y1, Single x2, Single y2, THtPen* Pen);
  // Draws characters AFirstChar .. AFirstChar + ALength - 1 of s in R; abstract.
  virtual void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                          Integer AFirstChar, Integer ALength);
  virtual THtTextObject* CreateTextObject(const String& s, THtFont* Font, const THtTextStyle& TextStyle,
                                          const TRectF& R, Integer AFirstChar, Integer ALength) {
    return nullptr;
  }
  virtual void DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font) {}
  virtual void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) {}
  virtual void BeginLink(const String& Href, const String& Title) {}
  virtual void EndLink() {}
  virtual void ScaleTransform(Single XScale, Single YScale);
  virtual void TranslateTransform(Single XOffset, Single YOffset);
  virtual void RotateTransform(Single Angle);
  virtual void MatrixTransform(const THtCustomMatrix* M, bool Add);
  virtual void DrawShadow(THtPath* Path, const THtShadowProps& Props) {}
  virtual void DrawTextShadow(const String& s, const TRectF& R, const THtTextStyle& TextStyle, THtFont* Font,
                              Single HOffset, Single VOffset, Single Blur, Cardinal ShadowColor);
  virtual void BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) {}
  virtual void FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                         TElementBackground* Background, Single Opacity, Single Radius);
  virtual THtPen* GetPen(Cardinal AColor, Single AWidth);
  virtual THtBrush* GetBrush(Cardinal AColor);
  virtual void SetImageColorMatrix(const THtColorMatrix& CM);
  virtual void BeginPaging(Single APageWidthMM, Single APageHeightMM, Integer ADPI);
  virtual void EndPaging() {}
  virtual void NewPage(TCSSOrientation Orientation);
  virtual bool Print(TObject* PrintDialog, const String& Title) { return false; }
  // Creates the file and hands it to SavetoPDFStream.
  virtual void SavetoPDF(const String& FileName);
  virtual void SavetoPDFStream(TStream* Stream) {}
  virtual Single CurrentScale();
  virtual THtMatrixData* CurrentMatrix() { return &FCurrentMatrix; }
  // True for a back end whose current matrix starts each scene at the root one
  // (viewport corner, offsets and scale already applied), so that mapping to the
  // target's pixels must not apply RootMatrix again.
  virtual bool RootInCurrentMatrix() const { return false; }
  virtual void Clear(Cardinal AColor);

  // ---- Non-virtual ------------------------------------------------------------
  // X x ScaleFactor rounded, halves to even.
  Integer Scale(Single X) const;
  void FillRectangle(THtBrush* Brush, const TRectF& R) {
    FillRectangle(Brush, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  }
  void DrawRectangle(THtPen* Pen, const TRectF& R) {
    DrawRectangle(Pen, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  }
  bool HasImageColorMatrix() const { return FImageColorMatrix != nullptr; }
  const THtColorMatrix* ImageColorMatrix() const { return FImageColorMatrix.get(); }
  THtCanvas* G() { return this; }
  Integer PageCount() const { return FPages.Count(); }

  TCSSOrientation MultipageOrientation() const { return FMultipageOrientation; }
  void SetMultipageOrientation(TCSSOrientation V) { FMultipageOrientation = V; }
  Integer VPages() const { return FVPages; }
  void SetVPages(Integer V) { FVPages = V; }
  Integer HPages() const { return FHPages; }
  void SetHPages(Integer V) { FHPages = V; }
  THtFontCollection* FontCollection() const { return FFontCollection; }
  void SetFontCollection(THtFontCollection* V) { FFontCollection = V; }
  Single ScreenScale() const { return FScreenScale; }
  void SetScreenScale(Single V) { FScreenScale = V; }
  Integer PageHeightPixels() const { return FPageHeightPixels; }
  void SetPageHeightPixels(Integer V) { FPageHeightPixels = V; }
  Integer PageWidthPixels() const { return FPageWidthPixels; }
  Single PageWidthMM() const { return FPageWidthMM; }
  void SetPageWidthMM(Single V);
  Single PageHeightMM() const { return FPageHeightMM; }
  void SetPageHeightMM(Single V);
  Integer DPI() const { return FDPI; }
  void SetDPI(Integer V) { FDPI = V; }
  bool Paged() const { return FPaged; }
  bool Cached() const { return FCached; }
  bool NeedCacheUpdate() const { return FNeedCacheUpdate; }
  void SetNeedCacheUpdate(bool V) { FNeedCacheUpdate = V; }
  const THtCanvasScene& Scene() const { return FScene; }
  const TRect& ClipRect() const { return FScene.ClipRect; }
  void SetClipRect(const TRect& R) { FScene.ClipRect = R; }
  Single ScaleFactor() const { return FScene.Scale; }
  void SetScaleFactor(Single V) { FScene.Scale = V; }
  Integer StateStackIndex() const { return FStateStackIndex; }

  TRenderPDFPageEvent OnRenderPDFPage;
  THtMatrixData InitialMatrix;
  THtMatrixData RootMatrix;

 protected:
  TCSSOrientation FMultipageOrientation = coDefault;
  Integer FVPages = 1;
  Integer FHPages = 1;
  THtFontCollection* FFontCollection = nullptr;
  Single FScreenScale = 1;
  Integer FPageHeightPixels = 0;
  Integer FPageWidthPixels = 0;
  Single FPageWidthMM = 0;
  Single FPageHeightMM = 0;
  Integer FDPI = 96;
  bool FPaged = false;
  THtObjectList FPages{true};
  bool FCached = false;
  bool FNeedCacheUpdate = false;
  std::unique_ptr<THtColorMatrix> FImageColorMatrix;
  THtMatrixData FCurrentMatrix;
  std::vector<THtCanvasState> FStateStack;
  Integer FStateStackIndex = -1;
  THtCanvasScene FScene;
  std::unique_ptr<THtPen> FPen;
  std::unique_ptr<THtBrush> FSolidBrush;
  std::unique_ptr<THtStringList> FFontDictionary;

  // A new empty path of the class's path class; the caller frees it.
  std::unique_ptr<THtPath> NewPath() const;
};

template <class T>
struct THtCanvasMeta::Impl : TClassImpl<T, THtCanvasMeta> {
  using TClassImpl<T, THtCanvasMeta>::TClassImpl;
  THtCanvas* Create() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return new T();
    else
      return THtCanvasMeta::Create();
  }
};
