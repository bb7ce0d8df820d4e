#include "render/element.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/attributes.h"
#include "core/faststring.h"
#include "draw/matrix.h"
#include "render/document.h"
#include "render/elementmoves.h"
#include "render/structuralmarks.h"
#include "render/textelement.h"
#include "rtl/objecthandles.h"
#include "rtl/objectpool.h"
#include "rtl/stringlist.h"

VM_IMPLEMENT_CLASS(TElementStyle)
VM_IMPLEMENT_CLASS(TElementList)
VM_IMPLEMENT_CLASS(TElement)

// A big page holds elements by the hundred thousand.
static_assert(!VM_OBJECT_POOL || sizeof(TElement) <= 104, "an element keeps to 104 bytes");
VM_IMPLEMENT_CLASS(EElementError)

TElement* TElementList::GetElement(Integer Index) const { return static_cast<TElement*>(GetNode(Index)); }

// ---- Construction and destruction ------------------------------------------------------

// From the compact range, so that a line block names its owner in 32 bits.
void* TElement::operator new(size_t Size) { return PoolAllocateCompact(Size); }

void TElement::operator delete(void* P, size_t Size) noexcept { PoolFreeCompact(P, Size); }

TElement::TElement() : TElement(true) {}

TElement::TElement(bool AMakeStyle) : TStyledHTMLNode(AMakeStyle) {
  // While this constructor runs the node is a TElement, whose ElementStyleClass
  // names TElementStyle: made directly, not through the metaclass and a class
  // check (every element of a page comes here).
  if (AMakeStyle) SetBaseStyle(new TElementStyle());
}

TElement::~TElement() {
  Flags.Include(efDestroying);
  if (Document() && Document() != this) Document()->ElementDestroyed(this);
  FLineBlocks.Clear();
  ResetSelfFlow();
  if (FHasExtras) FoundExtras()->FreeElementFields();
  // Only an ancestor is sure to be alive here.
  if (auto* c = static_cast<TElement*>(Container()); c && c != this && HasAsParent(c) && c->Is<TElement>() &&
                                                   Document() && !Document()->Paged && c->SelfFlow() &&
                                                   !c->Flags.Contains(efDestroying)) {
    // The container's lines still point at this element's blocks: rebuild them.
    c->SelfFlow()->FirstBlock = nullptr;
    c->SelfFlow()->LastBlock = nullptr;
  }
  FreeChildren();
  // A shared style belongs to the element that shares it out.
  if (StyleShared() && !BorrowsStyle) FStyleWord = nullptr;
}

void TElement::SetDocument(THtDocument* Value) {
  if (!BorrowsStyle) {
    FDocument = Value;
    return;
  }
  // A text under an element has that element's document: the tree gives a
  // parent's document to its whole subtree.
  auto* x = static_cast<TTextExtras*>(ExtrasBlock());
  if (FParent && FParent->Is<TElement>()) {
    if (x && x->OwnDocument) {
      x->OwnDocument = false;
      x->Document = nullptr;
    }
    return;
  }
  if (!x && !Value && !FParent) return;
  if (!x) x = &static_cast<TTextExtras&>(Extras());
  x->OwnDocument = true;
  x->Document = Value;
}

THtDocument* TElement::TextDocument() const {
  if (auto* x = static_cast<const TTextExtras*>(ExtrasBlock()); x && x->OwnDocument) return x->Document;
  return FParent ? static_cast<const TElement*>(FParent)->Document() : nullptr;
}

TElementExtras::TElementExtras() = default;
TElementExtras::~TElementExtras() = default;

void TElementExtras::FreeElementFields() {
  OverflowData.reset();
  Listeners.reset();
  ZIndexList = {};
  M.reset();
  MJoint.reset();
}

std::unique_ptr<TStyledNodeExtras> TElement::NewExtras() const { return std::make_unique<TElementExtras>(); }

void TElement::ResetMatrices() {
  if (!FHasExtras) return;
  FoundExtras()->M.reset();
  FoundExtras()->MJoint.reset();
}

const std::vector<Integer>& TElement::ZIndexList() const {
  static const std::vector<Integer> none, onlyZero{0};
  if (FHasExtras && !FoundExtras()->ZIndexList.empty()) return FoundExtras()->ZIndexList;
  return Flags.Contains(efStackingContext) ? onlyZero : none;
}

