// The HTTP client: GET as text or bytes, POST and DELETE as text, over the
// platform's HTTP stack (net/httpsession.h). A client keeps its connection open
// between calls to the same scheme and host.
#pragma once

#include <memory>

#include "rtl/sysutils.h"

class THttpSession;
struct THttpResponse;

VM_EXCEPTION(EHtInetException, Exception)

// The largest response body a client takes: past it GetBytes gives nothing and
// text requests raise EHtInetException.
inline constexpr size_t kHtInetMaxBody = size_t(256) << 20;
// GetBytes makes no request for a longer URL.
inline constexpr size_t kHtInetMaxBytesURL = 4096;

class THtInetClient : public TObject {
  VM_CLASS(THtInetClient, TObject)
 public:
  THtInetClient();
  ~THtInetClient() override;

  Integer TimeOut = 0;  // ms; 0: the platform's time-outs
  String User, Password;  // Basic authentication when Password is not empty
  String Referer;
  String ContentType;          // set by Post and Delete, kept for later requests
  String ResponseContentType;  // of the last text response, when at most 99 characters
  Cardinal ResponseCode = 0;   // of the last text response

  // The body as text (UTF-8 when the charset is exactly "utf-8", else the ANSI code
  // page), whatever the status, except 401, which raises "401: " + body.
  String Get(const String& AURL);
  // The body as it came; empty for a status other than 2xx, a body past
  // kHtInetMaxBody or a URL longer than kHtInetMaxBytesURL (then nothing is sent).
  TBytes GetBytes(const String& AURL);
  // AContentType empty: "text/html; charset=utf-8".
  String Post(const String& AURL, const RawByteString& query, const String& AContentType);
  String Delete(const String& AURL, const RawByteString& query, const String& AContentType);

 private:
  std::unique_ptr<THttpSession> FSession;

  void Send(const String& AURL, const char* AMethod, const RawByteString& ABody, THttpResponse& AResponse);
  String ReadText(THttpResponse& AResponse);
};

// The charset of a Content-Type value: lower-cased, after the first "charset=",
// up to the first ";", trimmed; empty without "charset=".
String CharsetOfContentType(StringView AContentType);
