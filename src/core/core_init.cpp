#include "core/core_init.h"

#include "core/charrefs.h"
#include "core/htzip.h"
#include "rtl/heapreuse.h"

void core_RegisterResources();

void InitializeCore() {
  KeepFreedMemoryMapped();
  core_RegisterResources();
  if (!THtZIP::Implementation()) THtZIP::RegisterImplementation(IPtr<IHtZipImplementation>(new TDefZipImplementation));
  // The character-reference dictionaries are built on first use; building them
  // here keeps that work out of the first parse.
  HtEntityDictionary();
  HtEntityReverseDictionary();
}

void FinalizeCore() { THtZIP::RegisterImplementation(nullptr); }
