// The PostScript interpreter and Type 1 import: tokens, operators, eexec and
// charstring decryption, hostile programs, and every Type 1 font of
// fonts-urw-base35 against what the reference reader reads in it
// (tests/fixtures/fonts/type1reference.txt, written by
// tools/golden/type1reference.py).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "fonts/cfffont.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_hmtx.h"
#include "fonts/psinterpreter.h"
#include "rtl/unicode.h"
#include "tests/fonts/cfftestutil.h"
#include "tests/fonts/fonttestutil.h"

namespace {

// Builds small Type 1 fonts and PostScript programs in memory and checks what the tokenizer, the
// processor and the Type 1 import make of them. Glyph programs pass through Charstring and Glyph
// into Type1Font, which encrypts the private part and wraps it in clear text, and LoadType1 then
// has to undo each layer. The imported font goes on through LoadFromCFF, so that widths and
// outlines are compared after conversion as well. Installed fonts take the same path and are
// compared with checksums and outlines read from a fixture. The fixture class initializes the font
// code once before its tests run.
TBytes B(std::string_view s) { return TBytes(s.begin(), s.end()); }

// Type 1 encryption: Lead zero bytes ahead of the plain text.
TBytes Encrypt(const TBytes& Plain, Word R, size_t Lead = 4) {
  // The lead bytes are encrypted like the rest, because a reader decrypts them first and then
  // throws them away. With Lead 0 the output is as long as the input.
  TBytes in(Lead, 0), out;
  in.insert(in.end(), Plain.begin(), Plain.end());
  for (Byte p : in) {
    const Byte c = Byte(p ^ (R >> 8));
    // The key for the next byte depends on the cipher byte, not the plain one, and wraps at 16
    // bits. Starting from 4330 (0x10EA), a zero byte gives 0x10, and (16 + 4330) * 52845 + 22719
    // leaves 48945 (0xBF31), so a second zero byte gives 0xBF.
    R = Word((c + R) * 52845u + 22719u);
    out.push_back(c);
  }
  return out;
}

TBytes Cat(std::initializer_list<TBytes> Parts) {
  TBytes out;
  for (const TBytes& p : Parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// How the test program stores its charstrings and its encrypted section.
struct TType1Form {
  int LenIV = 4;  // -1: charstrings in the clear; 4 is also written when Write is on
  // When this is off the program has no /lenIV entry and the reader must assume 4, so any other
  // LenIV needs it on.
  bool WriteLenIV = false;
  bool Hex = false;  // eexec section as lines of hexadecimal digits
};

TBytes Charstring(const TBytes& Plain, const TType1Form& Form) {
  // The test for a negative value has to come before the cast, since size_t(-1) would ask for an
  // enormous run of lead bytes. 4330 is the charstring key; the eexec section uses 55665.
  return Form.LenIV < 0 ? Plain : Encrypt(Plain, 4330, size_t(Form.LenIV));
}

// "<name> <n> RD <n encrypted bytes> ND" for a charstring.
TBytes Glyph(const std::string& Name, const TBytes& Charstring, const TType1Form& Form) {
  // The count covers the encrypted bytes, lead bytes included, as RD reads that many from the
  // file. The leading :: is needed because the parameter Charstring hides the function of that
  // name.
  const TBytes enc = ::Charstring(Charstring, Form);
  // Exactly one space may follow RD: it is the separator, and a second one would be read as the
  // first data byte.
  return Cat({B("/" + Name + " " + std::to_string(enc.size()) + " RD "), enc, B(" ND\n")});
}

// A whole font program: clear part, eexec section with Subrs and CharStrings,
// and the trailer of zeros.
TBytes Type1Font(const std::string& Encoding, const std::vector<std::pair<std::string, TBytes>>& Glyphs,
                 const TType1Form& Form = {}) {
  // This text relies on the font dictionary that the clear part leaves on the stack. After the
  // first line the stack holds font, font, /Private and the private dictionary, and that last one
  // is also open for the definitions below.
  TBytes priv = B(
      "dup /Private 8 dict dup begin\n" +
      (Form.WriteLenIV ? "/lenIV " + std::to_string(Form.LenIV) + " def\n" : std::string()) +
      "/RD {string currentfile exch readstring pop} executeonly def\n"
      "/ND {noaccess def} executeonly def\n"
      "/NP {noaccess put} executeonly def\n"
      "/BlueValues [-15 0] def\n"
      "/StemSnapH [34 38] systemdict /internaldict known\n"
      " {1183615869 systemdict /internaldict get exec /StemSnapLength 2 copy known { get 12 lt } { pop pop true } ifelse }\n"
      " { true } ifelse { pop [43 48] } if def\n"
      "/Subrs 1 array\n");
  const TBytes subr = Charstring({11}, Form);  // return
  // The subroutine is stored while /Subrs and its array wait on the stack; NP puts it in and ND
  // then defines the array. After that, "2 index" reaches past the private dictionary and its key
  // to the font, which is to receive /CharStrings.
  priv = Cat({priv, B("dup 0 " + std::to_string(subr.size()) + " RD "), subr, B(" NP\nND\n"),
              B("2 index /CharStrings " + std::to_string(Glyphs.size()) + " dict dup begin\n")});
  for (const auto& [name, cs] : Glyphs) priv = Cat({priv, Glyph(name, cs, Form)});
  // The two ends close CharStrings and Private. The first put then stores CharStrings in the font
  // and the second stores Private, in the reverse of the order in which they were pushed.
  priv = Cat({priv, B("end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
                      "mark currentfile closefile\n")});
  // "currentdict end" closes the font dictionary but keeps it on the stack for the encrypted part.
  // FontInfo gives no underline thickness, so the value the import test expects for it cannot come
  // from here.
  const TBytes clear = B(
      "%!PS-AdobeFont-1.0: Test 1.0\n"
      "12 dict begin\n"
      "/FontInfo 3 dict dup begin /ItalicAngle -12.4 def /UnderlinePosition -90 def end readonly def\n"
      "/FontName /Test def\n"
      "/Encoding " + Encoding + " def\n"
      "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
      "currentdict end\n"
      "currentfile eexec\n");
  // The section always gets four lead bytes, whatever LenIV says. Charstrings that are already
  // encrypted are encrypted a second time here. The first cipher byte is 0xD9, which is neither
  // white space nor a hexadecimal digit, so the binary form can be told from the hexadecimal one.
  TBytes section = Encrypt(priv, 55665);
  if (Form.Hex) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < section.size(); ++i) {
      text += digits[section[i] >> 4];
      text += digits[section[i] & 15];
      // Each line holds 32 bytes as 64 digits, and the reader has to skip the breaks between them.
      if (i % 32 == 31) text += '\n';
    }
    section = B(text);
  }
  return Cat({clear, section, B("\n" + std::string(512, '0') + "\ncleartomark\n")});
}

// Type 1 charstring: hsbw, a square, endchar.
TBytes Square(int Width) {
  // The side bearing of 50 sets the starting point, so the zero move stays at (50, 0). The three
  // lines lead to (150, 0), (150, 100) and (50, 100), and closing the path supplies the fourth
  // side.
  return TCS().N(50).N(Width).Op(13).N(0).N(0).Op(21).N(100).Op(6).N(100).Op(7).N(-100).Op(6).Op(9).Op(14);
}

class PSInterpreter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeFonts(); }
};

