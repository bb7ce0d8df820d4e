// The standard library's routines: programs beside the oracle's output, and the
// library's own rules and bad input as tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "rtl/fileutils.h"
#include "script/script_init.h"
#include "scripttest.h"

namespace {

using namespace scripttest;

// Output of a program, or "error: " and the message's first line.
std::string RunScript(const String& text) {
  gOut.clear();
  auto p = std::make_unique<THtScriptParser>(text);
  p->RegisterMagicFunc(u"print", Print, -1, u"");
  try {
    p->Run();
  } catch (const Exception& e) {
    const std::string m = U8(e.Message());
    gOut += "error: " + m.substr(0, m.find(" at line "));
  }
  return gOut;
}

struct TCase {
  const char16_t* text;
  const char* expected;  // program output, or "error: " and the message
};

void ExpectCases(std::initializer_list<TCase> Cases) {
  for (const TCase& c : Cases) EXPECT_EQ(RunScript(c.text), c.expected) << U8(c.text);
}

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeScript(); }
};

}  // namespace

TEST_F(LibraryTest, ProgramsMatchTheOracle) {
  ExpectGoldenPrograms("tests/script/golden/library", [](const String& t) { return RunScript(t); });
}

TEST_F(LibraryTest, MagicFunctions) {
  ExpectCases({
      // Inc and Dec change variables only; Inc keeps its integer result.
      {u"var d: double; begin d := 1.5; print(Inc(d, 2)); print(d); end;", "4\n3.5\n"},
      {u"var d: double; begin d := 1.5; print(Dec(d)); print(d); end;", "0.5\n0.5\n"},
      {u"var s: string; begin s := 'a'; Inc(s, 'b'); end;",
       "error: Could not convert variant of type (UnicodeString) into type (Integer)"},
      {u"Inc(3);", "error: Variable required for Inc procedure"},
      {u"Dec(2 + 1);", "error: Variable required for Dec procedure"},
      {u"Delete('abc', 1, 1);", "error: Variable required for Delete procedure"},
      {u"Insert('x', 'abc', 1);", "error: Variable required for Insert procedure"},
      {u"var i: integer; begin i := 1; Inc(i, 2, 3); end;", "error: Parameter count mismatch for function Inc"},
      {u"var s: string; begin s := 'abc'; Delete(s, -5, 2147483647); Delete(s, 2147483647, -1); print(s); end;",
       "abc\n"},
      {u"var s: string; begin s := 'abc'; Insert('x', s, -2147483647 - 1); print(s); end;", "xabc\n"},
      // High of type codes, strings and everything else.
      // The engine's Word is a 16-bit signed kind.
      {u"print(High(Word), ' ', High(Integer), ' ', High(Cardinal));", "32767 2147483647 4294967295\n"},
      {u"print(High(Byte), ' ', High('abcde'), ' ', High(true), ' ', High(MakeArray(1, 2, 3)));", "255 5 -1 2\n"},
      {u"print(Length(MakeArray(1, 2)), ' ', Length('ab'), ' ', Length(3));", "2 2 -1\n"},
      // Decode: pairs, then the optional default.
      {u"print(Decode(2, 1, 'A', 2, 'B', 'C'), Decode(3, 1, 'A', 2, 'B', 'C'));", "BC\n"},
      {u"print('[', Decode(3, 1, 'A', 2, 'B'), ']');", "[]\n"},
      {u"print('<' + Decode(1, 1, 'A', 2, 'B') + '>');", "<A>\n"},
      {u"print(StrIn('b', 'a', 'b'), StrIn('z', 'a', 'b'), StrIn('b', 'a', 'b') and true);", "TrueFalseTrue\n"},
      {u"print(Iif(1 > 2, 'y', 'n'), IfThen(true, 1, 2));", "n1\n"},
      // Max of equal values is B; Assigned by kind.
      {u"var a, b: string; begin a := 'x'; b := 'x'; print(Max(a, b)); end;", "x\n"},
      {u"var o, e: TObject; s: string; begin o := TObject.Create; s := 'x'; "
       u"print(Assigned(nil), Assigned(o), Assigned(e), Assigned(s)); end;",
       "FalseTrueFalseTrue\n"},
      // SetLength: an array's high bound, a declared array, #0 padding of texts.
      {u"var a: variant; begin a := MakeArray(1, 2); SetLength(a, 3); print(Length(a)); end;", "4\n"},
      {u"var a: array of integer; begin SetLength(a, 2); print(Length(a), a[2]); end;", "30\n"},
      {u"var s: string; begin s := 'ab'; SetLength(s, 4); print(Length(s), Ord(s[4])); end;", "40\n"},
      {u"var i: integer; begin i := 1; SetLength(i, 2); end;", "error: SetLength works for string or array variables only"},
      {u"var s: string; begin SetLength(s, 2147483647); end;", "error: SetLength: length 2147483647 out of range"},
      {u"var s: string; begin SetLength(s, -1); end;", "error: SetLength: length -1 out of range"},
      // ExceptionMessage: the handled exception's message, empty outside.
      {u"try raise Exception.Create('outer') except try raise Exception.Create('inner') except "
       u"print(ExceptionMessage) end; print(ExceptionMessage) end; print('[' + ExceptionMessage + ']');",
       "inner\nouter\n[]\n"},
      {u"var x: integer; begin x := 4; print(Eval('x * 2 + 1')); end;", "9\n"},
      {u"print(Format('%s=%d', MakeArray('a', 5)));", "a=5\n"},
      {u"print(Format('%d', 5));", "error: Could not convert variant to an array"},
      // FreeAndNil: nil stays, a script-made object is freed, the variable cleared.
      {u"var o: TObject; v: variant; begin o := nil; v := null; FreeAndNil(o); FreeAndNil(v); o := TObject.Create; FreeAndNil(o); print(Assigned(o)); end;",
       "False\n"},
      {u"var s: string; begin s := 'x'; FreeAndNil(s); end;", "error: Object instance expected"},
      {u"print($('div'));", "error: JQuery $() function is available only inside HTML document"},
  });
}

