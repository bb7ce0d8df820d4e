#include "css/stylednode.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/attributes.h"
#include "core/dictionaries.h"
#include "core/textutils.h"
#include "css/elementstyle.h"
#include "css/floatmap.h"
#include "css/numconv.h"
#include "rtl/interned.h"
#include "rtl/objectpool.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

// One shared list per distinct class list (a page repeats a few of them), kept
// with the attributes it is read from: most elements and every text have none,
// and pay nothing for it, and it goes with them.
using TSharedClasses = TSharedConst<TClassesArray>;

namespace {

void FreeClasses(void* Word) noexcept { TSharedClasses::Adopt(Word); }

}  // namespace

VM_IMPLEMENT_CLASS(TStyledHTMLNode)

TStyledNodeExtras::TStyledNodeExtras() = default;
TStyledNodeExtras::~TStyledNodeExtras() = default;

// Every element has one, and the fields elements alone keep.
static_assert(sizeof(TNodeBox) <= (VM_OBJECT_POOL ? 64 : 80), "a box keeps to 64 bytes");

void* TNodeBox::operator new(size_t Size) { return PoolAllocate(Size); }

void TNodeBox::operator delete(void* P, size_t Size) noexcept { PoolFree(P, Size); }

TStyledHTMLNode::TStyledHTMLNode() : TStyledHTMLNode(true) {}

const TNodeBox TStyledHTMLNode::FZeroBox;

// The element word starts on the shared zero box: reads need no test, and the
// node keeps the parts of an element (its content never fills the slot).
TStyledHTMLNode::TStyledHTMLNode(bool AMakeBox) {
  MarkFamily();
  if (AMakeBox) WritableElementWord() = const_cast<TNodeBox*>(&FZeroBox);
}

TNodeBox& TStyledHTMLNode::MakeWritableBox() {
  if (TStyledNodeExtras* x = ExtrasBlock(); x && x->TextBox) return *x->TextBox;
  // A node holding text alone keeps its content where it is: the box goes to
  // the extras block.
  if (HoldsTextAlone()) return *(Extras().TextBox = std::make_unique<TNodeBox>());
  auto* b = new TNodeBox;
  WritableElementWord() = b;
  return *b;
}

const TNodeBox& TStyledHTMLNode::AnchoredBox() {
  return ElementWord() == &FZeroBox ? WritableBox() : Box();
}

const TNodeBox& TStyledHTMLNode::NoBox() { return FZeroBox; }

namespace {

// The first pages that paged paints recorded, by node: every element of a
// printed page has one, the elements of a page on screen none, so they stay
// out of the boxes. Nodes of any thread may write them.
struct TStartPages {
  std::mutex Lock;
  std::unordered_map<const TStyledHTMLNode*, Integer> Pages;
};

TStartPages& StartPages() {
  static TStartPages* pages = new TStartPages;  // outlives every node
  return *pages;
}

constexpr TCSSPseudoClass kPseudoBits[] = {pcBefore, pcAfter, pcMarker};

}  // namespace

Integer TStyledHTMLNode::KeptStartPage() const {
  TStartPages& p = StartPages();
  std::lock_guard<std::mutex> g(p.Lock);
  const auto it = p.Pages.find(this);
  return it == p.Pages.end() ? 0 : it->second;
}

void TStyledHTMLNode::SetStartPage(Integer Value) {
  TNodeBox* b = FoundBox();
  if (!b) {
    // An element takes its box for it (a text keeps none).
    if (Value == 0 || ElementWord() != &FZeroBox) return;
    b = &WritableBox();
  }
  b->StartPageReset = Value == -1;
  const bool keep = Value != 0 && Value != -1;
  if (!keep && !b->KeepsStartPage) return;
  TStartPages& p = StartPages();
  std::lock_guard<std::mutex> g(p.Lock);
  if (keep)
    p.Pages[this] = Value;
  else
    p.Pages.erase(this);
  b->KeepsStartPage = keep;
}

