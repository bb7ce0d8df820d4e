// canvas-render SCENARIO OUT.png|OUT.pdf [--size WxH] [--scale S] [--dc X,Y] [--canvas dx|gp]
//
// Draws a scenario, one operation per line, through the default canvas
// (THtCanvasDX) or the GDI+-role canvas (THtCanvasGP) into a PNG or a PDF page:
// canvas operations with the drawing layer's pens and brushes, and raw operations
// on the default canvas's render target. It is the probe the pixel checks
// against other rasterisers and between the canvases go through.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "backends/canvasgdi.h"
#include "backends/canvasgp.h"
#include "backends/canvasgpmeta.h"
#include "backends/metacanvasdx.h"
#include "backends/metacanvasgdi.h"
#include "backends/imagedx.h"
#include "backends/imagegp.h"
#include "backends/fontdx.h"
#include "backends/fontmanager.h"
#include "backends/textobjectdx.h"
#include "backends/d2dhelper.h"
#include "backends/pathdx.h"
#include "draw/draw_init.h"
#include "gdi/devicecontext.h"
#include "rtl/sysutils.h"
#include "rtl/streams.h"
#include "tools/probecli.h"
#include "vcl/graphics.h"
#include "vcl/printers.h"

namespace {

// Printed to stdout by --help and to stderr after a usage error. The operations and options are
// parsed by hand in TRenderer and main, so a change there needs its line changed here too.
const char* kHelp =
    "usage: canvas-render SCENARIO OUT.png|OUT.pdf [--size WxH] [--scale S] [--dc X,Y] [--canvas KIND]\n"
    "       canvas-render --help\n"
    "Exit status: 0 done, 1 the scenario cannot be read or drawn, 2 a usage error.\n"
    "\n"
    "Draws SCENARIO (one operation a line, '#' starts a comment) on a transparent\n"
    "W x H surface (200 x 200 unless --size) in one scene of the default canvas,\n"
    "everything scaled by S (1). A PDF gets one page of W x H points. With --dc the\n"
    "scene's device-context target is bound at (X, Y): only that part is drawn,\n"
    "at the same places. --canvas gp draws through the GDI+-role canvas, gdi\n"
    "through the GDI-role canvas and gdi-nogp through it without GDI+ (raw\n"
    "operations, text objects and textranges need the default canvas, dx).\n"
    "--canvas gpmeta records pages on the GDI+-role print canvas (A4 at 96 DPI;\n"
    "a line 'newpage [portrait|landscape]' starts the next page), ends paging and\n"
    "writes OUT.pdf, OUT-N.png (each page's AsImage) and OUT-N.emf (AsMetaFileBytes)\n"
    "for the prefix OUT. --canvas gdimeta and dxmeta record them on the GDI-role and\n"
    "the default print canvas and print them to OUT.pdf with the print-to-file\n"
    "printer (A4 paper); gdimeta also writes OUT-N.emf (the pages' metafiles);\n"
    "gpprint prints the GDI+-role print canvas's pages the same way.\n"
    "\n"
    "Canvas operations (coordinates in user units, PATH is SVG path data):\n"
    "  rect BRUSH X Y W H | roundrect BRUSH X Y W H RX RY | ellipse BRUSH X Y W H\n"
    "  path BRUSH nonzero|evenodd PATH\n"
    "  border PEN X Y W H | rrect PEN X Y W H RX RY | oval PEN X Y W H\n"
    "  line PEN X1 Y1 X2 Y2 | arc PEN X Y W H START SWEEP | outline PEN PATH\n"
    "  check|radio|button X Y W H [checked] [active] [hover] [disabled]\n"
    "  shadow X Y W H HOFF VOFF BLUR RADIUS COLOR [opacity=N]   a box shadow\n"
    "  save | restore | intersect X Y W H | setclip X Y W H\n"
    "  clippath nonzero|evenodd PATH | smoothing on|off | canvasclear #AARRGGBB\n"
    "  text X Y W H FONT TEXT             DrawString (or a text object, object=1)\n"
    "  measure FONT TEXT                   prints MeasureString's width\n"
    "  fontmetrics FONT                    prints the font's ascent, descent, line height,\n"
    "                                      space width and 1 when it is fixed-pitch\n"
    "  picture FILE                        loads FILE through the canvas's image class and\n"
    "                                      prints width, height, frames and each frame's\n"
    "                                      delay in hundredths of a second\n"
    "  image X Y W H FILE                  draws the picture FILE stretched into the box\n"
    "  fontfile NAME [bold] [italic] OUT   writes THtFontManager::GetFont's bytes of the\n"
    "                                      family (_ for spaces) to OUT\n"
    "  textranges FONT TEXT                prints left and width of each character\n"
    "                                      (UTF-16 unit) as a text object hit-tests it\n"
    "  FONT: family=NAME (_ for spaces) size=PX [style=biuslx (bold, italic, underline,\n"
    "        strike-out, light, ultra-light)] [color=#AARRGGBB] [decoration=#AARRGGBB]\n"
    "        [features=TAG=V,...] [spacing=S] [rtl=1] [object=1] [ellipsis=1]\n"
    "        [first=N] [length=N] [opacity=A] [mode=vertical-rl|vertical-lr|sideways-rl|\n"
    "        sideways-lr] [fontfile=PATH: added to a document collection under family]\n"
    "  BRUSH: #RRGGBB | #AARRGGBB | gradient(ANGLE,L,T,R,B,POS:COLOR,...)\n"
    "         | radialgradient(CX,CY,FX,FY,RADIUS,POS:COLOR,...)\n"
    "  PEN: COLOR [width=W] [style=solid|dash|dot|dashdot|dashdotdot]\n"
    "       [dashes=A,B,...] [join=miter|bevel|round] [cap=flat|square|round] [offset=O]\n"
    "       (dashes in widths)\n"
    "\n"
    "Raw operations on the render target:\n"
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
    "                                      through the canvas (either one): each\n"
    "                                      applies first, inside what was set before\n"
    "  hits nonzero|evenodd PATH           print for every pixel centre whether the\n"
    "                                      filled path (under the transform) holds it:\n"
    "                                      one line of 0 and 1 a pixel row\n"
    "  antialias on|off\n"
    "  blend over|copy\n";

// A scenario that cannot be drawn: exit status 1.
[[noreturn]] void Fail(const std::string& Msg, Integer Line = 0) {
  if (Line)
    std::cerr << "canvas-render: line " << Line << ": " << Msg << "\n";
  else
    std::cerr << "canvas-render: " << Msg << "\n";
  std::exit(1);
}

// A wrong option: exit status 2.
[[noreturn]] void FailUsage(const std::string& Msg) {
  std::cerr << "canvas-render: " << Msg << "\n" << kHelp;
  std::exit(2);
}

// The whole word must be a number: "12px" stops at "p" and throws. An empty word needs its own
// test, because strtod ends at its terminator and gives 0. It throws rather than calling Fail, so
// that the reading loop can add the line number.
double Number(const std::string& S) {
  char* end = nullptr;
  const double v = std::strtod(S.c_str(), &end);
  if (S.empty() || *end) throw Exception(u"Not a number: " + UTF8ToString(S));
  return v;
}

// Six digits get full alpha, eight carry their own: "#336699" gives 0xFF336699 and "#80336699"
// gives 0x80336699. The length is tested first, so S[0] exists.
Cardinal Color(const std::string& S) {
  if (S.size() != 7 && S.size() != 9) throw Exception(u"Not a colour: " + UTF8ToString(S));
  if (S[0] != '#') throw Exception(u"Not a colour: " + UTF8ToString(S));
  char* end = nullptr;
  const unsigned long v = std::strtoul(S.c_str() + 1, &end, 16);
  if (*end) throw Exception(u"Not a colour: " + UTF8ToString(S));
  return S.size() == 7 ? Cardinal(0xFF000000u | v) : Cardinal(v);
}

// Empty parts are kept: "a,,b" gives three parts and an empty string gives one. A stray comma in a
// list of numbers therefore reaches Number as an empty word and throws.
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

// Reads key=value words until the first other word, which is left unread.
template <class F>
void ForOptions(std::istringstream& In, F&& Fn) {
  std::string word;
  std::streampos at = In.tellg();
  while (In >> word) {
    // Splits at the first "=", so "features=liga=0" gives the key features and the value "liga=0".
    // For "width=2 join=round M0 0" the loop stops at "M0", and at still points behind
    // "join=round". Free text after the options must not begin with a word that holds "=", for it
    // would count as an option.
    const size_t eq = word.find('=');
    if (eq == std::string::npos) break;
    at = In.tellg();
    Fn(word.substr(0, eq), word.substr(eq + 1));
  }
  // Running out of words leaves the stream in a failed state, in which seekg does nothing, so the
  // state is cleared first.
  In.clear();
  In.seekg(at);
}

// A paint written KIND(A,B,...,POS:COLOR,...): its kind, the arguments before
// the first stop and the stops.
struct TPaintSpec {
  std::string Kind;
  // Kept as text, since one of the arguments may be a word, such as the extend mode of a raw
  // gradient.
  std::vector<std::string> Args;
  std::vector<std::pair<Single, Cardinal>> Stops;
  // Callers check the number of arguments before they ask for one.
  Single Arg(size_t I) const { return Single(Number(Args.at(I))); }
};

// "linear(0,0,10,0,pad,0:#FF0000,1:#0000FF)" gives the kind linear, the arguments 0, 0, 10, 0 and
// pad, and two stops. Once a stop is seen, a part without a colon throws, so arguments cannot
// follow stops. The whole paint is read as one word by the callers and so holds no spaces.
TPaintSpec ParsePaint(const std::string& Spec) {
  const size_t open = Spec.find('('), close = Spec.rfind(')');
  // The closing bracket has to be the last character, which also makes sure that the opening one
  // lies before it.
  if (open == std::string::npos || close != Spec.size() - 1) throw Exception(u"Not a paint: " + UTF8ToString(Spec));
  TPaintSpec p;
  p.Kind = Spec.substr(0, open);
  for (const std::string& a : Split(Spec.substr(open + 1, close - open - 1), ',')) {
    const std::vector<std::string> st = Split(a, ':');
    if (st.size() == 2)
      p.Stops.emplace_back(Single(Number(st[0])), Color(st[1]));
    else if (p.Stops.empty())
      p.Args.push_back(a);
    else
      throw Exception(u"A stop is POSITION:COLOR");
  }
  if (p.Stops.empty()) throw Exception(u"A gradient wants stops: " + UTF8ToString(Spec));
  return p;
}

// Runs a scenario one line at a time on a canvas whose scene is already open. Canvas operations
// and transforms work on any canvas through FCanvas; raw operations go straight to the Direct2D
// target behind FDX. Raw clips and layers are noted in FPushed, so that pop and Finish can undo
// them in the right order. Errors are thrown as Exception, and the caller adds the line number.
class TRenderer {
 public:
  // FRoot copies the matrix as it stands now, so the renderer has to be made after BeginScene;
  // "identity" later returns to this copy.
  explicit TRenderer(THtCanvas& Canvas)
      : FCanvas(Canvas), FDX(dynamic_cast<THtCanvasDX*>(&Canvas)), FRoot(*Canvas.CurrentMatrix()) {}

