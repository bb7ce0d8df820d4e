// What the glyph table benchmarks share: the table's own style sheet (as the main
// form sets it), the units a page of glyph pictures needs, and the pages.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>

#include "app/glyphpages.h"
#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "render/svg/svgelements.h"

inline const char16_t* const TableSheet =
    u"body {background: white}\n"
    u".glyph {display: inline-block;\n  width: 80px; height:80px;\n  padding: 0px 0px;\n  margin: 0px 0px;\n"
    u"  border: solid #eee 1px;\n  text-align: center;\n  position: relative;\n  }\n"
    u"  .glyphname {color: gray; font-size: 13px; align: center; background: #eee}\n\n"
    u"  .glyph svg {margin: 10px 10px}\n\n  .glyph:hover {background-color: #ddf}\n"
    u"    .glyph:hover .glyphname {background-color: #88a; color: white}\n\n"
    u"   .sym {position: absolute; right: 2px; bottom: 2px; font-size: 13px; color: navy;}";

inline void InitializeTablePage() {
  static const bool done = (InitializeCSS(), InitializeDraw(), InitializeBackends(), InitializeSVG(),
                            InitializeFonts(), true);
  (void)done;
}

inline const char16_t* const DejaVu = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// 49,382 glyphs; the CJK collections (.ttc) are not read as one font.
inline const char16_t* const DroidFallback = u"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// The page of a font, made once per font.
inline const String& TablePage(const char16_t* File) {
  static std::map<const char16_t*, String> pages;
  auto it = pages.find(File);
  if (it != pages.end()) return it->second;
  InitializeTablePage();
  String html;
  try {
    TOTFFont font;
    font.LoadFromFile(File);
    html = GlyphTableHTML(&font);
  } catch (const Exception&) {
    // A font that is not installed gives an empty page.
  }
  if (const char* out = std::getenv(File == DejaVu ? "VM_GLYPHTABLE_HTML" : "VM_GLYPHTABLE_HTML_LARGE")) {
    std::ofstream f(out);
    f << ToUTF8(html);
  }
  return pages.emplace(File, std::move(html)).first->second;
}
