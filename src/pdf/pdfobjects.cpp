/*
 * Turns PDF tokens into a tree of objects, gives typed access to it, edits it and writes it back
 * as PDF text. ReadObject picks the object by the current token and calls the Parse methods of
 * arrays, dictionaries and streams, which call it again for their contents. A null pointer stands
 * for the PDF null throughout. References stay in the tree as object and generation numbers and
 * are looked up through the document when a getter needs the target. Stream bytes are kept as read
 * until GetData or EnsureDecoded runs Decode, which replaces them in place and records the filters
 * undone, so that WriteTo can bring the dictionary into line with the bytes.
 */
#include "pdf/pdfobjects.h"

#include <cmath>
#include <memory>

#include "convert/officedocument.h"
#include "core/htzip.h"
#include "core/numutils.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfencryption.h"
#include "pdf/pdffilters.h"
#include "pdf/pdfwriter.h"
#include "rtl/floattext.h"

VM_IMPLEMENT_CLASS(TPDFObject)
VM_IMPLEMENT_CLASS(TPDFNumberObject)
VM_IMPLEMENT_CLASS(TPDFNameObject)
VM_IMPLEMENT_CLASS(TPDFBooleanObject)
VM_IMPLEMENT_CLASS(TPDFStringObject)
VM_IMPLEMENT_CLASS(TPDFHexString)
VM_IMPLEMENT_CLASS(TPDFArray)
VM_IMPLEMENT_CLASS(TPDFDictionaryRec)
VM_IMPLEMENT_CLASS(TPDFDictionary)
VM_IMPLEMENT_CLASS(TPDFStreamObject)
VM_IMPLEMENT_CLASS(TPDFIndirectObject)
VM_IMPLEMENT_CLASS(TPDFObjectRef)

TPDFObject* TPDFObjectClass::Create(TPDFDocument* ADocument) const {
  throw EAbstractError(u"Abstract error");
}

Integer PDFRoundToInteger(Double AValue) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it, so it is
  // taken out first.
  if (std::isnan(AValue)) return 0;
  // Values outside the range saturate, because casting them is undefined too. Inside it, 2.5 gives
  // 2 and 3.5 gives 4.
  if (AValue >= 2147483647.0) return 2147483647;
  if (AValue <= -2147483648.0) return -2147483647 - 1;
  return Integer(std::nearbyint(AValue));  // the default rounding mode: halves to even
}

namespace {

// Object and generation numbers are read as 64 bits. Plain narrowing would wrap, so that
// 4294967297 became object 1; here it becomes 2147483647.
Integer ClampToInteger(Int64 v) {
  if (v > 2147483647) return 2147483647;
  if (v < -2147483647 - 1) return -2147483647 - 1;
  return Integer(v);
}

// Nesting guard of arrays and dictionaries.
struct TDepthGuard {
  TPDFTokenizer& L;
  explicit TDepthGuard(TPDFTokenizer& AL) : L(AL) {
    // Raised before the increment: a constructor that throws gets no destructor call, so Depth
    // stays balanced.
    if (L.Depth >= PDFMaxNesting) throw EHtOfficeException(u"Incorrect PDF");
    ++L.Depth;
  }
  // Also runs when parsing raises inside the guarded block, so the tokenizer's depth is right
  // again for whoever catches it.
  ~TDepthGuard() { --L.Depth; }
};

// Names write back intact: bytes outside 21-7E, delimiters and '#' become #xx.
void WriteNameText(THtPDFWriter& W, StringView AText) {
  static const char kHex[] = "0123456789ABCDEF";
  char buf[1024];
  size_t n = 0;
  for (Char ch : AText) {
    // One character takes up to three bytes, so the buffer is flushed while three still fit. Names
    // of any length pass through it in pieces.
    if (n + 3 > sizeof buf) {
      W.RawBytes(reinterpret_cast<const Byte*>(buf), n);
      n = 0;
    }
    Byte c = Byte(ch);
    bool escape = c < 0x21 || c > 0x7E || c == '#' || c == '%' || c == '(' || c == ')' || c == '/' ||
                  c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}';
    if (escape) {
      buf[n++] = '#';
      // High half first: a space (20 hex) becomes #20 and '#' itself becomes #23, which keeps a
      // literal '#' apart from the start of an escape.
      buf[n++] = kHex[c >> 4];
      buf[n++] = kHex[c & 15];
    } else {
      buf[n++] = char(c);
    }
  }
  W.RawBytes(reinterpret_cast<const Byte*>(buf), n);
}

