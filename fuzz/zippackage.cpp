// Opens arbitrary bytes as a zip package: the content types and the package and
// main-part relationships are loaded, every relationship resolved, and the theme's
// colour slots, fonts and fill and line references looked up.
#include <cstddef>
#include <cstdint>

#include "convert/oodocument.h"

namespace {

class TFuzzPackage : public TOODocument {
  VM_CLASS(TFuzzPackage, TOODocument)
 public:
  void Parse() override {
    TOODocument::Parse();
    auto types = LoadXMLPart(u"[Content_Types].xml");
    for (Integer i = 0; i < types->Count(); ++i) types->Nodes(i)->Attr(u"PartName");
    for (const char16_t* name : {u"_rels/.rels", u"word/_rels/document.xml.rels"}) {
      auto node = LoadXMLPart(name, &TOORelations::ClassInfo());
      auto* rels = static_cast<TOORelations*>(node.get());
      rels->BaseFolder = u"word/";
      for (Integer i = 0; i < rels->Count(); ++i) {
        const String target = rels->GetFileName(rels->Nodes(i)->Attr(u"Id"));
        rels->AbsolutetoRelative(target);
        LoadXMLPart(target);
      }
      rels->AddRelation(u"t", u"x.xml", rels->GenRelID());
    }
    FThemePart = LoadXMLPart(u"word/theme/theme1.xml");
    for (Integer i = -1; i < 14; ++i) GetThemeColor(i);
    GetThemeFont(u"+mn-lt");
    GetThemeFont(u"+mj-lt");
    auto sample = LoadXMLPart(u"word/fills.xml");
    for (Integer i = 0; i < sample->Count(); ++i) {
      try {
        ResolveColor(sample->Nodes(i), u"#102030", false);
      } catch (const EConvertError&) {
      }
    }
  }
};
VM_IMPLEMENT_CLASS(TFuzzPackage)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzPackage d;
  try {
    d.LoadFromBytes(TBytes(data, data + size));
  } catch (const Exception&) {
  }
  return 0;
}
