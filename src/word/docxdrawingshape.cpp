// DrawingML shapes and pictures of WordprocessingML drawings, their alternate
// content, and bookmarks.
#include <cmath>

#include "convert/officeutils.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/urlcoding.h"
#include "draw/image.h"
#include "images/emfimage.h"
#include "rtl/sysutils.h"
#include "shapes/msoshape.h"
#include "shapes/ooshape.h"
#include "shapes/ooshapelibrary.h"
#include "word/docxdocument.h"
#include "word/docxhtmlmodel.h"
#include "word/docxdrawing.h"

namespace {

String StrokeWidthText(Single Width) { return FloatToStrDot(Width, 1); }

// Only Name is put in capitals, so Ext must be passed in capitals with its dot, as in ".EMF".
bool UpperExtIs(const String& Name, StringView Ext) { return UpperCase(Name).ends_with(Ext); }

// The Index-th element child (from 1) of List.
THtXMLNode* NthElement(THtXMLNode* List, Integer Index) {
  // Index comes from a theme reference's idx attribute; 0 stands for a missing or unreadable idx
  // and finds nothing.
  if (!List || Index < 1) return nullptr;
  for (THtNode* c : List->Children()) {
    // Nodes without a tag, such as white space between elements, do not use up the count, so index
    // 2 is the second element whatever text stands before it.
    if (c->Tag().empty()) continue;
    if (--Index == 0) return static_cast<THtXMLNode*>(c);
  }
  return nullptr;
}

}  // namespace

// The media type of picture bytes by their signature, for data URLs.
String DOCXPictureMimeType(const TBytes& Bytes) {
  return ImageFormatMimeType(THtImage::SniffFormat(Bytes.data(), Bytes.size()));
}

// ---- THtStroke --------------------------------------------------------------------

String THtStroke::CSSBorder() const {
  if (IsEmpty()) return String();
  // CSS borders have no dash-dot patterns, so styles 3 and 4 come out solid. Style 5 does not get
  // this far because IsEmpty has already caught it.
  const char16_t* kind = Style == 1 ? u"dashed " : Style == 2 ? u"dotted " : u"solid ";
  return kind + Color + u" " + StrokeWidthText(Width) + u"px";
}

String THtStroke::SVGAttributes() const {
  if (IsEmpty()) return String();
  // Indexed by Style. The entries bring their own leading space because they follow directly after
  // the closing quote of the stroke colour.
  static const char16_t* const kDashes[] = {u"", u" stroke-dasharray=\"8\" ", u" stroke-dasharray=\"1\" ",
                                            u" stroke-dasharray=\"8,1,1,1\" ", u" stroke-dasharray=\"8,1,1,1,1,1\" "};
  // The table has five entries, so the test on Style keeps a larger value from reading past its
  // end.
  return u" stroke-width=\"" + StrokeWidthText(Width) + u"\" stroke=\"" + EncodeHTMLAttr(Color) + u"\"" +
         (Style < 5 ? kDashes[Style] : u"");
}

// ---- TDOCXWordShapeNode ---------------------------------------------------------------

TRectF TDOCXWordShapeNode::ShapeRect() {
  // The result holds edges, not a size: callers get width and height by subtracting Left and Top.
  // Without an a:xfrm the rectangle stays as constructed.
  TRectF r;
  THtXMLNode* xfrm = Own(u"spPr/a:xfrm");
  if (!xfrm) return r;
  if (THtXMLNode* off = xfrm->NodebyName(u"a:off")) {
    r.Left = EMUToPixelsF(Single(off->GetAttrI(u"x")));
    r.Top = EMUToPixelsF(Single(off->GetAttrI(u"y")));
  }
  // Right and Bottom start at the offset so that a missing a:ext gives a zero size. Left at 0, an
  // offset of 10 pixels would otherwise yield a width of -10.
  r.Right = r.Left;
  r.Bottom = r.Top;
  if (THtXMLNode* ext = xfrm->NodebyName(u"a:ext")) {
    r.Right = r.Left + EMUToPixelsF(Single(ext->GetAttrI(u"cx")));
    r.Bottom = r.Top + EMUToPixelsF(Single(ext->GetAttrI(u"cy")));
  }
  return r;
}

