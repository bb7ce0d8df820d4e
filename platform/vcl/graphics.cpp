/*
 * Resolves colours and cursor names and draws rectangles, lines, text and images through a Cairo
 * context. A canvas keeps that context in its TCanvasState: an image canvas creates and owns one,
 * while a window canvas borrows one from BeginPaint to EndPaint, or longer while locked, and draws
 * nothing without it. Colours go through ColorToRGB just before each fill, stroke or text, because
 * a context has a single current source. The bitmap wraps an image canvas, checks sizes and row
 * numbers, and leaves the pixels to it.
 */
#include "vcl/graphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "rtl/streams.h"
#include "rtl/unicode.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(TFont)
VM_IMPLEMENT_CLASS(TCanvas)

namespace {
// Classic defaults of the system colours, used until a display gives the theme's.
Integer DefaultSystemColor(Integer Index) {
  switch (Index) {
    case 0: return RGB(0xC8, 0xC8, 0xC8);
    case 1: return RGB(0, 0, 0);
    case 2: return RGB(0x99, 0xB4, 0xD1);
    case 4: return RGB(0xF0, 0xF0, 0xF0);
    case 5: return RGB(0xFF, 0xFF, 0xFF);
    case 6: return RGB(0x64, 0x64, 0x64);
    case 13: return RGB(0x00, 0x78, 0xD7);
    case 14: return RGB(0xFF, 0xFF, 0xFF);
    case 15: return RGB(0xF0, 0xF0, 0xF0);
    case 16: return RGB(0xA0, 0xA0, 0xA0);
    case 17: return RGB(0x6D, 0x6D, 0x6D);
    case 20: return RGB(0xFF, 0xFF, 0xFF);
    case 24: return RGB(0xFF, 0xFF, 0xE1);
    // Indexes without an entry come out black, which covers the text colours 8, 18 and 23.
    default: return 0;
  }
}
}  // namespace

Integer ColorToRGB(TColor Color) {
  // A system colour has 0xFF in its top byte: clBtnFace, 0xFF00000F, gives index 15. clNone and
  // clDefault take the plain path, where the mask leaves white and black, so a caller that wants
  // nothing drawn must test for them first.
  if ((Color & clSystemColor) == clSystemColor && Color != clNone && Color != clDefault) {
    const Integer Index = Color & 0xFF;
    Integer V;
    if (ThemeColor(Index, V)) return V;
    return DefaultSystemColor(Index);
  }
  return Color & 0xFFFFFF;
}

const char* CursorName(TCursor Cursor) {
  switch (Cursor) {
    case crNone: return "none";
    case crCross: return "crosshair";
    case crIBeam: return "text";
    case crSizeNESW: return "nesw-resize";
    case crSizeNS: return "ns-resize";
    case crSizeNWSE: return "nwse-resize";
    case crSizeWE: return "ew-resize";
    case crUpArrow: return "n-resize";
    case crHourGlass: return "wait";
    case crDrag: case crMultiDrag: return "copy";
    case crNoDrop: return "no-drop";
    case crHSplit: return "col-resize";
    case crVSplit: return "row-resize";
    case crSQLWait: case crAppStart: return "progress";
    case crNo: return "not-allowed";
    case crHelp: return "help";
    case crHandPoint: return "pointer";
    case crSizeAll: return "move";
    default: return "default";
  }
}

// ---- TFont -----------------------------------------------------------------

TFont::TFont() = default;

// The setters call this after storing a value that differs, so a handler reads the new state.
void TFont::Changed() {
  if (OnChange) OnChange(this);
}
void TFont::SetName(const String& V) {
  if (V == FName) return;
  FName = V;
  Changed();
}
// Height -11 at 96 per inch is 8.25 points, so 8. A positive height gives a negative size.
Integer TFont::Size() const {
  // Points from pixels, rounded half away from zero as the platform does.
  return Integer(std::lround(-double(FHeight) * 72 / FPixelsPerInch));
}
// 8 points at 96 per inch are 10.67 pixels, stored as -11. OnChange runs only if the rounded
// height differs.
void TFont::SetSize(Integer Points) { SetHeight(-Integer(std::lround(double(Points) * FPixelsPerInch / 72))); }
void TFont::SetHeight(Integer V) {
  if (V == FHeight) return;
  FHeight = V;
  Changed();
}
void TFont::SetColor(TColor V) {
  if (V == FColor) return;
  FColor = V;
  Changed();
}
void TFont::SetStyle(TFontStyles V) {
  if (V == FStyle) return;
  FStyle = V;
  Changed();
}
void TFont::Assign(const TFont& Source) {
  // Equality leaves PixelsPerInch out, so it is compared separately. Copying the fields without
  // the setters gives one OnChange for the whole assignment.
  if (*this == Source && FPixelsPerInch == Source.FPixelsPerInch) return;
  FName = Source.FName;
  FHeight = Source.FHeight;
  FColor = Source.FColor;
  FStyle = Source.FStyle;
  FPixelsPerInch = Source.FPixelsPerInch;
  Changed();
}