TEST_F(LibraryTest, SystemMathAndDateRules) {
  ExpectCases({
      {u"print(Integer(Null), '|', string(Null), '|', Integer('12'), '|', string(3));", "0||12|3\n"},
      // Swap exchanges the two low bytes and keeps the upper half.
      {u"print(Swap($12345678), ' ', Swap($FF), ' ', Swap(-2));", "305428566 65280 -257\n"},
      {u"print(char(65), Ord(char(65535)));", "A65535\n"},
      {u"print(char(65536));", "error: Character code 65536 out of range"},
      {u"print(char(-1));", "error: Character code -1 out of range"},
      {u"print(UTF8Decode(UTF8Encode('aé€')) = 'aé€');", "True\n"},
      {u"print(Round(1e300));", "error: Invalid floating point operation"},
      {u"print(Trunc(0/0));", "error: Invalid floating point operation"},
      {u"var i, r: integer; ok: boolean; begin ok := true; for i := 1 to 200 do begin r := Random(3); "
       u"ok := ok and (r >= 0) and (r < 3) end; print(ok, Random(0), Random(-5)); end;",
       "True00\n"},
      {u"print(Pred(-2147483647 - 1), ' ', Succ(2147483647));", "2147483647 -2147483648\n"},
      {u"print(Copy('abc', 2), Copy('abc', -2147483647 - 1, 2147483647), Copy('abc', 2147483647, 2147483647));",
       "bcabc\n"},
      // PosEx searches from Offset, so the usual loop ends.
      {u"var p, n: integer; begin p := PosEx('a', 'banana', 1); while p > 0 do begin n := n + 1; "
       u"p := PosEx('a', 'banana', p + 1) end; print(n); end;",
       "3\n"},
      {u"MkDir('/tmp/never-made-by-a-script');", "error: MkDir is not allowed here"},
      {u"RmDir('/tmp');", "error: RmDir is not allowed here"},
      {u"print(RoundTo(2.675), ' ', SimpleRoundTo(-0.5, 0), ' ', RoundTo(1, 400));", "2.68 -1 0\n"},
      {u"print(DaysInAMonth(2024, 13));", "error: Invalid month 13"},
      {u"print(YearOf(1e10), MonthOf(-1e10));", "00\n"},
  });
}

TEST_F(LibraryTest, DirectoriesAndSleepFollowTheHost) {
  const std::string dir = "/tmp/vt-library-test-" + std::to_string(getpid());
  const String d = UTF8ToString(dir);
  THtScriptParser p(u"MkDir('" + d + u"'); MkDir('" + d + u"');");
  p.AllowExternalRoutines = true;
  try {
    p.Run();
    ADD_FAILURE() << "a second MkDir of the same folder must fail";
  } catch (const Exception& e) {
    EXPECT_NE(U8(e.Message()).find(dir), std::string::npos) << U8(e.Message());
  }
  EXPECT_TRUE(DirectoryExists(d));
  THtScriptParser q(u"RmDir('" + d + u"');");
  q.AllowExternalRoutines = true;
  q.Run();
  EXPECT_FALSE(DirectoryExists(d));
  // Halt from another thread ends a long Sleep early.
  THtScriptParser s(u"Sleep(60000);");
  std::thread stopper([&s] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.Halt();
  });
  const auto start = std::chrono::steady_clock::now();
  try {
    s.Run();
  } catch (const Exception&) {
  }
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}
