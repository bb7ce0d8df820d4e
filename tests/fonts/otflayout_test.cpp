#include <gtest/gtest.h>

#include <array>

#include "core/core_init.h"
#include "core/numutils.h"
#include "draw/paths.h"
#include "fonts/fonts_init.h"
#include "fonts/otflayout.h"
#include "fonts/otflookups.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_layout.h"
#include "rtl/fileutils.h"
#include "tests/fonts/layouttestutil.h"

namespace {

class Shaping : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeCore();
    InitializeFonts();
  }
};

const Word a = TG(u'a'), b = TG(u'b'), c = TG(u'c'), d = TG(u'd'), f = TG(u'f'), i = TG(u'i'), l = TG(u'l'),
           A = TG(u'A'), V = TG(u'V'), T = TG(u'T'), acute = TG(u'\u0301'), beh = TG(u'\u0628');
constexpr Word kLig = 30, kAlt = 31, kInit = 32, kMedi = 33, kFina = 34, kOther = 35;

// ---- subtable builders ----------------------------------------------------------

TBytes SingleSub1(const std::vector<Word>& Covered, Integer Delta) {
  TBlob h;
  h.U16(1).U16(0).U16(Delta & 0xFFFF);
  return WithChildren(h, {{2, Coverage1(Covered)}});
}

TBytes SingleSub2(const std::vector<std::pair<Word, Word>>& Map) {
  TBlob h;
  h.U16(2).U16(0).U16(Integer(Map.size()));
  std::vector<Word> covered;
  for (auto [from, to] : Map) h.U16(to), covered.push_back(from);
  return WithChildren(h, {{2, Coverage1(covered)}});
}

TBytes AlternateSub(Word Glyph, const std::vector<Word>& Alternates) {
  TBlob set;
  set.U16(Integer(Alternates.size()));
  for (Word g : Alternates) set.U16(g);
  TBlob h;
  h.U16(1).U16(0).U16(1).U16(0);
  return WithChildren(h, {{2, Coverage1({Glyph})}, {6, set.B}});
}

// Ligatures that start with First: {ligature glyph, components after the first}.
TBytes LigatureSub(Word First, const std::vector<std::pair<Word, std::vector<Word>>>& Ligatures) {
  TBlob set;
  set.U16(Integer(Ligatures.size()));
  std::vector<size_t> at;
  for (size_t k = 0; k < Ligatures.size(); ++k) at.push_back(set.Pos()), set.U16(0);
  for (size_t k = 0; k < Ligatures.size(); ++k) {
    set.Put16(at[k], Integer(set.Pos()));
    set.U16(Ligatures[k].first).U16(Integer(Ligatures[k].second.size() + 1));
    for (Word g : Ligatures[k].second) set.U16(g);
  }
  TBlob h;
  h.U16(1).U16(0).U16(1).U16(0);
  return WithChildren(h, {{2, Coverage1({First})}, {6, set.B}});
}

struct TRecord {
  Word Sequence, Lookup;
};

TBytes ChainSub3(const std::vector<TBytes>& Back, const std::vector<TBytes>& Input,
                 const std::vector<TBytes>& Ahead, const std::vector<TRecord>& Records) {
  TBlob h;
  std::vector<std::pair<size_t, TBytes>> children;
  h.U16(3);
  for (const std::vector<TBytes>* list : {&Back, &Input, &Ahead}) {
    h.U16(Integer(list->size()));
    for (const TBytes& cov : *list) children.push_back({h.Pos(), cov}), h.U16(0);
  }
  h.U16(Integer(Records.size()));
  for (const TRecord& r : Records) h.U16(r.Sequence).U16(r.Lookup);
  return WithChildren(h, children);
}

// Format 1 with one rule for First: backtrack, input after the first, lookahead.
TBytes ChainSub1(Word First, const std::vector<Word>& Back, const std::vector<Word>& Input,
                 const std::vector<Word>& Ahead, const std::vector<TRecord>& Records) {
  TBlob rule;
  rule.U16(Integer(Back.size()));
  for (Word g : Back) rule.U16(g);
  rule.U16(Integer(Input.size() + 1));
  for (Word g : Input) rule.U16(g);
  rule.U16(Integer(Ahead.size()));
  for (Word g : Ahead) rule.U16(g);
  rule.U16(Integer(Records.size()));
  for (const TRecord& r : Records) rule.U16(r.Sequence).U16(r.Lookup);
  TBlob set;
  set.U16(1).U16(4).Bytes(rule.B);
  TBlob h;
  h.U16(1).U16(0).U16(1).U16(0);
  return WithChildren(h, {{2, Coverage1({First})}, {6, set.B}});
}

// Value records of format 0x0007 (x placement, y placement, x advance).
TBytes SinglePos1(const std::vector<Word>& Covered, std::array<Integer, 3> Value) {
  TBlob h;
  h.U16(1).U16(0).U16(7).U16(Value[0] & 0xFFFF).U16(Value[1] & 0xFFFF).U16(Value[2] & 0xFFFF);
  return WithChildren(h, {{2, Coverage1(Covered)}});
}

TBytes PairPos1(Word First, Word Second, std::array<Integer, 3> Value1, std::array<Integer, 3> Value2) {
  TBlob set;
  set.U16(1).U16(Second);
  for (Integer v : Value1) set.U16(v & 0xFFFF);
  for (Integer v : Value2) set.U16(v & 0xFFFF);
  TBlob h;
  h.U16(1).U16(0).U16(7).U16(7).U16(1).U16(0);
  return WithChildren(h, {{2, Coverage1({First})}, {10, set.B}});
}

