// The HTTP client following redirects: the input's first byte picks Get, GetBytes
// or Post; the rest, split at "\n--\n", are the answers to the connections one
// after another (the last one again once they run out), typically redirects with
// Location headers. Every connection goes to the loopback server whatever host
// and port a Location names, so the requests stay on this machine.
//
// Besides surviving, the client must keep its credentials to their origin: a
// request for any other host and port never carries them (a Location may name
// credentials of its own, which then go with it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/inetclient.h"
#include "loopbackserver.h"
#include "net/httpsession.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

// The value of a header in a request head, "" when absent.
std::string HeaderOf(const std::string& head, const std::string& name) {
  const std::string l = Lower(head), key = "\r\n" + name + ":";
  const size_t at = l.find(key);
  if (at == std::string::npos) return "";
  size_t from = at + key.size();
  while (from < head.size() && head[from] == ' ') ++from;
  return head.substr(from, head.find("\r\n", from) - from);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> answers;
  for (size_t from = 0;;) {
    const size_t at = rest.find("\n--\n", from);
    answers.push_back(rest.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 4;
  }
  TLoopbackServer& server = TLoopbackServer::Get();
  SetNetTestLoopbackPort(server.Port());
  const std::string origin = "127.0.0.1:" + std::to_string(server.Port());
  server.SetAnswers(answers);
  THtInetClient c;
  c.TimeOut = 1000;
  c.User = u"keeper";
  c.Password = u"x7!Qz";
  try {
    switch (data[0] % 3) {
      case 0: c.Get(UTF8ToString("http://" + origin + "/r")); break;
      case 1: c.GetBytes(UTF8ToString("http://" + origin + "/r")); break;
      default: c.Post(UTF8ToString("http://" + origin + "/r"), "a=1", u""); break;
    }
  } catch (const EOSError&) {
  } catch (const EHtInetException&) {
  }
  for (const std::string& head : server.Requests())
    // "keeper:x7!Qz" in Base64.
    if (HeaderOf(head, "authorization") == "Basic a2VlcGVyOng3IVF6" && Lower(HeaderOf(head, "host")) != origin) std::abort();
  return 0;
}
