// A binary Word document's paragraphs into the document model as the HTML writer's
// HTML form takes them, and their HTML from that writer: the body with its notes,
// the running headers and footers, the text boxes.
#include <map>
#include <tuple>

#include "convert/wordmodel/worddocmodel.h"
#include "core/faststring.h"
#include "core/htmlnode.h"
#include "core/textutils.h"
#include "css/stylesets.h"
#include "word/binary/worddoc.h"
#include "word/binary/wordsprms.h"

namespace {

// A section's measures as the HTML form takes them (twips; the reader keeps pixels).
TWordBodySection WdhSection(const TWordSection& ASection) {
  TWordBodySection s;
  TWordSectionProps& p = s.Props;
  p.PageWidth = ASection.PageWidth * 15;
  p.PageHeight = ASection.PageHeight * 15;
  p.Margins[wsTop] = ASection.Top * 15;
  p.Margins[wsRight] = ASection.Right * 15;
  p.Margins[wsBottom] = ASection.Bottom * 15;
  p.Margins[wsLeft] = ASection.Left * 15;
  return s;
}

}  // namespace

// A paragraph's character runs as the HTML shows them: each stretch between Word's
// special characters a run of its own, fields with their codes, footnotes as
// references to the model's notes, page breaks where a section does not end anyway,
// pictures written at once and drawn objects named for later; then what the form
// writes of the paragraph (its declarations, its frame, whether it is blank). Fields
// may span paragraphs, so the state lives across them.
class TWordDocHTMLRuns {
 public:
  // A note's story (AOuter the body's runs) shares the body's marks.
  TWordDocHTMLRuns(TWordDocument& ADoc, TWordDocModel& AModel, Integer AFirst, Integer ALast,
                   const TWordDocHTMLRuns* AOuter = nullptr)
      : FDoc(ADoc), FModel(AModel), FFirst(AFirst), FLast(ALast), FRangeMarks(AOuter ? AOuter->FRangeMarks : FOwnMarks) {
    if (AOuter) return;
    // The comments' ranges as marks where they start and end, an end before a start
    // at one position (the form keeps one comment open).
    for (size_t i = 0; i < FDoc.Annotations.size(); ++i)
      if (const TWordAnnotation& a = FDoc.Annotations[i]; a.RangeFirst >= 0 && a.RangeFirst < a.RangeEnd) {
        FOwnMarks.push_back({a.RangeFirst, wrkCommentStart, Integer(i)});
        FOwnMarks.push_back({a.RangeEnd, wrkCommentEnd, Integer(i)});
      }
    // Bookmarks as marks where they start (where a link's \l lands).
    for (const TWordBookmarkStart& b : FDoc.BookmarkStarts) {
      FOwnMarks.push_back({b.Pos, wrkBookmarkStart, Integer(FModel.Bookmarks.size())});
      FModel.Bookmarks.push_back({b.Name});
    }
    std::sort(FOwnMarks.begin(), FOwnMarks.end(), [](const TRangeMark& A, const TRangeMark& B) {
      return A.Pos != B.Pos ? A.Pos < B.Pos : A.Kind == wrkCommentEnd && B.Kind != wrkCommentEnd;
    });
  }

  // The range's first and last paragraphs (indices).
  Integer First() const { return FFirst; }
  Integer Last() const { return FLast; }

  // A frame starts or ends before the paragraph (a cell's frame is its table's);
  // true when the paragraph is there for that alone (an empty one in a footer).
  bool Frame(const TWordPropertyList* AProps, StringView AText, TWordTable* ATable) {
    static const TWordPropertyList none;
    const TWordPropertyList& props = AProps ? *AProps : none;
    const TWordProperty* wp = props.Find(sprmPDxaWidth);
    const TWordProperty* yp = props.Find(sprmPDyaAbs);
    const Integer w = wp ? wp->OpWord(0) : -1;
    const Integer y = yp ? (yp->OpWord(0) > 65515 ? 0 : yp->OpWord(0)) : -1;
    if ((wp && w != FFrameWidth) || (yp && y != FFrameTop)) {
      EndFrame();
      const String css = FDoc.FramePropsToCSS(props);
      if (ATable)
        ATable->Style += css;
      else
        FFrameStyle = css;
      FFrameWidth = w;
      FFrameTop = y;
    } else if ((FFrameWidth != -1 && !wp) || (FFrameTop != -1 && !yp)) {
      FFrameWidth = FFrameTop = -1;
      EndFrame();
    }
    return FDoc.RenderingFooter && AText == u"\r";
  }

