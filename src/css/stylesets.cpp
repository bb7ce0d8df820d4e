/*
 * Keeps CSS declarations as an array of name and value pairs sorted by name, and turns style texts
 * that repeat into shared generated classes. Lookups and insertions go through one binary search
 * whose miss result is the insertion point, so the array stays sorted without a sorting step. Text
 * comes in through the sheet parser or as single declarations and goes out as a declaration string
 * or a style attribute. The indexer takes a group of properties out of such a set, finds or makes
 * the class keyed by their values, and can later write its classes as a sheet.
 */
#include "css/stylesets.h"

#include "core/faststring.h"
#include "core/markupescape.h"
#include "css/builtinsheets.h"
#include "css/measure.h"
#include "css/stylesheet.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TCSSStyleIndexerItem)
VM_IMPLEMENT_CLASS(TStyleIndexer)

// ---- TCSSStyleSet -------------------------------------------------------------

bool TCSSStyleSet::Find(StringView Name, Integer& Index) const {
  // Ordinal order: char16_t compares as unsigned code units.
  Integer lo = 0, hi = Count() - 1;
  // When the loop ends without a hit, lo stands at the first entry with a greater name. With
  // "color" and "width" stored, "height" gives 1; an empty set gives 0.
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const int c = StringView(Items[size_t(mid)].Name).compare(Name);
    if (c == 0) {
      Index = mid;
      return true;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  Index = lo;
  return false;
}

String TCSSStyleSet::GetValue(StringView Name) const {
  Integer i;
  return Find(Name, i) ? Items[size_t(i)].Value : String();
}

void TCSSStyleSet::SetValue(const String& Name, const String& Value) {
  Integer i;
  // Find sets i on a miss too, so the new record goes in just where it keeps the array sorted.
  if (Find(Name, i))
    Items[size_t(i)].Value = Value;
  else if (!Value.empty())
    Items.insert(Items.begin() + i, TCSSStyleSetRec{Name, Value});
}

bool TCSSStyleSet::HasValue(StringView Name, StringView Value) const {
  Integer i;
  return Find(Name, i) && Items[size_t(i)].Value == Value;
}

void TCSSStyleSet::Delete(Integer Index) {
  if (Index >= 0 && Index < Count()) Items.erase(Items.begin() + Index);
}

void TCSSStyleSet::Merge(const TCSSStyleSet& Other) {
  if (&Other == this) return;
  for (const TCSSStyleSetRec& r : Other.Items) SetValue(r.Name, r.Value);
}

void TCSSStyleSet::AddMissing(const TCSSStyleSet& Other) {
  if (&Other == this) return;
  for (const TCSSStyleSetRec& r : Other.Items) {
    Integer i;
    if (!Find(r.Name, i)) Items.insert(Items.begin() + i, r);
  }
}

void TCSSStyleSet::RemoveEqual(const TCSSStyleSet& Parent) {
  if (&Parent == this) {
    Items.clear();
    return;
  }
  // Running from the end means an erase shifts only entries that were already examined.
  for (Integer i = Count() - 1; i >= 0; --i) {
    const TCSSStyleSetRec& r = Items[size_t(i)];
    Integer j;
    const bool found = Parent.Find(r.Name, j);
    // With color:red in Parent, an own color:red goes and color:blue stays. An own empty color
    // stays as well, because it differs from what Parent says.
    if (found ? Parent.Items[size_t(j)].Value == r.Value : r.Value.empty()) Items.erase(Items.begin() + i);
  }
}

void TCSSStyleSet::AddDeclaration(StringView Text) {
  // Only the first colon splits, so "background:url(a:b);" gives the name "background" and the
  // value "url(a:b)". Text without a colon becomes a value under the empty name.
  const size_t colon = Text.find(u':');
  String name, value;
  if (colon == StringView::npos)
    value = String(Text);
  else {
    name = String(Text.substr(0, colon));
    value = String(Text.substr(colon + 1));
  }
  // One closing semicolon is dropped and blanks are kept: "color: red;" stores " red".
  if (!value.empty() && value.back() == u';') value.pop_back();
  SetValue(name, value);
}

void TCSSStyleSet::Parse(const String& Text) {
  Clear();
  TCSSStyleSheet sheet;
  // The parser reads whole rules, so the bare declarations are wrapped in a universal one. The
  // weight passed has no effect on the result, as only the values of the first rule are read back.
  sheet.Parse(u"*{" + Text + u"}", -1);
  if (sheet.SectionCount() == 0) return;
  for (const TCSSValue& v : sheet.Section(0)->Values) AddDeclaration(CSSValueToString(v));
}

namespace {

// Every code unit up to U+0020 counts as blank, so tabs, line breaks and control characters do
// too, and an empty string is blank.
bool IsBlankText(StringView s) {
  for (const Char c : s)
    if (c > u' ') return false;
  return true;
}

}  // namespace

String TCSSStyleSet::AsString() const {
  String s;
  for (const TCSSStyleSetRec& r : Items) {
    if (IsBlankText(r.Value)) continue;
    s += r.Name;
    s += u':';
    s += r.Value;
    s += u';';
  }
  return s;
}

// The text is escaped: a value may hold quotes (font names, url("…")), which
// would otherwise end the attribute and let the rest read as markup.
String TCSSStyleSet::AsStyleAttribute() const {
  const String s = AsString();
  if (s.empty()) return s;
  return u" style=\"" + EncodeHTMLAttr(s) + u"\"";
}

Single TCSSStyleSet::GetPx(StringView Name) const {
  const String v = GetValue(Name);
  if (v.empty()) return 0;
  TMeasure m;
  m.Parse(v);
  // These units need a font size, a viewport or a containing size that a bare set doesn't have, so
  // "1.5em" gives 0 and not a guess.
  switch (m.MUnit()) {
    case muPercent:
    case muEM:
    case muEX:
    case muREM:
    case muVW:
    case muVH: return 0;
    default: break;
  }
  if (m.GetAuto()) return 0;
  return m.GetPx();
}

// ---- TStyleIndexer ------------------------------------------------------------

TStyleIndexer::TStyleIndexer()
    : Styles(129, true, HtKeyField<&TCSSStyleIndexerItem::Key>), Aliases(65, true, HtKeyField<&TStringRec2::S1>) {}

// The whole text is the key. A first call with "color:red" and no name makes f0; a second one with
// the name "note" returns f0 and records note as its alias. Count also advances for a class that
// was given a name, so generated numbers can have gaps.
String TStyleIndexer::AddStyle(const String& StyleText, const String& ClassName) {
  TObject* o;
  if (Styles.TryGetValue(StyleText, o)) {
    auto* item = static_cast<TCSSStyleIndexerItem*>(o);
    if (!ClassName.empty() && ClassName != item->ClassName) Aliases.Add(ClassName, new TStringRec2(ClassName, item->ClassName));
    return item->ClassName;
  }
  auto* item = new TCSSStyleIndexerItem;
  item->Key = StyleText;
  item->Declarations = StyleText;
  item->ClassName = ClassName.empty() ? u"f" + IntToStr(Count) : ClassName;
  ++Count;
  Styles.AddObject(item);
  return item->ClassName;
}

// The key is the five values joined by semicolons in the order of Props: Arial and 12px with the
// rest empty give "Arial;12px;;;". The declarations are built only for a new key, in the same
// order and without the empty values.
void TStyleIndexer::AddTextProps(TCSSStyleSet& Set, String& ClassName, const TTextProp (&Props)[5]) {
  String values[5];
  String key;
  for (int i = 0; i < 5; ++i) {
    values[i] = Set.GetValue(Props[i].Name);
    if (i) key += u';';
    key += values[i];
  }
  // Five empty values leave just the four separators: there is nothing to move, so no class is
  // made.
  if (key == u";;;;") {
    ClassName.clear();
    return;
  }
  TObject* o;
  TCSSStyleIndexerItem* item;
  if (Styles.TryGetValue(key, o))
    item = static_cast<TCSSStyleIndexerItem*>(o);
  else {
    item = new TCSSStyleIndexerItem;
    item->Key = key;
    item->ClassName = u"f" + IntToStr(Count);
    for (int i = 0; i < 5; ++i)
      if (!values[i].empty()) {
        item->Declarations += Props[i].Prefix;
        item->Declarations += values[i];
        item->Declarations += u';';
      }
    ++Count;
    Styles.AddObject(item);
  }
  // Setting an empty text empties the entries that are present but doesn't remove them. AsString
  // skips them, while RemoveEqual still compares them with the parent's.
  for (const TTextProp& p : Props) Set.SetValue(p.Name, String());
  ClassName = item->ClassName;
}

void TStyleIndexer::AddTextStyle(TCSSStyleSet& Set, String& ClassName) {
  static constexpr TTextProp kProps[5] = {{u"font-family", u"font-family: "},
                                          {u"font-size", u"font-size:"},
                                          {u"color", u"color:"},
                                          {u"background-color", u"background-color:"},
                                          {u"line-height", u"line-height:"}};
  AddTextProps(Set, ClassName, kProps);
}

void TStyleIndexer::AddSVGTextStyle(TCSSStyleSet& Set, String& ClassName) {
  static constexpr TTextProp kProps[5] = {{u"font-family", u"font-family: "},
                                          {u"font-size", u"font-size:"},
                                          {u"fill", u"fill:"},
                                          {u"font-weight", u"font-weight:"},
                                          {u"font-style", u"font-style:"}};
  AddTextProps(Set, ClassName, kProps);
}

// One lookup is enough, because AddStyle stores the class name of an existing item as the target
// and never another alias. A name that is no alias comes back unchanged.
String TStyleIndexer::ResolveClass(const String& Name) const {
  if (Name.empty()) return Name;
  TObject* o;
  if (Aliases.TryGetValue(Name, o)) return static_cast<TStringRec2*>(o)->S2;
  return Name;
}

String TStyleIndexer::AsString() const {
  TFastString fs(1024);
  Integer pos = 0;
  while (TObject* o = Styles.NextObject(pos)) {
    const auto* item = static_cast<const TCSSStyleIndexerItem*>(o);
    fs.AddChar(u'.').Add(item->ClassName).AddChar(u'{').Add(item->Declarations).AddChar(u'}').Add2Char(u'\r', u'\n');
  }
  return fs.AsString();
}
