// A styled node's own styles (style attribute and presentational text), its
// classes, counters, list-aware inner text, tag renames after parsing and
// selector queries over its subtree.
#include "core/attributes.h"
#include "core/nodelist.h"
#include "core/serialize.h"
#include "core/textutils.h"
#include "css/elementstyle.h"
#include "css/stylednode.h"
#include "css/stylesheet.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace {

// Negative as a signed Integer. AddCSS reads a weight of 0 as a request for this one.
constexpr Integer kInlineWeight = Integer(0xFF000000u);

// Wraps bare declarations in a single rule so that the sheet parser accepts them; AddVirtualCSS
// finds them again in Section(0).
String Block(const String& css) { return u"*{" + css + u"}"; }

}  // namespace

// ---- Own style sheet -----------------------------------------------------------------

std::shared_ptr<TCSSStyleSheet> TStyledHTMLNode::BuildSelfStyle() {
  // The style attribute goes in first and the presentational text after it, both at the same
  // weight. The result is never null, even when both are empty, so callers can parse into it at
  // once.
  auto s = std::make_shared<TCSSStyleSheet>();
  if (const String& st = GetAttribute(u"style"); !st.empty()) s->Parse(Block(st), kInlineWeight);
  if (!VirtualSelfStyle().empty()) s->Parse(Block(VirtualSelfStyle()), kInlineWeight);
  return s;
}

// Gives the node a sheet of its own before an edit, so that other holders do not see the change. A
// RefCounter of 0 means nobody else holds it. The new sheet is built from the node's attribute and
// presentational text, not copied from the shared one.
void TStyledHTMLNode::UniqueSelfStyle() {
  if (!SelfStyleSheet() || SelfStyleSheet()->RefCounter.load() == 0) return;
  std::shared_ptr<TCSSStyleSheet> mine = BuildSelfStyle();
  // The count must drop before the sheet is replaced, since afterwards the node no longer reaches
  // the old one.
  --SelfStyleSheet()->RefCounter;
  SetSelfStyleSheet(std::move(mine));
}

void TStyledHTMLNode::ClearSelfStyle() {
  if (!SelfStyleSheet()) return;
  // A shared sheet stays with its other holders; the last holder frees it.
  SetSelfStyleSheet(nullptr);
  Flags.Exclude(efSelfStyleProcessed);
}

void TStyledHTMLNode::AddCSS(const String& css, bool UpdateStyleAttr, Integer AWeight) {
  if (SelfStyleSheet()) {
    UniqueSelfStyle();
  } else {
    // With no sheet yet, one is built from the existing attribute first; otherwise the new text
    // would stand alone and AsInlineString below would write the attribute without its old
    // declarations.
    SetSelfStyleSheet(BuildSelfStyle());
    Flags.Include(efSelfStyleProcessed);
  }
  SelfStyleSheet()->Parse(Block(css), AWeight == 0 ? kInlineWeight : AWeight);
  // Calls the base class directly: the override in this class would parse the attribute and
  // announce the change a second time.
  if (UpdateStyleAttr) THtNode::SetAttribute(u"style", SelfStyleSheet()->AsInlineString());
  StyleChanged(true);
  // The store may point into the sheet's rebuilt rules: compute from scratch.
  if (BaseStyle()) {
    BaseStyle()->FProps.clear();
  }
}

void TStyledHTMLNode::AddVirtualCSS(const String& css) {
  if (IsBlank(css)) return;
  // Declarations in the new text replace earlier ones of the same name: with
  // "color:red;width:5px;" held, adding "color:blue" removes the old color before the new one is
  // appended. New text that yields no section leaves the held text as it is.
  if (!VirtualSelfStyle().empty()) {
    TCSSStyleSheet a, b;
    a.Parse(Block(VirtualSelfStyle()), -1);
    b.Parse(Block(css), -1);
    if (b.SectionCount() == 0) return;
    if (a.SectionCount() > 0)
      for (const TCSSValue& v : b.Section(0)->Values) a.DeleteProperty(v.NameToken.Name);
    Extras().VirtualSelfStyle = a.AsInlineString();
  }
  String v = VirtualSelfStyle() + css;
  // The closing semicolon lets a later call append its text directly.
  if (v.empty() || v.back() != ';') v += u";";
  Extras().VirtualSelfStyle = v;
  // The text is already stored at this point, so a sheet that AddCSS has to rebuild contains it
  // too. The style attribute is not updated, which keeps presentational text out of it. Without a
  // sheet nothing is parsed now; BuildSelfStyle picks the text up later.
  if (SelfStyleSheet()) {
    AddCSS(css, false, 0);
  } else {
    Flags.Exclude(efSelfStyleProcessed);
    StyleChanged(true);
  }
}

