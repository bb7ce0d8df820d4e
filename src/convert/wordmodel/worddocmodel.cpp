/*
 * Holds the runtime side of the word-processing model: helpers that fill it, list numbering, and
 * two walks that turn it into plain text or HTML. Paragraphs, tables, fields and notes live in
 * flat arrays and refer to each other by index, and a paragraph's text is a stretch of Runs whose
 * characters are ranges of the one Chars string. The text walk numbers list items as it meets
 * them. The HTML walk instead reads labels and numbers already stored in the paragraphs' HTML
 * records, which WordNumberListItems can fill beforehand. It visits the blocks and calls the
 * writer, whose stacks of open groups, links, lists and tags need each start matched by its end.
 */
#include "convert/wordmodel/worddocmodel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "convert/activecontent.h"
#include "convert/officedocument.h"
#include "convert/officeutils.h"
#include "convert/symbolchars.h"
#include "core/faststring.h"
#include "rtl/floattext.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "core/textutils.h"
#include "css/stylesets.h"

// ---- Model ------------------------------------------------------------------------

TWordField WordParseField(StringView AInstruction) {
  TWordField f;
  f.Instruction = String(AInstruction);
  // The link parser sees the instruction first and on success fills f.Link; the name comparison
  // below then never runs for a hyperlink.
  if (WordParseLinkField(AInstruction, f.Link)) {
    f.Kind = wfkHyperlink;
    return f;
  }
  // Plain and no-break spaces both separate words here. The name is compared case-sensitively, so
  // "page" keeps the default kind.
  size_t i = 0;
  while (i < AInstruction.size() && (AInstruction[i] == u' ' || AInstruction[i] == 0xA0)) ++i;
  size_t end = i;
  while (end < AInstruction.size() && AInstruction[end] != u' ' && AInstruction[end] != 0xA0) ++end;
  const StringView name = AInstruction.substr(i, end - i);
  if (name == u"PAGE") {
    f.Kind = wfkPage;
  } else if (name == u"DATE" || name == u"TIME") {
    f.Kind = wfkDate;
  } else if (name == u"REF" || name == u"PAGEREF") {
    f.Kind = wfkRef;
    while (end < AInstruction.size() && (AInstruction[end] == u' ' || AInstruction[end] == 0xA0)) ++end;
    // Takes the first argument as the bookmark. For " REF abc \h" the name ends at 4, the blanks
    // move end to 5, last stops at 8, and the bookmark is "abc". With no argument both stand at
    // the end and the bookmark is empty.
    size_t last = end;
    while (last < AInstruction.size() && AInstruction[last] != u' ' && AInstruction[last] != 0xA0) ++last;
    f.Bookmark = String(AInstruction.substr(end, last - end));
  }
  return f;
}

namespace {

// Appends the item; its index.
template <class T>
Integer WmAppend(std::vector<T>& AItems, T&& AItem) {
  // T is deduced from both parameters, so only an rvalue compiles; an item is handed over, not
  // copied by accident.
  AItems.push_back(std::move(AItem));
  return Integer(AItems.size()) - 1;
}

// The paragraph's runs end the document's runs; a paragraph that has none starts
// there.
TWordRun& WmNewRun(TWordDocModel& AModel, TWordParagraph& APara) {
  // A paragraph's runs must be one unbroken stretch, from FirstRun for RunCount entries, and new
  // runs can only be added at the end of Runs. With A at runs 0-1 and B at run 2, adding to A
  // copies its two runs to 3-4, sets FirstRun to 3, and the new run becomes 5. The old entries 0-1
  // stay in the array, no longer A's.
  if (APara.RunCount == 0 || size_t(APara.FirstRun + APara.RunCount) != AModel.Runs.size()) {
    // A paragraph filled after another one started takes its runs along.
    const std::vector<TWordRun> kept(AModel.Runs.begin() + APara.FirstRun,
                                     AModel.Runs.begin() + APara.FirstRun + APara.RunCount);
    // The copy in kept is needed because a vector may not insert a range of itself. FirstRun has
    // to be read from the size before the insert.
    APara.FirstRun = Integer(AModel.Runs.size());
    AModel.Runs.insert(AModel.Runs.end(), kept.begin(), kept.end());
  }
  // The reference returned is good only until Runs grows again, so callers fill the run in before
  // adding another.
  ++APara.RunCount;
  return AModel.Runs.emplace_back();
}

}  // namespace

// Extends the paragraph's last run where it can, so text arriving in pieces does not leave a run
// per piece. Empty text adds nothing.
void TWordDocModel::AddText(TWordParagraph& APara, StringView AText, Integer AFormat) {
  if (AText.empty()) return;
  if (APara.RunCount > 0 && size_t(APara.FirstRun + APara.RunCount) == Runs.size()) {
    TWordRun& last = Runs.back();
    // Joining needs the same format and a run whose characters end exactly where Chars ends, since
    // a run is one range. "ab" at 0 followed by "cd" in the same format becomes one run of length
    // 4; a mark that stored text in between prevents it.
    if (last.Kind == wrkText && last.Format == AFormat && size_t(last.TextStart + last.TextLength) == Chars.size()) {
      Chars.append(AText);
      last.TextLength += Integer(AText.size());
      return;
    }
  }
  TWordRun& r = WmNewRun(*this, APara);
  r.Format = AFormat;
  // The start is the length of Chars before the append; taking it afterwards would point past the
  // text.
  r.TextStart = Integer(Chars.size());
  r.TextLength = Integer(AText.size());
  Chars.append(AText);
}

// Always makes a run of its own, even next to one of the same kind. AText, which may be empty, is
// stored in Chars like ordinary text; its meaning depends on the kind, such as a font name for a
// symbol or an instruction for a field code. The run's Format keeps its default until the caller
// sets it.
void TWordDocModel::AddMark(TWordParagraph& APara, TWordRunKind AKind, Integer AIndex, StringView AText) {
  TWordRun& r = WmNewRun(*this, APara);
  r.Kind = AKind;
  r.Index = AIndex;
  r.TextStart = Integer(Chars.size());
  r.TextLength = Integer(AText.size());
  Chars.append(AText);
}

// The index returned is what a block stores to name the paragraph. Unlike a reference into the
// vector, it stays valid when a later append moves the storage.
Integer TWordDocModel::AddParagraph(TWordParagraph&& APara) { return WmAppend(Paragraphs, std::move(APara)); }

Integer TWordDocModel::AddTable(TWordTable&& ATable) { return WmAppend(Tables, std::move(ATable)); }

Integer TWordDocModel::AddField(TWordField&& AField) { return WmAppend(Fields, std::move(AField)); }

Integer TWordDocModel::AddParaFormat(TWordParaProps&& AProps) { return WmAppend(ParaFormats, std::move(AProps)); }

