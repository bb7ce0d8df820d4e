#include "convert/rtf/rtfprocessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "convert/rtf/rtfdocument.h"
#include "recordingimageconverter.h"
#include "rtfbodyhtml.h"

namespace {

class TRTFTestDocument : public THtOfficeDocument {
  VM_CLASS(TRTFTestDocument, THtOfficeDocument)
 public:
  void Parse() override {}
};
VM_IMPLEMENT_CLASS(TRTFTestDocument)

// A paragraph's runs as the HTML writes them in its element (their fonts and
// colours inline).
std::string RTFParaHTML(TRTFProcessor& AP, const TRTFPara* APara) {
  TWordHTMLForm form;
  TWordHTMLWriter writer(*AP.Model, form);
  TFastString out;
  for (const TWordRun& run : APara->Runs) writer.Run(run, out);
  writer.EndGroup(out);
  return ToUTF8(out.AsString());
}

std::string RTFParaLine(TRTFProcessor& AP, const TRTFParaList& AParas) {
  std::string out;
  for (Integer i = 0; i < AParas.Count(); ++i) {
    if (i) out += '|';
    out += RTFParaHTML(AP, AParas.GetItem(i));
  }
  return out;
}

// The document's HTML body blocks.
std::string RTFDocumentHTML(const std::string& AInput) {
  TRTFDocument doc;
  doc.LoadFromBytes(TBytes(AInput.begin(), AInput.end()));
  return RTFBodyBlocks(ToUTF8(doc.GetHTML()));
}
std::string RTFDocumentHTML(const TBytes& ABytes) { return RTFDocumentHTML(std::string(ABytes.begin(), ABytes.end())); }
// A body paragraph as the HTML writes it, with the document's 12 points.
std::string RTFDiv(const std::string& AInner, const std::string& AStyle = "font-size:12pt;") {
  return "<div class=\"docpara \" style=\"" + AStyle + "\">" + AInner + "</div>";
}
// A list of bullets (\\ls1, two levels).
const char* const kRTFBullets =
    "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc23}{\\listlevel\\levelnfc23}}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";

// In plain text the paragraphs' runs in the model.
std::string RTFModelLine(const TWordDocModel& AModel, const TRTFParaList& AParas) {
  std::string out;
  for (Integer i = 0; i < AParas.Count(); ++i) {
    if (i) out += '|';
    for (const TWordRun& run : AParas.GetItem(i)->Runs) {
      if (run.Kind == wrkText) out += ToUTF8(String(AModel.RunText(run)));
      if (run.Kind == wrkTab) out += '\t';
      if (run.Kind == wrkLineBreak) out += "\r\n";
    }
  }
  return out;
}

// Runs the processor as the document does and answers the body's paragraphs.
struct TRTFRun {
  TRTFTestDocument Doc;
  TBytes Bytes;
  std::unique_ptr<TRTFProcessor> P;
  // Finished, the model holds what was read (the rows' cell definitions go to its
  // tables) and its run formats leave the document's font and size to the paragraphs.
  TRTFRun(const std::string& AInput, bool ATextOnly = false, bool AFinish = true) : Bytes(AInput.begin(), AInput.end()) {
    Doc.TextOnly = ATextOnly;
    P = std::make_unique<TRTFProcessor>(Bytes, &Doc);
    P->Process();
    if (AFinish)
      P->FinishModel();
    else
      P->EndParagraph();
  }
  std::string Body() const {
    return P->ModelHTML ? RTFParaLine(*P, P->MainDestination->Paras) : RTFModelLine(*P->Model, P->MainDestination->Paras);
  }
};

const char* const kRTFFonts = "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset204 Times;}}";

TEST(RTFProcessor, CaseTable) {
  struct Case {
    std::string input;
    bool textOnly;
    std::string body;
  } cases[] = {
      {"{\\*\\xyz text}", false, ""},
      {"{\\xyz text}", false, "text"},
      {"{\\b bold} plain", false, "<span style=\"font-weight:bold;\">bold</span> plain"},
      {"\\pard\\qc Plain {\\b Bold} text\\par", false,
       "Plain <span style=\"font-weight:bold;\">Bold</span> text"},
      // An empty paragraph holds no run (the HTML marks it blank).
      {"\\par x", false, "|x"},
      {"a\\\r\nb", false, "a<br/>b"},
      {"{\\par}", false, ""},
      {"{\\tab}", false, "&#9;"},
      {"a}b", false, "a"},
      {"a\\~b<", false, "a&nbsp;b&lt;"},
      {"{\\b bold} plain\\par x\\tab y", true, "bold plain|x\ty"},
      {"\\par", true, ""},
      {"{\\b x};\\u1099?;", true, "x;\u044b;"},
      // A font's code page ends with its group.
      {std::string("{\\rtf1\\ansi\\ansicpg1252") + kRTFFonts + "{\\f1\\'c0}\\'e9}", true, "\u0410\u00e9"},
      {std::string("{\\rtf1\\ansi\\ansicpg1252") + kRTFFonts + "{\\f1\\'c0}\\'e9}", false,
       "<span style=\"font-family:'Times';\">\u0410</span>\u00e9"},
      {"{\\rtf1\\ansicpg1252{\\lang1049\\'c0}\\'c0}", true, "\u0410\u00c0"},
      {"\\ansicpg1252\\lang1049\\'c0\\lang1079\\'c0\\lang1047\\'c0\\lang2128\\'9b\\lang9999\\'9b", true,
       "\u0410\u2514\u2514\u00f8\u00f8"},
      {"\\ansicpg-64285\\'c0", true, "\u0410"},
      {"\\ansicpg1252\\plain\\'c0\\lang1049\\'c0\\pard\\'c0", true, "\u00c0\u0410\u00c0"},
      {"{\\uc0\\u65 B}\\u67 D", true, "ABC"},
      // Raw bytes after \bin never count as braces.
      {"{\\*\\xyz\\bin2 }{}after", true, "after"},
      {"{\\pn\\pnlvlblt{\\pntxtb X}}item\\par", true, "item"},
      // The plain text keeps the numbers the writer showed; the HTML has its own.
      {"{\\pntext X}item", true, "Xitem"},
      {"{\\listtext\\pard\\plain 1.\\tab}item", false, "item"},
      {"{\\listtext\\pard\\plain 1.\\tab}item", true, "1.\titem"},
      {"{\\*\\htmltag <b>}x", true, "<b>|x"},
      {"{\\*\\htmltag <b>}x", false, "<b>|x"},
      {"{\\header H\\par}body", true, "body"},
      {"\\deff1{\\fonttbl\\f0 Arial;}{\\f0 x}", false, "<span style=\"font-family:'Arial';\">x</span>"},
      // The document's font and size are the paragraph's: a run in them says nothing.
      {"{\\fonttbl\\f0 Arial;}{\\f0\\fs24 x}{\\fs20 y}", false,
       "x<span style=\"font-size:10pt;\">y</span>"},
      // A default font declared after text is the whole document's: text in the
      // font it replaced keeps that font.
      {"{\\fonttbl{\\f0 Times;}{\\f1 Arial;}}{\\f0 a}\\deff1 {\\f0 b}", false,
       "<span style=\"font-family:'Times';\">ab</span>"},
      // Characters that would break out of the CSS string.
      {"\\deff1{\\fonttbl{\\f0 a'b\"<c>;}}\\f0 x", false,
       "<span style=\"font-family:'a\\27 b\\22 \\3C c&gt;';\">x</span>"},
      // The Symbol font keeps the current font.
      {"{\\fonttbl{\\f0 Symbol;}}\\f0 x", false, "x"},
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
  ASSERT_EQ(RTFParaLine(*r.P, body), "x|y|<span style=\"font-weight:bold;\">z</span>");
  EXPECT_EQ(ToUTF8(body.GetItem(0)->State->ParaCSS().AsString()), "text-align:center;");
  // The mark tells a paragraph that a \\pard came since the one before it ended.
  EXPECT_TRUE(body.GetItem(0)->State->ResetMark);
  EXPECT_FALSE(body.GetItem(1)->State->ResetMark);
  EXPECT_TRUE(body.GetItem(2)->State->ResetMark);
  EXPECT_EQ(body.GetItem(0)->BulletFormat, -1);
  EXPECT_EQ(body.GetItem(1)->BulletFormat, 23);
  EXPECT_EQ(RTFParaLine(*r.P, r.P->HeaderDestination->Paras), "H");
  EXPECT_EQ(RTFParaLine(*r.P, r.P->FooterDestination->Paras), "F");
}

TEST(RTFProcessor, ColourTableAndStyles) {
  TRTFRun r("{\\colortbl;\\red255\\green0\\blue0;\\blue255;}{\\stylesheet{\\s1\\qc\\b Heading;}"
            "{\\s2\\ql Second;}{\\s1\\qr Dup;}}\\s1 x\\par\\s9 y\\par");
  EXPECT_EQ(r.P->Colors, (std::vector<Integer>{0, 0xFF0000, 0xFF00FF}));
  const TRTFParaList& body = r.P->MainDestination->Paras;
  // The first style of a key: its paragraph formatting and its bold; an unknown
  // style changes nothing.
  ASSERT_EQ(RTFParaLine(*r.P, body),
            "<span style=\"font-weight:bold;\">x</span>|<span style=\"font-weight:bold;\">y</span>");
  EXPECT_EQ(ToUTF8(body.GetItem(0)->State->ParaCSS().AsString()), "text-align:center;");
  EXPECT_EQ(ToUTF8(body.GetItem(1)->State->ParaCSS().AsString()), "text-align:center;");
}

// A paragraph style's character formatting, through the styles it is based on, is
// its text's unless the text says otherwise.
TEST(RTFProcessor, StyleCharacterFormatting) {
  const std::string sheet =
      "{\\stylesheet{\\s0\\fs22 Normal;}{\\s1\\sbasedon0\\b Heading;}{\\s2\\sbasedon1\\i Sub;}"
      "{\\s3\\sbasedon4\\ul A;}{\\s4\\sbasedon3\\strike B;}{\\s5\\sbasedon5\\fs30 Self;}}";
  struct Case {
    std::string input, body;
  } cases[] = {
      {"\\pard\\plain\\s0 a", "<span style=\"font-size:11pt;\">a</span>"},
      {"\\pard\\plain\\s2 a", "<span style=\"font-size:11pt;font-style:italic;font-weight:bold;\">a</span>"},
      {"\\pard\\plain\\s2\\b0\\fs24 a", "<span style=\"font-style:italic;font-weight:normal;\">a</span>"},
      // Styles based on each other, or on themselves, end the chain.
      {"\\pard\\plain\\s4 a", "<span style=\"text-decoration:underline line-through;\">a</span>"},
      {"\\pard\\plain\\s5 a", "<span style=\"font-size:15pt;\">a</span>"},
      {"\\pard\\plain\\s9 a", "a"},
  };
  for (const Case& k : cases) EXPECT_EQ(TRTFRun(sheet + k.input).Body(), k.body) << k.input;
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
  s.Run.Color = 0xFFFF0000;
  s.CodePage = 1251;
  s.ResetMark = true;
  s.LastRow = true;
  s.Border.Sides[wsBottom].Width = 3;
  s.InTable = true;
  s.FallbackCount = 2;
  TRTFState copy;
  copy.Assign(s);
  EXPECT_EQ(copy.Run.Color, 0xFFFF0000);
  EXPECT_EQ(copy.CodePage, 1251);
  EXPECT_TRUE(copy.InTable);
  EXPECT_EQ(copy.FallbackCount, 2);
  EXPECT_FALSE(copy.ResetMark);
  EXPECT_FALSE(copy.LastRow);
  EXPECT_EQ(copy.Border.Sides[wsBottom].Width, 0);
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
  // The body holds the box's div and the run of its story.
  EXPECT_EQ(RTFParaLine(p, p.MainDestination->Paras),
            "<div class=\"textbox\" style=\"position:absolute; left:1px&quot;&gt;&lt;script&gt;;\">");
  ASSERT_EQ(p.Model->TextBoxes.size(), 1u);
  ASSERT_EQ(p.Model->TextBoxes[0].size(), 1u);
  const TWordParagraph& boxed = p.Model->Paragraphs[size_t(p.Model->TextBoxes[0][0].Index)];
  ASSERT_EQ(boxed.RunCount, 1);
  EXPECT_EQ(ToUTF8(String(p.Model->RunText(p.Model->Runs[size_t(boxed.FirstRun)]))), "boxed");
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

// Entry 1 red, entry 2 black (the automatic colour's value).
const char* const kRTFColors = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue0;}";

TEST(RTFFormatting, CharacterWords) {
  const std::string c = kRTFColors;
  struct Case {
    std::string input;
    bool textOnly;
    std::string body;
  } cases[] = {
      {"\\b1 a\\b0 b", false, "<span style=\"font-weight:bold;\">a</span><span style=\"font-weight:normal;\">b</span>"},
      {"\\i a\\i0 b", false, "<span style=\"font-style:italic;\">a</span><span style=\"font-style:normal;\">b</span>"},
      {"\\caps a", false, "<span style=\"text-transform:uppercase;\">a</span>"},
      {"\\embo a", false, "<span style=\"text-shadow:1px 1px 2px white;\">a</span>"},
      // Underline and strike are apart: either ends without the other.
      {"\\strike a\\ul b\\ulnone c\\ul d\\ul0 e", false,
       "<span style=\"text-decoration:line-through;\">a</span>"
       "<span style=\"text-decoration:underline line-through;\">b</span>"
       "<span style=\"text-decoration:line-through;\">c</span>"
       "<span style=\"text-decoration:underline line-through;\">d</span>"
       "<span style=\"text-decoration:line-through;\">e</span>"},
      {"\\uldb a\\scaps b\\v c\\expndtw40 d", false,
       "<span style=\"text-decoration:underline;text-decoration-style:double;\">a</span>"
       "<span style=\"font-variant:small-caps;text-decoration:underline;text-decoration-style:double;\">b</span>"
       "<span style=\"display:none;font-variant:small-caps;text-decoration:underline;text-decoration-style:double;\">c"
       "</span><span style=\"display:none;font-variant:small-caps;letter-spacing:2pt;text-decoration:underline;"
       "text-decoration-style:double;\">d</span>"},
      {"\\rtlch a\\ltrch b", false, "<span style=\"direction:rtl;\">a</span>b"},
      {"\\fs21 a\\fs23 b", false, "<span style=\"font-size:10.5pt;\">a</span><span style=\"font-size:11.5pt;\">b</span>"},
      // A black entry, cf0, numbers past the table and negative ones remove the colour.
      {c + "\\cf1 a\\cf2 b\\cf1 c\\cf0 d\\cf1 e\\cf9 f\\cf1 g\\cf-1 h", false,
       "<span style=\"color:#ff0000;\">a</span>b<span style=\"color:#ff0000;\">c</span>"
       "d<span style=\"color:#ff0000;\">e</span>f"
       "<span style=\"color:#ff0000;\">g</span>h"},
      {"\\cf1 x", false, "x"},
      {c + "\\highlight2 a\\highlight0 b\\highlight1 c\\highlight5 d", false,
       "<span style=\"background-color:#000000;\">a</span>b"
       "<span style=\"background-color:#ff0000;\">c</span>d"},
      {"\\super x\\nosupersub y", false,
       "<span style=\"font-size:58%;vertical-align:super;\">x</span>y"},
      // A second \\sub changes nothing; the saved size comes back.
      {"\\fs20\\sub x\\sub y\\nosupersub z", false,
       "<span style=\"font-size:5.8pt;vertical-align:sub;\">xy</span><span style=\"font-size:10pt;\">z</span>"},
      {"\\up6 a\\plain\\dn5 b", false,
       "<span style=\"position:relative;top:-3pt;\">a</span><span style=\"position:relative;top:2.5pt;\">b</span>"},
      {"a\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote b", false,
       "a\u2014\u2013\u2018\u2019\u201c\u201db"},
      {"{\\b a\\emdash}", false, "<span style=\"font-weight:bold;\">a\u2014</span>"},
      {"abc\\bullet def", false, "abc\u2022def"},
      {"abc\\bullet def", true, "abc\u2022def"},
      {"a\\line b", false, "a<br/>b"},
      {"a\\line b", true, "a\r\nb"},
      {"a\\objattph b", false, "a<img src=\"_embedded\"/>b"},
      {"a\\objattph b", true, "ab"},
      {"\\deleted x", false, "x"},
  };
  for (const Case& k : cases) EXPECT_EQ(TRTFRun(k.input, k.textOnly).Body(), k.body) << k.input;
}

TEST(RTFFormatting, ParagraphWords) {
  const std::string c = kRTFColors;
  struct Case {
    std::string input;
    std::string style;
  } cases[] = {
      {"\\fi-360\\li720\\sb120\\sa240", "margin-bottom:12pt;margin-left:36pt;margin-top:6pt;text-indent:-18pt;"},
      {"\\fi-30", "text-indent:-1.5pt;"},
      {"\\sl360", "line-height:18pt;"},
      {"\\sl200", "line-height:10pt;"},
      {"\\sl-360", "line-height:18pt;"},
      {"\\sl-240", "line-height:12pt;"},
      // \\slmult1: a multiple of 240ths of a line (a single line is 1.2 of the size).
      {"\\sl480\\slmult1", "line-height:2.4;"},
      {"\\tqr\\tx1440\\tqc\\tx2880\\tx4320", "tab-stops:right 96px center 192px left 288px;"},
      {"\\sl0", ""},
      {"\\sl1000", ""},
      {"\\sl2147483647", ""},
      {"\\sl-2147483648", ""},
      // 8px is a stop of its own beside 48px; a repeated stop is not.
      {"\\tx720\\tx120\\tx720", "tab-stops:left 8px left 48px;"},
      {c + "\\cbpat1", "background-color:#ff0000;"},
      {c + "\\cbpat1\\cbpat9\\cbpat-1", "background-color:#ff0000;"},
      {c + "\\cbpat1\\cbpat0", ""},
      {"\\page", "page-break-after:always;"},
      {"\\qc\\li15\\pard", ""},
  };
  for (const Case& k : cases) {
    TRTFRun r(k.input + " x\\par");
    ASSERT_EQ(r.P->MainDestination->Paras.Count(), 1) << k.input;
    EXPECT_EQ(ToUTF8(r.P->MainDestination->Paras.GetItem(0)->State->ParaCSS().AsString()), k.style) << k.input;
  }
  // Stops stay bounded however many words come.
  std::string many;
  for (int i = 1; i <= 1000; ++i) many += "\\tx" + std::to_string(i * 15);
  std::string first64;
  for (int i = 1; i <= 64; ++i) first64 += (i > 1 ? " left " : "left ") + std::to_string(i) + "px";
  EXPECT_EQ(ToUTF8(TRTFRun(many).P->State->ParaCSS().GetValue(u"tab-stops")), first64);
}

TEST(RTFFormatting, BorderWords) {
  const std::string c = kRTFColors;
  struct Case {
    std::string input;
    Integer side, width;  // width in eighths of a point
    TWordBorderStyle style;
    Cardinal color;
  } cases[] = {
      {"\\brdrb\\brdrw30", wsBottom, 12, wbsNone, kWordAutoColor},
      {"\\brdrb\\brdrw1", wsBottom, 0, wbsNone, kWordAutoColor},
      {c + "\\brdrb\\brdrs\\brdrw45\\brdrcf1", wsBottom, 18, wbsSolid, 0xFFFF0000},
      // Entries past the table leave the colour.
      {c + "\\brdrt\\brdrdb\\brdrcf2\\brdrcf9\\brdrcf-1", wsTop, 0, wbsDouble, 0xFF000000},
      {"\\brdrl\\brdrdashsm", wsLeft, 0, wbsDashed, kWordAutoColor},
      {"\\brdrr\\brdrdashdd", wsRight, 0, wbsDashed, kWordAutoColor},
      {"\\brdrr\\brdrdot", wsRight, 0, wbsDotted, kWordAutoColor},
      {"\\brdrl\\brdrth", wsLeft, 0, wbsSolid, kWordAutoColor},
      {"\\brdrl\\brdrth\\brdrtbl", wsLeft, 0, wbsNone, kWordAutoColor},
      {"\\brdrl\\brdrs\\brdrnone", wsLeft, 0, wbsNone, kWordAutoColor},
      {"\\brdrl\\brdrs\\brdrnil", wsLeft, 0, wbsNone, kWordAutoColor},
      // \\pard ends the borders.
      {"\\brdrb\\brdrs\\pard", wsTop, 0, wbsNone, kWordAutoColor},
  };
  for (const Case& k : cases) {
    TRTFRun r(k.input);
    const TRTFBorder& b = r.P->State->Border;
    EXPECT_EQ(b.Side, k.side) << k.input;
    EXPECT_EQ(b.Sides[k.side].Width, k.width) << k.input;
    EXPECT_EQ(b.Sides[k.side].Style, k.style) << k.input;
    EXPECT_EQ(b.Sides[k.side].Color, k.color) << k.input;
  }
  // \\box: the words describe every side.
  TRTFRun box("\\box\\brdrs\\brdrw20\\brsp80");
  for (const TWordBorder& side : box.P->State->Border.Sides) {
    EXPECT_EQ(side.Style, wbsSolid);
    EXPECT_EQ(side.Width, 8);
    EXPECT_EQ(side.Space, 4);
  }
}

TEST(RTFLists, TablesAndJoining) {
  TRTFRun r(
      "{\\*\\listtable{\\list\\listtemplateid5\\listsimple1{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext "
      "\\'01\\u8226 ?;}}{\\listlevel\\levelnfc0\\leveljc2\\levelfollow1\\levelpicture3}{\\listname L;}\\listid7}"
      "{\\list\\listid7{\\listlevel\\levelnfc4}}{\\list\\listid8}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}{\\listoverride\\listid99\\ls2}"
      "{\\listoverride\\listid8\\ls3}{\\listoverride\\listid8\\ls1}}"
      "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard plain\\par\\pard\\ls1 c\\par\\pard\\ls2 d\\par"
      "\\pard\\ls3 e\\par\\pard\\ls9 f\\par\\pard\\ls1\\ilvl-3 g\\par\\pard\\ls1\\ilvl1000000 h\\par");
  // The first list of an id and the first override of a number win.
  TRTFListStyle* list = r.P->Lists.Find(7);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->TemplateId, 5);
  EXPECT_TRUE(list->Simple);
  ASSERT_EQ(list->Levels.size(), 2u);
  struct LevelCase {
    Integer n, startAt, format, justification, follow, picture;
  } levels[] = {{0, 1, 23, 0, 0, 0}, {1, 0, 0, 2, 1, 3}, {5, 0, 0, 2, 1, 3}, {-1, 1, 23, 0, 0, 0}};
  for (const LevelCase& k : levels) {
    const TRTFListLevel* l = list->LevelAt(k.n);
    EXPECT_EQ((std::vector<Integer>{l->StartAt, l->NumberFormat, l->Justification, l->Follow, l->Picture}),
              (std::vector<Integer>{k.startAt, k.format, k.justification, k.follow, k.picture}))
        << k.n;
  }
  ASSERT_TRUE(r.P->Lists.Find(8));
  EXPECT_EQ(r.P->Lists.Find(8)->LevelAt(0), nullptr);
  EXPECT_EQ(r.P->ListOverrides.Find(1)->List, list);
  EXPECT_EQ(r.P->ListOverrides.Find(2)->List, nullptr);
  EXPECT_EQ(r.P->ListOverrides.Find(3)->List, r.P->Lists.Find(8));

  // The HTML joins the body's paragraphs to their lists: a deeper level's list
  // stands in the list around it; a paragraph outside the list ends it, and its
  // later items show their labels as paragraphs.
  auto li = [](const char* AText) { return "<li class=\"\" style=\"font-size:12pt;\">" + std::string(AText) + "</li>"; };
  const std::string decimal = "style=\"list-style-position:inside;marker-offset:1em;list-style-type:decimal;\">";
  EXPECT_EQ(RTFDocumentHTML(r.Bytes),
            "<ul style=\"list-style-type:disc\">" + li("a") + "<ol start=\"0\" class=\"lm0\" " + decimal + li("b") +
                "</ol></ul>" + RTFDiv("plain") + RTFDiv("\u2022 c") +
                // Undeclared lists, lists without levels and unknown overrides stay plain.
                RTFDiv("d") + RTFDiv("e") + RTFDiv("f") +
                // Levels out of range count as the nearest of 0 to 8 (a level
                // without its text shows its number and a dot).
                RTFDiv("\u2022 g") + RTFDiv("1. h"));
  // A numbered list that goes on after a paragraph outside it numbers on, in a
  // table's cells too.
  EXPECT_EQ(RTFDocumentHTML(
                "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat5}\\listid1}}"
                "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                "\\pard\\ls1 a\\par\\pard\\ls1 b\\par\\pard plain\\par\\pard\\ls1 c\\par"
                "\\trowd\\cellx1000\\pard\\intbl\\ls1 t\\cell\\row\\pard\\ls1 d\\par"),
            "<ol start=\"5\" class=\"lm0\" " + decimal + li("a") + li("b") + "</ol>" + RTFDiv("plain") + RTFDiv("7. c") +
                "<table id=\"_t1\" style=\"border-collapse:collapse;\"><tr><td style=\"vertical-align:top;width:50pt;\">" +
                RTFDiv("8. t", "font-size:12pt;margin-bottom:0;margin-top:0;") + "</td></tr><col width=\"67\"/></table>" +
                RTFDiv("9. d"));
  // A list that another list at another level interrupted (RTF writers give each
  // level its own) goes on in a list of its own, numbering on; one that a list at
  // its own level interrupted shows its labels, as DOCX's does.
  const std::string two =
      "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1}\\listid1}{\\list{\\listlevel\\levelnfc0}"
      "{\\listlevel\\levelnfc4\\levelstartat1}\\listid2}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}";
  EXPECT_EQ(RTFDocumentHTML(two + "\\pard\\ls1 a\\par\\pard\\ls2\\ilvl1 b\\par\\pard\\ls1 c\\par"),
            "<ol start=\"1\" class=\"lm0\" " + decimal + li("a") +
                "</ol><ol start=\"1\" class=\"lm1\" style=\"list-style-position:inside;marker-offset:1em;"
                "list-style-type:lower-alpha;\">" + li("b") + "</ol><ol start=\"2\" class=\"lm0\" " + decimal + li("c") +
                "</ol>");
  const std::string sibling = RTFDocumentHTML(two + "\\pard\\ls1 a\\par\\pard\\ls2 b\\par\\pard\\ls1 c\\par");
  EXPECT_NE(sibling.find(RTFDiv("2. c")), std::string::npos) << sibling;
  EXPECT_EQ(sibling.find(li("c")), std::string::npos) << sibling;
}

TEST(RTFFields, Instructions) {
  auto field = [](const std::string& AInstruction, const std::string& AResult) {
    return "{\\field{\\*\\fldinst " + AInstruction + "}{\\fldrslt " + AResult + "}}";
  };
  struct Case {
    std::string input;
    bool textOnly;
    std::string body;
  } cases[] = {
      // Inside a paragraph that exists the link stays in it.
      {"{\\b a}" + field("HYPERLINK \"page.htm\"", "link") + " b", false,
       "<span style=\"font-weight:bold;\">a</span><a href=\"page.htm\">link</a> b"},
      // Before any paragraph the opening tag (with the text before it) makes one,
      // which the link's text and the text after it continue.
      {"a " + field("HYPERLINK \"page.htm\"", "link") + " b", false,
       "a <a href=\"page.htm\">link</a> b"},
      {"a " + field("HYPERLINK \"page.htm\"", "link") + " b", true, "a link b"},
      {"{\\b a}" + field("HYPERLINK \"x.doc\" \\\\l \"part\"", "l"), false,
       "<span style=\"font-weight:bold;\">a</span><a href=\"x.doc#part\">l</a>"},
      {"{\\b a}" + field("HYPERLINK \\\\l \"part\"", "l"), false,
       "<span style=\"font-weight:bold;\">a</span><a href=\"#part\">l</a>"},
      // Frame and tip switches are no part of the address.
      {"{\\b a}" + field("HYPERLINK \"http://x/a b\" \\\\t \"_top\" \\\\o \"tip\" \\\\h", "l"), false,
       "<span style=\"font-weight:bold;\">a</span><a href=\"http://x/a b\" title=\"tip\">l</a>"},
      // Link targets are attribute text.
      {"{\\b a}" + field("HYPERLINK \"q?a=1&b=<2>\"", "l"), false,
       "<span style=\"font-weight:bold;\">a</span><a href=\"q?a=1&amp;b=&lt;2&gt;\">l</a>"},
      {field("PAGE", "3") + "x", false, "<span class=\"pagenum\"></span>x"},
      {field("PAGEREF _Toc1 \\\\h", "3") + "x", false, "<span class=\"pagenum\"></span>x"},
      {field("NUMPAGES", "9") + "x", false, "<span class=\"pagecount\"></span>x"},
      {field("NUMPAGES", "9") + "x", true, "x"},
      // A page field without a result leaves the next field's result alone.
      {"{\\field{\\*\\fldinst PAGE}}" + field("HYPERLINK \"u\"", "link"), true, "link"},
      // The Symbol font's character as Unicode text.
      {field("SYMBOL 183 \\\\f \"Symbol\" \\\\s 10", "") , false, "\u2022"},
      {field("SYMBOL 0xB7", ""), false, "\u2022"},
      {field("SYMBOL 183", ""), true, "\u2022"},
      // Codes that are no number write nothing.
      {field("SYMBOL <b>", "r"), false, "r"},
      {field("SYMBOL 0x<b>", "r"), false, "r"},
      {field("SYMBOL", "r"), false, "r"},
      {field("MERGEFIELD name", "shown"), false, "shown"},
      // An instruction's paragraphs go with it.
      {"{\\b a}" + field("X\\par Y\\par", "r"), false,
       "<span style=\"font-weight:bold;\">a</span>r"},
      {"{\\*\\fldinst HYPERLINK {\\b x", false, "<a href=\"x\">"},
  };
  for (const Case& k : cases) EXPECT_EQ(TRTFRun(k.input, k.textOnly).Body(), k.body) << k.input;
}

TEST(RTFShapes, TextBoxesAndProperties) {
  const std::string decimal = "style=\"list-style-position:inside;marker-offset:1em;list-style-type:decimal;\">";
  struct Case {
    std::string input;
    std::string html;
  } cases[] = {
      // The box holds its story where the shape stands.
      {"{\\shp{\\*\\shpinst\\shpleft1500\\shptop1500\\shpright4500\\shpbottom3000{\\sp{\\sn fLine}{\\sv 1}}"
       "{\\sp{\\sn fillColor}{\\sv 255}}{\\shptxt boxed\\par}}}after",
       "<div class=\"textbox\" style=\"position:absolute; border:solid black 1px;height:100px;left:100px;top:100px;"
       "width:200px;\">" + RTFDiv("boxed") + "</div>" + RTFDiv("after")},
      // The right edge before the left one is the width.
      {"{\\*\\shpinst\\shpright4500\\shpleft1500 b\\par}",
       "<div class=\"textbox\" style=\"position:absolute; left:100px;width:300px;\">" + RTFDiv("b") + "</div>"},
      {"{\\*\\shpinst{\\sp{\\sn fLine}{\\sv 0}} b\\par}",
       "<div class=\"textbox\" style=\"position:absolute; \">" + RTFDiv(" b") + "</div>"},
      // A list in the box is the box's: the list around it goes on after it.
      {std::string(kRTFBullets) + "\\pard\\ls1 a\\par{\\shp{\\*\\shpinst{\\shptxt\\pard\\ls1 in\\par}}}b\\par",
       "<ul style=\"list-style-type:disc\"><li class=\"\" style=\"font-size:12pt;\">a</li>"
       "<div class=\"textbox\" style=\"position:absolute; \"><ul style=\"list-style-type:disc\">"
       "<li class=\"\" style=\"font-size:12pt;\">in</li></ul></div>"
       "<li class=\"\" style=\"font-size:12pt;\">b</li></ul>"},
      // Its items are numbered where it stands (the box's story is read first).
      {"{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0\\levelstartat1}}}"
       "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
       "\\pard\\ls1 a\\par{\\shp{\\*\\shpinst{\\shptxt\\pard\\ls1 in\\par}}}\\pard\\ls1 b\\par",
       "<ol start=\"1\" class=\"lm0\" " + decimal + "<li class=\"\" style=\"font-size:12pt;\">a</li>"
       "<div class=\"textbox\" style=\"position:absolute; \"><ol start=\"2\" class=\"lm0\" " + decimal +
       "<li class=\"\" style=\"font-size:12pt;\">in</li></ol></div><li class=\"\" style=\"font-size:12pt;\">b</li></ol>"},
      // A property without its parts ends with its group.
      {"{\\sp}x", RTFDiv("x")},
      {"{\\sp{\\sn fLine}}x", RTFDiv("x")},
      {"{\\sp\\sn{\\sv}}x{\\b y}", RTFDiv("x<span style=\"font-weight:bold;\">y</span>")},
  };
  for (const Case& k : cases) EXPECT_EQ(RTFDocumentHTML(k.input), k.html) << k.input;
}

TEST(RTFPictures, PictureHTML) {
  IPtr<IHtImageConverter> before = THtDocumentConverter::ImageConverter();
  THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>());
  const std::string png = "<img src=\"data:image/bitmap;base64,";
  struct Case {
    std::string input;
    bool embed, enabled;
    std::string body;
  } cases[] = {
      {"{\\pict\\pngblip\\picwgoal1440\\pichgoal720 89504e47}", true, true,
       png + "iVBORw==\"  width=\"96\" height=\"48\"/>"},
      {"{\\pict\\pngblip 0102}{\\pict\\jpegblip 03}", false, true, "<img src=\"img?&amp;0\"/><img src=\"img?&amp;1\"/>"},
      {"{\\pict\\picwgoal1500\\pichgoal1500\\picscalex50\\picscaley200 00}", true, true,
       png + "AA==\"  width=\"50\" height=\"200\"/>"},
      // Sizes from the file in 64 bits.
      {"{\\pict\\picwgoal2147483647\\pichgoal15\\picscalex2147483647 00}", true, true,
       png + "AA==\"  width=\"3074457342754947\" height=\"1\"/>"},
      // An odd digit is dropped; digits end at the first other character.
      {"{\\pict 0a1b2}{\\pict 0azz11}", true, true, png + "Chs=\" />" + png + "CgAA\" />"},
      {"{\\pict\\bin3 abc}", true, true, png + "YWJj\" />"},
      {"{\\pict\\bin99 ab", true, true, png + "YWI=\" />"},
      {"{\\pict\\pngblip}x", true, true, "x"},
      {"a{\\pict 0102}b", true, false, "ab"},
      {"{\\*\\shppict{\\*\\shpinst\\shpleft1500\\shptop3000{\\sp{\\sn fFilled}{\\sv 0}}}"
       "{\\pict\\pngblip\\picwgoal3000\\pichgoal1500 00}}",
       true, true, png + "AA==\"  width=\"200\" height=\"100\" style=\"position: absolute; left: 0px; top: 150px;\"/>"},
      // The shape's edges give the size.
      {"{\\*\\shppict{\\*\\shpinst\\shpleft0\\shptop0\\shpright1500\\shpbottom3000}{\\pict 00}}", true, true,
       png + "AA==\"  width=\"100\" height=\"200\" style=\"position: absolute; left: -50px; top: -100px;\"/>"},
      {"{\\*\\shppict{\\*\\shpinst{\\sp{\\sn fBehindDocument}{\\sv 1}}}{\\pict 00}}x", true, true, "x"},
      {"{\\*\\shppict{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 00}}}}}", true, true, png + "AA==\" />"},
      // The copy for readers without shapes only stands in for a shape picture
      // that was not shown.
      {"{\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict\\wmetafile8 01}}", true, true, png + "AA==\" />"},
      {"{\\*\\shppict{\\pict\\pngblip}}{\\nonshppict{\\pict\\pngblip 01}}", true, true, png + "AQ==\" />"},
      // A bare word is no picture group.
      {"{\\b a\\pict 00}b", true, true, "<span style=\"font-weight:bold;\">a00</span>b"},
  };
  for (const Case& k : cases) {
    TRTFTestDocument doc;
    doc.EmbedImages = k.embed;
    doc.ImagesEnabled = k.enabled;
    doc.ImageURLPrefix = u"img?&";
    const TBytes bytes(k.input.begin(), k.input.end());
    TRTFProcessor p(bytes, &doc);
    p.Process();
    p.EndParagraph();
    EXPECT_EQ(RTFParaLine(p, p.MainDestination->Paras), k.body) << k.input;
    if (!k.embed) EXPECT_EQ(p.Pictures, (std::vector<TBytes>{{1, 2}, {3}})) << k.input;
  }

