// Footnotes and endnotes: the reference marks where they stand, the notes' text
// after the body (HTML and text alike), and comments by their ids.
#include "convert/officeutils.h"
#include "convert/wordmodel/wordnumbering.h"
#include "core/saxparser.h"
#include "rtl/streams.h"
#include "word/docxdocument.h"
#include "word/docxhtmlmodel.h"

namespace {

constexpr const char16_t* kDOCXNoteRels[2] = {u"word/_rels/footnotes.xml.rels", u"word/_rels/endnotes.xml.rels"};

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

void TDOCXDocument::FillNotes() {
  TDOCXHTMLFiller& filler = HTMLFiller();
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
    if (!body) {
      filler.MissingNote(note.Kind, note.Id);
      continue;
    }
    CurrentNoteMark = NoteMark(note.Kind, note.Id);
    // The note's links and pictures name its own relationships (none: nothing found).
    filler.Note(note.Kind, note.Id, body, FNoteRels[note.Kind]);
  }
  CurrentNoteMark.clear();
}

// ---- Reference marks ------------------------------------------------------------------

void TDOCXNoteRefNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

void TDOCXNoteRefNode::AsText(TFastString& Out) {
  TDOCXDocument* d = GetDocument();
  const String& tag = Tag();
  if (!d || tag == u"w:footnoteRef" || tag == u"w:endnoteRef") return;
  Out.Add(u"[" + d->NoteMark(DOCXNoteKind(tag), Attr(u"w:id")) + u"]");
}
