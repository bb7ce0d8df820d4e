// The text escaper of the HTML writers.
#pragma once

#include "rtl/types.h"

// Text content with the characters that must not appear raw in HTML replaced by
// references: U+0000..U+0008 as "&#d;", "&", "<", ">" and U+00A0 by name, a
// surrogate pair as "&#x" and six hexadecimal digits, and any unit outside the
// ranges kept as characters by its reference name when it has one. Extra is the
// number of units the escaping adds (it sizes the result; a wrong count costs
// only a reallocation), or -1 to have it counted. Text that needs no
// escaping comes back as it is.
String EncodeHTMLText(const String& Text, Integer Extra = -1);
