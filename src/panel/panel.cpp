/*
 * Ties an HTML text held in string lists to a live document inside a windowed control. A change to
 * the HTML, style or script list runs HTMLChanged, which drops the old document, has
 * CreateDocument make and wire a new one, adds styles and script, then parses and lays it out. The
 * document calls back through handlers that forward to the panel's events or to the built-in
 * loading of URLs and images, which resolves relative names against CurrentFile. A rebuild needs a
 * parent, and during a document event it is put off until RunDeferredRebuild. Setters keep their
 * value for later documents and update the current one.
 */
#include "panel/panel.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <exception>
#include <typeinfo>

#include "core/filetext.h"
#include "core/inetclient.h"
#include "core/urlcoding.h"
#include "draw/bitmaphelpers.h"
#include "panel/docdriver.h"
#include "panel/floatwindow.h"
#include "rtl/codepages.h"
#include "rtl/fileutils.h"
#include "rtl/resources.h"
#include "vcl/forms.h"
#include "vcl/imglist.h"
#include "vcl/menus.h"

VM_IMPLEMENT_CLASS(THtPanel)

namespace {

bool StartsWith(StringView S, StringView P) { return S.substr(0, P.size()) == P; }
bool IsWebUrl(StringView S) { return StartsWith(S, u"http:") || StartsWith(S, u"https:"); }

// A web request's URL: U+0010 escaped, joined with a web base when relative.
String WebUrl(String Url, const String& Base) {
  for (size_t i = 0; (i = Url.find(Char(0x10), i)) != String::npos; i += 3) Url.replace(i, 1, u"%10");
  if (StartsWith(Base, u"http") && !StartsWith(Url, u"http")) Url = CombineURL(Base, Url);
  return Url;
}

// Strict decimal parse that leaves V alone on failure: no blanks, one optional sign, at least one
// digit. Eleven characters is the length of "-2147483648", so the Int64 sum cannot overflow before
// the range test, which is where "2147483648" fails.
bool TryStrToInt(const String& S, Integer& V) {
  if (S.empty() || S.size() > 11) return false;
  Int64 r = 0;
  size_t i = 0;
  const bool neg = S[0] == u'-';
  if (neg || S[0] == u'+') ++i;
  if (i == S.size()) return false;
  for (; i < S.size(); ++i) {
    if (S[i] < u'0' || S[i] > u'9') return false;
    r = r * 10 + (S[i] - u'0');
  }
  r = neg ? -r : r;
  if (r < INT32_MIN || r > INT32_MAX) return false;
  V = Integer(r);
  return true;
}

// Whether a family is drawn from an outline font (TrueType or CFF outlines),
// the family fontconfig substitutes for it included.
bool IsTrueTypeFont(const String& Name) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(StringToUTF8(Name).c_str()));
  if (!p) return false;
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r;
  FcPattern* m = FcFontMatch(nullptr, p, &r);
  FcPatternDestroy(p);
  bool tt = false;
  if (m) {
    FcChar8* format = nullptr;
    // The string belongs to the matched pattern, so it is compared before FcPatternDestroy
    // releases it.
    if (FcPatternGetString(m, FC_FONTFORMAT, 0, &format) == FcResultMatch)
      tt = std::string_view(reinterpret_cast<const char*>(format)) == "TrueType" ||
           std::string_view(reinterpret_cast<const char*>(format)) == "CFF";
    FcPatternDestroy(m);
  }
  return tt;
}

TBytes FileBytes(const String& FileName) {
  const RawByteString raw = ReadFileRaw(FileName);
  return TBytes(raw.begin(), raw.end());
}

}  // namespace

THtPanel::THtPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
  FControlStyle += csCaptureMouse;
  FControlState += csCustomPaint;
  SetBevelOuter(bvNone);
  Font().SetName(u"Tahoma");
  Font().SetHeight(-16);
  SetShowHint(true);
  // A panel made in code gets no Loaded call from form streaming, so it is made here; at design
  // time, or while the owner is loading, it is left to the loader.
  if (!ComponentState().Contains(csDesigning) && !(AOwner && AOwner->ComponentState().Contains(csLoading))) Loaded();
  CurrentDPI = 96;
  HtFloatHint = new THtFloatWindow(this);
  HtFloatHint->BackgroundImageLoading = false;
  HtFloatHint->WebLoading = false;
  ScaleMin = 10;
  ScaleMax = 1000;
}

