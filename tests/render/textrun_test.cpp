// Words of one look on a line are painted as one string, also across inline
// boxes into other text elements; a change of look, an edge with width, a
// selection or a search highlight keeps them apart. The merged paint gives the
// same pixels as the paint word by word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "cairo_page.h"
#include "draw/hyphenation.h"
#include "gdi/rastertext.h"
#include "logcanvas.h"
#include "render_test_util.h"
#include "vcl/graphics.h"

namespace {

class TextRuns : public RenderTest {
 protected:
  // The calls of painting the page laid out at 300 px on the fixed metrics.
  std::vector<std::string> Paint(const String& Html, const String& Css = u"",
                                 const std::function<void()>& Before = {}) {
    Load(Html, u"body{margin:0;font:10px fixed} span,b{color:#000}" + Css);
    Doc->CalcSize(300, 200);
    if (Before) Before();
    auto canvas = std::make_unique<TLogCanvas>(300, 200);
    THtCanvasScene scene;
    scene.Init(nullptr, TRect{0, 0, 300, 200});
    canvas->BeginScene(scene);
    Doc->RawPaint(canvas.get(), scene);
    return canvas->Calls;
  }
  // Every text's blocks, in document order.
  std::vector<std::vector<double>> TextBlocks() const {
    std::vector<std::vector<double>> r;
    Walk(Doc.get(), [&](TElement* e) {
      if (!e->IsText()) return;
      for (Integer i = 0; i < e->LineBlocks().Count(); ++i) {
        const THtLineBlock* b = e->LineBlocks().GetBlock(i);
        r.push_back({double(b->Start), double(b->Count), b->LogicalWidth, double(b->Flags.AsBits()),
                     double(b->Bidi), b->Left, b->Top, double(b->Line)});
      }
    });
    return r;
  }
  static std::vector<std::string> Strings(const std::vector<std::string>& Calls) {
    std::vector<std::string> r;
    for (const std::string& c : Calls)
      if (c.rfind("DrawString \"", 0) == 0) r.push_back(c.substr(12, c.find('"', 12) - 12));
    return r;
  }
};

TEST_F(TextRuns, OneStringPerRunOfOneLook) {
  struct Case {
    const char16_t* Html;
    const char16_t* Css;
    std::vector<std::string> Want;
  } cases[] = {
      {u"<p>ab <span>cd</span> ef</p>", u"", {"ab cd ef"}},
      {u"<p>ab<span>cd</span>ef gh</p>", u"", {"abcdef gh"}},
      // Nested boxes without edges, a link's colour set back to the text's.
      {u"<p>ab <span><span>cd</span></span> <a href=x>ef</a></p>", u"a{color:#000;text-decoration:none}",
       {"ab cd ef"}},
      // Another look: bold, a colour, a size, an underline.
      {u"<p>ab <b>cd</b> ef</p>", u"", {"ab ", "cd", " ef"}},
      {u"<p>ab <span style='color:#f00'>cd</span> ef</p>", u"", {"ab ", "cd", " ef"}},
      {u"<p>ab <span style='font-size:20px'>cd</span> ef</p>", u"", {"ab ", "cd", " ef"}},
      {u"<p>ab <span style='text-decoration:underline'>cd</span> ef</p>", u"", {"ab ", "cd", " ef"}},
      // An edge with width parts the words; one of none does not.
      {u"<p>ab <span style='padding-left:4px'>cd</span> ef</p>", u"", {"ab ", "cd ef"}},
      {u"<p>ab <span style='background:#ff0'>cd</span> ef</p>", u"", {"ab cd ef"}},
      // Two lines: a run per line.
      {u"<p style='width:35px'>ab cd <span>ef</span> gh</p>", u"", {"ab cd", "ef gh"}},
      // Spaced or stretched blanks are painted word by word.
      {u"<p style='word-spacing:3px'>ab <span>cd</span></p>", u"", {"ab", "cd"}},
  };
  for (const Case& c : cases) {
    const auto calls = Paint(c.Html, c.Css);
    EXPECT_EQ(Strings(calls), c.Want) << ToUTF8(c.Html) << "\n" << ::testing::PrintToString(calls);
  }
}

TEST_F(TextRuns, BoxesUnderTheTextAndMarksApart) {
  // The span's background is filled before the run that holds its words.
  auto calls = Paint(u"<p>ab <span style='background:#ff0'>cd</span> ef</p>");
  size_t fill = calls.size(), text = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].find("FFFFFF00") != std::string::npos && fill == calls.size()) fill = i;
    if (calls[i].rfind("DrawString", 0) == 0) text = i;
  }
  EXPECT_LT(fill, text) << ::testing::PrintToString(calls);
  // Its box is filled once, also when its start edge is passed by a run that
  // ends before its words (another colour).
  for (const char16_t* html : {u"<p>ab <span style='background:#ff0'>cd</span> ef</p>",
                               u"<p>ab <span style='background:#ff0;color:#f00'>cd</span> ef</p>"}) {
    calls = Paint(html);
    size_t fills = 0;
    for (const std::string& c : calls) fills += c.find("FFFFFF00") != std::string::npos;
    EXPECT_EQ(fills, 1u) << ToUTF8(html) << "\n" << ::testing::PrintToString(calls);
  }
  // A selected element paints its own blocks; the others still merge.
  calls = Paint(u"<p>ab <span id=s>cd</span> ef gh</p>", u"", [&] {
    auto* t = static_cast<TTextElement*>(E("s")->GetChild(0));
    t->TextFlags().Include(tfInSelection);
    t->SetSelRange(1, 2);
  });
  EXPECT_EQ(Strings(calls), (std::vector<std::string>{"ab ", "cd", " ef gh"}));
  // A search highlight marks single words.
  calls = Paint(u"<p>ab <span>cd</span> ef</p>", u"", [&] { Doc->SetHighlightText(u"cd"); });
  EXPECT_EQ(Strings(calls), (std::vector<std::string>{"ab", "cd", "ef"}));
}

