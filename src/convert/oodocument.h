// The base of the readers whose documents are zip packages of XML parts, the
// relationships part's node class, and the DrawingML theme lookups (colour slots,
// colour modifiers, theme fonts) with their HLS conversions.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include "convert/officedocument.h"
#include "core/xmlnode.h"

class TZipFile;

// What a package may inflate to, checked against each part's declared size
// before it is read (a zip bomb's part would take gigabytes once inflated and
// parsed): a part past kOOMaxPartSize, or past kOORatioFrom at more than
// kOOMaxRatio times its packed size (only long runs of one byte pack so
// tightly), and the read that takes the whole package past kOOMaxPackageSize,
// raise the zip reader's "too large" error. Deflate packs at most about 1,030:1,
// so the ratio only catches the extreme; a part read whole is bounded by what a
// converter can use: read as text it takes two bytes a character, the memory of
// the whole output budget once it holds kOfficeOutputBudget bytes. A part read
// as a stream (a spreadsheet's sheet, which its cell and memory budgets bound)
// may hold up to kOOMaxStreamedPartSize.
inline constexpr Int64 kOOMaxPartSize = kOfficeOutputBudget;
inline constexpr Int64 kOOMaxStreamedPartSize = Int64(256) << 20;
inline constexpr Int64 kOOMaxRatio = 1000;
inline constexpr Int64 kOORatioFrom = Int64(4) << 20;
inline constexpr Int64 kOOMaxPackageSize = Int64(1) << 30;

// How a family resolves scheme colours and style-reference gradients beyond the
// theme: a part's colour map (Scheme gives "" to fall back to the theme) and the
// gradient a fill reference leads to (Gradient gets the entry and the "phClr").
struct TOOColorContext {
  std::function<String(const String& Name)> Scheme;
  std::function<String(THtXMLNode* GradFill, const String& PlaceholderColor)> Gradient;
};

// The root element of a relationships part (".rels"): "Relationship" children
// with "Id", "Type" and "Target".
class TOORelations : public THtXMLNode {
  VM_CLASS(TOORelations, THtXMLNode)
 public:
  // Folder of the part the relationships belong to ("word/"; the trailing "/" may
  // be missing).
  String BaseFolder;

  THtXMLNode* AddRelation(const String& AType, const String& ATarget, const String& AId);
  // "rId" and the first number from 1 up that no child uses.
  String GenRelID();
  // A target as written in the part to a name from the package root.
  String RelativetoAbsolute(const String& RelativePath);
  String AbsolutetoRelative(const String& AbsolutePath);
  // The part name of a relationship id; empty when there is none.
  String GetFileName(const String& RelID);
  // The first child with this Id, or nil. Indexed: a document with thousands of
  // links looks up each one.
  THtXMLNode* FindRelation(const String& Id);

 private:
  std::unordered_map<String, Integer> FIndex;
  Integer FIndexedCount = -1;
};

// The relationship Id names in a relationships part, indexed when the part is
// one (TOORelations), else by a walk over its children.
THtXMLNode* FindRelationById(THtXMLNode* Rels, const String& Id);

class TOODocument : public THtOfficeDocument {
  VM_CLASS(TOODocument, THtOfficeDocument)
 public:
  TOODocument();
  ~TOODocument() override;

  // Opens FSource as a zip package, or else as an encrypted package.
  void Parse() override;
  // A new tree of the part Name (letter case ignored), of NodeClass (THtXMLNode
  // when nil) with the tag object; "<dummy/>" when the package lacks the part.
  virtual std::unique_ptr<THtXMLNode> LoadXMLPart(const String& Name, THtNodeClass NodeClass = nullptr,
                                                  TObject* TagObject = nullptr);
  // The same for the entry at Index of the package.
  std::unique_ptr<THtXMLNode> ReadPart(Integer Index, THtNodeClass NodeClass = nullptr, TObject* TagObject = nullptr);
  TZipFile* Zip() const { return FZip.get(); }
  // The preview picture (GetOLEPreview) of the embedded object stored as part
  // Name; the zip reader's error when there is no such part.
  String GetPartOLEPreview(const String& Name, Integer Width, Integer Height, const String& Style);

