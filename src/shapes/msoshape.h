// The DrawingML shape model shared by presentation and spreadsheet drawings: one
// shape element of a part's tree written as an absolutely positioned HTML block
// with its transform, fill, outline, shadow, geometry (a CSS box, a line or an SVG
// picture of the geometry evaluator), text body and picture. Subclasses decide
// element prefixes, colours, pictures and where inherited properties come from.
// Also the shared fill, gradient, crop and shadow writers and the text-body writers.
#pragma once

#include <functional>
#include <memory>

#include "core/faststring.h"
#include "core/lists.h"
#include "core/xmlnode.h"
#include "css/stylesets.h"
#include "draw/matrix.h"

class TOODocument;

class TMSOShape : public TObject {
  VM_CLASS(TMSOShape, TObject)
 public:
  TMSOShape();
  ~TMSOShape() override;

  // The members of a group, owned; nil until the first AddChild.
  std::unique_ptr<THtObjectList> Children;
  // A group's child space and own box, EMU; set when the group is written.
  TRect ChildRect{};
  TRect GroupRect{};
  TMSOShape* Parent = nullptr;
  THtXMLNode* Node = nullptr;
  TMSOShape* Placeholder = nullptr;
  TObject* Owner = nullptr;

  // ---- What each document family decides ----
  // The prefix of the shape's own element names ("p:", "dsp:", "xdr:").
  virtual String GetPrefix() = 0;
  virtual String ParagraphToHTML(THtXMLNode* Paragraph, Integer Number, const TCSSStyleSet* BaseStyle);
  // The picture of an a:blip; Width and Height 0 when not given.
  virtual String PictureToHTML(THtXMLNode* Blip, THtXMLNode* Rels, Integer Width, Integer Height,
                               const String& Style) = 0;
  virtual void GetDefaultTextStyle(TCSSStyleSet& Style) {}
  virtual String DiagramToHTML(const String& Target, Integer Left, Integer Top, Integer Width, Integer Height) {
    return String();
  }
  // The CSS colour of a colour-bearing element; PlaceholderColor stands for
  // "phClr"; SVGGradient asks for SVG where a style reference leads to a gradient.
  virtual String ColorToCSS(THtXMLNode* ANode, const String& PlaceholderColor, bool SVGGradient) = 0;
  virtual TOODocument* GetDocument() = 0;
  // The node at Path under the shape, and the relationships that resolve its ids
  // (left as they are by the base, which looks under Node only).
  virtual THtXMLNode* FindShapeNode(const String& Path, THtXMLNode*& Rels);

  THtXMLNode* FindOwnNode(const String& Path) const;
  void AddChild(TMSOShape* Shape);
  TMSOShape* GetChild(Integer Index) const;
  Integer ChildCount() const;
  bool HasCustomGeometry() const;
  bool IsUserDrawn() const;

  // The box of an a:xfrm in pixels, relative to the box of the group holding it.
  TRectF ReadTransform(THtXMLNode* Xfrm);
  // R (EMU) from the parent group's child space to its box's coordinates.
  void GroupTransformRect(TRectF& R);
  void GetOutline(String& StrokeColor, String& StrokeWidthText, Single& StrokeWidth, Byte& Dash);
  // With Absolute the block is moved to (X, Y), otherwise shifted by it.
  String AsHTML(bool TextOn, bool Absolute, Single X, Single Y);
  String GetPlainText();
  // The source of a picture that can fill a drawn outline as a pattern (one
  // element with a source); empty otherwise.
  String PicturePattern(THtXMLNode* Blip);

  // ---- Fills and effects ----
  String FillColor(THtXMLNode* Fill, bool SVGMode);
  String GradientToSVG(THtXMLNode* GradFill);
  String GradientToCSS(THtXMLNode* GradFill, const String& PlaceholderColor);
  String ShadowToCSS(THtXMLNode* Shadow);
  // The number that makes this shape's gradient ids unique among live shapes.
  Integer Number() const { return FNumber; }

  // ---- Text bodies ----
  String TextBodyToHTML(TRectF Box);
  void BodyPropertiesToCSS(TCSSStyleSet& Style, THtXMLNode* BodyPr);
  void ParagraphPropertiesToCSS(TCSSStyleSet& Style, THtXMLNode* PPr);
  void RunPropertiesToCSS(TCSSStyleSet& Style, THtXMLNode* RPr);

 protected:
  // The shape writer's state that the text-body writer reads.
  bool FTextOn = false;
  THtMatrixData FMatrix{};
  // The relationships reported by the latest FindShapeNode.
  THtXMLNode* FRels = nullptr;
  THtXMLNode* ShapeNode(const String& Path) { return FindShapeNode(Path, FRels); }

 private:
  Integer FNumber;
};

// V rounded to an integer, halves to even; NaN gives 0 and values beyond 32 bits
// the nearest bound (document values may be anything).
Integer RoundPixels(Double V);
// The CSS angle (0 up, 90 right) of a gradient's a:lin.
Integer GetGradientAngle(THtXMLNode* GradFill);
// The crop percentages of a blip fill's a:srcRect; false (Crop untouched) without one.
bool GetSourceRect(THtXMLNode* BlipFill, TRectF& Crop);
// A picture fill in a Width x Height box (0 when not given): an img, inside a
// clipping box when the blip's fill crops it. Source adds the end of the img's
// style and its source attribute.
String CroppedPictureHTML(THtXMLNode* Blip, Integer Width, Integer Height,
                          const std::function<void(TFastString&)>& Source);
// The gradient writers behind the shape's and the slide's members: Id names the
// SVG element, StopColor gives each a:gs stop's colour.
using TGradientStopColor = std::function<String(THtXMLNode* Stop)>;
String GradientToSVGText(THtXMLNode* GradFill, const String& Id, const TGradientStopColor& StopColor);
String GradientToCSSText(THtXMLNode* GradFill, const TGradientStopColor& StopColor);
// A font name as a CSS string: quotes and backslashes escaped, line breaks as
// escapes, so a name cannot end the declaration or the attribute around it.
String CSSFontString(const String& Name);
// A style set as the text of a style attribute.
String ShapeStyleAttr(const TCSSStyleSet& S);
// One run (a:r, a:fld or a:endParaRPr) as a span, sup or sub; FontSize gets its
// font-size (possibly empty).
String RunToHTML(TMSOShape* Shape, THtXMLNode* Run, const TCSSStyleSet* StartStyle, const TCSSStyleSet* MergeStyle,
                 String& FontSize, const String* Text = nullptr);