// The same page on the Cairo canvas, merged and word by word (a search for text
// that is not there keeps every word apart).
class TextRunPixels : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCairoPage(); }
  static void TearDownTestSuite() { FinalizeBackends(); }
  static std::unique_ptr<TBitmap> Paint(const String& Html, bool Merged) {
    THtDocument d(&THtCanvasDX::ClassInfo());
    d.Styles->Parse(u"body{margin:8px;font:16px 'DejaVu Sans'} span{color:#000} a{color:#000;text-decoration:none}");
    d.Parse(Html);
    if (!Merged) d.SetHighlightText(u"\u2603\u2603");
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(360, 80);
    const TRect all{0, 0, 360, 80};
    d.Draw(&b->Canvas(), all, all, 0, 0, 0);
    return b;
  }
};

TEST_F(TextRunPixels, MergedRunsLookLikeWordsPaintedOneByOne) {
  const String page =
      u"<p>The <span>licenses</span> for <a href=x>most software</a> are designed to take away your "
      u"<span><span>freedom</span></span> to share and change it.</p>";
  auto merged = Paint(page, true), words = Paint(page, false);
  Integer ink = 0, off = 0;
  for (Integer y = 0; y < 80; ++y) {
    const Byte *a = merged->ScanLine(y), *b = words->ScanLine(y);
    for (Integer x = 0; x < 360; ++x) {
      ink += a[4 * x + 1] < 128;
      // Kerning across word ends may move a glyph by a fraction of a pixel.
      off += std::abs(Integer(a[4 * x + 1]) - Integer(b[4 * x + 1])) > 64;
    }
  }
  EXPECT_GT(ink, 1000);
  EXPECT_LT(off, ink / 50) << "of " << ink << " ink pixels";
}

// A page painted again draws its runs from their kept shapes; a run whose text
// or font changed is shaped when it is painted, and kept again.
TEST_F(TextRunPixels, RunsAreShapedOnceAcrossPaints) {
  THtDocument d(&THtCanvasDX::ClassInfo());
  d.Styles->Parse(u"body{margin:8px;font:16px 'DejaVu Sans'}");
  d.Parse(u"<p>Painted <span id=s>again</span> without shaping.</p>");
  d.CalcSize(360, 80);
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(360, 80);
  auto paint = [&] {
    const TRect all{0, 0, 360, 80};
    d.Draw(&b.Canvas(), all, all, 0, 0, 0);
    std::string px;
    for (Integer y = 0; y < 80; ++y) px.append(reinterpret_cast<const char*>(b.ScanLine(y)), 360 * 4);
    return px;
  };
  TElement* span = nullptr;
  for (THtNode* n = &d; n && !span; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == u"s") span = e;
  ASSERT_NE(span, nullptr);
  paint();
  const std::function<void()> changes[] = {
      [] {},
      [&] { static_cast<TTextElement*>(span->GetChild(0))->SetContent(u"once more"); },
      [&] { span->SetAttribute(u"style", u"font-weight:bold"); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    changes[i]();
    // Styles and layout again, without the repaint of Refresh.
    d.RecalcIndexes();
    d.RecalcStyles();
    d.Recalc();
    const Int64 laidOut = TRasterTextLayout::Made();
    const std::string first = paint();
    EXPECT_EQ(TRasterTextLayout::Made() > laidOut, i > 0) << "change " << i;
    const Int64 painted = TRasterTextLayout::Made();
    EXPECT_EQ(paint(), first) << "change " << i;
    EXPECT_EQ(TRasterTextLayout::Made(), painted) << "change " << i;
  }
}

}  // namespace

