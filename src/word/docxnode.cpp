/*
 * Maps DOCX tags to node classes and gives those nodes their shared behaviour: walking children to
 * HTML or text, finding the owning document, resolving styles and reading plain text. The tag
 * table has to be registered before parsing, since DOCXNodeClass otherwise yields plain nodes.
 * While parsing, sections and fields leave their state on the document, which the root node
 * consults to stop early. While writing, per-thread variables hold the nesting depth and the last
 * sibling passed, so that deep trees fail with an exception and sibling lookups stay cheap.
 */
#include "word/docxnode.h"

#include "core/elementclasses.h"
#include "word/docxdocument.h"
#include "word/docxdrawing.h"

VM_IMPLEMENT_CLASS(TDOCXNode)
VM_IMPLEMENT_CLASS(TDOCXRootNode)
VM_IMPLEMENT_CLASS(TDOCXTNode)
VM_IMPLEMENT_CLASS(TDOCXSectionNode)
VM_IMPLEMENT_CLASS(TDOCXFieldNode)
VM_IMPLEMENT_CLASS(TDOCXInstrNode)
VM_IMPLEMENT_CLASS(TDOCXPNode)
VM_IMPLEMENT_CLASS(TDOCXRNode)
VM_IMPLEMENT_CLASS(TDOCXSDTNode)
VM_IMPLEMENT_CLASS(TDOCXBrNode)
VM_IMPLEMENT_CLASS(TDOCXTableNode)
VM_IMPLEMENT_CLASS(TDOCXTableRowNode)
VM_IMPLEMENT_CLASS(TDOCXTableCellNode)
VM_IMPLEMENT_CLASS(TDOCXShapeNode)
VM_IMPLEMENT_CLASS(TDOCXHeaderFooterNode)
VM_IMPLEMENT_CLASS(TDOCXHyperlinkNode)
VM_IMPLEMENT_CLASS(TDOCXTextInputNode)
VM_IMPLEMENT_CLASS(TDOCXCommentNode)
VM_IMPLEMENT_CLASS(TDOCXNoteRefNode)
VM_IMPLEMENT_CLASS(TDOCXMStructNode)
VM_IMPLEMENT_CLASS(TDOCXMathNode)
VM_IMPLEMENT_CLASS(TDOCXMSsubNode)
VM_IMPLEMENT_CLASS(TDOCXMSubNode)
VM_IMPLEMENT_CLASS(TDOCXMENode)
VM_IMPLEMENT_CLASS(TDOCXMRowNode)
VM_IMPLEMENT_CLASS(TDOCXMTNode)
VM_IMPLEMENT_CLASS(TDOCXMRNode)
VM_IMPLEMENT_CLASS(TDOCXMFNode)
VM_IMPLEMENT_CLASS(TDOCXMSsupNode)
VM_IMPLEMENT_CLASS(TDOCXChartNode)
VM_IMPLEMENT_CLASS(TDOCXDrawingNode)
VM_IMPLEMENT_CLASS(TDOCXAlternateNode)
VM_IMPLEMENT_CLASS(TDOCXWordShapeNode)
VM_IMPLEMENT_CLASS(TDOCXPicNode)
VM_IMPLEMENT_CLASS(TDOCXBookmarkNode)
VM_IMPLEMENT_CLASS(TDOCXVMLNode)
VM_IMPLEMENT_CLASS(TDOCXVGroupNode)
VM_IMPLEMENT_CLASS(TDOCXRectNode)
VM_IMPLEMENT_CLASS(TDOCXRoundRectNode)
VM_IMPLEMENT_CLASS(TDOCXLineNode)
VM_IMPLEMENT_CLASS(TDOCXVShapeNode)
VM_IMPLEMENT_CLASS(TDOCXVTextPath)
VM_IMPLEMENT_CLASS(TDOCXPictNode)
VM_IMPLEMENT_CLASS(TDOCXVImageNode)

