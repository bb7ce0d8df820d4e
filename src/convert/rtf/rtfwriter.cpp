// Paragraphs and tables of the RTF reader as HTML.
#include "convert/rtf/rtfwriter.h"

#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "convert/symbolchars.h"
#include "convert/wordmodel/wordnumbering.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "core/numutils.h"

// ---- the table --------------------------------------------------------------------

TOfficeTableRow& TOfficeTable::AddRow() {
  Rows.emplace_back();
  return Rows.back();
}

void TOfficeTable::AddColumnEdge(Double X) {
  // Edges kept are more than 2 apart, so the first one not below X - 2 is the only
  // one that can be within 2 of X.
  auto it = FEdgeSet.lower_bound(X - 2);
  if (it != FEdgeSet.end() && std::abs(*it - X) <= 2) return;
  FEdgeSet.insert(it, X);
}

Integer TOfficeTable::SpanColumns(Double X, Double AWidth) const {
  auto first = std::lower_bound(Edges.begin(), Edges.end(), X - 2);
  if (first == Edges.end() || std::abs(*first - X) > 2) return 1;
  const Double right = X + AWidth;
  auto last = std::upper_bound(first + 1, Edges.end(), right - 2);
  if (last == Edges.end() || !(std::abs(*last - right) < 2)) return 1;
  return Integer(last - first);
}

TOfficeTableCell* TOfficeTable::CellAtColumn(Int64 C, Integer ARow) {
  if (ARow < 0 || ARow >= Integer(Rows.size())) return nullptr;
  TOfficeTableRow& row = Rows[size_t(ARow)];
  auto it = std::lower_bound(row.Starts.begin(), row.Starts.end(), C);
  if (it == row.Starts.end() || *it != C) return nullptr;
  return &row.Cells[size_t(it - row.Starts.begin())];
}

void TOfficeTable::Layout() {
  FEdgeSet.clear();
  AddColumnEdge(0);
  for (TOfficeTableRow& row : Rows) {
    Double x = 0;
    for (TOfficeTableCell& cell : row.Cells) {
      if (cell.WidthType == 3 && cell.WidthValue != 0)
        cell.Width = TwipsToPixels(Integer(std::llround(cell.WidthValue)));
      else if (cell.WidthType == 2 && cell.WidthValue != 0)
        cell.Width = cell.WidthValue;
      else
        cell.Width = std::max<Double>(cell.RightEdge - x, 0);
      AddColumnEdge(x + cell.Width);
      x += cell.Width;
    }
  }
  Edges.assign(FEdgeSet.begin(), FEdgeSet.end());
  FEdgeSet.clear();
  for (TOfficeTableRow& row : Rows) {
    Double x = 0;
    Int64 start = 0;
    row.Starts.resize(row.Cells.size());
    for (size_t i = 0; i < row.Cells.size(); ++i) {
      TOfficeTableCell& cell = row.Cells[i];
      cell.ColSpan = SpanColumns(x, cell.Width);
      x += cell.Width;
      row.Starts[i] = start;
      start += cell.ColSpan;
    }
  }
  // A cell spans the merged cells below it at its column: from the last row up,
  // each cell adds one to the span of the merged cell under it, so merges through
  // every row cost one lookup per cell.
  for (Integer r = Integer(Rows.size()) - 2; r >= 0; --r) {
    TOfficeTableRow& row = Rows[size_t(r)];
    for (size_t i = 0; i < row.Cells.size(); ++i) {
      TOfficeTableCell* below = CellAtColumn(row.Starts[i], r + 1);
      row.Cells[i].RowSpan = below && below->VerticalMerge ? below->RowSpan + 1 : 1;
    }
  }
}

void RTFBorderToCSS(const TRTFBorder& ABorder, TCSSStyleSet& AStyle) { WordBordersToCSS(ABorder.Sides, AStyle); }

// ---- writing a table --------------------------------------------------------------

bool RTFParaEndsCell(const TRTFPara* APara) {
  return APara->State && (APara->State->CellEnd || APara->State->RowEnd);
}

bool TRTFCellReader::CanTake() const {
  if (K >= Paras.Count()) return false;
  TRTFPara* p = Paras.GetItem(K);
  return !p->RowHolder && (K < TableEnd || RTFParaEndsCell(p));
}

