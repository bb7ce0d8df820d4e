// Shorthand declarations expanded by the compiler against the longhands chromium
// declares for them (tests/fixtures/css/chromium_shorthands.txt,
// tools/golden/css_shorthands.py).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "css/css_init.h"
#include "css/stylesheet.h"
#include "css_test_util.h"

namespace {

struct TLonghand {
  int Index;
  std::string Decl, Name, Value;
};

std::vector<TLonghand> ReadLonghands() {
  std::vector<TLonghand> r;
  std::ifstream in("tests/fixtures/css/chromium_shorthands.txt");
  std::string line, idx;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    TLonghand l;
    std::getline(ls, idx, '\t');
    std::getline(ls, l.Decl, '\t');
    std::getline(ls, l.Name, '\t');
    std::getline(ls, l.Value);
    l.Index = std::stoi(idx);
    r.push_back(l);
  }
  return r;
}

// The value a shorthand gives a part it omits ("initial" in chromium's text for
// some shorthands, the value itself for others).
const char* InitialValue(const std::string& Longhand) {
  static const std::map<std::string, const char*> kInitial = {
      {"background-color", "transparent"}, {"background-image", "none"},   {"background-repeat", "repeat"},
      {"background-attachment", "scroll"}, {"background-position-x", "0%"}, {"background-position-y", "0%"},
      {"font-style", "normal"},            {"font-weight", "normal"},       {"line-height", "normal"},
      {"list-style-type", "disc"},         {"text-decoration-style", "solid"}, {"text-decoration-color", "currentcolor"},
      {"outline-width", "medium"},         {"outline-style", "none"},       {"outline-color", "currentcolor"},
      {"font-kerning", "auto"},            {"font-feature-settings", "normal"}};
  if (Longhand.starts_with("border-") && Longhand.ends_with("-width")) return "medium";
  if (Longhand.starts_with("border-") && Longhand.ends_with("-style")) return "none";
  if (Longhand.starts_with("border-") && Longhand.ends_with("-color")) return "currentcolor";
  auto it = kInitial.find(Longhand);
  return it == kInitial.end() ? nullptr : it->second;
}

std::string Text(const TCSSValue& V) {
  std::string r;
  for (const TCSSToken& t : V.Tokens) r += (r.empty() ? "" : " ") + ToUTF8(LowerCase(t.Name));
  return r;
}

// The compiled declarations of one rule holding Decl, parsed as a sheet.
struct TCompiled {
  TCSSStyleSheet Sheet;
  explicit TCompiled(const std::string& Decl) { Sheet.Parse(u"#d {" + UTF8ToString(Decl) + u"}"); }
  const TCSSValues& Values() { return Sheet.Section(0)->CompiledValues; }
};

bool SameMeasure(const TMeasure& A, const TMeasure& B) {
  return A.FValue == B.FValue && A.FMUnit == B.FMUnit && A.GetAuto() == B.GetAuto();
}

// Both declarations compile to the same record: keyword ordinal or colour in the
// code slot, lengths as measures, the words of other values.
bool SameCompiled(const TCSSValue& A, const TCSSValue& B) {
  switch (A.PropRec ? A.PropRec->PropType : cptString) {
    case cptColor:
    case cptEnum:
      return A.Code() == B.Code();
    case cptLength:
      return A.Code() == B.Code() && SameMeasure(A.Measure, B.Measure) && SameMeasure(A.Measure2, B.Measure2);
    default:
      return Text(A) == Text(B);
  }
}

class ChromiumShorthands : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCSS(); }
};

// Differences that are known and intended: the declaration, the longhand,
// chromium's value and the compiled value ("-" where that side declares none).
struct TKnownShorthand {
  const char* Decl;
  const char* Longhand;
  const char* Chromium;
  const char* Ours;
};
const TKnownShorthand kKnownShorthands[] = {
    // The shorthand's width keywords are 1/3/5 px; the longhand keywords of the
    // length table are 1/2/3 px, so chromium's "thick" reads back differently here
    // (the computed widths agree: chromium_getters).
    {"border: thick solid", "border-top-width", "thick", "5px"},
    {"border: thick solid", "border-right-width", "thick", "5px"},
    {"border: thick solid", "border-bottom-width", "thick", "5px"},
    {"border: thick solid", "border-left-width", "thick", "5px"},
    {"border: medium dashed #00ff00", "border-top-width", "medium", "3px"},
    {"border: medium dashed #00ff00", "border-right-width", "medium", "3px"},
    {"border: medium dashed #00ff00", "border-bottom-width", "medium", "3px"},
    {"border: medium dashed #00ff00", "border-left-width", "medium", "3px"},
    // "none" goes to the colour as well as the image; the colour none paints nothing.
    {"background: none", "background-color", "initial", "none"},
    // Percentages of the background shorthand are skipped.
    {"background: url(d.png) 50% 25% no-repeat", "background-position-x", "50%", "-"},
    {"background: url(d.png) 50% 25% no-repeat", "background-position-y", "25%", "-"},
    // list-style has the type as its only part.
    {"list-style: inside square", "list-style-position", "inside", "-"},
};

