// A page area of the main window: the HTML and Styles texts and the document
// made from them. It stands where the HTML panel control goes once that control
// exists: the document is parsed with its style sheet and its script compiled
// (so the toolbar's script reaches the form), but it is not laid out and the
// area does not draw it. Clicks and drops on its elements are reported through
// ClickElement and DropElement, as the panel reports them after a document event.
#pragma once

#include <memory>

#include "render/document.h"
#include "rtl/stringlist.h"
#include "vcl/extctrls.h"

enum THtScrollBarVisibility : uint8_t { hsbAuto, hsbAlways, hsbNever };

using TElementDragEndEvent = std::function<void(TObject* Sender, TElement* Element, TPoint Point)>;

class TPagePanel : public TCustomPanel {
  VM_CLASS(TPagePanel, TCustomPanel)
 public:
  explicit TPagePanel(TComponent* AOwner = nullptr);
  ~TPagePanel() override;

  // Changing either list rebuilds the document (after loading ends; while an
  // element event is being dispatched, once the dispatch is over).
  TStringList* HTML() { return &FHTML; }
  TStringList* Styles() { return &FStyles; }
  THtDocument* Document() const { return FDocument.get(); }

  THtScrollBarVisibility VerticalScrollBar() const { return FVerticalScrollBar; }
  void SetVerticalScrollBar(THtScrollBarVisibility V) { FVerticalScrollBar = V; }
  bool TouchScroll() const { return FTouchScroll; }
  void SetTouchScroll(bool V) { FTouchScroll = V; }
  TColor HighlightTextColor() const { return FHighlightTextColor; }
  void SetHighlightTextColor(TColor V) { FHighlightTextColor = V; }

  TElementNotifyEvent OnElementClick;
  TElementDragEndEvent OnElementDragEnd;

  // A click on E: OnElementClick for E, then for each ancestor up to the
  // document. A rebuild asked for meanwhile waits until the walk ends, and the
  // walk stops when the document is gone.
  void ClickElement(TElement* E);
  // E dropped after a drag of (DX, DY) document pixels: the document holds the
  // offset while OnElementDragEnd runs.
  void DropElement(TElement* E, Integer DX, Integer DY);

  void Loaded() override;

 private:
  void ListChanged(TObject* Sender);
  void Rebuild();
  template <class Fn>
  void Dispatch(Fn&& F);
  TStringList FHTML, FStyles;
  std::unique_ptr<THtDocument> FDocument;
  THtScrollBarVisibility FVerticalScrollBar = hsbAuto;
  bool FTouchScroll = true;
  TColor FHighlightTextColor = clHighlightText;
  bool FInDocEvent = false, FRebuildPending = false;
};
