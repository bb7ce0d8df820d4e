// Basic types of the run-time library stand-in: the scalar names the engine is
// written in, UTF-16 text, byte strings and small sets over enumerations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

using Integer = int32_t;
using Cardinal = uint32_t;
using Int64 = int64_t;
using UInt64 = uint64_t;
using Word = uint16_t;
using SmallInt = int16_t;
using Byte = uint8_t;
using ShortInt = int8_t;
using Single = float;
using Double = double;
using Extended = double;
using Boolean = bool;
using NativeInt = intptr_t;
using NativeUInt = uintptr_t;
using Pointer = void*;

// Text is UTF-16 inside the program.
using Char = char16_t;
using String = std::u16string;
using StringView = std::u16string_view;
using PChar = const Char*;

// Byte strings: the code page is the caller's business (UTF-8 unless a name says otherwise).
using RawByteString = std::string;
using AnsiString = std::string;
using UTF8String = std::string;
using TBytes = std::vector<uint8_t>;

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

struct TPoint {
  Integer X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TPointF {
  Single X = 0, Y = 0;
  friend bool operator==(const TPointF&, const TPointF&) = default;
};

struct TRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  Integer Width() const { return Right - Left; }
  Integer Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TRectF {
  Single Left = 0, Top = 0, Right = 0, Bottom = 0;
  Single Width() const { return Right - Left; }
  Single Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRectF&, const TRectF&) = default;
};

struct TSize {
  Integer cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// `set of T` over an enumeration with at most 256 members. Bit n is member n. A set
// of at most 8, 16, 24 or 32 members takes that many bits: flag sets sit in
// objects made by the million (text runs, line blocks, measures), where a 64-bit
// word and its alignment padding cost a tenth of the object. (24 bits are three
// bytes, aligned as one, so that a byte of other fields completes their word.)
template <class E, size_t N = 256>
class TSet {
  static_assert(std::is_enum_v<E>, "TSet holds members of an enumeration");
  using Word = std::conditional_t<
      N <= 8 || (N > 16 && N <= 24), uint8_t,
      std::conditional_t<N <= 16, uint16_t, std::conditional_t<N <= 32, uint32_t, uint64_t>>>;
  static constexpr size_t kBits = sizeof(Word) * 8;
  static constexpr size_t kWords = (N + kBits - 1) / kBits;
  Word bits_[kWords] = {};
  static constexpr Word Bit(size_t o) { return Word(Word(1) << (o % kBits)); }

  static constexpr size_t Ord(E e) { return static_cast<size_t>(e); }

 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> members) {
    for (E e : members) Include(e);
  }

  constexpr bool Contains(E e) const {
    const size_t o = Ord(e);
    return o < N && (bits_[o / kBits] & Bit(o)) != 0;
  }
  constexpr TSet& Include(E e) {
    const size_t o = Ord(e);
    if (o < N) bits_[o / kBits] = Word(bits_[o / kBits] | Bit(o));
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    const size_t o = Ord(e);
    if (o < N) bits_[o / kBits] = Word(bits_[o / kBits] & Word(~Bit(o)));
    return *this;
  }
  constexpr bool Empty() const {
    for (Word w : bits_)
      if (w) return false;
    return true;
  }
  // The low 64 members as an integer, for sets stored in a byte, word or dword.
  constexpr uint64_t AsBits() const {
    uint64_t b = 0;
    for (size_t i = 0; i < kWords && i * kBits < 64; ++i) b |= uint64_t(bits_[i]) << (i * kBits);
    return b;
  }
  static constexpr TSet FromBits(uint64_t b) {
    TSet s;
    for (size_t i = 0; i < kWords && i * kBits < 64; ++i) s.bits_[i] = Word(b >> (i * kBits));
    return s;
  }

  constexpr TSet operator+(const TSet& o) const {
    TSet r;
    for (size_t i = 0; i < kWords; ++i) r.bits_[i] = Word(bits_[i] | o.bits_[i]);
    return r;
  }
  constexpr TSet operator-(const TSet& o) const {
    TSet r;
    for (size_t i = 0; i < kWords; ++i) r.bits_[i] = Word(bits_[i] & Word(~o.bits_[i]));
    return r;
  }
  constexpr TSet operator*(const TSet& o) const {
    TSet r;
    for (size_t i = 0; i < kWords; ++i) r.bits_[i] = Word(bits_[i] & o.bits_[i]);
    return r;
  }
  constexpr TSet& operator+=(const TSet& o) { return *this = *this + o; }
  constexpr TSet& operator-=(const TSet& o) { return *this = *this - o; }
  constexpr TSet& operator*=(const TSet& o) { return *this = *this * o; }
  constexpr TSet& operator+=(E e) { return Include(e); }
  constexpr TSet& operator-=(E e) { return Exclude(e); }
  // Subset test (`a <= b` in the design's notation).
  constexpr bool operator<=(const TSet& o) const { return (*this - o).Empty(); }
  friend constexpr bool operator==(const TSet&, const TSet&) = default;

  // for-in over the members, in ordinal order.
  class iterator {
    const TSet* s_;
    size_t i_;
    constexpr void Skip() {
      while (i_ < N && !s_->Contains(static_cast<E>(i_))) ++i_;
    }

   public:
    constexpr iterator(const TSet* s, size_t i) : s_(s), i_(i) { Skip(); }
    constexpr E operator*() const { return static_cast<E>(i_); }
    constexpr iterator& operator++() {
      ++i_;
      Skip();
      return *this;
    }
    constexpr bool operator!=(const iterator& o) const { return i_ != o.i_; }
  };
  constexpr iterator begin() const { return iterator(this, 0); }
  constexpr iterator end() const { return iterator(this, N); }
};
