// Format detection: the format key of a document from its first bytes and, for
// compound files and zip packages, the names and content types inside them. The
// one finder of the engine: the converter registry, the readers of attachments
// and the probes all ask it.
#pragma once

#include "draw/docconverter.h"
#include "rtl/intf.h"

class THtFormatQualifier : public TInterfacedObject, public IHtDocumentFormatQualifier {
  VM_CLASS(THtFormatQualifier, TInterfacedObject)
 public:
  // "DOC", "XLS", "PPT", "MSG", "RTF", "XLSX", "XLSB", "PPTX", "DOCX", "EPUB",
  // "SXC", "PDF", "HTML", "TXT", "EML", the picture keys "PNG", "JPEG" and "GIF"
  // (no document converter reads them), or empty. Works on any length of input;
  // never raises; the position is kept.
  String GetStreamFormat(TStream* ADocument) override;
  // The key of the converter for the file (DocumentFormatOfFile), or its
  // extension when that cannot tell (an unreadable file, a picture: the
  // converter then reports the fault). Never raises.
  String GetFileFormat(const String& AFileName) override;
};
