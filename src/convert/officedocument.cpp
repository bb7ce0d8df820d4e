/*
 * Holds what the document readers share: loading, text and HTML output, and small helpers. Each
 * Load method releases the old source, sets FSource with its ownership flag and size, and then
 * calls Parse, so options that affect parsing must be set beforehand. The output methods combine
 * GetHTML with GetCSS as a fragment, a complete page, a stream or a picture. The class-reference
 * methods create a document, load it, return the result and destroy it.
 */
#include "convert/officedocument.h"

#include <cmath>

#include "convert/activecontent.h"
#include "convert/cdfcontainer.h"
#include "convert/pictimage.h"
#include "convert/officetext.h"
#include "core/htmlnode.h"
#include "core/serialize.h"
#include "rtl/fileutils.h"

VM_IMPLEMENT_CLASS(EHtOfficeException)
VM_IMPLEMENT_CLASS(EHtOfficeFileEncrypted)
VM_IMPLEMENT_CLASS(TOfficeObject)
VM_IMPLEMENT_CLASS(THtOfficeDocument)
VM_IMPLEMENT_CLASS(THtPageHeaderFooter)
VM_IMPLEMENT_CLASS(THtHeaderFooterList)

TOfficeText TOfficeObject::GetOfficeText(Integer Index) { return TOfficeText(); }

// Builds the full HTML, parses it into a node tree and takes the tree's inner text, so the cost is
// that of a complete conversion.
String TOfficeObject::GetText(const THtTextCallback& OnText) {
  std::unique_ptr<THtmlNode> node(new THtmlNode());
  node->Parse(GetHTML());
  return node->GetInnerText();
}

// A checked downcast: an object of another class raises an exception, so callers need no null
// test.
THtOfficeDocument* TOfficeObject::GetDocument() {
  if (!Is<THtOfficeDocument>()) throw EInvalidCast(u"Invalid class typecast");
  return static_cast<THtOfficeDocument*>(this);
}

THtPageHeaderFooter* THtPageHeaderFooterClass::Create(THtOfficeDocument* ADocument) const {
  throw EAbstractError(u"Abstract error");
}

THtOfficeDocument::THtOfficeDocument() : FHTML(new TFastString(65535)) {}

THtOfficeDocument::~THtOfficeDocument() { ReleaseSource(); }

// Deletes the stream only if this object created it. The flag describes the current FSource, so
// this has to run before a Load method changes it. Clearing the pointer makes a second call
// harmless, also when opening the next source throws.
void THtOfficeDocument::ReleaseSource() {
  if (!FSourceIsExternal) delete FSource;
  FSource = nullptr;
}

// Text needs no pictures or font rules, so these options are off while the HTML is built.
String THtOfficeDocument::GetText(const THtTextCallback& OnText) {
  bool images = GetImagesEnabled(), embed = EmbedImages, fontCSS = FontCSS;
  SetImagesEnabled(false);
  EmbedImages = false;
  FontCSS = false;
  // The destructor puts the caller's settings back on return and also when the conversion throws.
  struct TRestore {
    THtOfficeDocument* D;
    bool Images, Embed, FontCSS;
    ~TRestore() {
      D->SetImagesEnabled(Images);
      D->EmbedImages = Embed;
      D->FontCSS = FontCSS;
    }
  } restore{this, images, embed, fontCSS};
  return TOfficeObject::GetText(OnText);
}

void OfficeOutputTooLarge(Int64 MaxChars) {
  // Characters are turned into bytes and then megabytes: a limit of 268435456 two-byte characters
  // is reported as 512 MB. The 64-bit product keeps large limits from overflowing.
  throw EHtOfficeException(u"Document is too large: its output passes %d MB", {(MaxChars * Int64(sizeof(Char))) >> 20});
}

TOfficeObject* THtOfficeDocument::GetPart(Integer Index) {
  throw EHtOfficeException(u"%s do not support parts", {ClassName()});
}

// The names are set before Parse runs, so they are available to it. They stay changed even if the
// file cannot be opened.
void THtOfficeDocument::LoadFromFile(const String& AFileName) {
  FileName = AFileName;
  ShortFileName = ExtractFileName(AFileName);
  ReleaseSource();
  FSource = new TFileStream(AFileName, fmOpenRead | fmShareDenyNone);
  FSourceIsExternal = false;
  FSourceSize = FSource->Size();
  Parse();
}

