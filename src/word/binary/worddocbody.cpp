// The body of a binary Word document as HTML: paragraphs, runs, special characters
// and fields, footnotes, tables, sections with their running headers and footers,
// and the document's style sheet.
#include <algorithm>
#include <cmath>

#include "convert/activecontent.h"
#include "convert/officeutils.h"
#include "convert/symbolchars.h"
#include "convert/wordmodel/wordfields.h"
#include "core/attributes.h"
#include "core/colors.h"
#include "core/htmlnode.h"
#include "core/numutils.h"
#include "core/textutils.h"
#include "convert/wordmodel/worddocmodel.h"
#include "word/binary/worddoc.h"
#include "word/binary/wordsprms.h"

VM_IMPLEMENT_CLASS(TWordPageHeaderFooter)

namespace {

constexpr size_t WbFibFlags = 10;
constexpr size_t WbFibFndRef = 170;
constexpr size_t WbFibFndTxt = 178;
constexpr size_t WbFibPlcfSed = 202;
constexpr size_t WbFibPlcfHdd = 242;


bool WbIs(const THtmlNode* N, const char16_t* Tag) { return N && N->Tag() == Tag; }

void WbAppendStyle(THtNode* N, const String& Css) {
  if (N && !Css.empty()) N->SetAttr(u"style", N->GetAttribute(u"style") + Css);
}

// Cells of a row that take part in a table's layout.
std::vector<THtmlNode*> WbCells(THtmlNode* Row) {
  std::vector<THtmlNode*> r;
  for (Integer i = 0; i < Row->GetCount(); ++i)
    if (WbIs(Row->Node(i), u"td")) r.push_back(Row->Node(i));
  return r;
}

std::vector<THtmlNode*> WbRows(THtmlNode* Table) {
  std::vector<THtmlNode*> r;
  for (Integer i = 0; i < Table->GetCount(); ++i)
    if (WbIs(Table->Node(i), u"tr")) r.push_back(Table->Node(i));
  return r;
}

Integer WbColumns(THtmlNode* Cell) {
  const String& s = Cell->GetAttribute(u"colspan");
  const Integer n = s.empty() ? 1 : StrToIntDef(s, 1);
  return std::max(n, 1);
}

void WbClearAttr(THtNode* N, StringView Name) {
  if (N->Attributes()) N->Attributes()->ClearAttr(Name);
}

THtmlNode* WbRowOf(THtmlNode* N) {
  while (N && N->Tag() != u"tr" && N->Parent()) N = N->Parent();
  return WbIs(N, u"tr") ? N : nullptr;
}

}  // namespace

// ---- Structures read for the body ---------------------------------------------------

void TWordDocument::ReadFootnotes() {
  const TBytes txt = TableData(WbFibFndTxt);
  if (txt.empty()) return;
  const TBytes ref = TableData(WbFibFndRef);
  if (ref.size() < 4) return;
  const size_t n = (ref.size() - 4) / 6, texts = txt.size() / 4;
  const Int64 ccpText = FibLong(kFibCcpText);
  for (size_t i = 0; i < n && i + 1 < texts; ++i) {
    TWordFootnote f;
    f.RefPos = WordLE32(ref, 4 * i);
    // The note's own text, without the reference mark and field codes it holds.
    f.Text = StoryText(WordClampInt(ccpText + WordLE32(txt, 4 * i) + 1), WordClampInt(ccpText + WordLE32(txt, 4 * (i + 1))));
    Footnotes.push_back(std::move(f));
  }
}

void TWordDocument::ReadSections() {
  const TBytes sed = TableData(WbFibPlcfSed);
  if (sed.size() >= 4) {
    const size_t n = (sed.size() - 4) / 16;
    TWordPropertyList props;
    for (size_t i = 0; i < n; ++i) {
      const size_t rec = 4 * (n + 1) + 12 * i;
      ReadPropertyBlock(props, Cardinal(WordLE32(sed, rec + 2)), MainBytes());
      auto px = [&](Word Sprm, Integer Default) { return TwipsToPixels(props.ValueOr(Sprm, Default)); };
      auto pxAbs = [&](Word Sprm) { return std::abs(TwipsToPixels(int16_t(props.ValueOr(Sprm, 0)))); };
      TWordSection s;
      s.Left = px(sprmSDxaLeft, 0);
      s.Top = pxAbs(sprmSDyaTop);
      s.Right = px(sprmSDxaRight, 0);
      s.Bottom = pxAbs(sprmSDyaBottom);
      s.HeaderDistance = px(sprmSDyaHdrTop, 720);
      s.FooterDistance = px(sprmSDyaHdrBottom, 720);
      const TWordProperty* title = props.Find(sprmSFTitlePage);
      s.TitlePage = title && title->OpByte(0) == 1;
      s.PageWidth = px(sprmSXaPage, 11910);
      s.PageHeight = px(sprmSYaPage, 16845);
      const TWordProperty* bkc = props.Find(sprmSBkc);
      s.BreakKind = bkc ? bkc->OpByte(0) : 2;
      s.StartCP = WordLE32(sed, 4 * i);
      s.EndCP = WordLE32(sed, 4 * (i + 1));
      Sections.push_back(s);
    }
  }
  if (Sections.empty()) {
    Width = Height = 0;
    PageWidth = PageHeight = 0;
    MarginLeft = MarginTop = MarginRight = MarginBottom = HeaderDistance = FooterDistance = 0;
    return;
  }
  const TWordSection& s = Sections.front();
  Width = PageWidth = Single(s.PageWidth);
  Height = PageHeight = Single(s.PageHeight);
  MarginLeft = s.Left, MarginTop = s.Top, MarginRight = s.Right, MarginBottom = s.Bottom;
  HeaderDistance = s.HeaderDistance, FooterDistance = s.FooterDistance;
}

