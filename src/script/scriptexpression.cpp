/*
 * Script expressions are parsed here into a list of items in postfix order and evaluated on a
 * stack of variable pointers. ParseFrom reads tokens, holding operations, calls and brackets on an
 * operator stack until their operands are out. Compile then binds names that were unknown during
 * the parse and prepares the faster forms, and Calc runs it by itself when it has not happened
 * yet. Calc tries several shortcuts before CalcOnStack, which applies the items one by one.
 * RunStack borrows its entries, while TempStack owns one reusable temporary per stack index, so
 * results land in temporaries and not in script variables. Parsing again drops the items and the
 * compiled state.
 */
#include "script/scriptexpression.h"

#include <algorithm>

#include "core/numutils.h"
#include "rtl/floattext.h"
#include "rtl/objecthandles.h"
#include "script/scriptarith.h"
#include "script/scriptstatements.h"

VM_IMPLEMENT_CLASS(TScriptExpression)

const Integer OperationPriority[27] = {0, 1, 1, 2, 2, 2, 2, 2, 1, 1, 2, 2, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 3, 3};

namespace {

// Growth step of the run stack. CalcOnStack also makes sure that this many slots are free above
// the current count before it starts, so short expressions seldom grow the stack while running.
constexpr Integer kStackStep = 64;

bool In(TScriptTokenType t, std::initializer_list<TScriptTokenType> set) {
  for (TScriptTokenType s : set)
    if (s == t) return true;
  return false;
}

// Operations with a right operand only. ParseFrom passes the answer to AddOperation, which then
// leaves the waiting operations on the stack.
bool IsPrefixOperation(TExOperation op) { return op == eoNot || op == eoUnarMinus || op == eoAddress; }

Variant TextAsFloat(const Variant& v) { return Variant(double(ParseFloat(v.RawText()))); }

// Text operands of "*" and "/" count as the numbers they spell.
Variant TextAsNumber(const Variant& v) {
  return v.VType() == varUString || v.VType() == varOleStr ? TextAsFloat(v) : v;
}

bool IsUString(const Variant& v) { return v.VType() == varUString; }

}  // namespace

// ---- Ranges and the array constructor ---------------------------------------------

Variant MakeRange(Int64 Low, Integer High) {
  // The low bound takes the upper 32 bits and the sign-extended high bound is added, so a negative
  // high bound borrows one from the upper half. For 1..-1 the sum of 0x100000000 and -1 is
  // 0x00000000FFFFFFFF, which DecodeRange has to undo. Bits of Low above the 32nd are shifted out.
  const uint64_t payload = (uint64_t(Low) << 32) + uint64_t(Int64(High));
  return Variant::FromInt(Int64(payload), varRange);
}

void DecodeRange(const Variant& R, Int64& Low, Integer& High) {
  const uint64_t p = uint64_t(R.RawInt64());
  // The lower half is the high bound as it was, sign included. For the payload 0x00000000FFFFFFFF
  // it reads -1; taking -1 away again gives 0x100000000, and the shift then yields the low bound
  // 1.
  High = Integer(uint32_t(p));
  // Undo the signed addition of the upper bound before taking the lower one.
  Low = Int64(p - uint64_t(Int64(High))) >> 32;
}

// Builds a variant array from the topmost ParamCount entries of the stack, in the order they were
// written. With no parameters the bounds are 0 and -1 and the loop does not run.
void MakeArrayFunc(THtScriptParser*, TScriptStack& Params, Integer StackTop, Integer ParamCount, Variant& Res) {
  Variant a = VarArrayCreate({0, ParamCount - 1}, varVariant);
  for (Integer i = 0; i < ParamCount; ++i) {
    // StackTop is the index of the last argument, not a count. With StackTop 4 and three
    // parameters the slots read are 2, 3 and 4.
    TExVariable* v = Params[size_t(StackTop - ParamCount + 1 + i)];
    const Variant value = v->GetValue();
    Variant e;
    if (value.VType() == varObject) {
      // The handle, never the address: integers equal to a live handle read back
      // as that object.
      e = Variant::FromInt(value.RawInt64(), varInt64);
    } else if (value.VType() == varRange) {
      Int64 lo;
      Integer hi;
      DecodeRange(value, lo, hi);
      // A range becomes a nested array of its two bounds. ValueInArray recognises a range by
      // exactly this shape, so the two must change together.
      e = VarArrayOf({Variant(lo), Variant(hi)});
    } else {
      e = value;
    }
    a.PutElement({i}, e);
  }
  Res = std::move(a);
}

// Tests the members in order and stops at the first match. A nested array is read as a pair of
// inclusive bounds; any other member is compared for equality.
bool ValueInArray(const Variant& Value, const Variant& Set) {
  const Integer high = VarArrayHighBound(Set, 1);
  const bool isChar = IsUString(Value) && Value.RawText().size() == 1;
  for (Integer i = VarArrayLowBound(Set, 1); i <= high; ++i) {
    const Variant e = Set.GetElement({i});
    if (e.IsArray()) {
      const Integer lo = VarArrayLowBound(e, 1);
      const Variant first = e.GetElement({lo}), last = e.GetElement({lo + 1});
      // A text of one character is tested by its character code, because ranges of characters are
      // stored as numbers. For 'c' in ['a'..'z'] the test is 97 <= 99 <= 122. Longer texts and
      // numbers use the variant comparison instead.
      if (isChar) {
        const Int64 c = Value.RawText()[0];
        if (first.AsInt64() <= c && c <= last.AsInt64()) return true;
      } else if (Value >= first && Value <= last) {
        return true;
      }
    } else if (Value == e) {
      return true;
    }
  }
  return false;
}

// ---- Lifetime and the small interface -------------------------------------------

TScriptExpression::~TScriptExpression() {
  // Error reports read the running expression; a freed one must not be found.
  if (fParser && fParser->CurrentExpression == this) fParser->CurrentExpression = nullptr;
  ReleaseItems();
  ClearRunStack(0);
  // Only the temporaries belong to this expression. The entries of RunStack point either to these
  // or to script variables owned elsewhere, so that stack is just cleared.
  for (TExVariable* t : TempStack) delete t;
}

void TScriptExpression::ReleaseItems() {
  // Items own their texts and anonymous functions (also those still on the
  // operator stack when a parse failed).
  for (std::vector<TExItem>* list : {&FItems, &Stack})
    for (TExItem& it : *list)
      if (it.IsAnonymous) {
        // IsAnonymous is the mark of ownership. An item made from the address of a named function
        // also has SF set, but the function is not its own and must not be deleted here.
        delete it.SF;
        it.SF = nullptr;
      } else if (it.ItemType == xtStatement) {
        delete it.Statement;
        it.Statement = nullptr;
      }
  FItems.clear();
  Stack.clear();
  FuncStack.clear();
  // The compiled state was derived from the items just dropped. Clearing the flag makes the next
  // Calc compile again, and the fast form must go too, or Calc would run it for the old text.
  fCompiled = false;
  fFast.clear();
  fVarTarget = false;
}

// The caller owns the returned expression. Until the parse has succeeded the smart pointer holds
// it, so an exception from Parse frees it.
TScriptExpression* TScriptExpression::CreateAndParse(const String& Text) {
  auto e = std::make_unique<TScriptExpression>();
  e->Parse(Text);
  return e.release();
}

void TScriptExpression::Parse(const String& Text) {
  GetScriptGlobal();
  // The parser made for the text is kept as a member because fParser and Tokenizer point into it
  // for as long as the expression is evaluated.
  fInternalParser = std::make_unique<THtScriptParser>(Text);
  // ParseFrom begins with the token that is already current, so the first one has to be read
  // before the call.
  fInternalParser->Tokenizer->NextNonSpace();
  ParseFrom(fInternalParser.get());
}

// True for a single literal only. "-5" is not constant by this test: it is stored as two items,
// the integer and the unary minus.
bool TScriptExpression::IsConstant() const {
  if (FItems.size() != 1) return false;
  switch (FItems[0].ItemType) {
    case xtString: case xtInteger: case xtInt64: case xtFloat: case xtBoolean: return true;
    default: return false;
  }
}

const TExItem& TScriptExpression::Items(Integer Index) const {
  if (Index < 0 || Index >= ItemsCount()) throw ERangeError(ScriptMessage(smItemIndexOutOfRange));
  return FItems[size_t(Index)];
}

THtScriptParser* TScriptExpression::Parser() const {
  if (!fParser) throw EHtScriptException(ScriptMessage(smParserNotAssigned));
  return fParser;
}

Variant TScriptExpression::GetVar(const String& Name) {
  TExVariable* v = Parser()->FindVariable(Name, false);
  // A name without a variable reads as an empty Variant rather than raising an error.
  return v ? v->GetValue() : Variant();
}

void TScriptExpression::SetVar(const String& Name, const Variant& Value) {
  TExVariable* v = Parser()->FindVariable(Name, false);
  // An unknown name is ignored: the value is dropped and no variable is made.
  if (!v) return;
  switch (Value.VType()) {
    case varSmallint: case varShortInt: case varByte: case varWord:
      // The small integer kinds are widened to Integer, the kind that the direct paths of the
      // arithmetic and comparison methods test for.
      v->SetValue(Variant(Value.AsInteger()));
      break;
    default: v->SetValue(Value);
  }
}