namespace {

// Glyphs stand on the baseline layout gave their block (whole pixels, half of the
// leading above), whatever the font's fractional ascent: the last ink row of
// "H" is the row just above it.
TEST_F(TextRunPixels, GlyphsStandOnTheBaselineOfTheirBlock) {
  const struct {
    const char16_t* Font;
    const char16_t* LineHeight;
  } cases[] = {{u"Liberation Sans", u"19.2px"}, {u"Liberation Sans", u"normal"}, {u"Liberation Serif", u"1.5"},
               {u"DejaVu Sans", u"30px"},       {u"Liberation Mono", u"19.2px"}};
  for (const auto& c : cases) {
    THtDocument d(&THtCanvasDX::ClassInfo());
    d.Styles->Parse(u"body,p{margin:0}");
    d.Parse(String(u"<p style=\"font:16px '") + c.Font + u"';line-height:" + c.LineHeight + u"\">HHHH</p>");
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(120, 60);
    const TRect all{0, 0, 120, 60};
    d.Draw(&b.Canvas(), all, all, 0, 0, 0);
    TTextElement* t = nullptr;
    for (THtNode* n = &d; n && !t; n = n->NextNode())
      if (auto* e = dynamic_cast<TTextElement*>(n); e && e->LineBlocks().Count() > 0) t = e;
    ASSERT_NE(t, nullptr);
    const THtLineBlock* block = t->LineBlocks().GetBlock(0);
    TElement* p = t->GetParent();
    const Single baseline = p->GetRealTop() + p->InnerRect().Top + block->Top + block->Ascent();
    Integer last = -1;
    for (Integer y = 0; y < 60; ++y)
      for (Integer x = 0; x < 120; ++x)
        if (b.ScanLine(y)[4 * x + 1] < 128) last = y;
    EXPECT_EQ(last, Integer(std::lround(baseline)) - 1)
        << ToUTF8(c.Font) << " " << ToUTF8(c.LineHeight) << " baseline " << baseline;
  }
}

}  // namespace

namespace {

// A lone blank between two words of one text is kept by the word before it, not
// as a run of its own; its line block must come out as a blank in a text of its
// own does: the same width (spacing included), no kerning across it, and the
// words after it where they were.
// Texts that look alike share their look, and their blocks' heights and
// ascents with it: texts under different line-heights keep their own, and a
// restyle or a change of colour between layouts leaves them as laid out.
TEST_F(TextRuns, TextBlocksKeepTheirHeightsThroughRestylesAndColours) {
  Load(u"<p style='line-height:30px'>one <span style='line-height:40px'>two</span> <b>three</b></p>"
       u"<p>four</p>",
       u"body{margin:0;font:10px fixed} p{margin:0} span,b{color:#000}");
  Doc->CalcSize(300, 200);
  std::vector<TTextElement*> texts;
  Walk(Doc.get(), [&](TElement* e) {
    if (e->IsText() && e->LineBlocks().Count() > 0) texts.push_back(static_cast<TTextElement*>(e));
  });
  const auto metrics = [&] {
    std::vector<std::pair<double, double>> r;
    for (TTextElement* t : texts) r.emplace_back(t->FirstRun()->LogicalHeight(), t->FirstRun()->Ascent());
    return r;
  };
  const auto laidOut = metrics();
  const auto heightOf = [&](const String& Text) {
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i]->Text() == Text) return laidOut[i].first;
    return -1.0;
  };
  EXPECT_EQ(heightOf(u"one "), 30);
  EXPECT_EQ(heightOf(u"two"), 40);
  EXPECT_EQ(heightOf(u"three"), 30);
  EXPECT_EQ(heightOf(u"four"), 12);
  for (TTextElement* t : texts) t->CalcStyle(Doc->Styles.get());
  EXPECT_EQ(metrics(), laidOut);
  for (TTextElement* t : texts) t->SetTextColors(0xFF112233, 0xFF445566);
  EXPECT_EQ(metrics(), laidOut);
  Doc->CalcSize(300, 200);
  EXPECT_EQ(metrics(), laidOut);
}

