// Documents laid out for a width on the fixed-metrics canvas (a character is
// 0.5 em wide, "i" and "l" 0.25 em; ascent 0.8 em, descent 0.2 em, normal line
// height 1.2 em): block stacking and margins, line breaking, alignment, inline
// blocks, positioned boxes, sizes, and the document's layout driving.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "draw/hyphenation.h"
#include "render_test_util.h"

namespace {

class Layout : public RenderTest {
 protected:
  // Lays markup out at a width; the body and html margins are pinned to 0 and
  // the font is 10px (5px per character, lines 12px high).
  void Lay(const String& Body, const String& Css = String(), Integer Width = 200) {
    Load(u"<!DOCTYPE html><html><body>" + Body + u"</body></html>",
         u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px}" + Css);
    Doc->CalcSize(Width, 100);
  }
  TRectF Box(const char* Id) {
    TElement* e = E(Id);
    EXPECT_NE(e, nullptr) << Id;
    if (!e) return {};
    const TRectF b = e->BorderRect();
    const Single x = e->GetRealLeft(), y = e->GetRealTop();
    return {x + b.Left, y + b.Top, x + b.Right, y + b.Bottom};
  }
  // The lines of an element's flow: first word and left offset of each.
  std::vector<std::pair<std::string, Integer>> Lines(const char* Id) {
    std::vector<std::pair<std::string, Integer>> r;
    TFlow* f = E(Id)->SelfFlow();
    if (!f) return r;
    for (Integer i = 0; i < f->LineCount(); ++i) {
      std::string word;
      for (THtLineBlock* b = f->GetLine(i)->FirstBox; b && b->Line == i; b = b->NextBlock)
        if (b->E && b->E->IsText() && !b->Flags.Contains(trfBlank) && !b->Flags.Contains(trfHidden)) {
          const String& t = static_cast<TTextElement*>(b->E)->Text();
          word = ToUTF8(t.substr(size_t(b->Start - 1), size_t(b->Count - (b->BlankFolded() ? 1 : 0))));
          break;
        }
      r.emplace_back(word, f->GetLine(i)->LeftOffset);
    }
    return r;
  }
};

void ExpectRect(const TRectF& R, Single L, Single T, Single W, Single H) {
  EXPECT_NEAR(R.Left, L, 0.01);
  EXPECT_NEAR(R.Top, T, 0.01);
  EXPECT_NEAR(R.Right - R.Left, W, 0.01);
  EXPECT_NEAR(R.Bottom - R.Top, H, 0.01);
}

// Nodes that hold no line blocks (every node before layout, and what a hidden
// box holds after it) read as holding none: no runs, the start line as the end
// line, the border box as the line rectangle, nothing hit; text reads whole.
TEST_F(Layout, NodesWithoutLineBlocksReadAsHoldingNone) {
  const String body = u"<p id=p>ab <span id=h style='display:none'>cd <i id=i>ef</i></span><b id=b>gh</b></p>";
  const auto expectNone = [&](const char* Id, const char* When) {
    TElement* e = E(Id);
    ASSERT_NE(e, nullptr) << Id;
    for (TElement* x : {e, e->GetChild(0)}) {
      SCOPED_TRACE(std::string(Id) + (x == e ? "" : " text") + " " + When);
      EXPECT_EQ(x->LineBlocks().Count(), 0);
      EXPECT_EQ(x->FirstRun(), nullptr);
      EXPECT_EQ(x->LastRun(), nullptr);
      EXPECT_EQ(x->EndLine(), x->StartLine());
      EXPECT_EQ(x->Rects(0), x->BorderRect());
      EXPECT_EQ(x->AbsolutePositionDelta(), 0);
      x->Flags.Include(efDrawn);  // hit tests pass over what was never painted
      for (Single px = 1; px < 100; px += 7)
        EXPECT_FALSE(x->HitTestLineBlocks(px, Box("p").Top + 6, x->GetRealLeft(), x->GetRealTop(), false, false))
            << px;
    }
  };
  Load(u"<!DOCTYPE html><html><body>" + body + u"</body></html>");
  for (const char* id : {"p", "h", "i", "b"}) expectNone(id, "before layout");
  EXPECT_EQ(E("i")->GetChild(0)->GetInnerText(), u"ef");
  Lay(body);
  for (const char* id : {"h", "i"}) expectNone(id, "after layout");
  EXPECT_GT(E("b")->GetChild(0)->LineBlocks().Count(), 0);
  // "ab " takes 15 pixels, "gh" the next 10.
  E("b")->Flags.Include(efDrawn);
  EXPECT_TRUE(E("b")->HitTest(20, Box("p").Top + 6, false, false));
}

// A text node under "xtemplate" keeps its template beside the value shown, also
// when it came under the template after its text was set.
// A flow's line records are kept between passes and trimmed after each: a
// paragraph relaid at other widths (one line, many, one again, then among
// blocks that come and go) reads every line as a fresh layout at that width.
TEST_F(Layout, LinesOfARelaidFlowMatchAFreshLayout) {
  const String body = u"<div id=d><p id=p>aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt</p></div>";
  const auto lines = [&](const char* Id) {
    std::vector<std::string> r;
    TFlow* f = E(Id)->SelfFlow();
    for (Integer i = 0; i < f->LineCount(); ++i)
      r.push_back(Lines(Id)[size_t(i)].first + "@" + std::to_string(std::lround(f->GetLine(i)->Y)) + "+" +
                  std::to_string(std::lround(f->GetLine(i)->Height)));
    return r;
  };
  std::map<Integer, std::vector<std::string>> fresh;
  for (Integer w : {400, 30, 400, 60, 15}) {
    Lay(body, u"p{margin:0}", w);
    fresh[w] = lines("p");
  }
  ASSERT_EQ(fresh[400].size(), 1u);
  ASSERT_GT(fresh[15].size(), 15u);
  Lay(body, u"p{margin:0}", 400);
  for (Integer w : {400, 30, 400, 15, 60, 400}) {
    SCOPED_TRACE(w);
    Doc->CalcSize(w, 100);
    EXPECT_EQ(lines("p"), fresh[w]);
  }
  // The container's lines: one per block, more as blocks are added.
  Lay(body, u"p{margin:0}", 400);
  TElement* d = E("d");
  ASSERT_EQ(d->SelfFlow()->LineCount(), 1);
  String many;
  for (int i = 0; i < 40; ++i) many += u"<p>x" + IntToStr(i) + u"</p>";
  d->SetInnerHTML(many);
  Restyle();
  Doc->CalcSize(400, 100);
  TFlow* f = d->SelfFlow();
  ASSERT_EQ(f->LineCount(), 40);
  for (Integer i = 0; i < 40; ++i) EXPECT_NEAR(f->GetLine(i)->Y, 12.0f * Single(i), 0.01) << i;
  d->SetInnerHTML(u"<p>one</p>");
  Restyle();
  Doc->CalcSize(400, 100);
  ASSERT_EQ(d->SelfFlow()->LineCount(), 1);
  EXPECT_NEAR(d->SelfFlow()->GetLine(0)->Height, 12, 0.01);
}

// A pass marks the floats, positioned and atomic boxes it has placed, and
// leaves none marked when it ends (hidden blocks ending a line included):
// a marked box is not laid out again, so a later pass at another width must
// give the boxes a fresh layout gives.
TEST_F(Layout, RelaidBoxesOnLinesMatchAFreshLayout) {
  const String body =
      u"<p id=p>aa <span id=f style=\"float:left;width:20px\">f f</span>bb cc <span id=i "
      u"style=\"display:inline-block\">ii jj</span> dd  <span id=a style=\"position:absolute\">a</span> ee"
      u"<span style=\"display:none\">x</span> ff gg <span id=j style=\"display:inline-block;width:30px\">k</span>"
      u"   hh    </p>";
  const auto boxes = [&] {
    std::vector<TRectF> r;
    for (const char* id : {"f", "i", "a", "j"}) r.push_back(Box(id));
    for (THtLineBlock* b = E("p")->SelfFlow()->FirstBlock; b; b = b->NextBlock)
      EXPECT_FALSE(b->Flags.Contains(trfProcessed));
    return r;
  };
  const auto same = [](const std::vector<TRectF>& A, const std::vector<TRectF>& B) {
    ASSERT_EQ(A.size(), B.size());
    for (size_t k = 0; k < A.size(); ++k) ExpectRect(A[k], B[k].Left, B[k].Top, B[k].Right - B[k].Left,
                                                     B[k].Bottom - B[k].Top);
  };
  std::map<Integer, std::vector<TRectF>> fresh;
  for (Integer w : {400, 45, 80, 25}) {
    Lay(body, u"p{margin:0}", w);
    fresh[w] = boxes();
  }
  ASSERT_LT(fresh[45][3].Top, fresh[25][3].Top);
  Lay(body, u"p{margin:0}", 400);
  for (Integer w : {45, 400, 25, 80, 45}) {
    SCOPED_TRACE(w);
    Doc->CalcSize(w, 100);
    same(boxes(), fresh[w]);
  }
}

// A document's layout readies each box for its lines as soon as its box is
// built, and leaves boxes of other classes (tables, forms, pictures, vector
// graphics) with all they hold to the walk after box building; its content
// extent walk passes over what the box pass found only texts, hidden boxes and
// plain inline boxes holding the same in, down any depth of nesting. A
// relayout readies every box by that walk and walks every node for the
// extents. Both give the same boxes, margins, lines and scroll sizes, and
// neither leaves a box marked to be passed over.
TEST_F(Layout, BoxesReadiedWhileBuiltLayOutAsBoxesReadiedAfter) {
  const char16_t* const pages[] = {
      u"<div style='margin:10px 0'><p style='margin:20px 0'>a b</p><p style='margin:5px 0 30px'>c</p></div><p>d</p>",
      u"<div><table style='border:1px solid;margin:6px'><caption>cap</caption><tr><td>a b c</td>"
      u"<td style='padding:3px'><p style='margin:4px'>e</p></td></tr></table><p>after</p></div>",
      u"<details open><summary>s</summary><p style='margin:7px'>in</p></details><fieldset><legend>l</legend>"
      u"<input value=x> <textarea>t</textarea><div style='margin:3px'>y</div></fieldset><p>z</p>",
      u"<ul><li>one <span style='display:inline-block;margin:4px'>ib <b>x</b></span></li><li style='float:left;"
      u"width:50px'>fl</li></ul><div style='position:relative'><span style='position:absolute;top:3px'>ab"
      u"</span>x <em>y</em></div>",
      u"<p>a<svg width=20 height=10><rect width=5 height=5/></svg><img style='width:10px;height:10px'> b</p>"
      u"<div style='display:none'><p>x</p></div><div style='display:flex'><p style='margin:2px'>f</p>g</div>",
      u"<div style='overflow:auto;height:30px;width:60px'>a <span>b <em>c <span style='display:inline-block;"
      u"width:90px'>w</span></em></span> <span><b style='position:relative;left:200px'>r</b></span></div>"
      u"<p>x <i>y <b style='position:absolute;left:400px;top:300px'>far</b></i></p>",
      u"<div style='overflow:auto;height:30px;width:60px'>a <span>b <em>c <i>d <span style='display:inline-block;"
      u"width:90px;height:50px'>w</span></i></em> e</span></div><p>f <span>g <em>h</em> <b style='display:none'>"
      u"<span style='display:inline-block;width:900px'>n</span></b></span> i <span><q>j</q></span></p>",
      u"<div style='overflow:auto;height:30px;width:60px'><span>a <em style='transform:translateX(200px)'>t</em>"
      u"</span></div><div style='overflow:hidden;width:60px'><span><i>x <q>y</q></i></span> <b><i>z</i></b></div>"
      u"<div style='overflow:auto;height:30px;width:60px'><span>a <b style='display:inline-block;width:300px;"
      u"height:5px'></b></span></div>",
  };
  const auto snapshot = [&] {
    std::vector<std::string> r;
    for (THtNode* n = Doc.get(); n; n = n->NextNode()) {
      if (!n->Is<TElement>() || static_cast<TElement*>(n)->IsText()) continue;
      auto* e = static_cast<TElement*>(n);
      std::string line = ToUTF8(e->Tag());
      for (Single v : {e->GetRealLeft(), e->GetRealTop(), e->CalcWidth(), e->CalcHeight(), e->Box().MarginTop(),
                       e->Box().MarginBottom(), e->Box().ContentWidth, e->Box().ContentHeight})
        line += " " + std::to_string(std::lround(v * 100));
      EXPECT_FALSE(e->Box().InlineOnly) << line;
      if (TFlow* f = e->SelfFlow())
        for (Integer i = 0; i < f->LineCount(); ++i)
          line += " L" + std::to_string(std::lround(f->GetLine(i)->Y * 100)) + "+" +
                  std::to_string(std::lround(f->GetLine(i)->Height * 100));
      r.push_back(line);
    }
    r.push_back(std::to_string(Doc->DocumentWidth) + "x" + std::to_string(Doc->DocumentHeight));
    return r;
  };
  for (const char16_t* page : pages) {
    SCOPED_TRACE(ToUTF8(page));
    Lay(page, u"p{margin:8px 0} li::before{content:'*'} q::before{content:'*';display:inline-block;width:400px}",
        300);
    const std::vector<std::string> built = snapshot();
    ASSERT_GT(built.size(), 5u);
    Doc->RecalcLayout();
    EXPECT_EQ(snapshot(), built);
    Doc->CalcSize(300, 100);
    EXPECT_EQ(snapshot(), built);
  }
}

// A word's single blank after it is laid out inside the word's block where
// nothing draws or stretches it on its own: every reading of the lines must be
// as with a blank block of its own (declared letter-spacing keeps blanks
// apart; a newline is such a blank too): line breaks falling at the blank,
// widths, carets at and after it, points on it, words around it, and the same
// after a relayout at another width. A justifying container folds nothing on its lines; under white-space
// pre (the whole container, or code inside normal text) the folded blanks are
// kept: no line breaks or collapses at them.
TEST_F(Layout, FoldedBlanksReadAsBlanksOfTheirOwn) {
  const String text = u"one two\nthree <b>four</b> five <i>six seven</i> eight nine "
                      u"<code style='white-space:pre'>x = y </code> z<br>ten eleven ";
  struct TRead {
    std::vector<std::pair<std::string, Integer>> Lines;
    std::vector<double> Numbers;
    std::vector<std::string> Words;
    bool operator==(const TRead&) const = default;
  };
  // Folded: whether any blank stays folded, under white-space normal and pre.
  const auto read = [&](std::array<bool, 2>& Folded) {
    TRead r;
    r.Lines = Lines("p");
    TElement* p = E("p");
    r.Numbers = {p->MinContentWidth(), p->MaxContentWidth()};
    for (Integer i = 0; i < p->SelfFlow()->LineCount(); ++i) r.Numbers.push_back(p->SelfFlow()->GetLine(i)->Width);
    Walk(p, [&](TElement* e) {
      if (!e->IsText()) return;
      auto* t = static_cast<TTextElement*>(e);
      for (Integer k = 0; k < t->LineBlocks().Count(); ++k)
        Folded[t->GetWhiteSpace() == wsPre] |= t->LineBlocks().GetBlock(k)->BlankFolded();
      for (Integer c = 1; c <= Integer(t->Text().size()) + 1; ++c) {
        for (bool after : {false, true}) {
          const TPointF at = t->CharPoint(c, after);
          r.Numbers.insert(r.Numbers.end(), {at.X, at.Y});
        }
        r.Words.push_back(ToUTF8(t->GetWordAt(c)));
        // A selection ending there, and the word selected there.
        if (TDocSelection* sel = Doc->Selection.get()) {
          sel->Clear();
          sel->SetStart(t, 1);
          sel->SetEnd(t, c);
          r.Words.push_back(ToUTF8(sel->GetText()));
          sel->Clear();
          sel->SetStart(t, std::min<Integer>(c, Integer(t->Text().size())));
          t->SelectWordAt(c);
          r.Words.push_back(ToUTF8(sel->GetText()));
        }
      }
      for (Integer l = 0; l <= t->EndLine() - t->StartLine(); ++l) {
        const TRectF q = t->Rects(l);
        r.Numbers.insert(r.Numbers.end(), {q.Left, q.Top, q.Right, q.Bottom});
        for (Single x = q.Left; x < q.Right + 4; x += 1.5f) r.Numbers.push_back(t->CharAtPoint(x, q.Top + 1));
      }
    });
    return r;
  };
  for (const char16_t* container : {u"", u"text-align:justify", u"white-space:pre"}) {
    for (Integer w : {400, 70, 42, 25}) {
      SCOPED_TRACE(ToUTF8(container) + " at " + std::to_string(w));
      const String p = u"<p id=p style='margin:0;" + String(container) + u"'><span style='text-align:left'>" + text +
                       u"</span></p>";
      std::array<bool, 2> folded{}, apart{};
      Lay(p, u"", w);
      const TRead plain = read(folded);
      Lay(p, u"span,b,i,code{letter-spacing:0}", w);
      const TRead own = read(apart);
      ASSERT_TRUE(Doc->Selection);
      // Blanks stay folded where lines hold more than one word and nothing
      // justifies them; lines under pre do not wrap.
      const bool justify = container == std::u16string_view(u"text-align:justify");
      EXPECT_EQ(folded[0], w > 25 && !*container);
      EXPECT_EQ(folded[1], !justify);
      EXPECT_EQ(apart, (std::array<bool, 2>{}));
      // Under pre the newline after a word still ends its line.
      if (*container && !justify) {
        ASSERT_GT(plain.Lines.size(), 1u);
        EXPECT_EQ(plain.Lines[1].first, "three");
      }
      EXPECT_EQ(plain.Lines, own.Lines);
      EXPECT_EQ(plain.Numbers, own.Numbers);
      EXPECT_EQ(plain.Words, own.Words);
      // Laid out at another width and back: as fresh.
      Lay(p, u"", w == 400 ? 25 : 400);
      Doc->CalcSize(w, 100);
      std::array<bool, 2> again{};
      EXPECT_EQ(read(again), plain);
    }
  }
}

TEST_F(Layout, TemplateTextIsKeptBesideItsValue) {
  Doc->OnGetParam = [](TElement*, const String& T) { return T == u"{name}" ? String(u"Ann") : T; };
  Lay(u"<xtemplate id=x>{name}</xtemplate>");
  auto* late = new TTextElement;
  late->SetContent(u"{name}");
  EXPECT_TRUE(late->Template().empty());
  E("x")->Add(late);
  EXPECT_EQ(late->Template(), u"{name}");
  Doc->CalcSize(200, 100);
  auto* first = static_cast<TTextElement*>(E("x")->GetChild(0));
  for (TTextElement* t : {first, late}) {
    EXPECT_EQ(t->Text(), u"Ann");
    EXPECT_EQ(t->Template(), u"{name}");
  }
  EXPECT_EQ(E("x")->GetInnerHTML(), u"{name}{name}");
}

// The text shown follows a text-transform that restyles set and take away, and a
// new content from the next layout on; until then it stays the text the runs
// were made from.
TEST_F(Layout, ShownTextFollowsTransformsAndContent) {
  Lay(u"<p id=p>abc def</p>", u".u{text-transform:uppercase}.c{text-transform:capitalize}");
  auto* t = static_cast<TTextElement*>(E("p")->GetChild(0));
  EXPECT_EQ(t->Text(), u"abc def");
  const struct {
    const char16_t* Class;
    const char16_t* Content;  // nil: unchanged
    const char16_t* Shown;
  } steps[] = {
      {u"u", nullptr, u"ABC DEF"}, {u"", nullptr, u"abc def"},   {u"c", nullptr, u"Abc Def"},
      {u"c", u"xy zw", u"Xy Zw"},  {u"", u"long text", u"long text"}, {u"u", u"q", u"Q"},
      {u"", nullptr, u"q"},        {u"", u"r", u"r"},
  };
  for (const auto& st : steps) {
    const std::string when = ToUTF8(String(st.Class)) + " " + (st.Content ? ToUTF8(String(st.Content)) : "");
    E("p")->SetAttribute(u"class", st.Class);
    if (st.Content) {
      const String before = t->Text();
      t->SetContent(st.Content);
      EXPECT_EQ(t->Text(), before) << when;
    }
    Doc->CalcStyle(Doc->Styles.get());
    Doc->CalcSize(200, 100);
    EXPECT_EQ(t->Text(), st.Shown) << when;
    ASSERT_EQ(Lines("p").size(), 1u) << when;
    EXPECT_EQ(Lines("p")[0].first, ToUTF8(String(st.Shown).substr(0, String(st.Shown).find(u' ')))) << when;
  }
}

// The transform a text shows is the nearest one declared up its ancestors
// (inherit passes on, an unknown value and none stop), however deep the text
// sits and however many ancestors declare nothing.
TEST_F(Layout, ShownTextTakesTheNearestDeclaredTransform) {
  String open, close;
  for (int i = 0; i < 300; ++i) open += u"<span>", close += u"</span>";
  const String deep = u"<div class=c>" + open + u"<b id=deep>deep text</b>" + close + u"</div>";
  Lay(u"<div class=u><p>a <span>b <b class=n>c <i id=none>none here</i></b> <em class=i><u id=inh>inherit it</u></em></span></p></div>"
      u"<div class=l><span class=c><span class=i><b id=cap>bold cap</b></span></span></div>"
      u"<div class=c><div><div><span class=x><b id=bogus>bogus value</b></span></div></div></div>"
      u"<p><span class=n><span class=u><span class=i><i id=up>upper inside</i></span></span></span></p>"
      u"<p id=plain>plain text</p>" + deep,
      u".u{text-transform:uppercase}.l{text-transform:lowercase}.c{text-transform:capitalize}"
      u".n{text-transform:none}.i{text-transform:inherit}.x{text-transform:bogus}");
  const struct {
    const char* Id;
    const char16_t* Shown;
  } cases[] = {{"none", u"none here"}, {"inh", u"INHERIT IT"}, {"cap", u"Bold Cap"}, {"bogus", u"Bogus Value"},
               {"up", u"UPPER INSIDE"}, {"plain", u"plain text"}, {"deep", u"Deep Text"}};
  for (const auto& c : cases) {
    ASSERT_NE(E(c.Id), nullptr) << c.Id;
    EXPECT_EQ(static_cast<TTextElement*>(E(c.Id)->GetChild(0))->Text(), c.Shown) << c.Id;
  }
}

// An inline box that turns block-level, atomic and back keeps or drops its edge
// blocks as a fresh layout of each display would have them: the same lines and
// blocks (place, width, height and ascent).
TEST_F(Layout, InlineBoxesChangingDisplayLayOutAsFresh) {
  const String css = u".b{display:block}.ib{display:inline-block}#s{padding:1px 3px;border:2px solid}";
  const auto withClass = [](const String& C) {
    return u"<p id=p>aa <span id=s class=\"" + C + u"\">bb cc</span> dd ee ff gg hh ii jj kk ll</p>";
  };
  const auto snap = [&] {
    std::string r;
    for (const auto& [word, left] : Lines("p")) r += " " + word + "@" + std::to_string(left);
    r += " |";
    const THtLineBlocks& l = E("s")->LineBlocks();
    for (Integer i = 0; i < l.Count(); ++i) {
      const THtLineBlock* k = l.GetBlock(i);
      r += " " + std::to_string(k->Left) + "," + std::to_string(k->Top) + "," + std::to_string(k->LogicalWidth) +
           "," + std::to_string(k->LogicalHeight()) + "," + std::to_string(k->Ascent());
    }
    return r;
  };
  const std::vector<String> steps = {u"", u"b", u"", u"ib", u"", u"b", u"ib", u"b", u""};
  std::map<String, std::string> fresh;
  for (const String& c : steps)
    if (!fresh.count(c)) {
      Lay(withClass(c), css, 90);
      fresh[c] = snap();
    }
  Lay(withClass(steps[0]), css, 90);
  for (size_t i = 1; i < steps.size(); ++i) {
    E("s")->SetAttribute(u"class", steps[i]);
    Doc->CalcStyle(Doc->Styles.get());
    Doc->CalcSize(90, 100);
    EXPECT_EQ(snap(), fresh[steps[i]]) << "step " << i << " '" << ToUTF8(steps[i]) << "'";
  }
}

// Blocks stack; sibling margins collapse to the larger; a first child's margin
// collapses through its parent; auto margins centre; widths and box sizings.
TEST_F(Layout, BlocksStackWithCollapsedMargins) {
  Lay(u"<div id=a style='margin:10px;height:20px'></div>"
      u"<div id=p><div id=b style='margin:15px 0;height:30px'></div></div>"
      u"<div id=c style='width:50px;margin:0 auto;height:5px;padding:2px;border:1px solid'></div>"
      u"<div id=d style='box-sizing:border-box;width:50px;padding:5px;height:10px'></div>");
  ExpectRect(Box("a"), 10, 10, 180, 20);
  ExpectRect(Box("p"), 0, 45, 200, 30);  // b's 15px margins leave p's content
  ExpectRect(Box("b"), 0, 45, 200, 30);
  ExpectRect(Box("c"), 72, 90, 56, 11);
  ExpectRect(Box("d"), 0, 101, 50, 10);
  EXPECT_EQ(Doc->DocumentHeight, 111);
}

// A border-box size smaller than its paddings keeps a content box of 0 and
// grows the border box instead of going negative.
TEST_F(Layout, BorderBoxNeverGivesANegativeContentBox) {
  Lay(u"<div id=a style='box-sizing:border-box;width:10px;height:10px;padding:20px'>x</div>");
  ExpectRect(Box("a"), 0, 0, 40, 40);
  EXPECT_EQ(E("a")->Box().InnerWidth, 0);
  EXPECT_EQ(E("a")->Box().InnerHeight, 0);
}

// Words wrap at spaces; the space ending a line hangs; a word wider than the
// line overflows alone unless word-break lets it be cut.
TEST_F(Layout, LinesBreakBetweenWords) {
  Lay(u"<p id=p style='width:50px'>aaaa bbbb cccc dddddddddddddd e</p>"
      u"<p id=q style='width:50px;word-break:break-word'>dddddddddddddd</p>");
  using L = std::vector<std::pair<std::string, Integer>>;
  EXPECT_EQ(Lines("p"), (L{{"aaaa", 0}, {"cccc", 0}, {"dddddddddddddd", 0}, {"e", 0}}));
  EXPECT_EQ(Lines("q"), (L{{"dddddddddd", 0}, {"dddd", 0}}));
  TFlow* f = E("p")->SelfFlow();
  EXPECT_EQ(f->GetLine(0)->Width, 45);  // the hanging space is not counted
  EXPECT_NEAR(f->GetLine(1)->Y, 12, 0.01);
  EXPECT_NEAR(f->FContentHeight, 48, 0.01);
}

// A line that is not a plain line box takes the owner's given line-height: read
// from the look of the owner's own text where one comes first, it is what the
// style gives where none does (four empty elements before the text).
TEST_F(Layout, GivenLineHeightFromTheOwnTextsLook) {
  for (const char* lh : {"normal", "1.7", "0.5", "3", "20px", "1.5em", "150%", "calc(1em + 3px)"}) {
    const String style = u"font-size:13px;line-height:" + UTF8ToString(lh);
    std::array<std::array<Single, 3>, 2> got{};
    for (size_t i = 0; i < got.size(); ++i) {
      Lay(u"<p id=p style='" + style + u"'>" + String(i ? u"<i></i><i></i><i></i><i></i>" : u"") +
          u"a <sub>b</sub> c</p>");
      const TLineInfo* l = E("p")->SelfFlow()->GetLine(0);
      got[i] = {l->Height, l->Ascent, E("p")->SelfFlow()->FContentHeight};
    }
    EXPECT_EQ(got[0], got[1]) << lh;
  }
}

// Alignment by line; justify stretches every line but the last.
TEST_F(Layout, TextAlignPlacesEachLine) {
  const struct {
    const char* Align;
    Integer First, Last;
  } cases[] = {{"left", 0, 0}, {"right", 5, 30}, {"center", 2, 15}, {"justify", 0, 0}};
  for (const auto& c : cases) {
    Lay(u"<p id=p style='width:50px;text-align:" + UTF8ToString(c.Align) + u"'>aaaa bbbb cccc</p>");
    const auto l = Lines("p");
    ASSERT_EQ(l.size(), 2u) << c.Align;
    EXPECT_EQ(l[0].second, c.First) << c.Align;
    EXPECT_EQ(l[1].second, c.Last) << c.Align;
  }
  // Justified: the second word ends at the right edge of the first line.
  TElement* t = E("p")->GetChild(0);
  THtLineBlock* b = t->LineBlocks().GetBlock(2);
  EXPECT_NEAR(b->Left + b->LogicalWidth, 50, 0.01);
}

// Inline blocks shrink to their content, sit on the baseline side by side and
// wrap as units; their min and max content widths feed the container's.
TEST_F(Layout, InlineBlocksWrapAsUnits) {
  Lay(u"<div id=g style='width:100px'><span id=a class=ib></span><span id=b class=ib></span>"
      u"<span id=c class=ib>aaaa bb</span></div>",
      u".ib{display:inline-block;width:40px;height:40px}#c{width:auto;height:auto}");
  ExpectRect(Box("a"), 0, 0, 40, 40);
  ExpectRect(Box("b"), 40, 0, 40, 40);
  // c starts a second line and shrinks to its max-content width (7 chars).
  EXPECT_NEAR(Box("c").Left, 0, 0.01);
  EXPECT_NEAR(Box("c").Right - Box("c").Left, 35, 0.01);
  EXPECT_GT(Box("c").Top, 40);
  EXPECT_NEAR(E("c")->MinContentWidth(), 20, 0.01);
  EXPECT_NEAR(E("g")->SelfFlow()->MaxContentWidth, 115, 0.01);
}

// A text's words take the owner's white space and their own word-break whether
// they follow an inline box's edges, a word of their own text or one of
// another: the min-content and max-content widths of floats (5px a character).
TEST_F(Layout, WordsAfterInlineEdgesCountAsWordsAfterWords) {
  struct TCase {
    const char16_t* Style;
    const char16_t* Content;
    Single Min, Max;
  };
  const TCase cases[] = {
      {u"", u"<b></b>aaa bb <i>cccc</i> d", 20, 65},
      {u"white-space:nowrap", u"<b></b>aaa bb <i>cccc</i> d", 65, 65},
      {u"white-space:pre", u"<b></b>aa  <i></i>bbb", 35, 35},
      {u"", u"aaa <span style='word-break:break-all'>bbbbbb</span> cc", 15, 65},
      {u"", u"aaa<i>bbb</i> <i></i><i></i>cc", 30, 45},
      {u"white-space:nowrap", u"aa <span style='white-space:normal'>bb cc</span> dd", 55, 55},
      {u"", u"<span style='white-space:pre'>aa </span>bb cc", 25, 40},
  };
  for (const TCase& c : cases) {
    Lay(u"<div id=f style='float:left;" + String(c.Style) + u"'>" + c.Content + u"</div>");
    const TFlow* f = E("f")->SelfFlow();
    ASSERT_NE(f, nullptr) << ToUTF8(c.Content);
    EXPECT_NEAR(f->MinWidth, c.Min, 0.01) << ToUTF8(c.Style) << " " << ToUTF8(c.Content);
    EXPECT_NEAR(f->MaxContentWidth, c.Max, 0.01) << ToUTF8(c.Style) << " " << ToUTF8(c.Content);
  }
  // The owner's white space changed on the same flow is the one the next layout
  // reads, either way.
  Lay(u"<div id=f style='float:left;white-space:nowrap'>aaa bb <i>cccc</i> d</div>");
  for (const auto& [style, min] : {std::pair{u"float:left", 20.0f}, std::pair{u"float:left;white-space:nowrap", 65.0f}}) {
    E("f")->SetAttribute(u"style", style);
    Doc->Refresh();
    EXPECT_NEAR(E("f")->SelfFlow()->MinWidth, min, 0.01) << ToUTF8(style);
  }
}

// Texts of blanks only, where the flow collapses them (between and around
// blocks, at a line's start, after a break or a float) or keeps them (between
// inline boxes, under pre and pre-line): per blank text, empty or not, its
// visible characters and its blocks (hidden or shown, linked or not, width);
// the container's lines (y,
// height) and min-content and max-content widths; the same after relaying at
// other widths.
TEST_F(Layout, BlankTextsGiveTheirBlocksAndLinesWhereverTheyStand) {
  struct TCase {
    const char16_t* Content;
    const char* Expected;
  };
  const TCase cases[] = {
      {u"<p>a</p>\n  <p>b</p>", "Thu0 |0+12 12+12 5/5|0+12 5/5"},
      {u"\n <p>a</p>\n\t", "En_ Thl0 |0+12 12+0 5/5"},
      {u"<b>a</b> <i>b</i>", "T_sl5 |0+12 5/15"},
      {u" a <b>b</b> \n", "Thl0 |0+12 5/15"},
      {u"<span> <b>a</b> </span>", "E_ Thl0 |0+12 5/5"},
      {u"<p>a</p>\n<b>b</b> \n<p>c</p>", "Tnsl0 Thu5 |0+12 12+12 24+12 5/5|0+12 5/5"},
      {u"a<br>\n <b>b</b>", "Tnsl1 En_ |0+12 12+12 5/6"},
      {u"<span style='float:left'>f</span> <b>a</b>", "E_ |12+12 5/5|0+12 5/5"},
      {u"<pre>\n<b>a</b>\n\n</pre>", "Tnnsl0sl0 |0+24 5/5|0+12 12+12 5/5"},
      {u"<div style='white-space:pre-line'><p>a</p>\n\n<b>b</b>\n</div>", "Tnnsl0sl0 Thl0 |0+48 5/5|0+12 12+12 24+12 36+12 5/5|0+12 5/5"},
  };
  const auto state = [&] {
    std::string r;
    TElement* c = E("c");
    Walk(c, [&](TElement* e) {
      if (!e->IsText()) return;
      auto* t = static_cast<TTextElement*>(e);
      if (t->Content().find_first_not_of(u" \n\t") != String::npos) return;
      r += t->Empty() ? "E" : "T";
      for (Char ch : t->VisibleText()) r += ch == u'\n' ? 'n' : ch == u'\t' ? 't' : '_';
      for (Integer i = 0; i < t->LineBlocks().Count(); ++i) {
        const THtLineBlock* b = t->LineBlocks().GetBlock(i);
        r += b->Flags.Contains(trfHidden) ? "h" : "s";
        r += b->PreviousBlock || b->NextBlock ? "l" : "u";
        r += std::to_string(std::lround(b->LogicalWidth));
      }
      r += " ";
    });
    for (TElement* e = c; e; e = e->Count() > 0 && !e->GetChild(0)->IsText() ? e->GetChild(0) : nullptr) {
      TFlow* f = e->SelfFlow();
      if (!f) continue;
      r += "|";
      for (Integer i = 0; i < f->LineCount(); ++i)
        r += std::to_string(std::lround(f->GetLine(i)->Y)) + "+" + std::to_string(std::lround(f->GetLine(i)->Height)) +
             " ";
      r += std::to_string(std::lround(f->MinWidth)) + "/" + std::to_string(std::lround(f->MaxContentWidth));
    }
    return r;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Content));
    Lay(u"<div id=c style='float:left'>" + String(c.Content) + u"</div>", u"p{margin:0}");
    const std::string first = state();
    EXPECT_EQ(first, c.Expected);
    for (Integer w : {7, 300, 200}) Doc->CalcSize(w, 100);
    EXPECT_EQ(state(), first);
  }
  // A blank text that gets a word, and loses it again, lays out as a fresh one.
  Lay(u"<div id=c style='float:left'><b>a</b> x <i>b</i></div>");
  const std::string word = state();
  Lay(u"<div id=c style='float:left'><b>a</b> <i>b</i></div>");
  const std::string blank = state();
  auto* t = static_cast<TTextElement*>(E("c")->GetNode(1));
  for (const char16_t* content : {u" x ", u" "}) {
    t->SetContent(content);
    Restyle();
    Doc->CalcSize(200, 100);
    EXPECT_EQ(state(), content[1] ? word : blank);
  }
}

