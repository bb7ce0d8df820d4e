// SVG markup inside HTML: parsed into a document and styled, each svg root sized
// from its attributes and placed, painted onto a small bitmap, and points mapped
// into its user units and offered to every shape's hit test. A sheet after the
// first byte 0x01 styles the markup (presentation properties, transforms,
// display, z-index).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "render/document.h"
#include "render/svg/svgelements.h"
#include "vcl/graphics.h"

namespace {

constexpr Integer kSide = 64;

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
    s->OuterRect = {0, y, Single(w), y + Single(h)};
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
  static const bool init = (InitializeCSS(), InitializeDraw(), InitializeBackends(), InitializeSVG(), true);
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
  if (!css.empty()) doc.Styles->Parse(UTF8ToString(css));
  doc.AddHTML(UTF8ToString(markup));
  doc.CalcStyle(doc.Styles.get());
  PaintAndHit(doc, *bitmap);
  // A restyle after the first paint: caches of paths and clip paths are checked
  // against the new style.
  doc.CalcStyle(doc.Styles.get());
  PaintAndHit(doc, *bitmap);
  return 0;
}
