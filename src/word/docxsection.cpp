// Sections as doc-section elements for the paged layout, their running headers and
// footers, links to bookmarks and form text fields.
#include <algorithm>
#include <cmath>

#include "convert/oodocument.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "rtl/sysutils.h"
#include "convert/activecontent.h"
#include "convert/officeutils.h"
#include "word/docxdocument.h"
#include "word/docxhtmlmodel.h"

namespace {

// Text that does not parse as an integer counts as 0, so a damaged page size or margin still
// leaves a section that can be recorded.
Integer DOCXSectionInt(const String& Text) {
  Integer v = 0;
  return TryStrToInt(Text, v) ? v : 0;
}

// A first-page reference counts only with a w:titlePg that is not switched off.
bool DOCXTitlePageOn(const THtNode* Section) {
  // A null section and one without the element both give false. HeaderFooter() relies on this when
  // it passes the parent of a header node straight in.
  const THtNode* t = Section ? Section->NodebyName(u"w:titlePg") : nullptr;
  if (!t) return false;
  const String v = t->Attr(u"w:val");
  return v != u"0" && v != u"false";
}

// A relationships part without relationships.
std::unique_ptr<TOORelations> DOCXEmptyRelations() {
  std::unique_ptr<TOORelations> r(static_cast<TOORelations*>(
      THtXMLNode::CreateWithTag<TOORelations>(
          u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>", nullptr)
          .release()));
  // Relations() sets the same folder on a part it loads, so an empty set can take the place of a
  // real one.
  r->BaseFolder = u"word/";
  return r;
}

}  // namespace

// ---- Sections ---------------------------------------------------------------------

THtNode* TDOCXSectionNode::NextSection() {
  TDOCXDocument* d = GetDocument();
  return d ? d->NextSection(this) : nullptr;
}

void TDOCXSectionNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

// Returns the blocks gathered from S followed by one wbkSection block whose index points into
// FModel.Sections. Nothing is added to the caller's story here; Block() does that with the
// returned list.
TWordBlocks TDOCXHTMLFiller::Section(TDOCXSectionNode* S) {
  TWordBlocks made;
  {
    // The inner braces end the gathering story before the section itself is recorded. While the
    // scope lives, the blocks written for S collect in made.
    TStoryScope story(*this, {skGather, -1, -1, -1, &made});
    Blocks(S);
  }
  // With SelfFlag set the page properties come from S itself, otherwise from the section that
  // follows it. When none follows, the gathered blocks are returned without a section block.
  THtNode* s = S->SelfFlag ? S : S->NextSection();
  if (!s) return made;
  // This comes after the blocks of S were gathered, so HeaderFooter() does not yet see the new
  // value when it runs for a header or footer among them.
  FDocument.CurrentSection = static_cast<THtXMLNode*>(s);
  TWordBodySection section;
  // Sizes and margins are kept in the file's own unit, twentieths of a point: a w:w of 11906 is
  // stored as 11906 and means 595.3pt. A missing w:pgSz gives 0 by 0, while a missing w:pgMar
  // leaves the margins as TWordBodySection starts them.
  const THtNode* size = s->NodebyName(u"w:pgSz");
  section.Props.PageWidth = size ? DOCXSectionInt(size->Attr(u"w:w")) : 0;
  section.Props.PageHeight = size ? DOCXSectionInt(size->Attr(u"w:h")) : 0;
  if (const THtNode* mar = s->NodebyName(u"w:pgMar")) {
    section.Props.Margins[wsTop] = DOCXSectionInt(mar->Attr(u"w:top"));
    section.Props.Margins[wsRight] = DOCXSectionInt(mar->Attr(u"w:right"));
    section.Props.Margins[wsBottom] = DOCXSectionInt(mar->Attr(u"w:bottom"));
    section.Props.Margins[wsLeft] = DOCXSectionInt(mar->Attr(u"w:left"));
  }
  const bool titlePage = DOCXTitlePageOn(s);
  for (THtNode* c : s->Children()) {
    const String& tag = c->Tag();
    if (tag != u"w:headerReference" && tag != u"w:footerReference") continue;
    const String type = c->Attr(u"w:type");
    if (type == u"first" && !titlePage) continue;
    section.PageRefs.push_back({tag == u"w:footerReference", c->Attr(u"r:id"), type});
  }
  FModel.Sections.push_back(std::move(section));
  // The section was just appended, so its index is the new size less one: the third section gets
  // 2. Its block goes last, behind the content it belongs to.
  made.push_back({wbkSection, Integer(FModel.Sections.size()) - 1});
  return made;
}

// ---- Headers and footers ----------------------------------------------------------

TDOCXHeaderFooterNode::TDOCXHeaderFooterNode() = default;
TDOCXHeaderFooterNode::~TDOCXHeaderFooterNode() = default;

// A missing or unknown type gives hfpNone, which HeaderFooter() styles in the same way as
// hfpDefault.
uint8_t TDOCXHeaderFooterNode::PageType() const {
  const String t = Attr(u"w:type");
  if (t == u"default") return hfpDefault;
  if (t == u"first") return hfpFirst;
  if (t == u"even") return hfpEven;
  if (t == u"odd") return hfpOdd;
  return hfpNone;
}

// The lookup goes through the document's main relationships. HeaderFooter() puts another set in
// their slot while it writes a part, so names and content have to be resolved before that swap.
THtXMLNode* TDOCXHeaderFooterNode::Relationship() {
  TDOCXDocument* d = GetDocument();
  TOORelations* rels = d ? d->MainRels() : nullptr;
  return rels ? rels->FindRelation(Attr(u"r:id")) : nullptr;
}

String TDOCXHeaderFooterNode::FileName() {
  THtXMLNode* r = Relationship();
  return r ? u"word/" + r->Attr(u"Target") : String();
}

// A target of header1.xml gives word/_rels/header1.xml.rels. Without a relationship the name is
// empty, as it is in FileName().
String TDOCXHeaderFooterNode::RelsFileName() {
  THtXMLNode* r = Relationship();
  return r ? u"word/_rels/" + r->Attr(u"Target") + u".rels" : String();
}

// The part is loaded on the first call and kept by this node; callers get a borrowed pointer. It
// is null without a document or when the root is not a TDOCXNode.
TDOCXNode* TDOCXHeaderFooterNode::Content() {
  if (!FContent) {
    TDOCXDocument* d = GetDocument();
    if (!d) return nullptr;
    FContent = d->LoadXMLPart(FileName(), NodeClassOf<TDOCXNode>(), d);
    FContent->TagObject = d;
    // Relations() adds a new part to the catalogue when none exists, so it is called only if the
    // entry is there. Reading a header thus does not change the document.
    if (!FRelations && d->HasEntry(RelsFileName())) Relations();
  }
  return dynamic_cast<TDOCXNode*>(FContent.get());
}

// Gives the header's own relationships for editing and creates them on demand. This node stays the
// owner, and later calls return the same object.
TOORelations* TDOCXHeaderFooterNode::Relations() {
  if (FRelations) return FRelations.get();
  TDOCXDocument* d = GetDocument();
  if (!d) return nullptr;
  const String name = RelsFileName();
  if (!d->HasEntry(name)) {
    FRelations = DOCXEmptyRelations();
    d->AddCatalogItem(name, FRelations.get(), true)->Changed = true;
  } else {
    std::unique_ptr<THtXMLNode> n = d->LoadXMLPart(name, &TOORelations::ClassInfo());
    FRelations.reset(static_cast<TOORelations*>(n.release()));
  }
  FRelations->BaseFolder = u"word/";
  return FRelations.get();
}

void TDOCXHeaderFooterNode::Delete() {
  if (TDOCXDocument* d = GetDocument()) {
    // Both names are worked out through the relationship, so they must be read before it is
    // deleted below; afterwards they would come back empty.
    const String part = FileName(), rels = RelsFileName();
    if (!part.empty()) d->TouchCatalogItem(part);
    if (!rels.empty()) d->TouchCatalogItem(rels);
    if (THtXMLNode* r = Relationship()) r->Parent()->DeleteChild(r);
  }
  TDOCXNode::Delete();
}

void TDOCXHeaderFooterNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

// Records an entry in FModel.HeadersFooters, puts a wbkPart block for it in the current story,
// then writes the part's content into the entry's own story. The children of the reference element
// itself follow in the outer story.
void TDOCXHTMLFiller::HeaderFooter(TDOCXHeaderFooterNode* H) {
  const uint8_t type = H->PageType();
  if (type == hfpFirst && !DOCXTitlePageOn(H->Parent())) return;
  TDOCXDocument* d = &FDocument;
  // A part whose own section names it again would be written without end.
  const String part = H->FileName();
  // The list holds just the parts being written at this moment, pushed and popped by TRelsSwap
  // below, so a later section can still write the same part again.
  auto& writing = d->PartsBeingWritten;
  if (std::find(writing.begin(), writing.end(), part) != writing.end()) return;
  H->SectionNumber = d->SectionNumber;
  TWordHeaderFooter hf;
  hf.Footer = !H->IsHeader();
  hf.Id = H->Attr(u"r:id");
  // Once the current section is not the document's first, its parts share one page value whatever
  // their type. Before that the type picks the value.
  IHtNodeList* sections = d->Sections();
  if (d->CurrentSection && sections && sections->GetCount() > 0 && sections->GetNode(0) != d->CurrentSection)
    hf.Style = u"page:9922;";
  else
    hf.Style = type == hfpFirst ? u"page:1;" : type == hfpEven ? u"page:even;" : type == hfpOdd ? u"page:odd;" : u"page:0;";
  hf.Style += u"padding-left:" + IntToStr(Integer(std::lround(d->PageMargins[0]))) +
              u"px;padding-right:" + IntToStr(Integer(std::lround(d->PageMargins[2]))) + u"px;box-sizing:border-box;";
  if (hf.Footer)
    hf.Style += u"padding-bottom:" + FloatToStrDot(d->PageMargins[5], 2) + u"px;";
  else
    hf.Style += u"padding-top:" + FloatToStrDot(d->PageMargins[4], 2) + u"px;";
  FModel.HeadersFooters.push_back(std::move(hf));
  // The index is kept instead of a reference, because writing the content can append more entries
  // and move the vector's storage.
  const Integer index = Integer(FModel.HeadersFooters.size()) - 1;
  AddBlock(Story(), wbkPart, index);

  // The header's own relationships (an empty set when it has none, so lookups
  // find nothing) stand in for the main ones while its content is written.
  TDOCXNode* content = H->Content();
  // Asked after Content(), which loads the header's relationships when the package has them.
  TOORelations* own = H->OwnRelations();
  if (!own && !FEmptyRelations) FEmptyRelations = DOCXEmptyRelations();
  std::unique_ptr<TOORelations>& slot = own ? H->RelationsSlot() : FEmptyRelations;
  // Drawings in the part read its relationships when they are written.
  struct TRelsSwap {
    std::unique_ptr<TOORelations>& A;
    std::unique_ptr<TOORelations>& B;
    std::vector<String>& Writing;
    std::unique_ptr<TOORelations>*& Current;
    std::unique_ptr<TOORelations>* Outer;
    TRelsSwap(std::unique_ptr<TOORelations>& X, std::unique_ptr<TOORelations>& Y, std::vector<String>& W,
              const String& P, std::unique_ptr<TOORelations>*& C)
        : A(X), B(Y), Writing(W), Current(C), Outer(C) {
      // After the swap the document's slot holds the part's relationships and B holds the main
      // ones. Current is pointed at B so that the main set can still be reached.
      std::swap(A, B);
      Writing.push_back(P);
      Current = &B;
    }
    // Undoes the constructor's steps in reverse, also when writing throws. Outer brings back the
    // pointer of an enclosing part, so parts can nest.
    ~TRelsSwap() {
      Current = Outer;
      Writing.pop_back();
      std::swap(A, B);
    }
  };
  {
    // Declared before the story scope, so the story ends first and the relationships return to
    // their slots after it.
    TRelsSwap swap(d->MainRelsSlot(), slot, writing, part, FRelations);
    TStoryScope story(*this, {skPart, index});
    if (content) Blocks(content);
  }
  Blocks(H);
}

// ---- Links and form fields --------------------------------------------------------

String TDOCXDocument::RelationTarget(const String& Id) {
  // Searches the set now in the main slot, so an id met inside a header resolves against that
  // header's relationships. An unknown id gives an empty string.
  TOORelations* rels = MainRels();
  THtXMLNode* r = rels ? rels->FindRelation(Id) : nullptr;
  return r ? r->Attr(u"Target") : String();
}

void TDOCXHyperlinkNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

void TDOCXTextInputNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }
