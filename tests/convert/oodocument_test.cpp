/*
 * Covers the shared base of the package readers, TOODocument, through a subclass that also loads a
 * theme part. Packages are built in memory from named parts, or read from fixtures when they are
 * encrypted. After loading, the checks go through relationship paths, theme colours and fonts,
 * colour modifiers, and the conversion of a chart part into the XML that the chart drawing reads.
 * Two comparisons with reference tables, for themes and for HLS values, close the file.
 */
#include "convert/oodocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "core/colors.h"
#include "rtti/rtti.h"
#include "tests/zip/textpackage.h"

namespace {

// A package reader that keeps a theme part, as the format readers do.
class TThemeTestDocument : public TOODocument {
  VM_CLASS(TThemeTestDocument, TOODocument)
 public:
  void Parse() override {
    // The base call opens the package, decrypting it if necessary, and must come first because
    // LoadXMLPart reads from it. A package without a theme is no error here: the missing part
    // comes back as an empty node.
    TOODocument::Parse();
    FThemePart = LoadXMLPart(u"ppt/theme/theme1.xml");
  }
  using TOODocument::ResolveColor;
  // Empty for a package that was not encrypted; otherwise the plain zip, which lets a test compare
  // decryption byte by byte.
  TBytes Package() const { return FDecryptedPackage ? FDecryptedPackage->Bytes() : TBytes(); }
};
VM_IMPLEMENT_CLASS(TThemeTestDocument)

TBytes OOFixture(const char* Name) {
  TMemoryStream m;
  m.LoadFromFile(UTF8ToString(std::string("tests/fixtures/agile/") + Name));
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return TBytes(p, p + m.Size());
}

// The letter outside ASCII makes the result depend on how the password is encoded before hashing.
const char16_t* const kOOPassword = u"p\u00e4ssword";

// The message a load of an encrypted package ends with, "ok" when it opens.
String OODecryptResult(const char* Name, const String& Password, const THtPasswordEvent& Event = nullptr) {
  // Folds every outcome into one string so that a single comparison covers it. The prefix
  // separates a file that needs a password from one where the password or the format was refused.
  // Comparing with package.zip also proves that the padding after the last block is cut off.
  TThemeTestDocument d;
  d.Password = Password;
  d.OnPassword = Event;
  try {
    d.LoadFromBytes(OOFixture(Name));
    return d.Package() == OOFixture("package.zip") ? u"ok" : u"wrong bytes";
  } catch (const EHtOfficeException& e) {
    return String(e.Is<EHtOfficeFileEncrypted>() ? u"encrypted: " : u"") + e.Message();
  }
}

TBytes OOBytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

TBytes OOPackage(const std::vector<std::pair<String, std::string>>& Parts) {
  return TextPackage(Parts);
}

// Several slots are irregular on purpose: dk1 has an empty lastClr and falls back to its system
// name, accent2 holds a word and not hex digits, accent3 has no colour, and the later accents are
// absent. The format scheme has one solid fill, one empty gradient and one shaded line style,
// which the references by idx below pick out.
const char* const kOOTheme =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
    "<a:clrScheme name=\"t\">"
    "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2>"
    "<a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>"
    "<a:accent2><a:srgbClr val=\"red\"/></a:accent2>"
    "<a:accent3/>"
    "</a:clrScheme>"
    "<a:fontScheme><a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill/></a:fillStyleLst>"
    "<a:lnStyleLst><a:ln><a:solidFill><a:schemeClr val=\"phClr\"><a:shade val=\"50000\"/></a:schemeClr>"
    "</a:solidFill></a:ln></a:lnStyleLst>"
    "<a:bgFillStyleLst><a:gradFill/></a:bgFillStyleLst></a:fmtScheme>"
    "</a:themeElements></a:theme>";

}  // namespace

