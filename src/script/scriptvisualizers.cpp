/*
 * Renders script variables and object fields as HTML fragments, choosing the renderer by type name
 * from one process-wide dictionary. RegisterVisualizer fills that dictionary, GetTypeVisualizer
 * reads it, and GetVariableVisualizer first turns a variable's stored value into a type name to
 * look up. The object visualizer builds its table from RTTI and goes back to the dictionary for
 * field types, so registering a type also changes how its fields look inside tables.
 * RegisterStandardVisualizers does nothing once the dictionary exists, so it has to run before a
 * host registers visualizers of its own.
 */
#include "script/scriptvisualizers.h"

#include "core/colormath.h"
#include "core/colors.h"
#include "core/dictionaries.h"
#include "core/serialize.h"
#include "rtl/stringlist.h"
#include "rtl/objecthandles.h"
#include "script/scriptparser.h"
#include "script/scriptvalues.h"

VM_IMPLEMENT_CLASS(THtScriptDebuggerVisualizer)
VM_IMPLEMENT_CLASS(THtScriptDebuggerObjectVisualizer)
VM_IMPLEMENT_CLASS(THtScriptDebuggerStringListVisualizer)
VM_IMPLEMENT_CLASS(THtScriptDebuggerColorVisualizer)
VM_IMPLEMENT_CLASS(THtScriptDebuggerBooleanVisualizer)
VM_IMPLEMENT_CLASS(THtVisualizerRec)

namespace {

// Key callback of the dictionary. The cast holds because RegisterVisualizer adds nothing but
// THtVisualizerRec objects.
const String& VisualizerKey(const TObject* o) { return static_cast<const THtVisualizerRec*>(o)->Name; }

// Returns the pointer by reference so that RegisterVisualizer can create the dictionary on first
// use and FreeVisualizers can set it back to nil.
THtObjectDictionary*& Registry() {
  static THtObjectDictionary* r = nullptr;
  return r;
}

// Callers cut before they escape, so an HTML entity is not split at the limit.
String Cut(const String& S, size_t N) { return S.size() > N ? S.substr(0, N) : S; }

// The object a variable holds; nil for an empty, null or nil value.
TObject* VisualizedObject(TExVariable* EV) {
  const Variant& v = EV->FValue;
  // Tested before the type check, since an empty or null variant would otherwise raise as a
  // non-object.
  if (v.IsEmpty() || v.IsNull()) return nullptr;
  if (v.VType() != varObject) throw EHtScriptException(ScriptMessage(smVariantNotObject));
  return VariantToObjectOrNil(v);
}

String FieldText(const TValue& V) { return VarToStr(V.AsVariant()); }

// Kinds that return false get a row with a name and no value cell. The table asks this last, so a
// visualizer registered for such a type still shows it.
bool HasValueCell(TTypeKind K) {
  switch (K) {
    case tkUnknown: case tkSet: case tkMethod: case tkRecord: case tkMRecord: case tkInterface: case tkDynArray:
    case tkClassRef: case tkPointer: case tkProcedure:
      return false;
    default: return true;
  }
}

const char16_t* const kObjectLinkHead = u"<tr><td class=\"name\"><a href=\"";
const char16_t* const kExpandIcon = u"<i class=\"fa fa-plus-square-o\"></i>";

String StringListText(const TStrings* L) {
  if (!L) return u"nil";
  String r;
  // The bound is inclusive: indexes 0 to 20 are written, and a longer list ends there without a
  // mark.
  for (Integer i = 0; i < L->Count() && i <= 20; ++i)
    r += u"<span style=\"color: blue\">" + IntToStr(i) + u" </span>" + EncodeHTMLText(L->Strings(i)) + u"<br>";
  return r;
}

}  // namespace

// ---- The registry ----------------------------------------------------------------

void THtScriptDebugger::RegisterVisualizer(const String& TypeName, THtScriptDebuggerVisualizer* Value) {
  auto rec = std::make_unique<THtVisualizerRec>();
  rec->Name = LowerCase(TypeName);
  // The record owns the visualizer from here on, so callers pass a heap object and must not delete
  // it.
  rec->Visualizer.reset(Value);
  THtObjectDictionary*& r = Registry();
  if (!r) r = new THtObjectDictionary(8, true, VisualizerKey);
  // Takes out an earlier entry of the same name, so the latest registration wins.
  r->Remove(rec->Name);
  r->AddObject(rec.release());
}

