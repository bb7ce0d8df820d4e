// The plain text of a binary Word document: its paragraphs, tables, lists and
// stories read into the document model, which the model's text writer writes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/wordmodel/worddocmodel.h"
#include "convert/wordmodel/wordnumbering.h"
#include "core/textutils.h"
#include "word/binary/worddoc.h"
#include "word/binary/wordsprms.h"

namespace {

// The end of the stretch of characters from At that are no control characters
// (below 32): eight at a time with SSE2, else four at a time while whole words last.
size_t WdtPlainEnd(StringView AText, size_t At) {
  const Char* p = AText.data() + At;
  const Char* const end = AText.data() + AText.size();
#if defined(__SSE2__)
  // A unit below 32 has none of its bits from 5 up.
  const __m128i high = _mm_set1_epi16(int16_t(0xFFE0)), zero = _mm_setzero_si128();
  while (end - p >= 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (const int low = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)))
      return size_t(p - AText.data()) + size_t(__builtin_ctz(unsigned(low)) / 2);
    p += 8;
  }
#else
  constexpr uint64_t kHigh = 0xFFE0FFE0FFE0FFE0ull, kOnes = 0x0001000100010001ull, kSigns = 0x8000800080008000ull;
  while (end - p >= 4) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    // A unit below 32 has none of its bits from 5 up: a zero lane of v & kHigh.
    const uint64_t w = v & kHigh;
    if ((w - kOnes) & ~w & kSigns) break;
    p += 4;
  }
#endif
  while (p < end && *p >= 32) ++p;
  return size_t(p - AText.data());
}

// Word's text into the runs of model paragraphs: field codes become the model's
// fields (their results stay runs), Word's control characters become tabs and
// breaks or are dropped. A field may span paragraphs, so the state lives across them.
class TWordModelRuns {
 public:
  explicit TWordModelRuns(TWordDocModel& AModel) : FModel(AModel) {}

  // AFormat: the text's run formatting (an index into the model's RunFormats).
  void Add(StringView AText, TWordParagraph& APara, Integer AFormat = -1) {
    for (size_t i = 0; i < AText.size(); ++i) {
      const Char c = AText[i];
      const bool inCode = !FFields.empty() && FFields.back().InCode;
      // Plain characters are taken a stretch at a time.
      if (c >= 32 && !inCode) {
        const size_t end = WdtPlainEnd(AText, i + 1);
        FModel.AddText(APara, AText.substr(i, end - i), AFormat);
        i = end - 1;
        continue;
      }
      switch (c) {
        case 19:
          FFields.push_back({true, String()});
          continue;
        case 20:
          if (inCode) {
            FFields.back().InCode = false;
            FModel.AddMark(APara, wrkFieldStart, FModel.AddField(WordParseField(FFields.back().Code)));
          }
          continue;
        case 21:
          if (!FFields.empty()) {
            // A field without a result has no runs of its own.
            if (!inCode) FModel.AddMark(APara, wrkFieldEnd);
            FFields.pop_back();
          }
          continue;
        default: break;
      }
      if (inCode) {
        if (c >= 32 || c == 9) FFields.back().Code += c;
        continue;
      }
      switch (c) {
        case 9: FModel.AddMark(APara, wrkTab); break;
        case 11:
        case 13: FModel.AddMark(APara, wrkLineBreak); break;
        case 12: FModel.AddMark(APara, wrkPageBreak); break;
        case 14: FModel.AddMark(APara, wrkColumnBreak); break;
        case 30: FModel.AddText(APara, u"-", AFormat); break;
        default: break;
      }
    }
  }
  // A story of its own starts with no field open.
  void Reset() { FFields.clear(); }

 private:
  struct TOpenField {
    bool InCode = true;
    String Code;
  };
  TWordDocModel& FModel;
  std::vector<TOpenField> FFields;
};

// The paragraphs of a story's text (split at paragraph marks) as blocks.
TWordBlocks WdtStoryBlocks(const String& AText, TWordModelRuns& ARuns, TWordDocModel& AModel) {
  TWordBlocks blocks;
  ARuns.Reset();
  size_t start = 0;
  while (start < AText.size()) {
    size_t end = AText.find(Char(13), start);
    if (end == String::npos) end = AText.size();
    blocks.push_back({wbkParagraph, Integer(AModel.Paragraphs.size())});
    ARuns.Add(AText.substr(start, end - start), AModel.Paragraphs.emplace_back());
    start = end + 1;
  }
  // Word ends the notes' and comments' stories with a paragraph mark of their own,
  // an empty paragraph that shows nothing.
  if (!blocks.empty() && AModel.Paragraphs[size_t(blocks.back().Index)].RunCount == 0) blocks.pop_back();
  return blocks;
}

