// docprobe subcommands about writing pages back:
//   save    writes the page to the output file (--encoding utf8, utf16, ascii or
//           ansi:<code page>; --local 1 saves it with its sheets and pictures in
//           a ".files" folder beside it); prints the file, its size and the
//           encoding the document had
//   forms   the form values, after --set name=value when given
#include "docprobe.h"

#include "core/filetext.h"
#include "rtl/fileutils.h"
#include "vcl/controls.h"

namespace {

int Save(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  const std::string out = O.Get("out");
  if (out.empty()) {
    fprintf(stderr, "docprobe save: no output file\n");
    return 2;
  }
  const String file = UTF8ToString(out);
  const std::string enc = O.Get("encoding", "utf8");
  const THtmlEncoding before = D.Encoding;
  if (O.Get("local") == "1") {
    // Pictures are files beside the page.
    const String dir = ExtractFilePath(D.CurrentFile);
    D.OnGetImage = [dir](THtDocument*, const String& Url, TElement*, TBytes& Data) {
      if (Url.find(u':') != String::npos) return false;
      const RawByteString b = ReadFileRaw(Url.starts_with(u"/") ? Url : dir + Url);
      Data.assign(b.begin(), b.end());
      return true;
    };
    const THtmlEncoding e = enc == "utf16" ? heUTF16 : enc.starts_with("ansi") ? heANSI : heUTF8;
    D.SavetoLocalFile(file, e);
  } else if (enc == "utf8") {
    D.SaveToFileUTF8(file);
  } else if (enc == "utf16") {
    D.SavetoFileUnicode(file);
  } else if (enc == "ascii") {
    D.SaveToFileANSIEncoded(file);
  } else if (enc.starts_with("ansi")) {
    const size_t colon = enc.find(':');
    D.SaveToFileANSI(file, colon == std::string::npos ? 0 : Cardinal(std::atoi(enc.c_str() + colon + 1)));
  } else {
    fprintf(stderr, "docprobe save: unknown encoding %s\n", enc.c_str());
    return 2;
  }
  static const char* const kNames[] = {"default", "utf8", "utf16", "ansi"};
  Out += "\"file\": ";
  JsonString(Out, out);
  Out += ", \"bytes\": " + std::to_string(ReadFileRaw(file).size());
  Out += ", \"loaded_encoding\": \"" + std::string(kNames[before & 3]) + "\"";
  Out += ", \"codepage\": " + std::to_string(D.Codepage);
  return 0;
}

int Forms(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  // Selects and text areas keep their values in their editors: a host control
  // (no display needed) gives them one.
  TWinControl host(nullptr);
  host.SetBounds(0, 0, O.Width, O.Height);
  struct TDetachHost {
    THtDocument& Doc;
    ~TDetachHost() { Doc.Control = nullptr; }
  } detach{D};
  D.Control = &host;
  D.CalcSize(O.Width, O.Height);
  if (const std::string set = O.Get("set"); !set.empty()) {
    TStringList l;
    l.Add(UTF8ToString(set));
    D.SetFormValues(&l);
  }
  TStringList* v = D.FormValues();
  Out += "\"values\": [";
  for (Integer i = 0; i < v->Count(); ++i) {
    Out += i ? ", [" : "[";
    JsonString(Out, v->Names(i));
    Out += ", ";
    JsonString(Out, v->ValueFromIndex(i));
    Out += "]";
  }
  Out += "], \"valid\": ";
  Out += D.FormValid() ? "true" : "false";
  return 0;
}

VM_PROBE_COMMAND("save", "[--encoding utf8|utf16|ascii|ansi:CP] [--local 1] page out: writes the page", Save);
VM_PROBE_COMMAND("forms", "[--set name=value]: the form values (after setting one)", Forms);

}  // namespace
