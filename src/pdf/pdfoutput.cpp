/*
 * Collects a page's output as entries in painting order and turns them into HTML at the end. Text
 * arrives through NewPara, raw markup through AddRawHTML and AddPicture, and vector paths through
 * AddPath, which keeps them pending until a change of clip, new text, definitions or Finish makes
 * FlushPaths store them as an entry. MergePath holds the geometry of the newest pending record and
 * is settled into it before another record starts. Finish flushes, adds annotations, converts thin
 * rectangles to underlines and only then writes the entries.
 */
#include "pdf/pdfoutput.h"

#include <algorithm>
#include <cmath>

#include "convert/activecontent.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "pdf/pdfdocument.h"

VM_IMPLEMENT_CLASS(TPDFoutput)

String PDFPx(Double AValue, Integer ADecimals) {
  if (!std::isfinite(AValue)) return u"0";
  return FloatToStrDot(AValue, ADecimals);
}

// ---- Paragraphs ----------------------------------------------------------------

TPDFSpan& TPDFPara::AddSpan(const String& AText) {
  // Growing the vector can move its spans, so a reference returned earlier must not be used after
  // another AddSpan.
  Spans.emplace_back();
  Spans.back().Text = AText;
  return Spans.back();
}

Double TPDFPara::TotalWidth() const {
  Double w = 0;
  for (const TPDFSpan& s : Spans) w += s.Width;
  return w;
}

Double TPDFPara::MaxFontPx() const {
  Double h = 0;
  for (const TPDFSpan& s : Spans) h = std::max(h, s.FontPx);
  return h;
}

TRectF TPDFPara::Bounds() const {
  return {Single(Left), Single(Top), Single(Left + TotalWidth()), Single(Top + MaxFontPx())};
}

// ---- The builder ---------------------------------------------------------------

TPDFoutput::TPDFoutput(TPDFDocument* ADocument, TPDFPage* APage, TFastString* ATarget)
    : FOwnHTML(ATarget ? nullptr : new TFastString(1048576)),
      HTML(ATarget ? *ATarget : *FOwnHTML),
      Document(ADocument),
      Page(APage) {}

// Frees the builder's own buffer if it made one; a buffer passed as ATarget is only referenced and
// stays with the caller.
TPDFoutput::~TPDFoutput() = default;

TPDFPara* TPDFoutput::NewPara(Double ALeft, Double ATop, Double ALineKey, const String& AFamily,
                              const String& ASize, const String& AColor, const TRect& AClipRect,
                              const Double (*APlace)[3]) {
  // Paths painted before this text must come before it in Paras. The group stored here also
  // becomes the last entry, which stops the text from joining a paragraph beneath those paths.
  FlushPaths();
  if (!ForceNewPara && !Paras.empty()) {
    TPDFPara* last = Paras.back().get();
    // With a last paragraph at left 100, a run at 100.8 on the same line key and clip joins it,
    // while one at 101.5 starts a new paragraph.
    if (last->IsText() && std::fabs(last->Left - ALeft) <= 1 && std::fabs(last->LineKey - ALineKey) <= 1 &&
        last->ClipRect == AClipRect)
      return last;
  }
  auto p = std::make_unique<TPDFPara>();
  p->Left = APlace ? (*APlace)[0] : ALeft;
  p->Top = APlace ? (*APlace)[1] : ATop;
  p->LineKey = APlace ? (*APlace)[2] : ALineKey;
  p->ClipRect = AClipRect;
  p->Style.SetValue(u"font-family", AFamily);
  p->Style.SetValue(u"font-size", ASize);
  p->Style.SetValue(u"color", AColor);
  ForceNewPara = false;
  // The size before the push is the new entry's index; it stays valid because entries are only
  // appended here.
  FLastText = Integer(Paras.size());
  Paras.push_back(std::move(p));
  return Paras.back().get();
}

void TPDFoutput::CountOutput(size_t AEntries, size_t AChars) {
  FEntries += AEntries;
  FChars += AChars;
  // Reaching a limit exactly still passes. The add methods here call this before storing, so the
  // entry that goes over is not kept.
  if (FEntries > PDFMaxPageEntries || FChars > PDFMaxPageChars)
    throw EHtOfficeException(Format(u"PDF page output passes its limit of %d text runs and paths or %d characters",
                                    {Int64(PDFMaxPageEntries), Int64(PDFMaxPageChars)}));
}

