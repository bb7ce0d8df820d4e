/*
 * Decodes PNG data into pixel rows, encodes pixel rows as PNG, and rewrites a PNG so that one
 * colour becomes transparent. Reading goes through a guard, then ReadHeader, which fixes the
 * transforms and the row size, then ReadRows into a buffer of that size. Writing fills in a
 * PngWriter, and Run then performs the whole encoding into a buffer that grows in memory. The
 * rewrite joins the two: it reads the rows untransformed and writes them with the old palette and
 * colour chunks, so the read guard must outlive the write.
 */
#include "imaging/pngcodec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "imaging/imagelimits.h"

// libpng reports errors by longjmp. Every function below that calls into libpng
// after a setjmp holds only plain data, so the jump never crosses a C++ destructor;
// the C++ wrappers own the libpng structures and buffers through guards and call
// the plain functions one phase at a time.

namespace {

// ---- Reading ------------------------------------------------------------------

struct PngReader {
  const Byte* Src;
  size_t Size;
  size_t Pos;
  png_structp Png;
  png_infop Info;
  png_uint_32 Width, Height;
  int BitDepth, ColorType;
  bool HasTRNS;
  bool Raw;     // no transforms: the rows as stored (the rewrite of MakeTransparent)
  bool Expand;  // every picture as 32 bits: 8-bit blue, green, red, alpha
  int OutBits;  // bits per pixel of the decoded rows
  int Passes;
};

// Feeds libpng from memory. Pos never passes Size, so the subtraction cannot wrap, and a request
// beyond the end leaves by the jump before anything is copied.
void ReadData(png_structp png, png_bytep out, size_t n) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  if (n > r->Size - r->Pos) png_error(png, "truncated");
  std::memcpy(out, r->Src + r->Pos, n);
  r->Pos += n;
}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// The decoded depth of the table in pngcodec.h and the transforms that give it;
// 0 for pictures that are not decoded.
int SetUpTransforms(PngReader* r) {
  png_structp png = r->Png;
  const int d = r->BitDepth;
  const bool trns = r->HasTRNS;
  if (r->Expand) {
    png_set_expand(png);  // palette to RGB, grey to 8 bits, tRNS to alpha
    png_set_scale_16(png);  // rounded: v / 257
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Opaque alpha is added where neither tRNS nor the colour type supplies one, so each pixel has
    // four bytes.
    if (!trns && !(r->ColorType & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    return 32;
  }
  switch (r->ColorType) {
    case PNG_COLOR_TYPE_GRAY:
      // Depths 1 and 4 stay packed when nothing is transparent. Grey of 2 or 8 bits goes on to 32
      // bits below.
      if (!trns && (d == 1 || d == 4)) return d;
      if (d == 16) {
        if (trns) return 0;
        png_set_gray_to_rgb(png);
        // PNG stores 16-bit samples high byte first and the decoded rows are little-endian. No
        // blue-red exchange is needed, since all three channels are equal.
        png_set_swap(png);
        return 48;
      }
      png_set_expand_gray_1_2_4_to_8(png);
      png_set_gray_to_rgb(png);
      if (trns)
        png_set_tRNS_to_alpha(png);
      else
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      return 32;
    case PNG_COLOR_TYPE_RGB:
      // Set before the depth is looked at, because the 24, 32 and 48-bit results all have blue
      // first.
      png_set_bgr(png);
      if (d == 16) {
        if (trns) return 0;
        png_set_swap(png);
        return 48;
      }
      if (!trns) return 24;
      png_set_tRNS_to_alpha(png);
      return 32;
    case PNG_COLOR_TYPE_PALETTE:
      if (!trns && (d == 1 || d == 4)) return d;
      png_set_palette_to_rgb(png);
      if (trns)
        png_set_tRNS_to_alpha(png);
      else
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      png_set_bgr(png);
      return 32;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      // Alpha at 16 bits per sample has no matching row depth, so the picture is refused unless
      // Expand is set.
      if (d == 16) return 0;
      png_set_gray_to_rgb(png);
      return 32;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      if (d == 16) return 0;
      png_set_bgr(png);
      return 32;
    default:
      return 0;
  }
}

// Settles the size, the transforms and OutBits; the caller allocates from these before ReadRows.
// The guard must be Ok, since png_jmpbuf needs a live structure.
bool ReadHeader(PngReader* r) {
  if (setjmp(png_jmpbuf(r->Png))) return false;
  png_set_read_fn(r->Png, r, ReadData);
  png_set_user_limits(r->Png, png_uint_32(kMaxImageSide), png_uint_32(kMaxImageSide));
  // No ancillary chunk may make libpng allocate more than 8 MB.
  png_set_chunk_malloc_max(r->Png, 8u << 20);
  png_read_info(r->Png, r->Info);
  int interlace = 0;
  png_get_IHDR(r->Png, r->Info, &r->Width, &r->Height, &r->BitDepth, &r->ColorType, &interlace,
               nullptr, nullptr);
  // The user limits above bound each side alone; this also bounds the pixel count, before a row
  // buffer exists.
  if (!ImageSizeAllowed(r->Width, r->Height)) return false;
  r->HasTRNS = png_get_valid(r->Png, r->Info, PNG_INFO_tRNS) != 0;
  if (r->Raw) {
    // Stored bits are depth times channels: RGB at 16 bits gives 48, a 4-bit palette picture 4.
    r->OutBits = r->BitDepth * png_get_channels(r->Png, r->Info);
  } else {
    r->OutBits = SetUpTransforms(r);
    if (r->OutBits == 0) return false;
  }
  // Must come before png_read_update_info, which fixes the row layout. The result is 7 for an
  // interlaced picture and 1 otherwise.
  r->Passes = png_set_interlace_handling(r->Png);
  png_read_update_info(r->Png, r->Info);
  // Compares libpng's row size with the one the buffers are built from, so a mismatch cannot
  // overrun a row. Five pixels of 4 bits need (20 + 7) / 8 = 3 bytes.
  return png_get_rowbytes(r->Png, r->Info) == (size_t(r->Width) * r->OutBits + 7) / 8;
}

bool ReadRows(PngReader* r, Byte* Dest, size_t Stride) {
  if (setjmp(png_jmpbuf(r->Png))) return false;
  // An interlaced picture is read over the same rows in every pass, each adding pixels to what is
  // there, so Dest has to keep its contents between passes.
  for (int pass = 0; pass < r->Passes; ++pass)
    for (png_uint_32 y = 0; y < r->Height; ++y) png_read_row(r->Png, Dest + y * Stride, nullptr);
  return true;
}

struct PngReadGuard {
  PngReader R{};
  PngReadGuard(const Byte* P, size_t N, bool ARaw, bool AExpand = false) {
    R.Src = P;
    R.Size = N;
    R.Raw = ARaw;
    R.Expand = AExpand;
    R.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (R.Png) R.Info = png_create_info_struct(R.Png);
  }
  ~PngReadGuard() {
    // Either create call may have failed, so the info structure is passed on only if it exists.
    // Callers test Ok before using R.
    if (R.Png) png_destroy_read_struct(&R.Png, R.Info ? &R.Info : nullptr, nullptr);
  }
  bool Ok() const { return R.Png && R.Info; }
  PngReadGuard(const PngReadGuard&) = delete;
  PngReadGuard& operator=(const PngReadGuard&) = delete;
};

// ---- Writing ------------------------------------------------------------------

struct PngWriter {
  png_structp Png;
  png_infop Info;
  const Byte* Src;  // rows of SrcStride bytes
  size_t SrcStride;
  png_uint_32 Width, Height;
  int BitDepth, ColorType, Interlace;
  int SrcBits;  // 16: x1r5g5b5 rows widened into Row before writing
  Byte* Row;
  const png_color* Palette;
  int PaletteCount;
  const png_byte* TransAlpha;
  int TransCount;
  const png_color_16* TransColor;
  bool Bgr, Swap;
  png_infop CopyFrom;  // ancillary colour and size chunks taken from a read picture
  png_structp CopyFromPng;
  Byte* Out;
  size_t OutSize, OutCap;
};

// Appends to Out, doubling the capacity until the data fits: 10000 bytes into an empty buffer go
// through 4096 and 8192 to 16384.
void WriteData(png_structp png, png_bytep data, size_t n) {
  auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
  if (n > w->OutCap - w->OutSize) {
    size_t cap = w->OutCap ? w->OutCap : 4096;
    while (cap - w->OutSize < n) cap *= 2;
    auto* p = static_cast<Byte*>(std::realloc(w->Out, cap));
    // Out still holds the old block here, and the guard frees it after the jump.
    if (!p) png_error(png, "out of memory");
    w->Out = p;
    w->OutCap = cap;
  }
  std::memcpy(w->Out + w->OutSize, data, n);
  w->OutSize += n;
}

// Memory needs no flushing, but without this function libpng would use its default and treat the
// writer as a FILE.
void FlushData(png_structp) {}

// Each getter reports whether the chunk is present, so only existing ones are carried over. It has
// to run before png_write_info, which writes them, and while the read structures are alive.
void CopyAncillary(png_structp rp, png_infop ri, png_structp wp, png_infop wi) {
  double gamma;
  if (png_get_gAMA(rp, ri, &gamma)) png_set_gAMA(wp, wi, gamma);
  int intent;
  if (png_get_sRGB(rp, ri, &intent)) png_set_sRGB(wp, wi, intent);
  png_charp name;
  int compression;
  png_bytep profile;
  png_uint_32 profileLen;
  if (png_get_iCCP(rp, ri, &name, &compression, &profile, &profileLen))
    png_set_iCCP(wp, wi, name, compression, profile, profileLen);
  png_uint_32 resX, resY;
  int unit;
  if (png_get_pHYs(rp, ri, &resX, &resY, &unit)) png_set_pHYs(wp, wi, resX, resY, unit);
  double wx, wy, rx, ry, gx, gy, bx, by;
  if (png_get_cHRM(rp, ri, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by))
    png_set_cHRM(wp, wi, wx, wy, rx, ry, gx, gy, bx, by);
}

bool WriteRows(PngWriter* w) {
  if (setjmp(png_jmpbuf(w->Png))) return false;
  png_set_write_fn(w->Png, w, WriteData, FlushData);
  // The output is never interlaced, so rewriting an interlaced picture stores it row by row.
  png_set_IHDR(w->Png, w->Info, w->Width, w->Height, w->BitDepth, w->ColorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (w->PaletteCount) png_set_PLTE(w->Png, w->Info, w->Palette, w->PaletteCount);
  if (w->TransAlpha || w->TransColor)
    png_set_tRNS(w->Png, w->Info, w->TransAlpha, w->TransCount, w->TransColor);
  if (w->CopyFrom) CopyAncillary(w->CopyFromPng, w->CopyFrom, w->Png, w->Info);
  png_write_info(w->Png, w->Info);
  // The row transforms are set after the header chunks are written. They affect the pixel rows and
  // not the palette or the transparent colour.
  if (w->Bgr) png_set_bgr(w->Png);
  if (w->Swap) png_set_swap(w->Png);
  for (png_uint_32 y = 0; y < w->Height; ++y) {
    const Byte* src = w->Src + y * w->SrcStride;
    if (w->SrcBits == 16) {
      Byte* d = w->Row;
      for (png_uint_32 x = 0; x < w->Width; ++x, d += 3) {
        const unsigned v = unsigned(src[2 * x]) | unsigned(src[2 * x + 1]) << 8;
        // Little-endian x1r5g5b5: 0x7C00 has red 31 and becomes 255, 0, 0. Row is already in red,
        // green, blue order, so Bgr stays off for this depth.
        const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        d[0] = Byte(r << 3 | r >> 2);
        d[1] = Byte(g << 3 | g >> 2);
        d[2] = Byte(b << 3 | b >> 2);
      }
      src = w->Row;
    }
    png_write_row(w->Png, const_cast<Byte*>(src));
  }
  png_write_end(w->Png, nullptr);
  return true;
}

struct PngWriteGuard {
  PngWriter W{};
  PngWriteGuard() {
    W.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (W.Png) W.Info = png_create_info_struct(W.Png);
  }
  ~PngWriteGuard() {
    if (W.Png) png_destroy_write_struct(&W.Png, W.Info ? &W.Info : nullptr);
    std::free(W.Out);
  }
  bool Ok() const { return W.Png && W.Info; }
  // Runs the encoding once. Res is replaced on success and left as it was on failure.
  bool Run(TBytes& Res) {
    if (!Ok() || !WriteRows(&W)) return false;
    Res.assign(W.Out, W.Out + W.OutSize);
    return true;
  }
  PngWriteGuard(const PngWriteGuard&) = delete;
  PngWriteGuard& operator=(const PngWriteGuard&) = delete;
};

// The default palette of a new 4-bit picture: the 16 system colours.
const png_color kPngSystem16[16] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

}  // namespace

// The length is tested first, so the signature check has its 8 bytes.
bool IsPNGData(const Byte* P, size_t N) { return N > 8 && png_sig_cmp(P, 0, 8) == 0; }

bool ReadPNG(const Byte* P, size_t N, TImagePixels& Res, bool AExpand) {
  Res = TImagePixels();
  if (!IsPNGData(P, N)) return false;
  PngReadGuard g(P, N, false, AExpand);
  if (!g.Ok() || !ReadHeader(&g.R)) return false;
  // Decoded into a local picture, so a failure part way leaves Res empty rather than half filled.
  TImagePixels px;
  px.Allocate(Integer(g.R.Width), Integer(g.R.Height), g.R.OutBits);
  if (!ReadRows(&g.R, px.Data.data(), size_t(px.Stride))) return false;
  Res = std::move(px);
  return true;
}

// Translates the depth of the view into PNG terms. AKey has red in its low byte and is used for
// 24-bit pictures; a negative value means no transparent colour.
bool WritePNG(const TImageView& ABitmap, TBytes& Res, Int64 AKey) {
  Res.clear();
  const Integer bits = ABitmap.Bits;
  if (!ImageSizeAllowed(ABitmap.Width, ABitmap.Height) || !ImageRowsPresent(ABitmap)) return false;
  PngWriteGuard g;
  PngWriter& w = g.W;
  w.Src = ABitmap.Data;
  w.SrcStride = size_t(ABitmap.Stride);
  w.Width = png_uint_32(ABitmap.Width);
  w.Height = png_uint_32(ABitmap.Height);
  w.SrcBits = bits;
  // Both are declared here, outside the switch, because the writer keeps pointers to them until
  // Run returns.
  png_color_16 key{};
  TBytes row;
  switch (bits) {
    case 1:
      w.ColorType = PNG_COLOR_TYPE_GRAY;
      w.BitDepth = 1;
      break;
    case 4:
      w.ColorType = PNG_COLOR_TYPE_PALETTE;
      w.BitDepth = 4;
      w.Palette = kPngSystem16;
      w.PaletteCount = 16;
      break;
    case 8:
      w.ColorType = PNG_COLOR_TYPE_GRAY;
      w.BitDepth = 8;
      break;
    case 16:
      w.ColorType = PNG_COLOR_TYPE_RGB;
      w.BitDepth = 8;
      row.resize(size_t(w.Width) * 3);
      w.Row = row.data();
      break;
    case 24:
      w.ColorType = PNG_COLOR_TYPE_RGB;
      w.BitDepth = 8;
      w.Bgr = true;
      if (AKey >= 0) {
        key.red = png_uint_16(AKey & 0xFF);
        key.green = png_uint_16((AKey >> 8) & 0xFF);
        key.blue = png_uint_16((AKey >> 16) & 0xFF);
        w.TransColor = &key;
      }
      break;
    case 32:
      w.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
      w.BitDepth = 8;
      w.Bgr = true;
      break;
    case 48:
      w.ColorType = PNG_COLOR_TYPE_RGB;
      w.BitDepth = 16;
      w.Bgr = true;
      // PNG wants the high byte of a sample first, while these rows hold the low byte first.
      w.Swap = true;
      break;
    default:
      return false;
  }
  return g.Run(Res);
}

// Data is read in place and replaced as the last step, so every false return leaves it unchanged.
bool SetPNGTransparentColor(TBytes& Data, Cardinal AColor) {
  if (!IsPNGData(Data.data(), Data.size())) return false;
  PngReadGuard rg(Data.data(), Data.size(), true);
  PngReader& r = rg.R;
  if (!rg.Ok() || !ReadHeader(&r)) return false;
  // An alpha channel already says what is transparent.
  if (r.ColorType & PNG_COLOR_MASK_ALPHA) return true;
  const size_t rowBytes = (size_t(r.Width) * r.OutBits + 7) / 8;
  TBytes rows(rowBytes * r.Height);
  if (!ReadRows(&r, rows.data(), rowBytes)) return false;

  const unsigned red = AColor & 0xFF, green = (AColor >> 8) & 0xFF, blue = (AColor >> 16) & 0xFF;
  PngWriteGuard wg;
  PngWriter& w = wg.W;
  w.Src = rows.data();
  w.SrcStride = rowBytes;
  w.Width = r.Width;
  w.Height = r.Height;
  w.BitDepth = r.BitDepth;
  w.ColorType = r.ColorType;
  w.CopyFrom = r.Info;
  w.CopyFromPng = r.Png;

  png_colorp palette = nullptr;
  int paletteCount = 0;
  png_bytep oldAlpha = nullptr;
  int oldAlphaCount = 0;
  png_color_16p oldColor = nullptr;
  // A palette picture yields oldAlpha, a grey or RGB one oldColor. Both point into the read
  // structures.
  if (r.HasTRNS) png_get_tRNS(r.Png, r.Info, &oldAlpha, &oldAlphaCount, &oldColor);
  png_color_16 key{};
  Byte alpha[256];
  const unsigned maxLevel = (1u << r.BitDepth) - 1;
  // A colour value of 0..255 at the picture's bit depth; -1 when no sample can equal it.
  auto scale = [&](unsigned v) -> Int64 {
    // At 16 bits, 200 becomes 51400. At 4 bits the levels are 17 apart: 17 becomes 1, while 100
    // falls between levels and gives -1.
    if (r.BitDepth == 16) return Int64(v) * 257;
    if ((v * maxLevel) % 255 != 0) return -1;
    return Int64(v * maxLevel / 255);
  };
  switch (r.ColorType) {
    case PNG_COLOR_TYPE_PALETTE: {
      if (!png_get_PLTE(r.Png, r.Info, &palette, &paletteCount) || paletteCount <= 0) return false;
      w.Palette = palette;
      w.PaletteCount = paletteCount;
      int count = 0;
      for (int i = 0; i < paletteCount; ++i) {
        // Entries keep their old alpha, and those past the end of the old list count as opaque.
        // Every entry equal to the colour becomes transparent, duplicates included.
        alpha[i] = oldAlpha && i < oldAlphaCount ? oldAlpha[i] : 255;
        if (palette[i].red == red && palette[i].green == green && palette[i].blue == blue) {
          alpha[i] = 0;
          count = i + 1;
        }
      }
      // The list need only reach the last entry that matters. A match at entry 5 without an old
      // list writes 6 values, the first five of them 255 unless they match too; a longer old list
      // keeps its length.
      count = std::max(count, oldAlpha ? std::min(oldAlphaCount, paletteCount) : 0);
      if (count > 0) {
        w.TransAlpha = alpha;
        w.TransCount = count;
      }
      break;
    }
    case PNG_COLOR_TYPE_GRAY: {
      // A grey picture can match only a grey colour that its depth can express; otherwise the old
      // transparent colour, if there is one, is kept.
      const Int64 v = red == green && green == blue ? scale(red) : -1;
      if (v >= 0) {
        key.gray = png_uint_16(v);
        w.TransColor = &key;
      } else if (oldColor) {
        w.TransColor = oldColor;
      }
      break;
    }
    default: {  // RGB
      // RGB pictures have 8 or 16 bits per sample, and at those depths scale never gives -1. The
      // new colour replaces an old one, as the format holds a single key.
      const Int64 rr = scale(red), gg = scale(green), bb = scale(blue);
      key.red = png_uint_16(rr);
      key.green = png_uint_16(gg);
      key.blue = png_uint_16(bb);
      w.TransColor = &key;
      break;
    }
  }
  TBytes out;
  if (!wg.Run(out)) return false;
  Data = std::move(out);
  return true;
}