// The style pass reads a parent's line-height, text-align and text-transform
// once for all its texts: what layout makes of them must be what the style
// says at layout, under every kind of line-height and through a restyle that
// changes them.
TEST_F(TextRuns, TextsLayOutByTheirParentsStyleAsItStandsAtLayout) {
  const String html = String(u"<div id=a style='text-transform:uppercase'><p id=p>one <span>two <i>three</i></span> "
       u"<b style='text-transform:none'>four</b> <u style='text-transform:capitalize'>five six</u></p></div>"
       u"<p id=q style='text-align:justify'>seven <span style='line-height:10vw'>eight</span>"
       u" <span style='line-height:calc(10px + 1em)'>nine</span> <span style='line-height:150%'>ten</span></p>"
       // Where text-align and line-height do not simply come down: a header
       // cell's own default, a table, another direction, an inline box under a
       // small number.
       u"<table><tr><th>h <b>i</b></th><td>j</td></tr></table>"
       u"<div style='text-align:justify;line-height:1'><div style='display:table'>k <i>l</i></div>"
       u"<p dir=rtl style='text-align:end'>m <span>n</span></p><p style='text-align:start'>o <em>p</em></p></div>"
       u"<p style='font:40px serif;line-height:1.1'>q <em>r</em></p>");
  const String css =
      u"html{font-size:12px} body{margin:0;font:10px fixed} em{font-family:serif} p{margin:0;line-height:1.5rem} span{line-height:2em}"
      u" i{line-height:1.25} b{line-height:normal;font-size:14px} u{line-height:24px}";
  Load(html, css);
  const auto check = [&](const char* When) {
    Doc->CalcSize(300, 200);
    std::vector<String> texts;
    Walk(Doc.get(), [&](TElement* e) {
      if (!e->IsText() || e->LineBlocks().Count() == 0) return;
      auto* t = static_cast<TTextElement*>(e);
      texts.push_back(t->Text());
      Single h, a;
      FontLineMetrics(t->Font(), t->GetStyle(), true, h, a);
      EXPECT_EQ(t->BlockHeight(), h) << When << " " << StringToUTF8(t->Text());
      EXPECT_EQ(t->BlockAscent(), a) << When << " " << StringToUTF8(t->Text());
      // The line metrics lines keep by font and line-height (asked twice: kept
      // the second time) are the style's.
      THtTextLook::TLineHeightKind kind = THtTextLook::lhLength;
      Single factor = 0;
      t->StyleLineHeight(kind, factor);
      for (const bool least : {false, true, true}) {
        Single kh, ka;
        KeptLineMetrics(t->Font(), t->GetStyle(), least, kind, factor, kh, ka);
        FontLineMetrics(t->Font(), t->GetStyle(), least, h, a);
        EXPECT_EQ(kh, h) << When << " " << StringToUTF8(t->Text()) << " " << least;
        EXPECT_EQ(ka, a) << When << " " << StringToUTF8(t->Text()) << " " << least;
      }
      EXPECT_EQ(t->Justified(), t->GetStyle()->TextAlign() == thJustify) << When;
      EXPECT_EQ(t->Font(), t->GetStyle()->MeasureFont()) << When << " " << StringToUTF8(t->Text());
      const String c = t->Content();
      const TCSSTextTransform tt = t->TransformInEffect();
      EXPECT_EQ(t->Text(), tt == cttUpperCase ? AnsiUpperCase(c) : tt == cttNone ? c : t->Text()) << When;
    });
    EXPECT_EQ(texts.size(), 24u) << When;
    return texts;
  };
  std::vector<String> texts = check("first");
  {
    // A font whose metrics change is measured afresh, not answered as before.
    auto* t = static_cast<TTextElement*>(E("p")->NextNode());
    THtFont* f = t->Font();
    Single kh, ka, h, a;
    KeptLineMetrics(f, nullptr, true, THtTextLook::lhNormal, 0, kh, ka);
    const Single ascent = f->Ascent;
    f->Ascent += 7;
    KeptLineMetrics(f, nullptr, true, THtTextLook::lhNormal, 0, kh, ka);
    FontLineMetrics(f, nullptr, true, h, a);
    f->Ascent = ascent;
    EXPECT_EQ(kh, h);
    EXPECT_EQ(ka, a);
  }
  // The document's default alignment is the one the walk ends in: changed
  // after the style pass, and before it.
  Doc->DefaultTextAlign = thJustify;
  check("justified by default after styling");
  Doc->DefaultTextAlign = thStart;
  {
    const auto keep = std::move(Doc);
    Doc = std::make_unique<TRecordingDocument>();
    Doc->DefaultTextAlign = thJustify;
    Doc->Styles->Parse(css);
    Doc->Parse(html);
    check("justified by default");
    Doc = std::make_unique<TRecordingDocument>();
  }
  Load(html, css);
  check("again");
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(texts[0], u"ONE ");
  EXPECT_EQ(texts[2], u"THREE");
  EXPECT_EQ(texts[4], u"four");
  EXPECT_EQ(texts[6], u"Five Six");
  const THtFont* fixed = static_cast<TTextElement*>(E("p")->NextNode())->Font();
  E("a")->SetAttribute(u"style", u"text-transform:lowercase;text-align:justify;line-height:3;font-family:serif");
  E("p")->SetAttribute(u"style", u"line-height:inherit");
  E("q")->SetAttribute(u"style", u"line-height:20px");
  Restyle();
  texts = check("restyled");
  ASSERT_GE(texts.size(), 1u);
  EXPECT_EQ(texts[0], u"one ");
  EXPECT_NE(static_cast<TTextElement*>(E("p")->NextNode())->Font(), fixed);
}

