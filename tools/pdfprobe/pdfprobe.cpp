// pdfprobe: what the PDF engine reads in a file, for checks against other tools.
//
//   pdfprobe json FILE         every indirect object read from the start of the file
//                              to its end, in the JSON shape of the reference tool's
//                              "qpdf" key (strings as "b:" hex, stream data inline)
//   pdfprobe write FILE OUT    the same objects written back as a file with one
//                              classic cross-reference table
//   pdfprobe open FILE         the file opened: page count, the object number of each
//                              page in order, the title and the outline
//   pdfprobe stream FILE N     the decoded data of stream object N, to standard output
//   pdfprobe decodeall FILE    opens the file and decodes every stream (for timing
//                              and peak memory); prints the streams and their bytes
//   pdfprobe html FILE         the styled HTML of every page, pictures off
//   pdfprobe page FILE N       the HTML of page N (from 0), pictures off
//   pdfprobe pictures FILE     the styled HTML of every page, pictures on
//   pdfprobe picpage FILE N    the HTML of page N (from 0), pictures on
//   pdfprobe text FILE         the plain text of the text-only extraction
//   pdfprobe ccitt K COLUMNS ROWS BLACKIS1 ALIGN   fax-coded bytes from standard
//                              input decoded to rows on standard output
//   pdfprobe jbig2 PAGE [GLOBALS]   a JBIG2 page stream (with its globals stream)
//                              decoded as JBIG2Decode does, rows on standard output
//   pdfprobe fonts FILE [DIR]  after the styled HTML (pictures off): each font of the
//                              font dictionary, its object number, whether it has a
//                              program, its name and glyph count; with DIR each
//                              program saved as DIR/<number>.ttf (and a TrueType
//                              program through the font service as <number>.woff)
//   pdfprobe paint OUT PAGES [cairo]   the writer checks' recorded pages (text,
//                              CJK text, shapes and pictures, then more text) saved
//                              as OUT through the engine's PDF exporter, or through
//                              the Cairo one; prints the text lines drawn
//   pdfprobe svgpages DIR PAGES   the same pages played on the SVG canvas, one
//                              DIR/page-NNN.svg each (for other tools' PDF writers)
//   pdfprobe counted PREFIX PICTURE   the four pages of the print canvas checks
//                              (footer "Page n of $$|$#", the last landscape) drawn
//                              on the GDI+-role print canvas, saved as PREFIX-gp.pdf,
//                              and recorded on the recording canvas over the GDI+-role
//                              canvas, exported as PREFIX-engine.pdf (the engine's
//                              exporter) and PREFIX-cairo.pdf (the Cairo one)
//   pdfprobe css FILE          the style sheet of the pages' HTML
// Options: --password P (or a last argument to open, stream, decodeall, html,
// pictures, page, picpage, text and css) is the user or owner password of an
// encrypted file; --page makes html and pictures a standalone HTML page.
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "backends/canvasgpmeta.h"
#include "backends/pdfexportcairo.h"
#include "core/core_init.h"
#include "draw/draw_init.h"
#include "draw/svgcanvas.h"
#include "pdf/pdfexport.h"
#include "pdfpainter.h"
#include "fonts/fonts_init.h"
#include "draw/canvas.h"
#include "fonts/otffont.h"
#include "fonts/otftables_maxp.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"
#include "pdf/pdfwriter.h"
#include "images/images_init.h"
#include "pdf/pdfccitt.h"
#include "pdf/pdfjbig2.h"
#include "pdf/readers_init.h"
#include "rtl/base64.h"
#include "tools/probecli.h"

namespace {

TBytes ReadFile(const char* path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw Exception((std::string("cannot open ") + path).c_str());
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

// Reads every object from the start to the end; top-level dictionaries (trailers)
// are kept too.
void ReadAll(TPDFTokenizer& L, TPDFDocument& Doc, std::vector<TPDFObject*>& Trailers) {
  L.NextToken();
  while (!L.Eof) {
    L.SetCount(0);
    NativeInt pos = L.Cur;
    TPDFObject* o = TPDFObject::ReadObject(L, &Doc);
    if (o && o->IsExactly<TPDFIndirectObject>()) {
      Doc.RegisterObject(o);
    } else if (o) {
      Doc.Objects.Add(o);
      if (o->IsExactly<TPDFDictionary>()) Trailers.push_back(o);
    }
    if (L.Cur == pos) L.NextToken();
  }
}

void JsonString(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char b[8];
      snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += char(c);
    }
  }
  out += '"';
}

