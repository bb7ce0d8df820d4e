// The driver of docprobe (see docprobe.h).
//
//   docprobe COMMAND [options] page.html
// Options read here:
//   --width N      viewport width in CSS pixels (1024)
//   --height N     viewport height (768)
//   --dpi N        the host's resolution (96)
//   --media M      screen or print
//   --css FILE     style text parsed into the document's sheet before the page
//   --load file    the page read by the document's file loader (marks, unmarked
//                  UTF-8, line breaks as CR LF) rather than as bytes
//   --canvas gp    measured and painted by the GDI+-role canvas, gdi by the
//                  GDI-role canvas (dx, the default canvas, otherwise)
//   --font NAME    the document's default font family, as a panel whose font is
//                  NAME gives it (Times New Roman otherwise)
//   --font-size N  the document's default font size in CSS pixels (16)
// Others ("--name value") go to the subcommand. The page is read as bytes, so its
// own byte order mark or declared charset decides the encoding; relative links
// resolve next to it. Text is measured by the default canvas.
#include "docprobe.h"

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "backends/canvasdx.h"
#include "backends/canvasgdi.h"
#include "backends/canvasgp.h"
#include "vcl/graphics.h"
#include "convert/documentformat.h"
#include "core/core_init.h"
#include "gdi/raster.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "rtl/codepages.h"
#include "rtl/fileutils.h"
#include "tools/probecli.h"

std::vector<TProbeCommand>& ProbeCommands() {
  static std::vector<TProbeCommand> commands;
  return commands;
}

std::string TProbeOptions::Get(const std::string& Name, const std::string& Default) const {
  auto it = Extra.find(Name);
  return it == Extra.end() ? Default : it->second;
}

void JsonString(std::string& Out, const std::string& S) {
  Out += '"';
  for (unsigned char c : S) {
    if (c == '"' || c == '\\') {
      Out += '\\';
      Out += char(c);
    } else if (c < 0x20) {
      char b[8];
      snprintf(b, sizeof b, "\\u%04x", c);
      Out += b;
    } else {
      Out += char(c);
    }
  }
  Out += '"';
}

void JsonString(std::string& Out, const String& S) { JsonString(Out, ToUTF8(S)); }

