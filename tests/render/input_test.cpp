// The element event queue, the hover walk, press and release, dragging, text
// selection by pointer and the queries by point, over pages laid out at 400 x 400
// on the fixed-metrics canvas and painted once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "css/cssanimation.h"
#include "render_test_util.h"
#include "rtti/rtti.h"

namespace {

// Logs every script run with the mouse event's state at that moment.
class TEventLog : public THtScriptAdapter {
  VM_CLASS(TEventLog, THtScriptAdapter)
 public:
  static inline std::vector<std::string> Log;
  // Run for an attribute text: what a test handler does.
  static inline std::function<void(TElement*, const String&)> OnRun;
  void Run(TElement* Element, const String& Event, const String& Script) override {
    THtMouseEvent* ev = Element->Document()->Event.get();
    Log.push_back(TRecordingDocument::Name(Element) + " " + ToUTF8(Event) + " [" + ToUTF8(Script) +
                  "] b" + std::to_string(ev->Button) + " " + std::to_string(ev->PageX) + "," +
                  std::to_string(ev->PageY) + " t=" + TRecordingDocument::Name(ev->Target));
    if (OnRun) OnRun(Element, Script);
  }
  Variant RunFunction(TElement* Element, TObject* Func, const Variant&) override {
    const auto* h = dynamic_cast<const TRecordingAdapter::THandler*>(Func);
    Log.push_back(TRecordingDocument::Name(Element) + " listener " + (h ? h->Name : "?"));
    return Variant();
  }
};
VM_IMPLEMENT_CLASS(TEventLog)

class Input : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    TEventLog::Log.clear();
    TEventLog::OnRun = nullptr;
    GetHtGlobal()->SetScriptAdapterClass(&TEventLog::ClassInfo());
  }
  void TearDown() override {
    TEventLog::OnRun = nullptr;
    RenderTest::TearDown();
  }
  // html and body take the whole 400 x 400 window; the style places the rest.
  void Page(const String& Html, const String& Css = String()) {
    Load(u"<body id=body>" + Html + u"</body>",
         u"html,body{margin:0;padding:0;border:0;height:400px;font-family:fixed;font-size:10px}" + Css);
  }
  // Lays the page out and paints it once (the fixed canvas draws nothing).
  void Layout() {
    Doc->CalcSize(400, 400);
    Doc->DoubleBuffered = false;
    Doc->Draw(&Target, TRect{0, 0, 400, 400});
  }
  TObject Target;  // what the scene paints on: repaints after input draw there again
  // The log without the events of the html, body and document, for short checks.
  std::vector<std::string> Events(bool All = false) {
    std::vector<std::string> r;
    for (const std::string& s : TEventLog::Log)
      if (All || (s.rfind("html ", 0) != 0 && s.rfind("body ", 0) != 0 && s.rfind("#document", 0) != 0))
        r.push_back(s);
    return r;
  }
  static std::string Names(IHtNodeList* L) {
    std::string r;
    for (Integer i = 0; i < L->GetCount(); ++i)
      r += (i ? " " : "") + TRecordingDocument::Name(static_cast<TElement*>(L->GetNode(i)));
    return r;
  }
  // Whether the document was asked to queue "event " + What.
  bool Queued(const std::string& What) {
    for (const std::string& s : static_cast<TRecordingDocument*>(Doc.get())->Calls)
      if (s == "event " + What) return true;
    return false;
  }
};

// ---- The queue ---------------------------------------------------------------------------------