namespace {

// One table serves all threads, unlike the walk state below. Registering and freeing take no lock,
// so both belong to times when no other thread is reading a document.
TElementClasses* DOCXTagTable = nullptr;

// Depth of the node-tree walk on this thread; a tree built by code may nest
// deeper than a parsed one.
thread_local Integer DOCXWalkDepth = 0;

// The node the child walk is about to write and the sibling written before it:
// finding a previous sibling in a parent's list costs a search of the list.
thread_local const THtNode* DOCXWalkNode = nullptr;
thread_local THtNode* DOCXWalkPrevious = nullptr;

}  // namespace

TDOCXWalkGuard::TDOCXWalkGuard() {
  // The count is taken back before throwing because a constructor that throws never has its
  // destructor run. Without that, each refused walk would leave the thread's depth one too high.
  if (++DOCXWalkDepth > kMaxDOCXWalkDepth) {
    --DOCXWalkDepth;
    throw EHtXML(u"DOCX nodes nested too deeply");
  }
}

// Runs during unwinding too, so an exception deep in a walk brings the depth back to where it
// started.
TDOCXWalkGuard::~TDOCXWalkGuard() { --DOCXWalkDepth; }

// ---- Tag table ------------------------------------------------------------------

void RegisterDOCXNodeClasses() {
  // A second call leaves the existing table in place.
  if (DOCXTagTable) return;
  auto* t = new TElementClasses();
  // Tags without a row become plain TDOCXNode objects, whose writers pass straight on to their
  // children. Text inside an unknown wrapper element is therefore still written.
  t->FDefaultClass = NodeClassOf<TDOCXNode>();
  const struct {
    const char16_t* Key;
    THtNodeClass Class;
  } rows[] = {
      {u"w:p", NodeClassOf<TDOCXPNode>()},
      {u"w:r", NodeClassOf<TDOCXRNode>()},
      {u"w:sdt", NodeClassOf<TDOCXSDTNode>()},
      {u"w:t", NodeClassOf<TDOCXTNode>()},
      {u"w:tab", NodeClassOf<TDOCXTNode>()},
      {u"w:sym", NodeClassOf<TDOCXTNode>()},
      {u"w14:checkbox", NodeClassOf<TDOCXTNode>()},
      {u"w:checkbox", NodeClassOf<TDOCXTNode>()},
      {u"w:instrtext", NodeClassOf<TDOCXInstrNode>()},
      {u"w:tbl", NodeClassOf<TDOCXTableNode>()},
      {u"w:tr", NodeClassOf<TDOCXTableRowNode>()},
      {u"w:tc", NodeClassOf<TDOCXTableCellNode>()},
      {u"w:br", NodeClassOf<TDOCXBrNode>()},
      {u"w:cr", NodeClassOf<TDOCXBrNode>()},
      {u"w:drawing", NodeClassOf<TDOCXDrawingNode>()},
      {u"pic:pic", NodeClassOf<TDOCXPicNode>()},
      {u"w:object", NodeClassOf<TDOCXShapeNode>()},
      {u"w:pict", NodeClassOf<TDOCXPictNode>()},
      {u"w:headerreference", NodeClassOf<TDOCXHeaderFooterNode>()},
      {u"w:footerreference", NodeClassOf<TDOCXHeaderFooterNode>()},
      {u"wps:wsp", NodeClassOf<TDOCXWordShapeNode>()},
      {u"mc:alternatecontent", NodeClassOf<TDOCXAlternateNode>()},
      {u"w:bookmarkstart", NodeClassOf<TDOCXBookmarkNode>()},
      {u"w:commentrangestart", NodeClassOf<TDOCXCommentNode>()},
      {u"w:commentreference", NodeClassOf<TDOCXCommentNode>()},
      {u"w:footnotereference", NodeClassOf<TDOCXNoteRefNode>()},
      {u"w:endnotereference", NodeClassOf<TDOCXNoteRefNode>()},
      {u"w:footnoteref", NodeClassOf<TDOCXNoteRefNode>()},
      {u"w:endnoteref", NodeClassOf<TDOCXNoteRefNode>()},
      {u"w:commentrangeend", NodeClassOf<TDOCXCommentNode>()},
      {u"m:omath", NodeClassOf<TDOCXMathNode>()},
      {u"m:ssub", NodeClassOf<TDOCXMSsubNode>()},
      {u"m:sub", NodeClassOf<TDOCXMSubNode>()},
      {u"m:e", NodeClassOf<TDOCXMENode>()},
      {u"m:t", NodeClassOf<TDOCXMTNode>()},
      {u"m:f", NodeClassOf<TDOCXMFNode>()},
      {u"m:ssup", NodeClassOf<TDOCXMSsupNode>()},
      {u"m:num", NodeClassOf<TDOCXMRowNode>()},
      {u"m:den", NodeClassOf<TDOCXMRowNode>()},
      {u"m:r", NodeClassOf<TDOCXMRNode>()},
      {u"m:rad", NodeClassOf<TDOCXMStructNode>()},
      {u"m:nary", NodeClassOf<TDOCXMStructNode>()},
      {u"m:d", NodeClassOf<TDOCXMStructNode>()},
      {u"m:ssubsup", NodeClassOf<TDOCXMStructNode>()},
      {u"m:m", NodeClassOf<TDOCXMStructNode>()},
      {u"m:deg", NodeClassOf<TDOCXMRowNode>()},
      {u"m:fname", NodeClassOf<TDOCXMRowNode>()},
      {u"m:func", NodeClassOf<TDOCXMRowNode>()},
      {u"m:lim", NodeClassOf<TDOCXMRowNode>()},
      {u"c:chart", NodeClassOf<TDOCXChartNode>()},
      {u"v:group", NodeClassOf<TDOCXVGroupNode>()},
      {u"v:rect", NodeClassOf<TDOCXRectNode>()},
      {u"v:roundrect", NodeClassOf<TDOCXRoundRectNode>()},
      {u"v:shape", NodeClassOf<TDOCXVShapeNode>()},
      {u"v:textpath", NodeClassOf<TDOCXVTextPath>()},
      {u"v:imagedata", NodeClassOf<TDOCXVImageNode>()},
      {u"v:line", NodeClassOf<TDOCXLineNode>()},
      {u"w:sectpr", NodeClassOf<TDOCXSectionNode>()},
      {u"w:fldchar", NodeClassOf<TDOCXFieldNode>()},
      {u"w:hyperlink", NodeClassOf<TDOCXHyperlinkNode>()},
      {u"w:body", NodeClassOf<TDOCXRootNode>()},
      {u"w:textinput", NodeClassOf<TDOCXTextInputNode>()},
  };
  for (const auto& r : rows) t->RegisterElementClass(r.Key, r.Class);
  // The pointer is set only after all rows are registered, so a lookup does not find a half-filled
  // table.
  DOCXTagTable = t;
}