// Lists the items in their stored postfix order, so "1 + 2" gives 1, 2 and then the name of the
// operation. Items of other kinds, such as variables and calls, are left out together with their
// blank.
String TScriptExpression::AsString() const {
  String s;
  for (const TExItem& it : FItems) {
    switch (it.ItemType) {
      case xtOperation: s += EnumName(it.Operation); break;
      case xtString: if (it.StringValue) s += *it.StringValue; break;
      case xtInteger: s += IntToStr(it.IntValue); break;
      case xtInt64: s += IntToStr(it.Int64Value); break;
      case xtFloat: s += FloatToStr(it.FloatValue); break;
      case xtBoolean: s += it.BoolValue ? u"-1" : u"0"; break;
      default: continue;
    }
    s += u' ';
  }
  return s;
}

// Finds the literal at a script position and returns it joined with the neighbouring literals of
// the same sum. AScriptPos goes in as a position in the script and comes back as an offset into
// the returned text, or 0 with an empty text when no item covers the position.
String TScriptExpression::GetStringAt(Integer& AScriptPos) const {
  const Integer n = ItemsCount();
  Integer at = -1;
  for (Integer i = 0; i < n && at < 0; ++i)
    if (FItems[size_t(i)].ScriptPos.X <= AScriptPos && AScriptPos <= FItems[size_t(i)].ScriptPos.Y) at = i;
  if (at < 0) {
    AScriptPos = 0;
    return String();
  }
  auto isStr = [&](Integer i) { return FItems[size_t(i)].ItemType == xtString; };
  auto isOp = [&](Integer i) { return FItems[size_t(i)].ItemType == xtOperation; };
  auto isPlus = [&](Integer i) { return isOp(i) && FItems[size_t(i)].Operation == eoPlus; };
  // The span grows over neighbouring items. Since the list is postfix, 'a' + 'b' is stored as 'a',
  // 'b', plus, so the operations of a sum stand between or after its texts and have to be stepped
  // over to reach the next literal.
  Integer first = at, last = at;
  while (last + 1 < n && (isStr(last + 1) || isOp(last + 1))) ++last;
  while (first > 0 && (isStr(first - 1) || isPlus(first - 1))) --first;
  while (last + 1 < n && (isStr(last + 1) || isPlus(last + 1))) ++last;
  if (first <= last && isOp(first)) ++first;
  if (first <= last && isOp(last)) --last;
  String s;
  Integer offset = 0;
  bool found = false;
  for (Integer i = first; i <= last; ++i) {
    const TExItem& it = FItems[size_t(i)];
    if (it.ItemType != xtString || !it.StringValue) continue;
    if (!found && it.ScriptPos.X <= AScriptPos && AScriptPos <= it.ScriptPos.Y) {
      // The offset counts the characters collected so far plus the distance from the start of this
      // literal. With two characters collected, a literal starting at 8 and a position of 10, it
      // is 2 + 10 - 8 = 4.
      offset = Integer(s.size()) + AScriptPos - it.ScriptPos.X;
      found = true;
    }
    s += *it.StringValue;
  }
  AScriptPos = found ? offset : 0;
  return s;
}

// The opposite direction of GetStringAt: maps a pair of offsets in the joined text back to script
// positions, walking the literals from FirstItemIndex on. If the first offset lies in none of them
// the bounds of the starting item are returned; if only the second is not found, it takes the
// value of the first.
TPoint TScriptExpression::StringPostoScriptPos(TPoint P, Integer FirstItemIndex) const {
  const TExItem& start = Items(FirstItemIndex);
  TPoint r{-1, -1};
  Integer running = 0;
  auto map = [](const String& text, Integer offset, Integer startPos) {
    Integer pos = startPos + 1;
    // An apostrophe inside a literal is written twice in the script and so advances the position
    // by two. For the text it's starting at 10, offset 3 gives 11, then 12, 13 and 15.
    for (Integer i = 0; i < offset && i < Integer(text.size()); ++i) pos += text[size_t(i)] == u'\'' ? 2 : 1;
    return pos;
  };
  for (Integer i = FirstItemIndex; i < ItemsCount(); ++i) {
    const TExItem& it = FItems[size_t(i)];
    if (it.ItemType != xtString || !it.StringValue) continue;
    const String& text = *it.StringValue;
    const Integer len = Integer(text.size());
    // Offsets count the literals' values, in which a doubled quote is one character.
    if (r.X < 0 && P.X - running >= 0 && P.X - running < len) r.X = map(text, P.X - running, it.ScriptPos.X);
    if (r.Y < 0 && P.Y - running >= 0 && P.Y - running < len) r.Y = map(text, P.Y - running, it.ScriptPos.X);
    running += len;
  }
  if (r.X < 0) return TPoint{start.ScriptPos.X, start.ScriptPos.Y};
  if (r.Y < 0) r.Y = r.X;
  return r;
}

namespace {

// Copies an item for an expression of its own, with its own name and text. IsAnonymous, Statement
// and FusedNext are not carried over, so the copy owns no function and no statement;
// AppendOperandsOf therefore refuses items that have them.
TExItem CloneItem(const TExItem& a) {
  TExItem b;
  b.ItemType = a.ItemType;
  b.Proc = a.Proc;
  b.ScriptPos = a.ScriptPos;
  b.Variable = a.Variable;
  b.ScriptClass = a.ScriptClass;
  b.Func = a.Func;
  b.SF = a.SF;
  b.TokenType = a.TokenType;
  if (a.MethodName) b.MethodName = std::make_unique<String>(*a.MethodName);
  if (a.StringValue) b.StringValue = std::make_unique<String>(*a.StringValue);
  b.Operation = a.Operation;
  b.IntValue = a.IntValue;
  b.Int64Value = a.Int64Value;
  b.FloatValue = a.FloatValue;
  b.BoolValue = a.BoolValue;
  b.FuncType = a.FuncType;
  b.CompiledFuncType = a.CompiledFuncType;
  b.ParamCount = a.ParamCount;
  b.TextValue = a.TextValue;
  return b;
}

}  // namespace

// Splits a sum that starts with V into one expression per added operand, so that each can be
// evaluated alone. For s + 'a' + f(1), stored as s, 'a', plus, 1, f, plus, the result holds the
// expressions 'a' and f(1). An empty result means that the items do not have this shape.
std::vector<std::unique_ptr<TScriptExpression>> TScriptExpression::AppendOperandsOf(TExVariable* V) const {
  std::vector<std::unique_ptr<TScriptExpression>> rest;
  const size_t n = FItems.size();
  // The shortest list that fits is V, one operand and the plus. V must be the very variable given,
  // and no temporary.
  if (n < 3 || !V || V->IsTemp() || FItems[0].ItemType != xtVar || FItems[0].Variable != V) return rest;
  if (FItems[n - 1].ItemType != xtOperation || FItems[n - 1].Operation != eoPlus) return rest;
  // V a1 + a2 + ...: each operand must stand alone (no second V, nothing a copy
  // cannot own, never an item that reaches below its own start); an addition
  // with one operand pending ends an operand, any other use of V's sum declines.
  const auto copy = [this](size_t From, size_t To) {
    auto e = std::make_unique<TScriptExpression>();
    e->fParser = fParser;
    e->Line = Line;
    e->ScriptPos = ScriptPos;
    e->ScriptEnd = ScriptEnd;
    e->ScriptUnit = ScriptUnit;
    for (size_t i = From; i < To; ++i) e->FItems.push_back(CloneItem(FItems[i]));
    return e;
  };
  // Counts the values pending above V's running sum, while start marks the first item of the
  // current operand. Both are back at their starting state after each plus that closes an operand.
  Integer depth = 0;
  size_t start = 1;
  for (size_t i = 1; i < n; ++i) {
    const TExItem& it = FItems[i];
    if ((it.ItemType == xtVar && it.Variable == V) || it.ItemType == xtStatement || it.IsAnonymous) return {};
    Integer consumes = 0, pushes = 1;
    switch (it.ItemType) {
      case xtOperation:
        consumes = it.Operation == eoNot || it.Operation == eoUnarMinus || it.Operation == eoRef ||
                           it.Operation == eoAddress
                       ? 1
                       : 2;
        break;
      // A member call also consumes the object it is applied to, one value more than its
      // arguments.
      case xtFunction: consumes = it.ParamCount + (it.FuncType == ftFunction ? 0 : 1); break;
      case xtNone: case xtBracket: pushes = 0; break;
      default: break;
    }
    // With one value pending, an item that takes two would use V's sum as its left operand. Only a
    // plus may do so: in s + a * b the multiplication finds two values of its own, but in (s + a)
    // * b it reaches the sum and the split is refused.
    if (depth == 1 && consumes == 2) {
      if (it.ItemType != xtOperation || it.Operation != eoPlus || i == start) return {};
      rest.push_back(copy(start, i));
      depth = 0;
      start = i + 1;
      continue;
    }
    if (consumes > depth) return {};
    depth += pushes - consumes;
  }
  // Every operand must have been closed by its plus, with no item left over.
  if (depth != 0 || start != n) return {};
  return rest;
}

