/*
 * Builds OfficeArt records byte by byte, loads them into a TOfficeArtShape and checks the fields
 * that come out. The loading tests wrap a record body in a shape container and pass it through
 * LoadShape; the others fill a shape by hand and test one calculation, such as group mapping,
 * colour references or text insets. A small owner object answers the lookups that a shape cannot
 * settle from its own records. The expected values pin units, rounding and fallbacks.
 */
#include <gtest/gtest.h>

#include "officearttest.h"
#include "shapes/officeartshape.h"

namespace {

// Answers texts by id and scheme colours by index.
class TOArtTestOwner : public TOfficeObject {
 public:
  // The scheme index arrives in the top byte: for scheme colour 2 this returns 0x00112235, which
  // ResolveColor turns into 0x00352211 by swapping red and blue.
  Integer GetColor(Integer Index) override { return Integer(0x00112233u + Cardinal(Index >> 24)); }
  // Only id 7 has a text; other ids get an empty one without runs.
  TOfficeText GetOfficeText(Integer Index) override {
    TOfficeText t;
    if (Index == 7) {
      t.Text = u"Seven";
      TOfficeTextRun run;
      run.Start = 1;
      run.Length = 5;
      t.CharacterRuns.push_back(run);
    }
    return t;
  }
};

TBytes OArtShapeContainer(const TBytes& ABody) {
  TOArtWriter w;
  w.Rec(0xF, 0, 0xF004, ABody);
  return w.B;
}

// The header has to be read first: LoadFromStream starts at the container's body and takes the
// stream position where that body ends, not its length.
std::unique_ptr<TOfficeArtShape> LoadShape(const TBytes& AContainer, TOfficeObject* AOwner) {
  TBytesStream s(AContainer);
  TOfficeArtRecordHeader h;
  EXPECT_TRUE(ReadOfficeArtHeader(&s, h));
  auto shape = std::make_unique<TOfficeArtShape>(AOwner, false);
  shape->LoadFromStream(&s, Integer(s.Position() + h.RecLen));
  return shape;
}

// Keeps the order of the list and any repeated ids, which the "first one wins" check relies on.
// The entries carry no complex data.
TOfficeArtProperties Props(std::initializer_list<std::pair<Word, Cardinal>> AList) {
  TOfficeArtProperties p;
  for (const auto& [id, v] : AList) p.push_back({id, Integer(v), {}});
  return p;
}

}  // namespace

TEST(OfficeArtShape, LoadsRecordsAndAnchors) {
  TOArtTestOwner owner;
  TOArtWriter body;
  // The instance, 202, becomes the shape type. The body holds the shape id and then the flag bits,
  // here with the horizontal flip and background bits set and the vertical flip bit clear.
  body.Rec(2, 202, 0xF00A, TOArtWriter().U32(1025).U32(0xE00 | 0x40).B);
  body.Raw(OArtPropertyTable(0xF00B, {{0x0181, 0x0000FF, {}}, {0x0080, 7, {}}}));
  // The short anchor runs top, left, right, bottom in units of a sixth of a pixel: 1152 / 6 = 192
  // is the top and 576 / 6 = 96 the left.
  body.Rec(0, 0, 0xF010, TOArtWriter().U16(1152).U16(576).U16(1728).U16(2304).B);
  TOArtWriter textbox;
  // TextType comes out as 5, so the bits above the low byte of 0x105 must not reach it.
  textbox.Rec(0, 0, 3999, TOArtWriter().U32(0x105).B);
  // Pairs of a character count and a level: three characters at level 0, then four at level 2.
  // Positions count from 1, so 4 to 7 have level 2, while 0 and 8 lie outside and give 0.
  textbox.Rec(0, 0, 4002, TOArtWriter().U32(3).U16(0).U32(4).U16(2).B);
  body.Rec(0xF, 0, 0xF00D, textbox.B);
  TOArtWriter client;
  client.Rec(0, 0, 3009, TOArtWriter().U32(77).B);
  body.Rec(0xF, 0, 0xF011, client.B);
  body.Rec(0, 0, 0xF123, TOArtWriter().U32(5).B);  // unknown: skipped
  auto s = LoadShape(OArtShapeContainer(body.B), &owner);
  EXPECT_EQ(s->ShapeId, 1025);
  EXPECT_EQ(s->ShapeType, 202);
  EXPECT_TRUE(s->IsFlippedH());
  EXPECT_TRUE(s->IsBackground());
  EXPECT_FALSE(s->IsFlippedV());
  EXPECT_EQ(s->ClientAnchor, (TRect{96, 192, 288, 384}));
  EXPECT_EQ(s->TextType, 5);
  EXPECT_EQ(s->ObjectId, 77);
  // No text of its own: the text id asks the owner.
  EXPECT_EQ(s->Text, u"Seven");
  EXPECT_EQ(s->CharacterRuns.size(), 1u);
  const struct {
    Integer Pos;
    SmallInt Level;
  } levels[] = {{0, 0}, {1, 0}, {3, 0}, {4, 2}, {7, 2}, {8, 0}};
  for (const auto& c : levels) EXPECT_EQ(s->GetIndentLevel(c.Pos), c.Level) << c.Pos;
  EXPECT_EQ(s->ResolvePropertyColor(&owner, OfficeArtProp::FillColor, 0), 0xFFFF0000u);

  // The 16-byte anchor, and text of its own beside a text id.
  TOArtWriter wide;
  // Same order and scale as the short form but 32-bit and signed: the top is -600 / 6 = -100, and
  // the right edge 13 / 6 is cut to 2.
  wide.Rec(0, 0, 0xF010, TOArtWriter().U32(Cardinal(-600)).U32(6).U32(13).U32(1200).B);
  TOArtWriter tb2;
  tb2.Rec(0, 0, 4000, TOArtWriter().U16('H').U16('i').B);
  wide.Rec(0xF, 0, 0xF00D, tb2.B);
  wide.Raw(OArtPropertyTable(0xF00B, {{0x0080, 7, {}}}));
  auto w = LoadShape(OArtShapeContainer(wide.B), &owner);
  EXPECT_EQ(w->ClientAnchor, (TRect{1, -100, 2, 200}));
  EXPECT_EQ(w->Text, u"Hi");

  // A hairline narrower than a pixel keeps one: an empty anchor reads as none.
  TOArtWriter thin;
  // Both 6186 / 6 and 6191 / 6 are cut to 1031, so the right edge is pushed out to 1032.
  thin.Rec(0, 0, 0xF010, TOArtWriter().U16(299).U16(6186).U16(6191).U16(610).B);
  EXPECT_EQ(LoadShape(OArtShapeContainer(thin.B), &owner)->ClientAnchor, (TRect{1031, 49, 1032, 101}));
}

