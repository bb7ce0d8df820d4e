// What lies under a point of a laid-out tree, by line blocks: the block (and so
// the element) under a point, optionally of a tag or style class, and every
// element under a point, topmost first. Both walk the painting geometry: draw
// info origins, transforms, overflow clips.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "render/document.h"

namespace {

Integer ZOf(TElement* E) {
  const TElementStyle* s = E->GetStyle();
  return s ? s->ZIndex : 0;
}

bool Clips(const TElementStyle* S) { return S && !S->OverflowVisible(); }

// Whether the point of the container's coordinates lies in E's clip (an axis
// that does not clip always does).
bool InsideClip(TElement* E, Single X, Single Y, const THtDrawInfo& DI) {
  const TElementStyle* s = E->GetStyle();
  if (!s || s->OverflowVisible()) return true;
  const Single ox = X - DI.CX - E->Box().OuterRect.Left, oy = Y - DI.CY - E->Box().OuterRect.Top;
  if (s->OverflowX() != eoVisible && !(ox >= 0 && ox <= E->CalcWidth())) return false;
  if (s->OverflowY() != eoVisible && !(oy >= 0 && oy <= E->CalcHeight())) return false;
  return true;
}

struct TMatch {
  const String& Tag;
  const String& StyleClass;
  bool operator()(TElement* F, bool TextBlock) const {
    if (!Tag.empty()) {
      if (TextBlock) return false;
      if (Tag == u"*" ? F->Tag().empty() : F->Tag() != Tag) return false;
    }
    if (!StyleClass.empty() && (TextBlock || !F->HasClass(StyleClass))) return false;
    return !F->Flags.Contains(efDragMoved);
  }
};

// The block that matches, B itself or the first run of an ancestor; nil when the
// climb reaches the document or an element without runs.
THtLineBlock* Climb(THtLineBlock* B, const TMatch& Match) {
  bool text = B->Flags.Contains(trfText);
  for (THtLineBlock* b = B; b && b->E;) {
    if (Match(b->E, text)) return b;
    TElement* p = b->E->GetParent();
    // A box laid out without edges has no block of its own: never one asked for
    // by tag or class, it is passed over.
    while (p && LaidOutWithoutEdges(p)) p = p->GetParent();
    if (!p) return nullptr;
    b = p->FirstRun();
    if (!b || b->E == p->Document() || b->E->Is<THtDocument>()) return nullptr;
    text = b->Flags.Contains(trfText);
  }
  return nullptr;
}

}  // namespace

void TElement::GetLineBlockAt(Single X, Single Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res,
                              const THtDrawInfo& DI, bool Outside) {
  const TMatch match{ATag, AStyleClass};
  // 1, 2. The clip is tested on the point before the transform.
  TPointF p{X, Y};
  UntransformPoint(p);
  THtDrawInfo di = DI;
  UpdateDrawInfo(di);
  const bool inside = InsideClip(this, X, Y, di);
  // 3.
  const TElementStyle* s = GetStyle();
  bool descend = SelfFlow() != nullptr;
  if (descend && !Flags.Contains(efHasOutOfFlowElements) && !(s && s->fDisplay == dsTableRowGroup)) {
    // Block positions and the flow's content rectangle start at the content box.
    const Single fy = Y - di.CY - Box().OuterRect.Top - TopDelta();
    descend = fy >= SelfFlow()->ContentRect.Top && fy <= SelfFlow()->ContentRect.Bottom;
  }
  if (descend) {
    // 4.
    THtDrawInfo content = di;
    ContentToContainer(content.CX, content.CY, content.ACX, content.ACY);
    THtDrawInfo origin = content;
    TStyledHTMLNode* lastContainer = this;
    for (THtLineBlock* b = SelfFlow()->FirstBlock; b; b = b->NextBlock) {
      TElement* f = b->E;
      if (!f) continue;
      const bool text = b->Flags.Contains(trfText);
      if (!text && !f->IsLineElement()) {
        const TElementStyle* fs = f->GetStyle();
        if (!b->Flags.Contains(trfInlineStart) && !b->Flags.Contains(trfInlineEnd) &&
            !(fs && fs->fPosition == epRunning))
          f->GetLineBlockAt(p.X, p.Y, ATag, AStyleClass, Res, content, Outside || !inside);
        continue;
      }
      if (!f->Visible()) continue;
      TStyledHTMLNode* c = text ? f->Container() : f;
      if (c != lastContainer) {
        origin = content;
        if (c && c != this) {
          auto* ce = static_cast<TElement*>(c);
          ce->UpdateDrawInfo(origin);
          if (text) ce->ContentToContainer(origin.CX, origin.CY, origin.ACX, origin.ACY);
        }
        lastContainer = c;
      }
      // The block's box as painting reads it (turned in a vertical flow).
      const TRectF r = b->R();
      const bool hit = origin.CX + r.Left <= p.X && p.X < origin.CX + r.Right && origin.CY + r.Top <= p.Y &&
                       p.Y < origin.CY + r.Bottom;
      if (!hit || Outside || !inside) continue;
      if (THtLineBlock* m = Climb(b, match)) {
        if (!Res || ZOf(m->E) >= ZOf(Res->E)) Res = m;
      }
      return;
    }
  }
  // 5. The own box.
  if (Res && ZOf(Res->E) >= ZOf(this)) return;
  const TRectF r{Box().OuterRect.Left + di.CX, Box().OuterRect.Top + di.CY, Box().OuterRect.Right + di.CX,
                 Box().OuterRect.Bottom + di.CY};
  if (!Outside && p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom && match(this, false))
    if (THtLineBlock* b = FirstRun()) Res = b;
}

