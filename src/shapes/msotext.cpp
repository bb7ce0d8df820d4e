// DrawingML text bodies: body, paragraph and run properties to CSS, the text
// block of a shape, the base paragraph writer and the run writer.
#include <cmath>

#include "convert/oodocument.h"
#include "convert/officeutils.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "shapes/msoshape.h"

// The result carries its own single quotes, so callers append it as it is. HTML escaping is a
// separate, later step: ShapeStyleAttr encodes the whole style text once.
String CSSFontString(const String& Name) {
  String s = u"'";
  for (Char c : Name) {
    if (c == u'\'' || c == u'\\') {
      s += u'\\';
      s += c;
    } else if (c < u' ') {
      // The blank ends the escape. A line feed becomes a backslash, "A" and a blank; without the
      // blank, a following hex digit in the name would be taken as part of the escape.
      s += u"\\" + IntToHex(c, 1) + u" ";
    } else {
      s += c;
    }
  }
  return s + u"'";
}

String ShapeStyleAttr(const TCSSStyleSet& S) { return EncodeHTMLAttr(S.AsString()); }

namespace {

// Placeholder chains come from documents; a longer one is a loop.
constexpr Integer kMaxPlaceholderChain = 32;

// The integer at a child path's "val", 0 when missing or malformed.
Integer LenientValue(THtXMLNode* N, StringView Path) {
  THtXMLNode* v = N->NodebyName(Path);
  return v ? StrToIntDef(v->Attr(u"val"), 0) : 0;
}

}  // namespace

// Sets a property only when its attribute is present. TextBodyToHTML relies on this: what is left
// unset here can still come from a placeholder further along the chain.
void TMSOShape::BodyPropertiesToCSS(TCSSStyleSet& Style, THtXMLNode* BodyPr) {
  // Every non-empty anchor other than "b" and "t", such as "ctr", ends up as middle; a missing one
  // leaves the property unset.
  const String& anchor = BodyPr->Attr(u"anchor");
  if (anchor == u"b") Style.SetValue(u"vertical-align", u"bottom");
  else if (anchor == u"t") Style.SetValue(u"vertical-align", u"top");
  else if (!anchor.empty()) Style.SetValue(u"vertical-align", u"middle");
  const struct {
    const char16_t* Attr;
    const char16_t* Property;
  } insets[] = {{u"lIns", u"padding-left"}, {u"rIns", u"padding-right"}, {u"tIns", u"padding-top"},
                {u"bIns", u"padding-bottom"}};
  // The test is for presence, not value, so an explicit inset of 0 is written as 0px and keeps the
  // 5px default of TextBodyToHTML out.
  for (const auto& i : insets)
    if (BodyPr->HasAttribute(i.Attr)) Style.SetValue(i.Property, IntToStr(EMUToPixels(BodyPr->GetAttrI(i.Attr))) + u"px");
  // TextBodyToHTML writes its own pre-wrap before this set's text, so the later "pre" declaration
  // wins in the browser.
  if (BodyPr->Attr(u"wrap") == u"none") Style.SetValue(u"white-space", u"pre");
}

