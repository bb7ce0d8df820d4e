// The node tree of a WordprocessingML part: every element is made with the node
// class that the tag table names for its tag, and each class writes its element as
// plain text. The HTML comes from the Word document model, which the filler of
// docxhtmlmodel.h fills from the tree and whose HTML form's walk then writes; the
// nodes of drawings, pictures, formulas and charts write their own HTML where the
// walk reaches them, and the AsHTML of the other nodes (a text box's paragraphs)
// hands what the filling made of them to that walk.
#pragma once

#include "convert/officeutils.h"
#include "core/faststring.h"
#include "core/xmlnode.h"
#include "core/fontstyles.h"
#include "css/cssenums.h"
#include "css/stylesets.h"

#include <memory>
#include <unordered_map>
#include <vector>

class TDOCXDocument;
struct TWordBorder;
struct TWordParaProps;
struct TWordRunProps;

// The run and paragraph properties among the children of a property element into
// the formatting model (nested w:pPr always, nested w:rPr unless IsPara). Current,
// when given, is what the element's CSS adds to (a white shading replaces a colour
// only).
void DOCXReadProps(THtXMLNode* Container, TWordRunProps& Run, TWordParaProps& Para, TDOCXDocument* Document,
                   bool IsPara, const TCSSStyleSet* Current = nullptr);
TWordBorder DOCXReadBorder(THtXMLNode* Side);
// The stops of a w:tabs element, added to Para's.
void DOCXReadTabs(THtXMLNode* Tabs, TWordParaProps& Para);

// The walk of a node tree deeper than this raises EHtXML; parsed trees stay below
// it (the XML reader's own nesting limit is lower).
inline constexpr Integer kMaxDOCXWalkDepth = kMaxXMLNesting + 64;

// One level of a walk of the node tree on this thread; EHtXML past the limit.
struct TDOCXWalkGuard {
  TDOCXWalkGuard();
  ~TDOCXWalkGuard();
  TDOCXWalkGuard(const TDOCXWalkGuard&) = delete;
  TDOCXWalkGuard& operator=(const TDOCXWalkGuard&) = delete;
};

class TDOCXNode : public THtXMLNode {
  VM_CLASS(TDOCXNode, THtXMLNode)
 public:
  using THtXMLNode::Delete;

  virtual String GetStyleId() { return String(); }
  virtual void SetStyleId(const String& Value) {}
  // The TagObject of the topmost ancestor; nil when that is not a document.
  virtual TDOCXDocument* GetDocument();
  // The children's HTML in order.
  virtual void AsHTML(TFastString& Out);
  // The children's text in order.
  virtual void AsText(TFastString& Out);
  // Takes the node out of its parent and frees it.
  virtual void Delete();

  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;

  // CSS declarations of the children of a property element (w:pPr, w:rPr, w:tcPr
  // and the like) into Style; Document gives theme fonts (may be nil). IsPara
  // leaves out highlights and nested run properties (a paragraph's own w:pPr).
  static void ParseStyle(THtXMLNode* Container, TCSSStyleSet& Style, TDOCXDocument* Document, bool IsPara);
  // The sides of a border element; four equal sides become "border".
  static void ParseBorders(THtXMLNode* Borders, TCSSStyleSet& Style);
  // The border shorthand of one side element.
  static String BorderToCSS(THtXMLNode* Side);

  // The w:style element of GetStyleId in the document's styles part; a miss is
  // looked up again on the next call.
  THtXMLNode* StyleNode();
  bool InHeader() const { return HasAncestorTag(u"w:hdr"); }
  bool InFooter() const { return HasAncestorTag(u"w:ftr"); }

 protected:
  void ChildrenAsHTML(TFastString& Out);
  void ChildrenAsText(TFastString& Out);

 private:
  bool HasAncestorTag(StringView ATag) const;
  THtXMLNode* FStyleNode = nullptr;
};

