// The built-in style sheets (default element styles and the quirks-mode rules),
// the registry of CSS extensions, and the named page sizes.
#pragma once

#include <memory>
#include <vector>

#include "css/stylesheet.h"

// Built by InitializeCSS; read-only afterwards. Shared so that the document
// sheets they are assigned into keep them alive.
const std::shared_ptr<TCSSStyleSheet>& DefaultStyleSheet();
const std::shared_ptr<TCSSStyleSheet>& QuirksStyleSheet();
// The texts they are parsed from.
extern const char16_t* const DefaultStyleSheetText;
extern const char16_t* const QuirksStyleSheetText;

void BuildBuiltinStyleSheets();
void FreeBuiltinStyleSheets();

// Style text a component registers under CSS class names; added to the sheet of
// every document whose elements use one of the names.
class TCSSExtension : public TObject {
  VM_CLASS(TCSSExtension, TObject)
 public:
  std::vector<String> KeyClasses;
  std::shared_ptr<TCSSStyleSheet> CSS;

  static void RegisterExtension(const std::vector<String>& AKeyClasses, const String& ACSS);
  // Assigns into AStyleSheet, once each, the extensions one of whose class names
  // is in AClassList.
  static void AddExtensions(const THtStringList& AClassList, TCSSStyleSheet& AStyleSheet);
  // Frees the registry.
  static void FreeExtensions();
};

// Two texts (an alias of the style indexer).
class TStringRec2 : public TObject {
  VM_CLASS(TStringRec2, TObject)
 public:
  TStringRec2(const String& A, const String& B) : S1(A), S2(B) {}
  String S1, S2;
};

struct TPageSize {
  const char16_t* Name;
  Integer Width, Height;  // millimetres
};
extern const TPageSize PageSizes[13];
