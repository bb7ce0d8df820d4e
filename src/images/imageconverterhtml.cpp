// The image service's renderings of HTML: one printed page as a PNG picture and
// every printed page as SVG, standing on one paging pass of the document engine
// on the default canvas's recording (PNG) or SVG canvas; and SVG or HTML drawn
// into an enhanced metafile through the metafile-recording canvas.
#include <cmath>
#include <memory>

#include "backends/canvasdx.h"
#include "backends/canvasgp.h"
#include "backends/metacanvasdx.h"
#include "convert/officedocument.h"
#include "draw/metacanvas.h"
#include "images/imageconverter.h"
#include "render/document.h"
#include "rtl/streams.h"
#include "vcl/graphics.h"
#include "vclimages/graphicimages.h"

namespace {

// Rounded to the nearest integer, halves to even (the current rounding mode).
Integer RoundHalfEven(double V) { return Integer(std::nearbyint(V)); }

// The resource id a converted document's picture URL names: after "?", what
// follows the second "=" (or the only one).
String PictureResourceId(const String& Url) {
  if (Url.find(u"docimages") == String::npos) return Url;
  const size_t q = Url.find(u'?');
  String id = q == String::npos ? String() : Url.substr(q);
  for (Integer k = 0; k < 2; ++k) {
    const size_t eq = id.find(u'=');
    if (eq == String::npos) break;
    id.erase(0, eq + 1);
  }
  return id;
}

// A document whose parts already have a size of their own (PDF pages, slides):
// its picture is its first part drawn at that part's size, not a printed page.
// Told by class name, as those readers build on this library.
bool FixedPageDocument(const THtOfficeDocument* D) {
  for (const TClass* c = D ? D->ClassType() : nullptr; c; c = c->ClassParent()) {
    const String n = c->ClassName();
    if (n == u"TPDFDocument" || n == u"TPowerPointDocument" || n == u"TPPTXDocument") return true;
  }
  return false;
}

}  // namespace

bool THtImageConverter::HTMLtoPNG(TObject* Sender, const String& HTML, Integer APage, Integer MaxWidth,
                                  Integer MaxHeight, THtBytes& Res) {
  Res.clear();
  if (APage < 0) return false;
  std::lock_guard<std::mutex> lock(FSection);
  FMaxPage = APage;
  FOfficeDoc = dynamic_cast<THtOfficeDocument*>(Sender);
  const bool fixed = FixedPageDocument(FOfficeDoc);
  if (fixed && APage >= FOfficeDoc->GetPartCount()) return false;
  auto d = std::make_unique<THtDocument>(
      fixed ? &THtCanvasDX::ClassInfo() : THtCanvasDX::ClassInfo().PrintCanvasClass(), true);
  // Pages after the one asked for are not made.
  d->OnNewPage = [this](THtDocument*, Integer Page) { return Page <= FMaxPage; };
  if (FOfficeDoc)
    d->OnGetImage = [this](THtDocument*, const String& Url, TElement*, TBytes& Data) {
      Data = FOfficeDoc->GetResource(PictureResourceId(Url));
      return !Data.empty();
    };
  d->LazyImageLoading = true;
  d->SharedStyles = false;
  d->Parse(HTML, heDefault, 0);
  THtPageMeta* page = nullptr;
  Single partW = 0;
  Integer w = 0, h = 0;
  if (fixed) {
    TOfficeObject* part = FOfficeDoc->GetPart(0);
    if (!part) return false;
    partW = part->Width;
    w = RoundHalfEven(part->Width);
    h = RoundHalfEven(part->Height);
    if (w <= 0 || h <= 0) return false;
  } else {
    d->GeneratePagesForPrint(0, 0, false, 0);
    if (!d->Surface || APage >= d->Surface->PageCount()) return false;
    page = dynamic_cast<THtPageMeta*>(d->Surface->GetPage(APage));
    if (!page || page->WidthPx <= 0 || page->HeightPx <= 0) return false;
    w = page->WidthPx;
    h = page->HeightPx;
  }
  const Integer fullW = w;
  if (MaxWidth > 0 && MaxWidth < w) {
    h = RoundHalfEven(double(h) * MaxWidth / w);
    w = MaxWidth;
  }
  if (MaxHeight > 0 && MaxHeight < h) {
    w = RoundHalfEven(double(w) * MaxHeight / h);
    h = MaxHeight;
  }
  w = std::max(w, 1);
  h = std::max(h, 1);
  TBitmap bitmap;
  bitmap.SetSize(w, h);
  if (fixed) {
    // The part paints its own background; the surface scales it into the picture.
    d->Surface->SetScaleFactor(Single(double(w) / partW));
    d->Draw(&bitmap.Canvas(), TRect{0, 0, w, h}, TRect{0, 0, w, h}, 0, 0, 0);
  } else {
    THtCanvasDX canvas;
    THtCanvasScene scene;
    scene.Init(&bitmap.Canvas(), TRect{0, 0, w, h});
    scene.Scale = Single(double(w) / fullW);
    canvas.BeginScene(scene);
    canvas.Clear(0xFFFFFFFF);
    if (page->Meta) page->Meta->Play(&canvas, 1);
    canvas.EndScene();
  }
  Res = bitmap.Canvas().SaveToPNGBytes();
  return !Res.empty();
}