// A line's height and baseline merge every block's, whether the block that
// leaves the baseline comes first, between words or last, and a line without
// text merges its boxes' (5px a character, 12px lines on a 10px font).
TEST_F(Layout, LineMetricsMergeBlocksOffTheBaselineWhereverTheyStand) {
  struct TCase {
    const char16_t* Content;
    Single Height, Ascent;
  };
  const TCase cases[] = {
      {u"aa bb", 12, 8},
      {u"<sub>aa</sub> bb cc", 14.75, 8},
      {u"aa <sup>bb</sup> cc", 13.75, 9.75},
      {u"<span style='font-size:20px'>aa</span> <sup>bb</sup>", 24, 16},
      {u"aa bb <span style='vertical-align:text-top;font-size:20px'>cc</span>", 24, 16},
      {u"aa <span style='vertical-align:middle;font-size:30px'>bb</span> cc", 36, 20.857},
      {u"<span class=ib></span><span class=ib style='height:7px'></span>", 34, 30},
      {u"aa <span class=ib style='vertical-align:bottom'></span> bb", 30, 26},
  };
  for (const TCase& c : cases) {
    Lay(u"<p id=p style='margin:0'>" + String(c.Content) + u"</p>",
        u".ib{display:inline-block;width:10px;height:30px}");
    const TFlow* f = E("p")->SelfFlow();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->LineCount(), 1) << ToUTF8(c.Content);
    const TLineInfo& l = f->FLines[0];
    EXPECT_NEAR(l.Height, c.Height, 0.01) << ToUTF8(c.Content);
    EXPECT_NEAR(l.Ascent, c.Ascent, 0.01) << ToUTF8(c.Content);
  }
}

