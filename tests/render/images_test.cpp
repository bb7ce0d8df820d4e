// Document images (the URL cache, where bytes come from, the background loader)
// and the img element (sizes, attributes, painting, serialisation).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "backends/canvasdx.h"
#include "core/urlcoding.h"
#include "draw/draw_init.h"
#include "draw/image.h"
#include "draw/metalist.h"
#include "imaging/bmpreader.h"
#include "logcanvas.h"
#include "render/imageelement.h"
#include "render/imageloader.h"
#include "render/svg/svgelements.h"
#include "render_test_util.h"
#include "rtl/fileutils.h"

namespace {

using namespace std::chrono_literals;

// A decoded picture of a given size (the fixed canvas's images do not decode).
THtImage* Picture(Integer W, Integer H) {
  auto* img = new THtImage;
  img->Width = W;
  img->Height = H;
  img->SetLoaded(true);
  return img;
}

const TBytes kPNG = [] {
  // 1 x 1 grey PNG.
  const char* b64 = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNgAAAAAgABSK+kcQAAAABJRU5ErkJggg==";
  return Base64ToBytes(UTF8ToString(b64));
}();

bool WaitFor(const std::function<bool()>& Done) {
  for (int i = 0; i < 400; ++i) {
    if (Done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return Done();
}

String TempFile(const std::string& Name, const TBytes& Bytes) {
  const String path = IncludeTrailingPathDelimiter(GetTempDirectory()) + UTF8ToString("vm_images_" + Name);
  std::ofstream(ToUTF8(path), std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  return path;
}

class DocImages : public RenderTest {};

TEST_F(DocImages, DataUrlsAreKeyedOnTheirWholeText) {
  const String head = u"data:image/png;base64,";
  const String a = head + BytesToBase64(kPNG);
  EXPECT_EQ(Doc->GetImage(a, nullptr, false), Doc->GetImage(a, nullptr, false));
  EXPECT_EQ(Doc->GetImage(a, nullptr, false)->LoadState, 2);
  EXPECT_EQ(Doc->GetImage(a, nullptr, false)->ImageFormat, ifPNG);
  // Same first 100 characters, or the same text in other letter case: other pictures.
  const String longer = head + String(120, u'A'), other = head + String(120, u'A') + u"Qg==";
  EXPECT_NE(Doc->GetImage(longer, nullptr, false), Doc->GetImage(other, nullptr, false));
  EXPECT_NE(Doc->GetImage(head + u"QUJD", nullptr, false), Doc->GetImage(head + u"qujd", nullptr, false));
}

TEST_F(DocImages, CallbacksInOrderAndFailuresRemembered) {
  Integer objects = 0, bytes = 0;
  Doc->OnGetImageObject = [&](THtDocument*, const String& Url, TElement*) -> THtImage* {
    ++objects;
    return Url == u"obj" ? Picture(3, 4) : nullptr;
  };
  Doc->OnGetImage = [&](THtDocument*, const String& Url, TElement*, TBytes& Data) {
    ++bytes;
    if (Url != u"a.png") return false;
    Data = kPNG;
    return true;
  };
  Doc->OnGetUrl = [](THtDocument*, const String&, TElement*) { return String(); };
  THtImage* o = Doc->GetImage(u"obj", nullptr, false);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Width, 3);
  EXPECT_EQ(bytes, 0);
  THtImage* a = Doc->GetImage(u"a.png", nullptr, false);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->ImageFormat, ifPNG);
  EXPECT_EQ(a->LoadState, 2);
  EXPECT_FALSE(Doc->GetImage(u"missing.png", nullptr, false));
  const Integer asked = bytes;
  EXPECT_FALSE(Doc->GetImage(u"missing.png", nullptr, false));
  EXPECT_EQ(bytes, asked) << "a failed URL is not fetched again";
  // By reference: an empty image that records its URL.
  THtImage* r = Doc->GetImage(u"ref.png", nullptr, true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->URL, u"ref.png");
  Doc->ResetImageCache();
  EXPECT_TRUE(Doc->GetImage(u"a.png", nullptr, false));
  EXPECT_GT(bytes, asked);
}

TEST_F(DocImages, LocalFilesBesideTheDocument) {
  const String png = TempFile("local.png", kPNG);
  Doc->CurrentFile = ExtractFilePath(png) + u"page.html";
  THtImage* img = Doc->GetImage(u"vm_images_local.png", nullptr, false);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->ImageFormat, ifPNG);
  EXPECT_TRUE(Doc->GetImage(u"file://" + png, nullptr, false));
  DeleteFile(png);
}

TEST_F(DocImages, MarkupPicturesAreRecordedDrawings) {
  InitializeSVG();
  THtImage* img = Doc->GetImage(
      u"data:image/svg+xml,<svg width='40' height='20'><rect width='10' height='10' fill='red'/></svg>", nullptr,
      false);
  ASSERT_TRUE(img);
  EXPECT_TRUE(img->Vector);
  EXPECT_TRUE(img->Meta);
  EXPECT_TRUE(img->GetLoaded());
  EXPECT_EQ(img->Width, 40);
  EXPECT_EQ(img->Height, 20);
}

// An SVG file with an internal DTD subset (tests/fixtures/render/dtd_subset.svg;
// rsvg-convert draws it 120 x 80): through <img> at its declared size, read as a
// document without "]>" shown and with its entities expanded. A query after a
// local file's name does not hide the file.
TEST_F(DocImages, SvgWithInternalSubsetKeepsItsSizeAndEntities) {
  InitializeSVG();
  const String path = IncludeTrailingPathDelimiter(GetCurrentDir()) + u"tests/fixtures/render/dtd_subset.svg";
  for (const String& url : {path, path + u"?v=2", u"file://" + path + u"#top"}) {
    THtImage* img = Doc->GetImage(url, nullptr, false);
    ASSERT_TRUE(img) << ToUTF8(url);
    EXPECT_TRUE(img->Vector);
    EXPECT_EQ(img->Width, 120) << ToUTF8(url);
    EXPECT_EQ(img->Height, 80) << ToUTF8(url);
  }
  Doc->LoadfromFile(path);
  const String text = Doc->GetInnerText();
  EXPECT_EQ(text.find(u"]>"), String::npos) << ToUTF8(text);
  EXPECT_NE(text.find(u"Fill & stroke"), String::npos) << ToUTF8(text);
  TElement* svg = nullptr;
  Walk(Doc.get(), [&](TElement* e) {
    if (!svg && e->Tag() == u"svg") svg = e;
  });
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->GetAttribute(u"xmlns"), u"http://www.w3.org/2000/svg");
}

