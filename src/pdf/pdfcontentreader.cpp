#include "pdf/pdfcontentreader.h"

#include <algorithm>
#include <cstring>

#include "pdf/pdfdocument.h"
#include "pdf/pdfobjects.h"

namespace {

// A stream that inflates as it is read: Flate alone, no predictor, not
// encrypted, not decoded yet. Anything else is decoded whole, as elsewhere.
bool Streamable(TPDFDocument* ADocument, TPDFStreamObject* S) {
  if (S->Decoded || S->Data.empty() || !S->Dict || (ADocument && ADocument->Encryption)) return false;
  if (S->Dict->Has(u"DecodeParms")) return false;
  TPDFObject* f = S->Dict->GetObject(u"Filter");
  if (f && f->Is<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(f);
    f = a->Count() == 1 ? a->GetItem(0) : nullptr;
  }
  return f && f->IsExactly<TPDFNameObject>() && f->AsString() == u"FlateDecode";
}

}  // namespace

TPDFContentReader::TPDFContentReader(TPDFDocument* ADocument, TPDFObject* AContents) : FDocument(ADocument) {
  if (AContents && AContents->Is<TPDFStreamObject>()) {
    FStreams.push_back(static_cast<TPDFStreamObject*>(AContents));
  } else if (AContents && AContents->Is<TPDFArray>()) {
    FArray = true;
    auto* a = static_cast<TPDFArray*>(AContents);
    for (Integer i = 0; i < a->Count(); ++i)
      if (TPDFObject* o = a->GetItem(i); o && o->Is<TPDFStreamObject>())
        FStreams.push_back(static_cast<TPDFStreamObject*>(o));
  }
  FAtEnd = FStreams.empty();
}

TPDFContentReader::~TPDFContentReader() { EndInflate(); }

void TPDFContentReader::EndInflate() {
  if (FInflating) inflateEnd(&FZ);
  FInflating = false;
}

bool TPDFContentReader::OpenNext() {
  EndInflate();
  FPlain = nullptr;
  if (FNext >= FStreams.size()) {
    FAtEnd = true;
    return false;
  }
  TPDFStreamObject* s = FStreams[FNext++];
  FSpace = FArray;
  if (Streamable(FDocument, s)) {
    FZ = z_stream{};
    FZ.next_in = s->Data.data();
    FZ.avail_in = uInt(std::min<size_t>(s->Data.size(), 0x7FFFFFFF));
    if (inflateInit(&FZ) == Z_OK) {
      FInflating = true;
      FInflated = 0;
      return true;
    }
  }
  FPlain = &s->GetData();
  FPlainPos = 0;
  return true;
}

bool TPDFContentReader::Read(TBytes& ABuffer, size_t AMax) {
  const size_t start = ABuffer.size();
  const size_t bound = FDocument ? FDocument->MaxStreamBytes : size_t(256) << 20;
  // Inflated pieces grow from a small one: a glyph procedure of a few bytes
  // must not clear a window of megabytes (pages of hundreds of Type 3 glyphs).
  size_t step = size_t(16) << 10;
  while (ABuffer.size() - start < AMax && !FAtEnd) {
    if (!FInflating && !FPlain) {
      if (!OpenNext()) break;
      continue;
    }
    const size_t room = AMax - (ABuffer.size() - start);
    if (FPlain) {
      const size_t n = std::min(room, FPlain->size() - FPlainPos);
      if (n > 0 && FSpace) {
        ABuffer.push_back(' ');
        FSpace = false;
        continue;
      }
      ABuffer.insert(ABuffer.end(), FPlain->begin() + std::ptrdiff_t(FPlainPos),
                     FPlain->begin() + std::ptrdiff_t(FPlainPos + n));
      FPlainPos += n;
      if (FPlainPos >= FPlain->size()) FPlain = nullptr;
      continue;
    }
    // Inflating: the output goes straight into the buffer.
    const size_t at = ABuffer.size();
    const size_t want = std::min({room, bound - std::min(bound, FInflated), step});
    step = std::min(step * 2, size_t(1) << 20);
    if (want == 0) {
      Cut = true;
      EndInflate();
      continue;
    }
    ABuffer.resize(at + want + (FSpace ? 1 : 0));
    size_t base = at;
    if (FSpace) ABuffer[base++] = ' ';
    FZ.next_out = ABuffer.data() + base;
    FZ.avail_out = uInt(std::min<size_t>(want, 0x7FFFFFFF));
    const int rc = inflate(&FZ, Z_NO_FLUSH);
    const size_t made = std::min<size_t>(want, 0x7FFFFFFF) - FZ.avail_out;
    ABuffer.resize(base + made);
    if (made > 0) FSpace = false;
    if (made == 0 && FSpace) ABuffer.resize(at);
    FInflated += made;
    // The end of the data, damage or a truncated stream end this stream; what
    // inflated before stays.
    if (rc != Z_OK || (made == 0 && FZ.avail_in == 0)) EndInflate();
  }
  return ABuffer.size() > start;
}
