// Start-up and shut-down of the script library.
#pragma once

// Builds the keyword buckets. Idempotent.
void InitializeScript();
void FinalizeScript();
