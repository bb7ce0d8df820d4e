// Hostile EMF+ records through the SVG converter. The first input byte holds the
// flags of fuzzmetafile.h; the rest are EMF+ records, put into one comment of an
// EMF built here (header, comment, end record), so that every input reaches the
// EMF+ handlers and their object table.
#include <vector>

#include "fuzzmetafile.h"
#include "gdi/emfrecords.h"

namespace {

void EmfPlusPut32(std::vector<uint8_t>& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 24)) return 0;
  const uint8_t flags = data[0];
  ++data, --size;
  std::vector<uint8_t> emf(EMR_HEADER_SIZE, 0);
  emf[0] = EMR_HEADER;
  emf[4] = EMR_HEADER_SIZE;
  emf[EMR_HEADER_BOUNDS + 8] = 200;  // bounds 0, 0, 200, 150
  emf[EMR_HEADER_BOUNDS + 12] = 150;
  emf[EMR_HEADER_HANDLES] = 16;
  const uint32_t padded = uint32_t((size + 3) & ~size_t(3));
  EmfPlusPut32(emf, EMR_COMMENT);
  EmfPlusPut32(emf, 16 + padded);
  EmfPlusPut32(emf, 4 + uint32_t(size));
  EmfPlusPut32(emf, EMR_COMMENT_EMFPLUS);
  emf.insert(emf.end(), data, data + size);
  emf.resize(emf.size() + (padded - size), 0);
  for (uint32_t v : {EMR_EOF, 20u, 0u, 16u, 20u}) EmfPlusPut32(emf, v);
  const uint32_t total = uint32_t(emf.size());
  for (int i = 0; i < 4; ++i) emf[EMR_HEADER_BYTES + i] = uint8_t(total >> (8 * i));
  FuzzMetafile(flags, emf.data(), emf.size());
  return 0;
}
