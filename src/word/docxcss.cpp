// The document's style sheet: fixed rules, the page of the first section, the
// paragraph defaults, one class per style and the table styles' conditional rules.
#include <cmath>
#include <unordered_set>

#include "convert/wordmodel/wordprops.h"
#include "core/colors.h"
#include "core/numutils.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"

namespace {

// The sides of a border or margin element: w:start is the left, w:end the right.
template <class F>
void DOCXForEachSide(THtXMLNode* Element, F&& Fn) {
  // Children with other tags are skipped. The "w:" prefix is cut off, so Fn gets "left" for both
  // w:left and w:start and can put it straight into a CSS property name.
  for (THtNode* n : Element->Children()) {
    String tag = n->Tag();
    if (tag == u"w:start") tag = u"w:left";
    if (tag == u"w:end") tag = u"w:right";
    if (tag == u"w:top" || tag == u"w:left" || tag == u"w:bottom" || tag == u"w:right")
      Fn(tag.substr(2), static_cast<THtXMLNode*>(n));
  }
}

}  // namespace

// Needs FMainPart, FSecondPart and FSections as Parse has set them. Rules go to the sheet in the
// order of the calls, and among rules of equal weight a later one wins, so moving a call can
// change how a page looks.
void TDOCXDocument::BuildDocumentCSS() {
  AddCSS(u".pageheader {position: running(heading); font-size: 10px; left: 0%; width: 100%; }\r\n");
  AddCSS(u".pagefooter {position: running(footer);  font-size: 10px; left: 0%; width: 100%; }\r\n");
  AddCSS(u".pagenum:before {content:counter(page)}");
  AddCSS(u"@media print {.docheader, .docfooter {display: none} .bottomanchor {position:fixed;bottom:0px;}}");
  AddCSS(
      u"@media screen {.pageheader, .pagefooter {display: none} .bottomanchor {position:relative;} .docbody "
      u"{background:white;padding:10pt 10pt}}");
  AddCSS(u".docbody a, .part a {color:inherit;text-decoration:inherit} ");
  // The size used when the first section gives none. It is A4 in pixels: 11906 / 15 is 793 and
  // 16838 / 15 is 1122 after the fraction is dropped.
  Width = 793;
  Height = 1122;
  TWordSectionProps page;
  if (FSections && FSections->GetCount() > 0) {
    auto* section = static_cast<THtXMLNode*>(FSections->GetNode(0));
    if (THtXMLNode* mar = section->NodebyName(u"w:pgMar")) {
      static const struct {
        const char16_t* Attr;
        Integer Side;
      } sides[] = {{u"w:left", wsLeft}, {u"w:right", wsRight}, {u"w:top", wsTop},
                   {u"w:bottom", wsBottom}, {u"w:header", -1}, {u"w:footer", -1}};
      for (Integer i = 0; i < 6; ++i) {
        // An absent attribute leaves the value that was there before; writing 0 would turn "not
        // given" into "no margin".
        if (mar->Attr(sides[i].Attr).empty()) continue;
        const Integer v = mar->GetAttrI(sides[i].Attr);
        // Twips become pixels at 96 to the inch: 1440 / 15 is 96. The page model below gets the
        // same margin in twips, and only for the four real sides, since header and footer have
        // Side -1.
        PageMargins[i] = Single(v) / 15;
        if (sides[i].Side >= 0) page.Margins[sides[i].Side] = v;
      }
    }
    if (THtXMLNode* size = section->NodebyName(u"w:pgSz")) {
      if (size->HasAttribute(u"w:w")) Width = Single(size->GetAttrI(u"w:w") / 15);
      if (size->HasAttribute(u"w:h")) Height = Single(size->GetAttrI(u"w:h") / 15);
    }
  }
  const String margins = WordPageMarginsToCSS(page);
  const String pageSize = GetPageSizeCSS(Single(std::nearbyint(Width)), Single(std::nearbyint(Height)));
  if (!margins.empty())
    AddCSS(u" @page{size:" + pageSize + u";" + margins + u"}");
  else
    AddCSS(u"@page{size:" + pageSize + u";margin:10mm 3mm;}");
  BuildDefaultParagraphCSS();
  // The memo is keyed by node address, so entries from an earlier styles tree must not outlive it:
  // a new node could get an old address and be given a foreign style's declarations.
  FStyleChains[0].clear();
  FStyleChains[1].clear();
  if (THtXMLNode* styles = FSecondPart.get())
    for (THtNode* n : styles->Children())
      if (!n->Tag().empty()) AddStyleCSS(static_cast<THtXMLNode*>(n), false);
  // DefaultTableStyle is set by AddStyleCSS, so this has to come after the loop over the styles.
  if (DefaultTableStyle)
    if (THtXMLNode* mar = DefaultTableStyle->NodebyName(u"w:tblPr/w:tblCellMar"))
      AddCSS(u".docbody td, .docbody th, .part td, .part th {" + CellMarginsToCSS(mar) + u"}");
  if (THtXMLNode* bg = FMainPart->NodebyName(u"w:background"))
    AddCSS(u"body{background:" + ColorToHTML(ParseColor(bg->Attr(u"w:color"))) + u"}");
  AddCSS(u"body,table {font-size: 10pt;}ol,ul{padding:0px;margin:0px}");
  AddCSS(u".docpara{white-space:pre-wrap;tab-interval:48px;}");
  AddCSS(u"td,th{vertical-align:top}.sdt{display:inline}");
  AddCSS(u".shape {box-sizing:border-box}");
}