TEST(OODocument, RelationshipPathsAndIds) {
  TOORelations r;
  r.LoadXML(u"<Relationships><Relationship Id=\"rId1\" Type=\"t\" Target=\"../media/image1.png\"/>"
            u"<Relationship Id=\"rId3\" Type=\"t\" Target=\"/word/x.xml\"/>"
            u"<Relationship Id=\"rId4\" Type=\"t\" Target=\"\"/></Relationships>");
  r.BaseFolder = u"ppt/slides/";
  // The parent step is resolved against BaseFolder, a leading slash means the package root, and an
  // empty target gives the folder itself. An unknown Id gives an empty name.
  EXPECT_EQ(r.GetFileName(u"rId1"), u"ppt/media/image1.png");
  EXPECT_EQ(r.GetFileName(u"rId3"), u"word/x.xml");
  EXPECT_EQ(r.GetFileName(u"rId4"), u"ppt/slides/");
  EXPECT_EQ(r.GetFileName(u"rId9"), u"");
  // The lowest free number is taken, not the highest plus one: with 1, 3 and 4 in use the next is
  // 2, and once that is added, 5.
  EXPECT_EQ(r.GenRelID(), u"rId2");
  r.AddRelation(u"t", u"a.xml", r.GenRelID());
  EXPECT_EQ(r.GenRelID(), u"rId5");
  EXPECT_EQ(r.GetFileName(u"rId2"), u"ppt/slides/a.xml");
  // A repeated Id resolves to its first relationship, indexed or not.
  r.AddRelation(u"t", u"second.xml", u"rId1");
  EXPECT_EQ(r.GetFileName(u"rId1"), u"ppt/media/image1.png");
  // A plain node has no index of Ids, so the lookup walks the children; the result has to be the
  // same as for TOORelations.
  THtXMLNode plain;
  plain.LoadXML(u"<Relationships><Relationship Id=\"a\" Target=\"1\"/><Relationship Id=\"a\" Target=\"2\"/>"
                u"</Relationships>");
  ASSERT_TRUE(FindRelationById(&plain, u"a"));
  EXPECT_EQ(FindRelationById(&plain, u"a")->Attr(u"Target"), u"1");
  EXPECT_EQ(FindRelationById(&r, u"rId3")->Attr(u"Target"), u"/word/x.xml");

  struct Case {
    const char16_t* Folder;
    const char16_t* Relative;
    const char16_t* Absolute;
  };
  // Each pair converts both ways.
  const Case cases[] = {
      {u"word/", u"media/image1.png", u"word/media/image1.png"},
      {u"ppt/slides/", u"../media/image1.png", u"ppt/media/image1.png"},
      {u"ppt/slides", u"../media/x.png", u"ppt/media/x.png"},
      {u"", u"word/media/a.png", u"word/media/a.png"},
      {u"a/b/c/", u"../../../x.xml", u"x.xml"},
  };
  // Setting BaseFolder again is enough to change the result, and a folder works with or without
  // its final slash.
  for (const Case& c : cases) {
    r.BaseFolder = c.Folder;
    EXPECT_EQ(r.RelativetoAbsolute(c.Relative), c.Absolute) << StringToUTF8(c.Relative);
    EXPECT_EQ(r.AbsolutetoRelative(c.Absolute), c.Relative) << StringToUTF8(c.Absolute);
  }
  // Climbing past the root stops there. These run one way only, since the surplus steps cannot be
  // recovered from the absolute path.
  r.BaseFolder = u"a/";
  EXPECT_EQ(r.RelativetoAbsolute(u"../../x.xml"), u"x.xml");
  EXPECT_EQ(r.RelativetoAbsolute(u"../../../../../../../../x.xml"), u"x.xml");
  EXPECT_EQ(r.RelativetoAbsolute(u"/root.xml"), u"root.xml");

  // The five operations are published with their parameter names.
  TRttiInstanceType* t = TRttiContext().GetType(&TOORelations::ClassInfo(), true);
  ASSERT_TRUE(t);
  for (const char16_t* name : {u"AddRelation", u"GenRelID", u"RelativetoAbsolute", u"AbsolutetoRelative", u"GetFileName"}) {
    TRttiMethod* m = t->GetMethod(name);
    ASSERT_TRUE(m) << StringToUTF8(name);
    EXPECT_EQ(m->Visibility, mvPublished);
  }
  EXPECT_EQ(t->GetMethod(u"AddRelation")->Parameters[1].Name, u"ATarget");
}

