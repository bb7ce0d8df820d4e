// The list table, the list overrides, the paragraph list words and the joining of
// paragraphs to lists.
#include "convert/rtf/rtfprocessor.h"

#include <algorithm>
#include <array>
#include <unordered_map>

VM_IMPLEMENT_CLASS(TRTFListStyle)
VM_IMPLEMENT_CLASS(TRTFListOverride)
VM_IMPLEMENT_CLASS(TRTFListTable)
VM_IMPLEMENT_CLASS(TRTFListOverrideTable)

const TRTFListLevel* TRTFListStyle::LevelAt(Integer N) const {
  if (Levels.empty()) return nullptr;
  if (N < 0) return &Levels.front();
  return &Levels[std::min<size_t>(size_t(N), Levels.size() - 1)];
}

TRTFListStyle* TRTFListTable::Find(Integer AId) const {
  TObject* o = nullptr;
  return TryGetValue(AId, o) ? static_cast<TRTFListStyle*>(o) : nullptr;
}

TRTFListOverride* TRTFListOverrideTable::Find(Integer ANumber) const {
  TObject* o = nullptr;
  return TryGetValue(ANumber, o) ? static_cast<TRTFListOverride*>(o) : nullptr;
}

void TRTFProcessor::SkipToTableEntries() {
  const TRTFToken& tok = Token();
  while (NextToken())
    if (tok.Kind == rtkGroupOpen || tok.Kind == rtkGroupClose || tok.Kind == rtkWord) break;
}

void TRTFProcessor::ReadTableEntries(void (TRTFProcessor::*AReadEntry)()) {
  TRTFTokenizer& t = *Tokenizer;
  while (!t.AtEnd) {
    if (t.Token.Kind == rtkGroupOpen) {
      (this->*AReadEntry)();
    } else if (t.Token.Kind == rtkGroupClose) {
      CloseGroup();
      Run.clear();
      return;
    } else {
      NextToken();
    }
  }
}

void TRTFProcessor::DoListTable() {
  SkipToTableEntries();
  ReadTableEntries(&TRTFProcessor::ReadListDefinition);
}

void TRTFProcessor::ReadListDefinition() {
  const bool braced = Token().Kind == rtkGroupOpen;
  if (braced) NextToken();
  auto list = std::make_unique<TRTFListStyle>();
  ReadEntryTokens(
      braced,
      [&list](const TRTFToken& tok) {
        if (tok.Kind != rtkWord) return;
        if (tok.Text == u"listid")
          list->ListId = tok.Parameter;
        else if (tok.Text == u"listtemplateid")
          list->TemplateId = tok.Parameter;
        else if (tok.Text == u"liststyleid")
          list->StyleId = tok.Parameter;
        else if (tok.Text == u"listsimple")
          list->Simple = tok.Parameter == 1;
      },
      [this, &list] {
        if (Token().Kind != rtkWord || Token().Text != u"listlevel") return false;
        ReadListLevel(*list);
        return true;
      });
  // The first list of an id wins.
  if (Lists.Add(list->ListId, list.get()) >= 0) list.release();
}

void TRTFProcessor::ReadListLevel(TRTFListStyle& AList) {
  TRTFListLevel& level = AList.Levels.emplace_back();
  NextToken();
  ReadEntryTokens(
      true,
      [&level](const TRTFToken& tok) {
    if (tok.Kind != rtkWord) return;
    if (tok.Text == u"f")
      level.Font = tok.Parameter;
    else if (tok.Text == u"levelnorestart")
      level.NoRestart = tok.Parameter != 0;
    else if (tok.Text == u"levelstartat")
      level.StartAt = tok.Parameter;
    else if (tok.Text == u"levelnfc" || tok.Text == u"levelnfcn")
      level.NumberFormat = tok.Parameter;
    else if (tok.Text == u"leveljc")
      level.Justification = tok.Parameter;
    else if (tok.Text == u"levelfollow")
      level.Follow = tok.Parameter;
    else if (tok.Text == u"levelpicture")
      level.Picture = tok.Parameter;
      },
      [this, &level] {
        if (Token().Kind != rtkWord || Token().Text != u"leveltext") return false;
        // Its first character counts the rest; a ";" ends it.
        String text;
        NextToken();
        ReadEntryTokens(true, [&text](const TRTFToken& tok) {
          if (tok.Kind == rtkText || tok.Kind == rtkChars) text += tok.Text;
        });
        if (!text.empty()) {
          const size_t n = std::min<size_t>(text[0], text.size() - 1);
          level.Text = text.substr(1, n);
        }
        Run.clear();
        return true;
      });
}

void TRTFProcessor::DoListOverrideTable() {
  SkipToTableEntries();
  ReadTableEntries(&TRTFProcessor::ReadListOverride);
}