void TWordDocument::ReadHeadersFooters() {
  const TBytes hdd = TableData(WbFibPlcfHdd);
  if (FibLong(kFibCcpHdd) == 0 || hdd.size() < 4) return;
  const Int64 base = Int64(FibLong(kFibCcpText)) + FibLong(kFibCcpFtn);
  const size_t count = (hdd.size() - 4) / 4;
  auto cp = [&](size_t K) { return WordLE32(hdd, 4 * K); };
  for (size_t i = 0, k = 6; k + 5 < count && i < Sections.size(); ++i, k += 6) {
    const TWordSection& sec = Sections[i];
    auto filled = [&](size_t J) { return cp(k + J) < cp(k + J + 1); };
    const bool evenHeader = filled(0), evenFooter = filled(2), firstHeader = filled(4), firstFooter = filled(5);
    for (size_t j = 0; j < 6; ++j) {
      const Integer from = WordClampInt(base + cp(k + j) + 1), to = WordClampInt(base + cp(k + j + 1));
      String text = GetCPRangeText(from, to);
      std::replace(text.begin(), text.end(), Char(13), Char(' '));
      if (Trim(text).empty() || ((j == 4 || j == 5) && !sec.TitlePage)) continue;
      const bool header = j == 0 || j == 1 || j == 4;
      auto* hf = new TWordPageHeaderFooter(this);
      (header ? Headers : Footers).Add(hf);
      hf->IsHeader = header;
      hf->PageType = j == 0 || j == 2   ? hfpEven
                     : j == 1           ? (evenHeader ? hfpOdd : hfpDefault)
                     : j == 3           ? (evenFooter ? hfpOdd : hfpDefault)
                                        : hfpFirst;
      String page;
      if (i == 0) {
        switch (hf->PageType) {
          case hfpFirst: page = u" page:1;"; break;
          case hfpEven: page = u" page:even;"; break;
          case hfpOdd: page = u" page:odd;"; break;
          case hfpDefault:
            if ((header && firstHeader) || (!header && firstFooter)) page = u" page:2+;";
            break;
          default: break;
        }
      } else {
        const Integer n = Integer(i) + 1;
        if (j == 4 || j == 5)
          page = u" page:" + IntToStr(n) + u";";
        else if (hf->PageType == hfpDefault || hf->PageType == hfpFirst || (hf->PageType == hfpOdd && n % 2 == 1) ||
                 (hf->PageType == hfpEven && n % 2 == 0))
          page = u" page:" + IntToStr(n) + u"+;";
        else
          page = u"page:0;";
      }
      String style = page;
      if (header)
        style += u"margin-top:" + IntToStr(sec.HeaderDistance) + u"px;";
      else
        style += u"margin-bottom:" + IntToStr(sec.FooterDistance) + u"px;min-height:" + IntToStr(sec.Bottom) + u"px;";
      style += u"padding-left:" + IntToStr(MarginLeft) + u"px;padding-right:" + IntToStr(MarginRight) + u"px;";
      THtmlNode tree(u"div");
      tree.SetAttr(u"class", header ? u"pageheader" : u"pagefooter");
      tree.SetAttr(u"style", style);
      FCurrent = &tree;
      RenderingFooter = !header;
      RenderCPRange(from, to);
      hf->HTML = tree.GetOuterHTML();
      ForgetOpenElements();
    }
  }
  RenderingFooter = false;
  FCurrent = nullptr;
}

void TWordDocument::DeleteCell(THtmlNode* Row, THtmlNode* Cell) {
  auto inside = [&](THtNode* N) { return N == Cell || (N && N->HasAsParent(Cell)); };
  std::erase_if(FFields, [&](const TWordFieldEntry& E) { return inside(E.Element); });
  std::erase_if(ListStack, [&](const TWordListStackItem& E) { return inside(E.List); });
  if (inside(FCurrent)) FCurrent = Row;
  Row->DeleteChild(Cell);
}

void TWordDocument::ForgetOpenElements() {
  FFields.clear();
  ListStack.clear();
}