void TElement::FreeChildren() {
  delete Before();
  SetBefore(nullptr);
  delete After();
  SetAfter(nullptr);
  // Deep trees are freed without recursion.
  FreeDescendants();
  if (THtNodeList* l = ChildNodeList()) l->Clear();
}

void TElement::SetStyle(TElementStyle* Value) {
  const bool shared = StyleShared();
  if (BorrowsStyle) {
    // Read through the parent, whose style it is.
    if (Value)
      Flags.Include(efStyleShared);
    else
      Flags.Exclude(efStyleShared);
  } else {
    if (Value == BaseStyle()) return;
    if (!shared) delete BaseStyle();
    FStyleWord = Value;
    if (Value)
      Flags.Include(efStyleShared);
    else
      Flags.Exclude(efStyleShared);
  }
  if (StyleShared() != shared) StyleSharingChanged();
}

TElementList* TElement::GetElements() { return static_cast<TElementList*>(GetNodes()); }

THtNodeList* TElement::GetNodes() {
  THtNodeList* l = HasChildList() ? ChildNodeList() : nullptr;
  if (!l || !l->Is<TElementList>()) AdoptChildList(NewChildList());
  return ChildNodeList();
}

THtNodeList* TElement::NewChildList() const { return new TElementList(true); }

const TClass* TElement::ChildListClass() const { return &TElementList::ClassInfo(); }

void TElement::SetStyleCalculated(bool Value) {
  if (Value)
    Flags.Include(efStyleCalculated);
  else
    MarkStyleStale();
}

// ---- Document-order keys and mutation ----------------------------------------------------

Int64 TElement::KeyBetween(Int64 A, Int64 B) {
  const double mid = (double(A) + double(B)) / 2.0;
  const double r = std::nearbyint(mid);  // the default mode rounds halves to even
  if (r >= 9.2e18) return INT64_MAX;
  if (r <= -9.2e18) return INT64_MIN;
  return Int64(r);
}

TElement* TElement::PreviousElement() const { return static_cast<TElement*>(PreviousNode()); }

void TElement::UnlinkLineBlocks() {
  if (LineBlocks().Count() == 0) return;
  TStyledHTMLNode* const container = Container();
  auto* c = container && container->Is<TElement>() ? static_cast<TElement*>(container) : nullptr;
  TFlow* f = c && c != this ? c->SelfFlow() : nullptr;
  for (Integer i = 0; i < LineBlocks().Count(); ++i) {
    THtLineBlock* b = LineBlocks().GetBlock(i);
    if (f)
      f->Unlink(b);
    else
      b->RemoveFromFlow();
  }
}

namespace {

// A moved subtree forgets its containers: they may lie outside it and go away
// before the next style pass finds the new ones. Its blocks leave their chains
// now, while the neighbours are known to be alive.
void ForgetContainers(TElement* E) {
  std::vector<TStyledHTMLNode*> stack{E};
  while (!stack.empty()) {
    TStyledHTMLNode* n = stack.back();
    stack.pop_back();
    if (n->Is<TElement>()) static_cast<TElement*>(n)->UnlinkLineBlocks();
    n->SetContainer(nullptr);
    if (n->Before()) stack.push_back(n->Before());
    if (n->After()) stack.push_back(n->After());
    for (THtNode* c : n->Children())
      if (TStyledHTMLNode* s = AsStyledNode(c)) stack.push_back(s);
  }
}

void SetDocumentDeep(TElement* E, THtDocument* D) {
  // Iterative: an inserted subtree may be deep.
  std::vector<TElement*> stack{E};
  while (!stack.empty()) {
    TElement* n = stack.back();
    stack.pop_back();
    n->SetDocument(D);
    for (THtNode* c : n->Children())
      if (c->Is<TElement>()) stack.push_back(static_cast<TElement*>(c));
  }
}

// Takes E out of its parent's list (or its parent's pseudo-element field) without
// freeing it.
// The element after E that sibling combinators can now reach from elsewhere
// restyles when E goes.
void MarkSiblingAfterRemoval(THtNode* E) {
  auto* e = E && E->Is<TElement>() ? static_cast<TElement*>(E) : nullptr;
  if (!e || e->SiblingReach() == 0) return;
  THtNode* n = E->NextSibling();
  while (n && n->Tag().empty()) n = n->NextSibling();
  if (TStyledHTMLNode* s = AsStyledNode(n)) s->MarkStyleStale();
}

// Unlist false: E stays in its parent's list, for the caller to take out with
// others at once; the answer is then that list (nil when E was not listed).
THtNodeList* TakeOut(TElement* E, bool Unlist = true) {
  THtNode* p = E->Parent();
  if (!p) return nullptr;
  MarkSiblingAfterRemoval(E);
  MarkStructuralNeighbours(p, E);
  auto* pe = p->Is<TElement>() ? static_cast<TElement*>(p) : nullptr;
  THtNodeList* listed = nullptr;
  if (pe && (pe->Before() == E || pe->After() == E)) {
    if (pe->Before() == E) pe->SetBefore(nullptr);
    if (pe->After() == E) pe->SetAfter(nullptr);
  } else if (THtNodeList* l = p->ChildNodeList()) {
    if (Unlist)
      l->RemoveItem(E);
    else
      listed = l;
  }
  ForgetContainers(E);
  return listed;
}

// Lists again only the nodes of L that Drop leaves, in order: one pass, where
// taking them out one by one searches and shifts the list per node.
void RemoveFromList(THtNodeList* L, const std::unordered_set<const THtNode*>& Drop) {
  std::vector<THtNode*> kept;
  kept.reserve(size_t(L->Count()));
  for (THtNode* n : *L)
    if (!Drop.count(n)) kept.push_back(n);
  const bool owns = L->OwnsObjects();
  L->SetOwnsObjects(false);
  L->Clear();
  L->SetOwnsObjects(owns);
  for (THtNode* n : kept) L->Add(n);
}

}  // namespace