// FileName and ShortFileName are left as they were.
void THtOfficeDocument::LoadFromBytes(const TBytes& ABytes) {
  ReleaseSource();
  FSource = new TBytesStream(ABytes);
  FSourceIsExternal = false;
  FSourceSize = FSource->Size();
  Parse();
}

// The stream remains the caller's and is not deleted here. FSource keeps pointing at it after the
// call, so it must live as long as the document may read from it.
void THtOfficeDocument::LoadFromStream(TStream* AStream) {
  ReleaseSource();
  FSource = AStream;
  FSourceIsExternal = true;
  FSourceSize = AStream->Size();
  Parse();
}

// The class is checked before the cast, and an object of the wrong kind is deleted before
// throwing. The password handler is set here so that it is in place when a Load method calls
// Parse.
std::unique_ptr<THtOfficeDocument> THtOfficeDocumentClass::Make(const THtPasswordEvent& OnPassword) const {
  TObject* o = CreateObject();
  if (!o->Is<THtOfficeDocument>()) {
    delete o;
    throw EInvalidCast(u"Invalid class typecast");
  }
  std::unique_ptr<THtOfficeDocument> d(static_cast<THtOfficeDocument*>(o));
  d->OnPassword = OnPassword;
  return d;
}

String THtOfficeDocumentClass::FiletoHTML(const String& AFileName, const THtPasswordEvent& OnPassword) const {
  std::unique_ptr<THtOfficeDocument> d = Make(OnPassword);
  d->LoadFromFile(AFileName);
  return d->GetStyledHTML();
}

String THtOfficeDocumentClass::StreamtoHTML(TStream* AStream, const THtPasswordEvent& OnPassword) const {
  std::unique_ptr<THtOfficeDocument> d = Make(OnPassword);
  d->LoadFromStream(AStream);
  return d->GetStyledHTML();
}

String THtOfficeDocumentClass::StreamtoText(TStream* AStream, const THtPasswordEvent& OnPassword,
                                            const THtTextCallback& OnText) const {
  std::unique_ptr<THtOfficeDocument> d = Make(OnPassword);
  // These settings come before loading, because loading already parses. Images and fonts are
  // switched off separately for readers without a text-only mode.
  if (d->SupportsTextOnly()) d->SetTextOnly(true);
  d->SetImagesEnabled(false);
  d->FontLoading = false;
  d->LoadFromStream(AStream);
  return d->GetText(OnText);
}

// Without an image converter, Data and Ext stay as they are.
void THtOfficeDocument::MakeTransparent(TBytes& Data, String& Ext, Integer TransparentColor) {
  if (IPtr<IHtImageConverter> c = THtDocumentConverter::ImageConverter())
    c->MakeTransparent(this, Data, Ext, Cardinal(TransparentColor));
}

namespace {

// A document's CSS holds names and texts from the document (fonts, styles, a
// book's style sheets): none of them may end the style element early.
String StyleElement(const String& CSS) { return u"<style>" + StyleElementText(CSS) + u"</style>"; }

}  // namespace

// A document with parts is drawn from its first part alone, with the document's CSS in front.
// Without a converter the result is false and PNG is not touched; otherwise it is emptied first.
bool THtOfficeDocument::RenderToPNG(TBytes& PNG, Integer MaxWidth, Integer MaxHeight) {
  IPtr<IHtImageConverter> c = THtDocumentConverter::ImageConverter();
  if (!c) return false;
  const String html = GetPartCount() > 0 ? StyleElement(GetCSS()) + GetPart(0)->GetHTML() : GetStyledHTML();
  PNG.clear();
  return c->HTMLtoPNG(this, html, 0, MaxWidth, MaxHeight, PNG);
}

bool ResourceIndex(const String& Text, Integer& Index) {
  // Nine digits at most keep the value below 1000000000, within a signed 32-bit integer. "12" goes
  // through 1 to 12. On false Index may hold a partial value, so it counts only on true.
  if (Text.empty() || Text.size() > 9) return false;
  Index = 0;
  for (Char c : Text) {
    if (c < '0' || c > '9') return false;
    Index = Index * 10 + (c - '0');
  }
  return true;
}

// An Id that is not a plain number and an index without a picture both give empty data, not an
// exception.
TBytes THtOfficeDocument::GetResource(const String& Id) {
  Integer i = 0;
  const TOfficeArtPicture* p = ResourceIndex(Id, i) ? GetPicture(i) : nullptr;
  return p ? p->Data : TBytes();
}

String THtOfficeDocument::GetStyledHTML() {
  // The declarators are evaluated left to right, so GetHTML has finished before GetCSS is called.
  String html = GetHTML(), css = GetCSS();
  if (css.empty()) return html;
  return StyleElement(css) + html;
}

