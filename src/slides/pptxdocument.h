// Presentations in the PresentationML package format: the document with its
// masters, layouts and slides, each part's shape tree with placeholder links, and
// each slide written as one positioned block of backgrounds and shapes.
#pragma once

#include <memory>
#include <vector>

#include "convert/oodocument.h"
#include "shapes/msoshape.h"

class TPPTXDocument;
class TPPTXSlide;

// A shape of a slide, layout, master or diagram drawing.
class TPPTXShape : public TMSOShape {
  VM_CLASS(TPPTXShape, TMSOShape)
 public:
  explicit TPPTXShape(TPPTXSlide* AOwner);

  String PlaceholderType;
  String PlaceholderIdx;
  bool IsPlaceholder = false;  // carries p:ph, with or without a type

  TPPTXSlide* Slide() const;
  String GetPrefix() override;
  String PictureToHTML(THtXMLNode* Blip, THtXMLNode* Rels, Integer Width, Integer Height,
                       const String& Style) override;
  String ColorToCSS(THtXMLNode* ANode, const String& PlaceholderColor, bool SVGGradient) override;
  TOODocument* GetDocument() override;
  // Inherited text: presentation default, master text styles, placeholder list
  // styles, font reference.
  void GetDefaultTextStyle(TCSSStyleSet& Style) override;
  String ParagraphToHTML(THtXMLNode* Paragraph, Integer Number, const TCSSStyleSet* BaseStyle) override;
  void ApplyFontRefColor(TCSSStyleSet& Style, THtXMLNode* FontRef);
  // A group as a positioned block of its members placed through its child space.
  String GroupToHTML(Integer Depth = 0);
  // A p:graphicFrame: a table, a diagram, a chart or an embedded object's
  // picture; empty for any other graphic data.
  String GraphicFrameToHTML();
  // The diagram drawing part Target (a part name from the package root) in a
  // block at Left, Top of Width x Height pixels.
  String DiagramToHTML(const String& Target, Integer Left, Integer Top, Integer Width, Integer Height) override;
  // Falls back to the placeholder, reporting the relationships of its part.
  THtXMLNode* FindShapeNode(const String& Path, THtXMLNode*& Rels) override;
};

// One part of the slide hierarchy: a slide, layout or master.
class TPPTXSlide : public TOfficeObject {
  VM_CLASS(TPPTXSlide, TOfficeObject)
 public:
  TPPTXSlide(TPPTXDocument* ADocument, const String& APrefix);
  ~TPPTXSlide() override;

  std::vector<std::unique_ptr<TPPTXShape>> Shapes;
  String Prefix;
  std::unique_ptr<THtXMLNode> Root;
  std::unique_ptr<TOORelations> Rels;
  String PartName;
  Integer Index = 0;
  TPPTXSlide* Parent = nullptr;
  TPPTXDocument* Document = nullptr;
  // Above 0 for the temporary part of a diagram drawing, by its nesting.
  Integer DiagramDepth = 0;
  // A presentation may list one slide part again: the later listing is read
  // from the first (this), and has no tree or shapes of its own.
  TPPTXSlide* Shows = nullptr;

  bool GetImagesEnabled() override;
  String GetHTML() override;
  THtOfficeDocument* GetDocument() override;

  void BuildShapes();
  TPPTXShape* FindPlaceholder(const String& Type, const String& Idx);
  TPPTXSlide* RootMaster();
  TPPTXShape* GetShape(Integer AIndex) const { return Shapes.at(size_t(AIndex)).get(); }
  Integer ShapeCount() const { return Integer(Shapes.size()); }
  THtXMLNode* PartNode(StringView Path) const { return Root ? Root->NodebyName(Path) : nullptr; }
  bool FindRelation(const String& TypeText, THtXMLNode*& Rel) const;
  String BackgroundToHTML();
  // The opening of the slide's block: its size and the id its position gives.
  String BlockHead() const;
  // A slide-number field on the slide, its layout or its master: the slide's
  // HTML then depends on its position.
  bool ShowsSlideNumber() const;
  String GetTitle();
  // The title or body text style of every part up the chain, master first.
  void ApplyTextStyles(TCSSStyleSet& Style, const String& Type, TMSOShape* Shape);

  // Colours and pictures of the part's shapes and backgrounds.
  String ResolveColor(THtXMLNode* ANode, const String& PlaceholderColor, bool SVGGradient, bool SkipStyleRefs);
  String PictureToHTML(THtXMLNode* Blip, THtXMLNode* ARels, Integer AWidth, Integer AHeight, const String& Style);
  String GradientToCSS(THtXMLNode* GradFill, const String& PlaceholderColor);

 private:
  void LinkShape(TPPTXShape* Shape, THtXMLNode* C, Integer Depth);
};

class TPPTXDocument : public TOODocument {
  VM_CLASS(TPPTXDocument, TOODocument)
 public:
  TPPTXDocument();
  ~TPPTXDocument() override;

  std::vector<std::unique_ptr<TPPTXSlide>> Slides;
  std::vector<std::unique_ptr<TPPTXSlide>> Masters;
  std::vector<std::unique_ptr<TPPTXSlide>> Layouts;
  Integer SlideWidth = 0;
  Integer SlideHeight = 0;
  // The number of the slide being written (from 1; 0 outside a slide): its
  // slide-number fields show it, in the master's and layout's shapes too.
  Integer ShownSlideNumber = 0;

  void Parse() override;
  String GetHTML() override;
  String GetCSS() override;
  Integer GetPartCount() override { return GetSlideCount(); }
  TOfficeObject* GetPart(Integer AIndex) override { return GetSlide(AIndex); }
  TBytes GetResource(const String& Id) override;

  Integer GetSlideCount() const { return Integer(Slides.size()); }
  TPPTXSlide* GetSlide(Integer AIndex) const { return Slides.at(size_t(AIndex)).get(); }
  // The table styles part's root.
  THtXMLNode* TableStyles() const { return FSecondPart.get(); }
  THtXMLNode* ThemeRels() const { return FThemeRels.get(); }

  TPPTXSlide* LoadSlidePart(std::vector<std::unique_ptr<TPPTXSlide>>& List, THtXMLNode* Rel, const String& Folder);
  static TPPTXSlide* FindByPartName(const std::vector<std::unique_ptr<TPPTXSlide>>& List, const String& Name);
};

// An a:tbl of a graphic frame as a positioned HTML table (pixels), styled from
// the presentation's table styles; Shape writes the cells' paragraphs.
String TableToHTML(TPPTXShape* Shape, THtXMLNode* Table, Integer Left, Integer Top, Integer Width, Integer Height);

using TPPTXConverter = THtOfficeConverter<TPPTXDocument>;