// A style changed between layout passes, in place or through an ancestor, lays
// out as a page loaded with the change does, and asks its new font.
TEST_F(TextRuns, EachLayoutPassMeasuresWithTheFontsOfTheStylesThen) {
  const String css = u"body{margin:0;font:10px fixed} p{margin:0;font-size:30px} span{font-size:10px}"
                     u" .big{font-size:20px} .serif{font-family:serif} .bold{font-weight:bold}";
  const auto html = [](const String& A, const String& P, const String& S) {
    return u"<div id=a class='" + A + u"'><p id=p class='" + P + u"'>one <span id=s class='" + S +
           u"'>two</span> three</p><p id=q><span>four</span></p></div>";
  };
  const auto laidOut = [&](const char* Id) {
    std::vector<std::string> r;
    Walk(Doc.get(), [&](TElement* e) {
      if (e->IsText()) {
        auto* t = static_cast<TTextElement*>(e);
        EXPECT_EQ(t->Font(), t->GetStyle()->MeasureFont()) << Id << " " << StringToUTF8(t->Text());
        r.push_back(StringToUTF8(t->Text()) + " " + (t->Font() ? StringToUTF8(t->Font()->FontKey()) : "-") + " " +
                    std::to_string(t->BlockHeight()));
      } else if (!e->GetAttribute(u"id").empty()) {
        r.push_back(TRecordingDocument::Name(e) + " " + std::to_string(e->Box().OuterRect.Bottom));
      }
    });
    return r;
  };
  struct TCase {
    const char* Id;
    const char16_t* Class;
  };
  for (const TCase& c : {TCase{"a", u"serif"}, TCase{"a", u"bold"}, TCase{"p", u"big"}, TCase{"s", u"bold"}}) {
    const auto on = [&](const char* Id) { return String(c.Id == std::string(Id) ? c.Class : u""); };
    Load(html(on("a"), on("p"), on("s")), css);
    Doc->CalcSize(300, 200);
    const std::vector<std::string> fresh = laidOut(c.Id);
    Load(html(u"", u"", u""), css);
    Doc->CalcSize(300, 200);
    EXPECT_NE(laidOut(c.Id), fresh) << c.Id;
    E(c.Id)->SetAttribute(u"class", c.Class);
    Restyle();
    Doc->CalcSize(300, 200);
    EXPECT_EQ(laidOut(c.Id), fresh) << c.Id;
    Doc->RecalcLayout();
    EXPECT_EQ(laidOut(c.Id), fresh) << c.Id << " again";
  }
  // A paragraph's own font (as its lines' strut asks it) after the restyle is
  // the new family's.
  Load(html(u"", u"", u""), css);
  Doc->CalcSize(300, 200);
  TElementStyle* p = E("p")->GetStyle();
  const THtFont* before = p->MeasureFont();
  E("a")->SetAttribute(u"class", u"serif");
  Restyle();
  ASSERT_EQ(E("p")->GetStyle(), p);
  EXPECT_NE(p->MeasureFont(), before);
}

