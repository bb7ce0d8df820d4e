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
  if (WordParseLinkField(AInstruction, f.Link)) {
    f.Kind = wfkHyperlink;
    return f;
  }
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
  AItems.push_back(std::move(AItem));
  return Integer(AItems.size()) - 1;
}

// The paragraph's runs end the document's runs; a paragraph that has none starts
// there.
TWordRun& WmNewRun(TWordDocModel& AModel, TWordParagraph& APara) {
  if (APara.RunCount == 0 || size_t(APara.FirstRun + APara.RunCount) != AModel.Runs.size()) {
    // A paragraph filled after another one started takes its runs along.
    const std::vector<TWordRun> kept(AModel.Runs.begin() + APara.FirstRun,
                                     AModel.Runs.begin() + APara.FirstRun + APara.RunCount);
    APara.FirstRun = Integer(AModel.Runs.size());
    AModel.Runs.insert(AModel.Runs.end(), kept.begin(), kept.end());
  }
  ++APara.RunCount;
  return AModel.Runs.emplace_back();
}

}  // namespace

void TWordDocModel::AddText(TWordParagraph& APara, StringView AText, Integer AFormat) {
  if (AText.empty()) return;
  if (APara.RunCount > 0 && size_t(APara.FirstRun + APara.RunCount) == Runs.size()) {
    TWordRun& last = Runs.back();
    if (last.Kind == wrkText && last.Format == AFormat && size_t(last.TextStart + last.TextLength) == Chars.size()) {
      Chars.append(AText);
      last.TextLength += Integer(AText.size());
      return;
    }
  }
  TWordRun& r = WmNewRun(*this, APara);
  r.Format = AFormat;
  r.TextStart = Integer(Chars.size());
  r.TextLength = Integer(AText.size());
  Chars.append(AText);
}

void TWordDocModel::AddMark(TWordParagraph& APara, TWordRunKind AKind, Integer AIndex, StringView AText) {
  TWordRun& r = WmNewRun(*this, APara);
  r.Kind = AKind;
  r.Index = AIndex;
  r.TextStart = Integer(Chars.size());
  r.TextLength = Integer(AText.size());
  Chars.append(AText);
}

Integer TWordDocModel::AddParagraph(TWordParagraph&& APara) { return WmAppend(Paragraphs, std::move(APara)); }

Integer TWordDocModel::AddTable(TWordTable&& ATable) { return WmAppend(Tables, std::move(ATable)); }

Integer TWordDocModel::AddField(TWordField&& AField) { return WmAppend(Fields, std::move(AField)); }

Integer TWordDocModel::AddParaFormat(TWordParaProps&& AProps) { return WmAppend(ParaFormats, std::move(AProps)); }

Integer TWordDocModel::AddRunFormat(TWordRunProps&& AProps) { return WmAppend(RunFormats, std::move(AProps)); }

TWordBodySection& TWordDocModel::CurrentSection() {
  if (Sections.empty()) Sections.emplace_back();
  return Sections.back();
}

String TWordDocModel::NoteMark(Integer ANote) const {
  if (ANote < 0 || size_t(ANote) >= Notes.size()) return String();
  const String& mark = Notes[size_t(ANote)].Mark;
  return mark.empty() ? IntToStr(ANote + 1) : mark;
}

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
      at->second[size_t(l)] = o.Level ? *o.Level : def.Levels[l];
      if (o.StartAt) at->second[size_t(l)].StartAt = *o.StartAt;
    }
  return at->second.data();
}

String TWordListNumbers::Next(const TWordListRef& ARef, Integer* ANumber) {
  if (ARef.List < 0 || size_t(ARef.List) >= FModel.Lists.size()) return String();
  const TWordListInstance& list = FModel.Lists[size_t(ARef.List)];
  // A group's counter by its number (any the document gives), a lone instance's by
  // its index.
  if (list.CounterGroup < 0 && FListCounters.empty()) FListCounters.resize(FModel.Lists.size());
  TEntry& entry = list.CounterGroup >= 0 ? FGroupCounters[list.CounterGroup] : FListCounters[size_t(ARef.List)];
  if (!entry.Made) {
    entry.Made = true;
    entry.Levels = FLevels.Of(ARef.List);
  }
  // A group whose first instance has no definition numbers none of its items.
  if (!entry.Levels) return String();
  String marker = entry.Counter.Next(entry.Levels, ARef.Level);
  if (ANumber) *ANumber = entry.Counter.Number(ARef.Level);
  return marker;
}

void WordNumberListItems(TWordDocModel& AModel) {
  TWordListNumbers numbers(AModel);
  for (const TWordParagraph& p : AModel.Paragraphs) {
    if (p.List.List < 0 || size_t(p.DOCX) >= AModel.DOCXParagraphs.size()) continue;
    TWordDOCXParagraph& x = AModel.DOCXParagraphs[size_t(p.DOCX)];
    x.ListCounted = true;
    x.ListLabel = numbers.Next(p.List, &x.ListNumber);
  }
}

