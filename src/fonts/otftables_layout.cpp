#include "fonts/otftables_layout.h"

#include <algorithm>

#include "core/dictionaries.h"
#include "core/lists.h"
#include "fonts/fonttables.h"
#include "fonts/otflayout.h"

VM_IMPLEMENT_CLASS(TFeatureDictionaryRec)
VM_IMPLEMENT_CLASS(TOTFKerningTable)
VM_IMPLEMENT_CLASS(TOTFScript)
VM_IMPLEMENT_CLASS(TLookupTable)
VM_IMPLEMENT_CLASS(TOTFGPOSTable)
VM_IMPLEMENT_CLASS(TOTFGSUBTable)

THtIdObjectDictionary* FeatureDictionary = nullptr;

namespace {

Cardinal PackTag(StringView S) {
  Cardinal tag = 0;
  for (size_t i = 0; i < 4; ++i) tag = tag << 8 | (i < S.size() ? Byte(S[i]) : Byte(' '));
  return tag;
}

// What a load may read beyond the table's own bytes before it stops reading:
// enough for any honest table, little enough that shared offsets multiply nothing.
size_t LoadAllowance(size_t TableSize) { return 4 * TableSize + (size_t(1) << 20); }

// Subtables the language systems of one pass may bring to each glyph; a hostile
// table can name the same lookups over and over, under every script.
constexpr size_t kMaxWalkEntries = size_t(1) << 17;

Byte JoiningType(Cardinal C) { return C < CharJoiningTypes.size() ? CharJoiningTypes[C] : 0; }

}  // namespace

// ---- the feature dictionary ------------------------------------------------------

void BuildFeatureDictionary() {
  if (FeatureDictionary) return;
  auto* dict = new THtIdObjectDictionary(128, true);
  for (Integer i = 0; i < FeatureTagCount; ++i) {
    const Cardinal tag = PackTag(FeatureTags[i]);
    auto* rec = new TFeatureDictionaryRec(tag, i);
    if (dict->Add(Integer(tag), rec) < 0) delete rec;
  }
  FeatureDictionary = dict;
}

void FreeFeatureDictionary() {
  delete FeatureDictionary;
  FeatureDictionary = nullptr;
}

Integer FeatureNumber(Cardinal Tag) {
  BuildFeatureDictionary();
  TObject* rec = nullptr;
  if (FeatureDictionary->TryGetValue(Integer(Tag), rec)) return static_cast<TFeatureDictionaryRec*>(rec)->Index;
  return ftOther;
}

// ---- kern -------------------------------------------------------------------------

void TOTFKerningTable::ReadData(TOTFReader& R) {
  TOTFUnknownTable::ReadData(R);
  if (Font && Font->ConversionOnly) return;
  TOTFReader T(Data);
  Header.version = T.U16();
  Header.nTables = T.U16();
  // Subtables do not overlap in an honest table: together their pairs fit in it.
  size_t pairsLeft = Data.size() / 6;
  size_t start = 4;
  for (Word i = 0; i < Header.nTables && start + 6 <= Data.size(); ++i) {
    T.Seek(start);
    TKernTableRec rec;
    rec.version = T.U16();
    rec.length = T.U16();
    rec.coverage = T.U16();
    Header.Tables.push_back(rec);
    if (!(rec.coverage & 0x00F0)) {
      TKernSubtable0Header sub;
      sub.nPairs = T.U16();
      sub.searchRange = T.U16();
      sub.entrySelector = T.U16();
      sub.rangeShift = T.U16();
      // A subtable's stated length wraps at 64K for big pair lists, so the pairs
      // are bounded by the table's end, not by that length.
      const size_t n = std::min(T.Fit(sub.nPairs, 6), pairsLeft);
      pairsLeft -= n;
      sub.Pairs.resize(n);
      for (TKerningPairRec& p : sub.Pairs) {
        p.key = T.U32();
        p.value = T.S16();
      }
      Subtables.push_back(std::move(sub));
    }
    if (rec.length < 6) break;  // the next header would be this one again
    start += rec.length;
  }
}

