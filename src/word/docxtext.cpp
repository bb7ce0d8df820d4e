// Runs, text, breaks, structured document tags and field characters as HTML.
#include <cmath>

#include "convert/activecontent.h"
#include "convert/symbolchars.h"
#include "convert/wordmodel/wordfields.h"
#include "core/colors.h"
#include "css/elementstyle.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "core/textutils.h"
#include "rtl/dateutils.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"
#include "word/docxhtmlmodel.h"

// The s_ prefix makes the class name start with a letter whatever the id starts with. ASCII
// letters, digits, hyphen, underscore and characters from 0xA0 up are kept and each other
// character becomes an underscore, so "Heading 1" gives s_Heading_1.
String DOCXStyleClass(const String& StyleId) {
  String s = u"s_";
  s.reserve(StyleId.size() + 2);
  for (Char c : StyleId) {
    const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                      c == u'-' || c == u'_' || c >= 0xA0;
    s += safe ? c : u'_';
  }
  return s;
}

// Maps character by character in a copy, so the result is as long as Text.
String SymbolText(const String& Text) {
  String s = Text;
  for (Char& c : s) c = SymbolCharToUnicode(c);
  return s;
}

// ---- Runs ---------------------------------------------------------------------------

THtXMLNode* TDOCXRNode::HasGraphic() const {
  // The VML picture is preferred when a run holds both kinds; null means the run has no graphic,
  // so the result serves as test and as node.
  THtXMLNode* g = NodebyName(u"w:pict");
  return g ? g : NodebyName(u"w:drawing");
}

// The inline node classes here share DOCXInlineAsHTML, so a change there reaches runs, text,
// breaks, structured tags and fields alike.
void TDOCXRNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

// ---- Text -----------------------------------------------------------------------------

void TDOCXTNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

void TDOCXTNode::AsText(TFastString& Out) {
  // A run's tab; a paragraph's tab stops (w:tabs) are no text.
  if (Tag() == u"w:tab") {
    if (Parent() && Parent()->Tag() == u"w:r") Out.AddChar(u'\t');
  } else {
    Out.Add(Content());
  }
}

// The kind of break is not looked at: a page or column break is a line end in plain text too.
void TDOCXBrNode::AsText(TFastString& Out) { Out.Add2Char(u'\r', u'\n'); }

void TDOCXBrNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

void TDOCXSDTNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

// ---- Fields ---------------------------------------------------------------------------

void TDOCXFieldNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

void TDOCXInstrNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

// ---- Run properties: reading and editing -------------------------------------------------

namespace {

// The element at Path under the run's own w:rPr, else under its style's.
THtXMLNode* DOCXRunProp(TDOCXRNode* R, const String& Tag) {
  // The run's own element wins as a whole, even when it switches a property off; the style is
  // asked only when the element is missing.
  if (THtXMLNode* n = R->NodebyName(u"w:rPr/" + Tag)) return n;
  THtXMLNode* style = R->StyleNode();
  return style ? style->NodebyName(u"w:rPr/" + Tag) : nullptr;
}

// The child of the run's properties with the tag, made when missing.
THtXMLNode* DOCXRunPropMade(TDOCXRNode* R, const String& Tag) {
  // Props() makes a missing w:rPr, so setters built on this need no null test. They write to the
  // run alone and leave the shared style untouched.
  THtXMLNode* props = R->Props();
  THtXMLNode* n = props->NodebyName(Tag);
  return n ? n : props->Add(Tag);
}

}  // namespace

// The tag picks the node class, which callers rely on when they cast the result. A negative At
// appends, otherwise the node goes in at that index.
THtXMLNode* DOCXNewChild(THtXMLNode* Parent, const String& Tag, Integer At) {
  auto* n = static_cast<THtXMLNode*>(DOCXNodeClass(Tag)->Create());
  n->SetTag(Tag);
  return At < 0 ? Parent->AddNode(n) : Parent->InsertNode(At, n);
}

THtXMLNode* TDOCXRNode::Props() {
  if (THtXMLNode* p = NodebyName(u"w:rPr")) return p;
  // At index 0, because WordprocessingML wants w:rPr before the run's content.
  return DOCXNewChild(this, u"w:rPr", 0);
}

