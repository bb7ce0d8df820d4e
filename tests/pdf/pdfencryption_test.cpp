// Encrypted PDF files: qpdf's files in every method against qpdf and pdfinfo
// (tools/golden/pdf_encrypted.sh), the user password, AESCrypt against
// python3-cryptography (tools/golden/pdf_aes.py), files written here for the
// rules qpdf does not exercise, and malformed encryption dictionaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/core_init.h"
#include "core/digests.h"
#include "core/htzip.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfencryption.h"
#include "pdf/readers_init.h"
#include "pdffilemaker.h"
#include "pdfbytes.h"

namespace {

namespace fs = std::filesystem;


// Gives two lower-case digits per byte, high nibble first, so 0xA5 becomes "a5". The golden files
// are compared as text, so they must use lower case too.
std::string HexOf(const TBytes& b) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (Byte c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// A lone "-" stands for no bytes, because the case files are split at white space and could not
// carry an empty field. An odd last digit is dropped: "414" gives the single byte 0x41.
TBytes FromHex(const std::string& s) {
  TBytes b;
  if (s == "-") return b;
  for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(Byte(std::stoi(s.substr(i, 2), nullptr, 16)));
  return b;
}

// Keeps the expected values short: a golden line carries a digest in place of the decoded bytes of
// a whole stream.
std::string Md5(const TBytes& b) {
  TMD5Digest d = MD5Digest(b);
  return HexOf(TBytes(d.begin(), d.end()));
}

// Turns the outcome of a call into text, so that one comparison checks both the class and the
// wording of an error. A call that raises nothing gives "none". Only Exception and its descendants
// are caught; anything else goes on to the test framework and fails the test.
String Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return String(e.ClassName()) + u": " + e.Message();
  }
  return u"none";
}

// SetUp runs again before every TEST_F of this fixture, so the three initializers are called many
// times in one process.
class PDFEncryption : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCore();
    InitializeFonts();
    InitPDFCharClasses();
  }
};

// Looks up generation 0 only and steps from the indirect object to the value it wraps. The result
// is null when the object is absent or is not an indirect object, so callers that cast it have to
// test it first or know that the file holds it.
TPDFObject* ValueOf(TPDFDocument& d, int n) {
  TPDFObject* o = d.GetObject(n, 0);
  return o && o->IsExactly<TPDFIndirectObject>() ? static_cast<TPDFIndirectObject*>(o)->Value : nullptr;
}

