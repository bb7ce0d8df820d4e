// The inline and floating anchors of WordprocessingML drawings: where the box of
// a drawing goes, how text wraps around it, and building a new picture in one.
#include "convert/oodocument.h"
#include "convert/officeutils.h"
#include "core/numutils.h"
#include "core/textutils.h"
#include "rtl/sysutils.h"
#include "shapes/msoshape.h"
#include "word/docxdocument.h"
#include "word/docxdrawing.h"

namespace {

// AddPicture declares this namespace on both a:graphicFrameLocks and a:graphic: they are siblings,
// so neither inherits the prefix from the other.
const char16_t kDrawingMLMain[] = u"http://schemas.openxmlformats.org/drawingml/2006/main";
const char16_t kDrawingMLPicture[] = u"http://schemas.openxmlformats.org/drawingml/2006/picture";
const char16_t kImageRelationship[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Reads an attribute as an enumerator whose name is Prefix plus the keyword, so "ha" with "page"
// gives haPage. A null element or an unmatched keyword gives Default, which lets callers pass a
// position that was not found.
template <class E>
E AnchorKeyword(StringView Prefix, const THtXMLNode* Element, StringView Attr, E Default) {
  Integer v = -1;
  if (Element && KeywordToEnum<E>(Prefix, Element->Attr(Attr), v)) return static_cast<E>(v);
  return Default;
}

// Node must not be null. A path that finds nothing gives an empty string, so comparisons with a
// keyword simply fail.
String ChildText(const THtXMLNode* Node, StringView Path) {
  const THtXMLNode* n = Node->NodebyName(Path);
  return n ? n->Value() : String();
}

// The attribute converted from EMU to pixels; a null node, a missing attribute or one that is no
// number counts as 0.
Single EMUAttr(const THtXMLNode* Node, StringView Name) {
  return Node ? EMUToPixelsF(Single(StrToIntDef(Node->Attr(Name), 0))) : 0;
}

// The child of the tag, made (of the tag's node class) when missing.
THtXMLNode* DrawingChild(THtXMLNode* Parent, const String& Tag) {
  THtXMLNode* n = Parent->NodebyName(Tag);
  return n ? n : DOCXNewChild(Parent, Tag, -1);
}

String OneDecimal(Single V) { return FloatToStrDot(V, 1); }

struct TPageValues {
  Single DocumentWidth = 0, SectionWidth = 0;
  Single Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Without a document every value stays 0, so the page corrections in ShapeRect add nothing.
TPageValues PageValuesOf(TDOCXNode* Node) {
  TPageValues p;
  if (TDOCXDocument* d = Node->GetDocument()) {
    p.DocumentWidth = d->Width;
    p.SectionWidth = Single(d->PageWidth());
    p.Left = d->PageMargins[0];
    p.Top = d->PageMargins[1];
    p.Right = d->PageMargins[2];
    p.Bottom = d->PageMargins[3];
  }
  return p;
}

}  // namespace

// The anchor's own position wins; the one inside the compatibility fallback is read only when
// there is none. Null for an inline drawing, whose tree has no wp:anchor.
THtXMLNode* TDOCXDrawingNode::PositionH() const {
  THtXMLNode* n = NodebyName(u"wp:anchor/wp:positionH");
  return n ? n : NodebyName(u"wp:anchor/mc:AlternateContent/mc:Fallback/wp:positionH");
}

THtXMLNode* TDOCXDrawingNode::PositionV() const {
  THtXMLNode* n = NodebyName(u"wp:anchor/wp:positionV");
  return n ? n : NodebyName(u"wp:anchor/mc:AlternateContent/mc:Fallback/wp:positionV");
}

TShapeHPositionAnchor TDOCXDrawingNode::HPositionAnchor() const {
  return AnchorKeyword(u"ha", PositionH(), u"relativeFrom", TShapeHPositionAnchor::haCharacter);
}

TShapeVPositionAnchor TDOCXDrawingNode::VPositionAnchor() const {
  return AnchorKeyword(u"va", PositionV(), u"relativeFrom", TShapeVPositionAnchor::vaParagraph);
}

// paLeft is also the answer when no alignment is given, so it does not prove that the drawing asks
// for the left side. FloatLeft compares the text itself for that reason.
TDOCXPositionAlign TDOCXDrawingNode::HPositionAlign() const {
  Integer v = -1;
  if (THtXMLNode* a = NodebyName(u"wp:anchor/wp:positionH/wp:align"))
    if (KeywordToEnum<TDOCXPositionAlign>(u"pa", a->Value(), v)) return static_cast<TDOCXPositionAlign>(v);
  return TDOCXPositionAlign::paLeft;
}

// True when the horizontal offset is measured from the page or its margins rather than from the
// text; false without a position. AsHTML needs this and FixedVerticalPosition together before it
// takes a top-and-bottom box out of the flow.
bool TDOCXDrawingNode::FixedHorizontalPosition() const {
  THtXMLNode* h = PositionH();
  return h && StrInArray(h->Attr(u"relativeFrom"), {u"page", u"margin", u"leftMargin"});
}

bool TDOCXDrawingNode::FixedVerticalPosition() const {
  THtXMLNode* v = PositionV();
  return v && StrInArray(v->Attr(u"relativeFrom"), {u"page", u"margin", u"topMargin"});
}

bool TDOCXDrawingNode::FloatLeft() const { return ChildText(this, u"wp:anchor/wp:positionH/wp:align") == u"left"; }

// An explicit right alignment or the right margin as origin decides first. Otherwise the shape
// counts as right when the gap before it exceeds the gap after it and it is narrower than the text
// area. With a section of 800, side margins of 100 and a shape from 450 to 650, 450 > 50 and 600 >
// 200, so it floats right. This calls ShapeRect, so ShapeRect must not call FloatRight or
// FloatKind, or the two would recurse.
bool TDOCXDrawingNode::FloatRight() {
  if (ChildText(this, u"wp:anchor/wp:positionH/wp:align") == u"right") return true;
  THtXMLNode* h = NodebyName(u"wp:anchor/wp:positionH");
  if (h && h->Attr(u"relativeFrom") == u"rightMargin") return true;
  const TPageValues p = PageValuesOf(this);
  const TRectF r = ShapeRect();
  return r.Left > p.SectionWidth - p.Right - r.Right && p.SectionWidth - p.Right - p.Left > r.Right - r.Left;
}

// Positions relative to a line or paragraph are ruled out before the alignment is read. In a
// header or footer, top and center alignment count here as well as bottom, which sends those boxes
// to the bottom:0px branch of AsHTML when no wrapping is set.
bool TDOCXDrawingNode::FloatBottom() const {
  THtXMLNode* v = NodebyName(u"wp:anchor/wp:positionV");
  if (v && StrInArray(v->Attr(u"relativeFrom"), {u"line", u"paragraph"})) return false;
  const String align = ChildText(this, u"wp:anchor/wp:positionV/wp:align");
  if ((InHeader() || InFooter()) && StrInArray(align, {u"bottom", u"center", u"top"})) return true;
  return align == u"bottom";
}

// Codes: 2 right, 1 left, 3 bottom, 0 none of them. The order matters, since a drawing can satisfy
// both a side test and the bottom test; the side then wins.
Byte TDOCXDrawingNode::FloatKind() {
  if (FloatRight()) return 2;
  if (FloatLeft()) return 1;
  return FloatBottom() ? 3 : 0;
}

// The codes name where the text goes: 1 left of the box, 2 right of it, 3 both sides, 4 above and
// below, 0 no wrapping or another wrapText value. AsHTML therefore floats the box right for 1 and
// left for 2. The first element found among square, through and tight decides, even when its value
// yields 0.
TDOCXWrapMode TDOCXDrawingNode::WrapMode() const {
  for (const char16_t* path : {u"wp:anchor/wp:wrapSquare", u"wp:anchor/wp:wrapThrough", u"wp:anchor/wp:wrapTight"})
    if (THtXMLNode* w = NodebyName(path)) {
      const String& text = w->Attr(u"wrapText");
      if (text == u"left") return 1;
      if (text == u"right") return 2;
      return text == u"bothSides" ? 3 : 0;
    }
  return NodebyName(u"wp:anchor/wp:wrapTopAndBottom") ? 4 : 0;
}

// Four side widths held in a TRectF, not a rectangle with corners: each is the distance to the
// text plus the room for effects on that side. All are 0 when the drawing has neither an anchor
// nor an inline box.
TRectF TDOCXDrawingNode::MarginRect() const {
  THtXMLNode* box = NodebyName(u"wp:anchor");
  if (!box) box = NodebyName(u"wp:inline");
  THtXMLNode* extent = box ? box->NodebyName(u"wp:effectExtent") : nullptr;
  return {EMUAttr(box, u"distL") + EMUAttr(extent, u"l"), EMUAttr(box, u"distT") + EMUAttr(extent, u"t"),
          EMUAttr(box, u"distR") + EMUAttr(extent, u"r"), EMUAttr(box, u"distB") + EMUAttr(extent, u"b")};
}

// The box in pixels. An inline drawing starts at 0,0 and has only a size; a floating one starts
// from its stored offsets, which are then moved from the page's origin to the one the HTML box is
// placed against.
TRectF TDOCXDrawingNode::ShapeRect() {
  TRectF r;
  if (IsInline()) {
    THtXMLNode* extent = NodebyName(u"wp:inline/wp:extent");
    r.Right = EMUAttr(extent, u"cx");
    r.Bottom = EMUAttr(extent, u"cy");
    return r;
  }
  // The offset is element text, hence the trimming. A position that gives an alignment instead of
  // wp:posOffset yields 0.
  const auto offset = [](THtXMLNode* Position) -> Single {
    THtXMLNode* o = Position ? Position->NodebyName(u"wp:posOffset") : nullptr;
    return o ? EMUToPixelsF(Single(StrToIntDef(Trim(o->Value()), 0))) : 0;
  };
  r.Left = offset(PositionH());
  r.Top = offset(PositionV());
  THtXMLNode* extent = NodebyName(u"wp:anchor/wp:extent");
  const Single w = EMUAttr(extent, u"cx"), h = EMUAttr(extent, u"cy");
  const TPageValues p = PageValuesOf(this);
  const bool running = InHeader() || InFooter();
  const TShapeHPositionAnchor ha = HPositionAnchor();
  const TShapeVPositionAnchor va = VPositionAnchor();
  // An offset from the page's edge becomes one from the text area: 150 with a top margin of 100
  // gives 50. Headers and footers keep the page offset.
  if (FixedVerticalPosition() && !FloatBottom() && !running && va == TShapeVPositionAnchor::vaPage) r.Top -= p.Top;
  // Centering replaces the stored offset. With a document width of 800, margins of 120 left and 80
  // right and a shape 200 wide, c is 600: centering on the page gives (800 - 200) / 2 - 120 = 180,
  // centering on the text area (600 - 200) / 2 = 200.
  if (HPositionAlign() == TDOCXPositionAlign::paCenter) {
    const Single c = p.DocumentWidth - p.Right - p.Left;
    r.Left = ha == TShapeHPositionAnchor::haPage ? ((c + p.Right + p.Left) - w) / 2 - p.Left : (c - w) / 2;
    if (running) r.Left += p.Left;
  } else if ((ha == TShapeHPositionAnchor::haMargin || ha == TShapeHPositionAnchor::haPage) &&
             (va == TShapeVPositionAnchor::vaMargin || va == TShapeVPositionAnchor::vaPage)) {
    r.Left += InHeader() ? p.Left : -p.Left;
  }
  // The far edges are set last, so that the shifts above move the box without changing its size.
  r.Right = r.Left + w;
  r.Bottom = r.Top + h;
  return r;
}

// Writes the opening tag in pieces: positioning, offsets, size, then margins. The style attribute
// stays open until the children are written, so each piece must end its own declaration.
void TDOCXDrawingNode::AsHTML(TFastString& Out) {
  TRectF r = ShapeRect();
  const TDOCXWrapMode mode = WrapMode();
  const TShapeHPositionAnchor ha = HPositionAnchor();
  const TShapeVPositionAnchor va = VPositionAnchor();
  const bool floating = Floating();
  const bool pageOrMargin = ha == TShapeHPositionAnchor::haMargin || ha == TShapeHPositionAnchor::haPage;

  bool outer = false;
  // A box tied to a paragraph without wrapping gets a full-width absolute wrapper, which takes no
  // room in the text and gives the inner box its origin. The negative margin cancels the top
  // margin of the nearest enclosing paragraph.
  if (va == TShapeVPositionAnchor::vaParagraph && floating && mode == 0) {
    outer = true;
    Out.Add(u"<div style=\"position:absolute;width:100%;");
    for (THtNode* n = Parent(); n; n = n->Parent())
      if (auto* p = dynamic_cast<TDOCXPNode*>(n)) {
        Out.Add(u"margin-top:").Add(FloatToStrDot(0 - p->GetMargins().Top, 2)).Add(u"px;");
        break;
      }
    if (pageOrMargin) Out.Add(u";left:0px");
    Out.Add(u"\">");
  } else if (InHeader() && floating && (mode == 0 || mode == 4)) {
    // For page-anchored boxes this takes back the left margin that ShapeRect added in a header:
    // with both axes measured from the page, an offset of 30 and a margin of 100, ShapeRect gives
    // 130 and the shift returns it to 30. Both edges move, so the width stays.
    const Single shift = ha == TShapeHPositionAnchor::haPage     ? -PageValuesOf(this).Left
                         : ha == TShapeHPositionAnchor::haColumn ? PageValuesOf(this).Left
                                                                 : 0;
    r.Left += shift;
    r.Right += shift;
  }

  // These flags steer the later pieces: sideFloat picks how offsets are written, bottomBox leaves
  // out the top offset, and absoluteBox suppresses the margins.
  bool sideFloat = false, absoluteBox = false, bottomBox = false;
  if (!floating) {
    Out.Add(u"<div style=\"position:relative;display:inline-block;");
  } else {
    switch (mode) {
      case 1:
      case 2:
        Out.Add(mode == 1 ? u"<div style=\"float:right;position:relative;" : u"<div style=\"float:left;position:relative;");
        sideFloat = true;
        break;
      case 4:
        absoluteBox = FixedVerticalPosition() && FixedHorizontalPosition();
        Out.Add(absoluteBox ? u"<div style=\"position:absolute;" : u"<div style=\"position:relative;");
        break;
      // CSS cannot run text along both sides of a float, so a box in the text goes to the side
      // FloatRight picks. One anchored vertically to the page or its margins is placed absolutely,
      // but leaves absoluteBox false and so still gets its margins.
      case 3:
        if (va == TShapeVPositionAnchor::vaMargin || va == TShapeVPositionAnchor::vaPage ||
            va == TShapeVPositionAnchor::vaTopMargin)
          Out.Add(u"<div style=\"position:absolute;");
        else
          Out.Add(FloatRight() ? u"<div style=\"float:right;position:relative;"
                               : u"<div style=\"float:left;position:relative;");
        break;
      default:
        if (FloatBottom()) {
          bottomBox = true;
          if (InHeader() || InFooter()) {
            absoluteBox = true;
            Out.Add(u"<div style=\"position:absolute;bottom:0px;");
          } else {
            Out.Add(u"<div class=\"bottomanchor\" style=\"");
          }
        } else {
          absoluteBox = true;
          Out.Add(u"<div style=\"position:absolute;");
        }
        break;
    }
    if (sideFloat) {
      // Both offsets must be positive for the margin form; with 12 and -5 both axes use left and
      // top instead.
      const bool margins = r.Left > 0 && r.Top > 0;
      Out.Add(margins ? u"margin-left:" : u"left:").Add(OneDecimal(r.Left));
      Out.Add(margins ? u"px;margin-top:" : u"px;top:").Add(OneDecimal(r.Top)).Add(u"px;");
    } else if (mode != 4 && FloatRight()) {
      // Top-and-bottom wrapping keeps the shape's own offset: it has the lines to
      // itself, whichever side it is nearer.
      Out.Add(u"right:0px;top:").Add(OneDecimal(r.Top)).Add(u"px;");
    } else if (bottomBox) {
      Out.Add(u"left:").Add(OneDecimal(r.Left)).Add(u"px;");
    } else {
      Out.Add(u"left:").Add(OneDecimal(r.Left)).Add(u"px;top:").Add(OneDecimal(r.Top)).Add(u"px;");
    }
  }

  const Single w = r.Right - r.Left, h = r.Bottom - r.Top;
  // A box with no width or no height gets no size at all, which leaves it to its content.
  if (w != 0 && h != 0) {
    bool turned = false;
    ForEachDOCXDescendant(this, u"pic:pic", [&](THtNode* n) {
      if (auto* pic = dynamic_cast<TDOCXPicNode*>(n)) {
        const Integer rot = pic->Rotation();
        turned = rot == 90 || rot == 270;
      }
      return false;
    });
    // The extent describes the picture before its rotation, so a quarter turn swaps the sides: 200
    // by 100 is written as height 200 and width 100.
    if (turned)
      Out.Add(u"height:").Add(OneDecimal(w)).Add(u"px;width:").Add(OneDecimal(h)).Add(u"px;");
    else
      Out.Add(u"width:").Add(OneDecimal(w)).Add(u"px;height:").Add(OneDecimal(h)).Add(u"px;");
  }
  const TRectF m = MarginRect();
  if (!absoluteBox && (m.Left != 0 || m.Top != 0 || m.Right != 0 || m.Bottom != 0)) {
    // CSS order is top, right, bottom, left, unlike the field order of TRectF.
    Out.Add(u"margin:").AddInt(RoundPixels(m.Top)).Add(u"px ").AddInt(RoundPixels(m.Right)).Add(u"px ");
    Out.AddInt(RoundPixels(m.Bottom)).Add(u"px ").AddInt(RoundPixels(m.Left)).Add(u"px;");
  }
  Out.Add(u"\">");
  ChildrenAsHTML(Out);
  Out.Add(u"</div>");
  if (outer) Out.Add(u"</div>");
}

// Fills the drawing with a picture and registers its bytes, content type and relationship in the
// package. Rect is in pixels, and AName is the file name under word/media, whose extension selects
// the content type. Throws before changing anything when there is no document. The returned node
// belongs to the tree.
TDOCXPicNode* TDOCXDrawingNode::AddPicture(const String& AName, const TBytes& Data, const TRectF& Rect) {
  TDOCXDocument* d = GetDocument();
  if (!d) throw EHtOfficeException(u"The drawing belongs to no document");
  // Held by reference so that a set made here stays with the document. Targets are written
  // relative to word/, which is why the new set gets that base folder.
  std::unique_ptr<TOORelations>& relsSlot = d->MainRelsSlot();
  if (!relsSlot) {
    relsSlot = std::make_unique<TOORelations>();
    relsSlot->SetTag(u"Relationships");
    relsSlot->BaseFolder = u"word/";
  }
  TOORelations* rels = relsSlot.get();
  const String id = rels->GenRelID();
  // Drops the three-character prefix, so rId7 gives 7; the drawing's own id attributes take a
  // number.
  const String num = id.substr(3);

  THtXMLNode* box = NodebyName(u"wp:inline");
  if (!box) box = DrawingChild(this, u"wp:anchor");
  for (const char16_t* side : {u"distL", u"distR", u"distB", u"distT"}) box->SetAttr(side, u"0");
  // 9525 EMU make one pixel, so a width of 100 is stored as 952500. The attributes hold whole
  // numbers, hence the rounding.
  const String cx = IntToStr(RoundPixels((Rect.Right - Rect.Left) * 9525.0));
  const String cy = IntToStr(RoundPixels((Rect.Bottom - Rect.Top) * 9525.0));
  THtXMLNode* extent = DrawingChild(box, u"wp:extent");
  extent->SetAttr(u"cx", cx);
  extent->SetAttr(u"cy", cy);
  THtXMLNode* effect = DrawingChild(box, u"wp:effectExtent");
  for (const char16_t* side : {u"r", u"b", u"t", u"l"}) effect->SetAttr(side, u"0");
  if (box->Tag() == u"wp:anchor") {
    // Must come after the extent is set: FloatKind may compare the gaps beside the shape, and
    // ShapeRect reads its size from there.
    const Byte kind = FloatKind();
    DrawingChild(box, kind == 1 || kind == 2 ? u"wp:wrapSquare" : u"wp:wrapTopAndBottom");
  }
  THtXMLNode* docPr = DrawingChild(box, u"wp:docPr");
  docPr->SetAttr(u"id", num);
  docPr->SetAttr(u"name", AName);
  // From here on, children are added without looking for existing ones, so the method expects a
  // drawing that has no graphic yet.
  THtXMLNode* locks = DOCXNewChild(DOCXNewChild(box, u"wp:cNvGraphicFramePr", -1), u"a:graphicFrameLocks", -1);
  locks->SetAttr(u"noChangeAspect", u"1");
  locks->SetAttr(u"xmlns:a", kDrawingMLMain);
  THtXMLNode* graphic = DOCXNewChild(box, u"a:graphic", -1);
  graphic->SetAttr(u"xmlns:a", kDrawingMLMain);
  THtXMLNode* data = DOCXNewChild(graphic, u"a:graphicData", -1);
  data->SetAttr(u"uri", kDrawingMLPicture);
  THtXMLNode* pic = DOCXNewChild(data, u"pic:pic", -1);
  pic->SetAttr(u"xmlns:pic", kDrawingMLPicture);

  // The part is binary, so it is catalogued without a tree and carries its bytes instead.
  THtFileCatalogItem* item = d->AddCatalogItem(u"word/media/" + AName, nullptr, true);
  item->Bytes = Data;
  d->AddContentType(AName);
  rels->AddRelation(kImageRelationship, u"media/" + AName, id);

  THtXMLNode* nv = DOCXNewChild(pic, u"pic:nvPicPr", -1);
  THtXMLNode* cNvPr = DOCXNewChild(nv, u"pic:cNvPr", -1);
  cNvPr->SetAttr(u"id", num);
  cNvPr->SetAttr(u"name", AName);
  DOCXNewChild(nv, u"pic:cNvPicPr", -1);
  THtXMLNode* blipFill = DOCXNewChild(pic, u"pic:blipFill", -1);
  // This must be the id given to AddRelation above, as it is the only link from the picture to its
  // file.
  DOCXNewChild(blipFill, u"a:blip", -1)->SetAttr(u"r:embed", id);
  DOCXNewChild(blipFill, u"a:srcRect", -1);
  DOCXNewChild(DOCXNewChild(blipFill, u"a:stretch", -1), u"a:fillRect", -1);
  THtXMLNode* spPr = DOCXNewChild(pic, u"pic:spPr", -1);
  THtXMLNode* xfrm = DOCXNewChild(spPr, u"a:xfrm", -1);
  THtXMLNode* off = DOCXNewChild(xfrm, u"a:off", -1);
  // These offsets go into the picture's own transform. ShapeRect places the box by wp:posOffset,
  // which is not written here.
  off->SetAttr(u"x", IntToStr(RoundPixels(Rect.Left * 9525.0)));
  off->SetAttr(u"y", IntToStr(RoundPixels(Rect.Top * 9525.0)));
  THtXMLNode* ext = DOCXNewChild(xfrm, u"a:ext", -1);
  ext->SetAttr(u"cx", cx);
  ext->SetAttr(u"cy", cy);
  THtXMLNode* geometry = DOCXNewChild(spPr, u"a:prstGeom", -1);
  geometry->SetAttr(u"prst", u"rect");
  DOCXNewChild(geometry, u"a:avLst", -1);

  // Only anchored drawings carry relative sizes; a percentage of 0 leaves the size to wp:extent.
  if (box->Tag() == u"wp:anchor") {
    THtXMLNode* relH = DrawingChild(box, u"wp14:sizeRelH");
    relH->SetAttr(u"relativeFrom", u"page");
    DrawingChild(relH, u"wp14:pctWidth")->SetValue(u"0");
    THtXMLNode* relV = DrawingChild(box, u"wp14:sizeRelV");
    relV->SetAttr(u"relativeFrom", u"page");
    DrawingChild(relV, u"wp14:pctHeight")->SetValue(u"0");
  }
  // Null if the node made for the tag is not a TDOCXPicNode.
  return dynamic_cast<TDOCXPicNode*>(pic);
}