  // ---- Theme lookups on FThemePart ----
  // A colour slot by the spreadsheet's theme index ("#000000" when there is none).
  String GetThemeColor(Integer Index);
  // The slot "a:" + Name ("#000000" when there is none).
  String GetSchemeColor(const String& Name);
  // The colour of a DrawingML colour-bearing element with its modifiers; empty
  // when it holds none. PlaceholderColor stands for "phClr".
  String ResolveColor(THtXMLNode* Node, const String& PlaceholderColor, bool SkipStyleRefs,
                      const TOOColorContext* Context = nullptr);
  // The typeface of "+mn-lt", "minorHAnsi", "+mj-lt" or "majorHAnsi"; Name itself
  // otherwise.
  String GetThemeFont(const String& Name);
  // The theme part's root and the main part's root (nil before they are read).
  THtXMLNode* ThemePart() const { return FThemePart.get(); }
  THtXMLNode* MainPart() const { return FMainPart.get(); }

  // The report engine's chart source XML of a DrawingML chart part (its root
  // element), Width x Height pixels: colours, series groups, legend and rows.
  // The colours are the series' own (a point's own in a group of one series),
  // else the theme's accent cycle; with neither, none are written and the
  // chart's own palette stands in.
  String ChartSourceXML(THtXMLNode* ChartSpace, Integer Width, Integer Height);
  // The chart drawn by the report engine (HTML holding the chart as SVG); empty
  // while no renderer is installed (see SetOOChartRenderer).
  String ChartToHTML(THtXMLNode* ChartSpace, Integer Width, Integer Height);

 protected:
  // Leaves FZip open over FDecryptedPackage, or raises.
  virtual void DecryptPackage();
  // The colour of a chart series or point by its c:spPr: its fill, a line
  // series its line; empty when it has neither.
  String ChartSeriesColor(THtXMLNode* ShapeProps, bool Line);
  // The chart source's colours in the slots the chart kinds draw them from.
  std::vector<String> ChartPalette(THtXMLNode* ChartSpace);

  std::unique_ptr<THtXMLNode> FMainPart;
  std::unique_ptr<THtXMLNode> FSecondPart;
  std::unique_ptr<THtXMLNode> FThemePart;
  std::unique_ptr<THtXMLNode> FThirdPart;
  std::unique_ptr<THtXMLNode> FFourthPart;
  std::unique_ptr<TOORelations> FMainRels;
  std::unique_ptr<TOORelations> FThemeRels;
  std::unique_ptr<TOORelations> FThirdRels;
  std::unique_ptr<TZipFile> FZip;
  std::unique_ptr<TBytesStream> FDecryptedPackage;

};

// Renders chart source XML into HTML. The report engine sits above the package
// readers, so its start-up installs the renderer (nil uninstalls it).
using TOOChartRenderer = String (*)(const String& ChartSource);
void SetOOChartRenderer(TOOChartRenderer Renderer);
TOOChartRenderer GetOOChartRenderer();

// HLS in the scales 0-239 (hue), 0-240 (saturation, lightness), whole numbers.
inline constexpr Double kHLSMaxHue = 239;
inline constexpr Double kHLSMaxSat = 240;
inline constexpr Double kHLSMaxLum = 240;
void ColorToHLS(Integer Color, Double& H, Double& S, Double& L);
// From fractions (0..1); the top byte of the result is 0.
Integer HLSToColor(Double H, Double S, Double L);
// One 0-255 component of HLSToColor.
Integer HueToRGBComponent(Double H, Double M1, Double M2);
// DrawingML modifiers on a colour text; Amount is the stored value / 100000.
String ApplyColorTint(const String& ColorText, Double Amount);
String ApplyColorShade(const String& ColorText, Double Amount);
String ApplyColorSatMod(const String& ColorText, Double Amount);
