// The RTF reader's one pass: formatting states per group, the keyword table and its
// handlers, destinations, and the paragraphs' runs for the document model.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "convert/commandrec.h"
#include "convert/officedocument.h"
#include "convert/rtf/rtftokenizer.h"
#include "convert/wordmodel/worddocmodel.h"
#include "convert/wordmodel/wordprops.h"
#include "core/dictionaries.h"
#include "core/faststring.h"
#include "core/lists.h"
#include "css/stylesets.h"

class TRTFProcessor;
class TRTFDestination;

// A font name as CSS text between apostrophes: characters that would end the
// string, the declaration or the style block become "_".
String RTFFontNameToCSS(const String& AName);

// \box: the border words describe every side.
constexpr Integer kRTFAllSides = 4;

struct TRTFBorder {
  Integer Side = wsTop;  // the side the border words describe, or kRTFAllSides
  TWordBorder Sides[4];  // by TWordSide
};

// One cell of a row definition.
struct TRTFCellProp {
  Integer WidthType = 0;  // 2: fiftieths of a percent, 3: twips
  Double RightEdge = 0;   // pixels
  Integer RightTwips = 0;
  Double WidthValue = 0;
  bool VerticalMerge = false;
  TRTFBorder Border;
  TCSSStyleSet Style;
  std::optional<Cardinal> Shading;
};

class TRTFState : public TObject {
  VM_CLASS(TRTFState, TObject)
 public:
  TRTFDestination* Destination = nullptr;
  // The paragraph's and the run's formatting; ParaStyle holds what tables and breaks
  // add to the paragraph's CSS.
  TWordParaProps Para;
  TWordRunProps Run;
  TCSSStyleSet ParaStyle;
  Integer CodePage = 0;
  // The tokenizer's font when the state was made current; a group's end gives it
  // back together with the code page.
  TRTFFont* Font = nullptr;
  bool Deleted = false;
  bool ResetMark = false;
  TRTFBorder Border;
  bool InTable = false;
  bool CellEnd = false;
  bool RowEnd = false;
  bool LastRow = false;
  // The next cell's shading (\clcbpat, \clcfpat).
  std::optional<Cardinal> CellShading;
  Integer ListOverride = 0;
  Integer ListLevel = 0;
  Integer FallbackCount = 1;
  // 1 to 6 for a paragraph of the heading styles ("heading 1" ...), else 0.
  Integer Heading = 0;

  // Copies all but the reset mark, the border and the last-row mark.
  void Assign(const TRTFState& Source);
  // The paragraph's CSS: ParaStyle with the formatting written over it.
  TCSSStyleSet ParaCSS() const;
};

class TRTFStack {
 public:
  // Saves AState and puts a fresh copy of it in its place.
  void Push(std::unique_ptr<TRTFState>& AState);
  // Frees AState and moves the last saved state into it.
  void Pop(std::unique_ptr<TRTFState>& AState);
  Integer Count() const { return Integer(FItems.size()); }
  TRTFState* Top() const { return FItems.back().get(); }

 private:
  std::vector<std::unique_ptr<TRTFState>> FItems;
};

struct TRTFListLevel {
  Integer StartAt = 0;
  Integer NumberFormat = 0;  // Word number-format code
  Integer Justification = 0;
  Integer Follow = 0;
  Integer Picture = 0;
  // The number text: literal characters and 0 to 8 for the numbers of the levels.
  String Text;
  Integer Font = -1;
  bool NoRestart = false;
};

class TRTFListStyle : public TObject {
  VM_CLASS(TRTFListStyle, TObject)
 public:
  Integer ListId = 0;
  Integer TemplateId = 0;
  Integer StyleId = 0;
  bool Simple = false;
  std::vector<TRTFListLevel> Levels;
  // Level N, the last one past the end, the first one below 0; nil without levels.
  const TRTFListLevel* LevelAt(Integer N) const;
};

class TRTFListOverride : public TObject {
  VM_CLASS(TRTFListOverride, TObject)
 public:
  Integer Number = 0;
  TRTFListStyle* List = nullptr;  // nil when the list id was not declared
  // The start values the override gives its levels, in level order.
  std::vector<std::optional<Integer>> StartAt;
};

