/*
 * Turns a DrawingML shape into an HTML div with its outline, fill, shadow, text and picture.
 * AsHTML drives the work: ReadTransform gives the box in pixels after the scales of enclosing
 * groups, GetOutline gives the stroke, and the fill is written as CSS for simple boxes or passed
 * to TOOShape for SVG outlines. FindOwnNode looks in the shape's own node, while picture lookups
 * go through ShapeNode, which also sets the FRels that PictureToHTML needs; a picture must
 * therefore be looked up right before it is written.
 */
#include "shapes/msoshape.h"

#include <atomic>
#include <cmath>

#include "convert/oodocument.h"
#include "convert/officeutils.h"
#include "core/htmltokenizer.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "shapes/ooshape.h"
#include "shapes/ooshapelibrary.h"

VM_IMPLEMENT_CLASS(TMSOShape)

namespace {

// Atomic, so shapes created on several threads still get different numbers; the number becomes the
// id of an SVG gradient.
std::atomic<Integer> MSOShapeCounter{0};

// Integer attributes that the shape reads leniently: 0 when missing or malformed.
Integer LenientAttrI(const THtXMLNode* N, StringView Name) { return StrToIntDef(N->Attr(Name), 0); }

String PxText(Single V) { return FloatToStrDot(V, 2); }

// A theme fill reference of index 0 stands for no fill, whatever colour it holds.
THtXMLNode* StyleFill(THtXMLNode* FillRef) {
  // A missing or malformed idx also reads as 0 and so means no fill.
  return FillRef && LenientAttrI(FillRef, u"idx") == 0 ? nullptr : FillRef;
}

// A pattern fill is drawn in its foreground colour, the colour of its lines and
// dots; the pattern itself is not drawn.
THtXMLNode* PatternForeground(THtXMLNode* PattFill) { return PattFill ? PattFill->NodebyName(u"a:fgClr") : nullptr; }

}  // namespace

// Rounds halves to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// NaN gives 0, and values outside the Integer range are clamped before the cast, which would be
// undefined for them.
Integer RoundPixels(Double V) {
  const Double r = std::nearbyint(V);
  if (std::isnan(r)) return 0;
  return r > 2147483647.0 ? 2147483647 : r < -2147483648.0 ? -2147483647 - 1 : Integer(r);
}

TMSOShape::TMSOShape() : FNumber(++MSOShapeCounter) { FMatrix.Reset(); }

TMSOShape::~TMSOShape() = default;

// This version searches the shape's own node and leaves Rels untouched.
THtXMLNode* TMSOShape::FindShapeNode(const String& Path, THtXMLNode*& Rels) { return FindOwnNode(Path); }

THtXMLNode* TMSOShape::FindOwnNode(const String& Path) const { return Node ? Node->NodebyName(Path) : nullptr; }

void TMSOShape::AddChild(TMSOShape* Shape) {
  if (!Children) Children = std::make_unique<THtObjectList>(true);
  // Stored as a TObject pointer, which is why GetChild casts back through TObject. Parent has to
  // be set before the child's transform is read, because GroupTransformRect finds the groups
  // through it.
  Children->Add(static_cast<TObject*>(Shape));
  Shape->Parent = this;
}

// Needs at least one child: the list does not exist before the first AddChild, so check ChildCount
// first.
TMSOShape* TMSOShape::GetChild(Integer Index) const { return static_cast<TMSOShape*>(static_cast<TObject*>(Children->Items(Index))); }

Integer TMSOShape::ChildCount() const { return Children ? Children->Count() : 0; }

bool TMSOShape::HasCustomGeometry() const { return Node && Node->FindNode(u"a:custGeom"); }

bool TMSOShape::IsUserDrawn() const {
  THtXMLNode* nv = FindOwnNode(u"p:nvSpPr/p:nvPr");
  return nv && nv->GetAttrB(u"userDrawn");
}

TRectF TMSOShape::ReadTransform(THtXMLNode* Xfrm) {
  TRectF r{};
  if (Xfrm) {
    if (THtXMLNode* off = Xfrm->NodebyName(u"a:off")) {
      r.Left = Single(off->GetAttrI(u"x"));
      r.Top = Single(off->GetAttrI(u"y"));
    }
    if (THtXMLNode* ext = Xfrm->NodebyName(u"a:ext")) {
      r.Right = r.Left + Single(ext->GetAttrI(u"cx"));
      r.Bottom = r.Top + Single(ext->GetAttrI(u"cy"));
    }
  }
  // Group scaling comes before the pixel conversion, since the group's child space is in the same
  // file units as the offsets read above.
  GroupTransformRect(r);
  return {EMUToPixelsF(r.Left), EMUToPixelsF(r.Top), EMUToPixelsF(r.Right), EMUToPixelsF(r.Bottom)};
}

