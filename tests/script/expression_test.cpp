// Expressions: the postfix items the compiler makes, evaluation over host
// variables of every kind, assignment targets, nested evaluations, calls, and
// what a failure leaves behind.
#include <gtest/gtest.h>

#include "rtl/floattext.h"
#include "rtl/objecthandles.h"
#include "script/script_init.h"
#include "script/scriptexpression.h"
#include "scripttest.h"

namespace {

using scripttest::U8;

// Hands back the message of an Exception thrown by f, as UTF-8. An empty string means that f
// returned normally, so a test that expects a failure compares with a non-empty text. Whatever
// does not derive from Exception passes through and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return U8(e.Message());
  }
  return "";
}

// The host variables a report would supply by name.
void HostValue(TExVariable* v) {
  // Names match without regard to case. A name without a branch leaves FValue as it was, and the
  // table rows that use x rely on that to reach the "is not initialized" error.
  const String n = LowerCase(v->Name);
  if (n == u"i") v->FValue = Variant(Integer(7));
  else if (n == u"d") v->FValue = Variant(2.5);
  else if (n == u"s") v->FValue = Variant(String(u"12"));
  else if (n == u"b") v->FValue = Variant(true);
  else if (n == u"dt") v->FValue = Variant::FromDate(45000.5);
  else if (n == u"u") v->FValue = Variant(uint32_t(4294967295u));
  else if (n == u"l") v->FValue = Variant(Int64(10000000000LL));
  else if (n == u"nul") v->FValue = NullVariant();
  else if (n == u"w") v->FValue = Variant(uint16_t(60000));
}

// "Kind value" of an expression's result, or its error text.
std::string Eval(const String& text) {
  try {
    TScriptExpression e;
    e.Parse(text);
    // The handler can be set after Parse because values are asked for during Calc, not while the
    // text is compiled.
    e.SetOnGetVar(HostValue);
    const Variant r = e.Calc();
    // An array is reduced to the word "array", and a date is written as its raw number, which
    // keeps the expected text independent of date formatting: dt + 1 reads 45001.5.
    String v = r.IsArray() ? String(u"array") : r.VType() == varDate ? FloatToStr(r.RawDouble()) : VarToStr(r);
    return U8(ScriptTypeName(r.VType()) + u" " + v);
  } catch (const Exception& e) {
    return U8(e.Message());
  }
}

// Compiles without evaluating and lists the items in the order they will run, each followed by a
// space. Operands come before their operator: 1 + 2 * 3 gives "1 2 3 eoMul eoPlus ". Variable
// items leave no text, so x is integer shows just "3 eoIs "; CallItems looks at item types
// instead. A compile error comes back as its message.
std::string Postfix(const String& text) {
  try {
    std::unique_ptr<TScriptExpression> e(TScriptExpression::CreateAndParse(text));
    return U8(e->AsString());
  } catch (const Exception& e) {
    return U8(e.Message());
  }
}

// The only argument lies at s[top]; the result goes into res, not onto the stack. The product
// takes its type from Variant multiplication, so the function works for any number.
void Twice(THtScriptParser*, TScriptStack& s, Integer top, Integer n, Variant& res) {
  res = s[size_t(top)]->GetValue() * Variant(Integer(2));
}
// Leaves res untouched, which lets a test see what a call yields when the callee sets no result.
void Nothing(THtScriptParser*, TScriptStack&, Integer, Integer, Variant&) {}
// Raises through the parser, not with a plain throw, so the message gains the line and the call
// list that FailureRecordsTheLineAndTellsTheHookOnce compares.
void Fail(THtScriptParser* p, TScriptStack&, Integer, Integer, Variant&) { p->RuntimeError(u"failed"); }

class ExpressionTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so InitializeScript has to stand being called repeatedly
  // in one process. The tests count on the library it sets up, for instance when integer(a) binds
  // at compile time.
  void SetUp() override { InitializeScript(); }
};

}  // namespace

