// Computed styles of debian-reference-en pages with their own sheet at two window
// widths against chromium's getComputedStyle (tests/fixtures/render/
// debref_styles.txt, made by tools/golden/element_styles.py).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "render_test_util.h"
#include "rtl/fileutils.h"

namespace {

// Parses each golden page at each golden window width with the package's own sheet and compares
// the resulting element styles with the recorded rows. Golden() and Ours() both yield rows in
// document order, and the test walks the two lists with a cursor each, pairing elements by tag. A
// value that differs is first looked up among the accepted divergences; the rest are counted by
// their text and reported once after all pages. The final count of compared elements shows that no
// walk ended early.
const char* kStylesRefDir = "/usr/share/debian-reference/";

// Lengths are in CSS pixels, and Color holds eight hex digits as Hex() writes them, so that
// display and colour can be compared as plain strings.
struct Row {
  std::string Tag, Display, Color;
  double FontSize = 0, MarginTop = 0, MarginBottom = 0;
};

// Each line holds nine tab-separated fields: page, width, index, tag, display, colour, font size
// and the two margins. Rows keep the order of the file, which the pairing relies on. A missing
// file gives an empty map, and a length that is not a number makes std::stod throw.
std::map<std::pair<std::string, int>, std::vector<Row>> Golden() {
  std::map<std::pair<std::string, int>, std::vector<Row>> r;
  std::ifstream f("tests/fixtures/render/debref_styles.txt");
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string page, width, index;
    Row row;
    std::getline(s, page, '\t');
    std::getline(s, width, '\t');
    // The index is read only to get past its field; a row's position in the vector takes its
    // place.
    std::getline(s, index, '\t');
    std::getline(s, row.Tag, '\t');
    std::getline(s, row.Display, '\t');
    std::getline(s, row.Color, '\t');
    std::string fs, mt, mb;
    std::getline(s, fs, '\t');
    std::getline(s, mt, '\t');
    std::getline(s, mb, '\t');
    row.FontSize = std::stod(fs);
    row.MarginTop = std::stod(mt);
    row.MarginBottom = std::stod(mb);
    r[{page, std::stoi(width)}].push_back(row);
  }
  return r;
}

// D is the index into the names, so they must stay in the order of TDisplayStyle's values, and a
// new display value needs its name at the same position.
std::string DisplayName(TDisplayStyle D) {
  static const char* const names[] = {"inline", "block",     "inline-block", "none",    "table",       "table-row",
                                      "table-row-group", "table-cell", "list-item", "flex", "inline-flex",
                                      "inline-table"};
  return names[D];
}

std::string Hex(Cardinal C) {
  char b[16];
  snprintf(b, sizeof b, "%08X", C);
  return b;
}

// Our rows for the body and every element below it, in document order.
std::vector<Row> Ours(TElement* Body) {
  std::vector<Row> r;
  for (THtNode* n = Body; n; n = n->NextNode()) {
    // NextNode() runs on past the end of the body, so the first node that is not below it ends the
    // walk.
    if (n != Body && !n->HasAsParent(Body)) break;
    // Text nodes have an empty tag; the check for TElement also makes the cast below valid.
    if (n->Tag().empty() || n->TagType == htComment || n->TagType == htDirective || !n->Is<TElement>()) continue;
    auto* e = static_cast<TElement*>(n);
    // A br is a text element: it has no style of its own (its parent's serves).
    if (e->IsText()) continue;
    TElementStyle* s = e->Style();
    Row row;
    row.Tag = ToUTF8(LowerCase(e->Tag()));
    row.Display = DisplayName(s->fDisplay);
    Cardinal c = 0;
    s->GetColorProp(cspColor, c, true, false);
    row.Color = Hex(c);
    row.FontSize = s->IntFontSize * s->Zoom;
    // A margin that no rule sets is taken as 0, as getComputedStyle reports it, and is measured
    // only when the property is found.
    row.MarginTop = s->FindProp(cspMarginTop, false) ? s->GetMeasurePx(cspMarginTop) : 0;
    row.MarginBottom = s->FindProp(cspMarginBottom, false) ? s->GetMeasurePx(cspMarginBottom) : 0;
    r.push_back(row);
  }
  return r;
}

