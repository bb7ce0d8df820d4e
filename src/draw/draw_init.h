// Start-up and shut-down of the drawing layer. Calls are counted: only the first
// InitializeDraw sets up and only the FinalizeDraw that balances it tears down, so
// nested users are harmless.
#pragma once

void InitializeDraw();
// Frees the layer's registries: the hyphenation languages.
void FinalizeDraw();