void TMSOShape::GroupTransformRect(TRectF& R) {
  // Each group maps its child space affinely into its box; relative to the
  // box's own corner only the scales of the enclosing groups remain, so one walk
  // up the chain does (mapping the box separately at every level doubles the
  // work per level of nesting).
  auto scales = [](const TMSOShape* g, Double& sx, Double& sy) {
    const TRect& c = g->ChildRect;
    if (c.Left == c.Right || c.Top == c.Bottom) return false;
    // Widened to Double before subtracting, so distant edges cannot overflow. A group box from 100
    // to 500 over a child space from 0 to 200 gives a scale of 2.
    sx = (Double(g->GroupRect.Right) - g->GroupRect.Left) / (Double(c.Right) - c.Left);
    sy = (Double(g->GroupRect.Bottom) - g->GroupRect.Top) / (Double(c.Bottom) - c.Top);
    return true;
  };
  TMSOShape* p = Parent;
  // A child extent of 0 in either direction has no scale: members stay where
  // they are rather than divide by zero.
  Double sx = 1, sy = 1;
  if (!p || !scales(p, sx, sy)) return;
  // Outer groups add just their scales: 2 inside a group of 0.5 gives 1 in all.
  for (const TMSOShape* q = p->Parent; q; q = q->Parent) {
    Double qx = 1, qy = 1;
    if (!scales(q, qx, qy)) break;  // an unscaled group leaves the rest as it is
    sx *= qx, sy *= qy;
  }
  const TRect& c = p->ChildRect;
  // Measured from the child space's corner, so the result is relative to the group's box. With a
  // corner of 10 and a scale of 2, a left edge of 60 becomes 100.
  R.Left = Single((R.Left - Double(c.Left)) * sx);
  R.Right = Single((R.Right - Double(c.Left)) * sx);
  R.Top = Single((R.Top - Double(c.Top)) * sy);
  R.Bottom = Single((R.Bottom - Double(c.Top)) * sy);
}

void TMSOShape::GetOutline(String& StrokeColor, String& StrokeWidthText, Single& StrokeWidth, Byte& Dash) {
  StrokeColor.clear();
  StrokeWidthText.clear();
  StrokeWidth = 0;
  Dash = 0;
  const String prefix = GetPrefix();
  // An explicit "no line" on the shape itself ends here with empty texts and zero width, before
  // styles or the theme are asked.
  if (FindOwnNode(prefix + u"spPr/a:ln/a:noFill")) return;
  // Default for a line without a width. StrokeWidth stays 0 here, so AsHTML does not shift the box
  // for it.
  StrokeWidthText = u"1px";
  THtXMLNode* ln = ShapeNode(prefix + u"spPr/a:ln");
  if (ln && !ln->Attr(u"w").empty()) {
    StrokeWidth = EMUToPixelsF(Single(LenientAttrI(ln, u"w")));
    StrokeWidthText = PxText(StrokeWidth) + u"px";
    // Other dash presets leave Dash at 0 and are drawn solid.
    if (THtXMLNode* dash = ln->NodebyName(u"a:prstDash"); dash && dash->Attr(u"val") == u"dash") Dash = 1;
  }
  THtXMLNode* f = ShapeNode(prefix + u"spPr/a:ln/a:solidFill");
  if (!f) {
    f = ShapeNode(prefix + u"style/a:lnRef");
    if (f) {
      const Integer idx = LenientAttrI(f, u"idx");
      TOODocument* doc = GetDocument();
      THtXMLNode* theme = doc ? doc->ThemePart() : nullptr;
      THtXMLNode* list = idx >= 1 && theme ? theme->NodebyName(u"a:themeElements/a:fmtScheme/a:lnStyleLst") : nullptr;
      // The style index counts from 1, so idx 2 reads Nodes(1); an index beyond the list keeps the
      // width found so far.
      if (list && list->Count() >= idx) {
        THtXMLNode* line = list->Nodes(idx - 1);
        if (!line->Attr(u"w").empty()) {
          StrokeWidth = EMUToPixelsF(Single(LenientAttrI(line, u"w")));
          StrokeWidthText = PxText(StrokeWidth) + u"px";
        }
      }
    }
  }
  if (f) StrokeColor = ColorToCSS(f, String(), false);
}

