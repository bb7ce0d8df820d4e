/*
 * Reads a binary presentation from its compound container and writes its slides as HTML or plain
 * text. Parse follows the chain of edits to map persist ids to stream offsets, walks the document
 * record for fonts, pictures, embedded objects and the lists of masters and slides, and then loads
 * the masters before the slides that link to them. The record readers share one main stream and
 * its position, so each loop works out a child's end first and moves there afterwards, however
 * much was read. TextInfo is shared too and is refilled or cleared between slides. WriteShapes
 * fixes the drawing order for both kinds of output.
 */
#include "slides/pptdocument.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "convert/cdfcontainer.h"
#include "convert/officeutils.h"
#include "core/htzip.h"
#include "core/serialize.h"

VM_IMPLEMENT_CLASS(TPowerPointSlide)
VM_IMPLEMENT_CLASS(TPowerPointDocument)

namespace {

const char16_t kPPTUnit[] = u"Source\\office\\source\\htoffice";
// Master chains and group nesting are followed no deeper than this.
constexpr int kPPTMaxDepth = 32;
// An embedded object's storage is inflated to at most this, and to at most this
// many times its compressed size (zlib cannot do better).
constexpr Cardinal kPPTMaxOleSize = Cardinal(64) << 20;
constexpr Cardinal kPPTMaxOleRatio = 1032;

// Reads at the current position and moves past it. Parse also calls it just to step over fields it
// does not need.
Cardinal PPTRead32(TStream* AStream) {
  Cardinal v = 0;
  AStream->ReadData(v);
  return v;
}

Word PPTReadWord(TStream* AStream) {
  Word v = 0;
  AStream->ReadData(v);
  return v;
}

[[noreturn]] void PPTEncrypted() { throw EHtOfficeFileEncrypted(u"File is encrypted"); }

// A child record's end inside its container.
Int64 PPTChildEnd(TStream* AStream, const TOfficeArtRecordHeader& AHeader, Int64 AEnd) {
  // The end is counted from the stream's position, so this must be called right after the header
  // is read and before any of the body is.
  return OfficeArtRecordEnd(AHeader, AStream->Position(), AEnd);
}

}  // namespace

// ---- slides ------------------------------------------------------------------

TPowerPointSlide::TPowerPointSlide(TPowerPointDocument* ADocument) : Document(ADocument) {}

bool TPowerPointSlide::GetImagesEnabled() { return Document->GetImagesEnabled(); }

String TPowerPointSlide::GetFontName(Integer AIndex) { return Document->GetFontName(AIndex); }

// The top byte of AColor selects a colour: below 8 it is an index into the scheme of the nearest
// slide or master that has one. For example, 0x04000000 gives ColorScheme[4] made opaque. A top
// byte of 0xFE marks a literal colour and anything else from 8 up is returned unchanged. -1 stands
// for entry 0, but only if a scheme is found. The depth limit ends a chain of masters that loops.
Integer TPowerPointSlide::GetColor(Integer AColor) {
  const TPowerPointSlide* s = this;
  for (int depth = 0; s && depth < kPPTMaxDepth; ++depth, s = s->Master) {
    if (s->HasColorScheme && (Cardinal(AColor) >> 24) != 0xFE) {
      if (AColor == -1) AColor = 0;
      const Cardinal index = Cardinal(AColor) >> 24;
      return index < 8 ? Integer(s->ColorScheme[index] | 0xFF000000u) : AColor;
    }
  }
  return AColor;
}

TOfficeArtPicture* TPowerPointSlide::GetPicture(Integer AIndex) { return Document->GetPicture(AIndex); }

// An index outside the slide's texts gives an empty text rather than an error.
TOfficeText TPowerPointSlide::GetOfficeText(Integer AIndex) {
  if (AIndex < 0 || AIndex >= Integer(Texts.size())) return TOfficeText();
  return Texts[size_t(AIndex)];
}

// Goes from object id to persist id to stream offset, then unpacks the storage found there and has
// the document make the preview. Every failure gives an empty string. This moves the shared main
// stream without putting it back, so it must not be called in the middle of a record walk.
String TPowerPointSlide::GetOLEObjectHTML(Integer AObjectId, Integer, Integer) {
  const auto& objects = Document->OleObjects;
  const auto it = std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.ObjectId == AObjectId; });
  Cardinal offset = 0;
  if (it == objects.end() || !Document->FindPersistEntry(it->PersistId, offset)) return String();
  TStream* s = Document->MainStream();
  s->SetPosition(offset);
  TOfficeArtRecordHeader h;
  // Only instance 1 is handled, whose body is a four-byte unpacked size followed by the packed
  // data. That is why the record must hold at least 4 bytes.
  if (!ReadOfficeArtHeader(s, h) || h.Instance() != 1 || h.RecLen < 4) return String();
  const Cardinal size = PPTRead32(s);
  // Held to what the stream really has left, so a false record length cannot inflate the limit
  // below. With 100 packed bytes, a stored size of up to 103200 is accepted.
  const Int64 packed = std::min<Int64>(h.RecLen - 4, s->Size() - s->Position());
  // The stored size is the file's word: a preview that claims more than its bytes
  // can hold is not made.
  if (packed <= 0 || size == 0 || size > kPPTMaxOleSize || Int64(size) > packed * kPPTMaxOleRatio) return String();
  TBytes src(size_t(packed), 0);
  s->Read(src.data(), Integer(packed));
  TBytes storage(size);
  try {
    TDefZipImplementation().Decompress(src, storage);
    TBytesStream ole(std::move(storage));
    return Document->GetOLEPreview(&ole, 0, 0, 0, String());
  } catch (const Exception&) {
    // A damaged object loses its preview, not the slide.
    return String();
  }
}