THtScriptDebuggerVisualizer* THtScriptDebugger::GetTypeVisualizer(const String& TypeName) {
  TObject* o = nullptr;
  // Lower-cased as in RegisterVisualizer, so "TColor" and "tcolor" find the same entry. Before the
  // first registration and after FreeVisualizers the answer is nil.
  if (!Registry() || !Registry()->TryGetValue(LowerCase(TypeName), o)) return nullptr;
  return static_cast<THtVisualizerRec*>(o)->Visualizer.get();
}

THtScriptDebuggerVisualizer* THtScriptDebugger::GetVariableVisualizer(TExVariable* EV) {
  const Variant& v = EV->FValue;
  // A record wrapper is itself an object, so it is tested first; otherwise the search would use
  // the wrapper's class name instead of the wrapped record's type.
  if (EV->IsRecord)
    if (auto* w = dynamic_cast<THtRecordWrapper*>(VariantToObjectOrNil(v)))
      return w->TypeInfo() ? GetTypeVisualizer(w->TypeInfo()->Name()) : nullptr;
  if (v.VType() == varObject) {
    TObject* o = VariantToObjectOrNil(v);
    // Walks from the object's class to its ancestors and takes the first match, so a descendant of
    // TStringList without an entry gets the string list view. A nil object has no class and gives
    // nil.
    for (const TClass* c = o ? o->ClassType() : nullptr; c; c = c->ClassParent())
      if (THtScriptDebuggerVisualizer* z = GetTypeVisualizer(c->ClassName())) return z;
    return nullptr;
  }
  // The standard set has no entry for the names used here, so simple values give nil until a host
  // registers one.
  switch (v.VType()) {
    case 2: case 3: case 18: case 19: return GetTypeVisualizer(u"integer");
    case 4: case 5: case 6: return GetTypeVisualizer(u"single");
    case 7: return GetTypeVisualizer(u"tdatetime");
    case 258: return GetTypeVisualizer(u"string");
    default: return nullptr;
  }
}

void RegisterStandardVisualizers() {
  if (Registry()) return;
  THtScriptDebugger::RegisterVisualizer(u"TObject", new THtScriptDebuggerObjectVisualizer);
  THtScriptDebugger::RegisterVisualizer(u"TColor", new THtScriptDebuggerColorVisualizer);
  THtScriptDebugger::RegisterVisualizer(u"boolean", new THtScriptDebuggerBooleanVisualizer);
  THtScriptDebugger::RegisterVisualizer(u"TStringList", new THtScriptDebuggerStringListVisualizer);
}

void FreeVisualizers() {
  delete Registry();
  // Back to nil, so a later RegisterStandardVisualizers fills a new dictionary.
  Registry() = nullptr;
}

// ---- Visualizers -----------------------------------------------------------------

String THtScriptDebuggerVisualizer::GetVariableValue(TExVariable* EV, Integer) {
  // Lets the host's get handler bring FValue up to date before it is read.
  EV->Refresh();
  const Variant& v = EV->FValue;
  const String text = v.IsEmpty() || v.IsNull() ? String() : VarToStr(v);
  return u"<b>" + EncodeHTMLText(EV->Name) + u"</b>: " + EncodeHTMLText(Cut(text, 200));
}

String THtScriptDebuggerVisualizer::GetFieldValue(const TRttiField* F, TObject* Value) {
  return u"<b>" + EncodeHTMLText(F->Name) + u"</b>: " + EncodeHTMLText(FieldText(F->GetValue(Value)));
}