Integer TWordDocModel::AddRunFormat(TWordRunProps&& AProps) { return WmAppend(RunFormats, std::move(AProps)); }

// Makes the first section on demand, so blocks can be added before any section was declared. The
// reference does not survive another section being appended.
TWordBodySection& TWordDocModel::CurrentSection() {
  if (Sections.empty()) Sections.emplace_back();
  return Sections.back();
}

// A note without a mark of its own is numbered by its place in Notes, counted from one: index 2
// gives "3". An index outside Notes gives an empty string, which the text writer takes as nothing
// to write.
String TWordDocModel::NoteMark(Integer ANote) const {
  if (ANote < 0 || size_t(ANote) >= Notes.size()) return String();
  const String& mark = Notes[size_t(ANote)].Mark;
  return mark.empty() ? IntToStr(ANote + 1) : mark;
}

// Returns the level definitions in force for a list instance, or null when the instance or its
// abstract list is out of range. Without overrides it points straight at the abstract list's
// levels; otherwise at a merged copy, built on the first call and kept by list index.
const TWordListLevel* TWordListLevels::Of(Integer AList) {
  if (AList < 0 || size_t(AList) >= FModel.Lists.size()) return nullptr;
  const TWordListInstance& list = FModel.Lists[size_t(AList)];
  if (list.Abstract < 0 || size_t(list.Abstract) >= FModel.AbstractLists.size()) return nullptr;
  const TWordAbstractList& def = FModel.AbstractLists[size_t(list.Abstract)];
  if (std::none_of(std::begin(list.Overrides), std::end(list.Overrides),
                   [](const TWordLevelOverride& o) { return o.Level || o.StartAt; }))
    return def.Levels;
  auto [at, made] = FOverridden.try_emplace(AList);
  if (made)
    for (Integer l = 0; l < kWordListLevels; ++l) {
      const TWordLevelOverride& o = list.Overrides[l];
      // The replacing level goes in first and the start value on top of it, so with both given the
      // separate StartAt wins: a replacement starting at 1 with StartAt 5 starts at 5.
      at->second[size_t(l)] = o.Level ? *o.Level : def.Levels[l];
      if (o.StartAt) at->second[size_t(l)].StartAt = *o.StartAt;
    }
  return at->second.data();
}

// Gives the label of the next item of a list. It changes the counter, so it has to be called once
// per item and in document order. A list out of range gives an empty label.
String TWordListNumbers::Next(const TWordListRef& ARef) {
  if (ARef.List < 0 || size_t(ARef.List) >= FModel.Lists.size()) return String();
  const TWordListInstance& list = FModel.Lists[size_t(ARef.List)];
  // A group's counter by its number (any the document gives), a lone instance's by
  // its index.
  if (list.CounterGroup < 0 && FListCounters.empty()) FListCounters.resize(FModel.Lists.size());
  // The array for lone lists gets its size once, on first need, so FModel.Lists must not grow
  // while this object is numbering.
  TEntry& entry = list.CounterGroup >= 0 ? FGroupCounters[list.CounterGroup] : FListCounters[size_t(ARef.List)];
  // The levels are bound when a counter is first used. If lists 3 and 5 share a group and 3 comes
  // first, items of 5 go on with the same counter and are labelled by the levels of 3. Made is set
  // even if no levels are found, so the lookup is not repeated.
  if (!entry.Made) {
    entry.Made = true;
    entry.Levels = FLevels.Of(ARef.List);
  }
  // A group whose first instance has no definition numbers none of its items.
  if (!entry.Levels) return String();
  return entry.Counter.Next(entry.Levels, ARef.Level);
}

// Numbers items in the order of the Paragraphs array, with one set of counters for the whole
// model. The results go into the HTML records, where ParagraphStart reads them.
void WordNumberListItems(TWordDocModel& AModel) {
  TWordListNumbers numbers(AModel);
  for (const TWordParagraph& p : AModel.Paragraphs) {
    // A negative HTML index turns into a huge unsigned one, so this test also covers paragraphs
    // without a record. They are passed over before Next and use up no number.
    if (p.List.List < 0 || size_t(p.HTML) >= AModel.HTMLParagraphs.size()) continue;
    TWordHTMLParagraph& x = AModel.HTMLParagraphs[size_t(p.HTML)];
    x.ListCounted = true;
    // The label must come first: Next moves the counter on, and Number then reads the value this
    // item got.
    x.ListLabel = numbers.Next(p.List);
    x.ListNumber = numbers.Number(p.List);
  }
}

// Reads a counter without moving it. It looks entries up with find, as a const method must not
// create one, and returns 0 for a list that has had no item yet.
Integer TWordListNumbers::Number(const TWordListRef& ARef) const {
  if (ARef.List < 0 || size_t(ARef.List) >= FModel.Lists.size()) return 0;
  const Integer group = FModel.Lists[size_t(ARef.List)].CounterGroup;
  if (group >= 0) {
    const auto entry = FGroupCounters.find(group);
    return entry == FGroupCounters.end() ? 0 : entry->second.Counter.Number(ARef.Level);
  }
  return size_t(ARef.List) < FListCounters.size() ? FListCounters[size_t(ARef.List)].Counter.Number(ARef.Level) : 0;
}

void WordCellToCSS(const TWordCell& ACell, TCSSStyleSet& ASet) {
  WordCellBordersToCSS(ACell.Borders, ASet);
  // The automatic colour means no shading of the cell's own, so it writes no background and leaves
  // whatever lies behind visible.
  if (ACell.Shading && *ACell.Shading != kWordAutoColor) ASet.SetValue(u"background-color", WordColorToCSS(*ACell.Shading));
  if (ACell.Width) ASet.SetValue(u"width", WordTwipsToPt(*ACell.Width));
  // Word's cells start at the top; a table cell's own default is the middle.
  static const char16_t* kAlign[] = {u"top", u"middle", u"bottom"};
  // VAlign indexes the three names directly and so must be 0, 1 or 2.
  ASet.SetValue(u"vertical-align", kAlign[ACell.VAlign]);
}

// ---- Plain text -------------------------------------------------------------------

namespace {

// Plain text straight into a string sized for it, for writing without a progress
// callback (which needs a TFastString): the text is not copied out of chunks again.
class TWmStringOut {
 public:
  // Keeps a reference, so the string must outlive this object. The methods have the names and
  // chaining of TFastString's, which lets TWordTextWriter be compiled for either output.
  explicit TWmStringOut(String& AText) : FText(AText) {}
  TWmStringOut& Add(StringView AChars) {
    FText.append(AChars);
    return *this;
  }
  TWmStringOut& AddChar(Char AChar) {
    FText.push_back(AChar);
    return *this;
  }
  TWmStringOut& Add2Char(Char AFirst, Char ASecond) {
    FText.push_back(AFirst);
    FText.push_back(ASecond);
    return *this;
  }