// qpdf's files: RC4 40 and 128 (V 2 and V 4), AES-128 with and without clear
// metadata, AES-256 revisions 5 and 6, each with and without object streams; the
// revision-6 files whose key depends on the round count; user passwords.
TEST_F(PDFEncryption, FixturesMatchTheReferenceTools) {
  // The paths are relative, so the tests have to be started from the directory that contains
  // "tests".
  std::vector<fs::path> goldens;
  for (auto& e : fs::directory_iterator("tests/pdf/golden/encrypted"))
    if (e.path().extension() == ".document") goldens.push_back(e.path());
  // A directory is listed in no defined order; sorting makes the runs and their failure output
  // repeatable.
  std::sort(goldens.begin(), goldens.end());
  // Without a lower bound, a nearly empty golden directory would let the loop pass with little or
  // nothing compared.
  ASSERT_GE(goldens.size(), 60u);
  for (auto& g : goldens) {
    std::string name = g.stem().string();
    SCOPED_TRACE(name);
    std::ifstream in(g);
    // All lines are read before the document is opened, because the password can stand anywhere
    // among them and has to be set before the load.
    std::vector<std::pair<std::string, std::string>> lines;
    for (std::string l; std::getline(in, l);) {
      if (l.empty() || l[0] == '#') continue;
      // Splits at the first space only, so the rest keeps its own spaces: "title A B" becomes
      // "title" and "A B". A line without a space gets an empty rest.
      size_t sp = l.find(' ');
      lines.emplace_back(l.substr(0, sp), sp == std::string::npos ? "" : l.substr(sp + 1));
    }
    TPDFDocument doc;
    for (auto& [kind, rest] : lines)
      if (kind == "password") doc.Password = UTF8ToString(rest);
    ASSERT_EQ(Message([&] { doc.LoadFromFile(UTF8ToString("tests/fixtures/pdf/encrypted/" + name + ".pdf")); }),
              u"none");
    ASSERT_TRUE(doc.IsEncrypted());
    // Two cursors: each "page" line is checked against the next page and each "toc" line against
    // the next contents entry, so the order of the golden lines matters.
    Integer page = 0;
    size_t toc = 0;
    for (auto& [kind, rest] : lines) {
      std::istringstream t(rest);
      if (kind == "key") {
        EXPECT_EQ(HexOf(doc.Encryption->FileKey), rest);
      } else if (kind == "pages") {
        EXPECT_EQ(doc.GetPartCount(), std::stoi(rest));
      } else if (kind == "page") {
        ASSERT_LT(page, doc.GetPartCount());
        EXPECT_EQ(doc.Page(page++)->PageDict->ObjNum, std::stoi(rest));
      } else if (kind == "title") {
        EXPECT_EQ(ToUTF8(doc.Title), rest);
      } else if (kind == "toc") {
        int level;
        std::string idx, title;
        t >> level >> idx;
        std::getline(t, title);
        // Reading the rest of the line leaves the space after the index in front of the title.
        // Just that one character is removed, so a title that itself begins with spaces keeps
        // them.
        if (!title.empty()) title.erase(0, 1);
        ASSERT_LT(toc, doc.TOC.size());
        const THtTOCRec& r = doc.TOC[toc++];
        EXPECT_EQ(r.Level, level);
        EXPECT_EQ(ToUTF8(r.Text), title);
        // An index of "-" marks an entry without a target, whose Id is empty; an index of 3
        // expects "pdfpage3".
        EXPECT_EQ(ToUTF8(r.Id), idx == "-" ? "" : "pdfpage" + idx);
      } else if (kind == "stream") {
        int n;
        std::string md5;
        size_t len;
        t >> n >> md5 >> len;
        TPDFObject* v = ValueOf(doc, n);
        // Stops this test before the cast below, which would be invalid for a missing object or
        // one of another type.
        ASSERT_TRUE(v && v->IsExactly<TPDFStreamObject>()) << "object " << n;
        const TBytes& data = static_cast<TPDFStreamObject*>(v)->GetData();
        EXPECT_EQ(data.size(), len) << "object " << n;
        EXPECT_EQ(Md5(data), md5) << "object " << n;
      } else if (kind == "uri") {
        int n;
        std::string uri;
        t >> n;
        std::getline(t, uri);
        if (!uri.empty()) uri.erase(0, 1);
        // The string decrypts with the numbers of the object that holds it.
        auto* d = dynamic_cast<TPDFDictionary*>(ValueOf(doc, n));
        ASSERT_TRUE(d) << "object " << n;
        // The numbered object may be the action itself or an annotation that holds the action
        // under /A. In both cases the string belongs to object n, and n is what the decryption
        // needs.
        TPDFDictionary* action = d->Has(u"URI") ? d : dynamic_cast<TPDFDictionary*>(d->GetObject(u"A"));
        ASSERT_TRUE(action) << "object " << n;
        EXPECT_EQ(ToUTF8(doc.DecodeObjectText(action->GetObject(u"URI"), n, 0)), uri);
      }
    }
    // The loop only checks entries the golden file lists; this catches surplus entries in the
    // document.
    EXPECT_EQ(toc, doc.TOC.size());
  }
}