TCSSPseudo TStyledHTMLNode::PseudoElements() const {
  // The set of each combination of the bits (kPseudoBits), made once: a style
  // pass asks every element a few times.
  static const std::array<TCSSPseudo, 1u << std::size(kPseudoBits)> sets = [] {
    std::array<TCSSPseudo, 1u << std::size(kPseudoBits)> r{};
    for (size_t bits = 0; bits < r.size(); ++bits)
      for (size_t i = 0; i < std::size(kPseudoBits); ++i)
        if (bits & (1u << i)) r[bits].Include(kPseudoBits[i]);
    return r;
  }();
  return sets[Box().PseudoBits];
}

void TStyledHTMLNode::SetPseudoElements(TCSSPseudo Value) {
  Cardinal bits = 0;
  for (size_t i = 0; i < std::size(kPseudoBits); ++i)
    if (Value.Contains(kPseudoBits[i])) bits |= 1u << i;
  if (bits != Box().PseudoBits) WritableBox().PseudoBits = bits;
}

TStyledHTMLNode::~TStyledHTMLNode() {
  if (const TNodeBox* b = FoundBox(); b && b->KeepsStartPage) SetStartPage(0);
  // The float map refers to the style: it goes first.
  if (FHasExtras) ExtrasBlock()->FloatMap.reset();
  if (!BorrowsStyle) delete static_cast<TBaseElementStyle*>(FStyleWord);
  if (const Pointer b = ElementWord()) {
    if (b != &FZeroBox) delete static_cast<TNodeBox*>(b);
    WritableElementWord() = nullptr;
  }
  FreeExtras();
}

namespace {
// The extras blocks of every node that has one, by node. Nodes of several
// documents on several threads (a picture rendered on the loader thread) share
// it: a lock guards it, taken only by nodes that have a block. Open addressing
// with the node and its block side by side in a slot (at most half the slots
// used), so that a look-up reads one slot where a node-based map chased a
// bucket and a node: layout asks for blocks of the same nodes again and again.
class TExtrasTable {
 public:
  std::mutex Lock;
  // Node's block; Node must have one.
  TStyledNodeExtras* Find(const TStyledHTMLNode* Node) const {
    for (size_t i = Home(Node);; i = (i + 1) & FMask)
      if (FSlots[i].Node == Node) return FSlots[i].Block;
  }
  void Add(const TStyledHTMLNode* Node, std::unique_ptr<TStyledNodeExtras> Block) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    Place({Node, Block.release()});
    ++FCount;
  }
  // Takes Node's block out. Its slot is left empty: a search, always for a
  // node that is there, steps over empty slots, and an entry's distance from
  // its home never grows after it was placed.
  std::unique_ptr<TStyledNodeExtras> Take(const TStyledHTMLNode* Node) {
    size_t i = Home(Node);
    while (FSlots[i].Node != Node) i = (i + 1) & FMask;
    std::unique_ptr<TStyledNodeExtras> block(FSlots[i].Block);
    FSlots[i] = {};
    --FCount;
    return block;
  }

 private:
  struct TSlot {
    const TStyledHTMLNode* Node = nullptr;
    TStyledNodeExtras* Block = nullptr;  // owned
  };
  size_t Home(const TStyledHTMLNode* Node) const {
    return size_t((reinterpret_cast<uintptr_t>(Node) * 0x9E3779B97F4A7C15ull) >> FShift);
  }
  void Place(TSlot Slot) {
    size_t i = Home(Slot.Node);
    while (FSlots[i].Node) i = (i + 1) & FMask;
    FSlots[i] = Slot;
  }
  void Grow() {
    std::vector<TSlot> old(FSlots.empty() ? 64 : FSlots.size() * 2);
    old.swap(FSlots);
    FMask = FSlots.size() - 1;
    FShift = 64 - std::countr_zero(FSlots.size());
    for (const TSlot& s : old)
      if (s.Node) Place(s);
  }
  std::vector<TSlot> FSlots;
  size_t FMask = 0, FCount = 0;
  int FShift = 64;
};
TExtrasTable& ExtrasTable() {
  static auto* t = new TExtrasTable;  // never freed: nodes may outlive static destruction
  return *t;
}