 private:
  String& FText;
};

// Writes the model as plain text in one pass. One set of list counters serves the whole walk, so
// numbering runs on from the body into notes, comments and text boxes in the order Write visits
// them. A writer is meant for a single Write.
template <class TOut>
class TWordTextWriter {
 public:
  TWordTextWriter(const TWordDocModel& AModel, TOut& AOut, const TWordTextProgress& AProgress)
      : FModel(AModel), FProgress(AProgress), FNumbers(AModel), FOut(AOut) {}

  void Write() {
    // A false result from Blocks means the progress callback asked to stop, and ends the whole
    // walk rather than just the current section.
    for (const TWordBodySection& s : FModel.Sections)
      if (!Blocks(s.Blocks, false)) return;
    for (const TWordNote& n : FModel.Notes)
      if (!Blocks(n.Blocks, false)) return;
    for (const TWordComment& c : FModel.Comments)
      if (!Blocks(c.Blocks, false)) return;
    for (const TWordBlocks& b : FModel.TextBoxes)
      if (!Blocks(b, false)) return;
  }

 private:
  const TWordDocModel& FModel;
  const TWordTextProgress& FProgress;
  TWordListNumbers FNumbers;
  TOut& FOut;
  Integer FDepth = 0;

  // The callback takes a TFastString, so for the string output this branch must not even be
  // compiled; there the walk runs to its end.
  bool GoOn() {
    if constexpr (std::is_same_v<TOut, TFastString>)
      return !FProgress || FProgress(FOut);
    else
      return true;
  }

  // A cell's paragraphs are separated by spaces; elsewhere each ends its line.
  bool Blocks(const TWordBlocks& ABlocks, bool AInCell) {
    bool first = true;
    for (const TWordBlock& b : ABlocks) {
      if (b.Kind == wbkTable) {
        // Limits nesting to 16 tables, the outermost entering at depth 0 and the last at 15.
        // Deeper ones are left out, which also ends the recursion if a table's blocks lead back to
        // itself.
        if (b.Index < 0 || size_t(b.Index) >= FModel.Tables.size() || FDepth >= 16) continue;
        ++FDepth;
        Table(FModel.Tables[size_t(b.Index)]);
        --FDepth;
        // A table ends with a line break, so the cell paragraph after it needs no separating
        // space.
        first = true;
        continue;
      }
      if (b.Index < 0 || size_t(b.Index) >= FModel.Paragraphs.size()) continue;
      if (AInCell && !first) FOut.AddChar(u' ');
      first = false;
      Paragraph(FModel.Paragraphs[size_t(b.Index)]);
      if (!AInCell) {
        FOut.Add2Char(u'\r', u'\n');
        // Progress is asked for after a paragraph outside cells only. Inside a cell Blocks
        // therefore cannot return false, which is why Table can ignore its result.
        if (!GoOn()) return false;
      }
    }
    return true;
  }

  void Table(const TWordTable& ATable) {
    for (const TWordRow& r : ATable.Rows) {
      bool first = true;
      for (const TWordCell& c : r.Cells) {
        // The tab is written before looking at Continued, so a merged-away cell still takes up its
        // column: "a", a continuation and "c" give "a", two tabs, "c".
        if (!first) FOut.AddChar(u'\t');
        first = false;
        // A merge's continuation keeps its column, empty.
        if (!c.Continued) Blocks(c.Blocks, true);
      }
      FOut.Add2Char(u'\r', u'\n');
    }
  }

  void Paragraph(const TWordParagraph& APara) {
    if (APara.List.List >= 0)
      if (const String marker = FNumbers.Next(APara.List); !marker.empty()) FOut.Add(marker).AddChar(u'\t');
    for (Integer i = 0; i < APara.RunCount; ++i) {
      // The index is not checked here, so FirstRun and RunCount must describe a stretch inside
      // Runs.
      const TWordRun& r = FModel.Runs[size_t(APara.FirstRun + i)];
      switch (r.Kind) {
        case wrkText: FOut.Add(FModel.RunText(r)); break;
        case wrkTab: FOut.AddChar(u'\t'); break;
        case wrkLineBreak:
        case wrkPageBreak:
        case wrkColumnBreak: FOut.Add2Char(u'\r', u'\n'); break;
        case wrkNoteRef:
          if (const String mark = FModel.NoteMark(r.Index); !mark.empty()) FOut.AddChar(u'[').Add(mark).AddChar(u']');
          break;
        // Field codes, link and bookmark marks, pictures and raw HTML give no text. A field's
        // result still appears, as it is held in ordinary text runs between the field's marks.
        default: break;
      }
    }
  }
};

}  // namespace

void WordModelToText(const TWordDocModel& AModel, TFastString& AOut, const TWordTextProgress& AProgress) {
  TWordTextWriter<TFastString>(AModel, AOut, AProgress).Write();
}

String WordModelToText(const TWordDocModel& AModel, const TWordTextProgress& AProgress) {
  // A callback needs the TFastString path. An empty one goes to the direct path below, where the
  // writer still takes the argument but does not call it.
  if (AProgress) {
    TFastString out;
    WordModelToText(AModel, out, AProgress);
    return out.AsString();
  }
  // The text is the runs' characters and a few more a paragraph and run (line ends,
  // tabs, list markers, note marks): reserved once, it is never moved.
  String text;
  // For 1000 characters, 10 paragraphs and 20 runs this reserves 1000 + 4 * 30 + 64 = 1184
  // characters.
  text.reserve(AModel.Chars.size() + 4 * (AModel.Paragraphs.size() + AModel.Runs.size()) + 64);
  TWmStringOut out(text);
  TWordTextWriter<TWmStringOut>(AModel, out, AProgress).Write();
  return text;
}

// ---- HTML -------------------------------------------------------------------------

namespace {

// The address a field links to; empty for none and for one that could run script
// (its result stays plain).
String WmLinkTarget(const TWordField& AField) {
  String target = AField.Kind == wfkHyperlink ? AField.Link.Target() : String();
  return !target.empty() && IsSafeLinkTarget(target) ? target : String();
}

// 1 for a PAGE field's instruction, 2 for NUMPAGES, else 0 (a PAGEREF is neither).
Integer WmPageField(StringView AInstruction) {
  // With no blank or backslash the search gives npos, which min turns into the full length. "PAGE
  // \* MERGEFORMAT" is cut at 4 and gives 1; "PAGEREF x" is cut at 7 and gives 0. A leading blank
  // would give an empty word, so callers trim first.
  const size_t end = std::min(AInstruction.find_first_of(u" \\"), AInstruction.size());
  const String word = UpperCase(String(AInstruction.substr(0, end)));
  return word == u"PAGE" ? 1 : word == u"NUMPAGES" ? 2 : 0;
}

}  // namespace

