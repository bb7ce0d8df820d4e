// The grid of every table of debian-reference pages and of a fixture of spans,
// against HTML's table-slot rule applied by tools/golden/table_grid.py to the
// tree html5lib builds (tests/fixtures/render/table_grid.txt; the design's own
// readings of spans and row order are listed in the script): each table's column
// count and each cell's row and column. The debian-reference pages are skipped
// without the debian-reference-en package.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "render/tables/tableelement.h"
#include "render_test_util.h"

namespace {

class TableGrid : public RenderTest {};

std::string Slurp(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST_F(TableGrid, AsTheSlotRule) {
  // page -> table -> "COLUMNS: row,col row,col ..."
  std::map<std::string, std::map<int, std::string>> golden;
  std::istringstream in(Slurp("tests/fixtures/render/table_grid.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind, page;
    int t = 0, a = 0, b = 0;
    f >> kind >> page >> t >> a;
    if (kind == "grid") golden[page][t] = std::to_string(a) + ":";
    if (kind == "cell" && f >> b) golden[page][t] += " " + std::to_string(a) + "," + std::to_string(b);
  }
  ASSERT_EQ(golden.size(), 5u);
  for (const auto& [page, tables] : golden) {
    const bool fixture = page == "table_spans";
    const std::string path =
        fixture ? "tests/fixtures/render/table_spans.html" : "/usr/share/debian-reference/" + page + ".en.html";
    if (!std::filesystem::exists(path)) continue;
    Load(UTF8ToString(Slurp(path)));
    Restyle();
    std::vector<TTableElement*> ours;
    Walk(Doc.get(), [&](TElement* e) {
      if (e->Is<TTableElement>()) ours.push_back(static_cast<TTableElement*>(e));
    });
    ASSERT_EQ(ours.size(), tables.size()) << page;
    for (const auto& [index, want] : tables) {
      TTableElement* t = ours[size_t(index)];
      std::string got = std::to_string(t->ColCount) + ":";
      Walk(t, [&](TElement* e) {
        if (e->Is<TTableCell>() && static_cast<TTableCell*>(e)->Table() == t)
          got += " " + std::to_string(static_cast<TTableCell*>(e)->GetRow()) + "," +
                 std::to_string(static_cast<TTableCell*>(e)->Col);
      });
      EXPECT_EQ(got, want) << page << " table " << index;
    }
  }
}

}  // namespace