// Cell boundaries this close (twips, two pixels) are one grid line.
constexpr Integer kWdtGridSlack = 30;

// The grid line at or near the position (lines ascending); -1 for none.
Integer WdtGridLine(const std::vector<Integer>& ALines, Integer APos) {
  auto it = std::lower_bound(ALines.begin(), ALines.end(), APos - kWdtGridSlack);
  return it != ALines.end() && *it <= APos + kWdtGridSlack ? Integer(it - ALines.begin()) : -1;
}

}  // namespace

void WordResolveTable(const TWordDocModel& AModel, TWordTable& ATable,
                      const std::vector<std::vector<TWordCellPlace>>& APlaces) {
  std::vector<Integer> lines{0};
  for (const std::vector<TWordCellPlace>& row : APlaces) {
    if (row.empty() || !row.front().Bounded) continue;
    for (const TWordCellPlace& p : row)
      if (p.Bounded && WdtGridLine(lines, p.Right - row.front().Left) < 0)
        lines.insert(std::upper_bound(lines.begin(), lines.end(), p.Right - row.front().Left), p.Right - row.front().Left);
  }
  for (size_t g = 1; g < lines.size(); ++g) ATable.Grid.push_back(lines[g] - lines[g - 1]);
  // The first cell of the vertical merge open at each grid column: its row and cell.
  std::vector<std::pair<size_t, size_t>> open(lines.size(), {SIZE_MAX, 0});
  for (size_t r = 0; r < ATable.Rows.size() && r < APlaces.size(); ++r) {
    std::vector<TWordCell>& cells = ATable.Rows[r].Cells;
    const std::vector<TWordCellPlace>& places = APlaces[r];
    if (cells.empty()) continue;
    // The cells kept, moved down over the merged ones.
    size_t kept = 0;
    Integer column = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
      TWordCell& cell = cells[c];
      const TWordCellPlace place = c < places.size() ? places[c] : TWordCellPlace();
      Integer start = column, span = 1;
      if (place.Bounded) {
        cell.Width = place.Right - place.Left;
        const Integer left = places.front().Left;
        const Integer from = WdtGridLine(lines, place.Left - left), to = WdtGridLine(lines, place.Right - left);
        if (from >= 0) start = from;
        if (from >= 0 && to > from) span = to - from;
      }
      cell.ColSpan = span;
      column = start + span;
      if (place.Horizontal == wcmMerged && kept > 0) {
        TWordCell& into = cells[kept - 1];
        into.ColSpan += span;
        if (into.Width && cell.Width) *into.Width += *cell.Width;
        for (const TWordBlock& b : cell.Blocks)
          if (b.Kind != wbkParagraph || AModel.Paragraphs[size_t(b.Index)].RunCount > 0) into.Blocks.push_back(b);
        continue;
      }
      if (size_t(start) >= open.size()) open.resize(size_t(start) + 1, {SIZE_MAX, 0});
      std::pair<size_t, size_t>& first = open[size_t(start)];
      if (place.Vertical == wcmMerged) {
        cell.Continued = true;
        if (first.first != SIZE_MAX) ++ATable.Rows[first.first].Cells[first.second].RowSpan;
      } else {
        first = place.Vertical == wcmFirst ? std::pair<size_t, size_t>{r, kept} : std::pair<size_t, size_t>{SIZE_MAX, 0};
      }
      if (kept != c) cells[kept] = std::move(cell);
      ++kept;
    }
    cells.resize(kept);
  }
}