// Word-break is read per flow: an inline block of the other rule measured in
// the middle of its parent's words changes neither's minimum; and a flow names
// its owner, an element or the document.
TEST_F(Layout, WordBreakIsReadPerFlowWhenFlowsNest) {
  Lay(u"<div id=o style='word-break:break-all;float:left'>aaaaaaaaaa <span id=i class=ib>bbbbbb bb</span>"
      u" cccccccccccccccc</div><div id=p style='float:left'>aaaaaaaaaa <span id=j class=ib"
      u" style='word-break:break-all'>bbbbbbbbbbbbbbbb bb</span> cccccccccccccccc</div>",
      u".ib{display:inline-block;word-break:normal}");
  EXPECT_NEAR(E("o")->MinContentWidth(), 30, 0.01);  // i's longest word; o's own break anywhere
  EXPECT_NEAR(E("i")->MinContentWidth(), 30, 0.01);
  EXPECT_NEAR(E("p")->MinContentWidth(), 80, 0.01);  // p's longest word
  EXPECT_NEAR(E("j")->MinContentWidth(), 0, 0.01);
  EXPECT_EQ(static_cast<TElement*>(E("o")->SelfFlow()->Owner), E("o"));
  ASSERT_NE(Doc->SelfFlow(), nullptr);
  EXPECT_EQ(static_cast<TElement*>(Doc->SelfFlow()->Owner), static_cast<TElement*>(Doc.get()));
}