  // The text of one character run (AProps its property record, AFormat its
  // formatting, AFirst to ALast its stream positions): the paragraph and cell marks
  // left out, Word's special characters the marks they stand for.
  void Piece(TWordParagraph& APara, String AText, Integer AFirst, Integer ALast, Integer AFormat,
             const TWordPropertyList* AProps) {
    for (Char& c : AText)
      if (c == 0) c = u' ';
    // The 0-based position of the first character.
    const Int64 pos = FRangeMarks.empty() ? 0 : Int64(FDoc.FCToCP(AFirst)) - 1;
    // Those before the story are another story's.
    if (!FPieces++)
      FNextMark = size_t(std::lower_bound(FRangeMarks.begin(), FRangeMarks.end(), pos,
                                          [](const TRangeMark& M, Int64 P) { return M.Pos < P; }) -
                         FRangeMarks.begin());
    if (!AText.empty()) {
      const Integer step = Integer((Int64(ALast) - AFirst + 1) / Int64(AText.size()));
      size_t from = 0;
      for (size_t i = 0; i < AText.size(); ++i) {
        const Char c = AText[i];
        if (FNextMark < FRangeMarks.size() && FRangeMarks[FNextMark].Pos <= pos + Int64(i)) {
          Write(APara, StringView(AText).substr(from, i - from), AFormat);
          from = i;
          RangeMarks(APara, pos + Int64(i));
        }
        if (c >= 1 && c <= 21) {
          Write(APara, StringView(AText).substr(from, i - from), AFormat);
          Special(APara, c, WordClampInt(Int64(AFirst) + Int64(i) * step), AFormat, AProps);
          from = i + 1;
        }
      }
      Write(APara, StringView(AText).substr(from), AFormat);
    }
    // A range may end with the paragraph.
    RangeMarks(APara, pos + Int64(AText.size()), true);
    const Integer note = FDoc.FindFootnote(AFirst, ALast);
    if (note >= 0) {
      FModel.AddMark(APara, wrkNoteRef, Note(note));
      FModel.Runs.back().Format = AFormat;
    }
  }

  // What the form writes of the paragraph beside its runs: its declarations (its
  // own, its list level's, its character formatting as a class), the frame it opens,
  // a blank one's space.
  void Paragraph(TWordParagraph& APara, Integer AIndex, bool AInCell) {
    APara.HTML = Integer(FModel.HTMLParagraphs.size());
    TWordHTMLParagraph& x = FModel.HTMLParagraphs.emplace_back();
    const auto key = std::make_tuple(APara.Format, APara.RunFormat, APara.List.List, APara.List.Level, AInCell);
    auto [style, made] = FStyles.try_emplace(key);
    if (made) {
      TCSSStyleSet set;
      if (size_t(APara.Format) < FModel.ParaFormats.size()) {
        TWordParaProps para = FModel.ParaFormats[size_t(APara.Format)];
        // A cell's paragraphs are blocks of their own without their spacing.
        if (AInCell) para.SpaceBefore = para.SpaceAfter = 0;
        WordParaPropsToCSS(para, set);
      }
      const Integer level = APara.List.Level;
      if (size_t(APara.List.List) < FModel.Lists.size() && level >= 0 && level < kWordListLevels) {
        const Integer abstract = FModel.Lists[size_t(APara.List.List)].Abstract;
        if (size_t(abstract) < FModel.AbstractLists.size()) {
          TCSSStyleSet fromLevel;
          WordParaPropsToCSS(FModel.AbstractLists[size_t(abstract)].Levels[level].Para, fromLevel);
          set.AddMissing(fromLevel);
        }
      }
      style->second.first = set.AsString();
      if (size_t(APara.RunFormat) < FModel.RunFormats.size() && FDoc.FIndexer) {
        TCSSStyleSet run;
        WordRunPropsToCSS(FModel.RunFormats[size_t(APara.RunFormat)], run);
        if (run.Count() > 0) style->second.second = FDoc.FIndexer->AddStyle(run.AsString(), String());
      }
    }
    x.Style = style->second.first;
    APara.StyleClass = style->second.second;
    x.Blank = APara.RunCount == 0;
    // The next section starts after the paragraph that ends one, on a page of its
    // own unless it goes on in the page.
    if (size_t(FNextSection) < FDoc.Sections.size()) {
      // Added when the filling ends: the body's section is being filled.
      const TWordSection& next = FDoc.Sections[size_t(FNextSection)];
      FSections.push_back(WdhSection(next));
      x.Lead.push_back({wbkSection, Integer(FSections.size())});
      if (next.BreakKind != 0) x.Style += u"page-break-after:always;";
    }
    FNextSection = -1;
    if (AInCell) return;
    if (!FFrameStyle.empty()) {
      x.Groups |= 1;
      APara.FrameStyle = std::move(FFrameStyle);
      FFrameStyle.clear();
      FInFrame = true;
    }
    if (FInFrame) FFrameLast = AIndex;
  }

