// The PPTX reader over a long deck: the HTML the probe writes, beside a python3
// script that unzips the deck and parses every slide, layout and master with
// xml.etree collecting all a:t texts, and beside an office suite's HTML export of
// the same deck (whole process; the export of an empty deck is timed too, to be
// subtracted), all in the same run. The deck is $PPTX_BENCH_FILE and the empty
// one $PPTX_BENCH_EMPTY (tools/check/pptx_speed.sh makes both), else a synthetic
// deck, for which the peers are skipped. The synthetic sizes show the reading
// stays linear in the number of slides.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/core_init.h"
#include "pdf/readers_init.h"
#include "rtl/streams.h"
#include "slides/pptxdocument.h"
#include "zip/zipfile.h"

namespace {

// Slides of a title, five bullets, a small table and a grouped pair of shapes,
// on one layout and one master.
TBytes PPTXBenchSynthetic(int ASlides) {
  // Begins with a space because it is appended straight to an element name, as in "<p:sld" + ns.
  const std::string ns =
      " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
      " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
      " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
  // A placeholder shape. Its p:spPr is empty, so it carries no position or size of its own; Attrs
  // goes into p:ph as written and is what ties it to a placeholder elsewhere.
  auto ph = [](const std::string& Attrs, const std::string& Body) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"x\"/><p:cNvSpPr/><p:nvPr><p:ph " + Attrs +
           "/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>" + Body + "</p:txBody></p:sp>";
  };
  auto para = [](const std::string& Text) { return "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" + Text + "</a:t></a:r></a:p>"; };
  // Wraps a shape tree as a whole slide, layout or master. Root names the element, and Tail goes
  // behind p:cSld, where the master puts its colour map and text styles.
  auto part = [&](const std::string& Root, const std::string& Tree, const std::string& Tail = "") {
    return "<p:" + Root + ns + "><p:cSld><p:spTree><p:nvGrpSpPr/><p:grpSpPr/>" + Tree + "</p:spTree></p:cSld>" + Tail +
           "</p:" + Root + ">";
  };
  // A square of 952500 EMU, 100 pixels at 96 dpi (9525 EMU each). The fill names a theme colour at
  // 75% luminance, so the colour has to be looked up and then changed.
  auto rect = [](int X) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"5\" name=\"r\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"" +
           std::to_string(X) + "\" y=\"0\"/><a:ext cx=\"952500\" cy=\"952500\"/></a:xfrm><a:prstGeom prst=\"rect\"/>"
           "<a:solidFill><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill></p:spPr>"
           "</p:sp>";
  };
  std::string cell = "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>cell</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc>";
  std::string row = "<a:tr h=\"370840\">" + cell + cell + cell + "</a:tr>";
  // The frame matches its grid: three columns of 1905000 make the width 5715000, and three rows of
  // 370840 make the height 1112520.
  const std::string table =
      "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"6\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/>"
      "</p:nvGraphicFramePr><p:xfrm><a:off x=\"952500\" y=\"4762500\"/><a:ext cx=\"5715000\" cy=\"1112520\"/></p:xfrm>"
      "<a:graphic><a:graphicData><a:tbl><a:tblGrid><a:gridCol w=\"1905000\"/><a:gridCol w=\"1905000\"/>"
      "<a:gridCol w=\"1905000\"/></a:tblGrid>" + row + row + row + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
  // The child extent equals the group's own extent, so the children are moved but not scaled: the
  // second square, at x 952500 in the group, lands at 6000000 + 952500 = 6952500.
  const std::string group =
      "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"7\" name=\"g\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>"
      "<a:off x=\"6000000\" y=\"1000000\"/><a:ext cx=\"1905000\" cy=\"952500\"/><a:chOff x=\"0\" y=\"0\"/>"
      "<a:chExt cx=\"1905000\" cy=\"952500\"/></a:xfrm></p:grpSpPr>" + rect(0) + rect(952500) + "</p:grpSp>";

  // The stream is declared before the archive that writes into it, so it is also destroyed after
  // it.
  TBytesStream s;
  TZipFile z;
  z.Open(&s, zmWrite);
  auto add = [&](const std::string& Name, const std::string& Text) {
    z.Add(TBytes(Text.begin(), Text.end()), UTF8ToString(Name));
  };
  // Both lists grow in the slide loop: ids becomes the slide list of presentation.xml and rels its
  // relationships. An r:id in the one must have its Id in the other, as rIdS1 does for slide 1.
  std::string ids, rels = "<Relationship Id=\"rIdM\" Type=\"slideMaster\" Target=\"slideMasters/slideMaster1.xml\"/>";
  for (int i = 1; i <= ASlides; ++i) {
    const std::string n = std::to_string(i);
    // Slide ids start at 256, the lowest the format allows: slide 1 gets 255 + 1 and slide 200
    // gets 455.
    ids += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rIdS" + n + "\"/>";
    rels += "<Relationship Id=\"rIdS" + n + "\" Type=\"slide\" Target=\"slides/slide" + n + ".xml\"/>";
    std::string bullets;
    for (int b = 0; b < 5; ++b) bullets += para("Point " + std::to_string(b) + " of slide " + n + " with a few words");
    // The title names its placeholder by type, the bullets by idx 1 alone, which is the idx of the
    // master's body placeholder.
    add("ppt/slides/slide" + n + ".xml",
        part("sld", ph("type=\"title\"", para("Slide " + n)) + ph("idx=\"1\"", bullets) + table + group));
    add("ppt/slides/_rels/slide" + n + ".xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"slideLayout\" Target=\"../slideLayouts/slideLayout1.xml\"/>"
        "</Relationships>");
  }
  // Written after the loop because only then is the list of slides complete. The slide size is
  // 1280 by 720 pixels at 9525 EMU each.
  add("ppt/presentation.xml", "<p:presentation" + ns + "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
                              "r:id=\"rIdM\"/></p:sldMasterIdLst><p:sldIdLst>" + ids + "</p:sldIdLst><p:sldSz "
                              "cx=\"12192000\" cy=\"6858000\"/></p:presentation>");
  add("ppt/_rels/presentation.xml.rels", "<Relationships>" + rels + "</Relationships>");
  // Just the colours the deck refers to: dk1 and lt1 through the master's p:clrMap, accent1
  // through the fill of the squares.
  add("ppt/theme/theme1.xml",
      "<a:theme" + ns + "><a:themeElements><a:clrScheme name=\"t\"><a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1>"
      "<a:srgbClr val=\"FFFFFF\"/></a:lt1><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1></a:clrScheme><a:fontScheme>"
      "<a:majorFont><a:latin typeface=\"Calibri Light\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/>"
      "</a:minorFont></a:fontScheme></a:themeElements></a:theme>");
  // Sizes are in hundredths of a point: titles are 44 pt and body text 28 pt with a bullet
  // character.
  add("ppt/slideMasters/slideMaster1.xml",
      part("sldMaster", ph("type=\"title\"", para("Master title")) + ph("type=\"body\" idx=\"1\"", para("Body")),
           "<p:clrMap bg1=\"lt1\" tx1=\"dk1\"/><p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz=\"4400\"/></a:lvl1pPr>"
           "</p:titleStyle><p:bodyStyle><a:lvl1pPr><a:buChar char=\"&#8226;\"/><a:defRPr sz=\"2800\"/></a:lvl1pPr>"
           "</p:bodyStyle></p:txStyles>"));
  add("ppt/slideLayouts/slideLayout1.xml", part("sldLayout", ph("type=\"title\"", para("Layout title"))));
  add("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
      "<Relationships><Relationship Id=\"rId1\" Type=\"slideMaster\" Target=\"../slideMasters/slideMaster1.xml\"/>"
      "</Relationships>");
  // A ZIP ends with its central directory, so the archive must be closed before the bytes are
  // taken.
  z.Close();
  return s.Bytes();
}

