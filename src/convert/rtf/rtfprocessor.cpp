/*
 * Reads RTF tokens in one pass and turns them into paragraphs and formatted runs for a document
 * model. ProcessGroup drives the work: an opening brace saves state and group name, a control word
 * is looked up in a shared table and run as a processor method, and text goes to the current
 * destination, which may keep it as body text, information or markup, or drop it. Body text waits
 * in Run until FlushRun hands it to the model. PopState lets the destination finish, then restores
 * the outer formatting. Process sets the first destination and token before the loop starts.
 */
#include "convert/rtf/rtfprocessor.h"

#include "core/markupescape.h"
#include "core/serialize.h"

VM_IMPLEMENT_CLASS(TRTFState)
VM_IMPLEMENT_CLASS(TRTFPara)
VM_IMPLEMENT_CLASS(TRTFParaList)
VM_IMPLEMENT_CLASS(TRTFDestination)
VM_IMPLEMENT_CLASS(TRTFMainDestination)
VM_IMPLEMENT_CLASS(TRTFInfoDestination)
VM_IMPLEMENT_CLASS(TRTFHTMLDestination)
VM_IMPLEMENT_CLASS(TRTFListDestination)
VM_IMPLEMENT_CLASS(TRTFShapeDestination)
VM_IMPLEMENT_CLASS(TRTFPlainDestination)
VM_IMPLEMENT_CLASS(TRTFNoneDestination)
VM_IMPLEMENT_CLASS(TRTFFontTable)
VM_IMPLEMENT_CLASS(TRTFProcessor)

namespace {

// Built by the first processor, read-only afterwards.
THtObjectDictionary* RTFCommands = nullptr;

}  // namespace

// ---- states ----------------------------------------------------------------------

void TRTFState::Assign(const TRTFState& Source) {
  // ResetMark, Border and LastRow are left out, so a new state filled from here starts with their
  // defaults. In EndParagraph this keeps a last-row mark with the paragraph that ends and off the
  // next one.
  Destination = Source.Destination;
  Para = Source.Para;
  Run = Source.Run;
  ParaStyle.Assign(Source.ParaStyle);
  CodePage = Source.CodePage;
  Font = Source.Font;
  Deleted = Source.Deleted;
  InTable = Source.InTable;
  CellEnd = Source.CellEnd;
  RowEnd = Source.RowEnd;
  CellShading = Source.CellShading;
  ListOverride = Source.ListOverride;
  ListLevel = Source.ListLevel;
  FallbackCount = Source.FallbackCount;
  Heading = Source.Heading;
}

// Works on a copy, so ParaStyle itself never takes on the declarations made from Para.
TCSSStyleSet TRTFState::ParaCSS() const {
  TCSSStyleSet s = ParaStyle;
  WordParaPropsToCSS(Para, s);
  return s;
}

// The original object goes on the stack and the copy becomes current. Pop therefore gives back the
// outer state with its border and marks too, although Assign does not copy them.
void TRTFStack::Push(std::unique_ptr<TRTFState>& AState) {
  auto copy = std::make_unique<TRTFState>();
  copy->Assign(*AState);
  FItems.push_back(std::move(AState));
  AState = std::move(copy);
}

// The stack must not be empty; PopState tests Count before it calls this.
void TRTFStack::Pop(std::unique_ptr<TRTFState>& AState) {
  AState = std::move(FItems.back());
  FItems.pop_back();
}

TRTFFont* TRTFFontTable::Find(Integer ANumber) const {
  TObject* o = nullptr;
  return TryGetValue(ANumber, o) ? static_cast<TRTFFont*>(o) : nullptr;
}

// ---- destinations ----------------------------------------------------------------

void TRTFDestination::AddText(const String& AText) { Processor->Run += AText; }

// In text-only mode the markup is dropped, but the pending run still goes out at this point.
void TRTFDestination::AddHTML(const String& AHTML) {
  if (Processor->ModelHTML)
    Processor->AddModelMark(wrkHTML, -1, AHTML);
  else
    Processor->FlushRun();
}

