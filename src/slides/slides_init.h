// Start-up of the presentation readers: the "PPTX" converter. Counted: only the
// first call registers and only the matching last shut-down unregisters.
#pragma once

void InitializeSlideReaders();
void FinalizeSlideReaders();