TEST_F(Input, QueueRunsHandlerFirstListenerAndOnClick) {
  Page(u"<div id=a onclick=\"go()\" onmouseup=\"up()\"></div><div id=b></div>");
  TRecordingAdapter::THandler first("first"), second("second");
  E("a")->AddEventListener(u"click", &first);
  E("a")->AddEventListener(u"click", &second);
  std::vector<std::string> clicks;
  Doc->OnClick = [&](TObject* S) { clicks.push_back(TRecordingDocument::Name(static_cast<TElement*>(S))); };
  Doc->Event->Target = E("b");
  Doc->Event->PageX = 5;
  Doc->Event->PageY = 6;
  E("a")->RunEvent(u"mouseup", {ssRight});
  Doc->DoOnClick(E("a"), {ssLeft, ssDouble});
  Doc->Event->Target = nullptr;
  Doc->ProcessElementEvents();
  // The target is the one at queuing time; the button comes from the shift state.
  EXPECT_EQ(Events(), (std::vector<std::string>{"a mouseup [up()] b3 5,6 t=b", "a click [go()] b1 5,6 t=b",
                                                "a listener first"}));
  EXPECT_EQ(clicks, (std::vector<std::string>{"a", "a"}));  // click and dblclick
  EXPECT_TRUE(Doc->FElementEvents.empty());
  EXPECT_FALSE(Doc->FProcessingEvents);
  // Scripts read and write the event through its published members.
  auto* t = TRttiContext().GetType(&THtMouseEvent::ClassInfo());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetProperty(u"PageY")->GetValue(Doc->Event.get()).AsInteger(), 6);
  t->GetProperty(u"Button")->SetValue(Doc->Event.get(), TValue::From(Integer(2)));
  EXPECT_EQ(Doc->Event->Button, 2);
  ASSERT_NE(t->GetProperty(u"Target"), nullptr);
}

TEST_F(Input, LinksDisabledStopsAndLateEvents) {
  Page(u"<div id=d onclick=d><a id=a onclick=a>x</a></div>"
       u"<button id=off disabled onclick=off></button><button id=on disabled=false onclick=on></button>"
       u"<div id=s onclick=stop></div><div id=late onclick=late></div>");
  // A link's click runs and ends the batch: the ancestors' clicks are dropped.
  E("a")->RunEvent(u"click", {});
  E("d")->RunEvent(u"click", {});
  Doc->ProcessElementEvents();
  EXPECT_EQ(Events(), std::vector<std::string>{"a click [a] b0 0,0 t=nil"});
  EXPECT_TRUE(Doc->FElementEvents.empty());
  // disabled unless "false".
  TEventLog::Log.clear();
  Doc->Event->Stopped = false;
  E("off")->RunEvent(u"click", {});
  E("on")->RunEvent(u"click", {});
  Doc->ProcessElementEvents();
  EXPECT_EQ(Events(), std::vector<std::string>{"on click [on] b0 0,0 t=nil"});
  // StopPropagation in a handler drops the rest of the batch; events queued while
  // draining wait for the next drain.
  TEventLog::Log.clear();
  TEventLog::OnRun = [&](TElement* El, const String& Script) {
    if (Script == u"stop") {
      El->Document()->Event->StopPropagation();
      E("late")->RunEvent(u"click", {});
    }
  };
  E("s")->RunEvent(u"click", {});
  E("on")->RunEvent(u"click", {});
  Doc->ProcessElementEvents();
  EXPECT_EQ(Events(), std::vector<std::string>{"s click [stop] b0 0,0 t=nil"});
  ASSERT_EQ(Doc->FElementEvents.size(), 1u);
  Doc->Event->Stopped = false;
  Doc->ProcessElementEvents();
  EXPECT_EQ(Events().back(), "late click [late] b0 0,0 t=nil");
}

