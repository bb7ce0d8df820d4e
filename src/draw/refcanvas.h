// The class side of canvases that do not draw pixels themselves (the recording
// and SVG canvases): fonts, measuring and the object classes are those of a
// reference canvas class, so layout on them matches the screen back end.
#pragma once

#include "draw/canvas.h"

class THtReferringCanvasMeta : public THtCanvasMeta {
 public:
  using THtCanvasMeta::THtCanvasMeta;
  // ReferenceCanvasClass when set, else HtDefaultCanvasClass.
  virtual THtCanvasClass RefCanvas() const;

  THtStringList* AllFonts() const override;
  THtBrushClass BrushClass() const override;
  THtPenClass PenClass() const override;
  THtFontClass FontClass() const override;
  THtImageClass ImageClass() const override;
  THtPathClass PathClass() const override;
  THtBitmapClass BitmapClass() const override;
  THtFontCollection* SharedFontCollection() const override;
  THtFontCollection* CreateFontCollection() const override;
  THtCanvasFlags GetFlags() const override;
  void GetFonts(TStrings* List) const override;
  bool HasFont(const String& FontName) const override;
  TBytes ImageListItemtoBytes(TObject* ImageList, Integer Index) const override;
  Single MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale,
                       Integer AFirstChar, Integer ALength) const override;
  THtTextJoin TextJoin(const String& s, THtFont* Font, Integer AFirstChar, Integer ALength) const override;

 protected:
  // The reference class, nil when there is none or it would be this class again.
  THtCanvasClass Ref() const;
};
