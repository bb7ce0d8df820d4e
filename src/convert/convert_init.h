// Start-up of the converters of this folder: EPUB, RTF, HTML, text, CSV,
// Markdown, mail messages, FictionBooks and PICT pictures join the drawing
// layer's registry, with the format qualifier that finds a file's format from
// its content. Counted: only the first call works and only the matching last
// shut-down frees what start-up made.
#pragma once

void InitializeConverters();
void FinalizeConverters();
