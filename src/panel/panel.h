// THtPanel: the window control that shows one document. It keeps the HTML, Styles
// and Script texts and builds a new document from them whenever one changes,
// wires the document's callbacks to its own virtual operations, and turns window
// painting, scrolling, zoom, mouse and keys into document calls.
// panel.cpp: class, document life, loading, URLs and images;
// panelview.cpp: painting, scrolling, zoom and layout on resize;
// panelinput.cpp: mouse, keys, the click list and popup menus.
#pragma once

#include <memory>
#include <vector>

#include "render/document.h"
#include "rtl/stringlist.h"
#include "vcl/extctrls.h"

class THtInetClient;
class THtFloatWindow;
class TImageList;
class TMenuItem;
class TFindDialog;
class TReplaceDialog;

VM_ENUM(THtScrollbar, uint8_t, hsbNone, hsbAlways, hsbAuto)
VM_ENUM(THtFloatWindowAnimation, uint8_t, fwaNone, fwaBlend, fwaSlideUp, fwaSlideDown)

using TElementClickEx = std::function<void(TElement* Sender, TMouseButton Button, TShiftState Shift)>;
using THtTableColumnMoveEvent = std::function<void(TElement* Table, Integer OldIndex, Integer NewIndex)>;
using THtPanelImageEvent = std::function<void(TObject* Sender, THtImage* Image)>;
using THtPanelCreateControlEvent = std::function<void(TObject* Sender, TElement* Element, TControl*& Control)>;
using TVScrollBarPaintEvent = std::function<void(TObject* Sender, Pointer DC)>;

// Tag of the popup-menu items the panel adds from markup.
inline constexpr NativeInt kMarkupMenuTag = 9928837;

// A panel's page as lines. A large page is one line (the window's tables are),
// taken out whole when the list is emptied after the load.
class THtPanelLines : public TStringList {
 public:
  // Text(), with a single line moved out instead of copied (the list keeps an
  // empty line then).
  String TakeText();
};

class THtPanel : public TCustomPanel {
  VM_CLASS(THtPanel, TCustomPanel)
 public:
  explicit THtPanel(TComponent* AOwner = nullptr);
  ~THtPanel() override;