TEST_F(Input, RaisingOrRemovingHandlersLeaveTheQueueSound) {
  Page(u"<div id=p><div id=a onclick=boom></div><div id=b onclick=gone></div></div><div id=c onclick=c></div>");
  TRecordingAdapter::THandler listener("l");
  E("b")->AddEventListener(u"click", &listener);
  TEventLog::OnRun = [&](TElement*, const String& Script) {
    if (Script == u"boom") throw Exception(u"handler failed");
    if (Script == u"gone") E("p")->GetParent()->DeleteChild(E("p"));  // the element and its parent
  };
  E("a")->RunEvent(u"click", {});
  E("c")->RunEvent(u"click", {});
  EXPECT_THROW(Doc->ProcessElementEvents(), Exception);
  EXPECT_TRUE(Doc->FElementEvents.empty());  // the batch went, the guard is clear
  EXPECT_FALSE(Doc->FProcessingEvents);
  TEventLog::Log.clear();
  // A handler that frees its own element: its listener does not run, the next
  // event does, and an event queued on a freed element is passed over.
  std::vector<TObject*> clicks;
  Doc->OnClick = [&](TObject* S) { clicks.push_back(S); };
  E("b")->RunEvent(u"click", {});
  E("a")->RunEvent(u"click", {});
  E("c")->RunEvent(u"click", {});
  TEventLog::OnRun = [&](TElement*, const String& Script) {
    if (Script == u"gone") E("p")->GetParent()->DeleteChild(E("p"));
  };
  Doc->ProcessElementEvents();
  EXPECT_EQ(Events(), (std::vector<std::string>{"b click [gone] b0 0,0 t=nil", "c click [c] b0 0,0 t=nil"}));
  EXPECT_EQ(clicks, std::vector<TObject*>{E("c")});
}

TEST_F(Input, WithoutAnAdapterTheQueueStaysBounded) {
  Page(u"<div id=a></div>");
  GetHtGlobal()->SetScriptAdapterClass(nullptr);
  for (int i = 0; i < 20000; ++i) {
    E("a")->RunEvent(u"mousemove", {});
    Doc->ProcessElementEvents();
  }
  EXPECT_LE(Doc->FElementEvents.size(), 4096u);
  EXPECT_FALSE(Doc->FElementEvents.empty());  // the last ones wait for an adapter
  Doc->ClearElementsEvents();
  EXPECT_TRUE(Doc->FElementEvents.empty());
}

// ---- Queries by point --------------------------------------------------------------------------

TEST_F(Input, ElementsFromPointListEachElementOnceTopmostFirst) {
  Page(u"<div id=p><span id=s></span></div><div id=z></div><div id=n></div>",
       u"#p{width:200px;height:100px} #s{display:block;width:50px;height:20px}"
       u" #z{position:absolute;z-index:10;left:10px;top:10px;width:50px;height:50px}"
       u" #n{position:absolute;z-index:-1;left:0;top:0;width:300px;height:300px}");
  Layout();
  // Layers are kept tripled; the document's own context holds them all.
  ASSERT_EQ(E("z")->Style()->ZIndex, 30);
  EXPECT_EQ(E("body")->ZIndexList(), (std::vector<Integer>{-3, 0, 30}));
  IPtr<IHtNodeList> at = Doc->ElementsFromPoint(20, 15);
  EXPECT_EQ(Names(at.get()), "z s p body html n");
  at = Doc->ElementsFromPoint(150, 50);
  EXPECT_EQ(Names(at.get()), "p body html n");
  at = Doc->ElementsFromPoint(5000, -5000);
  EXPECT_EQ(Names(at.get()), "");
}

TEST_F(Input, LineBlocksByTagAndClassNeverTheDraggedOne) {
  Page(u"<div id=a class=k><div id=b></div></div><div id=c></div>",
       u"#a{width:180px;height:80px;padding:10px} #b{width:40px;height:40px} #c{width:200px;height:100px}");
  Layout();
  const auto at = [&](Single X, Single Y, const String& Tag, const String& Class = String()) {
    THtLineBlock* b = nullptr;
    Doc->GetLineBlockAt(X, Y, Tag, Class, b);
    return b ? TRecordingDocument::Name(b->E) : std::string("nil");
  };
  EXPECT_EQ(at(20, 20, u"*"), "b");
  EXPECT_EQ(at(20, 20, u"div", u"k"), "a");  // climbs to the ancestor of the class
  EXPECT_EQ(at(20, 150, u"*"), "c");
  EXPECT_EQ(at(20, 150, u"span"), "nil");
  E("b")->Flags.Include(efDragMoved);
  EXPECT_EQ(at(20, 20, u"*"), "a");  // the dragged element lies above what is found
  EXPECT_EQ(Doc->GetElementAt(20, 150), E("c"));
  EXPECT_EQ(Doc->GetElementbyId(u"c"), E("c"));
  EXPECT_EQ(Doc->GetElementbyId(u"none"), nullptr);
}

