// HTML tree building: a recursive descent in which every open element parses its
// own content, with the repairs of malformed markup built into the descent.
#include <algorithm>
#include <vector>

#include "core/attributes.h"
#include "core/htmlnode.h"
#include "core/htmlparser.h"
#include "core/nodelist.h"
#include "core/taggroups.h"
#include "core/textutils.h"
#include "rtl/codepages.h"

using namespace std::string_view_literals;

namespace {

// Reopened after a mis-nested end tag closed them.
const TTagGroup& FormattingTags() {
  static const TTagGroup g{u"a",      u"b",     u"big",    u"code",   u"em", u"font", u"i",
                           u"nobr",   u"s",     u"small",  u"strike", u"strong", u"tt", u"u"};
  return g;
}

// Tags that do not end the head.
const TTagGroup& HeadTags() {
  static const TTagGroup g{u"base",  u"basefont", u"bgsound", u"link",    u"meta",
                           u"script", u"style",   u"title",   u"noscript"};
  return g;
}

const TTagGroup& ParagraphClosers() {
  static const TTagGroup g{u"address", u"article", u"aside", u"blockquote", u"center", u"details",
                           u"dir",     u"div",     u"dl",    u"fieldset",   u"figcaption", u"figure",
                           u"footer",  u"header",  u"hgroup", u"menu",      u"nav",    u"ol",
                           u"p",       u"pre",     u"section", u"summary",  u"ul",     u"h1",
                           u"h2",      u"h3",      u"h4",    u"h5",         u"h6"};
  return g;
}

// Row content that leaves the table open.
const TTagGroup& RowContent() {
  static const TTagGroup g{u"tr", u"tbody", u"thead", u"tfoot", u"caption", u"td", u"th", u"font"};
  return g;
}

// Every walk up the open elements asks these two: a first-letter test keeps the
// walk cheap.
inline bool IsTableBoundary(const String& tag) {
  return !tag.empty() && tag[0] == 't' &&
         (tag == u"td"_tag || tag == u"th"_tag || tag == u"tr"_tag || tag == u"table"_tag || tag == u"tbody"_tag || tag == u"thead"_tag);
}

inline bool IsTableStructureEnd(const String& tag) {
  return !tag.empty() && tag[0] == 't' && (tag == u"table"_tag || tag == u"tr"_tag || tag == u"td"_tag || tag == u"th"_tag);
}

inline bool TagIn(const String& tag, std::initializer_list<StringView> tags) {
  for (StringView t : tags)
    if (SameTag(tag, t)) return true;
  return false;
}

// In a row, these end the table; any other element that is not row content is
// placed before the table while the table stays open.
inline bool ClosesTableFromRow(const String& tag) {
  return TagIn(tag, {u"table", u"body", u"html", u"head", u"frameset"});
}

inline bool IsTableSection(const String& tag) { return TagIn(tag, {u"thead", u"tbody", u"tfoot", u"table"}); }

// The elements whose content drops a newline right after the start tag. Every
// text asks of its parent: the length rules out nearly all at once.
inline bool DropsFirstNewline(const String& tag) {
  switch (tag.size()) {
    case 3: return tag == u"pre"_tag;
    case 7: return tag == u"listing"_tag;
    case 8: return tag == u"textarea"_tag;
    default: return false;
  }
}


inline THtNode* NodeOf(TObject* o) { return static_cast<THtNode*>(o); }

}  // namespace

// ---- The two searches ----------------------------------------------------------------

THtNode* THtmlNode::FindChildUnder(std::initializer_list<StringView> Tags, THtNode* StopNode) {
  THtNode* prev = nullptr;
  for (THtNode* n = this; n && n != n->Parent() && n != StopNode; n = n->Parent()) {
    if (TagIn(n->Tag(), Tags)) return prev;
    prev = n;
  }
  return nullptr;
}

THtNode* THtmlNode::FindOpenAncestor(std::initializer_list<StringView> Tags, THtNode* StopNode,
                                     bool NoTableBoundary) {
  for (THtNode* n = this; n && n != n->Parent() && n != StopNode; n = n->Parent()) {
    if (!NoTableBoundary && IsTableBoundary(n->Tag())) return nullptr;
    if (TagIn(n->Tag(), Tags)) return n;
  }
  return nullptr;
}

