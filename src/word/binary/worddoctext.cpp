// The plain text of a binary Word document, written from its paragraphs.
#include <unordered_map>

#include "convert/wordmodel/wordnumbering.h"
#include "core/textutils.h"
#include "word/binary/worddoc.h"
#include "word/binary/wordsprms.h"

void WordAppendPlainText(const String& AText, std::vector<bool>& AFieldCode, TFastString& AOut) {
  for (Char c : AText) {
    switch (c) {
      case 19:
        AFieldCode.push_back(true);
        continue;
      case 20:
        if (!AFieldCode.empty()) AFieldCode.back() = false;
        continue;
      case 21:
        if (!AFieldCode.empty()) AFieldCode.pop_back();
        continue;
      default:
        break;
    }
    if (!AFieldCode.empty() && AFieldCode.back()) continue;
    if (c == 11 || c == 12 || c == 14 || c == 13)
      AOut.Add2Char(u'\r', u'\n');
    else if (c == 30)
      AOut.AddChar(u'-');
    else if (c == 9 || c >= 32)
      AOut.AddChar(c);
  }
}


String TWordDocument::PlainText(const THtTextCallback& OnText) {
  TFastString out;
  std::vector<bool> fieldCode;
  bool afterCell = false;
  // Each list override's levels and count.
  struct TList {
    TWordListLevel Levels[kWordListLevels];
    TWordListCounter Counter;
  };
  std::unordered_map<Integer, TList> counters;
  const Integer ccpText = FibLong(kFibCcpText);
  for (const TWordPara& p : Paragraphs) {
    if (FCToCP(p.StartPos) >= ccpText) continue;
    const TWordPropertyList* props = p.Style ? &p.Style->Merged : nullptr;
    String text = GetFCRangeText(p.StartPos, p.EndPos);
    // A row's end mark ends the line after its last cell; cells are separated by tabs.
    if (props && (props->IsOn(sprmPFTtp) || props->IsOn(sprmPFInnerTtp))) {
      afterCell = false;
      out.Add2Char(u'\r', u'\n');
      continue;
    }
    if (afterCell) out.AddChar(u'\t');
    afterCell = false;
    Integer override = 0, level = 0;
    if (props && !FListsRead && props->Find(sprmPIlfo)) {
      // A bullet's font maps its character.
      FListsRead = true;
      ReadFonts();
      ReadLists();
    }
    if (props && ListItemOf(*props, override, level) && level < kWordListLevels) {
      auto [list, made] = counters.try_emplace(override);
      if (made) ListLevelsOf(override, list->second.Levels);
      const String marker = list->second.Counter.Next(list->second.Levels, level);
      if (!marker.empty()) out.Add(marker).AddChar(u'\t');
    }
    const Char last = text.empty() ? Char(0) : text.back();
    if (last == 13 || last == 7) text.pop_back();
    WordAppendPlainText(text, fieldCode, out);
    // A paragraph inside a cell goes on in it.
    if (last == 7)
      afterCell = true;
    else if (props && props->TableDepth() > 0)
      out.AddChar(u' ');
    else
      out.Add2Char(u'\r', u'\n');
    if (OnText && !OnText(this, out)) return out.AsString();
  }
  // The notes, comments and text boxes after the body; the running headers are no
  // part of the text.
  Integer at = ccpText;
  for (const size_t story : {kFibCcpFtn, kFibCcpHdd, kFibCcpAtn, kFibCcpEdn, kFibCcpTxbx}) {
    const Integer length = std::max(FibLong(story), 0);
    if (story != kFibCcpHdd && length > 0) {
      fieldCode.clear();
      WordAppendPlainText(GetCPRangeText(at + 1, at + length), fieldCode, out);
    }
    at += length;
  }
  return out.AsString();
}
