// The fill, gradient, crop and shadow writers of DrawingML shapes.
#include <cmath>

#include "convert/officeutils.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "shapes/msoshape.h"

namespace {

// Other path kinds count as not circular, so both gradient writers treat them as linear.
bool IsCircleGradient(THtXMLNode* GradFill) {
  THtXMLNode* path = GradFill->NodebyName(u"a:path");
  return path && path->Attr(u"path") == u"circle";
}

// Kept apart from GetGradientAngle, whose 90 for a missing angle cannot be told from a real one.
bool HasLinearAngle(THtXMLNode* GradFill) {
  THtXMLNode* lin = GradFill->NodebyName(u"a:lin");
  return lin && !lin->Attr(u"ang").empty();
}

// div 1000 of an attribute read strictly.
Integer StopPercent(THtXMLNode* Stop) { return Stop->GetAttrI(u"pos") / 1000; }

}  // namespace

// Turns a DrawingML angle, in 60000ths of a degree with 0 pointing right, into a CSS angle, where
// 0 points up. An ang of 5400000 gives 90 and so 180; 16200000 gives 270, which wraps to -90 and
// so to 0. Angles from 0 upwards come out within 0..359, as the cases in GradientToSVGText expect.
Integer GetGradientAngle(THtXMLNode* GradFill) {
  if (!HasLinearAngle(GradFill)) return 90;
  Integer n = GradFill->NodebyName(u"a:lin")->GetAttrI(u"ang") / 60000;
  while (n >= 270) n -= 360;
  return n + 90;
}

// Crop receives percentages of the picture's sides, not coordinates: l="25000" gives a Left of 25,
// and a missing or malformed side gives 0. Without a source rectangle, or with one that has no
// attributes, the result is false and Crop is left as it was.
bool GetSourceRect(THtXMLNode* BlipFill, TRectF& Crop) {
  THtXMLNode* src = BlipFill ? BlipFill->NodebyName(u"a:srcRect") : nullptr;
  if (!src || !src->Attributes() || src->Attributes()->Count == 0) return false;
  const auto percent = [&](StringView Name) { return Single(StrToIntDef(src->Attr(Name), 0)) / 1000; };
  Crop = {percent(u"l"), percent(u"t"), percent(u"r"), percent(u"b")};
  return true;
}

String CroppedPictureHTML(THtXMLNode* Blip, Integer Width, Integer Height,
                          const std::function<void(TFastString&)>& Source) {
  TFastString out;
  TRectF crop{};
  // The crop rectangle is a sibling of the picture node, hence the step up to the parent.
  if (Blip->Parent() && GetSourceRect(Blip->Parent(), crop)) {
    out.Add(u"<div style=\"position:absolute;max-width:100%;max-height:100%;overflow:hidden;");
    if (Width) {
      out.Add(u"width:").AddInt(Width).Add(u"px;");
      // Percentages become pixels of the box. With Width 200, l 10% and r 20% they become 20 and
      // 40, so the image is placed at -20 and made 260 wide inside a div that hides the overflow.
      crop.Left = crop.Left * Width / 100, crop.Right = crop.Right * Width / 100;
    }
    if (Height) {
      out.Add(u"height:").AddInt(Height).Add(u"px;");
      crop.Top = crop.Top * Height / 100, crop.Bottom = crop.Bottom * Height / 100;
    }
    // 0 - x: no "-0" for an uncropped side.
    out.Add(u"\"><img style=\"position:relative;left:").AddDecimal(0 - crop.Left, 2).Add(u"px;top:");
    out.AddDecimal(0 - crop.Top, 2).Add(u"px;");
    if (Width && Height) {
      out.Add(u"width:").AddDecimal(Width + crop.Left + crop.Right, 2).Add(u"px;height:");
      out.AddDecimal(Height + crop.Top + crop.Bottom, 2).Add(u"px;");
    } else {
      out.Add(u"width:100%;height:100%;");
    }
    // Source is called while the style attribute is still open, and the text after it closes a
    // quote and the tag. So it has to end the style itself, add its attributes, and leave the last
    // one's value unclosed. The uncropped branch relies on the same contract.
    Source(out);
    out.Add(u"\"/></div>");
  } else {
    out.Add(u"<img style=\"position:absolute;max-width:100%;max-height:100%;");
    if (Width) out.Add(u"width:").AddDecimal(Width, 2).Add(u"px;");
    if (Height) out.Add(u"height:").AddDecimal(Height, 2).Add(u"px;");
    Source(out);
    out.Add(u"\"/>");
  }
  return out.AsString();
}

