// Script classes and class registration: the script-side descriptions of native
// classes, helper and record types, filled from reflection and from registered
// native routines.
#include "script/scriptnative.h"
#include "script/scriptstatements.h"

VM_IMPLEMENT_CLASS(THtClassProperty)
VM_IMPLEMENT_CLASS(THtClassPropertyList)

namespace {

// These are the codes ScriptTypeOfRtti returns. The range 16 to 21 takes in its character codes 17
// and 18, so a character counts as an integer here, while Boolean (11) does not.
bool IsIntKind(Integer k) { return k == 2 || k == 3 || (k >= 16 && k <= 21); }
// Currency (6) and dates (7) count as floating point along with single, double and extended.
bool IsFloatKind(Integer k) { return k == 4 || k == 5 || k == 6 || k == 7 || k == 10; }
bool IsTextKind(Integer k) { return k == 8 || k == 72 || k == 256 || k == 258; }

}  // namespace

// Maps a reflected type to the numeric code that the rest of the engine compares as plain
// literals: 22 is a class, 36 a record, and 0x2000 marks an array. A missing type gives 257, which
// no described type returns.
Integer ScriptTypeOfRtti(const TRttiType* T) {
  if (!T) return 257;
  switch (T->TypeKind()) {
    case tkInteger: return 3;
    case tkChar: return 17;
    case tkEnumeration: return T->IsBoolean() ? 11 : 3;
    case tkFloat:
      // Dates are floating-point types too, so they must be picked out before the float size is
      // looked at, or they would come back as an ordinary number.
      if (T->IsDateKind()) return 7;
      switch (T->FloatType()) {
        case ftSingle: return 4;
        case ftExtended: return 10;
        case ftCurr: return 6;
        default: return 5;
      }
    case tkString: case tkLString: return 256;
    case tkClass: return 22;
    case tkWChar: return 18;
    case tkWString: return 8;
    case tkVariant: return 12;
    case tkArray: return 0x2000;
    case tkRecord: return 36;
    case tkDynArray: {
      const TRttiType* e = T->ElementType();
      const TTypeKind k = e ? e->TypeKind() : tkUnknown;
      // The element code is added to the array mark: an array of integers gives 0x2003, one of
      // Unicode strings 0x2102 (0x102 is 258). Other element types leave the bare 0x2000.
      return 0x2000 + (k == tkUString ? 0x102 : k == tkString ? 0x100 : k == tkInteger ? 3 : 0);
    }
    case tkUString: return 258;
    default: return 20;
  }
}

// Compares by group, not by exact code: an index declared 3 accepts 18 but not 5, and one declared
// 5 does not accept 3. A declared type outside the three groups, such as variant (12), accepts
// everything.
bool IndexTypeFits(Integer Declared, Integer DataType) {
  if (IsIntKind(Declared)) return IsIntKind(DataType);
  if (IsFloatKind(Declared)) return IsFloatKind(DataType);
  if (IsTextKind(Declared)) return IsTextKind(DataType);
  return true;
}

// ---- Property table --------------------------------------------------------------------

void THtClassPropertyList::Add(THtClassProperty* P) {
  // The bucket key is LName, so it must be filled in before Add; setting it later would leave the
  // entry unreachable by name.
  std::vector<THtClassProperty*>& b = FByName[P->LName];
  // Adding the same pointer twice would make FItems own it twice. Different entries with the same
  // name are both kept.
  for (THtClassProperty* e : b)
    if (e == P) return;
  b.push_back(P);
  FItems.emplace_back(P);
}

// When names repeat, the entry added first is found.
THtClassProperty* THtClassPropertyList::Find(const String& Name) const {
  auto it = FByName.find(LowerCase(Name));
  return it == FByName.end() || it->second.empty() ? nullptr : it->second.front();
}

// Appends without clearing L, and the table keeps ownership of the entries.
void THtClassPropertyList::ToList(std::vector<THtClassProperty*>& L) const {
  for (const auto& p : FItems) L.push_back(p.get());
}

