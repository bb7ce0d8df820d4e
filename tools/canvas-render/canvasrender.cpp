// canvas-render SCENARIO OUT.png|OUT.pdf [--size WxH] [--scale S]
//
// Draws a scenario, one operation per line, through the Direct2D-role back end
// (paths of THtPathDX on a device-context render target) into a PNG or a PDF page.
// It is the probe the pixel checks against other rasterisers go through.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backends/d2dhelper.h"
#include "backends/pathdx.h"
#include "gdi/devicecontext.h"
#include "rtl/sysutils.h"

namespace {

const char* kHelp =
    "usage: canvas-render SCENARIO OUT.png|OUT.pdf [--size WxH] [--scale S]\n"
    "\n"
    "Draws SCENARIO (one operation a line, '#' starts a comment) on a transparent\n"
    "W x H surface (200 x 200 unless --size), everything scaled by S (1). A PDF\n"
    "gets one page of W x H points.\n"
    "\n"
    "Paints (PAINT):\n"
    "  #RRGGBB  #AARRGGBB\n"
    "  linear(X0,Y0,X1,Y1,EXTEND,POS:COLOR,...)\n"
    "  radial(CX,CY,RX,RY,FX,FY,EXTEND,POS:COLOR,...)   EXTEND: pad repeat mirror\n"
    "\n"
    "Operations (PATH is SVG path data, the rest of the line):\n"
    "  clear PAINT                         fill the whole surface, clips aside\n"
    "  fill PAINT nonzero|evenodd PATH\n"
    "  stroke PAINT [width=W] [cap=flat|square|round] [join=miter|bevel|round]\n"
    "         [miter=M] [dash=solid|dash|dot|dashdot|dashdotdot|A,B,...]\n"
    "         [offset=O] [opacity=A] PATH\n"
    "         dashes and offset count in widths; M in half widths; a named\n"
    "         dash style gets square dash caps\n"
    "  cliprect X Y W H                    clip to the rectangle's bounds\n"
    "  clip nonzero|evenodd PATH           clip to a path (a layer)\n"
    "  layer OPACITY [nonzero|evenodd PATH]  draw into a layer, masked when a path follows\n"
    "  pop                                 undo the last cliprect, clip or layer\n"
    "  transform A B C D E F | translate X Y | scale X Y | rotate DEG [CX CY] | identity\n"
    "  hits nonzero|evenodd PATH           print for every pixel centre whether the\n"
    "                                      filled path (under the transform) holds it:\n"
    "                                      one line of 0 and 1 a pixel row\n"
    "  antialias on|off\n"
    "  blend over|copy\n";

[[noreturn]] void Fail(const std::string& Msg, Integer Line = 0) {
  if (Line)
    std::cerr << "canvas-render: line " << Line << ": " << Msg << "\n";
  else
    std::cerr << "canvas-render: " << Msg << "\n";
  std::exit(2);
}

double Number(const std::string& S) {
  char* end = nullptr;
  const double v = std::strtod(S.c_str(), &end);
  if (S.empty() || *end) throw Exception(u"Not a number: " + UTF8ToString(S));
  return v;
}

Cardinal Color(const std::string& S) {
  if (S.size() != 7 && S.size() != 9) throw Exception(u"Not a colour: " + UTF8ToString(S));
  if (S[0] != '#') throw Exception(u"Not a colour: " + UTF8ToString(S));
  char* end = nullptr;
  const unsigned long v = std::strtoul(S.c_str() + 1, &end, 16);
  if (*end) throw Exception(u"Not a colour: " + UTF8ToString(S));
  return S.size() == 7 ? Cardinal(0xFF000000u | v) : Cardinal(v);
}

std::vector<std::string> Split(const std::string& S, char Sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : S) {
    if (c == Sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

D2D1_EXTEND_MODE Extend(const std::string& S) {
  if (S == "pad") return D2D1_EXTEND_MODE_CLAMP;
  if (S == "repeat") return D2D1_EXTEND_MODE_WRAP;
  if (S == "mirror") return D2D1_EXTEND_MODE_MIRROR;
  throw Exception(u"Unknown extend mode " + UTF8ToString(S));
}

class TRenderer {
 public:
  TRenderer(ID2D1RenderTarget* Target, double Scale) : FTarget(Target), FScale(Scale) { SetMatrix({}); }

  void Line(const std::string& Text) {
    std::istringstream in(Text);
    std::string op;
    in >> op;
    if (op.empty() || op[0] == '#') return;
    std::vector<std::string> words;
    std::string rest;
    if (op == "clear") {
      in >> rest;
      D2D1_COLOR_F c = ColorF(Color(rest));
      FTarget->Clear(&c);
    } else if (op == "fill") {
      std::string paint, rule;
      in >> paint >> rule;
      std::getline(in, rest);
      auto path = Path(rule, rest);
      IPtr<ID2D1Brush> b = Brush(paint);
      if (b) FTarget->FillGeometry(path->Geometry(), b.get());
    } else if (op == "stroke") {
      Stroke(in);
    } else if (op == "cliprect") {
      double x, y, w, h;
      if (!(in >> x >> y >> w >> h)) throw Exception(u"cliprect wants X Y W H");
      FTarget->PushAxisAlignedClip(RectF(Single(x), Single(y), Single(x + w), Single(y + h)),
                                   FTarget->GetAntialiasMode());
      FPushed.push_back(false);
    } else if (op == "clip") {
      std::string rule;
      in >> rule;
      std::getline(in, rest);
      PushLayer(1, Path(rule, rest).get());
    } else if (op == "layer") {
      std::string opacity, rule;
      in >> opacity >> rule;
      std::getline(in, rest);
      PushLayer(Single(Number(opacity)), rule.empty() ? nullptr : Path(rule, rest).get());
    } else if (op == "pop") {
      if (FPushed.empty()) throw Exception(u"Nothing to pop");
      if (FPushed.back())
        FTarget->PopLayer();
      else
        FTarget->PopAxisAlignedClip();
      FPushed.pop_back();
    } else if (op == "transform" || op == "translate" || op == "scale" || op == "rotate" || op == "identity") {
      Transform(op, in);
    } else if (op == "hits") {
      std::string rule;
      in >> rule;
      std::getline(in, rest);
      auto path = Path(rule, rest);
      D2D1_MATRIX_3X2_F m;
      FTarget->GetTransform(&m);
      const D2D1_SIZE_U size = FTarget->GetPixelSize();
      for (UINT32 y = 0; y < size.height; ++y) {
        std::string row;
        for (UINT32 x = 0; x < size.width; ++x) {
          BOOL in = 0;
          path->Geometry()->FillContainsPoint(Point2F(x + 0.5f, y + 0.5f), &m, 0.25f, &in);
          row += in ? '1' : '0';
        }
        std::cout << row << "\n";
      }
    } else if (op == "antialias") {
      in >> rest;
      FTarget->SetAntialiasMode(rest == "off" ? D2D1_ANTIALIAS_MODE_ALIASED : D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    } else if (op == "blend") {
      in >> rest;
      FTarget->SetPrimitiveBlend(rest == "copy" ? D2D1_PRIMITIVE_BLEND_COPY : D2D1_PRIMITIVE_BLEND_SOURCE_OVER);
    } else {
      throw Exception(u"Unknown operation " + UTF8ToString(op));
    }
  }

  void Finish() {
    while (!FPushed.empty()) {
      if (FPushed.back())
        FTarget->PopLayer();
      else
        FTarget->PopAxisAlignedClip();
      FPushed.pop_back();
    }
  }

 private:
  std::unique_ptr<THtPathDX> Path(const std::string& Rule, const std::string& Data) {
    if (Rule != "nonzero" && Rule != "evenodd") throw Exception(u"The fill rule is nonzero or evenodd");
    auto p = std::make_unique<THtPathDX>();
    p->SetFillModeWinding(Rule == "nonzero");
    p->Parse(UTF8ToString(Data));
    p->EndPath();
    return p;
  }

  IPtr<ID2D1Brush> Brush(const std::string& Spec) {
    if (!Spec.empty() && Spec[0] == '#') {
      IPtr<ID2D1SolidColorBrush> b;
      FTarget->CreateSolidColorBrush(ColorF(Color(Spec)), nullptr, b);
      return IPtr<ID2D1Brush>(b.get());
    }
    const size_t open = Spec.find('('), close = Spec.rfind(')');
    if (open == std::string::npos || close != Spec.size() - 1) throw Exception(u"Not a paint: " + UTF8ToString(Spec));
    const std::string kind = Spec.substr(0, open);
    const std::vector<std::string> a = Split(Spec.substr(open + 1, close - open - 1), ',');
    const size_t fixed = kind == "linear" ? 4 : kind == "radial" ? 6 : 0;
    if (!fixed || a.size() < fixed + 2) throw Exception(u"Not a paint: " + UTF8ToString(Spec));
    std::vector<D2D1_GRADIENT_STOP> stops;
    for (size_t i = fixed + 1; i < a.size(); ++i) {
      const std::vector<std::string> s = Split(a[i], ':');
      if (s.size() != 2) throw Exception(u"A stop is POSITION:COLOR");
      stops.push_back({Single(Number(s[0])), ColorF(Color(s[1]))});
    }
    IPtr<ID2D1GradientStopCollection> col;
    OleCheck(FTarget->CreateGradientStopCollection(stops.data(), UINT32(stops.size()), D2D1_GAMMA_2_2,
                                                   Extend(a[fixed]), col));
    auto n = [&](size_t i) { return Single(Number(a[i])); };
    if (kind == "linear") {
      IPtr<ID2D1LinearGradientBrush> b;
      OleCheck(FTarget->CreateLinearGradientBrush({Point2F(n(0), n(1)), Point2F(n(2), n(3))}, nullptr, col.get(), b));
      return IPtr<ID2D1Brush>(b.get());
    }
    IPtr<ID2D1RadialGradientBrush> b;
    D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES r;
    r.center = Point2F(n(0), n(1));
    r.radiusX = n(2);
    r.radiusY = n(3);
    r.gradientOriginOffset = Point2F(n(4) - n(0), n(5) - n(1));
    OleCheck(FTarget->CreateRadialGradientBrush(r, nullptr, col.get(), b));
    return IPtr<ID2D1Brush>(b.get());
  }

  void Stroke(std::istringstream& In) {
    std::string paint;
    In >> paint;
    D2D1_STROKE_STYLE_PROPERTIES p;
    p.miterLimit = 8;
    std::vector<FLOAT> dashes;
    Single width = 1, opacity = 1;
    std::string word;
    std::streampos at = In.tellg();
    while (In >> word) {
      const size_t eq = word.find('=');
      if (eq == std::string::npos) break;
      at = In.tellg();
      const std::string key = word.substr(0, eq), v = word.substr(eq + 1);
      if (key == "width") {
        width = Single(Number(v));
      } else if (key == "cap") {
        const D2D1_CAP_STYLE c = v == "round"    ? D2D1_CAP_STYLE_ROUND
                                 : v == "square" ? D2D1_CAP_STYLE_SQUARE
                                 : v == "flat"   ? D2D1_CAP_STYLE_FLAT
                                                 : throw Exception(u"Unknown cap " + UTF8ToString(v));
        p.startCap = p.endCap = p.dashCap = c;
      } else if (key == "join") {
        p.lineJoin = v == "round"   ? D2D1_LINE_JOIN_ROUND
                     : v == "bevel" ? D2D1_LINE_JOIN_BEVEL
                     : v == "miter" ? D2D1_LINE_JOIN_MITER
                                    : throw Exception(u"Unknown join " + UTF8ToString(v));
      } else if (key == "miter") {
        p.miterLimit = Single(Number(v));
      } else if (key == "offset") {
        p.dashOffset = Single(Number(v));
      } else if (key == "opacity") {
        opacity = Single(Number(v));
      } else if (key == "dash") {
        const struct {
          const char* Name;
          D2D1_DASH_STYLE Style;
        } named[] = {{"solid", D2D1_DASH_STYLE_SOLID}, {"dash", D2D1_DASH_STYLE_DASH}, {"dot", D2D1_DASH_STYLE_DOT},
                     {"dashdot", D2D1_DASH_STYLE_DASH_DOT}, {"dashdotdot", D2D1_DASH_STYLE_DASH_DOT_DOT}};
        bool found = false;
        for (const auto& n : named)
          if (v == n.Name) {
            p.dashStyle = n.Style;
            if (n.Style != D2D1_DASH_STYLE_SOLID) p.dashCap = D2D1_CAP_STYLE_SQUARE;
            found = true;
          }
        if (!found) {
          p.dashStyle = D2D1_DASH_STYLE_CUSTOM;
          for (const std::string& d : Split(v, ',')) dashes.push_back(Single(Number(d)));
        }
      } else {
        throw Exception(u"Unknown stroke option " + UTF8ToString(key));
      }
    }
    In.clear();
    In.seekg(at);
    std::string rest;
    std::getline(In, rest);
    IPtr<ID2D1StrokeStyle> style;
    OleCheck(D2DHelper()->FD2DFactory->CreateStrokeStyle(p, dashes.empty() ? nullptr : dashes.data(),
                                                         UINT32(dashes.size()), style));
    auto path = Path("nonzero", rest);
    IPtr<ID2D1Brush> b = Brush(paint);
    if (!b) return;
    b->SetOpacity(opacity);
    FTarget->DrawGeometry(path->Geometry(), b.get(), width, style.get());
  }

  void PushLayer(Single Opacity, THtPathDX* Mask) {
    IPtr<ID2D1Layer> layer;
    OleCheck(FTarget->CreateLayer(nullptr, layer));
    D2D1_LAYER_PARAMETERS lp;
    lp.opacity = Opacity;
    lp.geometricMask = Mask ? Mask->Geometry() : nullptr;
    FTarget->PushLayer(lp, layer.get());
    FPushed.push_back(true);
  }

  void SetMatrix(const D2D1_MATRIX_3X2_F& M) {
    FUser = M;
    FTarget->SetTransform(Multiply(M, ScaleMatrix(Single(FScale), Single(FScale), 0, 0)));
  }

  void Transform(const std::string& Op, std::istringstream& In) {
    std::vector<double> v;
    double x;
    while (In >> x) v.push_back(x);
    D2D1_MATRIX_3X2_F m;
    if (Op == "identity") {
      SetMatrix({});
      return;
    }
    if (Op == "transform" && v.size() == 6)
      m = {Single(v[0]), Single(v[1]), Single(v[2]), Single(v[3]), Single(v[4]), Single(v[5])};
    else if (Op == "translate" && v.size() == 2)
      m = TranslationMatrix(Single(v[0]), Single(v[1]));
    else if (Op == "scale" && v.size() == 2)
      m = ScaleMatrix(Single(v[0]), Single(v[1]), 0, 0);
    else if (Op == "rotate" && (v.size() == 1 || v.size() == 3))
      m = RotationMatrix(Single(v[0]), v.size() == 3 ? Single(v[1]) : 0, v.size() == 3 ? Single(v[2]) : 0);
    else
      throw Exception(u"Wrong numbers for " + UTF8ToString(Op));
    // The new transform applies first, inside what was set before.
    SetMatrix(Multiply(m, FUser));
  }

  ID2D1RenderTarget* FTarget;
  double FScale;
  D2D1_MATRIX_3X2_F FUser;
  std::vector<bool> FPushed;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Integer w = 200, h = 200;
  double scale = 1;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if (args[i] == "--size" && i + 1 < args.size()) {
      if (std::sscanf(args[++i].c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) Fail("--size wants WxH");
    } else if (args[i] == "--scale" && i + 1 < args.size()) {
      scale = std::atof(args[++i].c_str());
      if (!(scale > 0) || !std::isfinite(scale)) Fail("--scale wants a positive number");
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) {
    std::cerr << kHelp;
    return 2;
  }
  std::ifstream in(files[0]);
  if (!in) Fail("cannot read " + files[0]);
  const std::string& out = files[1];
  const bool pdf = out.size() > 4 && out.compare(out.size() - 4, 4, ".pdf") == 0;
  try {
    IPtr<TRasterSurface> surface =
        pdf ? TRasterSurface::CreatePdf(UTF8ToString(out), w, h) : TRasterSurface::CreateImage(w, h);
    HDC dc = CreateSurfaceDC(surface.get());
    IPtr<ID2D1DCRenderTarget> target;
    D2DHelper()->CreateDCRenderTarget(target);
    const RECT r{0, 0, w, h};
    OleCheck(target->BindDC(dc, &r));
    target->BeginDraw();
    {
      TRenderer renderer(target.get(), scale);
      std::string line;
      Integer n = 0;
      while (std::getline(in, line)) {
        ++n;
        try {
          renderer.Line(line);
        } catch (const Exception& e) {
          Fail(ToUTF8(e.Message()), n);
        }
      }
      renderer.Finish();
    }
    OleCheck(target->EndDraw());
    DeleteDC(dc);
    if (pdf)
      surface->Finish();
    else
      surface->SaveToPNG(UTF8ToString(out));
  } catch (const Exception& e) {
    Fail(ToUTF8(e.Message()));
  }
  FreeD2DHelper();
  return 0;
}
