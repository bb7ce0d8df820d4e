// shapeprobe: a preset or custom geometry drawn as SVG, for checks against other
// tools.
//
//   shapeprobe [--fill C] [--stroke C] [--stroke-width W] [--dash N] [--adj NAME=V]...
//              [--standalone] [--text-rect] [--time N] (NAME | --custom FILE) WIDTH HEIGHT
//   shapeprobe --list
//   shapeprobe [--no-embed] --xlsx FILE [DRAWING]
//
// NAME is a preset; FILE holds an a:custGeom element. --adj sets an adjust value
// before drawing. --standalone makes the SVG a file of its own (namespaces, no
// HTML entities) for xmllint and rsvg-convert. --text-rect prints the text
// rectangle (left top right bottom) after the SVG. --time N draws N times and
// prints the best time in microseconds instead. --list prints the preset names.
// --xlsx reads a workbook's drawing part (default xl/drawings/drawing1.xml) into
// cell overlays and prints, per cell, "row col cols rows" and the overlay on the
// next lines; charts are written as an empty chart element.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core_init.h"
#include "core/numutils.h"
#include "pdf/readers_init.h"
#include "core/filetext.h"
#include "shapes/ooshape.h"
#include "shapes/ooshapelibrary.h"
#include "shapes/xlsxdrawing.h"
#include "tools/probecli.h"

namespace {

const TProbeCli Cli{"shapeprobe",
                    "usage: shapeprobe [--fill C] [--stroke C] [--stroke-width W] [--dash N] [--adj NAME=V]...\n"
                    "                  [--standalone] [--text-rect] [--time N] (NAME | --custom FILE) WIDTH HEIGHT\n"
                    "       shapeprobe --list\n"
                    "       shapeprobe [--no-embed] --xlsx FILE [DRAWING]\n"
                    "A preset or custom shape as SVG, the preset names, or a workbook drawing's shapes.\n"
                    "  --fill C, --stroke C     fill and line colours\n"
                    "  --stroke-width W         line width (a CSS length)\n"
                    "  --dash N                 the line's dash style (0: solid)\n"
                    "  --adj NAME=V             an adjust value of the shape\n"
                    "  --standalone             a standalone SVG document\n"
                    "  --text-rect              also the shape's text rectangle\n"
                    "  --time N                 draws N times; prints the best time in microseconds\n"
                    "  --custom FILE            a custom geometry's XML instead of a preset NAME\n"
                    "  --list                   the preset names\n"
                    "  --xlsx FILE [DRAWING]    the shapes of a workbook's drawing part\n"
                    "  --no-embed               pictures of --xlsx as links\n"
                    "  --help                   this text\n"
                    "Exit status: 0 done, 1 a file cannot be read, 2 a usage error.\n"};

int Usage(const std::string& Why) { return Cli.UsageError(Why); }

void Print(const String& S) {
  const std::string s = ToUTF8(S);
  fwrite(s.data(), 1, s.size(), stdout);
  fputc('\n', stdout);
}

void PrintDrawing(const String& File, const String& Drawing, bool Embed) {
  TXLSXDrawingPackage book;
  book.EmbedImages = Embed;
  book.LoadFromFile(File);
  auto tree = book.LoadXMLPart(Drawing);
  TXLSXOverlayMap sheet;
  ReadXLSXDrawing(&book, sheet, tree.get(), Drawing.substr(Drawing.rfind(u'/') + 1));
  for (const auto& [at, cell] : sheet.Cells) {
    Print(IntToStr(at.first) + u" " + IntToStr(at.second) + u" " + IntToStr(cell.Cols) + u" " + IntToStr(cell.Rows));
    Print(cell.Overlay);
  }
}


}  // namespace

