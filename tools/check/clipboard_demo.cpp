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

int main(int argc, char** argv) {
  Application()->Initialize();
  if (!Application()->HasDisplay() || argc < 2) return 2;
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