// An SVG picture whose entity references expand past the SVG budget (a 10 KB
// entity named 200 times) stops at the parser's error: the picture stays
// unloaded and the page goes on (tools/gen/hostile_amplification.py writes the
// 100 KB x 20,000 form, which ran the page out of memory).
TEST_F(DocImages, SvgEntitiesPastTheirBudgetLeaveThePictureUnloaded) {
  InitializeSVG();
  const String value(10240, u'x');
  String refs;
  for (int i = 0; i < 200; ++i) refs += u"&big;";
  const String svg = u"<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY big \"" + value +
                     u"\">]><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"><text>" + refs +
                     u"</text></svg>";
  THtImage* img = Doc->GetImage(u"data:image/svg+xml," + svg, nullptr, false);
  ASSERT_TRUE(img);
  EXPECT_FALSE(img->GetLoaded());
}

// Text is recorded with fonts of the picture's own document, which is gone once the
// picture is made: the recording keeps them, so later paints read live fonts (a freed
// one is a use after free under AddressSanitizer).
TEST_F(DocImages, MarkupPictureTextKeepsItsFonts) {
  InitializeSVG();
  InitializeDraw();
  InitializeBackends();
  Doc = std::make_unique<TRecordingDocument>(&THtCanvasDX::ClassInfo());
  THtImage* text = Doc->GetImage(u"data:image/svg+xml,<?xml version='1.0'?><p>hello</p>", nullptr, false);
  ASSERT_TRUE(text && text->Meta);
  const THtMetaTextRec* rec = nullptr;
  for (Integer i = 0; i < text->Meta->Count() && !rec; ++i)
    rec = dynamic_cast<const THtMetaTextRec*>(text->Meta->GetRec(i));
  ASSERT_TRUE(rec && rec->Font);
  EXPECT_TRUE(text->Meta->OwnedFonts);
  EXPECT_FALSE(rec->Font->RealName.empty());
  EXPECT_GT(rec->Font->Height(), 0);
  Doc.reset();
  FinalizeBackends();
}

