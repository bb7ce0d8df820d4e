// One binary drawing shape (a shape container of a presentation slide or a word
// document): identity, flags, properties, anchors, text, its place in a group
// tree, and the questions the renderer and the readers ask of it.
#pragma once

#include <array>
#include <vector>

#include "convert/officedocument.h"
#include "convert/officetext.h"
#include "core/lists.h"
#include "shapes/officeart.h"
#include "shapes/shapeanchors.h"

class TInnerTextWriter;
class TOfficeArtShapes;

struct TOfficeArtMasterTextRun {
  Integer Count = 0;
  SmallInt IndentLevel = 0;
};

class TOfficeArtShape : public TObject {
  VM_CLASS(TOfficeArtShape, TObject)
 public:
  TOfficeArtShape(TOfficeObject* AOwner, bool ADefaultOutline);
  ~TOfficeArtShape() override;

  Integer GroupEnd = 0;
  Integer ShapeId = 0;
  Integer ShapeFlags = 0;
  Integer ShapeType = 0;
  TOfficeArtProperties Properties;
  TRect ClientAnchor{};
  Integer GroupRect[4] = {};
  Integer ChildAnchor[4] = {};
  Byte TextType = 0;
  Integer OutlineTextIndex = 0;
  String Text;
  TOfficeTextRuns ParagraphRuns, CharacterRuns;
  TOfficeArtShapes* Children = nullptr;  // owned
  TOfficeArtShape* Parent = nullptr;
  TOfficeObject* Owner = nullptr;
  bool DefaultOutline = false;
  TOfficeArtShape* MasterShape = nullptr;
  std::vector<TOfficeArtMasterTextRun> MasterTextRuns;
  // Places in Text (from 0) of slide-number fields, each a "*" standing in for
  // the number.
  std::vector<Integer> SlideNumberFields;
  // The placeholder kind that a text of one field alone stands for, as a master's
  // footer areas are written without placeholder atoms: 7 date, 8 slide number,
  // 9 footer, 10 header; 0 for any other text.
  Byte FieldKind = 0;
  TCSSStyleSet ParagraphDefaultStyle, CharacterDefaultStyle;
  Integer ObjectId = 0;
  // The placeholder kind of a presentation shape's placeholder atom (0: none).
  Byte PlaceholderType = 0;
  // Read for text alone: paragraph runs are read without their styles.
  bool TextOnly = false;

  void LoadFromStream(TStream* AStream, Integer AEndPosition);
  void LoadTextById(Integer AId);
  void ReadClientTextbox(TStream* AStream, Integer ALength);
  // The paragraph and the character runs of a style atom, read up to AEndPosition.
  void ReadParagraphRuns(TStream* AStream, Int64 AEndPosition, Integer ATextLength);
  void ReadCharacterRuns(TStream* AStream, Int64 AEndPosition, Integer ATextLength);
  void AddParagraphRun(Integer AStart, Integer ALength, const TCSSStyleSet& AStyle, const String& ABulletText,
                       Integer ALevel);
  void AddCharacterRun(Integer AStart, Integer ALength, const TCSSStyleSet* AStyle, Integer AColor, Integer AFont);
  // Shows ANumber in each slide-number field: the runs over a field stretch with
  // it, those after it move.
  void ShowSlideNumber(const String& ANumber);
  TRectF GetRect() const;
  // Left, top, right, bottom in pixels.
  std::array<Integer, 4> GetTextInsets(const TRect& ABox, const Integer (&AGeometry)[4]) const;
  SmallInt GetIndentLevel(Integer APosition) const;
  Cardinal ResolveColor(Cardinal AReference, TOfficeObject* AOwner) const;
  Cardinal ResolvePropertyColor(TOfficeObject* AOwner, Word AId, Word AFallbackId) const;
  TShapeVPositionAnchor GetVPositionAnchor() const;
  bool IsBackground() const { return ShapeFlags & 0x400; }
  bool IsHidden() const { return OfficeArtFlagSet(Properties, OfficeArtFlag::Hidden); }
  bool IsUserDrawn() const { return OfficeArtFlagSet(Properties, OfficeArtFlag::UserDrawn); }
  bool IsGroup() const { return ShapeFlags & 0x1; }
  bool IsFlippedH() const { return ShapeFlags & 0x40; }
  bool IsFlippedV() const { return ShapeFlags & 0x80; }
  Integer GetMasterShapeId() const;

  // The shape as a positioned block (empty when it shows nothing). ARect places
  // a shape without an anchor of its own.
  String AsHTML(TOfficeObject* AOwner, const String& AExtraStyle, const TRect* ARect = nullptr);
  // What the shape's HTML holds as text, told as its elements and text.
  void AsInnerText(TOfficeObject* AOwner, TInnerTextWriter& AOut);
  // The preset geometry of a shape type; empty for types drawn otherwise.
  static String PresetName(Integer AShapeType);
  // The preset's guides for the binary adjust values (AValues[i] is adjust i + 1,
  // AHas[i] whether the shape sets it) of a AWidth x AHeight shape. Binary shapes
  // measure adjusts in their own 21600-unit geometry; the presets whose guides
  // mean something else get them converted, the others take them as they stand.
  static std::vector<std::pair<String, Double>> PresetAdjusts(const String& AName, const Integer (&AValues)[8],
                                                              const bool (&AHas)[8], Integer AWidth, Integer AHeight);
  // The preset as SVG, empty when the library lacks it; ABox becomes the
  // preset's text rectangle.
  String PresetSVG(const String& AName, const String& AFill, const String& ALine, TRect& ABox, Byte ADashKind);
  // The custom path of the vertices property scaled from AGeometry to ABox.
  String CustomGeometrySVG(const TBytes& AVertices, const TRect& ABox, const Integer (&AGeometry)[4],
                           const String& AFill, const String& ALine, const TOfficeArtPicture* AFillPicture);
  // The shade colours as a CSS gradient; empty when there are none.
  String ShadeColorsGradient() const;

 private:
  String AsHTMLDepth(TOfficeObject* AOwner, const String& AExtraStyle, const TRect* ARect, int ADepth,
                     TInnerTextWriter* AText);
  Cardinal ResolveColorDepth(Cardinal AReference, TOfficeObject* AOwner, std::vector<Word>& AResolving) const;
  Cardinal ResolvePropertyDepth(TOfficeObject* AOwner, Word AId, Word AFallbackId,
                                std::vector<Word>& AResolving) const;
};

// Text of a shape as HTML: line breaks at carriage returns and vertical tabs.
String ShapeTextToHTML(const String& AText);
// The CSS declarations of a character run, not yet escaped for an attribute.
String TextRunStyle(const TOfficeTextRun& ARun, TOfficeObject* AOwner);

class TOfficeArtShapes : public THtObjectList {
  VM_CLASS(TOfficeArtShapes, THtObjectList)
 public:
  TOfficeArtShapes() : THtObjectList(true) {}
  TOfficeArtShape* Shapes(Integer AIndex) const { return static_cast<TOfficeArtShape*>(Items(AIndex)); }
  // This list, then the children of its shapes one level down.
  TOfficeArtShape* ShapeByID(Integer AId) const;
  // Depth first over every level.
  TOfficeArtShape* FindShapeByID(Integer AId) const;
};
