/*
 * Checks how PDF text becomes objects, how values are looked up with conversion, and how objects
 * are written back as text. A test hands a string to TReader, which turns it into bytes and loads
 * the first token; each Read then builds one object from where the last one stopped. As checks the
 * exact type before members are looked at, and Written gives the output to compare. The fixture's
 * document resolves references, but only to objects that the test has registered or added to it.
 */
#include "pdf/pdfobjects.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/core_init.h"
#include "core/htzip.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfwriter.h"
#include "pdfbytes.h"

namespace {

// Reads one object from the text; the lexer must outlive nothing the test keeps.
struct TReader {
  // Must stand before L: members are built in the order of declaration, and L is constructed from
  // these bytes.
  TBytes Data;
  TPDFTokenizer L;
  explicit TReader(const std::string& s) : Data(B(s)), L(Data) {
    InitPDFCharClasses();
    L.NextToken();
  }
  // Gives null at the end of the input and also at a token that starts no object, such as endobj,
  // which then stays current.
  std::unique_ptr<TPDFObject> Read(TPDFDocument* doc) { return std::unique_ptr<TPDFObject>(TPDFObject::ReadObject(L, doc)); }
};

// Writing can change the object: a stream over 128 bytes holds its compressed data and a Filter
// afterwards.
std::string Written(TPDFObject* o) {
  TBytesStream s;
  THtPDFWriter w(&s);
  o->WriteTo(w);
  const TBytes& b = s.Bytes();
  return std::string(b.begin(), b.end());
}

// The check is not fatal, so the cast pointer is returned even when it fails. The pointer is
// borrowed: the unique_ptr has to live as long as it is used.
template <class T>
T* As(const std::unique_ptr<TPDFObject>& o) {
  EXPECT_TRUE(o && o->IsExactly<T>());
  return static_cast<T*>(o.get());
}

class PDFObjects : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCore(); }
  TPDFDocument Doc;
};

TEST_F(PDFObjects, NumbersLookAheadForObjAndR) {
  // A number can begin a reference or an indirect object, which shows only two tokens later; in [1
  // 2 3] the tokens read ahead have to come back as numbers of their own.
  TReader r("1 0 R 1 0 obj 5 endobj [1 2 3] 7");
  auto ref = r.Read(&Doc);
  EXPECT_EQ(As<TPDFObjectRef>(ref)->ObjNum, 1);
  auto ind = r.Read(&Doc);
  auto* io = As<TPDFIndirectObject>(ind);
  ASSERT_TRUE(io->Value && io->Value->IsExactly<TPDFNumberObject>());
  EXPECT_EQ(io->Value->GetNumber(), 5);
  EXPECT_EQ(io->Value->ObjNum, 1);
  auto arr = r.Read(&Doc);
  auto* a = As<TPDFArray>(arr);
  ASSERT_EQ(a->Count(), 3);
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(a->Item(i)->GetNumber(), i + 1);
  // The second number given back stays readable at the end of the input.
  TReader two("4 5");
  EXPECT_EQ(two.Read(&Doc)->GetNumber(), 4);
  EXPECT_EQ(two.Read(&Doc)->GetNumber(), 5);
  EXPECT_EQ(two.Read(&Doc), nullptr);
  EXPECT_EQ(As<TPDFNumberObject>(r.Read(&Doc))->Value, 7);
}

TEST_F(PDFObjects, ArraysAndDictionariesSkipStrayTokens) {
  TReader r("[1 null /A >> 2] <</A 1 /B>> <</K 1 /K 2 /Bad#20Key (x)>> [1 foo 2]");
  auto arr = r.Read(&Doc);
  auto* a = As<TPDFArray>(arr);
  // The null and the stray >> each take a slot, which is how 5 items come from three values.
  ASSERT_EQ(a->Count(), 5);
  EXPECT_EQ(a->Item(1), nullptr);
  EXPECT_EQ(a->Item(2)->AsString(), u"A");
  EXPECT_EQ(a->Item(3), nullptr);
  EXPECT_EQ(a->Item(4)->GetNumber(), 2);
  auto d1 = r.Read(&Doc);
  auto* d = As<TPDFDictionary>(d1);
  ASSERT_EQ(d->Count(), 2);
  EXPECT_EQ(d->GetInteger(u"A", 0), 1);
  EXPECT_TRUE(d->Has(u"B"));
  EXPECT_EQ(d->GetObject(u"B"), nullptr);
  auto d2 = r.Read(&Doc);
  EXPECT_EQ(As<TPDFDictionary>(d2)->GetInteger(u"K", 0), 1);
  EXPECT_EQ(As<TPDFDictionary>(d2)->GetString(u"Bad Key"), u"x");
  EXPECT_EQ(As<TPDFArray>(r.Read(&Doc))->Count(), 3);
}

