// HTTP and HTTPS over libcurl with OpenSSL: the stand-in of the platform's HTTP
// stack. A session holds one libcurl handle for all its requests, so a kept-alive
// connection serves the next request to the same scheme, host and port; it keeps
// at most one connection open.
//
// Policy of every request: only http and https, for the request and for each
// redirect; server certificates verified against the system's store (the
// ca-certificates bundle) with the host name, TLS 1.2 or later; redirects
// followed up to kHttpMaxRedirects, never from https to http, and credentials
// never carried to another origin; the body held to the caller's limit.
//
// Failures raise EOSError whose ErrorCode is libcurl's CURLcode and whose message
// is "System Error.  Code: <n>.\r\n" with libcurl's text for that code and the
// detail it reported (the certificate problem, say). A server that demands a
// client certificate raises ENetCertificateRequired (none is offered: Linux has no
// per-user certificate store).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rtl/sysutils.h"

VM_EXCEPTION(ENetCertificateRequired, EOSError)

inline constexpr int kHttpMaxRedirects = 10;

struct THttpRequest {
  std::string Method = "GET";  // GET, POST or DELETE
  std::string URL;             // UTF-8
  // Sent after Host, exactly in this order; libcurl adds none of its own. An
  // "Authorization" header is dropped when a redirect leaves the origin.
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  // Milliseconds. Set: 5000 ms to resolve and connect, and the transfer fails
  // after TimeOut ms without progress while sending or receiving (checked at
  // least once a second). 0: 60 s to connect, 30 s without progress.
  Integer TimeOut = 0;
  size_t MaxBody = size_t(256) << 20;
};

struct THttpResponse {
  Cardinal StatusCode = 0;
  std::string ContentType;   // the Content-Type header, "" when absent
  TBytes Body;               // empty when BodyTooLarge
  bool BodyTooLarge = false;  // the body passed MaxBody (and was dropped)
  std::string URL;           // the URL that answered, after redirects
};

class THttpSession {
 public:
  THttpSession();
  ~THttpSession();
  THttpSession(const THttpSession&) = delete;
  THttpSession& operator=(const THttpSession&) = delete;

  // Sends the request and reads the response into AResponse.
  void Send(const THttpRequest& ARequest, THttpResponse& AResponse);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// True for "http://..." and "https://..." (any case).
bool IsHttpURL(std::string_view AURL);

// Tests only: trust the certificates in this PEM file instead of the system's
// store (empty: the system's store again). Process-wide.
void SetNetTestCAFile(const std::string& APath);

// Tests and fuzzing only: every connection goes to this port on 127.0.0.1, without
// a proxy, whatever host and port the URL or a redirect names (the request still
// names them); 0: connections go where the URL says again. Process-wide.
void SetNetTestLoopbackPort(int APort);
