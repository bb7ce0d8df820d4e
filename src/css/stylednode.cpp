#include "css/stylednode.h"

#include "core/attributes.h"
#include "core/dictionaries.h"
#include "css/elementstyle.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TStyledHTMLNode)

TStyledHTMLNode::TStyledHTMLNode() = default;
TStyledHTMLNode::~TStyledHTMLNode() = default;

void TStyledHTMLNode::SetBaseStyle(TBaseElementStyle* Value) {
  if (Value == FStyle.get()) return;
  FStyle.reset(Value);
  if (Value) Value->SetElement(this);
}

void TStyledHTMLNode::UpdateClassHashes() {
  FClassHashes.clear();
  if (!Attributes()) return;
  String text = Trim(GetAttribute(u"class"));
  if (text.empty()) return;
  for (Char& c : text)
    if (c >= 'A' && c <= 'Z') c = Char(c + 32);
  auto add = [&](const Char* p, size_t n) {
    FClassHashes.push_back({String(p, n), n ? RSHash(p, Integer(n)) : 0});
  };
  if (!Flags.Contains(efMultiClass)) {
    add(text.data(), text.size());
    return;
  }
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

void TStyledHTMLNode::SetStyleClass(const String& Value) {
  THtmlNode::SetStyleClass(Value);
  if (Value.find(u' ') != String::npos)
    Flags.Include(efMultiClass);
  else
    Flags.Exclude(efMultiClass);
  UpdateClassHashes();
  StyleChanged(true);
}

bool TStyledHTMLNode::HasClass(const String& CSSClass) {
  for (const TCSSClassRec& c : FClassHashes)
    if (c.s == CSSClass) return true;
  return false;
}

TStyledHTMLNode* TStyledHTMLNode::RootElement() {
  if (!FParent) return this;
  THtNode* n = FParent;
  while (true) {
    if (n->Tag() == u"html") break;
    if (!n->Parent()) break;
    n = n->Parent();
  }
  // A foreign ancestor (a plain node above the styled tree) does not answer.
  TStyledHTMLNode* s = AsStyledNode(n);
  return s ? s : this;
}

void TStyledHTMLNode::StyleChanged(bool ForceRecalc) { Flags.Exclude(efStyleCalculated); }

void TStyledHTMLNode::SetCounter(const String& Name, Integer Value) {
  for (TCSSCounter& c : Counters)
    if (c.Name == Name) {
      c.Value = Value;
      return;
    }
  Counters.push_back({Name, Value});
  Flags.Include(efHasCounters);
}

void TStyledHTMLNode::IncrementCounter(const String& Name) {
  auto bump = [&](THtNode* n) {
    TStyledHTMLNode* s = AsStyledNode(n);
    if (!s || !s->Flags.Contains(efHasCounters)) return false;
    for (TCSSCounter& c : s->Counters)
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
