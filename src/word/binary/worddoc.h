// The reader of binary Word 97-2003 documents: the FIB and the streams, the text
// pieces, the paragraph and run tables with their property records, the style
// sheet, fonts and lists, and the CSS made of the property records. Word 6/95
// files are read as plain text.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "convert/outlookmessage.h"
#include "convert/wordmodel/wordnumbering.h"
#include "css/stylesets.h"
#include "shapes/officeartshape.h"

class TFastString;
class THtmlNode;
class TWordDocument;
class TWordDocModel;
class TWordListLevels;
struct TWordHTMLForm;
struct TWordHeaderFooter;
class TWordDocHTMLRuns;
struct TWordCell;
struct TWordTable;
struct TWordParagraph;

// Positions computed from file values, kept within 32 bits.
inline Integer WordClampInt(Int64 V) { return Integer(std::clamp<Int64>(V, INT32_MIN, INT32_MAX)); }

// Little-endian values in a table's bytes; 0 where they would run past the end.
inline Integer WordLE16(const TBytes& D, size_t Pos) { return Pos + 2 <= D.size() ? D[Pos] | (D[Pos + 1] << 8) : 0; }
// Count little-endian UTF-16 units at P into Out (P holds them all).
void WordDecodeUTF16LE(String& Out, const uint8_t* P, size_t Count);
inline Integer WordLE32(const TBytes& D, size_t Pos) {
  return Pos + 4 <= D.size() ? Integer(D[Pos] | (D[Pos + 1] << 8) | (D[Pos + 2] << 16) | (Cardinal(D[Pos + 3]) << 24)) : 0;
}

// A sprm's operand bytes: the short ones (nearly all) kept in place, so that
// reading a document's property records does not allocate once per sprm.
class TWordOperand {
 public:
  static constexpr size_t kInline = 16;
  size_t size() const { return FSize; }
  const Byte* data() const { return FSize <= kInline ? FInline : FHeap.data(); }
  Byte operator[](size_t Index) const { return data()[Index]; }
  void assign(const Byte* First, const Byte* Last) {
    FSize = size_t(Last - First);
    if (FSize <= kInline) {
      std::copy(First, Last, FInline);
      FHeap.clear();
    } else {
      FHeap.assign(First, Last);
    }
  }
  bool operator==(const TBytes& Other) const { return std::equal(data(), data() + FSize, Other.begin(), Other.end()); }
  void assign(size_t Count, Byte Value) {
    FSize = Count;
    if (Count <= kInline) {
      std::fill_n(FInline, Count, Value);
      FHeap.clear();
    } else {
      FHeap.assign(Count, Value);
    }
  }

 private:
  size_t FSize = 0;
  Byte FInline[kInline] = {};
  TBytes FHeap;
};

// One sprm with its operand bytes (a variable operand without its length byte).
struct TWordProperty {
  Word Sprm = 0;
  TWordOperand Operand;

  // Operand bytes past the end read as 0.
  Byte OpByte(size_t Index) const { return Index < Operand.size() ? Operand[Index] : 0; }
  Word OpWord(size_t Index) const { return Word(OpByte(Index) | (OpByte(Index + 1) << 8)); }
  Cardinal OpLong(size_t Index) const { return OpWord(Index) | (Cardinal(OpWord(Index + 2)) << 16); }
};

// A grpprl: property modifiers in file order, later entries winning.
class TWordPropertyList {
 public:
  Word StyleIndex = 0;
  std::vector<TWordProperty> Items;

  // Operand size of a sprm by its spra; -1 for a variable size.
  static Integer SprmOperandSize(Word Sprm);
  // Appends the sprms of Length bytes at Pos of Data (Size bytes), the istd first
  // when WithIstd, only those plain text reads (WordTextSprm) when TextOnly. Operands
  // past the data are kept zero-filled. Gives the end of the bytes it read (records
  // of the same bytes up to it parse the same); SIZE_MAX when an operand ran past
  // the data.
  size_t Parse(const uint8_t* Data, size_t Size, size_t Pos, Integer Length, bool WithIstd, bool TextOnly = false);
  // The end of the bytes that Parse with these arguments reads, without parsing.
  static size_t ParsedEnd(const uint8_t* Data, size_t Size, size_t Pos, Integer Length, bool WithIstd);
  // The last entry with that sprm; null when absent.
  const TWordProperty* Find(Word Sprm) const;
  bool IsOn(Word Sprm) const;
  Integer ValueOr(Word Sprm, Integer Default) const;
  // Copies of Other's entries go in front of the own ones.
  void Prepend(const TWordPropertyList& Other);
  void Clear() { Items.clear(); }
  // Nesting depth of a paragraph in tables, capped: a depth from the file may be
  // any 16-bit value, real documents nest a few levels.
  Integer TableDepth() const;
  // The table-row declarations, in order of first appearance.
  String RowCSS() const;
};

