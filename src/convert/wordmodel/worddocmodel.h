// One Word document as a reader finds it, whatever its file format: sections of
// blocks (paragraphs and tables), paragraphs of runs, fields, notes, comments,
// bookmarks and lists, all plain structs owned by one TWordDocModel. A reader fills
// it; WordModelToHTML and WordModelToText write it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "convert/wordmodel/wordfields.h"
#include "convert/wordmodel/wordnumbering.h"
#include "convert/wordmodel/wordprops.h"

// What a run holds.
enum TWordRunKind : uint8_t {
  wrkText,
  wrkTab,
  wrkLineBreak,
  wrkPageBreak,
  wrkColumnBreak,
  wrkFieldStart,  // Index: the field; the runs up to its wrkFieldEnd are its result
  wrkFieldEnd,
  wrkNoteRef,       // Index: the note
  wrkCommentRef,    // Index: the comment
  wrkBookmarkStart, // Index: the bookmark
  wrkBookmarkEnd,
  wrkPicture,  // Text: the HTML the reader made of the picture (an img, an svg)
  wrkShape,    // Text: the HTML the reader made of the drawing (none: the form writes it)
  wrkSymbol,   // Index: the character's code; Text: its font
  wrkCheckBox,  // Index: bit 0 checked; bit 1 a box shown only as a control (fields editable)
  wrkFieldCode,  // Text: a piece of a field's instruction where the document holds it; Index: 1 for a
                 // DATE without a stored result
  wrkLinkStart,  // Index: the field (wfkHyperlink) of a link the document marks as an element
  wrkLinkEnd,
  wrkCommentStart,  // Index: the comment whose range starts
  wrkCommentEnd,
  wrkNoteMark,      // Text: the mark heading a note's own text
  wrkControlStart,  // Index: the content control
  wrkControlEnd,
  wrkHTML,     // Text: markup written as it stands (the document's own, or a reader's)
};

// A run's text is a stretch of the document's Chars.
struct TWordRun {
  TWordRunKind Kind = wrkText;
  // The run's own formatting over its paragraph's: an index into the document's
  // RunFormats (runs of one formatting share it); -1 for none.
  Integer Format = -1;
  Integer Index = -1;
  Integer TextStart = 0, TextLength = 0;
};

enum TWordFieldKind : uint8_t { wfkOther, wfkHyperlink, wfkPage, wfkDate, wfkRef };

struct TWordField {
  TWordFieldKind Kind = wfkOther;
  // The instruction as the document holds it (field codes are never text).
  String Instruction;
  TWordLinkField Link;  // wfkHyperlink
  String Bookmark;      // wfkRef: the bookmark whose text the result repeats
};
// The kind of an instruction and its arguments (HYPERLINK with \l and \o, PAGE,
// DATE, REF).
TWordField WordParseField(StringView AInstruction);

// A paragraph's place in a list: the list instance (into TWordDocModel::Lists) and
// its level.
struct TWordListRef {
  Integer List = -1;
  Integer Level = 0;
};

// A block of a story: a paragraph or table; the runs of a paragraph that stand
// among blocks with no paragraph of their own (a bookmark between paragraphs),
// written without its element; a running header or footer (HeadersFooters) and the
// start of a section, written where they stand.
enum TWordBlockKind : uint8_t { wbkParagraph, wbkTable, wbkRuns, wbkPart, wbkSection };

// A block of a story, by its index into the document's arrays.
struct TWordBlock {
  TWordBlockKind Kind = wbkParagraph;
  Integer Index = 0;
};
using TWordBlocks = std::vector<TWordBlock>;

