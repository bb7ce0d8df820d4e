// Settings files with their reflection.
#include "rtti/inifiles.h"

#include "rtl/codepages.h"
#include "rtl/datetime.h"
#include "rtl/fileutils.h"
#include "rtl/floattext.h"
#include "rtti/rttitypes.h"

// Holds a settings file in memory as sections of key and value texts, and registers the class for
// scripts. The constructor loads the file once; reads are then answered from memory, with typed
// readers converting the stored text and falling back to the caller's default. Sections and keys
// each sit in an ordered list beside an index from lower-case name to position, which gives
// lookups without regard to case and keeps the file's order. Each change updates list and index
// together, then Modified writes the whole file again.
VM_IMPLEMENT_CLASS(EIniFileException)
VM_IMPLEMENT_CLASS(TIniFile)

namespace {

bool HasLineBreak(const String& S) { return S.find_first_of(u"\r\n") != String::npos; }

}  // namespace

TIniFile::TIniFile(const String& AFileName) : FFileName(AFileName) {
  // A missing file is no error: the object starts with no sections, and the first write saves the
  // file.
  if (FileExists(FFileName)) Load();
}

void TIniFile::Load() {
  TStringList lines;
  // Modified saves UTF-8 without a byte order mark, so the encoding has to be named before loading
  // for such a file to read back correctly.
  lines.SetDefaultEncoding(TEncoding::UTF8());
  lines.LoadFromFile(FFileName);
  TSection* cur = nullptr;
  for (Integer i = 0; i < lines.Count(); ++i) {
    const String line = Trim(lines.Strings(i));
    // Blank and comment lines are not stored, so a later Modified does not write them back.
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line[0] == u'[') {
      const size_t close = line.find(u']');
      // For "[Main] x" the bracket is at 5, so 4 characters from position 1 give "Main"; without a
      // closing bracket the rest of the line is the name. A repeated header continues the section
      // already there. cur is set anew at each header, so it is not used after Need has grown
      // FSections.
      cur = &Need(Trim(StringView(line).substr(1, close == String::npos ? String::npos : close - 1)));
      continue;
    }
    const size_t eq = line.find(u'=');
    // Keys before the first section and lines without '=' are not values.
    if (!cur || eq == String::npos) continue;
    // The first '=' splits the line, so a value may hold more of them: "a = b=c" gives key "a" and
    // value "b=c".
    const String ident = Trim(StringView(line).substr(0, eq));
    // The first of a repeated key is the one read.
    if (!ident.empty() && !cur->Index.count(AnsiLowerCase(ident)))
      SetValue(*cur, ident, Trim(StringView(line).substr(eq + 1)));
  }
}

const TIniFile::TSection* TIniFile::Find(const String& Section) const {
  const auto it = FIndex.find(AnsiLowerCase(Section));
  return it == FIndex.end() ? nullptr : &FSections[it->second];
}

const String* TIniFile::FindValue(const String& Section, const String& Ident) const {
  const TSection* s = Find(Section);
  if (!s) return nullptr;
  const auto it = s->Index.find(AnsiLowerCase(Ident));
  // The pointer leads into the stored values, so it must not be kept across a change to them. Null
  // means the section or key is absent, whereas a key with no text gives a pointer to an empty
  // value.
  return it == s->Index.end() ? nullptr : &s->Values[it->second].second;
}

TIniFile::TSection& TIniFile::Need(const String& Section) {
  const String key = AnsiLowerCase(Section);
  const auto it = FIndex.find(key);
  if (it != FIndex.end()) return FSections[it->second];
  // The size before push_back is the position the new section is about to take, so the index entry
  // must be made first.
  FIndex.emplace(key, FSections.size());
  FSections.push_back(TSection{Section, {}, {}});
  return FSections.back();
}

void TIniFile::SetValue(TSection& S, const String& Ident, const String& Value) {
  const String key = AnsiLowerCase(Ident);
  const auto it = S.Index.find(key);
  if (it != S.Index.end()) {
    // An existing key keeps its place and its first spelling; only the value changes.
    S.Values[it->second].second = Value;
    return;
  }
  S.Index.emplace(key, S.Values.size());
  S.Values.emplace_back(Ident, Value);
}

bool TIniFile::SectionExists(const String& Section) const { return Find(Section) != nullptr; }

bool TIniFile::ValueExists(const String& Section, const String& Ident) const {
  return FindValue(Section, Ident) != nullptr;
}

String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const {
  const String* v = FindValue(Section, Ident);
  // Default stands in for an absent key only; a key stored with an empty value returns the empty
  // text.
  return v ? *v : Default;
}

