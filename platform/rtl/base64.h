// Base64 (standard alphabet, "=" padding) as the run-time's encoder writes it:
// lines of 76 characters separated by CR LF, no break after the last line.
#pragma once

#include "rtl/types.h"

String EncodeBase64(const void* data, size_t size);
String EncodeBase64(const TBytes& bytes);
// Bytes of a byte string (one byte per char).
String EncodeBase64(std::string_view bytes);
// Decodes Base64 text. Line breaks, blanks and any other character outside the
// alphabet are skipped; decoding stops at the first "=". A final group of one
// character carries no whole byte and is dropped.
TBytes DecodeBase64(StringView text);
TBytes DecodeBase64(std::string_view text);
