// Settings files of sections and key=value lines, read at creation; every write
// reaches the file at once.
#pragma once

#include <unordered_map>
#include <vector>

#include "rtl/stringlist.h"

VM_EXCEPTION(EIniFileException, Exception)

class TIniFile : public TObject {
  VM_CLASS(TIniFile, TObject)
 public:
  // Reads the file when it exists (UTF-8 unless a byte order mark says otherwise).
  explicit TIniFile(const String& AFileName);

  // Cleared by a host that lets the creator read but not change files: writes then
  // raise EInOutError.
  bool WritesAllowed = true;

  const String& FileName() const { return FFileName; }
  bool SectionExists(const String& Section) const;
  bool ValueExists(const String& Section, const String& Ident) const;
  String ReadString(const String& Section, const String& Ident, const String& Default) const;
  // Decimal, $hex or 0x hex; anything else gives Default.
  Integer ReadInteger(const String& Section, const String& Ident, Integer Default) const;
  bool ReadBool(const String& Section, const String& Ident, bool Default) const;
  double ReadFloat(const String& Section, const String& Ident, double Default) const;
  // The short date, long time or both (the time only when not midnight) of the
  // run-time's format settings; a value that does not read gives Default.
  TDateTime ReadDate(const String& Section, const String& Ident, TDateTime Default) const;
  TDateTime ReadDateTime(const String& Section, const String& Ident, TDateTime Default) const;
  TDateTime ReadTime(const String& Section, const String& Ident, TDateTime Default) const;
  void WriteString(const String& Section, const String& Ident, const String& Value);
  void WriteInteger(const String& Section, const String& Ident, Integer Value);
  void WriteBool(const String& Section, const String& Ident, bool Value);
  void WriteFloat(const String& Section, const String& Ident, double Value);
  void WriteDate(const String& Section, const String& Ident, TDateTime Value);
  void WriteDateTime(const String& Section, const String& Ident, TDateTime Value);
  void WriteTime(const String& Section, const String& Ident, TDateTime Value);
  // Key names, section names, and key=value lines, into Strings (cleared first).
  void ReadSection(const String& Section, TStrings* Strings) const;
  void ReadSections(TStrings* Strings) const;
  void ReadSectionValues(const String& Section, TStrings* Strings) const;
  void EraseSection(const String& Section);
  void DeleteKey(const String& Section, const String& Ident);
  // Writes reach the file at once; kept for scripts that call it.
  void UpdateFile() {}

 private:
  struct TSection {
    String Name;
    std::vector<std::pair<String, String>> Values;
    std::unordered_map<String, size_t> Index;  // lower-cased key to its place
  };
  const TSection* Find(const String& Section) const;
  const String* FindValue(const String& Section, const String& Ident) const;
  TSection& Need(const String& Section);
  void Modified();
  void Load();
  static void SetValue(TSection& S, const String& Ident, const String& Value);

  String FFileName;
  std::vector<TSection> FSections;
  std::unordered_map<String, size_t> FIndex;  // lower-cased section name to its place
};
