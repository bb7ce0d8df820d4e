/*
 * Turns drawing calls into SVG markup, one document per scene. BeginScene starts a fresh writer,
 * the drawing calls append elements to it, and EndScene wraps the result in an svg element and
 * stores it in the last page. Transforms and clips open g elements that stay open over whatever is
 * drawn later, so FGCounts keeps the number open per state level for RestoreState and EndScene to
 * close. Text styles are collected in FIndexer, which is kept from scene to scene, and
 * FCustomAttributes holds attributes waiting for the next text element.
 */
#include "draw/svgcanvas.h"

#include "core/colors.h"
#include "core/numutils.h"
#include "core/urlcoding.h"
#include "css/stylesets.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtPageSVG)
VM_IMPLEMENT_CLASS_WITH(THtSVGCanvas, THtSVGCanvasMeta)

namespace {

constexpr Integer kChunk = 1048576;

}  // namespace

// Works in one pass over UTF-16 units: a case that ends in continue has dealt with its character,
// one that ends in break goes on to the filters below. With Attr, a<"b" becomes
// a&lt;&quot;b&quot;; without it the quotes stay.
String EscapeXMLMarkup(StringView S, bool Attr) {
  String r;
  r.reserve(S.size());
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = S[i];
    switch (c) {
      case u'&':
        r += u"&amp;";
        continue;
      case u'<':
        r += u"&lt;";
        continue;
      case u'>':
        r += u"&gt;";
        continue;
      case u'"':
        if (Attr) {
          r += u"&quot;";
          continue;
        }
        break;
      case u'\t':
      case u'\n':
      case u'\r':
        if (Attr) {
          r += c == u'\t' ? u"&#9;" : c == u'\n' ? u"&#10;" : u"&#13;";
          continue;
        }
        r += c;
        continue;
      default:
        break;
    }
    // Tab, line feed and carriage return were handled in the switch, so this drops only the other
    // control characters.
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) continue;
    // A high surrogate is kept only with its low half right behind it; both are copied and the
    // index skips the second. D83D DE00 passes whole, D83D before a letter is dropped and the
    // letter kept.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < n && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
        r += c;
        r += S[++i];
      }
      continue;
    }
    // A low surrogate that gets here has no high half before it, as pairs were consumed above.
    if (c >= 0xDC00 && c <= 0xDFFF) continue;
    r += c;
  }
  return r;
}

THtCanvas* THtSVGCanvasMeta::Create() const { return new THtSVGCanvas(); }

// Image references are added because DrawImage can write an image's URL instead of its bytes.
THtCanvasFlags THtSVGCanvasMeta::GetFlags() const {
  THtCanvasFlags f = THtReferringCanvasMeta::GetFlags();
  f.Include(hcfSupportsImageRef);
  return f;
}

// The small writer keeps FWriter non-null before the first scene. FGCounts starts empty, which
// makes MatrixTransform and IntersectClip write no groups until BeginScene.
THtSVGCanvas::THtSVGCanvas()
    : FWriter(std::make_unique<THtSVGWriter>(4096)),
      FIndexer(std::make_unique<TStyleIndexer>()),
      FCustomAttributes(std::make_unique<TStringList>()) {}

THtSVGCanvas::~THtSVGCanvas() = default;

// EndScene does not put these rules into the page document, so they have to be supplied alongside
// the pages.
String THtSVGCanvas::Style() const { return FIndexer->AsString(); }

// Call it once for each g tag written, or the closing tags will not balance.
void THtSVGCanvas::OpenGroup() {
  if (!FGCounts.empty()) ++FGCounts.back();
}

// Level must be an existing index. The count returns to 0, so closing the same level again writes
// nothing.
void THtSVGCanvas::CloseGroups(Integer Level) {
  for (Integer i = 0; i < FGCounts[size_t(Level)]; ++i) FWriter->Add(u"</g>");
  FGCounts[size_t(Level)] = 0;
}

