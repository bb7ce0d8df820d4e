// The persistent-class registry and the object-text reader.
#include "vcl/persistent.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "rtti/rtti.h"
#include "rtti/rttitypes.h"
#include "vcl/controls.h"
#include "vcl/extctrls.h"
#include "vcl/stdctrls.h"

VM_IMPLEMENT_CLASS(EClassNotFound)

// The alignment of controls, named for the property system.
inline const TEnumNames& EnumNamesOf(TAlign*) {
  static const TEnumNames names("TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom");
  return names;
}

namespace {

// Plain functions stand between the property system and TComponent, so Tag is exchanged as an
// Integer and Name as a String of its own.
Integer ComponentTagOf(TComponent* C) { return Integer(C->Tag()); }
void SetComponentTagOf(TComponent* C, const Integer& V) { C->SetTag(V); }
String ComponentNameOf(TComponent* C) { return C->Name(); }
void SetComponentNameOf(TComponent* C, const String& V) { C->SetName(V); }
TComponent* FindComponentOf(TComponent* C, const String& AName) { return C->FindComponent(AName); }

}  // namespace

// What scripts and object texts reach of every component. Adding and removing
// owned components is left out: a script could make an owner own itself or its
// own owner, which no destruction order survives.
VM_RTTI(TComponent, u"System.Classes") {
  R.Property(u"Name", &ComponentNameOf, &SetComponentNameOf);
  R.Property(u"Tag", &ComponentTagOf, &SetComponentTagOf);
  // Being mvPublic keeps these out of object text, since SetProperty skips whatever is not
  // mvPublished.
  R.Property(u"Owner", &TComponent::Owner, nullptr, mvPublic);
  R.Property(u"ComponentCount", &TComponent::ComponentCount, nullptr, mvPublic);
  R.Property(u"ComponentIndex", &TComponent::ComponentIndex, nullptr, mvPublic);
  R.IndexedProperty(u"Components", &TComponent::Components, nullptr, {u"Index"});
  R.InstanceMethod(u"FindComponent", &FindComponentOf, {u"AName"});
  R.Method(u"DestroyComponents", &TComponent::DestroyComponents);
}

VM_RTTI(TControl, u"Controls") {
  // A line such as "Left = 10" in an object text reaches the control through these names; the
  // declared type of each property decides which values SetProperty accepts for it.
  R.Property(u"Left", &TControl::Left, &TControl::SetLeft);
  R.Property(u"Top", &TControl::Top, &TControl::SetTop);
  R.Property(u"Width", &TControl::Width, &TControl::SetWidth);
  R.Property(u"Height", &TControl::Height, &TControl::SetHeight);
  R.Property(u"Visible", &TControl::Visible, &TControl::SetVisible);
  R.Property(u"Enabled", &TControl::Enabled, &TControl::SetEnabled);
  R.Property(u"Align", &TControl::Align, &TControl::SetAlign);
  R.Property(u"Hint", &TControl::Hint, &TControl::SetHint);
  R.Property(u"Caption", &TControl::Caption, &TControl::SetCaption);
  R.Property(u"Text", &TControl::Text, &TControl::SetText);
}

namespace {

// The map is built on first use, so a class can be registered from another file's static
// initialiser whatever the order. It holds plain pointers, and the class records must outlive it.
std::map<String, const TClass*>& ClassRegistry() {
  static std::map<String, const TClass*> registry;
  return registry;
}

}  // namespace

void RegisterClass(const TClass* AClass) {
  // Upper-case keys make the lookup ignore case, so "tpanel" finds TPanel. A later class of the
  // same name replaces the earlier one.
  if (AClass) ClassRegistry()[UpperCase(AClass->ClassName())] = AClass;
}

const TClass* GetClass(StringView ClassName) {
  const auto& r = ClassRegistry();
  const auto it = r.find(UpperCase(String(ClassName)));
  return it == r.end() ? nullptr : it->second;
}

