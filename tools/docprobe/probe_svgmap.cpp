// docprobe map --x X --y Y: the outermost svg under the page point (X, Y) (the page
// laid out at --width x --height) and the point in that svg's user units, as its
// pointer handling maps it. An svg inside another is placed in its parent's user
// units while painting, so the probe stops at the outermost one.
// docprobe clientrects: GetBoundingClientRect of the picked elements after the
// page has been laid out and painted once (svg elements learn their matrices
// while painting), for the checks against a browser's.
#include <cstdlib>

#include "docprobe.h"
#include "render/svg/svgelements.h"
#include "vcl/graphics.h"

namespace {

bool InsideSvg(TElement* E) {
  for (THtNode* n = E->Parent(); n; n = n->Parent())
    if (n->Is<TSVGElement>() || n->Is<TSVGBaseElement>()) return true;
  return false;
}

int Map(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  D.CalcSize(O.Width, O.Height);
  const Single x = Single(std::atof(O.Get("x", "0").c_str())), y = Single(std::atof(O.Get("y", "0").c_str()));
  TSVGElement* hit = nullptr;
  for (TElement* e : BodyAndBelow(D)) {
    if (!e->Is<TSVGElement>() || InsideSvg(e)) continue;
    const TElementStyle* s = e->GetStyle();
    if (!s || s->fDisplay == dsNone) continue;
    const TRectF b = e->BorderRect();
    const Single l = e->GetRealLeft() + b.Left, t = e->GetRealTop() + b.Top;
    if (x >= l && x < l + (b.Right - b.Left) && y >= t && y < t + (b.Bottom - b.Top)) hit = static_cast<TSVGElement*>(e);
  }
  if (!hit) {
    Out += "\"svg\": null";
    return 0;
  }
  TPointF p{x, y};
  hit->UntransformPoint(p);
  Out += "\"svg\": ";
  JsonString(Out, hit->Id());
  Out += ", \"x\": " + JsonNumber(p.X) + ", \"y\": " + JsonNumber(p.Y) + ", \"vxratio\": " + JsonNumber(hit->VXRatio) +
         ", \"vyratio\": " + JsonNumber(hit->VYRatio);
  return 0;
}

int ClientRects(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  TBitmap bitmap;
  ProbeLayOutAndPaint(D, O, bitmap);
  JsonPickedElements(D, O, Out, [](TElement* e) {
    const TRectF r = e->GetBoundingClientRect();
    return ", \"x\": " + JsonNumber(r.Left) + ", \"y\": " + JsonNumber(r.Top) + ", \"w\": " +
           JsonNumber(r.Right - r.Left) + ", \"h\": " + JsonNumber(r.Bottom - r.Top);
  });
  return 0;
}

VM_PROBE_COMMAND("clientrects", "[--select tag|#id|.class]: GetBoundingClientRect after a paint", ClientRects);
VM_PROBE_COMMAND("map", "--x X --y Y: the innermost svg under the point and the point in its user units", Map);

}  // namespace
