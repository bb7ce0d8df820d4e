// Paragraphs: their tag and classes, the lists of numbered paragraphs, border and
// frame groups, section ends, and the tab stops.
#include <cmath>

#include "convert/officeutils.h"
#include "convert/wordmodel/wordnumbering.h"
#include "core/colormath.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"
#include "word/docxhtmlmodel.h"

namespace {

// Answers questions about a paragraph's properties and turns the paragraph into an entry of the
// document model. The lookups take the paragraph's own element first and its style's second, and
// numbers that cannot be read count as 0. TDOCXHTMLFiller::Paragraph gathers CSS, frame and border
// groups, section end, list item and tab stops through them, adds the entry and then fills in the
// content. It advances list counters and the section number held by the document, so paragraphs
// must be filled once each and in document order.
Integer DOCXParaInt(const String& Text) {
  Integer v = 0;
  return TryStrToInt(Text, v) ? v : 0;
}

// The paragraph's own element at Path, else its style's.
THtXMLNode* DOCXOwnOrStyle(TDOCXPNode* P, StringView OwnPath, StringView StylePath) {
  // An own element hides the style's as a whole, even where it sets fewer attributes. Only the
  // paragraph's direct style is asked, not the one it is based on.
  if (THtXMLNode* n = P->NodebyName(OwnPath)) return n;
  THtXMLNode* style = P->StyleNode();
  return style ? style->NodebyName(StylePath) : nullptr;
}

THtXMLNode* DOCXNumPr(TDOCXPNode* P) { return DOCXOwnOrStyle(P, u"w:pPr/w:numPr", u"w:pPr/w:numPr"); }

String DOCXFrameToCSS(THtXMLNode* F, TDOCXDocument* D) {
  String s;
  if (F->HasAttribute(u"w:y")) s += u"position:absolute;";
  if (F->HasAttribute(u"w:x")) s += u"left:" + TDOCXDocument::DOCXMeasureText(F->Attr(u"w:x"), 20, true) + u"pt;";
  const bool page = F->Attr(u"w:vAnchor") == u"page";
  if (F->HasAttribute(u"w:y") && page) {
    const Double header = D ? D->PageMargins[4] : 0;
    // Twips become points by 20 and the header margin becomes points by 72/96, as top counts from
    // that margin: w:y 1440 with a margin of 48 gives 72 - 36 = 36pt.
    s += u"top:" + FloatToStrDot(DOCXParaInt(F->Attr(u"w:y")) / 20.0 - header * 72 / 96, 2) + u"pt;";
  }
  if (F->HasAttribute(u"w:w")) s += u"width:" + TDOCXDocument::DOCXMeasureText(F->Attr(u"w:w"), 20, true) + u"pt;";
  if (F->HasAttribute(u"w:h") && page)
    s += u"height:" + TDOCXDocument::DOCXMeasureText(F->Attr(u"w:h"), 20, true) + u"pt;";
  return s;
}

bool DOCXFrameContinues(TDOCXPNode* P, THtNode* Sibling, THtXMLNode* Frame) {
  // A missing sibling, one that is no paragraph, or one without a frame ends the group; otherwise
  // the two frame elements must have equal Code().
  auto* other = dynamic_cast<TDOCXPNode*>(Sibling);
  THtXMLNode* f = other ? other->FrameProps() : nullptr;
  return f && f->Code() == Frame->Code();
}

}  // namespace

// ---- Lookups --------------------------------------------------------------------------

bool TDOCXPNode::IsEmpty() const {
  bool empty = true;
  ForEachDOCXDescendant(this, u"w:r", [&](THtNode* r) {
    // The first run decides and the walk stops there. A run holding nothing but w:rPr has a child,
    // so the paragraph is not empty.
    empty = r->GetCount() == 0;
    return false;
  });
  return empty;
}

bool TDOCXPNode::IsNumbered() {
  // A list id of 0 passes this test as well; Paragraph asks NumId() separately before it counts an
  // item.
  if (!DOCXNumPr(this)) return false;
  // Levels the lists hold are 0 to 20: a paragraph at another level is no list
  // item.
  const Integer l = ListLevel();
  return l >= 0 && l < TDOCXNumbering::kLevels;
}