// Class pairs with x advances: First (class 1, the only glyph covered) before
// Second (class 1 of the second class definition, format 2) gets Value; every
// other pair 0.
TBytes PairPos2(Word First, Word Second, Integer Value) {
  TBlob h;
  h.U16(2).U16(0).U16(4).U16(0).U16(0).U16(0).U16(2).U16(2);
  for (Integer v : {0, 0, 0, Value}) h.U16(v & 0xFFFF);
  TBlob def1, def2;
  def1.U16(1).U16(First).U16(1).U16(1);                   // format 1: one glyph of class 1
  def2.U16(2).U16(1).U16(Second).U16(Second).U16(1);      // format 2: one range of class 1
  return WithChildren(h, {{2, Coverage1({First})}, {8, def1.B}, {10, def2.B}});
}

TBytes Anchor(Integer X, Integer Y) {
  TBlob b;
  b.U16(1).U16(X & 0xFFFF).U16(Y & 0xFFFF);
  return b.B;
}

// One mark class: the mark's anchor and the base's anchor.
TBytes MarkToBase(Word Mark, std::array<Integer, 2> MarkAnchor, Word Base, std::array<Integer, 2> BaseAnchor) {
  TBlob marks;
  marks.U16(1).U16(0).U16(6).Bytes(Anchor(MarkAnchor[0], MarkAnchor[1]));
  TBlob bases;
  bases.U16(1).U16(4).Bytes(Anchor(BaseAnchor[0], BaseAnchor[1]));
  TBlob h;
  h.U16(1).U16(0).U16(0).U16(1).U16(0).U16(0);
  return WithChildren(h, {{2, Coverage1({Mark})}, {4, Coverage1({Base})}, {8, marks.B}, {10, bases.B}});
}

THtLayout Shaped(TOTFFont& Font, const String& Text, void (*Adjust)(THtLayout&) = nullptr) {
  THtLayout run;
  Font.Layout(Text, 1000, run);
  if (Adjust) Adjust(run);
  Font.Shape(run);
  return run;
}

// ---- tests ----------------------------------------------------------------------------

TEST_F(Shaping, LayoutFillsTheRunAndTellsWhetherEveryCharacterMapped) {
  auto font = TestFont({});
  THtLayout run;
  run.StylisticSets = 7;
  run.LetterSpacing = 3;
  EXPECT_TRUE(font->Layout(u"", 40, run));
  EXPECT_TRUE(run.Glyphs.empty());
  EXPECT_EQ(run.LetterSpacing, 0);
  EXPECT_EQ(run.StylisticSets, 0u);
  EXPECT_EQ(run.Flags, THtLayoutFlagSet({lfKern, lfGSUB, lfGPOS}));
  EXPECT_EQ(run.Features, DefaultFeatures());
  EXPECT_TRUE(run.Features.Contains(FeatureNumber(OTFTag("liga"))));
  EXPECT_FALSE(run.Features.Contains(ftInit));
  EXPECT_FALSE(run.Features.Contains(ftIsol));

  // An unmapped character is glyph 0; the rest is still filled and shaped.
  EXPECT_FALSE(font->Layout(u"a?b", 40, run));
  font->Shape(run);
  EXPECT_EQ(RunGlyphs(run), (std::vector<Word>{a, 0, b}));
  EXPECT_EQ(run.Glyphs[1].Char, u'?');
  EXPECT_EQ(run.Glyphs[2].Advance, 500 + 10 * b);
  EXPECT_FALSE(run.IsRightToLeft());

  // One right-to-left character makes the whole run right to left.
  EXPECT_TRUE(font->Layout(u"ab\u05D0", 40, run));
  EXPECT_TRUE(run.IsRightToLeft());
  run.SetRightToLeft(false);
  EXPECT_EQ(run.Flags, THtLayoutFlagSet({lfKern, lfGSUB, lfGPOS}));

  // Without a character map nothing maps and the glyphs stay zero.
  font->DeleteTable(OTFTag("cmap"));
  EXPECT_FALSE(font->Layout(u"ab", 40, run));
  ASSERT_EQ(run.Glyphs.size(), 2u);
  EXPECT_EQ(run.Glyphs[0].Char, 0u);
  EXPECT_EQ(run.Glyphs[0].GlyphIndex, 0);
}

TEST_F(Shaping, FeatureNumbersFollowTheTagList) {
  const struct {
    const char* Tag;
    Integer Number;
  } cases[] = {{"aalt", 0}, {"fina", 30}, {"init", 43}, {"isol", 44}, {"ital", 45},  {"ltra", 57},
               {"med2", 60}, {"medi", 61}, {"rtla", 89}, {"c2pc", 20}, {"zero", 118}, {"xyzw", 119}};
  for (const auto& k : cases)
    EXPECT_EQ(FeatureNumber(OTFTag({k.Tag[0], k.Tag[1], k.Tag[2], k.Tag[3], 0})), k.Number) << k.Tag;
}

