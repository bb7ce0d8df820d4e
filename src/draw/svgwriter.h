// The one writer of SVG markup and path data as text. Every method appends to
// the chunked builder and returns the writer, so an element or a path is written
// in one chained expression; the exact text of each method (blanks, quotes,
// number forms) is part of the output format other components rely on.
//
// Number forms: F (3 decimals), FS (4 decimals and a blank), path coordinates of
// Move/LineTo (2 decimals), widths in attributes (2 decimals); all without
// trailing zeros and without a zero ahead of the point. Colours are "#rrggbb",
// with "aa" appended when not opaque. A colour of 0 passed as fill or stroke of an
// element writes nothing.
#pragma once

#include "core/faststring.h"
#include "draw/pen.h"

class THtPath;

class THtSVGWriter : public TFastString {
  VM_CLASS(THtSVGWriter, TFastString)
 public:
  explicit THtSVGWriter(Integer ADelta = 65535) : TFastString(ADelta) {}

  bool Empty() const { return TotalLength() == 0; }

  // The builder's appenders, chaining on as the writer.
  THtSVGWriter& Add(StringView Value) {
    TFastString::Add(Value);
    return *this;
  }
  THtSVGWriter& AddChar(Char C) {
    TFastString::AddChar(C);
    return *this;
  }

  THtSVGWriter& s(StringView Value) {
    Add(Value);
    return *this;
  }
  THtSVGWriter& F(Single Value) {
    AddDecimal(Value, 3);
    return *this;
  }
  THtSVGWriter& FS(Single Value) {
    AddDecimal(Value, 4).AddChar(u' ');
    return *this;
  }
  THtSVGWriter& Color(Cardinal AColor);

  // ---- Path data ----
  THtSVGWriter& Move(Single X, Single Y);
  THtSVGWriter& MoveRel(Single dx, Single dy);
  THtSVGWriter& LineTo(Single X, Single Y);
  THtSVGWriter& LineRel(Single dx, Single dy);
  THtSVGWriter& h(Single Value);
  THtSVGWriter& HRel(Single Delta);
  THtSVGWriter& V(Single Value);
  THtSVGWriter& VRel(Single Delta);
  THtSVGWriter& Arc(Single Rx, Single Ry, Single Angle, Integer large, Integer sweep, Single X, Single Y);
  THtSVGWriter& Z() {
    AddChar(u'z');
    return *this;
  }

  // ---- Elements ----
  // "<path" up to the opening quote of d; the caller writes the data and EndPath.
  THtSVGWriter& BeginPath(Cardinal Fill, Cardinal Stroke, Single StrokeWidth, StringView Style, bool CrispEdges,
                          StringView Attr);
  THtSVGWriter& EndPath() {
    Add2Char(u'"', u'/').AddChar(u'>');
    return *this;
  }
  THtSVGWriter& Path(const String& APath, Cardinal Fill, Cardinal Stroke, Single StrokeWidth);
  THtSVGWriter& StrokePath(const THtPath* Path, const THtPen* Pen);
  THtSVGWriter& Stroke(Cardinal AColor, Single AWidth);
  THtSVGWriter& Stroke(const THtPen* APen);
  // The stroke attributes as text: stroke="..." (no leading blank), stroke-width
  // and the dashes (DashArray rounded to integers, else those of AStyle).
  static String StrokeStyle(Cardinal AColor, Single AWidth, THtPenStyle AStyle, const TSingleArray& DashArray);
  THtSVGWriter& Line(Single x1, Single y1, Single x2, Single y2, Cardinal Stroke, Single StrokeWidth);
  THtSVGWriter& Circle(Single CX, Single CY, Single R, Cardinal Fill, Cardinal Stroke, Single StrokeWidth);
  THtSVGWriter& Ellipse(Single CX, Single CY, Single RX, Single RY, Cardinal Fill, Cardinal Stroke,
                        Single StrokeWidth);
  THtSVGWriter& Rect(Single X, Single Y, Single W, Single H, Cardinal Fill, Cardinal Stroke, Single StrokeWidth,
                     StringView Style = {}, Single RX = 0, Single RY = 0);
  // The value is escaped as HTML text (the writer's SVG is embedded in HTML);
  // Anchor, Style, Transform and Attrs are written as given.
  THtSVGWriter& Text(Single X, Single Y, StringView Anchor, const String& Value, StringView Style,
                     StringView Transform, StringView Attrs);

  // Attribute " name=\"value\"" with the value as given / in 3 decimals.
  THtSVGWriter& Attr(StringView Name, StringView Value);
  THtSVGWriter& AttrF(StringView Name, Single Value);
  // The same in 2 decimals.
  THtSVGWriter& AttrName2(StringView Name, Single Value);

 private:
  THtSVGWriter& AttrName(StringView Name);
  THtSVGWriter& Q() {
    AddChar(u'"');
    return *this;
  }
  void FillAndStroke(Cardinal Fill, Cardinal Stroke, Single StrokeWidth);
  void Dashes(THtPenStyle AStyle);
};
