// THtDocument: the document root as the element core sees it (its fields, the
// document-order counter and the operations elements call into it), with the
// selection, script adapter and event objects the core reaches through it. The
// document engine builds loading, layout driving, painting and the rest on this.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "core/elementclasses.h"
#include "css/stylesheet.h"
#include "render/element.h"
#include "rtl/variant.h"

class THtCanvas;
class THtCanvasScene;
class THtImage;

// The selection of a document. The element core reads it while the selection is
// exported as HTML; the selection code keeps the ends and answers the tests.
class TDocSelection : public TObject {
  VM_CLASS(TDocSelection, TObject)
 public:
  bool CellMode = false;
  bool SingleTable = false;
  TElement* RealStartElement = nullptr;
  TElement* RealEndElement = nullptr;
  Integer RealEndPos = 0;
  TElement* SelectedTable = nullptr;
  // True when the ends are missing or meet at one position of one element.
  virtual bool Empty() const { return !RealStartElement || !RealEndElement; }
  virtual bool PartiallyInSelection(TElement* /*E*/) { return false; }
  virtual bool FullSelected(TElement* /*E*/) { return false; }
  // Ends the selection (its start or end element is going away).
  virtual void Clear() { RealStartElement = RealEndElement = nullptr; }
};

// The document's event object of the event being handled.
class THtMouseEvent : public TObject {
  VM_CLASS(THtMouseEvent, TObject)
 public:
  bool Stopped = false;
  void StopPropagation() { Stopped = true; }
};

// Runs event attributes and script functions for elements. This base runs
// nothing; the script engine registers the class that does.
class THtScriptAdapter : public TObject {
  VM_CLASS(THtScriptAdapter, TObject)
 public:
  explicit THtScriptAdapter(THtDocument* ADocument = nullptr) : Document(ADocument) {}
  THtDocument* Document;
  // A script block's text with its type attribute, collected while parsing.
  virtual void AddScript(const String& /*AScript*/, const String& /*AScriptType*/) {}
  // After parsing: the collected scripts compiled.
  virtual void Compile() {}
  virtual void Clear() {}
  // After the document's first layout.
  virtual void OnLoad(THtDocument* /*ADocument*/) {}
  // An object scripts see under a name.
  virtual void RegisterObject(const String& /*Name*/, TObject* /*Value*/) {}
  virtual void Run(TElement* /*Element*/, const String& /*Event*/, const String& /*Script*/) {}
  // Runs AFunction with this bound to AThis; objects in Params travel as handles.
  virtual void RunFunction(Variant& Result, TObject* /*AThis*/, TObject* /*AFunction*/,
                           const std::vector<Variant>& /*Params*/) {
    Result = Variant();
  }
};
using THtScriptAdapterFactory = THtScriptAdapter* (*)(THtDocument*);
// The adapter class of the global services (nil: documents have no adapter).
THtScriptAdapterFactory& ScriptAdapterClass();

// One queued element event.
struct THtElementEventRec {
  TElement* Element = nullptr;
  String Event;
  TShiftState Shift;
};

// An element whose keyframe animation the document drives.
struct THtAnimatedElement {
  TElement* Element = nullptr;
  bool ChangeStyle = true;
  bool NeedRecalc = true;
};

// The process-wide cache of own style sheets built from a style attribute alone,
// keyed by the attribute's text; it owns its sheets.
class TSelfStyles {
 public:
  static std::shared_ptr<TCSSStyleSheet> FindSS(const String& Key);
  // The sheet to use for Key: the one cached already, else ASheet, now cached.
  static std::shared_ptr<TCSSStyleSheet> AddSS(const String& Key, std::shared_ptr<TCSSStyleSheet> ASheet);
  static Integer Count();
  static void Clear();
};

// The tag registry the elements' GetElementClass asks (made on first use; every
// tag gives TElement until the element classes register theirs).
TElementClasses& ElementClassRegistry();

class THtDocument : public TElement {
  VM_CLASS(THtDocument, TElement, THtNodeMeta)
 public:
  THtDocument();
  ~THtDocument() override;

