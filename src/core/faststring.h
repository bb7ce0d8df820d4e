// Chunked append-only text builders. Appended text never moves: an append that
// does not fit the current chunk starts a new one, and the whole text is joined
// once at the end. Callers with tight loops may test Tail()->Used + n <=
// Tail()->Capacity themselves, write into the tail buffer, and call NewChunk only
// when the text does not fit.
#pragma once

#include "rtl/object.h"

class TStream;

template <class Unit>
struct TFastChunk {
  Unit* Buffer = nullptr;
  Integer Capacity = 0;
  Integer Used = 0;
  TFastChunk* Next = nullptr;
};

// The chunk chain shared by both builders; Unit is a UTF-16 code unit or a byte.
template <class Unit>
class TFastChunks {
 public:
  using TChunk = TFastChunk<Unit>;
  using TText = std::basic_string<Unit>;
  using TView = std::basic_string_view<Unit>;

  explicit TFastChunks(Integer ADelta) : FMinChunk(ADelta > 0 ? ADelta : 1) {}
  TFastChunks(const TFastChunks&) = delete;
  TFastChunks& operator=(const TFastChunks&) = delete;
  ~TFastChunks() { Clear(); }

  // A write position with room for at least n units; the room left in the old
  // tail is abandoned.
  Unit* NewChunk(Integer n);
  // Room for n units at the tail (NewChunk when they do not fit); the caller adds
  // what it wrote to Tail()->Used.
  Unit* Reserve(Integer n) {
    if (FTail->Used + n > FTail->Capacity) return NewChunk(n);
    return FTail->Buffer + FTail->Used;
  }
  void Put(const Unit* src, Integer len) {
    if (len <= 0) return;
    Unit* d = Reserve(len);
    __builtin_memcpy(d, src, sizeof(Unit) * size_t(len));
    FTail->Used += len;
  }
  void PutChar(Unit c) {
    if (FTail->Used >= FTail->Capacity) NewChunk(1);
    FTail->Buffer[FTail->Used++] = c;
  }
  void PutInt(Int64 v);
  void PutDecimal(Extended v, Integer digits);

  TChunk* Tail() { return FTail; }
  const TChunk* First() const { return &FFirst; }
  Integer TotalLength() const { return FTotal + FTail->Used; }

  void Clear();
  void ToText(TText& s) const;
  // ToText, then Clear; each chunk is freed once copied, so a large text is not
  // held twice at any moment.
  void TakeText(TText& s);
  void ToTextFrom(TText& s, Integer startPos) const;
  void DeleteFromEnd(Integer count);
  void TrimTrailing(bool blanks);
  bool StartsWith(TView s) const;
  bool EndsWith(TView s) const;
  Integer PosOf(TView s) const;
  Unit LastChar() const;
  void SaveToBuffer(Unit* dest) const;

 private:
  // Frees every chunk, appending each to Into first when it is given.
  void FreeChunks(TText* Into);

  TChunk FFirst;
  TChunk* FTail = &FFirst;
  Integer FTotal = 0;
  Integer FMinChunk;
};

extern template class TFastChunks<Char>;
extern template class TFastChunks<char>;

// UTF-16 text builder. Appenders return the builder so that calls chain.
class TFastString : public TObject {
  VM_CLASS(TFastString, TObject)
 public:
  using TChunk = TFastChunk<Char>;

  // ADelta: the least size of every chunk (65535 suits document-sized output).
  explicit TFastString(Integer ADelta = 65535) : FChunks(ADelta) {}

  // Character set that a serialiser names in an HTML head it writes; the builder
  // itself never reads it.
  String Charset;

  Char* NewChunk(Integer n) { return FChunks.NewChunk(n); }
  TChunk* Tail() { return FChunks.Tail(); }

