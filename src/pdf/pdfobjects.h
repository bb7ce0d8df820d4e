// The PDF object model: every value read from a file or built for writing, read
// from the lexer, resolved through the owning document and written back as PDF
// syntax.
#pragma once

#include "core/lists.h"
#include "draw/matrix.h"
#include "pdf/pdftokenizer.h"

class TPDFDocument;
class TPDFObject;
class THtPDFWriter;
class TPDFCMap;

// Deepest nesting of arrays and dictionaries that a reader accepts.
inline constexpr Integer PDFMaxNesting = 500;

// Metaclass of the family: the virtual constructor takes the owning document.
class TPDFObjectClass : public TClass {
 public:
  using TClass::TClass;
  virtual TPDFObject* Create(TPDFDocument* ADocument) const;
  template <class T>
  struct Impl;
};

class TPDFObject : public TObject {
  VM_CLASS(TPDFObject, TObject, TPDFObjectClass)
 public:
  explicit TPDFObject(TPDFDocument* ADocument) : Document(ADocument) {}

  TPDFDocument* Document;
  Integer ObjNum = 0;
  Integer GenNum = 0;
  // Read out of an object stream (the wrapper and every value inside it): its
  // strings were decrypted with the stream.
  bool InObjectStream = false;

  virtual Double GetNumber() { return 0; }
  virtual void SetNumber(Double Value) {}
  virtual String AsString() { return String(); }
  virtual void SetString(const String& Value) {}
  virtual TBytes AsBytes() { return TBytes(); }
  virtual void WriteTo(THtPDFWriter& W) {}
  // Reads the contents of a compound object; the lexer is on its first token.
  virtual void Parse(TPDFTokenizer& L) {}

  // The object starting at the lexer's current token, or nil for null, for a
  // token that starts no value, and at the end of the input. Raises
  // EHtOfficeException "Incorrect PDF" for a stream keyword where a value should
  // begin and for nesting deeper than PDFMaxNesting.
  static TPDFObject* ReadObject(TPDFTokenizer& L, TPDFDocument* ADocument);
};

template <class T>
struct TPDFObjectClass::Impl : TClassImpl<T, TPDFObjectClass> {
  using TClassImpl<T, TPDFObjectClass>::TClassImpl;
  TPDFObject* Create(TPDFDocument* ADocument) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TPDFDocument*>)
      return new T(ADocument);
    else
      return TPDFObjectClass::Create(ADocument);
  }
};

class TPDFNumberObject : public TPDFObject {
  VM_CLASS(TPDFNumberObject, TPDFObject)
 public:
  explicit TPDFNumberObject(TPDFDocument* ADocument, Double AValue = 0) : TPDFObject(ADocument), Value(AValue) {}
  Double Value;
  Double GetNumber() override { return Value; }
  void SetNumber(Double AValue) override { Value = AValue; }
  String AsString() override;
  void WriteTo(THtPDFWriter& W) override;
};

class TPDFNameObject : public TPDFObject {
  VM_CLASS(TPDFNameObject, TPDFObject)
 public:
  explicit TPDFNameObject(TPDFDocument* ADocument, const String& AValue = String())
      : TPDFObject(ADocument), Value(AValue) {}
  String Value;  // without the slash
  String AsString() override { return Value; }
  void SetString(const String& AValue) override { Value = AValue; }
  void WriteTo(THtPDFWriter& W) override;
};

class TPDFBooleanObject : public TPDFNameObject {
  VM_CLASS(TPDFBooleanObject, TPDFNameObject)
 public:
  using TPDFNameObject::TPDFNameObject;
  void WriteTo(THtPDFWriter& W) override;
};

class TPDFStringObject : public TPDFObject {
  VM_CLASS(TPDFStringObject, TPDFObject)
 public:
  using TPDFObject::TPDFObject;
  TBytes Value;
  String AsString() override;  // one character per byte
  void SetString(const String& AValue) override;
  TBytes AsBytes() override { return Value; }
  void WriteTo(THtPDFWriter& W) override;
};

class TPDFHexString : public TPDFObject {
  VM_CLASS(TPDFHexString, TPDFObject)
 public:
  using TPDFObject::TPDFObject;
  TBytes Value;
  TBytes AsBytes() override { return Value; }
  void WriteTo(THtPDFWriter& W) override;
};

class TPDFIndirectObject;

class TPDFArray : public TPDFObject {
  VM_CLASS(TPDFArray, TPDFObject)
 public:
  explicit TPDFArray(TPDFDocument* ADocument) : TPDFObject(ADocument), Items(true) {}
  THtObjectList Items;  // owned; nil stands for null

  Integer Count() const { return Items.Count(); }
  // The element with a reference replaced by the value it names (nil when it
  // names nothing). AIndex must lie below Count.
  TPDFObject* GetItem(Integer AIndex);
  // The raw element.
  TPDFObject* Item(Integer AIndex) const { return static_cast<TPDFObject*>(Items.Items(AIndex)); }
  // Elements 0-5 as a matrix; the identity for fewer than six.
  THtMatrixData AsMatrix();

