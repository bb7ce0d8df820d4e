#include "convert/rtf/rtfprocessor.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class TRTFTestDocument : public THtOfficeDocument {
  VM_CLASS(TRTFTestDocument, THtOfficeDocument)
 public:
  void Parse() override {}
};
VM_IMPLEMENT_CLASS(TRTFTestDocument)

std::string RTFParaLine(const TRTFParaList& AParas) {
  std::string out;
  for (Integer i = 0; i < AParas.Count(); ++i) {
    if (i) out += '|';
    out += ToUTF8(AParas.GetItem(i)->HTML);
  }
  return out;
}

// Runs the processor as the document does and answers the body's paragraphs.
struct TRTFRun {
  TRTFTestDocument Doc;
  TBytes Bytes;
  std::unique_ptr<TRTFProcessor> P;
  TRTFRun(const std::string& AInput, bool ATextOnly = false) : Bytes(AInput.begin(), AInput.end()) {
    Doc.TextOnly = ATextOnly;
    P = std::make_unique<TRTFProcessor>(Bytes, &Doc);
    P->Process();
    P->EndParagraph();
  }
  std::string Body() const { return RTFParaLine(P->MainDestination->Paras); }
};

const char* const kRTFFonts = "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset204 Times;}}";

TEST(RTFProcessor, CaseTable) {
  struct Case {
    std::string input;
    bool textOnly;
    std::string body;
  } cases[] = {
      {"{\\*\\xyz text}", false, ""},
      {"{\\xyz text}", false, "<span >text</span>"},
      {"{\\b bold} plain", false, "<span  style=\"font-weight:bold;\">bold</span><span > plain</span>"},
      {"\\pard\\qc Plain {\\b Bold} text\\par", false,
       "<span >Plain </span><span  style=\"font-weight:bold;\">Bold</span><span > text</span>"},
      {"\\par x", false, "&nbsp;|<span >x</span>"},
      {"a\\\r\nb", false, "<span >a</span><br/><span >b</span>"},
      {"{\\par}", false, "&nbsp;"},
      {"{\\tab}", false, "<span style=\"font-family: Arial\">\t</span>"},
      {"a}b", false, "<span >a</span>"},
      {"a\\~b<", false, "<span >a&nbsp;b&lt;</span>"},
      {"{\\b bold} plain\\par x\\tab y", true, "bold plain|x\ty"},
      {"\\par", true, ""},
      {"{\\b x};\\u1099?;", true, "x;\u044b;"},
      // A font's code page ends with its group.
      {std::string("{\\rtf1\\ansi\\ansicpg1252") + kRTFFonts + "{\\f1\\'c0}\\'e9}", true, "\u0410\u00e9"},
      {std::string("{\\rtf1\\ansi\\ansicpg1252") + kRTFFonts + "{\\f1\\'c0}\\'e9}", false,
       "<span  style=\"font-family:'Times';\">\u0410</span><span >\u00e9</span>"},
      {"{\\rtf1\\ansicpg1252{\\lang1049\\'c0}\\'c0}", true, "\u0410\u00c0"},
      {"\\ansicpg1252\\lang1049\\'c0\\lang1079\\'c0\\lang1047\\'c0\\lang2128\\'9b\\lang9999\\'9b", true,
       "\u0410\u2514\u2514\u00f8\u00f8"},
      {"\\ansicpg-64285\\'c0", true, "\u0410"},
      {"\\ansicpg1252\\plain\\'c0\\lang1049\\'c0\\pard\\'c0", true, "\u00c0\u0410\u00c0"},
      {"{\\uc0\\u65 B}\\u67 D", true, "ABC"},
      // Raw bytes after \bin never count as braces.
      {"{\\*\\xyz\\bin2 }{}after", true, "after"},
      {"{\\pn\\pnlvlblt{\\pntxtb X}}item\\par", true, "item"},
      {"{\\pntext X}item", true, "item"},
      {"{\\*\\htmltag <b>}x", true, "<b>|x"},
      {"{\\*\\htmltag <b>}x", false, "<b>|<span >x</span>"},
      {"{\\header H\\par}body", true, "body"},
      {"{\\fonttbl\\f0 Arial;}{\\f0 x}", false, "<span  style=\"font-family:'Arial';\">x</span>"},
      // Characters that would break out of the CSS string.
      {"{\\fonttbl{\\f0 a'b\"<c>;}}\\f0 x", false,
       "<span  style=\"font-family:'a_b__c_';\">x</span>"},
      // The Symbol font keeps the current font.
      {"{\\fonttbl{\\f0 Symbol;}}\\f0 x", false, "<span >x</span>"},
  };
  for (const Case& c : cases) EXPECT_EQ(TRTFRun(c.input, c.textOnly).Body(), c.body) << c.input;
}