  // The table's form: its number, its own declarations, its cells' (the row's
  // before each cell's borders, shading, width and alignment).
  void Table(TWordTable& ATable, const std::vector<String>& ARowStyles) {
    ATable.Number = ++FDoc.FTableNumber;
    ATable.Style = u"border-collapse: collapse;" + ATable.Style;
    ATable.GridSet.assign(ATable.Grid.size(), true);
    for (size_t r = 0; r < ATable.Rows.size(); ++r)
      for (TWordCell& c : ATable.Rows[r].Cells) {
        TCSSStyleSet set;
        WordCellToCSS(c, set);
        c.Style = (r < ARowStyles.size() ? ARowStyles[r] : String()) + set.AsString();
      }
  }

  // The footnotes referred to, in the model's notes' order.
  const std::vector<Integer>& NoteOrder() const { return FNoteOrder; }
  void SetNoteMark(const String& AMark) { FNoteMark = AMark; }

  // The story ends: the open frame with it, the later sections added after the
  // body's.
  void EndStory() {
    EndFrame();
    for (TWordBodySection& section : FSections) FModel.Sections.push_back(std::move(section));
    FSections.clear();
  }
  // The range ends: its story, then the list items of the model numbered.
  void Finish() {
    EndStory();
    WordNumberListItems(FModel);
  }

 private:
  struct TOpenField {
    Integer Field = -1;
    bool InCode = true;
    String Code;
  };
  TWordDocument& FDoc;
  TWordDocModel& FModel;
  Integer FFirst, FLast;
  Integer FFrameWidth = -1, FFrameTop = -1;
  // The frame the next paragraph outside a table opens; whether one is open and its
  // last paragraph so far.
  String FFrameStyle;
  bool FInFrame = false;
  Integer FFrameLast = -1;
  std::vector<TOpenField> FFields;
  // The comments' range marks and the bookmarks' starts by position, and the next
  // one not yet added.
  struct TRangeMark {
    Integer Pos;
    TWordRunKind Kind;
    Integer Index;  // the comment or bookmark
  };
  std::vector<TRangeMark> FOwnMarks;
  const std::vector<TRangeMark>& FRangeMarks;
  size_t FNextMark = 0, FPieces = 0;
  // Whether a range is open; the empty formatting of the text in it (-1 until made).
  bool FInRange = false;
  Integer FPlainFormat = -1;
  // The section that starts after the paragraph being filled (-1 for none); the
  // sections started after the first.
  Integer FNextSection = -1;
  std::vector<TWordBodySection> FSections;
  // The model's note of each footnote referred to, and the footnotes in the notes'
  // order; the mark heading the note story being filled.
  std::unordered_map<Integer, Integer> FNotes;
  std::vector<Integer> FNoteOrder;
  String FNoteMark;
  // The declarations and class of each paragraph and list formatting met.
  std::map<std::tuple<Integer, Integer, Integer, Integer, bool>, std::pair<String, String>> FStyles;

