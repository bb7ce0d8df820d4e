// The HTTP client against servers on 127.0.0.1: the headers it sends, the
// connections it keeps, how it reads statuses and charsets, and its limits.
#include "core/inetclient.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/digests.h"
#include "localservers.h"
#include "net/httpsession.h"
#include "rtl/codepages.h"

namespace {

using namespace localservers;

std::string U(const String& s) { return StringToUTF8(s); }

class InetClient : public ::testing::Test {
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
  static String Url(const std::string& path, const std::string& host = "127.0.0.1") {
    return UTF8ToString("http://" + host + ":" + std::to_string(http_->port()) + path);
  }
  static std::string Seen() {
    THtInetClient c;
    return U(c.Get(Url("/seen")));
  }
  // The header lines of an /echo answer (after its connection and request lines).
  static std::string Headers(const String& echo) {
    const std::string s = U(echo);
    const size_t from = s.find('\n', s.find('\n') + 1) + 1;
    return s.substr(from, s.find("\r\n\r\n") + 2 - from);
  }
  static std::string Connection(const String& echo) {
    const std::string s = U(echo);
    return s.substr(0, s.find('\n'));
  }

  static std::unique_ptr<TTempDir> dir_;
  static std::unique_ptr<TServer> http_;
};
std::unique_ptr<TTempDir> InetClient::dir_;
std::unique_ptr<TServer> InetClient::http_;

TEST_F(InetClient, SendsExactlyItsHeadersInOrder) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(http_->port()) + "\r\n";
  const std::string tail = "User-Agent: Mozilla/5.0\r\nConnection: keep-alive\r\n";
  THtInetClient c;
  EXPECT_EQ(Headers(c.Get(Url("/echo"))), host + tail);

  c.User = u"\u00fcser";
  c.Password = u"p\u00e4ss:w\u00f6rd with a long tail to pass seventy-six characters of base64";
  c.Referer = u"http://example.test/from";
  // Base64 of the UTF-8, longer than one 76-character line, on one line.
  const std::string auth =
      "Authorization: Basic w7xzZXI6cMOkc3M6d8O2cmQgd2l0aCBhIGxvbmcgdGFpbCB0byBwYXNzIHNldmVudHktc2l4IGNoYXJhY3Rl"
      "cnMgb2YgYmFzZTY0\r\n";
  const String posted = c.Post(Url("/echo"), "a=1&b=\xc3\xa9", u"");
  EXPECT_EQ(Headers(posted), host + auth + "Referer: http://example.test/from\r\n" +
                                 "Content-Type: text/html; charset=utf-8\r\nContent-Length: 8\r\n" + tail);
  EXPECT_EQ(U(posted).substr(U(posted).find("\r\n\r\n") + 4), "a=1&b=\xc3\xa9");
  EXPECT_EQ(c.ContentType, u"text/html; charset=utf-8");

  // The content type stays for later requests; no password, no Authorization.
  c.Password.clear();
  c.Referer.clear();
  EXPECT_EQ(Headers(c.Get(Url("/echo"))), host + "Content-Type: text/html; charset=utf-8\r\n" + tail);

  // An empty body has no Content-Length.
  EXPECT_EQ(Headers(c.Post(Url("/echo"), "", u"x/y")), host + "Content-Type: x/y\r\n" + tail);

  // A large body goes without "Expect: 100-continue".
  const RawByteString big(2 << 20, 'x');
  const String answer = c.Delete(Url("/echo"), big, u"application/octet-stream");
  EXPECT_EQ(Headers(answer), host + "Content-Type: application/octet-stream\r\nContent-Length: 2097152\r\n" + tail);
  EXPECT_NE(U(answer).find("\nDELETE /echo HTTP/1.1\n"), std::string::npos);
}

TEST_F(InetClient, LineBreaksInHeaderValuesAreRefused) {
  const struct {
    String referer, contentType;
  } cases[] = {{u"http://x/\r\nX-Injected: 1", u""}, {u"", u"text/plain\nX-Injected: 1"}, {u"a\rb", u""}};
  for (const auto& k : cases) {
    THtInetClient c;
    c.Referer = k.referer;
    c.ContentType = k.contentType;
    EXPECT_THROW(c.Get(Url("/injected")), EHtInetException) << U(k.referer) << U(k.contentType);
  }
  EXPECT_EQ(Seen().find("/injected"), std::string::npos);
}

TEST_F(InetClient, KeepsOneConnectionPerSchemeAndHost) {
  THtInetClient c;
  const std::string first = Connection(c.Get(Url("/echo/a")));
  EXPECT_EQ(Connection(c.Get(Url("/echo/a"))), first);
  EXPECT_EQ(Connection(c.Get(Url("/echo/b"))), first);
  EXPECT_EQ(Connection(c.Get(Url("/echo/b?x=1"))), first);
  const std::string other = Connection(c.Get(Url("/echo/a", "localhost")));
  EXPECT_NE(other, first);
  THtInetClient d;
  EXPECT_NE(Connection(d.Get(Url("/echo/a"))), first);
}

