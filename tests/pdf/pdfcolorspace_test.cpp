// PDF colour spaces: the factory, every family's conversion, tint transforms
// through the device space of their output count, and bad arrays.
#include "pdf/pdfcolorspace.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/core_init.h"
#include "core/htzip.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "pdf/pdfdocument.h"
#include "pdfbytes.h"

namespace {

class PDFColorSpaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeCore();
    InitializeFonts();
    // The tokenizer's character classes are set up directly, as this suite does not start the
    // document readers.
    InitPDFCharClasses();
  }

  // A document over numbered objects so that arrays may name streams.
  std::unique_ptr<TPDFDocument> Doc(const std::vector<std::string>& objects) {
    // Element i of the list becomes object i + 1. The trailer names object 1 as the root, so each
    // list has to begin with the catalog.
    std::string text = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
      // The offset is taken before the object's text is added, since the cross-reference table
      // points at the first byte of "N 0 obj".
      offsets.push_back(text.size());
      text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t x = text.size();
    // The table also lists entry 0, the head of the free list, which is why the count and Size are
    // one more than the number of objects.
    text += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
      char line[32];
      // A cross-reference entry is exactly 20 bytes: ten digits, a blank, five digits, a blank,
      // the letter n, a blank and the line feed.
      snprintf(line, sizeof line, "%010zu 00000 n \n", o);
      text += line;
    }
    text += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
            std::to_string(x) + "\n%%EOF\n";
    auto d = std::make_unique<TPDFDocument>();
    d->LoadFromBytes(B(text));
    return d;
  }
  static std::string Stream(const std::string& dict, const std::string& data) {
    // Length comes from the string's size, so data with zero bytes in it is written whole.
    return "<<" + dict + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
  }
  // The value of object N of the document.
  static TPDFObject* Obj(TPDFDocument* d, Integer n) { return d->GetObject(n, 0); }
  // The empty name leaves the choice to the object alone. The space keeps a pointer to the
  // document, so the document has to outlive it.
  static std::unique_ptr<TPDFColorSpace> Space(TPDFDocument* d, Integer n) {
    return std::unique_ptr<TPDFColorSpace>(ResolveColorSpace(d, Obj(d, n), String()));
  }
  std::unique_ptr<TPDFObject> Value(const std::string& text) {
    // The bytes go into the fixture, so they stay alive after the tokenizer is gone and for as
    // long as the test uses the object read from them.
    Held.push_back(B(text));
    TPDFTokenizer L(Held.back());
    L.NextToken();
    return std::unique_ptr<TPDFObject>(TPDFObject::ReadObject(L, nullptr));
  }
  std::vector<TBytes> Held;
};