// The filters decoding undid no longer describe a decoded stream's bytes: they
// leave Filter, and with them DecodeParms and DL. Filters left (an image codec)
// stay with their own parameters.
// The names of a stream's Filter, one name or an array of them.
std::vector<String> FilterNames(TPDFDictionary* D) {
  TPDFObject* f = D ? D->GetObject(u"Filter") : nullptr;
  std::vector<String> names;
  if (f && f->IsExactly<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(f);
    // A null element gives an empty name instead of being left out, so a name's index is also its
    // index in the Filter array. StripAppliedFilters pairs DecodeParms entries by that index.
    for (Integer i = 0; i < a->Count(); ++i) names.push_back(a->GetItem(i) ? a->GetItem(i)->AsString() : String());
  } else if (f) {
    names.push_back(f->AsString());
  }
  return names;
}

// With Filter [ASCII85Decode DCTDecode] and only ASCII85 undone, kept is {1}: Filter becomes
// [DCTDecode], and a DecodeParms array keeps only its entry 1. When no name was undone, both
// entries stay untouched.
void StripAppliedFilters(TPDFDictionary* D, Byte AApplied) {
  const std::vector<String> names = FilterNames(D);
  std::vector<Integer> kept;
  auto applied = [&](const String& n) {
    return ((AApplied & afFlate) && n == u"FlateDecode") || ((AApplied & afASCII85) && n == u"ASCII85Decode") ||
           ((AApplied & afLZW) && n == u"LZWDecode") || ((AApplied & afASCIIHex) && n == u"ASCIIHexDecode") ||
           ((AApplied & afRunLength) && n == u"RunLengthDecode");
  };
  for (Integer i = 0; i < Integer(names.size()); ++i)
    if (!applied(names[i])) kept.push_back(i);
  // Find, not GetObject, so a reference is seen as a reference. An array in another object may be
  // shared and must not have its elements moved out.
  TPDFDictionaryRec* pr = D->Find(u"DecodeParms");
  TPDFObject* parms = pr ? pr->Value : nullptr;  // a direct array is rearranged, anything else kept
  if (kept.empty()) {
    D->Remove(u"Filter");
    D->Remove(u"DecodeParms");
  } else if (kept.size() < names.size()) {
    auto* nf = new TPDFArray(D->Document);
    auto* np = parms && parms->IsExactly<TPDFArray>() ? new TPDFArray(D->Document) : nullptr;
    for (Integer i : kept) {
      nf->AddObject(new TPDFNameObject(D->Document, names[size_t(i)]));
      if (np) {
        auto* pa = static_cast<TPDFArray*>(parms);
        // DecodeParms may be shorter than Filter; the missing places become null, which keeps both
        // new arrays the same length.
        TPDFObject* e = i < pa->Count() ? pa->Item(i) : nullptr;
        // SetObject below deletes the old array, while the element now belongs to np. Clearing the
        // slot keeps the two from sharing it.
        if (e) pa->Items.List()[i] = nullptr;  // moved, not copied
        np->AddObject(e);
      }
    }
    // This deletes the old Filter value, which is fine only because names holds copies of its
    // texts.
    D->SetObject(u"Filter", nf);
    if (np)
      D->SetObject(u"DecodeParms", np);
    else if (parms && (AApplied & afPredictor))
      D->Remove(u"DecodeParms");
  }
  D->Remove(u"DL");
}

TPDFObject* Resolve(TPDFObject* AObject) {
  // The result belongs to the document's object, not to the caller.
  if (AObject && AObject->IsExactly<TPDFObjectRef>()) return static_cast<TPDFObjectRef*>(AObject)->Resolve();
  return AObject;
}

}  // namespace

// ---- Reading ----------------------------------------------------------------

