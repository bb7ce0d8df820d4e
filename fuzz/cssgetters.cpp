// Random declarations put into the elements of a small tree, then every typed
// getter, the transform, both shadows, the background, the edges and the size
// classification; the rest of the input drives a float map.
#include <cstddef>
#include <cstdint>

#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css/floatmap.h"
#include "css/stylesheet.h"

namespace {

// Splits the input at its first NUL: the text before it becomes the body of two style rules, the
// bytes after it drive a float map. StyleTree walks a fixed tree from the parents down, builds the
// style of each tagged element and hands the element to AllGetters, which reads the values and
// computes the boxes. FloatOps runs last, on the root's first child and one of that child's own
// children, both already styled by the walk.
class TFuzzNode : public TStyledHTMLNode {
  VM_CLASS(TFuzzNode, TStyledHTMLNode)
 public:
  // Serves as both page width and page height; the getters hand out its address, so it must live
  // as long as the node.
  Single Page = 800;
  bool IgnoreTagCase() override { return false; }
  const Single* GetPageWidth() override { return &Page; }
  const Single* GetPageHeight() override { return &Page; }
};

// Swallows results of any type. The arguments are evaluated before the empty body is entered, so
// the getters run, though in no fixed order within one call.
template <class... T>
void Use(const T&...) {}

// The element must already have a base style, as it is dereferenced at once; StyleTree sees to
// that.
void AllGetters(TStyledHTMLNode& E) {
  TBaseElementStyle& s = *E.BaseStyle();
  Use(s.Float(), s.JustifyContent(), s.Appearance(), s.Resize(), s.TableLayout(), s.TextDecorationStyle(),
      s.TextOverflow(), s.FlexDirection(), s.FlexWrap(), s.AlignItems(), s.AlignSelf(), s.Draggable(),
      s.BackgroundAttachment(), s.BackgroundOrigin(), s.BackgroundClip(), s.BackgroundRepeat(), s.PageBreakBefore(), s.PageBreakAfter(),
      s.BreakAfter(), s.Direction(), s.WordWrap(), s.WordBreak(), s.WritingMode(), s.Hyphens(), s.BorderCollapse(),
      s.Cursor(), s.ListStyleType(), s.ListStylePosition(), s.PointerEvents(), s.TextTransform(), s.PageBreakInside(),
      s.TextDecorationLine(), s.BoxSizing(), s.OverflowX(), s.OverflowY());
  Use(s.Opacity(), s.FlexGrow(), s.FlexShrink(), s.ColumnCount(), s.TransitionDelay(), s.TextColor(),
      s.TextDecorationColor(), s.BackgroundColor(), s.ContentEditable(), s.TextAlign(), s.VerticalAlign());
  // Elements of a braced list are const, so each measure is copied to have a changeable one to
  // call.
  for (TMeasure m : {s.TextIndent(),
                     s.LetterSpacing(),
                     s.WordSpacing(),
                     s.TabInterval(),
                     s.FontSize(),
                     s.LineHeight(),
                     s.Width(),
                     s.Height(),
                     s.MinWidth(),
                     s.MaxWidth(),
                     s.MinHeight(),
                     s.MaxHeight(),
                     s.Left(),
                     s.Right(),
                     s.Top(),
                     s.Bottom(),
                     s.FlexBasis(),
                     s.ColumnWidth(),
                     s.ColumnGap(),
                     s.BorderSpacingX(),
                     s.BorderSpacingY(),
                     s.MarginTop(),
                     s.MarginRight(),
                     s.MarginBottom(),
                     s.MarginLeft(),
                     s.PaddingTop(),
                     s.PaddingRight(),
                     s.PaddingBottom(),
                     s.PaddingLeft(),
                     s.BorderTopWidth(),
                     s.BorderRightWidth(),
                     s.BorderBottomWidth(),
                     s.BorderLeftWidth(),
                     s.BackgroundPositionX(),
                     s.BackgroundPositionY()})
    Use(m.GetPx(), m.GetPxI(), m.AsString());
  Use(s.MarginTopPx(), s.MarginRightPx(), s.MarginBottomPx(), s.MarginLeftPx(), s.PaddingTopPx(), s.PaddingRightPx(),
      s.PaddingBottomPx(), s.PaddingLeftPx(), s.BorderTopWidthPx(), s.BorderRightWidthPx(), s.BorderBottomWidthPx(),
      s.BorderLeftWidthPx(), s.BorderTopStyle(), s.BorderRightStyle(), s.BorderBottomStyle(), s.BorderLeftStyle(),
      s.BorderTopColor(), s.BorderRightColor(), s.BorderBottomColor(), s.BorderLeftColor(), s.BorderPresent(),
      s.BorderOneStyle(), s.MaxBorderRadius(), s.BorderOneRadius(1, 1), s.OutlineStyle(), s.OutlineColor(),
      s.OutlineWidthPx(), s.HasTransform(), s.NoShadow(), s.NoTextShadow(), s.Page(), s.PageSize(), s.RunningBlock(),
      s.ScaleRect(TRect{-5, 1, 100000, 7}));
  TMeasure x, y;
  s.BorderRadius(x, y);
  Use(x.GetPx(), y.GetPxI());
  TCSSColumnRule cr = s.ColumnRule();
  Use(cr.Width.GetPx());
  TTransform t;
  s.GetTransform(t, true);
  for (auto* m : {t.TranslateX(true), t.TranslateY(true), t.ScaleX(true), t.ScaleY(false), t.Rotate(true)})
    if (m) Use(m->GetPx());
  for (const TTransformItem& it : t.Items)
    for (TMeasure m : it.Values) Use(m.GetPx());
  for (TElementShadow sh : {s.BoxShadow(), s.TextShadow()}) Use(sh.X.GetPx(), sh.Blur.GetPx(), sh.IsEmpty());
  TElementBackground* b = s.GetBackground();
  Use(b->PositionX.GetPx(), b->PositionY.GetPx(), b->Gradient.CenterX.GetPx());
  for (TGradientStop g : b->Gradient.Stops) Use(g.Position.GetPx());
  E.CalcEdges();
  // No layout has run, so an outer box is put in by hand, after the edges and before CalcRects.
  E.WritableBox().OuterRect = {1, 2, 300, 400};
  E.CalcRects();
  E.CalcSizeFlags(true);
  Use(E.InnerRect(), E.MinWidth(), E.MaxWidth(), E.MinHeight(), E.MaxHeight(), E.RelativeWidth(), E.RelativeHeight(),
      E.IsBlockContainer(), E.IsAbsoluteContainer(), E.InFixed(), E.CanCollapseMargin(0), E.HasMargin(1),
      E.BlockContainer(), E.NearestPositionedParent());
}

// Parents are finished before their children, because a child inherits from its parent's style.
// Nodes without a tag get no style, but their children are still visited.
void StyleTree(THtNode* N, TCSSStyleSheet& S) {
  for (THtNode* c : N->Children()) {
    if (TStyledHTMLNode* e = AsStyledNode(c); e && !c->Tag().empty()) {
      e->FindContainer();
      if (!e->BaseStyle()) e->SetBaseStyle(new TBaseElementStyle);
      TBaseElementStyle* st = e->BaseStyle();
      st->Reset();
      // Inheriting comes after Reset, which would otherwise undo it, and before the element's own
      // declarations are applied. A parent without a style is passed over.
      if (TStyledHTMLNode* p = AsStyledNode(e->Parent()); p && p->BaseStyle()) st->Inherit(p->BaseStyle());
      TCSSWeightList wl;
      S.GetElementSelectors(e, wl, *S.Main);
      st->SetProps(wl);
      // Takes the zoom back out of the pixel size: 26 px at zoom 2 gives 13. A zoom of 0 would
      // divide by zero, so the size is then 1.
      st->IntFontSize = st->Zoom == 0 ? 1 : st->FontSize().GetPx() / st->Zoom;
      AllGetters(*e);
    }
    StyleTree(c, S);
  }
}

// Float-map operations from the bytes: 4 bytes an operation.
void FloatOps(TStyledHTMLNode& Owner, TStyledHTMLNode& Inner, const uint8_t* p, size_t n) {
  TBlockFloats* m = Owner.GetFloatMap();
  Owner.WritableBox().InnerWidth = 400;
  // Spreads a byte over -100 to 920 in steps of 4, so 25 gives 0 and smaller bytes give negative
  // positions and sizes.
  auto v = [](uint8_t b) { return Single(int(b) * 4 - 100); };
  // One to three bytes left at the end are ignored.
  for (; n >= 4; p += 4, n -= 4) {
    Single lw, rw;
    // The low three bits choose the operation, and some cases read higher bits as flags: 0x0A is
    // operation 2 with bit 8 set, a FindTop that is given Inner.
    switch (p[0] % 8) {
      case 0:
        // The second argument is the first plus an offset that may be negative: bytes 50 and 0
        // give 100 and then 0.
        m->Left->AddBand(v(p[1]), v(p[1]) + v(p[2]), v(p[3]), nullptr);
        break;
      case 1:
        m->Right->AddBand(v(p[1]), v(p[1]) + v(p[2]), v(p[3]), &Inner);
        break;
      case 2:
        m->FindTop(v(p[1]), v(p[2]), v(p[3]), (p[0] & 8) ? &Inner : nullptr, lw, rw, p[0] & 16, p[0] & 32);
        break;
      case 3:
        m->AvailableWidth(v(p[1]), v(p[2]), lw, rw);
        break;
      case 4:
        // Byte 3 sets both width and height, so the box is square; below 25 its right and bottom
        // edges fall before its left and top.
        Inner.WritableBox().OuterRect = {v(p[1]), v(p[2]), v(p[1]) + v(p[3]), v(p[2]) + v(p[3])};
        m->AddFloat(&Inner, p[0] & 8);
        break;
      case 5:
        m->AddArea(v(p[1]), v(p[2]), v(p[3]), v(p[3]) - 50, &Inner);
        break;
      case 6:
        Inner.GetFloatMap()->InheritFloats();
        break;
      default:
        m->Left->WidthAt(v(p[1]), v(p[2]));
        m->Right->GetMaxWidth(lw, rw);
        break;
    }
  }
  Owner.GetFloatMap()->Clear();
}

}  // namespace

