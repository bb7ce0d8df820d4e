// The bytes of a literal, for readers that take PDF text as bytes.
#pragma once

#include <string>

#include "rtl/types.h"

inline TBytes B(const std::string& s) { return TBytes(s.begin(), s.end()); }
