// The details element (its summaries alone while closed, opened and closed by a
// release) and the inline frame (a nested document painted into the content
// box).
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/rectutils.h"
#include "core/urlcoding.h"
#include "css/numconv.h"
#include "draw/bitmaphelpers.h"
#include "draw/fontcollection.h"
#include "draw/metacanvas.h"
#include "draw/refcanvas.h"
#include "render/document.h"
#include "render/forms/formcontrols.h"
#include "rtl/objecthandles.h"

VM_IMPLEMENT_CLASS(TDetailsElement)
VM_IMPLEMENT_CLASS(TIFrameElement)

// ---- Details ----------------------------------------------------------------------------------

bool TDetailsElement::Open() const {
  const TElementStyle* s = const_cast<TDetailsElement*>(this)->GetStyle();
  return s && s->CurrentPC.Contains(pcChecked);
}

void TDetailsElement::CalcChildBoxes(TFlow* AFlow) {
  if (Open()) {
    TElement::CalcChildBoxes(AFlow);
    return;
  }
  for (Integer i = 0; i < GetCount(); ++i) {
    THtNode* n = GetChild(i);
    if (!n || !n->Is<TElement>()) continue;
    auto* e = static_cast<TElement*>(n);
    TElementStyle* s = e->GetStyle();
    if (SameText(e->Tag(), u"summary") && s && s->fDisplay != dsNone) {
      e->CalcBoxes(AFlow);
    } else {
      e->HideBoxes();
      if (e->TagType != htString && s && !e->StyleShared()) s->fDisplay = dsNone;
    }
  }
}

void TDetailsElement::DoMouseDown(Integer X, Integer Y, bool Down, bool& Ignore, TShiftState Shift) {
  const Int64 self = ObjectToHandle(this);
  TElement::DoMouseDown(X, Y, Down, Ignore, Shift);
  if (Down || !HandleToObject(self)) return;
  if (TElementStyle* s = GetStyle()) {
    if (s->CurrentPC.Contains(pcChecked))
      s->CurrentPC.Exclude(pcChecked);
    else
      s->CurrentPC.Include(pcChecked);
  }
  // Stale with its subtree: the children hidden while closed get their display
  // back, and rules on the state apply.
  StyleChanged(false);
  if (Document()) {
    Document()->NeedRecalc = true;
    Document()->NeedRepaint = true;
  }
}

// ---- Inline frame -----------------------------------------------------------------------------

namespace {

// The addresses open in each nested document and its enclosing frames, so that
// a page never frames itself through any number of steps. Only the frames touch
// it, on the thread of their documents' host.
std::unordered_map<const THtDocument*, std::vector<String>>& FrameChains() {
  static auto* m = new std::unordered_map<const THtDocument*, std::vector<String>>;
  return *m;
}

std::vector<String> FrameChainOf(const THtDocument* D) {
  auto& m = FrameChains();
  if (auto it = m.find(D); it != m.end()) return it->second;
  std::vector<String> top;
  if (D && !D->CurrentFile.empty()) top.push_back(D->CurrentFile);
  return top;
}

void ForgetFrameDocument(std::unique_ptr<THtDocument>& D) {
  if (!D) return;
  FrameChains().erase(D.get());
  D.reset();
}

}  // namespace

TIFrameElement::~TIFrameElement() { ForgetFrameDocument(FFrameDocument); }

bool TIFrameElement::Loaded() { return FFrameDocument != nullptr; }

bool TIFrameElement::GetIntrinsicSize(Single& Width, Single& Height) {
  // The picture's steps without a picture: the frame is loaded as an image would
  // be, and has no size of its own beyond the small one an auto width gets.
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone || !Document()) return false;
  if (!Document()->LazyImageLoading || (Document()->Paged && s->Width().Relative() && s->Height().Relative()))
    LoadImage();
  if (!s->Width().GetAuto()) return false;
  Width = Height = 16;
  WritableBox().ContentWidth = WritableBox().ContentHeight = 16;
  return true;
}

void TIFrameElement::ApplySizeLimits() {
  TElementStyle* s = GetStyle();
  if (!s) return;
  TMeasure w = s->Width(), h = s->Height();
  const Single cw = w.GetAuto() ? 0.0f : w.GetPx(), ch = h.GetAuto() ? 0.0f : h.GetPx();
  WritableBox().ContentWidth = std::isfinite(cw) ? cw : 0.0f;
  WritableBox().ContentHeight = std::isfinite(ch) ? ch : 0.0f;
}

