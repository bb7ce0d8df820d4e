/*
 * Turns a template text into a tree of items, then writes that tree out against XML nodes. The
 * constructor has the tokenizer cut the text into text runs, verbatim blocks and placeholders, and
 * a section item keeps pulling tokens until its end placeholder. Render walks the tree into one
 * buffer and asks the template for values and section nodes. The state shared on the way is the
 * template's Context: a section may save it on Stack and work on a copy, which is how ".." reaches
 * outer nodes. Variables are bare pointers, so set them before Render and keep their nodes alive
 * through it.
 */
#include "reports/httemplate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/datemask.h"
#include "core/faststring.h"
#include "core/markupescape.h"
#include "core/nodelist.h"
#include "core/numutils.h"
#include "rtl/codepages.h"
#include "rtl/datetime.h"
#include "rtl/floattext.h"
#include "rtl/lists.h"

VM_IMPLEMENT_CLASS(EHtTemplate)
VM_IMPLEMENT_CLASS(THtContext)
VM_IMPLEMENT_CLASS(THtContextStack)
VM_IMPLEMENT_CLASS(THtTemplateTokenizer)
VM_IMPLEMENT_CLASS(THtTemplate)

namespace {

bool StartsWithText(StringView s, StringView prefix) { return s.substr(0, prefix.size()) == prefix; }

// ---- The template functions -------------------------------------------------

String TplUpper(const String& t) { return AnsiUpperCase(t); }
String TplLower(const String& t) { return AnsiLowerCase(t); }
String TplTrim(const String& t) { return Trim(t); }

// Regular files only and up to a size: a device, a pipe or a huge file must never
// hang or swamp a render.
String TplInclude(const String& t) {
  std::string name = StringToUTF8(t);
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) throw EFOpenError(u"Cannot open file \"%s\". %s", {t, SysErrorMessage(errno)});
  struct stat st{};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxTemplateIncludeSize) {
    std::fclose(f);
    throw EFOpenError(u"Cannot open file \"%s\". %s", {t, String(u"Not a regular file of readable size")});
  }
  std::string bytes(size_t(st.st_size), '\0');
  size_t n = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // A short read leaves fewer bytes than fstat announced; without the cut the text would end in
  // zero characters. Placeholders in the included text are not filled, because a function's result
  // is never parsed.
  bytes.resize(n);
  return AnsiToString(bytes);
}

String TplCharsToRects(const String& t) {
  String r;
  for (size_t i = 0; i < t.size(); ++i) {
    size_t n = (t[i] >= 0xD800 && t[i] <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF)
                   ? 2
                   : 1;
    r += u"<div class=\"charrect\">";
    r.append(t, i, n);
    r += u"</div>";
    i += n - 1;
  }
  return r;
}

// "width text": blanks in front of the text up to the width.
String TplPadLeft(const String& t) {
  size_t sp = t.find(u' ');
  Integer width = StrToInt(StringView(t).substr(0, sp == String::npos ? t.size() : sp));
  String text = sp == String::npos ? String() : t.substr(sp + 1);
  // The comparison is signed, so a negative width leaves the text alone. "5 ab" gets three blanks,
  // "5" without a text gives five, and no more than 1048576 are added.
  if (width > Integer(text.size())) text.insert(0, std::min<size_t>(size_t(width) - text.size(), 1u << 20), u' ');
  return text;
}

String TplDate(const String& t) { return FormatDateTime(t, Now()); }

String TplFormatMoney(const String& t) {
  try {
    return FormatFloat(u"# ### ### ##0.##", ParseFloat(t));
  } catch (const Exception&) {
    return t;
  }
}

String TplFormatDate(const String& t) {
  // The bar is tried first because a date with a time holds a blank itself: "2024-01-31
  // 10:00|hh:nn" splits at the bar, "2024-01-31 yyyy" at the blank.
  size_t sep = t.find(u'|');
  if (sep == String::npos) sep = t.find(u' ');
  String date = sep == String::npos ? t : t.substr(0, sep);
  String format = sep == String::npos ? String() : t.substr(sep + 1);
  try {
    TDateTime d = StrToDateTimeMask(date, String());
    if (d == 0) return t;
    return FormatDateTime(format, d);
  } catch (const Exception&) {
    return t;
  }
}

