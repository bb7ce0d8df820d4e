// The document's form fields as one name/value list, written back line by line,
// and whether any field is invalid.
#include <unordered_map>

#include "render/document.h"
#include "render/inputelement.h"

VM_IMPLEMENT_CLASS(TFormValuesList)

namespace {

TBaseInputElement* AsFormField(THtNode* N) {
  return N->Is<TBaseInputElement>() ? static_cast<TBaseInputElement*>(N) : nullptr;
}

// The list's name comparison: ASCII letters folded.
String FoldedFieldName(const String& Name) { return LowerCase(Name); }

// What a field gives the form: its Value, except that a check box or radio
// button gives its "value" ("on" without one) while checked and nothing
// otherwise (false: the field is left out, not read as empty).
bool FormFieldValue(TBaseInputElement* F, String& Value) {
  if (auto* i = F->Is<TInputElement>() ? static_cast<TInputElement*>(F) : nullptr;
      i && (i->InputType == itCheck || i->InputType == itRadio)) {
    if (!i->Checked()) return false;
    Value = i->GetAttribute(u"value");
    if (Value.empty()) Value = u"on";
    return true;
  }
  Value = F->Value();
  return true;
}

}  // namespace

void TFormValuesList::Put(Integer Index, const String& S) {
  TStringList::Put(Index, S);
  if (FFilling || !FDocument) return;
  const String name = Names(Index);
  const String value = ValueFromIndex(Index);
  for (THtNode* n = FDocument; n; n = n->NextNode())
    if (TBaseInputElement* f = AsFormField(n); f && SameText(f->GetAttribute(u"name"), name)) f->SetValue(value);
}

TStringList* THtDocument::GetFormValues() {
  if (!FFormValues) FFormValues = std::make_unique<TFormValuesList>(this);
  auto* list = static_cast<TFormValuesList*>(FFormValues.get());
  struct TFillingScope {
    TFormValuesList* L;
    ~TFillingScope() { L->FFilling = false; }
  } filling{list};
  list->Clear();
  list->FFilling = true;
  // The name/value rule of the list (a later field of a name replaces the line
  // in its place, an empty value removes it), kept by name so that a form of
  // many fields is not searched line by line.
  struct TLine {
    String Name, Value;
  };
  std::vector<TLine> lines;
  std::unordered_map<String, size_t> byName;
  for (THtNode* n = NextNode(); n; n = n->NextNode()) {
    TBaseInputElement* f = AsFormField(n);
    if (!f) continue;
    const String& name = f->GetAttribute(u"name");
    if (name.empty()) continue;
    String value;
    if (!FormFieldValue(f, value)) continue;
    const String key = FoldedFieldName(name);
    auto it = byName.find(key);
    if (value.empty()) {
      if (it != byName.end()) {
        lines[it->second].Name.clear();  // gone
        byName.erase(it);
      }
    } else if (it != byName.end()) {
      lines[it->second] = {name, value};
    } else {
      byName.emplace(key, lines.size());
      lines.push_back({name, value});
    }
  }
  for (const TLine& l : lines)
    if (!l.Name.empty()) list->Add(l.Name + u"=" + l.Value);
  return list;
}

void THtDocument::SetFormValues(TStringList* Value) {
  TStringList* l = GetFormValues();
  if (!Value) return;
  for (Integer i = 0; i < Value->Count(); ++i) {
    const String line = Value->Strings(i);
    const size_t eq = line.find(u'=');
    const String name = eq == String::npos ? String() : line.substr(0, eq);
    const String text = eq == String::npos ? line : line.substr(eq + 1);
    l->SetValues(name, text);
  }
}

bool THtDocument::FormValid() {
  for (THtNode* n = this; n; n = n->NextNode())
    if (TBaseInputElement* f = AsFormField(n))
      if (const TElementStyle* s = f->GetStyle(); s && s->CurrentPC.Contains(pcInvalid)) return false;
  return true;
}
