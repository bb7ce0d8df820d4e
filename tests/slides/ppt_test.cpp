#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "convert/cdfcontainer.h"
#include "core/htzip.h"
#include "slides/pptdocument.h"
#include "tests/shapes/officearttest.h"

namespace {

const char* const kPPTDir = "tests/fixtures/ppt/";

TBytes PPTFixture(const std::string& AName) {
  std::ifstream f(kPPTDir + AName, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

std::unique_ptr<TPowerPointDocument> LoadPPT(const std::string& AName, bool AEmbed = true, Integer AParts = -1) {
  auto doc = std::make_unique<TPowerPointDocument>();
  doc->EmbedImages = AEmbed;
  doc->ImageURLPrefix = u"pic:";
  if (AParts >= 0) doc->MaxParts = AParts;
  doc->LoadFromBytes(PPTFixture(AName));
  return doc;
}

// Words of a text; bullet characters of symbol fonts (private use) and
// no-break spaces are not words.
std::vector<std::string> Tokens(const String& AText) {
  String t;
  for (Char c : AText) t += (c >= 0xE000 && c < 0xF900) || c == 0xA0 ? u' ' : c;
  std::istringstream in(ToUTF8(t));
  return std::vector<std::string>(std::istream_iterator<std::string>(in), {});
}

size_t Count(const String& AText, const String& APart) {
  size_t n = 0;
  for (size_t p = AText.find(APart); p != String::npos; p = AText.find(APart, p + 1)) ++n;
  return n;
}

// Gives tests the main stream and the persist directory of a document.
class TPPTTestDocument : public TPowerPointDocument {
 public:
  void SetMainStream(const TBytes& ABytes) { FMainStream = std::make_unique<TBytesStream>(ABytes); }
  void SetMainStream(const TBytes& ABytes, const TBytes& ADirectory) {
    FMainStream = std::make_unique<TBytesStream>(ADirectory);
    ReadPersistDirectory(Integer(ADirectory.size()));
    FMainStream = std::make_unique<TBytesStream>(ABytes);
  }
};

}  // namespace

TEST(PPTDocument, DeckTextsTitlesAndPictures) {
  auto doc = LoadPPT("deck.ppt", false);
  ASSERT_EQ(doc->GetPartCount(), 5);
  std::string golden;
  {
    const TBytes g = PPTFixture("deck.text.txt");
    golden.assign(g.begin(), g.end());
  }
  size_t from = 0;
  for (Integer i = 0; i < 5; ++i) {
    const size_t ff = golden.find('\f', from);
    ASSERT_NE(ff, std::string::npos);
    const std::string section = golden.substr(from, ff - from);
    from = ff + 1;
    TOfficeObject* slide = doc->GetPart(i);
    EXPECT_EQ(Tokens(slide->GetText(nullptr)), Tokens(UTF8ToString(section))) << "slide " << i;
    // The master's title placeholder is replaced, not written beside the slide's.
    const String html = slide->GetHTML();
    EXPECT_EQ(Count(html, u"Slide " + IntToStr(i + 1) + u" title"), 1u) << "slide " << i;
  }
  // Slides 3 and 4 hold the two pictures, written as links to the resources.
  const String html = doc->GetHTML();
  EXPECT_EQ(Count(html, u"src=\"pic:0\""), 1u);
  EXPECT_EQ(Count(html, u"src=\"pic:1\""), 1u);
  EXPECT_EQ(doc->GetResource(u"0"), PPTFixture("source.png"));
  EXPECT_EQ(doc->GetResource(u"1"), PPTFixture("source.jpg"));
  EXPECT_TRUE(doc->GetResource(u"2").empty());
  EXPECT_TRUE(doc->GetResource(u"x").empty());
}

// A slide-number field in a slide's own text box shows the slide's number, and a
// picture fills its frame (a 24 x 12 picture in a 6 cm square frame; the same in
// a 6 x 3 cm frame turned a quarter, whose box is laid out across before it
// turns), as the office suite that wrote the file shows them.
TEST(PPTDocument, SlideNumberFieldsAndPictureFrames) {
  for (bool textOnly : {false, true}) {
    TPowerPointDocument doc;
    doc.SetTextOnly(textOnly);
    doc.LoadFromBytes(PPTFixture("fields.ppt"));
    ASSERT_EQ(doc.GetPartCount(), 3);
    for (Integer i = 0; i < 3; ++i) {
      const String text = doc.GetPart(i)->GetText(nullptr);
      EXPECT_NE(text.find(u"Slide " + IntToStr(i + 1) + u" of three"), String::npos) << ToUTF8(text);
      EXPECT_EQ(text.find(u'*'), String::npos) << ToUTF8(text);
    }
  }
  auto doc = LoadPPT("fields.ppt", false);
  const String html = doc->GetPart(1)->GetHTML();
  EXPECT_NE(html.find(u"src=\"pic:0\" loading=\"lazy\" width=\"227\" height=\"227\"/>"), String::npos)
      << ToUTF8(html);
  const String turned = doc->GetPart(2)->GetHTML();
  EXPECT_NE(turned.find(u"rotate(270deg); left: 94px; top: 245px; height: 113px; width: 227px;"), String::npos)
      << ToUTF8(turned);
  EXPECT_NE(turned.find(u"src=\"pic:0\" loading=\"lazy\" width=\"227\" height=\"113\"/>"), String::npos)
      << ToUTF8(turned);
}

TEST(PPTDocument, TextIsTheInnerTextOfTheHTML) {
  // The text is gathered from the shapes without writing their HTML: it must be
  // what the HTML reads as, with titles, bullets, presets, pictures and metafiles.
  for (const char* name : {"deck.ppt", "deck-incremental.ppt", "pictures.ppt", "shapes.ppt"}) {
    auto direct = LoadPPT(name), written = LoadPPT(name);
    const String text = direct->GetText(nullptr);
    EXPECT_EQ(ToUTF8(text), ToUTF8(written->THtOfficeDocument::GetText(nullptr))) << name;
    // Text-only documents leave styles out, not text.
    TPowerPointDocument textOnly;
    ASSERT_TRUE(textOnly.SupportsTextOnly());
    textOnly.SetTextOnly(true);
    textOnly.LoadFromBytes(PPTFixture(name));
    EXPECT_EQ(ToUTF8(textOnly.GetText(nullptr)), ToUTF8(text)) << name;
    if (std::string(name).starts_with("deck")) EXPECT_FALSE(Tokens(text).empty()) << name;
    // Pictures stay on for the HTML afterwards, which is not made without them.
    EXPECT_TRUE(direct->GetImagesEnabled()) << name;
    if (std::string(name) == "deck.ppt") EXPECT_EQ(Count(direct->GetHTML(), u"<img"), 2u);
  }
}

TEST(PPTDocument, PictureStreamBlips) {
  std::unique_ptr<TStream> file = std::make_unique<TBytesStream>(PPTFixture("pictures.ppt"));
  TCDFContainer cdf(file.get());
  std::unique_ptr<TBytesStream> pictures = cdf.GetStream(u"Pictures");
  std::vector<TOfficeArtPicture> found;
  TOfficeArtRecordHeader h;
  while (ReadOfficeArtHeader(pictures.get(), h)) {
    found.emplace_back();
    ReadOfficeArtBlip(pictures.get(), found.back(), h);
  }
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].Format, u"PNG");
  EXPECT_EQ(found[0].Data, PPTFixture("source.png"));
  EXPECT_EQ(found[1].Format, u"JPEG");
  EXPECT_EQ(found[1].Data, PPTFixture("source.jpg"));
  EXPECT_EQ(found[2].Format, u"WMF");
  // The metafile comes back inflated: a standard header whose size in words is its length.
  const TBytes& wmf = found[2].Data;
  ASSERT_GE(wmf.size(), 18u);
  const size_t at = (wmf[0] == 0xD7 && wmf[1] == 0xCD) ? 22 : 0;
  ASSERT_GE(wmf.size(), at + 18);
  EXPECT_EQ(wmf[at] | wmf[at + 1] << 8, 1);
  const Cardinal words = Cardinal(wmf[at + 6] | wmf[at + 7] << 8 | wmf[at + 8] << 16 | wmf[at + 9] << 24);
  EXPECT_EQ(size_t(words) * 2, wmf.size() - at);