// Level says how many classes above the object's own to show. With fields in A, none in its parent
// B and some in B's parent C, level 0 lists A and writes a header link with level 2; calling again
// with 2 lists C.
String THtScriptDebuggerObjectVisualizer::GetVariableValue(TExVariable* EV, Integer Level) {
  TObject* obj = VisualizedObject(EV);
  if (!obj) return u"nil";
  TRttiInstanceType* t = TRttiContext().GetType(obj->ClassType(), true);
  for (Integer i = 0; t && i < Level; ++i) t = t->BaseType();
  while (t && t->GetDeclaredFields().empty()) {
    t = t->BaseType();
    // Counts the skipped classes too, so Level stays the distance from the object's own class and
    // the link level below is right.
    ++Level;
  }
  if (!t) return String();
  const String handle = IntToStr(ObjectToHandle(obj));
  String r = u"<table>";
  Integer level = Level;
  for (TRttiInstanceType* a = t->BaseType(); a; a = a->BaseType()) {
    ++level;
    if (a->GetDeclaredFields().empty()) continue;
    r += kObjectLinkHead + handle + u"\" level=\"" + IntToStr(level) + u"\">" + kExpandIcon + u"&nbsp;<b>" +
         EncodeHTMLText(a->Name()) + u"</b></td><td></td></tr>";
    break;
  }
  for (const TRttiField* f : t->GetDeclaredFields()) {
    if (!f->FieldType) continue;
    const TTypeKind kind = f->FieldType->TypeKind();
    if (kind == tkClass) {
      // An object field becomes a link with its own handle instead of a nested table, so objects
      // that refer to each other cause no endless recursion.
      TObject* fo = f->GetValue(obj).AsObject();
      if (fo) {
        r += kObjectLinkHead + IntToStr(ObjectToHandle(fo)) + u"\">" + kExpandIcon + u"</a>&nbsp;" +
             EncodeHTMLText(f->Name) + u"</td><td>(" + fo->ClassName() + u")</td></tr>";
        continue;
      }
      r += u"<tr><td class=\"name\">" + EncodeHTMLText(f->Name) + u"</td><td>nil</td></tr>";
      continue;
    }
    r += u"<tr><td class=\"name\">" + EncodeHTMLText(f->Name);
    if (kind == tkArray) {
      r += u"</td><td>(array)</td>";
      continue;
    }
    r += u"</td>";
    // The declared type's name comes before the general forms, so a TColor field shows a swatch
    // rather than a number.
    if (THtScriptDebuggerVisualizer* z = THtScriptDebugger::GetTypeVisualizer(f->FieldType->Name())) {
      r += u"<td>" + z->GetFieldValue(f, obj) + u"</td>";
    } else if (kind == tkEnumeration) {
      r += u"<td>" + EncodeHTMLText(GetEnumName(f->FieldType, Integer(f->GetValue(obj).AsOrdinal()))) + u"</td>";
    } else if (HasValueCell(kind)) {
      String text;
      // A value that cannot be read or converted costs just its own cell: the message takes its
      // place and the remaining fields follow.
      try {
        text = Cut(FieldText(f->GetValue(obj)), 100);
      } catch (const Exception& e) {
        text = e.Message();
      }
      r += u"<td>" + EncodeHTMLText(text) + u"</td>";
    }
    r += u"</tr>";
  }
  return r + u"</table>";
}

String THtScriptDebuggerStringListVisualizer::GetVariableValue(TExVariable* EV, Integer) {
  // The cast gives nil for an object that is not a TStrings, which then reads "nil" like a missing
  // one.
  return StringListText(dynamic_cast<TStrings*>(VisualizedObject(EV)));
}

String THtScriptDebuggerStringListVisualizer::GetFieldValue(const TRttiField* F, TObject* Value) {
  return StringListText(dynamic_cast<TStrings*>(F->GetValue(Value).AsObject()));
}

String THtScriptDebuggerColorVisualizer::GetFieldValue(const TRttiField* F, TObject* Value) {
  const Integer c = F->GetValue(Value).AsInteger();
  // A negative value is a system colour whose low byte selects the theme entry: 0x80000005 asks
  // for entry 5. The mask on the next line drops alpha, leaving six digits.
  const Cardinal argb = c < 0 ? ThemeColorProc()(c & 0xFF) : ColorToARGB(c);
  const String hex = LowerCase(IntToHex(Integer(argb & 0xFFFFFF), 6));
  return u"<span style=\"display: inline-block; vertical-align: top; border: solid gray 1px; width: 10px; "
         u"height: 11px; background: " + hex + u"\"></span> $" + hex;
}

String THtScriptDebuggerBooleanVisualizer::GetFieldValue(const TRttiField* F, TObject* Value) {
  return String(u"<input type=\"checkbox\" readonly ") + (F->GetValue(Value).AsBoolean() ? u" checked " : u"") +
         u"</input>";
}