// PopState calls this before it restores the outer state and before the group name is popped, so
// GroupName still names the group that is closing.
void TRTFDestination::EndGroup() {
  TRTFProcessor* p = Processor;
  // A page field without a result must not take the next field's result.
  if (p->GroupName == u"field") p->FieldResultPending = false;
  if (!p->FOpenFields.empty()) p->EndModelFields();
  if (p->FListTextStart >= 0 && (p->GroupName == u"listtext" || p->GroupName == u"pntext")) p->ListTextEnded();
}

// The list owns the paragraph. Owner lets PopState and WriteTextBox tell a shape's own paragraph
// from one that merely surrounds the shape.
void TRTFDestination::AddPara(TRTFPara* APara) {
  APara->Owner = this;
  Paras.Add(APara);
}

// Text gathers over nested groups, and the closing group's name decides which document field
// receives it.
void TRTFInfoDestination::EndGroup() {
  TRTFDestination::EndGroup();
  TRTFProcessor* p = Processor;
  if (p->Document) {
    if (p->GroupName == u"title")
      p->Document->Title = Text;
    else if (p->GroupName == u"author")
      p->Document->Author = Text;
    else if (p->GroupName == u"keywords")
      p->Document->Keywords = Text;
  }
  // The name on top of the stack is the enclosing group's. In {\info{\title A{\b B}}} the inner
  // group ends under "title", so the text stays and grows to "AB"; the title group ends under
  // "info", so it is stored and then cleared for the next field.
  if (p->GroupDepth > 0 && p->GroupNames[p->GroupDepth - 1] == u"info") Text.clear();
}

void TRTFHTMLDestination::AddText(const String& AText) {
  TRTFProcessor* p = Processor;
  p->HasHTMLMarkup = true;
  // Pending body text must go out first, or it would land after the markup that follows it.
  p->FlushRun();
  // Plain text is the markup's source.
  if (p->ModelHTML)
    p->AddModelMark(wrkHTML, -1, AText);
  else
    p->AddModelText(AText, -1);
}

// The paragraphs go straight to the body's list, which also makes the main destination their
// Owner.
void TRTFHTMLDestination::AddPara(TRTFPara* APara) { Processor->MainDestination->AddPara(APara); }

// Groups nested in the shape end here as well while this destination is current; only the end of
// the shpinst group writes the box.
void TRTFShapeDestination::EndGroup() {
  TRTFDestination::EndGroup();
  if (Processor->GroupName == u"shpinst") Processor->WriteTextBox();
}

// ---- the processor ---------------------------------------------------------------

TRTFProcessor::TRTFProcessor(const TBytes& ABytes, THtOfficeDocument* ADocument)
    : Document(ADocument),
      Model(std::make_unique<TWordDocModel>()),
      Tokenizer(new TRTFTokenizer(ABytes)),
      State(new TRTFState()),
      MainDestination(new TRTFMainDestination(this)),
      HeaderDestination(new TRTFDestination(this)),
      FooterDestination(new TRTFDestination(this)),
      InfoDestination(new TRTFInfoDestination(this)),
      HTMLDestination(new TRTFHTMLDestination(this)),
      ListDestination(new TRTFListDestination(this)),
      ShapeDestination(new TRTFShapeDestination(this)),
      NoneDestination(new TRTFNoneDestination(this)) {
  // Without a document IsTextOnly answers false, so the full HTML model is built.
  ModelHTML = !IsTextOnly();
  ModelFormatting = ModelHTML;
  // The text is never longer than the file: one buffer, never moved (in HTML only
  // a picture's markup can outgrow it).
  Model->Chars.reserve(ABytes.size());
  BuildCommandTable();
}

TRTFProcessor::~TRTFProcessor() = default;

// The handler is converted to the record's own pointer type for storage; RunCommand must convert
// it back to THandler before calling it.
void TRTFProcessor::AddCommand(const String& AKeyword, THandler AHandler) {
  RTFCommands->Add(AKeyword, new TCommandRec(AKeyword, static_cast<TCommandRec::THandler>(AHandler)));
}

