/*
 * Turns each canvas call into one line of text in Calls and forwards most of them to TTestCanvas.
 * Shape, clip, image and text calls reach the base through Inner, which raises FInner so that Add
 * drops whatever the base's own nested calls would log. State and matrix calls are forwarded
 * without that muting, while shadows, blurs, links and the smoothing mode are logged and go no
 * further. Text objects gather their ranges first, and DrawTextObject writes them out as part of
 * its single line.
 */
#include "logcanvas.h"

#include <cmath>
#include <cstdio>

#include "css/background.h"

// Uses its own meta class because GetFlags there reads the static Flags, so a test's change to
// them shows at the next query.
VM_IMPLEMENT_CLASS_WITH(TLogCanvas, TLogCanvasMeta)
VM_IMPLEMENT_CLASS(TLogTextObject)

namespace {

// Rounds to hundredths, then prints up to six significant digits without trailing zeros: 2.0 gives
// "2", 0.126 gives "0.13", but 12345.67 gives "12345.7". Infinities come out as "nan" too.
std::string N(double v) {
  if (!std::isfinite(v)) return "nan";
  char b[32];
  // Adding 0.0 turns negative zero into zero: -0.001 rounds to -0 and would otherwise print as
  // "-0".
  std::snprintf(b, sizeof b, "%g", std::round(v * 100) / 100 + 0.0);
  return b;
}

// Pads to eight upper-case digits, so 0xFF gives "000000FF".
std::string H(Cardinal v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

std::string Rect(Single X, Single Y, Single W, Single Hh) { return N(X) + "," + N(Y) + "," + N(W) + "," + N(Hh); }
// Edges become left, top, width, height: Left 10 and Right 30 log a width of 20.
std::string Rect(const TRectF& R) { return Rect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

std::string PenText(THtPen* P) {
  if (!P) return "nil";
  std::string s = H(P->Color()) + " w" + N(P->Width());
  // The style number appears only for pens that aren't solid, so a plain pen reads like "FF000000
  // w1".
  if (P->Style() != hpsSolid) s += " style" + std::to_string(Integer(P->Style()));
  return s;
}

}  // namespace

// Keeps the order of the calls. A prefix such as "Fill" matches FillPath and FillImage alike, and
// an empty one returns the whole log.
std::vector<std::string> TLogCanvas::Only(const std::string& Prefix) const {
  std::vector<std::string> r;
  for (const std::string& c : Calls)
    if (c.compare(0, Prefix.size(), Prefix) == 0) r.push_back(c);
  return r;
}

void TLogCanvas::Add(const std::string& Line) {
  if (FInner == 0) Calls.push_back(Line);
}

void TLogCanvas::SaveState() {
  Add("SaveState");
  // Counted even while logging is muted, since only Add looks at FInner.
  ++FDepth;
  TTestCanvas::SaveState();
}

void TLogCanvas::RestoreState() {
  Add("RestoreState");
  --FDepth;
  TTestCanvas::RestoreState();
}

void TLogCanvas::IntersectClip(const TRectF& R) {
  Add("IntersectClip " + Rect(R));
  Inner([&] { TTestCanvas::IntersectClip(R); });
}

void TLogCanvas::IntersectClip(THtPath* ClipPath) {
  Add("IntersectClip path");
  Inner([&] { TTestCanvas::IntersectClip(ClipPath); });
}

void TLogCanvas::SetSmoothingMode(bool Smooth) { Add(Smooth ? "Smooth on" : "Smooth off"); }

void TLogCanvas::DrawPath(THtPen* Pen, THtPath* Path) {
  // Stays zero for a null path, which then logs as 0,0,0,0. Only the bounds are logged, so
  // different paths with equal bounds give the same line.
  TRectF b{};
  if (Path) Path->GetBounds(b, nullptr);
  Add("DrawPath " + PenText(Pen) + " " + Rect(b));
  Inner([&] { TTestCanvas::DrawPath(Pen, Path); });
}

// A brush's colour, then its gradient stops as colour@position.
static std::string BrushText(THtBrush* Brush) {
  // A stop without a matching position gets "?", which also keeps the index inside
  // GradientPositions.
  std::string s = Brush ? H(Brush->Color()) : std::string("nil");
  if (Brush)
    for (size_t i = 0; i < Brush->GradientColors.size(); ++i)
      s += " " + H(Brush->GradientColors[i]) + "@" +
           (i < Brush->GradientPositions.size() ? N(Brush->GradientPositions[i]) : std::string("?"));
  return s;
}

void TLogCanvas::FillPath(THtBrush* Brush, THtPath* Path) {
  TRectF b{};
  if (Path) Path->GetBounds(b, nullptr);
  Add("FillPath " + BrushText(Brush) + " " + Rect(b));
  Inner([&] { TTestCanvas::FillPath(Brush, Path); });
}

void TLogCanvas::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  Add("DrawLine " + PenText(Pen) + " " + N(x1) + "," + N(y1) + "," + N(x2) + "," + N(y2));
  Inner([&] { TTestCanvas::DrawLine(Pen, x1, y1, x2, y2); });
}

void TLogCanvas::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  // Only the plain colour is written here, without the gradient stops that FillPath and
  // FillRectangle add.
  Add("FillEllipse " + (Brush ? H(Brush->Color()) : std::string("nil")) + " " + Rect(X, Y, w, h));
  Inner([&] { TTestCanvas::FillEllipse(Brush, X, Y, w, h); });
}

