// Runs, text, breaks, structured document tags and field characters as HTML.
#include "convert/symbolchars.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "core/textutils.h"
#include "rtl/dateutils.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"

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

String SymbolText(const String& Text) {
  String s = Text;
  for (Char& c : s) c = SymbolCharToUnicode(c);
  return s;
}

// ---- Runs ---------------------------------------------------------------------------

THtXMLNode* TDOCXRNode::HasGraphic() const {
  THtXMLNode* g = NodebyName(u"w:pict");
  return g ? g : NodebyName(u"w:drawing");
}

void TDOCXRNode::AsHTML(TFastString& Out) {
  if (Count() == 0) return;
  TDOCXDocument* d = GetDocument();
  RunStyle.Clear();
  SymbolFont = false;
  if (THtXMLNode* props = NodebyName(u"w:rPr")) {
    if (props->Count() == 0) {
      ChildrenAsHTML(Out);
      return;
    }
    ParseStyle(props, RunStyle, d, false);
  }
  const String family = RunStyle.GetValue(u"font-family");
  if (family == u"Symbol" || family == u"'Symbol'") {
    SymbolFont = true;
    RunStyle.SetValue(u"font-family", u"Cambria");
  }
  String cls;
  const String id = GetStyleId();
  if (!id.empty() && d) cls = d->Indexer()->ResolveClass(DOCXStyleClass(id));
  if (RunStyle.Count() > 0 && d) {
    String shared;
    d->Indexer()->AddTextStyle(RunStyle, shared);
    if (!shared.empty()) cls += u" " + shared;
  }
  const bool wrap = !cls.empty() || RunStyle.Count() > 0;
  const bool comment = d && !d->CurrentCommentText.empty();
  if (comment)
    Out.Add(u"<abbr title=\"" + EncodeHTMLAttr(d->CurrentCommentText) + u"\"");
  else if (wrap)
    Out.Add(u"<span");
  if (!cls.empty()) Out.Add(u" class=\"" + EncodeHTMLAttr(cls) + u"\"");
  const String css = RunStyle.AsString();
  if (!css.empty()) Out.Add(u" style=\"" + EncodeHTMLAttr(css) + u"\"");
  if (comment || wrap) Out.AddChar(u'>');
  ChildrenAsHTML(Out);
  if (comment)
    Out.Add(u"</abbr>");
  else if (wrap)
    Out.Add(u"</span>");
}

// ---- Text -----------------------------------------------------------------------------

void TDOCXTNode::AsHTML(TFastString& Out) {
  TDOCXDocument* d = GetDocument();
  if (d && d->CurrentField) {
    // Those fields write their own result.
    const String instr = Trim(d->CurrentField->InstructionText);
    if (instr.starts_with(u"PAGE") || instr.starts_with(u"NUMPAGES") || instr.starts_with(u"FORM")) return;
  }
  const String& tag = Tag();
  const bool controls = d && d->EditableFields;
  if (tag == u"w:tab") {
    Out.Add(u"&#9;");
    return;
  }
  if (tag == u"w:sym") {
    const Integer code = HexStrToInt(Attr(u"w:char"));
    const String& font = Attr(u"w:font");
    if (font != u"Symbol") {
      Integer n = code >= 0xF001 && code <= 0xFFFF ? code - 0xF000 : code;
      // A code no character has is written as the replacement character.
      if (n <= 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) n = 0xFFFD;
      Out.Add(u"<span style=\"" + EncodeHTMLAttr(u"font-family: '" + CSSStringText(font) + u"'") + u"\">&#" +
              IntToStr(n) + u";</span>");
    } else {
      Out.Add(u"<span style=\"font-family: Cambria\">&#" + IntToStr(Integer(SymbolCharToUnicode(Char(code & 0xFFFF)))) +
              u";</span>");
    }
    return;
  }
  if (tag == u"w14:checkbox" && controls) {
    THtXMLNode* checked = NodebyName(u"w14:checked");
    Out.Add(checked && checked->Attr(u"w14:val") != u"0" ? u"<input type=\"checkbox\" checked/>"
                                                          : u"<input type=\"checkbox\"/>");
    return;
  }
  if (tag == u"w:checkBox") {
    THtXMLNode* checked = NodebyName(u"w:checked");
    const bool on = checked && checked->Attr(u"w:val") != u"0";
    if (controls)
      Out.Add(on ? u"<input type=\"checkbox\" checked/>" : u"<input type=\"checkbox\"/>");
    else
      Out.Add(on ? u"&#9745;" : u"&#9744;");
    return;
  }
  auto* run = dynamic_cast<TDOCXRNode*>(Parent());
  Out.Add(EncodeHTMLText(run && run->SymbolFont ? SymbolText(Content()) : Content()));
  ChildrenAsHTML(Out);
}

void TDOCXTNode::AsText(TFastString& Out) { Out.Add(Content()); }

void TDOCXBrNode::AsHTML(TFastString& Out) {
  Out.Add(Attr(u"w:type") == u"page" ? u"<div style=\"page-break-before: always;\"></div>" : u"<br/>");
  ChildrenAsHTML(Out);
}

void TDOCXSDTNode::AsHTML(TFastString& Out) {
  THtXMLNode* id = NodebyName(u"w:sdtPr/w:id");
  THtXMLNode* tag = NodebyName(u"w:sdtPr/w:tag");
  Out.Add(u"<div class=\"sdt\" sd-id=\"" + EncodeHTMLAttr(id ? id->Attr(u"w:val") : String()) + u"\"");
  if (tag && !tag->Attr(u"w:val").empty()) Out.Add(u" sd-tag=\"" + EncodeHTMLAttr(tag->Attr(u"w:val")) + u"\"");
  Out.AddChar(u'>');
  ChildrenAsHTML(Out);
  Out.Add(u"</div>");
}

// ---- Fields ---------------------------------------------------------------------------

void TDOCXFieldNode::AsHTML(TFastString& Out) {
  ChildrenAsHTML(Out);
  TDOCXDocument* d = GetDocument();
  if (!d) return;
  const String& type = Attr(u"w:fldCharType");
  if (type == u"begin") {
    InstructionText = Trim(Content());
    d->CurrentField = this;
    if (!InstructionText.starts_with(u"HYPERLINK")) return;
    String url = Trim(InstructionText.substr(std::min<size_t>(10, InstructionText.size())));
    String title;
    if (url.starts_with(u"\"")) {
      url.erase(0, 1);
      const size_t q = url.find(u'"');
      if (q != String::npos) {
        title = Trim(url.substr(q + 1));
        url = url.substr(0, q);
      }
      title = title.starts_with(u"\\o") ? title.substr(2) : String();
    }
    Out.Add(u"<a href=\"" + EncodeHTMLAttr(url) + u"\" title=\"" + EncodeHTMLAttr(title) + u"\">");
  } else if (type == u"end") {
    if (d->CurrentField && d->CurrentField->InstructionText.starts_with(u"HYPERLINK")) Out.Add(u"</a>");
    d->CurrentField = nullptr;
  }
}

void TDOCXInstrNode::AsHTML(TFastString& Out) {
  const String instr = Trim(Content());
  if (instr.starts_with(u"PAGE"))
    Out.Add(u"<span class=\"pagenum\"/>");
  else if (instr.starts_with(u"NUMPAGES"))
    Out.Add(u"<span class=\"pagecount\"/>");
  else if (instr.starts_with(u"DATE"))
    Out.Add(EncodeHTMLText(DateToStr(Date())));
}