THtNode* THtmlNode::FindParentToClose(const String& ATag, THtNode* StopNode, const THtOpenScope& Open) {
  if (Tag() == u"tr"_tag && !RowContent().Has(ATag)) return FindOpenAncestor({u"table"}, StopNode, true);
  if (!ATag.empty() && ATag[0] == 't') {
    if (ATag == u"thead"_tag || ATag == u"tbody"_tag) return FindChildUnder({u"table"}, StopNode);
    if (ATag == u"tr"_tag) {
      THtNode* r = FindChildUnder({u"thead", u"tbody", u"tfoot", u"table"}, StopNode);
      if (!r && !IsTableSection(Tag())) r = FindOpenAncestor({u"tr"}, StopNode, true);
      return r;
    }
    if (ATag == u"td"_tag || ATag == u"th"_tag) return FindChildUnder({u"tr"}, StopNode);
    if (ATag == u"table"_tag) return Tag() == u"table"_tag && this != StopNode ? this : nullptr;
    return nullptr;
  }
  // Every start tag asks: the length picks the few names to compare.
  switch (ATag.size()) {
    case 1:
      if (ATag[0] == 'a') return Open.A;
      break;
    case 2:
      if (ATag == u"li"_tag) return FindChildUnder({u"ul", u"ol"}, StopNode);
      if (ATag == u"dt"_tag) return FindChildUnder({u"dl"}, StopNode);
      if (ATag == u"dd"_tag) {
        // Directly in a list (a dl nested in a dd included) nothing closes.
        if (Tag() == u"dl"_tag) return nullptr;
        THtNode* r = FindChildUnder({u"dl"}, StopNode);
        return r ? r : FindOpenAncestor({u"dd"}, StopNode, false);
      }
      break;
    case 4:
      if (ATag == u"body"_tag) return FindOpenAncestor({u"head"}, StopNode, false);
      break;
  }
  if (Tag() == u"head"_tag && !HeadTags().Has(ATag)) return FindOpenAncestor({u"head"}, StopNode, false);
  return Open.P && ParagraphClosers().Has(ATag) ? Open.P : nullptr;
}

namespace {

// The open a and p of N: found by walking up for the first node the builder
// descends into, taken over from the parent's answers for the others.
THtOpenScope OpenScopeOf(THtmlNode* N, const THtOpenScope* Parent, THtNode* StopNode) {
  THtOpenScope s;
  s.Node = N;
  if (!Parent || Parent->Node != N->Parent()) {
    s.A = N->FindOpenAncestor({u"a"}, StopNode, false);
    s.P = N->FindOpenAncestor({u"p"}, StopNode, false);
    return s;
  }
  // The walk of FindOpenAncestor, one step of it.
  const String& tag = N->Tag();
  if (N == StopNode || N == N->Parent() || IsTableBoundary(tag)) return s;
  s.A = tag == u"a"_tag ? N : Parent->A;
  s.P = tag == u"p"_tag ? N : Parent->P;
  return s;
}

}  // namespace

// ---- The descent ----------------------------------------------------------------------

void THtmlNode::AfterParse() {}

void THtmlNode::ParseAttributes(THtmlParser* HP) {
  if (HP->Attributes) AdoptAttributes(std::move(HP->Attributes));
}

void THtmlNode::ParseAttributes(const String& s) {
  THtmlParser hp(u"<x " + s + u"/>", false);
  if (hp.NextItem()) ParseAttributes(&hp);
}

// A node the parse is done with gets no more children from it: its child list
// gives back spare room, and a list of one child gives way to the child itself.
// The node the parse started from keeps its list as it is (its caller may hold it).
void THtmlNode::FinishParsedNode(THtmlParser* HP) {
  if (!HasChildList()) return;
  if (HP->FStackLevel > 1) {
    PackChildList();
  } else if (auto* l = const_cast<THtNodeList*>(HeldChildList()); l && l->Capacity() > l->Count()) {
    l->SetCapacity(l->Count());
  }
}

