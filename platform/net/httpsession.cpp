#include "net/httpsession.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

VM_IMPLEMENT_CLASS(ENetCertificateRequired)

namespace {

std::mutex gCAFileLock;
std::string gCAFile;  // tests only
std::atomic<int> gLoopbackPort{0};  // tests only

int gCtxIndex = -1;  // our slot in an SSL_CTX: the transfer that made it

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    gCtxIndex = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  });
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return r;
}

template <class E = EOSError>
[[noreturn]] void Raise(int code, const std::string& detail) {
  std::string text = curl_easy_strerror(CURLcode(code));
  std::string d = detail;
  while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
  if (!d.empty() && d != text) text += ": " + d;
  E e(Format(u"System Error.  Code: %d.\r\n%s", {code, UTF8ToString(text)}));
  e.ErrorCode = Cardinal(code);
  throw e;
}

// Scheme, host and port of a URL, lower-cased; false when it is not one.
struct TOrigin {
  std::string Scheme, Host, Port;
  bool operator==(const TOrigin&) const = default;
};

bool OriginOf(const std::string& url, TOrigin& o) {
  CURLU* u = curl_url();
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  auto part = [&](CURLUPart p, std::string& out, unsigned flags) {
    char* s = nullptr;
    if (ok && curl_url_get(u, p, &s, flags) == CURLUE_OK && s) {
      out = Lower(s);
    } else {
      ok = false;
    }
    curl_free(s);
  };
  part(CURLUPART_SCHEME, o.Scheme, 0);
  part(CURLUPART_HOST, o.Host, 0);
  part(CURLUPART_PORT, o.Port, CURLU_DEFAULT_PORT);
  curl_url_cleanup(u);
  return ok;
}

}  // namespace

