// Pages rendered as HTML (or plain text), and the document's output: every page
// once, and the style sheet that lays the page output out.
#include <cmath>
#include <memory>

#include "core/faststring.h"
#include "fonts/otffont.h"
#include "pdf/pdfcanvas.h"
#include "pdf/pdfcontentreader.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfoutput.h"
#include "pdf/pdfprocessor.h"

namespace {

// Null and objects of another type both come back as null, so callers can chain lookups and test
// once at the end.
TPDFDictionary* PageAsDict(TPDFObject* o) { return o && o->Is<TPDFDictionary>() ? static_cast<TPDFDictionary*>(o) : nullptr; }

// A short array or an empty slot reads as 0, so a MediaBox with missing corners still gives
// numbers. The index must not be negative, since just the upper end is checked.
Double Item(TPDFArray* a, Integer i) {
  TPDFObject* o = i < a->Count() ? a->GetItem(i) : nullptr;
  return o ? o->GetNumber() : 0;
}

// A rounded 96/72. The constructor sizes the page with the exact ratio, so the two differ a
// little: 842 points are 1122.67 px there and 1122.64 px through this factor.
constexpr Single kPtToPx = 1.3333f;

}  // namespace

// The size comes from the page's own MediaBox, or else from the one of its direct Parent.
// APageDict is used at once and must not be null.
TPDFPage::TPDFPage(TPDFDocument* ADocument, TPDFDictionary* APageDict) : Document(ADocument), PageDict(APageDict) {
  Contents = PageDict->GetObject(u"Contents");
  // These two values stand when no MediaBox array is found.
  Width = 793.7f;
  Height = 1122.5f;
  TPDFObject* box = PageDict->GetObject(u"MediaBox");
  if (!box)
    if (TPDFDictionary* parent = PageAsDict(PageDict->GetObject(u"Parent"))) box = parent->GetObject(u"MediaBox");
  if (box && box->Is<TPDFArray>()) {
    MediaBox = static_cast<TPDFArray*>(box);
    // The absolute difference lets the corners come in either order: [0 0 595 842] and [595 842 0
    // 0] both give 793.33 by 1122.67 px.
    Width = Single(PDFClampCoord(std::fabs(Item(MediaBox, 2) - Item(MediaBox, 0)) * 96 / 72));
    Height = Single(PDFClampCoord(std::fabs(Item(MediaBox, 1) - Item(MediaBox, 3)) * 96 / 72));
  }
  // Kept apart because RenderHTML overwrites Width and Height; starting from them again would swap
  // the sides of a turned page at each call.
  FMediaWidth = Width;
  FMediaHeight = Height;
}

TPDFPage::~TPDFPage() = default;

bool TPDFPage::GetImagesEnabled() { return Document->GetImagesEnabled(); }

THtOfficeDocument* TPDFPage::GetDocument() { return Document; }

// The result may be null, which the processor accepts: lookups of fonts, patterns and the like
// then find nothing.
TPDFDictionary* TPDFPage::GetResources() {
  if (TPDFDictionary* r = PageAsDict(PageDict->GetObject(u"Resources"))) return r;
  if (TPDFDictionary* parent = PageAsDict(PageDict->GetObject(u"Parent"))) return PageAsDict(parent->GetObject(u"Resources"));
  return nullptr;
}

const TBytes& TPDFPage::Content() {
  if (FContentRead) return FContent;
  // A flag of its own, not a test for emptiness, so a page without content is not read again at
  // each call.
  FContentRead = true;
  if (!Contents) return FContent;
  if (Contents->Is<TPDFStreamObject>()) {
    FContent = static_cast<TPDFStreamObject*>(Contents)->GetData();
  } else if (Contents->Is<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(Contents);
    for (Integer i = 0; i < a->Count(); ++i) {
      TPDFObject* o = a->GetItem(i);
      if (!o || !o->Is<TPDFStreamObject>()) continue;
      const TBytes& d = static_cast<TPDFStreamObject*>(o)->GetData();
      if (d.empty()) continue;
      // The separating space keeps the last token of one stream from joining the first of the
      // next: "q" and "BT" would otherwise read as "qBT".
      FContent.push_back(' ');
      FContent.insert(FContent.end(), d.begin(), d.end());
    }
  }
  return FContent;
}