// The paragraph's own numbering value, else its style's: a paragraph may name only
// its level and take the list from its style, or the other way round.
Integer TDOCXPNode::NumId() {
  THtXMLNode* id = DOCXOwnOrStyle(this, u"w:pPr/w:numPr/w:numId", u"w:pPr/w:numPr/w:numId");
  return id ? DOCXParaInt(id->Attr(u"w:val")) : 0;
}

Integer TDOCXPNode::ListLevel() {
  THtXMLNode* l = DOCXOwnOrStyle(this, u"w:pPr/w:numPr/w:ilvl", u"w:pPr/w:numPr/w:ilvl");
  return l ? DOCXParaInt(l->Attr(u"w:val")) : 0;
}

TDOCXNumbering* TDOCXPNode::Numbering() {
  TDOCXDocument* d = GetDocument();
  // A paragraph without a list id asks for "0" and still gets an instance, so the result is nil
  // only without a document.
  return d ? d->GetNumbering(IntToStr(NumId())) : nullptr;
}

THtXMLNode* TDOCXPNode::ListProps() {
  TDOCXNumbering* n = Numbering();
  const Integer l = ListLevel();
  // The range test guards the array. A level that the numbering does not define may give nil even
  // inside the range.
  return n && l >= 0 && l < TDOCXNumbering::kLevels ? n->ParaProps[l] : nullptr;
}

THtXMLNode* TDOCXPNode::Props() {
  if (THtXMLNode* p = NodebyName(u"w:pPr")) return p;
  auto* p = static_cast<THtXMLNode*>(GetElementClass(u"w:pPr", nullptr)->Create());
  p->SetTag(u"w:pPr");
  // Goes in as the first child, where Paragraph expects to skip it. This changes the tree and
  // shifts the indexes of the other children.
  return InsertNode(0, p);
}

bool TDOCXPNode::HasBorder() {
  THtXMLNode* style = StyleNode();
  THtXMLNode* b = style ? style->NodebyName(u"w:pPr/w:pBdr") : nullptr;
  return b && b->GetCount() > 0;
}

String TDOCXPNode::BorderCSS() {
  THtXMLNode* b = DOCXOwnOrStyle(this, u"w:pPr/w:pBdr", u"w:pPr/w:pBdr");
  if (!b) return String();
  TCSSStyleSet s;
  ParseBorders(b, s);
  return s.AsString();
}

bool TDOCXPNode::SameBorders(TDOCXPNode* A, TDOCXPNode* B) {
  THtXMLNode* a = DOCXOwnOrStyle(A, u"w:pPr/w:pBdr", u"w:pPr/w:pBdr");
  THtXMLNode* b = DOCXOwnOrStyle(B, u"w:pPr/w:pBdr", u"w:pPr/w:pBdr");
  // Two paragraphs without borders do not count as alike, so they never form a group.
  if (!a || !b) return false;
  TCSSStyleSet sa, sb;
  ParseBorders(a, sa);
  ParseBorders(b, sb);
  // The parsed CSS is compared, not the markup. Four equal sides are folded into "border", so that
  // name is needed beside the single sides; a difference in the left or right side alone does not
  // split a group.
  for (const char16_t* name : {u"border-top", u"border-bottom", u"border"})
    if (sa.GetValue(name) != sb.GetValue(name)) return false;
  return true;
}

THtXMLNode* TDOCXPNode::FrameProps() { return DOCXOwnOrStyle(this, u"w:pPr/w:framePr", u"w:pPr/w:framePr"); }

bool TDOCXPNode::ContextualSpacing() {
  THtXMLNode* c = DOCXOwnOrStyle(this, u"w:pPr/w:contextualSpacing", u"w:pPr/w:contextualSpacing");
  // The element being present means on unless its value says otherwise, so a paragraph can switch
  // off what its style switches on.
  return c && !DOCXValueIsOff(c->Attr(u"w:val"));
}

