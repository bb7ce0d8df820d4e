// A binary drawing shape as an HTML block: CSS fill, border and shadow for plain
// shapes, SVG for preset and custom geometry, pictures, and the shape's text.
#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "convert/pictimage.h"
#include "core/colormath.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/rectutils.h"
#include "core/serialize.h"
#include "draw/svgwriter.h"
#include "images/emfimage.h"
#include "rtl/base64.h"
#include "rtl/floattext.h"
#include "shapes/officeartshape.h"
#include "shapes/ooshape.h"
#include "shapes/ooshapelibrary.h"

namespace {

// Group children are drawn no deeper than this.
constexpr int kOArtHtmlMaxDepth = 64;

// Indexed by the shape type, six names to a row, so a name's position is its meaning: inserting or
// removing one shifts each later type. An empty entry means no preset drawing. Index 13, for
// example, is the second name of the third row, rightArrow.
const char16_t* const kOArtPresetNames[] = {
    u"", u"", u"roundRect", u"ellipse", u"diamond", u"triangle",
    u"rtTriangle", u"parallelogram", u"trapezoid", u"hexagon", u"octagon", u"mathPlus",
    u"star5", u"rightArrow", u"", u"homePlate", u"cube", u"wedgeRoundRectCallout",
    u"star16", u"curvedConnector2", u"straightConnector1", u"plaque", u"can", u"donut",
    u"", u"", u"", u"", u"", u"",
    u"", u"", u"straightConnector1", u"bentConnector2", u"bentConnector3", u"bentConnector4",
    u"bentConnector5", u"curvedConnector2", u"curvedConnector3", u"curvedConnector4", u"curvedConnector5", u"callout1",
    u"callout2", u"callout3", u"accentCallout1", u"accentCallout2", u"accentCallout3", u"borderCallout1",
    u"borderCallout2", u"borderCallout3", u"accentBorderCallout1", u"accentBorderCallout2", u"accentBorderCallout3", u"ribbon",
    u"ribbon2", u"chevron", u"pentagon", u"noSmoking", u"star8", u"star16",
    u"star32", u"wedgeRectCallout", u"wedgeRoundRectCallout", u"wedgeEllipseCallout", u"wave", u"foldedCorner",
    u"leftArrow", u"downArrow", u"upArrow", u"leftRightArrow", u"upDownArrow", u"irregularSeal1",
    u"irregularSeal2", u"lightningBolt", u"heart", u"frame", u"quadArrow", u"leftArrowCallout",
    u"rightArrowCallout", u"upArrowCallout", u"downArrowCallout", u"leftRightArrowCallout", u"upDownArrowCallout", u"quadArrowCallout",
    u"bevel", u"leftBracket", u"rightBracket", u"leftBrace", u"rightBrace", u"leftUpArrow",
    u"bentUpArrow", u"bentArrow", u"star24", u"stripedRightArrow", u"notchedRightArrow", u"blockArc",
    u"smileyFace", u"verticalScroll", u"horizontalScroll", u"circularArrow", u"", u"uturnArrow",
    u"curvedRightArrow", u"curvedLeftArrow", u"curvedUpArrow", u"curvedDownArrow", u"cloudCallout", u"ellipseRibbon",
    u"ellipseRibbon2", u"flowChartProcess", u"flowChartDecision", u"flowChartInputOutput", u"flowChartPredefinedProcess", u"flowChartInternalStorage",
    u"flowChartDocument", u"flowChartMultidocument", u"flowChartTerminator", u"flowChartPreparation", u"flowChartManualInput", u"flowChartManualOperation",
    u"ellipse", u"flowChartPunchedCard", u"flowChartPunchedTape", u"flowChartSummingJunction", u"flowChartOr", u"flowChartCollate",
    u"flowChartSort", u"flowChartExtract", u"flowChartMerge", u"flowChartOfflineStorage", u"flowChartOnlineStorage", u"flowChartMagneticTape",
    u"flowChartMagneticDisk", u"flowChartMagneticDrum", u"flowChartDisplay", u"flowChartDelay", u"", u"",
    u"", u"", u"", u"", u"", u"",
    u"", u"", u"", u"", u"", u"",
    u"", u"", u"", u"", u"", u"",
    u"", u"", u"", u"", u"", u"",
    u"", u"", u"", u"", u"", u"",
    u"", u"", u"", u"", u"", u"",
    u"", u"", u"flowChartAlternateProcess", u"flowChartOffpageConnector", u"accentCallout1", u"accentCallout2",
    u"borderCallout1", u"borderCallout2", u"leftRightUpArrow", u"sun", u"moon", u"bracketPair",
    u"bracePair", u"star4", u"doubleWave", u"actionButtonBlank", u"actionButtonHome", u"actionButtonHelp",
    u"actionButtonInformation", u"actionButtonForwardNext", u"actionButtonBackPrevious", u"actionButtonEnd", u"actionButtonBeginning", u"actionButtonReturn",
    u"actionButtonDocument", u"actionButtonSound", u"actionButtonMovie",
};

// An absent property and one stored with the default value look the same here; callers that must
// tell them apart look the property up themselves.
Integer OArtHtmlProp(const TOfficeArtProperties& AProps, Word AId, Integer ADefault) {
  const TOfficeArtProperty* p = FindOfficeArtProperty(AProps, AId);
  return p ? p->Value : ADefault;
}

// Little-endian, and 0 when the two bytes do not lie wholly inside the data, so callers may read
// headers of short or empty arrays without a check of their own.
Word OArtHtmlWord(const TBytes& AData, size_t AOffset) {
  return AOffset + 2 <= AData.size() ? Word(AData[AOffset] | (AData[AOffset + 1] << 8)) : 0;
}

// The bytes are joined as unsigned values, since shifting a byte of 0x80 or more into the top bit
// of a signed integer is not portable; the cast at the end brings back the sign.
Integer OArtHtmlLong(const TBytes& AData, size_t AOffset) {
  if (AOffset + 4 > AData.size()) return 0;
  return Integer(Cardinal(AData[AOffset]) | Cardinal(AData[AOffset + 1]) << 8 | Cardinal(AData[AOffset + 2]) << 16 |
                 Cardinal(AData[AOffset + 3]) << 24);
}

// An owner's colour (red in the low byte) as opaque CSS text.
String OArtHtmlOwnerColor(TOfficeObject* AOwner, Integer AColor) {
  // The alpha byte is forced to FF after the swap, so 0x0000FF (red in the low byte) becomes
  // 0xFFFF0000, opaque red.
  return ColorToHTML(SwapRedBlue(Cardinal(AOwner->GetColor(AColor))) | 0xFF000000u);
}

bool OArtHtmlIsMetafile(const String& AFormat) { return AFormat == u"EMF" || AFormat == u"WMF"; }

// A picture as SVG text when it is a metafile or PICT drawing, else empty.
String OArtHtmlVectorPicture(const TOfficeArtPicture& APicture, const TRect& ABox, bool ANoPictures) {
  // ABox gives the size to draw at. The format names are compared exactly, in upper case.
  if (OArtHtmlIsMetafile(APicture.Format)) return THtEMFImage::EMFtoSVG(APicture.Data, ABox, String(), ANoPictures);
  if (APicture.Format == u"PICT")
    return TPictImage::PICTtoSVG(APicture.Data, TRectF{0, 0, Single(ABox.Width()), Single(ABox.Height())}, String(),
                                 ANoPictures);
  return String();
}

// The list marker of a paragraph run; bullet markup of its own (which may name
// a font such as "Calibri") is never taken for it.
bool OArtHtmlIsListBullet(const String& ABullet) { return ABullet == u"li"; }

// Must accept the same formats as OArtHtmlVectorPicture: a format accepted here but not there
// would come out as empty text instead of an img element.
bool OArtHtmlIsVector(const String& AFormat) { return OArtHtmlIsMetafile(AFormat) || AFormat == u"PICT"; }

// Left and top of a box turned a quarter about its centre.
void OArtHtmlQuarterTurn(const TRect& ABox, Integer& ALeft, Integer& ATop) {
  // Half the difference of the sides moves the corner so that the centre stays. A box at 10, 20 of
  // 100 by 40 has d = 30 and goes to 40, -10; drawn 40 wide and 100 high, its centre is still 60,
  // 40.
  const Integer d = (ABox.Width() - ABox.Height()) / 2;
  ALeft = ABox.Left + d;
  ATop = ABox.Top - d;
}

// The result also closes the style attribute and the tag, so the caller must have an open style
// attribute and can add no further style or attribute after it. For a quarter turn width and
// height change places as well as the corner moving.
String OArtHtmlPlace(const TRect& ABox, bool AQuarterTurn) {
  if (AQuarterTurn) {
    Integer l, t;
    OArtHtmlQuarterTurn(ABox, l, t);
    return u"left: " + IntToStr(l) + u"px; top: " + IntToStr(t) + u"px; height: " + IntToStr(ABox.Width()) +
           u"px; width: " + IntToStr(ABox.Height()) + u"px;\">";
  }
  return u"left: " + IntToStr(ABox.Left) + u"px; top: " + IntToStr(ABox.Top) + u"px; width: " +
         IntToStr(ABox.Width()) + u"px; height: " + IntToStr(ABox.Height()) + u"px;\">";
}

// Pixel coordinates stay within this, so widths, centres and offsets of boxes
// never overflow, whatever the anchors and group spaces of a file say.
constexpr Integer kOArtHtmlMaxCoord = 1 << 24;

// Takes 64 bits so that a caller can add two coordinates first and have the sum clamped, rather
// than overflow before the clamp.
Integer OArtHtmlCoord(Int64 AValue) { return Integer(std::clamp<Int64>(AValue, -kOArtHtmlMaxCoord, kOArtHtmlMaxCoord)); }

TRect OArtHtmlBox(const TRectF& ARect) {
  // NaN is caught first because clamping leaves it NaN and converting that to an integer is
  // undefined. The clamp comes before the conversion for the same reason: a huge value would not
  // fit.
  auto c = [](Single v) {
    return std::isnan(v) ? 0 : OArtHtmlCoord(Int64(std::nearbyint(std::clamp<double>(v, -kOArtHtmlMaxCoord, kOArtHtmlMaxCoord))));
  };
  return {c(ARect.Left), c(ARect.Top), c(ARect.Right), c(ARect.Bottom)};
}

// The transform of a flipped shape.
String OArtHtmlFlip(Integer AShapeFlags) {
  // Bit 0x40 mirrors left to right and 0x80 top to bottom. Each result starts with a space and is
  // empty for an unflipped shape, so callers can append a rotation and test the whole for
  // emptiness.
  const bool h = AShapeFlags & 0x40, v = AShapeFlags & 0x80;
  if (h && v) return u" scale(-1, -1)";
  if (h) return u" scale(-1, 1)";
  if (v) return u" scale(1, -1)";
  return String();
}

// A block arrow (or pointed shape) whose binary adjusts are a coordinate of its
// head and one of its shaft, where the preset takes the shaft's thickness as a
// share of the cross extent and the head's length as a share of the shorter side.
struct TOArtArrowAdjust {
  const char16_t* Name;
  // Used for an adjust that is not stored when the other one is; with neither stored the preset
  // keeps its own defaults.
  Integer Defaults[2];
  bool Vertical;      // the head points along the height
  // Indexes into the stored adjusts and into Defaults. With Shaft at -1 no thickness guide is set.
  int Head, Shaft;    // which adjust gives the head's coordinate and the shaft's (-1: none)
  bool HeadAtFar;     // the head lies past the coordinate (right or down)
  // The preset's guide that takes the head's length: adj2 where adj1 is the shaft, plain adj where
  // the head is the sole adjust.
  const char16_t* HeadGuide;
};

// The side of the square coordinate space that the binary adjust values are measured in.
constexpr Integer kOArtGeometry = 21600;

// upDownArrow has its two adjusts the other way round from the other arrows, the shaft first and
// the head second, and its defaults are in that stored order too.
const TOArtArrowAdjust kOArtArrowAdjusts[] = {
    {u"rightArrow", {16200, 5400}, false, 0, 1, true, u"adj2"},
    {u"stripedRightArrow", {16200, 5400}, false, 0, 1, true, u"adj2"},
    {u"notchedRightArrow", {16200, 5400}, false, 0, 1, true, u"adj2"},
    {u"leftArrow", {5400, 5400}, false, 0, 1, false, u"adj2"},
    {u"leftRightArrow", {4320, 5400}, false, 0, 1, false, u"adj2"},
    {u"downArrow", {16200, 5400}, true, 0, 1, true, u"adj2"},
    {u"upArrow", {5400, 5400}, true, 0, 1, false, u"adj2"},
    {u"upDownArrow", {5400, 4320}, true, 1, 0, false, u"adj2"},
    {u"homePlate", {16200, 0}, false, 0, -1, true, u"adj"},
    {u"chevron", {16200, 0}, false, 0, -1, true, u"adj"},
};

}  // namespace

