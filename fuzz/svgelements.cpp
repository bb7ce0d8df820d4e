// SVG markup inside HTML: parsed into a document and styled, each svg root sized
// from its attributes and placed, painted onto a small bitmap, and points mapped
// into its user units and offered to every shape's hit test. A sheet after the
// first byte 0x01 styles the markup (presentation properties, transforms,
// display, z-index). Then the page is laid out and painted whole (text, images
// and foreignObject content need layout); pictures come from a fixed set in
// memory: "p0" a 3 x 2 PNG, "p1" the same cut short, "p2" a PNG claiming a huge
// size, anything else nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzzrender.h"
#include "imaging/pngcodec.h"
#include "render/document.h"
#include "render/svg/svgelements.h"
#include "vcl/graphics.h"

namespace {

constexpr Integer kSide = 64;

// The pictures the page may name.
bool FuzzPicture(THtDocument*, const String& Url, TElement*, TBytes& Data) {
  static const TBytes png = [] {
    TImagePixels px;
    px.Allocate(3, 2, 32);
    for (Integer y = 0; y < 2; ++y)
      for (Integer x = 0; x < 3; ++x) px.ScanLine(y)[4 * x + 3] = 0xFF;
    TBytes out;
    WritePNG(px.View(), out);
    return out;
  }();
  if (Url == u"p0") {
    Data = png;
  } else if (Url == u"p1") {
    Data.assign(png.begin(), png.begin() + png.size() / 2);
  } else if (Url == u"p2") {
    Data = png;
    if (Data.size() > 24) Data[16] = Data[20] = 0x7F;  // width and height of the header
  } else {
    return false;
  }
  return true;
}

bool Inside(THtNode* N, THtNode* Root) {
  for (THtNode* p = N->Parent(); p; p = p->Parent())
    if (p == Root) return true;
  return false;
}

void PaintAndHit(THtDocument& Doc, TBitmap& Bitmap) {
  auto* canvas = static_cast<THtCanvasDX*>(Doc.Surface.get());
  Single y = 0;
  for (THtNode* n = Doc.NextNode(); n; n = n->NextNode()) {
    auto* s = dynamic_cast<TSVGElement*>(n);
    if (!s) continue;
    Integer w = 0, h = 0;
    bool keep = true;
    s->CalcIntrinsicSize(w, h, keep);
    // Only the outermost svgs are placed: nested ones place themselves.
    if (s->Nested()) continue;
    s->WritableBox().OuterRect = {0, y, Single(w), y + Single(h)};
    s->CalcRects();
    y += 8;
    THtCanvasScene scene;
    scene.Init(&Bitmap.Canvas(), {0, 0, kSide, kSide});
    canvas->BeginScene(scene);
    s->Draw(nullptr, THtDrawInfo{});
    canvas->EndScene();
    for (const TPointF at : {TPointF{1, 1}, TPointF{20, 30}, TPointF{50, 10}}) {
      TPointF p = at;
      s->UntransformPoint(p);
      for (THtNode* c = s->NextNode(); c && Inside(c, s); c = c->NextNode())
        if (auto* b = dynamic_cast<TSVGBaseElement*>(c)) {
          b->HitTestLineBlocks(p.X, p.Y, 0, 0, false, false);
          b->HitTestLineBlocks(p.X, p.Y, 0, 0, false, true);
        }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = (StartRendering(), InitializeSVG(), true);
  (void)init;
  if (Size > 20000) return 0;
  std::string markup(reinterpret_cast<const char*>(Data), Size), css;
  if (const size_t cut = markup.find('\x01'); cut != std::string::npos) {
    css = markup.substr(cut + 1);
    markup.resize(cut);
  }
  static TBitmap* bitmap = [] {
    auto* b = new TBitmap();
    b->SetSize(kSide, kSide);
    return b;
  }();
  THtDocument doc(&THtCanvasDX::ClassInfo());
  doc.OnGetImage = FuzzPicture;
  if (!css.empty()) doc.Styles->Parse(UTF8ToString(css));
  doc.AddHTML(UTF8ToString(markup));
  doc.CalcStyle(doc.Styles.get());
  PaintAndHit(doc, *bitmap);
  // A restyle after the first paint: caches of paths and clip paths are checked
  // against the new style.
  doc.CalcStyle(doc.Styles.get());
  PaintAndHit(doc, *bitmap);
  doc.CalcSize(kSide, kSide);
  doc.Draw(&bitmap->Canvas(), TRect{0, 0, kSide, kSide});
  return 0;
}