TEST_F(DocImages, FileHelpers) {
  EXPECT_TRUE(THtDocument::ImageFiletoBytes(u"").empty());
  EXPECT_TRUE(THtDocument::ImageFiletoBytes(u"/nonexistent/x.png").empty());
  EXPECT_TRUE(THtDocument::ImageFiletoString(u"/nonexistent/x.png").empty());
  const String png = TempFile("helper.png", kPNG);
  EXPECT_EQ(THtDocument::ImageFiletoBytes(png), kPNG);
  EXPECT_EQ(THtDocument::ImageFiletoString(png).size(), kPNG.size());
  DeleteFile(png);
  // A 2 x 2 32-bit bitmap comes back as 24 bits with the same colours.
  TImagePixels px;
  px.Allocate(2, 2, 32);
  const Cardinal c[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
  std::memcpy(px.Data.data(), c, 8);
  std::memcpy(px.ScanLine(1), c + 2, 8);
  const String bmp = TempFile("h.BMP", WriteBMP24(px));
  const TBytes b = THtDocument::ImageFiletoBytes(bmp);
  DeleteFile(bmp);
  ASSERT_GT(b.size(), 54u);
  EXPECT_EQ(b[28], 24);
  TImagePixels back;
  ASSERT_TRUE(ReadBMP(b.data(), b.size(), back, true));
  for (Integer i = 0; i < 4; ++i) {
    Cardinal v;
    std::memcpy(&v, back.ScanLine(i / 2) + 4 * (i % 2), 4);
    EXPECT_EQ(v, c[i]) << i;
  }
}

// ---- The background loader ---------------------------------------------------------------------

TEST_F(DocImages, BackgroundLoadsFillTheImageAndFlagTheDocument) {
  Doc->BackgroundImageLoading = true;
  std::atomic<Integer> after{0};
  Doc->OnGetImage = [](THtDocument*, const String&, TElement*, TBytes& Data) {
    Data = kPNG;
    return true;
  };
  Doc->AfterImageLoaded = [&](THtDocument*, const String&, THtImage*) { ++after; };
  Doc->NeedRecalc = false;
  Doc->NeedRepaint = false;
  THtImage* img = Doc->GetImage(u"bg.png", nullptr, false);
  ASSERT_TRUE(img);
  // The image counts as loaded before its result callback runs on the loader thread.
  ASSERT_TRUE(WaitFor([&] { return Doc->AllImagesLoaded() && after == 1; }));
  EXPECT_EQ(img->LoadState, 2);
  EXPECT_EQ(img->ImageFormat, ifPNG);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(Doc->NeedRecalc && Doc->NeedRepaint);
  // The same URL is the same image, not a second load.
  EXPECT_EQ(Doc->GetImage(u"bg.png", nullptr, false), img);
}

TEST_F(DocImages, BackgroundLoadsWithoutCallbacksEnd) {
  const String png = TempFile("bg.png", kPNG);
  Doc->CurrentFile = ExtractFilePath(png) + u"page.html";
  Doc->BackgroundImageLoading = true;
  std::atomic<Integer> failed{0};
  Doc->OnImageLoadedFailed = [&](THtDocument*, const String&, THtImage*) { ++failed; };
  THtImage* found = Doc->GetImage(u"vm_images_bg.png", nullptr, false);
  THtImage* missing = Doc->GetImage(u"vm_images_none.png", nullptr, false);
  ASSERT_TRUE(WaitFor([&] { return Doc->AllImagesLoaded() && failed == 1; })) << "served, not left loading";
  EXPECT_EQ(found->LoadState, 2);
  EXPECT_EQ(found->ImageFormat, ifPNG);
  EXPECT_EQ(missing->LoadState, 3);
  EXPECT_EQ(failed, 1);
  DeleteFile(png);
}

TEST_F(DocImages, DestroyingWaitsForARunningFetchAndDropsTheRest) {
  std::atomic<bool> started{false}, returned{false}, applied{false};
  Doc->BackgroundImageLoading = true;
  Doc->OnGetImage = [&](THtDocument* D, const String&, TElement*, TBytes& Data) {
    started = true;
    std::this_thread::sleep_for(50ms);
    Data = kPNG;
    returned = true;
    return true;
  };
  Doc->AfterImageLoaded = [&](THtDocument*, const String&, THtImage*) { applied = true; };
  for (int i = 0; i < 5; ++i) Doc->GetImage(u"slow" + IntToStr(i), nullptr, false);
  ASSERT_TRUE(WaitFor([&] { return bool(started); }));
  Doc.reset();
  EXPECT_TRUE(returned) << "the document outlived the callback";
  EXPECT_FALSE(applied);
  EXPECT_EQ(HtImageLoader(false)->QueueCount(), 0);
}

// Many documents loading at once, every other one freed while its loads are
// queued or running; the rest finish, with the loader's queued invalidations
// drained on this thread meanwhile. Meant for the thread sanitizer as well.
TEST_F(DocImages, ManyDocumentsFreedMidLoad) {
  std::atomic<Integer> fetched{0};
  std::array<std::atomic<Integer>, 12> applied{};
  std::vector<std::unique_ptr<TRecordingDocument>> docs;
  for (int d = 0; d < 12; ++d) {
    auto doc = std::make_unique<TRecordingDocument>();
    doc->BackgroundImageLoading = true;
    doc->OnGetImage = [&](THtDocument*, const String& Url, TElement*, TBytes& Data) {
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (Url.size() % 5)));
      ++fetched;
      Data = kPNG;
      return true;
    };
    doc->AfterImageLoaded = [&applied, d](THtDocument*, const String&, THtImage*) { ++applied[size_t(d)]; };
    for (int i = 0; i < 6; ++i) doc->GetImage(u"p" + IntToStr(d) + u"_" + IntToStr(i) + u".png", nullptr, false);
    docs.push_back(std::move(doc));
  }
  for (size_t d = 0; d < docs.size(); d += 2) docs[d].reset();
  ASSERT_TRUE(WaitFor([&] {
    CheckSynchronize(0);
    for (size_t d = 0; d < docs.size(); ++d)
      if (docs[d] && (!docs[d]->AllImagesLoaded() || applied[d] < 6)) return false;
    return true;
  }));
  for (size_t d = 1; d < docs.size(); d += 2) EXPECT_EQ(applied[d], 6) << "every load of a kept document once";
  EXPECT_GE(fetched, 36);
  docs.clear();
  CheckSynchronize(0);
  EXPECT_EQ(HtImageLoader(false)->QueueCount(), 0);
}

