// Drives every reader of the string scanner over arbitrary text, in an order
// chosen by the input's first bytes, lenient and strict.
#include <cstddef>
#include <cstdint>

#include "core/stringparser.h"
#include "rtl/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t ops = data[0], strict = data[1] & 1;
  String text;
  // Two bytes make one character, low byte first, so 0x61 0x00 reads as 'a'; an odd last byte is
  // dropped, and an input of two or three bytes gives empty text that runs no reader.
  for (size_t i = 2; i + 1 < size; i += 2) text += Char(data[i] | (data[i + 1] << 8));
  TStringParser p(text);
  p.RaiseException = strict;
  String s;
  bool b1 = false, b2 = false;
  Int64 iv;
  double dv;
  for (int step = 0; step < 64 && !p.Empty(); ++step) {
    const size_t before = p.Pos();
    try {
      // 7 shares no factor with 22, so any 22 steps in a row reach every case once; a first byte
      // of 0 gives 0, 7, 14, 21, 6.
      switch ((ops + step * 7) % 22) {
        // This flag is set just when the first byte is odd, since 22 is even.
        case 0: p.ReadWord(s, step & 1); break;
        case 1: p.ReadParam(s); break;
        case 2: p.ReadtoChar(',', s, step & 1); break;
        case 3: p.ReadtoWordBreak(s); break;
        case 4: p.ReadtoChars({';', ' '}, s); break;
        case 5: p.Skip(step); break;
        case 6: p.Skipto('x'); break;
        case 7: p.ReadLn(s); break;
        case 8: p.ReadInt(); break;
        case 9: p.ReadInt1(); break;
        case 10: p.ReadHex(); break;
        case 11: p.ReadNum(); break;
        case 12: p.ReadNumEx(); break;
        case 13: p.ReadBin(); break;
        case 14: p.ReadIntOrFloat(iv, dv); break;
        case 15: p.ReadOperand(s, b1, b2); break;
        case 16: p.SkipEndBlanks(); break;
        case 17: p.Next(); break;
        case 18: p.CharPos('a'); p.Line(); p.StartsWith(u"and"); break;
        case 19: s = p.Tail(); break;
        case 20: p.SkipBlanks(); break;
        default: p.Skip(1); break;
      }
    } catch (const EConvertError&) {
      // Other exception types leave the function and end the run.
      p.Skip(1);
    }
    // Some steps consume nothing, such as Skip(0) at step 0.
    if (size_t(p.Pos()) == before) p.Skip(1);  // make progress
  }
  return 0;
}
