// Start-up of the word-processing readers: the DOCX tag table, then the "DOCX"
// converter. Counted like the other readers' start-up: only the first call works
// and only the matching last shut-down frees.
#pragma once

void InitializeWordReaders();
void FinalizeWordReaders();