void TLogCanvas::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  Add("DrawEllipse " + PenText(Pen) + " " + Rect(X, Y, w, h));
  Inner([&] { TTestCanvas::DrawEllipse(Pen, X, Y, w, h); });
}

void TLogCanvas::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  Add("FillRectangle " + BrushText(Brush) + " " + Rect(X, Y, w, h));
  Inner([&] { TTestCanvas::FillRectangle(Brush, X, Y, w, h); });
}

void TLogCanvas::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  Add("DrawRectangle " + PenText(Pen) + " " + Rect(X, Y, w, h));
  Inner([&] { TTestCanvas::DrawRectangle(Pen, X, Y, w, h); });
}

void TLogCanvas::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  Add("RoundRect " + PenText(Pen) + " " + Rect(R) + " r" + N(RadiusX) + "," + N(RadiusY));
  Inner([&] { TTestCanvas::RoundRect(Pen, R, RadiusX, RadiusY); });
}

void TLogCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) {
  Add("FillRoundRect " + (Brush ? H(Brush->Color()) : std::string("nil")) + " " + Rect(R) + " r" + N(RadiusX) +
      "," + N(RadiusY));
  Inner([&] { TTestCanvas::FillRoundRect(Brush, R, RadiusX, RadiusY); });
}

void TLogCanvas::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                            Integer AFirstChar, Integer ALength) {
  // AFirstChar counts from 1: for "Hello", 2 and 3 log "ell". Of the rectangle only the top left
  // corner is logged.
  Add("DrawString \"" + ToUTF8(Copy(s, AFirstChar, ALength)) + "\" " + N(R.Left) + "," + N(R.Top) + " " +
      H(TextStyle.Color));
  Inner([&] { TTestCanvas::DrawString(s, R, Font, TextStyle, AFirstChar, ALength); });
}

void TLogCanvas::DrawShadow(THtPath* Path, const THtShadowProps& P) {
  // The optional words appear only when their condition holds, so a plain shadow's line ends at
  // the radius.
  Add(std::string("DrawShadow ") + (Path ? "path " : "") + Rect(P.R) + " off" + N(P.HOffset) + "," + N(P.VOffset) +
      " blur" + N(P.Blur) + " " + H(P.Color) + " op" + std::to_string(P.Opacity) + (P.Inset ? " inset" : "") +
      " r" + N(P.MaxBorderRadius) + (P.OneBorderRadius ? " one" : "") + (P.HasBackground ? " bg" : ""));
}

