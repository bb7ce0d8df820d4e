// The document model of an RTF file: runs as the processor reads them, notes,
// comments and bookmarks, and after the reading the blocks of paragraphs, tables
// and lists that the model's writers take (plain text, and HTML in the HTML form).
#include "convert/rtf/rtfprocessor.h"

#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "convert/rtf/rtftables.h"
#include "core/numutils.h"

namespace {

// A note's or comment's text: the group's end gives the paragraph it interrupted
// back, so the text after the reference goes on in it.
class TRTFNoteDestination : public TRTFDestination {
 public:
  TRTFNoteDestination(TRTFProcessor* AProcessor, TRTFDestination* AOuter, TRTFPara* AOuterPara, bool AComment)
      : TRTFDestination(AProcessor), Outer(AOuter), OuterPara(AOuterPara), Comment(AComment) {}
  void EndGroup() override {
    TRTFDestination::EndGroup();
    TRTFProcessor* p = Processor;
    if (Ended || p->GroupName != (Comment ? u"annotation" : u"footnote") || p->Destination != this) return;
    Ended = true;
    std::erase(p->OpenNotes, this);
    p->EndParagraph();
    // The state below names the outer destination: the processor takes it without
    // ending the paragraph it gives back.
    p->Destination = Outer;
    p->Para = OuterPara;
  }
  TRTFDestination* Outer;
  TRTFPara* OuterPara;
  // The group's word: \annotation or \footnote.
  bool Comment;
  bool Ended = false;
};

}  // namespace

Integer TRTFProcessor::ModelRunFormat() {
  return FModelRuns.Get(State->Run, [this](const TWordRunProps& A) { return Model->AddRunFormat(TWordRunProps(A)); });
}

void TRTFProcessor::AddModelText(StringView AText, Integer AFormat) {
  if (AText.empty()) return;
  String& chars = Model->Chars;
  std::vector<TWordRun>& runs = CurrentPara()->Runs;
  if (!runs.empty()) {
    TWordRun& last = runs.back();
    if (last.Kind == wrkText && last.Format == AFormat && size_t(last.TextStart + last.TextLength) == chars.size()) {
      chars.append(AText);
      last.TextLength += Integer(AText.size());
      return;
    }
  }
  runs.push_back({wrkText, AFormat, -1, Integer(chars.size()), Integer(AText.size())});
  chars.append(AText);
}

void TRTFProcessor::AddRunTo(TRTFPara& APara, TWordRunKind AKind, Integer AIndex, StringView AText) {
  String& chars = Model->Chars;
  APara.Runs.push_back({AKind, -1, AIndex, Integer(chars.size()), Integer(AText.size())});
  chars.append(AText);
}

void TRTFProcessor::AddModelMark(TWordRunKind AKind, Integer AIndex, StringView AText) {
  FlushRun();
  AddRunTo(*CurrentPara(), AKind, AIndex, AText);
}

void TRTFProcessor::EndModelFields() {
  // The field's group ends (or, in a broken file, a group around it).
  while (!FOpenFields.empty() && GroupDepth <= FOpenFields.back()) {
    FOpenFields.pop_back();
    AddModelMark(wrkFieldEnd);
  }
}

void TRTFProcessor::ListTextEnded() {
  FlushRun();
  if (Para && FListTextStart == 0) Para->MarkerRuns = Integer(Para->Runs.size());
  FListTextStart = -1;
}

void TRTFProcessor::DoFootnote() {
  if (!HandlerOpenedGroup) return;
  const bool comment = Token().Text == u"annotation";
  // A comment over a range shows as that range.
  if (comment && FPendingRanges > 0)
    --FPendingRanges;
  else
    AddModelMark(comment ? wrkCommentRef : wrkNoteRef, comment ? FCommentCount : FNoteCount);
  ++(comment ? FCommentCount : FNoteCount);
  FlushRun();
  TModelNote& note = FNotes.emplace_back();
  note.Destination = std::make_unique<TRTFNoteDestination>(this, Destination, Para, comment);
  note.Comment = comment;
  if (comment) note.Author = std::move(FCommentAuthor);
  FCommentAuthor.clear();
  Para = nullptr;
  Destination = note.Destination.get();
  OpenNotes.push_back(Destination);
}