// Translates stored adjust values into named guides of the preset in one of three ways: callout
// tips are measured from the centre, arrows in the table are turned into shares, and the rest pass
// through as stored. AHas tells a stored 0 from a missing value. An empty result leaves the
// preset's own defaults in force.
std::vector<std::pair<String, Double>> TOfficeArtShape::PresetAdjusts(const String& AName,
                                                                      const Integer (&AValues)[8],
                                                                      const bool (&AHas)[8], Integer AWidth,
                                                                      Integer AHeight) {
  std::vector<std::pair<String, Double>> out;
  const auto rule = std::find_if(std::begin(kOArtArrowAdjusts), std::end(kOArtArrowAdjusts),
                                 [&](const TOArtArrowAdjust& r) { return AName == r.Name; });
  // A callout's tip is a point of the binary geometry; the preset measures it
  // from the centre in 100000ths of the box.
  if (AName == u"wedgeRectCallout" || AName == u"wedgeRoundRectCallout" || AName == u"wedgeEllipseCallout" ||
      AName == u"cloudCallout") {
    // With one coordinate stored the other comes from here. The default tip gives (1350 - 10800) *
    // 100000 / 21600 = -43750 across and (25920 - 10800) * 100000 / 21600 = 70000 down. Values are
    // not clamped, as a tip may well lie outside the box: 25920 is already below it.
    const Integer defaults[2] = {1350, 25920};
    if (AHas[0] || AHas[1])
      for (int i = 0; i < 2; ++i)
        out.emplace_back(u"adj" + IntToStr(i + 1), (double(AHas[i] ? AValues[i] : defaults[i]) - kOArtGeometry / 2) *
                                                       100000.0 / kOArtGeometry);
    return out;
  }
  if (rule == std::end(kOArtArrowAdjusts)) {
    // The number in the guide's name is the position of the stored value, so a gap stays a gap:
    // values 0 and 2 set adj1 and adj3.
    for (int i = 0; i < 8; ++i)
      if (AHas[i]) out.emplace_back(u"adj" + IntToStr(i + 1), AValues[i]);
    return out;
  }
  if (!AHas[0] && !AHas[1]) return out;
  // Clamped to the geometry square, so the head's length cannot come out negative or longer than
  // the shape.
  auto value = [&](int i) { return double(std::clamp<Integer>(AHas[i] ? AValues[i] : rule->Defaults[i], 0, kOArtGeometry)); };
  // The shaft's coordinate is its distance from one side, and the same margin is left on the
  // other. 5400 leaves 21600 - 2 * 5400 = 10800, half the cross extent, so adj1 is 50000.
  if (rule->Shaft >= 0)
    out.emplace_back(u"adj1", (kOArtGeometry - 2 * value(rule->Shaft)) * 100000.0 / kOArtGeometry);
  const double along = std::max(rule->Vertical ? AHeight : AWidth, 0), side = std::min(AWidth, AHeight);
  // The head's length is divided by the shorter side, so a box without extent gets no head guide.
  if (side > 0) {
    // Traced for a rightArrow of 200 by 100 with its head at 16200: the head takes 21600 - 16200 =
    // 5400 units, which is 50 pixels of the 200, and 50 over the shorter side of 100 gives 50000.
    // Without HeadAtFar the coordinate is the length itself.
    const double head = rule->HeadAtFar ? kOArtGeometry - value(rule->Head) : value(rule->Head);
    out.emplace_back(rule->HeadGuide, along * head / kOArtGeometry / side * 100000.0);
  }
  return out;
}

