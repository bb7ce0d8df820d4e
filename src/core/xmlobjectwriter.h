// Objects and records written as XML through reflection (THtXMLNode::AddObject,
// AddRecord, and ObjecttoXML for scripts).
#pragma once

#include "core/xmlnode.h"

// Writes O into Node (a new empty node when nil, owned by the caller) under the
// node's tag; returns the node.
THtXMLNode* ObjecttoXML(TObject* O, bool ClassProp = false, THtXMLNode* Node = nullptr, bool UpperCaseName = true);
