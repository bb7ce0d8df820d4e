/*
 * Builds PICT data in memory and checks the SVG that PICTtoSVG makes of it, as exact text, as
 * decoded pixels or just as a complete document. A picture starts with the size and frame from the
 * TPictBytes constructor, usually goes on with Header(), then takes its records and closes with
 * End(); PictSvg converts it and PictBody cuts off the outer tags. The PictImage fixture registers
 * a converter that stores raw pixels in the image elements, so PictImages can read them back. The
 * later tests feed wrong sizes, thousands of repeats and cut data, and expect bounded, well-closed
 * output.
 */
#include "convert/pictimage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/urlcoding.h"
#include "draw/bitmapdata.h"
#include "rtl/sysutils.h"
#include "picttest.h"

namespace {

// Big-endian picture data built opcode by opcode; starts with the picture size
// and the frame (top 0, left 0, bottom 100, right 200).
struct TPictBytes {
  // Open to the tests, which replace the bytes outright, measure them or take prefixes of them.
  TBytes B;
  // The size word stays 0 however long the picture grows, so no expected result here depends on
  // it.
  TPictBytes() { W(0).Rect(0, 0, 100, 200); }
  // Only the low eight bits are kept, which lets W take negative numbers: -90 is written as FF A6.
  TPictBytes& Byte1(Integer v) {
    B.push_back(Byte(v));
    return *this;
  }
  TPictBytes& W(Integer v) { return Byte1(v >> 8).Byte1(v); }
  TPictBytes& L(Cardinal v) { return W(Integer(v >> 16)).W(Integer(v & 0xFFFF)); }
  // PICT puts the vertical coordinate first and SVG the horizontal one. A line written with
  // Rect(1, 2, 3, 4) is therefore expected as "M2 1L4 3".
  TPictBytes& Rect(Integer t, Integer l, Integer b, Integer r) { return W(t).W(l).W(b).W(r); }
  TPictBytes& Bytes(std::initializer_list<Integer> v) {
    for (Integer x : v) Byte1(x);
    return *this;
  }
  // The opcode, after the pad byte that keeps opcodes on even offsets.
  TPictBytes& Op(Integer v) {
    // The ten bytes from the constructor are even, so an odd length here means that the last
    // record had odd data. Records can thus be written without thinking of the pad.
    if (B.size() & 1) Byte1(0);
    return W(v);
  }
  // Version 2 and a header whose source rectangle is the frame.
  TPictBytes& Header() {
    // The header opcode carries 24 bytes: three longs, the rectangle and a last long. The
    // rectangle repeats the constructor's frame, so both lead to the same view box.
    Op(0x0011).W(0x02FF).Op(0x0C00).L(0xFFFE0000).L(0x00480000).L(0x00480000).Rect(0, 0, 100, 200).L(0);
    return *this;
  }
  // A component of 0 to 255 goes into the high byte of its word: 255 is written as 0xFF00 and
  // expected back as ff.
  TPictBytes& RGBFore(Integer r, Integer g, Integer b) { return Op(0x001A).W(r << 8).W(g << 8).W(b << 8); }
  // A pixel map header (rowBytes with bit 15, bounds, the 36-byte block).
  TPictBytes& PixMap(Integer RowBytes, Integer Height, Integer Width, Integer PackType, Integer PixelSize,
                     Integer CmpCount) {
    // Bit 15 tells a pixel map from a plain one-bit bitmap. The BitsRect cases that write the row
    // length without it have no colour table.
    W(0x8000 | RowBytes).Rect(0, 0, Height, Width);
    W(0).W(PackType).L(0).L(0x00480000).L(0x00480000).W(PixelSize == 32 || PixelSize == 16 ? 16 : 0);
    // The component size follows from the pixel size: 5 bits for 16-bit pixels, 8 for 32-bit ones,
    // and the whole pixel for indexed ones.
    return W(PixelSize).W(CmpCount).W(PixelSize == 16 ? 5 : PixelSize == 32 ? 8 : PixelSize).L(0).L(0).L(0);
  }
  TPictBytes& ColorTable(std::initializer_list<Cardinal> Colors) {
    // The table stores the number of entries less one, so two colours write 1. The list must not
    // be empty, or the count would wrap to 0xFFFF.
    L(0).W(0).W(Integer(Colors.size()) - 1);
    Integer i = 0;
    // Multiplying by 257 repeats the byte in both halves of the word: 0xAB becomes 0xABAB. The top
    // byte of the colour is ignored, so ARGB constants can be passed as they are.
    for (Cardinal c : Colors) W(i++).W((c >> 16 & 255) * 257).W((c >> 8 & 255) * 257).W((c & 255) * 257);
    return *this;
  }
  // Source and destination rectangles and the mode.
  TPictBytes& Placement(Integer Height, Integer Width, const TRect& Dest) {
    // The source rectangle always starts at 0, 0. Dest is written top first, whatever the order of
    // its own members.
    return Rect(0, 0, Height, Width).Rect(Dest.Top, Dest.Left, Dest.Bottom, Dest.Right).W(0);
  }
  TPictBytes& End() { return Op(0x00FF); }
};

String PictSvg(const TPictBytes& P, bool NoPictures = false) {
  return TPictImage::PICTtoSVG(P.B, TRectF(), String(), NoPictures);
}

// The body between the start tag and "</svg>".
String PictBody(const String& S) {
  // The first ">" ends the start tag. If the closing tag is missing, the whole string comes back,
  // so a failed comparison shows all of the output.
  const size_t a = S.find(u'>') + 1, b = S.rfind(u"</svg>");
  return a <= b && b != String::npos ? S.substr(a, b - a) : S;
}

}  // namespace

