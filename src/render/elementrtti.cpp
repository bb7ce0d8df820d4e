// The members that scripts reach on elements and documents: the element's place
// in the tree, its texts and attributes, and the document's lookups and the
// objects bound to a script's run. Members that replace or free parts of the
// tree are left out: handlers run while the document walks its elements.
#include "render/elementrtti.h"

#include "render/document.h"
#include "rtti/rttitypes.h"

namespace {

String TagOf(TElement* E) { return E->Tag(); }
String InnerHTMLOf(TElement* E) { return E->InnerHTML(); }
String InnerTextOf(TElement* E) { return E->InnerText(); }
String IdOf(TElement* E) { return E->GetAttribute(u"id"); }
Integer CountOf(TElement* E) { return E->Count(); }
TElement* ParentOf(TElement* E) { return E->GetParent(); }
THtDocument* DocumentOf(TElement* E) { return E->Document(); }

String GetAttributeOf(TElement* E, const String& Name) { return E->GetAttribute(Name); }
bool HasAttributeOf(TElement* E, const String& Name) { return E->HasAttribute(Name); }
void SetAttributeOf(TElement* E, const String& Name, const String& Value) { E->SetAttribute(Name, Value); }
// Children by index; nil outside the list.
TElement* ChildOf(TElement* E, Integer Index) {
  return Index >= 0 && Index < E->Count() ? E->GetChild(Index) : nullptr;
}

THtMouseEvent* EventOf(THtDocument* D) { return D->Event.get(); }
TElement* DragElementOf(THtDocument* D) { return D->DragElement; }
TElement* BodyOf(THtDocument* D) { return D->BodyElement; }
TElement* ElementByIdOf(THtDocument* D, const String& Id) { return D->GetElementbyId(Id); }

}  // namespace

VM_RTTI(TElement, u"htmldraw") {
  R.Property(u"Tag", &TagOf);
  R.Property(u"Id", &IdOf);
  R.Property(u"InnerHTML", &InnerHTMLOf);
  R.Property(u"InnerText", &InnerTextOf);
  R.Property(u"Count", &CountOf);
  R.Property(u"Parent", &ParentOf);
  R.Property(u"Document", &DocumentOf);
  R.InstanceMethod(u"GetAttribute", &GetAttributeOf, {u"Name"});
  R.InstanceMethod(u"HasAttribute", &HasAttributeOf, {u"Name"});
  R.InstanceMethod(u"SetAttribute", &SetAttributeOf, {u"Name", u"Value"});
  R.InstanceMethod(u"Child", &ChildOf, {u"Index"});
}

VM_RTTI(THtDocument, u"htmldraw") {
  R.Property(u"Event", &EventOf);
  R.Property(u"DragElement", &DragElementOf);
  R.Property(u"Body", &BodyOf);
  R.InstanceMethod(u"GetElementbyId", &ElementByIdOf, {u"AID"});
}

void LinkElementReflection() {}