TPDFPara* TPDFoutput::LastTextPara() { return FLastText >= 0 ? Paras[size_t(FLastText)].get() : nullptr; }

// Does not flush pending paths: a caller that needs them painted beneath this entry calls
// FlushPaths first, as AddDefs does.
TPDFPara* TPDFoutput::AddRawHTML(const String& AText) {
  CountOutput(1, AText.size());
  auto p = std::make_unique<TPDFPara>();
  p->Kind = pkRawHTML;
  p->RawHTML = AText;
  Paras.push_back(std::move(p));
  return Paras.back().get();
}

TPDFPara* TPDFoutput::AddPicture(const String& AText) {
  FPictureChars += AText.size();
  if (FPictureChars > PDFMaxPagePictureChars)
    throw EHtOfficeException(
        Format(u"PDF page pictures pass their limit of %d characters", {Int64(PDFMaxPagePictureChars)}));
  // Counts as one entry with no characters, since the picture's length was charged to its own
  // total above.
  CountOutput(1, 0);
  auto p = std::make_unique<TPDFPara>();
  p->Kind = pkRawHTML;
  p->RawHTML = AText;
  Paras.push_back(std::move(p));
  return Paras.back().get();
}

void TPDFoutput::SettleMergePath() {
  if (MergePath.Empty()) return;
  if (!PendingPaths.empty()) {
    TPDFPathRec& r = PendingPaths.back();
    // The matrix goes into the coordinates and is then reset to identity, so the record does not
    // carry a transform that was already applied.
    MergePath.Transform(r.Matrix);
    r.Data = MergePath.AsString();
    r.Matrix = IdentityMatrix();
  }
  MergePath.Clear();
}

void TPDFoutput::AddPath(const String& APrefix, const THtCustomPath& APath, const THtMatrixData* AMatrix,
                         const String& AStroke) {
  if (!Document->GetImagesEnabled()) return;
  CountOutput(1, 0);
  // Paths under another clip (any side of it) start a group of their own.
  if (ClipRect != PendingClipRect || ClipId != PendingClipId) FlushPaths();
  // Must run before the new record is pushed: settling writes to the last pending record, which is
  // still the one MergePath belongs to.
  SettleMergePath();
  MergeStroke = AStroke;
  MergePath.AddPath(APath);
  TPDFPathRec r;
  r.Prefix = APrefix;
  if (AMatrix) r.Matrix = *AMatrix;
  if (APath.IsRect()) APath.GetBounds(r.Bounds, &r.Matrix);
  PendingPaths.push_back(std::move(r));
  PendingClipRect = ClipRect;
  PendingClipId = ClipId;
}

void TPDFoutput::AddDefs(const String& ADefs) {
  FlushPaths();
  AddRawHTML(u"<svg width=\"0\" height=\"0\" style=\"position:absolute\"><defs>" + ADefs + u"</defs></svg>");
}

void TPDFoutput::FlushPaths() {
  if (PendingPaths.empty() && MergePath.Empty()) return;
  SettleMergePath();
  // Geometry without a pending record was just dropped by the settling, so no empty group is
  // stored.
  if (PendingPaths.empty()) return;
  auto p = std::make_unique<TPDFPara>();
  p->Kind = pkPaths;
  p->ClipRect = PendingClipRect;
  p->ClipId = PendingClipId;
  for (TPDFPathRec& r : PendingPaths) {
    // Only neighbours with an equal prefix join, so the painting order of differently styled paths
    // is kept.
    if (!p->Paths.empty() && p->Paths.back().Prefix == r.Prefix)
      p->Paths.back().Data += r.Data;
    else
      p->Paths.push_back(std::move(r));
  }
  PendingPaths.clear();
  Paras.push_back(std::move(p));
}

Integer TPDFoutput::NextId() { return Document->IdCounter++; }

// ---- Underlines ------------------------------------------------------------------

