// THtDocument: the root element of a rendered HTML document and the object a host
// drives it through. It owns the document style sheet, the drawing surface and its
// font collection, the selection, the element event queue, the mouse state, the
// animation list and the image cache, and exposes parse, style, layout and paint.
// The operations live in files of their own: docparse.cpp (parsing and style
// sheets), doclayout.cpp (layout driving), elementregistry.cpp (tag classes).
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/elementclasses.h"
#include "core/htmlparser.h"
#include "css/animations.h"
#include "css/stylesheet.h"
#include "draw/canvas.h"
#include "render/element.h"
#include "render/htglobal.h"
#include "render/scriptadapter.h"
#include "rtl/threads.h"
#include "rtl/variant.h"

class THtImage;
class THtImages;
class THtBitmap;
class TControl;
class THtMetaTextRec;
class TTextElement;
class TPageBreakElement;
struct THtWord;

// The selection of a document. The element core reads it while the selection is
// exported as HTML; the selection code keeps the ends and answers the tests.
class TDocSelection : public TObject {
  VM_CLASS(TDocSelection, TObject)
 public:
  explicit TDocSelection(THtDocument* ADocument = nullptr) : Document(ADocument) {}
  THtDocument* Document;
  bool CellMode = false;
  bool SingleTable = false;
  TElement* RealStartElement = nullptr;
  TElement* RealEndElement = nullptr;
  Integer RealStartPos = 0;
  Integer RealEndPos = 0;
  // Where the touch handles of the two ends were painted (document coordinates).
  TPointF LeftPoint, RightPoint;
  // True when the ends are missing or meet at one position of one element (a
  // cell selection of one cell is not empty).
  virtual bool Empty() const {
    return !RealStartElement || !RealEndElement ||
           (RealStartElement == RealEndElement && RealStartPos == RealEndPos && !(CellMode && SingleTable));
  }
  // Between the ends in document order (a replaced start selected only when the
  // selection does not begin after it, a text end only when it reaches it).
  virtual bool InSelection(TElement* E);
  // Inside the selection, or holding one of its ends among its descendants.
  virtual bool PartiallyInSelection(TElement* E);
  // Covered whole: an element from its first to its last descendant, a text
  // element with all its characters.
  virtual bool FullSelected(TElement* E);
  // Ends the selection (its start or end element is going away); a selection
  // that was not empty has the document repaint without its cache.
  virtual void Clear();

  // The ends as made (selection.cpp): the start (anchor), where the selection
  // was begun, and the end (focus), where it is now. The Real fields above hold
  // the same ends in document order; the setters keep both in step.
  TElement* StartElement = nullptr;
  TElement* EndElement = nullptr;
  Integer StartPos = 0, EndPos = 0;
  void SetStartElement(TElement* E);
  void SetEndElement(TElement* E);
  void SetStart(TElement* E, Integer Pos);
  void SetEnd(TElement* E, Integer Pos);
  // The end lies before the start in document order (or before it in one element).
  bool Inverted() const;
  // Swaps the two ends.
  void Invert();
  // A lies before B in document order.
  static bool Precedes(TElement* A, TElement* B);
  // Whether (X, Y) (document coordinates) lies on a touch handle; Left tells
  // whether it is the handle of the selection's start.
  bool AtPoint(Single X, Single Y, bool& Left) const;

  // ---- Text and positions (docselection.cpp) ------------------------------------
  // Replaces the selected characters of one text element by Value; afterwards
  // the selection covers the inserted text. Nothing in cell mode, on an empty
  // selection or across elements. Without ARefresh the document is not laid
  // out again (a caller making many replacements refreshes once at the end).
  void SetText(const String& Value, bool ARefresh = true);
  String GetText();
  // The selected characters that are shown (collapsed white space not counted).
  Integer VisibleLength();
  // From the first visible element after the body to the body's last descendant.
  void SelectAll();
  bool AllSelected();
  // Ends moved onto elements laid out in lines (text, inline replaced boxes).
  void ShrinktoText();
  // The element that holds the whole selection (the document when none does).
  // Raises an assertion failure without a start.
  TElement* TopElement();
  // The real end, or the line element before it when nothing of it is selected.
  TElement* LastSelected();
  // The distinct font families of the selected text elements.
  Integer SelectedFontCount();
  // The ends as document-wide character positions (0 when empty); the setters
  // find the element and position of a count.
  Integer AbsoluteStart();
  Integer AbsoluteEnd();
  void SetAbsoluteStart(Integer Value);
  void SetAbsoluteEnd(Integer Value);
  // Carry the selection across a rebuild of the tree by absolute positions.
  void SaveSelection();
  void RestoreSelection();

  // ---- Cell mode (cellselection.cpp) ----------------------------------------------
  // Switches into or out of cell mode after an end changed; both ends become
  // cells of one table when they lie in different cells of it.
  void UpdateCellMode();
  // The cell an element lies in: a "td" or "th" itself, else its nearest one up.
  static TElement* CellOf(TElement* E);
  // In single-table cell mode: the table, the rectangle's rows and columns;
  // nil or 0 otherwise.
  TElement* SelectedTable();
  Integer SelectedRows();
  Integer SelectedCols();
  // The first and last cells met from the real start to the real end.
  TElement* FirstCell();
  TElement* LastCell();
  // The cell that holds both ends, or nil.
  TElement* TopCell();
  bool IsTopSelectedCell(TElement* E);