void TElement::DetachForInsert(TElement* E) {
  if (E->FParent) {
    TakeOut(E);
    E->SetParentElement(nullptr);
  }
  if (!E->BaseStyle() || E->IsText()) {
    E->SetStyle(GetStyle());
  }
}

namespace {

// Levels below the document: style, layout and painting walk the tree
// recursively, so it may not grow deeper than this by insertion (the tree builder
// adds at most a few hundred levels to any one element).
constexpr Integer kMaxElementDepth = 1024;

Integer DepthOf(const THtNode* N) {
  Integer d = 0;
  for (const THtNode* p = N->Parent(); p; p = p->Parent()) ++d;
  return d;
}

Integer HeightOf(THtNode* N) {
  Integer h = 0;
  std::vector<std::pair<THtNode*, Integer>> stack{{N, 1}};
  while (!stack.empty()) {
    auto [n, d] = stack.back();
    stack.pop_back();
    h = std::max(h, d);
    for (THtNode* c : n->Children()) stack.emplace_back(c, d + 1);
  }
  return h;
}

void CheckDepth(const THtNode* Receiver, Integer Added) {
  if (DepthOf(Receiver) + Added > kMaxElementDepth) throw EElementError(u"Element tree too deep");
}

// An element may not become a child of itself or of its own descendant, nor make
// the tree too deep.
void CheckInsertable(TElement* Receiver, TElement* E) {
  if (!E) throw EElementError(u"Element not found");
  if (E == Receiver || Receiver->HasAsParent(E)) throw EElementError(u"Element cannot be inserted into itself");
  CheckDepth(Receiver, HeightOf(E));
}

}  // namespace

TElement* TElement::InsertAfter(TElement* EAfter, TElement* E) {
  CheckInsertable(this, E);
  // The reference is checked before anything moves, so a failed call changes nothing.
  if (EAfter && (!HasChildList() || ChildNodeList()->IndexOf(EAfter) < 0))
    throw EElementError(u"Element not found");
  if (E == EAfter) return E;
  DetachForInsert(E);
  Integer pos = -1;
  if (EAfter) {
    const THtNode* next = EAfter->NextNode();
    E->Index = next ? KeyBetween(EAfter->Index, static_cast<const TStyledHTMLNode*>(next)->Index)
                    : EAfter->Index + 10000;
    pos = GetNodes()->IndexOf(EAfter);
  } else {
    const THtNode* next = NextNode();
    E->Index = next ? KeyBetween(Index, static_cast<const TStyledHTMLNode*>(next)->Index) : Index + 10000;
  }
  GetNodes()->Insert(pos + 1, E);
  const bool otherDoc = E->Document() != Document();
  E->SetParentElement(this);
  if (otherDoc) SetDocumentDeep(E, Document());
  E->FindContainer();
  if (Document()) Document()->FIndexesInvalid = true;
  return E;
}