String TMSOShape::AsHTML(bool TextOn, bool Absolute, Single X, Single Y) {
  const String prefix = GetPrefix();
  THtXMLNode* prstGeom = ShapeNode(prefix + u"spPr/a:prstGeom");
  const String prst = prstGeom ? prstGeom->Attr(u"prst") : String();
  if (THtXMLNode* nv = FindOwnNode(prefix + u"nvSpPr/" + prefix + u"nvPr"); nv && nv->GetAttrB(u"userDrawn"))
    TextOn = true;
  FTextOn = TextOn;

  THtXMLNode* xfrm = ShapeNode(prefix + u"spPr/a:xfrm");
  bool flipH = false, flipV = false;
  Integer rot = 0;
  if (xfrm) {
    flipH = xfrm->GetAttrB(u"flipH");
    flipV = xfrm->GetAttrB(u"flipV");
    rot = LenientAttrI(xfrm, u"rot");
  }
  TRectF r = ReadTransform(xfrm);
  // Absolute puts the box at X, Y and keeps its size; otherwise X, Y shift it. A box from 30 to 80
  // with X 10 becomes 10 to 60 in the first case and 40 to 90 in the second.
  if (Absolute) {
    r = {X, Y, X + (r.Right - r.Left), Y + (r.Bottom - r.Top)};
  } else {
    r = {r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y};
  }
  Single left = r.Left, top = r.Top;
  const Single width = r.Right - r.Left, height = r.Bottom - r.Top;

  String strokeColor, strokeWidthText;
  Single strokeWidth = 0;
  Byte dash = 0;
  GetOutline(strokeColor, strokeWidthText, strokeWidth, dash);
  THtXMLNode* custGeom = ShapeNode(prefix + u"spPr/a:custGeom");
  if (!custGeom) {
    // DrawingML centres a line on the edge, while a CSS border by default lies outside the content
    // box, so the box moves out by half the stroke: 2px for a 4px line.
    left -= strokeWidth / 2;
    top -= strokeWidth / 2;
  }

  String html = u"<div class=\"shape\" style=\"position: absolute; width: " + PxText(width) + u"px; height:" +
                PxText(height) + u"px;";
  FMatrix.Reset();
  FMatrix.Translate(left, top);
  if (rot != 0) {
    THtMatrixData turn;
    turn.Reset();
    // The rotation is in 60000ths of a degree and is cut to whole degrees: 5400000 turns by 90.
    turn.Rotate(Single(rot / 60000));
    FMatrix.Multiply(turn);
  }
  if (flipH || flipV) {
    THtMatrixData flip;
    flip.Reset();
    flip.Scale(flipH ? -1 : 1, flipV ? -1 : 1);
    FMatrix.Multiply(flip);
  }
  // A pure move is written as left and top. Otherwise the matrix already contains the move, so
  // left and top must be 0 or it would count twice.
  if (FMatrix.Flags == mfIdentity || FMatrix.Flags == mfTranslation) {
    FMatrix.Reset();
    html += u"left:" + PxText(left) + u"px;top:" + PxText(top) + u"px;";
  } else {
    // About the box's centre (the default origin), as a turned shape turns.
    html += u"left:0px;top:0px;transform:" + FMatrix.AsString(true) + u";";
  }

  // True when the outline is drawn by TOOShape; FillColor passes it on so that the colour suits
  // SVG rather than CSS.
  const bool svgMode = custGeom || !(prst.empty() || prst == u"rect" || prst == u"line" || prst == u"ellipse");
  String fill;
  // The shape's own "no fill" wins. After it the first found counts: gradient, solid colour,
  // pattern foreground, then the theme reference.
  if (!FindOwnNode(prefix + u"spPr/a:noFill")) {
    if (THtXMLNode* grad = ShapeNode(prefix + u"spPr/a:gradFill")) {
      fill = GradientToCSS(grad, String());
    } else {
      THtXMLNode* f = ShapeNode(prefix + u"spPr/a:solidFill");
      if (!f) f = PatternForeground(ShapeNode(prefix + u"spPr/a:pattFill"));
      if (!f) f = StyleFill(FindOwnNode(prefix + u"style/a:fillRef"));
      if (f) fill = FillColor(f, svgMode);
    }
  }
  if (THtXMLNode* shadow = ShapeNode(prefix + u"spPr/a:effectLst/a:outerShdw"))
    html += u"box-shadow: " + EncodeHTMLAttr(ShadowToCSS(shadow)) + u";";
  if (THtXMLNode* fontRef = ShapeNode(prefix + u"style/a:fontRef"))
    html += u"color:" + EncodeHTMLAttr(ColorToCSS(fontRef, String(), false)) + u";";

  const TRectF box{0, 0, width, height};
  // The picture of a blip fill; finding it sets the relationships it needs.
  auto fillBlip = [&]() -> THtXMLNode* {
    THtXMLNode* blipFill = ShapeNode(prefix + u"spPr/a:blipFill");
    if (!blipFill) blipFill = ShapeNode(prefix + u"blipFill");
    return blipFill ? blipFill->NodebyName(u"a:blip") : nullptr;
  };
  bool pictureDrawn = false;
  if (custGeom) {
    html += u"\">";
    // Replaces the CSS gradient text from above, which an SVG outline cannot use.
    if (THtXMLNode* grad = ShapeNode(prefix + u"spPr/a:gradFill")) fill = GradientToSVG(grad);
    // A picture fills the outline, as a preset's does.
    if (const String src = PicturePattern(fillBlip()); !src.empty()) {
      fill = src;
      pictureDrawn = true;
    }
    TOOShape geometry(custGeom->Code(), u"a:");
    html += geometry.AsSVG(box, fill, strokeColor, strokeWidthText, String(), String(), dash);
  } else if (prstGeom) {
    if (prst == u"ellipse" || prst == u"rect") {
      if (!fill.empty()) html += u"background: " + EncodeHTMLAttr(fill) + u";";
      // An empty colour means no line, even though the width text may say 1px.
      if (!strokeColor.empty())
        html += u"border: " + String(dash == 1 ? u"dashed " : u"solid ") + EncodeHTMLAttr(strokeColor) + u" " +
                strokeWidthText + u";";
      // Hiding the overflow keeps text and picture inside the ellipse.
      html += prst == u"ellipse" ? u"border-radius: 50%; overflow: hidden;\">" : u"\">";
    } else if (prst == u"line") {
      // At least as large as the stroke in both directions: a horizontal line has height 0, and
      // with a 3px stroke the drawing gets 3px of height instead of none.
      html += u"\"><svg style=\"position:absolute;height:" + PxText(std::max(height, strokeWidth)) + u";width:" +
              PxText(std::max(width, strokeWidth)) + u"\"><path ";
      if (!strokeColor.empty())
        html += u"stroke=\"" + EncodeHTMLAttr(strokeColor) + u"\" stroke-width=\"" + PxText(strokeWidth) + u"\"";
      if (dash == 1) html += u" stroke-dasharray=\"8\" ";
      html += u" d=\"M0 0 l " + PxText(width) + u" " + PxText(height) + u"\"/></svg>";
    } else {
      html += u"\">";
      THtXMLNode* def = GetOOShapeLibrary()->GetShape(prst);
      // A preset name the library does not know draws no outline and goes on to the text and
      // picture below.
      if (def) {
        TOOShape geometry(def->Code(), String());
        geometry.AdjustValues = prstGeom->NodebyName(u"a:avLst");
        THtXMLNode* f = ShapeNode(prefix + u"spPr/a:solidFill");
        if (!f) f = PatternForeground(ShapeNode(prefix + u"spPr/a:pattFill"));
        if (!f) f = StyleFill(ShapeNode(prefix + u"style/a:fillRef"));
        if (f) fill = FillColor(f, svgMode);
        if (THtXMLNode* grad = ShapeNode(prefix + u"spPr/a:gradFill")) fill = GradientToSVG(grad);
        // Must follow the lookups above, which would otherwise bring a fill back, and precede the
        // picture, which is still drawn in a shape without a fill.
        if (FindOwnNode(prefix + u"spPr/a:noFill")) fill.clear();
        if (const String src = PicturePattern(ShapeNode(prefix + u"blipFill/a:blip")); !src.empty()) fill = src;
        html += geometry.AsSVG(box, fill, strokeColor, strokeWidthText, String(), String(), dash);
        // Text goes into the geometry's own text area instead of the whole box. Returning here
        // also keeps the picture, already used as the fill, from being drawn again below.
        html += TextBodyToHTML(geometry.TextRect);
        return html + u"</div>\r\n";
      }
    }
  } else {
    html += u"\">\r\n";
  }
  html += TextBodyToHTML(box);
  // Skipped when a custom outline already took the picture as its fill.
  if (THtXMLNode* blip = pictureDrawn ? nullptr : fillBlip())
    html += PictureToHTML(blip, FRels, RoundPixels(width), RoundPixels(height), String());
  return html + u"</div>\r\n";
}

// Gives the picture's source text, not markup. An empty result makes a custom outline fall back to
// the picture drawn on top, and a preset keep its colour.
String TMSOShape::PicturePattern(THtXMLNode* Blip) {
  if (!Blip) return String();
  const String picture = PictureToHTML(Blip, FRels, 0, 0, String());
  // Only a picture that is one element with a source becomes a pattern.
  try {
    // Parsing fails when the markup is not a single element; both parser errors are swallowed and
    // end in the empty result.
    THtXMLNode element(picture);
    return element.Attr(u"src");
  } catch (const EHtXML&) {
  } catch (const EHtmlParserException&) {
  }
  return String();
}

String TMSOShape::GetPlainText() {
  THtXMLNode* body = FindOwnNode(GetPrefix() + u"txBody");
  if (!body) return String();
  String text;
  // Takes the body's direct paragraphs, with a space after each so that words do not run together;
  // Trim removes the last one. "One" and "Two" give "One Two".
  for (THtNode* p : body->Children())
    if (p->Tag() == u"a:p") text += p->TextContent() + u" ";
  return Trim(text);
}
