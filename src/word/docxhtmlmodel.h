// The DOCX reader's HTML through the Word document model: the body's sections,
// paragraphs, runs, fields, links, notes, comments, bookmarks, content controls,
// lists, tables, headers and footers are filled into the model first (the reader's
// numbering is consulted in document order, as the list numbers need), then the
// HTML form's walk writes it. Drawings, pictures, formulas and charts go in as runs
// that their nodes write where the walk reaches them; the model's content they
// hold (a text box's paragraphs) is filled where they stand, and written by the
// walk where their HTML reaches it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "convert/wordmodel/worddocmodel.h"
#include "core/faststring.h"

class TDOCXDocument;
class TDOCXHeaderFooterNode;
class TDOCXNode;
class TDOCXNumbering;
class TDOCXPNode;
class TDOCXSectionNode;
class TDOCXTableCellNode;
class TDOCXTableNode;
class TDOCXTableRowNode;
class THtNode;
class THtXMLNode;
class TOORelations;

class TDOCXHTMLFiller {
 public:
  explicit TDOCXHTMLFiller(TDOCXDocument& ADocument);
  ~TDOCXHTMLFiller();
  // Fills the model with the body of the main part (up to ALimit of its children)
  // with its sections' starts, then with the notes; then writes it.
  void Body(THtXMLNode* AMain, Int64 ALimit, TFastString& AOut);
  // Fills the model with a note's text, by its reference's kind (0 footnote) and id,
  // its part's relationships standing in for the main ones; a note whose text the
  // document lacks is marked so.
  void Note(Integer AKind, const String& AId, TDOCXNode* ANote, std::unique_ptr<TOORelations>& ARelations);
  void MissingNote(Integer AKind, const String& AId);
  // A node of the model's content that a drawing's HTML reaches (a paragraph of its
  // text box, a run of its text): what the filling made of it, written by the walk.
  void Placed(TDOCXNode* ANode, TFastString& AOut);
  const TWordDocModel& Model() const { return FModel; }

 private:
  // What the rows and cells of a table being filled ask of it, looked up once.
  struct TTableWalk {
    TDOCXTableNode* Table = nullptr;
    Integer Index = 0;  // the model's table
    Integer GridColumns = 0;
    THtXMLNode* Style = nullptr;
    bool HBand = true, VBand = true;
    Integer Row = 0;  // the row being filled, among the table's own rows
  };
  // The story blocks go to: a body section, a cell, a header or footer, a note, a
  // text box, the rows of a table (B -1) or the cells of its row B, or a list of
  // blocks being gathered (a section's start).
  enum TStoryKind : uint8_t { skBody, skCell, skPart, skNote, skTextBox, skBetween, skGather };
  struct TStory {
    TStoryKind Kind = skBody;
    Integer A = -1, B = -1, C = -1;
    TWordBlocks* Gathered = nullptr;
  };
  std::vector<TStory> FStories;
  TStory Story();
  void AddBlock(const TStory& AStory, TWordBlockKind AKind, Integer AIndex);
  // Stories entered and left on the way out, also when filling fails.
  struct TStoryScope {
    TDOCXHTMLFiller& Filler;
    TStoryScope(TDOCXHTMLFiller& AFiller, const TStory& AStory) : Filler(AFiller) { Filler.FStories.push_back(AStory); }
    ~TStoryScope() { Filler.FStories.pop_back(); }
  };
  TDOCXDocument& FDocument;
  TWordDocModel FModel;
  TWordHTMLForm FForm;
  // The walk writing the model; none while filling.
  TWordHTMLWalk* FWalk = nullptr;
  void Write(const std::function<void(TWordHTMLWalk&)>& AWrite);
  // The paragraphs being filled, innermost last, and by depth the runs each has so
  // far (a paragraph filled inside another would otherwise move the outer one's
  // runs after its own each time: a body inside one content control).
  std::vector<Integer> FFrames;
  std::vector<std::vector<TWordRun>> FFrameRuns;
  // The formatting index of the run element being filled; -1 outside one.
  Integer FFormat = -1;
  std::unordered_map<String, Integer> FComments, FNotes;
  // The nodes that write themselves (drawings, formulas, charts, blocks inside a
  // paragraph's content), by the index of their wrkShape run, with what their HTML
  // reads of the reading's state where they stand: the section, and the slot whose
  // relationships stand in for the main ones (a header's, a note's; none).
  struct TDrawing {
    TDOCXNode* Node = nullptr;
    THtXMLNode* Section = nullptr;
    std::unique_ptr<TOORelations>* Relations = nullptr;
  };
  std::vector<TDrawing> FDrawings;
  // The slot whose relationships stand in for the main ones now (a header's or a
  // note's being filled or written); none for the main ones.
  std::unique_ptr<TOORelations>* FRelations = nullptr;
  // The slots a header without relationships and a note part without them put in
  // place of the main ones.
  std::unique_ptr<TOORelations> FEmptyRelations, FNoRelations;
  void WriteDrawing(Integer AIndex, TFastString& AOut);
  // By node a drawing's HTML reaches: what the filling made of it each time, as a
  // stretch of a text box's blocks, and how many of them the walk has written.
  struct TPlaced {
    std::vector<std::array<Integer, 3>> Made;  // text box, first block, count
    size_t Written = 0;
  };
  std::unordered_map<const THtNode*, TPlaced> FPlaced;
  // The model's lists by the numbering they are (whose levels the form reads).
  std::vector<TDOCXNumbering*> FNumberings;
  std::unordered_map<const TDOCXNumbering*, Integer> FListIndex;
  Integer ListOf(TDOCXNumbering* ANumbering);

  // The node (AFirst < 0) or its children from AFirst on, as the runs of the model's
  // paragraph APara (a new one for -1); the paragraph.
  Integer Fill(TDOCXNode* ANode, Integer AFirst, Integer APara = -1);
  TWordRun& Add(TWordRunKind AKind, Integer AIndex = -1, StringView AText = StringView());
  void Node(THtNode* ANode);
  // The blocks: a paragraph, a table, a section element (its running parts and the
  // start of the section it describes, its own at the start of the body, else the
  // next one's; gathered, for the caller to place), a header or footer, content
  // standing among blocks (as a paragraph's runs). Each but the section's adds itself
  // to the story.
  Integer Paragraph(TDOCXPNode* AParagraph);
  Integer Table(TDOCXTableNode* ATable);
  TWordBlocks Section(TDOCXSectionNode* ASection);
  void HeaderFooter(TDOCXHeaderFooterNode* APart);
  Integer Inline(TDOCXNode* ANode);
  // A node among blocks (a body's, a cell's): paragraphs and tables, rows and cells
  // of the table being filled, the rest as inline content.
  void Block(THtNode* ANode);
  void Blocks(THtNode* AParent);
  void Row(TTableWalk& AWalk, TDOCXTableRowNode* ARow);
  void Cell(TTableWalk& AWalk, Integer ARow, Integer AColumn, bool AInRow, TDOCXTableCellNode* ACell,
            THtNode* APrevious);
  std::vector<TTableWalk*> FTables;
  void Children(THtNode* ANode);
  void Run(TDOCXNode* ARun);
  Integer Comment(TDOCXNode* ANode);
  // What a self-writing node's HTML reaches of the model's content, filled into the
  // text box story being filled and kept by node.
  void Reach(TDOCXNode* ANode);
  void Descend(TDOCXNode* ANode);
};

// A node of the model's content as HTML, through the document's filler.
void DOCXInlineAsHTML(TDOCXNode* ANode, TFastString& AOut);
