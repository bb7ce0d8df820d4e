// Reading whole programs and units: header, uses, declaration sections,
// function declarations, the main block and the statement dispatcher; and
// running, compiling and evaluating what was read.
#include <cmath>

#include "script/scriptparser.h"
#include "script/scriptstatements.h"

namespace {

bool TokenIn(TScriptTokenType t, std::initializer_list<TScriptTokenType> set) {
  for (TScriptTokenType s : set)
    if (s == t) return true;
  return false;
}

// Answers false at the end of the text, so callers can ask for a word without testing Empty first.
bool IsParseWord(const TScriptTokenizer* t, TReservedType rt) {
  return !t->Empty && t->Token.TokenType == ttReserved && t->Token.ReservedType == rt;
}

bool IsIdentToken(const TScriptTokenizer* t) {
  return !t->Empty && (t->Token.TokenType == ttVar || t->Token.TokenType == ttFunc);
}

// The spelling used in the script, for messages and declared names; a token without a separate
// original spelling gives its Name.
String WrittenName(const TScriptToken& k) { return k.OriginalName.empty() ? k.Name : k.OriginalName; }

// Counts nesting while parsing; past the bound the text is refused.
struct TNesting {
  THtScriptParser* P;
  explicit TNesting(THtScriptParser* p) : P(p) {
    // Exactly MaxParseNesting levels pass and the next one throws. The counter is taken back by
    // hand before the throw, because the destructor of an object whose constructor fails does not
    // run. ParseStatement and UseUnit share the counter, so nested units and nested blocks add up.
    if (++P->ParseNesting > MaxParseNesting) {
      --P->ParseNesting;
      throw EHtScriptException(u"Script nested too deeply (more than %d levels) at line %d",
                               {MaxParseNesting, P->Tokenizer->Line + 1});
    }
  }
  ~TNesting() { --P->ParseNesting; }
};

}  // namespace

// ---- Token expectations ----------------------------------------------------------------

void THtScriptParser::Expect(std::initializer_list<TScriptTokenType> Types, const String& Msg) {
  // Checks the current token, moving on only over spaces and comments, whereas ExpectNext always
  // advances before it checks.
  TScriptTokenizer* t = Tokenizer.get();
  while (!t->Empty && (t->Token.TokenType == ttSpace || t->Token.TokenType == ttComment)) t->NextToken();
  if (t->Empty || !TokenIn(t->Token.TokenType, Types)) t->Error(Msg);
}

// With Required false the end of the text is no error and answers false, so the caller can stop
// there; a token of the wrong type is reported in either case.
bool THtScriptParser::ExpectNext(std::initializer_list<TScriptTokenType> Types, const String& Msg, bool Required) {
  TScriptTokenizer* t = Tokenizer.get();
  if (!t->NextNonSpace()) {
    if (Required) t->Error(Msg);
    return false;
  }
  if (!TokenIn(t->Token.TokenType, Types)) t->Error(Msg);
  return true;
}

// ---- Values and sections ---------------------------------------------------------------

void THtScriptParser::ParseConstValue(const TScriptToken& Token, Variant& Value) {
  // Turns a single token into a constant. Names are looked up in a fixed order: nil and null, then
  // this parser's constants, then the global ones, so a script's constant hides a global one of
  // the same name.
  switch (Token.TokenType) {
    case ttVar: case ttFunc: {
      if (Token.Name == u"nil") {
        Value = VariantFromObject(nullptr);
        return;
      }
      if (Token.Name == u"null") {
        Value = NullVariant();
        return;
      }
      if (fConstList->FindConst(Token.Name, Value)) return;
      if (fScriptGlobal && fScriptGlobal != this && fScriptGlobal->Consts()->FindConst(Token.Name, Value)) return;
      Tokenizer->Error(ScriptMessage(smConstNameExpected));
      return;
    }
    case ttStr: Value = Variant(Token.Name); return;
    case ttInt: {
      const Int64 v = Token.AsInt64;
      // Picks the smallest kind that holds the number: 5 becomes an Integer, 3000000000 an
      // unsigned 32-bit value and 5000000000 an Int64. -2147483648 falls just outside the first
      // range and becomes an Int64 as well.
      if (v >= -2147483647 && v <= 2147483647) Value = Variant(Integer(v));
      else if (v < 0 || v > 4294967295LL) Value = Variant(v);
      else Value = Variant::FromInt(v, varLongWord);
      return;
    }
    case ttNum: {
      const double d = Token.AsNumber;
      // A number written as a float but without a fraction becomes an integer: 1e3 gives the
      // Integer 1000 and 1e12 an Int64, while 2.5 stays a float. The upper bound lies below the
      // Int64 limit, so the cast cannot overflow, and infinity or NaN never reaches a cast.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 2147483647.0) Value = Variant(Integer(d));
      else if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 2147483647.0 * 4294967296.0)
        Value = Variant(Int64(d));
      else Value = Variant(d);
      return;
    }
    case ttBoolValue: Value = Variant(Token.Name == u"true"); return;
    default: Tokenizer->Error(ScriptMessage(smNotAValueToken));
  }
}

