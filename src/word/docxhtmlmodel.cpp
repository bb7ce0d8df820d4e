/*
 * Turns the node tree of a document into a model of sections, paragraphs, runs, tables and notes,
 * then lets a walk write that model as HTML. Blocks go to the story on top of a stack, while runs
 * gather in one frame for each open paragraph and reach the model when its Fill ends. Drawings
 * write themselves during the walk, through WriteDrawing; content inside them was filled
 * beforehand by Reach and is fetched by Placed. Filling therefore has to be finished before the
 * writing starts, and the section and relationships that a drawing needs are remembered with it.
 */
#include "word/docxhtmlmodel.h"

#include <typeinfo>

#include "convert/symbolchars.h"
#include "core/numutils.h"
#include "core/textutils.h"
#include "rtl/dateutils.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"
#include "word/docxdrawing.h"

// The callbacks given to the form capture this object, so it must stay in place for as long as the
// form is used.
TDOCXHTMLFiller::TDOCXHTMLFiller(TDOCXDocument& ADocument) : FDocument(ADocument) {
  FForm.Indexer = ADocument.Indexer();
  FForm.Markers = &ADocument.MarkerRules();
  FForm.Levels = [this](Integer AList) -> const TWordListLevel* {
    // The cast turns a negative list index into a huge one, so the single comparison also covers
    // paragraphs without a list.
    return size_t(AList) < FNumberings.size() ? FNumberings[size_t(AList)]->Levels : nullptr;
  };
  FForm.LevelCount = TDOCXNumbering::kLevels;
  // The Index of a shape run is a position in FDrawings, as set at the end of Node.
  FForm.Drawing = [this](const TWordRun& ARun, TFastString& AOut) { WriteDrawing(ARun.Index, AOut); };
  FForm.EditableFields = ADocument.EditableFields;
  // The date text is fixed here once. The document's own Today function, where set, takes the
  // place of the system date.
  FForm.Today = DateToStr(ADocument.Today ? ADocument.Today() : Date());
}

TDOCXHTMLFiller::~TDOCXHTMLFiller() = default;

// Entry point for nodes whose HTML comes from the model: their AsHTML calls this, and Placed finds
// or makes their blocks. A node without a document writes nothing.
void DOCXInlineAsHTML(TDOCXNode* ANode, TFastString& AOut) {
  if (TDOCXDocument* d = ANode->GetDocument()) d->HTMLFiller().Placed(ANode, AOut);
}

// ---- Stories -------------------------------------------------------------------------

TDOCXHTMLFiller::TStory TDOCXHTMLFiller::Story() {
  // Outside any opened story, content belongs to the latest section of the body; 0 is used while
  // there is none, and AddBlock then creates it.
  if (FStories.empty()) return {skBody, Integer(FModel.Sections.empty() ? 0 : FModel.Sections.size() - 1)};
  return FStories.back();
}

// A story names its target by indices and not by pointers, because the model's vectors may grow
// and move while nested content is filled.
void TDOCXHTMLFiller::AddBlock(const TStory& AStory, TWordBlockKind AKind, Integer AIndex) {
  const size_t a = size_t(AStory.A);
  switch (AStory.Kind) {
    case skBody:
      FModel.CurrentSection();  // a document without sections has one
      FModel.Sections[std::min(a, FModel.Sections.size() - 1)].Blocks.push_back({AKind, AIndex});
      break;
    case skCell:
      FModel.Tables[a].Rows[size_t(AStory.B)].Cells[size_t(AStory.C)].Blocks.push_back({AKind, AIndex});
      break;
    case skPart: FModel.HeadersFooters[a].Blocks.push_back({AKind, AIndex}); break;
    case skNote: FModel.Notes[a].Blocks.push_back({AKind, AIndex}); break;
    case skTextBox: FModel.TextBoxes[a].push_back({AKind, AIndex}); break;
    case skBetween: {
      TWordTable& t = FModel.Tables[a];
      // A negative B means content between rows, otherwise content between the cells of row B.
      // With two rows finished, B = -1 gives position 2 and cell -1; B = 1 with three cells in
      // that row gives row 1 and cell 3.
      const Integer row = AStory.B < 0 ? Integer(t.Rows.size()) : AStory.B;
      const Integer cell = AStory.B < 0 ? -1 : Integer(t.Rows[size_t(AStory.B)].Cells.size());
      t.Between.push_back({row, cell, {AKind, AIndex}});
      break;
    }
    // These blocks go to a list of the caller's, who decides later where they belong.
    case skGather: AStory.Gathered->push_back({AKind, AIndex}); break;
  }
}

