// Colours, cursors, fonts and the minimal canvas of the window layer.
//
// TCanvas is a small drawing surface over Cairo: a brush and a pen colour, a font,
// filled and framed rectangles, lines and text. It is what a control's Paint
// draws on (the window's surface during a paint, or an image for tests); the
// engine's own canvas back ends reach the Cairo context through Handle().
#pragma once

#include <functional>
#include <memory>

#include "gdi/devicecontext.h"
#include "rtl/lists.h"

// 0x00BBGGRR, or a system colour (top byte 0xFF, low byte the colour's index).
using TColor = Integer;

inline constexpr TColor clSystemColor = TColor(0xFF000000);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The RGB value (0x00BBGGRR) of a colour; system colours come from the GTK theme
// once a display is open, else from the classic defaults.
Integer ColorToRGB(TColor Color);
inline constexpr Byte GetRValue(Integer RGB) { return Byte(RGB); }
inline constexpr Byte GetGValue(Integer RGB) { return Byte(RGB >> 8); }
inline constexpr Byte GetBValue(Integer RGB) { return Byte(RGB >> 16); }
inline constexpr Integer RGB(Byte R, Byte G, Byte B) { return Integer(R) | Integer(G) << 8 | Integer(B) << 16; }

// Cursor roles; each shows as the matching GDK cursor.
using TCursor = SmallInt;
inline constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                         crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                         crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                         crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17,
                         crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                         crSizeAll = -22;
// The CSS cursor name GDK knows the role by ("default" for unknown values).
const char* CursorName(TCursor Cursor);

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, 8>;

// A font description: family name, size in points (Height in pixels, negative
// for the character height as the design counts it) at PixelsPerInch.
class TFont : public TObject {
  VM_CLASS(TFont, TObject)
 public:
  TFont();
  const String& Name() const { return FName; }
  void SetName(const String& V);
  Integer Size() const;
  void SetSize(Integer Points);
  Integer Height() const { return FHeight; }
  void SetHeight(Integer V);
  TColor Color() const { return FColor; }
  void SetColor(TColor V);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles V);
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer V) { FPixelsPerInch = V > 0 ? V : 96; }
  void Assign(const TFont& Source);
  friend bool operator==(const TFont& A, const TFont& B) {
    return A.FName == B.FName && A.FHeight == B.FHeight && A.FColor == B.FColor && A.FStyle == B.FStyle;
  }
  TNotifyEvent OnChange;

 private:
  void Changed();
  String FName = u"Tahoma";
  Integer FHeight = -11;  // 8 points at 96 per inch
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  Integer FPixelsPerInch = 96;
};

enum TBrushStyle : uint8_t { bsSolid, bsClear };

struct TCanvasState;

// See the file comment. A canvas either draws into an image of its own
// (TCanvas(Width, Height)) or is bound to a window's surface for one paint.
class TCanvas : public TObject {
  VM_CLASS(TCanvas, TObject)
 public:
  TCanvas();
  // An image canvas of the given size, cleared to transparent black.
  TCanvas(Integer Width, Integer Height);
  ~TCanvas() override;

  // The device context (the cairo_t of the surface), nil while the canvas is not bound.
  HDC Handle() const;
  bool HandleAllocated() const { return Handle() != nullptr; }
  // Binds the canvas to a Cairo context for one paint (the window layer does this).
  void BeginPaint(Pointer CairoContext, const TRect& ClipRect);
  // Unbinds it; while the canvas is locked the context stays until the last Unlock.
  void EndPaint();
  // Holds the canvas for the calling thread (counted: every Lock needs its
  // Unlock); its device context stays valid while it is locked.
  void Lock();
  void Unlock();
  bool TryLock();
  Integer LockCount() const;
  // The part of the surface to repaint.
  TRect ClipRect() const { return FClipRect; }

  TFont& Font() { return FFont; }
  TColor BrushColor() const { return FBrushColor; }
  void SetBrushColor(TColor V) { FBrushColor = V; }
  TBrushStyle BrushStyle() const { return FBrushStyle; }
  void SetBrushStyle(TBrushStyle V) { FBrushStyle = V; }
  TColor PenColor() const { return FPenColor; }
  void SetPenColor(TColor V) { FPenColor = V; }
  Integer PenWidth() const { return FPenWidth; }
  void SetPenWidth(Integer V) { FPenWidth = V > 0 ? V : 1; }

  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  // Filled with the brush (unless clear), framed with the pen.
  void Rectangle(const TRect& R);
  void MoveTo(Integer X, Integer Y);
  void LineTo(Integer X, Integer Y);
  void TextOut(Integer X, Integer Y, const String& Text);
  TSize TextExtent(const String& Text);
  // Copies an image canvas onto this one with its top left at (X, Y).
  void Draw(Integer X, Integer Y, const TCanvas& Image);
  // Copies an image canvas scaled into R.
  void StretchDraw(const TRect& R, const TCanvas& Image);
  Integer TextWidth(const String& Text) { return TextExtent(Text).cx; }
  Integer TextHeight(const String& Text) { return TextExtent(Text).cy; }

  // Image canvases only: the pixel's colour as 0x00BBGGRR (alpha dropped), or
  // clNone outside the image.
  TColor Pixels(Integer X, Integer Y) const;
  Integer Width() const;
  Integer Height() const;
  // Writes an image canvas as PNG (for checks); raises EFCreateError on failure.
  void SaveToPNG(const String& FileName) const;
  // An image canvas as the bytes of a PNG file (empty for a bound canvas).
  TBytes SaveToPNGBytes() const;

 private:
  friend class TBitmap;
  // Image canvases: a new size keeping the pixels at the top left; row Y of the image.
  void ResizeImage(Integer Width, Integer Height);
  Byte* ImageRow(Integer Y) const;
  void SetSourceColor(TColor C) const;
  void SelectFont();
  std::unique_ptr<TCanvasState> FState;
  TRect FClipRect;
  TFont FFont;
  TColor FBrushColor = clWhite;
  TBrushStyle FBrushStyle = bsSolid;
  TColor FPenColor = clBlack;
  Integer FPenWidth = 1;
  TPoint FPenPos;
};

enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// An off-screen picture: an image canvas of premultiplied ARGB32 pixels (blue,
// green, red, alpha in memory), rows from the top. The device format and the
// 32-bit format are the same here; other formats are not offered.
class TBitmap : public TObject {
  VM_CLASS(TBitmap, TObject)
 public:
  TBitmap();
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  // Keeps the pixels that stay inside; new ones are transparent black. Raises
  // EInvalidGraphic for a negative size or more than 2^28 pixels.
  void SetSize(Integer AWidth, Integer AHeight);
  void SetWidth(Integer V) { SetSize(V, FHeight); }
  void SetHeight(Integer V) { SetSize(FWidth, V); }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat V);
  TCanvas& Canvas() { return FCanvas; }
  // Row Y (0 at the top) of 4 bytes a pixel; raises EInvalidGraphic outside the picture.
  Byte* ScanLine(Integer Y);

 private:
  TCanvas FCanvas{0, 0};
  Integer FWidth = 0, FHeight = 0;
  TPixelFormat FPixelFormat = pfDevice;
};

VM_EXCEPTION(EInvalidGraphic, Exception)