VM_IMPLEMENT_CLASS(TFuzzNode)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCSS();
  // Declarations up to the first NUL; float-map operations after it.
  size_t cut = 0;
  while (cut < size && data[cut]) ++cut;
  String text;
  // Each byte becomes the character of the same value, with no UTF-8 decoding: 0xE9 gives U+00E9.
  for (size_t i = 0; i < cut; ++i) text += Char(data[i]);
  TCSSStyleSheet sheet;
  // The text stands inside braces twice, so a closing brace in it ends the rule early and what
  // follows is read as further rules.
  sheet.Parse(u"div {display:block} .t {" + text + u"} span, td {" + text + u"}");
  TFuzzNode root;
  // The root is its own container, set before StyleTree has its descendants look for theirs.
  root.SetContainer(&root);
  root.Parse(
      u"<div class=t><p class=t>t<span>u</span></p><table><tr><td class=t>c</td></tr></table>"
      u"<div><div class=t>x</div></div></div>");
  StyleTree(&root, sheet);
  TStyledHTMLNode* owner =
      AsStyledNode(root.Children().begin() != root.Children().end() ? *root.Children().begin() : nullptr);
  // When no NUL was found, cut equals size and there are no operations to run.
  if (owner && cut < size) {
    TStyledHTMLNode* inner = nullptr;
    // Without a break the last tagged child wins, which in this markup is the inner div after the
    // table.
    for (THtNode* c : owner->Children())
      if (AsStyledNode(c) && !c->Tag().empty()) inner = AsStyledNode(c);
    // Skips the NUL itself: 10 bytes with the NUL at index 5 leave 4, one operation.
    if (inner) FloatOps(*owner, *inner, data + cut + 1, size - cut - 1);
  }
  return 0;
}