// Slide-number fields: each "*" whose place an atom names shows the number; runs
// over a field stretch, runs after it move, and a place that holds no "*" (or
// lies outside the text) changes nothing.
TEST(OfficeArtShape, SlideNumberFieldsShowTheNumber) {
  TOArtWriter textbox;
  textbox.Rec(0, 0, 4000, TOArtWriter().U16('p').U16('*').U16('/').U16('*').U16('\r').U16('x').B);
  for (Cardinal at : {3u, 1u, 5u, 40u}) textbox.Rec(0, 0, 4056, TOArtWriter().U32(at).B);
  TOArtWriter body;
  body.Rec(0xF, 0, 0xF00D, textbox.B);
  auto s = LoadShape(OArtShapeContainer(body.B), nullptr);
  // Loading keeps the places unsorted and unchecked; the ones that do not fit are passed over in
  // ShowSlideNumber.
  EXPECT_EQ(s->SlideNumberFields, (std::vector<Integer>{3, 1, 5, 40}));
  // Runs as the style atom gives them, one past the text's end.
  s->AddParagraphRun(1, 5, TCSSStyleSet(), String(), 0);
  s->AddParagraphRun(6, 2, TCSSStyleSet(), String(), 0);
  // Run starts count from 1, unlike the field places, so the stars are the runs at 2 and 4. Each
  // grows to length 2, and the run at 5 moves by one for each field before it, to 7.
  for (Integer start : {1, 2, 3, 4, 5}) s->AddCharacterRun(start, start == 5 ? 3 : 1, nullptr, 0, -1);
  s->MasterTextRuns = {{5, 0}, {2, 1}};
  s->ShowSlideNumber(u"12");
  EXPECT_EQ(s->Text, u"p12/12\rx");
  const auto spans = [](const TOfficeTextRuns& R) {
    std::vector<std::pair<Integer, Integer>> v;
    for (const TOfficeTextRun& r : R) v.emplace_back(r.Start, r.Length);
    return v;
  };
  EXPECT_EQ(spans(s->ParagraphRuns), (std::vector<std::pair<Integer, Integer>>{{1, 7}, {8, 2}}));
  EXPECT_EQ(spans(s->CharacterRuns),
            (std::vector<std::pair<Integer, Integer>>{{1, 1}, {2, 2}, {4, 1}, {5, 2}, {7, 3}}));
  // The first five characters hold both fields, so this count grows from 5 to 7; the second run
  // lies after them and keeps its 2.
  EXPECT_EQ(s->MasterTextRuns[0].Count, 7);
  EXPECT_EQ(s->MasterTextRuns[1].Count, 2);
  EXPECT_TRUE(s->SlideNumberFields.empty());
  EXPECT_EQ(s->FieldKind, 0);
  // A text of one field alone stands for that field's placeholder.
  const struct {
    Word Atom;
    Byte Kind;
  } kinds[] = {{4088, 7}, {4087, 7}, {4117, 7}, {4056, 8}, {4090, 9}, {4089, 10}};
  // The place 0 written after the star has to point at it, and the star has to be the whole text,
  // for a kind to be set.
  for (const auto& k : kinds) {
    TOArtWriter star;
    star.Rec(0, 0, 4000, TOArtWriter().U16('*').B);
    star.Rec(0, 0, k.Atom, TOArtWriter().U32(0).B);
    TOArtWriter b;
    b.Rec(0xF, 0, 0xF00D, star.B);
    EXPECT_EQ(LoadShape(OArtShapeContainer(b.B), nullptr)->FieldKind, k.Kind) << k.Atom;
  }
}

