// The element class registry (which class each tag becomes), element creation for
// scripts and hosts, presentational attributes folded into style attributes, and
// the reference table of the supported CSS properties.
#include <algorithm>

#include "core/faststring.h"
#include "core/xmlnode.h"
#include "css/cssproperties.h"
#include "render/controlelement.h"
#include "render/docsection.h"
#include "render/document.h"
#include "render/forms/formcontrols.h"
#include "render/imageelement.h"
#include "render/inputelement.h"
#include "render/tables/tableelement.h"
#include "render/textelement.h"
#include "vcl/persistent.h"

namespace {

// Hands out the pointer itself by reference, so InitElementClasses can fill it in place. It is
// null until then, and as a function-local static it can be used even while other statics are
// still being set up.
TElementClasses*& Registry() {
  static TElementClasses* r = nullptr;
  return r;
}

}  // namespace

// Repeated calls do nothing once the registry exists. The pointer is set before the first
// registration, so a call to RegisterElementClass made while this runs finds the registry instead
// of starting a second set-up.
void InitElementClasses() {
  TElementClasses*& r = Registry();
  if (r) return;
  // Lives as long as the program: elements of any document ask it.
  r = new TElementClasses;
  r->FDefaultClass = NodeClassOf<TElement>();
  r->RegisterElementClass(u"", NodeClassOf<TTextElement>());
  r->RegisterElementClass(u"br", NodeClassOf<TTextElement>());
  r->RegisterElementClass(u"*", NodeClassOf<TElement>());
  r->RegisterElementClass(u"img", NodeClassOf<TImageElement>());
  r->RegisterElementClass(u"control", NodeClassOf<TControlElement>());
  RegisterControlClasses();
  r->RegisterElementClass(u"table", NodeClassOf<TTableElement>());
  r->RegisterElementClass(u"tr", NodeClassOf<TTableRow>());
  r->RegisterElementClass(u"td", NodeClassOf<TTableCell>());
  r->RegisterElementClass(u"th", NodeClassOf<TTableCell>());
  r->RegisterElementClass(u"doc-section", NodeClassOf<TPageBreakElement>());
  r->RegisterElementClass(u"details", NodeClassOf<TDetailsElement>());
  r->RegisterElementClass(u"iframe", NodeClassOf<TIFrameElement>());
  RegisterFormElementClasses();
}

// Builds the registry on first use, so lookups and registrations work without an earlier call to
// InitElementClasses.
TElementClasses& ElementClassRegistry() {
  if (!Registry()) InitElementClasses();
  return *Registry();
}

// Goes through ElementClassRegistry, so the built-in classes are already registered when AClass is
// added, even if this is the first call of all.
void RegisterElementClass(const String& ATag, THtNodeClass AClass) {
  ElementClassRegistry().RegisterElementClass(ATag, AClass);
}

// Does not return null as long as TElement has a class: a failed lookup falls back to it. The root
// is ignored, which is why CreateElement can pass nullptr. TElement::GetElementClass repeats this
// rule, so change both together.
THtNodeClass THtDocument::GetElementClass(const String& ATag, THtNode* /*ARoot*/) {
  THtNodeClass c = ElementClassRegistry().GetElementClass(ATag);
  return c ? c : NodeClassOf<TElement>();
}

THtNodeClass TElement::GetElementClass(const String& ATag, THtNode* /*ARoot*/) {
  THtNodeClass c = ElementClassRegistry().GetElementClass(ATag);
  return c ? c : NodeClassOf<TElement>();
}

TElement* THtDocument::CreateElement(const String& ATag) {
  THtNodeClass cls = GetElementClass(ATag, nullptr);
  THtNode* n = cls->Create();
  // A registered class need not derive from TElement. Such a node is deleted and a plain TElement
  // takes its place, which keeps the static_cast below valid; the tag asked for is still set.
  if (!n->Is<TElement>()) {
    delete n;
    n = new TElement;
  }
  auto* e = static_cast<TElement*>(n);
  e->SetTag(ATag);
  e->TagType = htIdent;
  e->SetDocument(this);
  return e;
}