// Layout asks the same few nodes' blocks over and over (an element's scroll
// bars, its container's origin for each child): each thread keeps its latest
// answers by node, which hold only while no block was freed anywhere since (a
// freed node's address may come back with another block).
std::atomic<uint64_t> gExtrasFreed{0};
struct TExtrasAnswer {
  const TStyledHTMLNode* Node = nullptr;
  TStyledNodeExtras* Block = nullptr;
  uint64_t Freed = 0;
};
thread_local std::array<TExtrasAnswer, 64> tExtrasAnswers;
}  // namespace

TStyledNodeExtras* TStyledHTMLNode::LookUpExtras() const {
  const uint64_t freed = gExtrasFreed.load(std::memory_order_acquire);
  TExtrasAnswer& a = tExtrasAnswers[(reinterpret_cast<uintptr_t>(this) >> 4) % tExtrasAnswers.size()];
  if (a.Node == this && a.Freed == freed) return a.Block;
  TExtrasTable& t = ExtrasTable();
  std::lock_guard<std::mutex> g(t.Lock);
  a = {this, t.Find(this), freed};
  return a.Block;
}

void TStyledHTMLNode::FreeExtras() {
  if (!FHasExtras) return;
  std::unique_ptr<TStyledNodeExtras> x;
  {
    TExtrasTable& t = ExtrasTable();
    std::lock_guard<std::mutex> g(t.Lock);
    x = t.Take(this);
    gExtrasFreed.fetch_add(1, std::memory_order_release);
  }
  FHasExtras = false;
  Flags.Exclude(efHasOverflowData);  // it went with the block
}

TStyledNodeExtras& TStyledHTMLNode::Extras() {
  if (FHasExtras) return *ExtrasBlock();
  std::unique_ptr<TStyledNodeExtras> x = NewExtras();
  TStyledNodeExtras& r = *x;
  {
    TExtrasTable& t = ExtrasTable();
    std::lock_guard<std::mutex> g(t.Lock);
    t.Add(this, std::move(x));
  }
  FHasExtras = true;
  return r;
}

std::unique_ptr<TStyledNodeExtras> TStyledHTMLNode::NewExtras() const { return std::make_unique<TStyledNodeExtras>(); }

const std::vector<TCSSCounter>& TStyledHTMLNode::NoCounters() {
  static const std::vector<TCSSCounter> none;
  return none;
}

const std::shared_ptr<TCSSStyleSheet>& TStyledHTMLNode::NoSheet() {
  static const std::shared_ptr<TCSSStyleSheet> none;
  return none;
}

void TStyledHTMLNode::SetSelfStyleSheet(std::shared_ptr<TCSSStyleSheet> Value) {
  if (Value || FHasExtras) Extras().SelfStyleSheet = std::move(Value);
}

void TStyledHTMLNode::SetBefore(TStyledHTMLNode* Value) {
  if (Value || FHasExtras) Extras().Before = Value;
}

void TStyledHTMLNode::SetAfter(TStyledHTMLNode* Value) {
  if (Value || FHasExtras) Extras().After = Value;
}

void TStyledHTMLNode::SetBaseStyle(TBaseElementStyle* Value) {
  if (Value == BaseStyle()) return;
  delete static_cast<TBaseElementStyle*>(FStyleWord);
  FStyleWord = Value;
  KeptDirection = KeptWordBreak = 0;  // the pass kept them of the style it replaces
  if (Value) {
    Value->KeptTextAlign = 0;  // kept of another element
    Value->SetElement(this);
  }
}

namespace {

struct TClassListHash {
  size_t operator()(const TClassesArray& A) const {
    size_t h = A.size();
    for (const TCSSClassRec& c : A) h = h * 1000003u + size_t(Cardinal(c.hash));
    return h;
  }
};

}  // namespace

const TClassesArray& TStyledHTMLNode::ClassHashes() const {
  static const TClassesArray none;
  const TClassesArray* held = SharedClassHashes();
  return held ? *held : none;
}

const TClassesArray* TStyledHTMLNode::SharedClassHashes() const {
  const THtAttributes* a = Attributes();
  return a ? TSharedClasses::Peek(a->Derived()) : nullptr;
}

