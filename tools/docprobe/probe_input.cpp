// docprobe subcommands about pointer input (the page laid out at --width x
// --height and drawn once, so that hit tests see what was painted):
//   hit     the topmost element at a viewport point (--x X --y Y), or at every
//           point of a grid (--grid STEP, from STEP / 2) over the viewport; an element is named by its tag and its place among the
//           body and the elements below it in document order (body = 0), as
//           tools/golden/hit_chromium.py names chromium's elementsFromPoint
//   events  replays a pointer script (the third word, or --script FILE), one step
//           a line: "down X Y [keys]", "move X Y [keys]", "up X Y [keys]",
//           "wheel DELTA X Y", "png FILE" (the page as it is now); keys are
//           letters: l(eft) r(ight) m(iddle) s(hift) c(trl) a(lt) d(ouble)
//           t(ouch); down and up have l unless keys are given. Prints every
//           script event run (element, event, attribute text, button, page
//           point, target), OnClick, OnElementDragEnd (element, point, DragX,
//           DragY and the ratio of the svg around it), the hover element and
//           the selection's ends after each step. --selection 1: text selection by pointer on;
//           --touch 1: touch handles on.
#include <cmath>
#include <fstream>
#include <sstream>

#include "backends/canvasdx.h"
#include "docprobe.h"
#include "render/svg/svgelements.h"
#include "vcl/graphics.h"

