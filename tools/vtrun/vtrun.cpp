// The script engine from the command line (the golden scripts and checks run it).
//   vtrun --tokens FILE   one token per line: type, name, line, start, end
//   vtrun --scan FILE...  tokenizes each file with an accepting error handler and
//                         prints: final line, tokens, errors, unterminated strings, path
//   vtrun FILE            runs a program; print(a, ...) writes its arguments and a
//                         line break; "uses x" reads x.pas beside the file
//   vtrun -e EXPR         evaluates the expression with a private parser whose
//                         host variables (tests/script/hostvalues.h) come from its get handler;
//                         prints the result's kind name, value and, for reals,
//                         the bits
//   vtrun --warnings FILE parses the program in tolerant mode and writes each
//                         warning of its units: line (from 0), type, message
//   vtrun --js FILE       writes the program as JavaScript (not run)
//   vtrun --js-lines FILE writes the JavaScript of the expression that starts
//                         each line (up to a tab), one a line; "error: " and
//                         the message where it cannot be written
// Errors go to standard error as their message; the exit code is then 1.
#include <cstdio>
#include <cstring>

#include "rtl/floattext.h"
#include "script/script_init.h"
#include "script/scriptexpression.h"
#include "script/scriptstatements.h"
#include "tests/script/hostvalues.h"
#include "script/scripttokenizer.h"
#include "tools/probecli.h"

namespace {

std::string Escape(const String& s) {
  std::string r;
  for (Char c : s) {
    if (c == u'\\') r += "\\\\";
    else if (c == u'\t') r += "\\t";
    else if (c == u'\n') r += "\\n";
    else if (c == u'\r') r += "\\r";
    else r += StringToUTF8(String(1, c));
  }
  return r;
}

String ReadFileText(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) throw EFOpenError(u"Cannot open file \"%s\"", {std::string(path)});
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return UTF8ToString(bytes);
}