// Resolves a style reference to its theme entry. Without a document, a reference or a theme part
// there is no entry, and callers take null as the theme having nothing to add.
THtXMLNode* TDOCXWordShapeNode::ThemeStyleEntry(StringView List, THtXMLNode* Ref) {
  TDOCXDocument* d = GetDocument();
  if (!d || !Ref || !d->ThemePart()) return nullptr;
  THtXMLNode* list = d->ThemePart()->NodebyName(u"a:themeElements/a:fmtScheme/" + String(List));
  return NthElement(list, StrToIntDef(Ref->Attr(u"idx"), 0));
}

// The stroke starts without colour and width, which IsEmpty reads as no outline, so each early
// return below that has not set a colour means nothing is drawn.
THtStroke TDOCXWordShapeNode::BorderStyle() {
  THtStroke s;
  // Without an own a:ln the theme's line style of the style reference draws the
  // outline, as it does for an a:ln without a colour.
  THtXMLNode* ln = Own(u"spPr/a:ln");
  // An explicit a:noFill has to be tested before the theme is looked at, or the style reference
  // would bring the outline back.
  if (ln && ln->NodebyName(u"a:noFill")) return s;
  const auto dashed = [](THtXMLNode* Line) {
    THtXMLNode* dash = Line->NodebyName(u"a:prstDash");
    return dash && dash->Attr(u"val") == u"dash";
  };
  if (ln) {
    // Thin lines are raised to one pixel so that they stay visible, and a line without a w
    // attribute gets one pixel too.
    s.Width = ln->HasAttribute(u"w") ? std::max<Single>(1, EMUToPixelsF(Single(ln->GetAttrI(u"w")))) : 1;
    if (dashed(ln)) s.Style = 1;
  }
  TDOCXDocument* d = GetDocument();
  if (!d) return s;
  // A solid fill on the shape's own line settles the colour, and the theme is not asked.
  if (THtXMLNode* fill = ln ? ln->NodebyName(u"a:solidFill") : nullptr) {
    s.Color = d->ResolveColor(fill, String(), true);
    return s;
  }
  THtXMLNode* ref = Own(u"style/a:lnRef");
  THtXMLNode* entry = ThemeStyleEntry(u"a:lnStyleLst", ref);
  // No colour has been set at this point, so the stroke returned here counts as empty even if a:ln
  // gave it a width.
  if (!entry || !entry->HasAttribute(u"w")) return s;
  s.Width = EMUToPixelsF(Single(entry->GetAttrI(u"w")));
  s.Style = dashed(entry) ? 1 : 0;
  // The colour inside the reference is resolved first and passed on as the placeholder, because a
  // theme line usually names a placeholder colour instead of a fixed one.
  if (THtXMLNode* fill = entry->NodebyName(u"a:solidFill"))
    s.Color = d->ResolveColor(fill, d->ResolveColor(ref, String(), true), true);
  return s;
}

// Empty when the shape has no a:prstGeom; AsHTML then writes a plain text box, unless there is a
// custom geometry.
String TDOCXWordShapeNode::PresetGeometry() {
  THtXMLNode* g = Own(u"spPr/a:prstGeom");
  return g ? g->Attr(u"prst") : String();
}

bool TDOCXWordShapeNode::FlipHorizontal() {
  THtXMLNode* x = Own(u"spPr/a:xfrm");
  return x && x->GetAttrB(u"flipH");
}

bool TDOCXWordShapeNode::FlipVertical() {
  THtXMLNode* x = Own(u"spPr/a:xfrm");
  return x && x->GetAttrB(u"flipV");
}

