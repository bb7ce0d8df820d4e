// Reads presentation text formatting and writes a shape's text with it. Input: a
// flag byte (bit 0: a master text style atom, else a style atom of runs; bits 4-7:
// the text type), a 16-bit text length, then the atom.
#include "fuzzstart.h"
#include "shapes/officeartshape.h"
#include "shapes/ppttextprops.h"

namespace {

class TPPTPropsFuzzOwner : public TOfficeObject {
 public:
  String GetFontName(Integer AIndex) override { return AIndex == 1 ? u"Sym'bol" : u"Arial"; }
  Integer GetColor(Integer AColor) override { return AColor; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    StartDocumentReaders();
    return true;
  }();
  (void)started;
  if (size < 3) return 0;
  const Integer length = data[1] | data[2] << 8;
  TBytesStream s(TBytes(data + 3, data + size));
  if (data[0] & 1) {
    TPPTTextInfoContainer info;
    info.Fonts = {u"A", u"B"};
    ReadTextMasterStyle(info, &s, Integer(s.Size()), data[0] >> 4, (data[0] >> 4) >= 5);
    InheritStandardTextLevels(info.ParagraphLevels);
    InheritStandardTextLevels(info.CharacterLevels);
    return 0;
  }
  TPPTPropsFuzzOwner owner;
  TOfficeArtShape shape(&owner, false);
  shape.ReadParagraphRuns(&s, s.Size(), length);
  shape.ReadCharacterRuns(&s, s.Size(), length);
  for (Integer i = 0; i < length; ++i) shape.Text += i % 7 == 6 ? u'\r' : u'a' + Char(i % 26);
  shape.ClientAnchor = {0, 0, 100, 50};
  (void)shape.AsHTML(&owner, u"position:absolute;");
  return 0;
}