// The paragraph properties plain text reads: table and list marks, and where a huge
// property record lies.
bool WordTextSprm(Word Sprm);

// The properties of a paragraph or run, shared by the entries of one FKP that
// point at the same record.
struct TWordParaStyle {
  TWordPropertyList Own;
  // Paragraphs: own, style chain and huge PAPX together; runs use Own.
  TWordPropertyList Merged;
};

struct TWordTextBlock {
  Integer StartPos = 0;  // byte offset in the main stream
  Integer EndPos = 0;    // StartPos + byte length, compared inclusively
  Integer CharCount = 0;
  Integer CharShift = 0;  // 1 for UTF-16 pieces
  Byte Is8Bit = 0;
  String Text;
  Word Prm = 0;
};

struct TWordPara {
  Integer StartPos = 0;
  Integer EndPos = 0;
  TWordParaStyle* Style = nullptr;
};

struct TWordStyleItem {
  Byte Stdf[10] = {};
  Byte StdfPost2000[8] = {};
  bool Empty = true;
  String Name;
  TWordPropertyList Props;

  Integer Stk() const { return Stdf[2] & 0x0F; }
  Integer IstdBase() const { return (Stdf[2] | (Stdf[3] << 8)) >> 4; }
  Integer Cupx() const { return Stdf[4] & 0x0F; }
};

struct TWordStyleSheet {
  Byte Stshi[18] = {};
  std::vector<TWordStyleItem> Styles;
};

struct TWordFont {
  Byte Ffn[39] = {};
  String Name;
  String AltName;
};

struct TWordListFormat {
  Byte Lstf[28] = {};
  Integer Lsid() const { return Integer(Lstf[0] | (Lstf[1] << 8) | (Lstf[2] << 16) | (Cardinal(Lstf[3]) << 24)); }
  bool SimpleList() const { return Lstf[26] & 1; }
};

struct TLVLF {
  Byte Lvlf[28] = {};
  String NumberText;
  TWordPropertyList Props;

  Integer StartAt() const { return Integer(Lvlf[0] | (Lvlf[1] << 8) | (Lvlf[2] << 16) | (Cardinal(Lvlf[3]) << 24)); }
  Integer Nfc() const { return Lvlf[4]; }
};

struct TWordOverrideLevel {
  bool Formatting = false;
  Integer Level = 0;
  Integer StartAt = 0;
  Cardinal Flags = 0;
  TLVLF Format;
};

struct TWordListOverrideData {
  Integer Lsid = 0;
  Word Byte13 = 0;
  // The override levels the record announces (read after all the records).
  Byte LevelCount = 0;
  std::vector<TWordOverrideLevel> Levels;
  std::array<Integer, 12> Counters = {};
  Integer ListIndex = -1;  // into the document's lists; -1 when no lsid matches
};

struct TWordFootnote {
  Integer RefPos = 0;  // 0-based character position of the reference mark
  String Text;
  // The characters of its story (as StoryText takes them).
  Integer First = 0, Last = -1;
};

// A comment: where its reference and the range it marks lie (0-based character
// positions, the range's end past its last character; -1 without a range), who
// wrote it and its text in one line.
struct TWordAnnotation {
  Integer RefPos = 0;
  Integer RangeFirst = -1, RangeEnd = -1;
  String Author, Initials, Tip;
};

// A bookmark: where it starts (a 0-based character position) and its name.
struct TWordBookmarkStart {
  Integer Pos = 0;
  String Name;
};

// Lengths in pixels.
struct TWordSection {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  Integer HeaderDistance = 0, FooterDistance = 0;
  Integer TitlePage = 0;
  Integer PageWidth = 0, PageHeight = 0;
  Integer BreakKind = 2;
  Integer StartCP = 0, EndCP = 0;
};

