/*
 * Converts colour components, packed one byte each with the first in the lowest byte, to ARGB, and
 * builds the object that does so from a PDF colour-space value. ResolveColorSpace picks the class
 * and its constructor reads the parameters; an Indexed space calls back into ResolveColorSpace for
 * its base. Operands enter through ColorFromArray or ColorFromValues, which pack them and hand
 * them to the virtual ConvertColor. Separation spaces remember each tint they manage to compute,
 * and Indexed spaces compute their whole palette up front, so later conversions are table reads.
 * Parameters of the wrong type mostly fall back to defaults, but some raise EInvalidCast.
 */
#include "pdf/pdfcolorspace.h"

#include <cmath>

#include "fonts/psinterpreter.h"
#include "pdf/pdfobjects.h"

VM_IMPLEMENT_CLASS(TPDFColorSpace)
VM_IMPLEMENT_CLASS(TPDFDeviceGrayColorSpace)
VM_IMPLEMENT_CLASS(TPDFDeviceNGrayColorSpace)
VM_IMPLEMENT_CLASS(TPDFDeviceRGBColorSpace)
VM_IMPLEMENT_CLASS(TPDFPatternColorSpace)
VM_IMPLEMENT_CLASS(TPDFDeviceCMYKColorSpace)
VM_IMPLEMENT_CLASS(TPDFCalRGBColorSpace)
VM_IMPLEMENT_CLASS(TPDFCalGrayColorSpace)
VM_IMPLEMENT_CLASS(TPDFSeparationColorSpace)
VM_IMPLEMENT_CLASS(TPDFIndexedColorSpace)
VM_IMPLEMENT_CLASS(TPDFICCColorSpace)

TPDFColorSpace* TPDFColorSpaceClass::Create(TPDFObject*, TPDFDocument*) const { throw EAbstractError(); }

namespace {

// The reference goes first because what it resolves to may itself be an indirect object, whose
// value is then taken. Each step is done once, not in a loop, and nil passes through.
TPDFObject* Resolved(TPDFObject* o) {
  if (o && o->IsExactly<TPDFObjectRef>()) o = static_cast<TPDFObjectRef*>(o)->Resolve();
  if (o && o->IsExactly<TPDFIndirectObject>()) o = static_cast<TPDFIndirectObject*>(o)->Value;
  return o;
}

// 0..1; NaN gives 0.
Double Limit01(Double v) { return v > 1 ? 1 : v > 0 ? v : 0; }

// A fraction of 1 as a byte, rounded halves to even.
Cardinal FractionToByte(Double v) { return Cardinal(std::nearbyint(Limit01(v) * 255)); }

// A number element; anything else is not a number.
Double NumberOf(TPDFObject* o) {
  o = Resolved(o);
  if (!o || !o->IsExactly<TPDFNumberObject>()) throw EInvalidCast(u"Invalid class typecast");
  return o->GetNumber();
}

// Nil for anything but an array, so callers can test and fetch in one step.
TPDFArray* ArrayOf(TPDFObject* o) {
  o = Resolved(o);
  return o && o->IsExactly<TPDFArray>() ? static_cast<TPDFArray*>(o) : nullptr;
}

// Outputs of a tint transform (0..1 each) through the device space of their
// count: one gray, three red, green and blue, four the CMYK formula.
bool OutputsToColor(const Double* v, size_t n, Cardinal& AColor) {
  // For a count other than 1, 3 or 4 AColor is left untouched and the result is false. Multiplying
  // by 0x010101 copies one byte into all three channels: an output of 0.5 is 127.5, rounds to the
  // even 128 and gives 0xFF808080.
  switch (n) {
    case 1: AColor = 0xFF000000u + FractionToByte(v[0]) * 0x010101u; return true;
    case 3:
      AColor = 0xFF000000u | FractionToByte(v[0]) << 16 | FractionToByte(v[1]) << 8 | FractionToByte(v[2]);
      return true;
    case 4:
      AColor = CMYKToARGB(FractionToByte(v[0]) | FractionToByte(v[1]) << 8 | FractionToByte(v[2]) << 16 |
                          FractionToByte(v[3]) << 24);
      return true;
    default: return false;
  }
}

// Indexed spaces over Indexed spaces through references can loop.
thread_local Integer IndexedDepth = 0;
// The outermost space resolves its base at depth 0, so four nested levels resolve theirs and a
// fifth takes DeviceRGB instead, which ends a loop.
constexpr Integer kMaxIndexedDepth = 4;

}  // namespace

