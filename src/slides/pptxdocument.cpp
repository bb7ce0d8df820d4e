/*
 * Reads a presentation package and writes it as a run of positioned HTML blocks, one for each
 * listed slide. Parse loads the main part, the theme and the masters, then the slides, fetching a
 * layout when the first slide that names it is read. A part's Parent must be set, and the parent's
 * shapes built, before its own BuildShapes runs, because that step ties placeholders to those
 * above them. When HTML is asked for, a slide puts its master's and layout's backgrounds and
 * drawings under its own shapes, while the shapes call back to their slide for colours, pictures
 * and inherited text styles. The document's ShownSlideNumber carries the current position down to
 * slide number fields, even those in a shared master.
 */
#include "slides/pptxdocument.h"

#include <atomic>
#include <unordered_map>

#include "convert/officeutils.h"
#include "core/colormath.h"
#include "core/colors.h"
#include "core/faststring.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "core/urlcoding.h"
#include "convert/symbolchars.h"
#include "css/numconv.h"
#include "draw/cmap.h"
#include "fonts/fonttables.h"
#include "draw/image.h"
#include "images/emfimage.h"
#include "zip/zipfile.h"

VM_IMPLEMENT_CLASS(TPPTXShape)
VM_IMPLEMENT_CLASS(TPPTXSlide)
VM_IMPLEMENT_CLASS(TPPTXDocument)

namespace {

// Groups nest without limit in documents; deeper members are not linked.
constexpr Integer kMaxSlideGroupDepth = 64;

// Asking the loader for TOORelations nodes is what makes the cast of the released root valid. The
// returned pointer owns the tree, and BaseFolder records the folder the relations belong to.
std::unique_ptr<TOORelations> SlideRelations(TOODocument* Document, const String& Name, const String& Folder) {
  auto rels = std::unique_ptr<TOORelations>(
      static_cast<TOORelations*>(Document->LoadXMLPart(Name, NodeClassOf<TOORelations>()).release()));
  rels->BaseFolder = Folder;
  return rels;
}

THtXMLNode* SlideRelationById(THtXMLNode* Rels, const String& Id) { return FindRelationById(Rels, Id); }

// Entry N (from 1) of a theme style list, nil when the list is missing or short.
THtXMLNode* ThemeStyleEntry(THtXMLNode* Theme, StringView List, Integer N) {
  THtXMLNode* list = Theme ? Theme->NodebyName(List) : nullptr;
  // N counts from 1, so N equal to Count is still valid: in a list of three, N = 3 gives Nodes(2)
  // and N = 4 gives nil.
  if (!list || N < 1 || N > list->Count()) return nullptr;
  return list->Nodes(N - 1);
}

// The value lands inside a style attribute, hence the attribute escaping. The block is absolute
// and takes its full size from the positioned block around it, so it must be written inside the
// slide's div.
String SlideBackgroundBlock(const String& Value) {
  return u"<div style=\"position: absolute; width: 100%; height: 100%; background: " + EncodeHTMLAttr(Value) +
         u"\"></div>";
}

}  // namespace

// ---- Shapes -----------------------------------------------------------------------

TPPTXShape::TPPTXShape(TPPTXSlide* AOwner) { Owner = AOwner; }

// The cast holds because the constructor takes a TPPTXSlide and stores it as Owner.
TPPTXSlide* TPPTXShape::Slide() const { return static_cast<TPPTXSlide*>(Owner); }

String TPPTXShape::GetPrefix() { return Slide()->Prefix; }

String TPPTXShape::PictureToHTML(THtXMLNode* Blip, THtXMLNode* Rels, Integer Width, Integer Height,
                                 const String& Style) {
  return Slide()->PictureToHTML(Blip, Rels, Width, Height, Style);
}

String TPPTXShape::ColorToCSS(THtXMLNode* ANode, const String& PlaceholderColor, bool SVGGradient) {
  return Slide()->ResolveColor(ANode, PlaceholderColor, SVGGradient, false);
}

TOODocument* TPPTXShape::GetDocument() { return Slide()->Document; }

// Returns the node from the nearest shape on the placeholder chain that has it, so a slide's own
// setting hides the layout's, and the layout's hides the master's.
THtXMLNode* TPPTXShape::FindShapeNode(const String& Path, THtXMLNode*& Rels) {
  // Placeholder chains are slide, layout, master; a walk is bounded all the same.
  TPPTXShape* shape = this;
  for (Integer step = 0; shape && step < 8; ++step) {
    // Relation ids mean something only within their own part, so Rels must follow the shape being
    // searched. A picture found in the layout has to be looked up in the layout's relations, not
    // the slide's.
    Rels = shape->Slide()->Rels.get();
    if (THtXMLNode* n = shape->FindOwnNode(Path)) return n;
    shape = static_cast<TPPTXShape*>(shape->Placeholder);
  }
  return nullptr;
}

void TPPTXShape::ApplyFontRefColor(TCSSStyleSet& Style, THtXMLNode* FontRef) {
  // A reference that gives no colour leaves the one already in the style.
  const String colour = Slide()->ResolveColor(FontRef, u"", false, false);
  if (!colour.empty()) Style.SetValue(u"color", colour);
}