enum TWordCellMerge : uint8_t { wcmNone, wcmFirst, wcmMerged };

// Where a table cell stands (its boundaries, twips) and whether it takes part in a
// merge: the first cell of a merge holds the text, the merged ones follow it to the
// right or below.
struct TWordCellPlace {
  Integer Left = 0, Right = 0;
  bool Bounded = false;
  TWordCellMerge Horizontal = wcmNone, Vertical = wcmNone;
};

// An inline picture: the stream holding its picture-store entry and where.
struct TWordPicture {
  TBytesStream* Stream = nullptr;
  Int64 Position = 0;
};

// A text box story with its anchor; rectangle in twips.
struct TWordTextBox {
  Integer StartPos = 0;  // 1-based character positions
  Integer EndPos = 0;
  Integer AnchorPos = -1;  // 0-based position of its anchor; -1 until one names it
  Integer ShapeId = 0;
  String Text;
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// An anchored drawing object; rectangle in twips.
struct TWordFloatPic {
  Integer AnchorPos = 0;  // 0-based
  Integer ShapeId = 0;
  Byte WrapKind = 0;  // 0 default, 1 top and bottom, 2 square, 3 none
  Byte WrapSide = 0;  // 0 both, 1 right only, 2 left only, 3 largest
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A running header or footer with its finished HTML.
class TWordPageHeaderFooter : public THtPageHeaderFooter {
  VM_CLASS(TWordPageHeaderFooter, THtPageHeaderFooter)
 public:
  using THtPageHeaderFooter::THtPageHeaderFooter;
  String HTML;
  String GetHTML() override { return HTML; }
};


// Colour and border encodings of the property records.
String IcoToColor(Integer Ico);
String ColorRefToColor(Cardinal Value);
// Ten SHD bytes at Data (missing bytes 0).
String ShdToColor(const TWordProperty& Prop, size_t Offset = 0);
String Brc80ToCSS(const TWordProperty& Prop, size_t Offset = 0);
String CellBrc80ToCSS(const TWordProperty& Prop, size_t Offset = 0);
// A cell's BRC80 (of sprmTDefTable's cell descriptors) in the formatting model.
TWordBorder CellBrc80(const TWordProperty& Prop, size_t Offset = 0);
// A BRC (sprmTTableBorders' eight bytes a side) in the formatting model.
TWordBorder CellBrc(const TWordProperty& Prop, size_t Offset = 0);
// The colour of ten SHD bytes (kWordAutoColor for none).
Cardinal CellShd(const TWordProperty& Prop, size_t Offset = 0);
String BrcToCSS(const TWordProperty& Prop, size_t Offset = 0);
// Merges one sprmPChgTabsPapx operand into "tab-stops".
void TabStopsToCSS(const TWordProperty& Prop, TCSSStyleSet& Set);
// A sprmPChgTabsPapx operand's deleted and added stops into the paragraph's.
void ReadWordTabStops(const TWordProperty& Prop, TWordParaProps& Para);
// The paragraph properties (group 1) of a list into the formatting model.
void ReadWordParaProps(const TWordPropertyList& Props, TWordParaProps& Para);

class TWordDocument : public THtOfficeBinaryDocument {
  VM_CLASS(TWordDocument, THtOfficeBinaryDocument)
 public:
  static constexpr size_t kFibSize = 154 + 93 * 8;
  // The FIB's story lengths (ccpText, ccpFtn, ccpHdd, ccpAtn, ccpEdn, ccpTxbx).
  static constexpr size_t kFibCcpText = 76, kFibCcpFtn = 80, kFibCcpHdd = 84, kFibCcpAtn = 92, kFibCcpEdn = 96,
                          kFibCcpTxbx = 100;

  TWordDocument();
  ~TWordDocument() override;

  String GetFontName(Integer Index) override;
  String GetText(const THtTextCallback& OnText) override;
  // Plain text reads all it needs of the file while loading: the caller's bytes are
  // read in place then, not copied.
  void LoadFromBytes(const TBytes& ABytes) override;
  void Parse() override;
  Integer GetPartCount() override { return 0; }
  bool SupportsTextOnly() const override { return true; }
  String GetCSS() override;
  TOfficeArtPicture* GetPicture(Integer Index) override;
  // Index: the text box number (from 1) in the high 16 bits.
  TOfficeText GetOfficeText(Integer Index) override;
  TBytes GetResource(const String& Id) override;