// Bypasses the registry, so registering another class for the empty tag does not change what this
// creates. No parent is set here.
TElement* THtDocument::CreateTextNode(const String& AContent) {
  auto* t = new TTextElement;
  t->SetDocument(this);
  t->TagType = htString;
  t->SetContent(AContent);
  return t;
}

// ---- Presentational attributes -------------------------------------------------------------

namespace {

// Only these are removed after folding; an attribute not listed, such as border, stays on the
// element.
const char16_t* const kPresentational[] = {
    u"bgcolor", u"leftmargin", u"rightmargin", u"bottommargin", u"topmargin", u"align",      u"color",  u"size",
    u"background", u"dir",     u"face",        u"family",       u"height",    u"marginwidth", u"marginheight",
    u"nowrap",  u"text",       u"valign",      u"width",        u"wrap",      u"hspace",      u"vspace"};

}  // namespace

// Starts at the node after the document, so the document's own attributes are not folded. Elements
// whose VirtualSelfStyle is empty are skipped whole and keep their presentational attributes.
void THtDocument::ConvertAttributesToStyle() {
  for (THtNode* n = NextNode(); n; n = n->NextNode()) {
    if (n->Tag().empty() || !n->Attributes() || n->Attributes()->Count == 0) continue;
    auto* e = AsStyledNode(n);
    if (!e || e->VirtualSelfStyle().empty()) continue;
    const String& old = e->GetAttribute(u"style");
    // The semicolon separates the two parts when the old value lacks a final one: "margin:0" and
    // "color:red" give "margin:0;color:red".
    const String style = old.empty() ? e->VirtualSelfStyle() : old + u";" + e->VirtualSelfStyle();
    e->SetAttr(u"style", style);
    if (THtAttributes* attrs = e->Attributes())
      for (const char16_t* a : kPresentational) attrs->ClearAttr(a);
  }
}

// ---- The reference table of CSS properties ---------------------------------------------------

String THtDocument::SupportedCSSProperties() {
  TFastString fs(4096);
  fs.Add(u"<table cellpadding=\"3\" border=\"1\"><thead><tr><th>Name</th><th>Type</th><th>Inherited</th>"
         u"<th>Values</th></tr></thead><tbody>");
  THtObjectDictionary* table = PropertyTable();
  std::vector<TCSSPropRec*> recs;
  // NextObject moves pos on and ends the loop with null. Without a table the list stays empty and
  // the result has only its header row.
  if (table)
    for (Integer pos = 0; TObject* o = table->NextObject(pos);) recs.push_back(static_cast<TCSSPropRec*>(o));
  for (TCSSPropRec* r : recs) {
    if (r->Prop == cspUnknown || r->Name.empty()) continue;
    fs.Add(u"<tr name=\"").Add(r->Name).Add(u"\"><td><a href=\"https://developer.mozilla.org/docs/Web/CSS/")
        .Add(r->Name)
        .Add(u"\">")
        .Add(r->Name)
        .Add(u"</a></td><td>")
        .Add(r->TypeName())
        .Add(u"</td>")
        .Add(r->Inherited ? u"<td>yes</td>" : u"<td>no</td>")
        .Add(u"<td>");
    if (r->EnumType)
      for (Integer i = 0; i < r->EnumType->Count(); ++i) {
        const String& name = r->EnumType->Name(i);
        // Strips the enum prefix: with prefix "ds", "dsInline" has a cut of 2 and shows as
        // "Inline". A name without the prefix has a cut of 0 and is shown whole.
        const size_t cut = name.starts_with(r->EnumPrefix) ? r->EnumPrefix.size() : 0;
        fs.Add(StringView(name).substr(cut)).Add(u" ");
      }
    fs.Add(u"</td></tr>");
  }
  fs.Add(u"</tbody></table>");
  String text;
  fs.ToString(text);
  // The text is parsed back into a tree so that the rows can be sorted by their name attribute, so
  // the markup built above has to stay well-formed. Only the children of tbody are sorted, which
  // leaves the header in place.
  THtXMLNode xml(text);
  THtXMLNode* root = xml.NodebyName(u"table") ? static_cast<THtXMLNode*>(xml.NodebyName(u"table")) : &xml;
  if (THtNode* body = root->NodebyName(u"tbody")) static_cast<THtXMLNode*>(body)->SortbyAttr(u"name", true);
  return xml.FormattedCode();
}