void TIFrameElement::LoadImage() {
  // 1.
  const String& url = Url();
  if (url.empty() || !Document() || Document()->EditorMode) return;
  // Once per address: a layout pass keeps the page and its state.
  if (FLoadTried && FLoadedUrl == url) return;
  FLoadTried = true;
  FLoadedUrl = url;
  // A page already open in an enclosing frame, or nesting without end, shows the
  // placeholder.
  std::vector<String> chain = FrameChainOf(Document());
  const String address = CombineURL(Document()->CurrentFile, url);
  if (Integer(chain.size()) >= MaxNesting || std::find(chain.begin(), chain.end(), address) != chain.end()) return;
  // 2.
  const String text = Document()->GetURL(url, this);
  if (text.empty()) return;
  // 3.
  ForgetFrameDocument(FFrameDocument);
  // 4.
  THtCanvasClass cc = Document()->CanvasClass;
  if (cc && cc->InheritsFrom(&THtMetaCanvas::ClassInfo()))
    cc = static_cast<const THtReferringCanvasMeta*>(cc)->RefCanvas();
  auto d = std::make_unique<THtDocument>(cc);
  // 5.
  d->OnGetImage = Document()->OnGetImage;
  d->OnGetUrl = Document()->OnGetUrl;
  d->CurrentFile = address;
  d->OnRepaint = Document()->OnRepaint;
  if (d->Surface && Document()->Surface) d->Surface->SetScaleFactor(Document()->Surface->ScaleFactor());
  chain.push_back(address);
  FrameChains()[d.get()] = std::move(chain);
  FFrameDocument = std::move(d);
  // 6.
  FFrameDocument->Parse(text);
  FFrameDocument->CalcStyle(FFrameDocument->Styles.get());
}

void TIFrameElement::DrawImage(TRectF R, const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  // 1.
  if (!s || !Document() || !Document()->ShowImages || !Document()->Surface) return;
  THtCanvas* g = Document()->Surface.get();
  // 2.
  ApplySizeLimits();
  const Single w = Box().ContentWidth, h = Box().ContentHeight;
  R = {R.Left + DI.CX, R.Top + DI.CY, R.Right + DI.CX, R.Bottom + DI.CY};
  if (!RectInView(RectFFromBounds(R.Left, R.Top, w, h))) return;
  // Layout asks no intrinsic size of a frame whose width and height are both
  // given, so such a frame loads here (once per address).
  if (!FFrameDocument && !Document()->EditorMode) LoadImage();
  if (!FFrameDocument || Document()->EditorMode) {
    // 3.
    if (w > 0 && h > 0 && !Document()->Paged) {
      g->DrawRectangle(g->GetPen(0xFF909090, 1.0f), RectFFromBounds(R.Left, R.Top, w, h));
      const String caption = u"IFRAME " + IntToStr(RoundToInt(w)) + u"x" + IntToStr(RoundToInt(h));
      THtFontCollection* fc = Document()->FontCollection;
      THtFont* f = fc ? fc->GetFont(u"Arial", 13.0f, {}) : nullptr;
      if (f) {
        THtTextStyle ts;
        ts.Color = 0xFF4040F0;
        const Single cw = Single(RoundToInt(g->CanvasClass()->MeasureString(caption, f, ts, g->ScaleFactor(), 1, Integer(caption.size()))));
        const Single x = R.Left + std::max(0.0f, (w - cw) / 2), y = R.Top + std::max(0.0f, h / 2 - 10);
        g->DrawString(caption, {x, y, x + cw, y + f->LineHeight}, f, ts, 1, Integer(caption.size()));
      }
    }
  } else {
    // 4.
    const bool clip = s->BorderPresent();
    if (clip) {
      g->SaveState();
      TRectF b = BorderRect();
      b = {b.Left + DI.CX, b.Top + DI.CY, b.Right + DI.CX, b.Bottom + DI.CY};
      std::unique_ptr<THtPath> path(RoundedRectPath(b, false));
      if (path) g->IntersectClip(path.get());
    }
    if (FFrameDocument->Surface) FFrameDocument->Surface->SetScaleFactor(g->ScaleFactor());
    const TRect r = RectFToRect(R);
    FFrameDocument->Draw(g->Scene().Canvas, r, r, 0, 0, 0);
    if (clip) g->RestoreState();
  }
  // 5.
  TDocSelection* sel = Document()->Selection.get();
  if (sel && !sel->Empty() && sel->InSelection(this))
    g->FillRectangle(g->GetBrush(0x503030FF), RectFFromBounds(R.Left, R.Top, w, h));
  // The sizing preview of a picture has nothing to show for a frame.
}