TElement* TElement::InsertBefore(TElement* EBefore, TElement* E) {
  CheckInsertable(this, E);
  if (!EBefore || !HasChildList() || ChildNodeList()->IndexOf(EBefore) < 0) throw EElementError(u"Element not found");
  if (E == EBefore) return E;
  DetachForInsert(E);
  const THtNode* prev = EBefore->PreviousNode();
  E->Index = prev ? KeyBetween(EBefore->Index, static_cast<const TStyledHTMLNode*>(prev)->Index)
                  : EBefore->Index - 10000;
  GetNodes()->Insert(GetNodes()->IndexOf(EBefore), E);
  const bool otherDoc = E->Document() != Document();
  E->SetParentElement(this);
  if (otherDoc) SetDocumentDeep(E, Document());
  E->FindContainer();
  if (Document()) Document()->FIndexesInvalid = true;
  return E;
}

TElement* TElement::AppendChild(TElement* E) { return InsertAfter(nullptr, E); }

void AddAll(TElement* Parent, const std::vector<TElement*>& Es) {
  for (TElement* E : Es) CheckInsertable(Parent, E);
  std::unordered_map<THtNodeList*, std::unordered_set<const THtNode*>> from;
  for (TElement* E : Es)
    if (THtNodeList* l = TakeOut(E, false)) {
      from[l].insert(E);
      E->SetParentElement(nullptr);
    }
  for (const auto& [list, nodes] : from) RemoveFromList(list, nodes);
  // Out of every list now: Add has nothing left to take out.
  for (TElement* E : Es) Parent->Add(E);
}

TElement* TElement::Add(TElement* E) {
  CheckInsertable(this, E);
  // Taken out first, so that adding a child again moves it instead of listing it twice.
  TakeOut(E);
  GetNodes()->Add(E);
  const bool otherDoc = E->Document() != Document();
  E->SetParentElement(this);
  if (otherDoc) SetDocumentDeep(E, Document());
  if (E->IsText()) E->SetStyle(GetStyle());
  const THtNode* next = NextNode();
  E->Index = next ? KeyBetween(Index, static_cast<const TStyledHTMLNode*>(next)->Index) : Index + 10000;
  E->FindContainer();
  if (Document()) Document()->FIndexesInvalid = true;
  return E;
}

THtNode* TElement::AddChild(THtNodeClass NodeClass) {
  if (!NodeClass) NodeClass = NodeClassOf<TElement>();
  THtNode* n = THtmlNode::AddChild(NodeClass);
  if (auto* e = n->Is<TElement>() ? static_cast<TElement*>(n) : nullptr) {
    e->Index = Document() ? Document()->GenIndex() * 10000 : 0;
    const bool current = Flags.Contains(efStyleCalculated);
    if (current) e->FindContainer();
    if (!e->BaseStyle())
      e->SetStyle(GetStyle());
    else if (current && BaseStyle() && !e->StyleShared())
      e->BaseStyle()->Inherit(BaseStyle());
  }
  return n;
}

void TElement::DeleteChild(THtNode* E) {
  MarkSiblingAfterRemoval(E);
  if (E && E->Parent() == this) MarkStructuralNeighbours(this, E);
  TStyledHTMLNode::DeleteChild(E);
}

namespace {

// Whether nodes of class C are elements. Class chains never change, and a parse
// makes nodes of a few classes in turn (texts and elements): the last two answers
// are kept.
bool IsElementClass(const TClass* C) {
  thread_local const TClass* known[2] = {};
  thread_local bool answers[2] = {};
  thread_local uint8_t older = 0;
  if (C == known[0]) return answers[0];
  if (C == known[1]) return answers[1];
  const bool r = C->InheritsFrom(&TElement::ClassInfo());
  known[older] = C;
  answers[older] = r;
  older ^= 1;
  return r;
}

}  // namespace

