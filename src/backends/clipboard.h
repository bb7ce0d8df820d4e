// The clipboard in the formats documents are exchanged in: HTML fragments
// ("HTML Format", CF_HTML), text, rich text, MathML, pictures and metafiles.
#pragma once

#include "rtl/object.h"

class THtImage;

// The CF_HTML text of a fragment: the header with byte offsets (start and end of
// the fragment, six digits each), the source line, the fragment comments around
// the HTML in UTF-8 and the CR LF after it. No zero byte at the end.
RawByteString BuildCFHTML(const String& AHTML, const String& ASourceFile);
// The source name as the "SourceURL:" line writes it: a URL stays as it is (only
// blanks, controls and non-ASCII characters are percent-coded, so the line holds
// together); a file name is URL-encoded.
RawByteString CFHTMLSourceURL(const String& ASourceFile);

// Class methods only. Each that opens the clipboard closes it before returning,
// also after an exception; a clipboard that cannot be opened raises EOSError.
class THtClipboard : public TObject {
  VM_CLASS(THtClipboard, TObject)
 public:
  // Replaces the clipboard's content with the fragment ("HTML Format", and its
  // UTF-8 as "text/html" for the programs of this platform) and the text (ANSI
  // and Unicode; the Unicode copy of a text with CR LF in it ends with CR LF).
  static void SetHTML(const String& AHTML, const String& AText, const String& ASourceFile);
  static bool HasHTML();
  // The whole CF_HTML data (header, comments and fragment); a clipboard holding
  // HTML only as "text/html" gives that. Empty when there is none.
  static String GetHTML();
  static bool HasText();
  // The Unicode text, else the ANSI text, else empty.
  static String GetText();
  static bool HasRTF();
  static String GetRTF();
  static bool HasMathML();
  static String GetMathML();
  // A bitmap or picture is there and rich text is not.
  static bool HasImage();
  // The device-independent bitmap as BMP file bytes; empty when there is none.
  static TBytes GetBitmap();
  // Adds a loaded image's bytes in the format of its kind (JPEG, PNG, GIF; a BMP
  // file as a device-independent bitmap) to what the clipboard holds.
  static void SetImage(THtImage* AImage);
  static bool HasEMF();
  // The enhanced metafile, else the Windows metafile, else empty.
  static TBytes GetEMF();
};