// ---- Parsing ------------------------------------------------------------------------

void TScriptExpression::ParseError(const String& Msg) { Tokenizer->Error(Msg); }

void TScriptExpression::ParseErrorFmt(const String& Fmt, TVarRecs Args) { Tokenizer->ErrorFmt(Fmt, Args); }

// Moves the top operator-stack entry to the output; a call entry leaves the
// open-call list.
void TScriptExpression::PopToOutput() {
  // FuncStack holds positions in Stack, the innermost open call last. A position that outlived its
  // entry would send the next argument count to the wrong item, so both are removed together.
  const Integer pos = Integer(Stack.size()) - 1;
  if (!FuncStack.empty() && FuncStack.back() == pos) FuncStack.pop_back();
  FItems.push_back(std::move(Stack.back()));
  Stack.pop_back();
}

void TScriptExpression::AddOperation(TExOperation Op, bool Prefix) {
  TExItem it;
  it.ItemType = xtOperation;
  it.Operation = Op;
  it.ScriptPos = {Tokenizer->Token.StartPos, Tokenizer->Token.EndPos};
  // The four basic operations get handlers of their own, which spares them the dispatch in
  // DoOperation at run time.
  switch (Op) {
    case eoPlus: it.Proc = &TScriptExpression::DoPlus; break;
    case eoMinus: it.Proc = &TScriptExpression::DoMinus; break;
    case eoMul: it.Proc = &TScriptExpression::DoMul; break;
    case eoDiv: it.Proc = &TScriptExpression::DoDiv; break;
    default: it.Proc = &TScriptExpression::DoOperation;
  }
  // A prefix operation has no left operand: the operations waiting on the stack
  // still wait for their right one, so none of them may move out here.
  if (!Prefix) {
    // Waiting operations of equal or higher priority go out first, which makes operations of one
    // priority group from the left. In 8 - 3 - 2 the second minus pushes out the first, giving 8 3
    // - 2 - and the value 3.
    const Integer prio = OperationPriority[Op];
    while (!Stack.empty()) {
      TExItem& top = Stack.back();
      // An open call or bracket shields what lies below it: those operations wait for the result
      // of the whole bracket.
      if (top.ItemType == xtFunction || top.ItemType == xtBracket) break;
      if (top.ItemType != xtOperation) {
        ParseError(ScriptMessage(smInvalidStackItem));
        break;
      }
      if (OperationPriority[top.Operation] < prio) break;
      PopToOutput();
    }
  }
  Stack.push_back(std::move(it));
}

// Puts a call on the operator stack, where it waits until its arguments are out. The name is kept
// for members and for functions not found yet, since Compile, LateBind and the member calls look
// them up by it.
void TScriptExpression::AddCall(const String& Name, TScriptFunc* Bound, TFuncType FT) {
  TExItem it;
  it.ItemType = xtFunction;
  it.FuncType = FT;
  it.CompiledFuncType = FT;
  it.Func = Bound;
  if (!Bound || FT != ftFunction) it.MethodName = std::make_unique<String>(Name);
  it.ScriptPos = {Tokenizer->Token.StartPos, Tokenizer->Token.EndPos};
  Stack.push_back(std::move(it));
  FuncStack.push_back(Integer(Stack.size()) - 1);
}

// Resolves a name in a fixed order: constants of this parser, constants of the global one,
// classes, a function after the address operator, a variable, a function called without brackets,
// and last a variable looked up with the flag set. Changing the order changes which meaning wins
// when names coincide.
void TScriptExpression::AddIdentifier() {
  const TScriptToken& tk = Tokenizer->Token;
  TExItem it;
  it.ScriptPos = {tk.StartPos, tk.EndPos};
  Variant c;
  bool isConst = fParser->Consts()->FindConst(tk.Name, c);
  if (!isConst && fParser->ScriptGlobal() && fParser->ScriptGlobal() != fParser)
    isConst = fParser->ScriptGlobal()->Consts()->FindConst(tk.Name, c);
  if (isConst) {
    switch (c.VType()) {
      // An empty or Null constant becomes a text item without a text, which is evaluated as Null.
      case varEmpty: case varNull: it.ItemType = xtString; break;
      case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
        it.ItemType = xtInteger;
        it.IntValue = c.AsInteger();
        break;
      case varSingle: case varDouble: case varCurrency: case varDate:
        it.ItemType = xtFloat;
        it.FloatValue = c.AsDouble();
        break;
      case varOleStr: case varString: case varUString:
        it.ItemType = xtString;
        it.StringValue = std::make_unique<String>(c.AsString());
        // The variant is made once here, so evaluation hands it out without building it from the
        // text each time.
        it.TextValue = Variant(*it.StringValue);
        break;
      case varBoolean:
        it.ItemType = xtBoolean;
        it.BoolValue = c.AsBoolean();
        break;
      case varInt64: case varUInt64:
        it.ItemType = xtInt64;
        it.Int64Value = c.RawInt64();
        break;
      case varObject:
        if (!HandleToObject(c.RawInt64())) {
          it.ItemType = xtInteger;
          break;
        }
        [[fallthrough]];
      default:
        ParseError(u"Incorrect const type");
        return;
    }
    Output(std::move(it));
    return;
  }
  if (TScriptClass* cls = fParser->FindClassByName(tk.Name)) {
    it.ItemType = xtClass;
    it.ScriptClass = cls;
    Output(std::move(it));
    return;
  }
  if (!Stack.empty() && Stack.back().ItemType == xtOperation && Stack.back().Operation == eoAddress)
    if (TScriptFunc* f = fParser->FindFunctionGlobal(tk.Name)) {
      // The waiting address operation is taken off again, because the function item already stands
      // for the reference itself.
      Stack.pop_back();
      it.ItemType = xtProcRef;
      it.SF = f;
      Output(std::move(it));
      return;
    }
  // A function named without brackets is a call without arguments ("Tick;"),
  // unless a variable has that name.
  if (!fParser->FindVariable(tk.Name, false))
    if (TScriptFunc* f = fParser->FindFunctionGlobal(tk.Name)) {
      it.ItemType = xtFunction;
      it.FuncType = ftFunction;
      it.Func = f;
      // This call goes straight to the output and not to the open calls, as it has no brackets to
      // wait for. Its argument count is checked only at run time, in CallScriptFunc.
      Output(std::move(it));
      return;
    }
  it.ItemType = xtVar;
  it.Variable = fParser->FindVariable(tk.OriginalName.empty() ? tk.Name : tk.OriginalName, true);
  if (!it.Variable) return;
  Output(std::move(it));
}

// Returns false when the closing bracket is not the expression's.
bool TScriptExpression::CloseBracket(TScriptTokenType Closing) {
  // Looks for the nearest open bracket. If there is none, the closing one belongs to the text
  // around the expression, and ParseFrom ends with that token still current.
  Integer b = Integer(Stack.size()) - 1;
  while (b >= 0 && Stack[size_t(b)].ItemType != xtBracket) --b;
  if (b < 0) return false;
  while (Integer(Stack.size()) - 1 > b) PopToOutput();
  const TScriptTokenType open = Stack.back().TokenType;
  if (Closing == ttCloseBr && open == ttSquare) ParseError(u"] expected");
  else if (Closing == ttCloseSquare && open == ttBracket) ParseError(u") expected");
  Stack.pop_back();
  // A call directly below the bracket is complete now and moves to the output after its arguments.
  // For a bracket that only groups, another kind of entry lies below and stays where it is.
  if (!Stack.empty() && Stack.back().ItemType == xtFunction && !FuncStack.empty() &&
      FuncStack.back() == Integer(Stack.size()) - 1) {
    TExItem& call = Stack.back();
    // The count can be checked here only for a plain function that is already bound. A negative
    // ParamCount of the function sets no limits, and members and unbound names are left to run
    // time.
    TScriptFunc* f = call.FuncType == ftFunction ? call.Func : nullptr;
    if (f && f->ParamCount >= 0 && (call.ParamCount < f->MinParamCount || call.ParamCount > f->ParamCount))
      ParseErrorFmt(u"Parameter count mismatch for function %s. Expected %d found %d\r\n%s",
                    {f->Name(), f->ParamCount, call.ParamCount, f->Declaration});
    PopToOutput();
  }
  return true;
}