// Expects the type's first token to be current and leaves the last one current, so the caller
// advances afterwards. AClass is set for object types only, and stays null when the class is
// unknown; in tolerant mode that also leaves a warning in the unit.
Integer THtScriptParser::ParseTypeName(TScriptClass*& AClass) {
  TScriptTokenizer* t = Tokenizer.get();
  AClass = nullptr;
  Integer code = TypeCodeOfName(t->Token.Name);
  if (code == varObject) {
    AClass = FindClassByName(t->Token.Name);
    if (!AClass && TolerantMode && t->ScriptUnit)
      t->ScriptUnit->AddWarning(Format(u"Class %s not found", {WrittenName(t->Token)}), t->Token.Line,
                                t->Token.StartPos, t->Token.EndPos, swtWarning);
  } else if (code == varArray) {
    // For "array of" the element's code is combined with the array flag: with element code 3 the
    // result is 0x2003. NativeArgument later takes the two apart again with the same mask.
    t->NextNonSpace();
    if (!IsParseWord(t, rtOf)) t->Error(ScriptMessage(smOfExpected));
    t->NextNonSpace();
    // "array of const": a list of values of any kind.
    code = (IsParseWord(t, rtConst) ? 36 : TypeCodeOfName(t->Token.Name) & varTypeMask) | varArray;
  }
  return code;
}

// Reads declarations until a token that cannot start one, and leaves that token current for the
// caller. At least one name has to follow the word const.
void THtScriptParser::ParseConstSection() {
  TScriptTokenizer* t = Tokenizer.get();
  for (bool first = true;; first = false) {
    if (!t->NextNonSpace()) return;
    if (!IsIdentToken(t)) {
      if (first) t->Error(ScriptMessage(smConstNameExpected));
      return;
    }
    const String name = LowerCase(t->Token.Name);
    ExpectNext({ttBool, ttTypePref}, u"= or : expected");
    Variant v;
    // Without a type the value goes into the constant list, where ParseConstValue can find it for
    // later constants. With a type the name becomes a variable instead, which is why it is checked
    // against the variables already declared.
    if (t->Token.TokenType == ttBool) {
      t->NextNonSpace();
      ParseConstValue(t->Token, v);
      fConstList->AddConst(name, v);
    } else {
      if (FVars->GetVariable(name, false)) t->ErrorFmt(ScriptMessage(smVariableAlreadyDeclared), {name});
      t->NextNonSpace();
      const Integer code = TypeCodeOfName(t->Token.Name);
      TExVariable* var = FVars->AddVariable(name);
      var->fDataType = code;
      ExpectNext({ttBool}, u"= expected");
      t->NextNonSpace();
      ParseConstValue(t->Token, v);
      var->SetValue(v);
      // Taken from the variable after SetValue rather than from v, so that it records the value as
      // the variable actually holds it.
      var->DeclaredValue = var->FValue;
    }
    ExpectNext({ttDelimiter}, ScriptMessage(smSemicolonExpected));
  }
}

