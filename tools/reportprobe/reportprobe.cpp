// reportprobe: the report engine from the command line, for checks against other tools.
//
//   reportprobe render FILE [name=value...]   the report template FILE rendered to
//                                             HTML with the given parameters (chart
//                                             elements drawn)
//   reportprobe template FILE DATA            the text template FILE rendered over the
//                                             XML file DATA (its root is the context)
//   reportprobe rows FILE                     the rows of a datapacket file through the
//                                             XML adapter, one JSON object a line
//   reportprobe dir PATH                      the directory adapter's rows for PATH,
//                                             one JSON object a line
//   reportprobe table FILE [rows]             the datapacket file FILE (the element's
//                                             XML, names keeping their case) as an HTML
//                                             table; with "rows", its prepared rows
//                                             (totals inserted), one JSON object a line
//   reportprobe chart FILE                    the SVG of the chart source FILE, drawn
//                                             with the registered kinds and the
//                                             checks' frame kinds
//   reportprobe chartinfo FILE                the chart's measures as one JSON object
//                                             (drawn with the frame kinds only):
//                                             ranges, stack sums, series totals, the
//                                             rows after ordering and folding, the
//                                             last series' categories
//   reportprobe legendwidth SIZE TEXT...      the legend item width of each text at
//                                             that font size, one a line
//   reportprobe barcodes LIST DIR             for each line "KIND<tab>CHECK<tab>TEXT"
//                                             of LIST (CHECK 1 or 0) the symbol's SVG
//                                             as DIR/<line number>.svg, 20 high
//   reportprobe qrcodes LIST DIR              the same for lines "ECC<tab>TEXT" (ECC a
//                                             level name), QR symbols 400 wide
// Errors go to stderr with exit status 1, usage errors with 2.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/filetext.h"
#include "tools/probecli.h"
#include "backends/canvasdx.h"
#include "core/htmlparser.h"
#include "core/numutils.h"
#include "core/xmlnode.h"
#include "reports/datapackettable.h"
#include "rtl/floattext.h"
#include "reports/charts/htchart.h"
#include "reports/charts/htchartelement.h"
#include "reports/charts/htchartkinds.h"
#include "reports/htadapters.h"
#include "reports/barcodes.h"
#include "reports/htreport.h"
#include "reports/qrcodeelement.h"
#include "core/textutils.h"
#include "tests/charts/chartframekind.h"

