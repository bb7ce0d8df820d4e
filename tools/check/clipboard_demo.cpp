// The clipboard on a real display for tools/check/clipboard_xvfb.sh.
//   clipboard_demo set   offers a fragment and its text, then waits to be read
//   clipboard_demo add   adds a PNG picture to what another program put there
//   clipboard_demo get   prints what another program put there
// "set" and "add" keep serving until killed or 20 seconds have passed, then hand
// their offer to a clipboard manager.
#include <cstdio>
#include <cstring>

#include "backends/clipboard.h"
#include "draw/image.h"
#include "rtl/streams.h"
#include "rtl/timing.h"
#include "rtl/unicode.h"
#include "vcl/clipbrd.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "tools/probecli.h"

namespace {
class TPngImage : public THtImage {
 public:
  explicit TPngImage(const TBytes& B) : FStream(B) {
    LoadFromBytes(B);
    SetLoaded(true);
  }
  TStream* GetStream() const override { return const_cast<TBytesStream*>(&FStream); }

 private:
  TBytesStream FStream;
};

void Serve() {
  std::printf("ready\n");
  std::fflush(stdout);
  TTimer T;
  T.SetInterval(20000);
  T.SetOnTimer([](TObject*) { Application()->Terminate(); });
  while (!Application()->Terminated()) Application()->HandleMessage();
  StoreClipboard();
}
}  // namespace

const TProbeCli Cli{"clipboard_demo",
                    "usage: clipboard_demo set|add|get\n"
                    "The clipboard on a display: set offers a fragment and its text, add adds a PNG picture,\n"
                    "get prints what is there.\n"
                    "  --help   this text\n"
                    "Exit status: 0 done, 1 no display or an unreadable file, 2 a usage error.\n"};

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc != 2 || (strcmp(argv[1], "set") && strcmp(argv[1], "add") && strcmp(argv[1], "get")))
    return Cli.UsageError(argc < 2 ? "no mode" : "wants set, add or get");
  Application()->Initialize();
  if (!Application()->HasDisplay()) return Cli.NoDisplay();
  const std::string Mode = argv[1];
  if (Mode == "set") {
    THtClipboard::SetHTML(u"<p>H\u00e9</p>", u"one\r\ntwo", u"a b.htm");
    Serve();
  } else if (Mode == "add") {
    TPngImage Png(TBytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2});
    THtClipboard::SetImage(&Png);
    Serve();
  } else if (Mode == "get") {
    std::printf("html %d [%s]\ntext %d [%s]\nimage %d\n", THtClipboard::HasHTML(),
                StringToUTF8(THtClipboard::GetHTML()).c_str(), THtClipboard::HasText(),
                StringToUTF8(THtClipboard::GetText()).c_str(), THtClipboard::HasImage());
  }
  return 0;
}