void TRTFProcessor::DoNoteKind() {
  // \ftnalt inside the note makes it an endnote.
  if (!FNotes.empty() && Destination == FNotes.back().Destination.get()) FNotes.back().Endnote = true;
}

String TRTFProcessor::ReadGroupText() {
  String text;
  NextToken();
  ReadEntryTokens(false, [&text](const TRTFToken& tok) {
    if (tok.Kind == rtkText || tok.Kind == rtkChars) text += tok.Text;
  });
  if (!Tokenizer->AtEnd) CloseGroup();
  return Trim(text);
}

void TRTFProcessor::DoAnnotationAuthor() {
  if (HandlerOpenedGroup) FCommentAuthor = ReadGroupText();
}

void TRTFProcessor::DoCommentRange() {
  if (!HandlerOpenedGroup) return;
  const bool start = Token().Text == u"atrfstart";
  const String id = ReadGroupText();
  if (start) {
    // The comments come in the order their ranges start, each after its range.
    const Integer comment = FCommentCount + FPendingRanges++;
    FCommentRanges[id] = comment;
    AddModelMark(wrkCommentStart, comment);
  } else if (const auto it = FCommentRanges.find(id); it != FCommentRanges.end()) {
    AddModelMark(wrkCommentEnd, it->second);
  }
}

void TRTFProcessor::DoBookmark() {
  if (!HandlerOpenedGroup) return;
  const bool start = Token().Text == u"bkmkstart";
  const String name = ReadGroupText();
  if (start) {
    Model->Bookmarks.push_back({name});
    FBookmarks[name] = Integer(Model->Bookmarks.size()) - 1;
    AddModelMark(wrkBookmarkStart, Integer(Model->Bookmarks.size()) - 1);
  } else {
    auto it = FBookmarks.find(name);
    AddModelMark(wrkBookmarkEnd, it == FBookmarks.end() ? -1 : it->second);
  }
}

void TRTFProcessor::ForgetNoteParas(const TRTFParaList& AParas) {
  // Only a note still open can give a paragraph back.
  for (TRTFDestination* d : OpenNotes) {
    auto* dest = static_cast<TRTFNoteDestination*>(d);
    if (dest->OuterPara && AParas.IndexOf(dest->OuterPara) >= 0) dest->OuterPara = nullptr;
  }
}

// ---- the blocks ------------------------------------------------------------------

void TRTFProcessor::ModelTableForm(TWordTable& ATable, bool AGridSet) {
  ATable.Number = ++FTableCount;
  TCSSStyleSet css;
  css.SetValue(u"border-collapse", u"collapse");
  if (ATable.Align == walCenter || ATable.Align == walRight) css.SetValue(u"margin-left", u"auto");
  if (ATable.Align == walCenter) css.SetValue(u"margin-right", u"auto");
  ATable.Style = css.AsString();
  ATable.GridSet.assign(ATable.Grid.size(), AGridSet);
  // Cells without borders or shading differ in their width alone: their
  // declarations are made once per width.
  std::unordered_map<Integer, String> byWidth;
  for (TWordRow& row : ATable.Rows)
    for (TWordCell& cell : row.Cells) {
      const bool plain = !cell.Shading && cell.VAlign == wcaTop &&
                         std::none_of(std::begin(cell.Borders), std::end(cell.Borders),
                                      [](const TWordBorder& B) { return B.Set; });
      if (plain)
        if (const auto it = byWidth.find(cell.Width.value_or(-1)); it != byWidth.end()) {
          cell.Style = it->second;
          continue;
        }
      TCSSStyleSet cellCSS;
      WordCellToCSS(cell, cellCSS);
      cell.Style = cellCSS.AsString();
      if (plain) byWidth.emplace(cell.Width.value_or(-1), cell.Style);
    }
}

