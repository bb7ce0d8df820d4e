// A window with an HTML panel full of form fields for tools/check/forms_xvfb.sh:
// every field event is printed with the field's value, and after each paint the
// place of every editor beside its field's content box and of every check box and
// radio button (host-window pixels), the
// checked state of the check boxes and radio buttons, and the offsets and
// vertical bar of every overflow box, each when it changes. A page file given as
// the argument replaces the page of fields. The markup of the hosted control
// element is printed whenever it changes (checked five times a second), so that
// the values typed into its control show as written back.
#include <cstdio>
#include <string>

#include "backends/canvasdx.h"
#include "tools/check/paneldemostart.h"
#include "css/numconv.h"
#include "panel/panel.h"
#include "render/controlelement.h"
#include "render/forms/formcontrols.h"
#include "render/inputelement.h"
#include "render/htglobal.h"
#include "rtl/unicode.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "tools/probecli.h"

namespace {

// Flushes after the line, since standard output going to a pipe or file is buffered in blocks and
// a reader would otherwise get the lines late.
void Say(const std::string& S) {
  std::printf("%s\n", S.c_str());
  std::fflush(stdout);
}

// Empty for an element without an id, so its lines still print, with nothing where the id goes.
std::string Id(TElement* E) { return StringToUTF8(E->GetAttribute(u"id")); }

// "place ID editor X,Y WxH content X,Y W shown": an editor beside its element's content box.
std::string EditorPlace(TElement* E, TControl* C) {
  // The content box's corner is rounded first and then mapped from the element's own coordinates
  // to the canvas, so that it can be compared with the editor's Left and Top. Of the content's
  // size only the width is given.
  const TRectF c = E->InnerRect();
  const TPoint at = E->ClientToDestCanvas({RoundToInt(c.Left), RoundToInt(c.Top)});
  // The text ends with its own newline, because callers join many of these into one block that is
  // printed as it stands.
  return "place " + Id(E) + " editor " + std::to_string(C->Left()) + "," + std::to_string(C->Top()) + " " +
         std::to_string(C->Width()) + "x" + std::to_string(C->Height()) + " content " + std::to_string(at.X) + "," +
         std::to_string(at.Y) + " " + std::to_string(RoundToInt(E->Box().InnerWidth)) +
         (C->Visible() ? " shown" : " hidden") + "\n";
}

// Prints each event the page's handlers would run, with the field's value.
class TPrintingAdapter : public THtScriptAdapter {
  // Supplies the ClassInfo that main hands to SetScriptAdapterClass.
  VM_CLASS(TPrintingAdapter, THtScriptAdapter)
 public:
  // The script text is ignored, so a page's handler can be a bare "x": it has to be there for the
  // event to arrive, but it is not executed here.
  void Run(TElement* Element, const String& Event, const String& /*Script*/) override {
    // Null for an element that is not an input field; its event is then printed without the
    // bracketed value.
    auto* f = dynamic_cast<TBaseInputElement*>(Element);
    // Works on the UTF-8 bytes, where CR and LF cannot be part of a longer character. Each is
    // replaced by itself, so "a\r\nb" prints as "a||b".
    std::string v = f ? StringToUTF8(f->Value()) : std::string();
    // One line per event: line breaks of a text area's value are shown as "|".
    for (char& c : v)
      if (c == '\r' || c == '\n') c = '|';
    Say("event " + Id(Element) + " " + StringToUTF8(Event) + (f ? " [" + v + "]" : ""));
  }
};
VM_IMPLEMENT_CLASS(TPrintingAdapter)

const char16_t* kPage =
    u"<body style='font-family:DejaVu Sans;font-size:14px;background:#f4f4ec'>"
    u"<p><span style=\"margin-left: 50px\">Sample text: <input id=sample type=\"text\" size=\"50\" "
    u"onchange=\"form.textChange(this.Value)\"/></span></p>"
    u"<p>Password <input id=pw type=password onchange=x> Hint <input id=ph placeholder='type here' onchange=x>"
    u" Five <input id=five maxlength=5 onchange=x></p>"
    u"<p>Number <input id=num type=number onchange=x> Date <input id=date type=date onchange=x></p>"
    u"<p><input id=c1 type=checkbox onchange=x> one <input id=c2 type=checkbox checked onchange=x> two</p>"
    u"<p><input id=r1 type=radio name='g\"1' checked onchange=x> a <input id=r2 type=radio name='g\"1' onchange=x> b"
    u" <input id=r3 type=radio name='g\"1' onchange=x> c <input id=b1 type=submit onclick=x></p>"
    u"<p><select id=dd onchange=x><option value=v1 selected>First</option><option value=v2>Second</option>"
    u"<option value=v3>Third</option></select> <select id=ml size=4 multiple onchange=x>"
    u"<option value=m1>One</option><option value=m2>Two</option><option value=m3>Three</option></select>"
    u" <textarea id=ta rows=3 cols=20 onchange=x></textarea>"
    u" <label id=lb for=c3>label of three</label> <input id=c3 type=checkbox onchange=x></p>"
    u"<details id=dt><summary id=sm>More</summary><p id=dp>Opened paragraph</p></details>"
    u"<p>Hosted <control id=ct type=TEdit text=start style='width:160px;height:26px'></control></p>"
    u"</body>";

}  // namespace