TEST_F(Shaping, SubstitutionsApplyPerGlyphInFeatureOrder) {
  // liga: f f i and f i ligatures, the longer first; the f i one also names a
  // ligature whose components run past the end.
  const TBytes gsub = LayoutTable(
      {{"latn", {0, 1, 2}}}, {{"liga", {0}}, {"salt", {1}}, {"calt", {2, 3}}},
      {{4, {LigatureSub(f, {{kLig, {f, i}}, {kLig + 1, {i, i, i}}, {kLig + 2, {i}}})}},
       {3, {AlternateSub(a, {kAlt, kAlt + 1})}},
       {1, {SingleSub1({b}, 2)}},
       {1, {SingleSub2({{d, kOther}})}}});
  auto font = TestFont({{"GSUB", gsub}});
  const struct {
    const char16_t* Text;
    std::vector<Word> Glyphs;
  } cases[] = {
      {u"ffi", {kLig}},           // one glyph
      {u"fi", {kLig + 2}},        // fi i i runs past the end: the next ligature is tried
      {u"fffi", {f, kLig}},       // the walk moves on from the first f
      // salt is not a default feature; b + 2 is d, which the later lookup sees
      {u"abd", {a, kOther, kOther}},
  };
  for (const auto& k : cases) EXPECT_EQ(RunGlyphs(Shaped(*font, k.Text)), k.Glyphs) << String(k.Text).size();

  const THtLayout run = Shaped(*font, u"xffi");
  ASSERT_EQ(run.Glyphs.size(), 2u);
  EXPECT_EQ(run.Glyphs[1].Char, u'f');
  EXPECT_EQ(run.Glyphs[1].Advance, 500 + 10 * kLig);

  // A long run of ligatures keeps every glyph in its order.
  String text;
  for (int k = 0; k < 5000; ++k) text += u"ffiab";
  const THtLayout longRun = Shaped(*font, text);
  ASSERT_EQ(longRun.Glyphs.size(), 15000u);
  for (size_t k = 0; k < 15000; k += 3) {
    ASSERT_EQ(longRun.Glyphs[k].GlyphIndex, kLig) << k;
    ASSERT_EQ(longRun.Glyphs[k + 1].Char, u'a') << k;
    ASSERT_EQ(longRun.Glyphs[k + 2].Char, u'b') << k;
  }

  // Features outside the default set apply once added; nothing without GSUB.
  const THtLayout alt = Shaped(*font, u"a", [](THtLayout& r) { r.Features.Include(FeatureNumber(OTFTag("salt"))); });
  EXPECT_EQ(RunGlyphs(alt), std::vector<Word>{kAlt});
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"ffi", [](THtLayout& r) { r.Flags.Exclude(lfGSUB); })),
            (std::vector<Word>{f, f, i}));
}

TEST_F(Shaping, FeaturesEnabledByRunSettings) {
  // One single substitution per feature, each turning a different letter into
  // the glyph after the spare ones.
  const TBytes gsub =
      LayoutTable({{"latn", {0, 1, 2, 3, 4}}, {"hebr", {2, 3}}},
                  {{"ss03", {0}}, {"ss20", {1}}, {"ital", {2}}, {"ltra", {3}}, {"rtla", {4}}},
                  {{1, {SingleSub2({{a, kOther}})}},
                   {1, {SingleSub2({{b, kOther}})}},
                   {1, {SingleSub2({{c, kOther}, {TG(u'\u05D0'), kOther}})}},
                   {1, {SingleSub2({{d, kOther}})}},
                   {1, {SingleSub2({{l, kOther}, {TG(u'\u05D0'), kLig}})}}});
  auto font = TestFont({{"GSUB", gsub}});
  const Word alef = TG(u'\u05D0');
  const struct {
    const char* Name;
    Cardinal StylisticSets;
    bool Italic;
    std::vector<Word> Latin;  // of "abcdl"
  } cases[] = {
      {"defaults", 0, false, {a, b, c, kOther, l}},
      {"ss03 is bit 2", 1u << 2, false, {kOther, b, c, kOther, l}},
      {"ss20 is bit 19", 1u << 19, false, {a, kOther, c, kOther, l}},
      {"ital needs loItalic", 0, true, {a, b, kOther, kOther, l}},
  };
  for (const auto& k : cases) {
    THtLayout run;
    font->Layout(u"abcdl", 1000, run);
    run.StylisticSets = k.StylisticSets;
    if (k.Italic) run.Options.Include(loItalic);
    font->Shape(run);
    EXPECT_EQ(RunGlyphs(run), k.Latin) << k.Name;
  }
  // A right-to-left run takes rtla, not ltra (the Hebrew script lists only ital
  // and ltra, so its letter stays).
  const THtLayout rtl = Shaped(*font, u"dl\u05D0");
  EXPECT_EQ(RunGlyphs(rtl), (std::vector<Word>{d, kOther, alef}));
}

TEST_F(Shaping, RightToLeftRunsMirrorTheirMirroredCharacters) {
  // rtlm gives "(" and the radical (which has no mirror character) forms of
  // their own; ")" takes the glyph of "(", and "[" stays, as "]" is not mapped.
  const Word open = TG(u'('), close = TG(u')'), bracket = TG(u'['), root = TG(u'\u221A'), alef = TG(u'\u05D0');
  const TBytes gsub = LayoutTable({{"hebr", {0}}}, {{"rtlm", {0}}}, {{1, {SingleSub2({{open, kAlt}, {root, kOther}})}}});
  auto font = TestFont({{"GSUB", gsub}});
  auto noGSUB = [](THtLayout& run) { run.Flags.Exclude(lfGSUB); };
  auto rightToLeft = [](THtLayout& run) { run.SetRightToLeft(true); };
  const struct {
    const char* Name;
    String Text;
    void (*Adjust)(THtLayout&);
    std::vector<Word> Glyphs;
  } cases[] = {
      {"rtlm first, else the mirror", u"(\u05D0)", nullptr, {kAlt, alef, open}},
      {"without GSUB only mirror characters", u"(\u05D0)", noGSUB, {close, alef, open}},
      {"left to right stays", u"(a)", nullptr, {open, a, close}},
      {"a Latin run made right to left: no rtlm in latn", u"(a)", rightToLeft, {close, a, open}},
      {"a mirror the font lacks", u"[\u05D0", nullptr, {bracket, alef}},
      {"a mirrored form only rtlm has", u"\u221A\u05D0", nullptr, {kOther, alef}},
      {"which stays without GSUB", u"\u221A\u05D0", noGSUB, {root, alef}},
  };
  for (const auto& k : cases) EXPECT_EQ(RunGlyphs(Shaped(*font, k.Text, k.Adjust)), k.Glyphs) << k.Name;
}

