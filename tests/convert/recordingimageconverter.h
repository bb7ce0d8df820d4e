// An image converter for tests: records what it is asked and answers marked results.
#pragma once

#include "draw/docconverter.h"
#include "rtl/intf.h"

// Keeps the arguments of HTMLtoPNG and the colour of MakeTransparent for a test to inspect. The
// decoders and plain encoders answer false, so a test that needs one overrides it, as
// TPictRawConverter does with EncodePNG.
class TRecordingImageConverter : public TInterfacedObject, public IHtImageConverter {
 public:
  String HTML;
  // Page stays -1 until HTMLtoPNG is called, which tells "not asked" from page 0.
  Integer Page = -1, MaxWidth = 0, MaxHeight = 0;
  Cardinal Transparent = 0;
  // Set by a test to see how its caller copes when EMFtoSVG throws.
  bool EMFRaises = false;
  // A marked SVG that shows what it was given.
  String EMFtoSVG(TObject*, TBytes& Data, Integer Width, Integer Height, const String& Style, bool) override {
    if (EMFRaises) throw Exception(u"Metafile to SVG conversion is not available");
    return u"<svg bytes=" + IntToStr(Int64(Data.size())) + u" w=" + IntToStr(Width) + u" h=" + IntToStr(Height) +
           u" style=\"" + Style + u"\"/>";
  }
  void MakeTransparent(TObject*, TBytes& Data, String& Ext, Cardinal TransparentColor) override {
    Transparent = TransparentColor;
    // The input is replaced as a whole by one known byte, and the extension changes with it, so a
    // test can tell whether the caller took over both.
    Data = TBytes{9};
    Ext = u"PNG";
  }
  bool DecodeJPEG(TBytes&, Integer&) override { return false; }
  bool DecodeJPEG2000(TBytes&) override { return false; }
  bool DecodePNG(const TBytes&, THtBitmapData&) override { return false; }
  bool DecodeGIF(const TBytes&, THtBitmapData&) override { return false; }
  bool EncodePNG(THtBitmapData&, TBytes&) override { return false; }
  bool EncodeJPEG(THtBitmapData&, TBytes&) override { return false; }
  bool HTMLtoPNG(TObject*, const String& AHTML, Integer APage, Integer AMaxWidth, Integer AMaxHeight,
                 TBytes& Res) override {
    HTML = AHTML;
    Page = APage;
    MaxWidth = AMaxWidth;
    MaxHeight = AMaxHeight;
    // The byte is appended, so anything already in Res stays in front of it.
    Res.push_back(0x89);
    return true;
  }
  String WMZtoSVG(TObject*, TBytes&, Integer, Integer, const String&) override { return String(); }
  TBytes SVGtoEMF(TObject*, const String&, Integer&, Integer&) override { return TBytes(); }
  String HTMLtoSVG(const String&, const String&, Integer, Integer, bool) override { return String(); }
};