// Pages render from the decrypted streams: every method gives the HTML and the
// text of the clear file (which is also what qpdf --decrypt's output of each
// gives: tools/check/pdf_encrypted_check.py --html).
TEST_F(PDFEncryption, PagesRenderAsTheClearFile) {
  InitializeDocumentReaders();
  // Each call uses a new document, so no state passes from one file or mode to the next. The
  // settings and the password are made before the load.
  auto render = [](const std::string& File, const String& Password, bool TextOnly) {
    TPDFDocument d;
    d.SetImagesEnabled(false);
    d.SetTextOnly(TextOnly);
    d.Password = Password;
    d.LoadFromFile(UTF8ToString(File));
    return TextOnly ? d.GetText(nullptr) : d.GetStyledHTML();
  };
  const std::string dir = "tests/fixtures/pdf/encrypted/";
  // The clear file of each source; links has none committed: its files agree
  // with each other.
  const std::pair<const char*, const char*> sources[] = {
      {"groff", "tests/fixtures/pdf/groff-objstm.pdf"},
      {"pdfmarks", "tests/fixtures/pdf/pdfmarks.pdf"},
      {"filters", "tests/fixtures/pdf/filters.pdf"},
      {"links", nullptr},
  };
  int files = 0;
  for (const auto& [base, clear] : sources) {
    String html, text;
    if (clear) {
      html = render(clear, u"", false);
      text = render(clear, u"", true);
    }
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      // A test for a prefix: with base "groff" it takes names that start with "groff-". The
      // "secret-" and "long-" files fall through here, as they do not open with the empty password
      // used below.
      if (name.rfind(std::string(base) + "-", 0) != 0) continue;
      SCOPED_TRACE(name);
      const String h = render(e.path().string(), u"", false), t = render(e.path().string(), u"", true);
      // With no clear file, the first file found becomes the reference for the others of its
      // source.
      if (html.empty()) {
        html = h;
        text = t;
      }
      EXPECT_EQ(h, html);
      EXPECT_EQ(t, text);
      ++files;
    }
    // Equal but empty results would satisfy the comparisons above, so the reference must contain
    // at least one paragraph.
    EXPECT_NE(html.find(u"<p "), String::npos) << base;
    if (std::string(base) == "groff")
      for (const char* secret : {"secret-rc4-40.pdf", "secret-rc4-128.pdf", "secret-aes-128.pdf",
                                 "secret-aes-256-r5.pdf", "secret-aes-256.pdf"})
        EXPECT_EQ(render(dir + secret, u"secret", false), html) << secret;
  }
  // Fails when a fixture is added, lost or renamed so that no source prefix matches it; the count
  // has to be changed together with the directory.
  EXPECT_EQ(files, 56);
  FinalizeDocumentReaders();
}

// The user password "secret" opens each file; the owner password "owner"
// opens those of revisions 5 and 6 (AES-256) too; anything else is refused:
// "Incorrect password" when one was given, "File is encrypted" when none was.
TEST_F(PDFEncryption, UserPassword) {
  for (const char* name :
       {"secret-rc4-40", "secret-rc4-128", "secret-aes-128", "secret-aes-256-r5", "secret-aes-256"}) {
    SCOPED_TRACE(name);
    // True for both "secret-aes-256-r5" and "secret-aes-256", the two files that the owner
    // password opens as well.
    const bool aes256 = std::string(name).rfind("secret-aes-256", 0) == 0;
    String path = UTF8ToString(std::string("tests/fixtures/pdf/encrypted/") + name + ".pdf");
    // Folds a whole attempt into one string: the error text, or "none" followed by the digest of
    // the decoded contents. A load that succeeds with a wrong key therefore still fails the
    // comparison.
    auto open = [&](const String& password, THtPasswordEvent ask) {
      TPDFDocument d;
      d.Password = password;
      d.OnPassword = ask;
      String r = Message([&] { d.LoadFromFile(path); });
      // The first page's contents, decrypted and inflated.
      if (TPDFObject* v = ValueOf(d, 9); r == u"none" && v && v->IsExactly<TPDFStreamObject>())
        r += u" " + UTF8ToString(Md5(static_cast<TPDFStreamObject*>(v)->GetData()));
      return r;
    };
    // One digest serves all five files, since they hold the same page contents under different
    // methods.
    const String clear = u"none 155a0c55896b56fdae8863dec9808176";
    EXPECT_EQ(open(u"", nullptr), u"EHtOfficeFileEncrypted: File is encrypted");
    EXPECT_EQ(open(u"secret", nullptr), clear);
    EXPECT_EQ(open(u"Secret", nullptr), u"EHtOfficeException: Incorrect password");
    EXPECT_EQ(open(u"owner", nullptr), aes256 ? clear : u"EHtOfficeException: Incorrect password");
    EXPECT_EQ(open(u"secret ", nullptr), u"EHtOfficeException: Incorrect password");
    // Asked once when no password is set.
    int asked = 0;
    // Builds a password handler that counts its calls, hands back the text and reports whether the
    // user answered. The counter is captured by reference, so it adds up over the open calls of
    // one file and starts at 0 for the next.
    auto answer = [&](const char16_t* text, bool given) {
      return [&asked, text, given](TObject*, String& p) {
        ++asked;
        p = text;
        return given;
      };
    };
    EXPECT_EQ(open(u"", answer(u"secret", true)), clear);
    EXPECT_EQ(asked, 1);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(open(u"", answer(u"wrong", true)), u"EHtOfficeException: Incorrect password");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(asked, 2);
    // The handler fills in the right password but returns false; the text must then be ignored and
    // the result is the same as with no password.
    EXPECT_EQ(open(u"", answer(u"secret", false)), u"EHtOfficeFileEncrypted: File is encrypted");
    EXPECT_EQ(asked, 3);
    // A password given but wrong is not asked again.
    EXPECT_EQ(open(u"wrong", answer(u"secret", true)), u"EHtOfficeException: Incorrect password");
    EXPECT_EQ(asked, 3);
  }
  // Only the first 32 characters of a password count.
  String path = u"tests/fixtures/pdf/encrypted/long-rc4-128.pdf";
  // Exactly 40 characters. Cut to 32 it still opens the file; cut to 31 it lacks the last
  // character that counts and is refused.
  const String full = u"forty characters, of which 32 count: xyz";
  for (size_t len : {size_t(40), size_t(32), size_t(31)}) {
    TPDFDocument d;
    d.Password = full.substr(0, len);
    EXPECT_EQ(Message([&] { d.LoadFromFile(path); }), len >= 32 ? u"none" : u"EHtOfficeException: Incorrect password")
        << len;
  }
  // Revisions 5 and 6 open with the empty password without asking.
  TPDFDocument d;
  // A handler that raises makes any question visible: "none" below proves that it was not called.
  d.OnPassword = [](TObject*, String&) -> bool { throw Exception(u"asked"); };
  EXPECT_EQ(Message([&] { d.LoadFromFile(u"tests/fixtures/pdf/encrypted/links-aes-256.pdf"); }), u"none");
}