// An element whose display changes reads, once restyled and laid out again, the
// box a fresh layout of the end state gives it: an inline or hidden box keeps
// nothing of the block or inline block it was.
TEST_F(Layout, DisplayChangesLeaveTheBoxAFreshLayoutGives) {
  const String css = u".b{display:block}.ib{display:inline-block}.n{display:none}"
                     u"#s{padding:1px 3px;border:2px solid;margin:4px 2px}";
  const auto page = [](const char16_t* Class) {
    return u"<p id=p>aa <span id=s class=\"" + String(Class) + u"\">bb cc</span> dd ee ff gg hh</p>";
  };
  // The classes the span goes through; the last is the end state.
  const std::vector<std::vector<const char16_t*>> paths = {
      {u"b", u""},  {u"ib", u""}, {u"b", u"ib"},       {u"b", u"n"},  {u"ib", u"n"},
      {u"n", u""},  {u"", u"n"},  {u"b", u"n", u""},   {u"", u"b"},   {u"ib", u"b"},
  };
  struct TShot {
    TRectF Doc, Border, Client;
  };
  const auto shot = [&](const char* Id) { return TShot{Box(Id), E(Id)->BorderRect(), E(Id)->GetBoundingClientRect()}; };
  for (const auto& path : paths) {
    std::string when;
    for (const char16_t* c : path) when += "/" + ToUTF8(String(c));
    Lay(page(path[0]), css, 90);
    for (size_t i = 1; i < path.size(); ++i) {
      E("s")->SetAttribute(u"class", path[i]);
      Doc->CalcStyle(Doc->Styles.get());
      Doc->CalcSize(90, 100);
    }
    const TShot again = shot("s");
    Lay(page(path.back()), css, 90);
    const TShot fresh = shot("s");
    SCOPED_TRACE(when);
    EXPECT_EQ(again.Doc, fresh.Doc);
    EXPECT_EQ(again.Border, fresh.Border);
    EXPECT_EQ(again.Client, fresh.Client);
  }
}