Integer TDOCXPNode::HeadingLevel() {
  const String id = ReplaceAll(LowerCase(GetStyleId()), u" ", u"");
  THtXMLNode* style = StyleNode();
  THtXMLNode* nameNode = style ? style->NodebyName(u"w:name") : nullptr;
  const String name = nameNode ? ReplaceAll(LowerCase(nameNode->Attr(u"w:val")), u" ", u"") : String();
  for (Char level = u'1'; level <= u'6'; ++level) {
    // Both the id and the style's name are tried, as ids may differ between languages. "Heading 2"
    // becomes "heading2" and gives 2; the match is exact, so "Heading 10" gives 0.
    const String h = String(u"heading") + level;
    if (id == h || name == h) return level - u'0';
  }
  return 0;
}

// ---- Writing ----------------------------------------------------------------------------

void TDOCXPNode::AsText(TFastString& Out) {
  ChildrenAsText(Out);
  Out.Add2Char(u'\r', u'\n');
}

void TDOCXPNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

// Returns the paragraph's index in the model. The steps write into one style set, so their order
// decides which value stands: the paragraph's own properties come first, and the later rules for
// groups, spacing, cells and pictures replace them.
Integer TDOCXHTMLFiller::Paragraph(TDOCXPNode* P) {
  TDOCXDocument* d = &FDocument;
  // The story of the paragraph (a section it ends is still its own).
  const TStory story = Story();
  TWordParagraph para;
  // Its HTML form data (by index: a header written at its section end adds more).
  para.HTML = Integer(FModel.HTMLParagraphs.size());
  FModel.HTMLParagraphs.emplace_back();
  // Looked up anew at each use, because a reference kept across Section() would dangle once the
  // vector grows.
  auto form = [&]() -> TWordHTMLParagraph& { return FModel.HTMLParagraphs[size_t(para.HTML)]; };
  TCSSStyleSet style;
  if (THtXMLNode* own = P->NodebyName(u"w:pPr")) {
    // An empty paragraph is read with IsPara false, which lets in the run properties of its mark;
    // it has no run content that could carry them.
    TDOCXNode::ParseStyle(own, style, d, !P->IsEmpty());
    if (THtXMLNode* cols = own->NodebyName(u"w:sectPr/w:cols")) {
      if (!cols->Attr(u"w:num").empty()) style.SetValue(u"column-count", cols->Attr(u"w:num"));
      if (!cols->Attr(u"w:space").empty())
        style.SetValue(u"column-gap", TDOCXDocument::DOCXMeasureText(cols->Attr(u"w:space"), 20, true) + u"pt");
    }
  }
  THtNode* prev = DOCXPreviousSibling(P);
  THtNode* next = P->NextSibling();
  // Frame group.
  if (THtXMLNode* frame = P->FrameProps()) {
    if (!DOCXFrameContinues(P, prev, frame)) {
      // Bits of Groups: 1 opens and 2 closes a frame, 4 opens and 8 closes a border group. Three
      // paragraphs in one frame get 1, 0 and 2; a single one gets 3.
      form().Groups |= 1;
      para.FrameStyle = DOCXFrameToCSS(frame, d);
    }
    if (!DOCXFrameContinues(P, next, frame)) form().Groups |= 2;
  }
  // Border group.
  if (P->HasBorder()) {
    auto* prevP = dynamic_cast<TDOCXPNode*>(prev);
    auto* nextP = dynamic_cast<TDOCXPNode*>(next);
    const bool samePrev = prevP && TDOCXPNode::SameBorders(P, prevP);
    const bool sameNext = nextP && TDOCXPNode::SameBorders(P, nextP);
    // Without a like neighbour the paragraph keeps its own border and joins no group.
    if (samePrev || sameNext) {
      if (!samePrev) {
        form().Groups |= 4;
        form().BorderStyle = P->BorderCSS();
      }
      if (!sameNext) form().Groups |= 8;
      // Inside a group the border comes from the BorderStyle of the paragraph that opened it, so
      // the paragraph's own is turned off; otherwise lines would appear between the members.
      style.SetValue(u"border", u"none");
      style.SetValue(u"border-top", u"");
      style.SetValue(u"border-bottom", u"");
    }
  }
  // Contextual spacing against siblings of the same style.
  const String styleId = P->GetStyleId();
  if (P->ContextualSpacing()) {
    auto styleOf = [](THtNode* N) {
      // A sibling without w:pStyle yields an empty id, so two paragraphs without a style match as
      // well.
      THtNode* s = N->NodebyName(u"w:pPr/w:pStyle");
      return s ? s->Attr(u"w:val") : String();
    };
    if (prev && styleOf(prev) == styleId) style.SetValue(u"margin-top", u"0");
    if (next && styleOf(next) == styleId) style.SetValue(u"margin-bottom", u"0");
  }
  // Readable text on dark shading.
  if (style.GetValue(u"color").empty() && !style.GetValue(u"background-color").empty()) {
    const THSVColor hsv = RGBToHSV(ParseColor(style.GetValue(u"background-color")) | 0xFF000000u);
    if (hsv.V < 30) style.SetValue(u"color", u"white");
  }
  // Section end: its running parts and the next section's start stand between the
  // paragraph's groups and its start tag.
  auto* section = dynamic_cast<TDOCXSectionNode*>(P->NodebyName(u"w:pPr/w:sectPr"));
  if (section) {
    // Finished into a local before form() is looked up, since Section() may add entries to
    // HTMLParagraphs.
    TWordBlocks lead = Section(section);
    form().Lead = std::move(lead);
    if (THtNode* following = d->NextSection(section)) {
      // A section's w:type tells how that section begins, so the next section decides whether a
      // page break follows this paragraph. Without a type it starts on a new page.
      THtNode* type = following->NodebyName(u"w:type");
      if (!type || type->Attr(u"w:val") != u"continuous") style.SetValue(u"page-break-after", u"always");
    }
  }
  // Lists: a numbered paragraph counts its item; one whose list id is 0 names a list
  // without taking part in it.
  const Integer level = P->ListLevel();
  if (P->IsNumbered()) {
    TDOCXNumbering* numbering = P->Numbering();
    para.List = {ListOf(numbering), level};
    if (P->NumId() != 0) {
      // Counting comes before the number and label are read: with a start of 1 the counter goes
      // from 0 to 1, and the first item is labelled from 1.
      numbering->NextNumber(level);
      if (THtXMLNode* lp = P->ListProps()) {
        TCSSStyleSet fromList;
        TDOCXNode::ParseStyle(lp, fromList, d, false);
        // The level's properties only fill gaps, so what the paragraph sets itself wins.
        style.AddMissing(fromList);
      }
      form().ListCounted = true;
      form().ListNumber = numbering->Counters[level];
      form().ListLabel = numbering->MarkerPlainText(level);
    }
  }
  para.Heading = P->HeadingLevel();
  // Takes ids of exactly four characters, such as "TOC1" or "toc2"; "TOCHeading" is left out.
  if (styleId.size() == 4 && UpperCase(styleId).starts_with(u"TOC")) d->AddTOCEntry(P);
  if (!styleId.empty()) para.StyleClass = DOCXStyleClass(styleId);
  if (P->UpTo(u"w:tc")) {
    style.SetValue(u"margin-top", u"0");
    style.SetValue(u"margin-bottom", u"0");
  }
  // The index of the first child after the properties. It serves the picture test here and is
  // where Fill starts.
  Integer first = 0;
  while (first < P->Count() && P->GetNode(first)->Tag() == u"w:pPr") ++first;
  if (first < P->Count())
    if (auto* run = dynamic_cast<TDOCXRNode*>(P->GetNode(first)); run && run->HasGraphic())
      style.SetValue(u"text-indent", u"0");
  P->CalcTabStops(style);
  // The style set is turned into text here, so a change made to it further down would be lost.
  form().Style = style.AsString();
  form().Blank = P->IsEmpty() && !P->NodebyName(u"w:sectPr");
  // form() reads para.HTML, so its last use has to stand before this move.
  const Integer index = FModel.AddParagraph(std::move(para));
  AddBlock(story, wbkParagraph, index);
  // The paragraph's block is already in its story, so blocks made while filling come after it. The
  // section number rises only after the filling, which keeps this content in the section it ends.
  Fill(P, first, index);
  // A paragraph without properties is no section end: no w:pPr is made for it.
  if (section) ++d->SectionNumber;
  return index;
}

