/*
 * Asks fontconfig about font families: whether they have outlines, which family really stands
 * behind a name, and the bytes of the matched file. The questions about one name go through Match,
 * which returns a pattern the caller must destroy; strings read from a pattern belong to it and
 * are copied out first. InstalledFontFamilies lists the installed fonts directly instead, without
 * substitution.
 */
#include "gdi/fontinfo.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "rtl/unicode.h"

namespace {
// The configuration's best match for a family name (bold and italic when asked);
// nil when there is none.
FcPattern* Match(StringView Name, bool Bold = false, bool Italic = false) {
  FcPattern* P = FcPatternCreate();
  const std::string N = StringToUTF8(Name);
  FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>(N.c_str()));
  if (Bold) FcPatternAddInteger(P, FC_WEIGHT, FC_WEIGHT_BOLD);
  if (Italic) FcPatternAddInteger(P, FC_SLANT, FC_SLANT_ITALIC);
  // The configuration's rules come before the defaults, and both before FcFontMatch, which expects
  // a completed pattern.
  FcConfigSubstitute(nullptr, P, FcMatchPattern);
  FcDefaultSubstitute(P);
  FcResult R = FcResultNoMatch;
  FcPattern* M = FcFontMatch(nullptr, P, &R);
  FcPatternDestroy(P);
  return M;
}

bool HasOutlines(FcPattern* F) {
  FcChar8* Format = nullptr;
  FcBool Scalable = FcFalse;
  // Scalable alone is not enough: a scalable font in another format, such as Type 1, answers
  // false.
  return FcPatternGetString(F, FC_FONTFORMAT, 0, &Format) == FcResultMatch &&
         (std::strcmp(reinterpret_cast<char*>(Format), "TrueType") == 0 ||
          std::strcmp(reinterpret_cast<char*>(Format), "CFF") == 0) &&
         FcPatternGetBool(F, FC_SCALABLE, 0, &Scalable) == FcResultMatch && Scalable;
}
}  // namespace

bool IsTrueTypeFont(StringView Name) {
  if (Name.empty()) return false;
  FcPattern* M = Match(Name);
  if (!M) return false;
  const bool Outline = HasOutlines(M);
  FcPatternDestroy(M);
  return Outline;
}

std::vector<TInstalledFamily> InstalledFontFamilies() {
  std::vector<TInstalledFamily> r;
  FcPattern* Pat = FcPatternCreate();
  // HasOutlines reads format and scalability from the listed patterns, so both must be requested
  // along with the family.
  FcObjectSet* Os = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_SCALABLE, nullptr);
  FcFontSet* Fs = FcFontList(nullptr, Pat, Os);
  for (int i = 0; Fs && i < Fs->nfont; ++i) {
    const bool Outline = HasOutlines(Fs->fonts[i]);
    FcChar8* Fam = nullptr;
    // A font can carry several family names, for instance in different languages; each becomes an
    // entry of its own.
    for (int k = 0; FcPatternGetString(Fs->fonts[i], FC_FAMILY, k, &Fam) == FcResultMatch; ++k)
      r.push_back({UTF8ToString(reinterpret_cast<const char*>(Fam)), Outline});
  }
  if (Fs) FcFontSetDestroy(Fs);
  FcObjectSetDestroy(Os);
  FcPatternDestroy(Pat);
  // Within a name, entries with outlines sort first, because unique keeps the first of equals: (A,
  // false) and (A, true) leave (A, true).
  std::sort(r.begin(), r.end(), [](const TInstalledFamily& A, const TInstalledFamily& B) {
    return A.Name < B.Name || (A.Name == B.Name && A.Outline > B.Outline);
  });
  // The first of each name carries whether any of its fonts has outlines.
  r.erase(std::unique(r.begin(), r.end(),
                      [](const TInstalledFamily& A, const TInstalledFamily& B) { return A.Name == B.Name; }),
          r.end());
  return r;
}

String ResolveFontFamily(StringView Name) {
  FcPattern* M = Match(Name);
  if (!M) return String(Name);
  FcChar8* Family = nullptr;
  String R(Name);
  if (FcPatternGetString(M, FC_FAMILY, 0, &Family) == FcResultMatch)
    R = UTF8ToString(reinterpret_cast<const char*>(Family));
  FcPatternDestroy(M);
  return R;
}

TBytes GetFontFileData(StringView Family, Integer Weight, bool Italic) {
  // No font file is this large; a larger one is not read into memory.
  constexpr std::streamoff kMaxFontFile = std::streamoff(1) << 30;
  FcPattern* M = Match(Family, Weight >= 700, Italic);
  if (!M) return {};
  FcChar8* File = nullptr;
  std::string path;
  // The path is copied because File points into M, which is destroyed next.
  if (FcPatternGetString(M, FC_FILE, 0, &File) == FcResultMatch) path = reinterpret_cast<const char*>(File);
  FcPatternDestroy(M);
  if (path.empty()) return {};
  // Opening at the end makes tellg give the file size; a failed tellg gives -1 and is refused
  // below.
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return {};
  const std::streamoff size = f.tellg();
  if (size <= 0 || size > kMaxFontFile) return {};
  TBytes b(static_cast<size_t>(size));
  f.seekg(0);
  if (!f.read(reinterpret_cast<char*>(b.data()), size)) return {};
  return b;
}