  Integer FSavedStart = -1, FSavedEnd = -1;
  bool FSavedCellMode = false;

 private:
  void UpdateRealEnds();
  // Single-table cell mode: whether E lies in the rectangle of cells.
  bool InCellRectangle(TElement* E);
  // E (a table, or a col of one) is the table of the start or the end cell.
  bool IsEndTable(TElement* E);
  // E is the start cell's table, selected from its first cell to its last or
  // beyond.
  bool StartTableWhole(TElement* E);
};

// The event object that scripts see.
class THtMouseEvent : public TObject {
  VM_CLASS(THtMouseEvent, TObject)
 public:
  Integer Button = 0;
  Integer PageX = 0, PageY = 0, ClientX = 0, ClientY = 0;
  TElement* Target = nullptr;
  TShiftState Shift;
  bool Stopped = false;
  void StopPropagation() { Stopped = true; }
};

// One queued element event: the element it is for, and the element under the
// pointer when it was queued.
struct THtElementEvent {
  TElement* Element = nullptr;
  TElement* Target = nullptr;
  String Event;
  TShiftState Shift;
};

// An animation that ended in a step, told on the main thread.
struct THtFinishedAnimation {
  TElement* Element = nullptr;
  String Name;  // the transition's property, when it ran one
};

VM_ENUM(THtQuirksMode, uint8_t, qmAuto, qmDocType, qmQuirks)
VM_ENUM(THtSelectHandleStyle, uint8_t, shPlatform, shiOS, shWindows)
VM_ENUM(TTouchMarkerTracking, uint8_t, tmNone, tmLeft, tmRight)
enum THtDocumentOption : uint8_t { hoAddColMarks, hoAddRowMarks };
using THtDocumentOptions = TSet<THtDocumentOption, 8>;

using TElementNotifyEvent = std::function<void(TObject* Sender, TElement* Element)>;
// The end of an element drag: the element and the drop point (page coordinates).
using THtDragEndEvent = std::function<void(TObject* Sender, TElement* Element, const TPoint& Point)>;
using THtDocumentNotifyEvent = std::function<void(THtDocument* Sender)>;
using TGetImageEvent = std::function<bool(THtDocument* Sender, const String& Url, TElement* Element, TBytes& Data)>;
using TGetImageObject = std::function<THtImage*(THtDocument* Sender, const String& Url, TElement* Element)>;
using TAfterImageLoadedEvent = std::function<void(THtDocument* Sender, const String& Url, THtImage* Image)>;
using THtGetParamEvent = std::function<String(TElement* Element, const String& Template)>;
using TAfterControlCreated = std::function<void(THtDocument* Sender, TElement* Element, TControl* Control)>;
using THtCreateControlEvent = std::function<TControl*(THtDocument* Sender, TElement* Element)>;
// False refuses the page and ends the paging pass.
using TNewPageEvent = std::function<bool(THtDocument* Sender, Integer Page)>;
using TAniNotifyEvent = std::function<void(TObject* Sender, TElement* Element, const String& Name)>;

// The tag registry every element's GetElementClass asks (made on first use).
TElementClasses& ElementClassRegistry();
// Makes the registry when absent and registers the document engine's tags.
void InitElementClasses();
// Adds or replaces the class of a tag ("*": unregistered tags; "": text nodes).
void RegisterElementClass(const String& ATag, THtNodeClass AClass);
template <class T>
void RegisterElementClass(const String& ATag) {
  RegisterElementClass(ATag, NodeClassOf<T>());
}

// The document's form values: a name/value list whose replaced lines go to the
// form fields of that name (added lines do not).
class TFormValuesList : public TStringList {
  VM_CLASS(TFormValuesList, TStringList)
 public:
  explicit TFormValuesList(THtDocument* ADocument) : FDocument(ADocument) {}
  THtDocument* FDocument;
  bool FFilling = false;  // the document refills the list: nothing is written back
  void Put(Integer Index, const String& S) override;
};

class THtDocument : public TElement {
  VM_CLASS(THtDocument, TElement, THtNodeMeta)
 public:
  // Raises "No canvas class provided to HTML document" when neither ACanvasClass
  // nor the process default is set. AThreaded: the document gets a font
  // collection of its own instead of the class's shared one.
  explicit THtDocument(THtCanvasClass ACanvasClass = nullptr, bool AThreaded = false);
  ~THtDocument() override;
  // Deleting a document takes it off the animation thread and the image loader
  // before any destructor runs, a subclass's included: both call into it
  // through virtual functions.
  static void* operator new(size_t Size) { return TElement::operator new(Size); }
  static void operator delete(void* P, size_t Size) noexcept { TElement::operator delete(P, Size); }
  static void operator delete(THtDocument* P, std::destroying_delete_t, size_t Size) noexcept;