  // The document reads the same store and draws the metafile as SVG.
  auto doc = LoadPPT("pictures.ppt");
  ASSERT_EQ(doc->Pictures.size(), 3u);
  EXPECT_EQ(doc->Pictures[1].Data, found[1].Data);
  const String html = doc->GetHTML();
  EXPECT_EQ(Count(html, u"data:image/PNG;base64,"), 1u);
  EXPECT_EQ(Count(html, u"<svg"), 1u);
}

TEST(PPTDocument, EditsPartsAndEncryption) {
  // The newest edit's directory wins for slide 1; the others come from the first.
  auto edited = LoadPPT("deck-incremental.ppt");
  EXPECT_EQ(edited->PersistDirectory.size(), 2u);
  EXPECT_NE(edited->GetPart(0)->GetHTML().find(u"Slide 1 TITLE"), String::npos);
  EXPECT_NE(edited->GetPart(1)->GetHTML().find(u"Slide 2 title"), String::npos);

  // Slides past the part limit stay unloaded and write empty blocks.
  auto limited = LoadPPT("deck.ppt", true, 2);
  EXPECT_EQ(limited->GetPartCount(), 5);
  const String html = limited->GetHTML();
  EXPECT_EQ(Count(html, u"class=\"slide part\""), 5u);
  EXPECT_EQ(Count(html, u"height:" + IntToStr(limited->SlideHeight()) + u"px;\"></div>"), 3u);
  EXPECT_EQ(limited->GetHTML(), html);

  for (const char* name : {"deck-encrypted.ppt", "deck-encrypted-edit.ppt"}) {
    try {
      LoadPPT(name);
      ADD_FAILURE() << name << ": no error";
    } catch (const EHtOfficeFileEncrypted& e) {
      EXPECT_EQ(e.Message(), u"File is encrypted") << name;
    }
  }
}