bool TPDFoutput::MatchUnderline(Single L, Single T, Single R, Single B) {
  // Only paragraphs whose top lies within the largest font size above the line
  // can qualify: they are found through the index by top, then tried in order.
  if (FByTop.empty()) {
    // The index is built on the first call and holds positions in Paras, so ConvertUnderlines
    // clears it before and after its pass.
    FMaxFontPx = 0;
    for (size_t i = 0; i < Paras.size(); ++i)
      if (Paras[i]->IsText()) {
        FByTop.emplace_back(Paras[i]->Top, i);
        FMaxFontPx = std::max(FMaxFontPx, Paras[i]->MaxFontPx());
      }
    std::sort(FByTop.begin(), FByTop.end());
  }
  // With T at 112 and a largest font of 20, only tops from 92 up to but not including 112 are
  // tried. Index 0 in the search pair keeps entries whose top equals the lower bound.
  auto from = std::lower_bound(FByTop.begin(), FByTop.end(), std::make_pair(Double(T) - FMaxFontPx, size_t(0)));
  std::vector<size_t> candidates;
  for (auto it = from; it != FByTop.end() && it->first < T; ++it) candidates.push_back(it->second);
  // Back to the order of Paras, so that the earliest matching entry is tried first rather than the
  // highest one.
  std::sort(candidates.begin(), candidates.end());
  for (size_t i : candidates) {
    TPDFPara& P = *Paras[i];
    const Double h = P.MaxFontPx();
    if (!(T <= P.Top + h && T >= 0.8 * P.Baseline && P.Left + P.TotalWidth() >= R - 5)) continue;
    Double x = P.Left;
    for (TPDFSpan& S : P.Spans) {
      if (!(L - 3 <= x && x <= L + 5 && x + S.InkWidth <= R + 3)) continue;
      S.Style.SetValue(u"text-decoration", u"underline");
      // Each matched span shrinks the uncovered stretch from L to R. For a line from 100 to 200
      // over spans 50 and 48 wide starting at 100, the first moves L to 150; the second moves L to
      // 198 and, as its end lies within 8 of 196, R to 150. R is then below L and the line counts
      // as covered.
      if (std::fabs(x - L) <= 3) L = Single(x + S.Width);
      if (std::fabs(x + S.Width - (R - 4)) <= 8 || std::fabs(x + S.InkWidth - (R - 4)) <= 8) R = Single(x);
      x += S.Width;
      if (R < L || std::fabs(R - L) < 3) return true;
    }
  }
  return false;
}

void TPDFoutput::ConvertUnderlines() {
  FByTop.clear();
  for (size_t i = Paras.size(); i-- > 0;) {
    std::vector<TPDFPathRec>& paths = Paras[i]->Paths;
    // Walking backwards keeps the indices of unvisited records valid when one is erased.
    for (size_t j = paths.size(); j-- > 0;) {
      const TRectF& b = paths[j].Bounds;
      // Records that are not rectangles have zero bounds and fail the width test. A rectangle 50
      // wide and 1 high qualifies; one 5 high does not.
      if (b.Right - b.Left >= 5 && b.Bottom - b.Top < 5 && MatchUnderline(b.Left, b.Top, b.Right, b.Bottom))
        paths.erase(paths.begin() + std::ptrdiff_t(j));
    }
  }
  FByTop.clear();
}

// ---- Writing ---------------------------------------------------------------------