// What an element held, once it is hidden, reads as a fresh layout gives it:
// no rectangle left over from when it was shown, at any depth.
TEST_F(Layout, DescendantsOfAHiddenElementKeepNoOldBoxes) {
  const String css = u".b{display:block}.ib{display:inline-block}.n{display:none}#k{display:block;padding:2px}";
  const auto page = [](const char16_t* Class) {
    return u"<p id=p>aa <span id=s class=\"" + String(Class) +
           u"\">bb <i id=i>cc <b id=j>dd</b></i><span id=k>ee</span></span> ff <span id=t class=\"" +
           String(Class) + u"\">gg</span></p>";
  };
  struct TShot {
    TRectF Doc, Border, Client;
    bool operator==(const TShot&) const = default;
  };
  const auto shots = [&] {
    std::vector<TShot> r;
    for (const char* id : {"i", "j", "k"}) r.push_back({Box(id), E(id)->BorderRect(), E(id)->GetBoundingClientRect()});
    return r;
  };
  for (const char16_t* from : {u"", u"b", u"ib"}) {
    SCOPED_TRACE(ToUTF8(String(from)));
    Lay(page(from), css, 90);
    E("s")->SetAttribute(u"class", u"n");
    E("t")->SetAttribute(u"class", u"n");
    Doc->CalcStyle(Doc->Styles.get());
    Doc->CalcSize(90, 100);
    const auto again = shots();
    // A box with a plain word only may have been laid out without edges.
    EXPECT_EQ(static_cast<TElement*>(E("t")->GetNode(0))->LineBlocks().Count(), 0);
    for (Integer y = 0; y < 60; y += 3)
      for (Integer x = 0; x < 96; x += 3)
        for (TElement* h = Doc->GetElementAt(x, y); h; h = static_cast<TElement*>(h->Parent()))
          ASSERT_NE(h, E("s")) << x << "," << y;
    Lay(page(u"n"), css, 90);
    EXPECT_TRUE(again == shots());
  }
}

// A box that held lines as a block and then changes display loses a child and
// changes back: what it held then is gone, and the page lays out as a fresh one
// (the sanitizer build reads no freed line piece on the way).
TEST_F(Layout, ChildrenLostAfterADisplayChangeLeaveNothingBehind) {
  const String css = u".b{display:block}.ib{display:inline-block}.n{display:none}";
  const auto page = [](const char16_t* Class, bool Child) {
    return u"<p id=p>aa <span id=s class=\"" + String(Class) + u"\">" + String(Child ? u"bb <i>cc</i>" : u"<i>cc</i>") +
           u"</span> dd ee ff gg hh</p>";
  };
  const auto lines = [&] {
    std::string r;
    for (const auto& [word, left] : Lines("p")) r += " " + word + "@" + std::to_string(left);
    return r;
  };
  for (const auto& [from, via] : std::vector<std::pair<const char16_t*, const char16_t*>>{
           {u"b", u""}, {u"ib", u""}, {u"b", u"n"}, {u"b", u"ib"}}) {
    SCOPED_TRACE(ToUTF8(String(from)) + " via " + ToUTF8(String(via)));
    Lay(page(from, true), css, 90);
    E("s")->SetAttribute(u"class", via);
    Doc->CalcStyle(Doc->Styles.get());
    Doc->CalcSize(90, 100);
    E("s")->DeleteChild(E("s")->GetNode(0));
    Doc->CalcStyle(Doc->Styles.get());
    Doc->CalcSize(90, 100);
    for (Single y = 0; y < 60; y += 4)
      for (Single x = 0; x < 96; x += 6) Doc->HitTest(x, y, false, false);
    E("s")->SetAttribute(u"class", from);
    Doc->CalcStyle(Doc->Styles.get());
    Doc->CalcSize(90, 100);
    const std::string again = lines();
    const TRectF box = Box("s");
    Lay(page(from, false), css, 90);
    EXPECT_EQ(again, lines());
    EXPECT_EQ(box, Box("s"));
  }
}

// Absolute boxes take their insets from the container's padding box (its
// percentages too, in calc() as well); relative boxes move by left and top.
TEST_F(Layout, PositionedBoxes) {
  Lay(u"<div id=g style='position:relative;width:80px;height:80px;padding:5px;left:3px;top:4px'>"
      u"<span id=s style='position:absolute;right:2px;bottom:2px'>ab</span>"
      u"<span id=t style='position:absolute;left:10px;top:20px;width:15px;height:5px'></span>"
      u"<span id=p style='position:absolute;right:10%;bottom:calc(20% + 2px);width:6px;height:4px'></span>"
      u"<span id=c style='position:absolute;left:calc(50% - 1px);top:30%;width:4px;height:4px'></span></div>");
  ExpectRect(Box("g"), 3, 4, 90, 90);
  ExpectRect(Box("s"), 3 + 90 - 2 - 10, 4 + 90 - 2 - 12, 10, 12);
  ExpectRect(Box("t"), 3 + 10, 4 + 20, 15, 5);
  ExpectRect(Box("p"), 3 + 90 - 9 - 6, 4 + 90 - 20 - 4, 6, 4);
  ExpectRect(Box("c"), 3 + 44, 4 + 27, 4, 4);
}

