// The cursor over one string that the small text readers share: words, parameters
// of parenthesised lists, text up to a delimiter, lines, line-break pieces and
// numbers in several syntaxes.
//
// A blank is any unit from U+0000 to U+0020. The "comma rule" of the number
// readers: skip blanks, and if the cursor is on "," step over it and skip blanks
// again. Readers never step past the end; at the end they give an empty piece,
// False or 0. Only the number readers raise, and only with RaiseException set
// (EConvertError "Incorrect number").
#pragma once

#include <initializer_list>

#include "rtl/intf.h"

// A set of 8-bit characters (units above 255 are never members).
class THtCharSet {
  uint64_t bits_[4] = {};

 public:
  constexpr THtCharSet() = default;
  constexpr THtCharSet(std::initializer_list<char> chars) {
    for (char c : chars) Include(uint8_t(c));
  }
  constexpr THtCharSet& Include(uint8_t c) {
    bits_[c >> 6] |= uint64_t(1) << (c & 63);
    return *this;
  }
  constexpr bool Contains(uint32_t c) const { return c < 256 && (bits_[c >> 6] >> (c & 63)) & 1; }
};

class IStringParser : public virtual IInterface {
 public:
  // The unit under the cursor (0 at the end).
  virtual Char GetCurrent() const = 0;
  Char Current() const { return GetCurrent(); }
  // Takes A as the text, cursor at its start.
  virtual void Init(const String& A) = 0;
  // Optionally skips blanks; the unit under the cursor and the units up to the next
  // tab, LF, CR, space, "(", ")" or ","; the cursor stops on that delimiter.
  virtual void ReadWord(String& s, bool DoSkipBlanks = true) = 0;
  // The next argument of "(a, b)": "a", " b", then False (cursor after ")").
  virtual bool ReadParam(String& s) = 0;
  // Text up to the character c (occurrences of c at the cursor belong to the piece).
  // With DoSkipBlanks, blanks before and after the piece are dropped and the cursor
  // steps over the delimiter; without, it stays on it.
  virtual void ReadtoChar(Char c, String& s, bool DoSkipBlanks = true) = 0;
  // The next piece between line-break opportunities (spaces, "-", "/", ideographs).
  virtual void ReadtoWordBreak(String& s) = 0;
  // Skips blanks; the text up to the first unit in sc; the cursor stays on it.
  virtual void ReadtoChars(const THtCharSet& sc, String& s1) = 0;
  virtual bool Empty() const = 0;
  // Moves n units forward, not past the end.
  virtual void Skip(Integer n) = 0;
  // Moves to the next c at or after the cursor, or to the end.
  virtual void Skipto(Char c) = 0;
  // The rest of the line; steps over one CR, one LF or CR LF.
  virtual void ReadLn(String& s) = 0;
  virtual Integer ReadInt() = 0;
  // One signed digit (flags written without separators).
  virtual Integer ReadInt1() = 0;
  virtual Int64 ReadHex() = 0;
  // A decimal number without exponent: at most ten integer digits (reading stops once
  // the value exceeds 214748364) and seven significant fraction digits.
  virtual double ReadNum() = 0;
  // A decimal number with optional exponent.
  virtual double ReadNumEx() = 0;
  // 1-based index of the cursor (1 for an empty text).
  virtual Integer Pos() const = 0;
  virtual void SkipBlanks() = 0;
  // Removes trailing spaces, CR and LF from the text itself (never its first unit).
  virtual void SkipEndBlanks() = 0;
  // The text from the cursor to the end.
  virtual String Tail() const = 0;
  // The cursor itself (0-terminated), for readers that scan the rest in place.
  virtual const Char* PTail() const = 0;
  // 1-based distance of the next c from the cursor (1 on c), 0 when none.
  virtual Integer CharPos(Char c) const = 0;
  // Steps one unit (not past the end); the unit now under the cursor.
  virtual Char Next() = 0;
};

class TStringParser : public TInterfacedObject, public IStringParser {
  VM_CLASS(TStringParser, TInterfacedObject)
 public:
  explicit TStringParser(const String& A = String());

  // Strict number syntax: the number readers raise EConvertError "Incorrect number".
  bool RaiseException = false;

  Char GetCurrent() const override { return FPos < FText.size() ? FText[FPos] : Char(0); }
  void Init(const String& A) override;
  void ReadWord(String& s, bool DoSkipBlanks = true) override;
  bool ReadParam(String& s) override;
  void ReadtoChar(Char c, String& s, bool DoSkipBlanks = true) override;
  void ReadtoWordBreak(String& s) override;
  void ReadtoChars(const THtCharSet& sc, String& s1) override;
  bool Empty() const override { return FPos >= FText.size(); }
  void Skip(Integer n) override;
  void Skipto(Char c) override;
  void ReadLn(String& s) override;
  Integer ReadInt() override;
  Integer ReadInt1() override;
  Int64 ReadHex() override;
  double ReadNum() override;
  double ReadNumEx() override;
  Integer Pos() const override { return Integer(FPos) + 1; }
  void SkipBlanks() override;
  void SkipEndBlanks() override;
  String Tail() const override { return FText.substr(FPos); }
  const Char* PTail() const override { return FText.c_str() + FPos; }
  Integer CharPos(Char c) const override;
  Char Next() override;

  // A signed base-2 integer (blanks skipped, no comma rule).
  Int64 ReadBin();
  // A number that stays an integer when it fits 64 bits (True, in IntValue) and
  // is a float otherwise (False, in ExtValue); "1..5" stops before the "..".
  bool ReadIntOrFloat(Int64& IntValue, double& ExtValue);
  // The number of LF units before the cursor.
  Integer Line() const;
  // True when the text at the cursor, its ASCII capitals lower-cased, begins with
  // the lower-case text s; the cursor does not move.
  bool StartsWith(const String& s) const;
  // True at the start of the text.
  bool First() const { return FPos == 0; }
  // One operand of a path condition: up to a space, "!", "<", "=" or ">" outside
  // quotes and brackets, trimmed; a quoted operand loses its quotes (IsString), an
  // "@name" its "@" (IsAttribute set; left as it was otherwise).
  void ReadOperand(String& s, bool& IsString, bool& IsAttribute);

 private:
  String FText;
  size_t FPos = 0;

  void CommaRule();
  // Steps over "+" and then "-"; true when "-" was found. With APlusOrMinus only
  // one of the two is taken.
  bool ReadSign(bool APlusOrMinus);
  [[noreturn]] static void IncorrectNumber();
  bool AtDigit() const { return FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9'; }
  // The fraction after ".": every digit is consumed, the first seven count.
  double ReadFraction();
};

// True when s holds a unit in U+4E00..U+9FFF or U+F900..U+FAFF.
bool HasCJKChars(StringView s);