// ---- Hover, press, release -------------------------------------------------------------------

TEST_F(Input, NothingBeforeTheFirstPaint) {
  Page(u"<div id=a onmouseover=x></div>", u"#a{height:100px}");
  Doc->CalcSize(400, 400);
  Doc->OnMouseMove(10, 10, {});
  EXPECT_EQ(Doc->FHoverElement, nullptr);
  Doc->OnMouseDown(10, 10, true, {ssLeft});
  Doc->OnMouseDown(10, 10, false, {ssLeft});
  EXPECT_TRUE(Events().empty());
}

TEST_F(Input, HoverEntersAndLeavesTheChainsThatDiffer) {
  Page(u"<div id=a><div id=a1></div></div><div id=b></div><div id=none></div>",
       u"#a1:hover{color:red} #none{pointer-events:none} #a,#b,#none{width:200px;height:100px}"
       u" #a1{width:100px;height:50px}");
  Layout();
  std::vector<std::string> entered;
  Doc->OnElementEnter = [&](TObject*, TElement* El) { entered.push_back(TRecordingDocument::Name(El)); };
  Doc->OnMouseMove(10, 10, {});
  EXPECT_EQ(Doc->FHoverElement, E("a1"));
  EXPECT_EQ(entered, (std::vector<std::string>{"a1", "a", "body", "html"}));
  EXPECT_TRUE(E("a1")->Style()->CurrentPC.Contains(pcHover));
  EXPECT_EQ(Color(E("a1")), 0xFFFF0000u);
  static_cast<TRecordingDocument*>(Doc.get())->Calls.clear();
  Doc->OnMouseMove(150, 150, {});  // a1 and a are left; body stays hovered
  EXPECT_EQ(Doc->FHoverElement, E("b"));
  EXPECT_FALSE(E("a1")->Style()->CurrentPC.Contains(pcHover));
  EXPECT_NE(Color(E("a1")), 0xFFFF0000u);
  EXPECT_TRUE(Queued("a1 mouseout") && Queued("a mouseout") && Queued("b mouseover") && !Queued("body mouseout"));
  // pointer-events none: the box is never the target, what lies below is.
  Doc->OnMouseMove(150, 250, {});
  EXPECT_EQ(Doc->FHoverElement, E("body"));
  // Points far outside find nothing beyond the root chain.
  Doc->OnMouseMove(-100000, 2000000000, {});
  EXPECT_EQ(Doc->Cursor, crDefault);
}

TEST_F(Input, ReleaseGoesToThePressedElement) {
  Page(u"<div id=a onmousedown=down onmouseup=up onclick=click></div><div id=b onmouseup=bup></div>",
       u"div{width:100px;height:100px}");
  Layout();
  Doc->OnMouseDown(10, 10, true, {ssLeft});
  EXPECT_TRUE(E("a")->Style()->CurrentPC.Contains(pcActive));
  Doc->OnMouseDown(10, 150, false, {ssLeft});
  EXPECT_EQ(Events(), (std::vector<std::string>{"a mousedown [down] b1 10,10 t=a", "a mouseup [up] b1 10,150 t=a",
                                                "a click [click] b1 10,150 t=a"}));
  EXPECT_FALSE(E("a")->Style()->CurrentPC.Contains(pcActive));
}

// ---- Dragging ------------------------------------------------------------------------------------