Integer TRTFProcessor::ModelList(Integer AOverride) {
  auto [it, made] = FModelLists.try_emplace(AOverride, -1);
  if (!made) return it->second;
  const TRTFListOverride* entry = ListOverrides.Find(AOverride);
  if (!entry || !entry->List || entry->List->Levels.empty()) return -1;
  auto [def, newDef] = FModelAbstracts.try_emplace(entry->List, Integer(Model->AbstractLists.size()));
  if (newDef) {
    TWordAbstractList& list = Model->AbstractLists.emplace_back();
    for (Integer l = 0; l < kWordListLevels; ++l) {
      const TRTFListLevel& from = *entry->List->LevelAt(l);
      TWordListLevel& to = list.Levels[l];
      to.Format = from.NumberFormat;
      to.Text = from.Text;
      // A level without its text shows its number and a dot, as Word does.
      if (to.Text.empty() && to.Ordered()) to.Text = String{Char(l), u'.'};
      to.StartAt = from.StartAt;
      to.RestartAfter = from.NoRestart ? -2 : -1;
      if (const TRTFFont* font = from.Font >= 0 ? Fonts.Find(from.Font) : nullptr) to.FontName = font->Name;
    }
  }
  TWordListInstance instance;
  instance.Abstract = def->second;
  for (size_t l = 0; l < entry->StartAt.size() && l < size_t(kWordListLevels); ++l)
    instance.Overrides[l].StartAt = entry->StartAt[l];
  Model->Lists.push_back(std::move(instance));
  it->second = Integer(Model->Lists.size()) - 1;
  return it->second;
}

Integer TRTFProcessor::ModelBulletList() {
  if (FBulletList >= 0) return FBulletList;
  TWordAbstractList& list = Model->AbstractLists.emplace_back();
  for (TWordListLevel& l : list.Levels) l.Format = wnfBullet;
  TWordListInstance instance;
  instance.Abstract = Integer(Model->AbstractLists.size()) - 1;
  Model->Lists.push_back(std::move(instance));
  return FBulletList = Integer(Model->Lists.size()) - 1;
}

Integer TRTFProcessor::ModelParagraphForm(const TRTFPara& APara, const TWordParagraph& AModelPara,
                                          const TRTFParaPlace& APlace) {
  const TRTFState* state = APara.State.get();
  // Most paragraphs differ in their formatting alone: those share one entry per
  // formatting and place (a list item has its own, for its number).
  const bool shared = AModelPara.Format >= 0 && AModelPara.List.List < 0 && !APlace.OwnBorder &&
                      !(APlace.Groups & 4) && (!state || state->ParaStyle.Count() == 0);
  const Integer key = ((AModelPara.Format * 2 + (APlace.InCell ? 1 : 0)) * 2 + (AModelPara.RunCount == 0 ? 1 : 0)) * 16 +
                      APlace.Groups;
  if (shared)
    if (const auto it = FParaForms.find(key); it != FParaForms.end()) return it->second;
  TWordHTMLParagraph& x = Model->HTMLParagraphs.emplace_back();
  x.Groups = APlace.Groups;
  x.Blank = AModelPara.RunCount == 0;
  // The document's font and size stand on every paragraph: its runs leave them out.
  TCSSStyleSet css;
  WordRunPropsToCSS(DocumentRun(), css);
  if (state) {
    css.Merge(state->ParaStyle);
    if (size_t(AModelPara.Format) < Model->ParaFormats.size())
      WordParaPropsToCSS(Model->ParaFormats[size_t(AModelPara.Format)], css);
    if (APlace.OwnBorder) {
      // Sides without a line have no border of the paragraph's to undo.
      TCSSStyleSet lines;
      WordCellBordersToCSS(state->Border.Sides, lines);
      css.AddMissing(lines);
    }
    if (APlace.Groups & 4) {
      TCSSStyleSet border;
      WordBordersToCSS(state->Border.Sides, border);
      x.BorderStyle = border.AsString();
    }
  }
  if (APlace.InCell) {
    css.SetValue(u"margin-top", u"0");
    css.SetValue(u"margin-bottom", u"0");
  }
  x.Style = css.AsString();
  const Integer index = Integer(Model->HTMLParagraphs.size()) - 1;
  if (shared) FParaForms.emplace(key, index);
  return index;
}

