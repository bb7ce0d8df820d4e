// Which converter reads a file: its content first, its extension second. The
// format qualifier's keys are refined here with what it leaves open (zip
// packages by their content types, books by their media type, pictures by their
// signatures), and a file whose content contradicts its extension gets an error
// that names both.
#pragma once

#include "convert/officedocument.h"
#include "rtl/streams.h"

// The format key the content of a stream says, or empty: the qualifier's keys,
// "PNG", "JPEG" or "GIF" for pictures (which no document converter reads). The
// position is kept; never raises.
String SniffDocumentFormat(TStream* AStream);

// What a format key names in messages: "Word document", "PNG picture", ...; the
// key itself when unknown.
String DocumentKindName(const String& AKey);

// The key of the converter for the file. Raises EHtOfficeException
// "%s is a folder", "%s: not a %s (it is a %s)" when the content is a picture
// and the extension names a document, "%s: a %s, not a document" for a picture
// without one, "%s: no converter for the format \"%s\"" and "%s: unknown format"
// when neither content nor extension tells; EFOpenError when it cannot be opened.
String DocumentFormatOfFile(const String& AFileName);
