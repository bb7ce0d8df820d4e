// Start-up of the spreadsheet readers: the "XLSX" and "SXC" converters. Counted like the
// other readers' start-up: only the first call works and only the matching last
// shut-down unregisters.
#pragma once

void InitializeSheetReaders();
void FinalizeSheetReaders();