// ---- Paragraphs -------------------------------------------------------------------

THtmlNode* TWordDocument::AddChildNode(const String& Tag) {
  auto* n = new THtmlNode(Tag);
  FCurrent->AddNode(n);
  return n;
}

void TWordDocument::AddTextNode(const String& Text) {
  String t;
  t.reserve(Text.size());
  for (Char c : Text)
    if (c >= 32 || c == 9 || c == 10 || c == 13) t += c;
  if (t.empty() || !FCurrent) return;
  auto* n = new THtmlNode();
  n->SetContent(t);
  FCurrent->AddNode(n);
}

void TWordDocument::RenderBody() {
  String body;
  if (IsWord6()) {
    FRoot.reset(new THtmlNode(u"div"));
    FRoot->SetAttr(u"class", u"part docbody");
    FCurrent = FRoot.get();
    FCurrent = AddChildNode(u"p");
    FCurrent->SetAttr(u"style", u"white-space: pre-wrap");
    for (const TWordTextBlock& b : Text) AddTextNode(b.Text);
    body = FRoot->GetOuterHTML();
  } else {
    FDocCSS = u".docbody, .part, div {";
    const Integer font = (FibWord(WbFibFlags) & 0x4000) ? DefaultFontFE : DefaultFont;
    if (font >= 0 && size_t(font) < Fonts.size())
      FDocCSS += u"font-family:'" + CSSStringText(Fonts[size_t(font)].Name) + u"';font-size: 14px;";
    FDocCSS += u" } p {margin: 0px} table {border-collapse: collapse} a:link {text-decoration: none; color: inherit} td {padding: 3px 3px}";
    FDocCSS += u"ol, ul {padding-left:0; margin:0} li {margin-left: 40px} ";
    FDocCSS += u"h1,h2,h3,h4,h5 {font-size:initial;}";
    // The default paragraph style's character formatting is the document's.
    if (!StyleSheet.Styles.empty()) {
      TCSSStyleSet normal;
      CharacterPropsToCSS(StyleSheet.Styles[0].Props, normal);
      if (normal.Count() > 0) FDocCSS += u".docbody, .part, div {" + normal.AsString() + u"}";
    }
    TWordDocModel model;
    FillModelHTML(model);
    TWordHTMLForm form;
    form.Indexer = FIndexer.get();
    form.Drawing = [this](const TWordRun& ARun) { return DrawingHTML(ARun.Index); };
    body = WordModelToHTML(model, FMarkerRules, form);
    if (Title.empty()) Title = WordModelTitle(model);
  }
  if (!FHTML) return;
  for (Integer i = 0; i < Headers.Count(); ++i) FHTML->Add(Headers.GetItem(i)->GetHTML());
  for (Integer i = 0; i < Footers.Count(); ++i) FHTML->Add(Footers.GetItem(i)->GetHTML());
  FHTML->Add(body);
}

void TWordDocument::RenderCPRange(Integer First, Integer Last) {
  // Paragraphs come in stream order, so their character positions ascend: each
  // story of a long document finds its paragraphs by bisection.
  auto lastAtOrBelow = [&](Integer CP, Integer From) {
    Integer lo = 0, hi = From;
    if (hi <= 0 || FCToCP(Paragraphs[size_t(hi)].StartPos) <= CP) return std::max(hi, 0);
    while (hi - lo > 1) {
      const Integer mid = lo + (hi - lo) / 2;
      (FCToCP(Paragraphs[size_t(mid)].StartPos) <= CP ? lo : hi) = mid;
    }
    return lo;
  };
  if (Paragraphs.empty()) return;
  const Integer last = lastAtOrBelow(Last, Integer(Paragraphs.size()) - 1);
  RenderParagraphs(lastAtOrBelow(First, last), last);
}

