// Paged layout: the page box (size, orientation, margins), the paging pass that
// lays the document out again for every page and paints each page onto the
// surface canvas's pages, running headings, footers and footnotes.

#include <algorithm>
#include <cmath>

#include "draw/canvas.h"
#include "draw/matrixstack.h"
#include "draw/metacanvas.h"
#include "rtl/streams.h"
#include "render/docsection.h"
#include "render/document.h"
#include "render/pixelround.h"
#include "rtl/sysutils.h"

namespace {

Single Finite(Single V) { return std::isfinite(V) ? V : 0; }

struct TNamedPageSize {
  StringView Name;
  Integer Width, Height;  // millimetres
};

constexpr TNamedPageSize NamedPageSizes[] = {
    {u"A5", 148, 210},     {u"A4", 210, 297},    {u"A3", 297, 420},     {u"A2", 420, 594},
    {u"B5", 176, 250},     {u"B4", 250, 353},    {u"letter", 216, 279}, {u"legal", 216, 356},
    {u"ledger", 279, 432}, {u"9x11", 229, 279},  {u"10x11", 254, 279},  {u"folio", 216, 330},
    {u"executive", 184, 267}};

constexpr Integer DefaultPageMargin = 15;
// A page keeps at least this share of its height and width for content, and no
// less than an inch, whatever margins, running boxes, footnotes and the caller's
// offset ask for: with no room left a pass would end with content unplaced.
constexpr double MinContentShare = 0.1;
constexpr Single MinContentPx = 96;
// Sides of a page in millimetres: beyond a PDF page's largest, and not below a
// size a line of text fits in.
constexpr Single MinPageMM = 50, MaxPageMM = 5000;
// A pass never makes more pages than this.
constexpr Integer MaxPages = 10000;

// The next blank-separated word of Rest, taken off it with the blank after it.
String TakeWord(String& Rest) {
  size_t i = 0;
  while (i < Rest.size() && Rest[i] == u' ') ++i;
  size_t j = i;
  while (j < Rest.size() && Rest[j] != u' ') ++j;
  String w = Rest.substr(i, j - i);
  Rest.erase(0, std::min(Rest.size(), j + 1));
  return w;
}

const TNamedPageSize* FindNamedSize(const String& W) {
  for (const TNamedPageSize& n : NamedPageSizes)
    if (W == n.Name) return &n;
  return nullptr;
}

// A word that is a CSS length (not auto): its whole pixels.
bool LengthPx(TElement* Context, const String& W, Integer& Px) {
  if (W.empty()) return false;
  TMeasure m;
  m.Init(Context ? Context->GetStyle() : nullptr);
  m.Parse(W);
  if (m.GetAuto()) return false;
  Px = m.GetPxI();
  return true;
}

Single ClampPageMM(Single V) { return std::isfinite(V) ? std::clamp(V, MinPageMM, MaxPageMM) : MinPageMM; }

// A temporary "@page" element styled against the document's sheet, taken out and
// freed on every path.
class TPageRuleElement {
 public:
  explicit TPageRuleElement(THtDocument* D) : FDoc(D) {
    FElement = D->CreateElement(u"@page");
    D->AddNode(FElement);
    FElement->CalcStyle(D->Styles.get());
  }
  ~TPageRuleElement() {
    FElement->SetContainer(nullptr);
    FDoc->DeleteChild(FElement);
  }
  TElement* operator->() const { return FElement; }
  TElement* Get() const { return FElement; }

