/*
 * Decodes JPEG data into unpadded rows, turns those into 24 or 32-bit pixels, and encodes pixel
 * rows as JPEG in memory. Both directions work in phases: a guard prepares the libjpeg object and
 * its error handler, plain functions run libjpeg under their own setjmp, and the wrapper copies or
 * moves out the result once they succeed. Reading must go through ReadHeader before ReadRows,
 * since the header fixes the row size of the buffer. While encoding, libjpeg calls back into the
 * destination functions, which grow one buffer that the write guard frees.
 */
#include "imaging/jpegcodec.h"

#include <cstdio>  // jpeglib.h wants FILE and size_t first
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "imaging/imagelimits.h"

// libjpeg leaves by longjmp on errors. The functions that call into it after a
// setjmp hold only plain data, so the jump never crosses a C++ destructor; the C++
// wrappers own the libjpeg objects and buffers through guards.

namespace {

// A progressive picture may hold any number of scans, each a pass over the whole
// coefficient buffer; a few bytes per scan would otherwise buy seconds of work.
constexpr int kMaxScans = 500;

// Mgr has to stay the first member, because OnError casts libjpeg's error pointer back to this
// struct to find Jump.
struct JpegError {
  jpeg_error_mgr Mgr;
  jmp_buf Jump;
};

[[noreturn]] void OnError(j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->Jump, 1); }
// Warnings and trace messages are dropped, so damaged data that libjpeg can work around does not
// stop the decoding.
void OnMessage(j_common_ptr, int) {}
void OnOutput(j_common_ptr) {}

void SetUpErrors(JpegError* e) {
  jpeg_std_error(&e->Mgr);
  e->Mgr.error_exit = OnError;
  e->Mgr.emit_message = OnMessage;
  e->Mgr.output_message = OnOutput;
}

// libjpeg calls this while it absorbs the scans; scan 501 ends the reading through the same jump
// as any other error.
void OnProgress(j_common_ptr c) {
  if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans) OnError(c);
}

// ---- Reading ------------------------------------------------------------------

struct JpegReader {
  jpeg_decompress_struct Info;
  JpegError Err;
  jpeg_progress_mgr Progress;
  int BytesPerPixel;
};

// Leaves the decoder started, with the output format and BytesPerPixel settled. P is not copied by
// libjpeg and must stay valid until ReadRows is done.
bool ReadHeader(JpegReader* r, const Byte* P, size_t N) {
  // The error manager is set before the create call, which can already fail; libjpeg keeps this
  // field when it clears the struct.
  r->Info.err = &r->Err.Mgr;
  if (setjmp(r->Err.Jump)) return false;
  jpeg_create_decompress(&r->Info);
  r->Info.mem->max_memory_to_use = 1L << 30;
  jpeg_mem_src(&r->Info, P, static_cast<unsigned long>(N));
  if (jpeg_read_header(&r->Info, TRUE) != JPEG_HEADER_OK) return false;
  if (!ImageSizeAllowed(r->Info.image_width, r->Info.image_height)) return false;
  // Grey stays at one byte and both ink spaces become CMYK, since libjpeg does not turn CMYK into
  // colour; JPEGToPixels does that later.
  switch (r->Info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      r->Info.out_color_space = JCS_GRAYSCALE;
      r->BytesPerPixel = 1;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      r->Info.out_color_space = JCS_CMYK;
      r->BytesPerPixel = 4;
      break;
    default:
      r->Info.out_color_space = JCS_EXT_BGR;
      r->BytesPerPixel = 3;
      break;
  }
  // Installed before the start call, because for a picture with several scans that call already
  // reads them all.
  r->Progress.progress_monitor = OnProgress;
  r->Info.progress = &r->Progress;
  jpeg_start_decompress(&r->Info);
  // The caller sizes its buffer from these values, so an output that differs from the plan is
  // refused.
  return r->Info.output_components == r->BytesPerPixel && r->Info.output_width == r->Info.image_width &&
         r->Info.output_height == r->Info.image_height;
}

bool ReadRows(JpegReader* r, Byte* Dest, size_t Stride) {
  // A new setjmp is needed, since the one in ReadHeader ended when that function returned and must
  // not be jumped to.
  if (setjmp(r->Err.Jump)) return false;
  while (r->Info.output_scanline < r->Info.output_height) {
    JSAMPROW row = Dest + size_t(r->Info.output_scanline) * Stride;
    if (jpeg_read_scanlines(&r->Info, &row, 1) != 1) return false;
  }
  return true;
}

struct JpegReadGuard {
  JpegReader R;
  JpegReadGuard() {
    // With a zeroed struct the destroy call in the destructor does nothing if the decoder was
    // never created. Copying is barred because libjpeg holds pointers into R.
    std::memset(&R, 0, sizeof R);
    SetUpErrors(&R.Err);
  }
  ~JpegReadGuard() { jpeg_destroy_decompress(&R.Info); }
  JpegReadGuard(const JpegReadGuard&) = delete;
  JpegReadGuard& operator=(const JpegReadGuard&) = delete;
};

// ---- Writing ------------------------------------------------------------------