// ---- Tab stops ------------------------------------------------------------------------

void TDOCXPNode::CalcTabStops(TCSSStyleSet& Style) {
  TWordParaProps tabs;
  // Stops are added from the general to the particular: the indent's stop, the base style's, the
  // style's, then the paragraph's own. Only one w:basedOn step is followed.
  auto addTabs = [&](THtXMLNode* Tabs) { DOCXReadTabs(Tabs, tabs); };
  // The hanging indent's own stop.
  THtXMLNode* ind = NodebyName(u"w:pPr/w:ind");
  THtXMLNode* style = StyleNode();
  if (!ind && style) ind = style->NodebyName(u"w:pPr/w:ind");
  if (ind) tabs.AddTab({DOCXParaInt(ind->Attr(u"w:left")), wtkLeft});
  if (style) {
    TDOCXDocument* d = GetDocument();
    THtXMLNode* based = style->NodebyName(u"w:basedOn");
    if (THtXMLNode* base = based && d ? d->FindStyle(based->Attr(u"w:val")) : nullptr)
      addTabs(base->NodebyName(u"w:pPr/w:tabs"));
    addTabs(style->NodebyName(u"w:pPr/w:tabs"));
  }
  addTabs(NodebyName(u"w:pPr/w:tabs"));
  WordParaPropsToCSS(tabs, Style);
}