// Names are gathered in group until a colon gives them their type, so "a, b: integer" declares
// both at once. With Local set they become locals of that function, otherwise variables of the
// parser. A token that is no name, comma or colon ends the section and stays current, which is how
// the word after the section reaches the caller.
void THtScriptParser::ParseVarSection(TScriptFunc* Local) {
  TScriptTokenizer* t = Tokenizer.get();
  std::vector<TExVariable*> group;
  std::vector<Integer> indexes;
  for (;;) {
    if (!t->NextNonSpace()) return;
    if (IsIdentToken(t)) {
      if (Local) {
        // The count before the variable is added is its index, needed below to store its start
        // value.
        indexes.push_back(Local->LocalVars->Count());
        group.push_back(Local->LocalVars->AddLocalVariable(WrittenName(t->Token), 0));
      } else {
        const String name = LowerCase(t->Token.Name);
        // This test covers the parser's own variables; locals are added without it.
        if (FVars->GetVariable(name, false)) t->ErrorFmt(ScriptMessage(smVariableAlreadyDeclared), {name});
        group.push_back(FVars->AddVariable(name));
      }
      continue;
    }
    if (t->Token.TokenType == ttParamdiv) {
      if (group.empty() && !Local) t->Error(ScriptMessage(smVariableExpected));
      continue;
    }
    if (t->Token.TokenType != ttTypePref) return;
    if (group.empty()) t->Error(ScriptMessage(smVariableNameExpected));
    t->NextNonSpace();
    TScriptClass* cls;
    const Integer code = ParseTypeName(cls);
    for (TExVariable* v : group) {
      v->fDataType = code;
      v->fDataClass = cls;
      // Text variables start as empty text of their declared kind instead of as an empty variant.
      if (code == varOleStr || code == varString || code == varUString) v->FValue = ConvertToDeclaredKind(Variant(String()), code);
    }
    t->NextNonSpace();
    if (!t->Empty && t->Token.TokenType == ttBool) {
      t->NextNonSpace();
      Variant value;
      ParseConstValue(t->Token, value);
      // One start value applies to the whole group: "a, b: integer = 5" sets both to 5.
      for (size_t i = 0; i < group.size(); ++i) {
        group[i]->SetValue(value);
        group[i]->DeclaredValue = group[i]->FValue;
        if (Local) {
          // A local's start value is also stored under its index in the function. Parameters and
          // the result come first, so in a function with two parameters the first declared local
          // has index 3 and the list grows to four entries.
          if (Local->LocalVarsValues.size() <= size_t(indexes[i])) Local->LocalVarsValues.resize(size_t(indexes[i]) + 1);
          Local->LocalVarsValues[size_t(indexes[i])] = group[i]->FValue;
        }
      }
      t->NextNonSpace();
    }
    group.clear();
    indexes.clear();
    if (t->Empty || t->Token.TokenType != ttDelimiter) t->Error(ScriptMessage(smSemicolonExpected));
  }
}

// ---- Functions ---------------------------------------------------------------------------

