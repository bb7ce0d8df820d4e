// JavaScript text of expressions, statements, functions and programs. The
// translation is textual: infix text is rebuilt from the postfix items with the
// parser's precedence table, and each construct is written in its JavaScript
// form without checking what the result means there.
#include <cmath>
#include <optional>
#include <variant>

#include "core/textutils.h"
#include "core/xmlescape.h"
#include "rtl/floattext.h"
#include "script/scriptexpression.h"
#include "script/scriptstatements.h"

namespace {

const String kCRLF = u"\r\n";

struct TInfixItem {
  TExOperation Op;
  size_t Node;
  // The value's kind where the text shows it (a declared variable, a literal,
  // a function's declared result), else 0.
  Integer Kind = 0;
};

// The infix texts are kept as a tree of pieces and joined once at the end, so
// long or deeply bracketed expressions cost time in proportion to their size.
// An array literal keeps its elements and a range its bounds, for the
// membership tests and case labels that read them.
struct TJsNode {
  std::vector<std::variant<String, size_t>> Parts;
  bool Array = false;
  std::vector<TInfixItem> Elements;
  bool Range = false;
  TInfixItem Low{eoNot, 0}, High{eoNot, 0};
};

class TJsWriter {
 public:
  std::vector<TJsNode> Nodes;
  std::vector<TInfixItem> Stack;

