/*
 * Writes objects and records as XML nodes through reflection. AddObject walks the class and its
 * bases, AddRecord the fields of a record, and both hand each member to WriteValue, which chooses
 * the form by type kind: an attribute on the current node or a child element. WriteValue calls
 * itself for array items, WriteRecordMembers for records and AddObject for objects, so the
 * recursion follows the nesting of the data. TWriteOptions passes unchanged through arrays and
 * records, but a nested object starts with options of its own.
 */
#include "core/xmlobjectwriter.h"

#include "rtl/floattext.h"
#include "rtti/rtti.h"

namespace {

struct TWriteOptions {
  bool ClassProp;
  bool UpperCase;    // member names (and enumeration names) in upper case
  bool RecordMode;   // AddRecord: names always upper case
};

// Changes a to z alone (97 becomes 65); other letters stay as they are.
String AsciiUpper(const String& S) {
  String r = S;
  for (Char& c : r)
    if (c >= u'a' && c <= u'z') c = Char(c - 32);
  return r;
}

String MemberName(const String& Name, const TWriteOptions& O) { return O.UpperCase || O.RecordMode ? AsciiUpper(Name) : Name; }

bool Written(const TRttiMember* M) { return M->Visibility == mvPublic || M->Visibility == mvPublished; }

void WriteValue(THtXMLNode* Node, const String& Name, const TValue& V, const TRttiType* Declared, const TWriteOptions& O);

void WriteRecordMembers(THtXMLNode* Target, const TRttiType* T, const void* Data, const TWriteOptions& O) {
  // A null type or null data writes nothing, so the element already made by the caller stays
  // empty.
  if (!T || !Data) return;
  for (const TRttiField* f : T->RecordFields())
    if (f->FieldType) WriteValue(Target, MemberName(f->Name, O), f->GetValue(Data), f->FieldType, O);
}

void WriteValue(THtXMLNode* Node, const String& Name, const TValue& V, const TRttiType* Declared, const TWriteOptions& O) {
  // The declared type wins; the value's own type serves array items whose element type is unknown.
  const TRttiType* t = Declared ? Declared : V.TypeInfo();
  if (!t) return;
  switch (t->TypeKind()) {
    case tkInteger: case tkInt64: Node->SetAttr(Name, IntToStr(V.AsInt64())); break;
    case tkEnumeration: {
      const String n = GetEnumName(t, V.AsInteger());
      Node->SetAttr(Name, O.UpperCase || O.RecordMode ? UpperCase(n) : n);
      break;
    }
    case tkFloat:
      if (t->IsDateTime()) Node->SetDateTime(Name, V.AsExtended());
      else if (t->IsDate()) Node->SetDate(Name, V.AsExtended());
      else if (t->IsTime()) Node->SetTime(Name, V.AsExtended());
      else Node->SetAttr(Name, FloatToStrF(V.AsExtended(), ffGeneral, 15, 0));
      break;
    case tkChar: case tkWChar: case tkString: case tkLString: case tkWString: case tkUString:
      Node->SetAttr(Name, V.AsString());
      break;
    case tkVariant: Node->SetAttr(Name, V.AsVariant().AsString()); break;
    case tkClass:
      if (O.ClassProp)
        if (TObject* obj = V.AsObject()) Node->AddObject(obj, Name, true, false, true);
      // The nested object is written with ClassProp off and upper-case names, whatever the outer
      // options are. Objects therefore go one level down and no further, which also ends reference
      // cycles.
      break;
    case tkDynArray: case tkArray: {
      // Only a static array without an element type raises; the items of such a dynamic array are
      // named VARIANT.
      if (t->TypeKind() == tkArray && !t->ElementType()) throw EHtXML(u"Unknown array type");
      THtXMLNode* a = Node->Add(Name);
      const TRttiType* e = t->ElementType();
      const String elementName = AsciiUpper(e ? e->Name() : String(u"Variant"));
      // Each item gets its own element, with a scalar in the attribute V: 3 and 5 of a type named
      // Integer become two INTEGER elements with V="3" and V="5". An empty array still leaves its
      // element.
      for (Integer i = 0; i < V.GetArrayLength(); ++i)
        WriteValue(a->Add(elementName), u"V", V.GetArrayElement(i), e, O);
      break;
    }
    case tkRecord: WriteRecordMembers(Node->Add(Name), t, V.RecordData(), O); break;
    default: break;  // sets, methods, class references, pointers: nothing
  }
}

// A child is always new, and its name passes through Add, so a "/" in it makes nested elements.
// Otherwise Self is renamed, or keeps its tag when TagName is empty.
THtXMLNode* Target(THtXMLNode* Self, const String& TagName, bool AsChild) {
  if (AsChild) return Self->Add(TagName.empty() ? String(u"Object") : TagName);
  if (!TagName.empty()) Self->SetTag(TagName);
  else if (Self->TagName().Text().empty()) Self->SetTag(u"Object");
  return Self;
}

}  // namespace

THtXMLNode* THtXMLNode::AddObject(TObject* O, const String& TagName, bool AsChild, bool ClassProp, bool UpperCaseName) {
  if (!O) throw EHtXML(u"Object to write as XML is nil");
  THtXMLNode* target = Target(this, TagName, AsChild);
  const TWriteOptions opt{ClassProp, UpperCaseName, false};
  // The object's own class comes first, then each base; within a class, fields precede properties.
  for (TRttiInstanceType* t = TRttiContext().GetType(O->ClassType(), true); t; t = t->BaseType()) {
    for (const TRttiField* f : t->GetDeclaredFields())
      if (Written(f) && f->FieldType) WriteValue(target, MemberName(f->Name, opt), f->GetValue(O), f->FieldType, opt);
    for (const TRttiProperty* p : t->GetDeclaredProperties())
      if (Written(p) && p->PropertyType)
        WriteValue(target, MemberName(p->Name, opt), p->GetValue(O), p->PropertyType, opt);
  }
  return target;
}

THtXMLNode* THtXMLNode::AddRecord(const void* R, const TRttiType* RecTypeInfo, const String& TagName, bool AsChild,
                                  bool ClassProp) {
  THtXMLNode* target = Target(this, TagName, AsChild);
  WriteRecordMembers(target, RecTypeInfo, R, TWriteOptions{ClassProp, true, true});
  return target;
}

THtXMLNode* ObjecttoXML(TObject* O, bool ClassProp, THtXMLNode* Node, bool UpperCaseName) {
  std::unique_ptr<THtXMLNode> made;
  // The smart pointer holds a new node until AddObject has returned, so an exception frees it; a
  // node passed in is never owned here. A new node has no tag and ends up as "Object".
  if (!Node) made = std::make_unique<THtXMLNode>(), Node = made.get();
  Node->AddObject(O, Node->TagName().Text(), false, ClassProp, UpperCaseName);
  made.release();
  return Node;
}