// Layers run properties into Style from the general to the particular: presentation defaults, the
// text styles of the part chain, the root master's style for the placeholder kind, the
// placeholder's list style, and last the colour of the shape's font reference. The order decides
// which setting is left when several layers name the same property.
void TPPTXShape::GetDefaultTextStyle(TCSSStyleSet& Style) {
  TPPTXSlide* slide = Slide();
  if (THtXMLNode* main = slide->Document->MainPart())
    if (THtXMLNode* d = main->NodebyName(u"p:defaultTextStyle/a:lvl1pPr/a:defRPr")) RunPropertiesToCSS(Style, d);
  slide->ApplyTextStyles(Style, PlaceholderType, this);
  auto* ph = static_cast<TPPTXShape*>(Placeholder);
  auto* ph2 = ph ? static_cast<TPPTXShape*>(ph->Placeholder) : nullptr;
  if (TPPTXSlide* master = slide->RootMaster(); master && master->Root) {
    String type = PlaceholderType;
    if (type.empty() && ph) type = ph->PlaceholderType;
    if (type.empty() && ph2) type = ph2->PlaceholderType;
    // Both title kinds share the title style, and other named kinds, such as a slide number, take
    // the body style. A shape with no type of its own or from its placeholders takes the other
    // style.
    const char16_t* path = type == u"ctrTitle" || type == u"title" ? u"p:txStyles/p:titleStyle/a:lvl1pPr/a:defRPr"
                           : !type.empty()                         ? u"p:txStyles/p:bodyStyle/a:lvl1pPr/a:defRPr"
                                                                   : u"p:txStyles/p:otherStyle/a:lvl1pPr/a:defRPr";
    if (THtXMLNode* d = master->Root->NodebyName(path)) RunPropertiesToCSS(Style, d);
  }
  if (ph) {
    // The two list styles are not merged: the farther placeholder is asked only when the nearer
    // one has no run defaults at this level.
    THtXMLNode* d = ph->FindOwnNode(u"p:txBody/a:lstStyle/a:lvl1pPr/a:defRPr");
    if (!d && ph2) d = ph2->FindOwnNode(u"p:txBody/a:lstStyle/a:lvl1pPr/a:defRPr");
    if (d) RunPropertiesToCSS(Style, d);
  }
  if (THtXMLNode* ref = FindOwnNode(slide->Prefix + u"style/a:fontRef")) ApplyFontRefColor(Style, ref);
}

// Gathers the paragraph's CSS in p and the run defaults in d, then makes the runs before the
// opening div and the bullet, because the bullet's size depends on the first run's size. Number is
// the caller's count and is used only for automatic numbering.
String TPPTXShape::ParagraphToHTML(THtXMLNode* Paragraph, Integer Number, const TCSSStyleSet* BaseStyle) {
  TPPTXSlide* slide = Slide();
  TOODocument* doc = slide->Document;
  TCSSStyleSet p;
  if (THtXMLNode* main = doc->MainPart())
    if (THtXMLNode* lvl = main->NodebyName(u"p:defaultTextStyle/a:lvl1pPr")) ParagraphPropertiesToCSS(p, lvl);
  if (TPPTXSlide* master = slide->RootMaster(); master && master->Root) {
    THtXMLNode* lvl = nullptr;
    if (PlaceholderType == u"ctrTitle" || PlaceholderType == u"title" || PlaceholderType == u"subTitle")
      lvl = master->Root->NodebyName(u"p:txStyles/p:titleStyle/a:lvl1pPr");
    else if (PlaceholderType == u"body")
      lvl = master->Root->NodebyName(u"p:txStyles/p:bodyStyle/a:lvl1pPr");
    if (lvl) ParagraphPropertiesToCSS(p, lvl);
  }
  if (Placeholder)
    if (THtXMLNode* lvl = Placeholder->FindOwnNode(u"p:txBody/a:lstStyle/a:lvl1pPr")) ParagraphPropertiesToCSS(p, lvl);
  THtXMLNode* pPr = Paragraph->NodebyName(u"a:pPr");
  // Filled only from the paragraph's own a:pPr, so a non-empty bullet guarantees that pPr is not
  // null in the bullet code further down. Automatic numbering is written as decimal with a full
  // stop: Number 3 gives "3.".
  String bullet;
  if (pPr) {
    ParagraphPropertiesToCSS(p, pPr);
    if (THtXMLNode* bu = pPr->NodebyName(u"a:buChar")) bullet = bu->Attr(u"char");
    else if (pPr->NodebyName(u"a:buAutoNum")) bullet = IntToStr(Number) + u".";
  }
  TCSSStyleSet d;
  GetDefaultTextStyle(d);
  // The div takes the default run size, which also serves as the bullet's size when no run reports
  // one.
  p.SetValue(u"font-size", d.GetValue(u"font-size"));

  String runs, fontSize;
  for (THtNode* n : Paragraph->Children()) {
    auto* c = static_cast<THtXMLNode*>(n);
    const String& tag = c->Tag();
    String size;
    // With ShownSlideNumber at 0 no slide is being written, and the field goes through the next
    // branch as an ordinary run.
    if (tag == u"a:fld" && c->Attr(u"type") == u"slidenum" && slide->Document->ShownSlideNumber > 0) {
      // The number of the slide being written, also in a master's or layout's shape.
      const String number = IntToStr(slide->Document->ShownSlideNumber);
      runs += RunToHTML(this, c, BaseStyle, &d, size, &number);
    } else if (tag == u"a:r" || tag == u"a:fld") {
      runs += RunToHTML(this, c, BaseStyle, &d, size);
    } else if (tag == u"a:br") {
      runs += u"<br>";
    } else if (tag == u"a:endParaRPr") {
      // This changes d itself, so the end mark's properties would also reach runs coming after it.
      // The format puts this element last in a paragraph.
      if (BaseStyle) d = *BaseStyle;
      RunPropertiesToCSS(d, c);
      runs += RunToHTML(this, c, BaseStyle, &d, size);
    }
    // The first size a run reports is kept; later runs do not change the bullet.
    if (fontSize.empty()) fontSize = size;
  }
  runs += u" ";

  // From here on the paragraph's CSS is already written out, which is why p can be cleared and
  // used again for the bullet's span.
  String html = u"<div style=\"" + ShapeStyleAttr(p) + u"\">";
  if (!bullet.empty()) {
    if (fontSize.empty()) fontSize = p.GetValue(u"font-size");
    // A hanging indent is the bullet's room: the text starts at the margin.
    const String hanging = p.GetValue(u"text-indent");
    // A hanging indent is negative, so its sign is turned: -36px gives a box 36px wide. A positive
    // first-line indent gives a negative room and so no box. It has to be read before p is
    // cleared.
    const Single room = hanging.empty() ? 0 : -p.GetPx(u"text-indent");
    p.Clear();
    GetDefaultTextStyle(p);
    p.SetValue(u"font-size", fontSize);
    // The bullet's size: a share of the text's, or points of its own.
    if (THtXMLNode* pct = pPr->NodebyName(u"a:buSzPct"); pct && !fontSize.empty()) {
      p.SetValue(u"font-size", fontSize);
      // The share is in thousandths of a percent: 75000 on 20px text gives 15px. A missing value
      // counts as 100000, the full size, and the clamp keeps odd values from producing a negative
      // or huge size.
      const Single size = p.GetPx(u"font-size") * Single(StrToIntDef(pct->Attr(u"val"), 100000)) / 100000;
      p.SetValue(u"font-size", FloatToStrDot(std::clamp<Single>(size, 0, 4000), 2) + u"px");
    } else if (THtXMLNode* pts = pPr->NodebyName(u"a:buSzPts")) {
      // Points come in hundredths, so 1200 becomes 12pt and the upper limit of 400000 stands for
      // 4000pt.
      p.SetValue(u"font-size", FloatToStrDot(std::clamp(StrToIntDef(pts->Attr(u"val"), 0), 0, 400000) / 100.0, 2) + u"pt");
    }
    // The zero indent is needed because text-indent is inherited and applies inside an
    // inline-block: without it the div's negative indent would pull the bullet out of its own box.
    if (room > 0)
      p.SetValue(u"display", u"inline-block"), p.SetValue(u"width", FloatToStrDot(room, 2) + u"px"),
          p.SetValue(u"text-indent", u"0");
    String text = EncodeHTMLText(bullet);
    if (THtXMLNode* font = pPr->NodebyName(u"a:buFont")) {
      if (!font->Attr(u"typeface").empty()) p.SetValue(u"font-family", CSSFontString(doc->GetThemeFont(font->Attr(u"typeface"))));
      // Character set 2 marks a symbol font, whose codes are not Unicode text. Each character is
      // translated and written as a numeric reference. For example, U+F0B7 that comes through
      // untranslated lies in the private-use range and ends as &#8226;.
      if (font->Attr(u"charset") == u"2") {
        const bool wingdings = font->Attr(u"typeface") == u"Wingdings";
        text.clear();
        for (Char ch : bullet) {
          Integer code = wingdings ? WingdingsCharToUnicode(ch)
                         : PDFDocEncodingCMap ? Integer(PDFDocEncodingCMap->Decode(Word(ch)))
                                              : Integer(ch);
          // A symbol the table does not know (a private-use code) is a plain
          // bullet: a NUL reference would show nothing or a replacement mark.
          if (code <= 0 || (code >= 0xE000 && code <= 0xF8FF)) code = 0x2022;
          text += u"&#" + IntToStr(code) + u";";
        }
        // The codes are Unicode by now, so the symbol font set above must be replaced: it would
        // draw other glyphs for them.
        p.SetValue(u"font-family", u"Arial");
      }
    }
    html += u"<span style=\"" + ShapeStyleAttr(p) + u"\">" + text + u"</span>";
  }
  return html + runs + u"</div>";
}

