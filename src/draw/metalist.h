// Recorded drawings: lists of drawing records, each the arguments of one canvas
// operation, that replay on any canvas (Play), detach from images owned elsewhere
// (Unify) and travel as the recorded drawing stream (SavetoStream,
// LoadfromStream): little-endian, no header, a count of tagged records.
//
// Loading trusts nothing: every count and length is checked against the bytes
// left before anything is allocated, and loading stops at the first record that
// does not fit, keeping the records before it.
#pragma once

#include <memory>

#include "core/lists.h"
#include "draw/canvas.h"

class TStream;
class THtMetaCanvasRec;

// Bounded reading of a recorded drawing stream. A read beyond the bytes left
// raises EMetaStreamTruncated, which LoadfromStream stops at.
class THtMetaReader {
 public:
  explicit THtMetaReader(TStream* AStream);
  Int64 Left() const { return FLeft; }
  void Read(void* Buffer, Int64 Count);
  Integer Int32();
  Cardinal Colour();
  Single Float();
  Byte UInt8();
  bool Bool() { return UInt8() != 0; }
  Word Tag();
  TRectF Rect();
  String Str();
  // A count of items of ItemSize bytes each that must all fit in the bytes left.
  Integer Count(Integer ItemSize);

 private:
  TStream* FStream;
  Int64 FLeft;
};

VM_EXCEPTION(EMetaStreamTruncated, Exception)

// The record family's class reference: reads a record's payload (its tag read).
class THtMetaCanvasRecMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtMetaCanvasRec* LoadFromStream(THtMetaReader& Reader, THtCanvasClass CanvasClass,
                                           THtFontCollection* FontCollection) const;
  template <class T>
  struct Impl;
};

class THtMetaCanvasRec : public TObject {
  VM_CLASS(THtMetaCanvasRec, TObject, THtMetaCanvasRecMeta)
 public:
  // Replays the record with an extra opacity factor; abstract.
  virtual void Draw(THtCanvas* Canvas, Single AOpacity);
  // Forgets objects owned elsewhere; nothing in the base.
  virtual void Unify() {}
  // The kind tag and the payload; the base writes the tag 0 only.
  virtual void SavetoStream(TStream* ST);
};

template <class T>
struct THtMetaCanvasRecMeta::Impl : TClassImpl<T, THtMetaCanvasRecMeta> {
  using TClassImpl<T, THtMetaCanvasRecMeta>::TClassImpl;
  THtMetaCanvasRec* LoadFromStream(THtMetaReader& Reader, THtCanvasClass CanvasClass,
                                   THtFontCollection* FontCollection) const override {
    if constexpr (std::is_constructible_v<T, THtMetaReader&, THtCanvasClass, THtFontCollection*>)
      return new T(Reader, CanvasClass, FontCollection);
    else
      return THtMetaCanvasRecMeta::LoadFromStream(Reader, CanvasClass, FontCollection);
  }
};

class THtMetaTextRec : public THtMetaCanvasRec {
  VM_CLASS(THtMetaTextRec, THtMetaCanvasRec)
 public:
  // The text from AFirstChar (1-based), ALength units, no-break spaces and line
  // ends made blanks.
  THtMetaTextRec(const String& s, const TRectF& AR, THtFont* AFont, const THtTextStyle& ATextStyle,
                 Integer AFirstChar = 1, Integer ALength = -1);
  THtMetaTextRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream* ST) override;

  String Text;
  THtFont* Font = nullptr;  // not owned
  THtFontStyles FontStyle;
  bool RTL = false;
  bool Ellipsis = false;
  TRectF R;
  Cardinal UnderlineColor = 0;
  Single Opacity = 1;
  THtTextStyle TextStyle;
};

class THtMetaPathRec : public THtMetaCanvasRec {
  VM_CLASS(THtMetaPathRec, THtMetaCanvasRec)
 public:
  THtMetaPathRec(const THtPath* APath, const THtBrush* ABrush, const THtPen* APen, bool AFill);
  THtMetaPathRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream* ST) override;

  std::unique_ptr<THtPath> Path;
  std::unique_ptr<THtBrush> Brush;  // nil when stroked
  std::unique_ptr<THtPen> Pen;      // nil when filled
  bool Fill = false;
};

class THtMetaLineRec : public THtMetaCanvasRec {
  VM_CLASS(THtMetaLineRec, THtMetaCanvasRec)
 public:
  THtMetaLineRec(const THtPen* APen, Single ax1, Single ay1, Single ax2, Single ay2);
  THtMetaLineRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream* ST) override;

  Single x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::unique_ptr<THtPen> Pen;
};

class THtMetaImageRec : public THtMetaCanvasRec {
  VM_CLASS(THtMetaImageRec, THtMetaCanvasRec)
 public:
  THtMetaImageRec(THtImage* AImage, const TRectF& ARSource, const TRectF& ARDest, Single AOpacity);
  THtMetaImageRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  ~THtMetaImageRec() override;
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void Unify() override;
  void SavetoStream(TStream* ST) override;

  THtImage* Image = nullptr;  // owned only when FImageSelfCreated
  TRectF RSource, RDest;
  TBytes ImageData;
  Single Opacity = 1;
  bool FImageSelfCreated = false;

 protected:
  // The encoded bytes: those of Image when set, else ImageData.
  TBytes EncodedBytes() const;
  // The payload of an image record after its tag.
  void SaveImagePayload(TStream* ST);
};