void THtScriptParser::ParseParameters(TScriptFunc* F) {
  TScriptTokenizer* t = Tokenizer.get();
  ExpectNext({ttReserved, ttVar, ttFunc, ttVarType, ttCloseBr}, u") expected");
  // A function announced in the interface already has its parameters, so the repeated list is
  // skipped up to the closing bracket. Reading it again would append every parameter a second
  // time.
  if (t->ParseBlock == tpbImplementation && F->ParamCount > 0) {
    while (!t->Empty && t->Token.TokenType != ttCloseBr) t->NextNonSpace();
    return;
  }
  Integer groupStart = F->ParamCount;
  bool hadDefault = false;
  // "var a, b: integer" passes both by reference: the keyword holds for its group.
  bool groupByRef = false;
  auto endGroup = [&] {
    // The minimum follows the count until a group has a default. For "a: integer; b: integer = 2"
    // it becomes 1 after a and stays 1 after b, so b may be left out in a call.
    if (!hadDefault) F->MinParamCount = F->ParamCount;
    hadDefault = false;
    groupByRef = false;
    groupStart = F->ParamCount;
  };
  while (!t->Empty && t->Token.TokenType != ttCloseBr) {
    switch (t->Token.TokenType) {
      case ttTypePref: {
        ExpectNext({ttVar, ttVarType, ttFunc}, ScriptMessage(smTypeNameExpected));
        TScriptClass* cls;
        const Integer code = ParseTypeName(cls);
        // The type goes to the parameters since the group began that have none yet, so "a, b:
        // integer" types both and earlier groups keep theirs.
        for (Integer i = groupStart; i < F->ParamCount; ++i)
          if (F->Params[i].ParamType == 0) {
            F->Params[i].ParamType = TVarType(code);
            F->Params[i].ParamClass = cls;
          }
        ExpectNext({ttDelimiter, ttBool, ttCloseBr}, u") expected");
        break;
      }
      case ttBool: {
        ExpectNext({ttVar, ttStr, ttNum, ttInt, ttBoolValue}, u"Default value expected");
        // The default goes to the parameter read last.
        if (F->ParamCount > 0) ParseConstValue(t->Token, F->Params[F->ParamCount - 1].DefaultValue);
        hadDefault = true;
        ExpectNext({ttDelimiter, ttCloseBr}, u"; or ) expected");
        break;
      }
      case ttDelimiter:
        endGroup();
        if (!t->NextNonSpace()) return;
        break;
      case ttReserved: case ttVar: case ttFunc: case ttVarType: {
        bool byRef = groupByRef;
        if (t->Token.TokenType == ttReserved) {
          // A reserved word other than var also opens a group, but one that is passed by value.
          byRef = groupByRef = t->Token.ReservedType == rtVar;
          ExpectNext({ttVar, ttFunc, ttVarType}, ScriptMessage(smParameterNameExpected));
        }
        // Checked before the next entry of Params is used, so ParamCount does not pass
        // MaxFuncParams; the return holds the limit even if the error report comes back.
        if (F->ParamCount >= MaxFuncParams) {
          t->Error(ScriptMessage(smTooManyParameters));
          return;
        }
        TFuncParam& prm = F->Params[F->ParamCount++];
        prm.Name = WrittenName(t->Token);
        prm.VarFlag = byRef;
        ExpectNext({ttDelimiter, ttParamdiv, ttVar, ttCloseBr, ttTypePref}, u"',' expected");
        if (t->Token.TokenType == ttParamdiv) t->NextNonSpace();
        break;
      }
      default:
        t->Error(ScriptMessage(smParameterNameExpected));
        t->NextNonSpace();
    }
  }
  endGroup();
}