  void EndFrame() {
    FFrameStyle.clear();
    if (FInFrame && size_t(FFrameLast) < FModel.Paragraphs.size()) {
      const Integer docx = FModel.Paragraphs[size_t(FFrameLast)].HTML;
      if (size_t(docx) < FModel.HTMLParagraphs.size()) FModel.HTMLParagraphs[size_t(docx)].Groups |= 2;
    }
    FInFrame = false;
    FFrameLast = -1;
  }

  // The model's note of a footnote, its story filled when the body's is.
  Integer Note(Integer AFootnote) {
    auto [at, made] = FNotes.try_emplace(AFootnote, Integer(FModel.Notes.size()));
    if (made) {
      TWordNote& note = FModel.Notes.emplace_back();
      note.Mark = note.Id = IntToStr(at->second + 1);
      FNoteOrder.push_back(AFootnote);
    }
    return at->second;
  }

  // The range marks up to APos (those passed unseen too: a range never stays open).
  // At a paragraph's end (AtEnd) only ends at APos are its own: what starts there
  // starts the next paragraph (ends come first among the marks of a position).
  void RangeMarks(TWordParagraph& APara, Int64 APos, bool AtEnd = false) {
    for (; FNextMark < FRangeMarks.size(); ++FNextMark) {
      const TRangeMark& m = FRangeMarks[FNextMark];
      if (m.Pos > APos || (AtEnd && m.Pos == APos && m.Kind != wrkCommentEnd)) break;
      const TWordRunKind kind = m.Kind;
      FModel.AddMark(APara, kind, m.Index);
      if (kind != wrkBookmarkStart) FInRange = kind == wrkCommentStart;
    }
  }

  void Write(TWordParagraph& APara, StringView APiece, Integer AFormat) {
    if (APiece.empty()) return;
    if (!FFields.empty() && FFields.back().InCode) {
      FFields.back().Code += APiece;
      return;
    }
    // The form marks a comment's range on the groups of formatted text: text of the
    // paragraph's formatting takes an empty one there.
    if (AFormat < 0 && FInRange) {
      if (FPlainFormat < 0) FPlainFormat = FModel.AddRunFormat(TWordRunProps());
      AFormat = FPlainFormat;
    }
    FModel.AddText(APara, APiece, AFormat);
  }

  // The field's instruction parsed, written as its code run.
  void Code(TWordParagraph& APara, TOpenField& AField, Integer AFormat) {
    const String code = Trim(AField.Code);
    FModel.Fields[size_t(AField.Field)] = WordParseField(code);
    FModel.AddMark(APara, wrkFieldCode, 0, code);
    FModel.Runs.back().Format = AFormat;
    AField.InCode = false;
  }