void TOTFKerningTable::Apply(THtLayout& Layout) const {
  std::vector<THtLayoutGlyph>& glyphs = Layout.Glyphs;
  for (size_t i = 0; i + 1 < glyphs.size(); ++i) {
    const Cardinal key = Cardinal(glyphs[i].GlyphIndex) << 16 | glyphs[i + 1].GlyphIndex;
    for (const TKernSubtable0Header& sub : Subtables) {
      size_t lo = 0, hi = sub.Pairs.size();
      while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (sub.Pairs[mid].key < key)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo < sub.Pairs.size() && sub.Pairs[lo].key == key) {
        glyphs[i + 1].XOffset = sub.Pairs[lo].value;
        break;
      }
    }
  }
}

// ---- lookups ------------------------------------------------------------------------

TLookupTable::TLookupTable() : Subtables(std::make_unique<THtObjectList>(true)) {}
TLookupTable::~TLookupTable() = default;

Integer TLookupTable::SubtableCount() const { return Subtables->Count(); }

TLookupSubtable* TLookupTable::Subtable(Integer Index) const {
  return static_cast<TLookupSubtable*>(static_cast<TObject*>(Subtables->Items(Index)));
}

// ---- GPOS and GSUB --------------------------------------------------------------------

TOTFGPOSTable::TOTFGPOSTable(TOTFFont* AFont)
    : TOTFUnknownTable(AFont),
      Scripts(std::make_unique<THtIdObjectDictionary>(16, true)),
      Lookups(std::make_unique<THtObjectList>(true)) {}

TOTFGPOSTable::~TOTFGPOSTable() = default;

Integer TOTFGPOSTable::LookupCount() const { return Lookups->Count(); }

TLookupTable* TOTFGPOSTable::Lookup(Integer Index) const {
  return static_cast<TLookupTable*>(static_cast<TObject*>(Lookups->Items(Index)));
}

TOTFScript* TOTFGPOSTable::FindScript(Cardinal Tag) const {
  TObject* s = nullptr;
  return Scripts->TryGetValue(Integer(Tag), s) ? static_cast<TOTFScript*>(s) : nullptr;
}

const TOTFLang* TOTFGPOSTable::PassLang(Cardinal ScriptTag) const {
  const TOTFScript* script = FindScript(ScriptTag);
  if (!script) script = FindScript(OTFTag("DFLT"));
  return script && !script->Langs.empty() ? &script->Langs.back() : nullptr;
}

bool TOTFGPOSTable::HasFeature(Cardinal ScriptTag, Cardinal FeatureTag) const {
  if (const TOTFLang* lang = PassLang(ScriptTag))
    for (Word fi : lang->FeatureIndexes)
      if (fi < Features.size() && Features[fi].Tag == FeatureTag) return true;
  return false;
}

std::vector<Word> TOTFGPOSTable::FeatureLookups(Cardinal ScriptTag, Cardinal FeatureTag) const {
  std::vector<Word> out;
  if (const TOTFLang* lang = PassLang(ScriptTag))
    for (Word fi : lang->FeatureIndexes)
      if (fi < Features.size() && Features[fi].Tag == FeatureTag)
        for (Word li : Features[fi].LookupIndexes)
          if (li < LookupCount()) out.push_back(li);
  return out;
}

TLookupSubtableClass TOTFGPOSTable::LookupSubtableClass(Word LookupType) const {
  switch (LookupType) {
    case 1: return &TSingleAdjustmentTable::ClassInfo();
    case 2: return &TDoubleAdjustmentTable::ClassInfo();
    case 4: return &TMarktoBaseAdjustmentTable::ClassInfo();
    default: return nullptr;
  }
}

