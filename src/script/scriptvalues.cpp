/*
 * Moves objects in and out of Variants by handle, and supplies the engine's message texts and type
 * codes. ReferencedObject tells apart a live object, a nil or dead reference, and a value that is
 * no reference; the two VariantToObject converters then decide which of these raise. Since the
 * handle is looked up again at each use, an object freed meanwhile shows up as nil instead of a
 * stale address.
 */
#include "script/scriptvalues.h"

#include "rtl/objecthandles.h"

VM_IMPLEMENT_CLASS(EHtScriptException)

namespace {

// Indexed by TScriptMessage, so the order must match the enum: swapping two texts still compiles
// but reports the wrong message. A surplus entry fails to compile, while a missing one leaves a
// null pointer at the end for ScriptMessage to read.
const char16_t* const kMessages[smCount] = {
    u"Object instance expected",
    u"Object instance expected. Method: %s",
    u"Object is nul",
    u"Object %s is null",
    u"Unexpected symbol %s",
    u"Wrong comment start",
    u"end expected but '%s' found",
    u"Variable required for Inc procedure",
    u"Variable required for Dec procedure",
    u"Variable required for Delete procedure",
    u"Variable required for Insert procedure",
    u"except of finally expected",
    u"break/continue/exit expected",
    u"to expected",
    u"do expected",
    u"until expected",
    u"of expected",
    u"Method name expected",
    u"Expression expected",
    u": expected",
    u"Unterminated string",
    u"JQuery $() function is available only inside HTML document",
    u"; expected",
    u"; expected but %s found",
    u"Function name expected",
    u"const name expected",
    u"Variable name expected",
    u"Invalid item in expression stack",
    u"'name' expected",
    u"Incorrect external function parameter type",
    u"Error in expression",
    u"Property expected",
    u"Variable or property expected",
    u"Function %s not found",
    u"Object is not created: method %s",
    u"Method %s not found in class %s",
    u":= expected.",
    u"then expected",
    u"else expected",
    u"Variable expected",
    u"Variable '%s' not declared",
    u"Parser not created or assigned to expression",
    u"Item index out of range",
    u"Multidimension arrays are not supported",
    u"Class %s already registered",
    u"Class %s already has default property",
    u"Unexpected token %s",
    u"Enums of more than 32 elements are not supported",
    u"Parameter count mismatch for function %s",
    u"Property '%s' not found or is read-only",
    u"No enumerator found for class %s",
    u"No enumerator found for simple type %s",
    u"Char index (%d) out of range (#0..#65535)",
    u"Variable %s already declared",
    u"Type name expected",
    u"Parameter name expected",
    u"Too many parameters",
    u"Not a value token",
    u"SetLength works for string or array variables only",
    u"Unit %s not found",
    u"Constant %s already registered",
    u"Class %s has no default property",
    u"Variable %s is not initialized",
    u"\"Set of\" value expected",
    u"Incorrect external function result type",
    u"Array type %s not supported",
    u"Error registering function %s: %s",
    u"Variant is not of object type",
    u"Function result type expected",
    u"Parameter type %s not supported",
    u"Cannot cast %s to %s when calling %s",
    u"Operation expected but %s found",
    u"true",
    u"false",
};

[[noreturn]] void Raise(TScriptMessage m) { throw EHtScriptException(ScriptMessage(m)); }

}  // namespace

// A null result has two meanings, told apart by isRef: an object value with a dead handle or an
// integer 0 is a nil reference (true), while an integer such as 5 that matches no live handle is
// just a number (false).
TObject* ReferencedObject(const Variant& v, bool& isRef) {
  isRef = true;
  switch (v.VType()) {
    case varObject: return HandleToObject(v.RawInt64());
    case varInteger: case varInt64: case varUInt64: {
      const Int64 h = v.RawInt64();
      if (h == 0) return nullptr;
      TObject* o = HandleToObject(h);
      if (!o) isRef = false;
      return o;
    }
    default:
      isRef = false;
      return nullptr;
  }
}

const String& ScriptMessage(TScriptMessage m) {
  static const std::vector<String> texts = [] {
    std::vector<String> t;
    for (const char16_t* s : kMessages) t.emplace_back(s);
    return t;
  }();
  // smCount or anything above it falls back to text 0, "Object instance expected".
  return texts[m < smCount ? m : 0];
}

Variant VariantFromObject(TObject* obj) { return Variant::FromInt(ObjectToHandle(obj), varObject); }

TObject* VariantToObject(const Variant& v) {
  bool isRef;
  TObject* o = ReferencedObject(v, isRef);
  // isRef is tested first because o is null in both failures; the other order would report a text
  // value as a nul object.
  if (!isRef) Raise(smObjectInstanceExpected);
  if (!o) Raise(smObjectIsNul);
  return o;
}

TObject* VariantToObjectOrNil(const Variant& v) {
  // ReferencedObject counts empty and null as no reference, so without this test they would raise
  // below.
  if (v.IsEmpty() || v.IsNull()) return nullptr;
  bool isRef;
  TObject* o = ReferencedObject(v, isRef);
  if (!isRef) Raise(smObjectInstanceExpected);
  return o;
}

bool VariantHasObject(const Variant& v) {
  if (v.VType() == varObject) return HandleToObject(v.RawInt64()) != nullptr;
  if (v.IsEmpty()) return false;
  // Integers end up here even when they equal a live handle, unlike in VariantToObject.
  Raise(smVariantNotObject);
}

// Matches exactly, so the name has to be lower-case already. The code can differ from what the
// name suggests: "char" gives varWord, and "tbytes" the byte code with the array flag.
Integer TypeCodeOfName(StringView name) {
  struct TEntry {
    StringView Name;
    Integer Code;
  };
  static const TEntry kTable[] = {
      {u"smallint", varSmallint}, {u"word", varSmallint}, {u"integer", varInteger},
      {u"longint", varInteger}, {u"set", varInteger}, {u"single", varSingle},
      {u"double", varDouble}, {u"currency", varCurrency}, {u"tdatetime", varDate},
      {u"pchar", varOleStr}, {u"widestring", varOleStr}, {u"extended", varError},
      {u"boolean", varBoolean}, {u"variant", varVariant}, {u"", varUnknown},
      {u"byte", varByte}, {u"char", varWord}, {u"cardinal", varLongWord},
      {u"int64", varInt64}, {u"pointer", varInt64}, {u"ansistring", varString},
      {u"rawbytestring", varString}, {u"string", varUString}, {u"hstring", varUString},
      {u"array", varArray}, {u"tbytes", varArray | varByte},
  };
  for (const TEntry& e : kTable)
    if (e.Name == name) return e.Code;
  // A misspelt type name also lands here and raises nothing, so telling it from a class is left to
  // the caller.
  return varObject;
}
