/*
 * Supplies the default canvas's recording and SVG canvas classes, both referring to THtCanvasDX,
 * and replays recorded pages. A page's drawing is played into a recording surface on first demand
 * and reused until the cache is cleared; printing plays the page's recording to the printer
 * directly.
 */
#include "backends/metacanvasdx.h"

#include "backends/canvasdx.h"
#include "backends/pdfexportcairo.h"
#include "backends/printpages.h"

VM_IMPLEMENT_CLASS(THtPageDX)
VM_IMPLEMENT_CLASS(THtImageCommands)
VM_IMPLEMENT_CLASS_WITH(THtMetaCanvasDX, THtMetaCanvasDXMeta)
VM_IMPLEMENT_CLASS_WITH(THtSVGCanvasDX, THtSVGCanvasDXMeta)

THtCanvas* THtMetaCanvasDXMeta::Create() const { return new THtMetaCanvasDX(); }
THtCanvasClass THtMetaCanvasDXMeta::RefCanvas() const { return &THtCanvasDX::ClassInfo(); }
THtCanvas* THtSVGCanvasDXMeta::Create() const { return new THtSVGCanvasDX(); }
THtCanvasClass THtSVGCanvasDXMeta::RefCanvas() const { return &THtCanvasDX::ClassInfo(); }

THtPageDX::~THtPageDX() = default;

THtImageCommands::THtImageCommands(THtPageDX* APage) : FPage(APage) {
  if (APage) {
    Width = APage->WidthPx;
    Height = APage->HeightPx;
  }
  // A picture without a page stays unloaded, and its CommandList gives null.
  SetLoaded(APage != nullptr);
}

void THtPageDX::ClearCache() {
  THtPageMeta::ClearCache();
  FList = nullptr;
}

TRasterSurface* THtPageDX::Commands() {
  if (!FList) {
    // FList is set after the replay, so a throw in between leaves no half-made list behind. A page
    // without Meta gets an empty recording.
    IPtr<TRasterSurface> rec = TRasterSurface::CreateRecording(WidthPx, HeightPx);
    if (Meta) PlayOnSurface(Meta, rec.get(), 1);
    FList = rec;
  }
  return FList.get();
}

bool THtMetaCanvasDX::Print(TObject* PrintDialog, const String& Title) {
  return PrintCanvasPages(this, PrintDialog, Title, [](THtPage* Page, TPrinter* APrinter) {
    if (auto* meta = dynamic_cast<THtPageMeta*>(Page)) PlayOnPrinter(meta->Meta, APrinter, false);
  });
}