TLookupSubtableClass TOTFGSUBTable::LookupSubtableClass(Word LookupType) const {
  switch (LookupType) {
    case 1: return &TSingleSubLookupTable::ClassInfo();
    case 3: return &TAlternateSubAdjustmentTable::ClassInfo();
    case 4: return &TLigatureSubAdjustmentTable::ClassInfo();
    case 6: return &TChainedSubTable::ClassInfo();
    default: return nullptr;
  }
}

void TOTFGPOSTable::ReadData(TOTFReader& R) {
  TOTFUnknownTable::ReadData(R);
  if (Font && Font->ConversionOnly) return;
  BuildFeatureDictionary();
  const TOTFLoadAllowance allowance(LoadAllowance(Data.size()));
  const TOTFReader table(Data);
  TOTFReader T = table;
  MajorVersion = T.U16();
  MinorVersion = T.U16();
  ScriptListOffset = T.U16();
  FeatureListOffset = T.U16();
  LookupListOffset = T.U16();
  if (MinorVersion == 1) T.U32();  // feature variations: not applied
  LoadScripts(table);
  LoadFeatures(table);
  LoadLookups(table);
}

namespace {
void ReadLang(TOTFReader R, Cardinal Tag, TOTFScript& Script) {
  TOTFLang lang;
  lang.Tag = Tag;
  R.U16();  // lookup order
  lang.RequiredFeatureIndex = R.U16();
  ReadCountedWords(R, lang.FeatureIndexes);
  Script.Langs.push_back(std::move(lang));
}
}  // namespace

void TOTFGPOSTable::LoadScripts(const TOTFReader& Table) {
  // A zero offset is a list the font leaves out (real fonts ship GSUB without lookups).
  if (!ScriptListOffset || ScriptListOffset >= Table.Size()) return;
  const TOTFReader list = OTFSubReader(Table, ScriptListOffset);
  TOTFReader L = list;
  const size_t count = L.Fit(L.U16(), 6);
  for (size_t i = 0; i < count; ++i) {
    const Cardinal tag = L.U32();
    const Word offset = L.U16();
    if (!OTFCharge(16)) return;
    auto* script = new TOTFScript;
    script->Tag = tag;
    if (Scripts->Add(Integer(tag), script) < 0) {  // a second record of the tag
      delete script;
      continue;
    }
    if (!offset || offset >= list.Size()) continue;
    const TOTFReader at = OTFSubReader(list, offset);
    TOTFReader S = at;
    const Word defaultLang = S.U16();
    const size_t langs = S.Fit(S.U16(), 6);
    for (size_t j = 0; j < langs; ++j) {
      const Cardinal langTag = S.U32();
      const Word langOffset = S.U16();
      if (langOffset < at.Size() && OTFCharge(8)) ReadLang(OTFSubReader(at, langOffset), langTag, *script);
    }
    if (defaultLang && defaultLang < at.Size() && OTFCharge(8)) ReadLang(OTFSubReader(at, defaultLang), 0, *script);
  }
}

void TOTFGPOSTable::LoadFeatures(const TOTFReader& Table) {
  if (!FeatureListOffset || FeatureListOffset >= Table.Size()) return;
  const TOTFReader list = OTFSubReader(Table, FeatureListOffset);
  TOTFReader L = list;
  const size_t count = L.Fit(L.U16(), 6);
  if (!OTFCharge(count * 4)) return;
  Features.resize(count);
  for (TFeatureTableHeader& f : Features) {
    f.Tag = L.U32();
    f.Feature = Byte(FeatureNumber(f.Tag));
    const Word offset = L.U16();
    if (!offset || offset >= list.Size()) continue;
    TOTFReader F = OTFSubReader(list, offset);
    f.FeatureParams = F.U16();
    f.LookupCount = F.U16();
    ReadWords(F, f.LookupIndexes, f.LookupCount);
  }
}

