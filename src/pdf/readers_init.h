// Start-up and shut-down of the document-reader component: the PDF engine and the
// converters of the converter folder (convert/convert_init.h). Each runs once per
// process: a counter shared by the two makes a second start-up, or a shut-down
// without a start-up, do nothing.
#pragma once

class TCriticalSection;

void InitializeDocumentReaders();
void FinalizeDocumentReaders();
// The component's lock; nil outside start-up and shut-down.
TCriticalSection* DocumentReadersLock();
// A procedure the next shut-down runs first, before anything else is freed (the
// process-wide objects of readers in higher layers); last added runs first.
void AddDocumentReadersShutdown(void (*Proc)());
