/*
 * Feeds hand-built byte sequences to the PowerPoint text property readers and compares the CSS,
 * bullet markup, run lists and level tables that come out. TOArtWriter chains little pieces of
 * binary data, and each sequence opens with a count or a bit mask that decides which fields
 * follow. The first two tests call the property readers directly, the third goes through
 * TOfficeArtShape, and the last fills a TPPTTextInfoContainer from master style atoms. Stream
 * positions are checked along with the values, since one field read at the wrong width shifts all
 * later ones.
 */
#include <gtest/gtest.h>

#include "officearttest.h"
#include "shapes/officeartshape.h"
#include "shapes/ppttextprops.h"

namespace {

// Indexes outside 0 to 2 fall back to Arial. Entry 2 carries a quote and a closing tag, so a test
// can see whether a font name is escaped on its way into the markup.
String PPTFont(Integer AIndex) {
  static const char16_t* const kFonts[] = {u"Arial", u"Symbol", u"Odd'Name</style>"};
  return AIndex >= 0 && AIndex < 3 ? kFonts[AIndex] : u"Arial";
}

struct TPFResult {
  String Bullet;
  TCSSStyleSet Style;
  Int64 Consumed = 0;
};

// Consumed is the stream position after the read, which lets a test tell a skipped field from one
// that was never read.
TPFResult ReadPF(const TBytes& ABytes, bool AMaster = false) {
  TBytesStream s(ABytes);
  TPFResult r;
  ReadParagraphProperties(&s, s.Size(), PPTFont, AMaster, r.Bullet, r.Style);
  r.Consumed = s.Position();
  return r;
}

// Answers from the same table as ReadPF, so a font index means the same font in both paths.
class TPPTTestOwner : public TOfficeObject {
 public:
  String GetFontName(Integer AIndex) override { return PPTFont(AIndex); }
};

}  // namespace

