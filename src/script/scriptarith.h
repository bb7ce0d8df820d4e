// The script engine's 32-bit integer arithmetic: results wrap as the machine's
// 32-bit registers do, computed in 64 bits so nothing overflows in C++.
#pragma once

#include "rtl/types.h"

inline Integer WrapInt(Int64 v) { return Integer(uint32_t(uint64_t(v))); }
inline Integer WrapAdd(Integer a, Integer b) { return WrapInt(Int64(a) + Int64(b)); }
inline Integer WrapSub(Integer a, Integer b) { return WrapInt(Int64(a) - Int64(b)); }
inline Integer WrapMul(Integer a, Integer b) { return WrapInt(Int64(a) * Int64(b)); }