namespace {

// "tag#n": the tag and the place among the body and the elements below it.
std::string Name(TElement* E, const std::vector<TElement*>& Order) {
  if (!E) return "";
  const auto it = std::find(Order.begin(), Order.end(), E);
  const String tag = E->Tag() == u"xbody" ? String(u"body") : E->Tag();
  return ToUTF8(LowerCase(tag)) + (it == Order.end() ? std::string("#-1") : "#" + std::to_string(it - Order.begin()));
}

// The topmost element under a viewport point; text is named by its parent.
TElement* Topmost(THtDocument& D, Integer X, Integer Y) {
  IPtr<IHtNodeList> at = D.ElementsFromPoint(Single(X), Single(Y));
  for (Integer i = 0; i < at->GetCount(); ++i) {
    auto* e = static_cast<TElement*>(at->GetNode(i));
    if (e->IsText()) continue;
    return e;
  }
  return nullptr;
}

int Hit(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  TBitmap bitmap;
  ProbeLayOutAndPaint(D, O, bitmap);
  const std::vector<TElement*> order = BodyAndBelow(D);
  const Integer step = std::atoi(O.Get("grid", "0").c_str());
  const auto point = [&](Integer X, Integer Y) {
    Out += "{\"x\": " + std::to_string(X) + ", \"y\": " + std::to_string(Y) + ", \"top\": ";
    JsonString(Out, Name(Topmost(D, X, Y), order));
    D.OnMouseMove(X, Y, {});
    Out += ", \"hover\": ";
    JsonString(Out, Name(D.FHoverElement, order));
    Out += "}";
  };
  Out += "\"points\": [";
  if (step > 0) {
    bool first = true;
    for (Integer y = step / 2; y < O.Height; y += step)
      for (Integer x = step / 2; x < O.Width; x += step) {
        Out += first ? "\n" : ",\n";
        first = false;
        point(x, y);
      }
  } else {
    point(std::atoi(O.Get("x", "0").c_str()), std::atoi(O.Get("y", "0").c_str()));
  }
  Out += "]";
  return 0;
}

// Logs every script event the document runs.
class TProbeAdapter : public THtScriptAdapter {
  VM_CLASS(TProbeAdapter, THtScriptAdapter)
 public:
  std::vector<TElement*>* Order = nullptr;
  std::string* Log = nullptr;
  void Run(TElement* Element, const String& Event, const String& Script) override {
    THtMouseEvent* ev = Element->Document()->Event.get();
    *Log += "  " + Name(Element, *Order) + " " + ToUTF8(Event) + " [" + ToUTF8(Script) + "] button " +
            std::to_string(ev->Button) + " page " + std::to_string(ev->PageX) + "," + std::to_string(ev->PageY) +
            " target " + (ev->Target ? Name(ev->Target, *Order) : std::string("nil")) + "\n";
  }
};
VM_IMPLEMENT_CLASS(TProbeAdapter)

TShiftState Keys(const std::string& K, bool DefaultLeft) {
  TShiftState s;
  if (K.empty() && DefaultLeft) s.Include(ssLeft);
  for (char c : K) switch (c) {
      case 'l': s.Include(ssLeft); break;
      case 'r': s.Include(ssRight); break;
      case 'm': s.Include(ssMiddle); break;
      case 's': s.Include(ssShift); break;
      case 'c': s.Include(ssCtrl); break;
      case 'a': s.Include(ssAlt); break;
      case 'd': s.Include(ssDouble); break;
      case 't': s.Include(ssTouch); break;
      default: throw Exception(u"events: unknown key letter %s", {UTF8ToString(std::string(1, c))});
    }
  return s;
}

int Events(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  const std::string path = O.Get("script", O.Get("out"));
  std::ifstream in(path);
  if (!in) throw Exception(u"events: cannot read the script %s", {UTF8ToString(path)});
  std::vector<TElement*> order;
  std::string log;
  TProbeAdapter adapter;
  adapter.Order = &order;
  adapter.Log = &log;
  D.SetScriptAdapter(&adapter);
  D.EnableSelection = O.Get("selection") == "1";
  D.TouchEnabled = O.Get("touch") == "1";
  TBitmap bitmap;
  ProbeLayOutAndPaint(D, O, bitmap);
  order = BodyAndBelow(D);
  D.OnClick = [&](TObject* S) {
    log += "  OnClick " + Name(dynamic_cast<TElement*>(S), order) + "\n";
  };
  D.OnElementDragEnd = [&](TObject*, TElement* E, const TPoint& P) {
    log += "  OnElementDragEnd " + Name(E, order) + " point " + std::to_string(P.X) + "," + std::to_string(P.Y) +
           " drag " + std::to_string(D.DragX) + "," + std::to_string(D.DragY);
    for (TElement* a = E; a; a = a->GetParent())
      if (a->Is<TSVGElement>()) {
        log += " ratio " + JsonNumber(static_cast<TSVGElement*>(a)->VXRatio);
        break;
      }
    log += "\n";
  };
  std::string line;
  Integer n = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string op, keys;
    words >> op;
    if (op.empty() || op[0] == '#') continue;
    ++n;
    log += std::to_string(n) + " " + line + "\n";
    if (op == "png") {
      std::string file;
      words >> file;
      D.Draw(&bitmap.Canvas(), TRect{0, 0, O.Width, O.Height});
      bitmap.Canvas().SaveToPNG(UTF8ToString(file));
      continue;
    }
    Integer a = 0, x = 0, y = 0;
    if (op == "wheel") {
      if (!(words >> a >> x >> y)) throw Exception(u"events: line %d: wheel DELTA X Y", {n});
      D.OnMouseWheel(Keys(keys, false), a, {x, y});
    } else {
      if (!(words >> x >> y)) throw Exception(u"events: line %d: %s X Y [keys]", {n, UTF8ToString(op)});
      words >> keys;
      try {
        if (op == "down")
          D.OnMouseDown(x, y, true, Keys(keys, true));
        else if (op == "up")
          D.OnMouseDown(x, y, false, Keys(keys, true));
        else if (op == "move")
          D.OnMouseMove(x, y, Keys(keys, false));
        else
          throw Exception(u"events: line %d: unknown step %s", {n, UTF8ToString(op)});
      } catch (const Exception& e) {
        if (e.Message().rfind(u"events:", 0) == 0) throw;
        log += "  raised " + std::string(e.what()) + "\n";
      }
    }
    order = BodyAndBelow(D);
    log += "  hover " + (D.FHoverElement ? Name(D.FHoverElement, order) : std::string("nil")) + "\n";
    if (TDocSelection* sel = D.Selection.get(); sel && sel->StartElement) {
      const auto end = [&](TElement* E, Integer Pos) {
        TElement* named = E && E->IsText() ? E->GetParent() : E;
        return (E && E->IsText() ? "text in " : "") + Name(named, order) + " at " + std::to_string(Pos);
      };
      log += "  selection " + end(sel->StartElement, sel->StartPos) + " to " +
             (sel->EndElement ? end(sel->EndElement, sel->EndPos) : std::string("nil")) + "\n";
    }
  }
  D.SetScriptAdapter(nullptr);
  Out += "\"log\": ";
  JsonString(Out, log);
  return 0;
}

}  // namespace

VM_PROBE_COMMAND("hit", "--x X --y Y | --grid STEP page.html: the topmost and the hovered element at points", Hit);
VM_PROBE_COMMAND("events", "[--script FILE] [--selection 1] [--touch 1] page.html [SCRIPT]: replays down/move/up/wheel/png steps, prints the log",
                 Events);