TEST_F(PDFObjects, ErrorsAndNestingLimit) {
  auto message = [&](const std::string& s) -> String {
    try {
      TReader r(s);
      r.Read(&Doc);
    } catch (const EHtOfficeException& e) {
      return e.Message();
    }
    return u"none";
  };
  EXPECT_EQ(message("stream"), u"Incorrect PDF");
  EXPECT_EQ(message("[1 stream]"), u"Incorrect PDF");
  // An error in the token after a value frees what was read (checked under the sanitizers).
  for (const char* in : {"[/A /B#zz]", "[(s) <41> 1 2 true /B#zz]", "<</K 1 0 R /B#zz>>", "1 0 obj /A /B#zz"})
    EXPECT_EQ(message(in), u"Incorrect Hex string") << in;
  EXPECT_EQ(message(std::string(PDFMaxNesting + 1, '[')), u"Incorrect PDF");
  EXPECT_EQ(message(std::string(PDFMaxNesting / 2 + 1, '[') + "<<"), u"none");
  // Each round opens a dictionary and an array, and both count towards the one limit: with a limit
  // of 10, 6 rounds would make 12 levels.
  std::string deep;
  for (int i = 0; i < PDFMaxNesting / 2 + 1; ++i) deep += "<</A [";
  EXPECT_EQ(message(deep), u"Incorrect PDF");
  EXPECT_EQ(message(std::string(PDFMaxNesting, '[') + std::string(PDFMaxNesting, ']')), u"none");
}

TEST_F(PDFObjects, StreamLengthRules) {
  // Without a Length the line end before endstream belongs to the data; with a wrong one it is cut
  // off, but a plain space stays, as the case of -7 shows. When endstream is missing, the data
  // runs to the end of the input.
  struct {
    std::string In;
    std::string Data;
  } cases[] = {
      {"<</Length 5>>stream\r\nabcde\nendstream", "abcde"},
      {"<<>>stream\nabcde\r\nendstream", "abcde\r\n"},
      // A wrong Length takes the bytes up to endstream without the line end.
      {"<</Length 3>>stream\nabcde\r\nendstream", "abcde"},
      {"<</Length 50>>stream\nabcde\nendstream", "abcde"},
      {"<</Length -7>>stream\nabcde endstream", "abcde "},
      {"<</Length 2>>stream\nab", "ab"},
      {"<</Length 9>>stream\nab", "ab"},
      {"<<>>stream\nno end", "no end"},
  };
  for (auto& c : cases) {
    TReader r(c.In);
    auto o = r.Read(&Doc);
    auto* s = As<TPDFStreamObject>(o);
    EXPECT_EQ(std::string(s->Data.begin(), s->Data.end()), c.Data) << c.In;
  }
  // After the stream the reader goes on past endstream.
  TReader r("1 0 obj <</Length 2>>stream\nab\nendstream endobj 2 0 obj 9 endobj");
  auto first = r.Read(&Doc);
  EXPECT_TRUE(first->IsExactly<TPDFIndirectObject>());
  EXPECT_EQ(r.Read(&Doc), nullptr);  // endobj stays current
  // The wrapper around a stream leaves endobj current, unlike one around a plain number, so the
  // test has to step over it; another Read would give null again.
  r.L.NextToken();
  auto second = r.Read(&Doc);
  EXPECT_EQ(As<TPDFIndirectObject>(second)->Value->GetNumber(), 9);
}

TEST_F(PDFObjects, ImageBytesSkippedWhenImagesAreOff) {
  Doc.SetImagesEnabled(false);
  TReader r("<</Subtype/Image/Length 3>>stream\nabc\nendstream <</Subtype/Form/Length 3>>stream\nxyz\nendstream");
  auto img = r.Read(&Doc);
  EXPECT_TRUE(As<TPDFStreamObject>(img)->Data.empty());
  r.L.NextToken();
  auto form = r.Read(&Doc);
  EXPECT_EQ(As<TPDFStreamObject>(form)->Data.size(), 3u);
}

