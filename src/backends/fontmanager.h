// The raw file of an installed font family, for writers that embed fonts.
#pragma once

#include "core/fontstyles.h"
#include "rtl/object.h"

class THtFontManager : public TObject {
  VM_CLASS(THtFontManager, TObject)
 public:
  // The data of the face the system's font mapper picks for the family, bold
  // (weight 700) and italic as FontStyle asks (other styles are not looked at):
  // a substitute's file for a family that is not installed, the whole file for a
  // face inside a collection. Empty, never an exception, when nothing can be read.
  static TBytes GetFont(const String& FontFamily, THtFontStyles FontStyle);
};