  // ---- Published properties ----------------------------------------------------------
  bool Active() const { return FActive; }
  void SetActive(bool V) { FActive = V; }
  TAfterControlCreated AfterControlCreated;
  TNotifyEvent AfterPaint;
  THtTableColumnMoveEvent AfterTableColumnMoved;
  bool AutoHeight() const { return FAutoHeight; }
  void SetAutoHeight(bool V);
  bool BackgroundImageLoading = false;
  bool CleartypeText = true;
  String CurrentFile;
  THtScrollbar HorizontalScrollBar() const { return FHorizontalScrollBar; }
  void SetHorizontalScrollBar(THtScrollbar V);
  TStringList* HTML() { return &FHTML; }
  void SetHTML(TStrings* V) { FHTML.Assign(V); }
  TImageList* Images = nullptr;
  bool LazyImageLoading = false;
  THtGetParamEvent OnGetParam;
  TGetUrlEvent OnGetURL;
  TGetImageEvent OnGetImage;
  TElementNotifyEvent OnUrlClick, OnURLEnter, OnURLExit, OnElementEnter, OnElementExit;
  TAniNotifyEvent OnAnimationEnd;
  THtDragEndEvent OnElementDragEnd;
  TElementNotifyEvent OnElementResizeEnd, OnElementClick;
  TElementClickEx OnElementClickEx;
  THtPanelImageEvent OnAfterImageLoaded, OnImageLoadFailed;
  TVScrollBarPaintEvent OnVScrollBarPaint;  // never raised: no style hook here
  Integer Scale() const;
  THtSelectHandleStyle SelectHandleStyle = shPlatform;
  TStringList* Styles() { return &FStyles; }
  void SetStyles(TStrings* V) { FStyles.Assign(V); }
  bool WebLoading = true;
  bool TouchScroll = true;
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool V);
  THtScrollbar VerticalScrollBar() const { return FVerticalScrollBar; }
  void SetVerticalScrollBar(THtScrollbar V);
  Cardinal HighlightTextColor() const { return FHighlightTextColor; }
  void SetHighlightTextColor(Cardinal V);
  bool AllowFocus = true;
  THtCreateControlEvent OnCreateControl;
  bool PreservePositionOnHTMLChange = false;
  bool AllowScaling = true;
  bool ScaleFromCenter = false;
  bool ClearHTMLAfterLoad = false;
  // A large text (one that gets a first picture) is shown at once as a live
  // document of its start, which answers input, while the whole document is
  // parsed and laid out between the window's events; the whole one then takes its
  // place at the same scroll position. It is the document a direct build makes.
  bool BuildInSlices = false;
  // Whether the whole document of such a text is still being built.
  bool Building() const { return FPending || FBuildRunning; }
  THtQuirksMode QuirksModeSelector() const { return FQuirksModeSelector; }
  void SetQuirksModeSelector(THtQuirksMode V);
  bool AdaptiveZoom() const { return FAdaptiveZoom; }
  void SetAdaptiveZoom(bool V);
  TElementNotifyEvent OnShowResizeHint;
  void SetOnShowResizeHint(TElementNotifyEvent V);
  TStringList* Script() { return &FScript; }
  void SetScript(TStrings* V) { FScript.Assign(V); }
  Single ScaleMin = 10, ScaleMax = 1000;

  // ---- Public properties ----------------------------------------------------------------
  THtDocument* Doc() const { return FDoc.get(); }
  THtDocument* Document() const { return FDoc.get(); }
  THtCanvasClass CanvasClass() const { return FCanvasClass; }
  void SetCanvasClass(THtCanvasClass V);
  THtScriptAdapter* ScriptAdapter() const { return FScriptAdapter; }
  void SetScriptAdapter(THtScriptAdapter* V);
  Integer InnerHeight() const;
  Integer InnerWidth() const;
  Integer OuterHeight() const { return InnerHeight(); }
  Integer OuterWidth() const { return InnerWidth(); }
  String Location() const;
  TGetImageObject OnGetImageObject;
  bool EnableSelection() const { return GetEnableSelection(); }

  // ---- Fields ----------------------------------------------------------------------------
  // Makes the documents (a derived panel's document class); nil: THtDocument.
  std::function<THtDocument*(THtCanvasClass)> DocumentClass;
  Integer OffsetX = 0, OffsetY = 0;
  Integer CurrentDPI = 96;
  TObject* TagObject = nullptr;
  Int64 LastPaintTime = 0;
  THtFloatWindow* HtFloatHint = nullptr;
  TElement* HintElement = nullptr;
  TPoint MouseDownPos;
  Int64 DoubleClickTime = 0;
  bool VBarVisible = false, HBarVisible = false;

  // ---- Virtual operations, in slot order ---------------------------------------------------
  virtual void SetScale(Integer Value);
  virtual String GetHTMLText();
  virtual void HTMLChanged(TObject* Sender);
  virtual String DoGetURL(THtDocument* Sender, const String& Url, TElement* Element);
  virtual THtImage* DoGetImageObject(THtDocument* Sender, const String& Url, TElement* Element);
  virtual void AddClickedElement(TElement* Element);
  virtual void DoElementResizeEnd(TElement* Element);
  virtual void DoElementDragEnd(TElement* Element, TPoint Point);
  virtual String DoGetParam(TElement* Element, const String& Param);
  virtual bool GetEnableSelection() const { return FEnableSelection; }
  virtual void SetEnableSelection(bool Value);
  virtual void RemoveClickedElement(TElement* Element);
  virtual Integer GetDocumentHeight();
  virtual void CreateDocument();
  virtual Integer GetInnerHeight() { return ClientHeight(); }
  virtual void Scroll(Single DX, Single DY, bool AUpdateScrollBars);
  virtual void DoUrlEnter(TElement* Element);
  virtual void DoUrlExit(TElement* Element);
  virtual void DoElementEnter(TElement* Sender);
  virtual void DoElementExit(TElement* Sender);
  virtual void CopySelectiontoClipboard();
  virtual void CopytoClipboard();
  virtual void LoadFromFile(const String& FileName);
  virtual void LoadFromURL(const String& AURL);
  virtual void LoadFromString(const String& S, THtmlEncoding AEncoding = heDefault, Integer ACodePage = 0);
  // The embedded resource of that name (the program's HTML resources).
  virtual void LoadfromResource(const String& AResourceName, THtmlEncoding AEncoding = heDefault);

  // ---- Other operations ---------------------------------------------------------------------
  void Loaded() override;
  void SetParent(TWinControl* AParent) override;
  void Repaint() override;
  void NotifyDocumentChanged();
  // A first picture of a long text still being made, from its start: Size is
  // the whole text's expected length. The list's next change, with the whole
  // text, then paints no picture of its own.
  void PaintFirstPicture(StringView Start, size_t Size);
  // A long text made in pieces: Next writes the next piece into Piece (false
  // when there is none) and the whole text's expected length into Expected. The
  // same as setting the pieces joined as the list's text; a window shows the
  // start before the rest is made, and with BuildInSlices (and
  // ClearHTMLAfterLoad) the rest is made, parsed and laid out between its events.
  using TTextPieces = std::function<bool(String& Piece, size_t& Expected)>;
  void SetTextInPieces(TTextPieces Next);
  // The bytes of an image the document asks for: image-list items, "/form/"
  // components, web and local files; empty when none. Never raises.
  TBytes DefaultGetImage(THtDocument* Sender, const String& Url, TElement* Element);
  void DocumentSizeChanged(TObject* Sender);
  // The hint window for an element with a template, at the pointer.
  void ShowFloatHint(TElement* AElement, const String& Template, THtFloatWindowAnimation Animation);
  void HideFloatHint();

  void ScrollX(Integer Distance) { Scroll(Single(Distance), 0, false); }
  void ScrollY(Integer Distance) { Scroll(0, Single(Distance), false); }
  void PageUp() { Scroll(0, Single(-Height()), false); }
  void PageDown() { Scroll(0, Single(Height()), false); }
  void ScrollIntoView(TElement* E);
  void ScrollIntoCenter(TElement* E);
  void ScrollIntoTop(TElement* E);
  void ScrollRectIntoView(const TRectF& R);
  void ScrollCanvasRectIntoCenter(const TRect& R);
  void ScrollSelectionIntoView();
  // Prints the document as it stands through a copy of it on the print canvas
  // class, paged at PrintScale; the shown document is not changed. PrintDialog
  // is nil or a TPrintDialog.
  void Print(TObject* PrintDialog, Single PrintScale = 1);
  // Shows a find (replace) dialog wired to the panel; nil: the panel's own.
  void FindDialog(TFindDialog* ADialog = nullptr);
  void ReplaceDialog(TReplaceDialog* ADialog = nullptr);
  // Selects the next match of Text after the selection (down) or before it
  // (up), from the document's start without one; false when there is none.
  bool FindNextMatch(const String& Text, bool Down, bool MatchCase, bool WholeWord);
  void ScrollSelectionIntoCenter();
  void UpdateScrollBars();
  void ScalefromPoint(Single ScalePercent, TPoint Center);
  void SetDPI(Integer NewDPI);
  TPoint Screen2Doc(Integer X, Integer Y);
  // The zoom of the document's surface (1 without a document).
  Single Zoom() const;
  // Document width in window pixels while scrolling.
  Integer GetDocumentWidth();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void Resize() override;
  void VisibleChanging() override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void ChangeScale(Integer M, Integer D) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void WndProc(TMessage& Message) override;
  void FontChanged() override;
  void ColorChanged() override;
  void AdjustClientRect(TRect& Rect) override;
  virtual void AdjustSize();
  virtual void DoRepaint();
  // The dialogs' find and replace buttons.
  virtual void DoFind(TObject* Sender);
  virtual void DoReplace(TObject* Sender);

 private:
  friend class THtFloatWindow;
  friend struct THtPanelTestAccess;
  void HookStrings();
  // A first picture of a large HTML text, painted before its whole parse
  // (panelpreview.cpp): whether this rebuild may have one, and the picture itself
  // made from a prefix of the text, painted on the window and freed.
  bool PreviewWanted(bool Deferred, size_t Size);
  // The first picture or the live start of the list's text, as the panel is set;
  // true when a sliced build took the text over (the start is shown).
  bool ShowStartOf(bool Deferred, const String& Css, Single Zoom, THtmlEncoding Encoding);
  // The list's text for the parse (taken out of the list after the load when so set).
  String LoadedText();
  // A document of the text's start (Start, else the list's) made by Make, grown
  // until it covers Views views or reaches the cap; nil when the start holds a
  // script or the view is empty.
  std::unique_ptr<THtDocument> StartDocument(const std::function<std::unique_ptr<THtDocument>()>& Make,
                                             const String& Css, Single Zoom, THtmlEncoding Encoding, StringView Start,
                                             Integer Views);
  // Start: the text's start when the picture is made before the list holds it.
  void PaintPreview(const String& Css, Single Zoom, THtmlEncoding Encoding, StringView Start = {});
  // The encoding the list's text is parsed in.
  THtmlEncoding ListEncoding() const;
  // The panel's font and colours as a document's defaults.
  void SetDocumentFont(THtDocument* D);
  void WMScroll(Integer Bar, TMessage& M);
  void MouseLeft();
  void BuildPopup(TObject* Sender);
  void MenuItemClick(TObject* Sender);
  void RunDeferredRebuild();
  // A double click selects the word at the selection's start, a third click
  // soon after the paragraph.
  void SelectOnMultipleClick(TShiftState Shift);
  TFindDialog* fFindDialog = nullptr;  // owned by the panel as component
  TReplaceDialog* fReplaceDialog = nullptr;
  void ZoomTo(double NZ, double FX, double FY);
  Integer ScrollWidthForBar();
  THtInetClient* InetClient();
  // Holds a word the panel's destructor clears, so code that ran a handler can
  // ask whether the panel still exists.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

  std::unique_ptr<THtDocument> FDoc;
  THtPanelLines FHTML;
  TStringList FStyles, FScript;
  std::vector<TElement*> fUrlClickList;
  std::unique_ptr<THtInetClient> fInetClient;
  THtCanvasClass FCanvasClass = nullptr;
  THtScriptAdapter* FScriptAdapter = nullptr;
  bool FActive = true, FAutoHeight = false, FTransparent = false, FEnableSelection = false,
       FAdaptiveZoom = false;
  THtScrollbar FHorizontalScrollBar = hsbNone, FVerticalScrollBar = hsbNone;
  Cardinal FHighlightTextColor = 0;
  THtQuirksMode FQuirksModeSelector = qmAuto;
  bool FInDocEvent = false, FHTMLChanged = false;
  THtmlEncoding fForcedEncoding = heDefault;
  Integer fForcedCodePage = 0;
  bool fEditorMode = false, fDisableKeyboard = false;
  String FHintStr;
  TElement* fPopupMenuOrigin = nullptr;
  Integer FLastAdjustWidth = -1, FLastAdjustHeight = -1;
  bool FInAdjust = false, FInPaint = false, FInZoom = false;
  bool fIsDoubleClick = false, fIsTouchClick = false, fTouchScrolled = false;
  Single fZoomStartDistance = 1;
  Integer fZoomStartScale = 100;
  Integer FLastClientWidth = 0;
  // The first picture while it is painted; nil otherwise.
  THtDocument* FPreview = nullptr;
  // A first picture was painted from the start of the text that comes next.
  bool FStartPictured = false;
  // Texts from this many characters get a first picture.
  static size_t PreviewMinChars;
  // Stands for the window in tests: given the laid-out picture instead of a paint.
  std::function<void(THtDocument*)> FPreviewProbe;
  // A sliced build (panelpreview.cpp): the whole document waiting for the main
  // loop, with its text; a stamp that any new build changes, so a build in
  // progress knows it is overtaken; whether Ctrl+End asked for the end of the
  // whole document while its start was shown.
  struct TPendingBuild {
    std::unique_ptr<THtDocument> Doc;
    String Text;
    THtmlEncoding Encoding = heDefault;
    Integer CodePage = 0;
    // The rest of the text, still to be made (SetTextInPieces).
    TTextPieces Rest;
    size_t Expected = 0;
  };
  // The pieces after the list's text while it is set, and the whole's length.
  TTextPieces FComing;
  size_t FComingSize = 0;
  std::unique_ptr<TPendingBuild> FPending;
  bool FBuildRunning = false;
  uint64_t FBuildStamp = 0;
  TTimer* FBuildTimer = nullptr;
  bool FEndWanted = false;
  // Tests: runs instead of the main loop's events while the whole is built.
  std::function<void()> FBusyProbe;
  // The main loop's events are handled after this much of a sliced build.
  static Integer SliceMicros;
  // Makes the live document of the text's start and leaves the document being
  // made (FDoc, styled) with the text for the main loop; false, changing nothing,
  // when the start cannot stand alone (a script in it, an empty view).
  bool StartSlicedBuild(const String& Css, Single Zoom, THtmlEncoding Encoding);
  // Parses and lays out the waiting document, handling the window's events every
  // few milliseconds, and shows it.
  void RunSlicedBuild();
  // A document wired to the panel, as CreateDocument makes it, without
  // replacing the shown one.
  std::unique_ptr<THtDocument> NewWiredDocument();

 public:
  // A pinch: Begin, each step, End (the gesture's finger distance).
  void ZoomGesture(Single Distance, bool Begin, bool End);
  bool InZoom() const { return FInZoom; }
  void SetEditorMode(bool V) { fEditorMode = V; }
  void SetDisableKeyboard(bool V) { fDisableKeyboard = V; }
  const std::vector<TElement*>& ClickList() const { return fUrlClickList; }
};

// Appends what Next makes (see SetTextInPieces) to Text, which ends with
// LineBreak (moved to the end); Between runs before each piece.
void AppendPieces(String& Text, const THtPanel::TTextPieces& Next, size_t Expected, StringView LineBreak,
                  const std::function<void()>& Between);

// Registers the panel unit's virtual image sources and the theme colour procedure
// (idempotent).
void InitializePanel();
void FinalizePanel();
