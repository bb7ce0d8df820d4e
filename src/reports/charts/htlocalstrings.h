// Translations of the fixed words of the report engine's user interface (the
// chart menu) into the running system's language. The table is filled by hosts;
// without one every word comes back unchanged.
#pragma once

#include "core/xmlnode.h"

// The element of translations stored under the number Key; nil when none.
THtXMLNode* GetLanguageNode(Integer Key);
// The translation of Text under the system's ANSI code page number: the "value"
// of the first child whose "name" is Text in lower case; else Text.
String GetLocalizedText(const String& Text);
// Stores an element of translations under Key (the table owns it; an element
// stored before under the same key is freed).
void SetLanguageNode(Integer Key, THtXMLNode* Node);
// Frees the table and its elements.
void FreeLanguageTable();