struct TWordParagraph {
  // The style's class for the style sheet; empty for none.
  String StyleClass;
  // Its formatting, an index into the document's ParaFormats; -1 for none.
  Integer Format = -1;
  // The character formatting every run of the paragraph starts from, an index into
  // RunFormats; -1 for none.
  Integer RunFormat = -1;
  TWordListRef List;
  // 1 to 6 for a heading (h1 to h6), else 0.
  Integer Heading = 0;
  // The CSS of the frame whose div opens before the paragraph (the HTML form's
  // frame group).
  String FrameStyle;
  // Its runs: RunCount of the document's Runs from FirstRun.
  Integer FirstRun = 0, RunCount = 0;
  // What the HTML form writes of it beyond this: an index into the document's
  // HTMLParagraphs; -1 for none.
  Integer HTML = -1;
};

// What the HTML form writes of a paragraph beyond the model's own, kept apart so
// that paragraphs stay small for the other readers.
struct TWordHTMLParagraph {
  // The paragraph's declarations as the reader resolved them.
  String Style;
  // The divs paragraphs in one frame or within one border stand in: bit 0 the
  // frame's opens before the paragraph (its FrameStyle the CSS), bit 1 it closes
  // after it; bits 2 and 3 the same for the border's (BorderStyle).
  Integer Groups = 0;
  String BorderStyle;
  // The item takes part in its list's containers (a list id 0 names none); its
  // number at its level and its label as the reader counts them.
  bool ListCounted = false;
  Integer ListNumber = 0;
  String ListLabel;
  // A paragraph without runs shows a no-break space.
  bool Blank = false;
  // What stands between the divs that open before it and its start tag: the running
  // headers and footers and the start of the section its mark ends into.
  TWordBlocks Lead;
};

enum TWordCellAlign : uint8_t { wcaTop, wcaMiddle, wcaBottom };

struct TWordCell {
  TWordBlocks Blocks;
  std::optional<Integer> Width;  // twips
  Integer ColSpan = 1;
  Integer RowSpan = 1;
  // The lower part of a vertical merge: its text belongs to the cell above, it is
  // not written (plain text keeps its column, empty).
  bool Continued = false;
  TWordBorder Borders[4];  // by TWordSide
  std::optional<Cardinal> Shading;
  TWordCellAlign VAlign = wcaTop;
  // The HTML form: the cell's declarations as the reader resolved them, and the
  // bookmark that stands before it in its row (-1 for none).
  String Style;
  Integer Bookmark = -1;
};

// A cell's borders (sides without a line left out), shading, width and vertical
// alignment.
void WordCellToCSS(const TWordCell& ACell, TCSSStyleSet& ASet);

struct TWordRow {
  std::vector<TWordCell> Cells;
  std::optional<Integer> Height;  // twips
  bool Header = false;
  // The HTML form: empty cells before the row's first.
  Integer Before = 0;
};

struct TWordTable {
  std::vector<Integer> Grid;  // column widths, twips
  std::vector<TWordRow> Rows;
  std::optional<Integer> Width;  // twips
  std::optional<TWordAlign> Align;
  // The HTML form: the table's number (its id), its style's class and its own
  // declarations; the declarations every cell starts with, given to the cells as a
  // class of their own when ShareCellStyle (a long table); by grid column whether
  // the grid names its width.
  Integer Number = 0;
  String StyleClass, Style, CellStyle;
  bool ShareCellStyle = false;
  std::vector<bool> GridSet;
  // Blocks that stand among the rows or among a row's cells (a bookmark between
  // rows), in document order: each before row Row's start (Cell -1) or before the
  // row's cell Cell; a count there for after the last.
  struct TInsert {
    Integer Row = 0, Cell = -1;
    TWordBlock Block;
  };
  std::vector<TInsert> Between;
};

// A running header or footer a section names (the HTML form writes the names).
struct TWordPageRef {
  bool Footer = false;
  String Id, Type;
};

struct TWordBodySection {
  TWordSectionProps Props;
  TWordBlocks Blocks;
  // The HTML form: the running headers and footers of the section.
  std::vector<TWordPageRef> PageRefs;
};

// A running header or footer with its content (the HTML form: its name and its
// declarations as the reader resolved them).
struct TWordHeaderFooter {
  bool Footer = false;
  String Id, Style;
  TWordBlocks Blocks;
};