void TWordDocument::RenderParagraphs(Integer First, Integer Last) {
  if (Last < First || First < 0 || Paragraphs.empty() || !FCurrent) return;
  Last = std::min(Last, Integer(Paragraphs.size()) - 1);
  FDepth = FRows = FCells = 0;
  FFrameWidth = FFrameTop = -1;
  FSet.Clear();
  // The run walk starts at the first run that can reach the range.
  const Integer from = Paragraphs[size_t(First)].StartPos;
  FRunIndex = 0;
  if (std::is_sorted(Runs.begin(), Runs.end(), [](const TWordPara& a, const TWordPara& b) { return a.EndPos < b.EndPos; }))
    FRunIndex = size_t(std::lower_bound(Runs.begin(), Runs.end(), from, [](const TWordPara& r, Integer p) { return r.EndPos < p; }) -
                       Runs.begin());
  static const TWordPropertyList none;
  for (Integer i = First; i <= Last; ++i) {
    const TWordPara& para = Paragraphs[size_t(i)];
    const TWordPropertyList& props = para.Style ? para.Style->Merged : none;
    const String text = GetFCRangeText(para.StartPos, para.EndPos);
    if (text.empty()) continue;
    const bool cellEnd = text.back() == 7 || props.IsOn(sprmPFInnerTableCell);
    const Integer depth = FDepth;
    OpenTableLevels(props, cellEnd);
    if (FDepth < depth && text == u"\r") continue;
    if (props.IsOn(sprmPFInnerTtp)) {
      CloseTableRow(props);
      if (props.IsOn(sprmPFTtp)) CloseTableRow(props);
      continue;
    }
    if (props.IsOn(sprmPFTtp)) {
      CloseTableRow(props);
      continue;
    }
    if (FCells < props.TableDepth()) {
      AddTextNode(u"\r\n");
      FCurrent = AddChildNode(u"td");
      ++FCells;
    }
    // Frames.
    const TWordProperty* wp = props.Find(sprmPDxaWidth);
    const TWordProperty* yp = props.Find(sprmPDyaAbs);
    const Integer w = wp ? wp->OpWord(0) : -1;
    const Integer y = yp ? (yp->OpWord(0) > 65515 ? 0 : yp->OpWord(0)) : -1;
    if ((wp && w != FFrameWidth) || (yp && y != FFrameTop)) {
      if ((FFrameWidth != -1 || FFrameTop != -1) && WbIs(FCurrent, u"div") && FCurrent->Parent()) FCurrent = FCurrent->Parent();
      if (!WbIs(FCurrent, u"td")) {
        FCurrent = AddChildNode(u"div");
        WbAppendStyle(FCurrent, FramePropsToCSS(props));
      } else if (FCurrent->Parent() && FCurrent->Parent()->Parent()) {
        WbAppendStyle(FCurrent->Parent()->Parent(), FramePropsToCSS(props));
      }
      FFrameWidth = w;
      FFrameTop = y;
    } else if ((FFrameWidth != -1 && !wp) || (FFrameTop != -1 && !yp)) {
      FFrameWidth = FFrameTop = -1;
      if (WbIs(FCurrent, u"div") && FCurrent->Parent() && FCurrent->Parent()->Tag() != u"body") FCurrent = FCurrent->Parent();
    }
    if (RenderingFooter && text == u"\r") continue;
    FSet.Clear();
    CharacterPropsToCSS(props, FSet);
    // A cell's paragraphs are blocks of their own inside it, without their spacing
    // above and below (as DOCX cells are written).
    TWordParaProps paraProps;
    ReadWordParaProps(props, paraProps);
    if (props.TableDepth() > 0) paraProps.SpaceBefore = paraProps.SpaceAfter = 0;
    TCSSStyleSet paraSet;
    WordParaPropsToCSS(paraProps, paraSet);
    const String paraCSS = paraSet.AsString();
    FCurrent = AddChildNode(u"div");
    MakeListItem(props, text);
    LeaveList(text);
    if (const TWordProperty* outline = props.Find(sprmPOutLvl))
      if (outline->OpByte(0) < 6 && !IsBlank(text) && text[0] != 19) {
        const Integer istd = props.StyleIndex;
        if (WbIs(FCurrent, u"div") && istd >= 1 && istd <= 9)
          FCurrent->SetTag(u"h" + IntToStr(outline->OpByte(0) + 1));
        else
          FCurrent->SetAttrI(u"_toc_level", outline->OpByte(0) + 1);
      }
    WbAppendStyle(FCurrent, paraCSS);
    if (FSet.Count() > 0) {
      String cls;
      FIndexer->AddTextStyle(FSet, cls);
      if (!cls.empty()) FCurrent->SetAttr(u"class", cls);
      WbAppendStyle(FCurrent, FSet.AsString());
    }
    WriteParagraphRuns(para);
    if (cellEnd)
      while (!WbIs(FCurrent, u"td") && FCurrent->Parent()) FCurrent = FCurrent->Parent();
    if (WbIs(FCurrent, u"td") && FCurrent->GetInnerText().empty()) {
      if (props.Find(sprmTVertMerge)) {
        FCurrent->SetAttr(u"vmerge", u"1");
      } else {
        if (FRunIndex < Runs.size() && Runs[FRunIndex].Style) CharacterPropsToCSS(Runs[FRunIndex].Style->Own, FSet);
        if (FSet.Count() > 0) {
          THtmlNode* span = AddChildNode(u"span");
          span->SetAttr(u"style", FSet.AsString());
          THtmlNode* keep = FCurrent;
          FCurrent = span;
          AddTextNode(u"\u00A0");
          FCurrent = keep;
        } else {
          AddTextNode(u"\u00A0");
        }
      }
    }
    if (FCurrent->Parent()) {
      if (WbIs(FCurrent, u"td"))
        --FCells;
      else if (WbIs(FCurrent, u"tr"))
        --FRows;
      else if (WbIs(FCurrent, u"table"))
        --FDepth;
      FCurrent = FCurrent->Parent();
    }
  }
}