void TPDFoutput::WritePara(TPDFPara& P) {
  for (TPDFSpan& s : P.Spans) {
    // Set before the styles are compared and merged, so that a lone span's word spacing moves to
    // the paragraph with the rest.
    if (std::fabs(s.WordSpace) > 0.1 && s.Text.find(u' ') != String::npos)
      s.Style.SetValue(u"word-spacing", PDFPx(s.WordSpace, 2) + u"px");
    s.Style.RemoveEqual(P.Style);
  }
  // A lone span hands its style to the paragraph, which lets its text be written without a span
  // element.
  if (P.Spans.size() == 1) {
    P.Style.Merge(P.Spans[0].Style);
    P.Spans[0].Style.Clear();
  }
  P.Style.SetValue(u"left", PDFPx(P.Left, 1) + u"px");
  P.Style.SetValue(u"top", PDFPx(P.Top, 1) + u"px");
  HTML.Add(u"<p");
  String cls;
  Document->StyleIndexer.AddTextStyle(P.Style, cls);
  if (!cls.empty()) HTML.Add(u" class=\"").Add(cls).AddChar(u'"');
  HTML.Add(P.Style.AsStyleAttribute()).AddChar(u'>');
  // A link to script or an unknown scheme leaves the text unlinked.
  const bool linked = !P.Link.empty() && IsSafeLinkTarget(P.Link);
  if (linked) HTML.Add(u"<a href=\"").Add(EncodeHTMLAttr(P.Link)).Add(u"\">");
  for (TPDFSpan& s : P.Spans) {
    String scls;
    Document->StyleIndexer.AddTextStyle(s.Style, scls);
    const String attr = s.Style.AsStyleAttribute();
    if (attr.empty() && scls.empty()) {
      HTML.Add(EncodeHTMLText(s.Text));
      continue;
    }
    HTML.Add(u"<span");
    if (!scls.empty()) HTML.Add(u" class=\"").Add(scls).AddChar(u'"');
    HTML.Add(attr).AddChar(u'>').Add(EncodeHTMLText(s.Text)).Add(u"</span>");
  }
  if (linked) HTML.Add(u"</a>");
  HTML.Add(u"</p>\r\n");
}

void TPDFoutput::Finish(TPDFPage* APage) {
  // The order matters: pending paths must be entries before annotations are appended and
  // underlines are sought, and links and underlines must be set before WritePara writes the text.
  FlushPaths();
  if (APage && APage->PageDict) AddAnnotations(APage->PageDict->GetObject(u"Annots"), APage->PageMatrix);
  ConvertUnderlines();
  for (size_t i = 0; i < Paras.size(); ++i) {
    TPDFPara& P = *Paras[i];
    switch (P.Kind) {
      case pkRawHTML:
        HTML.Add(P.RawHTML).Add(u"\r\n");
        break;
      case pkText:
        WritePara(P);
        break;
      case pkPaths: {
        // This group and the path groups right after it under the same clip.
        size_t last = i;
        size_t records = P.Paths.size();
        while (last + 1 < Paras.size() && Paras[last + 1]->Kind == pkPaths &&
               Paras[last + 1]->ClipRect == P.ClipRect && Paras[last + 1]->ClipId == P.ClipId)
          records += Paras[++last]->Paths.size();
        // Underline conversion may have emptied these groups, in which case no svg element is
        // written.
        if (records > 0) {
          HTML.Add(u"<svg width=\"100%\" height=\"100%\">");
          const TRect& c = P.ClipRect;
          // An all-zero rectangle stands for no clipping.
          const bool clipped = !(c.Left == 0 && c.Top == 0 && c.Right == 0 && c.Bottom == 0);
          if (clipped) {
            const Integer n = Document->NextObjectNumber();
            HTML.Add(u"<defs><clipPath id=\"cl").AddInt(n).Add(u"\"><rect x=\"").AddInt(c.Left);
            // The subtraction is done in 64 bits because edges at -2000000000 and 2000000000 give
            // a width of 4000000000, too large for 32 bits.
            HTML.Add(u"\" y=\"").AddInt(c.Top).Add(u"\" width=\"").Add(IntToStr(Int64(c.Right) - c.Left));
            HTML.Add(u"\" height=\"").Add(IntToStr(Int64(c.Bottom) - c.Top)).Add(u"\"/></clipPath></defs>");
            HTML.Add(u"<g clip-path=\"url(#cl").AddInt(n).Add(u")\">");
          }
          // Nested inside the rectangle's group, so both clips apply and only their intersection
          // is painted.
          if (!P.ClipId.empty()) HTML.Add(u"<g clip-path=\"url(#").Add(P.ClipId).Add(u")\">");
          // The prefix ends inside the open d attribute, so the text added after the data closes
          // both the quote and the element.
          for (size_t k = i; k <= last; ++k)
            for (const TPDFPathRec& r : Paras[k]->Paths) HTML.Add(r.Prefix).Add(r.Data).Add(u"\"/>");
          if (!P.ClipId.empty()) HTML.Add(u"</g>");
          if (clipped) HTML.Add(u"</g>");
          HTML.Add(u"</svg>");
        }
        // Skips the groups just written together; the loop's increment then moves to the entry
        // after them.
        i = last;
        break;
      }
    }
  }
}
