#include "convert/wordmodel/worddocmodel.h"

#include <type_traits>

#include "convert/activecontent.h"
#include "core/faststring.h"
#include "core/markupescape.h"
#include "core/serialize.h"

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

bool TWordDocModel::LevelsOf(Integer AList, TWordListLevel* ALevels) const {
  if (AList < 0 || size_t(AList) >= Lists.size()) return false;
  const TWordListInstance& list = Lists[size_t(AList)];
  if (list.Abstract < 0 || size_t(list.Abstract) >= AbstractLists.size()) return false;
  const TWordAbstractList& def = AbstractLists[size_t(list.Abstract)];
  for (Integer l = 0; l < kWordListLevels; ++l) {
    const TWordLevelOverride& o = list.Overrides[l];
    ALevels[l] = o.Level ? *o.Level : def.Levels[l];
    if (o.StartAt) ALevels[l].StartAt = *o.StartAt;
  }
  return true;
}

String TWordListNumbers::Next(const TWordListRef& ARef) {
  if (ARef.List < 0 || size_t(ARef.List) >= FModel.Lists.size()) return String();
  const TWordListInstance& list = FModel.Lists[size_t(ARef.List)];
  // Groups and lone instances are told apart by sign.
  const Integer key = list.CounterGroup >= 0 ? list.CounterGroup : -1 - ARef.List;
  auto [entry, made] = FCounters.try_emplace(key);
  if (made && !FModel.LevelsOf(ARef.List, entry->second.Levels)) return String();
  return entry->second.Counter.Next(entry->second.Levels, ARef.Level);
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

class TWordHTMLWriter {
 public:
  TWordHTMLWriter(const TWordDocModel& AModel, TWordMarkerRules& AMarkers)
      : FModel(AModel), FMarkers(AMarkers), FNumbers(AModel) {}

  String Write() {
    for (const TWordBodySection& s : FModel.Sections) {
      FOut.Add(u"<div class=\"section\">");
      Blocks(s.Blocks, false);
      CloseLists(0);
      FOut.Add(u"</div>");
    }
    if (!FModel.Notes.empty()) {
      FOut.Add(u"<div class=\"notes\">");
      for (size_t i = 0; i < FModel.Notes.size(); ++i) {
        const TWordNote& n = FModel.Notes[i];
        FOut.Add(u"<div class=\"note\" id=\"note" + IntToStr(Integer(i) + 1) + u"\"><sup>")
            .Add(EncodeHTMLText(FModel.NoteMark(Integer(i))))
            .Add(u"</sup>");
        Blocks(n.Blocks, false);
        CloseLists(0);
        FOut.Add(u"</div>");
      }
      FOut.Add(u"</div>");
    }
    return FOut.AsString();
  }

 private:
  struct TOpenList {
    Integer List = -1;
    Integer Level = 0;
    bool Ordered = false;
  };
  const TWordDocModel& FModel;
  TWordMarkerRules& FMarkers;
  TWordListNumbers FNumbers;
  TFastString FOut;
  std::vector<TOpenList> FLists;
  Integer FDepth = 0;

  const TWordRunProps* RunFormat(Integer AIndex) const {
    return AIndex >= 0 && size_t(AIndex) < FModel.RunFormats.size() ? &FModel.RunFormats[size_t(AIndex)] : nullptr;
  }

  void CloseLists(size_t AKeep) {
    while (FLists.size() > AKeep) {
      FOut.Add(FLists.back().Ordered ? u"</li></ol>" : u"</li></ul>");
      FLists.pop_back();
    }
  }

  void Blocks(const TWordBlocks& ABlocks, bool AInCell) {
    const size_t outer = FLists.size();
    for (const TWordBlock& b : ABlocks) {
      if (b.Kind == wbkTable) {
        CloseLists(outer);
        if (b.Index >= 0 && size_t(b.Index) < FModel.Tables.size() && FDepth < 16) {
          ++FDepth;
          Table(FModel.Tables[size_t(b.Index)]);
          --FDepth;
        }
        continue;
      }
      if (b.Index < 0 || size_t(b.Index) >= FModel.Paragraphs.size()) continue;
      const TWordParagraph& p = FModel.Paragraphs[size_t(b.Index)];
      if (p.List.List >= 0)
        ListItem(p, outer, AInCell);
      else {
        CloseLists(outer);
        Paragraph(p, AInCell, u"");
      }
    }
    CloseLists(outer);
  }

  // Opens or continues the list of the item's level: a deeper level nests inside
  // the open item, a shallower one or another list closes what is deeper.
  void ListItem(const TWordParagraph& APara, size_t AOuter, bool AInCell) {
    TWordListLevel levels[kWordListLevels];
    const bool known = FModel.LevelsOf(APara.List.List, levels);
    const Integer level = std::clamp<Integer>(APara.List.Level, 0, kWordListLevels - 1);
    while (FLists.size() > AOuter &&
           (FLists.back().List != APara.List.List || FLists.back().Level > level))
      CloseLists(FLists.size() - 1);
    const String marker = FNumbers.Next(APara.List);
    if (FLists.size() > AOuter && FLists.back().Level == level) {
      FOut.Add(u"</li>");
    } else {
      const bool ordered = known && levels[level].Ordered();
      String attrs;
      if (known) {
        attrs = u" style=\"" + EncodeHTMLAttr(WordListContainerStyle(levels[level])) + u"\"";
        if (const String cls = FMarkers.ClassFor(levels, kWordListLevels, level); !cls.empty())
          attrs += u" class=\"" + cls + u"\"";
        if (ordered && levels[level].StartAt != 1 && !marker.empty())
          attrs += u" start=\"" + IntToStr(levels[level].StartAt) + u"\"";
      }
      FOut.Add(ordered ? u"<ol" : u"<ul").Add(attrs).AddChar(u'>');
      FLists.push_back({APara.List.List, level, ordered});
    }
    FOut.Add(u"<li>");
    Paragraph(APara, AInCell, u"");
  }

  void Paragraph(const TWordParagraph& APara, bool AInCell, const String& AClass) {
    const String tag = APara.Heading >= 1 && APara.Heading <= 6 ? u"h" + IntToStr(APara.Heading) : u"p";
    TCSSStyleSet set;
    const TWordRunProps* run = RunFormat(APara.RunFormat);
    if (APara.Format >= 0 && size_t(APara.Format) < FModel.ParaFormats.size())
      WordParaPropsToCSS(FModel.ParaFormats[size_t(APara.Format)], set, AInCell,
                         run ? run->FontSize.value_or(0) : 0);
    if (run) WordRunPropsToCSS(*run, set);
    FOut.AddChar(u'<').Add(tag);
    String cls = APara.StyleClass;
    if (!AClass.empty()) cls = cls.empty() ? AClass : cls + u" " + AClass;
    if (!cls.empty()) FOut.Add(u" class=\"").Add(EncodeHTMLAttr(cls)).AddChar(u'"');
    FOut.Add(set.AsStyleAttribute()).AddChar(u'>');
    Runs(APara);
    FOut.Add(u"</").Add(tag).AddChar(u'>');
  }

  void Runs(const TWordParagraph& APara) {
    // Links open at the point: a field's end closes the link its start opened.
    std::vector<bool> fieldLinks;
    for (Integer i = 0; i < APara.RunCount; ++i) {
      const TWordRun& r = FModel.Runs[size_t(APara.FirstRun + i)];
      switch (r.Kind) {
        case wrkText: {
          TCSSStyleSet set;
          if (const TWordRunProps* run = RunFormat(r.Format)) WordRunPropsToCSS(*run, set);
          const String style = set.AsStyleAttribute();
          if (!style.empty()) FOut.Add(u"<span").Add(style).AddChar(u'>');
          FOut.Add(EncodeHTMLText(String(FModel.RunText(r))));
          if (!style.empty()) FOut.Add(u"</span>");
          break;
        }
        case wrkTab: FOut.AddChar(u'\t'); break;
        case wrkLineBreak: FOut.Add(u"<br>"); break;
        case wrkPageBreak: FOut.Add(u"<br style=\"page-break-before:always\">"); break;
        case wrkColumnBreak: FOut.Add(u"<br>"); break;
        case wrkFieldStart: {
          bool link = false;
          if (r.Index >= 0 && size_t(r.Index) < FModel.Fields.size()) {
            const TWordField& f = FModel.Fields[size_t(r.Index)];
            const String target = f.Kind == wfkHyperlink ? f.Link.Target() : String();
            if (!target.empty() && IsSafeLinkTarget(target)) {
              link = true;
              FOut.Add(u"<a href=\"").Add(EncodeHTMLAttr(target)).AddChar(u'"');
              if (!f.Link.Tip.empty()) FOut.Add(u" title=\"").Add(EncodeHTMLAttr(f.Link.Tip)).AddChar(u'"');
              FOut.AddChar(u'>');
            }
          }
          fieldLinks.push_back(link);
          break;
        }
        case wrkFieldEnd:
          if (!fieldLinks.empty()) {
            if (fieldLinks.back()) FOut.Add(u"</a>");
            fieldLinks.pop_back();
          }
          break;
        case wrkNoteRef:
          if (r.Index >= 0 && size_t(r.Index) < FModel.Notes.size())
            FOut.Add(u"<sup><a href=\"#note" + IntToStr(r.Index + 1) + u"\">")
                .Add(EncodeHTMLText(FModel.NoteMark(r.Index)))
                .Add(u"</a></sup>");
          break;
        case wrkCommentRef:
          if (r.Index >= 0 && size_t(r.Index) < FModel.Comments.size()) {
            const TWordComment& c = FModel.Comments[size_t(r.Index)];
            FOut.Add(u"<span class=\"comment\" title=\"").Add(EncodeHTMLAttr(c.Author)).Add(u"\"></span>");
          }
          break;
        case wrkBookmarkStart:
          if (r.Index >= 0 && size_t(r.Index) < FModel.Bookmarks.size())
            FOut.Add(u"<a id=\"").Add(EncodeHTMLAttr(FModel.Bookmarks[size_t(r.Index)].Name)).Add(u"\"></a>");
          break;
        case wrkBookmarkEnd: break;
        case wrkPicture:
        case wrkShape: FOut.Add(FModel.RunText(r)); break;
      }
    }
    for (bool open : fieldLinks)
      if (open) FOut.Add(u"</a>");
  }

  void Table(const TWordTable& ATable) {
    FOut.Add(u"<table style=\"border-collapse:collapse");
    if (ATable.Width) FOut.Add(u";width:").Add(WordTwipsToPt(*ATable.Width));
    if (ATable.Align == walCenter) FOut.Add(u";margin-left:auto;margin-right:auto");
    if (ATable.Align == walRight) FOut.Add(u";margin-left:auto");
    FOut.Add(u"\">");
    for (const TWordRow& r : ATable.Rows) {
      FOut.Add(u"<tr");
      if (r.Height) FOut.Add(u" style=\"height:").Add(WordTwipsToPt(*r.Height)).AddChar(u'"');
      FOut.AddChar(u'>');
      for (const TWordCell& c : r.Cells) {
        if (c.Continued) continue;
        const String tag = r.Header ? u"th" : u"td";
        FOut.AddChar(u'<').Add(tag);
        if (c.ColSpan > 1) FOut.Add(u" colspan=\"").Add(IntToStr(c.ColSpan)).AddChar(u'"');
        if (c.RowSpan > 1) FOut.Add(u" rowspan=\"").Add(IntToStr(c.RowSpan)).AddChar(u'"');
        TCSSStyleSet set;
        WordCellToCSS(c, set);
        FOut.Add(set.AsStyleAttribute()).AddChar(u'>');
        Blocks(c.Blocks, true);
        FOut.Add(u"</").Add(tag).AddChar(u'>');
      }
      FOut.Add(u"</tr>");
    }
    FOut.Add(u"</table>");
  }
};

}  // namespace

String WordModelToHTML(const TWordDocModel& AModel, TWordMarkerRules& AMarkers) {
  return TWordHTMLWriter(AModel, AMarkers).Write();
}