// Builds DocParaStyle from the general to the particular: zero margins, the document defaults,
// then the default paragraph and character styles. Each step can override the one before, so the
// order matters.
void TDOCXDocument::BuildDefaultParagraphCSS() {
  // Set first so that a document naming no margins still gets an explicit 0.
  DocParaStyle.SetValue(u"margin-top", u"0");
  DocParaStyle.SetValue(u"margin-bottom", u"0");
  if (THtXMLNode* styles = FSecondPart.get()) {
    TDOCXNode::ParseStyle(styles->NodebyName(u"w:docDefaults/w:pPrDefault/w:pPr"), DocParaStyle, this, false);
    TDOCXNode::ParseStyle(styles->NodebyName(u"w:docDefaults/w:rPrDefault/w:rPr"), DocParaStyle, this, false);
    for (THtNode* n : styles->Children()) {
      if (n->Tag() != u"w:style" || n->Attr(u"w:default") != u"1") continue;
      const String& type = n->Attr(u"w:type");
      // The default table style is handled apart, through DefaultTableStyle.
      if (type != u"paragraph" && type != u"character") continue;
      auto* style = static_cast<THtXMLNode*>(n);
      TDOCXNode::ParseStyle(style->NodebyName(u"w:pPr"), DocParaStyle, this, false);
      TDOCXNode::ParseStyle(style->NodebyName(u"w:rPr"), DocParaStyle, this, false);
    }
  }
  AddCSS(u".docpara {" + DocParaStyle.AsString() + u"}");
}

namespace {

// The children of a style that hold its properties.
bool DOCXStylePropsTag(const String& Tag) {
  // Shared by AddStyleCSS and StyleChainCSS, so a style contributes the same properties whether it
  // is written itself or serves as a base.
  return Tag == u"w:pPr" || Tag == u"w:rPr" || Tag == u"w:tblPr" || Tag == u"w:tcPr" || Tag == u"w:trPr";
}

}  // namespace

