// The contract every program keeps on the command line: --help on standard
// output with exit 0, 2 on a usage error, 1 with a message on standard error for
// a missing file, a folder, an empty file or a file of the wrong kind, plain
// text without carriage returns for every format, and "cannot open display"
// with exit 1 for a window program without one.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TRun {
  int Code = -1;
  std::string Out, Err;
};

std::string Slurp(const fs::path& P) {
  std::ifstream f(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

fs::path Scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vm_probecli_" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Runs a command line (probe path and arguments, already quoted) with an empty
// standard input.
TRun RunTool(const std::string& ACommand, const std::string& AEnv = "") {
  const fs::path out = Scratch() / "out", err = Scratch() / "err";
  const std::string line = AEnv + ACommand + " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(line.c_str());
  TRun r;
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.Out = Slurp(out);
  r.Err = Slurp(err);
  return r;
}

// A PNG picture under a document's name.
std::string PictureNamed(const std::string& AName) {
  const fs::path p = Scratch() / AName;
  fs::copy_file("tests/fixtures/images/rgb8.png", p, fs::copy_options::overwrite_existing);
  return p.string();
}

struct TProbeCase {
  const char* Name;
  const char* Tool;
  std::string UsageError;  // arguments that are wrong
  std::string Input;       // arguments reading a file, "{}" standing for it
  std::string WrongKind;   // arguments naming a file of another kind ("" to skip)
};

std::string WithInput(const std::string& ATemplate, const std::string& AFile) {
  std::string r = ATemplate;
  r.replace(r.find("{}"), 2, "'" + AFile + "'");
  return r;
}

std::vector<TProbeCase> ProbeCases() {
  const std::string png = PictureNamed("picture.png");
  const std::string out = (Scratch() / "o").string();
  return {
      {"officeprobe", VM_TOOL_OFFICEPROBE, "--bogus x.docx", "--text {}", "--text " + PictureNamed("picture.docx")},
      {"pdfprobe", VM_TOOL_PDFPROBE, "bogus x.pdf", "text {}", "text " + png},
      {"rtfprobe", VM_TOOL_RTFPROBE, "text", "text {}", "text " + png},
      {"convprobe", VM_TOOL_CONVPROBE, "bogus x.epub", "epub-text {}", "epub-text " + png},
      {"docprobe", VM_TOOL_DOCPROBE, "png", "png {}", "png tests/fixtures/pdf/groff.pdf"},
      {"imageprobe", VM_TOOL_IMAGEPROBE, "svg x.html", "svg {} " + out, "emf " + png + " " + out + ".svg"},
      {"pictprobe", VM_TOOL_PICTPROBE, "a.pict b.pict", "{}", png},
      {"reportprobe", VM_TOOL_REPORTPROBE, "bogus x", "render {}", "render " + png},
      {"shapeprobe", VM_TOOL_SHAPEPROBE, "--bogus", "--custom {} 10 10", "--xlsx " + png},
      {"canvas-render", VM_TOOL_CANVAS_RENDER, "one-file-only", "{} " + out + ".png", ""},
      {"vtrun", VM_TOOL_VTRUN, "--bogus", "{}", png},
      {"htmltext", VM_TOOL_HTMLTEXT, "--bogus x.html", "{}", ""},
      {"otfcheck", VM_TOOL_OTFCHECK, "font.ttf", "{} " + out, png + " " + out},
      {"otfglyphtool", VM_TOOL_OTFGLYPHTOOL, "bogus font.ttf", "svg {} " + out + " x", "svg " + png + " " + out + " x"},
      {"otfshapetool", VM_TOOL_OTFSHAPETOOL, "font.ttf -", "{} - text", png + " - text"},
      {"glyphpage", VM_TOOL_GLYPHPAGE, "font.ttf bogus " + out, "{} table " + out, png + " table " + out},
  };
}

TEST(ProbeContract, HelpUsageAndUnreadableFiles) {
  const fs::path empty = Scratch() / "empty.txt";
  std::ofstream{empty};
  const fs::path folder = Scratch() / "folder";
  fs::create_directories(folder);
  for (const TProbeCase& c : ProbeCases()) {
    SCOPED_TRACE(c.Name);
    const std::string tool = std::string("'") + c.Tool + "' ";
    const TRun help = RunTool(tool + "--help");
    EXPECT_EQ(help.Code, 0);
    EXPECT_NE(help.Out.find("usage: "), std::string::npos);
    EXPECT_NE(help.Out.find("--help"), std::string::npos);
    EXPECT_EQ(help.Err, "");

    const TRun usage = RunTool(tool + c.UsageError);
    EXPECT_EQ(usage.Code, 2);
    EXPECT_NE(usage.Err.find("usage: "), std::string::npos);
    EXPECT_NE(usage.Err.find(std::string(c.Name) + ": "), std::string::npos) << usage.Err;  // the reason first
    EXPECT_EQ(usage.Out, "");

    // A missing file, a folder and an empty file: exit 1, a message naming it, no output.
    const struct {
      std::string File;
      const char* Says;
    } unreadable[] = {{"nosuch.txt", "nosuch"}, {folder.string(), "is a folder"}, {empty.string(), "is empty"}};
    for (const auto& u : unreadable) {
      const TRun r = RunTool(tool + WithInput(c.Input, u.File));
      EXPECT_EQ(r.Code, 1) << u.File << ": " << r.Err;
      EXPECT_NE(r.Err.find(u.Says), std::string::npos) << r.Err;
      EXPECT_EQ(r.Out, "") << u.File;
    }

    if (!c.WrongKind.empty()) {
      const TRun wrong = RunTool(tool + c.WrongKind);
      EXPECT_EQ(wrong.Code, 1) << wrong.Out.substr(0, 200);
      EXPECT_FALSE(wrong.Err.empty());
    }
  }
}

// The window programs: --help without a display, a usage error before looking
// for one, and "cannot open display" with exit 1 without one.
TEST(ProbeContract, WindowProgramsWithoutDisplay) {
  const struct {
    const char* Name;
    const char* Tool;
    const char* Args;   // valid arguments
    const char* Wrong;  // a usage error
  } programs[] = {
      {"glyphwick", VM_TOOL_GLYPHWICK, "", "--bogus"},
      {"glyphwick", VM_TOOL_GLYPHWICK, "tests/fixtures/app/dejavu-subset.ttf", "a.ttf b.ttf"},
      {"clipboard_demo", VM_TOOL_CLIPBOARD_DEMO, "get", "bogus"},
      {"printdialog_demo", VM_TOOL_PRINTDIALOG_DEMO, "out.pdf", ""},
      {"vcldemo", VM_TOOL_VCLDEMO, "", "extra"},
      {"vclwidgets_demo", VM_TOOL_VCLWIDGETS_DEMO, "", "extra"},
      {"paneldemo", VM_TOOL_PANELDEMO, "tests/fixtures/render/layout_boxes.html", "a.html b.html"},
      {"formsdemo", VM_TOOL_FORMSDEMO, "", "a.html b.html"},
      {"tabledemo", VM_TOOL_TABLEDEMO, "", "a.html b.html"},
  };
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY ";
  for (const auto& p : programs) {
    SCOPED_TRACE(p.Name);
    const std::string tool = std::string("timeout 20 '") + p.Tool + "' ";
    const TRun help = RunTool(tool + "--help", noDisplay);
    EXPECT_EQ(help.Code, 0);
    EXPECT_NE(help.Out.find("usage: "), std::string::npos);
    const TRun usage = RunTool(tool + p.Wrong, noDisplay);
    EXPECT_EQ(usage.Code, 2);
    EXPECT_NE(usage.Err.find("usage: "), std::string::npos);
    const TRun r = RunTool(tool + p.Args, noDisplay);
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find(std::string(p.Name) + ": cannot open display"), std::string::npos) << r.Err;
  }
  // The font a user names is looked at before the display.
  const std::string glyphwick = std::string("'") + VM_TOOL_GLYPHWICK + "' ";
  const TRun folder = RunTool(glyphwick + "tests/fixtures", noDisplay);
  EXPECT_EQ(folder.Code, 1);
  EXPECT_NE(folder.Err.find("is a folder"), std::string::npos) << folder.Err;
  const TRun missing = RunTool(glyphwick + "nosuch.ttf", noDisplay);
  EXPECT_EQ(missing.Code, 1);
  EXPECT_NE(missing.Err.find("nosuch.ttf"), std::string::npos) << missing.Err;
}

// Every option the probe reads is in its help.
TEST(ProbeContract, HelpListsEveryOption) {
  const std::string help = RunTool(std::string("'") + VM_TOOL_OFFICEPROBE + "' --help").Out;
  for (const char* o : {"--html", "--styled", "--page", "--text", "--css", "--parts", "--part ", "--time",
                        "--password", "--format", "--no-embed", "--prefix", "--row-limit", "--part-limit",
                        "--locale"})
    EXPECT_NE(help.find(o), std::string::npos) << o;
  const std::string pdf = RunTool(std::string("'") + VM_TOOL_PDFPROBE + "' --help").Out;
  for (const char* o : {"--password", "--page", " css ", " text "}) EXPECT_NE(pdf.find(o), std::string::npos) << o;
}

TEST(ProbeContract, WrongKindsAndFoldersAreNamed) {
  const std::string office = std::string("'") + VM_TOOL_OFFICEPROBE + "' ";
  EXPECT_NE(RunTool(office + PictureNamed("picture.docx")).Err.find("not a Word document (it is a PNG picture)"),
            std::string::npos);
  const TRun folder = RunTool(office + "tests/fixtures");
  EXPECT_EQ(folder.Code, 1);
  EXPECT_NE(folder.Err.find("is a folder"), std::string::npos) << folder.Err;
  // Content first: a PDF without an extension, and under a Word document's name.
  const fs::path bare = Scratch() / "document";
  fs::copy_file("tests/fixtures/pdf/groff.pdf", bare, fs::copy_options::overwrite_existing);
  EXPECT_EQ(RunTool(office + "--text '" + bare.string() + "'").Code, 0);
  const fs::path named = Scratch() / "document.docx";
  fs::copy_file("tests/fixtures/pdf/groff.pdf", named, fs::copy_options::overwrite_existing);
  EXPECT_EQ(RunTool(office + "--text '" + named.string() + "'").Code, 0);
  // A book whose folder is not OEBPS, found by its media type.
  const fs::path book = Scratch() / "book";
  fs::copy_file("tests/fixtures/tools/sample.epub", book, fs::copy_options::overwrite_existing);
  EXPECT_NE(RunTool(office + "--text '" + book.string() + "'").Out.find("Second paragraph"), std::string::npos);
  const TRun page = RunTool(std::string("'") + VM_TOOL_DOCPROBE + "' png tests/fixtures/pdf/groff.pdf");
  EXPECT_NE(page.Err.find("not an HTML page (it is a PDF document)"), std::string::npos) << page.Err;
}

// A valid file of each format: --text exits 0, holds a word of the document and
// no carriage return.
TEST(ProbeContract, TextOfEachFormatEndsLinesWithNewline) {
  struct TCase {
    const char* File;
    const char* Word;
  };
  const TCase cases[] = {
      {"tests/fixtures/docx/plain.docx", ""},       {"tests/fixtures/doc/body.doc", ""},
      {"tests/fixtures/sheets/formats.xlsx", ""},   {"tests/fixtures/sheets/formats.xls", ""},
      {"tests/fixtures/sheets/tables.sxc", ""},     {"tests/fixtures/ppt/deck.ppt", ""},
      {"tests/fixtures/tools/sample.pptx", "Second paragraph"},
      {"tests/fixtures/tools/sample.rtf", "Second paragraph"},
      {"tests/fixtures/tools/sample.epub", "Second paragraph"},
      {"tests/fixtures/tools/sample.fb2", "Second paragraph"},
      {"tests/fixtures/tools/sample.md", "Second paragraph"},
      {"tests/fixtures/pdf/groff.pdf", ""},         {"tests/fixtures/msg/full.msg", ""},
      {"tests/fixtures/markup/cyrillic-utf8.html", ""},
      {"tests/fixtures/sheets/formats.csv", ""},
  };
  const std::string office = std::string("'") + VM_TOOL_OFFICEPROBE + "' --text ";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const TRun r = RunTool(office + c.File);
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_GT(r.Out.size(), 1u);
    EXPECT_EQ(r.Out.find('\r'), std::string::npos);
    EXPECT_NE(r.Out.find(c.Word), std::string::npos) << r.Out;
  }
  const TRun pdf = RunTool(std::string("'") + VM_TOOL_PDFPROBE + "' text tests/fixtures/pdf/groff.pdf");
  EXPECT_EQ(pdf.Code, 0);
  EXPECT_EQ(pdf.Out.find('\r'), std::string::npos);
}

