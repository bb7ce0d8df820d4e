// String lists: the abstract TStrings and the TStringList that holds its items.
#pragma once

#include "rtl/lists.h"

class TEncoding;
class TStream;
class TStringList;

// Error texts of the string lists.
inline constexpr StringView SSortedListError = u"Operation not allowed on sorted list";
inline constexpr StringView SDuplicateString = u"String list does not allow duplicates";

// Compare function of TStringList::CustomSort: compares the items at two indexes.
using TStringListSortCompare = int (*)(TStringList* List, Integer Index1, Integer Index2);

// A list of strings, each with an object attached. Text forms: Text (one item per
// line), CommaText and DelimitedText (items joined by a delimiter, quoted where
// needed), Names and Values (items of the form Name=Value).
class TStrings : public TObject {
  VM_CLASS(TStrings, TObject)
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  // The storage a descendant provides.
  virtual String Get(Integer Index) const = 0;
  virtual Integer GetCount() const = 0;
  virtual TObject* GetObject(Integer Index) const { return nullptr; }
  // Replaces the string, keeping the object.
  virtual void Put(Integer Index, const String& S);
  virtual void PutObject(Integer Index, TObject* AObject) {}
  virtual void Insert(Integer Index, const String& S) = 0;
  virtual void Delete(Integer Index) = 0;
  virtual void Clear() = 0;

  // Returns the index the string went to.
  virtual Integer Add(const String& S);
  virtual Integer AddObject(const String& S, TObject* AObject);
  void Append(const String& S) { Add(S); }
  virtual void InsertObject(Integer Index, const String& S, TObject* AObject);
  virtual void AddStrings(const TStrings* Strings);
  // Replaces the items (strings and objects) and the text settings with Source's.
  virtual void Assign(const TStrings* Source);
  virtual void Exchange(Integer Index1, Integer Index2);
  virtual void Move(Integer CurIndex, Integer NewIndex);
  virtual Integer IndexOf(const String& S) const;
  virtual Integer IndexOfName(const String& Name) const;
  virtual Integer IndexOfObject(TObject* AObject) const;
  bool Equals(const TStrings* Strings) const;
  // Batches changes: change notices wait until the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();

  Integer Count() const { return GetCount(); }
  String Strings(Integer Index) const { return Get(Index); }
  void SetStrings(Integer Index, const String& S) { Put(Index, S); }
  String operator[](Integer Index) const { return Get(Index); }
  TObject* Objects(Integer Index) const { return GetObject(Index); }
  void SetObjects(Integer Index, TObject* AObject) { PutObject(Index, AObject); }

  // Name=Value items. Names(i) is empty for an item without a separator.
  String Names(Integer Index) const;
  String Values(const String& Name) const;
  // An empty value deletes the item; a new name is appended.
  void SetValues(const String& Name, const String& Value);
  String ValueFromIndex(Integer Index) const;
  void SetValueFromIndex(Integer Index, const String& Value);
  Char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(Char C) { FNameValueSeparator = C; }

  // Every item followed by LineBreak (CR LF unless set). Setting splits at CR, LF
  // or CR LF (at LineBreak when another one is set).
  virtual String Text() const;
  virtual void SetText(StringView Value);
  // A text without a line break becomes the one item without a copy.
  void SetText(String&& Value);
  void SetText(const Char* Value) { SetText(StringView(Value)); }
  const String& LineBreak() const { return FLineBreak; }
  void SetLineBreak(const String& LB) { FLineBreak = LB; }

  // Items joined by Delimiter; an item holding the delimiter, the quote character
  // or (unless StrictDelimiter) a character up to the space is quoted.
  String DelimitedText() const;
  void SetDelimitedText(StringView Value);
  // DelimitedText with "," and '"', never strict.
  String CommaText() const;
  void SetCommaText(StringView Value);
  Char Delimiter() const { return FDelimiter; }
  void SetDelimiter(Char C) { FDelimiter = C; }
  Char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(Char C) { FQuoteChar = C; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool V) { FStrictDelimiter = V; }

  // Loading reads from the stream's position to its end. Without an encoding a
  // byte order mark selects UTF-8 or UTF-16, and without a mark DefaultEncoding
  // (the ANSI code page) applies; the encoding found is kept for saving.
  virtual void LoadFromFile(const String& FileName, TEncoding* AEncoding = nullptr);
  virtual void LoadFromStream(TStream* Stream, TEncoding* AEncoding = nullptr);
  // Saving writes Text in the given encoding, else the one loaded with, else
  // DefaultEncoding; preceded by the encoding's byte order mark when WriteBOM.
  virtual void SaveToFile(const String& FileName, TEncoding* AEncoding = nullptr) const;
  virtual void SaveToStream(TStream* Stream, TEncoding* AEncoding = nullptr) const;
  TEncoding* Encoding() const { return FEncoding; }
  TEncoding* DefaultEncoding() const;
  void SetDefaultEncoding(TEncoding* E) { FDefaultEncoding = E; }
  bool WriteBOM() const { return FWriteBOM; }
  void SetWriteBOM(bool V) { FWriteBOM = V; }

