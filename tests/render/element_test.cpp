#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "draw/matrix.h"
#include "render/elementmoves.h"
#include "render/flow.h"
#include "render/textelement.h"
#include "render_test_util.h"

VM_IMPLEMENT_CLASS(TRecordingAdapter)
VM_IMPLEMENT_CLASS(TRecordingDocument)

namespace {

using ElementTree = RenderTest;

// The keys of every insert form, against the keys the document gave while parsing.
TEST_F(ElementTree, KeysOfEveryInsertForm) {
  Load(u"<div id=a><p id=b></p><p id=c></p></div><div id=z></div>");
  TElement* a = E("a");
  TElement* b = E("b");
  TElement* c = E("c");
  TElement* z = E("z");
  ASSERT_TRUE(a && b && c && z);
  ASSERT_LT(a->Index, b->Index);
  ASSERT_LT(b->Index, c->Index);
  const Int64 ka = a->Index, kb = b->Index, kc = c->Index, kz = z->Index;

  auto fresh = [] { return new TElement; };
  struct Case {
    const char* Form;
    TElement* Inserted;
    Int64 Key;
    Integer Position;
    TElement* Parent;
  };
  const auto check = [](const Case& k) {
    EXPECT_EQ(k.Inserted->Index, k.Key) << k.Form;
    EXPECT_EQ(k.Parent->GetNodes()->IndexOf(k.Inserted), k.Position) << k.Form;
    EXPECT_EQ(k.Inserted->GetParent(), k.Parent) << k.Form;
  };
  // AppendChild puts E first: between the receiver and its old first child.
  TElement* e1 = a->AppendChild(fresh());
  check({"AppendChild", e1, (ka + kb) / 2, 0, a});
  // InsertBefore the first child: between the receiver (the element before) and it.
  TElement* e2 = a->InsertBefore(e1, fresh());
  check({"InsertBefore", e2, (ka + e1->Index) / 2, 0, a});
  // InsertAfter with a next element: between them.
  TElement* e3 = a->InsertAfter(b, fresh());
  check({"InsertAfter", e3, (kb + kc) / 2, 3, a});
  // InsertAfter the last element of the document: one unit of order more.
  TElement* body = z->GetParent();
  const Integer zpos = body->GetNodes()->IndexOf(z);
  TElement* e4 = body->InsertAfter(z, fresh());
  check({"InsertAfter last", e4, kz + 10000, zpos + 1, body});
  EXPECT_EQ(e4->Document(), Doc.get());
  // Add appends; its key lies between the receiver and the receiver's first child.
  const Int64 firstKey = a->GetChild(0)->Index;
  TElement* e5 = a->Add(fresh());
  EXPECT_EQ(a->GetChild(a->GetCount() - 1), e5);
  EXPECT_EQ(e5->Index, (ka + firstKey) / 2);
  // A move between parents takes the element out of its old list.
  z->Add(b);
  EXPECT_EQ(a->GetNodes()->IndexOf(b), -1);
  EXPECT_EQ(b->GetParent(), z);
  // Adding a child again moves it instead of listing it twice.
  z->Add(b);
  EXPECT_EQ(z->GetCount(), 1);
  EXPECT_TRUE(Doc->FIndexesInvalid);
  Doc->RecalcStyles();
  EXPECT_FALSE(Doc->FIndexesInvalid);
  Int64 last = -1;
  Walk(Doc.get(), [&](TElement* x) {
    EXPECT_GT(x->Index, last);
    last = x->Index;
  });
}

// Parsed elements of one child keep it in place of a list; every edit and
// question after the load finds a list of elements as before.
TEST_F(ElementTree, LoneParsedChildrenListAgainWhenEdited) {
  Load(u"<div id=a><p id=b><i id=c>only</i></p></div>", u"i:first-child{color:#000005} i{color:#000001}");
  TElement* a = E("a");
  TElement* b = E("b");
  TElement* c = E("c");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Color(c), 0xFF000005u);
  EXPECT_EQ(a->GetCount(), 1);
  EXPECT_EQ(a->GetChild(0), b);
  EXPECT_EQ(b->GetChild(0), c);
  // A sibling put before the lone child: a list of elements, linked, restyled.
  auto* x = new TElement;
  x->SetTag(u"i");
  b->InsertBefore(c, x);
  ASSERT_NE(b->ChildNodeList(), nullptr);
  EXPECT_TRUE(b->ChildNodeList()->Is<TElementList>());
  EXPECT_EQ(b->GetElements()->GetElement(1), c);
  EXPECT_EQ(x->Next(), c);
  EXPECT_EQ(c->Next(), nullptr);
  Restyle();
  EXPECT_EQ(Color(x), 0xFF000005u);
  EXPECT_EQ(Color(c), 0xFF000001u);
  // The lone child of a taken out, then the list refilled.
  a->DeleteChild(b);
  EXPECT_EQ(a->GetCount(), 0);
  TElement* y = a->Add(new TElement);
  EXPECT_EQ(a->GetChild(0), y);
  EXPECT_EQ(a->GetNodes()->IndexOf(y), 0);
  // The text child of c is still its only child, and its text reads as before.
  Load(u"<p id=p><b id=q>one</b></p>");
  EXPECT_EQ(E("q")->Count(), 1);
  EXPECT_EQ(E("q")->GetNode(0)->Content(), u"one");
  EXPECT_EQ(E("p")->GetChild(0), E("q"));
}

