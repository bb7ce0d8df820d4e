// Fonts as the canvas classes make them: the attributes layout and the recorders
// read, the family after generic names are resolved, and a width cache whose
// look-ups of a character range allocate nothing.
#pragma once

#include <bit>
#include <memory>
#include <utility>
#include <vector>

#include "core/dictionaries.h"
#include "core/fontstyles.h"
#include "draw/textruns.h"

class THtFont;
class THtFontCollection;

// A font's width cache: measured texts and their widths. A page measures tens of
// thousands of words, so the table holds one 16-byte slot per text, with no
// record or string of its own: a text of up to seven units none past FFh (most
// words) sits in its slot, so that a look-up reads one place in memory; a
// longer one goes end to end into shared blocks (after its length, in bytes
// when it can).
class THtFontWidths {
 public:
  THtFontWidths() = default;
  THtFontWidths(const THtFontWidths&) = delete;
  THtFontWidths& operator=(const THtFontWidths&) = delete;

  bool Find(const Char* P, size_t Len, Single& W) const {
    if (Len == 1 && P[0] < kOneMax) {
      if (!(FOneKnown[P[0] / 64] >> (P[0] % 64) & 1)) return false;
      W = FOne[P[0]];
      return true;
    }
    return FindText(P, Len, W);
  }
  // Stores the width, replacing that of an equal text.
  void Add(const Char* P, size_t Len, Single W);
  void Clear();
  size_t Count() const { return FCount; }

 private:
  struct TSlot {
    // The text in the slot (see InSlot), or where it is stored (see Store,
    // even); 0 when free.
    uint64_t Text = 0;
    uint32_t Hash = 0;
    Single Width = 0;
  };
  bool FindText(const Char* P, size_t Len, Single& W) const;
  static bool Equal(uint64_t Slot, uint64_t Own, const Char* P, size_t Len);
  // The slot of the text, or the free slot where it would go; Own is its InSlot form.
  size_t Probe(const Char* P, size_t Len, uint64_t Own, uint32_t Hash) const;
  const Char* Store(const Char* P, size_t Len);
  void Rehash(size_t ACapacity);

  std::vector<TSlot> FSlots;  // a power of two in size, up to three quarters used
  size_t FCount = 0;
  std::vector<std::unique_ptr<Char[]>> FBlocks;
  Char* FFree = nullptr;  // room left in the last block
  size_t FFreeLen = 0;
  // The widths of single ASCII characters (the table holds them too), which
  // line layout asks for around every punctuation mark: a look-up by index.
  static constexpr size_t kOneMax = 128;
  uint64_t FOneKnown[kOneMax / 64] = {};
  Single FOne[kOneMax] = {};
};

// A font's measured short texts: the run records, widths included, that
// cutting and measuring a text gave under one canvas class, letter spacing and
// scale. A big page repeats most of its short texts ("(", "const", "Returns:")
// thousands of times; each is cut and measured once per font.
class THtFontTexts {
 public:
  struct TKey {
    const void* Class = nullptr;  // the canvas class that measured
    uint32_t LetterSpacing = 0, Scale = 0;  // the bits of each
    bool operator==(const TKey&) const = default;
  };
  // Longer texts are mostly one of a kind: not kept.
  static constexpr size_t kTextMax = 64;

  THtFontTexts() = default;
  THtFontTexts(const THtFontTexts&) = delete;
  THtFontTexts& operator=(const THtFontTexts&) = delete;

  // The records kept for Text under Key and their count; nil when none are.
  // Note, when given, is set to a byte kept with the records for the caller's
  // answer about them (0 until the caller sets it; the records never change).
  const THtRunRecord* Find(StringView Text, const TKey& Key, Integer& Count, uint8_t** Note = nullptr) const;
  void Add(StringView Text, const TKey& Key, const THtRunRecord* Records, Integer Count);
  void Clear();
  size_t Count() const { return FCount; }

 private:
  // An entry, 8-byte aligned in a block: the text's units after it (up to a
  // 4-byte boundary), its records after them, so that a look-up reads one
  // place past its slot. Blocks are never moved.
  struct TEntry {
    TKey Key;
    uint16_t Length = 0, Count = 0;  // up to kTextMax each
    mutable uint8_t Note = 0;
    const Char* Text() const { return reinterpret_cast<const Char*>(this + 1); }
    const THtRunRecord* Records() const {
      return reinterpret_cast<const THtRunRecord*>(reinterpret_cast<const char*>(this + 1) + (Length * sizeof(Char) + 3) / 4 * 4);
    }
  };
  // The hash beside where the entry is (see EntryAt), so that a probe past
  // other texts reads no entry.
  struct TSlot {
    uint32_t Hash = 0;
    uint32_t Entry = 0;  // 0 when free
  };
  static uint32_t HashOf(StringView Text, const TKey& Key);
  const TEntry* EntryAt(uint32_t Entry) const;
  // The slot of the text, or the free slot where it would go.
  size_t Probe(StringView Text, const TKey& Key, uint32_t Hash) const;
  uint32_t Store(StringView Text, const TKey& Key, const THtRunRecord* Records, Integer Count);