class THtMetaFillImageRec : public THtMetaImageRec {
  VM_CLASS(THtMetaFillImageRec, THtMetaImageRec)
 public:
  // Keeps a copy of the background whose relative lengths are fixed to pixels, so
  // the record no longer depends on the element.
  THtMetaFillImageRec(const TRectF& AR, THtImage* AImage, Single AOriginDeltaX, Single AOriginDeltaY,
                      TElementBackground* ABackground, Single AOpacity, Single ARadius);
  THtMetaFillImageRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  ~THtMetaFillImageRec() override;
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  // Tag 12: the image record's payload, then the deltas, the radius and what
  // of the background places the tiles (size, repeat, position, paint area).
  void SavetoStream(TStream* ST) override;

  Single OriginDeltaX = 0, OriginDeltaY = 0;
  Single Radius = 0;
  TElementBackground* Background = nullptr;  // owned
};

class THtMetaMatrixRec : public THtMetaCanvasRec {
  VM_CLASS(THtMetaMatrixRec, THtMetaCanvasRec)
 public:
  explicit THtMetaMatrixRec(const THtCustomMatrix* AMatrix);
  THtMetaMatrixRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  // Always multiplies the canvas's matrix, whatever the recorded call did.
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream* ST) override;

  std::unique_ptr<THtCustomMatrix> M;
};

class THtMetaStateRec : public THtMetaCanvasRec {
  VM_CLASS(THtMetaStateRec, THtMetaCanvasRec)
 public:
  explicit THtMetaStateRec(bool ASave) : Save(ASave) {}
  THtMetaStateRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream* ST) override;

  bool Save;
};

class THtMetaClipRec : public THtMetaCanvasRec {
  VM_CLASS(THtMetaClipRec, THtMetaCanvasRec)
 public:
  THtMetaClipRec(const TRectF& AClip, const THtPath* APath);
  THtMetaClipRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream* ST) override;

  TRectF Clip;
  std::unique_ptr<THtPath> Path;  // nil for a rectangle
};

class THtMetaEllipseRec : public THtMetaCanvasRec {
  VM_CLASS(THtMetaEllipseRec, THtMetaCanvasRec)
 public:
  THtMetaEllipseRec(Single ax, Single ay, Single aw, Single ah, const THtBrush* ABrush, const THtPen* APen);
  THtMetaEllipseRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream* ST) override;

  Single X = 0, Y = 0, w = 0, h = 0;
  std::unique_ptr<THtBrush> Brush;
  std::unique_ptr<THtPen> Pen;
};

class THtMetaRectRec : public THtMetaCanvasRec {
  VM_CLASS(THtMetaRectRec, THtMetaCanvasRec)
 public:
  // Raises Exception "Error Message" without brush and pen.
  THtMetaRectRec(Single ax, Single ay, Single aw, Single ah, const THtBrush* ABrush, const THtPen* APen);
  THtMetaRectRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream* ST) override;

  Single X = 0, Y = 0, w = 0, h = 0, Rx = 0, Ry = 0;
  bool Rounded = false;
  std::unique_ptr<THtPen> Pen;
  std::unique_ptr<THtBrush> Brush;
};

class THtMetaLinkRec : public THtMetaCanvasRec {
  VM_CLASS(THtMetaLinkRec, THtMetaCanvasRec)
 public:
  THtMetaLinkRec(const TRectF& AR, const String& AHRef, bool AIsAnchor) : R(AR), Href(AHRef), IsAnchor(AIsAnchor) {}
  THtMetaLinkRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream* ST) override;

  TRectF R;
  String Href;
  bool IsAnchor = false;
};

class THtMetaShadowRec : public THtMetaCanvasRec {
  VM_CLASS(THtMetaShadowRec, THtMetaCanvasRec)
 public:
  THtMetaShadowRec(const THtPath* APath, const THtShadowProps& AProps);
  THtMetaShadowRec(THtMetaReader& Reader, THtCanvasClass CanvasClass, THtFontCollection* FontCollection);
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream* ST) override;

  String PathData;
  THtShadowProps Props;
};

class THtMetaList : public TObject {
  VM_CLASS(THtMetaList, TObject)
 public:
  explicit THtMetaList(bool AOwnsObjects = true) : fRecs(AOwnsObjects) {}

  THtMetaCanvasRec* Add(THtMetaCanvasRec* ARec) {
    fRecs.Add(ARec);
    return ARec;
  }
  Integer Count() const { return fRecs.Count(); }
  // Raises the list's index error out of range.
  THtMetaCanvasRec* GetRec(Integer Index) const { return static_cast<THtMetaCanvasRec*>(fRecs.Items(Index)); }
  void Play(THtCanvas* ACanvas, Single AOpacity);
  void Unify();
  void SavetoStream(TStream* ST);
  // Appends the records of a stream; objects are made through ACanvasClass, fonts
  // come from AFontCollection (text records have no font without one).
  void LoadfromStream(TStream* ST, THtCanvasClass ACanvasClass, THtFontCollection* AFontCollection);

  THtObjectList fRecs;
  // The collection that owns the fonts of the text records, when it would otherwise
  // go before the list (that of the document a picture was drawn from).
  std::unique_ptr<THtFontCollection> OwnedFonts;
};

// The class of the records saved under a tag (1 to 11), nil for any other.
const THtMetaCanvasRecMeta* MetaRecordClass(Word Tag);