TEST(PPTTextProps, ParagraphProperties) {
  const struct {
    const char* Name;
    // A 32-bit mask, then the fields in a fixed order that is not the order of the mask bits: the
    // bullet character (0x80) comes before its font (0x10), and the alignment (0x800) before the
    // line spacing (0x1000).
    TBytes Data;
    // Empty when no bullet flag is set, "li" when the bullet is on without a character of its own,
    // and otherwise the character as a numeric entity. Colour wraps outside size, and its low byte
    // is red: 0x000000FF gives #ff0000.
    const char16_t* Bullet;
    // Properties appear sorted by name, not in reading order. Distances in master units are
    // divided by 6 to get pixels, so 576 gives 96px; a negative line spacing is such a distance
    // (-1152 gives 192px), a positive one a proportion.
    const char16_t* Css;
  } cases[] = {
      {"bullet flag only", TOArtWriter().U32(0x1).U16(0x1).B, u"li", u""},
      {"character, font and flags",
       TOArtWriter().U32(0x1 | 0x2 | 0x80 | 0x10).U16(0x3).U16(8226).U16(1).B,
       u"<span style=\"font-family: 'Symbol'\">&#8226;</span>", u""},
      // Without any flag bits the character is still read: the alignment after it stays in place.
      {"character without flags", TOArtWriter().U32(0x80 | 0x800).U16(8226).U16(1).B, u"", u"text-align:center;"},
      {"size and colour wrap in order",
       TOArtWriter().U32(0xF | 0x40 | 0x20).U16(0x1 | 0x8 | 0x4).U16(Word(-18)).U32(0x000000FF).B,
       u"<span style=\"color: #ff0000\"><span style=\"font-size: 18pt\">li</span></span>", u""},
      {"line spacing proportional", TOArtWriter().U32(0x1000).U16(100).B, u"", u"line-height:1.2;"},
      {"line spacing in master units", TOArtWriter().U32(0x1000).U16(Word(-1152)).B, u"", u"line-height:192px;"},
      {"spacing before and after",
       TOArtWriter().U32(0x2000 | 0x4000).U16(Word(-576)).U16(50).B, u"", u"margin-bottom:8px;margin-top:96px;"},
      {"margin, indent and tabs",
       TOArtWriter().U32(0x100 | 0x400 | 0x8000 | 0x100000).U16(576).U16(288).U16(0).U16(2).U16(576).U16(0).U16(
                         1152).U16(0).B,
       u"", u"margin-left:96px;tab-stops:96px 192px ;text-indent:48px;"},
      {"wrap and direction", TOArtWriter().U32(0x40000 | 0x10000 | 0x200000).U16(0).U16(0).U16(1).B, u"",
       u"direction:rtl;word-break:break-word;"},
      {"justify", TOArtWriter().U32(0x800).U16(3).B, u"", u"text-align:justify;"},
  };
  for (const auto& c : cases) {
    const TPFResult r = ReadPF(c.Data);
    EXPECT_EQ(r.Bullet, c.Bullet) << c.Name;
    EXPECT_EQ(r.Style.AsString(), c.Css) << c.Name;
    // Every byte of the case must be used up, including fields that leave no trace in the CSS,
    // such as the value behind 0x8000.
    EXPECT_EQ(r.Consumed, Int64(c.Data.size())) << c.Name;
  }
  // The master styles take the indent past the left margin, never below 0.
  const TBytes indent = TOArtWriter().U32(0x100 | 0x400).U16(576).U16(288).B;
  // The indent of 288 lies before the margin of 576, so the difference is negative and no
  // text-indent is written. Without the master flag the same 288 would give 48px.
  EXPECT_EQ(ReadPF(indent, true).Style.GetValue(u"text-indent"), u"");
  const TBytes hanging = TOArtWriter().U32(0x100 | 0x400).U16(288).U16(864).B;
  // 864 - 288 = 576 master units, which is 96px.
  EXPECT_EQ(ReadPF(hanging, true).Style.GetValue(u"text-indent"), u"96px");
  // A font name is a CSS string inside an attribute.
  const TPFResult odd = ReadPF(TOArtWriter().U32(0x1 | 0x2 | 0x10).U16(0x3).U16(2).B);
  EXPECT_EQ(odd.Bullet.find(u"</style>"), String::npos) << ToUTF8(odd.Bullet);
  // An unescaped quote would close the CSS string early and leave 'Odd' in the markup.
  EXPECT_EQ(odd.Bullet.find(u"'Odd'"), String::npos) << ToUTF8(odd.Bullet);
  // A structure cut short reads no further than its end.
  const TPFResult cut = ReadPF(TOArtWriter().U32(0x800 | 0x1000).U16(2).U8(1).B);
  EXPECT_EQ(cut.Style.AsString(), u"line-height:.2;text-align:right;");
  // Four bytes of mask, two of alignment and the single byte left of the line spacing.
  EXPECT_EQ(cut.Consumed, 7);
}

TEST(PPTTextProps, CharacterProperties) {
  const struct {
    const char* Name;
    TBytes Data;
    const char16_t* Css;
    // Expected values after the call. 0 and 7 are what the loop passes in, so they mean that the
    // reader left the variable alone.
    Integer Color, Font;
  } cases[] = {
      {"bold, not italic, shadow", TOArtWriter().U32(0x1 | 0x2 | 0x10).U16(0x1 | 0x10).B,
       u"font-weight:bold;text-shadow:2px 2px 2px #555;", 0, 7},
      // The fonts in their order: the used one, then three that are skipped, then the size.
      {"fonts and size", TOArtWriter().U32(0x10000 | 0x200000 | 0x400000 | 0x800000 | 0x20000).U16(2).U16(9).U16(9)
                             .U16(9).U16(24).B,
       u"font-size:24pt;", 0, 2},
      {"colour 0 is given", TOArtWriter().U32(0x40000).U32(0).B, u"", -1, 7},
      {"colour", TOArtWriter().U32(0x40000).U32(0x08000004).B, u"", 0x08000004, 7},
      {"subscript", TOArtWriter().U32(0x80000 | 0x20000).U16(12).U16(Word(-25)).B,
       u"font-size:0.8em;vertical-align:sub;", 0, 7},
      {"underline", TOArtWriter().U32(0x4).U16(0x4).B, u"text-decoration:underline;", 0, 7},
  };
  for (const auto& c : cases) {
    TBytesStream s(c.Data);
    // The reader changes these only when the mask names them. As colour 0 stands for "not given",
    // an explicit 0 comes back as -1.
    Integer color = 0, font = 7;
    TCSSStyleSet style;
    ReadCharacterProperties(&s, s.Size(), color, font, style);
    EXPECT_EQ(style.AsString(), c.Css) << c.Name;
    EXPECT_EQ(color, c.Color) << c.Name;
    EXPECT_EQ(font, c.Font) << c.Name;
    EXPECT_EQ(s.Position(), Int64(c.Data.size())) << c.Name;
  }
}

