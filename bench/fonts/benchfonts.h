// Fonts several font benchmarks load: the largest of the machine's fonts by glyph count.
#pragma once

inline const char* const kSignWriting = "/usr/share/fonts/truetype/noto/NotoSansSignWriting-Regular.ttf";
