// The first picture of a large text: a page of tens of megabytes takes seconds
// to parse and lay out whole, so the panel first parses a prefix big enough to
// fill its view, paints that at once and throws it away. The whole document is
// then built exactly as without it; nothing of the picture survives.
#include <algorithm>
#include <chrono>
#include <typeinfo>
#include <utility>

#include "panel/docdriver.h"
#include "panel/panel.h"
#include "vcl/forms.h"
#include "vcl/menus.h"

size_t THtPanel::PreviewMinChars = size_t(1) << 20;

namespace {

// The prefix grows from this many characters, by 4 each time, until its layout
// covers the view or it reaches the cap.
constexpr size_t kFirstPrefix = 32 * 1024, kPrefixCap = 2 * 1024 * 1024;

bool HasScriptTag(StringView S) {
  constexpr StringView tag = u"<script";
  for (size_t i = S.find(u'<'); i != StringView::npos && i + tag.size() <= S.size(); i = S.find(u'<', i + 1)) {
    size_t k = 1;
    while (k < tag.size() && (S[i + k] | 0x20) == tag[k]) ++k;
    if (k == tag.size()) return true;
  }
  return false;
}

// The text cut before the last tag that starts within it.
String CutAtTag(String S) {
  const size_t lt = S.rfind(u'<');
  if (lt != String::npos && lt > 0) S.resize(lt);
  return S;
}

// The first Size characters of the list's text (its items each followed by the
// line break, as Text gives them), cut before the last tag that starts within
// them.
String PrefixAtTag(const TStringList& List, size_t Size) {
  String s;
  for (const TStringItem& it : List.List()) {
    if (s.size() >= Size) break;
    s += StringView(it.FString).substr(0, Size - s.size());
    if (s.size() < Size) s += StringView(List.LineBreak()).substr(0, Size - s.size());
  }
  return CutAtTag(std::move(s));
}

size_t TextSize(const TStringList& List) {
  size_t n = 0;
  for (const TStringItem& it : List.List()) n += it.FString.size() + List.LineBreak().size();
  return n;
}

}  // namespace

bool THtPanel::PreviewWanted(bool Deferred, size_t Size) {
  // A derived panel may give another text than its list's (GetHTMLText).
  if (typeid(*this) != typeid(THtPanel) || Deferred || FScript.Count() > 0 || FAutoHeight ||
      PreservePositionOnHTMLChange || FTransparent || FAdaptiveZoom || DocumentClass || !Visible())
    return false;
  // A picture of a prefix is worth it only when the rest takes long.
  if (Size < PreviewMinChars || Size / 2 <= kFirstPrefix) return false;
  return FPreviewProbe || (HandleAllocated() && IsWindowVisible(Handle()));
}

bool THtPanel::ShowStartOf(bool Deferred, const String& Css, Single Zoom, THtmlEncoding Encoding) {
  // A text whose start was pictured while it was made gets no second picture.
  const bool pictured = std::exchange(FStartPictured, false);
  if (!PreviewWanted(Deferred, std::max(TextSize(FHTML), FComingSize))) return false;
  if (BuildInSlices && !FScriptAdapter && StartSlicedBuild(Css, Zoom, Encoding)) return true;
  if (!pictured) PaintPreview(Css, Zoom, Encoding);
  return false;
}

namespace {
// Raised in a sliced build's busy calls to stop it.
struct TBuildStopped {};
// The live start covers this many views, so that the wheel has rows to show.
constexpr Integer kStartViews = 3;
}  // namespace

Integer THtPanel::SliceMicros = 4000;

std::unique_ptr<THtDocument> THtPanel::NewWiredDocument() {
  std::unique_ptr<THtDocument> shown = std::move(FDoc);
  CreateDocument();
  std::unique_ptr<THtDocument> made = std::move(FDoc);
  FDoc = std::move(shown);
  return made;
}

