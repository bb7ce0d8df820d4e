// A style's font family (the first installed entry of its font-family list, a
// generic name decoded first) and the face the back end opens for it, against
// fontconfig's pick (tests/fixtures/render/fontfamily.txt, made by
// tools/golden/font_families.py with fc-list and fc-match). Rows whose face is
// not installed on this machine are passed over.
#include <gtest/gtest.h>

#include <sstream>

#include "cairo_page.h"
#include "gdi/rastertext.h"
#include "render/element.h"

namespace {

struct TFamilyRow {
  std::string List, Picked, Face;
};

std::vector<TFamilyRow> ReadTable() {
  std::vector<TFamilyRow> r;
  std::istringstream in(ReadFileBytes("tests/fixtures/render/fontfamily.txt"));
  std::string line;
  while (std::getline(in, line)) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    r.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return r;
}

// Where the design parts from fontconfig: generic names (and "times") stand for
// the families a Windows system has, which the installed set answers through
// fontconfig's metric-compatible stand-ins; families it lacks fall to the
// back end's default face.
struct TDeparture {
  const char* List;
  const char* Picked;
  const char* Face;
};
const TDeparture kDepartures[] = {
    {"serif", "Times New Roman", "Liberation Serif"},
    {"sans-serif", "Arial", "Liberation Sans"},
    {"monospace", "Courier New", "Liberation Mono"},
    {"cursive", "Lucida Calligraphy", nullptr},
    {"fantasy", "Harrington", nullptr},
    {"system-ui", "Segoe UI", nullptr},
    {"Times", "Times New Roman", "Liberation Serif"},
    {"\"No Such Font\", serif", "Times New Roman", "Liberation Serif"},
};

class FontFamilyGolden : public CairoPageTest {};

TEST_F(FontFamilyGolden, FirstInstalledEntryAsFontconfigPicksIt) {
  const auto table = ReadTable();
  ASSERT_FALSE(table.empty());
  TRasterFontSet* set = TRasterFontSet::System();
  for (const TFamilyRow& row : table) {
    SCOPED_TRACE(row.List);
    NewDocument()->Parse(UTF8ToString("<p style='font-family: " + row.List + "'>x</p>"));
    TElement* p = nullptr;
    for (THtNode* n = Doc.get(); n && !p; n = n->NextNode())
      if (n->Tag() == u"p") p = dynamic_cast<TElement*>(n);
    ASSERT_TRUE(p && p->GetStyle());
    const std::string picked = StringToUTF8(p->GetStyle()->FontFamily());
    TRasterFontRequest req;
    req.Family = UTF8ToString(picked);
    const std::string face = StringToUTF8(TRasterFont(set, req).FaceFamily());
    const TDeparture* d = nullptr;
    for (const TDeparture& x : kDepartures)
      if (row.List == x.List) d = &x;
    if (d) {
      EXPECT_EQ(picked, d->Picked);
      if (d->Face) {
        EXPECT_EQ(face, d->Face);
      }
      continue;
    }
    if (!set->HasFamily(UTF8ToString(row.Face))) continue;
    EXPECT_TRUE(SameText(UTF8ToString(picked), UTF8ToString(row.Picked))) << picked << " / " << row.Picked;
    EXPECT_EQ(face, row.Face);
  }
}

// Many lists in one document, each answered once and kept: a quoted name that
// holds a comma is one entry, not two; a list that names nothing gives the
// document's default family as it is when asked.
TEST_F(FontFamilyGolden, ListsOfOneDocumentKeepTheirOwnEntries) {
  NewDocument()->Parse(
      u"<p id=q style=\"font-family: 'Nosuch, serif'\">x</p><p id=l style='font-family: Nosuch, serif'>x</p>"
      u"<p id=s style='font-family: Nosuch serif'>x</p><p id=e style='font-family: ,,'>x</p>"
      u"<p id=q2 style=\"font-family: 'Nosuch, serif'\">x</p><p id=l2 style='font-family: Nosuch, serif'>x</p>");
  const auto family = [&](const char16_t* Id) {
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == Id && e->GetStyle())
        return e->GetStyle()->FontFamily();
    return String(u"(missing)");
  };
  const struct {
    const char16_t* Id;
    const char16_t* Family;
  } cases[] = {{u"q", u"Nosuch, serif"}, {u"l", u"Times New Roman"}, {u"s", u"Nosuch serif"},
               {u"q2", u"Nosuch, serif"}, {u"l2", u"Times New Roman"}, {u"e", u"Arial"}};
  Doc->DefaultFontName = u"Arial";
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& c : cases) EXPECT_EQ(family(c.Id), c.Family) << StringToUTF8(c.Id) << " pass " << pass;
  Doc->DefaultFontName = u"DejaVu Sans";
  EXPECT_EQ(family(u"e"), u"DejaVu Sans");
}