TEST(PPTDocument, PicturesAndObjectsOutsideTheirBounds) {
  TPPTTestDocument doc;
  doc.Pictures.resize(2);
  doc.Pictures[0].Data = {1};
  doc.Pictures[1].Data = {2};
  TPowerPointSlide slide(&doc);
  EXPECT_EQ(slide.GetPicture(1), &doc.Pictures[1]);
  for (Integer i : {-1, 2, 100}) EXPECT_EQ(slide.GetPicture(i), nullptr) << i;
  doc.Pictures[1].Data.clear();
  EXPECT_EQ(slide.GetPicture(1), nullptr);

  // An embedded object's storage: instance 1, its stored size, zlib bytes.
  TBytes packed;
  THtZIP::Compress(TBytes(1000, 7), packed);
  auto object = [&](Cardinal ASize) {
    TBytes b = {0x10, 0x00, 0x11, 0x10};
    const Cardinal len = Cardinal(packed.size() + 4);
    for (Cardinal v : {len, ASize})
      for (int i = 0; i < 4; ++i) b.push_back(Byte(v >> (8 * i)));
    b.insert(b.end(), packed.begin(), packed.end());
    return b;
  };
  const TBytes directory = {1, 0, 0x10, 0, 0, 0, 0, 0};  // id 1 at offset 0
  doc.OleObjects.push_back({5, 1});
  for (Cardinal size : {Cardinal(1000), Cardinal(1) << 30, Cardinal(packed.size()) * 2000}) {
    doc.SetMainStream(object(size), directory);
    // No compound file inside: no preview, and no error either.
    EXPECT_EQ(slide.GetOLEObjectHTML(5, 10, 10), u"") << size;
  }
  EXPECT_EQ(slide.GetOLEObjectHTML(6, 10, 10), u"");
}