  size_t Text(String S) {
    Nodes.push_back({});
    Nodes.back().Parts.emplace_back(std::move(S));
    return Nodes.size() - 1;
  }
  size_t Join(std::initializer_list<std::variant<String, size_t>> Parts) {
    Nodes.push_back({});
    Nodes.back().Parts.assign(Parts.begin(), Parts.end());
    return Nodes.size() - 1;
  }
  void Push(TExOperation Op, size_t Node, Integer Kind = 0) { Stack.push_back({Op, Node, Kind}); }
  TInfixItem Pop() {
    if (Stack.empty()) throw Exception(u"Infix stack is empty");
    TInfixItem r = Stack.back();
    Stack.pop_back();
    return r;
  }
  // The operand, bracketed when it binds looser than the operation (or, on the
  // right, as loosely: a - (b - c) keeps its brackets).
  size_t Operand(const TInfixItem& I, TExOperation Op, bool Right) {
    const Integer mine = OperationPriority[I.Op], theirs = OperationPriority[Op];
    if (mine < theirs || (Right && mine == theirs && I.Op != eoNot)) return Join({String(u"("), I.Node, String(u")")});
    return I.Node;
  }
  String Flatten(size_t Root) const {
    String r;
    std::vector<std::pair<size_t, size_t>> work{{Root, 0}};
    while (!work.empty()) {
      auto& [node, part] = work.back();
      const auto& parts = Nodes[node].Parts;
      if (part >= parts.size()) {
        work.pop_back();
        continue;
      }
      const auto& p = parts[part++];
      if (const String* s = std::get_if<String>(&p)) r += *s;
      else work.emplace_back(std::get<size_t>(p), 0);
    }
    return r;
  }
  // The test that Value (a name or a bracketed text) is Set's element or lies in
  // one of its ranges; nil when Set is no array literal.
  std::optional<size_t> Membership(const String& Value, size_t Set) {
    if (!Nodes[Set].Array) return std::nullopt;
    std::vector<std::variant<String, size_t>> parts;
    const std::vector<TInfixItem> elements = Nodes[Set].Elements;
    for (const TInfixItem& e : elements) {
      if (!parts.empty()) parts.emplace_back(String(u" || "));
      if (Nodes[e.Node].Range) {
        const TInfixItem lo = Nodes[e.Node].Low, hi = Nodes[e.Node].High;
        parts.emplace_back(u"(" + Value + u" >= ");
        parts.emplace_back(Operand(lo, eoAboveEq, true));
        parts.emplace_back(u" && " + Value + u" <= ");
        parts.emplace_back(Operand(hi, eoLessEq, true));
        parts.emplace_back(String(u")"));
      } else {
        parts.emplace_back(Value + u" === ");
        parts.emplace_back(Operand(e, eoEq, true));
      }
    }
    if (parts.empty()) parts.emplace_back(String(u"false"));
    Nodes.push_back({});
    Nodes.back().Parts = std::move(parts);
    return Nodes.size() - 1;
  }
};

const char16_t* BinaryText(TExOperation Op) {
  switch (Op) {
    case eoPlus: return u" + ";
    case eoMinus: return u" - ";
    case eoMul: return u" * ";
    case eoDiv: return u" / ";
    case eoMod: return u"%";
    case eoAnd: return u" && ";
    case eoOr: return u" || ";
    case eoXor: return u" ^ ";
    case eoShl: return u" << ";
    case eoShr: return u" >> ";
    case eoEq: return u" == ";
    case eoNotEQ: return u" !== ";
    case eoAbove: return u" > ";
    case eoAboveEq: return u" >= ";
    case eoLess: return u" < ";
    case eoLessEq: return u" <= ";
    case eoIn: return u" in ";
    case eoNotIn: return u" ! in  ";
    default: return nullptr;
  }
}

// A text literal: quotes, backslashes and tabs escaped, and line breaks too, so
// the literal cannot end at a line break.
String JsString(const String& S) {
  String e = EscapeBackslash(S);
  if (e.find_first_of(u"\r\n") != String::npos) {
    e = ReplaceAll(e, u"\r", u"\\r");
    e = ReplaceAll(e, u"\n", u"\\n");
  }
  return u"'" + e + u"'";
}

// Every digit the value needs (a fixed count of places would write 1e-9 as 0).
String JsFloat(double V) {
  if (std::isnan(V)) return u"NaN";
  if (std::isinf(V)) return V < 0 ? u"-Infinity" : u"Infinity";
  return Format(u"%g", {V});
}

// A number, text or truth value as a literal; empty for any other value.
String JsValue(const Variant& V) {
  switch (V.VType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return IntToStr(V.AsInt64());
    case varSingle: case varDouble: case varCurrency: return JsFloat(V.AsDouble());
    case varBoolean: return V.AsBoolean() ? u"true" : u"false";
    case varUString: case varOleStr: case varString: return JsString(V.AsString());
    default: return String();
  }
}

String Signed(const String& Number) { return !Number.empty() && Number[0] == u'-' ? u"(" + Number + u")" : Number; }

String JsName(const String& Name) {
  const String n = LowerCase(Name);
  return n == u"new" ? String(u"xnew") : n;
}

String Indented(const TScriptStatement* S, const String& Offset, const String& ReturnVar) {
  return S ? const_cast<TScriptStatement*>(S)->AsJScript(Offset, ReturnVar) : String();
}

String Expr(const std::unique_ptr<TScriptExpression>& E, const String& Offset) {
  return E ? E->AsJScript(Offset) : String();
}

// The functions whose text is being written, innermost last.
thread_local std::vector<const TScriptFunc*> tWriting;

// A reference to a named function is its name: the program writes every such
// function once at its top, and writing the full text at each reference grows
// without bound (a function refers to itself) or doubles with each level of
// functions referring to others twice. An anonymous function, written nowhere
// else, gives its full text.
String ProcRefText(const TExItem& It) {
  const TScriptFunc* f = It.SF;
  if (!f) return String();
  const bool writing = std::find(tWriting.begin(), tWriting.end(), f) != tWriting.end();
  if (writing || (!It.IsAnonymous && !f->Name().empty())) return f->Name();
  return f->AsJScript(false);
}

}  // namespace

