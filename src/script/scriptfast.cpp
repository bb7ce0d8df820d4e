// The fast evaluation of expressions over numbers and truth values: loop
// conditions, counters and arithmetic on locals. Values live in a small local
// array instead of the run stack's variables, and each step gives exactly what
// the general operation handlers give for the same operands. Anything else
// (another kind of value, a get handler on a variable, a division by zero)
// declines, and the general evaluation runs the expression from the start.
#include "script/scriptarith.h"
#include "script/scriptexpression.h"

namespace {

// Deeper expressions take the general path.
constexpr size_t kFastDepth = 16;

using TNum = TFastNum;
constexpr TFastNum::TKind nkInt = TFastNum::nkInt, nkDouble = TFastNum::nkDouble, nkBool = TFastNum::nkBool;

bool FastOperation(TExOperation Op) {
  switch (Op) {
    case eoPlus: case eoMinus: case eoMul: case eoDiv: case eoDivInt: case eoMod: case eoAnd: case eoOr:
    case eoXor: case eoEq: case eoNotEQ: case eoAbove: case eoAboveEq: case eoLess: case eoLessEq: case eoNot:
    case eoUnarMinus:
      return true;
    default: return false;
  }
}

void SetBool(TNum& a, bool b) {
  a.Kind = nkBool;
  a.B = b;
}

bool IntBinary(TExOperation Op, TNum& a, Integer y) {
  const Integer x = a.I;
  switch (Op) {
    case eoPlus: a.I = WrapAdd(x, y); return true;
    case eoMinus: a.I = WrapSub(x, y); return true;
    case eoMul: a.I = WrapMul(x, y); return true;
    case eoDivInt: case eoMod:
      if (y == 0) return false;  // the general rule raises
      a.I = WrapInt(Op == eoDivInt ? Int64(x) / y : Int64(x) % y);
      return true;
    case eoAnd: a.I = x & y; return true;
    case eoOr: a.I = x | y; return true;
    case eoXor: a.I = x ^ y; return true;
    case eoEq: SetBool(a, x == y); return true;
    case eoNotEQ: SetBool(a, x != y); return true;
    case eoAbove: SetBool(a, x > y); return true;
    case eoAboveEq: SetBool(a, x >= y); return true;
    case eoLess: SetBool(a, x < y); return true;
    case eoLessEq: SetBool(a, x <= y); return true;
    default: return false;  // "/" of integers gives a double by the general rule
  }
}

// NaN compares unequal and unordered, as the general comparison has it.
bool DoubleBinary(TExOperation Op, TNum& a, double y) {
  const double x = a.D;
  switch (Op) {
    case eoPlus: a.D = x + y; return true;
    case eoMinus: a.D = x - y; return true;
    case eoMul: a.D = x * y; return true;
    case eoDiv: a.D = x / y; return true;
    case eoEq: SetBool(a, x == y); return true;
    case eoNotEQ: SetBool(a, !(x == y)); return true;
    case eoAbove: SetBool(a, x > y); return true;
    case eoAboveEq: SetBool(a, x >= y); return true;
    case eoLess: SetBool(a, x < y); return true;
    case eoLessEq: SetBool(a, x <= y); return true;
    default: return false;
  }
}

bool BoolBinary(TExOperation Op, TNum& a, bool y) {
  switch (Op) {
    case eoAnd: a.B = a.B && y; return true;
    case eoOr: a.B = a.B || y; return true;
    case eoXor: a.B = a.B != y; return true;
    default: return false;
  }
}

bool Unary(TExOperation Op, TNum& a) {
  switch (a.Kind) {
    case nkInt:
      if (Op == eoNot) a.I = ~a.I;
      else a.I = Integer(0u - uint32_t(a.I));  // the lowest value wraps onto itself
      return true;
    case nkDouble:
      if (Op != eoUnarMinus) return false;
      a.D = -a.D;
      return true;
    case nkBool:
      if (Op != eoNot) return false;
      a.B = !a.B;
      return true;
  }
  return false;
}

}  // namespace