class TRTFListTable : public THtIdObjectDictionary {
  VM_CLASS(TRTFListTable, THtIdObjectDictionary)
 public:
  TRTFListTable() : THtIdObjectDictionary(32, true) {}
  TRTFListStyle* Find(Integer AId) const;
};

class TRTFListOverrideTable : public THtIdObjectDictionary {
  VM_CLASS(TRTFListOverrideTable, THtIdObjectDictionary)
 public:
  TRTFListOverrideTable() : THtIdObjectDictionary(16, true) {}
  TRTFListOverride* Find(Integer ANumber) const;
};

class TRTFPara : public TObject {
  VM_CLASS(TRTFPara, TObject)
 public:
  std::unique_ptr<TRTFState> State;  // nil while the paragraph is open
  // \pnlvlblt's bullet format (23) when the paragraph declared one, else -1.
  Integer BulletFormat = -1;
  bool RowHolder = false;
  bool LastRow = false;
  // In HTML: the runs of a text box that stands between the halves of the paragraph
  // it interrupted, which are no paragraph of their own (a list goes on around them).
  bool Box = false;
  std::vector<TRTFCellProp> Cells;  // of a row holder
  String RowAlign;
  // The destination whose list holds it.
  TRTFDestination* Owner = nullptr;
  // Its runs, whose text is the model's. Held here until the paragraph joins the
  // model: a note or text box read in the middle of it must not move them.
  std::vector<TWordRun> Runs;
  // Of them, the first ones that hold the marker the writer showed (\listtext).
  Integer MarkerRuns = 0;
};

class TRTFParaList : public THtObjectList {
  VM_CLASS(TRTFParaList, THtObjectList)
 public:
  TRTFParaList() : THtObjectList(true) {}
  TRTFPara* GetItem(Integer Index) const { return static_cast<TRTFPara*>(Items(Index)); }
};

class TRTFDestination : public TObject {
  VM_CLASS(TRTFDestination, TObject)
 public:
  explicit TRTFDestination(TRTFProcessor* AProcessor) : Processor(AProcessor) {}
  // Character text: into the processor's pending run.
  virtual void AddText(const String& AText);
  // Flushes the run and adds the markup to the current paragraph (for HTML only).
  virtual void AddHTML(const String& AHTML);
  // A group ends while the destination is current.
  virtual void EndGroup();
  virtual void AddPara(TRTFPara* APara);

  TRTFProcessor* Processor;
  TRTFParaList Paras;
};

class TRTFMainDestination : public TRTFDestination {
  VM_CLASS(TRTFMainDestination, TRTFDestination)
 public:
  using TRTFDestination::TRTFDestination;
};

// Document information: the texts of title, author and keywords.
class TRTFInfoDestination : public TRTFDestination {
  VM_CLASS(TRTFInfoDestination, TRTFDestination)
 public:
  using TRTFDestination::TRTFDestination;
  void AddText(const String& AText) override { Text += AText; }
  void EndGroup() override;
  String Text;
};

// Encapsulated HTML: text is markup, paragraphs join the body.
class TRTFHTMLDestination : public TRTFDestination {
  VM_CLASS(TRTFHTMLDestination, TRTFDestination)
 public:
  using TRTFDestination::TRTFDestination;
  void AddText(const String& AText) override;
  void AddPara(TRTFPara* APara) override;
};

// List marker text, which the lists make themselves.
class TRTFListDestination : public TRTFDestination {
  VM_CLASS(TRTFListDestination, TRTFDestination)
 public:
  using TRTFDestination::TRTFDestination;
  void AddText(const String& AText) override {}
};

// A shape's instructions: its text paragraphs become a text box at the group's end.
class TRTFShapeDestination : public TRTFDestination {
  VM_CLASS(TRTFShapeDestination, TRTFDestination)
 public:
  using TRTFDestination::TRTFDestination;
  void EndGroup() override;
};

// A field instruction's text.
class TRTFPlainDestination : public TRTFDestination {
  VM_CLASS(TRTFPlainDestination, TRTFDestination)
 public:
  using TRTFDestination::TRTFDestination;
  void AddText(const String& AText) override { Text += AText; }
  String Text;
};

class TRTFNoneDestination : public TRTFDestination {
  VM_CLASS(TRTFNoneDestination, TRTFDestination)
 public:
  using TRTFDestination::TRTFDestination;
  void AddText(const String& AText) override {}
  void AddHTML(const String& AHTML) override {}
};

