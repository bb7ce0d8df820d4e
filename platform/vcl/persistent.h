// The persistent-class registry (classes found by name) and components read
// from object text: "object Name: TClass", property assignments, nested
// objects, "end". Properties are set through the reflection registry
// (rtti/rtti.h), so a class makes its published properties readable by a
// VM_RTTI block.
#pragma once

#include "vcl/classes.h"

VM_EXCEPTION(EClassNotFound, EFilerError)

// Makes AClass known by its name (letter case ignored); again is harmless.
void RegisterClass(const TClass* AClass);
// The registered class of that name; nil when none.
const TClass* GetClass(StringView ClassName);
// Registers the window controls of this library (panels, edits, images ...).
void RegisterControlClasses();

// Reads one component from object text. With Instance the outer object's
// properties go to it (its class must be the one named, or derive from it);
// without, a new component of the named class is made, owned by Owner. Nested
// objects become components owned by the outer one, children of the object
// they sit in when that is a window control. Properties the class does not
// publish are skipped, and so are values of kinds no property takes (item
// lists, binary data). Raises EReadError for text that is not object text, a
// value that does not fit its property, or nesting deeper than 64, and
// EClassNotFound for an unregistered class; a component made here is freed
// again then.
TComponent* ReadComponentFromText(StringView Text, TComponent* Instance, TComponent* Owner);