TEST(RTFProcessor, ParagraphStateAndDestinations) {
  TRTFRun r("{\\info{\\title T}{\\author A}{\\operator O}{\\keywords K}}\\pard\\qc x\\par{\\header H\\par}"
            "{\\footer F}{\\pn\\pnlvlblt}y\\par{\\b z}\\pard\\par");
  EXPECT_EQ(ToUTF8(r.Doc.Title), "T");
  EXPECT_EQ(ToUTF8(r.Doc.Author), "A");
  EXPECT_EQ(ToUTF8(r.Doc.Keywords), "K");
  const TRTFParaList& body = r.P->MainDestination->Paras;
  ASSERT_EQ(RTFParaLine(body), "<span >x</span>|<span >y</span>|<span  style=\"font-weight:bold;\">z</span>");
  EXPECT_EQ(ToUTF8(body.GetItem(0)->State->ParaStyle.AsString()), "text-align:center;");
  // The mark tells a paragraph that a \\pard came while it was open.
  EXPECT_FALSE(body.GetItem(0)->State->ResetMark);
  EXPECT_TRUE(body.GetItem(2)->State->ResetMark);
  EXPECT_EQ(body.GetItem(0)->BulletFormat, -1);
  EXPECT_EQ(body.GetItem(1)->BulletFormat, 23);
  EXPECT_EQ(RTFParaLine(r.P->HeaderDestination->Paras), "<span >H</span>");
  EXPECT_EQ(RTFParaLine(r.P->FooterDestination->Paras), "<span >F</span>");
}

TEST(RTFProcessor, ColourTableAndStyles) {
  TRTFRun r("{\\colortbl;\\red255\\green0\\blue0;\\blue255;}{\\stylesheet{\\s1\\qc\\b Heading;}"
            "{\\s2\\ql Second;}{\\s1\\qr Dup;}}\\s1 x\\par\\s9 y\\par");
  EXPECT_EQ(r.P->Colors, (std::vector<Integer>{0, 0xFF0000, 0xFF00FF}));
  const TRTFParaList& body = r.P->MainDestination->Paras;
  ASSERT_EQ(RTFParaLine(body), "<span >x</span>|<span >y</span>");
  // Paragraph formatting of the first style of a key; its bold is not applied.
  EXPECT_EQ(ToUTF8(body.GetItem(0)->State->ParaStyle.AsString()), "text-align:center;");
  EXPECT_EQ(ToUTF8(body.GetItem(1)->State->ParaStyle.AsString()), "text-align:center;");
}

TEST(RTFProcessor, FontTable) {
  TRTFRun r(std::string(kRTFFonts) + "{\\fonttbl{\\f0 Second;}{\\f2{\\*\\panose 0}\\fcharset2 Wingdings;}}");
  struct Case {
    Integer number;
    const char* name;
    Integer codePage;
  } cases[] = {{0, "Arial", 1252}, {1, "Times", 1251}, {2, "Wingdings", 2}};
  for (const Case& c : cases) {
    TRTFFont* f = r.P->Fonts.Find(c.number);
    ASSERT_TRUE(f) << c.number;
    EXPECT_EQ(ToUTF8(f->Name), c.name);
    EXPECT_EQ(f->CodePage, c.codePage);
  }
}