 private:
  THtDocument* FDoc;
  TElement* FElement;
};

Single SceneScale(THtDocument* D) {
  const Single s = D->Surface ? D->Surface->ScaleFactor() : 1.0f;
  return s > 0 && std::isfinite(s) ? s : 1.0f;
}

Integer SurfaceDPI(THtDocument* D) {
  const Integer d = D->Surface ? D->Surface->DPI() : 96;
  return d > 0 ? d : 96;
}

// The height a running box or section heading takes. Before a pass it is laid
// out afresh at the page width; between pages its container's flow holds the
// place where the next page resumes and is kept.
Single RunningHeight(TElement* E, Single Width, bool Afresh) {
  TStyledHTMLNode* c = E->Container();
  if (!c) c = E;
  if (auto* ce = dynamic_cast<TElement*>(c)) {
    ce->EnsureSelfFlow();
    if (Afresh) {
      ce->SelfFlow()->Reset();
      ce->WritableBox().OuterRect.Right = ce->WritableBox().OuterRect.Left + Width;
      ce->CalcRects();
    }
  }
  if (Afresh) E->WritableBox().SizeFlags = 3;
  E->BeforeCalcLayout();
  E->CalcLayout();
  return std::max(E->Box().ContentHeight + E->OuterDeltaY(), E->CalcHeight());
}

}  // namespace

void THtDocument::SetCompletelyDrawnAll(bool On) {
  ForEachElement(this, [On](TElement* e) {
    if (On)
      e->Flags.Include(efCompletelyDrawn);
    else
      e->Flags.Exclude(efCompletelyDrawn);
  });
}

// Steps 3.2 to 3.6 of reading a size text; true when a "fit" word is left.
bool THtDocument::ReadPageSize(String Rest, bool WholeMM) {
  String t = TakeWord(Rest);
  if (const TNamedPageSize* n = FindNamedSize(t)) {
    PageWidthMM = Single(n->Width);
    PageHeightMM = Single(n->Height);
    t.clear();
  } else {
    const double s = SceneScale(this), dpi = SurfaceDPI(this);
    const auto mm = [&](Integer Px) {
      return WholeMM ? Single(std::nearbyint(Px * 25.4 / dpi)) : Single(Px * 25.4 * s / dpi);
    };
    Integer px;
    if (LengthPx(this, t, px)) {
      PageWidthMM = mm(px);
      if (!Trim(Rest).empty()) {
        t = TakeWord(Rest);
        if (LengthPx(this, t, px)) PageHeightMM = mm(px);
      }
      t.clear();
    }
  }
  if (t.empty()) t = TakeWord(Rest);
  Orientation = t == u"landscape" ? coLandscape : coPortrait;
  return Trim(Rest) == u"fit";
}

void THtDocument::GetPageBounds(TCSSOrientation CustomOrientation, const String& CustomPageSize,
                                Single /*DefaultMarginMM*/) {
  if (Media != cmPrint) {
    Media = cmPrint;
    Paged = true;
    RecalcStyles();
  }
  TPageRuleElement page(this);
  const TElementStyle* ps = page->GetStyle();
  const String declared = ps ? ps->PageSize() : String();
  if (!declared.empty() || !CustomPageSize.empty()) {
    if (ReadPageSize(Trim(CustomPageSize.empty() ? declared : CustomPageSize), false)) FitInOnePage = true;
  }
  if (CustomOrientation != coDefault) Orientation = CustomOrientation;
  if (Orientation == coLandscape && PageHeightMM > PageWidthMM) std::swap(PageWidthMM, PageHeightMM);
  if (!FRunningElements.empty()) RaiseRunningMargins(true);
}

void THtDocument::AddFootNote(TElement* Element) {
  if (!Element || std::find(FFootNotes.begin(), FFootNotes.end(), Element) != FFootNotes.end()) return;
  FFootNotes.push_back(Element);
  PageMargins[2] += RoundI(Element->CalcHeight());
}

void THtDocument::SetSectionPageSize(const String& Size) {
  ReadPageSize(Trim(Size), true);
  // A section's garbage size still gives a page the canvas can start.
  PageWidthMM = ClampPageMM(PageWidthMM);
  PageHeightMM = ClampPageMM(PageHeightMM);
}