TEST_F(ExpressionTest, CompilerItemsAndErrors) {
  struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      {u"1 + 2 * 3", "1 2 3 eoMul eoPlus "},
      {u"10 - 4 - 3", "10 4 eoMinus 3 eoMinus "},
      {u"-2.5 * 3", "2.5 eoUnarMinus 3 eoMul "},
      {u"(-2.5 * 3)", "-2.5 3 eoMul "},  // after "(" the sign belongs to the literal
      {u"-(2) * 3", "2 eoUnarMinus 3 eoMul "},
      {u"2 * -(3)", "2 3 eoUnarMinus eoMul "},
      {u"1 = -(2)", "1 2 eoUnarMinus eoEq "},
      {u"not -(1)", "1 eoUnarMinus eoNot "},
      {u"not not true", "-1 eoNot eoNot "},
      {u"- -(1)", "1 eoUnarMinus eoUnarMinus "},
      {u"+3", "3 "},
      {u"1 + +3", "1 3 eoPlus "},
      {u"(1 + 2) * 3", "1 2 eoPlus 3 eoMul "},
      {u"1 < 2 and 3 > 2", "1 2 3 eoAnd eoLess 2 eoAbove "},  // "and" binds tighter
      {u"'a' + 'b'", "a b eoPlus "},
      {u"2147483646", "2147483646 "},
      {u"2147483647", "2147483647 "},
      {u"4294967295", "4294967295 "},
      {u"true or false", "-1 0 eoOr "},
      {u"1 in [2..5]", "1 2 5 eoRange eoIn "},
      {u"[-5..-1]", "-5 1 eoUnarMinus eoRange "},
      {u"[-5..-(1)]", "-5 1 eoUnarMinus eoRange "},
      {u"x is integer", "3 eoIs "},
      {u"x not in [1, 2]", "1 2 eoNotIn "},
      {u"1 + 2; 3", "1 2 eoPlus "},  // the rest is ignored
      {u"1, 2", "1 "},
      {u"x index 2", ""},  // "index" ends the expression
      {u"1 shl 2 shr 1 xor 3", "1 2 eoShl 1 eoShr 3 eoXor "},
      {u"7 div 2 mod 3", "7 2 eoDivInt 3 eoMod "},
      // Errors.
      {u"1 2", "Operation expected but 2 found at line 1"},
      {u"a 'x'", "Operation expected but 'x' found at line 1"},
      {u"(1", ") expected at line 1"},
      {u"(1]", ") expected at line 1"},
      {u"[1)", "] expected at line 1"},
      {u"(1, 2)", ") expected at line 1"},
      {u"a[1, 2]", "Multidimension arrays are not supported at line 1"},
      {u"1 = = 2", "Expression expected at line 1"},
      {u"(1) 2", "; expected at line 1"},
      {u"1 + for", "; expected at line 1"},
      {u"a.", "Method name expected at line 1"},
      {u"a.(", "Method name expected at line 1"},
      {u"^", "Item index out of range at line 1"},
      {u"1^", "Variable expected at line 1"},
      {u"1 & 2", "Unknown Operation & at line 1"},
      {u"\n\n1 2", "Operation expected but 2 found at line 3"},
  };
  // One column serves both kinds of row, since Postfix returns either the item list or the error
  // text. The source text is added to a failure to tell which row it was.
  for (const auto& c : cases) EXPECT_EQ(Postfix(c.text), c.expected) << U8(c.text);
}

