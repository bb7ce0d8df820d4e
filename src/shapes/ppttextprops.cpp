/*
 * Decodes the binary paragraph and character properties of PPT text into CSS styles. Each property
 * structure opens with a bit mask telling which fields follow, and the two property readers step
 * through them in stored order. ReadParagraphRuns and ReadCharacterRuns use them for one shape's
 * text, run by run, while ReadTextMasterStyle gathers defaults by text type and level. The Inherit
 * functions fill gaps in one type's levels from another's, so they belong after the master styles
 * have been read.
 */
#include "shapes/ppttextprops.h"

#include <algorithm>

#include "convert/officeutils.h"
#include "core/colormath.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"
#include "shapes/officeartshape.h"

namespace {

// Text types beyond these are not kept: the atoms' instances are 12-bit values.
constexpr Integer kPPTMaxTextTypes = 16;

// Little-endian fields of one structure; past its end every field reads 0 and
// the position stays at the end.
struct TPPTFieldReader {
  // The position lives in the stream, so readers over one stream carry on from each other, as when
  // ReadParagraphRuns hands over to ReadParagraphProperties.
  TStream* S;
  Int64 End;
  template <class T>
  T Get() {
    T v{};
    // A field that fits only in part is not read: with 2 bytes left a Cardinal gives 0 and the
    // position jumps to End, which lets the callers' loops stop.
    if (S->Position() + Int64(sizeof(T)) <= End) {
      S->ReadData(v);
    } else if (S->Position() < End) {
      S->SetPosition(End);
    }
    return v;
  }
};

// 576 master units and 96 CSS pixels make an inch, so 288 becomes 48.
Integer PPTMasterToPixels(Integer AValue) { return Integer(Round(double(AValue) / 576 * 96)); }

void PPTSetPxOrEmpty(TCSSStyleSet& AStyle, const String& AName, Integer APixels) {
  AStyle.SetValue(AName, APixels != 0 ? IntToStr(APixels) + u"px" : String());
}

// Negative values are distances in master units, others a percentage of 16 pixels: -48 and 50 both
// give 8.
Integer PPTSpacing(SmallInt AValue) {
  return AValue < 0 ? PPTMasterToPixels(-Integer(AValue)) : Integer(Round(double(AValue) * 16 / 100));
}

void PPTGrowLevels(TStyleTypeLevelArray& ALevels, Integer AType, Integer ACount) {
  if (Integer(ALevels.size()) <= AType) ALevels.resize(size_t(AType) + 1);
  auto& l = ALevels[size_t(AType)];
  if (Integer(l.size()) < ACount) l.resize(size_t(ACount));
}

}  // namespace

String TPPTTextInfoContainer::GetFontName(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Integer(Fonts.size())) return u"Arial";
  return Fonts[size_t(AIndex)];
}

void TPPTTextInfoContainer::AddFontEntity(const TBytes& AAtom) {
  String name;
  // Takes at most 32 UTF-16 units, low byte first. An empty name is still added below, since
  // GetFontName finds fonts by position.
  for (size_t i = 0; i + 1 < std::min<size_t>(AAtom.size(), 64); i += 2) {
    const Char c = Char(AAtom[i] | (AAtom[i + 1] << 8));
    if (c == 0) break;
    name += c;
  }
  Fonts.push_back(std::move(name));
}

