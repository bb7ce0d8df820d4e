/*
 * Computes the outputs of a PDF function object for one number, choosing the method by the
 * object's class and its FunctionType. Evaluate works out the exponential type itself, hands a
 * type 0 stream to Sampled, and calls itself for stitched parts and array elements. Each call
 * passes its depth down, so an object that refers back to itself ends in failure rather than
 * endless recursion. No state is kept between calls, and after a false result the output vector
 * need not hold anything usable.
 */
#include "pdf/pdffunction.h"

#include <algorithm>
#include <cmath>

#include "pdf/pdfobjects.h"

namespace {

// The outermost call has depth 0, so nine nested levels pass and the tenth fails.
constexpr int kMaxDepth = 8;
// A sampled function's table is read up to this many samples of one input.
constexpr Int64 kMaxSamples = 1 << 16;

TPDFDictionary* DictOf(TPDFObject* F) {
  if (!F) return nullptr;
  if (F->IsExactly<TPDFStreamObject>()) return static_cast<TPDFStreamObject*>(F)->Dict;
  return F->IsExactly<TPDFDictionary>() ? static_cast<TPDFDictionary*>(F) : nullptr;
}

TPDFArray* ArrayIn(TPDFDictionary* D, StringView AKey) {
  TPDFObject* o = D ? D->GetObject(AKey) : nullptr;
  return o && o->IsExactly<TPDFArray>() ? static_cast<TPDFArray*>(o) : nullptr;
}

// Numbers of an array; an element that is no number counts as 0.
std::vector<Double> Numbers(TPDFArray* A) {
  std::vector<Double> v;
  if (!A) return v;
  for (Integer i = 0; i < A->Count(); ++i) {
    TPDFObject* e = A->GetItem(i);
    const Double x = e ? e->GetNumber() : 0;
    // Infinities and NaN also become 0, so the clamps and interpolations below work with finite
    // limits.
    v.push_back(std::isfinite(x) ? x : 0);
  }
  return v;
}

// Equal x0 and x1 give y0 instead of a division by zero. An x outside the pair extrapolates, so
// callers clip first where that matters.
Double Interpolate(Double x, Double x0, Double x1, Double y0, Double y1) {
  return x1 == x0 ? y0 : y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// Clips X to the first pair of ADomain (when it has one).
Double ClipTo(Double x, const std::vector<Double>& ADomain, size_t APair = 0) {
  if (ADomain.size() < 2 * APair + 2) return x;
  // A pair may come reversed, and std::clamp needs its lower limit first.
  const Double lo = std::min(ADomain[2 * APair], ADomain[2 * APair + 1]);
  const Double hi = std::max(ADomain[2 * APair], ADomain[2 * APair + 1]);
  return std::clamp(x, lo, hi);
}

void ClipOutputs(TPDFDictionary* D, std::vector<Double>& AOut) {
  const std::vector<Double> range = Numbers(ArrayIn(D, u"Range"));
  for (size_t j = 0; j < AOut.size() && 2 * j + 1 < range.size(); ++j) AOut[j] = ClipTo(AOut[j], range, j);
}

bool Sampled(TPDFStreamObject* S, Double x, std::vector<Double>& AOut) {
  TPDFDictionary* d = S->Dict;
  const std::vector<Double> size = Numbers(ArrayIn(d, u"Size"));
  const std::vector<Double> range = Numbers(ArrayIn(d, u"Range"));
  const Integer bits = d->GetInteger(u"BitsPerSample", 0);
  if (size.size() != 1 || range.size() < 2 || !(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 12 ||
                                                  bits == 16 || bits == 24 || bits == 32))
    return false;
  const Int64 m = Int64(size[0]);
  const size_t n = range.size() / 2;
  if (m < 1 || m > kMaxSamples) return false;
  std::vector<Double> encode = Numbers(ArrayIn(d, u"Encode"));
  if (encode.size() < 2) encode = {0, Double(m - 1)};
  std::vector<Double> decode = Numbers(ArrayIn(d, u"Decode"));
  if (decode.size() < 2 * n) decode = range;
  const TBytes& data = S->GetData();
  // Keeps the sample reads below inside the data: 256 samples of 3 outputs at 8 bits need 6144
  // bits, or 768 bytes.
  if (UInt64(m) * n * UInt64(bits) > UInt64(data.size()) * 8) return false;
  const std::vector<Double> domain = Numbers(ArrayIn(d, u"Domain"));
  x = ClipTo(x, domain);
  Double e = domain.size() >= 2 ? Interpolate(x, domain[0], domain[1], encode[0], encode[1]) : x;
  e = std::clamp(e, 0.0, Double(m - 1));
  // With 5 samples, Domain 0 1 and no Encode, x = 0.3 gives e = 1.2: sample 1 counts 0.8 and
  // sample 2 counts 0.2. At the last sample i1 stays on i0.
  const Int64 i0 = Int64(std::floor(e)), i1 = std::min(i0 + 1, m - 1);
  const Double f = e - Double(i0);
  const Double top = std::ldexp(1.0, bits) - 1;
  auto sample = [&](Int64 i, size_t j) {
    // The outputs of one sample lie side by side, high bit first, with no padding. With one output
    // of 12 bits, sample 1 starts at bit 12, in the middle of byte 1.
    const UInt64 bit = (UInt64(i) * n + j) * UInt64(bits);
    UInt64 v = 0;
    for (Integer k = 0; k < bits; ++k) {
      const UInt64 b = bit + UInt64(k);
      v = v << 1 | ((data[size_t(b / 8)] >> (7 - b % 8)) & 1);
    }
    return Double(v);
  };
  AOut.assign(n, 0);
  for (size_t j = 0; j < n; ++j) {
    const Double s = sample(i0, j) * (1 - f) + (f > 0 ? sample(i1, j) * f : 0);
    AOut[j] = Interpolate(s, 0, top, decode[2 * j], decode[2 * j + 1]);
  }
  ClipOutputs(d, AOut);
  return true;
}

bool Evaluate(TPDFObject* F, Double x, std::vector<Double>& AOut, int ADepth) {
  if (!F || ADepth > kMaxDepth || !std::isfinite(x)) return false;
  if (F->IsExactly<TPDFArray>()) {
    // One function per output.
    auto* a = static_cast<TPDFArray*>(F);
    std::vector<Double> all, one;
    for (Integer i = 0; i < a->Count(); ++i) {
      if (!Evaluate(a->GetItem(i), x, one, ADepth + 1) || one.empty()) return false;
      all.push_back(one[0]);
    }
    AOut = all;
    return !AOut.empty();
  }
  TPDFDictionary* d = DictOf(F);
  if (!d) return false;
  const String type = d->GetString(u"FunctionType");
  if (type == u"0") return F->IsExactly<TPDFStreamObject>() && Sampled(static_cast<TPDFStreamObject*>(F), x, AOut);
  const std::vector<Double> domain = Numbers(ArrayIn(d, u"Domain"));
  x = ClipTo(x, domain);
  if (type == u"2") {
    std::vector<Double> c0 = Numbers(ArrayIn(d, u"C0")), c1 = Numbers(ArrayIn(d, u"C1"));
    if (c0.empty()) c0 = {0};
    if (c1.empty()) c1 = {1};
    if (c0.size() != c1.size()) return false;
    const Double xn = std::pow(x, d->GetFloat(u"N", 1));
    // A negative x with a fractional exponent, or 0 with a negative one, has no finite power.
    if (!std::isfinite(xn)) return false;
    AOut.resize(c0.size());
    for (size_t j = 0; j < c0.size(); ++j) AOut[j] = c0[j] + xn * (c1[j] - c0[j]);
    ClipOutputs(d, AOut);
    return true;
  }
  if (type == u"3") {
    TPDFArray* fs = ArrayIn(d, u"Functions");
    const std::vector<Double> bounds = Numbers(ArrayIn(d, u"Bounds"));
    const std::vector<Double> encode = Numbers(ArrayIn(d, u"Encode"));
    const Integer k = fs ? fs->Count() : 0;
    if (k < 1 || domain.size() < 2 || bounds.size() != size_t(k - 1) || encode.size() < size_t(2 * k)) return false;
    // An x equal to a bound belongs to the function after it. With Domain 0 1, Bounds 0.5 and
    // Encode 0 1 0 1, x = 0.75 picks function 1 and reaches it as 0.5.
    Integer i = 0;
    while (i < k - 1 && x >= bounds[size_t(i)]) ++i;
    const Double lo = i == 0 ? domain[0] : bounds[size_t(i - 1)];
    const Double hi = i == k - 1 ? domain[1] : bounds[size_t(i)];
    const Double y = Interpolate(x, lo, hi, encode[size_t(2 * i)], encode[size_t(2 * i + 1)]);
    if (!Evaluate(fs->GetItem(i), y, AOut, ADepth + 1)) return false;
    ClipOutputs(d, AOut);
    return true;
  }
  return false;
}

// Goes by class: a stream counts as sampled, and arrays are searched element by element. A
// Functions array takes a level of its own, so stitched parts lie two levels down here but one in
// Evaluate.
bool IsSampled(TPDFObject* F, int ADepth) {
  if (!F || ADepth > kMaxDepth) return false;
  if (F->IsExactly<TPDFStreamObject>()) return true;
  if (F->IsExactly<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(F);
    for (Integer i = 0; i < a->Count(); ++i)
      if (IsSampled(a->GetItem(i), ADepth + 1)) return true;
    return false;
  }
  TPDFDictionary* d = DictOf(F);
  TPDFObject* fs = d ? d->GetObject(u"Functions") : nullptr;
  return fs && fs->IsExactly<TPDFArray>() && IsSampled(fs, ADepth + 1);
}

}  // namespace

bool EvaluatePDFFunction(TPDFObject* AFunction, Double X, std::vector<Double>& AOut) {
  return Evaluate(AFunction, X, AOut, 0);
}

bool PDFFunctionIsSampled(TPDFObject* AFunction) { return IsSampled(AFunction, 0); }