  // Tries the canvas operations first, then the transforms, then the raw operations, so a name
  // known to CanvasOp never reaches the raw branches. Blank lines and lines whose first word
  // begins with "#" do nothing.
  void Line(const std::string& Text) {
    std::istringstream in(Text);
    std::string op;
    in >> op;
    if (op.empty() || op[0] == '#') return;
    std::string rest;
    if (CanvasOp(op, in)) return;
    // The canvas's current matrix: for either canvas.
    if (op == "transform" || op == "translate" || op == "scale" || op == "rotate" || op == "identity")
      return Transform(op, in);
    // Brush, Stroke, PushLayer and Pop use FDX without a test of their own; this line is what
    // keeps them from a null pointer on the other canvases.
    if (!FDX) throw Exception(u"Raw operations need the default canvas (--canvas dx)");
    ID2D1RenderTarget* target = FDX->Context();
    if (op == "clear") {
      in >> rest;
      D2D1_COLOR_F c = ColorF(Color(rest));
      target->Clear(&c);
    } else if (op == "fill") {
      std::string paint, rule;
      in >> paint >> rule;
      std::getline(in, rest);
      auto path = Path(rule, rest);
      IPtr<ID2D1Brush> b = Brush(paint);
      if (b) target->FillGeometry(path->Geometry(), b.get());
    } else if (op == "stroke") {
      Stroke(in);
    } else if (op == "cliprect") {
      const std::vector<double> v = Numbers(in, 4, "cliprect wants X Y W H");
      // Width and height become the right and bottom edges: 10 20 30 40 clips to 10, 20, 40, 60.
      target->PushAxisAlignedClip(RectF(Single(v[0]), Single(v[1]), Single(v[0] + v[2]), Single(v[1] + v[3])),
                                  target->GetAntialiasMode());
      // false notes an axis-aligned clip and true a layer. Direct2D has a separate pop call for
      // each, and Pop chooses by this flag.
      FPushed.push_back(false);
    } else if (op == "clip") {
      std::string rule;
      in >> rule;
      std::getline(in, rest);
      // The clip is a layer of full opacity masked by the path. The temporary path lives until the
      // end of this statement, so the pointer is good during the whole call.
      PushLayer(1, Path(rule, rest).get());
    } else if (op == "layer") {
      std::string opacity, rule;
      in >> opacity >> rule;
      std::getline(in, rest);
      // "layer 0.5" alone makes a layer without a mask. A mask needs its fill rule before the path
      // data, since the second word is always taken as the rule.
      PushLayer(Single(Number(opacity)), rule.empty() ? nullptr : Path(rule, rest).get());
    } else if (op == "pop") {
      // Pop looks at the last element without a test, so an empty stack must be stopped here.
      if (FPushed.empty()) throw Exception(u"Nothing to pop");
      Pop();
    } else if (op == "hits") {
      std::string rule;
      in >> rule;
      std::getline(in, rest);
      auto path = Path(rule, rest);
      // The transform in force is handed to the hit test, so the path is tested where it would be
      // drawn, while the points stay in the target's own coordinates.
      D2D1_MATRIX_3X2_F m;
      target->GetTransform(&m);
      const D2D1_SIZE_U size = target->GetPixelSize();
      for (UINT32 y = 0; y < size.height; ++y) {
        std::string row;
        for (UINT32 x = 0; x < size.width; ++x) {
          BOOL inside = 0;
          // Pixel (0, 0) is tested at (0.5, 0.5), so a path counts for a pixel when it covers the
          // centre, not when it only touches an edge. The 0.25 is the tolerance for flattening
          // curves.
          path->Geometry()->FillContainsPoint(Point2F(x + 0.5f, y + 0.5f), &m, 0.25f, &inside);
          row += inside ? '1' : '0';
        }
        std::cout << row << "\n";
      }
    } else if (op == "antialias") {
      in >> rest;
      // Any word but "off" turns it on. A later cliprect also takes its edge mode from this
      // setting.
      target->SetAntialiasMode(rest == "off" ? D2D1_ANTIALIAS_MODE_ALIASED : D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    } else if (op == "blend") {
      in >> rest;
      target->SetPrimitiveBlend(rest == "copy" ? D2D1_PRIMITIVE_BLEND_COPY : D2D1_PRIMITIVE_BLEND_SOURCE_OVER);
    } else {
      throw Exception(u"Unknown operation " + UTF8ToString(op));
    }
  }

  // Undoes whatever the scenario left pushed, newest first. It has to run before EndScene, because
  // Direct2D wants each pushed clip and layer popped before drawing ends.
  void Finish() {
    while (!FPushed.empty()) Pop();
  }

 private:
  // Takes exactly N words and leaves the rest of the line unread, so a colour, a file name or font
  // options can follow. Too few words give Msg; a word that is no number throws in Number.
  static std::vector<double> Numbers(std::istringstream& In, size_t N, const char* Msg) {
    std::vector<double> v;
    std::string w;
    while (v.size() < N && In >> w) v.push_back(Number(w));
    if (v.size() != N) throw Exception(UTF8ToString(Msg));
    return v;
  }

  // The space that ended the previous word is still at the front of the result. The text and file
  // operations drop that one space, while path data is parsed with it.
  static std::string Rest(std::istringstream& In) {
    std::string rest;
    std::getline(In, rest);
    return rest;
  }

  // A canvas brush: a colour or a gradient of the drawing layer.
  static std::unique_ptr<THtBrush> CanvasBrush(const std::string& Spec) {
    if (!Spec.empty() && Spec[0] == '#') return std::make_unique<THtBrush>(Color(Spec));
    const TPaintSpec p = ParsePaint(Spec);
    std::unique_ptr<THtBrush> b;
    if (p.Kind == "gradient" && p.Args.size() == 5) {
      const TRectF r{p.Arg(1), p.Arg(2), p.Arg(3), p.Arg(4)};
      // The first argument is the angle, the other four are the edges left, top, right and bottom
      // rather than a width and height. The same rectangle is given for both rectangle parameters.
      b.reset(THtBrush::ClassInfo().CreateGradient(r, 0, 0, p.Arg(0), r));
    } else if (p.Kind == "radialgradient" && p.Args.size() == 5) {
      b.reset(THtBrush::ClassInfo().CreateRadialGradient(0, 0, p.Arg(0), p.Arg(1), p.Arg(2), p.Arg(3), p.Arg(4),
                                                         nullptr));
    } else {
      throw Exception(u"Not a brush: " + UTF8ToString(Spec));
    }
    TSingleArray pos;
    TCardinalArray cols;
    // Positions and colours go into two arrays that must stay in step, entry i of one belonging to
    // entry i of the other.
    for (const auto& [at, color] : p.Stops) {
      pos.push_back(at);
      cols.push_back(color);
    }
    b->SetGradientColors(pos, cols);
    return b;
  }

  // A canvas pen: a colour and key=value options up to the first other word.
  static std::unique_ptr<THtPen> CanvasPen(std::istringstream& In) {
    // The colour comes first and is required; the options after it may stand in any order. Reading
    // stops at the first word without "=", usually the first coordinate, which the operation then
    // reads itself.
    std::string color;
    In >> color;
    auto pen = std::make_unique<THtPen>(Color(color), 1);
    TSingleArray dashes;
    ForOptions(In, [&](const std::string& key, const std::string& v) {
      if (key == "width") {
        pen->SetWidth(Single(Number(v)));
      } else if (key == "style") {
        const char* names[] = {"solid", "dash", "dot", "dashdot", "dashdotdot"};
        bool found = false;
        // The index in names is cast to the enum, so the names have to stand in the order of
        // THtPenStyle.
        for (Integer i = 0; i < 5; ++i)
          if (v == names[i]) pen->SetStyle(THtPenStyle(i)), found = true;
        if (!found) throw Exception(u"Unknown pen style " + UTF8ToString(v));
      } else if (key == "dashes") {
        for (const std::string& d : Split(v, ',')) dashes.push_back(Single(Number(d)));
      } else if (key == "join") {
        pen->SetLineJoin(v == "round" ? ljRound : v == "bevel" ? ljBevel : v == "miter" ? ljMiter
                                                                  : throw Exception(u"Unknown join"));
      } else if (key == "cap") {
        pen->SetLineCap(v == "round" ? lcRound : v == "square" ? lcSquare : v == "flat" ? lcFlat
                                                                : throw Exception(u"Unknown cap"));
      } else if (key == "offset") {
        pen->SetDashOffset(Single(Number(v)));
      } else {
        throw Exception(u"Unknown pen option " + UTF8ToString(key));
      }
    });
    // Set once after all options, and empty when none of them gave dashes. A repeated dashes= adds
    // to the list rather than replacing it.
    pen->Dashes = dashes;
    return pen;
  }

  // What the FONT words of one line give. Font comes from a collection and is not freed here.
  // First counts characters from 1, and -1 is the length when none is given.
  struct TTextSpec {
    THtFont* Font = nullptr;
    THtTextStyle Style;
    Integer First = 1, Length = -1;
    bool Object = false, Ellipsis = false;
  };

  // FONT options: the font from a collection of the canvas class (a document
  // collection of its own for fontfile=), its style set and the text style.
  TTextSpec TextSpec(std::istringstream& In) {
    // Collects all options before it asks for the font, because family, size, style and features
    // are needed together in GetFont and may come in any order. What is left unread afterwards is
    // the text to draw or measure.
    TTextSpec t;
    String family = u"DejaVu Sans", file;
    Single size = 16, opacity = 1;
    THtFontStyles st;
    std::vector<String> features;
    Cardinal decoration = 0xFF000000;
    t.Style.Color = 0xFF000000;
    ForOptions(In, [&](const std::string& key, const std::string& v) {
      if (key == "family") {
        std::string f = v;
        std::replace(f.begin(), f.end(), '_', ' ');
        family = UTF8ToString(f);
      } else if (key == "size") {
        size = Single(Number(v));
      } else if (key == "style") {
        for (char c : v) {
          const std::string flags = "biuslx";
          // The place of the letter in flags picks the entry of fs, so both lists must keep the
          // same order: "bi" includes places 0 and 1, bold and italic.
          const size_t k = flags.find(c);
          if (k == std::string::npos) throw Exception(u"Unknown style letter");
          const THtFontStyle fs[] = {hfsBold, hfsItalic, hfsUnderline, hfsStrikeOut, hfsLight, hfsUltraLight};
          st.Include(fs[k]);
        }
      } else if (key == "color") {
        t.Style.Color = Color(v);
      } else if (key == "decoration") {
        decoration = Color(v);
      } else if (key == "features") {
        for (const std::string& f : Split(v, ',')) features.push_back(UTF8ToString(f));
      } else if (key == "spacing") {
        t.Style.LetterSpacing = Single(Number(v));
      } else if (key == "rtl") {
        t.Style.RTL = v == "1";
      } else if (key == "object") {
        t.Object = v == "1";
      } else if (key == "ellipsis") {
        t.Ellipsis = v == "1";
      } else if (key == "first") {
        t.First = Integer(Number(v));
      } else if (key == "length") {
        t.Length = Integer(Number(v));
      } else if (key == "opacity") {
        opacity = Single(Number(v));
      } else if (key == "mode") {
        const char* modes[] = {"horizontal-tb", "vertical-rl", "vertical-lr", "sideways-rl", "sideways-lr"};
        bool found = false;
        for (Integer i = 0; i < 5; ++i)
          if (v == modes[i]) t.Style.WritingMode = TCSSWritingMode(i), found = true;
        if (!found) throw Exception(u"Unknown writing mode");
      } else if (key == "fontfile") {
        file = UTF8ToString(v);
      } else {
        throw Exception(u"Unknown font option " + UTF8ToString(key));
      }
    });
    THtFontCollection* col = FCanvas.CanvasClass()->SharedFontCollection();
    if (!file.empty()) {
      // Made at the first fontfile= and kept as long as the renderer, since fonts given out
      // earlier may still be in use. A line draws from it only when it names a fontfile itself;
      // the others use the shared collection.
      if (!FDocumentFonts) FDocumentFonts.reset(FCanvas.CanvasClass()->CreateFontCollection());
      TFileStream fs(file, fmOpenRead);
      // The font is added under the family name given on the line, and the same name is looked up
      // below, so the name inside the file does not matter to the scenario.
      FDocumentFonts->AddFontStream(family, &fs);
      col = FDocumentFonts.get();
    }
    t.Font = col->GetFont(family, size, st, features);
    t.Font->FontFeatureSettings = features;
    // Opacity and decoration colour are not part of the request to GetFont, so they are written on
    // every line, defaults included. A font object that is given out again then keeps nothing from
    // an earlier line.
    t.Font->SetOpacity(opacity);
    t.Font->SetTextDecorationColor(decoration);
    // Ellipsis is a property of the text object, so asking for it turns object on even without
    // object=1.
    t.Object = t.Object || t.Ellipsis;
    return t;
  }

  // Returns true when the operation was carried out and false when the name is not one of these,
  // which sends Line on to its own operations. Wrong arguments throw instead, so they are not
  // mistaken for an unknown name.
  bool CanvasOp(const std::string& Op, std::istringstream& In) {
    std::string word;
    if (Op == "rect" || Op == "roundrect" || Op == "ellipse") {
      In >> word;
      auto b = CanvasBrush(word);
      const std::vector<double> v = Numbers(In, Op == "roundrect" ? 6 : 4, "wants X Y W H");
      // The canvas takes some shapes as a rectangle with edges and others as position and size, so
      // both forms are made from the same four numbers: X 10 and W 30 give a right edge of 40.
      const TRectF r{Single(v[0]), Single(v[1]), Single(v[0] + v[2]), Single(v[1] + v[3])};
      if (Op == "rect")
        FCanvas.FillRectangle(b.get(), Single(v[0]), Single(v[1]), Single(v[2]), Single(v[3]));
      else if (Op == "roundrect")
        FCanvas.FillRoundRect(b.get(), r, Single(v[4]), Single(v[5]));
      else
        FCanvas.FillEllipse(b.get(), Single(v[0]), Single(v[1]), Single(v[2]), Single(v[3]));
    } else if (Op == "path") {
      std::string rule;
      In >> word >> rule;
      auto b = CanvasBrush(word);
      auto p = Path(rule, Rest(In));
      FCanvas.FillPath(b.get(), p.get());
    } else if (Op == "border" || Op == "rrect" || Op == "oval" || Op == "line" || Op == "arc") {
      auto pen = CanvasPen(In);
      // The fifth and sixth numbers are the corner radii for rrect and the start and sweep angles
      // for arc.
      const size_t n = Op == "rrect" || Op == "arc" ? 6 : 4;
      const std::vector<double> v = Numbers(In, n, "wrong numbers");
      auto f = [&](size_t i) { return Single(v[i]); };
      if (Op == "border")
        FCanvas.DrawRectangle(pen.get(), f(0), f(1), f(2), f(3));
      else if (Op == "rrect")
        FCanvas.RoundRect(pen.get(), TRectF{f(0), f(1), f(0) + f(2), f(1) + f(3)}, f(4), f(5));
      else if (Op == "oval")
        FCanvas.DrawEllipse(pen.get(), f(0), f(1), f(2), f(3));
      else if (Op == "line")
        FCanvas.DrawLine(pen.get(), f(0), f(1), f(2), f(3));
      else
        FCanvas.DrawArc(pen.get(), f(0), f(1), f(2), f(3), f(4), f(5));
    } else if (Op == "outline") {
      auto pen = CanvasPen(In);
      // An outline has no inside to fill, so the operation takes no fill rule and a fixed one
      // satisfies Path.
      auto p = Path("nonzero", Rest(In));
      FCanvas.DrawPath(pen.get(), p.get());
    } else if (Op == "shadow") {
      // The scenario's order is not the order of the call below: radius, the eighth number, is
      // passed before the offsets and the blur, which are numbers five to seven.
      const std::vector<double> v = Numbers(In, 8, "wants X Y W H HOFF VOFF BLUR RADIUS");
      In >> word;
      const Cardinal color = Color(word);
      Integer opacity = 255;
      // rfind with position 0 tests only the beginning of the word, and 8 is the length of
      // "opacity=". The value runs from 0 to 255 and is clamped before it is cut to a byte, so 300
      // counts as 255 and not as 44.
      if (In >> word && word.rfind("opacity=", 0) == 0) opacity = std::stoi(word.substr(8));
      const TRectF r{Single(v[0]), Single(v[1]), Single(v[0] + v[2]), Single(v[1] + v[3])};
      FCanvas.DrawShadow(nullptr, MakeShadowProps(r, Single(v[7]), true, Single(v[4]), Single(v[5]), Single(v[6]), color,
                                                  Byte(std::clamp(opacity, 0, 255)), false, true));
    } else if (Op == "check" || Op == "radio" || Op == "button") {
      const std::vector<double> v = Numbers(In, 4, "wants X Y W H");
      bool st[4] = {};
      const char* names[] = {"checked", "active", "hover", "disabled"};
      // The state words may come in any order. Each one sets the flag at its place in names, which
      // is also the order in which the draw calls take them.
      while (In >> word) {
        bool found = false;
        for (Integer i = 0; i < 4; ++i)
          if (word == names[i]) st[i] = found = true;
        if (!found) throw Exception(u"Unknown state " + UTF8ToString(word));
      }
      const TRectF r{Single(v[0]), Single(v[1]), Single(v[0] + v[2]), Single(v[1] + v[3])};
      if (Op == "check")
        FCanvas.DrawCheck(r, 96, st[0], st[1], st[2], st[3]);
      else if (Op == "radio")
        FCanvas.DrawRadio(r, 96, st[0], st[1], st[2], st[3]);
      else
        FCanvas.DrawButton(r, 96, st[0], st[1], st[2], st[3]);
    } else if (Op == "save") {
      FCanvas.SaveState();
    } else if (Op == "restore") {
      FCanvas.RestoreState();
    } else if (Op == "intersect" || Op == "setclip") {
      const std::vector<double> v = Numbers(In, 4, "wants X Y W H");
      const TRectF r{Single(v[0]), Single(v[1]), Single(v[0] + v[2]), Single(v[1] + v[3])};
      // intersect narrows the clip that is in force, setclip replaces it.
      Op == "intersect" ? FCanvas.IntersectClip(r) : FCanvas.SetClip(r);
    } else if (Op == "clippath") {
      std::string rule;
      In >> rule;
      auto p = Path(rule, Rest(In));
      FCanvas.IntersectClip(p.get());
    } else if (Op == "smoothing") {
      In >> word;
      FCanvas.SetSmoothingMode(word != "off");
    } else if (Op == "text" || Op == "measure" || Op == "textranges") {
      std::vector<double> v;
      // Only text has a box in front of its FONT words; measure and textranges begin with them.
      if (Op == "text") v = Numbers(In, 4, "text wants X Y W H");
      TTextSpec t = TextSpec(In);
      std::string rest = Rest(In);
      // Just the one separating space is dropped, so further spaces at the beginning belong to the
      // text and are drawn or measured with it.
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      const String text = UTF8ToString(rest);
      const Integer first = t.First, length = t.Length;
      if (Op == "measure") {
        std::printf("%.4f\n", FCanvas.CanvasClass()->MeasureString(text, t.Font, t.Style, 1, first, length));
        return true;
      }
      // textranges has no box, so a very large one stands in and its width does not make the text
      // wrap.
      const TRectF r = v.empty() ? TRectF{0, 0, 1e6f, 1e6f}
                                 : TRectF{Single(v[0]), Single(v[1]), Single(v[0] + v[2]), Single(v[1] + v[3])};
      // Also what allows the cast to THtTextObjectDX below: past this line textranges always runs
      // on the default canvas.
      if ((Op == "textranges" || t.Object) && !FDX) throw Exception(u"Text objects need the default canvas");
      if (Op == "textranges") {
        std::unique_ptr<THtTextObject> o(FCanvas.CreateTextObject(text, t.Font, t.Style, r, first, length));
        auto* dx = static_cast<THtTextObjectDX*>(o.get());
        // Asks for one UTF-16 unit at a time, so a character made of a surrogate pair gives two
        // lines. Without a layout nothing is printed, and a unit for which no metrics come back
        // prints zeros.
        for (Integer i = 0; dx->Layout && i < Integer(dx->TextLength); ++i) {
          DWRITE_HIT_TEST_METRICS m[4];
          UINT32 n = 0;
          dx->Layout->HitTestTextRange(UINT32(i), 1, 0, 0, m, 4, &n);
          std::printf("%d %.4f %.4f\n", i, n ? m[0].left : 0.0f, n ? m[0].width : 0.0f);
        }
        return true;
      }
      if (!t.Object) {
        FCanvas.DrawString(text, r, t.Font, t.Style, first, length);
      } else {
        // The object's own slice of the text is fixed here by first and length; the ellipsis flag
        // is set afterwards but before drawing, so that the drawing can respect it.
        std::unique_ptr<THtTextObject> o(FCanvas.CreateTextObject(text, t.Font, t.Style, r, first, length));
        o->Ellipsis = t.Ellipsis;
        FCanvas.DrawTextObject(o.get(), r, t.Font);
      }
    } else if (Op == "fontmetrics") {
      TTextSpec t = TextSpec(In);
      std::printf("%.4f %.4f %.4f %.4f %d\n", t.Font->Ascent, t.Font->Descent, t.Font->LineHeight, t.Font->SpaceWidth,
                  t.Font->Fixed ? 1 : 0);
    } else if (Op == "fontfile") {
      std::vector<std::string> words;
      while (In >> word) words.push_back(word);
      // Needs at least the family and the output file. false hands the line back to Line, which
      // ends in an error for it.
      if (words.size() < 2) return false;
      std::string name = words.front();
      std::replace(name.begin(), name.end(), '_', ' ');
      THtFontStyles style;
      // Looks at the words between the family and the output file, so a file called "bold" is not
      // taken for a style. Other words in that place are ignored.
      for (size_t i = 1; i + 1 < words.size(); ++i) {
        if (words[i] == "bold") style.Include(hfsBold);
        if (words[i] == "italic") style.Include(hfsItalic);
      }
      const TBytes b = THtFontManager::GetFont(UTF8ToString(name), style);
      std::ofstream(words.back(), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
      std::printf("%zu\n", b.size());
    } else if (Op == "image") {
      const std::vector<double> v = Numbers(In, 4, "image wants X Y W H FILE");
      std::string file = Rest(In);
      if (!file.empty() && file[0] == ' ') file.erase(0, 1);
      TFileStream fs(UTF8ToString(file), fmOpenRead);
      TBytes b(size_t(fs.Size()));
      // An empty vector may have a null data pointer, so nothing is read for an empty file; the
      // image class is then given no bytes.
      if (!b.empty()) fs.ReadBuffer(b.data(), Integer(b.size()));
      // A recording canvas refers to the picture until its pages are played.
      static std::vector<std::unique_ptr<THtImage>> kept;
      // The list is static, so the pictures outlive this renderer and stay until the program ends.
      // It holds pointers, so a growing list does not move the images that were already drawn.
      kept.emplace_back(FCanvas.CanvasClass()->ImageClass()->Create());
      THtImage* img = kept.back().get();
      img->LoadFromBytes(b);
      FCanvas.DrawImage(img, {Single(v[0]), Single(v[1]), Single(v[0] + v[2]), Single(v[1] + v[3])}, 1);
    } else if (Op == "picture") {
      std::string file = Rest(In);
      if (!file.empty() && file[0] == ' ') file.erase(0, 1);
      TFileStream fs(UTF8ToString(file), fmOpenRead);
      TBytes b(size_t(fs.Size()));
      if (!b.empty()) fs.ReadBuffer(b.data(), Integer(b.size()));
      std::unique_ptr<THtImage> img(FCanvas.CanvasClass()->ImageClass()->Create());
      img->LoadFromBytes(b);
      std::string delays;
      Integer frames = 1;
      if (auto* gp = dynamic_cast<THtImageGP*>(img.get())) {
        frames = gp->FrameCount();
        // This class gives its delays in the unit printed, while the other class's value is
        // divided by 10: 100 there prints as 10.
        for (Cardinal d : gp->Delays()) delays += " " + std::to_string(d);
      } else if (auto* dx = dynamic_cast<THtImageDX*>(img.get())) {
        // A picture for which the class counts no frames is still reported as one. Delays are
        // added only when there are several frames.
        frames = std::max(1, dx->FrameCount());
        for (Integer i = 0; frames > 1 && i < frames; ++i) delays += " " + std::to_string(dx->GetFrameDelay(i) / 10);
      }
      std::printf("%d %d %d%s\n", img->Width, img->Height, frames, delays.c_str());
    } else if (Op == "canvasclear") {
      In >> word;
      FCanvas.Clear(Color(word));
    } else {
      return false;
    }
    return true;
  }

  // Used for the canvas operations on all canvases as well as for raw ones. The fill rule is set
  // before the data is parsed and the path is ended before it is given out: Direct2D takes a fill
  // mode only before the first figure and uses a geometry only once its sink is closed.
  std::unique_ptr<THtPathDX> Path(const std::string& Rule, const std::string& Data) {
    if (Rule != "nonzero" && Rule != "evenodd") throw Exception(u"The fill rule is nonzero or evenodd");
    auto p = std::make_unique<THtPathDX>();
    p->SetFillModeWinding(Rule == "nonzero");
    p->Parse(UTF8ToString(Data));
    p->EndPath();
    return p;
  }
  // Makes a brush on the render target for raw operations: a solid one for a colour, otherwise a
  // linear or radial gradient. Its paints differ from those of CanvasBrush, which builds brushes
  // of the drawing layer.
  IPtr<ID2D1Brush> Brush(const std::string& Spec) {
    if (!Spec.empty() && Spec[0] == '#') {
      IPtr<ID2D1SolidColorBrush> b;
      FDX->Context()->CreateSolidColorBrush(ColorF(Color(Spec)), nullptr, b);
      return IPtr<ID2D1Brush>(b.get());
    }
    const TPaintSpec p = ParsePaint(Spec);
    // The number of coordinates the kind takes, 0 for an unknown kind. The extend word comes right
    // after them, so linear needs 5 arguments, radial needs 7, and the word is found at index
    // fixed.
    const size_t fixed = p.Kind == "linear" ? 4 : p.Kind == "radial" ? 6 : 0;
    if (!fixed || p.Args.size() != fixed + 1) throw Exception(u"Not a paint: " + UTF8ToString(Spec));
    std::vector<D2D1_GRADIENT_STOP> stops;
    for (const auto& [at, color] : p.Stops) stops.push_back({at, ColorF(color)});
    IPtr<ID2D1GradientStopCollection> col;
    OleCheck(FDX->Context()->CreateGradientStopCollection(stops.data(), UINT32(stops.size()), D2D1_GAMMA_2_2,
                                                   Extend(p.Args[fixed]), col));
    auto n = [&](size_t i) { return p.Arg(i); };
    if (p.Kind == "linear") {
      IPtr<ID2D1LinearGradientBrush> b;
      OleCheck(FDX->Context()->CreateLinearGradientBrush({Point2F(n(0), n(1)), Point2F(n(2), n(3))}, nullptr, col.get(), b));
      return IPtr<ID2D1Brush>(b.get());
    }
    IPtr<ID2D1RadialGradientBrush> b;
    D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES r;
    r.center = Point2F(n(0), n(1));
    r.radiusX = n(2);
    r.radiusY = n(3);
    // The scenario gives the focus as a point, while Direct2D wants its distance from the centre:
    // a centre at 50 with a focus at 60 gives 10.
    r.gradientOriginOffset = Point2F(n(4) - n(0), n(5) - n(1));
    OleCheck(FDX->Context()->CreateRadialGradientBrush(r, nullptr, col.get(), b));
    return IPtr<ID2D1Brush>(b.get());
  }

  // Reads the paint, the options and then the path data, which begins at the first word without
  // "=". All options are gathered before the style is made, since a Direct2D stroke style cannot
  // be changed after its creation.
  void Stroke(std::istringstream& In) {
    std::string paint;
    In >> paint;
    D2D1_STROKE_STYLE_PROPERTIES p;
    p.miterLimit = 8;
    std::vector<FLOAT> dashes;
    Single width = 1, opacity = 1;
    ForOptions(In, [&](const std::string& key, const std::string& v) {
      if (key == "width") {
        width = Single(Number(v));
      } else if (key == "cap") {
        const D2D1_CAP_STYLE c = v == "round"    ? D2D1_CAP_STYLE_ROUND
                                 : v == "square" ? D2D1_CAP_STYLE_SQUARE
                                 : v == "flat"   ? D2D1_CAP_STYLE_FLAT
                                                 : throw Exception(u"Unknown cap " + UTF8ToString(v));
        // Sets the dash caps along with the line ends. A named dash style sets square dash caps,
        // so the order of the words matters: "dash=dot cap=flat" ends with flat dash caps,
        // "cap=flat dash=dot" with square ones.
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
          // A word that is no style name is read as a list of lengths, so a misspelt name fails in
          // Number as not being a number.
          p.dashStyle = D2D1_DASH_STYLE_CUSTOM;
          for (const std::string& d : Split(v, ',')) dashes.push_back(Single(Number(d)));
        }
      } else {
        throw Exception(u"Unknown stroke option " + UTF8ToString(key));
      }
    });
    std::string rest;
    std::getline(In, rest);
    IPtr<ID2D1StrokeStyle> style;
    // Direct2D takes a dash array only together with the custom style, and the list is filled only
    // in that branch; otherwise null and 0 are passed.
    OleCheck(D2DHelper()->FD2DFactory->CreateStrokeStyle(p, dashes.empty() ? nullptr : dashes.data(),
                                                         UINT32(dashes.size()), style));
    auto path = Path("nonzero", rest);
    IPtr<ID2D1Brush> b = Brush(paint);
    if (!b) return;
    // The brush was made for this stroke alone, so its opacity affects nothing drawn later. It
    // applies on top of the alpha of the colours.
    b->SetOpacity(opacity);
    FDX->Context()->DrawGeometry(path->Geometry(), b.get(), width, style.get());
  }

  // Begins a layer for both "clip" and "layer". A null Mask leaves the layer without a shape. Each
  // call adds one entry to FPushed, which Pop needs to end the layer.
  void PushLayer(Single Opacity, THtPathDX* Mask) {
    ID2D1RenderTarget* target = FDX->Context();
    IPtr<ID2D1Layer> layer;
    OleCheck(target->CreateLayer(nullptr, layer));
    D2D1_LAYER_PARAMETERS lp;
    lp.opacity = Opacity;
    lp.geometricMask = Mask ? Mask->Geometry() : nullptr;
    target->PushLayer(lp, layer.get());
    FPushed.push_back(true);
  }

  // FPushed must not be empty. Clips and layers share one stack because Direct2D wants them ended
  // in the reverse order of their pushes, each with the call of its own kind.
  void Pop() {
    if (FPushed.back())
      FDX->Context()->PopLayer();
    else
      FDX->Context()->PopAxisAlignedClip();
    FPushed.pop_back();
  }

  void Transform(const std::string& Op, std::istringstream& In) {
    std::vector<double> v;
    double x;
    while (In >> x) v.push_back(x);
    if (Op == "identity") {
      // Returns to the matrix the scene began with instead of a plain unit matrix, so the scale
      // given by --scale stays in force. false replaces the current matrix, where the call at the
      // end combines with it.
      THtCustomMatrix root;
      root.Matrix = FRoot;
      FCanvas.MatrixTransform(&root, false);
      return;
    }
    THtCustomMatrix m;
    if (Op == "transform" && v.size() == 6) {
      m.Matrix.Init(Single(v[0]), Single(v[1]), Single(v[2]), Single(v[3]), Single(v[4]), Single(v[5]));
    } else if (Op == "translate" && v.size() == 2) {
      m.Matrix.Init(1, 0, 0, 1, Single(v[0]), Single(v[1]));
    } else if (Op == "scale" && v.size() == 2) {
      m.Matrix.Init(Single(v[0]), 0, 0, Single(v[1]), 0, 0);
    } else if (Op == "rotate" && (v.size() == 1 || v.size() == 3)) {
      // "rotate 90" turns about the origin, "rotate 90 50 50" about the point (50, 50). Two
      // numbers are refused, because a centre needs both coordinates.
      const D2D1_MATRIX_3X2_F r =
          RotationMatrix(Single(v[0]), v.size() == 3 ? Single(v[1]) : 0, v.size() == 3 ? Single(v[2]) : 0);
      m.Matrix.Init(r._11, r._12, r._21, r._22, r._31, r._32);
    } else {
      throw Exception(u"Wrong numbers for " + UTF8ToString(Op));
    }
    FCanvas.MatrixTransform(&m, true);
  }

  // Not owned: the canvas has to outlive the renderer, and its scene has to stay open until Finish
  // has run.
  THtCanvas& FCanvas;
  THtCanvasDX* FDX;  // nil for the GDI+-role canvas
  THtMatrixData FRoot;
  // Empty until a line uses fontfile=, and freed with the renderer together with the collection's
  // fonts.
  std::unique_ptr<THtFontCollection> FDocumentFonts;
  // The open raw clips and layers, oldest first: true for a layer, false for an axis-aligned clip.
  // States saved and clips set through the canvas operations are not recorded here.
  std::vector<bool> FPushed;
};

}  // namespace

// The scenario's pages recorded on a print canvas (the GDI+-role one unless
// named), then written out.
static void RecordPages(std::istream& In, const std::string& Prefix, const std::string& Kind) {
  // gpmeta and gpprint share the last choice; they differ only in how the finished pages are
  // written below.
  std::unique_ptr<THtCanvas> owned(Kind == "gdimeta"  ? THtMetaCanvasGDI::ClassInfo().Create()
                                   : Kind == "dxmeta" ? THtMetaCanvasDX::ClassInfo().Create()
                                                      : new THtCanvasGPMeta);
  // gpprint: the GDI+-role print canvas's pages printed rather than saved as PDF.
  THtCanvas& canvas = *owned;
  // An A4 page in millimetres, 210 by 297, at 96 dots an inch.
  canvas.BeginPaging(210, 297, 96);
  std::string line;
  Integer n = 0;
  bool first = true;
  // Each round records one page. The inner loop ends at a "newpage" line, which stays in line and
  // gives the next round its orientation, or at the end of the file. Even an empty scenario makes
  // one page.
  while (In) {
    if (!first) {
      std::istringstream ls(line);
      std::string op, o;
      ls >> op >> o;
      // No word, or one that is neither portrait nor landscape, gives coDefault.
      canvas.NewPage(o == "landscape" ? coLandscape : o == "portrait" ? coPortrait : coDefault);
    }
    first = false;
    THtCanvasScene scene;
    // The size is asked for after NewPage, because the orientation may have changed it.
    scene.Init(nullptr, {0, 0, canvas.PageWidthPixels(), canvas.PageHeightPixels()});
    canvas.BeginScene(scene);
    {
      // Each page has its own renderer, so the root matrix is taken anew and no pushed clip passes
      // to the next page. Finish runs before EndScene, as the open clips must be popped inside the
      // scene.
      TRenderer renderer(canvas);
      while (std::getline(In, line)) {
        ++n;
        // Tested at the very start of the line, so "newpage" must not be indented. n goes on
        // counting across pages, so an error names the line of the file and not of the page.
        if (line.rfind("newpage", 0) == 0) break;
        try {
          renderer.Line(line);
        } catch (const Exception& e) {
          Fail(ToUTF8(e.Message()), n);
        }
        line.clear();
      }
      renderer.Finish();
    }
    canvas.EndScene();
  }
  canvas.EndPaging();
  if (Kind != "gpmeta") {
    // Paper and file name belong to the shared printer object and must be set before Print, which
    // uses them for the job.
    Printer()->SetPaperSize(210, 297);
    Printer()->SetFileName(UTF8ToString(Prefix + ".pdf"));
    if (!canvas.Print(nullptr, u"canvas-render")) Fail("nothing was printed");
    if (Kind == "gdimeta")
      for (Integer i = 0; i < canvas.PageCount(); ++i) {
        const TBytes emf = canvas.GetPage(i)->AsMetaFileBytes();
        TFileStream f(UTF8ToString(Prefix + "-" + std::to_string(i + 1) + ".emf"), fmCreate);
        // The file is created even when a page gives no metafile bytes; it then stays empty.
        if (!emf.empty()) f.WriteBuffer(emf.data(), Int64(emf.size()));
      }
    return;
  }
  canvas.SavetoPDF(UTF8ToString(Prefix + ".pdf"));
  for (Integer i = 0; i < canvas.PageCount(); ++i) {
    std::unique_ptr<THtImage> img(canvas.GetPage(i)->AsImage(0, 0));
    // A PNG is written only when the page's image is of the GDI+-role class and has a surface;
    // each test guards the next one. Page numbers in the file names start at 1.
    if (auto* gp = dynamic_cast<THtImageGP*>(img.get()); gp && gp->GPImage() && gp->GPImage()->Surface())
      gp->GPImage()->Surface()->SaveToPNG(UTF8ToString(Prefix + "-" + std::to_string(i + 1) + ".png"));
    const TBytes emf = canvas.GetPage(i)->AsMetaFileBytes();
    TFileStream f(UTF8ToString(Prefix + "-" + std::to_string(i + 1) + ".emf"), fmCreate);
    if (!emf.empty()) f.WriteBuffer(emf.data(), Int64(emf.size()));
  }
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Integer w = 200, h = 200, dcx = 0, dcy = 0;
  double scale = 1;
  bool gp = false, gdi = false, gdiNoGP = false, gpMeta = false;
  std::string metaKind;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::cout << kHelp;
      return 0;
    }
    // An option counts as one only when a value follows. As the last word it falls through to the
    // file names, and the count after the loop then reports the usage error.
    if (args[i] == "--size" && i + 1 < args.size()) {
      if (std::sscanf(args[++i].c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) FailUsage("--size wants WxH");
    } else if (args[i] == "--scale" && i + 1 < args.size()) {
      scale = std::atof(args[++i].c_str());
      // Written as !(scale > 0) so that it refuses NaN along with zero and negative numbers. atof
      // gives 0 for a word that is no number, so that is refused here too.
      if (!(scale > 0) || !std::isfinite(scale)) FailUsage("--scale wants a positive number");
    } else if (args[i] == "--canvas" && i + 1 < args.size()) {
      const std::string c = args[++i];
      if (c != "dx" && c != "gp" && c != "gdi" && c != "gdi-nogp" && c != "gpmeta" && c != "gdimeta" &&
          c != "dxmeta" && c != "gpprint")
        FailUsage("--canvas wants dx, gp, gdi, gdi-nogp, gpmeta, gdimeta, dxmeta or gpprint");
      // The length test comes first because c.size() - 4 is unsigned and would wrap for a short
      // name such as "dx". "gpprint" does not end in "meta" but also records pages, so it is named
      // separately.
      metaKind = (c.size() > 4 && c.compare(c.size() - 4, 4, "meta") == 0) || c == "gpprint" ? c : "";
      gpMeta = !metaKind.empty();
      // Every flag is assigned anew, so when --canvas is given twice the last one counts.
      gp = c == "gp";
      gdi = c == "gdi" || c == "gdi-nogp";
      gdiNoGP = c == "gdi-nogp";
    } else if (args[i] == "--dc" && i + 1 < args.size()) {
      if (std::sscanf(args[++i].c_str(), "%d,%d", &dcx, &dcy) != 2 || dcx < 0 || dcy < 0) FailUsage("--dc wants X,Y");
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) FailUsage(files.size() < 2 ? "wants a scenario file and an output file" : "too many files");
  if (const std::string why = InputFault(files[0]); !why.empty()) {
    std::cerr << "canvas-render: " << why << "\n";
    return 1;
  }
  std::ifstream in(files[0]);
  if (!in) {
    std::cerr << "canvas-render: cannot read " << files[0] << "\n";
    return 1;
  }
  const std::string& out = files[1];
  // The ending decides the format and must be in lower case; every other name gets a PNG. The
  // recording canvases ignore this and use the name as a prefix, so "page" gives "page.pdf".
  const bool pdf = out.size() > 4 && out.compare(out.size() - 4, 4, ".pdf") == 0;
  // The drawing layer starts before the backends and is shut down after them at the end of main.
  InitializeDraw();
  InitializeBackends();
  if (gpMeta) {
    try {
      // Size, scale and --dc are not passed on: recorded pages take their size from the paper.
      RecordPages(in, out, metaKind);
    } catch (const Exception& e) {
      Fail(ToUTF8(e.Message()));
    }
    FinalizeBackends();
    FinalizeDraw();
    return 0;
  }
  try {
    // Declared before the canvases that draw on it, so it is destroyed after them.
    IPtr<TRasterSurface> surface;
    TBitmap bitmap;
    TCanvas pdfCanvas;
    HDC pdfDC = nullptr;
    // The bitmap's canvas is the target unless a PDF is asked for; in that case the pointer moves
    // to pdfCanvas and the bitmap is left without a size.
    TCanvas* target = &bitmap.Canvas();
    if (pdf) {
      surface = TRasterSurface::CreatePdf(UTF8ToString(out), w, h);
      pdfDC = CreateSurfaceDC(surface.get());
      pdfCanvas.BeginPaint(CairoFromDC(pdfDC), {0, 0, w, h});
      target = &pdfCanvas;
    } else {
      bitmap.SetSize(w, h);
    }
    {
      // The block ends the canvas before its target is finished or saved below, so nothing still
      // holds the target by then.
      std::unique_ptr<THtCanvas> owned;
      if (gdi) {
        auto* g = new THtCanvasGDI;
        // Set before BeginScene, so the whole scene is drawn with or without GDI+.
        g->AllowGDIP = !gdiNoGP;
        owned.reset(g);
      } else if (gp) {
        owned.reset(new THtCanvasGP);
      } else {
        owned.reset(new THtCanvasDX);
      }
      THtCanvas& canvas = *owned;
      THtCanvasScene scene;
      scene.Init(target, {0, 0, w, h});
      // The last two values are the right and bottom edges, not a size: with --dc 50,20 on a 200 x
      // 200 surface the part from (50, 20) to (200, 200) is drawn. The default 0,0 covers the
      // whole surface.
      scene.ClipRect = {dcx, dcy, w, h};
      scene.Scale = Single(scale);
      canvas.BeginScene(scene);
      TRenderer renderer(canvas);
      std::string line;
      Integer n = 0;
      while (std::getline(in, line)) {
        ++n;
        try {
          renderer.Line(line);
        } catch (const Exception& e) {
          // Fail leaves the program in the middle of the scene, before SaveToPNG, so a faulty
          // scenario writes no PNG.
          Fail(ToUTF8(e.Message()), n);
        }
      }
      renderer.Finish();
      canvas.EndScene();
    }
    if (pdf) {
      // The order matters: the canvas lets go of the Cairo context it got from the device context,
      // then the device context is deleted, and only then is the surface finished, after which
      // nothing may draw on it.
      pdfCanvas.EndPaint();
      DeleteDC(pdfDC);
      surface->Finish();
    } else {
      bitmap.Canvas().SaveToPNG(UTF8ToString(out));
    }
  } catch (const Exception& e) {
    Fail(ToUTF8(e.Message()));
  }
  FinalizeBackends();
  FinalizeDraw();
  return 0;
}
