// The shared run of the PDF page fuzz targets: a file rendered as styled HTML
// under small decoding bounds, errors of the engine caught.
#pragma once

#include <functional>
#include <string>

#include "pdf/pdfdocument.h"

inline void FuzzRenderPDF(const std::string& AFile, const std::function<void(TPDFDocument&)>& ASetUp = {},
                          const std::function<void(TPDFDocument&)>& AAfter = {}) {
  TPDFDocument doc;
  doc.MaxStreamBytes = 1 << 20;
  doc.MaxDocumentBytes = 8 << 20;
  if (ASetUp) ASetUp(doc);
  try {
    doc.LoadFromBytes(TBytes(AFile.begin(), AFile.end()));
    (void)doc.GetStyledHTML();
    if (AAfter) AAfter(doc);
  } catch (const Exception&) {
  }
}