  // FIB fields by their offset; 0 beyond what the file holds.
  Integer FibWord(size_t Offset) const;
  Integer FibLong(size_t Offset) const;
  bool IsWord6() const { return Word(FibWord(0)) <= 0xA5EB; }
  Integer CodePage() const { return FCodePage; }
  static Integer LanguageCodePage(Integer Lid);

  // Text pieces.
  Integer FCToCP(Integer Pos) const;
  String GetFCRangeText(Integer First, Integer Last) const;
  // The same text without a copy when one piece holds it, else in Scratch.
  StringView GetFCRange(Integer First, Integer Last, String& Scratch) const;
  String GetCPRangeText(Integer First, Integer Last) const;

  // Property records to CSS.
  void CharacterPropsToCSS(const TWordPropertyList& Props, TCSSStyleSet& Set);
  String ParagraphPropsToCSS(const TWordPropertyList& Props, bool InCell);
  String FramePropsToCSS(const TWordPropertyList& Props);

  // Styles and lists.
  void ResolveParagraphStyle(Integer Index);
  const TLVLF* FindListLevel(Integer Override, Integer Level);
  // The list override (from 1) and level of a paragraph that is a list item.
  bool ListItemOf(const TWordPropertyList& Props, Integer& Override, Integer& Level) const;
  // The first Count cells of a row as its end mark's properties describe them
  // (borders, shading, vertical alignment), and where each stands and merges.
  std::vector<TWordCell> RowCells(const TWordPropertyList& Props, size_t Count, std::vector<TWordCellPlace>& Places) const;
  // The body's paragraphs, tables and lists, and the notes', comments' and text
  // boxes' stories, into the model (runs of text with fields, no formatting).
  // AFormatting: the paragraphs' formatting (property model) and heading levels
  // too, which the plain text does without.
  void FillModel(TWordDocModel& AModel, bool AFormatting = false);
  // The paragraphs First to Last (indices) as the HTML writer takes them:
  // their runs (fields with their codes, footnotes as notes, drawings named for the
  // writer's callback), each paragraph's declarations, frames, list numbers, tables'
  // and cells' declarations.
  void FillModelHTML(TWordDocModel& AModel, Integer First, Integer Last);
  // Those paragraphs written as the body by the model's writer in the HTML form (its
  // section, its notes after it); ATitle, when given, receives the first heading
  // among the leading blocks.
  void RangeHTML(Integer First, Integer Last, TFastString& Out, String* ATitle = nullptr);
  // The indices of the paragraphs of characters First to Last (a story); false for
  // none.
  bool StoryParagraphs(Integer First, Integer Last, Integer& AFrom, Integer& ATo) const;
  // The paragraphs of characters First to Last (a story) in that form: as the
  // running header or footer APart (its blocks theirs), else their blocks alone.
  String CPRangeHTML(Integer First, Integer Last, const TWordHeaderFooter* APart = nullptr);
  // The HTML form as this reader fills the model (ALevels its lists' levels).
  TWordHTMLForm HTMLForm(const TWordListLevels& ALevels);
  // The model's plain text of a Word 97-2003 document.
  String PlainText(const THtTextCallback& OnText);
  // The plain text of a story's characters First to Last (a note's): field results
  // without their codes, breaks as line ends, Word's other marks left out.
  String StoryText(Integer First, Integer Last);
  // The first Count levels of a list override (from 1) in the formatting model.
  void ListLevelsOf(Integer Override, TWordListLevel* Levels, Integer Count = kWordListLevels);
  // The name of the font at Index of the font table; empty out of range.
  String FontNameAt(size_t Index);
  // The marker rules of the lists written so far.
  String ListMarkerCSS() const { return FMarkerRules.CSS(); }
  void SetCurrentNode(THtmlNode* Node) { FCurrent = Node; }

  // The footnote whose reference lies in the stream positions First to Last; -1 for none.
  Integer FindFootnote(Integer First, Integer Last) const;