void TPowerPointSlide::MakeTransparent(TBytes& AData, String& AExt, Integer ATransparentColor) {
  Document->MakeTransparent(AData, AExt, ATransparentColor);
}

THtOfficeDocument* TPowerPointSlide::GetDocument() { return Document; }

bool TPowerPointSlide::HasShapeReplacing(Integer AShapeId) const {
  // WriteShapes needs the same answer for every master shape and gathers the ids into a set
  // instead of calling this scan each time.
  for (Integer i = 0; i < Shapes.Count(); ++i)
    if (Shapes.Shapes(i)->GetMasterShapeId() == AShapeId) return true;
  return false;
}

String TPowerPointSlide::GetHTML() {
  // The div is position:relative because WriteShapes hands each shape an absolute position, which
  // is then counted from the slide's corner.
  TFastString out(0x20000);
  out.Add(u"<div class=\"slide part\" slide-id=\"")
      .AddInt(SlideId)
      .Add(u"\" style=\"position:relative;width:")
      .AddInt(Document->SlideWidth())
      .Add(u"px;height:")
      .AddInt(Document->SlideHeight())
      .Add(u"px;\">");
  WriteShapes([&](TOfficeArtShape* AShape, const String& AStyle) { out.Add(AShape->AsHTML(this, AStyle)); });
  out.Add(u"</div>");
  return out.AsString();
}

void TPowerPointSlide::GetInnerText(TInnerTextWriter& AOut) {
  // The same element and the same walk as GetHTML, so that the text comes out in the order of the
  // HTML. The styles are of no use here.
  AOut.Open(u"div");
  WriteShapes([&](TOfficeArtShape* AShape, const String&) { AShape->AsInnerText(this, AOut); });
  AOut.Close();
}

namespace {

// Placeholder kinds of the master's field placeholders.
constexpr Byte kPPTMasterDate = 7, kPPTMasterSlideNumber = 8, kPPTMasterFooter = 9;

// A shared master shape written with a text of the slide's: its own text, runs
// and fields come back when this ends.
class TPPTSlideText {
 public:
  // Only copies. The shape keeps its content until the caller changes it, so this guard has to be
  // made before the first change.
  explicit TPPTSlideText(TOfficeArtShape* AShape)
      : S(AShape),
        Text(AShape->Text),
        Paragraphs(AShape->ParagraphRuns),
        Characters(AShape->CharacterRuns),
        Levels(AShape->MasterTextRuns),
        Fields(AShape->SlideNumberFields) {}
  // Runs when the writer throws as well. Otherwise one slide's text would stay in the master's
  // shape and show up on the following slides.
  ~TPPTSlideText() {
    std::swap(S->Text, Text);
    std::swap(S->ParagraphRuns, Paragraphs);
    std::swap(S->CharacterRuns, Characters);
    std::swap(S->MasterTextRuns, Levels);
    std::swap(S->SlideNumberFields, Fields);
  }
  TPPTSlideText(const TPPTSlideText&) = delete;
  TPPTSlideText& operator=(const TPPTSlideText&) = delete;

 private:
  // Not owned, and must outlive the guard.
  TOfficeArtShape* S;
  String Text;
  TOfficeTextRuns Paragraphs, Characters;
  std::vector<TOfficeArtMasterTextRun> Levels;
  std::vector<Integer> Fields;
};

// The shape with AText in place of its own: the last runs reach to the new
// text's end.
void PPTWriteWithText(TOfficeArtShape* AShape, const String& AText, const std::function<void()>& AWrite) {
  // Must come before the assignment, or the slide's text would be kept as the shape's own. AWrite
  // has to finish its work during the call, because the old text is back as soon as this returns.
  TPPTSlideText kept(AShape);
  AShape->Text = AText;
  const Integer length = Integer(AShape->Text.size());
  // Run positions count from 1. With the text "12" and a last run starting at 1, the length
  // becomes 2 - 1 + 1 = 2. A last run that starts past the new end is left alone, which is the
  // case for every run when the text is empty.
  for (TOfficeTextRuns* runs : {&AShape->ParagraphRuns, &AShape->CharacterRuns})
    if (!runs->empty() && runs->back().Start <= length) runs->back().Length = length - runs->back().Start + 1;
  AWrite();
}

// The shape with the slide's number in its slide-number fields.
void PPTWriteWithNumber(TOfficeArtShape* AShape, Integer ANumber, const std::function<void()>& AWrite) {
  // ShowSlideNumber changes the shape itself. Restoring it afterwards lets the next slide fill in
  // its own number.
  TPPTSlideText kept(AShape);
  AShape->ShowSlideNumber(IntToStr(ANumber));
  AWrite();
}

}  // namespace

// AFormat picks one of 13 forms, 0 to 12, and any other value falls back to form 0. In these
// patterns nn is minutes, while mm and longer are the month.
String PPTDateFieldText(Integer AFormat, TDateTime AMoment) {
  static const Char* const kForms[] = {
      u"m/d/yyyy",           u"dddd, mmmm dd, yyyy",        u"dd mmmm yyyy",
      u"mmmm dd, yyyy",      u"dd-mmm-yy",                  u"mmmm yy",
      u"mmm-yy",             u"m/d/yyyy h:nn AM/PM",        u"m/d/yyyy h:nn:ss AM/PM",
      u"h:nn",               u"h:nn:ss",                    u"h:nn AM/PM",
      u"h:nn:ss AM/PM"};
  // The separators are fixed so that the slashes and colons in the forms come out as written,
  // whatever the program's settings are. Built once, on first use.
  static const TFormatSettings kSettings = [] {
    TFormatSettings fs;
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    return fs;
  }();
  const Integer form = AFormat >= 0 && AFormat < Integer(std::size(kForms)) ? AFormat : 0;
  return FormatDateTime(kForms[form], AMoment, kSettings);
}

