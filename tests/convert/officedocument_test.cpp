/*
 * Exercises the base class of the document readers through small subclasses whose HTML is simply
 * the bytes of their source. Loading calls Parse once; the getters then combine HTML and CSS,
 * strip the markup for text, or hand the page to a registered image converter. Some checks watch
 * state that must survive a call: the switches, the caller's stream and the globally registered
 * converter. The rest cover page size names, unit conversion and code page decoding.
 */
#include "convert/officedocument.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "convert/officeutils.h"
#include "recordingimageconverter.h"

namespace {

// A reader whose HTML and CSS are what its source holds.
class TTestDocument : public THtOfficeDocument {
  VM_CLASS(TTestDocument, THtOfficeDocument)
 public:
  String CSS;
  Integer Parses = 0;
  // Makes GetHTML throw, to show that GetText puts the switches back even when it fails halfway.
  bool Fail = false;
  // Holds the image switch as GetHTML last saw it, which can differ from its value before and
  // after the call.
  bool ImagesSeen = true;
  void Parse() override {
    ++Parses;
    // Reads from the current position and not from the start, so a stream used twice must be
    // rewound by the caller. Each byte becomes one character, which suits ASCII samples only.
    TBytes b(size_t(FSource->Size() - FSource->Position()));
    if (!b.empty()) FSource->ReadBuffer(b.data(), Int64(b.size()));
    FHTML->Add(String(b.begin(), b.end()));
  }
  String GetCSS() override { return CSS; }
  String GetHTML() override {
    ImagesSeen = GetImagesEnabled();
    if (Fail) throw EHtOfficeException(u"broken");
    return THtOfficeDocument::GetHTML();
  }
};
VM_IMPLEMENT_CLASS(TTestDocument)

// A stream that notes its own end.
class TWatchedStream : public TBytesStream {
 public:
  // Freed refers to a variable of the test, which has to outlive the stream because the destructor
  // writes to it.
  explicit TWatchedStream(const TBytes& b, bool& freed) : TBytesStream(b), Freed(freed) {}
  ~TWatchedStream() override { Freed = true; }
  bool& Freed;
};

TBytes B(const std::string& s) { return TBytes(s.begin(), s.end()); }

TEST(OfficeDocument, LoadsOutputsAndSwitches) {
  bool freed = false;
  // Allocated outside the block so that the document dies first; the flag then tells whether it
  // took the stream with it.
  auto* s = new TWatchedStream(B("<p>Hello <b>world</b></p>"), freed);
  {
    TTestDocument d;
    d.LoadFromStream(s);
    EXPECT_EQ(d.Parses, 1);
    // Without CSS no style tags are written at all.
    EXPECT_EQ(d.GetStyledHTML(), u"<p>Hello <b>world</b></p>");
    d.CSS = u"p{color:red}";
    EXPECT_EQ(d.GetStyledHTML(), u"<style>p{color:red}</style><p>Hello <b>world</b></p>");
    EXPECT_EQ(d.GetText(nullptr), u"Hello world");
    // GetText turned the images off while it fetched the HTML and on again afterwards; the two
    // lines check both halves.
    EXPECT_FALSE(d.ImagesSeen);
    EXPECT_TRUE(d.ImagesEnabled);
    d.Fail = true;
    d.FontCSS = true;
    EXPECT_THROW(d.GetText(nullptr), EHtOfficeException);
    EXPECT_TRUE(d.ImagesEnabled && d.EmbedImages && d.FontCSS);
    d.Fail = false;
    TBytesStream out;
    d.SaveToStream(&out);
    // Two bytes for each character and nothing more, so the output is UTF-16 with the low byte
    // first and has no byte order mark.
    EXPECT_EQ(out.Size(), Int64(2 * std::u16string_view(u"<style>p{color:red}</style><p>Hello <b>world</b></p>").size()));
    EXPECT_EQ(out.Bytes()[0], '<');
    EXPECT_EQ(out.Bytes()[1], 0);
    try {
      d.GetPart(0);
      FAIL();
    } catch (const EHtOfficeException& e) {
      EXPECT_EQ(e.Message(), u"TTestDocument do not support parts");
    }
    EXPECT_EQ(d.GetDocument(), &d);
  }
  EXPECT_FALSE(freed);  // the caller's stream
  delete s;
  EXPECT_TRUE(freed);

  TTestDocument t;
  // Text-only mode also switches off images and font loading, and has to be set before the load
  // because loading parses at once.
  t.SetTextOnly(true);
  EXPECT_TRUE(t.TextOnly);
  EXPECT_FALSE(t.ImagesEnabled);
  EXPECT_FALSE(t.FontLoading);
  t.LoadFromBytes(B("x"));
  EXPECT_EQ(t.GetHTML(), u"x");
  std::string path = ::testing::TempDir() + "office_doc.txt";
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is loaded.
  std::ofstream(path) << "<i>file</i>";
  TTestDocument f;
  f.LoadFromFile(UTF8ToString(path));
  EXPECT_EQ(f.GetHTML(), u"<i>file</i>");
  EXPECT_EQ(f.ShortFileName, u"office_doc.txt");
}

// Notes the switches it was parsed with.
class TSwitchDocument : public TTestDocument {
  VM_CLASS(TSwitchDocument, TTestDocument)
 public:
  // Static, because the class-level conversions create and drop the document themselves and leave
  // the test no object to ask.
  static inline bool TextOnlyAtParse, ImagesAtParse, FontsAtParse, Bad;
  void Parse() override {
    TextOnlyAtParse = TextOnly;
    ImagesAtParse = ImagesEnabled;
    FontsAtParse = FontLoading;
    if (Bad) throw EHtOfficeException(u"broken");
    TTestDocument::Parse();
  }
};
VM_IMPLEMENT_CLASS(TSwitchDocument)

class TTextOnlyDocument : public TSwitchDocument {
  VM_CLASS(TTextOnlyDocument, TSwitchDocument)
 public:
  bool SupportsTextOnly() const override { return true; }
};
VM_IMPLEMENT_CLASS(TTextOnlyDocument)

TEST(OfficeDocument, ClassLevelConversionsAndConverters) {
  TBytesStream s(B("<p>a</p>"));
  // A class that does not support text-only is parsed normally and its markup stripped, but images
  // and fonts are off during the parse all the same.
  EXPECT_EQ(TSwitchDocument::ClassInfo().StreamtoText(&s, nullptr, nullptr), u"a");
  EXPECT_FALSE(TSwitchDocument::TextOnlyAtParse);
  EXPECT_FALSE(TSwitchDocument::ImagesAtParse);
  EXPECT_FALSE(TSwitchDocument::FontsAtParse);
  // The previous conversion left the stream at its end, where Parse would read nothing.
  s.SetPosition(0);
  EXPECT_EQ(TTextOnlyDocument::ClassInfo().StreamtoText(&s, nullptr, nullptr), u"a");
  EXPECT_TRUE(TSwitchDocument::TextOnlyAtParse);
  s.SetPosition(0);
  EXPECT_EQ(TSwitchDocument::ClassInfo().StreamtoHTML(&s, nullptr), u"<p>a</p>");
  EXPECT_TRUE(TSwitchDocument::ImagesAtParse);
  // A failed load reaches the caller; the stream stays the caller's.
  TSwitchDocument::Bad = true;
  s.SetPosition(0);
  EXPECT_THROW(TSwitchDocument::ClassInfo().StreamtoHTML(&s, nullptr), EHtOfficeException);
  TSwitchDocument::Bad = false;
  EXPECT_EQ(s.Size(), 8);
  // The converter offers its class.
  IPtr<IHtDocumentConverter> c(new THtOfficeConverter<TSwitchDocument>());
  EXPECT_EQ(c->GetDocumentClass(), &TSwitchDocument::ClassInfo());
  s.SetPosition(0);
  EXPECT_EQ(c->StreamtoHTML(&s, nullptr), u"<p>a</p>");
  // Without an image converter there is no picture and no transparency.
  TTestDocument d;
  // With no converter registered RenderToPNG reports false and MakeTransparent leaves its data
  // alone.
  TBytes png{1}, data{2};
  String ext = u"png";
  EXPECT_FALSE(d.RenderToPNG(png, 100, 100));
  d.MakeTransparent(data, ext, 0);
  EXPECT_EQ(data, TBytes{2});
}

// An image converter that notes what the documents hand it.
// A document of two parts, each with its own HTML.
class TPartsDocument : public TTestDocument {
  VM_CLASS(TPartsDocument, TTestDocument)
 public:
  // The vector owns the parts and GetPart lends out a plain pointer; an index out of range throws
  // from at().
  std::vector<std::unique_ptr<TTestDocument>> Parts;
  Integer GetPartCount() override { return Integer(Parts.size()); }
  TOfficeObject* GetPart(Integer Index) override { return Parts.at(size_t(Index)).get(); }
};
VM_IMPLEMENT_CLASS(TPartsDocument)

TEST(OfficeDocument, PreviewAndTransparencyThroughTheImageConverter) {
  // The converter is shared by the whole process, so the earlier one is kept and registered again
  // at the end; other tests rely on there being none.
  IPtr<IHtImageConverter> before = THtDocumentConverter::ImageConverter();
  // The plain pointer is only for reading the notes; the registered reference keeps the object
  // alive.
  auto* rec = new TRecordingImageConverter();
  THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(rec));
  // A whole document: its styled HTML; the old bytes are replaced.
  TTestDocument whole;
  whole.CSS = u"p{}";
  whole.LoadFromBytes(B("<p>a</p>"));
  TBytes png{1, 2, 3};
  EXPECT_TRUE(whole.RenderToPNG(png, 200, 100));
  EXPECT_EQ(png, TBytes{0x89});
  EXPECT_EQ(rec->HTML, u"<style>p{}</style><p>a</p>");
  EXPECT_EQ(rec->Page, 0);
  EXPECT_EQ(rec->MaxWidth, 200);
  EXPECT_EQ(rec->MaxHeight, 100);
  // With parts: the first part, behind the style tags even when the CSS is empty.
  TPartsDocument parts;
  for (const char* html : {"<p>first</p>", "<p>second</p>"}) {
    parts.Parts.push_back(std::make_unique<TTestDocument>());
    parts.Parts.back()->LoadFromBytes(B(html));
  }
  // The parent holds the text of both parts, so a preview with only the first shows that the part
  // was used and not the parent.
  parts.LoadFromBytes(B("<p>first</p><p>second</p>"));
  EXPECT_TRUE(parts.RenderToPNG(png, 10, 10));
  EXPECT_EQ(rec->HTML, u"<style></style><p>first</p>");
  // Transparency goes to the converter.
  TBytes data{1};
  String ext = u"jpg";
  whole.MakeTransparent(data, ext, 0xFFFFFF);
  EXPECT_EQ(rec->Transparent, 0xFFFFFFu);
  EXPECT_EQ(data, TBytes{9});
  // Both arguments are changed in place: the converter answers with new bytes and the extension
  // that fits them.
  EXPECT_EQ(ext, u"PNG");
  THtDocumentConverter::RegisterImageConverter(before);
}

