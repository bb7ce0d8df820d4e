// The cascade over small documents (specificity, !important, inheritance, the
// built-in sheets, media, presentational attributes, the panel sheets) against
// chromium's computed values (tests/fixtures/css/chromium_cascade.txt,
// tools/golden/css_cascade.py).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/attributes.h"
#include "core/filetext.h"
#include "css/builtinsheets.h"
#include "styled_fixture.h"

namespace {

struct TComputed {
  std::string Doc, Id, Prop, Value;
};

std::vector<TComputed> ReadComputed() {
  std::vector<TComputed> r;
  std::ifstream in("tests/fixtures/css/chromium_cascade.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    TComputed c;
    std::getline(ls, c.Doc, '\t');
    std::getline(ls, c.Id, '\t');
    std::getline(ls, c.Prop, '\t');
    std::getline(ls, c.Value);
    r.push_back(c);
  }
  return r;
}

// Known and intended differences: document, element, property, chromium's value,
// the value here.
struct TKnown {
  const char* Doc;
  const char* Id;
  const char* Prop;
  const char* Chromium;
  const char* Ours;
};
// "*" stands for every document.
const TKnown kKnown[] = {
    // The default sheet as written: "_body {margin: 8px}" matches no body; blockquote
    // and dd indent with padding; pre has none; hr no
    // grey; svg is inline-block; td and th no 1px padding.
    {"*", "body", "margin-top", "8px", "0px"},
    {"*", "body", "margin-right", "8px", "0px"},
    {"*", "body", "margin-bottom", "8px", "0px"},
    {"*", "body", "margin-left", "8px", "0px"},
    {"05-default-blocks.html", "bq", "margin-left", "40px", "0px"},
    {"05-default-blocks.html", "bq", "padding-left", "0px", "40px"},
    {"05-default-blocks.html", "dd", "margin-left", "40px", "0px"},
    {"05-default-blocks.html", "dd", "padding-left", "0px", "40px"},
    {"05-default-blocks.html", "pre", "margin-top", "13px", "0px"},
    {"05-default-blocks.html", "pre", "margin-bottom", "13px", "0px"},
    {"05-default-blocks.html", "hr", "color", "rgb(128, 128, 128)", "rgb(0, 0, 0)"},
    {"16-glyphtable.html", "svg", "display", "inline", "inline-block"},
    {"*", "td", "padding-top", "1px", "0px"},
    {"*", "td", "padding-right", "1px", "0px"},
    {"*", "td", "padding-bottom", "1px", "0px"},
    {"*", "td", "padding-left", "1px", "0px"},
    {"07-lists-tables.html", "th", "padding-top", "1px", "0px"},
    {"07-lists-tables.html", "th", "padding-right", "1px", "0px"},
    {"07-lists-tables.html", "th", "padding-bottom", "1px", "0px"},
    {"07-lists-tables.html", "th", "padding-left", "1px", "0px"},
    // A link's colour and underline come with the :link state the render tree sets.
    {"06-default-inline.html", "a", "color", "rgb(0, 0, 238)", "rgb(0, 0, 0)"},
    {"06-default-inline.html", "a", "underline", "yes", "no"},
    // Absolutely positioned boxes keep their declared display here; layout makes
    // them blocks.
    {"16-glyphtable.html", "sym", "display", "block", "inline"},
    {"17-glyphview.html", "copy", "display", "block", "inline-block"},
    // The cached visibility is not inherited (a property no rule sets keeps what
    // Reset left).
    {"03-inheritance.html", "para", "visibility", "hidden", "visible"},
};

std::string Px(Single V) {
  char b[32];
  std::snprintf(b, sizeof b, "%gpx", double(std::round(V * 64) / 64));
  return b;
}

// Our value of a property in chromium's terms.
std::string Ours(TStyledHTMLNode& E, const std::string& P) {
  TBaseElementStyle& s = *E.BaseStyle();
  static const char* const kDisplay[] = {"inline",    "block",           "inline-block", "none",
                                         "table",     "table-row",       "table-row-group", "table-cell",
                                         "list-item", "flex",            "inline-flex",  "inline-table"};
  static const char* const kPosition[] = {"static", "relative", "absolute", "fixed", "running"};
  static const char* const kWhiteSpace[] = {"normal", "nowrap", "pre", "pre-line", "pre-wrap"};
  if (P == "display") return kDisplay[s.Display()];
  if (P == "position") return kPosition[s.Position()];
  if (P == "color") {
    const Cardinal c = s.TextColor();
    char b[40];
    std::snprintf(b, sizeof b, "rgb(%u, %u, %u)", (c >> 16) & 255, (c >> 8) & 255, c & 255);
    return b;
  }
  if (P == "visibility") return s.Visibility == cvHidden ? "hidden" : "visible";
  if (P == "z-index") return s.ZIndex == 0 ? "auto" : std::to_string(s.ZIndex);
  if (P == "white-space") return kWhiteSpace[s.WhiteSpace];
  if (P == "font-style") return s.TextStyle().Contains(hfsItalic) ? "italic" : "normal";
  if (P == "font-weight") return s.TextStyle().Contains(hfsBold) ? "bold" : "normal";
  if (P == "underline") return s.TextStyle().Contains(hfsUnderline) ? "yes" : "no";
  if (P == "margin-top") return Px(s.MarginTopPx());
  if (P == "margin-right") return Px(s.MarginRightPx());
  if (P == "margin-bottom") return Px(s.MarginBottomPx());
  if (P == "margin-left") return Px(s.MarginLeftPx());
  if (P == "padding-top") return Px(s.PaddingTopPx());
  if (P == "padding-right") return Px(s.PaddingRightPx());
  if (P == "padding-bottom") return Px(s.PaddingBottomPx());
  if (P == "padding-left") return Px(s.PaddingLeftPx());
  return "?";
}

// Chromium's value in the terms compared: weights as bold or not, an auto
// z-index as 0 (the engine keeps no auto), italic and oblique alike.
std::string Theirs(const std::string& P, const std::string& V) {
  if (P == "font-weight") return std::stoi(V) >= 600 ? "bold" : "normal";
  if (P == "font-style") return V == "normal" ? "normal" : "italic";
  if (P.starts_with("margin") || P.starts_with("padding")) return Px(Single(std::stod(V)));
  return V;
}

// One document styled as the render tree does.
struct TStyledDocument {
  TGetterNode root;
  TCSSStyleSheet sheet;
  std::map<std::string, TStyledHTMLNode*> byId;