  // Metafiles through the image converter; one it cannot read is left out.
  auto* conv = new TRecordingImageConverter();
  THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(conv));
  EXPECT_EQ(TRTFRun("{\\pict\\emfblip\\picw3000\\pich1500 0102}").Body(), "<svg bytes=2 w=200 h=100 style=\"\"/>");
  EXPECT_EQ(TRTFRun("{\\*\\shppict{\\*\\shpinst\\shpleft1500\\shptop1500}{\\pict\\wmetafile8\\picwgoal3000\\pichgoal1500 00}}")
                .Body(),
            "<svg bytes=1 w=200 h=100 style=\"position: absolute; left: 0px; top: 50px;\"/>");
  EXPECT_EQ(TRTFRun("{\\pict\\pngblip 00}").Body(), png + "AA==\" />");
  conv->EMFRaises = true;
  EXPECT_EQ(TRTFRun("a{\\pict\\wmetafile8 00}b").Body(), "ab");
  EXPECT_EQ(TRTFRun("{\\*\\shppict{\\pict\\emfblip 00}}{\\nonshppict{\\pict\\pngblip 01}}").Body(), png + "AQ==\" />");
  THtDocumentConverter::RegisterImageConverter(before);
}

TEST(RTFPictures, Background) {
  struct Case {
    std::string input;
    const char* background;
  } cases[] = {
      {"{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}}}x", "#ff0000"},
      // The shape's picture is not shown; what follows it in the shape is passed over.
      {"{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 16711680}}}{\\pict 00}more}}x", "#0000ff"},
      {"{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv red}}}}}x", ""},
      {"{\\*\\background{\\other 1}}x", ""},
      {"{\\*\\background}x", ""},
  };
  for (const Case& k : cases) {
    TRTFRun r(k.input);
    EXPECT_EQ(ToUTF8(r.P->Background), k.background) << k.input;
    EXPECT_EQ(r.Body(), "x") << k.input;
    EXPECT_EQ(r.P->Stack.Count(), 0) << k.input;
  }
}