// ReadObject creates nothing that is not in the registry, so this has to run before texts naming
// these classes are read. Running it again just stores the same entries.
void RegisterControlClasses() {
  for (const TClass* c : {static_cast<const TClass*>(&TWinControl::ClassInfo()), static_cast<const TClass*>(&TCustomControl::ClassInfo()),
                          static_cast<const TClass*>(&TPanel::ClassInfo()), static_cast<const TClass*>(&TEdit::ClassInfo()),
                          static_cast<const TClass*>(&TScrollBar::ClassInfo()), static_cast<const TClass*>(&TSplitter::ClassInfo()),
                          static_cast<const TClass*>(&TImage::ClassInfo())})
    RegisterClass(c);
}

// ---- Object text ----------------------------------------------------------------------------

namespace {

// ReadObject, ReadValue and SkipCollection call each other or themselves, so this bound keeps a
// deeply nested text from using up the stack. The outermost object has depth 0.
constexpr Integer kMaxObjectDepth = 64;

enum TObjTokenKind : uint8_t { otEnd, otIdent, otInteger, otFloat, otString, otSymbol };

// Kind tells which of the other fields counts; the rest keep their defaults.
struct TObjToken {
  TObjTokenKind Kind = otEnd;
  String Text;  // identifier, string value or the symbol
  Int64 Int = 0;
  double Float = 0;
};

// What a property assignment gave.
struct TObjValue {
  // vSkipped marks a value that was read past but has no use, such as a list, a collection or
  // binary data; SetProperty ignores it.
  enum : uint8_t { vInteger, vFloat, vString, vIdent, vSet, vSkipped } Kind = vSkipped;
  Int64 Int = 0;
  double Float = 0;
  String Text;
  std::vector<String> Members;
};

// A recursive-descent reader with one token of lookahead. FTok is the current token, not yet
// consumed, and FPos stands just behind it. Each reading method expects its first token in FTok
// and leaves the token after its construct there. FText is only a view, so the text must outlive
// the reader.
class TObjectTextReader {
 public:
  explicit TObjectTextReader(StringView AText) : FText(AText) { Next(); }

  TComponent* ReadObject(Integer Depth, TComponent* Instance, TComponent* Owner, TWinControl* ParentControl);
  void ExpectEnd() {
    if (FTok.Kind != otEnd) Fail(u"Text after the last end");
  }

 private:
  [[noreturn]] void Fail(const String& What) const {
    throw EReadError(Format(u"Object text line %d: %s", {FLine, What}));
  }
  // The kind is compared too, so a quoted '[' is not taken for a bracket.
  bool IsSymbol(Char C) const { return FTok.Kind == otSymbol && FTok.Text.size() == 1 && FTok.Text[0] == C; }
  bool IsWord(const char16_t* W) const { return FTok.Kind == otIdent && SameText(FTok.Text, W); }
  void ExpectSymbol(Char C) {
    if (!IsSymbol(C)) Fail(Format(u"\"%s\" expected", {String(1, C)}));
    Next();
  }
  String ExpectIdent() {
    if (FTok.Kind != otIdent) Fail(u"Identifier expected");
    // Copied before Next overwrites the token.
    String s = FTok.Text;
    Next();
    return s;
  }
  void Next();
  void ReadString();
  TObjValue ReadValue(Integer Depth);
  void SkipCollection(Integer Depth);
  void SetProperty(TComponent* C, const String& Name, const TObjValue& V);

