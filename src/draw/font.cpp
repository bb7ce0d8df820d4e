#include "draw/font.h"

#include <algorithm>

#include "draw/canvas.h"
#include "draw/fontcollection.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtFontWidthRec)
VM_IMPLEMENT_CLASS(THtFont)

THtFont* THtFontMeta::Create(THtFontCollection*, const String&, Single, THtFontStyles) const {
  throw EAbstractError();
}

THtFont::THtFont(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
    : FSize(AHeight * 72 / 96), FHeight(AHeight), FFamily(AFamily), FStyle(AStyle), FOwner(AOwner) {
  RealName = AFamily;
  if (AOwner && AOwner->CanvasClass()) AOwner->CanvasClass()->DecodeFontFamily(RealName);
  // Most fonts of a page measure a few dozen words; the table grows for the rest.
  FWidths = std::make_unique<THtObjectDictionary>(63, true, HtKeyField<&THtFontWidthRec::s>);
}

namespace {
// The 0-based start and length of a 1-based range, clipped to s.
bool ClipRange(const String& s, Integer AFirstChar, Integer ALength, size_t& start, size_t& len) {
  const Int64 first = std::max<Int64>(Int64(AFirstChar) - 1, 0);
  const Int64 last = std::min<Int64>(Int64(AFirstChar) - 1 + ALength, Int64(s.size()));
  if (last < first) return false;
  start = size_t(first);
  len = size_t(last - first);
  return true;
}
}  // namespace

bool THtFont::GetWidth(const String& s, Integer AFirstChar, Integer ALength, Single& W) const {
  size_t start, len;
  if (!ClipRange(s, AFirstChar, ALength, start, len)) return false;
  const Char* p = s.data() + start;
  const Integer slot = FWidths->IndexOfKeyBuf(FWidths->HashFunc(p, Integer(len)), p, Integer(len));
  if (slot < 0) return false;
  W = static_cast<const THtFontWidthRec*>(FWidths->Slots[slot].Value)->width;
  return true;
}

void THtFont::AddWidth(const String& s, Single W) {
  auto* rec = new THtFontWidthRec(s, W);
  FWidths->Add(rec->s, rec);
}

void THtFont::AddWidth(const String& s, Integer AFirstChar, Integer ALength, Single W) {
  size_t start, len;
  if (!ClipRange(s, AFirstChar, ALength, start, len)) return;
  // The range goes into the record as it is cut, not through a copy.
  auto* rec = new THtFontWidthRec(s.substr(start, len), W);
  FWidths->Add(rec->s, rec);
}
