// Start-up and shut-down of the drawing layer. Calls are counted: only the first
// InitializeDraw sets up and only the FinalizeDraw that balances it tears down, so
// nested users are harmless.
#pragma once

class TCriticalSection;

// Creates the installed-font lock.
void InitializeDraw();
// In this order: frees the paged-exporter registry, the hyphenation languages and
// the document-converter registry, releases the font service and the image
// converter, and frees the installed-font lock.
void FinalizeDraw();

// The lock around the installed-font lookup of the canvas classes; nil outside
// InitializeDraw .. FinalizeDraw.
TCriticalSection* InstalledFontLock();