THtPanel::~THtPanel() {
  *FAlive = false;
  SetDestroying();
  // The lists are unhooked first so that no change to them can start a rebuild during teardown.
  // The document then goes while the click list and the other members its handlers use still
  // exist.
  FHTML.OnChange = nullptr;
  FStyles.OnChange = nullptr;
  FScript.OnChange = nullptr;
  delete HtFloatHint;
  HtFloatHint = nullptr;
  FDoc.reset();
  FPending.reset();
  fInetClient.reset();
  fUrlClickList.clear();
}

void THtPanel::Loaded() {
  TCustomPanel::Loaded();
  HookStrings();
}

void THtPanel::SetParent(TWinControl* AParent) {
  TCustomPanel::SetParent(AParent);
  // HTMLChanged builds nothing without a parent, so text set earlier gets its document here.
  // Moving to another parent rebuilds it too.
  if (!ComponentState().Contains(csLoading) && AParent) HookStrings();
}

// Puts one handler on all three lists, then runs a single rebuild for whatever they held before
// they were hooked.
void THtPanel::HookStrings() {
  auto changed = [this](TObject* S) { HTMLChanged(S); };
  FHTML.OnChange = changed;
  FStyles.OnChange = changed;
  FScript.OnChange = changed;
  HTMLChanged(this);
}

String THtPanel::GetHTMLText() { return FHTML.Text(); }

// Moves a single line's string out instead of copying it, which saves a second copy of a large
// text. The list is left with an empty line, so the caller should clear it, as LoadedText does.
// With no line or several it falls back to Text().
String THtPanelLines::TakeText() {
  if (FList.size() != 1) return Text();
  String r = std::move(FList[0].FString);
  FList[0].FString = String();
  r += LineBreak();
  return r;
}

void THtPanel::RunDeferredRebuild() {
  // FHTMLChanged is left set here: HTMLChanged reads it as "deferred", hands that to ShowStartOf
  // and clears the flag itself.
  if (FHTMLChanged && !FInDocEvent) HTMLChanged(this);
}

THtmlEncoding THtPanel::ListEncoding() const {
  // The list's own encoding wins over the one forced by LoadFromString, and both byte orders count
  // as heUTF16.
  if (FHTML.Encoding() == TEncoding::UTF8()) return heUTF8;
  if (FHTML.Encoding() == TEncoding::Unicode() || FHTML.Encoding() == TEncoding::BigEndianUnicode()) return heUTF16;
  return fForcedEncoding;
}