// ---- HTML in the HTML form --------------------------------------------------------

const TWordHTMLWriter::TGroupForm& TWordHTMLWriter::GroupForm(Integer AFormat) {
  // The CSS and class of a run format are worked out once and kept by format index, since many
  // runs share a format. RunFormats and RunClasses are both indexed by it and may differ in
  // length, hence the larger size here and the separate bounds checks below.
  const size_t formats = std::max(FModel.RunFormats.size(), FModel.RunClasses.size());
  if (size_t(AFormat) >= formats) {
    static const TGroupForm kNone{true};
    return kNone;
  }
  if (FGroupForms.size() < formats) FGroupForms.resize(formats);
  TGroupForm& form = FGroupForms[size_t(AFormat)];
  if (form.Made) return form;
  form.Made = true;
  TCSSStyleSet set;
  if (size_t(AFormat) < FModel.RunFormats.size()) WordRunPropsToCSS(FModel.RunFormats[size_t(AFormat)], set);
  const String family = set.GetValue(u"font-family");
  if (family == u"Symbol" || family == u"'Symbol'") {
    // Run maps such text to Unicode characters, which the Symbol font would show wrongly; the
    // family therefore has to change together with this flag.
    form.Symbol = true;
    set.SetValue(u"font-family", u"Cambria");
  }
  if (size_t(AFormat) < FModel.RunClasses.size() && !FModel.RunClasses[size_t(AFormat)].empty() && FForm.Indexer)
    form.Class = FForm.Indexer->ResolveClass(FModel.RunClasses[size_t(AFormat)]);
  if (set.Count() > 0 && FForm.Indexer) {
    String shared;
    FForm.Indexer->AddTextStyle(set, shared);
    // The space separates this class from the one before. If there is none the value starts with a
    // space, which a class attribute ignores.
    if (!shared.empty()) form.Class += u" " + shared;
  }
  form.Wrap = !form.Class.empty() || set.Count() > 0;
  form.Style = set.AsString();
  return form;
}

// Overwrites the top entry of FGroups without closing it, so EndGroup must have run before and the
// stack must not be empty.
void TWordHTMLWriter::OpenGroup(Integer AFormat, TFastString& AOut) {
  TGroup& g = FGroups.back();
  g = TGroup();
  g.Format = AFormat;
  const TGroupForm& form = GroupForm(AFormat);
  g.Symbol = form.Symbol;
  const String& cls = form.Class;
  const bool wrap = form.Wrap;
  // With no comment open FComment is -1, which becomes a huge unsigned index and leaves the tip
  // null.
  const String* tip = size_t(FComment) < FModel.Comments.size() ? &FModel.Comments[size_t(FComment)].Tip : nullptr;
  g.Comment = tip && !tip->empty();
  // A group gets one element at most: under a comment with a tip, the abbr carries the class and
  // style that the span would have had.
  g.Span = !g.Comment && wrap;
  if (g.Comment)
    AOut.Add(u"<abbr title=\"").Add(EncodeHTMLAttr(*tip)).AddChar(u'"');
  else if (wrap)
    AOut.Add(u"<span");
  // A class or style is never written without an open tag, because either of them being non-empty
  // makes Wrap true.
  if (!cls.empty()) AOut.Add(u" class=\"").Add(EncodeHTMLAttr(cls)).AddChar(u'"');
  if (!form.Style.empty()) AOut.Add(u" style=\"").Add(EncodeHTMLAttr(form.Style)).AddChar(u'"');
  if (g.Comment || wrap) AOut.AddChar(u'>');
}

void TWordHTMLWriter::EndGroup(TFastString& AOut) {
  TGroup& g = FGroups.back();
  if (g.Comment)
    AOut.Add(u"</abbr>");
  else if (g.Span)
    AOut.Add(u"</span>");
  // The reset makes a second call write nothing, so Run and the walk can call this without knowing
  // whether a group is open.
  g = TGroup();
}

// Returns the start tag rather than writing it. An empty result means no link was opened or
// counted, and the caller must remember that and leave out the matching CloseLink.
String TWordHTMLWriter::OpenLink(const TWordField& AField) {
  const String target = WmLinkTarget(AField);
  if (target.empty()) return String();
  ++FOpenLinks;
  String a = u"<a href=\"" + EncodeHTMLAttr(target) + u"\"";
  if (!AField.Link.Tip.empty()) a += u" title=\"" + EncodeHTMLAttr(AField.Link.Tip) + u"\"";
  return a + u">";
}

void TWordHTMLWriter::CloseLink(TFastString& AOut) {
  if (FOpenLinks <= 0) return;
  --FOpenLinks;
  AOut.Add(u"</a>");
}