String THtImageConverter::HTMLtoSVG(const String& HTML, const String& Style, Integer, Integer, bool Paged) {
  auto d = std::make_unique<THtDocument>(&THtSVGCanvasDX::ClassInfo(), false);
  THtDocument* doc = d.get();
  // Marks of the table of contents and of search hits travel into the SVG text.
  d->BeforeElementDraw = [doc](TObject*, TElement* E) {
    auto* svg = dynamic_cast<THtSVGCanvas*>(doc->Surface.get());
    if (!svg || !E->Attributes()) return;
    for (const StringView name : {StringView(u"_toc_id"), StringView(u"_search_id")})
      if (const String& v = E->GetAttribute(name); !v.empty()) svg->CustomAttributes()->SetValues(String(name), v);
  };
  d->SharedStyles = false;
  d->Parse(HTML, heDefault, 0);
  if (!Paged) return String();
  d->GeneratePagesForPrint(d->PageWidthMM, d->PageHeightMM, false, 0);
  auto* svg = dynamic_cast<THtSVGCanvas*>(d->Surface.get());
  String r = u"<style>" + Style + u"\r\n" + (svg ? svg->Style() : String()) + u"</style><body>";
  for (Integer i = 0; d->Surface && i < d->Surface->PageCount(); ++i)
    if (auto* p = dynamic_cast<THtPageSVG*>(d->Surface->GetPage(i)))
      r += u"<div class=\"part\">" + p->SVG + u"</div>";
  return r;
}

THtBytes THtImageConverter::SVGtoEMF(TObject*, const String& SVG, Integer& Width, Integer& Height) {
  if (Width <= 0) return THtBytes();
  auto d = std::make_unique<THtDocument>(&THtCanvasGP::ClassInfo(), false);
  d->SharedStyles = false;
  d->DoubleBuffered = false;
  d->Parse(SVG, heDefault, 0);
  d->CalcSize(TRect{0, 0, Width, Height});
  // The laid-out height of the content (the layout rounds it to whole pixels).
  if (Height <= 0) Height = d->DocumentHeight;
  if (Height <= 0) return THtBytes();
  TMetafile meta;
  meta.SetSize(Width, Height);
  {
    // Freeing the canvas ends the recording.
    TMetafileCanvas canvas(meta);
    d->Draw(&canvas, TRect{0, 0, Width, Height});
  }
  TBytesStream st;
  meta.SaveToStream(st);
  THtBytes r = st.Bytes();
  r.resize(size_t(st.Size()));
  return r;
}