void THtPanel::HTMLChanged(TObject*) {
  // Read before the old document goes, so that its zoom carries over to the new one. Without a
  // document it comes from the DPI: 144 gives 1.5.
  const Single zoom = FDoc ? FDoc->Surface->ScaleFactor() : Single(CurrentDPI) / 96;
  if (FInDocEvent) {
    // The running event is still inside the old document, and freeing that here would pull it from
    // under its caller. The change is just noted.
    FHTMLChanged = true;
    return;
  }
  const bool deferred = FHTMLChanged;
  FHTMLChanged = false;
  fUrlClickList.clear();
  FHintStr = Hint();
  // Element pointers into the old document have to be dropped before it is destroyed.
  HintElement = nullptr;
  fPopupMenuOrigin = nullptr;
  FDoc.reset();
  // A new text overtakes a whole document still being built.
  ++FBuildStamp;
  FPending.reset();
  FEndWanted = false;
  if (!Parent()) return;
  CreateDocument();
  FDoc->Surface->SetScaleFactor(zoom);
  // The panel's own styles and script go in before Parse, so they are in place when the page's
  // text is read.
  const String css = FStyles.Text();
  if (!css.empty()) FDoc->ParseStyles(css);
  if (FScript.Count() > 0)
    if (THtScriptAdapter* sa = FDoc->GetScriptAdapter()) sa->AddScript(FScript.Text(), u"vantrel");
  FDoc->Control = this;
  const THtmlEncoding enc = ListEncoding();
  // A large text shows a first picture before it is taken and parsed whole, or
  // its start as a live document while the whole is built between events.
  if (ShowStartOf(deferred, css, zoom, enc)) return;
  String text = LoadedText();
  // A page script that fails to compile (the last step of the parse) or whose
  // main program fails (the end of the first layout) leaves a whole tree: the
  // panel is built and wired as usual, and the first error goes to the
  // application's handler, as an event script's error does; the page's text may
  // come from anywhere, so it never reaches a caller that is not ready for it.
  std::exception_ptr failed;
  try {
    FDoc->Parse(std::move(text), enc, fForcedCodePage);
  } catch (...) {
    failed = std::current_exception();
  }
  try {
    DocLayout(FDoc.get(), TRect{0, 0, ClientWidth(), GetInnerHeight()});
  } catch (...) {
    if (!failed) failed = std::current_exception();
  }
  // The content height is in units of 1/96 inch: 400 at 144 DPI makes the panel 600 pixels high.
  if (FAutoHeight && FDoc) SetHeight(Integer(std::nearbyint(DocContentHeight(FDoc.get()) * CurrentDPI / 96.0)));
  if (FDoc && FTransparent) FDoc->Opacity = 0.5f;
  if (!PreservePositionOnHTMLChange) OffsetX = OffsetY = 0;
  if (Visible()) Invalidate();
  if (FDoc) {
    UpdateScrollBars();
    // Wired after the first layout and the scroll bar update, so neither of them reaches
    // DocumentSizeChanged through this document.
    FDoc->OnSizeChanged = [this](TObject* S) { DocumentSizeChanged(S); };
    // An OnPopup handler the application has set is kept; BuildPopup steps in where there is none.
    if (TPopupMenu* pm = PopupMenu(); pm && !pm->OnPopup) pm->OnPopup = [this](TObject* S) { BuildPopup(S); };
  }
  // Comes last, when the panel is complete, because the handler it reaches may act on the panel.
  if (failed) GuardedCall(this, [&] { std::rethrow_exception(failed); });
}

String THtPanel::LoadedText() {
  String text;
  if (!ClearHTMLAfterLoad) {
    text = GetHTMLText();
  } else {
    // Unhooked while the list is emptied; otherwise Clear would start another rebuild from inside
    // this one.
    FHTML.OnChange = nullptr;
    // A derived panel may give another text than its list's.
    text = typeid(*this) == typeid(THtPanel) ? FHTML.TakeText() : GetHTMLText();
    FHTML.Clear();
    FHTML.OnChange = [this](TObject* S) { HTMLChanged(S); };
  }
  // The rest of a text made in pieces, made now.
  if (FComing) AppendPieces(text, std::exchange(FComing, nullptr), FComingSize, FHTML.LineBreak(), {});
  return text;
}