// Side shorthands (border-top ...) stay whole in the compiled rule; the side
// getters split them (checked against chromium in chromium_getters). Chromium's
// longhand values must be words of the kept value, or the resets of omitted parts.
bool InSideShorthand(const TCSSValue& V, const TLonghand& L) {
  if (!L.Name.starts_with(ToUTF8(LowerCase(V.NameToken.Name)) + "-")) return false;
  const char* initial = InitialValue(L.Name);
  if (initial && L.Value == initial) return true;
  return (" " + Text(V) + " ").find(" " + L.Value + " ") != std::string::npos;
}

TEST_F(ChromiumShorthands, LonghandsAgree) {
  const std::vector<TLonghand> all = ReadLonghands();
  ASSERT_GT(all.size(), 300u) << "tests/fixtures/css/chromium_shorthands.txt";
  std::set<std::string> knownUsed;
  auto known = [&](const std::string& Decl, const std::string& Name, const std::string& Chromium,
                   const std::string& Ours) {
    for (const TKnownShorthand& k : kKnownShorthands)
      if (Decl == k.Decl && Name == k.Longhand && Chromium == k.Chromium && Ours == k.Ours) {
        knownUsed.insert(Decl + "|" + Name);
        return true;
      }
    return false;
  };
  int compared = 0;
  for (size_t first = 0; first < all.size();) {
    size_t last = first;
    while (last < all.size() && all[last].Index == all[first].Index) ++last;
    const std::string& decl = all[first].Decl;
    TCompiled ours(decl);
    // The border shorthand keeps its width and colour as four-sided shorthands;
    // one value stands for every side.
    std::map<std::string, const TCSSValue*> byName;
    std::set<const TCSSValue*> used;
    for (const TCSSValue& v : ours.Values()) {
      const std::string n = ToUTF8(LowerCase(v.NameToken.Name));
      byName[n] = &v;
      if (v.PropRec && v.PropRec->Parts.size() == 4 && v.Tokens.size() == 1)
        for (TCSSPropRec* p : v.PropRec->Parts) byName[ToUTF8(p->Name)] = &v;
    }
    for (size_t i = first; i < last; ++i) {
      const TLonghand& l = all[i];
      if (!LookupPropRec(UTF8ToString(l.Name))) continue;  // a property the engine has no use for
      const char* initial = InitialValue(l.Name);
      const std::string chromium = l.Value == "initial" && initial ? initial : l.Value;
      auto it = byName.find(l.Name);
      if (it == byName.end()) {
        bool side = false;
        for (const TCSSValue& v : ours.Values())
          if (InSideShorthand(v, l)) {
            used.insert(&v);
            side = true;
          }
        if (side) {
          ++compared;
          continue;
        }
        // A part the shorthand omits is not reset: the cascade's earlier value stays.
        if (l.Value == "initial" || (initial && chromium == initial)) continue;
        EXPECT_TRUE(known(decl, l.Name, l.Value, "-")) << decl << ": " << l.Name << " is " << l.Value << ", not declared here";
        continue;
      }
      used.insert(it->second);
      TCompiled theirs(l.Name + ": " + chromium);
      ASSERT_FALSE(theirs.Values().empty()) << l.Name << ": " << chromium;
      ++compared;
      if (!SameCompiled(*it->second, theirs.Values()[0]))
        EXPECT_TRUE(known(decl, l.Name, l.Value, Text(*it->second)))
            << decl << ": " << l.Name << " is " << l.Value << " (" << Text(theirs.Values()[0]) << "), here " << Text(*it->second);
    }
    for (const TCSSValue& v : ours.Values())
      if (!used.count(&v))
        EXPECT_TRUE(known(decl, ToUTF8(v.NameToken.Name), "-", Text(v)))
            << decl << ": " << ToUTF8(v.NameToken.Name) << " " << Text(v) << " has no longhand there";
    first = last;
  }
  EXPECT_GT(compared, 150);
  for (const TKnownShorthand& k : kKnownShorthands)
    if (*k.Decl) EXPECT_TRUE(knownUsed.count(std::string(k.Decl) + "|" + k.Longhand)) << "stale: " << k.Decl;
}

}  // namespace