THtmlNode* THtmlNode::InternalParse(THtmlParser* HP) {
  ++HP->FStackLevel;
  if (!HP->RepeatCurrent) {
    if (!HP->Tag.empty() && Tag().empty()) SetTag(HP->TagName());
    TagType = HP->TagType;
    ParseAttributes(HP);
    if (HP->TagClosed) return nullptr;
  }
  const THtOpenScope open = OpenScopeOf(this, HP->FParentScope, HP->Root);
  THtObjectList& stack = *HP->IncorrectStack;
  THtmlNode* result = nullptr;
  // Parses a child (or grandchild); true when this node must end with `result`
  // as well. Only a close of this node or of an ancestor travels further up: a
  // cell made inside an automatic row may answer itself or its row, which this
  // level takes over like any other held-back item.
  auto nested = [&](THtmlNode* child) {
    HP->FParentScope = &open;
    THtmlNode* r = child->InternalParse(HP);
    HP->FParentScope = nullptr;
    --HP->FStackLevel;
    if (r && (r == this || HasAsParent(r))) {
      result = r;
      return true;
    }
    return false;
  };
  auto classFor = [&](const String& tag) { return GetElementClass(tag, HP->GlobalRoot); };
  auto makeChild = [&](THtNode* owner, const String& tag) -> THtmlNode* {
    THtNode* c = owner->CreateChild(classFor(tag));
    THtmlNode* h = AsHtmlNode(c);
    if (!h) {
      // A registry that answers a class outside the HTML family cannot take part
      // in the descent: the node is dropped and a plain HTML node stands in.
      owner->DeleteChild(c);
      h = static_cast<THtmlNode*>(owner->CreateChild(NodeClassOf<THtmlNode>()));
    }
    return h;
  };

  while (HP->NextItem()) {
    // An end tag "br" is read as a line break, as browsers read it.
    if (HP->IsCloseTag && HP->Tag == u"br"_tag && !HP->XMLMode) HP->IsCloseTag = false;
    // ---- End tags
    if (HP->IsCloseTag) {
      const String& x = HP->Tag;
      if (SameTag(x, Tag())) {
        for (Integer i = stack.Count() - 1; i >= 0; --i)
          if (NodeOf(static_cast<TObject*>(stack.Items(i)))->HasAsParent(this)) stack.Delete(i);
        break;
      }
      for (Integer i = stack.Count() - 1; i >= 0; --i)
        if (SameTag(NodeOf(static_cast<TObject*>(stack.Items(i)))->Tag(), x)) stack.Delete(i);
      const Integer saved = stack.Count();
      const bool structural = IsTableStructureEnd(x);
      const bool rowish = x == u"tr"_tag || x == u"td"_tag || x == u"th"_tag || x == u"p"_tag;
      THtNode* w = this;
      THtNode* found = nullptr;
      while (w) {
        const String& wt = w->Tag();
        if (rowish && wt == u"table"_tag) break;
        if (!structural && IsTableStructureEnd(wt)) break;
        if ((x == u"span"_tag && wt == u"div"_tag) || wt == u"body"_tag || wt == u"html"_tag) break;
        if (x == u"table"_tag) {
          if (w->Tag() == u"tr"_tag && w->Parent()) w = w->Parent();
          if (w->Tag() == u"tbody"_tag && w->Parent()) w = w->Parent();
        }
        if (SameTag(w->Tag(), x)) {
          found = w;
          break;
        }
        if (FormattingTags().Has(w->Tag())) stack.Add(static_cast<TObject*>(w));
        w = w->Parent();
      }
      if (found) {
        result = AsHtmlNode(found);
        if (result) break;
      }
      stack.SetCount(saved);
      continue;
    }

    // ---- Reopening formatting elements cut off by a mis-nested end tag
    if (stack.Count() > 0) {
      HP->RepeatCurrent = true;
      THtNode* e = NodeOf(static_cast<TObject*>(stack.Items(stack.Count() - 1)));
      stack.Delete(stack.Count() - 1);
      THtmlNode* c = makeChild(this, e->Tag());
      c->SetTag(e->TagName());
      c->CopyAttributesFrom(e);
      if (nested(c)) break;
      continue;
    }

    switch (HP->TagType) {
      case htScript:
      case htStyle: {
        THtmlNode* c = makeChild(this, HP->Tag);
        c->SetTag(HP->TagName());
        c->TagType = HP->TagType;
        c->StoreContent(HP->Value);
        c->ParseAttributes(HP);
        continue;
      }
      case htComment:
      case htDirective: {
        const String tag = HP->TagType == htComment ? u"!" : u"?";
        THtmlNode* c = makeChild(this, tag);
        c->TagType = HP->TagType;
        c->StoreContent(HP->Value);
        c->SetTag(tag);
        c->ParseAttributes(HP);
        continue;
      }
      case htCData: {
        THtmlNode* c = makeChild(this, u"!");
        c->TagType = htCData;
        c->StoreContent(HP->Value);
        continue;
      }
      case htIdent:
      case htString:
        break;
      default:
        continue;
    }

    // ---- Start tags and text
    const String& tag = HP->Tag;
    if (!tag.empty()) {
      if (VoidTags().Has(tag)) {
        HP->TagClosed = true;
      } else {
        const String& myTag = Tag();
        const bool inTable = myTag == u"table"_tag || myTag == u"thead"_tag || myTag == u"tbody"_tag;
        if (inTable && (tag == u"td"_tag || tag == u"th"_tag)) {
          THtmlNode* row = makeChild(this, u"tr");
          row->SetTag(u"tr");
          HP->RepeatCurrent = true;
          if (nested(row)) break;
          continue;
        }
        if (inTable && tag == u"p"_tag) {
          THtmlNode* row = makeChild(this, u"tr");
          row->SetTag(u"tr");
          THtmlNode* cell = makeChild(row, u"td");
          cell->SetTag(u"td");
          HP->RepeatCurrent = true;
          if (nested(cell)) break;
          continue;
        }
        THtNode* close = nullptr;
        if (tag == u"td"_tag || tag == u"th"_tag) {
          close = FindChildUnder({u"tr"}, HP->Root);
        } else if (tag == u"tr"_tag && myTag == u"tr"_tag) {
          close = FindOpenAncestor({u"tr"}, HP->Root, true);
        } else if (myTag == u"tr"_tag && TagIn(tag, {u"p", u"span", u"ul", u"div"})) {
          THtmlNode* cell = nullptr;
          for (Integer i = GetCount() - 1; i >= 0 && !cell; --i)
            if (THtNode* c = GetNode(i); c->Tag() == u"td"_tag || c->Tag() == u"th"_tag) cell = AsHtmlNode(c);
          if (cell) {
            HP->RepeatCurrent = true;
            if (nested(cell)) break;
            continue;
          }
        } else if (myTag != u"tr"_tag || RowContent().Has(tag) || ClosesTableFromRow(tag)) {
          close = FindParentToClose(tag, HP->Root, open);
        }
        // Past the depth limit every start tag first closes the innermost parent,
        // so the tree stays shallow however deep the markup nests.
        if (!close && HP->FStackLevel > 256) close = FParent;
        if (close) {
          HP->RepeatCurrent = true;
          FinishParsedNode(HP);
          return AsHtmlNode(close);
        }
      }
    }

    // A newline right after the start tag of pre, listing or textarea is no
    // content: markup writes it to put the text on a line of its own.
    String text;
    if (tag.empty() && DropsFirstNewline(Tag()) && GetCount() == 0 &&
        (StrStartsWith(HP->Value, u"\n") || StrStartsWith(HP->Value, u"\r"))) {
      const StringView v = HP->Value;
      text = v.substr(v.starts_with(u"\r\n") ? 2 : 1);
      if (text.empty()) continue;
    }
    // Creation. A void element or "/>" tag met directly in a table body goes
    // before the table.
    THtmlNode* child;
    THtNode* g = FParent ? FParent->Parent() : nullptr;
    if (HP->TagClosed && !tag.empty() && Tag() == u"tbody"_tag && tag != u"tr"_tag && g) {
      child = makeChild(g, tag);
      THtNodeList* l = g->ChildNodeList();
      if (l->Count() >= 2) l->Move(l->Count() - 1, l->Count() - 2);
    } else {
      child = makeChild(this, tag);
    }
    if (tag.empty()) {
      child->TagType = HP->TagType;
      child->SetContent(text.empty() ? HP->Value : text);
    } else {
      child->SetTag(HP->TagName());
      // An element that is not row content goes before the table. It is parsed
      // in the row, so that a cell, a row or a table end tag still ends it there,
      // and moved once done.
      THtNode* table = nullptr;
      if (Tag() == u"tr"_tag && !HP->TagClosed && !RowContent().Has(tag) && !TagIn(tag, {u"p", u"span", u"ul", u"div"}))
        if (table = FindOpenAncestor({u"table"}, HP->Root, true); table && !table->Parent()) table = nullptr;
      const bool ended = nested(child);
      if (table) {
        ChildNodeList()->Extract(child);
        THtNode* host = table->Parent();
        host->GetNodes()->Insert(table->NodeIndex(), child);
        child->SetParent(host);
      }
      if (ended) break;
    }
  }
  FinishParsedNode(HP);
  AfterParse();
  return result;
}

