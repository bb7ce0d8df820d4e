// The decoded bytes of a page's content streams, handed out piece by piece so
// that the interpreter never holds the whole content: a Flate stream inflates
// as it is read, and nothing of it is kept once read.
#pragma once

#include <zlib.h>

#include <vector>

#include "rtl/sysutils.h"

class TPDFDocument;
class TPDFObject;
class TPDFStreamObject;

class TPDFContentReader {
 public:
  // AContents: the page's Contents entry (a stream, or an array of streams,
  // each read after a space); anything else reads as nothing.
  TPDFContentReader(TPDFDocument* ADocument, TPDFObject* AContents);
  ~TPDFContentReader();
  TPDFContentReader(const TPDFContentReader&) = delete;
  TPDFContentReader& operator=(const TPDFContentReader&) = delete;

  // Appends at least one and at most AMax bytes to ABuffer; false when the
  // content is at its end.
  bool Read(TBytes& ABuffer, size_t AMax);
  bool AtEnd() const { return FAtEnd; }
  // A stream passed the document's bound on a stream's decoded bytes: what came
  // before the bound was read, the rest of that stream was not.
  bool Cut = false;

 private:
  TPDFDocument* FDocument;
  std::vector<TPDFStreamObject*> FStreams;
  bool FArray = false;
  size_t FNext = 0;
  bool FAtEnd = false;
  // The stream being read: decoded data handed out from FPlainPos, or raw Flate
  // data being inflated.
  const TBytes* FPlain = nullptr;
  size_t FPlainPos = 0;
  bool FInflating = false;
  z_stream FZ{};
  size_t FInflated = 0;
  bool FSpace = false;  // a space is due before the next stream's bytes

  // Starts the next stream; false when none is left.
  bool OpenNext();
  void EndInflate();
};
