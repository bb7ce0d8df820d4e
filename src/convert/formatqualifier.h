// Format detection: the format key of a document from its first 512 bytes and, for
// compound files and zip packages, the names inside them.
#pragma once

#include "draw/docconverter.h"
#include "rtl/intf.h"

class THtFormatQualifier : public TInterfacedObject, public IHtDocumentFormatQualifier {
  VM_CLASS(THtFormatQualifier, TInterfacedObject)
 public:
  // "DOC", "XLS", "PPT", "MSG", "RTF", "XLSX", "PPTX", "DOCX", "EPUB", "SXC", "PDF",
  // "HTML", "TXT", "EML" or empty. Never raises; the position is kept.
  String GetStreamFormat(TStream* ADocument) override;
};
