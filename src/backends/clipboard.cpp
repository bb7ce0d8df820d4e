/*
 * Writes HTML, text and pictures to the system clipboard and reads them back; rich text, MathML
 * and metafiles are only read. Writers hand byte blocks to Put while a TOpenedClipboard keeps the
 * clipboard open. Readers copy a block out, through Read or under an opening of their own, and
 * decode it up to its first zero where it is text. The CF_HTML header holds byte offsets into the
 * very text it belongs to, so its length is worked out before anything is written.
 */
#include "backends/clipboard.h"

#include <cerrno>
#include <cstdio>

#include "core/urlcoding.h"
#include "draw/image.h"
#include "rtl/codepages.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"
#include "vcl/clipbrd.h"

VM_IMPLEMENT_CLASS(THtClipboard)

namespace {

// At least six digits, zero-padded.
std::string Digits(size_t N) {
  char B[24];
  std::snprintf(B, sizeof B, "%06zu", N);
  return B;
}

// "scheme:" with a scheme of two or more characters (a drive letter is one).
bool IsURL(StringView S) {
  size_t I = 0;
  while (I < S.size() && ((S[I] >= u'a' && S[I] <= u'z') || (S[I] >= u'A' && S[I] <= u'Z') ||
                          (I > 0 && ((S[I] >= u'0' && S[I] <= u'9') || S[I] == u'+' || S[I] == u'-' || S[I] == u'.'))))
    ++I;
  return I >= 2 && I < S.size() && S[I] == u':';
}

// Keeps the clipboard open for the life of a scope. When opening fails the constructor throws and
// the destructor does not run, so only an opened clipboard is closed. Copying is off because two
// copies would close it twice.
class TOpenedClipboard {
 public:
  TOpenedClipboard() {
    if (!OpenClipboard(0)) RaiseLastOSError(errno);
  }
  ~TOpenedClipboard() { CloseClipboard(); }
  TOpenedClipboard(const TOpenedClipboard&) = delete;
  TOpenedClipboard& operator=(const TOpenedClipboard&) = delete;
};

void Put(UINT Format, TBytes Block) {
  if (!SetClipboardData(Format, std::move(Block))) RaiseLastOSError(errno);
}

TBytes ZeroEnded(const std::string& S) {
  TBytes B(S.begin(), S.end());
  B.push_back(0);
  return B;
}

// The bytes of a text block up to its first zero (at most the block).
std::string_view UpToZero(const TBytes& B) {
  size_t N = 0;
  while (N < B.size() && B[N]) ++N;
  // The view points into B, so the block must outlive it. Callers pass a temporary and decode it
  // within the same expression.
  return {reinterpret_cast<const char*>(B.data()), N};
}

TBytes Read(UINT Format) {
  TOpenedClipboard Open;
  return GetClipboardData(Format);
}

String ReadUTF8(UINT Format) { return UTF8ToString(UpToZero(Read(Format))); }

UINT Registered(const char16_t* Name) { return RegisterClipboardFormat(Name); }
UINT HTMLFormat() { return Registered(u"HTML Format"); }
UINT HTMLMime() { return Registered(u"text/html"); }
UINT RTFFormat() { return Registered(u"Rich Text Format"); }

}  // namespace

RawByteString CFHTMLSourceURL(const String& ASourceFile) {
  if (!IsURL(ASourceFile)) return StringToUTF8(URLEncode(ASourceFile));
  RawByteString R;
  // Bytes are coded, not characters: a blank gives %20 and é, two bytes in UTF-8, gives %C3%A9. A
  // percent sign stays, so codes already in the URL are not coded twice.
  for (unsigned char C : StringToUTF8(ASourceFile)) {
    if (C <= 0x20 || C >= 0x7F) {
      char B[4];
      std::snprintf(B, sizeof B, "%%%02X", C);
      R += B;
    } else {
      R += char(C);
    }
  }
  return R;
}

RawByteString BuildCFHTML(const String& AHTML, const String& ASourceFile) {
  const std::string Source = CFHTMLSourceURL(ASourceFile);
  const std::string HTML = StringToUTF8(AHTML);
  // The header is 103 bytes besides the source and the two offsets' digits (six
  // each, 115 in all); a fragment ending past 999,999 bytes takes more digits, and
  // the header grows with them.
  size_t StartWidth = 6, EndWidth = 6, Start = 0, End = 0;
  // The offsets count the header, and its length depends on their digits, so the widths are
  // retried until they hold. With an empty source and 1,000,000 bytes of HTML, the first pass
  // gives End = 1,000,117, which has seven digits; the second gives Start = 116 and End =
  // 1,000,118, and the widths agree.
  for (;;) {
    Start = 103 + StartWidth + EndWidth + Source.size();
    End = Start + HTML.size() + 2;
    const size_t SW = Digits(Start).size(), EW = Digits(End).size();
    if (SW == StartWidth && EW == EndWidth) break;
    StartWidth = SW;
    EndWidth = EW;
  }
  std::string R;
  R.reserve(End + 18);
  // The literals from here to the HTML make up the 103 bytes counted above. Changing one means
  // changing that number, or the offsets miss the fragment.
  R += "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:";
  R += Digits(Start);
  R += "\r\nEndFragment:";
  R += Digits(End);
  R += "\r\nSourceURL:";
  R += Source;
  R += "\r\n<!--StartFragment-->\r\n";
  R += HTML;
  R += "\r\n<!--EndFragment-->";
  return R;
}