void WordCellToCSS(const TWordCell& ACell, TCSSStyleSet& ASet) {
  WordCellBordersToCSS(ACell.Borders, ASet);
  if (ACell.Shading && *ACell.Shading != kWordAutoColor) ASet.SetValue(u"background-color", WordColorToCSS(*ACell.Shading));
  if (ACell.Width) ASet.SetValue(u"width", WordTwipsToPt(*ACell.Width));
  // Word's cells start at the top; a table cell's own default is the middle.
  static const char16_t* kAlign[] = {u"top", u"middle", u"bottom"};
  ASet.SetValue(u"vertical-align", kAlign[ACell.VAlign]);
}

// ---- Plain text -------------------------------------------------------------------

namespace {

// Plain text straight into a string sized for it, for writing without a progress
// callback (which needs a TFastString): the text is not copied out of chunks again.
class TWmStringOut {
 public:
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

template <class TOut>
class TWordTextWriter {
 public:
  TWordTextWriter(const TWordDocModel& AModel, TOut& AOut, const TWordTextProgress& AProgress)
      : FModel(AModel), FProgress(AProgress), FNumbers(AModel), FOut(AOut) {}

  void Write() {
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
        if (b.Index < 0 || size_t(b.Index) >= FModel.Tables.size() || FDepth >= 16) continue;
        ++FDepth;
        Table(FModel.Tables[size_t(b.Index)]);
        --FDepth;
        first = true;
        continue;
      }
      if (b.Index < 0 || size_t(b.Index) >= FModel.Paragraphs.size()) continue;
      if (AInCell && !first) FOut.AddChar(u' ');
      first = false;
      Paragraph(FModel.Paragraphs[size_t(b.Index)]);
      if (!AInCell) {
        FOut.Add2Char(u'\r', u'\n');
        if (!GoOn()) return false;
      }
    }
    return true;
  }

  void Table(const TWordTable& ATable) {
    for (const TWordRow& r : ATable.Rows) {
      bool first = true;
      for (const TWordCell& c : r.Cells) {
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
  if (AProgress) {
    TFastString out;
    WordModelToText(AModel, out, AProgress);
    return out.AsString();
  }
  // The text is the runs' characters and a few more a paragraph and run (line ends,
  // tabs, list markers, note marks): reserved once, it is never moved.
  String text;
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
  const size_t end = std::min(AInstruction.find_first_of(u" \\"), AInstruction.size());
  const String word = UpperCase(String(AInstruction.substr(0, end)));
  return word == u"PAGE" ? 1 : word == u"NUMPAGES" ? 2 : 0;
}

}  // namespace

// ---- HTML in the DOCX form --------------------------------------------------------

void TWordDOCXWriter::OpenGroup(Integer AFormat, TFastString& AOut) {
  TGroup& g = FGroups.back();
  g = TGroup();
  g.Format = AFormat;
  TCSSStyleSet set;
  if (size_t(AFormat) < FModel.RunFormats.size()) WordRunPropsToCSS(FModel.RunFormats[size_t(AFormat)], set);
  const String family = set.GetValue(u"font-family");
  if (family == u"Symbol" || family == u"'Symbol'") {
    g.Symbol = true;
    set.SetValue(u"font-family", u"Cambria");
  }
  String cls;
  if (size_t(AFormat) < FModel.RunClasses.size() && !FModel.RunClasses[size_t(AFormat)].empty() && FForm.Indexer)
    cls = FForm.Indexer->ResolveClass(FModel.RunClasses[size_t(AFormat)]);
  if (set.Count() > 0 && FForm.Indexer) {
    String shared;
    FForm.Indexer->AddTextStyle(set, shared);
    if (!shared.empty()) cls += u" " + shared;
  }
  const bool wrap = !cls.empty() || set.Count() > 0;
  const String* tip = size_t(FComment) < FModel.Comments.size() ? &FModel.Comments[size_t(FComment)].Tip : nullptr;
  g.Comment = tip && !tip->empty();
  g.Span = !g.Comment && wrap;
  if (g.Comment)
    AOut.Add(u"<abbr title=\"").Add(EncodeHTMLAttr(*tip)).AddChar(u'"');
  else if (wrap)
    AOut.Add(u"<span");
  if (!cls.empty()) AOut.Add(u" class=\"").Add(EncodeHTMLAttr(cls)).AddChar(u'"');
  const String css = set.AsString();
  if (!css.empty()) AOut.Add(u" style=\"").Add(EncodeHTMLAttr(css)).AddChar(u'"');
  if (g.Comment || wrap) AOut.AddChar(u'>');
}

void TWordDOCXWriter::EndGroup(TFastString& AOut) {
  TGroup& g = FGroups.back();
  if (g.Comment)
    AOut.Add(u"</abbr>");
  else if (g.Span)
    AOut.Add(u"</span>");
  g = TGroup();
}

String TWordDOCXWriter::OpenLink(const TWordField& AField) {
  const String target = WmLinkTarget(AField);
  if (target.empty()) return String();
  ++FOpenLinks;
  String a = u"<a href=\"" + EncodeHTMLAttr(target) + u"\"";
  if (!AField.Link.Tip.empty()) a += u" title=\"" + EncodeHTMLAttr(AField.Link.Tip) + u"\"";
  return a + u">";
}

void TWordDOCXWriter::CloseLink(TFastString& AOut) {
  if (FOpenLinks <= 0) return;
  --FOpenLinks;
  AOut.Add(u"</a>");
}

void TWordDOCXWriter::Run(const TWordRun& ARun, TFastString& AOut) {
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
      if (FForm.EditableFields)
        AOut.Add(ARun.Index & 1 ? u"<input type=\"checkbox\" checked/>" : u"<input type=\"checkbox\"/>");
      else if (!(ARun.Index & 2))
        AOut.Add(ARun.Index & 1 ? u"&#9745;" : u"&#9744;");
      break;
    case wrkLineBreak:
    case wrkColumnBreak: AOut.Add(u"<br/>"); break;
    case wrkPageBreak: AOut.Add(u"<div style=\"page-break-before: always;\"></div>"); break;
    case wrkFieldStart:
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
        if (FLinkOpened.size() <= size_t(ARun.Index)) FLinkOpened.resize(size_t(ARun.Index) + 1);
        FLinkOpened[size_t(ARun.Index)] = !start.empty();
        AOut.Add(start);
      }
      break;
    case wrkFieldEnd:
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
      if (ARun.TextLength > 0)
        AOut.Add(text);
      else if (FForm.Drawing)
        FForm.Drawing(ARun, AOut);
      break;
    default: break;
  }
}