TEST_F(Shaping, JoiningFormsFollowTheNeighbours) {
  // init, medi and fina of beh; the space does not join.
  const TBytes gsub = LayoutTable({{"arab", {0, 1, 2}}}, {{"init", {0}}, {"medi", {1}}, {"fina", {2}}},
                                  {{1, {SingleSub2({{beh, kInit}})}},
                                   {1, {SingleSub2({{beh, kMedi}})}},
                                   {1, {SingleSub2({{beh, kFina}})}}});
  auto font = TestFont({{"GSUB", gsub}});
  auto withInit = [](THtLayout& r) { r.Features.Include(ftInit); };
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"\u0628\u0628\u0628")), (std::vector<Word>{beh, kMedi, kFina}));
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"\u0628\u0628\u0628", withInit)), (std::vector<Word>{kInit, kMedi, kFina}));
  // A lone letter joins nothing: no initial form for it.
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"\u0628 \u0628\u0628", withInit)),
            (std::vector<Word>{beh, TG(u' '), kInit, kFina}));
}

TEST_F(Shaping, RightJoiningLettersEndTheGroupBeforeThem) {
  // An alef joins the letter before it only: the beh after it starts a new group.
  const TBytes gsub = LayoutTable({{"arab", {0, 1, 2}}}, {{"init", {0}}, {"medi", {1}}, {"fina", {2}}},
                                  {{1, {SingleSub2({{beh, kInit}})}},
                                   {1, {SingleSub2({{beh, kMedi}, {TG(u'\u0627'), kOther}})}},
                                   {1, {SingleSub2({{beh, kFina}, {TG(u'\u0627'), kAlt}})}}});
  auto font = TestFont({{"GSUB", gsub}});
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"\u0628\u0627\u0628\u0628", [](THtLayout& r) { r.Features.Include(ftInit); })),
            (std::vector<Word>{kInit, kAlt, kInit, kFina}));
}

TEST_F(Shaping, ChainedContextsApplyTheirRecords) {
  // Lookup 0 (chained, format 3): a b c with backtrack x and lookahead y changes
  // b through lookup 2. Lookup 1 (format 1): l then i changes i through lookup 2.
  const TBytes gsub = LayoutTable(
      {{"latn", {0}}}, {{"calt", {0, 1}}},
      {{6, {ChainSub3({Coverage1({TG(u'x')})}, {Coverage1({a}), Coverage1({b})}, {Coverage1({TG(u'y')})},
                      {{1, 2}})}},
       {6, {ChainSub1(l, {a}, {i}, {}, {{1, 2}}), ChainSub3({}, {Coverage1({d}), Coverage1({f})}, {}, {{1, 3}})}},
       {1, {SingleSub2({{b, kOther}, {i, kOther}})}},
       {4, {LigatureSub(f, {{kLig, {i}}})}}});
  auto font = TestFont({{"GSUB", gsub}});
  const Word x = TG(u'x'), y = TG(u'y');
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"xaby")), (std::vector<Word>{x, a, kOther, y}));
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"xabx")), (std::vector<Word>{x, a, b, x}));  // lookahead fails
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"aby")), (std::vector<Word>{a, b, y}));      // no backtrack
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"xab")), (std::vector<Word>{x, a, b}));      // lookahead past the end
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"ali")), (std::vector<Word>{a, l, kOther}));
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"li")), (std::vector<Word>{l, i}));
  // A ligature formed after the glyph being worked on (d, then f i).
  const THtLayout dfi = Shaped(*font, u"adfia");
  EXPECT_EQ(RunGlyphs(dfi), (std::vector<Word>{a, d, kLig, a}));
  EXPECT_EQ(dfi.Glyphs[2].Char, u'f');
  EXPECT_EQ(dfi.Glyphs[3].Char, u'a');
}

TEST_F(Shaping, ChainsThatNameThemselvesStop) {
  // Lookup 0 applies itself eight times at the same place before lookup 1: a
  // fan-out of 8 to the 16th level unless the nesting is bounded.
  std::vector<TRecord> records(8, TRecord{0, 0});
  records.push_back({0, 1});
  const TBytes gsub = LayoutTable({{"latn", {0}}}, {{"calt", {0}}},
                                  {{6, {ChainSub3({}, {Coverage1({a})}, {}, records)}}, {1, {SingleSub1({a}, 1)}}});
  auto font = TestFont({{"GSUB", gsub}});
  const THtLayout run = Shaped(*font, u"ab");
  EXPECT_LE(run.Glyphs[0].GlyphIndex, a + 1);
  EXPECT_EQ(run.Glyphs[1].GlyphIndex, b);
}