TEST_F(Input, DragStartsAfterTenPixels) {
  struct Case {
    Integer DX, DY;
    bool Drags;
  } cases[] = {{10, 0, false}, {0, 10, false}, {10, 10, false}, {-10, -10, false},
               {11, 0, true},  {0, 11, true},  {-11, 3, true},  {37, -23, true}};
  for (const Case& c : cases) {
    Page(u"<div id=d style=\"position:absolute;left:10px;top:20px\" draggable=true onmousedown=md onmouseup=mu "
         u"onclick=ck ondragstart=ds ondragend=de></div><div id=t ondrop=drop></div>",
         u"#d{width:100px;height:100px} #t{height:400px}");
    Layout();
    TEventLog::Log.clear();
    std::vector<std::string> ends;
    Doc->OnElementDragEnd = [&](TObject*, TElement* El, const TPoint& P) {
      ends.push_back(TRecordingDocument::Name(El) + " " + std::to_string(P.X) + "," + std::to_string(P.Y) + " " +
                     std::to_string(Doc->DragX) + "," + std::to_string(Doc->DragY));
    };
    Doc->OnMouseDown(50, 50, true, {ssLeft});
    ASSERT_EQ(Doc->DragElement, E("d")) << c.DX << "," << c.DY;
    Doc->OnMouseMove(50 + c.DX / 2, 50 + c.DY / 2, {ssLeft});
    Doc->OnMouseMove(50 + c.DX, 50 + c.DY, {ssLeft});
    EXPECT_EQ(Doc->DragX, c.Drags ? c.DX : 0);
    Doc->OnMouseDown(50 + c.DX, 50 + c.DY, false, {ssLeft});
    const std::string at = std::to_string(50 + c.DX) + "," + std::to_string(50 + c.DY);
    // The drag starts at the first move past the threshold.
    const bool half = std::abs(c.DX / 2) > 10 || std::abs(c.DY / 2) > 10;
    const std::string mid = half ? std::to_string(50 + c.DX / 2) + "," + std::to_string(50 + c.DY / 2) : at;
    std::vector<std::string> want;
    if (c.Drags)
      want = {"d mousedown [md] b1 50,50 t=d", "d dragstart [ds] b1 " + mid + " t=nil",
              "t drop [drop] b0 " + at + " t=t", "d dragend [de] b0 " + at + " t=t"};
    else
      want = {"d mousedown [md] b1 50,50 t=d", "d mouseup [mu] b1 " + at + " t=d", "d click [ck] b1 " + at + " t=d"};
    EXPECT_EQ(Events(), want) << c.DX << "," << c.DY;
    // The new place is written into the style attribute; no move leaves it.
    const String style = E("d")->GetAttribute(u"style");
    if (c.Drags) {
      EXPECT_EQ(ends, std::vector<std::string>{"d " + at + " " + std::to_string(c.DX) + "," + std::to_string(c.DY)});
      EXPECT_EQ(style, u"position:absolute;left:" + IntToStr(10 + c.DX) + u"px;top:" + IntToStr(20 + c.DY) + u"px;");
    } else {
      EXPECT_TRUE(ends.empty());
      EXPECT_EQ(style, u"position:absolute;left:10px;top:20px");
    }
    EXPECT_EQ(Doc->DragX, 0);
    EXPECT_EQ(Doc->DragElement, nullptr);
    EXPECT_FALSE(E("d")->Flags.Contains(efDrag) || E("d")->Flags.Contains(efDragMoved));
    EXPECT_EQ(E("d")->Style()->fPosition, epAbsolute);
  }
}