bool IsHttpURL(std::string_view AURL) {
  const std::string head = Lower(AURL.substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://");
}

void SetNetTestCAFile(const std::string& APath) {
  std::lock_guard<std::mutex> g(gCAFileLock);
  gCAFile = APath;
}

void SetNetTestLoopbackPort(int APort) { gLoopbackPort = APort; }

struct THttpSession::TImpl {
  CURL* Curl = nullptr;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};
  // State of the transfer under way.
  THttpResponse* Response = nullptr;
  size_t MaxBody = 0;
  bool Sized = false;
  bool CertificateRequested = false;
  // Without progress for StallLimit once the request is under way, the transfer
  // is given up (libcurl's own low-speed check averages over seconds).
  std::chrono::milliseconds StallLimit{0};
  curl_off_t LastDown = -1, LastUp = -1;
  std::chrono::steady_clock::time_point LastProgress;
  bool Stalled = false;

  static int Progress(void* ud, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* t = static_cast<TImpl*>(ud);
    const auto now = std::chrono::steady_clock::now();
    curl_off_t started = 0;
    curl_easy_getinfo(t->Curl, CURLINFO_PRETRANSFER_TIME_T, &started);
    if (started == 0 || down != t->LastDown || up != t->LastUp) {
      // Still connecting (the connect time-out rules), or data moved.
      t->LastDown = down;
      t->LastUp = up;
      t->LastProgress = now;
      return 0;
    }
    if (now - t->LastProgress < t->StallLimit) return 0;
    t->Stalled = true;
    return 1;  // aborts the transfer
  }

  // A body of unknown length past its first block goes into blocks of pages of
  // their own, joined once its total is known: growing one array would hold the
  // old and the new copy at once (twice the body), while each block is given back
  // to the system as soon as it has been copied.
  struct TBlock {
    uint8_t* Data;
    size_t Used;
  };
  static constexpr size_t kBlockSize = size_t(1) << 20;
  std::vector<TBlock> Blocks;
  size_t BlockBytes = 0;
  bool OutOfMemory = false;

  void DropBlocks() {
    for (const TBlock& b : Blocks) munmap(b.Data, kBlockSize);
    Blocks.clear();
    BlockBytes = 0;
  }

  bool AppendToBlocks(const uint8_t* p, size_t len) {
    while (len > 0) {
      if (Blocks.empty() || Blocks.back().Used == kBlockSize) {
        void* m = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return false;
        Blocks.push_back({static_cast<uint8_t*>(m), 0});
      }
      TBlock& b = Blocks.back();
      const size_t n = std::min(len, kBlockSize - b.Used);
      std::memcpy(b.Data + b.Used, p, n);
      b.Used += n;
      BlockBytes += n;
      p += n;
      len -= n;
    }
    return true;
  }

  // The blocks behind the body, in one growth to the exact total.
  void JoinBlocks(TBytes& body) {
    if (Blocks.empty()) return;
    body.reserve(body.size() + BlockBytes);
    for (const TBlock& b : Blocks) {
      body.insert(body.end(), b.Data, b.Data + b.Used);
      munmap(b.Data, kBlockSize);
    }
    Blocks.clear();
    BlockBytes = 0;
  }

  static size_t Write(char* p, size_t size, size_t n, void* ud) {
    auto* t = static_cast<TImpl*>(ud);
    const size_t len = size * n;
    TBytes& body = t->Response->Body;
    if (!t->Sized) {
      // The whole body at once when its length is known: no growth, no copies.
      t->Sized = true;
      curl_off_t cl = -1;
      if (curl_easy_getinfo(t->Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl) == CURLE_OK && cl > 0) {
        if (curl_off_t(t->MaxBody) < cl) {
          t->Response->BodyTooLarge = true;
          return 0;
        }
        body.reserve(size_t(cl));
      }
    }
    const size_t have = body.size() + t->BlockBytes;
    if (len > t->MaxBody - have) {
      t->Response->BodyTooLarge = true;
      return 0;  // aborts the transfer
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(p);
    if (t->Blocks.empty() && (have + len <= body.capacity() || have + len <= kBlockSize)) {
      body.insert(body.end(), bytes, bytes + len);
    } else if (!t->AppendToBlocks(bytes, len)) {
      t->OutOfMemory = true;
      return 0;
    }
    return len;
  }

  // OpenSSL asks for a client certificate only when the server requested one.
  static int ClientCertificate(SSL* ssl, X509**, EVP_PKEY**) {
    if (auto* t = static_cast<TImpl*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), gCtxIndex)))
      t->CertificateRequested = true;
    return 0;  // none offered
  }

  static CURLcode SslContext(CURL*, void* ctx, void* ud) {
    auto* c = static_cast<SSL_CTX*>(ctx);
    SSL_CTX_set_ex_data(c, gCtxIndex, ud);
    SSL_CTX_set_client_cert_cb(c, ClientCertificate);
    return CURLE_OK;
  }

  // One request without following redirects; the curl result.
  CURLcode Perform(const THttpRequest& r, const std::string& method, const std::string& url, const std::string& body,
                   bool withCredentials, THttpResponse& out) {
    CURL* h = Curl;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Headers exactly as given: libcurl's own Accept and Expect are removed, and
    // so are the Content-Type and Content-Length it puts on a body it sends.
    curl_slist* list = nullptr;
    bool hasType = false, hasLength = false;
    for (const auto& [name, value] : r.Headers) {
      const std::string n = Lower(name);
      if (n == "authorization" && !withCredentials) continue;
      if (n == "content-length" && body.empty()) continue;
      hasType |= n == "content-type";
      hasLength |= n == "content-length";
      list = curl_slist_append(list, (name + ": " + value).c_str());
    }
    list = curl_slist_append(list, "Accept:");
    list = curl_slist_append(list, "Expect:");
    if (!hasType) list = curl_slist_append(list, "Content-Type:");
    if (!hasLength) list = curl_slist_append(list, "Content-Length:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

    if (method == "POST" || !body.empty()) {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    } else {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method == "GET" || method == "POST" ? nullptr : method.c_str());

    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, r.TimeOut > 0 ? 5000L : 60000L);
    StallLimit = std::chrono::milliseconds(r.TimeOut > 0 ? r.TimeOut : 30000);
    {
      std::lock_guard<std::mutex> g(gCAFileLock);
      curl_easy_setopt(h, CURLOPT_CAINFO, gCAFile.empty() ? nullptr : gCAFile.c_str());
      if (!gCAFile.empty()) curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    curl_slist* connectTo = nullptr;
    if (const int port = gLoopbackPort; port > 0)
      connectTo = curl_slist_append(nullptr, ("::127.0.0.1:" + std::to_string(port)).c_str());
    curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo);
    curl_easy_setopt(h, CURLOPT_NOPROXY, connectTo ? "*" : nullptr);

    out.Body.clear();
    out.BodyTooLarge = false;
    DropBlocks();
    Response = &out;
    MaxBody = r.MaxBody;
    Sized = false;
    CertificateRequested = false;
    Stalled = false;
    LastDown = LastUp = -1;
    LastProgress = std::chrono::steady_clock::now();
    ErrorBuffer[0] = 0;
    OutOfMemory = false;
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    curl_easy_setopt(h, CURLOPT_CONNECT_TO, nullptr);
    curl_slist_free_all(connectTo);
    Response = nullptr;
    if (rc == CURLE_OK)
      JoinBlocks(out.Body);
    else
      DropBlocks();
    if (rc == CURLE_WRITE_ERROR && OutOfMemory) {
      snprintf(ErrorBuffer, sizeof ErrorBuffer, "out of memory for the response body");
      return CURLE_OUT_OF_MEMORY;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK && Stalled) {
      snprintf(ErrorBuffer, sizeof ErrorBuffer, "no data moved for %lld ms", (long long)StallLimit.count());
      return CURLE_OPERATION_TIMEDOUT;
    }
    return rc;
  }
};