namespace {

// The kind a call's text shows: a bound function's declared result.
Integer CallKind(const TExItem& It) {
  if (It.CompiledFuncType != ftFunction || !It.Func) return 0;
  return It.Func->ResultType;
}

TInfixItem WriteItems(const TScriptExpression& E, TJsWriter& w, const String& Offset, const String& AssignExp) {
  const Integer count = E.ItemsCount();
  for (Integer i = 0; i < count; ++i) {
    const TExItem& it = E.Items(i);
    switch (it.ItemType) {
      case xtOperation: {
        const TExOperation op = it.Operation;
        switch (op) {
          case eoRef: throw Exception(u"Pointer reference is not supported in JS");
          case eoAddress: throw Exception(u"Object is not supported in JS");
          case eoIndex: w.Push(op, w.Join({String(u"["), w.Pop().Node, String(u"]")})); break;
          case eoNot: w.Push(op, w.Join({String(u"!"), w.Operand(w.Pop(), op, false)})); break;
          case eoUnarMinus: w.Push(op, w.Join({String(u" -"), w.Operand(w.Pop(), op, false)})); break;
          default: {
            const TInfixItem right = w.Pop(), left = w.Pop();
            if (op == eoIs) {
              w.Push(op, w.Join({left.Node, String(u" instanceof "), right.Node}));
              break;
            }
            if (op == eoIn || op == eoNotIn) {
              // Membership of the values, not of the keys JavaScript's "in" tests.
              std::optional<size_t> test;
              if (const std::optional<size_t> m = w.Membership(u"_v", right.Node))
                test = w.Join({String(u"((_v) => "), *m, String(u")("), left.Node, String(u")")});
              else if (right.Kind & varArray)
                test = w.Join({w.Operand(right, eoNot, false), String(u".includes("), left.Node, String(u")")});
              if (test) {
                w.Push(eoNot, op == eoIn ? *test : w.Join({String(u"!"), *test}));
                break;
              }
            }
            const size_t l = w.Operand(left, op, false), r = w.Operand(right, op, true);
            if (op == eoDivInt) {
              w.Push(op, w.Join({String(u"("), l, String(u" / "), r, String(u"|0)")}));
            } else if (op == eoRange) {
              w.Push(op, w.Join({String(u"["), l, String(u"-"), r, String(u"]")}));
              TJsNode& n = w.Nodes.back();
              n.Range = true;
              n.Low = left;
              n.High = right;
            } else if (op == eoXor && left.Kind == varBoolean && right.Kind == varBoolean) {
              // Of truth values, xor is inequality (JavaScript's ^ gives a number).
              w.Push(eoNotEQ, w.Join({l, String(u" !== "), r}));
            } else if (const char16_t* t = BinaryText(op)) {
              w.Push(op, w.Join({l, String(t), r}));
            } else {
              throw Exception(u"Unknown Operation " + IntToStr(Integer(op)));
            }
          }
        }
        break;
      }
      case xtString:
        w.Push(eoNot, w.Text(it.StringValue ? JsString(*it.StringValue) : String(u"''")), varUString);
        break;
      // A negative literal is bracketed, so no operator before it can fuse
      // with its sign ("0 - -1" must not become a decrement).
      case xtInteger: w.Push(eoNot, w.Text(Signed(IntToStr(it.IntValue))), varInteger); break;
      case xtInt64: w.Push(eoNot, w.Text(Signed(IntToStr(it.Int64Value))), varInt64); break;
      case xtFloat: w.Push(eoNot, w.Text(Signed(JsFloat(it.FloatValue))), varDouble); break;
      case xtBoolean: w.Push(eoNot, w.Text(it.BoolValue ? u"true" : u"false"), varBoolean); break;
      case xtVar:
        w.Push(eoNot, w.Text(it.Variable ? JsName(it.Variable->Name) : String()),
               it.Variable ? it.Variable->DataType() : 0);
        break;
      case xtClass: w.Push(eoNot, w.Text(it.ScriptClass ? it.ScriptClass->Name() : String())); break;
      case xtFunction: {
        const Integer n = std::max(it.ParamCount, 0);
        if (Integer(w.Stack.size()) < n) throw Exception(u"Infix stack is empty");
        const std::vector<TInfixItem> given(w.Stack.end() - n, w.Stack.end());
        std::vector<std::variant<String, size_t>> args;
        for (const TInfixItem& a : given) {
          if (!args.empty()) args.emplace_back(String(u", "));
          args.emplace_back(a.Node);
        }
        w.Stack.resize(w.Stack.size() - size_t(n));
        const bool last = i == count - 1 && !AssignExp.empty();
        // Items rewritten by member resolution are written as the compiler
        // made them: by the name as written and the argument count.
        const bool member = it.CompiledFuncType != ftFunction;
        const String name = it.MethodName ? *it.MethodName : String();
        TJsNode call;
        Integer kind = CallKind(it);
        bool array = false;
        const String fname = !member && it.Func ? it.Func->Name() : String();
        if ((SameText(fname, u"Inc") || SameText(fname, u"Dec")) && (n == 1 || n == 2) && !last) {
          // Inc(x [, n]) changes its variable: x += n, whose value is the new one.
          const bool inc = SameText(fname, u"Inc");
          call.Parts = {String(u"("), given[0].Node, String(inc ? u" += " : u" -= ")};
          if (n == 2) call.Parts.emplace_back(w.Operand(given[1], eoPlus, true));
          else call.Parts.emplace_back(String(u"1"));
          call.Parts.emplace_back(String(u")"));
        } else if (member && name == u"[") {
          // An index: receiver[arguments], assigned in place. A text's
          // characters count from 1, JavaScript's from 0.
          const TInfixItem recv = w.Pop();
          if (IsStringKind(recv.Kind) && given.size() == 1) {
            const TExItem* lit = i > 0 ? &E.Items(i - 1) : nullptr;
            const size_t at = lit && lit->ItemType == xtInteger
                                  ? w.Text(IntToStr(lit->IntValue - 1))
                                  : w.Join({w.Operand(given[0], eoMinus, false), String(u" - 1")});
            if (last) {
              // JavaScript's texts do not change: the text is made again around the new character.
              call.Parts = {recv.Node, String(u" = "),     recv.Node, String(u".substring(0, "), at,
                            String(u") + "), AssignExp, String(u" + "),  recv.Node, String(u".substring("),
                            at, String(u" + 1)")};
            } else {
              call.Parts = {recv.Node, String(u"["), at, String(u"]")};
            }
            kind = varUString;
          } else {
            call.Parts.emplace_back(recv.Node);
            call.Parts.emplace_back(String(u"["));
            call.Parts.insert(call.Parts.end(), args.begin(), args.end());
            call.Parts.emplace_back(String(u"]"));
            if (last) call.Parts.emplace_back(u" = " + AssignExp);
          }
        } else {
          if (last) {
            if (!args.empty()) args.emplace_back(String(u", "));
            args.emplace_back(AssignExp);
          }
          array = !member && it.Func && it.Func->FunName == u"_createarray";
          // A class-level call names its class instead of taking a receiver.
          size_t recv = 0;
          if (member) recv = it.ScriptClass ? w.Text(it.ScriptClass->Name()) : w.Pop().Node;
          if (member) {
            call.Parts.emplace_back(recv);
            call.Parts.emplace_back(u"." + name + u"(");
          } else if (array) {
            call.Parts.emplace_back(String(u"["));
          } else {
            call.Parts.emplace_back((it.Func ? it.Func->Name() : name) + u"(");
          }
          call.Parts.insert(call.Parts.end(), args.begin(), args.end());
          call.Parts.emplace_back(String(array ? u"]" : u")"));
        }
        if (array) {
          call.Array = true;
          call.Elements = given;
          kind = varArray | varVariant;
        }
        w.Nodes.push_back(std::move(call));
        w.Push(eoNot, w.Nodes.size() - 1, kind);
        break;
      }
      case xtProcRef: w.Push(eoNot, w.Text(ProcRefText(it))); break;
      case xtStatement:
        w.Push(eoNot, w.Text(static_cast<TScriptStatement*>(it.Statement)->AsJScript(Offset, String())));
        break;
      default: break;
    }
  }
  return w.Pop();
}

}  // namespace