Integer TDOCXPNode::TabOffset(Integer Index) {
  Integer result = 0;
  if (THtXMLNode* tabs = NodebyName(u"w:pPr/w:tabs"))
    for (THtNode* t : tabs->Children()) {
      if (Index < 0) break;
      if (t->Tag() != u"w:tab" || t->Attr(u"w:val") == u"clear") continue;
      const Integer pos = DOCXParaInt(t->Attr(u"w:pos"));
      if (pos < 0) continue;
      // A right stop uses up an index but leaves the position at the stop before it.
      if (t->Attr(u"w:val") != u"right") result = TwipsToPixels(pos);
      --Index;
    }
  result -= Integer(std::nearbyint(GetMargins().Left));
  // Index is still 0 or more only when the stops ran out. With stops at 48 and 96 px and no
  // indent, Index 1 gives 96; Index 3 has 1 left and gives 96 + 48 + 48 = 192.
  if (Index >= 0) result += Index * 48 + 48;
  return result;
}

TDOCXPNode::TMargins TDOCXPNode::GetMargins() {
  TMargins m;
  // Props() makes a missing w:pPr, so even this reading call, and TabOffset through it, can change
  // the tree.
  THtXMLNode* props = Props();
  auto px = [](THtXMLNode* E, StringView Attr, Single& Out) {
    // 1440 twips are an inch of 96 pixels, so 720 gives 48. A missing attribute leaves the margin
    // as it was.
    if (E->HasAttribute(Attr)) Out = Single(E->GetAttrI(Attr)) * 96 / 1440;
  };
  if (THtXMLNode* ind = props->NodebyName(u"w:ind")) {
    px(ind, u"w:start", m.Left);
    // Read after w:start, so w:left wins when both are there; w:right does the same over w:end.
    px(ind, u"w:left", m.Left);
    px(ind, u"w:end", m.Right);
    px(ind, u"w:right", m.Right);
  }
  if (THtXMLNode* sp = props->NodebyName(u"w:spacing")) {
    px(sp, u"w:before", m.Top);
    px(sp, u"w:after", m.Bottom);
  }
  return m;
}