void TWordHTMLWriter::Run(const TWordRun& ARun, TFastString& AOut) {
  // Neighbouring runs of one format share an element. The check comes before the kind is looked
  // at, so a mark with another format also ends the group; a negative format opens none.
  if (ARun.Format != FGroups.back().Format) {
    EndGroup(AOut);
    if (ARun.Format >= 0) OpenGroup(ARun.Format, AOut);
  }
  const StringView text = FModel.RunText(ARun);
  const auto field = [&](Integer AIndex) -> const TWordField* {
    return size_t(AIndex) < FModel.Fields.size() ? &FModel.Fields[size_t(AIndex)] : nullptr;
  };
  switch (ARun.Kind) {
    case wrkText:
      // FSuppressing hides a page field's stored result, whose place the counter element written
      // for its code takes.
      if (FSuppressing || text.empty()) break;
      if (FGroups.back().Symbol) {
        String mapped(text);
        for (Char& c : mapped) c = SymbolCharToUnicode(c);
        AOut.Add(EncodeHTMLText(mapped));
      } else {
        AOut.Add(EncodeHTMLText(String(text)));
      }
      break;
    case wrkTab:
      if (!FSuppressing) AOut.Add(u"&#9;");
      break;
    case wrkSymbol:
      if (FSuppressing) break;
      // For this kind the run's text is the font name and Index the character code, written as a
      // numeric reference.
      if (text == u"Symbol")
        AOut.Add(u"<span style=\"font-family: Cambria\">&#");
      else
        AOut.Add(u"<span style=\"")
            .Add(EncodeHTMLAttr(u"font-family: '" + CSSStringText(String(text)) + u"'"))
            .Add(u"\">&#");
      AOut.Add(IntToStr(ARun.Index)).Add(u";</span>");
      break;
    case wrkCheckBox:
      if (FSuppressing) break;
      // Bit 0 of Index is the checked state. Bit 1 keeps the box from being written where fields
      // are not editable: there 1 gives the checked sign, 0 the empty one, and 2 or 3 nothing.
      if (FForm.EditableFields)
        AOut.Add(ARun.Index & 1 ? u"<input type=\"checkbox\" checked/>" : u"<input type=\"checkbox\"/>");
      else if (!(ARun.Index & 2))
        AOut.Add(ARun.Index & 1 ? u"&#9745;" : u"&#9744;");
      break;
    case wrkLineBreak:
    case wrkColumnBreak: AOut.Add(u"<br/>"); break;
    case wrkPageBreak: AOut.Add(u"<div style=\"page-break-before: always;\"></div>"); break;
    case wrkFieldStart:
      // Saves the enclosing field before this one replaces it, so that its suppression and link
      // are in force again after the inner end. Without ResultFields nothing is saved, and an end
      // leaves no field current.
      if (FForm.ResultFields) FOuterFields.push_back({FField, FSuppressing});
      FField = ARun.Index;
      FSuppressing = false;
      if (const TWordField* f = field(ARun.Index)) {
        const String instr = Trim(f->Instruction);
        if (FForm.ResultFields)
          FSuppressing = WmPageField(instr) != 0;
        else
          FSuppressing = instr.starts_with(u"PAGE") || instr.starts_with(u"NUMPAGES") || instr.starts_with(u"FORM");
        const String start = OpenLink(*f);
        // Remembers per field whether a link was really opened, since the end mark arrives as a
        // separate run and a refused target opened none.
        if (FLinkOpened.size() <= size_t(ARun.Index)) FLinkOpened.resize(size_t(ARun.Index) + 1);
        FLinkOpened[size_t(ARun.Index)] = !start.empty();
        AOut.Add(start);
      }
      break;
    case wrkFieldEnd:
      // This must use FField before the next lines clear it or put the outer field back.
      if (FField >= 0 && size_t(FField) < FLinkOpened.size() && FLinkOpened[size_t(FField)]) CloseLink(AOut);
      FField = -1;
      FSuppressing = false;
      if (!FOuterFields.empty()) {
        std::tie(FField, FSuppressing) = FOuterFields.back();
        FOuterFields.pop_back();
      }
      break;
    case wrkFieldCode: {
      const String instr = Trim(String(text));
      if (FForm.ResultFields) {
        // The elements stay empty: the rules in WordHTMLFormCSS fill them from the page counters.
        if (const Integer page = WmPageField(instr))
          AOut.Add(page == 1 ? u"<span class=\"pagenum\"></span>" : u"<span class=\"pagecount\"></span>");
      } else if (instr.starts_with(u"PAGE"))
        AOut.Add(u"<span class=\"pagenum\"></span>");
      else if (instr.starts_with(u"NUMPAGES"))
        AOut.Add(u"<span class=\"pagecount\"></span>");
      else if (instr.starts_with(u"DATE") && ARun.Index == 1)
        AOut.Add(EncodeHTMLText(FForm.Today));
      break;
    }
    case wrkLinkStart: {
      const TWordField* f = field(ARun.Index);
      const String start = f ? OpenLink(*f) : String();
      AOut.Add(start);
      // Pushed even when no link was opened, so each end mark pops the entry of its own start.
      FElementLinks.push_back(!start.empty());
      break;
    }
    case wrkLinkEnd:
      if (!FElementLinks.empty()) {
        if (FElementLinks.back()) CloseLink(AOut);
        FElementLinks.pop_back();
      }
      break;
    case wrkBookmarkStart:
      if (size_t(ARun.Index) < FModel.Bookmarks.size()) {
        const String name = EncodeHTMLAttr(FModel.Bookmarks[size_t(ARun.Index)].Name);
        // Links do not nest: inside one the mark is a span.
        const bool inLink = FOpenLinks > 0;
        AOut.Add(inLink ? u"<span class=\"bookmark\" id=\"" : u"<a class=\"bookmark\" id=\"")
            .Add(name)
            .Add(u"\" _toc_id=\"")
            .Add(name)
            .Add(inLink ? u"\"></span>" : u"\"></a>");
      }
      break;
    case wrkNoteRef:
      if (size_t(ARun.Index) < FModel.Notes.size()) {
        const TWordNote& n = FModel.Notes[size_t(ARun.Index)];
        const String mark = EncodeHTMLText(n.Mark);
        // Inside a link the mark is written without one of its own. Otherwise it points at the id
        // NoteStart writes: a footnote with Id 2 gives "#fn2".
        if (FOpenLinks > 0)
          AOut.Add(u"<sup class=\"noteref\">").Add(mark).Add(u"</sup>");
        else
          AOut.Add(u"<sup class=\"noteref\"><a href=\"#")
              .Add(n.Endnote ? u"en" : u"fn")
              .Add(EncodeHTMLAttr(n.Id))
              .Add(u"\">")
              .Add(mark)
              .Add(u"</a></sup>");
      }
      break;
    case wrkNoteMark: AOut.Add(u"<sup>").Add(EncodeHTMLText(String(text))).Add(u"</sup> "); break;
    // Only noted here. OpenGroup reads it, so the tip shows from the next group that is opened.
    case wrkCommentStart: FComment = ARun.Index; break;
    case wrkCommentEnd: FComment = -1; break;
    case wrkCommentRef:
      if (size_t(ARun.Index) < FModel.Comments.size() && !FModel.Comments[size_t(ARun.Index)].Tip.empty())
        AOut.Add(u"<abbr class=\"comment\" title=\"")
            .Add(EncodeHTMLAttr(FModel.Comments[size_t(ARun.Index)].Tip))
            .Add(u"\"><sup>&#8224;</sup></abbr>");
      break;
    case wrkControlStart:
      if (size_t(ARun.Index) < FModel.Controls.size()) {
        const TWordControl& c = FModel.Controls[size_t(ARun.Index)];
        AOut.Add(u"<div class=\"sdt\" sd-id=\"").Add(EncodeHTMLAttr(c.Id)).AddChar(u'"');
        if (!c.Tag.empty()) AOut.Add(u" sd-tag=\"").Add(EncodeHTMLAttr(c.Tag)).AddChar(u'"');
        AOut.AddChar(u'>');
      }
      break;
    case wrkControlEnd: AOut.Add(u"</div>"); break;
    case wrkPicture:
    case wrkShape:
      // Stored text is markup and goes out unescaped, so whoever fills such a run must have
      // escaped its values. Without text the form's Drawing callback, if set, writes the object.
      if (ARun.TextLength > 0)
        AOut.Add(text);
      else if (FForm.Drawing)
        FForm.Drawing(ARun, AOut);
      break;
    case wrkHTML: AOut.Add(text); break;
    default: break;
  }
}

const TWordListLevel* TWordHTMLWriter::LevelsOf(Integer AList) const {
  return AList >= 0 && FForm.Levels ? FForm.Levels(AList) : nullptr;
}