// Makes an empty document and gives it the panel's settings and handlers before any text is
// parsed, since parsing and layout may already ask for URLs, images and parameters. The handlers
// capture this unguarded, so the document must not outlive the panel; FDoc owns it.
void THtPanel::CreateDocument() {
  FDoc.reset(DocumentClass ? DocumentClass(FCanvasClass) : new THtDocument(FCanvasClass));
  THtDocument* d = FDoc.get();
  d->OnGetUrl = [this](THtDocument* S, const String& U, TElement* E) { return DoGetURL(S, U, E); };
  d->OnGetImage = [this](THtDocument* S, const String& U, TElement* E, TBytes& Data) {
    // An application handler replaces the default loading entirely: when it returns false,
    // DefaultGetImage is not tried.
    if (OnGetImage) return OnGetImage(S, U, E, Data);
    Data = DefaultGetImage(S, U, E);
    return !Data.empty();
  };
  d->OnGetImageObject = [this](THtDocument* S, const String& U, TElement* E) { return DoGetImageObject(S, U, E); };
  // DoGetURL and DefaultGetImage prefer this copy to the panel's as the base for relative names.
  // LoadFromFile and LoadFromURL therefore set CurrentFile before they change the text, as that
  // change may build the document at once.
  d->CurrentFile = CurrentFile;
  d->OnRepaint = [this](TObject*) { DoRepaint(); };
  d->OnURLEnter = [this](TObject*, TElement* E) { DoUrlEnter(E); };
  d->OnURLExit = [this](TObject*, TElement* E) { DoUrlExit(E); };
  d->OnElementEnter = [this](TObject*, TElement* E) { DoElementEnter(E); };
  d->OnElementExit = [this](TObject*, TElement* E) { DoElementExit(E); };
  d->OnClick = [this](TObject* S) {
    if (S && S->Is<TElement>()) AddClickedElement(static_cast<TElement*>(S));
  };
  d->OnElementDragEnd = [this](TObject*, TElement* E, const TPoint& P) { DoElementDragEnd(E, P); };
  d->OnElementResizeEnd = [this](TObject*, TElement* E) { DoElementResizeEnd(E); };
  d->AfterTableColumnMoved = [this](TObject*, TElement* E) {
    if (AfterTableColumnMoved) AfterTableColumnMoved(E, 0, 0);
  };
  d->LazyImageLoading = LazyImageLoading;
  d->BackgroundImageLoading = BackgroundImageLoading;
  d->TouchEnabled = false;  // no touch digitizer here
  d->SetDPI(CurrentDPI);
  d->SelectHandleStyle = SelectHandleStyle;
  d->OnGetParam = [this](TElement* E, const String& P) { return DoGetParam(E, P); };
  d->OnAnimationEnd = [this](TObject* S, TElement* E, const String& N) {
    if (OnAnimationEnd) OnAnimationEnd(S, E, N);
  };
  d->AfterControlCreated = AfterControlCreated;
  d->AfterImageLoaded = [this](THtDocument*, const String&, THtImage* I) {
    if (OnAfterImageLoaded) OnAfterImageLoaded(this, I);
  };
  d->OnImageLoadedFailed = [this](THtDocument*, const String&, THtImage* I) {
    if (OnImageLoadFailed) OnImageLoadFailed(this, I);
  };
  d->TagObject = TagObject;
  d->EditorMode = fEditorMode;
  d->OnCreateControl = OnCreateControl;
  d->EnableSelection = FEnableSelection;
  d->DeviceWidth = Screen()->Width();
  d->OnElementDeleted = [this](TObject*, TElement* E) { RemoveClickedElement(E); };
  d->SetTransparent(FTransparent);
  d->Active = FActive;
  d->SetQuirksModeSelector(FQuirksModeSelector);
  d->HighlightTextColor = FHighlightTextColor;
  d->AdaptiveZoom = FAdaptiveZoom;
  d->OnShowResizeHint = OnShowResizeHint;
  // The same adapter serves one document after another, so what the last one left in it is cleared
  // before it is attached again.
  if (FScriptAdapter) {
    FScriptAdapter->Clear();
    d->SetScriptAdapter(FScriptAdapter);
  }
  SetDocumentFont(d);
}

void THtPanel::SetDocumentFont(THtDocument* d) {
  // A font without outlines, such as a bitmap font, leaves the document's default name as it was.
  if (IsTrueTypeFont(Font().Name())) d->DefaultFontName = Font().Name();
  // Converts points to CSS pixels: 12 points give 16. When the font's resolution differs from
  // CurrentDPI the size is rescaled first: 12 at 96 with CurrentDPI 144 gives 8, then about 10.67.
  // The absolute value is stored because a font size can be negative.
  Single size = Font().Size();
  if (Font().PixelsPerInch() != CurrentDPI) size = size * Font().PixelsPerInch() / CurrentDPI;
  d->DefaultFontSize = std::fabs(size * 4 / 3);
  d->DefaultBackgroundColor = StyledColorToARGB(this, Color());
  d->DefaultTextColor = StyledColorToARGB(this, Font().Color());
}

// ---- Loading --------------------------------------------------------------------------------

void THtPanel::LoadFromFile(const String& FileName) {
  if (IsWebUrl(FileName)) {
    LoadFromURL(FileName);
    return;
  }
  CurrentFile = FileName;
  FHTML.LoadFromFile(FileName);
}

THtInetClient* THtPanel::InetClient() {
  // Created on first use, so a panel that loads nothing from the web makes no client. The panel
  // keeps ownership; callers must not delete the pointer.
  if (!fInetClient) fInetClient = std::make_unique<THtInetClient>();
  return fInetClient.get();
}