// Merges declarations in the order base chain, linked style, own properties, so the style's own
// values win. A style without conditional rules goes to FIndexer, whose text Parse adds at the
// end; one with them is written to the sheet at once.
void TDOCXDocument::AddStyleCSS(THtXMLNode* Style, bool IsPara) {
  if (Style->Tag() != u"w:style") return;
  TCSSStyleSet set;
  String conditional;
  auto qualifies = DOCXStylePropsTag;
  auto parseQualifying = [&](THtXMLNode* S) {
    for (THtNode* c : S->Children())
      if (qualifies(c->Tag())) TDOCXNode::ParseStyle(static_cast<THtXMLNode*>(c), set, this, IsPara);
  };
  // The base chain's declarations, each style's made once: resolving the whole
  // chain for every style made a deep chain of styles quadratic and worse.
  if (THtXMLNode* based = Style->NodebyName(u"w:basedOn"))
    if (THtXMLNode* base = FindStyle(based->Attr(u"w:val")); base && base != Style) set = StyleChainCSS(base, IsPara);
  // Only the linked style's own properties are taken; its base chain is not followed.
  if (THtXMLNode* link = Style->NodebyName(u"w:link"))
    if (THtXMLNode* linked = FindStyle(link->Attr(u"w:val"))) parseQualifying(linked);
  for (THtNode* c : Style->Children()) {
    if (qualifies(c->Tag())) {
      TDOCXNode::ParseStyle(static_cast<THtXMLNode*>(c), set, this, IsPara);
      continue;
    }
    if (c->Tag() != u"w:tblStylePr") continue;
    const String& type = c->Attr(u"w:type");
    // Conditional parts other than the first row and first column are dropped. The "@" marks where
    // the class name belongs, since one style can produce several rules.
    const char16_t* selector = type == u"firstRow" ? u"@ tr:first-child > td {"
                               : type == u"firstCol" ? u"@ td:first-child {"
                                                     : nullptr;
    if (!selector) continue;
    conditional += selector;
    for (THtNode* p : c->Children())
      if (DOCXStylePropsTag(p->Tag()) && p->Tag() != u"w:tblPr")
        conditional += PropertiesToCSS(static_cast<THtXMLNode*>(p));
    conditional += u"} ";
  }
  const String& id = Style->Attr(u"w:styleId");
  // Done after the merge, so that it also blanks what the base or linked style gave.
  if (SameText(id, u"Hyperlink")) {
    set.SetValue(u"text-decoration", u"");
    set.SetValue(u"color", u"");
  }
  // Only gaps are filled: a Heading1 that sets margin-top alone keeps it and gets margin-bottom 0
  // and font-size inherit.
  if (LowerCase(id).starts_with(u"heading")) {
    Integer i;
    for (const char16_t* name : {u"margin-top", u"margin-bottom"})
      if (!set.Find(name, i)) set.SetValue(name, u"0");
    if (!set.Find(u"font-size", i)) set.SetValue(u"font-size", u"inherit");
  }
  const String name = DOCXStyleClass(id);
  if (conditional.empty()) {
    FIndexer->AddStyle(set.AsString(), name);
  } else {
    AddCSS(u"." + name + u"{" + set.AsString() + u"}");
    // Cuts the text at each "@" and puts the class in front of each piece. With both parts
    // present, one pass writes the "tr:first-child > td" rule and the next the "td:first-child"
    // rule; the last piece runs to the end of the text.
    for (size_t at = conditional.find(u'@'); at != String::npos;) {
      const size_t next = conditional.find(u'@', at + 1);
      AddCSS(u"." + name + u" " + conditional.substr(at + 1, next == String::npos ? String::npos : next - at - 1));
      at = next;
    }
  }
  if (Style->Attr(u"w:default") == u"1" && Style->Attr(u"w:type") == u"table") DefaultTableStyle = Style;
}

// Gives the declarations of a style together with its whole base chain. The reference points into
// the memo and lasts until BuildDocumentCSS clears it, so callers that go on to change the set
// must copy it, as AddStyleCSS does.
const TCSSStyleSet& TDOCXDocument::StyleChainCSS(THtXMLNode* Style, bool IsPara) {
  // One memo for each value of IsPara, because ParseStyle is given that flag and a set made with
  // one value must not serve the other.
  auto& memo = FStyleChains[IsPara];
  if (auto it = memo.find(Style); it != memo.end()) return it->second;
  // The styles up to the first one already resolved, nearest first; a cycle ends at
  // the first style already in it.
  std::vector<THtXMLNode*> chain{Style};
  std::unordered_set<THtXMLNode*> seen{Style};
  const TCSSStyleSet* resolved = nullptr;
  for (THtXMLNode* s = Style;;) {
    THtXMLNode* based = s->NodebyName(u"w:basedOn");
    THtXMLNode* base = based ? FindStyle(based->Attr(u"w:val")) : nullptr;
    // With A based on B and B based on A, starting at A collects A and B, then finds A already
    // seen and stops, so B is treated as the root.
    if (!base || !seen.insert(base).second) break;
    if (auto it = memo.find(base); it != memo.end()) {
      resolved = &it->second;
      break;
    }
    chain.push_back(base);
    s = base;
  }
  TCSSStyleSet set;
  // A copy, so that the base's stored set stays as it was while the derived styles are added.
  if (resolved) set = *resolved;
  // Root first, so nearer styles override farther ones. For C on B on A this stores A, then A+B,
  // then A+B+C, and a later style based on B finds its base ready.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (THtNode* c : (*it)->Children()) {
      if (DOCXStylePropsTag(c->Tag())) TDOCXNode::ParseStyle(static_cast<THtXMLNode*>(c), set, this, IsPara);
    }
    memo[*it] = set;
  }
  return memo[Style];
}

// Takes this one element alone, without any base style, which suits conditional rules that only
// add to the style's main rule.
String TDOCXDocument::PropertiesToCSS(THtXMLNode* Properties) {
  TCSSStyleSet set;
  TDOCXNode::ParseStyle(Properties, set, this, false);
  return set.AsString();
}

// Widths are in twentieths of a point and negative ones become 0: w:start with w:w 108 gives
// "padding-left:5.4pt;".
String TDOCXDocument::CellMarginsToCSS(THtXMLNode* Margins) {
  String s;
  DOCXForEachSide(Margins, [&](const String& Side, THtXMLNode* E) {
    s += u"padding-" + Side + u":" + DOCXMeasureText(E->Attr(u"w:w"), 20, false) + u"pt;";
  });
  return s;
}