TSharedConst<TClassesArray> TStyledHTMLNode::KeepClassHashes() const {
  const THtAttributes* a = Attributes();
  if (!a || !a->Derived()) return {};
  TSharedClasses held = TSharedClasses::Adopt(a->Derived());
  TSharedClasses copy = held;
  held.Release();  // the attributes keep their own reference
  return copy;
}

void TStyledHTMLNode::DropClassHashes() {
  if (THtAttributes* a = Attributes()) a->SetDerived(nullptr, nullptr);
}

namespace {

// The shared list of a trimmed class attribute, split at blanks when Multi.
TSharedClasses SplitClasses(StringView Trimmed, bool Multi) {
  String text(Trimmed);
  for (Char& c : text)
    if (c >= 'A' && c <= 'Z') c = Char(c + 32);
  TClassesArray list;
  auto add = [&](const Char* p, size_t n) { list.push_back({String(p, n), n ? RSHash(p, Integer(n)) : 0}); };
  if (!Multi) {
    add(text.data(), text.size());
  } else {
    const Char* p = text.data();
    const Char* end = p + text.size();
    while (p < end) {
      while (p < end && *p <= ' ') ++p;
      if (p == end) break;
      const Char* start = p;
      while (p < end && *p > ' ') ++p;
      add(start, size_t(p - start));
    }
  }
  if (list.empty()) return {};
  return Interned<TClassesArray, TClassListHash>(list);
}

// The lists of the attribute texts last split on this thread, by a hash of the
// text: a page repeats a few class attributes on thousands of elements. The
// list is a function of the text alone, and never changes. Two ways a set, the
// latest first: a page's couple of hundred texts would otherwise evict each
// other in turn (on a large page one lookup in nine missed).
struct TClassSplitMemo {
  struct TEntry {
    String Text;
    bool Multi = false;
    TSharedClasses List;
  };
  static constexpr size_t kSets = 128;
  TEntry Entries[kSets][2];
  const TSharedClasses& Get(StringView Trimmed, bool Multi) {
    uint64_t h = Multi;
    for (const Char c : Trimmed) h = h * 31 + c;
    TEntry* set = Entries[(h * 0x9E3779B97F4A7C15u) >> 57];
    const auto same = [&](const TEntry& e) {
      return e.List && e.Multi == Multi && e.Text.size() == Trimmed.size() &&
             std::memcmp(e.Text.data(), Trimmed.data(), Trimmed.size() * sizeof(Char)) == 0;
    };
    if (same(set[0])) return set[0].List;
    std::swap(set[0], set[1]);
    if (!same(set[0])) {
      set[0].List = SplitClasses(Trimmed, Multi);
      set[0].Text.assign(Trimmed);
      set[0].Multi = Multi;
    }
    return set[0].List;
  }
};

}  // namespace

void TStyledHTMLNode::UpdateClassHashes() { UpdateClassHashes(GetAttribute(u"class")); }

