#include "core/attributes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <thread>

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

// A value read from the list itself and set under a new name: the insert moves
// the entries (a full list reallocates, names sorting before move the rest up),
// so the value must be taken before. Lists from 1 to 9 entries meet both.
TEST(HtAttributes, ValueOfTheSameListSetUnderANewName) {
  struct TCase {
    const Char* From;
    const Char* To;
  } cases[] = {{u"m", u"a"}, {u"m", u"z"}, {u"a", u"b"}, {u"z", u"y"}};
  for (const TCase& c : cases)
    for (Integer n = 0; n < 9; ++n)
      for (int form = 0; form < 3; ++form) {
        THtAttributes a(true);
        a.SetAttribute(StringView(c.From), String(u"value of ") + c.From);
        for (Integer k = 0; k < n; ++k) a.SetAttribute(u"n" + IntToStr(k), IntToStr(k));
        a.List.shrink_to_fit();
        const String& v = a.GetAttribute(c.From);
        if (form == 0) a.SetAttribute(StringView(c.To), v);
        if (form == 1) a.Add(StringView(c.To), v);
        if (form == 2) a.SetAttribute(THtNameRef(String(c.To)), v);
        EXPECT_EQ(a.GetAttribute(c.To), String(u"value of ") + c.From) << StringToUTF8(c.To) << " " << n << " " << form;
        EXPECT_EQ(a.GetAttribute(c.From), String(u"value of ") + c.From);
      }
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

// Equal values of different lists are one copy; changing one list's value leaves
// the others', values held by lists outlive the thread's sweeps of passing values,
// and lists made, changed and freed on other threads keep theirs.
TEST(HtAttributes, EqualValuesAreSharedAndStayApart) {
  THtAttributes a, b;
  a.SetAttribute(u"class", u"api-note");
  b.Add(u"title", String(u"api-note"));
  EXPECT_EQ(&a.GetValue(0), &b.GetValue(0));
  a.SetAttribute(u"class", u"other");
  EXPECT_EQ(b.GetAttribute(u"title"), u"api-note");
  EXPECT_EQ(a.GetAttribute(u"class"), u"other");

  {
    THtAttributes passing;
    for (Integer k = 0; k < 20000; ++k) passing.SetAttribute(u"id", u"passing-" + IntToStr(k));
  }
  THtAttributes c;
  c.SetAttribute(u"x", u"api-note");
  EXPECT_EQ(&c.GetValue(0), &b.GetValue(0));
  EXPECT_EQ(c.GetAttribute(u"x"), u"api-note");

  // A long value is kept on its own: the table would hold it after its list went.
  const String image = u"data:image/png;base64," + String(4000, u'A');
  THtAttributes d, e;
  d.SetAttribute(u"src", image);
  e.SetAttribute(u"src", image);
  EXPECT_NE(&d.GetValue(0), &e.GetValue(0));
  EXPECT_EQ(e.GetValue(0), image);

  std::unique_ptr<THtAttributes> made;
  std::thread([&] {
    made = std::make_unique<THtAttributes>();
    made->SetAttribute(u"class", u"api-note");
    made->SetAttribute(u"empty", u"");
    b.SetAttribute(u"title", u"from another thread");
  }).join();
  EXPECT_EQ(made->GetAttribute(u"class"), u"api-note");
  EXPECT_EQ(made->GetAttribute(u"empty"), u"");
  EXPECT_EQ(made->Indexof(u"empty"), 1);
  EXPECT_EQ(b.GetAttribute(u"title"), u"from another thread");
  std::thread([&] { made.reset(); }).join();
  EXPECT_EQ(c.GetAttribute(u"x"), u"api-note");
}

// The first entry lives inside the array, later ones in a heap block: entries
// keep their names and values across every move between the two (growing,
// trimming back to one or none, appending past a full block, refilling).
TEST(HtAttributes, EntriesSurviveMovesBetweenInsideAndHeap) {
  for (size_t n = 0; n < 5; ++n)
    for (size_t keep = 0; keep <= n; ++keep) {
      THtAttributeArray a;
      for (size_t i = 0; i < n; ++i)
        a.push_back({THtNameRef(u"n" + IntToStr(Integer(i))), String(u"value ") + IntToStr(Integer(i))});
      a.resize(keep);
      a.shrink_to_fit();
      EXPECT_EQ(a.capacity(), std::max<size_t>(keep, 1)) << n << " " << keep;
      a.push_back({THtNameRef(String(u"last")), String(u"last value")});
      ASSERT_EQ(a.size(), keep + 1);
      for (size_t i = 0; i < keep; ++i) {
        EXPECT_EQ(a[i].Name.Text(), u"n" + IntToStr(Integer(i)));
        EXPECT_EQ(a[i].Value.Text(), String(u"value ") + IntToStr(Integer(i)));
      }
      EXPECT_EQ(a[keep].Value.Text(), u"last value");
      // Pushing an entry of the array itself while it is full.
      a.shrink_to_fit();
      a.push_back(std::move(a[0]));
      EXPECT_EQ(a[keep + 1].Name.Text(), keep ? u"n0" : u"last");
      a.clear();
      EXPECT_TRUE(a.empty());
    }
}

}  // namespace
