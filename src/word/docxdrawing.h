// The drawings of WordprocessingML documents: DrawingML shapes and pictures, the
// inline and floating anchors around them, bookmarks, and the VML shapes of older
// documents and of the fallback branches of alternate content.
#pragma once

#include <vector>

#include "draw/matrix.h"
#include "shapes/shapeanchors.h"
#include "word/docxnode.h"

// The outline of a shape or picture.
struct THtStroke {
  Single Width = 0;
  // 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot, 5 none.
  Byte Style = 0;
  String Color;
  std::vector<Single> Dashes;

  bool IsEmpty() const { return Style == 5 || Color.empty() || Width == 0; }
  // "solid #000000 1.3px"; empty for an empty stroke.
  String CSSBorder() const;
  // ` stroke-width="W" stroke="C"` and the dash array; empty for an empty stroke.
  String SVGAttributes() const;
};

// Scoped so that their two-letter prefixes do not meet other enumerations'
// members (vaTop of the vertical alignment).
#define VM_DOCX_SCOPED_ENUM(Name, ...)                                     \
  enum class Name : uint8_t { __VA_ARGS__ };                                \
  inline const TEnumNames& EnumNamesOf(Name*) { VM_ENUM_NAMES_BODY_(Name, __VA_ARGS__) }
VM_DOCX_SCOPED_ENUM(TShapeHPositionAnchor, haCharacter, haColumn, haInsideMargin, haLeftMargin, haMargin,
                    haOutsizeMargin, haPage, haRightMargin)
VM_DOCX_SCOPED_ENUM(TDOCXPositionAlign, paCenter, paInside, paLeft, paOutside, paRight, paBottom, paTop)
#undef VM_DOCX_SCOPED_ENUM

// 0 none, 1 text on the left only, 2 on the right only, 3 both sides, 4 top and bottom.
using TDOCXWrapMode = Byte;

class TDOCXPicNode;

// w:drawing: the inline or anchored box around the drawing's content.
class TDOCXDrawingNode : public TDOCXNode {
  VM_CLASS(TDOCXDrawingNode, TDOCXNode)
 public:
  bool Floating() const { return !IsInline(); }
  bool IsInline() const { return NodebyName(u"wp:inline") != nullptr; }
  TShapeHPositionAnchor HPositionAnchor() const;
  TShapeVPositionAnchor VPositionAnchor() const;
  TDOCXPositionAlign HPositionAlign() const;
  bool FixedHorizontalPosition() const;
  bool FixedVerticalPosition() const;
  bool FloatLeft() const;
  bool FloatRight();
  bool FloatBottom() const;
  // 0 none, 1 left, 2 right, 3 bottom.
  Byte FloatKind();
  TDOCXWrapMode WrapMode() const;
  // Distances and effect extents, pixels.
  TRectF MarginRect() const;
  // The box in pixels.
  TRectF ShapeRect();
  void AsHTML(TFastString& Out) override;
  // Builds a picture named AName of the bytes Data at Rect (pixels) in this
  // drawing, with its part, content type and relationship.
  TDOCXPicNode* AddPicture(const String& AName, const TBytes& Data, const TRectF& Rect);

 private:
  THtXMLNode* PositionH() const;
  THtXMLNode* PositionV() const;
};

// mc:AlternateContent: the DrawingML choice, else the VML fallback.
class TDOCXAlternateNode : public TDOCXNode {
  VM_CLASS(TDOCXAlternateNode, TDOCXNode)
 public:
  THtXMLNode* Choice() const { return NodebyName(u"mc:Choice"); }
  THtXMLNode* Fallback() const { return NodebyName(u"mc:Fallback"); }
  // The branch written: the choice of a Word shape or group, else the fallback when
  // there is one; none for the alternate's own children.
  THtXMLNode* Branch() const;
  void AsHTML(TFastString& Out) override;
};

// wps:wsp: a DrawingML shape as one positioned box.
class TDOCXWordShapeNode : public TDOCXNode {
  VM_CLASS(TDOCXWordShapeNode, TDOCXNode)
 public:
  // The prefix of the shape's own property elements.
  virtual String GetPrefix() { return u"wps:"; }