void THtClipboard::SetHTML(const String& AHTML, const String& AText, const String& ASourceFile) {
  TOpenedClipboard Open;
  const std::string HTML = AHTML.empty() ? std::string() : BuildCFHTML(AHTML, ASourceFile);
  const AnsiString Ansi = StringToAnsi(AText);
  // The conversions above come first, so an exception in them leaves the old content in place.
  if (!EmptyClipboard()) RaiseLastOSError(errno);
  if (!HTML.empty()) {
    Put(HTMLFormat(), ZeroEnded(HTML));
    Put(HTMLMime(), ZeroEnded(StringToUTF8(AHTML)));
  }
  if (!Ansi.empty()) Put(CF_TEXT, ZeroEnded(Ansi));
  if (!AText.empty()) {
    String Text = AText;
    // Only a text with a line break inside and none at its end is extended. Ansi was made from
    // AText, so CF_TEXT goes without the addition.
    if (Text.find(u"\r\n") != String::npos && !(Text.size() >= 2 && Text.compare(Text.size() - 2, 2, u"\r\n") == 0))
      Text += u"\r\n";
    TBytes B;
    B.reserve((Text.size() + 1) * 2);
    // Low byte first: u'A' (0x0041) becomes 41 00, the order in which GetText joins the pairs
    // again.
    for (Char C : Text) {
      B.push_back(uint8_t(C));
      B.push_back(uint8_t(C >> 8));
    }
    B.push_back(0);
    B.push_back(0);
    Put(CF_UNICODETEXT, std::move(B));
  }
}

bool THtClipboard::HasHTML() {
  return IsClipboardFormatAvailable(HTMLFormat()) || IsClipboardFormatAvailable(HTMLMime());
}

String THtClipboard::GetHTML() {
  if (IsClipboardFormatAvailable(HTMLFormat())) return ReadUTF8(HTMLFormat());
  return ReadUTF8(HTMLMime());
}

bool THtClipboard::HasText() {
  return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}

String THtClipboard::GetText() {
  TOpenedClipboard Open;
  if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
    const TBytes B = GetClipboardData(CF_UNICODETEXT);
    String S;
    // Testing I + 1 leaves out an odd last byte. A zero character ends the text even when the
    // block is longer.
    for (size_t I = 0; I + 1 < B.size(); I += 2) {
      const Char C = Char(B[I] | B[I + 1] << 8);
      if (!C) break;
      S += C;
    }
    return S;
  }
  if (IsClipboardFormatAvailable(CF_TEXT)) return AnsiToString(UpToZero(GetClipboardData(CF_TEXT)));
  return {};
}

bool THtClipboard::HasRTF() { return IsClipboardFormatAvailable(RTFFormat()); }
String THtClipboard::GetRTF() { return ReadUTF8(RTFFormat()); }
bool THtClipboard::HasMathML() { return IsClipboardFormatAvailable(Registered(u"MathML")); }
String THtClipboard::GetMathML() { return ReadUTF8(Registered(u"MathML")); }

bool THtClipboard::HasImage() {
  for (UINT F : {CF_BITMAP, CF_DIB, Registered(u"PNG"), Registered(u"JPEG"), Registered(u"JPG"), Registered(u"GIF")})
    if (IsClipboardFormatAvailable(F)) return !HasRTF();
  return false;
}

TBytes THtClipboard::GetBitmap() { return DIBToBMPFile(Read(CF_DIB)); }

void THtClipboard::SetImage(THtImage* AImage) {
  if (!AImage || !AImage->Loaded() || !AImage->GetStream()) return;
  UINT Format = 0;
  switch (AImage->ImageFormat) {
    case ifJPEG: Format = Registered(u"JPEG"); break;
    case ifPNG: Format = Registered(u"PNG"); break;
    case ifGIF: Format = Registered(u"GIF"); break;
    case ifBMP: Format = CF_DIB; break;
    default: return;
  }
  TBytes B = AImage->GetBytes();
  if (Format == CF_DIB) {
    // The clipboard's bitmap is the file without its 14-byte file header.
    if (B.size() <= 14) return;
    B.erase(B.begin(), B.begin() + 14);
  }
  if (B.empty()) return;
  // Opened only once the bytes are ready, so an image that yields none leaves the clipboard
  // untouched.
  TOpenedClipboard Open;
  Put(Format, std::move(B));
}

bool THtClipboard::HasEMF() {
  return IsClipboardFormatAvailable(CF_METAFILEPICT) || IsClipboardFormatAvailable(CF_ENHMETAFILE);
}

TBytes THtClipboard::GetEMF() {
  TOpenedClipboard Open;
  if (IsClipboardFormatAvailable(CF_ENHMETAFILE)) return GetClipboardData(CF_ENHMETAFILE);
  if (IsClipboardFormatAvailable(CF_METAFILEPICT)) return GetClipboardData(CF_METAFILEPICT);
  return {};
}