void TLogCanvas::BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) {
  Add("BlurRect " + Rect(R) + " r" + N(BlurRadius) + (BorderPath ? " path" : ""));
}

void TLogCanvas::FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                           TElementBackground* Background, Single Opacity, Single Radius) {
  Add("FillImage " + Rect(R) + " d" + N(OriginDeltaX) + "," + N(OriginDeltaY) + " a" + N(Opacity) + " r" +
      N(Radius));
  Inner([&] { TTestCanvas::FillImage(R, Image, OriginDeltaX, OriginDeltaY, Background, Opacity, Radius); });
}

void TLogCanvas::MatrixTransform(const THtCustomMatrix* M, bool Add_) {
  // A null matrix leaves no line but is still passed on. Add_ isn't logged, and its underscore
  // keeps it from hiding the Add method.
  if (M)
    Add("MatrixTransform " + N(M->Matrix.m11) + "," + N(M->Matrix.m12) + "," + N(M->Matrix.m21) + "," +
        N(M->Matrix.m22) + "," + N(M->Matrix.dx) + "," + N(M->Matrix.dy));
  TTestCanvas::MatrixTransform(M, Add_);
}

void TLogCanvas::DrawLink(const TRectF& R, const String& Href, bool IsAnchor) {
  Add(std::string(IsAnchor ? "Target " : "Link ") + ToUTF8(Href) + " " + Rect(R));
}

void TLogCanvas::BeginLink(const String& Href, const String& Title) {
  Add("BeginLink " + ToUTF8(Href) + " " + ToUTF8(Title));
}

void TLogCanvas::EndLink() { Add("EndLink"); }

THtTextObject* TLogCanvas::CreateTextObject(const String& s, THtFont*, const THtTextStyle&, const TRectF&,
                                            Integer AFirstChar, Integer ALength) {
  auto* t = new TLogTextObject;
  // Keeps just the requested slice, so ranges set later are logged beside that text. Font, style
  // and rectangle are ignored.
  t->Text = Copy(s, AFirstChar, ALength);
  return t;
}

void TLogCanvas::DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font) {
  // Null or another class of text object gives a null t, which logs empty quotes and draws
  // nothing.
  auto* t = dynamic_cast<TLogTextObject*>(TextObject);
  std::string s = "DrawTextObject \"" + (t ? ToUTF8(t->Text) : std::string()) + "\" " + N(R.Left) + "," + N(R.Top);
  if (t)
    for (const std::string& r : t->Ranges) s += " " + r;
  if (TextObject && TextObject->Shadow) s += " shadow" + N(TextObject->ShadowX) + "," + N(TextObject->ShadowY);
  if (TextObject && TextObject->Ellipsis) s += " ellipsis";
  Add(s);
  if (t && Font) {
    THtTextStyle ts;
    // The base draws the whole text in opaque black, whatever colours the ranges recorded.
    ts.Color = 0xFF000000;
    Inner([&] { TTestCanvas::DrawString(t->Text, R, Font, ts, 1, Integer(t->Text.size())); });
  }
}

void TLogTextObject::SetColor(Cardinal Color, Integer FirstChar, Integer Length) {
  // Calls are appended unmerged, in order: three characters from 1 in opaque red give
  // "color1+3=FFFF0000".
  Ranges.push_back("color" + std::to_string(FirstChar) + "+" + std::to_string(Length) + "=" + H(Color));
}

void TLogTextObject::SetStyle(THtFontStyles Style, Integer FirstChar, Integer Length, Cardinal, TCSSTextDecorationStyle) {
  std::string s = "style" + std::to_string(FirstChar) + "+" + std::to_string(Length) + "=";
  for (THtFontStyle f : {hfsBold, hfsItalic, hfsUnderline, hfsStrikeOut})
    if (Style.Contains(f)) s += "biuS"[Integer(f)];
  Ranges.push_back(s);
}

