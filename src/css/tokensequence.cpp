#include "css/tokensequence.h"

#include <cmath>

#include "core/colors.h"
#include "css/numconv.h"

void TCSSTokenSequence::Init(PCSSTokens PTokens) {
  Index = 0;
  fPTokens = PTokens;
  Count = PTokens ? Integer(PTokens->size()) : 0;
  Eof = Count <= 0;
  T = Eof ? nullptr : &(*PTokens)[0];
}

bool TCSSTokenSequence::Next(Integer Steps) {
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
  if (AToken.ColorConverted() && !(AToken.Flags & ctfSystemColor)) return AToken.Color;
  bool sys = false;
  const Cardinal c = ParseCSSColor(AToken.Name, sys);
  if (!AToken.ColorConverted()) {
    AToken.CacheColor(c);
    if (sys) AToken.Flags |= ctfSystemColor;
  }
  return c;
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