// ABulletText must come in empty. It becomes li when the bullet flag is on, then the character's
// entity, then gains spans for font, size and colour, colour outermost. With AStyles false the
// bullet is still worked out and the stream moves on just the same.
void ReadParagraphProperties(TStream* AStream, Int64 AEnd, const TPPTFontSource& AFonts, bool AMasterIndent,
                             String& ABulletText, TCSSStyleSet& AStyle, bool AStyles) {
  TPPTFieldReader r{AStream, AEnd};
  // Fields do not follow the order of the mask bits: 0x80 comes before 0x10, and 0x4000 before
  // 0x100. Reordering these tests would misread the fields after them.
  const Cardinal mask = r.Get<Cardinal>();
  Word flags = 0;
  if (mask & 0xF) {
    flags = r.Get<Word>();
    if (flags & 0x1) ABulletText = u"li";
  }
  // Every present field is read, used or not, so the next one stays aligned.
  if (mask & 0x80) {
    const Word ch = r.Get<Word>();
    if (!ABulletText.empty()) ABulletText = u"&#" + IntToStr(ch) + u";";
  }
  if (mask & 0x10) {
    const Word font = r.Get<Word>();
    // The name sits in a CSS string inside an HTML attribute, so it is escaped for CSS first, then
    // for HTML.
    if ((flags & 0x2) && !ABulletText.empty() && AFonts)
      ABulletText = u"<span style=\"font-family: '" + EncodeHTMLAttr(CSSStringText(AFonts(font))) + u"'\">" +
                    ABulletText + u"</span>";
  }
  if (mask & 0x40) {
    const SmallInt size = r.Get<SmallInt>();
    if ((flags & 0x8) && !ABulletText.empty())
      ABulletText = u"<span style=\"font-size: " +
                    (size < 0 ? IntToStr(-Integer(size)) + u"pt" : IntToStr(size) + u"%") + u"\">" + ABulletText +
                    u"</span>";
  }
  if (mask & 0x20) {
    const Cardinal color = r.Get<Cardinal>();
    // Stored with red in the low byte.
    if ((flags & 0x4) && !ABulletText.empty())
      ABulletText = u"<span style=\"color: #" + ColorToHex(SwapRedBlue(color & 0xFFFFFF)) + u"\">" + ABulletText +
                    u"</span>";
  }
  if (mask & 0x800) {
    static const char16_t* const kAlign[] = {u"left", u"center", u"right"};
    const Word a = r.Get<Word>();
    if (AStyles) AStyle.SetValue(u"text-align", a < 3 ? kAlign[a] : u"justify");
  }
  if (mask & 0x1000) {
    const SmallInt v = r.Get<SmallInt>();
    // A stored 100 gives (100 + 20) / 100 = 1.2, and -576 gives 96px.
    if (AStyles)
      AStyle.SetValue(u"line-height", v < 0 ? IntToStr(PPTMasterToPixels(-Integer(v))) + u"px"
                                            : FloatToStrDot((double(v) + 20) / 100, 2));
  }
  if (mask & 0x2000) {
    const SmallInt v = r.Get<SmallInt>();
    if (AStyles) PPTSetPxOrEmpty(AStyle, u"margin-top", PPTSpacing(v));
  }
  if (mask & 0x4000) {
    const SmallInt v = r.Get<SmallInt>();
    if (AStyles) PPTSetPxOrEmpty(AStyle, u"margin-bottom", PPTSpacing(v));
  }
  Integer left = 0;
  if (mask & 0x100) {
    left = r.Get<Word>();
    if (AStyles) PPTSetPxOrEmpty(AStyle, u"margin-left", PPTMasterToPixels(left));
  }
  if (mask & 0x400) {
    Integer indent = r.Get<Word>();
    // A master indent is measured from the same edge as the margin, but CSS counts from the
    // margin: margin 96 and indent 144 leave 48, or 8 pixels.
    if (AMasterIndent) indent = std::max(0, indent - left);
    if (AStyles) PPTSetPxOrEmpty(AStyle, u"text-indent", PPTMasterToPixels(indent));
  }
  if (mask & 0x8000) r.Get<Word>();
  if (mask & 0x100000) {
    const Word count = r.Get<Word>();
    String stops;
    // The position test ends the loop when count promises more stops than the data holds.
    for (Word i = 0; i < count && AStream->Position() < AEnd; ++i) {
      const SmallInt pos = r.Get<SmallInt>();
      r.Get<Word>();
      stops += IntToStr(PPTMasterToPixels(pos)) + u"px ";
    }
    if (count != 0 && AStyles) AStyle.SetValue(u"tab-stops", stops);
  }
  if (mask & 0x10000) r.Get<Word>();
  if (mask & 0xE0000) {
    const Word wrap = r.Get<Word>();
    if ((mask & 0x40000) && !(wrap & 0x2) && AStyles) AStyle.SetValue(u"word-break", u"break-word");
  }
  // The read comes first in the condition, so the field is consumed even when AStyles is false.
  if (mask & 0x200000)
    if (r.Get<Word>() == 1 && AStyles) AStyle.SetValue(u"direction", u"rtl");
}

