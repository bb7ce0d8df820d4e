// Form controls over fuzzed markup: a page of forms, fieldsets, labels, details
// and inline frames (frames read from a fixed set of pages, some framing
// themselves or each other, one being the input's own markup) in a document with
// a host control, laid out and painted, then presses, releases, moves, picks in
// drop-downs, clicks in lists, typing into text areas and removals driven by the
// input, with handlers that remove the element they run on.
//
// Input: markup, a byte 0x01, then operations (one byte each, some followed by
// argument bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "css/css_init.h"
#include "render/document.h"
#include "render/forms/formcontrols.h"
#include "render/hostedcontrol.h"
#include "tests/render/fixedcanvas.h"
#include "vcl/stdctrls.h"

namespace {

// Holds a reference, so the operation bytes must outlive the reader. Past the end Byte gives 0, so
// an operation cut short still gets its arguments.
struct TFormReader {
  const std::vector<uint8_t>& B;
  size_t I = 0;
  uint8_t Byte() { return I < B.size() ? B[I++] : 0; }
  // One byte times 4 plus the remainder of another by 4 gives 0 to 1023, so points also fall
  // outside the 800 x 600 page: 200 and 7 give 800 + 3 = 803.
  Integer Coord() { return Integer(Byte()) * 4 + Integer(Byte()) % 4; }
  bool More() const { return I < B.size(); }
};

class TFormFuzzAdapter : public THtScriptAdapter {
  VM_CLASS(TFormFuzzAdapter, THtScriptAdapter)
 public:
  // Deletes the element while its own event is still being handled, so nothing here touches
  // Element after DeleteChild. An element without a parent stays.
  void Run(TElement* Element, const String& /*Event*/, const String& Script) override {
    if (Script == u"remove")
      if (TElement* p = Element->GetParent()) p->DeleteChild(Element);
  }
};
VM_IMPLEMENT_CLASS(TFormFuzzAdapter)

template <class T>
std::vector<T*> ElementsOf(THtDocument& D) {
  // The raw pointers hold only until the tree changes, which is why each operation collects its
  // list afresh.
  std::vector<T*> r;
  for (THtNode* n = D.NextNode(); n; n = n->NextNode())
    if (n->Is<T>()) r.push_back(static_cast<T*>(n));
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The static initialiser runs once per process, and the comma operators keep the order: the
  // adapter class is set after InitializeRender.
  static const bool init = (InitializeCSS(), InitializeRender(),
                            GetHtGlobal()->SetScriptAdapterClass(&TFormFuzzAdapter::ClassInfo()), true);
  (void)init;
  if (Size > 20000) return 0;
  size_t cut = 0;
  while (cut < Size && Data[cut] != 1) ++cut;
  const String markup = UTF8ToString(std::string(reinterpret_cast<const char*>(Data), cut));
  // Without a 0x01 byte cut equals Size, and the min keeps the start inside the data: for Size 5
  // it is min(6, 5) = 5, so there are no operations.
  const std::vector<uint8_t> ops(Data + std::min(cut + 1, Size), Data + Size);
  // Declared outside the inner block so that the host outlives the document pointing to it.
  TWinControl host(nullptr);
  host.SetBounds(0, 0, 800, 600);
  {
    THtDocument doc(&TFixedCanvas::ClassInfo());
    doc.Control = &host;
    doc.CurrentFile = u"/pages/top.html";
    // Pages such as a.html and b.html frame each other without end, and input.html can frame
    // itself; nothing in this handler limits the depth. Unknown names give an empty page.
    doc.OnGetUrl = [&](THtDocument*, const String& Url, TElement*) -> String {
      if (Url == u"self.html" || Url == u"top.html") return u"<iframe src=self.html style='width:50px;height:40px'></iframe>";
      if (Url == u"a.html") return u"<p>a</p><iframe src=b.html style='width:60px;height:40px'></iframe>";
      if (Url == u"b.html") return u"<iframe src=a.html style='width:60px;height:40px'></iframe><select><option>x</select>";
      if (Url == u"deep.html") return u"<iframe src=sub/deep.html style='width:60px;height:40px'></iframe>";
      if (Url == u"sub/deep.html") return u"<iframe src=sub/deep.html style='width:60px;height:40px'></iframe>";
      if (Url == u"input.html") return markup;
      return String();
    };
    TFormReader r{ops};
    try {
      doc.Parse(markup);
      doc.CalcSize(800, 600);
      TObject target;
      doc.Draw(&target, TRect{0, 0, 800, 600});
    } catch (const Exception&) {
      doc.Control = nullptr;
      return 0;
    }
    for (int steps = 0; r.More() && steps < 200; ++steps) {
      const uint8_t op = r.Byte();
      try {
        // The low three bits pick the operation, and higher bits modify some of them: 0x33 is case
        // 3 with both 0x10 and 0x20 set, a list click with Ctrl and Shift.
        switch (op & 7) {
          case 0: doc.OnMouseDown(r.Coord(), r.Coord(), true, {}); break;
          case 1: doc.OnMouseDown(r.Coord(), r.Coord(), false, {}); break;
          case 2: doc.OnMouseMove(r.Coord(), r.Coord(), {}); break;
          case 3: {
            auto s = ElementsOf<TSelectElement>(doc);
            // Both arguments are read before the empty check, so the operation uses the same
            // number of bytes whatever the document holds.
            const uint8_t k = r.Byte(), i = r.Byte();
            if (s.empty()) break;
            TSelectElement* e = s[k % s.size()];
            // An empty drop-down gets -1, which also avoids a remainder by zero. For a list box, i
            // is the click's vertical position, not an item index.
            if (TComboBox* c = e->ComboBox())
              c->Select(c->Items()->Count() ? i % c->Items()->Count() : -1);
            else if (TListBox* l = e->ListBox())
              l->Perform(WM_LBUTTONDOWN, MK_LBUTTON | (op & 0x10 ? MK_CONTROL : 0) | (op & 0x20 ? MK_SHIFT : 0),
                         PointToLParam(3, i));
            break;
          }
          case 4: {
            auto t = ElementsOf<TTextAreaElement>(doc);
            const uint8_t k = r.Byte();
            if (!t.empty() && t[k % t.size()]->Control())
              t[k % t.size()]->Control()->TextEdited(u"typed " + IntToStr(k) + (op & 0x10 ? u"\nline" : u""));
            break;
          }
          case 5: {
            auto all = ElementsOf<TElement>(doc);
            const uint8_t k = r.Byte();
            if (all.size() > 1) {
              // Index 0 is never picked: with 3 elements and k = 5 the index is 1 + 5 % 2 = 2.
              TElement* e = all[1 + k % (all.size() - 1)];
              if (TElement* p = e->GetParent()) p->DeleteChild(e);
            }
            break;
          }
          case 6: {
            auto s = ElementsOf<TSelectElement>(doc);
            const uint8_t k = r.Byte();
            if (!s.empty()) {
              TSelectElement* e = s[k % s.size()];
              if (op & 0x10)
                e->SetInnerHTML(u"<option value=n>new<option selected>" + IntToStr(k));
              else
                e->AddString(u"added", op & 0x20 ? u"" : u"key");
              (void)e->Value();
              (void)e->DisplayValue();
            }
            break;
          }
          default: {
            ReleaseDeferredControls();
            // The upper five bits narrow the layout from 800 down to 800 - 31 * 8 = 552, so later
            // operations meet a changed layout.
            doc.CalcSize(800 - (op >> 3) * 8, 600);
            TObject target;
            doc.Draw(&target, TRect{0, 0, 800, 600});
            (void)doc.FormValues();
            break;
          }
        }
      } catch (const Exception&) {
        // Bad values raise to the host; the document stays usable.
      }
    }
    // Detaches the host before the document is destroyed at the end of this block.
    doc.Control = nullptr;
  }
  // Runs after the document's destructor, so controls deferred up to then are released within this
  // run and not carried into the next input.
  ReleaseDeferredControls();
  return 0;
}