// Gives nullptr for an unknown word and also while no table exists.
TCommandRec* TRTFProcessor::FindCommand(const String& AKeyword) {
  TObject* o = nullptr;
  return RTFCommands && RTFCommands->TryGetValue(AKeyword, o) ? static_cast<TCommandRec*>(o) : nullptr;
}

void TRTFProcessor::RunCommand(const TCommandRec* ARec) {
  const THandler handler = static_cast<THandler>(ARec->Handler);
  (this->*handler)();
}

// A processor still reading would find no keywords after this. The next one constructed builds the
// table again.
void TRTFProcessor::FreeCommandTable() { FreeAndNil(RTFCommands); }

// Handlers take no argument: the word is still the current token when they run, which is how one
// handler can serve several words. A word missing from the table is ignored, and a group that
// opens with \* and such a word is skipped whole, so adding an entry also decides whether that
// group is read.
void TRTFProcessor::BuildCommandTable() {
  if (RTFCommands) return;
  RTFCommands = new THtObjectDictionary(511, true, HtKeyField<&TCommandRec::Name>);
  for (const char16_t* w : {u"b", u"i", u"caps", u"scaps", u"embo", u"impr", u"shad", u"strike", u"striked", u"ul",
                            u"uld", u"uldash", u"uldb", u"ulwave", u"ulw", u"ulnone", u"v", u"rtlch", u"ltrch",
                            u"expnd", u"expndtw", u"chcbpat", u"cb"})
    AddCommand(w, &TRTFProcessor::DoCharWord);
  AddCommand(u"fs", &TRTFProcessor::DoFontSize);
  AddCommand(u"cf", &TRTFProcessor::DoColor);
  AddCommand(u"highlight", &TRTFProcessor::DoHighlight);
  AddCommand(u"sub", &TRTFProcessor::DoSubSuper);
  AddCommand(u"super", &TRTFProcessor::DoSubSuper);
  AddCommand(u"nosupersub", &TRTFProcessor::DoNoSubSuper);
  AddCommand(u"up", &TRTFProcessor::DoUpDown);
  AddCommand(u"dn", &TRTFProcessor::DoUpDown);
  AddCommand(u"fi", &TRTFProcessor::DoFirstIndent);
  for (const char16_t* w : {u"li", u"ri", u"sb", u"sa"}) AddCommand(w, &TRTFProcessor::DoSpacing);
  AddCommand(u"sl", &TRTFProcessor::DoLineSpacing);
  AddCommand(u"slmult", &TRTFProcessor::DoLineMultiple);
  AddCommand(u"tx", &TRTFProcessor::DoTabStop);
  for (const char16_t* w : {u"tqr", u"tqc", u"tqdec"}) AddCommand(w, &TRTFProcessor::DoTabKind);
  for (const char16_t* w : {u"keep", u"pagebb"}) AddCommand(w, &TRTFProcessor::DoParaToggle);
  AddCommand(u"cbpat", &TRTFProcessor::DoParaBackground);
  AddCommand(u"page", &TRTFProcessor::DoPageBreak);
  for (const char16_t* w : {u"brdrt", u"brdrr", u"brdrb", u"brdrl", u"box"}) AddCommand(w, &TRTFProcessor::DoBorderSide);
  for (const char16_t* w : {u"brdrs", u"brdrdot", u"brdrdash", u"brdrdashsm", u"brdrdashd", u"brdrdashdd", u"brdrth",
                            u"brdrtbl", u"brdrnone", u"brdrnil", u"brdrdb", u"brdrw"})
    AddCommand(w, &TRTFProcessor::DoBorderStyle);
  AddCommand(u"brdrcf", &TRTFProcessor::DoBorderColor);
  AddCommand(u"brsp", &TRTFProcessor::DoBorderSpace);
  for (const char16_t* w : {u"emdash", u"endash", u"lquote", u"rquote", u"ldblquote", u"rdblquote"})
    AddCommand(w, &TRTFProcessor::DoSpecialChar);
  AddCommand(u"bullet", &TRTFProcessor::DoBullet);
  AddCommand(u"line", &TRTFProcessor::DoLine);
  AddCommand(u"objattph", &TRTFProcessor::DoObjectPlaceholder);
  AddCommand(u"deleted", &TRTFProcessor::DoDeleted);
  for (const char16_t* w : {u"qc", u"qj", u"ql", u"qr"}) AddCommand(w, &TRTFProcessor::DoAlign);
  AddCommand(u"par", &TRTFProcessor::DoPar);
  AddCommand(u"tab", &TRTFProcessor::DoTab);
  AddCommand(u"pard", &TRTFProcessor::DoPard);
  for (const char16_t* w : {u"margt", u"margr", u"margb", u"margl"}) AddCommand(w, &TRTFProcessor::DoMargin);
  for (const char16_t* w : {u"paperw", u"paperh"}) AddCommand(w, &TRTFProcessor::DoPaperSize);
  AddCommand(u"plain", &TRTFProcessor::DoPlain);
  AddCommand(u"f", &TRTFProcessor::DoFont);
  AddCommand(u"fonttbl", &TRTFProcessor::DoFontTable);
  AddCommand(u"deff", &TRTFProcessor::DoDefaultFont);
  AddCommand(u"defchp", &TRTFProcessor::DoDefaultChar);
  AddCommand(u"colortbl", &TRTFProcessor::DoColorTable);
  AddCommand(u"stylesheet", &TRTFProcessor::DoStyleSheet);
  AddCommand(u"s", &TRTFProcessor::DoStyle);
  AddCommand(u"uc", &TRTFProcessor::DoFallbackCount);
  AddCommand(u"ansicpg", &TRTFProcessor::DoAnsiCodePage);
  AddCommand(u"lang", &TRTFProcessor::DoLanguage);
  AddCommand(u"info", &TRTFProcessor::DoInfo);
  for (const char16_t* w : {u"header", u"headerr", u"headerl", u"headerf"}) AddCommand(w, &TRTFProcessor::DoHeader);
  for (const char16_t* w : {u"footer", u"footerr", u"footerl", u"footerf"}) AddCommand(w, &TRTFProcessor::DoFooter);
  AddCommand(u"htmltag", &TRTFProcessor::DoHTMLTag);
  AddCommand(u"pn", &TRTFProcessor::DoListText);
  AddCommand(u"pnlvlblt", &TRTFProcessor::DoBulletLevel);
  // A list item's marker as text, for readers without lists: the item element
  // writes its own, and plain text stays the text of the HTML.
  AddCommand(u"pntext", &TRTFProcessor::DoListNumberText);
  AddCommand(u"listtext", &TRTFProcessor::DoListNumberText);
  AddCommand(u"nonshppict", &TRTFProcessor::DoAltPicture);
  AddCommand(u"listtable", &TRTFProcessor::DoListTable);
  AddCommand(u"trowd", &TRTFProcessor::DoRowDefinition);
  AddCommand(u"intbl", &TRTFProcessor::DoInTable);
  AddCommand(u"cellx", &TRTFProcessor::DoCellEdge);
  for (const char16_t* w : {u"clwWidth", u"clftsWidth", u"clvmrg"}) AddCommand(w, &TRTFProcessor::DoCellProperty);
  for (const char16_t* w : {u"clbrdrt", u"clbrdrr", u"clbrdrb", u"clbrdrl"}) AddCommand(w, &TRTFProcessor::DoBorderSide);
  for (const char16_t* w : {u"clcbpat", u"clcfpat"}) AddCommand(w, &TRTFProcessor::DoCellBackground);
  for (const char16_t* w : {u"trqc", u"trql", u"trqr"}) AddCommand(w, &TRTFProcessor::DoRowAlign);
  AddCommand(u"cell", &TRTFProcessor::DoCell);
  AddCommand(u"row", &TRTFProcessor::DoRow);
  AddCommand(u"lastrow", &TRTFProcessor::DoLastRow);
  AddCommand(u"fldinst", &TRTFProcessor::DoFieldInstruction);
  AddCommand(u"pict", &TRTFProcessor::DoPicture);
  AddCommand(u"shppict", &TRTFProcessor::DoPicture);
  AddCommand(u"background", &TRTFProcessor::DoBackground);
  AddCommand(u"fldrslt", &TRTFProcessor::DoFieldResult);
  AddCommand(u"shpinst", &TRTFProcessor::DoShapeInstruction);
  for (const char16_t* w : {u"shpleft", u"shptop", u"shpright", u"shpbottom"})
    AddCommand(w, &TRTFProcessor::DoShapePosition);
  AddCommand(u"sp", &TRTFProcessor::DoShapeProperty);
  AddCommand(u"listoverridetable", &TRTFProcessor::DoListOverrideTable);
  AddCommand(u"ls", &TRTFProcessor::DoListOverrideNumber);
  AddCommand(u"ilvl", &TRTFProcessor::DoListLevel);
  AddCommand(u"footnote", &TRTFProcessor::DoFootnote);
  AddCommand(u"annotation", &TRTFProcessor::DoFootnote);
  AddCommand(u"ftnalt", &TRTFProcessor::DoNoteKind);
  AddCommand(u"atnauthor", &TRTFProcessor::DoAnnotationAuthor);
  AddCommand(u"bkmkstart", &TRTFProcessor::DoBookmark);
  AddCommand(u"bkmkend", &TRTFProcessor::DoBookmark);
  AddCommand(u"atrfstart", &TRTFProcessor::DoCommentRange);
  AddCommand(u"atrfend", &TRTFProcessor::DoCommentRange);
}

