// Office Math as MathML, comment ranges and embedded charts.
#include "convert/oodocument.h"
#include "core/markupescape.h"
#include "core/serialize.h"
#include "word/docxdocument.h"
#include "word/docxhtmlmodel.h"

// Each generated writer wraps its children in one element and relies on their document order for
// the meaning. For m:f, m:num and m:den each come out as an mrow, so mfrac receives numerator then
// denominator.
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

namespace {

// The child element with the tag, or nil.
TDOCXNode* DOCXMathPart(THtNode* Node, StringView Tag) {
  // Only direct children are looked at, so an m:e nested inside another structure is not mistaken
  // for this node's own. The result is also null when the child is not a TDOCXNode, and callers
  // must allow for that.
  for (THtNode* c : Node->Children())
    if (c->Tag() == Tag) return dynamic_cast<TDOCXNode*>(c);
  return nullptr;
}

// A property's character (m:chr, m:begChr...) or the default.
String DOCXMathChar(THtNode* Node, StringView Props, StringView Tag, const char16_t* Default) {
  // The default applies only when the element itself is absent. An element that is present with an
  // empty m:val gives an empty string, which DOCXMathOperator then leaves out: that is how a
  // delimiter gets a bracket on one side only.
  THtNode* p = Node->NodebyName(String(Props) + u"/" + String(Tag));
  return p ? p->Attr(u"m:val") : String(Default);
}

void DOCXMathOperator(TFastString& Out, const String& Op) {
  if (!Op.empty()) Out.Add(u"<mo>" + EncodeHTMLText(Op) + u"</mo>");
}

// The mrow is written even for a missing part. MathML elements such as mroot, msubsup and
// munderover tell their arguments apart by position, so a skipped one would shift the rest.
void DOCXMathRow(TFastString& Out, TDOCXNode* Part) {
  Out.Add(u"<mrow>");
  if (Part) Part->AsHTML(Out);
  Out.Add(u"</mrow>");
}

}  // namespace

void TDOCXMStructNode::AsHTML(TFastString& Out) {
  const String& tag = Tag();
  TDOCXNode* e = DOCXMathPart(this, u"m:e");
  if (tag == u"m:rad") {
    TDOCXNode* deg = DOCXMathPart(this, u"m:deg");
    THtNode* hide = NodebyName(u"m:radPr/m:degHide");
    // A degree that is absent, empty or hidden makes a square root. m:degHide hides by being
    // there, unless its value is "0" or "off": with a degree of 3 and m:degHide "0" the result is
    // an mroot.
    if (!deg || deg->Count() == 0 || (hide && hide->Attr(u"m:val") != u"0" && hide->Attr(u"m:val") != u"off")) {
      Out.Add(u"<msqrt>");
      DOCXMathRow(Out, e);
      Out.Add(u"</msqrt>");
    } else {
      Out.Add(u"<mroot>");
      // mroot takes the base first and the index second, so the operand is written before the
      // degree.
      DOCXMathRow(Out, e);
      DOCXMathRow(Out, deg);
      Out.Add(u"</mroot>");
    }
  } else if (tag == u"m:nary") {
    // The operator (an integral unless named) with its limits, then its operand.
    Out.Add(u"<mrow><munderover>");
    // munderover expects operator, lower limit, upper limit, in that order. A missing limit still
    // leaves its empty mrow.
    DOCXMathOperator(Out, DOCXMathChar(this, u"m:naryPr", u"m:chr", u"\u222B"));
    DOCXMathRow(Out, DOCXMathPart(this, u"m:sub"));
    DOCXMathRow(Out, DOCXMathPart(this, u"m:sup"));
    Out.Add(u"</munderover>");
    DOCXMathRow(Out, e);
    Out.Add(u"</mrow>");
  } else if (tag == u"m:d") {
    Out.Add(u"<mrow>");
    DOCXMathOperator(Out, DOCXMathChar(this, u"m:dPr", u"m:begChr", u"("));
    const String sep = DOCXMathChar(this, u"m:dPr", u"m:sepChr", u"|");
    bool first = true;
    // Each m:e is one operand, and the separator goes before every one but the first. With default
    // characters, operands a, b and c give ( a | b | c ). Other children, such as m:dPr, are
    // passed over.
    for (THtNode* c : Children()) {
      if (c->Tag() != u"m:e") continue;
      if (!first) DOCXMathOperator(Out, sep);
      first = false;
      DOCXMathRow(Out, dynamic_cast<TDOCXNode*>(c));
    }
    DOCXMathOperator(Out, DOCXMathChar(this, u"m:dPr", u"m:endChr", u")"));
    Out.Add(u"</mrow>");
  } else if (tag == u"m:sSubSup") {
    Out.Add(u"<msubsup>");
    DOCXMathRow(Out, e);
    DOCXMathRow(Out, DOCXMathPart(this, u"m:sub"));
    DOCXMathRow(Out, DOCXMathPart(this, u"m:sup"));
    Out.Add(u"</msubsup>");
  } else if (tag == u"m:m") {
    Out.Add(u"<mtable>");
    for (THtNode* row : Children()) {
      // Only m:mr children become rows and only their m:e children become cells, so the matrix
      // properties add no empty rows.
      if (row->Tag() != u"m:mr") continue;
      Out.Add(u"<mtr>");
      for (THtNode* cell : row->Children())
        if (cell->Tag() == u"m:e") {
          Out.Add(u"<mtd>");
          DOCXMathRow(Out, dynamic_cast<TDOCXNode*>(cell));
          Out.Add(u"</mtd>");
        }
      Out.Add(u"</mtr>");
    }
    Out.Add(u"</mtable>");
  } else {
    ChildrenAsHTML(Out);
  }
}

