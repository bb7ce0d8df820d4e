// Type 1 programs into the format-neutral program: the PostScript interpreter
// builds the font's dictionaries, and the glyphs the encoding names are taken
// in code order.
#include <algorithm>
#include <cmath>

#include "fonts/cfffont.h"
#include "fonts/glyphnames.h"
#include "fonts/psinterpreter.h"
#include "rtl/streams.h"

namespace {

// NaN is caught first because clamp would let it through, and the clamp comes before the cast
// because converting an out-of-range double to an integer is undefined. Halves go to the even
// neighbour: -12.5 gives -12.
Integer RoundNumber(double v) {
  if (std::isnan(v)) return 0;
  return Integer(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0)));
}

}  // namespace

void TCFFFont::LoadType1(TStream& Stream) {
  if (auto* b = dynamic_cast<TBytesStream*>(&Stream)) {
    TBytes bytes = b->Bytes();
    bytes.resize(size_t(std::max<Int64>(0, b->Size())));
    LoadType1(bytes);
    return;
  }
  Stream.SetPosition(0);
  const Int64 size = Stream.Size();
  TBytes bytes(size > 0 ? size_t(size) : 0);
  // A short read trims the buffer, so the interpreter gets no trailing zero bytes.
  if (!bytes.empty()) bytes.resize(size_t(Stream.Read(bytes.data(), Integer(bytes.size()))));
  LoadType1(bytes);
}

// Whatever is kept is copied out of p, which owns the parsed items and frees them on return.
// Glyphs that the encoding does not name are left behind, except .notdef.
void TCFFFont::LoadType1(const TBytes& Program) {
  FIsCFF = false;
  const float identity[6] = {0.001f, 0, 0, 0.001f, 0, 0};
  std::copy(identity, identity + 6, FFontMatrix);
  TPSProcessor p(Program);
  p.LoadFont();
  Integer glyphs = 0;
  if (p.CharStrings && p.Encoding) {
    FCharStrings.clear();
    auto import = [&](const String& name) {
      TObject* o = nullptr;
      if (name.empty() || !p.CharStrings->TryGetValue(name, o)) return;
      auto* glyph = static_cast<TPSDictionaryItem*>(o);
      // Index doubles as the mark of an imported glyph: a name encoded at both 65 and 193 becomes
      // one glyph, numbered at its first use.
      if (glyph->Index >= 0) return;
      glyph->Index = glyphs++;
      FCharStrings.push_back(glyph->Value ? glyph->Value->Bytes : TBytes());
      const Word code = name == u".notdef" || !AdobeGlyphList ? 0 : AdobeGlyphList->GetUnicode(name);
      FGlyphCodes.push_back(code);
      AddCharset(code, name);
    };
    // .notdef is glyph 0 whatever the encoding puts at code 0: a font that
    // encodes all 256 codes would otherwise lose it, and glyph 0 would be a
    // real character.
    import(u".notdef");
    FEncodingNames.assign(p.Encoding->Items.size(), String());
    for (size_t code = 0; code < p.Encoding->Items.size(); ++code)
      if (TPSStackItem* entry = p.Encoding->Items[code]) {
        FEncodingNames[code] = entry->AsString();
        import(FEncodingNames[code]);
      }
  }
  if (p.Subrs) {
    TPSSubroutines& subrs = FLocalSubrs.emplace_back();
    // A null entry becomes an empty body, so the subroutines after it keep their numbers.
    for (TPSStackItem* s : p.Subrs->Items) subrs.push_back(s ? s->Bytes : TBytes());
  }
  if (p.OtherSubrs) {
    // One entry that is null or not a string leaves out the whole array, which is why the copying
    // loop can use s unchecked.
    bool strings = true;
    for (TPSStackItem* s : p.OtherSubrs->Items) strings = strings && s && s->Kind == psiString;
    if (strings)
      for (TPSStackItem* s : p.OtherSubrs->Items) FGlobalSubrs.push_back(s->Bytes);
  }
  FItalicAngle = RoundNumber(GetPSNumber(p.FontInfo, u"ItalicAngle", 0));
  FUnderlinePosition = RoundNumber(GetPSNumber(p.FontInfo, u"UnderlinePosition", -100));
  FUnderlineThickness = RoundNumber(GetPSNumber(p.FontInfo, u"UnderlineThickness", 50));
  // The name is kept only when no glyph was imported, for instance when the font has no Encoding
  // array.
  if (glyphs == 0) FEncodingName = p.EncodingName;
}