void TScriptExpression::MarkFused() {
  for (size_t i = 0; i + 2 < FItems.size(); ++i) {
    const TExItem &a = FItems[i], &b = FItems[i + 1], &op = FItems[i + 2];
    FItems[i].FusedNext = a.ItemType == xtVar && a.Variable &&
                          (b.ItemType == xtInteger || (b.ItemType == xtVar && b.Variable)) &&
                          op.ItemType == xtOperation && FastOperation(op.Operation) && op.Operation != eoNot &&
                          op.Operation != eoUnarMinus;
  }
}

void TScriptExpression::CompileFast() {
  fFast.clear();
  for (TExItem& it : FItems) it.FusedNext = false;
  fVarTarget = FItems.size() == 1 && FItems[0].ItemType == xtVar && FItems[0].Variable;
  std::vector<TFastItem> steps;
  steps.reserve(FItems.size());
  size_t depth = 0;
  for (const TExItem& it : FItems) {
    TFastItem f{};
    f.Var = it.Variable;
    f.IntValue = it.IntValue;
    f.FloatValue = it.FloatValue;
    f.BoolValue = it.BoolValue;
    switch (it.ItemType) {
      case xtVar:
        if (!it.Variable) return;
        f.Kind = TFastItem::fkVar;
        ++depth;
        break;
      case xtInteger: f.Kind = TFastItem::fkInt; ++depth; break;
      case xtFloat: f.Kind = TFastItem::fkDouble; ++depth; break;
      case xtBoolean: f.Kind = TFastItem::fkBool; ++depth; break;
      case xtOperation: {
        if (!FastOperation(it.Operation)) return;
        const bool unary = it.Operation == eoNot || it.Operation == eoUnarMinus;
        if (depth < (unary ? 1u : 2u)) return;
        f.Kind = unary ? TFastItem::fkUnary : TFastItem::fkBinary;
        f.Op = it.Operation;
        if (!unary) --depth;
        break;
      }
      default: return;
    }
    if (depth > kFastDepth) return;
    steps.push_back(f);
  }
  if (depth != 1) return;
  // Fuse "variable, integer or variable, operation" into one step.
  for (size_t i = 0; i < steps.size(); ++i) {
    TFastItem& f = steps[i];
    if (f.Kind != TFastItem::fkVar || i + 2 >= steps.size() || steps[i + 2].Kind != TFastItem::fkBinary) {
      fFast.push_back(f);
      continue;
    }
    const TFastItem& second = steps[i + 1];
    TFastItem fused = f;
    fused.Op = steps[i + 2].Op;
    if (second.Kind == TFastItem::fkInt) {
      fused.Kind = TFastItem::fkVarInt;
      fused.IntValue = second.IntValue;
    } else if (second.Kind == TFastItem::fkVar) {
      fused.Kind = TFastItem::fkVarVar;
      fused.Var2 = second.Var;
    } else {
      fFast.push_back(f);
      continue;
    }
    fFast.push_back(fused);
    i += 2;
  }
}

namespace {

// A variable's value as a fast number; false for other kinds and for variables
// whose reads go through a get handler.
inline bool ReadVar(const TExVariable* v, TNum& n) {
  if (v->fOnGetVar && *v->fOnGetVar) return false;
  const Variant& x = v->FValue;
  switch (x.VType()) {
    case varInteger: n.Kind = nkInt; n.I = Integer(x.RawInt64()); return true;
    case varDouble: n.Kind = nkDouble; n.D = x.RawDouble(); return true;
    case varBoolean: n.Kind = nkBool; n.B = x.RawBoolean(); return true;
    default: return false;
  }
}

inline bool Binary(TExOperation Op, TNum& a, const TNum& b) {
  if (a.Kind != b.Kind) return false;
  switch (a.Kind) {
    case nkInt: return IntBinary(Op, a, b.I);
    case nkDouble: return DoubleBinary(Op, a, b.D);
    default: return BoolBinary(Op, a, b.B);
  }
}

}  // namespace