// Called several times on one set, from the most general source to the paragraph itself. A present
// attribute overwrites the earlier value, and an absent one leaves it alone.
void TMSOShape::ParagraphPropertiesToCSS(TCSSStyleSet& Style, THtXMLNode* PPr) {
  const String& algn = PPr->Attr(u"algn");
  if (algn == u"ctr") Style.SetValue(u"text-align", u"center");
  else if (algn == u"r") Style.SetValue(u"text-align", u"right");
  else if (algn == u"l") Style.SetValue(u"text-align", u"left");
  else if (algn == u"just" || algn == u"distr") Style.SetValue(u"text-align", u"justify");
  // The paragraph's left margin and its first line's indent (negative: a
  // hanging bullet, which the paragraph writers place in it).
  if (!PPr->Attr(u"marL").empty()) Style.SetValue(u"margin-left", IntToStr(EMUToPixels(StrToIntDef(PPr->Attr(u"marL"), 0))) + u"px");
  if (!PPr->Attr(u"indent").empty())
    Style.SetValue(u"text-indent", IntToStr(EMUToPixels(StrToIntDef(PPr->Attr(u"indent"), 0))) + u"px");
  // An explicit "0" must be told apart from a missing attribute: it blanks a break-all that a more
  // general level may have set.
  if (PPr->Attr(u"latinLnBrk") == u"0") Style.SetValue(u"word-break", String());
  else if (PPr->GetAttrB(u"latinLnBrk")) Style.SetValue(u"word-break", u"break-all");
  if (THtXMLNode* tabs = PPr->NodebyName(u"a:tabLst")) {
    String stops;
    for (THtNode* t : tabs->Children())
      if (!t->Tag().empty()) stops += IntToStr(EMUToPixels(t->GetAttrI(u"pos"))) + u"px ";
    if (!stops.empty()) Style.SetValue(u"tab-stops", stops);
  }
  // Percentages are in thousandths of a percent, and 100% stands for a CSS line height of 1.2. A
  // val of 90000 gives 90000 * 1.2 / 100000 = 1.08.
  if (THtXMLNode* ln = PPr->NodebyName(u"a:lnSpc")) {
    THtXMLNode* pct = ln->NodebyName(u"a:spcPct");
    if (pct && !pct->Attr(u"val").empty())
      Style.SetValue(u"line-height", FloatToStrDot(LenientValue(ln, u"a:spcPct") * 1.2 / 100000, 2));
  }
  // Points are in hundredths and win over a percentage when both are given: 600 gives 6pt, while a
  // percentage of 50000 gives 0.5em, relative to the font size.
  if (THtXMLNode* bef = PPr->NodebyName(u"a:spcBef")) {
    THtXMLNode* pts = bef->NodebyName(u"a:spcPts");
    THtXMLNode* pct = bef->NodebyName(u"a:spcPct");
    if (pts && !pts->Attr(u"val").empty())
      Style.SetValue(u"padding-top", FloatToStrDot(LenientValue(bef, u"a:spcPts") / 100.0, 2) + u"pt");
    else if (pct && !pct->Attr(u"val").empty())
      Style.SetValue(u"padding-top", FloatToStrDot(LenientValue(bef, u"a:spcPct") / 100000.0, 2) + u"em");
  }
  // The reduction is taken from the 1.2 base: 20000 gives (1 - 0.2) * 1.2 = 0.96. It comes from
  // the shape's own body, not from a placeholder, and is written after a:lnSpc so that it has the
  // last word.
  THtXMLNode* fit = FindOwnNode(GetPrefix() + u"txBody/a:bodyPr/a:normAutofit");
  if (fit && !fit->Attr(u"lnSpcReduction").empty())
    Style.SetValue(u"line-height", FloatToStrDot((1 - fit->GetAttrI(u"lnSpcReduction") / 100000.0) * 1.2, 2));
}

// Writes on top of what Style already holds, so callers apply list defaults first and the run's
// own properties last.
void TMSOShape::RunPropertiesToCSS(TCSSStyleSet& Style, THtXMLNode* RPr) {
  // Sizes are in hundredths of a point and the autofit scale is in thousandths of a percent: sz
  // 1800 with a fontScale of 62500 gives 18 * 0.625 = 11.25pt.
  if (RPr->HasAttribute(u"sz")) {
    Double size = RPr->GetAttrI(u"sz") / 100.0;
    THtXMLNode* fit = FindOwnNode(GetPrefix() + u"txBody/a:bodyPr/a:normAutofit");
    if (fit && !fit->Attr(u"fontScale").empty()) size = size * fit->GetAttrI(u"fontScale") / 100000;
    Style.SetValue(u"font-size", FloatToStrDot(size, 2) + u"pt");
  }
  if (RPr->GetAttrB(u"b")) Style.SetValue(u"font-weight", u"bold");
  if (RPr->GetAttrB(u"i")) Style.SetValue(u"font-style", u"italic");
  const String& u = RPr->Attr(u"u");
  if (RPr->GetAttrB(u"u") || u == u"sng" || u == u"dbl" || u == u"words" || u == u"dash" || u == u"dotted")
    Style.SetValue(u"text-decoration", u"underline");
  if (RPr->Attr(u"strike") == u"sngStrike") Style.SetValue(u"text-decoration", u"line-through");
  // "tag" is no CSS property but a note to RunToHTML, which takes it out again and uses it as the
  // element name. This step must stay after the sz step because it rescales the font-size found in
  // Style, for example 20px to 14px.
  if (RPr->HasAttribute(u"baseline")) {
    const Integer baseline = RPr->GetAttrI(u"baseline");
    if (baseline > 0) Style.SetValue(u"tag", u"sup");
    else if (baseline < 0) Style.SetValue(u"tag", u"sub");
    if (!Style.GetValue(u"font-size").empty())
      Style.SetValue(u"font-size", FloatToStrDot(Style.GetPx(u"font-size") * 0.7, 2) + u"px");
  }
  for (THtNode* n : RPr->Children()) {
    auto* c = static_cast<THtXMLNode*>(n);
    const String& tag = c->Tag();
    if (tag == u"a:solidFill") {
      Style.SetValue(u"color", ColorToCSS(c, String(), false));
    } else if (tag == u"a:gradFill") {
      // CSS color takes a single colour, so one gradient stop stands for the whole gradient.
      if (THtXMLNode* stop = c->NodebyName(u"a:gsLst/a:gs")) Style.SetValue(u"color", ColorToCSS(stop, String(), false));
    } else if (tag == u"a:effectLst") {
      if (THtXMLNode* shadow = c->NodebyName(u"a:outerShdw")) Style.SetValue(u"text-shadow", ShadowToCSS(shadow));
    } else if (tag == u"a:latin") {
      // Without a document there is no theme to ask, and the typeface is used as written.
      TOODocument* doc = GetDocument();
      const String& face = c->Attr(u"typeface");
      Style.SetValue(u"font-family", CSSFontString(doc ? doc->GetThemeFont(face) : face));
    }
  }
}

