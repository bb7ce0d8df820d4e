/*
 * Asks each codec in turn whether the bytes are its own, and lets only the first that claims them
 * decode into 32-bit rows.
 */
#include "imaging/stillpicture.h"

#include "imaging/bmpreader.h"
#include "imaging/jpegcodec.h"
#include "imaging/pngcodec.h"

TStillPicture ReadStillPicture(const Byte* P, size_t N, TImagePixels& Res) {
  TStillPicture f = spNone;
  bool ok = false;
  if (IsPNGData(P, N)) {
    f = spPNG;
    ok = ReadPNG(P, N, Res, true);
  } else if (IsJPEGData(P, N)) {
    f = spJPEG;
    THtJPEGPixels j;
    ok = ReadJPEG(P, N, j) && JPEGToPixels(j, 32, Res);
  } else if (IsBMPData(P, N)) {
    f = spBMP;
    ok = ReadBMP(P, N, Res, true);
  }
  if (ok) return f;
  // Reached for unclaimed bytes and failed decodes alike, so Res never keeps earlier pixels.
  Res = {};
  return spNone;
}
