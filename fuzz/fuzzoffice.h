// The office switches of the document-reader fuzz targets, from their flag byte.
#pragma once

#include <cstdint>

#include "convert/officedocument.h"

// Bit 0: text only, bit 1: pictures off, bit 2: pictures as links.
inline void SetOfficeFuzzFlags(THtOfficeDocument& ADoc, uint8_t AFlags) {
  ADoc.TextOnly = AFlags & 1;
  ADoc.ImagesEnabled = !(AFlags & 2);
  ADoc.EmbedImages = !(AFlags & 4);
  ADoc.ImageURLPrefix = u"img?";
}
