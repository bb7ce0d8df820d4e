// Untrusted bytes as a sequence of calls with arbitrary numbers on the default
// canvas, then on the GDI+-role canvas and on the GDI-role canvas (GDI+ allowed
// or not, by the first byte), each on a 256 x 256 image: scenes, states, clips,
// transforms, pens, brushes, shapes, paths, hit tests, form-control glyphs, box
// shadows and backdrop blur. Nothing may crash, hang or grow without bound, and
// each canvas must still draw afterwards.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "fuzzreader.h"
#include "backends/canvasdx.h"
#include "backends/canvasgdi.h"
#include "backends/canvasgp.h"
#include "backends/pathdx.h"
#include "draw/draw_init.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

namespace {

// Replays one input as a series of drawing calls on three canvas kinds in turn. The reader extends
// TFuzzReader with colours and rectangles, and Pen, Brush and Path build random drawing objects
// from the same byte stream, so each byte used shifts the meaning of those after it. RunCalls
// opens a scene with random settings, picks calls by byte, then opens a plain scene and checks one
// pixel. Exceptions of type Exception are accepted during the random part but not in that last
// check.
struct TReader : TFuzzReader {
  uint32_t C() { return uint32_t(B()) << 24 | uint32_t(B()) << 16 | uint32_t(B()) << 8 | B(); }
  TRectF R() {
    const float l = F(), t = F();
    return {l, t, l + F(), t + F()};
  }
};

std::unique_ptr<THtPen> Pen(TReader& r) {
  auto p = std::make_unique<THtPen>(r.C(), r.F());
  // One byte sets three properties by mixed-radix digits: 100 gives style 100 % 6 = 4, join 100 /
  // 6 % 3 = 1 and cap 100 / 18 % 3 = 2.
  const uint8_t b = r.B();
  p->SetStyle(THtPenStyle(b % 6));
  p->SetLineJoin(THtLineJoin(b / 6 % 3));
  p->SetLineCap(THtLineCap(b / 18 % 3));
  p->SetDashOffset(r.F());
  for (uint8_t i = r.B() % 6; i > 0; --i) p->Dashes.push_back(r.F());
  return p;
}

// Kinds 1 and 2 make gradients and go on to read up to four colour stops; kinds 0 and 3 start from
// a plain colour and return early, kind 3 being relabelled as an image brush with no image set
// here.
std::unique_ptr<THtBrush> Brush(TReader& r) {
  const uint8_t kind = r.B() % 4;
  std::unique_ptr<THtBrush> b;
  if (kind == 1) {
    const TRectF g = r.R();
    b.reset(THtBrush::ClassInfo().CreateGradient(g, 0, 0, r.F(), r.R()));
  } else if (kind == 2) {
    THtCustomMatrix* m = r.B() & 1 ? new THtCustomMatrix(r.F(), r.F(), r.F(), r.F(), r.F(), r.F()) : nullptr;
    const float cx = r.F(), cy = r.F(), fx = r.F(), fy = r.F(), rad = r.F();
    b.reset(THtBrush::ClassInfo().CreateRadialGradient(0, 0, cx, cy, fx, fy, rad, m));
  } else {
    b = std::make_unique<THtBrush>(r.C());
    b->Kind = kind == 3 ? hbImage : hbSolid;
    return b;
  }
  TSingleArray pos;
  TCardinalArray cols;
  for (uint8_t i = r.B() % 5; i > 0; --i) {
    // Positions are raw numbers, neither sorted nor held to 0..1, so the gradient code meets
    // disordered stops too.
    pos.push_back(r.F());
    cols.push_back(r.C());
  }
  if (!cols.empty()) b->SetGradientColors(pos, cols);
  return b;
}

std::unique_ptr<THtPath> Path(TReader& r) {
  // The cast gives both arms of the conditional a common pointer type; without it the two
  // unrelated new expressions would not compile together.
  std::unique_ptr<THtPath> p(r.B() & 1 ? static_cast<THtPath*>(new THtPathDX) : new THtCustomPath);
  p->SetFillModeWinding(r.B() & 1);
  // Up to seven steps in random order, so a path may be empty, or begin with a line or a
  // CloseFigure before any MoveTo.
  for (uint8_t i = r.B() % 8; i > 0; --i) {
    switch (r.B() % 7) {
      case 0: p->MoveTo(r.F(), r.F()); break;
      case 1: p->LineTo(r.F(), r.F()); break;
      case 2: p->AddBeziers({{r.F(), r.F()}, {r.F(), r.F()}, {r.F(), r.F()}, {r.F(), r.F()}}); break;
      case 3: p->AddArc(r.F(), r.F(), r.F(), r.F(), r.F(), r.F(), 1); break;
      case 4: p->AddRectangle(r.F(), r.F(), r.F(), r.F()); break;
      case 5: p->AddRoundRect(r.F(), r.F(), r.F(), r.F(), r.F(), r.F()); break;
      default: p->CloseFigure(); break;
    }
  }
  return p;
}

// The constructor does the library start-up, so a static instance runs it once, draw layer first
// and back ends second.
struct TStartUp {
  TStartUp() {
    InitializeDraw();
    InitializeBackends();
  }
};

template <class TCanvasKind>
void RunCalls(const uint8_t* data, size_t size) {
  TReader r{data, size};
  TBitmap bmp;
  bmp.SetSize(256, 256);
  TCanvasKind c;
  // Peeks at the first byte without consuming it. The reader delivers the same byte again as the
  // first scene's flags, so bit 0 also turns on that scene's ClipRect. The constexpr test keeps
  // the line out of the other two instantiations.
  if constexpr (std::is_same_v<TCanvasKind, THtCanvasGDI>) c.AllowGDIP = size && (data[0] & 1);
  // Opens a scene from fresh flag bits. It is called at the start and again whenever the input
  // asks for a new scene.
  auto begin = [&] {
    THtCanvasScene s;
    s.Init(&bmp.Canvas(), {0, 0, 256, 256});
    const uint8_t how = r.B();
    // Each edge moves by -128..127 from the image's own, so the right edge lands in 128..383 and
    // the clip may be smaller than the image or reach past it.
    if (how & 1) s.ClipRect = {int8_t(r.B()), int8_t(r.B()), 256 + int8_t(r.B()), 256 + int8_t(r.B())};
    if (how & 2) s.OffsetX = r.F(), s.OffsetY = r.F();
    if (how & 4) s.Scale = r.F();
    if (how & 8) {
      s.Window = 7;
      // Bit 16 decides whether the device context's window agrees with the scene's 7 or is 0,
      // which covers both the matching and the differing case.
      SetDCWindow(bmp.Canvas().Handle(), how & 16 ? 7 : 0);
    }
    try {
      c.BeginScene(s);
    } catch (const Exception&) {
    }
  };
  begin();
  try {
    // Stops at the end of the input or after 96 calls, which bounds the time spent on one input.
    for (int ops = 0; r.N && ops < 96; ++ops) {
      switch (r.B() % 29) {
        case 0: c.SaveState(); break;
        case 1: c.RestoreState(); break;
        case 2: c.IntersectClip(r.R()); break;
        case 3: c.SetClip(r.R()); break;
        // The temporary path lives until the end of the full statement, so the raw pointer stays
        // valid during the call. The pens, brushes and paths below rely on the same rule.
        case 4: c.IntersectClip(Path(r).get()); break;
        case 5: c.SetSmoothingMode(r.B() & 1); break;
        case 6: {
          THtCustomMatrix m(r.F(), r.F(), r.F(), r.F(), r.F(), r.F());
          c.MatrixTransform(&m, r.B() & 1);
          break;
        }
        case 7: c.ScaleTransform(r.F(), r.F()); break;
        case 8: c.RotateTransform(r.F()); break;
        case 9: c.Clear(r.C()); break;
        case 10: c.DrawLine(Pen(r).get(), r.F(), r.F(), r.F(), r.F()); break;
        case 11: c.DrawRectangle(Pen(r).get(), r.F(), r.F(), r.F(), r.F()); break;
        case 12: c.RoundRect(Pen(r).get(), r.R(), r.F(), r.F()); break;
        case 13: c.DrawEllipse(Pen(r).get(), r.F(), r.F(), r.F(), r.F()); break;
        case 14: c.DrawArc(Pen(r).get(), r.F(), r.F(), r.F(), r.F(), r.F(), r.F()); break;
        case 15: c.DrawPath(Pen(r).get(), Path(r).get()); break;
        case 16: c.FillRectangle(Brush(r).get(), r.F(), r.F(), r.F(), r.F()); break;
        case 17: c.FillRoundRect(Brush(r).get(), r.R(), r.F(), r.F()); break;
        case 18: c.FillEllipse(Brush(r).get(), r.F(), r.F(), r.F(), r.F()); break;
        case 19: c.FillPath(Brush(r).get(), Path(r).get()); break;
        case 20: c.PointInPath(r.F(), r.F(), Path(r).get()); break;
        case 21: c.PointOnPath(r.F(), r.F(), Path(r).get(), r.F()); break;
        case 22: c.DrawCheck(r.R(), 96, r.B() & 1, r.B() & 1, r.B() & 1, r.B() & 1); break;
        case 23: c.DrawRadio(r.R(), 96, r.B() & 1, r.B() & 1, r.B() & 1, r.B() & 1); break;
        case 24: c.TranslateTransform(r.F(), r.F()); break;
        case 25: {
          const TRectF box = r.R();
          const Single rad = r.F();
          const uint8_t f = r.B();
          const THtShadowProps p =
              MakeShadowProps(box, rad, f & 1, r.F(), r.F(), r.F(), r.C(), r.B(), f & 2, f & 4);
          c.DrawShadow(f & 8 ? Path(r).get() : nullptr, p);
          break;
        }
        case 26: {
          const TRectF box = r.R();
          c.BlurRect(box, Path(r).get(), r.F());
          break;
        }
        case 27: c.DrawButton(r.R(), 96, r.B() & 1, r.B() & 1, r.B() & 1, r.B() & 1); break;
        // Selector 28 ends the scene and begins another on the same canvas, so state carried from
        // one scene to the next is exercised.
        default:
          c.EndScene();
          begin();
          break;
      }
    }
    // An exception from any call above skips this line, so the plain scene below may begin while
    // the earlier one is still open.
    c.EndScene();
  } catch (const Exception&) {
  }
  // Still drawing afterwards.
  THtCanvasScene s;
  s.Init(&bmp.Canvas(), {0, 0, 256, 256});
  c.BeginScene(s);
  THtBrush red(0xFFFF0000);
  c.FillRectangle(&red, 0, 0, 4, 4);
  c.EndScene();
  uint32_t px;
  // Byte 4 of row 1 is pixel (1, 1) at four bytes per pixel, inside the red 4 x 4 square. It must
  // be exactly opaque red, whatever clip, transform or scale the random calls left behind.
  std::memcpy(&px, bmp.ScanLine(1) + 4, 4);
  if (px != 0xFFFF0000) __builtin_trap();
  SetDCWindow(bmp.Canvas().Handle(), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TStartUp startUp;
  RunCalls<THtCanvasDX>(data, size);
  RunCalls<THtCanvasGP>(data, size);
  RunCalls<THtCanvasGDI>(data, size);
  return 0;
}