TEST(OfficeDocument, PageSizeNames) {
  struct {
    Single W, H;
    const char16_t* Out;
  } cases[] = {
      {793.7f, 1122.5f, u"A4 portrait"},   {1123, 794, u"A4 landscape"}, {816, 1056, u"letter portrait"},
      {816, 1057, u"816px 1057px"},        {300.4f, 200.6f, u"300px 201px"}, {559, 794, u"A5 portrait"},
      {1632, 1056, u"ledger landscape"},
  };
  // Sizes are rounded to whole pixels before the lookup, so 793.7 x 1122.5 matches A4 at 794 x
  // 1123. There is no tolerance beyond that: 816 x 1057 is one pixel off letter and is written in
  // pixels.
  for (auto& c : cases) EXPECT_EQ(THtOfficeDocument::GetPageSizeCSS(c.W, c.H), c.Out) << c.W << "x" << c.H;
  THtHeaderFooterList list;
  auto* h = THtPageHeaderFooter::ClassInfo().Create(nullptr);
  list.Add(h);
  EXPECT_EQ(list.GetItem(0)->GetHTML(), u"");
  EXPECT_EQ(list.GetItem(0)->PageType, hfpNone);
}

TEST(OfficeUtils, Conversions) {
  // A pixel is 1440 / 96 = 15 twips, and halves decide the rounding: 22 / 15 = 1.47 gives 1 and 23
  // / 15 = 1.53 gives 2. For EMU a pixel is 914400 / 96 = 9525, so the step lies between 4762 and
  // 4763.
  EXPECT_EQ(TwipsToPixels(22), 1);
  EXPECT_EQ(TwipsToPixels(23), 2);
  EXPECT_EQ(TwipsToPixels(7), 0);
  EXPECT_EQ(TwipsToPixels(8), 1);
  EXPECT_EQ(TwipsToPixels(-22), -1);
  EXPECT_EQ(TwipsToPixels(1440), 96);
  EXPECT_EQ(EMUToPixels(4762), 0);
  EXPECT_EQ(EMUToPixels(4763), 1);
  EXPECT_EQ(EMUToPixels(914400), 96);
  EXPECT_FLOAT_EQ(EMUToPixelsF(9525), 1);
  EXPECT_EQ(PackRGB(255, 128, 0), 0x00FF8000);
  // Only the low eight bits of each channel count: 0x1FF becomes FF and 0x101 becomes 01.
  EXPECT_EQ(PackRGB(0x1FF, 0, 0x101), 0x00FF0001);
  EXPECT_EQ(ExtractPartName(u"xl/worksheets/sheet1.xml"), u"sheet1.xml");
  EXPECT_EQ(ExtractPartName(u"a/"), u"");
  EXPECT_EQ(ExtractPartName(u"plain"), u"plain");
  EXPECT_EQ(CodePageBytesToString({0xC3, 0xA9}, 65001, 0, -1), u"\u00E9");
  EXPECT_EQ(CodePageBytesToString({}, 1252, 0, -1), u"");
  // The last two arguments are the start and the count, where -1 means up to the end.
  EXPECT_EQ(CodePageBytesToString({'a', 'b', 'c'}, 1252, 1, 1), u"b");
  TBytesStream two(TBytes{'h', 'i'});
  // Two bytes are there but four are asked for; the result keeps the full length with zeros
  // behind. The expected string needs its length given, or it would end at the first zero.
  EXPECT_EQ(ReadCodePageString(&two, 4, 1252), String(u"hi\0\0", 4));
  EXPECT_EQ(ASCIIBytesToString({'a', 'b', 0xC3}, 1, 2), u"b?");
}

// Every byte of code pages 1252 and 10000 against the committed table that
// tools/golden/codepages.py made from Python's codecs.
TEST(OfficeUtils, CodePageBytesMatchTheReference) {
  std::ifstream f("tests/fixtures/rtl/codepages.txt");
  ASSERT_TRUE(f);
  int checked = 0;
  for (std::string line; std::getline(f, line);) {
    std::istringstream s(line);
    std::string kind;
    int cp;
    s >> kind >> cp;
    // Rows of other kinds or code pages are passed over; for the two wanted ones the 256 values
    // follow on the same line.
    if (kind != "sb" || (cp != 1252 && cp != 10000)) continue;
    TBytes all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = Byte(i);
    String got = CodePageBytesToString(all, cp, 0, -1);
    ASSERT_EQ(got.size(), 256u);
    for (int i = 0; i < 256; ++i) {
      std::string hex;
      s >> hex;
      EXPECT_EQ(got[size_t(i)], Char(std::stoul(hex, nullptr, 16))) << cp << " byte " << i;
    }
    ++checked;
  }
  // Exactly one row for each code page must have been compared, so a missing row fails as well.
  EXPECT_EQ(checked, 2);
}

}  // namespace
