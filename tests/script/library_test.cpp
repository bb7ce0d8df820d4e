// The standard library's routines: programs beside the oracle's output, and the
// library's own rules and bad input as tables.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "rtl/fileutils.h"
#include "rtl/streams.h"
#include "script/script_init.h"
#include "scripttest.h"

namespace {

using namespace scripttest;

// Output of a program, or "error: " and the message's first line; AllowFiles is
// the host's switch for files.
std::string RunScript(const String& text, bool AllowFiles = false) {
  // gOut is shared by the runs in this program, so it has to be emptied first or the output of the
  // previous script would stand in front of this one. The direct parser runs further down clear it
  // for the same reason.
  gOut.clear();
  // The parser lives until the function returns. The result is copied from gOut before the
  // parser's destructor runs, so anything written while the parser is torn down is not part of the
  // returned text.
  auto p = std::make_unique<THtScriptParser>(text);
  p->AllowExternalRoutines = AllowFiles;
  // The scripts call print with anything from one argument to a dozen, hence the count of -1. The
  // name must be registered before Run, since the script text refers to it.
  p->RegisterMagicFunc(u"print", Print, -1, u"");
  try {
    // Output printed before an exception stays in gOut and the error text is appended to it, so a
    // script that prints and then fails yields both. Only Exception is turned into text; another
    // kind of C++ exception would leave this function and fail the test.
    p->Run();
  } catch (const Exception& e) {
    const std::string m = U8(e.Message());
    // The message is cut before " at line ", which keeps source positions out of the expected
    // texts. Without that phrase find gives npos and substr keeps the whole message. A message
    // that contains the phrase for its own reasons would be cut there as well.
    gOut += "error: " + m.substr(0, m.find(" at line "));
  }
  return gOut;
}

// One table row. The expected text is compared as a C string, which ends at its first zero
// character, so a script whose output contains #0 cannot match a row. Such a script has to print
// the character's number instead, as the SetLength row does with Ord(s[4]).
struct TCase {
  const char16_t* text;
  const char* expected;  // program output, or "error: " and the message
};

// Runs the rows in order, each in a parser of its own, so variables do not carry over from row to
// row. AllowFiles stays false here, which is what the "is not allowed here" rows rely on.
// EXPECT_EQ lets the remaining rows run after a mismatch, and because the failures all report this
// one source line, the script text is added to tell them apart.
void ExpectCases(std::initializer_list<TCase> Cases) {
  for (const TCase& c : Cases) EXPECT_EQ(RunScript(c.text), c.expected) << U8(c.text);
}

class LibraryTest : public ::testing::Test {
 protected:
  // Called before each test, so InitializeScript must bear repeated calls within one process. The
  // fixture holds no state of its own.
  void SetUp() override { InitializeScript(); }
};

}  // namespace

TEST_F(LibraryTest, ProgramsMatchTheOracle) {
  // The lambda is needed because a default argument is not part of a function's type: RunScript
  // itself would still count as taking two parameters. Through the lambda AllowFiles is false, so
  // the golden programs run without file access.
  ExpectGoldenPrograms("tests/script/golden/library", [](const String& t) { return RunScript(t); });
}

// Lists filled, sorted, searched and split; literals, Int64 counters, %g and %e;
// continue and break in handlers; for-in over arrays and texts.
TEST_F(LibraryTest, EverydayProgramsMatchTheOracle) {
  ExpectGoldenPrograms("tests/script/golden/everyday", [](const String& t) { return RunScript(t); });
}