TEST_F(ElementTree, KeyHalfwayRoundsHalvesToEven) {
  Load(u"<div id=a><p id=b></p></div>");
  TElement* a = E("a");
  TElement* b = E("b");
  for (const auto& [ka, kb, want] : std::vector<std::tuple<Int64, Int64, Int64>>{
           {10000, 10001, 10000}, {10001, 10002, 10002}, {20000, 40000, 30000}, {-5, -4, -4}}) {
    a->Index = ka;
    b->Index = kb;
    TElement* x = a->AppendChild(new TElement);
    EXPECT_EQ(x->Index, want) << ka << " " << kb;
    a->DeleteChild(x);
  }
}

TEST_F(ElementTree, FailedInsertsChangeNothing) {
  Load(u"<div id=a><p id=b><span id=s></span></p></div><div id=other><i id=i></i></div>");
  TElement* a = E("a");
  TElement* b = E("b");
  TElement* i = E("i");
  const Int64 key = i->Index;
  TElement* other = E("other");
  for (auto insert : {+[](TElement* r, TElement* ref, TElement* x) { r->InsertAfter(ref, x); },
                      +[](TElement* r, TElement* ref, TElement* x) { r->InsertBefore(ref, x); }}) {
    try {
      insert(a, E("s"), i);  // s is a grandchild, not a child
      FAIL();
    } catch (const EElementError& e) {
      EXPECT_EQ(e.Message(), u"Element not found");
    }
    EXPECT_EQ(i->GetParent(), other);
    EXPECT_EQ(other->GetNodes()->IndexOf(i), 0);
    EXPECT_EQ(i->Index, key);
  }
  // Into itself or its own descendant.
  EXPECT_THROW(a->Add(a), EElementError);
  EXPECT_THROW(b->Add(a), EElementError);
  EXPECT_THROW(E("s")->AppendChild(a), EElementError);
  EXPECT_THROW(E("s")->InsertBefore(nullptr, a), EElementError);
  EXPECT_EQ(a->GetParent()->GetNodes()->IndexOf(a), 0);
  EXPECT_EQ(b->GetParent(), a);
}

// Moving many at once keeps both lists in order with their sibling links, leaves
// the others in place, and refuses before anything moves.
TEST_F(ElementTree, AddAllMovesInOrderFromSeveralLists) {
  Load(u"<div id=a>x<p id=p1></p><i id=k></i><p id=p2></p>y<p id=p3></p></div>"
       u"<div id=b><p id=q1></p><i id=m></i></div><div id=to><i id=t0></i></div>");
  TElement* to = E("to");
  std::vector<TElement*> moved{E("p1"), E("q1"), E("p2"), E("p3")};
  AddAll(to, moved);
  const auto tags = [](TElement* P) {
    std::string r;
    for (THtNode* n = P->GetCount() ? P->GetNode(0) : nullptr; n; n = n->NextSibling())
      r += n->Tag().empty() ? "#" : ToUTF8(n->GetAttribute(u"id")) + " ";
    return r;
  };
  EXPECT_EQ(tags(E("a")), "#k #");
  EXPECT_EQ(tags(E("b")), "m ");
  EXPECT_EQ(tags(to), "t0 p1 q1 p2 p3 ");
  for (TElement* e : moved) EXPECT_EQ(e->GetParent(), to);
  EXPECT_EQ(to->GetNodes()->IndexOf(E("p3")), 4);
  // The receiver inside a moved element: nothing moves.
  std::vector<TElement*> bad{E("k"), to};
  EXPECT_THROW(AddAll(E("p1"), bad), EElementError);
  EXPECT_EQ(E("k")->GetParent(), E("a"));
  EXPECT_EQ(to->GetParent(), E("b")->GetParent());
}

TEST_F(ElementTree, TextElementsShareTheReceiversStyle) {
  Load(u"<div id=a></div><div id=b></div>");
  TElement* a = E("a");
  TElement* b = E("b");
  auto* t = new TTextElement;
  a->InsertAfter(nullptr, t);
  EXPECT_EQ(t->Style(), a->Style());
  // A text's look lives beside the style it borrows: neither disturbs the other.
  t->SetBlockMetrics(14, 11);
  b->Add(t);  // moved: now shares b's
  EXPECT_EQ(t->Style(), b->Style());
  EXPECT_EQ(t->BlockHeight(), 14);
  EXPECT_EQ(t->BlockAscent(), 11);
  t->SetStyle(nullptr);
  EXPECT_EQ(t->Style(), nullptr);
  EXPECT_EQ(t->BlockHeight(), 14);
  t->SetStyle(b->Style());
  EXPECT_EQ(t->Style(), b->Style());
  // A non-text element keeps its own style.
  auto* x = new TElement;
  TElementStyle* own = x->Style();
  b->Add(x);
  EXPECT_EQ(x->Style(), own);
  // A non-text element without a style takes the receiver's when inserted.
  auto* y = new TElement;
  y->SetStyle(nullptr);
  a->InsertAfter(nullptr, y);
  EXPECT_EQ(y->Style(), a->Style());
  Doc->RecalcStyles();  // shared styles are not recomputed as their own
  EXPECT_EQ(a->Style()->Element(), a);
  // Text below text borrows the same style and follows a move, so the old
  // parent may go.
  auto* inner = new TTextElement;
  t->Add(inner);
  EXPECT_EQ(inner->Style(), b->Style());
  a->Add(t);
  EXPECT_EQ(inner->Style(), a->Style());
  b->GetParent()->DeleteChild(b);
  Doc->RecalcStyles();
  EXPECT_EQ(inner->Style(), a->Style());
}