String TPDFPage::GetHTML() {
  TFastString html(65536);
  RenderHTML(html);
  return html.AsString();
}

void TPDFPage::RenderHTML(TFastString& AOut) {
  TPDFObject* rot = PageDict->GetObject(u"Rotate");
  Rotate = rot ? PDFRoundToInteger(rot->GetNumber()) : 0;
  TPDFoutput out(Document, this, &AOut);
  // The size is the MediaBox's on every call: only the page's Width and Height
  // take the rotation's swap.
  const Single w = FMediaWidth, h = FMediaHeight;
  // The negative y factor turns PDF's upward axis into the downward one of HTML: y = 0 lands on
  // the bottom edge h, and y = 842 of an 842 point page lands close to 0.
  PageMatrix.Init(kPtToPx, 0, 0, -kPtToPx, 0, h);
  // Moves a box that does not start at the origin: with a lower left corner of (10, 20), dx is
  // -13.33 and dy is h + 26.67, so that corner lands on (0, h).
  if (MediaBox) {
    PageMatrix.dx = Single(PDFClampCoord(-Item(MediaBox, 0) * kPtToPx));
    PageMatrix.dy = Single(PDFClampCoord(Item(MediaBox, 1) * kPtToPx + h));
  }
  PageMatrix.UpdateFlags();
  const bool quarter = Rotate == 90 || Rotate == 270;
  Width = quarter ? h : w;
  Height = quarter ? w : h;
  // The document gets the upright matrix; this must happen before the block below reuses
  // PageMatrix for the rotation.
  Document->PageMatrix = PageMatrix;
  const Integer wi = PDFRoundToInteger(Width), hi = PDFRoundToInteger(Height);
  out.HTML.Add(u"<div class=\"part pdfpage\" ")
      .Add(Width > Height ? u"orientation=\"landscape\"" : u"orientation=\"portrait\"")
      .Add(u" _toc_id=\"pdfpage")
      .AddInt(Number)
      .Add(u"\" index=\"")
      .AddInt(Number)
      .Add(u"\" id=\"pdfpage")
      .AddInt(Number)
      .Add(u"\" style=\"width:")
      .AddInt(wi)
      .Add(u"px;height:")
      .AddInt(hi)
      .Add(u"px;\">\r\n");
  // The content is still placed with the upright matrix. The rotation is left to the CSS transform
  // of an inner div, whose matrix takes PageMatrix's place.
  const THtMatrixData initial = PageMatrix;
  if (Rotate != 0) {
    THtMatrixData& m = PageMatrix;
    m.Reset();
    m.Translate(Width / 2, Height / 2);
    m.Rotate(Single(Rotate));
    m.Translate(-Width / 2, -Height / 2);
    // CSS turns an element about its own centre by default. For 180 this shift cancels the one
    // left by turning about the centre above, so the matrix ends as a bare turn with no offset.
    if (Rotate == 180) {
      m.Translate(Width, Height);
    } else if (Rotate == 90) {
      m.Translate(Height, 0);
      m.dx = -m.dx;
    } else if (Rotate != 360) {
      m.Translate(0, Height);
    }
    PDFSanitizeMatrix(m);
    out.HTML.Add(u"<div style=\"width:")
        .AddInt(wi)
        .Add(u"px; height:")
        .AddInt(hi)
        .Add(u"px; transform: ")
        .Add(m.AsString(true))
        .Add(u"\">");
  }
  RunContent(out, initial);
  // Called before the closing tags are added, so that whatever it writes lands inside the page's
  // div.
  out.Finish(this);
  if (Rotate != 0) out.HTML.Add(u"\r\n</div>");
  out.HTML.Add(u"\r\n</div>");
  // Pages numbered up to the mark leave the style sheet to the caller: the document's GetHTML
  // raises the mark first and builds the sheet once after its last page.
  if (Document->LastPageMark < Number) Document->BuildCSS();
}

String TPDFPage::GetText(const THtTextCallback& OnText) {
  if (!Document->TextOnly) return TOfficeObject::GetText(OnText);
  TFastString text(65536);
  RenderText(text);
  return text.AsString();
}