void THtDocument::CalcPageMargins() {
  {
    TPageRuleElement page(this);
    PageMargins.fill(DefaultPageMargin);
    if (TElementStyle* s = page->GetStyle()) {
      if (s->Declared(cspMarginTop)) PageMargins[0] = s->MarginTop().GetPxI();
      if (s->Declared(cspMarginRight)) PageMargins[1] = s->MarginRight().GetPxI();
      if (s->Declared(cspMarginBottom)) PageMargins[2] = s->MarginBottom().GetPxI();
      if (s->Declared(cspMarginLeft)) PageMargins[3] = s->MarginLeft().GetPxI();
    }
  }
  if (FSection) {
    String rest = FSection->GetAttribute(u"margins");
    if (!Trim(rest).empty()) {
      const String words[4] = {TakeWord(rest), TakeWord(rest), TakeWord(rest), Trim(rest)};
      for (Integer i = 0; i < 4; ++i) {
        TMeasure m;
        m.Init(nullptr);
        m.Parse(words[i]);
        PageMargins[size_t(i)] = m.GetAuto() ? 0 : m.GetPxI();
      }
    }
  }
  if (!FRunningElements.empty()) RaiseRunningMargins(false);
}

void THtDocument::RaiseRunningMargins(bool BeforePass) {
  const bool fromSection = !BeforePass && FSection;
  // Laid out at the page width: the last listed heading and footer for the first
  // page make room for themselves in the top and bottom margins.
  const Single w = Single((PageWidthMM > 0 ? PageWidthMM : 210) * SurfaceDPI(this) / (SceneScale(this) * 25.4));
  PageWidthPixels = w;
  Single headH = 0, footH = 0;
  if (fromSection) {
    // The current section names this page's heading and footer.
    if (TElement* e = FSection->Header()) headH = RunningHeight(e, w, false);
    if (TElement* e = FSection->Footer()) footH = RunningHeight(e, w, false);
  }
  bool footer = fromSection, heading = fromSection;
  for (size_t i = FRunningElements.size(); i-- > 0;) {
    TElement* e = FRunningElements[i];
    const TElementStyle* s = e ? e->GetStyle() : nullptr;
    if (!s || !e->MatchesPage(0)) continue;
    const String name = s->RunningBlock();
    const bool isFooter = name == u"footer";
    if (isFooter ? footer : heading) continue;
    (isFooter ? footer : heading) = true;
    Single& h = name == u"heading" ? headH : footH;
    h = std::max(h, RunningHeight(e, w, BeforePass));
  }
  PageMargins[0] = std::max(PageMargins[0], RoundI(headH));
  PageMargins[2] = std::max(PageMargins[2], RoundI(footH));
}

void THtDocument::LimitPageMargins() {
  // Margins of any sign or size leave the page a content area of at least
  // MinContentShare: what is over is taken from the bottom, then the top (and
  // from the right, then the left).
  const auto limit = [](Integer& A, Integer& B, Single Side) {
    A = std::max(A, 0);
    B = std::max(B, 0);
    const Single side = std::max<Single>(0, Side);
    const Integer most = Integer(std::floor(side - std::min(side, std::max<Single>(side * MinContentShare, MinContentPx))));
    if (A + B <= most) return;
    const Integer over = A + B - most;
    const Integer fromB = std::min(B, over);
    B -= fromB;
    A -= std::min(A, over - fromB);
  };
  limit(PageMargins[0], PageMargins[2], PageHeightPixels);
  limit(PageMargins[3], PageMargins[1], PageWidthPixels);
}