// w:document and w:body of the main part: reading stops at the document's row and
// part limits.
class TDOCXRootNode : public TDOCXNode {
  VM_CLASS(TDOCXRootNode, TDOCXNode)
 public:
  void Parse(THtmlParser* P) override;

 protected:
  bool StopAfterChild(THtXMLNode* Child) override;

 private:
  Integer FRowLimit = 2147483647;
  Integer FPartLimit = 2147483647;
};

// w:t, w:tab, w:sym and the check boxes.
class TDOCXTNode : public TDOCXNode {
  VM_CLASS(TDOCXTNode, TDOCXNode)
 public:
  void AsHTML(TFastString& Out) override;
  // The text as it stands.
  void AsText(TFastString& Out) override;
};

// w:sectPr: counts the sections read so far.
class TDOCXSectionNode : public TDOCXNode {
  VM_CLASS(TDOCXSectionNode, TDOCXNode)
 public:
  // Describes this section itself rather than the next one (set only around the
  // first section's writing at the start of the body).
  bool SelfFlag = false;
  void Parse(THtmlParser* P) override;
  // The w:sectPr after this one in the document's section list; nil for the last.
  THtNode* NextSection();
  // The running headers and footers, then the doc-section element of the section
  // that starts here (this one with the self flag, else the next one).
  void AsHTML(TFastString& Out) override;
};

class TOORelations;

// w:headerReference and w:footerReference: the part they name as a running
// header or footer div.
class TDOCXHeaderFooterNode : public TDOCXNode {
  VM_CLASS(TDOCXHeaderFooterNode, TDOCXNode)
 public:
  TDOCXHeaderFooterNode();
  ~TDOCXHeaderFooterNode() override;
  Integer SectionNumber = 0;

  void AsHTML(TFastString& Out) override;
  bool IsHeader() const { return Tag() == u"w:headerReference"; }
  uint8_t PageType() const;  // THtHeaderFooterPageType
  String FileName();
  String RelsFileName();
  // The part's tree, loaded on first use.
  TDOCXNode* Content();
  // The part's relationships, loaded (or made empty and catalogued) on first use.
  TOORelations* Relations();
  // Marks the part and its relationships changed, drops the relationship, and
  // frees the node.
  void Delete() override;
  // The part's relationships when loaded; nil before.
  TOORelations* OwnRelations() const { return FRelations.get(); }
  std::unique_ptr<TOORelations>& RelationsSlot() { return FRelations; }

 private:
  THtXMLNode* Relationship();
  std::unique_ptr<THtXMLNode> FContent;
  std::unique_ptr<TOORelations> FRelations;
};

// w:object: an embedded object, drawn by the document's VML picture converter; its
// children are not written.
class TDOCXShapeNode : public TDOCXNode {
  VM_CLASS(TDOCXShapeNode, TDOCXNode)
 public:
  void AsHTML(TFastString& Out) override;
};

// w:hyperlink: a link to a bookmark of the document.
class TDOCXHyperlinkNode : public TDOCXNode {
  VM_CLASS(TDOCXHyperlinkNode, TDOCXNode)
 public:
  void AsHTML(TFastString& Out) override;
};

// w:textInput: the field's default text.
class TDOCXTextInputNode : public TDOCXNode {
  VM_CLASS(TDOCXTextInputNode, TDOCXNode)
 public:
  void AsHTML(TFastString& Out) override;
};

// w:fldChar: a begin character becomes the document's current field while the
// part is read, so that the instruction text reaches it.
class TDOCXFieldNode : public TDOCXNode {
  VM_CLASS(TDOCXFieldNode, TDOCXNode)
 public:
  void Parse(THtmlParser* P) override;
  void AsHTML(TFastString& Out) override;
};

// w:instrText: its text joins the content of the current field.
class TDOCXInstrNode : public TDOCXTNode {
  VM_CLASS(TDOCXInstrNode, TDOCXTNode)
 public:
  void Parse(THtmlParser* P) override;
  void AsHTML(TFastString& Out) override;
};

class TDOCXPNode;