void TWordHTMLWriter::CloseList(TFastString& AOut) {
  const TWordListRef top = FLists.back();
  FLists.pop_back();
  const TWordListLevel* levels = LevelsOf(top.List);
  // The end tag follows from the same Ordered test ParagraphStart used for the start tag, so the
  // levels must not change while a list is open. FLists must not be empty on entry.
  const bool ordered = levels && top.Level >= 0 && top.Level < FForm.LevelCount && levels[top.Level].Ordered();
  AOut.Add(ordered ? u"</ol>" : u"</ul>");
}

void TWordHTMLWriter::CloseLists(TFastString& AOut) {
  while (!FLists.empty()) CloseList(AOut);
}

// Unlike CloseLists, this also marks the innermost list as interrupted. Its later items are then
// written as ordinary paragraphs with their stored label as text, rather than in a new container.
void TWordHTMLWriter::InterruptLists(TFastString& AOut) {
  if (FLists.empty()) return;
  const Integer list = FLists.back().List;
  if (list >= 0) {
    if (FInterrupted.size() <= size_t(list)) FInterrupted.resize(size_t(list) + 1);
    FInterrupted[size_t(list)] = true;
  }
  CloseLists(AOut);
}

// Paragraphs without a record share one default record, so the callers can read its members
// without a test.
const TWordHTMLParagraph& TWordHTMLWriter::HTMLOf(const TWordParagraph& APara) const {
  static const TWordHTMLParagraph kNone;
  return size_t(APara.HTML) < FModel.HTMLParagraphs.size() ? FModel.HTMLParagraphs[size_t(APara.HTML)] : kNone;
}

void TWordHTMLWriter::ParagraphGroups(const TWordParagraph& APara, TFastString& AOut) {
  // Groups is a set of bits: 1 opens the frame's div and 2 closes it, 4 opens the border's and 8
  // closes it. The value 15 puts both around a single paragraph, while 5 on one paragraph and 10
  // on a later one span everything between.
  const TWordHTMLParagraph& x = HTMLOf(APara);
  // A frame's or border's div cannot open inside a list container that closes
  // before it does: the open lists end first (a paragraph of none ends them as its
  // start would; an item's list opens again inside the div, numbered on).
  if (x.Groups & 5) {
    if (x.ListCounted)
      CloseLists(AOut);
    else
      InterruptLists(AOut);
  }
  // The frame opens before the border, so the border lies inside it; ParagraphEnd closes them the
  // other way round.
  if (x.Groups & 1) AOut.Add(u"<div style=\"").Add(EncodeHTMLAttr(APara.FrameStyle)).Add(u"\">");
  if (x.Groups & 4) AOut.Add(u"<div style=\"").Add(EncodeHTMLAttr(x.BorderStyle)).Add(u"\">");
}

// Brings the open containers in line with the paragraph's list and level, then writes its start
// tag. The order matters, as the tag chosen below depends on whether the list has been interrupted
// by then.
void TWordHTMLWriter::ParagraphStart(const TWordParagraph& APara, TFastString& AOut) {
  const TWordHTMLParagraph& x = HTMLOf(APara);
  const Integer list = APara.List.List, level = APara.List.Level;
  if (x.ListCounted) {
    if (!Interrupted(list)) {
      // The item belongs to another list than the innermost open one. Closing lets the old list
      // open a container again later; interrupting turns its remaining items into labelled
      // paragraphs.
      if (!FLists.empty() && FLists.back().List != list) {
        if (FForm.ResumeLists && (FForm.ResumeAtLevel || FLists.back().Level != level))
          CloseLists(AOut);
        else
          InterruptLists(AOut);
      }
      while (!FLists.empty() && FLists.back().Level > level) CloseList(AOut);
      // With levels 0, 1 and 2 open, an item at level 1 closes level 2 and joins the list already
      // there. A jump from level 0 to 2 opens one container, not two.
      if (FLists.empty() || FLists.back().Level < level) {
        FLists.push_back(APara.List);
        const TWordListLevel* levels = LevelsOf(list);
        if (levels && level >= 0 && level < FForm.LevelCount) {
          const TWordListLevel& l = levels[level];
          if (!l.Ordered()) {
            AOut.Add(u"<ul style=\"").Add(WordListContainerStyle(l)).Add(u"\">");
          } else {
            const String cls = FForm.Markers ? FForm.Markers->ClassFor(levels, FForm.LevelCount, level) : String();
            // A reopened list goes on counting: with StartAt 1 and an item numbered 4 the start is
            // 4.
            AOut.Add(u"<ol start=\"")
                .Add(IntToStr(std::max(l.StartAt, x.ListNumber)))
                .Add(u"\" class=\"")
                .Add(cls)
                .Add(u"\" style=\"")
                .Add(WordListContainerStyle(l))
                .Add(u"\">");
          }
        }
      }
    }
  } else {
    InterruptLists(AOut);
  }
  String tag = u"div";
  // A heading keeps its heading element even as a list item; li is left for other items whose list
  // is not interrupted.
  if (APara.Heading >= 1 && APara.Heading <= 6)
    tag = u"h" + IntToStr(APara.Heading);
  else if (list >= 0 && !Interrupted(list))
    tag = u"li";
  AOut.AddChar(u'<').Add(tag).Add(u" class=\"");
  if (tag == u"div") AOut.Add(u"docpara ");
  if (!APara.StyleClass.empty() && FForm.Indexer) AOut.Add(EncodeHTMLAttr(FForm.Indexer->ResolveClass(APara.StyleClass)));
  AOut.AddChar(u'"');
  if (!x.Style.empty()) AOut.Add(u" style=\"").Add(EncodeHTMLAttr(x.Style)).AddChar(u'"');
  AOut.AddChar(u'>');
  // No list element supplies a marker here, so the label computed earlier is written as text.
  if (x.ListCounted && Interrupted(list)) AOut.Add(EncodeHTMLText(x.ListLabel)).AddChar(u' ');
  // A stack, because paragraphs can nest through the content of their runs; each end then closes
  // its own tag.
  FTags.push_back(std::move(tag));
}

void TWordHTMLWriter::ParagraphEnd(const TWordParagraph& APara, TFastString& AOut) {
  const TWordHTMLParagraph& x = HTMLOf(APara);
  // An element without content would collapse to no height; the no-break space keeps the blank
  // line visible.
  if (x.Blank) AOut.Add(u"&nbsp;");
  if (!FTags.empty()) {
    AOut.Add(u"</").Add(FTags.back()).AddChar(u'>');
    FTags.pop_back();
  }
  // Lists opened inside the group end with it.
  if (x.Groups & 10) CloseLists(AOut);
  if (x.Groups & 8) AOut.Add(u"</div>");
  if (x.Groups & 2) AOut.Add(u"</div>");
}

