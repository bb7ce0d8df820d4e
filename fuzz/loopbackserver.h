// A server stand-in on 127.0.0.1 for the HTTP client's fuzz targets: a thread
// answers each connection with the next of the answers set for the current input
// (the last one again once they run out) and closes it, keeping each request's
// head.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TLoopbackServer {
 public:
  // The one server, started on first use.
  static TLoopbackServer& Get() {
    static TLoopbackServer* server = new TLoopbackServer;
    return *server;
  }

  int Port() const { return FPort; }

  // Answers for the connections to come; forgets the requests seen so far.
  void SetAnswers(std::vector<std::string> AAnswers) {
    std::lock_guard<std::mutex> g(FLock);
    FAnswers = std::move(AAnswers);
    FNext = 0;
    FRequests.clear();
  }

  // The heads of the requests since SetAnswers, as they came.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> g(FLock);
    return FRequests;
  }

 private:
  std::mutex FLock;
  std::vector<std::string> FAnswers, FRequests;
  size_t FNext = 0;
  int FPort = 0;

  TLoopbackServer() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(s, 16) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      std::abort();
    FPort = int(ntohs(a.sin_port));
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
    std::thread([this, s] { Serve(s); }).detach();
  }

  // Reads until the blank line that ends the request's head, or for a while.
  static std::string ReadRequest(int fd) {
    std::string got;
    char buf[4096];
    // (A TLS handshake, which begins with byte 22, has no such line.)
    while (got.find("\r\n\r\n") == std::string::npos && got.size() < (1 << 20) && (got.empty() || got[0] != 22)) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got.substr(0, got.find("\r\n\r\n"));
  }

  void Serve(int listener) {
    for (;;) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      std::string request = ReadRequest(fd);
      std::string answer;
      {
        std::lock_guard<std::mutex> g(FLock);
        FRequests.push_back(std::move(request));
        if (!FAnswers.empty()) answer = FAnswers[std::min(FNext++, FAnswers.size() - 1)];
      }
      for (size_t at = 0; at < answer.size();) {
        const ssize_t n = send(fd, answer.data() + at, answer.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += size_t(n);
      }
      shutdown(fd, SHUT_WR);
      // Drains what the client still sends (a request body), so closing sends no
      // reset; on a thread of its own, since a client that keeps the connection
      // open would hold up the next one (a redirect's) until the drain gives up.
      std::thread([fd] {
        char buf[4096];
        for (;;) {
          pollfd p{fd, POLLIN, 0};
          if (poll(&p, 1, 200) <= 0 || read(fd, buf, sizeof buf) <= 0) break;
        }
        close(fd);
      }).detach();
    }
  }
};
