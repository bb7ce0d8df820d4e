// VML shapes of WordprocessingML documents: groups, rectangles, lines, shapes,
// text paths and pictures as absolutely positioned boxes, and the pictures of
// embedded objects.
#include <cmath>

#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/urlcoding.h"
#include "css/measure.h"
#include "images/emfimage.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"
#include "word/docxdrawing.h"

namespace {

// A number written with "." as the separator; EConvertError for anything else,
// infinities and NaN included, since they would reach coordinates.
Double VMLNumber(const String& Text) {
  // Blanks around the number are dropped first. The finite check is separate because parsed text
  // may still give an infinity or NaN, which would pass unnoticed through the matrix arithmetic.
  const Extended v = StrToFloat(Trim(Text));
  if (!std::isfinite(v)) throw EConvertError(u"'" + Text + u"' is not a valid floating point value");
  return Double(v);
}

// The parts before and after the first ",".
void SplitPair(const String& Text, String& First, String& Second) {
  // Without a comma, substr(0, npos) takes the whole text as First and Second stays empty. Only
  // the first comma splits, so "1,2,3" gives "1" and "2,3".
  const size_t comma = Text.find(u',');
  First = Text.substr(0, comma);
  Second = comma == String::npos ? String() : Text.substr(comma + 1);
}

String PxValue(Double V, Integer Decimals) { return FloatToStrDot(V, Decimals) + u"px"; }

// A colour attribute cut before its "[" (a scheme index); blanks before it stay.
String VMLColor(const String& Text) {
  // "#4472c4 [3204]" gives "#4472c4 ", and a text that starts with the bracket gives an empty
  // string, which PrepareStyle replaces with its default colour.
  const size_t bracket = Text.find(u'[');
  return bracket == String::npos ? Text : Text.substr(0, bracket);
}

bool IsMetafileName(const String& Name) {
  const String upper = UpperCase(Name);
  return upper.ends_with(u".EMF") || upper.ends_with(u".WMF");
}

// ` src="…">` of a picture part: the bytes as a data URL, or the lazy URL.
String VMLPictureSource(TDOCXDocument* Document, const TBytes& Bytes, const String& Name) {
  // Both forms end with the tag's ">", so callers leave their img tag open and add nothing after
  // this text.
  if (Document->EmbedImages)
    return u" src=\"data:" + DOCXPictureMimeType(Bytes) + u";base64," + BytesToBase64(Bytes) + u"\">";
  return u" loading=\"lazy\" src=\"" + EncodeHTMLAttr(Document->ImageURLPrefix + Name) + u"\">";
}

String StyleText(const TCSSStyleSet& Style) { return EncodeHTMLAttr(Style.AsString()); }

}  // namespace

// A trailing "f" marks a count of 65536ths: "32768f" is 0.5. Without it the number is the fraction
// itself, so "0.25" stays 0.25.
Double VMLFraction(const String& Text) {
  if (Text.ends_with(u'f')) return StrToInt(Text.substr(0, Text.size() - 1)) / 65536.0;
  return VMLNumber(Text);
}

// Points become pixels at 96 per 72 points, so "9pt" is 12. "pt" is the only unit taken off; a
// bare number is returned unscaled, and another suffix makes VMLNumber throw.
Double VMLLength(const String& Text) {
  if (Text.ends_with(u"pt")) return VMLNumber(Text.substr(0, Text.size() - 2)) * 96 / 72;
  return VMLNumber(Text);
}

// ---- TDOCXVMLNode ------------------------------------------------------------------------

TShapeVPositionAnchor TDOCXVMLNode::VerticalAnchor() const {
  // A shape without a w10:wrap, or with another anchor value, counts as placed relative to its
  // paragraph; the horizontal counterpart falls back to the column.
  THtXMLNode* wrap = NodebyName(u"w10:wrap");
  const String a = wrap ? wrap->Attr(u"anchory") : String();
  if (a == u"page") return TShapeVPositionAnchor::vaPage;
  return a == u"margin" ? TShapeVPositionAnchor::vaMargin : TShapeVPositionAnchor::vaParagraph;
}