  // ---- Fields, in the declared order -------------------------------------------
  Cardinal DesignerSelectionColor = 0;
  TNotifyEvent OnClick;
  TNotifyEvent OnRepaint;
  TAniNotifyEvent OnAnimationEnd;
  TElementNotifyEvent OnURLEnter, OnURLExit;
  TElementNotifyEvent OnElementEnter, OnElementExit;
  TNotifyEvent BeforePaint;
  TNotifyEvent OnSizeChanged;
  // Called now and then by a long parse, style pass or layout (every few hundred
  // items or elements), so that a host may handle its events while a large page
  // is built. It may raise to stop the work: the document is then only fit to be
  // freed.
  std::function<void()> OnBusy;
  void Busy() {
    if (OnBusy && (++FBusyTicks & 127) == 0) OnBusy();
  }
  uint32_t FBusyTicks = 0;
  TGetUrlEvent OnGetUrl;
  TGetImageObject OnGetImageObject;
  TGetImageEvent OnGetImage;
  std::unique_ptr<TFlow> FRootFlow;
  THtScriptAdapter* FScriptAdapter = nullptr;
  bool FOwnsScriptAdapter = false;
  TCSSMedia Media = cmScreen;
  THtDragEndEvent OnElementDragEnd;
  TElementNotifyEvent OnElementResizeEnd, AfterTableColumnMoved;
  bool ShowImages = true;
  std::unique_ptr<TStringList> FFormValues;
  // True when Word (of the element Sender) is spelt correctly.
  std::function<bool(TElement* Sender, const String& Word)> OnSpellCheck;
  TElementNotifyEvent OnElementDragMoved;
  bool TouchEnabled = false;
  THtCanvasClass CanvasClass = nullptr;
  THtSelectHandleStyle SelectHandleStyle = shPlatform;
  String Title;
  TObject* TagObject = nullptr;
  String HighlightText;
  TAfterControlCreated AfterControlCreated;
  bool EnableAnimations = true, EnableResize = true;
  bool HideSelection = false;
  TNewPageEvent OnNewPage;
  TPoint FCacheOffset;
  bool FCacheWholeDocument = false;
  bool EditorMode = false;
  String CurrentFile;
  TAfterImageLoadedEvent AfterImageLoaded, OnImageLoadedFailed;
  THtCreateControlEvent OnCreateControl;
  bool Transparent = false;
  bool ProportionalImageResize = false;
  TElementNotifyEvent OnElementDeleted;
  THtDocumentOptions Options;
  TElement* FHoverElement = nullptr;
  TElement* FPressedElement = nullptr;
  bool Active = true;
  bool Destroying = false;
  Single FFootNotesHeight = 0;
  bool SharedStyles = true;
  Integer DPI = 96;
  THtQuirksMode QuirksModeSelector = qmAuto;
  THtDocumentNotifyEvent BeforeEndScene;
  TElementNotifyEvent OnShowResizeHint;
  Integer PrintDPI = 96;
  TPageBreakElement* FSection = nullptr;
  TElementNotifyEvent BeforeElementDraw;
  std::vector<std::unique_ptr<TAbstractAnimation>> FAnimations;  // under FAnimationLock
  std::unique_ptr<TCriticalSection> FLock;
  Integer FIndexCounter = 0;
  std::unique_ptr<THtImages> FImages;
  THtGetParamEvent OnGetParam;
  std::vector<TElement*> FRunningElements;
  std::vector<TElement*> FFootNotes;
  TRelaxed<bool> Changed = false;  // also written by the animation and loader threads
  bool FProcessingEvents = false;
  std::vector<TElement*> FTransitionElements;
  bool FSelectionOutput = false;
  TCSSOrientation FPageOrientation = coDefault;
  Byte FSizingHandle = 0;
  std::unique_ptr<TCriticalSection> FAnimationLock;
  Single FFitScale = 1.0f;
  TPoint FPressOffset;
  std::vector<TElement*> FDragOverElements;
  bool FLoaded = false;
  TRelaxed<bool> NeedRecalc = true;
  bool FIndexesInvalid = false;
  std::unique_ptr<TStringList> ProcessingInstructins;
  TCSSWeightList FElementWeights, FBeforeWeights, FAfterWeights;
  std::vector<THtElementEvent> FElementEvents;
  bool FQuirksMode = true;
  bool FPagingFlag = false;
  TElementPosition FDragPosition = epStatic;
  TCSSOrientation Orientation = coDefault;
  Integer FUserWidth = 0, FUserHeight = 0;
  bool FInLayout = false;
  std::vector<TRectF> FSelectionRects;
  TRectF FViewPort;
  // The class names met in the tree, hashed as an element's class list hashes them
  // (RSHash), so its stored hashes serve the lookups.
  struct TClassNames : THtStringList {
    TClassNames() : THtStringList(31) { HashFunc = RSHash; }
  };
  TClassNames DocumentClasses;
  // Class lists whose names DocumentClasses took, held alive, by their address:
  // elements with an equal list (one shared record) add nothing, and the names
  // only grow.
  std::array<TSharedConst<TClassesArray>, 64> FKnownClassLists;
  Integer FPageCounter = 0;
  bool FFullRecalc = false;
  std::unique_ptr<THtBitmap> B;
  std::unique_ptr<THtCanvas> Surface;
  bool EnableSelection = false;
  std::shared_ptr<TCSSStyleSheet> Styles;
  TRelaxed<bool> NeedRepaint = false;
  TRelaxed<bool> SubscribedtoAnimation = false;
  TPoint DragPoint;
  TCursor Cursor = crDefault;
  TControl* Control = nullptr;
  std::unique_ptr<TDocSelection> Selection;
  bool DesignerGrid = false;
  Integer DocumentWidth = 0, DocumentHeight = 0;
  bool Painting = false, Calculating = false;
  TElement* DragElement = nullptr;
  TElement* SizingElement = nullptr;
  bool BackgroundImageLoading = false, LazyImageLoading = false;
  Single FDocOffsetX = 0, FDocOffsetY = 0;
  TRelaxed<bool> fCacheReady = false;
  Integer DragX = 0, DragY = 0;
  Single Opacity = 1.0f;
  bool DoubleBuffered = false;
  THtDocument* ParentDocument = nullptr;
  bool AdaptiveZoom = false;
  bool DependOnViewport = false;
  bool FVisible = true;  // the Visible property (the element's Visible() is virtual)
  Integer Page = 0, HPage = 0, ForcedPage = 0;
  Single PageWidthMM = 0, PageHeightMM = 0;
  std::unique_ptr<THtMouseEvent> Event;
  THtCanvasScene Scene;
  Integer ClientWidth = 0, ClientHeight = 0;
  Integer ScaledClientWidth = 0, ScaledClientHeight = 0;
  Integer DeviceWidth = 0;
  Cardinal DefaultBackgroundColor = 0x00FFFFFF;
  Cardinal DefaultTextColor = 0xFF000000;
  THAlign DefaultTextAlign = thStart;
  bool DefaultColorOnly = false;
  Single DefaultFontSize = 16.0f;
  String DefaultFontName = u"Times New Roman";
  bool SpellChecking = false;
  TElement* BodyElement = nullptr;
  bool ShowPageBreaks = false, FitInOnePage = false;
  TTouchMarkerTracking TouchMarkerTracking = tmNone;
  Single PageWidthPixels = 0, PageHeightPixels = 0;
  bool Paged = false, RepeatPage = false;
  TCursor DefaultCursor = crDefault;
  Cardinal HighlightTextColor = 0xFFFFEF80;
  TElement* ActiveTable = nullptr;
  THtmlEncoding Encoding = heUTF16;
  Integer Codepage = 0;
  std::array<Integer, 4> PageMargins{};  // top, right, bottom, left
  Integer PaintCount = 0;
  bool HighlightCurrentBlock = false, BlendedSelection = false;
  bool HasFixedAttachment = false;
  THtFontCollection* FontCollection = nullptr;
  // Handed from animation steps to the main thread, under FAnimationLock.
  std::vector<TElement*> FAnimatedStyles;
  std::vector<THtFinishedAnimation> FFinishedAnimations;
  std::atomic<Integer> FPendingStep{0};  // ms of steps that waited for the cascade
  TRelaxed<bool> FAnimatedImages = false;  // a shown picture is still playing
  TRelaxed<bool> FCacheResetPending = false;
  // Bumped when a layout, chain edit or restyle in this document drops its flows'
  // culling indexes, and when its svg outlines move what can be hit
  // (render/paintcull.cpp, hitcull.cpp); other documents keep theirs.
  std::atomic<uint64_t> FPaintBoundsStamp{0}, FHitBoundsStamp{0};
  // A counter was incremented in a style pass of this document: from then on its
  // passes are whole (counters are counted afresh in document order). Until
  // then the document's own footnote counter asks for no whole pass.
  bool FCountersInPlay = false;
  // The family each font-family declaration resolves to (TElementStyle::
  // FontFamily): every text run asks at layout, and each entry's test against
  // the installed fonts costs a lock and a lower-cased copy. An answer holds
  // the serial of the declaration it was read from and counts only while the
  // declaration at that address still has it (another may take a freed one's
  // place). Emptied at each style pass and for another canvas class, so fonts
  // installed meanwhile count from the next pass.
  struct TResolvedFamily {
    uint64_t Serial = 0;
    bool Default = false;  // the list names no family
    String Family;
    // The fonts asked lately in this family (TElementStyle::MeasureFont), by
    // size and style: an answer counts while the collection holds as many fonts
    // as when it was given.
    struct TFont {
      uint32_t Size = 0;
      uint64_t Style = 0;
      Integer Held = -1;
      THtFont* Font = nullptr;
    };
    std::array<TFont, 4> Fonts;
    uint8_t NextFont = 0;
  };
  // The answers by declaration; texts mostly ask the declaration asked last,
  // or the one before (a text font and a code font in turns), whose entries are
  // kept beside the map (emptied with it) to spare the look-up.
  struct TResolvedFamilies : std::unordered_map<const TCSSValue*, TResolvedFamily> {
    const TCSSValue* LastKey = nullptr;
    TResolvedFamily* Last = nullptr;
    const TCSSValue* PrevKey = nullptr;
    TResolvedFamily* Prev = nullptr;
    // Key's entry R is the one asked last.
    void Asked(const TCSSValue* Key, TResolvedFamily* R) {
      if (Key == LastKey) {
        Last = R;
        return;
      }
      PrevKey = LastKey;
      Prev = Last;
      LastKey = Key;
      Last = R;
    }
    void clear() {
      std::unordered_map<const TCSSValue*, TResolvedFamily>::clear();
      LastKey = PrevKey = nullptr;
      Last = Prev = nullptr;
    }
  };
  TResolvedFamilies FResolvedFamilies;
  THtCanvasClass FResolvedFamiliesFor = nullptr;

