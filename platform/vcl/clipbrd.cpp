/*
 * Keeps a table of numbered formats with their blocks and exchanges it with the desktop's
 * clipboard through GTK. Setting and emptying change the table; closing publishes it in one go as
 * a list of named targets, and GTK calls back later for the bytes of a target that is asked for.
 * While the program owns the clipboard, or without a display, reads come from the table; otherwise
 * the other program's content is fetched and converted. The state is shared by the whole process
 * and has no lock.
 */
#include "vcl/clipbrd.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "rtl/codepages.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"
#include "vcl/gtkhost.h"

namespace {

// How a format's block becomes the bytes of an X target and back.
enum TTargetKind : uint8_t {
  tkRaw,    // the same bytes
  tkText,   // the block without its zero byte
  tkUTF16,  // UTF-16 with a zero character; the target is UTF-8
  tkDIB     // a device-independent bitmap; the target is a BMP file
};

struct TTarget {
  std::string Name;
  TTargetKind Kind;
};

std::vector<String> GNames;  // registered formats, numbered from 0xC000
constexpr UINT FirstRegistered = 0xC000;

struct TState {
  bool Open = false;
  bool Changed = false;
  bool Emptied = false;   // EmptyClipboard ran since opening
  bool Owner = false;     // the display's clipboard holds what Data holds
  guint Generation = 0;   // of the last offer; a stale clear is ignored
  std::map<UINT, TBytes> Data;
};
TState& State() {
  static TState S;
  return S;
}

bool Fail(int Err) {
  errno = Err;
  return false;
}

bool StartsWith(const std::string& S, const char* P) { return S.rfind(P, 0) == 0; }

// Text kinds lose their zero byte on the way out and regain it on the way in; other names pass
// byte for byte. The comparison is case-sensitive, and "xml" counts anywhere in the name.
TTargetKind KindOfName(const std::string& N) {
  if (N == "HTML Format" || N == "Rich Text Format" || N == "MathML" || StartsWith(N, "text/") ||
      N.find("xml") != std::string::npos)
    return tkText;
  return tkRaw;
}

// The targets a format is offered and read under, the preferred first.
std::vector<TTarget> TargetsOf(UINT F) {
  switch (F) {
    case CF_UNICODETEXT: return {{"UTF8_STRING", tkUTF16}, {"text/plain;charset=utf-8", tkUTF16}};
    case CF_TEXT: return {{"STRING", tkText}};
    case CF_DIB: return {{"image/bmp", tkDIB}};
    case CF_ENHMETAFILE: return {{"image/x-emf", tkRaw}};
    case CF_METAFILEPICT: return {{"image/x-wmf", tkRaw}};
    default: break;
  }
  if (F < FirstRegistered || F - FirstRegistered >= GNames.size()) return {};
  const std::string N = StringToUTF8(GNames[F - FirstRegistered]);
  static const std::map<std::string, std::vector<TTarget>, std::less<>> Known = {
      {"png", {{"image/png", tkRaw}}},
      {"jpeg", {{"image/jpeg", tkRaw}}},
      {"jpg", {{"image/jpeg", tkRaw}}},
      {"gif", {{"image/gif", tkRaw}}},
      {"rich text format", {{"text/rtf", tkText}, {"text/richtext", tkText}}},
      {"mathml", {{"application/mathml+xml", tkText}}},
  };
  std::vector<TTarget> R;
  // Looked up in lower case, since registering ignores case too. A format "PNG" gets image/png
  // first and then its own name "PNG", so a program that knows either can read it.
  if (auto It = Known.find(StringToUTF8(LowerCase(GNames[F - FirstRegistered]))); It != Known.end()) R = It->second;
  R.push_back({N, KindOfName(N)});
  return R;
}

// Steps in whole units, so 41 00 00 00 with Unit 2 ends at 2, where a plain byte search would stop
// at 1. Without a zero unit the result is the size cut to whole units: 5 bytes give 4.
size_t ZeroAt(const TBytes& B, size_t Unit) {
  size_t I = 0;
  for (; I + Unit <= B.size(); I += Unit) {
    bool Zero = true;
    for (size_t K = 0; K < Unit; ++K) Zero = Zero && B[I + K] == 0;
    if (Zero) return I;
  }
  return B.size() - B.size() % Unit;
}

TBytes BlockToTarget(const TBytes& B, TTargetKind K) {
  switch (K) {
    case tkRaw: return B;
    case tkText: return TBytes(B.begin(), B.begin() + ZeroAt(B, 1));
    case tkUTF16: {
      const size_t N = ZeroAt(B, 2) / 2;
      String S(N, u'\0');
      for (size_t I = 0; I < N; ++I) S[I] = Char(B[2 * I] | B[2 * I + 1] << 8);
      const std::string U = StringToUTF8(S);
      return TBytes(U.begin(), U.end());
    }
    case tkDIB: return DIBToBMPFile(B);
  }
  return {};
}

// The reverse of BlockToTarget: the text kinds get their zero back, and a bitmap file loses its
// 14-byte file header. A file too short for that header, or not starting with BM, gives an empty
// block.
TBytes TargetToBlock(const uint8_t* P, size_t N, TTargetKind K) {
  switch (K) {
    case tkRaw: return TBytes(P, P + N);
    case tkText: {
      TBytes R(P, P + N);
      R.push_back(0);
      return R;
    }
    case tkUTF16: {
      const String S = UTF8ToString(P, N);
      TBytes R;
      R.reserve(S.size() * 2 + 2);
      for (Char C : S) {
        R.push_back(uint8_t(C));
        R.push_back(uint8_t(C >> 8));
      }
      R.push_back(0);
      R.push_back(0);
      return R;
    }
    case tkDIB:
      if (N >= 14 && P[0] == 'B' && P[1] == 'M') return TBytes(P + 14, P + N);
      return {};
  }
  return {};
}

GtkClipboard* DisplayClipboard() {
  if (!DisplayOpen()) return nullptr;
  return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

// What the offer of one generation answers for.
struct TOffered {
  UINT Format;
  TTargetKind Kind;
};
// Indexed by the number GTK hands back as Info, so its order must match the target entries Offer
// builds.
std::vector<TOffered> GOffered;

// GTK calls this when a target is requested; the conversion happens now, from the current table,
// not when the offer was made. A format dropped since then returns without setting anything, so
// the request gets no data.
void ProvideTarget(GtkClipboard*, GtkSelectionData* Sel, guint Info, gpointer) {
  if (Info >= GOffered.size()) return;
  auto It = State().Data.find(GOffered[Info].Format);
  if (It == State().Data.end()) return;
  const TBytes B = BlockToTarget(It->second, GOffered[Info].Kind);
  gtk_selection_data_set(Sel, gtk_selection_data_get_target(Sel), 8, B.data(), gint(B.size()));
}

void ClearOffer(GtkClipboard*, gpointer Gen) {
  // Another program took the clipboard (an offer of our own replacing the last
  // one carries a newer generation and keeps the data).
  TState& S = State();
  if (GPOINTER_TO_UINT(Gen) != S.Generation) return;
  S.Owner = false;
  S.Data.clear();
}

void Offer() {
  TState& S = State();
  GtkClipboard* CB = DisplayClipboard();
  if (!CB) {
    // Without a display there is nobody to compete with, so the table itself is the clipboard.
    S.Owner = true;
    return;
  }
  GOffered.clear();
  std::vector<std::string> Names;
  for (const auto& [F, B] : S.Data)
    for (const TTarget& T : TargetsOf(F)) {
      // Two formats may share a target: "PNG" and a format registered as "image/png" both lead to
      // image/png. The lower format number keeps it. Names and GOffered grow together, so one
      // index fits both.
      if (std::find(Names.begin(), Names.end(), T.Name) != Names.end()) continue;
      Names.push_back(T.Name);
      GOffered.push_back({F, T.Kind});
    }
  // Raised before the new offer, because GTK then runs ClearOffer for the one being replaced. When
  // 5 replaces 4, that call carries 4, finds 5 here and leaves the new data alone.
  ++S.Generation;
  if (Names.empty()) {
    if (S.Owner) gtk_clipboard_clear(CB);
    S.Owner = false;
    return;
  }
  std::vector<GtkTargetEntry> E(Names.size());
  // The entries borrow the characters of Names, which must stay unchanged until the call below
  // returns.
  for (size_t I = 0; I < Names.size(); ++I) E[I] = {const_cast<gchar*>(Names[I].c_str()), 0, guint(I)};
  S.Owner = gtk_clipboard_set_with_data(CB, E.data(), guint(E.size()), ProvideTarget, ClearOffer,
                                        GUINT_TO_POINTER(S.Generation));
  // A null list marks every target as storable; StoreClipboard relies on this having been said
  // beforehand.
  if (S.Owner) gtk_clipboard_set_can_store(CB, nullptr, 0);
}

// These names belong to the selection protocol and carry no content, so they must not be taken
// over as formats.
bool IsMetaTarget(const std::string& N) {
  return N == "TARGETS" || N == "TIMESTAMP" || N == "MULTIPLE" || N == "SAVE_TARGETS" || N == "DELETE" ||
         N == "INSERT_SELECTION" || N == "INSERT_PROPERTY";
}

// The wait runs the main loop, so other events and handlers can run before it returns. The result
// is empty both without a display and when nothing is offered.
std::vector<std::string> ForeignTargets() {
  std::vector<std::string> R;
  GtkClipboard* CB = DisplayClipboard();
  GdkAtom* Atoms = nullptr;
  gint N = 0;
  if (!CB || !gtk_clipboard_wait_for_targets(CB, &Atoms, &N)) return R;
  for (gint I = 0; I < N; ++I) {
    gchar* Name = gdk_atom_name(Atoms[I]);
    R.emplace_back(Name);
    g_free(Name);
  }
  g_free(Atoms);
  return R;
}

// Reads a format from another program's offer: its first target that is there.
bool ReadForeign(UINT F, const std::vector<std::string>& Have, TBytes& Out) {
  GtkClipboard* CB = DisplayClipboard();
  for (const TTarget& T : TargetsOf(F)) {
    if (std::find(Have.begin(), Have.end(), T.Name) == Have.end()) continue;
    GtkSelectionData* D = gtk_clipboard_wait_for_contents(CB, gdk_atom_intern(T.Name.c_str(), FALSE));
    if (!D) continue;
    const gint Len = gtk_selection_data_get_length(D);
    // A negative length means the transfer failed, and the next target is tried; zero is a valid,
    // empty answer.
    if (Len >= 0) Out = TargetToBlock(gtk_selection_data_get_data(D), size_t(Len), T.Kind);
    gtk_selection_data_free(D);
    if (Len >= 0) return true;
  }
  return false;
}

// Before a block joins another program's content, that content becomes ours:
// every target it offers is kept under its format (unknown ones under their own
// names), so that offering again loses none of it.
void TakeOverForeign() {
  TState& S = State();
  // Nothing to fetch when the table is already the content, when that content was just dropped, or
  // without a display. Owner stays false until closing, so a second block set in one session comes
  // through here again; the check of S.Data below then keeps the first one from being overwritten.
  if (S.Owner || S.Emptied || !DisplayClipboard()) return;
  const std::vector<std::string> Have = ForeignTargets();
  // The standard formats come first: UTF8_STRING is taken as CF_UNICODETEXT and noted in Taken, so
  // the format registered under the name UTF8_STRING is then skipped instead of holding a second
  // copy.
  std::vector<UINT> Formats = {CF_UNICODETEXT, CF_TEXT, CF_DIB, CF_ENHMETAFILE, CF_METAFILEPICT};
  for (const std::string& N : Have)
    if (!IsMetaTarget(N)) Formats.push_back(RegisterClipboardFormat(UTF8ToString(N)));
  std::vector<std::string> Taken;
  for (UINT F : Formats) {
    bool Already = false;
    for (const TTarget& T : TargetsOf(F))
      Already = Already || std::find(Taken.begin(), Taken.end(), T.Name) != Taken.end();
    TBytes B;
    if (Already || S.Data.count(F) || !ReadForeign(F, Have, B)) continue;
    S.Data[F] = std::move(B);
    for (const TTarget& T : TargetsOf(F)) Taken.push_back(T.Name);
  }
}

UINT ReadableFormat(UINT F) { return F == CF_BITMAP ? CF_DIB : F; }

// Needs four bytes from O on. The top byte is widened before the shift, as 0x80 or more shifted by
// 24 would not fit an int.
uint32_t U32(const TBytes& B, size_t O) { return B[O] | B[O + 1] << 8 | B[O + 2] << 16 | uint32_t(B[O + 3]) << 24; }
void PutU32(TBytes& B, size_t O, uint32_t V) {
  for (int I = 0; I < 4; ++I) B[O + I] = uint8_t(V >> (8 * I));
}

}  // namespace

// The number is the position in GNames plus 0xC000, so the third new name gets 0xC002 and entries
// must not be removed or reordered. The first spelling is the one kept.
UINT RegisterClipboardFormat(StringView Name) {
  if (Name.empty()) return 0;
  for (size_t I = 0; I < GNames.size(); ++I)
    if (SameText(GNames[I], Name)) return UINT(FirstRegistered + I);
  GNames.emplace_back(Name);
  return UINT(FirstRegistered + GNames.size() - 1);
}

String GetClipboardFormatName(UINT Format) {
  if (Format < FirstRegistered || Format - FirstRegistered >= GNames.size()) return {};
  return GNames[Format - FirstRegistered];
}

// The flag is this process's own: it stops nested opening here and tells nothing about other
// programs.
bool OpenClipboard(HWND) {
  TState& S = State();
  if (S.Open) return Fail(EBUSY);
  S.Open = true;
  S.Changed = S.Emptied = false;
  return true;
}

bool CloseClipboard() {
  TState& S = State();
  if (!S.Open) return Fail(EINVAL);
  S.Open = false;
  // Offered once for all blocks set since opening; a session that only read leaves the display's
  // clipboard alone.
  if (S.Changed) Offer();
  S.Changed = S.Emptied = false;
  return true;
}

// Touches the table alone; the display follows when CloseClipboard offers. Emptied keeps a later
// SetClipboardData from fetching the old content back.
bool EmptyClipboard() {
  TState& S = State();
  if (!S.Open) return Fail(EACCES);
  S.Data.clear();
  S.Changed = S.Emptied = true;
  return true;
}

bool SetClipboardData(UINT Format, TBytes Data) {
  TState& S = State();
  if (!S.Open) return Fail(EACCES);
  // Checked before the takeover, so a refused format changes nothing.
  if (Format == 0 || Format == CF_BITMAP || TargetsOf(Format).empty()) return Fail(EINVAL);
  TakeOverForeign();
  S.Data[Format] = std::move(Data);
  S.Changed = true;
  return true;
}

// An empty result can mean an absent format, an empty block or a closed clipboard; errno is set
// here just for the last.
TBytes GetClipboardData(UINT Format) {
  TState& S = State();
  if (!S.Open) {
    errno = EACCES;
    return {};
  }
  Format = ReadableFormat(Format);
  if (S.Owner || !DisplayClipboard()) {
    auto It = S.Data.find(Format);
    return It == S.Data.end() ? TBytes() : It->second;
  }
  TBytes B;
  ReadForeign(Format, ForeignTargets(), B);
  return B;
}

// Works without opening. For another program's content it compares target names and transfers no
// data.
bool IsClipboardFormatAvailable(UINT Format) {
  TState& S = State();
  Format = ReadableFormat(Format);
  if (S.Owner || !DisplayClipboard()) return S.Data.count(Format) > 0;
  const std::vector<std::string> Have = ForeignTargets();
  for (const TTarget& T : TargetsOf(Format))
    if (std::find(Have.begin(), Have.end(), T.Name) != Have.end()) return true;
  return false;
}

void StoreClipboard() {
  if (GtkClipboard* CB = DisplayClipboard(); CB && State().Owner) gtk_clipboard_store(CB);
}

TBytes DIBToBMPFile(const TBytes& DIB) {
  if (DIB.size() < 40) return {};
  const uint32_t HeaderSize = U32(DIB, 0);
  // The fields below are read at the offsets of a 40-byte info header, so smaller header forms are
  // refused.
  if (HeaderSize < 40 || HeaderSize > DIB.size()) return {};
  const int32_t Width = int32_t(U32(DIB, 4)), Height = int32_t(U32(DIB, 8));
  const uint32_t Bits = DIB[14] | DIB[15] << 8;
  const uint32_t Compression = U32(DIB, 16), ImageSize = U32(DIB, 20), ClrUsed = U32(DIB, 32);
  // Bit masks follow a plain info header; the larger headers hold them inside.
  uint64_t Masks = 0;
  if (HeaderSize == 40 && Compression == 3) Masks = 12;
  if (HeaderSize == 40 && Compression == 6) Masks = 16;
  // The colour table: every colour of an 8-bit-or-fewer bitmap unless fewer are
  // used; an optional table of ClrUsed entries for deeper ones.
  uint64_t Colours = ClrUsed;
  if (Bits <= 8 && (Colours == 0 || Colours > (1u << Bits))) Colours = 1u << Bits;
  // A 4-bit bitmap with a plain header and ClrUsed 0 has 16 colours: 40 + 0 + 4 * 16 = 104, so its
  // pixels start at 118 in the file. The sum is 64 bits wide, so a huge ClrUsed fails the size
  // test instead of wrapping.
  const uint64_t Before = HeaderSize + Masks + 4 * Colours;
  if (Before > DIB.size()) return {};
  uint64_t Pixels = ImageSize;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
  // bytes. A negative height marks rows stored top-down, hence the absolute value.
  if (Pixels == 0)
    Pixels = (uint64_t(std::abs(int64_t(Width))) * Bits + 31) / 32 * 4 * uint64_t(std::abs(int64_t(Height)));
  // Capped at the bytes present, which keeps the copy below inside the block.
  Pixels = std::min<uint64_t>(Pixels, DIB.size() - Before);
  TBytes R(14 + Before + Pixels);
  R[0] = 'B';
  R[1] = 'M';
  PutU32(R, 2, uint32_t(R.size()));
  PutU32(R, 10, uint32_t(14 + Before));
  std::memcpy(R.data() + 14, DIB.data(), size_t(Before + Pixels));
  return R;
}
