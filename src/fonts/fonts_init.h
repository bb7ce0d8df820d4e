// Start-up and shut-down of the font engine. Both are idempotent.
#pragma once

// Loads the built-in tables (glyph names, encodings, scripts, joining types) and
// registers the font service with the canvas class (the drawing layer's shut-down
// releases it).
void InitializeFonts();
// Frees what InitializeFonts built.
void FinalizeFonts();
