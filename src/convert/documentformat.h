// Which converter reads a file: its content first, its extension second. The
// content is what the format qualifier finds; a file whose content contradicts
// its extension gets an error that names both. The registry's conversions
// (FiletoHTML, FiletoText) take the same decision through the qualifier.
#pragma once

#include "convert/officedocument.h"
#include "rtl/streams.h"

// The format key the content of a stream says, or empty: the format
// qualifier's answer, without a registry. The position is kept; never raises.
String SniffDocumentFormat(TStream* AStream);

// What a format key names in messages: "Word document", "PNG picture", ...; the
// key itself when unknown.
String DocumentKindName(const String& AKey);

// The key of the converter for the file. Raises EHtOfficeException
// "%s is a folder", "%s is empty", "%s: not a %s (it is a %s)" when the content
// is a picture and the extension names a document, "%s: a %s, not a document"
// for a picture without one, "%s: no converter for the format \"%s\"" and "%s: unknown format"
// when neither content nor extension tells; EFOpenError when it cannot be opened.
String DocumentFormatOfFile(const String& AFileName);
// The same decision for a stream that a file name goes with (an attachment):
// the content from the stream's position, the extension from the name; the
// messages name AFileName. The position is kept.
String DocumentFormatOfStream(TStream* AStream, const String& AFileName);