TEST_F(Shaping, ARecordNamingAMissingLookupRaisesTheListsError) {
  const TBytes gsub = LayoutTable({{"latn", {0}}}, {{"calt", {0, 1}}},
                                  {{1, {SingleSub1({a}, 1)}}, {6, {ChainSub3({}, {Coverage1({b})}, {}, {{0, 9}})}}});
  auto font = TestFont({{"GSUB", gsub}});
  THtLayout run;
  font->Layout(u"ab", 1000, run);
  EXPECT_THROW(font->Shape(run), EListError);
  ASSERT_EQ(run.Glyphs.size(), 2u);
  EXPECT_EQ(run.Glyphs[0].GlyphIndex, a + 1);  // what came before stays
  EXPECT_EQ(run.Glyphs[1].GlyphIndex, b);
}

TEST_F(Shaping, PositioningAdjustsOffsetsAndAdvances) {
  const TBytes gpos =
      LayoutTable({{"latn", {0}}}, {{"kern", {0, 1, 2, 3}}},
                  {{1, {SinglePos1({c}, {0, 0, 50})}},
                   {2, {PairPos1(A, V, {0, 0, -80}, {0, 0, 0})}},
                   {2, {PairPos2(T, V, -60)}},
                   {2, {PairPos1(a, b, {5, 30, 0}, {0, -40, 7})}}});
  auto font = TestFont({{"GPOS", gpos}});
  const Integer adv = 500;
  const THtLayout cc = Shaped(*font, u"cc");
  EXPECT_EQ(cc.Glyphs[0].Advance, adv + 10 * c + 50);
  EXPECT_EQ(cc.Glyphs[1].Advance, adv + 10 * c + 50);
  const THtLayout av = Shaped(*font, u"AVA");
  EXPECT_EQ(av.Glyphs[0].Advance, adv + 10 * A - 80);
  EXPECT_EQ(av.Glyphs[1].Advance, adv + 10 * V);
  EXPECT_EQ(av.Glyphs[0].XOffset, 0);
  // Class pairs: T's class before V's, and before a glyph of class 0.
  const THtLayout tv = Shaped(*font, u"TVTA");
  EXPECT_EQ(tv.Glyphs[0].Advance, adv + 10 * T - 60);
  EXPECT_EQ(tv.Glyphs[2].Advance, adv + 10 * T);
  // Placements: x to XOffset; y placements point up, YOffset down.
  const THtLayout ab = Shaped(*font, u"ab");
  EXPECT_EQ(ab.Glyphs[0].XOffset, 5);
  EXPECT_EQ(ab.Glyphs[0].YOffset, -30);
  EXPECT_EQ(ab.Glyphs[1].YOffset, 40);
  EXPECT_EQ(ab.Glyphs[1].XOffset, 0);
  EXPECT_EQ(ab.Glyphs[1].Advance, adv + 10 * b + 7);
  EXPECT_EQ(ab.Glyphs[0].Advance, adv + 10 * a);
}

TEST_F(Shaping, EachLookupPositionsAGlyphOnce) {
  // Lookup 0 kerns A V by its first subtable (its second is not tried), lookup 1
  // adds its own adjustment, and lookup 0, listed by a second feature too,
  // applies once.
  const TBytes gpos = LayoutTable(
      {{"latn", {0, 1}}}, {{"kern", {0, 1}}, {"dist", {0}}},
      {{2, {PairPos1(A, V, {0, 0, -80}, {0, 0, 0}), PairPos1(A, V, {0, 0, -999}, {0, 0, 0})}},
       {2, {PairPos1(A, V, {0, 0, -30}, {0, 0, 0})}}});
  auto font = TestFont({{"GPOS", gpos}});
  const THtLayout av = Shaped(*font, u"AV");
  EXPECT_EQ(av.Glyphs[0].Advance, 500 + 10 * A - 80 - 30);
  EXPECT_EQ(av.Glyphs[1].Advance, 500 + 10 * V);
}

TEST_F(Shaping, MarksLandOnTheirBaseWithoutMovingTheRest) {
  const TBytes gpos = LayoutTable({{"latn", {0}}, {"hebr", {0}}}, {{"mark", {0}}},
                                  {{4, {MarkToBase(acute, {-150, 500}, a, {250, 700})}}});
  auto font = TestFont({{"GPOS", gpos}});
  const Word alef = TG(u'\u05D0');
  const Integer advA = 500 + 10 * a, advMark = 500 + 10 * acute;

  // Where GetPath draws each glyph, in font units (size 1000, 1000 units per em).
  // Every glyph is a square whose outline starts at the glyph's origin.
  auto placed = [](const THtLayout& run) {
    std::vector<std::pair<double, double>> at;
    THtCustomPath path;
    run.GetPath(path);
    for (const THtPathRec& r : path.Recs)
      if (r.Kind == prMoveTo) at.push_back({r.Points[0].X, r.Points[0].Y});
    return at;
  };

  // Left to right: the mark's anchor (-150, 500) lands on the base's (250, 700);
  // the b after it stays where it was without the mark being moved.
  THtLayout ltr = Shaped(*font, u"a\u0301b");
  auto at = placed(ltr);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_DOUBLE_EQ(at[1].first - at[0].first, 250 - -150);
  EXPECT_DOUBLE_EQ(at[0].second - at[1].second, 700 - 500);  // y grows downwards in the path
  EXPECT_DOUBLE_EQ(at[2].first, advA + advMark);
  EXPECT_FLOAT_EQ(ltr.Width(), Single(advA + advMark + 500 + 10 * b));
  // A second mark after the first is not placed by this lookup.
  const THtLayout two = Shaped(*font, u"a\u0301\u0301");
  EXPECT_EQ(two.Glyphs[2].XOffset, 0);
  EXPECT_EQ(two.Glyphs[2].YOffset, 0);

  // Right to left (a Hebrew letter in the run): the same landing, and the glyph
  // after the mark keeps its place.
  THtLayout rtl = Shaped(*font, u"a\u0301b\u05D0");
  ASSERT_TRUE(rtl.IsRightToLeft());
  at = placed(rtl);
  ASSERT_EQ(at.size(), 4u);
  EXPECT_DOUBLE_EQ(at[1].first - at[0].first, 250 - -150);
  const Integer advB = 500 + 10 * b, advAlef = 500 + 10 * alef;
  EXPECT_DOUBLE_EQ(at[2].first, advAlef);
  EXPECT_DOUBLE_EQ(at[3].first, 0);
  EXPECT_DOUBLE_EQ(at[0].first, advAlef + advB + advMark);
}