int main(int argc, char** argv) {
  String fill = u"#4472c4", stroke = u"#000000", strokeWidth = u"1px", name, custom;
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  std::vector<std::pair<String, Double>> adjust;
  int dash = 0, runs = 0;
  bool standalone = false, textRect = false, list = false, embed = true;
  String xlsx;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool more = i + 1 < argc;
    if (!strcmp(a, "--fill") && more) fill = UTF8ToString(argv[++i]);
    else if (!strcmp(a, "--stroke") && more) stroke = UTF8ToString(argv[++i]);
    else if (!strcmp(a, "--stroke-width") && more) strokeWidth = UTF8ToString(argv[++i]);
    else if (!strcmp(a, "--dash") && more) dash = atoi(argv[++i]);
    else if (!strcmp(a, "--time") && more) runs = atoi(argv[++i]);
    else if (!strcmp(a, "--custom") && more) custom = UTF8ToString(argv[++i]);
    else if (!strcmp(a, "--xlsx") && more) xlsx = UTF8ToString(argv[++i]);
    else if (!strcmp(a, "--no-embed")) embed = false;
    else if (!strcmp(a, "--adj") && more) {
      const std::string v = argv[++i];
      const size_t eq = v.find('=');
      if (eq == std::string::npos) return Usage("--adj wants NAME=VALUE");
      adjust.emplace_back(UTF8ToString(v.substr(0, eq)), atof(v.c_str() + eq + 1));
    } else if (!strcmp(a, "--standalone")) standalone = true;
    else if (!strcmp(a, "--text-rect")) textRect = true;
    else if (!strcmp(a, "--list")) list = true;
    else if (a[0] == '-' && a[1] == '-') return Usage(std::string("unknown option ") + a);
    else rest.emplace_back(a);
  }
  if (!xlsx.empty() ? rest.size() > 1 : !list && rest.size() != (custom.empty() ? 3u : 2u))
    return Usage(custom.empty() ? "wants NAME WIDTH HEIGHT" : "wants --custom FILE WIDTH HEIGHT");
  for (const String& input : {xlsx, custom})
    if (!input.empty())
      if (const int rc = Cli.Unreadable(ToUTF8(input))) return rc;

  InitializeCore();
  InitializeDocumentReaders();
  int rc = 0;
  try {
    TOOShapeLibrary* library = GetOOShapeLibrary();
    if (!xlsx.empty()) {
      PrintDrawing(xlsx, rest.empty() ? String(u"xl/drawings/drawing1.xml") : UTF8ToString(rest[0]), embed);
    } else if (list) {
      for (THtNode* n : library->Root()->Children())
        if (!n->Tag().empty()) Print(n->Tag());
    } else {
      String xml, prefix;
      if (custom.empty()) {
        name = UTF8ToString(rest[0]);
        THtXMLNode* def = library->GetShape(name);
        if (!def) throw Exception(u"no preset " + name);
        xml = def->Code();
      } else {
        xml = ReadFileText(custom);
        prefix = u"a:";
      }
      const size_t k = custom.empty() ? 1 : 0;
      const TRectF box{0, 0, Single(atof(rest[k].c_str())), Single(atof(rest[k + 1].c_str()))};
      // Adjust values reach the shape as a document's avLst does.
      String list = u"<a:avLst>";
      for (const auto& [n, v] : adjust) list += u"<a:gd name=\"" + n + u"\" fmla=\"val " + FloatToStrDot(v, 0) + u"\"/>";
      THtXMLNode avLst(list + u"</a:avLst>");
      auto draw = [&](TRectF& text) {
        TOOShape shape(xml, prefix);
        shape.AdjustValues = &avLst;
        String svg = shape.AsSVG(box, fill, stroke, strokeWidth, String(), String(), Byte(dash));
        text = shape.TextRect;
        return svg;
      };
      TRectF text;
      if (runs > 0) {
        double best = 1e30;
        for (int r = 0; r < runs; ++r) {
          const auto t0 = std::chrono::steady_clock::now();
          (void)draw(text);
          best = std::min(best, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        printf("%.1f\n", best);
      } else {
        const String svg = draw(text);
        Print(standalone ? UTF8ToString(StandaloneSVG(ToUTF8(svg))) : svg);
        if (textRect)
          Print(FloatToStrDot(text.Left, 2) + u" " + FloatToStrDot(text.Top, 2) + u" " + FloatToStrDot(text.Right, 2) +
                u" " + FloatToStrDot(text.Bottom, 2));
      }
    }
  } catch (const std::exception& e) {
    rc = Cli.Failed(e.what());
  }
  FinalizeDocumentReaders();
  return rc;
}