  // ---- Construction-time and property operations --------------------------------
  // Raises "Cannot change canvas class while loading images" while background
  // images are still loading.
  void SetCanvasClass(THtCanvasClass Value);
  // Made on first use from the global adapter class; nil when none is registered.
  THtScriptAdapter* GetScriptAdapter();
  THtScriptAdapter* ScriptAdapter() { return GetScriptAdapter(); }
  // Frees an adapter the document made; the new one is the caller's.
  void SetScriptAdapter(THtScriptAdapter* Value);
  void SetDPI(Integer Value) { DPI = Value; }
  void SetTransparent(bool Value) { Transparent = Value; }
  void SetChanged(bool Value) { Changed = Value; }
  void SetDesignerSelectionColor(Cardinal Value) {
    if (DesignerSelectionColor != Value) DesignerSelectionColor = Value;
  }
  Integer DocOffsetX() const;
  Integer DocOffsetY() const;
  // The text of the resource a URL names: OnGetUrl when assigned, else the global
  // services' resolver; empty when nothing is found.
  String GetURL(const String& Url, TElement* Element);
  // The document's page margins by side.
  Integer PageMarginTop() const { return PageMargins[0]; }
  Integer PageMarginRight() const { return PageMargins[1]; }
  Integer PageMarginBottom() const { return PageMargins[2]; }
  Integer PageMarginLeft() const { return PageMargins[3]; }

