// Rows, cells and the column header of a datapacket table.
#include <cmath>

#include "core/datemask.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "core/textutils.h"
#include "reports/datapackettable.h"
#include "rtl/datetime.h"
#include "rtl/floattext.h"
#include "script/scriptexpression.h"
#include "script/scriptparser.h"
#include "script/scriptvalues.h"
#include "script/scriptvariables.h"

namespace {

// The leading blank lets calls be chained and the result follow a tag name directly, as in "<td" +
// attrs.
void AddCellAttr(String& S, const String& Name, const String& Value) {
  S += u' ';
  S += Name;
  S += u"=\"";
  S += Value;
  S += u'"';
}

// Characters up to the space (code 32) count as blank, and so does an empty value.
bool IsBlankValue(const String& V) {
  for (Char c : V)
    if (c >= 33) return false;
  return true;
}

const String kDefaultHeaderCell = u"<th {{{attributes}}}>{{{sort-before}}}{{{value}}}{{{sort-after}}}</th>";

}  // namespace

// ---- Small helpers ---------------------------------------------------------------------

Integer CountCharIn(const String& Text, Char C) {
  Integer n = 0;
  for (Char c : Text)
    if (c == C) ++n;
  return n;
}

// "007" gives 7; an empty text or one of zeros alone gives 0 without reaching StrToInt.
Integer TrimZerosToInt(const String& Text) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == u'0') ++i;
  if (i == Text.size()) return 0;
  return StrToInt(StringView(Text).substr(i));
}

String FormatDuration(Double Days) {
  String s = FormatDateTime(u"hh:mm:ss", Days);
  // From one day on, the hours of the clock are replaced by the total hours. For 1.5 days the
  // clock text is "12:00:00"; its first two characters give way to trunc(36), which makes
  // "36:00:00".
  if (Days >= 1) s = IntToStr(Int64(std::trunc(Days * 24))) + s.substr(std::min<size_t>(2, s.size()));
  return s;
}

Double ParseDuration(const String& Text) {
  // Nineteen characters are the length of a full date with time. A dash at index 4 means the year
  // comes first; otherwise the day does.
  if (Text.size() == 19) {
    const size_t dash = Text.find(u'-');
    return StrToDateTimeMask(Text, dash == 4 ? u"yyyy-mm-dd hh:nn:ss" : u"dd.mm.yyyy hh:nn:ss");
  }
  // Hours are split off because they may exceed 23. "36:30:00" gives 36 hours plus the time
  // "00:30:00", that is 1.5 days and 30 minutes. Without a colon the whole text counts as hours,
  // so "12" gives 0.5.
  const size_t colon = Text.find(u':');
  const Integer hours = TrimZerosToInt(Text.substr(0, colon));
  TDateTime t = 0;
  if (colon != String::npos) t = StrToTime(u"00" + Text.substr(colon));
  return t + Double(hours) / 24;
}

// Compares the caption parts from 0 up to Level, each with its closing bar. "Sales|2020" and
// "Sales|2021" agree at level 0. At level 1 no bar follows, so the answer is false even for equal
// captions; this keeps the lowest header cells of neighbouring columns apart.
bool SameCaptionPrefix(const String& A, const String& B, Integer Level) {
  if (A.find(u'|') == String::npos || B.find(u'|') == String::npos) return false;
  size_t pa = 0, pb = 0;
  for (Integer l = 0; l <= Level; ++l) {
    const size_t ea = A.find(u'|', pa), eb = B.find(u'|', pb);
    if (ea == String::npos || eb == String::npos) return false;
    if (StringView(A).substr(pa, ea + 1 - pa) != StringView(B).substr(pb, eb + 1 - pb)) return false;
    pa = ea + 1;
    pb = eb + 1;
  }
  return true;
}

// ---- Rows and cells ----------------------------------------------------------------------