TEST(RTFProcessor, CodePageTables) {
  struct Case {
    Integer key, codePage;
  } charsets[] = {{0, 1252}, {1, 0}, {2, 2}, {77, 10000}, {86, 10081}, {89, 10007}, {128, 932},
                  {130, 1361}, {204, 1251}, {255, 850}, {3, 0}, {256, 0}, {-1, 0}};
  for (const Case& c : charsets) EXPECT_EQ(TRTFProcessor::CharsetToCodePage(c.key), c.codePage) << c.key;
  TRTFTestDocument doc;
  TBytes none;
  TRTFProcessor p(none, &doc);
  p.SetCodePage(1257);
  Case langs[] = {{1078, 1252}, {1053, 1252}, {5121, 1256}, {2115, 1251}, {1060, 1250}, {1091, 1254},
                  {1063, 1257}, {1032, 1253}, {1037, 1255}, {1066, 1258}, {1041, 932}, {1042, 949},
                  {1028, 950}, {2052, 20936}, {1079, 437}, {2128, 850}, {1047, 1257}, {5124, 1257},
                  {9999, 1257}, {-1, 1257}};
  for (const Case& c : langs) EXPECT_EQ(p.LangToCodePage(c.key), c.codePage) << c.key;
}

TEST(RTFProcessor, StatesCopyAndRestore) {
  TRTFState s;
  s.CharStyle.SetValue(u"color", u"red");
  s.CodePage = 1251;
  s.ResetMark = true;
  s.LastRow = true;
  s.Border.Widths[2] = 3;
  s.InTable = true;
  s.FallbackCount = 2;
  TRTFState copy;
  copy.Assign(s);
  EXPECT_EQ(ToUTF8(copy.CharStyle.AsString()), "color:red;");
  EXPECT_EQ(copy.CodePage, 1251);
  EXPECT_TRUE(copy.InTable);
  EXPECT_EQ(copy.FallbackCount, 2);
  EXPECT_FALSE(copy.ResetMark);
  EXPECT_FALSE(copy.LastRow);
  EXPECT_EQ(copy.Border.Widths[2], 0);
}

TEST(RTFProcessor, ShapeTextBoxTakesItsOpenParagraph) {
  TRTFTestDocument doc;
  TBytes bytes;
  TRTFProcessor p(bytes, &doc);
  p.Destination = p.MainDestination.get();
  p.PushState();
  p.Destination = p.ShapeDestination.get();
  p.ShapeStyle.SetValue(u"left", u"1px\"><script>");
  p.Destination->AddText(u"boxed");
  p.CurrentPara();
  p.GroupName = u"shpinst";
  p.PopState();
  EXPECT_EQ(p.Para, nullptr);
  EXPECT_EQ(RTFParaLine(p.MainDestination->Paras),
            "<div class=\"textbox\" style=\"position:absolute; left:1px&quot;&gt;&lt;script&gt;;\">"
            "<span >boxed</span></div>");
  EXPECT_EQ(p.ShapeDestination->Paras.Count(), 0);
}

TEST(RTFProcessor, BadInputStaysBounded) {
  EXPECT_THROW(TRTFRun("\\ansicpg9999 x"), EEncodingError);
  // Nesting deeper than the group names reach is skipped whole.
  const std::string deep = std::string(100000, '{') + "x" + std::string(100000, '}') + "y";
  EXPECT_EQ(TRTFRun(deep, true).Body(), "y");
  EXPECT_EQ(TRTFRun(std::string(2000, '{') + "x", true).Body(), "");
  std::string nested = "{\\rtf1";
  for (int i = 0; i < 1000; ++i) nested += "{\\b";
  nested += " x";
  EXPECT_EQ(TRTFRun(nested, true).Body(), "x");
  // Table words inside a style definition do not nest.
  std::string styles = "{\\stylesheet";
  for (int i = 0; i < 200000; ++i) styles += "{\\s1\\stylesheet";
  EXPECT_EQ(TRTFRun(styles + "}x", true).Body(), "");
  // Lone and unbalanced words at the end of the input.
  for (const char* s : {"{\\fonttbl", "{\\fonttbl{\\f0", "{\\fonttbl\\f0 A", "{\\pntext", "\\", "{\\*", "{\\*\\"})
    EXPECT_NO_THROW(TRTFRun(s, false)) << s;
}

}  // namespace