// "a=b:text": the text when a equals b.
String TplEq(const String& t) {
  size_t eq = t.find(u'=');
  String a, b, text;
  bool colon;
  if (eq == String::npos) {
    size_t c = t.find(u':');
    colon = c != String::npos;
    b = colon ? t.substr(0, c) : t;
    if (colon) text = t.substr(c + 1);
  } else {
    a = t.substr(0, eq);
    // The search starts behind "=", so the left side may hold a colon while the right side ends at
    // the first one. "de=de:Hallo" gives "Hallo", "de=en:Hallo" gives an empty text.
    size_t c = t.find(u':', eq + 1);
    colon = c != String::npos;
    if (colon) {
      b = t.substr(eq + 1, c - eq - 1);
      text = t.substr(c + 1);
    }
  }
  if (!colon && eq != String::npos) return a.empty() ? t : String();
  return a == b ? text : String();
}

struct TplFunctionEntry {
  String Caption;
  THtTemplateFunction F;
};

std::map<String, TplFunctionEntry>& TplFunctionTable() {
  // Built on first use, so a registration made during static initialisation already finds the
  // built-in entries and can replace them. The map has no lock: registering must not run alongside
  // parsing in another thread.
  static std::map<String, TplFunctionEntry> table = [] {
    std::map<String, TplFunctionEntry> t;
    auto add = [&](const char16_t* n, THtTemplateFunction f) { t[n] = {n, f}; };
    add(u"upper", TplUpper);
    add(u"lower", TplLower);
    add(u"trim", TplTrim);
    add(u"include", TplInclude);
    add(u"charstorects", TplCharsToRects);
    add(u"padleft", TplPadLeft);
    add(u"date", TplDate);
    add(u"formatmoney", TplFormatMoney);
    add(u"formatdate", TplFormatDate);
    add(u"eq", TplEq);
    return t;
  }();
  return table;
}

bool IsTrueText(const String& v) { return SameText(v, u"true"); }
bool IsFalseText(const String& v) { return SameText(v, u"false"); }

}  // namespace

void RegisterTemplateFunction(const String& AName, THtTemplateFunction AFunction) {
  // Parsed items hold the function pointer itself, so replacing a name affects only templates
  // parsed afterwards.
  TplFunctionTable()[AnsiLowerCase(AName)] = {AName, AFunction};
}

THtTemplateFunction THtTemplateItem::GetFunction(const String& AName) {
  auto& t = TplFunctionTable();
  auto it = t.find(AName);
  return it == t.end() ? nullptr : it->second.F;
}

// ---- Context stack -------------------------------------------------------------

void THtContextStack::Push(std::unique_ptr<THtContext>& CT) {
  // The saved object itself moves to the stack and CT receives the copy, so changes made inside a
  // section vanish with Pop. Only the node pointer is copied, not the node.
  auto copy = std::make_unique<THtContext>();
  copy->IndexVar = CT->IndexVar;
  copy->IndexCount = CT->IndexCount;
  copy->Context = CT->Context;
  FItems.push_back(std::move(CT));
  CT = std::move(copy);
}

void THtContextStack::Pop(std::unique_ptr<THtContext>& CT) {
  if (FItems.empty()) throw EHtTemplate(u"Pop from empty stack");
  CT = std::move(FItems.back());
  FItems.pop_back();
}

THtContext* THtContextStack::Items(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(SListIndexError, {Index});
  return FItems[size_t(Index)].get();
}

// ---- Tokenizer ---------------------------------------------------------------

bool THtTemplateTokenizer::BlockStartsAt(size_t i, bool IgnoreCase) const {
  StringView rest = StringView(FText).substr(i);
  auto starts = [&](StringView p) {
    if (rest.size() < p.size()) return false;
    return IgnoreCase ? SameText(rest.substr(0, p.size()), p) : rest.substr(0, p.size()) == p;
  };
  // With ProcessScript off, a script element is one verbatim block and braces in it are left
  // alone; with it on, placeholders inside scripts are read like others.
  return starts(u"<template-") || (!ProcessScript && starts(u"<script"));
}

bool THtTemplateTokenizer::NextToken() {
  if (FPos >= FText.size()) {
    Empty = true;
    return false;
  }
  Token.StartPos = Integer(FPos) + 1;
  if (FText[FPos] == u'<' && BlockStartsAt(FPos, true))
    ReadBlock();
  else if (FText.compare(FPos, 2, u"{{") == 0)
    ReadPlaceholder();
  else
    ReadText();
  // FPos stands one past the token counted from 0, which is the last character counted from 1: in
  // "ab{{x}}" the first token spans 1 to 2, the second 3 to 7.
  Token.EndPos = Integer(FPos);
  return true;
}