class TRTFFontTable : public THtIdObjectDictionary {
  VM_CLASS(TRTFFontTable, THtIdObjectDictionary)
 public:
  TRTFFontTable() : THtIdObjectDictionary(32, true) {}
  TRTFFont* Find(Integer ANumber) const;
};

// The picture being read; lengths in twips, scales in percent, shape edges -1
// until known.
struct TRTFPicture {
  TBytes Data;
  String Extension;
  Int64 GoalWidth = 0, GoalHeight = 0, Width = 0, Height = 0;
  Int64 ScaleX = 0, ScaleY = 0;
  Int64 Left = -1, Top = -1, Right = -1, Bottom = -1;
  bool BehindDocument = false;
};

// A paragraph style's character formatting: its own words, and with those of the
// styles it is based on once resolved.
struct TRTFStyleRun {
  Integer BasedOn = -1;
  TWordRunProps Own;
  TWordRunProps Run{};
  bool Resolved = false;
  bool Visiting = false;
};

// Where a paragraph stands, for what the HTML writes of it: in a table cell; the
// divs of its border block that open before it and close after it (the HTML form's
// group bits 4 and 8), or its border words its own.
struct TRTFParaPlace {
  bool InCell = false;
  Integer Groups = 0;
  bool OwnBorder = false;
  // A note's mark the paragraph starts with.
  String NoteMark{};
};

class TRTFProcessor : public TObject {
  VM_CLASS(TRTFProcessor, TObject)
 public:
  using THandler = void (TRTFProcessor::*)();
  static constexpr Integer MaxGroupDepth = 1025;
  static constexpr Integer MaxTabStops = 64;
  static constexpr Integer MaxListLevel = 8;

  // The bytes stay the caller's; the document receives text-only mode and the
  // document information.
  TRTFProcessor(const TBytes& ABytes, THtOfficeDocument* ADocument);
  ~TRTFProcessor() override;

  void Process();
  // Returns at the end of the input or at the closing brace of the group it started
  // in, which stays the current token.
  void ProcessGroup();
  // The document model of what was read: the body, notes, comments and text boxes
  // (for HTML the running header and footer); call after Process.
  void FinishModel();

  void PushState();
  void PopState();
  // Steps over the group whose opening brace was read last, up to the token after
  // its closing brace; states and group names stay.
  void SkipGroup();
  void PushGroupName();
  void PopGroupName();
  // For a handler that read its group to the closing brace: consumes the brace,
  // pops what the group's opening pushed and reads the next token.
  void CloseGroup();

  void FlushRun();
  // Adds text to the current paragraph's runs in the model (the last one goes on
  // when it can).
  void AddModelText(StringView AText, Integer AFormat);
  void NewParagraph();
  TRTFPara* CurrentPara();
  void EndParagraph();
  // Changes the run's formatting: text so far goes out in the formatting it had.
  template <class F>
  void ChangeRun(F&& AChange) {
    TWordRunProps run = State->Run;
    AChange(run);
    if (run == State->Run) return;
    FlushRun();
    State->Run = std::move(run);
  }
  template <class F>
  void ChangePara(F&& AChange) {
    AChange(State->Para);
  }

  void SetCodePage(Integer ACodePage);
  Integer CurrentCodePage() const { return State->CodePage; }
  // 0 when the table has no row for the charset.
  static Integer CharsetToCodePage(Integer ACharset);
  // The current code page when the table has no row for the language.
  Integer LangToCodePage(Integer ALanguage) const;

  static void AddCommand(const String& AKeyword, THandler AHandler);
  static void BuildCommandTable();
  static TCommandRec* FindCommand(const String& AKeyword);
  void RunCommand(const TCommandRec* ARec);
  // Frees the process-wide keyword table.
  static void FreeCommandTable();

  const TRTFToken& Token() const { return Tokenizer->Token; }
  bool IsTextOnly() const { return Document && Document->TextOnly; }
  bool NextToken() { return Tokenizer->NextToken(); }

