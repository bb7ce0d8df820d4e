/*
 * Reads a DOCX package and turns it into HTML with a style sheet, or into plain text when TextOnly
 * is set. Parse drives the work: it loads the parts from the zip as node trees, reads the
 * metadata, builds the document CSS, has the filler write the body, and then adds the marker, font
 * and indexed style rules. The parts read are also listed in a catalogue by name, which holds
 * plain pointers to the trees while their owners are the document's members. The remaining methods
 * answer questions about styles, relationships, sections and measures from those trees, so they
 * depend on the parts being loaded.
 */
#include "word/docxdocument.h"

#include "word/docxhtmlmodel.h"

#include "convert/officeutils.h"
#include "convert/wordmodel/worddocmodel.h"
#include "core/colors.h"
#include "core/datemask.h"
#include "core/numutils.h"
#include "core/saxparser.h"
#include "core/textutils.h"
#include "fonts/otffont.h"
#include "rtl/fileutils.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "zip/zipfile.h"

VM_IMPLEMENT_CLASS(THtFileCatalogItem)
VM_IMPLEMENT_CLASS(TDOCXDocument)

namespace {

// Returns -1 for any other character, which is how DOCXFontKeyBytes tells bad digits from a real
// 0.
Integer DOCXHexDigit(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The 16 bytes of a braced GUID text in the order their digits are written;
// false for any other text.
bool DOCXFontKeyBytes(const String& Text, uint8_t (&Key)[16]) {
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
  if (Text.size() != 38 || Text[0] != u'{' || Text[37] != u'}') return false;
  Integer k = 0;
  // Skips the dashes at 9, 14, 19 and 24 and reads the rest in pairs. Each group has an even
  // number of digits, so no pair crosses a dash, and the 32 digits fill exactly 16 bytes. "4F"
  // gives 4 * 16 + 15, or 79. On failure Key may be partly filled.
  for (size_t i = 1; i < 37;) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (Text[i] != u'-') return false;
      ++i;
      continue;
    }
    const Integer hi = DOCXHexDigit(Text[i]), lo = DOCXHexDigit(Text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    Key[k++] = uint8_t(hi * 16 + lo);
    i += 2;
  }
  return k == 16;
}

// The decimal integer of a text; 0 when the text is not one.
Integer DOCXIntOrZero(const String& Text) {
  Integer v = 0;
  return TryStrToInt(Text, v) ? v : 0;
}

}  // namespace

// ---- Life ---------------------------------------------------------------------

TDOCXDocument::TDOCXDocument()
    : FCatalog(std::make_unique<THtObjectDictionary>(16, true, HtKeyField<&THtFileCatalogItem::Name>)),
      FIndexer(std::make_unique<TStyleIndexer>()) {}

TDOCXDocument::~TDOCXDocument() {
  // These refer to nodes inside the part trees, so they are let go before the trees are.
  CurrentField = nullptr;
  CurrentSection = nullptr;
  FSections = nullptr;
  FNumberingPart.reset();
  FCatalog.reset();
  FContentTypes.reset();
  FCoreProperties.reset();
  FIndexer.reset();
  FCommentsPart.reset();
  FTouchedParts.clear();
}

// ---- Loading --------------------------------------------------------------------

std::unique_ptr<THtXMLNode> TDOCXDocument::LoadXMLPart(const String& Name, THtNodeClass NodeClass,
                                                       TObject* TagObject) {
  std::unique_ptr<THtXMLNode> n;
  try {
    n = TOODocument::LoadXMLPart(Name, NodeClass, TagObject);
  } catch (const EHtmlParserException& e) {
    // The tokenizer's own errors (a bad tag name) are malformed XML like the others.
    throw EHtXML(u"%s", {e.Message()});
  }
  // Reached only when the part was read without an exception. The node is left null because the
  // caller owns the tree and may throw it away; LoadKeptPart fills it in for trees that stay.
  AddCatalogItem(Name, nullptr, false);
  return n;
}

std::unique_ptr<THtXMLNode> TDOCXDocument::LoadKeptPart(const String& Name, THtNodeClass NodeClass,
                                                        TObject* TagObject) {
  // The catalogue gets a plain pointer while ownership goes to the caller, who must keep the tree
  // alive for as long as the catalogue item may be used.
  std::unique_ptr<THtXMLNode> n = LoadXMLPart(Name, NodeClass, TagObject);
  if (THtFileCatalogItem* item = CatalogItem(Name)) item->Node = n.get();
  return n;
}

