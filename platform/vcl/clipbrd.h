// The clipboard as the program sees it: numbered formats holding blocks of bytes,
// set between OpenClipboard and CloseClipboard.
//
// On a display the formats are offered to other programs as X selection targets
// of the CLIPBOARD selection (the text formats as UTF8_STRING, text/plain and
// STRING, a device-independent bitmap as image/bmp, pictures and rich text under
// their MIME types, other registered formats under their own names), and what
// other programs offer is read back the same way. Without a display (tests) the
// clipboard lives inside the process. Failing calls return false and set errno.
#pragma once

#include "rtl/types.h"
#include "vcl/messages.h"

inline constexpr UINT CF_TEXT = 1, CF_BITMAP = 2, CF_METAFILEPICT = 3, CF_DIB = 8, CF_UNICODETEXT = 13,
                      CF_ENHMETAFILE = 14;

// The number of a named format, the same for the same name in any letter case;
// registered numbers start at 0xC000. 0 for an empty name.
UINT RegisterClipboardFormat(StringView Name);
// The name a registered format was given; empty for the standard formats.
String GetClipboardFormatName(UINT Format);

// Opens the clipboard for this program; false (EBUSY) while it is already open.
bool OpenClipboard(HWND Owner);
// Closes it; the formats set since opening are then offered. False (EINVAL) when
// it was not open.
bool CloseClipboard();
// Drops every format and makes the program the clipboard's owner.
bool EmptyClipboard();
// Hands a block over under a format (replacing that format's block). Text blocks
// end with a zero character as the formats define them: CF_TEXT ANSI bytes,
// CF_UNICODETEXT UTF-16 (little-endian), registered text formats bytes; CF_DIB is
// a BITMAPINFOHEADER with its colours and the pixels. Without EmptyClipboard
// first, the block joins what the clipboard already holds, also when another
// program put it there. CF_BITMAP is not accepted (a handle, no bytes).
bool SetClipboardData(UINT Format, TBytes Data);
// The block of a format (text formats with their zero), empty when absent or the
// clipboard is not open. CF_BITMAP reads as CF_DIB.
TBytes GetClipboardData(UINT Format);
bool IsClipboardFormatAvailable(UINT Format);
// A BMP file of a device-independent bitmap (a BITMAPINFOHEADER, its bit masks
// or colour table, then the pixels): the 14-byte file header in front, the pixel
// offset counting the masks and colours. Empty for a block too short to hold its
// header and colours; pixels missing at the end are left out.
TBytes DIBToBMPFile(const TBytes& DIB);
// Hands what the program offers to a clipboard manager, so that it stays after
// the program ends. Nothing when the program offers nothing or there is no display.
void StoreClipboard();
