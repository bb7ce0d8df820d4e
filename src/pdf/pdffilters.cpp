/*
 * Turns encoded stream bytes back into plain ones, and undoes the row prediction that may lie
 * beneath the compression. Each decoder keeps its working state in locals, so calls do not affect
 * one another and need no order among themselves. The two text decoders stop at the first byte
 * they do not know and return what they have, while the run-length, LZW and predictor decoders
 * report failure by returning false. Data that merely ends early is not a failure: what was
 * decoded up to there is kept.
 */
#include "pdf/pdffilters.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

VM_IMPLEMENT_CLASS(TLZWDecoder)
VM_IMPLEMENT_CLASS(TPDFPredictor)

TBytes ASCII85Decode(const TBytes& ASource) {
  TBytes out;
  // Five characters make four bytes, and the extra four leave room for a short last group. A "z"
  // yields more than this estimate, so the vector may still grow.
  out.reserve(ASource.size() / 5 * 4 + 4);
  static const Cardinal kPow[5] = {85u * 85 * 85 * 85, 85u * 85 * 85, 85u * 85, 85u, 1u};
  Cardinal value = 0;
  int pos = 0;
  for (Byte c : ASource) {
    if (c == '\n' || c == '\r') continue;
    if (c >= '!' && c <= 'u') {
      value += Cardinal(c - 33) * kPow[pos];  // wraps like the 32-bit original
      if (++pos == 5) {
        out.push_back(Byte(value >> 24));
        out.push_back(Byte(value >> 16));
        out.push_back(Byte(value >> 8));
        out.push_back(Byte(value));
        value = 0;
        pos = 0;
      }
    } else if (c == 'z') {
      out.insert(out.end(), 4, 0);
    } else {
      break;
    }
  }
  // A last group of n characters yields n - 1 bytes. Its missing low digits are made up for by
  // adding one unit of the last digit present, or the cut would round the last byte down. "5l" has
  // the digits 20 and 75, which give 1090071875 with a top byte of 64; adding 85^3 makes it 65,
  // the "A" that was encoded.
  if (pos > 0) {
    value += kPow[pos - 1];
    for (int i = 0; i < pos - 1; ++i) out.push_back(Byte(value >> (24 - 8 * i)));
  }
  return out;
}

