/*
 * Reads and runs the subset of PostScript that Type 1 fonts and PDF calculator functions use, then
 * picks the font's parts out of the result. TPSTokenizer cuts the bytes into tokens; TPSProcessor
 * turns literals into stack items, gathers braces and brackets into items of their own, and runs
 * names through a shared operator table or the open dictionaries. An encrypted section is
 * decrypted into a second tokenizer, which takes the first one's place while it runs. The
 * processor owns the items and objects it makes, so the stack, dictionaries and arrays hold plain
 * pointers. LoadFont runs the program first, then searches the dictionaries it closed and decrypts
 * the charstrings.
 */
#include "fonts/psinterpreter.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/numutils.h"
#include "fonts/standardencoding.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"

VM_IMPLEMENT_CLASS(TPSTokenizer)
VM_IMPLEMENT_CLASS(TPSArray)
VM_IMPLEMENT_CLASS(TPSString)
VM_IMPLEMENT_CLASS(TPSStackItem)
VM_IMPLEMENT_CLASS(TPSDictionaryItem)
VM_IMPLEMENT_CLASS(TPSDictionary)
VM_IMPLEMENT_CLASS(TPSStack)
VM_IMPLEMENT_CLASS(TPSProcessor)

namespace {

// Procedures inside procedures, and procedures running procedures (eexec
// sections included).
constexpr Integer kMaxProcNesting = 100;

// The zero byte is not in the list, so inside a name or number it counts as an ordinary character.
bool IsDelimiter(Byte c) {
  switch (c) {
    case '\t': case '\n': case '\f': case '\r': case ' ': case '%': case '(': case ')':
    case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

bool IsDigit(Byte c) { return c >= '0' && c <= '9'; }

Integer HexValue(Byte c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

String BytesToText(const Byte* p, size_t n) {
  return Latin1ToString(std::string_view(reinterpret_cast<const char*>(p), n));
}

[[noreturn]] void OutOfBounds() { throw EHtFontException(u"PS size out of bounds"); }

}  // namespace

// ---- Tokenizer -------------------------------------------------------------

void TPSTokenizer::ScanLiteralString() {
  // Balanced inner parentheses belong to the string: depth starts at 1 for the one already
  // consumed, and the string ends when it falls to 0. "(a(b)c)" gives a(b)c. If the data ends
  // first, what was gathered so far is the string.
  const size_t n = FData.size();
  Integer depth = 1;
  while (FPos < n) {
    Byte c = FData[FPos++];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return;
    } else if (c == '\\' && FPos < n) {
      c = FData[FPos++];
      switch (c) {
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        // A backslash before a line end joins the two lines, so nothing is stored; a line feed
        // after the carriage return is part of the same line end.
        case '\r':
          if (FPos < n && FData[FPos] == '\n') ++FPos;
          continue;
        default:
          // Up to three digits form an octal code: \101 is 1*64 + 0*8 + 1 = 65, the letter A.
          // Other escaped characters, parentheses among them, fall through and are stored as they
          // are without touching depth.
          if (IsDigit(c)) {
            Integer v = c - '0';
            for (int k = 0; k < 2 && FPos < n && IsDigit(FData[FPos]); ++k) v = v * 8 + (FData[FPos++] - '0');
            c = Byte(v);
          }
      }
    }
    Token.Bytes.push_back(c);
  }
}

void TPSTokenizer::ScanHexString() {
  const size_t n = FData.size();
  // Holds the first digit of a pair until the second arrives; -1 means no digit is waiting.
  // Characters that are not hexadecimal digits are passed over, so line breaks inside the string
  // do no harm.
  Integer high = -1;
  while (FPos < n) {
    const Byte c = FData[FPos++];
    if (c == '>') break;
    const Integer v = HexValue(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      Token.Bytes.push_back(Byte(high * 16 + v));
      high = -1;
    }
  }
  // An odd last digit is taken as the high half of a byte, as if a 0 followed: <901> gives 0x90
  // and 0x10.
  if (high >= 0) Token.Bytes.push_back(Byte(high * 16));
}

// A number from the cursor; false (cursor unchanged) when the characters up to
// the next delimiter are no number, so that "-|" and the like stay names.
bool TPSTokenizer::ScanNumber() {
  const size_t n = FData.size(), start = FPos;
  // Works on a local cursor, so that each failing path leaves FPos where it was and the caller can
  // read the same characters as a name.
  size_t p = FPos;
  if (p < n && FData[p] == '+') ++p;
  bool negative = false;
  if (p < n && FData[p] == '-') negative = true, ++p;
  double value = 0;
  bool digits = false;
  while (p < n && IsDigit(FData[p])) {
    // Digits are taken up while the value is at most 214748364, which keeps the integer part at or
    // below 2147483649; later digits are passed over without counting.
    if (value <= 214748364) value = value * 10 + (FData[p] - '0');
    digits = true;
    ++p;
  }
  if (p < n && FData[p] == '.') {
    ++p;
    double scale = 1;
    int counted = 0;
    while (p < n && IsDigit(FData[p])) {
      // Seven decimals count; further ones are consumed so that the token still ends at its
      // delimiter.
      if (counted < 7) {
        scale /= 10;
        value += (FData[p] - '0') * scale;
        ++counted;
      }
      digits = true;
      ++p;
    }
  }
  // Looks one character ahead, so an "e" with no digit or sign behind it is not taken for an
  // exponent; the delimiter test below then rejects the whole token and it becomes a name.
  if (digits && p + 1 < n && (FData[p] == 'e' || FData[p] == 'E') &&
      (IsDigit(FData[p + 1]) || FData[p + 1] == '-' || FData[p + 1] == '+')) {
    size_t q = p + 1;
    bool negExp = false;
    if (FData[q] == '-' || FData[q] == '+') negExp = FData[q] == '-', ++q;
    Integer e = 0;
    bool expDigits = false;
    while (q < n && IsDigit(FData[q])) {
      // The cap keeps e from overflowing on a long run of digits.
      e = std::min<Integer>(e * 10 + (FData[q] - '0'), 1000);
      expDigits = true;
      ++q;
    }
    if (expDigits) {
      if (e < 38) value *= std::pow(10.0, negExp ? -e : e);
      p = q;
    }
  }
  // The number must reach a delimiter or the end of the data. "12" passes, while "12ab" and a lone
  // "-" are left to be names.
  if (!digits || (p < n && !IsDelimiter(FData[p]))) return false;
  Token.Kind = pstNumber;
  Token.Number = negative ? -value : value;
  Token.Text = BytesToText(FData.data() + start, p - start);
  FPos = p;
  return true;
}

String TPSTokenizer::ScanNameText() {
  const size_t n = FData.size(), start = FPos;
  while (FPos < n && !IsDelimiter(FData[FPos])) ++FPos;
  return BytesToText(FData.data() + start, FPos - start);
}

bool TPSTokenizer::ScanToken(bool SkipLineEnds) {
  const size_t n = FData.size();
  while (FPos < n && (FData[FPos] == ' ' || (SkipLineEnds && (FData[FPos] == '\n' || FData[FPos] == '\r')))) ++FPos;
  // The token object is reused, so its fields are reset on each call. pstComment is the starting
  // kind because callers ignore it, which suits bytes that start no token.
  Token.Kind = pstComment;
  Token.Text.clear();
  Token.Bytes.clear();
  Token.Number = 0;
  if (FPos >= n) {
    FAtEnd = true;
    return false;
  }
  const Byte c = FData[FPos];
  switch (c) {
    case '%': {
      const size_t start = ++FPos;
      while (FPos < n && FData[FPos] != '\r' && FData[FPos] != '\n') ++FPos;
      Token.Text = BytesToText(FData.data() + start, FPos - start);
      // Takes CR, LF or CR LF as one line end, so the line end belongs to the comment and gives no
      // token of its own.
      if (FPos < n && FData[FPos] == '\r') ++FPos;
      if (FPos < n && FData[FPos] == '\n') ++FPos;
      return true;
    }
    case '(':
      ++FPos;
      Token.Kind = pstString;
      ScanLiteralString();
      return true;
    case '<':
      ++FPos;
      // "<<" must be tested before the hexadecimal string, since both start with the same
      // character.
      if (FPos < n && FData[FPos] == '<') {
        ++FPos;
        Token.Kind = pstDictBegin;
      } else {
        Token.Kind = pstHexString;
        ScanHexString();
      }
      return true;
    case '>':
      ++FPos;
      if (FPos < n && FData[FPos] == '>') {
        ++FPos;
        Token.Kind = pstDictEnd;
      } else {
        Token.Kind = pstString;
      }
      return true;
    case '/': {
      ++FPos;
      Token.Kind = pstLiteralName;
      const size_t start = FPos;
      while (FPos < n && !IsDelimiter(FData[FPos])) ++FPos;
      for (size_t i = start; i < FPos; ++i) {
        Integer h1, h2;
        // "#" with two hexadecimal digits stands for one character: /A#42 becomes AB, as 4*16 + 2
        // = 66. Both digits must lie inside the name; otherwise the "#" is kept as it is.
        if (FData[i] == '#' && i + 2 < FPos && (h1 = HexValue(FData[i + 1])) >= 0 && (h2 = HexValue(FData[i + 2])) >= 0) {
          Token.Text.push_back(Char(h1 * 16 + h2));
          i += 2;
        } else {
          Token.Text.push_back(Char(FData[i]));
        }
      }
      return true;
    }
    case '[': ++FPos; Token.Kind = pstArrayBegin; return true;
    case ']': ++FPos; Token.Kind = pstArrayEnd; return true;
    case '{': ++FPos; Token.Kind = pstProcBegin; return true;
    case '}': ++FPos; Token.Kind = pstProcEnd; return true;
    case '\t': ++FPos; Token.Kind = pstTab; return true;
    case '\n':
    case '\r':
      // CR LF counts as a single line end. This case is reached just when the caller did not ask
      // for line ends to be skipped.
      ++FPos;
      if (c == '\r' && FPos < n && FData[FPos] == '\n') ++FPos;
      Token.Kind = pstLineEnd;
      return true;
    case '"':
    case '\'':
      ++FPos;
      Token.Kind = pstName;
      Token.Text = String(1, Char(c));
      return true;
    default:
      break;
  }
  // A sign, point or digit may still begin a name, so a failed ScanNumber falls through to the
  // name scan below.
  if ((c == '-' || c == '+' || c == '.' || IsDigit(c)) && ScanNumber()) return true;
  // The first two are delimiters, on which ScanNameText would stop at once; without this step the
  // cursor would not move and the caller's loop would not end.
  if (c == ')' || c == '\f' || c == 0) {
    ++FPos;  // starts no token
    return true;
  }
  // The other delimiters have been handled above, so the name has at least one character and the
  // cursor advances.
  Token.Kind = pstName;
  Token.Text = ScanNameText();
  static const struct {
    StringView Word;
    TPSTokenKind Kind;
  } words[] = {{u"stream", pstStream}, {u"endstream", pstEndStream}, {u"null", pstNull}, {u"obj", pstObj},
               {u"endobj", pstEndObj},  {u"R", pstR},                {u"true", pstTrue}, {u"false", pstFalse}};
  // Keywords must match the whole name, letter case included; Text keeps the word, and just Kind
  // changes.
  for (const auto& w : words)
    if (Token.Text == w.Word) Token.Kind = w.Kind;
  return true;
}

// ---- Items, dictionaries, stack --------------------------------------------

Integer TPSStackItem::AsInteger() const {
  // NaN passes through clamp unchanged, and converting it to an integer is undefined, so it is
  // caught first. The clamp does the same service for values beyond 32 bits: 3e9 gives 2147483647.
  if (std::isnan(Number)) return 0;
  return Integer(std::nearbyint(std::clamp(Number, -2147483648.0, 2147483647.0)));
}

String TPSStackItem::AsString() const {
  switch (Kind) {
    case psiNumber:
      return FormatFloatDot(u"0.####", Number);
    case psiString:
      // A string's bytes lie either in the item itself (literals, readstring results) or in a
      // shared TPSString made by the string operator; the item's own bytes come first.
      if (Bytes.empty() && Object && Object->Is<TPSString>()) {
        const TBytes& b = static_cast<TPSString*>(Object)->Bytes;
        return BytesToText(b.data(), b.size());
      }
      return BytesToText(Bytes.data(), Bytes.size());
    case psiLiteral:
    case psiName:
      return Text;
    default:
      return Text.empty() ? String() : Text;
  }
}

TPSDictionary::TPSDictionary() : THtObjectDictionary(16, true, HtKeyField<&TPSDictionaryItem::Name>) {}

bool FindPSValue(const TPSDictionary* Dict, const String& Key, TPSStackItem*& Item) {
  TObject* o = nullptr;
  Item = nullptr;
  // A missing dictionary, a missing key and an entry without a value all count as not found, with
  // Item left null. Callers can therefore chain lookups without testing the dictionary first.
  if (!Dict || !Dict->TryGetValue(Key, o)) return false;
  Item = static_cast<TPSDictionaryItem*>(o)->Value;
  return Item != nullptr;
}

double GetPSNumber(const TPSDictionary* Dict, const String& Key, double Default) {
  TPSStackItem* i;
  // An entry of another kind also yields the default, so a string under a numeric key is not read
  // as 0.
  return FindPSValue(Dict, Key, i) && i->Kind == psiNumber ? i->Number : Default;
}

TPSStackItem* GetPSItem(const TPSDictionary* Dict, const String& Key) {
  TPSStackItem* i;
  return FindPSValue(Dict, Key, i) ? i : nullptr;
}

void PutPSValue(TPSDictionary* Dict, const String& Key, TPSStackItem* Item) {
  TObject* o = nullptr;
  // A second definition of a key swaps the value inside the existing entry. The old value remains
  // owned by the processor, so pointers to it stay valid.
  if (Dict->TryGetValue(Key, o)) {
    static_cast<TPSDictionaryItem*>(o)->Value = Item;
    return;
  }
  Dict->Add(Key, new TPSDictionaryItem(Key, Item));
}

TPSStackItem* TPSStack::Pop() {
  if (FItems.empty()) throw EHtFontException(u"Pop from empty PS stack");
  TPSStackItem* i = FItems.back();
  FItems.pop_back();
  return i;
}

TPSStackItem* TPSStack::Peek(Integer Offset) const {
  // Offset is 0 for the top and negative below it: with three items, -2 reaches index 0. The sum
  // is made in 64 bits so that a large negative offset cannot wrap round into range.
  const Int64 at = Int64(FItems.size()) - 1 + Offset;
  if (Offset > 0 || at < 0) throw EHtFontException(u"PS stack index out of bounds");
  return FItems[size_t(at)];
}

void TPSStack::Exchange() {
  // Called for its check alone: it throws when fewer than two items are present, before the swap
  // indexes them.
  Peek(-1);
  std::swap(FItems[FItems.size() - 1], FItems[FItems.size() - 2]);
}

// ---- Operators ---------------------------------------------------------------

namespace {

using P = TPSProcessor;

// These three casts give null for an item of another type, so operators can test the container and
// treat a mismatch as "nothing there".
TPSDictionary* DictOf(const TPSStackItem* i) {
  return i && i->Object && i->Object->Is<TPSDictionary>() ? static_cast<TPSDictionary*>(i->Object) : nullptr;
}
TPSArray* ArrayOf(const TPSStackItem* i) {
  return i && i->Object && i->Object->Is<TPSArray>() ? static_cast<TPSArray*>(i->Object) : nullptr;
}
TPSString* StringOf(const TPSStackItem* i) {
  return i && i->Object && i->Object->Is<TPSString>() ? static_cast<TPSString*>(i->Object) : nullptr;
}

void PushDict(P& p, TPSDictionary* d) { p.PushNew(psiDictionary)->Object = d; }

// A count taken from the program: at most what a program of its size can use.
size_t CountOf(P& p, const TPSStackItem* i) {
  // The negated comparison also refuses NaN, which "v < 0" would let through. The upper bound
  // stops a short program from asking for a huge array or string.
  const double v = i->Number;
  if (i->Kind != psiNumber || !(v >= 0) || v > double(p.SizeLimit())) OutOfBounds();
  return size_t(v);
}

void RunIfProcedure(P& p, TPSStackItem* i) {
  if (i->Kind == psiProcedure) p.RunBody(i);
}

void OpAdd(P& p) {
  // The right operand is on top and comes off first. Declarators in one declaration are evaluated
  // in order, whereas two Pop calls as arguments of one call would have no fixed order.
  const double b = p.Stack.Pop()->Number, a = p.Stack.Pop()->Number;
  p.PushNumber(a + b);
}
void OpSub(P& p) {
  const double b = p.Stack.Pop()->Number, a = p.Stack.Pop()->Number;
  p.PushNumber(a - b);
}
void OpArray(P& p) {
  const size_t n = CountOf(p, p.Stack.Pop());
  p.PushNew(psiArray)->Object = p.NewArray(n);
}
void OpBegin(P& p) {
  if (TPSDictionary* d = DictOf(p.Stack.Pop())) p.Begin(d);
}
void OpClearToMark(P& p) {
  // Removes the mark as well; if there is none, the stack is emptied without an error.
  while (p.Stack.Count() > 0)
    if (p.Stack.Pop()->Kind == psiMark) break;
}
void OpPop(P& p) { p.Stack.Pop(); }
void OpCurrentDict(P& p) { PushDict(p, p.CurrentDict()); }
void OpCurrentFile(P& p) { p.PushNew(psiFile); }
void OpDef(P& p) {
  TPSStackItem* value = p.Stack.Pop();
  TPSStackItem* key = p.Stack.Pop();
  // An extra "end" can leave no dictionary open, and a definition would then have nowhere to go.
  Assert(p.CurrentDict() != nullptr, u"Source\\office\\source\\htfonts");
  PutPSValue(p.CurrentDict(), key->AsString(), value);
}
void OpDefineFont(P& p) {
  // Drops the key and leaves the font dictionary as the result. Nothing is registered here;
  // LoadFont finds the font through the dictionaries closed by "end".
  TPSStackItem* dict = p.Stack.Pop();
  p.Stack.Pop();
  p.Stack.Push(dict);
}
void OpDict(P& p) {
  // The requested capacity is discarded, since the dictionary grows as needed.
  p.Stack.Pop();
  PushDict(p, p.NewDictionary());
}
// The duplicate is a new item, but an array, string or dictionary behind Object is shared, so a
// "put" through one of them shows in the other.
void OpDup(P& p) { p.Stack.Push(p.Copy(p.Stack.Peek(0))); }
void OpEexec(P& p) {
  // The file operand carries no data: RunEexec reads on from the current tokenizer's position.
  p.Stack.Pop();
  p.RunEexec();
}
void OpEnd(P& p) { p.End(); }
void OpExch(P& p) { p.Stack.Exchange(); }
void OpExec(P& p) { RunIfProcedure(p, p.Stack.Pop()); }
void OpNothing(P&) {}
void OpFontDirectory(P& p) { PushDict(p, p.FontDirectory()); }
void OpSystemDict(P& p) { PushDict(p, p.SystemDict()); }
void OpFor(P& p) {
  TPSStackItem* proc = p.Stack.Pop();
  // Held in 64 bits because limit - init can exceed 32 bits.
  const Int64 limit = p.Stack.Pop()->AsInteger();
  const Int64 inc = p.Stack.Pop()->AsInteger();
  const Int64 init = p.Stack.Pop()->AsInteger();
  if (inc == 0) return;
  const Int64 sign = inc > 0 ? 1 : -1;
  // Multiplying both sides by the sign lets one comparison serve both directions; a range that is
  // empty from the start runs nothing.
  if (init * sign > limit * sign) return;
  // Counting the runs beforehand bounds the loop before it starts. 5 -2 1 gives (1 - 5) / -2 + 1 =
  // 3 runs, with 5, 3 and 1 pushed ahead of the procedure.
  const Int64 runs = (limit - init) / inc + 1;
  if (runs > Int64(p.SizeLimit())) OutOfBounds();
  for (Int64 k = 0, v = init; k < runs; ++k, v += inc) {
    p.PushNumber(double(v));
    RunIfProcedure(p, proc);
  }
}
void OpGet(P& p) {
  TPSStackItem* key = p.Stack.Pop();
  TPSStackItem* container = p.Stack.Pop();
  TPSStackItem* found = nullptr;
  if (TPSString* s = StringOf(container)) {
    const Integer i = key->AsInteger();
    if (key->Kind == psiNumber && i >= 0 && size_t(i) < s->Bytes.size()) {
      p.PushNumber(s->Bytes[size_t(i)]);
      return;
    }
  } else if (TPSArray* a = ArrayOf(container)) {
    const Integer i = key->AsInteger();
    if (key->Kind == psiNumber && i >= 0 && size_t(i) < p.SizeLimit()) {
      // Reading past the end enlarges the array with empty slots instead of failing; SizeLimit
      // bounds that growth.
      if (size_t(i) >= a->Items.size()) a->Items.resize(size_t(i) + 1, nullptr);
      found = a->Items[size_t(i)];
    }
  } else if (TPSDictionary* d = DictOf(container)) {
    found = GetPSItem(d, key->AsString());
  }
  // Whatever holds nothing under the key gives an empty item.
  p.Stack.Push(found ? p.Copy(found) : p.NewItem(psiNumber));
}
void OpIfElse(P& p) {
  // The operands come off before a branch runs, so the branch sees the stack as it was below them.
  // Booleans are literals with the text "true" or "false", and whatever is not "true" counts as
  // false.
  TPSStackItem* second = p.Stack.Pop();
  TPSStackItem* first = p.Stack.Pop();
  const bool cond = p.Stack.Pop()->Text == u"true";
  RunIfProcedure(p, cond ? first : second);
}
void OpIf(P& p) {
  TPSStackItem* proc = p.Stack.Pop();
  if (p.Stack.Pop()->Text == u"true") RunIfProcedure(p, proc);
}
void OpIndex(P& p) {
  TPSStackItem* n = p.Stack.Pop();
  const Integer k = n->AsInteger();
  if (k < 0) throw EHtFontException(u"PS stack index out of bounds");
  // The count is already popped, so 0 index copies the top item and 1 index the one below it.
  p.Stack.Push(p.Copy(p.Stack.Peek(-k)));
}
void OpKnown(P& p) {
  TPSStackItem* key = p.Stack.Pop();
  TPSDictionary* d = DictOf(p.Stack.Pop());
  p.PushName(psiLiteral, d && GetPSItem(d, key->AsString()) ? u"true" : u"false");
}
void OpMark(P& p) { p.PushNew(psiMark); }
void OpNot(P& p) {
  TPSStackItem* top = p.Stack.Pop();
  // Booleans are negated by text, numbers bit by bit (5 becomes -6); an item of another kind goes
  // back unchanged.
  if (top->Kind == psiLiteral) {
    p.PushName(psiLiteral, top->Text == u"true" ? u"false" : u"true");
  } else if (top->Kind == psiNumber) {
    p.PushNumber(double(~top->AsInteger()));
  } else {
    p.Stack.Push(top);
  }
}
void OpPut(P& p) {
  TPSStackItem* value = p.Stack.Pop();
  TPSStackItem* key = p.Stack.Pop();
  TPSStackItem* container = p.Stack.Pop();
  if (TPSArray* a = ArrayOf(container)) {
    const Integer i = key->AsInteger();
    if (key->Kind != psiNumber || i < 0 || size_t(i) >= p.SizeLimit()) return;
    if (size_t(i) >= a->Items.size()) a->Items.resize(size_t(i) + 1, nullptr);
    // The popped item itself is stored, not a copy.
    a->Items[size_t(i)] = value;
  } else if (TPSDictionary* d = DictOf(container)) {
    PutPSValue(d, key->AsString(), value);
  }
}
void OpReadString(P& p) {
  TPSTokenizer& t = *p.Tokenizer();
  const TBytes& data = t.Data();
  // Reads raw bytes straight from the running tokenizer, which inside an encrypted section is the
  // decrypted one. The cursor stands just after the name that led here, so the single white-space
  // character that separates it from the data is passed first; a second one would already be data.
  size_t pos = t.Position();
  if (pos < data.size() && (data[pos] == '\t' || data[pos] == '\n' || data[pos] == '\r' || data[pos] == ' ')) ++pos;
  TPSStackItem* str = p.Stack.Pop();
  p.Stack.Pop();
  TPSStackItem* result = p.NewItem(psiString);
  if (TPSString* s = StringOf(str)) {
    // Fill marks how much of the string earlier reads have used, so a further read into the same
    // string appends. The count is limited by both the room left and the data left.
    const size_t room = s->Bytes.size() - std::min(s->Fill, s->Bytes.size());
    const size_t n = std::min(room, data.size() - std::min(pos, data.size()));
    std::copy_n(data.begin() + std::ptrdiff_t(pos), n, s->Bytes.begin() + std::ptrdiff_t(s->Fill));
    result->Bytes.assign(data.begin() + std::ptrdiff_t(pos), data.begin() + std::ptrdiff_t(pos + n));
    s->Fill += n;
    pos += n;
  }
  // Moves the scanner beyond the bytes just read; otherwise binary charstring data would be
  // scanned as tokens.
  t.SetPosition(pos);
  p.Stack.Push(result);
  p.PushName(psiLiteral, u"true");
}
void OpStandardEncoding(P& p) {
  // The Standard table itself, so that fonts encoded by it import its glyphs.
  TPSArray* a = p.NewArray(256);
  for (size_t c = 0; c < 256; ++c) {
    TPSStackItem* name = p.NewItem(psiLiteral);
    name->Text = StandardEncodingNames[c].empty() ? String(u".notdef") : String(StandardEncodingNames[c]);
    a->Items[c] = name;
  }
  TPSStackItem* item = p.PushNew(psiArray);
  item->Object = a;
  // The text travels with copies of the item, which lets LoadFont report the encoding's name as
  // well as its array.
  item->Text = u"StandardEncoding";
}
void OpString(P& p) {
  const size_t n = CountOf(p, p.Stack.Pop());
  p.PushNew(psiString)->Object = p.NewString(n);
}

// ---- Calculator operators (PDF functions of type 4) ----------------------------

double PopNumber(P& p) { return p.Stack.Pop()->Number; }
bool IsTrue(const TPSStackItem* i) { return i->Kind == psiLiteral && i->Text == u"true"; }
void PushBool(P& p, bool v) { p.PushName(psiLiteral, v ? u"true" : u"false"); }
// Integers of the bitwise operators; out-of-range values are clamped.
Int64 IntOf(const TPSStackItem* i) { return i->AsInteger(); }

template <class F>
void Unary(P& p, F f) {
  p.PushNumber(f(PopNumber(p)));
}
template <class F>
void Binary(P& p, F f) {
  const double b = PopNumber(p), a = PopNumber(p);
  p.PushNumber(f(a, b));
}
double NonZero(double v) {
  if (v == 0) throw EHtFontException(u"PS division by zero");
  return v;
}
void OpMul(P& p) { Binary(p, [](double a, double b) { return a * b; }); }
void OpDiv(P& p) { Binary(p, [](double a, double b) { return a / NonZero(b); }); }
void OpIDiv(P& p) {
  const Int64 b = p.Stack.Pop()->AsInteger(), a = p.Stack.Pop()->AsInteger();
  // 64-bit operands keep -2147483648 / -1 in range. The quotient is cut towards zero, so -7 2 idiv
  // gives -3.
  p.PushNumber(double(a / Int64(NonZero(double(b)))));
}
void OpMod(P& p) {
  const Int64 b = p.Stack.Pop()->AsInteger(), a = p.Stack.Pop()->AsInteger();
  // The remainder takes the sign of the dividend: -5 3 mod gives -2.
  p.PushNumber(double(a % Int64(NonZero(double(b)))));
}
void OpNeg(P& p) { Unary(p, [](double a) { return -a; }); }
void OpAbs(P& p) { Unary(p, [](double a) { return std::fabs(a); }); }
void OpCeiling(P& p) { Unary(p, [](double a) { return std::ceil(a); }); }
void OpFloor(P& p) { Unary(p, [](double a) { return std::floor(a); }); }
// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
void OpRound(P& p) { Unary(p, [](double a) { return std::floor(a + 0.5); }); }
void OpTruncate(P& p) { Unary(p, [](double a) { return std::trunc(a); }); }
void OpSqrt(P& p) { Unary(p, [](double a) { return a >= 0 ? std::sqrt(a) : 0.0; }); }
void OpSin(P& p) { Unary(p, [](double a) { return std::sin(a * M_PI / 180); }); }
void OpCos(P& p) { Unary(p, [](double a) { return std::cos(a * M_PI / 180); }); }
void OpAtan(P& p) {
  Binary(p, [](double num, double den) {
    // atan2 yields -180 to 180 degrees; negative angles are moved up by a full turn, so -1 0 atan
    // gives 270.
    const double d = std::atan2(num, den) * 180 / M_PI;
    return d < 0 ? d + 360 : d;
  });
}
void OpExp(P& p) { Binary(p, [](double a, double b) { return std::pow(a, b); }); }
void OpLn(P& p) { Unary(p, [](double a) { return a > 0 ? std::log(a) : 0.0; }); }
void OpLog(P& p) { Unary(p, [](double a) { return a > 0 ? std::log10(a) : 0.0; }); }
void OpCvi(P& p) { Unary(p, [](double a) { return std::trunc(a); }); }
void OpCvr(P&) {}
// Numbers compare by value, booleans and names by text.
int Compare(const TPSStackItem* a, const TPSStackItem* b) {
  if (a->Kind == psiNumber && b->Kind == psiNumber) return a->Number < b->Number ? -1 : a->Number > b->Number ? 1 : 0;
  return a->Text < b->Text ? -1 : a->Text > b->Text ? 1 : 0;
}
template <class F>
void Relation(P& p, F f) {
  TPSStackItem* b = p.Stack.Pop();
  TPSStackItem* a = p.Stack.Pop();
  PushBool(p, f(Compare(a, b)));
}
void OpEq(P& p) { Relation(p, [](int c) { return c == 0; }); }
void OpNe(P& p) { Relation(p, [](int c) { return c != 0; }); }
void OpGt(P& p) { Relation(p, [](int c) { return c > 0; }); }
void OpGe(P& p) { Relation(p, [](int c) { return c >= 0; }); }
void OpLt(P& p) { Relation(p, [](int c) { return c < 0; }); }
void OpLe(P& p) { Relation(p, [](int c) { return c <= 0; }); }
template <class FB, class FI>
void Logic(P& p, FB fb, FI fi) {
  TPSStackItem* b = p.Stack.Pop();
  TPSStackItem* a = p.Stack.Pop();
  // One boolean operand is enough to choose the logical form; otherwise both are taken as integers
  // and combined bit by bit.
  if (a->Kind == psiLiteral || b->Kind == psiLiteral)
    PushBool(p, fb(IsTrue(a), IsTrue(b)));
  else
    p.PushNumber(double(fi(IntOf(a), IntOf(b))));
}
void OpAnd(P& p) { Logic(p, [](bool a, bool b) { return a && b; }, [](Int64 a, Int64 b) { return a & b; }); }
void OpOr(P& p) { Logic(p, [](bool a, bool b) { return a || b; }, [](Int64 a, Int64 b) { return a | b; }); }
void OpXor(P& p) { Logic(p, [](bool a, bool b) { return a != b; }, [](Int64 a, Int64 b) { return a ^ b; }); }
void OpBitShift(P& p) {
  const Int64 shift = p.Stack.Pop()->AsInteger();
  const uint32_t v = uint32_t(p.Stack.Pop()->AsInteger());
  // Shifting a 32-bit value by 32 or more is undefined in C++, so those cases give 0. The shift is
  // unsigned, so a right shift brings in zeros: -1 -1 bitshift gives 2147483647.
  const uint32_t r = shift >= 32 || shift <= -32 ? 0 : shift >= 0 ? v << shift : v >> -shift;
  p.PushNumber(double(int32_t(r)));
}
void OpCopy(P& p) {
  const Integer n = p.Stack.Pop()->AsInteger();
  if (n < 0 || n > p.Stack.Count()) throw EHtFontException(u"PS stack index out of bounds");
  // The offset stays the same because each push moves the top up by one: with a b and n = 2,
  // Peek(-1) finds a first and then b.
  for (Integer i = 0; i < n; ++i) p.Stack.Push(p.Copy(p.Stack.Peek(1 - n)));
}
void OpRoll(P& p) {
  const Int64 j = p.Stack.Pop()->AsInteger();
  const Integer n = p.Stack.Pop()->AsInteger();
  if (n < 0 || n > p.Stack.Count()) throw EHtFontException(u"PS stack index out of bounds");
  if (n == 0) return;
  std::vector<TPSStackItem*> top(static_cast<size_t>(n));
  // Filled from the back, so that top[0] is the deepest item of the group.
  for (size_t i = top.size(); i-- > 0;) top[i] = p.Stack.Pop();
  // Positive j moves items up (towards the top).
  const Int64 k = ((j % n) + n) % n;
  // The double remainder above brings a negative or large j into 0 to n - 1. a b c with j = 1
  // becomes c a b; with j = -1, k is 2 and the result is b c a.
  std::rotate(top.begin(), top.end() - k, top.end());
  for (TPSStackItem* i : top) p.Stack.Push(i);
}

std::mutex CommandsLock;
THtObjectDictionary* Commands = nullptr;

THtObjectDictionary& CommandTable() {
  // Built on first use under the lock, as processors may be created on several threads at once.
  std::lock_guard<std::mutex> lock(CommandsLock);
  if (!Commands) {
    Commands = new THtObjectDictionary(128, true, HtKeyField<&TPSCommandRec::Name>);
    static const struct {
      StringView Name;
      TPSHandler Handler;
    } ops[] = {{u"add", OpAdd},
               {u"sub", OpSub},
               {u"array", OpArray},
               {u"begin", OpBegin},
               {u"cleartomark", OpClearToMark},
               {u"closefile", OpPop},
               {u"pop", OpPop},
               {u"currentdict", OpCurrentDict},
               {u"currentfile", OpCurrentFile},
               {u"def", OpDef},
               {u"definefont", OpDefineFont},
               {u"dict", OpDict},
               {u"dup", OpDup},
               {u"eexec", OpEexec},
               {u"end", OpEnd},
               {u"exch", OpExch},
               {u"exec", OpExec},
               {u"executeonly", OpNothing},
               {u"noaccess", OpNothing},
               {u"readonly", OpNothing},
               {u"FontDirectory", OpFontDirectory},
               {u"systemdict", OpSystemDict},
               {u"for", OpFor},
               {u"get", OpGet},
               {u"if", OpIf},
               {u"ifelse", OpIfElse},
               {u"index", OpIndex},
               {u"known", OpKnown},
               {u"mark", OpMark},
               {u"not", OpNot},
               {u"put", OpPut},
               {u"readstring", OpReadString},
               {u"StandardEncoding", OpStandardEncoding},
               {u"string", OpString},
               {u"mul", OpMul},
               {u"div", OpDiv},
               {u"idiv", OpIDiv},
               {u"mod", OpMod},
               {u"neg", OpNeg},
               {u"abs", OpAbs},
               {u"ceiling", OpCeiling},
               {u"floor", OpFloor},
               {u"round", OpRound},
               {u"truncate", OpTruncate},
               {u"sqrt", OpSqrt},
               {u"sin", OpSin},
               {u"cos", OpCos},
               {u"atan", OpAtan},
               {u"exp", OpExp},
               {u"ln", OpLn},
               {u"log", OpLog},
               {u"cvi", OpCvi},
               {u"cvr", OpCvr},
               {u"eq", OpEq},
               {u"ne", OpNe},
               {u"gt", OpGt},
               {u"ge", OpGe},
               {u"lt", OpLt},
               {u"le", OpLe},
               {u"and", OpAnd},
               {u"or", OpOr},
               {u"xor", OpXor},
               {u"bitshift", OpBitShift},
               {u"copy", OpCopy},
               {u"roll", OpRoll}};
    for (const auto& op : ops) Commands->AddObject(new TPSCommandRec(String(op.Name), op.Handler));
  }
  return *Commands;
}

}  // namespace

void FreePSCommands() {
  // Execute reads the table without taking the lock, so this must be called when no processor is
  // running a program. A processor constructed later builds the table again.
  std::lock_guard<std::mutex> lock(CommandsLock);
  delete Commands;
  Commands = nullptr;
}

// ---- Decryption --------------------------------------------------------------

TBytes PSDecrypt(const Byte* Data, size_t Count, Word R, size_t Skip) {
  TBytes out;
  out.reserve(Count > Skip ? Count - Skip : 0);
  for (size_t i = 0; i < Count; ++i) {
    const Byte c = Data[i];
    // The high byte of R masks the data, and the next R depends on the encrypted byte, not the
    // plain one. With R = 55665 the mask is 217, so a byte of 217 decrypts to 0; R then becomes
    // (217 + 55665) * 52845 + 22719, which is 54849 in 16 bits, and the next mask is 214.
    const Byte plain = Byte(c ^ (R >> 8));
    R = Word((c + R) * 52845u + 22719u);
    // The skipped bytes must still pass through the loop, because each one changes R for those
    // after it.
    if (i >= Skip) out.push_back(plain);
  }
  return out;
}

namespace {

bool IsHexDigit(Byte c) { return HexValue(c) >= 0; }

// Programs kept as text (PFA) write the encrypted section as hexadecimal digits in
// lines; a binary section never starts with four of them.
bool IsHexSection(const Byte* Data, size_t Count) {
  if (Count < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (!IsHexDigit(Data[i])) return false;
  return true;
}

// The digits in pairs; white space between them is skipped, an odd last digit dropped.
TBytes HexSectionBytes(const Byte* Data, size_t Count) {
  TBytes out;
  out.reserve(Count / 2);
  int high = -1;
  for (size_t i = 0; i < Count; ++i) {
    if (!IsHexDigit(Data[i])) continue;
    if (high < 0) {
      high = HexValue(Data[i]);
    } else {
      out.push_back(Byte(high * 16 + HexValue(Data[i])));
      high = -1;
    }
  }
  return out;
}

}  // namespace

// ---- Processor ---------------------------------------------------------------

TPSProcessor::TPSProcessor(const TBytes& Program) : FMainTokenizer(std::make_unique<TPSTokenizer>(Program)) {
  // Execute uses the table directly, so it has to exist before a program runs.
  CommandTable();
  FTokenizer = FMainTokenizer.get();
  // Type 1 programs make arrays of 256 names and loop over them however small
  // they are; nothing sound goes beyond its own size otherwise.
  FSizeLimit = Program.size() + 256;
  // Items, array slots and copied bytes together; a runaway program ends.
  FStepBudget = 64 * UInt64(FSizeLimit) + 1000000;
  // Each new dictionary counts as a step, so the budget must be set before these are made.
  FSystemDict = NewDictionary();
  FFontDirectory = NewDictionary();
  Begin(FSystemDict);
}

TPSProcessor::~TPSProcessor() = default;

void TPSProcessor::Step() {
  if (++FSteps > FStepBudget) throw EHtFontException(u"PS program runs too long");
}

void TPSProcessor::Enter() {
  if (++FDepth > kMaxProcNesting) {
    // Undone before throwing, so a failed Enter needs no matching Leave.
    --FDepth;
    throw EHtFontException(u"PS procedures nested too deeply");
  }
}

TPSStackItem* TPSProcessor::NewItem(TPSItemKind Kind) {
  Step();
  // Items live until the processor is destroyed, even after being popped. Each is allocated
  // separately, so growth of FItems does not move them and pointers held elsewhere stay valid.
  FItems.push_back(std::make_unique<TPSStackItem>());
  FItems.back()->Kind = Kind;
  return FItems.back().get();
}

TPSStackItem* TPSProcessor::Copy(const TPSStackItem* Item) {
  TPSStackItem* c = NewItem(Item->Kind);
  // Copies count against the budget by their size.
  FSteps += Item->Bytes.size() / 16 + Item->Items.size() / 16;
  c->Text = Item->Text;
  c->Bytes = Item->Bytes;
  c->Number = Item->Number;
  c->Items = Item->Items;
  // Object is copied as a pointer, so both items refer to the same array, string or dictionary.
  c->Object = Item->Object;
  c->Decrypted = Item->Decrypted;
  return c;
}

TPSArray* TPSProcessor::NewArray(size_t Count) {
  // Large requests cost more of the budget: 256 slots count as 16 steps plus one.
  FSteps += Count / 16;
  Step();
  auto* a = new TPSArray();
  FObjects.emplace_back(a);
  a->Items.assign(Count, nullptr);
  return a;
}

TPSString* TPSProcessor::NewString(size_t Count) {
  FSteps += Count / 16;
  Step();
  auto* s = new TPSString();
  FObjects.emplace_back(s);
  s->Bytes.assign(Count, 0);
  return s;
}

TPSDictionary* TPSProcessor::NewDictionary() {
  Step();
  auto* d = new TPSDictionary();
  FObjects.emplace_back(d);
  return d;
}

void TPSProcessor::Begin(TPSDictionary* Dict) {
  FDictStack.push_back(Dict);
  FCurrent = Dict;
}

void TPSProcessor::End() {
  if (FDictStack.empty()) return;
  // The order of closing is kept for LoadFont, which prefers the dictionary closed last.
  FClosed.push_back(FDictStack.back());
  FDictStack.pop_back();
  FCurrent = FDictStack.empty() ? nullptr : FDictStack.back();
}

void TPSProcessor::Execute(TPSStackItem* Item) {
  Step();
  if (Item->Kind == psiProcedure) {
    RunBody(Item);
    return;
  }
  if (Item->Kind != psiName) {
    Stack.Push(Copy(Item));
    return;
  }
  TObject* o = nullptr;
  // Operators come before dictionaries, so a program that defines a name such as "pop" does not
  // replace the built-in one.
  if (Commands->TryGetValue(Item->Text, o)) {
    static_cast<TPSCommandRec*>(o)->Handler(*this);
    return;
  }
  // The current dictionary is asked first, then the open ones from the innermost outwards. A name
  // found nowhere is passed over without an error.
  TPSStackItem* value = GetPSItem(FCurrent, Item->Text);
  for (size_t i = FDictStack.size(); !value && i-- > 0;) value = GetPSItem(FDictStack[i], Item->Text);
  // Any other value is pushed, as PostScript does ("/Private 8 dict def
  // Private begin" must reach the dictionary).
  if (value && value->Kind == psiProcedure)
    RunBody(value);
  else if (value)
    Stack.Push(Copy(value));
}

void TPSProcessor::RunBody(const TPSStackItem* Procedure) {
  Enter();
  for (TPSStackItem* item : Procedure->Items) {
    // Names run, whereas a nested procedure is pushed as a value and waits for an operator such as
    // "if" or "exec" to run it.
    if (item->Kind == psiName)
      Execute(item);
    else
      Stack.Push(Copy(item));
  }
  Leave();
}

void TPSProcessor::ExecuteTop() {
  TPSStackItem* top = Stack.Pop();
  // An item of another kind is popped and dropped.
  if (top->Kind == psiProcedure) RunBody(top);
}

void TPSProcessor::CollectBody(TPSTokenizer& T, TPSStackItem* Into, TPSTokenKind Close, Integer Depth) {
  // Depth guards the recursion while reading, where nothing runs yet and Enter is not involved.
  if (Depth > kMaxProcNesting) throw EHtFontException(u"PS procedures nested too deeply");
  while (T.ScanToken(true)) {
    Step();
    // Refers to the tokenizer's own token, which the recursive calls below overwrite; it must not
    // be read after them.
    const TPSToken& tok = T.Token;
    if (tok.Kind == Close) return;
    TPSStackItem* item;
    switch (tok.Kind) {
      case pstString:
      case pstHexString:
        item = NewItem(psiString);
        item->Bytes = tok.Bytes;
        break;
      case pstLiteralName:
        item = NewItem(psiLiteral);
        item->Text = tok.Text;
        break;
      case pstTrue:
      case pstFalse:
        item = NewItem(psiLiteral);
        item->Text = tok.Kind == pstTrue ? u"true" : u"false";
        break;
      case pstNumber:
        item = NewItem(psiNumber);
        item->Number = tok.Number;
        break;
      case pstName:
        // Names are stored without being run, in brackets as well as braces; RunBody resolves a
        // procedure's names each time it runs.
        item = NewItem(psiName);
        item->Text = tok.Text;
        break;
      case pstProcBegin:
        // Procedures inside procedures stay procedures, pushed when the
        // outer one runs (as the branches of ifelse need).
        item = NewItem(psiProcedure);
        CollectBody(T, item, pstProcEnd, Depth + 1);
        break;
      case pstArrayBegin:
        item = NewItem(psiArray);
        CollectBody(T, item, pstArrayEnd, Depth + 1);
        break;
      case pstComment:
        continue;
      default:
        item = NewItem(psiNumber);
        break;
    }
    Into->Items.push_back(item);
  }
}

void TPSProcessor::RunTokens(TPSTokenizer& T) {
  while (T.ScanToken(true)) {
    Step();
    const TPSToken& tok = T.Token;
    switch (tok.Kind) {
      case pstString:
      case pstHexString:
        PushNew(psiString)->Bytes = tok.Bytes;
        break;
      case pstArrayBegin:
        // The item is pushed first and filled in place, so the finished array is already on the
        // stack. Its elements lie in the item's own Items, while the array operator puts a
        // TPSArray behind Object, which is what ArrayOf looks for.
        CollectBody(T, PushNew(psiArray), pstArrayEnd, 1);
        break;
      case pstProcBegin:
        CollectBody(T, PushNew(psiProcedure), pstProcEnd, 1);
        break;
      case pstLiteralName:
        PushName(psiLiteral, tok.Text);
        break;
      case pstTrue:
        PushName(psiLiteral, u"true");
        break;
      case pstFalse:
        PushName(psiLiteral, u"false");
        break;
      case pstNumber:
        PushNumber(tok.Number);
        break;
      case pstName: {
        // A local item is enough here: Execute looks a name up by its text and does not keep the
        // item.
        TPSStackItem name;
        name.Kind = psiName;
        name.Text = tok.Text;
        Execute(&name);
        break;
      }
      default:
        break;
    }
  }
}

void TPSProcessor::Run() {
  FTokenizer = FMainTokenizer.get();
  FTokenizer->Restart();
  RunTokens(*FTokenizer);
}

void TPSProcessor::RunEexec() {
  TPSTokenizer& outer = *FTokenizer;
  const TBytes& data = outer.Data();
  const size_t n = data.size();
  size_t start = outer.Position();
  // One line end after the operator is not part of the encrypted data.
  if (start < n && data[start] == '\r') ++start;
  if (start < n && data[start] == '\n') ++start;
  // The section ends where 512 bytes of zeros and white space begin (or where
  // the program ends within them).
  auto trailing = [](Byte c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '0'; };
  // run is the start of the current stretch of trailing bytes, with n meaning none. For data up to
  // 1099 followed by 512 zeros, run is 1100, the loop stops at 1611 and the section ends at 1100.
  size_t end = n, run = n;
  for (size_t i = start; i < n; ++i) {
    if (!trailing(data[i])) {
      run = n;
      continue;
    }
    if (run == n) run = i;
    if (i - run + 1 >= 512) break;
  }
  if (run != n) end = run;
  const Byte* cipher = data.data() + start;
  size_t count = end - start;
  TBytes fromHex;
  if (IsHexSection(cipher, count)) {
    // fromHex is declared outside this block because cipher points into it until the decryption
    // below is done.
    fromHex = HexSectionBytes(cipher, count);
    cipher = fromHex.data();
    count = fromHex.size();
  }
  TPSTokenizer section(PSDecrypt(cipher, count, 55665, 4));
  // Passes the 512 trailing bytes and the white space after them, so the outer program goes on
  // with whatever follows, such as "cleartomark".
  size_t resume = std::min(n, end + 512);
  while (resume < n && (data[resume] == 0 || data[resume] == '\t' || data[resume] == '\n' || data[resume] == '\r' ||
                        data[resume] == ' '))
    ++resume;
  Enter();
  // Makes readstring, and an eexec inside the section, take their bytes from the decrypted data.
  FTokenizer = &section;
  try {
    RunTokens(section);
  } catch (...) {
    // section is a local object, so FTokenizer must point back to the outer tokenizer before the
    // exception leaves this method.
    FTokenizer = &outer;
    Leave();
    throw;
  }
  FTokenizer = &outer;
  Leave();
  // Done last, so that the outer scanner does not read the encrypted bytes as tokens.
  outer.SetPosition(resume);
}

void TPSProcessor::DecryptInPlace(TPSStackItem* Item) {
  // The flag keeps an item that is reachable from several places from being decrypted twice, which
  // would garble it. Null slots and items that are no strings are left alone.
  if (!Item || Item->Decrypted || Item->Kind != psiString) return;
  // lenIV -1: the charstrings are stored in the clear.
  if (FLenIV >= 0) Item->Bytes = PSDecrypt(Item->Bytes.data(), Item->Bytes.size(), 4330, size_t(FLenIV));
  Item->Decrypted = true;
}

void TPSProcessor::LoadFont() {
  Run();
  // The loop has no early exit, so the last matching dictionary wins. FontDict remains unset if
  // none matches, and the other parts are then not looked for.
  for (TPSDictionary* d : FClosed)
    if (GetPSItem(d, u"CharStrings") || GetPSItem(d, u"Private") || GetPSItem(d, u"Encoding")) FontDict = d;
  if (!FontDict) return;
  FontInfo = DictOf(GetPSItem(FontDict, u"FontInfo"));
  // The encoding may be a bare name or an array; the array from the StandardEncoding operator
  // carries its name in Text, so both fields get filled.
  if (TPSStackItem* e = GetPSItem(FontDict, u"Encoding")) {
    if (e->Kind == psiLiteral || e->Kind == psiName)
      EncodingName = e->Text;
    else if ((Encoding = ArrayOf(e)))
      EncodingName = e->Text;
  }
  Private = DictOf(GetPSItem(FontDict, u"Private"));
  CharStrings = DictOf(GetPSItem(FontDict, u"CharStrings"));
  if (Private) {
    // The count of leading random bytes in each charstring (4 unless the program says).
    if (TPSStackItem* n = GetPSItem(Private, u"lenIV"); n && n->Kind == psiNumber)
      FLenIV = std::clamp<Integer>(n->AsInteger(), -1, 65535);
    // lenIV had to be read before this point, since the decryption below drops that many bytes
    // from each charstring.
    Subrs = ArrayOf(GetPSItem(Private, u"Subrs"));
    OtherSubrs = ArrayOf(GetPSItem(Private, u"OtherSubrs"));
  }
  if (CharStrings) {
    // pos carries the iteration state from one NextObject call to the next and must start at 0.
    Integer pos = 0;
    while (TObject* o = CharStrings->NextObject(pos)) DecryptInPlace(static_cast<TPSDictionaryItem*>(o)->Value);
  }
  for (TPSArray* a : {Subrs, OtherSubrs})
    if (a)
      for (TPSStackItem* i : a->Items) DecryptInPlace(i);
}