// The loop looks at the current token before it reads another, so the first token must be loaded
// here.
void TRTFProcessor::Process() {
  Destination = MainDestination.get();
  NextToken();
  ProcessGroup();
}

void TRTFProcessor::ProcessGroup() {
  // The depth at entry marks the group this call belongs to, so that a nested call stops at its
  // own closing brace. At the top level it is 0, and a closing brace with no group open ends the
  // reading.
  const Integer d0 = GroupDepth;
  TRTFTokenizer& t = *Tokenizer;
  while (!t.AtEnd) {
    // A reference to the tokenizer's token, not a copy: after each NextToken it shows the new
    // token, which the tests below depend on.
    const TRTFToken& tok = t.Token;
    switch (tok.Kind) {
      case rtkGroupOpen: {
        NextToken();
        if (GroupDepth >= MaxGroupDepth) {
          // Deeper than the group names reach: the group goes whole, so the state
          // stack stays bounded.
          SkipGroup();
          break;
        }
        bool starred = false;
        if (tok.Kind == rtkSymbol && tok.Text == u"*") {
          starred = true;
          NextToken();
        }
        // Must come after the \* is passed, since the name is taken from the current token, and
        // before the handler, which may look at GroupName.
        PushGroupName();
        TCommandRec* rec = tok.Kind == rtkWord ? FindCommand(tok.Text) : nullptr;
        if (rec) {
          // Saved before the handler runs, so that what it changes is undone when the group
          // closes.
          PushState();
          // Tells whether the handler read on by itself. If the count is unchanged, its word is
          // still current and is stepped over below; otherwise the token where it stopped has not
          // been handled yet and must not be lost.
          const Int64 before = t.TokenCount;
          HandlerOpenedGroup = true;
          GroupStarred = starred;
          RunCommand(rec);
          HandlerOpenedGroup = false;
          GroupStarred = false;
          if (t.TokenCount == before) NextToken();
        } else if (starred && tok.Kind == rtkWord) {
          // No state was pushed for this group, so only its name is popped after the skip.
          SkipGroup();
          PopGroupName();
        } else {
          // The group's first token is left in place, and the next turn of the loop handles it.
          PushState();
        }
        break;
      }
      case rtkGroupClose:
        // The brace is not consumed here; the caller closes its own group.
        if (GroupDepth == d0) return;
        // The state goes before the name, because the destination's EndGroup reads GroupName and
        // the names below it.
        PopState();
        PopGroupName();
        NextToken();
        break;
      case rtkWord:
        if (TCommandRec* rec = FindCommand(tok.Text)) {
          // Both flags would still be set if this loop was entered from a handler that opened a
          // group, and this word was not found at an opening brace.
          HandlerOpenedGroup = false;
          GroupStarred = false;
          RunCommand(rec);
        }
        NextToken();
        break;
      case rtkText:
      case rtkChars:
        Destination->AddText(tok.Text);
        NextToken();
        break;
      case rtkSymbol:
        if (tok.Text == u"\r" || tok.Text == u"\n")
          Destination->AddHTML(u"<br/>");
        else if (tok.Text == u"~")
          Destination->AddText(u"\u00A0");
        NextToken();
        break;
      case rtkSemicolon:
        // Outside the tables that read their own entries a semicolon is text (one
        // after a control word or a group would otherwise be lost).
        Destination->AddText(u";");
        NextToken();
        break;
    }
  }
}

