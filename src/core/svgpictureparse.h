// The scope of an SVG picture's parse, in which the markup tokenizer treats
// entity references past an SVG document's expansion budget as an error.
#pragma once

#include "rtl/types.h"

// While one lives, SVG documents parsed on this thread are pictures: entity
// references past their expansion budget stop the parse with
// EHtmlParserException (the picture loader catches it and leaves the picture
// unloaded). Pages keep such references as written, since a page's parse has
// no caller ready for a parser error.
class TSVGPictureParse {
 public:
  TSVGPictureParse() { ++Depth(); }
  ~TSVGPictureParse() { --Depth(); }
  TSVGPictureParse(const TSVGPictureParse&) = delete;
  TSVGPictureParse& operator=(const TSVGPictureParse&) = delete;
  static bool Active() { return Depth() > 0; }

 private:
  static Integer& Depth() {
    thread_local Integer depth = 0;
    return depth;
  }
};