// Parses from the current token of the given parser and stops at the first token that cannot
// belong to the expression, leaving it current for the caller. Items of an earlier parse are
// released first. The parser is only borrowed and must outlive the evaluations.
void TScriptExpression::ParseFrom(THtScriptParser* AParser) {
  ReleaseItems();
  fParser = AParser;
  Tokenizer = AParser->Tokenizer.get();
  Line = Tokenizer->Token.Line;
  ScriptPos = Tokenizer->Position();
  ScriptUnit = Tokenizer->ScriptUnit;
  fParser->MarkCodeLine(Line, 1);

  TScriptTokenType prev = ttSpace;
  bool first = true;
  bool newCall = false;  // a call item was pushed and only brackets came since
  bool skipNext = false;  // the current token was read by a nested parse
  for (; !Tokenizer->Empty; skipNext ? void(skipNext = false) : void(Tokenizer->NextNonSpace())) {
    const TScriptToken& tk = Tokenizer->Token;
    // A copy, because some branches replace it: a nested function or statement counts as a
    // variable afterwards, so the checks on the following token see an operand.
    TScriptTokenType cur = tk.TokenType;
    if (cur == ttSpace || cur == ttComment) continue;

    // The checks before the token.
    if (StopAtOperand && (cur == ttTypePref || (In(prev, {ttVar, ttStr, ttNum, ttInt, ttBoolValue, ttCloseBr,
                                                           ttCloseSquare}) &&
                                                 In(cur, {ttVar, ttStr, ttNum, ttInt, ttFunc, ttBoolValue}))))
      break;
    if (prev == ttCloseBr &&
        !In(cur, {ttReserved, ttDelimiter, ttParamdiv, ttOperation, ttBool, ttBoolOp, ttCloseBr, ttSquare,
                  ttCloseSquare, ttRef, ttMethod, ttComment, ttSpace}))
      ParseError(ScriptMessage(smSemicolonExpected));
    if (In(prev, {ttVar, ttStr, ttNum, ttInt, ttBoolValue}) &&
        In(cur, {ttVar, ttStr, ttNum, ttInt, ttFunc, ttBoolValue}) && tk.Name != u"index") {
      // Token positions count from 1 and include the end. A token from 5 to 7 is the substring
      // that starts at offset 4 and has three characters.
      const StringView text = Tokenizer->Text();
      const size_t s = size_t(std::max(tk.StartPos - 1, 0));
      const size_t e = std::min(size_t(std::max(tk.EndPos, 0)), text.size());
      ParseErrorFmt(ScriptMessage(smOperationExpected), {String(text.substr(s, e > s ? e - s : 0))});
    }
    if (prev == ttBool && cur == ttBool) ParseError(ScriptMessage(smExpressionExpected));
    // "for x in [1, 2] index i": the word index after a closed operand ends it.
    if ((prev == ttCloseBr || prev == ttCloseSquare) && cur == ttVar && tk.Name == u"index") break;
    if (In(prev, {ttVar, ttStr, ttNum, ttInt, ttBoolValue, ttVarType, ttTypePref, ttMethod}) &&
        In(cur, {ttVar, ttStr, ttNum, ttInt, ttBoolValue, ttVarType}))
      break;
    if (prev == ttMethod && cur != ttBracket && cur != ttSquare && !Stack.empty() &&
        Stack.back().ItemType == xtFunction)
      PopToOutput();  // a member read without arguments
    if (newCall) {
      if (cur == ttBracket || cur == ttSquare) {
        // still opening
      } else {
        // The first token after the opening bracket that does not close it proves that there is an
        // argument, so the count starts at 1 and each comma adds one. f() stays at 0, while f(a,
        // b) gets 1 at a and 2 at the comma.
        if ((prev == ttBracket || prev == ttSquare) && cur != ttCloseBr && cur != ttCloseSquare &&
            !FuncStack.empty())
          Stack[size_t(FuncStack.back())].ParamCount = 1;
        newCall = false;
      }
    }

    bool ends = false;
    bool keepPrev = false;
    switch (cur) {
      case ttReserved:
        if (tk.ReservedType == rtFunc || tk.ReservedType == rtProc) {
          // An anonymous function, owned by its item. The parse leaves the token
          // after it current.
          TExItem it;
          it.ItemType = xtProcRef;
          it.IsAnonymous = true;
          it.ScriptPos = {tk.StartPos, tk.EndPos};
          it.SF = fParser->ParseFunction(false, true);
          // The function waits on the operator stack and not in the output. A comma, a closing
          // bracket or the end moves it out; a binary operation right after it finds it on top and
          // reports an invalid stack item.
          Stack.push_back(std::move(it));
          cur = ttVar;
          skipNext = true;
          break;
        }
        if ((tk.ReservedType == rtIf || tk.ReservedType == rtCase) &&
            (first || In(prev, {ttParamdiv, ttOperation, ttBool, ttBoolOp, ttBracket, ttSquare, ttRange}))) {
          // An inline conditional or case where an operand is expected: one
          // operand item that parses itself and leaves the token after it.
          TExItem it;
          it.ItemType = xtStatement;
          it.ScriptPos = {tk.StartPos, tk.EndPos};
          it.Statement = ParseInlineStatement(fParser, tk.ReservedType == rtIf, StopAtOperand);
          Output(std::move(it));
          cur = ttVar;
          // The nested parse has already moved on to the token after the statement. Without this
          // mark the loop would advance once more and lose that token.
          skipNext = true;
          break;
        }
        switch (tk.ReservedType) {
          case rtFor: case rtTry: case rtWhile: case rtRepeat:
            ParseError(ScriptMessage(smSemicolonExpected));
            break;
          default: break;
        }
        // Inline statements are not compiled here: the expression ends before
        // them like before any other keyword.
        ends = true;
        break;
      case ttDelimiter: case ttAssign: case ttTypePref: ends = true; break;
      case ttParamdiv: {
        while (!Stack.empty() && Stack.back().ItemType != xtBracket) PopToOutput();
        // A comma outside of all calls is not part of the expression: it separates items of the
        // surrounding text.
        if (FuncStack.empty()) {
          ends = true;
          break;
        }
        // The comma belongs to the innermost open call. An index, which is a call with the name
        // "[", takes a single argument, so a comma in it is an error.
        TExItem& call = Stack[size_t(FuncStack.back())];
        if (call.FuncType != ftFunction && call.MethodName && *call.MethodName == u"[")
          ParseError(ScriptMessage(smMultiDimArrays));
        else
          ++call.ParamCount;
        break;
      }
      case ttOperation: case ttRange: case ttBool: case ttBoolOp: {
        // ".." counts as a prefix position too, so "[-5..-1]" negates.
        const bool prefix = first || In(prev, {ttParamdiv, ttOperation, ttBool, ttBoolOp, ttBracket, ttSquare, ttRange});
        const String& t = tk.Name;
        TExOperation op = eoNone;
        if (cur == ttRange) op = eoRange;
        else if (t == u"+") {
          if (prefix) {
            // A plus sign in front of an operand changes nothing and so leaves no item.
            keepPrev = true;
            break;
          }
          op = eoPlus;
        } else if (t == u"-") op = prefix ? eoUnarMinus : eoMinus;
        else if (t == u"*") op = eoMul;
        else if (t == u"/") op = eoDiv;
        else if (t == u"div") op = eoDivInt;
        else if (t == u"mod") op = eoMod;
        else if (t == u"xor") op = eoXor;
        else if (t == u"shl") op = eoShl;
        else if (t == u"shr") op = eoShr;
        else if (t == u"is") op = eoIs;
        else if (t == u"in") {
          op = eoIn;
          if (prev == ttBoolOp && !Stack.empty() && Stack.back().ItemType == xtOperation &&
              Stack.back().Operation == eoNot) {
            // "x not in s" arrives as two operations. The "not" still waiting on the stack is
            // taken back and both become one operation, so the items are x, s and eoNotIn.
            Stack.pop_back();
            op = eoNotIn;
          }
        } else if (t == u"=") op = eoEq;
        else if (t == u"<>") op = eoNotEQ;
        else if (t == u"<") op = eoLess;
        else if (t == u"<=") op = eoLessEq;
        else if (t == u">") op = eoAbove;
        else if (t == u">=") op = eoAboveEq;
        else if (t == u"and") op = eoAnd;
        else if (t == u"or") op = eoOr;
        else if (t == u"not") op = eoNot;
        else {
          ParseErrorFmt(u"Unknown Operation %s", {t});
          break;
        }
        AddOperation(op, IsPrefixOperation(op));
        break;
      }
      case ttVar: AddIdentifier(); break;
      case ttStr: {
        TExItem it;
        it.ItemType = xtString;
        it.StringValue = std::make_unique<String>(tk.Name);
        it.TextValue = Variant(tk.Name);
        it.ScriptPos = {tk.StartPos, tk.EndPos};
        Output(std::move(it));
        break;
      }
      case ttNum: {
        TExItem it;
        it.ItemType = xtFloat;
        it.FloatValue = tk.AsNumber;
        it.ScriptPos = {tk.StartPos, tk.EndPos};
        Output(std::move(it));
        break;
      }
      case ttInt: {
        TExItem it;
        it.ScriptPos = {tk.StartPos, tk.EndPos};
        const Int64 v = tk.AsInt64;
        // Both limits are exclusive, so 2147483647 itself is stored as a 64-bit item. ApplyItem
        // narrows it again when it is evaluated, and the value still arrives as a 32-bit integer.
        if (v > -2147483647 && v < 2147483647) {
          it.ItemType = xtInteger;
          it.IntValue = Integer(v);
        } else {
          it.ItemType = xtInt64;
          it.Int64Value = v;
        }
        Output(std::move(it));
        break;
      }
      case ttBoolValue: {
        TExItem it;
        it.ItemType = xtBoolean;
        it.BoolValue = tk.Name == u"true";
        it.ScriptPos = {tk.StartPos, tk.EndPos};
        Output(std::move(it));
        break;
      }
      case ttVarType:
        // A type name directly followed by a bracket is a call. Alone it becomes the integer code
        // of the type, the form in which "is" compares it with the kind of a value.
        if (Tokenizer->CurrentChar() == u'(') {
          // A conversion function of the type's name.
          AddCall(tk.OriginalName.empty() ? tk.Name : tk.OriginalName, fParser->FindFunctionGlobal(tk.Name),
                  ftFunction);
          newCall = true;
          cur = ttFunc;
        } else {
          TExItem it;
          it.ItemType = xtInteger;
          it.IntValue = TypeCodeOfName(tk.Name);
          it.ScriptPos = {tk.StartPos, tk.EndPos};
          Output(std::move(it));
        }
        break;
      case ttFunc:
        // The function may still be unknown at this point. The item then keeps its name, Compile
        // looks again, and LateBind makes the last attempt at run time.
        AddCall(tk.OriginalName.empty() ? tk.Name : tk.OriginalName, fParser->FindFunctionGlobal(tk.Name),
                ftFunction);
        newCall = true;
        break;
      case ttBracket: {
        TExItem it;
        it.ItemType = xtBracket;
        it.TokenType = ttBracket;
        Stack.push_back(std::move(it));
        break;
      }
      case ttSquare: {
        // After an operand the bracket is an index, a member call with the name "[" on the value
        // before it: a[1] is stored as a, 1, "[". In other places it starts an array, whose
        // elements are the arguments of a call.
        if (In(prev, {ttVar, ttCloseBr, ttCloseSquare})) {
          AddCall(u"[", nullptr, ftMethod);
          newCall = true;
        } else if (!In(prev, {ttTypePref, ttMethod})) {
          // An array as the first argument of a call, an index or an enclosing
          // array is an argument of it.
          if (newCall && (prev == ttBracket || prev == ttSquare) && !FuncStack.empty())
            Stack[size_t(FuncStack.back())].ParamCount = 1;
          AddCall(u"_createarray", fParser->FindFunctionGlobal(u"_createarray"), ftFunction);
          newCall = true;
        }
        // The bracket goes on top of its call. CloseBracket relies on the two being neighbours to
        // see that closing one completes the other.
        TExItem it;
        it.ItemType = xtBracket;
        it.TokenType = ttSquare;
        Stack.push_back(std::move(it));
        break;
      }
      case ttCloseBr: case ttCloseSquare:
        if (!CloseBracket(cur)) ends = true;
        break;
      case ttRef:
        // The operation follows its operand in the script too, so it goes directly to the output
        // without waiting, and the last item there must be what it applies to.
        if (FItems.empty()) {
          ParseError(ScriptMessage(smItemIndexOutOfRange));
          break;
        }
        if (FItems.back().ItemType != xtVar && FItems.back().ItemType != xtFunction) {
          ParseError(ScriptMessage(smVariableExpected));
          break;
        }
        {
          TExItem it;
          it.ItemType = xtOperation;
          it.Operation = eoRef;
          it.Proc = &TScriptExpression::DoOperation;
          it.ScriptPos = {tk.StartPos, tk.EndPos};
          Output(std::move(it));
        }
        break;
      case ttAddress: {
        TExItem it;
        it.ItemType = xtOperation;
        it.Operation = eoAddress;
        it.Proc = &TScriptExpression::DoOperation;
        it.ScriptPos = {tk.StartPos, tk.EndPos};
        // Pushed without AddOperation since it is a prefix. AddIdentifier looks for it on top of
        // the stack to tell a reference to a function from a call.
        Stack.push_back(std::move(it));
        break;
      }
      case ttMethod: {
        const Integer dotPos = tk.StartPos;
        // The member's name is read here, inside the step for the dot, and the advance of the loop
        // then moves past it. If no name follows, an error is reported and no call is pushed.
        Tokenizer->NextNonSpace();
        if (Tokenizer->Empty || (Tokenizer->Token.TokenType != ttVar && Tokenizer->Token.TokenType != ttFunc)) {
          ParseError(ScriptMessage(smMethodNameExpected));
          if (Tokenizer->Empty) ends = true;
          break;
        }
        const TScriptToken& name = Tokenizer->Token;
        AddCall(name.OriginalName.empty() ? name.Name : name.OriginalName, nullptr, ftMethod);
        Stack.back().ScriptPos.X = dotPos;
        if (!FItems.empty() && FItems.back().ItemType == xtClass) {
          Stack.back().ScriptClass = FItems.back().ScriptClass;
          // The class moves into the call, and its own item is turned into one that pushes
          // nothing. The call must then not expect an object from that item on the stack.
          FItems.back().ItemType = xtNone;
        }
        newCall = true;
        break;
      }
      case ttComment: case ttSpace: break;
    }
    if (ends) break;
    if (!keepPrev) prev = cur;
    first = false;
  }

  while (!Stack.empty()) {
    if (Stack.back().ItemType == xtBracket) {
      // Brackets still open at the end are reported and dropped, so the operations below them can
      // still reach the output.
      ParseError(u") expected");
      Stack.pop_back();
      continue;
    }
    PopToOutput();
  }
  FuncStack.clear();
  // The last position before the token that ended the expression, or the length of the text when
  // it ran to the end.
  ScriptEnd = Tokenizer->Empty ? Integer(Tokenizer->Text().size()) : Tokenizer->Token.StartPos - 1;
}