void TStyledHTMLNode::AddVirtualCSS2(const String& CSSName, const String& CSSValue) {
  if (IsBlank(CSSValue)) return;
  // The substring search only tells whether parsing is worthwhile. "color" is also found inside
  // "background-color"; the parsed sheet then decides what is removed.
  if (VirtualSelfStyle().find(CSSName) != String::npos) {
    TCSSStyleSheet t;
    t.Parse(Block(VirtualSelfStyle()), -1);
    t.DeleteProperty(CSSName);
    Extras().VirtualSelfStyle = t.AsInlineString();
  }
  const String decl = CSSName + u":" + CSSValue + u";";
  Extras().VirtualSelfStyle = VirtualSelfStyle() + decl;
  if (SelfStyleSheet()) {
    AddCSS(decl, false, kInlineWeight);
  } else {
    Flags.Exclude(efSelfStyleProcessed);
    StyleChanged(true);
  }
}

void TStyledHTMLNode::ClearCSS(const String& PropName, bool UpdateStyleAttr) {
  // Works on a built sheet only, and leaves before UniqueSelfStyle when the property is not there,
  // so a shared sheet is not split for nothing.
  if (!SelfStyleSheet() || SelfStyleSheet()->ValuebyName(PropName).empty()) return;
  UniqueSelfStyle();
  SelfStyleSheet()->DeleteProperty(PropName);
  if (UpdateStyleAttr) THtNode::SetAttribute(u"style", SelfStyleSheet()->AsInlineString());
  StyleChanged(true);
  if (BaseStyle()) {
    BaseStyle()->FProps.clear();
  }
}

void TStyledHTMLNode::ClearCSSRecursive(const String& PropName, bool UpdateStyleAttr) {
  ClearCSS(PropName, UpdateStyleAttr);
  // A child that is not a styled node is skipped together with all below it.
  for (THtNode* c : Children())
    if (TStyledHTMLNode* s = AsStyledNode(c)) s->ClearCSSRecursive(PropName, UpdateStyleAttr);
}

// ---- Attributes and classes ---------------------------------------------------------

bool TStyledHTMLNode::SetAttribute(const String& Name, const String& Value) {
  const bool changed = THtNode::SetAttribute(Name, Value);
  if (changed) {
    // Runs only when the stored value really changed. The attribute is interpreted first, so that
    // the pseudo-classes and the style change see its new effect.
    ParseAttribute(Name, Value);
    CalcPseudoClasses();
    StyleChanged(false);
  }
  return changed;
}

void TStyledHTMLNode::SetOuterHTML(const String& Value) {
  // The sheet was built from the old attributes, so it is dropped before the new markup is read.
  ClearSelfStyle();
  // The old attributes go: so do the classes read from them (the new ones, if
  // any, come with the new attributes).
  DropClassHashes();
  THtmlNode::SetOuterHTML(Value);
}

void TStyledHTMLNode::AddClass(const String& CSSClass) {
  const String cls = GetAttribute(u"class");
  // Spaces around both sides make this a whole-word test: "nav" is not found in "navbar". Case
  // counts here, while RemoveClass ignores it.
  if ((u" " + cls + u" ").find(u" " + CSSClass + u" ") != String::npos) return;
  SetStyleClass(cls + u" " + CSSClass);
  StyleChanged(true);
}

