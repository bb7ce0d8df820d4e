// Untrusted font bytes as a document's font: added to a font collection of the
// default canvas, matched, measured (and its layout tables read for how words
// join) and drawn with a text of a few characters;
// then added to the process as the GDI-role collection adds stream fonts,
// measured and drawn by a print-mode GDI canvas, and removed again.
// A damaged font must be refused or drawn from its bounded bytes; nothing may
// crash, hang or read outside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "backends/canvasdx.h"
#include "backends/canvasgdi.h"
#include "backends/fontgdi.h"
#include "draw/draw_init.h"
#include "gdi/gdifonts.h"
#include "gdi/raster.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

namespace {

void Draw(const TBytes& Font, const String& Family, Single Height, THtFontStyles Style, const String& Text);
void DrawGDI(const TBytes& Font, const String& Family, Single Height, THtFontStyles Style, const String& Text);

}  // namespace

// Font configuration and the shaper's font map keep a little memory for the
// process that they never free (the unit tests check our own releases, with the
// font caches torn down at their end).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libpangoft2\n"; }

// The start-up, and one font drawn, before the first input: what the libraries
// set up once is not taken for a leak of an input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitializeDraw();
  InitializeBackends();
  Draw(TBytes(), u"DejaVu Sans", 16, {}, u"Hello");
  std::atexit([] {
    FinalizeBackends();
    FinalizeDraw();
    ReleaseRasterCaches();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  // A header: height, style, the characters to draw and the family the font is
  // added under (the seeds give each font's own, so that it draws), then the font.
  const Single height = Single(data[0] % 64) + Single(data[1]) / 256;
  const THtFontStyles style = THtFontStyles::FromBits(data[2] & 0x3F);
  const size_t nchars = data[3] % 8, nname = data[4] % 32;
  const size_t at = 5 + nchars * 2 + nname;
  if (size < at) return 0;
  String text;
  for (size_t i = 0; i < nchars; ++i) text += Char(data[5 + 2 * i] | data[6 + 2 * i] << 8);
  String family;
  for (size_t i = 0; i < nname; ++i) family += Char(data[5 + nchars * 2 + i]);
  const TBytes font(data + at, data + size);
  Draw(font, family, height, style, text);
  DrawGDI(font, family, height, style, text);
  return 0;
}

namespace {

void Draw(const TBytes& Font, const String& Family, Single Height, THtFontStyles Style, const String& Text) {
  static TBitmap bmp;
  if (bmp.Width() == 0) bmp.SetSize(64, 32);
  std::unique_ptr<THtFontCollection> col(THtCanvasDX::ClassInfo().CreateFontCollection());
  TBytesStream st(Font);
  col->AddFontStream(Family, &st);
  THtFont* f = col->GetFont(Family, Height, Style);
  THtTextStyle ts;
  ts.Color = 0xFF000000;
  THtCanvasDX::ClassInfo().MeasureString(Text, f, ts, 1, 1, -1);
  // The face's layout tables read for how words join.
  THtCanvasDX::ClassInfo().TextJoin(u"or", f, 1, 2);
  THtCanvasDX c;
  THtCanvasScene s;
  s.Init(&bmp.Canvas(), {0, 0, 64, 32});
  c.BeginScene(s);
  c.DrawString(Text, {0, 0, 64, 32}, f, ts, 1, -1);
  std::unique_ptr<THtTextObject> o(c.CreateTextObject(Text, f, ts, {0, 0, 64, 32}, 1, -1));
  ts.LetterSpacing = 1;
  std::unique_ptr<THtTextObject> spaced(c.CreateTextObject(Text, f, ts, {0, 0, 64, 32}, 1, -1));
  c.DrawTextObject(o.get(), {0, 0, 64, 32}, f);
  c.DrawTextObject(spaced.get(), {0, 0, 64, 32}, f);
  c.EndScene();
}

void DrawGDI(const TBytes& Font, const String& Family, Single Height, THtFontStyles Style, const String& Text) {
  // The stream fonts of the GDI-role collection stay for the process; the fuzzer
  // removes each again so that inputs do not pile up.
  Cardinal n = 0;
  Pointer added = Font.empty() ? nullptr : AddFontMemResourceEx(Font.data(), Cardinal(Font.size()), nullptr, &n);
  {
    static TBitmap bmp;
    if (bmp.Width() == 0) bmp.SetSize(64, 32);
    THtFontGDI f(nullptr, Family, Height, Style);
    THtTextStyle ts;
    ts.Color = 0xFF000000;
    THtCanvasGDI::ClassInfo().MeasureString(Text, &f, ts, 1, 1, -1);
    THtCanvasGDI c;
    c.PrintMode = true;
    c.AllowGDIP = false;
    THtCanvasScene s;
    s.Init(&bmp.Canvas(), {0, 0, 64, 32});
    s.Scale = 2;
    c.BeginScene(s);
    try {
      c.DrawString(Text, {0, 0, 64, 32}, &f, ts, 1, -1);
    } catch (const EOSError&) {
      // A failed GDI call raises the OS error.
    }
    c.EndScene();
  }
  if (added) RemoveFontMemResourceEx(added);
}

}  // namespace