int Tokens(const char* path) {
  TScriptTokenizer t(ReadFileText(path));
  std::string out;
  while (t.NextToken()) {
    const TScriptToken& k = t.Token;
    out += StringToUTF8(EnumName(k.TokenType));
    out += '\t';
    if (k.TokenType == ttInt) out += std::to_string(k.AsInt64);
    else if (k.TokenType == ttNum) out += StringToUTF8(FloatToStr(k.AsNumber));
    else out += Escape(k.Name);
    out += '\t' + std::to_string(k.Line) + '\t' + std::to_string(k.StartPos) + '\t' + std::to_string(k.EndPos) + '\n';
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int Scan(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    TScriptTokenizer t(ReadFileText(argv[i]));
    Integer errors = 0, unterminated = 0;
    t.SetOnError([&](TScriptTokenizer*, const String& m) {
      ++errors;
      if (m.rfind(u"Unterminated string", 0) == 0) ++unterminated;
      return true;
    });
    Int64 tokens = 0;
    while (t.NextToken()) ++tokens;
    std::printf("%d\t%lld\t%d\t%d\t%s\n", t.Line, static_cast<long long>(tokens), errors, unterminated, argv[i]);
  }
  return 0;
}

int Evaluate(const char* text) {
  TScriptExpression e;
  e.Parse(UTF8ToString(text));
  e.SetOnGetVar([](TExVariable* v) { ScriptHostValue(v->Name, v->FValue); });
  const Variant r = e.Calc();
  std::string out = StringToUTF8(ScriptTypeName(r.VType())) + '\t' + StringToUTF8(VarToStr(r));
  if (r.VType() == varDouble || r.VType() == varDate || r.VType() == varSingle) {
    const double d = r.VType() == varSingle ? double(r.RawSingle()) : r.RawDouble();
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    char buf[32];
    std::snprintf(buf, sizeof buf, "\t%016llx", static_cast<unsigned long long>(bits));
    out += buf;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}

void Print(THtScriptParser*, TScriptStack& s, Integer top, Integer n, Variant&) {
  std::string out;
  for (Integer i = 0; i < n; ++i) {
    const Variant v = s[size_t(top - n + 1 + i)]->GetValue();
    out += StringToUTF8(v.VType() == varObject ? String(u"<object>") : VarToStr(v));
  }
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
}

int RunProgram(const char* path) {
  THtScriptParser p(ReadFileText(path));
  const std::string file(path);
  const std::string dir = file.find('/') == std::string::npos ? std::string(".") : file.substr(0, file.rfind('/'));
  p.OnGetUnit = [&](THtScriptParser*, const String& name, String& text) {
    const std::string unitPath = dir + "/" + StringToUTF8(LowerCase(name)) + ".pas";
    FILE* f = std::fopen(unitPath.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    text = ReadFileText(unitPath.c_str());
    return true;
  };
  p.RegisterMagicFunc(u"print", Print, -1, u"procedure print(...)");
  // The runner's programs are the user's own, so they may change files.
  p.AllowExternalRoutines = true;
  try {
    p.Run();
  } catch (const Exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

int Javascript(const char* path) {
  THtScriptParser p(ReadFileText(path));
  p.RegisterMagicFunc(u"print", Print, -1, u"procedure print(...)");
  p.Parse();
  const std::string out = StringToUTF8(p.AsJScript());
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int Warnings(const char* path) {
  THtScriptParser p(ReadFileText(path));
  p.RegisterMagicFunc(u"print", Print, -1, u"procedure print(...)");
  p.TolerantMode = true;
  p.Parse();
  for (Integer u = 0; u < p.UnitCount(); ++u)
    if (THtScriptWarnings* w = p.Units(u)->Warnings())
      for (Integer i = 0; i < w->Count(); ++i) {
        const THtScriptWarning* x = w->GetItem(i);
        std::printf("%d\t%s\t%s\n", x->SourceLine, StringToUTF8(EnumName(x->WarningType)).c_str(),
                    StringToUTF8(x->Message).c_str());
      }
  return 0;
}

int JavascriptLines(const char* path) {
  const String text = ReadFileText(path);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(u'\n', at);
    if (end == String::npos) end = text.size();
    const String line = text.substr(at, end - at);
    at = end + 1;
    const String expr = line.substr(0, line.find(u'\t'));
    std::string out;
    try {
      TScriptExpression e;
      e.Parse(expr);
      out = StringToUTF8(e.AsJScript());
    } catch (const Exception& e) {
      out = "error: " + StringToUTF8(e.Message());
    }
    std::printf("%s\n", out.c_str());
  }
  return 0;
}

}  // namespace

const TProbeCli Cli{"vtrun",
                    "usage: vtrun FILE | -e EXPR | --tokens FILE | --scan FILE... | --warnings FILE | --js FILE\n"
                    "             | --js-lines FILE\n"
                    "Runs a vantrel program or expression.\n"
                    "  FILE             runs the program: print(a, ...) writes its arguments and a line break\n"
                    "  -e EXPR          the expression's kind, value and, for reals, its bits\n"
                    "  --tokens FILE    one token per line: type, name, line, start, end\n"
                    "  --scan FILE...   per file: final line, tokens, errors, unterminated strings, path\n"
                    "  --warnings FILE  the warnings of a tolerant parse: line, type, message\n"
                    "  --js FILE        the program as JavaScript (not run)\n"
                    "  --js-lines FILE  the JavaScript of the expression that starts each line\n"
                    "  --help           this text\n"
                    "Exit status: 0 done, 1 the program cannot be read or fails, 2 a usage error.\n"};

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  // Every form but -e reads files: those named after the option, or the program.
  if (!(argc == 3 && std::strcmp(argv[1], "-e") == 0))
    for (int i = argv[1] && argv[1][0] == '-' ? 2 : 1; i < argc; ++i)
      if (const int rc = Cli.Unreadable(argv[i])) return rc;
  InitializeScript();
  try {
    if (argc == 3 && std::strcmp(argv[1], "--tokens") == 0) return Tokens(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "--scan") == 0) return Scan(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "-e") == 0) return Evaluate(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--js") == 0) return Javascript(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--warnings") == 0) return Warnings(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--js-lines") == 0) return JavascriptLines(argv[2]);
    if (argc == 2 && argv[1][0] != '-') return RunProgram(argv[1]);
    return Cli.UsageError(argc < 2 ? "no program" : std::string("wrong arguments: ") + argv[1]);
  } catch (const Exception& e) {
    return Cli.Failed(e.what());
  }
}