// ---- Tables -----------------------------------------------------------------------

void TWordDocument::OpenTableLevels(const TWordPropertyList& Props, bool CellEnd) {
  const Integer d = Props.TableDepth();
  if (d < FDepth) {
    if (WbIs(FCurrent, u"td") && FCurrent->Parent()) FCurrent = FCurrent->Parent(), --FCells;
    if (WbIs(FCurrent, u"tr") && FCurrent->Parent()) FCurrent = FCurrent->Parent(), --FRows;
    NormalizeTable(FCurrent);
    if (WbIs(FCurrent, u"table") && FCurrent->Parent()) FCurrent = FCurrent->Parent();
    --FDepth;
  }
  if (FDepth < d) {
    if (WbIs(FCurrent, u"table")) FCurrent = AddChildNode(u"tr"), ++FRows;
    if (WbIs(FCurrent, u"tr")) FCurrent = AddChildNode(u"td"), ++FCells;
    while (FDepth < d) {
      FCurrent = AddChildNode(u"table");
      FCurrent = AddChildNode(u"tr");
      FCurrent = AddChildNode(u"td");
      ++FDepth, ++FRows, ++FCells;
    }
  } else if (d > 0 && FRows < d) {
    FCurrent = AddChildNode(u"tr");
    FCurrent = AddChildNode(u"td");
    ++FRows, ++FCells;
    if (!CellEnd) FCurrent = AddChildNode(u"div");
  } else if (CellEnd && d > 0 && !Props.IsOn(sprmPFTtp) && !Props.IsOn(sprmPFInnerTtp)) {
    if (WbIs(FCurrent, u"tr")) {
      AddTextNode(u"\r\n");
      FCurrent = AddChildNode(u"td");
      ++FCells;
    } else {
      FCurrent = AddChildNode(u"div");
    }
  }
}

void TWordDocument::CloseTableRow(const TWordPropertyList& Props) {
  while (FCurrent->Parent() && !WbIs(FCurrent, u"table")) {
    if (WbIs(FCurrent, u"td"))
      --FCells;
    else if (WbIs(FCurrent, u"tr"))
      --FRows;
    if (WbIs(FCurrent, u"tr")) WriteRowCells(FCurrent, Props);
    FCurrent = FCurrent->Parent();
  }
}

std::vector<TWordCell> TWordDocument::RowCells(const TWordPropertyList& Props, size_t Count,
                                               std::vector<TWordCellPlace>& Places) const {
  std::vector<TWordCell> model(Count);
  Places.assign(Count, TWordCellPlace());
  for (const TWordProperty& p : Props.Items) {
    if (p.Sprm == sprmTDefTable) {
      // Cell boundaries, then one 20-byte cell descriptor per cell.
      const size_t itcMac = p.OpByte(0), tc = 1 + 2 * (itcMac + 1);
      const size_t descriptors = p.Operand.size() > tc ? (p.Operand.size() - tc) / 20 : 0;
      for (size_t j = 0; j < Count && j < itcMac + 1; ++j) {
        TWordCellPlace& place = Places[j];
        if (j < descriptors) {
          const size_t at = tc + 20 * j;
          const Integer flags = p.OpWord(at);
          TWordCell& m = model[j];
          m.Borders[wsTop] = CellBrc80(p, at + 4);
          m.Borders[wsLeft] = CellBrc80(p, at + 8);
          m.Borders[wsBottom] = CellBrc80(p, at + 12);
          m.Borders[wsRight] = CellBrc80(p, at + 16);
          const Integer align = (flags >> 7) & 3;
          m.VAlign = align == 1 ? wcaMiddle : align == 2 ? wcaBottom : wcaTop;
          // Merges are marked here and resolved with the table's grid.
          const Integer vert = (flags >> 5) & 3, horz = flags & 3;
          place.Vertical = vert == 3 ? wcmFirst : vert == 1 ? wcmMerged : wcmNone;
          place.Horizontal = horz == 1 ? wcmFirst : horz == 2 || horz == 3 ? wcmMerged : wcmNone;
        }
        if (j < itcMac) {
          place.Left = int16_t(p.OpWord(1 + 2 * j));
          place.Right = int16_t(p.OpWord(1 + 2 * (j + 1)));
          place.Bounded = true;
        }
      }
    } else if (p.Sprm == sprmTTableBorders) {
      // The table's inside borders, over each cell's own.
      const TWordBorder h = CellBrc(p, 32), v = CellBrc(p, 40);
      for (TWordCell& m : model) {
        if (h.Style != wbsNone) m.Borders[wsTop] = m.Borders[wsBottom] = h;
        if (v.Style != wbsNone) m.Borders[wsLeft] = m.Borders[wsRight] = v;
      }
    } else if (p.Sprm >= sprmTBrcTopCv && p.Sprm <= sprmTBrcRightCv) {
      static const TWordSide kSide[4] = {wsTop, wsLeft, wsBottom, wsRight};
      for (size_t c = 0; c < model.size() && 4 * c + 4 <= p.Operand.size(); ++c)
        model[c].Borders[kSide[p.Sprm - sprmTBrcTopCv]].Color =
            0xFF000000u | (Cardinal(p.OpByte(4 * c)) << 16) | (Cardinal(p.OpByte(4 * c + 1)) << 8) | p.OpByte(4 * c + 2);
    }
  }
  // The full colours, where the row has them, replace the sixteen-colour ones.
  if (const TWordProperty* shd = Props.Find(sprmTDefTableShd)) {
    for (size_t c = 0; c < model.size() && 10 * c + 2 <= shd->Operand.size(); ++c) model[c].Shading = CellShd(*shd, 10 * c);
  } else if (const TWordProperty* shd80 = Props.Find(sprmTDefTableShd80)) {
    for (size_t c = 0; c < model.size() && 2 * c + 2 <= shd80->Operand.size(); ++c) {
      // A solid pattern shows the foreground colour, a clear one the background.
      const Integer v = shd80->OpWord(2 * c);
      const Integer ico = (v >> 10) == 1 ? v & 31 : (v >> 5) & 31;
      model[c].Shading = ico == 31 ? kWordAutoColor : WordIcoColor(ico);
    }
  }
  return model;
}