  // The render tree's style pass over one document: default sheet (and the quirks
  // sheet without a DOCTYPE), the document's style element, own styles.
  void Style(const std::string& Path) {
    const String text = ReadFileText(UTF8ToString(Path));
    TGetterNode::Quirks = text.rfind(u"<!DOCTYPE", 0) != 0;
    const size_t a = text.find(u"<style>"), b = text.find(u"</style>");
    const String css = a == String::npos ? String() : text.substr(a + 7, b - a - 7);
    root.Parse(text);
    PrepareClasses(&root);
    sheet.Assign(DefaultStyleSheet());
    if (TGetterNode::Quirks) sheet.Assign(QuirksStyleSheet());
    sheet.Parse(css);
    sheet.TestMediaSets(cmScreen, 800, 800);
    WalkElements(&root, [&](TStyledHTMLNode* e) {
      if (String id = e->GetAttribute(u"id"); !id.empty()) byId[ToUTF8(id)] = e;
      // Presentational attributes, as the render tree's elements apply them.
      if (const THtAttributes* at = e->Attributes()) {
        std::vector<std::pair<String, String>> attrs;
        for (Integer i = 0; i < at->Count; ++i) attrs.emplace_back(at->GetName(i), at->GetValue(i));
        for (const auto& [name, value] : attrs) e->ParseAttribute(name, value);
      }
      e->FindContainer();
      if (!e->BaseStyle()) e->SetBaseStyle(new TBaseElementStyle);
      TBaseElementStyle* s = e->BaseStyle();
      s->Reset();
      if (TStyledHTMLNode* p = AsStyledNode(e->Parent()); p && p->BaseStyle())
        s->Inherit(p->BaseStyle());
      else
        s->IntFontSize = 16;  // the document's default font size
      TCSSWeightList wl;
      sheet.GetElementSelectors(e, wl, *sheet.Main);
      e->AddCSS(u"");  // the own sheet of the style attribute and presentational attributes
      e->SelfStyleSheet()->GetAllSelectors(wl);
      s->SetProps(wl);
      s->IntFontSize = s->Zoom == 0 ? 1 : s->FontSize().GetPx() / s->Zoom;
      s->UpdateGeneralProps();
    });
  }
};

class ChromiumCascade : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCSS(); }
  void TearDown() override { TGetterNode::Quirks = false; }
};

TEST(ChromiumCascadeDocs, EveryDocumentIsCompared) {
  const std::vector<TComputed> all = ReadComputed();
  std::set<std::string> docs;
  for (const TComputed& c : all) docs.insert(c.Doc);
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator("tests/fixtures/css/cascade")) {
    ++files;
    EXPECT_TRUE(docs.count(f.path().filename().string())) << f.path();
  }
  EXPECT_GE(files, 20);
}

TEST_F(ChromiumCascade, ComputedValuesAgree) {
  const std::vector<TComputed> all = ReadComputed();
  ASSERT_GT(all.size(), 1000u) << "tests/fixtures/css/chromium_cascade.txt";
  std::set<const TKnown*> knownUsed;
  int compared = 0;
  for (size_t first = 0; first < all.size();) {
    size_t last = first;
    while (last < all.size() && all[last].Doc == all[first].Doc) ++last;
    const std::string& doc = all[first].Doc;
    {
      TStyledDocument f;
      f.Style("tests/fixtures/css/cascade/" + doc);
      for (size_t i = first; i < last; ++i) {
        const TComputed& c = all[i];
        if (!f.byId.count(c.Id)) {
          ADD_FAILURE() << doc << ": no element " << c.Id;
          continue;
        }
        const std::string ours = Ours(*f.byId[c.Id], c.Prop), theirs = Theirs(c.Prop, c.Value);
        ++compared;
        if (ours == theirs) continue;
        const TKnown* k = nullptr;
        for (const TKnown& x : kKnown)
          if ((doc == x.Doc || std::string(x.Doc) == "*") && c.Id == x.Id && c.Prop == x.Prop && theirs == x.Chromium && ours == x.Ours) k = &x;
        if (k)
          knownUsed.insert(k);
        else
          ADD_FAILURE() << doc << " #" << c.Id << " " << c.Prop << ": chromium " << theirs << ", here " << ours;
      }
    }
    first = last;
  }
  EXPECT_GT(compared, 1000);
  for (const TKnown& k : kKnown)
    if (*k.Doc) EXPECT_TRUE(knownUsed.count(&k)) << "stale: " << k.Doc << " #" << k.Id << " " << k.Prop;
}

}  // namespace