TEST_F(ExpressionTest, CallItems) {
  auto items = [](const String& text) {
    std::unique_ptr<TScriptExpression> e(TScriptExpression::CreateAndParse(text));
    std::string s;
    for (Integer i = 0; i < e->ItemsCount(); ++i) {
      const TExItem& it = e->Items(i);
      s += U8(EnumName(it.ItemType));
      // A null MethodName means that the target was resolved at compile time and is shown as
      // "bound"; otherwise the item keeps the name for a lookup during evaluation. ParamCount is
      // the number of finished arguments, not of items: [1, 2..3] has three integers and a range
      // operation but counts 2.
      if (it.ItemType == xtFunction)
        s += "(" + (it.MethodName ? U8(*it.MethodName) : std::string("bound")) + "," + std::to_string(it.ParamCount) + ")";
      s += " ";
    }
    return s;
  };
  EXPECT_EQ(items(u"f()"), "xtFunction(f,0) ");
  EXPECT_EQ(items(u"f(a, (b), c)"), "xtVar xtVar xtVar xtFunction(f,3) ");
  EXPECT_EQ(items(u"f((a))"), "xtVar xtFunction(f,1) ");
  EXPECT_EQ(items(u"f(g(1), 2)"), "xtInteger xtFunction(g,1) xtInteger xtFunction(f,2) ");
  EXPECT_EQ(items(u"[1, 2..3]"), "xtInteger xtInteger xtInteger xtOperation xtFunction(bound,2) ");
  EXPECT_EQ(items(u"[]"), "xtFunction(bound,0) ");
  EXPECT_EQ(items(u"[[1], 2]"), "xtInteger xtFunction(bound,1) xtInteger xtFunction(bound,2) ");
  // Indexing is compiled as a call of a method named "[" with the index as its argument. The inner
  // brackets are an array constructor with one element, so the two pairs give two different calls.
  EXPECT_EQ(items(u"a[[1]]"), "xtVar xtInteger xtFunction(bound,1) xtFunction([,1) ");
  EXPECT_EQ(items(u"a[1] + 1"), "xtVar xtInteger xtFunction([,1) xtInteger xtOperation ");
  EXPECT_EQ(items(u"a.b + 1"), "xtVar xtFunction(b,0) xtInteger xtOperation ");
  EXPECT_EQ(items(u"a.b(1, 2)"), "xtVar xtInteger xtInteger xtFunction(b,2) ");
  // An index straight after a member becomes an argument of that member's call, with a count of 1,
  // instead of a second "[" call on its result.
  EXPECT_EQ(items(u"a.b[1]"), "xtVar xtInteger xtFunction(b,1) ");
  EXPECT_EQ(items(u"a^"), "xtVar xtOperation ");
  EXPECT_EQ(items(u"@a"), "xtVar xtOperation ");
  // The library's functions (here Integer) bind when compiled.
  EXPECT_EQ(items(u"integer(a)"), "xtVar xtFunction(bound,1) ");

  // A class named before a member folds into the member item.
  THtScriptParser p(u"TParser.Create(1)");
  std::unique_ptr<TScriptExpression> e(new TScriptExpression);
  p.Classes()->Add(u"TParser", new TScriptClass(u"TParser", &THtScriptParser::ClassInfo()));
  // ParseFrom starts at the tokenizer's current token, so the first one has to be loaded
  // beforehand.
  p.Tokenizer->NextNonSpace();
  e->ParseFrom(&p);
  // The class name's item is turned into xtNone but keeps its place, so the literal 1 is item 1
  // and the member call is item 2. The call carries the class, found without regard to case. The
  // seven letters of TParser put the dot in column 8, counted from 1.
  ASSERT_EQ(e->ItemsCount(), 3);
  EXPECT_EQ(e->Items(0).ItemType, xtNone);
  EXPECT_EQ(e->Items(2).ScriptClass, p.FindClassByName(u"tparser"));
  EXPECT_EQ(e->Items(2).ScriptPos.X, 8);  // the "."
  EXPECT_TRUE(p.Tokenizer->Empty);
  EXPECT_THROW(e->Items(3), ERangeError);
  EXPECT_THROW(e->Items(-1), ERangeError);

  // The declared count of a bound function is checked when its call closes.
  THtScriptParser q(u"twice(1, 2)");
  // Registered before parsing, so the name binds at compile time and the wrong count is reported
  // by ParseFrom, without any evaluation. The declaration text passed here is repeated on a line
  // of its own in the message.
  q.RegisterMagicFunc(u"Twice", Twice, 1, u"function Twice(x)");
  q.Tokenizer->NextNonSpace();
  TScriptExpression f;
  EXPECT_EQ(ErrorOf([&] { f.ParseFrom(&q); }),
            "Parameter count mismatch for function Twice. Expected 1 found 2\r\nfunction Twice(x) at line 1");
}

// A statement parser can read an assignment with two expressions on one tokenizer: the first stops
// at ":=" and leaves it current, the caller steps over it, and the second stops at ";". If
// ParseFrom consumed the ending token, the caller could not tell what ended the expression.
TEST_F(ExpressionTest, ParseFromLeavesTheEndingTokenCurrent) {
  THtScriptParser p(u"x := a + 1; y");
  p.Tokenizer->NextNonSpace();
  TScriptExpression left;
  left.ParseFrom(&p);
  EXPECT_EQ(p.Tokenizer->Token.TokenType, ttAssign);
  // Two characters, the x and the space after it, come before the ":=".
  EXPECT_EQ(left.ScriptEnd, 2);
  p.Tokenizer->NextNonSpace();
  TScriptExpression right;
  right.ParseFrom(&p);
  EXPECT_EQ(p.Tokenizer->Token.TokenType, ttDelimiter);
  EXPECT_EQ(U8(right.AsString()), "1 eoPlus ");
  // Parsing also marks the line in the unit as holding code. Lines count from 0 here, unlike in
  // compile error texts.
  EXPECT_TRUE(p.MainUnit->HasCodeAt(0));
}

