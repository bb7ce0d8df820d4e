// Text-only reading: the parts' paragraphs, tables, list items and note references
// read as a stream of XML events into the Word document model, which its text
// writer writes.
#include "convert/wordmodel/worddocmodel.h"
#include "core/saxparser.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"
#include "zip/zipfile.h"

// Paragraphs and tables of a part as model blocks. A paragraph inside another one
// (a text box's) goes into it, ending its line; a table inside a paragraph keeps
// its cells apart by tabs and its rows by line ends.
class TDOCXTextBuilder {
 public:
  TDOCXTextBuilder(TWordDocModel& AModel, TWordBlocks* ATarget) : FModel(AModel), FTarget(ATarget) {}

  void SetTarget(TWordBlocks* ATarget) { FTarget = ATarget; }
  // The paragraph being filled: the outermost open one (a paragraph inside it goes
  // on in it).
  TWordParagraph* Para() { return FParas.empty() ? nullptr : &FModel.Paragraphs[size_t(FParas.front())]; }

  void Text(StringView AText) {
    if (TWordParagraph* p = Para()) FModel.AddText(*p, AText);
  }

  void Mark(TWordRunKind AKind, Integer AIndex = -1) {
    if (TWordParagraph* p = Para()) FModel.AddMark(*p, AKind, AIndex);
  }

  void StartParagraph() {
    if (!FParas.empty()) {
      // A cell's paragraphs of a table inside a paragraph are separated by spaces.
      if (!FFrames.empty() && FFrames.back().Inline && FFrames.back().ParaDepth == FParas.size() &&
          FFrames.back().CellHasText)
        Text(u" ");
      FParas.push_back(-1);
      return;
    }
    FModel.Paragraphs.emplace_back();
    FParas.push_back(Integer(FModel.Paragraphs.size()) - 1);
  }

  void EndParagraph() {
    if (FParas.empty()) return;
    const Integer index = FParas.back();
    FParas.pop_back();
    if (!FParas.empty()) {
      // Inside a paragraph: a cell of a table in it goes on after a space, another
      // paragraph ends its line.
      const bool inlineCell = !FFrames.empty() && FFrames.back().Inline && FFrames.back().ParaDepth == FParas.size();
      if (!inlineCell)
        Mark(wrkLineBreak);
      else
        FFrames.back().CellHasText = true;
      return;
    }
    Blocks().push_back({wbkParagraph, index});
  }

  void StartTable() {
    FFrames.emplace_back();
    FFrames.back().Inline = !FParas.empty();
    FFrames.back().ParaDepth = FParas.size();
  }

  void StartRow() {
    if (FFrames.empty()) return;
    FFrames.back().Row = TWordRow();
    FFrames.back().FirstCell = true;
  }

  void StartCell() {
    if (FFrames.empty()) return;
    TFrame& f = FFrames.back();
    f.Cell = TWordCell();
    f.CellHasText = false;
    if (f.Inline && !f.FirstCell) Text(u"\t");
    f.FirstCell = false;
  }

  void EndCell() {
    if (FFrames.empty() || FFrames.back().Inline) return;
    FFrames.back().Row.Cells.push_back(std::move(FFrames.back().Cell));
  }

  void EndRow() {
    if (FFrames.empty()) return;
    if (FFrames.back().Inline)
      Mark(wrkLineBreak);
    else
      FFrames.back().Table.Rows.push_back(std::move(FFrames.back().Row));
  }

  void EndTable() {
    if (FFrames.empty()) return;
    TFrame f = std::move(FFrames.back());
    FFrames.pop_back();
    if (!f.Inline) Blocks().push_back({wbkTable, FModel.AddTable(std::move(f.Table))});
  }

 private:
  struct TFrame {
    TWordTable Table;
    TWordRow Row;
    TWordCell Cell;
    bool Inline = false, FirstCell = true, CellHasText = false;
    size_t ParaDepth = 0;
  };
  TWordDocModel& FModel;
  TWordBlocks* FTarget;
  // The open paragraphs, by their index in the model.
  std::vector<Integer> FParas;
  std::vector<TFrame> FFrames;