struct JpegWriter {
  jpeg_compress_struct Info;
  JpegError Err;
  jpeg_destination_mgr Dest;
  const Byte* Src;
  size_t SrcStride;
  int Width, Height, SrcBits;
  Byte* Row;  // one RGB row for the depths libjpeg cannot take as they stand
  Byte* Out;
  size_t OutCap;
  size_t OutSize;
};

JpegWriter* WriterOf(j_compress_ptr c) {
  // Steps back from the Info member to the struct around it, so the callbacks reach their buffer
  // without a global.
  return reinterpret_cast<JpegWriter*>(reinterpret_cast<Byte*>(c) - offsetof(JpegWriter, Info));
}

void InitDest(j_compress_ptr c) {
  JpegWriter* w = WriterOf(c);
  w->OutCap = 65536;
  w->Out = static_cast<Byte*>(std::malloc(w->OutCap));
  if (!w->Out) OnError(reinterpret_cast<j_common_ptr>(c));
  w->Dest.next_output_byte = w->Out;
  w->Dest.free_in_buffer = w->OutCap;
}

boolean GrowDest(j_compress_ptr c) {
  JpegWriter* w = WriterOf(c);
  // libjpeg expects the whole buffer to be taken here, whatever the free count says. From 65536
  // bytes the buffer grows to 131072, and writing goes on at offset 65536.
  const size_t used = w->OutCap;  // the buffer is full when libjpeg asks
  auto* p = static_cast<Byte*>(std::realloc(w->Out, used * 2));
  // On failure the old block is still in Out, and the guard frees it.
  if (!p) OnError(reinterpret_cast<j_common_ptr>(c));
  w->Out = p;
  w->OutCap = used * 2;
  w->Dest.next_output_byte = p + used;
  w->Dest.free_in_buffer = w->OutCap - used;
  return TRUE;
}

void TermDest(j_compress_ptr c) {
  JpegWriter* w = WriterOf(c);
  // Of 131072 bytes with 31072 free, 100000 are the picture. This runs from jpeg_finish_compress,
  // so OutSize is not valid before that.
  w->OutSize = w->OutCap - w->Dest.free_in_buffer;
}