  TFastString& Add(StringView s) {
    FChunks.Put(s.data(), Integer(s.size()));
    return *this;
  }
  TFastString& Add(const Char* src, Integer len) {
    FChunks.Put(src, len);
    return *this;
  }
  TFastString& AddChar(Char c) {
    FChunks.PutChar(c);
    return *this;
  }
  TFastString& Add2Char(Char c1, Char c2) {
    Char* d = FChunks.Reserve(2);
    d[0] = c1;
    d[1] = c2;
    Tail()->Used += 2;
    return *this;
  }
  TFastString& AddSpaces(Integer count);
  TFastString& AddInt(Integer v) {
    FChunks.PutInt(v);
    return *this;
  }
  // Fixed-point text with at most `digits` decimals, halves to even, "." as the
  // separator, no trailing fraction zeros and no leading zero before the point.
  TFastString& AddDecimal(Extended v, Integer digits) {
    FChunks.PutDecimal(v, digits);
    return *this;
  }

  void ToString(String& s) const { FChunks.ToText(s); }
  // From the 1-based position startPos to the end.
  void ToStringFrom(String& s, Integer startPos) const { FChunks.ToTextFrom(s, startPos); }
  // The text; the builder is left empty.
  String TakeString() {
    String s;
    FChunks.TakeText(s);
    return s;
  }
  String AsString() const {
    String s;
    FChunks.ToText(s);
    return s;
  }
  Integer TotalLength() const { return FChunks.TotalLength(); }

  void Clear() { FChunks.Clear(); }
  void DeletefromEnd(Integer count) { FChunks.DeleteFromEnd(count); }
  void TrimTrailingSpaces() { FChunks.TrimTrailing(false); }
  void TrimTrailingBlanks() { FChunks.TrimTrailing(true); }
  bool StartsWith(StringView s) const { return FChunks.StartsWith(s); }
  bool EndsWith(StringView s) const { return FChunks.EndsWith(s); }
  // 1-based position of the first occurrence, 0 when absent. A match must lie
  // within two neighbouring chunks.
  Integer PosOf(StringView s) const { return FChunks.PosOf(s); }
  Char LastChar() const { return FChunks.LastChar(); }
  // Copies the text (no terminator) into memory of at least TotalLength() units.
  void SavetoBuffer(Char* buffer) const { FChunks.SaveToBuffer(buffer); }
  // Writes the text as UTF-16LE code units, without a byte-order mark.
  void SavetoStream(TStream* AStream) const;

 private:
  TFastChunks<Char> FChunks;
};

// Byte-string builder; UTF-16 text is appended as UTF-8 by AddUTF8.
class TFastRawString : public TObject {
  VM_CLASS(TFastRawString, TObject)
 public:
  using TChunk = TFastChunk<char>;

  explicit TFastRawString(Integer ADelta = 65535) : FChunks(ADelta) {}

  char* NewChunk(Integer n) { return FChunks.NewChunk(n); }
  TChunk* Tail() { return FChunks.Tail(); }

  TFastRawString& Add(std::string_view s) {
    FChunks.Put(s.data(), Integer(s.size()));
    return *this;
  }
  TFastRawString& Add(const char* src, Integer len) {
    FChunks.Put(src, len);
    return *this;
  }
  TFastRawString& AddChar(char c) {
    FChunks.PutChar(c);
    return *this;
  }
  TFastRawString& Add2Char(char c1, char c2) {
    char* d = FChunks.Reserve(2);
    d[0] = c1;
    d[1] = c2;
    Tail()->Used += 2;
    return *this;
  }
  TFastRawString& AddSpaces(Integer count);
  TFastRawString& AddInt(Integer v) {
    FChunks.PutInt(v);
    return *this;
  }
  // UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
  TFastRawString& AddUTF8(StringView s);

  void ToString(RawByteString& s) const { FChunks.ToText(s); }
  void ToUTF8String(UTF8String& s) const { FChunks.ToText(s); }
  RawByteString AsString() const {
    RawByteString s;
    FChunks.ToText(s);
    return s;
  }
  Integer TotalLength() const { return FChunks.TotalLength(); }

  void Clear() { FChunks.Clear(); }
  bool StartsWith(std::string_view s) const { return FChunks.StartsWith(s); }
  Integer PosOf(std::string_view s) const { return FChunks.PosOf(s); }

 private:
  TFastChunks<char> FChunks;
};
