// Engine strings as UTF-8, so that expectations read as plain literals.
#pragma once

#include <string>

#include "rtl/sysutils.h"

inline std::string U(const String& s) { return StringToUTF8(s); }