void TOTFGPOSTable::LoadLookups(const TOTFReader& Table) {
  if (!LookupListOffset || LookupListOffset >= Table.Size()) return;
  const TOTFReader list = OTFSubReader(Table, LookupListOffset);
  TOTFReader L = list;
  std::vector<Word> offsets;
  ReadCountedWords(L, offsets);
  for (Word offset : offsets) {
    // Every lookup gets its object, so that lookup indexes stay valid.
    auto* lookup = new TLookupTable;
    Lookups->Add(static_cast<TObject*>(lookup));
    if (!offset || offset >= list.Size() || !OTFCharge(8)) continue;
    const TOTFReader at = OTFSubReader(list, offset);
    TOTFReader H = at;
    TLookupTableHeader& h = lookup->Header;
    h.LookupType = H.U16();
    h.LookupFlag = H.U16();
    h.SubTableCount = H.U16();
    ReadWords(H, h.SubtableOffsets, h.SubTableCount);
    if (h.LookupFlag & 0x0010) h.MarkFilteringSet = H.U16();
    const TLookupSubtableClass cls = LookupSubtableClass(h.LookupType);
    if (!cls) continue;
    for (Word sub : h.SubtableOffsets) {
      if (!sub || sub >= at.Size() || !OTFCharge(16)) continue;
      TLookupSubtable* subtable = cls->Create(this);
      lookup->Subtables->Add(static_cast<TObject*>(subtable));
      TOTFReader S = OTFSubReader(at, sub);
      subtable->LoadFromStream(S);
    }
  }
}

// ---- the passes -----------------------------------------------------------------------

namespace {

enum TWalkRule : uint8_t { wrAlways, wrInit, wrFina, wrMedi };

struct TWalkEntry {
  TLookupSubtable* Subtable;
  TWalkRule Rule;
  Word Lookup;  // the lookup's index
};

// Whether a character can join the one after it, and the one before it:
// right-joining letters join only what comes before them, left-joining ones only
// what follows. Two neighbours are linked when both sides can join.
bool JoinsNext(Cardinal C) {
  const Byte t = JoiningType(C);
  return t == 'D' || t == 'L' || t == 'C';
}
bool JoinsPrevious(Cardinal C) {
  const Byte t = JoiningType(C);
  return t == 'D' || t == 'R' || t == 'C';
}

bool JoiningRuleHolds(const THtLayout& Layout, size_t I, TWalkRule Rule) {
  const bool rtl = Layout.IsRightToLeft();
  const Cardinal c = Layout.Glyph(I).Char;
  const Byte t = JoiningType(c);
  const bool linkPrev = I > 0 && JoinsNext(Layout.Glyph(I - 1).Char) && JoinsPrevious(c);
  const bool linkNext = I + 1 < Layout.GlyphCount() && JoinsNext(c) && JoinsPrevious(Layout.Glyph(I + 1).Char);
  switch (Rule) {
    case wrInit: return !linkPrev && linkNext && (t == 'D' || (t == 'L' && !rtl) || (t == 'R' && rtl));
    case wrFina: return linkPrev && !linkNext && (t == 'D' || (t == 'R' && rtl));
    case wrMedi: return t == 'D' && linkPrev && linkNext;
    default: return true;
  }
}

}  // namespace

