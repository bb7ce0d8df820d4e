// Windows metafiles (WMF with or without the placeable header, EMF and the EMF+
// records inside EMF comments) to one SVG document. The records are played in
// file order against a drawing state of the converter's own; nothing is
// rendered to pixels.
//
// The bytes are untrusted: every count is held to what its record holds, object
// numbers to the header's table, record positions are 64-bit, and coordinates
// and lengths that a transform blows up are clamped before they become
// integers. Any input gives a document, the empty string or EHtOfficeException.
#pragma once

#include <memory>
#include <vector>

#include "draw/matrix.h"
#include "draw/svgwriter.h"

enum TEMFObjectKind : Byte { eokEmpty, eokPen, eokBrush, eokFont };
enum TEMFTextVAlign : Byte { etvTop, etvBaseline, etvBottom };
enum TEMFTextHAlign : Byte { ethNone, ethLeft, ethRight, ethCenter };

// Pen styles as metafiles number them.
inline constexpr Byte EMF_PS_SOLID = 0, EMF_PS_NULL = 5;
// The hatch value of a solid brush.
inline constexpr Integer EMF_HS_SOLID = -1;

// The drawing state; saved and restored as a whole.
struct TEMFState {
  Cardinal TextColor = 0;  // as the record gave it (0x00BBGGRR or a negative system colour)
  Cardinal BrushColor = 0;  // ARGB; 0 no brush
  Cardinal PenColor = 0;    // ARGB; 0 no pen
  Cardinal BkColor = 0;     // as the record gave it
  Integer BrushHatch = EMF_HS_SOLID;
  Integer PenHatch = EMF_HS_SOLID;
  Single PenWidth = 0;  // output units
  Byte PenStyle = EMF_PS_SOLID;
  std::vector<Single> PenDashes;  // a user style's dash and gap lengths, output units; empty for none
  TPoint WindowExt{}, WindowOrg{}, ViewportExt{}, ViewportOrg{};
  String FontName;
  Single FontHeight = 16;  // logical units
  Word FontCharset = 0;
  Byte FontStyle = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
  bool Winding = false;
  THtMatrixData WorldTransform = IdentityMatrix();
  Single TextAngle = 0;  // degrees
  Byte TextVAlign = etvTop;
  Byte TextHAlign = ethNone;
  Cardinal MapMode = 0;
  Cardinal ArcDirection = 0;  // 2 clockwise
  Cardinal BkMode = 0;        // 1 transparent, 2 opaque
};

// One entry of the GDI object table.
struct TEMFObject {
  Byte Kind = eokEmpty;
  Cardinal BrushColor = 0, PenColor = 0;
  Integer BrushHatch = EMF_HS_SOLID, PenHatch = EMF_HS_SOLID;
  Single PenWidth = 0;  // logical units; scaled when selected
  Byte PenStyle = EMF_PS_SOLID;
  std::vector<Single> PenDashes;  // as PenWidth
  String FontName;
  Word FontCharset = 0;
  Single FontHeight = 0;
  Byte FontStyle = 0;
  Single TextAngle = 0;
  bool InUse = false;  // WMF only: its object numbers are the lowest free entries
};

// The code page in which the text of a font with the character set is decoded
// (0: the system ANSI page).
Integer CharsetToCodePage(Integer ACharset);

// One entry of the EMF+ object table.
struct TEmfPlusObject {
  TBytes Data;  // as stored (a bitmap: the bytes after its header)
  String Text;  // an image holding a metafile: its SVG document
  Cardinal BrushColor() const;
  String FontFamily() const;
  Single FontSize() const;
  Byte FontStyle() const;
};

// A coordinate as an integer: rounded half to even, NaN as 0, clamped to 32 bits.
Integer ClampEmfCoord(double V);

class THtEMFImage : public TObject {
  VM_CLASS(THtEMFImage, TObject)
 public:
  // The SVG document of a metafile. Only the width and height of ATarget count;
  // a target whose right equals its left is none. AStyle goes unescaped into the
  // root element. With ATextOnly, shapes and pictures are left out. Raises
  // EHtOfficeException for a record shorter than its format allows.
  static String EMFtoSVG(const Byte* AData, size_t ASize, const TRect& ATarget, const String& AStyle,
                         bool ATextOnly);
  static String EMFtoSVG(const TBytes& AData, const TRect& ATarget, const String& AStyle, bool ATextOnly) {
    return EMFtoSVG(AData.data(), AData.size(), ATarget, AStyle, ATextOnly);
  }

  // Detects the format and places the reading position at the first record. The
  // bytes stay the caller's and must outlive the object.
  THtEMFImage(const Byte* AData, size_t ASize);
  ~THtEMFImage() override;
  THtEMFImage(const THtEMFImage&) = delete;
  THtEMFImage& operator=(const THtEMFImage&) = delete;