void TRTFProcessor::PushGroupName() {
  // GroupNames has MaxGroupDepth entries. ProcessGroup skips deeper groups before it comes here,
  // so pushes and pops stay paired.
  if (GroupDepth >= MaxGroupDepth) return;
  GroupNames[GroupDepth++] = GroupName;
  GroupName = Token().Text;
}

void TRTFProcessor::PopGroupName() {
  if (GroupDepth <= 0) return;
  GroupName = std::move(GroupNames[--GroupDepth]);
}

void TRTFProcessor::PushState() {
  // The live destination is kept in the processor; the state only records it so that PopState can
  // return to it.
  State->Destination = Destination;
  Stack.Push(State);
}

void TRTFProcessor::PopState() {
  if (Stack.Count() == 0) return;
  // Text is flushed only when the outer formatting differs, and before the pop, because FlushRun
  // takes the format from State. In a{b}c the text stays one run "abc"; if the inner group changed
  // the formatting, "b" goes out here in its own format.
  if (!Run.empty() && !(State->Run == Stack.Top()->Run)) FlushRun();
  Destination->EndGroup();
  Stack.Pop(State);
  TRTFDestination* restored = State->Destination ? State->Destination : MainDestination.get();
  // The model's paragraph around a shape goes on after it (in HTML the box is a
  // paragraph of its own between the two halves).
  const bool inlineShape = !ModelHTML && Para && Destination == ShapeDestination.get() && Para->Owner != Destination;
  // Destination is still the closing one here, so a paragraph that the flush in EndParagraph has
  // to make joins the right list. The state is already the outer one, and that is what the
  // paragraph keeps.
  if (Destination != restored && !inlineShape) EndParagraph();
  Destination = restored;
  Tokenizer->FallbackCount = State->FallbackCount;
  // Text after a group decodes as it did before the group.
  Tokenizer->CodePage = State->CodePage;
  Tokenizer->Font = State->Font;
}

