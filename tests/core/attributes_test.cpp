#include "core/attributes.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "core/faststring.h"
#include "rtl/sysutils.h"

namespace {

std::vector<String> Names(const THtAttributes& a) {
  std::vector<String> r;
  for (Integer i = 0; i < a.Count; ++i) r.push_back(a.GetName(i));
  return r;
}

TEST(HtAttributes, HtmlNamesFoldCaseXmlNamesDoNot) {
  THtAttributes html(false), xml(true);
  for (THtAttributes* a : {&html, &xml}) {
    a->SetAttribute(u"Class", u"x");
    a->SetAttribute(u"class", u"y");
  }
  EXPECT_EQ(Names(html), std::vector<String>{u"class"});
  EXPECT_EQ(html.GetAttribute(u"CLASS"), u"y");
  EXPECT_EQ(Names(xml), (std::vector<String>{u"Class", u"class"}));
  EXPECT_EQ(xml.GetAttribute(u"Class"), u"x");
  EXPECT_EQ(xml.GetAttribute(u"CLASS"), u"");
  EXPECT_EQ(xml.Indexof(u"class"), 1);
  EXPECT_EQ(xml.Indexof(u"cLass"), -1);
}

TEST(HtAttributes, SortOrder) {
  const std::vector<String> in = {u"b", u"data-x", u"a_b", u"_a", u"AB", u"a", u"Z"};
  THtAttributes html(false), xml(true);
  for (const String& n : in) {
    html.Add(n, n);
    xml.Add(n, n);
  }
  // Without case the first unit decides lower-cased, the rest compares as capitals
  // (so "_" sorts after the letters beyond the first unit).
  EXPECT_EQ(Names(html), (std::vector<String>{u"_a", u"a", u"ab", u"a_b", u"b", u"data-x", u"z"}));
  EXPECT_EQ(Names(xml), (std::vector<String>{u"AB", u"Z", u"_a", u"a", u"a_b", u"b", u"data-x"}));
}

TEST(HtAttributes, AddSetClearAndReuse) {
  THtAttributes a;
  a.Add(u"x", u"1");
  a.Add(u"x", u"2");
  EXPECT_EQ(a.Count, 2);
  EXPECT_EQ(a.GetValue(0), u"2");  // the new entry goes before the equal one
  a.SetAttribute(u"y", u"3");
  a.SetAttribute(u"y", u"3");
  EXPECT_EQ(a.Count, 3);
  a.ClearAttr(u"y");
  a.ClearAttr(u"nothing");
  EXPECT_EQ(a.Count, 2);
  EXPECT_EQ(a.GetAttribute(u"y"), u"");
  a.Clear();
  EXPECT_EQ(a.Count, 0);
  EXPECT_EQ(a.GetAttribute(u"x"), u"");
  Integer i = 7;
  EXPECT_FALSE(a.Find(u"x", i));
  EXPECT_EQ(i, 0);
  a.SetAttribute(u"z", u"4");
  EXPECT_EQ(a.Count, 1);
  EXPECT_EQ(a.GetAttribute(u"Z"), u"4");
  EXPECT_FALSE(a.Find(u"", i));
  EXPECT_EQ(i, 0);
}

// Random operations against a map keyed by the lower-cased name.
TEST(HtAttributes, MatchesAMapUnderRandomOperations) {
  std::mt19937 rng(12345);
  const std::vector<String> pool = {u"a", u"A", u"b", u"id", u"ID", u"Id", u"class", u"data-a", u"data_a",
                                    u"_x", u"x_", u"href", u"HREF", u"z", u"zz", u"-", u"{Name}"};
  THtAttributes a;
  std::map<String, String> model;
  for (int step = 0; step < 4000; ++step) {
    const String& n = pool[rng() % pool.size()];
    const String key = LowerCase(n);
    const String v = IntToStr(Int64(rng() % 5));
    switch (rng() % 4) {
      case 0: a.SetAttribute(n, v); model[key] = v; break;
      case 1: a.ClearAttr(n); model.erase(key); break;
      case 2: if (rng() % 50 == 0) { a.Clear(); model.clear(); } break;
      default: break;
    }
    const auto it = model.find(key);
    ASSERT_EQ(a.GetAttribute(n), it == model.end() ? String() : it->second) << step;
    ASSERT_EQ(size_t(a.Count), model.size()) << step;
  }
}

TEST(HtAttributes, Writers) {
  THtAttributes html;
  html.Add(u"b", u"x\"y");
  html.Add(u"a", u"1");
  EXPECT_EQ(html.AsString(), u"a=\"1\" b=\"x&quot;y\"");
  EXPECT_EQ(THtAttributes().AsString(), u"");

  THtAttributes h2;
  h2.Add(u"disabled", u"disabled");
  h2.Add(u"id", u"x");
  h2.Add(u"t", u"a\u00a0b");
  TFastString fs;
  h2.FastAsString(fs);
  EXPECT_EQ(fs.AsString(), u" disabled id=\"x\" t=\"a&nbsp;b\"");
  TFastRawString raw;
  h2.FastAsUTF8String(raw);
  EXPECT_EQ(raw.AsString(), " disabled=\"disabled\" id=\"x\" t=\"a&nbsp;b\"");

  THtAttributes xml(true);
  xml.Add(u"X", u"X");
  xml.Add(u"t", u"\u00e9\u00a0<");
  TFastString fx;
  xml.FastAsString(fx);
  EXPECT_EQ(fx.AsString(), u" X=\"X\" t=\"\u00e9&#160;&lt;\"");
  TFastRawString rx;
  xml.FastAsUTF8String(rx);
  EXPECT_EQ(rx.AsString(), " X=\"X\" t=\"\xc3\xa9&#160;&lt;\"");
}

}  // namespace
