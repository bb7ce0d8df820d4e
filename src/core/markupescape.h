// Escaping of attribute values for markup writers.
#pragma once

#include "rtl/types.h"

// The number of units that escaping adds to s (the same for both forms).
Integer AttrEscapeExtraLength(StringView s);

// Attribute-value escaping: units 0..9 become "&#d;", LF "&#xA;", a double quote
// "&quot;", "&" "&amp;", "<" "&lt;", ">" "&gt;", U+00A0 "&nbsp;" (HTML) or "&#160;"
// (XML); every other unit is copied. ExtraLength is the number of units the
// escaping adds (it sizes the result; a wrong one costs only a reallocation), or
// -1 to have it computed.
String EncodeHTMLAttr(const String& S, Integer ExtraLength = -1);
String EncodeXMLAttr(const String& S, Integer ExtraLength = -1);