void THtTemplateTokenizer::ReadText() {
  // The first character is taken untested, since NextToken has already ruled out another token
  // there. This also makes sure that the call moves forward.
  size_t start = FPos++;
  while (FPos < FText.size()) {
    Char c = FText[FPos];
    if (c == u'{' && FPos + 1 < FText.size() && FText[FPos + 1] == u'{') break;
    if (c == u'<' && BlockStartsAt(FPos, false)) break;
    ++FPos;
  }
  Token.Kind = ttkText;
  Token.Name = FText.substr(start, FPos - start);
}

void THtTemplateTokenizer::ReadBlock() {
  size_t start = FPos;
  size_t e = FPos + 1;
  while (e < FText.size() && FText[e] != u' ' && FText[e] != u'>') ++e;
  String close = u"</" + FText.substr(FPos + 1, e - FPos - 1) + u">";
  size_t i = e;
  for (; i < FText.size(); ++i) {
    if (FText[i] != u'<' || FText.size() - i < close.size()) continue;
    bool match = true;
    for (size_t k = 0; k < close.size() && match; ++k) {
      Char c = FText[i + k];
      if (c >= u'A' && c <= u'Z') c += 32;
      match = c == close[k];
    }
    if (match) break;
  }
  // A block without its closing tag extends to the end of the text. Parse turns the whole token
  // into a text item, tags included, so nothing inside it is filled.
  FPos = i < FText.size() ? i + close.size() : FText.size();
  Token.Kind = ttkTemplate;
  Token.Name = FText.substr(start, FPos - start);
}

void THtTemplateTokenizer::ReadPlaceholder() {
  FPos += 2;
  bool html = FPos < FText.size() && FText[FPos] == u'{';
  if (html) ++FPos;
  StringView closing = html ? StringView(u"}}}") : StringView(u"}}");
  size_t end = FText.find(closing, FPos);
  if (end == String::npos) end = FText.size();
  Token.Kind = html ? ttkVarHTML : ttkVariable;
  Token.Name = FText.substr(FPos, end - FPos);
  FPos = std::min(FText.size(), end + closing.size());
}

// ---- Items -------------------------------------------------------------------

void THtTemplateItem::Parse(THtTemplateTokenizer& T, Integer Depth) {
  Nested = Inverted = Escape = false;
  func = nullptr;
  Items.clear();
  Name = T.Token.Name;
  switch (T.Token.Kind) {
    case ttkVariable:
      if (Name.empty()) {
        // "{{}}" stands for nothing.
        Kind = tiComment;
        return;
      }
      Escape = true;
      switch (Name[0]) {
        case u'!':
          Kind = tiComment;
          break;
        case u'#':
          Kind = tiSection;
          Name = Trim(StringView(Name).substr(1));
          // The lookup ignores case, so "{{#Upper}}" finds "upper", but the end placeholder must
          // still repeat "Upper" as written. An inverted section gets no function.
          func = GetFunction(AnsiLowerCase(Name));
          break;
        case u'&':
          Kind = tiVariable;
          if (!StartsWithText(Name, u"&lt;")) {
            Escape = false;
            Name = Trim(StringView(Name).substr(1));
          }
          break;
        case u'^':
          Kind = tiSection;
          Name = Trim(StringView(Name).substr(1));
          Inverted = true;
          break;
        default:
          Kind = tiVariable;
      }
      break;
    case ttkVarHTML:
      Kind = tiVariable;
      break;
    default:
      Kind = tiText;
  }
  if (Kind == tiSection) {
    if (Depth >= kMaxTemplateNesting) throw EHtTemplate(u"Template sections nested too deeply");
    // The end placeholder must equal the trimmed name exactly: "{{# row }}" is ended by
    // "{{/row}}". An unclosed section takes in everything up to the end of the text.
    String endName = u"/" + Name;
    T.NextToken();
    while (!T.Empty) {
      if (T.Token.Kind == ttkVariable && T.Token.Name == endName) break;
      // A nested section consumes its own end placeholder before it returns, so sections of equal
      // name pair up from the inside out. That end is still the current token, hence the NextToken
      // that follows.
      Items.emplace_back().Parse(T, Depth + 1);
      T.NextToken();
    }
  }
  // An "@" means that the value is itself a name: if col holds "price", "{{@col}}" prints the
  // value of price. This runs after "&" is stripped, so both marks can be combined.
  if (Kind == tiVariable && !Name.empty() && Name[0] == u'@') {
    Nested = true;
    Name.erase(0, 1);
  }
  // Names that GetVariableValue treats specially are excluded here, because AppendPlainValue knows
  // nothing of them and would read them as attributes.
  Simple = Kind == tiVariable && !Name.empty() && Name[0] != u'%' && Name != u"-index" &&
           Name.find_first_of(u".()") == String::npos;
}