Integer TDOCXWordShapeNode::Rotation() {
  THtXMLNode* x = Own(u"spPr/a:xfrm");
  // The attribute counts 60000ths of a degree: 5400000 gives 90. A shape without a:xfrm is not
  // rotated.
  return x ? RoundPixels(ParseFloat(x->Attr(u"rot")) / 60000) : 0;
}

// Empty text means that there is no gradient, not that there is no fill: AsHTML then asks
// SolidFill.
String TDOCXWordShapeNode::GradientFill() {
  if (Own(u"spPr/a:noFill")) return String();
  TDOCXDocument* d = GetDocument();
  if (!d) return String();
  String placeholder;
  THtXMLNode* g = Own(u"spPr/a:gradFill");
  if (!g) {
    THtXMLNode* ref = Own(u"style/a:fillRef");
    THtXMLNode* entry = ThemeStyleEntry(u"a:fillStyleLst", ref);
    // A theme entry of another kind, such as a:solidFill, is left to SolidFill, which looks up the
    // same entry.
    if (!entry || entry->Tag() != u"a:gradFill") return String();
    g = entry;
    placeholder = d->ResolveColor(ref, String(), true);
  }
  // The placeholder holds the colour of the style reference when the gradient is the theme's, and
  // is empty for the shape's own gradient.
  return GradientToCSSText(g, [&](THtXMLNode* Stop) { return d->ResolveColor(Stop, placeholder, true); });
}

String TDOCXWordShapeNode::SolidFill() {
  if (Own(u"spPr/a:noFill")) return String();
  TDOCXDocument* d = GetDocument();
  if (!d) return String();
  // The shape's own fill comes before the style reference.
  if (THtXMLNode* fill = Own(u"spPr/a:solidFill")) return d->ResolveColor(fill, String(), true);
  THtXMLNode* ref = Own(u"style/a:fillRef");
  THtXMLNode* entry = ThemeStyleEntry(u"a:fillStyleLst", ref);
  if (!entry || entry->Tag() != u"a:solidFill") return String();
  // As for the outline, the reference's own colour stands in for the placeholder colour of the
  // theme entry.
  return d->ResolveColor(entry, d->ResolveColor(ref, String(), true), true);
}

// Only the direct parent counts. AsHTML places a shape in such a group absolutely and others
// relatively.
bool TDOCXWordShapeNode::InGroup() const { return Parent() && Parent()->Tag() == u"wpg:wgp"; }

// The four members are distances from the edges, not corners of a rectangle. An inset that is not
// given becomes 5 pixels, while an explicit 0 stays 0.
TRectF TDOCXWordShapeNode::PaddingRect() {
  THtXMLNode* body = Own(u"bodyPr");
  const auto inset = [&](StringView Name) -> Single {
    if (!body || !body->HasAttribute(Name)) return 5;
    return Single(EMUToPixels(StrToIntDef(body->Attr(Name), 0)));
  };
  return {inset(u"lIns"), inset(u"tIns"), inset(u"rIns"), inset(u"bIns")};
}

Integer TDOCXWordShapeNode::TextDirection() const {
  THtXMLNode* body = NodebyName(u"wps:bodyPr");
  const String vert = body ? body->Attr(u"vert") : String();
  if (vert == u"eaVert" || vert == u"vert") return 1;
  return vert == u"vert270" ? 2 : 0;
}

Integer TDOCXWordShapeNode::TextRotation() const {
  THtXMLNode* body = NodebyName(u"wps:bodyPr");
  // Division by a floating value keeps the fraction for the rounding: 5430000 is 90.5 degrees
  // before RoundPixels sees it.
  return body ? RoundPixels(StrToIntDef(body->Attr(u"rot"), 0) / 60000.0) : 0;
}