THttpSession::THttpSession() : FImpl(std::make_unique<TImpl>()) {
  GlobalInit();
  CURL* h = curl_easy_init();
  if (!h) Raise(CURLE_FAILED_INIT, std::string());
  FImpl->Curl = h;
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, FImpl->ErrorBuffer);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Redirects are followed here, one at a time, so each target can be checked.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &TImpl::SslContext);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, FImpl.get());
  curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TImpl::Write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, FImpl.get());
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TImpl::Progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, FImpl.get());
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
}

THttpSession::~THttpSession() {
  FImpl->DropBlocks();
  if (FImpl->Curl) curl_easy_cleanup(FImpl->Curl);
}

void THttpSession::Send(const THttpRequest& ARequest, THttpResponse& AResponse) {
  std::string url = ARequest.URL;
  std::string method = ARequest.Method;
  std::string body = ARequest.Body;
  for (char c : url)
    if (uint8_t(c) < 0x20 || c == 0x7F) Raise(CURLE_URL_MALFORMAT, "control character in the URL");
  if (!IsHttpURL(url)) Raise(CURLE_UNSUPPORTED_PROTOCOL, "only http and https URLs are fetched");
  TOrigin origin;
  if (!OriginOf(url, origin)) Raise(CURLE_URL_MALFORMAT, std::string());
  const TOrigin first = origin;
  for (int hop = 0;; ++hop) {
    const CURLcode rc = FImpl->Perform(ARequest, method, url, body, origin == first, AResponse);
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && AResponse.BodyTooLarge)) {
      if (FImpl->CertificateRequested) Raise<ENetCertificateRequired>(rc, FImpl->ErrorBuffer);
      Raise(rc, FImpl->ErrorBuffer);
    }
    if (AResponse.BodyTooLarge) AResponse.Body = TBytes();
    long status = 0;
    curl_easy_getinfo(FImpl->Curl, CURLINFO_RESPONSE_CODE, &status);
    AResponse.StatusCode = Cardinal(status);
    char* ct = nullptr;
    curl_easy_getinfo(FImpl->Curl, CURLINFO_CONTENT_TYPE, &ct);
    AResponse.ContentType = ct ? ct : "";
    AResponse.URL = url;
    char* next = nullptr;
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || curl_easy_getinfo(FImpl->Curl, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next) return;
    if (hop >= kHttpMaxRedirects) Raise(CURLE_TOO_MANY_REDIRECTS, std::string());
    const std::string target = next;
    TOrigin to;
    if (!IsHttpURL(target) || !OriginOf(target, to))
      Raise(CURLE_UNSUPPORTED_PROTOCOL, "redirect to a URL that is not http or https refused");
    if (origin.Scheme == "https" && to.Scheme != "https")
      Raise(CURLE_UNSUPPORTED_PROTOCOL, "redirect from https to http refused");
    // A 303, and a 301 or 302 after a POST, continue as a GET without body.
    if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
      method = "GET";
      body.clear();
    }
    // Credentials go only to the origin they were given for (and an https origin
    // never turns into http, above).
    url = target;
    origin = to;
  }
}
