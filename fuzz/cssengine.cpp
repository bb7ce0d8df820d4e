// Random text through the CSS engine's readers: tokenized, built into selector
// chains that are matched over a small tree, compiled as declarations (shorthands
// expanded, colours read, text forms written) and converted as lengths.
#include <cstddef>
#include <cstdint>

#include "css/css_init.h"
#include "css/cssrules.h"
#include "css/elementstyle.h"
#include "css/selectors.h"
#include "rtl/sysutils.h"

namespace {

TCSSTokens TokensOf(const String& Text) {
  TCSSTokenizer t(Text, true);
  TCSSTokens r;
  while (t.Next() && r.size() < 4096) r.push_back(t.Token);
  if (!t.Eof && r.size() < 4096) r.push_back(t.Token);
  return r;
}

TStyledHTMLNode& Tree() {
  static TStyledHTMLNode* root = [] {
    auto* r = new TStyledHTMLNode;
    r->Parse(u"<div id=a class='x y'><p class=x lang=en-US>t</p><ul><li>1</li><li class=z>2</li></ul></div>");
    return r;
  }();
  return *root;
}

void Walk(THtNode* N, TCSSSelector* S) {
  for (THtNode* c : N->Children()) {
    if (TStyledHTMLNode* e = AsStyledNode(c)) {
      if (e->GetAttribute(u"class").find(u' ') != String::npos) e->Flags.Include(efMultiClass);
      e->UpdateClassHashes();
      TestElement(e, S);
      TestElement(e, S, {pcBefore});
    }
    Walk(c, S);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCSS();
  // Style text is mostly ASCII: a byte below 0x80 is one character, any other byte
  // makes one UTF-16 unit with the byte after it.
  String text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80 || i + 1 == size)
      text += Char(data[i]);
    else {
      text += Char(((data[i] & 0x7F) << 8) | data[i + 1]);
      ++i;
    }
  }
  TCSSTokens tokens = TokensOf(text);

  // A selector chain of the tokens.
  TCSSTokens sel = tokens;
  while (!sel.empty() && sel.back().CType == ctSpace) sel.pop_back();
  if (TCSSSelector* s = ReadSelectorChain(sel)) {
    Walk(&Tree(), s);
    s->AsString();
    s->Specificity();
    delete s;
  }

  // The tokens as the value of declarations of several kinds.
  TCSSTokens value;
  for (const TCSSToken& t : tokens)
    if (t.CType != ctSpace && t.CType != ctComment) value.push_back(t);
  TCSSSection sec(true);
  for (const char16_t* name : {u"margin", u"font", u"border", u"background", u"color", u"width", u"line-height",
                               u"display", u"text-decoration", u"outline", u"font-weight", u"border-style"}) {
    TCSSValue v;
    v.NameToken.CType = ctIdent;
    v.NameToken.Name = name;
    v.Tokens = value;
    sec.AddValue(v);
    CompileValue(sec.Values.back(), &sec);
  }
  sec.Compile();
  sec.AsInlineString();
  TBaseElementStyle style;
  style.IntFontSize = 13;
  const Single base = 300;
  for (TCSSValue& v : sec.CompiledValues) {
    v.Hash();
    TMeasure m = v.Measure;
    m.Style = &style;
    m.Parent = &base;
    m.GetPx();
    m.GetPxI();
    m.AsString();
    TCSSTokenSequence ts;
    ts.Init(&v.Tokens);
    Cardinal c = 0;
    ts.ReadColor(c);
  }
  sec.Minify();
  TMeasure m;
  m.Init(&style);
  m.Parse(text);
  m.GetPxI();
  return 0;
}