// Calls AWrite from the bottom layer to the top: the master's backgrounds, the slide's
// backgrounds, the master's other shapes and last the slide's other shapes. Shapes are placed
// absolutely, so the order of the calls decides what covers what. Without a master only the
// slide's two layers remain.
void TPowerPointSlide::WriteShapes(const std::function<void(TOfficeArtShape*, const String&)>& AWrite) {
  auto own = [&](bool ABackground) {
    for (Integer i = 0; i < Shapes.Count(); ++i) {
      TOfficeArtShape* s = Shapes.Shapes(i);
      if (s->IsBackground() == ABackground) AWrite(s, u"position:absolute;");
    }
  };
  // Backgrounds lie beneath every shape, the master's too: the slide's own
  // background comes before the master's shapes.
  if (Master) {
    // Ids of the master shapes that a shape of this slide stands in for; these are not written
    // from the master. An id of 0 means the shape has no counterpart there.
    std::unordered_set<Integer> replaced;
    for (Integer i = 0; i < Shapes.Count(); ++i)
      if (const Integer id = Shapes.Shapes(i)->GetMasterShapeId()) replaced.insert(id);
    const String masterStyle = u"position:absolute;master:true;";
    TOfficeArtShapes& ms = Master->Shapes;
    for (Integer i = ms.Count() - 1; i >= 0; --i) {
      TOfficeArtShape* m = ms.Shapes(i);
      if (!replaced.count(m->ShapeId) && m->IsBackground() && !m->IsHidden()) AWrite(m, masterStyle);
    }
    own(true);
    // One set is used whole: when the slide has a record of its own, nothing is filled in from the
    // document's.
    const TPPTHeadersFooters& hf = HeadersFooters.Found ? HeadersFooters : Document->SlideHeadersFooters;
    for (Integer i = 0; i < ms.Count(); ++i) {
      TOfficeArtShape* m = ms.Shapes(i);
      if (replaced.count(m->ShapeId) || m->IsBackground() || m->IsHidden()) continue;
      // The master's own texts (shapes that are no placeholders) show on the
      // slide. A placeholder's sample text is the master's, never the slide's,
      // but the date, number and footer placeholders show the slide's fields;
      // so does a text of one such field alone.
      const Byte kind = m->PlaceholderType != 0 ? m->PlaceholderType : m->FieldKind;
      // This branch is the master's own content, written as it stands, except that slide-number
      // fields inside it get this slide's number.
      if ((m->IsUserDrawn() || m->PlaceholderType == 0) && m->FieldKind == 0) {
        if (m->SlideNumberFields.empty())
          AWrite(m, masterStyle);
        else
          PPTWriteWithNumber(m, SlideNumber, [&] { AWrite(m, masterStyle); });
        continue;
      }
      // Stays empty for a field that is switched off and for other placeholders such as titles.
      // The shape is still written then, just without the master's sample text.
      String field;
      // Bit 0x1 shows the date, and then 0x4 (a fixed text) wins over 0x2 (the current date). Bit
      // 0x8 shows the slide number and 0x20 the footer. Flags of 0x2B, for example, give today's
      // date, the number and the footer.
      if (kind == kPPTMasterDate && (hf.Flags & 0x1)) {
        if (hf.Flags & 0x4) field = hf.UserDate;
        else if (hf.Flags & 0x2) field = PPTDateFieldText(hf.DateFormat, Now());
      }
      else if (kind == kPPTMasterSlideNumber && (hf.Flags & 0x8)) field = IntToStr(SlideNumber);
      else if (kind == kPPTMasterFooter && (hf.Flags & 0x20)) field = hf.Footer;
      PPTWriteWithText(m, field, [&] { AWrite(m, masterStyle); });
    }
  } else {
    own(true);
  }
  // Last, so that the slide's own content lies on top of everything from the master.
  own(false);
}

namespace {

// Fills only what is still unset: colour 0, empty text and font -1 count as unset. The first
// source to supply a value wins, so callers must go from the nearest source to the farthest.
void PPTCompleteRun(TOfficeTextRun& ARun, const TOfficeTextRun& AFrom) {
  ARun.Style.AddMissing(AFrom.Style);
  if (ARun.Color == 0) ARun.Color = AFrom.Color;
  if (ARun.Text.empty()) ARun.Text = AFrom.Text;
  if (ARun.Font == -1) ARun.Font = AFrom.Font;
}

// Null when the type or level lies outside the array. The pointer reaches into ALevels and is good
// only while that array is unchanged.
const TOfficeTextRun* PPTLevel(const TStyleTypeLevelArray& ALevels, Integer AType, Integer ALevel) {
  if (AType < 0 || AType >= Integer(ALevels.size())) return nullptr;
  const auto& l = ALevels[size_t(AType)];
  return ALevel >= 0 && ALevel < Integer(l.size()) ? &l[size_t(ALevel)] : nullptr;
}

}  // namespace

void ResolveSlideTextStyles(TPowerPointSlide* ASlide) { ResolveSlideText(ASlide, true); }