  // for-in over the strings.
  class iterator {
   public:
    iterator(const TStrings* s, Integer i) : s_(s), i_(i) {}
    String operator*() const { return s_->Get(i_); }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const iterator& o) const { return i_ != o.i_; }

   private:
    const TStrings* s_;
    Integer i_;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, GetCount()); }

 protected:
  // Raises EStringListError with the message formatted with Data.
  virtual void Error(StringView Msg, NativeInt Data) const;
  [[noreturn]] void Fail(StringView Msg, NativeInt Data) const;
  // Called with true when the first BeginUpdate starts a batch, false when it ends.
  virtual void SetUpdateState(bool Updating) {}
  Integer UpdateCount() const { return FUpdateCount; }
  // How IndexOf and IndexOfName compare: ordinal with ASCII letters folded.
  virtual int CompareStrings(const String& S1, const String& S2) const;
  // Adds the lines of a text being set (the list was just cleared).
  virtual void AddLines(std::vector<String>& Lines);

 private:
  Integer FUpdateCount = 0;
  Char FNameValueSeparator = u'=';
  Char FDelimiter = u',';
  Char FQuoteChar = u'"';
  bool FStrictDelimiter = false;
  bool FWriteBOM = true;
  String FLineBreak = u"\r\n";
  TEncoding* FEncoding = nullptr;
  TEncoding* FDefaultEncoding = nullptr;
};

struct TStringItem {
  String FString;
  TObject* FObject = nullptr;
};

// A string list holding its items in an array, optionally sorted.
//
// When Sorted, Add and AddObject insert in order and apply Duplicates (dupIgnore
// returns the index of the item already there, dupError raises "String list does not
// allow duplicates", dupAccept inserts before the equal items); Insert, Put and Move
// raise "Operation not allowed on sorted list". With OwnsObjects, deleting an item
// or clearing the list frees its objects.
class TStringList : public TStrings {
  VM_CLASS(TStringList, TStrings)
 public:
  TStringList() = default;
  explicit TStringList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  ~TStringList() override;

  String Get(Integer Index) const override;
  Integer GetCount() const override { return Integer(FList.size()); }
  TObject* GetObject(Integer Index) const override;
  void Put(Integer Index, const String& S) override;
  void PutObject(Integer Index, TObject* AObject) override;
  Integer Add(const String& S) override;
  Integer AddObject(const String& S, TObject* AObject) override;
  void Insert(Integer Index, const String& S) override;
  void InsertObject(Integer Index, const String& S, TObject* AObject) override;
  void Delete(Integer Index) override;
  void Clear() override;
  void Exchange(Integer Index1, Integer Index2) override;
  void Move(Integer CurIndex, Integer NewIndex) override;
  Integer IndexOf(const String& S) const override;

  // Bisection over the (sorted) items: true with the index of an equal item (the
  // first one under dupAccept), else false with the index where S would go.
  virtual bool Find(const String& S, Integer& Index) const;
  // Sorts an unsorted list (a sorted one already is).
  virtual void Sort();
  virtual void CustomSort(TStringListSortCompare Compare);

  bool Sorted() const { return FSorted; }
  // Switching on sorts the items first.
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates D) { FDuplicates = D; }
  bool CaseSensitive() const { return FCaseSensitive; }
  // A sorted list is sorted again under the new comparison.
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool V) { FOwnsObjects = V; }
  Integer Capacity() const { return Integer(FList.capacity()); }
  void SetCapacity(Integer NewCapacity);
  String Text() const override;
  // The items themselves.
  const std::vector<TStringItem>& List() const { return FList; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Ordinal comparison, ASCII letters folded unless CaseSensitive.
  int CompareStrings(const String& S1, const String& S2) const override;
  void SetUpdateState(bool Updating) override;
  void AddLines(std::vector<String>& Lines) override;
  virtual void Changed();
  virtual void Changing();
  virtual void InsertItem(Integer Index, const String& S, TObject* AObject);
  void ExchangeItems(Integer Index1, Integer Index2);

  std::vector<TStringItem> FList;

 private:
  void CheckIndex(Integer Index, Integer Limit) const;

  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TDuplicates FDuplicates = dupIgnore;
};
