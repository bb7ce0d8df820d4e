// Pictures of pages: image XObjects and inline images decoded, masked, encoded
// and placed, on tiny hand-made images whose pixels are known.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include <map>

#include "core/htzip.h"
#include "core/urlcoding.h"
#include "draw/bitmapdata.h"
#include "draw/docconverter.h"
#include "images/imageconverter.h"
#include "images/images_init.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfimage.h"
#include "pdf/pdfobjects.h"
#include "pdffilemaker.h"
#include "readerstest.h"
#include "pdfbytes.h"

namespace {

// Wraps the data as an image XObject. The dictionary part is pasted in as it stands, so it must
// begin with a slash, and Length is taken from the string's size. Data that holds a zero byte
// therefore has to come as a std::string built with an explicit length, because a plain literal
// would end at that byte.
std::string ImageStream(const std::string& dict, const std::string& data) {
  return "<</Type/XObject/Subtype/Image" + dict + "/Length " + std::to_string(data.size()) + ">>stream\n" + data +
         "\nendstream";
}

// Most tests here take the same route: Open builds a one-page PDF in memory, Html renders the
// page, and Pictures decodes the data URLs found in that markup. The pixels checked are thus the
// ones a reader of the HTML gets, after masking and encoding, not an inner state of the document.
class PDFImages : public TReadersTest {
 protected:
  void SetUp() override {
    TReadersTest::SetUp();
    InitializeImages();
  }
  // A page whose resources (object 14) name the image objects 15-19 /I15../I19.
  std::unique_ptr<TPDFDocument> Open(const std::string& content, const std::map<int, std::string>& images,
                                     bool embed = true) {
    // Works on a copy, since object 14 is added to the map. An entry 14 given by a test would be
    // replaced.
    std::map<int, std::string> extra = images;
    // The five names are listed whether or not a test supplies the objects, so content may draw
    // just those it passes in. Objects 16 and 17 also serve as masks, globals or streams that are
    // referred to by number and not drawn. GA and G1 set the fill alpha to one half and to 1.
    extra[14] = "<</XObject<</I15 15 0 R/I16 16 0 R/I17 17 0 R/I18 18 0 R/I19 19 0 R>>/Font<</F1 5 0 R>>"
                "/ExtGState<</GA<</ca 0.5>>/G1<</ca 1>>>>>>";
    auto d = std::make_unique<TPDFDocument>();
    // The image settings are made before the bytes are loaded. The prefix shows up in the markup
    // when embedding is off, as in "res:15.0000ff".
    d->SetImagesEnabled(true);
    d->EmbedImages = embed;
    d->ImageURLPrefix = u"res:";
    d->LoadFromBytes(B(OnePagePDF(content, kPaintPage, extra)));
    return d;
  }
  static std::string Html(TPDFDocument& d) { return ToUTF8(d.Page(0)->GetHTML()); }
  // The pictures of the page's img elements (and pattern images), decoded.
  static std::vector<std::unique_ptr<THtBitmapData>> Pictures(const std::string& html) {
    // Scans for the data URL prefix and takes the base64 text up to the closing quote. The results
    // keep the order of the markup, so index 0 is the first picture on the page.
    std::vector<std::unique_ptr<THtBitmapData>> r;
    const std::string key = "data:image/bitmap;base64,";
    THtImageConverter conv;
    for (size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
      const size_t from = at + key.size(), to = html.find('"', from);
      const TBytes bytes = Base64ToBytes(UTF8ToString(html.substr(from, to - from)));
      // Starts as null, and whatever the decoder leaves here goes into the list, which then owns
      // it. A picture that gave no bitmap still counts as an entry, so the tests check the size
      // first and then that the entry is not null before they read pixels.
      THtBitmapData* b = nullptr;
      conv.DecodePNG(bytes, b);
      r.emplace_back(b);
    }
    return r;
  }
};

TEST_F(PDFImages, DecodedMaskedAndPlaced) {
  // Two rows of two pixels: red, green, then blue and 0B8080. The length 12 is spelled out because
  // the data holds zero bytes.
  const std::string rgb = ImageStream("/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8",
                                      std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x0b\x80\x80", 12));
  auto d = Open("q 200 0 0 100 50 60 cm /I15 Do Q", {{15, rgb}});
  const std::string h = Html(*d);
  // Points become pixels by 1.3333: 200 x 100 gives the scale 266.66 by 133.33, and x = 50 gives
  // 66.665. HTML counts y from the top, so the upper edge at 60 + 100 = 160 points, 213.328 px, is
  // taken from the page height of 1056 px, which leaves 842.672.
  EXPECT_NE(h.find("<img loading=\"lazy\" style=\"transform: translate(66.665px,842.672px) scale(266.66,133.33);\" "
                   "src=\"data:image/bitmap;base64,"),
            std::string::npos)
      << h;
  auto pics = Pictures(h);
  ASSERT_EQ(pics.size(), 1u);
  ASSERT_TRUE(pics[0]);
  EXPECT_EQ(pics[0]->Width(), 2);
  EXPECT_EQ(pics[0]->GetPixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pics[0]->GetPixel(1, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(pics[0]->GetPixel(0, 1) & 0xFFFFFF, 0x0000FFu);

  // A colour-key mask hides the pixel whose red lies in 10..20.
  auto k = Open("/I15 Do", {{15, ImageStream("/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8"
                                             "/Mask[10 20 0 255 0 255]",
                                             std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x0b\x80\x80", 12))}});
  auto kp = Pictures(Html(*k));
  ASSERT_EQ(kp.size(), 1u);
  ASSERT_TRUE(kp[0]);
  // The pixel 0B8080 has red 11, inside 10..20, and the green and blue ranges admit any value, so
  // it turns clear. The red pixel has 255 in that channel and stays opaque.
  EXPECT_EQ(kp[0]->GetPixel(1, 1) >> 24, 0u);
  EXPECT_EQ(kp[0]->GetPixel(0, 0) >> 24, 0xFFu);
}

TEST_F(PDFImages, JPEGPassedOnUnlessMasked) {
  THtBitmapData src(8, 8, 32);
  // One flat colour, so that the lossy encoding shifts the values by little and the decoded
  // picture can be compared within a small tolerance.
  src.Clear(0xFF2080C0);
  THtImageConverter conv;
  TBytes jpeg;
  ASSERT_TRUE(conv.EncodeJPEG(&src, jpeg));
  const std::string j(jpeg.begin(), jpeg.end());
  const std::string dict = "/Width 8/Height 8/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/DCTDecode";
  auto d = Open("/I15 Do", {{15, ImageStream(dict, j)}});
  // Compares the whole base64 text up to the closing quote: the page must carry the very bytes of
  // the stream, not a picture decoded and encoded again.
  EXPECT_NE(Html(*d).find("src=\"data:image/bitmap;base64," + ToUTF8(BytesToBase64(jpeg)) + "\""),
            std::string::npos);
  // With a soft mask it is decoded and written as a masked PNG.
  auto m = Open("/I15 Do", {{15, ImageStream(dict + "/SMask 16 0 R", j)},
                            {16, ImageStream("/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", "\x80")}});
  auto p = Pictures(Html(*m));
  ASSERT_EQ(p.size(), 1u);
  ASSERT_TRUE(p[0]);
  // The mask is a single pixel of 80, stretched over all 8 x 8 pixels, so a pixel inside the
  // picture has that alpha too.
  EXPECT_EQ(p[0]->GetPixel(3, 3) >> 24, 0x80u);
  // The shift binds tighter than the mask, so this reads the red byte. The tolerance of 6 allows
  // for the JPEG loss.
  EXPECT_NEAR(int(p[0]->GetPixel(3, 3) >> 16 & 0xFF), 0x20, 6);
  EXPECT_NEAR(int(p[0]->GetPixel(3, 3) & 0xFF), 0xC0, 6);
}

TEST_F(PDFImages, StencilsAndBits) {
  // 3 x 2 stencil, rows of one byte: 0 paints in the fill colour, 1 is clear;
  // Decode [1 0] turns that round.
  const std::string rows("\x40\xA0", 2);  // 010, 101
  // Without BitsPerComponent a stencil still has one bit per pixel.
  for (const char* decode : {"/BitsPerComponent 1", "/BitsPerComponent 1/Decode[1 0]", "", "/Decode[1 0]"}) {
    SCOPED_TRACE(decode);
    // The fill colour is set to red before the stencil is drawn, as a stencil has no colour of its
    // own. A painted pixel is therefore opaque red, FFFF0000.
    auto d = Open("1 0 0 rg /I15 Do", {{15, ImageStream(std::string("/Width 3/Height 2/ImageMask true") + decode, rows)}});
    auto p = Pictures(Html(*d));
    ASSERT_EQ(p.size(), 1u);
    ASSERT_TRUE(p[0]);
    const bool inverted = std::string(decode).find("Decode") != std::string::npos;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        // The first pixel is in the high bit. Row 0 is 40, or 0100 0000, so x = 1 reads 1 and its
        // neighbours 0; row 1 is A0 and reads 1, 0, 1. The low five bits are padding.
        const bool bit = (Byte(rows[y]) >> (7 - x)) & 1;
        // Without Decode a 0 bit paints, so row 0 paints x = 0 and 2. With Decode [1 0] a 1 bit
        // paints, which leaves x = 1 alone in that row.
        const bool paints = bit == inverted;
        const Cardinal c = p[0]->GetPixel(x, y);
        // A painted pixel is compared in full, but of a clear one just the alpha, since its colour
        // cannot be seen.
        if (paints)
          EXPECT_EQ(c, 0xFFFF0000u) << x << "," << y;
        else
          EXPECT_EQ(c >> 24, 0u) << x << "," << y;
      }
  }

  // A 3 x 10 one-bit gray image with one byte per row keeps its one bit per
  // pixel (the depth is not guessed from the data size).
  std::string tall;
  // Even rows are 00, three black pixels; odd rows are E0, whose three high bits are white pixels.
  for (int i = 0; i < 10; ++i) tall += char(i % 2 ? 0xE0 : 0x00);
  auto g = Open("/I15 Do", {{15, ImageStream("/Width 3/Height 10/ColorSpace/DeviceGray/BitsPerComponent 1", tall)}});
  auto gp = Pictures(Html(*g));
  ASSERT_EQ(gp.size(), 1u);
  ASSERT_TRUE(gp[0]);
  EXPECT_EQ(gp[0]->Height(), 10);
  // Row 0 must be black and row 1 white at the last column. A wrong depth or row length would take
  // these pixels from other bits.
  EXPECT_EQ(gp[0]->GetPixel(2, 0) & 0xFFFFFF, 0u);
  EXPECT_NE(gp[0]->GetPixel(2, 1) & 0xFFFFFF, 0u);
}

// Samples of 16 bits are big-endian: red stays red, a grey stays grey.
TEST_F(PDFImages, SixteenBitSamples) {
  // The low bytes differ from the high ones to show which byte is kept: 807F becomes 80, and 20FF
  // becomes 20, so the value is cut and not rounded up to 21. In the CMYK case the first pixel has
  // no ink, and the second has full black.
  const struct {
    const char* dict;
    std::string data;
    // The two expected pixels as RGB; the alpha is masked off before they are compared.
    Cardinal first, second;
  } cases[] = {
      {"/ColorSpace/DeviceRGB", std::string("\xff\x01\x00\x02\x00\x03\x12\x00\x34\x00\x56\x00", 12), 0xFF0000u,
       0x123456u},
      {"/ColorSpace/DeviceGray", std::string("\x80\x7f\x20\xff", 4), 0x808080u, 0x202020u},
      {"/ColorSpace/DeviceCMYK", std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff", 16),
       CMYKToARGB(0) & 0xFFFFFF, 0x000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    auto d = Open("/I15 Do", {{15, ImageStream(std::string("/Width 2/Height 1/BitsPerComponent 16") + c.dict, c.data)}});
    auto p = Pictures(Html(*d));
    ASSERT_EQ(p.size(), 1u);
    ASSERT_TRUE(p[0]);
    ASSERT_EQ(p[0]->Width(), 2);
    EXPECT_EQ(p[0]->GetPixel(0, 0) & 0xFFFFFF, c.first);
    EXPECT_EQ(p[0]->GetPixel(1, 0) & 0xFFFFFF, c.second);
  }
}

TEST_F(PDFImages, FaxPictures) {
  // Group 4: a white row (V0) and a row of white 4, black 4 (horizontal mode).
  auto d = Open("/I15 Do", {{15, ImageStream("/Width 8/Height 2/ColorSpace/DeviceGray/BitsPerComponent 1"
                                             "/Filter/CCITTFaxDecode/DecodeParms<</K -1/Columns 8/Rows 2>>",
                                             std::string("\x9b\x60", 2))}});
  // The bytes 9B 60 are 1001 1011 0110 0000 and read as 1 (V0), 001 (horizontal mode), 1011 (white
  // run of 4), 011 (black run of 4) and five unused bits. The first row copies the imagined white
  // line above it.
  auto p = Pictures(Html(*d));
  ASSERT_EQ(p.size(), 1u);
  ASSERT_TRUE(p[0]);
  EXPECT_NE(p[0]->GetPixel(7, 0) & 0xFFFFFF, 0u);
  EXPECT_NE(p[0]->GetPixel(0, 1) & 0xFFFFFF, 0u);
  EXPECT_EQ(p[0]->GetPixel(7, 1) & 0xFFFFFF, 0u);
}

// A JBIG2 picture whose symbols are in its JBIG2Globals stream shows the page
// the reference decoders give (tools/golden/pdf_jbig2.py).
TEST_F(PDFImages, JBIG2Pictures) {
  // Reads a whole file in binary mode. A file that cannot be opened gives an empty string; for the
  // reference page that leaves w at 0, and the check on w ends the test before any pixel is read.
  auto file = [](const std::string& name) {
    std::ifstream f("tests/fixtures/pdf/jbig2/" + name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(f), {}};
  };
  const std::string pbm = file("text-c1-s1.pbm");
  std::istringstream head(pbm);
  std::string magic;
  int w = 0, h = 0;
  head >> magic >> w >> h;
  // In a raw PBM one whitespace byte follows the height, and the packed rows start right after it.
  // The header must hold no comment line, as the plain reads of magic, width and height would stop
  // there.
  const size_t start = size_t(head.tellg()) + 1;
  ASSERT_GT(w, 0);
  const std::string dict = "/Width " + std::to_string(w) + "/Height " + std::to_string(h) +
                           "/ColorSpace/DeviceGray/BitsPerComponent 1/Filter/JBIG2Decode";
  for (bool withGlobals : {true, false}) {
    SCOPED_TRACE(withGlobals);
    const std::string glob = "<</Length " + std::to_string(file("text-c1-s1.glob").size()) + ">>stream\n" +
                             file("text-c1-s1.glob") + "\nendstream";
    // Object 16 is in the file in both runs; what changes is whether the image's DecodeParms refer
    // to it.
    auto d = Open("/I15 Do",
                  {{15, ImageStream(dict + (withGlobals ? "/DecodeParms<</JBIG2Globals 16 0 R>>" : ""), file("text-c1-s1.jb2"))},
                   {16, glob}});
    auto p = Pictures(Html(*d));
    ASSERT_EQ(p.size(), 1u);
    ASSERT_TRUE(p[0]);
    int black = 0, wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // PBM rows are padded to whole bytes, with the first pixel in the high bit. For a width of
        // 10 a row takes (10 + 7) / 8 = 2 bytes, and x = 9 is bit 6 of the second one.
        const bool ink = (Byte(pbm[start + y * ((w + 7) / 8) + x / 8]) >> (7 - x % 8)) & 1;
        // Without its globals the text region has no symbols: a white page.
        const bool want = withGlobals && ink;
        black += want;
        // A 1 in the PBM is black, while a black pixel of the picture has the RGB value 0, hence
        // the comparison with 0. Mismatches are counted, so a bad page gives one failure and not
        // one for each pixel.
        wrong += want != ((p[0]->GetPixel(x, y) & 0xFFFFFF) == 0);
      }
    EXPECT_EQ(wrong, 0);
    // Makes sure the reference has ink at all; otherwise a blank picture would pass the run with
    // globals. In the other run nothing black is wanted, so the count has to stay 0.
    EXPECT_EQ(black > 0, withGlobals);
  }
}

TEST_F(PDFImages, SharedSoftMaskMasksEveryImage) {
  // The first mask sample makes its pixel clear and the second leaves it opaque.
  const std::string smask = ImageStream("/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
                                        std::string("\x00\xff", 2));
  const std::string img = ImageStream("/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/SMask 17 0 R",
                                      std::string("\x80\x80", 2));
  // Two separate images refer to the same mask object 17. Using it for the first must leave it fit
  // for the second, so both pictures are checked for the same alpha values.
  auto d = Open("/I15 Do /I16 Do", {{15, img}, {16, img}, {17, smask}});
  auto p = Pictures(Html(*d));
  ASSERT_EQ(p.size(), 2u);
  for (auto& b : p) {
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetPixel(0, 0) >> 24, 0u);
    EXPECT_EQ(b->GetPixel(1, 0) >> 24, 0xFFu);
  }
}

TEST_F(PDFImages, OnceDecodedLinkedOrPatterned) {
  const std::string gray = ImageStream("/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", "\x80");
  // Drawn twice: one image object, decoded once.
  auto d = Open("/I15 Do /I15 Do", {{15, gray}});
  const std::string h = Html(*d);
  // Looks at the stream object behind object 15. Its Image is read after the page's HTML has been
  // made, because drawing is what brings the picture into being.
  auto* s = static_cast<TPDFStreamObject*>(static_cast<TPDFIndirectObject*>(d->GetObject(15, 0))->Value);
  ASSERT_TRUE(s->Image);
  EXPECT_TRUE(static_cast<TPDFImage*>(s->Image)->Prepared);
  // The picture object is shared, but the markup still has one img for each Do.
  EXPECT_EQ(Pictures(h).size(), 2u);

  // Not embedded: the URL names the object and the fill colour, and the
  // document prepares the picture when asked for it.
  auto l = Open("0 0 1 rg /I15 Do", {{15, gray}}, false);
  // The name is the object number, a dot and the fill colour in six hex digits, here blue. The
  // colour belongs in it because a stencil would look different under another fill.
  EXPECT_NE(Html(*l).find("src=\"res:15.0000ff\"/>"), std::string::npos);
  // The resource is asked for by its name without the "res:" prefix.
  const TBytes png = l->GetResource(u"15.0000ff");
  ASSERT_GT(png.size(), 8u);
  // A PNG signature is eight bytes long and has the letter P as its second byte.
  EXPECT_EQ(png[1], 'P');
  // A name without an object number gives no bytes, and neither does the number of an object that
  // is no picture: 14 is the resource dictionary.
  EXPECT_TRUE(l->GetResource(u"x").empty());
  EXPECT_TRUE(l->GetResource(u"14").empty());

  // A clip that is no rectangle fills the clip path with the picture.
  auto c = Open("0 0 m 100 0 l 50 80 l h W n /I15 Do", {{15, gray}});
  // The clip is a triangle, so the picture becomes the pattern that fills its path, and no img
  // element may be left on the page.
  const std::string ch = Html(*c);
  EXPECT_NE(ch.find("<defs><pattern id=\"img"), std::string::npos) << ch;
  EXPECT_NE(ch.find("\"/></pattern></defs><path fill=\"url(#img"), std::string::npos) << ch;
  EXPECT_EQ(ch.find("<img"), std::string::npos);
}

TEST_F(PDFImages, InlineImages) {
  // The two samples are followed by a newline and EI. The text after the image shows that the
  // parser found the end of the data and went on with the page content.
  const std::string content = std::string("q 10 0 0 10 0 0 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \x10\x20\nEI Q ") +
                              "BT /F1 12 Tf 72 700 Td (After) Tj ET";
  auto d = Open(content, {});
  const std::string h = Html(*d);
  auto p = Pictures(h);
  ASSERT_EQ(p.size(), 1u);
  ASSERT_TRUE(p[0]);
  EXPECT_EQ(p[0]->GetPixel(1, 0) & 0xFF, 0x20u);
  EXPECT_NE(h.find(">After</p>"), std::string::npos);

  // Pictures off: nothing but the text.
  auto off = std::make_unique<TPDFDocument>();
  // With images off the inline data still has to be skipped correctly, or the text behind it would
  // be lost.
  off->SetImagesEnabled(false);
  off->LoadFromBytes(B(OnePagePDF(content)));
  const std::string oh = ToUTF8(off->Page(0)->GetHTML());
  EXPECT_EQ(oh.find("<img"), std::string::npos);
  EXPECT_NE(oh.find(">After</p>"), std::string::npos);
}

// Inline images under each short filter name, alone and chained, with an
// Indexed space of short names; image XObjects behind the hexadecimal and
// run-length filters.
TEST_F(PDFImages, FilterNamesShortAndLong) {
  TBytes z;
  THtZIP::ZCompress(B(std::string("\x10\x20", 2)), z);
  const std::string zs(z.begin(), z.end());
  std::string zhex;
  // The comma joins both appends into the one loop body; the high half of the byte comes first, as
  // hexadecimal data needs.
  for (Byte b : z) zhex += "0123456789abcdef"[b >> 4], zhex += "0123456789abcdef"[b & 15];
  const std::string grey = "/W 2 /H 1 /CS /G /BPC 8 ";
  // Each case decodes to the bytes 10 20. The LZW data is the 9-bit codes 256 (clear), 16, 32 and
  // 257 (end). In the run-length data a length byte of 01 copies two bytes, 00 copies one, and 80
  // ends it.
  const struct {
    const char* Name;
    std::string Inline;  // BI ... EI, or empty
    std::string XObject;
  } cases[] = {
      {"AHx", grey + "/F /AHx ID 10 20>", ""},
      {"A85", grey + "/F /A85 ID &0L~>", ""},
      {"LZW", grey + "/F /LZW ID " + std::string("\x80\x04\x04\x10\x10", 5), ""},
      {"Fl", grey + "/F /Fl ID " + zs, ""},
      {"RL", grey + "/F /RL ID " + std::string("\x01\x10\x20\x80", 4), ""},
      {"AHx Fl", grey + "/F [/AHx /Fl] ID " + zhex + ">", ""},
      {"ASCIIHexDecode", "", ImageStream("/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"
                                         "/Filter/ASCIIHexDecode", "1020>")},
      {"RunLengthDecode", "", ImageStream("/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"
                                          "/Filter/RunLengthDecode", std::string("\x00\x10\x00\x20\x80", 5))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // An empty XObject marks an inline case; the closing EI is added here, after the filtered
    // data.
    auto d = c.XObject.empty() ? Open("q 10 0 0 10 0 0 cm BI " + c.Inline + "\nEI Q", {})
                               : Open("q 10 0 0 10 0 0 cm /I15 Do Q", {{15, c.XObject}});
    auto p = Pictures(Html(*d));
    ASSERT_EQ(p.size(), 1u);
    ASSERT_TRUE(p[0]);
    EXPECT_EQ(p[0]->GetPixel(0, 0) & 0xFFFFFF, 0x101010u);
    EXPECT_EQ(p[0]->GetPixel(1, 0) & 0xFFFFFF, 0x202020u);
  }
  // The palette has entry 0 red and entry 1 green, and the samples are 0 and 1. The length 7
  // covers the two samples, the newline and "EI Q"; without it the string would end at the first
  // zero byte.
  auto d = Open("q 10 0 0 10 0 0 cm BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1 <ff000000ff00>] ID " +
                    std::string("\x00\x01\nEI Q", 7),
                {});
  auto p = Pictures(Html(*d));
  ASSERT_EQ(p.size(), 1u);
  ASSERT_TRUE(p[0]);
  EXPECT_EQ(p[0]->GetPixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(p[0]->GetPixel(1, 0) & 0xFFFFFF, 0x00FF00u);
}

// Samples of 1, 2 and 4 bits in rows padded to a byte, in the order they are
// coded (first pixel in the high bits), and Decode arrays on them and on bytes.
TEST_F(PDFImages, SampleDepthsAndDecodeArrays) {
  // Entries 0 to 3 are red, green, blue and yellow.
  const std::string indexed = "/ColorSpace[/Indexed/DeviceRGB 3<ff000000ff000000ffffff00>]";
  // In the first case 1B is 00 01 10 11: three pixels take 0, 1, 2 and the last two bits are
  // padding; E4 then starts a new row with 3, 2, 1. Grey samples are spread over the full range,
  // so 4-bit 8 becomes 88 and 2-bit 1 becomes 55, or AA under Decode [1 0]. For an indexed image
  // Decode [255 0] turns the index round: FE gives 255 - 254 = 1, green.
  const struct {
    const char* Name;
    std::string Dict;
    std::string Data;
    std::vector<Cardinal> Pixels;  // RGB, row after row
  } cases[] = {
      {"indexed, 2 bits", "/Width 3/Height 2/BitsPerComponent 2" + indexed, std::string("\x1b\xe4", 2),
       {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x0000FF, 0x00FF00}},
      {"grey, 4 bits", "/Width 3/Height 1/BitsPerComponent 4/ColorSpace/DeviceGray", "\x0f\x80",
       {0x000000, 0xFFFFFF, 0x888888}},
      {"grey, 2 bits, Decode [1 0]", "/Width 4/Height 1/BitsPerComponent 2/ColorSpace/DeviceGray/Decode[1 0]", "\x1b",
       {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000}},
      {"RGB, 4 bits, Decode on red and blue", "/Width 2/Height 1/BitsPerComponent 4/ColorSpace/DeviceRGB"
       "/Decode[1 0 0 1 1 0]", "\x0f\x0f\x50",
       {0xFFFFFF, 0x0055FF}},
      {"RGB, 1 bit", "/Width 2/Height 1/BitsPerComponent 1/ColorSpace/DeviceRGB", "\xa8", {0xFF00FF, 0x00FF00}},
      {"grey bytes, Decode [1 0]", "/Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Decode[1 0]", "\x10\xf0",
       {0xEFEFEF, 0x0F0F0F}},
      {"indexed bytes, Decode [255 0]", "/Width 2/Height 1/BitsPerComponent 8/Decode[255 0]" + indexed,
       std::string("\xfe\xff", 2), {0x00FF00, 0xFF0000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto d = Open("q 10 0 0 10 0 0 cm /I15 Do Q", {{15, ImageStream(c.Dict, c.Data)}});
    auto p = Pictures(Html(*d));
    ASSERT_EQ(p.size(), 1u);
    ASSERT_TRUE(p[0]);
    const Integer w = p[0]->Width();
    // The size has to match before the loop, which turns the list position into x and y with the
    // decoded width.
    ASSERT_EQ(size_t(w * p[0]->Height()), c.Pixels.size());
    for (size_t i = 0; i < c.Pixels.size(); ++i)
      EXPECT_EQ(p[0]->GetPixel(Integer(i) % w, Integer(i) / w) & 0xFFFFFF, c.Pixels[i]) << "pixel " << i;
  }
  // A colour key in 4-bit sample values hides the samples it names.
  auto d = Open("q 10 0 0 10 0 0 cm /I15 Do Q",
                {{15, ImageStream("/Width 2/Height 1/BitsPerComponent 4/ColorSpace/DeviceGray/Mask[15 15]", "\xf0")}});
  auto p = Pictures(Html(*d));
  ASSERT_EQ(p.size(), 1u);
  ASSERT_TRUE(p[0]);
  // The key is compared with the sample as coded: the first sample is F, or 15, and is hidden,
  // though as a grey byte it would be 255. The second is 0 and stays opaque.
  EXPECT_EQ(p[0]->GetPixel(0, 0) >> 24, 0u);
  EXPECT_EQ(p[0]->GetPixel(1, 0) >> 24, 0xFFu);
}

// Small cases of drawing and masking: the markup the img gets, and its pixels
// (ARGB, row after row) when given.
TEST_F(PDFImages, EdgeCases) {
  const std::string gray = ImageStream("/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", "\x80");
  const struct {
    const char* Name;
    std::string Content;
    std::string Image;
    std::string Want, Unwanted;  // in the page's markup
    std::vector<Cardinal> Pixels;
  } cases[] = {
      {"fill alpha one half", "/GA gs /I15 Do", gray, ";opacity:.5\"", "", {}},
      {"fill alpha 1 adds nothing", "/G1 gs /I15 Do", gray, "<img", "opacity", {}},
      {"a rectangular clip keeps the img", "0 0 100 100 re W n /I15 Do", gray, "<img", "<pattern", {}},
      {"no colour space, 4 bits: grey", "/I15 Do", ImageStream("/Width 2/Height 1/BitsPerComponent 4", "\x0f"),
       "<img", "", {0xFF000000, 0xFFFFFFFF}},
      {"Mask wins over SMask", "/I15 Do",
       ImageStream("/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/Mask[16 16]/SMask 16 0 R",
                   std::string("\x10\x80", 2)),
       "<img", "", {0x00000000, 0xFF808080}},
  };
  // Object 16 makes both pixels clear if it is used as the soft mask. In the case with both masks,
  // the key [16 16] hides just the first sample, 10 in hex, so an opaque second pixel shows that
  // the key was taken and the soft mask left out.
  const std::string clearMask = ImageStream("/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
                                            std::string("\x00\x00", 2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto d = Open(c.Content, {{15, c.Image}, {16, clearMask}});
    const std::string h = Html(*d);
    EXPECT_NE(h.find(c.Want), std::string::npos) << h;
    // An empty string is found in any text, so cases with nothing unwanted must skip this check.
    if (!c.Unwanted.empty()) EXPECT_EQ(h.find(c.Unwanted), std::string::npos) << h;
    if (c.Pixels.empty()) continue;
    auto p = Pictures(h);
    ASSERT_EQ(p.size(), 1u);
    ASSERT_TRUE(p[0]);
    ASSERT_EQ(size_t(p[0]->Width() * p[0]->Height()), c.Pixels.size());
    for (size_t i = 0; i < c.Pixels.size(); ++i) {
      Cardinal px = p[0]->GetPixel(Integer(i) % p[0]->Width(), Integer(i) / p[0]->Width());
      if (px >> 24 == 0) px = 0;  // the colour of a clear pixel does not matter
      EXPECT_EQ(px, c.Pixels[i]) << "pixel " << i;
    }
  }
}

// Dictionaries and data that do not describe a picture: no read outside a
// buffer, the text of the page kept (an empty filter array is an error that
// ends the page after what came before).
TEST_F(PDFImages, HostileImages) {
  // The first sizes overflow 32-bit arithmetic when multiplied: 100000 x 100000 is already
  // 10,000,000,000 pixels. Others have a negative width, an odd depth, extreme Colors values, a
  // key with too few numbers or a palette of two entries for larger samples.
  const std::string cases[] = {
      "/Width 100000/Height 100000/ColorSpace/DeviceRGB/BitsPerComponent 8",
      "/Width 2147483647/Height 2147483647/BitsPerComponent 8",
      "/Width -5/Height 3/BitsPerComponent 8",
      "/Width 4/Height 4/BitsPerComponent 7/ColorSpace/DeviceRGB",
      "/Width 4/Height 4/BitsPerComponent 16/ColorSpace/DeviceRGB",
      "/Width 4/Height 4/BitsPerComponent 8/DecodeParms<</Colors 40>>",
      "/Width 4/Height 4/BitsPerComponent 8/DecodeParms<</Colors 0>>",
      "/Width 4/Height 4/BitsPerComponent 8/Filter[]",
      "/Width 4/Height 4/BitsPerComponent 8/Filter/JBIG2Decode/DecodeParms 5",
      "/Width 4/Height 4/BitsPerComponent 8/Filter/CCITTFaxDecode",
      "/Width 4/Height 4/BitsPerComponent 8/Filter/DCTDecode/SMask 16 0 R",
      "/Width 4/Height 4/BitsPerComponent 8/ColorSpace/DeviceGray/SMask 16 0 R",
      "/Width 4/Height 4/BitsPerComponent 8/ColorSpace/DeviceGray/Mask 16 0 R",
      "/Width 4/Height 4/BitsPerComponent 8/ColorSpace/DeviceGray/Mask[1 2]",
      "/Width 4/Height 4/BitsPerComponent 8/ColorSpace[/Indexed/DeviceRGB 1 <ff000000ff00>]",
      "/Width 4/Height 4/ImageMask true",
  };
  // One mask has no pixels at all; the other is far wider than the picture, with 9000 one-bit
  // samples in exactly 1125 bytes.
  const std::string masks[] = {
      ImageStream("/Width 0/Height 0", ""),
      ImageStream("/Width 9000/Height 1/BitsPerComponent 1/ColorSpace/DeviceGray", std::string(1125, '\x55')),
  };
  // Each dictionary meets no data, three bytes, which is too few for a 4 x 4 picture of 8-bit
  // samples, and 200 bytes. Both masks are tried even where the dictionary does not refer to
  // object 16.
  for (const std::string& dict : cases)
    for (const std::string& data : {std::string(), std::string("\x01\x02\x03"), std::string(200, '\x7f')})
      for (const std::string& mask : masks) {
        SCOPED_TRACE(dict + " / " + std::to_string(data.size()));
        // Text stands on both sides of the picture, so the markup shows whether the page was
        // carried on after it.
        auto d = Open("BT /F1 12 Tf 72 700 Td (Before) Tj ET /I15 Do BT /F1 12 Tf 72 600 Td (After) Tj ET",
                      {{15, ImageStream(dict, data)}, {16, mask}});
        const std::string h = Html(*d);
        EXPECT_NE(h.find(">Before</p>"), std::string::npos);
        // Here the error stops the page at the picture, so the message is checked in place of the
        // second text; the first text has already been required above.
        if (dict.find("Filter[]") != std::string::npos)
          EXPECT_EQ(ToUTF8(d->Page(0)->Error), "List index out of bounds (-1)");
        else
          EXPECT_NE(h.find(">After</p>"), std::string::npos) << ToUTF8(d->Page(0)->Error);
      }
}

}  // namespace