void FreeDOCXNodeClasses() {
  TElementClasses* t = DOCXTagTable;
  // The pointer is cleared before the table goes. Later lookups fall back to plain nodes, and
  // registering again builds a new table.
  DOCXTagTable = nullptr;
  delete t;
}

THtNodeClass DOCXNodeClass(const String& ATag) {
  if (ATag.empty() || !DOCXTagTable) return NodeClassOf<TDOCXNode>();
  return DOCXTagTable->GetElementClass(ATag);
}

// ---- TDOCXNode ------------------------------------------------------------------

THtNodeClass TDOCXNode::GetElementClass(const String& ATag, THtNode*) { return DOCXNodeClass(ATag); }

// Climbs to the top of the tree, whose TagObject holds the document. A detached node has none, so
// callers check for null. The climb is repeated on each call; keep the result when it is needed
// several times.
TDOCXDocument* TDOCXNode::GetDocument() {
  const THtNode* n = this;
  while (n->Parent()) n = n->Parent();
  const auto* x = dynamic_cast<const THtXMLNode*>(n);
  return x ? dynamic_cast<TDOCXDocument*>(x->TagObject) : nullptr;
}

void TDOCXNode::ChildrenAsHTML(TFastString& Out) {
  TDOCXWalkGuard guard;
  THtNode* previous = nullptr;
  for (THtNode* c : Children()) {
    if (auto* d = dynamic_cast<TDOCXNode*>(c)) {
      // Set again for each child, because writing the one before may have walked its own children
      // and moved both variables.
      DOCXWalkNode = c;
      DOCXWalkPrevious = previous;
      d->AsHTML(Out);
    }
    // A child that is not a TDOCXNode writes nothing but still counts as the next one's previous
    // sibling, as it would in the parent's list.
    previous = c;
  }
}