// Records that claim more than the shape container stops the walk; nothing is read
// beyond the container.
TEST(OfficeArtShape, RecordsPastTheContainer) {
  TOArtWriter body;
  body.Rec(2, 1, 0xF00A, TOArtWriter().U32(5).U32(0).B);
  body.Rec(0, 0, 0xF010, TOArtWriter().U16(600).B, 8);  // cut short
  TBytes data = OArtShapeContainer(body.B);
  TOArtWriter after;
  after.Rec(2, 1, 0xF00A, TOArtWriter().U32(99).U32(0).B);
  // This record lies behind the container's stated length. A loader that went by the stream's end
  // would pick up shape id 99.
  data.insert(data.end(), after.B.begin(), after.B.end());
  auto s = LoadShape(data, nullptr);
  EXPECT_EQ(s->ShapeId, 5);
}

TEST(OfficeArtShape, GroupMapping) {
  TOfficeArtShapes top;
  auto* group = new TOfficeArtShape(nullptr, false);
  group->ClientAnchor = {100, 100, 300, 300};
  group->GroupRect[2] = group->GroupRect[3] = 1000;
  top.Add(group);
  group->Children = new TOfficeArtShapes;
  auto* child = new TOfficeArtShape(nullptr, false);
  // GetRect needs the group's anchor and rectangle, and Parent is the link that leads there from
  // the child.
  child->Parent = group;
  const Integer anchor[4] = {500, 0, 1000, 500};
  std::copy(anchor, anchor + 4, child->ChildAnchor);
  group->Children->Add(child);
  // The group's 1000 units cover 200 pixels from 100 on, so x 500 maps to 100 + 500 * 200 / 1000 =
  // 200.
  EXPECT_EQ(child->GetRect(), (TRectF{200, 100, 300, 200}));
  // A nested group maps through both levels.
  child->GroupRect[2] = 10;
  child->GroupRect[3] = 10;
  child->Children = new TOfficeArtShapes;
  auto* grandchild = new TOfficeArtShape(nullptr, false);
  grandchild->Parent = child;
  grandchild->ChildAnchor[0] = 5;
  grandchild->ChildAnchor[2] = 10;
  grandchild->ChildAnchor[3] = 10;
  grandchild->ShapeId = 9;
  child->Children->Add(grandchild);
  // The child's 10 units span its own mapped rectangle, 200 to 300, so x 5 lands on 250.
  EXPECT_EQ(grandchild->GetRect(), (TRectF{250, 100, 300, 200}));
  // An empty group rectangle leaves the anchor as it is.
  group->GroupRect[3] = 0;
  EXPECT_EQ(child->GetRect(), (TRectF{500, 0, 1000, 500}));

  // ShapeByID reaches a group's direct child (id 8 below) but not a shape one level deeper;
  // FindShapeByID goes all the way down.
  EXPECT_EQ(top.ShapeByID(9), nullptr);
  EXPECT_EQ(top.FindShapeByID(9), grandchild);
  child->ShapeId = 8;
  EXPECT_EQ(top.ShapeByID(8), child);
  EXPECT_EQ(top.FindShapeByID(4), nullptr);
}