Integer TDOCXHTMLFiller::ListOf(TDOCXNumbering* ANumbering) {
  // One list is made for each numbering. Lists and FNumberings must grow together, since the
  // Levels callback uses a list's index to find its numbering.
  auto [at, made] = FListIndex.try_emplace(ANumbering, Integer(FModel.Lists.size()));
  if (made) {
    TWordListInstance list;
    // Lists made from the same abstract numbering get the same counter group.
    list.CounterGroup = ANumbering->AbstractId;
    FModel.Lists.push_back(list);
    FNumberings.push_back(ANumbering);
  }
  return at->second;
}

// ---- Paragraph content ----------------------------------------------------------------

Integer TDOCXHTMLFiller::Inline(TDOCXNode* ANode) { return Fill(ANode, -1); }

// Fills one paragraph and returns its index. A negative AFirst walks ANode itself; otherwise its
// children from AFirst on are walked, which lets a caller skip leading ones. With APara an
// existing paragraph is filled instead of a new one.
Integer TDOCXHTMLFiller::Fill(TDOCXNode* ANode, Integer AFirst, Integer APara) {
  const Integer para = APara >= 0 ? APara : FModel.AddParagraph(TWordParagraph());
  const size_t depth = FFrames.size();
  FFrames.push_back(para);
  // The run buffers stay allocated for each nesting depth and are only cleared, so later
  // paragraphs at that depth reuse their memory.
  if (FFrameRuns.size() <= depth) FFrameRuns.emplace_back();
  FFrameRuns[depth].clear();
  const Integer format = FFormat;
  // A paragraph nested in a run, as in a text box, must not take over the format of the run around
  // it.
  FFormat = -1;
  try {
    if (AFirst < 0)
      Node(ANode);
    else
      for (Integer i = AFirst; i < ANode->Count(); ++i) Node(ANode->GetNode(i));
  } catch (...) {
    // The frame and the format are put back before the exception goes on; the runs collected so
    // far do not reach the model.
    FFormat = format;
    FFrames.pop_back();
    throw;
  }
  FFormat = format;
  FFrames.pop_back();
  // The paragraph's runs go to the model together, after those of the paragraphs
  // filled inside it (a text box's).
  const std::vector<TWordRun>& runs = FFrameRuns[depth];
  TWordParagraph& p = FModel.Paragraphs[size_t(para)];
  // Since the runs are added in one go, a start and a count describe them, even if other
  // paragraphs were filled in between.
  p.FirstRun = Integer(FModel.Runs.size());
  p.RunCount = Integer(runs.size());
  FModel.Runs.insert(FModel.Runs.end(), runs.begin(), runs.end());
  return para;
}

// Needs an open frame, so it may be called only while Fill is at work. The returned reference
// holds until the next run is added to the same frame.
TWordRun& TDOCXHTMLFiller::Add(TWordRunKind AKind, Integer AIndex, StringView AText) {
  TWordRun& r = FFrameRuns[FFrames.size() - 1].emplace_back();
  r.Kind = AKind;
  r.Format = FFormat;
  r.Index = AIndex;
  // Must be read before the text is appended: with 10 characters stored, "abc" gets start 10 and
  // length 3.
  r.TextStart = Integer(FModel.Chars.size());
  r.TextLength = Integer(AText.size());
  FModel.Chars.append(AText);
  return r;
}

// ---- What writes itself ---------------------------------------------------------------