// ---- TPDFColorSpace ----------------------------------------------------------------

TPDFColorSpace::~TPDFColorSpace() { delete Alternate; }

// Gives 0 for a nil array, for too few items and for a space whose component count is not 1, 3 or
// 4; that check also keeps the writes inside v. Nil items count as 0, and items beyond the count
// are ignored.
Cardinal TPDFColorSpace::ColorFromArray(TPDFArray* A) {
  const Integer n = InComponentCount();
  if (!A || (n != 1 && n != 3 && n != 4) || A->Count() < n) return 0;
  Double v[4];
  for (Integer i = 0; i < n; ++i) {
    TPDFObject* e = A->GetItem(i);
    v[i] = e ? e->GetNumber() : 0;
  }
  return ColorFromValues(v, size_t(n));
}

// For a three-component space the values 1, 0.5 and 0 become the bytes 255, 128 and 0, packed as
// 0x000080FF, before the space's own ConvertColor sees them.
Cardinal TPDFColorSpace::ColorFromValues(const Double* AValues, size_t ACount) {
  const Integer n = InComponentCount();
  if ((n != 1 && n != 3 && n != 4) || ACount < size_t(n)) return 0;
  Cardinal packed = 0;
  // Each component limited to 0..1, so that none carries into its neighbour.
  for (Integer i = 0; i < n; ++i) packed |= FractionToByte(AValues[i]) << (8 * i);
  return ConvertColor(packed);
}

// The count is read on the first call only, and the object is then kept until the destructor frees
// it. A count other than 1 or 4, such as an ICC space with N 2, gets DeviceRGB.
TPDFColorSpace* TPDFColorSpace::GetAlternate() {
  if (!Alternate) {
    const Integer n = InComponentCount();
    if (n == 1)
      Alternate = new TPDFDeviceGrayColorSpace(nullptr, Document);
    else if (n == 4)
      Alternate = new TPDFDeviceCMYKColorSpace(nullptr, Document);
    else
      Alternate = new TPDFDeviceRGBColorSpace(nullptr, Document);
  }
  return Alternate;
}

// ---- CalRGB and CalGray ------------------------------------------------------------

TPDFCalRGBColorSpace::TPDFCalRGBColorSpace(TPDFObject* ASource, TPDFDocument* ADocument)
    : TPDFColorSpace(ASource, ADocument) {
  ASource = Resolved(ASource);
  if (!ASource || !ASource->IsExactly<TPDFDictionary>()) return;
  auto* d = static_cast<TPDFDictionary*>(ASource);
  // A missing key or a value that is not an array leaves the default in place; an element that is
  // not a number raises EInvalidCast through NumberOf.
  auto three = [d](StringView key, std::array<Double, 3>& into) {
    if (TPDFArray* a = ArrayOf(d->GetObject(key)))
      for (Integer i = 0; i < 3; ++i) into[size_t(i)] = NumberOf(a->GetItem(i));
  };
  three(u"WhitePoint", WhitePoint);
  three(u"BlackPoint", BlackPoint);
  // An array sets all three exponents. A single number, the CalGray form, sets only the first,
  // which is the only one the CalGray conversion reads.
  if (TPDFObject* g = d->GetObject(u"Gamma")) {
    if (TPDFArray* a = ArrayOf(g))
      for (Integer i = 0; i < 3; ++i) Gamma[size_t(i)] = NumberOf(a->GetItem(i));
    else
      Gamma[0] = NumberOf(g);
  }
  if (TPDFArray* a = ArrayOf(d->GetObject(u"Matrix")))
    for (Integer i = 0; i < 9; ++i) Matrix[size_t(i)] = NumberOf(a->GetItem(i));
}