void TRTFProcessor::ReadListOverride() {
  NextToken();
  auto entry = std::make_unique<TRTFListOverride>();
  ReadEntryTokens(
      true,
      [this, &entry](const TRTFToken& tok) {
        if (tok.Kind != rtkWord) return;
        if (tok.Text == u"listid")
          entry->List = Lists.Find(tok.Parameter);
        else if (tok.Text == u"ls")
          entry->Number = tok.Parameter;
      },
      [this, &entry] {
        // A level's start value: \listoverridestartat with \levelstartat.
        if (Token().Kind != rtkWord || Token().Text != u"lfolevel" || entry->StartAt.size() >= kWordListLevels)
          return false;
        bool starts = false;
        std::optional<Integer> value;
        NextToken();
        ReadEntryTokens(
            true,
            [&](const TRTFToken& tok) {
              if (tok.Kind != rtkWord) return;
              if (tok.Text == u"listoverridestartat") starts = true;
              if (tok.Text == u"levelstartat") value = Integer(tok.Parameter);
            },
            [this, &value] {
              // Word puts the level's words in a group of their own.
              if (Token().Kind != rtkWord || Token().Text != u"listlevel") return false;
              ReadEntryTokens(true, [&value](const TRTFToken& tok) {
                if (tok.Kind == rtkWord && tok.Text == u"levelstartat") value = Integer(tok.Parameter);
              });
              return true;
            });
        entry->StartAt.push_back(starts ? value : std::nullopt);
        return true;
      });
  if (ListOverrides.Add(entry->Number, entry.get()) >= 0) entry.release();
}

void TRTFProcessor::DoListOverrideNumber() { State->ListOverride = Token().Parameter; }

void TRTFProcessor::DoListLevel() { State->ListLevel = Token().Parameter; }

void TRTFProcessor::ResolveLists() {
  TRTFParaList& paras = MainDestination->Paras;
  const Integer paraCount = paras.Count();
  // Levels outside Word's nine count as the nearest one: each level opens or closes
  // a list element, and a crafted level must not write millions of them.
  auto levelOf = [](const TRTFPara* APara) { return std::clamp<Integer>(APara->State->ListLevel, 0, MaxListLevel); };
  auto formatOf = [](const TRTFListOverride* AOverride, Integer ALevel) {
    return AOverride->List->LevelAt(ALevel)->NumberFormat;
  };
  // The items counted so far at each level of each override: a list that goes on
  // after a paragraph outside it numbers on.
  std::unordered_map<Integer, std::array<Integer, MaxListLevel + 1>> counts;
  auto count = [](std::array<Integer, MaxListLevel + 1>& ACounts, Integer ALevel) {
    ++ACounts[size_t(ALevel)];
    for (Integer deeper = ALevel + 1; deeper <= MaxListLevel; ++deeper) ACounts[size_t(deeper)] = 0;
  };
  for (Integer i = 0; i < paraCount; ++i) {
    TRTFPara* first = paras.GetItem(i);
    if (!first->State || first->State->ListOverride == 0 || first->ListOverride) continue;
    const Integer number = first->State->ListOverride;
    // An override of an undeclared list, or of one without levels, leaves plain
    // paragraphs.
    TRTFListOverride* entry = ListOverrides.Find(number);
    if (!entry || !entry->List || entry->List->Levels.empty()) continue;
    first->ListOverride = entry;
    first->ListFormat = formatOf(entry, levelOf(first));
    auto& counted = counts.try_emplace(number).first->second;
    if (const Integer done = counted[size_t(levelOf(first))]) {
      const Integer startAt = entry->List->LevelAt(levelOf(first))->StartAt;
      first->ListStart = (startAt > 0 ? startAt : 1) + done;
    }
    count(counted, levelOf(first));
    // The levels of the open lists, outermost first: a deeper item opens one list
    // inside the item before it, whatever levels it skips; a shallower one closes
    // the lists (and their parent items) down to its own.
    std::vector<Integer> open{levelOf(first)};
    TRTFPara* previous = first;
    for (Integer j = i + 1; j < paraCount; ++j) {
      TRTFPara* p = paras.GetItem(j);
      if (!p->State) continue;
      // A paragraph outside the list ends it, as it does in the DOCX reader.
      if (p->State->ListOverride != number) break;
      p->ListOverride = entry;
      const Integer c = levelOf(p);
      count(counted, c);
      if (c > open.back()) {
        previous->ItemContinues = true;
        p->ListFormat = formatOf(entry, c);
        open.push_back(c);
      } else if (c < open.back()) {
        Integer closed = 0;
        while (open.size() > 1 && open[open.size() - 2] >= c) {
          open.pop_back();
          ++closed;
        }
        open.back() = c;
        previous->ListsToClose = closed;
      }
      previous = p;
    }
    previous->ListsToClose = Integer(open.size());
    previous->ListEnds = true;
  }
}
