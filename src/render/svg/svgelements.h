// The SVG element family: the svg root that stands in HTML layout as a replaced
// box and opens a user coordinate system, the base of every shape and container
// below it (presentation attributes, paint, gradients, clip paths), the shapes,
// and the groups, definitions and references.
#pragma once

#include <memory>
#include <vector>

#include "draw/matrix.h"
#include "render/svg/svgstyle.h"

class THtBrush;
class THtPen;
class THtPath;
class TSVGElement;

VM_ENUM(TPreserveAspectRatio, uint8_t, paMeet, paSlice, paNone)

// A length painting can carry: not a number gives 0; values stay within a
// billion pixels.
inline Single SVGFinite(Single V) { return V == V ? (V < -1e9f ? -1e9f : V > 1e9f ? 1e9f : V) : 0.0f; }
// A length of a computed style in such pixels.
inline Single SVGPx(TMeasure M) { return SVGFinite(M.GetPx()); }

// Runs Fn when the scope ends, also when painting raises: what painting saves
// on the surface is restored on every way out.
template <class F>
struct TSVGFinally {
  F Fn;
  ~TSVGFinally() { Fn(); }
};
template <class F>
TSVGFinally(F) -> TSVGFinally<F>;

// The base of every SVG shape and container below an svg root. Presentation
// attributes become presentational CSS; the element adds itself to the root's
// flow as an out-of-flow block and paints its children as a group.
class TSVGBaseElement : public TElement {
  VM_CLASS(TSVGBaseElement, TElement, THtNodeMeta)
 public:
  TSVGBaseElement();
  ~TSVGBaseElement() override;

  // The id named by clip-path (url(#id) gives id).
  String FClipPathId;

  // The clipPath element once found; nil when it was freed since.
  THtNode* ClipPathNode() const;
  void SetClipPathNode(THtNode* Node);
  TSVGElementStyle* SVGStyle() const;
  // The svg root this element belongs to (its container), nil outside one.
  TSVGElement* SVGRoot() const;

  // ---- Paint (Factor: the computed opacity when painting) -------------------------
  // The fill colour scaled by the opacities; 0 for no fill.
  Cardinal GetFillColor(Single Factor);
  // The canvas's shared solid brush, a new paint-server brush (free it when its
  // Kind is not hbSolid) or nil.
  THtBrush* GetFillBrush(Single Factor, const TRectF& FillRect);
  // The canvas's shared pen set up for the stroke, or nil. A paint server's
  // bounding-box units are of StrokeRect.
  THtPen* GetStrokePen(Single Factor, const TRectF& StrokeRect);
  bool HasStroke();
  bool HasFill();
  // The stroke colour of Paint's stroke property: the fallback colour when its
  // url names no paint server; Server says that the url's server paints.
  Cardinal StrokePaint(const TSVGElementStyle* Paint, bool& Server);
  // Whether Url (#id) names a gradient or a pattern in the svg root; a paint
  // with a url that names nothing else paints its fallback colour.
  bool NamesPaintServer(const String& Url);
  // The brush of the paint server Url names (#id), its stops' alpha scaled by
  // Alpha, or nil; the caller owns it.
  THtBrush* CreatePaintServerBrush(const String& Url, Single Alpha, const TRectF& FillRect);
  // An SVG transform list as a new matrix (the caller owns it); nil when the list
  // holds no function or the result is no usable matrix.
  static THtCustomMatrix* ParseTransformMatrix(const String& Text);
  // Finds the clipPath element FClipPathId names in the svg root.
  void ResolveClipPath();
  // Intersects the surface's clip with the clip path inside a saved state; false
  // (nothing saved) without one.
  bool BeginClip();
  void EndClip();
  // stroke-width in pixels when the element has a stroke, else 0.
  Single StrokeWidthPx();
  // The style an inherited paint property P comes from: the element's own,
  // unless neither it nor an ancestor up to the target of a use painting it
  // declares P; then the use's, as if the target were the use's child.
  TSVGElementStyle* PaintStyle(TCSSProperty P);
  // The computed opacity, through the uses painting the element: the target's
  // own ancestors give way to the use's.
  Single PaintOpacity();

  // Adds the outline in user units to Path (clip regions); nothing here.
  virtual void AddToPath(THtPath* Path) {}
  // The geometry's box in the element's user units before its own transform
  // (strokes left out); a container's is the union of its shown children's.
  // False when there is none.
  virtual bool UserBounds(TRectF& R);
  // R of the element's user units on the surface, as painting placed them.
  TRectF UserToClient(const TRectF& R);
  // R of the element's user units in its parent's: through its own transform
  // (a use's x and y included), as painting last built it.
  virtual TRectF ToParentUnits(const TRectF& R);

