// Generated content (the content property of ::before, ::after and ::marker boxes,
// and its text form) and the HTML export of a selection.
#include <algorithm>

#include "core/faststring.h"
#include "core/serialize.h"
#include "core/textutils.h"
#include "render/document.h"

namespace {

// Hyphens are dropped and the rest is matched against the enumerator names without their first
// three letters, so "upper-roman" becomes "upperroman" and meets the tail of lstUpperRoman. This
// relies on each name in the range having a three-letter prefix. A keyword that matches none gives
// lstDecimal.
TListStyleType ListStyleOf(StringView Keyword) {
  String k;
  for (Char c : Keyword)
    if (c != u'-') k += c;
  k = Trim(k);
  for (Integer i = 0; i <= Integer(lstUpperRoman); ++i) {
    const String name = EnumName(TListStyleType(i));
    if (SameText(StringView(name).substr(3), k)) return TListStyleType(i);
  }
  return lstDecimal;
}

const TCSSCounter* FindCounter(const TStyledHTMLNode* N, StringView Name) {
  for (const TCSSCounter& c : N->Counters())
    if (c.Name == Name) return &c;
  return nullptr;
}

// The next node of the counter walk: the previous sibling, else the parent.
const TStyledHTMLNode* CounterStep(const TStyledHTMLNode* N) {
  // Siblings without a styled node are passed over. As earlier siblings come before the parent, a
  // counter on a nearer sibling hides one of the same name on an ancestor.
  for (THtNode* s = N->PreviousSibling(); s; s = s->PreviousSibling())
    if (const TStyledHTMLNode* st = AsStyledNode(s)) return st;
  return AsStyledNode(N->Parent());
}

Integer Saturate(Int64 V) { return Integer(std::clamp<Int64>(V, INT32_MIN, INT32_MAX)); }

}  // namespace

// Gives 1 for a null node, an empty attribute, a lone sign or any non-digit, so "5a" counts as 1
// while "-3" gives -3.
Int64 ListStartValue(const TStyledHTMLNode* C) {
  if (!C) return 1;
  const String s = Trim(C->GetAttribute(u"start"));
  if (s.empty()) return 1;
  size_t i = 0;
  bool neg = false;
  if (s[0] == u'-' || s[0] == u'+') {
    neg = s[0] == u'-';
    i = 1;
  }
  if (i >= s.size()) return 1;
  Int64 v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return 1;
    // Capping after each digit keeps v * 10 well inside 64 bits however long the attribute is.
    v = std::min<Int64>(v * 10 + (s[i] - u'0'), INT32_MAX);
  }
  return neg ? -v : v;
}

