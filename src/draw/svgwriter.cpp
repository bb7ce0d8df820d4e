/*
 * Builds SVG text piece by piece: attributes, path commands and whole shape elements, returning
 * the writer where calls are to be chained. AttrName leaves the value's quote open for Q to close,
 * and BeginPath likewise leaves the d attribute open until EndPath. Attr writes values as given,
 * so callers escape them first, while Path and Text encode their path data and text themselves.
 */
#include "draw/svgwriter.h"

#include <cmath>

#include "core/colors.h"
#include "core/markupescape.h"
#include "core/xmlescape.h"
#include "core/serialize.h"
#include "draw/paths.h"

VM_IMPLEMENT_CLASS(THtSVGWriter)

THtSVGWriter& THtSVGWriter::Color(Cardinal AColor) {
  Add(ColorToHTML(AColor));
  return *this;
}

THtSVGWriter& THtSVGWriter::AttrName(StringView Name) {
  AddChar(u' ').Add(Name).Add2Char(u'=', u'"');
  return *this;
}

THtSVGWriter& THtSVGWriter::Attr(StringView Name, StringView Value) {
  AttrName(Name).Add(Value);
  return Q();
}

// Three decimals here against two in AttrName2; otherwise the two work alike.
THtSVGWriter& THtSVGWriter::AttrF(StringView Name, Single Value) {
  AttrName(Name).AddDecimal(Value, 3);
  return Q();
}

THtSVGWriter& THtSVGWriter::AttrName2(StringView Name, Single Value) {
  AttrName(Name).AddDecimal(Value, 2);
  return Q();
}

THtSVGWriter& THtSVGWriter::Move(Single X, Single Y) {
  AddChar(u'M').AddDecimal(X, 2).AddChar(u' ').AddDecimal(Y, 2);
  return *this;
}

THtSVGWriter& THtSVGWriter::MoveRel(Single dx, Single dy) {
  AddChar(u'm');
  return FS(dx).FS(dy);
}

THtSVGWriter& THtSVGWriter::LineTo(Single X, Single Y) {
  AddChar(u'L').AddDecimal(X, 2).AddChar(u' ').AddDecimal(Y, 2);
  return *this;
}

THtSVGWriter& THtSVGWriter::LineRel(Single dx, Single dy) {
  AddChar(u'l');
  return FS(dx).FS(dy);
}

// Writes the absolute H command despite the lower-case name; the relative one is HRel.
THtSVGWriter& THtSVGWriter::h(Single Value) {
  AddChar(u'H');
  return FS(Value);
}

THtSVGWriter& THtSVGWriter::HRel(Single Delta) {
  AddChar(u'h');
  return FS(Delta);
}

THtSVGWriter& THtSVGWriter::V(Single Value) {
  AddChar(u'V');
  return FS(Value);
}

THtSVGWriter& THtSVGWriter::VRel(Single Delta) {
  AddChar(u'v');
  return FS(Delta);
}

// The order is fixed by the SVG arc command: radii, rotation, the two flags, end point. The flags
// must be 0 or 1, hence integers.
THtSVGWriter& THtSVGWriter::Arc(Single Rx, Single Ry, Single Angle, Integer large, Integer sweep, Single X,
                                Single Y) {
  AddChar(u'A');
  FS(Rx).FS(Ry).FS(Angle);
  AddInt(large).AddChar(u' ').AddInt(sweep).AddChar(u' ');
  return FS(X).FS(Y);
}

// A value of 0 means the attribute is left out, so the element takes what it inherits or SVG's
// defaults, a black fill and no stroke.
void THtSVGWriter::FillAndStroke(Cardinal Fill, Cardinal Stroke, Single StrokeWidth) {
  if (Fill != 0) AttrName(u"fill").Color(Fill).Q();
  if (Stroke != 0) AttrName(u"stroke").Color(Stroke).Q();
  if (StrokeWidth != 0) {
    AttrName(u"stroke-width").AddDecimal(StrokeWidth, 2);
    Q();
  }
}

// Lengths alternate between dash and gap in user units and do not grow with the pen width. A
// single number serves for both, so 8 is 8 on and 8 off, while 8,1,1,1 is a dash, a gap, a dot and
// a gap. A solid line needs no attribute and gets none.
void THtSVGWriter::Dashes(THtPenStyle AStyle) {
  switch (AStyle) {
    case hpsDash:
      Attr(u"stroke-dasharray", u"8");
      break;
    case hpsDot:
      Attr(u"stroke-dasharray", u"1");
      break;
    case hpsDashDot:
      Attr(u"stroke-dasharray", u"8,1,1,1");
      break;
    case hpsDashDotDot:
      Attr(u"stroke-dasharray", u"8,1,1,1,1,1");
      break;
    default:
      break;
  }
}

// Ends inside the open d attribute, so path commands must follow and then EndPath. The Attr
// parameter hides the method of that name, which is why the calls go through this.
THtSVGWriter& THtSVGWriter::BeginPath(Cardinal Fill, Cardinal Stroke, Single StrokeWidth, StringView Style,
                                      bool CrispEdges, StringView Attr) {
  Add(u"<path ");
  // With Fill 0 the path is marked unfilled, unless Attr brings its own fill; writing both would
  // repeat an attribute, which XML forbids.
  if (Fill != 0)
    AttrName(u"fill").Color(Fill).Q();
  else if (Attr.find(u"fill=") == StringView::npos)
    this->Attr(u"fill", u"none");
  if (Stroke != 0) AttrName(u"stroke").Color(Stroke).Q();
  if (StrokeWidth != 0) {
    AttrName(u"stroke-width").AddDecimal(StrokeWidth, 2);
    Q();
  }
  if (!Style.empty()) this->Attr(u"style", Style);
  if (CrispEdges) this->Attr(u"shape-rendering", u"crispEdges");
  // Attr is inserted unescaped and must be complete name="value" text.
  AddChar(u' ').Add(Attr).Add(u" d=\"");
  return *this;
}