  // Plays every record and assembles the document; once per object.
  String ConvertToSVG(const TRect& ATarget, const String& AStyle);

  bool FTextOnly = false;

  // ---- Drawing state, coordinates, colours and the pending path ----
  // The table entry of AIndex, the table grown to hold it.
  TEMFObject& GetObject(Integer AIndex);
  // The lowest entry not in use, marked in use (appended when all are).
  Integer NextFreeObject();
  // Selects object number N (stock objects have the high bit set).
  void SelectObject(Integer N);
  void PushState();
  void PopState();
  // World transform (rounded), then the page mapping per axis.
  TPoint TransformPoint(Integer X, Integer Y) const;
  // The page mapping alone.
  TPoint MapPoint(Integer X, Integer Y) const;
  Single ScaleLength(Single V) const;
  Single UnitsToPixels(Single V) const;
  Cardinal ResolveBrushColor() const;
  Cardinal ResolvePenColor() const;
  static Cardinal BlendColors(Cardinal C1, Cardinal C2, Single W);
  String BrushColorText() const;
  THtSVGWriter& EnsurePath();
  void FlushPath(bool AStroke, bool AFill);
  String StrokeAttributes();
  String FillAttribute() const;

  const TEMFState& State() const { return FState; }
  TEMFState& State() { return FState; }
  bool IsWMF() const { return FIsWMF; }
  const TRect& Frame() const { return FFrame; }

 private:
  // Bounded little-endian reads at the reading position; bytes past the data
  // read as zero.
  Cardinal ReadU32();
  Integer ReadI32() { return Integer(ReadU32()); }
  Word ReadU16();
  SmallInt ReadI16() { return SmallInt(ReadU16()); }
  Byte ReadU8();
  Single ReadSingle();
  TPoint ReadPoint() {
    const Integer x = ReadI32();
    return {x, ReadI32()};
  }
  TRect ReadBox();
  // A point of 32-bit or (ASmall) 16-bit coordinates through TransformPoint.
  TPoint ReadMappedPoint(bool ASmall);
  THtMatrixData ReadXForm();
  Cardinal PeekU32(Int64 At) const;
  Word PeekU16(Int64 At) const;

  void PlayEMFRecords(Int64 AEnd);
  void PlayWMFRecords(Int64 AEnd);
  void PlayEMFPlusRecords(Int64 ALength);
  void PlayEMFRecord(Cardinal AType, Int64 ARecordEnd);

  // Record handlers (the reading position just after the record header).
  void EMFCreatePen();
  void EMFExtCreatePen(Int64 ARecordEnd);
  void EMFCreateBrush();
  void EMFCreateFont();
  void EMFSetTextAlign();
  void EMFModifyWorldTransform(bool ASet);
  void EMFPolyline(Cardinal AType, Int64 ARecordEnd);
  void EMFPolyPolyline(Cardinal AType, Int64 ARecordEnd);
  void EMFPolyBezier(Cardinal AType, Int64 ARecordEnd);
  void EMFRectangle(bool ARound);
  void EMFEllipse();
  void EMFArc(Cardinal AType);
  void EMFComment(Int64 ARecordEnd);
  void EMFExtTextOut(bool AWide, Int64 ARecordStart, Int64 ARecordEnd);
  void EMFSmallTextOut(Int64 ARecordEnd);
  void EMFGradientFill(Int64 ARecordEnd);
  // The text element of the EMF text records; ASmall writes the dy values of
  // EMR_SMALLTEXTOUT (whole pixels).
  void WriteEMFText(const TPoint& P, const String& AText, bool ASmall);
  // "font-family:'name'" with the name escaped as a CSS string.
  String FontFamilyCSS(StringView APrefix) const;
  Integer NextGradientId() { return ++FGradientCount; }

  // ---- Pictures ----
  // A STRETCHDIBITS record: where its bitmap header and bits lie, its flip and size.
  struct TDIBits {
    Int64 Start = 0, End = 0;  // the record; a start of 0 or below is none
    Int64 Header = 0, Bits = 0, BitsSize = 0;
    Integer X = 0, Y = 0, Width = 0, Height = 0;
    bool Flip = false;
  };
  void EMFBitBlt(bool AStretch, Int64 ARecordStart, Int64 ARecordEnd);
  void EMFStretchDIBits(Int64 ARecordStart, Int64 ARecordEnd);
  // Draws a STRETCHDIBITS picture, with AMask's bitmap as its alpha when given.
  void DrawDIBits(const TDIBits& APicture, const TDIBits* AMask);
  // The bitmap at AHeader as PNG (GIF when no image service is registered),
  // written for the logical box; ABits empty takes the bits after the header.
  void WriteDIBImage(Integer X, Integer Y, Integer W, Integer H, const TBytes& ABits, Int64 AHeader,
                     Int64 ARecordEnd);
  // A JPEG or PNG bitmap written whole, without position.
  bool WriteEmbeddedPicture(Int64 AHeader, const TBytes& ABits);
  void WriteImageElement(const TPoint& P1, const TPoint& P2, StringView AFormat, const TBytes& ABytes);
  void WMFPicture(Word AFunction, Int64 ARecordEnd);

