// Dragging SVG points and groups with the pointer, as the glyph editor does:
// the dragged part follows the pointer pixel for pixel at any svg scale, the
// rest stays, and the drag end reports the offset once.
#include "svg_test_util.h"

namespace {

constexpr Cardinal kRedArgb = 0xFFFF0000, kBlueArgb = 0xFF0000FF;

class SvgDrag : public SvgTest {
 protected:
  // An svg of Size pixels over a viewBox of 1000 units: a blue outline square
  // (units 100..300) and a red point at units (P, P) of 50 units.
  TSVGElement* Editor(Integer Size, Integer P, const String& PointAttrs = String(),
                      const String& Css = u".point{draggable:true}") {
    Doc = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
    Canvas = static_cast<THtCanvasDX*>(Doc->Surface.get());
    Doc->Styles->Parse(u"html,body{margin:0} svg{display:block} " + Css);
    Doc->Parse(u"<body><svg id=s width=" + IntToStr(Size) + u" height=" + IntToStr(Size) +
             u" viewBox=\"0 0 1000 1000\" preserveAspectRatio=\"xMidYMid meet\">"
             u"<path id=o d=\"M100,100h200v200h-200z\" fill=blue />"
             u"<g id=g><rect id=p class=point x=" +
             IntToStr(P) + u" y=" + IntToStr(P) + u" width=50 height=50 fill=red " + PointAttrs + u"/></g></svg></body>");
    Doc->CalcSize(800, 800);
    return As<TSVGElement>("s");
  }
  // Paints the whole page onto a fresh white bitmap.
  void Paint(TSVGElement*) {
    Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetPixelFormat(pf32bit);
    Bitmap->SetSize(800, 800);
    Doc->DoubleBuffered = false;
    Doc->Draw(&Bitmap->Canvas(), TRect{0, 0, 800, 800});
    if (getenv("SVGDRAG_PNG")) Bitmap->Canvas().SaveToPNG(u"/tmp/in42/svgdrag.png");
  }
  // The red pixels' bounding box.
  TRect Found(Cardinal Color) {
    TRect r{10000, 10000, -1, -1};
    for (Integer y = 0; y < 800; ++y)
      for (Integer x = 0; x < 800; ++x)
        if (Pixel(x, y) == Color) {
          r.Left = std::min(r.Left, x);
          r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1);
          r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }
};

TEST_F(SvgDrag, APointFollowsThePointerAtAnyScale) {
  struct Case {
    Integer Size;  // svg pixels for 1000 units
    Integer DX, DY;
  } cases[] = {{200, 11, 0}, {200, 37, -23}, {500, -120, 64}, {800, 37, -23}, {1000, 11, 0}};
  for (const Case& c : cases) {
    TSVGElement* s = Editor(c.Size, 500);
    Paint(s);
    const TRect point = Found(kRedArgb), outline = Found(kBlueArgb);
    ASSERT_GT(point.Right, point.Left) << c.Size;
    const Integer px = (point.Left + point.Right) / 2, py = (point.Top + point.Bottom) / 2;
    std::vector<std::string> ends;
    Doc->OnElementDragEnd = [&](TObject*, TElement* El, const TPoint& P) {
      ends.push_back(ToUTF8(El->GetAttribute(u"id")) + " " + std::to_string(P.X) + "," + std::to_string(P.Y) + " " +
                     std::to_string(Doc->DragX) + "," + std::to_string(Doc->DragY));
    };
    Doc->OnMouseDown(px, py, true, {ssLeft});
    ASSERT_EQ(Doc->DragElement, E("p")) << c.Size;
    Doc->OnMouseMove(px + c.DX, py + c.DY, {ssLeft});
    Paint(s);
    // Mid-drag: the marker moved by exactly the offset, the outline not at all.
    const TRect moved = Found(kRedArgb);
    EXPECT_EQ(moved.Left - point.Left, c.DX) << c.Size;
    EXPECT_EQ(moved.Top - point.Top, c.DY) << c.Size;
    EXPECT_EQ(moved.Right - moved.Left, point.Right - point.Left) << c.Size;
    EXPECT_EQ(Found(kBlueArgb).Left, outline.Left);
    EXPECT_EQ(Found(kBlueArgb).Top, outline.Top);
    Doc->OnMouseDown(px + c.DX, py + c.DY, false, {ssLeft});
    EXPECT_EQ(ends, std::vector<std::string>{"p " + std::to_string(px + c.DX) + "," + std::to_string(py + c.DY) +
                                             " " + std::to_string(c.DX) + "," + std::to_string(c.DY)});
    EXPECT_DOUBLE_EQ(s->VXRatio, c.Size / 1000.0);
    EXPECT_EQ(Doc->DragX, 0);
    Paint(s);
    EXPECT_EQ(Found(kRedArgb).Left, point.Left) << "back in place until the host moves the point";
  }
}

TEST_F(SvgDrag, AGroupFollowsThePointerAtAnyScale) {
  for (Integer size : {200, 500, 1000}) {
    TSVGElement* s = Editor(size, 500, String(), u"#g{draggable:true}");
    Paint(s);
    const TRect point = Found(kRedArgb);
    const Integer px = (point.Left + point.Right) / 2, py = (point.Top + point.Bottom) / 2;
    Doc->OnMouseDown(px, py, true, {ssLeft});
    ASSERT_EQ(Doc->DragElement, E("g")) << size;
    Doc->OnMouseMove(px + 30, py - 20, {ssLeft});
    Paint(s);
    EXPECT_EQ(Found(kRedArgb).Left - point.Left, 30) << size;
    EXPECT_EQ(Found(kRedArgb).Top - point.Top, -20) << size;
    Doc->OnMouseDown(px + 30, py - 20, false, {ssLeft});
  }
}

}  // namespace