// ---- Meta classes ------------------------------------------------------------------------------

bool TScriptMetaClass::CheckMethod(TScriptExpression*, TScriptFunc*, const std::vector<THtTypeStackItem>&, Integer,
                                   TExItem&, THtTypeStackItem& ResType) {
  // The base class accepts any member and leaves the result type empty, which means unknown.
  ResType = THtTypeStackItem();
  return true;
}

bool TScriptMetaClass::GetCompletionList(THtScriptParser*, std::vector<String>&, const String&) { return false; }

// Checks a member name against reflection when the analysis found no script function for it, and
// reports the type it yields. Properties are tried first, then indexed properties, methods and
// fields. A member that is neither public nor published is passed over, so a visible one of a
// later kind can still match.
bool THtRttiMetaClass::CheckMethod(TScriptExpression*, TScriptFunc* AMethod, const std::vector<THtTypeStackItem>&,
                                   Integer, TExItem& Item, THtTypeStackItem& ResType) {
  ResType = THtTypeStackItem();
  if (AMethod) return true;
  TRttiInstanceType* t = FClass ? TRttiContext().GetType(FClass, true) : nullptr;
  if (!t || !Item.MethodName) return false;
  // The name "[" stands for the default indexed property, as in obj[i]; it is never looked up as a
  // plain property.
  const String& name = *Item.MethodName;
  auto visible = [](const TRttiMember* M) { return M && (M->Visibility == mvPublic || M->Visibility == mvPublished); };
  const TRttiType* valueType = nullptr;
  if (const TRttiProperty* p = name == u"[" ? nullptr : t->GetProperty(name); visible(p)) {
    valueType = p->PropertyType;
  } else if (const TRttiIndexedProperty* ip = name == u"[" ? t->DefaultIndexedProperty() : t->GetIndexedProperty(name);
             visible(ip)) {
    valueType = ip->PropertyType;
  } else if (const TRttiMethod* m = t->GetMethod(name); visible(m)) {
    valueType = m->ReturnType;
  } else if (const TRttiField* f = t->GetInstanceField(name); visible(f)) {
    valueType = f->FieldType;
  } else {
    return false;
  }
  // A procedure leaves the entry empty: the value is unknown.
  if (!valueType) return true;
  ResType.VarType = ScriptTypeOfRtti(valueType);
  // This only looks the class up and does not register it, so ClassType can stay null although the
  // code says class.
  if (ResType.VarType == varObject && valueType->MetaclassType())
    ResType.ClassType = FParser->FindClassbyNativeClass(valueType->MetaclassType());
  return true;
}

// ---- Script classes ------------------------------------------------------------------------

TScriptClass::TScriptClass(const String& AName, const TClass* AClassPtr, THtScriptParser* AParser)
    : ClassPtr(AClassPtr),
      Declaration(AName),
      Methods(std::make_unique<THtProcList>()),
      Properties(std::make_unique<THtClassPropertyList>()),
      fParser(AParser),
      FName(AName) {}

TScriptClass::~TScriptClass() = default;

TScriptFunc* TScriptClass::FindMethod(const String& AName, const std::vector<Integer>& AParamTypes,
                                      bool ClassOnly) const {
  // The nearest class that has the name decides. If none of its overloads fit, the search does not
  // go on to the parent.
  if (!Methods->Find(AName)) return Parent ? Parent->FindMethod(AName, AParamTypes, false) : nullptr;
  // The third argument is the index of the last parameter, not the count: two parameters pass 1,
  // none pass -1.
  return Methods->FindOverload(AName, AParamTypes.data(), Integer(AParamTypes.size()) - 1, ClassOnly);
}

TScriptFunc* TScriptClass::FindMethod(const String& AName, bool ClassOnly, bool AllowInherited) const {
  if (TScriptFunc* f = Methods->Find(AName, ClassOnly)) return f;
  return AllowInherited && Parent ? Parent->FindMethod(AName, ClassOnly, true) : nullptr;
}

