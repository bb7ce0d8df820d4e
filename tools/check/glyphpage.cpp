// Writes the page one of Glyphwick's panels shows, for docprobe and the Xvfb
// checks: the main window is made without showing it, the font opened through
// its open dialog, and the panel's HTML and Styles written as the panel gets them.
//
//   glyphpage FONT table OUT                  the glyph table
//   glyphpage FONT editor GLYPH OUT           the editor after a click on the cell
//                                             of glyph index GLYPH (kerning box too)
//   glyphpage FONT sample TEXT OUT            the editor after TEXT was typed
//   glyphpage FONT toolbar OUT                the toolbar
// OUT.html gets the HTML, OUT.css the Styles (docprobe --css OUT.css OUT.html).
#include <cstdio>
#include <fstream>
#include <string>

#include "app/glyphpages.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "render/document.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"
#include "tools/probecli.h"

namespace {

// The page starts with a byte order mark: a reader that takes a page without a
// charset as single-byte text (docprobe does) would show an ellipsis as three
// letters.
void Write(const std::string& Path, const String& Text, bool Marked) {
  std::ofstream(Path, std::ios::binary) << (Marked ? "\xEF\xBB\xBF" : "") << StringToUTF8(Text);
}

TElement* ById(THtPanel* P, const String& Id) {
  for (THtNode* N = P->Document(); N; N = N->NextNode())
    if (N->Is<TElement>() && static_cast<TElement*>(N)->GetAttribute(u"id") == Id) return static_cast<TElement*>(N);
  return nullptr;
}

const TProbeCli Cli{"glyphpage",
                    "usage: glyphpage FONT table|toolbar OUT | FONT editor GLYPH OUT | FONT sample TEXT OUT\n"
                    "Writes the page one of Glyphwick's panels shows: OUT.html its HTML, OUT.css its styles.\n"
                    "  table     the glyph table\n"
                    "  toolbar   the toolbar\n"
                    "  editor    the editor after a click on the cell of glyph index GLYPH\n"
                    "  sample    the editor after TEXT was typed\n"
                    "  --help    this text\n"
                    "Exit status: 0 done, 1 the font cannot be read, 2 a usage error.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc < 4) return Cli.UsageError(argc < 2 ? "no font" : "too few arguments");
  const std::string what = argv[2];
  const bool withArg = what == "editor" || what == "sample";
  if (!withArg && what != "table" && what != "toolbar") return Cli.UsageError("unknown page " + what);
  if (argc != (withArg ? 5 : 4)) return Cli.UsageError(withArg ? "wants FONT " + what + " ARG OUT" : "wants FONT " + what + " OUT");
  if (const int rc = Cli.Unreadable(argv[1])) return rc;
  InitializeGlyphwick();
  int rc = 0;
  {
    const String font = UTF8ToString(argv[1]);
    SetDialogHook([&](TDialogRequest& R) {
      if (R.Kind == dkMessage) {
        rc = Cli.Failed(StringToUTF8(R.Text).c_str());
        return mrOk;
      }
      R.FileName = font;
      return mrOk;
    });
    auto* form = new TMainForm(nullptr);
    form->InitInheritedComponent();
    form->OpenFontFile(u"");
    THtPanel* panel = what == "table" ? form->GlyphTable : what == "toolbar" ? form->Toolbar : form->GlyphView;
    if (what == "editor") {
      if (TElement* cell = ById(form->GlyphTable, UTF8ToString(argv[3])))
        form->GlyphTableElementClick(form->GlyphTable, cell);
      else
        rc = Cli.Failed((std::string("no glyph ") + argv[3]).c_str());
    } else if (what == "sample") {
      form->TextChange(UTF8ToString(argv[3]));
    }
    const std::string out = argv[argc - 1];
    // The table's list is emptied once parsed; its page is written again.
    Write(out + ".html", panel == form->GlyphTable ? GlyphTableHTML(form->Font) : panel->HTML()->Text(), true);
    Write(out + ".css", panel->Styles()->Text(), false);
    delete form;
    SetDialogHook(nullptr);
  }
  FinalizeGlyphwick();
  return rc;
}
