// rtfprobe: what the RTF processor reads in a file, for checks against other tools.
//
//   rtfprobe text FILE     the document's plain text (a paragraph a line)
//   rtfprobe html FILE     the HTML of each body paragraph's runs, one a line
//   rtfprobe tokens FILE   the tokenizer's tokens, one a line: "{", "}", ";",
//                          "w name [n]", "t text", "c chars", "s symbol" (code page
//                          and font changes are the processor's, so text decodes as
//                          without them)
//   rtfprobe time FILE N   N text-only runs over the file; prints the best time in ms
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "convert/documentformat.h"
#include "convert/rtf/rtfprocessor.h"
#include "tools/probecli.h"

namespace {

const TProbeCli Cli{"rtfprobe",
                    "usage: rtfprobe COMMAND FILE [N]\n"
                    "What the RTF processor reads in a file.\n"
                    "  text FILE     the document's plain text (a paragraph a line)\n"
                    "  html FILE     the HTML of each body paragraph, one a line\n"
                    "  tokens FILE   the tokenizer's tokens, one a line\n"
                    "  time FILE N   N text-only runs; prints the best time in ms\n"
                    "  --help        this text\n"
                    "Exit status: 0 done, 1 the file cannot be read, 2 a usage error.\n"};

class TRTFProbeDocument : public THtOfficeDocument {
 public:
  void Parse() override {}
};

TBytes ReadRTFFile(const char* APath) {
  std::ifstream f(APath, std::ios::binary);
  if (!f) throw Exception(u"cannot open %s", {std::string(APath)});
  TBytes bytes(std::istreambuf_iterator<char>(f), {});
  // A document of another kind would be read as text.
  TBytesStream s(bytes);
  const String kind = SniffDocumentFormat(&s);
  if (!kind.empty() && kind != u"RTF" && kind != u"TXT" && kind != u"HTML")
    throw Exception(u"%s: not an RTF document (it is a %s)", {std::string(APath), DocumentKindName(kind)});
  return bytes;
}

void PrintLine(const String& S) {
  const std::string s = PlainTextLines(ToUTF8(S));
  fwrite(s.data(), 1, s.size(), stdout);
  fputc('\n', stdout);
}

int RunParas(const char* APath, bool ATextOnly) {
  const TBytes bytes = ReadRTFFile(APath);
  TRTFProbeDocument doc;
  doc.TextOnly = ATextOnly;
  TRTFProcessor p(bytes, &doc);
  p.Process();
  p.FinishModel();
  if (!p.ModelHTML) {
    const std::string s = PlainTextLines(ToUTF8(WordModelToText(*p.Model)));
    fwrite(s.data(), 1, s.size(), stdout);
    return 0;
  }
  // The runs of each paragraph as the HTML writes them in its element (their fonts
  // and colours inline).
  const TWordDocModel& model = *p.Model;
  TWordHTMLForm form;
  TWordHTMLWriter writer(model, form);
  for (const TWordBodySection& s : model.Sections)
    for (const TWordBlock& b : s.Blocks) {
      if (b.Kind != wbkParagraph || size_t(b.Index) >= model.Paragraphs.size()) continue;
      const TWordParagraph& para = model.Paragraphs[size_t(b.Index)];
      TFastString line;
      for (Integer r = para.FirstRun; r < para.FirstRun + para.RunCount; ++r) writer.Run(model.Runs[size_t(r)], line);
      writer.EndGroup(line);
      PrintLine(line.AsString());
    }
  return 0;
}

int RunTokens(const char* APath) {
  const TBytes bytes = ReadRTFFile(APath);
  TRTFTokenizer t(bytes);
  while (t.NextToken()) {
    const TRTFToken& k = t.Token;
    switch (k.Kind) {
      case rtkGroupOpen: PrintLine(u"{"); break;
      case rtkGroupClose: PrintLine(u"}"); break;
      case rtkSemicolon: PrintLine(u";"); break;
      case rtkWord: PrintLine(u"w " + k.Text + (k.Parameter == -1 ? String() : u" " + IntToStr(k.Parameter))); break;
      case rtkText: PrintLine(u"t " + k.Text); break;
      case rtkChars: PrintLine(u"c " + k.Text); break;
      case rtkSymbol: PrintLine(u"s " + k.Text); break;
    }
  }
  return 0;
}

int RunTime(const char* APath, int ARuns) {
  const TBytes bytes = ReadRTFFile(APath);
  double best = 1e30;
  for (int i = 0; i < ARuns; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    TRTFProbeDocument doc;
    doc.TextOnly = true;
    TRTFProcessor p(bytes, &doc);
    p.Process();
    p.EndParagraph();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  printf("%.1f\n", best);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc > 2)
    if (const int rc = Cli.Unreadable(argv[2])) return rc;
  try {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "text" && argc == 3) return RunParas(argv[2], true);
    if (cmd == "html" && argc == 3) return RunParas(argv[2], false);
    if (cmd == "tokens" && argc == 3) return RunTokens(argv[2]);
    if (cmd == "time" && argc == 4) return RunTime(argv[2], std::max(1, atoi(argv[3])));
    return Cli.UsageError(cmd.empty() ? "no command" : "wrong command or arguments: " + cmd);
  } catch (const std::exception& e) {
    return Cli.Failed(e.what());
  }
}