THtClassProperty* TScriptClass::FindProperty(const String& AName) const {
  // The nearest class wins, so a property declared again in a descendant hides the inherited one.
  for (const TScriptClass* c = this; c; c = c->Parent)
    if (THtClassProperty* p = c->Properties->Find(AName)) return p;
  return nullptr;
}

THtClassProperty* TScriptClass::FindDefaultProperty(Integer DataType) const {
  for (const TScriptClass* c = this; c; c = c->Parent) {
    std::vector<THtClassProperty*> l;
    c->Properties->ToList(l);
    // Only the first index type is compared, and Indexed() is tested before it is read. Own
    // properties come before inherited ones, so a class can have several default properties told
    // apart by index type.
    for (THtClassProperty* p : l)
      if (p->IsDefault && p->Indexed() && IndexTypeFits(p->IndexTypes[0], DataType)) return p;
  }
  return nullptr;
}

bool TScriptClass::HasMethod(const String& AName) const {
  // Registered routines are asked first, including those of ancestor classes; reflection is the
  // fallback for methods that were never registered.
  if (fParser && ClassPtr && fParser->FindDefaultAccessor(ClassPtr, AName, 0)) return true;
  TRttiInstanceType* t = ClassPtr ? TRttiContext().GetType(ClassPtr, true) : nullptr;
  return t && t->GetMethod(AName);
}

void TScriptClass::GetDeclarations(std::vector<String>& L, bool ClassMethods, const String& Filter) const {
  const String f = LowerCase(Filter);
  std::vector<TScriptFunc*> funcs;
  Methods->ListFunctions(funcs);
  for (TScriptFunc* m : funcs) {
    // Hides the setters that RegisterProperty creates under names such as "color__set"; scripts
    // reach them by assigning to the property.
    if (m->FunName.size() >= 5 && m->FunName.compare(m->FunName.size() - 5, 5, u"__set") == 0) continue;
    // A match at position 0 makes this a prefix test: "ge" keeps "getwidth" but drops "target".
    if (!f.empty() && m->FunName.rfind(f, 0) != 0) continue;
    if (ClassMethods && !m->IsClassCallable()) continue;
    L.push_back(m->Declaration);
  }
  // A class-level listing ends here, without properties or inherited members.
  if (ClassMethods) return;
  std::vector<THtClassProperty*> props;
  Properties->ToList(props);
  for (THtClassProperty* p : props)
    if (f.empty() || p->LName.rfind(f, 0) == 0) L.push_back(p->Declaration);
  // The climb stops below TObject, so its members are not offered for each descendant.
  if (Parent && Parent->ClassPtr != &TObject::ClassInfo()) Parent->GetDeclarations(L, false, Filter);
}

// Finds the script class for a class type and registers it when it is new, so reflecting one class
// can pull in the classes its members mention. This ends even when two classes refer to each
// other, because RegisterClass lists a class before it reflects its members.
TScriptClass* TScriptClass::ClassOfType(const TRttiType* T) {
  const TClass* c = T ? T->MetaclassType() : nullptr;
  if (!c) return nullptr;
  if (c == ClassPtr) return this;
  if (!fParser) return nullptr;
  if (TScriptClass* s = fParser->FindClassbyNativeClass(c)) return s;
  return fParser->RegisterClass(String(), nullptr, c);
}