Integer TRTFProcessor::ModelParagraph(TRTFPara& APara, const TRTFParaPlace& APlace) {
  TWordParagraph para;
  Integer skip = 0;
  if (const TRTFState* state = APara.State.get()) {
    para.Heading = state->Heading;
    if (ModelFormatting)
      para.Format = FModelParas.Get(state->Para,
                                    [this](const TWordParaProps& A) { return Model->AddParaFormat(TWordParaProps(A)); });
    if (state->ListOverride != 0)
      if (const Integer list = ModelList(state->ListOverride); list >= 0) {
        para.List = {list, std::clamp<Integer>(state->ListLevel, 0, kWordListLevels - 1)};
        // The list writes the marker itself.
        skip = std::min<Integer>(APara.MarkerRuns, Integer(APara.Runs.size()));
      }
  }
  // A bullet the paragraph declares without a list is an item of a list of bullets.
  if (ModelHTML && para.List.List < 0 && APara.BulletFormat != -1) para.List = {ModelBulletList(), 0};
  para.FirstRun = Integer(Model->Runs.size());
  // A note's text starts with its mark.
  if (!APlace.NoteMark.empty()) {
    Model->Runs.push_back({wrkNoteMark, -1, -1, Integer(Model->Chars.size()), Integer(APlace.NoteMark.size())});
    Model->Chars.append(APlace.NoteMark);
  }
  Model->Runs.insert(Model->Runs.end(), APara.Runs.begin() + skip, APara.Runs.end());
  para.RunCount = Integer(Model->Runs.size()) - para.FirstRun;
  if (ModelHTML) para.HTML = ModelParagraphForm(APara, para, APlace);
  return Model->AddParagraph(std::move(para));
}

void TRTFProcessor::ModelListNumbers() {
  // In the order the HTML writes the items: the running parts where the section
  // starts, a text box's story where its run stands, cells in their rows, the notes
  // after the body.
  TWordListNumbers numbers(*Model);
  std::vector<std::pair<const TWordBlocks*, size_t>> stack;
  auto story = [&](const TWordBlocks& ABlocks) {
    stack.emplace_back(&ABlocks, 0);
    while (!stack.empty()) {
      auto& [blocks, next] = stack.back();
      if (next >= blocks->size()) {
        stack.pop_back();
        continue;
      }
      const TWordBlock b = (*blocks)[next++];
      const size_t i = size_t(b.Index);
      if (b.Kind == wbkPart && i < Model->HeadersFooters.size()) {
        stack.emplace_back(&Model->HeadersFooters[i].Blocks, 0);
      } else if (b.Kind == wbkTable && i < Model->Tables.size()) {
        // A table's cells, last first, so that the first is numbered first.
        const TWordTable& t = Model->Tables[i];
        for (auto r = t.Rows.rbegin(); r != t.Rows.rend(); ++r)
          for (auto c = r->Cells.rbegin(); c != r->Cells.rend(); ++c) stack.emplace_back(&c->Blocks, 0);
      } else if ((b.Kind == wbkParagraph || b.Kind == wbkRuns) && i < Model->Paragraphs.size()) {
        const TWordParagraph& p = Model->Paragraphs[i];
        if (p.List.List >= 0 && size_t(p.HTML) < Model->HTMLParagraphs.size()) {
          TWordHTMLParagraph& x = Model->HTMLParagraphs[size_t(p.HTML)];
          x.ListLabel = numbers.Next(p.List);
          x.ListNumber = numbers.Number(p.List);
          x.ListCounted = true;
        }
        // A text box's story stands where its run does (stories hold no boxes, the
        // body holds them all, so the stack stays shallow).
        for (Integer r = std::min<Integer>(p.FirstRun + p.RunCount, Integer(Model->Runs.size())) - 1; r >= p.FirstRun;
             --r) {
          const TWordRun& run = Model->Runs[size_t(r)];
          if (run.Kind == wrkShape && size_t(run.Index) < Model->TextBoxes.size() && stack.size() < 64)
            stack.emplace_back(&Model->TextBoxes[size_t(run.Index)], 0);
        }
      }
    }
  };
  for (const TWordBodySection& s : Model->Sections) story(s.Blocks);
  for (const TWordNote& n : Model->Notes) story(n.Blocks);
}

