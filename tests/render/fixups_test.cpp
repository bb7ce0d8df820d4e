// Display corrections and structural pseudo-classes of tests/fixtures/render/
// fixups.html against chromium (tests/fixtures/render/fixups_styles.txt, made by
// tools/golden/element_fixups.py), as loaded and after inserts and a removal.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "render_test_util.h"

namespace {

const char* const kDisplay[] = {"inline", "block", "inline-block", "none", "table", "table-row", "table-row-group",
                                "table-cell", "list-item", "flex", "inline-flex", "inline-table"};

// Where we differ from chromium on purpose: (id, chromium, ours).
struct TFixupDivergence {
  const char* Id;
  const char* Chromium;
  const char* Ours;
};
const TFixupDivergence kKnownFixups[] = {
    {"abs-flex", "flex", "block"},              // positioned flex boxes become blocks
    {"fixed-iflex", "flex", "block"},           // so do inline-flex ones
    {"float-itable", "table", "block"},         // a floated inline table becomes a block
    {"float-li", "list-item", "block"},         // a floated list item becomes a block
    {"cell-outside", "table-cell", "inline-block"},  // a cell outside a table is an inline block
    {"float-cell", "block", "inline-block"},    // also when floated
    {"cell-inside", "table-cell", "inline-block"},   // until the table cell class registers
    {"inline-in-flex", "block", "inline-block"},     // inline in a flex container
    {"inline-in-iflex", "block", "inline-block"},    // and in an inline-flex one
    {"rg-outside", "table-row-group", "block"},      // a row group outside a table is a block
};

std::map<std::string, std::pair<std::string, std::string>> Golden(const std::string& Phase) {
  std::map<std::string, std::pair<std::string, std::string>> r;
  std::ifstream f("tests/fixtures/render/fixups_styles.txt");
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string phase, id, display, color;
    std::getline(s, phase, '\t');
    std::getline(s, id, '\t');
    std::getline(s, display, '\t');
    std::getline(s, color, '\t');
    if (phase == Phase) r[id] = {display, color};
  }
  return r;
}

class Fixups : public RenderTest {
 protected:
  void LoadFixture() {
    std::ifstream f("tests/fixtures/render/fixups.html");
    std::stringstream ss;
    ss << f.rdbuf();
    Doc->Parse(UTF8ToString(ss.str()));
    // The page's own sheet (the document engine reads style elements later).
    Walk(Doc.get(), [&](TElement* e) {
      if (e->Tag() == u"style") Doc->Styles->Parse(e->TextContent());
    });
    Restyle();
  }
  void Compare(const std::string& Phase) {
    const auto golden = Golden(Phase);
    ASSERT_FALSE(golden.empty());
    for (const auto& [id, want] : golden) {
      TElement* e = E(id.c_str());
      ASSERT_NE(e, nullptr) << id;
      const std::string display = kDisplay[e->Style()->fDisplay];
      char color[16];
      snprintf(color, sizeof color, "%08X", Color(e));
      EXPECT_EQ(color, want.second) << Phase << " " << id;
      if (display == want.first) continue;
      bool known = false;
      for (const TFixupDivergence& d : kKnownFixups)
        if (id == d.Id && want.first == d.Chromium && display == d.Ours) known = true;
      EXPECT_TRUE(known) << Phase << " " << id << ": chromium " << want.first << ", ours " << display;
    }
  }
  TElement* Made(const char* Tag, const char* Id) {
    auto* e = new TElement;
    e->SetTag(UTF8ToString(Tag));
    if (Id) e->SetAttribute(u"id", UTF8ToString(Id));
    return e;
  }
};

TEST_F(Fixups, AgainstChromiumAsLoadedAndAfterInserts) {
  LoadFixture();
  Compare("load");
  E("three")->AppendChild(Made("p", "p0"));  // the first child
  E("one")->Add(Made("p", "pq"));
  E("types")->InsertBefore(E("i1"), Made("i", "i2"));
  E("e")->Add(Made("div", nullptr));
  E("three")->DeleteChild(E("p3"));
  Doc->RecalcStyles();
  Compare("mutated");
}

TEST_F(Fixups, OpenQuoteIsWrittenAsTheWord) {
  LoadFixture();
  ASSERT_NE(E("q")->BeforeBox(), nullptr);
  // chromium shows a left double quotation mark; the generated text here is the
  // keyword itself.
  EXPECT_EQ(E("q")->BeforeBox()->Content(), u"open-quote");
}

}  // namespace