const TProbeCli Cli{"formsdemo",
                    "usage: formsdemo [PAGE]\n"
                    "A window with an HTML panel of form fields (or PAGE); prints their events and places.\n"
                    "  --help   this text\n"
                    "Exit status: 0 done, 1 no display or an unreadable file, 2 a usage error.\n"};

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc > 2) return Cli.UsageError("one page only");
  // Tested before the display is opened, so a page that cannot be read ends the program with its
  // own status even where there is no display.
  if (argc == 2)
    if (const int rc = Cli.Unreadable(argv[1])) return rc;
  // Must come before the global object and the panel are used. On false none of the engine layers
  // has been started, so there is nothing to finalize.
  if (!StartPanelDemo()) return Cli.NoDisplay();
  // Set before a page is loaded, so that the page's events reach the printing adapter.
  GetHtGlobal()->SetScriptAdapterClass(&TPrintingAdapter::ClassInfo());
  auto* form = new TForm(Application());
  form->SetText(u"Forms demo");
  form->SetClientSize(919, 420);
  auto* p = new THtPanel(form);
  p->SetAlign(alClient);
  p->SetParent(form);
  p->OnElementClick = [](TObject*, TElement* E) { Say("click " + StringToUTF8(E->Tag()) + " " + Id(E)); };
  // What the previous paint found. The paint handler holds these by reference, which works because
  // main stays inside Run while the handler is called.
  std::string lastPlaces, lastChecks, lastOverflow;
  // Rebuilds all three texts in full at each paint and compares them whole, so one changed entry
  // prints its entire block again.
  p->AfterPaint = [&](TObject*) {
    THtDocument* d = p->Document();
    if (!d) return;
    std::string places, checks, overflow;
    ForEachElement(d, [&](TElement* e) {
      if (const TOverflowData* o = e->OverflowData()) {
        // May be null; the line then stops after the two offsets.
        const TScrollBar* b = o->VBar;
        overflow += "overflow " + Id(e) + " v=" + std::to_string(o->VOffset) + " h=" + std::to_string(o->HOffset);
        if (b)
          overflow += " vbar " + std::to_string(b->Left()) + "," + std::to_string(b->Top()) + " " +
                      std::to_string(b->Width()) + "x" + std::to_string(b->Height()) +
                      (b->Visible() ? " shown" : " hidden");
        overflow += "\n";
      }
      if (auto* sel = dynamic_cast<TSelectElement*>(e)) {
        // The values of the options that carry the selected attribute, each followed by a comma:
        // with only v1 selected, the list dd gives "dd=v1, ".
        std::string marks;
        for (Integer k = 0; k < sel->GetCount(); ++k)
          if (THtNode* o = sel->GetChild(k); o->HasAttribute(u"selected")) marks += StringToUTF8(o->GetAttribute(u"value")) + ",";
        checks += Id(e) + "=" + marks + " ";
        // The selection above is recorded even when there is no control yet; only the place needs
        // one.
        if (TWinControl* ed = sel->Control()) {
          places += "place " + Id(e) + " editor " + std::to_string(ed->Left()) + "," + std::to_string(ed->Top()) + " " +
                    std::to_string(ed->Width()) + "x" + std::to_string(ed->Height()) + "\n";
          if (TListBox* l = sel->ListBox())
            for (Integer k = 0; k < l->Items()->Count(); ++k) {
              // The row's rectangle is relative to the list box, so the box's position is added.
              // The printed point lies 5 pixels in from the row's left, at half its height: a box
              // at 100,200 with a row from 0,16 down to 32 gives 105,224.
              const TRect r = l->ItemRect(k);
              places += "row " + Id(e) + " " + std::to_string(k) + " " + std::to_string(ed->Left() + r.Left + 5) + "," +
                        std::to_string(ed->Top() + (r.Top + r.Bottom) / 2) + "\n";
            }
        }
      }
      if (auto* t = dynamic_cast<TTextAreaElement*>(e); t && t->Control()) {
        TWinControl* ed = t->Control();
        places += "place " + Id(e) + " editor " + std::to_string(ed->Left()) + "," + std::to_string(ed->Top()) + " " +
                  std::to_string(ed->Width()) + "x" + std::to_string(ed->Height()) + "\n";
      }
      if (auto* dt = dynamic_cast<TDetailsElement*>(e)) checks += Id(e) + "=" + (dt->Open() ? "open" : "closed") + " ";
      if (e->Tag() == u"label" || e->Tag() == u"summary") {
        // An inline label has its box on its line.
        const TRectF b = e->Tag() == u"label" ? e->Rects(0) : e->BorderRect();
        const TPoint at = e->ClientToDestCanvas({RoundToInt(b.Left), RoundToInt(b.Top)});
        places += "place " + Id(e) + " box " + std::to_string(at.X) + "," + std::to_string(at.Y) + " " +
                  std::to_string(RoundToInt(b.Width())) + "x" + std::to_string(RoundToInt(b.Height())) + "\n";
      }
      // The paragraph inside the details element. It counts as boxed only with a style, a display
      // other than none and a height above zero.
      if (e->GetAttribute(u"id") == u"dp") {
        const TElementStyle* st = e->GetStyle();
        const bool shown = st && st->fDisplay != dsNone && e->BorderRect().Height() > 0;
        checks += std::string("dp=") + (shown ? "boxed" : "none") + " ";
      }
      if (auto* ce = dynamic_cast<TControlElement*>(e); ce && ce->Control) places += EditorPlace(ce, ce->Control);
      auto* i = dynamic_cast<TInputElement*>(e);
      // Leaves the callback for this element only, and the walk goes on. Tests for other kinds of
      // element have to stand above this line.
      if (!i) return;
      if (TWinControl* ed = i->Editor()) {
        // An input with an editor is reported by the editor; without one, only check boxes and
        // radio buttons add anything, and those give their border box instead of the content box.
        places += EditorPlace(i, ed);
      } else if (i->InputType == itCheck || i->InputType == itRadio) {
        checks += Id(i) + "=" + (i->Checked() ? "1" : "0") + " ";
        const TRectF b = i->BorderRect();
        const TPoint at = i->ClientToDestCanvas({RoundToInt(b.Left), RoundToInt(b.Top)});
        places += "place " + Id(i) + " box " + std::to_string(at.X) + "," + std::to_string(at.Y) + " " +
                  std::to_string(RoundToInt(b.Width())) + "x" + std::to_string(RoundToInt(b.Height())) + "\n";
      }
    });
    // Places and overflow carry their own newlines, while Say adds the one for the checks. The
    // "%s" keeps a percent sign in an id from being read as a format.
    if (places != lastPlaces) std::printf("%s", places.c_str());
    if (checks != lastChecks) Say("checks " + checks);
    if (overflow != lastOverflow) std::printf("%s", overflow.c_str());
    std::fflush(stdout);
    lastPlaces = places;
    lastChecks = checks;
    lastOverflow = overflow;
  };
  // The page goes in after the handlers are set and before the form is shown, so its first paint
  // is already reported.
  if (argc > 1)
    p->LoadFromFile(UTF8ToString(argv[1]));
  else
    p->HTML()->SetText(kPage);
  // Empty at first, so the first tick that finds a control element prints its markup.
  std::string lastMarkup;
  auto* watch = new TTimer(form);
  watch->SetInterval(200);
  // Polls the markup, so a value written back shows up without waiting for a paint.
  watch->SetOnTimer([&](TObject*) {
    THtDocument* d = p->Document();
    if (!d) return;
    ForEachElement(d, [&](TElement* e) {
      auto* ce = dynamic_cast<TControlElement*>(e);
      if (!ce) return;
      const std::string m = StringToUTF8(ce->GetOuterHTML());
      if (m != lastMarkup) Say("markup " + Id(ce) + " " + m);
      lastMarkup = m;
    });
  });
  watch->SetEnabled(true);
  form->Show();
  Say("ready");
  Application()->Run();
  // The layers are taken down in the reverse of the order StartPanelDemo started them: render,
  // then backends, then draw.
  FinalizeRender();
  FinalizeBackends();
  FinalizeDraw();
  return 0;
}
