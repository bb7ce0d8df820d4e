// Pictures of a page: an image XObject or an inline image decoded to pixels
// through its colour space, masked, encoded as PNG (or passed on as the JPEG it
// is) and written as an img element, or as a pattern fill under a clip path
// that is not a rectangle.
#pragma once

#include <memory>

#include "draw/bitmapdata.h"
#include "rtl/object.h"

class TPDFStreamObject;
class TPDFDictionary;
class TPDFColorSpace;
class TPDFoutput;
class TPDFProcessor;

// Pictures above this many pixels stay empty.
inline constexpr Int64 PDFMaxImagePixels = Int64(1) << 28;

class TPDFImage : public TObject {
  VM_CLASS(TPDFImage, TObject)
 public:
  // Reads the image dictionary; nothing is decoded.
  TPDFImage(TPDFStreamObject* AStream, TPDFDictionary* AResources);
  ~TPDFImage() override;

  TPDFStreamObject* Stream;  // not owned
  bool Decoded = false;
  std::unique_ptr<THtBitmapData> Bitmap;
  TPDFDictionary* Resources;  // not owned; may be nil
  Integer Width = 0;
  Integer Height = 0;
  std::unique_ptr<TPDFColorSpace> ColorSpace;
  bool Prepared = false;
  // The stream's bytes, then the decoded samples, then the picture file.
  TBytes Data;
  String Filter;
  Integer Components = 0;
  Integer BitsPerComponent = 8;
  // A mask hid every pixel: the picture is not drawn.
  bool Hidden = false;
  // A mask image leaves its stream's decoded bytes for the other images that
  // share it.
  bool KeepStreamData = false;

  // Makes the picture in Data (stencils painted with AFillColor).
  void Prepare(Cardinal AFillColor);
  void Decode();
  void ApplyMasks(TPDFDictionary* AResources);
  THtBitmapData* GetBitmap();
  bool HasMask();
  // The img element (or pattern fill) with the processor's current state.
  void Draw(TPDFoutput* AOutput, TPDFProcessor* AProcessor);

 private:
  bool FJPEG = false;
  Integer FId = -1;  // pattern number, made on the first pattern fill
  Integer FSampleBits = 8;  // BitsPerComponent of the samples as coded
  bool PixelsFit() const;
  // Samples of 2 and 4 bits, and 1-bit samples of several components, become
  // bytes: colour indices keep their values, other samples scale to 0-255.
  void ExpandSamples();
  // The Decode array on byte samples (not on JPEGs, stencils or 1-bit grey).
  void ApplyDecodeArray();
  // Decode [1 0] on a one-component 1-bit image: 1 is the dark sample.
  bool DecodeInverted();
};
