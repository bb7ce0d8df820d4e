#include "script/scriptfunc.h"

#include "script/scriptparser.h"

VM_IMPLEMENT_CLASS(TScriptFunc)

void TScriptFunc::SetName(const String& AName) {
  fName = AName;
  FunName = LowerCase(AName);
}

void TScriptFunc::Run(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, Integer StackTop,
                      Integer AParamCount, Variant& Res) {
  // The call is on the parser's debug stacks while it runs, also when it fails:
  // error reports list the active calls from them.
  struct TFrame {
    THtScriptParser* P;
    TFrame(THtScriptParser* p, TScriptFunc* f) : P(p) {
      P->DebugStack.push_back(f);
      P->DebugLineStack.push_back(P->CurrentLine());
    }
    ~TFrame() {
      P->DebugStack.pop_back();
      P->DebugLineStack.pop_back();
    }
  } frame(Sender, this);
  try {
    if (MagicFunc) {
      MagicFunc(Sender, Stack, StackTop, AParamCount, Res);
      return;
    }
    // Script bodies and native routines are run by their own callers, which this
    // engine does not have yet.
    throw ENotSupportedException(u"Function %s cannot be run by this engine yet", {fName});
  } catch (EHtScriptException& e) {
    if (e.Line == 0) {
      e.Sender = Sender;
      e.Line = Sender->CurrentLine();
      e.SourcePos = Sender->CurrentPos();
      if (THtScriptUnit* u = Sender->CurrentUnit()) e.ScriptUnit = u->UnitName();
    }
    Sender->FillExceptionInfo();
    if (e.LastLineText.empty()) e.LastLineText = Sender->ExceptionLineText;
    if (e.ExceptionStack.empty()) e.ExceptionStack = Sender->ExceptionStack;
    throw;
  } catch (Exception&) {
    Sender->FillExceptionInfo();
    throw;
  }
}
