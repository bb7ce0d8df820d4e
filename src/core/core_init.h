// Start-up and shut-down of the core library. Both are idempotent.
#pragma once

// Registers the library's resources and the default compression implementation,
// and builds the character-reference dictionaries.
void InitializeCore();
// Releases what InitializeCore set up.
void FinalizeCore();