TPDFObject* TPDFObject::ReadObject(TPDFTokenizer& L, TPDFDocument* ADocument) {
  // On entry the current token is the first one of the value; on return it is normally the one
  // after it. The caller owns the result. Null means a PDF null, the end of input or a token that
  // starts no value.
  if (L.Eof) return nullptr;
  for (;;) {
    Byte k = L.Current().Kind;
    if (k != 0 && k != 12 && k != 13) break;
    if (!L.NextToken()) return nullptr;
  }
  TPDFToken& T = L.Current();
  switch (T.Kind) {
    case ptString: {
      // The next token may raise (a bad name escape): nothing is held bare meanwhile.
      std::unique_ptr<TPDFStringObject> s(new TPDFStringObject(ADocument));
      // The bytes are moved out of the token, which has to happen before NextToken reuses it.
      s->Value.swap(T.Data);
      L.NextToken();
      return s.release();
    }
    case ptHexString: {
      std::unique_ptr<TPDFHexString> s(new TPDFHexString(ADocument));
      s->Value.swap(T.Data);
      L.NextToken();
      return s.release();
    }
    case ptName: {
      std::unique_ptr<TPDFNameObject> n(new TPDFNameObject(ADocument, T.Text));
      L.NextToken();
      return n.release();
    }
    case ptArrayStart: {
      TDepthGuard guard(L);
      std::unique_ptr<TPDFArray> a(new TPDFArray(ADocument));
      a->Parse(L);
      return a.release();
    }
    case ptDictStart: {
      std::unique_ptr<TPDFDictionary> d;
      {
        // The guard covers the dictionary only; its block ends before the stream bytes are read.
        TDepthGuard guard(L);
        d.reset(new TPDFDictionary(ADocument));
        d->Parse(L);
      }
      // Parse has stepped past the closing >>, so a stream keyword directly after it is the
      // current token here.
      if (!L.Eof && L.Current().Kind == ptStream) {
        std::unique_ptr<TPDFStreamObject> s(new TPDFStreamObject(ADocument));
        // From here the stream owns the dictionary and its destructor deletes it, also when Parse
        // raises.
        s->Dict = d.release();
        s->Parse(L);
        return s.release();
      }
      return d.release();
    }
    case ptNumber: {
      // A number may open "12 0 obj" or "12 0 R", so up to two more tokens are read. T refers to
      // the tokenizer's current token, so its values are copied out before each step.
      Double f1 = T.FloatValue;
      Integer i1 = ClampToInteger(T.IntValue);
      std::unique_ptr<TPDFNumberObject> first(new TPDFNumberObject(ADocument, f1));
      if (!L.NextToken() || L.Current().Kind != ptNumber) return first.release();
      TPDFToken& t2 = L.Current();
      Double f2 = t2.FloatValue;
      Int64 i2 = t2.IntValue;
      // The position just behind the second number, to return to if the third token is neither obj
      // nor R.
      NativeInt pos = L.Cur;
      if (L.NextToken()) {
        TPDFTokenKind k3 = L.Current().Kind;
        if (k3 == ptObj) {
          std::unique_ptr<TPDFIndirectObject> o(new TPDFIndirectObject(ADocument));
          o->ObjNum = i1;
          o->GenNum = ClampToInteger(i2);
          L.NextToken();
          o->Value = ReadObject(L, ADocument);
          // The value carries the numbers of its wrapper, because AddReference takes them from the
          // object it is given and Decode decrypts only streams whose ObjNum is not 0.
          if (o->Value) {
            o->Value->ObjNum = o->ObjNum;
            o->Value->GenNum = o->GenNum;
          }
          // After a simple value the current token is already the one behind it, normally endobj,
          // and this steps over it. After a stream the current token is still the stream keyword,
          // and this reads what follows the data.
          L.NextToken();
          return o.release();
        }
        if (k3 == ptRef) {
          std::unique_ptr<TPDFObjectRef> r(new TPDFObjectRef(ADocument));
          r->ObjNum = i1;
          r->GenNum = ClampToInteger(i2);
          L.NextToken();
          return r.release();
        }
      }
      // Give the second number back: it is the current token again.
      L.Cur = pos;
      // Looking for the third token may have hit the end of input, but the second number is still
      // unread. For [1 2 3] this returns 1 with 2 current again, and the next call starts there.
      L.Eof = false;
      TPDFToken& c = L.Current();
      c.Kind = ptNumber;
      c.FloatValue = f2;
      c.IntValue = i2;
      return first.release();
    }
    case ptTrue:
    case ptFalse: {
      std::unique_ptr<TPDFBooleanObject> b(new TPDFBooleanObject(ADocument, T.Kind == ptTrue ? u"true" : u"false"));
      L.NextToken();
      return b.release();
    }
    case ptNull:
      L.NextToken();
      return nullptr;
    case ptStream:
      // A stream keyword is valid only behind a dictionary, and that case is taken above under
      // ptDictStart.
      throw EHtOfficeException(u"Incorrect PDF");
    case ptArrayEnd:
    case ptDictEnd:
    case ptEndStream:
    case ptObj:
    case ptEndObj:
    case ptRef:
      // These tokens are left unconsumed, so that the enclosing array or dictionary sees its own
      // end. In "/A >>" the key gets null and the loop in TPDFDictionary::Parse stops at >>.
      return nullptr;
    default:
      L.NextToken();
      return nullptr;
  }
}