TEST(RTFTables, RowDefinitionsAndCellMarks) {
  TRTFRun r(std::string(kRTFColors) +
            "\\trowd\\trqc\\clbrdrb\\brdrs\\brdrw30\\clcbpat1\\clwWidth2500\\clftsWidth2\\cellx1500"
            "\\clvmrg\\clcfpat1\\cellx3000\\pard\\intbl a\\cell b\\par c\\cell\\row\\pard after\\par"
            "\\trowd\\lastrow\\cellx100\\pard\\intbl x\\cell\\row",
            false, false);
  const TRTFParaList& body = r.P->MainDestination->Paras;
  ASSERT_EQ(body.Count(), 7);
  const TRTFPara* holder = body.GetItem(0);
  EXPECT_TRUE(holder->RowHolder);
  EXPECT_TRUE(holder->State->InTable);
  EXPECT_EQ(ToUTF8(holder->RowAlign), "center");
  ASSERT_EQ(holder->Cells.size(), 2u);
  const TRTFCellProp& c0 = holder->Cells[0];
  EXPECT_EQ(c0.RightEdge, 100);
  EXPECT_EQ(c0.WidthValue, 2500);
  EXPECT_EQ(c0.WidthType, 2);
  EXPECT_FALSE(c0.VerticalMerge);
  EXPECT_EQ(c0.Border.Sides[wsBottom].Width, 12);
  EXPECT_EQ(c0.Border.Sides[wsBottom].Style, wbsSolid);
  EXPECT_EQ(ToUTF8(c0.Style.AsString()), "background-color:#ff0000;");
  const TRTFCellProp& c1 = holder->Cells[1];
  EXPECT_EQ(c1.RightEdge, 200);
  EXPECT_TRUE(c1.VerticalMerge);
  EXPECT_EQ(ToUTF8(c1.Style.AsString()), "background-color:#ff0000;");
  struct Case {
    const char* html;
    bool inTable, cellEnd, rowEnd, lastRow;
  } paras[] = {
      {"a", true, true, false, false},
      // A cell's second paragraph ends it; its first does not.
      {"b", true, false, false, false},
      {"c", true, true, true, false},
      {"after", false, false, false, false},
  };
  for (Integer i = 0; i < Integer(std::size(paras)); ++i) {
    const TRTFPara* p = body.GetItem(i + 1);
    const Case& k = paras[i];
    EXPECT_EQ(RTFParaHTML(*r.P, p), k.html);
    EXPECT_EQ(p->State->InTable, k.inTable) << k.html;
    EXPECT_EQ(p->State->CellEnd, k.cellEnd) << k.html;
    EXPECT_EQ(p->State->RowEnd, k.rowEnd) << k.html;
    EXPECT_EQ(p->LastRow, k.lastRow) << k.html;
  }
  // \lastrow before any paragraph marks the row holder; the row's paragraph takes it too.
  EXPECT_TRUE(body.GetItem(5)->RowHolder);
  EXPECT_TRUE(body.GetItem(5)->LastRow);
  EXPECT_TRUE(body.GetItem(6)->LastRow);
  EXPECT_EQ(r.P->RowPara, nullptr);
}