// Works in three steps: the components are raised to their Gamma, taken to XYZ, then taken to RGB
// and encoded with the sRGB curve.
Cardinal TPDFCalRGBColorSpace::ConvertColor(Cardinal c) {
  const Double a = std::pow((c & 0xFF) / 255.0, Gamma[0]);
  const Double b = std::pow((c >> 8 & 0xFF) / 255.0, Gamma[1]);
  const Double cc = std::pow((c >> 16 & 0xFF) / 255.0, Gamma[2]);
  static constexpr std::array<Double, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Double X, Y, Z;
  // An identity Matrix, which is also the default, takes the components as sRGB: they are made
  // linear, taken to XYZ with the sRGB primaries and scaled so that the black point lands on 0 and
  // the white point on 1.
  if (Matrix == identity) {
    auto lin = [](Double v) { return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92; };
    const Double la = lin(a), lb = lin(b), lc = lin(cc);
    // Checked before the divisions, which in floating point would quietly give infinity or NaN.
    // Both points default to zeros, so a dictionary that sets neither raises here.
    for (size_t i = 0; i < 3; ++i)
      if (WhitePoint[i] == BlackPoint[i]) throw EZeroDivide(u"Floating point division by zero");
    X = Limit01((0.4124 * la + 0.3576 * lb + 0.1805 * lc - BlackPoint[0]) / (WhitePoint[0] - BlackPoint[0]));
    Y = Limit01((0.2126 * la + 0.7152 * lb + 0.0722 * lc - BlackPoint[1]) / (WhitePoint[1] - BlackPoint[1]));
    Z = Limit01((0.0193 * la + 0.1192 * lb + 0.9505 * lc - BlackPoint[2]) / (WhitePoint[2] - BlackPoint[2]));
  } else {
    // Matrix is read by columns: its first three numbers are the X, Y and Z of the first
    // component.
    X = Matrix[0] * a + Matrix[3] * b + Matrix[6] * cc;
    Y = Matrix[1] * a + Matrix[4] * b + Matrix[7] * cc;
    Z = Matrix[2] * a + Matrix[5] * b + Matrix[8] * cc;
  }
  Double r, g, bl;
  // The white point's Z picks the XYZ to RGB matrix. D65, with Z about 1.089, takes the first;
  // D50, with Z about 0.825, takes the second.
  if (WhitePoint[2] >= 1) {
    r = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
    g = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
    bl = 0.0557 * X - 0.204 * Y + 1.057 * Z;
  } else {
    r = 3.1339 * X - 1.617 * Y - 0.4906 * Z;
    g = -0.9785 * X + 1.916 * Y + 0.0333 * Z;
    bl = 0.072 * X - 0.229 * Y + 1.4057 * Z;
  }
  // Limiting first turns NaN and out-of-range values into something that can be cast to an
  // integer. A linear 0.5 encodes to about 0.735, which becomes 188.
  auto enc = [](Double v) {
    v = Limit01(v);
    v = v > 0.0031308 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v;
    return Cardinal(Limit01(v) * 255 + 0.5);
  };
  return 0xFF000000u | enc(r) << 16 | enc(g) << 8 | enc(bl);
}

// Only the Y of the two points and the first Gamma matter. The tint is placed between black and
// white Y, turned into CIE lightness (0 to 100) and scaled by 2.5 to a gray level. With white Y 1,
// black Y 0 and Gamma 1, input 255 gives lightness 100 and level 250.
Cardinal TPDFCalGrayColorSpace::ConvertColor(Cardinal c) {
  const Double yw = WhitePoint[1], yb = BlackPoint[1];
  if (yw == yb) throw EZeroDivide(u"Floating point division by zero");
  const Double y = yb + (yw - yb) * std::pow((c & 0xFF) / 255.0, Gamma[0]);
  // The real cube root: a negative Y gives a negative lightness, limited to 0
  // below, where a power would give NaN.
  const Double l = std::nearbyint((116 * std::cbrt(y) - 16) * 2.5);
  Cardinal v = 0;
  // The remainder keeps the level within one byte, so the multiplication below cannot carry into
  // the neighbouring channels or alpha. Negative, infinite and NaN levels stay 0.
  if (l > 0 && std::isfinite(l)) v = Cardinal(std::fmod(l, 256.0));
  return 0xFF000000u + v * 0x010101u;
}

// ---- Separation --------------------------------------------------------------------

TPDFSeparationColorSpace::TPDFSeparationColorSpace(TPDFObject* ASource, TPDFDocument* ADocument)
    : TPDFColorSpace(ASource, ADocument) {
  // Only item 3, the tint transform, is used; the alternate space in item 2 is not consulted, as
  // the number of outputs decides the colour model. Without an array TintTransform stays nil and
  // ConvertColor returns its input.
  TPDFArray* a = ArrayOf(ASource);
  if (!a) return;
  TintTransform = a->GetItem(3);
  if (TintTransform && TintTransform->IsExactly<TPDFStreamObject>()) {
    auto* s = static_cast<TPDFStreamObject*>(TintTransform);
    if (s->Dict && s->Dict->GetString(u"FunctionType") == u"4") {
      // Kept as a member because every later processor is built from it again.
      FProgram = s->GetData();
      Calculator = new TPSProcessor(FProgram);
    }
  }
}