void TStyledHTMLNode::UpdateClassHashes(StringView Text) {
  THtAttributes* a = Attributes();
  if (!a) return;
  while (!Text.empty() && Text.front() <= u' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() <= u' ') Text.remove_suffix(1);
  if (Text.empty()) {
    a->SetDerived(nullptr, nullptr);
    return;
  }
  thread_local TClassSplitMemo memo;
  TSharedClasses list = memo.Get(Text, Flags.Contains(efMultiClass));
  // One exchange: the old list goes as the new one is set.
  if (list)
    a->SetDerived(list.Release(), &FreeClasses);
  else
    a->SetDerived(nullptr, nullptr);
}

void TStyledHTMLNode::SetStyleClass(const String& Value) {
  THtmlNode::SetStyleClass(Value);
  if (Value.find(u' ') != String::npos)
    Flags.Include(efMultiClass);
  else
    Flags.Exclude(efMultiClass);
  UpdateClassHashes(Value);
  StyleChanged(true);
}

bool TStyledHTMLNode::HasClass(const String& CSSClass) {
  for (const TCSSClassRec& c : ClassHashes())
    if (c.s == CSSClass) return true;
  return false;
}

TStyledHTMLNode* TStyledHTMLNode::RootElement() {
  if (!FParent) return this;
  // Names are shared records: a test of the record, not of the text, at each step.
  static const THtNameRef html(u"html");
  THtNode* n = FParent;
  while (!n->TagName().SameAs(html)) {
    THtNode* up = n->Parent();  // one read of the packed link a step
    if (!up) break;
    n = up;
  }
  // A foreign ancestor (a plain node above the styled tree) does not answer.
  TStyledHTMLNode* s = AsStyledNode(n);
  return s ? s : this;
}

void TStyledHTMLNode::StyleChanged(bool ForceRecalc) { MarkStyleStale(); }

void TStyledHTMLNode::MarkStyleStale() {
  Flags.Exclude(efStyleCalculated);
  MarkStaleAbove();
}

void TStyledHTMLNode::MarkStaleAbove() {
  for (TStyledHTMLNode* n = this;;) {
    TStyledHTMLNode* p = AsStyledNode(n->FParent);
    // A node already counted by its parent has its ancestors marked.
    if (!p || n->StaleReported) return;
    n->StaleReported = true;
    if (p->StaleBelow < 255) ++p->StaleBelow;
    n = p;
  }
}

void TStyledHTMLNode::PseudoClassChanged(TCSSPseudoClass) {
  if (TStyledHTMLNode* p = AsStyledNode(Parent())) p->StyleChanged(false);
  StyleChanged(false);
}

void TStyledHTMLNode::SetCounter(const String& Name, Integer Value) {
  for (TCSSCounter& c : Extras().Counters)
    if (c.Name == Name) {
      c.Value = Value;
      return;
    }
  Extras().Counters.push_back({Name, Value});
  Flags.Include(efHasCounters);
}

namespace {
std::atomic<uint64_t> gCounterIncrements{0};
}  // namespace

uint64_t TStyledHTMLNode::CounterIncrements() { return gCounterIncrements.load(std::memory_order_relaxed); }

void TStyledHTMLNode::IncrementCounter(const String& Name) {
  gCounterIncrements.fetch_add(1, std::memory_order_relaxed);
  auto bump = [&](THtNode* n) {
    TStyledHTMLNode* s = AsStyledNode(n);
    if (!s || !s->Flags.Contains(efHasCounters)) return false;
    for (TCSSCounter& c : s->Extras().Counters)
      if (c.Name == Name) {
        if (c.Value < INT32_MAX) ++c.Value;  // saturates rather than wraps
        return true;
      }
    return false;
  };
  std::vector<THtNode*> before;
  for (THtNode* n = this; n; n = n->Parent()) {
    if (bump(n)) return;
    THtNode* p = n->Parent();
    if (!p) return;
    // The preceding siblings, nearest first (one pass over the parent's list).
    before.clear();
    for (THtNode* c : p->Children()) {
      if (c == n) break;
      before.push_back(c);
    }
    for (size_t i = before.size(); i-- > 0;)
      if (bump(before[i])) return;
  }
}

// ---- Box values and base behaviour of the virtual operations -----------------------

Single TStyledHTMLNode::PaddingLeft() const {
  return BaseStyle() && BaseStyle()->CalculatedDirection == cdRTL ? Box().StoredPaddingRight : Box().StoredPaddingLeft;
}

Single TStyledHTMLNode::PaddingRight() const {
  return BaseStyle() && BaseStyle()->CalculatedDirection == cdRTL ? Box().StoredPaddingLeft : Box().StoredPaddingRight;
}

namespace {
[[noreturn]] void Abstract() { throw EAbstractError(); }
}  // namespace

const Single* TStyledHTMLNode::GetPageWidth() { Abstract(); }
const Single* TStyledHTMLNode::GetPageHeight() { Abstract(); }
TBaseElementStyleClass TStyledHTMLNode::ElementStyleClass() { Abstract(); }
Single TStyledHTMLNode::GetRealLeft() { Abstract(); }
Single TStyledHTMLNode::GetRealTop() { Abstract(); }
Single TStyledHTMLNode::GetSurfaceLeft() { Abstract(); }
Single TStyledHTMLNode::GetSurfaceTop() { Abstract(); }

void TStyledHTMLNode::CreateStyle() {
  TObject* o = ElementStyleClass()->CreateObject();
  // The class record tells, cheaper than a cast through the C++ type info.
  if (!o || !o->Is<TBaseElementStyle>()) {
    delete o;
    return;
  }
  SetBaseStyle(static_cast<TBaseElementStyle*>(o));
}

void TStyledHTMLNode::ResetStyle() {
  if (BaseStyle()) BaseStyle()->Reset();
}

Integer TStyledHTMLNode::StyleHeight() {
  if (!BaseStyle()) return 0;
  TMeasure m;
  TStyledHTMLNode* c = Container();
  BaseStyle()->GetMeasureProp(cspHeight, m, c ? &c->AnchoredBox().InnerHeight : nullptr, false, false);
  return m.GetPxI();
}

void TStyledHTMLNode::FindContainer() {
  // Past this many inline ancestors the nearest one's own container answers:
  // thousands of nested inline elements must not each walk up through all.
  constexpr Integer kInlineWalk = 64;
  THtNode* n = FParent;
  TStyledHTMLNode* found = nullptr;
  for (Integer steps = 0; n; n = n->Parent(), ++steps) {
    TStyledHTMLNode* s = AsStyledNode(n);
    if (!s) break;
    const TBaseElementStyle* st = s->BaseStyle();
    const bool inlineBox = st && st->fDisplay == dsInline &&
                           !(st->Declared(cspFloat) && st->GetProp(cspFloat) && st->GetProp(cspFloat)->Code() != fNone);
    if (!inlineBox) {
      found = s;
      break;
    }
    if (steps >= kInlineWalk && !s->BorrowsStyle && s->FContainer && s->FContainer != s) {
      found = s->FContainer;
      break;
    }
  }
  if (!found) found = AsStyledNode(Root());
  if (!found) found = this;
  if (found != Container()) {
    SetContainer(found);
    CalcFontSize();
  }
}

TStyledHTMLNode* TStyledHTMLNode::TextContainer() const {
  if (!FText.Placed) return nullptr;
  TStyledHTMLNode* c = AsStyledNode(FParent);
  while (c) {
    const TBaseElementStyle* cs = c->BaseStyle();
    if (!cs || cs->fDisplay != dsInline || cs->Float() != fNone) break;
    TStyledHTMLNode* p = AsStyledNode(c->FParent);
    if (!p) break;
    c = p;
  }
  return c ? c : const_cast<TStyledHTMLNode*>(this);
}

// ---- Lookups ------------------------------------------------------------------------

Cardinal TStyledHTMLNode::BackgroundColor() {
  for (TStyledHTMLNode* e = this; e; e = AsStyledNode(e->Parent())) {
    TBaseElementStyle* s = e->BaseStyle();
    if (!s) return 0;
    if (s->BackgroundPresent()) {
      Cardinal c = 0;
      s->GetColorProp(cspBackgroundColor, c, false, false);
      return c;
    }
    if (s->fDisplay != dsInline) return 0;
  }
  return 0;
}

String TStyledHTMLNode::Lang() const {
  for (const THtNode* n = this; n; n = n->Parent())
    if (const String& l = n->GetAttribute(u"lang"); !l.empty()) return l;
  return u"en";
}

namespace {
bool NonEmptyChild(THtNode* c) {
  TStyledHTMLNode* s = AsStyledNode(c);
  if (!s || !s->IsText()) return true;
  return s->Visible() && !IsBlank(c->Content());
}
}  // namespace

THtNode* TStyledHTMLNode::FirstNonEmptyChild() {
  for (THtNode* c : Children())
    if (NonEmptyChild(c)) return c;
  return nullptr;
}

THtNode* TStyledHTMLNode::LastNonEmptyChild() {
  THtNode* last = nullptr;
  for (THtNode* c : Children())
    if (NonEmptyChild(c)) last = c;
  return last;
}

bool TStyledHTMLNode::SameLine(TStyledHTMLNode* E) {
  if (!E || E->Container() != Container()) return false;
  // As the design has it: True when the two line ranges are disjoint.
  return E->StartLine() > EndLine() || E->EndLine() < StartLine();
}

Integer TStyledHTMLNode::ColumnCount() {
  if (!BaseStyle()) return 1;
  Single n = 0;
  if (BaseStyle()->GetNumberProp(cspColumnCount, n, false, false) && n > 1) return TruncToInt(n);
  TMeasure width, gap;
  BaseStyle()->GetMeasureProp(cspColumnWidth, width, &AnchoredBox().InnerWidth, false, false);
  if (width.GetAuto()) return 1;
  BaseStyle()->GetMeasureProp(cspColumnGap, gap, &AnchoredBox().InnerWidth, false, false);
  const double g = gap.GetPx(), w = width.GetPx();
  // A gap and width that do not add up to a positive span give one column.
  if (!(g + w > 0)) return 1;
  return std::max(1, TruncToInt((double(Box().InnerWidth) + g) / (g + w)));
}

void TStyledHTMLNode::SetFlag(TElementFlag Flag, bool Value, bool RecursiveUp, bool RecursiveDown,
                              TStyledHTMLNode* StopElement) {
  if (RecursiveDown && !RecursiveUp && !StopElement && !(Flag == efStyleCalculated && !Value)) {
    // A whole subtree, where the order the nodes are met in does not matter:
    // a loop over a stack, not a call a node.
    std::vector<TStyledHTMLNode*> stack{this};
    while (!stack.empty()) {
      TStyledHTMLNode* n = stack.back();
      stack.pop_back();
      if (Value)
        n->Flags.Include(Flag);
      else
        n->Flags.Exclude(Flag);
      for (THtNode* c : n->Children())
        if (TStyledHTMLNode* s = AsStyledNode(c)) stack.push_back(s);
      if (n->FHasExtras) {
        if (TStyledHTMLNode* b = n->Before()) stack.push_back(b);
        if (TStyledHTMLNode* a = n->After()) stack.push_back(a);
      }
    }
    return;
  }
  if (Value)
    Flags.Include(Flag);
  else if (Flag == efStyleCalculated)
    MarkStyleStale();
  else
    Flags.Exclude(Flag);
  if (this == StopElement) return;
  if (RecursiveUp)
    if (TStyledHTMLNode* p = AsStyledNode(FParent)) p->SetFlag(Flag, Value, true, false, nullptr);
  if (RecursiveDown) {
    for (THtNode* c : Children())
      if (TStyledHTMLNode* s = AsStyledNode(c)) s->SetFlag(Flag, Value, false, true, nullptr);
    if (Before()) Before()->SetFlag(Flag, Value, RecursiveUp, RecursiveDown, StopElement);
    if (After()) After()->SetFlag(Flag, Value, RecursiveUp, RecursiveDown, StopElement);
  }
}

void TStyledHTMLNode::GrowtoContainer() {
  // Iterative: a deep tree of auto-width blocks must not exhaust the stack.
  for (TStyledHTMLNode* e = this; e;) {
    const bool wasFixed = e->Box().SizeFlags & sfWidthFixed;
    e->WritableBox().SizeFlags |= sfGrowToContainer;
    TStyledHTMLNode* c = e->Container();
    if (c == e || !c || wasFixed) break;
    e = c;
  }
}

void TStyledHTMLNode::DebugPrint(const String& Offset, TStrings& L) {
  String line = ReplaceAll(Offset, u" ", u"&nbsp;") + u"<b>" + Tag() + u"</b>";
  if (const String& c = GetAttribute(u"class"); !c.empty()) line += u"." + c;
  if (const String& i = GetAttribute(u"id"); !i.empty()) line += u"#" + i;
  line += u"<span color=\"green\">" + Content() + u"</span> ";
  Single rl = 0, rt = 0;
  try {
    rl = GetRealLeft();
    rt = GetRealTop();
  } catch (const EAbstractError&) {
  }
  line += Format(u"[%d, %d]", {TruncToInt(rl), TruncToInt(rt)});
  line += Format(u" (%d, %d, %d, %d)", {TruncToInt(Box().OuterRect.Left), TruncToInt(Box().OuterRect.Top),
                                        TruncToInt(Box().OuterRect.Right), TruncToInt(Box().OuterRect.Bottom)});
  L.Add(line + u"<br>");
  for (THtNode* c : Children())
    if (TStyledHTMLNode* s = AsStyledNode(c)) s->DebugPrint(Offset + u"  ", L);
}