// Empty both for a type outside the table and for a blank entry; AsHTMLDepth then falls back to a
// plain CSS box.
String TOfficeArtShape::PresetName(Integer AShapeType) {
  if (AShapeType < 0 || AShapeType >= Integer(std::size(kOArtPresetNames))) return String();
  return kOArtPresetNames[AShapeType];
}

// Draws at the shape's own rectangle, not at what ABox holds on entry. ABox is purely a result:
// the preset's text rectangle, relative to the drawing's corner. When the library has no such
// shape the result is empty and ABox is left as it was.
String TOfficeArtShape::PresetSVG(const String& AName, const String& AFill, const String& ALine, TRect& ABox,
                                  Byte ADashKind) {
  THtXMLNode* node = GetOOShapeLibrary()->GetShape(AName);
  if (!node) return String();
  TOOShape g(node->Code(), String());
  const TRect r = OArtHtmlBox(GetRect());
  // The flags are kept beside the values because 0 is a valid adjust.
  Integer adjusts[8] = {};
  bool has[8] = {};
  for (int i = 0; i < 8; ++i)
    if (const TOfficeArtProperty* p = FindOfficeArtProperty(Properties, Word(OfficeArtProp::AdjustValue + i)))
      adjusts[i] = p->Value, has[i] = true;
  // The guides depend on the box's proportions, so the size passed here must be the one the shape
  // is drawn at below.
  for (const auto& [guide, value] : PresetAdjusts(AName, adjusts, has, r.Width(), r.Height()))
    g.SetGuide(guide, value, String());
  String t = OArtHtmlFlip(ShapeFlags);
  if (const Integer rot = OArtHtmlProp(Properties, OfficeArtProp::Rotation, 0))
    t += u"rotate(" + FloatToStrDot(FixedToFloat(rot), 1) + u"deg)";
  if (!t.empty()) t = u"transform: " + t + u";";
  // The shape's own line width, as its borders and custom paths have it.
  const TOfficeArtProperty* w = FindOfficeArtProperty(Properties, OfficeArtProp::LineWidth);
  // A missing, zero or negative width becomes 1px. Otherwise 19050 EMU, at 9525 to the pixel, is a
  // line of two pixels.
  const String width = w && w->Value > 0 ? FloatToStrDot(EMUToPixelsF(Single(w->Value)), 2) + u"px" : String(u"1px");
  // The drawing itself starts at 0, 0 and the style places it, which is why the text rectangle
  // read afterwards still lacks the shape's left and top.
  const String svg = g.AsSVG(TRectF{0, 0, Single(r.Width()), Single(r.Height())}, AFill, ALine, width,
                             u"position: absolute; left: " + IntToStr(r.Left) + u"px; top: " + IntToStr(r.Top) +
                                 u"px;" + t,
                             String(), ADashKind);
  ABox = OArtHtmlBox(g.TextRect);
  return svg;
}

// Writes the stored vertices as one SVG path. AGeometry holds the left, top, right and bottom of
// the vertices' coordinate space, and ABox gives the pixel size it is stretched to. AFill may be
// empty, a colour, a data URL or a whole gradient element, and each is turned into something a
// fill attribute accepts.
String TOfficeArtShape::CustomGeometrySVG(const TBytes& AVertices, const TRect& ABox, const Integer (&AGeometry)[4],
                                          const String& AFill, const String& ALine,
                                          const TOfficeArtPicture* AFillPicture) {
  const TOfficeArtProperty* segProp = FindOfficeArtProperty(Properties, OfficeArtProp::SegmentInfo);
  String fill = AFill.empty() ? String(u"none") : AFill;
  const String line = ALine.empty() ? String(u"none") : ALine;
  String svg = u"<svg width=\"" + IntToStr(ABox.Width()) + u"\" height=\"" + IntToStr(ABox.Height()) +
               u"\" style=\"position: absolute\">";
  if (fill.starts_with(u"data:")) {
    // The id must differ between shapes on one page, as url(#...) finds the definition by id;
    // hence the shape's number in it.
    const String id = u"img" + IntToStr(ShapeId);
    svg += u"<defs><pattern id=\"" + id + u"\" patternUnits=\"userSpaceOnUse\" width=\"" +
           IntToStr(AFillPicture ? AFillPicture->Width : 0) + u"\" height=\"" +
           IntToStr(AFillPicture ? AFillPicture->Height : 0) + u"\"><image xlink:href=\"" + fill +
           u"\"/></pattern></defs>";
    fill = u"url(#" + id + u")";
  } else if (const size_t at = fill.find(u"id=\""); fill.starts_with(u"<") && at != String::npos) {
    // A gradient element: defined here, the path refers to it.
    const size_t to = fill.find(u'"', at + 4);
    // The id is cut out of the element between its quotes. In <linearGradient id="oartshade7" the
    // text id=" is found at 16, so the name starts at 20; the closing quote at 30 gives a length
    // of 30 - 16 - 4 = 10.
    svg += u"<defs>" + fill + u"</defs>";
    fill = u"url(#" + fill.substr(at + 4, to == String::npos ? String::npos : to - at - 4) + u")";
  }
  svg += u"<path stroke=\"" + line + u"\"  fill=\"" + fill + u"\"";
  if (const TOfficeArtProperty* w = FindOfficeArtProperty(Properties, OfficeArtProp::LineWidth))
    svg += u" stroke-width=\"" + FloatToStrDot(EMUToPixelsF(Single(w->Value)), 2) + u"\"";
  svg += u" d=\"";

  // The array starts with six bytes: the point count at 0 and the size of a point at 4. The size
  // 0xFFF0 marks points of two 16-bit numbers; otherwise a point is two 32-bit numbers.
  const bool small = OArtHtmlWord(AVertices, 4) == 0xFFF0;
  const size_t body = AVertices.size() >= 6 ? AVertices.size() - 6 : 0;
  // The stored count is cut to what the bytes can hold. A count of 100 with 46 bytes of 16-bit
  // points leaves 40 / 4 = 10 points.
  const size_t count = std::min<size_t>(OArtHtmlWord(AVertices, 0), small ? body / 4 : body / 8);
  // Subtracted as doubles because the bounds are arbitrary stored integers whose difference may
  // not fit in one.
  const double gw = double(AGeometry[2]) - AGeometry[0], gh = double(AGeometry[3]) - AGeometry[1];
  // A space without extent scales to 0, which avoids a division by zero. A space 21600 wide in a
  // box of 108 pixels gives 0.005, so a vertex at 10800 lands at 54.
  const double sx = gw != 0 ? ABox.Width() / gw : 0, sy = gh != 0 ? ABox.Height() / gh : 0;
  auto point = [&](size_t i) {
    double x, y;
    if (small) {
      // The cast restores the sign: 0xFFFF is -1, not 65535.
      x = SmallInt(OArtHtmlWord(AVertices, 6 + i * 4));
      y = SmallInt(OArtHtmlWord(AVertices, 8 + i * 4));
    } else {
      x = OArtHtmlLong(AVertices, 6 + i * 8);
      y = OArtHtmlLong(AVertices, 10 + i * 8);
    }
    return TPointF{Single(x * sx), Single(y * sy)};
  };
  THtSVGWriter w;
  // The next unused vertex, shared by all segments: each one takes its points from where the one
  // before stopped.
  size_t next = 0;
  if (count > 0) {
    // Six bytes or fewer hold just the header and no segments, so such a shape is drawn as a
    // polyline.
    if (segProp && segProp->Data.size() > 6) {
      for (size_t o = 6; o + 2 <= segProp->Data.size() && next < count; o += 2) {
        // The top three bits are the kind of segment and the low byte its repeat count. 0x2002,
        // for example, is kind 1 with a count of 2: two curves, using six vertices.
        const Word e = OArtHtmlWord(segProp->Data, o);
        const Integer n = e & 0xFF;
        switch (e >> 13) {
          case 0:
            for (Integer j = 0; j < n && next < count; ++j) {
              const TPointF p = point(next++);
              w.LineTo(p.X, p.Y);
            }
            break;
          case 1:
            // A curve needs three vertices, two control points and an end. When fewer are left the
            // curve is dropped whole, so point is not asked for a vertex past the count.
            for (Integer j = 0; j < n && next + 3 <= count; ++j) {
              const TPointF a = point(next), b = point(next + 1), c = point(next + 2);
              next += 3;
              w.s(u"C ").FS(a.X).F(a.Y).s(u",").FS(b.X).F(b.Y).s(u",").FS(c.X).FS(c.Y);
            }
            break;
          case 2: {
            // A move takes one vertex whatever its count says; the loop's condition ensures that
            // there is one.
            const TPointF p = point(next++);
            w.Move(p.X, p.Y);
            break;
          }
          // Other kinds take no vertices and add nothing to the path.
          default: break;
        }
      }
    } else {
      // Without segments the vertices are joined in order by straight lines, starting from the
      // first.
      const TPointF p = point(0);
      w.Move(p.X, p.Y);
      for (size_t i = 1; i < count; ++i) {
        const TPointF q = point(i);
        w.LineTo(q.X, q.Y);
      }
    }
  }
  return svg + w.AsString() + u"\"/></svg>";
}

