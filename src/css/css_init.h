// Start-up and shut-down of the CSS engine. Both are idempotent.
#pragma once

// Builds the property table and the built-in style sheets (after the core
// library's start-up).
void InitializeCSS();
// Frees what InitializeCSS built.
void FinalizeCSS();
