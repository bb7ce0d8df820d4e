/*
 * Decodes image files through GdkPixbuf into a canvas and keeps the original bytes beside the
 * pixels. File and stream loading both end in LoadFromBytes, which Assign also uses to decode the
 * source's bytes again. A load or clearing that changes the picture ends in Changed.
 */
#include "vcl/picture.h"

#include <cairo.h>

#include <algorithm>

#include "gdi/devicecontext.h"
#include "rtl/streams.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(TPicture)

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::LoadFromBytes(const TBytes& AData) {
  // The system's image loaders; no display is needed.
  GdkPixbufLoader* L = gdk_pixbuf_loader_new();
  const bool Ok = !AData.empty() && gdk_pixbuf_loader_write(L, AData.data(), AData.size(), nullptr) &&
                  gdk_pixbuf_loader_close(L, nullptr);
  GdkPixbuf* P = Ok ? gdk_pixbuf_loader_get_pixbuf(L) : nullptr;
  if (!P) {
    if (!Ok) gdk_pixbuf_loader_close(L, nullptr);
    g_object_unref(L);
    throw EInvalidGraphic(u"Unsupported image format");
  }
  auto B = std::make_unique<TCanvas>(gdk_pixbuf_get_width(P), gdk_pixbuf_get_height(P));
  cairo_t* Cr = static_cast<cairo_t*>(CairoFromDC(B->Handle()));
  gdk_cairo_set_source_pixbuf(Cr, P, 0, 0);
  cairo_paint(Cr);
  // The pixbuf belongs to the loader, so the loader is released only after painting.
  g_object_unref(L);
  FData = AData;
  FImage = std::move(B);
  Changed();
}

void TPicture::LoadFromFile(const String& AFileName) {
  TFileStream F(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&F);
}

void TPicture::LoadFromStream(TStream* AStream) {
  // Takes what lies between the position and the end: size 100 at position 40 gives 60 bytes.
  TBytes B(size_t(std::max<Int64>(AStream->Size() - AStream->Position(), 0)));
  if (!B.empty()) B.resize(size_t(AStream->Read(B.data(), Integer(B.size()))));
  LoadFromBytes(B);
}

void TPicture::SaveToStream(TStream* AStream) const {
  if (!FData.empty()) AStream->Write(FData.data(), Integer(FData.size()));
}

void TPicture::Assign(const TPicture& Source) {
  if (&Source == this) return;
  // LoadFromBytes raises for no bytes, so an empty source clears instead.
  if (Source.Empty()) {
    Clear();
    return;
  }
  LoadFromBytes(Source.FData);
}

void TPicture::Clear() {
  if (!FImage && FData.empty()) return;
  FData.clear();
  FImage.reset();
  Changed();
}

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}
