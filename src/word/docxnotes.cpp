// Footnotes and endnotes: the reference marks where they stand, the notes' text
// after the body (HTML and text alike), and comments by their ids.
#include "convert/officeutils.h"
#include "convert/wordmodel/wordnumbering.h"
#include "core/saxparser.h"
#include "rtl/streams.h"
#include "word/docxdocument.h"

namespace {

constexpr const char16_t* kDOCXNoteParts[2] = {u"word/footnotes.xml", u"word/endnotes.xml"};
constexpr const char16_t* kDOCXNoteRels[2] = {u"word/_rels/footnotes.xml.rels", u"word/_rels/endnotes.xml.rels"};
constexpr const char16_t* kDOCXNoteTags[2] = {u"w:footnote", u"w:endnote"};

// The note kind a reference or mark element names: 0 footnote, 1 endnote.
Integer DOCXNoteKind(const String& Tag) { return Tag.starts_with(u"w:endnote") ? 1 : 0; }

}  // namespace

String TDOCXDocument::NoteMark(Integer Kind, const String& Id) {
  auto& numbers = FNoteNumbers[Kind];
  auto it = numbers.find(Id);
  if (it == numbers.end()) {
    it = numbers.emplace(Id, Integer(numbers.size()) + 1).first;
    FNotes.push_back({Kind, Id, it->second});
  }
  // Footnotes count 1, 2, 3; endnotes i, ii, iii unless the first section says
  // otherwise.
  Integer format = Kind == 0 ? wnfDecimal : wnfLowerRoman;
  if (FSections && FSections->GetCount() > 0)
    if (THtNode* f = FSections->GetNode(0)->NodebyName(Kind == 0 ? u"w:footnotePr/w:numFmt" : u"w:endnotePr/w:numFmt"))
      format = WordNumberFormatByName(f->Attr(u"w:val"));
  return WordNumberLabel(format, it->second);
}

void TDOCXDocument::WriteNotes(TFastString& Out) {
  if (FNotes.empty()) return;
  CloseLists(Out);
  const Integer links = OpenLinks;
  OpenLinks = 0;
  Out.Add(u"<div class=\"docnotes\"><hr/>");
  for (size_t i = 0; i < FNotes.size(); ++i) {
    const TDOCXNoteRef note = FNotes[i];
    std::unique_ptr<THtXMLNode>& part = FNoteParts[note.Kind];
    if (!part) {
      part = LoadXMLPart(kDOCXNoteParts[note.Kind], NodeClassOf<TDOCXNode>(), this);
      part->TagObject = this;
      FNoteRels[note.Kind] =
          HasEntry(kDOCXNoteRels[note.Kind]) ? LoadRelations(kDOCXNoteRels[note.Kind], u"word/") : nullptr;
    }
    TDOCXNode* body = nullptr;
    ForEachDOCXDescendant(part.get(), kDOCXNoteTags[note.Kind], [&](THtNode* n) {
      if (n->Attr(u"w:id") != note.Id) return true;
      body = dynamic_cast<TDOCXNode*>(n);
      return false;
    });
    if (!body) continue;
    const String prefix = note.Kind == 0 ? u"fn" : u"en";
    Out.Add(u"<div class=\"docnote\" id=\"" + prefix + EncodeHTMLAttr(note.Id) + u"\">");
    CurrentNoteMark = NoteMark(note.Kind, note.Id);
    // The note's links name its own relationships.
    std::unique_ptr<TOORelations> empty;
    std::unique_ptr<TOORelations>& own = FNoteRels[note.Kind] ? FNoteRels[note.Kind] : empty;
    std::swap(MainRelsSlot(), own);
    try {
      body->AsHTML(Out);
    } catch (...) {
      std::swap(MainRelsSlot(), own);
      throw;
    }
    std::swap(MainRelsSlot(), own);
    CloseLists(Out);
    Out.Add(u"</div>");
  }
  CurrentNoteMark.clear();
  OpenLinks = links;
  Out.Add(u"</div>");
}

void TDOCXDocument::ExtractNotesText() {
  for (Integer kind = 0; kind < 2; ++kind) {
    if (FNoteNumbers[kind].empty()) continue;
    const Integer i = FZip->IndexOf(kDOCXNoteParts[kind]);
    if (i < 0) continue;
    TBytesStream s;
    FZip->Read(i, &s);
    s.SetPosition(0);
    THtSAXXMLParser p(&s, heUTF8);
    bool inText = false, inNote = false, inTabs = false;
    String mark;
    while (p.Next()) {
      switch (p.EventType()) {
        case seTagStart: {
          const String& tag = p.Tag();
          inText = tag == u"w:t";
          if (tag == kDOCXNoteTags[kind]) {
            const String id = p.Attr(u"w:id");
            inNote = FNoteNumbers[kind].count(id) > 0;
            mark = inNote ? NoteMark(kind, id) : String();
          } else if (inNote && (tag == u"w:footnoteRef" || tag == u"w:endnoteRef")) {
            FHTML->Add(u"[" + mark + u"]");
          } else if (inNote) {
            ExtractBreak(tag, inTabs);
          }
          break;
        }
        case seTagEnd:
          inText = false;
          if (p.Tag() == u"w:tabs") inTabs = false;
          if (inNote && p.Tag() == u"w:p") FHTML->Add2Char(u'\r', u'\n');
          if (p.Tag() == kDOCXNoteTags[kind]) inNote = false;
          break;
        case seText:
          if (inText && inNote) FHTML->Add(p.Text());
          break;
      }
    }
  }
}

void TDOCXDocument::ExtractBreak(const String& Tag, bool& InTabs) {
  using namespace std::string_view_literals;
  if (Tag == u"w:tabs"sv)
    InTabs = true;
  else if (Tag == u"w:tab"sv && !InTabs)
    FHTML->AddChar(u'\t');
  else if (Tag == u"w:br"sv || Tag == u"w:cr"sv)
    FHTML->Add2Char(u'\r', u'\n');
}

// ---- Reference marks ------------------------------------------------------------------

void TDOCXNoteRefNode::AsHTML(TFastString& Out) {
  TDOCXDocument* d = GetDocument();
  if (!d) return;
  const String& tag = Tag();
  // The mark at the head of a note's own text.
  if (tag == u"w:footnoteRef" || tag == u"w:endnoteRef") {
    Out.Add(u"<sup>" + EncodeHTMLText(d->CurrentNoteMark) + u"</sup> ");
    return;
  }
  const Integer kind = DOCXNoteKind(tag);
  const String id = Attr(u"w:id");
  const String mark = EncodeHTMLText(d->NoteMark(kind, id));
  const String target = (kind == 0 ? u"fn" : u"en") + EncodeHTMLAttr(id);
  // Links do not nest: inside one the mark is plain.
  if (d->OpenLinks > 0)
    Out.Add(u"<sup class=\"noteref\">" + mark + u"</sup>");
  else
    Out.Add(u"<sup class=\"noteref\"><a href=\"#" + target + u"\">" + mark + u"</a></sup>");
}

void TDOCXNoteRefNode::AsText(TFastString& Out) {
  TDOCXDocument* d = GetDocument();
  const String& tag = Tag();
  if (!d || tag == u"w:footnoteRef" || tag == u"w:endnoteRef") return;
  Out.Add(u"[" + d->NoteMark(DOCXNoteKind(tag), Attr(u"w:id")) + u"]");
}