// Uses CloseLists and not InterruptLists, so items after the table open their list again and
// continue its numbers.
void TWordHTMLWriter::TableStart(const TWordTable& ATable, TFastString& AOut) {
  // A list cannot hold the table: it ends before it.
  CloseLists(AOut);
  AOut.Add(u"<table id=\"_t").Add(IntToStr(ATable.Number)).AddChar(u'"');
  if (!ATable.StyleClass.empty() && FForm.Indexer)
    AOut.Add(u" class=\"").Add(EncodeHTMLAttr(FForm.Indexer->ResolveClass(ATable.StyleClass))).Add(u"\"");
  AOut.Add(u" style=\"").Add(EncodeHTMLAttr(ATable.Style)).Add(u"\">");
  String cls;
  if (ATable.ShareCellStyle && !ATable.CellStyle.empty() && FForm.Indexer)
    cls = FForm.Indexer->AddStyle(ATable.CellStyle, String());
  // Pushed even when empty, because TableEnd pops one entry per table and a nested table must not
  // take the outer one's class.
  FCellClasses.push_back(cls);
}

void TWordHTMLWriter::RowStart(const TWordRow& ARow, TFastString& AOut) {
  AOut.Add(u"<tr");
  // At 1440 twips and 96 pixels to the inch, a pixel is 15 twips: a height of 300 gives 20px.
  if (ARow.Height) AOut.Add(u" style=\"height:").Add(FloatToStrDot(*ARow.Height / 15.0, 2)).Add(u"px\"");
  AOut.Add(u">");
  // One empty cell for each grid column the row skips at its start, so its real cells stand in
  // their columns.
  for (Integer i = ARow.Before; i > 0; --i) AOut.Add(u"<td></td>");
}

void TWordHTMLWriter::CellStart(const TWordTable& ATable, const TWordCell& ACell, TFastString& AOut) {
  AOut.Add(u"<td");
  if (ACell.ColSpan > 1) AOut.Add(u" colspan=\"").Add(IntToStr(ACell.ColSpan)).AddChar(u'"');
  if (ACell.RowSpan > 1) AOut.Add(u" rowspan=\"").Add(IntToStr(ACell.RowSpan)).AddChar(u'"');
  const String& cls = FCellClasses.empty() ? String() : FCellClasses.back();
  if (!cls.empty()) AOut.Add(u" class=\"").Add(EncodeHTMLAttr(cls)).AddChar(u'"');
  // The table's shared cell style is written inline when it has not become a class. It goes before
  // the cell's own style, whose later declarations win, so it must end in a semicolon when both
  // are present.
  const bool tableStyle = cls.empty() && !ATable.ShareCellStyle && !ATable.CellStyle.empty();
  if (tableStyle || !ACell.Style.empty())
    AOut.Add(u" style=\"")
        .Add(EncodeHTMLAttr(tableStyle ? ATable.CellStyle + ACell.Style : ACell.Style))
        .AddChar(u'"');
  AOut.Add(u">");
  if (size_t(ACell.Bookmark) < FModel.Bookmarks.size()) {
    const String name = EncodeHTMLAttr(FModel.Bookmarks[size_t(ACell.Bookmark)].Name);
    AOut.Add(u"<a class=\"bookmark\" id=\"").Add(name).Add(u"\" _toc_id=\"").Add(name).Add(u"\"></a>");
  }
}

void TWordHTMLWriter::TableEnd(const TWordTable& ATable, TFastString& AOut) {
  // A grid width of 2880 twips becomes 192 pixels. A column without a set width still gets its
  // element, as the widths are matched to columns by position.
  for (size_t i = 0; i < ATable.Grid.size(); ++i)
    if (i < ATable.GridSet.size() && ATable.GridSet[i])
      AOut.Add(u"<col width=\"").Add(IntToStr(Integer(Round(Extended(ATable.Grid[i]) * 96 / 1440)))).Add(u"\"/>");
    else
      AOut.Add(u"<col/>");
  AOut.Add(u"</table>");
  if (!FCellClasses.empty()) FCellClasses.pop_back();
}

void TWordHTMLWriter::Section(const TWordBodySection& ASection, TFastString& AOut) {
  const TWordSectionProps& p = ASection.Props;
  AOut.Add(u"<doc-section");
  // Whole pixels: 12240 by 15840 twips gives 816 by 1056. If either side comes out as 0, the size
  // is left out.
  const Integer w = p.PageWidth / 15, h = p.PageHeight / 15;
  if (w != 0 && h != 0)
    AOut.Add(u" size=\"").Add(EncodeHTMLAttr(THtOfficeDocument::GetPageSizeCSS(Single(w), Single(h)))).AddChar(u'"');
  AOut.Add(u" margins=\"");
  // The margins are written in the CSS order of top, right, bottom, left, whatever the order of
  // the enum; one that is not given counts as 0.
  static const TWordSide kSides[4] = {wsTop, wsRight, wsBottom, wsLeft};
  for (int i = 0; i < 4; ++i) {
    AOut.Add(IntToStr(p.Margins[kSides[i]].value_or(0) / 15));
    AOut.Add(i < 3 ? u"px " : u"px\"");
  }
  AOut.Add(u">");
  for (const TWordPageRef& r : ASection.PageRefs) {
    const char16_t* name = r.Footer ? u"footer" : u"header";
    AOut.AddChar(u'<').Add(name).Add(u" ref=\"").Add(EncodeHTMLAttr(r.Id)).AddChar(u'"');
    if (r.Type != u"default") AOut.Add(u" style=\"page:").Add(EncodeHTMLAttr(r.Type)).AddChar(u'"');
    AOut.Add(u"></").Add(name).AddChar(u'>');
  }
  AOut.Add(u"</doc-section>");
}

void TWordHTMLWriter::HeaderFooterStart(const TWordHeaderFooter& APart, TFastString& AOut) {
  AOut.Add(APart.Footer ? u"<div class=\"pagefooter\" id=\"" : u"<div class=\"pageheader\" id=\"")
      .Add(EncodeHTMLAttr(APart.Id))
      .Add(u"\" style=\"")
      .Add(APart.Style)
      .Add(u"\">");
}

void TWordHTMLWriter::NoteStart(const TWordNote& ANote, TFastString& AOut) {
  AOut.Add(u"<div class=\"docnote\" id=\"")
      .Add(ANote.Endnote ? u"en" : u"fn")
      .Add(EncodeHTMLAttr(ANote.Id))
      .Add(u"\">");
}

String WordHTMLFormCSS() {
  return u".pagenum:before {content:counter(page)} .pagecount:before {content:counter(pagecount)}"
         u".docbody a, .part a {color:inherit;text-decoration:inherit} ol,ul{padding:0px;margin:0px}"
         u".docpara{white-space:pre-wrap;tab-interval:48px;}td,th{vertical-align:top}";
}

// ---- The HTML form's walk ----------------------------------------------------------