void TWordDocument::WriteRowCells(THtmlNode* Row, const TWordPropertyList& Props) {
  const std::vector<THtmlNode*> cells = WbCells(Row);
  std::vector<TWordCellPlace> places;
  const std::vector<TWordCell> model = RowCells(Props, cells.size(), places);
  // NormalizeTable resolves the merges and widths marked here: a vertical merge's
  // first cell "f", the ones below "s"; a horizontal merge's first "s", the rest "f".
  const String rowCSS = Props.RowCSS();
  for (size_t c = 0; c < cells.size(); ++c) {
    THtmlNode* cell = cells[c];
    const TWordCellPlace& place = places[c];
    if (place.Vertical != wcmNone) cell->SetAttr(u"rowspan", place.Vertical == wcmFirst ? u"f" : u"s");
    if (place.Horizontal != wcmNone) cell->SetAttr(u"colspan", place.Horizontal == wcmFirst ? u"s" : u"f");
    if (place.Bounded) cell->SetAttrF(u"width", TwipsToPixelsF(place.Right - place.Left));
    TCSSStyleSet set;
    WordCellToCSS(model[c], set);
    cell->SetAttr(u"style", rowCSS + cell->GetAttribute(u"style") + set.AsString());
  }
}

void TWordDocument::NormalizeTable(THtmlNode* Table) {
  if (!WbIs(Table, u"table")) return;
  std::vector<THtmlNode*> rows = WbRows(Table);
  std::vector<double> grid{0};
  auto near = [&](double X, double Limit, bool Strict, size_t From) -> Integer {
    for (size_t g = From; g < grid.size(); ++g)
      if (Strict ? std::fabs(grid[g] - X) < Limit : std::fabs(grid[g] - X) <= Limit) return Integer(g);
    return -1;
  };
  for (THtmlNode* row : rows) {
    double sum = 0;
    for (THtmlNode* cell : WbCells(row)) {
      sum += cell->GetAttrF(u"width");
      if (near(sum, 2, false, 0) < 0) grid.insert(std::upper_bound(grid.begin(), grid.end(), sum), sum);
    }
  }
  for (THtmlNode* row : rows) {
    double sum = 0;
    for (THtmlNode* cell : WbCells(row)) {
      const double w = cell->GetAttrF(u"width");
      const Integer start = near(sum, 2, false, 0);
      if (start >= 0) {
        const Integer end = near(sum + w, 2, true, size_t(start) + 1);
        const Integer span = end >= 0 ? end - start : 1;
        if (span > 1) cell->SetAttrI(u"colspan", span);
      }
      sum += w;
    }
  }
  for (THtmlNode* row : rows)
    for (Integer i = 0; i < row->GetCount();) {
      THtmlNode* cell = row->Node(i);
      const String& mark = cell->GetAttribute(u"colspan");
      if (mark == u"s") {
        Integer n = 0;
        for (Integer k = i + 1; k < row->GetCount(); ++k) {
          THtmlNode* next = row->Node(k);
          if (!WbIs(next, u"td")) continue;
          if (next->GetAttribute(u"colspan") != u"f") break;
          ++n;
        }
        cell->SetAttrI(u"colspan", 1 + n);
        ++i;
      } else if (mark == u"f") {
        DeleteCell(row, cell);
      } else {
        ++i;
      }
    }
  // The cell covering grid column C of a row; the row's last child when none does.
  auto cellAt = [](THtmlNode* Row, Integer C) -> THtmlNode* {
    Integer n = C + 1;
    for (THtmlNode* cell : WbCells(Row)) {
      n -= WbColumns(cell);
      if (n <= 0) return cell;
    }
    return Row->GetCount() > 0 ? Row->Node(Row->GetCount() - 1) : nullptr;
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    Integer column = 0;
    for (THtmlNode* cell : WbCells(rows[r])) {
      if (cell->GetAttribute(u"rowspan") == u"f") {
        Integer n = 0;
        for (size_t k = r + 1; k < rows.size(); ++k) {
          // A row without cells has nothing at any column: it is passed over.
          if (rows[k]->GetCount() == 0) continue;
          THtmlNode* below = cellAt(rows[k], column);
          if (!below || below->GetAttribute(u"rowspan") != u"s") break;
          ++n;
        }
        cell->SetAttrI(u"rowspan", 1 + n);
      }
      column += WbColumns(cell);
    }
  }
  for (THtmlNode* row : rows) {
    for (Integer i = 0; i < row->GetCount();) {
      THtmlNode* cell = row->Node(i);
      if (cell->GetAttribute(u"rowspan") == u"s") {
        DeleteCell(row, cell);
        continue;
      }
      WbClearAttr(cell, u"width");
      ++i;
    }
  }
  for (size_t g = 1; g < grid.size(); ++g) {
    auto* col = new THtmlNode(u"col");
    col->SetAttr(u"width", FloatToStrDot(grid[g] - grid[g - 1], 2));
    Table->AddNode(col);
  }
}