TEST(OODocument, OpensPackagesAndLoadsParts) {
  TThemeTestDocument d;
  d.LoadFromBytes(OOPackage({{u"word/document.xml", "<w:document><w:body>x</w:body></w:document>"},
                             {u"ppt/theme/theme1.xml", kOOTheme}}));
  // Part names are found without regard to case.
  auto part = d.LoadXMLPart(u"WORD/DOCUMENT.XML");
  EXPECT_EQ(part->Tag(), u"w:document");
  // A missing part yields an empty node named dummy, of the class that was asked for. Callers can
  // therefore go on reading attributes and children without a null check.
  auto missing = d.LoadXMLPart(u"word/none.xml", &TOORelations::ClassInfo());
  EXPECT_EQ(missing->Tag(), u"dummy");
  EXPECT_EQ(missing->Count(), 0);
  EXPECT_TRUE(missing->Is<TOORelations>());

  // Not a zip and not a compound file. (That the source is back at its start
  // before the decryption path reads it shows in DecryptsAgilePackages.)
  TThemeTestDocument bad;
  // Caught by hand and not with EXPECT_THROW, because the message is what matters here.
  try {
    bad.LoadFromBytes(OOBytes("this is not a package at all, not even close"));
    FAIL();
  } catch (const EHtOfficeException& e) {
    EXPECT_EQ(e.Message(), u"Office container file is corrupted");
  }
}

TEST(OODocument, ThemeColoursFontsAndModifiers) {
  TThemeTestDocument d;
  d.LoadFromBytes(OOPackage({{u"ppt/theme/theme1.xml", kOOTheme}}));
  // Theme indexes swap the first two pairs; outside the scheme is black.
  const std::pair<Integer, const char16_t*> indexes[] = {
      {0, u"#FFFFFF"}, {1, u"black"}, {2, u"#EEECE1"}, {3, u"#1F497D"}, {4, u"#4F81BD"},
      {5, u"red"},   {6, u"#000000"}, {7, u"#000000"}, {-1, u"#000000"}, {1000, u"#000000"}};
  // Indexes 6 and 7 are the empty and the absent accent, -1 and 1000 lie outside the scheme; black
  // is the answer for all four.
  for (const auto& [i, c] : indexes) EXPECT_EQ(d.GetThemeColor(i), c) << i;
  EXPECT_EQ(d.GetSchemeColor(u"accent1"), u"#4F81BD");
  // The text and background names are aliases: tx1 reads dk1, bg1 reads lt1 and tx2 reads dk2.
  EXPECT_EQ(d.GetSchemeColor(u"tx1"), u"#000000");
  EXPECT_EQ(d.GetSchemeColor(u"bg1"), u"#FFFFFF");
  EXPECT_EQ(d.GetSchemeColor(u"tx2"), u"#1F497D");
  // Both spellings of a theme font reference are understood, and a name that is no reference is
  // returned as it is.
  EXPECT_EQ(d.GetThemeFont(u"+mn-lt"), u"Calibri");
  EXPECT_EQ(d.GetThemeFont(u"majorHAnsi"), u"Cambria");
  EXPECT_EQ(d.GetThemeFont(u"Arial"), u"Arial");

  struct Case {
    const char16_t* XML;
    // The colour that phClr stands for while a style is applied.
    const char16_t* Placeholder;
    const char16_t* Expected;
  };
  // Modifier values count in thousandths of a percent. An alpha of 50000 appends 80, lumMod 75000
  // turns 0x80 = 128 into 96 = 0x60, and black with lumOff 80000 becomes 0.8 * 255 = 204 = 0xcc. A
  // reference with idx 0 or 1000 means no fill, whatever colour it holds.
  const Case cases[] = {
      {u"<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>", u"", u"#FF0000"},
      {u"<a:solidFill><a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>", u"",
       u"#ff000080"},
      {u"<a:solidFill><a:srgbClr val=\"808080\"><a:lumMod val=\"75000\"/></a:srgbClr></a:solidFill>", u"",
       u"#606060"},
      {u"<a:solidFill><a:srgbClr val=\"000000\"><a:lumMod val=\"20000\"/><a:lumOff val=\"80000\"/>"
       u"</a:srgbClr></a:solidFill>", u"", u"#cccccc"},
      {u"<a:solidFill><a:srgbClr val=\"FFFFFF\"><a:lumOff val=\"-50000\"/></a:srgbClr></a:solidFill>", u"",
       u"#FFFFFF"},
      {u"<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>", u"", u"#4F81BD"},
      {u"<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>", u"#123456", u"#123456"},
      {u"<a:solidFill><a:prstClr val=\"black\"/></a:solidFill>", u"", u"black"},
      {u"<a:solidFill><a:sysClr val=\"windowText\" lastClr=\"010203\"/></a:solidFill>", u"", u"#010203"},
      {u"<a:ln><a:noFill/></a:ln>", u"", u""},
      {u"<a:fillRef idx=\"0\"><a:schemeClr val=\"accent1\"/></a:fillRef>", u"", u""},
      {u"<a:fillRef idx=\"1000\"><a:schemeClr val=\"accent1\"/></a:fillRef>", u"", u""},
      {u"<a:fillRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:fillRef>", u"", u"#4F81BD"},
      {u"<a:fillRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:fillRef>", u"", u"#4F81BD"},
      {u"<a:fillRef idx=\"1001\"><a:schemeClr val=\"phClr\"/></a:fillRef>", u"#ffffff", u""},
      {u"<a:fillRef idx=\"-5\"><a:srgbClr val=\"00FF00\"/></a:fillRef>", u"", u"#00FF00"},
      // The line style's phClr stands for the reference's own colour, shaded.
      {u"<a:lnRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:lnRef>", u"", u"#25416180"},
      {u"<a:lnRef idx=\"0\"><a:schemeClr val=\"accent1\"/></a:lnRef>", u"", u""},
  };
  for (const Case& c : cases) {
    THtXMLNode n(c.XML);
    // The comparison is sensitive to case: an unmodified colour keeps the spelling of the XML, a
    // computed one has small letters. The capitals after the negative lumOff thus show that the
    // colour was left alone.
    EXPECT_EQ(d.ResolveColor(&n, c.Placeholder, false), c.Expected) << StringToUTF8(c.XML);
  }
  // A modifier that is no number is reported and not skipped, so the caller sees the conversion
  // error.
  THtXMLNode bad(u"<a:solidFill><a:srgbClr val=\"FF0000\"><a:tint val=\"x\"/></a:srgbClr></a:solidFill>");
  EXPECT_THROW(d.ResolveColor(&bad, u"", false), EConvertError);
}

