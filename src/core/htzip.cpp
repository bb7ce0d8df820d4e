/*
 * Keeps one compression implementation for the whole process and supplies the zlib one. The THtZIP
 * operations go through Current to whatever the slot holds and raise EZLibError while it is empty,
 * so an implementation has to be registered before the first of them. Both compressors share
 * OneShotCompress, while Decompress fills a buffer the caller has sized and ZDecompress grows its
 * output block by block.
 */
#include "core/htzip.h"

#include <zlib.h>

#include <limits>

VM_IMPLEMENT_CLASS(EZLibError)
VM_IMPLEMENT_CLASS(EZCompressionError)
VM_IMPLEMENT_CLASS(EZDecompressionError)
VM_IMPLEMENT_CLASS(EZOutputLimitError)
VM_IMPLEMENT_CLASS(TDefZipImplementation)

namespace {

IPtr<IHtZipImplementation>& Slot() {
  static IPtr<IHtZipImplementation> slot;
  return slot;
}

// The reference is not counted: it holds only while the slot keeps the same implementation.
IHtZipImplementation& Current() {
  IHtZipImplementation* impl = Slot().get();
  if (!impl) throw EZLibError(u"No compression implementation is registered");
  return *impl;
}

String ZText(int code, const z_stream* zs = nullptr) {
  if (zs && zs->msg) return UTF8ToString(zs->msg);
  return UTF8ToString(zError(code));
}

// zlib's one-shot calls take a 32-bit or wider uLong length; refuse what does not fit.
uLong CheckedLen(size_t n) {
  if (n > std::numeric_limits<uLong>::max()) throw EZLibError(u"Data too large to compress");
  return uLong(n);
}

void OneShotCompress(const TBytes& Src, TBytes& Dest, int level) {
  const uLong n = CheckedLen(Src.size());
  // compressBound gives the worst case, so the second resize only ever cuts. Src and Dest must be
  // different arrays, since Dest is resized before Src is read.
  uLongf len = compressBound(n);
  Dest.resize(len);
  const int rc = compress2(Dest.data(), &len, Src.data(), n, level);
  if (rc != Z_OK) {
    Dest.clear();
    throw EZCompressionError(u"Compression failed: %s", {ZText(rc)});
  }
  Dest.resize(len);
}

constexpr size_t kBlock = 1048576;

}  // namespace

void THtZIP::RegisterImplementation(IPtr<IHtZipImplementation> AImplementation) {
  Slot() = std::move(AImplementation);
}

IPtr<IHtZipImplementation> THtZIP::Implementation() { return Slot(); }

void THtZIP::Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed) { Current().Compress(Src, Dest, BestSpeed); }
void THtZIP::Decompress(const TBytes& Src, TBytes& Dest) { Current().Decompress(Src, Dest); }
void THtZIP::ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) { Current().ZCompress(Src, Dest, BestSpeed); }
void THtZIP::ZDecompress(const TBytes& Src, TBytes& Dest, size_t MaxLength) {
  Current().ZDecompress(Src, Dest, MaxLength);
}

void TDefZipImplementation::Compress(const TBytes& Src, TBytes& Dest, bool) {
  OneShotCompress(Src, Dest, Z_DEFAULT_COMPRESSION);
}

void TDefZipImplementation::Decompress(const TBytes& Src, TBytes& Dest) {
  // Goes in as the room available and comes back as the bytes written, which are not passed on: a
  // Dest of 100 bytes that receives 60 stays 100 long.
  uLongf len = CheckedLen(Dest.size());
  const uLong n = CheckedLen(Src.size());
  const int rc = uncompress(Dest.data(), &len, Src.data(), n);
  if (rc == Z_OK) return;
  // A too small Dest and a truncated stream both end in Z_BUF_ERROR.
  if (rc == Z_BUF_ERROR && len == Dest.size())
    throw EZDecompressionError(u"Decompression failed: the output does not fit in %d bytes or the data is truncated",
                               {Int64(Dest.size())});
  throw EZDecompressionError(u"Decompression failed: %s", {ZText(rc)});
}

void TDefZipImplementation::ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) {
  OneShotCompress(Src, Dest, BestSpeed ? 1 : 9);
}

void TDefZipImplementation::ZDecompress(const TBytes& Src, TBytes& Dest, size_t MaxLength) {
  Dest.clear();
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EZDecompressionError(u"Decompression failed: %s", {ZText(Z_MEM_ERROR)});
  // Built only once inflateInit has succeeded, it frees the zlib state on return and on each throw
  // below.
  struct TEnd {
    z_stream* zs;
    ~TEnd() { inflateEnd(zs); }
  } end{&zs};
  const Byte* in = Src.data();
  size_t inLeft = Src.size();
  bool done = false;
  // Read the stream in blocks until one comes back short. The first block fits
  // the usual ratio of the input and later ones double up to 1 MiB, so that many
  // small streams neither fill nor keep a megabyte each.
  size_t step = std::min<size_t>(kBlock, std::max<size_t>(size_t(16) << 10, Src.size() * 4));
  for (;;) {
    const size_t at = Dest.size();
    // With a limit, never ask for more than one byte beyond it.
    const size_t block = MaxLength ? std::min<size_t>(step, MaxLength - at + 1) : step;
    step = std::min<size_t>(kBlock, step * 2);
    Dest.resize(at + block);
    // Set again for each block, because the resize may have moved the buffer.
    zs.next_out = Dest.data() + at;
    zs.avail_out = uInt(block);
    while (zs.avail_out > 0 && !done) {
      if (zs.avail_in == 0 && inLeft > 0) {
        // avail_in is a uInt, which can be narrower than size_t, so 2.5 GiB of input is fed as 1,
        // 1 and 0.5 GiB.
        const size_t k = inLeft < (1u << 30) ? inLeft : (1u << 30);
        zs.next_in = const_cast<Byte*>(in);
        zs.avail_in = uInt(k);
        in += k;
        inLeft -= k;
      }
      const int rc = inflate(&zs, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        done = true;
      } else if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0) {
        // There is room for output but no input left, so the stream broke off. An empty Src ends
        // here too.
        Dest.clear();
        throw EZDecompressionError(u"Decompression failed: the data is truncated");
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        const String msg = ZText(rc, &zs);
        Dest.clear();
        throw EZDecompressionError(u"Decompression failed: %s", {msg});
      }
    }
    const size_t got = block - zs.avail_out;
    Dest.resize(at + got);
    // The one extra byte tells a full output from one that is too long. With a limit of 20000 and
    // a first block of 16384, the second block is 20000 - 16384 + 1 = 3617 bytes: filling it makes
    // 20001 and raises, while exactly 20000 passes.
    if (MaxLength && Dest.size() > MaxLength) {
      Dest.clear();
      throw EZOutputLimitError(u"Decompression failed: the output exceeds %d bytes", {Int64(MaxLength)});
    }
    // Room is left over only when the stream has ended. If the end falls on a block's edge, one
    // more round gets 0 bytes and stops here.
    if (got < block) break;
  }
  if (Dest.capacity() > Dest.size() + Dest.size() / 2) Dest.shrink_to_fit();
}