std::string JsonNumber(double V) {
  if (!std::isfinite(V)) V = 0;
  char b[32];
  snprintf(b, sizeof b, "%.4f", V);
  std::string s = b;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string CssPx(Single V) { return JsonNumber(V) + "px"; }

std::vector<TElement*> BodyAndBelow(THtDocument& D) {
  std::vector<TElement*> r;
  TElement* body = D.BodyElement ? D.BodyElement : &D;
  for (THtNode* n = body; n && (n == body || n->HasAsParent(body)); n = n->NextNode()) {
    if (!n->Is<TElement>() || n->Tag().empty() || n->Tag() == u"!" || n->Tag() == u"?") continue;
    auto* e = static_cast<TElement*>(n);
    if (e->IsText()) continue;
    r.push_back(e);
  }
  return r;
}

std::vector<TElement*> ShownPicked(THtDocument& D, const TProbeOptions& O) {
  const std::string sel = O.Get("select");
  std::vector<TElement*> r;
  for (TElement* e : BodyAndBelow(D)) {
    if (!sel.empty() && !ProbePicked(e, sel)) continue;
    const TElementStyle* s = e->GetStyle();
    if (s && s->fDisplay != dsNone) r.push_back(e);
  }
  return r;
}

void JsonPickedElements(THtDocument& D, const TProbeOptions& O, std::string& Out,
                        const std::function<std::string(TElement*)>& Members) {
  Out += "\"elements\": [";
  bool first = true;
  for (TElement* e : ShownPicked(D, O)) {
    Out += first ? "\n" : ",\n";
    first = false;
    JsonElementStart(Out, e);
    Out += Members(e) + "}";
  }
  Out += "]";
}

void ProbeLayOutAndPaint(THtDocument& D, const TProbeOptions& O, TBitmap& Bitmap) {
  D.DoubleBuffered = false;
  D.CalcSize(O.Width, O.Height);
  Bitmap.SetPixelFormat(pf32bit);
  Bitmap.SetSize(std::max(1, O.Width), std::max(1, O.Height));
  D.Draw(&Bitmap.Canvas(), TRect{0, 0, O.Width, O.Height});
}

void JsonElementStart(std::string& Out, TElement* E) {
  Out += "{\"tag\": ";
  JsonString(Out, LowerCase(E->Tag() == u"xbody" ? String(u"body") : E->Tag()));
  Out += ", \"id\": ";
  JsonString(Out, E->Id());
}

bool ProbePicked(TElement* E, const std::string& Selector) {
  if (Selector.empty()) return false;
  if (Selector == "*") return true;
  if (Selector[0] == '#') return ToUTF8(E->Id()) == Selector.substr(1);
  if (Selector[0] == '.') return E->HasClass(UTF8ToString(Selector.substr(1)));
  return ToUTF8(LowerCase(E->Tag())) == Selector;
}

namespace {

std::string ReadBytes(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  if (!f) throw Exception(UTF8ToString("cannot open " + Path));
  // Read at its size: a page grown by doubling would hold twice its bytes.
  f.seekg(0, std::ios::end);
  const std::streamoff size = f.tellg();
  if (size < 0) {  // not a file with a size (a pipe)
    f.clear();
    f.seekg(0, std::ios::beg);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  f.seekg(0, std::ios::beg);
  std::string bytes(size > 0 ? size_t(size) : 0, '\0');
  if (!f.read(bytes.data(), std::streamsize(bytes.size()))) throw Exception(UTF8ToString("cannot read " + Path));
  return bytes;
}

std::string UsageText() {
  std::string u =
      "usage: docprobe COMMAND [OPTIONS] page.html [out]\n"
      "What the document engine makes of an HTML page, as JSON.\n"
      "Options:\n"
      "  --width N       viewport width in CSS pixels (1024)\n"
      "  --height N      viewport height (768)\n"
      "  --dpi N         the host's resolution (96)\n"
      "  --media M       screen or print\n"
      "  --css FILE      style text parsed into the document's sheet before the page\n"
      "  --load file     the page read by the document's file loader\n"
      "  --canvas KIND   the canvas that measures and paints: dx (default), gp or gdi\n"
      "  --font NAME     the default font family, as a panel with that font gives it\n"
      "  --font-size N   the default font size in CSS pixels (16)\n"
      "  --select SEL    the elements a command reports (tag, #id or .class)\n"
      "  --NAME VALUE    a command's own option (see below)\n"
      "  --help          this text\n"
      "Commands:\n";
  for (const TProbeCommand& c : ProbeCommands()) {
    char line[512];
    snprintf(line, sizeof line, "  %-8s %s\n", c.Name, c.Usage);
    u += line;
  }
  u += "Exit status: 0 done, 1 the page cannot be read (or is not HTML), 2 a usage error.\n";
  return u;
}

// A file whose content is a document of another kind (a PDF, a picture, an
// Office package) would be laid out as its bytes.
void CheckIsPage(const std::string& APath) {
  const String name = UTF8ToString(APath);
  if (const std::string why = InputFault(APath); !why.empty()) throw Exception(UTF8ToString(why));
  // A pipe is read once, by the parse.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(APath, ec)) return;
  TFileStream f(name, fmOpenRead | fmShareDenyNone);
  const String kind = SniffDocumentFormat(&f);
  if (!kind.empty() && kind != u"HTML" && kind != u"TXT" && kind != u"EML")
    throw Exception(u"%s: not an HTML page (it is a %s)", {name, DocumentKindName(kind)});
}

int Run(const TProbeCommand& C, const TProbeOptions& O) {
  InitializeCore();
  InitializeCSS();
  InitializeDraw();
  InitializeRender();
  InitializeBackends();
  const std::string canvas = O.Get("canvas", "dx");
  if (canvas == "gp")
    HtDefaultCanvasClass = &THtCanvasGP::ClassInfo();
  else if (canvas == "gdi")
    HtDefaultCanvasClass = &THtCanvasGDI::ClassInfo();
  else if (canvas != "dx")
    throw Exception(u"--canvas wants dx, gp or gdi");
  CheckIsPage(O.Page);
  int rc;
  {
    THtDocument doc;
    doc.DPI = O.DPI;
    doc.Media = O.Media;
    doc.ClientWidth = O.Width;
    doc.ClientHeight = O.Height;
    doc.DeviceWidth = O.Width;
    // A panel's page is drawn in the panel's font where its styles name none.
    if (const std::string f = O.Get("font"); !f.empty()) doc.DefaultFontName = UTF8ToString(f);
    if (const std::string f = O.Get("font-size"); !f.empty()) doc.DefaultFontSize = Single(std::atof(f.c_str()));
    String path = UTF8ToString(O.Page);
    if (!path.empty() && path[0] != u'/') path = IncludeTrailingPathDelimiter(GetCurrentDir()) + path;
    doc.CurrentFile = path;
    if (!O.Css.empty()) doc.Styles->Parse(UTF8ToString(ReadBytes(O.Css)));
    if (O.Get("load") == "file")
      doc.LoadfromFile(path);
    else {
      // The file's bytes go before the parse starts: only the decoded text is
      // kept while the tree is built.
      String html = AnsiToString(ReadBytes(O.Page));
      doc.Parse(std::move(html));
    }
    std::string out;
    rc = C.Run(doc, O, out);
    if (rc == 0) fputs(("{" + out + "}\n").c_str(), stdout);
  }
  // Out before the shut-down: a leak checker ends the process without flushing.
  fflush(stdout);
  FinalizeBackends();
  FinalizeRender();
  FinalizeDraw();
  FinalizeCSS();
  FinalizeCore();
  // Measuring text filled fontconfig's and cairo's caches; let go of them last.
  ReleaseRasterCaches();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = UsageText();
  const TProbeCli cli{"docprobe", usage.c_str()};
  if (cli.HelpAsked(argc, argv)) return cli.Help();
  TProbeOptions o;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.size() > 2 && a.starts_with("--")) {
      if (i + 1 >= argc) return cli.UsageError(a + " wants a value");
      const std::string v = argv[++i];
      if (a == "--width")
        o.Width = std::atoi(v.c_str());
      else if (a == "--height")
        o.Height = std::atoi(v.c_str());
      else if (a == "--dpi")
        o.DPI = std::atoi(v.c_str());
      else if (a == "--media")
        o.Media = v == "print" ? cmPrint : cmScreen;
      else if (a == "--css")
        o.Css = v;
      else
        o.Extra[a.substr(2)] = v;
    } else {
      rest.push_back(a);
    }
  }
  // A third word is the output file of a subcommand that writes one.
  if (rest.size() != 2 && rest.size() != 3) return cli.UsageError(rest.empty() ? "no command" : "wrong arguments");
  o.Command = rest[0];
  o.Page = rest[1];
  if (rest.size() == 3) o.Extra["out"] = rest[2];
  for (const TProbeCommand& c : ProbeCommands()) {
    if (o.Command != c.Name) continue;
    try {
      return Run(c, o);
    } catch (const std::exception& e) {
      return cli.Failed(e.what());
    }
  }
  return cli.UsageError("unknown command " + o.Command);
}