// The deck to read and the paths for the peers. The readers are initialized here, so each
// benchmark has to reach this object before it loads a document.
struct TPPTXBenchInput {
  std::string Path, Empty;
  TBytes Bytes;
  TPPTXBenchInput() {
    InitializeCore();
    InitializeDocumentReaders();
    // Read ahead of the early return below, so the empty deck is known whether or not a deck file
    // is given.
    if (const char* e = getenv("PPTX_BENCH_EMPTY")) Empty = e;
    if (const char* p = getenv("PPTX_BENCH_FILE")) {
      Path = p;
      std::ifstream f(Path, std::ios::binary);
      Bytes.assign(std::istreambuf_iterator<char>(f), {});
      return;
    }
    // Path stays empty, as this deck exists in memory only; RunPPTXPeer skips its case on an empty
    // path.
    Bytes = PPTXBenchSynthetic(200);
  }
};

const TPPTXBenchInput& PPTXBenchFile() {
  // Built on the first call and kept, so the set-up and the deck are shared by the benchmarks of
  // the process.
  static const TPPTXBenchInput input;
  return input;
}

// Each round starts from a new document, so loading is timed together with the HTML. The byte rate
// counts the packed size of the deck, not the XML inside it.
void RunPPTX(benchmark::State& state, const TBytes& ABytes) {
  for (auto _ : state) {
    TPPTXDocument doc;
    doc.LoadFromBytes(ABytes);
    benchmark::DoNotOptimize(doc.GetStyledHTML().size());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(ABytes.size()));
}