TEST_F(PDFEncryption, AESCryptAgainstPythonCryptography) {
  std::ifstream in("tests/pdf/golden/aes_cases.txt");
  int n = 0;
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    SCOPED_TRACE(l.substr(0, 80));
    std::istringstream s(l);
    std::string kind, key, data, a, b;
    s >> kind >> key >> data >> a >> b;
    TBytes d = FromHex(data);
    if (kind == "dec") {
      // AESCrypt works in place, so each of the two decryptions gets its own copy of the input.
      // The first result is compared with the padding removed, the second with the whole data
      // kept.
      TBytes unpad = d;
      TPDFEncryption::AESCrypt(FromHex(key), unpad, true, false);
      EXPECT_EQ(HexOf(unpad), a == "-" ? "" : a);
      TBytes whole = d;
      TPDFEncryption::AESCrypt(FromHex(key), whole, true, false, false);
      EXPECT_EQ(HexOf(whole), b == "-" ? "" : b);
    } else {
      TPDFEncryption::AESCrypt(FromHex(key), d, true, true);
      EXPECT_EQ(HexOf(d), a);
    }
    ++n;
  }
  // A missing case file would leave n at 0 and the loop without a single check.
  EXPECT_GE(n, 70);
  // Encryption adds no padding and takes whole blocks only; the key's length picks
  // the algorithm, and a length no AES has is refused.
  TBytes key(16, 7), d(20, 1);
  EXPECT_THROW(TPDFEncryption::AESCrypt(key, d, false, true), EOSError);
  d.assign(32, 1);
  TPDFEncryption::AESCrypt(key, d, false, true);
  EXPECT_EQ(d.size(), 32u);
  // AES keys have 16, 24 or 32 bytes; 5 is a length that RC4 accepts.
  TBytes k5(5, 1);
  EXPECT_THROW(TPDFEncryption::AESCrypt(k5, d, true, false), EOSError);
}

// The standard's padding string: the user key of revision 2 is it encrypted.
const Byte kPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
                       0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// A revision-2 RC4 file written here: the key from the dictionary, U made to fit,