// ---- The img element ------------------------------------------------------------------------------

class ImageElement : public RenderTest {
 protected:
  TImageElement* Img(const String& Css, const String& Attrs = u"src=pic.png") {
    Detach();
    Load(u"<body><img id=i " + Attrs + u"></body>", u"#i{" + Css + u"}");
    Doc->OnGetImageObject = [this](THtDocument*, const String& Url, TElement*) -> THtImage* {
      return Url == u"pic.png" ? Picture(W, H) : nullptr;
    };
    Doc->OnGetUrl = [](THtDocument*, const String&, TElement*) { return String(); };
    Restyle();
    return static_cast<TImageElement*>(E("i"));
  }
  // Before the document is replaced.
  virtual void Detach() {}
  Integer W = 200, H = 100;
};

TEST_F(ImageElement, SizesFromPictureAndCss) {
  struct Case {
    const char* Css;
    Single W, H;
  } cases[] = {
      {"", 200, 100},
      {"width:50px", 50, 25},
      {"height:30px", 60, 30},
      {"max-width:100px", 100, 50},
      {"width:50px;height:30px", 50, 30},
      {"height:30.6px", 62, 31},
      {"width:30.6px", 30.6f, 15.3f},
      {"max-height:20px", 40, 20},
  };
  for (const Case& c : cases) {
    TImageElement* x = Img(UTF8ToString(c.Css));
    Single w, h;
    ASSERT_TRUE(x->GetIntrinsicSize(w, h)) << c.Css;
    EXPECT_EQ(w, 200);
    x->ApplySizeLimits();
    EXPECT_NEAR(x->Box().ContentWidth, c.W, 1e-3) << c.Css;
    EXPECT_NEAR(x->Box().ContentHeight, c.H, 1e-3) << c.Css;
  }
  TImageElement* x = Img(u"");
  Doc->FFitScale = 0.95f;
  Single w, h;
  x->GetIntrinsicSize(w, h);
  x->ApplySizeLimits();
  EXPECT_NEAR(x->Box().ContentWidth, 190, 1e-3);
  EXPECT_NEAR(x->Box().ContentHeight, 95, 1e-3);
}

