// The image service: encoded pictures to pixel buffers and back, a transparent
// colour for JPEG and PNG pictures, and the renderings of HTML and metafiles into
// pictures, and metafiles into SVG (SVG into a metafile raises
// ENotSupportedException until its renderer lands).
#pragma once

#include "draw/bitmapdata.h"
#include "draw/docconverter.h"
#include "rtl/intf.h"

#include <mutex>

class THtOfficeDocument;

class THtImageConverter : public TInterfacedObject, public IHtImageConverter {
  VM_CLASS(THtImageConverter, TInterfacedObject)
 public:
  // THtEMFImage::EMFtoSVG for the target 0, 0, Width, Height.
  String EMFtoSVG(TObject* Sender, THtBytes& PictData, Integer Width, Integer Height, const String& AStyle,
                  bool ATextOnly) override;
  // Replaces a JPEG picture by a PNG one (Ext becomes "PNG") or rewrites a PNG one so
  // that TransparentColor (red in the low byte; the top byte is ignored) is
  // transparent. Nothing happens for other or unreadable data or a colour of 0.
  void MakeTransparent(TObject* Sender, THtBytes& Data, String& Ext, Cardinal TransparentColor) override;
  // Replaces a JPEG picture by its pixel rows, packed without padding, and sets
  // FormatBytes to their bytes per pixel: 1 (grey), 3 (blue, green, red) or 4 (CMYK
  // as stored). False, with both left as they were, when the data cannot be read.
  bool DecodeJPEG(THtBytes& Data, Integer& FormatBytes) override;
  bool DecodeJPEG2000(THtBytes& Data) override { return false; }
  // PNG, GIF (first frame), JPEG and BMP pictures into a new buffer the caller owns
  // (the depths are listed in pngcodec.h and bmpreader.h; a GIF or grey JPEG gives 32
  // bits, a colour JPEG 24; CMYK JPEGs have no depth in the table and fail). Res is
  // nil first and stays nil on failure.
  bool DecodePNG(const THtBytes& Data, THtBitmapData*& Res);
  bool DecodeGIF(const THtBytes& Data, THtBitmapData*& Res) { return DecodePNG(Data, Res); }
  // The same into a buffer of the caller's (left as it was on failure).
  bool DecodePNG(const THtBytes& Data, THtBitmapData& Res) override;
  bool DecodeGIF(const THtBytes& Data, THtBitmapData& Res) override { return DecodePNG(Data, Res); }
  // False, with Res empty, for a depth outside 1, 4, 8, 16, 24, 32, 48.
  bool EncodePNG(const THtBitmapData* ABitmap, THtBytes& Res);
  bool EncodeJPEG(const THtBitmapData* ABitmap, THtBytes& Res);
  bool EncodePNG(THtBitmapData& ABitmap, THtBytes& Res) override { return EncodePNG(&ABitmap, Res); }
  bool EncodeJPEG(THtBitmapData& ABitmap, THtBytes& Res) override { return EncodeJPEG(&ABitmap, Res); }
  // A PNG picture of printed page APage (0-based) of HTML on white, fitted into
  // MaxWidth x MaxHeight where those are positive. A converted office document as
  // Sender gives the pictures its HTML names; a PDF document or a presentation
  // gives the size too: HTML (its first part's) is drawn at that part's size, not
  // printed, and APage only has to be one of its parts. False, Res empty, for a
  // page the HTML or the document does not have. One call at a time.
  bool HTMLtoPNG(TObject* Sender, const String& HTML, Integer APage, Integer MaxWidth, Integer MaxHeight,
                 THtBytes& Res) override;
  String WMZtoSVG(TObject* Sender, THtBytes& PictData, Integer Width, Integer Height, const String& AStyle) override {
    return String();
  }
  THtBytes SVGtoEMF(TObject* Sender, const String& SVG, Integer& Width, Integer& Height) override;
  // Paged: "<style>", Style, a line break and the SVG canvas's rules, "</style><body>",
  // then each printed page's SVG in a "part" div. Not paged: empty.
  String HTMLtoSVG(const String& HTML, const String& Style, Integer Width, Integer Height, bool Paged) override;
  void EMFtoBitmap() {}

 private:
  Integer FMaxPage = 0;                    // the page the HTMLtoPNG call in progress asks for
  THtOfficeDocument* FOfficeDoc = nullptr;  // and the converted document it renders, not owned
  std::mutex FSection;
};