TEST_F(PDFObjects, Lookups) {
  // Object 12 holds an array; object 13 a number.
  TReader defs("12 0 obj [/X /Y] endobj 13 0 obj 42 endobj");
  // release() gives the object up to the document, which files it under the number it was read
  // with, 12 here, whereas AddObject gives out numbers itself.
  Doc.RegisterObject(defs.Read(&Doc).release());
  Doc.RegisterObject(defs.Read(&Doc).release());
  TReader r(
      "<</N [/A /B] /S [(str)] /H <414243> /I1 2.5 /I2 3.5 /I3 -2.5 /I4 [7.5 1] /I5 (12) /I6 (x)"
      " /Big 99999999999 /F (2.25) /T true /R 12 0 R /L 13 0 R /Gone 99 0 R /Self 0 0 R /RA [12 0 R 13 0 R 5 0 R]>>");
  auto o = r.Read(&Doc);
  auto* d = As<TPDFDictionary>(o);
  EXPECT_EQ(d->GetString(u"N"), u"A,B");
  EXPECT_EQ(d->GetBytes(u"S"), B("str"));
  EXPECT_EQ(d->GetBytes(u"H"), B("ABC"));
  EXPECT_EQ(d->GetString(u"H"), u"");
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. An array gives
  // its first item, so [7.5 1] is 8. Text that is no number throws instead of giving the default,
  // and a value beyond 32 bits is held at 2147483647.
  EXPECT_EQ(d->GetInteger(u"I1", 0), 2);
  EXPECT_EQ(d->GetInteger(u"I2", 0), 4);
  EXPECT_EQ(d->GetInteger(u"I3", 0), -2);
  EXPECT_EQ(d->GetInteger(u"I4", 0), 8);
  EXPECT_EQ(d->GetInteger(u"I5", 0), 12);
  EXPECT_THROW(d->GetInteger(u"I6", 0), EConvertError);
  EXPECT_EQ(d->GetInteger(u"Big", 0), 2147483647);
  EXPECT_EQ(d->GetInteger(u"Absent", -3), -3);
  EXPECT_DOUBLE_EQ(d->GetFloat(u"F", 0), 2.25);
  EXPECT_DOUBLE_EQ(d->GetFloat(u"Absent", 1.5), 1.5);
  EXPECT_TRUE(d->GetBool(u"T", false));
  EXPECT_TRUE(d->GetBool(u"Absent", true));
  EXPECT_EQ(d->GetString(u"R"), u"X,Y");
  EXPECT_EQ(d->GetInteger(u"L", 0), 42);
  EXPECT_EQ(d->GetObject(u"Gone"), nullptr);
  EXPECT_EQ(d->GetString(u"Gone"), u"");
  EXPECT_EQ(d->GetObject(u"Self"), nullptr);
  auto* ra = static_cast<TPDFArray*>(d->GetObject(u"RA"));
  ASSERT_EQ(ra->Count(), 3);
  EXPECT_TRUE(ra->GetItem(0)->IsExactly<TPDFArray>());
  EXPECT_EQ(ra->GetItem(1)->GetNumber(), 42);
  EXPECT_EQ(ra->GetItem(2), nullptr);
  // The text of an array does not follow references: three of them leave only the commas, although
  // GetItem resolves the first two.
  EXPECT_EQ(ra->AsString(), u"[,,]");

  TReader m("[2 0 0 3 10 20] [1 2]");
  auto mat = m.Read(&Doc);
  THtMatrixData md = As<TPDFArray>(mat)->AsMatrix();
  EXPECT_EQ(md.m11, 2);
  EXPECT_EQ(md.m22, 3);
  EXPECT_EQ(md.dy, 20);
  auto short_ = m.Read(&Doc);
  EXPECT_EQ(As<TPDFArray>(short_)->AsMatrix().m11, 1);
}

TEST_F(PDFObjects, TextForms) {
  TReader r("<</A 1.5 /B [] /C [1 (s) /N] /D <</E 2>>>> <</Length 2>>stream\nxy\nendstream");
  auto o = r.Read(&Doc);
  EXPECT_EQ(o->AsString(), u"A: 1.5\r\nB: []\r\nC: [1,s,N]\r\nD: E: 2\r\n\r\n");
  auto s = r.Read(&Doc);
  EXPECT_EQ(s->AsString(), u"Length: 2\r\n\r\nxy");
}