  // Drawings.
  void WriteInlinePicture(Integer Offset);
  // A text box's div with its story, added to HTML; true when a shape draws it.
  bool WriteTextBox(Integer Index, String& HTML);
  void WriteFloatingShape(Integer First, Integer Last, bool InlineAllowed);
  // The img written, null for a metafile (written as SVG) or when nothing is written.
  THtmlNode* WritePicture(const TBytes& Bytes, const String& Type, Integer Width, Integer Height, const String& Id);
  Integer FindFloatPic(Integer First, Integer Last) const;
  Integer FindTextBox(Integer Position) const;

  // Read results, open for the body writer and for checks.
  std::vector<TWordTextBlock> Text;
  std::vector<TWordPara> Paragraphs;
  std::vector<TWordPara> Runs;
  // The property records' styles, which paragraphs and runs point to: a deque keeps
  // them in place without an allocation each.
  std::deque<TWordParaStyle> ParaStyles;
  TWordStyleSheet StyleSheet;
  Integer DefaultFont = 0;
  Integer DefaultFontFE = 0;
  std::vector<TWordFont> Fonts;
  std::vector<TWordListFormat> Lists;
  std::vector<TLVLF> ListLevels;
  std::vector<TWordListOverrideData> Overrides;
  // Page geometry of the first section, in pixels (frames use it).
  Single PageWidth = 816;
  Single PageHeight = 1056;
  Integer MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
  Integer HeaderDistance = 0, FooterDistance = 0;
  bool RenderingFooter = false;
  std::vector<TWordFootnote> Footnotes;
  // Sorted by their references' positions.
  std::vector<TWordAnnotation> Annotations;
  // By position.
  std::vector<TWordBookmarkStart> BookmarkStarts;
  std::vector<TWordSection> Sections;
  THtHeaderFooterList Headers;
  THtHeaderFooterList Footers;
  TOfficeArtShapes Shapes;
  std::vector<std::unique_ptr<TOfficeArtPicture>> Pictures;
  std::vector<TWordPicture> InlinePictures;
  std::vector<TWordTextBox> TextBoxes;
  std::vector<TWordFloatPic> FloatPics;

 protected:
  void ReadFib();
  void ReadText();
  void AddTextBlock(TWordTextBlock&& Block);
  // The running character totals the position lookups search.
  void IndexText();
  void ReadParagraphs();
  void ReadRuns();
  void ReadStyleSheet();
  // The style of Size bytes at Bytes (an STD).
  void ReadStyle(const uint8_t* Bytes, size_t Size, TWordStyleItem& Style);
  // The style sheet's style at Istd (< its count); plain text reads it when first
  // asked for.
  const TWordStyleItem& StyleAt(size_t Istd);
  void ReadFonts();
  void ReadLists();
  void ReadPropertyBlock(TWordPropertyList& List, Int64 Pos, const TBytes& Stream);
  // The table-stream bytes an fc/lcb pair names; empty when lcb is 0, fc is 0
  // (unless ZeroFc allows it) or the range lies outside the stream.
  TBytes TableData(size_t FcOffset, bool ZeroFc = false) const;
  // The same bytes read in place (empty for none).
  std::span<const uint8_t> TableView(size_t FcOffset, bool ZeroFc = false) const;
  // Where in the table stream those bytes start; SIZE_MAX when there are none. What
  // follows some tables up to the stream's end belongs to them.
  size_t TableAt(size_t FcOffset, bool ZeroFc = false) const;
  const TBytes& MainBytes() const;
  const TBytes& DataBytes();
  void ReadWord6Text();
  void RenderBody();
  void ReadFootnotes();
  void ReadAnnotations();
  void ReadBookmarks();
  void ReadSections();
  void ReadHeadersFooters();
  void ReadDrawingAnchors();
  void ReadDrawings();
  TOfficeArtShape* LoadDrawingShape(TStream* Stream, Int64 End);
  // Decodes the picture of the store entry at Position, from the main stream when
  // the entry says the picture lies there.
  // A picture-store entry (FBSE) and its picture: after the entry (an embedded one,
  // or every inline picture's in the Data stream) or at its delay offset in the main
  // stream.
  void ReadStoredPicture(TStream* Stream, Int64 Position, TOfficeArtPicture& Picture, bool Embedded = false);
  THtmlNode* AddChildNode(const String& Tag);
  // The stretch of the paragraph after Pos (an FC) that one character run covers,
  // or that none does (Run null), from the run cursor RunIndex on; false at its end.
  bool RunPieceAt(const TWordPara& Para, Int64 Pos, size_t& RunIndex, Integer& First, Integer& Last,
                  const TWordPara*& Run) const;
  // The character properties (group 2) into the model, a character style's first
  // where sprmCIstd names one; a deletion mark goes into Set's class.
  void ReadRunProps(const TWordPropertyList& Props, TWordRunProps& Run, TCSSStyleSet& Set,
                    std::vector<const TWordPropertyList*>& Applied);