void TRTFProcessor::SkipGroup() {
  TRTFTokenizer& t = *Tokenizer;
  // Starts at 1 for the brace already read. For {x{y}z} the depth goes 1, 2, 1, 0, and the token
  // after the last brace becomes current. At the end of the input an unclosed group simply stops.
  Integer depth = 1;
  while (!t.AtEnd) {
    if (t.Token.Kind == rtkGroupOpen) {
      ++depth;
    } else if (t.Token.Kind == rtkGroupClose && --depth == 0) {
      NextToken();
      return;
    }
    NextToken();
  }
}

// Takes the same steps in the same order as the closing brace in ProcessGroup. Since it reads a
// token, the loop there does not step over another one.
void TRTFProcessor::CloseGroup() {
  PopState();
  PopGroupName();
  NextToken();
}

// The tokenizer needs the value for the text that follows, and the state keeps it so that PopState
// can restore it after nested groups.
void TRTFProcessor::SetCodePage(Integer ACodePage) {
  State->CodePage = ACodePage;
  Tokenizer->CodePage = ACodePage;
}

void TRTFProcessor::FlushRun() {
  // Without this return, an empty run would create a paragraph with nothing in it.
  if (Run.empty()) return;
  // Only a paragraph that is not there yet is made, which ends none.
  CurrentPara();
  AddModelText(Run, ModelFormatting ? ModelRunFormat() : -1);
  Run.clear();
}