  // ---- Fields the element core reads ------------------------------------------
  THtCanvas* Surface = nullptr;
  const TClass* CanvasClass = nullptr;
  bool Active = true;  // style changes are tracked
  bool NeedRecalc = false;
  bool NeedRepaint = false;
  bool Changed = false;
  std::shared_ptr<TCSSStyleSheet> Styles;
  TCSSMedia Media = cmScreen;
  Single ClientWidth = 0;
  Integer DeviceWidth = 0;
  Single ScaledClientWidth = 0, ScaledClientHeight = 0;
  TObject* Control = nullptr;  // hosts native controls; nil without a window
  bool Paged = false;
  Integer Page = 0;
  Integer ForcedPage = -1;
  Single PageWidthPixels = 0, PageHeightPixels = 0;
  Integer PageMarginTop = 0, PageMarginRight = 0, PageMarginBottom = 0, PageMarginLeft = 0;
  Single Opacity = 1.0f;
  bool DoubleBuffered = false;
  TElement* BodyElement = nullptr;
  THtCanvasScene* Scene = nullptr;
  TRectF Viewport;
  Single FDocOffsetX = 0, FDocOffsetY = 0;
  TElement* DragElement = nullptr;
  TElement* SizingElement = nullptr;
  TElement* ActiveTable = nullptr;
  TElement* HoverElement = nullptr;
  TElement* PressedElement = nullptr;
  Single DragX = 0, DragY = 0;
  std::unique_ptr<TDocSelection> Selection;
  std::unique_ptr<THtMouseEvent> Event;
  bool SharedStyles = true;
  THtStringList DocumentClasses;
  String DefaultFontName = u"Arial";
  THAlign DefaultTextAlign = thStart;
  Cardinal DefaultTextColor = 0xFF000000;
  bool DefaultColorOnly = false;
  Cardinal DesignerSelectionColor = 0x400000FF;
  bool HighlightCurrentBlock = false;
  bool EnableResize = false;
  bool ProportionalImageResize = true;
  Integer DesignerGrid = 0;
  bool ShowPageBreaks = false;
  bool ShowImages = true;
  bool HideSelection = false;
  bool BlendedSelection = false;
  String HighlightText;
  bool SpellChecking = false;
  std::function<void(TObject*)> BeforeElementDraw;
  std::function<void(TObject*, TElement*)> OnElementDeleted;
  Integer DraggedHandle = 0;  // resize handle being dragged: 0 none, 1..8
  bool HasFixedAttachment = false;
  TCSSOrientation NextPageOrientation = coDefault;
  TCSSOrientation Orientation = coDefault;
  bool QuirksMode = false;

  // ---- Internal state ----------------------------------------------------------
  Single ZoomFactor = 1.0f;
  Integer FUserWidth = 0, FUserHeight = 0;
  TCSSWeightList FWeightList, FBeforeList, FAfterList;
  std::vector<TElement*> TransitionElements;
  bool InFullPass = false;        // a whole-document style or layout pass runs
  bool FullRecalcRequested = false;
  bool IndexesStale = false;
  bool ExportingSelection = false;
  Single FootnotesHeight = 0;
  std::vector<TElement*> RunningElements;
  std::vector<THtAnimatedElement> Animations;
  std::vector<THtElementEventRec> ElementEvents;

  // ---- Operations elements call ------------------------------------------------
  // The next number of the document-order counter.
  Int64 GenIndex() { return ++FIndexCounter; }
  void SetChanged(bool Value) { Changed = Value; }
  virtual void ElementDestroyed(TElement* E);
  virtual void AddAnimation(const THtAnimatedElement& A);
  virtual void DeleteElementAnimations(TElement* E);
  virtual void AddElementEvent(TElement* Element, const String& AEvent, TShiftState Shift);
  virtual void AddRunningElement(TElement* Element) { RunningElements.push_back(Element); }
  virtual void AddSelectionRect(const TRectF& /*R*/) {}
  virtual THtImage* GetImage(const String& /*URL*/, TElement* /*Element*/, bool /*ByReference*/) { return nullptr; }
  THtScriptAdapter* GetScriptAdapter();
  // Renumbers when the keys are stale, marks the whole tree stale and restyles.
  virtual void RecalcStyles();
  // Tests the media of the sheet, then styles the whole tree.
  virtual bool CalcDocumentStyle();
  virtual Single PageBottom();
  // After the document's sheet changed (rules removed or replaced): every computed
  // style forgets the declarations it held, which may be gone, and the whole tree
  // is computed again, pseudo-element rules looked up anew.
  void StyleSheetChanged();
  // The body of the parsed page (html > body), nil when there is none.
  TElement* FindBodyElement();
  Single ScrollWidth() const { return ClientWidth; }

  // ---- The document as an element ------------------------------------------------
  const TRectF* GetViewport() override { return &Viewport; }
  const Single* GetPageWidth() override { return &PageWidthPixels; }
  const Single* GetPageHeight() override { return &PageHeightPixels; }
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  bool IgnoreTagCase() override { return QuirksMode; }
  // The document root is its own container.
  void FindContainer() override { Container = this; }

 private:
  Int64 FIndexCounter = 0;
  std::unique_ptr<THtScriptAdapter> FScriptAdapter;
};
