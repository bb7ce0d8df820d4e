// The reader of WordprocessingML packages (DOCX): the package's parts as node
// trees, the document services the nodes and the HTML walk call, the
// text-only reading, and the fonts embedded in the package.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "convert/oodocument.h"
#include "core/dictionaries.h"
#include "core/nodelist.h"
#include "css/stylesets.h"
#include "rtl/datetime.h"
#include "convert/wordmodel/wordnumbering.h"
#include "word/docxnode.h"

class TDOCXFieldNode;
class TDOCXDocument;
class TDOCXHTMLFiller;
class TWordDocModel;
struct TWordBlock;

// The package's main, comments and note parts, and the notes' element tags.
inline constexpr const char16_t* kDOCXMainPart = u"word/document.xml";
inline constexpr const char16_t* kDOCXCommentsPart = u"word/comments.xml";
inline constexpr const char16_t* kDOCXNoteParts[2] = {u"word/footnotes.xml", u"word/endnotes.xml"};
inline constexpr const char16_t* kDOCXNoteTags[2] = {u"w:footnote", u"w:endnote"};

// One numbering instance (w:num) with its abstract definition's levels.
class TDOCXNumbering : public TObject {
  VM_CLASS(TDOCXNumbering, TObject)
 public:
  static constexpr Integer kLevels = 21;
  // Reads the levels; continues the counters of the first earlier instance of the
  // same abstract definition.
  TDOCXNumbering(THtXMLNode* ANum, TDOCXDocument* ADocument);

  THtXMLNode* Num = nullptr;
  THtXMLNode* Abstract = nullptr;
  TWordListLevel Levels[kLevels];
  Integer Counters[kLevels] = {};
  THtXMLNode* ParaProps[kLevels] = {};
  // The class of each ordered level's marker rule.
  String MarkerClasses[kLevels];
  // -1 without an abstract definition (such instances share no counts).
  Integer AbstractId = -1;

  void NextNumber(Integer Level);
  // The label of the level's current item (a bullet's character) as HTML, with a
  // trailing space.
  String MarkerText(Integer Level);
  // The label of the level's current item as text.
  String MarkerPlainText(Integer Level);

 private:
  TDOCXDocument* FDocument;
};

// A footnote (Kind 0) or endnote (1) referred to in the body, in order of reference.
struct TDOCXNoteRef {
  Integer Kind = 0;
  String Id;
  Integer Number = 0;
};

// A part of the package that the reader loaded or an editing operation added.
class THtFileCatalogItem : public TObject {
  VM_CLASS(THtFileCatalogItem, TObject)
 public:
  String Name;
  // The part's tree while the document keeps it; nil for a part without one.
  THtXMLNode* Node = nullptr;
  TBytes Bytes;
  bool NewPart = false;
  bool Changed = false;
};

class TDOCXDocument : public TOODocument {
  VM_CLASS(TDOCXDocument, TOODocument)
 public:
  TDOCXDocument();
  ~TDOCXDocument() override;

  void Parse() override;
  String GetCSS() override { return FCSS.AsString(); }
  // In text-only mode the text as read, else the text of the HTML.
  String GetText(const THtTextCallback& OnText) override;
  // The package entry of that name (ASCII case ignored); empty when none.
  TBytes GetResource(const String& EntryName) override;
  bool SupportsTextOnly() const override { return true; }
  TOfficeObject* GetPart(Integer Index) override { return this; }

  // Catalogues the part without its tree: the caller owns the tree and may free
  // it. Trees the document keeps are catalogued with their node by Parse.
  std::unique_ptr<THtXMLNode> LoadXMLPart(const String& Name, THtNodeClass NodeClass = nullptr,
                                          TObject* TagObject = nullptr) override;
  THtFileCatalogItem* AddCatalogItem(const String& Name, THtXMLNode* Node, bool NewPart);
  // The item of the part, loading (and keeping) the part when it has none, marked
  // changed.
  THtFileCatalogItem* TouchCatalogItem(const String& PartName);
  THtFileCatalogItem* CatalogItem(const String& Name) const;
  // A Default entry in the content types for the file's extension when it has
  // none yet.
  void AddContentType(const String& FileName);

