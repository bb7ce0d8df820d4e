// The HTTP stand-in against servers on 127.0.0.1: which URLs it fetches, how it
// follows redirects, how it verifies certificates and how it survives malformed
// responses.
#include "net/httpsession.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>

#include "localservers.h"

namespace {

using namespace localservers;

class HttpSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
    dir_ = std::make_unique<TTempDir>();
    http_ = StartHttpServer(dir_->path());
  }
  static void TearDownTestSuite() {
    http_.reset();
    dir_.reset();
  }
  static std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(http_->port()) + path; }
  static std::string Body(const THttpResponse& r) { return std::string(r.Body.begin(), r.Body.end()); }
  // The paths the plain server has served so far.
  static std::string Seen() {
    THttpSession s;
    THttpRequest q;
    q.URL = Url("/seen");
    THttpResponse r;
    s.Send(q, r);
    return Body(r);
  }

  static std::unique_ptr<TTempDir> dir_;
  static std::unique_ptr<TServer> http_;
};
std::unique_ptr<TTempDir> HttpSession::dir_;
std::unique_ptr<TServer> HttpSession::http_;

// The error a request raises: its code, and its message in UTF-8.
struct TFailure {
  Cardinal code = 0;
  std::string message;
  bool raised = false;
};

TFailure Failure(THttpSession& s, const THttpRequest& q, THttpResponse& r) {
  TFailure f;
  try {
    s.Send(q, r);
  } catch (const EOSError& e) {
    f.raised = true;
    f.code = e.ErrorCode;
    f.message = e.what();
  }
  return f;
}

TEST_F(HttpSession, OnlyHttpAndHttpsUrlsAreFetched) {
  const struct {
    std::string url;
    Cardinal code;
  } cases[] = {
      {"file:///etc/passwd", CURLE_UNSUPPORTED_PROTOCOL},
      {"ftp://127.0.0.1/", CURLE_UNSUPPORTED_PROTOCOL},
      {"dict://127.0.0.1/", CURLE_UNSUPPORTED_PROTOCOL},
      {"gopher://127.0.0.1/", CURLE_UNSUPPORTED_PROTOCOL},
      {"/etc/passwd", CURLE_UNSUPPORTED_PROTOCOL},
      {Url("/echo\r\nX-Injected: 1"), CURLE_URL_MALFORMAT},
  };
  THttpSession s;
  for (const auto& c : cases) {
    THttpRequest q;
    q.URL = c.url;
    THttpResponse r;
    const TFailure f = Failure(s, q, r);
    EXPECT_TRUE(f.raised) << c.url;
    EXPECT_EQ(f.code, c.code) << c.url;
    EXPECT_NE(f.message.find("System Error.  Code: "), std::string::npos) << f.message;
  }
  EXPECT_EQ(Seen(), "");
  // Upper-case schemes are schemes all the same.
  THttpRequest q;
  q.URL = "HTTP://127.0.0.1:" + std::to_string(http_->port()) + "/status/200";
  THttpResponse r;
  s.Send(q, r);
  EXPECT_EQ(r.StatusCode, 200u);
}

TEST_F(HttpSession, RedirectsAreFollowedWithinLimits) {
  auto to = [](const std::string& u) { return "/redirect?code=302&to=" + u; };
  const std::string chain = Url(to(Url("/redirect?code=301%26to=/status/200")));
  THttpSession s;
  {
    THttpRequest q;
    q.URL = chain;
    THttpResponse r;
    s.Send(q, r);
    EXPECT_EQ(r.StatusCode, 200u);
    EXPECT_EQ(Body(r), "status 200");
    EXPECT_EQ(r.URL, Url("/status/200"));
  }
  const struct {
    std::string url;
    Cardinal code;
  } refused[] = {
      {Url("/loop"), CURLE_TOO_MANY_REDIRECTS},
      {Url(to("file:///etc/passwd")), CURLE_UNSUPPORTED_PROTOCOL},
      {Url(to("ftp://127.0.0.1/x")), CURLE_UNSUPPORTED_PROTOCOL},
  };
  for (const auto& c : refused) {
    THttpRequest q;
    q.URL = c.url;
    THttpResponse r;
    const TFailure f = Failure(s, q, r);
    EXPECT_TRUE(f.raised) << c.url;
    EXPECT_EQ(f.code, c.code) << c.url << " " << f.message;
  }
}