TShapeHPositionAnchor TDOCXVMLNode::HorizontalAnchor() const {
  THtXMLNode* wrap = NodebyName(u"w10:wrap");
  const String a = wrap ? wrap->Attr(u"anchorx") : String();
  if (a == u"page") return TShapeHPositionAnchor::haPage;
  return a == u"margin" ? TShapeHPositionAnchor::haMargin : TShapeHPositionAnchor::haColumn;
}

// Turns the attributes into the CSS that WriteBox prints, and fills the Matrix that children use
// for their own coordinates. The parent must be prepared first, which holds because each box
// writes its children after its own PrepareStyle. Matrix and Style are rebuilt from the
// attributes, so nothing of an earlier call remains.
void TDOCXVMLNode::PrepareStyle() {
  Matrix.Reset();
  Style.Clear();
  Style.Parse(Attr(u"style"));
  if (HasAttribute(u"coordsize")) {
    String cw, ch;
    SplitPair(Attr(u"coordsize"), cw, ch);
    const Integer w = StrToInt(Trim(cw)), h = StrToInt(Trim(ch));
    // A zero extent leaves that scale at 1.
    if (w != 0) Matrix.m11 = Style.GetPx(u"width") / Single(w);
    // The scale is pixels per coordinate unit: a 200px wide group with a coordsize width of 1000
    // gives m11 = 0.2.
    if (h != 0) Matrix.m22 = Style.GetPx(u"height") / Single(h);
    if (HasAttribute(u"coordorigin")) {
      String x, y;
      SplitPair(Attr(u"coordorigin"), x, y);
      // The origin is scaled before it is subtracted, as dx and dy are in pixels. With a scale of
      // 0.2 and an origin of 500, dx is -100, so a child at 500 lands at 0 and one at 750 at 50.
      Matrix.dx = Single(-VMLNumber(x) * Matrix.m11);
      Matrix.dy = Single(-VMLNumber(y) * Matrix.m22);
    }
    // Children compare these flags with mfIdentity to decide whether to convert, so they must be
    // brought up to date after the fields are set by hand.
    Matrix.UpdateFlags();
  }
  const bool pageAnchored = VerticalAnchor() == TShapeVPositionAnchor::vaPage;
  auto* parent = dynamic_cast<TDOCXVMLNode*>(Parent());
  if (parent && parent->Matrix.Flags != mfIdentity) {
    const THtMatrixData& pm = parent->Matrix;
    const Single width = Style.GetPx(u"width"), height = Style.GetPx(u"height");
    // An extent that reads as 0 is not written back, so a shape without a width does not gain
    // "0px".
    if (width != 0) Style.SetValue(u"width", PxValue(width * pm.m11, 1));
    if (height != 0) Style.SetValue(u"height", PxValue(height * pm.m22, 1));
    const TPointF at = pm.TransformPoint(TPointF{Style.GetPx(u"left"), Style.GetPx(u"top")});
    if (pageAnchored) Style.SetValue(u"position", u"fixed");
    Style.SetValue(u"left", PxValue(at.X, 1));
    Style.SetValue(u"top", PxValue(at.Y, 1));
    // Shapes look only at their direct parent, so a nested group passes the outer scale on through
    // its own matrix. A shape without a coordsize takes over the parent's matrix this way.
    Matrix.Multiply(pm);
  } else if (pageAnchored) {
    Style.SetValue(u"position", u"fixed");
  }

  TDOCXDocument* d = GetDocument();
  const Single* margins = d ? d->PageMargins : nullptr;
  // Centring comes after the parent's scaling because it needs the final height, and it replaces
  // the top set before. A 200px box on a 1000px page with margins of 100 above and below gets top
  // 300, measured from the margin.
  if (margins && Style.GetValue(u"mso-position-vertical") == u"center" &&
      VerticalAnchor() == TShapeVPositionAnchor::vaMargin)
    Style.SetValue(u"top", PxValue((d->PageHeight() - margins[1] - margins[3] - Style.GetPx(u"height")) / 2, 1));
  if (margins && Style.GetValue(u"mso-position-horizontal") == u"center" &&
      HorizontalAnchor() == TShapeHPositionAnchor::haMargin)
    Style.SetValue(u"left", PxValue((d->PageWidth() - margins[0] - margins[2] - Style.GetPx(u"width")) / 2, 1));

  // Only the exact value "f" turns the fill off. A missing attribute means filled, in white if no
  // colour is given.
  if (Attr(u"filled") != u"f") {
    const String colour = VMLColor(Attr(u"fillcolor"));
    if (THtXMLNode* fill = NodebyName(u"v:fill"); fill && !fill->Attr(u"opacity").empty())
      Style.SetValue(u"opacity", fill->Attr(u"opacity"));
    Style.SetValue(u"background-color", colour.empty() ? String(u"white") : colour);
  }
  if (Attr(u"stroked") != u"f") {
    const String colour = VMLColor(Attr(u"strokecolor"));
    Style.SetValue(u"border-color", colour.empty() ? String(u"black") : colour);
    String width = u"1px";
    if (HasAttribute(u"stroke-weight")) {
      TMeasure m;
      m.Parse(Attr(u"stroke-weight"));
      switch (m.MUnit()) {
        case muPercent:
        case muEM:
        case muEX:
        case muVW:
        case muVH: break;
        default: width = PxValue(m.GetPx(), 1);
      }
    }
    Style.SetValue(u"border-width", width);
  }
  const String rotation = Style.GetValue(u"rotation");
  if (!rotation.empty())
    Style.SetValue(u"transform", u"translate(50%, 50%) rotate(" + rotation + u"deg) translate(-50%, -50%)");
}