TEST(RTFTables, RowHolderLeavesWithFreedParagraphs) {
  // A row holder made inside a text box or a field instruction is freed with it.
  for (const char* input : {"{\\*\\shpinst{\\shptxt \\trowd\\cellx100 x\\par}}\\cellx200\\trqc y",
                            "{\\field{\\*\\fldinst X\\trowd\\cellx100}{\\fldrslt r}}\\cellx200\\trqc y"}) {
    TRTFRun r(input);
    EXPECT_EQ(r.P->RowPara, nullptr) << input;
  }
}

// What the reader puts in the document model: the paragraphs' and runs' formatting,
// fields with their switches, lists with an override's start value, a table's grid,
// spans, borders, shading and widths, a bookmark, a note, a comment with its author,
// a picture.
TEST(RTFModel, WhatTheReaderFills) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}"
      "{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01);}}}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount1"
      "{\\lfolevel\\listoverridestartat\\levelstartat4}\\ls1}}"
      "\\pard\\qc{\\field{\\*\\fldinst HYPERLINK \"http://a.example/x.html\" \\\\l \"part\" \\\\o \"tip\"}"
      "{\\fldrslt\\b link}} after\\par"
      "\\pard\\ls1\\ilvl0{\\listtext 9.\\tab}four\\par"
      "\\pard\\ls1\\ilvl1{\\listtext z)\\tab}sub\\par"
      "\\trowd\\clbrdrb\\brdrs\\brdrw15\\clcbpat1\\cellx1440\\cellx2880\\cellx4320"
      "\\pard\\intbl A\\cell B\\cell C\\cell\\row"
      "\\trowd\\cellx2880\\clvmrg\\cellx4320\\pard\\intbl D\\cell E\\cell\\row"
      "\\pard x{\\*\\bkmkstart here}y{\\*\\bkmkend here}{\\super\\chftn}{\\footnote\\pard{\\super\\chftn}Note.}"
      "{\\*\\atnauthor Ann}\\chatn{\\*\\annotation\\pard Comment.}"
      "{\\pict\\pngblip\\picwgoal300\\pichgoal150 89504e47} z\\par}";
  TRTFTestDocument doc;
  doc.TextOnly = true;
  const TBytes bytes(rtf.begin(), rtf.end());
  TRTFProcessor p(bytes, &doc);
  ASSERT_TRUE(p.Model);
  p.ModelFormatting = true;
  p.Process();
  p.FinishModel();
  const TWordDocModel& m = *p.Model;
  EXPECT_EQ(ToUTF8(WordModelToText(m)),
            "link after\r\n4.\tfour\r\na)\tsub\r\nA\tB\tC\r\nD\t\r\nxy[1] z\r\nNote.\r\nComment.\r\n");

  const TWordParagraph& first = m.Paragraphs[size_t(m.Sections.at(0).Blocks.at(0).Index)];
  ASSERT_GE(first.Format, 0);
  EXPECT_EQ(m.ParaFormats[size_t(first.Format)].Align, std::optional<TWordAlign>(walCenter));
  bool boldLink = false;
  for (Integer i = 0; i < first.RunCount; ++i) {
    const TWordRun& run = m.Runs[size_t(first.FirstRun + i)];
    if (run.Kind == wrkText && m.RunText(run) == u"link")
      boldLink = run.Format >= 0 && m.RunFormats[size_t(run.Format)].Bold == std::optional<bool>(true);
  }
  EXPECT_TRUE(boldLink);

  ASSERT_EQ(m.Fields.size(), 1u);
  EXPECT_EQ(m.Fields[0].Kind, wfkHyperlink);
  EXPECT_EQ(ToUTF8(m.Fields[0].Link.Target()), "http://a.example/x.html#part");
  EXPECT_EQ(ToUTF8(m.Fields[0].Link.Tip), "tip");

  ASSERT_EQ(m.Lists.size(), 1u);
  EXPECT_EQ(m.Lists[0].Overrides[0].StartAt, std::optional<Integer>(4));
  ASSERT_EQ(m.AbstractLists.size(), 1u);
  EXPECT_EQ(m.AbstractLists[0].Levels[1].Format, wnfLowerLetter);

  ASSERT_EQ(m.Tables.size(), 1u);
  const TWordTable& t = m.Tables[0];
  EXPECT_EQ(t.Grid, (std::vector<Integer>{1440, 1440, 1440}));
  ASSERT_EQ(t.Rows.size(), 2u);
  ASSERT_EQ(t.Rows[0].Cells.size(), 3u);
  ASSERT_EQ(t.Rows[1].Cells.size(), 2u);
  const TWordCell& a = t.Rows[0].Cells[0];
  EXPECT_EQ(a.Borders[wsBottom].Style, wbsSolid);
  EXPECT_EQ(a.Borders[wsBottom].Width, 6);
  EXPECT_FALSE(a.Borders[wsTop].Set);
  EXPECT_EQ(a.Shading, std::optional<Cardinal>(0xFFFF0000u));
  EXPECT_EQ(a.Width, std::optional<Integer>(1440));
  EXPECT_EQ(t.Rows[1].Cells[0].ColSpan, 2);
  EXPECT_EQ(t.Rows[1].Cells[0].Width, std::optional<Integer>(2880));
  EXPECT_EQ(t.Rows[0].Cells[2].RowSpan, 2);
  EXPECT_TRUE(t.Rows[1].Cells[1].Continued);

  ASSERT_EQ(m.Bookmarks.size(), 1u);
  EXPECT_EQ(ToUTF8(m.Bookmarks[0].Name), "here");
  ASSERT_EQ(m.Notes.size(), 1u);
  ASSERT_EQ(m.Comments.size(), 1u);
  EXPECT_EQ(ToUTF8(m.Comments[0].Author), "Ann");
  std::map<TWordRunKind, Integer> kinds;
  for (const TWordRun& run : m.Runs) {
    ++kinds[run.Kind];
    if (run.Kind == wrkPicture) EXPECT_NE(ToUTF8(String(m.RunText(run))).find("<img "), std::string::npos);
  }
  for (TWordRunKind k : {wrkFieldStart, wrkFieldEnd, wrkBookmarkStart, wrkBookmarkEnd, wrkNoteRef, wrkCommentRef,
                         wrkPicture})
    EXPECT_EQ(kinds[k], 1) << int(k);
}

}  // namespace