namespace {

// The casts also accept derived classes, unlike the exact type tests in Node.
bool DOCXIsInline(TDOCXNode* ANode) {
  return dynamic_cast<TDOCXTNode*>(ANode) || dynamic_cast<TDOCXRNode*>(ANode) || dynamic_cast<TDOCXBrNode*>(ANode) ||
         dynamic_cast<TDOCXSDTNode*>(ANode) || dynamic_cast<TDOCXFieldNode*>(ANode) ||
         dynamic_cast<TDOCXHyperlinkNode*>(ANode) || dynamic_cast<TDOCXTextInputNode*>(ANode) ||
         dynamic_cast<TDOCXNoteRefNode*>(ANode) || dynamic_cast<TDOCXCommentNode*>(ANode) ||
         dynamic_cast<TDOCXBookmarkNode*>(ANode);
}

}  // namespace

// Fills the model content that a self-writing node will ask for later, and notes under ANode which
// blocks came of it. Works on the top of the story stack directly, so a text box story must be
// open.
void TDOCXHTMLFiller::Reach(TDOCXNode* ANode) {
  const Integer box = FStories.back().A;
  const Integer first = Integer(FModel.TextBoxes[size_t(box)].size());
  if (auto* p = dynamic_cast<TDOCXPNode*>(ANode)) {
    Paragraph(p);
  } else if (auto* t = dynamic_cast<TDOCXTableNode*>(ANode)) {
    Table(t);
  } else if (auto* s = dynamic_cast<TDOCXSectionNode*>(ANode)) {
    const TStory story = Story();
    // Section returns its blocks instead of placing them, so they are moved into the story that
    // was current before.
    for (const TWordBlock& b : Section(s)) AddBlock(story, b.Kind, b.Index);
  } else if (auto* h = dynamic_cast<TDOCXHeaderFooterNode*>(ANode)) {
    HeaderFooter(h);
  } else if (DOCXIsInline(ANode)) {
    AddBlock(Story(), wbkRuns, Inline(ANode));
  } else if (auto* alternate = dynamic_cast<TDOCXAlternateNode*>(ANode)) {
    // Only the branch that will be written is filled. The record is made for the branch and not
    // for the alternate, because the alternate's AsHTML passes straight on to it.
    THtXMLNode* branch = alternate->Branch();
    if (auto* b = dynamic_cast<TDOCXNode*>(branch))
      Reach(b);
    else if (!branch)
      Descend(ANode);
    return;
  } else {
    // Any other node writes its own HTML, so it gets no record; only the nodes below it that come
    // from the model do.
    Descend(ANode);
    return;
  }
  // With two blocks in the box before and five after, the record says first 2, count 3.
  const Integer count = Integer(FModel.TextBoxes[size_t(box)].size()) - first;
  // A node filled several times gets a record for each time, in order; Placed relies on that.
  FPlaced[ANode].Made.push_back({box, first, count});
}

void TDOCXHTMLFiller::Descend(TDOCXNode* ANode) {
  TDOCXWalkGuard guard;
  THtNode* previous = nullptr;
  for (THtNode* c : ANode->Children()) {
    if (auto* d = dynamic_cast<TDOCXNode*>(c)) {
      DOCXWalkAt(c, previous);
      Reach(d);
    }
    previous = c;
  }
}

// Writes the blocks of a node that is being asked for its HTML. During a walk they must have been
// filled already; nothing is added to the model then.
void TDOCXHTMLFiller::Placed(TDOCXNode* ANode, TFastString& AOut) {
  if (!FWalk) {
    // Asked outside the writing: filled and written on the spot.
    const Integer box = Integer(FModel.TextBoxes.size());
    FModel.TextBoxes.emplace_back();
    {
      // The inner block closes the story before the writing begins.
      TStoryScope story(*this, {skTextBox, box});
      Reach(ANode);
    }
    Write([&](TWordHTMLWalk& AWalk) { AWalk.Blocks(FModel.TextBoxes[size_t(box)], AOut); });
    return;
  }
  auto it = FPlaced.find(ANode);
  // A node that was never reached by the filling writes nothing.
  if (it == FPlaced.end() || it->second.Made.empty()) return;
  // Writings are matched to fillings by their order: with two records, the first, second and third
  // writing use records 0, 1 and 1.
  TPlaced& p = it->second;
  // A node written more often than filled (a header's, written twice) writes its last.
  const auto& [box, first, count] = p.Made[std::min(p.Written, p.Made.size() - 1)];
  ++p.Written;
  const TWordBlocks& blocks = FModel.TextBoxes[size_t(box)];
  for (Integer i = first; i < first + count && size_t(i) < blocks.size(); ++i) FWalk->Block(blocks[size_t(i)], AOut);
}