  // Text-only reading: the part's paragraphs and tables into the model's blocks.
  void ExtractPartText(const String& PartName, TWordDocModel& AModel, std::vector<TWordBlock>& ABlocks);
  // The model's list of a numbering id, made on first use.
  Integer TextModelList(TWordDocModel& AModel, const String& NumId);
  // The model's note of a reference (Kind 0 footnote, 1 endnote), made on first use.
  Integer TextModelNote(TWordDocModel& AModel, Integer Kind, const String& Id);
  void LoadNumberingPart();
  String GetEmbeddedFontsCSS();

  // ---- Services of the nodes ----
  void AddCSS(const String& Text);
  THtXMLNode* FindStyle(const String& StyleId);
  Integer NextTableNumber() { return ++FTableCounter; }
  String RelationshipTarget(const String& RelId);
  // The picture of an embedded object's v:shape/v:imagedata (Node: w:object).
  void VMLPictureToHTML(THtXMLNode* Node, TFastString& Out);
  TBytes ReadRelationshipPart(const String& RelId, String& Path);
  void AddTOCEntry(TDOCXNode* Paragraph);
  // The current section's page size in pixels (the body's own section before one
  // is current); 0 without one.
  Integer PageWidth() { return PageSizeValue(u"w:w"); }
  Integer PageHeight() { return PageSizeValue(u"w:h"); }
  THtXMLNode* Body() const;
  static String DOCXColorToCSS(THtXMLNode* Element);
  static String DOCXMeasureText(const String& Value, Integer Divisor, bool Negatives);
  static String SpacesToUnderscores(const String& Text);

  // ---- Numbering and lists ----
  // The numbering of a numId, made on first use (one per id, defined or not).
  TDOCXNumbering* GetNumbering(const String& NumId);
  // The instances of one abstract definition, in the order they were made.
  const std::vector<TDOCXNumbering*>& AbstractInstances(Integer AbstractId);
  THtXMLNode* AbstractNumById(const String& Id);
  // The w:num element of the id; null when none.
  THtXMLNode* NumById(const String& Id);

  // ---- Style sheet ----
  void BuildDefaultParagraphCSS();
  void AddStyleCSS(THtXMLNode* Style, bool IsPara);
  // The declarations of the style and its base chain, the farthest base first.
  const TCSSStyleSet& StyleChainCSS(THtXMLNode* Style, bool IsPara);
  String PropertiesToCSS(THtXMLNode* Properties);
  static String CellMarginsToCSS(THtXMLNode* Margins);

  // ---- Parts ----
  THtXMLNode* StylesPart() const { return FSecondPart.get(); }
  THtXMLNode* CommentsPart() const { return FCommentsPart.get(); }
  THtXMLNode* NumberingPart() const { return FNumberingPart.get(); }
  THtXMLNode* FontTablePart() const { return FThirdPart.get(); }
  THtXMLNode* ContentTypesPart() const { return FContentTypes.get(); }
  TOORelations* MainRels() const { return FMainRels.get(); }
  TStyleIndexer* Indexer() const { return FIndexer.get(); }
  // The list markers' rules, added to the style sheet after the body.
  TWordMarkerRules& MarkerRules() { return FMarkerRules; }
  IHtNodeList* Sections() const { return FSections.get(); }
  // The section after Section in the section list; nil for the last or one not in
  // the list.
  THtNode* NextSection(const THtNode* Section);

  // True when the package has the entry (ASCII case ignored).
  bool HasEntry(const String& Name) const;
  // The relationships r:id values resolve against; a header or footer puts its own
  // here while its content is written.
  std::unique_ptr<TOORelations>& MainRelsSlot() { return FMainRels; }