// Reads a head and, where there is one, its body or external clause, and leaves the token after it
// current. A registered function belongs to ProcList; with Register false or Anonymous true the
// returned function belongs to the caller, unless it was found in ProcList. A head at the end of
// the text or in an interface comes back without a body.
TScriptFunc* THtScriptParser::ParseFunction(bool Register, bool Anonymous) {
  TScriptTokenizer* t = Tokenizer.get();
  const Integer startPos = t->Token.StartPos;
  String name;
  if (Anonymous) {
    t->NextNonSpace();
  } else {
    ExpectNext({ttVar, ttReserved, ttFunc, ttVarType}, ScriptMessage(smFunctionNameExpected));
    name = WrittenName(t->Token);
    t->NextNonSpace();
    // Not tested in the implementation section, where naming a function a second time is the
    // normal way to give it its body.
    if (Register && t->ParseBlock != tpbImplementation &&
        (ProcList->Find(name) || (fScriptGlobal && fScriptGlobal != this && fScriptGlobal->FindFunction(name))))
      t->ErrorFmt(u"Duplicate function declaration: %s ", {name});
  }
  // In the implementation section the function announced earlier is picked up again, so calls
  // already bound to it reach the body read now.
  TScriptFunc* f = !Anonymous && t->ParseBlock == tpbImplementation ? ProcList->Find(name) : nullptr;
  const bool existed = f != nullptr;
  if (!f) {
    f = new TScriptFunc;
    f->SetName(name);
    f->Owner = this;
    f->ScriptUnit = t->ScriptUnit;
    f->DeclarationLine = t->Token.Line;
  }
  // Tells whether ProcList holds the function. If parsing fails, only a function that never got
  // there is deleted below; deleting a listed one would leave the list with a dead entry.
  bool entered = existed;
  try {
    f->ImplementationLine = t->Token.Line;
    if (t->ParseBlock == tpbInterface) f->IsPublic = true;
    if (Register && !Anonymous && !existed) {
      // Entered before the body is read, so the body can call its own function by name.
      ProcList->Add(f);
      entered = true;
    }
    if (!Anonymous && (t->Empty || !TokenIn(t->Token.TokenType, {ttDelimiter, ttBracket, ttTypePref})))
      t->ErrorFmt(ScriptMessage(smSemicolonExpectedFound), {t->TokenText()});
    if (!t->Empty && t->Token.TokenType == ttBracket) {
      ParseParameters(f);
      if (Anonymous) t->NextNonSpace();
      else if (!ExpectNext({ttDelimiter, ttTypePref}, u"; or : expected", false)) return f;
    }
    if (!t->Empty && t->Token.TokenType == ttTypePref) {
      ExpectNext({ttVar, ttVarType, ttFunc}, ScriptMessage(smFunctionResultTypeExpected));
      TScriptClass* cls;
      f->ResultType = TVarType(ParseTypeName(cls));
      f->ResultClass = cls;
      if (!t->NextNonSpace()) return f;
      if (!Anonymous && t->Token.TokenType != ttDelimiter)
        t->ErrorFmt(ScriptMessage(smSemicolonExpectedFound), {t->TokenText()});
      if (t->Token.TokenType == ttDelimiter && !t->NextNonSpace()) return f;
    } else if (!t->Empty && t->Token.TokenType == ttDelimiter) {
      if (!t->NextNonSpace()) return f;
    }
    if (t->Empty) return f;
    if (!f->Declaration.empty() && f->Declaration.rfind(u"function ", 0) != 0 &&
        f->Declaration.rfind(u"procedure ", 0) != 0)
      f->Declaration = (f->ResultType ? u"function " : u"procedure ") + f->Declaration;
    if (t->ParseBlock == tpbInterface && !IsParseWord(t, rtExternal)) return f;
    if (t->Token.TokenType != ttReserved) t->Error(u"begin or external expected");
    if (IsParseWord(t, rtExternal)) {
      f->IsExternal = true;
      ExpectNext({ttStr}, u"DLL name expected");
      f->DllName = t->Token.Name;
      ExpectNext({ttDelimiter, ttVar}, ScriptMessage(smSemicolonExpected));
      if (t->Token.TokenType == ttVar) {
        if (t->Token.Name != u"name") t->Error(ScriptMessage(smNameExpected));
        ExpectNext({ttStr}, u"DLL function name expected");
        f->FunName = t->Token.Name;  // the exported symbol; the table keeps the declared name
        ExpectNext({ttDelimiter}, ScriptMessage(smSemicolonExpected));
      }
      t->NextNonSpace();
      return f;
    }
    // A body.
    const StringView text = t->Text();
    // Keeps the head's text as the declaration. With the head at position 1 and the first word
    // after it at position 20, from is 0 and to is 18, so the first 18 characters are taken. The
    // bounds are clamped, so a short text gives nothing instead of a wrong range.
    const size_t from = size_t(std::max(startPos - 1, 0));
    const size_t to = std::min(text.size(), size_t(std::max(t->Token.StartPos - 2, 0)));
    if (to > from) f->Declaration += String(text.substr(from, to - from));
    f->LocalVars = std::make_unique<TExVariables>(nullptr);
    // The order fixes the indexes of the locals: parameters first, in the order of Params, then
    // the result, then the declared variables. Changing it would shift the start values stored by
    // ParseVarSection.
    for (Integer i = 0; i < f->ParamCount; ++i) {
      TExVariable* v = f->LocalVars->AddLocalVariable(f->Params[i].Name, f->Params[i].ParamType);
      v->fDataClass = f->Params[i].ParamClass;
    }
    if (f->ResultType) f->LocalVars->AddLocalVariable(u"result", f->ResultType)->fDataClass = f->ResultClass;
    if (IsParseWord(t, rtVar)) ParseVarSection(f);
    // Gives each local an entry, also those without a start value.
    f->LocalVarsValues.resize(size_t(f->LocalVars->Count()));
    t->NextNonSpace();
    auto body = std::make_unique<TScriptStatementSequence>(this, nullptr);
    // LocalFunc names the function whose body is being read. The outer one is put back on success
    // and on failure, because an anonymous function can be read in the middle of another body.
    TScriptFunc* outer = LocalFunc;
    LocalFunc = f;
    try {
      body->Parse();
    } catch (...) {
      LocalFunc = outer;
      throw;
    }
    LocalFunc = outer;
    f->SetBody(body.release());
    if (!IsParseWord(t, rtEnd)) t->ErrorFmt(ScriptMessage(smEndExpected), {t->TokenText()});
    if (!Anonymous) {
      ExpectNext({ttDelimiter}, ScriptMessage(smSemicolonExpected));
      t->NextNonSpace();
      // Anonymous functions belong to whoever made them: only named ones are
      // compiled through this list.
      FLocalProcList.push_back(f);
    } else {
      t->NextNonSpace();
    }
    return f;
  } catch (...) {
    if (!entered) delete f;
    throw;
  }
}