// Each case gets a fresh picture with header and end, so colours, pen and fonts set by one case do
// not reach the next. The comparison is exact, including line breaks and spaces.
TEST_F(PictImage, WritesTheDrawingOpcodesAsSVG) {
  struct TCase {
    const char* Name;
    std::function<void(TPictBytes&)> Build;
    const char16_t* Body;
  };
  const TCase cases[] = {
      {"nothing drawn", [](TPictBytes&) {}, u""},
      {"two lines share a path",
       [](TPictBytes& p) { p.RGBFore(255, 0, 0).Op(0x0020).Rect(1, 2, 3, 4).Op(0x0020).Rect(5, 6, 7, 8); },
       u"\r\n<path fill=\"none\" stroke=\"#ff0000\" stroke-width=\"1\" d=\"M2 1L4 3M6 5L8 7\"/>"},
      {"a colour between lines ends the path",
       [](TPictBytes& p) {
         // The pen size is set once and holds across the colour change, so both paths have width
         // 3.
         p.Op(0x0007).W(3).W(3).Op(0x0020).Rect(1, 2, 3, 4).RGBFore(0, 0, 255).Op(0x0021).W(9).W(10);
       },
       u"\r\n<path fill=\"none\" stroke=\"#000000\" stroke-width=\"3\" d=\"M2 1L4 3\"/>"
       u"\r\n<path fill=\"none\" stroke=\"#0000ff\" stroke-width=\"3\" d=\"L10 9\"/>"},
      {"short lines move by signed bytes, horizontal first",
       [](TPictBytes& p) { p.RGBFore(0, 0, 0).Op(0x0022).W(10).W(20).Bytes({5, 0xFE}).Op(0x0023).Bytes({0xFF, 3}); },
       u"\r\n<path fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" d=\"M20 10l5 -2 l-1 3 \"/>"},
      {"frame, paint, erase, fill and invert a rectangle after a line; erase and fill in the background colour",
       [](TPictBytes& p) {
         // Red is the foreground and green the background, so the expected fills show which of the
         // two each opcode takes.
         p.RGBFore(255, 0, 0).Op(0x001B).W(0).W(0xFFFF).W(0).Op(0x0007).W(2).W(2).Op(0x0020).Rect(0, 0, 1, 1);
         // The opcodes 0x0039, 0x003A and 0x003C carry no data and reuse the rectangle of 0x0030:
         // top 10, left 20, bottom 30, right 60 gives x 20, y 10, width 40, height 20. The
         // inverted 5 by 5 rectangle has no element in the expected text.
         p.Op(0x0030).Rect(10, 20, 30, 60).Op(0x0039).Op(0x003A).Op(0x003C).Op(0x0033).Rect(0, 0, 5, 5);
       },
       u"\r\n<path fill=\"none\" stroke=\"#ff0000\" stroke-width=\"2\" d=\"M0 0L1 1\"/>"
       u"<rect x=\"20\" y=\"10\" width=\"40\" height=\"20\" stroke=\"#ff0000\" stroke-width=\"2\"/>"
       u"<rect x=\"20\" y=\"10\" width=\"40\" height=\"20\" fill=\"#ff0000\"/>"
       u"<rect x=\"20\" y=\"10\" width=\"40\" height=\"20\" fill=\"#00ff00\"/>"
       u"<rect x=\"20\" y=\"10\" width=\"40\" height=\"20\" fill=\"#00ff00\"/>"},
      {"rounded rectangles take half the oval size as radii",
       [](TPictBytes& p) { p.RGBFore(0, 0, 0).Op(0x000B).W(10).W(16).Op(0x0041).Rect(0, 0, 50, 80).Op(0x0048); },
       u"<rect x=\"0\" y=\"0\" width=\"80\" height=\"50\" rx=\"8\" ry=\"5\" fill=\"#000000\"/>"
       u"<rect x=\"0\" y=\"0\" width=\"80\" height=\"50\" rx=\"8\" ry=\"5\" stroke=\"#000000\" stroke-width=\"1\"/>"},
      {"ovals from the rectangle and the same rectangle",
       [](TPictBytes& p) { p.RGBFore(0, 0, 255).Op(0x0051).Rect(10, 20, 30, 60).Op(0x0058); },
       u"<ellipse rx=\"20\" ry=\"10\" cx=\"40\" cy=\"20\" fill=\"#0000ff\"/>"
       u"<ellipse rx=\"20\" ry=\"10\" cx=\"40\" cy=\"20\" stroke=\"#0000ff\" stroke-width=\"1\"/>"},
      {"arcs start at twelve o'clock; a negative arc is turned round; painted arcs are wedges",
       [](TPictBytes& p) {
         // The rectangle has its centre at 50, 50 and radius 50, so 0 to 90 degrees runs from 50,
         // 0 to 100, 50. Starting at 90 with a sweep of -90 covers the same quarter, hence the
         // same path twice.
         p.RGBFore(0, 0, 0).Op(0x0060).Rect(0, 0, 100, 100).W(0).W(90).Op(0x0068).W(90).W(-90).Op(0x0069).W(0).W(90);
       },
       u"<path  fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"  d=\"M50 0A50 50 0 0 1 100 50 \"/>"
       u"<path  fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"  d=\"M50 0A50 50 0 0 1 100 50 \"/>"
       u"<path  fill=\"#000000\"  d=\"M50 50L50 0A50 50 0 0 1 100 50 Z\"/>"},
      {"text at the first point, moved by DHText, DVText and DHDVText",
       [](TPictBytes& p) {
         // The position is given vertical first, so 20, 10 is expected as x 10, y 20.
         p.Op(0x0003).W(22).Op(0x000D).W(12).RGBFore(0, 0, 0).Op(0x0028).W(20).W(10).Bytes({2, 'H', 'i'});
         // Moves add to the start of the previous text and not to its end: x goes 10, 15, 15, 16
         // and y goes 20, 20, 24, 26.
         p.Op(0x0029).Bytes({5, 1, '!'}).Op(0x0003).W(23).Op(0x002A).Bytes({4, 1, 'v'}).Op(0x002B).Bytes({1, 2, 1, 'w'});
       },
       u"<text x=\"10 \" y=\"20 \" text-anchor=\"start\" style=\"font-family: 'Segoe UI';font-size:12px;"
       u"fill:#000000;\">Hi</text>"
       u"<text x=\"15 \" y=\"20 \" text-anchor=\"start\" style=\"font-family: 'Segoe UI';font-size:12px;"
       u"fill:#000000;\">!</text>"
       u"<text x=\"15 \" y=\"24 \" text-anchor=\"start\" style=\"font-family: 'Arial';font-size:12px;"
       u"fill:#000000;\">v</text>"
       u"<text x=\"16 \" y=\"26 \" text-anchor=\"start\" style=\"font-family: 'Arial';font-size:12px;"
       u"fill:#000000;\">w</text>"},
      {"a font name from the file cannot write markup",
       [](TPictBytes& p) {
         // The length 12 counts the font number (2 bytes), the name's length byte and the nine
         // characters. Quotes and "<" are expected as CSS escapes, whose closing space keeps the
         // next character from joining the hex digits; ">" becomes an entity.
         p.Op(0x002C).W(3 + 9).W(0).Byte1(9).Bytes({'A', '"', '>', '<', 'b', '\'', ';', 'x', '}'});
         // No font number is chosen before this text, and it still takes the name just given to
         // font 0.
         p.Op(0x0028).W(1).W(1).Bytes({1, 'a'});
       },
       u"<text x=\"1 \" y=\"1 \" text-anchor=\"start\" style=\"font-family: 'A\\22 &gt;\\3C b\\27 ;x}';"
       u"font-size:12px;fill:#000000;\">a</text>"},
      {"clips end each other and are defined at the end",
       [](TPictBytes& p) {
         // A region's size counts its own two bytes: 10 is the size word and one rectangle. The
         // second region has 12, so its extra word must be passed over for the next opcode to be
         // found.
         p.Op(0x0001).W(10).Rect(1, 2, 3, 4).Op(0x0030).Rect(0, 0, 1, 1).Op(0x0001).W(12).Rect(5, 6, 7, 8).W(0);
       },
       u"<g clip-path=\"url(#cl1)\"><rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" stroke=\"#000000\" stroke-width=\"1\"/></g>"
       u"<g clip-path=\"url(#cl2)\">"
       u"</g><defs><clipPath id=\"cl1\"><path d=\"M2 1L4 1L4 3L2 3z\"/></clipPath>"
       u"<clipPath id=\"cl2\"><path d=\"M6 5L8 5L8 7L6 7z\"/></clipPath></defs>"},
      {"polygons: framed, painted black as a clip, the same polygon filled",
       [](TPictBytes& p) {
         // The size 22 is made of the size word, the bounding rectangle (as long as two points)
         // and three points of four bytes.
         p.RGBFore(255, 0, 0).Op(0x0070).W(2 + 5 * 4).Rect(0, 0, 10, 10).W(0).W(0).W(0).W(10).W(10).W(5);
         // The polygon painted black yields no path of its own; it opens a clip group in which
         // 0x007C then fills the same polygon.
         p.RGBFore(0, 0, 0).Op(0x0071).W(2 + 5 * 4).Rect(0, 0, 10, 10).W(0).W(0).W(0).W(10).W(10).W(5).Op(0x007C);
       },
       u"\r\n<path fill=\"none\" stroke=\"#ff0000\" stroke-width=\"1\" d=\"M0 0L10 0L5 10\"/>"
       u"<g clip-path=\"url(#cl1)\">\r\n<path fill=\"#000000\" stroke=\"none\" d=\"M0 0L10 0L5 10z\"/></g>"
       u"<defs><clipPath id=\"cl1\"><path d=\"M0 0L10 0L5 10z\"/></clipPath></defs>"},
      {"read-over opcodes of every length kind",
       [](TPictBytes& p) {
         // Nothing but the rectangle at the end draws, so a wrong length for one of these opcodes
         // would shift the reading and lose or alter it. The expected red comes from the 0xFFFF,
         // 0, 0 words that end the 0x0012 record, the only colour given in this case.
         p.Op(0x0002).L(0).L(0).Op(0x0004).Byte1(0).Op(0x0006).L(0).Op(0x0010).L(0).L(0).Op(0x0012).W(2).L(0).L(0);
         p.W(0xFFFF).W(0).W(0).Op(0x0024).W(3).Bytes({1, 2, 3}).Op(0x002D).L(0).L(0).W(0).Op(0x0035).L(0).L(0);
         p.Op(0x0065).L(0).L(0).L(0).Op(0x006D).L(0).Op(0x0075).W(6).L(0).Op(0x0080).W(10).L(0).L(0);
         p.Op(0x0088).Op(0x0092).W(1).Byte1(0).Op(0x00A0).W(1).Op(0x00A1).W(1).W(2).W(0).Op(0x00B5);
         p.Op(0x00D0).L(2).W(0).Op(0x0BFE).L(0).Op(0x7FFF);
         // The 127 words are 254 bytes, twice the opcode's high byte 0x7F.
         for (Integer i = 0; i < 127; ++i) p.W(0);
         p.Op(0x8000 + 0xFF).Op(0xFFFF).L(1).Byte1(0).Op(0x0030).Rect(0, 0, 1, 1);
       },
       u"<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" stroke=\"#ff0000\" stroke-width=\"1\"/>"},
      {"a pixel pattern is read over with its pixel map (no base address)",
       [](TPictBytes& p) {
         // After the eight pattern bytes the pixel map follows at once, with no long in front of
         // it, unlike the 0x009A records further down.
         p.Op(0x0013).W(1).L(0).L(0).PixMap(8, 8, 8, 0, 8, 1).ColorTable({0xFF0000, 0x00FF00});
         // Each row is a length byte 2 and one run: 0xF9 is 249, and 257 - 249 = 8 copies of index
         // 1.
         for (Integer i = 0; i < 8; ++i) p.Bytes({2, 0xF9, 1});
         p.Op(0x0030).Rect(0, 0, 1, 1);
       },
       u"<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" stroke=\"#000000\" stroke-width=\"1\"/>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPictBytes p;
    p.Header();
    c.Build(p);
    p.End();
    EXPECT_EQ(PictBody(PictSvg(p)), c.Body);
  }
}

TEST_F(PictImage, StartTagViewBoxAndLoading) {
  TPictBytes p;
  p.Header().End();
  EXPECT_EQ(PictSvg(p), u"<svg fill=\"none\" stroke=\"none\" viewbox=\"0 0 200 100\"></svg>");
  // A given rectangle adds width and height, and a given style adds its attribute; the view box
  // still comes from the picture.
  EXPECT_EQ(TPictImage::PICTtoSVG(p.B, TRectF{0, 0, 320, 240}, u"width:100%", false),
            u"<svg fill=\"none\" stroke=\"none\" viewbox=\"0 0 200 100\" width=\"320\" height=\"240\" "
            u"style=\"width:100%\"></svg>");

  // Without a header opcode the frame gives the view box.
  TPictBytes frameOnly;
  // Replaces the constructor's bytes: top 5, left 10, bottom 45, right 90, which gives a view box
  // at 10, 5 of 80 by 40.
  frameOnly.B = {0, 0, 0, 5, 0, 10, 0, 45, 0, 90};
  frameOnly.Op(0x0011).W(0x02FF).End();
  EXPECT_EQ(PictSvg(frameOnly), u"<svg fill=\"none\" stroke=\"none\" viewbox=\"10 5 80 40\"></svg>");

  // A version-1 picture reads its version opcode as 0x1101.
  const TBytes v1 = {0, 0, 0, 0, 0, 0, 0, 10, 0, 10, 0x11, 0x01, 0xFF};
  // The bytes 11 01 are taken as one word, 0x1101 = 4353. Unlike cut or badly sized data, this
  // raises an exception instead of ending the picture quietly.
  try {
    TPictImage::PICTtoSVG(v1, TRectF(), String(), false);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Opcode 4353");
  }

  // The file form has a 512-byte header before the same picture.
  const String file = u"/tmp/pictimage_test_" + IntToStr(Int64(getpid())) + u".pict";
  TPictBytes drawn;
  drawn.Header().RGBFore(1, 2, 3).Op(0x0031).Rect(1, 2, 3, 4).End();
  {
    // The header bytes are not zero, so taking them for picture data would change the result. The
    // file is closed before LoadFromFile opens it, so that everything written is on hand.
    TBytes bytes(512, 0x55);
    bytes.insert(bytes.end(), drawn.B.begin(), drawn.B.end());
    FILE* f = fopen(ToUTF8(file).c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  TPictImage d;
  d.LoadFromFile(file);
  EXPECT_EQ(d.GetHTML(), PictSvg(drawn));
  // Shows that the equal results above really contain the drawing and are not both empty.
  EXPECT_NE(d.GetHTML().find(u"fill=\"#010203\""), String::npos);
  remove(ToUTF8(file).c_str());
}

TEST_F(PictImage, DecodesPixelMaps) {
  // Left 20, top 10, right 220, bottom 110. The image element takes its place and its size of 200
  // by 100 from here, whatever the size of the pixel map.
  const TRect dest{20, 10, 220, 110};
  struct TCase {
    const char* Name;
    std::function<void(TPictBytes&)> Build;
    Integer Width, Height;
    // Left empty when the pixels are too many to list; the case 300 pixels wide is checked in the
    // loop instead.
    std::vector<Cardinal> Pixels;
    // False: the record runs to the end of the data, nothing follows it.
    bool Tail = true;
  };
  const Cardinal W = 0xFFFFFFFF, K = 0xFF000000, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF;
  const TCase cases[] = {
      {"indexed PackBits: runs fill the row; 9 packed bytes, the next opcode from p0 + 10",
       [&](TPictBytes& p) {
         // Three rows of three bytes make nine, so Op adds a pad byte before the next opcode.
         p.Op(0x0098).PixMap(8, 3, 8, 0, 8, 1).ColorTable({W, R}).Placement(3, 8, dest);
         for (Integer i = 0; i < 3; ++i) p.Bytes({2, 0xF9, 1});
       },
       8, 3, std::vector<Cardinal>(24, R)},
      {"a literal run of three, a no-op header, a run past the row and an index past the table",
       [&](TPictBytes& p) {
         p.Op(0x0098).PixMap(8, 1, 8, 0, 8, 1).ColorTable({W, R, G}).Placement(1, 8, dest);
         // 0x02 copies three bytes, 0x80 does nothing, and 0xF9 repeats index 2 eight times, of
         // which five fit the row. Index 7 lies past the three colours and comes out as
         // 0xFFFFFFFF.
         p.Bytes({7, 0x02, 1, 2, 7, 0x80, 0xF9, 2});
       },
       8, 1, {R, G, W, G, G, G, G, G}},
      {"a packed length past the data gives what is there, the rest zero",
       [&](TPictBytes& p) {
         p.Op(0x0098).PixMap(8, 2, 8, 0, 8, 1).ColorTable({W, R, G}).Placement(2, 8, dest);
         // The first row's three bytes are a run of three and a literal header without its byte,
         // so five pixels stay at index 0. The second row claims 40 bytes but has two: one literal
         // pixel of index 2, then zeros.
         p.Bytes({3, 0xFE, 1, 0x00, 40, 1, 2});
       },
       8, 2, {R, R, R, W, W, W, W, W, G, W, W, W, W, W, W, W}, false},
      {"rows under 8 bytes are stored unpacked",
       [&](TPictBytes& p) {
         p.Op(0x0098).PixMap(4, 2, 4, 0, 8, 1).ColorTable({W, R, G, B}).Placement(2, 4, dest);
         // A row of four bytes has no length byte and no run headers; the bytes are the indexes
         // themselves.
         p.Bytes({0, 1, 2, 3, 3, 2, 1, 0});
       },
       4, 2, {W, R, G, B, B, G, R, W}},
      {"one-bit BitsRect rows go through white and black",
       [&](TPictBytes& p) {
         // A set bit is black, and the leftmost pixel is the highest bit: 0xA0 starts black,
         // white, black. Rows are two bytes for ten pixels, so the last six bits are unused.
         p.Op(0x0090).W(2).Rect(0, 0, 2, 10).Placement(2, 10, dest).Bytes({0xA0, 0x40, 0x01, 0x80});
       },
       10, 2, {K, W, K, W, W, W, W, W, W, K, W, W, W, W, W, W, W, K, K, W}},
      {"2- and 4-bit indexes, leftmost in the high bits",
       [&](TPictBytes& p) {
         p.Op(0x0090).PixMap(2, 1, 4, 0, 4, 1).ColorTable({W, R, G, B}).Placement(1, 4, dest).Bytes({0x12, 0x30});
       },
       4, 1, {R, G, B, W}},
      {"16-bit pixels, packed by word",
       [&](TPictBytes& p) {
         p.Op(0x009A).L(0xFF).PixMap(8, 1, 4, 3, 16, 3).Placement(1, 4, dest);
         // Runs count words here: 0x01 copies two of them and 0xFE repeats 0x0421 three times, of
         // which two fit. Five-bit components widen to eight, 31 to 255 and 1 to 8.
         p.Bytes({8, 0x01, 0x7F, 0xFF, 0x00, 0x1F, 0xFE, 0x04, 0x21});
       },
       4, 1, {W, B, 0xFF080808, 0xFF080808}},
      {"32-bit pixels packed by component, alpha plane skipped",
       [&](TPictBytes& p) {
         p.Op(0x009A).L(0xFF).PixMap(8, 1, 2, 4, 32, 4).Placement(1, 2, dest);
         // The header 7 copies eight bytes, two for each plane in the order alpha, red, green,
         // blue. Red FF 00, green 00 FF and blue 80 40 give FF0080 and 00FF40; the alpha bytes 11
         // 22 are dropped and the pixels are opaque.
         p.Bytes({9, 7, 0x11, 0x22, 0xFF, 0x00, 0x00, 0xFF, 0x80, 0x40});
       },
       2, 1, {0xFFFF0080, 0xFF00FF40}},
      {"three component planes",
       [&](TPictBytes& p) {
         p.Op(0x009A).L(0xFF).PixMap(8, 1, 2, 4, 32, 3).Placement(1, 2, dest);
         // Without an alpha plane the six bytes are red 1 2, green 3 4 and blue 5 6, so the first
         // pixel is 010305.
         p.Bytes({7, 5, 1, 2, 3, 4, 5, 6});
       },
       2, 1, {0xFF010305, 0xFF020406}},
      {"unpacked xRGB and RGB pixels keep their colours",
       [&](TPictBytes& p) {
         // Pack type 1 keeps a leading byte before each colour, and pack type 2 stores only the
         // three components. Both records describe the same two pixels, and the loop compares the
         // two images.
         p.Op(0x009A).L(0xFF).PixMap(8, 1, 2, 1, 32, 3).Placement(1, 2, dest).Bytes({0, 1, 2, 3, 0, 4, 5, 6});
         p.Op(0x009A).L(0xFF).PixMap(8, 1, 2, 2, 32, 3).Placement(1, 2, dest).Bytes({1, 2, 3, 4, 5, 6});
       },
       2, 1, {0xFF010203, 0xFF040506}},
      {"rows above 250 bytes have two-byte lengths",
       [&](TPictBytes& p) {
         p.Op(0x0098).PixMap(300, 2, 300, 0, 8, 1).ColorTable({W, B}).Placement(2, 300, dest);
         for (Integer y = 0; y < 2; ++y) {
           p.W(6);
           p.Bytes({0x81, 1, 0x81, 0, 0xD5, 1});  // 128 + 128 + 44
         }
       },
       300, 2, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPictBytes p;
    p.Header();
    c.Build(p);
    // A case whose data is cut gets nothing appended, since its last row claims more bytes than
    // there are and would take these in as pixels.
    if (c.Tail) p.Op(0x0030).Rect(0, 0, 1, 1).End();
    String svg;
    try {
      svg = PictSvg(p);
    } catch (const Exception& e) {
      // An exception fails this case alone, and the loop goes on with the others.
      ADD_FAILURE() << ToUTF8(e.Message());
      continue;
    }
    std::vector<TPictDecoded> img = PictImages(svg);
    // Stops the test here, because the lines below index the first image.
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(img[0].X, 20);
    EXPECT_EQ(img[0].Y, 10);
    EXPECT_EQ(img[0].W, 200);
    EXPECT_EQ(img[0].H, 100);
    EXPECT_EQ(img[0].Width, c.Width);
    EXPECT_EQ(img[0].Height, c.Height);
    if (!c.Pixels.empty()) {
      EXPECT_EQ(img[0].Pixels, c.Pixels);
    }
    if (c.Width == 300) {
      // The three runs 128, 128 and 44 make up the 300 pixels, in blue, white and blue, the same
      // for both rows.
      std::vector<Cardinal> row(128, B);
      row.insert(row.end(), 128, W);
      row.insert(row.end(), 44, B);
      std::vector<Cardinal> both = row;
      both.insert(both.end(), row.begin(), row.end());
      EXPECT_EQ(img[0].Pixels, both);
    }
    if (img.size() > 1) {
      EXPECT_EQ(img[1].Pixels, img[0].Pixels);
    }
    // The opcode after the pixel data is read where it should be.
    EXPECT_EQ(svg.find(u"<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"") != String::npos, c.Tail);
    // With pictures off the record is read over and nothing is embedded.
    const String off = PictSvg(p, true);
    // The rectangle after the record must still appear, so passing over the pixels has to consume
    // just as many bytes as decoding them.
    EXPECT_EQ(off.find(u"<image"), String::npos);
    EXPECT_EQ(off.find(u"<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"") != String::npos, c.Tail);
  }
}

// Bad input ends the picture where it goes wrong: sizes that count themselves and
// are too small, bounds that are empty, too large or more than the data holds.
TEST_F(PictImage, SurvivesHostileSizes) {
  struct TCase {
    const char* Name;
    std::function<void(TPictBytes&)> Build;
    // True when the bad record can be passed over and the rectangle after it is drawn; false when
    // reading stops at the record.
    bool DrawsAfter;
  };
  const TCase cases[] = {
      {"polygon size 0", [](TPictBytes& p) { p.Op(0x0070).W(0); }, false},
      {"reserved polygon size 1", [](TPictBytes& p) { p.Op(0x0075).W(1); }, false},
      {"clip size 2", [](TPictBytes& p) { p.Op(0x0001).W(2).Rect(0, 0, 1, 1); }, false},
      {"region size 0", [](TPictBytes& p) { p.Op(0x0081).W(0); }, false},
      {"mask region size 4",
       [](TPictBytes& p) { p.Op(0x0091).W(2).Rect(0, 0, 1, 1).Placement(1, 1, TRect{0, 0, 1, 1}).W(4).W(0); },
       false},
      {"empty bounds are read over",
       [](TPictBytes& p) { p.Op(0x0098).PixMap(8, 0, 8, 0, 8, 1).ColorTable({0}).Placement(0, 8, TRect{}); }, true},
      {"reversed bounds", [](TPictBytes& p) { p.Op(0x0090).W(2).Rect(5, 0, 0, 8).Placement(0, 8, TRect{}); }, true},
      {"bounds of more pixels than the cap",
       [](TPictBytes& p) {
         // 32767 by 32767 is over a billion pixels, claimed by a record with no pixel data at all.
         p.Op(0x0098).PixMap(0x3FFF, 0x7FFF, 0x7FFF, 0, 8, 1).ColorTable({0}).Placement(1, 1, TRect{});
       },
       false},
      {"more rows than the bytes left",
       [](TPictBytes& p) {
         // 1000 rows of four bytes need 4000 bytes, while four are given, followed only by the
         // closing rectangle and end opcode.
         p.Op(0x0090).W(4).Rect(0, 0, 1000, 32).Placement(1, 1, TRect{}).Bytes({0, 0, 0, 0});
       },
       false},
      {"a row length too short for the width is read over",
       [](TPictBytes& p) { p.Op(0x0090).W(1).Rect(0, 0, 2, 30000).Placement(1, 1, TRect{}).W(0); }, true},
      {"a colour table larger than the data", [](TPictBytes& p) { p.Op(0x0098).PixMap(8, 1, 8, 0, 8, 1).L(0).W(0).W(9999); },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPictBytes p;
    p.Header();
    c.Build(p);
    // The same small rectangle follows each case and serves as the probe for DrawsAfter.
    p.Op(0x0030).Rect(0, 0, 1, 1).End();
    const String svg = PictSvg(p);
    EXPECT_EQ(svg.find(u"<svg"), 0u);
    EXPECT_EQ(svg.find(u"<image"), String::npos);
    // Nothing else in these cases draws a rectangle, so finding one proves that reading went on
    // behind the bad record.
    EXPECT_EQ(svg.find(u"<rect") != String::npos, c.DrawsAfter);
  }
}

// Repeating the last polygon costs two bytes a time: the repeats stop drawing
// once they have written as many vertices as the picture has bytes.
TEST_F(PictImage, RepeatedPolygonsStayInProportion) {
  TPictBytes p;
  // The size covers 1000 points and the bounding rectangle, which is as long as two more.
  p.Header().Op(0x0070).W(2 + 4 * 1002).Rect(0, 0, 1000, 1000);
  for (Integer i = 0; i < 1000; ++i) p.W(i).W(i % 7);
  // 5000 repeats add 10000 bytes but would write five million vertices if each were drawn in full.
  for (Integer i = 0; i < 5000; ++i) p.Op(0x0078);
  p.End();
  const String svg = PictSvg(p);
  // The picture has 14054 bytes, so the output must stay below 899456 characters.
  EXPECT_LT(svg.size(), 64 * p.B.size());
  // The second point is 1, 1, so this shows that the polygon was drawn and the limit was not met
  // by drawing nothing.
  EXPECT_NE(svg.find(u"L1 1"), String::npos);
}

// Every prefix of a picture with each kind of record converts without reading past
// its end.
TEST_F(PictImage, ConvertsEveryTruncation) {
  TPictBytes p;
  // The records in this picture cover lines, text, polygon, clip, indexed pixels and direct
  // pixels, so the cuts fall inside each of these.
  p.Header().RGBFore(1, 2, 3).Op(0x0020).Rect(1, 2, 3, 4).Op(0x0028).W(5).W(5).Bytes({3, 'a', 'b', 'c'});
  p.Op(0x0071).W(2 + 4 * 4).Rect(0, 0, 5, 5).W(0).W(0).W(5).W(5).Op(0x0001).W(10).Rect(0, 0, 9, 9);
  p.Op(0x0098).PixMap(8, 2, 8, 0, 8, 1).ColorTable({0xFFFFFFFF, 0xFF000000}).Placement(2, 8, TRect{0, 0, 8, 2});
  p.Bytes({2, 0xF9, 1, 2, 0xF9, 0});
  p.Op(0x009A).L(0xFF).PixMap(8, 1, 2, 4, 32, 3).Placement(1, 2, TRect{0, 0, 2, 1}).Bytes({7, 5, 1, 2, 3, 4, 5, 6});
  p.End();
  // Begins with no bytes at all and ends with the whole picture. Each prefix is copied to its own
  // array, so the rest of the picture does not lie behind it.
  for (size_t n = 0; n <= p.B.size(); ++n) {
    SCOPED_TRACE(n);
    const String svg = TPictImage::PICTtoSVG(TBytes(p.B.begin(), p.B.begin() + n), TRectF(), String(), false);
    EXPECT_EQ(svg.find(u"<svg"), 0u);
    EXPECT_EQ(svg.rfind(u"</svg>"), svg.size() - 6);
  }
}