TEST_F(Shaping, KernAssignsTheFirstSubtablesPair) {
  // The second subtable is skipped for its coverage bits, the third only gives
  // pairs the first lacks.
  const TBytes kern = KernTable({KernSubtable({{A, V, -100}, {f, i, -5}}), KernSubtable({{V, A, -70}}, 0x0011),
                                 KernSubtable({{A, V, -999}, {V, A, -60}, {kLig, a, -25}, {i, a, -33}})});
  const TBytes gsub = LayoutTable({{"latn", {0}}}, {{"liga", {0}}}, {{4, {LigatureSub(f, {{kLig, {i}}})}}});
  auto font = TestFont({{"kern", kern}, {"GSUB", gsub}});
  const THtLayout ava = Shaped(*font, u"AVA");
  EXPECT_EQ(ava.Glyphs[1].XOffset, -100);
  EXPECT_EQ(ava.Glyphs[2].XOffset, -60);
  // The ligature is kerned as itself, not as its last component.
  const THtLayout fia = Shaped(*font, u"fia");
  ASSERT_EQ(fia.Glyphs.size(), 2u);
  EXPECT_EQ(fia.Glyphs[1].XOffset, -25);
}

TEST_F(Shaping, KerningComesFromGPOSWhenItKernsTheRunsScript) {
  // The pair A V is kerned in both tables: -100 in kern, -80 in GPOS. Where GPOS
  // has a kern feature for the run's script (or, lacking the script, for DFLT)
  // the kern table is left out; otherwise both apply.
  const TBytes kern = KernTable({KernSubtable({{A, V, -100}})});
  const TBytes pair = PairPos1(A, V, {0, 0, -80}, {0, 0, 0});
  const struct {
    const char* Name;
    TBytes GPOS;
    THtLayoutFlagSet Flags;
    Integer XOffset, Advance;
  } cases[] = {
      {"kern for latn", LayoutTable({{"latn", {0}}}, {{"kern", {0}}}, {{2, {pair}}}), {lfKern, lfGPOS}, 0, -80},
      {"kern for DFLT only", LayoutTable({{"DFLT", {0}}}, {{"kern", {0}}}, {{2, {pair}}}), {lfKern, lfGPOS}, 0, 0},
      {"latn without kern, DFLT with it",
       LayoutTable({{"DFLT", {0}}, {"latn", {1}}}, {{"kern", {0}}, {"dist", {0}}}, {{2, {pair}}}),
       {lfKern, lfGPOS}, -100, -80},
      {"kern for cyrl only", LayoutTable({{"cyrl", {0}}, {"latn", {1}}}, {{"kern", {0}}, {"dist", {0}}}, {{2, {pair}}}),
       {lfKern, lfGPOS}, -100, -80},
      {"GPOS off", LayoutTable({{"latn", {0}}}, {{"kern", {0}}}, {{2, {pair}}}), {lfKern}, -100, 0},
      {"kern table off", LayoutTable({{"latn", {0}}}, {{"kern", {0}}}, {{2, {pair}}}), {lfGPOS}, 0, -80},
      {"both off", LayoutTable({{"latn", {0}}}, {{"kern", {0}}}, {{2, {pair}}}), {}, 0, 0},
  };
  for (const auto& k : cases) {
    auto font = TestFont({{"kern", kern}, {"GPOS", k.GPOS}});
    // A leading space belongs to every script: the run's script is the A's.
    for (const String& text : {String(u"AV"), String(u" AV")}) {
      THtLayout run;
      font->Layout(text, 1000, run);
      run.Flags = k.Flags;
      font->Shape(run);
      const size_t at = text.size() - 2;
      EXPECT_EQ(run.Glyphs[at + 1].XOffset, k.XOffset) << k.Name;
      EXPECT_EQ(run.Glyphs[at].Advance, 500 + 10 * A + k.Advance) << k.Name;
    }
  }
}