TEST_F(ImageElement, ContainersMeasureThePictureWithoutAWidth) {
  // A table cell, an inline-block and a float shrink to their content: a picture
  // without a width counts at its own size, scaled by a set height or a limit.
  struct Case {
    const char* Css;
    Single W;
  } cases[] = {{"", 200}, {"height:30px", 60}, {"max-width:120px", 120}};
  for (const Case& c : cases) {
    Load(u"<body style='margin:0'><table cellspacing=0><tr><td id=c style='padding:0'><img src=pic.png></td></tr>"
         u"</table><div id=b style='display:inline-block'><img src=pic.png></div>"
         u"<div id=f style='float:left'><img src=pic.png></div></body>",
         u"img{" + UTF8ToString(c.Css) + u"}");
    Doc->OnGetImageObject = [this](THtDocument*, const String& Url, TElement*) -> THtImage* {
      return Url == u"pic.png" ? Picture(W, H) : nullptr;
    };
    Doc->OnGetUrl = [](THtDocument*, const String&, TElement*) { return String(); };
    Restyle();
    Doc->CalcSize(800, 600);
    for (const char* id : {"c", "b", "f"}) {
      const TRectF r = E(id)->BorderRect();
      EXPECT_NEAR(r.Right - r.Left, c.W, 0.5) << c.Css << " " << id;
    }
  }
}

TEST_F(ImageElement, MissingPictureIsSixteenSquare) {
  TImageElement* x = Img(u"", u"src=gone.png");
  Single w, h;
  ASSERT_TRUE(x->GetIntrinsicSize(w, h));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  EXPECT_TRUE(x->Url().empty());
  // The short source stays as text: the next load asks again.
  EXPECT_EQ(x->Content(), u"gone.png");
  x = Img(u"width:100px;height:50px", u"src=gone.png");
  EXPECT_FALSE(x->GetIntrinsicSize(w, h));
  x->ApplySizeLimits();
  EXPECT_EQ(x->Box().ContentWidth, 100);
}

TEST_F(ImageElement, AttributesAndStyle) {
  TImageElement* x = Img(u"", u"src='  a%20b+c.png' hspace=4 vspace=2");
  EXPECT_EQ(x->Url(), u"a b c.png");
  EXPECT_EQ(x->Style()->fDisplay, dsInlineBlock);
  EXPECT_EQ(x->Style()->MarginLeft().GetPx(), 4);
  EXPECT_EQ(x->Style()->MarginBottom().GetPx(), 2);
  EXPECT_EQ(x->GetRawInnerText(), u" ");
  EXPECT_EQ(x->LastChar(), 1);
  x->ParseAttribute(u"src", u"  data:image/png;base64,a%20b");
  EXPECT_EQ(x->Url(), u"data:image/png;base64,a%20b");
  EXPECT_TRUE(x->Embedded());
  // A new source lets go of the picture.
  x = Img(u"");
  Single w, h;
  x->GetIntrinsicSize(w, h);
  ASSERT_TRUE(x->HI);
  Doc->NeedRecalc = false;
  x->ParseAttribute(u"src", u"other.png");
  EXPECT_FALSE(x->HI);
  EXPECT_TRUE(Doc->NeedRecalc);
}

TEST_F(ImageElement, DataUrlsAreWrittenBackWhole) {
  const String src = u"data:image/png;base64," + BytesToBase64(kPNG);
  TImageElement* x = Img(u"", u"src=\"" + src + u"\"");
  Single w, h;
  x->GetIntrinsicSize(w, h);
  ASSERT_TRUE(x->HI);
  EXPECT_EQ(x->InlinePrefix, u"data:image/png;base64,");
  EXPECT_EQ(x->GetAttribute(u"src"), u"") << "not kept twice";
  // The base image class keeps no bytes: give it a stream through a real picture.
  if (x->HI->GetStream()) {
    const String html = x->GetOuterHTML();
    EXPECT_NE(html.find(BytesToBase64(kPNG).substr(0, 40)), String::npos) << ToUTF8(html);
    EXPECT_EQ(x->GetAttribute(u"src"), u"");
  }
  EXPECT_EQ(x->HI, x->InternalObject());
}