// ---- Runs, special characters and fields -----------------------------------------

bool TWordDocument::RunPieceAt(const TWordPara& Para, Int64 Pos, size_t& RunIndex, Integer& First, Integer& Last,
                               const TWordPara*& Run) const {
  while (RunIndex < Runs.size() && Runs[RunIndex].EndPos < Pos + 1) ++RunIndex;
  First = Integer(Pos + 1);
  Run = nullptr;
  if (RunIndex >= Runs.size() || Runs[RunIndex].StartPos > Para.EndPos) {
    Last = Para.EndPos;
  } else if (First < Runs[RunIndex].StartPos) {
    Last = Integer(std::min<Int64>(Int64(Runs[RunIndex].StartPos) - 1, Para.EndPos));
  } else {
    Last = std::min(Para.EndPos, Runs[RunIndex].EndPos);
    Run = &Runs[RunIndex];
  }
  return First <= Last;
}

void TWordDocument::WriteParagraphRuns(const TWordPara& Para) {
  Int64 pos = Int64(Para.StartPos) - 1;
  while (pos < Para.EndPos) {
    Integer first, last;
    const TWordPara* run;
    if (!RunPieceAt(Para, pos, FRunIndex, first, last, run)) break;
    FSet.Clear();
    if (!Text.empty()) first = std::max(first, Text.front().StartPos);
    if (last < first) break;
    String text = GetFCRangeText(first, last);
    const TWordPropertyList* props = run && run->Style ? &run->Style->Own : nullptr;
    if (props) {
      CharacterPropsToCSS(*props, FSet);
      if (const TWordProperty* sym = props->Find(sprmCSymbol)) text = String(1, Char(sym->OpLong(0) >> 16));
    }
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == 13)
        text[i] = 0xA0;
      else if (text[i] == 0)
        text[i] = u' ';
      else if (text[i] == u' ' && i + 1 < text.size() && text[i + 1] == u' ')
        text[++i] = 0xA0;
    }
    WriteRunText(text, first, last, props);
    const Integer fn = FindFootnote(first, last);
    if (fn >= 0) {
      THtmlNode* span = AddChildNode(u"span");
      span->SetAttr(u"style", u"float:footnote");
      auto* t = new THtmlNode();
      t->SetContent(Footnotes[size_t(fn)].Text);
      span->AddNode(t);
    }
    pos = last;
  }
}

Integer TWordDocument::FindFootnote(Integer First, Integer Last) const {
  if (Footnotes.empty()) return -1;
  // The reference's 0-based position against the 1-based positions of the range.
  const Integer from = FCToCP(First), to = FCToCP(Last);
  for (size_t i = 0; i < Footnotes.size(); ++i) {
    const Int64 cp = Int64(Footnotes[i].RefPos) + 1;
    if (cp >= from && cp <= to) return Integer(i);
  }
  return -1;
}

void TWordDocument::WriteRunText(const String& Text, Integer First, Integer Last, const TWordPropertyList* Props) {
  if (Text.empty()) return;
  const Integer step = Integer((Int64(Last) - First + 1) / Int64(Text.size()));
  size_t from = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    const Char c = Text[i];
    if ((c >= 1 && c <= 8) || (c >= 10 && c <= 21)) {
      WritePiece(Text.substr(from, i - from));
      HandleSpecialChar(c, WordClampInt(Int64(First) + Int64(i) * step), Props);
      from = i + 1;
    }
  }
  WritePiece(Text.substr(from));
}