void THtSVGCanvas::BeginScene(const THtCanvasScene& AScene) {
  THtCanvas::BeginScene(AScene);
  FWriter = std::make_unique<THtSVGWriter>(kChunk);
  // The base level must exist before the transforms below, since MatrixTransform writes no group
  // while FGCounts is empty.
  FGCounts.assign(1, 0);
  if (!SameSingle(AScene.Scale, 1)) ScaleTransform(AScene.Scale, AScene.Scale);
  if (!SameSingle(Single(AScene.ViewPort.Left), 0) || !SameSingle(Single(AScene.ViewPort.Top), 0))
    TranslateTransform(Single(AScene.ViewPort.Left), Single(AScene.ViewPort.Top));
}

void THtSVGCanvas::EndScene() {
  // Levels left open by an unmatched SaveState are closed too: the page must be a
  // well-formed document.
  for (Integer l = Integer(FGCounts.size()) - 1; l >= 0; --l) CloseGroups(l);
  // With no level left, later transforms and clips write nothing until the next BeginScene.
  FGCounts.clear();
  THtCanvas::EndScene();
  if (PageCount() == 0) return;
  auto* page = dynamic_cast<THtPageSVG*>(GetPage(PageCount() - 1));
  if (!page) return;
  // The extra 256 leaves room for the svg start and end tags around the scene's markup.
  THtSVGWriter doc(FWriter->TotalLength() + 256);
  doc.Add(u"<svg");
  // The xlink prefix is declared here because DrawImage writes xlink:href; an undeclared prefix
  // would make namespace-aware parsers reject the page.
  doc.Attr(u"version", u"1.0")
      .Attr(u"xmlns", u"http://www.w3.org/2000/svg")
      .Attr(u"xmlns:xlink", u"http://www.w3.org/1999/xlink")
      .Attr(u"width", IntToStr(page->WidthPx))
      .Attr(u"height", IntToStr(page->HeightPx))
      .AddChar(u'>');
  doc.Add(FWriter->AsString()).Add(u"</svg>");
  page->SVG = doc.AsString();
}

void THtSVGCanvas::SaveState() {
  THtCanvas::SaveState();
  FGCounts.push_back(0);
}

// Closes what was opened since the matching SaveState: after one transform and one clip the top
// count is 2, so two end tags are written and the level is dropped.
void THtSVGCanvas::RestoreState() {
  THtCanvas::RestoreState();
  // The base level closes only at the end of the scene.
  if (FGCounts.size() <= 1) return;
  CloseGroups(Integer(FGCounts.size()) - 1);
  FGCounts.pop_back();
}

// The group is left open, so later drawing nests inside it and successive transforms combine. The
// base class is told even when no group is written.
void THtSVGCanvas::MatrixTransform(const THtCustomMatrix* M, bool Add) {
  THtCanvas::MatrixTransform(M, Add);
  if (!M || FGCounts.empty() || M->Matrix.AsString(true).empty()) return;
  FWriter->Add(u"<g").Attr(u"transform", M->Matrix.AsString(false)).AddChar(u'>');
  OpenGroup();
}

// Nested clip groups intersect in SVG, so each call only has to add its own rectangle. FIds is not
// reset per scene, which keeps ids distinct across the pages of one canvas. R from (10, 20) to
// (110, 70) gives width 100 and height 50.
void THtSVGCanvas::IntersectClip(const TRectF& R) {
  if (FGCounts.empty()) return;
  const String id = IntToStr(FIds++);
  THtSVGWriter& w = *FWriter;
  w.Add(u"<defs><clipPath").Attr(u"id", id).Add(u"><rect");
  w.AttrName2(u"x", R.Left).AttrName2(u"y", R.Top).AttrName2(u"width", R.Right - R.Left);
  w.AttrName2(u"height", R.Bottom - R.Top).Add(u"/></clipPath></defs>");
  w.Add(u"<g").Attr(u"clip-path", u"url(#" + id + u")").AddChar(u'>');
  OpenGroup();
}

void THtSVGCanvas::DrawPath(THtPen* Pen, THtPath* Path) {
  if (Pen && Path) FWriter->StrokePath(Path, Pen);
}

void THtSVGCanvas::FillPath(THtBrush* Brush, THtPath* Path) {
  // The zero stroke and zero width make the writer leave both attributes out.
  if (Brush && Path) FWriter->Path(Path->AsString(), Brush->Color(), 0, 0);
}