void TPDFDictionary::Parse(TPDFTokenizer& L) {
  L.NextToken();
  while (!L.Eof && L.Current().Kind != ptDictEnd) {
    L.SetCount(0);
    auto* rec = new TPDFDictionaryRec(L.Current().GetText(L), nullptr);
    // Added before the value is read, so the record stays reachable if ReadObject raises. Repeated
    // keys are all stored, and Find returns the first.
    Entries.Add(rec);
    // Input that ends after a key leaves the entry with a null value.
    if (!L.NextToken()) break;
    rec->Value = ReadObject(L, Document);
  }
  // Steps past >>, which lets ReadObject see a following stream keyword.
  if (!L.Eof) L.NextToken();
}

void TPDFArray::Parse(TPDFTokenizer& L) {
  L.NextToken();
  while (!L.Eof && L.Current().Kind != ptArrayEnd) {
    L.SetCount(0);
    NativeInt pos = L.Cur;
    std::unique_ptr<TPDFObject> o(ReadObject(L, Document));
    // Null elements are stored too, so later elements keep their index. The pointer is released
    // only after Add, so it is not lost if Add raises.
    Items.Add(o.get());
    o.release();
    // A token that starts no value and was not consumed is stepped over.
    if (L.Cur == pos) L.NextToken();
  }
  if (!L.Eof) L.NextToken();
}

void TPDFStreamObject::Parse(TPDFTokenizer& L) {
  const Byte* d = L.Data();
  NativeInt end = L.EndPos();
  NativeInt p = L.Cur;
  // Skips one line end after the keyword: CR LF, LF or a lone CR. Further line ends already belong
  // to the data.
  if (p < end && d[p] == '\r') ++p;
  if (p < end && d[p] == '\n') ++p;
  NativeInt start = p;
  // -1 stands for a missing Length and, like other negative values, leads to a search for
  // endstream.
  Integer length = Dict ? Dict->GetInteger(u"Length", -1) : -1;
  NativeInt len;
  if (length < 0) {
    NativeInt e = L.FindEndStream(start);
    p = e < 0 ? end : e;
    len = p - start;
  } else {
    bool ok = false;
    // Compared with the bytes left, so a huge Length can neither overflow the position nor reach
    // past the end.
    if (NativeInt(length) <= end - start) {
      p = start + length;
      while (p < end && (d[p] == '\n' || d[p] == '\r' || d[p] == ' ')) ++p;
      // Length is accepted only if, after line ends and spaces, an 'e' as in endstream follows.
      // Then p stands on that letter.
      ok = p < end && d[p] == 'e';
    }
    if (ok) {
      len = length;
    } else {
      // A wrong Length: the bytes up to endstream, less the line end before it.
      NativeInt e = L.FindEndStream(start);
      p = e < 0 ? end : e;
      len = p - start;
      if (e >= 0) {
        // At most one LF and then one CR are dropped: four bytes "AB" CR LF leave two. Other
        // trailing line ends count as data.
        if (len > 0 && d[start + len - 1] == '\n') --len;
        if (len > 0 && d[start + len - 1] == '\r') --len;
      }
    }
  }
  bool keep = true;
  // With images disabled the dictionary is still kept and the position still moves on; only the
  // bytes are left out.
  if (Document && !Document->GetImagesEnabled() && Dict && Dict->GetString(u"Subtype") == u"Image") keep = false;
  if (keep) Data.assign(d + start, d + start + len);
  // Steps over the nine letters of endstream. When it was not found, p is already at the end and
  // stays there.
  if (end - p > 9) p += 9;
  L.Cur = p;
}

// ---- Lookups ----------------------------------------------------------------

TPDFObject* TPDFObjectRef::Resolve() {
  if (!Document) return nullptr;
  TPDFObject* o = Document->GetObject(ObjNum, GenNum);
  // Unwraps one level: a value that is itself a reference is returned as that reference.
  if (o && o->IsExactly<TPDFIndirectObject>()) return static_cast<TPDFIndirectObject*>(o)->Value;
  return o;
}