TPDFSeparationColorSpace::~TPDFSeparationColorSpace() { delete Calculator; }

// The tint is marked known only after Evaluate succeeds, so a failure or an exception is tried
// again next time. A TintTransform changed later does not affect tints already stored.
Cardinal TPDFSeparationColorSpace::ConvertColor(Cardinal c) {
  const Byte t = Byte(c);
  if (FKnown[t]) return FColors[t];
  Cardinal color;
  if (!Evaluate(t, color)) return c;
  FColors[t] = color;
  FKnown[t] = true;
  return color;
}

// The transform's object type picks the method: a stream is a calculator program or a sample
// table, a dictionary is an exponential function. False means AColor must not be used.
bool TPDFSeparationColorSpace::Evaluate(Byte ATint, Cardinal& AColor) {
  const Double x = ATint / 255.0;
  TPDFObject* f = TintTransform;
  if (f && f->IsExactly<TPDFStreamObject>()) {
    auto* s = static_cast<TPDFStreamObject*>(f);
    if (Calculator) {
      // Whatever the run leaves (its items, a stack left over) goes with the
      // processor; the next evaluation starts on a fresh one.
      struct TRenew {
        TPDFSeparationColorSpace& S;
        ~TRenew() {
          delete S.Calculator;
          S.Calculator = nullptr;
          S.Calculator = new TPSProcessor(S.FProgram);
        }
      } renew{*this};
      // This processor is deleted when renew goes out of scope, also when the run raises, so only
      // plain numbers are copied out of it.
      TPSProcessor& p = *Calculator;
      // A calculator function takes its input from the stack, so the tint has to be there before
      // the program runs.
      p.PushNumber(x);
      p.Run();
      p.ExecuteTop();
      // At least one element, so that out.back() below exists.
      std::vector<Double> out(size_t(std::max(p.Stack.Count(), 1)));
      // Popping yields the last output first, so the vector is filled from its end.
      for (size_t i = out.size(); i-- > 0;) out[i] = p.Stack.Pop()->Number;
      if (OutputsToColor(out.data(), out.size(), AColor)) return true;
      // Other counts: the last output as a gray level.
      return OutputsToColor(&out.back(), 1, AColor);
    }
    if (!s->Dict || s->Dict->GetString(u"FunctionType") != u"0") return false;
    Int64 size = 0;
    TPDFObject* so = s->Dict->GetObject(u"Size");
    // Size may be an array, of which the first element counts, or a plain number.
    if (TPDFArray* sa = ArrayOf(so); sa && sa->Count() > 0) so = sa->GetItem(0);
    if (so && so->IsExactly<TPDFNumberObject>()) size = PDFRoundToInteger(so->GetNumber());
    // Without a usable Size there is nothing to divide the samples by.
    if (size <= 0) return false;
    const TBytes& d = s->GetData();
    // The output count is inferred from the data, at one byte per output: 768 bytes with Size 256
    // make 3. The nearest sample is taken without interpolation, so tint 128 reads sample 128, at
    // byte 384.
    const Int64 e = Int64(d.size()) / size;
    if (e != 1 && e != 3 && e != 4) return false;
    const Int64 p = e * Int64(std::nearbyint(Double(size - 1) * ATint / 255.0));
    if (p < 0 || p + e > Int64(d.size())) return false;
    const Byte* q = d.data() + p;
    if (e == 1)
      AColor = 0xFF000000u + q[0] * 0x010101u;
    else if (e == 3)
      AColor = 0xFF000000u | Cardinal(q[0]) << 16 | Cardinal(q[1]) << 8 | q[2];
    else
      AColor = CMYKToARGB(q[0] | Cardinal(q[1]) << 8 | Cardinal(q[2]) << 16 | Cardinal(q[3]) << 24);
    return true;
  }
  if (f && f->IsExactly<TPDFDictionary>()) {
    // Exponential: C0 + x^N (C1 - C0), with the defaults C0 [0], C1 [1], N 1.
    auto* d = static_cast<TPDFDictionary*>(f);
    TPDFArray* c0 = ArrayOf(d->GetObject(u"C0"));
    TPDFArray* c1 = ArrayOf(d->GetObject(u"C1"));
    // C1 sets the number of outputs, else C0, else it is one. Entries the other array lacks take 0
    // for C0 and 1 for C1. With only C1 [1 0 0] and N 1, tint 51 gives 0.2, 0, 0 and so
    // 0xFF330000.
    const Integer n = c1 ? c1->Count() : c0 ? c0->Count() : 1;
    if (n != 1 && n != 3 && n != 4) return false;
    const Double xn = std::pow(x, d->GetFloat(u"N", 1));
    Double out[4];
    for (Integer i = 0; i < n; ++i) {
      TPDFObject* a = c0 && i < c0->Count() ? c0->GetItem(i) : nullptr;
      TPDFObject* b = c1 && i < c1->Count() ? c1->GetItem(i) : nullptr;
      const Double lo = a ? a->GetNumber() : 0, hi = b ? b->GetNumber() : 1;
      out[i] = lo + xn * (hi - lo);
    }
    return OutputsToColor(out, size_t(n), AColor);
  }
  return false;
}