  // ---- Virtual operations the document adds, in slot order -----------------------
  // Builds the tree from HTML, once per document (a text moved in is not copied).
  virtual void Parse(String HTML, THtmlEncoding AEncoding = heDefault, Integer ACodePage = 0);
  // One animation step of Step ms (animation thread; docanimation.cpp).
  virtual void Animate(Integer Step);
  virtual void Repaint();
  virtual TElement* CreateElement(const String& ATag);
  virtual TElement* CreateTextNode(const String& AContent);

  // ---- Element class registry and presentational attributes ----------------------
  void ConvertAttributesToStyle();
  static String SupportedCSSProperties();

  // ---- Parsing and style sheets ------------------------------------------------------
  TElement* AddStyleElement(const String& StyleContent);
  TElement* AddScriptElement(const String& ScriptContent);
  IPtr<IHtNodeList> StyleSheets();
  void RecalcStyles();
  void SetQuirksModeSelector(THtQuirksMode Value);
  // The family a @font-face rule installed under another name, else Family.
  const String& ResolveFontName(const String& Family) const;

  // ---- Layout driving -----------------------------------------------------------------
  void CalcSize(const TRect& AViewPort);
  void CalcSize(Integer AWidth, Integer AHeight) { CalcSize(TRect{0, 0, AWidth, AHeight}); }
  void RecalcLayout();
  void Recalc();
  void RecalcIndexes();
  void Refresh();
  void ResetCache();

  // ---- Painting (docpaint.cpp) ----------------------------------------------------------
  using TElement::Draw;
  // Paints for a host: the scene's target, viewport and clip in target pixels,
  // the document's scroll offsets. A paint asked for during a paint only sets
  // NeedRepaint.
  void Draw(TObject* Canvas, const TRect& AViewPort, const TRect& AClipRect, Single ADocOffsetX, Single ADocOffsetY,
            NativeUInt AWindowHandle);
  // The viewport DrawRect, clipped to its part right and below the origin.
  void Draw(TObject* Canvas, const TRect& DrawRect);
  // Paints the tree onto another surface inside a scene the caller has begun.
  void RawPaint(THtCanvas* ASurface, const THtCanvasScene& AScene);
  bool NeedFullRepaint() const;
  // Stored lower-cased; the cached drawing is dropped.
  void SetHighlightText(const String& Value);
  void DrawBlendedSelection();
  void DrawResizeHint();
  // The text of the size hint of an element being resized.
  static String ResizeHintText(TElement* E);