// With AStyles, each shape's runs are completed from its master shape first and then from the text
// levels of the slide and its masters. Because values are only added where missing, that order is
// the order of precedence. Without AStyles, runs are only made sure to exist. Shapes get linked to
// their master shape either way, so the master must have been loaded already.
void ResolveSlideText(TPowerPointSlide* ASlide, bool AStyles) {
  if (!AStyles) {
    // The runs a shape's text is written in, as the styled pass leaves them: a
    // text without runs gets one paragraph and one character run over it.
    for (Integer i = 0; i < ASlide->Shapes.Count(); ++i) {
      TOfficeArtShape* shape = ASlide->Shapes.Shapes(i);
      const Integer length = Integer(shape->Text.size());
      if (ASlide->Master && shape->GetMasterShapeId() != 0)
        shape->MasterShape = ASlide->Master->Shapes.ShapeByID(shape->GetMasterShapeId());
      if (shape->ParagraphRuns.empty()) shape->AddParagraphRun(1, length, TCSSStyleSet(), String(), 0);
      if (shape->CharacterRuns.empty()) shape->AddCharacterRun(1, length, nullptr, 0, -1);
    }
    return;
  }
  // The slide, then its masters.
  std::vector<TPowerPointSlide*> chain;
  // A slide that turns up twice ends the chain, as does the depth limit, so masters that refer to
  // each other cannot loop.
  for (TPowerPointSlide* s = ASlide; s && chain.size() < size_t(kPPTMaxDepth); s = s->Master)
    if (std::find(chain.begin(), chain.end(), s) == chain.end()) chain.push_back(s);
    else break;
  for (Integer i = 0; i < ASlide->Shapes.Count(); ++i) {
    TOfficeArtShape* shape = ASlide->Shapes.Shapes(i);
    const Integer length = Integer(shape->Text.size());
    if (ASlide->Master && shape->GetMasterShapeId() != 0)
      shape->MasterShape = ASlide->Master->Shapes.ShapeByID(shape->GetMasterShapeId());
    // A shape that is its own master shape has nothing to inherit.
    const TOfficeArtShape* ms = shape->MasterShape != shape ? shape->MasterShape : nullptr;
    if (ms) {
      for (auto& r : shape->ParagraphRuns) r.Style.AddMissing(ms->ParagraphDefaultStyle);
      for (auto& r : shape->CharacterRuns) r.Style.AddMissing(ms->CharacterDefaultStyle);
      // A shape without paragraph runs borrows the style of its master shape's first run,
      // stretched over the whole text.
      if (shape->ParagraphRuns.empty() && !ms->ParagraphRuns.empty())
        shape->AddParagraphRun(1, length, ms->ParagraphRuns.front().Style, String(), 0);
    }
    const Integer type = shape->TextType;
    for (TPowerPointSlide* s : chain) {
      // True at most on the first turn, since both branches below add a run. From the second turn
      // on, the masters only fill gaps in it.
      if (shape->ParagraphRuns.empty()) {
        if (const TOfficeTextRun* l = PPTLevel(s->ParagraphLevels, type, 0)) {
          shape->ParagraphDefaultStyle = l->Style;
          shape->AddParagraphRun(1, length, l->Style, String(), 0);
        } else {
          shape->AddParagraphRun(1, length, TCSSStyleSet(), String(), 0);
        }
      } else {
        // Paragraph runs look up their own level; character runs further down take level 0.
        for (auto& r : shape->ParagraphRuns)
          if (const TOfficeTextRun* l = PPTLevel(s->ParagraphLevels, type, r.Level)) r.Style.AddMissing(l->Style);
      }
    }
    if (shape->CharacterRuns.empty()) {
      shape->AddCharacterRun(1, length, nullptr, 0, -1);
      TOfficeTextRun& run = shape->CharacterRuns.back();
      // The master shape comes before the general levels here too, so its first run's colour and
      // font win over theirs.
      if (ms && !ms->CharacterRuns.empty()) PPTCompleteRun(run, ms->CharacterRuns.front());
      for (TPowerPointSlide* s : chain)
        if (const TOfficeTextRun* l = PPTLevel(s->CharacterLevels, type, 0)) {
          PPTCompleteRun(run, *l);
          shape->CharacterDefaultStyle = l->Style;
        }
    } else {
      for (TPowerPointSlide* s : chain)
        if (const TOfficeTextRun* l = PPTLevel(s->CharacterLevels, type, 0))
          for (auto& r : shape->CharacterRuns) PPTCompleteRun(r, *l);
    }
  }
}

// ---- the document ----------------------------------------------------------

TPowerPointDocument::TPowerPointDocument() = default;
TPowerPointDocument::~TPowerPointDocument() {
  // Slides hold bare pointers to masters, and their shapes to master shapes, so the slides go
  // first.
  Slides.clear();
  Masters.clear();
}

// The first four bytes of the document atom hold the width in units of 1/576 inch. At 96 pixels to
// the inch that is 6 units per pixel: 5760 becomes 960.
Integer TPowerPointDocument::SlideWidth() const {
  Cardinal w = 0;
  std::memcpy(&w, DocumentAtom, 4);
  return Integer(w / 6);
}

Integer TPowerPointDocument::SlideHeight() const {
  Cardinal h = 0;
  // The height follows the width in the atom, in the same units: 4320 becomes 720 pixels.
  std::memcpy(&h, DocumentAtom + 4, 4);
  return Integer(h / 6);
}

// Null for an unknown index and also for an entry whose data could not be read. The document owns
// the picture.
TOfficeArtPicture* TPowerPointDocument::GetPicture(Integer AIndex) {
  if (AIndex < 0 || AIndex >= Integer(Pictures.size())) return nullptr;
  TOfficeArtPicture& p = Pictures[size_t(AIndex)];
  return p.Data.empty() ? nullptr : &p;
}

// The HTML is built once and kept, so changes made to the slides after the first call do not show.
String TPowerPointDocument::GetHTML() {
  if (!FHTML) FHTML = std::make_unique<TFastString>();
  if (FHTML->TotalLength() == 0)
    for (const auto& s : Slides) FHTML->Add(s->GetHTML());
  return FHTML->AsString();
}