TPDFDictionaryRec* TPDFDictionary::Find(StringView AKey) const {
  for (Pointer p : Entries) {
    auto* r = static_cast<TPDFDictionaryRec*>(p);
    if (r->Key == AKey) return r;
  }
  return nullptr;
}

TPDFObject* TPDFDictionary::GetObject(StringView AKey) {
  TPDFDictionaryRec* r = Find(AKey);
  // A missing key and a key holding null give the same result; callers that must tell them apart
  // use Find.
  return r ? Resolve(r->Value) : nullptr;
}

String TPDFDictionary::GetString(StringView AKey) {
  TPDFObject* o = GetObject(AKey);
  if (!o) return String();
  if (o->IsExactly<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(o);
    String s;
    for (Integer i = 0; i < a->Count(); ++i) {
      // Null elements still get their comma: [A null B] gives "A,,B".
      if (i) s += u',';
      if (TPDFObject* e = a->GetItem(i)) s += e->AsString();
    }
    return s;
  }
  return o->AsString();
}

TBytes TPDFDictionary::GetBytes(StringView AKey) {
  TPDFObject* o = GetObject(AKey);
  // A one-element array counts as its element; a longer array is converted as an array.
  if (o && o->IsExactly<TPDFArray>() && static_cast<TPDFArray*>(o)->Count() == 1)
    o = static_cast<TPDFArray*>(o)->GetItem(0);
  return o ? o->AsBytes() : TBytes();
}

Integer TPDFDictionary::GetInteger(StringView AKey, Integer ADefault) {
  TPDFObject* o = GetObject(AKey);
  if (!o) return ADefault;
  if (o->IsExactly<TPDFNumberObject>()) return PDFRoundToInteger(o->GetNumber());
  if (o->IsExactly<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(o);
    TPDFObject* e = a->Count() > 0 ? a->GetItem(0) : nullptr;
    // An array answers with its first element. An empty one gives 0, not ADefault.
    return PDFRoundToInteger(e ? e->GetNumber() : 0);
  }
  String s = o->AsString();
  if (s.empty()) return ADefault;
  return StrToInt(s);
}

Double TPDFDictionary::GetFloat(StringView AKey, Double ADefault) {
  String s = GetString(AKey);
  return s.empty() ? ADefault : ParseFloat(s);
}

bool TPDFDictionary::GetBool(StringView AKey, bool ADefault) {
  String s = GetString(AKey);
  // ADefault applies only to a missing or empty value; text other than "true" is false.
  return s.empty() ? ADefault : s == u"true";
}

TPDFObject* TPDFArray::GetItem(Integer AIndex) { return Resolve(Item(AIndex)); }

THtMatrixData TPDFArray::AsMatrix() {
  THtMatrixData m = IdentityMatrix();
  // Fewer than six elements leave the identity matrix; a null element counts as 0.
  if (Count() >= 6) {
    Single v[6];
    for (Integer i = 0; i < 6; ++i) {
      TPDFObject* e = Item(i);
      v[i] = e ? Single(e->GetNumber()) : 0;
    }
    m.Init(v[0], v[1], v[2], v[3], v[4], v[5]);
    m.UpdateFlags();
  }
  return m;
}

// ---- Building ---------------------------------------------------------------

TPDFArray* TPDFArray::AddNumber(Double AValue) {
  Items.Add(new TPDFNumberObject(Document, AValue));
  return this;
}

TPDFArray* TPDFArray::AddObject(TPDFObject* AObject) {
  // The array takes the object over. Null is accepted and written as null.
  Items.Add(AObject);
  return this;
}

TPDFArray* TPDFArray::AddReference(TPDFObject* AObject) {
  auto* r = new TPDFObjectRef(Document);
  // Only the numbers are copied, so AObject must have its final number before this call.
  r->ObjNum = AObject->ObjNum;
  r->GenNum = AObject->GenNum;
  Items.Add(r);
  return this;
}

void TPDFArray::SetNumberAt(Integer AIndex, Double AValue) {
  if (AIndex < 0) return;
  if (AIndex >= Count()) {
    Items.SetCount(AIndex + 1);
    Items.SetItems(AIndex, new TPDFNumberObject(Document));
  }
  // A null slot within the existing count is left null.
  if (TPDFObject* e = Item(AIndex)) e->SetNumber(AValue);
}