VM_IMPLEMENT_CLASS(TBitmap)
VM_IMPLEMENT_CLASS(EInvalidGraphic)

// ---- TCanvas ---------------------------------------------------------------

struct TCanvasState {
  cairo_surface_t* Image = nullptr;  // owned, image canvases only
  // Owned together with Image; on a window canvas it is borrowed from the caller of BeginPaint.
  cairo_t* Cr = nullptr;
  // Recursive, so that the thread holding the canvas can lock it again.
  std::recursive_mutex LockMutex;
  Integer Locks = 0;
  cairo_t* Held = nullptr;  // a reference to Cr kept while locked
  bool EndPending = false;  // EndPaint came while locked
};

TCanvas::TCanvas() : FState(std::make_unique<TCanvasState>()) {}

TCanvas::TCanvas(Integer Width, Integer Height) : TCanvas() {
  // A size below 1 still gets a one-pixel surface, so Image is set even for the 0 x 0 canvas a
  // TBitmap starts with. The other methods tell the two kinds of canvas apart by that pointer.
  FState->Image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width > 0 ? Width : 1, Height > 0 ? Height : 1);
  FState->Cr = cairo_create(FState->Image);
  FClipRect = {0, 0, Width, Height};
}

// Cr is destroyed only along with an Image, since a window's context belongs to the caller of
// BeginPaint.
TCanvas::~TCanvas() {
  if (FState->Held) cairo_destroy(FState->Held);
  if (FState->Image) {
    cairo_destroy(FState->Cr);
    cairo_surface_destroy(FState->Image);
  }
}

HDC TCanvas::Handle() const { return DCFromCairo(FState->Cr); }

// Handles and row pointers obtained before a resize belong to the old surface and must be fetched
// again.
void TCanvas::ResizeImage(Integer Width, Integer Height) {
  if (!FState->Image) return;
  cairo_surface_t* n = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width > 0 ? Width : 1, Height > 0 ? Height : 1);
  cairo_t* cr = cairo_create(n);
  cairo_set_source_surface(cr, FState->Image, 0, 0);
  // SOURCE copies colour and alpha unblended and leaves the area beyond the old image transparent.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(FState->Cr);
  cairo_surface_destroy(FState->Image);
  FState->Image = n;
  FState->Cr = cr;
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  FClipRect = {0, 0, Width, Height};
}

Byte* TCanvas::ImageRow(Integer Y) const {
  if (!FState->Image) return nullptr;
  cairo_surface_flush(FState->Image);
  // The caller writes through the pointer: the surface must not trust a cache.
  cairo_surface_mark_dirty(FState->Image);
  // Rows lie a stride apart, which Cairo chooses, so the offset must not be derived from the
  // width. ScanLine checks Y beforehand.
  return cairo_image_surface_get_data(FState->Image) + size_t(Y) * cairo_image_surface_get_stride(FState->Image);
}

// ---- TBitmap ----------------------------------------------------------------

TBitmap::TBitmap() = default;

void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
  // 16384 x 16384 is exactly 2^28 and passes; 20000 x 20000 is 400 million and is refused. Zero is
  // allowed.
  if (AWidth < 0 || AHeight < 0 || AWidth > 32767 || AHeight > 32767 || Int64(AWidth) * AHeight > (Int64(1) << 28))
    throw EInvalidGraphic(u"Bitmap of %d x %d pixels is not supported", {AWidth, AHeight});
  if (AWidth == FWidth && AHeight == FHeight) return;
  FCanvas.ResizeImage(AWidth, AHeight);
  FWidth = AWidth;
  FHeight = AHeight;
}

void TBitmap::SetPixelFormat(TPixelFormat V) {
  if (V != pfDevice && V != pf32bit) throw EInvalidGraphic(u"Unsupported pixel format");
  // The format is only recorded; the pixels stay as they are.
  FPixelFormat = V;
}

Byte* TBitmap::ScanLine(Integer Y) {
  // Tested against FHeight because the surface keeps one row even when the bitmap is empty.
  if (Y < 0 || Y >= FHeight) throw EInvalidGraphic(u"Scan line index out of range");
  return FCanvas.ImageRow(Y);
}

