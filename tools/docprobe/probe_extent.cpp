// docprobe scroll: the document's scroll size laid out at --width x --height, and
// that of every element with an id whose overflow is not visible (its padding box
// grown by the content it holds), as a browser's scrollWidth and scrollHeight.
#include "docprobe.h"

namespace {

int Scroll(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  D.CalcSize(O.Width, O.Height);
  Out += "\"width\": " + std::to_string(D.DocumentWidth) + ", \"height\": " + std::to_string(D.DocumentHeight) +
         ", \"elements\": [";
  bool first = true;
  for (TElement* e : BodyAndBelow(D)) {
    TElementStyle* s = e->GetStyle();
    if (!s || e->Id().empty() || s->OverflowY() == eoVisible) continue;
    Out += first ? "" : ", ";
    first = false;
    JsonElementStart(Out, e);
    const Single w = std::max(e->Box().InnerWidth, e->Box().ContentWidth) + e->PaddingLeft() + e->PaddingRight();
    const Single h =
        std::max(e->Box().InnerHeight, e->Box().ContentHeight) + e->Box().PaddingTop + e->Box().PaddingBottom;
    Out += ", \"w\": " + JsonNumber(w) + ", \"h\": " + JsonNumber(h) + "}";
  }
  Out += "]";
  return 0;
}

}  // namespace

VM_PROBE_COMMAND("scroll", "the document's scroll size and that of each box with an id that clips", Scroll);