// A text reads its document from where it is: moved with its parent or alone
// into another document, detached (it keeps its last one, which must hear of
// its end), or made by a document before it is placed.
TEST_F(ElementTree, TextsReadTheDocumentTheyAreIn) {
  Load(u"<div id=a>one<b id=b>two</b></div>");
  auto other = std::make_unique<TRecordingDocument>();
  other->Parse(u"<div id=o></div>");
  TElement* o = nullptr;
  Walk(other.get(), [&](TElement* e) {
    if (e->Id() == u"o") o = e;
  });
  ASSERT_NE(o, nullptr);
  TElement* a = E("a");
  TElement* t = a->GetChild(0);
  TElement* inB = E("b")->GetChild(0);
  ASSERT_TRUE(t->IsText() && inB->IsText());
  EXPECT_EQ(t->Document(), Doc.get());
  o->Add(E("b"));
  EXPECT_EQ(inB->Document(), other.get());
  o->AppendChild(t);
  EXPECT_EQ(t->Document(), other.get());
  // Taken out as an insert elsewhere takes it out.
  const auto detach = [](TElement* X) {
    X->GetParent()->ChildNodeList()->RemoveItem(X);
    X->SetParentElement(nullptr);
  };
  detach(t);
  EXPECT_EQ(t->Document(), other.get());
  a->Add(t);
  EXPECT_EQ(t->Document(), Doc.get());
  std::unique_ptr<TElement> made(other->CreateTextNode(u"new"));
  EXPECT_EQ(made->Document(), other.get());
  a->Add(made.release());
  EXPECT_EQ(a->GetChild(1)->Document(), Doc.get());
  detach(t);
  Doc->Event->Target = t;
  delete t;
  EXPECT_EQ(Doc->Event->Target, nullptr);
}

// A text flows into its nearest ancestor that is not a plain inline box: it
// follows its ancestors' restyles and its own moves; a text never placed has
// none, and one taken out by hand is its own (never the container it left,
// which may go).
TEST_F(ElementTree, TextContainersFollowTheTree) {
  Load(u"<div id=d><span id=s><b id=b>one</b></span></div><p id=p></p>");
  Restyle();
  TElement* t = E("b")->GetChild(0);
  ASSERT_TRUE(t && t->IsText());
  EXPECT_EQ(t->Container(), E("d"));
  for (const char16_t* style : {u"display:block", u"float:left", u"display:inline-block", u""}) {
    E("s")->SetAttribute(u"style", style);
    Restyle();
    EXPECT_EQ(t->Container(), *style ? E("s") : E("d")) << StringToUTF8(style);
  }
  E("p")->Add(t);
  EXPECT_EQ(t->Container(), E("p"));
  Restyle();
  EXPECT_EQ(t->Container(), E("p"));
  auto* fresh = new TTextElement;
  EXPECT_EQ(fresh->Container(), nullptr);
  E("b")->Add(fresh);
  EXPECT_EQ(fresh->Container(), E("d"));
  E("p")->ChildNodeList()->RemoveItem(t);
  t->SetParentElement(nullptr);
  E("p")->GetParent()->DeleteChild(E("p"));
  EXPECT_EQ(t->Container(), t);
  delete t;
}

// The document learns every class name it parses, also where elements repeat
// a class list met before (with others between) and in markup inserted later.
TEST_F(ElementTree, DocumentClassesHoldEveryParsedClass) {
  Load(u"<div id=a><p class='a b'></p><p class=c></p><p class='a b'></p><p class='b a d'></p>"
       u"<p class=e><i class=e></i><i class=f></i></p></div>");
  E("a")->InsertHTML(u"<i class=f></i><i class='g f'></i>");
  for (const char* c : {"a", "b", "c", "d", "e", "f", "g"})
    EXPECT_TRUE(Doc->DocumentClasses.Contains(String(1, Char(c[0])))) << c;
  EXPECT_FALSE(Doc->DocumentClasses.Contains(u"h"));
}

TEST_F(ElementTree, InsertHtmlAndSetters) {
  Load(u"<div id=a><b id=old>x</b></div>");
  TElement* a = E("a");
  THtmlNode* first = a->InsertHTML(u"<i id=n1>1</i><u id=n2>2</u>");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Id(), u"n1");
  EXPECT_EQ(a->GetChild(0), E("n1"));
  EXPECT_EQ(a->GetChild(1), E("n2"));
  EXPECT_EQ(a->GetChild(2), E("old"));
  Doc->NeedRecalc = false;
  a->SetInnerHTML(u"<p id=q>new</p>");
  EXPECT_TRUE(Doc->NeedRecalc && Doc->NeedRepaint);
  EXPECT_TRUE(E("q")->GetStyleCalculated());
  EXPECT_EQ(E("q")->Style()->fDisplay, dsBlock);
  a->SetSelfStyle(u"color:red");
  EXPECT_FALSE(a->Flags.Contains(efSelfStyleProcessed));
  Doc->RecalcStyles();
  EXPECT_EQ(Color(a), 0xFFFF0000u);
}

