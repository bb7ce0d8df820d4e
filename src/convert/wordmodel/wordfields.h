// Word field instructions as the DOCX, DOC and RTF readers find them.
#pragma once

#include "rtl/sysutils.h"

// A HYPERLINK field's arguments: the address, the \l bookmark inside it and the \o
// tip. The other switches (\t frame, \m, \n, \h) are no part of the target.
struct TWordLinkField {
  String Address, Bookmark, Tip;
  // The address and "#" + the bookmark; the bookmark alone points into the document.
  String Target() const;
};

// The arguments of a HYPERLINK instruction (leading spaces allowed); false for other
// fields.
bool WordParseLinkField(StringView AInstruction, TWordLinkField& ALink);