void THtPanel::LoadFromURL(const String& AURL) {
  THtInetClient* client = InetClient();
  CurrentFile = AURL;
  FHTML.SetText(client->Get(AURL));
}

void THtPanel::LoadFromString(const String& S, THtmlEncoding AEncoding, Integer ACodePage) {
  // Both values hold for this call alone. The rebuild that SetText starts through OnChange reads
  // them, and they go back to their defaults even when it throws. CurrentFile is not touched, so
  // relative names still resolve against the file or address loaded before.
  fForcedEncoding = AEncoding;
  fForcedCodePage = ACodePage;
  try {
    FHTML.SetText(S);
  } catch (...) {
    fForcedEncoding = heDefault;
    fForcedCodePage = 0;
    throw;
  }
  fForcedEncoding = heDefault;
  fForcedCodePage = 0;
}

void THtPanel::LoadfromResource(const String& AResourceName, THtmlEncoding AEncoding) {
  TResourceStream rs(AResourceName);
  TBytes bytes(size_t(rs.Size()));
  if (!bytes.empty()) rs.ReadBuffer(bytes.data(), Integer(bytes.size()));
  if (AEncoding == heUTF8 || AEncoding == heANSI) {
    LoadFromString(AnsiToString(bytes.data(), bytes.size()), AEncoding, 0);
  } else {
    String text(bytes.size() / 2, Char(0));
    // Encodings other than heUTF8 and heANSI are read as UTF-16 with the low byte first: the bytes
    // 41 00 give "A". An odd last byte is dropped by the division above.
    for (size_t i = 0; i < text.size(); ++i) text[i] = Char(bytes[2 * i] | bytes[2 * i + 1] << 8);
    LoadFromString(text, AEncoding, 0);
  }
}

void THtPanel::NotifyDocumentChanged() {
  // These refer to elements of the document being replaced and would dangle once it is gone.
  fUrlClickList.clear();
  HintElement = nullptr;
  fPopupMenuOrigin = nullptr;
}

String THtPanel::Location() const {
  if (IsWebUrl(CurrentFile) || StartsWith(CurrentFile, u"file:")) return CurrentFile;
  return u"file://" + CurrentFile;
}

// ---- URLs and images ------------------------------------------------------------------------

String THtPanel::DoGetURL(THtDocument* Sender, const String& Url, TElement* Element) {
  // The sources are asked in order: OnGetURL, whose answer is final even when empty, then the
  // global resolver, then the web or the disk. An exception from one of them is swallowed and ends
  // as an empty answer.
  const String base = Sender && !Sender->CurrentFile.empty() ? Sender->CurrentFile : CurrentFile;
  const bool designing = ComponentState().Contains(csDesigning);
  if (designing && StartsWith(Url, u"/form/")) return String();
  String answer;
  try {
    if (OnGetURL) return OnGetURL(Sender, Url, Element);
    // One web address is enough: a relative name in a web page counts as a web request, and so
    // does a web address in a local page.
    const bool web = IsWebUrl(Url) || IsWebUrl(base);
    if (THtGlobal* g = HtGlobalInstance()) {
      // The global resolver falls back to local files, which a web document
      // must never reach: for one only its callback is asked.
      if (!web)
        answer = g->GetURL(Sender, Url, Element);
      else if (TGetUrlEvent cb = g->GetOnGetUrl())
        answer = cb(Sender, Url, Element);
      if (!answer.empty()) return answer;
    }
    if (web) {
      // A document from the web never reads local files.
      if (WebLoading && !designing) answer = InetClient()->Get(WebUrl(Url, base));
      return answer;
    }
    // Escapes are decoded before the path is formed, so "my%20page.html" is looked up as "my
    // page.html". A colon or a leading slash marks a full path; other names go under the base's
    // folder or, without a base, the program's.
    String file = URLDecode(Url);
    if (file.find(u':') == String::npos && !StartsWith(file, u"/"))
      file = (base.empty() ? ExtractFilePath(ProgramFileName()) : ExtractFilePath(base)) + file;
    if (FileExists(file)) {
      const RawByteString raw = ReadFileRaw(file);
      answer = AnsiToString(raw);
    }
  } catch (...) {
  }
  return answer;
}