  TRectF ShapeRect();
  THtStroke BorderStyle();
  THtXMLNode* CustomGeometry() { return Own(u"spPr/a:custGeom"); }
  String PresetGeometry();
  bool FlipHorizontal();
  bool FlipVertical();
  // Whole degrees.
  Integer Rotation();
  String GradientFill();
  String SolidFill();
  THtXMLNode* ImageFill() { return Own(u"spPr/a:blipFill/a:blip"); }
  bool InGroup() const;
  TRectF PaddingRect();
  // 1 top to bottom, 2 bottom to top, 0 horizontal.
  Integer TextDirection() const;
  Integer TextRotation() const;
  void AsHTML(TFastString& Out) override;
  // The picture of an a:blip in a Width x Height box (0: the document's size).
  String PictureHTML(THtXMLNode* Blip, Integer Width, Integer Height, const String& Style);

 protected:
  THtXMLNode* Own(StringView Path) { return NodebyName(GetPrefix() + String(Path)); }
  // The Index-th entry (from 1) of a theme list under a:fmtScheme; nil when none.
  THtXMLNode* ThemeStyleEntry(StringView List, THtXMLNode* Ref);
};

// pic:pic.
class TDOCXPicNode : public TDOCXWordShapeNode {
  VM_CLASS(TDOCXPicNode, TDOCXWordShapeNode)
 public:
  String GetPrefix() override { return u"pic:"; }
  void AsHTML(TFastString& Out) override;
  // The crop in percent: left, top, right, bottom.
  TRectF SourceRect() const;
  String BlipId() const;
};

// w:bookmarkStart.
class TDOCXBookmarkNode : public TDOCXNode {
  VM_CLASS(TDOCXBookmarkNode, TDOCXNode)
 public:
  void AsHTML(TFastString& Out) override;
  // The text of the bookmarked range.
  String Text() const;
  String BookmarkId() const { return Attr(u"w:id"); }
  String BookmarkName() const { return Attr(u"w:name"); }
};

// VML elements: each an absolutely positioned box whose CSS is its own style,
// completed by the group coordinates, centring, fill, stroke and rotation.
class TDOCXVMLNode : public TDOCXNode {
  VM_CLASS(TDOCXVMLNode, TDOCXNode)
 public:
  TDOCXVMLNode() { Matrix.Reset(); }
  TCSSStyleSet Style;
  THtMatrixData Matrix;

  TShapeVPositionAnchor VerticalAnchor() const;
  TShapeHPositionAnchor HorizontalAnchor() const;
  void PrepareStyle();

 protected:
  // `<div style="` + Lead + the style + `">`, the children, "</div>".
  void WriteBox(TFastString& Out, StringView Lead);
};

#define VM_DOCX_VML_NODE(Name, Base)        \
  class Name : public Base {                \
    VM_CLASS(Name, Base)                    \
   public:                                  \
    void AsHTML(TFastString& Out) override; \
  };
VM_DOCX_VML_NODE(TDOCXVGroupNode, TDOCXVMLNode)
VM_DOCX_VML_NODE(TDOCXRectNode, TDOCXVMLNode)
VM_DOCX_VML_NODE(TDOCXRoundRectNode, TDOCXRectNode)
VM_DOCX_VML_NODE(TDOCXLineNode, TDOCXVMLNode)
VM_DOCX_VML_NODE(TDOCXVShapeNode, TDOCXVMLNode)
VM_DOCX_VML_NODE(TDOCXVTextPath, TDOCXVMLNode)
VM_DOCX_VML_NODE(TDOCXPictNode, TDOCXVMLNode)
VM_DOCX_VML_NODE(TDOCXVImageNode, TDOCXNode)
#undef VM_DOCX_VML_NODE

// The media type of picture bytes by their signature, for data URLs.
String DOCXPictureMimeType(const TBytes& Bytes);

// "32768f" is 0.5; other text a decimal number. EConvertError for text that is
// neither.
Double VMLFraction(const String& Text);
// Pixels of "72pt" or of a bare number; EConvertError for text that is neither.
Double VMLLength(const String& Text);
