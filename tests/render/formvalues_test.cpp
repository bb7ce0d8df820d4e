// The document's form values: the list read from the fields and written back.
#include <gtest/gtest.h>

#include "render/inputelement.h"
#include "render_test_util.h"

namespace {

class FormValues : public RenderTest {
 protected:
  String Field(const char* Id) { return static_cast<TBaseInputElement*>(E(Id))->Value(); }
  static std::vector<String> Lines(TStringList* L) {
    std::vector<String> r;
    for (Integer i = 0; i < L->Count(); ++i) r.push_back(L->Strings(i));
    return r;
  }
};

TEST_F(FormValues, OneLinePerNamedFieldWithAValue) {
  Load(u"<form><input id=a name=City value=Rome><input id=b name=zip value=''><input id=c value=free>"
       u"<input id=d name=city value=Paris><input id=e name=note value='a=b'><input id=f name=gone value=x>"
       u"<input id=g name=GONE value=''></form>");
  TStringList* l = Doc->FormValues();
  // Names without case: the later field's value in the first one's place; an
  // empty value removes the line.
  EXPECT_EQ(Lines(l), (std::vector<String>{u"city=Paris", u"note=a=b"}));
  EXPECT_EQ(l->Values(u"CITY"), u"Paris");
  static_cast<TBaseInputElement*>(E("b"))->SetValue(u"75001");
  EXPECT_EQ(Doc->FormValues(), l) << "the same list, refilled";
  EXPECT_EQ(Lines(l), (std::vector<String>{u"city=Paris", u"zip=75001", u"note=a=b"}));
  EXPECT_FALSE(static_cast<TFormValuesList*>(l)->FFilling);
}

TEST_F(FormValues, WrittenBackThroughTheList) {
  Load(u"<input id=a name=city value=Rome><input id=b name=CITY value=Oslo><input id=c name=zip value=1>"
       u"<input id=d value=nameless><input id=e name=new value=''>");
  TStringList set;
  set.Add(u"City=Paris");
  set.Add(u"zip=");
  set.Add(u"lonely");
  set.Add(u"new=born");
  Doc->SetFormValues(&set);
  // Every field of that name, in any case; an empty value leaves the field and
  // drops the line; a line without "=" fills the fields without a name.
  EXPECT_EQ(Field("a"), u"Paris");
  EXPECT_EQ(Field("b"), u"Paris");
  EXPECT_EQ(Field("c"), u"1");
  EXPECT_EQ(Field("d"), u"lonely");
  EXPECT_EQ(Field("e"), u"born");
  TStringList* l = Doc->FormValues();
  EXPECT_EQ(l->Values(u"zip"), u"1") << "read again from the fields";
  // A line replaced in the returned list goes to the field at once; an added
  // line does not.
  l->SetValues(u"zip", u"2");
  EXPECT_EQ(Field("c"), u"2");
  l->Add(u"city=Bern");
  EXPECT_EQ(Field("a"), u"Paris");
  // Read, set and read again: the same lines.
  const std::vector<String> before = Lines(Doc->FormValues());
  TStringList copy;
  copy.Assign(Doc->FormValues());
  Doc->SetFormValues(&copy);
  EXPECT_EQ(Lines(Doc->FormValues()), before);
}

TEST_F(FormValues, ValidUnlessAFieldIsInvalid) {
  Load(u"<p>no fields</p>");
  EXPECT_TRUE(Doc->FormValid());
  Load(u"<input id=a name=a><input id=b name=b>");
  EXPECT_TRUE(Doc->FormValid());
  E("b")->Style()->CurrentPC.Include(pcInvalid);
  EXPECT_FALSE(Doc->FormValid());
}

}  // namespace