void TPDFArray::SetNameAt(Integer AIndex, const String& AValue) {
  if (AIndex < 0) return;
  if (AIndex >= Count()) {
    Items.SetCount(AIndex + 1);
    Items.SetItems(AIndex, new TPDFNameObject(Document));
  }
  if (TPDFObject* e = Item(AIndex)) e->SetString(AValue);
}

// Does not look for the key; SetObject is the one that replaces.
void TPDFDictionary::Add(const String& AKey, TPDFObject* AObject) { Entries.Add(new TPDFDictionaryRec(AKey, AObject)); }

void TPDFDictionary::SetObject(const String& AKey, TPDFObject* AObject) {
  if (TPDFDictionaryRec* r = Find(AKey)) {
    // Setting the value already stored must not delete it. If the old value is a reference, only
    // the reference is deleted, not its target.
    if (r->Value != AObject) delete r->Value;
    r->Value = AObject;
  } else {
    Add(AKey, AObject);
  }
}

void TPDFDictionary::Remove(StringView AKey) {
  // Goes backwards so that a deletion does not shift entries still to be visited. Duplicates of
  // the key go as well.
  for (Integer i = Entries.Count() - 1; i >= 0; --i)
    if (Items(i)->Key == AKey) Entries.Delete(i);
}

void TPDFDictionary::SetInteger(const String& AKey, Integer AValue) { SetFloat(AKey, AValue); }

void TPDFDictionary::SetFloat(const String& AKey, Double AValue) {
  if (!Has(AKey)) Add(AKey, new TPDFNumberObject(Document));
  // GetObject follows references, so an indirect number changes in its own object, for others that
  // refer to it too. SetName works the same way.
  if (TPDFObject* o = GetObject(AKey)) o->SetNumber(AValue);
}

void TPDFDictionary::SetName(const String& AKey, const String& AValue) {
  if (!Has(AKey)) Add(AKey, new TPDFNameObject(Document));
  if (TPDFObject* o = GetObject(AKey)) o->SetString(AValue);
}

void TPDFDictionary::SetReference(const String& AKey, TPDFObject* AObject) {
  TPDFDictionaryRec* r = Find(AKey);
  if (r && r->Value && r->Value->IsExactly<TPDFObjectRef>()) {
    // An existing reference is pointed at the new object in place, so the entry keeps its
    // position.
    r->Value->ObjNum = AObject->ObjNum;
    r->Value->GenNum = AObject->GenNum;
    return;
  }
  auto* ref = new TPDFObjectRef(Document);
  ref->ObjNum = AObject->ObjNum;
  ref->GenNum = AObject->GenNum;
  Add(AKey, ref);
}

void TPDFDictionary::SetRect(const String& AKey, Integer A, Integer B, Integer C, Integer D) {
  TPDFDictionaryRec* r = Find(AKey);
  TPDFArray* a;
  if (r && r->Value && r->Value->IsExactly<TPDFArray>()) {
    a = static_cast<TPDFArray*>(r->Value);
  } else {
    a = new TPDFArray(Document);
    Add(AKey, a);
  }
  a->SetNumberAt(0, A);
  a->SetNumberAt(1, B);
  a->SetNumberAt(2, C);
  a->SetNumberAt(3, D);
}

// ---- Text forms -------------------------------------------------------------

String TPDFNumberObject::AsString() { return FloatToStr(Value); }

String TPDFStringObject::AsString() {
  String s(Value.size(), u'\0');
  // One character per byte, 00 to FF, without any text decoding. SetString goes back the same way
  // and keeps the low byte of each character.
  for (size_t i = 0; i < Value.size(); ++i) s[i] = Char(Value[i]);
  return s;
}

void TPDFStringObject::SetString(const String& AValue) {
  Value.resize(AValue.size());
  for (size_t i = 0; i < AValue.size(); ++i) Value[i] = Byte(AValue[i]);
}

String TPDFDictionary::AsString() {
  String s;
  for (Integer i = 0; i < Count(); ++i) {
    TPDFDictionaryRec* r = Items(i);
    s += r->Key;
    s += u": ";
    if (r->Value) s += r->Value->AsString();
    s += u"\r\n";
  }
  return s;
}

String TPDFArray::AsString() {
  String s = u"[";
  for (Integer i = 0; i < Count(); ++i) {
    if (i) s += u',';
    if (TPDFObject* e = Item(i)) s += e->AsString();
  }
  s += u']';
  return s;
}