void THtSVGCanvas::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  if (!Pen) return;
  FWriter->Add(u"<line");
  FWriter->AttrF(u"x1", x1).AttrF(u"y1", y1).AttrF(u"x2", x2).AttrF(u"y2", y2).Stroke(Pen).Add(u"/>");
}

void THtSVGCanvas::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!Pen) return;
  FWriter->Add(u"<rect");
  // SVG fills shapes black by default, so an outline has to say fill none.
  FWriter->Attr(u"fill", u"none").AttrF(u"x", X).AttrF(u"y", Y).AttrF(u"width", w).AttrF(u"height", h);
  FWriter->Stroke(Pen).Add(u"/>");
}

void THtSVGCanvas::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  if (!Pen) return;
  FWriter->Add(u"<rect");
  FWriter->Attr(u"fill", u"none").AttrF(u"x", R.Left).AttrF(u"y", R.Top).AttrF(u"width", R.Right - R.Left);
  FWriter->AttrF(u"height", R.Bottom - R.Top).AttrF(u"rx", RadiusX).AttrF(u"ry", RadiusY).Stroke(Pen).Add(u"/>");
}

// SVG wants a centre and radii, not a bounding box: X 10 with w 40 gives cx 30 and rx 20.
void THtSVGCanvas::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!Pen) return;
  FWriter->Add(u"<ellipse");
  FWriter->AttrF(u"cx", X + w / 2).AttrF(u"cy", Y + h / 2).AttrF(u"rx", w / 2).AttrF(u"ry", h / 2);
  FWriter->Attr(u"fill", u"none").Stroke(Pen).Add(u"/>");
}

void THtSVGCanvas::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  if (!Brush) return;
  FWriter->Add(u"<ellipse");
  FWriter->AttrF(u"cx", X + w / 2).AttrF(u"cy", Y + h / 2).AttrF(u"rx", w / 2).AttrF(u"ry", h / 2);
  FWriter->Attr(u"fill", ColorToHTML(Brush->Color())).Add(u"/>");
}

void THtSVGCanvas::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  if (!Brush) return;
  FWriter->Add(u"<rect");
  FWriter->AttrF(u"x", X).AttrF(u"y", Y).AttrF(u"width", w).AttrF(u"height", h);
  FWriter->Attr(u"fill", ColorToHTML(Brush->Color())).Add(u"/>");
}

void THtSVGCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) {
  if (!Brush) return;
  FWriter->Add(u"<rect");
  FWriter->Attr(u"fill", ColorToHTML(Brush->Color())).Attr(u"stroke", u"none");
  FWriter->AttrF(u"x", R.Left).AttrF(u"y", R.Top).AttrF(u"width", R.Right - R.Left);
  FWriter->AttrF(u"height", R.Bottom - R.Top).AttrF(u"rx", RadiusX).AttrF(u"ry", RadiusY).Add(u"/>");
}

void THtSVGCanvas::DrawImage(THtImage* Image, const TRectF& R, Single) {
  if (!Image) return;
  const bool hasURL = !Image->URL.empty();
  // With neither a URL nor a stream there is nothing to refer to or embed, so no element is
  // written.
  if (!hasURL && !Image->GetStream()) return;
  THtSVGWriter& w = *FWriter;
  w.Add(u"<image").AttrF(u"x", R.Left).AttrF(u"y", R.Top);
  // An empty extent is left out, because an explicit 0 would stop the image from being rendered.
  if (R.Right != R.Left) w.AttrF(u"width", R.Right - R.Left);
  if (R.Bottom != R.Top) w.AttrF(u"height", R.Bottom - R.Top);
  // The attribute is opened by hand so that the data can be appended in pieces; the last line of
  // the method closes it.
  w.Add(u" xlink:href=\"");
  if (hasURL) {
    w.Add(EscapeXMLMarkup(Image->URL, true));
  } else {
    const TBytes bytes = Image->GetBytes();
    Byte format = Image->ImageFormat;
    if (format == ifNone) format = THtImage::SniffFormat(bytes.data(), bytes.size());
    w.Add(u"data:").Add(ImageFormatMimeType(format)).Add(u";base64,");
    // A data URL holds no line breaks.
    for (Char c : BytesToBase64(bytes))
      if (c != u'\r' && c != u'\n') w.AddChar(c);
  }
  w.Add(u"\"/>");
}