// Turns a reflected method into a script function and returns the one that ends up in the method
// table, which may be an entry that was already there. Callers must use the returned pointer, as
// GetClassProperties does for its accessors.
TScriptFunc* TScriptClass::AddRTTIMethod(const TRttiMethod* M) {
  auto f = std::make_unique<TScriptFunc>(true);
  f->Owner = fParser;
  // Constructors are called on the class, so they are grouped with class methods. A static class
  // method gets neither IsMethod nor ClassPtr, since it needs no instance and no class reference.
  const bool isClass = M->IsClassMethod() || M->IsConstructor();
  if (!isClass) f->IsMethod = true;
  else if (!M->IsStatic) f->ClassPtr = ClassPtr;
  // The invoker calls through the member pointer, so a virtual method runs the
  // instance's own override.
  f->FuncPtr = M->Invoker;
  f->SetName(M->Name);
  f->IsConstructor = M->IsConstructor();
  f->IsDestructor = M->IsDestructor();
  f->AutoFreeResult = M->IsConstructor();
  // Reflection marks every parameter as required. Parameters beyond MaxFuncParams are dropped to
  // stay within the fixed Params array.
  f->ParamCount = f->MinParamCount = Integer(std::min(M->Parameters.size(), size_t(MaxFuncParams)));
  for (Integer i = 0; i < f->ParamCount; ++i) {
    const TRttiParameter& p = M->Parameters[size_t(i)];
    TFuncParam& fp = f->Params[i];
    fp.Name = p.Name;
    // Array parameters are settled in three steps, each replacing the one before: the type's own
    // code with the array mark, then the element's code with the mark (integers give 0x2003), and
    // last a fixed array, which becomes 0x2000 with the record code 36.
    fp.ParamType = TVarType(ScriptTypeOfRtti(p.ParamType) | (p.Flags.Contains(pfArray) ? 0x2000 : 0));
    if (p.Flags.Contains(pfArray) && p.ParamType && p.ParamType->ElementType())
      fp.ParamType = TVarType(0x2000 | (ScriptTypeOfRtti(p.ParamType->ElementType()) & varTypeMask));
    if (p.Flags.Contains(pfArray) && p.ParamType && p.ParamType->TypeKind() == tkArray) fp.ParamType = 0x2000 | 36;
    if (fp.ParamType == 22) fp.ParamClass = ClassOfType(p.ParamType);
    // Both var and out parameters set the flag; the script side does not tell them apart.
    fp.VarFlag = p.Flags.Contains(pfVar) || p.Flags.Contains(pfOut);
  }
  // A constructor is handled first because its result is this class, whatever the reflected return
  // type says.
  if (M->IsConstructor()) {
    f->ResultType = 22;
    f->ResultClass = this;
  } else if (M->MethodKind == mkProcedure || M->MethodKind == mkDestructor || M->MethodKind == mkClassProcedure ||
             M->MethodKind == mkClassDestructor || M->MethodKind == mkSafeProcedure) {
    // Zero means no result. A function whose return type has no reflection gets the same value
    // below.
    f->ResultType = 0;
  } else {
    f->ResultType = M->ReturnType ? TVarType(ScriptTypeOfRtti(M->ReturnType)) : 0;
    if (f->ResultType == 22) f->ResultClass = ClassOfType(M->ReturnType);
  }
  f->Declaration = M->ToString();
  // A registered method of the same shape wins; a reflected one is added once.
  std::vector<Integer> kinds;
  for (Integer i = 0; i < f->ParamCount; ++i) kinds.push_back(f->Params[i].ParamType);
  // Kinds are compared, not parameter names. When an entry exists, the new function is freed on
  // return and at most its declaration text is passed on.
  if (TScriptFunc* existing = Methods->FindOverload(f->FunName, kinds.data(), Integer(kinds.size()) - 1, false)) {
    if (existing->Declaration.empty()) existing->Declaration = f->Declaration;
    return existing;
  }
  // From here the method table holds the function.
  TScriptFunc* r = f.release();
  Methods->Add(r);
  return r;
}

const TClass* TScriptClass::ReflectedClass() const {
  // A helper class has no ClassPtr, so its members are read from the class behind HelperType.
  return ClassPtr ? ClassPtr : HelperType ? HelperType->MetaclassType() : nullptr;
}

void TScriptClass::GetClassMethods() {
  TRttiInstanceType* t = ReflectedClass() ? TRttiContext().GetType(ReflectedClass()) : nullptr;
  // TObject offers scripts only its constructor; the other reflected members are left out for
  // every class, as inheritance is followed through Parent.
  if (ClassPtr == &TObject::ClassInfo()) {
    if (t)
      if (TRttiMethod* m = t->GetMethod(u"create")) AddRTTIMethod(m);
    return;
  }
  if (!t) return;
  // Only members declared by this class are added. Inherited ones are found through Parent, so
  // repeating them here would duplicate them at each level.
  for (TRttiMethod* m : t->GetDeclaredMethods())
    if ((m->Visibility == mvPublic || m->Visibility == mvPublished) && m->HasExtendedInfo()) AddRTTIMethod(m);
  GetClassProperties();
}