void TStyledHTMLNode::RemoveClass(const String& CSSClass) {
  if (!Attributes() || !HasAttribute(u"class")) return;
  TStringList words;
  words.SetDelimiter(u' ');
  words.SetDelimitedText(GetAttribute(u"class"));
  for (Integer i = 0; i < words.Count(); ++i)
    if (SameText(words[i], CSSClass)) {
      // Only the first match goes; the method returns after rebuilding the attribute from the
      // remaining words.
      words.Delete(i);
      String joined;
      for (Integer k = 0; k < words.Count(); ++k) {
        String w = words[k];
        // Splitting the list may have unquoted a word, so one with a space or quote is quoted
        // again, its inner quotes doubled: a"b becomes "a""b".
        if (w.find_first_of(u" \"") != String::npos) w = u"\"" + ReplaceAll(w, u"\"", u"\"\"") + u"\"";
        AppendSeparated(joined, w, u" ");
      }
      SetStyleClass(Trim(joined));
      StyleChanged(true);
      CalcPseudoClasses();
      return;
    }
}

// ---- Counters and text --------------------------------------------------------------

String TStyledHTMLNode::FormatCounter(TListStyleType ListStyle, Integer N) {
  switch (ListStyle) {
    case lstLowerAlpha:
    case lstLowerLatin:
      // 1 becomes 'a' (97) and 26 becomes 'z' (122).
      return String(1, Char(N + 96));
    case lstUpperAlpha:
    case lstUpperLatin:
      return String(1, Char(N + 64));
    case lstLowerRoman:
    case lstUpperRoman: {
      // Must run from large to small, since the loop takes the largest value that still fits. The
      // subtractive pairs are entries of their own, so 1994 comes out as M, CM, XC, IV without
      // special cases. Zero and negative numbers give an empty text.
      static const struct {
        Integer V;
        const char16_t* T;
      } kRoman[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
                    {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
      String r;
      // Huge numbers would make huge texts: the thousands beyond a few are dropped.
      Integer n = N > 100000 ? 100000 : N;
      for (const auto& k : kRoman)
        while (n >= k.V) {
          r += k.T;
          n -= k.V;
        }
      return ListStyle == lstLowerRoman ? LowerCase(r) : r;
    }
    default:
      return IntToStr(N);
  }
}

void TStyledHTMLNode::WriteInnerText(TInnerTextWriter& W) {
  if ((BaseStyle() && BaseStyle()->fDisplay == dsNone) || TagType == htScript || TagType == htStyle || TagType == htComment ||
      TagType == htDirective) {
    W.Hidden(this);
    return;
  }
  if (!BaseStyle() || BaseStyle()->fDisplay != dsListItem) {
    THtmlNode::WriteInnerText(W);
    return;
  }
  // The marker type and the start number come from the list around the item, not from the item
  // itself.
  TStyledHTMLNode* c = Container();
  if (!c) c = AsStyledNode(FParent);
  TListStyleType type = lstDisc;
  if (c && c->BaseStyle())
    if (const PCSSValue v = c->BaseStyle()->FindProp(cspListStyleType, true); v && !v->IsInherit)
      type = TListStyleType(v->Code() & 0xFF);
  if (type == lstNone) {
    THtmlNode::WriteInnerText(W);
    return;
  }
  String marker = u"* ";
  if (type != lstCircle && type != lstDisc && type != lstSquare) {
    Integer start = 1;
    // An absent or unreadable start attribute counts as 1; the reset is there in case the failed
    // conversion wrote to the variable.
    if (c && !c->GetAttribute(u"start").empty() && !TryStrToInt(c->GetAttribute(u"start"), start)) start = 1;
    // Added in 64 bits because a start near the Integer limit plus the index would overflow; the
    // sum is then clamped. With start 5 and index 2 a decimal marker is "7. ".
    const Int64 n = Int64(start) + W.TagIndex(this);
    marker = FormatCounter(type, Integer(std::clamp<Int64>(n, INT32_MIN, INT32_MAX))) + u". ";
  }
  W.BeginItem();
  THtmlNode::WriteInnerText(W);
  W.EndItem(marker);
}

THtmlNode* TStyledHTMLNode::InternalParse(THtmlParser* HP) {
  using namespace std::string_view_literals;
  THtmlNode* r = THtmlNode::InternalParse(HP);
  // Renames a body or html nested in another one, so that selectors and code looking for the real
  // ones do not meet it. A body directly under foreignobject keeps its name, and so does a node
  // without a parent.
  if (FParent) {
    if (Tag() == u"body"sv && FParent->Tag() != u"foreignobject"sv) {
      const THtNode* root = Root();
      if ((root && root->Tag() == u"body"sv) || HasParentTag(u"body")) SetTag(u"xbody");
    } else if (Tag() == u"html"sv && (HasParentTag(u"html") || HasParentTag(u"body"))) {
      SetTag(u"xhtml");
    }
  }
  if (const String& t = Tag(); t.size() >= 2 && t[0] == u'c' && t[1] == u':') {
    // For a tag such as "c:red" this is "red". It is a copy, taken before SetTag replaces the text
    // it comes from.
    const String color = Tag().substr(2);
    ParseAttribute(u"color", color);
    SetTag(u"span");
  }
  return r;
}

// ---- Selector queries ----------------------------------------------------------------

namespace {

// The selectors of a query: parsed as the selector list of one empty rule.
class TJQueryProcessor : public TObject {
 public:
  explicit TJQueryProcessor(const String& Query) {
    // The empty block completes the rule for the parser. If no rule can be read, Section stays
    // null, and Matches must not be called: it uses Section untested.
    TCSSParser p(Query + u"{}", true);
    if (p.ReadSection()) Section = std::move(p.Section);
  }
  std::unique_ptr<TCSSSection> Section;

  bool Matches(TStyledHTMLNode* E) const {
    for (Integer i = 0; i < Section->Selectors->Count(); ++i)
      if (TestElement(E, Section->Selectors->Selector(i))) return true;
    return false;
  }
};

// Document order below N (N itself is not tested); Visit answers False to stop.
bool WalkQuery(THtNode* N, const TJQueryProcessor& Q, const std::function<bool(TStyledHTMLNode*)>& Visit) {
  // An explicit stack: deep trees must not exhaust the call stack.
  auto children = [](THtNode* n) {
    // The children are copied when their level is entered, so siblings added later are not
    // visited. The copies are plain pointers: Visit must not free nodes that are still waiting.
    std::vector<THtNode*> v;
    for (THtNode* c : n->Children()) v.push_back(c);
    return v;
  };
  // Two parallel stacks: at holds, for each open level, the index of the next child to look at.
  // They must grow and shrink together.
  std::vector<std::vector<THtNode*>> levels{children(N)};
  std::vector<size_t> at{0};
  while (!levels.empty()) {
    if (at.back() >= levels.back().size()) {
      levels.pop_back();
      at.pop_back();
      continue;
    }
    // The index moves on before the descent, so the walk resumes at the next sibling once the
    // level below is finished.
    THtNode* c = levels.back()[at.back()++];
    if (TStyledHTMLNode* s = AsStyledNode(c); s && !c->Tag().empty() && Q.Matches(s))
      if (!Visit(s)) return false;
    // Descending after the visit puts a parent before its children. Nodes that do not match, or
    // have no tag, are still searched below.
    if (c->HasChildList()) {
      levels.push_back(children(c));
      at.push_back(0);
    }
  }
  return true;
}

}  // namespace

THtNodeList* TStyledHTMLNode::GetJQueryList(const String& Query, bool FirstOnly) {
  // The caller owns the returned list. It is never null; a query that cannot be read gives an
  // empty one.
  auto* list = new THtNodeList(false, false);
  TJQueryProcessor q(Query);
  if (q.Section)
    WalkQuery(this, q, [&](TStyledHTMLNode* e) {
      list->Add(e);
      return !FirstOnly;
    });
  return list;
}

IPtr<THtNodeList> TStyledHTMLNode::JQuery(const String& Query, bool FirstOnly) {
  IPtr<THtNodeList> list = THtNodeList::NewQuery();
  TJQueryProcessor q(Query);
  if (q.Section)
    WalkQuery(this, q, [&](TStyledHTMLNode* e) {
      list->Add(e);
      return !FirstOnly;
    });
  return list;
}

void TStyledHTMLNode::JQuery(const String& Query, const std::function<void(THtNode*, bool&)>& Proc) {
  TJQueryProcessor q(Query);
  if (!q.Section) return;
  WalkQuery(this, q, [&](TStyledHTMLNode* e) {
    // Proc ends the walk by setting its second argument to false; left alone, the walk goes on.
    bool more = true;
    Proc(e, more);
    return more;
  });
}