String TScriptExpression::AsJScript(const String& Offset, const String& AssignExp) const {
  TJsWriter w;
  return w.Flatten(WriteItems(*this, w, Offset, AssignExp).Node);
}

// ---- Statements -----------------------------------------------------------------------

String TScriptStatementSequence::AsJScript(const String& Offset, const String& ReturnVar) {
  String r;
  for (size_t i = 0; i < List.size(); ++i) {
    r += List[i]->AsJScript(Offset, ReturnVar);
    r += i + 1 < List.size() ? kCRLF + Offset : kCRLF;
  }
  return r;
}

String TAssignStatement::AsJScript(const String& Offset, const String&) {
  if (!Left) return String();
  if (!Right) return Left->AsJScript(Offset) + u";";
  const String value = Right->AsJScript(Offset);
  const Integer n = Left->ItemsCount();
  const TExItem* last = n ? &Left->Items(n - 1) : nullptr;
  // A compound assignment keeps its operation.
  const String assign = Operation == eoPlus    ? u" += "
                        : Operation == eoMinus ? u" -= "
                        : Operation == eoMul   ? u" *= "
                        : Operation == eoDiv   ? u" /= "
                                               : u" = ";
  if (last && last->ItemType == xtFunction && last->ParamCount > 0 && Operation == eoNone)
    return Left->AsJScript(Offset, value) + u";";
  String target = Left->AsJScript(Offset);
  if (last && last->ItemType == xtFunction && last->ParamCount <= 0) {
    target = TrimRight(target);
    target = target.substr(0, target.size() >= 2 ? target.size() - 2 : 0);
  }
  return target + assign + value + u";";
}