// Lets code that goes through siblings with its own loop supply the same shortcut as
// ChildrenAsHTML. Previous must be the true previous sibling, as DOCXPreviousSibling returns it
// unchecked.
void DOCXWalkAt(const THtNode* Node, THtNode* Previous) {
  DOCXWalkNode = Node;
  DOCXWalkPrevious = Previous;
}

// The shortcut holds only while Node is the one last announced. Once its children have been walked
// the variables point elsewhere, and the parent's list is searched instead.
THtNode* DOCXPreviousSibling(const THtNode* Node) {
  return DOCXWalkNode == Node ? DOCXWalkPrevious : Node->PreviousSibling();
}

void TDOCXNode::ChildrenAsText(TFastString& Out) {
  TDOCXWalkGuard guard;
  for (THtNode* c : Children())
    if (auto* d = dynamic_cast<TDOCXNode*>(c)) d->AsText(Out);
}

void TDOCXNode::AsHTML(TFastString& Out) { ChildrenAsHTML(Out); }

void TDOCXNode::AsText(TFastString& Out) { ChildrenAsText(Out); }

// A node without a parent is left alone.
void TDOCXNode::Delete() {
  if (THtNode* p = Parent()) p->DeleteChild(this);
}

THtXMLNode* TDOCXNode::StyleNode() {
  // Only a style that was found is kept; a miss is looked up again on the next call.
  if (FStyleNode) return FStyleNode;
  TDOCXDocument* d = GetDocument();
  THtXMLNode* styles = d ? d->StylesPart() : nullptr;
  if (!styles) return nullptr;
  const String id = GetStyleId();
  // The document's index first; its answer stands when it is a w:style.
  THtXMLNode* found = d->FindStyle(id);
  if (!found) return nullptr;
  if (found->Tag() == u"w:style") return FStyleNode = found;
  // Reached when the index answers with an element other than w:style. The first w:style with this
  // id is taken. The attribute's presence is tested separately so that a style without an id
  // cannot match a node whose own style id is empty.
  for (THtNode* c : styles->Children()) {
    if (c->Tag() != u"w:style" || !c->HasAttribute(u"w:styleId") || c->Attr(u"w:styleId") != id) continue;
    FStyleNode = static_cast<THtXMLNode*>(c);
    break;
  }
  return FStyleNode;
}

// The search starts at the parent, so the node's own tag does not count.
bool TDOCXNode::HasAncestorTag(StringView ATag) const {
  for (const THtNode* n = Parent(); n; n = n->Parent())
    if (n->Tag() == ATag) return true;
  return false;
}

// ---- Root, section, field and instruction ------------------------------------------

void TDOCXRootNode::Parse(THtmlParser* P) {
  // The limits are the document's when reading starts.
  TDOCXDocument* d = GetDocument();
  // Taken before the base Parse, because StopAfterChild needs them while the children are being
  // read. Without a document the largest 32-bit value stands for no limit.
  FRowLimit = d ? d->MaxRows : 2147483647;
  FPartLimit = d ? d->MaxParts : 2147483647;
  TDOCXNode::Parse(P);
}

// With a limit of 3, w:body stops once it holds three children. Back in w:document, the child just
// finished is that body with its count of 3, so the second test stops the outer level as well.
bool TDOCXRootNode::StopAfterChild(THtXMLNode* Child) {
  // w:body stops after its L-th child or the child that completed the first
  // section; w:document then stops as well, its end tags left unread.
  if (Count() >= FRowLimit || (Tag() == u"w:document" && Child->Count() >= FRowLimit)) return true;
  // The part limit only separates the first section from the whole document: 2 and 5 act alike
  // here, and anything below 2 stops after the first section.
  if (FPartLimit >= 2) return false;
  TDOCXDocument* d = GetDocument();
  return d && d->SectionCount > 0;
}