void TDOCXHTMLFiller::WriteDrawing(Integer AIndex, TFastString& AOut) {
  // The cast also turns away negative indices.
  if (size_t(AIndex) >= FDrawings.size()) return;
  // A copy, so that the entry stays valid even if FDrawings grows while the node writes.
  const TDrawing d = FDrawings[size_t(AIndex)];
  // The drawing reads the section and relationships that stood where it was met.
  THtXMLNode* section = FDocument.CurrentSection;
  std::unique_ptr<TOORelations>* relations = FRelations;
  // FRelations names the slot whose relationships are swapped in, null meaning the main part's. To
  // go from A to B, the first swap gives A its own back and returns the main ones to the document;
  // the second brings in B's and parks the main ones in B. In the other order the sets would be
  // mixed up.
  const auto enter = [&](THtXMLNode* ASection, std::unique_ptr<TOORelations>* ARelations) {
    FDocument.CurrentSection = ASection;
    if (ARelations == FRelations) return;
    if (FRelations) std::swap(FDocument.MainRelsSlot(), *FRelations);
    if (ARelations) std::swap(FDocument.MainRelsSlot(), *ARelations);
    FRelations = ARelations;
  };
  enter(d.Section, d.Relations);
  try {
    d.Node->AsHTML(AOut);
  } catch (...) {
    // The state found on entry is restored on failure as well as on success, or later content
    // would resolve its ids against the wrong part.
    enter(section, relations);
    throw;
  }
  enter(section, relations);
}

// ---- Notes and the body --------------------------------------------------------------

void TDOCXHTMLFiller::Note(Integer AKind, const String& AId, TDOCXNode* ANote,
                           std::unique_ptr<TOORelations>& ARelations) {
  // Footnotes and endnotes number their ids separately, so the key gets a letter: "f2" and "e2"
  // are different notes.
  auto [at, made] = FNotes.try_emplace((AKind == 1 ? u"e" : u"f") + AId, Integer(FModel.Notes.size()));
  // A reference in the text has usually made the note already; then only its blocks are added
  // here.
  if (made) {
    TWordNote note;
    note.Endnote = AKind == 1;
    note.Id = AId;
    note.Mark = FDocument.NoteMark(AKind, AId);
    FModel.Notes.push_back(std::move(note));
  }
  TStoryScope story(*this, {skNote, at->second});
  // A notes part without relationships of its own swaps in FNoRelations, so that its ids are not
  // looked up among those of the body.
  std::unique_ptr<TOORelations>& slot = ARelations ? ARelations : FNoRelations;
  std::swap(FDocument.MainRelsSlot(), slot);
  std::unique_ptr<TOORelations>* outer = FRelations;
  // Drawings met inside the note store this pointer, and WriteDrawing uses it to bring the same
  // relationships back.
  FRelations = &slot;
  try {
    Blocks(ANote);
  } catch (...) {
    FRelations = outer;
    std::swap(FDocument.MainRelsSlot(), slot);
    throw;
  }
  FRelations = outer;
  std::swap(FDocument.MainRelsSlot(), slot);
}

void TDOCXHTMLFiller::MissingNote(Integer AKind, const String& AId) {
  auto at = FNotes.find((AKind == 1 ? u"e" : u"f") + AId);
  // Only a note that is already in the model can be marked; an unknown id is ignored.
  if (at != FNotes.end()) FModel.Notes[size_t(at->second)].Missing = true;
}