// Covers routines that need more than plain argument values: some write back to the caller's
// variable, some take a varying number of arguments. The rows therefore check both the result and
// the variable afterwards, and what happens when a literal or an expression stands where a
// variable is required.
TEST_F(LibraryTest, MagicFunctions) {
  // Inc(d, 2) on 1.5 returns 4 while d becomes 3.5, so the returned value is rounded and the
  // stored one is not; Dec returns the unrounded 0.5. Printed values run together: "322" is length
  // 3, High 2 and the kept element 2. An array resized to 0 gives "0-1", length 0 and High -1.
  // Delete and Insert take extreme positions without overflow: deleting from -5 leaves 'abc', and
  // inserting at the lowest integer puts the text in front.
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
      // SetLength: an array's element count, a declared array, #0 padding of texts.
      {u"var a: variant; begin a := MakeArray(1, 2); SetLength(a, 3); print(Length(a), High(a), a[1]); end;",
       "322\n"},
      {u"var a: array of integer; begin SetLength(a, 2); print(Length(a), High(a), a[1]); end;", "210\n"},
      {u"var a: array of integer; begin SetLength(a, 2); a[2] := 1; end;",
       "error: Variant or safe array index out of bounds"},
      {u"var a: variant; begin a := MakeArray(1); SetLength(a, 0); print(Length(a), High(a)); end;", "0-1\n"},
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

// Mostly the edges of number and date ranges. Some out-of-range input raises an error, such as
// Round(1e300) or month 13, and some quietly gives 0, such as YearOf(1e10) or Random(-5). A change
// that makes these uniform would break rows here.
TEST_F(LibraryTest, SystemMathAndDateRules) {
  // Swap($12345678) is $12347856, which is 305428566; Swap(-2) turns $FFFFFFFE into $FFFFFEFF,
  // which is -257. Pred of the Int64 constant gives -2147483649, while Pred of the same number
  // held in an Integer wraps to 2147483647. UTF8Encode('aé€') has 1 + 2 + 3 = 6 bytes. The PosEx
  // loop finds the letter at 2, 4 and 6, then searches from 7, gets 0 and stops with a count of 3.
  ExpectCases({
      {u"print(Integer(Null), '|', string(Null), '|', Integer('12'), '|', string(3));", "0||12|3\n"},
      // Swap exchanges the two low bytes and keeps the upper half.
      {u"print(Swap($12345678), ' ', Swap($FF), ' ', Swap(-2));", "305428566 65280 -257\n"},
      {u"print(char(65), Ord(char(65535)));", "A65535\n"},
      {u"print(char(65536));", "error: Character code 65536 out of range"},
      {u"print(char(-1));", "error: Character code -1 out of range"},
      {u"print(UTF8Decode(UTF8Encode('aé€')) = 'aé€');", "True\n"},
      // UTF8Encode's bytes reach the script as an 8-bit text.
      {u"var s: ansistring; begin s := UTF8Encode('aé€'); print(Length(s), ' ', High(UTF8Encode('é'))); end;",
       "6 2\n"},
      {u"print(Round(1e300));", "error: Invalid floating point operation"},
      {u"print(Trunc(0/0));", "error: Invalid floating point operation"},
      {u"var i, r: integer; ok: boolean; begin ok := true; for i := 1 to 200 do begin r := Random(3); "
       u"ok := ok and (r >= 0) and (r < 3) end; print(ok, Random(0), Random(-5)); end;",
       "True00\n"},
      // An Integer wraps; an Int64 (the constant -2147483647 - 1 is one) keeps 64 bits.
      {u"var i: integer; begin i := -2147483647 - 1; "
       u"print(Pred(-2147483647 - 1), ' ', Succ(2147483647), ' ', Pred(i)); end;",
       "-2147483649 -2147483648 2147483647\n"},
      {u"var n: int64; begin n := 9223372036854775807; print(Succ(n)); end;", "error: Integer overflow"},
      {u"var n: int64; begin n := -9223372036854775807 - 1; print(Abs(n)); end;", "error: Integer overflow"},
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

// Conversions, comparisons, date parts, formatting and small text helpers, each with at least one
// odd input. The rows for file routines name real paths such as /etc/hostname, so the refusal has
// to come from the host's switch and not from a missing file.
TEST_F(LibraryTest, BasicsSysUtilsAndLibraryUtilsRules) {
  // Null as a date is day 0, printed 30-12-99, and day 1 is 31-12-99. IntToHex(-1, 4) gives eight
  // digits because the count is a minimum and does not cut. FindChar counts from 1: "2400" is a
  // hit at 2, a hit at 4 when starting from 3, none from 7, and none in 'b'. StringtoBytes keeps
  // the low byte of a character, so $142 becomes $42, printed as 66. HTMLColortoStr moves the top
  // byte to the end, $80FF8000 to #ff800080, and drops it when it is $FF.
  ExpectCases({
      {u"print(double(Null), '|', TDateTime(Null), '|', double('2.5'), '|', TDateTime(1));", "0|30-12-99|2.5|31-12-99\n"},
      // free() is TObject's listed destructor: the variable is cleared, host objects refused.
      {u"var o: TObject; begin o := TObject.Create; o.free; print(Assigned(o)); end;", "False\n"},
      {u"console.free;", "error: Object of class THtConsole is not owned by the script"},
      {u"try raise ECustomException.Create('mine') except print(ExceptionMessage) end;", "mine\n"},
      {u"try raise Exception.Create('plain') except print(ExceptionMessage) end;", "plain\n"},
      {u"Abort;", "error: Operation aborted"},
      {u"print(AnsiSameText('ÄB', 'äb'), SameText('ÄB', 'äb'), AnsiSameStr('a', 'A'), SameStr('a', 'a'));",
       "TrueFalseFalseTrue\n"},
      {u"print(StringReplace('aAaA', 'a', 'x'), ReplaceStr('abab', 'ab', ''), AnsiQuotedStr('it''s'));",
       "xAxA'it''s'\n"},
      {u"print(StrToBool('TRUE'), StrToBool(' false '), StrToBool('0'), StrToBool('2.5'));", "TrueFalseFalseTrue\n"},
      {u"print(StrToBool('yes'));", "error: 'yes' is not a valid boolean value"},
      {u"print(StrToInt('99999999999'));", "error: '99999999999' is not a valid integer value"},
      {u"print(StrToIntDef('x', 7), IntToStr(-5), IntToStr64(8589934592), IntToHex(-1, 4));", "7-58589934592FFFFFFFF\n"},
      // EncodeTime's fourth part is milliseconds; out-of-range parts do not wrap.
      {u"print(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 7, 250)));",
       "2024-02-29 13:05:07.250\n"},
      {u"print(EncodeDate(2023, 2, 29));", "error: Invalid argument to date encode"},
      {u"print(EncodeDate(2024, 65537, 1));", "error: Invalid argument to date encode"},
      {u"print(EncodeTime(24, 0, 0, 0));", "error: Invalid argument to time encode"},
      {u"print(FloatToStrF(1.5, 9, 3, 1));", "error: Invalid float format 9"},
      // Widths and digit counts that would take gigabytes are refused.
      {u"print(Format('%*d', [2147483647, 1]));", "error: Format '%*d' invalid or incompatible with argument"},
      {u"print(Format('%.999999999d', [1]));", "error: Format '%.999999999d' invalid or incompatible with argument"},
      {u"print(IntToHex(1, 2147483647));", "error: IntToHex: 2147483647 digits out of range"},
      {u"print(Length(SplitString('a,,b;c', ',;')), SplitString('a,,b;c', ',;')[3], Length(SplitString('', ',')));",
       "4c0\n"},
      {u"DeleteFile('/tmp/x');", "error: DeleteFile is not allowed here"},
      {u"RenameFile('/tmp/x', '/tmp/y');", "error: RenameFile is not allowed here"},
      {u"FileOpen('/etc/hostname', 0);", "error: FileOpen is not allowed here"},
      {u"ForceDirectories('/tmp/a/b');", "error: ForceDirectories is not allowed here"},
      {u"SetCurrentDir('/');", "error: SetCurrentDir is not allowed here"},
      {u"print(FileExists('/nonexistent/x'), DirectoryExists('/'), ExtractFileName('/a/b.txt'), ExtractFileExt('b.tar.gz'));",
       "FalseTrueb.txt.gz\n"},
      // Library utilities.
      {u"print(StartsWith('abc', ''), EndsWith('abc', ''), StartsWith('abc', 'ab'), AnsiEndsWith('abc', 'C'));",
       "FalseTrueTrueFalse\n"},
      {u"print(FindChar('a', 'banana'), FindChar('a', 'banana', 3), FindChar('a', 'banana', 7), FindChar('a', 'b', -4));",
       "2400\n"},
      {u"print(BlankString(char(9) + ' ' + char(13)), BlankString(' x'), BlankString(''));", "TrueFalseTrue\n"},
      {u"print(MonthNameEn(1), MonthNameEn(12), '[', MonthNameEn(13), DayNameEn(0), ']', DayNameEn(1), DayNameEn(7));",
       "JanuaryDecember[]MonSun\n"},
      {u"print(HTMLColortoHex($80FF8000), ' ', HTMLColortoStr($FF112233), ' ', HTMLColortoStr($80FF8000), ' ', HTMLColortoHex(-1));",
       "ff8000 #112233 #ff800080 ffffff\n"},
      {u"print(HTMLEncode('<a&b>', 0), ' ', HTMLEncodeAttr('\"x\"'));", "&lt;a&amp;b&gt; &quot;x&quot;\n"},
      {u"print(HTMLEncode('<a', 2147483647), ' ', HTMLEncodeAttr('\"x\"', 1), ' ', HTMLEncodeAttr('ab', 40));",
       "&lt;a &quot;x&quot; ab\n"},
      {u"var b: variant; begin b := StringtoBytes('A' + char($142)); print(Length(b), b[0], ' ', b[1]); end;",
       "265 66\n"},
      {u"var b: variant; begin b := Base64DecodetoBytes('aGk='); print(Length(b), b[0], ' ', b[1]); end;",
       "2104 105\n"},
      {u"print(iStrToFloat('1,5') + iStrToFloat('2.25'), ' ', iStrToFloat('x'));", "3.75 0\n"},
      {u"print(FormatDateTime('yyyy-mm-dd hh:nn', StrToDateFmt('05.03.2021 14:30:00')));", "2021-03-05 14:30\n"},
      {u"var x: THtXMLNode; begin x := ObjecttoXML(THtXMLNode.Create('<a/>')); print(x.ClassName); end;",
       "THtXMLNode\n"},
      {u"var n: THtXMLNode; begin n := THtXMLNode.Create('<r><c/></r>'); print(n.ClassName); n.free; end;",
       "THtXMLNode\n"},
      // A node handed in comes back without a second owner (it is freed once).
      {u"var n, x: THtXMLNode; begin n := THtXMLNode.Create('<r/>'); x := ObjecttoXML(console, false, n); "
       u"print(x = n); end;",
       "True\n"},
  });
}

// Methods called on plain text, integer and floating-point variables. Positions here count from 0,
// unlike Copy, Pos-style routines and s[i], which count from 1. Several rows call the same method
// repeatedly in a loop, because a later call takes a different path from the first one and must
// still give the same answers.
TEST_F(LibraryTest, ValueHelpers) {
  // "13-131-12436" reads as 1, 3, -1, 3, 1, -1, 2, 4, 3, 6, one number for each call on 'banana'.
  // The double 1.5 is stored as $3FF8000000000000: byte 7 is $3F or 63, word 3 is $3FF8 or 16376,
  // and the mantissa with its leading one is 1.5 times 2 to the 52nd. Setting byte 7 to 192 gives
  // $C0F8 at the top, which is -1.5 times 2 to the 16th, or -98304. BuildUp with exponent 3 and no
  // fraction gives 8.
  ExpectCases({
      // Texts, with 0-based positions.
      {u"var s: string; begin s := '  Hello, World  '; print(s.Trim.ToUpper, '|', s.TrimLeft, '|', s.TrimEnd, '|'); end;",
       "HELLO, WORLD|Hello, World  |  Hello, World|\n"},
      {u"var s: string; begin s := 'banana'; print(s.IndexOf('an'), s.IndexOf('an', 2), s.IndexOf('x'), "
       u"s.LastIndexOf('an'), s.LastIndexOf('an', 2), s.IndexOf('na', 0, 3), s.IndexOfAny(['n', 'b'], 1), "
       u"s.LastIndexOfAny(['b', 'n']), s.CountChar('a'), s.Length); end;",
       "13-131-12436\n"},
      {u"var s: string; begin s := 'abcdef'; print(s.Substring(2), ' ', s.Substring(1, 2), ' ', s.Insert(3, '-'), ' ', "
       u"s.Remove(4), ' ', s.Remove(1, 2), ' ', s.GetChars(5), ' ', s.PadLeft(8, '*'), ' ', s.PadRight(7), '|'); end;",
       "cdef bc abc-def abcd adef f **abcdef abcdef |\n"},
      {u"var s: string; begin s := 'Hello'; print(s.StartsWith('He'), s.StartsWith('he'), s.StartsWith('he', true), "
       u"s.EndsWith('LO', true), s.Contains('ell'), s.Equals('Hello'), s.CompareTo('Help'), s.IsEmpty); end;",
       "TrueFalseTrueTrueTrueTrue-1False\n"},
      {u"var s, q: string; a: variant; begin s := 'a,b;;c'; a := s.Split([',', ';']); q := '''it''''s''';"
       u"print(Length(a), a[3], ' ', s.Join('-', a), ' ', s.Replace(';', '+'), ' ', s.QuotedString, ' ', "
       u"q.DeQuotedString); end;",
       "4c a-b--c a,b++c 'a,b;;c' it's\n"},
      {u"var s: string; begin s := 'x'; print(s.Format('%d-%s', [4, 'y']), ' ', s.IndexOfAnyUnquoted([','], '[', ']')); "
       u"s := '[a,b],c'; print(s.IndexOfAnyUnquoted([','], '[', ']')); end;",
       "4-y -1\n5\n"},
      {u"var s: string; begin s := '12'; print(s.ToInteger + 1, ' ', s.ToDouble / 8, ' ', s.ToBoolean); end;", "13 1.5 True\n"},
      // The same variable changed in place between calls is read afresh each time.
      {u"var s: string; i: integer; begin s := 'ab'; print(s.ToUpper); s := s + 'c'; print(s.ToUpper); "
       u"SetLength(s, 1); print(s.ToUpper); for i := 1 to 3 do begin s := s + 'x'; print(s.Length, s.ToUpper); end; end;",
       "AB\nABC\nA\n2AX\n3AXX\n4AXXX\n"},
      // Calls after the first take the resolved method directly; an argument or a
      // receiver whose kind changes between rounds still gets the first round's
      // resolution rules, and an error on a later round is still raised.
      {u"var s, t: string; v, a: variant; i, n: integer; b: boolean; begin s := 'banana'; "
       u"for i := 1 to 6 do begin if i <= 2 then a := 'an' else if i <= 4 then a := 3 else a := 'n'; "
       u"n := s.IndexOf(a); print(n); end; "
       u"for i := 1 to 4 do begin if i <= 2 then v := i - 1 else v := 'true'; b := v.ToBoolean; print(b); end; "
       u"n := 7; for i := 1 to 3 do begin t := n.ToHexString(i); print(t) end; "
       u"for i := 2 downto -1 do begin t := s.Substring(i); print(t) end; end;",
       "1\n1\n-1\n-1\n2\n2\nFalse\nTrue\nTrue\nTrue\n7\n07\n007\nnana\nanana\nbanana\nbanana\n"},
      // Substring reads as Copy does (fpc's answers): past the end or a negative
      // length give '', a start before the text counts from its first character.
      {u"var s: string; begin s := 'abc'; print('[', s.Substring(100), '|', s.Substring(3), '|', s.Substring(1, -1), "
       u"'|', s.Substring(-2, 3), '|', s.Substring(1, 99), ']'); end;",
       "[|||abc|bc]\n"},
      {u"var s: string; a: array of char; begin s := 'abc'; a := ['x', 'y']; s.CopyTo(2, a, 1, 2); end;",
       "error: Index 2 out of range"},
      // An empty text occurs nowhere.
      {u"var s: string; begin s := 'abc'; print(s.Contains(''), s.IndexOf(''), s.IndexOf('', 1), s.Contains('c')); end;",
       "False-1-1True\n"},
      // Out-of-range positions and wrong counts are script errors.
      {u"var s: string; begin s := 'abc'; print(s.GetChars(-1)); end;", "error: Index -1 out of range"},
      {u"var s: string; begin s := 'abc'; print(s.Remove(1, 99)); end;", "error: Index 99 out of range"},
      {u"var s: string; begin s := 'abc'; print(s.PadLeft(2147483647)); end;", "error: Index 2147483647 out of range"},
      {u"var s: string; begin s := 'abc'; print(s.ToUpper(1)); end;", "error: Method ToUpper not found in class helper"},
      {u"var s: string; begin s := 'abc'; print(s.ToInteger); end;", "error: 'abc' is not a valid integer value"},
      // Integers; TryParse writes its var parameter.
      {u"var n, m: integer; ok: boolean; begin n := 255; ok := n.TryParse('42', m); "
       u"print(n.ToHexString(4), ' ', n.ToHexString, ' ', n.ToString, ' ', n.Size, ' ', ok, ' ', m); "
       u"n := -1; print(n.ToHexString, ' ', n.ToBoolean); end;",
       "00FF 000000FF 255 4 True 42\nFFFFFFFF True\n"},
      // Floating-point values: the parts, the byte views and changes in place.
      {u"var d: double; begin d := 1.5; print(d.Exponent, ' ', d.Mantissa, ' ', d.SpecialType, ' ', d.GetBytes(7), ' ', "
       u"d.GetWords(3), ' ', d.IsNan, ' ', d.Size); d.SetBytes(7, 192); print(d); d.BuildUp(false, 0, 3); print(d); "
       u"d := Sqrt(-1); print(d.IsNan, d.SpecialType); d := -Power(10, 400); print(d.IsNegativeInfinity, d.IsInfinity); end;",
       "0 6755399441055744 4 63 16376 False 8\n-98304\n8\nTrue8\nTrueTrue\n"},
      {u"var f: single; begin f := 1.5; print(f.Size, ' ', f.GetBytes(3), ' ', f.Exponent, ' ', f.ToString); end;",
       "4 63 0 1.5\n"},
      {u"var d: double; begin d := 1.5; print(d.GetBytes(8)); end;", "error: Index 8 out of range"},
      {u"var d: double; begin d := 1.5; d.BuildUp(true, 0, 5000); end;", "error: Index 5000 out of range"},
  });
}

// Bit sets, collections and the shift-state constants. Most scripts here use undeclared variables,
// so the values are held without a declared type and members are found from the object itself.
TEST_F(LibraryTest, ClassesGroup) {
  // OpenBit gives the size, 4, once no clear bit is left. In the collection row two Adds and an
  // Insert(0) leave the IDs in the order 2, 0, 1: an ID stays with its item while Index follows
  // the position. After Delete(1) the loop prints "20" and "11", ID then Index, and the ID 0 is no
  // longer found. Moving the item with ID 1 to the front makes Items[0].ID print 1.
  ExpectCases({
      // Flags grow when set past the end; reading past the end is an error.
      {u"b := TBits.Create; b[3] := true; print(b.Size, b[3], b[0], b.OpenBit); b[0] := true; b.Bits[1] := true; "
       u"b[2] := true; print(b.OpenBit); b.Size := 2; for x in b do print(x); b.free;",
       "4TrueFalse0\n4\nTrue\nTrue\n"},
      {u"b := TBits.Create; print(b[0]);", "error: Bits index out of range"},
      {u"b := TBits.Create; b.Size := -1;", "error: Bits index out of range"},
      {u"b := TBits.Create; b[2147483647] := true;", "error: Bits index out of range"},
      // Items belong to their collection: numbered once, renumbered by position.
      {u"c := TCollection.Create(nil); i := c.Add; i.DisplayName := 'x'; c.Add; c.Insert(0); "
       u"print(c.Count, c.Items[1].DisplayName, c.Items[0].ID, c.Items[2].Index, c.Items[0].DisplayName); "
       u"c.Delete(1); for o in c do print(o.ID, o.Index); print(c.FindItemID(1).Index, c.FindItemID(0) = nil); "
       u"c.Items[1].Index := 0; print(c.Items[0].ID); c.Clear; print(c.Count); c.free;",
       "3x22TCollectionItem\n20\n11\n1True\n1\n0\n"},
      {u"c := TCollection.Create(nil); c.Add; print(c.Items[5]);", "error: List index out of bounds (5)"},
      {u"c := TCollection.Create(TStringList);", "error: Invalid class typecast"},
      {u"print(ssShift, ssAlt, ssCommand);", "019\n"},
  });
  // The shift states are bytes.
  Variant v;
  // An ASSERT and not an EXPECT, because the two checks below read v and would mean nothing if the
  // constant had not been found.
  ASSERT_TRUE(GetScriptGlobal()->Consts()->FindConst(u"sspen", v));
  // The type has to be checked from C++, since print shows a byte 8 and an integer 8 as the same
  // text.
  EXPECT_EQ(v.VType(), varByte);
  EXPECT_EQ(v.AsInteger(), 8);
}

TEST_F(LibraryTest, ComponentsBelongToTheirOwner) {
  // Freeing the owner frees the child, and the script variable that still named the child then
  // compares equal to nil instead of pointing at freed memory. Names are compared without regard
  // to case, both by FindComponent('CHILD') and by the duplicate check, so 'N' clashes with 'n'. A
  // name may not start with a digit.
  ExpectCases({
      {u"o := TComponent.Create(nil); c := TComponent.Create(o); c.Name := 'Child'; c.Tag := 7; "
       u"print(o.ComponentCount, o.Components[0].Name, o.FindComponent('CHILD').Tag, c.Owner = o, c.ComponentIndex, "
       u"o.FindComponent('x') = nil); o.free; print(c = nil);",
       "1Child7True0True\nTrue\n"},
      {u"o := TComponent.Create(nil); TComponent.Create(o); TComponent.Create(o); o.DestroyComponents; "
       u"print(o.ComponentCount); o.free;",
       "0\n"},
      // The owner frees what it owns; the script may not free it as well.
      {u"o := TComponent.Create(nil); c := TComponent.Create(o); c.free;",
       "error: Object of class TComponent is not owned by the script"},
      {u"o := TComponent.Create(nil); a := TComponent.Create(o); b := TComponent.Create(o); a.Name := 'n'; "
       u"b.Name := 'N';",
       "error: A component named N already exists"},
      {u"c := TComponent.Create(nil); c.Name := '1x';", "error: '1x' is not a valid component name"},
      {u"c := TComponent.Create(TStringList.Create);", "error: Invalid class typecast"},
  });
  // When scripts free owned components too, an owner that goes first must not
  // leave the parser a freed component to free again.
  const TCase shared[] = {
      {u"o := TComponent.Create(nil); c := TComponent.Create(o); o.free; print(c = nil);", "True\n"},
      {u"o := TComponent.Create(nil); c := TComponent.Create(o); c.free; print(o.ComponentCount);", "0\n"},
      {u"o := TComponent.Create(nil); c := TComponent.Create(o); print(o.ComponentCount);", "1\n"},
  };
  // RunScript cannot be used for these rows, as it offers no way to set an option on the parser.
  // With the option on, the c.free that the table above refuses succeeds, and the owner's count
  // drops to 0.
  for (const TCase& c : shared) {
    gOut.clear();
    auto p = std::make_unique<THtScriptParser>(c.text);
    p->RegisterMagicFunc(u"print", Print, -1, u"");
    // Set between construction and Run, so that it already holds while the script creates its
    // components. There is no try here: an exception from Run is a failure of the test, not an
    // expected text.
    p->SetOptions(THtScriptOptions{soAutoFreeComponents});
    p->Run();
    // Destroys the parser while the test is still watching, so that its clean-up of script-made
    // objects is part of what is tested. The three rows reach this point with the owner freed
    // first, the child freed first, and neither freed. gOut does not belong to the parser and can
    // still be read afterwards.
    p.reset();
    EXPECT_EQ(gOut, c.expected) << U8(c.text);
  }
}

TEST_F(LibraryTest, ObjectContainersHoldReferences) {
  // In the first row the list is b, a, b after the Insert. "3True102" is then the count 3, equal
  // texts, a at index 1, b removed from index 0, and 2 items left, so Remove takes only the first
  // match. The print arguments must be evaluated from left to right for this, as they change the
  // list. Looping over a stack goes from the oldest item to the newest, although Pop takes the
  // newest. Insert accepts the position after the last item, so in an empty list 0 is valid and 1
  // is not.
  ExpectCases({
      {u"l := TObjectList.Create; a := TStringList.Create; b := TStringList.Create; a.Add('a'); b.Add('b'); "
       u"print(l.Add(a), l.Add(b)); l.Insert(0, b); print(l.Count, l[0].Text = b.Text, l.IndexOf(a), l.Remove(b), "
       u"l.Count); l.Exchange(0, 1); for o in l do print(o.CommaText); print(l.Extract(a) = a, l.Extract(a) = nil, "
       u"l.First.CommaText);",
       "01\n3True102\nb\na\nTrueTrueb\n"},
      // A freed object reads as nil; the list does not free what it holds.
      {u"l := TObjectList.Create; a := TStringList.Create; l.Add(a); a.free; print(l[0] = nil, l.IndexOf(nil)); "
       u"l.Clear; b := TStringList.Create; l.Add(b); l.free; print(b.Count);",
       "True0\n0\n"},
      {u"s := TObjectStack.Create; a := TStringList.Create; b := TStringList.Create; a.Add('a'); b.Add('b'); "
       u"s.Push(a); s.Push(b); for o in s do print(o.CommaText); print(s.Peek.CommaText, s.Pop.CommaText, s.Count, "
       u"s.Pop.CommaText, s.Count);",
       "a\nb\nbb1a0\n"},
      {u"q := TObjectQueue.Create; a := TStringList.Create; b := TStringList.Create; a.Add('a'); b.Add('b'); "
       u"q.Enqueue(a); q.Enqueue(b); for o in q do print(o.CommaText); print(q.Peek.CommaText, q.Dequeue.CommaText, "
       u"q.Count, q.Dequeue.CommaText);",
       "a\nb\naa1b\n"},
      {u"s := TObjectStack.Create; s.Pop;", "error: Unbalanced stack or queue operation"},
      {u"q := TObjectQueue.Create; q.Peek;", "error: Unbalanced stack or queue operation"},
      {u"l := TObjectList.Create; l.Insert(1, nil);", "error: List index out of bounds (1)"},
      {u"l := TObjectList.Create; print(l[0]);", "error: List index out of bounds (0)"},
  });
}

// Lists and string lists as scripts fill them (programs beside fpc in
// golden/everyday); here what fpc cannot show: the compare function gets the
// objects, a freed object reads as nil, and the names of the modes.
TEST_F(LibraryTest, ListsAndStringListsHoldObjectsByHandle) {
  // The compare function reads Count from its arguments, so it works only if it receives the
  // objects themselves; counts of 3, 1 and 2 come out as 1, 2, 3. The modes print as 1, 2, 3 and
  // the duplicate rules as 0, 1, 2, which makes 3 the first invalid value for Duplicates. The last
  // row pins both ends of the calendar: day -693593 is the first of year 1, and 2958465.5 is still
  // within the last day of 9999.
  ExpectCases({
      {u"function ByCount(a, b: TStringList): integer; begin Result := a.Count - b.Count; end; "
       u"var l: TList; a, b, c, s: TStringList; begin l := TList.Create; a := TStringList.Create; b := TStringList.Create; "
       u"c := TStringList.Create; a.CommaText := 'x,y,z'; b.CommaText := 'x'; c.CommaText := 'x,y'; "
       u"l.Add(a); l.Add(b); l.Add(c); l.Sort(@ByCount); for s in l do print(s.Count); end;",
       "1\n2\n3\n"},
      {u"l := TList.Create; l.Add(TStringList.Create); l.Sort(1);", "error: TList.Sort needs a function of two items"},
      {u"l := TList.Create; a := TStringList.Create; l.Add(a); a.free; print(l[0] = nil, l.IndexOf(nil)); "
       u"s := TStringList.Create; b := TStringList.Create; s.AddObject('k', b); b.free; print(s.Objects[0] = nil);",
       "True0\nTrue\n"},
      {u"print(zmRead, zmReadWrite, zmWrite, dupIgnore, dupAccept, dupError);", "123012\n"},
      {u"l := TStringList.Create; l.Duplicates := 3;", "error: Invalid duplicates value 3"},
      // A date outside the calendar is the run time's conversion error, not zeros.
      {u"print(FormatDateTime('yyyy-mm-dd', 1e10));", "error: '10000000000' is not a valid date and time"},
      {u"print(DateToStr(-700000));", "error: '-700000' is not a valid date and time"},
      {u"print(FormatDateTime('yyyy-mm-dd', -693593), ' ', FormatDateTime('yyyy-mm-dd', 2958465.5));",
       "0001-01-01 9999-12-31\n"},
  });
}

// Goes through three stages on one file: reading a hand-written one, being refused without the
// switch, and changing it with the switch on. The order matters, because the last stage removes
// keys and sections that the first one reads.
TEST_F(LibraryTest, IniFilesReadTypedValuesAndWriteWhenAllowed) {
  // The process number in the name keeps test programs that run at the same time out of each
  // other's folders.
  const std::string dir = "/tmp/vt-inifile-test-" + std::to_string(getpid());
  ForceDirectories(UTF8ToString(dir));
  const String f = UTF8ToString(dir + "/a.ini");
  // Written by hand in the forms other writers use: spaces round '=', comments,
  // a key before any section, a repeated key, junk lines and hex numbers.
  {
    // The file is closed at the end of this block, which also flushes the buffered text. Without
    // the inner scope the script below could open a file that is still empty.
    std::unique_ptr<FILE, int (*)(FILE*)> out(fopen((dir + "/a.ini").c_str(), "wb"), fclose);
    fputs("stray=1\n; comment\n[Main]\nname = Glyph \u00e9\ncount=0x1F\nflag = 1\nratio = 2.5\n"
          "# other\nname=second\njunk line\n[Empty]\n\n[Other]\nneg=-7\n"
          "[Dates]\nday=5-3-24\nat=5-3-24 13:45:10\nt=13:45\nbad=31-2-24\nnone=\n",
          out.get());
  }
  // Expected values worth tracing: of the two name lines the first one counts, so 'second' never
  // shows; 0x1F reads as 31; name is not a number, so the default 5 comes back; stray stands
  // before any section and is not found under Main. ReadSections lists the empty section too. The
  // same list l is reused, and the printed texts show that each call replaces its earlier
  // contents.
  const String read = u"i := TIniFile.Create('" + f + u"'); l := TStringList.Create; "
                      u"print(i.ReadString('main', 'NAME', '?'), '|', i.ReadInteger('Main', 'count', 0), '|', "
                      u"i.ReadBool('Main', 'flag', false), '|', i.ReadFloat('Main', 'ratio', 0), '|', "
                      u"i.ReadInteger('Main', 'name', 5), '|', i.ReadString('Main', 'stray', 'none'), '|', "
                      u"i.ReadInteger('Other', 'neg', 0), '|', i.SectionExists('EMPTY'), i.ValueExists('Main', 'x'));"
                      u"i.ReadSections(l); print(l.CommaText); i.ReadSection('Main', l); print(l.CommaText); "
                      u"i.ReadSectionValues('Other', l); print(l.CommaText); l.free; i.free;";
  EXPECT_EQ(RunScript(read, true),
            "Glyph \u00e9|31|True|2.5|5|none|-7|TrueFalse\nMain,Empty,Other,Dates\nname,count,flag,ratio\nneg=-7\n");
  // Dates in the short date and long time forms; what does not read gives the default.
  EXPECT_EQ(RunScript(u"i := TIniFile.Create('" + f + u"'); dflt := EncodeDate(2000, 1, 2); fmt := 'yyyy-mm-dd hh:nn:ss'; "
                      u"print(FormatDateTime(fmt, i.ReadDate('Dates', 'day', dflt)), '|', "
                      u"FormatDateTime(fmt, i.ReadDateTime('Dates', 'at', dflt)), '|', "
                      u"FormatDateTime(fmt, i.ReadTime('Dates', 't', dflt)), '|', "
                      u"FormatDateTime(fmt, i.ReadDate('Dates', 'bad', dflt)), '|', "
                      u"FormatDateTime(fmt, i.ReadDate('Dates', 'none', dflt)), '|', "
                      u"FormatDateTime(fmt, i.ReadTime('Dates', 'day', dflt)), '|', i.ReadDate('Dates', 'day', 0));", true),
            "2024-03-05 00:00:00|2024-03-05 13:45:10|1899-12-30 13:45:00|2000-01-02 00:00:00|2000-01-02 00:00:00|"
            "2000-01-02 00:00:00|5-3-24\n");
  // Without the host's switch a script neither reads nor changes the file.
  EXPECT_EQ(RunScript(u"i := TIniFile.Create('" + f + u"'); print(i.ReadString('Main', 'name', '?'));"),
            "error: TIniFile.Create is not allowed here");
  // With it, every write reaches the file at once; a new reader sees it.
  THtScriptParser w(u"i := TIniFile.Create('" + f + u"'); i.WriteInteger('New', 'n', 42); i.WriteBool('Main', 'flag', false); "
                    u"i.WriteFloat('Main', 'ratio', 0.125); i.DeleteKey('Main', 'count'); i.EraseSection('Other'); "
                    u"i.WriteDate('D', 'd', EncodeDate(2031, 12, 1) + 0.5); i.WriteDateTime('D', 'dt', EncodeDate(1999, 2, 3) + EncodeTime(4, 5, 6, 0)); "
                    u"i.WriteTime('D', 't', EncodeTime(23, 59, 1, 0)); "
                    u"j := TIniFile.Create('" + f + u"'); print(j.ReadInteger('new', 'N', 0), j.ReadBool('Main', 'flag', true), "
                    u"j.ReadFloat('Main', 'ratio', 0), j.ValueExists('Main', 'count'), j.SectionExists('Other')); "
                    u"print(j.ReadString('D', 'd', ''), ' ', j.ReadString('D', 'dt', ''), ' ', j.ReadString('D', 't', ''), ' ', "
                    u"FormatDateTime('yyyy-mm-dd hh:nn:ss', j.ReadDateTime('D', 'dt', 0))); "
                    u"i.WriteString('Main', 'bad', 'a' + #10 + '[x]');");
  // This run does not go through RunScript, since the printed output and the error are checked
  // apart: the output in full, the message only for the part that matters.
  w.AllowExternalRoutines = true;
  w.RegisterMagicFunc(u"print", Print, -1, u"");
  gOut.clear();
  try {
    w.Run();
    // Reached only when Run returns normally, that is, when the value with the line break was
    // accepted. ADD_FAILURE records the failure and goes on, so the checks and the removal of the
    // files below still happen.
    ADD_FAILURE() << "a value with a line break must be refused";
  } catch (const Exception& e) {
    EXPECT_NE(U8(e.Message()).find("Invalid section or key"), std::string::npos) << U8(e.Message());
  }
  // The refused write is the script's last statement, so the earlier output is complete by then.
  // "42False0.125FalseFalse" comes from the second reader j, opened while i still exists, which is
  // why each write must reach the file without waiting for i to be freed. WriteDate drops the half
  // day that was added to its value, and the two-digit year 99 reads back as 1999.
  EXPECT_EQ(gOut, "42False0.125FalseFalse\n1-12-31 3-2-99 04:05:06 23:59:01 1999-02-03 04:05:06\n");
  // The file goes first, because RmDir removes only an empty folder. Both are the C++ routines,
  // which the script's switch does not govern.
  DeleteFile(f);
  RmDir(UTF8ToString(dir));
}

TEST_F(LibraryTest, FilesFoldersAndPathNames) {
  // An absolute second part replaces the first in Combine. Only the last extension is taken off,
  // so e.tar.gz becomes e.tar, and the dot in the folder name of '/d.x/e' does not count as the
  // start of an extension. The refusal rows include reading and listing, not just writing.
  ExpectCases({
      {u"print(TPath.Combine('a/b', 'c.txt'), ' ', TPath.Combine('a/', '/abs'), ' ', TPath.Combine('', 'x'), ' ', "
       u"TPath.GetFileName('/d/e.tar.gz'), ' ', TPath.GetFileNameWithoutExtension('/d/e.tar.gz'), ' ', "
       u"TPath.GetExtension('/d.x/e'), '|', TPath.GetDirectoryName('/d/e.txt'), ' ', "
       u"TPath.ChangeExtension('f.txt', 'md'), ' ', TPath.GetTempPath <> '');",
       "a/b/c.txt /abs x e.tar.gz e.tar |/d f.md True\n"},
      // Without the host's switch a script neither reads nor changes files, nor
      // lists folders; asking whether a file exists still answers.
      {u"TFile.WriteAllText('/tmp/vt-never-written', 'x');", "error: TFile.WriteAllText is not allowed here"},
      {u"TDirectory.Delete('/tmp', true);", "error: TDirectory.Delete is not allowed here"},
      {u"TFile.Delete('/tmp/vt-never-written');", "error: TFile.Delete is not allowed here"},
      {u"TFile.WriteAllBytes('/tmp/vt-never-written', StringtoBytes('x'));", "error: TFile.WriteAllBytes is not allowed here"},
      {u"TFile.ReadAllBytes('/etc/hostname');", "error: TFile.ReadAllBytes is not allowed here"},
      {u"print(TFile.Exists('/tmp/vt-never-written'), TDirectory.Exists('/tmp'));", "FalseTrue\n"},
      {u"TFile.ReadAllText('/etc/hostname');", "error: TFile.ReadAllText is not allowed here"},
      {u"TDirectory.GetFiles('/etc', '*');", "error: TDirectory.GetFiles is not allowed here"},
      {u"TDirectory.GetDirectories('/', '*');", "error: TDirectory.GetDirectories is not allowed here"},
      {u"l := TStringList.Create; l.LoadFromFile('/etc/hostname');", "error: TStringList.LoadFromFile is not allowed here"},
      {u"l := TStringList.Create; l.SaveToFile('/tmp/vt-never-written');", "error: TStringList.SaveToFile is not allowed here"},
  });
  const std::string dir = "/tmp/vt-iohelpers-test-" + std::to_string(getpid());
  const String d = UTF8ToString(dir);
  // One script walks through the file and folder calls, each step using what the one before left
  // behind. It deletes its whole folder near the end, so no clean-up follows in C++, and then
  // copies from the missing path to end in an error.
  THtScriptParser w(u"d := '" + d + u"'; TDirectory.CreateDirectory(d + '/sub/deep'); TDirectory.CreateDirectory(d + '/b'); "
                    u"TFile.WriteAllText(d + '/z.txt', 'h\u00e9'); TFile.AppendAllText(d + '/z.txt', '!'); "
                    u"TFile.Copy(d + '/z.txt', d + '/a.txt', false); TFile.WriteAllText(d + '/m.log', ''); "
                    u"TFile.Move(d + '/m.log', d + '/sub/m.log'); print(TFile.ReadAllText(d + '/a.txt'), TFile.GetSize(d + '/z.txt')); "
                    u"f := TDirectory.GetFiles(d, '*.txt'); print(Length(f), TPath.GetFileName(f[0]), TPath.GetFileName(f[1])); "
                    u"f := TDirectory.GetDirectories(d, ''); print(Length(f), TPath.GetFileName(f[0]), TPath.GetFileName(f[1])); "
                    u"print(Length(TDirectory.GetFiles(d + '/sub', '')), TFile.Exists(d + '/m.log')); "
                    u"TFile.WriteAllBytes(d + '/b.bin', StringtoBytes('A' + char(0) + char(255))); b := TFile.ReadAllBytes(d + '/b.bin'); "
                    u"print(Length(b), ' ', b[0], ' ', b[1], ' ', b[2], ' ', TFile.ReadAllText(d + '/b.bin') = 'A' + char(0) + char($FFFD)); "
                    u"TFile.WriteAllBytes(d + '/b.bin', StringtoBytes('')); print(Length(TFile.ReadAllBytes(d + '/b.bin'))); "
                    u"TFile.Delete(d + '/a.txt'); print(TFile.Exists(d + '/a.txt')); "
                    u"TDirectory.Delete(d, true); print(TDirectory.Exists(d)); TFile.Copy(d, d + '2', false);");
  w.AllowExternalRoutines = true;
  w.RegisterMagicFunc(u"print", Print, -1, u"");
  gOut.clear();
  try {
    w.Run();
    ADD_FAILURE() << "copying a missing file must fail";
  } catch (const Exception& e) {
    // The path must appear in the message, so that a script's user can tell which file failed.
    // Only the path is compared, not the wording around it.
    EXPECT_NE(U8(e.Message()).find(dir), std::string::npos) << U8(e.Message());
  }
  // The text 'hé!' has three characters but 4 bytes in the file, which also shows that no byte
  // order mark is written. GetFiles returns a.txt before z.txt although z.txt was made first. An
  // empty pattern matches everything, and the folder 'deep' is not counted among the files of
  // 'sub'. Byte 255 is not valid UTF-8, so reading the file as text gives the replacement
  // character $FFFD in its place.
  EXPECT_EQ(gOut, "h\u00e9!4\n2a.txtz.txt\n2bsub\n1False\n3 65 0 255 True\n0\nFalse\nFalse\n");
}

TEST_F(LibraryTest, ZipArchivesFromScripts) {
  const std::string dir = "/tmp/vt-zipfile-test-" + std::to_string(getpid());
  const String d = UTF8ToString(dir);
  ForceDirectories(d);
  {
    // The stream lives only in this block, so the file is written and closed before the script
    // adds it to an archive. The 11 is the byte length of "zipped text" without its terminating
    // zero.
    TFileStream f(d + u"/in.txt", fmCreate);
    f.WriteBuffer("zipped text", 11);
  }
  // Mode 3 is zmWrite and mode 1 is zmRead. The same file is stored under two names and a third
  // entry comes from an array of bytes, so FileCount is 3. FileName counts from 0, so index 1 is
  // stored/in.txt, and IndexOf finds that entry despite the capitals. Close must come before
  // IsValid and the second Open, as the archive is read back from disk.
  THtScriptParser w(u"d := '" + d + u"'; z := TZipFile.Create; z.Open(d + '/s.zip', 3); z.Add(d + '/in.txt'); "
                    u"z.Add(d + '/in.txt', 'stored/in.txt', 0); z.Add([104, 105], 'hi.bin'); z.Close; "
                    u"print(TZipFile.IsValid(d + '/s.zip'), TZipFile.IsValid(d + '/in.txt')); "
                    u"z.Open(d + '/s.zip', 1); print(z.FileCount, ' ', z.FileName[1], ' ', z.IndexOf('STORED/IN.TXT')); "
                    u"z.Read('hi.bin', b); print(Length(b), ' ', b[1]); z.ExtractAll(d + '/out'); "
                    u"z.Extract('in.txt', d + '/flat', false); z.Free; "
                    u"print(TFile.ReadAllText(d + '/out/stored/in.txt'), TFile.Exists(d + '/flat/in.txt'));");
  w.AllowExternalRoutines = true;
  w.RegisterMagicFunc(u"print", Print, -1, u"");
  gOut.clear();
  // Runs without a try, since no step of this script is meant to fail; an exception here goes to
  // the test framework and fails the test.
  w.Run();
  EXPECT_EQ(gOut, "TrueFalse\n3 stored/in.txt 1\n2 105\nzipped textTrue\n");
  // Without the host's switch a script neither reads archives nor writes files.
  const String z = u"z := TZipFile.Create; z.Open('" + d + u"/s.zip', ";
  // Pairs of full strings instead of TCase, because the folder name is known only at run time and
  // TCase holds plain pointers to literals.
  const std::pair<String, std::string> cases[] = {
      {z + u"1);", "error: TZipFile.Open is not allowed here"},
      {z + u"3);", "error: TZipFile.Open is not allowed here"},
      {u"print(TZipFile.IsValid('" + d + u"/s.zip'));", "error: TZipFile.IsValid is not allowed here"},
  };
  // The archive exists by now and the run above has read it, so a refusal here can only come from
  // the switch.
  for (const auto& [text, expected] : cases) EXPECT_EQ(RunScript(text), expected) << U8(text);
  // With it, reading works; extracting is a change the switch also covers.
  EXPECT_EQ(RunScript(z + u"1); z.Read('in.txt', b); print(Length(b)); z.Free;", true), "11\n");
  // Open succeeds in this case, and the error comes from Read. It names the entry that was asked
  // for.
  EXPECT_EQ(RunScript(z + u"1); z.Read('none', b);", true), "error: File \"none\" not found in the zip archive");
  // The extracted files lie in nested folders, so the whole tree is removed at once; RmDir would
  // need each folder to be empty.
  std::filesystem::remove_all(dir);
}

TEST_F(LibraryTest, DirectoriesAndSleepFollowTheHost) {
  const std::string dir = "/tmp/vt-library-test-" + std::to_string(getpid());
  const String d = UTF8ToString(dir);
  // The first MkDir must succeed and the second must fail on the folder that the first one made,
  // so a single run covers both results.
  THtScriptParser p(u"MkDir('" + d + u"'); MkDir('" + d + u"');");
  p.AllowExternalRoutines = true;
  try {
    p.Run();
    ADD_FAILURE() << "a second MkDir of the same folder must fail";
  } catch (const Exception& e) {
    EXPECT_NE(U8(e.Message()).find(dir), std::string::npos) << U8(e.Message());
  }
  // The error from the second call must leave the folder from the first one in place. The next
  // script needs it there to remove it.
  EXPECT_TRUE(DirectoryExists(d));
  THtScriptParser q(u"RmDir('" + d + u"');");
  q.AllowExternalRoutines = true;
  q.Run();
  EXPECT_FALSE(DirectoryExists(d));
  // The file routines run when the host allows them.
  THtScriptParser f(u"ForceDirectories('" + d + u"/a/b'); h := FileOpen('" + d + u"/a/b', 0); FileClose(h); "
                    u"print(h >= 0, RenameFile('" + d + u"/a/b', '" + d + u"/c'), DirectoryExists('" + d +
                    u"/c'), SetCurrentDir('" + d + u"'), DirectoryExists('a'), DeleteFile('" + d + u"/nothing'));");
  f.AllowExternalRoutines = true;
  f.RegisterMagicFunc(u"print", Print, -1, u"");
  // SetCurrentDir in the script changes the folder of the whole process. The golden tests open
  // relative paths such as tests/script/golden, so they would find nothing if the old folder were
  // not put back after the run.
  const String cwd = GetCurrentDir();
  gOut.clear();
  f.Run();
  SetCurrentDir(cwd);
  // The six answers are for the handle, the rename of a/b to c, c existing, the change of folder,
  // 'a' found by a relative name, and a delete of a missing file, which returns False and raises
  // nothing. The fifth is True only because the fourth has already taken effect.
  EXPECT_EQ(gOut, "TrueTrueTrueTrueTrueFalse\n");
  // FileClose closes what FileOpen gave out, and no other handle (here standard error).
  THtScriptParser c(u"h := FileOpen('" + d + u"/c', 0); print(h); FileClose(h); FileClose(2);");
  c.AllowExternalRoutines = true;
  c.RegisterMagicFunc(u"print", Print, -1, u"");
  gOut.clear();
  c.Run();
  // gOut holds the handle's number and a line end; stoi reads the digits and ignores the rest.
  // F_GETFD fails with -1 for a closed descriptor. Nothing may open a file between the run and
  // this check, as the system hands out freed numbers again.
  EXPECT_EQ(fcntl(std::stoi(gOut), F_GETFD), -1);
  EXPECT_NE(fcntl(2, F_GETFD), -1);
  // After the rename, a and c are both empty folders side by side. They have to go before the
  // folder that contains them.
  RmDir(d + u"/a");
  RmDir(d + u"/c");
  RmDir(d);
  // Halt from another thread ends a long Sleep early.
  THtScriptParser s(u"Sleep(60000);");
  // The thread holds a reference to s, so it must be joined before s is destroyed. The pause of 50
  // milliseconds gives Run time to get into the Sleep before Halt arrives.
  std::thread stopper([&s] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.Halt();
  });
  const auto start = std::chrono::steady_clock::now();
  // A halted run may return or raise, and both are accepted; only the time counts here. The
  // exception must not leave this function in any case, because destroying a thread that has not
  // been joined ends the whole program.
  try {
    s.Run();
  } catch (const Exception&) {
  }
  stopper.join();
  // The limit lies far from both outcomes: a halt that works ends the run shortly after 50
  // milliseconds, and one that does not lets it sleep for 60 seconds. A slow machine therefore
  // does not upset the result.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(LibraryTest, ScriptsRunParsersOfTheirOwn) {
  // The inner parser keeps its variables after Run, so Evaluate can read them: 6 * 7 + 1 is 43,
  // and twice the length of 'ab' is 4. In the second row Evaluate fails without a Run before it,
  // and the finally part still frees the parser. In the third an exception raised in the inner
  // script reaches the outer one with its message unchanged.
  ExpectCases({
      {u"p := THtScriptParser.Create('x := 6 * 7; s := ''a'' + ''b'';'); p.Run; "
       u"print(p.Evaluate('x + 1'), ' ', p.Evaluate('s'), ' ', p.Evaluate('Length(s) * 2')); p.free;",
       "43 ab 4\n"},
      {u"p := THtScriptParser.Create('x := 1;'); try p.Evaluate('x +'); finally p.free; end;",
       "error: Error in expression"},
      {u"p := THtScriptParser.Create('raise Exception.Create(''inner'');'); try p.Run; finally p.free; end;",
       "error: inner"},
  });
  // A script that runs a copy of itself stops at a fixed depth with an error,
  // not by overflowing the stack; afterwards nested runs work again.
  const String quine =
      u"S := 'S := #; p := THtScriptParser.Create(StringReplace(S, char(35), QuotedStr(S))); try p.Run; finally p.free; end;'; "
      u"p := THtScriptParser.Create(StringReplace(S, char(35), QuotedStr(S))); try p.Run; finally p.free; end;";
  // S holds the program's own text with a # where its quoted copy belongs. StringReplace fills
  // that in, with char(35) standing for the # so that the replacement does not hit its own
  // argument. Each level thus builds and runs the next without end, and only the depth limit stops
  // it.
  const std::string out = RunScript(quine);
  EXPECT_NE(out.find("Scripts are nested too deeply"), std::string::npos) << out;
  // Checks that the depth is counted back down when the error passes through the levels. If it
  // stayed at the limit, this script with its two inner parsers would be refused. The value 5 goes
  // from y in the innermost parser to z in the middle one, and from there to print.
  EXPECT_EQ(RunScript(u"p := THtScriptParser.Create('q := THtScriptParser.Create(''y := 5;''); q.Run; z := q.Evaluate(''y''); q.free;'); "
                      u"p.Run; print(p.Evaluate('z')); p.free;"),
            "5\n");
  // Halting the outer script from another thread ends an endless loop in a
  // parser that script made and is running, two levels down.
  THtScriptParser outer(
      u"p := THtScriptParser.Create('q := THtScriptParser.Create(''i := 0; while true do i := i + 1;''); try q.Run; finally q.free; end;'); "
      u"try p.Run; finally p.free; end; x := 1;");
  // Halt is called on the outer parser alone; the loop runs in a parser the test has no handle on.
  // The request has to be passed down from each running parser to the one it is running.
  std::thread stopper([&outer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    outer.Halt();
  });
  // There is no try around this run, so a halted script is expected to return normally. If the
  // halt did not reach the inner loop, this call would never come back.
  outer.Run();
  stopper.join();
  // The statement x := 1 stands after the inner run. Had the halt ended only the inner parsers,
  // the outer script would have gone on and set x. Comparing as text also works when x was never
  // given a value.
  EXPECT_NE(VarToStr(outer.GetVar(u"x")), u"1");  // the halt reached the outer script too
}