// ---- Statements ----------------------------------------------------------------------------

TScriptStatement* THtScriptParser::ParseStatement(TScriptStatement* Parent) {
  TScriptTokenizer* t = Tokenizer.get();
  if (t->Empty) return nullptr;
  TNesting nesting(this);
  std::unique_ptr<TScriptStatement> s;
  // A reference to the live token, so its type has to be tested before the tokenizer moves on.
  const TScriptToken& k = t->Token;
  if (k.TokenType == ttReserved) {
    switch (k.ReservedType) {
      case rtBegin: {
        t->NextNonSpace();
        auto seq = std::make_unique<TScriptStatementSequence>(this, Parent);
        seq->Parse();
        if (!IsParseWord(t, rtEnd)) t->ErrorFmt(ScriptMessage(smEndExpected), {t->TokenText()});
        else t->NextNonSpace();
        return seq.release();
      }
      case rtBreak: case rtContinue: case rtExit: s = std::make_unique<TFlowControlStatement>(this, Parent); break;
      case rtConst: ParseConstSection(); return nullptr;
      // The token end is left in place, because the block that opened it checks for it.
      case rtEnd: return nullptr;
      case rtIf: s = std::make_unique<TIfStatement>(this, Parent); break;
      case rtTry: s = std::make_unique<TTryExceptStatement>(this, Parent); break;
      case rtWhile: s = std::make_unique<TWhileStatement>(this, Parent); break;
      case rtFor: case rtParallel: s = std::make_unique<TForStatement>(this, Parent); break;
      case rtRepeat: s = std::make_unique<TRepeatStatement>(this, Parent); break;
      case rtCase: s = std::make_unique<TCaseStatement>(this, Parent); break;
      case rtRaise: s = std::make_unique<TRaiseStatement>(this, Parent); break;
      case rtFunc: case rtProc: s = std::make_unique<TAssignStatement>(this, Parent); break;
      default: break;
    }
  } else if (k.TokenType == ttDelimiter) {
    return nullptr;
  } else if (k.TokenType == ttVar || k.TokenType == ttFunc) {
    s = std::make_unique<TAssignStatement>(this, Parent);
  }
  if (!s) {
    t->ErrorFmt(ScriptMessage(smUnexpectedToken), {t->TokenText()});
    // Steps over the token in case the error report returns, so that a caller in a loop does not
    // meet the same token forever.
    t->NextNonSpace();
    return nullptr;
  }
  s->Parse();
  return s.release();
}

// ---- Programs and units ----------------------------------------------------------------------

void THtScriptParser::UseUnit(const String& UnitName) {
  if (SameText(UnitName, MainUnit->UnitName())) return;
  THtScriptUnit* u = UnitbyName(UnitName);
  if (u && u->Processed) return;
  // Text already stored with the unit is used first; otherwise the parser's own OnGetUnit is
  // asked, then that of the global script. A unit nobody supplies is reported as not found.
  String text = u ? u->UnitText() : String();
  if (!u || text.empty()) {
    bool got = OnGetUnit && OnGetUnit(this, UnitName, text);
    if (!got && fScriptGlobal && fScriptGlobal != this && fScriptGlobal->OnGetUnit)
      got = fScriptGlobal->OnGetUnit(this, UnitName, text);
    if (!got) Tokenizer->ErrorFmt(ScriptMessage(smUnitNotFound), {UnitName});
    if (!u) u = GetOrCreateUnit(UnitName);
    u->SetUnitText(text);
  }
  // Marked before it is read, so a cycle of uses reads each unit once.
  u->Processed = true;
  TNesting nesting(this);
  auto ut = std::make_unique<TScriptTokenizer>(u->UnitText());
  // Marks the text as a used unit. Parse then leaves the main unit's name alone, reads no main
  // block and does not compile; the unit's functions wait in FLocalProcList until the main text is
  // compiled.
  ut->IsTemp = true;
  ut->ScriptUnit = u;
  ut->SetParser(this);
  // The unit's tokenizer takes the place of the current one for this scope, so the same parser
  // reads both and the unit's declarations land in the same tables. Afterwards reading goes on
  // where the outer text stopped.
  TTokenizerSwap swap(this, std::move(ut));
  Parse();
}