TEST_F(PDFColorSpaceTest, FactoryAndDeviceSpaces) {
  auto d = Doc({"<</Type/Catalog>>", "[/DeviceN [/Black] /DeviceGray 4 0 R]", "[/DeviceN [/C /M /Y /K] /DeviceCMYK 4 0 R]",
                "<</FunctionType 2/Domain[0 1]/C1[0]/N 1>>", "[/Indexed /DeviceRGB 1 <000000>]", "[/CalRGB 7 0 R]",
                "<</WhitePoint[0.9505 1 1.089]>>", "[/Pattern /DeviceRGB]", "[/Lab <<>>]", "[/DeviceN [/A /B] /DeviceRGB 4 0 R]"});
  // Obj 0 passes no object, so the name alone decides, and a name that is no device space or
  // Pattern, such as G, gives DeviceRGB. Otherwise the array decides: Lab and a DeviceN of two
  // colorants over DeviceRGB end as DeviceRGB too.
  const struct {
    Integer Obj;
    const char* Name;
    const char* Class;
  } cases[] = {
      {0, "DeviceRGB", "TPDFDeviceRGBColorSpace"},    {0, "DeviceGray", "TPDFDeviceGrayColorSpace"},
      {0, "DeviceCMYK", "TPDFDeviceCMYKColorSpace"},  {0, "Pattern", "TPDFPatternColorSpace"},
      {0, "Indexed", "TPDFDeviceRGBColorSpace"},      {0, "G", "TPDFDeviceRGBColorSpace"},
      {2, "", "TPDFDeviceNGrayColorSpace"},           {3, "", "TPDFDeviceCMYKColorSpace"},
      {5, "", "TPDFIndexedColorSpace"},               {6, "", "TPDFCalRGBColorSpace"},
      {8, "", "TPDFPatternColorSpace"},               {9, "", "TPDFDeviceRGBColorSpace"},
      {10, "", "TPDFDeviceRGBColorSpace"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TPDFColorSpace> s(ResolveColorSpace(d.get(), c.Obj ? Obj(d.get(), c.Obj) : nullptr, UTF8ToString(c.Name)));
    EXPECT_EQ(StringToUTF8(s->ClassName()), c.Class) << c.Obj << " " << c.Name;
    EXPECT_EQ(s->Document, d.get());
  }
  // When both are given, the object wins over the name.
  auto name = Value("/DeviceCMYK");
  std::unique_ptr<TPDFColorSpace> cmyk(ResolveColorSpace(nullptr, name.get(), u"DeviceRGB"));
  EXPECT_TRUE(cmyk->Is<TPDFDeviceCMYKColorSpace>());

  auto ngray = Space(d.get(), 2);
  // A tint is an amount of ink: 0 leaves white and 255 gives black, the reverse of DeviceGray.
  EXPECT_EQ(ngray->ConvertColor(0), 0xFFFFFFFFu);
  EXPECT_EQ(ngray->ConvertColor(255), 0xFF000000u);

  TPDFDeviceRGBColorSpace rgb(nullptr, nullptr);
  // Colours come in with the first component in the lowest byte and go out with red in bits 16 to
  // 23, so 11 22 33 changes ends. DeviceRGB leaves the top byte 0, while DeviceGray sets it to FF.
  EXPECT_EQ(rgb.ConvertColor(0x00332211), 0x00112233u);
  EXPECT_TRUE(rgb.IsIdentity());
  TPDFDeviceGrayColorSpace gray(nullptr, nullptr);
  EXPECT_EQ(gray.ConvertColor(0x80), 0xFF808080u);
  TPDFPatternColorSpace pattern(nullptr, nullptr);
  EXPECT_EQ(pattern.ConvertColor(0xFFFFFFFF), 0u);

  // The CMYK formula, its channels limited to 0..255 instead of carrying.
  TPDFDeviceCMYKColorSpace k(nullptr, nullptr);
  // Cyan is the lowest input byte and black the highest. No ink at all gives a blue of FE, so
  // white from CMYK is not exactly FFFFFF.
  const struct {
    Cardinal In, Out;
  } cmykCases[] = {{0x00000000, 0xFFFFFFFE}, {0xFF000000, 0xFF000000}, {0x000000FF, 0xFF00A0E3},
                   {0x00FF0000, 0xFFFFE100}, {0x0000FF00, 0xFFE0057C}};
  for (const auto& c : cmykCases) EXPECT_EQ(k.ConvertColor(c.In), c.Out) << std::hex << c.In;

  EXPECT_TRUE(gray.GetAlternate()->Is<TPDFDeviceGrayColorSpace>());
  // The same object comes back on each call, so the caller must not free it.
  EXPECT_EQ(gray.GetAlternate(), gray.GetAlternate());
  EXPECT_TRUE(k.GetAlternate()->Is<TPDFDeviceCMYKColorSpace>());
  EXPECT_TRUE(rgb.GetAlternate()->Is<TPDFDeviceRGBColorSpace>());
}

TEST_F(PDFColorSpaceTest, ColorFromArrayLimitsComponents) {
  TPDFDeviceRGBColorSpace rgb(nullptr, nullptr);
  TPDFDeviceGrayColorSpace gray(nullptr, nullptr);
  TPDFDeviceCMYKColorSpace cmyk(nullptr, nullptr);
  // Components are limited to 0..1 and then scaled: 0.5 * 255 = 127.5 rounds up to 80 hex. Too few
  // components give 0, whatever the space, and an element that is not a number counts as 0.
  const struct {
    TPDFColorSpace* Space;
    const char* Array;
    Cardinal Out;
  } cases[] = {
      {&rgb, "[1 0.5 0]", 0x00FF8000},   {&rgb, "[2 -1 1e300]", 0x00FF00FF}, {&rgb, "[1 0]", 0},
      {&gray, "[0.5]", 0xFF808080},      {&gray, "[7]", 0xFFFFFFFF},          {&gray, "[]", 0},
      {&cmyk, "[0 0 0 1]", 0xFF000000}, {&cmyk, "[0 0 0 0]", 0xFFFFFFFE},    {&cmyk, "[0 0 0 2]", 0xFF000000},
      {&rgb, "[/a (b) 1]", 0x000000FF},
  };
  for (const auto& c : cases) {
    auto a = Value(c.Array);
    // Stops the test before the cast below if the text did not read as an array.
    ASSERT_TRUE(a && a->Is<TPDFArray>());
    EXPECT_EQ(c.Space->ColorFromArray(static_cast<TPDFArray*>(a.get())), c.Out) << c.Array;
  }
}

TEST_F(PDFColorSpaceTest, CalibratedSpaces) {
  auto d = Doc({"<</Type/Catalog>>", "[/CalGray <</WhitePoint[0.9505 1 1.089]/Gamma 1>>]",
                "[/CalGray <</WhitePoint[0.9505 1 1.089]/BlackPoint[0 1 0]>>]",
                "[/CalGray <</WhitePoint[0.9505 -1 1.089]/BlackPoint[0 0 0]>>]",
                "[/CalRGB <</WhitePoint[0.9505 1 1.089]/Gamma[1 1 1]>>]",
                "[/CalRGB <</WhitePoint[0.9642 1 0.8249]/Gamma[2.2 2.2 2.2]/Matrix[0.4361 0.2225 0.0139 0.3851 0.7169 0.0971 0.1431 0.0606 0.7141]>>]",
                "[/CalRGB <</WhitePoint[0.9505 1 1.089]/Gamma/x>>]", "[/CalRGB 5]"});
  auto g = Space(d.get(), 2);
  // Full gray ends at FA, not FF: even with Gamma 1 a calibrated space is not a plain copy of its
  // input.
  EXPECT_EQ(g->ConvertColor(255), 0xFFFAFAFAu);
  EXPECT_EQ(g->ConvertColor(0), 0xFF000000u);
  // The black point's Y equals the white point's, so the range to divide by is zero.
  EXPECT_THROW(Space(d.get(), 3)->ConvertColor(10), EZeroDivide);
  // A negative Y (white below black) gives black, not a NaN made integer.
  EXPECT_EQ(Space(d.get(), 4)->ConvertColor(200), 0xFF000000u);

  auto srgb = Space(d.get(), 5);
  // Gamma 1 on each channel does not make the space an identity, so its pixels still have to be
  // converted.
  EXPECT_FALSE(srgb->IsIdentity());
  const Cardinal white = srgb->ConvertColor(0xFFFFFF);
  EXPECT_EQ(white >> 24, 0xFFu);
  EXPECT_GE(white & 0xFF, 0xF0u);
  EXPECT_EQ(srgb->ConvertColor(0), 0xFF000000u);
  // Red stays reddest through the D50 matrix branch.
  const Cardinal red = Space(d.get(), 6)->ConvertColor(0x0000FF);
  // The input 0000FF is pure red, as red is the lowest byte going in. In the result red is bits 16
  // to 23, and the shift binds before the mask.
  EXPECT_GT(red >> 16 & 0xFF, red >> 8 & 0xFF);
  EXPECT_GT(red >> 16 & 0xFF, red & 0xFF);
  // A Gamma that is a name already fails when the space is built, with no colour converted.
  EXPECT_THROW(Space(d.get(), 7), EInvalidCast);
  // Not a dictionary: the defaults, whose white point equals the black point.
  EXPECT_THROW(Space(d.get(), 8)->ConvertColor(1), EZeroDivide);
}

TEST_F(PDFColorSpaceTest, IndexedPalettes) {
  // Lookup tables come as hex strings, as a literal string with octal escapes for 01, 80 and FF,
  // and as a stream.
  auto d = Doc({"<</Type/Catalog>>", "[/Indexed /DeviceRGB 1 <FF000000FF00>]", "[/Indexed /DeviceGray 2 (\\001\\200\\377)]",
                "[/Indexed /DeviceCMYK 0 5 0 R]", Stream("", std::string("\0\0\0\xff", 4)),
                "[/Indexed 7 0 R 1 <0080>]", "[/DeviceN [/Spot] /DeviceGray 0]", "[/Indexed 8 0 R 0 <00>]",
                "[/Indexed 8 0 R 0 <00>]", "[/Indexed /DeviceRGB 255 <" + std::string(3 * 300, 'A') + ">]"});
  auto rgb = Space(d.get(), 2);
  auto* ix = static_cast<TPDFIndexedColorSpace*>(rgb.get());
  EXPECT_EQ(ix->BaseName, u"DeviceRGB");
  // The palette has 256 entries whatever the highest index given, so any byte of a picture is a
  // valid index. Entries past the table repeat the colour of entry 0, here red.
  ASSERT_EQ(ix->Palette.size(), 256u);
  EXPECT_EQ(rgb->ConvertColor(0), 0xFFFF0000u);
  EXPECT_EQ(rgb->ConvertColor(1), 0xFF00FF00u);
  for (Cardinal i = 2; i < 256; ++i) ASSERT_EQ(rgb->ConvertColor(i), 0xFFFF0000u);
  // Counts the components of the base space, not the single index: 3 for DeviceRGB and 1 for
  // DeviceGray below.
  EXPECT_EQ(rgb->OutComponentCount(), 3);

  auto gray = Space(d.get(), 3);
  EXPECT_EQ(gray->ConvertColor(1), 0xFF808080u);
  EXPECT_EQ(gray->ConvertColor(2), 0xFFFFFFFFu);
  EXPECT_EQ(gray->OutComponentCount(), 1);
  EXPECT_EQ(Space(d.get(), 4)->ConvertColor(0), 0xFF000000u);  // CMYK lookup from a stream
  // The lookup byte 80 is a tint, so the gray is 255 - 128 = 127, or 7F.
  EXPECT_EQ(Space(d.get(), 6)->ConvertColor(1), 0xFF7F7F7Fu);  // through a DeviceN gray
  // An Indexed base that names itself ends at a bounded depth.
  EXPECT_TRUE(Space(d.get(), 8)->Is<TPDFIndexedColorSpace>());
  // 900 hex digits are 450 bytes, enough for 150 colours. Index 255 would need bytes 765 to 767
  // and still gives a colour.
  EXPECT_EQ(Space(d.get(), 10)->ConvertColor(255), 0xFFAAAAAAu);

  // Rows through the palette, stride apart.
  const Byte rows[] = {0, 1, 9, 9, 1, 0, 9, 9};
  // Two pixels by two rows, four bytes from row to row. The 9s are padding: read as pixels they
  // would give red, and the second row would start in the wrong place.
  Cardinal out[4];
  ASSERT_TRUE(rgb->Convert8to32(rows, out, 2, 2, 4));
  EXPECT_EQ(out[0], 0xFFFF0000u);
  EXPECT_EQ(out[1], 0xFF00FF00u);
  EXPECT_EQ(out[2], 0xFF00FF00u);
  EXPECT_EQ(out[3], 0xFFFF0000u);

  THtBitmapData bmp(3, 1, 8);
  bmp.ScanLine(0)[0] = 1;
  // The bitmap goes from 8 to 32 bits a pixel in place, with its bytes taken as palette indexes.
  bmp.Convertto32(rgb.get());
  EXPECT_EQ(bmp.PixelBits(), 32);
}

TEST_F(PDFColorSpaceTest, ICCBasedByComponentCount) {
  auto d = Doc({"<</Type/Catalog>>", "[/ICCBased 3 0 R]", Stream("/N 4", "profile"), "[/ICCBased 5 0 R]",
                Stream("/N 3", "profile"), "[/ICCBased 7 0 R]", Stream("/N 1", "p"), "[/ICCBased]",
                "[/ICCBased 10 0 R]", "<</N 3>>", "[/ICCBased 12 0 R]", Stream("/N/x", "p")});
  // The stream holds no real profile. N alone chooses the conversion: 4 converts as CMYK, 3 as RGB
  // and 1 as gray.
  auto four = Space(d.get(), 2);
  EXPECT_EQ(four->InComponentCount(), 4);
  EXPECT_FALSE(four->IsIdentity());
  EXPECT_EQ(four->ConvertColor(0), 0xFFFFFFFEu);
  EXPECT_EQ(four->ConvertColor(0xFF000000), 0xFF000000u);
  auto three = Space(d.get(), 4);
  EXPECT_TRUE(three->IsIdentity());
  EXPECT_EQ(three->ConvertColor(0x00332211), 0x00112233u);
  EXPECT_EQ(Space(d.get(), 6)->ConvertColor(0x40), 0xFF404040u);
  // With no stream in the array, three components are assumed.
  EXPECT_EQ(Space(d.get(), 8)->InComponentCount(), 3);
  // Object 10 is a dictionary without stream data, and object 12 has a name for N. Both are
  // refused when the space is built.
  EXPECT_THROW(Space(d.get(), 9), EInvalidCast);
  EXPECT_THROW(Space(d.get(), 11), EInvalidCast);
}

TEST_F(PDFColorSpaceTest, SeparationTintTransforms) {
  std::string samples1, samples3, samples4;
  for (int i = 0; i < 256; ++i) {
    samples1 += char(255 - i);
    // The braces build the string from single characters, so the zero bytes are kept. Added as a C
    // string, the sample would end at the first zero.
    samples3 += std::string{char(i), char(0), char(255 - i)};
    samples4 += std::string{char(0), char(0), char(0), char(i)};
  }
  // Objects 2 to 4 hold their function inline. From 5 on each odd object is a space and the next
  // even one is the stream of its function, up to 25, whose array ends before the function.
  auto d = Doc({"<</Type/Catalog>>",
                "[/Separation /Black /DeviceCMYK <</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0 0 1]/N 1>>]",
                "[/Separation /Spot /DeviceGray <</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 2>>]",
                "[/Separation /Spot /DeviceRGB <</FunctionType 2/C0[1 1 1]/C1[1 0 0]>>]",
                "[/Separation /Spot /DeviceGray 6 0 R]", Stream("/FunctionType 0/Size[256]/BitsPerSample 8", samples1),
                "[/Separation /Spot /DeviceRGB 8 0 R]", Stream("/FunctionType 0/Size[256]", samples3),
                "[/Separation /Spot /DeviceCMYK 10 0 R]", Stream("/FunctionType 0/Size 256", samples4),
                "[/Separation /Spot /DeviceGray 12 0 R]", Stream("/FunctionType 0", samples1),
                "[/Separation /Spot /DeviceGray 14 0 R]", Stream("/FunctionType 0/Size[0]", samples1),
                "[/Separation /Spot /DeviceGray 16 0 R]", Stream("/FunctionType 0/Size[2]", "\x10\x30"),
                "[/Separation /All /DeviceCMYK 18 0 R]", Stream("/FunctionType 4", "{1 exch sub 0 0}"),
                "[/Separation /Black /DeviceCMYK 20 0 R]", Stream("/FunctionType 4", "{0 exch 0 exch 0 exch}"),
                "[/Separation /Spot /DeviceGray 22 0 R]", Stream("/FunctionType 4", "{1 exch sub}"),
                "[/Separation /Spot /DeviceGray 24 0 R]", Stream("/FunctionType 4", "{pop}"),
                "[/Separation /Spot /DeviceGray]"});
  // The expected CMYK results come from the device space itself, so these checks test the tint
  // transform and not the ink formula.
  TPDFDeviceCMYKColorSpace cmyk(nullptr, nullptr);
  auto black = Space(d.get(), 2);
  EXPECT_EQ(black->ConvertColor(255), cmyk.ConvertColor(0xFF000000));
  EXPECT_EQ(black->ConvertColor(0), cmyk.ConvertColor(0));
  // C0 + t^N (C1 - C0): tint 0 is C0 (white), the half tint 1 - 0.25.
  auto spot = Space(d.get(), 3);
  EXPECT_EQ(spot->ConvertColor(0), 0xFFFFFFFFu);
  EXPECT_EQ(spot->ConvertColor(255), 0xFF000000u);
  // 128/255 is 0.502 and its square 0.252, so the gray is 0.748 * 255 = 190.75, rounded to 191 or
  // BF.
  EXPECT_EQ(spot->ConvertColor(128), 0xFFBFBFBFu);
  auto rgb = Space(d.get(), 4);
  // This function gives neither Domain nor N, and the ends of the tint range still give C1 and C0.
  EXPECT_EQ(rgb->ConvertColor(255), 0xFFFF0000u);
  EXPECT_EQ(rgb->ConvertColor(0), 0xFFFFFFFFu);

  EXPECT_EQ(Space(d.get(), 5)->ConvertColor(0x40), 0xFFBFBFBFu);
  // Sample 40 hex of the table is the triple 40, 00, BF.
  EXPECT_EQ(Space(d.get(), 7)->ConvertColor(0x40), 0xFF4000BFu);
  // Size is a plain number in this stream, not an array, and is accepted as well.
  EXPECT_EQ(Space(d.get(), 9)->ConvertColor(255), cmyk.ConvertColor(0xFF000000));
  // Without a usable Size the input stays; a short sample table is not read past.
  EXPECT_EQ(Space(d.get(), 11)->ConvertColor(0x40), 0x40u);
  // A Size of 0 counts as none. The input comes back as it was, without the FF in the top byte
  // that a converted colour has.
  EXPECT_EQ(Space(d.get(), 13)->ConvertColor(0x40), 0x40u);
  EXPECT_EQ(Space(d.get(), 15)->ConvertColor(0), 0xFF101010u);
  // With two samples the tint range is stretched over the table, so 255 reaches the second sample
  // and not index 255.
  EXPECT_EQ(Space(d.get(), 15)->ConvertColor(255), 0xFF303030u);

  // Calculators: every output through the alternate by its count.
  auto red = Space(d.get(), 17);
  // The program leaves three values, 1 - t, 0 and 0, though the alternate space has four
  // components. They are taken as RGB, so tint 0 is red and tint 255 black.
  EXPECT_EQ(red->ConvertColor(0), 0xFFFF0000u);
  EXPECT_EQ(red->ConvertColor(255), 0xFF000000u);
  auto k = Space(d.get(), 19);
  // Each "0 exch" puts a zero beneath the tint: t, then 0 t, then 0 0 t, then 0 0 0 t. The tint
  // therefore ends up as black ink.
  EXPECT_EQ(k->ConvertColor(255), cmyk.ConvertColor(0xFF000000));
  EXPECT_EQ(k->ConvertColor(0), cmyk.ConvertColor(0));
  auto inv = Space(d.get(), 21);
  EXPECT_EQ(inv->ConvertColor(0), 0xFFFFFFFFu);
  EXPECT_EQ(inv->ConvertColor(255), 0xFF000000u);
  // Going through the tints three times shows that one conversion does not change the next. The
  // factor 010101 copies the gray value into the three channels.
  for (int round = 0; round < 3; ++round)
    for (Cardinal t = 0; t < 256; ++t) ASSERT_EQ(inv->ConvertColor(t), 0xFF000000u + (255 - t) * 0x010101u);
  // "pop" takes the only value off the stack, which leaves no output to make a colour from.
  EXPECT_THROW(Space(d.get(), 23)->ConvertColor(3), EHtFontException);
  EXPECT_THROW(Space(d.get(), 25), EListError);
}

TEST_F(PDFColorSpaceTest, ShortArraysRaiseTheListError) {
  // Each array stops before an element its family needs. No document is given, as none of them
  // names another object.
  for (const char* text : {"[]", "[/Separation /A /DeviceGray]", "[/Indexed /DeviceRGB 1]", "[/CalRGB]",
                           "[/CalGray]", "[/DeviceN]"}) {
    auto a = Value(text);
    // The unique_ptr frees the space if no error is raised, so a failing case does not leak it.
    EXPECT_THROW(std::unique_ptr<TPDFColorSpace>(ResolveColorSpace(nullptr, a.get(), String())), EListError) << text;
  }
  // ICCBased is the exception: its short array raises nothing and gives a space of three
  // components.
  auto icc = Value("[/ICCBased]");
  std::unique_ptr<TPDFColorSpace> s(ResolveColorSpace(nullptr, icc.get(), String()));
  EXPECT_EQ(s->InComponentCount(), 3);
}

}  // namespace