TWordBlocks TRTFProcessor::ModelBlocks(TRTFParaList& AParas, const String& ANoteMark) {
  TWordBlocks blocks;
  Integer i = 0;
  // A \pard begins a block of the paragraphs up to the next one (or a table) that
  // share its border words: one border around them, or the paragraph's own.
  bool borderOpen = false;
  auto inBody = [&AParas](Integer AIndex) {
    const TRTFPara* p = AIndex < AParas.Count() ? AParas.GetItem(AIndex) : nullptr;
    return p && !p->Box && (!p->State || !p->State->InTable) && (p->State || !p->Runs.empty());
  };
  while (i < AParas.Count()) {
    TRTFPara* p = AParas.GetItem(i);
    // A paragraph still open (a note around it never ended) keeps its text.
    if (!p->State || !p->State->InTable) {
      ++i;
      if (!p->State && p->Runs.empty()) continue;
      TRTFParaPlace place;
      if (blocks.empty()) place.NoteMark = ANoteMark;
      // A text box's runs stand outside any block (a block ends before them).
      if (ModelHTML && !p->Box) {
        const bool blockGoesOn = inBody(i) && !(AParas.GetItem(i)->State && AParas.GetItem(i)->State->ResetMark);
        if (p->State && p->State->ResetMark) {
          borderOpen = false;
          const TWordBorder* sides = p->State->Border.Sides;
          if (std::any_of(sides, sides + 4, [](const TWordBorder& B) { return B.Set; })) {
            if (!blockGoesOn) {
              place.OwnBorder = true;
            } else {
              place.Groups |= 4;
              borderOpen = true;
            }
          }
        }
        if (borderOpen && !blockGoesOn) {
          place.Groups |= 8;
          borderOpen = false;
        }
      }
      blocks.push_back({p->Box ? wbkRuns : wbkParagraph, ModelParagraph(*p, place)});
      continue;
    }
    borderOpen = false;
    TOfficeTable layout;
    String align;
    const Integer end = RTFCollectTable(AParas, i, layout, align);
    TWordTable table;
    if (align == u"center") table.Align = walCenter;
    if (align == u"right") table.Align = walRight;
    for (size_t e = 1; e < layout.Edges.size(); ++e)
      table.Grid.push_back(Integer(std::lround((layout.Edges[e] - layout.Edges[e - 1]) * 15)));
    TRTFCellReader reader{AParas, end, i};
    auto fill = [this, &reader](TWordCell& ACell) {
      reader.TakeCell([&](TRTFPara* AP) {
        ACell.Blocks.push_back({wbkParagraph, ModelParagraph(*AP, {true, 0, false})});
      });
    };
    // Paragraphs of a row beyond its defined cells are cells of their own.
    auto looseCells = [&](TWordRow& ARow) {
      while (reader.CanTake() && !reader.RowEnded()) fill(ARow.Cells.emplace_back());
    };
    // Columns of percent widths have no width the grid could give.
    bool percent = false;
    for (TOfficeTableRow& row : layout.Rows) {
      TWordRow& to = table.Rows.emplace_back();
      reader.StartRow();
      Integer left = 0;
      for (TOfficeTableCell& cell : row.Cells) {
        TWordCell& c = to.Cells.emplace_back();
        percent = percent || (cell.WidthType == 2 && cell.WidthValue != 0);
        c.ColSpan = cell.ColSpan;
        c.RowSpan = cell.RowSpan;
        std::copy(std::begin(cell.Border.Sides), std::end(cell.Border.Sides), std::begin(c.Borders));
        c.Shading = cell.Shading;
        if (cell.WidthType == 3 && cell.WidthValue > 0)
          c.Width = Integer(std::min<Double>(cell.WidthValue, 1 << 24));
        else if (cell.RightTwips > left)
          c.Width = cell.RightTwips - left;
        left = std::max(left, cell.RightTwips);
        // A merge's lower part: its text belongs to the cell above.
        c.Continued = cell.VerticalMerge;
        if (c.Continued)
          reader.TakeCell([](TRTFPara*) {});
        else
          fill(c);
      }
      if (reader.K < reader.TableEnd) looseCells(to);
    }
    // In-table paragraphs that no row took still get a row.
    while (reader.NextLooseRow()) looseCells(table.Rows.emplace_back());
    i = std::max(reader.K, end);
    if (ModelHTML) ModelTableForm(table, !percent);
    blocks.push_back({wbkTable, Model->AddTable(std::move(table))});
  }
  return blocks;
}