  std::vector<TSlot> FSlots;  // a power of two in size, up to half used
  size_t FCount = 0;
  std::vector<std::unique_ptr<std::byte[]>> FBlocks;
  size_t FUsed = 0;  // of the last block, in 8-byte words
  size_t FKept = 0;  // units of text plus eight per record, as kept so far
};

class THtFontMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtFont* Create(THtFontCollection* AOwner, const String& AFamily, Single AHeight,
                          THtFontStyles AStyle) const;
  template <class T>
  struct Impl;
};
using THtFontClass = const THtFontMeta*;

class THtFont : public TObject {
  VM_CLASS(THtFont, TObject, THtFontMeta)
 public:
  // RealName is the family passed through the owner's canvas class.
  THtFont(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle);
  THtFont(const THtFont&) = delete;
  THtFont& operator=(const THtFont&) = delete;

  virtual void SetScale(Single Value) { FScale = Value; }
  virtual void SetOpacity(Single Value) { FOpacity = Value; }
  virtual void SetTextDecorationColor(Cardinal Value) { FTextDecorationColor = Value; }
  virtual void SetStyle(THtFontStyles Value) { FStyle = Value; }
  virtual void SetColor(Cardinal Value) { FColor = Value; }
  // The cached width of ALength characters of s from AFirstChar (1-based; the range
  // is clipped to s); looked up in place.
  virtual bool GetWidth(const String& s, Integer AFirstChar, Integer ALength, Single& W) const;
  virtual void AddWidth(const String& s, Single W);
  virtual void AddWidth(const String& s, Integer AFirstChar, Integer ALength, Single W);

  // Ascent, descent and their sum with the line gap in whole pixels (a
  // non-finite metric counting as 0), as line boxes take them: every text
  // asks, so the answer is kept beside the metrics it came from (and read
  // without a call).
  void WholeLineMetrics(Single& AAscent, Single& ADescent, Single& AOwn) const {
    if (!FWhole.Known || FWhole.From[0] != std::bit_cast<uint32_t>(Ascent) ||
        FWhole.From[1] != std::bit_cast<uint32_t>(Descent) || FWhole.From[2] != std::bit_cast<uint32_t>(LineHeight))
      LearnWholeLineMetrics();
    AAscent = FWhole.Ascent;
    ADescent = FWhole.Descent;
    AOwn = FWhole.Own;
  }

  // The width of "i", the least a character takes, for placing the caret:
  // layout never asks, so a back end may measure it when first asked.
  virtual Single MinCharWidth() const { return FMinCharWidth; }
  void SetMinCharWidth(Single Value) { FMinCharWidth = Value; }

  const String& FontKey() const { return FFontKey; }
  void SetFontKey(const String& Value) { FFontKey = Value; }
  Cardinal Color() const { return FColor; }
  Cardinal TextDecorationColor() const { return FTextDecorationColor; }
  Single Size() const { return FSize; }
  Single Height() const { return FHeight; }
  const String& Family() const { return FFamily; }
  Single Scale() const { return FScale; }
  Single Opacity() const { return FOpacity; }
  THtFontStyles Style() const { return FStyle; }
  THtFontWidths& Widths() { return FWidths; }
  THtFontTexts& Texts() { return FTexts; }
  THtFontCollection* Owner() const { return FOwner; }

  String RealName;
  std::vector<String> FontFeatureSettings;
  Single FixedCharWidth = 0, SpaceWidth = 0;
  bool Custom = false, Fixed = false;
  Single Ascent = 0, Descent = 0, LineHeight = 0;

 protected:
  String FFontKey;
  mutable Single FMinCharWidth = 0;
  Cardinal FColor = 0xFF000000;
  Cardinal FTextDecorationColor = 0;
  Single FSize;
  Single FHeight;
  String FFamily;
  Single FScale = 1;
  Single FOpacity = 1;
  THtFontStyles FStyle;
  THtFontWidths FWidths;
  THtFontTexts FTexts;
  THtFontCollection* FOwner;

 private:
  struct TWholeMetrics {
    bool Known = false;
    uint32_t From[3] = {};  // the bits of Ascent, Descent and LineHeight
    Single Ascent = 0, Descent = 0, Own = 0;
  };
  mutable TWholeMetrics FWhole;
  void LearnWholeLineMetrics() const;
};

template <class T>
struct THtFontMeta::Impl : TClassImpl<T, THtFontMeta> {
  using TClassImpl<T, THtFontMeta>::TClassImpl;
  THtFont* Create(THtFontCollection* AOwner, const String& AFamily, Single AHeight,
                  THtFontStyles AStyle) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(AOwner, AFamily, AHeight, AStyle);
    else
      return THtFontMeta::Create(AOwner, AFamily, AHeight, AStyle);
  }
};