// Prepares the items for evaluation. Functions declared after the place of their call can be found
// now, and nested functions and statements are compiled along with the expression.
void TScriptExpression::Compile(void* ResultType) {
  for (TExItem& it : FItems) {
    if (it.ItemType == xtFunction && it.FuncType == ftFunction && !it.Func && it.MethodName)
      it.Func = Parser()->FindFunctionGlobal(*it.MethodName);
    if (it.IsAnonymous && it.SF) it.SF->Compile();
    if (it.ItemType == xtStatement) static_cast<TScriptStatement*>(it.Statement)->Compile();
  }
  if (fParser && fParser->TolerantMode) CheckTypes(static_cast<THtTypeStackItem*>(ResultType));
  CompileFast();
  // Fused steps serve the stack path only. An expression with a fast form goes without them, even
  // when FastCalc declines a value and Calc falls back to the stack.
  if (fFast.empty()) MarkFused();
  fCompiled = true;
}

// ---- Evaluation -----------------------------------------------------------------------

void TScriptExpression::EnsureStack(Integer Index) {
  if (Index < Integer(RunStack.size())) return;
  // Sizes go up in whole steps: index 63 needs 64 slots and index 64 needs 128. Both stacks keep
  // the same length, so an index valid in one is valid in the other.
  const size_t n = size_t(Index / kStackStep + 1) * kStackStep;
  RunStack.resize(n, nullptr);
  TempStack.resize(n, nullptr);
}

TExVariable* TScriptExpression::TempSlot(Integer Index) {
  EnsureStack(Index);
  // The temporary of an index is made once and reused by later evaluations. Callers must store or
  // clear its value themselves.
  TExVariable*& t = TempStack[size_t(Index)];
  if (!t) {
    t = new TExVariable;
    t->fIsTemp = true;
  } else {
    t->ReleaseRecord();
  }
  RunStack[size_t(Index)] = t;
  return t;
}

TExVariable* TScriptExpression::MakeTemp(Integer Index) {
  // A slot that already holds its own temporary can be written in place. Otherwise it points to a
  // variable, whose value is copied into the temporary first, so that storing a result does not
  // change the variable.
  TExVariable* v = RunStack[size_t(Index)];
  if (v && v == TempStack[size_t(Index)]) {
    v->ReleaseRecord();
    return v;
  }
  Variant value = v ? v->FValue : Variant();
  TExVariable* t = TempSlot(Index);
  t->FValue = std::move(value);
  return t;
}

void TScriptExpression::PushString(const String& S) { NextTemp()->FValue = Variant(S); }

void TScriptExpression::PushObject(TObject* AObject) { NextTemp()->FValue = VariantFromObject(AObject); }

// Drops the borrowed pointers from Index on. RunStackCount and the temporaries stay as they are.
void TScriptExpression::ClearRunStack(Integer Index) {
  for (size_t i = size_t(std::max(Index, 0)); i < RunStack.size(); ++i) RunStack[i] = nullptr;
}

void TScriptExpression::NeedOperands(Integer Count) {
  // A malformed item list never reaches below the evaluation's own entries.
  if (RunStackCount - fBase < Count) Parser()->RuntimeError(ScriptMessage(smErrorInExpression));
}

// The two topmost operands, refreshed right to left.
void TScriptExpression::BinaryOperands(TExVariable*& L, TExVariable*& R) {
  NeedOperands(2);
  L = RunStack[size_t(RunStackCount - 2)];
  R = RunStack[size_t(RunStackCount - 1)];
  R->Refresh();
  L->Refresh();
}

