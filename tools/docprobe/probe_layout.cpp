// docprobe subcommands about layout (the page laid out at --width x --height):
//   size    the document's width and height and the client size
//   boxes   border boxes of the elements (--select picks some; all without it) in
//           document coordinates
//   lines   per element with its own flow: each line's y, height, ascent, width,
//           left offset and first word
#include "docprobe.h"
#include "render/textelement.h"

namespace {

void Layout(THtDocument& D, const TProbeOptions& O) { D.CalcSize(O.Width, O.Height); }

int Size(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  Layout(D, O);
  Out += "\"width\": " + std::to_string(D.DocumentWidth) + ", \"height\": " + std::to_string(D.DocumentHeight) +
         ", \"clientWidth\": " + std::to_string(D.ClientWidth) + ", \"clientHeight\": " + std::to_string(D.ClientHeight);
  return 0;
}

std::string Rect(Single X, Single Y, Single W, Single H) {
  return "\"x\": " + JsonNumber(X) + ", \"y\": " + JsonNumber(Y) + ", \"w\": " + JsonNumber(W) +
         ", \"h\": " + JsonNumber(H);
}

int Boxes(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  Layout(D, O);
  JsonPickedElements(D, O, Out, [](TElement* e) {
    const TRectF b = e->BorderRect();
    return ", " + Rect(e->GetRealLeft() + b.Left, e->GetRealTop() + b.Top, b.Right - b.Left, b.Bottom - b.Top);
  });
  return 0;
}

// The text of the first word on a line (empty when the line starts with a box).
std::string FirstWord(THtLineBlock* B, Integer Line) {
  for (; B && B->Line == Line; B = B->NextBlock) {
    if (B->Flags.Contains(trfHidden) || !B->E || !B->E->IsText() || B->Flags.Contains(trfBlank)) continue;
    const String& t = static_cast<TTextElement*>(B->E)->Text();
    const Integer start = std::max<Integer>(B->Start, 1) - 1;
    if (start >= Integer(t.size())) continue;
    // The word without a blank folded into its block.
    const Integer count = B->Count - (B->BlankFolded() ? 1 : 0);
    return ToUTF8(t.substr(size_t(start), size_t(std::min<Integer>(count, Integer(t.size()) - start))));
  }
  return "";
}

int Lines(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  Layout(D, O);
  const std::string sel = O.Get("select");
  Out += "\"flows\": [";
  bool first = true;
  for (TElement* e : BodyAndBelow(D)) {
    TFlow* f = e->SelfFlow();
    if (!f || !f->FirstBlock || (!sel.empty() && !ProbePicked(e, sel))) continue;
    bool inlineContent = false;
    for (Integer i = 0; i < f->LineCount(); ++i) inlineContent = inlineContent || !f->GetLine(i)->IsBlock;
    if (!inlineContent && O.Get("all") != "1") continue;
    Out += first ? "\n" : ",\n";
    first = false;
    Out += "{\"tag\": ";
    JsonString(Out, LowerCase(e->Tag()));
    Out += ", \"id\": ";
    JsonString(Out, e->Id());
    Out += ", \"lines\": [";
    for (Integer i = 0; i < f->LineCount(); ++i) {
      const TLineInfo* l = f->GetLine(i);
      Out += i ? ", " : "";
      Out += "{\"y\": " + JsonNumber(l->Y) + ", \"height\": " + JsonNumber(l->Height) +
             ", \"ascent\": " + JsonNumber(l->Ascent) + ", \"width\": " + std::to_string(l->Width) +
             ", \"left\": " + std::to_string(l->LeftOffset) + ", \"block\": " + (l->IsBlock ? "true" : "false") +
             ", \"word\": ";
      JsonString(Out, FirstWord(l->FirstBox, i));
      Out += "}";
    }
    Out += "]}";
  }
  Out += "]";
  return 0;
}

}  // namespace

VM_PROBE_COMMAND("size", "the document's size laid out at --width", Size);
VM_PROBE_COMMAND("boxes", "[--select tag|#id|.class]: border boxes in document coordinates", Boxes);
VM_PROBE_COMMAND("lines", "[--select ...] [--all 1 (block-only flows too)]: per flow, each line's y, height, ascent, width, left and first word", Lines);