// Runs under the identity matrix, so the pen positions that decide on spaces and line ends are in
// PDF units, not pixels.
void TPDFPage::RenderText(TFastString& AOut) {
  TPDFoutput out(Document, this, &AOut);
  RunContent(out, IdentityMatrix());
}

void TPDFPage::RunContent(TPDFoutput& AOut, const THtMatrixData& AMatrix) {
  // Error describes the latest run alone. An exception of a class not derived from Exception is
  // not caught here and reaches the caller.
  Error.clear();
  try {
    // The content is read as it is interpreted, never held whole.
    TPDFContentReader reader(Document, Contents);
    TPDFProcessor p(reader, this, GetResources(), &AOut);
    p.Run(&AMatrix);
    if (reader.Cut)
      Error = Format(u"PDF content stream is larger than %d bytes; the rest of the page is not read",
                     {Int64(Document->MaxStreamBytes)});
  } catch (const Exception& E) {
    // Content that cannot go on costs the rest of this page only.
    Error = E.Message();
  }
}

// ---- The document's output -------------------------------------------------------

String TPDFDocument::GetHTML() {
  // An empty buffer means "not rendered yet", which is why a failed run has to clear it before
  // passing the exception on.
  if (FHTML->TotalLength() == 0) {
    LastPageMark = Pages.Count() - 1;
    try {
      for (Integer i = 0; i < Pages.Count(); ++i) Page(i)->RenderHTML(*FHTML);
    } catch (...) {
      // No half document: a later call renders again (and fails again).
      FHTML->Clear();
      throw;
    }
    BuildCSS();
  }
  return FHTML->AsString();
}

String TPDFDocument::GetText(const THtTextCallback& OnText) {
  if (!TextOnly) {
    String s = THtOfficeDocument::GetText(OnText);
    if (FontCSS) BuildCSS();
    return s;
  }
  LastPageMark = Pages.Count() - 1;
  TFastString text(256000);
  for (Integer i = 0; i < Pages.Count(); ++i) {
    Page(i)->RenderText(text);
    // The callback gets the text gathered so far, not this page's alone. When it returns false the
    // remaining pages are skipped and the text up to here is returned.
    if (OnText && !OnText(this, text)) break;
  }
  return text.AsString();
}

String TPDFDocument::GetCSS() {
  // The sheet is a product of rendering, so a document not yet rendered goes through GetHTML
  // first.
  if (FHTML->TotalLength() == 0 && Pages.Count() > 0) GetHTML();
  return CSSText;
}

void TPDFDocument::BuildCSS() {
  TFastString css(65535);
  if (Pages.Count() > 0) {
    TPDFPage* first = Page(0);
    // Rendering a page turned by 90 or 270 has swapped its Width and Height; handing them over
    // swapped back gives the MediaBox's own size again.
    const bool upright = first->Rotate == 0 || first->Rotate == 180;
    css.Add(u"@page {size:")
        .Add(upright ? GetPageSizeCSS(first->Width, first->Height) : GetPageSizeCSS(first->Height, first->Width))
        .Add(u"; margin:0}\r\n");
  }
  css.Add(
      u".pdfpage{position:relative;background:white;margin:10px;overflow:hidden;transform-origin:50% 50%;} "
      u".pdfpage p {position:absolute;white-space:pre;transform-origin:0 0;margin:0 0;}\r\n");
  css.Add(
      u".pdfpage.ce {shape-rendering: crispEdges;} .pdfpage .ann p {margin:0} .pdfpage a {color:inherit; "
      u"text-decoration:inherit;} .pdfpage .pdfformfield {white-space: pre-wrap}");
  css.Add(
      u".pdfpage img {position:absolute;left:0px;top:0px;width:1px;height:1px;transform-origin:0 0} .pdfpage svg "
      u"{position:absolute;left:0;top:0;stroke:none;fill:none;pointer-events:none}");
  if (FontCSS)
    for (Integer i = 0; i < EmbeddedFonts.Count(); ++i) {
      auto* f = static_cast<TOTFFont*>(EmbeddedFonts.Items(i));
      css.Add(f->AsCSSFontFace(f->ProgramName())).Add(u"\r\n");
    }
  // Added last, from the document's shared indexer. The sheet is built anew and replaces CSSText,
  // so calling this repeatedly does not pile up rules.
  css.Add(StyleIndexer.AsString());
  CSSText = css.AsString();
}