TEST_F(PDFObjects, Writing) {
  TReader r("<</Length 5 /F [1 2.5 /N (x)]>>");
  auto o = r.Read(&Doc);
  EXPECT_EQ(Written(o.get()), "<</Length 5 /F [1 2.5 /N (x)]>>\r\n");

  // Names come back intact; big whole numbers are written whole; null slots stay.
  TReader n("[/A#20B#23 /#28x#29 6000000000 -3 0.1 null true 1 0 R <00ff>]");
  auto arr = n.Read(&Doc);
  std::string text = Written(arr.get());
  // A null is followed by a line break where other items get a space. The space and # inside a
  // name go out as # and two hex digits, so that the text reads back as the same name.
  EXPECT_EQ(text, "[/A#20B#23 /#28x#29 6000000000 -3 0.1 null\r\ntrue 1 0 R <00FF>]");
  TReader back(text);
  auto again = back.Read(&Doc);
  EXPECT_EQ(As<TPDFArray>(again)->Item(0)->AsString(), u"A B#");
  EXPECT_EQ(As<TPDFArray>(again)->Item(1)->AsString(), u"(x)");
  EXPECT_EQ(As<TPDFArray>(again)->Item(2)->GetNumber(), 6e9);
}

TEST_F(PDFObjects, StreamsCompressAbove128Bytes) {
  for (size_t n : {128u, 129u}) {
    TPDFStreamObject s(&Doc);
    s.Data.assign(n, 'a');
    std::string out = Written(&s);
    if (n == 128) {
      EXPECT_EQ(out, "<</Length 128 >>\r\nstream\r\n" + std::string(128, 'a') + "\rendstream\r");
    } else {
      EXPECT_EQ(s.Dict->GetString(u"Filter"), u"FlateDecode");
      TBytes plain;
      THtZIP::ZDecompress(s.Data, plain);
      EXPECT_EQ(plain, TBytes(129, 'a'));
      EXPECT_EQ(s.Dict->GetInteger(u"Length", 0), Integer(s.Data.size()));
    }
  }
  // A stream read with a Filter keeps its bytes and its Filter.
  TReader r("<</Filter/DCTDecode/Length 200>>stream\n" + std::string(200, 'j') + "\nendstream");
  auto o = r.Read(&Doc);
  std::string out = Written(o.get());
  EXPECT_NE(out.find("/Filter /DCTDecode /Length 200 >>"), std::string::npos);
  EXPECT_NE(out.find(std::string(200, 'j')), std::string::npos);
}

TEST_F(PDFObjects, Builders) {
  auto* page = new TPDFDictionary(&Doc);
  Doc.NextObjNum = 1;
  Doc.AddObject(page);
  EXPECT_EQ(page->ObjNum, 1);
  auto* ind = new TPDFIndirectObject(&Doc);
  ind->Value = new TPDFNumberObject(&Doc, 3);
  Doc.AddObject(ind);
  EXPECT_EQ(ind->ObjNum, 2);

  auto* d = new TPDFDictionary(&Doc);
  // Setting a key again replaces its value in place, so each key is written once and in the order
  // of first use.
  d->SetName(u"Type", u"Page");
  d->SetName(u"Type", u"Pages");
  d->SetInteger(u"Count", 3);
  d->SetFloat(u"Count", 4);
  d->SetReference(u"Parent", page);
  d->SetReference(u"Parent", ind);
  d->SetRect(u"MediaBox", 0, 0, 595, 842);
  d->SetRect(u"MediaBox", 1, 2, 3, 4);
  auto* kids = new TPDFArray(&Doc);
  kids->AddReference(page)->AddNumber(7)->AddObject(new TPDFNameObject(&Doc, u"X"));
  // The array holds items 0 to 2 here, so slots 3 and 4 are filled with null before 9 goes to
  // index 5. The name for index 0 is dropped because a reference is there, and index 6 extends the
  // array by one.
  kids->SetNumberAt(5, 9);
  kids->SetNameAt(0, u"ignored on a reference");
  kids->SetNameAt(6, u"Y");
  d->Add(u"Kids", kids);
  EXPECT_EQ(Written(d),
            "<</Type /Pages /Count 4 /Parent 2 0 R /MediaBox [1 2 3 4 ]/Kids [1 0 R 7 /X null\r\nnull\r\n9 /Y ]>>\r\n");
  // The reference resolves to the added object through its wrapper.
  EXPECT_EQ(d->GetInteger(u"Parent", 0), 3);
  Doc.AddObject(d);
  // AddObject puts a bare dictionary into an indirect object, so d is found as the Value of object
  // 3, the next number after page and ind.
  EXPECT_EQ(static_cast<TPDFDictionary*>(static_cast<TPDFIndirectObject*>(Doc.GetObject(3, 0))->Value), d);
}

}  // namespace