String TIfStatement::AsJScript(const String& Offset, const String& ReturnVar) {
  const String in = Offset + u"  ";
  String r = u"if (" + Expr(Condition, Offset) + u") { " + kCRLF + in + Indented(StThen.get(), in, ReturnVar) +
             kCRLF + Offset + u"}";
  if (StElse) r += u" else {" + kCRLF + in + Indented(StElse.get(), in, ReturnVar) + kCRLF + Offset + u"}";
  return r + u";";
}

String TWhileStatement::AsJScript(const String& Offset, const String& ReturnVar) {
  const String in = Offset + u"  ";
  return u"while(" + Expr(Condition, Offset) + u"){" + kCRLF + in + Indented(Loop.get(), in, ReturnVar) + kCRLF +
         Offset + u"};";
}

String TFlowControlStatement::AsJScript(const String& Offset, const String& ReturnVar) {
  switch (Kind) {
    case erBreak: return u"break;";
    case erContinue: return u"continue;";
    default: return u"return " + (ExitExp && !ExitExp->Empty() ? ExitExp->AsJScript(Offset) : ReturnVar) + u";";
  }
}

String TTryExceptStatement::AsJScript(const String& Offset, const String& ReturnVar) {
  const String in = Offset + u"  ";
  String r = u"try {" + kCRLF + in + Indented(StTry.get(), in, ReturnVar) + Offset + u"}";
  if (IsFinally) return r + u"finally {" + kCRLF + in + Indented(StExcept.get(), in, ReturnVar) + Offset + u"}";
  if (ExceptClassName.empty())
    return r + u"catch(" + (ExceptVar ? JsName(ExceptVar->Name) : String(u"_e")) + u"){ " + kCRLF + in +
           Indented(StExcept.get(), in, ReturnVar) + Offset + u"}";
  // "on" clauses: the first whose class the error is an instance of handles it,
  // with its variable; an error none names goes on.
  const String in2 = in + u"  ";
  r += u"catch(_e){ " + kCRLF + in;
  const auto clause = [&](TExVariable* V, const String& Class, TScriptStatementSequence* Body) {
    r += u"if (_e instanceof " + Class + u") {" + kCRLF + in2;
    if (V) r += JsName(V->Name) + u" = _e;" + kCRLF + in2;
    r += Indented(Body, in2, ReturnVar) + in + u"} else ";
  };
  clause(ExceptVar, ExceptClassName, StExcept.get());
  for (TOnClause& c : OtherClauses) clause(c.Var, c.ClassName, c.Body.get());
  return r + u"{" + kCRLF + in2 + u"throw _e;" + kCRLF + in + u"}" + kCRLF + Offset + u"}";
}

String TForStatement::AsJScript(const String& Offset, const String& ReturnVar) {
  const String in = Offset + u"  ";
  const String v = LoopVar ? JsName(LoopVar->Name) : String(u"_i");
  String r = u"for ";
  if (IsIn) {
    // Pascal's for-in gives the values, as JavaScript's for-of does (for-in gives the keys).
    r += u"(var " + v + u" of " + Expr(FromValue, Offset) + u") ";
  } else {
    const String from = FromValue ? FromValue->AsJScript(Offset) : IntToStr(ConstFromValue);
    // A downward loop counts down.
    r += u"(var " + v + u"=" + from + u"; " + v + (IsDownto ? u" >= " : u" <= ") + Expr(ToValue, Offset) + u";" +
         v + (IsDownto ? u"--)" : u"++)");
  }
  return r + u"{" + kCRLF + in + Indented(Loop.get(), in, ReturnVar) + kCRLF + Offset + u"};";
}