String TPDFStreamObject::AsString() {
  String s = Dict ? Dict->AsString() : String();
  s += u"\r\n";
  size_t n = s.size();
  s.resize(n + Data.size());
  // The bytes are shown as they stand; nothing is decoded for this.
  for (size_t i = 0; i < Data.size(); ++i) s[n + i] = Char(Data[i]);
  return s;
}

// ---- Writing ----------------------------------------------------------------

void TPDFNumberObject::WriteTo(THtPDFWriter& W) {
  // Whole numbers are written whole, whatever their size.
  if (std::isfinite(Value) && std::fabs(Value - std::round(Value)) < 1e-12 && std::fabs(Value) < 9.2e18)
    W.Int(Int64(std::llround(Value)));
  else
    W.Float(Value);
}

void TPDFNameObject::WriteTo(THtPDFWriter& W) {
  W.Raw("/");
  WriteNameText(W, Value);
  W.Raw(" ");
}

void TPDFBooleanObject::WriteTo(THtPDFWriter& W) {
  W.Name(Value);
  W.Raw(" ");
}

void TPDFStringObject::WriteTo(THtPDFWriter& W) { W.LiteralString(Value); }

void TPDFHexString::WriteTo(THtPDFWriter& W) { W.HexString(Value); }

void TPDFDictionary::WriteTo(THtPDFWriter& W) {
  W.Raw("<<");
  for (Integer i = 0; i < Count(); ++i) {
    TPDFDictionaryRec* r = Items(i);
    W.Raw("/");
    WriteNameText(W, r->Key);
    W.Raw(" ");
    // Values are written as stored: a reference goes out as a reference, so writing does not
    // descend into the object it names.
    if (r->Value)
      r->Value->WriteTo(W);
    else
      W.Raw("null\r\n");
  }
  W.Raw(">>\r\n");
}

void TPDFArray::WriteTo(THtPDFWriter& W) {
  W.Raw("[");
  for (Integer i = 0; i < Count(); ++i) {
    if (TPDFObject* e = Item(i))
      e->WriteTo(W);
    else
      W.Raw("null\r\n");
  }
  W.Raw("]");
}

void TPDFObjectRef::WriteTo(THtPDFWriter& W) {
  W.Int(ObjNum).Int(GenNum);
  W.Raw("R ");
}

void TPDFIndirectObject::WriteTo(THtPDFWriter& W) {
  if (Value) Value->WriteTo(W);
}

TPDFStreamObject::~TPDFStreamObject() {
  delete Image;
  delete Dict;
}

void TPDFStreamObject::WriteTo(THtPDFWriter& W) {
  // Writing changes the stream: it may gain a dictionary, lose filters already undone, be
  // compressed and get a new Length.
  if (!Dict) Dict = new TPDFDictionary(Document);
  // Has to come before the test for Filter below. A Flate stream decoded to 5000 bytes loses its
  // Filter here, is compressed again and gets FlateDecode back.
  if (Decoded && AppliedFilters) StripAppliedFilters(Dict, AppliedFilters);
  if (Data.size() > 128 && !Dict->Has(u"Filter")) {
    TBytes z;
    THtZIP::ZCompress(Data, z, true);
    // An empty result leaves the bytes uncompressed and the dictionary without Filter.
    if (!z.empty()) {
      Data.swap(z);
      Dict->SetName(u"Filter", u"FlateDecode");
      // The bytes are compressed again; a later request decodes them anew.
      Decoded = false;
    }
  }
  // A direct Length: a reference would name another object's number.
  Dict->SetObject(u"Length", new TPDFNumberObject(Document, Double(Data.size())));
  // Written only now that Filter and Length describe the bytes in Data.
  Dict->WriteTo(W);
  // CR LF: after a lone CR a reader cannot tell where the data starts.
  W.Raw("stream\r\n");
  W.RawBytes(Data.data(), Data.size());
  W.Raw("\rendstream\r");
}

// ---- Decoding ---------------------------------------------------------------

const TBytes& TPDFStreamObject::GetData() {
  // The result refers to the member itself, so it holds only while the stream lives and its Data
  // is not replaced, as WriteTo may do.
  EnsureDecoded();
  return Data;
}

void TPDFStreamObject::EnsureDecoded() {
  if (!Decoded) Decode();
}