// Collects the body properties, opens the positioned block and fills it with the paragraphs. The
// block is written even when text is off or the shape has no body.
String TMSOShape::TextBodyToHTML(TRectF Box) {
  TCSSStyleSet q;
  Integer steps = 0;
  // Goes from the shape itself outwards, and AddMissing only fills gaps, so the nearest shape that
  // sets a property decides it. Each step asks for its own prefix, and the step limit ends a chain
  // that loops back on itself.
  for (TMSOShape* s = this; s && steps < kMaxPlaceholderChain; s = s->Placeholder, ++steps)
    if (THtXMLNode* bodyPr = s->FindOwnNode(s->GetPrefix() + u"txBody/a:bodyPr")) {
      TCSSStyleSet scratch;
      BodyPropertiesToCSS(scratch, bodyPr);
      q.AddMissing(scratch);
    }
  // Added after the chain, so the defaults reach only what no shape in it has set.
  TCSSStyleSet defaults;
  for (const char16_t* side : {u"padding-left", u"padding-right", u"padding-top", u"padding-bottom"})
    defaults.SetValue(side, u"5px");
  defaults.SetValue(u"vertical-align", u"top");
  q.AddMissing(defaults);
  if (!q.GetValue(u"padding-left").empty()) Box.Left += q.GetPx(u"padding-left");
  if (!q.GetValue(u"padding-right").empty()) Box.Right -= q.GetPx(u"padding-right");
  String html = u"<div style=\"position:absolute;left:" + IntToStr(RoundPixels(Box.Left)) + u"px;top:" +
                IntToStr(RoundPixels(Box.Top)) + u"px;width:" + IntToStr(RoundPixels(Double(Box.Right) - Box.Left)) +
                u"px;height:" + IntToStr(RoundPixels(Double(Box.Bottom) - Box.Top)) + u"px;white-space:pre-wrap;" +
                ShapeStyleAttr(q) + u"\">";
  // A positioned box is a block whatever display it asks for, and vertical-align
  // moves nothing in a block: a flex column inside it puts the paragraphs at the
  // middle or the bottom.
  const String anchor = q.GetValue(u"vertical-align");
  const bool column = anchor == u"middle" || anchor == u"bottom";
  if (column)
    html += u"<div style=\"display:flex;flex-direction:column;height:100%;justify-content:" +
            String(anchor == u"middle" ? u"center" : u"flex-end") + u"\">";
  if (FTextOn)
    if (THtXMLNode* body = FindOwnNode(GetPrefix() + u"txBody")) {
      // Numbers count the a:p children from 1, whether or not a paragraph shows its number.
      Integer number = 0;
      for (THtNode* p : body->Children())
        if (p->Tag() == u"a:p") html += ParagraphToHTML(static_cast<THtXMLNode*>(p), ++number, nullptr);
    }
  // Must close exactly what was opened above: the flex column adds a second div.
  return html + (column ? u"</div></div>" : u"</div>");
}