// The style attribute is opened at the start and left open while position, padding, transform and
// writing mode are added. Each geometry branch must close it itself, after any CSS of its own, and
// must also write the text and the closing div.
void TDOCXWordShapeNode::AsHTML(TFastString& Out) {
  const TRectF r = ShapeRect();
  Integer left = RoundPixels(r.Left), top = RoundPixels(r.Top);
  const Integer width = RoundPixels(r.Right - r.Left), height = RoundPixels(r.Bottom - r.Top);
  const THtStroke stroke = BorderStyle();
  THtXMLNode* custom = CustomGeometry();
  if (custom) {
    // The box moves back by half the outline's width: with a 4 pixel stroke it starts 2 pixels
    // further left and higher.
    left -= RoundPixels(stroke.Width / 2);
    top -= RoundPixels(stroke.Width / 2);
  }
  Out.Add(u"<div class=\"shape\" style=\"position:").Add(InGroup() ? u"absolute;" : u"relative;");
  Out.Add(u"text-align:left;left:").AddInt(left).Add(u"px;top:").AddInt(top).Add(u"px;");
  // If either side is 0, as the height of a horizontal line is, no size is written at all.
  if (width != 0 && height != 0) Out.Add(u"width: ").AddInt(width).Add(u"px; height:").AddInt(height).Add(u"px;");
  const TRectF pad = PaddingRect();
  // CSS expects top, right, bottom, left, which is not the order of the rectangle's members.
  Out.Add(u"padding:").AddInt(RoundPixels(pad.Top)).Add(u"px ").AddInt(RoundPixels(pad.Right)).Add(u"px ");
  Out.AddInt(RoundPixels(pad.Bottom)).Add(u"px ").AddInt(RoundPixels(pad.Left)).Add(u"px;");

  THtMatrixData m;
  m.Reset();
  // A flip is a -1 on the diagonal of the reset matrix. It is assigned, not multiplied, so it has
  // to come before Rotate or it would overwrite part of the rotation.
  if (FlipVertical()) m.m22 = -1;
  if (FlipHorizontal()) m.m11 = -1;
  if (const Integer rot = Rotation()) m.Rotate(Single(rot));
  // The diagonal was written directly, so the flags must be brought up to date before they decide
  // whether a transform is needed.
  m.UpdateFlags();
  if (m.Flags != mfIdentity) Out.Add(u"transform:").Add(m.AsString(true)).Add(u";");
  switch (TextDirection()) {
    case 1: Out.Add(u"writing-mode:vertical-rl;"); break;
    case 2: Out.Add(u"writing-mode:vertical-lr;"); break;
    default: break;
  }
  String fill = GradientFill();
  if (fill.empty()) fill = SolidFill();
  // The children are written to a buffer of their own because the SVG branches hand the text to
  // AsSVG, while the others put it into the div themselves.
  TFastString textOut;
  ChildrenAsHTML(textOut);
  const String text = textOut.AsString();
  const TRectF box{0, 0, Single(width), Single(height)};
  const String widthText = StrokeWidthText(stroke.Width) + u"px";

  const String prst = PresetGeometry();
  if (custom) {
    // Geometry elements in the document carry the a: prefix; the definitions of the shape library
    // below are read with an empty one.
    TOOShape shape(custom->Code(), u"a:");
    Out.Add(u"\">").Add(shape.AsSVG(box, fill, stroke.Color, widthText, String(), text, stroke.Style));
    Out.Add(u"</div>\r\n");
  } else if (prst.empty()) {
    Out.Add(u"\">\r\n").Add(text).Add(u"</div>\r\n");
  } else if (prst == u"ellipse" || prst == u"rect") {
    // Rectangles and ellipses need no SVG: background, border and radius of the div draw them, so
    // these must be added while the style attribute is still open.
    if (!fill.empty()) Out.Add(u"background:").Add(EncodeHTMLAttr(fill)).Add(u";");
    if (!stroke.IsEmpty()) Out.Add(u"border:").Add(EncodeHTMLAttr(stroke.CSSBorder())).Add(u";");
    if (prst == u"ellipse") Out.Add(u"border-radius:50%;overflow:hidden;");
    Out.Add(u"\">");
    // A zero width or height makes PictureHTML fall back to the document's size.
    if (THtXMLNode* blip = ImageFill()) Out.Add(PictureHTML(blip, width, height, String()));
    Out.Add(text).Add(u"</div>\r\n");
  } else if (prst == u"line") {
    // The path runs from the top left corner to the bottom right one; a line that rises gets its
    // direction from the flip in the transform above.
    Out.Add(u"\"><svg style=\"position:absolute\"><path ").Add(stroke.SVGAttributes()).Add(u" d=\"M0 0 l ");
    Out.AddInt(width).Add(u" ").AddInt(height).Add(u"\"/></svg>").Add(text).Add(u"</div>\r\n");
  } else {
    Out.Add(u"\">");
    // A name with "/" would be a path into the library rather than a preset.
    THtXMLNode* def = prst.find(u'/') == String::npos ? GetOOShapeLibrary()->GetShape(prst) : nullptr;
    if (def) {
      TOOShape shape(def->Code(), String());
      // The shape's own adjustments must be in place before AsSVG works out the outline. Without
      // an a:avLst this is null.
      shape.AdjustValues = Own(u"spPr/a:prstGeom/a:avLst");
      Out.Add(shape.AsSVG(box, fill, stroke.Color, widthText, String(), text, stroke.Style));
    } else {
      // A preset that the library does not know still shows its text, without outline or fill.
      Out.Add(text);
    }
    Out.Add(u"</div>\r\n");
  }
}

