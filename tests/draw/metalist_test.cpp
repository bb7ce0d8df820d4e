/*
 * Covers the list of drawing records behind the recording canvas: its byte stream and its replay.
 * One half saves lists, loads them into a fresh list and saves again, expecting identical bytes,
 * and then feeds in truncated or lying streams. The other half plays lists on a test canvas and
 * compares its log, paths, images and matrix. Helpers build one large sample list, whose record
 * order the tests rely on by index, and hold a loaded list together with the fonts it uses.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "css/background.h"
#include "draw/metalist.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "testcanvas.h"

namespace {

// The stream's buffer may be longer than what was written, so it is cut to Size(); leftover
// capacity would spoil the byte comparisons.
TBytes Saved(THtMetaList& L) {
  TBytesStream st;
  L.SavetoStream(&st);
  TBytes b = st.Bytes();
  b.resize(size_t(st.Size()));
  return b;
}

struct Loaded {
  // Declared before List so that it is destroyed after it; the loaded text records use fonts from
  // this collection.
  std::unique_ptr<THtFontCollection> Fonts{TTestCanvas::ClassInfo().CreateFontCollection()};
  THtMetaList List{true};
  explicit Loaded(const TBytes& B) {
    // The stream goes away when the constructor returns, so the loaded list must not depend on it.
    TBytesStream st(B);
    List.LoadfromStream(&st, &TTestCanvas::ClassInfo(), Fonts.get());
  }
};

// A path class of another canvas: replay must convert it.
class TOtherPath : public THtCustomPath {
  VM_CLASS(TOtherPath, THtCustomPath)
 public:
  using THtCustomPath::THtCustomPath;
  THtPath* Clone() const override {
    auto* p = new TOtherPath(ForClip());
    p->Recs = Recs;
    // The fill mode is not part of Recs and has to be copied separately.
    p->SetFillModeWinding(FillModeWinding());
    return p;
  }
};
VM_IMPLEMENT_CLASS(TOtherPath)

TBytes Png() {
  // Reads an installed system icon, so the tests that use it depend on that file being there; they
  // also count on its width of 48.
  TFileStream f(u"/usr/share/icons/Adwaita/48x48/legacy/accessories-calculator.png", fmOpenRead);
  TBytes b(size_t(f.Size()));
  f.ReadBuffer(b.data(), Int64(b.size()));
  return b;
}

// One list with every kind of record, shared by the stream tests.
void FillAll(THtMetaList& L, THtFontCollection* Fonts, THtImage* Image) {
  // The path, brushes and pens here are locals that end with this function, so the records must
  // keep their own copies. Font and Image belong to the caller and must stay alive as long as the
  // list refers to them.
  THtCustomPath path;
  path.MoveTo(1, 2);
  path.LineTo(30.25f, 4);
  path.AddArc(5, 5, 20, 10, 0, 90, 1);
  path.CloseFigure();
  path.SetFillModeWinding(true);
  THtBrush solid(0x80FF0000);
  std::unique_ptr<THtBrush> linear(THtBrush::ClassInfo().CreateGradient(TRectF{0, 0, 10, 10}, 0, 0, 90,
                                                                         TRectF{1, 1, 9, 9}));
  // The last position is 0.5, not 1; the round-trip test expects a closing position of 1 to be
  // present after loading.
  linear->SetGradientColors({0, 0.5f}, {0xFF000000, 0xFFFFFFFF});
  std::unique_ptr<THtBrush> radial(THtBrush::ClassInfo().CreateRadialGradient(
      1, 2, 3, 4, 5, 6, 7, THtCustomMatrix::CreateScaled(2, 3)));
  radial->SetGradientColors({0, 1}, {0xFF00FF00, 0xFF0000FF});
  THtPen pen(0xFF0000FF, 2.5f);
  pen.SetStyle(hpsDash);
  pen.SetLineJoin(ljRound);
  pen.SetLineCap(lcSquare);
  // Given as lengths but kept relative to the pen width of 2.5, so 2 and 1 become 0.8 and 0.4.
  pen.SetDashes({2, 1});
  pen.SetDashOffset(0.5f);
  THtFont* font = Fonts->GetFont(u"DejaVu Sans", 12, {hfsBold});
  font->SetTextDecorationColor(0xFF123456);
  THtTextStyle ts;
  ts.Color = 0xFF102030;
  ts.WordSpacing = 1.5f;
  ts.FontFeatures = u"liga";
  ts.WritingMode = wmVerticalLR;
  ts.Overflow = toEllipsis;

  // Tests fetch these records by index and cast them without a check, for example 3 for the radial
  // fill, 6 for the image, 16 for the gradient stroke and 17 for the fill image. Add further kinds
  // at the end.
  L.Add(new THtMetaTextRec(u"abc", TRectF{1, 2, 3, 4}, font, ts));
  L.Add(new THtMetaPathRec(&path, &solid, nullptr, true));
  L.Add(new THtMetaPathRec(&path, linear.get(), nullptr, true));
  L.Add(new THtMetaPathRec(&path, radial.get(), nullptr, true));
  L.Add(new THtMetaPathRec(&path, nullptr, &pen, false));
  L.Add(new THtMetaLineRec(&pen, 1, 2, 3, 4));
  L.Add(new THtMetaImageRec(Image, TRectF{0, 0, 16, 16}, TRectF{10, 10, 26, 26}, 0.75f));
  THtCustomMatrix m(1, 0, 0, 1, 5, 6);
  L.Add(new THtMetaMatrixRec(&m));
  // Paired with the state record false further down, so the matching restore ends both clips.
  L.Add(new THtMetaStateRec(true));
  L.Add(new THtMetaClipRec(TRectF{1, 2, 3, 4}, nullptr));
  std::unique_ptr<THtPath> clip(TTestCanvas::ClassInfo().PathClass()->Create(true));
  clip->AddRectangle(0, 0, 5, 5);
  L.Add(new THtMetaClipRec(TRectF{}, clip.get()));
  L.Add(new THtMetaStateRec(false));
  L.Add(new THtMetaEllipseRec(1, 2, 3, 4, &solid, nullptr));
  L.Add(new THtMetaEllipseRec(1, 2, 3, 4, nullptr, &pen));
  auto* rr = new THtMetaRectRec(1, 2, 3, 4, nullptr, &pen);
  rr->Rx = 2;
  rr->Ry = 1;
  rr->Rounded = true;
  L.Add(rr);
  L.Add(new THtMetaRectRec(1, 2, 3, 4, linear.get(), nullptr));
  THtPen gradientPen(0xFF000000, 3);
  // The pen takes over the brush it is given, so it gets a clone while radial stays with its own
  // pointer.
  gradientPen.SetBrush(radial->Clone());
  L.Add(new THtMetaPathRec(&path, nullptr, &gradientPen, false));
  TElementBackground bg;
  bg.Repeat = brRepeatY;
  bg.SizeX.SetPx(20);
  bg.PositionX.SetPx(0);
  bg.PositionX.Flags.Include(mfCenter);
  bg.PaintArea = {-2, -3, 60, 30};
  L.Add(new THtMetaFillImageRec(TRectF{0, 0, 50, 25}, Image, 3, 4, &bg, 0.5f, 2));
}

TEST(MetaStream, BytesOfThePart) {
  THtMetaList empty;
  // An empty list is just its record count, four bytes of zero.
  EXPECT_EQ(Saved(empty), (TBytes{0, 0, 0, 0}));
  Loaded e(TBytes{0, 0, 0, 0});
  EXPECT_EQ(e.List.Count(), 0);
  // A count of -1 loads nothing, although a complete state record follows it.
  Loaded neg(TBytes{0xFF, 0xFF, 0xFF, 0xFF, 6, 0, 1});
  EXPECT_EQ(neg.List.Count(), 0);

  THtMetaList states;
  states.Add(new THtMetaStateRec(true));
  states.Add(new THtMetaStateRec(false));
  // The count 2 comes first, low byte first, then for each record a two-byte tag 6 and one byte
  // for save or restore.
  EXPECT_EQ(Saved(states), (TBytes{2, 0, 0, 0, 6, 0, 1, 6, 0, 0}));

  // A link: tag 10, its rectangle, href and anchor flag. A shadow: tag 11, its
  // path data, rectangle, radius, one-radius flag, offsets, blur, colour,
  // opacity and the inset and background flags.
  THtMetaList linked;
  linked.Add(new THtMetaLinkRec(TRectF{1, 2, 3, 4}, u"x", true));
  THtShadowProps props = MakeShadowProps({0, 0, 1, 1}, 2, true, -1, 1, 4, 0x80FF0000, 200, true, false);
  linked.Add(new THtMetaShadowRec(nullptr, props));
  linked.Add(new THtMetaStateRec(true));
  const TBytes lb = Saved(linked);
  TBytes want{3, 0, 0, 0, 10, 0, 0, 0, 128, 63, 0, 0, 0, 64, 0, 0, 64, 64, 0, 0, 128, 64, 1, 0, 0, 0, 'x', 0, 1,
              11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 63, 0, 0, 128, 63, 0, 0, 0, 64, 1,
              0, 0, 128, 191, 0, 0, 128, 63, 0, 0, 128, 64, 0, 0, 255, 128, 200, 1, 0, 6, 0, 1};
  EXPECT_EQ(lb, want);
  Loaded l(lb);
  ASSERT_EQ(l.List.Count(), 3);
  // The tag in the stream decides the class, hence a checked cast and an ASSERT before the fields
  // are read.
  const auto* link = dynamic_cast<const THtMetaLinkRec*>(l.List.GetRec(0));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Href, u"x");
  EXPECT_TRUE(link->IsAnchor);
  EXPECT_EQ(link->R.Bottom, 4);
  const auto* shadow = dynamic_cast<const THtMetaShadowRec*>(l.List.GetRec(1));
  ASSERT_TRUE(shadow);
  EXPECT_EQ(shadow->Props.Color, 0x80FF0000u);
  EXPECT_EQ(shadow->Props.Opacity, 200);
  EXPECT_TRUE(shadow->Props.Inset);
  EXPECT_EQ(shadow->Props.HOffset, -1);
  // Saving the loaded list again also covers the fields that are not compared one by one above.
  EXPECT_EQ(Saved(l.List), lb);

  // The text abc: its length and UTF-16LE units right after the tag; the font
  // features slot of the text style (bytes 8..15 of the last 48) is zero.
  std::unique_ptr<THtFontCollection> fonts(TTestCanvas::ClassInfo().CreateFontCollection());
  THtMetaList text;
  THtTextStyle ts;
  // Set to a real value so that the zeros found in the slot below prove it is not written out.
  ts.FontFeatures = u"smcp";
  ts.Color = 0xFF000000;
  text.Add(new THtMetaTextRec(u"abc", TRectF{}, fonts->GetFont(u"serif", 10, {}), ts));
  const TBytes tb = Saved(text);
  const TBytes head{1, 0, 0, 0, 1, 0, 3, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0};
  EXPECT_EQ(TBytes(tb.begin(), tb.begin() + 16), head);
  // The list has a single record, so its text style is the last 48 bytes of the stream.
  const size_t style = tb.size() - 48;
  for (size_t i = 8; i < 16; ++i) EXPECT_EQ(tb[style + i], 0) << i;
  // The colour sits low byte first at offsets 20 to 23: blue is 0 and the alpha byte 0xFF comes
  // last.
  EXPECT_EQ(tb[style + 20], 0);
  EXPECT_EQ(tb[style + 23], 0xFF);
  Loaded t(tb);
  ASSERT_EQ(t.List.Count(), 1);
  // The features do not survive a save; a loaded text record starts without them.
  EXPECT_TRUE(static_cast<THtMetaTextRec*>(t.List.GetRec(0))->TextStyle.FontFeatures.empty());

  // An image record without image or data: the count 0; loaded, it draws nothing.
  THtMetaList img;
  img.Add(new THtMetaImageRec(nullptr, TRectF{}, TRectF{0, 0, 5, 5}, 1));
  const TBytes ib = Saved(img);
  // Count, tag, two rectangles of four Singles, the opacity and the length of the image data: 46
  // bytes.
  EXPECT_EQ(ib.size(), size_t(4 + 2 + 16 + 16 + 4 + 4));
  EXPECT_EQ(TBytes(ib.end() - 4, ib.end()), (TBytes{0, 0, 0, 0}));
  Loaded il(ib);
  TTestCanvas c(20, 20);
  il.List.Play(&c, 1);
  EXPECT_TRUE(c.Log.empty());
}

// Byte equality proves that loading and saving mirror each other, but not that the values mean the
// right thing, since an error made the same way in both would cancel out. The field checks after
// it cover that.
TEST(MetaStream, EveryKindRoundTripsByteForByte) {
  std::unique_ptr<THtFontCollection> fonts(TTestCanvas::ClassInfo().CreateFontCollection());
  std::unique_ptr<THtImage> png(TTestImage::ClassInfo().CreateFromBytes(Png()));
  THtMetaList list;
  FillAll(list, fonts.get(), png.get());
  const TBytes first = Saved(list);
  // The fuzz target's seed: every kind of record in one stream.
  if (const char* seeds = std::getenv("VM_FUZZ_SEEDS"))
    std::ofstream(std::string(seeds) + "/every-kind.meta", std::ios::binary)
        .write(reinterpret_cast<const char*>(first.data()), std::streamsize(first.size()));
  Loaded back(first);
  // The count has to match before records are fetched by index and cast.
  ASSERT_EQ(back.List.Count(), list.Count());
  EXPECT_EQ(Saved(back.List), first);

  // What the loaded objects are.
  auto* radial = static_cast<THtMetaPathRec*>(back.List.GetRec(3));
  ASSERT_TRUE(radial->Brush->Matrix);
  EXPECT_EQ(radial->Brush->Matrix->Matrix.m11, 2);
  EXPECT_EQ(radial->Brush->Matrix->Matrix.m22, 3);
  EXPECT_EQ(radial->Brush->GradientColors, (TCardinalArray{0xFF00FF00, 0xFF0000FF}));
  auto* linear = static_cast<THtMetaPathRec*>(back.List.GetRec(2));
  EXPECT_EQ(linear->Brush->Kind, hbGradient);
  // The list was built with positions 0 and 0.5, and the 1 is the added end.
  EXPECT_EQ(linear->Brush->GradientPositions, (TSingleArray{0, 0.5f, 1}));
  auto* stroke = static_cast<THtMetaPathRec*>(back.List.GetRec(4));
  EXPECT_EQ(stroke->Pen->Style(), hpsDash);
  EXPECT_EQ(stroke->Pen->LineJoin(), ljRound);
  // Already divided by the pen width; dividing once more on loading would give 0.32 instead of
  // 0.8.
  EXPECT_EQ(stroke->Pen->Dashes, (TSingleArray{2 / 2.5f, 1 / 2.5f}));
  EXPECT_TRUE(stroke->Path->FillModeWinding());
  auto* text = static_cast<THtMetaTextRec*>(back.List.GetRec(0));
  ASSERT_TRUE(text->Font);
  EXPECT_EQ(text->Font->Family(), u"DejaVu Sans");
  EXPECT_TRUE(text->FontStyle.Contains(hfsBold));
  EXPECT_EQ(text->TextStyle.WritingMode, wmVerticalLR);
  // A gradient stroke keeps its brush; a fill-image record its placing.
  const THtBrush* stroked = static_cast<THtMetaPathRec*>(back.List.GetRec(16))->Pen->Brush();
  ASSERT_TRUE(stroked);
  EXPECT_EQ(stroked->Kind, hbRadial);
  EXPECT_EQ(stroked->GradientColors, (TCardinalArray{0xFF00FF00, 0xFF0000FF}));
  ASSERT_TRUE(stroked->Matrix);
  EXPECT_EQ(stroked->Matrix->Matrix.m22, 3);
  const auto* filled = dynamic_cast<THtMetaFillImageRec*>(back.List.GetRec(17));
  ASSERT_TRUE(filled && filled->Background);
  EXPECT_EQ(filled->OriginDeltaY, 4);
  EXPECT_EQ(filled->Radius, 2);
  EXPECT_EQ(filled->Background->Repeat, brRepeatY);
  EXPECT_EQ(filled->Background->SizeX.Value(), 20);
  // Setting a pixel size clears the automatic state, while SizeY was never set and stays
  // automatic.
  EXPECT_FALSE(filled->Background->SizeX.GetAuto());
  EXPECT_TRUE(filled->Background->SizeY.GetAuto());
  EXPECT_TRUE(filled->Background->PositionX.Flags.Contains(mfCenter));
  EXPECT_EQ(filled->Background->PaintArea.Top, -3);
  auto* image = static_cast<THtMetaImageRec*>(back.List.GetRec(6));
  ASSERT_TRUE(image->Image);
  // Needs the picture bytes to have been stored and decoded again, since the loader is given no
  // image.
  EXPECT_EQ(image->Image->Width, 48);
  EXPECT_TRUE(image->Image->Loaded());

  // A radial gradient with the identity matrix loads without one; an image brush
  // loads as a solid brush of its colour.
  THtMetaList more;
  THtCustomPath p;
  p.AddRectangle(0, 0, 1, 1);
  std::unique_ptr<THtBrush> plain(THtBrush::ClassInfo().CreateRadialGradient(0, 0, 1, 1, 1, 1, 1, new THtCustomMatrix));
  more.Add(new THtMetaPathRec(&p, plain.get(), nullptr, true));
  THtBrush imageBrush(0xFF445566);
  // The kind is switched on a solid brush without any picture behind it; the colour is what
  // survives the stream.
  imageBrush.Kind = hbImage;
  more.Add(new THtMetaPathRec(&p, &imageBrush, nullptr, true));
  Loaded m(Saved(more));
  EXPECT_EQ(static_cast<THtMetaPathRec*>(m.List.GetRec(0))->Brush->Matrix, nullptr);
  EXPECT_EQ(static_cast<THtMetaPathRec*>(m.List.GetRec(1))->Brush->Kind, hbSolid);
  EXPECT_EQ(static_cast<THtMetaPathRec*>(m.List.GetRec(1))->Brush->Color(), 0xFF445566u);
}

// Arcs come back from path data as centre, radii and angles; saved again they
// must give the same text, however their ends fall (save, load, save).
TEST(MetaStream, ArcPathsSaveAgainByteForByte) {
  THtCustomPath p;
  p.MoveTo(10.37f, 59.9215f);
  // Uneven values and the negative angle below have ends that need rounding as text; the arc with
  // 90 and 180 is the exact case.
  p.AddArc(3.3f, 7.7f, 91.13f, 41.9f, 17.3f, 163.1f, 1);
  p.AddArc(20.1f, 30.7f, 33.3f, 33.3f, 200.5f, -299.7f, 1);
  p.LineTo(5.5f, 5.25f);
  p.AddArc(40, 40, 25.123f, 10.01f, 90, 180, 1);
  p.CloseFigure();
  p.AddEllipse(1.1f, 2.2f, 33.7f, 19.3f);
  THtMetaList list;
  THtPen pen(0xFF000000, 1);
  list.Add(new THtMetaPathRec(&p, nullptr, &pen, false));
  TBytes bytes = Saved(list);
  // Each round starts from the bytes of the one before, so a small drift per save would show up as
  // well.
  for (int round = 0; round < 3; ++round) {
    Loaded back(bytes);
    ASSERT_EQ(back.List.Count(), 1);
    EXPECT_EQ(Saved(back.List), bytes) << round;
    bytes = Saved(back.List);
  }
}

TEST(MetaStream, DamagedStreamsKeepTheRecordsBeforeTheFault) {
  std::unique_ptr<THtFontCollection> fonts(TTestCanvas::ClassInfo().CreateFontCollection());
  std::unique_ptr<THtImage> png(TTestImage::ClassInfo().CreateFromBytes(Png()));
  THtMetaList list;
  FillAll(list, fonts.get(), png.get());
  const TBytes full = Saved(list);
  // Where each record ends.
  std::vector<size_t> ends;
  // Saves the first i records on their own. Since a stream is the count followed by the records
  // back to back, the size of that save is also the offset where record i ends in the full stream.
  for (Integer i = 1; i <= list.Count(); ++i) {
    // This list does not own its records; they still belong to list and would otherwise be deleted
    // twice.
    THtMetaList part(false);
    for (Integer k = 0; k < i; ++k) part.Add(list.GetRec(k));
    ends.push_back(Saved(part).size());
  }
  // Runs through each possible length, from no bytes to the whole stream. Below four bytes even
  // the count is incomplete, and nothing may be loaded.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    Loaded l(TBytes(full.begin(), full.begin() + cut));
    Integer whole = 0;
    // A cut exactly at a record's end still includes it; one byte less must drop that record
    // entirely instead of leaving it half filled. The count in the stream keeps claiming the full
    // number, so the loader has to stop at the end of the data.
    for (size_t e : ends) whole += e <= cut ? 1 : 0;
    ASSERT_EQ(l.List.Count(), whole) << "cut at " << cut;
  }
  // Lengths and counts that lie: huge, negative; nothing is allocated for them.
  const TBytes lies[] = {
      {1, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F},             // text of 2^31 - 1 units
      {1, 0, 0, 0, 1, 0, 0x00, 0x00, 0x00, 0x80},             // negative length
      {0xFF, 0xFF, 0xFF, 0x7F, 6, 0, 1, 6, 0, 0},             // a count far beyond the entries
      {2, 0, 0, 0, 0x63, 0x00, 6, 0, 1},                      // unknown tag: nothing, then a save
  };
  for (const TBytes& b : lies) {
    Loaded l(b);
    // The bound is 2 because no stream in the table contains more than two complete records,
    // whatever its count says.
    EXPECT_LE(l.List.Count(), 2);
  }
  Loaded unknown(lies[3]);
  // The unknown tag uses up one of the two announced records without adding any, and reading goes
  // on with the state record behind it.
  EXPECT_EQ(unknown.List.Count(), 1);
}

TEST(MetaPlay, OpacityScalesColoursForTheCallOnly) {
  THtCustomPath p;
  p.AddRectangle(0, 0, 10, 10);
  THtBrush solid(0x80FF0000);
  std::unique_ptr<THtBrush> linear(THtBrush::ClassInfo().CreateGradient(TRectF{0, 0, 10, 10}, 0, 0, 90,
                                                                         TRectF{0, 0, 10, 10}));
  linear->SetGradientColors({0, 1}, {0xFF000000, 0x80FFFFFF});
  THtPen pen(0xFF00FF00, 1);
  // A gradient stroke: the pen keeps a copy of its brush.
  THtPen gradientPen(0xFF000000, 2);
  gradientPen.SetBrush(linear->Clone());
  THtMetaList l;
  l.Add(new THtMetaPathRec(&p, &solid, nullptr, true));
  l.Add(new THtMetaPathRec(&p, linear.get(), nullptr, true));
  l.Add(new THtMetaPathRec(&p, nullptr, &pen, false));
  l.Add(new THtMetaRectRec(0, 0, 5, 5, &solid, nullptr));
  l.Add(new THtMetaPathRec(&p, nullptr, &gradientPen, false));
  TTestCanvas c(20, 20);
  // Opacity multiplies the alpha byte and leaves the other channels: 0x80 is 128 and halves to 64,
  // 0x40, while 0xFF gives 127.5, which becomes 0x80.
  l.Play(&c, 0.5f);
  ASSERT_EQ(c.Log.size(), 5u);
  EXPECT_EQ(c.Log[0], "FillPath 40FF0000");
  // The log shows the brush's own colour first and then its gradient colours; for a pen the width
  // stands in between, as in the last entry.
  EXPECT_EQ(c.Log[1], "FillPath 00000000 80000000 40FFFFFF");
  EXPECT_EQ(c.Log[2], "DrawPath 8000FF00 w1");
  EXPECT_EQ(c.Log[3], "FillPath 40FF0000");
  EXPECT_EQ(c.Log[4], "DrawPath 80000000 w2 80000000 40FFFFFF");
  // From here on the records are read again after the replay: a scaled colour left behind would
  // make a second replay fainter than the first.
  EXPECT_EQ(static_cast<THtMetaPathRec*>(l.GetRec(4))->Pen->Brush()->GradientColors,
            (TCardinalArray{0xFF000000, 0x80FFFFFF}));
  EXPECT_EQ(static_cast<THtMetaPathRec*>(l.GetRec(0))->Brush->Color(), 0x80FF0000u);
  EXPECT_EQ(static_cast<THtMetaPathRec*>(l.GetRec(1))->Brush->GradientColors,
            (TCardinalArray{0xFF000000, 0x80FFFFFF}));
  EXPECT_EQ(static_cast<THtMetaPathRec*>(l.GetRec(2))->Pen->Color(), 0xFF00FF00u);
  EXPECT_EQ(static_cast<THtMetaRectRec*>(l.GetRec(3))->Brush->Color(), 0x80FF0000u);
}

TEST(MetaPlay, OtherPathClassesAreConverted) {
  TOtherPath p;
  p.AddRectangle(2, 2, 6, 6);
  std::unique_ptr<THtBrush> radial(THtBrush::ClassInfo().CreateRadialGradient(
      0, 0, 5, 5, 5, 5, 4, THtCustomMatrix::CreateScaled(2, 2)));
  radial->SetGradientColors({0, 1}, {0xFF0000FF, 0xFFFF0000});
  THtPen pen(0x80000000, 3);
  THtPen gradientPen(0xFF000000, 1);
  gradientPen.SetBrush(radial->Clone());
  THtMetaList l;
  l.Add(new THtMetaPathRec(&p, radial.get(), nullptr, true));
  l.Add(new THtMetaPathRec(&p, nullptr, &pen, false));
  // Clips with the foreign path too; the canvas does not log a clip, which is why four records
  // give three log entries.
  l.Add(new THtMetaClipRec(TRectF{}, &p));
  l.Add(new THtMetaPathRec(&p, nullptr, &gradientPen, false));
  TTestCanvas c(20, 20);
  l.Play(&c, 0.5f);
  ASSERT_EQ(c.Log.size(), 3u);
  // The radial gradient keeps its stops (and its matrix) on the other class,
  // also as a stroke's paint.
  EXPECT_EQ(c.Log[0], "FillPath 00000000 FF0000FF FFFF0000");
  // The solid pen is scaled by the opacity, 0x80 to 0x40. In the two gradient entries the stops
  // are expected unscaled after the conversion, while the gradient pen's own colour goes from 0xFF
  // to 0x80.
  EXPECT_EQ(c.Log[1], "DrawPath 40000000 w3");
  EXPECT_EQ(c.Log[2], "DrawPath 80000000 w1 FF0000FF FFFF0000");
  ASSERT_EQ(c.Paths.size(), 3u);
  // The canvas receives its own path class, not the recorded one, and the text comparison below
  // shows that the geometry came through unchanged.
  EXPECT_TRUE(c.Paths[0]->IsExactly<THtCustomPath>());
  EXPECT_EQ(c.Paths[0]->AsString(), p.AsString());
}

TEST(MetaPlay, MatrixMultipliesTextBlanksAndLines) {
  THtCustomMatrix m(2, 0, 0, 2, 0, 0);
  THtMetaList l;
  l.Add(new THtMetaMatrixRec(&m));
  TTestCanvas c(20, 20);
  THtCustomMatrix first(1, 0, 0, 1, 3, 4);
  // Puts a starting matrix on the canvas, with false meaning replace and not multiply.
  c.MatrixTransform(&first, false);
  l.Play(&c, 1);
  EXPECT_EQ(c.CurrentMatrix()->m11, 2);
  // The scale from the list acts before the canvas's translation, so dx stays 3. The other order
  // would give 6, and replacing the matrix would give 0.
  EXPECT_EQ(c.CurrentMatrix()->dx, 3);  // multiplied, not replaced

  std::unique_ptr<THtFontCollection> fonts(TTestCanvas::ClassInfo().CreateFontCollection());
  THtTextStyle ts;
  ts.Color = 0xFF000000;
  // The no-break space, the carriage return and the line feed each become one blank, so the pair
  // at the line end leaves two.
  THtMetaTextRec t(u"a\u00A0b\r\nc", TRectF{}, fonts->GetFont(u"sans-serif", 10, {}), ts);
  EXPECT_EQ(t.Text, u"a b  c");
  // Starts at character 2, counted from 1, and takes three characters.
  THtMetaTextRec part(u"hello", TRectF{}, fonts->GetFont(u"sans-serif", 10, {}), ts, 2, 3);
  EXPECT_EQ(part.Text, u"ell");

  // A rectangle record needs a brush or a pen; with neither the constructor raises.
  EXPECT_THROW(THtMetaRectRec(0, 0, 1, 1, nullptr, nullptr), Exception);
}

TEST(MetaPlay, FillImageDrawsAfterUnify) {
  TElementBackground bg;
  bg.Repeat = brNoRepeat;
  bg.PositionX.Flags = TMeasureFlags{mfNotAuto};
  bg.PositionX.FMUnit = muPercent;
  bg.PositionX.FValue = 50;
  const Single base = 40;
  // Points to a local variable. The record's copy of the background must have turned the
  // percentage into pixels by the time it is built, or it would keep a pointer that ends with its
  // owner.
  bg.PositionX.Parent = &base;
  std::unique_ptr<THtImage> png(TTestImage::ClassInfo().CreateFromBytes(Png()));
  THtMetaList l;
  l.Add(new THtMetaFillImageRec(TRectF{0, 0, 40, 40}, png.get(), 0, 0, &bg, 1, 0));
  auto* rec = static_cast<THtMetaFillImageRec*>(l.GetRec(0));
  // The copy no longer refers to the element's percentage base.
  EXPECT_EQ(rec->Background->PositionX.Parent, nullptr);
  EXPECT_EQ(rec->Background->PositionX.MUnit(), muPX);

  TTestCanvas direct(40, 40);
  l.Play(&direct, 1);
  ASSERT_EQ(direct.Images.size(), 1u);
  // Copies the picture's bytes into the record and drops the pointer, which is what allows the
  // image to be deleted on the next line.
  l.Unify();
  png.reset();  // the image owned elsewhere may go once the list is detached
  EXPECT_EQ(rec->Image, nullptr);
  EXPECT_FALSE(rec->ImageData.empty());
  TTestCanvas after(40, 40);
  l.Play(&after, 1);
  ASSERT_EQ(after.Images.size(), 1u);
  EXPECT_EQ(after.Images[0].Left, direct.Images[0].Left);
  // Compares one pixel 20 to the right of the picture's left edge before and after, to show that
  // the same picture is drawn and not merely a rectangle in the same place.
  EXPECT_EQ(after.Pixel(Integer(direct.Images[0].Left) + 20, 20), direct.Pixel(Integer(direct.Images[0].Left) + 20, 20));

  // Saved and loaded (tag 12), it places the image where it did: centred, and
  // in a second record sized tiles repeated across over the paint area.
  TElementBackground tiles;
  tiles.Repeat = brRepeatX;
  tiles.SizeX.SetPx(10);
  tiles.SizeY.SetPx(8);
  tiles.PositionY.SetPx(0);
  tiles.PositionY.Flags.Include(mfBottom);
  // The area is 52 wide and a tile 10, so at least six tiles are needed to cover it.
  tiles.PaintArea = {-6, 0, 46, 40};
  l.Add(new THtMetaFillImageRec(TRectF{0, 0, 40, 40}, nullptr, 2, 0, &tiles, 1, 0));
  // Built without an image and given the stored bytes instead, so this record has to draw from its
  // data.
  static_cast<THtMetaFillImageRec*>(l.GetRec(1))->ImageData = rec->ImageData;
  TTestCanvas before(40, 40);
  l.Play(&before, 1);
  // More than five proves that the tiling took place; the first record adds just one image.
  ASSERT_GT(before.Images.size(), 5u);
  const TBytes b = Saved(l);
  // Byte 4 is the first after the four-byte count and holds the low byte of the first record's
  // tag.
  EXPECT_EQ(b[4], 12);
  Loaded back(b);
  ASSERT_EQ(back.List.Count(), 2);
  EXPECT_EQ(Saved(back.List), b);
  TTestCanvas loaded(40, 40);
  back.List.Play(&loaded, 1);
  // The sizes must match before both arrays are walked with one index.
  ASSERT_EQ(loaded.Images.size(), before.Images.size());
  for (size_t i = 0; i < loaded.Images.size(); ++i) {
    EXPECT_EQ(loaded.Images[i].Left, before.Images[i].Left) << i;
    EXPECT_EQ(loaded.Images[i].Top, before.Images[i].Top) << i;
    EXPECT_EQ(loaded.Images[i].Right, before.Images[i].Right) << i;
  }
}

}  // namespace