TEST(OfficeArtShape, ColourReferences) {
  TOArtTestOwner owner;
  TOfficeArtShape s(&owner, false);
  // Stored colours have red in the low byte, results are 0xAARRGGBB: 0x0000FF becomes 0xFFFF0000.
  // For a reference 0x100000xx the low byte picks the property to look up, with a fallback for
  // some. References that run in a circle end in 0 instead of recursing for ever.
  const struct {
    const char* Name;
    TOfficeArtProperties Props;
    Cardinal Ref;
    Cardinal Want;
  } cases[] = {
      {"line", Props({{448, 0x0000FF}, {385, 0x00FF00}}), 0x100000F1, 0xFFFF0000},
      {"line falls back to fill", Props({{385, 0x00FF00}}), 0x100000F1, 0xFF00FF00},
      {"none", Props({}), 0x100000F1, 0},
      {"explicit none", Props({}), 0xFF000000, 0},
      {"rgb", Props({}), 0x00336699, 0xFF996633},
      {"unknown index is rgb", Props({}), 0x100000F9, 0xFFF90000},
      {"scheme", Props({}), 0x08000002, 0x00332211 + 0x020000},
      {"fill refers to itself", Props({{385, 0x100000F0}}), 0x100000F0, 0},
      {"fill and line loop", Props({{385, 0x100000F1}, {448, 0x100000F0}}), 0x100000F0, 0},
      {"shadow", Props({{513, 0x000080}}), 0x100000F3, 0xFF800000},
      {"line back", Props({{450, 0x010203}}), 0x100000F6, 0xFF030201},
      {"fill back", Props({{387, 0x010203}}), 0x100000F5, 0xFF030201},
      {"fill then line", Props({{448, 0x0000FF}}), 0x100000F7, 0xFFFF0000},
  };
  for (const auto& c : cases) {
    s.Properties = c.Props;
    EXPECT_EQ(s.ResolveColor(c.Ref, &owner), c.Want) << c.Name;
  }
  // A scheme colour needs an owner to look it up; without one the result is 0.
  EXPECT_EQ(s.ResolveColor(0x08000002, nullptr), 0u);
  // System colours come from the fixed table: opaque.
  EXPECT_EQ(s.ResolveColor(0x10000005, nullptr) >> 24, 0xFFu);
}

TEST(OfficeArtShape, InsetsPositionsAndFlags) {
  TOfficeArtShape s(nullptr, false);
  const Integer geo[4] = {0, 0, 100, 100};
  EXPECT_EQ(s.GetTextInsets({0, 0, 200, 100}, geo), (std::array<Integer, 4>{10, 5, 10, 5}));
  TOArtWriter rects;
  // One element of 16 bytes, after three words of header: 22 bytes in all, the size given with
  // property 343 below.
  rects.U16(1).U16(1).U16(16).U32(10).U32(20).U32(90).U32(80);
  s.Properties = Props({{129, 0}, {131, 190500}});
  s.Properties.push_back({343, 22, rects.B});
  // In a box twice as wide as the geometry, the text rectangle leaves 10 * 2 = 20 on the left and
  // (100 - 90) * 2 = 20 on the right, plus the right inset 190500 / 9525 = 20. Top and bottom have
  // no inset of their own, and the default 5 is not added to the rectangle's 20.
  EXPECT_EQ(s.GetTextInsets({0, 0, 200, 100}, geo), (std::array<Integer, 4>{20, 20, 40, 20}));
  const Integer flat[4] = {0, 0, 100, 0};
  // A geometry without height cannot scale the text rectangle, so the insets alone count, with the
  // default 5 above and below.
  EXPECT_EQ(s.GetTextInsets({0, 0, 200, 100}, flat), (std::array<Integer, 4>{0, 5, 20, 5}));

  // Property 914 says what the position is measured from, and 913 refines it for the page and
  // margin cases. Without 914, or with a value outside the known ones, the anchor is the
  // paragraph.
  const struct {
    TOfficeArtProperties Props;
    TShapeVPositionAnchor Want;
  } anchors[] = {
      {Props({}), TShapeVPositionAnchor::vaParagraph},
      {Props({{914, 1}, {913, 2}}), TShapeVPositionAnchor::vaTopMargin},
      {Props({{914, 1}}), TShapeVPositionAnchor::vaPage},
      {Props({{914, 1}, {913, 3}}), TShapeVPositionAnchor::vaBottomMargin},
      // Measured from the text: the shape stays with its paragraph.
      {Props({{914, 2}, {913, 0}}), TShapeVPositionAnchor::vaParagraph},
      {Props({{914, 2}, {913, 3}}), TShapeVPositionAnchor::vaParagraph},
      {Props({{914, 0}, {913, 1}}), TShapeVPositionAnchor::vaMargin},
      {Props({{914, 3}}), TShapeVPositionAnchor::vaLine},
      {Props({{914, 4}}), TShapeVPositionAnchor::vaParagraph},
      {Props({{914, 9}}), TShapeVPositionAnchor::vaParagraph},
  };
  for (const auto& c : anchors) {
    s.Properties = c.Props;
    EXPECT_EQ(s.GetVPositionAnchor(), c.Want);
  }
  // Bit 1 hides the shape, and bit 17, sixteen places higher, marks that bit as set on purpose.
  s.Properties = Props({{769, 4}, {959, (1u << 17) | 2}, {769, 6}});
  EXPECT_EQ(s.GetMasterShapeId(), 4);  // the first one
  EXPECT_TRUE(s.IsHidden());
  EXPECT_FALSE(s.IsUserDrawn());
}