// Lead stands before the shape's own style in the same attribute, so by CSS rules a position, left
// or top in Style overrides it. PrepareStyle must have run, since both Style and the children's
// coordinates depend on it.
void TDOCXVMLNode::WriteBox(TFastString& Out, StringView Lead) {
  Out.Add(u"<div style=\"").Add(Lead).Add(StyleText(Style)).Add(u"\">");
  ChildrenAsHTML(Out);
  Out.Add(u"</div>");
}

// ---- The element classes -----------------------------------------------------------------

void TDOCXVGroupNode::AsHTML(TFastString& Out) {
  PrepareStyle();
  WriteBox(Out, u"left:0px;top:0px;");
}

void TDOCXRectNode::AsHTML(TFastString& Out) {
  PrepareStyle();
  WriteBox(Out, u"position: absolute;");
}

void TDOCXRoundRectNode::AsHTML(TFastString& Out) {
  PrepareStyle();
  if (HasAttribute(u"arcsize")) {
    // The radius is a share of the shorter side, read after PrepareStyle so that it is in final
    // pixels. An arcsize of "0.25" on a 100 by 40 box gives 10px.
    const Double side = std::min(Style.GetPx(u"width"), Style.GetPx(u"height"));
    Style.SetValue(u"border-radius", PxValue(VMLFraction(Attr(u"arcsize")) * side, 1));
  }
  WriteBox(Out, u"position: absolute;");
}

void TDOCXLineNode::AsHTML(TFastString& Out) {
  PrepareStyle();
  const auto point = [&](StringView Name) {
    String x, y;
    SplitPair(Attr(Name), x, y);
    // A blank half of a pair, as in ",5", is 0; VMLLength would throw on empty text.
    const auto length = [](const String& T) { return IsBlank(T) ? 0.0 : VMLLength(Trim(T)); };
    return Matrix.TransformPoint(TPointF{Single(length(x)), Single(length(y))});
  };
  // The ends are in the parent's units and go through Matrix, which by now includes the parent's.
  // At a scale of 0.5 without an offset, x from 100 to 300 gives left 50 and width 100. The
  // visible line is the box's top border, the only side with a style.
  const TPointF from = point(u"from"), to = point(u"to");
  Style.SetValue(u"top", PxValue(from.Y, 1));
  Style.SetValue(u"left", PxValue(from.X, 1));
  Style.SetValue(u"width", PxValue(to.X - from.X, 2));
  WriteBox(Out, u"position: absolute;border-style: solid none none none;");
}