void TScriptClass::GetClassProperties() {
  TRttiInstanceType* t = TRttiContext().GetType(ReflectedClass());
  if (!t) return;
  std::vector<THtClassProperty*> added;
  // Fills in the name before adding, because the table files an entry by LName. The table then
  // owns it, and the caller completes the rest through the returned pointer.
  auto entry = [&](const String& Name) {
    auto* p = new THtClassProperty;
    p->Name = Name;
    p->LName = LowerCase(Name);
    Properties->Add(p);
    added.push_back(p);
    return p;
  };
  for (TRttiProperty* rp : t->GetDeclaredProperties()) {
    if (rp->Visibility != mvPublic && rp->Visibility != mvPublished) continue;
    THtClassProperty* p = entry(rp->Name);
    p->Declaration = rp->ToString();
    p->ResultType = ScriptTypeOfRtti(rp->PropertyType);
    if (p->ResultType == 22) p->ResultClass = ClassOfType(rp->PropertyType);
  }
  for (TRttiIndexedProperty* ip : t->GetIndexedProperties()) {
    if (ip->Visibility != mvPublic && ip->Visibility != mvPublished) continue;
    // An entry of this class that already has the name wins, so a plain property above is not
    // joined by an indexed one.
    if (Properties->Find(ip->Name)) continue;
    THtClassProperty* p = entry(ip->Name);
    p->Declaration = u"property " + ip->Name + u"[]: " + (ip->PropertyType ? ip->PropertyType->Name() : String());
    p->ResultType = ScriptTypeOfRtti(ip->PropertyType);
    if (ip->ReadMethod) {
      // Index types come from the getter, whose parameters are just the indexes; the setter also
      // takes the value. A property without a getter therefore gets no index types.
      for (const TRttiParameter& prm : ip->ReadMethod->Parameters) p->IndexTypes.push_back(ScriptTypeOfRtti(prm.ParamType));
      p->Getter = AddRTTIMethod(ip->ReadMethod);
    }
    if (ip->WriteMethod) p->Setter = AddRTTIMethod(ip->WriteMethod);
    p->IsDefault = ip->IsDefault;
    if (p->ResultType == 22) p->ResultClass = ClassOfType(ip->PropertyType);
  }
  // Fields go into the same table as properties, marked by IsField, so one name lookup serves
  // both.
  for (TRttiField* rf : t->GetDeclaredFields()) {
    if (rf->Visibility != mvPublic && rf->Visibility != mvPublished) continue;
    THtClassProperty* p = entry(rf->Name);
    p->IsField = true;
    p->Declaration = u"field " + rf->Name + (rf->FieldType ? u": " + rf->FieldType->Name() : String());
    p->ResultType = ScriptTypeOfRtti(rf->FieldType);
    if (p->ResultType == 22) p->ResultClass = ClassOfType(rf->FieldType);
  }
}

TScriptFunc* TScriptClass::RegisterMethod(const String& ADeclaration, TNativeInvoker Addr, bool AutoFreeResult) {
  // Parsed as a method but not as a global function, so the name is reachable only through this
  // class. The class must have a parser.
  TScriptFunc* f = fParser->RegisterFunc(ADeclaration, std::move(Addr), false, nullptr, nullptr, true, AutoFreeResult);
  Methods->Add(f);
  return f;
}

void TScriptClass::RegisterField(const String& AName, const String& FieldType, intptr_t FieldOffset) {
  // The first registration of a name stands; later ones are ignored without an error.
  if (Properties->Find(AName)) return;
  auto* p = new THtClassProperty;
  p->Name = AName;
  p->LName = LowerCase(AName);
  p->ResultType = TypeCodeOfName(LowerCase(FieldType));
  p->FieldOffset = FieldOffset;
  p->IsField = true;
  p->Declaration = u"field " + AName + u": " + FieldType;
  Properties->Add(p);
}