// A standalone page carries its doctype, charset and style sheet; a PDF's style
// sheet comes without asking for its HTML first.
TEST(ProbeContract, StandalonePagesAndStyleSheets) {
  const std::string office = std::string("'") + VM_TOOL_OFFICEPROBE + "' ";
  for (const char* file : {"tests/fixtures/docx/plain.docx", "tests/fixtures/pdf/groff.pdf"}) {
    SCOPED_TRACE(file);
    const TRun r = RunTool(office + "--page " + file);
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(r.Out.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(r.Out.find("<style>"), std::string::npos);
    EXPECT_NE(r.Out.find("</body></html>"), std::string::npos);
  }
  const TRun css = RunTool(office + "--css tests/fixtures/pdf/groff.pdf");
  EXPECT_NE(css.Out.find(".pdfpage"), std::string::npos) << css.Out.substr(0, 200);
  const TRun page = RunTool(std::string("'") + VM_TOOL_PDFPROBE + "' html --page tests/fixtures/pdf/groff.pdf");
  EXPECT_EQ(page.Out.rfind("<!DOCTYPE html>", 0), 0u);
}

// A standalone page nests no page: one doctype, html, head and body whatever the
// reader hands on (a whole HTML page, a message's HTML body), and no non-void
// element closed with "/>" (an empty FictionBook paragraph, a sheet's section).
TEST(ProbeContract, StandalonePagesNestNoPage) {
  const fs::path fb2 = Scratch() / "empty-paragraph.fb2";
  std::ofstream(fb2) << "<?xml version=\"1.0\" encoding=\"utf-8\"?><FictionBook><body><section><p>One</p><p/>"
                        "<empty-line/><p>Two</p></section></body></FictionBook>";
  const std::string office = std::string("'") + VM_TOOL_OFFICEPROBE + "' --page ";
  for (const std::string& file : {fb2.string(), std::string("tests/fixtures/msg/full.msg"),
                                 std::string("tests/fixtures/markup/cyrillic-utf8.html"),
                                 std::string("tests/fixtures/sheets/formats.xls")}) {
    SCOPED_TRACE(file);
    const TRun r = RunTool(office + "'" + file + "'");
    ASSERT_EQ(r.Code, 0) << r.Err;
    std::string lower = r.Out;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* once : {"<!doctype", "<html", "<head", "<body", "</body>", "</html>"}) {
      const size_t at = lower.find(once);
      EXPECT_NE(at, std::string::npos) << once;
      EXPECT_EQ(lower.find(once, at + 1), std::string::npos) << once;
    }
    EXPECT_EQ(r.Out.find("<p/>"), std::string::npos);
    if (file == fb2.string()) EXPECT_NE(r.Out.find("<p>One</p><p></p><br/><p>Two</p>"), std::string::npos);
    const size_t section = r.Out.find("<doc-section");
    if (section != std::string::npos) {
      const size_t end = r.Out.find('>', section);
      ASSERT_NE(end, std::string::npos);
      EXPECT_NE(r.Out[end - 1], '/');
    }
  }
}

