// Objects and records written as XML through reflection.
#include <gtest/gtest.h>

#include "core/xmlobjectwriter.h"
#include "rtti/rttitypes.h"

namespace {

// The enumerator's name is what reaches the XML: wmBold comes out as WMBOLD in the MODE attribute,
// not as its number.
VM_ENUM(TWriterMode, uint8_t, wmPlain, wmBold)

struct TWriterPoint {
  Integer X = 0;
  String Label;
};

}  // namespace

VM_RTTI_RECORD_DECLARE(TWriterPoint)

namespace {

class TWriterChild : public TObject {
  VM_CLASS(TWriterChild, TObject)
 public:
  Integer Depth = 2;
  // Not owned: the test points it at stack objects, so nothing may free it through this pointer.
  TObject* Inner = nullptr;
};

class TWriterBase : public TObject {
  VM_CLASS(TWriterBase, TObject)
 public:
  String BaseName = u"base";
};

class TWriterFixture : public TWriterBase {
  VM_CLASS(TWriterFixture, TWriterBase)
 public:
  Integer Count = 3;
  Integer Hidden = 9;
  String Caption = u"x";
  bool Flag = true;
  // Picked for the float text: an exact fraction, an endless one, a small value still written
  // without an exponent, and a large one that needs it.
  double Half = 1.5, Third = 1.0 / 3, Small = 1e-5, Big = 1e20;
  TDateTime When = 45000.25;
  TDateTime Day = 45000;
  TWriterMode Mode = wmBold;
  std::vector<Integer> Items{1, 2};
  std::vector<TWriterPoint> Points{{1, u"a"}, {2, u"b"}};
  TWriterPoint Where{7, u"w"};
  TWriterChild* Child = nullptr;
};

VM_IMPLEMENT_CLASS(TWriterChild)
VM_IMPLEMENT_CLASS(TWriterBase)
VM_IMPLEMENT_CLASS(TWriterFixture)

}  // namespace

VM_RTTI_RECORD(TWriterPoint) {
  R.Field(u"X", &TWriterPoint::X);
  R.Field(u"Label", &TWriterPoint::Label);
}

VM_RTTI(TWriterChild, u"Tests") {
  R.Field(u"Depth", &TWriterChild::Depth);
  R.Field(u"Inner", &TWriterChild::Inner);
}
VM_RTTI(TWriterBase, u"Tests") { R.Property(u"BaseName", &TWriterBase::BaseName); }
VM_RTTI(TWriterFixture, u"Tests") {
  R.Field(u"Count", &TWriterFixture::Count);
  // Registered as private, which is what keeps it out of the XML.
  R.Field(u"Hidden", &TWriterFixture::Hidden, mvPrivate);
  R.Field(u"Half", &TWriterFixture::Half);
  R.Field(u"Third", &TWriterFixture::Third);
  R.Field(u"Small", &TWriterFixture::Small);
  R.Field(u"Big", &TWriterFixture::Big);
  R.Field(u"Day", &TWriterFixture::Day, mvPublic, DateType());
  R.Field(u"Items", &TWriterFixture::Items);
  R.Field(u"Points", &TWriterFixture::Points);
  R.Field(u"Where", &TWriterFixture::Where);
  R.Field(u"Child", &TWriterFixture::Child);
  R.Property(u"Caption", &TWriterFixture::Caption);
  R.Property(u"Flag", &TWriterFixture::Flag);
  R.Property(u"Mode", &TWriterFixture::Mode);
}

TEST(XMLObjectWriter, MembersBecomeAttributesAndChildren) {
  TWriterFixture f;
  TWriterChild c;
  TWriterChild grand;
  // The chain f, c, grand is two objects deep, so that the one-level limit checked below has
  // something to cut off.
  c.Inner = &grand;
  f.Child = &c;
  std::unique_ptr<THtXMLNode> n(ObjecttoXML(&f));
  EXPECT_EQ(n->TagName().Text(), u"Object");
  EXPECT_EQ(n->GetAttribute(u"COUNT"), u"3");
  // Hidden holds 9, so an empty string can only mean that the attribute was not written.
  EXPECT_EQ(n->GetAttribute(u"HIDDEN"), u"");
  EXPECT_EQ(n->GetAttribute(u"CAPTION"), u"x");
  EXPECT_EQ(n->GetAttribute(u"FLAG"), u"TRUE");
  EXPECT_EQ(n->GetAttribute(u"MODE"), u"WMBOLD");
  EXPECT_EQ(n->GetAttribute(u"BASENAME"), u"base");  // base class members follow
  // Floats as FloatToStr writes them, with ".".
  EXPECT_EQ(n->GetAttribute(u"HALF"), u"1.5");
  // One third is cut to 15 significant digits.
  EXPECT_EQ(n->GetAttribute(u"THIRD"), u"0.333333333333333");
  EXPECT_EQ(n->GetAttribute(u"SMALL"), u"0.00001");  // as fpc's FloatToStr
  EXPECT_EQ(n->GetAttribute(u"BIG"), u"1E20");
  EXPECT_FALSE(n->GetAttribute(u"DAY").empty());
  EXPECT_EQ(n->NodebyName(u"CHILD"), nullptr);  // objects only with ClassProp
  // A vector becomes a child node named after the member, with one node per element named after
  // the element type. A plain value sits in attribute V, so Items {1, 2} gives V="2" on node 1.
  THtXMLNode* items = n->NodebyName(u"ITEMS");
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(items->GetNode(0)->TagName().Text(), u"INTEGER");
  EXPECT_EQ(items->GetNode(1)->GetAttribute(u"V"), u"2");
  THtXMLNode* points = n->NodebyName(u"POINTS");
  ASSERT_NE(points, nullptr);
  // For a record element the fields are attributes of a V child: Points[1] is {2, "b"}, so LABEL
  // is "b" there. A record member such as Where carries its fields directly.
  EXPECT_EQ(points->GetNode(1)->TagName().Text(), u"TWRITERPOINT");
  EXPECT_EQ(points->GetNode(1)->NodebyName(u"V")->GetAttribute(u"LABEL"), u"b");
  EXPECT_EQ(n->NodebyName(u"WHERE")->GetAttribute(u"X"), u"7");

  // With ClassProp one level of objects, its names upper case; names as declared.
  THtXMLNode keep;
  keep.SetTag(u"Kept");
  // The empty name keeps the tag set before, and the attributes land on this node itself instead
  // of on a new child.
  keep.AddObject(&f, String(), false, true, false);
  EXPECT_EQ(keep.TagName().Text(), u"Kept");
  EXPECT_EQ(keep.GetAttribute(u"Count"), u"3");
  EXPECT_EQ(keep.GetAttribute(u"Flag"), u"True");
  THtXMLNode* child = keep.NodebyName(u"Child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetAttribute(u"DEPTH"), u"2");
  // c.Inner is set, so the missing node comes from the depth limit and not from a null pointer.
  EXPECT_EQ(child->NodebyName(u"INNER"), nullptr);

  // Records by their type; nil objects are refused.
  THtXMLNode r;
  TWriterPoint pt{5, u"p"};
  // The record is passed as a bare address, so the type info must match what it points to.
  r.AddRecord(&pt, TypeOf<TWriterPoint>(), u"Pt", true, false);
  EXPECT_EQ(r.NodebyName(u"Pt")->GetAttribute(u"LABEL"), u"p");
  EXPECT_THROW(ObjecttoXML(nullptr), EHtXML);
}