void TWordDocument::FillModel(TWordDocModel& AModel, bool AFormatting) {
  TWordModelRuns runs(AModel);
  TWordBodySection& section = AModel.CurrentSection();
  // The tables being read, outermost first: each one's rows, the row and cell being
  // filled and its ended rows' cell places (for its grid and merges). A nested table
  // is a block of its outer table's cell.
  struct TLevel {
    TWordTable Table;
    TWordRow Row;
    TWordCell Cell;
    std::vector<std::vector<TWordCellPlace>> Places;
    // The HTML: each row's declarations, which its cells take.
    std::vector<String> RowStyles;
  };
  std::vector<TLevel> levels;
  // Where a block at that depth goes.
  auto blocksAt = [&](size_t ADepth) -> TWordBlocks& {
    return ADepth == 0 ? section.Blocks : levels[ADepth - 1].Cell.Blocks;
  };
  auto endCell = [&](TLevel& ALevel) {
    ALevel.Row.Cells.push_back(std::move(ALevel.Cell));
    ALevel.Cell = TWordCell();
  };
  // The tables deeper than ADepth end; those down to it begin.
  auto tablesTo = [&](size_t ADepth) {
    while (levels.size() > ADepth) {
      TLevel& l = levels.back();
      if (!l.Cell.Blocks.empty()) endCell(l);
      if (!l.Row.Cells.empty()) l.Table.Rows.push_back(std::move(l.Row));
      WordResolveTable(AModel, l.Table, l.Places);
      if (FHTMLRuns) FHTMLRuns->Table(l.Table, l.RowStyles);
      const Integer table = AModel.AddTable(std::move(l.Table));
      levels.pop_back();
      blocksAt(levels.size()).push_back({wbkTable, table});
    }
    while (levels.size() < ADepth) levels.emplace_back();
  };
  // The paragraph and run formatting of each property record, read once: the
  // paragraphs that share a record share them.
  std::unordered_map<const TWordParaStyle*, std::pair<Integer, Integer>> formats;
  // The paragraph's characters a stretch of one character formatting (a run's own
  // property record) at a time; the CHPX runs are walked once with the paragraphs.
  std::unordered_map<const TWordParaStyle*, Integer> runFormats;
  // The paragraphs filled: the HTML's range (a note's or a text box's story among
  // many is found without walking the others), else all.
  const size_t first = FHTMLRuns ? size_t(std::clamp<Int64>(FHTMLRuns->First(), 0, Int64(Paragraphs.size()))) : 0;
  const size_t end = FHTMLRuns ? size_t(std::clamp<Int64>(Int64(FHTMLRuns->Last()) + 1, Int64(first),
                                                          Int64(Paragraphs.size())))
                               : Paragraphs.size();
  if (FRunsSorted < 0)
    FRunsSorted = std::is_sorted(Runs.begin(), Runs.end(),
                                 [](const TWordPara& a, const TWordPara& b) { return a.EndPos < b.EndPos; });
  const bool runsSorted = FRunsSorted > 0;
  // The first run that can hold the range's characters.
  size_t runAt = 0;
  if (runsSorted && first < end)
    runAt = size_t(std::lower_bound(Runs.begin(), Runs.end(), Paragraphs[first].StartPos,
                                    [](const TWordPara& R, Integer Pos) { return R.EndPos < Pos; }) -
                   Runs.begin());
  auto runFormat = [&](const TWordPara* ARun) {
    if (!ARun || !ARun->Style) return -1;
    auto [format, made] = runFormats.try_emplace(ARun->Style, -1);
    if (made) {
      TWordRunProps props;
      TCSSStyleSet marks;
      std::vector<const TWordPropertyList*> applied{&ARun->Style->Own};
      ReadRunProps(ARun->Style->Own, props, marks, applied);
      format->second = AModel.AddRunFormat(std::move(props));
    }
    return format->second;
  };
  auto addRuns = [&](const TWordPara& APara, bool AMarkEnds, TWordParagraph& AInto) {
    if (!runsSorted) runAt = 0;
    struct TPiece {
      String Text;
      Integer Format;
    };
    std::vector<TPiece> pieces;
    Int64 pos = Int64(APara.StartPos) - 1;
    while (pos < APara.EndPos) {
      Integer first, last;
      const TWordPara* run;
      if (!RunPieceAt(APara, pos, runAt, first, last, run)) break;
      if (!Text.empty()) first = std::max(first, Text.front().StartPos);
      if (last < first) break;
      TPiece piece{GetFCRangeText(first, last), runFormat(run)};
      if (run && run->Style)
        if (const TWordProperty* sym = run->Style->Own.Find(sprmCSymbol)) piece.Text = String(1, Char(sym->OpLong(0) >> 16));
      if (FHTMLRuns)
        FHTMLRuns->Piece(AInto, std::move(piece.Text), first, last, piece.Format, run && run->Style ? &run->Style->Own : nullptr);
      else
        pieces.push_back(std::move(piece));
      pos = last;
    }
    if (FHTMLRuns) return;
    // The paragraph mark is no text.
    if (AMarkEnds)
      for (size_t i = pieces.size(); i-- > 0;)
        if (!pieces[i].Text.empty()) {
          pieces[i].Text.pop_back();
          break;
        }
    for (const TPiece& piece : pieces) runs.Add(piece.Text, AInto, piece.Format);
  };
  // Each list override used becomes a definition of its own levels and a list: its
  // index in the model's lists and the deepest level its items take. The plain text
  // reads the levels down to that one after the paragraphs (an item's marker names
  // its own level and higher ones), the formatted model all nine as they come.
  // By override (an item's override is one of the document's).
  struct TListUse {
    Integer List = -1, Deepest = 0;
  };
  std::vector<TListUse> lists;
  // The text is about the pieces' text and a run or two a paragraph, each paragraph
  // a block.
  if (AModel.Paragraphs.empty()) {
    AModel.Paragraphs.reserve(end - first);
    if (!FHTMLRuns) section.Blocks.reserve(section.Blocks.size() + Paragraphs.size());
    AModel.Runs.reserve((end - first) + (end - first) / 2);
    size_t chars = 0;
    for (const TWordTextBlock& b : Text) chars += b.Text.size();
    AModel.Chars.reserve(FHTMLRuns ? std::min(chars, (end - first) * 64) : chars);
  }
  const Integer ccpText = FibLong(kFibCcpText);
  String scratch;
  for (size_t i = first; i < end; ++i) {
    const TWordPara& p = Paragraphs[i];
    if (!FHTMLRuns && FCToCP(p.StartPos) >= ccpText) continue;
    const TWordPropertyList* props = p.Style ? &p.Style->Merged : nullptr;
    // A row's end mark ends the row after its last cell.
    // The plain text keeps nested tables' cells in their outer table's.
    const size_t depth = props ? size_t(FHTMLRuns ? props->TableDepth() : std::min(props->TableDepth(), 1)) : 0;
    if (props && (props->IsOn(sprmPFTtp) || props->IsOn(sprmPFInnerTtp))) {
      tablesTo(std::max<size_t>(depth, 1));
      TLevel& l = levels.back();
      if (!l.Cell.Blocks.empty()) endCell(l);
      // The cells' formatting comes with the row's end.
      std::vector<TWordCell> described = RowCells(*props, l.Row.Cells.size(), l.Places.emplace_back());
      for (size_t c = 0; c < described.size(); ++c) described[c].Blocks = std::move(l.Row.Cells[c].Blocks);
      l.Row.Cells = std::move(described);
      // Positive: at least; negative: exactly.
      if (const Integer height = int16_t(props->ValueOr(sprmTDyaRowHeight, 0))) l.Row.Height = std::abs(height);
      if (FHTMLRuns) l.RowStyles.push_back(props->RowCSS());
      l.Table.Rows.push_back(std::move(l.Row));
      l.Row = TWordRow();
      continue;
    }
    const bool inCell = depth > 0;
    const bool afterTable = levels.size() > depth;
    tablesTo(depth);
    StringView text = GetFCRange(p.StartPos, p.EndPos, scratch);
    // The HTML leaves out what has no text and the empty paragraph that ends a table.
    if (FHTMLRuns && (text.empty() || (afterTable && text == u"\r"))) continue;
    // The paragraph is filled where the model keeps it: no other one is added meanwhile.
    const Integer index = Integer(AModel.Paragraphs.size());
    TWordParagraph& para = AModel.Paragraphs.emplace_back();
    if (FHTMLRuns && FHTMLRuns->Frame(props, text, inCell ? &levels.back().Table : nullptr)) {
      AModel.Paragraphs.pop_back();
      continue;
    }
    if (props && !FListsRead && props->Find(sprmPIlfo)) {
      FListsRead = true;
      ReadLists();
    }
    Integer override = 0, level = 0;
    if (props && ListItemOf(*props, override, level) && level < kWordListLevels) {
      if (lists.empty()) lists.resize(Overrides.size() + 1);
      TListUse& use = lists[size_t(override)];
      if (use.List < 0) {
        use.List = Integer(AModel.Lists.size());
        // A list's nine levels are large to move: room for as many lists as a
        // document usually uses.
        if (AModel.AbstractLists.empty()) {
          AModel.AbstractLists.reserve(std::min<size_t>(Overrides.size(), 32));
          AModel.Lists.reserve(std::min<size_t>(Overrides.size(), 32));
        }
        TWordListLevel* levels = AModel.AbstractLists.emplace_back().Levels;
        if (AFormatting) ListLevelsOf(override, levels);
        // Made in place: an instance's nine overrides are large to move.
        TWordListInstance& list = AModel.Lists.emplace_back();
        list.Abstract = Integer(AModel.AbstractLists.size()) - 1;
      }
      use.Deepest = std::max(use.Deepest, level);
      para.List = {use.List, level};
    }
    if (AFormatting && props) {
      auto [format, made] = formats.try_emplace(p.Style);
      if (made) {
        TWordParaProps paraProps;
        ReadWordParaProps(*props, paraProps);
        TWordRunProps runProps;
        TCSSStyleSet marks;
        std::vector<const TWordPropertyList*> applied{props};
        ReadRunProps(*props, runProps, marks, applied);
        format->second = {AModel.AddParaFormat(std::move(paraProps)), AModel.AddRunFormat(std::move(runProps))};
      }
      para.Format = format->second.first;
      para.RunFormat = format->second.second;
      // Outline levels 1 to 6 of the heading styles are headings (a list item never
      // is one, nor a blank paragraph); one that starts with a link is too, as DOCX's.
      const TWordProperty* outline = props->Find(sprmPOutLvl);
      if (outline && outline->OpByte(0) < 6 && !IsBlank(text) && props->StyleIndex >= 1 &&
          props->StyleIndex <= 9 && para.List.List < 0)
        para.Heading = outline->OpByte(0) + 1;
    }
    const Char last = text.empty() ? Char(0) : text.back();
    if (last == 13 || last == 7) text.remove_suffix(1);
    if (AFormatting)
      addRuns(p, last == 13 || last == 7, para);
    else
      runs.Add(text, para);
    if (FHTMLRuns) FHTMLRuns->Paragraph(para, index, inCell);
    blocksAt(depth).push_back({wbkParagraph, index});
    // A cell ends with its mark; a nested table's cells with a flag.
    if (inCell && (last == 7 || (FHTMLRuns && props->IsOn(sprmPFInnerTableCell)))) endCell(levels.back());
  }
  tablesTo(0);
  if (!AFormatting)
    for (size_t o = 0; o < lists.size(); ++o)
      if (const TListUse& use = lists[o]; use.List >= 0)
        ListLevelsOf(Integer(o), AModel.AbstractLists[size_t(AModel.Lists[size_t(use.List)].Abstract)].Levels,
                     use.Deepest + 1);
  // The HTML writes footnotes where they are referred to.
  if (FHTMLRuns) return;
  // The notes, comments and text boxes after the body; the running headers are no
  // part of the text.
  Integer at = ccpText;
  for (const size_t story : {kFibCcpFtn, kFibCcpHdd, kFibCcpAtn, kFibCcpEdn, kFibCcpTxbx}) {
    const Integer length = std::max(FibLong(story), 0);
    if (story != kFibCcpHdd && length > 0) {
      TWordBlocks blocks = WdtStoryBlocks(GetCPRangeText(at + 1, at + length), runs, AModel);
      if (story == kFibCcpAtn)
        AModel.Comments.push_back({String(), String(), std::move(blocks)});
      else if (story == kFibCcpTxbx)
        AModel.TextBoxes.push_back(std::move(blocks));
      else
        AModel.Notes.push_back({story == kFibCcpEdn, String(), std::move(blocks)});
    }
    at += length;
  }
}

String TWordDocument::StoryText(Integer First, Integer Last) {
  TWordDocModel model;
  TWordModelRuns runs(model);
  model.CurrentSection().Blocks = WdtStoryBlocks(GetCPRangeText(First, Last), runs, model);
  return WordModelToText(model);
}

String TWordDocument::PlainText(const THtTextCallback& OnText) {
  TWordDocModel model;
  FillModel(model);
  if (!OnText) return WordModelToText(model);
  return WordModelToText(model, [&](TFastString& AText) { return OnText(this, AText); });
}
