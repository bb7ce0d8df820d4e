// Start-up and shut-down of the script library.
#pragma once

// Builds the keyword buckets and registers the debugger visualizers. Idempotent.
void InitializeScript();
void FinalizeScript();
