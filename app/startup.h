// Start-up of every library the program uses, in layer order, and shut-down in
// reverse order. Both are idempotent.
#pragma once

void InitializeGlyphwick();
void FinalizeGlyphwick();
