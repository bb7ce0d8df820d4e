/*
 * Compiles a path into a chain of steps, each with a flat list of condition terms, then walks a
 * node tree with it to collect nodes, read one text value, or call a procedure on matches. The
 * constructor does the whole compile, so a processor can evaluate as soon as it is built; the
 * THtNode forms at the end build one per call and start at its first step. Conditions that contain
 * paths go back through those THtNode forms, so evaluation is re-entrant, and a per-thread counter
 * bounds that recursion.
 */
#include "core/xpath.h"

#include "core/attributes.h"
#include "core/nodelist.h"
#include "core/stringparser.h"

VM_IMPLEMENT_CLASS(TXPathProcessor)

namespace {

// Conditions may name paths that have conditions of their own; each level is a
// nested query. Past this depth a term is false rather than a deeper stack.
constexpr Integer kMaxConditionNesting = 64;
// Counts across processors, since a nested query builds a TXPathProcessor of its own. Being per
// thread, it keeps queries that run side by side from using up each other's depth.
thread_local Integer gConditionNesting = 0;

// Takes one nesting level for its scope. The destructor gives back only a level that was taken, so
// a refused guard leaves the count alone and an exception in a nested query cannot leak a level.
struct TNestingGuard {
  bool ok;
  TNestingGuard() : ok(gConditionNesting < kMaxConditionNesting) {
    if (ok) ++gConditionNesting;
  }
  ~TNestingGuard() {
    if (ok) --gConditionNesting;
  }
};

// A bare number in a comparison stands for itself: no element is named by digits.
bool IsNumberOperand(const String& s) {
  // "h1" is turned away by its first character; "12px" passes that test but fails the conversion,
  // so both are read as paths.
  Integer v;
  return !s.empty() && ((s[0] >= '0' && s[0] <= '9') || s[0] == '-' || s[0] == '+') && TryStrToInt(s, v);
}

bool AllDigits(const String& s) {
  if (s.empty()) return false;
  for (Char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// ---- Compiling -----------------------------------------------------------------

TXPathProcessor::TXPathProcessor(const String& xpath) {
  const Char* p = xpath.data();
  // FEnd points into the caller's string, so it is usable only while that string lives, which is
  // sure only during this constructor.
  FEnd = p + xpath.size();
  if (p == FEnd) return;
  // Of the two slashes in "//a" one is taken here and the other is left for ExtractPathPart, which
  // turns it into All. "/./a" compiles to the same steps as "/a".
  if (*p == '/') {
    Root = true;
    ++p;
    if (FEnd - p >= 2 && p[0] == '.' && p[1] == '/') p += 2;
  }
  while (p < FEnd) {
    Nodes.emplace_back();
    ExtractPathPart(p, &Nodes.back());
  }
  // Links are set only after the last emplace_back, because growing the vector moves its elements
  // and would leave earlier Next pointers dangling. Nodes must not grow after this.
  for (size_t i = 0; i + 1 < Nodes.size(); ++i) Nodes[i].Next = &Nodes[i + 1];
}

void TXPathProcessor::ExtractPathPart(const Char*& p, PXPathNode PN) {
  // A step consumes the slash that ends it, so a slash found here is the second one of "//": in
  // "a//b" the first step takes "a/" and the next starts at "/b".
  PN->All = p < FEnd && *p == '/';
  if (PN->All) ++p;
  PN->Kind = xkTag;
  PN->Next = nullptr;
  PN->Processor = this;
  const Char* start = p;
  const Char* bracket = nullptr;
  bool quoted = false;
  Integer depth = 0;
  for (; p < FEnd; ++p) {
    const Char c = *p;
    if (c == '"' || c == '\'') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '[') {
        if (!bracket) bracket = p;
        ++depth;
      } else if (c == ']') {
        --depth;
      } else if (c == '/' && depth <= 0) {
        // Slashes inside quotes or brackets belong to the condition, so "a[b/c='x/y']/d" gives two
        // steps, not four.
        break;
      }
    }
  }
  const Char* end = p;
  if (!bracket) {
    PN->Tag.assign(start, end);
  } else {
    PN->Tag.assign(start, bracket);
    // Everything after the first "[" without the step's last unit (its "]").
    const Char* condEnd = end - 1 > bracket ? end - 1 : bracket + 1;
    // For a path that ends in "a[" the clamp above gives an empty text instead of a reversed
    // range, and ParseConditions then adds no term.
    ParseConditions(String(bracket + 1, condEnd), PN);
  }
  if (PN->Tag == u"*") {
    PN->Kind = xkAsterisk;
  } else if (PN->Tag == u"..") {
    PN->Kind = xkParent;
  } else if (SameText(PN->Tag, u"current")) {
    PN->Kind = xkCurrent;
  } else if (PN->Tag == u"text()") {
    // The step stays an xkTag with an empty name, so it matches nodes whose tag name is empty.
    PN->Tag.clear();
  } else if (!PN->Tag.empty() && PN->Tag[0] == '@') {
    PN->Kind = xkAttr;
    PN->Tag.erase(0, 1);
  }
  // Built last, since the branches above may have cleared Tag or dropped its "@".
  PN->FTagName = THtNameRef(PN->Tag);
  if (p < FEnd) ++p;  // the "/"
}

void TXPathProcessor::ParseConditions(const String& s, PXPathNode PN) {
  if (s.empty()) return;
  if (s[0] >= '0' && s[0] <= '9' && AllDigits(s)) {
    // Digits too large for Integer fail here and go on to the general parser below.
    Integer i;
    if (TryStrToInt(s, i)) {
      TXCondition c;
      c.ctype = ctIndex;
      c.index = i;
      PN->Conditions.push_back(std::move(c));
      return;
    }
  }
  if (SameText(s, u"last()")) {
    TXCondition c;
    c.ctype = ctIndex;
    c.index = -1;
    PN->Conditions.push_back(std::move(c));
    return;
  }
  // Each round reads one term: an optional joining word, a left operand, and perhaps an operator
  // with a right operand. "@a='x' and not b" gives an attribute comparison with boAnd, then a bare
  // path b with boNot. "and" sets nothing because boAnd is the default.
  TStringParser sp(s);
  while (!sp.Empty()) {
    const Integer before = sp.Pos();
    TXCondition c;
    sp.SkipBlanks();
    if (sp.StartsWith(u"and ")) {
      sp.Skip(4);
      sp.SkipBlanks();
      if (sp.StartsWith(u"not ")) {
        sp.Skip(4);
        c.Op = boNot;
      }
    } else if (sp.StartsWith(u"not ")) {
      sp.Skip(4);
      c.Op = boNot;
    } else if (sp.StartsWith(u"or ")) {
      sp.Skip(3);
      c.Op = boOr;
    }
    sp.SkipBlanks();
    sp.ReadOperand(c.left, c.leftstr, c.leftattr);
    sp.SkipBlanks();
    // Without an operator the right side stays empty and HasRight() is false; that, not ctype,
    // tells MatchConditions that the term is no comparison.
    bool op = true;
    switch (sp.Current()) {
      case '!':
        c.ctype = ctNotEQ;
        sp.Skip(2);
        break;
      case '<':
        sp.Skip(1);
        c.ctype = ctLess;
        if (sp.Current() == '=') {
          c.ctype = ctLessEQ;
          sp.Skip(1);
        }
        break;
      case '=':
        c.ctype = ctEQ;
        sp.Skip(1);
        break;
      case '>':
        sp.Skip(1);
        c.ctype = ctAbove;
        if (sp.Current() == '=') {
          c.ctype = ctAboveEQ;
          sp.Skip(1);
        }
        break;
      default:
        op = false;
    }
    if (op) {
      sp.SkipBlanks();
      sp.ReadOperand(c.right, c.rightstr, c.rightattr);
      sp.SkipBlanks();
    }
    PN->Conditions.push_back(std::move(c));
    if (sp.Pos() == before) sp.Skip(1);  // never stand still on text no rule takes
  }
}

// ---- Matching -----------------------------------------------------------------

bool TXPathProcessor::Matches(THtNode* K, const TXPathNode* Step) {
  // The name is tested first, so conditions, which may start nested queries, run only on nodes
  // that already fit.
  if (Step->Kind != xkAsterisk && !K->TagName().SameAs(Step->FTagName)) return false;
  return Step->Conditions.empty() || MatchConditions(K, Step);
}

bool TXPathProcessor::MatchConditions(THtNode* N, const TXPathNode* Step) {
  // Terms are folded strictly left to right with no precedence: "a or b and c" means (a or b) and
  // c. Starting from true lets a first "and" or "not" term decide alone.
  bool result = true;
  for (const TXCondition& c : Step->Conditions) {
    bool t = false;
    if (c.ctype == ctIndex) {
      // The position is the node's place among its siblings whatever the step's name, so "b[1]"
      // wants a b that is the second tagged child, not the second b. A node without a parent has
      // no position and fails.
      if (THtNode* parent = N->Parent()) t = c.index == -1 ? parent->LastChildTag() == N : N->ChildIndex() == c.index;
    } else {
      TNestingGuard guard;
      if (!guard.ok) {
        t = false;
      } else if (!c.HasRight() && !c.leftstr) {
        // A bare operand asks whether something is there. One hit is enough for a path, hence the
        // first-only query.
        if (c.leftattr)
          t = N->HasAttribute(c.left);
        else if (c.left == u"text()")
          t = !N->TextContent().empty();
        else
          t = N->XPath(c.left, true)->GetCount() > 0;
      } else {
        String lv;
        if (c.leftstr || IsNumberOperand(c.left))
          lv = c.left;
        else if (c.leftattr)
          lv = N->GetAttribute(c.left);
        else if (c.left == u"text()")
          lv = N->TextContent();
        else
          lv = N->XPathValue(c.left, Current);
        // Only a quoted left operand gets here without a right one; it holds when the literal is
        // not empty.
        if (!c.HasRight()) {
          t = !lv.empty();
        } else {
          String rv;
          if (c.rightstr || IsNumberOperand(c.right))
            rv = c.right;
          else if (c.rightattr)
            rv = N->GetAttribute(c.right);
          else
            rv = N->XPathValue(c.right, Current);
          switch (c.ctype) {
            case ctEQ: t = lv == rv; break;
            case ctNotEQ: t = lv != rv; break;
            // Equality above compares text, so "01" differs from "1"; ordering compares integers,
            // so "9" is less than "10". If either side is no integer the term is false.
            default: {
              Integer a, b;
              if (!TryStrToInt(lv, a) || !TryStrToInt(rv, b)) {
                t = false;
              } else {
                switch (c.ctype) {
                  case ctLess: t = a < b; break;
                  case ctAbove: t = a > b; break;
                  case ctLessEQ: t = a <= b; break;
                  default: t = a >= b; break;
                }
              }
            }
          }
        }
      }
    }
    switch (c.Op) {
      case boAnd: result = result && t; break;
      case boOr: result = result || t; break;
      case boNot: result = result && !t; break;
    }
  }
  return result;
}

// ---- Evaluation ---------------------------------------------------------------
//
// Both walks keep their own stack of frames instead of recursing, so that a tree
// of any depth (one built by hand has no nesting limit) is searched in bounded
// stack space. A frame is one step being applied to the children of one node.

namespace {

// Phase records where to resume on the current child once frames pushed above have finished. In
// Collect 0 tests the child, 1 searches below it, 2 moves on and 3 drops the frame; Visit uses
// just 0 and 1.
struct TFrame {
  THtNode* N;
  const TXPathNode* Step;
  Integer Child;
  uint8_t Phase;
  bool First;
};

}  // namespace

void TXPathProcessor::Collect(THtNode* N, const TXPathNode* Step, THtNodeList* L, bool FirstOnly) {
  std::vector<TFrame> stack;
  // Value mode writes a node's text only once the walk is over: a "//" step over
  // a deep chain rewrites the value at every level.
  THtNode* valueNode = nullptr;
  auto leaf = [&](THtNode* n) {
    if (L)
      L->Add(n);
    else
      valueNode = n;
  };
  // Applies a step to a node: steps that stay on one node are followed at once,
  // child steps become a frame.
  auto enter = [&](THtNode* n, const TXPathNode* s, bool first) {
    for (;;) {
      switch (s->Kind) {
        case xkAttr:
          // An attribute writes Value at once and must clear valueNode, or the text of an earlier
          // match would replace it at the end of the walk.
          if (!L) {
            Value = n->GetAttribute(s->Tag);
            valueNode = nullptr;
          }
          else if (n->HasAttribute(s->Tag))
            L->Add(n);
          return;
        case xkParent:
        case xkCurrent: {
          THtNode* target = s->Kind == xkParent ? n->Parent() : Current;
          if (!target) return;
          if (!s->Next) {
            leaf(target);
            return;
          }
          n = target;
          s = s->Next;
          // First-only holds just for a frame of the opening step; whatever follows a parent or
          // current step is collected in full.
          first = false;
          continue;
        }
        default:
          if (n->Count() > 0) stack.push_back({n, s, 0, 0, first});
          return;
      }
    }
  };
  enter(N, Step, FirstOnly);
  while (!stack.empty()) {
    TFrame& f = stack.back();
    if (f.Child >= f.N->Count()) {
      stack.pop_back();
      continue;
    }
    THtNode* k = f.N->GetNode(f.Child);
    const TXPathNode* s = f.Step;
    switch (f.Phase) {
      case 0:
        f.Phase = 1;
        if (Matches(k, s)) {
          // Going on to the next step does not end this level. In value mode "a/b" therefore
          // yields the first b of the last a that has one: each a's level stops at its first b,
          // and later ones overwrite it.
          if (s->Next) {
            enter(k, s->Next, false);  // f may move: touch it no more
            continue;
          }
          if (!L) {
            // Value mode: the last write wins; below a "//" match the deeper
            // matches still write, then this level is done.
            valueNode = k;
            if (s->All) {
              f.Phase = 3;
              enter(k, s, false);
            } else {
              stack.pop_back();
            }
            continue;
          }
          L->Add(k);
          // A direct hit on the opening step ends a first-only search before anything below it or
          // beside it is looked at.
          if (f.First) {
            stack.pop_back();
            continue;
          }
        }
        [[fallthrough]];
      case 1:
        f.Phase = 2;
        // The same step is applied below the child after the child itself was tested, so an outer
        // match is listed before the ones inside it.
        if (s->All) {
          enter(k, s, false);
          continue;
        }
        [[fallthrough]];
      case 2:
        // Hits from deeper frames are noticed only here, so a first-only "a/b" can return several
        // nodes: all b of the first a that has any.
        if (f.First && L && L->Count() > 0) {
          stack.pop_back();
          continue;
        }
        ++f.Child;
        f.Phase = 0;
        continue;
      default:
        stack.pop_back();
        continue;
    }
  }
  if (valueNode) Value = valueNode->TextContent();
}

bool TXPathProcessor::Visit(THtNode* N, const TXPathNode* Step, const THtNodeProcRef& Proc) {
  std::vector<TFrame> stack;
  bool go = true;
  auto enter = [&](THtNode* n, const TXPathNode* s) {
    while (s->Kind == xkParent) {
      THtNode* p = n->Parent();
      if (!p) return;
      if (!s->Next) {
        Proc(p, go);
        return;
      }
      n = p;
      s = s->Next;
    }
    if (s->Kind != xkAttr && n->Count() > 0) stack.push_back({n, s, 0, 0, false});
  };
  enter(N, Step);
  // Proc ends the walk by clearing go, which is also the return value.
  while (go && !stack.empty()) {
    TFrame& f = stack.back();
    if (f.Child >= f.N->Count()) {
      stack.pop_back();
      continue;
    }
    THtNode* k = f.N->GetNode(f.Child);
    const TXPathNode* s = f.Step;
    if (f.Phase == 0) {
      f.Phase = 1;
      // Descends before testing the child, the reverse of Collect: with one a inside another,
      // "//a" reports the inner one first.
      if (s->All) {
        enter(k, s);
        continue;
      }
    }
    // The frame is moved on before enter, whose push may relocate the stack and leave f dangling;
    // k and s are copies and stay valid.
    f.Phase = 0;
    ++f.Child;
    if (Matches(k, s)) {
      if (s->Next)
        enter(k, s->Next);
      else
        Proc(k, go);
    }
  }
  return go;
}

// ---- The node's query forms ------------------------------------------------------

IPtr<IHtNodeList> THtNode::XPath(const String& Path, bool FirstOnly, THtNode* Current) {
  IPtr<THtNodeList> list = THtNodeList::NewQuery();
  TXPathProcessor xp(Path);
  xp.Current = Current ? Current : this;
  // An empty path compiles to no steps, so there is no first element to point at and the list
  // stays empty.
  if (!xp.Nodes.empty()) xp.Collect(this, &xp.Nodes[0], list.get(), FirstOnly);
  return IPtr<IHtNodeList>(list.get());
}

String THtNode::XPathValue(const String& Path, THtNode* Current) {
  TXPathProcessor xp(Path);
  xp.Current = Current ? Current : this;
  // Steps are applied to children, so "/a" looks for a among the children of Root().
  if (!xp.Nodes.empty()) xp.Collect(xp.Root ? Root() : this, &xp.Nodes[0], nullptr, false);
  return xp.Value;
}

void THtNode::XPath(const String& Path, const THtNodeProcRef& Proc) {
  TXPathProcessor xp(Path);
  if (!xp.Nodes.empty()) xp.Visit(xp.Root ? Root() : this, &xp.Nodes[0], Proc);
}