// The differences we keep: property, tag, chromium's value, ours, and why.
struct TDivergence {
  // What selects how the two values are read: as exact strings for display and color, as numbers
  // for the lengths.
  const char* What;
  const char* Tag;
  const char* Chromium;
  const char* Ours;
  const char* Why;
};
// An entry excuses one pair of values, not the tag as a whole, so a tag may need several: sup has
// one for 13.33 against 12 and one for 13.33 against 9.96.
const TDivergence kKnown[] = {
    {"display", "td", "table-cell", "inline-block", "the table cell class comes with the tables"},
    {"display", "th", "table-cell", "inline-block", "the table cell class comes with the tables"},
    {"display", "img", "inline", "inline-block", "our default sheet makes images inline blocks"},
    {"display", "col", "table-column", "inline", "no table-column display in our display set"},
    {"display", "colgroup", "table-column-group", "inline", "no table-column-group display"},
    {"display", "thead", "table-header-group", "table-row-group", "header groups are row groups here"},
    {"color", "hr", "FF808080", "FF000000", "chromium's user-agent sheet colours hr grey"},
    {"font-size", "a", "16", "12", "our default sheet sets .footnote to 9pt"},
    {"font-size", "code", "16", "12", "our default sheet sets .footnote to 9pt"},
    {"font-size", "div", "16", "12", "our default sheet sets .footnote to 9pt"},
    {"font-size", "p", "16", "12", "our default sheet sets .footnote to 9pt"},
    {"font-size", "sup", "13.33", "12", "our default sheet sets .footnote to 9pt"},
    {"font-size", "sup", "13.33", "9.96", "sup is .83em here, smaller there"},
    {"margin-top", "p", "16", "12", "1em of the .footnote size"},
    {"margin-bottom", "p", "16", "12", "1em of the .footnote size"},
    {"margin-top", "dl", "0", "16", "chromium drops the margins of a nested dl"},
    {"margin-bottom", "dl", "0", "16", "chromium drops the margins of a nested dl"},
    {"margin-top", "h2", "19.92", "18", "h2 margins are .75em here, .83em there"},
    {"margin-bottom", "h2", "19.92", "18", "h2 margins are .75em here, .83em there"},
    {"margin-top", "h3", "18.72", "15.54", "h3 margins are .83em here, 1em there"},
    {"margin-bottom", "h3", "18.72", "15.54", "h3 margins are .83em here, 1em there"},
    {"margin-top", "pre", "14.4", "0", "our default sheet gives pre no margins"},
};

bool Near(double A, double B);

// Both sides must match the same entry. A p of font size 16 against 12 is accepted, while 16
// against 11 is still reported.
bool Known(const std::string& What, const std::string& Tag, const std::string& C, const std::string& O) {
  for (const TDivergence& d : kKnown) {
    if (What != d.What || Tag != d.Tag) continue;
    if (What == "display" || What == "color") {
      if (C == d.Chromium && O == d.Ours) return true;
    } else if (Near(std::stod(C), std::stod(d.Chromium)) && Near(std::stod(O), std::stod(d.Ours))) {
      return true;
    }
  }
  return false;
}

// The tolerance grows with B: for 16 it is 0.05 + 0.032 = 0.082 px. It absorbs the rounding of the
// table's values, so 13.3333 matches 13.33.
bool Near(double A, double B) {
  return std::fabs(A - B) <= 0.05 + 0.002 * std::fabs(B);
}

TEST(DebianReference, ComputedStylesAgainstChromium) {
  InitializeCore();
  InitializeCSS();
  InitializeRender();
  const auto golden = Golden();
  ASSERT_FALSE(golden.empty());
  String css;
  {
    std::ifstream f(std::string(kStylesRefDir) + "debian-reference.css");
    ASSERT_TRUE(f) << "debian-reference-en is not installed";
    std::stringstream ss;
    ss << f.rdbuf();
    css = UTF8ToString(ss.str());
  }
  std::map<std::string, int> mismatch;
  int compared = 0;
  for (const auto& [key, want] : golden) {
    std::ifstream f(std::string(kStylesRefDir) + key.first);
    std::stringstream ss;
    ss << f.rdbuf();
    TRecordingDocument doc;
    // The widths and the sheet are in place before the page is parsed.
    doc.ClientWidth = key.second;
    doc.DeviceWidth = key.second;
    doc.Styles->Parse(css);
    doc.Parse(UTF8ToString(ss.str()));
    ASSERT_NE(doc.BodyElement, nullptr);
    const std::vector<Row> ours = Ours(doc.BodyElement);
    size_t i = 0, j = 0;
    while (i < want.size() && j < ours.size()) {
      const Row& w = want[i];
      const Row& o = ours[j];
      if (w.Tag != o.Tag) {
        // Table sections that one side's tree builder or table model adds are
        // left out of the comparison; a br has no style of its own here.
        if (w.Tag == "tbody" || w.Tag == "br") {
          ++i;
          continue;
        }
        if (o.Tag == "tbody") {
          ++j;
          continue;
        }
        ADD_FAILURE() << key.first << " " << key.second << ": trees differ at " << i << " (" << w.Tag << " vs "
                      << o.Tag << ")";
        // Nothing lines the lists up again after a real difference, so the rest of this page at
        // this width is left out and the final count falls short.
        break;
      }
      ++compared;
      auto note = [&](const char* what, const std::string& c, const std::string& u) {
        if (Known(what, w.Tag, c, u)) return;
        // The values are part of the key, so one cause that touches hundreds of elements gives a
        // single failure with its count.
        ++mismatch[std::string(what) + " " + w.Tag + " chromium " + c + " ours " + u];
      };
      if (w.Display != o.Display) note("display", w.Display, o.Display);
      if (w.Color != o.Color) note("color", w.Color, o.Color);
      // std::to_string writes 16 as "16.000000", which is why Known() turns lengths back into
      // numbers rather than comparing text.
      if (!Near(w.FontSize, o.FontSize)) note("font-size", std::to_string(w.FontSize), std::to_string(o.FontSize));
      if (!Near(w.MarginTop, o.MarginTop)) note("margin-top", std::to_string(w.MarginTop), std::to_string(o.MarginTop));
      if (!Near(w.MarginBottom, o.MarginBottom))
        note("margin-bottom", std::to_string(w.MarginBottom), std::to_string(o.MarginBottom));
      ++i;
      ++j;
    }
  }
  for (const auto& [k, n] : mismatch) ADD_FAILURE() << n << " x " << k;
  // All four pages at both widths, whole (108 br elements have no style of their own).
  EXPECT_EQ(compared, 25674 - 108);
}

}  // namespace
