// Real PDF files made by other programs (tools/golden/pdf_fixtures.sh), read from
// start to end and compared with the reference tool's objects
// (tools/golden/pdf_objects.py), then written back and read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "core/core_init.h"
#include "core/digests.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfwriter.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR and LF bytes as they are. A file that can't be opened gives an empty array,
// not an error.
TBytes ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

std::string Hex(const Byte* p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// Each Char is cut to its low byte and written as hex, so "Type" becomes "/54797065". Names with
// blanks or odd bytes thus stay one token in goldens that are split at white space.
std::string NameHex(const String& s) {
  std::string b;
  for (Char c : s) b += char(Byte(c));
  return "/" + Hex(reinterpret_cast<const Byte*>(b.data()), b.size());
}

// Flattens a value depth first into tokens, with brackets around arrays and dictionaries so that
// nesting survives. References are written as numbers and not followed, so objects that refer to
// each other can't make it loop.
void Canon(TPDFObject* o, std::vector<std::string>& out) {
  if (!o) {
    out.push_back("null");
  } else if (o->IsExactly<TPDFNumberObject>()) {
    std::ostringstream s;
    // Seventeen significant digits carry a double through text without loss, which leaves the
    // tolerance in TokensMatch as the one source of slack.
    s.precision(17);
    s << "#" << o->GetNumber();
    out.push_back(s.str());
  } else if (o->IsExactly<TPDFBooleanObject>()) {
    out.push_back(ToUTF8(o->AsString()));
  } else if (o->IsExactly<TPDFNameObject>()) {
    out.push_back(NameHex(o->AsString()));
  } else if (o->IsExactly<TPDFStringObject>() || o->IsExactly<TPDFHexString>()) {
    TBytes b = o->AsBytes();
    out.push_back("S:" + Hex(b.data(), b.size()));
  } else if (o->IsExactly<TPDFObjectRef>()) {
    out.push_back("R:" + std::to_string(o->ObjNum) + ":" + std::to_string(o->GenNum));
  } else if (o->IsExactly<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(o);
    out.push_back("[");
    for (Integer i = 0; i < a->Count(); ++i) Canon(a->Item(i), out);
    out.push_back("]");
  } else if (o->IsExactly<TPDFDictionary>()) {
    auto* d = static_cast<TPDFDictionary*>(o);
    std::map<std::string, TPDFObject*> sorted;
    for (Integer i = 0; i < d->Count(); ++i) {
      TPDFDictionaryRec* r = d->Items(i);
      std::string k = NameHex(r->Key);
      // The map orders the keys, so the order in the file doesn't matter. The first of several
      // equal keys wins, and an entry without a value is left out.
      if (r->Value && !sorted.count(k)) sorted[k] = r->Value;
    }
    out.push_back("<<");
    for (auto& [k, v] : sorted) {
      out.push_back(k);
      Canon(v, out);
    }
    out.push_back(">>");
  } else if (o->IsExactly<TPDFStreamObject>()) {
    auto* s = static_cast<TPDFStreamObject*>(o);
    out.push_back("STREAM");
    TPDFObject* len = nullptr;
    // Swapping a null pointer into the entry makes the dictionary branch skip it.
    if (auto* r = s->Dict->Find(u"Length")) std::swap(len, r->Value);  // the reference leaves it out
    Canon(s->Dict, out);
    // The value goes back because the document is used after this: the write-back test writes
    // these same objects. Without a Length entry both swaps are skipped.
    if (auto* r = s->Dict->Find(u"Length")) std::swap(len, r->Value);
    TMD5Digest md5 = MD5Digest(s->Data);
    out.push_back("D:" + Hex(md5.data(), md5.size()) + ":" + std::to_string(s->Data.size()));
  }
}

// Numbers match within eps. A wanted string may list several accepted forms, so "S:41|0041"
// accepts "S:41" as well as "S:0041". Other tokens must be equal.
bool TokensMatch(const std::string& want, const std::string& got, double eps = 1e-6) {
  if (want.size() > 1 && want[0] == '#' && got[0] == '#')
    return std::fabs(std::stod(want.substr(1)) - std::stod(got.substr(1))) <= eps;
  if (want.rfind("S:", 0) == 0 && got.rfind("S:", 0) == 0) {
    std::stringstream forms(want.substr(2));
    for (std::string f; std::getline(forms, f, '|');)
      if (f == got.substr(2)) return true;
    return false;
  }
  return want == got;
}

// Every indirect object from the start to the end of the bytes.
std::map<std::string, std::vector<std::string>> ReadObjects(const TBytes& data, TPDFDocument& doc) {
  TPDFTokenizer L(data);
  // ReadObject starts from the tokenizer's current token, so the first one has to be fetched
  // before the loop.
  L.NextToken();
  while (!L.Eof) {
    L.SetCount(0);
    NativeInt pos = L.Cur;
    TPDFObject* o = TPDFObject::ReadObject(L, &doc);
    if (o && o->IsExactly<TPDFIndirectObject>())
      doc.RegisterObject(o);
    else if (o)
      doc.Objects.Add(o);
    // When ReadObject leaves the position where it was, one token is skipped by hand; otherwise
    // the loop would stay there for ever.
    if (L.Cur == pos) L.NextToken();
  }
  std::map<std::string, std::vector<std::string>> result;
  for (Pointer p : doc.Objects) {
    auto* o = static_cast<TPDFObject*>(p);
    if (!o->IsExactly<TPDFIndirectObject>()) continue;
    std::vector<std::string> t;
    Canon(static_cast<TPDFIndirectObject*>(o)->Value, t);
    // Assigning by number and generation lets a later object in the list replace an earlier one
    // with the same key, as when a file holds an updated copy of an object.
    result[std::to_string(o->ObjNum) + " " + std::to_string(o->GenNum)] = t;
  }
  return result;
}

std::vector<fs::path> Goldens() {
  std::vector<fs::path> g;
  for (auto& e : fs::directory_iterator("tests/pdf/golden"))
    if (e.path().extension() == ".objects") g.push_back(e.path());
  std::sort(g.begin(), g.end());
  return g;
}

TEST(PDFRealFiles, ObjectsEqualTheReferenceTool) {
  InitializeCore();
  InitPDFCharClasses();
  auto goldens = Goldens();
  ASSERT_FALSE(goldens.empty());
  for (auto& gpath : goldens) {
    std::string name = gpath.stem().string();
    TBytes data = ReadFile("tests/fixtures/pdf/" + name + ".pdf");
    ASSERT_FALSE(data.empty()) << name;
    TPDFDocument doc;
    auto got = ReadObjects(data, doc);
    std::ifstream g(gpath);
    size_t lines = 0;
    // A golden line is the object number, the generation and then the tokens in Canon's order.
    for (std::string line; std::getline(g, line);) {
      if (line.empty() || line[0] == '#') continue;
      ++lines;
      std::istringstream s(line);
      std::string n, gen, tok;
      s >> n >> gen;
      std::vector<std::string> want;
      while (s >> tok) want.push_back(tok);
      auto it = got.find(n + " " + gen);
      ASSERT_NE(it, got.end()) << name << " object " << n;
      const auto& have = it->second;
      bool same = have.size() == want.size();
      // The size test comes first in "same", so have[i] is never read past its end, and the loop
      // stops at the first difference.
      for (size_t i = 0; same && i < want.size(); ++i) same = TokensMatch(want[i], have[i]);
      EXPECT_TRUE(same) << name << " object " << n;
    }
    // Each golden line was found above; equal counts also rule out extra objects on our side.
    EXPECT_EQ(lines, got.size()) << name;
  }
}

TEST(PDFRealFiles, WrittenBackReadsTheSame) {
  InitializeCore();
  InitPDFCharClasses();
  for (auto& gpath : Goldens()) {
    std::string name = gpath.stem().string();
    TBytes data = ReadFile("tests/fixtures/pdf/" + name + ".pdf");
    TPDFDocument doc;
    auto before = ReadObjects(data, doc);
    TBytesStream out;
    THtPDFWriter w(&out);
    w.WriteHeader();
    for (Pointer p : doc.Objects) {
      auto* o = static_cast<TPDFObject*>(p);
      if (!o->IsExactly<TPDFIndirectObject>()) continue;
      // The offset must be taken before the object's header is written, since a cross-reference
      // entry points at the object number.
      w.AddXRef(o->ObjNum, o->GenNum, out.Position());
      w.Int(o->ObjNum).Int(o->GenNum).Raw("obj\r");
      o->WriteTo(w);
      w.Raw("\rendobj\r");
    }
    w.WriteTrailer(1);
    TPDFDocument again;
    auto after = ReadObjects(out.Bytes(), again);
    ASSERT_EQ(before.size(), after.size()) << name;
    // Equal sizes don't prove equal keys. Looking up a key that "after" lacks creates an empty
    // token list, which then fails the size comparison.
    for (auto& [key, tokens] : before) {
      // Streams may have been compressed on the way; their other objects not.
      if (tokens[0] == "STREAM") continue;
      // The writer keeps five decimals.
      const auto& have = after[key];
      bool same = have.size() == tokens.size();
      // The tolerance is ten times the default one, to let through what rounding to five decimals
      // changes.
      for (size_t i = 0; same && i < tokens.size(); ++i) same = TokensMatch(tokens[i], have[i], 1e-5);
      EXPECT_TRUE(same) << name << " object " << key;
    }
  }
}

}  // namespace