void THtScriptParser::Parse() {
  // The global script is attached on first use; the global script itself is left out so that it
  // does not look itself up.
  if (!fScriptGlobal && !dynamic_cast<THtScriptGlobal*>(this)) fScriptGlobal = GetScriptGlobal();
  TScriptTokenizer* t = Tokenizer.get();
  if (!t->NextNonSpace()) return;
  const bool own = !t->IsTemp;
  if (IsParseWord(t, rtProgram) || IsParseWord(t, rtUnit)) {
    const bool isProgram = IsParseWord(t, rtProgram);
    t->NextNonSpace();
    if (own && !t->Empty) {
      const String name = LowerCase(t->Token.Name);
      if (isProgram) {
        SetProgramName(name);
      } else {
        // The unit is listed under its name, so it is taken out under the old one before it is
        // renamed and added again. Renaming it in place would leave it filed under a name it no
        // longer has.
        fUnits->Extract(MainUnit->UnitNameLower());
        MainUnit->SetUnitName(name);
        fUnits->AddObject(MainUnit);
      }
    }
    // The first step leaves the name, the second the semicolon after it.
    t->NextNonSpace();
    t->NextNonSpace();
    if (IsParseWord(t, rtInterface)) {
      t->NextNonSpace();
      t->ParseBlock = tpbInterface;
    }
    if (IsParseWord(t, rtUses)) {
      std::vector<String> names;
      // The whole list is read before the first unit is, so this tokenizer already stands behind
      // the uses clause when UseUnit starts to swap tokenizers.
      while (t->NextNonSpace() && t->Token.TokenType != ttDelimiter)
        if (IsIdentToken(t)) names.push_back(LowerCase(t->Token.Name));
      t->NextNonSpace();
      for (const String& n : names) UseUnit(n);
    }
  }
  // The section readers leave the first token they do not take as the current one, so the loop can
  // test it without advancing.
  while (!t->Empty && t->Token.TokenType == ttReserved) {
    const TReservedType rt = t->Token.ReservedType;
    if (rt == rtConst) ParseConstSection();
    else if (rt == rtVar) ParseVarSection(nullptr);
    else if (rt == rtFunc || rt == rtProc) ParseFunction(true, false);
    else if (rt == rtImplementation) {
      t->ParseBlock = tpbImplementation;
      t->NextNonSpace();
    } else if (rt == rtInitialization) {
      t->ParseBlock = tpbInitialization;
      t->NextNonSpace();
      break;
    } else {
      break;
    }
  }
  // An interface has to be followed by an implementation, which would have changed ParseBlock by
  // now.
  if (t->ParseBlock == tpbInterface)
    t->ErrorFmt(ScriptMessage(smUnexpectedToken), {t->Empty ? String() : t->Token.Name});
  if (own) {
    auto* tree = new TScriptStatementSequence(this, nullptr);
    // Tree is set before reading and cleared again if reading fails, so a later Run sees no tree
    // and parses anew instead of running half a program.
    Tree.reset(tree);
    try {
      tree->Parse();
    } catch (...) {
      Tree.reset();
      throw;
    }
    // Anything but spaces after the final token draws a warning and is not read.
    if (!t->Empty && t->NextNonSpace() && t->ScriptUnit)
      t->ScriptUnit->AddWarning(u"Text after final end - ignored", t->Token.Line, t->Token.StartPos, t->Token.EndPos,
                                swtWarning);
    Compile();
  }
  if (THtScriptDebugger* d = ScriptDebugger()) d->OnCreate(this);
}

// Compiles the named functions first, those from used units included, and then the main block.
// Anonymous functions are not in the list; CreateAnonymousFunction compiles its own.
void THtScriptParser::Compile() {
  for (TScriptFunc* f : FLocalProcList) f->Compile();
  if (auto* tree = static_cast<TScriptStatement*>(Tree.get())) tree->Compile();
}