// Returns empty text instead of failing when images are turned off, the blip is missing or its
// relationship is unknown, so callers can add the result unchecked.
String TDOCXWordShapeNode::PictureHTML(THtXMLNode* Blip, Integer Width, Integer Height, const String& Style) {
  TDOCXDocument* d = GetDocument();
  if (!d || !Blip || !d->GetImagesEnabled()) return String();
  const String id = Blip->Attr(u"r:embed");
  TOORelations* rels = d->MainRels();
  if (!rels || !rels->FindRelation(id)) return String();
  String name;
  TBytes bytes = d->ReadRelationshipPart(id, name);
  const size_t dot = name.rfind(u'.');
  // The extension is kept without its dot and in capitals: "image1.png" gives "PNG".
  String ext = dot == String::npos ? String() : UpperCase(name.substr(dot + 1));
  if (Width == 0) Width = RoundPixels(d->Width);
  if (Height == 0) Height = RoundPixels(d->Height);
  // Browsers do not display Windows metafiles in an image element, so these are converted to SVG
  // markup.
  if (ext == u"EMF" || ext == u"WMF")
    return THtEMFImage::EMFtoSVG(bytes, TRect{0, 0, Width, Height}, u"position: absolute;" + EncodeHTMLAttr(Style),
                                 !d->GetImagesEnabled());
  if (d->EmbedImages)
    if (THtXMLNode* change = Blip->NodebyName(u"a:clrChange")) {
      THtXMLNode* to = change->NodebyName(u"a:clrTo");
      const String toColor = to ? d->ResolveColor(to, String(), true) : String();
      // The colour replacement is carried out only when the target colour's top byte is 0. An
      // empty colour, as from a missing a:clrTo, is sorted out before it is parsed.
      if (!toColor.empty() && (ParseColor(toColor) >> 24) == 0) {
        THtXMLNode* from = change->NodebyName(u"a:clrFrom");
        // Through the registered image converter; nothing without one.
        d->MakeTransparent(bytes, ext, Integer(ParseColor(from ? d->ResolveColor(from, String(), true) : String())));
      }
    }
  // The callback first adds to an open style attribute, then closes it and starts src. It ends
  // inside the src value, so whatever follows must begin by closing that quote.
  return CroppedPictureHTML(Blip, Width, Height, [&](TFastString& out) {
    // The amount counts 100000 as fully opaque: 50000 gives an opacity of one half.
    if (THtXMLNode* alpha = Blip->NodebyName(u"a:alphaModFix"); alpha && alpha->HasAttribute(u"amt"))
      out.Add(u"opacity:").AddDecimal(StrToIntDef(alpha->Attr(u"amt"), 0) / 100000.0, 2).Add(u";");
    if (d->EmbedImages)
      out.Add(u"\" src=\"data:image/").Add(EncodeHTMLAttr(ext)).Add(u";base64,").Add(BytesToBase64(bytes));
    else
      out.Add(u"\" loading=\"lazy\" src=\"").Add(EncodeHTMLAttr(d->ImageURLPrefix + name));
  });
}