// Reads the content property from X's style, but attributes and counters from this element and its
// surroundings. Without the property X keeps the content it had.
void TElement::EvaluateContentOf(TElement* X) {
  const TBaseElementStyle* XS = X->BaseStyle();
  const TCSSValue* v = XS ? XS->GetProp(cspContent) : nullptr;
  if (!v) return;
  const TCSSTokens& t = v->Tokens;
  const size_t n = t.size();
  String text;
  // Past the closing parenthesis of the function at I (nested ones counted). The
  // compiled tokens may or may not hold the opening parenthesis after a name.
  const auto opens = [&](size_t K) {
    // A name followed by its own parenthesis token must not count as well, or one function would
    // raise the depth by two and its single closing parenthesis would not end it.
    return t[K].CType == ctOpenPar || (t[K].CType == ctFunction && !(K + 1 < n && t[K + 1].CType == ctOpenPar));
  };
  const auto skipFunction = [&](size_t I) {
    Integer depth = 0;
    for (size_t k = I; k < n; ++k) {
      if (opens(k)) ++depth;
      if (t[k].CType == ctClosePar && --depth <= 0) return k + 1;
    }
    // An unclosed function runs to the end of the tokens.
    return n;
  };
  const auto argText = [&](size_t K, size_t End) { return K < End ? t[K].Name : String(); };
  for (size_t i = 0; i < n;) {
    const TCSSToken& tk = t[i];
    if (tk.CType == ctIdent) {
      if (SameText(tk.Name, u"none"))
        text.clear();
      else
        text += tk.Name;
      ++i;
      continue;
    }
    // A url() gives its address, so that a data:image URL makes an image box.
    if (tk.CType == ctString || tk.CType == ctURI) {
      text += tk.Name;
      ++i;
      continue;
    }
    if (tk.CType != ctFunction) {
      ++i;
      continue;
    }
    const size_t end = skipFunction(i);
    // Leaves the closing parenthesis out of the arguments; an unclosed function has none to leave
    // out.
    const size_t argEnd = end > i + 1 && end <= n && t[end - 1].CType == ctClosePar ? end - 1 : end;
    const String fn = LowerCase(tk.Name);
    const size_t argStart = i + 1 < n && t[i + 1].CType == ctOpenPar ? i + 2 : i + 1;
    const String name = argText(argStart, argEnd);
    // The argument after the first comma, when there is one.
    String second;
    for (size_t k = argStart; k < argEnd; ++k)
      if (t[k].CType == ctComma) {
        second = argText(k + 1, argEnd);
        break;
      }
    if (fn == u"attr") {
      if (Attributes() && !name.empty()) text += GetAttribute(name);
    } else if (fn == u"counter") {
      const TListStyleType style = second.empty() ? lstDecimal : ListStyleOf(second);
      if (SameText(name, u"page")) {
        text += IntToStr(Document() ? Saturate(Int64(Document()->Page) + 1) : 1);
      } else if (SameText(name, u"pagecount")) {
        text += u"$$|$#";
      } else if (name == u"list-item") {
        const TStyledHTMLNode* c = Container();
        // The list's start value is wanted, so the parent stands in when there is no container or
        // the element is its own.
        if (!c || c == this) c = AsStyledNode(FParent);
        text += FormatCounter(style, Saturate(ListStartValue(c) + TagIndex()));
      } else if (!name.empty()) {
        for (const TStyledHTMLNode* e = this; e; e = CounterStep(e))
          if (const TCSSCounter* c = FindCounter(e, name)) {
            text += FormatCounter(style, c->Value);
            break;
          }
      }
    } else if (fn == u"counters" && !name.empty()) {
      String built;
      for (const TStyledHTMLNode* e = this; e;) {
        if (const TCSSCounter* c = FindCounter(e, name)) {
          // The walk goes outwards and each value is put in front, so the outermost comes first: 3
          // found here, then 2 further out, with "." as separator, give "2.3".
          built = built.empty() ? IntToStr(c->Value) : IntToStr(c->Value) + second + built;
          // After a match the walk goes straight to the parent, so earlier siblings on the same
          // level add no further value. Without a match it still looks through them.
          e = AsStyledNode(e->Parent());
        } else {
          e = CounterStep(e);
        }
      }
      text += built;
    }
    // Jumps over the whole function, nested ones included, so arguments are never read as content
    // of their own and unknown functions add nothing.
    i = end;
  }
  X->SetContent(text);
}

// Works on the text form, where only a function at the very start is evaluated, apart from the
// page counters, which are replaced anywhere. Named counters are looked up on this element and its
// ancestors, not on siblings.
String TElement::EvaluateContent(const String& Value) {
  String r = Value;
  if (r == u"none") return r;
  if (r.starts_with(u"attr(")) {
    const size_t close = r.find(u')');
    const String name = r.substr(5, close == String::npos ? String::npos : close - 5);
    TElement* p = GetParent();
    return p && p->Attributes() ? p->GetAttribute(name) : String();
  }
  const String page = IntToStr(Document() ? Saturate(Int64(Document()->Page) + 1) : 1);
  // Must come before the prefix test below, or a leading counter(page) would be looked up as a
  // named counter.
  r = ReplaceAll(r, u"counter(page)", page);
  r = ReplaceAll(r, u"counter(pagecount)", u"$$|$#");
  const bool single = r.starts_with(u"counter("), multi = r.starts_with(u"counters(");
  if (!single && !multi) return r;
  const size_t open = single ? 8 : 9;
  const size_t close = r.find(u')', open);
  const String arg = r.substr(open, close == String::npos ? String::npos : close - open);
  // Keeps what follows the function, so "counter(a)x" with a at 4 gives "4x". The argument has to
  // be taken out of r before this.
  r = close == String::npos ? String() : r.substr(close + 1);
  const size_t comma = arg.find(u',');
  if (single) {
    const String name = Trim(arg.substr(0, comma));
    const TListStyleType style = comma == String::npos ? lstDecimal : ListStyleOf(arg.substr(comma + 1));
    for (const TStyledHTMLNode* e = this; e; e = AsStyledNode(e->Parent()))
      if (const TCSSCounter* c = FindCounter(e, name)) return FormatCounter(style, c->Value) + r;
    return r;
  }
  const String name = arg.substr(0, comma);
  const String sep = comma == String::npos ? String() : arg.substr(comma + 1);
  for (const TStyledHTMLNode* e = this; e; e = AsStyledNode(e->Parent()))
    for (const TCSSCounter& c : e->Counters())
      if (c.Name == name) r = IntToStr(c.Value) + sep + r;
  return r;
}

