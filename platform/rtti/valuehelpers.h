// The methods of plain values: texts, integers and floating-point numbers carry
// their value in a helper object whose reflected methods scripts call by name
// (s.ToUpper, n.ToHexString(4), x.IsNan). Text positions are 0-based here.
#pragma once

#include <functional>

#include "rtl/sysutils.h"
#include "rtl/variant.h"

// "True"/"False" in any letter case, or a number (non-zero is True); otherwise
// EConvertError "'%s' is not a valid boolean value".
bool TextToBoolean(const String& S);
// A variant as an argument of Format: whole numbers of up to 32 bits as int, wider
// ones as Int64, floating-point values, booleans, everything else as text.
TVarRec VariantToVarRec(const Variant& V);

// The value a helper works on, set before a call and read back after one that
// changes it.
class TValueHelper : public TObject {
  VM_CLASS(TValueHelper, TObject)
 public:
  virtual void SetValue(const Variant& V) {}
  virtual Variant GetValue() const { return Variant(); }
  // Called after a method that may have changed the value.
  virtual void ValueChanged() {}
};

class TStringHelper : public TValueHelper {
  VM_CLASS(TStringHelper, TValueHelper)
 public:
  String Value;
  void SetValue(const Variant& V) override {
    // The same shared text as the last call's needs no new copy; holding it keeps
    // its record alive and unchanged (a write to a shared text copies it first).
    if (V.VType() == varUString && FHeld.VType() == varUString && &V.RawText() == &FHeld.RawText()) return;
    Value = V.AsString();
    if (V.VType() == varUString) FHeld = V;
    else FHeld.Clear();
  }
  Variant GetValue() const override { return Variant(Value); }
  // After a method that changed Value, it no longer matches the held text.
  void ValueChanged() override { FHeld.Clear(); }

 private:
  Variant FHeld;
};

class TIntegerHelper : public TValueHelper {
  VM_CLASS(TIntegerHelper, TValueHelper)
 public:
  Int64 Value = 0;
  void SetValue(const Variant& V) override { Value = V.AsInt64(); }
  Variant GetValue() const override { return Variant(Value); }
};

class TDoubleHelper : public TValueHelper {
  VM_CLASS(TDoubleHelper, TValueHelper)
 public:
  double Value = 0;
  void SetValue(const Variant& V) override { Value = V.AsDouble(); }
  Variant GetValue() const override { return Variant(Value); }
};

class TSingleHelper : public TValueHelper {
  VM_CLASS(TSingleHelper, TValueHelper)
 public:
  float Value = 0;
  void SetValue(const Variant& V) override { Value = float(V.AsDouble()); }
  Variant GetValue() const override { return Variant(Value); }
};

class TRttiMethod;
class TValueHelper;

// A helper method called directly on argument values already of its declared
// kinds (texts, 32-bit integers): no argument vector and no reflected values.
// False when an argument has another kind; the caller then takes the general path.
using THelperDirectCall = std::function<bool(TValueHelper* Self, const Variant* const* Args, Variant& Result)>;
// The direct form of a helper method, or nil when its shape has none.
const THelperDirectCall* HelperDirectCall(const TRttiMethod* Method);