String GradientToSVGText(THtXMLNode* GradFill, const String& Id, const TGradientStopColor& StopColor) {
  const bool radial = IsCircleGradient(GradFill);
  String t = (radial ? u"<radialGradient id=\"" : u"<linearGradient id=\"") + EncodeHTMLAttr(Id) + u"\"";
  if (!radial) {
    // Angles other than these four write no coordinates, which leaves SVG's default direction,
    // left to right.
    switch (GetGradientAngle(GradFill)) {
      case 0: t += u" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\""; break;
      case 90: t += u" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\""; break;
      case 180: t += u" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\""; break;
      case 270: t += u" x1=\"1\" y1=\"0\" x2=\"0\" y2=\"0\""; break;
      default: break;
    }
  }
  t += u">";
  if (THtXMLNode* stops = GradFill->NodebyName(u"a:gsLst"))
    for (THtNode* n : stops->Children()) {
      auto* stop = static_cast<THtXMLNode*>(n);
      // Children without a tag name are not stops and have no position or colour to read.
      if (stop->Tag().empty()) continue;
      t += u"<stop offset=\"" + IntToStr(StopPercent(stop)) + u"%\" stop-color=\"" + EncodeHTMLAttr(StopColor(stop)) +
           u"\"/>";
    }
  return t + (radial ? u"</radialGradient>" : u"</linearGradient>");
}

String GradientToCSSText(THtXMLNode* GradFill, const TGradientStopColor& StopColor) {
  String t;
  if (IsCircleGradient(GradFill)) {
    t = u"radial-gradient(circle at ";
    if (THtXMLNode* rect = GradFill->NodebyName(u"a:path/a:fillToRect")) {
      const auto percent = [&](StringView Name) {
        // A missing side means the middle, 50; a given one is in thousandths of a percent, so
        // 25000 gives 25.
        return rect->Attr(Name).empty() ? 50 : StrToIntDef(rect->Attr(Name), 0) / 1000;
      };
      t += IntToStr(percent(u"l")) + u"% " + IntToStr(percent(u"t")) + u"%,";
    } else {
      t += u"center,";
    }
  } else {
    t = u"linear-gradient(";
    // Without an angle no direction is written, and CSS then runs from top to bottom.
    if (HasLinearAngle(GradFill)) {
      const Integer a = GetGradientAngle(GradFill);
      t += a == 180 ? String(u"to bottom,") : IntToStr(a) + u"deg,";
    }
  }
  if (THtXMLNode* stops = GradFill->NodebyName(u"a:gsLst"))
    for (THtNode* n : stops->Children()) {
      auto* stop = static_cast<THtXMLNode*>(n);
      if (stop->Tag().empty()) continue;
      t += StopColor(stop) + u" " + IntToStr(StopPercent(stop)) + u"%,";
    }
  // Drops the comma left after the last stop.
  t.pop_back();
  return t + u")";
}

// A fill with no element child holds no colour to convert, so it is drawn white.
String TMSOShape::FillColor(THtXMLNode* Fill, bool SVGMode) {
  for (THtNode* c : Fill->Children())
    if (!c->Tag().empty()) return ColorToCSS(Fill, String(), SVGMode);
  return u"#ffffff";
}

String TMSOShape::GradientToSVG(THtXMLNode* GradFill) {
  // The shape's number serves as the gradient's id, which keeps the ids of different shapes apart
  // within a page.
  return GradientToSVGText(GradFill, IntToStr(Number()),
                           [this](THtXMLNode* Stop) { return ColorToCSS(Stop, String(), false); });
}

String TMSOShape::GradientToCSS(THtXMLNode* GradFill, const String& PlaceholderColor) {
  return GradientToCSSText(GradFill,
                           [&](THtXMLNode* Stop) { return ColorToCSS(Stop, PlaceholderColor, false); });
}

// Builds the value in the order box-shadow needs: horizontal offset, vertical offset, blur, then
// colour.
String TMSOShape::ShadowToCSS(THtXMLNode* Shadow) {
  Integer x = 0, y = 0;
  if (!Shadow->Attr(u"dist").empty()) {
    x = y = EMUToPixels(Shadow->GetAttrI(u"dist") / 2);
  } else {
    if (Shadow->HasAttribute(u"sx")) x = EMUToPixels(Shadow->GetAttrI(u"sx") / 2);
    if (Shadow->HasAttribute(u"sy")) y = EMUToPixels(Shadow->GetAttrI(u"sy") / 2);
  }
  const String& dir = Shadow->Attr(u"dir");
  if (dir == u"b") x = 0, y = -y;
  else if (dir == u"bl") y = -y;
  else if (dir == u"br") x = -x, y = -y;
  else if (dir == u"l") y = 0;
  else if (dir == u"r") y = 0, x = -x;
  else if (dir == u"t") x = 0;
  else if (dir == u"tr") x = -x;
  String t = IntToStr(x) + u"px " + IntToStr(y) + u"px " +
             FloatToStrDot(EMUToPixelsF(Single(StrToIntDef(Shadow->Attr(u"blurRad"), 0) / 2)), 2) + u"px ";
  // The colour is added when the shadow has an element child. Otherwise the value ends after the
  // blur, and CSS uses the element's text colour.
  for (THtNode* c : Shadow->Children())
    if (!c->Tag().empty()) return t + ColorToCSS(Shadow, String(), false);
  return t;
}