// Glyphwick opens a file by its content, as the engine does: a PDF under a font's
// name lists the PDF's fonts instead of failing as a broken font.
TEST(ProbeContract, GlyphwickOpensByContent) {
  const fs::path pdf = Scratch() / "fonts.ttf";
  fs::copy_file("tests/fixtures/pdf/groff.pdf", pdf, fs::copy_options::overwrite_existing);
  const std::string out = (Scratch() / "toolbar").string();
  const TRun r = RunTool(std::string("'") + VM_TOOL_GLYPHPAGE + "' '" + pdf.string() + "' toolbar '" + out + "'");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
}

// docprobe draws a panel's page in the panel's font: --font and --font-size are
// the default a panel gives its document (a page alone: Times New Roman at
// 16 px); a family or size the page sets stands.
TEST(ProbeContract, DocprobeTakesAPanelsDefaultFont) {
  const fs::path page = Scratch() / "panelfont.html";
  std::ofstream(page) << "<p>x</p><div style=\"font-family: Courier New; font-size: 20px\">y</div>";
  const std::string probe = std::string("'") + VM_TOOL_DOCPROBE + "' style ";
  const std::string args = " --select '*' --props font-family,font-size '" + page.string() + "'";
  const TRun alone = RunTool(probe + args), panel = RunTool(probe + "--font Tahoma --font-size 14" + args);
  ASSERT_EQ(alone.Code, 0) << alone.Err;
  ASSERT_EQ(panel.Code, 0) << panel.Err;
  EXPECT_NE(alone.Out.find("\"p\", \"props\": {\"font-family\": \"Times New Roman\", \"font-size\": \"16px\"}"),
            std::string::npos) << alone.Out;
  EXPECT_NE(panel.Out.find("\"p\", \"props\": {\"font-family\": \"Tahoma\", \"font-size\": \"14px\"}"),
            std::string::npos) << panel.Out;
  EXPECT_NE(panel.Out.find("\"div\", \"props\": {\"font-family\": \"\\\"Courier New\\\"\", \"font-size\": \"20px\"}"),
            std::string::npos) << panel.Out;
}