// The fuzz targets' switch: every connection goes to the loopback port, a
// redirect's too, while the requests still name their own hosts.
TEST_F(HttpSession, LoopbackPortTakesEveryConnection) {
  SetNetTestLoopbackPort(http_->port());
  THttpSession s;
  THttpRequest q;
  q.URL = "http://elsewhere.invalid:81/redirect?code=302&to=http://other.invalid/echo";
  THttpResponse r;
  const TFailure f = Failure(s, q, r);
  SetNetTestLoopbackPort(0);
  ASSERT_FALSE(f.raised) << f.message;
  EXPECT_EQ(r.StatusCode, 200u);
  EXPECT_EQ(r.URL, "http://other.invalid/echo");
  EXPECT_NE(Body(r).find("Host: other.invalid\r\n"), std::string::npos) << Body(r);
}

// A POST that is redirected with 303 (or 301, 302) goes on as a GET without body;
// 307 and 308 keep the method and the body.
TEST_F(HttpSession, RedirectedPostKeepsOrDropsItsBody) {
  const struct {
    int code;
    const char* line;
    const char* body;
  } cases[] = {{303, "GET /echo HTTP/1.1", ""}, {302, "GET /echo HTTP/1.1", ""}, {307, "POST /echo HTTP/1.1", "a=1"}};
  THttpSession s;
  for (const auto& c : cases) {
    THttpRequest q;
    q.Method = "POST";
    q.URL = Url("/redirect?code=" + std::to_string(c.code) + "&to=/echo");
    q.Body = "a=1";
    q.Headers = {{"Content-Type", "x/y"}, {"Content-Length", "3"}};
    THttpResponse r;
    s.Send(q, r);
    const std::string b = Body(r);
    EXPECT_NE(b.find(std::string("\n") + c.line + "\n"), std::string::npos) << c.code << b;
    EXPECT_EQ(b.substr(b.find("\r\n\r\n") + 4), c.body) << c.code;
  }
}

TEST_F(HttpSession, BodiesAreHeldToTheLimit) {
  const struct {
    std::string path;
    size_t max;
    bool tooLarge;
  } cases[] = {
      {"/bytes?n=5000", 4999, true}, {"/bytes?n=5000", 5000, false}, {"/chunked", 20, true}, {"/chunked", 70, false},
      {"/bytes?n=3000000&chunked=1", 2999999, true}, {"/bytes?n=3000000&chunked=1", 3000000, false},
  };
  THttpSession s;
  for (const auto& c : cases) {
    THttpRequest q;
    q.URL = Url(c.path);
    q.MaxBody = c.max;
    THttpResponse r;
    s.Send(q, r);
    EXPECT_EQ(r.BodyTooLarge, c.tooLarge) << c.path << " " << c.max;
    EXPECT_EQ(r.Body.empty(), c.tooLarge) << c.path << " " << c.max;
  }
}