TEST_F(InetClient, StatusesOfTextAndByteRequests) {
  THtInetClient c;
  EXPECT_EQ(c.Get(Url("/status/404")), u"status 404");
  EXPECT_EQ(c.ResponseCode, 404u);
  EXPECT_EQ(c.Get(Url("/status/500")), u"status 500");
  try {
    c.Get(Url("/status/401"));
    ADD_FAILURE() << "401 did not raise";
  } catch (const EHtInetException& e) {
    EXPECT_EQ(e.Message(), u"401: status 401");
  }
  EXPECT_EQ(c.ResponseCode, 401u);
  EXPECT_TRUE(c.GetBytes(Url("/status/404")).empty());
  EXPECT_TRUE(c.GetBytes(Url("/status/500")).empty());
  EXPECT_TRUE(c.GetBytes(Url("/status/401")).empty());
  EXPECT_EQ(c.GetBytes(Url("/bytes?n=3")), (TBytes{0, 1, 2}));
  EXPECT_EQ(c.GetBytes(Url("/redirect?code=302&to=/bytes%3Fn=2")), (TBytes{0, 1}));

  // A URL longer than 4096 characters asks nothing.
  const String base = Url("/long?");
  const String url = base + String(4097 - base.size(), u'x');
  EXPECT_TRUE(c.GetBytes(url).empty());
  EXPECT_EQ(Seen().find("/long"), std::string::npos);
  c.GetBytes(url.substr(0, 4096));
  EXPECT_NE(Seen().find("/long"), std::string::npos);
}

TEST_F(InetClient, CharsetOfTheResponse) {
  const String ansi = AnsiToString("caf\xc3\xa9");
  const struct {
    const char* contentType;  // percent-encoded for the query
    String text;
    String responseType;
  } cases[] = {
      {"text/html%3B%20Charset%3DUTF-8", u"caf\u00e9", u"text/html; Charset=UTF-8"},
      {"text/plain%3Bcharset%3D%20utf-8%20%3B%20format%3Dflowed", u"caf\u00e9", u"text/plain;charset= utf-8 ; format=flowed"},
      {"text/html%3B%20charset%3D%22utf-8%22", ansi, u"text/html; charset=\"utf-8\""},
      {"text/html%3B%20charset%3Dwindows-1252", ansi, u"text/html; charset=windows-1252"},
      {"text/html", ansi, u"text/html"},
      {"", ansi, u""},
  };
  THtInetClient c;
  for (const auto& k : cases) {
    EXPECT_EQ(c.Get(Url(std::string("/ct?v=") + k.contentType)), k.text) << k.contentType;
    EXPECT_EQ(c.ResponseContentType, k.responseType) << k.contentType;
  }
  // A content type longer than 99 characters is not kept, but its charset counts.
  const std::string longType = "text/html%3B%20charset%3Dutf-8%3B%20x%3D" + std::string(80, 'y');
  EXPECT_EQ(c.Get(Url("/ct?v=" + longType)), u"caf\u00e9");
  EXPECT_EQ(c.ResponseContentType, u"");

  EXPECT_EQ(CharsetOfContentType(u"Text/HTML; CHARSET= KOI8-R ;x"), u"koi8-r");
  EXPECT_EQ(CharsetOfContentType(u"text/html"), u"");
}

TEST_F(InetClient, BodiesChunkedLargeAndTooLarge) {
  THtInetClient c;
  String want;
  for (int i = 0; i < 10; ++i) want += u"line " + IntToStr(i) + u"\n";
  EXPECT_EQ(c.Get(Url("/chunked")), want);

  // With a length, and in chunks without one (gathered past the first MB).
  for (const char* how : {"", "&chunked=1"}) {
    const size_t n = 50u << 20;
    const TBytes got = c.GetBytes(Url("/bytes?n=" + std::to_string(n) + how));
    TBytes expect(n);
    for (size_t i = 0; i < n; ++i) expect[i] = Byte(i % 251);
    EXPECT_EQ(got.size(), n) << how;
    EXPECT_TRUE(MD5Digest(got) == MD5Digest(expect)) << how;
  }

  // Past the limit: nothing from GetBytes, an error from a text request.
  const std::string over = "/bytes?n=" + std::to_string(kHtInetMaxBody + 1);
  EXPECT_TRUE(c.GetBytes(Url(over)).empty());
  EXPECT_THROW(c.Get(Url(over)), EHtInetException);
}

TEST_F(InetClient, CredentialsStayWithTheirOrigin) {
  THtInetClient c;
  c.User = u"u";
  c.Password = u"p";
  const String same = c.Get(Url("/redirect?code=302&to=/echo"));
  EXPECT_NE(Headers(same).find("Authorization: Basic dTpw\r\n"), std::string::npos);
  const String other = c.Get(Url("/redirect?code=302&to=" + U(Url("/echo", "localhost"))));
  EXPECT_NE(U(other).find("Host: localhost:"), std::string::npos);
  EXPECT_EQ(Headers(other).find("Authorization"), std::string::npos);
}

TEST_F(InetClient, FailuresRaise) {
  THtInetClient c;
  c.TimeOut = 1000;
  EXPECT_THROW(c.Get(u"file:///etc/passwd"), EOSError);
  EXPECT_THROW(c.GetBytes(u"ftp://127.0.0.1/x"), EOSError);
  EXPECT_THROW(c.Get(Url("/bad/stall")), EOSError);
  // Nothing listens there once the server is gone.
  auto stopped = StartHttpServer(dir_->path());
  const String url = UTF8ToString("http://127.0.0.1:" + std::to_string(stopped->port()) + "/echo");
  stopped.reset();
  try {
    c.Get(url);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 7u) << e.what();  // could not connect
  }
}

TEST_F(InetClient, ServerDemandingAClientCertificate) {
  TCertificates certs;
  SetNetTestCAFile(certs.ca());
  WriteAll(dir_->path() / "ok.txt", "HTTP/1.0 200 OK\r\n\r\nok");
  auto tls = StartTlsServer(certs, dir_->path(), "good", {"-Verify", "1", "-CAfile", certs.ca()});
  THtInetClient c;
  try {
    c.Get(UTF8ToString("https://127.0.0.1:" + std::to_string(tls->port()) + "/ok.txt"));
    ADD_FAILURE() << "no error";
  } catch (const EHtInetException& e) {
    EXPECT_EQ(e.Message(), u"No SSL certificates found");
  }
  SetNetTestCAFile("");
}

}  // namespace