TEST(OODocument, HLSConversionsAndModifiers) {
  // The last argument is the lightness, and 1 is already white; ColorToHLS on the other hand
  // reports on a scale up to 240.
  EXPECT_EQ(HLSToColor(0, 0, 1), 0xFFFFFF);
  Double h, s, l;
  ColorToHLS(0xFF0000, h, s, l);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 240);
  // Lightness is the mean of the largest and smallest channel: (255 + 0) / 2 of 255 is one half,
  // or 120 of 240.
  EXPECT_EQ(l, 120);
  ColorToHLS(0x0000FF, h, s, l);
  EXPECT_EQ(h, 159);  // 2/3 of 239 = 159.33
  EXPECT_EQ(ApplyColorTint(u"#ffffff", 0.5), u"#ffffff");
  // The factor darkens the colour, 255 to 128, and the result also carries a trailing 80.
  EXPECT_EQ(ApplyColorShade(u"#ff0000", 0.5), u"#80000080");
  EXPECT_EQ(ApplyColorSatMod(u"#808080", 2), u"#808080");  // grey has no saturation to raise
  // A tint of -3 would drive the channels below zero; they stop at 0.
  EXPECT_EQ(ApplyColorTint(u"#ff0000", -3), u"#000000");  // clamped, not wrapped
}

// Packages from a test-side encryptor that msoffcrypto-tool decrypts back
// (tools/golden/agile_fixtures.py): SHA-1 (written "SHA1" and "SHA-1"), SHA-256 and
// SHA-512, 128- and 256-bit keys, a plain size that is no multiple of 16.
TEST(OODocument, DecryptsAgilePackages) {
  for (const char* name : {"sha512-256.cfb", "sha1-128.cfb", "sha-1-256.cfb", "sha256-128.cfb"}) {
    EXPECT_EQ(OODecryptResult(name, kOOPassword), u"ok") << name;
    // A wrong password is found through the stored verifier and gives its own message, not the one
    // for a file that still needs a password.
    EXPECT_EQ(OODecryptResult(name, u"wrong"), u"Incorrect password") << name;
  }
  // With no password the event is asked. No event, or one that returns false, ends in the
  // encrypted exception; an event that fills in the password and returns true lets the load go on.
  EXPECT_EQ(OODecryptResult("sha1-128.cfb", u""), u"encrypted: File is encrypted");
  EXPECT_EQ(OODecryptResult("sha1-128.cfb", u"", [](TObject*, String&) { return false; }),
            u"encrypted: File is encrypted");
  EXPECT_EQ(OODecryptResult("sha1-128.cfb", u"", [](TObject*, String& P) { P = kOOPassword; return true; }), u"ok");
  // A stored verifier hash shorter than the digest proves nothing.
  EXPECT_EQ(OODecryptResult("short-verifier.cfb", kOOPassword), u"Incorrect password");
  // The count is 2^31 - 1 hash rounds, taken from the file. It is refused up front, as working
  // through it would hold up the load for a very long time.
  EXPECT_EQ(OODecryptResult("huge-spin.cfb", kOOPassword), u"Unsupported spin count 2147483647");
  EXPECT_EQ(OODecryptResult("md4.cfb", kOOPassword), u"Unsupported hash: MD4");

  TThemeTestDocument d;
  d.Password = kOOPassword;
  d.LoadFromBytes(OOFixture("sha512-256.cfb"));
  // Parts are read from the decrypted package with the same call as from a plain one.
  EXPECT_EQ(d.LoadXMLPart(u"word/document.xml")->Tag(), u"w:document");
}

