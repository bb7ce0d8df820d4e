// A window with an HTML panel holding a table whose header cells can be sized
// and dragged, for tools/check/table_xvfb.sh. At the first paint each header
// cell's box is printed ("cell ID LEFT TOP RIGHT BOTTOM", document pixels, the
// panel's origin at the window's); column moves and size ends as they happen;
// and once the window is closed the table as the document holds it: the header
// texts in order ("order"), the "col" widths ("cols") and the CSV of its cells
// ("csv", rows joined by "/" and cells by "|").
#include <cstdio>
#include <string>

#include "backends/canvasdx.h"
#include "tools/check/paneldemostart.h"
#include "panel/docdriver.h"
#include "panel/panel.h"
#include "render/htglobal.h"
#include "render/tables/tableelement.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"
#include "vcl/forms.h"
#include "tools/probecli.h"

namespace {

const char16_t kPage[] =
    u"<body style='margin:0;font:16px DejaVu Sans'>"
    u"<style>table{margin:20px;border-collapse:separate;border-spacing:2px}"
    u"th,td{border:1px solid #888;padding:4px 8px;resize:horizontal}</style>"
    u"<table id=t><thead><tr><th id=a draggable=true>Alpha</th><th id=b draggable=true>Beta</th>"
    u"<th id=c draggable=true>Gamma</th></tr></thead>"
    u"<tbody><tr><td>1</td><td>2</td><td>3</td></tr><tr><td>4</td><td>5</td><td>6</td></tr></tbody></table></body>";

void Say(const std::string& S) {
  std::printf("%s\n", S.c_str());
  std::fflush(stdout);
}

TTableElement* FirstTable(THtDocument* D) {
  for (TElement* e = D; e; e = e->NextElement())
    if (e->Is<TTableElement>()) return static_cast<TTableElement*>(e);
  return nullptr;
}

}  // namespace

const TProbeCli Cli{"tabledemo",
                    "usage: tabledemo [PAGE]\n"
                    "A window with an HTML panel holding a table whose header cells can be sized and dragged.\n"
                    "  --help   this text\n"
                    "Exit status: 0 done, 1 no display or an unreadable file, 2 a usage error.\n"};

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc > 2) return Cli.UsageError("one page only");
  if (argc == 2)
    if (const int rc = Cli.Unreadable(argv[1])) return rc;
  if (!StartPanelDemo()) return Cli.NoDisplay();
  auto* form = new TForm(Application());
  // The main form: closing it ends the program.
  Application()->SetMainForm(form);
  form->SetText(u"Table demo");
  form->SetClientSize(600, 300);
  auto* p = new THtPanel(form);
  p->SetAlign(alClient);
  p->SetParent(form);
  THtDocument* shown = nullptr;
  p->AfterPaint = [&](TObject*) {
    if (p->Document() == shown || !(shown = p->Document())) return;
    for (TElement* e = shown; e; e = e->NextElement())
      if (e->Tag() == u"th") {
        const TRectF b = DocElementBox(e);
        char line[96];
        std::snprintf(line, sizeof line, "cell %s %.0f %.0f %.0f %.0f", StringToUTF8(e->GetAttribute(u"id")).c_str(),
                      b.Left, b.Top, b.Right, b.Bottom);
        Say(line);
      }
  };
  p->AfterTableColumnMoved = [&](TElement*, Integer From, Integer To) {
    Say("moved " + std::to_string(From) + " " + std::to_string(To));
  };
  p->OnElementResizeEnd = [&](TObject*, TElement* E) { Say("sized " + StringToUTF8(E->Tag())); };
  if (argc > 1)
    p->LoadFromFile(UTF8ToString(argv[1]));
  else
    p->HTML()->SetText(kPage);
  form->Show();
  Say("ready");
  Application()->Run();
  if (THtDocument* d = p->Document())
    if (TTableElement* t = FirstTable(d)) {
      std::string order, cols;
      for (Integer c = 0; c < t->ColCount; ++c)
        if (TTableCell* h = t->HeaderCell(c)) order += (order.empty() ? "" : " ") + StringToUTF8(Trim(h->InnerText()));
      for (THtNode* n : t->Children())
        if (n->Tag() == u"col") cols += (cols.empty() ? "" : " ") + StringToUTF8(n->GetAttribute(u"width"));
      Say("order " + order);
      Say("cols " + cols);
      // One line: rows joined by "/", cells by "|".
      std::string csv;
      for (char ch : StringToUTF8(t->AsCSV()))
        if (ch != '\r') csv += ch == '\n' ? '/' : ch == '\t' ? '|' : ch;
      Say("csv " + csv);
    }
  FinalizeRender();
  FinalizeBackends();
  FinalizeDraw();
  return 0;
}
