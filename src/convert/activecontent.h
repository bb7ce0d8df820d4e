// What converted HTML may carry over from a document: link targets that run no
// script, and document HTML (book chapters, rich text) without what runs or
// embeds code. Converted documents are shown in the engine's panel and in
// browsers, so a document's links and markup must not become script there.
#pragma once

#include "rtl/types.h"

class THtNode;

// Whether Target may stand as the href of a link written from a document: an
// address without a scheme (relative, or "#" and an anchor in the document),
// or one in http, https, mailto or ftp; with AllowFile also file and a drive
// letter. Any other scheme (javascript, vbscript, data, unknown ones) is not a
// link: the caller writes the link's text alone. The scheme is read as browsers
// read it, so blanks and controls around the address and tabs and line breaks
// inside it hide nothing. Target is the value as a browser decodes it (no
// character references left).
bool IsSafeLinkTarget(StringView Target, bool AllowFile = false);

// Whether Value is an address in a scheme that runs script (javascript or
// vbscript), read as above: such a value has no place in any attribute.
bool IsScriptURL(StringView Value);

// The elements that run or embed code or submit input: script, iframe, frame,
// frameset, object, embed, applet, form; and base and meta, which redirect the
// page or its links. Tag letters in either case.
bool IsActiveElement(StringView Tag);

// Takes out of the tree under Root (Root itself stays): active elements with
// their content, animations of link targets, event-handler attributes (on...),
// link targets (href, xlink:href) that IsSafeLinkTarget refuses, and every
// attribute whose value is a script address, and comments and directives that
// browsers end early. CDATA sections become text. Structure, text, pictures and
// styles stay; KeepStyles off takes style elements out too.
void DisarmHTML(THtNode* Root, bool KeepStyles = true);

// CSS text that is to stand inside a style element: "</" becomes "<\/" (the same
// to CSS), so the text cannot end the element and go on as markup.
String StyleElementText(const String& CSS);