TEST(OODocument, ChartSourceXML) {
  TThemeTestDocument d;
  d.LoadFromBytes(OOPackage({{u"ppt/theme/theme1.xml", kOOTheme}}));
  // The values have one point more than the categories, and its idx is 7. It still gives a row,
  // with an empty x. The quotes and the ampersand check the escaping, and 1.50 must stay text, not
  // become 1.5.
  const String ser = u"<c:ser><c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>Say \"hi\"</c:v></c:pt></c:strCache>"
                     u"</c:strRef></c:tx><c:cat><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>A&amp;B</c:v></c:pt>"
                     u"<c:pt idx=\"1\"><c:v>1.50</c:v></c:pt></c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache>"
                     u"<c:pt idx=\"0\"><c:v>3</c:v></c:pt><c:pt idx=\"1\"><c:v>4.5</c:v></c:pt><c:pt idx=\"7\"><c:v>5</c:v></c:pt>"
                     u"</c:numCache></c:numRef></c:val></c:ser>";
  // The same series is used in a bar group and a line group, so the expected output has two S
  // entries and two times three rows.
  THtXMLNode chart(u"<c:chartSpace><c:spPr><a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill></c:spPr><c:chart>"
                   u"<c:plotArea><c:layout/><c:barChart><c:grouping val=\"stacked\"/>" + ser + u"</c:barChart>"
                   u"<c:lineChart><c:grouping val=\"percentStacked\"/>" + ser + u"</c:lineChart><c:valAx/>"
                   u"<c:catAx><c:title><c:tx><c:rich><a:p><a:pPr><a:defRPr><a:solidFill><a:schemeClr val=\"accent1\"/>"
                   u"</a:solidFill></a:defRPr></a:pPr><a:r><a:t>Months</a:t></a:r></a:p></c:rich></c:tx></c:title></c:catAx>"
                   u"</c:plotArea><c:legend><c:legendPos val=\"tr\"/></c:legend></c:chart></c:chartSpace>");
  // There are two groups, so COLORS has one entry for each, taken from the accents in turn. Only
  // rows of the stacked bar group carry the series name in s, because only that S entry refers to
  // it. The second colour is the theme's word red with the # put in front.
  EXPECT_EQ(d.ChartSourceXML(&chart, 400, 300),
            u"<chart width=\"400\" height=\"300\" style=\"background:#FFFFFF\"><COLORS><COLOR>#4F81BD</COLOR>"
            u"<COLOR>#red</COLOR></COLORS><SERIES><S type=\"vbar\" x=\"x\" y=\"y\" percent3d=\"0\" stack=\"s\"/>"
            u"<S type=\"line\" x=\"x\" y=\"y\" percent3d=\"0\"/></SERIES>"
            u"<LEGEND position=\"top\" y-name=\"Months\" y-color=\"#4F81BD\"/><ROWDATA>"
            u"<R x=\"A&amp;B\" y=\"3\" s=\"Say &quot;hi&quot;\"/><R x=\"1.50\" y=\"4.5\" s=\"Say &quot;hi&quot;\"/>"
            u"<R x=\"\" y=\"5\" s=\"Say &quot;hi&quot;\"/><R x=\"A&amp;B\" y=\"3\"/><R x=\"1.50\" y=\"4.5\"/><R x=\"\" y=\"5\"/>"
            u"</ROWDATA></chart>");
  // The result reads back as XML with the series name intact.
  THtXMLNode back(d.ChartSourceXML(&chart, 400, 300));
  EXPECT_EQ(back.NodebyName(u"ROWDATA")->Nodes(0)->Attr(u"s"), u"Say \"hi\"");
  // A chart with no plot still gives the complete frame with empty lists.
  THtXMLNode empty(u"<c:chartSpace/>");
  EXPECT_NE(d.ChartSourceXML(&empty, 1, 1).find(u"<SERIES></SERIES><LEGEND/><ROWDATA></ROWDATA>"), String::npos);
  THtXMLNode noValue(u"<c:chartSpace><c:chart><c:plotArea><c:pieChart><c:ser><c:val><c:numRef><c:numCache>"
                     u"<c:pt idx=\"0\"/></c:numCache></c:numRef></c:val></c:ser></c:pieChart></c:plotArea></c:chart></c:chartSpace>");
  // A point without a value element stops the conversion with an exception; it is not written as
  // an empty row.
  EXPECT_THROW(d.ChartSourceXML(&noValue, 1, 1), Exception);
}