String TDatapacketProcessor::ApplyValueTemplate(THtXMLNode*, const String& Template, const String& Value,
                                                const String& FieldName, THtNode* Row) {
  if (Template.empty()) return Value;
  String s = Template;
  // Row attributes are put in before the value, so a mark such as @name@ inside Value is not
  // expanded from the row. A row attribute called "field" also takes @FIELD@ before the field name
  // can.
  if (s.find(u'@') != String::npos)
    if (const THtAttributes* a = Row ? Row->Attributes() : nullptr)
      for (Integer i = 0; i < a->Count; ++i) {
        s = ReplaceAll(s, u"@" + a->GetName(i) + u"@", a->GetValue(i));
        s = ReplaceAll(s, u"@" + AnsiUpperCase(a->GetName(i)) + u"@", a->GetValue(i));
      }
  // With the template "<b>#</b>" the value 5 becomes "<b>5</b>".
  if (s.find(u'#') != String::npos) s = ReplaceAll(s, u"#", Value);
  return ReplaceAll(s, u"@FIELD@", FieldName);
}

// Works in three steps: the field's text template, then the cell element (plain or from
// "template-cell"), then, if the outcome contains a detail, a report run on that text.
String TDatapacketProcessor::RenderCell(THtXMLNode* FieldNode, const String& Template, const String& Value,
                                        const String& FieldName, THtXMLNode* Row, const String& Detail,
                                        const String& Attrs) {
  String text = ApplyValueTemplate(FieldNode, Template, Value, FieldName, Row);
  THtXMLNode* cellTpl = FieldNode ? FieldNode->NodebyName(u"template-cell") : nullptr;
  if (!cellTpl) {
    text = u"<td " + Attrs + u">" + text + u"</td>";
  } else {
    std::unique_ptr<THtTemplate> T(NodetoTemplate(cellTpl, u"{{{value}}}", u"<td {{{attributes}}}>", u"</td>"));
    T->SetVariable(u".", Row);
    T->SetVariable(u"row", Row);
    if (THtReportDocument* r = Report())
      for (Integer i = 0; i < r->Vars.Count(); ++i)
        T->SetVariable(r->Vars.Strings(i), static_cast<THtXMLNode*>(r->Vars.Objects(i)));
    // The template reads these three from the row, since the row is its context. They stay on the
    // row afterwards until the next templated cell overwrites them.
    Row->SetAttr(u"detail", Detail);
    Row->SetAttr(u"value", text);
    Row->SetAttr(u"attributes", Attrs);
    T->Context->IndexVar = RowNum;
    T->Context->IndexCount = RowCount();
    text = T->Render();
  }
  if (text.find(u"<detail") != String::npos) {
    // A cell report may hold a packet whose cells hold reports again: bounded
    // like detail packets, so that row data cannot run the stack out.
    static thread_local Integer cellReports = 0;
    // The check stands before the increment, so a refused report leaves the counter as it was. The
    // count is per thread.
    if (cellReports >= kMaxDetailNesting) throw EHtReportException(u"Detail packets nested too deeply");
    ++cellReports;
    // The destructor lowers the counter on each way out, also when parsing or rendering raises.
    struct TLeave {
      ~TLeave() { --cellReports; }
    } leave;
    auto doc = THtReportDocument::CreatefromString(text);
    doc->SQLAdapter = Adapter;
    text = doc->Render();
  }
  return text;
}