void THtDocument::BeginPaging(Single APageWidthMM, Single APageHeightMM, bool AFitInOnePage, Integer /*ATopOffset*/) {
  Media = cmPrint;
  FitInOnePage = AFitInOnePage;
  // A pass starts at full size; an earlier fit pass does not shrink this one.
  FFitScale = 1.0f;
  Page = -1;
  ForcedPage = 0;
  FPageCounter = 0;
  PageWidthMM = APageWidthMM;
  PageHeightMM = APageHeightMM;
  if (!FFootNoteRuleAdded && Styles) {
    Styles->Parse(u".footnote:before {display: inline}", -1, false);
    FFootNoteRuleAdded = true;
  }
  if (Styles) Styles->TestMediaSets(Media, ClientWidth, DeviceWidth);
  FSection = nullptr;
  ForEachElement(this, [this](TElement* e) {
    if (!FSection && e->Tag() == u"doc-section") FSection = dynamic_cast<TPageBreakElement*>(e);
  });
  // Each pass counts the first section's pages from the first page again.
  if (FSection) FSection->FirstPage = 0;
  GetPageBounds(coDefault, FSection ? FSection->GetAttribute(u"size") : String(), 4.0f);
  if (APageWidthMM != 0) {
    PageWidthMM = APageWidthMM;
    PageHeightMM = APageHeightMM;
    if (Orientation == coLandscape && PageHeightMM > PageWidthMM) std::swap(PageWidthMM, PageHeightMM);
  }
  if (PageWidthMM == 0) {
    const bool land = Orientation == coLandscape;
    PageWidthMM = land ? 297 : 210;
    PageHeightMM = land ? 210 : 297;
  }
  // A size of nothing, of a negative or absurd length gives a page that holds
  // something and that a bitmap or PDF page can have.
  PageWidthMM = ClampPageMM(PageWidthMM);
  PageHeightMM = ClampPageMM(PageHeightMM == 0 ? PageWidthMM : PageHeightMM);
  const double s = SceneScale(this);
  Integer dpi = SurfaceDPI(this);
  PageWidthPixels = Single(std::nearbyint(PageWidthMM * dpi / (s * 25.4)));
  PageHeightPixels = Single(std::nearbyint(PageHeightMM * dpi / (s * 25.4)));
  Paged = true;
  LimitPageMargins();
  ClientWidth = RoundI(PageWidthPixels - PageMarginRight() - PageMarginLeft());
  ClientHeight = RoundI(PageHeightPixels - PageMarginTop() - PageMarginBottom());
  RecalcStyles();
  struct TSettingUp {
    bool& Flag;
    explicit TSettingUp(bool& F) : Flag(F) { Flag = true; }
    ~TSettingUp() { Flag = false; }
  } settingUp(FSettingUpPages);
  CalcSize(TRect{0, 0, RoundI(double(DPI) * ClientWidth / 96), RoundI(double(DPI) * ClientHeight / 96)});
  if (Surface) {
    Surface->BeginPaging(PageWidthMM, PageHeightMM, DPI);
    PageWidthPixels = Single(Surface->PageWidthPixels() / s);
    PageHeightPixels = Single(Surface->PageHeightPixels() / s);
  }
  dpi = SurfaceDPI(this);
  if (FitInOnePage) {
    // The whole document is measured unpaged (a paged layout stops at the first
    // page bottom) at the width its pages lay out at, against the height its pages
    // give to content; so a document that fits is not shrunk, and one that does
    // not shrinks until it fits.
    const TRect r{0, 0, RoundI(double(DPI) * ClientWidth / 96), RoundI(double(DPI) * ClientHeight / 96)};
    const Single room = PageHeightPixels - PageMarginTop() - PageMarginBottom();
    const Single pageW = PageWidthPixels, pageH = PageHeightPixels;
    const auto contentHeight = [&] {
      Paged = false;
      CalcSize(r);
      Paged = true;
      PageWidthPixels = pageW;
      PageHeightPixels = pageH;
      return Box().ContentHeight + InnerDeltaY() + OuterDeltaY();
    };
    // The scale is lowered in 5 % steps, 0.95^k, to the first k whose layout
    // fits, or to the first scale not above one half (k = 14). A smaller scale
    // never makes the content taller, so that k is found by halving the range
    // of k instead of laying out every step: first at the k the height itself
    // points to (its content shrinks at least as the scale does), then between.
    const Single start = FFitScale;
    const auto scaleAt = [start](Integer k) {
      Single v = start;
      for (Integer i = 0; i < k && v > 0.5f; ++i) v *= 0.95f;
      return v;
    };
    Integer last = 1;  // steps down to one half
    while (scaleAt(last) > 0.5f) ++last;
    Integer at = 0;  // the steps the document is laid out at
    const auto fits = [&](Integer k) {
      FFitScale = scaleAt(k);
      RecalcStyles();
      at = k;
      return contentHeight() <= room;
    };
    const Single h = contentHeight();
    if (h > room && start > 0.5f) {
      Integer lo = 0, hi = last;  // lo does not fit; hi fits or is the last step
      const double want = std::log(std::max(double(room) / h, 1e-9)) / std::log(0.95);
      const Integer guess = std::clamp(Integer(std::ceil(want)), 1, last);
      if (guess < last && fits(guess)) hi = guess;
      else if (guess < last) lo = guess;
      if (hi - 1 > lo) {
        if (fits(hi - 1)) hi -= 1;
        else lo = hi - 1;
      }
      while (hi - lo > 1) {
        const Integer mid = (lo + hi) / 2;
        if (fits(mid)) hi = mid;
        else lo = mid;
      }
      if (at != hi) fits(hi);
    }
  }
  FPageOrientation = coDefault;
  const TElementStyle* ds = GetStyle();
  FViewPort.Top = ds ? Single(RoundI(Finite(const_cast<TElementStyle*>(ds)->MarginTopPx()))) : 0;
  FViewPort.Bottom = FViewPort.Top + Single(ClientHeight);
  CalcStyle(Styles.get());
  if (FRootFlow)
    FRootFlow->Reset();
  else
    FRootFlow = std::make_unique<TFlow>(this);
  WritableBox().InnerWidth = PageWidthPixels - OuterDeltaX() - InnerDeltaX() - PageMarginRight() - PageMarginLeft();
  WritableBox().InnerHeight = PageHeightPixels - OuterDeltaY() - InnerDeltaY() - PageMarginTop() - PageMarginBottom();
  CalcBoxes(FRootFlow.get());
  BeforeCalcLayout();
  // Breaks taken before the first page (by an earlier pass or the layout above)
  // are taken again.
  ForEachElement(this, [](TElement* e) {
    e->Flags.Exclude(efPBBeforeProcessed);
    e->Flags.Exclude(efPBAfterProcessed);
    e->SetStartPage(-1);
    if (TFlow* f = e->SelfFlow()) f->ForgetPageBreaks();
  });
}