// A short text is cut and measured once per font, letter spacing and scale:
// its repeats in the same look measure as it did, a spaced or bigger repeat
// measures its own.
TEST_F(TextRuns, RepeatedTextMeasuresUnderItsOwnLook) {
  Doc = std::make_unique<TRecordingDocument>(&THtCanvasDX::ClassInfo());
  Doc->Styles->Parse(u"body{margin:0;font:16px sans-serif} i{font-style:normal;letter-spacing:2px}"
                     u" b{font-weight:normal;font-size:20px}");
  Doc->Parse(u"<p>AV.Wa (x)<span>AV.Wa (x)</span><i>AV.Wa (x)</i><b>AV.Wa (x)</b><span>AV.Wa (x)</span></p>");
  Doc->CalcSize(800, 600);
  std::vector<Single> widths;
  Walk(Doc.get(), [&](TElement* e) {
    if (!e->IsText()) return;
    Single w = 0;
    for (Integer i = 0; i < e->LineBlocks().Count(); ++i) w += e->LineBlocks().GetBlock(i)->LogicalWidth;
    widths.push_back(w);
  });
  ASSERT_EQ(widths.size(), 5u);
  EXPECT_GT(widths[0], 40);
  EXPECT_EQ(widths[1], widths[0]);
  EXPECT_EQ(widths[4], widths[0]);
  EXPECT_NEAR(widths[2], widths[0] + 9 * 2, 0.05);  // 2px after each of the 9 characters
  EXPECT_GT(widths[3], widths[0] * 1.1);
}

TEST_F(TextRuns, BlankBetweenWordsLaysOutAsABlankOfItsOwn) {
  const char16_t* styles[] = {u"", u"word-spacing:3px;letter-spacing:1px", u"white-space:pre-wrap",
                              u"white-space:pre", u"white-space:nowrap;word-spacing:-2px"};
  for (const char16_t* style : styles) {
    Load(String(u"<p id=a style='") + style + u"'>AV AV Wa, yo 12 x</p><p id=b style='" + style +
             u"'>AV<i></i> AV<i></i> Wa,<i></i> yo<i></i> 12<i></i> x</p>",
         u"body{margin:0;font:16px sans-serif} i{font-style:normal}");
    Doc->CalcSize(800, 600);
    // A blank folded into its word's block is read as the two blocks it stands for.
    const auto texts = [](TElement* P) {
      std::vector<std::vector<Single>> r;
      for (THtLineBlock* b = P->SelfFlow()->FirstBlock; b; b = b->NextBlock)
        if (b->BlankFolded()) {
          const Single word = FoldedWordWidth(b);
          r.push_back({b->Left, b->Top, word, Single(b->Count - 1)});
          r.push_back({b->Left + word, b->Top, FoldedBlankWidth(b), 1});
        } else if (b->IsText()) {
          r.push_back({b->Left, b->Top, b->LogicalWidth, Single(b->Count)});
        }
      return r;
    };
    const auto a = texts(E("a")), b = texts(E("b"));
    ASSERT_EQ(a.size(), 12u) << ToUTF8(style);  // "Wa," is two runs
    ASSERT_EQ(a.size(), b.size()) << ToUTF8(style);
    for (size_t i = 0; i < a.size(); ++i)
      for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(a[i][k], b[i][k], 0.01) << ToUTF8(style) << " block " << i;
  }
}


// Words painted as one string across an inline box: a blank of the source that
// lays out as a space (newline, tab, carriage return) is drawn as a space, not
// handed to the canvas, which would break the line or tab there.
TEST_F(TextRuns, MergedWordsDrawSourceBlanksAsSpaces) {
  const char16_t* blanks[] = {u"\n", u"\t", u"\r\n", u" \n ", u"\n\t"};
  for (const char16_t* blank : blanks) {
    const auto drawn = Strings(Paint(String(u"<p>one <span>two</span>") + blank + u"three four</p>"));
    ASSERT_FALSE(drawn.empty());
    std::string all;
    for (const std::string& s : drawn) all += s + "|";
    EXPECT_EQ(all.find_first_of("\n\t\r"), std::string::npos) << all;
    EXPECT_NE(all.find("three four"), std::string::npos) << all;
  }
  // The newline after a block stays as a blank of no width: nothing drawn for it.
  const auto drawn = Strings(Paint(u"<div><p>a</p>\n<span>x</span> y</div>"));
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "x y"), drawn.end()) << ::testing::PrintToString(drawn);
}