// w:r.
class TDOCXRNode : public TDOCXNode {
  VM_CLASS(TDOCXRNode, TDOCXNode)
 public:
  TCSSStyleSet RunStyle;
  // The run's font is Symbol: its text is written through the Symbol map.
  bool SymbolFont = false;

  void AsHTML(TFastString& Out) override;
  // The w:pict, else the w:drawing child; nil without either.
  THtXMLNode* HasGraphic() const;

  // ---- Reading and editing the run's properties ----
  // The w:rPr child, made first when missing.
  THtXMLNode* Props();
  // The paragraph around the run; EHtOfficeException without one.
  TDOCXPNode* Para() const;
  THtXMLNode* AddLineBreak();
  // The style's, then the own properties into RunStyle.
  void CalcRunStyle();
  String GetFontFamily();
  Cardinal GetTextColor();
  Cardinal GetBackgroundColor();
  // Points: the run's, its style's, else its paragraph's mark size.
  Single GetFontSize();
  THtFontStyles GetFontStyles();
  void SetTextColor(Cardinal Color);
  void SetBackgroundColor(Cardinal Color);
  void SetFontFamily(const String& Name);
  void SetFontSize(Single Points);
  void SetFontStyles(THtFontStyles Styles);
  void SetVerticalAlign(TVAlign Align);
  // Writes what differs of the computed style of an HTML span into the run.
  void ApplyHTMLSpanStyle(class TBaseElementStyle* Source);
  // w:rPr/w:rStyle/@w:val.
  String GetStyleId() override;
  void SetStyleId(const String& Value) override;
  // The run is hidden in the web view (w:rPr/w:webHidden).
  bool WebHidden() const { return NodebyName(u"w:rPr/w:webHidden") != nullptr; }
  // CR LF for a break inside w:t, else the text of w:t.
  String PlainText() const;
};

// w:p.
class TDOCXNumbering;

class TDOCXPNode : public TDOCXNode {
  VM_CLASS(TDOCXPNode, TDOCXNode)
 public:
  void AsHTML(TFastString& Out) override;
  // The children's text, then CR LF.
  void AsText(TFastString& Out) override;
  // 1 to 6 for a paragraph of a heading style, else 0.
  Integer HeadingLevel();
  // True unless the first run below the paragraph has children.
  bool IsEmpty() const;
  // A w:numPr of the paragraph, else of its style, with a level the lists hold.
  bool IsNumbered();
  Integer NumId();
  Integer ListLevel();
  TDOCXNumbering* Numbering();
  THtXMLNode* ListProps();
  // The w:pPr child, made first when missing.
  THtXMLNode* Props();
  bool HasBorder();
  String BorderCSS();
  static bool SameBorders(TDOCXPNode* A, TDOCXPNode* B);
  THtXMLNode* FrameProps();
  bool ContextualSpacing();
  // Rebuilds the tab stops from the paragraph and its styles; sets tab-stops.
  void CalcTabStops(TCSSStyleSet& Style);
  // Pixels from the left indent to the Index-th own tab stop (48 px steps past
  // the last one).
  Integer TabOffset(Integer Index);
  struct TMargins {
    Single Left = 0, Top = 0, Right = 0, Bottom = 0;
  };
  // Indents and spacing in pixels; strict integer reads.
  TMargins GetMargins();
  // The paragraph mark's size in points (10 without one).
  Single GetFontSize();
  // A new run with empty properties at the end.
  TDOCXRNode* AddSpan();
  THtXMLNode* AddLineBreak(bool ColumnBreak);
  // w:pPr/w:pStyle/@w:val.
  String GetStyleId() override;
  void SetStyleId(const String& Value) override;
  // The plain text of every run below the paragraph, joined.
  String PlainText() const;
};

// w:sdt: its content in a div.
class TDOCXSDTNode : public TDOCXNode {
  VM_CLASS(TDOCXSDTNode, TDOCXNode)
 public:
  void AsHTML(TFastString& Out) override;
};