String TPowerPointDocument::GetText(const THtTextCallback& OnText) {
  // The slides tell the elements and text their HTML would hold, so the text is
  // the HTML's inner text without writing or parsing it; as for any text,
  // pictures are not written.
  struct TNoPictures {
    // Must stay the first member: the two saved settings are initialised through it, in order of
    // declaration. The destructor puts them back even if writing the text throws.
    TPowerPointDocument* D;
    bool Images = D->GetImagesEnabled(), Embed = D->EmbedImages;
    ~TNoPictures() {
      D->SetImagesEnabled(Images);
      D->EmbedImages = Embed;
    }
  } restore{this};
  SetImagesEnabled(false);
  EmbedImages = false;
  TInnerTextWriter text;
  for (const auto& s : Slides) s->GetInnerText(text);
  return text.GetText();
}

String TPowerPointDocument::GetCSS() {
  return u".slide {background: white; page-break-inside: avoid; page-break-before: always; } .slide ul "
         u"{padding-left: 10px} @media screen {.slide {margin: 10px 10px; } }@page {size: landscape}";
}

// AOffset keeps its old value when the id is unknown.
bool TPowerPointDocument::FindPersistEntry(Integer APersistId, Cardinal& AOffset) const {
  const auto it = FPersistIndex.find(Cardinal(APersistId));
  if (it == FPersistIndex.end()) return false;
  AOffset = it->second;
  return true;
}

// Expects the stream just past the directory's header. The body is a series of blocks, each a word
// with the first id in its low 20 bits and a count in the high 12, then one offset per id. The
// word 0x00300005 thus covers ids 5, 6 and 7.
void TPowerPointDocument::ReadPersistDirectory(Integer ALength) {
  TStream* s = FMainStream.get();
  const Int64 end = std::min(s->Position() + Int64(std::max(0, ALength)), s->Size());
  while (s->Position() + 4 <= end) {
    const Cardinal w = PPTRead32(s);
    TPPTPersistRec r;
    r.StartId = w & 0xFFFFF;
    r.Count = w >> 20;
    // The count is cut to the offsets that fit before the end, so a damaged count cannot read past
    // the directory.
    const Cardinal n = Cardinal(std::min<Int64>(r.Count, (end - s->Position()) / 4));
    r.Offsets.resize(n);
    if (n) s->Read(r.Offsets.data(), Integer(n * 4));
    // An id already known belongs to a newer edit, which wins.
    for (Cardinal i = 0; i < n; ++i) FPersistIndex.emplace(r.StartId + i, r.Offsets[i]);
    // Has to follow the loop above, as the move empties the offsets.
    PersistDirectory.push_back(std::move(r));
  }
}

void TPowerPointDocument::Parse() {
  THtOfficeBinaryDocument::Parse();
  // Checked before any stream is read, so an encrypted file is reported as such and not as a
  // damaged one.
  if (FContainer->IndexOf(u"EncryptedSummary") >= 0) PPTEncrypted();
  Cardinal editOffset = 0;
  {
    std::unique_ptr<TBytesStream> user = FContainer->GetStream(u"Current User");
    TOfficeArtRecordHeader h;
    Assert(ReadOfficeArtHeader(user.get(), h) && h.RecType == 4086, kPPTUnit);
    PPTRead32(user.get());  // size
    if (PPTRead32(user.get()) == 0xF3D1C4DFu) PPTEncrypted();
    // The position of the newest edit, where the walk through the edits starts.
    editOffset = PPTRead32(user.get());
  }
  FMainStream = FContainer->GetStream(u"PowerPoint Document");
  TStream* s = FMainStream.get();
  // Offsets already read. A chain that leads back to one of them ends the loop below instead of
  // running forever.
  std::unordered_set<Cardinal> visited;
  Integer docPersistId = 0;
  // Goes from the newest edit to the oldest. ReadPersistDirectory relies on this order, as it
  // keeps the first offset it sees for an id.
  for (Cardinal offset = editOffset; visited.insert(offset).second;) {
    s->SetPosition(offset);
    TOfficeArtRecordHeader h;
    Assert(ReadOfficeArtHeader(s, h) && h.RecType == 4085, kPPTUnit);
    // The optional word after the 28 bytes names the encryption session.
    if (h.RecLen >= 32) PPTEncrypted();
    PPTRead32(s);  // last slide id
    PPTRead32(s);  // versions
    // Both offsets are read before the stream moves to the directory, because reading it leaves
    // this record behind.
    const Cardinal previous = PPTRead32(s);
    const Cardinal directory = PPTRead32(s);
    const Integer persistId = Integer(PPTRead32(s));
    // Only the newest edit names the document record to use.
    if (visited.size() == 1) docPersistId = persistId;
    s->SetPosition(directory);
    Assert(ReadOfficeArtHeader(s, h) && h.RecType == 6002, kPPTUnit);
    ReadPersistDirectory(Integer(std::min<Cardinal>(h.RecLen, 0x7FFFFFFF)));
    if (previous == 0) break;
    offset = previous;
  }
  Cardinal docOffset = 0;
  Assert(FindPersistEntry(docPersistId, docOffset), kPPTUnit);
  s->SetPosition(docOffset);
  TOfficeArtRecordHeader h;
  Assert(ReadOfficeArtHeader(s, h) && h.RecType == 1000, kPPTUnit);
  const Int64 end = PPTChildEnd(s, h, s->Size());
  while (s->Position() < end && ReadOfficeArtHeader(s, h)) {
    const Int64 childEnd = PPTChildEnd(s, h, end);
    switch (h.RecType) {
      // At most 40 bytes are taken and a shorter record fills only the front of the atom.
      // SlideWidth and SlideHeight read from it later.
      case 1001: s->Read(DocumentAtom, Integer(std::min<Int64>(40, childEnd - s->Position()))); break;
      case 1010: ReadEnvironment(childEnd); break;
      case 1033: ReadOleObjects(childEnd); break;
      case 1035: ReadPictures(childEnd); break;
      case 4057:
        // Only instance 3 is kept, as the default for slides without a record of their own.
        if (h.Instance() == 3) ReadHeadersFooters(childEnd, SlideHeadersFooters);
        break;
      case 4080:
        // The low four bits are the record version and the rest the instance: 0x001F is instance
        // 1, the masters, and 0x000F is instance 0, the slides. Lists of other instances are
        // passed over.
        if (h.VerInstance == 0x001F)
          ReadSlideList(childEnd, Masters);
        else if (h.VerInstance == 0x000F)
          ReadSlideList(childEnd, Slides);
        break;
      default: break;
    }
    s->SetPosition(childEnd);
  }
  // Left until the walk is over, so that fonts, pictures and both lists are complete whatever
  // order their records came in.
  LoadSlidesAndMasters();
}