  // ---- Overrides ---------------------------------------------------------------------
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  TBaseElementStyleClass ElementStyleClass() override;
  void FindContainer() override;
  void ParseAttribute(const String& Param, const String& Value) override;
  bool IsReplacedElement() override { return true; }
  void GetTransformOrigin(Single& OX, Single& OY, Single CX, Single CY, TTransform& T) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  // Inside a picture display only hides (none): a shape styled "display:block"
  // or any other value paints as an inline one does.
  void DrawBlock(TFlow* Flow, const THtDrawInfo& DI) override;
  void RecalcStyle() override;
  void CalcBoxes(TFlow* AFlow) override;
  bool CalcLayout() override;
  // The children take the pointer whatever the extent of the element's flow.
  bool MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
  // The user bounds where painting put them; nothing for what is painted only
  // through references (defs, clip paths).
  TRectF GetBoundingClientRect() override;

 protected:
  // Paints the children that are shown, each with its own Draw.
  void DrawChildren(TFlow* Flow, const THtDrawInfo& DI);
  // Whether the record paints the element's layer.
  bool InLayer(const THtDrawInfo& DI) const;
  // Appends the element's own block to AFlow as an out-of-flow block.
  void AddOutOfFlowBlock(TFlow* AFlow);

 private:
  Int64 FClipPathHandle = 0;  // a weak reference: reads nil once the node is freed
  bool FClipApplied = false;
};

// The svg element: a replaced box in HTML layout that maps its viewBox onto its
// content box and paints and hit-tests its SVG children in user units.
class TSVGElement : public TElement {
  VM_CLASS(TSVGElement, TElement, THtNodeMeta)
 public:
  TSVGElement();
  ~TSVGElement() override;

  TRectF ViewBox;
  // Pixels per user unit, set by each sizing pass.
  double VXRatio = 1, VYRatio = 1;
  TPreserveAspectRatio PreserveAspect = paMeet;

  bool HasViewBox() const { return FHasViewBox; }
  bool Nested() const { return FNested; }
  // The intrinsic size in whole pixels; sets the ratios. Always answers True.
  bool CalcIntrinsicSize(Integer& W, Integer& H, bool& KeepAspect);
  // The centring offsets of the drawing inside the content box (0 without a
  // viewBox).
  void CentringOffsets(Single& OffX, Single& OffY) const;

  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  TBaseElementStyleClass ElementStyleClass() override;
  Single GetSurfaceLeft() override;
  Single GetSurfaceTop() override;
  void ParseAttribute(const String& Param, const String& Value) override;
  bool IsReplacedElement() override { return true; }
  void UpdateWidths() override;
  void CalcChildBoxes(TFlow* AFlow) override;
  void UntransformPoint(TPointF& P) override;
  void ContentToContainer(Single& X, Single& Y, Single& AX, Single& AY) override;
  bool GetIntrinsicSize(Single& Width, Single& Height) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  bool BoxInView(Single X, Single Y) override;
  Integer AbsolutePositionDelta() override { return 1; }
  bool CalcLayout() override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  bool MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
  void ApplyUserSize() override;
  // The outermost svg's box is hit in its container's coordinates (a nested
  // one's box is not hit); the children in user units.
  bool HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) override;
  // The outermost svg's border box (its own viewBox mapping is its content's);
  // a nested svg's is that of its content, as a group's.
  TRectF GetBoundingClientRect() override;

 private:
  // While set, UntransformPoint maps through the own transform only (the box).
  bool FBoxPoint = false;
  std::unique_ptr<THtCustomMatrix> FPointMatrix;
  bool FNested = false;
  bool FHasViewBox = false;
};

// ---- Shapes ------------------------------------------------------------------------

class TSVGRectElement : public TSVGBaseElement {
  VM_CLASS(TSVGRectElement, TSVGBaseElement, THtNodeMeta)
 public:
  Single FRx = 0, FRy = 0;
  bool FRxGiven = false, FRyGiven = false;  // a radius left out takes the other
  // The rectangle of the computed style in user units.
  TRectF GeometryRect();
  // The corner radii used on R: rx and ry as given, one left out taking the
  // other, each at most half the side.
  void CornerRadii(const TRectF& R, Single& RX, Single& RY) const;
  // R with the corner radii as a closed figure of Path.
  void AddOutline(THtPath* Path, const TRectF& R);