// Gives the cells of one row and, in rowattr, the attributes for its row element. RowSpans carries
// open spans from one call to the next, so rows must be processed from top to bottom.
String TDatapacketProcessor::ProcessRow(THtXMLNode* Row, String& rowattr, const String& detail) {
  String result;
  rowattr.clear();
  String rowClass = Row->GetAttribute(u"class");
  if (const String& rc = Row->GetAttribute(u"ROW_CLASS"); !rc.empty()) rowClass += rowClass.empty() ? rc : u" " + rc;
  if (const String& rn = Row->GetAttribute(u"ROW"); !rn.empty()) {
    Integer n;
    // A ROW that is not a number gives neither the odd or even class nor the row attribute.
    if (TryStrToInt(rn, n)) {
      rowClass += (n % 2 != 0) ? u" odd" : u" even";
      AddCellAttr(rowattr, u"row", rn);
    }
  }
  const Integer nf = FieldCount();
  if (!Minimize)
    for (Integer i = 0; i < nf && i < Integer(FieldDesc.size()); ++i) {
      const String v = FieldValue(Row, i);
      // Values of 50 characters or more are left out of the row's attributes, as are empty ones.
      if (!v.empty() && v.size() < 50) AddCellAttr(rowattr, FieldDesc[size_t(i)].Name, EncodeHTMLAttr(v));
    }
  if (!rowClass.empty()) {
    AddCellAttr(rowattr, u"class", rowClass);
    rowattr = Trim(rowattr);
  }

  if (Integer(RowSpans.size()) < nf) RowSpans.resize(size_t(nf), 0);
  // A row with _colspan="*" shows one cell across the table: the loop stops after the first cell
  // it writes.
  const bool colspanAll = Row->GetAttribute(u"_colspan") == u"*";
  const bool totalRow = Row->GetAttribute(u"class").starts_with(u"total");
  THtReportDocument* R = Report();
  const bool designer = R && R->DesignerMode;
  for (Integer j = 0; j < nf; ++j) {
    // A cell above still spans this one, so nothing is written here and one spanned row is used
    // up.
    if (RowSpans[size_t(j)] > 0) {
      --RowSpans[size_t(j)];
      continue;
    }
    THtXMLNode* field = FieldNode(j);
    CurrentField = field;
    if (field->GetAttribute(u"visible") == u"false") continue;
    const String name = j < Integer(FieldDesc.size()) ? FieldDesc[size_t(j)].Name : field->GetAttribute(u"name");
    String value = FieldValue(Row, j);
    // Encoding comes before the "empty" replacement, so the result of an "empty" expression may
    // contain markup.
    if (field->GetAttribute(u"html") != u"true") value = EncodeHTMLText(value);
    bool emptyUsed = false;
    // A blank value or exactly "0" is replaced; "0.00" is not. Total rows keep their zeros.
    if ((IsBlankValue(value) || Trim(value) == u"0") && field->HasAttribute(u"empty") && !totalRow) {
      value = EvaluateValue(field->GetAttribute(u"empty"), Row);
      emptyUsed = true;
    }
    String attrs;
    AddCellAttr(attrs, u"field", name);
    // Without a header the widths have to come from the cells. The first row carries them, or each
    // row when there are detail packets.
    if (NoHeader && (RowNum == 0 || DetailPackets))
      if (const String& w = field->GetAttribute(u"width"); !w.empty()) AddCellAttr(attrs, u"width", w);
    // Classes are joined in this order: the field's own, the row's <name>_CLASS, then the field's
    // type unless Minimize is set.
    String cls = EvaluateValue(field->GetAttribute(u"class"), Row);
    if (const String& rc = Row->GetAttribute(name + u"_CLASS"); !rc.empty()) cls = Trim(cls + u" " + rc);
    if (!Minimize)
      if (const String& t = field->GetAttribute(u"type"); !t.empty()) cls = Trim(cls + u" " + t);
    if (!cls.empty()) AddCellAttr(attrs, u"class", cls);
    if (field->HasAttribute(u"align")) AddCellAttr(attrs, u"align", EvaluateValue(field->GetAttribute(u"align"), Row));
    if (field->HasAttribute(u"background"))
      if (String bg = EvaluateValue(field->GetAttribute(u"background"), Row); !bg.empty())
        AddCellAttr(attrs, u"bgcolor", bg);
    // A total row prefers total_format and falls back to format. A value supplied by "empty" gets
    // no format in an ordinary row.
    String fmt = totalRow ? field->GetAttribute(u"total_format") : String();
    if (fmt.empty() && !emptyUsed) fmt = field->GetAttribute(u"format");
    // A total cell that still shows the field's "total" text itself is left unformatted, and the
    // designer shows raw values.
    if (!fmt.empty() && !designer && !(totalRow && value == field->GetAttribute(u"total"))) {
      fmt = EvaluateValue(fmt, Row);
      try {
        const String& type = field->GetAttribute(u"type");
        if (type == u"date" || type == u"datetime") {
          if (!value.empty()) value = FormatDateTime(fmt, StrToDateTimeMask(value, String()));
        } else {
          const String tv = Trim(value);
          // A colon marks a duration. "1:30" becomes 0.0625 days, which "mmm" shows as 90 and
          // "hhh:nn:ss" as "01:30:00".
          const Double d = value.find(u':') != String::npos ? ParseDuration(tv) : ParseFloat(tv);
          // The first character of the format decides: these three mean a number format, other
          // formats are read as times.
          if (fmt[0] == u'#' || fmt[0] == u'-' || fmt[0] == u'0') {
            if (!value.empty()) value = FormatFloat(fmt, d);
          } else if (fmt == u"mmm") {
            // Rounding is needed because minutes stored as fractions of a day are seldom exact in
            // binary.
            value = IntToStr(Int64(std::nearbyint(d * 1440)));
          } else if (fmt == u"hhh:nn:ss") {
            value = FormatDuration(d);
          } else if (!value.empty()) {
            value = FormatDateTime(fmt, d);
          }
        }
      } catch (const Exception&) {
        // The value stays as far as it was converted.
      }
    }
    // Equal neighbours below are merged by their raw values, not by the formatted text. In row 3,
    // with rows 4 and 5 equal, r stops at 6: the cell gets rowspan 3 and RowSpans keeps 2 for the
    // rows to skip.
    if (RowSpans[size_t(j)] == 0 && field->GetAttribute(u"rowspan") == u"*") {
      const Integer count = RowCount();
      const String mine = FieldValue(Row, j);
      Integer r = RowNum + 1;
      while (r < count && FieldValue(Rows->GetNode(r), j) == mine) ++r;
      if (r - RowNum > 1) {
        RowSpans[size_t(j)] = r - RowNum - 1;
        AddCellAttr(attrs, u"rowspan", IntToStr(r - RowNum));
      }
    }
    String cell;
    // The designer gets the value inside an xtemplate element, except in total rows.
    if (designer) {
      if (Row->GetAttribute(u"type") == u"total")
        cell = u"<td" + attrs + u">" + value + u"</td>";
      else
        cell = u"<td" + attrs + u"><xtemplate>{{" + value + u"}}</xtemplate></td>";
    } else if (totalRow) {
      cell = u"<td" + attrs + u">" + value + u"</td>";
    } else {
      const String tpl = EvaluateValue(field->GetAttribute(u"template"), Row);
      if (field->HasAttribute(u"style")) {
        AddCellAttr(attrs, u"style", EvaluateValue(field->GetAttribute(u"style"), Row));
        // RenderCell writes the blank after "<td" itself, while the branches above rely on the
        // leading blank in attrs.
        attrs = Trim(attrs);
      }
      if (colspanAll) AddCellAttr(attrs, u"colspan", IntToStr(nf));
      cell = RenderCell(field, tpl, value, field->GetAttribute(u"name"), Row, detail, attrs);
    }
    result += cell;
    if (colspanAll) break;
  }
  return result;
}