bool TScriptExpression::FastCalc(TFastNum& Result) const {
  TNum st[kFastDepth];
  size_t sp = 0;
  for (const TFastItem& f : fFast) {
    switch (f.Kind) {
      case TFastItem::fkVarInt: {
        TNum& a = st[sp];
        // The right operand is an integer: the variable must be one too.
        if (!ReadVar(f.Var, a) || a.Kind != nkInt || !IntBinary(f.Op, a, f.IntValue)) return false;
        ++sp;
        break;
      }
      case TFastItem::fkVarVar: {
        TNum& a = st[sp];
        TNum b;
        // Right to left, as the general operands are read.
        if (!ReadVar(f.Var2, b) || !ReadVar(f.Var, a) || !Binary(f.Op, a, b)) return false;
        ++sp;
        break;
      }
      case TFastItem::fkVar:
        if (!ReadVar(f.Var, st[sp++])) return false;
        break;
      case TFastItem::fkInt: st[sp].Kind = nkInt; st[sp++].I = f.IntValue; break;
      case TFastItem::fkDouble: st[sp].Kind = nkDouble; st[sp++].D = f.FloatValue; break;
      case TFastItem::fkBool: st[sp].Kind = nkBool; st[sp++].B = f.BoolValue; break;
      case TFastItem::fkUnary:
        if (!Unary(f.Op, st[sp - 1])) return false;
        break;
      case TFastItem::fkBinary:
        if (!Binary(f.Op, st[sp - 2], st[sp - 1])) return false;
        --sp;
        break;
    }
  }
  // Field by field: a whole copy would read back the kind and the value as one
  // load over two separate stores, which stalls.
  Result.Kind = st[0].Kind;
  switch (Result.Kind) {
    case nkInt: Result.I = st[0].I; break;
    case nkDouble: Result.D = st[0].D; break;
    case nkBool: Result.B = st[0].B; break;
  }
  return true;
}

namespace {
const Variant kFalse(false), kTrue(true);
}  // namespace

void FastNumToVariant(const TFastNum& N, Variant& V) {
  // Truth values and doubles are set without building a temporary whose parts
  // are written separately and then read back whole.
  switch (N.Kind) {
    case nkInt: V = Variant(N.I); break;
    case nkDouble: V.SetDouble(N.D); break;
    case nkBool: V = N.B ? kTrue : kFalse; break;
  }
}

bool TScriptExpression::ApplyFused(size_t Index) {
  const TExItem& a = FItems[Index];
  const TExItem& b = FItems[Index + 1];
  TNum x, y;
  if (b.ItemType == xtInteger) {
    y.Kind = nkInt;
    y.I = b.IntValue;
  } else if (!ReadVar(b.Variable, y)) {
    return false;
  }
  if (!ReadVar(a.Variable, x) || !Binary(FItems[Index + 2].Operation, x, y)) return false;
  FastNumToVariant(x, NextTemp()->FValue);
  return true;
}

TScriptExpression::TFastOutcome TScriptExpression::TryFast(TFastNum& Result) {
  if (!fCompiled || fIsAssign || fFast.empty()) return foDeclined;
  NoValue = false;
  if (!Enter(Parser())) return foHalted;
  return FastCalc(Result) ? foDone : foDeclined;
}

template <class TStore>
void TScriptExpression::StoreEntered(TStore&& Store) {
  THtScriptParser* p = Parser();
  // The position stays the value's, as after a store through the general path.
  const Integer pos = p->fDebugLastExecutedPos;
  if (!Enter(p)) return;
  try {
    Store(FItems[0].Variable);
  } catch (Exception& e) {
    OnCalcError(e);
    throw;
  }
  p->fDebugLastExecutedPos.store(pos, std::memory_order_relaxed);
}

bool TScriptExpression::StoreFast(const TFastNum& N) {
  if (!IsPlainTarget()) return false;
  const Integer kind = N.Kind == nkInt ? varInteger : N.Kind == nkDouble ? varDouble : varBoolean;
  const Integer declared = FItems[0].Variable->fDataType;
  if (declared != 0 && declared != kind) return false;
  StoreEntered([&](TExVariable* v) {
    v->ReleaseRecord();
    FastNumToVariant(N, v->FValue);
    if (!v->fIsTemp) v->NotifySet();
  });
  return true;
}

bool TScriptExpression::StoreValue(Variant&& V) {
  if (!IsPlainTarget()) return false;
  StoreEntered([&](TExVariable* v) { v->SetValue(std::move(V)); });
  return true;
}

bool TScriptExpression::StoreText(StringView S) {
  if (!IsPlainTarget() || !FItems[0].Variable->TakesText()) return false;
  StoreEntered([&](TExVariable* v) { v->StoreText(S); });
  return true;
}
