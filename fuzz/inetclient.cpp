// The HTTP client reading arbitrary responses: a server thread on 127.0.0.1
// answers every connection with the input's bytes (after the first, which picks
// Get, GetBytes or Post) and closes. Inputs naming a Location header are skipped,
// so a redirect can never lead the client away from the loopback address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "core/inetclient.h"

namespace {

std::mutex gLock;
std::string gAnswer;

// Reads until the blank line that ends the request's headers, or for a while.
void ReadRequest(int fd) {
  std::string got;
  char buf[4096];
  while (got.find("\r\n\r\n") == std::string::npos && got.size() < (1 << 20)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    got.append(buf, size_t(n));
  }
}

void Serve(int listener) {
  for (;;) {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    ReadRequest(fd);
    std::string answer;
    {
      std::lock_guard<std::mutex> g(gLock);
      answer = gAnswer;
    }
    for (size_t at = 0; at < answer.size();) {
      const ssize_t n = send(fd, answer.data() + at, answer.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += size_t(n);
    }
    shutdown(fd, SHUT_WR);
    // Drains what the client still sends (a request body), so closing sends no reset.
    char buf[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0 || read(fd, buf, sizeof buf) <= 0) break;
    }
    close(fd);
  }
}

int Port() {
  static const int port = [] {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(s, 16) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      std::abort();
    std::thread(Serve, s).detach();
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
    return int(ntohs(a.sin_port));
  }();
  return port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string answer(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string lower = answer;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
  if (lower.find("location") != std::string::npos) return 0;
  const String url = UTF8ToString("http://127.0.0.1:" + std::to_string(Port()) + "/r");
  {
    std::lock_guard<std::mutex> g(gLock);
    gAnswer = answer;
  }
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