// Replaces the two operands by one result slot, that of the left operand. If this one is a
// temporary the result uses the same object, so callers must have computed their value, or hold it
// in a local, before they write through the returned pointer.
TExVariable* TScriptExpression::BinaryResult() {
  --RunStackCount;
  const Integer i = RunStackCount - 1;
  if (RunStack[size_t(i)] == TempStack[size_t(i)]) {
    TExVariable* t = TempStack[size_t(i)];
    t->ReleaseRecord();
    return t;
  }
  return TempSlot(i);
}

namespace {

// The generic addition rule: a 64-bit sum narrows to the smallest kind that
// holds it.
Variant NarrowSum(Variant r) {
  // Only 64-bit sums are narrowed. 2147483648 becomes an unsigned 32-bit value, while -2147483649
  // stays 64-bit. The upper limit here leaves 4294967295 as a 64-bit value, unlike in
  // UnsignedResult.
  if (r.VType() == varInt64) {
    const Int64 v = r.RawInt64();
    if (v >= -2147483648LL && v <= 2147483647LL) return Variant(Integer(v));
    if (v >= 0 && v <= 4294967294LL) return Variant::FromInt(v, varLongWord);
  }
  return r;
}

Variant UnsignedResult(Int64 v) {
  if (v >= 0 && v <= 4294967295LL) return Variant::FromInt(v, varLongWord);
  return Variant(v);
}

// Gives a result the date kind: a double keeps its number and changes only its kind, other kinds
// are converted first.
void ToDate(Variant& r) {
  if (r.VType() == varDouble) r = Variant::FromDate(r.RawDouble());
  else if (r.VType() != varDate) r = Variant::FromDate(r.AsDouble());
}

}  // namespace

// The kind of the left operand selects the rule, so swapping the operands may change the kind of
// the result. A date on either side makes the result a date. DoPlus handles the frequent cases
// itself and hands over the rest.
Variant ScriptPlus(const Variant& L, const Variant& R) {
  const TVarType lt = L.VType(), rt = R.VType();
  if (lt == varInteger && rt == varInteger) return Variant(WrapAdd(Integer(L.RawInt64()), Integer(R.RawInt64())));
  if (lt == varDouble && rt == varDouble) return Variant(L.RawDouble() + R.RawDouble());
  // A 64-bit sum in range: what the general rule below gives, without its dispatch.
  Int64 sum;
  if (lt == varInt64 && (rt == varInteger || rt == varInt64) && !__builtin_add_overflow(L.RawInt64(), R.RawInt64(), &sum))
    return NarrowSum(Variant(static_cast<long long>(sum)));
  const bool dateMode = lt == varDate || rt == varDate;
  Variant r;
  switch (lt) {
    case varInteger: r = L + R; break;
    // A double on the left keeps the sum a double, whatever the kind on the right would lead to.
    case varDouble: r = VarAsType(R + L, varDouble); break;
    case varLongWord:
      if (rt == varInteger || rt == varWord || rt == varLongWord) r = UnsignedResult(L.RawInt64() + R.AsInt64());
      else r = UnsignedResult(VarAsType(L + R, varInt64).RawInt64());
      break;
    case varUString:
      // Text plus a number adds the number that the text spells: '5' + 2 gives 7 as a double. Two
      // texts are joined, and other kinds on the right follow the variant rules.
      if ((rt >= varSmallint && rt <= varDate) || (rt >= varByte && rt <= varUInt64)) r = TextAsFloat(L) + R;
      else if (rt == varUString) r = L + R;
      else r = NarrowSum(L + R);
      break;
    default: r = NarrowSum(L + R);
  }
  if (dateMode) ToDate(r);
  return r;
}

void TScriptExpression::DoPlus(TExOperation) {
  NeedOperands(2);
  TExVariable* lv = RunStack[size_t(RunStackCount - 2)];
  TExVariable* rv = RunStack[size_t(RunStackCount - 1)];
  // The left operand is refreshed first here, while BinaryOperands starts with the right one.
  lv->Refresh();
  rv->Refresh();
  const Variant& L = lv->FValue;
  const Variant& R = rv->FValue;
  const TVarType lt = L.VType(), rt = R.VType();
  if (lt == varInteger && rt == varInteger) {
    // Computed before BinaryResult is called, because that may hand back the left operand itself
    // for writing.
    const Integer v = WrapAdd(Integer(L.RawInt64()), Integer(R.RawInt64()));
    BinaryResult()->FValue.SetInteger(v);
    return;
  }
  if (lt == varDouble && rt == varDouble) {
    const double v = L.RawDouble() + R.RawDouble();
    BinaryResult()->FValue.SetDouble(v);
    return;
  }
  // A text sum on a temporary grows in place (an unshared text is not copied),
  // so a + b + c + ... costs the length of its result.
  if (lt == varUString && rt == varUString && lv->IsTemp() && lv == TempStack[size_t(RunStackCount - 2)]) {
    // The right text is still readable here: its slot lies above the result and is only no longer
    // counted, not cleared.
    BinaryResult()->FValue.AppendText(R.RawText());
    return;
  }
  Variant r = ScriptPlus(L, R);
  BinaryResult()->FValue = std::move(r);
}

void TScriptExpression::DoMinus(TExOperation) {
  TExVariable *lv, *rv;
  BinaryOperands(lv, rv);
  const TVarType lt0 = lv->FValue.VType(), rt0 = rv->FValue.VType();
  if (lt0 == varInteger && rt0 == varInteger) {
    const Integer v = WrapSub(Integer(lv->FValue.RawInt64()), Integer(rv->FValue.RawInt64()));
    BinaryResult()->FValue.SetInteger(v);
    return;
  }
  if (lt0 == varDouble && rt0 == varDouble) {
    const double v = lv->FValue.RawDouble() - rv->FValue.RawDouble();
    BinaryResult()->FValue.SetDouble(v);
    return;
  }
  const bool dateMode = lt0 == varDate || rt0 == varDate;
  // Text on either side counts as the number it spells, so '10' - 3 is 10.0 - 3 and gives 7 as a
  // double.
  const Variant L = lt0 == varUString ? TextAsFloat(lv->FValue) : lv->FValue;
  const Variant R = rt0 == varUString ? TextAsFloat(rv->FValue) : rv->FValue;
  Variant r;
  if (L.VType() == varInteger && R.VType() == varInteger)
    r = Variant(WrapSub(Integer(L.RawInt64()), Integer(R.RawInt64())));
  else if (L.VType() == varDouble && R.VType() == varDouble)
    r = Variant(L.RawDouble() - R.RawDouble());
  else if (L.VType() == varDouble)
    r = VarAsType(L - R, varDouble);
  else
    r = L - R;
  // One date among the operands is enough, so the difference of two dates is a value of the date
  // kind as well.
  if (dateMode) ToDate(r);
  BinaryResult()->FValue = std::move(r);
}

void TScriptExpression::DoMul(TExOperation) {
  TExVariable *lv, *rv;
  BinaryOperands(lv, rv);
  // Texts are converted before the kinds are tested, so '2' * '3' takes the direct path for
  // doubles and gives 6.
  const Variant L = TextAsNumber(lv->FValue), R = TextAsNumber(rv->FValue);
  if (L.VType() == varInteger && R.VType() == varInteger) {
    const Integer v = WrapMul(Integer(L.RawInt64()), Integer(R.RawInt64()));
    BinaryResult()->FValue.SetInteger(v);
  } else if (L.VType() == varDouble && R.VType() == varDouble) {
    const double v = L.RawDouble() * R.RawDouble();
    BinaryResult()->FValue.SetDouble(v);
  } else {
    Variant r = L * R;
    BinaryResult()->FValue = std::move(r);
  }
}

void TScriptExpression::DoDiv(TExOperation) {
  TExVariable *lv, *rv;
  BinaryOperands(lv, rv);
  const Variant L = TextAsNumber(lv->FValue), R = TextAsNumber(rv->FValue);
  // Only doubles have a direct path. Two integers are left to the division of the variants and not
  // divided as integers, which is the task of eoDivInt.
  if (L.VType() == varDouble && R.VType() == varDouble) {
    const double v = L.RawDouble() / R.RawDouble();
    BinaryResult()->FValue.SetDouble(v);
  } else {
    Variant r = L / R;
    BinaryResult()->FValue = std::move(r);
  }
}

namespace {

// The object a value refers to for "=" and "<>"; isRef false for values that
// are no reference at all.
TObject* RefOf(const Variant& v, bool& isRef) {
  // Empty and Null count as a nil reference, so an object value can be compared with them without
  // an error.
  if (v.IsEmpty() || v.IsNull()) {
    isRef = true;
    return nullptr;
  }
  return ReferencedObject(v, isRef);
}

bool SameReference(const Variant& a, const Variant& b) {
  bool ra, rb;
  TObject* oa = RefOf(a, ra);
  TObject* ob = RefOf(b, rb);
  return ra && rb && oa == ob;
}

}  // namespace

// If either side is an object, both must refer to the same one. Otherwise Null is equal to nothing
// but Null, and the remaining values follow the variant comparison.
bool ScriptValuesEqual(const Variant& L, const Variant& R) {
  if (L.VType() == varObject || R.VType() == varObject) return SameReference(L, R);
  if (L.IsNull() != R.IsNull()) return false;
  return L == R;
}