THtNode* TElement::CreateChild(THtNodeClass NodeClass) {
  if (!NodeClass) NodeClass = NodeClassOf<TElement>();
  THtNode* n = NewChild(NodeClass, true);
  if (auto* e = IsElementClass(n->ClassType()) ? static_cast<TElement*>(n) : nullptr) {
    // Linked without SetParent: a new node is stale, so the pass must come here.
    e->MarkStaleAbove();
    const bool current = Flags.Contains(efStyleCalculated);
    // Structural selectors are marked only under a styled parent.
    if (current) MarkStructuralNeighbours(this, e, true);
    // A new text takes the document from its parent: only one that keeps a
    // block of its own has anything to forget.
    THtDocument* const d = Document();
    if (!e->BorrowsStyle || e->ExtrasBlock()) e->SetDocument(d);
    e->Index = d ? d->GenIndex() * 10000 : 0;
    if (current) e->FindContainer();
    if (!e->BaseStyle())
      e->SetStyle(GetStyle());
    else if (current && BaseStyle() && !e->StyleShared())
      e->BaseStyle()->Inherit(BaseStyle());
  }
  return n;
}


void TElement::SetParent(THtNode* Value) {
  // Under an element the node takes that element's document; elsewhere it keeps its own.
  THtDocument* d = Value && Value->Is<TElement>() ? static_cast<TElement*>(Value)->Document() : Document();
  FParent = Value;
  SetDocument(d);
  // Counted by the old parent, if at all: the new one must count it.
  StaleReported = false;
  StyleChanged(true);
  MarkStructuralNeighbours(Value, this);
}

void TElement::StyleChanged(bool ForceRecalc) {
  MarkStyleStale();
  if (!Document() || (!Document()->Active && !ForceRecalc)) return;
  Document()->SetChanged(true);
  if (FParent)
    if (TStyledHTMLNode* n = AsStyledNode(FNextSibling)) n->MarkStyleStale();
}

void TElement::UpdateIndexes() {
  if (!Document()) return;
  // Parents before children, in list order; the pseudo-element boxes are left out.
  std::vector<TElement*> stack{this};
  while (!stack.empty()) {
    TElement* n = stack.back();
    stack.pop_back();
    n->Index = n->Document() ? n->Document()->GenIndex() * 10000 : Document()->GenIndex() * 10000;
    const Integer cnt = n->GetCount();
    for (Integer i = cnt - 1; i >= 0; --i)
      if (THtNode* c = n->GetNode(i); c->Is<TElement>()) stack.push_back(static_cast<TElement*>(c));
  }
}

namespace {

Cardinal RulesVersion(const THtDocument* D) { return D && D->Styles ? D->Styles->Version : 0; }

// New markup marked what it changed: a pass over that is enough, unless it
// brought rules of its own (a style or link element), which every element may
// match.
void RestyleAfterMarkup(THtDocument* D, Cardinal RulesBefore) {
  if (!D) return;
  if (RulesVersion(D) != RulesBefore) {
    D->RecalcStyles();
    return;
  }
  if (D->FIndexesInvalid) D->RecalcIndexes();
  D->CalcStyle(D->Styles.get());
}

}  // namespace

THtmlNode* TElement::AddHTML(const String& HTML) {
  CheckDepth(this, 1);
  const Cardinal rules = RulesVersion(Document());
  THtmlNode* r = THtmlNode::AddHTML(HTML);
  RestyleAfterMarkup(Document(), rules);
  return r;
}

THtmlNode* TElement::InsertHTML(const String& HTML) {
  CheckDepth(this, 1);
  THtNodeClass cls = GetElementClass(u"div", nullptr);
  THtNode* made = cls->Create();
  auto* holder = made->Is<TElement>() ? static_cast<TElement*>(made) : nullptr;
  if (!holder) {
    delete made;
    holder = new TElement;
    holder->SetTag(u"div");
  }
  const Cardinal rules = RulesVersion(Document());
  InsertAfter(nullptr, holder);
  holder->THtmlNode::SetInnerHTML(HTML);
  THtmlNode* first = holder->GetCount() > 0 ? AsHtmlNode(holder->GetNode(0)) : nullptr;
  holder->MoveChildrentoParent(true);
  DeleteChild(holder);
  RestyleAfterMarkup(Document(), rules);
  return first;
}

void TElement::SetInnerHTML(const String& s) {
  CheckDepth(this, 1);
  Flags.Exclude(efSelfStyleProcessed);
  const Cardinal rules = RulesVersion(Document());
  THtmlNode::SetInnerHTML(s);
  if (SelfFlow()) SelfFlow()->Reset();
  // The document's pass, not this element's own: when :empty changed, the
  // siblings that + and ~ chains reach from it restyle as well.
  RestyleAfterMarkup(Document(), rules);
  if (Document()) {
    Document()->NeedRecalc = true;
    Document()->NeedRepaint = true;
    Document()->FIndexesInvalid = true;
  }
}