  void Special(TWordParagraph& APara, Char C, Integer APos, Integer AFormat, const TWordPropertyList* AProps) {
    switch (C) {
      case 9:
        FModel.AddMark(APara, wrkTab);
        FModel.Runs.back().Format = AFormat;
        break;
      case 11: FModel.AddMark(APara, wrkLineBreak); break;
      case 12: {
        // A section's last character ends it; any other is a page break.
        const Integer cp = FDoc.FCToCP(APos);
        const auto& sections = FDoc.Sections;
        const auto at = std::lower_bound(sections.begin(), sections.end(), cp,
                                         [](const TWordSection& S, Integer CP) { return S.EndCP < CP; });
        if (at == sections.end() || at->EndCP != cp)
          FModel.AddMark(APara, wrkPageBreak);
        else
          FNextSection = Integer(at - sections.begin()) + 1;
        break;
      }
      case 19: {
        const Integer field = FModel.AddField(TWordField());
        FModel.AddMark(APara, wrkFieldStart, field);
        FModel.Runs.back().Format = AFormat;
        FFields.push_back({field, true, String()});
        break;
      }
      case 20:
        if (!FFields.empty() && FFields.back().InCode) Code(APara, FFields.back(), AFormat);
        break;
      case 21:
        if (!FFields.empty()) {
          // A field without a result keeps its code too (it may show a blank).
          if (FFields.back().InCode) Code(APara, FFields.back(), AFormat);
          FModel.AddMark(APara, wrkFieldEnd);
          FModel.Runs.back().Format = AFormat;
          FFields.pop_back();
        }
        break;
      case 5: {
        // A comment's reference.
        const Integer cp = FDoc.FCToCP(APos) - 1;
        const auto& all = FDoc.Annotations;
        const auto at = std::lower_bound(all.begin(), all.end(), cp,
                                         [](const TWordAnnotation& A, Integer CP) { return A.RefPos < CP; });
        // One with a range shows on it (as DOCX's).
        if (at != all.end() && at->RefPos == cp && at->RangeFirst < 0) {
          FModel.AddMark(APara, wrkCommentRef, Integer(at - all.begin()));
          FModel.Runs.back().Format = AFormat;
        }
        break;
      }
      case 2:
        // A note's own mark heads its story.
        if (!FNoteMark.empty()) {
          FModel.AddMark(APara, wrkNoteMark, -1, FNoteMark);
          FModel.Runs.back().Format = AFormat;
        }
        break;
      case 1:
        if (AProps && !AProps->IsOn(sprmCFData))
          if (const TWordProperty* loc = AProps->Find(sprmCPicLocation)) {
            THtmlNode box(u"div");
            THtmlNode* keep = FDoc.FCurrent;
            FDoc.FCurrent = &box;
            FDoc.WriteInlinePicture(Integer(loc->OpLong(0)));
            FDoc.FCurrent = keep;
            if (box.GetCount() > 0) FModel.AddMark(APara, wrkPicture, -1, box.GetInnerHTML());
          }
        break;
      case 8: {
        const bool inShape = !FFields.empty() && Trim(FFields.back().Code).starts_with(u"SHAPE");
        FDoc.FDrawingsAt.push_back({FDoc.FCToCP(APos) - 1, inShape, AProps && AProps->IsOn(sprmCFSpec)});
        FModel.AddMark(APara, wrkShape, Integer(FDoc.FDrawingsAt.size()) - 1);
        break;
      }
      default: break;
    }
  }
};

void TWordDocument::FillModelHTML(TWordDocModel& AModel, Integer First, Integer Last) {
  TWordDocHTMLRuns runs(*this, AModel, First, Last);
  for (const TWordAnnotation& a : Annotations) AModel.Comments.push_back({a.Author, a.Initials, TWordBlocks(), a.Tip});
  TWordDocHTMLRuns* outer = FHTMLRuns;
  FHTMLRuns = &runs;
  FillModel(AModel, true);
  // The notes' stories with their formatting, each into a section of its own for
  // the while (the body's is filled); one whose paragraphs are not found is its
  // text after its mark.
  const std::vector<Integer>& notes = runs.NoteOrder();
  for (size_t n = 0; n < notes.size() && n < AModel.Notes.size(); ++n) {
    const TWordFootnote& f = Footnotes[size_t(notes[n])];
    TWordBlocks blocks;
    if (Integer from, to; StoryParagraphs(f.First, f.Last, from, to)) {
      TWordDocHTMLRuns story(*this, AModel, from, to, &runs);
      story.SetNoteMark(AModel.Notes[n].Mark);
      FHTMLRuns = &story;
      AModel.Sections.emplace_back();
      FillModel(AModel, true);
      story.EndStory();
      blocks = std::move(AModel.Sections.back().Blocks);
      AModel.Sections.pop_back();
      FHTMLRuns = &runs;
    }
    if (blocks.empty()) {
      TWordParagraph para;
      AModel.AddMark(para, wrkNoteMark, -1, AModel.Notes[n].Mark);
      AModel.AddText(para, Trim(f.Text));
      para.HTML = Integer(AModel.HTMLParagraphs.size());
      AModel.HTMLParagraphs.emplace_back();
      blocks.push_back({wbkParagraph, AModel.AddParagraph(std::move(para))});
    }
    AModel.Notes[n].Blocks = std::move(blocks);
  }
  runs.Finish();
  FHTMLRuns = outer;
}

