// name: the naming table.
#pragma once

#include "fonts/otffont.h"

struct TOTFNameRecord {
  Word platformID = 0;
  Word encodingID = 0;
  Word languageID = 0;
  Word nameID = 0;
  Word length = 0;
  Word offset = 0;
};

struct TOTFLangTagRecord {
  Word length = 0;
  Word offset = 0;
};

class TOTFNameTable : public TOTFTable {
  VM_CLASS(TOTFNameTable, TOTFTable)
 public:
  using TOTFTable::TOTFTable;

  Word format = 0;
  Word count = 0;
  Word stringOffset = 0;
  std::vector<TOTFNameRecord> NameRecords;
  // One byte string per record, as stored: one byte per character on the
  // Macintosh platform, UTF-16 big-endian on the Windows platform.
  std::vector<TBytes> Strings;
  // Language tags are not read: a format 1 table reads as having none.
  Word langTagCount = 0;
  std::vector<TOTFLangTagRecord> LangTagRecords;

  void AddName(Word PlatformID, Word EncodingID, Word LanguageID, Word NameID, const TBytes& Bytes);
  bool HasName(Word PlatformID, Word NameID) const;
  // Gives the family, full and PostScript names NewName and the style names
  // "Regular", and adds the Macintosh and Windows names 0 to 6 that are missing.
  void Rename(const String& NewName);

 protected:
  void ReadData(TOTFReader& R) override;
  // Record lengths and offsets are rebuilt: the strings follow in record order.
  void WriteData(TOTFWriter& W) override;
};

// Two bytes per UTF-16 code unit, high byte first.
TBytes StrToUTF16BE(const String& Text);