Integer TIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) const {
  String v = ReadString(Section, Ident, String());
  // Rewrites the C prefix to the run time's '$' for hexadecimal: "0x1F" becomes "$1F" and reads as
  // 31.
  if (v.size() > 2 && v[0] == u'0' && (v[1] == u'x' || v[1] == u'X')) v = u"$" + v.substr(2);
  return StrToIntDef(v, Default);
}

bool TIniFile::ReadBool(const String& Section, const String& Ident, bool Default) const {
  // Works through the integer reader, so any nonzero number is true, while a word such as "true"
  // is not a number and gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const String& Section, const String& Ident, double Default) const {
  const String v = ReadString(Section, Ident, String());
  // An absent key and an empty value both give Default, as does text that is not a number.
  return v.empty() ? Default : double(StrToFloatDef(v, Default));
}

namespace {

using TIniDateReader = bool (*)(StringView, TDateTime&, const TFormatSettings&);

TDateTime ReadIniDate(const TIniFile& F, const String& Section, const String& Ident, TDateTime Default,
                      TIniDateReader Reader) {
  const String v = F.ReadString(Section, Ident, String());
  TDateTime r;
  // r counts only when Reader succeeds; absent, empty or unreadable text gives Default.
  return !v.empty() && Reader(v, r, FormatSettings()) ? r : Default;
}

}  // namespace

TDateTime TIniFile::ReadDate(const String& Section, const String& Ident, TDateTime Default) const {
  return ReadIniDate(*this, Section, Ident, Default, TryStrToDate);
}

TDateTime TIniFile::ReadDateTime(const String& Section, const String& Ident, TDateTime Default) const {
  return ReadIniDate(*this, Section, Ident, Default, TryStrToDateTime);
}

TDateTime TIniFile::ReadTime(const String& Section, const String& Ident, TDateTime Default) const {
  return ReadIniDate(*this, Section, Ident, Default, TryStrToTime);
}

void TIniFile::Modified() {
  TStringList lines;
  for (const TSection& s : FSections) {
    lines.Add(u"[" + s.Name + u"]");
    for (const auto& [k, v] : s.Values) lines.Add(k + u"=" + v);
    // The blank line after each section is for readers of the file; Load skips it.
    lines.Add(String());
  }
  lines.SetWriteBOM(false);
  lines.SaveToFile(FFileName, TEncoding::UTF8());
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  if (!WritesAllowed) throw EInOutError(u"TIniFile.WriteString is not allowed here");
  // A line break would add lines of its own to the file: other keys or sections.
  if (Section.empty() || Ident.empty() || HasLineBreak(Section) || HasLineBreak(Ident) || HasLineBreak(Value) ||
      Ident.find(u'=') != String::npos || Section.find(u']') != String::npos)
    throw EIniFileException(u"Invalid section or key for %s", {FFileName});
  // The checks come before Need, so a refused call adds no section. '=' in a key and ']' in a
  // section name are refused because Load ends those names there; '=' in a value is fine. Key and
  // value are trimmed here because Load trims them too.
  SetValue(Need(Section), Trim(Ident), Trim(Value));
  Modified();
}

void TIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  // Like the other typed writers, this goes through WriteString and so shares its permission
  // check, its name checks and its rewrite of the file.
  WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  // Digits rather than words, because ReadBool reads the value as an integer.
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

void TIniFile::WriteFloat(const String& Section, const String& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

void TIniFile::WriteDate(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateToStr(Value));
}

void TIniFile::WriteDateTime(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateTimeToStr(Value));
}

void TIniFile::WriteTime(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, TimeToStr(Value));
}

void TIniFile::ReadSection(const String& Section, TStrings* Strings) const {
  if (!Strings) return;
  // The list is cleared before the lookup, so an unknown section leaves it empty rather than with
  // old entries.
  Strings->Clear();
  if (const TSection* s = Find(Section))
    for (const auto& kv : s->Values) Strings->Add(kv.first);
}

void TIniFile::ReadSections(TStrings* Strings) const {
  if (!Strings) return;
  Strings->Clear();
  for (const TSection& s : FSections) Strings->Add(s.Name);
}

void TIniFile::ReadSectionValues(const String& Section, TStrings* Strings) const {
  if (!Strings) return;
  Strings->Clear();
  if (const TSection* s = Find(Section))
    for (const auto& [k, v] : s->Values) Strings->Add(k + u"=" + v);
}