// ---- Entry points ---------------------------------------------------------------------

namespace {

THtmlNode* HtmlRootOf(THtNode* n) { return AsHtmlNode(n->Root()); }

}  // namespace

void THtmlNode::Parse(const String& HTML, bool AIgnoreMetaEncoding) {
  if (HasChildList()) ChildNodeList()->Clear();
  THtmlParser hp(HTML, false);
  hp.GlobalRoot = HtmlRootOf(this);
  hp.BuildRoot = this;
  hp.IgnoreMetaEncoding = AIgnoreMetaEncoding;
  InternalParse(&hp);
  if (!FParent) {
    // Blanks at the start of a document never make a node (the tokenizer skips
    // them); those after a leading declaration go the same way, so that written
    // markup parses back to the same tree.
    while (GetCount() > 0 && GetNode(0)->Tag().empty() && GetNode(0)->TagType == htString &&
           IsBlank(GetNode(0)->Content()))
      ChildNodeList()->Delete(0);
    if (!NodebyName(u"body") && !NodebyName(u"html")) SetTag(u"body");
  }
}

void THtmlNode::SetInnerHTML(const String& s) {
  if (HasChildList()) ChildNodeList()->Clear();
  THtmlNode* tmp = AsHtmlNode(AddChild(GetElementClass(u"div", nullptr)));
  if (!tmp) {
    DeleteChild(GetNode(0));
    tmp = static_cast<THtmlNode*>(AddChild(NodeClassOf<THtmlNode>()));
  }
  THtmlParser hp(u"<div>" + s + u"</div>", false);
  hp.Root = tmp;
  THtmlNode* root = HtmlRootOf(this);
  hp.GlobalRoot = root;
  if (root && !root->IgnoreTagCase()) hp.SetCaseSensitive(true);
  if (hp.NextItem()) tmp->InternalParse(&hp);
  tmp->MoveChildrentoParent(true);
  DeleteChild(tmp);
}