// ---- TDOCXPicNode -------------------------------------------------------------------

TRectF TDOCXPicNode::SourceRect() const {
  THtXMLNode* src = NodebyName(u"pic:blipFill/a:srcRect");
  if (!src) return {};
  // Values are thousandths of a percent, so 25000 is a crop of 25 percent. A side that is not
  // given is not cropped.
  const auto percent = [&](StringView Name) { return Single(StrToIntDef(src->Attr(Name), 0)) / 1000; };
  return {percent(u"l"), percent(u"t"), percent(u"r"), percent(u"b")};
}

String TDOCXPicNode::BlipId() const {
  THtXMLNode* blip = NodebyName(u"pic:blipFill/a:blip");
  return blip ? blip->Attr(u"r:embed") : String();
}

// Writes an img element, inside a clipping div when the picture is cropped. Outline, flips and
// position come from the shape methods of the base class, which find this node's elements through
// GetPrefix.
void TDOCXPicNode::AsHTML(TFastString& Out) {
  TDOCXDocument* d = GetDocument();
  if (!d) return;
  const TRectF r = ShapeRect();
  Integer left = RoundPixels(r.Left), top = RoundPixels(r.Top);
  Integer width = RoundPixels(r.Right - r.Left), height = RoundPixels(r.Bottom - r.Top);
  const THtStroke stroke = BorderStyle();
  if (CustomGeometry()) {
    left -= RoundPixels(stroke.Width / 2);
    top -= RoundPixels(stroke.Width / 2);
  }
  const String name = d->RelationshipTarget(BlipId());
  // Metafiles become SVG and return here, so the cropping, transforms and border further down
  // concern the img element only.
  if (UpperExtIs(name, u".EMF") || UpperExtIs(name, u".WMF")) {
    String path;
    const TBytes bytes = d->ReadRelationshipPart(BlipId(), path);
    Out.Add(THtEMFImage::EMFtoSVG(bytes, TRect{left, top, width, height}, String(), !d->GetImagesEnabled()));
    return;
  }
  TRectF crop = SourceRect();
  // Kept in a flag because grow changes the crop values, and the end of the method must still know
  // whether a div was opened.
  const bool cropped = crop.Left != 0 || crop.Top != 0 || crop.Right != 0 || crop.Bottom != 0;
  if (cropped) {
    Out.Add(u"<div style=\"position:absolute;max-width:100%;max-height:100%;overflow:hidden;");
    // The picture grows by the cropped share so that the kept part fills the box.
    const auto grow = [](Integer& Size, Single& A, Single& B) {
      // For a size of 200 with 25 percent cropped on both sides, 50 is kept and k becomes 400. A
      // and B turn into 100 pixels each and the size into 400, so the box shows the middle half.
      // With nothing kept, k stays at Size to avoid dividing by zero.
      const Single kept = 100 - A - B;
      const Single k = kept == 0 ? Single(Size) : Size * 100 / kept;
      A = A * k / 100;
      B = B * k / 100;
      Size += RoundPixels(A + B);
    };
    if (width != 0) {
      // The div gets the size before grow enlarges it; the difference is what the div cuts off.
      Out.Add(u"width:").AddInt(width).Add(u"px;");
      grow(width, crop.Left, crop.Right);
    }
    if (height != 0) {
      Out.Add(u"height:").AddInt(height).Add(u"px;");
      grow(height, crop.Top, crop.Bottom);
    }
    // After grow the crop is in pixels, and the enlarged picture moves by it so that the cropped
    // edge lies outside the box.
    left -= RoundPixels(crop.Left);
    top -= RoundPixels(crop.Top);
    Out.Add(u"\">");
  }
  Out.Add(u"<img style=\"position: relative; left: ").AddInt(left).Add(u"px; top: ").AddInt(top).Add(u"px; width: ");
  Out.AddInt(width).Add(u"px; height:").AddInt(height).Add(u"px;");
  const bool flipH = FlipHorizontal(), flipV = FlipVertical();
  if (flipH && flipV)
    Out.Add(u"transform: scale(-1, -1);");
  else if (flipH)
    Out.Add(u"transform: scale(-1, 1);");
  else if (flipV)
    Out.Add(u"transform: scale(1, -1);");
  else if (const Integer rot = Rotation())
    Out.Add(u"transform: translate(0%, 50%) rotate(").AddInt(rot).Add(
        u"deg) translate(0%, -50%);transform-origin: 50% 50%;");
  if (!stroke.IsEmpty()) Out.Add(u"border: ").Add(EncodeHTMLAttr(stroke.CSSBorder())).Add(u";");
  Out.Add(u"\" loading=\"lazy\" src=\"");
  if (d->EmbedImages) {
    // The bytes are read only when they are embedded; otherwise the address is made of the prefix
    // and the relationship's target.
    String path;
    const TBytes bytes = d->ReadRelationshipPart(BlipId(), path);
    Out.Add(u"data:").Add(DOCXPictureMimeType(bytes)).Add(u";base64,").Add(BytesToBase64(bytes));
  } else {
    Out.Add(EncodeHTMLAttr(d->ImageURLPrefix + name));
  }
  Out.Add(u"\"/>");
  if (cropped) Out.Add(u"</div>");
}