TEST_F(ImageElement, UserSizeGoesToStyleAndAttributes) {
  TImageElement* x = Img(u"");
  Doc->SizingElement = x;
  x->SetUserWidth(120);
  x->SetUserHeight(80);
  x->ApplyUserSize();
  Restyle();
  EXPECT_EQ(x->Style()->Width().GetPx(), 120) << ToUTF8(x->GetAttribute(u"style"));
  EXPECT_EQ(x->Style()->Height().GetPx(), 80) << ToUTF8(x->GetAttribute(u"style"));
  EXPECT_EQ(x->GetAttribute(u"width"), u"120");
  EXPECT_EQ(x->GetAttribute(u"height"), u"80");
  EXPECT_EQ(x->GetUserWidth(), 0);
}

// Painting on the logging canvas: picture, placeholder frames and the border on top.
class ImagePaint : public ImageElement {
 protected:
  void TearDown() override {
    Detach();
    ImageElement::TearDown();
  }
  // The canvas is the test's, not the document's.
  void Detach() override {
    if (Doc && Canvas && Doc->Surface.get() == Canvas.get()) static_cast<void>(Doc->Surface.release());
  }
  // X laid out with its margin box at (L, T), Extra pixels of borders and paddings
  // wider and taller than its content.
  std::vector<std::string> Paint(TImageElement* X, Single L, Single T, Single Extra = 0, bool Inline = true) {
    Detach();
    Canvas = std::make_unique<TLogCanvas>(300, 200);
    THtCanvasScene scene;
    scene.Init(nullptr, TRect{0, 0, 300, 200});
    Canvas->BeginScene(scene);
    Doc->Surface.reset(Canvas.get());
    Single w, h;
    X->GetIntrinsicSize(w, h);
    X->ApplySizeLimits();
    X->WritableBox().OuterRect = {L, T, L + X->WritableBox().ContentWidth + Extra,
                                  T + X->WritableBox().ContentHeight + Extra};
    X->CalcRects();
    X->GetStyle()->CalculatedOpacity = 1;
    Canvas->Calls.clear();
    if (Inline)
      X->DrawInline(nullptr, THtDrawInfo{});
    else
      X->DrawBlock(nullptr, THtDrawInfo{});
    return Canvas->Calls;
  }
  std::unique_ptr<TLogCanvas> Canvas;
};

TEST_F(ImagePaint, PictureThenBorder) {
  TImageElement* x = Img(u"width:40px;border:2px solid red");
  const auto calls = Paint(x, 10, 20, 4);
  // The picture is drawn inside the clip of the border box, the border after it.
  const std::vector<std::string> want = {"SaveState", "IntersectClip path", "RestoreState", "Smooth off",
                                         "DrawRectangle FFFF0000 w2 10,20,44,24", "Smooth on"};
  EXPECT_EQ(calls, want);
  ASSERT_EQ(Canvas->Images.size(), 1u);
  const TRectF r = Canvas->Images[0];
  EXPECT_EQ(TRectF({12, 22, 52, 42}), r);
}

TEST_F(ImagePaint, PlaceholdersAndHiddenImages) {
  TImageElement* x = Img(u"", u"src=gone.png");
  auto calls = Paint(x, 0, 0);
  ASSERT_EQ(Canvas->Only("DrawRectangle").size(), 1u) << ::testing::PrintToString(calls);
  EXPECT_EQ(Canvas->Only("DrawRectangle")[0], "DrawRectangle FFDDDDDD w1 0,0,16,16");
  x = Img(u"width:100px;height:50px", u"src=gone.png");
  calls = Paint(x, 0, 0);
  ASSERT_EQ(Canvas->Only("DrawRectangle").size(), 1u) << ::testing::PrintToString(calls);
  EXPECT_NE(Canvas->Only("DrawRectangle")[0].find("style1"), std::string::npos) << "dashed above 20 px";
  x = Img(u"");
  Doc->ShowImages = false;
  calls = Paint(x, 0, 0);
  EXPECT_TRUE(Canvas->Only("DrawImage").empty());
}

}  // namespace