namespace {

void Print(const String& S) {
  const std::string s = StringToUTF8(S);
  fwrite(s.data(), 1, s.size(), stdout);
}

String JsonText(const String& s) {
  String r = u"\"";
  for (Char c : s) {
    if (c == u'"' || c == u'\\') {
      r += u'\\';
      r += c;
    } else if (c < 0x20) {
      static const char hex[] = "0123456789abcdef";
      r += u"\\u00";
      r += Char(hex[c >> 4]);
      r += Char(hex[c & 15]);
    } else {
      r += c;
    }
  }
  return r + u"\"";
}

void PrintRows(THtXMLNode* packet) {
  THtNode* rows = packet ? packet->FindNode(u"ROWDATA") : nullptr;
  if (!rows) return;
  for (THtNode* r : rows->Children()) {
    String line = u"{";
    THtAttributes* a = r->Attributes();
    for (Integer i = 0; a && i < a->Count; ++i)
      line += (i ? u", " : u"") + JsonText(a->GetName(i)) + u": " + JsonText(a->GetValue(i));
    Print(line + u"}\n");
  }
}

std::unique_ptr<THtXMLNode> ReadXML(const char* path) {
  return THtXMLNode::CreateFromFile(UTF8ToString(path), heDefault);
}

String JsonNumber(Double v) { return std::isfinite(v) && std::fabs(v) < 1.7e308 ? FloatToStr(v) : u"null"; }

String JsonAttributes(THtNode* r) {
  String line = u"{";
  THtAttributes* a = r->Attributes();
  for (Integer i = 0; a && i < a->Count; ++i)
    line += (i ? u", " : u"") + JsonText(a->GetName(i)) + u": " + JsonText(a->GetValue(i));
  return line + u"}";
}

// A chart source file (UTF-8) parsed and drawn; its root is the chart element.
// Without the chart kinds only the checks' frame kinds draw, so the measures are
// the processor's own.
std::unique_ptr<THtChartProcessor> DrawChart(const char* path, String& svg, bool WithKinds) {
  InitializeBackends();
  if (WithKinds) RegisterChartKinds();
  RegisterFrameChartKinds();
  static std::unique_ptr<THtXMLNode> element;
  element = THtXMLNode::CreateFromFile(UTF8ToString(path), heUTF8);
  auto chart = std::make_unique<THtChartProcessor>();
  chart->Element = element.get();
  chart->Parse(element.get(), element->XML());
  svg = chart->GenerateHTML();
  return chart;
}

int RunChart(const std::string& cmd, int argc, char** argv) {
  if (cmd == "legendwidth") {
    InitializeBackends();
    THtXMLNode element(u"<chart fontsize=\"" + UTF8ToString(argv[2]) + u"\"/>");
    for (int i = 3; i < argc; ++i) {
      THtChartProcessor chart;
      chart.Element = &element;
      chart.Parse(&element, element.XML());
      TStringList names;
      names.Add(UTF8ToString(argv[i]));
      Print(IntToStr(chart.CalcLegendItemWidth(nullptr, &names)) + u"\n");
    }
    return 0;
  }
  String svg;
  auto chart = DrawChart(argv[2], svg, cmd == "chart");
  if (cmd == "chart") {
    const std::string file = StandaloneSVG(StringToUTF8(svg)) + "\n";
    fwrite(file.data(), 1, file.size(), stdout);
    return 0;
  }
  String out = u"{\"miny\": " + JsonNumber(chart->miny) + u", \"maxy\": " + JsonNumber(chart->maxy) +
               u", \"minx\": " + JsonNumber(chart->minx) + u", \"maxx\": " + JsonNumber(chart->maxx) +
               u", \"width\": " + IntToStr(chart->Width) + u", \"height\": " + IntToStr(chart->Height) +
               u", \"xlabelmaxwidth\": " + IntToStr(chart->XLabelMaxWidth) + u", \"stacksums\": [";
  for (size_t i = 0; i < chart->StackSums.size(); ++i)
    out += (i ? u", [" : u"[") + JsonText(chart->StackSums[i].stack) + u", " + JsonNumber(chart->StackSums[i].sumx) + u"]";
  out += u"], \"stackvalues\": [";
  for (size_t i = 0; i < chart->StackValues.size(); ++i) {
    const TStackValues& v = chart->StackValues[i];
    out += (i ? u", [" : u"[") + JsonText(v.xvalue) + u", " + JsonNumber(v.sumpy) + u", " + JsonNumber(v.summy) + u"]";
  }
  out += u"], \"series\": [";
  std::vector<THtXMLNode*> series = ChartSeriesElements(chart->Series);
  for (size_t i = 0; i < series.size(); ++i) out += (i ? u", " : u"") + JsonAttributes(series[i]);
  out += u"], \"rows\": [";
  for (Integer i = 0; i < chart->RowCount(); ++i) out += (i ? u", " : u"") + JsonAttributes(chart->Row(i));
  out += u"], \"xlist\": [";
  if (!series.empty() && chart->RowCount() > 0) {
    std::unique_ptr<TStringList> xl(chart->CalcXList(series.back(), false));
    for (Integer i = 0; i < xl->Count(); ++i) {
      auto* v = static_cast<TXListValue*>(xl->Objects(i));
      out += (i ? u", [" : u"[") + JsonText(v->Name) + u", " + JsonNumber(v->Sum) + u"]";
      delete v;
    }
  }
  Print(out + u"]}\n");
  return 0;
}

// One SVG file per line of the list; a line that fails writes its message instead.
int RunSymbols(const std::string& cmd, const char* list, const std::string& dir) {
  FILE* in = fopen(list, "rb");
  if (!in) throw Exception(u"cannot open list");
  char buf[65536];
  int n = 0;
  while (fgets(buf, sizeof buf, in)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::vector<std::string> f;
    for (size_t p = 0;;) {
      size_t t = line.find('\t', p);
      f.push_back(line.substr(p, t == std::string::npos ? std::string::npos : t - p));
      if (t == std::string::npos) break;
      p = t + 1;
    }
    ++n;
    String svg;
    try {
      if (cmd == "barcodes" && f.size() >= 3) {
        TBarCode bc;
        bc.CheckSum = f[1] == "1" ? bsModule10 : bsNone;
        const Integer k = EnumNames<TBarcodeKind>().IndexOf(UTF8ToString(f[0]));
        svg = bc.AsSVG(TBarcodeKind(k < 0 ? 255 : k), UTF8ToString(f[2]), 0, 0, 20);
      } else if (cmd == "qrcodes" && f.size() >= 2) {
        Integer e = -1;
        KeywordToEnum<TQRCodeEcc>(u"ecc", UTF8ToString(f[0]), e);
        svg = TQrCode::EncodeText(UTF8ToString(f[1]), TQRCodeEcc(e < 0 ? 0 : e))
                  ->ToSvgString(1, 400, String(), String(), 0xFF000000);
      }
    } catch (const Exception& e) {
      svg = u"error: " + e.Message();
    }
    FILE* out = fopen((dir + "/" + std::to_string(n) + ".svg").c_str(), "wb");
    if (!out) throw Exception(u"cannot write to the folder");
    const std::string u = StandaloneSVG(StringToUTF8(svg));
    fwrite(u.data(), 1, u.size(), out);
    fclose(out);
  }
  fclose(in);
  return 0;
}

const TProbeCli Cli{
    "reportprobe",
    "usage: reportprobe COMMAND FILE [ARGS]\n"
    "The report engine from the command line.\n"
    "  render FILE [name=value...]   the report template rendered to HTML\n"
    "  template FILE DATA            the text template rendered over the XML file DATA\n"
    "  rows FILE                     a datapacket's rows through the XML adapter, as JSON\n"
    "  dir PATH                      the directory adapter's rows for PATH, as JSON\n"
    "  table FILE [rows]             a datapacket as an HTML table, or its prepared rows\n"
    "  chart FILE                    the SVG of a chart source\n"
    "  chartinfo FILE                a chart's measures as JSON\n"
    "  legendwidth SIZE TEXT...      the legend item width of each text\n"
    "  barcodes LIST DIR             each line's barcode as DIR/<line>.svg\n"
    "  qrcodes LIST DIR              each line's QR symbol as DIR/<line>.svg\n"
    "  --help                        this text\n"
    "Exit status: 0 done, 1 a file cannot be read, 2 a usage error.\n"};

// Templates and data are text: a file with NUL bytes near its start (a picture,
// a PDF, an Office package) would be rendered as its bytes.
void CheckIsText(const char* APath) {
  FILE* f = fopen(APath, "rb");
  if (!f) throw Exception(u"cannot open %s", {std::string(APath)});
  char head[512];
  const size_t n = fread(head, 1, sizeof head, f);
  fclose(f);
  // UTF-16 text has NUL bytes too; its byte-order mark says so.
  const bool utf16 = n >= 2 && ((head[0] == '\xff' && head[1] == '\xfe') || (head[0] == '\xfe' && head[1] == '\xff'));
  if (!utf16 && memchr(head, 0, n)) throw Exception(u"%s: not a text file", {std::string(APath)});
}

int Run(int argc, char** argv) {
  InitializeReports();
  const std::string cmd = argv[1];
  if (cmd == "render" || cmd == "template" || cmd == "rows" || cmd == "table" || cmd == "chart" ||
      cmd == "chartinfo")
    CheckIsText(argv[2]);
  if (cmd == "render") {
    // Charts in reports measure their legends with the Cairo back end.
    InitializeBackends();
    RegisterChartKinds();
    RegisterChartElement();
    auto doc = THtReportDocument::CreatefromFile(UTF8ToString(argv[2]));
    TStringList params;
    for (int i = 3; i < argc; ++i) params.Add(UTF8ToString(argv[i]));
    doc->ApplyParameters(&params);
    Print(doc->Render());
    return 0;
  }
  if (cmd == "template" && argc >= 4) {
    auto data = ReadXML(argv[3]);
    THtTemplate t(ReadFileText(UTF8ToString(argv[2])));
    t.SetVariable(u".", data.get());
    Print(t.Render());
    return 0;
  }
  if (cmd == "rows") {
    THtReportDocument doc;
    doc.RegisterVariable(u"packet", ReadXML(argv[2]).release(), true);
    THtXMLAdapter a;
    a.Report = &doc;
    std::unique_ptr<THtXMLNode> x(a.GetXML(u"packet/ROWDATA/R", {}));
    PrintRows(x.get());
    return 0;
  }
  if (cmd == "dir") {
    THtDirectoryAdapter a;
    std::unique_ptr<THtXMLNode> x(a.GetXML(UTF8ToString(argv[2]), {}));
    PrintRows(x.get());
    return 0;
  }
  if (cmd == "table") {
    THtReportDocument doc;
    auto* el = static_cast<THtmlNode*>(doc.AddChild(NodeClassOf<THtmlNode>()));
    TDatapacketProcessor p;
    const bool rows = argc > 3 && std::string(argv[3]) == "rows";
    p.CompactRows = !rows;
    p.Parse(el, ReadFileText(UTF8ToString(argv[2])));
    if (rows) {
      THtXMLNode packet(u"DATAPACKET", String(), nullptr);
      THtXMLNode* rows = packet.Add(u"ROWDATA");
      if (p.Rows)
        for (THtNode* r : p.Rows->Children()) rows->AddNode(static_cast<THtXMLNode*>(r)->Clone());
      PrintRows(&packet);
    } else {
      // Written as it is made: a big table is never held whole.
      p.GenerateHTML([](String&& Piece) { Print(Piece); });
    }
    return 0;
  }
  if (cmd == "chart" || cmd == "chartinfo" || cmd == "legendwidth") return RunChart(cmd, argc, argv);
  if ((cmd == "barcodes" || cmd == "qrcodes") && argc >= 4) return RunSymbols(cmd, argv[2], argv[3]);
  return Cli.UsageError("wrong command or arguments: " + cmd);
}

}  // namespace

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc < 3) return Cli.UsageError(argc < 2 ? "no command" : "no file");
  if (const int rc = Cli.Unreadable(argv[2])) return rc;
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    return Cli.Failed(e.what());
  }
}