// Each paragraph run is a character count, a level and paragraph properties; each character run is
// a count and character properties. Both lists cover the text plus one final mark, here 5 + 1 = 6.
TEST(PPTTextProps, StyleAtomRuns) {
  // "Ab\rCd" and its final mark: paragraph runs 3 + 3, character runs 2 + 4.
  TOArtWriter atom;
  atom.U32(3).U16(0).U32(0x800).U16(1);
  atom.U32(3).U16(1).U32(0x1).U16(0x1);
  atom.U32(2).U32(0x1).U16(0x1);
  atom.U32(4).U32(0x10000).U16(1);
  TOArtWriter box;
  box.Rec(0, 0, 3999, TOArtWriter().U32(1).B);
  // The text goes ahead of the style record because the run readers need its length to know where
  // each list ends.
  box.Rec(0, 0, 4000, TOArtWriter().U16('A').U16('b').U16('\r').U16('C').U16('d').B);
  box.Rec(0, 0, 4001, atom.B);
  TPPTTestOwner owner;
  TOfficeArtShape shape(&owner, false);
  TBytesStream s(box.B);
  shape.ReadClientTextbox(&s, Integer(box.B.size()));
  EXPECT_EQ(shape.Text, u"Ab\rCd");
  ASSERT_EQ(shape.ParagraphRuns.size(), 2u);
  EXPECT_EQ(shape.ParagraphRuns[0].Style.AsString(), u"text-align:center;");
  // Starts count from 1, so a first run of 3 characters puts the second at 4.
  EXPECT_EQ(shape.ParagraphRuns[1].Start, 4);
  EXPECT_EQ(shape.ParagraphRuns[1].Level, 1);
  EXPECT_EQ(shape.ParagraphRuns[1].Text, u"li");
  ASSERT_EQ(shape.CharacterRuns.size(), 2u);
  EXPECT_EQ(shape.CharacterRuns[0].Style.AsString(), u"font-weight:bold;");
  // -1 marks a run without a font, since 0 is a valid font index.
  EXPECT_EQ(shape.CharacterRuns[0].Font, -1);
  EXPECT_EQ(shape.CharacterRuns[1].Start, 3);
  EXPECT_EQ(shape.CharacterRuns[1].Font, 1);

  // "Ab\r" ends with an empty paragraph: paragraph runs 3 + 1, then the
  // character runs (2 bold, 2 in font 1) are read after both.
  TOArtWriter empty;
  empty.U32(3).U16(0).U32(0x800).U16(1);
  // This run covers just the final mark. If the paragraph list stopped once the 3 characters were
  // covered, these bytes would be taken for the first character run.
  empty.U32(1).U16(0).U32(0);
  empty.U32(2).U32(0x1).U16(0x1);
  empty.U32(2).U32(0x10000).U16(1);
  TOfficeArtShape last(&owner, false);
  TBytesStream e(empty.B);
  // Both calls share the stream, and the second starts where the first stopped. The limit is the
  // size of the whole atom each time, not what remains of it.
  last.ReadParagraphRuns(&e, Int64(empty.B.size()), 3);
  last.ReadCharacterRuns(&e, Int64(empty.B.size()), 3);
  ASSERT_EQ(last.ParagraphRuns.size(), 2u);
  EXPECT_EQ(last.ParagraphRuns[1].Start, 4);
  ASSERT_EQ(last.CharacterRuns.size(), 2u);
  EXPECT_EQ(last.CharacterRuns[0].Style.AsString(), u"font-weight:bold;");
  EXPECT_EQ(last.CharacterRuns[1].Font, 1);

  // A character run longer than the text and its mark ends the list; a count
  // that never uses up the text stops at the atom's end.
  TOArtWriter bad;
  bad.U32(0x7FFFFFF0).U16(0).U32(0);
  bad.U32(9).U32(0);
  TOfficeArtShape other(&owner, false);
  TBytesStream b(bad.B);
  // The limit of 10 ends the paragraph list after its first entry (4 + 2 + 4 bytes). Its oversized
  // count is kept as a run, while the character count of 9 exceeds 5 + 1 and is dropped.
  other.ReadParagraphRuns(&b, 10, 5);
  other.ReadCharacterRuns(&b, Int64(bad.B.size()), 5);
  EXPECT_EQ(other.ParagraphRuns.size(), 1u);
  EXPECT_TRUE(other.CharacterRuns.empty());
  TOfficeArtShape loop(&owner, false);
  const TBytes zeros = TOArtWriter().U32(0).U32(0).U32(0).U32(0).B;
  TBytesStream z(zeros);
  loop.ReadCharacterRuns(&z, Int64(zeros.size()), 5);
  // A run with count 0 and an empty mask takes 8 bytes, so 16 bytes hold two.
  EXPECT_EQ(loop.CharacterRuns.size(), 2u);
}

