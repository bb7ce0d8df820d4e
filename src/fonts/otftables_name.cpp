/*
 * Holds the font's names as records with a parallel list of byte strings, and reads, edits and
 * writes them. A record and its string share an index, so code that adds to one list must first
 * bring the other to the same length. Lengths and offsets in the records matter only while
 * reading; saving derives them again from the strings. Renaming first overwrites the names already
 * present, then appends the missing ones.
 */
#include "fonts/otftables_name.h"

#include "core/urlcoding.h"

VM_IMPLEMENT_CLASS(TOTFNameTable)

TBytes StrToUTF16BE(const String& Text) {
  // U+20AC becomes the bytes 20 AC; a surrogate pair gives four bytes, high surrogate first.
  TBytes b;
  b.reserve(Text.size() * 2);
  for (Char c : Text) {
    b.push_back(uint8_t(c >> 8));
    b.push_back(uint8_t(c));
  }
  return b;
}

void TOTFNameTable::ReadData(TOTFReader& R) {
  format = R.U16();
  count = R.U16();
  stringOffset = R.U16();
  NameRecords.resize(count);
  for (TOTFNameRecord& n : NameRecords) {
    n.platformID = R.U16();
    n.encodingID = R.U16();
    n.languageID = R.U16();
    n.nameID = R.U16();
    n.length = R.U16();
    n.offset = R.U16();
  }
  // Records may share strings, but a hostile table could make thousands of them
  // point at its whole length: the bytes copied are bounded.
  UInt64 budget = 16 * UInt64(R.Size()) + 65536;
  // Sized before copying, so records left out by the budget still have an entry. A 1000-byte table
  // may copy 81536 bytes: of 100 records with 900 bytes each, the first 90 are copied.
  Strings.resize(count);
  for (size_t i = 0; i < NameRecords.size(); ++i) {
    TOTFReader s = R.Sub(size_t(stringOffset) + NameRecords[i].offset, NameRecords[i].length);
    if (s.Size() > budget) break;
    budget -= s.Size();
    Strings[i] = s.Bytes(s.Size());
  }
  langTagCount = 0;
  LangTagRecords.clear();
}

void TOTFNameTable::WriteData(TOTFWriter& W) {
  count = Word(NameRecords.size());
  Strings.resize(NameRecords.size());
  // The strings start right after the header and the 12-byte records: two records give 30, or 32
  // in format 1 without language tags.
  stringOffset = format == 1 ? Word(8 + 12 * count + 4 * langTagCount) : Word(6 + 12 * count);
  Word offset = 0;
  for (size_t i = 0; i < NameRecords.size(); ++i) {
    NameRecords[i].length = Word(Strings[i].size());
    // Offsets count from the start of the string area, so strings of 4 and 10 bytes get 0 and 4.
    // Strings that shared bytes when read are stored separately.
    NameRecords[i].offset = offset;
    offset = Word(offset + NameRecords[i].length);
  }
  W.U16(format);
  W.U16(count);
  W.U16(stringOffset);
  for (const TOTFNameRecord& n : NameRecords) {
    W.U16(n.platformID);
    W.U16(n.encodingID);
    W.U16(n.languageID);
    W.U16(n.nameID);
    W.U16(n.length);
    W.U16(n.offset);
  }
  if (format == 1) {
    W.U16(langTagCount);
    for (Integer i = 0; i < langTagCount; ++i) {
      const TOTFLangTagRecord t = size_t(i) < LangTagRecords.size() ? LangTagRecords[size_t(i)] : TOTFLangTagRecord{};
      W.U16(t.length);
      W.U16(t.offset);
    }
  }
  for (const TBytes& s : Strings) W.Bytes(s);
}

void TOTFNameTable::AddName(Word PlatformID, Word EncodingID, Word LanguageID, Word NameID, const TBytes& Bytes) {
  TOTFNameRecord n;
  n.platformID = PlatformID;
  n.encodingID = EncodingID;
  n.languageID = LanguageID;
  n.nameID = NameID;
  n.length = Word(Bytes.size());
  // Evens out the lists first, so that both new entries land at the same index.
  Strings.resize(NameRecords.size());
  NameRecords.push_back(n);
  Strings.push_back(Bytes);
  ++count;
}

// Encoding and language are ignored: a name in one language counts as present for the platform.
bool TOTFNameTable::HasName(Word PlatformID, Word NameID) const {
  for (const TOTFNameRecord& n : NameRecords)
    if (n.platformID == PlatformID && n.nameID == NameID) return true;
  return false;
}

void TOTFNameTable::Rename(const String& NewName) {
  Strings.resize(NameRecords.size());
  for (size_t i = 0; i < NameRecords.size(); ++i) {
    const TOTFNameRecord& n = NameRecords[i];
    String text;
    switch (n.nameID) {
      case 1: case 3: case 4: case 6: case 16: case 21:
        text = NewName;
        break;
      case 2: case 17: case 22:
        text = u"Regular";
        break;
      default:
        // Continues the record loop, not just the switch, so other names keep their bytes.
        continue;
    }
    if (n.platformID == 1)
      Strings[i] = StrToBytes(text);
    else if (n.platformID == 3)
      Strings[i] = StrToUTF16BE(text);
  }
  // Indexed by name ID; used only for names the platform lacks.
  const String standard[7] = {u"Copyright(c)", NewName, u"", u"Corvanta", NewName, u"Version 1.0", NewName};
  for (Word id = 0; id <= 6; ++id)
    if (!HasName(1, id)) AddName(1, 0, 0, id, StrToBytes(standard[id]));
  for (Word id = 0; id <= 6; ++id)
    if (!HasName(3, id)) AddName(3, 1, 1033, id, StrToUTF16BE(standard[id]));
}