void TElement::SetInnerText(const String& Value) {
  THtmlNode::SetInnerText(Value);
  if (Document()) {
    Document()->NeedRecalc = true;
    Document()->NeedRepaint = true;
  }
}

void TElement::SetOuterHTML(const String& s) {
  CheckDepth(this, 0);
  Flags.Exclude(efSelfStyleProcessed);
  ResetSelfFlow();
  if (BaseStyle() && !StyleShared()) {
    BaseStyle()->FProps.clear();
  }
  // The tag may change: the siblings of the old type and of the new one.
  MarkStructuralNeighbours(FParent, this);
  MarkStyleStale();
  TStyledHTMLNode::SetOuterHTML(s);
  StyleChanged(true);
  MarkStructuralNeighbours(FParent, this);
  if (Document()) {
    Document()->NeedRecalc = true;
    Document()->NeedRepaint = true;
    Document()->FIndexesInvalid = true;
  }
}

void TElement::SetSelfStyle(const String& Value) {
  THtmlNode::SetSelfStyle(Value);
  Flags.Exclude(efSelfStyleProcessed);
}

void TElement::AfterParse() {
  TStyledHTMLNode::AfterParse();
  THtDocument* d = Document();
  if (!d) return;
  const TClassesArray* classes = SharedClassHashes();
  if (!classes) return;
  const auto at = reinterpret_cast<uintptr_t>(classes);
  TSharedConst<TClassesArray>& seen = d->FKnownClassLists[(at >> 4 ^ at >> 10) & 63];
  if (seen.get() == classes) return;
  THtStringList& known = d->DocumentClasses;
  for (const TCSSClassRec& c : *classes)
    if (!c.s.empty() && known.IndexOfKey(c.hash, c.s) < 0) known.Add(c.s);
  seen = KeepClassHashes();
}


bool TElement::IgnoreTagCase() { return Document() && Document() != this ? Document()->IgnoreTagCase() : false; }

// ---- Navigation helpers -----------------------------------------------------------------

namespace {

bool IsBlankText(const String& s) {
  for (Char c : s)
    if (c > u' ') return false;
  return true;
}

bool NonEmpty(THtNode* n) {
  auto* e = n->Is<TElement>() ? static_cast<TElement*>(n) : nullptr;
  if (!e || !e->IsText()) return true;
  return !e->Flags.Contains(efLineBreak) && !e->Content().empty() && !IsBlankText(e->Content());
}

}  // namespace

TElement* TElement::NextNonEmptySibling() {
  for (THtNode* n = FNextSibling; n; n = n->NextSibling())
    if (NonEmpty(n)) return static_cast<TElement*>(n);
  return nullptr;
}

TElement* TElement::PreviousNonEmptySibling() {
  for (THtNode* n = PreviousSibling(); n; n = n->PreviousSibling())
    if (NonEmpty(n)) return static_cast<TElement*>(n);
  return nullptr;
}

Integer TElement::AbsoluteLinePosition() {
  if (!Document()) return 0;
  Integer r = 0;
  for (THtNode* n = Document(); n && n != this; n = n->NextNode())
    if (n->Is<TElement>()) r += static_cast<TElement*>(n)->AbsolutePositionDelta();
  return r;
}

Integer TElement::AbsoluteTagIndex() {
  if (!Document()) return 0;
  Integer r = 0;
  for (THtNode* n = Document()->NextNode(); n; n = n->NextNode()) {
    if (!n->Tag().empty()) ++r;
    if (n == this) break;
  }
  return r;
}

TElement* TElement::CommonParentWith(TElement* AElement) {
  if (!AElement) return nullptr;
  for (TElement* p = GetParent(); p; p = p->GetParent())
    if (AElement->HasAsParent(p)) return p;
  return nullptr;
}

// ---- Events and scripts ---------------------------------------------------------------------

void TElement::ChildChanged(TElement* Element, Integer Kind, Integer Argument) {
  if (TElement* p = GetParent()) p->ChildChanged(Element, Kind, Argument);
}

void TElement::HideBoxes() {
  // A text holds no boxes to hide; the flag tells it without the class test.
  for (THtNode* c : Children())
    if (!IsTextNode(c) && c->Is<TElement>()) static_cast<TElement*>(c)->HideBoxes();
}