void TDOCXHTMLFiller::Body(THtXMLNode* AMain, Int64 ALimit, TFastString& AOut) {
  if (IHtNodeList* sections = FDocument.Sections(); sections && sections->GetCount() > 0)
    if (auto* s = dynamic_cast<TDOCXSectionNode*>(sections->GetNode(0))) {
      // The flag is set only for the duration of this call and must be cleared on failure too,
      // since it belongs to the node and would outlast this filling.
      s->SelfFlag = true;
      TWordBlocks start;
      try {
        start = Section(s);
      } catch (...) {
        s->SelfFlag = false;
        throw;
      }
      s->SelfFlag = false;
      // This replaces the section's blocks, so it has to happen before the loop below adds the
      // body's own.
      FModel.Sections.back().Blocks = std::move(start);
    }
  Int64 written = 0;
  THtNode* previous = nullptr;
  for (THtNode* c : AMain->Children()) {
    // The limit counts direct children of the main node, whatever they are, and not the blocks
    // made of them. A limit of 0 fills none.
    if (written++ >= ALimit) break;
    DOCXWalkAt(c, previous);
    Block(c);
    previous = c;
  }
  // Comes after the body, so that the references there have already entered their notes in the
  // order of the text.
  FDocument.FillNotes();
  Write([&](TWordHTMLWalk& AWalk) { AWalk.Document(AOut); });
}

void TDOCXHTMLFiller::Write(const std::function<void(TWordHTMLWalk&)>& AWrite) {
  TWordHTMLWalk walk(FModel, FForm);
  FWalk = &walk;
  // The destructor clears FWalk on exceptions as well. Placed takes a set pointer to mean that a
  // walk is running, so one left behind would be used after the walk is gone.
  struct TReset {
    TWordHTMLWalk*& Walk;
    ~TReset() { Walk = nullptr; }
  } reset{FWalk};
  AWrite(walk);
}

// ---- The walk -------------------------------------------------------------------------

void TDOCXHTMLFiller::Children(THtNode* ANode) {
  TDOCXWalkGuard guard;
  THtNode* previous = nullptr;
  for (THtNode* c : ANode->Children()) {
    DOCXWalkAt(c, previous);
    Node(c);
    previous = c;
  }
}

// To be called for comment nodes only, as the cast is unchecked. The start of a range and a later
// mark with the same id share one entry, whose tip comes from the first of them.
Integer TDOCXHTMLFiller::Comment(TDOCXNode* ANode) {
  auto* c = static_cast<TDOCXCommentNode*>(ANode);
  const String id = c->GetCommentId();
  auto [at, made] = FComments.try_emplace(id, Integer(FModel.Comments.size()));
  if (made) {
    FModel.Comments.emplace_back();
    FModel.Comments.back().Tip = c->Text();
  }
  return at->second;
}

void TDOCXHTMLFiller::Run(TDOCXNode* ARun) {
  if (ARun->Count() == 0) return;
  // A field character opens or closes a link that runs across runs: it stands
  // outside the run's own element.
  bool fieldOnly = true;
  // Run properties do not count as content, so a run with only w:rPr and a field character also
  // passes without an element or format.
  for (THtNode* c : ARun->Children())
    if (c->Tag() != u"w:rPr" && c->Tag() != u"w:fldChar") fieldOnly = false;
  if (fieldOnly) {
    Children(ARun);
    return;
  }
  TWordRunProps props;
  // An empty w:rPr (LibreOffice writes one on every run) declares nothing, but the
  // run may still stand in a comment's range.
  if (THtXMLNode* rPr = ARun->NodebyName(u"w:rPr"))
    if (rPr->Count() > 0) {
      // Required by DOCXReadProps but dropped afterwards: a run has no paragraph properties to
      // keep.
      TWordParaProps para;
      DOCXReadProps(rPr, props, para, &FDocument, false);
    }
  const Integer format = FModel.AddRunFormat(std::move(props));
  const String id = ARun->GetStyleId();
  if (!id.empty()) {
    // The classes run parallel to the formats but grow only when a run has a style. With two
    // classes and five formats, entries 2 and 3 are filled in empty and entry 4 gets this run's
    // class.
    FModel.RunClasses.resize(FModel.RunFormats.size());
    FModel.RunClasses.back() = DOCXStyleClass(id);
  }
  // Runs can nest, through a link or a control for instance, so the outer format comes back
  // afterwards.
  const Integer outer = FFormat;
  FFormat = format;
  // The run's element opens with it, before what its children make.
  Add(wrkText);
  try {
    Children(ARun);
  } catch (...) {
    FFormat = outer;
    throw;
  }
  FFormat = outer;
}