const TWordListLevel* TWordDOCXWriter::LevelsOf(Integer AList) const {
  return AList >= 0 && FForm.Levels ? FForm.Levels(AList) : nullptr;
}

void TWordDOCXWriter::CloseList(TFastString& AOut) {
  const TWordListRef top = FLists.back();
  FLists.pop_back();
  const TWordListLevel* levels = LevelsOf(top.List);
  const bool ordered = levels && top.Level >= 0 && top.Level < FForm.LevelCount && levels[top.Level].Ordered();
  AOut.Add(ordered ? u"</ol>" : u"</ul>");
}

void TWordDOCXWriter::CloseLists(TFastString& AOut) {
  while (!FLists.empty()) CloseList(AOut);
}

void TWordDOCXWriter::InterruptLists(TFastString& AOut) {
  if (FLists.empty()) return;
  const Integer list = FLists.back().List;
  if (list >= 0) {
    if (FInterrupted.size() <= size_t(list)) FInterrupted.resize(size_t(list) + 1);
    FInterrupted[size_t(list)] = true;
  }
  CloseLists(AOut);
}

const TWordDOCXParagraph& TWordDOCXWriter::DOCXOf(const TWordParagraph& APara) const {
  static const TWordDOCXParagraph kNone;
  return size_t(APara.DOCX) < FModel.DOCXParagraphs.size() ? FModel.DOCXParagraphs[size_t(APara.DOCX)] : kNone;
}

void TWordDOCXWriter::ParagraphGroups(const TWordParagraph& APara, TFastString& AOut) {
  const TWordDOCXParagraph& x = DOCXOf(APara);
  if (x.Groups & 1) AOut.Add(u"<div style=\"").Add(EncodeHTMLAttr(APara.FrameStyle)).Add(u"\">");
  if (x.Groups & 4) AOut.Add(u"<div style=\"").Add(EncodeHTMLAttr(x.BorderStyle)).Add(u"\">");
}