TBytes THtPanel::DefaultGetImage(THtDocument* Sender, const String& Url, TElement*) {
  TBytes out;
  try {
    String base = Sender && !Sender->CurrentFile.empty() ? Sender->CurrentFile : CurrentFile;
    if (base.empty()) base = ProgramFileName();
    Integer index;
    // With Images set, a purely numeric URL is an index into it. One out of range gives no data
    // and is not tried as a file name.
    if (Images && TryStrToInt(Url, index)) {
      if (index >= 0 && index < Images->Count()) out = Images->GetImageBytes(index);
      return out;
    }
    if (IsWebUrl(Url) || IsWebUrl(base)) {
      if (WebLoading && !ComponentState().Contains(csDesigning)) out = InetClient()->GetBytes(WebUrl(Url, base));
      return out;
    }
    if (StartsWith(Url, u"/form/")) {
      // What follows "/form/" names a component of the panel's owner: "Logo" for an image,
      // "Icons/3" for picture 3 of an image list. Other components, an empty picture or a bad
      // index give no data.
      const String rest = Url.substr(6);
      const size_t slash = rest.find(u'/');
      const String name = rest.substr(0, slash);
      const String tail = slash == String::npos ? String() : rest.substr(slash + 1);
      TComponent* c = Owner() ? Owner()->FindComponent(name) : nullptr;
      if (auto* img = dynamic_cast<TImage*>(c)) {
        if (!img->Picture().Empty()) {
          TBytesStream st;
          img->Picture().SaveToStream(&st);
          out = st.Bytes();
        }
      } else if (auto* list = dynamic_cast<TImageList*>(c)) {
        if (TryStrToInt(tail, index) && index >= 0 && index < list->Count()) out = list->GetImageBytes(index);
      }
      return out;
    }
    String folder = ExtractFilePath(base);
    String file = Url;
    if (StartsWith(file, u"file:///"))
      file.erase(0, 8);
    else if (StartsWith(file, u"file://"))
      file.erase(0, 7);
    if (StartsWith(file, u"file:")) file.erase(0, 5);
    // Each leading "../" climbs one folder. With the folder "/a/b/" and "../x.png", dropping the
    // slash leaves "/a/b", the cut after the last slash gives "/a/", and the file becomes
    // "/a/x.png".
    while (StartsWith(file, u"../")) {
      file.erase(0, 3);
      // Drop the folder's last part (its trailing "/" first).
      if (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
      const size_t cut = folder.rfind(u'/');
      folder = cut == String::npos ? String() : folder.substr(0, cut + 1);
    }
    if (file.find(u':') == String::npos && !StartsWith(file, u"//") && !StartsWith(file, u"/")) file = folder + file;
    if (FileExists(file)) out = FileBytes(file);
  } catch (...) {
    // A failed load counts as no image: the bytes are emptied, and the document's OnGetImage
    // handler then answers false.
    out.clear();
  }
  return out;
}

THtImage* THtPanel::DoGetImageObject(THtDocument* Sender, const String& Url, TElement* Element) {
  return OnGetImageObject ? OnGetImageObject(Sender, Url, Element) : nullptr;
}

String THtPanel::DoGetParam(TElement* Element, const String& Param) {
  return OnGetParam ? OnGetParam(Element, Param) : String();
}

void THtPanel::DoElementResizeEnd(TElement* Element) {
  if (OnElementResizeEnd) OnElementResizeEnd(this, Element);
}

void THtPanel::DoElementDragEnd(TElement* Element, TPoint Point) {
  if (OnElementDragEnd) OnElementDragEnd(this, Element, Point);
}

void THtPanel::DoUrlEnter(TElement* Element) {
  if (OnURLEnter) OnURLEnter(this, Element);
}

void THtPanel::DoUrlExit(TElement* Element) {
  if (OnURLExit) OnURLExit(this, Element);
}

void THtPanel::DoRepaint() {
  // The document may ask for a repaint during teardown, when the window must no longer be
  // invalidated.
  if (ComponentState().Contains(csDestroying) || !Visible()) return;
  Invalidate();
}

// ---- Property setters -----------------------------------------------------------------------

void THtPanel::SetEnableSelection(bool Value) {
  FEnableSelection = Value;
  if (FDoc) FDoc->EnableSelection = Value;
}

void THtPanel::SetHighlightTextColor(Cardinal V) {
  FHighlightTextColor = V;
  if (FDoc) FDoc->HighlightTextColor = V;
}

void THtPanel::SetQuirksModeSelector(THtQuirksMode V) {
  FQuirksModeSelector = V;
  if (FDoc) FDoc->SetQuirksModeSelector(V);
}

void THtPanel::SetScriptAdapter(THtScriptAdapter* V) {
  FScriptAdapter = V;
  if (FDoc) FDoc->SetScriptAdapter(V);
}

void THtPanel::SetOnShowResizeHint(TElementNotifyEvent V) {
  // Copied into the member first, because V is moved from when there is a document to receive it.
  OnShowResizeHint = V;
  if (FDoc) FDoc->OnShowResizeHint = std::move(V);
}

void THtPanel::SetAdaptiveZoom(bool V) {
  FAdaptiveZoom = V;
  if (FDoc) FDoc->AdaptiveZoom = V;
}

void THtPanel::SetCanvasClass(THtCanvasClass V) {
  FCanvasClass = V;
  if (FDoc) {
    // The new class applies to the existing document at once, so it is refreshed without being
    // parsed again.
    FDoc->SetCanvasClass(V);
    DocRefresh(FDoc.get());
  }
}

void THtPanel::SetTransparent(bool V) {
  FTransparent = V;
  if (FDoc) {
    // The same half opacity that HTMLChanged gives a new document while FTransparent is set.
    FDoc->Opacity = V ? 0.5f : 1.0f;
    FDoc->NeedRepaint = true;
    Repaint();
  }
}

void THtPanel::SetAutoHeight(bool V) {
  FAutoHeight = V;
  AdjustSize();
}

void THtPanel::SetVerticalScrollBar(THtScrollbar V) {
  // RecreateWnd replaces the whole window, so an unchanged value returns before it.
  if (V == FVerticalScrollBar) return;
  FVerticalScrollBar = V;
  RecreateWnd();
}

void THtPanel::SetHorizontalScrollBar(THtScrollbar V) {
  if (V == FHorizontalScrollBar) return;
  FHorizontalScrollBar = V;
  RecreateWnd();
}

// ---- Notifications ---------------------------------------------------------------------------

void THtPanel::ColorChanged() {
  TCustomPanel::ColorChanged();
  // The colour can change before there is a document; CreateDocument picks up the current one
  // later through SetDocumentFont.
  if (!FDoc) return;
  FDoc->DefaultBackgroundColor = StyledColorToARGB(this, Color());
  FDoc->RecalcStyles();
  Repaint();
}

void THtPanel::FontChanged() {
  TCustomPanel::FontChanged();
  if (!FDoc) return;
  // The same conversion as in SetDocumentFont. Styles are recalculated before the relayout because
  // the new box and line sizes follow from them.
  Single size = Font().Size();
  if (Font().PixelsPerInch() != CurrentDPI) size = size * Font().PixelsPerInch() / CurrentDPI;
  FDoc->DefaultFontSize = std::fabs(size * 4 / 3);
  FDoc->DefaultFontName = Font().Name();
  FDoc->RecalcStyles();
  DocRelayout(FDoc.get());
  Repaint();
}

void THtPanel::DocumentSizeChanged(TObject*) {
  // UpdateScrollBars may show or hide a bar and so change the client width. The width after it is
  // compared with the one recorded by the previous call: with 800 recorded and 784 now, the view
  // port's right edge becomes its left plus 784 and a recalculation is requested.
  const Integer before = FLastClientWidth;
  FLastClientWidth = ClientWidth();
  UpdateScrollBars();
  if (FDoc && ClientWidth() != before) {
    FDoc->Scene.ViewPort.Right = FDoc->Scene.ViewPort.Left + ClientWidth();
    FDoc->NeedRecalc = true;
  }
  // Skipped while loading or hidden; otherwise the panel grows or shrinks with its content, by the
  // same conversion as in HTMLChanged.
  if (FAutoHeight && FDoc && !ComponentState().Contains(csLoading) && Visible())
    SetHeight(Integer(std::nearbyint(DocContentHeight(FDoc.get()) * CurrentDPI / 96.0)));
}