// Adds native accessors to a property, creating the entry if this class has none. An existing
// entry, for example one from reflection, keeps its type, declaration and default flag, and only
// its accessors and index type are replaced.
THtClassProperty* TScriptClass::RegisterProperty(const String& AName, const String& PropType, TNativeInvoker Getter,
                                                 TNativeInvoker Setter, const String& IndexType, bool IsDefault) {
  THtClassProperty* p = Properties->Find(AName);
  if (!p) {
    p = new THtClassProperty;
    p->Name = AName;
    p->LName = LowerCase(AName);
    p->ResultType = TypeCodeOfName(LowerCase(PropType));
    p->IsDefault = IsDefault;
    p->Declaration = u"property " + AName + u": " + PropType;
    Properties->Add(p);
  }
  if (!IndexType.empty()) {
    // The accessors are ordinary methods built from text: Items with index type integer and type
    // string gives "Items(index: integer): string" and "Items__set(index: integer; v: string)".
    p->Getter = RegisterMethod(AName + u"(index: " + IndexType + u"): " + PropType, std::move(Getter));
    p->IndexTypes = {TypeCodeOfName(LowerCase(IndexType))};
    if (Setter) p->Setter = RegisterMethod(AName + u"__set(index: " + IndexType + u"; v: " + PropType + u")", std::move(Setter));
  } else {
    p->Getter = RegisterMethod(AName + u": " + PropType, std::move(Getter));
    // Without a setter routine, any setter the entry already had stays in place.
    if (Setter) p->Setter = RegisterMethod(AName + u"__set(v: " + PropType + u")", std::move(Setter));
  }
  return p;
}

void TScriptClass::SetGenericHandler(THtGenericMethodHandler Value) {
  fGenericHandler = Value;
  // Clearing the handler leaves the inherited one as it was. Descendants copy theirs when they are
  // registered, so a handler set later does not reach their copy.
  if (Value) fInheritedGenericHandler = Value;
}

// ---- Registration with a parser ------------------------------------------------------------------

TScriptFunc* THtScriptParser::ParseDeclaration(const String& Declaration, bool Register) {
  // Declarations are passed without a keyword, so "function" is put in front for the parser.
  // Procedures go the same way and simply end up without a result type.
  auto t = std::make_unique<TScriptTokenizer>(u"function " + Declaration);
  t->SetParser(this);
  TTokenizerSwap swap(this, std::move(t));
  try {
    // ParseFunction expects the tokenizer to stand on the first token already.
    Tokenizer->NextNonSpace();
    return ParseFunction(Register, false);
  } catch (Exception& e) {
    // Raised again with the declaration text, so that a bad registration among many can be
    // identified.
    throw EHtScriptException(ScriptMessage(smErrorRegisteringFunction), {Declaration, e.Message()});
  }
}

TScriptFunc* THtScriptParser::RegisterFunc(const String& Declaration, TNativeInvoker Addr, bool IsGlobal,
                                           TObject* AObject, const TClass* AClass, bool AIsMethod, bool AutoFree) {
  TScriptFunc* f = ParseDeclaration(Declaration, IsGlobal);
  // The keyword is chosen after parsing, once it is known whether a result was declared.
  f->Declaration = (f->ResultType ? u"function " : u"procedure ") + Declaration;
  f->IsMethod = AIsMethod;
  f->IsExternal = true;
  f->FuncPtr = std::move(Addr);
  f->ObjectPtr = AObject;
  f->ClassPtr = AClass;
  f->AutoFreeResult = AutoFree;
  f->SelectFastCaller();
  return f;
}