TEST_F(ElementTree, StyleChangedAndParent) {
  Load(u"<div id=a></div><div id=b></div>");
  TElement* a = E("a");
  TElement* b = E("b");
  ASSERT_TRUE(a->GetStyleCalculated() && b->GetStyleCalculated());
  Doc->Changed = false;
  a->StyleChanged(false);
  EXPECT_FALSE(a->GetStyleCalculated());
  EXPECT_FALSE(b->GetStyleCalculated());  // the next sibling may match differently
  EXPECT_TRUE(Doc->Changed);
  Doc->RecalcStyles();
  Doc->Active = false;
  Doc->Changed = false;
  a->StyleChanged(false);
  EXPECT_FALSE(a->GetStyleCalculated());
  EXPECT_TRUE(b->GetStyleCalculated());
  EXPECT_FALSE(Doc->Changed);
}

TEST_F(ElementTree, EventsRunTheAttributeAndOnlyTheFirstListener) {
  GetHtGlobal()->SetScriptAdapterClass(&TRecordingAdapter::ClassInfo());
  TRecordingAdapter::Log.clear();
  Load(u"<div id=a onclick=\"go()\"></div>");
  TElement* a = E("a");
  TRecordingAdapter::THandler h1("h1"), h2("h2"), h3("h3");
  a->AddEventListener(u"Click", &h1);
  a->AddEventListener(u"mousedown", &h3);
  a->AddEventListener(u"click", &h2);
  a->RunImmediateEvent(u"click");
  EXPECT_EQ(TRecordingAdapter::Log, (std::vector<std::string>{"run a click go()", "function a h1"}));
  // A stopped event runs nothing more.
  TRecordingAdapter::Log.clear();
  Doc->Event->StopPropagation();
  a->RunImmediateEvent(u"click");
  EXPECT_TRUE(TRecordingAdapter::Log.empty());
  // Queued events go through the document.
  a->RunEvent(u"change", {});
  EXPECT_EQ(Doc->Calls.back(), "event a change");
}

TEST_F(ElementTree, ScriptCallsPassHandlesNeverAddresses) {
  GetHtGlobal()->SetScriptAdapterClass(&TRecordingAdapter::ClassInfo());
  Load(u"<div id=a></div><div id=b></div>");
  TElement* a = E("a");
  TRecordingAdapter::THandler f("f");
  a->RunScriptFunction(&f);
  ASSERT_EQ(TRecordingAdapter::LastParams.size(), 1u);
  const Variant& p = TRecordingAdapter::LastParams[0];
  EXPECT_EQ(p.VType(), varUInt64);
  EXPECT_NE(p.AsInt64(), Int64(reinterpret_cast<intptr_t>(a)));
  EXPECT_EQ(HandleToObject(p.AsInt64()), a);
  EXPECT_EQ(a->RunCompareFunction(&f, E("b")), 7);
  ASSERT_EQ(TRecordingAdapter::LastParams.size(), 2u);
  EXPECT_EQ(HandleToObject(TRecordingAdapter::LastParams[1].AsInt64()), E("b"));
  // A freed element's handle reads as nil.
  const Int64 hb = TRecordingAdapter::LastParams[1].AsInt64();
  E("b")->GetParent()->DeleteChild(E("b"));
  EXPECT_EQ(HandleToObject(hb), nullptr);
  // Without an adapter nothing runs.
  GetHtGlobal()->SetScriptAdapterClass(nullptr);
  TRecordingDocument d2;
  auto* x = new TElement;
  d2.Add(x);
  EXPECT_EQ(x->RunCompareFunction(&f, a), 0);
}

TEST_F(ElementTree, UserSizeGoesIntoTheStyleAttribute) {
  Load(u"<div id=a></div><div id=b style=\"box-sizing:border-box;padding:0 4.3px\"></div>");
  TElement* a = E("a");
  TElement* b = E("b");
  b->SetUserWidth(300);  // stored in the document, but b is not the sizing element
  EXPECT_EQ(b->GetUserWidth(), 0);
  Doc->SizingElement = a;
  a->SetUserWidth(200);
  a->SetUserHeight(0);
  EXPECT_EQ(a->GetUserWidth(), 200);
  EXPECT_EQ(b->GetUserWidth(), 0);
  a->ApplyUserSize();
  EXPECT_EQ(a->GetAttribute(u"style"), u"width:200px;");
  Doc->SizingElement = b;
  b->SetUserWidth(200);
  b->ApplyUserSize();
  EXPECT_NE(b->GetAttribute(u"style").find(u"width:209px"), String::npos) << ToUTF8(b->GetAttribute(u"style"));
}

TEST_F(ElementTree, DestroyDropsTheDocumentsReferences) {
  Load(u"<div id=a><p id=p1>x</p></div><div id=b></div>");
  TElement* a = E("a");
  Doc->Selection->RealStartElement = E("p1");
  Doc->Selection->RealEndElement = E("b");
  Doc->SizingElement = a;
  Doc->FHoverElement = E("p1");
  a->GetParent()->DeleteChild(a);
  EXPECT_EQ(Doc->Selection->RealStartElement, nullptr);
  EXPECT_EQ(Doc->SizingElement, nullptr);
  EXPECT_EQ(Doc->FHoverElement, E("b")->GetParent());  // nearest ancestor not going away
  EXPECT_NE(std::find(Doc->Calls.begin(), Doc->Calls.end(), "destroyed p1"), Doc->Calls.end());
  EXPECT_TRUE(Doc->NeedRecalc);
}