  // ---- Images (docimages.cpp) ------------------------------------------------------
  // False while a background load of one of the document's images is pending.
  bool AllImagesLoaded();
  void ResetImageCache();
  // Every element forgets its picture, then the cache frees them.
  void ClearSharedImages();
  // A file's bytes (a BMP rewritten as 24 bits); empty on any failure.
  static TBytes ImageFiletoBytes(const String& FileName);
  // The file's bytes as one character each; empty on any failure.
  static String ImageFiletoString(const String& FileName);
  TBytes ImageListItemtoBytes(TObject* ImageList, Integer Index);

  // ---- Operations elements call ------------------------------------------------
  // The next number of the document-order counter.
  Int64 GenIndex() { return ++FIndexCounter; }
  virtual void ElementDestroyed(TElement* E);
  // Painting only queues an element's words; they are offered to OnSpellCheck
  // once the element walk is over, since a handler may change the tree.
  void QueueSpellCheck(TElement* E);
  // Offers the queued words; answers whether a mark changed.
  bool RunSpellChecks();
  std::vector<TElement*> FSpellQueue;
  std::unordered_set<const TElement*> FSpellQueued;
  TElement* FSpellElement = nullptr;  // whose words are being offered; nulled when it is freed
  bool FSpellRepaint = false;
  // The document owns Item from now on.
  virtual void AddAnimation(TAbstractAnimation* Item);
  // Every animation of E but AExcept goes; its transitions stop running.
  virtual void DeleteElementAnimations(TElement* E, TAbstractAnimation* AExcept = nullptr);
  void SubscribetoAnimation();
  void RemoveAnimation(TAbstractAnimation* Item);
  void DeleteAllAnimations();
  Integer AnimationCount();
  // Records A's end for the main thread (under the animation lock).
  void AnimationFinished(TAbstractAnimation* A);
  // Main thread: what steps left for it (restyle marks, end events, the cache).
  void ApplyAnimationEffects();
  virtual void AddElementEvent(TElement* Element, const String& AEvent, TShiftState Shift);
  // Listed once; a footnote (running as well) is not a page heading or footer.
  virtual void AddRunningElement(TElement* Element);
  // Listed once; its height is taken off the current page's room the first time.
  virtual void AddFootNote(TElement* Element);
  virtual void AddSelectionRect(const TRectF& R) { FSelectionRects.push_back(R); }
  // The picture a URL names, from the cache or fetched (docimages.cpp); nil when it
  // cannot be had, which the cache remembers.
  virtual THtImage* GetImage(const String& URL, TElement* Element, bool ByReference);
  virtual Single PageBottom();

  // ---- Paged layout (docpages.cpp) -------------------------------------------------
  // Starts a paging pass; a page width of 0 leaves the size to the style sheet.
  void BeginPaging(Single APageWidthMM, Single APageHeightMM, bool AFitInOnePage, Integer ATopOffset);
  // Lays out and paints the next page; True when another page is needed.
  bool NextPage(Integer TopOffset);
  void EndPaging();
  // One whole pass: BeginPaging, NextPage until done, EndPaging.
  void GeneratePagesForPrint(Single APageWidthMM, Single APageHeightMM, bool AFitInOnePage, Integer ATopOffset);
  // Page size, orientation and fit flag from the @page rule or a size text, and
  // the margins running boxes take.
  void GetPageBounds(TCSSOrientation CustomOrientation, const String& CustomPageSize, Single DefaultMarginMM);
  // Page size and orientation from a doc-section's size text (whole millimetres).
  void SetSectionPageSize(const String& Size);
  // The margins of the next page.
  void CalcPageMargins();
  Single LastPageHeight();
  // Prints the pages through the surface canvas, paging first when not yet paged.
  void Print(TObject* PrintDialog);
  // Preview HTML of PrintDoc's recorded pages: HPages + VPages of 2, 3, 4 or 5
  // put one, two, four or six pages on a sheet; ColumnView one scrolling strip.
  String GeneratePrintPreviewTemplate(THtDocument* PrintDoc, Integer Zoom, Integer HPages, Integer VPages,
                                      bool ColumnView);
  static String PrintPreviewPageStrip(THtDocument* PrintDoc);
  // PDF of an HTML text (and a style text) paged on the default canvas's print
  // class, through the exporter registered for "PDF".
  static TBytes HTMLtoPDF(const String& AHTML, const String& AStyles);
  static void HTMLtoPDFFile(const String& AHTML, const String& FileName);
  // The recorded text drawing of a page whose rectangle holds the point (page
  // coordinates); nil when none or the surface does not record.
  THtMetaTextRec* GetMetaTextRecAt(Integer APage, Integer X, Integer Y);
  TTextElement* GetPrintedTextAt(Integer /*APage*/, Integer /*X*/, Integer /*Y*/) { return nullptr; }
  // After the document's sheet changed (rules removed or replaced): every computed
  // style forgets the declarations it held, which may be gone, and the whole tree
  // is computed again, pseudo-element rules looked up anew.
  void StyleSheetChanged();
  Single ScrollWidth() const { return Single(ClientWidth); }