void TDOCXVShapeNode::AsHTML(TFastString& Out) {
  PrepareStyle();
  if (NodebyName(u"v:textpath")) {
    // The fill paints the letters of a text path, not the area behind them: a red shape becomes
    // red text, and its background is cleared so that no red box appears.
    Style.SetValue(u"color", Style.GetValue(u"background-color"));
    Style.SetValue(u"background-color", String());
  }
  WriteBox(Out, u"");
}

void TDOCXVTextPath::AsHTML(TFastString& Out) {
  const String text = Attr(u"string");
  if (text.empty()) return;
  String style = Attr(u"style");
  ReplaceChar(style, u'"', u'\'');
  TCSSStyleSet set;
  set.Parse(style);
  Single size = set.GetPx(u"font-size");
  // Without a font size the viewBox would have a zero extent, and SVG does not draw such an
  // element.
  if (size == 0) size = 13;
  Out.Add(u"<svg style=\"width:100%;").Add(EncodeHTMLAttr(style)).Add(u"\" viewBox=\"0 0 ");
  // The text's width is estimated as its length times the size over 1.7: ten characters at 13 give
  // 76.47. The viewBox then scales the text to the width of the shape.
  Out.Add(FloatToStrDot(Double(text.size()) * size / 1.7, 2)).Add(u" ").Add(FloatToStrDot(size, 2));
  Out.Add(u"\"><text x=\"0\" y=\"0\">").Add(EncodeHTMLText(text)).Add(u"</text></svg>");
}

void TDOCXPictNode::AsHTML(TFastString& Out) { ChildrenAsHTML(Out); }

void TDOCXVImageNode::AsHTML(TFastString& Out) {
  TDOCXDocument* d = GetDocument();
  if (!d || !HasAttribute(u"r:id")) return;
  String name;
  const TBytes bytes = d->ReadRelationshipPart(Attr(u"r:id"), name);
  // The name is known only once the part has been read. Metafiles are written as inline SVG, other
  // pictures as an img that fills the box of the surrounding shape.
  if (IsMetafileName(name)) {
    Out.Add(THtEMFImage::EMFtoSVG(bytes, TRect{}, String(), !d->GetImagesEnabled()));
    return;
  }
  Out.Add(u"<img style=\"width:100%;height:100%;\"").Add(VMLPictureSource(d, bytes, name));
}

void TDOCXShapeNode::AsHTML(TFastString& Out) {
  if (TDOCXDocument* d = GetDocument()) d->VMLPictureToHTML(this, Out);
}

// Writes the picture of an embedded object, found under its v:shape; without a relationship id
// nothing is written.
void TDOCXDocument::VMLPictureToHTML(THtXMLNode* Node, TFastString& Out) {
  THtXMLNode* data = Node->NodebyName(u"v:shape/v:imagedata");
  const String id = data ? data->Attr(u"r:id") : String();
  if (id.empty()) return;
  String name;
  TBytes bytes = ReadRelationshipPart(id, name);
  THtXMLNode* shape = Node->NodebyName(u"v:shape");
  const String style = shape->Attr(u"style");
  if (IsMetafileName(name))
    if (IPtr<IHtImageConverter> converter = THtDocumentConverter::ImageConverter()) {
      // An empty result, like a missing converter, falls through to the img below, which then
      // carries the metafile's own bytes.
      const String svg = converter->EMFtoSVG(this, bytes, 0, 0, EncodeHTMLAttr(style), false);
      if (!svg.empty()) {
        Out.Add(svg);
        return;
      }
    }
  Out.Add(u"<img ");
  // "absolute" becomes "static" so that the picture takes its place in the text flow instead of
  // being positioned over it.
  if (!style.empty()) Out.Add(u"style=\"").Add(EncodeHTMLAttr(ReplaceAll(style, u"absolute", u"static"))).Add(u"\"");
  Out.Add(VMLPictureSource(this, bytes, name));
}
