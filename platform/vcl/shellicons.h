// Icons of the desktop's icon theme, as PNG bytes: the icon of a kind of file,
// told by its name alone, and the standard system icons.
#pragma once

#include "rtl/types.h"

// The standard system icons by their numbers.
inline constexpr Integer IDI_HAND = 32513, IDI_QUESTION = 32514, IDI_EXCLAMATION = 32515, IDI_ASTERISK = 32516,
                         IDI_WINLOGO = 32517, IDI_SHIELD = 32518, IDI_WARNING = IDI_EXCLAMATION,
                         IDI_ERROR = IDI_HAND, IDI_INFORMATION = IDI_ASTERISK;

// The icon shown for files of that name's content type (the file is never
// looked at, so it need not exist), 16 pixels (small) or 32; empty when the theme
// has none.
TBytes ShellFileIcon(StringView FileName, bool Large);
// A standard icon, 32 pixels; an unknown number gives the system's logo.
TBytes SystemIcon(Integer IconId);