// Malformed responses end in an error or a body bounded by what was announced;
// none hangs or crashes.
TEST_F(HttpSession, MalformedResponsesFailCleanly) {
  const struct {
    const char* path;
    bool raises;
    const char* body;  // or a part of the error message
  } cases[] = {
      {"/bad/status", true, ""},   {"/bad/short", true, ""}, {"/bad/long", false, "01234"},
      {"/bad/chunking", true, ""}, {"/bad/headers", true, ""}, {"/bad/stall", true, "no data moved"},
  };
  for (const auto& c : cases) {
    THttpSession s;
    THttpRequest q;
    q.URL = Url(c.path);
    q.TimeOut = 1000;
    THttpResponse r;
    const auto start = std::chrono::steady_clock::now();
    const TFailure f = Failure(s, q, r);
    EXPECT_EQ(f.raised, c.raises) << c.path << " " << f.message;
    if (c.raises) {
      EXPECT_NE(f.message.find(c.body), std::string::npos) << c.path << " " << f.message;
    } else {
      EXPECT_EQ(Body(r), c.body) << c.path;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.path;
  }
}

// ---- TLS ---------------------------------------------------------------------------

class HttpsSession : public HttpSession {
 protected:
  static void SetUpTestSuite() {
    HttpSession::SetUpTestSuite();
    certs_ = std::make_unique<TCertificates>();
    SetNetTestCAFile(certs_->ca());
    WriteAll(dir_->path() / "ok.txt", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nsecret page");
  }
  static void TearDownTestSuite() {
    SetNetTestCAFile("");
    certs_.reset();
    HttpSession::TearDownTestSuite();
  }
  static std::unique_ptr<TCertificates> certs_;
};
std::unique_ptr<TCertificates> HttpsSession::certs_;

TEST_F(HttpsSession, ChainOfTheTrustedAuthoritySucceeds) {
  auto tls = StartTlsServer(*certs_, dir_->path(), "good");
  for (const char* host : {"127.0.0.1", "localhost"}) {
    THttpSession s;
    THttpRequest q;
    q.URL = std::string("https://") + host + ":" + std::to_string(tls->port()) + "/ok.txt";
    THttpResponse r;
    s.Send(q, r);
    EXPECT_EQ(r.StatusCode, 200u) << host;
    EXPECT_EQ(Body(r), "secret page") << host;
  }
}

// Each failure raises, names its problem, and is never tried again as plain http.
TEST_F(HttpsSession, CertificateAndProtocolProblemsRaise) {
  const struct {
    const char* what;
    const char* cert;
    std::vector<std::string> options;
    Cardinal code;
    const char* says;
  } cases[] = {
      {"untrusted self-signed", "self", {}, CURLE_PEER_FAILED_VERIFICATION, "self-signed certificate"},
      {"wrong host name", "wronghost", {}, CURLE_PEER_FAILED_VERIFICATION, "host name '127.0.0.1'"},
      {"expired", "expired", {}, CURLE_PEER_FAILED_VERIFICATION, "certificate has expired"},
      {"TLS 1.1 only", "good", {"-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0"}, CURLE_SSL_CONNECT_ERROR, "protocol version"},
  };
  for (const auto& c : cases) {
    auto tls = StartTlsServer(*certs_, dir_->path(), c.cert, c.options);
    THttpSession s;
    THttpRequest q;
    q.URL = "https://127.0.0.1:" + std::to_string(tls->port()) + "/ok.txt";
    THttpResponse r;
    const TFailure f = Failure(s, q, r);
    EXPECT_TRUE(f.raised) << c.what;
    EXPECT_EQ(f.code, c.code) << c.what << ": " << f.message;
    EXPECT_NE(f.message.find(c.says), std::string::npos) << c.what << ": " << f.message;
  }
}

TEST_F(HttpsSession, ServerDemandingAClientCertificate) {
  auto tls = StartTlsServer(*certs_, dir_->path(), "good", {"-Verify", "1", "-CAfile", certs_->ca()});
  THttpSession s;
  THttpRequest q;
  q.URL = "https://127.0.0.1:" + std::to_string(tls->port()) + "/ok.txt";
  THttpResponse r;
  EXPECT_THROW(s.Send(q, r), ENetCertificateRequired);
}

// No downgrade: an https page redirecting to http is refused before the plain
// server is asked, and https spoken to a plain server is not retried as http.
TEST_F(HttpsSession, NeverFallsBackToPlainHttp) {
  WriteAll(dir_->path() / "down.txt", "HTTP/1.0 302 Found\r\nLocation: " + Url("/after-downgrade") +
                                          "\r\nContent-Length: 0\r\n\r\n");
  auto tls = StartTlsServer(*certs_, dir_->path(), "good");
  THttpSession s;
  THttpRequest q;
  q.URL = "https://127.0.0.1:" + std::to_string(tls->port()) + "/down.txt";
  THttpResponse r;
  TFailure f = Failure(s, q, r);
  EXPECT_TRUE(f.raised);
  EXPECT_EQ(f.code, Cardinal(CURLE_UNSUPPORTED_PROTOCOL)) << f.message;

  q.URL = "https://127.0.0.1:" + std::to_string(http_->port()) + "/plain-retry";
  q.Method = "POST";
  q.Body = "secret=1";
  q.Headers = {{"Authorization", "Basic dTpw"}};
  f = Failure(s, q, r);
  EXPECT_TRUE(f.raised);
  EXPECT_EQ(Seen(), "");
}

}  // namespace