// Several series of a clustered bar or line group are told apart by name (a
// bar group side by side); other kinds, and groups of one series, are not.
TEST(OODocument, ChartSourceSeriesByName) {
  TThemeTestDocument d;
  // One point and no categories, so each series contributes a single row with an empty x and y of
  // 1.
  auto ser = [](const char16_t* Name) {
    return String(u"<c:ser><c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>") + Name +
           u"</c:v></c:pt></c:strCache></c:strRef></c:tx><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>1</c:v>"
           u"</c:pt></c:numCache></c:numRef></c:val></c:ser>";
  };
  // The stackorder expression sorts by where a name stands in the list: counted from 1, |Sales| is
  // found at 1 and |Costs| at 7. The bars on both sides keep a name that is part of another from
  // matching.
  const struct {
    const char16_t* Group;
    Integer Series;
    const char16_t* Want;
  } cases[] = {
      {u"c:barChart", 2,
       u"<S type=\"vbar\" x=\"x\" y=\"y\" percent3d=\"0\" stack=\"s\" sidebyside=\"true\" "
       u"stackorder=\"Pos('|' + value + '|', '|Sales|Costs|')\"/>"},
      {u"c:lineChart", 2,
       u"<S type=\"line\" x=\"x\" y=\"y\" percent3d=\"0\" stack=\"s\" "
       u"stackorder=\"Pos('|' + value + '|', '|Sales|Costs|')\"/>"},
      {u"c:areaChart", 2, u"<S type=\"area\" x=\"x\" y=\"y\" percent3d=\"0\"/>"},
      {u"c:barChart", 1, u"<S type=\"vbar\" x=\"x\" y=\"y\" percent3d=\"0\"/>"},
  };
  for (const auto& c : cases) {
    String sers;
    for (Integer k = 0; k < c.Series; ++k) sers += ser(k ? u"Costs" : u"Sales");
    THtXMLNode chart(u"<c:chartSpace><c:chart><c:plotArea><" + String(c.Group) + u"><c:grouping val=\"clustered\"/>" +
                     sers + u"</" + c.Group + u"></c:plotArea></c:chart></c:chartSpace>");
    const String x = d.ChartSourceXML(&chart, 10, 10);
    EXPECT_NE(x.find(c.Want), String::npos) << StringToUTF8(x);
    // Whether the rows must carry s is derived from the expected S entry: they do exactly when it
    // mentions a stack. A new case needs no extra flag, but its Want text has to be complete.
    const bool named = String(c.Want).find(u"stack") != String::npos;
    EXPECT_EQ(x.find(u"<R x=\"\" y=\"1\" s=\"Sales\"/>") != String::npos, named) << StringToUTF8(x);
  }
}