namespace {

// Whether the text at At starts the tag Name (any case) followed by a blank, '>'
// or '/'.
bool OfficeTagAt(const String& S, size_t At, StringView Name) {
  // Demands one character beyond the name, which makes the read of next valid. That character
  // tells "head" from "header". Name has to be given in lower case, as only the text is folded.
  if (At + Name.size() >= S.size()) return false;
  for (size_t i = 0; i < Name.size(); ++i)
    if (Char c = S[At + i]; (c >= 'A' && c <= 'Z' ? Char(c + 32) : c) != Name[i]) return false;
  const Char next = S[At + Name.size()];
  return next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n' || next == '\r';
}

// A document's HTML as the body of a page of its own: a reader that hands on a
// whole page (an HTML file, a message's HTML body) brings its own doctype, html,
// head and body tags, which a page may not nest. They go (the body's become a
// div's, so its attributes stay); the head's style and title elements stay where
// they are, which a body may hold. Comments, scripts and style sheets are copied
// as they stand.
String UnnestedPageBody(const String& S) {
  String r;
  r.reserve(S.size());
  size_t i = 0;
  // Copies through the end mark, or the whole rest if the mark is missing, and moves i behind it.
  auto skipPast = [&](StringView End) {
    const size_t at = S.find(End, i);
    const size_t stop = at == String::npos ? S.size() : at + End.size();
    r.append(S, i, stop - i);
    i = stop;
  };
  while (i < S.size()) {
    if (S[i] != '<') {
      r.push_back(S[i++]);
      continue;
    }
    if (S.compare(i, 4, u"<!--") == 0) {
      skipPast(u"-->");
    } else if (OfficeTagAt(S, i + 1, u"script") || OfficeTagAt(S, i + 1, u"style")) {
      const bool script = OfficeTagAt(S, i + 1, u"script");
      // The end tag in any case: find it on a lower-case copy of the rest.
      String rest = S.substr(i);
      // Only ASCII letters change, one for one, so an offset found in the copy is valid in S too.
      for (Char& c : rest)
        if (c >= 'A' && c <= 'Z') c = Char(c + 32);
      const size_t end = rest.find(script ? u"</script" : u"</style");
      const size_t stop = end == String::npos ? S.size() : i + end;
      r.append(S, i, stop - i);
      i = stop;
      if (i < S.size()) r.push_back(S[i++]);
    } else if (OfficeTagAt(S, i + 1, u"!doctype") || OfficeTagAt(S, i + 1, u"html") ||
               OfficeTagAt(S, i + 1, u"/html") || OfficeTagAt(S, i + 1, u"head") ||
               OfficeTagAt(S, i + 1, u"/head")) {
      // Only the tag itself goes; what stands between the opening and closing tags is still
      // copied. A tag without ">" drops the rest of the text.
      const size_t end = S.find('>', i);
      i = end == String::npos ? S.size() : end + 1;
    } else if (OfficeTagAt(S, i + 1, u"body") || OfficeTagAt(S, i + 1, u"/body")) {
      const bool closing = S[i + 1] == '/';
      // Replaces just the bracket and name, 5 characters or 6 with the slash. Attributes and the
      // final ">" are copied by the following passes, so body class="a" becomes div class="a".
      r += closing ? u"</div" : u"<div";
      i += closing ? 6 : 5;
    } else {
      r.push_back(S[i++]);
    }
  }
  return r;
}

}  // namespace

String THtOfficeDocument::GetStandaloneHTML() {
  // The HTML first: some readers make their style sheet while writing it.
  const String html = UnnestedPageBody(GetHTML());
  return u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">" +
         (Title.empty() ? String() : u"<title>" + EncodeHTMLText(Title) + u"</title>") + u"\n<style>\n" +
         StyleElementText(GetCSS()) + u"\n</style></head><body>\n" + html + u"\n</body></html>\n";
}

// Writes the style block as 16-bit units, low byte first on any machine: "A" becomes the bytes
// 0x41 and 0x00. The body comes from FHTML as it stands; GetHTML is not called.
void THtOfficeDocument::SaveToStream(TStream* AStream) {
  String css = GetCSS();
  if (!css.empty()) {
    const String block = StyleElement(css);
    TBytes b(block.size() * 2);
    for (size_t i = 0; i < block.size(); ++i) {
      b[2 * i] = Byte(block[i]);
      b[2 * i + 1] = Byte(block[i] >> 8);
    }
    AStream->WriteBuffer(b);
  }
  if (FHTML) FHTML->SavetoStream(AStream);
}