THtSVGWriter& THtSVGWriter::Path(const String& APath, Cardinal Fill, Cardinal Stroke, Single StrokeWidth) {
  BeginPath(Fill, Stroke, StrokeWidth, {}, false, {});
  Add(EncodeXMLAttr(APath));
  return EndPath();
}

// Pen must not be nil. A nil Path gives an empty d, which draws nothing.
THtSVGWriter& THtSVGWriter::StrokePath(const THtPath* Path, const THtPen* Pen) {
  Add(u"<path");
  Attr(u"fill", u"none");
  AttrName(u"stroke").Color(Pen->Color()).Q();
  AttrName(u"stroke-width").AddDecimal(Pen->Width(), 2);
  Q();
  Dashes(Pen->Style());
  Attr(u"d", Path ? Path->AsString() : String());
  Add2Char(u'/', u'>');
  return *this;
}

// Unlike FillAndStroke this writes both attributes even when they are 0.
THtSVGWriter& THtSVGWriter::Stroke(Cardinal AColor, Single AWidth) {
  AttrName(u"stroke").Color(AColor).Q();
  return AttrF(u"stroke-width", AWidth);
}

THtSVGWriter& THtSVGWriter::Stroke(const THtPen* APen) {
  Stroke(APen->Color(), APen->Width());
  Dashes(APen->Style());
  return *this;
}

// Returns bare attributes with no leading space, so the caller must put one before them. A
// non-empty DashArray takes precedence over AStyle.
String THtSVGWriter::StrokeStyle(Cardinal AColor, Single AWidth, THtPenStyle AStyle, const TSingleArray& DashArray) {
  THtSVGWriter w(256);
  w.Add(u"stroke=\"");
  w.Color(AColor).Q();
  w.AttrName(u"stroke-width").AddDecimal(AWidth, 2);
  w.Q();
  if (!DashArray.empty()) {
    w.Add(u" stroke-dasharray=\"");
    // Dashes are rounded to whole numbers, halves to the even one in the default rounding mode:
    // 2.5 and 1.2 become 2 and 1.
    for (Single d : DashArray) w.AddDecimal(std::nearbyint(double(d)), 0).AddChar(u',');
    // Removes the comma after the last number.
    w.DeletefromEnd(1);
    w.Q();
  } else {
    w.Dashes(AStyle);
  }
  return w.AsString();
}

THtSVGWriter& THtSVGWriter::Line(Single x1, Single y1, Single x2, Single y2, Cardinal Stroke, Single StrokeWidth) {
  Add(u"<line");
  AttrF(u"x1", x1).AttrF(u"y1", y1).AttrF(u"x2", x2).AttrF(u"y2", y2);
  // A line has no interior, so the fill is passed as 0 and left out.
  FillAndStroke(0, Stroke, StrokeWidth);
  Add2Char(u'/', u'>');
  return *this;
}

THtSVGWriter& THtSVGWriter::Circle(Single CX, Single CY, Single R, Cardinal Fill, Cardinal Stroke,
                                   Single StrokeWidth) {
  Add(u"<circle");
  AttrF(u"r", R).AttrF(u"cx", CX).AttrF(u"cy", CY);
  FillAndStroke(Fill, Stroke, StrokeWidth);
  Add2Char(u'/', u'>');
  return *this;
}

THtSVGWriter& THtSVGWriter::Ellipse(Single CX, Single CY, Single RX, Single RY, Cardinal Fill, Cardinal Stroke,
                                    Single StrokeWidth) {
  Add(u"<ellipse");
  AttrF(u"rx", RX).AttrF(u"ry", RY).AttrF(u"cx", CX).AttrF(u"cy", CY);
  FillAndStroke(Fill, Stroke, StrokeWidth);
  Add2Char(u'/', u'>');
  return *this;
}

THtSVGWriter& THtSVGWriter::Rect(Single X, Single Y, Single W, Single H, Cardinal Fill, Cardinal Stroke,
                                 Single StrokeWidth, StringView Style, Single RX, Single RY) {
  Add(u"<rect");
  AttrF(u"x", X).AttrF(u"y", Y).AttrF(u"width", W).AttrF(u"height", H);
  // If only one radius is given, SVG uses it for the other as well: RX 5 with RY 0 rounds by 5
  // both ways.
  if (RX != 0) AttrF(u"rx", RX);
  if (RY != 0) AttrF(u"ry", RY);
  FillAndStroke(Fill, Stroke, StrokeWidth);
  if (!Style.empty()) Attr(u"style", Style);
  Add2Char(u'/', u'>');
  return *this;
}

// Only Value is encoded. Anchor, Style and Transform must be fit for an attribute already, and
// Attrs must be complete attributes with their quotes.
THtSVGWriter& THtSVGWriter::Text(Single X, Single Y, StringView Anchor, const String& Value, StringView Style,
                                 StringView Transform, StringView Attrs) {
  Add(u"<text");
  AttrName(u"x").FS(X).Q();
  AttrName(u"y").FS(Y).Q();
  if (!Anchor.empty()) Attr(u"text-anchor", Anchor);
  if (!Style.empty()) Attr(u"style", Style);
  if (!Transform.empty()) Attr(u"transform", Transform);
  if (!Attrs.empty()) AddChar(u' ').Add(Attrs);
  AddChar(u'>').Add(EncodeXMLText(Value)).Add(u"</text>");
  return *this;
}