bool THtPanel::StartSlicedBuild(const String& Css, Single Zoom, THtmlEncoding Encoding) {
  std::unique_ptr<THtDocument> start;
  try {
    start = StartDocument(
        [this] {
          std::unique_ptr<THtDocument> d = NewWiredDocument();
          d->Control = this;
          return d;
        },
        Css, Zoom, Encoding, {}, kStartViews);
  } catch (...) {
    // The whole parse reports what is wrong with the text.
  }
  if (!start) return false;
  auto job = std::make_unique<TPendingBuild>();
  job->Doc = std::move(FDoc);
  job->Encoding = Encoding;
  job->CodePage = fForcedCodePage;
  // The rest of a text made in pieces is made with the build.
  job->Rest = std::exchange(FComing, nullptr);
  job->Expected = FComingSize;
  job->Text = LoadedText();
  FDoc = std::move(start);
  FPending = std::move(job);
  OffsetX = OffsetY = 0;
  UpdateScrollBars();
  FDoc->OnSizeChanged = [this](TObject* S) { DocumentSizeChanged(S); };
  if (TPopupMenu* pm = PopupMenu(); pm && !pm->OnPopup) pm->OnPopup = [this](TObject* S) { BuildPopup(S); };
  if (FPreviewProbe) {
    FPreviewProbe(FDoc.get());
    return true;
  }
  // On screen now, before the main loop gets to the whole document.
  Invalidate();
  TCustomPanel::Repaint();
  if (!FBuildTimer) {
    FBuildTimer = new TTimer(this);
    FBuildTimer->SetInterval(1);
    FBuildTimer->SetOnTimer([this](TObject*) { RunSlicedBuild(); });
  }
  FBuildTimer->SetEnabled(false);
  FBuildTimer->SetEnabled(true);
  return true;
}