void TElement::RunEvent(const String& Event, TShiftState Shift) {
  if (Document()) Document()->AddElementEvent(this, Event, Shift);
}

void TElement::RunImmediateEvent(const String& Event) {
  if (!Document()) return;
  THtScriptAdapter* sa = Document()->GetScriptAdapter();
  if (!sa || (Document()->Event && Document()->Event->Stopped)) return;
  // A copy: the handler may change the attribute, or free this element.
  const String attr = GetAttribute(u"on" + Event);
  if (!attr.empty()) {
    const Int64 self = ObjectToHandle(this);
    sa->Run(this, Event, attr);
    if (HandleToObject(self) != this) return;
  }
  TStringList* listeners = Listeners();
  if (!listeners) return;
  for (Integer i = 0; i < listeners->Count(); ++i)
    if (SameText(listeners->Strings(i), Event)) {
      sa->RunFunction(this, listeners->Objects(i), Variant());
      break;
    }
}

void TElement::AddEventListener(const String& Event, TObject* AHandler) {
  std::unique_ptr<TStringList>& listeners = ElementExtras().Listeners;
  if (!listeners) listeners = std::make_unique<TStringList>();
  listeners->AddObject(Event, AHandler);
}

void TElement::RunScriptFunction(TObject* Func) {
  if (!Document()) return;
  if (THtScriptAdapter* sa = Document()->GetScriptAdapter())
    sa->RunFunction(this, Func, VarArrayOf({Variant(uint64_t(ObjectToHandle(this)))}));
}

Integer TElement::RunCompareFunction(TObject* Func, THtNode* Other) {
  THtScriptAdapter* sa = Document() ? Document()->GetScriptAdapter() : nullptr;
  if (!sa) return 0;
  const Variant r = sa->RunFunction(
      this, Func, VarArrayOf({Variant(uint64_t(ObjectToHandle(this))), Variant(uint64_t(ObjectToHandle(Other)))}));
  try {
    return r.IsEmpty() ? 0 : r.AsInteger();
  } catch (const Exception&) {
    return 0;
  }
}

// ---- User sizes and document answers --------------------------------------------------------

void TElement::ApplyUserSize() {
  const TBaseElementStyle* s = BaseStyle();
  const TBoxSizing bs = s ? s->BoxSizing() : bsContentbox;
  const bool outer = bs == bsBorderbox || bs == bsPaddingbox;
  if (Integer w = GetUserWidth(); w > 0) {
    if (outer) w += Integer(std::lround(InnerDeltaX()));
    AddCSS(u"width:" + IntToStr(w) + u"px;", true, 0);
  }
  if (Integer h = GetUserHeight(); h > 0) {
    if (outer) h += Integer(std::lround(InnerDeltaY()));
    AddCSS(u"height:" + IntToStr(h) + u"px;", true, 0);
  }
  ChildChanged(this, 1, 0);
}

Integer TElement::GetUserWidth() { return Document() && Document()->SizingElement == this ? Document()->FUserWidth : 0; }
Integer TElement::GetUserHeight() { return Document() && Document()->SizingElement == this ? Document()->FUserHeight : 0; }
void TElement::SetUserWidth(Integer Value) {
  if (Document()) Document()->FUserWidth = Value;
}
void TElement::SetUserHeight(Integer Value) {
  if (Document()) Document()->FUserHeight = Value;
}

const TRectF* TElement::GetViewport() { return Document() && Document() != this ? Document()->GetViewport() : nullptr; }
const Single* TElement::GetPageWidth() {
  static const Single zero = 0;
  return Document() && Document() != this ? Document()->GetPageWidth() : &zero;
}
const Single* TElement::GetPageHeight() {
  static const Single zero = 0;
  return Document() && Document() != this ? Document()->GetPageHeight() : &zero;
}
TBaseElementStyleClass TElement::ElementStyleClass() { return &TElementStyle::ClassInfo(); }
String TElement::GetDefaultFontName() { return Document() ? Document()->DefaultFontName : String(u"Arial"); }
THAlign TElement::GetDefaultTextAlign() { return Document() ? Document()->DefaultTextAlign : thStart; }

// ---- Flags, fixed position, flows ------------------------------------------------------------

