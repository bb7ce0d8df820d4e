// Loads shape containers and asks the shape model's questions. Input: shape
// containers one after another; the first one heads a group of the rest, which
// is then written as HTML.
#include <algorithm>

#include "fuzzstart.h"
#include "shapes/officeartshape.h"

namespace {

class TOArtFuzzOwner : public TOfficeObject {
 public:
  Integer GetColor(Integer Index) override { return Index; }
  TOfficeText GetOfficeText(Integer Index) override {
    TOfficeText t;
    if (Index == 1) t.Text = u"text";
    return t;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    StartDocumentReaders();
    return true;
  }();
  (void)ready;
  TOArtFuzzOwner owner;
  TBytesStream s(TBytes(data, data + size));
  TOfficeArtShapes shapes;
  TOfficeArtShape* group = nullptr;
  TOfficeArtRecordHeader h;
  for (int i = 0; i < 256 && ReadOfficeArtHeader(&s, h); ++i) {
    const Int64 end = s.Position() + Int64(h.RecLen);
    auto* shape = new TOfficeArtShape(&owner, i & 1);
    if (group) {
      shape->Parent = group;
      group->Children->Add(shape);
    } else {
      shapes.Add(shape);
      group = shape;
      group->Children = new TOfficeArtShapes;
    }
    shape->LoadFromStream(&s, Integer(std::min<Int64>(end, 0x7FFFFFFF)));
    s.SetPosition(end);
    (void)shape->GetRect();
    const Integer geo[4] = {0, 0, 100, 100};
    (void)shape->GetTextInsets({0, 0, 50, 50}, geo);
    for (Word id : {OfficeArtProp::FillColor, OfficeArtProp::LineColor, OfficeArtProp::ShadowColor})
      (void)shape->ResolvePropertyColor(&owner, id, OfficeArtProp::FillColor);
    (void)shape->GetVPositionAnchor();
    (void)shape->GetIndentLevel(3);
  }
  // The head draws its group with it.
  if (group) (void)group->AsHTML(&owner, u"position:absolute;");
  (void)shapes.FindShapeByID(1);
  (void)shapes.ShapeByID(2);
  return 0;
}