  THtOfficeDocument* Document;
  // The model the text goes to.
  std::unique_ptr<TWordDocModel> Model;
  // The model is filled for HTML (not text only): it takes the runs' and
  // paragraphs' formatting with what the HTML form writes of paragraphs and tables,
  // encapsulated HTML as markup, fields' codes, comment ranges, text boxes where
  // they stand, header, footer and the section; the writer's list numbers are left
  // out (the lists number their items).
  bool ModelHTML = false;
  // The model takes the runs' and paragraphs' formatting (property model) too,
  // which plain text does without.
  bool ModelFormatting = false;
  // The notes and comments whose group has not ended, innermost last.
  std::vector<TRTFDestination*> OpenNotes;
  std::unique_ptr<TRTFTokenizer> Tokenizer;
  // The pending run of character text; a plain string, since emptying it after
  // every span must keep its memory.
  String Run;
  std::unique_ptr<TRTFState> State;
  TRTFStack Stack;

  std::unique_ptr<TRTFMainDestination> MainDestination;
  std::unique_ptr<TRTFDestination> HeaderDestination;
  std::unique_ptr<TRTFDestination> FooterDestination;
  std::unique_ptr<TRTFInfoDestination> InfoDestination;
  std::unique_ptr<TRTFHTMLDestination> HTMLDestination;
  std::unique_ptr<TRTFListDestination> ListDestination;
  std::unique_ptr<TRTFShapeDestination> ShapeDestination;
  std::unique_ptr<TRTFNoneDestination> NoneDestination;
  TRTFDestination* Destination = nullptr;
  TRTFPara* Para = nullptr;
  // Encapsulated HTML was written as markup: the document's HTML is foreign.
  bool HasHTMLMarkup = false;

  String GroupNames[MaxGroupDepth];
  Integer GroupDepth = 0;
  String GroupName;

  TRTFFontTable Fonts;
  TRTFPicture Picture;
  // Pictures written as links rather than data; the document answers them by index.
  std::vector<TBytes> Pictures;
  // The number of the first of them: the document's pictures of earlier loads.
  Integer PictureBase = 0;
  // The handler being run was found at a group's opening brace (its state pushed).
  bool HandlerOpenedGroup = false;
  TRTFListTable Lists;
  TRTFListOverrideTable ListOverrides;
  // RGB entries; 0 for an empty one.
  std::vector<Integer> Colors;
  // "s1", "cs10", "ts11" … to the style's state.
  std::unordered_map<String, std::unique_ptr<TRTFState>> Styles;
  // The paragraph styles' character formatting by style number.
  std::unordered_map<Integer, TRTFStyleRun> StyleRuns;
  // The character formatting of paragraph style N through the styles it is based
  // on (each style resolved once); none for an unknown style.
  TWordRunProps StyleRun(Integer N);
  Integer DefaultCodePage = 0;
  Integer DefaultFont = 0;
  // The document's character defaults ({\*\defchp ...}); the default font and 12pt
  // fill what it leaves out.
  TWordRunProps DefaultRun;
  bool ResetMark = false;
  bool RowDefinition = false;
  TRTFPara* RowPara = nullptr;
  // Paragraph pointers saved across a nested group (a field instruction): a text
  // box ended inside that group frees its paragraphs and clears these when they
  // are among them.
  std::vector<TRTFPara**> HeldParas;
  Integer CellCount = 0;
  // The group began with "\\*" (the handler may skip what it does not fill).
  bool GroupStarred = false;
  bool FieldResultPending = false;
  Integer BulletFormat = -1;
  // The kind of the next tab stop (\tqr, \tqc, \tqdec).
  TWordTabKind TabKind = wtkLeft;
  TCSSStyleSet ShapeStyle;
  // The page background as "#rrggbb", empty when the file sets none.
  String Background;
  // The last shape picture was shown, so the plain copy after it is not.
  bool ShapePictureShown = false;
  // Page margins in pixels: top, right, bottom, left.
  Integer Margins[4] = {48, 48, 48, 48};

  // The formatting \plain returns to, which every paragraph element carries: a run
  // writes only the font and size that differ from it.
  const TWordRunProps& DocumentRun();

  // The style sheet: page margins, running header and footer, body font, page
  // number counters, text boxes and the paragraph defaults.
  String BuildCSS() const;