// Hostile input ends: no width, huge lengths, a thousand breaks, an astral word
// cut by word-break keeps its pairs whole.
TEST_F(Layout, HostileInputEnds) {
  String astral;
  for (int i = 0; i < 40; ++i) astral += u"\U0001D400";
  Lay(u"<div id=z style='width:0'>a b c</div><div style='width:1000000000px;margin-left:-1000000000px'>x</div>"
      u"<p id=w style='width:33px;word-break:break-all'>" + astral + u"</p>" +
      [] {
        String s;
        for (int i = 0; i < 1000; ++i) s += u"<br>";
        return s;
      }());
  EXPECT_EQ(E("z")->SelfFlow()->LineCount(), 3);
  TElement* t = E("w")->GetChild(0);
  ASSERT_GT(t->LineBlocks().Count(), 1);
  for (Integer i = 0; i < t->LineBlocks().Count(); ++i) {
    const THtLineBlock* b = t->LineBlocks().GetBlock(i);
    EXPECT_EQ((b->Start - 1) % 2, 0);
    EXPECT_EQ(b->Count % 2, 0);
  }
  EXPECT_GT(Doc->DocumentHeight, 1000 * 12);
  // Thousands of empty blocks at the top: their margins collapse (past the first
  // 256 the run counts as content, so 1 + 5 rather than 5) and the walk over them
  // stays short.
  String empties;
  for (int i = 0; i < 20000; ++i) empties += u"<div style='margin:1px 0'></div>";
  Lay(empties + u"<div id=last style='margin-top:5px;height:10px'></div>");
  EXPECT_NEAR(Box("last").Top, 5, 1);
}

// The driving: the client size in document units, the size event past a pixel,
// the script's load handler after the first layout only, the body's height.
TEST_F(Layout, CalcSizeDrivesTheDocument) {
  auto adapter = std::make_unique<TRecordingAdapter>();
  TRecordingAdapter* a = adapter.get();
  Doc->SetScriptAdapter(a);
  Load(u"<!DOCTYPE html><body style='margin:0;height:300px'><div id=a style='height:50px'></div></body>",
       u"html{margin:0}");
  int sized = 0;
  Doc->OnSizeChanged = [&](TObject*) { ++sized; };
  Doc->DPI = 144;
  Doc->CalcSize(1440, 600);
  EXPECT_EQ(Doc->ClientWidth, 960);
  EXPECT_EQ(Doc->ClientHeight, 400);
  EXPECT_EQ(Doc->DocumentHeight, 300);  // the body's height; the box still fills the client
  EXPECT_EQ(Doc->Box().OuterRect.Bottom, 400);
  EXPECT_EQ(sized, 1);
  Doc->CalcSize(1440, 600);
  EXPECT_EQ(sized, 1);
  EXPECT_EQ(std::count(a->Log.begin(), a->Log.end(), "load"), 1);
  ExpectRect(Box("a"), 0, 0, 960, 50);
  Doc->DPI = 96;
  Doc->CalcSize(300, 200);
  ExpectRect(Box("a"), 0, 0, 300, 50);
  EXPECT_EQ(Doc->Box().OuterRect.Bottom, 300);
  Doc->SetScriptAdapter(nullptr);
}

// ---- Floats ------------------------------------------------------------------------------------

// Lines beside a left and a right float are shortened and start after the left
// one; below the floats they take the whole width again.
TEST_F(Layout, FloatsShortenTheLinesBesideThem) {
  Lay(u"<div id=f style='float:left;width:50px;height:30px'></div>"
      u"<div id=g style='float:right;width:40px;height:50px'></div>"
      u"<p id=p>aaaa bbbb cccc dddd eeee ffff gggg hhhh jjjj kkkk mmmm nnnn oooo pppp qqqq rrrr ssss tttt "
      u"uuuu vvvv wwww xxxx yyyy zzzz</p>",
      u"p{margin:0}");
  ExpectRect(Box("f"), 0, 0, 50, 30);
  ExpectRect(Box("g"), 160, 0, 40, 50);
  using L = std::vector<std::pair<std::string, Integer>>;
  // 110 px beside both floats (4 words), 160 beside the right one from y 36 (6 words).
  EXPECT_EQ(Lines("p"), (L{{"aaaa", 50}, {"eeee", 50}, {"jjjj", 50}, {"oooo", 0}, {"uuuu", 0}}));
}

// A float wider than what the line has left goes below the line; the line goes
// on beside it, and the next line starts after it.
TEST_F(Layout, FloatThatDoesNotFitBesideTheLineGoesBelowIt) {
  Lay(u"<p id=p>aaaa bbbb cccc <span id=f style='float:left;width:150px;height:30px'></span>dddd eeee ffff gggg "
      u"hhhh jjjj kkkk</p>",
      u"p{margin:0}");
  ExpectRect(Box("f"), 0, 12, 150, 30);
  using L = std::vector<std::pair<std::string, Integer>>;
  EXPECT_EQ(Lines("p"), (L{{"aaaa", 0}, {"jjjj", 150}}));
  // Below the whole line: a taller word before the float counts.
  Lay(u"<p id=p>aaaa <span style='font-size:40px'>B</span> cccc "
      u"<span id=f style='float:left;width:150px;height:30px'></span>dddd eeee</p>",
      u"p{margin:0}");
  EXPECT_GT(Box("f").Top, 30);
  EXPECT_NEAR(Box("f").Top, E("p")->SelfFlow()->GetLine(0)->Height, 0.01);
}

// Floats never rise above an earlier float; one that fits nowhere beside the
// others goes below them.
TEST_F(Layout, FloatsStackBesideAndBelowEarlierFloats) {
  Lay(u"<div id=a style='float:left;width:120px;height:20px'></div>"
      u"<div id=b style='float:right;width:100px;height:40px'></div>"
      u"<div id=c style='float:left;width:30px;height:10px'></div>"
      u"<div id=d style='float:left;width:300px;height:10px'></div>");
  ExpectRect(Box("a"), 0, 0, 120, 20);
  ExpectRect(Box("b"), 100, 20, 100, 40);
  ExpectRect(Box("c"), 0, 20, 30, 10);
  EXPECT_GE(Box("d").Top, 60);  // wider than the block: below every float it meets
}

// clear moves a block's border box below the floats; a block with its own float
// context stands beside them, narrowed, or below them when it cannot narrow; it
// grows to hold its own floats.
TEST_F(Layout, ClearAndBoxesWithTheirOwnFloatContext) {
  Lay(u"<div style='float:left;width:50px;height:30px'></div>"
      u"<div id=b style='overflow:hidden;height:10px'></div>"
      u"<div id=w style='overflow:hidden;width:180px;height:10px'></div>"
      u"<div style='float:right;width:20px;height:20px'></div>"
      u"<div id=c style='clear:right;margin-top:5px;height:5px'></div>"
      u"<div id=o style='overflow:hidden'><div style='float:left;width:10px;height:40px'></div>x</div>");
  ExpectRect(Box("b"), 50, 0, 150, 10);
  ExpectRect(Box("w"), 0, 30, 180, 10);
  ExpectRect(Box("c"), 0, 60, 200, 5);
  ExpectRect(Box("o"), 0, 65, 200, 40);
}

// A word too wide for the room beside the floats moves its line down to where it
// fits rather than overflowing.
TEST_F(Layout, LineMovesDownBesideFloats) {
  Lay(u"<div style='float:left;width:90px;height:25px'></div><div style='float:right;width:80px;height:35px'></div>"
      u"<p id=p>aaaaaaaa bb</p>",
      u"p{margin:0}");
  TFlow* f = E("p")->SelfFlow();
  ASSERT_EQ(f->LineCount(), 1);
  EXPECT_NEAR(f->GetLine(0)->Y, 25, 1);  // the float map lets a band's last pixel be shared
  EXPECT_EQ(f->GetLine(0)->LeftOffset, 0);
}

// Floats wider than their block, a thousand of them, floats in a zero-width block:
// the pass ends with finite boxes, each float at or below the one before.
TEST_F(Layout, HostileFloatsEnd) {
  String body;
  for (int i = 0; i < 1000; ++i)
    body += i % 3 ? u"<div class=s>w</div>" : u"<div class=w></div>";
  Lay(u"<div id=z style='width:0'>" + body + u"</div>",
      u".s{float:left;width:7px;height:3px}.w{float:right;width:300px;height:2px}");
  Single lastTop = -1;
  for (THtNode* n : E("z")->Children()) {
    auto* e = dynamic_cast<TElement*>(n);
    if (!e || e->IsText()) continue;
    ASSERT_TRUE(std::isfinite(e->Box().OuterRect.Top) && std::isfinite(e->Box().OuterRect.Left));
    EXPECT_GE(e->Box().OuterRect.Top, lastTop);
    lastTop = e->Box().OuterRect.Top;
  }
}

// ---- Line metrics -----------------------------------------------------------------------------