Integer RTFCollectTable(TRTFParaList& AParas, Integer AIndex, TOfficeTable& ATable, String& AAlign) {
  Integer i = AIndex;
  while (i < AParas.Count()) {
    TRTFPara* p = AParas.GetItem(i);
    if (!p->State || !p->State->InTable) break;
    ++i;
    if (p->RowHolder) {
      if (!p->RowAlign.empty()) AAlign = p->RowAlign;
      if (!p->Cells.empty() && p->Cells.back().RightEdge == 0) p->Cells.pop_back();
      TOfficeTableRow& row = ATable.AddRow();
      row.Cells.resize(p->Cells.size());
      // Each paragraph is written once, so the row holder's cells can give up their
      // styles and borders.
      for (size_t c = 0; c < p->Cells.size(); ++c) {
        TRTFCellProp& from = p->Cells[c];
        TOfficeTableCell& to = row.Cells[c];
        to.RightEdge = from.RightEdge;
        to.RightTwips = from.RightTwips;
        to.WidthValue = from.WidthValue;
        to.WidthType = from.WidthType;
        to.VerticalMerge = from.VerticalMerge;
        to.Border = std::move(from.Border);
        to.Style = std::move(from.Style);
        to.Shading = from.Shading;
      }
    }
    if (p->LastRow) break;
  }
  ATable.Layout();
  return i;
}