TEST_F(PSInterpreter, TokensOfEveryKind) {
  // The octal escape \101 is "A", and a backslash before a line end, here CR LF, joins the lines
  // without adding a character. In a name, #42 stands for "B". A lone ">" is expected as an empty
  // string token, and a tab as a token of its own.
  TPSTokenizer t(B("% note\r\n(a\\(b\\)\\101\\\r\nc) <41 4a2> << >> > /A#42 -3.25e1 +7 .5 [ ] { } null true R -| |- \"\tx"));
  struct {
    TPSTokenKind Kind;
    const char* Text;
    std::string Bytes;
    double Number;
  } expected[] = {{pstComment, " note", "", 0},     {pstString, "", "a(b)Ac", 0}, {pstHexString, "", "AJ ", 0},
                  {pstDictBegin, "", "", 0},         {pstDictEnd, "", "", 0},      {pstString, "", "", 0},
                  {pstLiteralName, "AB", "", 0},     {pstNumber, "-3.25e1", "", -32.5},
                  {pstNumber, "+7", "", 7},          {pstNumber, ".5", "", 0.5},   {pstArrayBegin, "", "", 0},
                  {pstArrayEnd, "", "", 0},          {pstProcBegin, "", "", 0},    {pstProcEnd, "", "", 0},
                  {pstNull, "null", "", 0},          {pstTrue, "true", "", 0},     {pstR, "R", "", 0},
                  {pstName, "-|", "", 0},            {pstName, "|-", "", 0},       {pstName, "\"", "", 0},
                  {pstTab, "", "", 0},               {pstName, "x", "", 0}};
  // A missing last hexadecimal digit counts as 0, so <41 4a2> is read as 0x41, 0x4A and 0x20.
  expected[2].Bytes = std::string("AJ") + char(0x20);
  for (const auto& e : expected) {
    ASSERT_TRUE(t.ScanToken(true)) << e.Text;
    EXPECT_EQ(t.Token.Kind, e.Kind) << e.Text;
    // Strings carry their content in Bytes, so their Text is not compared.
    if (e.Kind != pstString && e.Kind != pstHexString) EXPECT_EQ(StringToUTF8(t.Token.Text), e.Text);
    EXPECT_EQ(std::string(t.Token.Bytes.begin(), t.Token.Bytes.end()), e.Bytes) << e.Text;
    EXPECT_DOUBLE_EQ(t.Token.Number, e.Number) << e.Text;
  }
  EXPECT_FALSE(t.ScanToken(true));
  EXPECT_TRUE(t.AtEnd());
}

