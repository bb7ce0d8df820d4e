// Start-up and shut-down of the core library. Both are idempotent.
#pragma once

// Registers the default compression implementation.
void InitializeCore();
// Releases what InitializeCore set up.
void FinalizeCore();