void TWordHTMLWalk::Document(TFastString& AOut) {
  // Lists still open at the end of the body are closed before the notes, which would otherwise
  // land inside them.
  FWriter.BodyStart(AOut);
  for (const TWordBodySection& s : FModel.Sections) Blocks(s.Blocks, AOut);
  FWriter.CloseLists(AOut);
  Notes(AOut);
  FWriter.BodyEnd(AOut);
}

void TWordHTMLWalk::Blocks(const TWordBlocks& ABlocks, TFastString& AOut) {
  for (const TWordBlock& b : ABlocks) Block(b, AOut);
}

void TWordHTMLWalk::Block(const TWordBlock& ABlock, TFastString& AOut) {
  // A negative index becomes a huge unsigned one, so the single comparison in each case covers
  // both ends and a bad block writes nothing.
  const size_t i = size_t(ABlock.Index);
  switch (ABlock.Kind) {
    case wbkParagraph:
      if (i < FModel.Paragraphs.size()) Paragraph(FModel.Paragraphs[i], AOut);
      break;
    case wbkTable:
      if (i < FModel.Tables.size()) Table(FModel.Tables[i], AOut);
      break;
    case wbkRuns:
      if (i < FModel.Paragraphs.size()) Runs(FModel.Paragraphs[i], AOut);
      break;
    case wbkPart:
      if (i < FModel.HeadersFooters.size()) Part(FModel.HeadersFooters[i], AOut);
      break;
    case wbkSection:
      if (i < FModel.Sections.size()) FWriter.Section(FModel.Sections[i], AOut);
      break;
  }
}

// The lead blocks come after the frame's and border's divs but before the paragraph's own tag:
// inside the group, outside the paragraph.
void TWordHTMLWalk::Paragraph(const TWordParagraph& APara, TFastString& AOut) {
  FWriter.ParagraphGroups(APara, AOut);
  if (size_t(APara.HTML) < FModel.HTMLParagraphs.size()) Blocks(FModel.HTMLParagraphs[size_t(APara.HTML)].Lead, AOut);
  FWriter.ParagraphStart(APara, AOut);
  Runs(APara, AOut);
  FWriter.ParagraphEnd(APara, AOut);
}

void TWordHTMLWalk::Runs(const TWordParagraph& APara, TFastString& AOut) {
  // A call made while an outer Runs is still in its loop gets a group entry of its own, so the
  // span open around it is neither closed nor reused. FDepth tells the two cases apart.
  if (FDepth > 0) FWriter.PushGroups();
  ++FDepth;
  const size_t first = size_t(std::max(APara.FirstRun, 0));
  // A stretch reaching past the end of Runs is cut short, and negative values count as 0.
  const size_t end = std::min(first + size_t(std::max(APara.RunCount, 0)), FModel.Runs.size());
  for (size_t r = first; r < end; ++r) FWriter.Run(FModel.Runs[r], AOut);
  --FDepth;
  if (FDepth == 0)
    FWriter.EndGroup(AOut);
  else
    FWriter.PopGroups(AOut);
}

void TWordHTMLWalk::Table(const TWordTable& ATable, TFastString& AOut) {
  FWriter.TableStart(ATable, AOut);
  size_t next = 0;
  // Writes the blocks that stand between rows and cells. Entries are taken strictly in order, so
  // they must be sorted by row and cell. Cell -1 means before the row and the cell count after its
  // last cell: in a row of two cells, Cell 2 comes just before the row ends.
  const auto between = [&](Integer ARow, Integer ACell) {
    for (; next < ATable.Between.size() && ATable.Between[next].Row == ARow && ATable.Between[next].Cell == ACell; ++next)
      Block(ATable.Between[next].Block, AOut);
  };
  for (size_t r = 0; r < ATable.Rows.size(); ++r) {
    const TWordRow& row = ATable.Rows[r];
    between(Integer(r), -1);
    FWriter.RowStart(row, AOut);
    for (size_t c = 0; c < row.Cells.size(); ++c) {
      between(Integer(r), Integer(c));
      const TWordCell& cell = row.Cells[c];
      // A merged-away cell gets no element, as the RowSpan of the cell it continues covers it. The
      // blocks due before it have been written by now.
      if (cell.Continued) continue;
      FWriter.CellStart(ATable, cell, AOut);
      Blocks(cell.Blocks, AOut);
      FWriter.CellEnd(AOut);
    }
    between(Integer(r), Integer(row.Cells.size()));
    FWriter.RowEnd(AOut);
  }
  between(Integer(ATable.Rows.size()), -1);
  // What stands out of that order is not lost.
  for (; next < ATable.Between.size(); ++next) Block(ATable.Between[next].Block, AOut);
  FWriter.TableEnd(ATable, AOut);
}

void TWordHTMLWalk::Part(const TWordHeaderFooter& APart, TFastString& AOut) {
  FWriter.HeaderFooterStart(APart, AOut);
  Story(APart.Blocks, AOut);
  FWriter.HeaderFooterEnd(AOut);
}

void TWordHTMLWalk::Story(const TWordBlocks& ABlocks, TFastString& AOut) {
  // The open lists around it are not the story's to close.
  std::vector<TWordListRef> outer;
  // Swapping in an empty vector hides the surrounding lists, so CloseLists below ends just those
  // the story opened; the second swap brings the outer ones back.
  FWriter.SwapLists(outer);
  Blocks(ABlocks, AOut);
  FWriter.CloseLists(AOut);
  FWriter.SwapLists(outer);
}

void TWordHTMLWalk::Notes(TFastString& AOut) {
  if (FModel.Notes.empty()) return;
  Integer& open = FWriter.OpenLinks();
  const Integer links = open;
  // Notes stand apart from the body, so a link count left over from it must not make their
  // bookmarks and note marks behave as if inside a link. The old count is put back afterwards.
  open = 0;
  FWriter.NotesStart(AOut);
  for (const TWordNote& n : FModel.Notes) {
    if (n.Missing) continue;
    FWriter.NoteStart(n, AOut);
    Blocks(n.Blocks, AOut);
    // Closes the note's lists before its own end tag, so that none reaches into the next note.
    FWriter.CloseLists(AOut);
    FWriter.NoteEnd(AOut);
  }
  open = links;
  FWriter.NotesEnd(AOut);
}

// Does no list numbering itself: the labels and numbers must already be in the paragraphs' HTML
// records, or their items are treated as belonging to no counted list.
void WordModelToHTML(const TWordDocModel& AModel, const TWordHTMLForm& AForm, TFastString& AOut) {
  TWordHTMLWalk(AModel, AForm).Document(AOut);
}

String WordModelToHTML(const TWordDocModel& AModel, const TWordHTMLForm& AForm) {
  TFastString out;
  WordModelToHTML(AModel, AForm, out);
  return out.AsString();
}