void TWordDOCXWriter::ParagraphStart(const TWordParagraph& APara, TFastString& AOut) {
  const TWordDOCXParagraph& x = DOCXOf(APara);
  const Integer list = APara.List.List, level = APara.List.Level;
  if (x.ListCounted) {
    if (!Interrupted(list)) {
      if (!FLists.empty() && FLists.back().List != list) {
        if (FForm.ResumeLists)
          CloseLists(AOut);
        else
          InterruptLists(AOut);
      }
      while (!FLists.empty() && FLists.back().Level > level) CloseList(AOut);
      if (FLists.empty() || FLists.back().Level < level) {
        FLists.push_back(APara.List);
        const TWordListLevel* levels = LevelsOf(list);
        if (levels && level >= 0 && level < FForm.LevelCount) {
          const TWordListLevel& l = levels[level];
          if (!l.Ordered()) {
            AOut.Add(u"<ul style=\"").Add(WordListContainerStyle(l)).Add(u"\">");
          } else {
            const String cls = FForm.Markers ? FForm.Markers->ClassFor(levels, FForm.LevelCount, level) : String();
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
  if (x.ListCounted && Interrupted(list)) AOut.Add(EncodeHTMLText(x.ListLabel)).AddChar(u' ');
  FTags.push_back(std::move(tag));
}

void TWordDOCXWriter::ParagraphEnd(const TWordParagraph& APara, TFastString& AOut) {
  const TWordDOCXParagraph& x = DOCXOf(APara);
  if (x.Blank) AOut.Add(u"&nbsp;");
  if (!FTags.empty()) {
    AOut.Add(u"</").Add(FTags.back()).AddChar(u'>');
    FTags.pop_back();
  }
  if (x.Groups & 8) AOut.Add(u"</div>");
  if (x.Groups & 2) AOut.Add(u"</div>");
}

void TWordDOCXWriter::TableStart(const TWordTable& ATable, TFastString& AOut) {
  // A list cannot hold the table: it ends before it.
  CloseLists(AOut);
  AOut.Add(u"<table id=\"_t").Add(IntToStr(ATable.Number)).AddChar(u'"');
  if (!ATable.StyleClass.empty() && FForm.Indexer)
    AOut.Add(u" class=\"").Add(EncodeHTMLAttr(FForm.Indexer->ResolveClass(ATable.StyleClass))).Add(u"\"");
  AOut.Add(u" style=\"").Add(EncodeHTMLAttr(ATable.Style)).Add(u"\">");
  String cls;
  if (ATable.ShareCellStyle && !ATable.CellStyle.empty() && FForm.Indexer)
    cls = FForm.Indexer->AddStyle(ATable.CellStyle, String());
  FCellClasses.push_back(cls);
}

void TWordDOCXWriter::RowStart(const TWordRow& ARow, TFastString& AOut) {
  AOut.Add(u"<tr");
  if (ARow.Height) AOut.Add(u" style=\"height:").Add(FloatToStrDot(*ARow.Height / 15.0, 2)).Add(u"px\"");
  AOut.Add(u">");
  for (Integer i = ARow.Before; i > 0; --i) AOut.Add(u"<td></td>");
}

void TWordDOCXWriter::CellStart(const TWordTable& ATable, const TWordCell& ACell, TFastString& AOut) {
  AOut.Add(u"<td");
  if (ACell.ColSpan > 1) AOut.Add(u" colspan=\"").Add(IntToStr(ACell.ColSpan)).AddChar(u'"');
  if (ACell.RowSpan > 1) AOut.Add(u" rowspan=\"").Add(IntToStr(ACell.RowSpan)).AddChar(u'"');
  const String& cls = FCellClasses.empty() ? String() : FCellClasses.back();
  if (!cls.empty()) AOut.Add(u" class=\"").Add(EncodeHTMLAttr(cls)).AddChar(u'"');
  const String style = (cls.empty() && !ATable.ShareCellStyle ? ATable.CellStyle : String()) + ACell.Style;
  if (!style.empty()) AOut.Add(u" style=\"").Add(EncodeHTMLAttr(style)).AddChar(u'"');
  AOut.Add(u">");
  if (size_t(ACell.Bookmark) < FModel.Bookmarks.size()) {
    const String name = EncodeHTMLAttr(FModel.Bookmarks[size_t(ACell.Bookmark)].Name);
    AOut.Add(u"<a class=\"bookmark\" id=\"").Add(name).Add(u"\" _toc_id=\"").Add(name).Add(u"\"></a>");
  }
}

void TWordDOCXWriter::TableEnd(const TWordTable& ATable, TFastString& AOut) {
  for (size_t i = 0; i < ATable.Grid.size(); ++i)
    if (i < ATable.GridSet.size() && ATable.GridSet[i])
      AOut.Add(u"<col width=\"").Add(IntToStr(Integer(Round(Extended(ATable.Grid[i]) * 96 / 1440)))).Add(u"\"/>");
    else
      AOut.Add(u"<col/>");
  AOut.Add(u"</table>");
  if (!FCellClasses.empty()) FCellClasses.pop_back();
}

void TWordDOCXWriter::Section(const TWordBodySection& ASection, TFastString& AOut) {
  const TWordSectionProps& p = ASection.Props;
  AOut.Add(u"<doc-section");
  const Integer w = p.PageWidth / 15, h = p.PageHeight / 15;
  if (w != 0 && h != 0)
    AOut.Add(u" size=\"").Add(EncodeHTMLAttr(THtOfficeDocument::GetPageSizeCSS(Single(w), Single(h)))).AddChar(u'"');
  AOut.Add(u" margins=\"");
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

void TWordDOCXWriter::HeaderFooterStart(const TWordHeaderFooter& APart, TFastString& AOut) {
  AOut.Add(APart.Footer ? u"<div class=\"pagefooter\" id=\"" : u"<div class=\"pageheader\" id=\"")
      .Add(EncodeHTMLAttr(APart.Id))
      .Add(u"\" style=\"")
      .Add(APart.Style)
      .Add(u"\">");
}

void TWordDOCXWriter::NoteStart(const TWordNote& ANote, TFastString& AOut) {
  AOut.Add(u"<div class=\"docnote\" id=\"")
      .Add(ANote.Endnote ? u"en" : u"fn")
      .Add(EncodeHTMLAttr(ANote.Id))
      .Add(u"\">");
}

String WordDOCXFormCSS() {
  return u".pagenum:before {content:counter(page)} .pagecount:before {content:counter(pagecount)}"
         u".docbody a, .part a {color:inherit;text-decoration:inherit} ol,ul{padding:0px;margin:0px}"
         u".docpara{white-space:pre-wrap;tab-interval:48px;}td,th{vertical-align:top}";
}

// ---- The DOCX form's walk ----------------------------------------------------------

void TWordDOCXWalk::Document(TFastString& AOut) {
  FWriter.BodyStart(AOut);
  for (const TWordBodySection& s : FModel.Sections) Blocks(s.Blocks, AOut);
  FWriter.CloseLists(AOut);
  Notes(AOut);
  FWriter.BodyEnd(AOut);
}

void TWordDOCXWalk::Blocks(const TWordBlocks& ABlocks, TFastString& AOut) {
  for (const TWordBlock& b : ABlocks) Block(b, AOut);
}

void TWordDOCXWalk::Block(const TWordBlock& ABlock, TFastString& AOut) {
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

void TWordDOCXWalk::Paragraph(const TWordParagraph& APara, TFastString& AOut) {
  FWriter.ParagraphGroups(APara, AOut);
  if (size_t(APara.DOCX) < FModel.DOCXParagraphs.size()) Blocks(FModel.DOCXParagraphs[size_t(APara.DOCX)].Lead, AOut);
  FWriter.ParagraphStart(APara, AOut);
  Runs(APara, AOut);
  FWriter.ParagraphEnd(APara, AOut);
}

void TWordDOCXWalk::Runs(const TWordParagraph& APara, TFastString& AOut) {
  if (FDepth > 0) FWriter.PushGroups();
  ++FDepth;
  const size_t first = size_t(std::max(APara.FirstRun, 0));
  const size_t end = std::min(first + size_t(std::max(APara.RunCount, 0)), FModel.Runs.size());
  for (size_t r = first; r < end; ++r) FWriter.Run(FModel.Runs[r], AOut);
  --FDepth;
  if (FDepth == 0)
    FWriter.EndGroup(AOut);
  else
    FWriter.PopGroups(AOut);
}

void TWordDOCXWalk::Table(const TWordTable& ATable, TFastString& AOut) {
  FWriter.TableStart(ATable, AOut);
  size_t next = 0;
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

void TWordDOCXWalk::Part(const TWordHeaderFooter& APart, TFastString& AOut) {
  FWriter.HeaderFooterStart(APart, AOut);
  // The body's open lists are not the part's to close.
  std::vector<TWordListRef> outer;
  FWriter.SwapLists(outer);
  Blocks(APart.Blocks, AOut);
  FWriter.CloseLists(AOut);
  FWriter.SwapLists(outer);
  FWriter.HeaderFooterEnd(AOut);
}

void TWordDOCXWalk::Notes(TFastString& AOut) {
  if (FModel.Notes.empty()) return;
  Integer& open = FWriter.OpenLinks();
  const Integer links = open;
  open = 0;
  FWriter.NotesStart(AOut);
  for (const TWordNote& n : FModel.Notes) {
    if (n.Missing) continue;
    FWriter.NoteStart(n, AOut);
    Blocks(n.Blocks, AOut);
    FWriter.CloseLists(AOut);
    FWriter.NoteEnd(AOut);
  }
  open = links;
  FWriter.NotesEnd(AOut);
}

void WordModelToHTML(const TWordDocModel& AModel, const TWordDOCXForm& AForm, TFastString& AOut) {
  TWordDOCXWalk(AModel, AForm).Document(AOut);
}

String WordModelToHTML(const TWordDocModel& AModel, const TWordDOCXForm& AForm) {
  TFastString out;
  WordModelToHTML(AModel, AForm, out);
  return out.AsString();
}

// ---- HTML in the RTF form ---------------------------------------------------------

namespace {

class TWordRTFFormWriter {
 public:
  TWordRTFFormWriter(const TWordDocModel& AModel, const TWordRTFHTMLForm& AForm, TFastString& AOut)
      : FModel(AModel), FForm(AForm), FOut(AOut) {
    TCSSStyleSet css;
    WordRunPropsToCSS(FForm.DocumentRun, css);
    FDocumentStyle = EncodeHTMLAttr(css.AsString());
  }

  void Write() {
    if (!FModel.Footer.empty()) {
      FOut.Add(u"<div class=\"pagefooter\" style=\"position:running(footer);left: 0%; width: 100%;\">");
      Story(FModel.Footer);
      FOut.Add(u"</div>");
    }
    if (!FModel.Header.empty()) {
      FOut.Add(u"<div class=\"pageheader\" style=\"position:running(heading);left: 0%; width: 100%;\">");
      Story(FModel.Header);
      FOut.Add(u"</div>");
    }
    for (const TWordBodySection& s : FModel.Sections) {
      ResolveLists(s.Blocks);
      Story(s.Blocks);
    }
  }

  void Runs(const TWordRun* ARuns, size_t ACount) { WriteRuns(ARuns, ACount); }

 private:
  // A paragraph's place in the lists of the body.
  struct TItem {
    bool InList = false;
    Integer Format = -1;  // the numbering format of a list the item opens; -1 none
    Integer Start = 0;    // the number it goes on from; 0 when it starts afresh
    bool Continues = false;
    Integer Close = 0;  // the lists closed after it
    bool Ends = false;
  };
  const TWordDocModel& FModel;
  const TWordRTFHTMLForm& FForm;
  String FDocumentStyle;
  TFastString& FOut;
  std::vector<TItem> FItems;
  std::vector<String> FSpanStyles;
  std::vector<bool> FSpanStyleMade;
  bool FBorderOpen = false;
  Integer FDepth = 0;

  const TWordListLevel* AbstractLevels(Integer AList) const {
    if (AList < 0 || size_t(AList) >= FModel.Lists.size()) return nullptr;
    const Integer a = FModel.Lists[size_t(AList)].Abstract;
    return a >= 0 && size_t(a) < FModel.AbstractLists.size() ? FModel.AbstractLists[size_t(a)].Levels : nullptr;
  }

  // The body's paragraphs in document order, a table as a break (-1): it ends the
  // lists before it, and its cells' paragraphs are no items (the cells write none).
  static void Flatten(const TWordBlocks& ABlocks, std::vector<Integer>& AOut) {
    for (const TWordBlock& b : ABlocks) AOut.push_back(b.Kind == wbkParagraph ? b.Index : -1);
  }

  // Joins the body's paragraphs to their lists: a deeper item opens one list inside
  // the item before it, whatever levels it skips; a shallower one closes the lists
  // (and their parent items) down to its own; a paragraph outside the list ends it.
  void ResolveLists(const TWordBlocks& ABlocks) {
    FItems.assign(FModel.Paragraphs.size(), TItem());
    std::vector<Integer> seq;
    Flatten(ABlocks, seq);
    auto levelOf = [this](Integer P) { return std::clamp<Integer>(FModel.Paragraphs[size_t(P)].List.Level, 0, kWordListLevels - 1); };
    // The items counted so far at each level of each list: a list that goes on
    // after a paragraph outside it numbers on.
    std::unordered_map<Integer, std::array<Integer, kWordListLevels>> counts;
    auto count = [](std::array<Integer, kWordListLevels>& ACounts, Integer ALevel) {
      ++ACounts[size_t(ALevel)];
      for (Integer deeper = ALevel + 1; deeper < kWordListLevels; ++deeper) ACounts[size_t(deeper)] = 0;
    };
    for (size_t i = 0; i < seq.size(); ++i) {
      if (seq[i] < 0 || size_t(seq[i]) >= FModel.Paragraphs.size()) continue;
      const Integer list = FModel.Paragraphs[size_t(seq[i])].List.List;
      const TWordListLevel* levels = AbstractLevels(list);
      if (!levels || FItems[size_t(seq[i])].InList) continue;
      TItem& first = FItems[size_t(seq[i])];
      first.InList = true;
      first.Format = levels[levelOf(seq[i])].Format;
      auto& counted = counts.try_emplace(list).first->second;
      if (const Integer done = counted[size_t(levelOf(seq[i]))]) {
        const Integer startAt = levels[levelOf(seq[i])].StartAt;
        first.Start = (startAt > 0 ? startAt : 1) + done;
      }
      count(counted, levelOf(seq[i]));
      std::vector<Integer> open{levelOf(seq[i])};
      TItem* previous = &first;
      for (size_t j = i + 1; j < seq.size(); ++j) {
        if (seq[j] < 0 || size_t(seq[j]) >= FModel.Paragraphs.size() ||
            FModel.Paragraphs[size_t(seq[j])].List.List != list)
          break;
        TItem& p = FItems[size_t(seq[j])];
        p.InList = true;
        const Integer c = levelOf(seq[j]);
        count(counted, c);
        if (c > open.back()) {
          previous->Continues = true;
          p.Format = levels[c].Format;
          open.push_back(c);
        } else if (c < open.back()) {
          Integer closed = 0;
          while (open.size() > 1 && open[open.size() - 2] >= c) {
            open.pop_back();
            ++closed;
          }
          open.back() = c;
          previous->Close = closed;
        }
        previous = &p;
      }
      previous->Close = Integer(open.size());
      previous->Ends = true;
    }
  }

  const TItem& Item(Integer APara) {
    static const TItem none;
    return size_t(APara) < FItems.size() ? FItems[size_t(APara)] : none;
  }

  // The paragraph's CSS; in a table cell without the spacing it has above and below.
  const TWordParaExtra& Extra(const TWordParagraph& APara) const {
    static const TWordParaExtra none;
    return APara.Extra >= 0 && size_t(APara.Extra) < FModel.ParaExtras.size() ? FModel.ParaExtras[size_t(APara.Extra)]
                                                                              : none;
  }

  TCSSStyleSet ParaStyle(const TWordParagraph& APara, bool AInCell) const {
    TCSSStyleSet style = Extra(APara).Style;
    if (APara.Format < 0 || size_t(APara.Format) >= FModel.ParaFormats.size()) return style;
    const TWordParaProps& props = FModel.ParaFormats[size_t(APara.Format)];
    WordParaPropsToCSS(props, style);
    if (AInCell && props.SpaceBefore) style.SetValue(u"margin-top", u"0");
    if (AInCell && props.SpaceAfter) style.SetValue(u"margin-bottom", u"0");
    return style;
  }

  static const char16_t* Tag(const TWordParagraph& APara) {
    static const char16_t* const tags[] = {u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"};
    return tags[APara.Heading >= 1 && APara.Heading <= 6 ? APara.Heading : 0];
  }

  // The start tag's class and style: the document's font and size, which the
  // paragraph's runs leave to it, then its own CSS.
  void ParaAttrs(const TCSSStyleSet& AOwn) {
    FOut.Add(u" class=\"MsoNormal\" style=\"").Add(FDocumentStyle).Add(EncodeHTMLAttr(AOwn.AsString())).Add(u"\">");
  }

  void ParaRuns(const TWordParagraph& APara) {
    WriteRuns(FModel.Runs.data() + APara.FirstRun, size_t(APara.RunCount));
  }

  void Para(const TWordParagraph& APara, const TCSSStyleSet& AOwn) {
    const char16_t* tag = Tag(APara);
    FOut.AddChar(u'<').Add(tag);
    ParaAttrs(AOwn);
    ParaRuns(APara);
    FOut.Add(u"</").Add(tag).AddChar(u'>');
  }

  void CloseBorder() {
    if (!FBorderOpen) return;
    FOut.Add(u"</div>");
    FBorderOpen = false;
  }

  void Story(const TWordBlocks& ABlocks) {
    std::vector<bool> open;  // the open lists, innermost last: numbered or not
    for (size_t k = 0; k < ABlocks.size(); ++k) {
      const TWordBlock& b = ABlocks[k];
      if (b.Kind == wbkTable) {
        CloseBorder();
        if (b.Index >= 0 && size_t(b.Index) < FModel.Tables.size()) Table(FModel.Tables[size_t(b.Index)]);
        continue;
      }
      if (b.Index < 0 || size_t(b.Index) >= FModel.Paragraphs.size()) continue;
      const TWordParagraph& p = FModel.Paragraphs[size_t(b.Index)];
      const TItem& item = Item(b.Index);
      if (FBorderOpen && p.BorderStart) CloseBorder();
      TCSSStyleSet style = ParaStyle(p, false);
      const Integer bullet = p.Bullet ? Integer(wnfBullet) : -1;
      const String listType = WordNumberFormatToCSS(std::max(item.Format, bullet));
      if (item.Format >= 0) {
        // Numbered lists are ol elements, bullets ul. The items' margins hold the
        // indents, so the list adds none.
        const Integer format = std::max(item.Format, bullet);
        open.push_back(format != wnfBullet && format != wnfNone);
        FOut.Add(open.back() ? u"<ol" : u"<ul");
        if (open.back() && item.Start > 0) FOut.Add(u" start=\"" + IntToStr(item.Start) + u"\"");
        FOut.Add(u" class=\"MsoNormal\" style=\"list-style-type:" + listType + u";padding-left:0;");
        // Without indent the marker stands inside the item, on the page.
        if (std::abs(style.GetPx(u"margin-left") + style.GetPx(u"text-indent")) < 0.5f)
          FOut.Add(u"list-style-position:inside;");
        FOut.Add(u"\">");
      }
      if (p.BorderStart) {
        TCSSStyleSet border;
        const TWordBorder* sides = Extra(p).Border;
        WordBordersToCSS(sides, border);
        // A border around one paragraph is the paragraph's own; around several, a
        // block holds them.
        const TWordBlock* next = k + 1 < ABlocks.size() ? &ABlocks[k + 1] : nullptr;
        if (!next || next->Kind != wbkParagraph || next->Index < 0 ||
            size_t(next->Index) >= FModel.Paragraphs.size() || FModel.Paragraphs[size_t(next->Index)].BorderStart) {
          // Sides without a line have no border of the paragraph's to undo.
          TCSSStyleSet lines;
          WordCellBordersToCSS(sides, lines);
          style.AddMissing(lines);
        } else if (border.Count() > 0) {
          FOut.Add(u"<div style=\"" + EncodeHTMLAttr(border.AsString()) + u"\">");
          FBorderOpen = true;
        }
      }
      if (item.InList || p.Bullet) {
        TCSSStyleSet marker;
        if (!item.InList) marker.SetValue(u"list-style-type", listType);
        if (p.Heading) {
          // A numbered heading: the item holds the heading element.
          FOut.Add(u"<li class=\"MsoNormal\" style=\"" + EncodeHTMLAttr(marker.AsString()) + u"\">");
          Para(p, style);
        } else {
          style.AddMissing(marker);
          FOut.Add(u"<li");
          ParaAttrs(style);
          ParaRuns(p);
        }
        if (!item.Continues) FOut.Add(u"</li>");
      } else {
        Para(p, style);
      }
      for (Integer n = 0; n < item.Close; ++n) {
        const bool ordered = !open.empty() && open.back();
        if (!open.empty()) open.pop_back();
        if (item.Ends && n > 0) FOut.Add(u"</li>");
        FOut.Add(ordered ? u"</ol>" : u"</ul>");
        if (!item.Ends) FOut.Add(u"</li>");
      }
    }
    // Whatever follows the story must not land in its border block.
    CloseBorder();
  }

  void Table(const TWordTable& ATable) {
    const bool right = ATable.Align == walRight;
    if (right) FOut.Add(u"<div align=\"right\">");
    FOut.Add(u"<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ");
    if (ATable.Align == walCenter) FOut.Add(u" align=\"center\"");
    FOut.Add(u">");
    for (const TWordRow& r : ATable.Rows) {
      FOut.Add(u"<tr>");
      for (const TWordCell& c : r.Cells) {
        if (c.Continued) continue;
        FOut.Add(u"<td");
        if (c.ColSpan != 1) FOut.Add(u" colspan=\"" + IntToStr(c.ColSpan) + u"\"");
        if (c.RowSpan != 1) FOut.Add(u" rowspan=\"" + IntToStr(c.RowSpan) + u"\"");
        if (!c.FormStyle.empty()) FOut.Add(u" style=\"" + EncodeHTMLAttr(c.FormStyle) + u"\"");
        if (!c.FormWidth.empty()) FOut.Add(u" width=\"" + c.FormWidth + u"\"");
        FOut.AddChar(u'>');
        for (const TWordBlock& b : c.Blocks)
          if (b.Kind == wbkParagraph && b.Index >= 0 && size_t(b.Index) < FModel.Paragraphs.size()) {
            const TWordParagraph& p = FModel.Paragraphs[size_t(b.Index)];
            Para(p, ParaStyle(p, true));
          }
        FOut.Add(u"</td>");
      }
      FOut.Add(u"</tr>");
    }
    FOut.Add(u"</table>");
    if (right) FOut.Add(u"</div>");
  }

  const String& SpanStyle(Integer AFormat) {
    static const String none;
    if (AFormat < 0 || size_t(AFormat) >= FModel.RunFormats.size()) return none;
    if (FSpanStyles.empty()) {
      FSpanStyles.resize(FModel.RunFormats.size());
      FSpanStyleMade.resize(FModel.RunFormats.size());
    }
    if (!FSpanStyleMade[size_t(AFormat)]) {
      // The paragraph element carries the document's font and size.
      TWordRunProps run = FModel.RunFormats[size_t(AFormat)];
      if (run.FontName == FForm.DocumentRun.FontName) run.FontName.reset();
      if (run.FontSize == FForm.DocumentRun.FontSize) run.FontSize.reset();
      TCSSStyleSet css;
      WordRunPropsToCSS(run, css);
      FSpanStyles[size_t(AFormat)] = css.AsStyleAttribute();
      FSpanStyleMade[size_t(AFormat)] = true;
    }
    return FSpanStyles[size_t(AFormat)];
  }

  const TWordField* Field(Integer AIndex) const {
    return AIndex >= 0 && size_t(AIndex) < FModel.Fields.size() ? &FModel.Fields[size_t(AIndex)] : nullptr;
  }

  void WriteRuns(const TWordRun* ARuns, size_t ACount) {
    for (size_t i = 0; i < ACount; ++i) {
      const TWordRun& r = ARuns[i];
      switch (r.Kind) {
        case wrkText:
          FOut.Add(u"<span ").Add(SpanStyle(r.Format)).AddChar(u'>');
          FOut.Add(EncodeHTMLText(String(FModel.RunText(r)))).Add(u"</span>");
          break;
        case wrkTab: FOut.Add(u"<span style=\"font-family: Arial\">\t</span>"); break;
        case wrkLineBreak: FOut.Add(u"<br>"); break;
        case wrkFieldStart:
          if (const TWordField* f = Field(r.Index)) {
            if (const String target = WmLinkTarget(*f); !target.empty()) {
              FOut.Add(u"<a href=\"").Add(EncodeHTMLAttr(target)).AddChar(u'"');
              if (!f->Link.Tip.empty()) FOut.Add(u" title=\"").Add(EncodeHTMLAttr(f->Link.Tip)).AddChar(u'"');
              FOut.AddChar(u'>');
            } else if (f->Instruction.starts_with(u"PAGE")) {
              FOut.Add(u"<span class=\"pagenum\"></span>");
            } else if (f->Instruction.starts_with(u"NUMPAGES")) {
              FOut.Add(u"<span class=\"pagecount\"></span>");
            }
          }
          break;
        case wrkFieldEnd:
          if (const TWordField* f = Field(r.Index); f && !WmLinkTarget(*f).empty()) FOut.Add(u"</a>");
          break;
        case wrkShape:
          FOut.Add(FModel.RunText(r));
          // A text box: its story, then the box ends.
          if (r.Index >= 0 && size_t(r.Index) < FModel.TextBoxes.size() && FDepth < 16) {
            const bool border = FBorderOpen;
            FBorderOpen = false;
            ++FDepth;
            Story(FModel.TextBoxes[size_t(r.Index)]);
            --FDepth;
            FBorderOpen = border;
            FOut.Add(u"</div>");
          }
          break;
        case wrkPicture:
        case wrkHTML: FOut.Add(FModel.RunText(r)); break;
        default: break;
      }
    }
  }
};

}  // namespace

void WordModelToHTML(const TWordDocModel& AModel, const TWordRTFHTMLForm& AForm, TFastString& AOut) {
  TWordRTFFormWriter(AModel, AForm, AOut).Write();
}

String WordModelToHTML(const TWordDocModel& AModel, const TWordRTFHTMLForm& AForm) {
  TFastString out;
  WordModelToHTML(AModel, AForm, out);
  return out.AsString();
}

String WordModelRunsToHTML(const TWordDocModel& AModel, const TWordRun* ARuns, size_t ACount,
                           const TWordRTFHTMLForm& AForm) {
  TFastString out;
  TWordRTFFormWriter(AModel, AForm, out).Runs(ARuns, ACount);
  return out.AsString();
}