// ---- Selection export ------------------------------------------------------------------------

namespace {

bool IsInlineDisplay(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

bool TagIn(const TElement* E, std::initializer_list<StringView> Tags) {
  for (StringView t : Tags)
    if (E->Tag() == t) return true;
  return false;
}

// True for E itself as well as its descendants; a null N gives false, so a missing selection end
// can be passed in.
bool Inside(const TElement* N, const TElement* E) { return N && (N == E || N->HasAsParent(E)); }


}  // namespace

// Document and Selection are used unchecked here; FastInnerHTML tests both before it calls this.
// The rules build on one another, and rule 4 overrides the earlier ones by returning at once.
bool TElement::SelectionKeepsTag() {
  TDocSelection* Sel = Document()->Selection.get();
  TElement* S = Sel->RealStartElement;
  TElement* T = Sel->RealEndElement;
  const TBaseElementStyle* st = BaseStyle();
  const TDisplayStyle d = st ? st->fDisplay : dsInline;
  // 1.
  bool keep = (IsInlineDisplay(d) || !TagIn(this, {u"p", u"div", u"td", u"th", u"tr"})) && S && S->Parent() == this;
  // 2.
  if (TagIn(this, {u"p", u"li", u"blockquote"})) {
    // With both ends in one container, a paragraph only partly selected does not gain its tag from
    // this rule. Ends in different containers, or a missing end, keep it.
    if (S && T && S->Container() == T->Container())
      keep = keep || Sel->FullSelected(this);
    else
      keep = true;
  }
  // 3.
  if (Tag() == u"table" && Sel->CellMode) keep = Inside(S, this) || keep || Inside(T, this);
  // 4. A selection that ends at the element's very beginning takes nothing of it.
  if ((d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex) &&
      !Sel->CellMode && T) {
    TElement* N = NextLineElement();
    if (N && Inside(N, this) && N->Index >= T->Index && Sel->RealEndPos <= 1 && !N->IsReplacedElement())
      return false;
  }
  // 6.
  if (Tag() == u"col") keep = keep || Sel->CellMode;
  return keep;
}

// Outside selection output the base class does the writing. Otherwise elements the selection does
// not touch are left out along with their content.
void TElement::FastInnerHTML(TFastString& FS) {
  if (!Document() || !Document()->FSelectionOutput || !Document()->Selection) {
    THtmlNode::FastInnerHTML(FS);
    return;
  }
  TDocSelection* Sel = Document()->Selection.get();
  if (!Sel->PartiallyInSelection(this)) return;
  if (IsText() || (Tag().empty() && TagType == htString)) {
    if (Flags.Contains(efLineBreak))
      FS.Add(u"<br/>");
    else
      FS.Add(SelectedHTMLText());
    return;
  }
  // Rule 4 writes nothing at all; the other rules decide the tag.
  TElement* T = Sel->RealEndElement;
  const TBaseElementStyle* st = BaseStyle();
  const TDisplayStyle d = st ? st->fDisplay : dsInline;
  // Repeats the test of rule 4, because a false from SelectionKeepsTag only drops the tag and the
  // children would still be written. The two conditions have to change together.
  if ((d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex) &&
      !Sel->CellMode && T) {
    TElement* N = NextLineElement();
    if (N && Inside(N, this) && N->Index >= T->Index && Sel->RealEndPos <= 1 && !N->IsReplacedElement()) return;
  }
  const bool keep = SelectionKeepsTag();
  // A tag not kept by the rules is still written when its element is wholly selected, except for
  // the body, or when it is one of these inline tags, so that partly selected text keeps its
  // formatting.
  if (!keep && (!Sel->FullSelected(this) || Document()->BodyElement == this) &&
      !TagIn(this, {u"span", u"b", u"i", u"u", u"s"})) {
    // Only the children are written, each deciding about its own tag in turn.
    for (THtNode* c : Children())
      if (THtmlNode* h = AsHtmlNode(c)) h->FastInnerHTML(FS);
    return;
  }
  THtmlNode::FastInnerHTML(FS);
}

// Encoding keeps characters such as < in the text from being read as markup in the exported HTML.
String TElement::SelectedHTMLText() { return EncodeHTMLText(Content()); }