std::unique_ptr<TOORelations> TDOCXDocument::LoadRelations(const String& Name, const String& Folder) {
  // The root is created as a TOORelations through the class passed here, which is what makes the
  // cast below valid.
  std::unique_ptr<THtXMLNode> n = LoadKeptPart(Name, &TOORelations::ClassInfo());
  std::unique_ptr<TOORelations> r(static_cast<TOORelations*>(n.release()));
  r->BaseFolder = Folder;
  return r;
}

// The order of steps is binding: the trees come first, FSections before BuildDocumentCSS, which
// takes the page size from the first section, and FIndexer's text last, after AddStyleCSS has
// filled it.
void TDOCXDocument::Parse() {
  TOODocument::Parse();
  // Plain text needs no trees, styles or CSS, so the parts are extracted into a model and the
  // method ends here. Members such as FMainPart are not loaded on this path.
  if (TextOnly) {
    TWordDocModel model;
    ExtractPartText(kDOCXMainPart, model, model.CurrentSection().Blocks);
    ExtractNotesText(model);
    if (FZip->IndexOf(kDOCXCommentsPart) >= 0) {
      // The whole comments part goes into a single comment record.
      model.Comments.emplace_back();
      ExtractPartText(kDOCXCommentsPart, model, model.Comments.back().Blocks);
    }
    WordModelToText(model, *FHTML);
    return;
  }
  try {
    FMainPart = LoadKeptPart(kDOCXMainPart, NodeClassOf<TDOCXRootNode>(), this);
  } catch (...) {
    // The field the reading stopped in went with the tree.
    CurrentField = nullptr;
    throw;
  }
  // A field still open at the end of the main part must not carry over into what is read next.
  CurrentField = nullptr;
  FCommentsPart = LoadKeptPart(kDOCXCommentsPart);
  SectionNumber = 1;
  FSecondPart = LoadKeptPart(u"word/styles.xml");
  FMainRels = LoadRelations(u"word/_rels/document.xml.rels", u"word/");
  FThemePart = LoadKeptPart(u"word/theme/theme1.xml");
  FThemeRels = LoadRelations(u"word/theme/_rels/theme1.xml.rels", u"word/theme/");
  FNumberingPart = LoadKeptPart(u"word/numbering.xml");
  FCoreProperties = LoadKeptPart(u"docProps/core.xml");
  FThirdPart = LoadKeptPart(u"word/fontTable.xml");
  FThirdRels = LoadRelations(u"word/_rels/fontTable.xml.rels", u"word/");
  FContentTypes = LoadKeptPart(u"[Content_Types].xml");

  ReadMetadata();
  FSections = FMainPart->XPath(u"//w:sectPr");
  BuildDocumentCSS();
  // A model of its own for each reading: the last one's drawings were of its tree.
  FHTMLFiller.reset();
  // Widened before adding 1, so that the largest Integer in MaxRows does not overflow.
  HTMLFiller().Body(FMainPart.get(), Int64(MaxRows) + 1, *FHTML);
  AddCSS(FMarkerRules.CSS());
  if (FontCSS) AddCSS(GetEmbeddedFontsCSS());
  AddCSS(FIndexer->AsString());
}

void TDOCXDocument::ReadMetadata() {
  THtXMLNode* core = FCoreProperties.get();
  Author = core->SafeNodeValue(u"dc:creator");
  Title = core->SafeNodeValue(u"dc:title");
  Keywords = core->SafeNodeValue(u"cp:keywords");
  LastModifiedBy = core->SafeNodeValue(u"cp:lastModifiedBy");
  try {
    const String created = core->SafeNodeValue(u"dcterms:created");
    // In the mask "mm" is the month and "nn" the minutes, so 2020-03-05T14:07:00Z is read as 5
    // March, 14:07.
    if (!created.empty()) Created = StrToDateTimeMask(created, u"yyyy-mm-ddThh:nn:ssZ");
    const String modified = core->SafeNodeValue(u"dcterms:modified");
    if (!modified.empty()) Modified = StrToDateTimeMask(modified, u"yyyy-mm-ddThh:nn:ssZ");
  } catch (const Exception&) {
    // A date the mask cannot read is left unset.
  }
}

