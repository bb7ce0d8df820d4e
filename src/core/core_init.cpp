#include "core/core_init.h"

#include "core/htzip.h"

void InitializeCore() {
  if (!THtZIP::Implementation()) THtZIP::RegisterImplementation(IPtr<IHtZipImplementation>(new TDefZipImplementation));
}

void FinalizeCore() { THtZIP::RegisterImplementation(nullptr); }