TEST_F(Shaping, CoverageIndexesAndFormats) {
  TCoverageTable ranges;
  TBytes bytes = Coverage2({{10, 12}, {20, 21}, {15, 30} /* overlaps: dropped */, {40, 40}});
  TOTFReader R(bytes);
  ranges.LoadFromStream(R);
  const std::pair<Word, Integer> cases[] = {{10, 0}, {12, 2}, {20, 3}, {21, 4}, {40, 5}, {13, -1}, {9, -1}, {30, -1}};
  for (auto [glyph, index] : cases) EXPECT_EQ(ranges.IndexOf(glyph), index) << glyph;
  EXPECT_EQ(ranges.GlyphCount, 6);

  TCoverageTable list;
  bytes = Coverage1({3, 7, 64 + 7});
  R = TOTFReader(bytes);
  list.LoadFromStream(R);
  EXPECT_EQ(list.IndexOf(7), 1);
  EXPECT_EQ(list.IndexOf(64 + 7), 2);
  EXPECT_EQ(list.IndexOf(64 + 3), -1);

  bytes = BE({{2, 3}, {2, 0}});
  R = TOTFReader(bytes);
  TCoverageTable bad;
  try {
    bad.LoadFromStream(R);
    FAIL();
  } catch (const EHtFontException& e) {
    EXPECT_EQ(e.Message(), u"Incorrect coverate format 3");
  }
  // Both load errors make the font's load fail.
  TBlob single;
  single.U16(3).U16(0).U16(0);
  EXPECT_THROW(TestFont({{"GPOS", LayoutTable({}, {}, {{1, {single.B}}})}}), EHtFontException);
  TBytes gsub = LayoutTable({}, {}, {{1, {WithChildren(TBlob().U16(1).U16(0).U16(1), {{2, bytes}})}}});
  EXPECT_THROW(TestFont({{"GSUB", gsub}}), EHtFontException);
}

TEST_F(Shaping, RunMeasuresAndDraws) {
  auto font = TestFont({});
  THtLayout run = Shaped(*font, u"ab");
  run.Size = 40;
  const double scale = 40.0 / 1000;
  const Integer advA = 500 + 10 * a, advB = 500 + 10 * b;
  EXPECT_FLOAT_EQ(run.Width(), Single(scale * (advA + advB)));
  run.LetterSpacing = 2;
  EXPECT_FLOAT_EQ(run.Width(), Single(scale * (advA + advB) + 2));
  run.LetterSpacing = 0;
  EXPECT_FLOAT_EQ(run.Ascent(), Single(800 * scale));
  EXPECT_FLOAT_EQ(run.Descent(), Single(-200 * scale));

  // Drawn glyphs: the square's corner at (x, ascender) in output units; a
  // positive YOffset draws lower; the first glyph of a right-to-left run is rightmost.
  auto corners = [](const THtLayout& r) {
    THtCustomPath path;
    r.GetPath(path);
    EXPECT_TRUE(path.FillModeWinding());
    std::vector<TPointF> out;
    for (const THtPathRec& rec : path.Recs)
      if (rec.Kind == prMoveTo) out.push_back(rec.Points[0]);
    return out;
  };
  run.Glyphs[1].YOffset = 100;
  auto at = corners(run);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_FLOAT_EQ(at[0].X, 0);
  EXPECT_FLOAT_EQ(at[1].X, Single(advA * scale));
  EXPECT_FLOAT_EQ(at[1].Y - at[0].Y, Single(100 * scale));
  run.SetRightToLeft(true);
  at = corners(run);
  EXPECT_FLOAT_EQ(at[0].X, Single(advB * scale));
  EXPECT_NEAR(at[1].X, 0, 1e-4);

  // Glyphs the glyph table lacks draw nothing, and so does a font without one.
  run.Glyphs[0].GlyphIndex = 9999;
  EXPECT_EQ(corners(run).size(), 1u);
  font->DeleteTable(OTFTag("glyf"));
  EXPECT_TRUE(corners(run).empty());
}

TEST_F(Shaping, SVGOfARun) {
  auto font = TestFont({});
  THtLayout spaces = Shaped(*font, u"  ");
  spaces.Size = 40;
  font->Glyf->Glyphs[TG(u' ')] = TOTFGlyph();  // a glyph without outline
  const String w = FloatToStrDot(40.0 / 1000 * 2 * (500 + 10 * TG(u' ')), 2);
  EXPECT_EQ(spaces.AsSVG(u"", u""), u"<svg width=\"" + w + u"\" height=\"40\" ><path fill-rule=\"nonzero\"  d=\"\"/></svg>");

  THtLayout run = Shaped(*font, u"a");
  run.Size = 10;
  THtCustomPath path;
  run.GetPath(path);
  EXPECT_EQ(run.AsSVG(u"class=\"k\"", u"fill=\"red\""),
            u"<svg width=\"5.1\" height=\"10\" class=\"k\"><path fill-rule=\"nonzero\" fill=\"red\" d=\"" +
                path.AsString() + u"\"/></svg>");
}

TEST_F(Shaping, ConversionOnlyKeepsTheBytesAndSavesThemUnchanged) {
  const TBytes gsub = LayoutTable({{"latn", {0}}}, {{"liga", {0}}}, {{4, {LigatureSub(f, {{kLig, {i}}})}}});
  const TBytes kern = KernTable({KernSubtable({{A, V, -100}})});
  const TBytes gpos = LayoutTable({{"latn", {0}}}, {{"kern", {0}}}, {{2, {PairPos1(A, V, {0, 0, -80}, {0, 0, 0})}}});
  const TBytes file = TestFontBytes({{"GSUB", gsub}, {"GPOS", gpos}, {"kern", kern}});
  for (bool conversion : {false, true}) {
    TOTFFont font;
    font.ConversionOnly = conversion;
    font.LoadFromBytes(file);
    EXPECT_EQ(font.GSUB->LookupCount(), conversion ? 0 : 1);
    EXPECT_EQ(font.Kern->Subtables.size(), conversion ? 0u : 1u);
    const TBytes saved = SaveSfnt(font);
    EXPECT_EQ(TableBytes(saved, "GSUB"), gsub);
    EXPECT_EQ(TableBytes(saved, "GPOS"), gpos);
    EXPECT_EQ(TableBytes(saved, "kern"), kern);
  }
}

