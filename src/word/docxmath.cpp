// Office Math as MathML, comment ranges and embedded charts.
#include "convert/oodocument.h"
#include "core/markupescape.h"
#include "core/serialize.h"
#include "word/docxdocument.h"

#define VM_DOCX_MATH_WRITER(Name, Element) \
  void Name::AsHTML(TFastString& Out) {                                           \
    Out.Add(u"<" Element u">");                                                   \
    ChildrenAsHTML(Out);                                                          \
    Out.Add(u"</" Element u">");                                                  \
  }
VM_DOCX_MATH_WRITER(TDOCXMathNode, u"math")
VM_DOCX_MATH_WRITER(TDOCXMSsubNode, u"msub")
VM_DOCX_MATH_WRITER(TDOCXMSsupNode, u"msup")
VM_DOCX_MATH_WRITER(TDOCXMFNode, u"mfrac")
VM_DOCX_MATH_WRITER(TDOCXMSubNode, u"mrow")
VM_DOCX_MATH_WRITER(TDOCXMENode, u"mrow")
VM_DOCX_MATH_WRITER(TDOCXMRowNode, u"mrow")
#undef VM_DOCX_MATH_WRITER

void TDOCXMRNode::AsHTML(TFastString& Out) {
  Out.Add(u"<mi");
  if (THtXMLNode* props = NodebyName(u"w:rPr")) {
    TCSSStyleSet style;
    ParseStyle(props, style, GetDocument(), false);
    // The math font is shown with its text face.
    const String family = style.GetValue(u"font-family");
    if (family == u"Cambria Math" || family == u"'Cambria Math'") style.SetValue(u"font-family", u"Cambria");
    Out.Add(u" " + style.AsStyleAttribute());
  }
  Out.Add(u">");
  ChildrenAsHTML(Out);
  Out.Add(u"</mi>");
}

void TDOCXMTNode::AsHTML(TFastString& Out) { Out.Add(EncodeHTMLText(Content())); }

// ---- Comments ---------------------------------------------------------------------

String TDOCXCommentNode::Text() {
  TDOCXDocument* d = GetDocument();
  THtXMLNode* comments = d ? d->CommentsPart() : nullptr;
  if (!comments) return String();
  const String id = GetCommentId();
  String text;
  ForEachDOCXDescendant(comments, u"w:comment", [&](THtNode* c) {
    if (c->Attr(u"w:id") != id) return true;
    // The author first, then the paragraphs' texts.
    const String& author = c->Attr(u"w:author");
    if (!author.empty()) text = author + u": ";
    bool first = true;
    ForEachDOCXDescendant(c, u"w:p", [&](THtNode* p) {
      if (!first) text += u"\n";
      first = false;
      ForEachDOCXDescendant(p, u"w:t", [&](THtNode* t) {
        text += t->TextContent();
        return true;
      });
      return true;
    });
    return false;
  });
  return text;
}

void TDOCXCommentNode::AsHTML(TFastString& Out) {
  TDOCXDocument* d = GetDocument();
  if (!d) return;
  const String& tag = Tag();
  if (tag == u"w:commentRangeStart") {
    d->CommentRanges.insert(GetCommentId());
    d->CurrentCommentText = Text();
  } else if (tag == u"w:commentRangeEnd") {
    d->CurrentCommentText.clear();
  } else if (!d->CommentRanges.count(GetCommentId())) {
    // A comment on a point (no range) is a mark that shows its text.
    const String text = Text();
    if (!text.empty()) Out.Add(u"<abbr class=\"comment\" title=\"" + EncodeHTMLAttr(text) + u"\"><sup>&#8224;</sup></abbr>");
  }
}

// ---- Charts -----------------------------------------------------------------------

void TDOCXChartNode::AsHTML(TFastString& Out) {
  TDOCXDocument* d = GetDocument();
  TOORelations* rels = d ? d->MainRels() : nullptr;
  if (!rels) return;
  const String name = rels->GetFileName(Attr(u"r:id"));
  if (name.empty()) return;
  // The part is catalogued without its tree, so nothing refers to it once it goes.
  std::unique_ptr<THtXMLNode> chart = d->LoadXMLPart(name);
  // A chart that cannot be read or drawn keeps its place as an empty block of the
  // chart's size; the rest of the document is still written.
  String html;
  try {
    html = d->ChartToHTML(chart.get(), 640, 480);
  } catch (const Exception&) {
    html.clear();
  }
  if (html.empty()) html = u"<div style=\"width:640px;height:480px\"></div>";
  Out.Add(html);
}