// Describes a native class to scripts, along with its ancestors and reflected members. Calling it
// again for the same class only adds the given constructor. The order matters: list the class, add
// the constructor, link the parent, then reflect.
TScriptClass* THtScriptParser::RegisterClass(const String& AConstructor, TNativeInvoker ConstPtr, const TClass* AClass) {
  const String name = AClass->ClassName();
  TScriptClass* existing = FClassList->FindByName(name);
  TScriptClass* sc = nullptr;
  if (existing && existing->ClassPtr == AClass) {
    sc = existing;
  } else {
    String newName = name;
    if (existing) {
      TRttiInstanceType* t = TRttiContext().GetType(AClass, true);
      const String unit = t ? t->UnitName() : String();
      // On a name clash between two classes, the newer one takes the short name and the older is
      // renamed with its unit: TItem from UnitA becomes "UnitA.TItem". A type helper keeps its
      // name, because FindTypeHelper looks it up by that name, so there the new class gets the
      // longer one.
      if (existing->IsOrdinalHelper) {
        newName = unit + u"." + name;
      } else {
        TRttiInstanceType* et = existing->ClassPtr ? TRttiContext().GetType(existing->ClassPtr, true) : nullptr;
        // The entry is taken out under its old key before the rename; afterwards the key would no
        // longer match the name.
        FClassList->Extract(existing->Key);
        existing->SetName((et ? et->UnitName() : String()) + u"." + existing->Name());
        FClassList->Add(existing->Name(), existing);
      }
    }
    sc = new TScriptClass(newName, AClass, this);
    // Listed before the parent and the members are processed, so lookups made during that work
    // find this class instead of registering it again.
    FClassList->Add(newName, sc);
    // Copies the handler of the nearest registered ancestor that has its own. TObject is left out,
    // as it is the general fallback in FindGenericHandlerClass.
    for (const TClass* c = AClass->ClassParent(); c && c != &TObject::ClassInfo(); c = c->ClassParent())
      if (TScriptClass* h = FindClassbyNativeClass(c))
        if (h->fGenericHandler) {
          sc->fInheritedGenericHandler = h->fGenericHandler;
          break;
        }
  }
  // Added before reflection, so a reflected constructor with the same parameters gives way to this
  // one in AddRTTIMethod.
  if (ConstPtr && !AConstructor.empty()) {
    TScriptFunc* f = ParseDeclaration(AConstructor, false);
    f->Declaration = u"constructor " + AConstructor;
    f->ResultType = 22;
    f->ResultClass = sc;
    f->IsExternal = true;
    f->FuncPtr = std::move(ConstPtr);
    f->ClassPtr = AClass;
    f->IsConstructor = true;
    f->Owner = this;
    sc->Methods->Add(f);
  }
  // A class that was already listed has its parent and members, so reflecting again is skipped.
  if (sc == existing) return sc;
  if (const TClass* parent = AClass->ClassParent()) {
    sc->Parent = FindClassbyNativeClass(parent);
    // The recursion registers missing ancestors without constructors and ends at the root class,
    // which has no parent.
    if (!sc->Parent) sc->Parent = RegisterClass(String(), nullptr, parent);
  }
  sc->GetClassMethods();
  return sc;
}

TScriptClass* THtScriptParser::RegisterControlClass(TNativeInvoker ConstPtr, const TClass* AClass) {
  return RegisterClass(u"Create(AOwner: TObject)", std::move(ConstPtr), AClass);
}

TScriptClass* THtScriptParser::RegisterHelperClass(const String& AName, const TRttiType* AHelperType) {
  // The null class pointer keeps the helper from being taken for a native class; IsOrdinalHelper
  // is what FindTypeHelper checks.
  auto* sc = new TScriptClass(AName, nullptr, this);
  sc->IsOrdinalHelper = true;
  sc->HelperType = AHelperType;
  FClassList->Add(AName, sc);
  // Calls go through the helper's reflection; the tables serve the analysis of
  // tolerant parses and completion.
  sc->GetClassMethods();
  return sc;
}

// Stored in lower case, which makes constant names independent of case.
void THtScriptParser::RegisterConst(const String& Name, const Variant& Value) { fConstList->AddConst(LowerCase(Name), Value); }