void TPowerPointDocument::ReadEnvironment(Int64 AEnd) {
  TStream* s = FMainStream.get();
  TOfficeArtRecordHeader h;
  while (s->Position() < AEnd && ReadOfficeArtHeader(s, h)) {
    const Int64 childEnd = PPTChildEnd(s, h, AEnd);
    if (h.RecType == 2005) {
      TOfficeArtRecordHeader f;
      while (s->Position() < childEnd && ReadOfficeArtHeader(s, f)) {
        const Int64 fontEnd = PPTChildEnd(s, f, childEnd);
        // Type 4024 may stand between the font entries and is skipped. Any other type than 4023 is
        // an error.
        if (f.RecType != 4024) {
          Assert(f.RecType == 4023, kPPTUnit);
          // Fonts are addressed by their position, so even a short or empty entry is added to keep
          // the later ones in place.
          TBytes atom(size_t(std::min<Int64>(68, fontEnd - s->Position())), 0);
          if (!atom.empty()) s->Read(atom.data(), Integer(atom.size()));
          TextInfo.AddFontEntity(atom);
        }
        s->SetPosition(fontEnd);
      }
    } else if (h.RecType == 4003) {
      // The levels gather in TextInfo, from where LoadSlidesAndMasters takes them as the
      // document's defaults.
      ReadTextMasterStyle(TextInfo, s, Integer(childEnd - s->Position()), h.Instance(), h.Instance() >= 5);
    }
    s->SetPosition(childEnd);
  }
}

void TPowerPointDocument::ReadHeadersFooters(Int64 AEnd, TPPTHeadersFooters& AInto) {
  TStream* s = FMainStream.get();
  // Everything is reset and Found is set at once, so even a record without usable children
  // overrides the document's settings for its slide.
  AInto = {};
  AInto.Found = true;
  TOfficeArtRecordHeader h;
  while (s->Position() < AEnd && ReadOfficeArtHeader(s, h)) {
    const Int64 childEnd = PPTChildEnd(s, h, AEnd);
    const Integer len = Integer(childEnd - s->Position());
    if (h.RecType == 4058 && len >= 4) {
      // Read as signed; PPTDateFieldText turns a negative form into form 0. The format comes
      // before the flags in the record.
      AInto.DateFormat = SmallInt(PPTReadWord(s));
      AInto.Flags = PPTReadWord(s);
    } else if (h.RecType == 4026 && (h.Instance() == 0 || h.Instance() == 2)) {
      // Two bytes per character. An odd last byte is dropped: 9 bytes give 4 characters. Instance
      // 0 is the fixed date text and 2 the footer.
      String text(size_t(len / 2), u'\0');
      if (!text.empty()) s->Read(text.data(), Integer(text.size() * 2));
      (h.Instance() == 0 ? AInto.UserDate : AInto.Footer) = std::move(text);
    }
    s->SetPosition(childEnd);
  }
}

void TPowerPointDocument::ReadOleObjects(Int64 AEnd) {
  TStream* s = FMainStream.get();
  TOfficeArtRecordHeader h;
  // The list's own atom comes first.
  if (!ReadOfficeArtHeader(s, h)) return;
  s->SetPosition(PPTChildEnd(s, h, AEnd));
  while (s->Position() < AEnd && ReadOfficeArtHeader(s, h)) {
    const Int64 childEnd = PPTChildEnd(s, h, AEnd);
    if (h.RecType == 4044 && s->Position() + 48 <= childEnd) {
      // The embed atom (header and 8 bytes) and the object atom's header.
      s->Seek(24, soCurrent);
      // Of these six words the third is the object id that shapes refer to and the fifth the
      // persist id under which the storage is found. The 24 bytes skipped and the 24 read make up
      // the 48 checked above.
      Cardinal atom[6] = {};
      s->Read(atom, 24);
      OleObjects.push_back({Integer(atom[2]), Integer(atom[4])});
    }
    s->SetPosition(childEnd);
  }
}

void TPowerPointDocument::ReadPictures(Int64 AEnd) {
  TStream* s = FMainStream.get();
  std::unique_ptr<TBytesStream> delay;
  // The stream may be missing; then only pictures stored within the main stream can be read.
  if (FContainer->IndexOf(u"Pictures") >= 0) delay = FContainer->GetStream(u"Pictures");
  TOfficeArtRecordHeader h;
  if (!ReadOfficeArtHeader(s, h)) return;  // the drawing group container
  const Int64 groupEnd = PPTChildEnd(s, h, AEnd);
  if (!ReadOfficeArtHeader(s, h)) return;  // the drawing group record and its clusters
  s->SetPosition(PPTChildEnd(s, h, groupEnd));
  if (s->Position() >= groupEnd || !ReadOfficeArtHeader(s, h)) return;
  const Int64 storeEnd = PPTChildEnd(s, h, groupEnd);
  while (s->Position() < storeEnd && ReadOfficeArtHeader(s, h)) {
    const Int64 entryEnd = PPTChildEnd(s, h, storeEnd);
    if (h.RecType == 0xF007) {
      TOfficeArtBlipStoreEntry e;
      // Added before the entry is read, because shapes refer to pictures by position. An entry
      // that fails stays empty, and GetPicture answers null for it.
      Pictures.emplace_back();
      if (ReadOfficeArtBlipStoreEntryFixed(s, e)) {
        // This offset means that the picture follows right here in the main stream. Any other is a
        // position in the separate pictures stream.
        if (e.DelayOffset == 0xFFFFFFFFu) {
          ReadBlipStoreEntry(e, s, Pictures.back());
        } else if (delay && e.DelayOffset < delay->Size()) {
          delay->SetPosition(e.DelayOffset);
          ReadBlipStoreEntry(e, delay.get(), Pictures.back());
        }
      }
    }
    s->SetPosition(entryEnd);
  }
}