// ---- The column header ----------------------------------------------------------------

String TDatapacketProcessor::BuildHeader() {
  // ProcessRow reads NoHeader to decide where widths go, so the header has to be built before the
  // rows.
  NoHeader = true;
  if (Meta->GetAttribute(u"header") == u"false") return String();
  NoHeader = false;
  const Integer nf = FieldCount();
  // Counts the bars of the deepest caption: "Sales|2020" gives 1 and so two header rows. A caption
  // with nothing after its first bar, such as "Sales|", does not count.
  Integer levels = 0;
  for (Integer i = 0; i + 1 < nf; ++i) {
    const String& c = FieldNode(i)->GetAttribute(u"caption");
    const size_t bar = c.find(u'|');
    if (bar == String::npos ? !c.empty() : bar + 1 < c.size()) levels = std::max(levels, CountCharIn(c, u'|'));
  }
  // This local element owns the header rows and their cells, and also serves as the template's
  // context: value, attributes and sort marks are set on it for each cell.
  THtXMLNode thead(u"thead", String(), nullptr);
  std::vector<THtXMLNode*> trs;
  for (Integer l = 0; l <= levels; ++l) trs.push_back(thead.Add(u"tr"));
  const bool autosort = Meta->GetAttribute(u"autosort") == u"true";
  for (Integer i = 0; i < nf; ++i) {
    THtXMLNode* field = FieldNode(i);
    if (field->GetAttribute(u"visible") == u"false") continue;
    CurrentField = field;
    THtXMLNode* th = field->NodebyName(u"template-header");
    THtTemplate T(th ? th->InnerCode() : kDefaultHeaderCell, false);
    const String fname = i < Integer(FieldDesc.size()) ? FieldDesc[size_t(i)].Name : field->GetAttribute(u"name");
    String caption = field->GetAttribute(u"caption");
    // The fallback to the field name also gives the test of the first character something to look
    // at.
    if (caption.empty()) caption = fname;
    // A caption starting with "=" is a script expression. It can use "field" for the field element
    // and "fieldindex" for its position from 0.
    if (caption[0] == u'=') {
      GetScriptGlobal();
      THtScriptParser P(caption.substr(1));
      P.fOnGetVar = [field, i](TExVariable* V) {
        const String n = LowerCase(V->Name);
        if (n == u"field")
          V->SetAsObject(field);
        else if (n == u"fieldindex")
          V->SetValue(Variant(i));
      };
      TScriptExpression E;
      P.Tokenizer->NextNonSpace();
      E.ParseFrom(&P);
      caption = VarToStr(E.Calc());
    }
    String rest = caption;
    THtXMLNode* cell = nullptr;
    Integer j = 0;
    while (!rest.empty() && j <= levels) {
      String part;
      const size_t bar = rest.find(u'|');
      if (bar == String::npos) {
        part = rest;
        rest.clear();
      } else {
        part = rest.substr(0, bar);
        rest.erase(0, bar + 1);
      }
      // A group's cell is written by its first column. For "Sales|2020" and "Sales|2021" the first
      // field writes "Sales" with colspan 2, the second writes nothing at level 0, and both write
      // their year at level 1.
      if (i == 0 || !SameCaptionPrefix(caption, FieldNode(i - 1)->GetAttribute(u"caption"), j)) {
        Integer k = i + 1;
        while (k < nf && SameCaptionPrefix(caption, FieldNode(k)->GetAttribute(u"caption"), j)) ++k;
        String attrs = u"field=\"" + fname + u"\"";
        if (k - i > 1) AddCellAttr(attrs, u"colspan", IntToStr(k - i));
        if (const String& w = field->GetAttribute(u"width"); !w.empty()) AddCellAttr(attrs, u"width", w);
        thead.SetAttr(u"value", part);
        thead.SetAttr(u"attributes", attrs);
        if (autosort) {
          thead.SetAttr(u"sort-before", u"<a onclick=\"this.upto('table').SortColumn:=this.parent.Col;\">");
          thead.SetAttr(u"sort-after", u"</a>");
        }
        T.SetVariable(u".", &thead);
        T.SetVariable(u"rows", Rows);
        auto* c = new THtXMLNode(T.Render());
        trs[size_t(j)]->AddNode(c);
        cell = c;
      }
      ++j;
    }
    // The last cell of a short caption reaches down to the bottom row. With levels 1, the caption
    // "Name" leaves j at 1, so rowspan is 1 - 1 + 2 = 2.
    if (cell && j <= levels) cell->SetAttr(u"rowspan", IntToStr(levels - j + 2));
  }
  String result;
  // The rows alone are given back, without the thead element, so attributes set on it for the
  // templates do not show.
  for (THtXMLNode* tr : trs) result += tr->XML() + u"\r\n";
  return result;
}