namespace {

// A shade fill: its direction as a CSS angle (clockwise from up) and its stops.
struct TOArtShade {
  // Set when the shape stores an angle. AsCSS writes "to bottom" otherwise, while AsSVG uses Angle
  // in both cases, so its default must stay the same direction.
  bool HasAngle = false;
  double Angle = 180;
  // Shades from a centre (fill types 5 and 6) spread as an ellipse that meets
  // the box's farthest sides; the centre is in percent of the box.
  bool Centred = false;
  double CentreX = 50, CentreY = 50;
  // In the order they are written out. An empty list means no gradient, and both writers then
  // return empty text.
  std::vector<std::pair<String, double>> Stops;  // colour, percent

  String AsCSS() const {
    if (Stops.empty()) return String();
    String g = Centred ? u"radial-gradient(farthest-side at " + FloatToStrDot(CentreX, 1) + u"% " +
                             FloatToStrDot(CentreY, 1) + u"%, "
                       : u"linear-gradient(" +
                             (HasAngle ? FloatToStrDot(Angle, 1) + u"deg, " : String(u"to bottom, "));
    for (const auto& [colour, at] : Stops) g += colour + u" " + FloatToStrDot(at, 1) + u"%,";
    // Each stop ends in a comma, and the last comma becomes the closing bracket. This relies on at
    // least one stop, which the check at the top ensures.
    g.back() = u')';
    return g;
  }
  // An SVG gradient element: SVG paths cannot take CSS gradients.
  String AsSVG(const String& AId) const {
    if (Stops.empty()) return String();
    if (Centred) {
      // The radius is the distance from the centre to the farthest side as a share of the box: for
      // a centre at 25%, 50% it is 0.75. Gradient units follow the box by default, so the circle
      // is stretched to an ellipse as farthest-side does in CSS.
      const double r = std::max(std::max(CentreX, 100 - CentreX), std::max(CentreY, 100 - CentreY)) / 100;
      String g = u"<radialGradient id=\"" + AId + u"\" cx=\"" + FloatToStrDot(CentreX / 100, 3) + u"\" cy=\"" +
                 FloatToStrDot(CentreY / 100, 3) + u"\" r=\"" + FloatToStrDot(r, 3) + u"\">";
      for (const auto& [colour, at] : Stops)
        g += u"<stop offset=\"" + FloatToStrDot(at, 1) + u"%\" stop-color=\"" + colour + u"\"/>";
      return g + u"</radialGradient>";
    }
    // The line runs through the middle of the box, half a unit each way. At 180 degrees dx is 0
    // and dy is 0.5, so it goes from 0.5, 0 to 0.5, 1, top to bottom; at 90 it goes from left to
    // right.
    const double a = Angle * M_PI / 180, dx = std::sin(a) / 2, dy = -std::cos(a) / 2;
    String g = u"<linearGradient id=\"" + AId + u"\" x1=\"" + FloatToStrDot(0.5 - dx, 3) + u"\" y1=\"" +
               FloatToStrDot(0.5 - dy, 3) + u"\" x2=\"" + FloatToStrDot(0.5 + dx, 3) + u"\" y2=\"" +
               FloatToStrDot(0.5 + dy, 3) + u"\">";
    for (const auto& [colour, at] : Stops)
      g += u"<stop offset=\"" + FloatToStrDot(at, 1) + u"%\" stop-color=\"" + colour + u"\"/>";
    return g + u"</linearGradient>";
  }
};

}  // namespace

// The shade fill of the shape's properties: shade colours, or a two-colour
// gradient (fill type 7). Its angle is a fixed-point count of degrees
// counter-clockwise; at 0 the fill colour is at the top. The focus is where the
// back colour stands, in percent; 0 puts it at the far end.
static TOArtShade OArtHtmlShade(const TOfficeArtShape& AShape, TOfficeObject* AOwner, const String& AFill) {
  using namespace OfficeArtProp;
  const TOfficeArtProperties& P = AShape.Properties;
  TOArtShade shade;
  if (const TOfficeArtProperty* a = FindOfficeArtProperty(P, FillAngle)) {
    shade.HasAngle = true;
    // A stored 0 becomes 180, downwards, and a stored 270 becomes -90, which the next line lifts
    // to 270. fmod keeps the sign of its argument, so that correction is needed.
    shade.Angle = std::fmod(180 - FixedToFloat(a->Value), 360.0);
    if (shade.Angle < 0) shade.Angle += 360;
  }
  // Stored stops win over a two-colour shade. Each path in this block returns, so the code after
  // it, which resolves colours through AOwner, is not reached when stops are stored.
  if (const TOfficeArtProperty* p = FindOfficeArtProperty(P, FillShadeColors)) {
    if (p->Data.size() <= 5) return shade;
    const size_t count = OArtHtmlWord(p->Data, 0);
    // Six bytes of header and eight for each stop, a colour and a position. Three stops need 30
    // bytes; a shorter array is refused whole rather than read in part.
    if (count == 0 || p->Data.size() < 6 + count * 8) return shade;
    for (size_t i = 0; i < count; ++i) {
      const Cardinal c = Cardinal(OArtHtmlLong(p->Data, 6 + i * 8));
      const Integer pos = OArtHtmlLong(p->Data, 10 + i * 8);
      // Positions are fixed-point fractions, so one half becomes 50 percent. The colour's top byte
      // is overwritten by an opaque alpha.
      shade.Stops.emplace_back(ColorToHTML(SwapRedBlue(c) | 0xFF000000u), FixedToFloat(pos) * 100);
    }
    return shade;
  }
  const Integer type = OArtHtmlProp(P, FillType, 0);
  if (type < 4 || type > 7) return shade;
  const String first = AFill.empty() ? String(u"#ffffff") : AFill;
  const TOfficeArtProperty* b = FindOfficeArtProperty(P, FillBackColor);
  // Without a back colour the shade fades to white with an alpha of 0, and a stored back opacity
  // is then ignored.
  String second = b ? ColorToHTML(AShape.ResolveColor(Cardinal(b->Value), AOwner)) : String(u"#ffffff00");
  if (const TOfficeArtProperty* o = FindOfficeArtProperty(P, FillBackOpacity); o && b)
    second = ColorToHTML(ScaleAlpha(ParseColor(second), Single(FixedToFloat(o->Value))));
  if (type == 5 || type == 6) {
    // The back colour stands at the centre and the fill colour at the edge.
    // A shade that follows the outline is centred in the box.
    shade.Centred = true;
    // Type 5 reads its centre from the properties as fractions of the box, held within it; type 6
    // keeps the middle.
    if (type == 5) {
      shade.CentreX = std::clamp(FixedToFloat(OArtHtmlProp(P, FillToLeft, 0)) * 100, 0.0, 100.0);
      shade.CentreY = std::clamp(FixedToFloat(OArtHtmlProp(P, FillToTop, 0)) * 100, 0.0, 100.0);
    }
    shade.Stops = {{second, 0}, {first, 100}};
    return shade;
  }
  // The sign is dropped, so -50 shades like 50. A focus of 50 gives the fill colour at 0, the back
  // colour at 50 and the fill colour again at 100; 0 and 100 both give just two stops.
  const Integer focus = std::clamp(std::abs(OArtHtmlProp(P, FillFocus, 0)), 0, 100);
  const double back = focus == 0 ? 100 : focus;
  shade.Stops = {{first, 0}, {second, back}};
  if (back < 100) shade.Stops.emplace_back(first, 100);
  return shade;
}