void TDOCXMRNode::AsHTML(TFastString& Out) {
  Out.Add(u"<mi");
  if (THtXMLNode* props = NodebyName(u"w:rPr")) {
    TCSSStyleSet style;
    ParseStyle(props, style, GetDocument(), false);
    // The math font is shown with its text face.
    const String family = style.GetValue(u"font-family");
    // The family is compared both bare and quoted, since the style value may hold either form.
    if (family == u"Cambria Math" || family == u"'Cambria Math'") style.SetValue(u"font-family", u"Cambria");
    Out.Add(u" " + style.AsStyleAttribute());
  }
  Out.Add(u">");
  ChildrenAsHTML(Out);
  Out.Add(u"</mi>");
}

// The text is escaped here because the writers above it add their output as raw markup.
void TDOCXMTNode::AsHTML(TFastString& Out) { Out.Add(EncodeHTMLText(Content())); }

// ---- Comments ---------------------------------------------------------------------

String TDOCXCommentNode::Text() {
  TDOCXDocument* d = GetDocument();
  THtXMLNode* comments = d ? d->CommentsPart() : nullptr;
  if (!comments) return String();
  // Without a comments part or a comment of this id the text stays empty. An author Ann with
  // paragraphs "One" and "Two" gives "Ann: One", a line break, then "Two".
  const String id = GetCommentId();
  String text;
  ForEachDOCXDescendant(comments, u"w:comment", [&](THtNode* c) {
    if (c->Attr(u"w:id") != id) return true;
    // The author first, then the paragraphs' texts.
    const String& author = c->Attr(u"w:author");
    if (!author.empty()) text = author + u": ";
    bool first = true;
    ForEachDOCXDescendant(c, u"w:p", [&](THtNode* p) {
      // The break is tied to the paragraph and not to its text, so an empty paragraph still takes
      // up a line.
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

void TDOCXCommentNode::AsHTML(TFastString& Out) { DOCXInlineAsHTML(this, Out); }

// ---- Charts -----------------------------------------------------------------------

void TDOCXChartNode::AsHTML(TFastString& Out) {
  TDOCXDocument* d = GetDocument();
  TOORelations* rels = d ? d->MainRels() : nullptr;
  if (!rels) return;
  // The r:id is resolved through whatever relationships MainRels gives at this moment. An id that
  // leads to no file name writes nothing at all, unlike a chart that fails to draw.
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
  // This covers both a caught exception and a drawing that returned no markup. The size matches
  // the one passed to ChartToHTML and must change with it.
  if (html.empty()) html = u"<div style=\"width:640px;height:480px\"></div>";
  Out.Add(html);
}
