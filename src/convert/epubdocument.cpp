// EPUB books into one HTML document or their text.
#include "convert/epubdocument.h"

#include "convert/activecontent.h"
#include "convert/officeutils.h"
#include "core/dictionaries.h"
#include "core/faststring.h"
#include "core/htmlnode.h"
#include "core/saxparser.h"
#include "core/urlcoding.h"
#include "css/stylesheet.h"
#include "fonts/otffont.h"
#include "zip/zipfile.h"

VM_IMPLEMENT_CLASS(TZipFileRec)
VM_IMPLEMENT_CLASS(TEPUBDocument)

namespace {

// A picture source joined to its chapter's folder with "." and ".." resolved;
// false for addresses that are no package name (a scheme such as http: or data:,
// an absolute path) and for paths that climb out of the package.
bool EPUBJoinSource(const String& Folder, const String& Src, String& Out) {
  // A colon anywhere refuses the source, not just one after a scheme. The empty test must stay
  // first, since the next one reads Src[0].
  if (Src.empty() || Src[0] == u'/' || Src.find(u':') != String::npos) return false;
  std::vector<String> parts;
  const String path = Folder + Src;
  size_t start = 0;
  // The bound is inclusive so that an empty part after a final slash is still seen. Folder "text/"
  // with "../img/./a.png" gives the parts "text", "..", "img", "." and "a.png", which leave
  // "img/a.png".
  while (start <= path.size()) {
    size_t end = path.find(u'/', start);
    if (end == String::npos) end = path.size();
    const String part = path.substr(start, end - start);
    if (part == u"..") {
      // No folder is left to go up from, so the path would leave the package.
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (part != u"." && !(part.empty() && end < path.size())) {
      // Empty parts inside the path, as from "a//b", are dropped; an empty last part is kept, so a
      // trailing slash survives the join.
      parts.push_back(part);
    }
    start = end + 1;
  }
  Out.clear();
  for (size_t i = 0; i < parts.size(); ++i) Out += (i ? u"/" : u"") + parts[i];
  return !Out.empty();
}

String EPUBFolderOf(const String& Name) {
  const size_t slash = Name.rfind(u'/');
  // The slash stays on, so callers can append a name directly: "oebps/content.opf" gives "oebps/",
  // and a name without a slash gives an empty folder.
  return slash == String::npos ? String() : Name.substr(0, slash + 1);
}

}  // namespace

TEPUBDocument::TEPUBDocument() = default;

TEPUBDocument::~TEPUBDocument() {
  FEntryIndex.reset();
  FManifestIds.reset();
}

// Finds an archive entry whatever the letter case of Name, because the index holds lower-cased
// names. Answers -1 for an unknown name and also before BuildEntryIndex has run.
Integer TEPUBDocument::EntryOf(const String& Name) const {
  TObject* o = nullptr;
  if (!FEntryIndex || !FEntryIndex->TryGetValue(LowerCase(Name), o)) return -1;
  return static_cast<TZipFileRec*>(o)->Index;
}

void TEPUBDocument::BuildEntryIndex() {
  const Integer n = FZip->FileCount();
  FEntryIndex = std::make_unique<THtObjectDictionary>(std::max(2 * n, 2), true, HtKeyField<&TZipFileRec::Name>);
  for (Integer i = 0; i < n; ++i) FEntryIndex->Add(LowerCase(FZip->FileName(i)), new TZipFileRec(LowerCase(FZip->FileName(i)), i));
}

String TEPUBDocument::ReadEntryText(const String& Name) {
  const Integer i = FZip->IndexOf(Name);
  if (i < 0) return String();
  TBytes b;
  FZip->Read(i, b);
  // Code page 65001 is UTF-8.
  return CodePageBytesToString(b, 65001, 0);
}

String TEPUBDocument::ExtractChapterText(const String& Name) {
  const Integer i = EntryOf(Name);
  if (i < 0) return String();
  TBytes b;
  FZip->Read(i, b);
  TBytesStream s(std::move(b));
  THtSAXXMLParser p(&s, heUTF8);
  TFastString text;
  p.ExtractText(text);
  return text.AsString();
}

void TEPUBDocument::AddOutput(const String& S) {
  // Charged before the text is added, with the length already written as the starting point.
  SpendOutput(FHTML->TotalLength(), Int64(S.size()));
  FHTML->Add(S);
}

const String& TEPUBDocument::ChapterOutput(THtXMLNode* SpineItem, bool Text) {
  static const String none;
  String href;
  if (!ChapterOf(SpineItem, href)) return none;
  // Chapters are kept by href, with HTML and plain text in separate maps, so a spine that names
  // one chapter repeatedly converts it once. The returned reference points into the map and must
  // be used before the map is cleared.
  auto [at, added] = FChapters[Text].try_emplace(href);
  if (!added) return at->second;
  if (Text) {
    at->second = ExtractChapterText(FPackageFolder + href);
  } else {
    const String html = ReadEntryText(FPackageFolder + href);
    if (!html.empty()) at->second = EmbedChapter(html, href);
  }
  return at->second;
}

const String& TEPUBDocument::PictureURL(Integer Entry) {
  // Kept by entry number, so different relative paths to the same picture share one encoded copy.
  auto [at, added] = FPictures.try_emplace(Entry);
  if (added) {
    TBytes b;
    FZip->Read(Entry, b);
    at->second = u"data:image/bitmap;base64," + BytesToBase64(b);
  }
  return at->second;
}

// Id is relative to the package folder, the form EmbedChapter writes after ImageURLPrefix. An
// unknown name, or a call before the archive is open, gives empty bytes.
TBytes TEPUBDocument::GetResource(const String& Id) {
  const Integer i = FZip ? EntryOf(FPackageFolder + Id) : -1;
  TBytes b;
  if (i >= 0) FZip->Read(i, b);
  return b;
}

bool TEPUBDocument::ChapterOf(THtXMLNode* SpineItem, String& Href) const {
  TObject* o = nullptr;
  // FManifestIds exists only once Parse has found both spine and manifest, so callers must have
  // checked for these first.
  if (!FManifestIds->TryGetValue(SpineItem->Attr(u"idref"), o)) return false;
  const Integer at = static_cast<TZipFileRec*>(o)->Index;
  if (at < 0 || at >= FManifest->Count()) return false;
  THtXMLNode* item = FManifest->Nodes(at);
  // Matches "application/xhtml+xml" as well as "text/html"; spine items of other types yield no
  // chapter.
  if (item->Attr(u"media-type").find(u"html") == String::npos) return false;
  Href = item->Attr(u"href");
  return true;
}

void TEPUBDocument::EmbedFonts(String& CSS) {
  TCSSStyleSheet sheet;
  sheet.Parse(CSS);
  bool changed = false;
  for (Integer s = 0; s < sheet.SectionCount(); ++s) {
    TCSSSection* rule = sheet.Section(s);
    if (!rule->FontFace) continue;
    for (TCSSValue& v : rule->Values) {
      if (v.Name != u"src") continue;
      if (v.Tokens.empty()) break;
      String name = v.Tokens[0].Name;
      while (name.compare(0, 3, u"../") == 0) name.erase(0, 3);
      // With leading "../" steps removed, the source is taken from the package folder:
      // "../fonts/a.ttf" under "oebps/" becomes "oebps/fonts/a.ttf".
      name = FPackageFolder + name;
      const Integer i = EntryOf(name);
      if (i < 0) break;
      TBytes data;
      FZip->Read(i, data);
      // The length test keeps size() - 5 from wrapping round on short names. Whatever does not end
      // in ".woff" goes through the conversion.
      if (!(name.size() >= 5 && name.compare(name.size() - 5, 5, u".woff") == 0)) {
        // Obfuscated or damaged fonts are common in books: their rule stays as written.
        try {
          data = TOTFFont::TTFtoWOFF(data, String());
        } catch (const Exception&) {
          break;
        }
      }
      String b64 = BytesToBase64(data);
      String clean;
      clean.reserve(b64.size());
      // Takes the CR LF pairs out of the base64 text, so "AB\r\nCD" becomes "ABCD" and the data
      // address stays in one piece.
      for (size_t k = 0; k < b64.size(); ++k)
        if (!(b64[k] == u'\r' && k + 1 < b64.size() && b64[k + 1] == u'\n')) clean.push_back(b64[k]);
        else ++k;
      // The value is rewritten as exactly five tokens: the address, then format ( 'woff' ).
      // Further sources are cut off, and tokens added by the resize get a type before the brackets
      // receive theirs.
      const size_t had = v.Tokens.size();
      v.Tokens.resize(5);
      for (size_t k = had; k < 5; ++k) v.Tokens[k].CType = ctUnknown;
      v.Tokens[0].Name = u"data:font/woff;base64," + clean;
      v.Tokens[1].Name = u"format";
      v.Tokens[2].CType = ctOpenBr;
      v.Tokens[2].Name = u"(";
      v.Tokens[3].Name = u"'woff'";
      v.Tokens[4].CType = ctCloseBr;
      v.Tokens[4].Name = u")";
      changed = true;
      break;
    }
  }
  // Without an embedded font the sheet keeps its original text instead of being written anew by
  // the parser.
  if (changed) CSS = sheet.AsString();
}

String TEPUBDocument::EmbedChapter(const String& Html, const String& Href) {
  THtmlNode root;
  root.Parse(Html);
  // A book's chapters keep their structure, text, pictures and styles, and lose
  // what could run in the panel or a browser.
  DisarmHTML(&root);
  // The whole chapter, its head's styles with it.
  if (!ImagesEnabled) return root.InnerHTML();
  THtmlNode* body = root.FindNode(u"body");
  if (!body) return String();
  const String folder = EPUBFolderOf(Href);
  // Gathered before any attribute changes, each node with the attribute that holds its address:
  // src for img, xlink:href for image.
  std::vector<std::pair<THtNode*, const char16_t*>> pictures;
  for (const auto& [query, attr] : {std::pair{u"//img", u"src"}, std::pair{u"//image", u"xlink:href"}}) {
    std::vector<THtNode*> found;
    body->XPath(String(query), [&](THtNode* n, bool&) { found.push_back(n); });
    for (THtNode* n : found) pictures.emplace_back(n, attr);
  }
  // A picture shown many times is written each time: its copies count against
  // the output budget before they are made.
  Int64 embedded = FHTML->TotalLength();
  for (const auto& [n, attr] : pictures) {
    // "./" and "../" resolve against the chapter's folder; sources that name no
    // entry of the book (external, data, missing) stay as written.
    String joined;
    if (!EPUBJoinSource(folder, n->Attr(attr), joined)) continue;
    if (EmbedImages) {
      const Integer i = EntryOf(FPackageFolder + joined);
      if (i < 0) continue;
      const String& url = PictureURL(i);
      SpendOutput(embedded, Int64(url.size()));
      // FHTML does not grow during this loop, so the running sum stands in for it: three copies of
      // a 1000-character address are charged at the starting length, then 1000 and 2000 above it.
      embedded += Int64(url.size());
      n->SetAttr(attr, url);
    } else {
      n->SetAttr(u"loading", u"lazy");
      // The address leaves out the package folder, which GetResource puts back in front.
      n->SetAttr(attr, ImageURLPrefix + joined);
    }
  }
  return body->InnerHTML() + u"<p>&nbsp;</p>";
}

void TEPUBDocument::Parse() {
  TOODocument::Parse();
  // Must come before the first EntryOf call, which finds nothing without the index.
  BuildEntryIndex();
  // Used when the book has no container.xml or that names no rootfile.
  String opf = u"oebps/content.opf";
  if (const Integer c = EntryOf(u"meta-inf/container.xml"); c >= 0) {
    auto container = ReadPart(c);
    if (THtXMLNode* root = container->NodebyName(u"rootfiles/rootfile")) opf = root->Attr(u"full-path");
  }
  // Manifest hrefs are relative to this folder, so it is prefixed to each before an entry is
  // looked up.
  FPackageFolder = EPUBFolderOf(opf);
  const Integer p = EntryOf(opf);
  if (p < 0) return;
  FMainPart = ReadPart(p);
  FSpine = FMainPart->NodebyName(u"spine");
  FManifest = FMainPart->NodebyName(u"manifest");
  if (!FSpine || !FManifest) return;

  if (THtXMLNode* meta = FMainPart->NodebyName(u"opf:metadata"))
    for (Integer i = 0; i < meta->Count(); ++i) {
      THtXMLNode* m = meta->Nodes(i);
      // Several creators are joined, each followed by a space, while a later title replaces an
      // earlier one.
      if (m->Tag() == u"dc:creator") Author += m->TextContent() + u" ";
      else if (m->Tag() == u"dc:title") Title = m->TextContent();
    }

  FManifestIds = std::make_unique<THtObjectDictionary>(std::max(2 * FManifest->Count(), 2), true,
                                                      HtKeyField<&TZipFileRec::Name>);
  for (Integer i = 0; i < FManifest->Count(); ++i) {
    const String& id = FManifest->Nodes(i)->Attr(u"id");
    // Here the record's Index is the item's position in the manifest, not an archive entry as in
    // FEntryIndex.
    FManifestIds->Add(id, new TZipFileRec(id, i));
  }

  if (!TextOnly) {
    FHTML->Add(u"<style> .docbody {margin: 10px 20px}");
    // A style sheet the manifest lists again is read once, and written again
    // within the output budget.
    std::unordered_map<String, String> sheets;
    for (Integer i = 0; i < FManifest->Count(); ++i) {
      THtXMLNode* item = FManifest->Nodes(i);
      if (item->Attr(u"media-type") != u"text/css") continue;
      auto [css, added] = sheets.try_emplace(item->Attr(u"href"));
      if (added) {
        css->second = ReadEntryText(FPackageFolder + css->first);
        if (FontLoading) EmbedFonts(css->second);
        // Must be the last change to the sheet: EmbedFonts may write the CSS anew, and the
        // escaping has to cover that final text.
        css->second = StyleElementText(css->second);
      }
      AddOutput(css->second);
    }
    FHTML->Add(u"</style><div class=\"part docbody\">");
  }
  for (Integer i = 0; i < FSpine->Count(); ++i) AddOutput(ChapterOutput(FSpine->Nodes(i), TextOnly));
  // The chapters now stand in FHTML, so the cached copies and encoded pictures can be let go.
  FChapters[TextOnly].clear();
  FPictures.clear();
  if (!TextOnly) FHTML->Add(u"</div>");
}

String TEPUBDocument::GetText(const THtTextCallback& OnText) {
  // Output already made is returned as it stands; the spine is walked only while FHTML is still
  // empty.
  if (FHTML->TotalLength() == 0 && FSpine && FManifest) {
    for (Integer i = 0; i < FSpine->Count(); ++i) {
      String href;
      if (!ChapterOf(FSpine->Nodes(i), href)) continue;
      AddOutput(ChapterOutput(FSpine->Nodes(i), true));
      // The callback sees all text gathered so far after each chapter. When it answers false the
      // walk stops and the caller gets an empty string, not the part already read.
      if (OnText && !OnText(this, *FHTML)) return String();
    }
    FChapters[true].clear();
  }
  return FHTML->AsString();
}