  TWordBlocks& Blocks() { return FFrames.empty() ? *FTarget : FFrames.back().Cell.Blocks; }
};

Integer TDOCXDocument::TextModelList(TWordDocModel& AModel, const String& NumId) {
  if (auto it = FTextLists.find(NumId); it != FTextLists.end()) return it->second;
  TDOCXNumbering* n = GetNumbering(NumId);
  TWordAbstractList def;
  std::copy_n(n->Levels, kWordListLevels, def.Levels);
  AModel.AbstractLists.push_back(std::move(def));
  // Instances of one definition count on together; one that sets its own start
  // begins again.
  bool restarts = false;
  if (n->Num)
    for (THtNode* o : n->Num->Children())
      if (o->Tag() == u"w:lvlOverride" && o->NodebyName(u"w:startOverride")) restarts = true;
  AModel.Lists.push_back({Integer(AModel.AbstractLists.size()) - 1, {}, restarts ? -1 : n->AbstractId});
  const Integer index = Integer(AModel.Lists.size()) - 1;
  FTextLists.emplace(NumId, index);
  return index;
}

Integer TDOCXDocument::TextModelNote(TWordDocModel& AModel, Integer Kind, const String& Id) {
  const String key = IntToStr(Kind) + u":" + Id;
  if (auto it = FTextNotes.find(key); it != FTextNotes.end()) return it->second;
  AModel.Notes.push_back({Kind == 1, NoteMark(Kind, Id), {}});
  const Integer index = Integer(AModel.Notes.size()) - 1;
  FTextNotes.emplace(key, index);
  return index;
}

void TDOCXDocument::ExtractPartText(const String& PartName, TWordDocModel& AModel, TWordBlocks& ABlocks) {
  // Every tag is compared with these: as views, a length that differs decides.
  using namespace std::string_view_literals;
  const Integer i = FZip->IndexOf(PartName);
  if (i < 0) return;
  TBytesStream s;
  FZip->Read(i, &s);
  s.SetPosition(0);
  THtSAXXMLParser p(&s, heUTF8);
  TDOCXTextBuilder build(AModel, &ABlocks);
  // Text is a small share of the markup: room for an eighth of it, which grows when
  // a part holds more.
  AModel.Chars.reserve(AModel.Chars.size() + size_t(s.Size() / 8));
  bool inText = false;
  // The main part keeps the row and part limits here as well: reading ends after
  // the body child that reaches them.
  const bool limited = PartName == kDOCXMainPart;
  Integer bodyLevel = -1, bodyChildren = 0;
  bool sectionSeen = false, inTabs = false;
  // A numbered paragraph's list, taken when its properties end.
  String numId;
  Integer level = 0;
  bool listDone = false, numberingRead = NumberingPart() != nullptr;
  while (p.Next()) {
    switch (p.EventType()) {
      case seTagStart: {
        const String& tag = p.Tag();
        // Dispatched on the name's first letter after the prefix: most elements are
        // runs and their properties, which need no test of their own.
        const Char key = tag.size() > 2 && tag[1] == u':' ? tag[2] : Char(0);
        switch (key) {
          case u'p':
            if (tag == u"w:p"sv) {
              build.StartParagraph();
              numId.clear();
              level = 0;
              listDone = false;
            }
            break;
          case u't':
            if (tag == u"w:tbl"sv)
              build.StartTable();
            else if (tag == u"w:tr"sv)
              build.StartRow();
            else if (tag == u"w:tc"sv)
              build.StartCell();
            else if (tag == u"w:tabs"sv)
              inTabs = true;
            else if (tag == u"w:tab"sv && !inTabs)
              build.Mark(wrkTab);
            break;
          case u'n':
            if (limited && tag == u"w:numId"sv) numId = p.Attr(u"w:val");
            break;
          case u'i':
            if (limited && tag == u"w:ilvl"sv && !TryStrToInt(p.Attr(u"w:val"), level)) level = 0;
            break;
          case u'b':
          case u'c':
            if (tag == u"w:br"sv || tag == u"w:cr"sv)
              build.Mark(wrkLineBreak);
            else if (tag == u"m:chr"sv)
              build.Text(p.Attr(u"m:val"));  // an n-ary operator's sign
            else if (limited && bodyLevel < 0 && tag == u"w:body"sv)
              bodyLevel = p.Level;
            break;
          case u'f':
          case u'e':
            if (limited && (tag == u"w:footnoteReference"sv || tag == u"w:endnoteReference"sv))
              build.Mark(wrkNoteRef, TextModelNote(AModel, key == u'e' ? 1 : 0, p.Attr(u"w:id")));
            break;
          case u's':
            if (tag == u"w:sectPr"sv) sectionSeen = true;
            break;
          default: break;
        }
        // Math text too.
        inText = tag == u"w:t"sv || tag == u"m:t"sv;
        break;
      }
      case seTagEnd: {
        const String& tag = p.Tag();
        inText = false;
        const Char key = tag.size() > 2 && tag[1] == u':' ? tag[2] : Char(0);
        if (key != u't' && key != u'p') {
          // Nothing of these ends here.
        } else if (tag == u"w:tabs"sv) {
          inTabs = false;
        } else if (tag == u"w:pPr"sv && !listDone) {
          listDone = true;
          if (!numId.empty() && numId != u"0") {
            // The numbering part is read with the first numbered paragraph.
            if (!numberingRead) {
              numberingRead = true;
              LoadNumberingPart();
            }
            if (NumberingPart())
              if (TWordParagraph* para = build.Para()) para->List = {TextModelList(AModel, numId), level};
          }
        } else if (tag == u"w:p"sv) {
          build.EndParagraph();
        } else if (tag == u"w:tc"sv) {
          build.EndCell();
        } else if (tag == u"w:tr"sv) {
          build.EndRow();
        } else if (tag == u"w:tbl"sv) {
          build.EndTable();
        }
        if (bodyLevel >= 0 && p.Level == bodyLevel && (++bodyChildren >= MaxRows || (MaxParts < 2 && sectionSeen)))
          return;
        break;
      }
      case seText:
        if (inText) build.Text(p.Text());
        break;
    }
  }
}

