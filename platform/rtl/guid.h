// GUIDs: random version-4 values and their text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal).
#pragma once

#include "rtl/types.h"

struct TGUID {
  Cardinal D1 = 0;
  Word D2 = 0;
  Word D3 = 0;
  Byte D4[8] = {};
  friend bool operator==(const TGUID&, const TGUID&) = default;
};

// Fills g with a new random GUID; returns 0 (success) like the platform call.
Integer CreateGUID(TGUID& g);
TGUID NewGUID();
String GUIDToString(const TGUID& g);
// Raises EConvertError "'%s' is not a valid GUID value" when s is not in the text form.
TGUID StringToGUID(StringView s);
bool TryStringToGUID(StringView s, TGUID& g);
inline bool IsEqualGUID(const TGUID& a, const TGUID& b) { return a == b; }
