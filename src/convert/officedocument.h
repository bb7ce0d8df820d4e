// The base of every document reader and of every part of a document that has its
// own HTML, the readers' exceptions, running headers and footers, and the page
// size names of page rules.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/faststring.h"
#include "core/lists.h"
#include "draw/docconverter.h"
#include "rtl/streams.h"

// Every reader failure.
VM_EXCEPTION(EHtOfficeException, Exception)
// A document that is encrypted and cannot be opened.
VM_EXCEPTION(EHtOfficeFileEncrypted, EHtOfficeException)

class THtOfficeDocument;
struct TOfficeText;

// Characters of HTML or text that one conversion may write, whatever the format
// (the spreadsheets' output budget is this one): with the text converted once
// more by a caller, a conversion stays well under 512 MB. A document that would
// write more, however small its file, ends with OfficeOutputTooLarge.
inline constexpr Int64 kOfficeOutputBudget = Int64(64) << 20;
// Raises EHtOfficeException: the output passes MaxChars characters.
[[noreturn]] void OfficeOutputTooLarge(Int64 MaxChars);
// Raises that error unless Written + Adding characters stay within the budget.
inline void SpendOutput(Int64 Written, Int64 Adding) {
  if (Adding > kOfficeOutputBudget - Written) OfficeOutputTooLarge(kOfficeOutputBudget);
}

// One decoded picture of a document's picture store.
struct TOfficeArtPicture {
  TBytes Data;
  String Format;  // "EMF", "WMF", "PICT", "JPEG", "PNG" or "GIF"
  Integer Width = 0, Height = 0;
};

// One table-of-contents entry; Id is the _toc_id of its target in the HTML.
struct THtTOCRec {
  String Text;
  Integer Level = 0;
  String Id;
};

class TOfficeObject : public TObject {
  VM_CLASS(TOfficeObject, TObject)
 public:
  // Size in CSS pixels; 0 until a reader sets it.
  Single Width = 0;
  Single Height = 0;

  // Pictures are converted at all. A part answers for its document.
  virtual bool GetImagesEnabled() { return true; }
  virtual void SetImagesEnabled(bool Value) {}
  virtual String GetFontName(Integer Index) { return String(); }
  virtual Integer GetColor(Integer Index) { return 0; }
  // A picture of the document's picture store by index; null when none.
  virtual TOfficeArtPicture* GetPicture(Integer Index) { return nullptr; }
  // A shape text by its id; empty when unknown.
  virtual TOfficeText GetOfficeText(Integer Index);
  // Post-processing of a picture (one colour made transparent).
  virtual void MakeTransparent(TBytes& Data, String& Ext, Integer TransparentColor) {}
  // The preview of an embedded object by its id as HTML; empty when none.
  virtual String GetOLEObjectHTML(Integer ObjectId, Integer Width, Integer Height) { return String(); }
  virtual String GetHTML() { return String(); }
  // The plain text of GetHTML; OnText is not called here.
  virtual String GetText(const THtTextCallback& OnText);
  // The owning document: the object itself when it is one; a part overrides it.
  virtual THtOfficeDocument* GetDocument();
};

// The document classes' class-level conversions: each makes an instance of the
// class it is called on through the virtual constructor.
class THtOfficeDocumentClass : public TClass {
 public:
  using TClass::TClass;
  // The styled HTML of the file; the instance is freed also when loading fails.
  String FiletoHTML(const String& AFileName, const THtPasswordEvent& OnPassword) const;
  // The same from a stream that stays the caller's.
  String StreamtoHTML(TStream* AStream, const THtPasswordEvent& OnPassword) const;
  // Plain text, in text-only mode when the class supports it, with pictures and
  // font programs off.
  String StreamtoText(TStream* AStream, const THtPasswordEvent& OnPassword, const THtTextCallback& OnText) const;
  template <class T>
  struct Impl;

 private:
  std::unique_ptr<THtOfficeDocument> Make(const THtPasswordEvent& OnPassword) const;
};

template <class T>
struct THtOfficeDocumentClass::Impl : TClassImpl<T, THtOfficeDocumentClass> {
  using TClassImpl<T, THtOfficeDocumentClass>::TClassImpl;
};

// The converter that offers a document class to the drawing layer's registry.
template <class TDocument>
class THtOfficeConverter : public TInterfacedObject, public IHtDocumentConverter {
 public:
  String FiletoHTML(const String& AFileName, const THtPasswordEvent& OnPassword) override {
    return TDocument::ClassInfo().FiletoHTML(AFileName, OnPassword);
  }
  String StreamtoHTML(TStream* AStream, const THtPasswordEvent& OnPassword) override {
    return TDocument::ClassInfo().StreamtoHTML(AStream, OnPassword);
  }
  String StreamtoText(TStream* AStream, const THtPasswordEvent& OnPassword, const THtTextCallback& OnText) override {
    return TDocument::ClassInfo().StreamtoText(AStream, OnPassword, OnText);
  }
  const TClass* GetDocumentClass() override { return &TDocument::ClassInfo(); }
};

class THtOfficeDocument : public TOfficeObject {
  VM_CLASS(THtOfficeDocument, TOfficeObject, THtOfficeDocumentClass)
 public:
  THtOfficeDocument();
  ~THtOfficeDocument() override;