void THtTemplateItem::RenderChildItems(THtTemplate& T, TFastString& Out) const {
  for (const THtTemplateItem& i : Items) i.Render(T, Out);
}

void THtTemplateItem::Render(THtTemplate& T, TFastString& Out) const {
  switch (Kind) {
    case tiText:
      Out.Add(Name);
      break;
    case tiComment:
      break;
    case tiVariable: {
      if (Simple && !Nested && T.AppendPlainValue(Name, Escape, Out)) break;
      String v = T.GetVariableValue(Name);
      if (Nested) v = T.GetVariableValue(v);
      if (Escape) v = EncodeHTMLAttr(v);
      Out.Add(v);
      break;
    }
    case tiSection:
      if (func) {
        // The children need a buffer of their own because the function works on their finished
        // text. Its result is added unescaped, as the placeholders inside have already applied
        // their own escaping.
        TFastString inner(4096);
        RenderChildItems(T, inner);
        Out.Add(func(inner.TakeString()));
      } else {
        RenderSection(T, Out);
      }
      break;
  }
}

void THtTemplateItem::RenderSection(THtTemplate& T, TFastString& Out) const {
  THtSectionNodes list;
  bool isList = false, noPush = false;
  Integer repetitions = 1;
  const bool logical = !T.IgnoreLogicalSections;
  if (Name == u"-first") {
    // Comparing with Inverted covers both forms: at index 0 "{{#-first}}" goes on and
    // "{{^-first}}" returns, at other indexes the reverse.
    if ((T.Context->IndexVar == 0) == Inverted) return;
  } else if (Name == u"-last") {
    if ((T.Context->IndexVar == T.Context->IndexCount - 1) == Inverted) return;
  } else {
    String v = T.GetSectionValue(Name);
    if (IsFalseText(v) && !Inverted && logical) return;
    if (!Name.empty() && Name[0] == u'?' && logical) {
      THtXMLNode* cur = T.Context->Context;
      if (!cur || cur->Tag() != StringView(Name).substr(1)) return;
    } else {
      list = T.GetSectionNodes(Name);
      if (logical) {
        bool truthy = IsTrueText(v);
        // A normal section needs nodes or the value "true", an inverted one must have neither.
        // IgnoreLogicalSections skips these tests, but not those for "-first" and "-last".
        if (!Inverted && !list.Exists && !truthy) return;
        if (Inverted && (list.Exists || truthy)) return;
      }
      Integer n = list.Exists ? list.Count() : 0;
      if (n > 0) {
        repetitions = n;
        isList = true;
      }
    }
    // A section on a plain true or false value opens no level, so ".." inside it climbs from the
    // same place as outside.
    noPush = IsTrueText(v) || IsFalseText(v);
  }
  // This must precede the assignments to the context below, so that they land on the copy. The
  // guard brings the outer context back even when a child raises.
  if (!noPush) T.Stack.Push(T.Context);
  // Pushes and pops pair up, so the pop cannot meet an empty stack.
  struct PopGuard {
    THtTemplate& T;
    bool Active;
    ~PopGuard() {
      if (Active && T.Stack.Count() > 0) T.Stack.Pop(T.Context);
    }
  } guard{T, !noPush};
  Integer n = list.Exists ? list.Count() : 0;
  if (n > 0) T.Context->Context = list.Item(0);
  if (isList) T.Context->IndexCount = repetitions;
  // IndexVar moves only for a list. Other sections keep the outer index, so "-index" inside them
  // still prints the number of the surrounding row.
  for (Integer i = 0; i < repetitions; ++i) {
    if (isList) T.Context->IndexVar = i;
    if (n > 0) T.Context->Context = list.Item(i);
    RenderChildItems(T, Out);
  }
}

THtXMLNode* THtSectionNodes::Item(Integer i) const {
  // The index is not checked and must lie below Count. A node that is no THtXMLNode gives null,
  // and that repetition runs without a current node.
  THtNode* n = Parent ? Parent->GetNode(i) : Nodes[size_t(i)];
  return n && n->Is<THtXMLNode>() ? static_cast<THtXMLNode*>(n) : nullptr;
}

