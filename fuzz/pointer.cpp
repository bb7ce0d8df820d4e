// Pointer scripts over fuzzed markup: a page (with draggable, resizable,
// sortable and SVG boxes in the sheet) laid out at 1024 x 1024 and painted, then
// presses, moves, releases and wheel turns at points from the input, with
// handlers that remove the target, its ancestors or the dragged element, or
// raise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "css/css_init.h"
#include "render/document.h"
#include "render/svg/svgelements.h"
#include "tests/render/fixedcanvas.h"

namespace {

// Cuts the input at the first byte 0x01: markup, then designer flags and operations.
void Split(const uint8_t* Data, size_t Size, std::string& Markup, std::vector<uint8_t>& Ops) {
  size_t i = 0;
  for (; i < Size && Data[i] != 1; ++i) Markup.push_back(char(Data[i]));
  // Steps over the separator. Without one, i equals Size, Ops is empty and the script loop never
  // runs.
  if (i < Size) ++i;
  Ops.assign(Data + i, Data + Size);
}

// Reads past the end yield 0, so a truncated last operation still completes with zero fields. The
// vector is held by reference and must outlive the reader.
struct TReader {
  const std::vector<uint8_t>& B;
  size_t I = 0;
  uint8_t Byte() { return I < B.size() ? B[I++] : 0; }
  // One signed byte moves in steps of 4 and another adds 0 to 3, giving -512 to 511: -1 with 7
  // gives -4 + 3 = -1. Negative points lie left of or above the origin.
  Integer Coord() { return Integer(int8_t(Byte())) * 4 + Integer(Byte()) % 4; }
  bool More() const { return I < B.size(); }
};

// Gives the handlers the document of the current run, which lives on the stack of the entry
// function.
THtDocument* gDoc = nullptr;

// Handlers named in event attributes.
class TFuzzAdapter : public THtScriptAdapter {
  VM_CLASS(TFuzzAdapter, THtScriptAdapter)
 public:
  void Run(TElement* Element, const String& Event, const String& Script) override {
    if (Script == u"remove") {
      // Deletes the element while its own event is being handled; one without a parent stays.
      if (TElement* p = Element->GetParent()) p->DeleteChild(Element);
    } else if (Script == u"removeparent") {
      // Needs a grandparent to delete from, and never removes the document itself.
      if (TElement* p = Element->GetParent(); p && p->GetParent() && p != gDoc) p->GetParent()->DeleteChild(p);
    } else if (Script == u"stop") {
      gDoc->Event->StopPropagation();
    } else if (Script == u"raise") {
      throw Exception(u"handler failed");
    } else if (Script == u"queue") {
      Element->RunEvent(Event, {});
    }
  }
};
VM_IMPLEMENT_CLASS(TFuzzAdapter)

std::vector<TElement*> Elements(THtDocument& D) {
  std::vector<TElement*> r;
  for (THtNode* n = D.NextNode(); n; n = n->NextNode())
    if (n->Is<TElement>() && !static_cast<TElement*>(n)->IsText()) r.push_back(static_cast<TElement*>(n));
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = (InitializeCSS(), InitializeRender(), InitializeSVG(),
                            GetHtGlobal()->SetScriptAdapterClass(&TFuzzAdapter::ClassInfo()), true);
  (void)init;
  if (Size > 20000) return 0;
  std::string markup;
  std::vector<uint8_t> ops;
  Split(Data, Size, markup, ops);
  THtDocument doc(&TFixedCanvas::ClassInfo());
  gDoc = &doc;
  doc.ClientWidth = 800;
  doc.Styles->Parse(
      u".d{draggable:true} .r{resize:both;overflow:auto} .sortable{display:block} .a{position:absolute;z-index:5}"
      u" .t{transform:rotate(30deg) translate(5px,2px)} .h:hover{color:red} .n{pointer-events:none}"
      u" .s{overflow:hidden} .x{cursor:pointer} .w{width:120px;height:60px}"
      u" .i{display:inline-block;width:40px;height:30px} .p{position:relative;left:20px;top:-10px}");
  try {
    doc.Parse(UTF8ToString(markup));
  } catch (const Exception&) {
    return 0;
  }
  TReader r{ops};
  // Uses up one byte per element before the first operation, so three elements and ten bytes leave
  // seven for the script.
  for (TElement* e : Elements(doc))
    if (r.Byte() & 1) e->Flags.Include(efDesignerSelected);
  // Both switches come from the length: 4 bytes enable selection only, 9 touch only, 6 both.
  doc.EnableSelection = ops.size() % 2 == 0;
  doc.TouchEnabled = ops.size() % 3 == 0;
  try {
    doc.CalcSize(1024, 1024);
    doc.DoubleBuffered = false;
    TObject target;
    doc.Draw(&target, TRect{0, 0, 1024, 1024});
  } catch (const Exception&) {
    return 0;
  }
  // Captured by reference below, so the top bit of each operation decides whether these callbacks
  // delete their element.
  bool freeOnDragEnd = false;
  doc.OnElementDragEnd = [&](TObject*, TElement* E, const TPoint&) {
    if (freeOnDragEnd && E->GetParent()) E->GetParent()->DeleteChild(E);
  };
  doc.OnClick = [&](TObject* S) {
    auto* e = static_cast<TElement*>(S);
    if (freeOnDragEnd && e->GetParent() && e != &doc) e->GetParent()->DeleteChild(e);
  };
  // An operation takes five bytes, or six for the wheel, so 200 steps read at most 1200 bytes of
  // script.
  for (int steps = 0; r.More() && steps < 200; ++steps) {
    const uint8_t op = r.Byte();
    const Integer x = r.Coord(), y = r.Coord();
    TShiftState shift;
    if (op & 0x10) shift.Include(ssLeft);
    if (op & 0x20) shift.Include(ssDouble);
    if (op & 0x40) shift.Include(ssShift);
    freeOnDragEnd = op & 0x80;
    try {
      // The low three bits pick the call: 0x90 is a press with ssLeft set and deletion on, 0x91
      // the same call with false for the button state.
      switch (op & 7) {
        case 0: doc.OnMouseDown(x, y, true, shift); break;
        case 1: doc.OnMouseDown(x, y, false, shift); break;
        case 2: case 3: doc.OnMouseMove(x, y, shift); break;
        case 4: doc.OnMouseWheel(shift, Integer(int8_t(r.Byte())) * 10, {x, y}); break;
        case 5: {
          IPtr<IHtNodeList> l = doc.ElementsFromPoint(Single(x), Single(y));
          (void)l;
          break;
        }
        // Bit 3 matters only here: 0x0E asks with the selector "*", 0x06 with "div".
        case 6: (void)doc.GetElementAt(x, y, op & 8 ? u"*" : u"div"); break;
        default: doc.ProcessElementEvents(); break;
      }
    } catch (const Exception&) {
      // Raising handlers reach the host from press and release; the document stays usable.
    }
  }
  gDoc = nullptr;
  return 0;
}