struct TWordNote {
  bool Endnote = false;
  // The mark the reference shows ("1", "*"); the writer numbers notes without one.
  String Mark;
  TWordBlocks Blocks;
  // The reader's own name of the note (the HTML form links to it).
  String Id{};
  // A reference names it, but the document holds no text for it: nothing is written.
  bool Missing = false;
};

struct TWordComment {
  String Author, Initials;
  TWordBlocks Blocks;
  // The author and the text in one line, as a mark's tip shows it.
  String Tip{};
};

struct TWordBookmark {
  String Name;
};

// A content control: the reader's id and tag of it.
struct TWordControl {
  String Id, Tag;
};

// A list definition: its nine levels.
struct TWordAbstractList {
  TWordListLevel Levels[kWordListLevels];
};

struct TWordLevelOverride {
  std::optional<Integer> StartAt;
  std::optional<TWordListLevel> Level;
};

// A list as paragraphs name it: a definition with its overrides. Instances of one
// counter group count on together (DOCX's instances of one definition).
struct TWordListInstance {
  Integer Abstract = -1;
  TWordLevelOverride Overrides[kWordListLevels];
  Integer CounterGroup = -1;  // -1: the instance counts alone
};

class TWordDocModel {
 public:
  std::vector<TWordBodySection> Sections;
  std::vector<TWordParagraph> Paragraphs;
  std::vector<TWordHTMLParagraph> HTMLParagraphs;
  // The runs of all paragraphs, each paragraph's together, and their text: a
  // document is filled without an allocation per run.
  std::vector<TWordRun> Runs;
  String Chars;
  // The formattings paragraphs and runs name.
  std::vector<TWordParaProps> ParaFormats;
  std::vector<TWordRunProps> RunFormats;
  // By RunFormats index: the class of the character style of the formatting (DOCX:
  // a formatting per run element); empty or missing for none.
  std::vector<String> RunClasses;
  std::vector<TWordTable> Tables;
  std::vector<TWordField> Fields;
  std::vector<TWordNote> Notes;
  std::vector<TWordComment> Comments;
  std::vector<TWordBookmark> Bookmarks;
  std::vector<TWordControl> Controls;
  // The stories of text boxes, written after the comments (the HTML form: where the
  // drawing holding one writes it).
  std::vector<TWordBlocks> TextBoxes;
  std::vector<TWordHeaderFooter> HeadersFooters;
  std::vector<TWordAbstractList> AbstractLists;
  std::vector<TWordListInstance> Lists;

  // Runs are added to the paragraph being filled, whose runs are the last ones (a
  // paragraph is filled before the next one starts). Text goes on in the last run
  // when that is text of the same formatting.
  void AddText(TWordParagraph& APara, StringView AText, Integer AFormat = -1);
  // A run of another kind; a picture's or shape's HTML is its text.
  void AddMark(TWordParagraph& APara, TWordRunKind AKind, Integer AIndex = -1, StringView AText = StringView());
  StringView RunText(const TWordRun& ARun) const {
    return StringView(Chars).substr(size_t(ARun.TextStart), size_t(ARun.TextLength));
  }
  // Adders: each gives the new item's index.
  Integer AddParagraph(TWordParagraph&& APara);
  Integer AddTable(TWordTable&& ATable);
  Integer AddField(TWordField&& AField);
  Integer AddParaFormat(TWordParaProps&& AProps);
  Integer AddRunFormat(TWordRunProps&& AProps);
  // The section blocks go to (a new first one when there is none).
  TWordBodySection& CurrentSection();
  // The mark of the note: its own, else its number (from 1); empty out of range.
  String NoteMark(Integer ANote) const;
};

// The nine levels of the model's list instances, overrides applied: an instance
// without overrides refers to its definition's levels, one with overrides gets its
// own once (a writer asks per item, and a level is large to copy).
class TWordListLevels {
 public:
  explicit TWordListLevels(const TWordDocModel& AModel) : FModel(AModel) {}
  // The instance's levels; nullptr for an index out of range or without a definition.
  const TWordListLevel* Of(Integer AList);