  StringView FText;
  size_t FPos = 0;
  Integer FLine = 1;
  TObjToken FTok;
};

bool IdentStart(Char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }
bool IdentPart(Char C) { return IdentStart(C) || (C >= '0' && C <= '9'); }
bool Digit(Char C) { return C >= '0' && C <= '9'; }
Integer HexDigit(Char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

void TObjectTextReader::Next() {
  const size_t n = FText.size();
  while (FPos < n && (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\r' || FText[FPos] == '\n')) {
    if (FText[FPos] == '\n') ++FLine;
    ++FPos;
  }
  // The fresh token is otEnd, so running out of text needs nothing more, and calling Next again
  // gives otEnd again.
  FTok = TObjToken{};
  if (FPos >= n) return;
  const Char c = FText[FPos];
  if (IdentStart(c)) {
    // Dots belong to the identifier: "Font.Size" comes out as one token, which SetProperty takes
    // apart.
    const size_t start = FPos;
    while (FPos < n && (IdentPart(FText[FPos]) || FText[FPos] == '.')) ++FPos;
    FTok.Kind = otIdent;
    FTok.Text = String(FText.substr(start, FPos - start));
    return;
  }
  if (c == '\'' || c == '#') {
    ReadString();
    return;
  }
  // A sign starts a number only right before a digit or "$". Any other "+" becomes a symbol, which
  // ReadValue needs to join string parts.
  const bool sign = (c == '-' || c == '+') && FPos + 1 < n && (Digit(FText[FPos + 1]) || FText[FPos + 1] == '$');
  if (Digit(c) || c == '$' || sign) {
    size_t p = FPos;
    const bool negative = c == '-';
    if (sign) ++p;
    if (p < n && FText[p] == '$') {
      ++p;
      uint64_t v = 0;
      size_t digits = 0;
      for (; p < n && HexDigit(FText[p]) >= 0; ++p, ++digits) {
        // If any of the top four bits is set, the next shift would lose it. Sixteen digits still
        // fit: $FFFFFFFFFFFFFFFF is accepted and becomes -1 as an Int64.
        if (v >> 60) Fail(u"Number too large");
        v = v << 4 | uint64_t(HexDigit(FText[p]));
      }
      if (!digits) Fail(u"Invalid number");
      FTok.Kind = otInteger;
      FTok.Int = negative ? -Int64(v) : Int64(v);
    } else {
      const size_t start = p;
      while (p < n && Digit(FText[p])) ++p;
      bool isFloat = false;
      if (p + 1 < n && FText[p] == '.' && Digit(FText[p + 1])) {
        isFloat = true;
        for (++p; p < n && Digit(FText[p]); ++p) {
        }
      }
      if (p < n && (FText[p] == 'e' || FText[p] == 'E')) {
        // A second position looks ahead, so the "e" is taken only when digits follow. "2e-3" is
        // one float, while "2e" gives the integer 2 and then the identifier "e".
        size_t q = p + 1;
        if (q < n && (FText[q] == '-' || FText[q] == '+')) ++q;
        if (q < n && Digit(FText[q])) {
          isFloat = true;
          for (p = q; p < n && Digit(FText[p]); ++p) {
          }
        }
      }
      const String digits(FText.substr(start, p - start));
      if (isFloat) {
        Extended v = 0;
        if (!TryStrToFloat(digits, v) || !std::isfinite(v)) Fail(u"Invalid number");
        FTok.Kind = otFloat;
        FTok.Float = negative ? -double(v) : double(v);
      } else {
        uint64_t v = 0;
        for (Char d : digits) {
          // Tests before multiplying, so v cannot overflow. With v at 922337203685477580 a final 7
          // passes, giving the largest Int64, and an 8 fails.
          if (v > (uint64_t(INT64_MAX) - uint64_t(d - '0')) / 10) Fail(u"Number too large");
          v = v * 10 + uint64_t(d - '0');
        }
        FTok.Kind = otInteger;
        FTok.Int = negative ? -Int64(v) : Int64(v);
      }
      // A float's type suffix (s: Single, c: Currency, d: Date) says nothing here.
      if (p < n && (FText[p] == 's' || FText[p] == 'c' || FText[p] == 'd') && (p + 1 >= n || !IdentPart(FText[p + 1])))
        ++p;
    }
    // The position moves only now, past digits, exponent and suffix together.
    FPos = p;
    return;
  }
  FTok.Kind = otSymbol;
  FTok.Text = String(1, c);
  ++FPos;
}

// 'quoted' parts ('' a quote) and #nn characters, side by side.
void TObjectTextReader::ReadString() {
  const size_t n = FText.size();
  String s;
  // Adjacent parts form one token: 'It''s'#13#10 gives It's followed by a carriage return and a
  // line feed.
  while (FPos < n && (FText[FPos] == '\'' || FText[FPos] == '#')) {
    if (FText[FPos] == '\'') {
      ++FPos;
      for (;;) {
        // A quoted part cannot run over a line end, so a forgotten quote is reported on its own
        // line.
        if (FPos >= n || FText[FPos] == '\n') Fail(u"Unterminated string");
        if (FText[FPos] == '\'') {
          if (FPos + 1 < n && FText[FPos + 1] == '\'') {
            s += u'\'';
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        s += FText[FPos++];
      }
    } else {
      ++FPos;
      uint32_t v = 0;
      size_t digits = 0;
      if (FPos < n && FText[FPos] == '$') {
        // The loop stops once v exceeds 0xFFFF, so a long run of digits cannot wrap around to a
        // small, valid-looking code; the check below then refuses it.
        for (++FPos; FPos < n && HexDigit(FText[FPos]) >= 0 && v <= 0xFFFF; ++FPos, ++digits) v = v * 16 + uint32_t(HexDigit(FText[FPos]));
      } else {
        for (; FPos < n && Digit(FText[FPos]) && v <= 0xFFFF; ++FPos, ++digits) v = v * 10 + uint32_t(FText[FPos] - '0');
      }
      // The digit count tells a bare "#" from "#0", as both leave v at 0.
      if (!digits || v > 0xFFFF) Fail(u"Invalid character code");
      // One code is one UTF-16 unit, so a character above U+FFFF takes two of them, as in
      // #$D83D#$DE00.
      s += Char(v);
    }
  }
  FTok.Kind = otString;
  FTok.Text = std::move(s);
}

// Turns the tokens of one value into a TObjValue without knowing the property's type; SetProperty
// judges whether the kind fits. Each level of a nested list or collection raises Depth.
TObjValue TObjectTextReader::ReadValue(Integer Depth) {
  if (Depth > kMaxObjectDepth) Fail(u"Values nested too deeply");
  TObjValue v;
  switch (FTok.Kind) {
    case otInteger:
      v.Kind = TObjValue::vInteger;
      v.Int = FTok.Int;
      Next();
      return v;
    case otFloat:
      v.Kind = TObjValue::vFloat;
      v.Float = FTok.Float;
      Next();
      return v;
    case otString:
      v.Kind = TObjValue::vString;
      v.Text = FTok.Text;
      Next();
      // Long texts are written as parts joined by "+".
      while (IsSymbol('+')) {
        Next();
        if (FTok.Kind != otString) Fail(u"String expected");
        v.Text += FTok.Text;
        Next();
      }
      return v;
    case otIdent:
      v.Kind = TObjValue::vIdent;
      v.Text = FTok.Text;
      Next();
      return v;
    case otEnd:
      // Fail does not return, so control never falls into the next case.
      Fail(u"Value expected");
    case otSymbol:
      break;
  }
  if (IsSymbol('[')) {
    Next();
    v.Kind = TObjValue::vSet;
    // "[]" gives an empty set, and a comma before the closing bracket is accepted.
    while (!IsSymbol(']')) {
      v.Members.push_back(ExpectIdent());
      if (IsSymbol(',')) Next();
      else if (!IsSymbol(']')) Fail(u"\"]\" expected");
    }
    Next();
    return v;
  }
  if (IsSymbol('(')) {  // a list of values: no property here takes one
    // The values are read only to find the closing bracket, and the result stays vSkipped. If the
    // text ends first, ReadValue fails on otEnd, which ends the loop.
    Next();
    while (!IsSymbol(')')) ReadValue(Depth + 1);
    Next();
    return v;
  }
  if (IsSymbol('<')) {
    Next();
    SkipCollection(Depth + 1);
    return v;
  }
  if (IsSymbol('{')) {  // binary data in hexadecimal
    // Works on the raw characters from just behind the brace, because Next would split the digits
    // into numbers and identifiers and could refuse a long run as too large.
    const size_t n = FText.size();
    while (FPos < n && FText[FPos] != '}') {
      // Next does not see these line breaks, so they are counted here to keep the line in error
      // messages right.
      if (FText[FPos] == '\n') ++FLine;
      const Char c = FText[FPos++];
      if (HexDigit(c) < 0 && c != ' ' && c != '\r' && c != '\n' && c != '\t') Fail(u"Invalid binary data");
    }
    if (FPos >= n) Fail(u"Unterminated binary data");
    ++FPos;
    Next();
    return v;
  }
  Fail(Format(u"Invalid value \"%s\"", {FTok.Text}));
}

// Items of a collection: "item", assignments, "end", until ">".
void TObjectTextReader::SkipCollection(Integer Depth) {
  // Entered with "<" already consumed; returns with the token after ">" in FTok. A text that ends
  // early fails on the expected "item" or identifier instead of looping.
  while (!IsSymbol('>')) {
    if (!IsWord(u"item")) Fail(u"\"item\" expected");
    Next();
    if (IsSymbol('[')) {  // an item's index
      Next();
      ReadValue(Depth);
      ExpectSymbol(']');
    }
    while (!IsWord(u"end")) {
      ExpectIdent();
      ExpectSymbol('=');
      ReadValue(Depth);
    }
    Next();
  }
  Next();
}

void TObjectTextReader::SetProperty(TComponent* C, const String& Name, const TObjValue& V) {
  if (V.Kind == TObjValue::vSkipped) return;
  // The font of a control by its parts.
  if (auto* ctl = dynamic_cast<TControl*>(C); ctl && Name.size() > 5 && SameText(Name.substr(0, 5), u"Font.")) {
    const String part = Name.substr(5);
    // Unlike the properties below, a font part of the wrong kind, out of range or with another
    // name is passed over without an error.
    if (SameText(part, u"Size") && V.Kind == TObjValue::vInteger && V.Int > -10000 && V.Int < 10000)
      ctl->Font().SetSize(Integer(V.Int));
    else if (SameText(part, u"Name") && V.Kind == TObjValue::vString)
      ctl->Font().SetName(V.Text);
    return;
  }
  TRttiContext ctx;
  // The type comes from the object's actual class, so an instance of a derived class is looked up
  // by that class and not by the one named in the text.
  TRttiInstanceType* t = ctx.GetType(C->ClassType(), true);
  TRttiProperty* p = t ? t->GetProperty(Name) : nullptr;
  if (!p || p->Visibility != mvPublished || !p->IsWritable()) return;  // not published: skipped
  const TRttiType* type = p->PropertyType;
  const String bad = Format(u"Invalid value for property %s", {Name});
  switch (type->TypeKind()) {
    case tkInteger:
    case tkChar:
    case tkWChar:
      // Character properties share this case and take a number, not a quoted string. The range is
      // tested on the Int64, before the value is handed on.
      if (V.Kind != TObjValue::vInteger || V.Int < INT32_MIN || V.Int > INT32_MAX) Fail(bad);
      p->SetValue(C, TValue::FromOrdinal(type, V.Int));
      return;
    case tkInt64:
      if (V.Kind != TObjValue::vInteger) Fail(bad);
      p->SetValue(C, TValue::FromOrdinal(type, V.Int));
      return;
    case tkEnumeration: {
      if (V.Kind != TObjValue::vIdent) Fail(bad);
      // Stays below zero for a name the type does not have, which is then an error.
      Integer ord = -1;
      if (type->IsBoolean())
        ord = SameText(V.Text, u"True") ? 1 : SameText(V.Text, u"False") ? 0 : -1;
      else
        ord = GetEnumValue(type, V.Text);
      if (ord < 0) Fail(bad);
      p->SetValue(C, TValue::FromOrdinal(type, ord));
      return;
    }
    case tkFloat:
      // Whole numbers are written without a point, so "1" must do for a float property as well.
      if (V.Kind == TObjValue::vInteger)
        p->SetValue(C, TValue::FromFloat(type, double(V.Int)));
      else if (V.Kind == TObjValue::vFloat)
        p->SetValue(C, TValue::FromFloat(type, V.Float));
      else
        Fail(bad);
      return;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      if (V.Kind != TObjValue::vString) Fail(bad);
      p->SetValue(C, TValue::FromText(type, V.Text));
      return;
    case tkSet: {
      if (V.Kind != TObjValue::vSet || !type->ElementType()) Fail(bad);
      // Each member sets the bit of its ordinal: ordinals 0 and 2 give 1 + 4 = 5. Ordinals from 64
      // up have no bit here and are refused.
      uint64_t bits = 0;
      for (const String& m : V.Members) {
        const Integer o = GetEnumValue(type->ElementType(), m);
        if (o < 0 || o >= 64) Fail(bad);
        bits |= uint64_t(1) << o;
      }
      p->SetValue(C, TValue::FromOrdinal(type, Int64(bits)));
      return;
    }
    default:
      return;  // references to other components, events: not read here
  }
}

// Reads one object from its keyword to its "end", calling itself for the objects inside. With an
// Instance it fills that object; without one it creates the class named in the text. A created
// component is freed when reading it fails, but an Instance keeps the properties and children it
// had received by then.
TComponent* TObjectTextReader::ReadObject(Integer Depth, TComponent* Instance, TComponent* Owner,
                                          TWinControl* ParentControl) {
  if (Depth > kMaxObjectDepth) Fail(u"Objects nested too deeply");
  if (!IsWord(u"object") && !IsWord(u"inherited") && !IsWord(u"inline")) Fail(u"\"object\" expected");
  Next();
  String name = ExpectIdent(), className;
  // "object Panel1: TPanel" gives a name and a class; in "object TPanel" the single word is the
  // class and the component's name is left alone.
  if (IsSymbol(':')) {
    Next();
    className = ExpectIdent();
  } else {
    className = name;
    name.clear();
  }
  if (IsSymbol('[')) {  // the position among an ancestor's children
    Next();
    ReadValue(Depth);
    ExpectSymbol(']');
  }
  const TClass* cls = GetClass(className);
  if (!cls) throw EClassNotFound(Format(u"Class %s not found", {className}));
  TComponent* c = Instance;
  std::unique_ptr<TComponent> made;
  if (c) {
    // The instance may be of the named class or a descendant of it, so a text written for a base
    // class still fits.
    if (!c->ClassType()->InheritsFrom(cls)) Fail(Format(u"A %s cannot be read as a %s", {c->ClassName(), className}));
  } else {
    TObject* o = cls->CreateObject();
    c = dynamic_cast<TComponent*>(o);
    if (!c) {
      // Nothing holds the object yet, so it must be freed before Fail throws.
      delete o;
      Fail(Format(u"%s is not a component", {className}));
    }
    // From here an exception frees the new component. For an Instance this pointer stays empty, so
    // the caller's object is not deleted.
    made.reset(c);
    if (Owner) Owner->InsertComponent(c);
  }
  if (!name.empty()) c->SetName(name);
  if (ParentControl)
    if (auto* ctl = dynamic_cast<TControl*>(c)) ctl->SetParent(ParentControl);
  while (!IsWord(u"end")) {
    if (IsWord(u"object") || IsWord(u"inherited") || IsWord(u"inline")) {
      // Nested components at every depth belong to the outermost object: at depth 0 the owner
      // passed on is c, and deeper calls hand that owner down. The visual parent is the direct
      // container instead, or null when that is no windowed control. The result can be dropped
      // because the owner holds the child.
      ReadObject(Depth + 1, nullptr, Owner && Depth > 0 ? Owner : c, dynamic_cast<TWinControl*>(c));
      continue;
    }
    const String prop = ExpectIdent();
    ExpectSymbol('=');
    SetProperty(c, prop, ReadValue(Depth + 1));
  }
  // Next may throw on a bad token behind the "end", so it comes before the release, while the
  // component can still be freed.
  Next();
  made.release();
  return c;
}

}  // namespace

// The result belongs to Owner when one is given, otherwise to the caller. No parent control is set
// for the outermost object, so the caller has to place a new control itself.
TComponent* ReadComponentFromText(StringView Text, TComponent* Instance, TComponent* Owner) {
  TObjectTextReader r(Text);
  TComponent* c = r.ReadObject(0, Instance, Owner, nullptr);
  try {
    r.ExpectEnd();
  } catch (...) {
    // ReadObject has already let go of the component, so trailing text would leak a new one. An
    // Instance stays with its caller.
    if (c != Instance) delete c;
    throw;
  }
  return c;
}