  // ---- HTML written back, saving and loading (render/docsave.cpp) ---------------
  // GetOuterHTML indented, without the restyle.
  String FormattedHTML(Integer Spaces = 2);
  // The writers leave Encoding and Codepage as they found them, also when they
  // raise; files are created or overwritten. A page whose tag is not html and
  // that holds no html element is written inside "<html>" and "</html>".
  // ACodePage 0: the system's ANSI code page; characters it lacks become "?".
  void SaveToFileANSI(const String& FileName, Cardinal ACodePage);
  // ASCII: every other character as a decimal reference.
  void SaveToFileANSIEncoded(const String& FileName);
  // As the file, at the stream's position and never wrapped.
  void SaveToStreamANSIEncoded(TStream* AStream);
  void SaveToFileUTF8(const String& FileName);
  void SavetoFileUnicode(const String& FileName);
  // heANSI: the system's ANSI code page, whatever Codepage holds.
  void SavetoFile(const String& FileName, THtmlEncoding AEncoding);
  // With the mark of UTF-8 or UTF-16; heANSI in Codepage (the system's ANSI
  // code page when 0) without a mark.
  void SavetoStream(TStream* AStream, THtmlEncoding AEncoding);
  // The page, its linked sheets and (through OnGetImage) its pictures, these in
  // the folder FileName + ".files" that links and sources now name.
  void SavetoLocalFile(const String& FileName, THtmlEncoding AEncoding);
  // The characters that would name another folder or cut a URL become "_".
  static String MakeSafeFileName(const String& Name);
  // A mark selects UTF-8 or UTF-16; without one, well-formed UTF-8 is read as
  // such and anything else in the system's ANSI code page. Line breaks become
  // CR LF, the last line's included.
  void LoadfromFile(const String& FileName);
  // From the stream's position: a mark overrides AEncoding (heUTF16: UTF-16 LE;
  // heANSI: ACodePage, else the system's; otherwise UTF-8, or the ANSI code page
  // for heDefault when the bytes are not UTF-8).
  void LoadfromStream(TStream* AStream, THtmlEncoding AEncoding, Integer ACodePage);
  // Every loaded picture of an img element into its source as a data URL.
  void EmbedAllImages();

  // ---- Form values (render/formvalues.cpp) ---------------------------------------
  // One "name=value" line per named form field with a value; the same list every
  // call, refilled. Replacing a line writes the fields of that name.
  TStringList* GetFormValues();
  TStringList* FormValues() { return GetFormValues(); }
  // Sets the fields named in Value's lines; an empty value leaves the field.
  void SetFormValues(TStringList* Value);
  // False when a form field is styled :invalid.
  bool FormValid();

  // ---- Element events (render/events.cpp) ------------------------------------------
  // Runs the events queued so far (not those queued meanwhile): inline handler,
  // first listener, OnClick. Appends from another thread wait on FEventsLock.
  void ProcessElementEvents();
  void ClearElementsEvents();
  // Queues "click", and "dblclick" after a double click.
  void DoOnClick(TElement* Sender, TShiftState Shift);
  void DoElementEnter(TElement* Sender);
  void DoElementExit(TElement* Sender);
  std::mutex FEventsLock;