  void ParseAttribute(const String& Param, const String& Value) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  bool HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow* AFlow) override {}
  void AddToPath(THtPath* Path) override;
  bool UserBounds(TRectF& R) override;
};

class TSVGEllipseElement : public TSVGBaseElement {
  VM_CLASS(TSVGEllipseElement, TSVGBaseElement, THtNodeMeta)
 public:
  Single FRadiusX = 0, FRadiusY = 0;
  // Radii and OuterRect from the computed style.
  void UpdateGeometry();

  void ParseAttribute(const String& Param, const String& Value) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  bool HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow* AFlow) override;
  void AddToPath(THtPath* Path) override;
  bool UserBounds(TRectF& R) override;
};

class TSVGCircleElement : public TSVGEllipseElement {
  VM_CLASS(TSVGCircleElement, TSVGEllipseElement, THtNodeMeta)
 public:
  void ParseAttribute(const String& Param, const String& Value) override;
};

class TSVGLineElement : public TSVGBaseElement {
  VM_CLASS(TSVGLineElement, TSVGBaseElement, THtNodeMeta)
 public:
  // The segment of the computed style in user units.
  void Segment(Single& X1, Single& Y1, Single& X2, Single& Y2);

  void ParseAttribute(const String& Param, const String& Value) override;
  bool HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow* AFlow) override {}
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  bool UserBounds(TRectF& R) override;
};

// Whether (PX, PY) lies in the band of width Tol along the segment: in its
// bounding box grown to at least Tol each way, and, when that box is wide and
// tall, within Tol / 2 of the line itself.
bool PointNearSegment(Single X1, Single Y1, Single X2, Single Y2, Single PX, Single PY, Single Tol);

class TSVGPathElement : public TSVGBaseElement {
  VM_CLASS(TSVGPathElement, TSVGBaseElement, THtNodeMeta)
 public:
  ~TSVGPathElement() override;

  // The parsed outline (nil until built). The page's parse keeps only the
  // outline's box: a page of thousands of paths builds those painted or hit.
  std::unique_ptr<THtPath> BasePath;
  // BasePath, built from the attributes when it is not (nil without data).
  THtPath* Path();

  // Replaces BasePath by the parsed data; data after a bad command is dropped.
  void ParsePath(const String& APath);
  // Rebuilds BasePath from the attributes.
  virtual void BuildPath();

  void ParseAttributes(THtmlParser* HP) override;
  void ParseAttribute(const String& Param, const String& Value) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void ClearMatrices() override;
  bool HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow* AFlow) override {}
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void AddToPath(THtPath* Path) override;
  void StyleChanged(bool ForceRecalc) override;
  bool UserBounds(TRectF& R) override;

 protected:
  // Forgets the last hit-test answer.
  void ForgetHit() { FLastHitValid = false; }

 private:
  Single FLastHitX = 0, FLastHitY = 0;
  bool FLastHitResult = false;
  bool FLastHitValid = false;
  THtFillRule FBuiltFillRule = frNonZero;
  bool FAttributesParsed = false;
  bool FHasPath = false;  // the data gave an outline (built or not)
};

// polyline and polygon: the points as path data.
class TSVGPolyLineElement : public TSVGPathElement {
  VM_CLASS(TSVGPolyLineElement, TSVGPathElement, THtNodeMeta)
 public:
  void ParseAttribute(const String& Param, const String& Value) override;
  void BuildPath() override;
};

// ---- Containers and references -----------------------------------------------------------

class TSVGGElement : public TSVGBaseElement {
  VM_CLASS(TSVGGElement, TSVGBaseElement, THtNodeMeta)
 public:
  bool IsReplacedElement() override { return false; }
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  bool HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
};

// "a" inside SVG content: a plain group of its children.
class TSVGAElement : public TSVGBaseElement {
  VM_CLASS(TSVGAElement, TSVGBaseElement, THtNodeMeta)
};

// defs and the gradient tags: content painted only through references.
class TSVGDefsElement : public TSVGBaseElement {
  VM_CLASS(TSVGDefsElement, TSVGBaseElement, THtNodeMeta)
 public:
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override {}
  // What defs holds is painted only through the elements that name it; left
  // undrawn here, it takes no hits where it stands.
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override {}
  bool UserBounds(TRectF& R) override { return false; }
};

class TSVGClipPathElement : public TSVGBaseElement {
  VM_CLASS(TSVGClipPathElement, TSVGBaseElement, THtNodeMeta)
 public:
  void CalcBoxes(TFlow* AFlow) override {}
  bool UserBounds(TRectF& R) override { return false; }
  // Its shapes only outline the clip of the elements that name it: wherever it
  // stands, it paints nothing and takes no hits.
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override {}
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override {}
};