void TElement::SetTextFlag(THtTextFlag TextFlag, bool Value, bool RecursiveUp, bool RecursiveDown,
                           TStyledHTMLNode* StopElement) {
  if (IsText())
    if (THtTextFlags* f = TextFlagsPtr()) {
      if (Value)
        f->Include(TextFlag);
      else
        f->Exclude(TextFlag);
    }
  if (this == StopElement) return;
  if (RecursiveUp)
    if (TElement* p = GetParent()) p->SetTextFlag(TextFlag, Value, true, false, nullptr);
  if (!RecursiveDown) return;
  for (THtNode* c : Children())
    if (c->Is<TElement>()) static_cast<TElement*>(c)->SetTextFlag(TextFlag, Value, false, true, nullptr);
  if (Before()) BeforeBox()->SetTextFlag(TextFlag, Value, RecursiveUp, RecursiveDown, StopElement);
  if (After()) AfterBox()->SetTextFlag(TextFlag, Value, RecursiveUp, RecursiveDown, StopElement);
}

bool TElement::IsFixed() {
  const auto fixedPos = [](const TStyledHTMLNode* n) {
    const TBaseElementStyle* s = n->BaseStyle();
    return s && (s->fPosition == epFixed || s->fPosition == epRunning);
  };
  if (fixedPos(this)) return true;
  if (!Document() || !Document()->HasFixedAttachment) return false;
  for (TStyledHTMLNode* c = Container(); c && c->Container() != c; c = c->Container())
    if (fixedPos(c)) return true;
  return false;
}

void TElement::ResetSelfFlow() {
  if (TFlow* f = SelfFlow()) {
    WritableBox().Flow = nullptr;
    delete f;
  }
}

void TElement::EnsureSelfFlow() {
  if (!SelfFlow()) WritableBox().Flow = new TFlow(this);
}

void TElement::DeleteAllAnimations() {
  if (Document()) Document()->DeleteElementAnimations(this);
}

void TElement::ClearMatrices() {
  ResetMatrices();
  if (Before()) BeforeBox()->ClearMatrices();
  if (After()) AfterBox()->ClearMatrices();
  for (THtNode* c : Children())
    if (c->Is<TElement>()) static_cast<TElement*>(c)->ClearMatrices();
}

void TElement::RecalcStyle() {
  if (Document()) CalcStyle(Document()->Styles.get());
}

// ---- Cursors and small functions ----------------------------------------------------------------

TCursor CSSCursorToCursor(TCSSCursor Cursor) {
  switch (Cursor) {
    case ecCrossHair: return crCross;
    case ecPointer: return crHandPoint;
    case ecText: return crIBeam;
    case ecHelp: return crHelp;
    case ecWResize:
    case ecEResize: return crSizeWE;
    case ecNResize:
    case ecSResize: return crSizeNS;
    default: return crDefault;
  }
}

Integer SizingHandleAt(const TRectF& R, Integer X, Integer Y) {
  const double t = 4, x = X, y = Y;
  const double l = R.Left, r = R.Right, tp = R.Top, b = R.Bottom;
  const bool nl = l - t <= x && x <= l + 2 * t;
  const bool nr = r - 2 * t <= x && x <= r + t;
  const bool nt = tp - t <= y && y <= tp + 2 * t;
  const bool nb = b - 2 * t <= y && y <= b + t;
  const double cx = (l + r) / 2, cy = (tp + b) / 2;
  const bool nc = cx - t <= x && x <= cx + t;
  const bool nm = cy - t <= y && y <= cy + t;
  if (nt && nl) return 1;
  if (nb && nl) return 6;
  if (nt && nr) return 3;
  if (nb && nr) return 8;
  if (nm && nl) return 4;
  if (nt && nc) return 2;
  if (nm && nr) return 5;
  if (nb && nc) return 7;
  return 0;
}

TCursor SizingHandleCursor(Integer Handle) {
  switch (Handle) {
    case 1:
    case 8: return crSizeNWSE;
    case 2:
    case 7: return crSizeNS;
    case 3:
    case 6: return crSizeNESW;
    case 4:
    case 5: return crSizeWE;
    default: return crDefault;
  }
}

Integer RoundBorderWidth(Single AWidth) {
  if (!(AWidth > 0)) return 0;
  // A hairline between 0.5 and 1 still draws one pixel.
  if (AWidth < 1) return 1;
  if (AWidth >= 2147483647.0f) return 2147483647;
  return Integer(AWidth);
}
