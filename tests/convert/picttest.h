// The PICT tests' image converter and the reading of the image elements back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/urlcoding.h"
#include "draw/bitmapdata.h"
#include "recordingimageconverter.h"

// "Encodes" a buffer as its width, height and ARGB values, so that tests read the
// decoded pixels back from the image element.
class TPictRawConverter : public TRecordingImageConverter {
 public:
  bool EncodePNG(THtBitmapData& ABitmap, TBytes& Res) override {
    Res.clear();
    auto put = [&Res](Cardinal v) {
      for (Integer i = 0; i < 4; ++i) Res.push_back(Byte(v >> (8 * i)));
    };
    put(Cardinal(ABitmap.Width()));
    put(Cardinal(ABitmap.Height()));
    for (Integer y = 0; y < ABitmap.Height(); ++y)
      for (Integer x = 0; x < ABitmap.Width(); ++x) put(ABitmap.GetPixel(x, y));
    return true;
  }
};

struct TPictDecoded {
  Integer X = 0, Y = 0, W = 0, H = 0;
  Integer Width = 0, Height = 0;
  std::vector<Cardinal> Pixels;
};

// Every image element of the SVG with the pixels our converter wrote.
inline std::vector<TPictDecoded> PictImages(const String& S) {
  std::vector<TPictDecoded> res;
  size_t at = 0;
  while ((at = S.find(u"<image", at)) != String::npos) {
    TPictDecoded d;
    const std::string tag = ToUTF8(S.substr(at, S.find(u"/>", at) - at));
    sscanf(tag.c_str(), "<image x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"", &d.X, &d.Y, &d.W, &d.H);
    const size_t b = S.find(u"base64,", at) + 7, e = S.find(u'"', b);
    String b64 = S.substr(b, e - b);
    std::erase(b64, u'\r');
    std::erase(b64, u'\n');
    size_t amp;
    while ((amp = b64.find(u"&#13;")) != String::npos) b64.erase(amp, 5);
    while ((amp = b64.find(u"&#xA;")) != String::npos) b64.erase(amp, 5);
    const TBytes raw = Base64ToBytes(b64);
    auto get = [&raw](size_t i) {
      return i + 4 <= raw.size() ? Cardinal(raw[i]) | Cardinal(raw[i + 1]) << 8 | Cardinal(raw[i + 2]) << 16 |
                                       Cardinal(raw[i + 3]) << 24
                                 : 0u;
    };
    d.Width = Integer(get(0));
    d.Height = Integer(get(4));
    for (size_t i = 8; i + 4 <= raw.size(); i += 4) d.Pixels.push_back(get(i));
    res.push_back(d);
    at = e;
  }
  return res;
}

class PictImage : public ::testing::Test {
 protected:
  void SetUp() override {
    FBefore = THtDocumentConverter::ImageConverter();
    THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(new TPictRawConverter()));
  }
  void TearDown() override { THtDocumentConverter::RegisterImageConverter(FBefore); }
  IPtr<IHtImageConverter> FBefore;
};