void THtSVGCanvas::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                              Integer AFirstChar, Integer ALength) {
  if (!Font) return;
  TCSSStyleSet set;
  set.SetValue(u"font-family", Font->RealName);
  set.SetValue(u"font-size", FloatToStrDot(Font->Height(), 2) + u"px");
  set.SetValue(u"fill", ColorToHTML(TextStyle.Color));
  const THtFontStyles st = Font->Style();
  if (st.Contains(hfsBold)) set.SetValue(u"font-weight", u"bold");
  if (st.Contains(hfsItalic)) set.SetValue(u"font-style", u"italic");
  THtSVGWriter& w = *FWriter;
  // The y of SVG text is the baseline, not the top: R.Top 100 with an ascent of 12 gives 112.
  w.Add(u"<text").AttrF(u"x", R.Left).AttrF(u"y", R.Top + Font->Ascent);
  for (Integer i = 0; i < FCustomAttributes->Count(); ++i)
    w.Attr(FCustomAttributes->Names(i), EscapeXMLMarkup(FCustomAttributes->ValueFromIndex(i), true));
  // Cleared once written, so that an id or other attribute does not repeat on the next text.
  FCustomAttributes->Clear();
  String cls;
  // Decoration and writing mode are set only after this call, so they stay out of the shared class
  // and reach the element through its style attribute.
  FIndexer->AddSVGTextStyle(set, cls);
  if (!cls.empty()) w.Attr(u"class", cls);
  const bool under = st.Contains(hfsUnderline), strike = st.Contains(hfsStrikeOut);
  if (under && strike)
    set.SetValue(u"text-decoration", u"underline line-through");
  else if (under)
    set.SetValue(u"text-decoration", u"underline");
  else if (strike)
    set.SetValue(u"text-decoration", u"line-through");
  switch (TextStyle.WritingMode) {
    case wmVerticalRL:
      set.SetValue(u"writing-mode", u"vertical-rl");
      break;
    case wmVerticalLR:
      set.SetValue(u"writing-mode", u"vertical-lr");
      break;
    case wmSidewaysRL:
      set.SetValue(u"writing-mode", u"sideways-rl");
      break;
    case wmSidewaysLR:
      set.SetValue(u"writing-mode", u"sideways-lr");
      break;
    default:
      break;
  }
  const String decl = set.AsString();
  if (!decl.empty()) w.Attr(u"style", EscapeXMLMarkup(decl, true));
  // A negative length means up to the end, and AFirstChar counts from 1: with 10 characters and
  // AFirstChar 4 the length is 7.
  if (ALength < 0) ALength = Integer(s.size()) - AFirstChar + 1;
  String text = EscapeXMLMarkup(Copy(s, AFirstChar, ALength), false);
  for (Char& c : text)
    if (c == 0xA0) c = u' ';
  w.AddChar(u'>').Add(text).Add(u"</text>\r\n");
}

// The a element is not counted in FGCounts, so callers must pair it with EndLink and close any
// group opened in between first, or the tags would overlap.
void THtSVGCanvas::BeginLink(const String& Href, const String& Title) {
  FWriter->Add(u"<a").Attr(u"href", EscapeXMLMarkup(Href, true)).Attr(u"title", EscapeXMLMarkup(Title, true));
  FWriter->AddChar(u'>');
}

void THtSVGCanvas::EndLink() { FWriter->Add(u"</a>"); }

// An anchor's id waits in FCustomAttributes for the next text element, which can carry only one. A
// second anchor before any text therefore pushes the first out as an empty a element: after a and
// then b, a is written at once and b goes on the text.
void THtSVGCanvas::DrawLink(const TRectF&, const String& Href, bool IsAnchor) {
  if (!IsAnchor) return;
  const Integer at = FCustomAttributes->IndexOfName(u"id");
  if (at >= 0) {
    FWriter->Add(u"<a id=\"").Add(EscapeXMLMarkup(FCustomAttributes->ValueFromIndex(at), true)).Add(u"\"></a>");
    FCustomAttributes->Delete(at);
  }
  if (!Href.empty()) FCustomAttributes->Add(u"id=" + Href);
}