// Layers the styles from general to specific: StartStyle, the body's level 1 list defaults,
// MergeStyle, then the run's own a:rPr.
String RunToHTML(TMSOShape* Shape, THtXMLNode* Run, const TCSSStyleSet* StartStyle, const TCSSStyleSet* MergeStyle,
                 String& FontSize, const String* Text) {
  TCSSStyleSet s;
  if (StartStyle) s.Assign(*StartStyle);
  // The list defaults are found by climbing from the run to its paragraph and on to the body; a
  // run without these parents just goes without them.
  THtXMLNode* paragraph = Run->Parent();
  THtXMLNode* body = paragraph ? paragraph->Parent() : nullptr;
  if (THtXMLNode* def = body ? body->NodebyName(u"a:lstStyle/a:lvl1pPr/a:defRPr") : nullptr)
    Shape->RunPropertiesToCSS(s, def);
  if (MergeStyle) s.Merge(*MergeStyle);
  String text;
  for (THtNode* n : Run->Children()) {
    auto* c = static_cast<THtXMLNode*>(n);
    if (c->Tag() == u"a:rPr") Shape->RunPropertiesToCSS(s, c);
    else if (c->Tag() == u"a:t") text = c->TextContent();
  }
  // An a:endParaRPr has no a:t to take text from, so it gets one space. A Text argument replaces
  // either.
  if (Run->Tag() == u"a:endParaRPr") text = u" ";
  if (Text) text = *Text;
  // The note left by RunPropertiesToCSS is blanked before the set is serialized, so it does not
  // reach the style attribute.
  String element = s.GetValue(u"tag");
  if (element.empty()) element = u"span";
  else s.SetValue(u"tag", String());
  FontSize = s.GetValue(u"font-size");
  return u"<" + element + u" style=\"" + ShapeStyleAttr(s) + u"\">" + EncodeHTMLText(text) + u"</" + element + u">";
}

// Paragraph properties are layered from the main part's default text style through the
// placeholder's list style to the paragraph's own a:pPr.
String TMSOShape::ParagraphToHTML(THtXMLNode* Paragraph, Integer Number, const TCSSStyleSet* BaseStyle) {
  TCSSStyleSet p;
  TOODocument* doc = GetDocument();
  if (THtXMLNode* main = doc ? doc->MainPart() : nullptr)
    if (THtXMLNode* lvl = main->NodebyName(u"p:defaultTextStyle/a:lvl1pPr")) ParagraphPropertiesToCSS(p, lvl);
  if (Placeholder)
    if (THtXMLNode* lvl = Placeholder->FindOwnNode(u"p:txBody/a:lstStyle/a:lvl1pPr")) ParagraphPropertiesToCSS(p, lvl);
  THtXMLNode* pPr = Paragraph->NodebyName(u"a:pPr");
  if (pPr) ParagraphPropertiesToCSS(p, pPr);
  // A bullet character wins over automatic numbering, which turns a Number of 3 into "3.". A
  // non-empty bullet also implies that pPr is set, which the bullet code below relies on.
  String bullet;
  if (THtXMLNode* bu = pPr ? pPr->NodebyName(u"a:buChar") : nullptr) bullet = bu->Attr(u"char");
  else if (pPr && pPr->NodebyName(u"a:buAutoNum")) bullet = IntToStr(Number) + u".";

  // The runs are gathered apart from html because the bullet precedes them in the output but takes
  // its size from the first run that reports one.
  String html = u"<div style=\"" + ShapeStyleAttr(p) + u"\">", runs, fontSize;
  for (THtNode* n : Paragraph->Children()) {
    auto* c = static_cast<THtXMLNode*>(n);
    if (c->Tag() == u"a:r" || c->Tag() == u"a:fld") {
      String size;
      runs += RunToHTML(this, c, nullptr, BaseStyle, size);
      if (fontSize.empty()) fontSize = size;
    } else if (c->Tag() == u"a:br") {
      runs += u"<br>";
    }
  }
  if (!bullet.empty()) {
    if (fontSize.empty()) fontSize = p.GetValue(u"font-size");
    // The set can be reused for the bullet because the paragraph's style is already in html; the
    // fallback font size has to be read before this.
    p.Clear();
    GetDefaultTextStyle(p);
    p.SetValue(u"font-size", fontSize);
    if (THtXMLNode* font = pPr->NodebyName(u"a:buFont"); font && !font->Attr(u"typeface").empty())
      p.SetValue(u"font-family", doc ? doc->GetThemeFont(font->Attr(u"typeface")) : font->Attr(u"typeface"));
    // The bullet is document text: escaped like the runs.
    html += u"<span style=\"" + ShapeStyleAttr(p) + u"\">" + EncodeHTMLText(bullet) + u"</span>";
  }
  return html + runs + u"</div>";
}