TEST_F(Input, DragOfStaticBoxesAndPointerAtTheEdge) {
  Page(u"<div id=t style=\"transform:translate(5px,0)\" draggable=true></div>"
       u"<div id=s draggable=true></div>",
       u"div{width:100px;height:100px}");
  Layout();
  Doc->OnMouseDown(50, 50, true, {ssLeft});
  Doc->OnMouseMove(61, 61, {ssLeft});
  Doc->OnMouseMove(0, 90, {ssLeft});  // X <= 0 is not followed
  EXPECT_EQ(Doc->DragX, 11);
  EXPECT_EQ(Doc->DragY, 11);
  Doc->OnMouseDown(61, 61, false, {ssLeft});
  EXPECT_NE(E("t")->Style()->FindProp(cspTransform, false), nullptr);
  Restyle();
  TTransform tr;
  E("t")->Style()->GetTransform(tr, false);
  ASSERT_NE(tr.TranslateX(false), nullptr);
  EXPECT_EQ(tr.TranslateX(false)->GetPx(), 16);
  EXPECT_EQ(tr.TranslateY(false)->GetPx(), 11);
  // A static box without a transform gets no CSS and is static again.
  Doc->OnMouseDown(50, 150, true, {ssLeft});
  EXPECT_EQ(E("s")->Style()->fPosition, epRelative);
  Doc->OnMouseMove(80, 170, {ssLeft});
  Doc->OnMouseDown(80, 170, false, {ssLeft});
  EXPECT_FALSE(E("s")->Style()->HasTransform());
  EXPECT_EQ(E("s")->Style()->fPosition, epStatic);
  EXPECT_TRUE(E("s")->GetAttribute(u"style").empty());
}

TEST_F(Input, DragEndHandlersMayFreeTheElementAndItsAncestors) {
  Page(u"<div id=p><div id=d draggable=true ondragend=x></div></div>",
       u"#p{width:200px;height:200px} #d{width:100px;height:100px}");
  Layout();
  Integer calls = 0;
  Doc->OnElementDragEnd = [&](TObject*, TElement*, const TPoint&) {
    ++calls;
    E("body")->DeleteChild(E("p"));  // the host rebuilds the page
  };
  Doc->OnMouseDown(50, 50, true, {ssLeft});
  Doc->OnMouseMove(80, 80, {ssLeft});
  Doc->OnMouseDown(80, 80, false, {ssLeft});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(E("d"), nullptr);
  EXPECT_EQ(Doc->DragElement, nullptr);
  Doc->OnMouseMove(10, 10, {});
  EXPECT_EQ(Doc->FHoverElement, E("body"));
}

TEST_F(Input, DragOverQueuesEnterAndLeaveChains) {
  Page(u"<div id=d draggable=true></div><div id=o><div id=i></div></div><div id=q></div>",
       u"#d{position:absolute;left:0;top:0;width:50px;height:50px} #o{margin-left:100px;width:200px;height:200px}"
       u" #i{width:100px;height:100px} #q{margin-top:100px;height:100px}");
  Layout();
  Doc->OnMouseDown(20, 20, true, {ssLeft});
  TEventLog::Log.clear();
  std::vector<std::string> seen;
  auto* rd = static_cast<TRecordingDocument*>(Doc.get());
  rd->Calls.clear();
  Doc->OnMouseMove(150, 50, {ssLeft});  // over i inside o
  const auto calls = [&] {
    std::vector<std::string> r;
    for (const std::string& s : rd->Calls)
      if (s.find("drag") != std::string::npos) r.push_back(s);
    rd->Calls.clear();
    return r;
  };
  EXPECT_EQ(calls(), (std::vector<std::string>{"event d dragstart", "event i dragenter", "event o dragenter",
                                               "event body dragenter", "event html dragenter", "event o dragenter",
                                               "event body dragenter", "event html dragenter",
                                               "event body dragenter", "event html dragenter",
                                               "event html dragenter"}));
  Doc->OnMouseMove(150, 350, {ssLeft});  // to q: i and o are left
  EXPECT_EQ(calls(), (std::vector<std::string>{"event q dragenter", "event body dragenter", "event html dragenter",
                                               "event i dragleave", "event o dragleave", "event body dragleave",
                                               "event html dragleave"}));
  Doc->OnMouseDown(150, 350, false, {ssLeft});
  EXPECT_TRUE(Doc->FDragOverElements.empty());
}