void TPDFStreamObject::Decode() {
  if (Decoded || Data.empty()) return;
  // Set before the work, so that a failed decoding is not repeated and a nested GetData returns at
  // once instead of starting again.
  Decoded = true;
  TPDFDictionary* d = Dict;
  // Bounds the output of one stream; without a document it is 268435456 bytes.
  size_t room = Document ? Document->DecodeRoom() : size_t(256) << 20;
  if (room == 0) {  // the document's budget is spent (0 would mean no bound below)
    Data.clear();
    return;
  }
  // A stream without an object number was made from a decrypted content
  // stream (an inline image): its bytes are clear already.
  if (Document && Document->Encryption && ObjNum != 0) Document->Encryption->DecryptStream(this);
  // The general filters in their order; an image codec, or a filter not known
  // here, ends the chain and is left to the image code.
  bool damaged = false;
  for (const String& f : FilterNames(d)) {
    if (damaged) break;
    if (f == u"ASCIIHexDecode") {
      Data = ASCIIHexDecode(Data);
      AppliedFilters |= afASCIIHex;
    } else if (f == u"ASCII85Decode") {
      Data = ASCII85Decode(Data);
      AppliedFilters |= afASCII85;
    } else if (f == u"FlateDecode") {
      TBytes out;
      try {
        // Decompresses into a separate buffer, so the input is still whole for the second try.
        THtZIP::ZDecompress(Data, out, room);
      } catch (const EZOutputLimitError&) {
        // Output over the limit is not tried again: the second try has the same limit.
        damaged = true;
      } catch (const Exception&) {
        // A second try through the default implementation, in case another is registered.
        try {
          TDefZipImplementation def;
          def.ZDecompress(Data, out, room);
        } catch (const Exception&) {
          damaged = true;
        }
      }
      Data.swap(out);
      // Recorded even for damaged data: Data is emptied below, and WriteTo must then drop the
      // filter name as well.
      AppliedFilters |= afFlate;
    } else if (f == u"LZWDecode") {
      if (Data.empty()) continue;
      TBytes out;
      TLZWDecoder lzw;
      if (!lzw.Decode(Data, out, room)) damaged = true;
      Data.swap(out);
      AppliedFilters |= afLZW;
    } else if (f == u"RunLengthDecode") {
      TBytes out;
      if (!RunLengthDecode(Data, out, room)) damaged = true;
      Data.swap(out);
      AppliedFilters |= afRunLength;
    } else if (f != u"Crypt") {  // the security handler has decrypted the bytes
      // For [ASCII85Decode DCTDecode] the loop ends here with the JPEG bytes in Data, and
      // DCTDecode stays in Filter when the stream is written.
      break;
    }
  }
  // The two ASCII decoders take no limit, so the size is checked once more. A refused stream
  // becomes empty, not partial.
  if (damaged || Data.size() > room) {
    Data.clear();
    return;
  }
  TPDFObject* parms = d ? d->GetObject(u"DecodeParms") : nullptr;
  if (parms && parms->IsExactly<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(parms);
    TPDFObject* first = nullptr;
    // The first dictionary in the array is used: [null <<...>>] gives the second element.
    for (Integer i = 0; i < a->Count() && !first; ++i)
      if (TPDFObject* e = a->GetItem(i); e && e->IsExactly<TPDFDictionary>()) first = e;
    parms = first;
  }
  if (parms && parms->IsExactly<TPDFDictionary>()) {
    auto* p = static_cast<TPDFDictionary*>(parms);
    Integer predictor = p->GetInteger(u"Predictor", 1);
    // Predictor 1, also the default, means the bytes are already final. The prediction is undone
    // once, after the whole filter chain.
    if (predictor > 1 && !Data.empty()) {
      TBytes out;
      if (!TPDFPredictor::Decode(Data, predictor & 0xFF, p->GetInteger(u"Colors", 1), p->GetInteger(u"Columns", 1),
                                 p->GetInteger(u"BitsPerComponent", 8), out) ||
          out.size() > room) {
        Data.clear();
        return;
      }
      Data.swap(out);
      // Tells StripAppliedFilters that a single DecodeParms dictionary has been used up, even if
      // an image filter remains.
      AppliedFilters |= afPredictor;
    }
  }
  // Counts against the document's budget, from which DecodeRoom gives later streams their limit.
  // The early returns above count nothing.
  if (Document) Document->CountDecoded(Data.size());
  // Comes last, because the objects packed in the stream can be read only from the finished bytes.
  if (d && Document && d->GetString(u"Type") == u"ObjStm") Document->ExpandObjectStream(this);
}