std::string Hex(const TBytes& b) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (Byte c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

std::string NameText(const String& n) {
  std::string s = "/";
  for (Char c : n) {
    Byte b = Byte(c);
    if (b < 0x21 || b > 0x7E || std::string_view("#%()/<>[]{}").find(char(b)) != std::string_view::npos) {
      char h[4];
      snprintf(h, sizeof h, "#%02x", b);
      s += h;
    } else {
      s += char(b);
    }
  }
  return s;
}

void Json(std::string& out, TPDFObject* o) {
  if (!o) {
    out += "null";
  } else if (o->IsExactly<TPDFNumberObject>()) {
    double v = o->GetNumber();
    char b[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
      snprintf(b, sizeof b, "%.0f", v);
    else
      snprintf(b, sizeof b, "%.6f", v);
    out += b;
  } else if (o->IsExactly<TPDFBooleanObject>()) {
    out += ToUTF8(o->AsString());
  } else if (o->IsExactly<TPDFNameObject>()) {
    JsonString(out, NameText(o->AsString()));
  } else if (o->IsExactly<TPDFStringObject>() || o->IsExactly<TPDFHexString>()) {
    JsonString(out, "b:" + Hex(o->AsBytes()));
  } else if (o->IsExactly<TPDFObjectRef>()) {
    out += "\"" + std::to_string(o->ObjNum) + " " + std::to_string(o->GenNum) + " R\"";
  } else if (o->IsExactly<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(o);
    out += '[';
    for (Integer i = 0; i < a->Count(); ++i) {
      if (i) out += ", ";
      Json(out, a->Item(i));
    }
    out += ']';
  } else if (o->IsExactly<TPDFDictionary>()) {
    auto* d = static_cast<TPDFDictionary*>(o);
    out += '{';
    bool first = true;
    for (Integer i = 0; i < d->Count(); ++i) {
      TPDFDictionaryRec* r = d->Items(i);
      if (!r->Value) continue;  // a null value is an absent key
      if (!first) out += ", ";
      first = false;
      JsonString(out, NameText(r->Key));
      out += ": ";
      Json(out, r->Value);
    }
    out += '}';
  } else if (o->IsExactly<TPDFStreamObject>()) {
    auto* s = static_cast<TPDFStreamObject*>(o);
    out += "{\"stream\": {\"data\": ";
    JsonString(out, ToUTF8(EncodeBase64(s->Data.data(), s->Data.size())));
    out += ", \"dict\": ";
    Json(out, s->Dict);
    out += "}}";
    return;
  } else {
    out += "null";
  }
}

int RunJson(const char* path) {
  TBytes data = ReadFile(path);
  TPDFDocument doc;
  TPDFTokenizer L(data);
  std::vector<TPDFObject*> trailers;
  ReadAll(L, doc, trailers);
  std::string out = "{\n  \"version\": 2,\n  \"qpdf\": [\n    {\"jsonversion\": 2},\n    {\n";
  bool first = true;
  for (Pointer p : doc.Objects) {
    auto* o = static_cast<TPDFObject*>(p);
    if (!o->IsExactly<TPDFIndirectObject>()) continue;
    if (!first) out += ",\n";
    first = false;
    out += "      \"obj:" + std::to_string(o->ObjNum) + " " + std::to_string(o->GenNum) + " R\": ";
    TPDFObject* v = static_cast<TPDFIndirectObject*>(o)->Value;
    if (v && v->IsExactly<TPDFStreamObject>()) {
      Json(out, v);
    } else {
      out += "{\"value\": ";
      Json(out, v);
      out += "}";
    }
  }
  out += "\n    }\n  ]\n}\n";
  fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int RunWrite(const char* path, const char* outPath) {
  TBytes data = ReadFile(path);
  TPDFDocument doc;
  TPDFTokenizer L(data);
  std::vector<TPDFObject*> trailers;
  ReadAll(L, doc, trailers);
  Integer root = 0;
  for (TPDFObject* t : trailers)
    if (auto* r = static_cast<TPDFDictionary*>(t)->Find(u"Root"); r && r->Value && !root) root = r->Value->ObjNum;
  TBytesStream s;
  THtPDFWriter w(&s);
  w.WriteHeader();
  for (Pointer p : doc.Objects) {
    auto* o = static_cast<TPDFObject*>(p);
    if (!o->IsExactly<TPDFIndirectObject>() || doc.GetObject(o->ObjNum, 0) != o) continue;
    w.AddXRef(o->ObjNum, o->GenNum, s.Position());
    w.Int(o->ObjNum).Int(o->GenNum).Raw("obj\r");
    auto* v = static_cast<TPDFIndirectObject*>(o)->Value;
    if (v)
      o->WriteTo(w);
    else
      w.Raw("null");
    w.Raw("\rendobj\r");
  }
  w.WriteTrailer(root);
  const TBytes& b = s.Bytes();
  std::ofstream f(outPath, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return f ? 0 : 1;
}

}  // namespace

String gPassword;
bool gStandalone = false;

const TProbeCli Cli{
    "pdfprobe",
    "usage: pdfprobe COMMAND [--password P] [--page] ARGS\n"
    "What the PDF engine reads in a file.\n"
    "  json FILE               every object read, as JSON\n"
    "  write FILE OUT          the objects written back with one cross-reference table\n"
    "  open FILE               page count, page objects, title and outline\n"
    "  stream FILE N           the decoded data of stream object N\n"
    "  decodeall FILE          decodes every stream; prints their count and bytes\n"
    "  html FILE               the styled HTML of every page, pictures off\n"
    "  pictures FILE           the same with pictures\n"
    "  page FILE N             the HTML of page N (from 0), pictures off\n"
    "  picpage FILE N          the same with pictures\n"
    "  css FILE                the style sheet of the pages' HTML\n"
    "  text FILE               the plain text (lines end in \"\\n\")\n"
    "  fonts FILE [DIR]        each font: object number, program, name, glyph count;\n"
    "                          with DIR the programs saved there\n"
    "  ccitt K COLUMNS ROWS BLACKIS1 ALIGN   fax-coded standard input decoded\n"
    "  jbig2 PAGE [GLOBALS]    a JBIG2 page stream decoded\n"
    "  paint OUT PAGES [cairo] the writer checks' pages saved as OUT\n"
    "  svgpages DIR PAGES      the same pages as DIR/page-NNN.svg\n"
    "  counted PREFIX PICTURE  the print canvas checks' pages as PREFIX-*.pdf\n"
    "Options:\n"
    "  --password P   the user (or owner) password of an encrypted file; open, stream,\n"
    "                 decodeall, html, pictures, page, picpage, css and text also take\n"
    "                 it as a last argument\n"
    "  --page         html and pictures print a standalone page (doctype, charset,\n"
    "                 the style sheet in a style element)\n"
    "  --help         this text\n"
    "Exit status: 0 done, 1 the file cannot be read, 2 a usage error.\n"};

int RunOpen(const char* path) {
  TPDFDocument doc;
  doc.Password = gPassword;
  doc.LoadFromFile(UTF8ToString(path));
  printf("pages %d\n", doc.GetPartCount());
  for (Integer i = 0; i < doc.GetPartCount(); ++i) printf("page %d\n", doc.Page(i)->PageDict->ObjNum);
  printf("title %s\n", ToUTF8(doc.Title).c_str());
  for (const THtTOCRec& r : doc.TOC) printf("toc %d %s %s\n", r.Level, ToUTF8(r.Id).c_str(), ToUTF8(r.Text).c_str());
  return 0;
}

int RunStream(const char* path, const char* number) {
  TPDFDocument doc;
  doc.Password = gPassword;
  doc.LoadFromFile(UTF8ToString(path));
  TPDFObject* o = doc.GetObject(std::atoi(number), 0);
  TPDFObject* v = o && o->IsExactly<TPDFIndirectObject>() ? static_cast<TPDFIndirectObject*>(o)->Value : nullptr;
  if (!v || !v->IsExactly<TPDFStreamObject>()) {
    fprintf(stderr, "pdfprobe: object %s is no stream\n", number);
    return 1;
  }
  const TBytes& d = static_cast<TPDFStreamObject*>(v)->GetData();
  fwrite(d.data(), 1, d.size(), stdout);
  return 0;
}

int RunDecodeAll(const char* path) {
  TPDFDocument doc;
  doc.Password = gPassword;
  doc.LoadFromFile(UTF8ToString(path));
  size_t streams = 0, bytes = 0;
  for (Pointer p : doc.Objects) {
    auto* o = static_cast<TPDFObject*>(p);
    TPDFObject* v = o->IsExactly<TPDFIndirectObject>() ? static_cast<TPDFIndirectObject*>(o)->Value : nullptr;
    if (v && v->IsExactly<TPDFStreamObject>()) {
      ++streams;
      bytes += static_cast<TPDFStreamObject*>(v)->GetData().size();
    }
  }
  printf("pages %d streams %zu decoded bytes %zu\n", doc.GetPartCount(), streams, bytes);
  return 0;
}

void PrintUTF8(const String& s) {
  const std::string u = ToUTF8(s);
  fwrite(u.data(), 1, u.size(), stdout);
}

// The file opened with the password given, pictures on or off.
std::unique_ptr<TPDFDocument> OpenPDF(const char* path, bool pictures) {
  auto doc = std::make_unique<TPDFDocument>();
  doc->Password = gPassword;
  doc->SetImagesEnabled(pictures);
  doc->LoadFromFile(UTF8ToString(path));
  return doc;
}

int RunHTML(const char* path, bool pictures = false) {
  auto doc = OpenPDF(path, pictures);
  PrintUTF8(gStandalone ? doc->GetStandaloneHTML() : doc->GetStyledHTML());
  return 0;
}

int RunCSS(const char* path) {
  PrintUTF8(OpenPDF(path, false)->GetCSS() + u"\n");
  return 0;
}

int RunPage(const char* path, const char* number, bool pictures = false) {
  auto doc = OpenPDF(path, pictures);
  const int n = std::atoi(number);
  if (n < 0 || n >= doc->GetPartCount()) {
    fprintf(stderr, "pdfprobe: no page %s\n", number);
    return 1;
  }
  PrintUTF8(doc->Page(n)->GetHTML());
  return 0;
}

int RunText(const char* path) {
  TPDFDocument doc;
  doc.Password = gPassword;
  doc.SetTextOnly(true);
  doc.LoadFromFile(UTF8ToString(path));
  const std::string t = PlainTextLines(ToUTF8(doc.GetText(nullptr)));
  fwrite(t.data(), 1, t.size(), stdout);
  return 0;
}

int RunFonts(const char* path, const char* dir) {
  TPDFDocument doc;
  doc.SetImagesEnabled(false);
  doc.LoadFromFile(UTF8ToString(path));
  doc.GetStyledHTML();
  Integer pos = 0;
  while (TObject* o = doc.FontDictionary.NextObject(pos)) {
    auto* f = static_cast<TPDFFont*>(o);
    TOTFFont* e = f->EmbeddedFont;
    printf("font %d %s %s %d\n", f->ObjectNumber, e ? "yes" : "no", ToUTF8(f->FontName).c_str(),
           e && e->Maxp ? Integer(e->Maxp->numGlyphs) : 0);
    if (!e || !dir) continue;
    const std::string base = std::string(dir) + "/" + std::to_string(f->ObjectNumber);
    e->SaveToFile(UTF8ToString(base + ".ttf"));
    // A TrueType program also through the font service, as the style sheet's
    // faces of other readers take it.
    TPDFObject* file = f->Descriptor ? f->Descriptor->GetObject(u"FontFile2") : nullptr;
    if (file && file->Is<TPDFStreamObject>()) {
      const TBytes woff = THtCanvasMeta::FontService()->PDFFonttoWOFF(static_cast<TPDFStreamObject*>(file)->GetData(), f);
      std::ofstream(base + ".woff", std::ios::binary).write(reinterpret_cast<const char*>(woff.data()),
                                                           std::streamsize(woff.size()));
    }
  }
  return 0;
}

int RunCCITT(char** argv) {
  const TBytes in{std::istreambuf_iterator<char>(std::cin), {}};
  TPDFDictionary parms(nullptr);
  parms.SetInteger(u"K", std::atoi(argv[2]));
  parms.SetInteger(u"Columns", std::atoi(argv[3]));
  parms.SetInteger(u"Rows", std::atoi(argv[4]));
  if (std::atoi(argv[5])) parms.SetName(u"BlackIs1", u"true");
  if (std::atoi(argv[6])) parms.SetName(u"EncodedByteAlign", u"true");
  TPDFCCITTFaxDecoder decoder(&parms);
  TBytes data = in;
  decoder.Decode(data);
  fwrite(data.data(), 1, data.size(), stdout);
  return 0;
}

TBytes ReadProbeFile(const char* path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error(std::string("cannot open ") + path);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

int RunJBIG2(const char* page, const char* globals) {
  const TBytes g = globals ? ReadProbeFile(globals) : TBytes();
  const TBytes out = JBIG2Decode(ReadProbeFile(page), globals ? &g : nullptr);
  fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int RunPaint(const char* AOut, const char* APages, bool ACairo) {
  InitializeDraw();
  InitializeBackends();
  TPDFTestPainting P = PaintPDFTestPages(std::atoi(APages));
  std::unique_ptr<THtPagedExporter> ex(ACairo ? static_cast<THtPagedExporter*>(new THtCairoPDFExporter())
                                              : new THtPDFExport());
  P.Meta().ExportTo(ex.get());
  TBytesStream st;
  ex->SavetoStream(&st);
  std::ofstream(AOut, std::ios::binary).write(reinterpret_cast<const char*>(st.Bytes().data()), st.Size());
  for (const std::string& l : P.Lines) printf("%s\n", l.c_str());
  return 0;
}

int RunCounted(const std::string& APrefix, const char* APicture) {
  InitializeDraw();
  InitializeBackends();
  auto save = [&](const char* ASuffix, TBytesStream& st) {
    std::ofstream(APrefix + ASuffix, std::ios::binary).write(reinterpret_cast<const char*>(st.Bytes().data()), st.Size());
  };
  std::ifstream f(APicture, std::ios::binary);
  const TBytes picture((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  {
    THtCanvasGPMeta gp;
    std::unique_ptr<THtImage> img(gp.CanvasClass()->ImageClass()->CreateFromBytes(picture));
    PaintCountedPages(gp, img.get());
    TBytesStream st;
    gp.SavetoPDFStream(&st);
    save("-gp.pdf", st);
  }
  ReferenceCanvasClass = &THtCanvasGP::ClassInfo();
  std::unique_ptr<THtCanvas> mc(THtMetaCanvas::ClassInfo().Create());
  std::unique_ptr<THtImage> img(mc->CanvasClass()->ImageClass()->CreateFromBytes(picture));
  PaintCountedPages(*mc, img.get());
  for (bool cairo : {false, true}) {
    std::unique_ptr<THtPagedExporter> ex(cairo ? static_cast<THtPagedExporter*>(new THtCairoPDFExporter())
                                               : new THtPDFExport());
    static_cast<THtMetaCanvas&>(*mc).ExportTo(ex.get());
    TBytesStream st;
    ex->SavetoStream(&st);
    save(cairo ? "-cairo.pdf" : "-engine.pdf", st);
  }
  ReferenceCanvasClass = nullptr;
  return 0;
}

int RunSVGPages(const std::string& ADir, const char* APages) {
  InitializeDraw();
  InitializeBackends();
  TPDFTestPainting P = PaintPDFTestPages(std::atoi(APages));
  THtMetaCanvas& mc = P.Meta();
  for (Integer i = 0; i < mc.PageCount(); ++i) {
    auto* page = static_cast<THtPageMeta*>(mc.GetPage(i));
    THtSVGCanvas svg;
    svg.BeginPaging(210, 297, 96);
    THtCanvasScene scene;
    scene.Init(nullptr, TRect{0, 0, 794, 1123});
    svg.BeginScene(scene);
    page->Meta->Play(&svg, 1);
    svg.EndScene();
    std::string doc = ToUTF8(static_cast<THtPageSVG*>(svg.GetPage(0))->SVG);
    // The text classes' rules go inside the document.
    const size_t at = doc.find('>');
    if (at != std::string::npos) doc.insert(at + 1, "<style>" + ToUTF8(svg.Style()) + "</style>");
    char name[32];
    snprintf(name, sizeof name, "/page-%03d.svg", i + 1);
    std::ofstream(ADir + name, std::ios::binary) << StandaloneSVG(doc);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  // The options, wherever they stand; the rest are the command and its arguments.
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--page") {
      gStandalone = true;
    } else if (a == "--password") {
      if (i + 1 >= argc) return Cli.UsageError("--password wants a value");
      gPassword = UTF8ToString(argv[++i]);
    } else if (a.size() > 2 && a.starts_with("--")) {
      return Cli.UsageError("unknown option " + a);
    } else {
      args.push_back(argv[i]);
    }
  }
  argc = int(args.size());
  argv = args.data();
  InitializeCore();
  InitializeFonts();
  InitializeDocumentReaders();
  InitializeImages();
  // The file named first is the input, but for the commands that draw their own
  // pages (their first argument is an output or a number).
  if (argc > 2) {
    const std::string cmd = argv[1];
    if (cmd != "paint" && cmd != "svgpages" && cmd != "counted" && cmd != "ccitt")
      if (const int rc = Cli.Unreadable(argv[2])) return rc;
  }
  try {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "json" && argc == 3) return RunJson(argv[2]);
    if (cmd == "write" && argc == 4) return RunWrite(argv[2], argv[3]);
    // An optional last argument: the user password.
    auto password = [&](int n) {
      if (argc == n + 1) gPassword = UTF8ToString(argv[n]);
      return argc == n || argc == n + 1;
    };
    if (cmd == "open" && password(3)) return RunOpen(argv[2]);
    if (cmd == "decodeall" && password(3)) return RunDecodeAll(argv[2]);
    if (cmd == "stream" && password(4)) return RunStream(argv[2], argv[3]);
    if (cmd == "html" && password(3)) return RunHTML(argv[2]);
    if (cmd == "css" && password(3)) return RunCSS(argv[2]);
    if (cmd == "text" && password(3)) return RunText(argv[2]);
    if (cmd == "page" && password(4)) return RunPage(argv[2], argv[3]);
    if (cmd == "ccitt" && argc == 7) return RunCCITT(argv);
    if (cmd == "jbig2" && (argc == 3 || argc == 4)) return RunJBIG2(argv[2], argc == 4 ? argv[3] : nullptr);
    if (cmd == "svgpages" && argc == 4) return RunSVGPages(argv[2], argv[3]);
    if (cmd == "paint" && (argc == 4 || argc == 5)) return RunPaint(argv[2], argv[3], argc == 5);
    if (cmd == "counted" && argc == 4) return RunCounted(argv[2], argv[3]);
    if (cmd == "pictures" && password(3)) return RunHTML(argv[2], true);
    if (cmd == "picpage" && password(4)) return RunPage(argv[2], argv[3], true);
    if (cmd == "fonts" && (argc == 3 || argc == 4)) return RunFonts(argv[2], argc == 4 ? argv[3] : nullptr);
    return Cli.UsageError(cmd.empty() ? "no command" : "wrong command or arguments: " + cmd);
  } catch (const std::exception& e) {
    return Cli.Failed(e.what());
  }
}