// Assigning the new tree destroys the old one, so node pointers taken from the earlier numbering
// part are invalid afterwards.
void TDOCXDocument::LoadNumberingPart() { FNumberingPart = LoadKeptPart(u"word/numbering.xml"); }

String TDOCXDocument::GetText(const THtTextCallback& OnText) {
  // Text-only reading keeps the text as it is: read as HTML, "a<b" or "&amp;"
  // would change.
  if (TextOnly) return GetHTML();
  return TOODocument::GetText(OnText);
}

// Writes one face per font of the font table, the regular one or, failing that, the bold. The
// relationship id leads to a zip entry, whose bytes are restored with the font key and then
// loaded. A font lacking any of these is passed over.
String TDOCXDocument::GetEmbeddedFontsCSS() {
  String result;
  THtXMLNode* table = FThirdPart.get();
  if (!table || !FThirdRels || !FZip) return result;
  for (THtNode* c : table->Children()) {
    if (c->Tag() != u"w:font") continue;
    auto* font = static_cast<THtXMLNode*>(c);
    try {
      THtXMLNode* embed = font->NodebyName(u"w:embedRegular");
      if (!embed) embed = font->NodebyName(u"w:embedBold");
      if (!embed) continue;
      const String name = FThirdRels->GetFileName(embed->Attr(u"r:id"));
      const Integer entry = name.empty() ? -1 : FZip->IndexOf(name);
      if (entry < 0) continue;
      TBytes data;
      FZip->Read(entry, data);
      const String& keyText = embed->Attr(u"w:fontKey");
      if (!keyText.empty()) {
        uint8_t key[16];
        if (!DOCXFontKeyBytes(keyText, key)) continue;
        // Only the first 32 bytes are changed, fewer if the data is shorter. The key is applied
        // backwards and twice: byte 0 is XORed with key[15], byte 15 with key[0], and byte 16 with
        // key[15] again. Without a key the data is used as it is.
        const size_t n = std::min<size_t>(32, data.size());
        for (size_t i = 0; i < n; ++i) data[i] ^= key[15 - i % 16];
      }
      TOTFFont f;
      f.LoadFromBytes(data);
      result += f.AsCSSFontFace(CSSStringText(font->Attr(u"w:name")));
      result += u"\r\n";
    } catch (const Exception&) {
      // A font that does not read is left out; the others are still written.
    }
  }
  return result;
}

bool TDOCXDocument::HasEntry(const String& Name) const { return FZip && FZip->IndexOf(Name) >= 0; }

// A missing entry and an empty one both give an empty array; HasEntry tells them apart.
TBytes TDOCXDocument::GetResource(const String& EntryName) {
  TBytes b;
  const Integer i = FZip ? FZip->IndexOf(EntryName) : -1;
  if (i >= 0) FZip->Read(i, b);
  return b;
}

// ---- Catalogue --------------------------------------------------------------------

THtFileCatalogItem* TDOCXDocument::AddCatalogItem(const String& Name, THtXMLNode* Node, bool NewPart) {
  auto* item = new THtFileCatalogItem();
  item->Name = Name;
  item->Node = Node;
  item->NewPart = NewPart;
  // The dictionary is keyed by the item's Name, so the name has to be set before the item is
  // added.
  FCatalog->AddObject(item);
  return item;
}

THtFileCatalogItem* TDOCXDocument::CatalogItem(const String& Name) const {
  TObject* o = nullptr;
  return FCatalog->TryGetValue(Name, o) ? static_cast<THtFileCatalogItem*>(o) : nullptr;
}

// Marks a part as changed, reading it first if it is not in the catalogue. FTouchedParts owns such
// a tree, since the item itself holds only a pointer. If the read throws, nothing is marked.
THtFileCatalogItem* TDOCXDocument::TouchCatalogItem(const String& PartName) {
  THtFileCatalogItem* item = CatalogItem(PartName);
  if (!item) {
    FTouchedParts.push_back(LoadKeptPart(PartName, NodeClassOf<TDOCXNode>()));
    item = CatalogItem(PartName);
  }
  item->Changed = true;
  return item;
}