void TCanvas::BeginPaint(Pointer CairoContext, const TRect& ClipRect) {
  if (FState->Image) return;  // an image canvas stays on its image
  // No reference is taken here, so the caller must keep the context alive during the paint.
  FState->Cr = static_cast<cairo_t*>(CairoContext);
  FClipRect = ClipRect;
}

void TCanvas::EndPaint() {
  if (FState->Image) return;
  if (FState->Locks > 0)
    FState->EndPending = true;
  else
    FState->Cr = nullptr;
}

void TCanvas::Lock() {
  FState->LockMutex.lock();
  // Only the outermost lock takes a reference, matching the single release in Unlock.
  if (FState->Locks++ == 0 && FState->Cr) FState->Held = cairo_reference(FState->Cr);
}

bool TCanvas::TryLock() {
  // After false no Unlock is due; after true one is, as for Lock.
  if (!FState->LockMutex.try_lock()) return false;
  if (FState->Locks++ == 0 && FState->Cr) FState->Held = cairo_reference(FState->Cr);
  return true;
}

void TCanvas::Unlock() {
  if (FState->Locks <= 0) return;
  if (--FState->Locks == 0) {
    // Carries out the EndPaint that came during the lock. Cr is cleared before the reference goes,
    // as dropping it may destroy the context.
    if (FState->EndPending) FState->Cr = nullptr;
    FState->EndPending = false;
    if (FState->Held) cairo_destroy(FState->Held);
    FState->Held = nullptr;
  }
  FState->LockMutex.unlock();
}

Integer TCanvas::LockCount() const { return FState->Locks; }

// Needs a context, which the callers check. Cairo takes components from 0 to 1, so 255 becomes
// 1.0.
void TCanvas::SetSourceColor(TColor C) const {
  const Integer V = ColorToRGB(C);
  cairo_set_source_rgb(FState->Cr, GetRValue(V) / 255.0, GetGValue(V) / 255.0, GetBValue(V) / 255.0);
}

void TCanvas::FillRect(const TRect& R) {
  if (!FState->Cr || FBrushStyle == bsClear) return;
  SetSourceColor(FBrushColor);
  cairo_rectangle(FState->Cr, R.Left, R.Top, R.Width(), R.Height());
  cairo_fill(FState->Cr);
}

void TCanvas::FrameRect(const TRect& R) {
  if (!FState->Cr || R.IsEmpty()) return;
  SetSourceColor(FPenColor);
  cairo_set_line_width(FState->Cr, FPenWidth);
  // A stroke straddles its path, so the path is inset by half the pen to stay inside R. For 0 to
  // 10 and a pen of 2 it runs from 1 to 9 and covers 0 to 10.
  const double h = FPenWidth / 2.0;
  cairo_rectangle(FState->Cr, R.Left + h, R.Top + h, R.Width() - FPenWidth, R.Height() - FPenWidth);
  cairo_stroke(FState->Cr);
}

void TCanvas::Rectangle(const TRect& R) {
  // The fill comes first, or it would cover the frame.
  FillRect(R);
  FrameRect(R);
}

void TCanvas::MoveTo(Integer X, Integer Y) { FPenPos = {X, Y}; }

void TCanvas::LineTo(Integer X, Integer Y) {
  if (FState->Cr) {
    SetSourceColor(FPenColor);
    cairo_set_line_width(FState->Cr, FPenWidth);
    // An odd pen is centred on pixel centres: a 1-pixel line at Y 5 runs at 5.5 and fills row 5
    // instead of blurring over two rows.
    const double h = (FPenWidth % 2) ? 0.5 : 0;
    cairo_move_to(FState->Cr, FPenPos.X + h, FPenPos.Y + h);
    cairo_line_to(FState->Cr, X + h, Y + h);
    cairo_stroke(FState->Cr);
  }
  // The pen moves even when there is no context to draw on.
  FPenPos = {X, Y};
}