// ---- Template ----------------------------------------------------------------

THtTemplate::THtTemplate(const String& ATemplate, bool AProcessScript)
    : ProcessScript(AProcessScript), Context(std::make_unique<THtContext>()) {
  if (!ATemplate.empty()) LoadTemplate(ATemplate);
}

THtTemplate::~THtTemplate() = default;

void THtTemplate::LoadTemplate(const String& text) {
  if (text.find(u"{{") == String::npos) {
    NoTemplate = true;
    FTemplate = text;
    return;
  }
  TemplateSize = Integer(text.size());
  THtTemplateTokenizer tok(text);
  tok.ProcessScript = ProcessScript;
  while (tok.NextToken()) Items.emplace_back().Parse(tok, 0);
}

void THtTemplate::SetVariable(const String& name, THtXMLNode* V) { FVars[name] = V; }

THtXMLNode* THtTemplate::Variable(const String& name) const {
  auto it = FVars.find(name);
  return it == FVars.end() ? nullptr : it->second;
}

String THtTemplate::Render() {
  if (NoTemplate) return FTemplate;
  Context->Context = Variable(u".");
  // Publishes the root node under a second name, so that nested sections, whose current node
  // differs, can still reach it. A "context" variable set by the caller is replaced here.
  SetVariable(u"context", Context->Context);
  TFastString out(std::max(2 * TemplateSize, 4096));
  for (const THtTemplateItem& i : Items) i.Render(*this, out);
  return out.TakeString();
}

THtNode* THtTemplate::ChildOrVariable(THtNode* Cur, const String& Name) const {
  THtNode* n = nullptr;
  // The current node itself comes first, then its child, then the variable, so inner data hides a
  // variable of the same name.
  if (Cur) n = Cur->Tag() == Name ? Cur : Cur->NodebyName(Name);
  return n ? n : Variable(Name);
}

THtSectionNodes THtTemplate::GetSectionNodes(const String& Name) {
  THtSectionNodes r;
  THtNode* cur = Context->Context;
  THtNode* node = nullptr;
  size_t slash = Name.find(u'/');
  // A slash makes the rest a path query from the start node. It is tested before the parenthesis,
  // so a name holding both is handled as a path.
  if (slash != String::npos) {
    String first = Name.substr(0, slash), rest = Name.substr(slash + 1);
    THtNode* start = nullptr;
    if (cur && (first == cur->Tag() || first == u"." || first.empty()))
      start = cur;
    else if (cur)
      start = cur->NodebyName(first);
    if (!start) start = Variable(first);
    if (!start) return r;
    r.Exists = true;
    IPtr<IHtNodeList> l = start->XPath(rest, false, start);
    if (l)
      for (Integer i = 0; i < l->GetCount(); ++i) r.Nodes.push_back(l->GetNode(i));
    return r;
  }
  size_t paren = Name.find(u'(');
  // The handler receives the full name, such as "rows(10)"; the section then uses whatever the
  // variable "rows" holds after the call.
  if (paren != String::npos && OnUpdateSection) {
    OnUpdateSection(this, Name);
    node = Variable(Name.substr(0, paren));
  } else {
    size_t dot = Name.find(u'.');
    String first = Name.substr(0, dot);
    node = ChildOrVariable(cur, first);
    if (dot != String::npos) {
      StringView rest = StringView(Name).substr(dot + 1);
      while (node && !rest.empty()) {
        size_t d = rest.find(u'.');
        StringView part = rest.substr(0, d);
        rest = d == StringView::npos ? StringView() : rest.substr(d + 1);
        node = node->NodebyName(part);
      }
    }
  }
  // The rows of a datapacket sit one level down, so a packet with three rows gives three
  // repetitions.
  if (node && node->Tag() == u"DATAPACKET") node = node->NodebyName(u"ROWDATA");
  if (!node) return r;
  r.Exists = true;
  // A node with children stands for the list of them; a childless one is itself the only
  // repetition.
  if (node->Count() > 0)
    r.Parent = node;
  else
    r.Nodes.push_back(node);
  return r;
}