 private:
  const TWordDocModel& FModel;
  std::unordered_map<Integer, std::array<TWordListLevel, kWordListLevels>> FOverridden;
};

// Numbers the list items as the document goes on: one counter per list instance or
// counter group.
class TWordListNumbers {
 public:
  explicit TWordListNumbers(const TWordDocModel& AModel) : FModel(AModel), FLevels(AModel) {}
  // The marker text of the next item of the list at the level ("4.", "a)", a bullet);
  // empty for none.
  String Next(const TWordListRef& ARef);
  // The number Next gave the last item of the list at the level.
  Integer Number(const TWordListRef& ARef) const;
  // The instance's levels (as TWordListLevels::Of).
  const TWordListLevel* LevelsOf(Integer AList) { return FLevels.Of(AList); }

 private:
  struct TEntry {
    bool Made = false;
    const TWordListLevel* Levels = nullptr;
    TWordListCounter Counter;
  };
  const TWordDocModel& FModel;
  TWordListLevels FLevels;
  std::unordered_map<Integer, TEntry> FGroupCounters;
  std::vector<TEntry> FListCounters;
};

// The HTML form's counting of every list item that has its form's data, in paragraph
// order (the model's paragraphs stand in document order): counted, with its number
// at its level and its label as TWordListNumbers gives them.
void WordNumberListItems(TWordDocModel& AModel);

class TFastString;
// Called with the text so far after each paragraph outside tables; false stops the
// writing.
using TWordTextProgress = std::function<bool(TFastString&)>;

// The document as plain text: a paragraph a line with its list marker and a tab
// before it, a table's cells separated by tabs and its rows ending the line, manual
// breaks as line ends, field results without their codes; the notes, comments and
// text boxes after the body.
String WordModelToText(const TWordDocModel& AModel, const TWordTextProgress& AProgress = nullptr);
// The same, added to AOut.
void WordModelToText(const TWordDocModel& AModel, TFastString& AOut, const TWordTextProgress& AProgress = nullptr);

class TStyleIndexer;
// The one HTML form of the Word readers: runs as spans (a span per formatting index, a run
// element of the document having one of its own) with the character style's class
// and the indexer's class of their font, size and colours; runs in a comment's range
// as abbr elements with the comment as their tip; the Symbol font mapped to Unicode;
// symbols, check boxes, tabs and breaks as the DOCX reader has always written them,
// markup runs (wrkHTML) as they stand;
// paragraphs as div elements of the class "docpara" (headings h1 to h6, list items li)
// with their style's class, inside the divs of their frame and border; list items in
// ol/ul containers of their level, a list ended by a paragraph of another list or of
// none showing the labels of its later items (as paragraphs) instead; tables with an
// id of their number, their column widths in pixels after the rows; sections as
// doc-section elements naming their running headers and footers, and each header or
// footer as a div, where the blocks place them (wbkSection, wbkPart); the notes
// after the body;
// links as a elements (a link's bookmarks and note marks as spans and plain marks,
// links do not nest); PAGE, NUMPAGES and DATE codes as placeholders; the text of
// PAGE, NUMPAGES and FORM fields left to those; content controls as sdt divs.
struct TWordHTMLForm {
  TStyleIndexer* Indexer = nullptr;
  TWordMarkerRules* Markers = nullptr;
  // The levels of a list instance as the reader holds them (LevelCount of them).
  std::function<const TWordListLevel*(Integer AList)> Levels;
  Integer LevelCount = kWordListLevels;
  // Check boxes as input elements rather than their characters.
  bool EditableFields = false;
  // A list that a paragraph of another list at another level ended goes on in a
  // container of its own, numbering on, rather than as labelled paragraphs (RTF,
  // whose writers give each level its own list).
  bool ResumeLists = false;
  // With ResumeLists: a list that another list's item at its own level ended goes on
  // too (DOC, whose writers give the items of many lists one list).
  bool ResumeAtLevel = false;
  // The lists a cell's items open end with the cell.
  bool ListsEndInCells = false;
  // Fields nest (an end ends the innermost open one, a link its own), and only PAGE
  // and NUMPAGES stand for their placeholders: a PAGEREF's or form field's result is
  // its text (DOC: the document holds no other).
  bool ResultFields = false;
  // What a DATE code without a stored result shows.
  String Today;
  // Writes the HTML of a drawing run that holds none (wrkShape; the reader's
  // drawing writes itself where the writer reaches it, not copied into the model).
  std::function<void(const TWordRun&, TFastString&)> Drawing;
};

