// GIF pictures with all their frames, over giflib: each frame's rectangle on the
// logical screen, delay, disposal and transparency, its pixels as 32-bit colours,
// and the number of times the animation plays.
#pragma once

#include <string>
#include <vector>

#include "imaging/htgif.h"
#include "imaging/imagepixels.h"

// Largest logical screen, and largest frame, a GIF may declare: 16 777 216 pixels
// (4096 x 4096, 64 MB at 32 bits). A few kilobytes can declare a screen of
// 65535 x 65535; such a file is refused before anything is allocated.
constexpr Int64 kMaxGifPixels = Int64(1) << 24;

// How often an animation plays, read from its blocks without decoding a frame:
// 1 when no looping block (NETSCAPE2.0 or ANIMEXTS1.0) comes before a frame, else
// for the first one 0 for a count of 0 (endless) and count + 1 otherwise.
Integer GifLoopCount(const Byte* P, size_t N);

struct THtGifFrame {
  TRect R;                       // on the logical screen
  Integer Delay = 0;             // hundredths of a second, as stored
  Integer Disposal = 0;          // the disposal code, 0 without a graphic control block
  bool HasControl = false;       // a graphic control block precedes the frame
  Integer TransparentIndex = -1; // -1 when the transparency flag is off
  TBytes Pixels;                 // R.Width() x R.Height() colours (blue, green, red, alpha)
};

class THtGifReader {
 public:
  // Reads every frame; false when not even the first frame can be read. A file cut
  // off later keeps the frames read before the cut. A screen or frame above
  // kMaxGifPixels is refused, with the reason in Error.
  bool Load(const Byte* P, size_t N);
  // Why the last Load refused the file, or stopped before a frame, as too large;
  // empty otherwise.
  const std::string& Error() const { return FError; }

  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  const std::vector<THtGifFrame>& Frames() const { return FFrames; }
  // 1 when no frame carries a looping block (NETSCAPE2.0 or ANIMEXTS1.0), else for
  // the first one: 0 for a count of 0 (endless), count + 1 otherwise.
  Integer LoopCount() const { return FLoopCount; }

  // The first frame on a transparent logical screen, 32 bits per pixel; false
  // when nothing was loaded.
  bool FirstFrame(TImagePixels& Res) const;

 private:
  Integer FWidth = 0;
  Integer FHeight = 0;
  Integer FLoopCount = 1;
  std::vector<THtGifFrame> FFrames;
  std::string FError;
};