TEST(PPTDocument, DrawingGroupsAndSchemeColours) {
  // A patriarch group holding a shape and an inner group of one shape, then the
  // background shape after the groups.
  auto shape = [](Cardinal AId, Cardinal AFlags) {
    TOArtWriter body;
    body.Rec(2, 1, 0xF00A, TOArtWriter().U32(AId).U32(AFlags).B);
    TOArtWriter c;
    c.Rec(0xF, 0, 0xF004, body.B);
    return c.B;
  };
  auto group = [](const TBytes& ABody) {
    TOArtWriter g;
    g.Rec(0xF, 0, 0xF003, ABody);
    return g.B;
  };
  TOArtWriter inner, outer, drawing, record;
  inner.Raw(shape(3, 0x1)).Raw(shape(4, 0));
  outer.Raw(shape(1, 0x5)).Raw(shape(2, 0)).Raw(group(inner.B));
  drawing.Rec(0, 1, 0xF008, TOArtWriter().U32(5).U32(5).B).Raw(group(outer.B)).Raw(shape(5, 0x400));
  record.Rec(0xF, 0, 0xF002, drawing.B);
  TPPTTestDocument doc;
  doc.SetMainStream(record.B);
  TPowerPointSlide slide(&doc);
  doc.LoadDrawing(Integer(record.B.size()), &slide);
  ASSERT_EQ(slide.Shapes.Count(), 5);
  const TOfficeArtShapes& s = slide.Shapes;
  EXPECT_EQ(s.Shapes(0)->Parent, nullptr);
  EXPECT_EQ(s.Shapes(1)->Parent, s.Shapes(0));
  EXPECT_EQ(s.Shapes(2)->Parent, s.Shapes(0));
  EXPECT_EQ(s.Shapes(3)->Parent, s.Shapes(2));
  EXPECT_EQ(s.Shapes(4)->Parent, nullptr);
  EXPECT_TRUE(s.Shapes(4)->IsBackground());

  // Scheme colours: the slide's own scheme, else its master's; explicit values
  // and indexes past the scheme stay as they are.
  TPowerPointSlide master(&doc);
  master.HasColorScheme = true;
  for (Cardinal i = 0; i < 8; ++i) master.ColorScheme[i] = 0x000010 * i;
  slide.Master = &master;
  const struct {
    Cardinal In, Out;
  } colours[] = {{0x01000000, 0xFF000010}, {0x07000000, 0xFF000070}, {0xFE123456, 0xFE123456},
                 {0x08000000, 0x08000000}, {0xFFFFFFFF, 0xFF000000}};
  for (const auto& c : colours) EXPECT_EQ(Cardinal(slide.GetColor(Integer(c.In))), c.Out) << std::hex << c.In;
  slide.HasColorScheme = true;
  slide.ColorScheme[1] = 0x00ABCDEF;
  EXPECT_EQ(Cardinal(slide.GetColor(0x01000000)), 0xFFABCDEFu);
  // A master chain that loops ends.
  master.Master = &slide;
  slide.HasColorScheme = master.HasColorScheme = false;
  EXPECT_EQ(slide.GetColor(0x01000000), 0x01000000);
}