// ---- Indexed -----------------------------------------------------------------------

TPDFIndexedColorSpace::TPDFIndexedColorSpace(TPDFObject* ASource, TPDFDocument* ADocument)
    : TPDFColorSpace(ASource, ADocument) {
  TPDFArray* a = ArrayOf(ASource);
  if (!a) throw EInvalidCast(u"Invalid class typecast");
  TPDFObject* b = a->GetItem(1);
  BaseName = b ? b->AsString() : String();
  // Held here until the palette is done, because the destructor does not run for an object whose
  // constructor raises.
  std::unique_ptr<TPDFColorSpace> base;
  if (IndexedDepth >= kMaxIndexedDepth) {
    base.reset(new TPDFDeviceRGBColorSpace(nullptr, ADocument));
  } else {
    ++IndexedDepth;
    // Leaves the level on an exception too; otherwise the count would stay raised for this thread
    // and later spaces would reach the limit early.
    struct TLeave {
      ~TLeave() { --IndexedDepth; }
    } leave;
    base.reset(ResolveColorSpace(ADocument, b, BaseName));
  }
  TBytes lookup;
  if (TPDFObject* l = a->GetItem(3)) {
    if (l->IsExactly<TPDFStreamObject>())
      lookup = static_cast<TPDFStreamObject*>(l)->GetData();
    else if (l->IsExactly<TPDFStringObject>() || l->IsExactly<TPDFHexString>())
      lookup = l->AsBytes();
  }
  // The base's component count is the number of bytes per entry. It can be zero or negative when
  // it comes from an ICC stream's N, hence the test before the division.
  const Integer n = base->InComponentCount();
  // Only bytes index the palette: more than 256 entries are never read.
  const size_t count = n > 0 ? std::min<size_t>(lookup.size() / size_t(n), 256) : 0;
  Palette.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const Byte* p = lookup.data() + i * size_t(n);
    // Three bytes are stored directly as red, green and blue without asking the base; one or four
    // go through its ConvertColor. For other counts the entries stay 0.
    if (n == 3)
      Palette[i] = 0xFF000000u | Cardinal(p[0]) << 16 | Cardinal(p[1]) << 8 | p[2];
    else if (n == 1)
      Palette[i] = base->ConvertColor(0xFF000000u + p[0] * 0x010101u);
    else if (n == 4)
      Palette[i] = base->ConvertColor(p[0] | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16 | Cardinal(p[3]) << 24);
  }
  // Filling up to 256 entries lets ConvertColor and Convert8to32 index with any byte unchecked.
  // Indices beyond the table show its first colour, or 0 when the table is empty.
  const Cardinal first = Palette.empty() ? 0 : Palette[0];
  Palette.resize(256, first);
  Base = base.release();
}

TPDFIndexedColorSpace::~TPDFIndexedColorSpace() { delete Base; }

Integer TPDFIndexedColorSpace::OutComponentCount() { return Base->OutComponentCount(); }

// Source rows are SourceStride bytes apart with one index byte per pixel, while the output is
// written without gaps, so DestData needs SourceWidth times SourceHeight entries.
bool TPDFIndexedColorSpace::Convert8to32(const Byte* SourceData, Cardinal* DestData, Integer SourceWidth,
                                         Integer SourceHeight, Integer SourceStride) {
  const Cardinal* pal = Palette.data();
  for (Integer y = 0; y < SourceHeight; ++y) {
    const Byte* s = SourceData + size_t(y) * size_t(SourceStride);
    for (Integer x = 0; x < SourceWidth; ++x) *DestData++ = pal[s[x]];
  }
  return true;
}