// Reads the group's place (GroupRect) and the coordinate space of its members (ChildRect), then
// writes a positioned div with the members inside. Both rectangles are fields and must be filled
// before the members are written. When no transform is found they keep the values they had.
String TPPTXShape::GroupToHTML(Integer Depth) {
  bool flipH = false, flipV = false;
  Integer rot = 0;
  if (THtXMLNode* xfrm = FindShapeNode(u"p:grpSpPr/a:xfrm", FRels)) {
    if (THtXMLNode* off = xfrm->NodebyName(u"a:off")) GroupRect.Left = off->GetAttrI(u"x"), GroupRect.Top = off->GetAttrI(u"y");
    // The sum is made in double and clamped since offset and extent can each fit an Integer while
    // their sum does not: 2000000000 + 1000000000 is beyond 2147483647.
    if (THtXMLNode* ext = xfrm->NodebyName(u"a:ext"))
      GroupRect.Right = ClampToInt(double(GroupRect.Left) + ext->GetAttrI(u"cx")),
      GroupRect.Bottom = ClampToInt(double(GroupRect.Top) + ext->GetAttrI(u"cy"));
    if (THtXMLNode* off = xfrm->NodebyName(u"a:chOff")) ChildRect.Left = off->GetAttrI(u"x"), ChildRect.Top = off->GetAttrI(u"y");
    if (THtXMLNode* ext = xfrm->NodebyName(u"a:chExt"))
      ChildRect.Right = ClampToInt(double(ChildRect.Left) + ext->GetAttrI(u"cx")),
      ChildRect.Bottom = ClampToInt(double(ChildRect.Top) + ext->GetAttrI(u"cy"));
    flipH = xfrm->GetAttrB(u"flipH");
    flipV = xfrm->GetAttrB(u"flipV");
    // The angle stays in 60000ths of a degree until it is written, where the integer division
    // drops any fraction: 5400000 becomes 90deg.
    rot = StrToIntDef(xfrm->Attr(u"rot"), 0);
  }
  TRectF r{Single(GroupRect.Left), Single(GroupRect.Top), Single(GroupRect.Right), Single(GroupRect.Bottom)};
  GroupTransformRect(r);
  const Single l = EMUToPixelsF(r.Left), t = EMUToPixelsF(r.Top), rr = EMUToPixelsF(r.Right), b = EMUToPixelsF(r.Bottom);
  TFastString out;
  out.Add(u"<div class=\"groupshape\" style=\"position: absolute; left: ").AddInt(RoundPixels(l)).Add(u"px; top:");
  out.AddInt(RoundPixels(t)).Add(u"px;width:").AddInt(RoundPixels(Double(rr) - l)).Add(u"px;height:");
  out.AddInt(RoundPixels(Double(b) - t)).Add(u"px;");
  if (flipH && flipV) out.Add(u"transform: scale(-1, -1);");
  else if (flipH) out.Add(u"transform: scale(-1, 1);");
  else if (flipV) out.Add(u"transform: scale(1, -1);");
  else if (rot != 0) out.Add(u"transform: rotate(").AddInt(rot / 60000).Add(u"deg); transform-origin: 50% 50%;");
  out.Add(u"\">");
  for (Integer i = 0; i < ChildCount(); ++i) {
    // LinkShape adds only TPPTXShape children, so the cast holds. The depth limit used for nested
    // groups here is the same one LinkShape stops at.
    auto* m = static_cast<TPPTXShape*>(GetChild(i));
    const String& tag = m->Node->Tag();
    if (tag == u"p:sp" || tag == u"p:pic" || tag == u"p:cxnSp") out.Add(m->AsHTML(true, false, 0, 0));
    else if (tag == u"p:grpSp" && Depth < kMaxSlideGroupDepth) out.Add(m->GroupToHTML(Depth + 1));
  }
  out.Add(u"</div>");
  return out.AsString();
}

