#include "gdi/fontinfo.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

#include "rtl/unicode.h"

namespace {
// The configuration's best match for a family name; nil when there is none.
FcPattern* Match(StringView Name) {
  FcPattern* P = FcPatternCreate();
  const std::string N = StringToUTF8(Name);
  FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>(N.c_str()));
  FcConfigSubstitute(nullptr, P, FcMatchPattern);
  FcDefaultSubstitute(P);
  FcResult R = FcResultNoMatch;
  FcPattern* M = FcFontMatch(nullptr, P, &R);
  FcPatternDestroy(P);
  return M;
}
}  // namespace

bool IsTrueTypeFont(StringView Name) {
  if (Name.empty()) return false;
  FcPattern* M = Match(Name);
  if (!M) return false;
  FcChar8* Format = nullptr;
  FcBool Scalable = FcFalse;
  const bool Outline = FcPatternGetString(M, FC_FONTFORMAT, 0, &Format) == FcResultMatch &&
                       (std::strcmp(reinterpret_cast<char*>(Format), "TrueType") == 0 ||
                        std::strcmp(reinterpret_cast<char*>(Format), "CFF") == 0) &&
                       FcPatternGetBool(M, FC_SCALABLE, 0, &Scalable) == FcResultMatch && Scalable;
  FcPatternDestroy(M);
  return Outline;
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