void TElement::CollectElementsAt(Single X, Single Y, Integer ZIndex, bool Outside, IHtNodeList* List,
                                 const THtDrawInfo& DI) {
  const TElementStyle* s = GetStyle();
  // 1. A positioned box escapes the outside state of a container that does not clip.
  if (s && (s->fPosition == epAbsolute || s->fPosition == epFixed || s->fPosition == epRunning)) {
    auto* c = dynamic_cast<TElement*>(Container());
    if (!Clips(c ? c->GetStyle() : nullptr)) Outside = false;
  }
  // 2.
  THtDrawInfo di = DI;
  UpdateDrawInfo(di);
  const bool inside = InsideClip(this, X, Y, di);
  // 3.
  if (GetCount() > 0) {
    TPointF p{X, Y};
    UntransformPoint(p);
    THtDrawInfo content = di;
    ContentToContainer(content.CX, content.CY, content.ACX, content.ACY);
    for (Integer i = GetCount() - 1; i >= 0; --i) {
      auto* c = dynamic_cast<TElement*>(GetNode(i));
      if (c && c->Flags.Contains(efVisible) && c->Flags.Contains(efDrawn))
        c->CollectElementsAt(p.X, p.Y, ZIndex, Outside || !inside, List, content);
    }
  }
  // 4. Text is no element of a point query: its parent answers for it.
  if (ZIndex <= ZOf(this) && !IsText() && HitTestLineBlocks(X, Y, di.CX, di.CY, true, Outside))
    List->AddNode(this);
}

// ---- Document queries by point ---------------------------------------------------------------

void THtDocument::GetLineBlockAt(Single X, Single Y, const String& ATag, const String& AStyleClass,
                                 THtLineBlock*& Res) {
  TElement::GetLineBlockAt(X, Y, ATag, AStyleClass, Res, THtDrawInfo{}, false);
}

IPtr<IHtNodeList> THtDocument::ElementsFromPoint(Single x, Single y) {
  IPtr<THtNodeList> result = THtNodeList::NewQuery();
  const TPointF d = ViewporttoDocument({x, y});
  const Single px = Single(std::nearbyint(d.X)), py = Single(std::nearbyint(d.Y));
  // Each layer's pass lists what lies at that layer or above it, so an element
  // of a higher layer comes again in every lower pass: it is kept once, where it
  // came first (its topmost place).
  // The body is a stacking context of its own: the page's layers are listed there.
  std::vector<Integer> layers = ZIndexList();
  if (BodyElement) layers.insert(layers.end(), BodyElement->ZIndexList().begin(), BodyElement->ZIndexList().end());
  layers.push_back(0);
  std::sort(layers.begin(), layers.end());
  layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
  std::unordered_set<THtNode*> listed;
  for (auto z = layers.rbegin(); z != layers.rend(); ++z) {
    THtNodeList pass(false);
    CollectElementsAt(px, py, *z, false, &pass, THtDrawInfo{});
    for (Integer i = 0; i < pass.GetCount(); ++i)
      if (THtNode* n = pass.GetNode(i); listed.insert(n).second) result->AddNode(n);
  }
  return IPtr<IHtNodeList>(result.get());
}