// strings and streams encrypted by the handler itself (RC4 is its own inverse).
struct TSynthetic {
  // Supplies the file identifier that goes into the key. It is declared before Enc, which is given
  // its address, so it is destroyed after it.
  TPDFDocument KeyDoc;
  std::unique_ptr<TPDFEncryption> Enc;
  std::string Dict;
  TFileMaker M;

  // Works in two passes. A dictionary with a placeholder U is parsed to let the handler derive the
  // file key, which for revision 2 does not depend on U. The padding string encrypted with that
  // key then becomes the real U, and Dict holds the final text with the same entries and O.
  TSynthetic(const std::string& AEntries, const std::string& AIDHex) {
    KeyDoc.FileID = FromHex(AIDHex);
    std::string o = "/O<" + std::string(64, 'a') + ">";
    std::string text = "<<" + AEntries + o + "/U<" + std::string(64, '0') + ">>>";
    TBytes bytes = B(text);
    TPDFTokenizer L(bytes);
    L.NextToken();
    std::unique_ptr<TPDFObject> d(TPDFObject::ReadObject(L, &KeyDoc));
    Enc.reset(new TPDFEncryption(&KeyDoc, static_cast<TPDFDictionary*>(d.get())));
    TBytes u(kPad, kPad + 32);
    // RC4 cannot be set up with a key of no bytes; in that case U stays the plain padding string.
    if (!Enc->FileKey.empty()) {
      TRC4State st;
      RC4Init(st, Enc->FileKey.data(), Integer(Enc->FileKey.size()));
      RC4Crypt(st, u);
    }
    Dict = "<<" + AEntries + o + "/U<" + HexOf(u) + ">>>";
  }
  // The numbers must be those of the object the string is placed in, as they are part of its key.
  // Hexadecimal form spares escaping cipher bytes that happen to be parentheses or backslashes.
  std::string Str(const std::string& APlain, int n, int g) {
    TBytes b = B(APlain);
    Enc->DecryptData(b, n, g);
    return "<" + HexOf(b) + ">";
  }
  // Pass AEncrypt as false for a stream the reader is expected to leave alone: its bytes are then
  // written as given.
  void Stream(int n, const std::string& AEntries, const std::string& AData, bool AEncrypt, int g = 0) {
    TBytes b = B(AData);
    if (AEncrypt) Enc->DecryptData(b, n, g);
    M.Obj(n, "<<" + AEntries + "/Length " + std::to_string(b.size()) + ">>stream\n" + std::string(b.begin(), b.end()) +
                 "\nendstream",
          g);
  }
  // Call this last: it adds objects 1, 2, 3 and 9 and then the table, which lists only objects
  // already added. Callers supply object 4, the page's contents, and keep their other numbers
  // clear of these and below the Size of 20. Errors of the load pass through to the caller.
  std::unique_ptr<TPDFDocument> Open(const std::string& ATrailerExtra = "") {
    M.Obj(1, "<</Type/Catalog/Pages 2 0 R>>");
    M.Obj(2, "<</Type/Pages/Kids[3 0 R]>>");
    M.Obj(3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R>>");
    M.Obj(9, Dict);
    // The first ID string has to be the one the key was derived from, or the reader would arrive
    // at another key and reject U.
    M.Table("<</Size 20/Root 1 0 R/Encrypt 9 0 R/ID[<" + HexOf(KeyDoc.FileID) + "><00>]" + ATrailerExtra + ">>");
    std::unique_ptr<TPDFDocument> d(new TPDFDocument());
    d->LoadFromBytes(B(M.Text));
    return d;
  }
};

// For objects the test itself wrote as streams: neither the lookup nor the cast is checked.
const TBytes& StreamData(TPDFDocument& d, int n) {
  return static_cast<TPDFStreamObject*>(ValueOf(d, n))->GetData();
}

TEST_F(PDFEncryption, WhatStaysClear) {
  // Generation numbers take part in the object key; an 8-byte ID is zero-filled.
  TSynthetic s("/Filter/Standard/V 2/R 2/Length 128/P -4", "0102030405060708");
  EXPECT_EQ(s.Enc->FileKey.size(), 16u);
  EXPECT_EQ(s.Enc->FileIDBytes.size(), 16u);
  s.Stream(4, "", "BT (page) Tj ET", true);
  // The title is encrypted for object 5 generation 1, and the same pair appears in the object
  // header and in the /Info reference. With generation 0 in any one place the key would differ.
  s.M.Obj(5, "<</Title" + s.Str("Gen one", 5, 1) + ">>", 1);
  s.Stream(6, "/Type/XRef/W[1 1 0]", "xref bytes", false);
  s.Stream(7, "/Filter/Crypt/DecodeParms<</Name/Identity>>", "clear by its filter", false);
  s.Stream(8, "/Filter[/Crypt]", "clear: Identity by default", false);
  s.Stream(10, "/Filter/Crypt/DecodeParms<</Name/StdCF>>", "decrypted", true);
  TBytes z;
  THtZIP::ZCompress(B("compressed after encryption"), z);
  // The Crypt filter comes first and passes the bytes on unchanged, so Flate sees the compressed
  // data directly. The null in DecodeParms keeps the array in step with the two filters.
  s.Stream(11, "/Filter[/Crypt/FlateDecode]/DecodeParms[<</Name/Identity>> null]", std::string(z.begin(), z.end()),
           false);
  s.Stream(12, "/Type/Metadata", "metadata encrypted", true);
  auto d = s.Open("/Info 5 1 R");
  EXPECT_EQ(d->Title, u"Gen one");
  EXPECT_EQ(StreamData(*d, 4), B("BT (page) Tj ET"));
  EXPECT_EQ(StreamData(*d, 6), B("xref bytes"));
  EXPECT_EQ(StreamData(*d, 7), B("clear by its filter"));
  EXPECT_EQ(StreamData(*d, 8), B("clear: Identity by default"));
  EXPECT_EQ(StreamData(*d, 10), B("decrypted"));
  EXPECT_EQ(StreamData(*d, 11), B("compressed after encryption"));
  EXPECT_EQ(StreamData(*d, 12), B("metadata encrypted"));

  // Metadata left clear by the file; V 1 without Length: a 5-byte key.
  TSynthetic m("/Filter/Standard/V 1/R 2/P -4/EncryptMetadata false", "00112233445566778899aabbccddeeff");
  EXPECT_EQ(m.Enc->FileKey.size(), 5u);
  m.Stream(4, "", "page", true);
  m.Stream(12, "/Type/Metadata/Subtype/XML", "<x:xmpmeta/>", false);
  auto dm = m.Open();
  EXPECT_EQ(StreamData(*dm, 4), B("page"));
  EXPECT_EQ(StreamData(*dm, 12), B("<x:xmpmeta/>"));

  // StmF Identity: nothing is decrypted.
  TSynthetic id("/Filter/Standard/V 4/R 4/Length 128/CF<</StdCF<</CFM/AESV2>>>>/StmF/Identity/StrF/Identity",
                "00112233445566778899aabbccddeeff");
  id.Stream(4, "", "page", false);
  id.M.Obj(5, "<</Title(Plain)>>");
  auto di = id.Open("/Info 5 0 R");
  EXPECT_EQ(di->Title, u"Plain");
  EXPECT_EQ(StreamData(*di, 4), B("page"));
}

TEST_F(PDFEncryption, MethodsThatCannotBeRead) {
  // V 4 with CFM None, or the crypt filter under another name: the first
  // decryption raises, the title's during the load.
  for (const char* cf : {"/CF<</StdCF<</CFM/None>>>>/StmF/StdCF", "/CF<</Other<</CFM/V2>>>>/StmF/Other"}) {
    SCOPED_TRACE(cf);
    std::string entries = std::string("/Filter/Standard/V 4/R 4/Length 128") + cf;
    TSynthetic t(entries, "00112233445566778899aabbccddeeff");
    t.M.Obj(4, "<</Length 4>>stream\nabcd\nendstream");
    t.M.Obj(5, "<</Title(x)>>");
    EXPECT_EQ(Message([&] { t.Open("/Info 5 0 R"); }), u"EHtOfficeFileEncrypted: Unsupported PDF encryption");
    // A second file without /Info: with no title to decrypt, the load succeeds, and the error
    // appears only when the stream's data is asked for.
    TSynthetic u(entries, "00112233445566778899aabbccddeeff");
    u.M.Obj(4, "<</Length 4>>stream\nabcd\nendstream");
    auto d = u.Open();
    EXPECT_EQ(Message([&] { StreamData(*d, 4); }), u"EHtOfficeFileEncrypted: Unsupported PDF encryption");
  }
}

// Each a failed load, and never a read past O, U or UE.
TEST_F(PDFEncryption, MalformedDictionaries) {
  // Two digits make a byte, so these are entries of 32 and 48 bytes. Revisions up to 4 use 32;
  // revisions 5 and 6 need 48, a 32-byte hash followed by two salts of 8 bytes.
  const std::string o32 = "/O<" + std::string(64, 'a') + ">", u32 = "/U<" + std::string(64, 'b') + ">";
  const std::string o48 = "/O<" + std::string(96, 'a') + ">", u48 = "/U<" + std::string(96, 'b') + ">";
  const std::string ue = "/UE<" + std::string(64, 'c') + ">";
  const std::string aesv3 = "/CF<</StdCF<</CFM/AESV3>>>>/StmF/StdCF/StrF/StdCF";
  const String unsupported = u"EHtOfficeFileEncrypted: Unsupported PDF encryption";
  // Each case changes one thing in an otherwise plausible dictionary. Of the key lengths, 20 bits
  // is below the minimum of 40, 136 is above the maximum of 128, and 44 is not a multiple of 8.
  struct {
    std::string Dict;
    String Want;
  } cases[] = {
      {"/V 2/R 3/Length 20" + o32 + u32, unsupported},
      {"/V 2/R 3/Length 136" + o32 + u32, unsupported},
      {"/V 2/R 3/Length 44" + o32 + u32, unsupported},
      {"/V 2/R 3/Length 128/O<00>" + u32, unsupported},
      {"/V 2/R 3/Length 128" + o32 + "/U(short)", unsupported},
      {"/V 2/R 3/Length 128/P 1" + o32, unsupported},
      {"/V 3/R 3" + o32 + u32, unsupported},
      {"/V 0/R 2" + o32 + u32, unsupported},
      {"/V 2/R 5" + o48 + u48, unsupported},
      {"/V 5/R 4" + o48 + u48 + ue + aesv3, unsupported},
      {"/V 5/R 6" + o32 + u32 + ue + aesv3, unsupported},
      {"/V 5/R 6" + o48 + u48 + "/UE<00>" + aesv3, unsupported},
      {"/V 5/R 6" + o48 + u48 + aesv3, unsupported},
      {"/V 4/R 4/Length 128/CF 5" + o32 + u32, u"EInvalidCast: Invalid class typecast"},
      {"/V 4/R 4/Length 128/CF<</StdCF[/AESV2]>>" + o32 + u32, u"EInvalidCast: Invalid class typecast"},
      {"/V 2/R 3/Length 128/P 1.5" + o32 + u32, u"EConvertError: '1.5' is not a valid integer value"},
      // Well formed, but U does not match the empty password.
      {"/V 2/R 3/Length 128/P -4" + o32 + u32, u"EHtOfficeFileEncrypted: File is encrypted"},
      {"/V 5/R 6/P -4" + o48 + u48 + ue + aesv3, u"EHtOfficeFileEncrypted: File is encrypted"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Dict);
    TFileMaker m;
    m.Obj(1, "<</Type/Catalog/Pages 2 0 R>>");
    m.Obj(2, "<</Type/Pages/Kids[3 0 R]>>");
    // The page has no contents and the file no /Info, so the encryption dictionary is the only
    // source of the expected error.
    m.Obj(3, "<</Type/Page/Parent 2 0 R>>");
    m.Obj(9, "<</Filter/Standard" + c.Dict + ">>");
    m.Table("<</Size 10/Root 1 0 R/Encrypt 9 0 R/ID[<00112233445566778899aabbccddeeff><00>]>>");
    TPDFDocument d;
    EXPECT_EQ(Message([&] { d.LoadFromBytes(B(m.Text)); }), c.Want);
  }
}

}  // namespace