TEST_F(ElementTree, IsFixedAndTextFlags) {
  Load(u"<div id=f style=\"position:fixed\"><div id=in><span id=s>x</span></div></div>");
  EXPECT_TRUE(E("f")->IsFixed());
  EXPECT_TRUE(Doc->HasFixedAttachment);  // the style pass noted the fixed element
  Doc->HasFixedAttachment = false;
  EXPECT_FALSE(E("in")->IsFixed());  // containers count only with fixed attachments
  Doc->HasFixedAttachment = true;
  EXPECT_TRUE(E("in")->IsFixed());
  auto* t = new TTextElement;
  E("s")->Add(t);
  E("f")->SetTextFlag(tfInSelection, true, false, true, nullptr);
  EXPECT_TRUE(t->TextFlags().Contains(tfInSelection));
  t->SetTextFlag(tfInSelection, false, true, false, E("s"));
  EXPECT_FALSE(t->TextFlags().Contains(tfInSelection));
}

TEST(ElementCursors, CursorTablesAndHandles) {
  const TRectF r{100, 100, 200, 200};
  const struct {
    Integer X, Y, Handle;
  } cases[] = {{97, 107, 1}, {150, 96, 2}, {204, 150, 5}, {150, 150, 0}, {96, 204, 6}, {204, 96, 3},
               {204, 204, 8}, {100, 150, 4}, {150, 200, 7}, {300, 300, 0}};
  for (const auto& c : cases) EXPECT_EQ(SizingHandleAt(r, c.X, c.Y), c.Handle) << c.X << "," << c.Y;
  // Near the corner and the left middle of a low rectangle: the corner wins.
  EXPECT_EQ(SizingHandleAt(TRectF{100, 100, 200, 110}, 100, 104), 1);
  EXPECT_EQ(SizingHandleCursor(1), crSizeNWSE);
  EXPECT_EQ(SizingHandleCursor(8), crSizeNWSE);
  EXPECT_EQ(SizingHandleCursor(2), crSizeNS);
  EXPECT_EQ(SizingHandleCursor(6), crSizeNESW);
  EXPECT_EQ(SizingHandleCursor(5), crSizeWE);
  EXPECT_EQ(SizingHandleCursor(9), crDefault);
  EXPECT_EQ(CSSCursorToCursor(ecSResize), crSizeNS);
  EXPECT_EQ(CSSCursorToCursor(ecEResize), crSizeWE);
  EXPECT_EQ(CSSCursorToCursor(ecPointer), crHandPoint);
  EXPECT_EQ(CSSCursorToCursor(ecText), crIBeam);
  EXPECT_EQ(CSSCursorToCursor(ecAuto), crDefault);
}

// ---- Line-block and element utilities ----------------------------------------------------

TEST_F(ElementTree, LineBlockRectanglesAndWhiteSpace) {
  Load(u"<pre id=pre>text<div id=d>x</div></pre><p id=p style=\"white-space:nowrap\">y</p>");
  auto* t = new TTextElement;
  E("pre")->Add(t);
  THtLineBlock* b = t->WritableLineBlocks().CreateBlock(t);
  b->Left = 10;
  b->Top = 20;
  b->LogicalWidth = 30;
  b->SetLogicalHeight(12);
  EXPECT_EQ(b->R(), (TRectF{10, 20, 40, 32}));
  E("pre")->Flags.Include(efVertical);
  t->Flags.Include(efVertical);
  EXPECT_EQ(b->R(), (TRectF{20, 10, 32, 40}));
  b->Flags.Include(trfText);
  EXPECT_EQ(b->WhiteSpace(), wsPre);  // a text block in a pre
  THtLineBlock* d = E("d")->WritableLineBlocks().CreateBlock(E("d"));
  EXPECT_TRUE(d->Flags.Contains(trfBlock));
  EXPECT_EQ(d->WhiteSpace(), wsNowrap);  // block-level boxes never break inside
  t->Flags.Include(efLineBreak);
  EXPECT_EQ(b->WhiteSpace(), wsPreLine);
  t->Flags.Exclude(efLineBreak);
  b->Flags.Include(trfBreakBefore);
  EXPECT_TRUE(b->CanBreakBefore());
  auto* t2 = new TTextElement;
  E("p")->Add(t2);
  THtLineBlock* b2 = t2->WritableLineBlocks().CreateBlock(t2);
  b2->Flags = {trfText, trfBreakBefore};
  EXPECT_FALSE(b2->CanBreakBefore());
  b2->Flags.Exclude(trfBreakBefore);
  EXPECT_FALSE(b2->CanBreakBefore());
}

