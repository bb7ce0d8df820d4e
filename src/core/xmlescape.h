// The escapers of the XML writers and of the script engine's string literals.
#pragma once

#include "rtl/types.h"

// Text content for XML: units 0 to 8 as "&#d;", "&", "<" and ">" by name, U+00A0 as
// "&#160;", a surrogate pair as "&#x" with six hexadecimal digits; an unpaired
// surrogate as the reference of U+FFFD. Everything else (quotes, tab, LF, CR)
// stays. Extra is the number of units escaping adds, or -1 to have it counted.
String EncodeXMLText(const String& Text, Integer Extra = -1);
// The number of units EncodeXMLText adds; 0 when the text can be written as it is.
Integer XMLEscapeLength(StringView Text);
// "\" as "\\", then "'", the double quote and tab as "\'", "\"" and "\t".
String EscapeBackslash(StringView Text);
