// The DOCX reader's HTML through the Word document model: the body's sections,
// paragraphs, runs, fields, links, notes, comments, bookmarks, content controls,
// lists, tables, headers and footers go into the model, whose DOCX form writes each
// as it is filled (the reader's numbering and style sheet are consulted in document
// order, as the form's classes and counters need). Drawings, pictures, formulas and
// charts go in as runs that their nodes write where the form reaches them.
#pragma once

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

class TDOCXHTMLFiller {
 public:
  explicit TDOCXHTMLFiller(TDOCXDocument& ADocument);
  // A paragraph with its frame and border groups, list containers and section end.
  void Paragraph(TDOCXPNode* AParagraph, TFastString& AOut);
  // A table: rows, cells (spans, banding, own properties) and their content.
  void Table(TDOCXTableNode* ATable, TFastString& AOut);
  // A section element: its headers and footers, then the start of the section it
  // describes (its own at the start of the body, else the next one).
  void Section(TDOCXSectionNode* ASection, TFastString& AOut);
  void HeaderFooter(TDOCXHeaderFooterNode* APart, TFastString& AOut);
  // A note's text after the body, by its reference's kind (0 footnote) and id.
  void Note(Integer AKind, const String& AId, TDOCXNode* ANote, TFastString& AOut);
  // The body of the main part (up to ALimit of its children) with its first
  // section's start, then the notes.
  void Body(THtXMLNode* AMain, Int64 ALimit, TFastString& AOut);
  // One node of paragraph content met outside a paragraph's own walk (a bookmark
  // between paragraphs, a run a drawing's text holds).
  void Inline(TDOCXNode* ANode, TFastString& AOut);
  const TWordDocModel& Model() const { return FModel; }
  TWordDOCXWriter& Writer() { return FWriter; }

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
  struct TFrame {
    Integer Para = -1;
    TFastString* Out = nullptr;
  };
  // The story blocks go to: a body section, a cell, a header or footer, a note or a
  // text box (made with its first block).
  enum TStoryKind : uint8_t { skBody, skCell, skPart, skNote, skTextBox };
  struct TStory {
    TStoryKind Kind = skBody;
    Integer A = -1, B = -1, C = -1;
  };
  std::vector<TStory> FStories;
  // The story the next block goes to, made concrete (the body's current section, a
  // text box made).
  TStory Story();
  void AddBlock(const TStory& AStory, TWordBlockKind AKind, Integer AIndex);
  // Stories entered and left on the way out, also when writing fails.
  struct TStoryScope {
    TDOCXHTMLFiller& Filler;
    TStoryScope(TDOCXHTMLFiller& AFiller, const TStory& AStory) : Filler(AFiller) { Filler.FStories.push_back(AStory); }
    ~TStoryScope() { Filler.FStories.pop_back(); }
  };
  TDOCXDocument& FDocument;
  TWordDocModel FModel;
  TWordDOCXForm FForm;
  TWordDOCXWriter FWriter;
  std::vector<TFrame> FFrames;
  // The formatting index of the run element being filled; -1 outside one.
  Integer FFormat = -1;
  std::unordered_map<String, Integer> FComments, FNotes;
  // The nodes that write themselves (drawings, formulas, charts), by the index of
  // their wrkShape run.
  std::vector<TDOCXNode*> FDrawings;
  // The model's lists by the numbering they are (whose levels the form reads).
  std::vector<TDOCXNumbering*> FNumberings;
  std::unordered_map<const TDOCXNumbering*, Integer> FListIndex;
  Integer ListOf(TDOCXNumbering* ANumbering);

  // The node (AFirst < 0) or its children from AFirst on, written to AOut: the runs
  // of the model's paragraph APara (a new one for -1).
  void Fill(TDOCXNode* ANode, Integer AFirst, TFastString& AOut, Integer APara = -1);
  void Begin(TFastString& AOut, Integer APara);
  void End();
  TWordRun& Add(TWordRunKind AKind, Integer AIndex = -1, StringView AText = StringView());
  void Node(THtNode* ANode);
  // A node among blocks (a body's, a cell's): paragraphs and tables, rows and cells
  // of the table being filled, the rest as inline content.
  void Block(THtNode* ANode, TFastString& AOut);
  void Blocks(THtNode* AParent, TFastString& AOut);
  void Row(TTableWalk& AWalk, TDOCXTableRowNode* ARow, TFastString& AOut);
  void Cell(TTableWalk& AWalk, Integer ARow, Integer AColumn, bool AInRow, TDOCXTableCellNode* ACell,
            THtNode* APrevious, TFastString& AOut);
  std::vector<TTableWalk*> FTables;
  void Children(THtNode* ANode);
  void Run(TDOCXNode* ARun);
  Integer Comment(TDOCXNode* ANode);
};

// A node of paragraph content as HTML, through the document's filler.
void DOCXInlineAsHTML(TDOCXNode* ANode, TFastString& AOut);