// The list holds none, one block in place, an inline box's edge pair or an
// array of more; every form must keep order, indexes and ownership as the others
// do.
TEST_F(ElementTree, LineBlockListsInEveryForm) {
  Load(u"<p id=p>x</p>");
  // "+" appends a block (named by the order made, from 1), "e" makes an edge
  // pair (two blocks), "dN" deletes index N, "mAB" moves index A to B, "cN" sets
  // the capacity, "x" clears.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},           {"+", "1"},           {"++", "1 2"},          {"+++d0", "2 3"},
      {"++d1", "1"},      {"+d0", ""},          {"+d0+", "2"},          {"+++m02", "2 3 1"},
      {"+++m20", "3 1 2"}, {"c5+++", "1 2 3"},  {"++d1c1", "1"},        {"++d0d0+", "3"},
      {"+++x+", "4"},     {"+x", ""},           {"c3c0+", "1"},         {"+c4++++++", "1 2 3 4 5 6 7"},
      {"+++++++++d8d0", "2 3 4 5 6 7 8"},      {"++c1", "error"},      {"+m01", "error"},
      {"+d1", "error"},
      // Edge pairs: either edge may go first, alone or with the list growing.
      {"e", "1 2"},        {"ed1", "1"},         {"ed0", "2"},           {"ed0d0", ""},
      {"ed1d0", ""},       {"ed1+", "1 3"},      {"ed0+", "2 3"},        {"e+", "1 2 3"},
      {"e+d0d0", "3"},     {"em01", "2 1"},      {"ec2", "1 2"},         {"ec4++", "1 2 3 4"},
      {"ed1c1", "1"},      {"ex+", "3"},         {"ed0d0e", "3 4"},      {"ec1", "error"},
      {"+e", "error"}};
  // Past the size the object pools keep (a text of hundreds of words), and back.
  std::string many(300, '+'), kept;
  for (int i = 2; i <= 300; ++i) kept += (kept.empty() ? "" : " ") + std::to_string(i);
  cases.push_back({many + "d0", kept});
  cases.push_back({many + "x+c2+", "301 302"});
  for (const auto& [steps, want] : cases) {
    SCOPED_TRACE(steps);
    auto* t = new TTextElement;
    E("p")->Add(t);
    THtLineBlocks& l = t->WritableLineBlocks();
    Integer made = 0;
    std::string got;
    try {
      for (size_t i = 0; i < steps.size(); ++i) {
        const char op = steps[i];
        if (op == '+') l.CreateBlock(t)->Line = ++made;
        if (op == 'e') {
          THtLineBlock* start = l.CreateEdges(t);
          start->Line = ++made;
          l.GetBlock(1)->Line = ++made;
        }
        if (op == 'd') l.Delete(steps[++i] - '0');
        if (op == 'c') l.SetCapacity(steps[++i] - '0');
        if (op == 'x') l.Clear();
        if (op == 'm') {
          l.Move(steps[i + 1] - '0', steps[i + 2] - '0');
          i += 2;
        }
      }
      for (Integer i = 0; i < l.Count(); ++i) {
        got += (got.empty() ? "" : " ") + std::to_string(l.GetBlock(i)->Line);
        EXPECT_EQ(l.IndexOf(l.GetBlock(i)), i);
        EXPECT_EQ(l.GetLineBlock(l.GetBlock(i)->Line), l.GetBlock(i));
        EXPECT_EQ(l.GetBlock(i)->E, t);
      }
      EXPECT_GE(l.Capacity(), l.Count());
      EXPECT_THROW(l.GetBlock(l.Count()), EListError);
      EXPECT_THROW(l.GetBlock(-1), EListError);
    } catch (const EListError&) {
      got = "error";
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(t->LineBlocks().IndexOf(nullptr), -1);
  }
  // Blocks leaving the list leave the chain: their neighbours are linked.
  auto* t = new TTextElement;
  E("p")->Add(t);
  THtLineBlocks& l = t->WritableLineBlocks();
  THtLineBlock* a = E("p")->WritableLineBlocks().CreateBlock(E("p"));
  THtLineBlock* b1 = l.CreateBlock(t);
  THtLineBlock* b2 = l.CreateBlock(t);
  a->SetNextBlock(b1);
  b1->SetNextBlock(b2);
  l.Delete(0);
  EXPECT_EQ(a->NextBlock, b2);
  EXPECT_EQ(b2->PreviousBlock, a);
  t->ClearLineBlocks();
  EXPECT_EQ(a->NextBlock, nullptr);
  EXPECT_EQ(t->LineBlocks().Count(), 0);
  // So do edges; the one left keeps the height and ascent the two share.
  THtLineBlock* start = l.CreateEdges(t);
  THtLineBlock* end = l.GetBlock(1);
  start->SetLogicalHeight(17);
  start->SetAscent(13);
  EXPECT_EQ(end->LogicalHeight(), 17);
  a->SetNextBlock(start);
  start->SetNextBlock(end);
  l.Delete(0);
  EXPECT_EQ(a->NextBlock, end);
  EXPECT_EQ(end->PreviousBlock, a);
  EXPECT_EQ(end->LogicalHeight(), 17);
  EXPECT_EQ(end->Ascent(), 13);
  l.Clear();
  EXPECT_EQ(a->NextBlock, nullptr);
}

// A block names its owner in 32 bits wherever the owner lies: in the pools, or
// outside them (the document, too big for them, or an element on the stack,
// again at the same address); the bidi class, vertical alignment and edge
// marks that share the flags' word keep apart from the flags and each other.
TEST_F(ElementTree, LineBlocksReadBackTheirOwnersAndPackedFields) {
  Load(u"<p id=p>x</p>");
  for (int round = 0; round < 2; ++round) {
    TElement onStack;
    for (TElement* owner : {E("p"), static_cast<TElement*>(Doc.get()), &onStack}) {
      SCOPED_TRACE(owner == &onStack ? "on the stack" : owner == Doc.get() ? "the document" : "pooled");
      THtLineBlocks l;
      THtLineBlock* b = l.CreateBlock(owner);
      EXPECT_EQ(b->E, owner);
      EXPECT_EQ(static_cast<TElement*>(b->E)->LineBlocks().Count(), owner->LineBlocks().Count());
      THtLineBlock* start = nullptr;
      THtLineBlocks edges;
      start = edges.CreateEdges(owner);
      EXPECT_EQ(start->E, owner);
      EXPECT_EQ(edges.GetBlock(1)->E, owner);
      b->Flags = {trfText, trfSpaceAfter};
      b->Bidi = bdRTL;
      b->VAlign = vaTextBottom;
      EXPECT_EQ(b->Flags, (THtTextRunFlags{trfText, trfSpaceAfter}));
      EXPECT_EQ(b->Bidi, bdRTL);
      EXPECT_EQ(b->VAlign, vaTextBottom);
      b->Flags.Include(trfSpace);
      b->Bidi = bdNeutral;
      EXPECT_EQ(b->VAlign, vaTextBottom);
      EXPECT_TRUE(b->Flags.Contains(trfSpaceAfter));
      start->VAlign = vaSuper;
      start->SetLogicalHeight(9);
      EXPECT_EQ(edges.GetBlock(1)->LogicalHeight(), 9);
      EXPECT_EQ(start->VAlign, vaSuper);
    }
  }
}

