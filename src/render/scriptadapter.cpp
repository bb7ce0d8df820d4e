/*
 * Resolves an event attribute's text to a published method of the component that owns the
 * document's control, and calls it through RTTI with the element's handle as the only argument.
 */
#include "render/scriptadapter.h"

#include "render/document.h"
#include "rtti/rtti.h"
#include "vcl/controls.h"

VM_IMPLEMENT_CLASS(THtScriptAdapter)

void THtScriptAdapter::Run(TElement* Element, const String& Event, const String& Script) {
  THtDocument* D = Element ? Element->Document() : nullptr;
  // The prefix matches in any letter case; "form." alone passes and looks up an empty name.
  if (!D || !D->Control || Script.size() < 5 || !SameText(StringView(Script).substr(0, 5), u"form.")) return;
  TComponent* form = D->Control->Owner();
  if (!form) return;
  // A name followed by arguments names no published method, so nothing runs.
  if (TRttiMethod* m = FindPublishedMethod(form, Script.substr(5)))
    InvokeWithVariants(form, m, {Variant::FromInt(ObjectToHandle(Element), varObject)});
}