  // ---- Pointer input (render/docinput.cpp) -----------------------------------------
  TPointF ViewporttoDocument(const TPointF& P);
  // The element of the line block under a viewport point (of ATag and AStyleClass
  // when given), or nil.
  TElement* GetElementAt(Integer X, Integer Y, const String& ATag = String(), const String& AStyleClass = String());
  // Press (Down) or release at a viewport point.
  void OnMouseDown(Integer X, Integer Y, bool Down, TShiftState Shift);
  void OnMouseMove(Integer X, Integer Y, TShiftState State);
  void OnMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos);
  void DragMove(Integer X, Integer Y, TShiftState State);
  // Where a pointer selection's start or end falls (selection.cpp): the text
  // position in Target's line block at the document point, else the nearest
  // element and position. False when there is no element.
  bool SelectionPointAt(TElement* Target, Integer X, Integer Y, TElement*& E, Integer& Pos);
  // The selected characters of every text element after the selection's ends
  // changed.
  void UpdateSelectionRanges();

  // ---- Queries (render/queries.cpp) ---------------------------------------------------
  TElement* GetElementbyId(const String& AID);
  void GetElementsbyID(const String& ID, THtNodeList* List);
  void GetElementsbyAttr(const String& AttrName, const String& AttrValue, THtNodeList* List);
  // Every element under a viewport point, topmost layer first, each once.
  IPtr<IHtNodeList> ElementsFromPoint(Single x, Single y);
  using TElement::GetLineBlockAt;
  // The line block under a document point (nil when none).
  void GetLineBlockAt(Single X, Single Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res);
  // The element and caret position nearest to a document point (selection.cpp);
  // E nil when there is none.
  void GetNearestElement(Integer x, Integer y, TElement*& E, Integer& CharPos);
  // The AIndex-th tagged element in document order (0: the document); nil past
  // the last.
  TElement* ElementbyAbsoluteTagIndex(Integer AIndex);
  // The head element, made when there is none.
  TElement* GetHead();
  TElement* Head() { return GetHead(); }
  // The element holding an absolute character position (the sum of the
  // AbsolutePositionDelta of the elements before); SelectRight takes the next
  // line element for a position at an element's end. Nil for -1.
  TElement* GetElementbyAbsolutePosition(Integer Value, bool SelectRight);
  // The text block holding an absolute position; CharPos becomes the character
  // index in its element.
  THtLineBlock* GetLineBlockbyAbsoluteCharPosition(Integer& CharPos);
  // The words of the whole document, across flows; a word crosses inline edges
  // but never ends on one.
  bool GetFirstWord(THtWord& W) override;
  bool GetNextWord(THtWord& W, bool LettersOnly);
  // Replaces the word's text through the selection; W becomes the word now at
  // its place (false when there is none).
  bool ReplaceWord(THtWord& W, const String& NewText);

  // ---- The document as an element ------------------------------------------------
  bool CalcStyle(TCSSStyleSheet* AStyles) override;
  void ResetStyle() override;
  void ParseStyles(const String& StyleText) override;
  void ParseAttributes(THtmlParser* HP) override { TElement::ParseAttributes(HP); }
  const TRectF* GetViewport() override { return &FViewPort; }
  const Single* GetPageWidth() override { return &PageWidthPixels; }
  const Single* GetPageHeight() override { return &PageHeightPixels; }
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  bool IgnoreTagCase() override { return FQuirksMode; }
  Single GetRealTop() override { return 0; }
  // The document is its own container; its font size follows.
  void FindContainer() override;
  Integer GetScrollLeft() override { return -DocOffsetX(); }
  Integer GetScrollTop() override { return -DocOffsetY(); }
  void SetScrollLeft(Integer Value) override;
  void SetScrollTop(Integer Value) override;
  void SetInnerHTML(const String& s) override;
  void SetOuterHTML(const String& s) override;
  // The document's markup: restyled first when changed, wrapped in its own tag
  // when it holds several children but no html element, with the declarations
  // before it and the charset of Encoding in a content-type meta (docsave.cpp).
  String GetOuterHTML() override;
  // The selection as text (line breaks between blocks, a blank between table
  // cells) and as HTML (the body's tag around what the selection covers); both
  // empty without a selection (selectionexport.cpp).
  String GetSelectedText();
  String GetSelectedHTML();
  // The first text element from StartElement on (Down) or back that holds
  // Text; TextPos is where to start in StartElement (1-based) on entry and the
  // match's start on exit. Searching up finds the last match ending at or
  // before TextPos. A match never spans elements; an empty Text never matches
  // (docsearch.cpp).
  TElement* FindText(const String& Text, Integer& TextPos, TElement* StartElement, bool Down, bool CaseSensitive);
  // HTML list of every hit of every word of s, with context; an "h2" before
  // hits heads them. AllWords has no effect.
  String CreateSearchResult(const String& s, bool AllWords);
  // HTML list of the headings h1 to h5.
  String CreateTableofContents();
  // The tree builder's parse of a whole text: the document's Parse.
  void Parse(const String& HTML, bool /*AIgnoreMetaEncoding*/) override { Parse(HTML, heDefault, 0); }

 private:
  void DoPaint();
  // Off the animation thread and the image loader.
  void LeaveThreads();
  // The colour a double buffer starts with: transparent, the style's background,
  // DefaultBackgroundColor, else opaque white.
  Cardinal PaintBackgroundColor();
  void ClearSurfaceBackground(THtCanvas* G);
  void DrawSelectionHandles();
  void PaintRunningElements();
  void PaintRunningElement(TElement* E);
  void PaintFootNotes();
  void SetCompletelyDrawnAll(bool On);
  // Reads a size text into the page size and orientation; true when "fit" is left.
  bool ReadPageSize(String Rest, bool WholeMM);
  // Top and bottom margins raised to hold the running heading and footer.
  void RaiseRunningMargins(bool BeforePass);
  // Keeps a content area on the page whatever the margins ask for.
  void LimitPageMargins();
  bool FFootNoteRuleAdded = false;
  // Set while BeginPaging lays the document out: the page box it settled (the
  // caller's size over the style sheet's) is not read again from the sheet.
  bool FSettingUpPages = false;
  // Brings the parsed tree into the html/body shape.
  void NormalizeStructure();
  void LoadCustomFonts();
};

// Walks E's subtree without recursion, pre-order (E first).
template <class F>
void ForEachElement(TElement* E, F f) {
  std::vector<TElement*> stack{E};
  while (!stack.empty()) {
    TElement* n = stack.back();
    stack.pop_back();
    f(n);
    for (Integer i = n->GetCount() - 1; i >= 0; --i)
      if (THtNode* c = n->GetNode(i); c->Is<TElement>()) stack.push_back(static_cast<TElement*>(c));
  }
}

// Grows the document's content size, and that of every box that clips, by the
// boxes they hold that reach beyond the flow (positioned, offset, transformed or
// overflowing boxes); run once the layout has placed everything.
void UpdateContentExtents(THtDocument& D);