// line-height sets the line box around a centred baseline (the leading taken
// against the ascent and descent, the font's line gap left out), below the
// font's own it shrinks the line; vertical-align moves blocks off the baseline; an inline
// block sits on the baseline of its last line.
TEST_F(Layout, LineHeightsAndVerticalAlign) {
  struct Case {
    const char16_t* Style;
    Single Height, Ascent;
  } cases[] = {{u"", 12, 8}, {u"line-height:2", 20, 13}, {u"line-height:30px", 30, 18}, {u"line-height:6px", 6, 6}};
  for (const Case& c : cases) {
    Lay(String(u"<p id=p style='") + c.Style + u"'>x</p>", u"p{margin:0}");
    const TLineInfo* l = E("p")->SelfFlow()->GetLine(0);
    EXPECT_EQ(l->Height, c.Height) << ToUTF8(c.Style);
    EXPECT_EQ(l->Ascent, c.Ascent) << ToUTF8(c.Style);
    ExpectRect(Box("p"), 0, 0, 200, c.Height);
  }
  Lay(u"<p id=p>x<span id=sub style='vertical-align:sub'>y</span><span id=sup style='vertical-align:super'>z</span>"
      u"<span id=ib style='display:inline-block'>a<br>b</span></p>",
      u"p{margin:0}");
  const auto top = [&](const char* Id) {
    TElement* e = E(Id);
    return e->IsText() ? Single(0) : e->GetRealTop();
  };
  const auto blockTop = [&](const char* Id) {
    TElement* s = E(Id);
    for (THtNode* n : s->Children())
      if (auto* t = dynamic_cast<TTextElement*>(n); t && t->LineBlocks().Count() > 0) return t->LineBlocks().GetBlock(0)->Top;
    return Single(-1);
  };
  TTextElement* x = nullptr;
  for (THtNode* n : E("p")->Children())
    if ((x = dynamic_cast<TTextElement*>(n))) break;
  ASSERT_NE(x, nullptr);
  const Single base = x->LineBlocks().GetBlock(0)->Top;
  EXPECT_GT(blockTop("sub"), base);
  EXPECT_LT(blockTop("sup"), base);
  // The inline block's second line (baseline 12 + 8 below its top) on x's baseline.
  EXPECT_EQ(Box("ib").Top + 20, base + 8);
  static_cast<void>(top);
}

// A replaced box whose box building gives it a baseline of its own, as a text
// field does: 40 x 20, its text baseline 15 below its top.
class TBaselineField : public TElement {
  VM_CLASS(TBaselineField, TElement, THtNodeMeta)
 public:
  bool IsReplacedElement() override { return true; }
  bool GetIntrinsicSize(Single& W, Single& H) override {
    W = 40;
    H = 20;
    return true;
  }
  void CalcBoxes(TFlow* AFlow) override {
    TElement::CalcBoxes(AFlow);
    if (LineBlocks().Count() > 0) LineBlocks().GetBlock(0)->SetAscent(15);
  }
};
VM_IMPLEMENT_CLASS(TBaselineField)

// A field keeps the baseline its box building gave it, on every later pass too;
// a picture stands on its bottom edge and follows a new height.
TEST_F(Layout, ReplacedBoxesKeepTheirOwnBaseline) {
  RegisterElementClass<TBaselineField>(u"x-field");
  Lay(u"<p id=p>x<x-field id=f></x-field><img id=i style='width:10px;height:30px'></p>", u"p{margin:0}");
  TTextElement* x = nullptr;
  for (THtNode* n : E("p")->Children())
    if ((x = dynamic_cast<TTextElement*>(n))) break;
  ASSERT_NE(x, nullptr);
  const auto baseline = [&] { return x->LineBlocks().GetBlock(0)->Top + 8; };
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(Box("f").Top + 15, baseline()) << pass;
    EXPECT_EQ(Box("i").Bottom, baseline()) << pass;
    Doc->RecalcLayout();
  }
  E("i")->SetAttribute(u"style", u"width:10px;height:50px");
  Doc->Refresh();
  EXPECT_EQ(Box("i").Bottom, baseline());
  EXPECT_EQ(Box("f").Top + 15, baseline());
}

// ---- Bidirectional text ----------------------------------------------------------------------

// A run of right-to-left words in a left-to-right line is laid out from its end;
// in a right-to-left paragraph the line starts at the right and left-to-right
// runs keep their order.
TEST_F(Layout, OppositeDirectionRunsAreLaidOutFromTheirEnd) {
  const auto lefts = [&] {
    std::vector<std::pair<std::string, Single>> r;
    for (THtLineBlock* b = E("p")->SelfFlow()->FirstBlock; b; b = b->NextBlock)
      if (b->E && b->E->IsText() && !b->Flags.Contains(trfBlank) && !b->Flags.Contains(trfHidden))
        r.emplace_back(ToUTF8(static_cast<TTextElement*>(b->E)->Text().substr(size_t(b->Start - 1), size_t(b->Count))),
                       std::round(b->Left * 64) / 64);
    return r;
  };
  using W = std::vector<std::pair<std::string, Single>>;
  Lay(u"<p id=p>abc \u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 xyz</p>", u"p{margin:0}");
  EXPECT_EQ(lefts(), (W{{"abc", 0}, {"\u05D0\u05D1\u05D2", 40}, {"\u05D3\u05D4\u05D5", 20}, {"xyz", 60}}));
  Lay(u"<p id=p style='direction:rtl'>\u05D0\u05D1\u05D2 abc def</p>", u"p{margin:0}");
  EXPECT_EQ(lefts(), (W{{"\u05D0\u05D1\u05D2", 185}, {"abc", 145}, {"def", 165}}));
}

}  // namespace

// ---- Tab stops and hyphenation ---------------------------------------------------------------

namespace {

// The left of the text block holding Word in an element's flow (-1 when none).
Single WordLeft(TElement* P, const std::string& Word) {
  for (THtLineBlock* b = P->SelfFlow()->FirstBlock; b; b = b->NextBlock)
    if (b->E && b->E->IsText() && !b->Flags.Contains(trfHidden)) {
      const String& t = static_cast<TTextElement*>(b->E)->Text();
      if (ToUTF8(t.substr(size_t(b->Start - 1), size_t(b->Count))) == Word) return b->Left;
    }
  return -1;
}

}  // namespace

// Tabs go to the next stop of tab-stops (left, right, centre and decimal
// alignment) or of tab-interval; two tabs in a row never share a stop.
TEST_F(Layout, TabsGoToTheirStops) {
  struct Case {
    const char16_t* Css;
    const char16_t* Text;  // 5 px per character
    const char* Word;
    Single Left;
  } cases[] = {
      {u"tab-interval:48px", u"\tA", "A", 48},
      {u"tab-interval:48px", u"aaaaaaaaaaaa\tB", "B", 96},  // from 60
      {u"tab-interval:48px", u"\t\tC", "C", 96},            // the second tab passes 48
      {u"tab-stops:100px right 300px", u"aaaaaaaaaaaaaaaaaaaaaaaa\tDDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDD", 220},
      {u"tab-stops:center 200px", u"\tEEEEEEEEEEEE", "EEEEEEEEEEEE", 170},
      {u"tab-stops:20px;tab-interval:50px", u"aaaaaa\tF", "F", 50},  // stops passed: the interval
      {u"tab-stops:decimal 100px", u"\t12.5", "12.5", 87.5},  // "." is 2.5 px
      {u"tab-stops:decimal 100px", u"\t1,234.56", "1,234.56", 72.5},
      {u"tab-stops:decimal 100px", u"\t1234", "1234", 100},
      {u"tab-interval:1px", u"aa\tG", "G", 10},  // no stops: the tab takes no room
      {u"tab-interval:0.5px", u"aa\tG", "G", 10},
      {u"tab-stops:0 -20px 5%;tab-interval:-3px", u"aa\tG", "G", 10},  // no stop beyond the pen
  };
  for (const Case& c : cases) {
    Lay(String(u"<p id=p style='white-space:pre;") + c.Css + u"'>" + c.Text + u"</p>", u"p{margin:0}", 400);
    EXPECT_EQ(WordLeft(E("p"), c.Word), c.Left) << ToUTF8(c.Css) << " " << c.Word;
  }
  // At x 48 a 48 px interval leaves the pen where it is.
  Lay(u"<p id=p style='white-space:pre;tab-interval:48px'><span style='display:inline-block;width:48px'></span>\tJ</p>",
      u"p{margin:0}", 400);
  EXPECT_EQ(WordLeft(E("p"), "J"), 48);
  // Thousands of stops, zero, negative and unordered ones among them, and a tab
  // per stop: each tab goes to the first stop beyond it in list order.
  String stops, text;
  for (int i = 0; i < 3000; ++i) {
    stops += i % 3 == 0 ? u"-7px 0 " : u"";
    stops += IntToStr(10 * (i + 1)) + u"px ";
    text += u"\tx";
  }
  Lay(u"<p id=p style='white-space:pre;tab-stops:" + stops + u"'>" + text + u"K</p>", u"p{margin:0}", 400);
  EXPECT_EQ(WordLeft(E("p"), "xK"), 30000);
  // A new declaration after a restyle is the one read.
  Lay(u"<p id=p style='white-space:pre;tab-stops:100px'>\tH</p>", u"p{margin:0}", 400);
  E("p")->SetAttribute(u"style", u"white-space:pre;tab-stops:140px");
  Doc->Refresh();
  EXPECT_EQ(WordLeft(E("p"), "H"), 140);
  // The max-content width reaches the stop.
  Lay(u"<div id=d style='float:left'><p id=p style='white-space:pre;tab-stops:150px'>\ta</p></div>", u"p{margin:0}",
      400);
  EXPECT_EQ(Box("d").Right, 155);
}