TRTFPara* TRTFProcessor::CurrentPara() {
  if (!Para) NewParagraph();
  return Para;
}

void TRTFProcessor::NewParagraph() {
  if (Para) EndParagraph();
  // The mark stays for the paragraph a \pard began: text waits in the run, so the
  // paragraph is made only after the \pard, and clearing here would leave every
  // paragraph without its border.
  Para = new TRTFPara();
  Destination->AddPara(Para);
}

void TRTFProcessor::EndParagraph() {
  // The flush comes before the test, since pending text may only now create the paragraph. With
  // neither text nor an open paragraph nothing changes, and ResetMark keeps waiting.
  FlushRun();
  if (!Para) return;
  TRTFPara* p = Para;
  auto next = std::make_unique<TRTFState>();
  next->Assign(*State);
  // The paragraph takes the state object itself and the copy made above goes on as the current
  // one, so later formatting words cannot alter a finished paragraph.
  p->State = std::move(State);
  State = std::move(next);
  p->BulletFormat = BulletFormat;
  p->State->ResetMark = ResetMark;
  // Read from the paragraph's state, because the new current state has lost the mark.
  p->LastRow = p->State->LastRow;
  Para = nullptr;
  // Cleared once handed over, so only the first paragraph ended after the mark was set carries it.
  ResetMark = false;
}

void TRTFProcessor::WriteTextBox() {
  // The shape's last paragraph belongs in the box; left open it would outlive the
  // list that owns it. The model's paragraph that holds the shape goes on after it
  // in plain text.
  TRTFParaList& paras = ShapeDestination->Paras;
  if (Para && (ModelHTML || Para->Owner == ShapeDestination.get())) EndParagraph();
  // A row holder among the freed paragraphs goes with them, and so do pointers
  // saved by groups still open around this one.
  if (RowPara && paras.IndexOf(RowPara) >= 0) RowPara = nullptr;
  for (TRTFPara** held : HeldParas)
    if (*held && paras.IndexOf(*held) >= 0) *held = nullptr;
  // The box's text follows the body, as the other word-processing readers give it;
  // in HTML the box is a paragraph of the body where the shape stands.
  ForgetNoteParas(paras);
  // The blocks must be made before the list is cleared at the end, which frees the paragraphs they
  // are built from.
  TWordBlocks blocks = ModelBlocks(paras);
  if (ModelHTML) {
    Model->TextBoxes.push_back(std::move(blocks));
    auto* box = new TRTFPara();
    // A finished paragraph has a state, and this one never passes through EndParagraph, so it gets
    // a default one.
    box->State = std::make_unique<TRTFState>();
    box->Box = true;
    // The box's div; the shape run writes its story and ends it.
    AddRunTo(*box, wrkHTML, -1,
             u"<div class=\"textbox\" style=\"position:absolute; " + EncodeHTMLAttr(ShapeStyle.AsString()) + u"\">");
    // The index is that of the box just stored, 0 for the first one, so the box must be added to
    // TextBoxes before this run.
    AddRunTo(*box, wrkShape, Integer(Model->TextBoxes.size()) - 1, StringView());
    MainDestination->AddPara(box);
  } else if (!blocks.empty()) {
    // In plain text a shape without blocks leaves nothing behind, while in HTML even an empty box
    // is written for its div.
    Model->TextBoxes.push_back(std::move(blocks));
  }
  // Style and paragraphs are emptied because the next shape uses the same members.
  ShapeStyle.Clear();
  paras.Clear();
}