TWordHTMLForm TWordDocument::HTMLForm(const TWordListLevels& ALevels) {
  TWordHTMLForm form;
  form.Indexer = FIndexer.get();
  form.Markers = &FMarkerRules;
  form.ResumeLists = form.ResumeAtLevel = true;
  form.ListsEndInCells = true;
  form.ResultFields = true;
  form.Levels = [&ALevels](Integer AList) { return const_cast<TWordListLevels&>(ALevels).Of(AList); };
  form.Drawing = [this](const TWordRun& ARun, TFastString& AOut) { AOut.Add(DrawingHTML(ARun.Index)); };
  return form;
}

void TWordDocument::RangeHTML(Integer First, Integer Last, TFastString& Out, String* ATitle) {
  TWordDocModel model;
  FillModelHTML(model, First, Last);
  if (!Sections.empty()) {
    model.Sections[0].Props = WdhSection(Sections.front()).Props;
    TWordBlocks& blocks = model.Sections[0].Blocks;
    blocks.insert(blocks.begin(), {wbkSection, 0});
  }
  if (ATitle) *ATitle = WordModelTitle(model);
  TWordListLevels levels(model);
  WordModelToHTML(model, HTMLForm(levels), Out);
}

bool TWordDocument::StoryParagraphs(Integer First, Integer Last, Integer& AFrom, Integer& ATo) const {
  // Paragraphs come in stream order, so their character positions ascend: each
  // story of a long document finds its paragraphs by bisection.
  auto lastAtOrBelow = [&](Integer CP, Integer From) {
    Integer lo = 0, hi = From;
    if (hi <= 0 || FCToCP(Paragraphs[size_t(hi)].StartPos) <= CP) return std::max(hi, 0);
    while (hi - lo > 1) {
      const Integer mid = lo + (hi - lo) / 2;
      (FCToCP(Paragraphs[size_t(mid)].StartPos) <= CP ? lo : hi) = mid;
    }
    return lo;
  };
  if (Paragraphs.empty() || Last < First) return false;
  ATo = lastAtOrBelow(Last, Integer(Paragraphs.size()) - 1);
  AFrom = lastAtOrBelow(First, ATo);
  return true;
}

String TWordDocument::CPRangeHTML(Integer First, Integer Last, const TWordHeaderFooter* APart) {
  Integer from, to;
  if (!StoryParagraphs(First, Last, from, to)) return String();
  TWordDocModel model;
  FillModelHTML(model, from, to);
  TWordListLevels levels(model);
  const TWordHTMLForm form = HTMLForm(levels);
  TWordHTMLWalk walk(model, form);
  TFastString out;
  if (APart) {
    TWordHeaderFooter& part = model.HeadersFooters.emplace_back(*APart);
    part.Blocks = std::move(model.Sections[0].Blocks);
    walk.Block({wbkPart, 0}, out);
  } else {
    walk.Story(model.Sections[0].Blocks, out);
  }
  return out.AsString();
}

String TWordDocument::DrawingHTML(Integer Index) {
  if (Index < 0 || size_t(Index) >= FDrawingsAt.size()) return String();
  const TWordDrawingAt at = FDrawingsAt[size_t(Index)];
  String html;
  const Integer textBox = FindTextBox(at.CP);
  if ((textBox < 0 || !WriteTextBox(textBox, html)) && at.Special) {
    THtmlNode box(u"div");
    THtmlNode* keep = FCurrent;
    FCurrent = &box;
    WriteFloatingShape(at.CP, at.CP, !at.InShapeField);
    FCurrent = keep;
    html += box.GetInnerHTML();
  }
  return html;
}

// The first heading among the body's leading blocks: tables are passed over, a
// block with text before it ends the search.
String WordModelTitle(const TWordDocModel& AModel) {
  if (AModel.Sections.empty() || AModel.Sections[0].Blocks.size() < 2) return String();
  for (const TWordBlock& b : AModel.Sections[0].Blocks) {
    if (b.Kind != wbkParagraph) continue;
    const TWordParagraph& p = AModel.Paragraphs[size_t(b.Index)];
    String text;
    for (Integer i = 0; i < p.RunCount; ++i) {
      const TWordRun& r = AModel.Runs[size_t(p.FirstRun + i)];
      if (r.Kind == wrkText) text += AModel.RunText(r);
    }
    if (p.Heading > 0 && p.List.List < 0) return Trim(text);
    if (!Trim(text).empty()) break;
  }
  return String();
}