// w:br and w:cr.
class TDOCXBrNode : public TDOCXNode {
  VM_CLASS(TDOCXBrNode, TDOCXNode)
 public:
  void AsHTML(TFastString& Out) override;
  // A line break as CR LF.
  void AsText(TFastString& Out) override;
};

class TDOCXTableCellNode;

// w:tbl: an HTML table with the column widths after the rows.
class TDOCXTableNode : public TDOCXNode {
  VM_CLASS(TDOCXTableNode, TDOCXNode)
 public:
  void AsHTML(TFastString& Out) override;
  // w:tblPr/w:tblStyle/@w:val.
  String GetStyleId() override;
  void SetStyleId(const String& Value) override;
  // The table's own element at Path, else its style's, else that style's base's.
  THtXMLNode* FindProperty(StringView Path);
  // "50%;", "36pt;" or empty.
  String TableWidth();
  Single Indent();
  Single CellMarginTop() { return CellMargin(u"w:tblPr/w:tblCellMar/w:top"); }
  Single CellMarginLeft() { return CellMargin(u"w:tblPr/w:tblCellMar/w:left"); }
  Single CellMarginRight() { return CellMargin(u"w:tblPr/w:tblCellMar/w:right"); }
  Single CellMarginBottom() { return CellMargin(u"w:tblPr/w:tblCellMar/w:bottom"); }
  Integer GridColumnCount() const;
  THtXMLNode* GridColumn(Integer Index) const;
  bool UseHBand() const { return !LookFlagSet(u"w:noHBand"); }
  bool UseVBand() const { return !LookFlagSet(u"w:noVBand"); }
  void AddColumn(Single Width);
  class TDOCXTableRowNode* AddRow();
  // The rows a cell starting a vertical merge spans (1 for any other cell). All
  // spans of the table come from one pass over its rows, made on first use.
  Integer RowSpanOf(const TDOCXTableCellNode* Cell);
  // The spans are made again on next use (the rows may have changed).
  void ResetRowSpans();


 private:
  Single CellMargin(StringView Path);
  bool LookFlagSet(StringView Attr) const;
  void BuildRowSpans();
  std::unordered_map<const TDOCXTableCellNode*, Integer> FRowSpans;
  bool FRowSpansBuilt = false;
};

// w:tr.
class TDOCXTableRowNode : public TDOCXNode {
  VM_CLASS(TDOCXTableRowNode, TDOCXNode)
 public:
  // "20px" from w:trHeight, or empty.
  String Height();
  // The row's index among the table's rows.
  Integer Row() const;
  Integer SkippedColumns() const;
  // The cell at the grid column; nil before the row's first cell or without cells.
  TDOCXTableCellNode* CellAt(Integer Column) const;
  TDOCXTableCellNode* AddCell();
};

// w:tc.
class TDOCXTableCellNode : public TDOCXNode {
  VM_CLASS(TDOCXTableCellNode, TDOCXNode)
 public:
  // The w:tcPr child, made first when missing.
  THtXMLNode* Props();
  // EConvertError for a w:gridSpan without a number.
  Integer GridSpan() const;
  // The grid column of the cell in its row, without the row's w:gridBefore.
  Integer Column() const;
  bool VMerged() const;
  bool VMergeRestart() const;
  void SetShading(Cardinal Color);
  struct TCellMargins {
    Single Start = 0, Top = 0, End = 0, Bottom = 0;
  };
  void SetMargins(const TCellMargins& Margins);
  void SetVerticalAlign(TVAlign Align);
  // Writes the borders, shading, alignment and margins of an HTML cell's computed
  // style into the cell's properties.
  void ApplyHTMLCellStyle(class TBaseElementStyle* Source);
};

// The border value of a line style.
String LineStyleToDOCXBorder(TLineStyle Style);

// A new child of the tag's node class, appended (At < 0) or inserted at At.
THtXMLNode* DOCXNewChild(THtXMLNode* Parent, const String& Tag, Integer At);