bool THtDocument::NextPage(Integer TopOffset) {
  FPageCounter = ForcedPage;
  ++Page;
  const Single s = SceneScale(this);
  if (Page > 0 && Surface) {
    Surface->SetPageWidthMM(PageWidthMM);
    Surface->SetPageHeightMM(PageHeightMM);
    Surface->NewPage(FPageOrientation);
    PageWidthPixels = Surface->PageWidthPixels() / s;
    PageHeightPixels = Surface->PageHeightPixels() / s;
    PageWidthMM = Surface->PageWidthMM();
    PageHeightMM = Surface->PageHeightMM();
    ClientWidth = RoundI(PageWidthPixels - PageMarginRight() - PageMarginLeft());
    ClientHeight = RoundI(PageHeightPixels);
  }
  if (OnNewPage && !OnNewPage(this, Page)) return false;
  CalcPageMargins();
  PageMargins[2] += TopOffset;
  LimitPageMargins();
  SetCompletelyDrawnAll(true);
  FPagingFlag = false;
  const Single mx = Single(PageMarginRight() + PageMarginLeft()), my = Single(PageMarginTop() + PageMarginBottom());
  WritableBox().InnerWidth = PageWidthPixels - mx - OuterDeltaX() - InnerDeltaX();
  WritableBox().InnerHeight = PageHeightPixels - my - OuterDeltaY() - InnerDeltaY();
  WritableBox().OuterRect = {0, 0, PageWidthPixels - mx, PageHeightPixels - my};
  CalcRects();
  SetContainer(this);
  CalcLayout();
  PlaceOutOfFlowElements();
  Changed = false;
  NeedRecalc = false;
  const TRect view{PageMarginLeft(), PageMarginTop(), RoundI(PageWidthPixels) - PageMarginRight(),
                   RoundI(PageHeightPixels) - PageMarginBottom()};
  const TRect clip{0, 0, RoundI(PageWidthPixels * s), RoundI(PageHeightPixels * s)};
  Draw(nullptr, view, clip, 0, 0, 0);
  if (Flags.Contains(efCompletelyDrawn) || !FPagingFlag) return false;
  ForcedPage = FPageCounter;
  // The margins leave room on every page, so the pass goes on until everything
  // is placed; only the page limit ends it with content left.
  return Page + 1 < MaxPages;
}