void THtOfficeDocument::SaveToFile(const String& AFileName) {
  TFileStream f(AFileName, fmCreate);
  SaveToStream(&f);
}

// Switching on also turns off images and font loading; switching off does not turn them on again.
void THtOfficeDocument::SetTextOnly(bool Value) {
  TextOnly = Value;
  if (Value) {
    ImagesEnabled = false;
    FontLoading = false;
  }
}

String THtOfficeDocument::GetPageSizeCSS(Single AWidth, Single AHeight) {
  static const struct {
    const Char* Name;
    int W, H;
  } kPapers[] = {{u"A5", 148, 210},     {u"A4", 210, 297},     {u"A3", 297, 420},    {u"A2", 420, 594},
                 {u"B5", 176, 250},     {u"B4", 250, 353},     {u"letter", 216, 279}, {u"legal", 216, 356},
                 {u"ledger", 279, 432}, {u"9x11", 229, 279},   {u"10x11", 254, 279}, {u"folio", 216, 330},
                 {u"executive", 184, 267}};
  // Millimetres to whole pixels at 96 per inch: A4 becomes 794 by 1123. With the tolerance of 2, a
  // page of 795 by 1121 is still "A4 portrait", and swapped sides give landscape.
  auto px = [](int mm) { return std::nearbyint(mm / 25.4 * 96); };
  auto near = [](double a, double b) { return std::fabs(a - b) <= 2; };
  for (auto& p : kPapers) {
    double w = px(p.W), h = px(p.H);
    if (near(AWidth, w) && near(AHeight, h)) return String(p.Name) + u" portrait";
    if (near(AWidth, h) && near(AHeight, w)) return String(p.Name) + u" landscape";
  }
  // No paper fits: the size is given in whole pixels, width first, such as "500px 700px".
  return IntToStr(Int64(std::nearbyint(AWidth))) + u"px " + IntToStr(Int64(std::nearbyint(AHeight))) + u"px";
}

// Turns the preview stored in an embedded object into SVG. An absent stream, data that ends within
// the header and an unhandled format all give an empty string.
String THtOfficeDocument::GetOLEPreview(TStream* AStream, Cardinal ASize, Integer AWidth, Integer AHeight,
                                        const String& AStyle) {
  TCDFContainer container(AStream);
  const Integer i = container.IndexOf(String(1, Char(2)) + u"OlePres000");
  if (i < 0) return String();
  std::unique_ptr<TBytesStream> pres = container.GetStreamByIndex(i);
  const TBytes& b = pres->Bytes();
  size_t p = 0;
  bool ok = true;
  // Reads four bytes, lowest first. On a shortfall it moves p to the end, so later reads fail as
  // well and the one test of ok after the header covers them all. p does not pass b.size().
  auto word = [&]() -> Cardinal {
    if (p > b.size() || b.size() - p < 4) {
      ok = false;
      p = b.size();
      return 0;
    }
    const Cardinal v = Cardinal(b[p]) | Cardinal(b[p + 1]) << 8 | Cardinal(b[p + 2]) << 16 | Cardinal(b[p + 3]) << 24;
    p += 4;
    return v;
  };
  Cardinal format = word();
  // Either of the two highest values is only a prefix, and the format follows in the next word.
  if (format >= 0xFFFFFFFE) format = word();
  const Cardinal device = word();
  // The length includes its own four bytes, so 20 skips 16 more and 4 or less skips none. The skip
  // is limited to the bytes left.
  if (device > 4) p += std::min<size_t>(device - 4, b.size() - p);
  p += std::min<size_t>(16, b.size() - p);
  word();
  word();
  const Cardinal size = word();
  if (!ok) return String();
  // The stated size is cut to what remains: 1000 with 200 bytes left copies 200.
  TBytes data(b.begin() + p, b.begin() + p + std::min<size_t>(size, b.size() - p));
  if (format == 3 || format == 14) {
    IPtr<IHtImageConverter> c = THtDocumentConverter::ImageConverter();
    // Without a converter these formats have no preview; the branch below does not need one.
    return c ? c->EMFtoSVG(this, data, AWidth, AHeight, AStyle, !ImagesEnabled) : String();
  }
  if (format == 0x50494354)
    return TPictImage::PICTtoSVG(data, TRectF{0, 0, Single(AWidth), Single(AHeight)}, AStyle, !ImagesEnabled);
  return String();
}