// ---- ICCBased ----------------------------------------------------------------------

TPDFICCColorSpace::TPDFICCColorSpace(TPDFObject* ASource, TPDFDocument* ADocument)
    : TPDFColorSpace(ASource, ADocument) {
  ASource = Resolved(ASource);
  if (!ASource) return;
  if (!ASource->IsExactly<TPDFStreamObject>()) throw EInvalidCast(u"Invalid class typecast");
  auto* s = static_cast<TPDFStreamObject*>(ASource);
  // Without a dictionary or an N the three default components remain. The value is not limited to
  // 1, 3 or 4 here; ColorFromValues returns 0 for other counts.
  if (TPDFObject* n = s->Dict ? s->Dict->GetObject(u"N") : nullptr) Components = PDFRoundToInteger(NumberOf(n));
}

// The profile's data is not applied. Three components only swap the first and third bytes,
// 0xFF0000FF becoming 0xFFFF0000; other counts use the device space from GetAlternate.
Cardinal TPDFICCColorSpace::ConvertColor(Cardinal c) {
  if (Components == 3) return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
  return GetAlternate()->ConvertColor(c);
}

// ---- Factory -----------------------------------------------------------------------

TPDFColorSpace* ResolveColorSpace(TPDFDocument* ADocument, TPDFObject* ASource, const String& AName) {
  // Resolved first, so a reference that leads to nothing also counts as nil and is decided by
  // AName below.
  ASource = Resolved(ASource);
  if (TPDFArray* a = ArrayOf(ASource)) {
    TPDFObject* head = a->GetItem(0);
    const String family = head ? head->AsString() : String();
    // A lone family name without a stream is accepted here and gives the three-component default.
    if (family == u"ICCBased") return new TPDFICCColorSpace(a->Count() > 1 ? a->GetItem(1) : nullptr, ADocument);
    if (family == u"Separation") return new TPDFSeparationColorSpace(a, ADocument);
    if (family == u"Indexed") return new TPDFIndexedColorSpace(a, ADocument);
    if (family == u"Pattern") return new TPDFPatternColorSpace(a, ADocument);
    if (family == u"CalRGB") return new TPDFCalRGBColorSpace(a->GetItem(1), ADocument);
    if (family == u"CalGray") return new TPDFCalGrayColorSpace(a->GetItem(1), ADocument);
    // The number of colorant names picks a device space and the tint transform is not read. Other
    // counts leave the switch and end at the DeviceRGB fallback.
    if (family == u"DeviceN") {
      if (TPDFArray* names = ArrayOf(a->GetItem(1))) {
        switch (names->Count()) {
          case 1: return new TPDFDeviceNGrayColorSpace(a, ADocument);
          case 3: return new TPDFDeviceRGBColorSpace(a, ADocument);
          case 4: return new TPDFDeviceCMYKColorSpace(a, ADocument);
        }
      }
    }
  } else if (ASource && ASource->IsExactly<TPDFNameObject>()) {
    const String name = ASource->AsString();
    if (name == u"ICCBased") return new TPDFICCColorSpace(nullptr, ADocument);
    if (name == u"DeviceRGB") return new TPDFDeviceRGBColorSpace(ASource, ADocument);
    if (name == u"DeviceGray") return new TPDFDeviceGrayColorSpace(ASource, ADocument);
    if (name == u"DeviceCMYK") return new TPDFDeviceCMYKColorSpace(ASource, ADocument);
  } else if (!ASource) {
    // AName is consulted only when there is no value at all; the new space then gets a nil source.
    if (AName == u"DeviceRGB") return new TPDFDeviceRGBColorSpace(nullptr, ADocument);
    if (AName == u"DeviceGray") return new TPDFDeviceGrayColorSpace(nullptr, ADocument);
    if (AName == u"DeviceCMYK") return new TPDFDeviceCMYKColorSpace(nullptr, ADocument);
    if (AName == u"Pattern") return new TPDFPatternColorSpace(nullptr, ADocument);
  }
  // The common fallback, which keeps the result from ever being nil.
  return new TPDFDeviceRGBColorSpace(ASource, ADocument);
}