void ReadCharacterProperties(TStream* AStream, Int64 AEnd, Integer& AColor, Integer& AFont, TCSSStyleSet& AStyle) {
  TPPTFieldReader r{AStream, AEnd};
  const Cardinal mask = r.Get<Cardinal>();
  if (mask & 0x3EB7) {
    const Word f = r.Get<Word>();
    // The mask says whether a flag is given, f whether it is on: given but off sets an empty
    // value, not given leaves the style alone.
    if (mask & 0x1) AStyle.SetValue(u"font-weight", (f & 0x1) ? u"bold" : u"");
    if (mask & 0x2) AStyle.SetValue(u"font-style", (f & 0x2) ? u"italic" : u"");
    if (mask & 0x4) AStyle.SetValue(u"text-decoration", (f & 0x4) ? u"underline" : u"");
    if ((mask & 0x10) && (f & 0x10)) AStyle.SetValue(u"text-shadow", u"2px 2px 2px #555");
  }
  if (mask & 0x10000) AFont = r.Get<Word>();
  if (mask & 0x200000) r.Get<Word>();
  if (mask & 0x400000) r.Get<Word>();
  if (mask & 0x800000) r.Get<Word>();
  if (mask & 0x20000) AStyle.SetValue(u"font-size", IntToStr(r.Get<Word>()) + u"pt");
  if (mask & 0x40000) {
    AColor = Integer(r.Get<Cardinal>());
    // Callers take 0 as no colour, so a stored 0 becomes -1 to stay distinct.
    if (AColor == 0) AColor = -1;
  }
  if (mask & 0x80000) {
    const SmallInt pos = r.Get<SmallInt>();
    if (pos != 0) {
      AStyle.SetValue(u"vertical-align", pos < 0 ? u"sub" : u"super");
      // Has to follow the size field, because it replaces that size with a relative one.
      AStyle.SetValue(u"font-size", u"0.8em");
    }
  }
}

void TOfficeArtShape::ReadParagraphRuns(TStream* AStream, Int64 AEndPosition, Integer ATextLength) {
  const Int64 end = std::min(AEndPosition, AStream->Size());
  // The runs cover the text and its final paragraph mark: a text that ends with
  // an empty paragraph has a last run of one character, and the character runs
  // are read after it.
  Int64 remaining = Int64(ATextLength) + 1;
  // Run starts count from 1. For 5 characters remaining begins at 6, so two runs of 3 start at 1
  // and 4 and end the loop.
  Integer start = 1;
  TOfficeObject* owner = Owner;
  const TPPTFontSource fonts = [owner](Integer i) { return owner ? owner->GetFontName(i) : String(u"Arial"); };
  TPPTFieldReader r{AStream, end};
  do {
    if (AStream->Position() >= end) break;
    const Integer count = r.Get<Integer>();
    remaining -= count;
    const Word level = r.Get<Word>();
    String bullet;
    TCSSStyleSet style;
    ReadParagraphProperties(AStream, end, fonts, false, bullet, style, !TextOnly);
    AddParagraphRun(start, count, style, bullet, level);
    // A count from the data may be negative or huge, so the sum is made in 64 bits and held within
    // Integer's range.
    start = Integer(std::clamp<Int64>(Int64(start) + count, -0x7FFFFFFF, 0x7FFFFFFF));
  } while (remaining > 0);
}