void TRTFProcessor::FinishModel() {
  EndParagraph();
  TWordBodySection& section = Model->CurrentSection();
  if (ModelHTML) {
    // The running header and footer stand before the section's start.
    for (const bool footer : {false, true}) {
      TWordBlocks blocks = ModelBlocks((footer ? FooterDestination : HeaderDestination)->Paras);
      if (blocks.empty()) continue;
      const String id = footer ? u"rtffooter" : u"rtfheader";
      Model->HeadersFooters.push_back({footer, id, String(), std::move(blocks)});
      section.PageRefs.push_back({footer, id, u"default"});
      section.Blocks.push_back({wbkPart, Integer(Model->HeadersFooters.size()) - 1});
    }
    // Margins the file leaves out are the style sheet's 48 pixels.
    for (std::optional<Integer>& m : section.Props.Margins)
      if (!m) m = 720;
    section.Blocks.push_back({wbkSection, 0});
  }
  Model->Paragraphs.reserve(size_t(MainDestination->Paras.Count()));
  const TWordBlocks body = ModelBlocks(MainDestination->Paras);
  section.Blocks.insert(section.Blocks.end(), body.begin(), body.end());
  // The HTML numbers footnotes and endnotes apart and shows the number before the text.
  Integer numbers[2] = {0, 0};
  for (TModelNote& n : FNotes) {
    if (n.Comment) {
      TWordBlocks blocks = ModelBlocks(n.Destination->Paras);
      String tip = n.Author.empty() ? String() : n.Author + u": ";
      if (ModelHTML) tip += Trim(ModelBlocksText(blocks));
      Model->Comments.push_back({n.Author, String(), std::move(blocks), ModelHTML ? tip : String()});
      continue;
    }
    const String id = ModelHTML ? IntToStr(++numbers[n.Endnote ? 1 : 0]) : String();
    TWordBlocks blocks = ModelBlocks(n.Destination->Paras, id);
    Model->Notes.push_back({n.Endnote, id, std::move(blocks), id});
  }
  if (!ModelHTML) return;
  ModelListNumbers();
  // The paragraphs carry the document's font and size, the runs what differs.
  const TWordRunProps& document = DocumentRun();
  for (TWordRunProps& run : Model->RunFormats) {
    if (run.FontName == document.FontName) run.FontName.reset();
    if (run.FontSize == document.FontSize) run.FontSize.reset();
  }
}

String TRTFProcessor::ModelBlocksText(const TWordBlocks& ABlocks) const {
  String text;
  for (const TWordBlock& b : ABlocks) {
    if (b.Kind != wbkParagraph || size_t(b.Index) >= Model->Paragraphs.size()) continue;
    const TWordParagraph& p = Model->Paragraphs[size_t(b.Index)];
    if (!text.empty()) text += u'\n';
    for (Integer r = p.FirstRun; r < p.FirstRun + p.RunCount && size_t(r) < Model->Runs.size(); ++r)
      if (Model->Runs[size_t(r)].Kind == wrkText) text += Model->RunText(Model->Runs[size_t(r)]);
  }
  return text;
}
