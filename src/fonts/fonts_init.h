// Start-up and shut-down of the font engine. Both are idempotent.
#pragma once

// Loads the built-in tables (glyph names, encodings, scripts, joining types).
void InitializeFonts();
// Frees what InitializeFonts built.
void FinalizeFonts();