 private:
  friend class TRTFShapeDestination;
  friend class TRTFDestination;
  // The model's side: its run formats, open fields, notes and comments.
  struct TModelNote {
    std::unique_ptr<TRTFDestination> Destination;
    bool Endnote = false;
    bool Comment = false;
    String Author;
  };
  std::vector<TModelNote> FNotes;
  Integer FNoteCount = 0, FCommentCount = 0;
  // The last bookmark of each name, which its end closes.
  std::unordered_map<String, Integer> FBookmarks;
  // The fields whose start is written, by the depth of their group.
  std::vector<Integer> FOpenFields;
  // The formats used last, so that text switching between a few formattings adds
  // no format per run or paragraph.
  template <class T>
  struct TRecentFormats {
    static constexpr size_t Size = 8;
    T Items[Size];
    Integer Indexes[Size] = {-1, -1, -1, -1, -1, -1, -1, -1};
    size_t Next = 0, Last = 0;
    // The model's index of the format; AAdd adds one for a format not met lately.
    template <class F>
    Integer Get(const T& AValue, F&& AAdd) {
      if (Indexes[Last] >= 0 && Items[Last] == AValue) return Indexes[Last];
      for (size_t i = 0; i < Size; ++i)
        if (Indexes[i] >= 0 && Items[i] == AValue) return Indexes[Last = i];
      Last = Next;
      Next = (Next + 1) % Size;
      Items[Last] = AValue;
      return Indexes[Last] = AAdd(AValue);
    }
  };
  TRecentFormats<TWordRunProps> FModelRuns;
  TRecentFormats<TWordParaProps> FModelParas;
  Integer FListTextStart = -1;
  String FCommentAuthor;
  Integer ModelRunFormat();
  // Adds a run of another kind to the current paragraph (the text before it first).
 public:
  void AddModelMark(TWordRunKind AKind, Integer AIndex = -1, StringView AText = StringView());
 private:
  // Adds a run of another kind to the paragraph, its text to the model's.
  void AddRunTo(TRTFPara& APara, TWordRunKind AKind, Integer AIndex, StringView AText);
  // The field ends at the end of its group.
  void EndModelFields();
  // The model's list instances by override number (-1: none), and its list
  // definitions by the list they come from.
  std::unordered_map<Integer, Integer> FModelLists;
  std::unordered_map<const TRTFListStyle*, Integer> FModelAbstracts;
  // \footnote and \annotation: the text goes to a note or comment of its own.
  void DoFootnote();
  void DoNoteKind();
  void DoAnnotationAuthor();
  // \atrfstart and \atrfend: the text a comment is about.
  void DoCommentRange();
  std::unordered_map<String, Integer> FCommentRanges;
  Integer FPendingRanges = 0;
  // The text of the group the handler's word opened, trimmed; the group is closed.
  String ReadGroupText();
  void DoBookmark();
  void ListTextEnded();
  // Notes whose reference stands in one of the paragraphs (about to be freed) give
  // no paragraph back at their end.
  void ForgetNoteParas(const TRTFParaList& AParas);
  // The blocks of a destination's paragraphs, tables and lists resolved; the first
  // paragraph of a note starts with ANoteMark.
  TWordBlocks ModelBlocks(TRTFParaList& AParas, const String& ANoteMark = String());
  // The text of the blocks' paragraphs, a line each (a comment's tip).
  String ModelBlocksText(const TWordBlocks& ABlocks) const;
  Integer ModelParagraph(TRTFPara& APara, const TRTFParaPlace& APlace = TRTFParaPlace());
  // The HTML's data of the paragraph: its declarations, border block and blank mark.
  Integer ModelParagraphForm(const TRTFPara& APara, const TWordParagraph& AModelPara, const TRTFParaPlace& APlace);
  // The paragraphs' list numbers and labels, counted in the model's order once
  // every list is made.
  void ModelListNumbers();
  // The model's list instance of an override; -1 for none.
  Integer ModelList(Integer AOverride);
  // The one list of the paragraphs that declare a bullet (\pnlvlblt) without one.
  Integer ModelBulletList();
  Integer FBulletList = -1;
  // The shared HTML form entries of paragraphs that have nothing of their own
  // beside their formatting, by formatting, place in a cell, blank and groups.
  std::unordered_map<Integer, Integer> FParaForms;
  // A table's number, style, column widths (when the grid's are known) and its
  // cells' declarations.
  void ModelTableForm(TWordTable& ATable, bool AGridSet);
  Integer FTableCount = 0;
  void WriteTextBox();
  TWordRunProps FDocumentRun;
  bool FDocumentRunMade = false;
  // The default font or character formatting changed: the runs' styles are made
  // anew.
  void DefaultsChanged();
  void ReadFontEntry();
  void ReadStyle();
  void ReadListDefinition();
  void ReadListLevel(TRTFListStyle& AList);
  void ReadListOverride();
  // Steps to the first brace or control word after a table's own word.
  void SkipToTableEntries();
  // A header table's entries: AReadEntry reads each one from its opening brace; the
  // table's closing brace closes the group and drops the run its names left.
  void ReadTableEntries(void (TRTFProcessor::*AReadEntry)());
  // An entry's tokens up to its closing brace (consumed when AConsumeClose):
  // AOnToken sees the entry's own tokens; a nested group goes to AOnGroup, called
  // after its opening brace, or is skipped when AOnGroup answers False.
  template <class TOnToken, class TOnGroup>
  void ReadEntryTokens(bool AConsumeClose, TOnToken&& AOnToken, TOnGroup&& AOnGroup) {
    TRTFTokenizer& t = *Tokenizer;
    while (!t.AtEnd) {
      if (t.Token.Kind == rtkGroupOpen) {
        NextToken();
        if (!AOnGroup()) SkipGroup();
        continue;
      }
      if (t.Token.Kind == rtkGroupClose) {
        if (AConsumeClose) NextToken();
        return;
      }
      AOnToken(t.Token);
      NextToken();
    }
  }
  template <class TOnToken>
  void ReadEntryTokens(bool AConsumeClose, TOnToken&& AOnToken) {
    ReadEntryTokens(AConsumeClose, AOnToken, [] { return false; });
  }
  static bool ReadsOwnGroup(const TCommandRec* ARec);