// ---- Slides -----------------------------------------------------------------------

TPPTXSlide::TPPTXSlide(TPPTXDocument* ADocument, const String& APrefix) : Prefix(APrefix), Document(ADocument) {
  // The size is copied, not looked up later, so the document must know its slide size before it
  // creates any part.
  Width = Single(ADocument->SlideWidth);
  Height = Single(ADocument->SlideHeight);
}

TPPTXSlide::~TPPTXSlide() = default;

bool TPPTXSlide::GetImagesEnabled() { return Document->GetImagesEnabled(); }

THtOfficeDocument* TPPTXSlide::GetDocument() { return Document; }

// Gives the topmost part above this one, or null for a part without a parent. For a slide whose
// layout has no master the result is the layout itself, which callers have to allow for.
TPPTXSlide* TPPTXSlide::RootMaster() {
  if (!Parent) return nullptr;
  TPPTXSlide* p = Parent;
  for (Integer step = 0; p->Parent && step < 8; ++step) p = p->Parent;
  return p;
}

// Relation types are long URIs, so a piece of text such as "slideLayout" is searched for inside
// them. The first match wins, and Rel is left untouched when the result is false.
bool TPPTXSlide::FindRelation(const String& TypeText, THtXMLNode*& Rel) const {
  if (!Rels) return false;
  for (THtNode* r : Rels->Children())
    if (r->Attr(u"Type").find(TypeText) != String::npos) {
      Rel = static_cast<THtXMLNode*>(r);
      return true;
    }
  return false;
}

void TPPTXSlide::BuildShapes() {
  if (!Root) return;
  THtXMLNode* tree = Root->NodebyName(Prefix + u"cSld/" + Prefix + u"spTree");
  // Some parts have the shape tree directly below the root, without the cSld level.
  if (!tree) tree = Root->NodebyName(Prefix + u"spTree");
  if (!tree) return;
  // Each child of the tree gets a shape, even nodes that hold only the tree's properties. Those
  // drop out later because GetHTML writes nothing for tags it does not know.
  for (THtNode* n : tree->Children()) {
    Shapes.push_back(std::make_unique<TPPTXShape>(this));
    LinkShape(Shapes.back().get(), static_cast<THtXMLNode*>(n), 0);
  }
}

// Ties a shape to its XML node and to the placeholder it inherits from, then does the same for a
// group's members. Parent has to be set and its shapes already linked, or the lookup finds
// nothing.
void TPPTXSlide::LinkShape(TPPTXShape* Shape, THtXMLNode* C, Integer Depth) {
  Shape->Node = C;
  // The wrapper is replaced by the shape in its choice, so later code sees an ordinary p:sp. This
  // must come before the tag is taken, since the tag decides everything below.
  if (C->Tag() == u"mc:AlternateContent")
    if (THtXMLNode* choice = C->NodebyName(u"mc:Choice/p:sp")) Shape->Node = choice;
  const String& tag = Shape->Node->Tag();
  THtXMLNode* ph = nullptr;
  if (tag == Prefix + u"sp") ph = Shape->Node->NodebyName(Prefix + u"nvSpPr/" + Prefix + u"nvPr/" + Prefix + u"ph");
  else if (tag == Prefix + u"pic")
    ph = Shape->Node->NodebyName(Prefix + u"nvPicPr/" + Prefix + u"nvPr/" + Prefix + u"ph");
  if (ph) {
    // Set even for a placeholder with neither type nor index. Such a shape gets no link, but still
    // counts as a placeholder when a slide draws its master's shapes.
    Shape->IsPlaceholder = true;
    Shape->PlaceholderType = ph->Attr(u"type");
    Shape->PlaceholderIdx = ph->Attr(u"idx");
  }
  if (Parent && (!Shape->PlaceholderType.empty() || !Shape->PlaceholderIdx.empty())) {
    // The direct parent is asked first, then the root master. A centred title with no match in
    // either is tried as a plain title in the parent, so a "ctrTitle" slide shape can still use a
    // layout that has only "title".
    TPPTXShape* link = Parent->FindPlaceholder(Shape->PlaceholderType, Shape->PlaceholderIdx);
    TPPTXSlide* master = RootMaster();
    if (!link && master) link = master->FindPlaceholder(Shape->PlaceholderType, Shape->PlaceholderIdx);
    if (!link && Shape->PlaceholderType == u"ctrTitle") link = Parent->FindPlaceholder(u"title", Shape->PlaceholderIdx);
    // A link to a shape of this very part would make a loop.
    if (link && link->Slide() != this) Shape->Placeholder = link;
  }
  // A slide's shape often gives only an index. Taking the type from the linked shape lets it find
  // the right text styles: idx 1 linked to a "body" placeholder becomes "body" too.
  if (Shape->PlaceholderType.empty() && Shape->Placeholder)
    Shape->PlaceholderType = static_cast<TPPTXShape*>(Shape->Placeholder)->PlaceholderType;
  if (tag == Prefix + u"grpSp" && Depth < kMaxSlideGroupDepth) {
    for (THtNode* n : Shape->Node->Children()) {
      auto* child = new TPPTXShape(this);
      Shape->AddChild(child);
      LinkShape(child, static_cast<THtXMLNode*>(n), Depth + 1);
    }
  }
}