// Turns one node into runs of the open paragraph. The tests compare exact types, so a class
// derived from one named here does not match its branch and ends in the last one, as a node that
// writes itself.
void TDOCXHTMLFiller::Node(THtNode* ANode) {
  auto* n = dynamic_cast<TDOCXNode*>(ANode);
  if (!n) return;
  const std::type_info& type = typeid(*n);
  const String& tag = n->Tag();
  if (type == typeid(TDOCXRNode)) {
    Run(n);
  } else if (type == typeid(TDOCXInstrNode)) {
    // A DATE code shows today unless the field has a stored result.
    Integer noResult = 0;
    if (Trim(n->Content()).starts_with(u"DATE")) {
      noResult = 1;
      // Looks ahead for the field's next mark: "separate" means that a stored result follows,
      // while "end" before it leaves noResult at 1.
      for (THtNode* x = n->NextNode(); x; x = x->NextNode()) {
        if (x->Tag() != u"w:fldChar") continue;
        const String& t = x->Attr(u"w:fldCharType");
        if (t == u"separate") noResult = 0;
        if (t == u"separate" || t == u"end") break;
      }
    }
    Add(wrkFieldCode, noResult, n->Content());
  } else if (type == typeid(TDOCXTNode)) {
    if (tag == u"w:tab") {
      Add(wrkTab);
    } else if (tag == u"w:sym") {
      const Integer code = HexStrToInt(n->Attr(u"w:char"));
      const String& font = n->Attr(u"w:font");
      Integer c = 0;
      if (font != u"Symbol") {
        // Symbol fonts place their characters from F000 upwards; taking that off gives the font's
        // own code, so F0FC becomes FC.
        c = code >= 0xF001 && code <= 0xFFFF ? code - 0xF000 : code;
        // A code no character has is written as the replacement character.
        if (c <= 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
      } else {
        // The Symbol font has known Unicode counterparts, so its codes are translated instead of
        // being left to the font.
        c = Integer(SymbolCharToUnicode(Char(code & 0xFFFF)));
      }
      Add(wrkSymbol, c, font);
    } else if (tag == u"w14:checkbox") {
      THtXMLNode* checked = n->NodebyName(u"w14:checked");
      // Bit 0 is the tick and bit 1 marks the w14 kind: 3 is ticked and 2 is not, against 1 and 0
      // for the older form field. A w14:checked without a value counts as ticked.
      Add(wrkCheckBox, (checked && checked->Attr(u"w14:val") != u"0" ? 1 : 0) | 2);
    } else if (tag == u"w:checkBox") {
      THtXMLNode* checked = n->NodebyName(u"w:checked");
      Add(wrkCheckBox, checked && checked->Attr(u"w:val") != u"0" ? 1 : 0);
    } else {
      Add(wrkText, -1, n->Content());
      Children(n);
    }
  } else if (type == typeid(TDOCXBrNode)) {
    Add(n->Attr(u"w:type") == u"page" ? wrkPageBreak : wrkLineBreak);
    Children(n);
  } else if (type == typeid(TDOCXFieldNode)) {
    // A form field's default text comes before its start.
    Children(n);
    // Only the begin and end marks make runs; a "separate" mark adds none.
    const String& kind = n->Attr(u"w:fldCharType");
    if (kind == u"begin")
      Add(wrkFieldStart, FModel.AddField(WordParseField(Trim(n->Content()))));
    else if (kind == u"end")
      Add(wrkFieldEnd);
  } else if (type == typeid(TDOCXHyperlinkNode)) {
    // A web link names its target by relationship; a link inside the document by
    // bookmark; both together point into the target.
    TWordField f;
    f.Kind = wfkHyperlink;
    f.Link.Address = FDocument.RelationTarget(n->Attr(u"r:id"));
    f.Link.Bookmark = n->Attr(u"w:anchor");
    f.Link.Tip = n->Attr(u"w:tooltip");
    // The start and end runs enclose those of the children, so whatever is added between them
    // becomes part of the link.
    Add(wrkLinkStart, FModel.AddField(std::move(f)));
    Children(n);
    Add(wrkLinkEnd);
  } else if (type == typeid(TDOCXTextInputNode)) {
    if (THtNode* def = n->NodebyName(u"w:default")) Add(wrkText, -1, def->Attr(u"w:val"));
  } else if (type == typeid(TDOCXNoteRefNode)) {
    // The mark at the head of a note's own text.
    if (tag == u"w:footnoteRef" || tag == u"w:endnoteRef") {
      Add(wrkNoteMark, -1, FDocument.CurrentNoteMark);
      return;
    }
    const bool endnote = tag.starts_with(u"w:endnote");
    const String id = n->Attr(u"w:id");
    const String mark = FDocument.NoteMark(endnote ? 1 : 0, id);
    // The first reference creates the note without text, and Note fills it later under the same
    // key. Further references to the same id point to the same entry.
    auto [at, made] = FNotes.try_emplace((endnote ? u"e" : u"f") + id, Integer(FModel.Notes.size()));
    if (made) {
      TWordNote note;
      note.Endnote = endnote;
      note.Id = id;
      note.Mark = mark;
      FModel.Notes.push_back(std::move(note));
    }
    Add(wrkNoteRef, at->second);
  } else if (type == typeid(TDOCXCommentNode)) {
    if (tag == u"w:commentRangeStart") {
      // Remembered so that a comment reference with this id, met later, does not add a second
      // mark.
      FDocument.CommentRanges.insert(static_cast<TDOCXCommentNode*>(n)->GetCommentId());
      Add(wrkCommentStart, Comment(n));
    } else if (tag == u"w:commentRangeEnd") {
      Add(wrkCommentEnd);
    } else if (!FDocument.CommentRanges.count(static_cast<TDOCXCommentNode*>(n)->GetCommentId())) {
      // A comment on a point (no range) is a mark that shows its text.
      Add(wrkCommentRef, Comment(n));
    }
  } else if (type == typeid(TDOCXBookmarkNode)) {
    // A bookmark among a row's cells is the next cell's.
    if (!n->Parent() || n->Parent()->Tag() != u"w:tr") {
      // The entry is added first, and the run then refers to it as the last one.
      FModel.Bookmarks.push_back({static_cast<TDOCXBookmarkNode*>(n)->BookmarkName()});
      Add(wrkBookmarkStart, Integer(FModel.Bookmarks.size()) - 1);
    }
    Children(n);
  } else if (type == typeid(TDOCXAlternateNode)) {
    if (THtXMLNode* branch = static_cast<TDOCXAlternateNode*>(n)->Branch())
      Node(branch);
    else
      Children(n);
  } else if (type == typeid(TDOCXSDTNode)) {
    THtXMLNode* id = n->NodebyName(u"w:sdtPr/w:id");
    THtXMLNode* sdtTag = n->NodebyName(u"w:sdtPr/w:tag");
    // A control without an id or a tag gets empty text for it.
    FModel.Controls.push_back({id ? id->Attr(u"w:val") : String(), sdtTag ? sdtTag->Attr(u"w:val") : String()});
    Add(wrkControlStart, Integer(FModel.Controls.size()) - 1);
    Children(n);
    Add(wrkControlEnd);
  } else if (type == typeid(TDOCXNode) || type == typeid(TDOCXRootNode)) {
    Children(n);
  } else {
    // A drawing, picture, formula or chart (or a block inside a paragraph's content)
    // writes itself where the walk reaches its run; the model's content its HTML
    // reaches is filled now, in document order, as a text box of its own.
    FDrawings.push_back({n, FDocument.CurrentSection, FRelations});
    // The run keeps only the position in FDrawings; the form's Drawing callback passes it to
    // WriteDrawing when the walk gets there.
    Add(wrkShape, Integer(FDrawings.size()) - 1);
    const Integer box = Integer(FModel.TextBoxes.size());
    FModel.TextBoxes.emplace_back();
    {
      // Paragraphs inside the drawing must land in its own box and not in the story of the
      // paragraph around it.
      TStoryScope story(*this, {skTextBox, box});
      Reach(n);
    }
    // An empty box is removed only while it is the last one. If drawings inside have added boxes
    // after it, it stays, because removing it would shift their indices.
    if (FModel.TextBoxes.back().empty() && size_t(box) + 1 == FModel.TextBoxes.size()) FModel.TextBoxes.pop_back();
  }
}