void TDOCXDocument::ExtractNotesText(TWordDocModel& AModel) {
  // The notes part's notes in the order of their first reference.
  for (Integer kind = 0; kind < 2; ++kind) {
    if (FNoteNumbers[kind].empty()) continue;
    const Integer i = FZip->IndexOf(kDOCXNoteParts[kind]);
    if (i < 0) continue;
    TBytesStream s;
    FZip->Read(i, &s);
    s.SetPosition(0);
    THtSAXXMLParser p(&s, heUTF8);
    TWordBlocks none;
    TDOCXTextBuilder build(AModel, &none);
    bool inText = false, inTabs = false;
    Integer note = -1;
    while (p.Next()) {
      switch (p.EventType()) {
        case seTagStart: {
          const String& tag = p.Tag();
          inText = tag == u"w:t";
          if (tag == kDOCXNoteTags[kind]) {
            const String id = p.Attr(u"w:id");
            note = FNoteNumbers[kind].count(id) > 0 ? TextModelNote(AModel, kind, id) : -1;
            build.SetTarget(note >= 0 ? &AModel.Notes[size_t(note)].Blocks : &none);
          } else if (note < 0) {
            break;
          } else if (tag == u"w:p") {
            build.StartParagraph();
          } else if (tag == u"w:footnoteRef" || tag == u"w:endnoteRef") {
            build.Mark(wrkNoteRef, note);
          } else if (tag == u"w:tabs") {
            inTabs = true;
          } else if (tag == u"w:tab" && !inTabs) {
            build.Mark(wrkTab);
          } else if (tag == u"w:br" || tag == u"w:cr") {
            build.Mark(wrkLineBreak);
          }
          break;
        }
        case seTagEnd:
          inText = false;
          if (p.Tag() == u"w:tabs") inTabs = false;
          if (note >= 0 && p.Tag() == u"w:p") build.EndParagraph();
          if (p.Tag() == kDOCXNoteTags[kind]) note = -1;
          break;
        case seText:
          if (inText && note >= 0) build.Text(p.Text());
          break;
      }
    }
  }
}