TEST_F(Input, WheelScrollsBoxesUnderThePointer) {
  Page(u"<div id=s style=\"overflow:auto\"><div id=n style=\"overflow:scroll\"><p></p></div><p></p></div>",
       u"#s{width:200px;height:200px} #n{width:100px;height:100px} p{height:500px;margin:0}");
  Layout();
  // Layout makes no scroll bar data yet.
  E("s")->MakeOverflowData();
  E("n")->MakeOverflowData();
  Doc->OnMouseWheel({}, -120, {50, 50});
  EXPECT_EQ(E("s")->ScrollTop(), 12);
  EXPECT_EQ(E("n")->ScrollTop(), 12);
  Doc->OnMouseWheel({}, 5, {150, 150});
  EXPECT_EQ(E("s")->ScrollTop(), 12);
  Doc->OnMouseWheel({}, 120, {150, 150});
  EXPECT_EQ(E("s")->ScrollTop(), 0);
  EXPECT_EQ(E("n")->ScrollTop(), 12);
}

// Items of a "sortable" list away from the page's left edge, 50 px wide: the
// dragged item lands after the item under its left edge when its middle is past
// that item's right edge, before it otherwise, or in another sortable list
// before the item there; the items that moved slide from their old places.
TEST_F(Input, SortableItemsLandBesideTheItemUnderTheDrop) {
  const String html =
      u"<div id=l class=sortable><div id=i1 class=it draggable=true></div><div id=i2 class=it></div>"
      u"<div id=i3 class=it></div><div id=i4 class=it></div></div>"
      u"<div id=m class=sortable><div id=j1 class=it></div><div id=j2 class=it></div></div>";
  const String css =
      u".sortable{margin-left:37px;padding:5px;width:300px;height:30px} .it{display:inline-block;width:50px;"
      u"height:20px;transition:left 1s,top 1s}";
  struct Case {
    Integer DX, DY;
    const char* L;
    const char* M;
  } cases[] = {
      {120, 0, "i2 i1 i3 i4", "j1 j2"},  // middle short of i3's right edge: before i3
      {130, 0, "i2 i3 i1 i4", "j1 j2"},  // past it: after i3
      {180, 0, "i2 i3 i4 i1", "j1 j2"},
      {60, 40, "i2 i3 i4", "j1 i1 j2"},  // onto j2 in the other list: before it
  };
  const auto order = [&](const char* id) {
    std::string r;
    for (Integer i = 0; i < E(id)->GetCount(); ++i)
      r += (i ? " " : "") + TRecordingDocument::Name(E(id)->GetChild(i));
    return r;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.DX) + "," + std::to_string(c.DY));
    Page(html, css);
    Layout();
    // i1's middle: left 37 + 5, top 5.
    Doc->OnMouseDown(67, 15, true, {ssLeft});
    ASSERT_EQ(Doc->DragElement, E("i1"));
    Doc->OnMouseMove(67 + c.DX, 15 + c.DY, {ssLeft});
    Doc->OnMouseDown(67 + c.DX, 15 + c.DY, false, {ssLeft});
    EXPECT_EQ(order("l"), c.L);
    EXPECT_EQ(order("m"), c.M);
    EXPECT_EQ(Doc->DragElement, nullptr);
    EXPECT_EQ(E("i1")->Style()->fPosition, epStatic);
    // The items that changed places slide; those that stayed do not.
    const auto sliding = [&](const char* id) {
      const TElementStyle* st = E(id)->Style();
      for (Integer i = 0; st->Transitions() && i < st->Transitions()->Count(); ++i)
        if (auto* t = static_cast<TCSSTransition*>(st->Transitions()->Objects(i)); t && t->Active) return true;
      return false;
    };
    EXPECT_TRUE(sliding("i1"));
    EXPECT_TRUE(sliding("i2"));
    EXPECT_FALSE(sliding("j1"));
  }
}

}  // namespace