  bool ImagesEnabled = true;
  String Title;
  bool EmbedImages = true;
  bool FontCSS = true;
  bool FontLoading = true;
  TDateTime Modified = 0;
  String Author;
  TDateTime Created = 0;
  String LastModifiedBy;
  String Keywords;
  Integer MaxRows = 2147483647;
  String Password;
  THtPasswordEvent OnPassword;
  String FileName;
  String ShortFileName;
  Integer MaxParts = 2147483647;
  String ImageURLPrefix;
  bool TextOnly = false;
  // Form fields written as editable inputs rather than their values.
  bool EditableFields = false;
  std::vector<THtTOCRec> TOC;
  Integer LastPageMark = 0;

  bool GetImagesEnabled() override { return ImagesEnabled; }
  void SetImagesEnabled(bool Value) override { ImagesEnabled = Value; }
  // Through the registered image converter; nothing without one.
  void MakeTransparent(TBytes& Data, String& Ext, Integer TransparentColor) override;
  String GetHTML() override { return FHTML ? FHTML->AsString() : String(); }
  // Images, picture embedding and font CSS are off for the call and restored after.
  String GetText(const THtTextCallback& OnText) override;

  // Reads FSource and fills the HTML, CSS, parts, metadata and TOC.
  virtual void Parse() = 0;
  virtual Integer GetPartCount() { return 0; }
  // Raises EHtOfficeException "%s do not support parts".
  virtual TOfficeObject* GetPart(Integer Index);
  virtual bool SupportsTextOnly() const { return false; }
  // Bytes a document hands out by name (pictures referenced lazily): here a
  // decimal id names a picture of the picture store by its index from 0.
  virtual TBytes GetResource(const String& Id);

  // Each loads the source and calls Parse once. A caller's stream is never freed.
  virtual void LoadFromFile(const String& AFileName);
  virtual void LoadFromBytes(const TBytes& ABytes);
  virtual void LoadFromStream(TStream* AStream);

  virtual String GetCSS() { return String(); }
  // "<style>" + CSS + "</style>" + HTML, or the HTML alone when there is no CSS.
  virtual String GetStyledHTML();
  // A page a browser shows on its own: doctype, UTF-8 charset, the title, the
  // style sheet in a style element and the HTML as the body.
  String GetStandaloneHTML();
  // The first part (or the whole document) as a PNG within the size, through
  // the registered image converter; false without one.
  virtual bool RenderToPNG(TBytes& PNG, Integer MaxWidth, Integer MaxHeight);
  // The style block (when there is CSS) and the HTML as UTF-16 little-endian.
  virtual void SaveToStream(TStream* AStream);
  virtual void SaveToFile(const String& AFileName);
  virtual bool IsTextFormat() const { return false; }

  // On also switches images and font loading off.
  void SetTextOnly(bool Value);
  // The SVG of an embedded object's metafile or PICT presentation picture held in
  // a compound file, in 0, 0, Width, Height; empty for other formats. ASize is not used.
  String GetOLEPreview(TStream* AStream, Cardinal ASize, Integer AWidth, Integer AHeight, const String& AStyle);
  // A page of Width x Height CSS pixels as a page-rule size: a paper name with
  // its orientation, else "<w>px <h>px".
  static String GetPageSizeCSS(Single AWidth, Single AHeight);

 protected:
  std::unique_ptr<TFastString> FHTML;
  TStream* FSource = nullptr;
  bool FSourceIsExternal = false;
  Int64 FSourceSize = 0;

 private:
  void ReleaseSource();
};

// A resource id of decimal digits only (at most nine) as an index.
bool ResourceIndex(const String& Text, Integer& Index);

// Running headers and footers of a word-processing document.
enum THtHeaderFooterPageType : uint8_t { hfpNone, hfpDefault, hfpFirst, hfpEven, hfpOdd };

class THtPageHeaderFooter;

class THtPageHeaderFooterClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtPageHeaderFooter* Create(THtOfficeDocument* ADocument) const;
  template <class T>
  struct Impl;
};

class THtPageHeaderFooter : public TObject {
  VM_CLASS(THtPageHeaderFooter, TObject, THtPageHeaderFooterClass)
 public:
  explicit THtPageHeaderFooter(THtOfficeDocument* ADocument) : Document(ADocument) {}
  THtOfficeDocument* Document;
  bool IsHeader = false;
  THtHeaderFooterPageType PageType = hfpNone;
  virtual String GetHTML() { return String(); }
};

template <class T>
struct THtPageHeaderFooterClass::Impl : TClassImpl<T, THtPageHeaderFooterClass> {
  using TClassImpl<T, THtPageHeaderFooterClass>::TClassImpl;
  THtPageHeaderFooter* Create(THtOfficeDocument* ADocument) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, THtOfficeDocument*>)
      return new T(ADocument);
    else
      return THtPageHeaderFooterClass::Create(ADocument);
  }
};

class THtHeaderFooterList : public THtObjectList {
  VM_CLASS(THtHeaderFooterList, THtObjectList)
 public:
  THtHeaderFooterList() : THtObjectList(true) {}
  THtPageHeaderFooter* GetItem(Integer Index) const { return static_cast<THtPageHeaderFooter*>(Items(Index)); }
};