void THtScriptParser::Run() {
  // The first run parses, and Parse also compiles; later runs reuse the tree.
  if (!Tree) Parse();
  // What the last run left behind is cleared here, including a halt request and the exception
  // details, so a new run does not stop at once or report an old error.
  fHalt = false;
  fDebugLastExecutedLine = -1;
  fDebugLastExecutedPos = -1;
  fDebugBreakLine = -1;
  ExceptionLine = 0;
  ExceptionStack.clear();
  ExceptionLineText.clear();
  RaisingFunc = nullptr;
  if (THtScriptDebugger* d = ScriptDebugger()) {
    d->CurrentException = nullptr;  // a finished run's errors are gone
    d->OnRun(this);
  }
  if (auto* tree = static_cast<TScriptStatement*>(Tree.get())) {
    // Marks the parser as running for just this block, and the mark ends even when a statement
    // throws.
    TRunningScope running(this);
    tree->Run();
  }
  fHalt = false;
  if (THtScriptDebugger* d = ScriptDebugger()) d->OnStop(this);
}

TScriptFunc* THtScriptParser::CreateAnonymousFunction(const String& Text, bool AutoFree, const String& AResultType) {
  const String head = LowerCase(Trim(Text));
  String text = Text;
  // A bare body is given a head: "x := 1" becomes "function();begin x := 1 end;", and with the
  // result type Integer the head reads "function(): Integer;". Text that starts with a head of its
  // own is used as it stands.
  if (head.rfind(u"function", 0) != 0 && head.rfind(u"procedure", 0) != 0)
    text = AResultType.empty() ? u"function();begin " + Text + u" end;"
                               : u"function(): " + AResultType + u";begin " + Text + u" end;";
  auto at = std::make_unique<TScriptTokenizer>(text);
  at->SetParser(this);
  TTokenizerSwap swap(this, std::move(at));
  Tokenizer->NextNonSpace();
  // Held by a unique_ptr until the end, so the function is freed if compiling fails.
  std::unique_ptr<TScriptFunc> f(ParseFunction(false, true));
  f->Compile();
  // With AutoFree the parser takes the function over and the returned pointer is just a reference
  // to it; without it the caller has to delete the function.
  if (AutoFree) CreateObject(f.get());
  return f.release();
}

// Text that is exactly a variable's name is answered at once, without building an expression.
// Other text is read and calculated with the parser's state set aside, so it can be used while a
// script is stopped in the middle of a run.
Variant THtScriptParser::Evaluate(const String& Expression) {
  if (TExVariable* v = FVars->GetVariable(Expression, false))
    if (v->Name == Expression) return v->GetValue();
  // The text is read where the running function's locals are seen. (A wrapping
  // function "result := ..." would find the running function's own Result first.)
  TScriptFunc* savedMain = MainLocalFunc;
  MainLocalFunc = LocalFunc;
  const THtScriptDebuggerMode mode = fDebuggerMode;
  TObject* current = CurrentExpression;
  const Integer lastPos = fDebugLastExecutedPos;
  // Puts back what the evaluation changes, also when reading or calculating throws. It is declared
  // before the running scope and the expression and so is destroyed after them, when neither can
  // alter the state any more.
  struct TRestore {
    THtScriptParser* P;
    TScriptFunc* Main;
    THtScriptDebuggerMode Mode;
    TObject* Current;
    Integer LastPos;
    ~TRestore() {
      P->MainLocalFunc = Main;
      P->fDebuggerMode = Mode;
      P->CurrentExpression = Current;
      P->fDebugLastExecutedPos = LastPos;
    }
  } restore{this, savedMain, mode, current, lastPos};
  TRunningScope running(this);
  auto e = std::make_unique<TScriptExpression>();
  {
    auto et = std::make_unique<TScriptTokenizer>(Expression);
    et->SetParser(this);
    TTokenizerSwap swap(this, std::move(et));
    Tokenizer->NextNonSpace();
    e->ParseFrom(this);
  }
  // Switched off for the calculation, so that functions called by the expression do not set off
  // the debugger; restore brings the old mode back.
  fDebuggerMode = sdmDisabled;
  return e->Calc();
}
