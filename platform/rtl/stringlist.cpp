/*
 * Keeps ordered lists of strings with attached objects and converts them to and from line text,
 * delimited text, name and value pairs, and encoded streams. The base class does all this through
 * a few storage methods such as Get, Insert and Delete, so the conversions work for a descendant
 * with its own storage. TStringList supplies a vector and replaces the slower generic paths.
 * Loading decodes bytes into a string, SetText splits it into lines, and AddLines stores them;
 * saving runs the other way through Text. Bulk changes sit between BeginUpdate and EndUpdate, so a
 * TStringList sends one pair of notices for the batch.
 */
#include "rtl/stringlist.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <utility>

#include "rtl/codepages.h"
#include "rtl/streams.h"

VM_IMPLEMENT_CLASS(TStrings)
VM_IMPLEMENT_CLASS(TStringList)

namespace {

// Holds a batch open for the life of a scope, so an exception closes it too.
class TUpdateScope {
 public:
  explicit TUpdateScope(TStrings* s) : s_(s) { s_->BeginUpdate(); }
  ~TUpdateScope() { s_->EndUpdate(); }

 private:
  TStrings* s_;
};

// Blanks around delimited items; a NUL counts as one, so parsing always moves on.
bool IsBlank(Char c) { return c <= u' '; }

// Doubling inner quotes is what lets ExtractQuoted tell them from the closing one: with a double
// quote as the quote character, a"b becomes "a""b".
String QuotedStr(const String& s, Char quote) {
  String r;
  r.reserve(s.size() + 2);
  r += quote;
  for (Char c : s) {
    if (c == quote) r += quote;
    r += c;
  }
  r += quote;
  return r;
}

// Reads a quoted item starting at the quote at `i`: doubled quotes stand for one;
// an item without its closing quote runs to the end. `i` ends after the item.
String ExtractQuoted(StringView v, size_t& i, Char quote) {
  // For the text "a""b",c starting at index 0 the result is a"b, and i ends at 6, on the comma.
  String r;
  ++i;
  while (i < v.size()) {
    if (v[i] == quote) {
      if (i + 1 < v.size() && v[i + 1] == quote) {
        r += quote;
        i += 2;
        continue;
      }
      ++i;
      return r;
    }
    r += v[i++];
  }
  return r;
}

String GetDelimited(const TStrings& s, Char delimiter, Char quote, bool strict) {
  const Integer count = s.Count();
  // A single empty item is written as two quotes, because SetDelimited reads an empty text as no
  // items at all.
  if (count == 1 && s.Get(0).empty()) return String(2, quote);
  String result;
  for (Integer i = 0; i < count; ++i) {
    const String item = s.Get(i);
    // Blanks force quotes only in the non-strict form, since there SetDelimited also splits at
    // blanks. With a comma as delimiter, the items a b and c give "a b",c when not strict and a
    // b,c when strict.
    const bool needsQuotes = std::any_of(item.begin(), item.end(), [&](Char c) {
      return c == 0 || c == quote || c == delimiter || (!strict && IsBlank(c));
    });
    if (i > 0) result += delimiter;
    result += needsQuotes ? QuotedStr(item, quote) : item;
  }
  return result;
}

void SetDelimited(TStrings& s, StringView v, Char delimiter, Char quote, bool strict) {
  TUpdateScope scope(&s);
  s.Clear();
  size_t i = 0;
  auto skipBlanks = [&] {
    if (!strict)
      while (i < v.size() && IsBlank(v[i])) ++i;
  };
  skipBlanks();
  while (i < v.size()) {
    String item;
    // A quote has this meaning only at the start of an item; inside an unquoted item it is an
    // ordinary character.
    if (v[i] == quote) {
      item = ExtractQuoted(v, i, quote);
    } else {
      const size_t start = i;
      while (i < v.size() && v[i] != delimiter && (strict || v[i] > u' ')) ++i;
      item.assign(v.substr(start, i - start));
    }
    s.Add(item);
    skipBlanks();
    // The delimiter is optional here: in the non-strict form blanks alone end an item, so both a b
    // and a , b give two items. Just one delimiter is consumed per item, so a,,b keeps its empty
    // middle item.
    if (i < v.size() && v[i] == delimiter) {
      // A delimiter at the very end leaves one empty item after it.
      if (i + 1 == v.size()) s.Add(String());
      ++i;
      skipBlanks();
    }
  }
}

}  // namespace

