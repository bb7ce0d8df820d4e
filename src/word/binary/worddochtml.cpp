// A binary Word document's paragraphs into the document model as the HTML writer's
// DOC form takes them, and their HTML from that writer: the body, the running
// headers and footers, the text boxes.
#include "convert/wordmodel/worddocmodel.h"
#include "core/htmlnode.h"
#include "core/textutils.h"
#include "word/binary/worddoc.h"
#include "word/binary/wordsprms.h"

// A paragraph's character runs as the HTML shows them: each stretch between Word's
// special characters a run of its own, fields from their start (their codes kept
// for the field), footnotes after the run that refers to them, page breaks where a
// section does not end anyway, pictures written at once and drawn objects named
// for later. Fields may span paragraphs, so the state lives across them.
class TWordDocHTMLRuns {
 public:
  TWordDocHTMLRuns(TWordDocument& ADoc, TWordDocModel& AModel, Integer AFirst, Integer ALast)
      : FDoc(ADoc), FModel(AModel), FFirst(AFirst), FLast(ALast) {}

  // The paragraph of that index is one of the range.
  bool Takes(Integer AIndex) const { return AIndex >= FFirst && AIndex <= FLast; }

  // A frame starts or ends before the paragraph (a cell's frame is its table's);
  // true when the paragraph is there for that alone (an empty one in a footer).
  bool Frame(const TWordPropertyList* AProps, StringView AText, TWordTable* ATable, TWordParagraph& APara) {
    static const TWordPropertyList none;
    const TWordPropertyList& props = AProps ? *AProps : none;
    const TWordProperty* wp = props.Find(sprmPDxaWidth);
    const TWordProperty* yp = props.Find(sprmPDyaAbs);
    const Integer w = wp ? wp->OpWord(0) : -1;
    const Integer y = yp ? (yp->OpWord(0) > 65515 ? 0 : yp->OpWord(0)) : -1;
    if ((wp && w != FFrameWidth) || (yp && y != FFrameTop)) {
      APara.Frame = FFrameWidth != -1 || FFrameTop != -1 ? 3 : 1;
      APara.FrameStyle = FDoc.FramePropsToCSS(props);
      if (ATable) ATable->FrameStyle += APara.FrameStyle;
      FFrameWidth = w;
      FFrameTop = y;
    } else if ((FFrameWidth != -1 && !wp) || (FFrameTop != -1 && !yp)) {
      FFrameWidth = FFrameTop = -1;
      APara.Frame = 2;
    }
    APara.FrameOnly = FDoc.RenderingFooter && AText == u"\r";
    return APara.FrameOnly;
  }

  // The text of one character run (AProps its property record, AFormat its
  // formatting, AFirst to ALast its stream positions): the paragraph mark a no-break
  // space, doubled spaces a space and a no-break space, Word's special characters
  // the marks they stand for.
  void Piece(TWordParagraph& APara, String AText, Integer AFirst, Integer ALast, Integer AFormat,
             const TWordPropertyList* AProps) {
    FLastFormat = AFormat;
    for (size_t i = 0; i < AText.size(); ++i) {
      if (AText[i] == 13)
        AText[i] = 0xA0;
      else if (AText[i] == 0)
        AText[i] = u' ';
      else if (AText[i] == u' ' && i + 1 < AText.size() && AText[i + 1] == u' ')
        AText[++i] = 0xA0;
    }
    if (!AText.empty()) {
      const Integer step = Integer((Int64(ALast) - AFirst + 1) / Int64(AText.size()));
      size_t from = 0;
      for (size_t i = 0; i < AText.size(); ++i) {
        const Char c = AText[i];
        if ((c >= 1 && c <= 8) || (c >= 10 && c <= 21)) {
          Write(APara, StringView(AText).substr(from, i - from), AFormat);
          Special(APara, c, WordClampInt(Int64(AFirst) + Int64(i) * step), AFormat, AProps);
          from = i + 1;
        }
      }
      Write(APara, StringView(AText).substr(from), AFormat);
    }
    const Integer note = FDoc.FindFootnote(AFirst, ALast);
    if (note >= 0) FModel.AddMark(APara, wrkNoteRef, -1, FDoc.Footnotes[size_t(note)].Text);
  }