// The HTML form's writer, fed run by run by the walk below: the state of the writing
// (open links, the current field and comment) goes on from one run to the next, and
// a run element (a group of runs of one formatting index) stays open until a run of
// another index comes or the group is ended.
class TWordHTMLWriter {
 public:
  TWordHTMLWriter(const TWordDocModel& AModel, const TWordHTMLForm& AForm) : FModel(AModel), FForm(AForm) {}
  void Run(const TWordRun& ARun, TFastString& AOut);
  // Closes the open run element.
  void EndGroup(TFastString& AOut);
  // Runs written inside a run (a text box's) group apart from those around them.
  void PushGroups() { FGroups.push_back(TGroup()); }
  void PopGroups(TFastString& AOut) {
    EndGroup(AOut);
    if (FGroups.size() > 1) FGroups.pop_back();
  }
  // The links open at the point of the writing (a note after the body starts
  // outside any).
  Integer& OpenLinks() { return FOpenLinks; }
  // A paragraph: the divs that open before it; then its list containers and start
  // tag; after its runs its end.
  void ParagraphGroups(const TWordParagraph& APara, TFastString& AOut);
  void ParagraphStart(const TWordParagraph& APara, TFastString& AOut);
  void ParagraphEnd(const TWordParagraph& APara, TFastString& AOut);
  // Closes the open lists (before a table, at the end of a part); their numbering
  // goes on in the next list of the same numbering.
  void CloseLists(TFastString& AOut);
  // A table: its start tag (the open lists end before it); its rows' and cells'
  // start and end tags around what their content writes; its column widths and end.
  void TableStart(const TWordTable& ATable, TFastString& AOut);
  void RowStart(const TWordRow& ARow, TFastString& AOut);
  void CellStart(const TWordTable& ATable, const TWordCell& ACell, TFastString& AOut);
  void CellEnd(TFastString& AOut) {
    if (FForm.ListsEndInCells) CloseLists(AOut);
    AOut.Add(u"</td>");
  }
  void RowEnd(TFastString& AOut) { AOut.Add(u"</tr>"); }
  void TableEnd(const TWordTable& ATable, TFastString& AOut);
  // The body's div (its end after the notes); a section's doc-section element with
  // its page size and margins in pixels and the names of its headers and footers; a
  // header's or footer's div; the notes' div after a rule, and each note's.
  void BodyStart(TFastString& AOut) { AOut.Add(u"<div class=\"docbody part\">\r\n"); }
  void BodyEnd(TFastString& AOut) { AOut.Add(u"</div>"); }
  void Section(const TWordBodySection& ASection, TFastString& AOut);
  void HeaderFooterStart(const TWordHeaderFooter& APart, TFastString& AOut);
  void HeaderFooterEnd(TFastString& AOut) { AOut.Add(u"</div>"); }
  void NotesStart(TFastString& AOut) { AOut.Add(u"<div class=\"docnotes\"><hr/>"); }
  void NoteStart(const TWordNote& ANote, TFastString& AOut);
  void NoteEnd(TFastString& AOut) { AOut.Add(u"</div>"); }
  void NotesEnd(TFastString& AOut) { AOut.Add(u"</div>"); }
  // The open lists of a part written inside another (a header) kept apart.
  void SwapLists(std::vector<TWordListRef>& AOther) { FLists.swap(AOther); }

