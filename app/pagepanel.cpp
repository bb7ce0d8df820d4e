/*
 * Turns a markup list and a style list into a document, and passes clicks and drops on its
 * elements to the handlers. A list change replaces the whole document, so Dispatch holds rebuilds
 * back while a handler runs, keeping the elements in use alive.
 */
#include "app/pagepanel.h"

#include "render/scriptadapter.h"

VM_IMPLEMENT_CLASS(TPagePanel)

TPagePanel::TPagePanel(TComponent* AOwner) : TCustomPanel(AOwner) {
  SetBevelOuter(bvNone);
  FHTML.OnChange = [this](TObject* S) { ListChanged(S); };
  FStyles.OnChange = [this](TObject* S) { ListChanged(S); };
}

TPagePanel::~TPagePanel() {
  // The document's elements may call back into the panel while they go.
  FHTML.OnChange = nullptr;
  FStyles.OnChange = nullptr;
  FDocument.reset();
}

void TPagePanel::Loaded() {
  TCustomPanel::Loaded();
  Rebuild();
}

void TPagePanel::ListChanged(TObject*) {
  // Changes made while loading need no pending flag, since Loaded builds once from the final
  // lists.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  if (FInDocEvent) {
    FRebuildPending = true;
    return;
  }
  Rebuild();
}

void TPagePanel::Rebuild() {
  FRebuildPending = false;
  // From here until the new document is stored, Document() returns null, even while the page's
  // script compiles and OnLoad runs.
  FDocument.reset();
  auto D = std::make_unique<THtDocument>();
  D->Control = this;
  const String CSS = FStyles.Text();
  if (!CSS.empty()) D->ParseStyles(CSS);
  D->Parse(FHTML.Text());
  // Script blocks went to the adapter while parsing; the first layout would
  // compile them and run the main program.
  if (THtScriptAdapter* SA = D->GetScriptAdapter()) {
    SA->Compile();
    SA->OnLoad(D.get());
  }
  FDocument = std::move(D);
  Invalidate();
}

template <class Fn>
void TPagePanel::Dispatch(Fn&& F) {
  // Nested dispatches leave the flag and the rebuild to the outermost one; three list changes in
  // one handler cost one rebuild.
  const bool Outer = !FInDocEvent;
  FInDocEvent = true;
  try {
    F();
  } catch (...) {
    if (Outer) FInDocEvent = false;
    if (Outer && FRebuildPending) Rebuild();
    throw;
  }
  if (!Outer) return;
  FInDocEvent = false;
  if (FRebuildPending) Rebuild();
}

void TPagePanel::ClickElement(TElement* E) {
  if (!E || !FDocument) return;
  THtDocument* D = FDocument.get();
  Dispatch([&] {
    for (THtNode* N = E; N; N = N->Parent()) {
      if (!N->Is<TElement>()) continue;
      if (OnElementClick) OnElementClick(this, static_cast<TElement*>(N));
      // Must come before the loop's step, which would read the parent from a freed node.
      if (FDocument.get() != D) break;
    }
  });
}

void TPagePanel::DropElement(TElement* E, Integer DX, Integer DY) {
  if (!E || !FDocument) return;
  Dispatch([&] {
    FDocument->DragX = DX;
    FDocument->DragY = DY;
    if (OnElementDragEnd) OnElementDragEnd(this, E, TPoint{DX, DY});
    if (FDocument) FDocument->DragX = FDocument->DragY = 0;
  });
}