TDOCXPNode* TDOCXRNode::Para() const {
  // Climbs through wrappers such as hyperlinks to the nearest paragraph. It throws rather than
  // returning null, so callers use the result untested.
  for (THtNode* n = Parent(); n; n = n->Parent())
    if (n->Tag() == u"w:p")
      if (auto* p = dynamic_cast<TDOCXPNode*>(n)) return p;
  throw EHtOfficeException(u"w:r element do not have w:p parent");
}

THtXMLNode* TDOCXRNode::AddLineBreak() { return DOCXNewChild(this, u"w:br", -1); }

void TDOCXRNode::CalcRunStyle() {
  RunStyle.Clear();
  TDOCXDocument* d = GetDocument();
  // The style is parsed first so that the run's own properties, parsed over it, win.
  if (THtXMLNode* style = StyleNode()) ParseStyle(style->NodebyName(u"w:rPr"), RunStyle, d, false);
  ParseStyle(NodebyName(u"w:rPr"), RunStyle, d, false);
}

String TDOCXRNode::GetFontFamily() {
  // Recalculated on each call, so earlier edits are seen; RunStyle is overwritten as a side
  // effect.
  CalcRunStyle();
  return RunStyle.GetValue(u"font-family");
}

Cardinal TDOCXRNode::GetTextColor() {
  THtXMLNode* c = DOCXRunProp(this, u"w:color");
  if (!c) return 0;
  // Automatic colour counts as opaque black, which keeps it apart from the 0 returned when no
  // colour is set.
  return c->Attr(u"w:val") == u"auto" ? 0xFF000000u : ParseColor(c->Attr(u"w:val"));
}

Cardinal TDOCXRNode::GetBackgroundColor() {
  // Order of precedence: the run's highlight, the run's shading, then the style's highlight and
  // the style's shading.
  THtXMLNode* n = NodebyName(u"w:rPr/w:highlight");
  if (!n) n = NodebyName(u"w:rPr/w:shd");
  if (!n)
    if (THtXMLNode* style = StyleNode()) {
      n = style->NodebyName(u"w:rPr/w:highlight");
      if (!n) n = style->NodebyName(u"w:rPr/w:shd");
    }
  if (!n) return 0;
  if (n->Tag() == u"w:shd") return ParseColor(n->Attr(u"w:fill"));
  const String& v = n->Attr(u"w:val");
  // A highlight of "none" on the run still ends the search, so it hides a style's background.
  return v == u"auto" || v == u"none" ? 0 : ParseColor(v);
}

Single TDOCXRNode::GetFontSize() {
  if (THtXMLNode* sz = DOCXRunProp(this, u"w:sz")) {
    Integer v = 0;
    TryStrToInt(sz->Attr(u"w:val"), v);
    // w:sz counts half-points: "21" is 10.5 points.
    return Single(v) / 2;
  }
  return Para()->GetFontSize();
}

THtFontStyles TDOCXRNode::GetFontStyles() {
  THtFontStyles s;
  const struct {
    const char16_t* Tag;
    THtFontStyle Style;
  } flags[] = {{u"w:b", hfsBold}, {u"w:i", hfsItalic}, {u"w:u", hfsUnderline}, {u"w:strike", hfsStrikeOut}};
  for (const auto& f : flags) {
    THtXMLNode* n = DOCXRunProp(this, f.Tag);
    if (!n) continue;
    const String& v = n->Attr(u"w:val");
    // Any other value switches the flag on, so both "single" and "double" underline count. A run's
    // own "0" turns off a style's bold, as the run's element is found first.
    if (v != u"0" && v != u"none" && v != u"false") s += f.Style;
  }
  return s;
}

void TDOCXRNode::SetTextColor(Cardinal Color) { DOCXRunPropMade(this, u"w:color")->SetAttr(u"w:val", ColorToHex(Color)); }

void TDOCXRNode::SetBackgroundColor(Cardinal Color) {
  // GetBackgroundColor reads a highlight before shading, so one left on the run would hide the new
  // colour.
  if (THtXMLNode* h = NodebyName(u"w:rPr/w:highlight")) h->Parent()->DeleteChild(h);
  DOCXRunPropMade(this, u"w:shd")->SetAttr(u"w:fill", ColorToHex(Color));
}

void TDOCXRNode::SetFontFamily(const String& Name) { DOCXRunPropMade(this, u"w:rFonts")->SetAttr(u"w:ascii", Name); }

void TDOCXRNode::SetFontSize(Single Points) {
  // Stored as whole half-points: 10.3 points becomes 20.6 and is written as 21, which reads back
  // as 10.5.
  DOCXRunPropMade(this, u"w:sz")->SetAttr(u"w:val", IntToStr(Integer(std::nearbyint(Points * 2))));
}