 private:
  struct TGroup {
    Integer Format = -1;
    bool Comment = false, Span = false, Symbol = false;
  };
  const TWordDocModel& FModel;
  const TWordHTMLForm& FForm;
  std::vector<TGroup> FGroups{TGroup()};
  // By formatting index, what its run elements write, made when the first of them
  // is (the indexer's classes come in that order): the class and declarations.
  struct TGroupForm {
    bool Made = false, Symbol = false, Wrap = false;
    String Class{}, Style{};
  };
  std::vector<TGroupForm> FGroupForms;
  const TGroupForm& GroupForm(Integer AFormat);
  Integer FOpenLinks = 0;
  // The field whose code or result the runs are in (an end ends whatever field is
  // current); -1 for none. Suppressing: a PAGE, NUMPAGES or FORM field, whose
  // placeholder stands for its result.
  Integer FField = -1;
  bool FSuppressing = false;
  // ResultFields: the fields the current one stands in, with their suppressing.
  std::vector<std::pair<Integer, bool>> FOuterFields;
  // The fields whose start opened a link, and per open link element whether it did.
  std::vector<bool> FLinkOpened;
  std::vector<bool> FElementLinks;
  Integer FComment = -1;
  // The open list containers, the lists a paragraph of another list or of none
  // ended, and the tags of the paragraphs being written.
  std::vector<TWordListRef> FLists;
  std::vector<bool> FInterrupted;
  std::vector<String> FTags;
  // The class the cells of each table being written share (empty for none).
  std::vector<String> FCellClasses;
  const TWordListLevel* LevelsOf(Integer AList) const;
  const TWordHTMLParagraph& HTMLOf(const TWordParagraph& APara) const;
  bool Interrupted(Integer AList) const { return size_t(AList) < FInterrupted.size() && FInterrupted[size_t(AList)]; }
  void CloseList(TFastString& AOut);
  void InterruptLists(TFastString& AOut);
  void OpenGroup(Integer AFormat, TFastString& AOut);
  String OpenLink(const TWordField& AField);
  void CloseLink(TFastString& AOut);
};
// The rules the HTML form's markup relies on the style sheet for: live page numbers,
// links in the text's colour, lists without their own indent, paragraphs keeping
// their spaces and tabs, cells from the top.
String WordHTMLFormCSS();

// The HTML form's walk of a filled model: the body's div holding the sections'
// blocks (a section's start and its running headers and footers where the blocks
// place them, a paragraph's lead between its groups and its start tag), tables with
// the blocks among their rows, the lists closed before a table and at the end of a
// part (a header's apart from the body's), then the notes after a rule, starting
// outside any link. A drawing run's Drawing may write blocks of the model where it
// stands (a text box's) through Block: their runs are grouped apart from those
// around them.
class TWordHTMLWalk {
 public:
  TWordHTMLWalk(const TWordDocModel& AModel, const TWordHTMLForm& AForm) : FModel(AModel), FWriter(AModel, AForm) {}
  void Document(TFastString& AOut);
  void Blocks(const TWordBlocks& ABlocks, TFastString& AOut);
  void Block(const TWordBlock& ABlock, TFastString& AOut);
  // A story inside another (a header's, a text box's where its run stands): the
  // lists open around it are kept apart, its own closed at its end.
  void Story(const TWordBlocks& ABlocks, TFastString& AOut);

 private:
  const TWordDocModel& FModel;
  TWordHTMLWriter FWriter;
  // The paragraphs whose runs are being written (a text box's inside another's).
  Integer FDepth = 0;
  void Paragraph(const TWordParagraph& APara, TFastString& AOut);
  void Runs(const TWordParagraph& APara, TFastString& AOut);
  void Table(const TWordTable& ATable, TFastString& AOut);
  void Part(const TWordHeaderFooter& APart, TFastString& AOut);
  void Notes(TFastString& AOut);
};
// The whole model through the walk.
void WordModelToHTML(const TWordDocModel& AModel, const TWordHTMLForm& AForm, TFastString& AOut);
String WordModelToHTML(const TWordDocModel& AModel, const TWordHTMLForm& AForm);