// An empty Type or Idx matches any value, so at least one must be given. The first pass wants both
// to fit and looks at top-level shapes and the direct members of groups, in file order.
TPPTXShape* TPPTXSlide::FindPlaceholder(const String& Type, const String& Idx) {
  if (Type.empty() && Idx.empty()) return nullptr;
  auto matches = [&](TPPTXShape* s) {
    return (Type.empty() || s->PlaceholderType == Type) && (Idx.empty() || s->PlaceholderIdx == Idx);
  };
  for (const auto& s : Shapes) {
    if (matches(s.get())) return s.get();
    for (Integer i = 0; i < s->ChildCount(); ++i) {
      auto* c = static_cast<TPPTXShape*>(s->GetChild(i));
      if (matches(c)) return c;
    }
  }
  // The second pass lets go of the index: "body" with idx 13 still finds a top-level body whose
  // idx is 1.
  for (const auto& s : Shapes)
    if (s->PlaceholderType == Type) return s.get();
  return nullptr;
}

void TPPTXSlide::ApplyTextStyles(TCSSStyleSet& Style, const String& Type, TMSOShape* Shape) {
  // Parts chain slide, layout, master at most; the walk goes master first.
  std::vector<TPPTXSlide*> chain;
  for (TPPTXSlide* part = this; part && chain.size() < 3; part = part->Parent) chain.push_back(part);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    TPPTXSlide* part = *it;
    if (!part->Root || Type.empty()) continue;
    // The element name is built from the type in lower case: "title" looks for p:titleStyle and
    // "body" for p:bodyStyle. A type without such an element, "ctrTitle" for one, adds nothing
    // here and is handled by GetDefaultTextStyle.
    if (THtXMLNode* d = part->Root->NodebyName(part->Prefix + u"txStyles/" + part->Prefix + LowerCase(Type) +
                                               u"Style/a:lvl1pPr/a:defRPr"))
      Shape->RunPropertiesToCSS(Style, d);
  }
}

// The opening tag of a slide's block. Its length depends on Index, and the document's GetHTML cuts
// a finished block at exactly this length, so GetHTML here must start its output with this text
// and nothing else. The id is the target of the table of contents.
String TPPTXSlide::BlockHead() const {
  TFastString out;
  out.Add(u"<div class=\"slide part\" style=\"position: relative; overflow: hidden; width: ")
      .AddInt(Document->SlideWidth)
      .Add(u"px; height: ")
      .AddInt(Document->SlideHeight)
      .Add(u"px;\" id=\"slide")
      .AddInt(Index)
      .Add(u"\" _toc_id=\"slide")
      .AddInt(Index)
      .Add(u"\">\r\n");
  return out.AsString();
}

// Looks for a slide number field in the slide, its layout and its master, whether or not the
// master is shown. A needless true only means that a repeated slide is written anew rather than
// copied.
bool TPPTXSlide::ShowsSlideNumber() const {
  if (Shows) return Shows->ShowsSlideNumber();
  for (const TPPTXSlide* part = this; part; part = part->Parent) {
    if (!part->Root) continue;
    // The node after the root's last descendant marks the end, which keeps the walk within this
    // part's tree.
    THtNode* const end = part->Root->Last()->NextNode();
    for (THtNode* n = part->Root.get(); n != end; n = n->NextNode())
      if (n->Tag() == u"a:fld" && n->Attr(u"type") == u"slidenum") return true;
  }
  return false;
}

String TPPTXSlide::GetTitle() {
  if (Shows) return Shows->GetTitle();
  // The comparison ignores case and looks for a part of the name, so "ctrTitle" and "subTitle"
  // count as well; the first such shape in file order gives the title.
  for (const auto& s : Shapes)
    if (LowerCase(s->PlaceholderType).find(u"title") != String::npos) return s->GetPlainText();
  return String();
}

String TPPTXSlide::GradientToCSS(THtXMLNode* GradFill, const String& PlaceholderColor) {
  return GradientToCSSText(
      GradFill, [&](THtXMLNode* Stop) { return ResolveColor(Stop, PlaceholderColor, false, true); });
}