// The master's date, number and footer placeholders show the slide's fields
// where its headers and footers turn them on, and so do the master's texts of
// one such field alone (no placeholders: a master's footer areas as LibreOffice
// writes them); other placeholders show no sample text, and the master's shapes
// keep their own text for the next slide.
TEST(PPTDocument, MasterFieldsShowTheSlidesText) {
  TOArtWriter fields, container;
  fields.Rec(0, 0, 4058, TOArtWriter().U16(3).U16(0x2D).B);
  fields.Rec(0, 0, 4026, TOArtWriter().U16('1').U16('/').U16('2').B);
  fields.Rec(0, 2, 4026, TOArtWriter().U16('F').U16('t').B);
  TOArtWriter atom;
  for (int i = 0; i < 6; ++i) atom.U32(0);
  container.Rec(2, 0, 1007, atom.B).Rec(0xF, 0, 4057, fields.B);
  TOArtWriter slideRecord;
  slideRecord.Rec(0xF, 0, 1006, container.B);
  TPPTTestDocument doc;
  doc.SetMainStream(slideRecord.B, TOArtWriter().U32(1 | (1 << 20)).U32(0).B);
  TPowerPointSlide master(&doc), slide(&doc);
  slide.PersistId = 1;
  doc.LoadSlide(&slide);
  ASSERT_TRUE(slide.HeadersFooters.Found);
  EXPECT_EQ(slide.HeadersFooters.Flags, 0x2D);
  EXPECT_EQ(slide.HeadersFooters.DateFormat, 3);
  EXPECT_EQ(slide.HeadersFooters.UserDate, u"1/2");
  EXPECT_EQ(slide.HeadersFooters.Footer, u"Ft");
  slide.Master = &master;
  slide.SlideNumber = 12;
  for (const Byte type : {7, 8, 9, 1, 107, 108, 109}) {
    auto* m = new TOfficeArtShape(&master, false);
    m->ShapeId = 100 + type;
    if (type > 100)
      m->FieldKind = Byte(type - 100);
    else
      m->PlaceholderType = type;
    m->ClientAnchor = {0, 0, 50, 20};
    m->Text = u"*";
    m->AddParagraphRun(1, 2, TCSSStyleSet(), String(), 0);
    m->AddCharacterRun(1, 2, nullptr, 0, -1);
    master.Shapes.Add(m);
  }
  for (const Word flags : {Word(0x2D), Word(0)}) {
    SCOPED_TRACE(flags);
    slide.HeadersFooters.Flags = flags;
    const String html = slide.GetHTML();
    for (const char16_t* text : {u">1/2<", u">12<", u">Ft<"}) EXPECT_EQ(Count(html, text), flags ? 2u : 0u) << ToUTF8(html);
    EXPECT_EQ(Count(html, u"*"), 0u) << ToUTF8(html);
  }
  EXPECT_EQ(master.Shapes.Shapes(1)->Text, u"*");
  // Today's date in the field's form, unless the user's date is chosen.
  slide.HeadersFooters.Flags = 0x2B;
  const String today = PPTDateFieldText(3, Now());
  EXPECT_EQ(Count(slide.GetHTML(), u">" + today + u"<"), 2u) << ToUTF8(slide.GetHTML());
  slide.HeadersFooters.Flags = 0x2F;
  EXPECT_EQ(Count(slide.GetHTML(), u">1/2<"), 2u);
  // Without a container of its own the slide takes the document's.
  slide.HeadersFooters = {};
  doc.SlideHeadersFooters = {true, 0x8, 0, u"", u""};
  EXPECT_EQ(Count(slide.GetHTML(), u">12<"), 2u);
}

TEST(PPTDocument, DateFieldForms) {
  const TDateTime moment = EncodeDate(2026, 12, 6) + EncodeTime(13, 5, 9, 0);
  const struct {
    Integer Format;
    const char16_t* Text;
  } cases[] = {{0, u"12/6/2026"},
               {1, u"Sunday, December 06, 2026"},
               {2, u"06 December 2026"},
               {3, u"December 06, 2026"},
               {4, u"06-Dec-26"},
               {5, u"December 26"},
               {6, u"Dec-26"},
               {7, u"12/6/2026 1:05 PM"},
               {8, u"12/6/2026 1:05:09 PM"},
               {9, u"13:05"},
               {10, u"13:05:09"},
               {11, u"1:05 PM"},
               {12, u"1:05:09 PM"},
               {13, u"12/6/2026"},
               {-1, u"12/6/2026"}};
  for (const auto& c : cases) EXPECT_EQ(PPTDateFieldText(c.Format, moment), c.Text) << c.Format;
}

// A slide's own background lies beneath the master's shapes, as the master's does.
TEST(PPTDocument, BackgroundsBeneathMasterShapes) {
  TPPTTestDocument doc;
  TPowerPointSlide master(&doc), slide(&doc);
  slide.Master = &master;
  auto add = [](TPowerPointSlide& AOn, Integer AId, bool ABackground) {
    auto* s = new TOfficeArtShape(&AOn, false);
    s->ShapeId = AId;
    s->ShapeFlags = ABackground ? 0x400 : 0;
    s->ClientAnchor = {0, 0, 50, 20};
    s->Properties.push_back({OfficeArtProp::FillColor, 0x0000FF, {}});
    AOn.Shapes.Add(s);
  };
  add(master, 1, true);
  add(master, 2, false);
  add(slide, 3, false);
  add(slide, 4, true);
  const String html = slide.GetHTML();
  std::vector<size_t> at;
  for (const char16_t* id : {u"shape-id=\"1\"", u"shape-id=\"4\"", u"shape-id=\"2\"", u"shape-id=\"3\""}) {
    at.push_back(html.find(id));
    ASSERT_NE(at.back(), String::npos) << ToUTF8(id);
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << ToUTF8(html);
}