// The 16 system colours of a new 4-bit picture, red, green, blue.
const Byte kSystem16[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                               {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {128, 128, 128},
                               {192, 192, 192}, {255, 0, 0}, {0, 255, 0},     {255, 255, 0},
                               {0, 0, 255},   {255, 0, 255}, {0, 255, 255},   {255, 255, 255}};

// Writes one row as red, green, blue bytes. Row must hold Width * 3 bytes.
void ToRGB(const JpegWriter* w, const Byte* src, Byte* d) {
  for (int x = 0; x < w->Width; ++x, d += 3) {
    switch (w->SrcBits) {
      case 1: {
        // The first pixel is the highest bit: pixel 10 is bit 5 of byte 1.
        const Byte v = (src[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
        d[0] = d[1] = d[2] = v;
        break;
      }
      case 4: {
        const Byte* c = kSystem16[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
        break;
      }
      case 16: {
        const unsigned v = unsigned(src[2 * x]) | unsigned(src[2 * x + 1]) << 8;
        const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        // The top bits are repeated at the bottom to fill the range: 31 becomes 255 and 16 becomes
        // 132.
        d[0] = Byte(r << 3 | r >> 2);
        d[1] = Byte(g << 3 | g >> 2);
        d[2] = Byte(b << 3 | b >> 2);
        break;
      }
      default: {  // 48: 16-bit blue, green, red, little-endian
        const Byte* p = src + size_t(x) * 6;
        // The odd bytes are the high halves of the 16-bit samples; the low halves are dropped.
        d[0] = p[5];
        d[1] = p[3];
        d[2] = p[1];
        break;
      }
    }
  }
}

bool WriteRows(JpegWriter* w) {
  w->Info.err = &w->Err.Mgr;
  if (setjmp(w->Err.Jump)) return false;
  jpeg_create_compress(&w->Info);
  w->Dest.init_destination = InitDest;
  w->Dest.empty_output_buffer = GrowDest;
  w->Dest.term_destination = TermDest;
  w->Info.dest = &w->Dest;
  w->Info.image_width = JDIMENSION(w->Width);
  w->Info.image_height = JDIMENSION(w->Height);
  switch (w->SrcBits) {
    case 8:
      w->Info.input_components = 1;
      w->Info.in_color_space = JCS_GRAYSCALE;
      break;
    case 24:
      w->Info.input_components = 3;
      w->Info.in_color_space = JCS_EXT_BGR;
      break;
    case 32:
      w->Info.input_components = 4;
      w->Info.in_color_space = JCS_EXT_BGRX;
      break;
    default:
      w->Info.input_components = 3;
      w->Info.in_color_space = JCS_RGB;
      break;
  }
  // The input colour space must be set first, as the defaults pick the file's colour space from
  // it: grey input gives a file with one component.
  jpeg_set_defaults(&w->Info);
  jpeg_set_quality(&w->Info, 75, TRUE);
  jpeg_start_compress(&w->Info, TRUE);
  while (w->Info.next_scanline < w->Info.image_height) {
    const Byte* src = w->Src + size_t(w->Info.next_scanline) * w->SrcStride;
    // Row is set for the depths that need widening; the others are handed to libjpeg straight from
    // the caller's rows.
    if (w->Row) {
      ToRGB(w, src, w->Row);
      src = w->Row;
    }
    JSAMPROW row = const_cast<Byte*>(src);
    jpeg_write_scanlines(&w->Info, &row, 1);
  }
  jpeg_finish_compress(&w->Info);
  return true;
}

struct JpegWriteGuard {
  JpegWriter W;
  JpegWriteGuard() {
    // Zeroing also makes Out null, so the destructor can free it even if no output was started.
    std::memset(&W, 0, sizeof W);
    SetUpErrors(&W.Err);
  }
  ~JpegWriteGuard() {
    jpeg_destroy_compress(&W.Info);
    std::free(W.Out);
  }
  JpegWriteGuard(const JpegWriteGuard&) = delete;
  JpegWriteGuard& operator=(const JpegWriteGuard&) = delete;
};

}  // namespace

bool IsJPEGData(const Byte* P, size_t N) { return N > 2 && P[0] == 0xFF && P[1] == 0xD8; }

bool ReadJPEG(const Byte* P, size_t N, THtJPEGPixels& Res) {
  if (!IsJPEGData(P, N)) return false;
  JpegReadGuard g;
  if (!ReadHeader(&g.R, P, N)) return false;
  const size_t stride = size_t(g.R.Info.output_width) * g.R.BytesPerPixel;
  // ReadHeader has bounded the picture to 2^26 pixels, so at 4 bytes each this is at most 256 MB.
  // Res is not touched until all rows are read.
  TBytes data(stride * g.R.Info.output_height);
  if (!ReadRows(&g.R, data.data(), stride)) return false;
  Res.Width = Integer(g.R.Info.output_width);
  Res.Height = Integer(g.R.Info.output_height);
  Res.BytesPerPixel = g.R.BytesPerPixel;
  Res.InvertedCMYK = g.R.BytesPerPixel == 4 && g.R.Info.saw_Adobe_marker;
  Res.Data = std::move(data);
  return true;
}

bool WriteJPEG(const TImageView& ABitmap, TBytes& Res) {
  // Cleared first, so a false return leaves no old bytes behind.
  Res.clear();
  const Integer bits = ABitmap.Bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 48) return false;
  if (!ImageSizeAllowed(ABitmap.Width, ABitmap.Height) || !ImageRowsPresent(ABitmap)) return false;
  JpegWriteGuard g;
  TBytes row;
  if (bits != 8 && bits != 24 && bits != 32) {
    row.resize(size_t(ABitmap.Width) * 3);
    g.W.Row = row.data();
  }
  g.W.Src = ABitmap.Data;
  g.W.SrcStride = size_t(ABitmap.Stride);
  g.W.Width = ABitmap.Width;
  g.W.Height = ABitmap.Height;
  g.W.SrcBits = bits;
  if (!WriteRows(&g.W)) return false;
  Res.assign(g.W.Out, g.W.Out + g.W.OutSize);
  return true;
}

bool JPEGToPixels(const THtJPEGPixels& J, Integer ABits, TImagePixels& Res) {
  Res = TImagePixels();
  if ((ABits != 24 && ABits != 32) || J.BytesPerPixel < 1 || J.BytesPerPixel == 2 || J.BytesPerPixel > 4) return false;
  if (J.Data.size() < size_t(J.Width) * size_t(J.Height) * size_t(J.BytesPerPixel)) return false;
  Res.Allocate(J.Width, J.Height, ABits);
  const size_t out = size_t(ABits / 8);
  for (Integer y = 0; y < J.Height; ++y) {
    // Source rows have no padding while ScanLine steps by the padded stride: a 24-bit row of 5
    // pixels takes 15 bytes here and 16 there.
    const Byte* s = J.Data.data() + size_t(y) * J.Width * J.BytesPerPixel;
    Byte* d = Res.ScanLine(y);
    for (Integer x = 0; x < J.Width; ++x, s += J.BytesPerPixel, d += out) {
      switch (J.BytesPerPixel) {
        case 1:
          d[0] = d[1] = d[2] = s[0];
          break;
        case 3:
          d[0] = s[0], d[1] = s[1], d[2] = s[2];
          break;
        default: {
          // Adobe pictures store 255 - ink, others the ink itself.
          const unsigned c = J.InvertedCMYK ? s[0] : 255 - s[0], m = J.InvertedCMYK ? s[1] : 255 - s[1],
                         yy = J.InvertedCMYK ? s[2] : 255 - s[2], k = J.InvertedCMYK ? s[3] : 255 - s[3];
          // The values are now light left by each ink, and yellow takes away blue. Adding 127
          // rounds the division: 200 of yellow with 128 of black gives (25600 + 127) / 255 = 100.
          d[0] = Byte((yy * k + 127) / 255);
          d[1] = Byte((m * k + 127) / 255);
          d[2] = Byte((c * k + 127) / 255);
        }
      }
      if (out == 4) d[3] = 255;
    }
  }
  return true;
}