// The list is flat: a 1011 record starts a slide, and the text headers, texts and runs after it
// belong to that slide until the next one. The variables slide and pendingType carry that context
// from record to record, and texts before the first slide are ignored.
void TPowerPointDocument::ReadSlideList(Int64 AEnd, std::vector<std::unique_ptr<TPowerPointSlide>>& AList) {
  TStream* s = FMainStream.get();
  TPowerPointSlide* slide = nullptr;
  Integer pendingType = -1;
  TOfficeArtRecordHeader h;
  while (s->Position() < AEnd && ReadOfficeArtHeader(s, h)) {
    const Int64 childEnd = PPTChildEnd(s, h, AEnd);
    const Integer len = Integer(childEnd - s->Position());
    switch (h.RecType) {
      case 1011: {
        AList.push_back(std::make_unique<TPowerPointSlide>(this));
        slide = AList.back().get();
        // Zeroed, so a short record leaves the missing ids at 0.
        Cardinal persist[5] = {};
        s->Read(persist, std::min(len, 20));
        slide->PersistId = Integer(persist[0]);
        slide->SlideId = Integer(persist[3]);
        pendingType = -1;
        break;
      }
      case 3999: {
        Cardinal type = 0;
        if (len >= 4) s->ReadData(type);
        pendingType = Integer(type);
        break;
      }
      case 4000:
      case 4008:
        if (slide) {
          TOfficeText t;
          // Type 4000 holds two-byte characters, while 4008 holds one byte per character in a code
          // page.
          if (h.RecType == 4000) {
            t.Text.resize(size_t(len / 2));
            if (!t.Text.empty()) s->Read(t.Text.data(), Integer(t.Text.size() * 2));
          } else {
            t.Text = ReadCodePageString(s, len, 0);
          }
          // The header before a text describes it.
          t.TextType = std::max(0, pendingType);
          // Used up by this text. A following text without a header gets type 0 instead of
          // inheriting this one's.
          pendingType = -1;
          slide->Texts.push_back(std::move(t));
        }
        break;
      case 4001:
        if (slide && !slide->Texts.empty()) {
          TOfficeText& t = slide->Texts.back();
          // A throwaway shape, used for its run readers; only the runs are moved out of it.
          TOfficeArtShape runs(this, false);
          // The order matters: the character runs are read from where the paragraph runs end.
          runs.ReadParagraphRuns(s, childEnd, Integer(t.Text.size()));
          runs.ReadCharacterRuns(s, childEnd, Integer(t.Text.size()));
          t.ParagraphRuns = std::move(runs.ParagraphRuns);
          t.CharacterRuns = std::move(runs.CharacterRuns);
          // Texts of types 5 and 6 are centred here, ahead of the later style pass, which only
          // adds what is missing and so keeps the centring.
          if (t.TextType == 5 || t.TextType == 6)
            for (auto& r : t.ParagraphRuns) r.Style.SetValue(u"text-align", u"center");
        }
        break;
      default: break;
    }
    s->SetPosition(childEnd);
  }
}

// Also used for masters. Text styles found on the way go into the shared TextInfo, so the caller
// has to set that up before and empty it afterwards.
void TPowerPointDocument::LoadSlide(TPowerPointSlide* ASlide) {
  TStream* s = FMainStream.get();
  Cardinal offset = 0;
  FindPersistEntry(ASlide->PersistId, offset);
  s->SetPosition(offset);
  TOfficeArtRecordHeader h;
  const bool ok = ReadOfficeArtHeader(s, h);
  // A record of this type is accepted but not read: the slide stays without shapes and no error is
  // raised.
  if (ok && h.RecType == 1008) return;
  Assert(ok && (h.RecType == 1006 || h.RecType == 1016), kPPTUnit);
  const Int64 end = PPTChildEnd(s, h, s->Size());
  Assert(ReadOfficeArtHeader(s, h) && h.RecType == 1007, kPPTUnit);
  const Int64 atomEnd = PPTChildEnd(s, h, end);
  // Zeroed, so an atom too short to name a master gives MasterId 0, meaning none.
  Cardinal atom[6] = {};
  s->Read(atom, Integer(std::min<Int64>(24, atomEnd - s->Position())));
  ASlide->MasterId = Integer(atom[3]);
  ASlide->Master = nullptr;
  if (ASlide->MasterId != 0)
    for (const auto& m : Masters)
      if (m->SlideId == ASlide->MasterId) {
        // A master that names itself is left unlinked.
        if (m.get() != ASlide) ASlide->Master = m.get();
        break;
      }
  s->SetPosition(atomEnd);
  while (s->Position() < end && ReadOfficeArtHeader(s, h)) {
    const Int64 childEnd = PPTChildEnd(s, h, end);
    switch (h.RecType) {
      case 1036: LoadDrawing(Integer(childEnd - s->Position()), ASlide); break;
      case 2032: {
        // Eight colours of four bytes each, which is why GetColor takes indexes below 8. Entries
        // missing from a short record stay 0.
        Byte scheme[32] = {};
        s->Read(scheme, Integer(std::min<Int64>(32, childEnd - s->Position())));
        std::memcpy(ASlide->ColorScheme, scheme, 32);
        ASlide->HasColorScheme = true;
        break;
      }
      case 4003:
        ReadTextMasterStyle(TextInfo, s, Integer(childEnd - s->Position()), h.Instance(), h.Instance() >= 5);
        break;
      case 4057: ReadHeadersFooters(childEnd, ASlide->HeadersFooters); break;
      default: break;
    }
    s->SetPosition(childEnd);
  }
  ASlide->Width = Single(SlideWidth());
  ASlide->Height = Single(SlideHeight());
}