// Covers stored stops alone, not two-colour shades. That is why no owner and no fill colour are
// needed.
String TOfficeArtShape::ShadeColorsGradient() const {
  if (!FindOfficeArtProperty(Properties, OfficeArtProp::FillShadeColors)) return String();
  return OArtHtmlShade(*this, nullptr, String()).AsCSS();
}

// Vertical tabs and carriage returns become line breaks; the text between them is escaped piece by
// piece, so that the break tags themselves are not. "a\rb" gives a<br>b.
String ShapeTextToHTML(const String& AText) {
  String out;
  size_t from = 0;
  for (;;) {
    const size_t at = AText.find_first_of(u"\v\r", from);
    out += EncodeHTMLText(AText.substr(from, at == String::npos ? String::npos : at - from));
    if (at == String::npos) break;
    out += u"<br>";
    from = at + 1;
  }
  // Text of blanks alone would collapse to nothing in a browser, so its first character becomes a
  // no-break space and keeps the line's height. A written <br> contains visible characters, so
  // text with a break in it does not count as blank.
  if (!out.empty() && std::all_of(out.begin(), out.end(), [](Char c) { return c < 33; }))
    out.replace(0, 1, u"&nbsp;");
  return out;
}

namespace {

void ShapeTextToInnerText(TInnerTextWriter& AOut, StringView AText) {
  // As ShapeTextToHTML writes it: text wholly of blanks (which escaping keeps
  // as they are) and without line breaks starts with a no-break space.
  auto blank = [](Char c) { return c >= 9 && c < 33 && c != u'\v' && c != u'\r'; };
  // The emptiness test matters: all_of is true for an empty range, and substr(1) would then throw.
  if (!AText.empty() && std::all_of(AText.begin(), AText.end(), blank)) {
    AOut.Text(u"\u00A0" + String(AText.substr(1)));
    return;
  }
  size_t from = 0;
  for (;;) {
    const size_t at = AText.find_first_of(u"\v\r", from);
    AOut.Text(AText.substr(from, at == StringView::npos ? StringView::npos : at - from));
    if (at == StringView::npos) break;
    AOut.LineBreak();
    from = at + 1;
  }
}

}  // namespace

// Colour 0 and font -1 mean that the run sets none. Both need the owner to look them up, so
// without one just the run's own style is written. The font name goes inside single quotes and is
// escaped for that; the caller still has to escape the whole for an attribute.
String TextRunStyle(const TOfficeTextRun& ARun, TOfficeObject* AOwner) {
  String s = ARun.Style.AsString();
  if (ARun.Color != 0 && AOwner)
    s += u"color: " + ColorToHTML(SwapRedBlue(Cardinal(AOwner->GetColor(ARun.Color))) | 0xFF000000u) + u";";
  if (ARun.Font != -1 && AOwner) s += u"font-family: '" + CSSStringText(AOwner->GetFontName(ARun.Font)) + u"';";
  return s;
}

// The entry for a shape on its own, at depth 0. Children are reached through AsHTMLDepth with a
// rising depth.
String TOfficeArtShape::AsHTML(TOfficeObject* AOwner, const String& AExtraStyle, const TRect* ARect) {
  return AsHTMLDepth(AOwner, AExtraStyle, ARect, 0, nullptr);
}

// The returned string is empty in this mode and is dropped; the result is what AOut has collected.
void TOfficeArtShape::AsInnerText(TOfficeObject* AOwner, TInnerTextWriter& AOut) {
  AsHTMLDepth(AOwner, String(), nullptr, 0, &AOut);
}