// Makes sure [Content_Types].xml has a Default entry for the file's extension. "image1.png" adds
// one for png unless some child already names it; an extension outside the table adds nothing. The
// test is case-sensitive.
void TDOCXDocument::AddContentType(const String& FileName) {
  static const struct {
    const char16_t* Extension;
    const char16_t* ContentType;
  } types[] = {
      {u"bin", u"application/vnd.openxmlformats-officedocument.oleObject"},
      {u"emf", u"image/x-emf"},
      {u"jpeg", u"image/jpeg"},
      {u"jpg", u"image/jpeg"},
      {u"png", u"image/png"},
      {u"rels", u"application/vnd.openxmlformats-package.relationships+xml"},
      {u"tiff", u"image/tiff"},
      {u"wmf", u"image/x-wmf"},
      {u"xml", u"application/xml"},
      {u"gif", u"image/gif"},
  };
  THtXMLNode* root = FContentTypes.get();
  if (!root) return;
  for (const auto& t : types) {
    const String ext = String(u".") + t.Extension;
    if (!FileName.ends_with(ext)) continue;
    bool present = false;
    for (THtNode* c : root->Children())
      if (!c->Tag().empty() && c->Attr(u"Extension") == t.Extension) present = true;
    if (present) continue;
    THtXMLNode* d = root->Add(u"Default");
    d->SetAttr(u"ContentType", t.ContentType);
    d->SetAttr(u"Extension", t.Extension);
  }
}

// ---- Services ---------------------------------------------------------------------

void TDOCXDocument::AddCSS(const String& Text) {
  FCSS.Add(Text);
  FCSS.Add2Char(u'\r', u'\n');
}

THtXMLNode* TDOCXDocument::FindStyle(const String& StyleId) {
  THtXMLNode* styles = FSecondPart.get();
  if (!styles) return nullptr;
  // The index stores positions rather than nodes, so each hit is checked again: the position must
  // still exist and the node there must still bear the id.
  auto lookup = [&]() -> THtXMLNode* {
    auto it = FStyleIds.find(StyleId);
    if (it == FStyleIds.end() || it->second >= styles->Count()) return nullptr;
    THtNode* n = styles->Nodes(it->second);
    return n->Attr(u"w:styleId") == StyleId ? static_cast<THtXMLNode*>(n) : nullptr;
  };
  // With the child count unchanged, a verified hit or an id the index does not know is answered at
  // once. An entry that fails its check leads to a new index.
  if (FStyleIdsAt == styles->Count())
    if (THtXMLNode* n = lookup(); n || !FStyleIds.count(StyleId)) return n;
  // All ids in one pass (the first style of an id wins): a scan per id made a long
  // chain of styles quadratic. The index is made again when the part has changed.
  FStyleIds.clear();
  FStyleIdsAt = styles->Count();
  Integer i = 0;
  for (THtNode* c : styles->Children()) {
    // Positions count every child, also those without a tag, because Nodes() is asked with the
    // same numbering. emplace keeps the earlier entry when an id repeats.
    if (!c->Tag().empty() && c->HasAttribute(u"w:styleId")) FStyleIds.emplace(c->Attr(u"w:styleId"), i);
    ++i;
  }
  return lookup();
}

String TDOCXDocument::RelationshipTarget(const String& RelId) {
  // The Relationship child is found by its Id as a value: an id is document data
  // and must not become part of a query.
  THtXMLNode* r = FMainRels ? FMainRels->FindRelation(RelId) : nullptr;
  if (!r) return String();
  // Targets are relative to word/: "media/image1.png" becomes "word/media/image1.png",
  // "../customXml/item1.xml" becomes "customXml/item1.xml", and "/media/image1.png" loses its
  // first slash. An unknown id has already given an empty string.
  const String& target = r->Attr(u"Target");
  if (target.starts_with(u"../")) return target.substr(3);
  if (target.starts_with(u"/media/")) return target.substr(1);
  return u"word/" + target;
}

TBytes TDOCXDocument::ReadRelationshipPart(const String& RelId, String& Path) {
  TBytes b;
  Path = RelationshipTarget(RelId);
  const String ext = LowerCase(ExtractFileExt(ReplaceAll(Path, u"/", u"\\")));
  const Integer i = FZip && !Path.empty() ? FZip->IndexOf(Path) : -1;
  // Path is set even when no bytes are returned, so a caller can still refer to the picture by
  // name. Metafiles are read whether or not images are embedded.
  if (i >= 0 && (EmbedImages || ext == u".wmf" || ext == u".emf")) FZip->Read(i, b);
  return b;
}