void TOfficeArtShape::ReadCharacterRuns(TStream* AStream, Int64 AEndPosition, Integer ATextLength) {
  const Int64 end = std::min(AEndPosition, AStream->Size());
  // Starts without the extra character: for 5 characters a run of 6 is accepted, but after a run
  // of 5 the loop ends and a separate run for the final mark stays unread.
  Int64 remaining = ATextLength;
  Integer start = 1;
  TPPTFieldReader r{AStream, end};
  do {
    if (AStream->Position() >= end) break;
    const Integer count = r.Get<Integer>();
    // The runs cover the text and its final paragraph mark.
    if (count > remaining + 1) break;
    remaining -= count;
    // A run without a font of its own (-1) takes its level's.
    Integer color = 0, font = -1;
    TCSSStyleSet style;
    ReadCharacterProperties(AStream, end, color, font, style);
    AddCharacterRun(start, count, &style, color, font);
    start = Integer(std::clamp<Int64>(Int64(start) + count, -0x7FFFFFFF, 0x7FFFFFFF));
  } while (remaining > 0);
}

void ReadTextMasterStyle(TPPTTextInfoContainer& AInfo, TStream* AStream, Integer ALength, Integer ATextType,
                         bool AHasLevelNumbers) {
  const Int64 end = std::min(AStream->Position() + Int64(std::max(0, ALength)), AStream->Size());
  TPPTFieldReader r{AStream, end};
  const Integer n = r.Get<Word>();
  if (ATextType >= 0 && ATextType < kPPTMaxTextTypes) {
    const TPPTFontSource fonts = [&AInfo](Integer i) { return AInfo.GetFontName(i); };
    // Each level takes at least its two masks: a count the atom cannot hold
    // grows nothing.
    const Integer levels = Integer(std::min<Int64>(n, (end - AStream->Position()) / 8));
    PPTGrowLevels(AInfo.ParagraphLevels, ATextType, levels);
    PPTGrowLevels(AInfo.CharacterLevels, ATextType, levels);
    for (Integer i = 0; i < levels && AStream->Position() < end; ++i) {
      if (AHasLevelNumbers) r.Get<Word>();
      String bullet;
      TCSSStyleSet pf;
      ReadParagraphProperties(AStream, end, fonts, true, bullet, pf);
      AInfo.ParagraphLevels[size_t(ATextType)][size_t(i)].Style.Merge(pf);
      Integer color = 0, font = -1;
      TCSSStyleSet cf;
      ReadCharacterProperties(AStream, end, color, font, cf);
      TOfficeTextRun& c = AInfo.CharacterLevels[size_t(ATextType)][size_t(i)];
      c.Style.Merge(cf);
      // 0 and -1 mark an absent colour and font; the level then keeps what it had.
      if (color != 0) c.Color = color;
      if (font != -1) c.Font = font;
    }
  }
  // Leaves the stream at the atom's end even when the type was skipped or levels were left over.
  AStream->SetPosition(end);
}

void InheritTextLevels(TStyleTypeLevelArray& ALevels, Integer AFrom, Integer AToType) {
  if (AFrom < 0 || AToType < 0 || AFrom >= Integer(ALevels.size())) return;
  // Grown before the references are taken, since a resize may move the arrays; it also keeps to[i]
  // in range for every source level.
  PPTGrowLevels(ALevels, AToType, Integer(ALevels[size_t(AFrom)].size()));
  const auto& from = ALevels[size_t(AFrom)];
  auto& to = ALevels[size_t(AToType)];
  for (size_t i = 0; i < from.size(); ++i) {
    to[i].Style.AddMissing(from[i].Style);
    if (to[i].Color == 0) to[i].Color = from[i].Color;
    if (to[i].Text.empty()) to[i].Text = from[i].Text;
    if (to[i].Font == 0) to[i].Font = from[i].Font;
  }
}

// Types 0 and 1 are only sources here, so the order of the calls does not matter.
void InheritStandardTextLevels(TStyleTypeLevelArray& ALevels) {
  InheritTextLevels(ALevels, 1, 5);
  InheritTextLevels(ALevels, 0, 6);
  InheritTextLevels(ALevels, 1, 7);
  InheritTextLevels(ALevels, 1, 8);
}