String TPPTXSlide::ResolveColor(THtXMLNode* ANode, const String& PlaceholderColor, bool SVGGradient,
                                bool SkipStyleRefs) {
  TOOColorContext context;
  // Scheme names are not theme names: the nearest part with a colour map translates them first,
  // for instance "bg1" to "lt1", and the result is looked up in the theme. A slide's map therefore
  // goes before its master's. With no mapping the colour is empty.
  context.Scheme = [this](const String& Name) {
    TPPTXSlide* part = this;
    for (Integer step = 0; part && step < 3; ++step, part = part->Parent) {
      THtXMLNode* map = part->Root ? part->Root->NodebyName(part->Prefix + u"clrMap") : nullptr;
      if (map && !map->Attr(Name).empty()) return Document->GetSchemeColor(map->Attr(Name));
    }
    return String();
  };
  context.Gradient = [this, SVGGradient](THtXMLNode* GradFill, const String& Ph) {
    if (!SVGGradient) return GradientToCSS(GradFill, Ph);
    // SVG gradients are referred to by id, so each needs a new one within the page. The counter is
    // shared by the whole process and atomic, so conversions on several threads cannot draw the
    // same number.
    static std::atomic<Integer> serial{0};
    return GradientToSVGText(GradFill, u"sg" + IntToStr(++serial),
                             [&](THtXMLNode* Stop) { return ResolveColor(Stop, Ph, false, true); });
  };
  return Document->ResolveColor(ANode, PlaceholderColor, SkipStyleRefs, &context);
}

String TPPTXSlide::PictureToHTML(THtXMLNode* Blip, THtXMLNode* ARels, Integer AWidth, Integer AHeight,
                                 const String& Style) {
  THtXMLNode* rel = Blip ? SlideRelationById(ARels, Blip->Attr(u"r:embed")) : nullptr;
  if (!rel) return String();
  const String& target = rel->Attr(u"Target");
  const String name = ExtractPartName(target);
  const String upper = UpperCase(name);
  // Metafiles are turned into SVG rather than linked, so they go on even when images are off; the
  // converter is told of that by its last argument.
  const bool metafile = upper.ends_with(u".WMF") || upper.ends_with(u".EMF");
  const bool images = Document->GetImagesEnabled();
  if (!images && !metafile) return String();
  // Targets are relative to the part's folder: "../media/image1.png" loses its first three
  // characters and becomes "ppt/media/image1.png". The min keeps substr in range for a target of
  // just "..".
  String path = target.starts_with(u"..") ? target.substr(std::min<size_t>(3, target.size())) : target;
  path = u"ppt/" + path;
  TBytes bytes;
  if ((Document->EmbedImages || metafile) && Document->Zip() && Document->Zip()->IndexOf(path) >= 0)
    Document->Zip()->Read(path, bytes);
  // A width or height of 0 stands for the slide's own, which is how backgrounds ask for their
  // pictures.
  const Integer w = AWidth ? AWidth : Document->SlideWidth;
  const Integer h = AHeight ? AHeight : Document->SlideHeight;
  if (metafile) return THtEMFImage::EMFtoSVG(bytes, TRect{0, 0, w, h}, u"position: absolute;" + Style, !images);
  // A colour change to transparent keys that colour out of the picture.
  if (THtXMLNode* from = Blip->NodebyName(u"a:clrChange/a:clrFrom"); from && !bytes.empty())
    if (const String colour = ResolveColor(from, String(), false, true); !colour.empty()) {
      // The new extension is not used: the media type is taken from the changed bytes below.
      String ext;
      Document->MakeTransparent(bytes, ext, Integer(SwapRedBlue(ParseColor(colour) & 0xFFFFFFu)));
    }

  // The callback writes while the style attribute is still open. Opacity must come first, because
  // the quote leading the src text closes that attribute. An amount of 50000 out of 100000 gives
  // an opacity of 0.5.
  return CroppedPictureHTML(Blip, w, h, [&](TFastString& out) {
    if (THtXMLNode* mod = Blip->NodebyName(u"a:alphaModFix"); mod && !mod->Attr(u"amt").empty())
      out.Add(u"opacity:").AddDecimal(mod->GetAttrI(u"amt") / 100000.0, 2).Add(u";");
    if (Document->EmbedImages) {
      // The media type comes from the bytes: documents name pictures freely.
      const String type = ImageFormatMimeType(THtImage::SniffFormat(bytes.data(), bytes.size()));
      out.Add(u"\" src=\"data:").Add(type).Add(u";base64,").Add(BytesToBase64(bytes));
    } else {
      out.Add(u"\" loading=\"lazy\" src=\"").Add(EncodeHTMLAttr(Document->ImageURLPrefix + name));
    }
  });
}

// A direct picture, gradient or solid fill is used in that order; only without one is the theme
// reference followed. An empty result means the part adds no background and lets the one below
// show.
String TPPTXSlide::BackgroundToHTML() {
  THtXMLNode* bg = PartNode(u"p:cSld/p:bg");
  if (!bg) return String();
  if (THtXMLNode* blip = bg->NodebyName(u"p:bgPr/a:blipFill/a:blip")) return PictureToHTML(blip, Rels.get(), 0, 0, u"");
  if (THtXMLNode* grad = bg->NodebyName(u"p:bgPr/a:gradFill")) return SlideBackgroundBlock(GradientToCSS(grad, u""));
  if (THtXMLNode* solid = bg->NodebyName(u"p:bgPr/a:solidFill"))
    return SlideBackgroundBlock(ResolveColor(solid, u"", false, false));
  THtXMLNode* ref = bg->NodebyName(u"p:bgRef");
  if (!ref) return String();
  // The reference's own colour is handed to the theme fill, where it replaces the placeholder
  // colour.
  const String ph = ref->NodebyName(u"a:schemeClr") ? ResolveColor(ref, u"", false, false) : String();
  const Integer n = ref->GetAttrI(u"idx");
  if (n == 0 || n == 1000) return String();
  // Indexes above 1000 count in the background fill list and lower ones in the ordinary fill list:
  // 1003 is the third background fill, 2 the second ordinary fill. 0 and 1000 mean no fill and
  // have already returned.
  THtXMLNode* entry =
      n > 1000 ? ThemeStyleEntry(Document->ThemePart(), u"a:themeElements/a:fmtScheme/a:bgFillStyleLst", n - 1000)
               : ThemeStyleEntry(Document->ThemePart(), u"a:themeElements/a:fmtScheme/a:fillStyleLst", n);
  if (!entry) return String();
  // The picture's relation id belongs to the theme part, so the theme's relations are passed
  // instead of the slide's.
  if (entry->Tag() == u"a:blipFill")
    return entry->Count() ? PictureToHTML(entry->Nodes(0), Document->ThemeRels(), 0, 0, u"") : String();
  if (entry->Tag() == u"a:gradFill") return SlideBackgroundBlock(GradientToCSS(entry, ph));
  if (entry->Tag() == u"a:solidFill") return SlideBackgroundBlock(ResolveColor(entry, ph, false, false));
  return String();
}