void TCanvas::SelectFont() {
  const std::string Family = StringToUTF8(FFont.Name());
  cairo_select_font_face(FState->Cr, Family.c_str(),
                         FFont.Style().Contains(fsItalic) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         FFont.Style().Contains(fsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // A negative height is the em size; a positive one the cell, about 1.25 em.
  const Integer H = FFont.Height();
  // -11 gives a size of 11, and 20 gives 16.
  cairo_set_font_size(FState->Cr, H < 0 ? -H : H * 0.8);
}

void TCanvas::TextOut(Integer X, Integer Y, const String& Text) {
  if (!FState->Cr) return;
  SelectFont();
  const std::string S = StringToUTF8(Text);
  cairo_font_extents_t FE;
  cairo_font_extents(FState->Cr, &FE);
  if (FBrushStyle != bsClear) {
    cairo_text_extents_t TE;
    cairo_text_extents(FState->Cr, S.c_str(), &TE);
    FillRect({X, Y, X + Integer(std::ceil(TE.x_advance)), Y + Integer(std::ceil(FE.height))});
  }
  // Set after the background, because FillRect leaves the brush colour as the source.
  SetSourceColor(FFont.Color());
  // Y is the top of the text, while Cairo places text by its baseline, hence the ascent.
  cairo_move_to(FState->Cr, X, Y + FE.ascent);
  cairo_show_text(FState->Cr, S.c_str());
}

TSize TCanvas::TextExtent(const String& Text) {
  // Without a context there is nothing to measure with, so a window canvas reports zero between
  // paints.
  if (!FState->Cr) return {};
  SelectFont();
  const std::string S = StringToUTF8(Text);
  cairo_font_extents_t FE;
  cairo_text_extents_t TE;
  cairo_font_extents(FState->Cr, &FE);
  cairo_text_extents(FState->Cr, S.c_str(), &TE);
  return {Integer(std::ceil(TE.x_advance)), Integer(std::ceil(FE.height))};
}

void TCanvas::Draw(Integer X, Integer Y, const TCanvas& Image) {
  if (!FState->Cr || !Image.FState->Image) return;
  cairo_set_source_surface(FState->Cr, Image.FState->Image, X, Y);
  cairo_paint(FState->Cr);
}

void TCanvas::StretchDraw(const TRect& R, const TCanvas& Image) {
  if (!FState->Cr || !Image.FState->Image || R.IsEmpty()) return;
  cairo_save(FState->Cr);
  // The clip is set before scaling, while coordinates are still the canvas's own. The restore
  // undoes clip, scale and source together.
  cairo_rectangle(FState->Cr, R.Left, R.Top, R.Width(), R.Height());
  cairo_clip(FState->Cr);
  cairo_translate(FState->Cr, R.Left, R.Top);
  // A 10 x 10 image drawn into 20 x 30 scales by 2 and 3. The image's sides are at least 1, so the
  // divisions hold.
  cairo_scale(FState->Cr, double(R.Width()) / Image.Width(), double(R.Height()) / Image.Height());
  cairo_set_source_surface(FState->Cr, Image.FState->Image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(FState->Cr), CAIRO_FILTER_GOOD);
  cairo_paint(FState->Cr);
  cairo_restore(FState->Cr);
}

// A window canvas reports the size of its clip rectangle, not of the window.
Integer TCanvas::Width() const { return FState->Image ? cairo_image_surface_get_width(FState->Image) : FClipRect.Width(); }
Integer TCanvas::Height() const { return FState->Image ? cairo_image_surface_get_height(FState->Image) : FClipRect.Height(); }

TColor TCanvas::Pixels(Integer X, Integer Y) const {
  if (!FState->Image || X < 0 || Y < 0 || X >= Width() || Y >= Height()) return clNone;
  cairo_surface_flush(FState->Image);
  const uint8_t* Row = cairo_image_surface_get_data(FState->Image) + size_t(Y) * cairo_image_surface_get_stride(FState->Image);
  uint32_t P;
  // The pixel is a native 32-bit value with alpha on top: 0xFF112233 has red 0x11 and blue 0x33,
  // and is returned as 0x332211.
  std::memcpy(&P, Row + size_t(X) * 4, 4);
  // Premultiplied ARGB; opaque pixels are what tests read.
  return RGB(Byte(P >> 16), Byte(P >> 8), Byte(P));
}

TBytes TCanvas::SaveToPNGBytes() const {
  TBytes R;
  if (!FState->Image) return R;
  cairo_surface_write_to_png_stream(
      FState->Image,
      [](void* Closure, const unsigned char* Data, unsigned int Length) {
        // Cairo delivers the file in pieces, and a plain C callback cannot capture, so the result
        // array arrives as the closure.
        auto* Out = static_cast<TBytes*>(Closure);
        Out->insert(Out->end(), Data, Data + Length);
        return CAIRO_STATUS_SUCCESS;
      },
      &R);
  return R;
}

void TCanvas::SaveToPNG(const String& FileName) const {
  // A canvas without an image raises the same error as a failed write.
  if (!FState->Image || cairo_surface_write_to_png(FState->Image, StringToUTF8(FileName).c_str()) != CAIRO_STATUS_SUCCESS)
    throw EFCreateError(u"Cannot create file \"%s\"", {FileName});
}