void TDOCXSectionNode::Parse(THtmlParser* P) {
  TDOCXNode::Parse(P);
  // Counted once the section is fully read. A w:sectPr inside a paragraph raises the count early,
  // but the body is asked only after that whole child, so the paragraph is kept complete.
  if (TDOCXDocument* d = GetDocument()) ++d->SectionCount;
}

void TDOCXFieldNode::Parse(THtmlParser* P) {
  TDOCXNode::Parse(P);
  TDOCXDocument* d = GetDocument();
  if (!d) return;
  const String& type = Attr(u"w:fldCharType");
  // From begin to end the begin node is the document's current field and collects the instruction
  // text. Other types, such as separate, leave it in place.
  if (type == u"begin")
    d->CurrentField = this;
  else if (type == u"end")
    d->CurrentField = nullptr;
}

void TDOCXInstrNode::Parse(THtmlParser* P) {
  TDOCXTNode::Parse(P);
  TDOCXDocument* d = GetDocument();
  // Word may split one instruction over several runs, so the pieces are appended in reading order
  // with nothing between them. Instruction text outside a field is not collected.
  if (d && d->CurrentField) d->CurrentField->SetContent(d->CurrentField->Content() + Content());
}

// ---- Plain text of runs and paragraphs ----------------------------------------------

String TDOCXRNode::PlainText() const {
  // A break inside w:t makes the whole run count as a line break. Otherwise the run gives its w:t
  // value, or an empty string when it has none.
  if (NodebyName(u"w:t/w:br")) return u"\r\n";
  const THtXMLNode* t = NodebyName(u"w:t");
  return t ? t->Value() : String();
}

String TDOCXPNode::PlainText() const {
  String s;
  // Goes through descendants and not just children, so runs inside hyperlinks or content controls
  // are included. Their texts are joined without separators.
  ForEachDOCXDescendant(this, u"w:r", [&](THtNode* r) {
    if (auto* run = dynamic_cast<TDOCXRNode*>(r)) s += run->PlainText();
    return true;
  });
  return s;
}

// ---- Style ids ------------------------------------------------------------------------

namespace {

// A missing element gives an empty id, so callers cannot tell it from an element whose value is
// empty.
String DOCXStyleIdAt(const THtXMLNode* Node, StringView Path) {
  const THtXMLNode* n = Node->NodebyName(Path);
  return n ? n->Attr(u"w:val") : String();
}

// Sets w:val of the style element below the properties element, making both
// when missing; the properties element comes first among the node's children.
void DOCXSetStyleIdAt(THtXMLNode* Node, const String& PropsTag, const String& StyleTag, const String& Value) {
  // Setting "Heading1" on an empty w:p builds w:pPr, then w:pStyle inside it, then the value.
  // Existing properties are kept.
  THtXMLNode* props = Node->NodebyName(PropsTag);
  if (!props) {
    props = new TDOCXNode();
    props->SetTag(PropsTag);
    Node->InsertNode(0, props);
  }
  THtXMLNode* style = props->NodebyName(StyleTag);
  if (!style) style = props->Add(StyleTag);
  // An empty Value is written as it is; the style element is not removed.
  style->SetAttr(u"w:val", Value);
}

}  // namespace

// Paragraph and run styles differ only in the path, and StyleNode reaches the right one through
// GetStyleId.
String TDOCXPNode::GetStyleId() { return DOCXStyleIdAt(this, u"w:pPr/w:pStyle"); }

void TDOCXPNode::SetStyleId(const String& Value) { DOCXSetStyleIdAt(this, u"w:pPr", u"w:pStyle", Value); }

String TDOCXRNode::GetStyleId() { return DOCXStyleIdAt(this, u"w:rPr/w:rStyle"); }

void TDOCXRNode::SetStyleId(const String& Value) { DOCXSetStyleIdAt(this, u"w:rPr", u"w:rStyle", Value); }