// SVG files the probes write are SVG documents: the namespace on the root (and
// XLink's where links use it), SVG's mixed-case names, no HTML entity.
TEST(ProbeContract, SVGFilesAreStandalone) {
  const fs::path dir = Scratch() / "svg";
  fs::create_directories(dir);
  const std::string emf = (dir / "page.svg").string();
  RunTool(std::string("'") + VM_TOOL_IMAGEPROBE + "' emf tests/fixtures/backends/gpmeta/page.emf '" + emf + "'");
  const struct {
    const char* What;
    std::string Svg;
  } outputs[] = {
      {"pictprobe", RunTool(std::string("'") + VM_TOOL_PICTPROBE + "' tests/fixtures/pict/ppmtopict_dialog-information.pict").Out},
      {"reportprobe chart", RunTool(std::string("'") + VM_TOOL_REPORTPROBE + "' chart tests/fixtures/charts/pie-donut.xml").Out},
      {"imageprobe emf", Slurp(emf)},
      {"shapeprobe --standalone", RunTool(std::string("'") + VM_TOOL_SHAPEPROBE + "' --standalone star5 200 120").Out},
  };
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.What);
    EXPECT_EQ(o.Svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u) << o.Svg.substr(0, 120);
    const std::string root = o.Svg.substr(0, o.Svg.find('>'));
    if (o.Svg.find("xlink:") != std::string::npos)
      EXPECT_NE(root.find("xmlns:xlink=\"http://www.w3.org/1999/xlink\""), std::string::npos);
    EXPECT_EQ(o.Svg.find(" viewbox="), std::string::npos);
    EXPECT_EQ(o.Svg.find("<clippath"), std::string::npos);
    EXPECT_EQ(o.Svg.find("&nbsp;"), std::string::npos);
  }
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(outputs[i].Svg.find(" viewBox=\""), std::string::npos) << outputs[i].What;
}