void TDOCXRNode::SetFontStyles(THtFontStyles Styles) {
  // The old styles include those inherited from the run's style. Only flags that differ are
  // written, so an unchanged double underline is not reduced to a single one. Switching off writes
  // an explicit off value, since removing the element would let the style's value through again.
  const THtFontStyles old = GetFontStyles();
  const struct {
    THtFontStyle Style;
    const char16_t* Tag;
    const char16_t* On;
    const char16_t* Off;
  } flags[] = {{hfsBold, u"w:b", u"1", u"0"},
               {hfsItalic, u"w:i", u"1", u"0"},
               {hfsUnderline, u"w:u", u"single", u"none"},
               {hfsStrikeOut, u"w:strike", u"1", u"0"}};
  for (const auto& f : flags)
    if (Styles.Contains(f.Style) != old.Contains(f.Style))
      DOCXRunPropMade(this, f.Tag)->SetAttr(u"w:val", Styles.Contains(f.Style) ? f.On : f.Off);
}

void TDOCXRNode::SetVerticalAlign(TVAlign Align) {
  switch (Align) {
    case vaTop:
    case vaBottom:
    case vaMiddle:
      DOCXRunPropMade(this, u"w:textAlignment")
          ->SetAttr(u"w:val", Align == vaTop ? u"top" : Align == vaBottom ? u"bottom" : u"middle");
      break;
    case vaSub:
    case vaSuper:
      DOCXRunPropMade(this, u"w:vertAlign")->SetAttr(u"w:val", Align == vaSub ? u"subscript" : u"superscript");
      break;
    default:
      break;
  }
}

// Each property is compared with the run's effective value first, so what the style or paragraph
// already gives is not repeated on the run.
void TDOCXRNode::ApplyHTMLSpanStyle(TBaseElementStyle* Source) {
  const String family = Source->FontFamily();
  if (family != GetFontFamily()) SetFontFamily(family);
  // CSS pixels to points, at 96 pixels and 72 points to the inch: 16px is 12 points.
  const Single size = Source->FontSize().GetPx() * 72 / 96;
  if (size != GetFontSize()) SetFontSize(size);
  // A colour with no alpha (transparent, and the default background) is no
  // colour: written out it would turn into white text or a white shading.
  const auto isColor = [](Cardinal c) { return (c >> 24) != 0; };
  const Cardinal color = Source->TextColor();
  if (isColor(color) && color != GetTextColor()) SetTextColor(color);
  const Cardinal background = Source->BackgroundColor();
  if (isColor(background) && background != GetBackgroundColor()) SetBackgroundColor(background);
  if (Source->TextStyle() != GetFontStyles()) SetFontStyles(Source->TextStyle());
  if (Source->VerticalAlign() != vaBaseLine) SetVerticalAlign(Source->VerticalAlign());
}

// ---- Paragraph editing -------------------------------------------------------------------

Single TDOCXPNode::GetFontSize() {
  Integer v = 0;
  // A size that is present but unreadable gives 0 and does not fall back to the style.
  if (THtXMLNode* sz = NodebyName(u"w:pPr/w:rPr/w:sz")) return TryStrToInt(sz->Attr(u"w:val"), v) ? Single(v) / 2 : 0;
  if (THtXMLNode* style = StyleNode())
    if (THtXMLNode* sz = style->NodebyName(u"w:rPr/w:sz")) return TryStrToInt(sz->Attr(u"w:val"), v) ? Single(v) / 2 : 0;
  // In points, used when neither the paragraph's mark nor its style sets a size.
  return 10;
}

TDOCXRNode* TDOCXPNode::AddSpan() {
  // The cast holds only as long as DOCXNodeClass maps w:r to TDOCXRNode or a class derived from
  // it.
  auto* run = static_cast<TDOCXRNode*>(DOCXNewChild(this, u"w:r", -1));
  DOCXNewChild(run, u"w:rPr", -1);
  return run;
}

THtXMLNode* TDOCXPNode::AddLineBreak(bool ColumnBreak) {
  THtXMLNode* br = DOCXNewChild(this, u"w:br", -1);
  // A w:br without a type is an ordinary line break, so only the column break needs the attribute.
  if (ColumnBreak) br->SetAttr(u"w:type", u"column");
  return br;
}