// The chart's colours come from the series themselves, in the slots the chart
// kinds read: the series' order for a group told apart by name (sorted names
// when no stack order can be written), rows for a lone series, groups for
// several groups.
TEST(OODocument, ChartSourceColoursFollowTheSeries) {
  TThemeTestDocument themed;
  themed.LoadFromBytes(OOPackage({{u"ppt/theme/theme1.xml", kOOTheme}}));
  // Never loaded, so it has no theme to take accents from.
  TThemeTestDocument bare;
  // Inner goes in front of the name and can hold a fill, an index or data points. The three values
  // make a lone series need three colours, one for each row.
  auto ser = [](const char16_t* Name, const String& Inner) {
    return String(u"<c:ser>") + Inner + u"<c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>" + Name +
           u"</c:v></c:pt></c:strCache></c:strRef></c:tx><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>1</c:v>"
           u"</c:pt><c:pt idx=\"1\"><c:v>2</c:v></c:pt><c:pt idx=\"2\"><c:v>3</c:v></c:pt></c:numCache></c:numRef>"
           u"</c:val></c:ser>";
  };
  auto fill = [](const char16_t* Colour) {
    return String(u"<c:spPr><a:solidFill>") + Colour + u"</a:solidFill></c:spPr>";
  };
  // Idx counts from zero, so point 1 colours the second row.
  auto point = [&](const char16_t* Idx, const char16_t* Colour) {
    return String(u"<c:dPt><c:idx val=\"") + Idx + u"\"/>" + fill(Colour) + u"</c:dPt>";
  };
  const String red = u"<a:srgbClr val=\"FF0000\"/>", blue = u"<a:srgbClr val=\"0000FF\"/>";
  // Half the lightness of #4F81BD gives #28415e, since 79, 129 and 189 become about 40, 65 and 94.
  const String darker = u"<a:schemeClr val=\"accent1\"><a:lumMod val=\"50000\"/></a:schemeClr>";
  // Want lists the COLOR entries alone, or is the empty COLORS element when no colours are to be
  // written. One colour that cannot be found empties the whole list, because a gap would shift the
  // later colours into the wrong slots.
  const struct {
    TThemeTestDocument* Doc;
    String Plot;
    const char16_t* Want;
  } cases[] = {
      // Clustered, in series order; a series without colour takes its accent by c:idx.
      {&themed,
       u"<c:barChart><c:grouping val=\"clustered\"/>" + ser(u"Sales", fill(red.c_str())) +
           ser(u"Costs", u"<c:idx val=\"1\"/>") + u"</c:barChart>",
       u"<COLOR>#FF0000</COLOR><COLOR>#red</COLOR>"},
      // Stacked, with modifiers on a scheme colour.
      {&themed,
       u"<c:barChart><c:grouping val=\"stacked\"/>" + ser(u"b", fill(darker.c_str())) + ser(u"a", fill(blue.c_str())) +
           u"</c:barChart>",
       u"<COLOR>#28415e</COLOR><COLOR>#0000FF</COLOR>"},
      // Names holding every joining character: no stack order, the names sorted.
      {&themed,
       u"<c:barChart><c:grouping val=\"stacked\"/>" + ser(u"z|~^`\\", fill(red.c_str())) + ser(u"a", fill(blue.c_str())) +
           u"</c:barChart>",
       u"<COLOR>#0000FF</COLOR><COLOR>#FF0000</COLOR>"},
      // One series: every point its series' colour unless a data point says otherwise.
      {&themed, u"<c:barChart>" + ser(u"s", fill(blue.c_str()) + point(u"1", red.c_str())) + u"</c:barChart>",
       u"<COLOR>#0000FF</COLOR><COLOR>#FF0000</COLOR><COLOR>#0000FF</COLOR>"},
      // Varied colours cycle the accents by point; accent3 is empty, so nothing is written.
      {&themed, u"<c:pieChart><c:varyColors val=\"1\"/>" + ser(u"s", String()) + u"</c:pieChart>", u"<COLORS></COLORS>"},
      {&themed, u"<c:pieChart><c:varyColors val=\"1\"/>" + ser(u"s", point(u"2", red.c_str())) + u"</c:pieChart>",
       u"<COLOR>#4F81BD</COLOR><COLOR>#red</COLOR><COLOR>#FF0000</COLOR>"},
      // A line series is drawn in its line's colour.
      {&themed,
       u"<c:lineChart>" + ser(u"s", u"<c:spPr><a:solidFill>" + red + u"</a:solidFill><a:ln><a:solidFill>" + blue +
                                      u"</a:solidFill></a:ln></c:spPr>") +
           u"</c:lineChart>",
       u"<COLOR>#0000FF</COLOR><COLOR>#0000FF</COLOR><COLOR>#0000FF</COLOR>"},
      // Several groups: one slot per group.
      {&themed,
       u"<c:barChart>" + ser(u"s", fill(red.c_str())) + u"</c:barChart><c:lineChart>" + ser(u"t", String()) +
           u"</c:lineChart>",
       u"<COLOR>#FF0000</COLOR><COLOR>#red</COLOR>"},
      // No theme: own colours still count, a series without one leaves it all to the chart.
      {&bare, u"<c:barChart>" + ser(u"s", fill(blue.c_str())) + u"</c:barChart>",
       u"<COLOR>#0000FF</COLOR><COLOR>#0000FF</COLOR><COLOR>#0000FF</COLOR>"},
      {&bare, u"<c:barChart><c:grouping val=\"stacked\"/>" + ser(u"s", fill(blue.c_str())) + ser(u"t", String()) +
                  u"</c:barChart>",
       u"<COLORS></COLORS>"},
  };
  for (const auto& c : cases) {
    THtXMLNode chart(u"<c:chartSpace><c:chart><c:plotArea>" + c.Plot + u"</c:plotArea></c:chart></c:chartSpace>");
    const String x = c.Doc->ChartSourceXML(&chart, 10, 10);
    const size_t open = x.find(u"<COLORS>"), close = x.find(u"</COLORS>");
    // The 9 is the length of the closing tag, so the cut runs from the opening tag to the end of
    // the element.
    const String colours = x.substr(open, close + 9 - open);
    // Compares the complete element, so a colour too many fails just like a wrong one.
    EXPECT_EQ(colours, String(u"<COLORS>") + (String(c.Want).starts_with(u"<COLORS>") ? String() : String(c.Want)) +
                           u"</COLORS>")
        << StringToUTF8(c.Plot);
  }
}