  friend class TWordDocHTMLRuns;
  // While FillModelHTML runs.
  TWordDocHTMLRuns* FHTMLRuns = nullptr;
  // The drawn objects (character 8) of the body's runs, which the HTML writer asks
  // for when it reaches them.
  struct TWordDrawingAt {
    Integer CP = 0;
    bool InShapeField = false, Special = false;
  };
  std::vector<TWordDrawingAt> FDrawingsAt;
  // A body drawing's HTML.
  String DrawingHTML(Integer Index);

  std::array<Byte, kFibSize> FFib = {};
  Integer FCodePage = 1252;
  std::unique_ptr<TBytesStream> FTableStream;
  std::unique_ptr<TBytesStream> FDataStream;
  bool FDataRead = false;
  // Prefix sums of the blocks' character counts: FCharsBefore[i] is the count of
  // blocks 0..i-1.
  std::vector<Int64> FCharsBefore;
  THtmlNode* FCurrent = nullptr;
  std::unique_ptr<TStyleIndexer> FIndexer;
  TWordMarkerRules FMarkerRules;
  String FDocCSS;
  // The paragraph properties of the default paragraph style, which every paragraph's
  // style chain ends with.
  TWordPropertyList FNormalPara;
  // Plain text: each paragraph style's chain as its paragraphs take it (base styles
  // first), made when a paragraph first names the style.
  std::vector<std::optional<std::vector<TWordProperty>>> FTextChains;
  // Plain text: where each style's bytes lie in the table stream (From SIZE_MAX for
  // an empty one) and, once StyleAt has read it, its place in FTextStyles (the
  // styles read, apart from the sheet's list).
  struct TWordStylePlace {
    size_t From = SIZE_MAX, To = 0;
    Integer Read = -1;
  };
  std::vector<TWordStylePlace> FStyleAt;
  std::vector<TWordStyleItem> FTextStyles;
  // The fonts and lists are read (text-only reading reads them at the first list item).
  bool FListsRead = false;
  // Where each of ListLevels starts in the table stream, until it is read (SIZE_MAX
  // after).
  std::vector<size_t> FListLevelAt;
  // The font table when the fonts are not read (in the table stream), where each font
  // starts and the names read from it so far (FontNameAt).
  bool FFontsWalked = false;
  std::span<const uint8_t> FFontData;
  std::vector<size_t> FFontAt;
  std::vector<std::optional<String>> FFontNames;
  // Whether the character runs are sorted by their ends (-1 not yet known).
  int8_t FRunsSorted = -1;
  // The tables written so far (each is named by its number).
  Integer FTableNumber = 0;
  // Text boxes being written: one anchored inside its own story is not entered again.
  std::vector<Integer> FOpenTextBoxes;
  // (anchor position, index) of FloatPics and TextBoxes, sorted, so that a document
  // with many drawings finds each anchor without a scan; built on first lookup.
  mutable std::vector<std::pair<Integer, Integer>> FFloatOrder, FTextBoxOrder;
};

// A table's grid from its rows' cell places (each row from its own left edge), each
// cell's width and span of grid columns, and its merges: a cell merged into the one
// on its left goes, its span and text with it; one merged into the cell above is
// that cell's continuation.
void WordResolveTable(const TWordDocModel& AModel, TWordTable& ATable,
                      const std::vector<std::vector<TWordCellPlace>>& APlaces);

// The first heading among the body's leading blocks (tables passed over); empty when
// a block with text comes first.
String WordModelTitle(const TWordDocModel& AModel);

class TWordDocumentConverterInt : public THtOfficeConverter<TWordDocument> {};