void TIniFile::EraseSection(const String& Section) {
  if (!WritesAllowed) throw EInOutError(u"TIniFile.EraseSection is not allowed here");
  const auto it = FIndex.find(AnsiLowerCase(Section));
  // An unknown section changes nothing, so the file is not rewritten.
  if (it == FIndex.end()) return;
  FSections.erase(FSections.begin() + ptrdiff_t(it->second));
  // Erasing moves later sections down, so the stored positions are rebuilt: with A, B, C at 0, 1,
  // 2, erasing A leaves B at 0 and C at 1. The iterator is dead after the clear, so its position
  // must be used before.
  FIndex.clear();
  for (size_t i = 0; i < FSections.size(); ++i) FIndex.emplace(AnsiLowerCase(FSections[i].Name), i);
  Modified();
}

void TIniFile::DeleteKey(const String& Section, const String& Ident) {
  if (!WritesAllowed) throw EInOutError(u"TIniFile.DeleteKey is not allowed here");
  const auto it = FIndex.find(AnsiLowerCase(Section));
  if (it == FIndex.end()) return;
  TSection& s = FSections[it->second];
  const auto k = s.Index.find(AnsiLowerCase(Ident));
  if (k == s.Index.end()) return;
  s.Values.erase(s.Values.begin() + ptrdiff_t(k->second));
  // The key positions shift in the same way and are rebuilt. A section that loses its last key
  // stays, and its header is still written.
  s.Index.clear();
  for (size_t i = 0; i < s.Values.size(); ++i) s.Index.emplace(AnsiLowerCase(s.Values[i].first), i);
  Modified();
}

VM_RTTI(TIniFile, u"System.IniFiles") {
  using I = TIniFile;
  R.Property(u"FileName", &I::FileName, nullptr, mvPublic);
  R.Method(u"SectionExists", &I::SectionExists, {u"Section"});
  R.Method(u"ValueExists", &I::ValueExists, {u"Section", u"Ident"});
  R.Method(u"ReadString", &I::ReadString, {u"Section", u"Ident", u"Default"});
  R.Method(u"ReadInteger", &I::ReadInteger, {u"Section", u"Ident", u"Default"});
  R.Method(u"ReadBool", &I::ReadBool, {u"Section", u"Ident", u"Default"});
  R.Method(u"ReadFloat", &I::ReadFloat, {u"Section", u"Ident", u"Default"});
  // The date members carry their date kinds, so scripts see dates, not numbers.
  const auto dated = [](TRttiMethod* M, const TRttiType* T, bool Reads) {
    // Parameter 2 is Default in the readers and Value in the writers, so every method passed here
    // needs at least three parameters.
    M->Parameters[2].ParamType = T;
    if (!Reads) return;
    M->ReturnType = T;
    // The old invoker is moved into the new one before the assignment, so Inner calls the original
    // method and not itself. Its numeric result is then wrapped again as a value of the date kind
    // T.
    M->Invoker = [T, Inner = std::move(M->Invoker)](TObject* I, const TClass* C, std::vector<TValue>& A) {
      return TValue::FromFloat(T, Inner(I, C, A).AsExtended());
    };
  };
  dated(R.Method(u"ReadDate", &I::ReadDate, {u"Section", u"Ident", u"Default"}), DateType(), true);
  dated(R.Method(u"ReadDateTime", &I::ReadDateTime, {u"Section", u"Ident", u"Default"}), DateTimeType(), true);
  dated(R.Method(u"ReadTime", &I::ReadTime, {u"Section", u"Ident", u"Default"}), TimeType(), true);
  R.Method(u"WriteString", &I::WriteString, {u"Section", u"Ident", u"Value"});
  R.Method(u"WriteInteger", &I::WriteInteger, {u"Section", u"Ident", u"Value"});
  R.Method(u"WriteBool", &I::WriteBool, {u"Section", u"Ident", u"Value"});
  R.Method(u"WriteFloat", &I::WriteFloat, {u"Section", u"Ident", u"Value"});
  // The writers return nothing, so only their parameter kind changes and the invoker stays as it
  // is.
  dated(R.Method(u"WriteDate", &I::WriteDate, {u"Section", u"Ident", u"Value"}), DateType(), false);
  dated(R.Method(u"WriteDateTime", &I::WriteDateTime, {u"Section", u"Ident", u"Value"}), DateTimeType(), false);
  dated(R.Method(u"WriteTime", &I::WriteTime, {u"Section", u"Ident", u"Value"}), TimeType(), false);
  R.Method(u"ReadSection", &I::ReadSection, {u"Section", u"Strings"});
  R.Method(u"ReadSections", &I::ReadSections, {u"Strings"});
  R.Method(u"ReadSectionValues", &I::ReadSectionValues, {u"Section", u"Strings"});
  R.Method(u"EraseSection", &I::EraseSection, {u"Section"});
  R.Method(u"DeleteKey", &I::DeleteKey, {u"Section", u"Ident"});
  R.Method(u"UpdateFile", &I::UpdateFile);
}