// A text's characters fill its node; its box, when something writes one, goes
// beside them, so that text already handed out stays where it is.
TEST_F(ElementTree, TextsKeepTheirCharactersWhenTheirBoxIsWritten) {
  Load(u"<p id=p>some words</p>");
  auto* t = static_cast<TTextElement*>(E("p")->GetChild(0));
  ASSERT_TRUE(t->IsText());
  const String& text = t->Content();
  EXPECT_EQ(t->Box().MarginLeft(), 0);
  t->WritableBox().SetMarginLeft(3);
  EXPECT_EQ(&t->Content(), &text);
  EXPECT_EQ(t->Box().MarginLeft(), 3);
  // Attributes move the characters aside; the box stays the one written.
  t->SetAttribute(u"title", u"x");
  EXPECT_EQ(t->Content(), u"some words");
  t->WritableBox().SetMarginTop(2);
  EXPECT_EQ(t->Box().MarginLeft(), 3);
  EXPECT_EQ(t->Box().MarginTop(), 2);
  // The box, the display text kept apart, the selection and an element's rare
  // fields share one extras block, whichever comes first.
  t->SetSelRange(2, 4);
  t->SetText(u"shown");
  t->ElementExtras().ZIndexList = {0, 1};
  EXPECT_EQ(t->Box().MarginTop(), 2);
  EXPECT_EQ(t->Text(), u"shown");
  EXPECT_EQ(t->SelStart(), 2);
  EXPECT_EQ(t->SelEnd(), 4);
  EXPECT_EQ(t->ZIndexList(), (std::vector<Integer>{0, 1}));
  Load(u"<p id=p>other words</p>");
  auto* u = static_cast<TTextElement*>(E("p")->GetChild(0));
  u->SetSelRange(1, 3);
  u->WritableBox().SetMarginLeft(5);
  EXPECT_EQ(u->SelEnd(), 3);
  EXPECT_EQ(u->Box().MarginLeft(), 5);
  EXPECT_EQ(u->Content(), u"other words");
  // Elements keep their characters apart, whatever content they are given.
  E("p")->SetContent(u"own");
  E("p")->WritableBox().SetMarginRight(1);
  EXPECT_EQ(E("p")->Box().MarginRight(), 1);
  EXPECT_EQ(E("p")->Content(), u"own");
}

// An element reads zeros until its box is first written. A pointer taken into it
// before then (a percentage base) follows later writes; writes to one element
// never show in another; a paged paint's first page is kept for it.
TEST_F(ElementTree, ElementBoxesReadZerosUntilWritten) {
  Load(u"<div id=a></div><div id=b></div><div id=c></div>");
  TElement* a = E("a");
  TElement* b = E("b");
  EXPECT_EQ(a->Box().InnerWidth, 0);
  const Single* base = &a->AnchoredBox().InnerWidth;
  a->WritableBox().InnerWidth = 7;
  a->SetPaddingLeft(2);
  EXPECT_EQ(*base, 7);
  EXPECT_EQ(a->PaddingLeft(), 2);
  EXPECT_EQ(b->Box().InnerWidth, 0);
  EXPECT_EQ(b->PaddingLeft(), 0);
  for (Integer page : {-1, 3, 0}) {
    b->SetStartPage(page);
    EXPECT_EQ(b->StartPage(), page);
  }
  EXPECT_EQ(E("c")->StartPage(), 0);
  EXPECT_EQ(E("c")->Box().StartPageReset, 0u);
}