String TRepeatStatement::AsJScript(const String& Offset, const String& ReturnVar) {
  const String in = Offset + u"  ";
  // The loop goes on while the until condition is false.
  return u"do {" + kCRLF + in + Indented(Loop.get(), in, ReturnVar) + kCRLF + Offset + u"} while(!(" +
         Expr(Condition, Offset) + u"));";
}

namespace {

// A break inside the case that ends the loop around it (a JavaScript switch
// would take that break for its own).
bool BreaksOutOf(TScriptStatement* Case) {
  THtObjectList l(false);
  Case->GetStatementsAndExpressions(&l, true);
  for (Integer i = 0; i < l.Count(); ++i) {
    auto* f = dynamic_cast<TFlowControlStatement*>(static_cast<TObject*>(l.Items(i)));
    if (!f || f->Kind != erBreak) continue;
    TScriptStatement* s = f->fParent;
    while (s && s != Case && !dynamic_cast<TForStatement*>(s) && !dynamic_cast<TWhileStatement*>(s) &&
           !dynamic_cast<TRepeatStatement*>(s))
      s = s->fParent;
    if (s == Case) return true;
  }
  return false;
}

}  // namespace

String TCaseStatement::AsJScript(const String& Offset, const String& ReturnVar) {
  const String in = Offset + u"    ";
  // A range label (1..5) matches its whole range: the labels then become tests
  // of the selector, read once into a variable of the block.
  bool ranges = false;
  for (const TCaseEntry& e : Cases)
    for (const auto& l : e.Labels)
      ranges = ranges || (l->ItemsCount() && l->Items(l->ItemsCount() - 1).ItemType == xtOperation &&
                          l->Items(l->ItemsCount() - 1).Operation == eoRange);
  // A break that ends the enclosing loop: the case becomes a chain of ifs.
  const bool chain = BreaksOutOf(this);
  const auto label = [&](const TScriptExpression& L) {
    if (!ranges && !chain) return L.AsJScript(Offset);
    TJsWriter w;
    const TInfixItem top = WriteItems(L, w, Offset, String());
    const size_t set = w.Join({});
    w.Nodes[set].Array = true;
    w.Nodes[set].Elements = {top};
    return w.Flatten(*w.Membership(u"_case", set));
  };
  if (chain) {
    const String body = Offset + u"  ";
    String r = u"{ let _case = " + Expr(Selector, Offset) + u";" + kCRLF + body;
    for (size_t k = 0; k < Cases.size(); ++k) {
      const TCaseEntry& e = Cases[k];
      String test;
      for (const auto& l : e.Labels) test += (test.empty() ? u"" : u" || ") + label(*l);
      r += (k ? u" else if (" : u"if (") + (test.empty() ? String(u"false") : test) + u") {" + kCRLF + in +
           Indented(e.Statement.get(), in, ReturnVar) + kCRLF + body + u"}";
    }
    if (ElseItem) {
      const String els = Indented(ElseItem.get(), in, ReturnVar);
      r += Cases.empty() ? u"{" + kCRLF + in + els + kCRLF + body + u"}"
                         : u" else {" + kCRLF + in + els + kCRLF + body + u"}";
    }
    return r + u";" + kCRLF + Offset + u"};";
  }
  String r = ranges ? u"{ let _case = " + Expr(Selector, Offset) + u"; switch (true){" + kCRLF
                    : u"switch (" + Expr(Selector, Offset) + u"){" + kCRLF;
  for (const TCaseEntry& e : Cases) {
    for (const auto& l : e.Labels) r += Offset + u"  case " + label(*l) + u":" + kCRLF;
    if (e.Statement) r += in + Indented(e.Statement.get(), in, ReturnVar) + kCRLF;
    r += in + u"break;" + kCRLF;
  }
  if (ElseItem) r += Offset + u"  default: " + Indented(ElseItem.get(), in, ReturnVar) + kCRLF;
  return r + Offset + (ranges ? u"}};" : u"};");
}