TEST_F(ExpressionTest, ConstantsClassesAndProcedureReferences) {
  THtScriptParser p(u"");
  p.Consts()->AddConst(u"Answer", Variant(Integer(42)));
  p.Consts()->AddConst(u"Half", Variant(0.5));
  p.Consts()->AddConst(u"Name", Variant(String(u"n")));
  p.Consts()->AddConst(u"Nothing", NullVariant());
  p.Consts()->AddConst(u"Small", Variant(int16_t(3)));
  p.Consts()->AddConst(u"Huge", Variant(Int64(1) << 40));
  auto parse = [&](const String& text) {
    auto e = std::make_unique<TScriptExpression>();
    // Just the tokenizer is replaced, so the constants and functions registered on p stay known to
    // each text. The new tokenizer must be tied to p before its first token is read.
    p.Tokenizer = std::make_unique<TScriptTokenizer>(text);
    p.Tokenizer->SetParser(&p);
    p.Tokenizer->NextNonSpace();
    e->ParseFrom(&p);
    return e;
  };
  // Constants are put in as literals at compile time, so the items show 42, 0.5 and n and no
  // variable is left to look up.
  EXPECT_EQ(U8(parse(u"answer + half + name")->AsString()), "42 0.5 eoPlus n eoPlus ");
  EXPECT_EQ(parse(u"nothing")->Items(0).StringValue, nullptr);  // a null constant
  EXPECT_TRUE(parse(u"nothing")->Calc().IsNull());
  // 1 shifted by 40 needs more than 32 bits, so this fails if the constant is narrowed to an
  // Integer on its way into the item.
  EXPECT_EQ(parse(u"huge")->Calc().AsInt64(), Int64(1) << 40);
  // Not every variant type can become a literal item: a 16-bit constant is refused when the text
  // is compiled, although its value 3 would fit an Integer.
  EXPECT_EQ(ErrorOf([&] { parse(u"small + 1"); }), "Incorrect const type at line 1");
  // IsConstant holds for a lone literal. The sum of two literals is not folded, so answer + 1 does
  // not count as constant.
  EXPECT_TRUE(parse(u"answer")->IsConstant());
  EXPECT_FALSE(parse(u"answer + 1")->IsConstant());

  TScriptFunc* f = p.RegisterMagicFunc(u"Twice", Twice, 1, u"");
  // Before a function name "@" gives a single xtProcRef item, and its value is a handle to the
  // function object. Before a variable, as in CallItems, it stays a separate operation after
  // xtVar.
  auto ref = parse(u"@twice");
  ASSERT_EQ(ref->ItemsCount(), 1);
  EXPECT_EQ(ref->Items(0).ItemType, xtProcRef);
  EXPECT_EQ(VariantToObject(ref->Calc()), f);
}