// Runs the program and answers the stack from bottom to top as text.
std::string StackAfter(const std::string& Program) {
  TPSProcessor p(B(Program));
  p.Run();
  std::string out;
  // Peek(0) is the top and negative indexes go down from it. With three items the loop visits -2,
  // -1 and 0; with none it starts at 1 and the answer is empty.
  for (Integer i = -(p.Stack.Count() - 1); i <= 0; ++i) {
    if (!out.empty()) out += ' ';
    out += StringToUTF8(p.Stack.Peek(i)->AsString());
  }
  return out;
}

TEST_F(PSInterpreter, OperatorsAsProgramsUseThem) {
  // A loop with step 0 must end without pushing anything, which is why "0 0 3 {} for" leaves no
  // trace. Reading past the end of an array gives an empty item that prints as 0. On a number, not
  // flips the bits, so 5 becomes -6.
  const struct {
    const char* Program;
    const char* Stack;
  } cases[] = {
      {"/d 4 dict def d begin /x 1 def /x 2 def end d /x get", "2"},
      {"0 1 3 {} for", "0 1 2 3"},
      {"0 0 3 {} for 3 -1 1 {} for", "3 2 1"},
      {"5 2 sub 1.5 add", "4.5"},
      {"1 2 3 mark 4 5 cleartomark", "1 2 3"},
      {"1 2 exch 7 8 1 index", "2 1 7 8 7"},
      {"/t true def true {1} {2} ifelse false {1} {2} ifelse", "1 2"},
      {"true {1} if false {2} if", "1"},
      {"true not 5 not", "false -6"},
      {"/a 3 array def a 1 (x) put a 1 get a 7 get", "x 0"},
      {"/s 2 string def s 0 get", "0"},
      {"systemdict /none known 3 dict dup /k 1 put /k known", "false true"},
      {"/p {1 {2 {3} exec} exec} def p", "1 2 3"},
      {"[1 [2] /n] 0 get", "0"},
      {"StandardEncoding 65 get StandardEncoding 0 get", "A .notdef"},
      // get and put without a key or an object give an empty item
      {"5 dict /missing get (lit) 0 get [1 2] 0 get 7 8 put 9", "0 0 9"},
      // names nothing defines do nothing; other values are pushed
      {"1 frobnicate /v 5 def v", "1 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(StackAfter(c.Program), c.Stack) << c.Program;
}

// The operators of PDF calculator functions.
TEST_F(PSInterpreter, CalculatorOperators) {
  // idiv cuts toward zero and mod takes the sign of the dividend: -7 gives -3 and -1. A half
  // rounds upward, so 2.5 becomes 3 and -2.5 becomes -2. Angles are in degrees, and a shift by 40
  // leaves 0.
  const struct {
    const char* Program;
    const char* Stack;
  } cases[] = {
      {"3 4 mul 1 4 div 7 2 idiv -7 2 idiv 7 3 mod -7 3 mod", "12 0.25 3 -3 1 -1"},
      {"2 neg -3 abs 1.5 ceiling -1.5 ceiling 1.5 floor 2.5 round -2.5 round -2.7 truncate", "-2 3 2 -1 1 3 -2 -2"},
      {"16 sqrt 90 sin 0 cos 1 1 atan 0 -1 atan 2 10 exp 1 ln 100 log", "4 1 1 45 180 1024 0 2"},
      {"3.7 cvi 2 cvr -3.7 cvi", "3 2 -3"},
      {"1 1 eq 1 2 ne 2 1 gt 1 1 ge 1 2 lt 2 1 le", "true true true true true false"},
      {"true false and true false or true true xor 12 10 and 12 10 or 12 10 xor", "false true false 8 14 6"},
      {"1 4 bitshift 16 -2 bitshift 1 40 bitshift", "16 4 0"},
      {"1 2 3 2 copy 0 copy", "1 2 3 2 3"},
      {"1 2 3 4 3 1 roll 5 6 2 -1 roll", "1 4 2 3 6 5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StackAfter(c.Program), c.Stack) << c.Program;
  // A procedure with a branch, as a calculator runs it.
  TPSProcessor p(B("{dup 0.5 gt {pop 1} {2 mul} ifelse}"));
  // The operand goes in before Run, which pushes the procedure above it. ExecuteTop then finds the
  // procedure on top and 0.3 below; 0.3 is not above 0.5, so it is doubled.
  p.PushNumber(0.3);
  p.Run();
  p.ExecuteTop();
  EXPECT_DOUBLE_EQ(p.Stack.Pop()->Number, 0.6);
  // Division by zero, and counts that are negative or larger than the stack, must raise the font
  // exception.
  for (const char* bad : {"1 0 div", "1 0 idiv", "1 0 mod", "1 2 5 copy", "1 3 1 roll", "1 -1 copy"})
    EXPECT_THROW(StackAfter(bad), EHtFontException) << bad;
}

TEST_F(PSInterpreter, CalculatorProcedure) {
  TPSProcessor p(B("{1 exch sub}"));
  p.Run();
  // The procedure is taken off so that its operand can go beneath it, then pushed back. This
  // relies on the popped item staying valid while the number is pushed.
  TPSStackItem* proc = p.Stack.Pop();
  p.PushNumber(0.25);
  p.Stack.Push(proc);
  p.ExecuteTop();
  EXPECT_DOUBLE_EQ(p.Stack.Pop()->Number, 0.75);
  EXPECT_EQ(p.Stack.Count(), 0);
}

TEST_F(PSInterpreter, ReadStringTakesTheCountedBytesAfterOneSpace) {
  // Of the two spaces after RD the first is the separator and the second is data. The unbalanced
  // parenthesis must be taken as a plain byte. The "c" left over is an undefined name that does
  // nothing, so three items remain.
  TPSProcessor p(B("/RD {string currentfile exch readstring pop} def /g 4 RD  ab)c 7"));
  p.Run();
  ASSERT_EQ(p.Stack.Count(), 3);
  EXPECT_EQ(p.Stack.Peek(0)->Number, 7);
  const TBytes& got = p.Stack.Peek(-1)->Bytes;
  EXPECT_EQ(std::string(got.begin(), got.end()), " ab)");
  EXPECT_EQ(StringToUTF8(p.Stack.Peek(-2)->Text), "g");
}

TEST_F(PSInterpreter, EexecStopsAtTheTrailerOfZeros) {
  // Both characters of the CR LF have to be skipped before decryption starts. The mark is set
  // inside the section and cleared after it, which shows that both parts share one stack: 1, 2, 3
  // and 5 remain.
  const TBytes program = Cat({B("1 currentfile eexec\r\n"), Encrypt(B("2 3 mark 4"), 55665),
                              B(std::string(512, '0') + "\n\n cleartomark 5")});
  TPSProcessor p(program);
  p.Run();
  EXPECT_EQ(p.Stack.Count(), 4);
  EXPECT_EQ(p.Stack.Peek(0)->Number, 5);
  EXPECT_EQ(p.Stack.Peek(-3)->Number, 1);
}

TEST_F(PSInterpreter, StackErrors) {
  // The message is compared too, so each program must fail at the intended check and not at some
  // other one.
  const struct {
    const char* Program;
    const char* Message;
  } cases[] = {
      {"pop", "Pop from empty PS stack"},
      {"1 exch", "PS stack index out of bounds"},
      {"1 2 5 index", "PS stack index out of bounds"},
      {"1 -1 index", "PS stack index out of bounds"},
      {"100000 array", "PS size out of bounds"},
      {"-1 string", "PS size out of bounds"},
      {"0 1 1000000 {} for", "PS size out of bounds"},
      {"/r {r} def r", "PS procedures nested too deeply"},
      {"/r {r r} def 0 1 90 {pop r} for", "PS procedures nested too deeply"},
  };
  for (const auto& c : cases) {
    TPSProcessor p(B(c.Program));
    try {
      p.Run();
      ADD_FAILURE() << c.Program << " ran";
    } catch (const EHtFontException& e) {
      EXPECT_EQ(StringToUTF8(e.Message()), c.Message) << c.Program;
    }
  }
}

TEST_F(PSInterpreter, NestingAndBudgetBoundHostilePrograms) {
  // Bodies nested deeper than any program needs.
  EXPECT_THROW(TPSProcessor(B(std::string(200, '{'))).Run(), EHtFontException);
  // Doubling calls stay under the nesting bound but would never end.
  std::string prog = "/a0 {1 pop} def\n";
  // Each procedure calls the one before it twice, so a59 would run a0 2^59 times while the calls
  // nest only about 60 deep. Only a limit on the work done can stop it.
  for (int i = 1; i < 60; ++i)
    prog += "/a" + std::to_string(i) + " {a" + std::to_string(i - 1) + " a" + std::to_string(i - 1) + "} def\n";
  prog += "a59";
  try {
    TPSProcessor(B(prog)).Run();
    ADD_FAILURE() << "ran to its end";
  } catch (const EHtFontException& e) {
    EXPECT_EQ(StringToUTF8(e.Message()), "PS program runs too long");
  }
}

TEST_F(PSInterpreter, Type1FontEncodedByStandardImportsItsGlyphs) {
  // Glyphs are expected in the order of their codes after .notdef. StandardEncoding has no entry
  // named "unused", so that charstring is dropped.
  TCFFFont font;
  font.LoadType1(Type1Font("StandardEncoding", {{".notdef", TCS().N(0).N(250).Op(13).Op(14)},
                                                {"A", Square(600)},
                                                {"B", Square(700)},
                                                {"unused", Square(800)}}));
  ASSERT_EQ(font.FCharStrings.size(), 3u);  // .notdef, A, B: "unused" has no code
  EXPECT_EQ(font.GlyphName(0), u".notdef");
  EXPECT_EQ(font.GlyphName(1), u"A");
  EXPECT_EQ(font.GlyphName(2), u"B");
  EXPECT_EQ(font.FGlyphCodes, (std::vector<Word>{0, 'A', 'B'}));
  // The program says -12.4; the field holds a whole number.
  EXPECT_EQ(font.FItalicAngle, -12);
  EXPECT_EQ(font.FUnderlinePosition, -90);
  EXPECT_EQ(font.FUnderlineThickness, 50);
  ASSERT_EQ(font.FLocalSubrs.size(), 1u);
  // One byte is left once the four lead bytes are gone, so this checks the decryption of
  // subroutines as well.
  EXPECT_EQ(font.FLocalSubrs[0], TPSSubroutines{TBytes{11}});
  EXPECT_TRUE(font.FEncodingName.empty());

  TOTFFont otf;
  otf.LoadFromCFF(font);
  EXPECT_EQ(otf.GetAdvanceWidth(1), 600);
  EXPECT_EQ(otf.GetAdvanceWidth(2), 700);
  EXPECT_EQ(OnCurveContours(otf.Glyf->Glyphs[1]),
            (std::vector<std::vector<std::pair<int, int>>>{{{50, 0}, {150, 0}, {150, 100}, {50, 100}}}));
}

TEST_F(PSInterpreter, HexSectionsAndLenIV) {
  // LenIV 0 differs from -1: the charstrings are still encrypted, only without lead bytes. The
  // fifth case leaves /lenIV out and depends on the default. The hexadecimal form changes the
  // outer section only.
  const struct {
    TType1Form Form;
    const char* What;
  } cases[] = {
      {{4, true, false}, "lenIV 4 written"},
      {{0, true, false}, "lenIV 0"},
      {{7, true, false}, "lenIV 7"},
      {{-1, true, false}, "charstrings in the clear"},
      {{4, false, true}, "hexadecimal section"},
      {{-1, true, true}, "hexadecimal section, charstrings in the clear"},
  };
  for (const auto& c : cases) {
    TCFFFont font;
    font.LoadType1(Type1Font("StandardEncoding", {{".notdef", TCS().N(0).N(250).Op(13).Op(14)}, {"A", Square(600)}},
                             c.Form));
    ASSERT_EQ(font.FCharStrings.size(), 2u) << c.What;
    ASSERT_EQ(font.FLocalSubrs.size(), 1u) << c.What;
    EXPECT_EQ(font.FLocalSubrs[0], TPSSubroutines{TBytes{11}}) << c.What;
    TOTFFont otf;
    otf.LoadFromCFF(font);
    EXPECT_EQ(otf.GetAdvanceWidth(1), 600) << c.What;
    EXPECT_EQ(OnCurveContours(otf.Glyf->Glyphs[1]),
              (std::vector<std::vector<std::pair<int, int>>>{{{50, 0}, {150, 0}, {150, 100}, {50, 100}}}))
        << c.What;
  }
}

TEST_F(PSInterpreter, Type1FontWithItsOwnEncoding) {
  // On each turn the loop has the array and the index on the stack; "1 index exch" puts a second
  // reference to the array under the index, so put uses that one and the array survives for the
  // next turn.
  const std::string encoding = "256 array 0 1 255 {1 index exch /.notdef put} for dup 66 /B put dup 97 /A put";
  TCFFFont font;
  font.LoadType1(Type1Font(encoding, {{".notdef", TCS().N(0).N(250).Op(13).Op(14)}, {"A", Square(600)}, {"B", Square(700)}}));
  ASSERT_EQ(font.FCharStrings.size(), 3u);
  // B comes first because its code 66 is below the 97 given to A, although the font lists A first.
  EXPECT_EQ(font.GlyphName(1), u"B");
  EXPECT_EQ(font.GlyphName(2), u"A");

  // Without an encoding array nothing is imported and the name is kept.
  TCFFFont named;
  // Here /Encoding is a bare name instead of an array, so no code leads to a glyph.
  named.LoadType1(Type1Font("/Custom", {{"A", Square(600)}}));
  EXPECT_TRUE(named.FCharStrings.empty());
  EXPECT_EQ(named.FEncodingName, u"Custom");
}

// ---- The installed Type 1 fonts against the reference reader -------------------


struct TType1Reference {
  std::string Path;
  // Set when the segment headers have to be removed before the file is loaded.
  bool Stripped = false;
  size_t Glyphs = 0;
  // These are checksums over one line per glyph, not the lists themselves, so a mismatch does not
  // tell which glyph differs.
  std::string Names, Codes, Advances;
  std::vector<std::pair<size_t, TRefOutline>> Outlines;
};


std::vector<TType1Reference> ReadReference() {
  std::vector<TType1Reference> refs;
  // A "font" line opens a record and the other keys fill the latest one, so it must come before
  // them; back() on an empty vector is undefined.
  ReadKeyedLines("tests/fixtures/fonts/type1reference.txt", [&](const std::string& key, std::istringstream& s) {
    if (key == "font") {
      refs.emplace_back();
      int stripped = 0;
      s >> refs.back().Path >> stripped;
      refs.back().Stripped = stripped;
    } else if (key == "glyphs") {
      s >> refs.back().Glyphs;
    } else if (key == "names") {
      s >> refs.back().Names;
    } else if (key == "codes") {
      s >> refs.back().Codes;
    } else if (key == "advances") {
      s >> refs.back().Advances;
    } else if (key == "outline") {
      size_t glyph = 0;
      s >> glyph;
      refs.back().Outlines.push_back({glyph, ParseOutline(s)});
    }
  });
  return refs;
}



TBytes ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A .pfb without its segment headers: the segments' bytes end to end.
TBytes StripSegments(const TBytes& Data) {
  TBytes out;
  size_t pos = 0;
  // A segment header is 0x80, a type and a four-byte length. Types 1 and 2 hold text and binary
  // data; anything else ends the loop. Data that does not begin with such a header gives an empty
  // result.
  while (pos + 6 <= Data.size() && Data[pos] == 0x80 && (Data[pos + 1] == 1 || Data[pos + 1] == 2)) {
    // The length is stored low byte first: 2C 01 00 00 is 44 + 256 = 300. The top byte is widened
    // before its shift because it could overflow an int.
    const size_t n = Data[pos + 2] | Data[pos + 3] << 8 | Data[pos + 4] << 16 | size_t(Data[pos + 5]) << 24;
    // A length that runs past the end is cut to what is left. The subtraction cannot wrap, since
    // the loop has checked that six header bytes are there.
    const size_t take = std::min(n, Data.size() - pos - 6);
    out.insert(out.end(), Data.begin() + std::ptrdiff_t(pos + 6), Data.begin() + std::ptrdiff_t(pos + 6 + take));
    pos += 6 + take;
  }
  return out;
}

// The program as a PFA keeps it: the encrypted section in lines of hexadecimal digits.
TBytes TextForm(const TBytes& Data) {
  const std::string text(Data.begin(), Data.end());
  size_t start = text.find("eexec");
  if (start == std::string::npos) return Data;
  start += 5;
  while (start < text.size() && (text[start] == '\r' || text[start] == '\n')) ++start;
  // The first run of 64 zeros marks the end of the encrypted section. Without one the data is
  // returned unchanged.
  const size_t end = text.find(std::string(64, '0'), start);
  if (end == std::string::npos) return Data;
  static const char digits[] = "0123456789ABCDEF";
  std::string out = text.substr(0, start);
  for (size_t i = start; i < end; ++i) {
    // The cast matters where char is signed: a byte above 127 would otherwise be negative and
    // index outside the digits.
    out += digits[Byte(text[i]) >> 4];
    out += digits[Byte(text[i]) & 15];
    if ((i - start) % 32 == 31) out += '\n';
  }
  out += '\n' + text.substr(end);
  return B(out);
}

TEST_F(PSInterpreter, InstalledType1FontsReadLikeTheReference) {
  const std::vector<TType1Reference> refs = ReadReference();
  ASSERT_FALSE(refs.empty());
  for (const TType1Reference& ref : refs) {
    // A font that cannot be read here is passed over, so how many are compared depends on the
    // machine.
    if (access(ref.Path.c_str(), R_OK) != 0) continue;
    SCOPED_TRACE(ref.Path);
    TBytes bytes = ReadFile(ref.Path);
    if (ref.Stripped) bytes = StripSegments(bytes);
    TCFFFont program;
    program.LoadType1(bytes);
    // The loops below index by the reference's glyph count, so a different count must stop the
    // test first.
    ASSERT_EQ(program.FCharStrings.size(), ref.Glyphs);
    // The position comes from the element's address, which works only because ref refers into the
    // vector. Entries 0, 5, 10 and so on are chosen, counting the ones passed over.
    if ((&ref - refs.data()) % 5 == 0) {  // a few in the text form too: the same charstrings
      TCFFFont asText;
      asText.LoadType1(TextForm(bytes));
      EXPECT_EQ(asText.FCharStrings, program.FCharStrings) << "text form";
    }
    std::string names, codes, advances;
    // The line break after each value is part of the checksummed text, so the format must stay the
    // same as the one behind the fixture.
    for (size_t i = 0; i < ref.Glyphs; ++i) {
      names += StringToUTF8(program.GlyphName(Integer(i))) + "\n";
      codes += std::to_string(program.FGlyphCodes[i]) + "\n";
    }
    EXPECT_EQ(Crc(names), ref.Names);
    EXPECT_EQ(Crc(codes), ref.Codes);
    TOTFFont font;
    font.LoadFromCFF(program);
    // Advances are read from the converted font, so a fault in LoadFromCFF shows here even when
    // names and codes agree.
    for (size_t i = 0; i < ref.Glyphs; ++i) advances += std::to_string(font.GetAdvanceWidth(Integer(i))) + "\n";
    EXPECT_EQ(Crc(advances), ref.Advances);
    for (const auto& [glyph, outline] : ref.Outlines)
      EXPECT_EQ(OutlineFault(font.Glyf->Glyphs[glyph], outline), "")
          << "glyph " << glyph << " " << StringToUTF8(program.GlyphName(Integer(glyph)));
  }
}

}  // namespace