void THtmlNode::SetOuterHTML(const String& s) {
  if (HasChildList()) {
    // The children go, and a plain empty list takes the old one's place.
    ChildNodeList()->Clear();
    AdoptChildList(new THtNodeList(true, false));
  }
  AdoptAttributes(nullptr);
  THtmlParser hp(s, false);
  hp.Root = this;
  hp.GlobalRoot = HtmlRootOf(this);
  if (!hp.NextItem()) return;
  while (hp.TagType == htCustom) {
    if (!hp.NextItem()) return;
    if ((hp.TagType == htSpace || (hp.TagType == htString && IsBlank(hp.Value))) && !hp.NextItem()) return;
  }
  SetTag(String());
  InternalParse(&hp);
}

THtmlNode* THtmlNode::AddHTML(const String& HTML) {
  THtmlNode* tmp = AsHtmlNode(AddChild(GetElementClass(u"div", nullptr)));
  if (!tmp) {
    DeleteChild(LastChild());
    tmp = static_cast<THtmlNode*>(AddChild(NodeClassOf<THtmlNode>()));
  }
  tmp->Parse(HTML);
  THtmlNode* first = tmp->GetCount() > 0 ? AsHtmlNode(tmp->GetNode(0)) : nullptr;
  tmp->MoveChildrentoParent(true);
  DeleteChild(tmp);
  return first;
}

// ---- Mid-parse encoding switch ------------------------------------------------------

namespace {

String RecodeText(const String& S, THtmlEncoding Encoding, Cardinal CodePage) {
  if (S.empty() || (Encoding != heUTF8 && (Encoding != heANSI || CodePage == 0))) return S;
  auto decode = [&](std::string_view b) {
    return Encoding == heUTF8 ? UTF8ToString(b) : CodePageToString(b, CodePage);
  };
  const RawByteString bytes = StringToAnsi(S);
  auto fromByte = [&](size_t i) { return bytes[i] != '?' || S[i] == '?'; };
  bool whole = bytes.size() == S.size();
  for (size_t i = 0; whole && i < S.size(); ++i) whole = fromByte(i);
  if (whole) return decode(bytes);
  // Characters the ANSI code page lacks came from character references, not
  // from bytes: they stay, and only the runs between them are decoded.
  String r;
  size_t run = 0;
  auto flush = [&](size_t end) {
    if (end > run) r += decode(StringToAnsi(StringView(S).substr(run, end - run)));
  };
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (c == '?' || StringToAnsi(StringView(&S[i], 1)) != "?") continue;
    flush(i);
    r.push_back(c);
    run = i + 1;
  }
  flush(S.size());
  return r;
}

}  // namespace

void THtmlNode::RecodeSubtree(THtmlEncoding Encoding, Cardinal CodePage) {
  if (Encoding != heUTF8 && (Encoding != heANSI || CodePage == 0)) return;
  // Walked with an explicit stack: parsed trees are shallow, but a tree built by
  // hand need not be.
  std::vector<THtNode*> stack{this};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (!n->Content().empty()) n->SetContent(RecodeText(n->Content(), Encoding, CodePage));
    if (THtAttributes* a = n->Attributes())
      for (Integer i = 0; i < a->Count; ++i) a->SetValue(i, RecodeText(a->GetValue(i), Encoding, CodePage));
    const size_t at = stack.size();
    for (THtNode* c : n->Children()) stack.push_back(c);
    std::reverse(stack.begin() + std::ptrdiff_t(at), stack.end());
  }
}