TEST_F(ExpressionTest, EvaluationTable) {
  struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      {u"2147483647 + 1", "Integer -2147483648"},
      {u"2147483647 + 1.0", "Double 2147483648"},
      {u"-2147483647 - 2", "Integer 2147483647"},
      {u"65536 * 65536", "Integer 0"},
      {u"u + 1", "Int64 4294967296"},
      {u"u + -1", "LongWord 4294967294"},
      {u"4294967295", "LongWord 4294967295"},
      {u"2147483648 + 0", "LongWord 2147483648"},
      {u"'12' + 3", "Double 15"},
      {u"'a' + 'b'", "String ab"},
      {u"'3' - '1'", "Double 2"},
      {u"'x' * 2", "Double 0"},
      {u"'1,5' * 2", "Double 3"},
      {u"-'2'", "Double -2"},
      {u"7 / 2", "Double 3.5"},
      {u"7 div 2", "Integer 3"},
      {u"-7 mod 3", "Integer -1"},
      {u"i * d", "Double 17.5"},
      {u"s + i", "Double 19"},
      {u"w + w", "Integer 120000"},
      {u"l - 1", "Int64 9999999999"},
      {u"false or 1", "Boolean True"},
      {u"true or 'x'", "Boolean True"},
      {u"0 or 1", "Integer 1"},
      {u"6 and 3", "Integer 2"},
      {u"not b", "Boolean False"},
      {u"not 0", "Integer -1"},
      {u"1 shl 33", "Integer 2"},
      {u"nul = 0", "Boolean False"},
      {u"nul <> 0", "Boolean True"},
      {u"nul = nul", "Boolean True"},
      {u"'c' in ['a'..'z']", "Boolean True"},
      {u"'C' in ['a'..'z']", "Boolean False"},
      {u"5 in [1, 3..6]", "Boolean True"},
      {u"2 in [1, 3..6]", "Boolean False"},
      {u"2 not in [1, 3..6]", "Boolean True"},
      {u"0 in [-5..-1]", "Boolean False"},
      {u"-3 in [-5..-1]", "Boolean True"},
      {u"0 in [-5..(-1)]", "Boolean False"},
      {u"3 in [0..(-1)]", "Boolean False"},
      {u"-2147483648 in [-2147483648..2147483647]", "Boolean True"},
      {u"'b' in ['a', 'b']", "Boolean True"},
      {u"i is integer", "Boolean True"},
      {u"d is integer", "Boolean False"},
      {u"d is double", "Boolean True"},
      {u"i^ + 1", "Integer 8"},
      {u"@i + 1", "Integer 8"},
      {u"dt + 1", "Date 45001.5"},
      {u"1 + dt", "Date 45001.5"},
      {u"dt - 0.5", "Date 45000"},
      {u"1 < 2", "Boolean True"},
      {u"'b' >= 'a'", "Boolean True"},
      {u"[1, 2]", "array of Variant array"},
      {u"[1, 2][1]", "Integer 2"},
      {u"[[1, 2], 5][0][1]", "Integer 2"},
      {u"[[1, 2], 5][1]", "Integer 5"},
      {u"[[[3]]][0][0][0]", "Integer 3"},
      {u"1 in [[1, 2], [5, 6]]", "Boolean True"},
      {u"6 in [[1, 2], [5, 6]]", "Boolean True"},
      {u"3 in [[1, 2], [5, 6]]", "Boolean False"},
      {u"s[2]", "String 2"},
      {u"'abc'[2]", "Error in expression at line 0 \r\n"},  // a literal and an array
      {u"(((1)))", "Integer 1"},
      // Errors and undefined-behaviour edges.
      {u"-2147483647 - 1 div -1", "Integer -2147483646"},
      {u"(-2147483647 - 1) div -1", "Int64 2147483648"},
      {u"1 shl -1", "Integer -2147483648"},
      {u"1e300 div 1", "Overflow while converting variant of type (Double) into type (Int64)"},
      {u"1 div 0", "Division by zero"},
      {u"'x' div 2", "Could not convert variant of type (UnicodeString) into type (Int64)"},
      {u"1 +", "Error in expression at line 0 \r\n"},
      {u"x", "Variable x is not initialized at line 0 \r\n"},
      {u"nofunc(1)", "Function nofunc not found at line 0 \r\n"},
      // An integer has the integer helper's methods; Foo is none of them.
      {u"i.Foo", "Method Foo not found in class helper at line 0 \r\n"},
      {u"[1][5]", "Variant or safe array index out of bounds"},
      {u"s[3]", "Char index (3) out of range (#0..#65535) at line 0 \r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text), c.expected) << U8(c.text);
}

// The check for an unset variable looks at the final value, not at each operand. Parentheses add
// no item, so (x) is still the bare variable and raises, while x + 1 ends in a number.
TEST_F(ExpressionTest, UninitializedOnlyForTheWholeResult) {
  TScriptExpression e;
  e.Parse(u"x + 1");
  EXPECT_EQ(e.Calc().AsInteger(), 1);  // an empty operand counts as 0
  TScriptExpression whole;
  whole.Parse(u"(x)");
  EXPECT_EQ(ErrorOf([&] { whole.Calc(); }), "Variable x is not initialized at line 0 \r\n");
}

TEST_F(ExpressionTest, ObjectsCompareByReferenceAndIsFollowsTheClassChain) {
  THtScriptParser p(u"");
  p.Classes()->Add(u"TParser", new TScriptClass(u"TParser", &THtScriptParser::ClassInfo()));
  p.Classes()->Add(u"TGlobal", new TScriptClass(u"TGlobal", &THtScriptGlobal::ClassInfo()));
  THtScriptParser other(u"");
  p.SetObj(u"a", &p);
  p.SetObj(u"b", &p);
  p.SetObj(u"c", &other);
  p.SetObj(u"g", GetScriptGlobal());
  p.SetVar(u"i", Variant(Integer(1)));
  // The variable holds a handle, not a pointer. Deleting the object after SetObj therefore leaves
  // a reference that can be recognised as gone.
  auto* gone = new THtScriptParser(u"");
  p.SetObj(u"gone", gone);
  delete gone;
  auto run = [&](const String& text) {
    p.Tokenizer = std::make_unique<TScriptTokenizer>(text);
    p.Tokenizer->SetParser(&p);
    p.Tokenizer->NextNonSpace();
    TScriptExpression x;
    x.ParseFrom(&p);
    return x.Calc();
  };
  // a and b are two variables for one object, and c is another object of the same class, so
  // equality follows identity, not class. g is TParser holds because the global object's class
  // descends from the parser's; the reverse test on a is false. On a plain integer "is" yields
  // false and does not raise.
  EXPECT_TRUE(run(u"(a = b) and (a <> c) and (a is TParser) and (g is TParser) and not (a is TGlobal) and "
                  u"not (i is TParser)")
                  .AsBoolean());
  // A freed object's handle reads as nil: equal to another nil, and "is" on it raises.
  EXPECT_TRUE(run(u"gone = nul").AsBoolean());
  EXPECT_EQ(ErrorOf([&] { run(u"gone is TParser"); }), "Object is nul");
  // The right side of "is" has to be a class; c is an ordinary object.
  EXPECT_EQ(ErrorOf([&] { run(u"a is c"); }), "Invalid class typecast");
}

TEST_F(ExpressionTest, AssignmentTargets) {
  TScriptExpression e;
  e.Parse(u"total");
  THtScriptParser* p = e.Parser();
  std::vector<std::string> sets;
  e.SetOnSetVar([&](TExVariable* v) { sets.push_back(U8(v->Name + u"=" + VarToStr(v->FValue))); });
  // With this flag Calc stores AssignVar into the place the expression names instead of reading
  // it. The set handler runs after each store and sees the new value.
  e.fIsAssign = true;
  e.AssignVar = Variant(Integer(5));
  e.Calc();
  EXPECT_EQ(p->GetVar(u"total").AsInteger(), 5);
  // The operation combines the present value with AssignVar, which stays 5 throughout: 5 + 5 is
  // 10, 10 * 5 is 50, 50 - 5 is 45 and 45 / 5 is 9. The last step is a real division, so the
  // variable ends up as a Double although its text is 9.
  e.fAssignOperation = eoPlus;
  e.Calc();
  e.fAssignOperation = eoMul;
  e.Calc();
  e.fAssignOperation = eoMinus;
  e.Calc();
  e.fAssignOperation = eoDiv;
  e.Calc();
  EXPECT_EQ(sets, (std::vector<std::string>{"total=5", "total=10", "total=50", "total=45", "total=9"}));
  EXPECT_EQ(p->GetVar(u"total").VType(), varDouble);

  // Elements of arrays and characters of text.
  TScriptExpression arr;
  // Array elements count from 0, so a[1] replaces the second one. The store has to reach the array
  // held by the variable, not a copy on the stack.
  arr.Parse(u"a[1]");
  arr.Parser()->SetVar(u"a", VarArrayOf({Variant(Integer(1)), Variant(Integer(2))}));
  arr.fIsAssign = true;
  arr.AssignVar = Variant(String(u"x"));
  arr.Calc();
  EXPECT_EQ(arr.Parser()->GetVar(u"a").GetElement({1}).AsString(), u"x");
  TScriptExpression chr;
  // Characters count from 1, unlike array elements, so s[2] is the b of "abc".
  chr.Parse(u"s[2]");
  chr.Parser()->SetVar(u"s", Variant(String(u"abc")));
  chr.fIsAssign = true;
  chr.AssignVar = Variant(String(u"X"));
  chr.Calc();
  EXPECT_EQ(chr.Parser()->GetVar(u"s").AsString(), u"aXc");

  TScriptExpression bad;
  // The last item is an operator, so there is no variable or member to store into, and Calc raises
  // instead of dropping the value.
  bad.Parse(u"1 + 2");
  bad.fIsAssign = true;
  EXPECT_EQ(ErrorOf([&] { bad.Calc(); }), "Variable or property expected at line 0 \r\n");
}

TEST_F(ExpressionTest, VariablesPropertyNeverCreates) {
  TScriptExpression e;
  e.Parse(u"v + 1");
  // The name does not occur in the expression, so SetVar ignores it and GetVar returns an empty
  // value. A mistyped name thus gives no error here.
  e.SetVar(u"missing", Variant(Integer(1)));
  EXPECT_EQ(e.Parser()->Vars()->GetVariable(u"missing", false), nullptr);
  EXPECT_TRUE(e.GetVar(u"missing").IsEmpty());
  e.SetVar(u"v", Variant(uint8_t(200)));
  EXPECT_EQ(e.GetVar(u"v").VType(), varInteger);  // widened
  EXPECT_EQ(e.Calc().AsInteger(), 201);
  TScriptExpression none;
  // Before any Parse or ParseFrom there is no parser to return, and the accessor raises instead of
  // giving a null pointer.
  EXPECT_EQ(ErrorOf([&] { none.Parser(); }), "Parser not created or assigned to expression");
  EXPECT_TRUE(none.Empty());
}

TEST_F(ExpressionTest, CallsProceduresAndLateBinding) {
  TScriptExpression e;
  e.Parse(u"twice(3) + twice(twice(1))");
  THtScriptParser* p = e.Parser();
  // Registered after Parse, when the text had already been read with Twice unknown; Calc still has
  // to find it. The sum is 6 for twice(3) plus 4 for the nested call.
  p->RegisterMagicFunc(u"Twice", Twice, 1, u"function Twice(x)")->ResultType = varInteger;
  // A count of -1 accepts any number of arguments, which the calls below with two and with none
  // depend on.
  p->RegisterMagicFunc(u"Nothing", Nothing, -1, u"procedure Nothing");
  EXPECT_EQ(e.Calc().AsInteger(), 10);  // bound when compiled
  auto run = [&](const String& text) {
    p->Tokenizer = std::make_unique<TScriptTokenizer>(text);
    p->Tokenizer->SetParser(p);
    p->Tokenizer->NextNonSpace();
    TScriptExpression x;
    x.ParseFrom(p);
    return x.Calc();
  };
  EXPECT_EQ(run(u"nothing(4, 5)").AsInteger(), 4);  // a procedure yields its first argument
  EXPECT_TRUE(run(u"nothing()").IsEmpty());
  // A function value in a variable is callable by the variable's name.
  p->SetObj(u"fn", p->FindFunction(u"twice"));
  EXPECT_EQ(run(u"fn(21)").AsInteger(), 42);
  p->SetVar(u"num", Variant(Integer(1)));
  // An integer in the variable counts as no function at all, while an object that is not a
  // function, as in the next case, fails the cast instead.
  EXPECT_EQ(ErrorOf([&] { run(u"num(1)"); }), "Function num not found at line 0 \r\n");
  p->SetObj(u"notfn", p);
  EXPECT_EQ(ErrorOf([&] { run(u"notfn(1)"); }), "Invalid class typecast");
  // A class name used like a function is a cast of an object.
  p->Classes()->Add(u"TParser", new TScriptClass(u"TParser", &THtScriptParser::ClassInfo()));
  p->SetObj(u"me", p);
  EXPECT_EQ(VariantToObject(run(u"tparser(me)")), p);
  EXPECT_EQ(ErrorOf([&] { run(u"tparser(1)"); }), "Object instance expected");
}

TEST_F(ExpressionTest, BigArrayConstructorsGrowTheStack) {
  // All elements lie on the stack together until the constructor's call collects them, so n
  // elements need n entries at once. The sizes step across 64 and then go far past it. The last
  // element is checked because it is pushed after any growth.
  for (Integer n : {63, 64, 65, 100, 1000}) {
    String text = u"[";
    for (Integer i = 0; i < n; ++i) text += (i ? u", " : u"") + IntToStr(i);
    text += u"]";
    TScriptExpression e;
    e.Parse(text);
    const Variant a = e.Calc();
    ASSERT_EQ(VarArrayHighBound(a, 1), n - 1);
    EXPECT_EQ(a.GetElement({n - 1}).AsInteger(), n - 1);
    // The left operand now lies below the elements, one entry more than before, and must survive
    // growth. As the value sought is the last element, the test has to go through the whole array.
    e.Parse(IntToStr(n - 1) + u" in " + text);
    EXPECT_TRUE(e.Calc().AsBoolean());
  }
}

// A parser or evaluator that called itself for each bracket would need 100000 nested native calls
// here and could exhaust the thread's stack. An even number of negations gives back 1. The
// unclosed brackets must end in an ordinary error; which one is left open.
TEST_F(ExpressionTest, DeepNestingWithoutRecursion) {
  const size_t depth = 100000;
  String text(depth, u'(');
  text += u"1 + 2";
  text.append(depth, u')');
  TScriptExpression e;
  e.Parse(text);
  EXPECT_EQ(e.Calc().AsInteger(), 3);
  String neg;
  for (size_t i = 0; i < depth; ++i) neg += u"-(";
  neg += u"1";
  neg.append(depth, u')');
  e.Parse(neg);
  EXPECT_EQ(e.Calc().AsInteger(), 1);
  String open(depth, u'[');
  EXPECT_NE(ErrorOf([&] { e.Parse(open); }), "");
}

TEST_F(ExpressionTest, NestedEvaluationInAGetHandler) {
  // The handler of "inner" evaluates the same expression object again: it works
  // above the outer entries, also when it fails.
  TScriptExpression e;
  e.Parse(u"1 + inner * 10");
  Integer depth = 0;
  bool failInner = false;
  e.SetOnGetVar([&](TExVariable* v) {
    if (LowerCase(v->Name) != u"inner") return;
    // Two nested evaluations run before the handler supplies 1. The innermost gives 1 + 1 * 10 =
    // 11, the middle one 1 + 11 * 10 = 111 and the outer one 1111.
    if (depth >= 2) {
      if (failInner) e.Parser()->RuntimeError(u"inner failed");
      v->FValue = Variant(Integer(1));
      return;
    }
    ++depth;
    // The outer evaluation's operands are still on the shared stack. A nested Calc must bring the
    // count back to this value whether it returns or throws, or the outer one would go on with the
    // wrong entries.
    const Integer before = e.RunStackCount;
    try {
      v->FValue = e.Calc();
    } catch (...) {
      EXPECT_EQ(e.RunStackCount, before);
      v->FValue = Variant(Integer(0));
    }
    EXPECT_EQ(e.RunStackCount, before);
    --depth;
  });
  EXPECT_EQ(e.Calc().AsInteger(), 1 + (1 + 11 * 10) * 10);
  EXPECT_EQ(e.RunStackCount, 0);
  depth = 0;
  failInner = true;
  // Now the innermost evaluation throws and its handler supplies 0, so the middle one gives 1 and
  // the outer one 1 + 1 * 10 = 11.
  EXPECT_EQ(e.Calc().AsInteger(), 1 + (1 + 0 * 10) * 10);
  EXPECT_EQ(e.RunStackCount, 0);
}

TEST_F(ExpressionTest, FailureRecordsTheLineAndTellsTheHookOnce) {
  struct THook : THtScriptDebugger {
    Integer Exceptions = 0;
    void OnException(THtScriptParser*, Exception*) override { ++Exceptions; }
    // Continues at once, so a debugger pause could not hold up the test.
    void ProcessMessages(THtScriptParser* Sender) override { Sender->Continue(); }
  };
  auto* hook = new THook;
  SetScriptDebugger(hook);
  THtScriptParser p(u"\n\n  outer(fail(1))");
  p.RegisterMagicFunc(u"Fail", Fail, 1, u"");
  p.RegisterMagicFunc(u"Outer", Twice, 1, u"");
  p.Tokenizer->NextNonSpace();
  TScriptExpression e;
  e.ParseFrom(&p);
  EXPECT_EQ(e.Line, 2);
  try {
    e.Calc();
    ADD_FAILURE();
  } catch (const EHtScriptException& x) {
    // Arguments are evaluated before the call they belong to, so fail raises before outer is
    // entered and the call list names Fail alone.
    EXPECT_EQ(U8(x.Message()), "failed at line 2 \r\nFail [2]\r\n");
    EXPECT_EQ(x.Line, 2);
  }
  EXPECT_EQ(p.ExceptionLine, 2);
  EXPECT_EQ(p.ExceptionLineText, u"  outer(fail(1))");
  EXPECT_EQ(hook->Exceptions, 1);
  EXPECT_EQ(e.RunStackCount, 0);
  EXPECT_NE(p.DebuggerMode(), sdmPaused);
  // The debugger hook is shared by all parsers, so it is removed before other tests run.
  SetScriptDebugger(nullptr);
}

TEST_F(ExpressionTest, HaltSkipsEvaluation) {
  TScriptExpression e;
  e.Parse(u"1");
  e.Parser()->Halt();
  Variant r(Integer(9));
  e.Calc(r);
  // After Halt the evaluation returns without touching the result, so the caller's old value 9
  // stays.
  EXPECT_EQ(r.AsInteger(), 9);
}

TEST_F(ExpressionTest, EvaluateAndCreateAndParse) {
  EXPECT_EQ(TScriptExpression::Evaluate(u"2 * 21").AsInteger(), 42);
  // Three brackets are open at the end of the text; the error names the innermost one.
  EXPECT_EQ(ErrorOf([] { TScriptExpression::Evaluate(u"f(1, [2, (3"); }), ") expected at line 1");
  EXPECT_EQ(ErrorOf([] { TScriptExpression::Evaluate(u"1 div 0"); }), "Division by zero");
}

TEST_F(ExpressionTest, MakeArrayKeepsHandlesAndRanges) {
  TScriptExpression e;
  e.Parse(u"[me, 2..-3, nul]");
  e.Parser()->SetObj(u"me", e.Parser());
  e.Parser()->SetVar(u"nul", NullVariant());
  const Variant a = e.Calc();
  EXPECT_EQ(a.GetElement({0}).VType(), varInt64);
  EXPECT_EQ(VariantToObject(a.GetElement({0})), e.Parser());
  // A range inside an array constructor stays one element holding its two bounds in the order
  // written. 2..-3 contains no value, yet it is neither dropped nor swapped.
  const Variant r = a.GetElement({1});
  EXPECT_EQ(r.GetElement({0}).AsInteger(), 2);
  EXPECT_EQ(r.GetElement({1}).AsInteger(), -3);
  EXPECT_TRUE(a.GetElement({2}).IsNull());
  // Each low bound is paired with each high bound, including opposite signs and both 32-bit
  // limits, so one bound's sign cannot spill into the other unnoticed. The smallest value is
  // written as a subtraction because 2147483648 does not fit an int literal.
  for (Int64 lo : {Int64(-2147483647 - 1), Int64(-1), Int64(0), Int64(5), Int64(2147483647)})
    for (Integer hi : {-2147483647 - 1, -1, 0, 7, 2147483647}) {
      Int64 l;
      Integer h;
      DecodeRange(MakeRange(lo, hi), l, h);
      EXPECT_EQ(l, lo);
      EXPECT_EQ(h, hi);
    }
}

TEST_F(ExpressionTest, StringLiteralUtilities) {
  TScriptExpression e;
  e.Parse(u"'ab' + 'c''d' + x");
  Integer pos = 8;  // inside the second literal, at "c"
  // Literals joined by "+" count as one text, with the doubled quote reduced to one. The position
  // is changed in place from an offset in the source to one in the joined text, where a is 0, b is
  // 1 and c is 2. A position outside any literal gives an empty text and 0.
  EXPECT_EQ(U8(e.GetStringAt(pos)), "abc'd");
  EXPECT_EQ(pos, 2);
  pos = 100;
  EXPECT_EQ(U8(e.GetStringAt(pos)), "");
  EXPECT_EQ(pos, 0);
  // The way back: offsets 2 and 3 of the joined text, counted from 0, become source columns
  // counted from 1.
  const TPoint p = e.StringPostoScriptPos({2, 3}, 0);
  EXPECT_EQ(p.X, 9);   // the "c" in the text
  EXPECT_EQ(p.Y, 10);  // the doubled quote
}