TEST(PPTTextProps, MasterStylesAndInheritance) {
  TPPTTextInfoContainer info;
  TBytes font(68, 0);
  // UTF-16 with the low byte first; the zeros after "Sym" end the name.
  font[0] = 'S', font[2] = 'y', font[4] = 'm';
  info.AddFontEntity(font);
  EXPECT_EQ(info.GetFontName(0), u"Sym");
  EXPECT_EQ(info.GetFontName(3), u"Arial");
  // Body (type 1): two levels without level numbers.
  TOArtWriter body;
  body.U16(2);
  // Each level is a paragraph mask with its fields, then a character mask with its fields.
  body.U32(0x800).U16(0).U32(0x20000 | 0x40000).U16(20).U32(0x00112233);
  body.U32(0x800).U16(2).U32(0x10000).U16(0);
  TBytesStream b(body.B);
  ReadTextMasterStyle(info, &b, Integer(body.B.size()), 1, false);
  EXPECT_EQ(b.Position(), Int64(body.B.size()));
  // Centred body (type 5) has level numbers; its own alignment stays.
  TOArtWriter centred;
  // One level: the count, the level number 0, centred alignment and an empty character mask.
  centred.U16(1).U16(0).U32(0x800).U16(1).U32(0);
  TBytesStream c(centred.B);
  ReadTextMasterStyle(info, &c, Integer(centred.B.size()), 5, true);
  ASSERT_GE(info.ParagraphLevels.size(), 6u);
  EXPECT_EQ(info.CharacterLevels[1][0].Color, 0x00112233);
  EXPECT_EQ(info.CharacterLevels[1][1].Font, 0);
  // Runs after the master styles are read, because it fills gaps from the body levels. Type 5
  // keeps its centred level 0 and gains the body's right-aligned level 1; type 8, which had no
  // atom, takes the body's size and colour.
  InheritStandardTextLevels(info.ParagraphLevels);
  InheritStandardTextLevels(info.CharacterLevels);
  ASSERT_EQ(info.ParagraphLevels[5].size(), 2u);
  EXPECT_EQ(info.ParagraphLevels[5][0].Style.AsString(), u"text-align:center;");
  EXPECT_EQ(info.ParagraphLevels[5][1].Style.AsString(), u"text-align:right;");
  EXPECT_EQ(info.CharacterLevels[8][0].Style.AsString(), u"font-size:20pt;");
  EXPECT_EQ(info.CharacterLevels[8][0].Color, 0x00112233);
  // No title levels: nothing to inherit for the centred title.
  EXPECT_TRUE(info.ParagraphLevels[6].empty());

  // A level count the atom cannot hold grows no table.
  TPPTTextInfoContainer huge;
  // The count claims 65535 levels, but the 8 bytes after it hold one level of two empty masks.
  const TBytes claim = TOArtWriter().U16(0xFFFF).U32(0).U32(0).B;
  TBytesStream h(claim);
  ReadTextMasterStyle(huge, &h, Integer(claim.size()), 0, false);
  EXPECT_EQ(huge.ParagraphLevels[0].size(), 1u);
}