// White space between an inline and a block lays out as nothing and keeps no
// runs; a later pass must still find them: laid out again, or with the block
// turned inline (the white space now shown), the blocks come out as in a page
// laid out that way from the start.
TEST_F(TextRuns, WhiteSpaceBeforeABlockLaysOutAgainAsFromTheStart) {
  const char16_t* styles[] = {u"", u"white-space:nowrap", u"white-space:pre-line", u"word-spacing:5px",
                              u"text-transform:uppercase"};
  const auto blocks = [](TElement* D) {
    std::vector<std::vector<Single>> r;
    for (THtLineBlock* b = D->SelfFlow()->FirstBlock; b; b = b->NextBlock)
      r.push_back({b->Left, b->Top, b->LogicalWidth, Single(b->Count), Single(b->Flags.Contains(trfHidden))});
    return r;
  };
  for (const char16_t* style : styles) {
    const String css = u"body{margin:0;font:16px sans-serif} p{margin:0} .i{display:inline}";
    const auto page = [&](const char16_t* Class) {
      return String(u"<div id=d style='") + style + u"'><span>a</span>\n<p id=p class=" + Class +
             u">b</p>\n<span>c</span> \n <p>d</p></div>";
    };
    Load(page(u"i"), css);
    Doc->CalcSize(800, 600);
    const auto shown = blocks(E("d"));
    Load(page(u"x"), css);
    Doc->CalcSize(800, 600);
    const auto first = blocks(E("d"));
    Doc->RecalcLayout();
    EXPECT_EQ(blocks(E("d")), first) << ToUTF8(style);
    E("p")->SetAttribute(u"class", u"i");
    Restyle();
    Doc->CalcSize(800, 600);
    EXPECT_EQ(blocks(E("d")), shown) << ToUTF8(style);
    EXPECT_NE(shown, first) << ToUTF8(style);
  }
}


// Where a text's blocks are known as they are made to give its runs back (so
// the records go unread), reading them back must agree: words of every kind of
// first character and bidi class, punctuation that gives break flags, blanks
// folded or not (a fixed font, a newline, a blank before a space), white space
// collapsed or kept, edges of texts, and texts where the flow changes or
// refuses blocks. Laid out so, and again at another width, the blocks are those
// of the pass that reads every text's blocks back (and copies the runs that
// repeated texts find among the font's measured texts).
TEST_F(TextRuns, BlocksKnownToGiveTheRunsBackDo) {
  const char16_t* texts[] = {
      u"one two three",
      u"a, b. c! d? 50% e-f /usr/x",
      u"(x) [y] \u201Cz\u201D \u2014 12 3.5 +4 #5",
      u"abc \u05E9\u05DC\u05D5\u05DD def \u0627\u0644\u0639 12,5",
      u"\u4E2D\u6587\u5B57 \u3042\u3044 x",
      u"line\nbreak\nhere\n",
      u"two  spaces and\t tab \r\n end ",
      u" lead and trail ",
      u"a\u00A0b c\u00ADd e",
      u"\u00E9t\u00E9 \u00FCber \u0394\u03B5 x",
      u"x",
      u"word ",
      u"\n  indented\n  lines\n\n",
      u"\t\ttabs\there",
  };
  const char16_t* styles[] = {u"",
                              u"font-family:monospace",
                              u"word-spacing:3px",
                              u"text-align:justify",
                              u"display:flex",
                              u"direction:rtl",
                              u"white-space:pre",
                              u"white-space:pre;font-family:monospace",
                              u"white-space:nowrap"};
  const auto blocks = [&] { return TextBlocks(); };
  for (const char16_t* style : styles) {
    String body;
    for (const char16_t* t : texts)
      body += u"<p>" + String(t) + u"</p><p><span>" + t + u"</span><b>" + t + u"</b> " + t + u"</p>";
    std::vector<std::vector<double>> read[2];
    for (const bool check : {true, false}) {
      TTextElement::CheckExactRuns = check;
      TTextElement::ExactRunsMisread = false;
      // Measured by a canvas class that keeps measured texts with the font.
      Doc = std::make_unique<TRecordingDocument>(&THtCanvasDX::ClassInfo());
      Doc->Styles->Parse(u"body{margin:0;font:16px sans-serif} p{margin:0}");
      Doc->Parse(u"<body><div style='" + String(style) + u"'>" + body + u"</div></body>");
      for (const Integer width : {800, 40}) {
        Doc->CalcSize(width, 600);
        EXPECT_FALSE(TTextElement::ExactRunsMisread) << ToUTF8(style) << " at " << width;
        const auto laid = blocks();
        if (check)
          read[width == 40] = laid;
        else
          EXPECT_EQ(laid, read[width == 40]) << ToUTF8(style) << " at " << width;
      }
    }
  }
  TTextElement::CheckExactRuns = false;
}