// Themes the office suite writes (tools/golden/oo_themes.py): every slot as lxml
// reads it; the suite's DOCX and XLSX have no theme, and every slot reads black.
TEST(OODocument, SuiteThemesReadAsLxmlReadsThem) {
  std::ifstream slots("tests/fixtures/convert/themes/slots.tsv");
  ASSERT_TRUE(slots.good());
  std::string ext, slot, colour;
  Integer checked = 0;
  while (slots >> ext >> slot >> colour) {
    TThemeTestDocument d;
    // A dash in the slot column marks a kind of file without a theme. A package with only a
    // document part stands in for it, and such rows do not add to checked.
    if (slot == "-") {
      d.LoadFromBytes(OOPackage({{u"word/document.xml", "<w:document/>"}}));
      for (const char16_t* name : {u"accent1", u"dk1", u"hlink"}) EXPECT_EQ(d.GetSchemeColor(name), u"#000000") << ext;
      continue;
    }
    TMemoryStream m;
    m.LoadFromFile(UTF8ToString("tests/fixtures/convert/themes/" + ext + "-theme1.xml"));
    // The buffer has no terminating zero, so the length is passed along.
    const std::string theme(static_cast<const char*>(m.Memory()), size_t(m.Size()));
    d.LoadFromBytes(OOPackage({{u"ppt/theme/theme1.xml", theme}}));
    EXPECT_EQ(d.GetSchemeColor(UTF8ToString(slot)), UTF8ToString(colour)) << ext << " " << slot;
    ++checked;
  }
  // Counts theme rows alone, which keeps a table of dashes or an empty one from passing.
  EXPECT_GT(checked, 0);
}

// ColorToHLS against python's colorsys on a 16-step RGB grid
// (tests/fixtures/convert/hls-grid.tsv): within one unit on each scale.
TEST(OODocument, HLSAgreesWithColorsys) {
  std::ifstream grid("tests/fixtures/convert/hls-grid.tsv");
  ASSERT_TRUE(grid.good());
  int r, g, b, wh, wl, ws, lines = 0;
  // The table has lightness before saturation, while ColorToHLS returns saturation first; the
  // names keep the two apart.
  while (grid >> r >> g >> b >> wh >> wl >> ws) {
    Double h, s, l;
    ColorToHLS((r << 16) | (g << 8) | b, h, s, l);
    // One unit of slack allows for whole-number results, such as 159 for 159.33.
    EXPECT_LE(std::fabs(h - wh), 1) << r << " " << g << " " << b;
    EXPECT_LE(std::fabs(l - wl), 1) << r << " " << g << " " << b;
    EXPECT_LE(std::fabs(s - ws), 1) << r << " " << g << " " << b;
    ++lines;
  }
  // Sixteen levels for each of three channels make 16 * 16 * 16 = 4096 rows. A row that cannot be
  // read ends the loop early and shows up here.
  EXPECT_EQ(lines, 4096);
}