  TPDFArray* AddNumber(Double AValue);
  TPDFArray* AddObject(TPDFObject* AObject);
  TPDFArray* AddReference(TPDFObject* AObject);
  // Grow to AIndex + 1 when needed and set a number or name there.
  void SetNumberAt(Integer AIndex, Double AValue);
  void SetNameAt(Integer AIndex, const String& AValue);

  String AsString() override;
  void WriteTo(THtPDFWriter& W) override;
  void Parse(TPDFTokenizer& L) override;
};

class TPDFDictionaryRec : public TObject {
  VM_CLASS(TPDFDictionaryRec, TObject)
 public:
  TPDFDictionaryRec(const String& AKey, TPDFObject* AValue) : Key(AKey), Value(AValue) {}
  ~TPDFDictionaryRec() override { delete Value; }
  String Key;
  TPDFObject* Value;  // owned; nil stands for null
};

class TPDFDictionary : public TPDFObject {
  VM_CLASS(TPDFDictionary, TPDFObject)
 public:
  explicit TPDFDictionary(TPDFDocument* ADocument) : TPDFObject(ADocument), Entries(true) {}
  THtObjectList Entries;  // TPDFDictionaryRec in file order, owned

  Integer Count() const { return Entries.Count(); }
  TPDFDictionaryRec* Items(Integer AIndex) const { return static_cast<TPDFDictionaryRec*>(Entries.Items(AIndex)); }
  // The first entry with the key, or nil.
  TPDFDictionaryRec* Find(StringView AKey) const;
  bool Has(StringView AKey) const { return Find(AKey) != nullptr; }

  // The value with a reference resolved through the document.
  TPDFObject* GetObject(StringView AKey);
  String GetString(StringView AKey);
  TBytes GetBytes(StringView AKey);
  // Numbers rounded halves to even and clamped to 32 bits; other objects through
  // their text (EConvertError when it is not an integer).
  Integer GetInteger(StringView AKey, Integer ADefault);
  Double GetFloat(StringView AKey, Double ADefault);
  bool GetBool(StringView AKey, bool ADefault);

  void Add(const String& AKey, TPDFObject* AObject);
  void SetObject(const String& AKey, TPDFObject* AObject);
  // Removes every entry with the key.
  void Remove(StringView AKey);
  void SetInteger(const String& AKey, Integer AValue);
  void SetFloat(const String& AKey, Double AValue);
  void SetName(const String& AKey, const String& AValue);
  void SetReference(const String& AKey, TPDFObject* AObject);
  void SetRect(const String& AKey, Integer A, Integer B, Integer C, Integer D);

  String AsString() override;
  void WriteTo(THtPDFWriter& W) override;
  void Parse(TPDFTokenizer& L) override;
};

class TPDFStreamObject : public TPDFObject {
  VM_CLASS(TPDFStreamObject, TPDFObject)
 public:
  explicit TPDFStreamObject(TPDFDocument* ADocument) : TPDFObject(ADocument) {}
  ~TPDFStreamObject() override;

  TPDFDictionary* Dict = nullptr;  // owned
  TBytes Data;                     // raw until decoded, then the decoded bytes
  bool Decoded = false;
  TObject* Image = nullptr;       // owned; made by the image code
  TObject* StreamFont = nullptr;  // not owned
  // Filters that decoding undid (bits of TPDFAppliedFilter).
  Byte AppliedFilters = 0;

  // The decoded bytes, decoding on the first request.
  const TBytes& GetData();
  void EnsureDecoded();
  // Decryption, the general filters in their order (ASCIIHex, ASCII85, LZW,
  // Flate, RunLength), the predictor, then object-stream expansion;
  // runs at most once with effect. Damaged data decodes as empty.
  void Decode();
  TBytes AsBytes() override { return GetData(); }
  // A new map (owned by the caller) from the decoded data of a ToUnicode CMap.
  TPDFCMap* ReadToUnicodeMap();

  String AsString() override;
  void WriteTo(THtPDFWriter& W) override;
  // The lexer is just past the stream keyword.
  void Parse(TPDFTokenizer& L) override;
};

enum TPDFAppliedFilter : Byte {
  afFlate = 1,
  afASCII85 = 2,
  afLZW = 4,
  afPredictor = 8,
  afASCIIHex = 16,
  afRunLength = 32
};

class TPDFIndirectObject : public TPDFObject {
  VM_CLASS(TPDFIndirectObject, TPDFObject)
 public:
  using TPDFObject::TPDFObject;
  ~TPDFIndirectObject() override { delete Value; }
  TPDFObject* Value = nullptr;  // owned
  void WriteTo(THtPDFWriter& W) override;
};

class TPDFObjectRef : public TPDFObject {
  VM_CLASS(TPDFObjectRef, TPDFObject)
 public:
  using TPDFObject::TPDFObject;
  void WriteTo(THtPDFWriter& W) override;
  // The value of the object it names; nil when it names nothing.
  TPDFObject* Resolve();
};

// Rounds halves to even into 32 bits, clamping out-of-range values (NaN gives 0).
Integer PDFRoundToInteger(Double AValue);