// A family asked, then the element's style attribute set again and only the
// element restyled (no whole pass empties the document's answers): each new
// list gives its own family, though its declaration may take the old one's
// place in memory.
TEST_F(FontFamilyGolden, AStyleSetAgainGivesTheNewFamily) {
  NewDocument()->Parse(u"<p id=a style='font-family: Nosuch, monospace'>x</p>");
  Doc->SharedStyles = false;  // each sheet is the element's own and freed with the next
  TElement* p = nullptr;
  for (THtNode* n = Doc.get(); n && !p; n = n->NextNode())
    if (n->Tag() == u"p") p = dynamic_cast<TElement*>(n);
  ASSERT_TRUE(p && p->GetStyle());
  ASSERT_EQ(p->GetStyle()->FontFamily(), u"Courier New");
  const struct {
    const char16_t* List;
    const char16_t* Family;
  } steps[] = {{u"Nosuch, serif", u"Times New Roman"}, {u"Nosuch, sans-serif", u"Arial"},
               {u"Nosuch, monospace", u"Courier New"},  {u"serif", u"Times New Roman"}};
  for (int round = 0; round < 3; ++round)
    for (const auto& s : steps) {
      p->SetAttribute(u"style", String(u"font-family: ") + s.List);
      p->RecalcStyle();
      ASSERT_TRUE(p->GetStyle());
      EXPECT_EQ(p->GetStyle()->FontFamily(), s.Family) << StringToUTF8(s.List) << " round " << round;
      THtFont* f = p->GetStyle()->GetFont(1.0f);
      ASSERT_TRUE(f);
      EXPECT_EQ(f->RealName, s.Family) << StringToUTF8(s.List);
    }
}

// One declaration's fonts at more sizes and styles than a family keeps
// answers for, asked again and again in changing order, and again after a
// font of another family joined the collection: each element gets its own
// size and style every time.
TEST_F(FontFamilyGolden, OneFamilyAtManySizesAndStylesEachTime) {
  String html = u"<div style='font-family: Nosuch, serif'>";
  for (int i = 0; i < 6; ++i)
    for (const char16_t* tag : {u"span", u"b", u"i"})
      html += String(u"<") + tag + u" style='font-size: " + IntToStr(10 + i) + u"px'>x</" + tag + u">";
  NewDocument()->Parse(html + u"</div>");
  std::vector<TElement*> all;
  for (THtNode* n = Doc.get(); n; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && e->GetStyle() && n->Parent() && n->Parent()->Tag() == u"div")
      all.push_back(e);
  ASSERT_EQ(all.size(), 18u);
  const auto check = [&](TElement* E, size_t At) {
    THtFont* f = E->GetStyle()->MeasureFont();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Height(), Single(10 + At / 3)) << At;
    EXPECT_EQ(f->Style().Contains(hfsBold), E->Tag() == u"b") << At;
    EXPECT_EQ(f->Style().Contains(hfsItalic), E->Tag() == u"i") << At;
  };
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t i = 0; i < all.size(); ++i) check(all[i], i);
    for (size_t i = all.size(); i-- > 0;) check(all[i], i);
    for (size_t i = 0; i < all.size(); i += 5) check(all[i], i);
    Doc->FontCollection->GetFont(u"Courier New", Single(40 + pass), {});
  }
}

}  // namespace