String TRaiseStatement::AsJScript(const String& Offset, const String&) {
  if (Ex && !Ex->Empty()) return u"throw " + Ex->AsJScript(Offset) + u";";
  // A bare raise throws again what the enclosing handler caught.
  for (TScriptStatement* s = fParent; s; s = s->fParent)
    if (auto* t = dynamic_cast<TTryExceptStatement*>(s); t && !t->IsFinally)
      return u"throw " + (t->ExceptVar && t->ExceptClassName.empty() ? JsName(t->ExceptVar->Name) : String(u"_e")) +
             u";";
  return u"throw _e;";
}

String TTernaryStatement::AsJScript(const String& Offset, const String&) {
  return u"( " + Expr(Condition, Offset) + u" ? " + Expr(StThen, Offset) + u" : " + Expr(StElse, Offset) + u")";
}

String TExCaseStatement::AsJScript(const String&, const String&) {
  throw Exception(u"Inline case statement cannot be translated into JavaScript");
}

// ---- Functions and programs -----------------------------------------------------------

String TScriptFunc::AsJScript(bool BodyOnly) const {
  tWriting.push_back(this);
  struct TPop {
    ~TPop() { tWriting.pop_back(); }
  } pop;
  String r;
  const String in = u"  ";
  if (!BodyOnly) {
    r = u"function " + fName + u"(";
    // Parameters are named as the body's variables are: lower-cased; a default
    // value stays the parameter's default.
    for (Integer i = 0; i < ParamCount && i < MaxFuncParams; ++i) {
      r += (i ? u", " : u"") + JsName(Params[i].Name);
      const String d = JsValue(Params[i].DefaultValue);
      if (!d.empty()) r += u" = " + d;
    }
    r += u"){" + kCRLF + in;
  }
  const Integer nvars = LocalVars ? LocalVars->Count() : 0;
  for (Integer i = std::max(ParamCount, 0) + (ResultType ? 1 : 0); i < nvars; ++i) {
    TExVariable* v = LocalVars->At(i);
    r += u"var " + JsName(v->Name);
    const Variant init = size_t(i) < LocalVarsValues.size() ? LocalVarsValues[size_t(i)] : Variant();
    if (!init.IsEmpty() && !init.IsNull()) {
      const Integer t = v->DataType();
      if (t == 2 || t == 3 || (t >= 16 && t <= 20)) r += u" = " + IntToStr(init.AsInt64());
      else if (t >= 4 && t <= 6) r += u" = " + JsFloat(init.AsDouble());
      else if (t == 258) r += u" = " + JsString(VarToStr(init));
    }
    r += u";" + kCRLF + in;
  }
  if (ResultType) r += u"var result;" + kCRLF + in;
  r += Indented(fBody.get(), in, ResultType ? String(u"result") : String());
  if (ResultType) r += u"  return result;" + kCRLF;
  if (!BodyOnly) r += u"}";
  return r;
}

String THtScriptParser::AsJScript() {
  String r, vars;
  // The program's variables, declared, with the zero of their declared kind
  // (Pascal's globals start as zero or empty text); variables the host bound to
  // its objects are the host's.
  for (Integer i = 0; i < FVars->Count(); ++i) {
    TExVariable* v = FVars->At(i);
    if (v->FValue.VType() == varObject) continue;
    const Integer t = v->DataType();
    vars += u"var " + JsName(v->Name);
    // A declared value (a typed constant's), else the declared kind's zero.
    String init = JsValue(v->DeclaredValue);
    if (init.empty()) {
      if (t == 2 || t == 3 || (t >= 16 && t <= 21) || (t >= 4 && t <= 7)) init = u"0";
      else if (t == varBoolean) init = u"false";
      else if (IsStringKind(t) || t == varString) init = u"''";
    }
    if (!init.empty()) vars += u" = " + init;
    vars += u";" + kCRLF;
  }
  if (!vars.empty()) r = vars + kCRLF;
  std::vector<TScriptFunc*> funcs;
  ProcList->ListFunctions(funcs);
  for (TScriptFunc* f : funcs)
    if (!f->IsExternal) r += f->AsJScript(false) + kCRLF + kCRLF;
  if (Tree) r += static_cast<TScriptStatement*>(Tree.get())->AsJScript(String(), String());
  return r;
}