  // ---- EMF+ ----
  void PlayEMFPlusRecord(Word AType, Word AFlags, Int64 ARecordEnd);
  void PlusObject(Word AFlags, Int64 ARecordEnd);
  void PlusStoreObject(Integer AId, Integer AType, const TBytes& AData);
  const TEmfPlusObject& PlusEntry(Integer AId) const;
  Cardinal PlusFillColor(Word AFlags, Cardinal ABrush) const;
  TPointF PlusReadPoint(bool AShort);
  TPointF PlusPoint(const TPointF& P) const { return FPlusTransform.TransformPoint(P); }
  void PlusRects(bool AFill, Word AFlags, Int64 ARecordEnd);
  void PlusFillPolygon(Word AFlags, Int64 ARecordEnd);
  void PlusFillPath(Word AFlags);
  void PlusFillEllipse(Word AFlags);
  void PlusDrawImage(Word AFlags, bool APoints);
  void PlusDrawString(Word AFlags, Int64 ARecordEnd);
  void PlusTransform(Word AType, Word AFlags);
  // Output that pictures repeat (a nested metafile drawn many times) is held to
  // a budget proportional to the input; false once it is spent.
  bool TakeOutputBudget(Int64 AChars);

  void PlayWMFRecord(Word AFunction, Int64 ARecordEnd);
  void WMFCreatePen();
  void WMFCreateBrush();
  void WMFCreateFont();
  void WMFPolyline(bool APolygon, Int64 ARecordEnd);
  void WMFPolyPolygon(Int64 ARecordEnd);
  void WMFText(bool AExt, Int64 ARecordEnd);
  TPoint ReadWMFPointYX() {
    const Integer y = ReadI16();
    return {ReadI16(), y};
  }
  // A box of rectangle or ellipse records: the rect element after APrefix, or the
  // ellipse element, written from the smaller corner.
  void WriteBox(const TRect& ABox, bool AEllipse, StringView APrefix);
  // Count bytes at At, held to the data (missing ones are left out).
  TBytes ReadBytesAt(Int64 At, Int64 Count) const;
  // An object number of a create record as its table entry, -1 when out of range.
  Integer EMFObjectIndex(Cardinal N) const;
  void AddArc(const TRect& ABox, const TPoint& S, const TPoint& E, bool AOpen);
  void LineToSlanted(const TPoint& From, const TPoint& To);
  // ACount points read as one figure of the pending path: a move, then lines.
  void AddFigure(Int64 ACount, bool ASmall);
  String ShapeStroke() const;

  const Byte* FData = nullptr;
  Int64 FSize = 0;
  Int64 FPos = 0;  // the reading position
  std::vector<TEMFObject> FObjects;
  std::vector<TEMFState> FStates;
  Integer FLostStates = 0;  // saves past the stack's limit, undone by restores first
  TEMFState FState;
  THtMatrixData FPlusTransform = IdentityMatrix();
  std::unique_ptr<TFastString> FBody;
  std::unique_ptr<THtSVGWriter> FPath;
  TPoint FCurrentPos{};
  TPoint FTextOffset{};
  TRect FFrame{};
  bool FSlanted = false;
  bool FInPath = false;
  Int64 FEnd = 0;
  String FDefs;
  Integer FGradientCount = 0;
  TDIBits FHeldBlt;  // the SRCPAINT half of a masked picture
  bool FUsesXLink = false;
  std::vector<TEmfPlusObject> FPlusObjects;
  // A continued EMF+ object gathered over several records.
  Integer FPlusPartId = -1, FPlusPartType = 0;
  Int64 FPlusPartTotal = 0;
  TBytes FPlusPart;
  Integer FDepth = 0;            // nesting of metafiles inside EMF+ images
  Int64 FOutputBudget = -1;      // characters repeated pictures may still write; -1 before the first  // a picture was written: the root declares the xlink prefix
  Byte FEMFHeader[108] = {};
  Byte FWMFHeader[18] = {};
  bool FIsWMF = false;
  Integer FHandleCount = 0;  // object numbers of an EMF run 1 .. FHandleCount
};