// Walks the shape records in file order and rebuilds the group tree through Parent. Groups are
// entered without recursion: head is the innermost open group's shape and depth counts the open
// groups.
void TPowerPointDocument::LoadDrawing(Integer ALength, TPowerPointSlide* ASlide) {
  TStream* s = FMainStream.get();
  const Int64 limit = std::min(s->Position() + Int64(std::max(0, ALength)), s->Size());
  TOfficeArtRecordHeader h;
  Assert(ReadOfficeArtHeader(s, h) && h.RecType == 0xF002, kPPTUnit);
  const Int64 end = PPTChildEnd(s, h, limit);
  Assert(ReadOfficeArtHeader(s, h) && h.RecType == 0xF008, kPPTUnit);
  s->SetPosition(PPTChildEnd(s, h, end));
  TOfficeArtShape* head = nullptr;
  int depth = 0;
  bool pending = false;
  Int64 groupEnd = 0;
  while (s->Position() < end) {
    // A loop, as several nested groups can end at the same position.
    while (head && s->Position() >= head->GroupEnd) {
      head = head->Parent;
      --depth;
    }
    if (!ReadOfficeArtHeader(s, h)) break;
    const Int64 childEnd = PPTChildEnd(s, h, end);
    // Past the depth limit this fails and the move at the end of the loop skips the whole group
    // with its contents.
    if (h.RecType == 0xF003 && depth < kPPTMaxDepth) {
      // Walked in place: its first shape is the group's own.
      pending = true;
      groupEnd = childEnd;
      continue;
    }
    if (h.RecType == 0xF004) {
      auto* shape = new TOfficeArtShape(ASlide, false);
      shape->TextOnly = TextOnly;
      // Set before the shape can become head itself, so a group's own shape hangs under the outer
      // group. In a top-level group of G, A and B, G has no parent and A and B have G.
      shape->Parent = head;
      ASlide->Shapes.Add(shape);
      if (pending) {
        head = shape;
        // An absolute stream position, compared with the stream's at the top of the loop to close
        // the group.
        shape->GroupEnd = Integer(groupEnd);
        ++depth;
        pending = false;
      }
      shape->LoadFromStream(s, Integer(childEnd));
    }
    s->SetPosition(childEnd);
  }
}

// Masters come first because slides read their finished levels and shapes. TextInfo starts out
// with the document's levels; these are copied and completed once, and TextInfo then serves as
// working space.
void TPowerPointDocument::LoadSlidesAndMasters() {
  TStyleTypeLevelArray docPara = TextInfo.ParagraphLevels, docChar = TextInfo.CharacterLevels;
  InheritStandardTextLevels(docPara);
  InheritStandardTextLevels(docChar);
  for (const auto& m : Masters) {
    // Set afresh for each master, so that styles read for one do not leak into the next.
    TextInfo.ParagraphLevels = docPara;
    TextInfo.CharacterLevels = docChar;
    LoadSlide(m.get());
    m->ParagraphLevels = std::move(TextInfo.ParagraphLevels);
    m->CharacterLevels = std::move(TextInfo.CharacterLevels);
    // Emptied explicitly, since a moved-from container has no guaranteed content.
    TextInfo.ParagraphLevels.clear();
    TextInfo.CharacterLevels.clear();
    // Runs on the levels as read. They are completed only afterwards, for the slides that will
    // look into them.
    ResolveSlideTextStyles(m.get());
    InheritStandardTextLevels(m->ParagraphLevels);
    InheritStandardTextLevels(m->CharacterLevels);
  }
  // A negative limit counts as 0, and then no slide is loaded.
  const size_t n = std::min(Slides.size(), size_t(std::max(0, MaxParts)));
  for (size_t i = 0; i < n; ++i) {
    TPowerPointSlide* slide = Slides[i].get();
    // Counts from 1. WriteShapes needs it later for the number fields on the master, even when the
    // slide has none itself.
    slide->SlideNumber = Integer(i + 1);
    LoadSlide(slide);
    // A slide's own slide-number fields show its number from here on.
    for (Integer k = 0; k < slide->Shapes.Count(); ++k)
      if (TOfficeArtShape* shape = slide->Shapes.Shapes(k); !shape->SlideNumberFields.empty())
        shape->ShowSlideNumber(IntToStr(slide->SlideNumber));
    if (TextOnly) {
      // Text alone needs the runs, not their styles.
      ResolveSlideText(slide, false);
      // Loading may have put levels into TextInfo even though they are not used here; they must
      // not reach the next slide.
      TextInfo.ParagraphLevels.clear();
      TextInfo.CharacterLevels.clear();
      continue;
    }
    slide->ParagraphLevels = docPara;
    slide->CharacterLevels = docChar;
    ResolveSlideTextStyles(slide);
    // Drops whatever this slide's records added, so that the next slide starts with none.
    TextInfo.ParagraphLevels.clear();
    TextInfo.CharacterLevels.clear();
    InheritStandardTextLevels(slide->ParagraphLevels);
    InheritStandardTextLevels(slide->CharacterLevels);
  }
}