void TOTFGPOSTable::Walk(THtLayout& Layout, bool Substitution) {
  // The subtables each script brings, in walk order, with what still depends on
  // the glyph; built when a script first appears along the run.
  std::vector<std::vector<TWalkEntry>> perScript(ScriptCount);
  std::vector<bool> built(ScriptCount, false);
  const bool rtl = Layout.IsRightToLeft();
  size_t walkEntries = 0;

  auto build = [&](Integer ScriptIndex, std::vector<TWalkEntry>& Out) {
    const TOTFScript* script = FindScript(ScriptTags[ScriptIndex]);
    if (!script || script->Langs.empty()) return;
    std::vector<bool> positioned;
    const TOTFLang& lang = script->Langs.back();
    for (Word fi : lang.FeatureIndexes) {
      if (fi >= Features.size()) continue;
      const TFeatureTableHeader& f = Features[fi];
      TWalkRule rule = wrAlways;
      if (Substitution) {
        if (f.Tag >= OTFTag("ss01") && f.Tag <= OTFTag("ss20")) {
          const Integer nn = Integer((f.Tag >> 8 & 0xFF) - '0') * 10 + Integer((f.Tag & 0xFF) - '0');
          if (nn < 1 || nn > 32 || !(Layout.StylisticSets >> (nn - 1) & 1)) continue;
        } else {
          if (!Layout.Features.Contains(f.Feature)) continue;
          switch (f.Feature) {
            case ftInit: rule = wrInit; break;
            case ftFina: rule = wrFina; break;
            case ftMedi: rule = wrMedi; break;
            case ftItal:
              if (!Layout.Options.Contains(loItalic)) continue;
              break;
            case ftLtra:
              if (rtl) continue;
              break;
            case ftRtla:
              if (!rtl) continue;
              break;
            default: break;
          }
        }
      }
      for (Word li : f.LookupIndexes) {
        if (li >= LookupCount()) continue;
        // A lookup that two features of the language system share positions
        // once.
        if (!Substitution && positioned.size() > li && positioned[li]) continue;
        if (!Substitution) {
          if (positioned.size() <= li) positioned.resize(size_t(li) + 1);
          positioned[li] = true;
        }
        const TLookupTable* lookup = Lookup(li);
        for (Integer s = 0; s < lookup->SubtableCount(); ++s) {
          if (walkEntries >= kMaxWalkEntries) return;
          Out.push_back({lookup->Subtable(s), rule, li});
          ++walkEntries;
        }
      }
    }
  };

  // Ligatures remove glyphs from the run while the walk goes on: the hole before
  // the current glyph takes them in, and closes when the pass ends, also by an error.
  struct THole {
    THtLayout& L;
    ~THole() { L.CloseHole(); }
  } hole{Layout};
  const std::vector<TWalkEntry>* entries = nullptr;
  Integer lastScript = -1;
  // Spaces, digits, punctuation and marks (script 0) take the script of the text
  // they stand in: of the nearest character before them that has a script of its
  // own, else of the first one after them. Otherwise a pair across a space would
  // be looked up under DFLT, where many fonts register no kerning.
  auto scriptAt = [&](size_t At) {
    const Cardinal c = Layout.Glyph(At).Char;
    const Integer s = c < 65536 ? CharScripts[c] : 0;
    return s < ScriptCount ? s : 0;
  };
  Integer before = 0;  // the last script of its own seen along the run
  Integer ahead = -1;  // the run's first script of its own, once looked for
  for (size_t i = 0; i < Layout.GlyphCount(); ++i) {
    Layout.MoveHoleTo(i);
    Integer script = scriptAt(i);
    if (script) {
      before = script;
    } else if (before) {
      script = before;
    } else {
      // Only the characters before the run's first script of its own get here.
      if (ahead < 0) {
        ahead = 0;
        for (size_t j = i + 1; j < Layout.GlyphCount() && !ahead; ++j) ahead = scriptAt(j);
      }
      script = ahead;
    }
    if (script != lastScript) {
      lastScript = script;
      if (!built[script]) {
        build(script, perScript[script]);
        built[script] = true;
      }
      entries = &perScript[script];
    }
    // Positioning: the first subtable of a lookup that applies ends that
    // lookup's work on the glyph; the lookups after it still apply (a font may
    // kern a pair in one lookup and place a mark in the next).
    Integer applied = -1;
    for (const TWalkEntry& e : *entries) {
      if (i >= Layout.GlyphCount()) break;
      if (Substitution) {
        if (e.Rule == wrAlways || JoiningRuleHolds(Layout, i, e.Rule)) e.Subtable->Apply(Layout, Integer(i));
      } else if (Integer(e.Lookup) != applied && e.Subtable->Apply(Layout, Integer(i))) {
        applied = e.Lookup;
      }
    }
  }
}

void TOTFGPOSTable::Apply(THtLayout& Layout) { Walk(Layout, false); }

void TOTFGSUBTable::Apply(THtLayout& Layout) { Walk(Layout, true); }