void THtPanel::RunSlicedBuild() {
  // Ticks within a build's own events, or within an event of the shown start
  // (a dialog's loop), come again: the start is not replaced under its handler.
  if (FBuildRunning || FInDocEvent) return;
  if (FBuildTimer) FBuildTimer->SetEnabled(false);
  if (!FPending) return;
  std::unique_ptr<TPendingBuild> job = std::move(FPending);
  THtDocument* whole = job->Doc.get();
  const TRect view{0, 0, ClientWidth(), GetInnerHeight()};
  const std::shared_ptr<bool> alive = FAlive;
  const uint64_t stamp = FBuildStamp;
  bool stopped = false;
  auto last = std::chrono::steady_clock::now();
  const auto busy = [&] {
    if (stopped) throw TBuildStopped{};
    if (std::chrono::steady_clock::now() - last < std::chrono::microseconds(SliceMicros)) return;
    if (FBusyProbe)
      FBusyProbe();
    else
      Application()->ProcessMessages();
    last = std::chrono::steady_clock::now();
    // A new text, a closed window or a freed panel: the rest is not wanted.
    if (!*alive || FBuildStamp != stamp || Application()->Terminated()) {
      stopped = true;
      throw TBuildStopped{};
    }
  };
  whole->OnBusy = busy;
  FBuildRunning = true;
  std::exception_ptr failed;
  // As a direct build: a parse that fails still leaves a tree to lay out.
  auto step = [&](auto&& Work) {
    try {
      Work();
    } catch (const TBuildStopped&) {
      throw;
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  };
  try {
    if (job->Rest) AppendPieces(job->Text, job->Rest, job->Expected, FHTML.LineBreak(), busy);
    step([&] { whole->Parse(std::move(job->Text), job->Encoding, job->CodePage); });
    step([&] { DocLayout(whole, view); });
  } catch (const TBuildStopped&) {
  }
  if (!*alive) {
    // Nothing of the freed panel may be called while the document goes.
    whole->OnElementDeleted = nullptr;
    whole->OnRepaint = nullptr;
    return;
  }
  FBuildRunning = false;
  whole->OnBusy = nullptr;
  if (stopped) return;
  // The start's elements go with it.
  fUrlClickList.clear();
  HintElement = nullptr;
  fPopupMenuOrigin = nullptr;
  FDoc = std::move(job->Doc);
  try {
    // The view changed while the whole was built.
    if (const TRect now{0, 0, ClientWidth(), GetInnerHeight()}; now != view) DocLayout(FDoc.get(), now);
  } catch (...) {
    if (!failed) failed = std::current_exception();
  }
  if (FDoc) {
    UpdateScrollBars();
    FDoc->OnSizeChanged = [this](TObject* S) { DocumentSizeChanged(S); };
    // Ctrl+End while the start was shown: the end of the whole.
    if (std::exchange(FEndWanted, false)) ScrollY(1073741823);
  }
  if (Visible()) Invalidate();
  if (failed) GuardedCall(this, [&] { std::rethrow_exception(failed); });
}

void THtPanel::SetTextInPieces(TTextPieces Next) {
  String text;
  size_t expected = 0;
  if (!Next(text, expected)) {
    FHTML.SetText(String());
    return;
  }
  if (BuildInSlices && ClearHTMLAfterLoad && FHTML.OnChange && !FInDocEvent && Parent() && !FScriptAdapter &&
      PreviewWanted(false, expected)) {
    // The list holds the start; the rebuild takes the rest over (or, when the
    // start cannot stand alone, makes it at once).
    FComing = std::move(Next);
    FComingSize = expected;
    struct TDone {
      THtPanel* P;
      ~TDone() {
        P->FComing = nullptr;
        P->FComingSize = 0;
      }
    } done{this};
    FHTML.SetText(std::move(text));
    return;
  }
  PaintFirstPicture(text, expected);
  AppendPieces(text, Next, expected, {}, {});
  FHTML.SetText(std::move(text));
}

void AppendPieces(String& Text, const THtPanel::TTextPieces& Next, size_t Expected, StringView LineBreak,
                  const std::function<void()>& Between) {
  if (!LineBreak.empty() && StringView(Text).ends_with(LineBreak)) Text.resize(Text.size() - LineBreak.size());
  // Each piece is written into one buffer and goes into the text at once: a text
  // of tens of megabytes is not also held as its pieces (their freed room stayed
  // resident beside it). The text takes room for half as much again as the
  // length expected so far, which a first estimate may fall short of (room not
  // written to is not resident), and grows by half when that is not enough: it
  // is seldom copied whole.
  const size_t tail = std::max<size_t>(LineBreak.size(), 2);
  for (String piece;;) {
    if (Between) Between();
    if (!Next(piece, Expected)) break;
    if (const size_t need = Text.size() + piece.size() + tail; need > Text.capacity())
      Text.reserve(std::max({need, Expected + Expected / 2, Text.size() + Text.size() / 2}));
    Text += piece;
  }
  Text += LineBreak;
}

void THtPanel::PaintFirstPicture(StringView Start, size_t Size) {
  FStartPictured = false;
  if (FHTMLChanged || FInDocEvent || !Parent() || !PreviewWanted(false, Size)) return;
  const Single zoom = FDoc ? FDoc->Surface->ScaleFactor() : Single(CurrentDPI) / 96;
  PaintPreview(FStyles.Text(), zoom, ListEncoding(), Start);
  FStartPictured = true;
}

std::unique_ptr<THtDocument> THtPanel::StartDocument(const std::function<std::unique_ptr<THtDocument>()>& Make,
                                                     const String& Css, Single Zoom, THtmlEncoding Encoding,
                                                     StringView Start, Integer Views) {
  const TRect view{0, 0, ClientWidth(), GetInnerHeight()};
  if (view.Right <= 0 || view.Bottom <= 0) return nullptr;
  std::unique_ptr<THtDocument> d;
  const size_t cap =
      std::min(kPrefixCap, Start.empty() ? std::max(TextSize(FHTML), FComingSize) / 2 : Start.size());
  for (size_t size = kFirstPrefix;; size *= 4) {
    const String prefix =
        Start.empty() ? PrefixAtTag(FHTML, std::min(size, cap)) : CutAtTag(String(Start.substr(0, std::min(size, cap))));
    if (HasScriptTag(prefix)) return nullptr;
    d = Make();
    d->Surface->SetScaleFactor(Zoom);
    if (!Css.empty()) d->ParseStyles(Css);
    d->Parse(prefix, Encoding, fForcedCodePage);
    DocLayout(d.get(), view);
    if (DocContentHeight(d.get()) * Zoom >= Views * view.Bottom || size >= cap) break;
  }
  return d;
}

void THtPanel::PaintPreview(const String& Css, Single Zoom, THtmlEncoding Encoding, StringView Start) {
  try {
    // The page's looks without its ties: no callbacks, no host control, no
    // script adapter, so nothing of the user's runs for the picture.
    const std::unique_ptr<THtDocument> d = StartDocument(
        [this] {
          auto d = std::make_unique<THtDocument>(CanvasClass());
          d->SetDPI(CurrentDPI);
          d->EditorMode = fEditorMode;
          d->DeviceWidth = Screen()->Width();
          d->SetQuirksModeSelector(QuirksModeSelector());
          d->HighlightTextColor = HighlightTextColor();
          SetDocumentFont(d.get());
          return d;
        },
        Css, Zoom, Encoding, Start, 1);
    if (!d) return;
    if (FPreviewProbe) {
      FPreviewProbe(d.get());
      return;
    }
    FPreview = d.get();
    struct TForget {
      THtDocument*& P;
      ~TForget() { P = nullptr; }
    } forget{FPreview};
    // The window layer paints it now, before the whole parse holds the thread.
    TCustomPanel::Repaint();
    // A window target made by that paint copies its picture onto the window from
    // the next paint on.
    TCustomPanel::Repaint();
  } catch (...) {
    // The whole parse that follows reports what is wrong with the text.
  }
}
