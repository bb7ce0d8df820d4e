// The plain text of a binary Word document: its paragraphs, tables, lists and
// stories read into the document model, which the model's text writer writes.
#include <cstring>
#include <unordered_map>

#include "convert/wordmodel/worddocmodel.h"
#include "convert/wordmodel/wordnumbering.h"
#include "core/textutils.h"
#include "word/binary/worddoc.h"
#include "word/binary/wordsprms.h"

namespace {

// The end of the stretch of characters from At that are no control characters
// (below 32), four at a time while whole words last.
size_t WdtPlainEnd(const String& AText, size_t At) {
  const Char* p = AText.data() + At;
  const Char* const end = AText.data() + AText.size();
  constexpr uint64_t kHigh = 0xFFE0FFE0FFE0FFE0ull, kOnes = 0x0001000100010001ull, kSigns = 0x8000800080008000ull;
  while (end - p >= 4) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    // A unit below 32 has none of its bits from 5 up: a zero lane of v & kHigh.
    const uint64_t w = v & kHigh;
    if ((w - kOnes) & ~w & kSigns) break;
    p += 4;
  }
  while (p < end && *p >= 32) ++p;
  return size_t(p - AText.data());
}

// Word's text into the runs of model paragraphs: field codes become the model's
// fields (their results stay runs), Word's control characters become tabs and
// breaks or are dropped. A field may span paragraphs, so the state lives across them.
class TWordModelRuns {
 public:
  explicit TWordModelRuns(TWordDocModel& AModel) : FModel(AModel) {}

  void Add(const String& AText, TWordParagraph& APara) {
    for (size_t i = 0; i < AText.size(); ++i) {
      const Char c = AText[i];
      const bool inCode = !FFields.empty() && FFields.back().InCode;
      // Plain characters are taken a stretch at a time.
      if (c >= 32 && !inCode) {
        const size_t end = WdtPlainEnd(AText, i + 1);
        FModel.AddText(APara, StringView(AText).substr(i, end - i));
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
        case 30: FModel.AddText(APara, u"-"); break;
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
    TWordParagraph p;
    ARuns.Add(AText.substr(start, end - start), p);
    blocks.push_back({wbkParagraph, AModel.AddParagraph(std::move(p))});
    start = end + 1;
  }
  // Word ends the notes' and comments' stories with a paragraph mark of their own,
  // an empty paragraph that shows nothing.
  if (!blocks.empty() && AModel.Paragraphs[size_t(blocks.back().Index)].RunCount == 0) blocks.pop_back();
  return blocks;
}

}  // namespace

void TWordDocument::FillModel(TWordDocModel& AModel) {
  TWordModelRuns runs(AModel);
  TWordBodySection& section = AModel.CurrentSection();
  // The table being read: its rows, the row and cell being filled.
  TWordTable table;
  TWordRow row;
  TWordCell cell;
  bool inTable = false;
  auto endTable = [&] {
    if (!inTable) return;
    if (!cell.Blocks.empty()) row.Cells.push_back(std::move(cell));
    if (!row.Cells.empty()) table.Rows.push_back(std::move(row));
    cell = TWordCell();
    row = TWordRow();
    section.Blocks.push_back({wbkTable, AModel.AddTable(std::move(table))});
    table = TWordTable();
    inTable = false;
  };
  // Each list override used becomes a definition of its own levels and a list.
  std::unordered_map<Integer, Integer> lists;
  bool fontsRead = !Fonts.empty();
  // The text is about the pieces' text and a run or two a paragraph.
  AModel.Paragraphs.reserve(Paragraphs.size());
  AModel.Runs.reserve(Paragraphs.size() + Paragraphs.size() / 2);
  size_t chars = 0;
  for (const TWordTextBlock& b : Text) chars += b.Text.size();
  AModel.Chars.reserve(chars);
  const Integer ccpText = FibLong(kFibCcpText);
  for (const TWordPara& p : Paragraphs) {
    if (FCToCP(p.StartPos) >= ccpText) continue;
    const TWordPropertyList* props = p.Style ? &p.Style->Merged : nullptr;
    // A row's end mark ends the row after its last cell.
    if (props && (props->IsOn(sprmPFTtp) || props->IsOn(sprmPFInnerTtp))) {
      if (!cell.Blocks.empty()) row.Cells.push_back(std::move(cell));
      cell = TWordCell();
      table.Rows.push_back(std::move(row));
      row = TWordRow();
      inTable = true;
      continue;
    }
    const bool inCell = props && props->TableDepth() > 0;
    if (!inCell) endTable();
    String text = GetFCRangeText(p.StartPos, p.EndPos);
    TWordParagraph para;
    if (props && !FListsRead && props->Find(sprmPIlfo)) {
      FListsRead = true;
      ReadLists();
    }
    Integer override = 0, level = 0;
    if (props && ListItemOf(*props, override, level) && level < kWordListLevels) {
      auto [at, made] = lists.try_emplace(override, Integer(AModel.Lists.size()));
      if (made) {
        // A bullet's font maps its character: the fonts are read with the first list
        // that has bullets.
        if (!fontsRead)
          for (Integer l = 0; l < kWordListLevels && !fontsRead; ++l)
            if (const TLVLF* f = FindListLevel(override, l); f && f->Nfc() == wnfBullet) {
              fontsRead = true;
              if (Fonts.empty()) ReadFonts();
            }
        TWordAbstractList def;
        ListLevelsOf(override, def.Levels);
        AModel.AbstractLists.push_back(std::move(def));
        AModel.Lists.push_back({Integer(AModel.AbstractLists.size()) - 1, {}, -1});
      }
      para.List = {at->second, level};
    }
    const Char last = text.empty() ? Char(0) : text.back();
    if (last == 13 || last == 7) text.pop_back();
    runs.Add(text, para);
    const TWordBlock block{wbkParagraph, AModel.AddParagraph(std::move(para))};
    if (inCell) {
      inTable = true;
      cell.Blocks.push_back(block);
      if (last == 7) {
        row.Cells.push_back(std::move(cell));
        cell = TWordCell();
      }
    } else {
      section.Blocks.push_back(block);
    }
  }
  endTable();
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
  return WordModelToText(model, [&](TFastString& AText) { return !OnText || OnText(this, AText); });
}