TEST_F(Shaping, DamagedTablesAreNoMatchNeverAFault) {
  const TBytes gsub = LayoutTable(
      {{"latn", {0, 1, 7}}}, {{"liga", {0, 5}}, {"calt", {1, 2}}},
      {{4, {LigatureSub(f, {{kLig, {i}}})}},
       {6, {ChainSub3({}, {Coverage1({a}), Coverage1({b})}, {}, {{0, 0}, {1, 3}, {5, 3}})}},
       {6, {ChainSub1(l, {}, {}, {}, {{0, 3}})}},
       {1, {SingleSub2({{b, kOther}})}}});
  const TBytes gpos = LayoutTable({{"latn", {0}}}, {{"kern", {0}}},
                                  {{2, {PairPos1(A, V, {0, 0, -80}, {0, 0, 0})}},
                                   {4, {MarkToBase(acute, {0, 0}, a, {10, 10})}}});
  const TBytes kern = KernTable({KernSubtable({{A, V, -100}, {V, A, -50}})});
  // Every truncation of each table, and every byte of it replaced by 0xFF.
  for (const char* tag : {"GSUB", "GPOS", "kern"}) {
    const TBytes& table = std::string(tag) == "GSUB" ? gsub : std::string(tag) == "GPOS" ? gpos : kern;
    std::vector<TBytes> variants;
    for (size_t n = 0; n < table.size(); ++n) variants.emplace_back(table.begin(), table.begin() + n);
    for (size_t k = 0; k < table.size(); ++k) {
      TBytes v = table;
      v[k] = 0xFF;
      variants.push_back(v);
    }
    for (const TBytes& v : variants) {
      try {
        auto font = TestFont({{tag, v}});
        for (const char16_t* text : {u"ffi", u"ab", u"la", u"AVA", u"a\u0301", u""}) {
          THtLayout run;
          font->Layout(text, 40, run);
          font->Shape(run);
          run.AsSVG(u"", u"");
        }
      } catch (const Exception&) {  // damaged-font errors and the list's index error
      }
    }
  }
  // The substitution record at sequence 5 lies past the two-glyph run: no match,
  // and "ab" still gets lookup 3 through the record at 1.
  auto font = TestFont({{"GSUB", gsub}});
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"ab")), (std::vector<Word>{a, kOther}));
  // Feature index 7 and lookup index 5 lie beyond their lists and are skipped.
  EXPECT_EQ(RunGlyphs(Shaped(*font, u"fi")), std::vector<Word>{kLig});
}

TEST_F(Shaping, HostileOffsetsCannotMultiplyTheLoad) {
  // 20,000 subtable offsets that all point at one subtable with a coverage of
  // 2,000 glyphs: read each time, 40 million glyph indexes.
  const Integer n = 20000;
  std::vector<Word> covered(2000);
  for (Integer k = 0; k < 2000; ++k) covered[k] = Word(k);
  TBlob lookups;
  lookups.U16(1).U16(4);
  lookups.U16(1).U16(0).U16(n);
  for (Integer k = 0; k < n; ++k) lookups.U16(6 + 2 * n);
  lookups.Bytes(WithChildren(TBlob().U16(1).U16(0).U16(1), {{2, Coverage1(covered)}}));
  TBlob t;
  t.U16(1).U16(0).U16(10).U16(10).U16(12).U16(0).Bytes(lookups.B);
  auto font = TestFont({{"GSUB", t.B}});
  const TLookupTable& lookup = *font->GSUB->Lookup(0);
  Integer read = 0;
  for (Integer k = 0; k < lookup.SubtableCount(); ++k)
    read += static_cast<TSingleSubLookupTable*>(lookup.Subtable(k))->Coverage.IndexOf(5) >= 0;
  EXPECT_GT(read, 0);
  EXPECT_LT(read, n / 10);

  // A kern table whose subtable says it is 0 bytes long is read once.
  TBytes kern = KernTable({KernSubtable({{A, V, -100}}), KernSubtable({{A, V, -100}})});
  kern[2] = 0xFF, kern[3] = 0xFF;  // 65535 subtables
  kern[4 + 2] = 0, kern[4 + 3] = 0;
  auto kerned = TestFont({{"kern", kern}});
  EXPECT_EQ(kerned->Kern->Subtables.size(), 1u);
  EXPECT_EQ(Shaped(*kerned, u"AV").Glyphs[1].XOffset, -100);
}

}  // namespace

// Fonts may leave a list out with a zero offset (these ship a GSUB without lookups):
// the font loads and shapes.
TEST_F(Shaping, ZeroOffsetsAreListsLeftOut) {
  for (const char* name : {"NotoSansGlagolitic-Regular.ttf", "NotoSansMongolian-Regular.ttf"}) {
    const std::string path = std::string("/usr/share/fonts/truetype/noto/") + name;
    if (!FileExists(UTF8ToString(path))) GTEST_SKIP() << path << " is not installed";
    TOTFFont font;
    ASSERT_NO_THROW(font.LoadFromFile(UTF8ToString(path))) << name;
    THtLayout run;
    font.Layout(u"\u2C00\u1820 a", 40, run);
    EXPECT_NO_THROW(font.Shape(run)) << name;
  }
}
