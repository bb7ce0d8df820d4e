// The list table, the list overrides and the paragraph list words.
#include "convert/rtf/rtfprocessor.h"

#include <algorithm>

// Reads the list table and the override table into objects that paragraphs later refer to by
// number. Both tables go through the same two steps: skip to the first entry, then run an entry
// reader on each group until the table's own brace closes. An override looks up its list while it
// is being read, so the list table has to be read before it. A paragraph's words only put an
// override number and a level into the state; ModelList and ModelParagraph resolve them when the
// model's blocks are built.
VM_IMPLEMENT_CLASS(TRTFListStyle)
VM_IMPLEMENT_CLASS(TRTFListOverride)
VM_IMPLEMENT_CLASS(TRTFListTable)
VM_IMPLEMENT_CLASS(TRTFListOverrideTable)

const TRTFListLevel* TRTFListStyle::LevelAt(Integer N) const {
  // Null comes back only for a list without levels, which ModelList rules out before it
  // dereferences the result. Other numbers are clamped: with three levels, N = 8 gives index 2 and
  // N = -1 gives index 0.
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
    // A closing brace seen by this loop ends the table, so an entry reader has to go past its own
    // entry's brace before it returns.
    if (t.Token.Kind == rtkGroupOpen) {
      (this->*AReadEntry)();
    } else if (t.Token.Kind == rtkGroupClose) {
      CloseGroup();
      // Text gathered inside the table must not turn up in the document's next run.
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
        // False leaves the token to the word handler above; true says that the level's tokens have
        // been read here.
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
          // The count comes from the file, so it is held to the characters that follow it. For the
          // characters 2, 0, "." and ";", n is min(2, 3) = 2, and the level keeps character 0 and
          // the dot.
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
  // An id that is not in Lists leaves List null, and ModelList then gives the paragraph no list.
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
        // An entry is added even for a level without a new start, because the position in StartAt
        // is the level's number. If only the second level restarts at 5, the result is {nullopt,
        // 5}.
        entry->StartAt.push_back(starts ? value : std::nullopt);
        return true;
      });
  // The table takes ownership only when it accepts the entry; otherwise the unique_ptr deletes it.
  if (ListOverrides.Add(entry->Number, entry.get()) >= 0) entry.release();
}

// Zero means no list: ModelParagraph looks for a list only when this number is not 0.
void TRTFProcessor::DoListOverrideNumber() { State->ListOverride = Token().Parameter; }

// The level is stored as read; ModelParagraph clamps it to the levels a list can have.
void TRTFProcessor::DoListLevel() { State->ListLevel = Token().Parameter; }