void TScriptExpression::DoOperation(TExOperation Op) {
  switch (Op) {
    case eoNot: case eoUnarMinus: case eoRef: case eoAddress: {
      NeedOperands(1);
      const Integer i = RunStackCount - 1;
      TExVariable* v = RunStack[size_t(i)];
      if (v) v->Refresh();
      // The value is copied before the slot becomes a temporary, so the variable behind it keeps
      // its own. The two address operations pass this copy on unchanged.
      const Variant value = v ? v->FValue : Variant();
      Variant r;
      if (Op == eoNot) r = VarNot(value);
      else if (Op == eoUnarMinus) r = IsUString(value) ? Variant(-double(ParseFloat(value.RawText()))) : VarNeg(value);
      else r = value;
      MakeTemp(i)->FValue = std::move(r);
      return;
    }
    default: break;
  }
  TExVariable *lv, *rv;
  BinaryOperands(lv, rv);
  const Variant& L = lv->FValue;
  const Variant& R = rv->FValue;
  // The range test relies on the four order comparisons being neighbours in the enumeration. An
  // operation inserted between them would be handled as "less or equal" by the default branch
  // below.
  if (Op >= eoAbove && Op <= eoLessEq && L.VType() == R.VType() &&
      (L.VType() == varInteger || L.VType() == varDouble)) {
    // Same-kind numbers compare directly (NaN is unordered: every test false).
    const bool isInt = L.VType() == varInteger;
    const Int64 li = L.RawInt64(), ri = R.RawInt64();
    const double ld = L.RawDouble(), rd = R.RawDouble();
    bool b;
    switch (Op) {
      case eoAbove: b = isInt ? Integer(li) > Integer(ri) : ld > rd; break;
      case eoAboveEq: b = isInt ? Integer(li) >= Integer(ri) : ld >= rd; break;
      case eoLess: b = isInt ? Integer(li) < Integer(ri) : ld < rd; break;
      default: b = isInt ? Integer(li) <= Integer(ri) : ld <= rd; break;
    }
    BinaryResult()->FValue = Variant(b);
    return;
  }
  if (L.VType() == varInteger && R.VType() == varInteger) {
    // 32-bit operands of the integer operations, as the variant rules give them.
    const Integer x = Integer(L.RawInt64()), y = Integer(R.RawInt64());
    bool done = true;
    Integer v = 0;
    switch (Op) {
      case eoAnd: v = x & y; break;
      case eoOr: v = x | y; break;
      case eoXor: v = x ^ y; break;
      // The division is done in 64 bits because -2147483648 div -1 is 2147483648, which does not
      // fit the operand type. WrapInt then brings it back to 32 bits.
      case eoDivInt: case eoMod:
        if (y == 0) done = false;  // the general rule raises
        else v = WrapInt(Op == eoDivInt ? Int64(x) / y : Int64(x) % y);
        break;
      default: done = false;
    }
    if (done) {
      BinaryResult()->FValue.SetInteger(v);
      return;
    }
  }
  Variant r;
  switch (Op) {
    case eoDivInt: r = VarIntDiv(L, R); break;
    case eoMod: r = VarMod(L, R); break;
    case eoAnd: r = VarAnd(L, R); break;
    case eoXor: r = VarXor(L, R); break;
    case eoShl: r = VarShl(L, R); break;
    case eoShr: r = VarShr(L, R); break;
    // Both operands are already evaluated at this point, so the right side has run even if the
    // left one is true. Only a boolean on the left forces a boolean result.
    case eoOr:
      if (L.VType() == varBoolean) r = Variant(L.RawBoolean() || R.AsBoolean());
      else r = VarOr(L, R);
      break;
    case eoEq: case eoNotEQ: {
      const bool eq = ScriptValuesEqual(L, R);
      r = Variant(Op == eoEq ? eq : !eq);
      break;
    }
    case eoAbove: r = Variant(L > R); break;
    case eoAboveEq: r = Variant(L >= R); break;
    case eoLess: r = Variant(L < R); break;
    case eoLessEq: r = Variant(L <= R); break;
    case eoIs:
      // The right side decides the meaning. A class asks whether the object descends from it, and
      // an integer is compared with the kind code of the left value. A value that is no object is
      // never an instance of a class.
      if (R.VType() == varObject) {
        auto* cls = dynamic_cast<TScriptClass*>(VariantToObjectOrNil(R));
        if (!cls) throw EInvalidCast(u"Invalid class typecast");
        if (L.VType() == varObject) {
          TObject* o = VariantToObject(L);
          r = Variant(bool(cls->ClassPtr && o->InheritsFrom(cls->ClassPtr)));
        } else {
          r = Variant(false);
        }
      } else if (R.VType() == varInteger) {
        r = Variant(Integer(L.VType()) == Integer(R.RawInt64()));
      } else {
        r = L;
      }
      break;
    case eoIn:
      if (R.VType() == varObject) r = Variant(Parser()->ObjectContainsValue(L, VariantToObject(R)));
      else r = Variant(ValueInArray(L, R));
      break;
    case eoNotIn: r = Variant(!ValueInArray(L, R)); break;
    case eoRange:
      // Two texts of one character each give a range of their codes: 'a'..'c' becomes 97..99.
      // Other bounds are converted to integers.
      if (IsUString(L) && IsUString(R) && L.RawText().size() == 1 && R.RawText().size() == 1)
        r = MakeRange(L.RawText()[0], R.RawText()[0]);
      else {
        const Int64 lo = L.AsInt64();  // the lower bound first, so its error is the one seen
        r = MakeRange(lo, R.AsInteger());
      }
      break;
    default: r = L; break;
  }
  BinaryResult()->FValue = std::move(r);
}

void TScriptExpression::CallScriptFunc(TScriptFunc* F, Integer AParamCount) {
  // The check's texts are made only when it fails (this is every script call).
  if (!F) Assert(false, u"Source\\htScriptParse");
  // A function named without its arguments (Max in "Max = 1"), or read from a
  // variable, reaches here with a count the compiler could not check: the function
  // would read arguments that were never pushed.
  if (AParamCount < F->MinParamCount || (F->ParamCount >= 0 && AParamCount > F->ParamCount))
    Parser()->RuntimeErrorFmt(ScriptMessage(smParamCountMismatch), {F->Name()});
  NeedOperands(AParamCount);
  Variant res;
  // The function receives the stack and the index of its last argument, and finds its arguments as
  // the topmost AParamCount entries.
  F->Run(Parser(), nullptr, RunStack, RunStackCount - 1, AParamCount, res);
  // The arguments shrink to one slot for the result, so three arguments lower the count by two. A
  // single argument already occupies that slot, and a call without arguments has to add one.
  if (AParamCount > 1) {
    RunStackCount -= AParamCount - 1;
  } else if (AParamCount == 0) {
    // A call without arguments yields Unassigned unless it hands a result back.
    NextTemp()->FValue.Clear();
  }
  // An empty result is stored only if the function has a result type; otherwise the slot keeps
  // what it held. MakeTemp is needed because the slot may point to a variable that was passed as
  // an argument.
  if (!res.IsEmpty() || F->ResultType != 0) MakeTemp(RunStackCount - 1)->FValue = std::move(res);
}

// Last attempt for a name that neither the parse nor Compile could bind to a function. A variable
// that holds a function reference is called; otherwise the name has to be a class and the call is
// a cast.
void TScriptExpression::LateBind(TExItem& Item) {
  const String& name = *Item.MethodName;
  const Variant v = GetVar(name);
  if (v.VType() == varObject) {
    TObject* o = VariantToObject(v);
    auto* f = dynamic_cast<TScriptFunc*>(o);
    if (!f) throw EInvalidCast(u"Invalid class typecast");
    CallScriptFunc(f, Item.ParamCount);
    return;
  }
  TScriptClass* cls = Parser()->FindClassByName(name);
  if (!cls) Parser()->RuntimeErrorFmt(ScriptMessage(smFunctionNotFound), {name});
  // A cast to the class: the object of the last argument.
  if (Item.ParamCount == 0) Parser()->RuntimeErrorFmt(ScriptMessage(smParamCountMismatch), {name});
  NeedOperands(Item.ParamCount);
  TObject* o = RunStack[size_t(RunStackCount - 1)]->GetAsObject();
  // All arguments collapse into the slot of the first, which then receives the object of the last.
  RunStackCount -= Item.ParamCount - 1;
  MakeTemp(RunStackCount - 1)->FValue = VariantFromObject(o);
}

void TScriptExpression::CallFunctionItem(TExItem& Item) {
  if (Item.FuncType != ftFunction) CallMember(Item);
  else if (Item.Func) CallScriptFunc(Item.Func, Item.ParamCount);
  else LateBind(Item);
}