void THtDocument::EndPaging() {
  if (Surface) Surface->EndPaging();
}

void THtDocument::GeneratePagesForPrint(Single APageWidthMM, Single APageHeightMM, bool AFitInOnePage,
                                        Integer ATopOffset) {
  BeginPaging(APageWidthMM, APageHeightMM, AFitInOnePage, ATopOffset);
  while (NextPage(0)) {
  }
  EndPaging();
}

Single THtDocument::LastPageHeight() {
  TFlow* f = BodyElement ? BodyElement->SelfFlow() : nullptr;
  if (f && f->LineCount() > 0) {
    const TLineInfo& l = f->FLines[size_t(f->LineCount() - 1)];
    return l.Y + l.Height + Single(PageMarginTop());
  }
  return Single(PageMarginTop());
}

// ---- Printing and PDF -------------------------------------------------------------------

void THtDocument::Print(TObject* PrintDialog) {
  if (!Paged) GeneratePagesForPrint(0, 0, false, 0);
  if (Surface) Surface->Print(PrintDialog, String());
}

namespace {

// A document on the default canvas's print class, parsed and paged; raises
// when no back end set the default canvas class.
std::unique_ptr<THtDocument> PagedDocument(const String& AHTML, const String& AStyles) {
  if (!HtDefaultCanvasClass)
    throw Exception(u"The default canvas class is missing: the GDI+ back end has to be part of the program");
  auto d = std::make_unique<THtDocument>(HtDefaultCanvasClass->PrintCanvasClass(), false);
  if (!AStyles.empty()) d->Styles->Parse(AStyles);
  d->Parse(AHTML, heDefault, 0);
  d->GeneratePagesForPrint(0, 0, false, 0);
  return d;
}

}  // namespace

TBytes THtDocument::HTMLtoPDF(const String& AHTML, const String& AStyles) {
  std::unique_ptr<THtDocument> d = PagedDocument(AHTML, AStyles);
  TBytesStream st;
  d->Surface->SavetoPDFStream(&st);
  TBytes r = st.Bytes();
  r.resize(size_t(st.Size()));
  return r;
}

void THtDocument::HTMLtoPDFFile(const String& AHTML, const String& FileName) {
  std::unique_ptr<THtDocument> d = PagedDocument(AHTML, String());
  d->Surface->SavetoPDF(FileName);
}

THtMetaTextRec* THtDocument::GetMetaTextRecAt(Integer APage, Integer X, Integer Y) {
  auto* mc = dynamic_cast<THtMetaCanvas*>(Surface.get());
  if (!mc || APage < 0 || APage > mc->PageCount() - 1) return nullptr;
  auto* p = dynamic_cast<THtPageMeta*>(mc->GetPage(APage));
  if (!p || !p->Meta) return nullptr;
  THtCustomMatrixStack m;  // starts at the identity
  Integer depth = 0;        // a restore without its save is passed over
  for (Integer i = 0; i < p->Meta->Count(); ++i) {
    THtMetaCanvasRec* r = p->Meta->GetRec(i);
    if (auto* t = dynamic_cast<THtMetaTextRec*>(r)) {
      const TRectF b = m.CurrentMatrix()->TransformRect(t->R);
      if (X >= b.Left && X <= b.Right && Y >= b.Top && Y <= b.Bottom) return t;
    } else if (auto* mr = dynamic_cast<THtMetaMatrixRec*>(r)) {
      if (mr->M) m.Multiply(*mr->M);
    } else if (auto* sr = dynamic_cast<THtMetaStateRec*>(r)) {
      if (sr->Save) {
        m.SaveState();
        ++depth;
      } else if (depth > 0) {
        m.RestoreState();
        --depth;
      }
    }
  }
  return nullptr;
}