namespace {

// The paragraph's own CSS; in a table cell without the spacing it has above and
// below, as the DOCX reader writes a cell's paragraphs.
TCSSStyleSet RTFParaStyle(const TRTFState& AState, bool AInCell) {
  TCSSStyleSet style = AState.ParaCSS();
  if (AInCell && AState.Para.SpaceBefore) style.SetValue(u"margin-top", u"0");
  if (AInCell && AState.Para.SpaceAfter) style.SetValue(u"margin-bottom", u"0");
  return style;
}

// A heading style's paragraph is a heading element, any other a p.
const char16_t* RTFParaTag(const TRTFState& AState) {
  static const char16_t* const tags[] = {u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"};
  return tags[AState.Heading >= 1 && AState.Heading <= 6 ? AState.Heading : 0];
}

// The start tag's class and style: the document's font and size, which the
// paragraph's runs leave to it, then its own CSS.
void RTFWriteParaStyle(TRTFProcessor& AProcessor, TFastString& AOut, const TCSSStyleSet& AOwn) {
  AOut.Add(u" class=\"MsoNormal\" style=\"").Add(AProcessor.DocumentRunStyle());
  AOut.Add(EncodeHTMLAttr(AOwn.AsString())).Add(u"\">");
}

void RTFWritePara(TRTFProcessor& AProcessor, TFastString& AOut, const char16_t* ATag, const TCSSStyleSet& AOwn,
                  const String& AHTML) {
  AOut.AddChar(u'<').Add(ATag);
  RTFWriteParaStyle(AProcessor, AOut, AOwn);
  AOut.Add(AHTML).Add(u"</").Add(ATag).AddChar(u'>');
}

String RTFCellOpenTag(TOfficeTableCell& ACell) {
  WordCellBordersToCSS(ACell.Border.Sides, ACell.Style);
  String tag = u"<td";
  if (ACell.ColSpan != 1) tag += u" colspan=\"" + IntToStr(ACell.ColSpan) + u"\"";
  if (ACell.RowSpan != 1) tag += u" rowspan=\"" + IntToStr(ACell.RowSpan) + u"\"";
  const String style = ACell.Style.AsString();
  if (!style.empty()) tag += u" style=\"" + EncodeHTMLAttr(style) + u"\"";
  if (ACell.WidthValue != 0) {
    if (ACell.WidthType == 2)
      tag += u" width=\"" + FormatFloatDot(u"0.#", ACell.WidthValue / 50) + u"\"";
    else if (ACell.WidthType == 3)
      tag += u" width=\"" + IntToStr(TwipsToPixels(Integer(std::llround(ACell.WidthValue)))) + u"\"";
  } else if (ACell.RightEdge != 0) {
    tag += u" width=\"" + FormatFloatDot(u"0", ACell.Width) + u"\"";
  }
  return tag + u">";
}

}  // namespace

void WriteRTFTable(TRTFProcessor& AProcessor, TRTFDestination& ADestination, TFastString& AOut, Integer& AIndex) {
  TRTFParaList& paras = ADestination.Paras;
  TOfficeTable table;
  String align;
  const Integer i = RTFCollectTable(paras, AIndex, table, align);

  if (align == u"right") AOut.Add(u"<div align=\"right\">");
  AOut.Add(u"<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ");
  if (align == u"center") AOut.Add(u" align=\"center\"");
  AOut.Add(u">");
  TRTFCellReader reader{paras, i, AIndex};
  auto write = [&](TRTFPara* p) {
    if (p->State) RTFWritePara(AProcessor, AOut, RTFParaTag(*p->State), RTFParaStyle(*p->State, true), p->HTML);
  };
  // Paragraphs of a row beyond its defined cells become cells of their own rather
  // than being lost.
  auto writeLooseCells = [&] {
    while (reader.CanTake() && !reader.RowEnded()) {
      AOut.Add(u"<td>");
      reader.TakeCell(write);
      AOut.Add(u"</td>");
    }
  };
  for (TOfficeTableRow& row : table.Rows) {
    AOut.Add(u"<tr>");
    reader.StartRow();
    for (TOfficeTableCell& cell : row.Cells) {
      if (cell.VerticalMerge) {
        reader.TakeCell([](TRTFPara*) {});
        continue;
      }
      AOut.Add(RTFCellOpenTag(cell));
      reader.TakeCell(write);
      AOut.Add(u"</td>");
    }
    if (reader.K < reader.TableEnd) writeLooseCells();
    AOut.Add(u"</tr>");
  }
  // In-table paragraphs that no row took (their row holder lies in another part of
  // the document) still get a row.
  while (reader.NextLooseRow()) {
    AOut.Add(u"<tr>");
    writeLooseCells();
    AOut.Add(u"</tr>");
  }
  AOut.Add(u"</table>");
  if (align == u"right") AOut.Add(u"</div>");
  AIndex = std::max(reader.K, i);
}

// ---- paragraphs -------------------------------------------------------------------

String TRTFPara::ListStyleType() const { return WordNumberFormatToCSS(std::max(ListFormat, BulletFormat)); }

void WriteRTFParagraphs(TRTFProcessor& AProcessor, TRTFDestination& ADestination, TFastString& AOut) {
  TRTFParaList& paras = ADestination.Paras;
  std::vector<bool> open;  // the open lists, innermost last: numbered or not
  Integer i = 0;
  while (i < paras.Count()) {
    TRTFPara* p = paras.GetItem(i);
    if (!p->State) {
      ++i;
      continue;
    }
    TRTFState& state = *p->State;
    if (AProcessor.BorderBlockOpen && (state.ResetMark || p->RowHolder)) {
      AOut.Add(u"</div>");
      AProcessor.BorderBlockOpen = false;
    }
    if (state.InTable) {
      WriteRTFTable(AProcessor, ADestination, AOut, i);
      continue;
    }
    ++i;
    TCSSStyleSet style = RTFParaStyle(state, false);
    if (p->ListFormat >= 0) {
      // Numbered lists are ol elements, as the other word-processing readers write
      // them; bullets ul. The items' margins hold the indents, so the list adds none.
      const Integer format = std::max(p->ListFormat, p->BulletFormat);
      open.push_back(format != wnfBullet && format != wnfNone);
      AOut.Add(open.back() ? u"<ol" : u"<ul");
      if (open.back() && p->ListStart > 0) AOut.Add(u" start=\"" + IntToStr(p->ListStart) + u"\"");
      AOut.Add(u" class=\"MsoNormal\" style=\"list-style-type:" + p->ListStyleType() + u";padding-left:0;");
      // Without indent the marker stands inside the item, on the page.
      if (std::abs(style.GetPx(u"margin-left") + style.GetPx(u"text-indent")) < 0.5f)
        AOut.Add(u"list-style-position:inside;");
      AOut.Add(u"\">");
    }
    if (state.ResetMark) {
      TCSSStyleSet border;
      RTFBorderToCSS(state.Border, border);
      // A border around one paragraph is the paragraph's own, as the DOCX reader
      // writes it; around several, a block holds them.
      const TRTFPara* next = i < paras.Count() ? paras.GetItem(i) : nullptr;
      if (!next || !next->State || next->State->ResetMark || next->RowHolder) {
        // Sides without a line have no border of the paragraph's to undo.
        TCSSStyleSet lines;
        WordCellBordersToCSS(state.Border.Sides, lines);
        style.AddMissing(lines);
      } else if (border.Count() > 0) {
        AOut.Add(u"<div style=\"" + EncodeHTMLAttr(border.AsString()) + u"\">");
        AProcessor.BorderBlockOpen = true;
      }
    }
    if (p->ListOverride || p->BulletFormat != -1) {
      TCSSStyleSet item;
      if (!p->ListOverride) item.SetValue(u"list-style-type", p->ListStyleType());
      if (state.Heading) {
        // A numbered heading: the item holds the heading element, as the DOCX
        // reader puts its headings in their lists.
        AOut.Add(u"<li class=\"MsoNormal\" style=\"" + EncodeHTMLAttr(item.AsString()) + u"\">");
        RTFWritePara(AProcessor, AOut, RTFParaTag(state), style, p->HTML);
      } else {
        style.AddMissing(item);
        AOut.Add(u"<li");
        RTFWriteParaStyle(AProcessor, AOut, style);
        AOut.Add(p->HTML);
      }
      if (!p->ItemContinues) AOut.Add(u"</li>");
    } else {
      RTFWritePara(AProcessor, AOut, RTFParaTag(state), style, p->HTML);
    }
    for (Integer n = 0; n < p->ListsToClose; ++n) {
      const bool ordered = !open.empty() && open.back();
      if (!open.empty()) open.pop_back();
      if (p->ListEnds && n > 0) AOut.Add(u"</li>");
      AOut.Add(ordered ? u"</ol>" : u"</ul>");
      if (!p->ListEnds) AOut.Add(u"</li>");
    }
  }
  // Whatever follows the list (a message's attachments) must not land in the block.
  if (AProcessor.BorderBlockOpen) {
    AOut.Add(u"</div>");
    AProcessor.BorderBlockOpen = false;
  }
}