void TScriptExpression::ApplyItem(TExItem& Item) {
  switch (Item.ItemType) {
    // Proc was chosen when the item was parsed. Items that stand for values push one entry each,
    // and operations replace their operands by the result.
    case xtOperation: (this->*Item.Proc)(Item.Operation); break;
    case xtString:
      if (Item.StringValue) NextTemp()->FValue = Item.TextValue;
      else NextTemp()->FValue = NullVariant();
      break;
    case xtInteger: NextTemp()->FValue.SetInteger(Item.IntValue); break;
    case xtInt64: {
      const Int64 v = Item.Int64Value;
      TExVariable* t = NextTemp();
      // Takes the smallest kind that fits: 2147483647 becomes a 32-bit integer, 3000000000 an
      // unsigned one, and 5000000000 stays 64-bit.
      if (v >= 0 && v <= 2147483647) t->FValue.SetInteger(Integer(v));
      else if (v > 2147483647 && v <= 4294967295LL) t->FValue = Variant::FromInt(v, varLongWord);
      else t->FValue.SetInt64(v);
      break;
    }
    case xtFloat: NextTemp()->FValue.SetDouble(Item.FloatValue); break;
    case xtBoolean: NextTemp()->FValue = Variant(Item.BoolValue); break;
    case xtVar:
      EnsureStack(RunStackCount);
      // Pushes the variable itself, not its value, so a called function gets the variable. Its
      // value is therefore read when an operation uses it, not when it is pushed.
      RunStack[size_t(RunStackCount++)] = Item.Variable;
      break;
    case xtClass: PushObject(Item.ScriptClass); break;
    case xtFunction: CallFunctionItem(Item); break;
    case xtProcRef: NextTemp()->SetAsObject(Item.SF); break;
    case xtStatement: {
      TExVariable* t = NextTemp();
      // The slot's temporary may still hold the value of an earlier evaluation, which must not
      // pass for the result of a statement that gives none.
      t->FValue.Clear();
      static_cast<TScriptStatement*>(Item.Statement)->Calc(t);
      break;
    }
    case xtNone: case xtBracket: break;
  }
}

// Stores AssignVar in the target, the last item of the expression. The combined assignments use
// the operators of the variants and not the rules of ScriptPlus and the other handlers.
void TScriptExpression::Assign(TExItem& Item) {
  switch (Item.ItemType) {
    case xtVar: {
      TExVariable* v = Item.Variable;
      switch (fAssignOperation) {
        case eoPlus: v->SetValue(v->GetValue() + AssignVar); break;
        case eoMinus: v->SetValue(v->GetValue() - AssignVar); break;
        case eoMul: v->SetValue(v->GetValue() * AssignVar); break;
        case eoDiv: v->SetValue(v->GetValue() / AssignVar); break;
        // The value is moved out, so AssignVar has to be set again before the next run of the
        // assignment.
        default: v->SetValue(std::move(AssignVar));
      }
      break;
    }
    case xtFunction: SetMember(Item); break;
    default: Parser()->RuntimeError(ScriptMessage(smVariableOrPropertyExpected));
  }
}

void TScriptExpression::OnCalcError(Exception& E) {
  THtScriptParser* p = fParser;
  // Expressions can be nested, and each one passes the error on. Only the first sets the line, so
  // the innermost place is the one reported.
  if (p->ExceptionLine == 0) p->ExceptionLine = Line;
  THtScriptDebugger* d = ScriptDebugger();
  // The same exception object comes by again in the outer expressions as it is rethrown.
  // Remembering it keeps the debugger from being notified and paused once for each level.
  if (d && p->DebuggerMode() != sdmDisabled && d->CurrentException != &E) {
    d->CurrentException = &E;
    d->OnException(p, &E);
    p->SetDebuggerMode(sdmPaused);
    p->DebugCheck();
  }
}

// Tries the cheapest way first: a direct store for a variable target, the fast numeric form,
// helper and member reads, and a lone variable or text. What is declined or fits none of these
// runs on the stack.
void TScriptExpression::Calc(Variant& Result) {
  if (!fCompiled) Compile();
  NoValue = false;
  THtScriptParser* p = Parser();
  // If Enter refuses, nothing is evaluated and Result keeps the value the caller had in it.
  if (!Enter(p)) return;
  if (fIsAssign) {
    if (fVarTarget) {
      // A variable as the target: nothing to evaluate before the store.
      try {
        Assign(FItems[0]);
      } catch (Exception& e) {
        OnCalcError(e);
        throw;
      }
      return;
    }
  } else if (!fFast.empty()) {
    TFastNum n;
    if (FastCalc(n)) {
      FastNumToVariant(n, Result);
      return;
    }
  } else if (FItems.size() >= 2 && FItems.back().HelperCall && HelperRead(Result) != mrDeclined) {
    return;
  } else if (FItems.size() == 2 && FItems[1].FuncType != ftFunction && FItems[1].RttiMember &&
             TryMemberRead(Result) != mrDeclined) {
    return;
  } else if (FItems.size() == 1 && (FItems[0].ItemType == xtVar || FItems[0].ItemType == xtString)) {
    // A lone variable or text needs no stack.
    const TExItem& it = FItems[0];
    if (it.ItemType == xtString) {
      if (it.StringValue) Result = it.TextValue;
      else Result = NullVariant();
      return;
    }
    TExVariable* v = it.Variable;
    p->SetCurrentExpression(this);
    try {
      v->Refresh();
      if (!v->IsTemp() && v->FValue.IsEmpty())
        p->RuntimeErrorFmt(ScriptMessage(smVariableNotInitialized), {v->Name});
    } catch (Exception& e) {
      OnCalcError(e);
      throw;
    }
    Result = v->FValue;
    return;
  }
  CalcOnStack(Result);
}

void TScriptExpression::CalcOnStack(Variant& Result) {
  THtScriptParser* p = fParser;
  if (Integer(RunStack.size()) - RunStackCount < kStackStep) EnsureStack(RunStackCount + kStackStep - 1);
  // The expression can be running already, for example in a recursive function. This evaluation
  // works above the entries of the outer one, and fBase keeps its operations from reaching below.
  const Integer base = RunStackCount;
  const Integer outerBase = fBase;
  fBase = base;
  struct TRestore {
    TScriptExpression* E;
    Integer Base, OuterBase;
    // Runs on the normal way out and on an exception alike, so an outer evaluation of the same
    // expression finds its count and base as it left them.
    ~TRestore() {
      // An evaluation leaves at most one entry per item above its base.
      const size_t end = std::min(E->RunStack.size(), size_t(Base) + E->FItems.size() + 1);
      for (size_t i = size_t(Base); i < end; ++i) E->RunStack[i] = nullptr;
      E->RunStackCount = Base;
      E->fBase = OuterBase;
    }
  } restore{this, base, outerBase};
  try {
    // In an assignment the last item is the target. It is not evaluated with the others but handed
    // to Assign after them.
    const size_t n = FItems.size() - (fIsAssign && !FItems.empty() ? 1 : 0);
    for (size_t i = 0; i < n; ++i) {
      // Set again for each item, because a call made by the previous one may have run other
      // expressions.
      p->SetCurrentExpression(this);
      // A fused step covers this item and the next two, which must all lie before the assignment
      // target. If it is declined, the three items are applied singly in the usual way.
      if (FItems[i].FusedNext && i + 2 < n && ApplyFused(i)) {
        i += 2;
        continue;
      }
      ApplyItem(FItems[i]);
    }
    if (fIsAssign) {
      if (FItems.empty()) p->RuntimeError(ScriptMessage(smVariableOrPropertyExpected));
      Assign(FItems.back());
      return;
    }
    // A well-formed expression leaves exactly one value above its base.
    if (RunStackCount != base + 1) p->RuntimeError(ScriptMessage(smErrorInExpression));
    TExVariable* v = RunStack[size_t(base)];
    // An inline statement may end without a value when it is the whole expression. Result is then
    // left untouched, and NoValue tells the caller so.
    NoValue = n == 1 && FItems[0].ItemType == xtStatement && !InlineGaveValue(FItems[0].Statement);
    if (NoValue) return;
    if (!v) {
      Result.Clear();
      return;
    }
    v->Refresh();
    if (!v->IsTemp() && v->FValue.IsEmpty())
      p->RuntimeErrorFmt(ScriptMessage(smVariableNotInitialized), {v->Name});
    // A temporary's value is dead once read, unless it owns a record.
    if (v->IsTemp() && !v->IsRecord) Result = std::move(v->FValue);
    else Result = v->FValue;
  } catch (Exception& e) {
    OnCalcError(e);
    throw;
  }
}

bool TScriptExpression::CalcBoolean() {
  // Avoids a Variant for conditions that have a fast numeric form. The form exists only after
  // Compile, so the first call of an expression goes through Calc.
  if (fCompiled && !fIsAssign && !fFast.empty()) {
    NoValue = false;
    if (!Enter(Parser())) return false;
    TFastNum n;
    if (FastCalc(n)) {
      if (n.Kind == TFastNum::nkBool) return n.B;
      Variant v;
      FastNumToVariant(n, v);
      return v.AsBoolean();
    }
  }
  Variant r;
  Calc(r);
  return r.VType() == varBoolean ? r.RawBoolean() : r.AsBoolean();
}

// Parses and runs the text once with a parser of its own. Each call parses again, so for repeated
// use it is better to keep the expression that CreateAndParse returns.
Variant TScriptExpression::Evaluate(const String& AExpression) {
  std::unique_ptr<TScriptExpression> e(CreateAndParse(AExpression));
  return e->Calc();
}
