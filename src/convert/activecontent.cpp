// Link targets and document HTML made safe to show.
#include "convert/activecontent.h"

#include <algorithm>
#include <vector>

#include "core/attributes.h"
#include "core/htmltokenizer.h"
#include "core/node.h"
#include "rtl/sysutils.h"

namespace {

bool IsASCIILetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The scheme of an address, lower-cased, as the URL parser of browsers finds it:
// C0 controls and spaces before it are dropped and tabs and line breaks inside it
// ignored. Empty when the address has none (a relative address).
String URLScheme(StringView URL) {
  size_t i = 0;
  while (i < URL.size() && URL[i] <= u' ') ++i;
  String scheme;
  for (; i < URL.size(); ++i) {
    const Char c = URL[i];
    if (c == u'\t' || c == u'\n' || c == u'\r') continue;
    if (c == u':') return scheme;
    const bool fits = IsASCIILetter(c) || (!scheme.empty() && ((c >= u'0' && c <= u'9') || c == u'+' ||
                                                                c == u'-' || c == u'.'));
    if (!fits) return String();
    scheme.push_back(c >= u'A' && c <= u'Z' ? Char(c + 32) : c);
  }
  return String();
}

bool IsLinkAttribute(StringView Name) { return SameText(Name, u"href") || SameText(Name, u"xlink:href"); }

bool IsEventAttribute(StringView Name) {
  return Name.size() > 2 && (Name[0] == u'o' || Name[0] == u'O') && (Name[1] == u'n' || Name[1] == u'N');
}

// An animation that sets a link target (SVG's set and animate) would put back
// what the attribute filter takes out.
bool AnimatesLink(THtNode* N) {
  if (!SameText(N->Tag(), u"set") && !SameText(N->Tag(), u"animate")) return false;
  const THtAttributes* a = N->Attributes();
  if (!a) return false;
  return IsLinkAttribute(a->GetAttribute(u"attributeName"));
}

// A comment or directive that a browser ends before its written end: a comment
// at "--!>" or a leading ">" or "->", a directive (a bogus comment to a browser)
// at its first ">". What follows would be read as markup.
bool EndsEarlyInBrowsers(THtNode* N) {
  const String& text = N->Content();
  if (N->TagType == htDirective) return text.find(u'>') != String::npos;
  return N->TagType == htComment &&
         (text.starts_with(u">") || text.starts_with(u"->") || text.find(u"--!>") != String::npos);
}

}  // namespace

bool IsSafeLinkTarget(StringView Target, bool AllowFile) {
  const String scheme = URLScheme(Target);
  if (scheme.empty()) return true;
  for (const Char* s : {u"http", u"https", u"mailto", u"ftp"})
    if (scheme == s) return true;
  return AllowFile && (scheme == u"file" || (scheme.size() == 1 && IsASCIILetter(scheme[0])));
}

bool IsScriptURL(StringView Value) {
  const String scheme = URLScheme(Value);
  return scheme == u"javascript" || scheme == u"vbscript";
}

bool IsActiveElement(StringView Tag) {
  for (const Char* t : {u"script", u"iframe", u"frame", u"frameset", u"object", u"embed", u"applet", u"form",
                        u"base", u"meta"})
    if (SameText(Tag, t)) return true;
  return false;
}

void DisarmHTML(THtNode* Root, bool KeepStyles) {
  if (!Root) return;
  std::vector<THtNode*> doomed;
  THtNode* const end = Root->Last()->NextNode();
  for (THtNode* n = Root; n != end;) {
    if (n != Root && (IsActiveElement(n->Tag()) || AnimatesLink(n) || (!KeepStyles && SameText(n->Tag(), u"style")) ||
                      EndsEarlyInBrowsers(n))) {
      doomed.push_back(n);
      // Its content goes with it.
      n = n->Last()->NextNode();
      continue;
    }
    // HTML has no CDATA sections outside SVG and MathML: a browser reads one as a
    // comment that ends at its first ">", and the rest of its text as markup.
    if (n->TagType == htCData) n->TagType = htString;
    if (THtAttributes* a = n->Attributes())
      for (Integer i = a->Count - 1; i >= 0; --i) {
        const String& name = a->GetName(i);
        const String& value = a->GetValue(i);
        if (IsEventAttribute(name) || IsScriptURL(value) || (IsLinkAttribute(name) && !IsSafeLinkTarget(value)))
          a->ClearAttr(String(name));
      }
    n = n->NextNode();
  }
  for (THtNode* n : doomed) n->Parent()->DeleteChild(n);
}

String StyleElementText(const String& CSS) {
  String r;
  r.reserve(CSS.size());
  for (size_t i = 0; i < CSS.size(); ++i) {
    r.push_back(CSS[i]);
    if (CSS[i] == u'<' && i + 1 < CSS.size() && CSS[i + 1] == u'/') r.push_back(u'\\');
  }
  return r;
}
