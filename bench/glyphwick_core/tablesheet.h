// What the glyph table benchmarks share: the table's own style sheet (as the main
// form sets it) and the units a page of glyph pictures needs.
#pragma once

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "fonts/fonts_init.h"
#include "render/svgelements.h"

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