  // An empty run of the mark's formatting ends the paragraph (an empty cell shows a
  // space in it).
  void End(TWordParagraph& APara, Integer ANextFormat) {
    FModel.AddMark(APara, wrkText);
    FModel.Runs.back().Format = ANextFormat >= 0 ? ANextFormat : FLastFormat;
    FLastFormat = -1;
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
  std::vector<TOpenField> FFields;
  Integer FLastFormat = -1;

  void Write(TWordParagraph& APara, StringView APiece, Integer AFormat) {
    if (APiece.empty()) return;
    if (!FFields.empty() && FFields.back().InCode) {
      FFields.back().Code += APiece;
      return;
    }
    FModel.AddMark(APara, wrkText, -1, APiece);
    FModel.Runs.back().Format = AFormat;
  }

  void Special(TWordParagraph& APara, Char C, Integer APos, Integer AFormat, const TWordPropertyList* AProps) {
    switch (C) {
      case 11: FModel.AddMark(APara, wrkLineBreak); break;
      case 12:
        if (size_t(FDoc.FSectionCounter) < FDoc.Sections.size() &&
            FDoc.FCToCP(APos) != FDoc.Sections[size_t(FDoc.FSectionCounter)].EndCP)
          FModel.AddMark(APara, wrkPageBreak);
        ++FDoc.FSectionCounter;
        break;
      case 19: {
        const Integer field = FModel.AddField(TWordField());
        FModel.AddMark(APara, wrkFieldStart, field);
        FModel.Runs.back().Format = AProps ? AFormat : -1;
        FFields.push_back({field, true, String()});
        break;
      }
      case 20:
        if (!FFields.empty()) {
          TOpenField& top = FFields.back();
          top.InCode = false;
          TWordField& f = FModel.Fields[size_t(top.Field)];
          const bool inside = f.PageRefInside;
          f = WordParseField(Trim(top.Code));
          f.PageRefInside = inside;
          // A table of contents line: the PAGEREF in its link.
          if (f.Kind != wfkHyperlink && f.Instruction.starts_with(u"PAGEREF ") && FFields.size() >= 2)
            FModel.Fields[size_t(FFields[FFields.size() - 2].Field)].PageRefInside = true;
        }
        break;
      case 21:
        if (!FFields.empty()) {
          // A field without a result keeps its code too (it may show a blank).
          if (FFields.back().InCode) FModel.Fields[size_t(FFields.back().Field)].Instruction = Trim(FFields.back().Code);
          FModel.AddMark(APara, wrkFieldEnd);
          FFields.pop_back();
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
  TWordDocHTMLRuns* outer = FHTMLRuns;
  FHTMLRuns = &runs;
  FillModel(AModel, true);
  FHTMLRuns = outer;
}

String TWordDocument::RangeHTML(Integer First, Integer Last, TWordHTMLForm& Form, String* ATitle) {
  TWordDocModel model;
  FillModelHTML(model, First, Last);
  Form.Indexer = FIndexer.get();
  Form.Drawing = [this](const TWordRun& ARun) { return DrawingHTML(ARun.Index); };
  if (ATitle) *ATitle = WordModelTitle(model);
  return WordModelToHTML(model, FMarkerRules, Form);
}

String TWordDocument::CPRangeHTML(Integer First, Integer Last, TWordHTMLForm& Form) {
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
  if (Paragraphs.empty()) return String();
  const Integer last = lastAtOrBelow(Last, Integer(Paragraphs.size()) - 1);
  return RangeHTML(lastAtOrBelow(First, last), last, Form);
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
      if (r.Kind == wrkText || r.Kind == wrkNoteRef) text += AModel.RunText(r);
    }
    if (p.Heading > 0 && p.List.List < 0) {
      // The paragraph mark is written as a no-break space; it is no part of the title.
      std::replace(text.begin(), text.end(), Char(0xA0), Char(' '));
      return Trim(text);
    }
    if (!Trim(text).empty()) break;
  }
  return String();
}
