// The HTTP client reading arbitrary responses: the loopback server answers every
// connection with the input's bytes (after the first, which picks Get, GetBytes or
// Post) and closes. Inputs naming a Location header are skipped, so a redirect can
// never lead the client away from the loopback address (redirects have a target
// of their own).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/inetclient.h"
#include "loopbackserver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string answer(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string lower = answer;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
  if (lower.find("location") != std::string::npos) return 0;
  TLoopbackServer& server = TLoopbackServer::Get();
  const String url = UTF8ToString("http://127.0.0.1:" + std::to_string(server.Port()) + "/r");
  server.SetAnswers({answer});
  THtInetClient c;
  c.TimeOut = 1000;
  try {
    switch (data[0] % 3) {
      case 0: c.Get(url); break;
      case 1: c.GetBytes(url); break;
      default: c.Post(url, "a=1", u""); break;
    }
  } catch (const EOSError&) {
  } catch (const EHtInetException&) {
  }
  return 0;
}