  // Handlers.
  void DoCharWord();
  void DoFontSize();
  void DoColor();
  void DoHighlight();
  void DoSubSuper();
  void DoNoSubSuper();
  void DoUpDown();
  void DoFirstIndent();
  void DoSpacing();
  void DoLineSpacing();
  void DoTabStop();
  void DoParaBackground();
  void DoPageBreak();
  void DoBorderSide();
  void DoBorderStyle();
  void DoBorderColor();
  void DoBorderSpace();
  void DoLineMultiple();
  void DoTabKind();
  void DoParaToggle();
  void DoSpecialChar();
  void DoBullet();
  void DoLine();
  void DoObjectPlaceholder();
  void DoDeleted();
  void DoAlign();
  void DoPar();
  void DoMargin();
  void DoPaperSize();
  void DoTab();
  void DoPard();
  void DoPlain();
  void DoFont();
  void DoFontTable();
  void DoDefaultFont();
  void DoDefaultChar();
  void DoColorTable();
  void DoStyleSheet();
  void DoStyle();
  void DoFallbackCount();
  void DoAnsiCodePage();
  void DoLanguage();
  void DoInfo();
  void DoHeader();
  void DoFooter();
  void DoHTMLTag();
  void DoListText();
  void DoListTable();
  // The current row holder, made when there is none.
  TRTFPara* RowHolder();
  // The row holder's cell at the cell counter.
  TRTFCellProp& CellAt();
  void DoRowDefinition();
  void DoInTable();
  void DoCellEdge();
  void DoCellProperty();
  void DoCellBackground();
  void DoRowAlign();
  void DoCell();
  void DoRow();
  void DoLastRow();
  void DoFieldInstruction();
  void DoPicture();
  // Reads the picture or shape group of the current word into the picture record.
  void ReadPicture();
  void DoBackground();
  void ReadPictureGroup(bool AClosesState);
  void ReadPictureShape();
  void ReadPictureShapeProperty();
  // False when there was no picture to show or the converter could not read it.
  bool WritePicture();
  void DoAltPicture();
  void DoFieldResult();
  void DoShapeInstruction();
  void DoShapePosition();
  void DoShapeProperty();
  void WriteFieldInstruction(const String& AInstruction);
  void DoListOverrideTable();
  void DoListOverrideNumber();
  void DoListLevel();
  void DoSkipGroup();
  void DoListNumberText();
  void DoBulletLevel();
};