// ---- TDOCXAlternateNode ----------------------------------------------------------------

THtXMLNode* TDOCXAlternateNode::Branch() const {
  THtXMLNode* choice = Choice();
  // Requires must be exactly one of the two names. Any other value takes the fallback, and the
  // choice only if there is no fallback.
  const bool drawingML = choice && (choice->Attr(u"Requires") == u"wps" || choice->Attr(u"Requires") == u"wpg");
  return !drawingML && Fallback() ? Fallback() : choice;
}

void TDOCXAlternateNode::AsHTML(TFastString& Out) {
  THtXMLNode* branch = Branch();
  // A branch that is not a TDOCXNode writes nothing; the alternate's own children are written only
  // when there is no branch at all.
  if (auto* node = dynamic_cast<TDOCXNode*>(branch)) {
    node->AsHTML(Out);
    return;
  }
  if (!branch) TDOCXNode::AsHTML(Out);
}

// ---- TDOCXBookmarkNode ----------------------------------------------------------------

void TDOCXBookmarkNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

// Walks on in document order until the bookmarkEnd with the same id, so ends of overlapping
// bookmarks are passed over. Without a matching end it runs to the end of the document. Line
// breaks are kept, but paragraph ends add nothing, so the texts of two paragraphs join directly.
String TDOCXBookmarkNode::Text() const {
  String s;
  const String id = BookmarkId();
  for (THtNode* n = NextNode(); n; n = n->NextNode()) {
    const String& tag = n->Tag();
    if (tag == u"w:t")
      s += static_cast<THtXMLNode*>(n)->Value();
    else if (tag == u"w:br")
      s += u"\r\n";
    else if (tag == u"w:bookmarkEnd" && n->Attr(u"w:id") == id)
      break;
  }
  return s;
}
