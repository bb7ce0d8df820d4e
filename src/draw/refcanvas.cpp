/*
 * Answers a canvas class's questions about fonts, measuring and object classes by passing them to
 * another canvas class, so a canvas with no text engine of its own can still be laid out. The
 * queries get that class from Ref. Where Ref gives nil they fall back on THtCanvasMeta's answer or
 * on a neutral value such as false, 0 or an empty array.
 */
#include "draw/refcanvas.h"

THtCanvasClass THtReferringCanvasMeta::RefCanvas() const {
  return ReferenceCanvasClass ? ReferenceCanvasClass : HtDefaultCanvasClass;
}

// InheritsFrom refuses a class derived from this one too. The result may be nil, so callers test
// it.
THtCanvasClass THtReferringCanvasMeta::Ref() const {
  THtCanvasClass r = RefCanvas();
  // A referring class as its own reference would ask itself for ever.
  return r && !r->InheritsFrom(this) ? r : nullptr;
}

// The fallback names THtCanvasMeta explicitly, which bypasses virtual dispatch; an unqualified
// call would come straight back here.
THtStringList* THtReferringCanvasMeta::AllFonts() const {
  THtCanvasClass r = Ref();
  return r ? r->AllFonts() : THtCanvasMeta::AllFonts();
}
THtBrushClass THtReferringCanvasMeta::BrushClass() const {
  THtCanvasClass r = Ref();
  return r ? r->BrushClass() : THtCanvasMeta::BrushClass();
}
THtPenClass THtReferringCanvasMeta::PenClass() const {
  THtCanvasClass r = Ref();
  return r ? r->PenClass() : THtCanvasMeta::PenClass();
}
THtFontClass THtReferringCanvasMeta::FontClass() const {
  THtCanvasClass r = Ref();
  return r ? r->FontClass() : THtCanvasMeta::FontClass();
}
THtImageClass THtReferringCanvasMeta::ImageClass() const {
  THtCanvasClass r = Ref();
  return r ? r->ImageClass() : THtCanvasMeta::ImageClass();
}
THtPathClass THtReferringCanvasMeta::PathClass() const {
  THtCanvasClass r = Ref();
  return r ? r->PathClass() : THtCanvasMeta::PathClass();
}
THtBitmapClass THtReferringCanvasMeta::BitmapClass() const {
  THtCanvasClass r = Ref();
  return r ? r->BitmapClass() : THtCanvasMeta::BitmapClass();
}
THtFontCollection* THtReferringCanvasMeta::SharedFontCollection() const {
  THtCanvasClass r = Ref();
  return r ? r->SharedFontCollection() : THtCanvasMeta::SharedFontCollection();
}
THtFontCollection* THtReferringCanvasMeta::CreateFontCollection() const {
  THtCanvasClass r = Ref();
  return r ? r->CreateFontCollection() : THtCanvasMeta::CreateFontCollection();
}
// Text layouts are taken out whichever side the flags came from, so a reference class that
// supports them does not make this one claim to.
THtCanvasFlags THtReferringCanvasMeta::GetFlags() const {
  THtCanvasClass r = Ref();
  THtCanvasFlags f = r ? r->GetFlags() : THtCanvasMeta::GetFlags();
  f.Exclude(hcfSupportsTextLayouts);
  return f;
}
// Without a reference List is left as it came, neither cleared nor filled.
void THtReferringCanvasMeta::GetFonts(TStrings* List) const {
  if (THtCanvasClass r = Ref()) r->GetFonts(List);
}
bool THtReferringCanvasMeta::HasFont(const String& FontName) const {
  THtCanvasClass r = Ref();
  return r ? r->HasFont(FontName) : false;
}
TBytes THtReferringCanvasMeta::ImageListItemtoBytes(TObject* ImageList, Integer Index) const {
  THtCanvasClass r = Ref();
  return r ? r->ImageListItemtoBytes(ImageList, Index) : TBytes();
}
// Without a reference every text measures 0, so layout needs one to get real widths.
Single THtReferringCanvasMeta::MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle,
                                             Single Scale, Integer AFirstChar, Integer ALength) const {
  THtCanvasClass r = Ref();
  return r ? r->MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength) : 0;
}
THtTextJoin THtReferringCanvasMeta::TextJoin(const String& s, THtFont* Font, Integer AFirstChar,
                                             Integer ALength) const {
  THtCanvasClass r = Ref();
  return r ? r->TextJoin(s, Font, AFirstChar, ALength) : tjShaped;
}