// After a layout a text keeps no runs where its line blocks stand for them (a
// big page holds a million); every later pass must lay it out exactly as a page
// laid out that way from the start: again at the same width or another, after a
// restyle and after an edit of the text, in every white-space mode, with words
// split over lines, hyphens, right-to-left runs, justified lines, flex items and
// table cells.
TEST_F(TextRuns, LaysOutAgainAsFromTheStart) {
  THtLanguage::GetLanguage(u"x-test")->AddHyphenation(u"hyphenation", {3, 7, 8});
  const String edit = u"\n  one  two\n three\t four\nfive \r\n";
  const String body =
      u"<p>AV AV Wa, yo 12 x</p>\n  <p id=t>" + edit + u"</p>"
      u"<p>a&nbsp;&nbsp;b <span> c </span> d<b>e</b> f</p>"
      u"<p>Pneumonoultramicroscopicsilicovolcanoconiosis word</p>"
      u"<p lang=x-test style='hyphens:auto'>a hyphenation hyphenation</p>"
      u"<p>abc \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD def 12,5 \u0627\u0644\u0639</p>"
      u"<p style='text-align:justify'>justified words on a line that wraps over and over and over again</p>"
      u"<div style='display:flex'>flex <span>item</span> text  </div>"
      u"<table><tr><td> cell  text </td><td>\n</td></tr></table><p>hy\u00ADphen soft\u00AD</p>"
      u"<p id=u>/usr/share/doc/nodejs/api/all.html, 5.6 MiB-ish; 50% done? yes!</p>";
  const String css = u"body{margin:0;font:16px sans-serif} p{margin:0}";
  const char16_t* styles[] = {u"",
                              u"white-space:pre",
                              u"white-space:pre-wrap",
                              u"white-space:pre-line",
                              u"white-space:nowrap",
                              u"text-transform:capitalize;word-spacing:2px;letter-spacing:1px",
                              u"font-size:13px"};
  const auto load = [&](const char16_t* Style) {
    Load(u"<body><div id=d style='" + String(Style) + u"'>" + body + u"</div></body>", css);
  };
  const auto blocks = [&] { return TextBlocks(); };
  const auto fresh = [&](const char16_t* Style, Integer Width) {
    load(Style);
    Doc->CalcSize(Width, 600);
    return blocks();
  };
  for (const char16_t* style : styles) {
    const std::string name = ToUTF8(style);
    const auto at300 = fresh(style, 300), at90 = fresh(style, 90), at800 = fresh(style, 800);
    Doc->RecalcLayout();
    EXPECT_EQ(blocks(), at800) << name << ": again";
    Doc->CalcSize(300, 600);
    EXPECT_EQ(blocks(), at300) << name << ": at 800, then 300";
    Doc->CalcSize(90, 600);
    EXPECT_EQ(blocks(), at90) << name << ": then 90";
    Doc->CalcSize(800, 600);
    EXPECT_EQ(blocks(), at800) << name << ": back at 800";
    // A restyle from plain text to this style and back.
    const auto plain = fresh(u"", 300);
    E("d")->SetAttribute(u"style", style);
    Restyle();
    Doc->CalcSize(300, 600);
    EXPECT_EQ(blocks(), at300) << name << ": restyled";
    E("d")->SetAttribute(u"style", u"");
    Restyle();
    Doc->CalcSize(300, 600);
    EXPECT_EQ(blocks(), plain) << name << ": restyled back";
    // An edit of a laid-out text.
    load(style);
    Doc->CalcSize(300, 600);
    E("t")->GetNode(0)->SetContent(u" AV AV Wa, yo 12 x ");
    Doc->CalcSize(300, 600);
    const auto edited = blocks();
    Load(u"<body><div id=d style='" + String(style) + u"'>" +
             String(body).replace(body.find(edit), edit.size(), u" AV AV Wa, yo 12 x ") + u"</div></body>",
         css);
    Doc->CalcSize(300, 600);
    EXPECT_EQ(edited, blocks()) << name << ": edited";
  }
  // A paragraph's text keeps none: its blocks stand for its runs, also where
  // white space is kept or does not wrap (which takes the line-break flags of
  // punctuation off the blocks), and where lines end at its blanks.
  for (const char16_t* style : {u"", u"white-space:pre", u"white-space:nowrap", u"white-space:pre-line"})
    for (const char* id : {"t", "u"}) {
      fresh(style, 30);
      EXPECT_TRUE(static_cast<TTextElement*>(E(id)->GetNode(0))->FRuns.InBlocks()) << ToUTF8(style) << " " << id;
    }
}

}  // namespace
