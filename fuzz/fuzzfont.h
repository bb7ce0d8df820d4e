// The font targets' rule: a damaged font raises the font error and nothing else;
// any other exception, a crash, a read outside the data or a hang is a fault.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "fonts/otfbytes.h"
#include "rtl/sysutils.h"

template <class F>
void OnlyFontErrors(F&& Step) {
  try {
    Step();
  } catch (const EHtFontException&) {
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", ToUTF8(e.ClassName()).c_str(), e.what());
    std::abort();
  }
}