void BM_PPTXHTML(benchmark::State& state) { RunPPTX(state, PPTXBenchFile().Bytes); }
BENCHMARK(BM_PPTXHTML)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two sizes four times apart: the times should be too.
void BM_PPTXSyntheticHTML(benchmark::State& state) {
  // Called only for its side effect, the start of the readers; the deck it holds is not used here.
  PPTXBenchFile();
  // The deck is built as an argument, before the timed loop starts, so making it does not count.
  RunPPTX(state, PPTXBenchSynthetic(int(state.range(0))));
}
BENCHMARK(BM_PPTXSyntheticHTML)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// A peer as a child process over the deck file (or the empty deck).
void RunPPTXPeer(benchmark::State& state, const std::string& ACommand, bool AEmpty) {
  const TPPTXBenchInput& in = PPTXBenchFile();
  const std::string& file = AEmpty ? in.Empty : in.Path;
  if (file.empty()) {
    state.SkipWithError("no deck file (tools/check/pptx_speed.sh sets PPTX_BENCH_FILE and PPTX_BENCH_EMPTY)");
    return;
  }
  // The path follows the command as its last argument and the output is thrown away. The time
  // includes starting the shell and the process, unlike the cases that run in process.
  const std::string cmd = ACommand + " '" + file + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(system(cmd.c_str()));
}

// Every slide, layout and master parsed with xml.etree, all a:t texts collected.
const char* const kPPTXEtreeScript =
    "/usr/bin/python3 -c '"
    "import sys, zipfile, xml.etree.ElementTree as ET\n"
    "z = zipfile.ZipFile(sys.argv[1])\n"
    "t = []\n"
    "for n in z.namelist():\n"
    "    if n.startswith((\"ppt/slides/slide\", \"ppt/slideLayouts/slideLayout\", \"ppt/slideMasters/slideMaster\")) "
    "and n.endswith(\".xml\"):\n"
    "        r = ET.fromstring(z.read(n))\n"
    "        t += [e.text or \"\" for e in r.iter(\"{http://schemas.openxmlformats.org/drawingml/2006/main}t\")]\n"
    "print(len(t))\n"
    "'";

// The script ends with the closing quote of -c, so the appended path reaches it as sys.argv[1].
void BM_PPTXPythonEtree(benchmark::State& state) { RunPPTXPeer(state, kPPTXEtreeScript, false); }
BENCHMARK(BM_PPTXPythonEtree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The command changes to /tmp first, so the deck paths must be absolute. A profile of its own
// keeps the run from being handed to an office that is already open.
const char* const kPPTXSuiteCommand =
    "cd /tmp && soffice --headless -env:UserInstallation=file:///tmp/pptx_bench_profile --convert-to html "
    "--outdir /tmp/pptx_bench_out";

void BM_PPTXSuiteHTML(benchmark::State& state) { RunPPTXPeer(state, kPPTXSuiteCommand, false); }
BENCHMARK(BM_PPTXSuiteHTML)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Needs only PPTX_BENCH_EMPTY, and uses the same command as the full deck, so the difference of
// the two times leaves out the start of the suite.
void BM_PPTXSuiteEmptyDeck(benchmark::State& state) { RunPPTXPeer(state, kPPTXSuiteCommand, true); }
BENCHMARK(BM_PPTXSuiteEmptyDeck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