// Margins, borders and a cell's content offset live apart from the box, made by
// the first write that is not zero: every write reads back bit for bit (a
// negative zero too), each part's writes leave the others' fields alone, and a
// copy of the box (kept to restore it) owns its own parts. The element's flow is
// linked in 32 bits: each box reaches its own through the pool's reuse.
TEST_F(ElementTree, BoxPartsAndFlowsKeptApartReadBackExactly) {
  Load(u"<div id=a></div><div id=b></div>");
  TElement* a = E("a");
  TNodeBox& box = a->WritableBox();
  const auto bits = [](Single v) { return std::bit_cast<uint32_t>(v); };
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  struct Case {
    Single Margin[4], Border[4], VDelta;
  };
  for (const Case& c : std::vector<Case>{{{1, 2, 3, 4}, {0, 0, 0, 0}, 0},
                                         {{0, 0, 0, 0}, {0.5f, 0, 0, 7}, 0},
                                         {{0, 0, 0, 0}, {0, 0, 0, 0}, 2.5f},
                                         {{-0.0f, 0, 0, 0}, {0, -0.0f, 0, 0}, -0.0f},
                                         {{-3, 0, nan, 0}, {1, 1, 1, 1}, -1},
                                         {{0, 0, 0, 0}, {0, 0, 0, 0}, 0}}) {
    box.SetMargins(c.Margin[0], c.Margin[1], c.Margin[2], c.Margin[3]);
    box.SetBorders(c.Border[0], c.Border[1], c.Border[2], c.Border[3]);
    box.SetVDelta(c.VDelta);
    const Single margins[4] = {box.MarginTop(), box.MarginRight(), box.MarginBottom(), box.MarginLeft()};
    const Single borders[4] = {box.BorderTop(), box.BorderRight(), box.BorderBottom(), box.BorderLeft()};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(bits(margins[i]), bits(c.Margin[i])) << i;
      EXPECT_EQ(bits(borders[i]), bits(c.Border[i])) << i;
    }
    EXPECT_EQ(bits(box.VDelta()), bits(c.VDelta));
  }
  // One field at a time keeps its neighbours.
  box.SetBorders(1, 2, 3, 4);
  box.SetVDelta(5);
  box.SetBorderTop(9);
  box.SetMargins(1, 2, 3, 4);
  box.SetMarginBottom(0);
  EXPECT_EQ(std::vector<Single>({box.BorderTop(), box.BorderRight(), box.BorderBottom(), box.BorderLeft(), box.VDelta(),
                                 box.MarginTop(), box.MarginRight(), box.MarginBottom(), box.MarginLeft()}),
            std::vector<Single>({9, 2, 3, 4, 5, 1, 2, 0, 4}));
  // A copy, changed, then written back; the other box never sees any of it.
  const TNodeBox keep = a->Box();
  box.SetMargins(0, 0, 0, 0);
  box.SetBorders(0, 0, 0, 0);
  EXPECT_EQ(keep.MarginTop(), 1);
  EXPECT_EQ(keep.BorderTop(), 9);
  EXPECT_EQ(keep.VDelta(), 5);
  EXPECT_EQ(box.VDelta(), 5);
  a->WritableBox() = keep;
  EXPECT_EQ(a->Box().MarginLeft(), 4);
  EXPECT_EQ(a->Box().BorderLeft(), 4);
  EXPECT_EQ(E("b")->Box().MarginLeft(), 0);
  EXPECT_EQ(E("b")->Box().BorderLeft(), 0);

  // Flows made, freed and made again: the freed room serves the next ones, and
  // every box still reaches the flow of its own element.
  std::vector<std::unique_ptr<TElement>> owners;
  for (int i = 0; i < 3000; ++i) owners.push_back(std::make_unique<TElement>());
  const auto check = [&](const char* When) {
    for (const auto& e : owners) {
      ASSERT_NE(e->SelfFlow(), nullptr) << When;
      EXPECT_EQ(static_cast<TElement*>(e->SelfFlow()->Owner), e.get()) << When;
    }
  };
  for (auto& e : owners) e->EnsureSelfFlow();
  check("made");
  for (size_t i = 0; i < owners.size(); i += 2) owners[i]->ResetSelfFlow();
  for (size_t i = 0; i < owners.size(); i += 2) EXPECT_EQ(owners[i]->SelfFlow(), nullptr);
  for (auto& e : owners) e->EnsureSelfFlow();
  check("made again");
}

TEST_F(ElementTree, CommonParentMatricesAndBorders) {
  Load(u"<div id=a><p id=b><i id=c></i></p><p id=d></p></div>");
  EXPECT_EQ(E("b")->CommonParentWith(E("d")), E("a"));
  EXPECT_EQ(E("b")->CommonParentWith(E("c")), E("a"));  // never the element itself
  EXPECT_EQ(E("c")->CommonParentWith(nullptr), nullptr);
  E("a")->ElementExtras().M = std::make_unique<THtCustomMatrix>();
  E("c")->ElementExtras().MJoint = std::make_unique<THtCustomMatrix>();
  E("a")->ClearMatrices();
  EXPECT_EQ(E("a")->M(), nullptr);
  EXPECT_EQ(E("c")->MJoint(), nullptr);
  // The styled node's rare fields and the element's share one block, whichever
  // side makes it.
  E("b")->SetCounter(u"n", 3);
  E("b")->ElementExtras().M = std::make_unique<THtCustomMatrix>();
  E("b")->ElementExtras().ZIndexList = {0, 2};
  EXPECT_NE(E("b")->M(), nullptr);
  EXPECT_EQ(E("b")->ZIndexList().size(), 2u);
  EXPECT_EQ(E("b")->Counters()[0].Value, 3);
  for (const auto& [w, px] : std::vector<std::pair<Single, Integer>>{
           {0, 0}, {0.3f, 1}, {0.5f, 1}, {0.7f, 1}, {1.0f, 1}, {1.7f, 1}, {2.9f, 2}, {-1, 0}, {1e30f, 2147483647}})
    EXPECT_EQ(RoundBorderWidth(w), px) << w;
}

TEST(Flow, LinesAndContentRect) {
  TFlow f(nullptr);
  EXPECT_EQ(f.LineCount(), 1);
  EXPECT_NO_THROW(f.GetLine(0));
  try {
    f.GetLine(1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"flow line index out of range");
  }
  EXPECT_THROW(f.GetLine(-1), Exception);
  f.UpdateContentRect({-1.5f, 2.5f, 10.2f, 7.25f});
  EXPECT_EQ(f.ContentRect, (TRectF{-1, 0, 11, 7.25f}));
}

}  // namespace