// Writes one of three things: bare shapes for a diagram drawing, another slide's HTML for a
// repeated listing, or a full slide block. In the full block later elements cover earlier ones, so
// backgrounds come first, then the master's and layout's shapes, then the slide's own.
String TPPTXSlide::GetHTML() {
  const String& show = Root ? Root->Attr(u"showMasterSp") : String();
  const bool showMaster = show != u"0" && show != u"false";
  TFastString out;
  auto shape = [&](TPPTXShape* S) {
    const String& tag = S->Node->Tag();
    if (tag == Prefix + u"sp" || tag == Prefix + u"pic" || tag == Prefix + u"cxnSp") out.Add(S->AsHTML(true, false, 0, 0));
    else if (tag == Prefix + u"grpSp") out.Add(S->GroupToHTML());
    else if (tag == Prefix + u"graphicFrame") out.Add(S->GraphicFrameToHTML());
  };
  auto ownShapes = [&]() {
    for (const auto& s : Shapes) shape(s.get());
  };
  // A diagram drawing is laid over its slide: a slide block with the master's
  // background and shapes would cover what the slide shows around it.
  if (DiagramDepth > 0) {
    out.Add(u"<div style=\"position: relative; width: 100%; height: 100%;\">");
    ownShapes();
    out.Add(u"</div>");
    return out.AsString();
  }
  if (Shows) {
    // The part's HTML under this listing's position.
    struct TAt {
      TPPTXSlide* S;
      Integer Was;
      ~TAt() { S->Index = Was; }
    } at{Shows, Shows->Index};
    // The shared slide takes this listing's index for the call, so that ids and slide numbers come
    // out for this position. The guard's destructor puts the old index back even if writing
    // throws.
    Shows->Index = Index;
    return Shows->GetHTML();
  }
  struct TShown {
    TPPTXDocument* D;
    Integer Was;
    ~TShown() { D->ShownSlideNumber = Was; }
  } shown{Document, Document->ShownSlideNumber};
  // Index starts at 0 and the shown number at 1. The guard above restores the former value, so a
  // field read outside slide output is not given a stale number.
  Document->ShownSlideNumber = Index + 1;
  out.Add(BlockHead());
  TPPTXSlide* master = RootMaster();
  // When the layout has no master, RootMaster returns the layout; the comparison keeps it from
  // being drawn twice.
  TPPTXSlide* layout = Parent && Parent != master ? Parent : nullptr;
  if (showMaster && master) out.Add(master->BackgroundToHTML());
  if (layout) out.Add(layout->BackgroundToHTML());
  out.Add(BackgroundToHTML());
  // The master's and the layout's own drawings (backgrounds, bands, logos, their
  // texts) show on the slide as its own shapes do; their placeholders only lend
  // the slide's shapes places and styles, but for drawn ones, shown without text.
  auto inherited = [&](TPPTXSlide* Part) {
    for (const auto& m : Part->Shapes)
      if (!m->IsPlaceholder) shape(m.get());
      else if (m->IsUserDrawn() || m->HasCustomGeometry() || m->Node->Tag() == u"p:pic")
        out.Add(m->AsHTML(false, false, 0, 0));
  };
  if (showMaster && master) inherited(master);
  if (showMaster && layout) inherited(layout);
  ownShapes();
  out.Add(u"</div>\r\n");
  return out.AsString();
}

// ---- Document ---------------------------------------------------------------------

TPPTXDocument::TPPTXDocument() = default;

// Slides refer to their layouts and layouts to their masters: slides go first.
TPPTXDocument::~TPPTXDocument() {
  Slides.clear();
  Layouts.clear();
  Masters.clear();
}

// The list owns the part, and the returned pointer stays valid as the list grows because the
// elements are held by pointer. Only the file name of the target is used, joined to Folder. The
// caller still has to set Parent and then call BuildShapes.
TPPTXSlide* TPPTXDocument::LoadSlidePart(std::vector<std::unique_ptr<TPPTXSlide>>& List, THtXMLNode* Rel,
                                         const String& Folder) {
  List.push_back(std::make_unique<TPPTXSlide>(this, u"p:"));
  TPPTXSlide* p = List.back().get();
  p->PartName = ExtractPartName(Rel->Attr(u"Target"));
  p->Root = LoadXMLPart(u"ppt/" + Folder + u"/" + p->PartName);
  p->Rels = SlideRelations(this, u"ppt/" + Folder + u"/_rels/" + p->PartName + u".rels", u"ppt/" + Folder + u"/");
  return p;
}

TPPTXSlide* TPPTXDocument::FindByPartName(const std::vector<std::unique_ptr<TPPTXSlide>>& List, const String& Name) {
  for (const auto& p : List)
    if (p->PartName == Name) return p.get();
  return nullptr;
}