namespace {

String NodeText(THtNode* n) {
  if (!n || !n->Is<THtXMLNode>()) return String();
  auto* x = static_cast<THtXMLNode*>(n);
  return x->Count() > 0 ? x->Code() : x->Value();
}

String NodeValue(THtNode* n) { return n && n->Is<THtXMLNode>() ? static_cast<THtXMLNode*>(n)->Value() : String(); }

String ApplyTemplateFormat(const String& value, const String& format) {
  if (format.empty()) return value;
  Char c = format[0];
  try {
    // The first character picks the kind: "0.00" formats a number, "dd.mm.yyyy" a date. A value
    // that does not convert is returned unformatted.
    if (c == u'#' || c == u',' || c == u'.' || (c >= u'0' && c <= u'9')) return FormatFloat(format, ParseFloat(value));
    TDateTime d = StrToDateTimeMask(value, String());
    if (d == 0) return value;
    return FormatDateTime(format, d);
  } catch (const Exception&) {
    return value;
  }
}

}  // namespace

bool THtTemplate::AppendPlainValue(const String& Name, bool Escape, TFastString& Out) {
  // The handler and a variable take precedence over the node's data, so either one sends the name
  // to the general lookup. Both paths have to yield the same text.
  if (OnGetVariable || Variable(Name)) return false;
  THtNode* cur = Context->Context;
  if (!cur) return true;
  if (cur->Count() > 0 && cur->NodebyName(Name)) return false;
  const String& v = cur->GetAttribute(Name);
  if (!Escape || AttrEscapeExtraLength(v) == 0)
    Out.Add(v);
  else
    Out.Add(EncodeHTMLAttr(v));
  return true;
}

String THtTemplate::GetSectionValue(const String& Name) {
  // A section only tests its value for "true" and "false": an element variable's
  // markup is never either, and writing a whole packet out for each section (once
  // per row when nested) would cost its size every time.
  if (!OnGetVariable && !Name.empty() && Name[0] != u'%' && Name != u"-index" && Name.find(u'.') == String::npos)
    if (THtXMLNode* v = Variable(Name); v && !v->Tag().empty()) return u"<";
  return GetVariableValue(Name);
}

String THtTemplate::GetVariableValue(const String& Name) {
  String res;
  if (OnGetVariable && OnGetVariable(this, Name, res)) return res;
  if (!Name.empty() && Name[0] == u'%') return u"{{" + Name.substr(1) + u"}}";
  if (Name == u"-index") return IntToStr(Context->IndexVar + 1);
  if (Name == u".") return NodeText(Context->Context);
  if (Name.find(u'.') == String::npos)
    if (THtXMLNode* v = Variable(Name)) return v->Code();

  String name = Name, format;
  // The format is cut off before the dots are walked, since it may hold dots itself: "price(0.00)"
  // leaves "price" and a format of 11 - 5 - 2 = 4 characters.
  if (!name.empty() && name.back() == u')') {
    size_t p = name.find(u'(');
    if (p != String::npos) {
      format = name.substr(p + 1, name.size() - p - 2);
      name.erase(p);
    }
  }
  THtNode* cur = Context->Context;
  StringView rest = name;
  bool firstPart = true;
  Integer up = 0;
  while (rest.find(u'.') != StringView::npos) {
    // Each pair of dots climbs one saved level: with two contexts saved, "..name" reads Items(1)
    // and "....name" Items(0). One pair too many raises EListError.
    if (StartsWithText(rest, u"..")) {
      while (StartsWithText(rest, u"..")) {
        rest.remove_prefix(2);
        ++up;
        cur = Stack.Items(Stack.Count() - up)->Context;
      }
      firstPart = false;
    } else if (rest[0] == u'.') {
      rest.remove_prefix(1);
      firstPart = false;
    } else {
      size_t d = rest.find(u'.');
      String seg(rest.substr(0, d));
      rest.remove_prefix(d + 1);
      if (cur) {
        THtNode* child = cur->NodebyName(seg);
        if (!child) {
          // A variable may stand in for the first part only; further along, a missing child gives
          // an empty result.
          if (!firstPart) return String();
          child = Variable(seg);
        } else if (rest.empty()) {
          return String();
        }
        cur = child;
      } else {
        cur = Variable(seg);
      }
      firstPart = false;
    }
    if (!cur) return String();
  }
  if (cur) {
    String key(rest);
    // The attribute name comes from the current node, not from the node reached: if the current
    // row has col="price", "orders.@col" reads price of orders.
    if (!key.empty() && key[0] == u'@')
      key = Context->Context ? Context->Context->GetAttribute(StringView(key).substr(1)) : String();
    if (THtNode* child = key.empty() ? nullptr : cur->NodebyName(key))
      res = NodeValue(child);
    else
      res = cur->GetAttribute(key);
  }
  return ApplyTemplateFormat(res, format);
}