void THtScriptParser::RegisterEnum(const TRttiType* EnumType) {
  if (!EnumType || EnumType->TypeKind() == tkInteger || !EnumType->EnumNames()) return;
  const TEnumNames* n = EnumType->EnumNames();
  // Each name becomes a constant of its own, valued by position: the third name gets 2. The type
  // name is not part of it, so equal names in two enumerations share one key.
  for (Integer i = 0; i < n->Count(); ++i) RegisterConst(n->Name(i), Variant(i));
}

// ---- Lookups through classes ------------------------------------------------------------------------

TScriptClass* THtScriptParser::FindGenericHandlerClass(const TClass* ANativeClass) const {
  // Goes from the class itself upwards, so the most specific handler is used.
  for (const TClass* c = ANativeClass; c && c != &TObject::ClassInfo(); c = c->ClassParent())
    if (TScriptClass* s = FindClassbyNativeClass(c))
      if (s->fGenericHandler) return s;
  // The fallback to TObject exists only in the shared library; a parser that neither has one nor
  // is one returns null.
  if (!fScriptGlobal && !dynamic_cast<const THtScriptGlobal*>(this)) return nullptr;
  const THtScriptParser* lib = fScriptGlobal ? fScriptGlobal : this;
  return lib->Classes()->FindByNativeClass(&TObject::ClassInfo());
}

TScriptFunc* THtScriptParser::FindDefaultAccessor(const TClass* ANativeClass, const String& Name,
                                                  Integer IndexKind, const std::vector<Integer>* ArgKinds) const {
  // Searches the shared library when there is one, not the classes registered with this parser
  // alone.
  const THtScriptParser* lib = fScriptGlobal ? fScriptGlobal : this;
  for (const TClass* c = ANativeClass; c && c != &TObject::ClassInfo(); c = c->ClassParent()) {
    TScriptClass* s = lib->Classes()->FindByNativeClass(c);
    if (!s) continue;
    if (Name == u"[" || Name == u"[__set") {
      if (THtClassProperty* p = s->FindDefaultProperty(IndexKind)) {
        TScriptFunc* f = Name == u"[" ? p->Getter : p->Setter;
        // A default property that lacks the wanted accessor does not end the search; the next
        // ancestor is tried.
        if (f) return f;
      }
      continue;
    }
    if (TScriptFunc* f = s->Methods->Find(Name)) {
      // An overload fitting the argument kinds is preferred. If none fits, the first method of
      // that name is still returned, so a result does not prove that the arguments match.
      if (ArgKinds)
        if (TScriptFunc* o = s->Methods->FindOverload(Name, ArgKinds->data(), Integer(ArgKinds->size()) - 1, false))
          return o;
      return f;
    }
  }
  return nullptr;
}

TScriptClass* THtScriptParser::FindTypeHelper(Integer Kind) const {
  const char16_t* name = nullptr;
  // All integer kinds share one helper. Of the floating-point kinds only single and double have
  // one; currency, dates and extended give null.
  if (Kind == 2 || Kind == 3 || (Kind >= 16 && Kind <= 21)) name = u"integer";
  else if (Kind == 4) name = u"single";
  else if (Kind == 5) name = u"double";
  else if (Kind == 8 || Kind == 256 || Kind == 258) name = u"string";
  if (!name) return nullptr;
  TScriptClass* c = FClassList->FindByName(name);
  // A helper of this parser takes precedence over one in the shared library.
  if (!c && fScriptGlobal && fScriptGlobal != this) c = fScriptGlobal->Classes()->FindByName(name);
  // An ordinary class that happens to have the name is not accepted as a helper.
  return c && c->IsOrdinalHelper ? c : nullptr;
}

TRttiMethod* THtScriptParser::FindPublishedMethod(TObject* AObject, const String& Name) const {
  // The leading :: selects the free function; without it this method would call itself. Only the
  // first 255 characters of the name are compared.
  return ::FindPublishedMethod(AObject, Name.substr(0, 255));
}