// ---- TStrings --------------------------------------------------------------------

void TStrings::Error(StringView Msg, NativeInt Data) const {
  throw EStringListError(Msg, {static_cast<Int64>(Data)});
}

void TStrings::Fail(StringView Msg, NativeInt Data) const {
  // Error is virtual and an override may return, so the throw that follows keeps the promise of
  // [[noreturn]]. Callers rely on it and go on without a check after Fail.
  Error(Msg, Data);
  throw EStringListError(Msg, {static_cast<Int64>(Data)});
}

void TStrings::Put(Integer Index, const String& S) {
  // The object is fetched first because Delete drops the item together with its link to the
  // object.
  TObject* o = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, o);
}

Integer TStrings::Add(const String& S) {
  const Integer r = GetCount();
  Insert(r, S);
  return r;
}

Integer TStrings::AddObject(const String& S, TObject* AObject) {
  const Integer r = Add(S);
  PutObject(r, AObject);
  return r;
}

void TStrings::InsertObject(Integer Index, const String& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::AddStrings(const TStrings* Strings) {
  TUpdateScope scope(this);
  // The count is taken once, before anything is added, so passing the list itself does not chase
  // its own growing end. Object pointers are copied, not the objects, so the two lists must not
  // both own them.
  const Integer n = Strings->Count();
  for (Integer i = 0; i < n; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
}

void TStrings::Assign(const TStrings* Source) {
  // Clearing the list would empty the source as well if both were the same.
  if (Source == this) return;
  TUpdateScope scope(this);
  Clear();
  FNameValueSeparator = Source->FNameValueSeparator;
  FDelimiter = Source->FDelimiter;
  FQuoteChar = Source->FQuoteChar;
  FStrictDelimiter = Source->FStrictDelimiter;
  FWriteBOM = Source->FWriteBOM;
  FLineBreak = Source->FLineBreak;
  FEncoding = Source->FEncoding;
  FDefaultEncoding = Source->FDefaultEncoding;
  AddStrings(Source);
}

void TStrings::Exchange(Integer Index1, Integer Index2) {
  TUpdateScope scope(this);
  // The first item's string and object are saved before being overwritten. Put replaces just the
  // string, so each object is moved by its own PutObject.
  TObject* o = GetObject(Index1);
  const String s = Get(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, s);
  PutObject(Index2, o);
}

void TStrings::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  TUpdateScope scope(this);
  const String s = Get(CurIndex);
  TObject* o = GetObject(CurIndex);
  // The object is detached before Delete, so a descendant that frees the objects of deleted items
  // does not free the one being moved. NewIndex counts in the list after the removal, which makes
  // it the item's final position.
  PutObject(CurIndex, nullptr);
  Delete(CurIndex);
  InsertObject(NewIndex, s, o);
}

Integer TStrings::IndexOf(const String& S) const {
  const Integer n = GetCount();
  for (Integer i = 0; i < n; ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

Integer TStrings::IndexOfName(const String& Name) const {
  const Integer n = GetCount();
  for (Integer i = 0; i < n; ++i) {
    const String s = Get(i);
    // The name ends at the first separator, so a=b=c has the name a and the value b=c. Items
    // without a separator never match, not even an empty Name.
    const size_t p = s.find(FNameValueSeparator);
    if (p != String::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

Integer TStrings::IndexOfObject(TObject* AObject) const {
  const Integer n = GetCount();
  for (Integer i = 0; i < n; ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

// Strings are compared exactly, whatever CompareStrings would say, and the attached objects are
// ignored.
bool TStrings::Equals(const TStrings* Strings) const {
  const Integer n = GetCount();
  if (n != Strings->GetCount()) return false;
  for (Integer i = 0; i < n; ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

void TStrings::BeginUpdate() {
  // SetUpdateState runs while the count is still 0, and EndUpdate lowers the count before its
  // call. TStringList needs this order, as its notices are held back whenever the count is not 0.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // A call without a matching BeginUpdate is ignored, so the count never drops below 0.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

int TStrings::CompareStrings(const String& S1, const String& S2) const { return CompareText(S1, S2); }

String TStrings::Names(Integer Index) const {
  const String s = Get(Index);
  const size_t p = s.find(FNameValueSeparator);
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::Values(const String& Name) const {
  const Integer i = IndexOfName(Name);
  // Skipping Name.size() + 1 characters relies on the matched name being as long as Name, which
  // holds because folding ASCII letters keeps the length. Looking up ab in AB=1 skips 3 characters
  // and returns 1.
  return i < 0 ? String() : Get(i).substr(Name.size() + 1);
}

void TStrings::SetValues(const String& Name, const String& Value) {
  Integer i = IndexOfName(Name);
  if (!Value.empty()) {
    if (i < 0) i = Add(String());
    // The whole item is rewritten, so the caller's spelling of the name replaces the stored one.
    Put(i, Name + FNameValueSeparator + Value);
  } else if (i >= 0) {
    Delete(i);
  }
}

String TStrings::ValueFromIndex(Integer Index) const {
  if (Index < 0) return String();
  const String s = Get(Index);
  const size_t p = s.find(FNameValueSeparator);
  return p == String::npos ? String() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(Integer Index, const String& Value) {
  if (!Value.empty()) {
    // A negative index with a value appends an item whose name is empty, such as =value; with an
    // empty value it does nothing.
    if (Index < 0) Index = Add(String());
    Put(Index, Names(Index) + FNameValueSeparator + Value);
  } else if (Index >= 0) {
    Delete(Index);
  }
}

String TStrings::Text() const {
  const Integer n = GetCount();
  String r;
  for (Integer i = 0; i < n; ++i) {
    r += Get(i);
    r += FLineBreak;
  }
  return r;
}

void TStrings::SetText(StringView Value) {
  TUpdateScope scope(this);
  Clear();
  std::vector<String> lines;
  size_t i = 0;
  if (FLineBreak == u"\r\n" || FLineBreak.empty()) {
    while (i < Value.size()) {
      const size_t start = i;
      while (i < Value.size() && Value[i] != u'\r' && Value[i] != u'\n') ++i;
      lines.emplace_back(Value.substr(start, i - start));
      // Taking an optional CR and then an optional LF makes CR LF one break, while LF CR counts as
      // two. A break at the very end adds no empty item: a, LF, LF, b gives three items, and a, LF
      // gives one.
      if (i < Value.size() && Value[i] == u'\r') ++i;
      if (i < Value.size() && Value[i] == u'\n') ++i;
    }
  } else {
    while (i < Value.size()) {
      size_t p = Value.find(FLineBreak, i);
      if (p == StringView::npos) p = Value.size();
      lines.emplace_back(Value.substr(i, p - i));
      // Each found break is skipped whole; without a further one the rest of the text is the last
      // item and i reaches the end.
      i = p == Value.size() ? p : p + FLineBreak.size();
    }
  }
  AddLines(lines);
}

void TStrings::SetText(String&& Value) {
  const bool anyBreak = FLineBreak == u"\r\n" || FLineBreak.empty()
                            ? Value.find_first_of(u"\r\n") != String::npos
                            : Value.find(FLineBreak) != String::npos;
  // Only a text that stays in one piece can be moved into the list; one with breaks has to be cut
  // up by the other overload.
  if (anyBreak) {
    SetText(StringView(Value));
    return;
  }
  TUpdateScope scope(this);
  Clear();
  std::vector<String> lines;
  // An empty text gives an empty list, not one empty item, just as in the splitting overload.
  if (!Value.empty()) lines.push_back(std::move(Value));
  AddLines(lines);
}

void TStrings::AddLines(std::vector<String>& Lines) {
  for (const String& s : Lines) Add(s);
}

String TStrings::DelimitedText() const { return GetDelimited(*this, FDelimiter, FQuoteChar, FStrictDelimiter); }

void TStrings::SetDelimitedText(StringView Value) {
  SetDelimited(*this, Value, FDelimiter, FQuoteChar, FStrictDelimiter);
}

String TStrings::CommaText() const { return GetDelimited(*this, u',', u'"', false); }

void TStrings::SetCommaText(StringView Value) { SetDelimited(*this, Value, u',', u'"', false); }

TEncoding* TStrings::DefaultEncoding() const {
  return FDefaultEncoding ? FDefaultEncoding : TEncoding::Default();
}

void TStrings::LoadFromFile(const String& FileName, TEncoding* AEncoding) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f, AEncoding);
}

void TStrings::LoadFromStream(TStream* Stream, TEncoding* AEncoding) {
  TUpdateScope scope(this);
  const Int64 size = std::max<Int64>(0, Stream->Size() - Stream->Position());
  TBytes buffer(static_cast<size_t>(size));
  size_t got = 0;
  while (got < buffer.size()) {
    // Read takes a 32-bit count and may return less than asked, so the content is gathered in
    // steps of at most INT_MAX bytes until the buffer is full or the stream gives nothing more.
    const Integer n = Stream->Read(buffer.data() + got, Integer(std::min<size_t>(buffer.size() - got, INT_MAX)));
    if (n <= 0) break;
    got += size_t(n);
  }
  // The stream may have ended early; the unread tail of zero bytes must not be decoded as text.
  buffer.resize(got);
  TEncoding* enc = AEncoding;
  const Integer mark = TEncoding::GetBufferEncoding(buffer, enc, DefaultEncoding());
  FEncoding = enc;
  // The old items are cleared only inside SetText, so an exception while reading leaves them in
  // place. The bytes of the mark are skipped and do not become part of the first line.
  SetText(enc->GetString(buffer.data() + mark, buffer.size() - size_t(mark)));
}

void TStrings::SaveToFile(const String& FileName, TEncoding* AEncoding) const {
  TFileStream f(FileName, fmCreate);
  SaveToStream(&f, AEncoding);
}

void TStrings::SaveToStream(TStream* Stream, TEncoding* AEncoding) const {
  TEncoding* enc = AEncoding ? AEncoding : FEncoding ? FEncoding : DefaultEncoding();
  if (FWriteBOM) {
    const TBytes mark = enc->GetPreamble();
    Stream->WriteBuffer(mark.data(), Int64(mark.size()));
  }
  const TBytes bytes = enc->GetBytes(Text());
  Stream->WriteBuffer(bytes.data(), Int64(bytes.size()));
}

// ---- TStringList -------------------------------------------------------------------

TStringList::~TStringList() {
  // The handlers are dropped first, so nothing that happens while the objects are freed can call
  // them with a half-destroyed list.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (FOwnsObjects)
    for (TStringItem& item : FList) delete std::exchange(item.FObject, nullptr);
}

void TStringList::CheckIndex(Integer Index, Integer Limit) const {
  if (Index < 0 || Index >= Limit) Fail(SListIndexError, Index);
}

String TStringList::Get(Integer Index) const {
  CheckIndex(Index, GetCount());
  return FList[size_t(Index)].FString;
}

TObject* TStringList::GetObject(Integer Index) const {
  CheckIndex(Index, GetCount());
  return FList[size_t(Index)].FObject;
}

void TStringList::Put(Integer Index, const String& S) {
  if (FSorted) Fail(SSortedListError, 0);
  CheckIndex(Index, GetCount());
  Changing();
  FList[size_t(Index)].FString = S;
  Changed();
}

void TStringList::PutObject(Integer Index, TObject* AObject) {
  CheckIndex(Index, GetCount());
  Changing();
  FList[size_t(Index)].FObject = AObject;
  Changed();
}

Integer TStringList::Add(const String& S) { return AddObject(S, nullptr); }

Integer TStringList::AddObject(const String& S, TObject* AObject) {
  Integer index;
  if (!FSorted) {
    index = GetCount();
  } else if (Find(S, index)) {
    // The object passed in is not attached in this case; the list does not take it over and it
    // stays with the caller.
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) Fail(SDuplicateString, 0);
  }
  // When unsorted, index is the end of the list. When sorted, it is the place found by Find, which
  // under dupAccept is that of the first equal item, so the new one goes before it.
  InsertItem(index, S, AObject);
  return index;
}

void TStringList::Insert(Integer Index, const String& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(Integer Index, const String& S, TObject* AObject) {
  if (FSorted) Fail(SSortedListError, 0);
  // The limit is one more than the count because inserting just after the last item is allowed.
  CheckIndex(Index, GetCount() + 1);
  InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(Integer Index, const String& S, TObject* AObject) {
  Changing();
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

void TStringList::Delete(Integer Index) {
  CheckIndex(Index, GetCount());
  Changing();
  // The item leaves the list before its object is freed, so code run by the destructor never sees
  // a dangling pointer in it.
  TObject* o = FList[size_t(Index)].FObject;
  FList.erase(FList.begin() + Index);
  if (FOwnsObjects) delete o;
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  std::vector<TStringItem> old;
  // The items are swapped out first, so the list is already empty while the objects' destructors
  // run.
  old.swap(FList);
  if (FOwnsObjects)
    for (TStringItem& item : old) delete item.FObject;
  Changed();
}

// Indexes are not checked here; callers must pass valid ones and send the notices themselves.
void TStringList::ExchangeItems(Integer Index1, Integer Index2) {
  std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
}

void TStringList::Exchange(Integer Index1, Integer Index2) {
  CheckIndex(Index1, GetCount());
  CheckIndex(Index2, GetCount());
  Changing();
  ExchangeItems(Index1, Index2);
  Changed();
}

void TStringList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  // Checked before anything moves, so a refused move loses no item.
  if (FSorted) Fail(SSortedListError, 0);
  CheckIndex(CurIndex, GetCount());
  CheckIndex(NewIndex, GetCount());
  Changing();
  // Rotating the range between the two places shifts the items in between by one without
  // reallocating. With a b c d, moving 0 to 2 gives b c a d, and moving 2 to 0 gives c a b d.
  auto cur = FList.begin() + CurIndex, dest = FList.begin() + NewIndex;
  if (CurIndex < NewIndex)
    std::rotate(cur, cur + 1, dest + 1);
  else
    std::rotate(dest, cur, cur + 1);
  Changed();
}

Integer TStringList::IndexOf(const String& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  Integer index;
  return Find(S, index) ? index : -1;
}

// Requires items ordered by CompareStrings. Everything before lo is less than S and everything
// after hi is not less, so lo ends at the insertion place. In a c e, searching d moves lo to 2,
// then hi to 1, and Index is 2.
bool TStringList::Find(const String& S, Integer& Index) const {
  bool result = false;
  Integer lo = 0, hi = GetCount() - 1;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const int c = CompareStrings(FList[size_t(mid)].FString, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        result = true;
        // Without dupAccept any equal item will do: lo = mid passes hi and ends the loop. Under
        // dupAccept the search goes on to the left, so in a b b b it hits b at 1 and then settles
        // on 1 as the first.
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return result;
}

void TStringList::Sort() {
  CustomSort([](TStringList* list, Integer a, Integer b) {
    return list->CompareStrings(list->FList[size_t(a)].FString, list->FList[size_t(b)].FString);
  });
}

void TStringList::CustomSort(TStringListSortCompare Compare) {
  // A sorted list is left alone, since another order would break the bisection in Find.
  if (FSorted || GetCount() < 2) return;
  Changing();
  rtl_detail::QuickSortIndexes(
      0, GetCount() - 1, [&](Integer a, Integer b) { return Compare(this, a, b); },
      [&](Integer a, Integer b) { ExchangeItems(a, b); });
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // The sort must come before the flag is set, because CustomSort does nothing on a list marked as
  // sorted.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  if (FSorted) {
    // The flag is cleared so that SetSorted sees a change and really sorts; the old order may be
    // wrong under the new comparison.
    FSorted = false;
    SetSorted(true);
  }
}

void TStringList::SetCapacity(Integer NewCapacity) {
  // The capacity may not fall below the count, which also rules out negative values.
  if (NewCapacity < GetCount()) Fail(SListCapacityError, NewCapacity);
  if (size_t(NewCapacity) > FList.capacity()) {
    FList.reserve(size_t(NewCapacity));
  } else if (size_t(NewCapacity) < FList.capacity()) {
    // A vector's reserve never shrinks it, so the items are moved into a smaller one that takes
    // its place.
    std::vector<TStringItem> t;
    t.reserve(size_t(NewCapacity));
    std::move(FList.begin(), FList.end(), std::back_inserter(t));
    FList.swap(t);
  }
}

int TStringList::CompareStrings(const String& S1, const String& S2) const {
  return FCaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

String TStringList::Text() const {
  const String& lb = LineBreak();
  // The exact length is added up first so the text is built in a single allocation: ab and c with
  // CR LF need 4 + 3 = 7 characters.
  size_t size = 0;
  for (const TStringItem& it : FList) size += it.FString.size() + lb.size();
  String r;
  r.reserve(size);
  for (const TStringItem& it : FList) {
    r += it.FString;
    r += lb;
  }
  return r;
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::AddLines(std::vector<String>& Lines) {
  // Adding the lines of a large text one by one to a sorted list would move the
  // items over and over; sort them once instead, with the outcome of adding them in
  // order (the first of equal lines kept under dupIgnore, the later ones first
  // under dupAccept).
  if (!FSorted) {
    // The lines are the caller's to give away: a large text is not copied again.
    Changing();
    FList.reserve(FList.size() + Lines.size());
    for (String& s : Lines) FList.push_back(TStringItem{std::move(s), nullptr});
    Changed();
    return;
  }
  // The sort below builds a complete new content, so it suits only an empty list; otherwise each
  // line goes through Add, which finds its place and applies Duplicates.
  if (!FList.empty() || Lines.size() < 2) {
    TStrings::AddLines(Lines);
    return;
  }
  std::vector<size_t> order(Lines.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // The sort is over indexes and stable, so equal lines keep their order in the text, which the
  // choices below depend on.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return CompareStrings(Lines[a], Lines[b]) < 0; });
  std::vector<TStringItem> items;
  items.reserve(Lines.size());
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1;
    while (j < order.size() && CompareStrings(Lines[order[i]], Lines[order[j]]) == 0) ++j;
    // Raised before FList is touched, so a refused text adds none of its lines.
    if (j - i > 1 && FDuplicates == dupError) Fail(SDuplicateString, 0);
    if (FDuplicates == dupAccept) {
      // Walking the group backwards puts later lines first: when case is ignored, the lines b, a,
      // A end up as A, a, b.
      for (size_t k = j; k > i; --k) items.push_back(TStringItem{std::move(Lines[order[k - 1]]), nullptr});
    } else {
      items.push_back(TStringItem{std::move(Lines[order[i]]), nullptr});
    }
    i = j;
  }
  Changing();
  FList.swap(items);
  Changed();
}