// hyphens:auto breaks a word that overflows at its last dictionary break point
// that leaves room for the hyphen; a word without one, or whose first part does
// not fit at a line start, is not cut.
TEST_F(Layout, HyphensBreakWordsAtDictionaryPoints) {
  THtLanguage::GetLanguage(u"x-test")->AddHyphenation(u"hyphenation", {3, 7, 8});
  struct Case {
    const char16_t* Text;
    const char16_t* Lang;
    Integer Width;
    std::vector<std::string> Lines;
  } cases[] = {
      {u"a hyphenation", u"x-test", 60, {"a", "tion"}},           // hyphena- fits in 45 of 55
      {u"a hyphenation", u"x-test", 40, {"a", "phenation"}},      // only hy- fits
      {u"hyphenation", u"x-test", 12, {"hyphenation"}},           // hy- needs 15 at the start
      {u"a hyphenations", u"x-test", 60, {"a", "hyphenations"}},  // no entry: the word moves down
      {u"я МОЛОКО", u"ru", 35, {"я", "КО"}},                      // the Russian syllable rule
  };
  for (const Case& c : cases) {
    Lay(String(u"<p id=p lang=") + c.Lang + u" style='hyphens:auto'>" + c.Text + u"</p>", u"p{margin:0}", c.Width);
    std::vector<std::string> words;
    for (const auto& l : Lines("p")) words.push_back(l.first);
    EXPECT_EQ(words, c.Lines) << ToUTF8(c.Text) << " at " << c.Width;
  }
  // The first part carries the hyphen mark; without hyphens:auto nothing is cut.
  Lay(u"<p id=p lang=x-test style='hyphens:auto'>a hyphenation</p>", u"p{margin:0}", 60);
  bool marked = false;
  for (THtLineBlock* b = E("p")->SelfFlow()->FirstBlock; b; b = b->NextBlock) marked |= b->Flags.Contains(trfHyphen);
  EXPECT_TRUE(marked);
  Lay(u"<p id=p lang=x-test>a hyphenation</p>", u"p{margin:0}", 60);
  EXPECT_EQ(Lines("p").size(), 2u);
  EXPECT_EQ(Lines("p")[1].first, "hyphenation");
}

// A running box is placed in the page margin band its name picks (the page's
// size and margins set here as paged layout would): "heading" the top band,
// other names the bottom band above the page's footnotes; it is as wide as the
// page, insets place it inside the band, the bottom inset in whole pixels.
TEST_F(Layout, RunningBoxesGoToTheirPageMarginBand) {
  struct Case {
    const char16_t* Css;
    Single Left, Top, Width, Height;  // margin box in band coordinates
  } cases[] = {
      {u"position:running(heading);height:20px;bottom:0", 0, 40, 800, 20},
      {u"position:running(footer);height:20px;bottom:0", 0, 30, 800, 20},  // 80 less 30 of footnotes
      {u"position:running(x);height:20px;bottom:0.6px", 0, 29, 800, 20},
      {u"position:running(heading);width:100px;height:10px;right:10px;top:5px", 690, 5, 100, 10},
      {u"position:running(heading);height:10px;left:10px;right:30px", 10, 0, 760, 10},
      {u"position:running(heading);height:20px;margin-top:5px;bottom:0", 0, 35, 800, 25},
      {u"position:running(heading);display:inline-block;bottom:0", 0, 48, 20, 12},  // one line of "xxxx"
  };
  for (const Case& c : cases) {
    Lay(u"<p>text</p><div id=run>xxxx</div>", String(u"#run{") + c.Css + u"}");
    Doc->PageWidthPixels = 800;
    Doc->PageMargins = {60, 20, 80, 30};
    Doc->FFootNotesHeight = 30;
    TElement* run = E("run");
    run->UpdatePosition(nullptr);
    const TRectF& r = run->Box().OuterRect;
    EXPECT_NEAR(r.Left, c.Left, 0.01) << ToUTF8(c.Css);
    EXPECT_NEAR(r.Top, c.Top, 0.01) << ToUTF8(c.Css);
    EXPECT_NEAR(r.Right - r.Left, c.Width, 0.01) << ToUTF8(c.Css);
    EXPECT_NEAR(r.Bottom - r.Top, c.Height, 0.01) << ToUTF8(c.Css);
    // Its lines run at its own width: one line.
    EXPECT_EQ(run->SelfFlow()->LineCount(), 1) << ToUTF8(c.Css);
  }
  // Hostile page values leave the box finite and never wider than nothing.
  Lay(u"<div id=run>x</div>", u"#run{position:running(heading);bottom:0}");
  Doc->PageWidthPixels = std::numeric_limits<Single>::infinity();
  Doc->PageMargins = {-50, 0, 0, 0};
  E("run")->UpdatePosition(nullptr);
  const TRectF& r = E("run")->Box().OuterRect;
  EXPECT_TRUE(std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom));
  EXPECT_GE(r.Right - r.Left, 0);
}

namespace {

// Multi-column boxes: lines a column wide, spread evenly over the columns, and
// each break-after: column starting the next column early, a second one a third.
TEST_F(Layout, ColumnsBalanceAndBreak) {
  struct Case {
    Integer Count, Lines;
    std::vector<Integer> Breaks;  // lines carrying break-after: column
    std::vector<Integer> Starts;  // the first line of each column after the first
    Single Height;
  };
  const Case cases[] = {
      {2, 10, {}, {6}, 60},
      {2, 10, {2}, {3}, 96},
      {3, 6, {2, 4}, {3, 5}, 24},
      {3, 6, {1, 2}, {2, 3}, 48},
  };
  for (const Case& c : cases) {
    const Integer width = c.Count * 200 + (c.Count - 1) * 20;
    String h = u"<div id=c style='column-count:" + IntToStr(c.Count) + u";column-gap:20px;width:" +
               IntToStr(width) + u"px'>";
    for (Integer i = 1; i <= c.Lines; ++i) {
      const bool brk = std::find(c.Breaks.begin(), c.Breaks.end(), i) != c.Breaks.end();
      h += u"<div id=l" + IntToStr(i) + u" style='height:12px" + (brk ? u";break-after:column" : u"") + u"'></div>";
    }
    Lay(h + u"</div>", String(), 800);
    SCOPED_TRACE(ToUTF8(h));
    for (Integer i = 1; i <= c.Lines; ++i) {
      Integer column = 0, first = 1;
      for (Integer s : c.Starts)
        if (i >= s) ++column, first = s;
      const std::string id = "l" + std::to_string(i);
      ExpectRect(Box(id.c_str()), Single(220 * column), Single(12 * (i - first)), 200, 12);
    }
    EXPECT_NEAR(Box("c").Bottom - Box("c").Top, c.Height, 0.01);
  }
  // Columns by their width lay out as by their count; none declared, one column.
  for (const char16_t* decl : {u"column-count:2", u"column-width:200px", u""}) {
    String h = u"<div id=c style='" + String(decl) + u";column-gap:20px;width:420px'>";
    for (Integer i = 1; i <= 4; ++i) h += u"<div id=l" + IntToStr(i) + u" style='height:12px'></div>";
    Lay(h + u"</div>", String(), 800);
    SCOPED_TRACE(ToUTF8(h));
    const bool columns = *decl != 0;
    ExpectRect(Box("l3"), columns ? 220 : 0, columns ? 0 : 24, columns ? 200 : 420, 12);
  }
}

// The edge blocks of an inline box carry its font's line height and ascent
// with its borders (here 20px: 24 high, 16 above the baseline, 1px borders),
// whatever its first child is, on a first layout, a relayout and after a
// restyle to another size (30px: 36 and 24).
TEST_F(Layout, InlineEdgesCarryTheirOwnFontOnEveryPass) {
  Lay(u"<p>a <span id=t>big</span> b <span id=e><b>big</b></span> c <span id=n><b></b>x</span></p>",
      u"span{font-size:20px;border:1px solid}");
  const auto edges = [&](const char* Id) {
    const THtLineBlocks& b = E(Id)->LineBlocks();
    EXPECT_EQ(b.Count(), 2) << Id;
    if (b.Count() != 2) return std::string();
    return std::to_string(std::lround(b.GetBlock(0)->LogicalHeight())) + "/" +
           std::to_string(std::lround(b.GetBlock(0)->Ascent())) + " " +
           std::to_string(std::lround(b.GetBlock(1)->LogicalHeight())) + "/" +
           std::to_string(std::lround(b.GetBlock(1)->Ascent()));
  };
  for (const char* id : {"t", "e", "n"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(edges(id), "26/17 26/17");
    Doc->CalcSize(120, 100);
    EXPECT_EQ(edges(id), "26/17 26/17");
    Doc->CalcSize(200, 100);
  }
  for (const char* id : {"t", "e", "n"}) E(id)->SetAttribute(u"style", u"font-size:30px");
  Restyle();
  Doc->CalcSize(200, 100);
  for (const char* id : {"t", "e", "n"}) EXPECT_EQ(edges(id), "38/25 38/25") << id;
}

}  // namespace


namespace {

// The document's scroll size takes the boxes inside plain inline boxes at
// their places: absolute ones by their insets or where they stand, inside a
// relative or a transformed inline box, an inline block or two inline boxes.
TEST_F(Layout, ScrollSizeReachesBoxesInsideInlineBoxes) {
  struct TCase {
    const char16_t* Body;
    Integer Width, Height;
  };
  const TCase cases[] = {
      {u"<p>aaaa <span style='position:relative;left:7px'>bb<b style='position:absolute;left:500px;top:900px;"
       u"width:10px;height:10px'></b></span></p>", 510, 920},
      {u"<p>aaaa <i><span>bb<b style='position:absolute;width:600px;height:10px'></b></span></i></p>", 635, 120},
      {u"<p>aaaa <span style='transform:translate(30px,40px)'>bb<b style='display:inline-block;width:400px;"
       u"height:300px'></b></span></p>", 430, 362},
      {u"<p>aaaa <i>b<span style='display:inline-block'>c<b style='position:absolute;left:350px;top:250px;"
       u"width:10px;height:10px'></b></span></i></p>", 360, 260},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Body));
    Lay(c.Body);
    EXPECT_EQ(Doc->DocumentWidth, c.Width);
    EXPECT_EQ(Doc->DocumentHeight, c.Height);
  }
}

}  // namespace