void TDOCXDocument::AddTOCEntry(TDOCXNode* Paragraph) {
  TOC.push_back(THtTOCRec());
  const size_t at = TOC.size() - 1;
  const String id = Paragraph->GetStyleId();
  // The level is the fourth character of the style id: "TOC2" gives 2. Only one digit is looked
  // at, and other ids leave the level as the record was created.
  if (id.size() >= 4 && id[3] >= u'0' && id[3] <= u'9') TOC[at].Level = id[3] - u'0';
  THtNode* link = nullptr;
  // Returning false ends the walk, so the first hyperlink is used.
  ForEachDOCXDescendant(Paragraph, u"w:hyperlink", [&](THtNode* n) {
    link = n;
    return false;
  });
  if (link) {
    TOC[at].Id = link->Attr(u"w:anchor");
    // The runs below the link only.
    ForEachDOCXDescendant(link, u"w:r", [&](THtNode* n) {
      auto* run = dynamic_cast<TDOCXRNode*>(n);
      // The pieces are joined with a space and trimmed: "1" and "Intro" give "1 Intro". Runs
      // hidden on the web are left out.
      if (run && !run->WebHidden()) TOC[at].Text = Trim(TOC[at].Text + u" " + run->PlainText());
      return true;
    });
  } else if (auto* p = dynamic_cast<TDOCXPNode*>(Paragraph)) {
    TOC[at].Text = p->PlainText();
  }
}

THtNode* TDOCXDocument::NextSection(const THtNode* Section) {
  if (!FSections) return nullptr;
  // The positions are indexed once, so that finding the next section does not search the list each
  // time. The last section, or a node not in the list, gives null.
  if (FSectionIndex.empty())
    for (Integer i = 0; i < FSections->GetCount(); ++i) FSectionIndex.emplace(FSections->GetNode(i), i);
  auto it = FSectionIndex.find(Section);
  if (it == FSectionIndex.end() || it->second + 1 >= FSections->GetCount()) return nullptr;
  return FSections->GetNode(it->second + 1);
}

TDOCXHTMLFiller& TDOCXDocument::HTMLFiller() {
  // Created on first use and then shared; Parse drops it before each body so that it starts
  // afresh.
  if (!FHTMLFiller) FHTMLFiller = std::make_unique<TDOCXHTMLFiller>(*this);
  return *FHTMLFiller;
}

THtXMLNode* TDOCXDocument::Body() const { return FMainPart ? FMainPart->NodebyName(u"w:body") : nullptr; }

// Reads from the current section or, without one, from the section properties in the body. Twips
// become whole pixels: 12240 / 15 is 816. A missing element or a value that is not a number gives
// 0.
Integer TDOCXDocument::PageSizeValue(StringView Attr) {
  THtXMLNode* s = CurrentSection;
  if (!s) {
    THtXMLNode* body = Body();
    s = body ? body->NodebyName(u"w:sectPr") : nullptr;
  }
  THtXMLNode* size = s ? s->NodebyName(u"w:pgSz") : nullptr;
  return size ? DOCXIntOrZero(size->Attr(Attr)) / 15 : 0;
}

String TDOCXDocument::DOCXColorToCSS(THtXMLNode* Element) {
  const String& v = Element->Attr(u"w:val");
  // "auto" is not a colour value, so it is settled before ParseColor sees it.
  if (v == u"auto") return u"black";
  return ColorToHTML(ParseColor(v));
}

// Returns the bare number and leaves the unit to the caller. With Divisor 20, "108" gives 5.4, and
// "-40" gives 0 unless Negatives is set. Text that is not an integer counts as 0, and Divisor must
// not be 0.
String TDOCXDocument::DOCXMeasureText(const String& Value, Integer Divisor, bool Negatives) {
  Integer v = DOCXIntOrZero(Value);
  if (v < 0 && !Negatives) v = 0;
  return FloatToStrDot(Double(v) / Divisor, 1);
}

String TDOCXDocument::SpacesToUnderscores(const String& Text) { return ReplaceAll(Text, u" ", u"_"); }
