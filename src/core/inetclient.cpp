/*
 * Turns the client's public fields and the arguments of a call into one request, sends it over the
 * session the client owns, and hands the answer back as text or bytes. Get, Post and Delete run
 * Send and then ReadText, which records the response code and type and decodes the body. GetBytes
 * uses Send alone, so it leaves those two fields untouched. The Content-Type that Post and Delete
 * set also goes out with later requests, Get included.
 */
#include "core/inetclient.h"

#include "net/httpsession.h"
#include "rtl/base64.h"
#include "rtl/codepages.h"

VM_IMPLEMENT_CLASS(EHtInetException)
VM_IMPLEMENT_CLASS(THtInetClient)

namespace {

// Header values come from callers and pages: a line break would start a header
// of its own.
void CheckHeaderValue(const String& AValue, StringView AName) {
  for (Char c : AValue)
    if (c == '\r' || c == '\n' || c == 0)
      throw EHtInetException(u"Invalid %s header: line breaks are not allowed", {String(AName)});
}

}  // namespace

// "Text/HTML; Charset=UTF-8; a=b" gives "utf-8". The 8 below is the length of "charset=".
String CharsetOfContentType(StringView AContentType) {
  const String ct = LowerCase(String(AContentType));
  const size_t at = ct.find(u"charset=");
  if (at == String::npos) return String();
  String cs = ct.substr(at + 8);
  const size_t semi = cs.find(u';');
  if (semi != String::npos) cs.resize(semi);
  return Trim(cs);
}

THtInetClient::THtInetClient() : FSession(std::make_unique<THttpSession>()) {}

// Defaulted here and not in the header, because unique_ptr needs the complete THttpSession to
// delete it.
THtInetClient::~THtInetClient() = default;

void THtInetClient::Send(const String& AURL, const char* AMethod, const RawByteString& ABody,
                         THttpResponse& AResponse) {
  CheckHeaderValue(Referer, u"Referer");
  CheckHeaderValue(ContentType, u"Content-Type");
  THttpRequest r;
  r.Method = AMethod;
  r.URL = StringToUTF8(AURL);
  r.Body = ABody;
  r.TimeOut = TimeOut;
  // The session gets the limit; ReadText and GetBytes then go by BodyTooLarge, not by the size of
  // the body.
  r.MaxBody = kHtInetMaxBody;
  if (!Password.empty()) {
    String b64 = EncodeBase64(StringToUTF8(User + u":" + Password));
    // A line break inside the encoded text would end the header early.
    std::erase_if(b64, [](Char c) { return c == '\r' || c == '\n'; });
    r.Headers.emplace_back("Authorization", "Basic " + StringToUTF8(b64));
  }
  if (!Referer.empty()) r.Headers.emplace_back("Referer", StringToUTF8(Referer));
  if (!ContentType.empty()) r.Headers.emplace_back("Content-Type", StringToUTF8(ContentType));
  if (!ABody.empty()) r.Headers.emplace_back("Content-Length", std::to_string(ABody.size()));
  r.Headers.emplace_back("User-Agent", "Mozilla/5.0");
  r.Headers.emplace_back("Connection", "keep-alive");
  try {
    FSession->Send(r, AResponse);
  } catch (const ENetCertificateRequired&) {
    // Only this exception is translated; others from the session reach the caller as they are.
    throw EHtInetException(u"No SSL certificates found");
  }
}

String THtInetClient::ReadText(THttpResponse& AResponse) {
  String charset;
  if (!AResponse.ContentType.empty()) {
    const String ct = UTF8ToString(AResponse.ContentType);
    if (ct.size() <= 99) ResponseContentType = ct;
    charset = CharsetOfContentType(ct);
  }
  // Stored before the checks that raise, so that a caller can still read the code after an
  // exception.
  ResponseCode = AResponse.StatusCode;
  if (AResponse.BodyTooLarge)
    throw EHtInetException(u"Response body larger than %d MB", {Integer(kHtInetMaxBody >> 20)});
  const std::string_view bytes(reinterpret_cast<const char*>(AResponse.Body.data()), AResponse.Body.size());
  const String body = charset == u"utf-8" ? UTF8ToString(bytes) : AnsiToString(bytes);
  if (AResponse.StatusCode == 401) throw EHtInetException(u"401: " + body);
  return body;
}

String THtInetClient::Get(const String& AURL) {
  // ReadText leaves this field alone when the response has no type or one over 99 characters, so
  // an old value would remain.
  ResponseContentType.clear();
  THttpResponse r;
  Send(AURL, "GET", RawByteString(), r);
  return ReadText(r);
}

TBytes THtInetClient::GetBytes(const String& AURL) {
  if (AURL.size() > kHtInetMaxBytesURL) return TBytes();
  THttpResponse r;
  Send(AURL, "GET", RawByteString(), r);
  // The caller cannot tell these failures from an empty body, but exceptions from Send still pass
  // through.
  if (r.BodyTooLarge || r.StatusCode < 200 || r.StatusCode > 299) return TBytes();
  // A member of a local is not moved implicitly; without std::move the whole body would be copied.
  return std::move(r.Body);
}

String THtInetClient::Post(const String& AURL, const RawByteString& query, const String& AContentType) {
  ContentType = AContentType.empty() ? String(u"text/html; charset=utf-8") : AContentType;
  THttpResponse r;
  Send(AURL, "POST", query, r);
  return ReadText(r);
}

String THtInetClient::Delete(const String& AURL, const RawByteString& query, const String& AContentType) {
  ContentType = AContentType.empty() ? String(u"text/html; charset=utf-8") : AContentType;
  THttpResponse r;
  Send(AURL, "DELETE", query, r);
  return ReadText(r);
}