  // Today's date for DATE fields; tests set a fixed one.
  TDateTime (*Today)() = &Date;

  // ---- State of the walk ----
  // Header and footer parts being written (a part whose section names it again
  // is not entered twice).
  std::vector<String> PartsBeingWritten;
  THtXMLNode* DefaultTableStyle = nullptr;
  Integer SectionNumber = 0;
  Integer SectionCount = 0;
  THtXMLNode* CurrentSection = nullptr;
  TDOCXFieldNode* CurrentField = nullptr;
  // Comments with a range in the text (their reference writes no mark of its own).
  std::unordered_set<String> CommentRanges;
  // ---- Notes ----
  // The mark of the note (numbered in order of first reference).
  String NoteMark(Integer Kind, const String& Id);
  // The referred notes' text into the model, after the body.
  void FillNotes();
  // The referred notes into the model (text-only reading).
  void ExtractNotesText(TWordDocModel& AModel);
  // The mark of the note being written.
  String CurrentNoteMark;

  // The walk that fills the Word document model and has it written (made on first
  // use).
  TDOCXHTMLFiller& HTMLFiller();
  // The target of a relationship of the part being written; empty when none.
  String RelationTarget(const String& Id);
  TCSSStyleSet DocParaStyle;
  // Left, top, right, bottom, header and footer distances in pixels.
  Single PageMargins[6] = {};

 protected:
  // The style sheet of the styles and the first section.
  virtual void BuildDocumentCSS();

 private:
  Integer PageSizeValue(StringView Attr);
  std::unique_ptr<TOORelations> LoadRelations(const String& Name, const String& Folder);
  // A part whose tree the document keeps: catalogued with its node.
  std::unique_ptr<THtXMLNode> LoadKeptPart(const String& Name, THtNodeClass NodeClass = nullptr,
                                           TObject* TagObject = nullptr);
  void ReadMetadata();

  std::unique_ptr<THtXMLNode> FCommentsPart;
  std::unique_ptr<THtXMLNode> FNumberingPart;
  std::unique_ptr<THtXMLNode> FCoreProperties;
  std::unique_ptr<THtXMLNode> FContentTypes;
  // Parts loaded by TouchCatalogItem.
  std::vector<std::unique_ptr<THtXMLNode>> FTouchedParts;
  Integer FTableCounter = 0;
  std::unordered_map<String, Integer> FStyleIds;
  Integer FStyleIdsAt = -1;  // the styles part's size when FStyleIds was made
  // Each style's declarations with those of its base chain, made once per style.
  std::unordered_map<THtXMLNode*, TCSSStyleSet> FStyleChains[2];  // by IsPara
  TFastString FCSS;
  std::unique_ptr<THtObjectDictionary> FCatalog;
  std::unique_ptr<TStyleIndexer> FIndexer;
  TWordMarkerRules FMarkerRules;
  std::vector<TDOCXNoteRef> FNotes;
  std::unordered_map<String, Integer> FNoteNumbers[2];
  std::unique_ptr<THtXMLNode> FNoteParts[2];
  std::unique_ptr<TOORelations> FNoteRels[2];
  // The model's lists and notes of text-only reading, by numbering id and by
  // "kind:id".
  std::unordered_map<String, Integer> FTextLists, FTextNotes;
  IPtr<IHtNodeList> FSections;
  std::unordered_map<const THtNode*, Integer> FSectionIndex;
  std::unordered_map<String, std::unique_ptr<TDOCXNumbering>> FNumberings;
  std::unordered_map<Integer, std::vector<TDOCXNumbering*>> FAbstractInstances;
  // First w:num by numId and w:abstractNum by id, made on first use.
  std::unique_ptr<std::unordered_map<String, THtXMLNode*>> FNumIndex, FAbstractIndex;
  std::unique_ptr<TDOCXHTMLFiller> FHTMLFiller;
};

// The converter of the "DOCX" format.
using TDOCXConverterInt = THtOfficeConverter<TDOCXDocument>;
