// EPUB books: the chapters of the spine joined into one HTML document with the
// book's style sheets (fonts made WOFF data URLs) and its pictures, or their text.
#pragma once

#include <memory>
#include <unordered_map>

#include "convert/oodocument.h"

class THtObjectDictionary;

// One entry of a name index: a zip entry's or a manifest item's position.
class TZipFileRec : public TObject {
  VM_CLASS(TZipFileRec, TObject)
 public:
  TZipFileRec(const String& AName, Integer AIndex) : Name(AName), Index(AIndex) {}
  String Name;
  Integer Index = 0;
};

class TEPUBDocument : public TOODocument {
  VM_CLASS(TEPUBDocument, TOODocument)
 public:
  TEPUBDocument();
  ~TEPUBDocument() override;

  void Parse() override;
  String GetText(const THtTextCallback& OnText) override;
  bool SupportsTextOnly() const override { return true; }
  // The entry FPackageFolder + Id (letter case ignored); empty when missing.
  TBytes GetResource(const String& Id) override;
  const String& PackageFolder() const { return FPackageFolder; }

 private:
  void BuildEntryIndex();
  String ReadEntryText(const String& Name);
  String ExtractChapterText(const String& Name);
  // What a spine item adds: the chapter's HTML, or its text in text-only mode
  // (and for GetText). Each chapter is read and converted once, however often
  // the spine names it; empty for an item that is no chapter.
  const String& ChapterOutput(THtXMLNode* SpineItem, bool Text);
  // Appends to FHTML within the output budget.
  void AddOutput(const String& S);
  void EmbedFonts(String& CSS);
  // The entry index of a name compared lower-cased; -1 when missing.
  Integer EntryOf(const String& Name) const;
  // The manifest item of a spine item when it is a chapter; its href in Href.
  bool ChapterOf(THtXMLNode* SpineItem, String& Href) const;
  // Writes a chapter without its active content: with pictures on, its body
  // with the pictures made data URLs or references; with them off, the whole
  // chapter file.
  String EmbedChapter(const String& Html, const String& Href);
  // A picture entry as a data URL, encoded once however often it is shown.
  const String& PictureURL(Integer Entry);

  std::unique_ptr<THtObjectDictionary> FEntryIndex;
  std::unique_ptr<THtObjectDictionary> FManifestIds;
  THtXMLNode* FSpine = nullptr;
  THtXMLNode* FManifest = nullptr;
  String FPackageFolder;
  // Chapter outputs by href (HTML and text kept apart), picture data URLs by entry.
  std::unordered_map<String, String> FChapters[2];
  std::unordered_map<Integer, String> FPictures;
};

// The registry's converter of EPUB books.
class TEPUBConverterInt : public THtOfficeConverter<TEPUBDocument> {};
