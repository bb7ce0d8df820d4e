// The first picture of a large text: a page of tens of megabytes takes seconds
// to parse and lay out whole, so the panel first parses a prefix big enough to
// fill its view, paints that at once and throws it away. The whole document is
// then built exactly as without it; nothing of the picture survives.
#include <algorithm>
#include <typeinfo>
#include <utility>

#include "panel/docdriver.h"
#include "panel/panel.h"
#include "vcl/forms.h"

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

bool THtPanel::PreviewWanted(bool Deferred) {
  // A text whose start was pictured while it was made gets no second picture.
  if (std::exchange(FStartPictured, false)) return false;
  return PreviewWanted(Deferred, TextSize(FHTML));
}

void THtPanel::PaintFirstPicture(StringView Start, size_t Size) {
  FStartPictured = false;
  if (FHTMLChanged || FInDocEvent || !Parent() || !PreviewWanted(false, Size)) return;
  const Single zoom = FDoc ? FDoc->Surface->ScaleFactor() : Single(CurrentDPI) / 96;
  PaintPreview(FStyles.Text(), zoom, ListEncoding(), Start);
  FStartPictured = true;
}

void THtPanel::PaintPreview(const String& Css, Single Zoom, THtmlEncoding Encoding, StringView Start) {
  const TRect view{0, 0, ClientWidth(), GetInnerHeight()};
  if (view.Right <= 0 || view.Bottom <= 0) return;
  try {
    std::unique_ptr<THtDocument> d;
    const size_t cap = std::min(kPrefixCap, Start.empty() ? TextSize(FHTML) / 2 : Start.size());
    for (size_t size = kFirstPrefix;; size *= 4) {
      const String prefix =
          Start.empty() ? PrefixAtTag(FHTML, std::min(size, cap)) : CutAtTag(String(Start.substr(0, std::min(size, cap))));
      if (HasScriptTag(prefix)) return;
      // The page's looks without its ties: no callbacks, no host control, no
      // script adapter, so nothing of the user's runs for the picture.
      d = std::make_unique<THtDocument>(CanvasClass());
      d->SetDPI(CurrentDPI);
      d->EditorMode = fEditorMode;
      d->DeviceWidth = Screen()->Width();
      d->SetQuirksModeSelector(QuirksModeSelector());
      d->HighlightTextColor = HighlightTextColor();
      SetDocumentFont(d.get());
      d->Surface->SetScaleFactor(Zoom);
      if (!Css.empty()) d->ParseStyles(Css);
      d->Parse(prefix, Encoding, fForcedCodePage);
      DocLayout(d.get(), view);
      if (DocContentHeight(d.get()) * Zoom >= view.Bottom || size >= cap) break;
    }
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