// Encrypted files, PDF as Office packages: the right password opens them, a
// wrong one says "Incorrect password", none "File is encrypted".
TEST(ProbeContract, PasswordOfEncryptedFiles) {
  const fs::path package = Scratch() / "encrypted.xlsx";  // an agile package
  fs::copy_file("tests/fixtures/agile/sha512-256.cfb", package, fs::copy_options::overwrite_existing);
  const std::string office = std::string("'") + VM_TOOL_OFFICEPROBE + "' --text ";
  const std::string pdf = std::string("'") + VM_TOOL_PDFPROBE + "' text ";
  const std::string secretPdf = "tests/fixtures/pdf/encrypted/secret-aes-256.pdf";
  const struct {
    std::string Command;
    int Code;
    const char* Says;
  } cases[] = {
      {office + "--password secret " + secretPdf, 0, ""},
      {office + "--password wrong " + secretPdf, 1, "officeprobe: Incorrect password"},
      {office + secretPdf, 1, "officeprobe: File is encrypted"},
      {pdf + secretPdf + " secret", 0, ""},
      {pdf + "--password wrong " + secretPdf, 1, "pdfprobe: Incorrect password"},
      {pdf + secretPdf, 1, "pdfprobe: File is encrypted"},
      {office + "--password wrong '" + package.string() + "'", 1, "officeprobe: Incorrect password"},
      {office + "'" + package.string() + "'", 1, "officeprobe: File is encrypted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    const TRun r = RunTool(c.Command);
    EXPECT_EQ(r.Code, c.Code) << r.Err;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
  }
}

}  // namespace