// w:commentRangeStart and w:commentRangeEnd: the comment text that the runs in the
// range carry.
// w:footnoteReference and w:endnoteReference: the note's mark, linked to its text
// after the body; w:footnoteRef and w:endnoteRef: the mark at the head of the note.
class TDOCXNoteRefNode : public TDOCXNode {
  VM_CLASS(TDOCXNoteRefNode, TDOCXNode)
 public:
  void AsHTML(TFastString& Out) override;
  void AsText(TFastString& Out) override;
};

class TDOCXCommentNode : public TDOCXNode {
  VM_CLASS(TDOCXCommentNode, TDOCXNode)
 public:
  String GetCommentId() const { return Attr(u"w:id"); }
  // The text of the comment of that id in the comments part; empty when none.
  String Text();
  void AsHTML(TFastString& Out) override;
};

// Office Math elements as their MathML counterparts.
#define VM_DOCX_MATH_NODE(Name)             \
  class Name : public TDOCXNode {           \
    VM_CLASS(Name, TDOCXNode)               \
   public:                                  \
    void AsHTML(TFastString& Out) override; \
  };
VM_DOCX_MATH_NODE(TDOCXMathNode)
VM_DOCX_MATH_NODE(TDOCXMSsubNode)
VM_DOCX_MATH_NODE(TDOCXMSsupNode)
VM_DOCX_MATH_NODE(TDOCXMFNode)
VM_DOCX_MATH_NODE(TDOCXMSubNode)
VM_DOCX_MATH_NODE(TDOCXMENode)
VM_DOCX_MATH_NODE(TDOCXMRowNode)
VM_DOCX_MATH_NODE(TDOCXMRNode)
VM_DOCX_MATH_NODE(TDOCXMTNode)
// Radicals, n-ary operators, delimiters, sub-superscripts and matrices, by tag.
VM_DOCX_MATH_NODE(TDOCXMStructNode)
#undef VM_DOCX_MATH_NODE

// c:chart: the chart part it names, at a fixed 640 x 480.
class TDOCXChartNode : public TDOCXNode {
  VM_CLASS(TDOCXChartNode, TDOCXNode)
 public:
  void AsHTML(TFastString& Out) override;
};

// Calls Fn for every descendant of Node with the tag, in depth-first order; Fn
// returns false to stop.
template <class F>
void ForEachDOCXDescendant(const THtNode* Node, StringView ATag, F&& Fn) {
  const THtNode* n = Node;
  for (;;) {
    if (n->GetCount() > 0) {
      n = n->GetNode(0);
    } else {
      while (n != Node && !n->NextSibling()) n = n->Parent();
      if (n == Node) return;
      n = n->NextSibling();
    }
    if (n->Tag() == ATag && !Fn(const_cast<THtNode*>(n))) return;
  }
}

// The sibling written just before Node when the child walk writes Node, else
// Node's previous sibling (a search of the parent's list).
THtNode* DOCXPreviousSibling(const THtNode* Node);
// A walk other than the child walk tells the node it writes and the one before.
void DOCXWalkAt(const THtNode* Node, THtNode* Previous);

// The class of a style: "s_" and the id with every character other than ASCII
// letters, digits, "-", "_" and non-ASCII letters turned into "_" (so "My Style"
// is "s_My_Style"); the same name in the sheet and in class attributes.
String DOCXStyleClass(const String& StyleId);
// Each character through the Symbol font's map.
String SymbolText(const String& Text);
// True for a w:val that switches a property off ("0", "none", "false", "off").
bool DOCXValueIsOff(const String& Value);

// Builds the process-wide tag table; a second call does nothing.
void RegisterDOCXNodeClasses();
// Frees the table (start-up's counterpart).
void FreeDOCXNodeClasses();
// The class of a tag: ASCII letters lower-cased, then an exact lookup; TDOCXNode
// for tags the table does not know, for text, and before the table is built.
THtNodeClass DOCXNodeClass(const String& ATag);