class TSVGUseElement : public TSVGBaseElement {
  VM_CLASS(TSVGUseElement, TSVGBaseElement, THtNodeMeta)
 public:
  // The element the use names, when it may be painted here.
  TSVGBaseElement* Target();
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  // The use is hit where its target paints through it.
  bool HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) override;
  // The target's bounds in the target's parent's units; x and y are the use's
  // own transform's.
  bool UserBounds(TRectF& R) override;
  TRectF ToParentUnits(const TRectF& R) override;
  // Starts the count of targets an outermost svg may paint through uses.
  static void ResetBudget();
  // The uses painting or hit-testing their targets now, innermost last.
  struct TActive {
    TSVGUseElement* Use;
    TSVGBaseElement* Target;
  };
  static const std::vector<TActive>& ActiveUses();
};

// The first element in the subtree below Root (Root excluded), in depth-first
// order, whose "id" is Id and, when Tag is given, whose tag is Tag.
TElement* FindSVGElementById(TElement* Root, const String& Id, const String& Tag = String());

// Adds the SVG presentation properties to the CSS property table and the SVG tags
// to the element class registry. Needs the CSS engine; safe to call again.
void InitializeSVG();

// ---- Text, images and foreign content --------------------------------------------------

// text and tspan. The text nodes inside make line blocks in the text's own flow
// (tspans add theirs to it); the text then moves the blocks to their SVG
// places: the first baseline at y, the anchor, the x, y, dx and dy of tspans.
class TSVGTextElement : public TSVGBaseElement {
  VM_CLASS(TSVGTextElement, TSVGBaseElement, THtNodeMeta)
 public:
  // The text has been laid out; later box passes keep its positions until its
  // text or the style of it or of a tspan inside changes.
  bool FLaid = false;

  // The tag "text" (a tspan answers false).
  bool IsTextRoot() const;
  // Clears FLaid here and on every text or tspan above, so the next box pass
  // lays the enclosing text out again.
  void ForgetLayout();

  void SetInnerText(const String& Value) override;
  void ParseAttribute(const String& Param, const String& Value) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void StyleChanged(bool ForceRecalc) override;
  bool HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow* AFlow) override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  bool UserBounds(TRectF& R) override;

 private:
  // Moves the blocks of the own flow to their SVG places and sets OuterRect.
  void PlaceBlocks();
  // What of the style the layout depends on, as of the last layout.
  std::vector<Single> FLaidKey;
  std::vector<Single> LayoutKey();
};

class THtImage;

// image: a picture of the document's image store at x and y, sized by width and
// height with the picture's ratio filling in the side left out.
class TSVGImageElement : public TSVGBaseElement {
  VM_CLASS(TSVGImageElement, TSVGBaseElement, THtNodeMeta)
 public:
  String Url;
  THtImage* HI = nullptr;  // the document's image store holds it

  // HI from the document for Url; a URL that gives no picture is forgotten.
  void FetchImage();
  // ContentWidth and ContentHeight from the picture and the CSS width and height.
  void UpdateImageSize();
  // Paints the picture at the top-left corner of R.
  virtual void DrawImage(const TRectF& R);

  void ParseAttribute(const String& Param, const String& Value) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void ClearMatrices() override;
  bool HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow* AFlow) override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  bool UserBounds(TRectF& R) override;

 private:
  // OuterRect from x, y and the content size.
  void UpdateOuterRect();
};

// foreignObject: HTML content as an absolutely positioned block in the svg
// root's flow, painted in the root's user space.
class TSVGForeignObject : public TElement {
  VM_CLASS(TSVGForeignObject, TElement, THtNodeMeta)
 public:
  void FindContainer() override;
  void ParseAttribute(const String& Param, const String& Value) override;
  void GetTransformOrigin(Single& OX, Single& OY, Single CX, Single CY, TTransform& T) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
};

// Sets the CSS property of an SVG presentation attribute (fill, font-weight,
// font-family, text-anchor, ...) on E; false for any other attribute.
bool ApplySVGPresentationAttribute(TStyledHTMLNode& E, const String& Param, const String& Value);

// The transform origin of an SVG element whose outer rectangle is Outer:
// keywords of that rectangle, lengths in user units, percentages of its size
// rounded to whole pixels.
void SVGTransformOrigin(const TRectF& Outer, Single& OX, Single& OY, TTransform& T);
