/*
 * Steps through a compiled CSS value token by token and turns colour tokens and colour functions
 * into Cardinals. Init puts the cursor on the first token and Next moves it; ReadColor starts from
 * the current token and, for a function, runs on to its closing parenthesis or the end of the
 * list. Identifiers and hashes pass through CSSTokenColor, which writes into the token itself, so
 * later readers of the same list find the converted value.
 */
#include "css/tokensequence.h"

#include <algorithm>
#include <cmath>

#include "core/colors.h"
#include "css/numconv.h"
#include "rtl/sysutils.h"

void TCSSTokenSequence::Init(PCSSTokens PTokens) {
  Index = 0;
  fPTokens = PTokens;
  Count = PTokens ? Integer(PTokens->size()) : 0;
  Eof = Count <= 0;
  T = Eof ? nullptr : &(*PTokens)[0];
}

bool TCSSTokenSequence::Next(Integer Steps) {
  // The sum is made in 64 bits and capped, so a huge step cannot wrap. Index also moves when the
  // step leaves the list: after one step past the last token, Next(-1) finds that token again.
  Index = Integer(std::min<Int64>(Int64(Index) + Steps, INT32_MAX));
  if (Index >= 0 && Index < Count) {
    T = &(*fPTokens)[size_t(Index)];
    Eof = false;
    return true;
  }
  T = nullptr;
  Eof = true;
  return false;
}

Cardinal CSSTokenColor(TCSSToken& AToken) {
  if (AToken.CType == ctHash) {
    if (!AToken.ColorConverted()) AToken.CacheColor(ParseColor(u"#" + AToken.Name));
    return AToken.Color;
  }
  // A token flagged ctfSystemColor falls through to a fresh lookup, and the test after that lookup
  // leaves the first cached value and the flag as they are.
  if (AToken.ColorConverted() && !(AToken.Flags & ctfSystemColor)) return AToken.Color;
  bool sys = false;
  const Cardinal c = ParseCSSColor(AToken.Name, sys);
  if (!AToken.ColorConverted()) {
    AToken.CacheColor(c);
    if (sys) AToken.Flags |= ctfSystemColor;
  }
  return c;
}

// hsl() and hsla() from the function token to its ")": hue in degrees (a bare
// number or an angle), saturation and lightness in percent, an optional alpha
// as a number or a percentage, with commas or blanks (and "/" before the alpha).
bool TCSSTokenSequence::ReadHSL(Cardinal& Color) {
  // Alpha starts at 1, so three components give an opaque colour. Components after the fourth are
  // counted but dropped, and fewer than three leave Color unchanged.
  double v[4] = {0, 0, 0, 1};
  int i = 0;
  while (Next(1) && T->CType != ctClosePar) {
    if (T->CType != ctNumber && T->CType != ctPercentage && T->CType != ctDimension) continue;
    if (i < 4) {
      const double x = std::isfinite(T->AsFloat) ? T->AsFloat : 0;
      v[i] = i == 3 && T->CType == ctPercentage ? x / 100 : x;
    }
    ++i;
  }
  if (i < 3) return false;
  // The double fmod brings negative hues into range: -90 becomes 270, which is 0.75 of a turn.
  const double h = std::fmod(std::fmod(v[0], 360) + 360, 360) / 360;
  const double sat = std::clamp(v[1] / 100, 0.0, 1.0), l = std::clamp(v[2] / 100, 0.0, 1.0);
  // For hsl(120, 100%, 50%) q is 1 and p is 0; channel gives 0, 255 and 0 for red, green and blue,
  // so Color is 0xFF00FF00.
  const double q = l <= 0.5 ? l * (1 + sat) : l + sat - l * sat, p = 2 * l - q;
  const auto channel = [&](double t) {
    t = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
    const double c = t < 1.0 / 6 ? p + (q - p) * 6 * t : t < 0.5 ? q : t < 2.0 / 3 ? p + (q - p) * (2.0 / 3 - t) * 6 : p;
    return Cardinal(std::lround(std::clamp(c, 0.0, 1.0) * 255));
  };
  const Cardinal a = Cardinal(std::lround(std::clamp(v[3], 0.0, 1.0) * 255));
  Color = a << 24 | channel(h + 1.0 / 3) << 16 | channel(h) << 8 | channel(h - 1.0 / 3);
  return true;
}

bool TCSSTokenSequence::ReadColor(Cardinal& Color) {
  if (!T) return false;
  switch (T->CType) {
    case ctIdent: {
      if (!T->ColorConverted() && T->Name == u"inherit") return false;
      const Cardinal c = CSSTokenColor(*T);
      if (c != clHtInvalid) Color = c;
      return true;
    }
    case ctHash: {
      // A converted hash is a colour, transparent black (0) included.
      const Cardinal c = CSSTokenColor(*T);
      if (c == clHtInvalid) return false;
      Color = c;
      return true;
    }
    case ctNumber: {
      const Cardinal c = ParseColor(u"#" + T->Name);
      if (c != clHtInvalid) Color = c;
      return false;
    }
    case ctFunction: {
      if (Count == 1) {
        Color = T->Color;
        return true;
      }
      if (T->Name.size() >= 3 && SameText(StringView(T->Name).substr(0, 3), u"hsl")) return ReadHSL(Color);
      // Each component pushes the earlier ones up a byte: rgb(255, 128, 0) goes 0xFF, 0xFF80,
      // 0xFF8000, and three components without an alpha then get 0xFF on top.
      Cardinal c = 0;
      int i = 0;
      bool based = false;
      while (Next(1)) {
        switch (T->CType) {
          case ctIdent:
          case ctHash:
            // Converted first when nothing read it before: rgba(red, 0.5) is red.
            c = CSSTokenColor(*T);
            based = true;
            break;
          case ctNumber:
            if (based)  // the alpha replaces the named colour's own
              c = (c & 0x00FFFFFF) | Cardinal(RoundToInt(double(T->AsFloat) * 255)) << 24;
            else if (i == 3)
              c |= Cardinal(RoundToInt(double(T->AsFloat) * 255)) << 24;
            else
              c = (c << 8) | (Cardinal(RoundToInt(T->AsFloat)) & 0xFF);
            ++i;
            break;
          case ctPercentage:
            if (based) {
              c = (c & 0x00FFFFFF) | Cardinal(RoundToInt(double(T->AsFloat) * 255 / 100)) << 24;
              ++i;
            } else if (i == 3) {
              c |= Cardinal(RoundToInt(double(T->AsFloat) * 255 / 100)) << 24;
              i = 4;
            } else {
              c = (c << 8) | (Cardinal(RoundToInt(double(T->AsFloat) * 255 / 100)) & 0xFF);
              ++i;
            }
            break;
          case ctClosePar:
            if (i == 3) c |= 0xFF000000u;
            Color = c;
            return true;
          default:
            break;
        }
      }
      if (i == 3) c |= 0xFF000000u;
      Color = c;
      return true;
    }
    default:
      return false;
  }
}