void TPPTXDocument::Parse() {
  TOODocument::Parse();
  FMainPart = LoadXMLPart(u"ppt/presentation.xml");
  FMainRels = SlideRelations(this, u"ppt/_rels/presentation.xml.rels", u"ppt/");
  FThemePart = LoadXMLPart(u"ppt/theme/theme1.xml");
  FThemeRels = SlideRelations(this, u"ppt/theme/_rels/theme1.xml.rels", u"ppt/theme/");
  THtXMLNode* slideList = FMainPart->NodebyName(u"p:sldIdLst");
  THtXMLNode* masterList = FMainPart->NodebyName(u"p:sldMasterIdLst");
  // Without a slide list or a master list the document simply stays empty; a listed id with no
  // relation, in contrast, throws below.
  if (!slideList || !masterList) return;
  FSecondPart = LoadXMLPart(u"ppt/tableStyles.xml");
  // The size must be settled before the first LoadSlidePart, since each part copies it on
  // creation.
  SlideWidth = 1024;
  SlideHeight = 768;
  if (THtXMLNode* size = FMainPart->NodebyName(u"p:sldSz")) {
    SlideWidth = EMUToPixels(size->GetAttrI(u"cx"));
    SlideHeight = EMUToPixels(size->GetAttrI(u"cy"));
  }
  for (THtNode* m : masterList->Children()) {
    const String& id = m->Attr(u"r:id");
    THtXMLNode* rel = SlideRelationById(FMainRels.get(), id);
    if (!rel) throw EHtOfficeException(u"Relation for master slide %s not found", {id});
    // Masters have no parent and can be built at once. They are all loaded before any slide,
    // because layouts look them up by part name.
    LoadSlidePart(Masters, rel, u"slideMasters")->BuildShapes();
  }
  const Integer count = std::min(slideList->Count(), MaxParts);
  std::unordered_map<String, TPPTXSlide*> listed;
  for (Integer i = 0; i < count; ++i) {
    const String& id = slideList->Nodes(i)->Attr(u"r:id");
    THtXMLNode* rel = SlideRelationById(FMainRels.get(), id);
    if (!rel) throw EHtOfficeException(u"Relation for slide %s not found", {id});
    // A part listed again is shown again, but read once.
    auto [first, isNew] = listed.try_emplace(ExtractPartName(rel->Attr(u"Target")));
    if (!isNew) {
      // This entry has no XML or shapes of its own: title and HTML come from the slide in Shows,
      // while Index remains its own.
      Slides.push_back(std::make_unique<TPPTXSlide>(this, u"p:"));
      Slides.back()->Shows = first->second;
      Slides.back()->PartName = first->first;
      continue;
    }
    TPPTXSlide* slide = LoadSlidePart(Slides, rel, u"slides");
    first->second = slide;
    THtXMLNode* layoutRel = nullptr;
    if (slide->FindRelation(u"slideLayout", layoutRel)) {
      const String name = ExtractPartName(layoutRel->Attr(u"Target"));
      TPPTXSlide* layout = FindByPartName(Layouts, name);
      if (!layout) {
        layout = LoadSlidePart(Layouts, layoutRel, u"slideLayouts");
        THtXMLNode* masterRel = nullptr;
        if (layout->FindRelation(u"slideMaster", masterRel))
          layout->Parent = FindByPartName(Masters, ExtractPartName(masterRel->Attr(u"Target")));
        // The master has to be the layout's Parent by now, or the layout's placeholders would not
        // be linked. The slide below follows the same order with its layout.
        layout->BuildShapes();
      }
      slide->Parent = layout;
    }
    slide->BuildShapes();
  }
  // Titles are read from the shapes, so this waits until the slides are built. The first slide
  // gives an entry like "1. Title" that points to "slide0", the id BlockHead writes.
  for (Integer i = 0; i < GetSlideCount(); ++i) {
    TPPTXSlide* slide = GetSlide(i);
    slide->Index = i;
    TOC.push_back(THtTOCRec{IntToStr(i + 1) + u". " + slide->GetTitle(), 1, u"slide" + IntToStr(i)});
  }
}

// The result is built once and kept; later calls return the stored text.
String TPPTXDocument::GetHTML() {
  if (!FHTML) FHTML = std::make_unique<TFastString>();
  if (FHTML->TotalLength() == 0) {
    // A part listed again writes the same blocks but for its head, unless a
    // slide number shows its position: those are made once.
    std::unordered_map<TPPTXSlide*, String> made;
    // Only parts that are repeated and show no slide number get an entry. It starts empty and is
    // filled when the first listing is written, which comes before its repeats in the list.
    for (const auto& s : Slides)
      if (s->Shows && !made.contains(s->Shows) && !s->Shows->ShowsSlideNumber()) made.try_emplace(s->Shows);
    for (const auto& s : Slides) {
      String html;
      const auto first = made.find(s->Shows ? s->Shows : s.get());
      if (s->Shows && first != made.end()) {
        html = s->BlockHead();
        // Skips the first listing's head by that head's own length, as the two can differ:
        // "slide9" against "slide10" is one character more in each of the two places the index
        // appears.
        html.append(first->second, s->Shows->BlockHead().size());
      } else {
        html = s->GetHTML();
        if (first != made.end()) first->second = html;
      }
      SpendOutput(FHTML->TotalLength(), Int64(html.size()));
      FHTML->Add(html);
    }
  }
  return FHTML->AsString();
}

String TPPTXDocument::GetCSS() {
  // Shape pictures start unfilled; a chart's texts take the usual black.
  return u".slide {background:white;page-break-inside:avoid;page-break-before:always;} .slide svg "
         u"{fill:none;stroke:none;} .slide .chart svg {fill:black;}@media screen {.slide {margin: 10px 10px; } }"
         u"@page {size: landscape}";
}

// Id is a bare file name, the same name PictureToHTML puts after the image URL prefix. A picture
// that is not in the package gives empty bytes.
TBytes TPPTXDocument::GetResource(const String& Id) {
  TBytes bytes;
  const String path = u"ppt/media/" + Id;
  if (FZip && FZip->IndexOf(path) >= 0) FZip->Read(path, bytes);
  return bytes;
}