// With AText the shape tells its elements and text to AText instead of writing
// them: what is only looks (styles, places, drawn paths) is left out.
String TOfficeArtShape::AsHTMLDepth(TOfficeObject* AOwner, const String& AExtraStyle, const TRect* ARect,
                                    int ADepth, TInnerTextWriter* AText) {
  using namespace OfficeArtProp;
  const TOfficeArtProperties& P = Properties;
  // For properties where being absent differs from being 0; prop folds the two together.
  auto has = [&](Word id) { return FindOfficeArtProperty(P, id) != nullptr; };
  auto prop = [&](Word id, Integer def) { return OArtHtmlProp(P, id, def); };

  String html;
  // Remembers where this shape's output begins, so that a preset's drawing can be moved in front
  // of it and the whole dropped if nothing turns out to be drawn.
  const size_t start = AText ? AText->Mark() : 0;
  // Becomes true once something visible is written. A shape that ends with neither this nor a fill
  // gives no output at all.
  bool drawn = !Text.empty();
  Single lineWidth = 0;
  const Cardinal geoBool = Cardinal(prop(GeometryBooleans, 0));
  const Cardinal fillBool = Cardinal(prop(FillBooleans, 0));

  // Fill colour. Text needs only whether there is one.
  String fill;
  if (AText && has(FillColor)) {
    // A placeholder, as text mode tests the fill for emptiness. A top byte of FF means no fill.
    if ((Cardinal(prop(FillColor, 0)) >> 24) != 0xFF) fill = u"#";
  } else if (has(FillColor)) {
    const Cardinal v = Cardinal(prop(FillColor, 0));
    fill = ColorToHTML(ResolveColor(v, AOwner));
    if (AOwner) {
      // The top byte carries flags. With 0x08 the low byte is a scheme index, passed on to the
      // owner in the top byte; with 0x80 the low 16 bits are the owner's colour number, and this
      // wins if both are set.
      if ((v & 0x08000000) && (v & 0xFF) <= 7) fill = OArtHtmlOwnerColor(AOwner, Integer((v & 0xFF) << 24));
      if (v & 0x80000000) fill = OArtHtmlOwnerColor(AOwner, Integer(v & 0xFFFF));
    }
    // Must come after the flag tests: a top byte of FF has those flag bits set too, and the colour
    // they looked up has to be cleared again.
    if ((v >> 24) == 0xFF) fill.clear();
    if (has(FillOpacity) && !fill.empty())
      fill = ColorToHTML(ScaleAlpha(ParseColor(fill), Single(FixedToFloat(prop(FillOpacity, 0)))));
  }

  // Box.
  if (ARect && ClientAnchor.Right == ClientAnchor.Left) ClientAnchor = *ARect;
  TRect box = OArtHtmlBox(GetRect());
  // A box without width takes its far sides from the stored fill rectangle, when there is one. If
  // it still has no width, the shape is later written as 100% of its parent.
  if (box.Right == box.Left) {
    if (has(FillRectRight)) box.Right = OArtHtmlCoord(EMUToPixels(prop(FillRectRight, 0)));
    if (has(FillRectBottom)) box.Bottom = OArtHtmlCoord(EMUToPixels(prop(FillRectBottom, 0)));
  }

  // Gradients: CSS for boxes, an SVG element for drawn paths.
  String svgFill;
  const bool shaded = has(FillShadeColors) || (prop(FillType, 0) >= 4 && prop(FillType, 0) <= 7);
  if (AText && shaded) {
    fill = u"#";
  } else if (shaded) {
    // The plain fill is handed over as the first colour before it is replaced. A shade without
    // stops leaves the fill empty.
    const TOArtShade shade = OArtHtmlShade(*this, AOwner, fill);
    fill = shade.AsCSS();
    svgFill = shade.AsSVG(u"oartshade" + IntToStr(ShapeId));
  }

  const double angle = !AText && prop(Rotation, 0) != 0 ? FixedToFloat(prop(Rotation, 0)) : 0;
  // Near a quarter turn the block is written with width and height exchanged about the same
  // centre, and the rotation then turns it into place. At exactly 45 degrees the box stays as it
  // is.
  const bool quarterTurn = (angle > 45 && angle < 135) || (angle > 225 && angle < 315);

  // The shape's own owner decides when it has one, and AOwner just stands in. With neither, images
  // are off.
  const bool imagesEnabled = Owner ? Owner->GetImagesEnabled() : (AOwner && AOwner->GetImagesEnabled());
  // The document decides how pictures are written; asked only when there is one.
  auto pictureSource = [&](const TBytes& AData, const String& AFormat, Integer AIndex) {
    // Uses AOwner unchecked, so both callers sit inside a test for it. AIndex counts from 0, while
    // the properties count pictures from 1.
    THtOfficeDocument* doc = AOwner->GetDocument();
    if (doc->EmbedImages) return u"data:image/" + AFormat + u";base64," + EncodeBase64(AData);
    return EncodeHTMLAttr(doc->ImageURLPrefix + IntToStr(AIndex));
  };
  auto embedded = [&]() { return AOwner->GetDocument()->EmbedImages; };

  // Picture fill.
  const TOfficeArtPicture* fillPicture = nullptr;
  bool pictureFill = false;
  if (const TOfficeArtProperty* fb = FindOfficeArtProperty(P, FillBlip); fb && fb->Data.empty() && AOwner) {
    if (const TOfficeArtPicture* p = AOwner->GetPicture(fb->Value - 1)) {
      fillPicture = p;
      // A picture replaces a colour or shade. svgFill is not cleared, which is why the drawing
      // code below tests fill as well before it uses the gradient.
      fill.clear();
      if (AText)
        AText->Open(u"div");
      else if (box.Right == box.Left)
        html += u"<div style=\"position: absolute;overflow:hidden;left: 0px; top: 0px; width: 100%; height: 100%; \">";
      else
        html += u"<div style=\"position: absolute;overflow:hidden;" + OArtHtmlPlace(box, quarterTurn);
      // Copies, since MakeTransparent may change both and the owner's picture is const. The format
      // is tested after that call, not before.
      TBytes data = p->Data;
      String format = p->Format;
      AOwner->MakeTransparent(data, format, 0);
      if (!OArtHtmlIsVector(format)) {
        if (imagesEnabled) {
          const String src = pictureSource(data, format, fb->Value - 1);
          // Fill type 1 is kept for the background or path of the shape and leaves this block
          // empty; other types are written here as an image as wide as the box.
          if (prop(FillType, 0) == 1) {
            fill = src;
            pictureFill = true;
          } else if (AText) {
            AText->Open(u"img");
            AText->Close();
          } else {
            html += u"<img style=\"position: absolute;\"" + String(embedded() ? u"" : u" loading=\"lazy\"") + u" src=\"" +
                    src + u"\" width=\"100%\"/>";
          }
        }
      } else {
        TOfficeArtPicture q{data, format, p->Width, p->Height};
        if (AText)
          AText->Markup(OArtHtmlVectorPicture(q, box, !imagesEnabled));
        else
          html += OArtHtmlVectorPicture(q, box, !imagesEnabled);
      }
      if (AText)
        AText->Close();
      else
        html += u"</div>";
      drawn = true;
    }
  }

  // Bit 20 says that bit 4 is meant, and bit 4 clear then turns the fill off. Placed after the
  // picture code so that it also clears a picture kept as a fill.
  if ((fillBool & (1u << 20)) && !(fillBool & (1u << 4))) fill.clear();

  // Outline.
  String line, lineStyle;
  Byte dashKind = 0;
  if (!AText && prop(LineWidth, 0) != 0) lineWidth = EMUToPixelsF(Single(prop(LineWidth, 0)));
  // The same pairing for outlines: bit 19 makes bit 3 count. Left unset, the outline is allowed.
  const bool lineAllowed = !((geoBool & (1u << 19)) && !(geoBool & (1u << 3)));
  if (lineAllowed && ShapeType != 75 && (has(GeometryBooleans) || DefaultOutline)) {
    line = u"black";
    // A width of its own stays.
    if (lineWidth == 0) lineWidth = 1;
  }
  if (AText && has(LineColor)) {
    line = (Cardinal(prop(LineColor, 0)) >> 24) == 0xFF ? String() : String(u"#");
  } else if (has(LineColor)) {
    const Cardinal v = Cardinal(prop(LineColor, 0));
    line = ColorToHTML(ResolveColor(v, AOwner));
    // FF in the top byte means no line and is tested first, because it also contains the 0x08
    // scheme flag.
    if ((v >> 24) == 0xFF) line.clear();
    else if ((v & 0x08000000) && AOwner) line = OArtHtmlOwnerColor(AOwner, Integer((v & 0xFF) << 24));
  }
  const Cardinal lineBool = Cardinal(prop(LineBooleans, 0));
  if ((lineBool & (1u << 19)) && !(lineBool & (1u << 3))) line.clear();
  if (!line.empty() && !AText) {
    lineStyle = u"solid";
    // The dash patterns are reduced to the two that CSS borders have. dashKind carries the same
    // choice to the preset drawing: 0 solid, 1 dashed, 2 dotted.
    switch (prop(LineDashing, 0)) {
      case 1: case 3: case 4: case 6: case 7: case 8: case 9: case 10:
        lineStyle = u"dashed";
        dashKind = 1;
        break;
      case 2: case 5:
        lineStyle = u"dotted";
        dashKind = 2;
        break;
      default: break;
    }
  }
  // Comes last so that it overrules a stored line colour and width as well as the default black.
  if (!lineAllowed) {
    lineWidth = 0;
    line.clear();
  }

  // Geometry.
  String extra;
  bool custom = false, presetDrawn = false;
  switch (ShapeType) {
    case 2: {
      // The first adjust value is the corner's radius in 21600ths of the shorter
      // side (a sixth by default); 0 makes a plain rectangle.
      const double side = std::min(std::abs(double(box.Right) - box.Left), std::abs(double(box.Bottom) - box.Top));
      // For a shorter side of 60 the default 3600 gives a radius of 10, and the limit of 10800
      // gives 30, half the side, which is the largest a corner can be.
      const double r = side * std::clamp(prop(AdjustValue, 3600), 0, 10800) / 21600.0;
      if (r > 0) extra = u" border-radius: " + FloatToStrDot(r, 2) + u"px;";
      break;
    }
    case 3: extra = u"border-radius: 50%;"; break;
    // Plain boxes. Type 75 has a name in the preset table but must not be drawn as that preset, so
    // it stops here.
    case 0: case 1: case 75: case 202: break;
    default: {
      const String name = PresetName(ShapeType);
      // The text of a preset drawing is a no-break space after its paths; only a
      // picture or object inside needs its text rectangle.
      if (THtXMLNode* node = AText && !name.empty() && !has(Picture) && ObjectId == 0
                                 ? GetOOShapeLibrary()->GetShape(name)
                                 : nullptr) {
        const size_t svg = AText->Mark();
        AText->Open(u"svg");
        if (node->NodebyName(u"pathLst")) {
          AText->Open(u"foreignobject");
          AText->Open(u"div");
          AText->Text(u"\u00A0");
          AText->Close();
          AText->Close();
        }
        AText->Close();
        // Moves the drawing ahead of a picture fill already written, matching the order of the
        // HTML branch, which puts the SVG in front.
        AText->MoveBefore(start, svg);
        drawn = custom = presetDrawn = true;
      } else if (!name.empty()) {
        // Kept because box is replaced below by the text rectangle, which is relative to this
        // corner.
        const TRect at = box;
        TRect textBox = box;
        // The gradient element is used if there is one, unless the fill has been cleared since by
        // a picture or by the fill flags; then the cleared fill holds.
        const String svg = PresetSVG(name, svgFill.empty() || fill.empty() ? fill : svgFill, line, textBox, dashKind);
        if (!svg.empty()) {
          if (AText) {
            const size_t mark = AText->Mark();
            AText->Markup(svg);
            AText->MoveBefore(start, mark);
          } else {
            html = svg + html;
          }
          // The text rectangle is the preset's own; the drawing sits where the shape does.
          box = {OArtHtmlCoord(Int64(textBox.Left) + at.Left), OArtHtmlCoord(Int64(textBox.Top) + at.Top),
                 OArtHtmlCoord(Int64(textBox.Right) + at.Left), OArtHtmlCoord(Int64(textBox.Bottom) + at.Top)};
          drawn = true;
          custom = true;
          presetDrawn = true;
        }
      }
    }
  }

  // The default space is the box itself, which gives vertices a scale of 1. Each side that the
  // shape stores replaces its own entry.
  Integer geometry[4] = {box.Left, box.Top, box.Right, box.Bottom};
  for (Word i = 0; i < 4 && !AText; ++i)
    if (has(Word(GeoLeft + i))) geometry[i] = prop(Word(GeoLeft + i), 0);

  const bool hasBullets =
      std::any_of(ParagraphRuns.begin(), ParagraphRuns.end(), [](const auto& r) { return OArtHtmlIsListBullet(r.Text); });

  // The tag and its style attribute stay open from here through the background, shadow and border
  // code, until the placement below closes them. Whatever is added in between must be CSS
  // declarations.
  if (!AText) {
    html += u"<div shape-id=\"" + IntToStr(ShapeId) + u"\"";
    if (IsGroup()) html += u" isgroup=\"true\" ";
    html += prop(WrapText, 0) == 2 ? u" style=\"white-space: nowrap;" : u" style=\"white-space: pre-line;";
    html += AExtraStyle + extra;
    String t = OArtHtmlFlip(ShapeFlags);
    if (prop(Rotation, 0) != 0) t += u" rotate(" + FloatToStrDot(angle, 1) + u"deg)";
    if (!t.empty()) html += u"transform: " + t + u";";
  }

  // Shapes with a drawn preset or vertices of their own get fill and outline from the SVG; a CSS
  // background, shadow or border would show as a rectangle behind them.
  if (!custom) custom = has(Vertices);
  if (!custom) {
    if (!AText && !fill.empty())
      html += pictureFill || fill.starts_with(u"data:") ? u" background: url('" + fill + u"');"
                                                        : u" background: " + fill + u";";
    if (!AText && has(ShadowColor)) {
      const Cardinal alpha =
          has(ShadowOpacity) ? Cardinal(Round(FixedToFloat(prop(ShadowOpacity, 0)) * 255)) << 24 : 0xFF000000u;
      const String colour =
          ColorToHTML(alpha | (ResolveColor(Cardinal(prop(ShadowColor, 0)), AOwner) & 0xFFFFFF));
      const Integer dx = has(ShadowOffsetX) ? EMUToPixels(prop(ShadowOffsetX, 0)) : 2;
      const Integer dy = has(ShadowOffsetY) ? prop(ShadowOffsetY, 0) / 9525 : 2;
      const Cardinal sb = Cardinal(prop(ShadowBooleans, 0));
      // Needs the flags to be stored: then the shadow shows when bit 1 is set, or when bit 17 does
      // not say that bit 1 is meant.
      if (has(ShadowBooleans) && ((sb & 0x2) || !(sb & (1u << 17))))
        html += u"box-shadow: " + IntToStr(dx) + u"px " + IntToStr(dy) + u"px 2px " + colour + u";";
    }
    if (has(LineColor) && !line.empty()) {
      if (lineWidth == 0) lineWidth = 1;
      for (const char16_t* side : {u"top", u"left", u"bottom", u"right"})
        if (!AText)
          html += String(u"border-") + side + u": " + lineStyle + u" " + line + u" " + FloatToStrDot(lineWidth, 2) +
                  u"px;";
      // In text mode no border is written, but the shape must still count as drawn, or its
      // elements would be dropped at the end.
      drawn = true;
    } else if (!line.empty() && ShapeType > 0 && box.Right > box.Left) {
      if (!AText) html += u" border: " + lineStyle + u" " + line + u" " + FloatToStrDot(lineWidth, 2) + u"px;";
      drawn = true;
    }
  }

  const Integer anchor = prop(AnchorText, 0);
  // 1 is the middle and 2 the bottom; other anchors leave the text at the top. A value other than
  // 0 opens one more div, which the end of the method must close on the same condition.
  const int vAnchor = (anchor == 1 || anchor == 4) ? 1 : (anchor == 2 || anchor == 5 || anchor == 7 || anchor == 9) ? 2 : 0;

  if (AText)
    AText->Open(u"div");
  else if (custom || box.Right != box.Left)
    html += u" " + OArtHtmlPlace(box, quarterTurn);
  else
    html += u" left: 0px; top: 0px; width: 100%; height: 100%; \">";

  // Pictures.
  if (AOwner)
    for (const TOfficeArtProperty& pp : P) {
      // Walks the whole list because a shape may store the picture property more than once, and a
      // lookup would give just one of them.
      if (pp.Id != Picture) continue;
      const TOfficeArtPicture* p = AOwner->GetPicture(pp.Value - 1);
      if (!p) continue;
      drawn = true;
      TBytes data = p->Data;
      String format = p->Format;
      if (has(PictureTransparent)) AOwner->MakeTransparent(data, format, prop(PictureTransparent, 0));
      // The size is written into the img element, so a box still without width is read again from
      // the shape.
      if (box.Right == box.Left) box = OArtHtmlBox(GetRect());
      if (!OArtHtmlIsVector(format)) {
        if (imagesEnabled && AText) {
          AText->Open(u"img");
          AText->Close();
        } else if (imagesEnabled) {
          // The enclosing block has its sides exchanged for a quarter turn, so the image's sides
          // are exchanged with it.
          html += u"<img index=\"" + IntToStr(pp.Value - 1) + u"\" style=\"position: absolute;left: 0px; top: 0px; \" src=\"" +
                  pictureSource(data, format, pp.Value - 1) +
                  u"\" loading=\"lazy\" width=\"" + IntToStr(quarterTurn ? box.Height() : box.Width()) +
                  u"\" height=\"" + IntToStr(quarterTurn ? box.Width() : box.Height()) + u"\"/>";
        }
      } else {
        TOfficeArtPicture q{data, format, p->Width, p->Height};
        if (AText)
          AText->Markup(OArtHtmlVectorPicture(q, box, !imagesEnabled));
        else
          html += OArtHtmlVectorPicture(q, box, !imagesEnabled);
      }
    }

  if (ObjectId != 0 && AOwner) {
    if (AText)
      AText->Markup(AOwner->GetOLEObjectHTML(ObjectId, box.Width(), box.Height()));
    else
      html += AOwner->GetOLEObjectHTML(ObjectId, box.Width(), box.Height());
  }

  // A drawn preset already is the shape's outline: its path would come again,
  // squeezed into the preset's text rectangle. The outline fills the shape's
  // box, so it comes before the block that places the text vertically.
  if (const TOfficeArtProperty* v = FindOfficeArtProperty(P, Vertices); v && !presetDrawn) {
    // Paths only: no text.
    if (AText) {
      AText->Open(u"svg");
      AText->Close();
    } else {
      html += CustomGeometrySVG(v->Data, box, geometry, svgFill.empty() || fill.empty() ? fill : svgFill, line, fillPicture);
    }
    // A path with an outline only is still drawn.
    drawn = true;
  }

  if (AText && vAnchor != 0)
    AText->Open(u"div");
  else if (vAnchor == 1)
    html += u"<div style=\"position: absolute; top: 50%; width:100%; transform: translatey(-50%);\">";
  else if (vAnchor == 2)
    html += u"<div style=\"position: absolute; bottom: 0;\">";
  if (hasBullets) {
    if (AText)
      AText->Open(u"ul");
    else
      html += u"<ul>";
  }

  // Left, top, right and bottom, in the order of kMargins. Text mode has no margins and skips the
  // calculation.
  const auto insets = AText ? std::array<Integer, 4>{} : GetTextInsets(ClientAnchor, geometry);

  if (ParagraphRuns.empty() && AText) {
    AText->Open(u"div");
    ShapeTextToInnerText(*AText, Text);
    AText->Close();
  } else if (ParagraphRuns.empty()) {
    html += u"<div style=\"";
    static const char16_t* const kMargins[] = {u"margin-left: ", u"margin-top: ", u"margin-right: ", u"margin-bottom: "};
    for (size_t i : {0u, 2u, 1u, 3u})
      if (insets[i] != 0) html += kMargins[i] + IntToStr(insets[i]) + u"px;";
    html += u"\">" + ShapeTextToHTML(Text) + u"</div>";
  } else {
    const Integer len = Integer(Text.size());
    // Index of the first character run that may still reach the current line. It carries over
    // between paragraphs, so the runs are not searched from the start for each one.
    size_t k = 0;
    for (TOfficeTextRun& pr : ParagraphRuns) {
      const Integer s = std::max(1, pr.Start);
      // Run positions count from 1 and the end is inclusive. The sum is made in 64 bits so that a
      // huge length cannot overflow before it is cut to the text; runs left empty by this are
      // skipped.
      const Integer e = Integer(std::min<Int64>(Int64(pr.Start) + pr.Length - 1, len));
      if (pr.Length <= 0 || s > e) continue;
      const bool bulletOwn = !OArtHtmlIsListBullet(pr.Text);
      // A run marked as a list or indented becomes a list item, the rest a plain block.
      const String tag = (!bulletOwn || GetIndentLevel(s) > 0) ? u"li" : u"div";
      // A bullet is written as it stands: markup in it is read as markup.
      auto bullet = [&] {
        if (pr.Text.find_first_of(u"<&") == String::npos)
          AText->Text(pr.Text);
        else
          AText->Markup(pr.Text);
      };
      if (!CharacterRuns.empty() && !AText) {
        const String size = CharacterRuns.front().Style.GetValue(u"font-size");
        // Taken from the first character run, so that the marker and the line height follow the
        // text's size. pr is a reference, so the shape's own run keeps the size afterwards.
        if (!size.empty()) pr.Style.SetValue(u"font-size", size);
      }
      String open;
      if (!AText) {
        open = pr.Style.AsString() + u"position:relative;";
        switch (prop(TextFlow, 0)) {
          case 1: case 3: case 5: open += u"transform: rotate(90deg);"; break;
          case 2: open += u"transform: rotate(-90deg);"; break;
          default: break;
        }
        if (insets[0] != 0) open += u"margin-left: " + IntToStr(insets[0]) + u"px;";
        if (insets[2] != 0) open += u"margin-right: " + IntToStr(insets[2]) + u"px;";
      }
      // Character runs are in text order: the search goes back only when a
      // paragraph run starts before the one written last.
      if (k > 0 && k < CharacterRuns.size() && CharacterRuns[k].Start > s) k = 0;
      Integer pos = s;
      for (;;) {
        Integer lineEnd = e;
        // A paragraph is split after each carriage return, which stays with the line it ends. For
        // "ab\rcd" with s = 1 and e = 5 the lines are 1 to 3 and 4 to 5. Positions count from 1,
        // hence the i - 1.
        for (Integer i = pos; i <= e; ++i)
          if (Text[size_t(i - 1)] == u'\r') {
            lineEnd = i;
            break;
          }
        if (AText)
          AText->Open(tag);
        else
          html += u"<" + tag + u" style=\"" + EncodeHTMLAttr(open) + u"\">";
        while (k < CharacterRuns.size() && Int64(CharacterRuns[k].Start) + CharacterRuns[k].Length - 1 < pos) ++k;
        // No character run reaches this line, so it is written without spans, in the paragraph's
        // style alone. The bullet goes in front of the first line and is not repeated.
        if (k >= CharacterRuns.size()) {
          const StringView piece = StringView(Text).substr(size_t(pos - 1), size_t(lineEnd - pos + 1));
          if (AText) {
            if (pos == s && bulletOwn) bullet();
            ShapeTextToInnerText(*AText, piece);
          } else {
            if (pos == s && bulletOwn) html += pr.Text;
            html += ShapeTextToHTML(String(piece));
          }
        } else {
          // Uses its own index and leaves k alone, since a run may go on into the next line. In
          // the example above a run over all five characters gives one span for 1 to 3 and another
          // for 4 to 5.
          for (size_t j = k; j < CharacterRuns.size() && CharacterRuns[j].Start <= lineEnd; ++j) {
            const TOfficeTextRun& cr = CharacterRuns[j];
            // The run is cut to the line on both sides. If nothing is left, b is below a and the
            // span stays empty.
            const Integer a = std::max(cr.Start, pos);
            const Integer b = Integer(std::min<Int64>(Int64(cr.Start) + cr.Length - 1, lineEnd));
            if (AText) {
              AText->Open(u"span");
              if (a == pos && bulletOwn) bullet();
              if (b >= a) ShapeTextToInnerText(*AText, StringView(Text).substr(size_t(a - 1), size_t(b - a + 1)));
              AText->Close();
              continue;
            }
            html += u"<span style=\"" + EncodeHTMLAttr(TextRunStyle(cr, AOwner)) + u"\">";
            if (a == pos && bulletOwn) html += pr.Text;
            if (b >= a) html += ShapeTextToHTML(Text.substr(size_t(a - 1), size_t(b - a + 1)));
            html += u"</span>";
          }
        }
        if (AText)
          AText->Close();
        else
          html += u"</" + tag + u">";
        // Tested with the inclusive end, so a paragraph that ends in a carriage return does not
        // get an extra empty line.
        if (lineEnd >= e) break;
        pos = lineEnd + 1;
      }
    }
  }

  if (Children && ADepth < kOArtHtmlMaxDepth)
    for (Integer i = 0; i < Children->Count(); ++i) {
      // Written before the closing tags, so children lie inside this shape's block and are placed
      // relative to it. In text mode the call returns empty text and writes to AText instead.
      // Having a child counts as drawn even if that child writes nothing.
      html += Children->Shapes(i)->AsHTMLDepth(AOwner, u"position: absolute;", nullptr, ADepth + 1, AText);
      drawn = true;
    }

  if (AText) {
    // Closes in the reverse order of opening: the list, the vertical anchor's block, then the
    // shape's own. The conditions must match those used to open them.
    if (hasBullets) AText->Close();
    if (vAnchor != 0) AText->Close();
    AText->Close();
    // Removes what this shape has written since its mark, the counterpart of the empty string
    // returned in HTML mode.
    if (!drawn && fill.empty()) AText->Drop(start);
    return String();
  }
  if (hasBullets) html += u"</ul>";
  if (vAnchor != 0) html += u"</div>";
  html += u"</div>";
  // Tested at the end because text, pictures, objects, borders and children can each make the
  // shape worth writing; a fill alone is enough too.
  if (!drawn && fill.empty()) return String();
  return html;
}