void TWordDocument::WritePiece(const String& Piece) {
  if (Piece.empty()) return;
  if (!FFields.empty() && FFields.back().InCode) {
    FFields.back().Code += Piece;
    return;
  }
  if (FSet.Count() == 0 && Piece.find(u'\t') == String::npos) {
    AddTextNode(Piece);
    return;
  }
  THtmlNode* span = AddChildNode(u"span");
  TCSSStyleSet set = FSet;
  String piece = Piece;
  const String family = set.GetValue(u"font-family");
  if (family == u"'Symbol'" || family == u"Symbol") {
    set.SetValue(u"font-family", u"Cambria");
    for (Char& c : piece) c = SymbolCharToUnicode(c);
  }
  String cls;
  FIndexer->AddTextStyle(set, cls);
  if (!cls.empty()) {
    span->SetAttr(u"class", cls);
    if (WbIs(FCurrent, u"li") && FCurrent->GetCount() == 1)
      FCurrent->SetAttr(u"class", Trim(FCurrent->GetAttribute(u"class") + u" " + cls));
  }
  const String rest = set.AsString();
  if (!rest.empty()) span->SetAttr(u"style", rest);
  THtmlNode* keep = FCurrent;
  FCurrent = span;
  AddTextNode(piece);
  FCurrent = keep;
}

void TWordDocument::HandleSpecialChar(Char C, Integer Pos, const TWordPropertyList* Props) {
  switch (C) {
    case 11:
      AddChildNode(u"br");
      break;
    case 12:
      if (size_t(FSectionCounter) < Sections.size() && FCToCP(Pos) != Sections[size_t(FSectionCounter)].EndCP)
        AddChildNode(u"div")->SetAttr(u"style", u"page-break-after:always");
      ++FSectionCounter;
      break;
    case 19: {
      THtmlNode* span = AddChildNode(u"span");
      FFields.push_back({span, String(), true});
      FCurrent = span;
      if (Props) {
        TCSSStyleSet set;
        CharacterPropsToCSS(*Props, set);
        String cls;
        FIndexer->AddTextStyle(set, cls);
        if (!cls.empty()) span->SetAttr(u"class", cls);
        if (!set.AsString().empty()) span->SetAttr(u"style", set.AsString());
      }
      break;
    }
    case 20:
      if (!FFields.empty()) {
        TWordFieldEntry& top = FFields.back();
        top.InCode = false;
        const String code = Trim(top.Code);
        TWordLinkField link;
        if (WordParseLinkField(code, link)) {
          // A target that could run script leaves the result as a plain span.
          const String target = link.Target();
          if (!target.empty() && IsSafeLinkTarget(target)) {
            top.Element->SetTag(u"a");
            top.Element->SetAttr(u"href", target);
            if (!link.Tip.empty()) top.Element->SetAttr(u"title", link.Tip);
          }
        } else if (code.starts_with(u"PAGEREF ") && FFields.size() >= 2) {
          WbAppendStyle(FFields[FFields.size() - 2].Element, u"border-bottom: dotted gray 1px");
        }
      }
      break;
    case 21:
      if (!FFields.empty()) {
        if (FFields.back().Element->Parent()) FCurrent = FFields.back().Element->Parent();
        FFields.pop_back();
      }
      break;
    case 1:
      if (Props && !Props->IsOn(sprmCFData))
        if (const TWordProperty* loc = Props->Find(sprmCPicLocation)) WriteInlinePicture(Integer(loc->OpLong(0)));
      break;
    case 8:
    {
      const Integer cp = FCToCP(Pos) - 1;
      const Integer box = FindTextBox(cp);
      if ((box < 0 || !WriteTextBox(box)) && Props && Props->IsOn(sprmCFSpec)) {
        const bool inShapeField = !FFields.empty() && Trim(FFields.back().Code).starts_with(u"SHAPE");
        WriteFloatingShape(cp, cp, !inShapeField);
      }
      break;
    }
    default:
      break;
  }
}

String TWordDocument::GetCSS() {
  String css = u"@page {size: " + GetPageSizeCSS(Single(std::nearbyint(Width)), Single(std::nearbyint(Height))) +
               u"; margin: " + IntToStr(MarginTop) + u" " + IntToStr(MarginRight) + u" " + IntToStr(MarginBottom) + u" " +
               IntToStr(MarginLeft) + u"}";
  css += u".pageheader {position: running(heading); font-size: 10px; left: 0%; width: 100%; box-sizing:border-box }\r\n";
  css += u".pagefooter {position: running(footer); font-size: 10px; left: 0%; width: 100%; box-sizing:border-box}\r\n";
  css += u"@media print {.docheader, .docfooter {display: none}}";
  css += u"@media screen {.pageheader, .pagefooter {display: none}}  div {tab-interval: 48px} span {white-space: pre-wrap} "
         u"h1,h2,h3,h4,h5 {margin:0} }";
  css += u"\r\n" + FDocCSS;
  if (FIndexer) css += FIndexer->AsString();
  return css + ListMarkerCSS();
}