TBytes ASCIIHexDecode(const TBytes& ASource) {
  TBytes out;
  out.reserve(ASource.size() / 2 + 1);
  // The first digit of a pair, or -1 while none is waiting.
  int high = -1;
  for (Byte c : ASource) {
    const int v = PDFHexValue(c);
    if (v < 0) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0) continue;
      break;  // ">" or a damaged byte ends the data
    }
    if (high < 0) {
      high = v;
    } else {
      out.push_back(Byte(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) out.push_back(Byte(high << 4));
  return out;
}

bool RunLengthDecode(const TBytes& ASource, TBytes& ADest, size_t AMaxLength) {
  const size_t limit = AMaxLength ? AMaxLength : SIZE_MAX;
  const size_t n = ASource.size();
  for (size_t i = 0; i < n;) {
    const Byte len = ASource[i++];
    if (len == 128) break;
    if (len < 128) {
      // len + 1 bytes copied; a short last run keeps what is there.
      const size_t count = std::min<size_t>(size_t(len) + 1, n - i);
      // Comparing with the room left avoids a sum that could overflow. Bytes already in ADest on
      // entry count towards the limit.
      if (count > limit - ADest.size()) return false;
      ADest.insert(ADest.end(), ASource.begin() + NativeInt(i), ASource.begin() + NativeInt(i + count));
      i += count;
    } else {
      // A repeat count whose byte is missing ends the data without an error.
      if (i >= n) break;
      // 255 repeats the next byte 2 times, 129 repeats it 128 times.
      const size_t count = 257 - size_t(len);
      if (count > limit - ADest.size()) return false;
      ADest.insert(ADest.end(), count, ASource[i++]);
    }
  }
  return true;
}

bool TLZWDecoder::Decode(const TBytes& ASource, TBytes& ADest, size_t AMaxLength) {
  // The table stops at 4,096 codes: 12 bits can name no more.
  constexpr int kMaxCodes = 4096;
  // Each code is stored as the code of its string without the last byte, plus that byte. The first
  // byte and the length are kept as well, so that a string's room is known before it is written
  // and its head needs no walk down the chain.
  std::vector<Word> prefix(kMaxCodes);
  std::vector<Byte> suffix(kMaxCodes), first(kMaxCodes);
  std::vector<Word> length(kMaxCodes);
  for (int i = 0; i < 256; ++i) {
    suffix[i] = first[i] = Byte(i);
    length[i] = 1;
  }
  // 256 and 257 are the reset and end codes, so new strings start at 258. The width grows one code
  // early: to 10 bits once next reaches 511, to 11 at 1023 and to 12 at 2047.
  int width = 9, threshold = 511, next = 258, prev = -1;
  size_t bitPos = 0, bits = ASource.size() * 8;
  ADest.clear();
  for (;;) {
    // Fewer bits than one code end the data normally, with or without an end code.
    if (bitPos + size_t(width) > bits) return true;
    int code = 0;
    for (int i = 0; i < width; ++i, ++bitPos)
      code = (code << 1) | ((ASource[bitPos >> 3] >> (7 - (bitPos & 7))) & 1);
    if (code == 257) return true;
    // The table itself needs no clearing: entries from 258 up cannot be reached until next has
    // passed them again, and by then they are rewritten.
    if (code == 256) {
      width = 9;
      threshold = 511;
      next = 258;
      prev = -1;
      continue;
    }
    // Without a previous string only a literal makes sense; this also keeps the branch for code ==
    // next from indexing the tables with -1.
    if (prev < 0 && code >= 258) return false;
    if (code > next || (code == next && next >= kMaxCodes)) return false;
    Byte head;
    size_t start = ADest.size();
    if (code < next) {
      size_t n = length[code];
      if (AMaxLength && start + n > AMaxLength) return false;
      ADest.resize(start + n);
      int c = code;
      // The chain runs from the last byte to the first, so the string is written backwards.
      for (size_t i = n; i-- > 0;) {
        ADest[start + i] = suffix[c];
        c = prefix[c];
      }
      head = first[code];
    } else {
      // The code being defined: the previous string and its first byte.
      size_t n = size_t(length[prev]) + 1;
      if (AMaxLength && start + n > AMaxLength) return false;
      ADest.resize(start + n);
      // If the previous string was "ab", the new one is "aba".
      int c = prev;
      for (size_t i = n - 1; i-- > 0;) {
        ADest[start + i] = suffix[c];
        c = prefix[c];
      }
      head = first[prev];
      ADest[start + n - 1] = head;
    }
    // The new entry is the previous string plus the first byte of this one. The first code after a
    // reset has no predecessor and defines nothing, and a full table goes on decoding with the
    // codes it has.
    if (prev >= 0 && next < kMaxCodes) {
      prefix[next] = Word(prev);
      suffix[next] = head;
      first[next] = first[prev];
      length[next] = Word(length[prev] + 1);
      ++next;
      if (next >= threshold && width < 12) {
        ++width;
        threshold = threshold * 2 + 1;
      }
    }
    prev = code;
  }
}

bool TPDFPredictor::Decode(const TBytes& ASource, Integer APredictor, Integer AColors, Integer AColumns,
                           Integer ABitsPerComponent, TBytes& AResult) {
  if (AColors < 1 || AColors > 32 || AColumns < 1 || ABitsPerComponent < 1) return false;
  // ceil(Colors x Columns x BitsPerComponent / 8) without overflow.
  Int64 rowLen = (Int64(AColors) * AColumns * ABitsPerComponent + 7) / 8;
  const size_t n = ASource.size();
  // Checked before anything is allocated, so that huge Columns values cannot ask for memory out of
  // proportion to the data.
  if (rowLen > Int64(n) + 1) return false;
  // A pixel of 16-bit components spans two bytes per colour: the filters look
  // that far back, as they do for whole bytes of 8-bit components.
  const bool wide = ABitsPerComponent == 16;
  const size_t row = size_t(rowLen), bpp = size_t(AColors) * (wide ? 2 : 1);
  AResult.clear();
  if (APredictor == 2) {
    // These rows carry no tag byte; an incomplete last row is dropped.
    size_t rows = n / row;
    AResult.assign(ASource.begin(), ASource.begin() + rows * row);
    for (size_t r = 0; r < rows; ++r) {
      Byte* p = AResult.data() + r * row;
      if (wide) {
        // Big-endian 16-bit differences.
        for (size_t j = bpp; j + 1 < row; j += 2) {
          const unsigned v = (unsigned(p[j]) << 8 | p[j + 1]) + (unsigned(p[j - bpp]) << 8 | p[j - bpp + 1]);
          p[j] = Byte(v >> 8);
          p[j + 1] = Byte(v);
        }
      } else {
        // Works in place from left to right, so the byte bpp back is already the decoded one.
        for (size_t j = bpp; j < row; ++j) p[j] = Byte(p[j] + p[j - bpp]);
      }
    }
    return true;
  }
  // A row takes one tag byte more than its data, and a short last row counts too: 12 bytes with
  // rows of 4 make 3 rows, the last holding a single data byte and zeros.
  size_t rows = (n + row) / (row + 1);
  AResult.assign(rows * row, 0);
  size_t src = 0;
  for (size_t r = 0; r < rows; ++r) {
    if (src >= n) break;
    Byte tag = ASource[src++];
    if (src >= n) break;
    Byte* out = AResult.data() + r * row;
    const Byte* up = r ? out - row : nullptr;
    // Which of the values 10 to 15 was given makes no difference, as the tag of each row names its
    // filter. An unknown tag copies the row as it is.
    int filter = APredictor >= 10 && APredictor <= 15 ? tag : 0;
    for (size_t j = 0; j < row && src < n; ++j) {
      int raw = ASource[src++];
      // Neighbours left of the row or above the first one count as 0.
      int left = j >= bpp ? out[j - bpp] : 0;
      int above = up ? up[j] : 0;
      int upLeft = up && j >= bpp ? up[j - bpp] : 0;
      int v;
      switch (filter) {
        case 1: v = raw + left; break;
        case 2: v = raw + above; break;
        case 3: v = raw + (left + above) / 2; break;
        // Takes the neighbour closest to left + above - upLeft, preferring left and then above on
        // a tie. With 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and above is
        // used.
        case 4: {
          int p = left + above - upLeft;
          int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - upLeft);
          v = raw + (pa <= pb && pa <= pc ? left : pb <= pc ? above : upLeft);
          break;
        }
        default: v = raw;
      }
      out[j] = Byte(v);
    }
  }
  return true;
}
