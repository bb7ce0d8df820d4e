// Start-up and shut-down of the image codecs. Both are idempotent.
#pragma once

// Registers the image converter with the drawing layer's registry; it is the last
// registration of start-up.
void InitializeImages();
// Nothing to undo: the registry keeps the converter until the drawing layer's
// shut-down releases it.
void FinalizeImages();
