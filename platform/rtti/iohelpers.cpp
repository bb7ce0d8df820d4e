// Files, folders and path names with their reflection.
#include "rtti/iohelpers.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "rtl/datetime.h"
#include "rtl/fileutils.h"
#include "rtl/streams.h"
#include "rtl/unicode.h"
#include "rtti/rttitypes.h"

// Gives scripts file, folder and path operations as class methods, built on std::filesystem, file
// streams and the run-time's path helpers, plus a wildcard search in the FindFirst style. The
// TFile and TDirectory methods that read contents, list or change something first ask the access
// gate, one pointer shared by the process. An error code from std::filesystem is raised as
// EInOutError. The search keeps its state behind the handle in the caller's record: FindFirst
// makes it, FindNext advances it, FindClose frees it.
VM_IMPLEMENT_CLASS(TFile)
VM_IMPLEMENT_CLASS(TDirectory)
VM_IMPLEMENT_CLASS(TPath)

namespace fs = std::filesystem;

namespace {

TFileAccessGate gFileAccessGate = nullptr;

void Accessing(const char16_t* Routine) {
  if (gFileAccessGate) gFileAccessGate(Routine);
}

fs::path NativePath(const String& S) {
  const UTF8String u = StringToUTF8(S);
  return fs::path(std::string(u.begin(), u.end()));
}

String PathText(const fs::path& P) { return UTF8ToString(P.string()); }

[[noreturn]] void Failed(const String& Path, const std::error_code& E) {
  throw EInOutError(u"%s: %s", {Path, UTF8ToString(E.message())});
}

// With Append an existing file is opened and written from its end. In the other cases fmCreate
// starts it empty, where the seek changes nothing, so appending to a missing file creates it.
void WriteFileBytes(const String& Path, const void* Data, size_t Size, bool Append) {
  TFileStream f(Path, Append && FileExists(Path) ? fmOpenReadWrite : fmCreate);
  f.Seek(0, soEnd);
  f.WriteBuffer(Data, Int64(Size));
}

void WriteText(const String& Path, const String& Contents, bool Append) {
  const UTF8String u = StringToUTF8(Contents);
  WriteFileBytes(Path, u.data(), u.size(), Append);
}

template <class TBuffer>
TBuffer ReadFileBytes(const String& Path) {
  TFileStream f(Path, fmOpenRead | fmShareDenyNone);
  TBuffer bytes(size_t(f.Size()), 0);
  f.ReadBuffer(bytes.data(), Int64(bytes.size()));
  return bytes;
}

TStringArray Entries(const String& Path, const String& Pattern, bool Folders) {
  // An empty pattern lists everything, as "*" does. fnmatch runs without flags, so * also matches
  // names that begin with "." and letter case counts.
  const UTF8String pat = StringToUTF8(Pattern.empty() ? String(u"*") : Pattern);
  const std::string pattern(pat.begin(), pat.end());
  std::error_code e;
  fs::directory_iterator it(NativePath(Path), e);
  if (e) Failed(Path, e);
  std::vector<fs::path> found;
  for (const fs::directory_entry& d : it) {
    std::error_code te;
    // is_directory follows links: a link to a folder counts as a folder, and a link whose target
    // is gone is listed among the files.
    if (d.is_directory(te) != Folders) continue;
    if (fnmatch(pattern.c_str(), d.path().filename().string().c_str(), 0) == 0) found.push_back(d.path());
  }
  // The iterator gives entries in no set order. The paths share one parent, so comparing them
  // whole sorts by file name.
  std::sort(found.begin(), found.end());
  TStringArray r;
  for (const fs::path& p : found) r.push_back(PathText(p));
  return r;
}

}  // namespace

namespace {

// What a search remembers between calls, owned through TSearchRec.FindHandle. Folder ends in a
// delimiter, so an entry's name can be appended to it directly.
struct TFindState {
  DIR* Dir = nullptr;
  std::string Folder;
  std::string Pattern;
  Integer Attr = 0;
};

TDateTime LocalFileTime(time_t t) {
  struct tm lt{};
  localtime_r(&t, &lt);
  TDateTime d = 0, tm = 0;
  // struct tm counts years from 1900 and months from 0: 124 and 0 mean January 2024. A leap
  // second, 60, is held to 59 so that the time still encodes.
  TryEncodeDate(Word(lt.tm_year + 1900), Word(lt.tm_mon + 1), Word(lt.tm_mday), d);
  TryEncodeTime(Word(lt.tm_hour), Word(lt.tm_min), Word(std::min(lt.tm_sec, 59)), 0, tm);
  return d + tm;
}

constexpr Integer kNoMoreFiles = 18;

Integer FindMatching(TSearchRec& F) {
  auto* s = static_cast<TFindState*>(F.FindHandle);
  if (!s || !s->Dir) return kNoMoreFiles;
  while (dirent* e = readdir(s->Dir)) {
    if (fnmatch(s->Pattern.c_str(), e->d_name, 0) != 0) continue;
    std::string full = s->Folder + e->d_name;
    struct stat st{};
    // stat follows a link to its target; when the target is gone, lstat describes the link itself.
    // An entry that vanished since readdir fails both and is skipped.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
    Integer attr = 0;
    if (S_ISDIR(st.st_mode)) attr |= faDirectory;
    // "." and ".." count as folders but not as hidden, so a caller that asks for faDirectory gets
    // them and has to skip them before descending.
    if (e->d_name[0] == '.' && std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      attr |= faHidden;
    if (access(full.c_str(), W_OK) != 0) attr |= faReadOnly;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) attr |= faSysFile;
    // Read-only and archive do not keep an entry out; the other attributes must be in Attr. A
    // folder ".git" has 0x12: with Attr 0x10 the bit 0x02 is left over and it is skipped, with
    // 0x12 nothing is left and it is returned.
    if ((attr & ~(faReadOnly | faArchive)) & ~s->Attr) continue;
    F.Name = UTF8ToString(e->d_name);
    F.Attr = attr;
    F.Size = S_ISDIR(st.st_mode) ? 0 : Int64(st.st_size);
    F.TimeStamp = LocalFileTime(st.st_mtime);
    return 0;
  }
  return kNoMoreFiles;
}

}  // namespace

// The state is stored in F before anything can fail, so FindClose is due after an error answer
// too. Close an earlier search in F first, as its handle is overwritten here.
Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F) {
  auto* s = new TFindState;
  String folder = ExtractFilePath(Path);
  const UTF8String f = StringToUTF8(folder.empty() ? String(u"./") : folder);
  const UTF8String p = StringToUTF8(ExtractFileName(Path));
  s->Folder.assign(f.begin(), f.end());
  s->Pattern.assign(p.begin(), p.end());
  s->Attr = Attr;
  F.FindHandle = s;
  F.ExcludeAttr = ~Attr & faAnyFile;
  if (s->Pattern.empty()) return kNoMoreFiles;
  s->Dir = opendir(s->Folder.c_str());
  if (!s->Dir) return errno ? errno : kNoMoreFiles;
  return FindMatching(F);
}

Integer FindNext(TSearchRec& F) { return FindMatching(F); }

void FindClose(TSearchRec& F) {
  auto* s = static_cast<TFindState*>(F.FindHandle);
  if (!s) return;
  if (s->Dir) closedir(s->Dir);
  delete s;
  // Cleared so that a second FindClose returns at once and a later FindNext reports the end.
  F.FindHandle = nullptr;
}

void SetFileAccessGate(TFileAccessGate Gate) { gFileAccessGate = Gate; }

void CheckFileAccess(const char16_t* Routine) { Accessing(Routine); }

bool TFile::Exists(const String& Path) { return FileExists(Path); }

String TFile::ReadAllText(const String& Path) {
  Accessing(u"TFile.ReadAllText");
  const std::string bytes = ReadFileBytes<std::string>(Path);
  // v looks into bytes without copying, so bytes has to stay alive until the conversion is done.
  std::string_view v(bytes);
  if (v.substr(0, 3) == "\xEF\xBB\xBF") v.remove_prefix(3);
  return UTF8ToString(v);
}

void TFile::WriteAllText(const String& Path, const String& Contents) {
  Accessing(u"TFile.WriteAllText");
  WriteText(Path, Contents, false);
}

TBytes TFile::ReadAllBytes(const String& Path) {
  Accessing(u"TFile.ReadAllBytes");
  return ReadFileBytes<TBytes>(Path);
}

void TFile::WriteAllBytes(const String& Path, const TBytes& Bytes) {
  Accessing(u"TFile.WriteAllBytes");
  WriteFileBytes(Path, Bytes.data(), Bytes.size(), false);
}

void TFile::AppendAllText(const String& Path, const String& Contents) {
  Accessing(u"TFile.AppendAllText");
  WriteText(Path, Contents, true);
}

void TFile::Copy(const String& Source, const String& Dest, bool Overwrite) {
  Accessing(u"TFile.Copy");
  std::error_code e;
  // Without Overwrite an existing Dest comes back as an error in e.
  fs::copy_file(NativePath(Source), NativePath(Dest),
                Overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, e);
  if (e) Failed(Source, e);
}

void TFile::Move(const String& Source, const String& Dest) {
  Accessing(u"TFile.Move");
  std::error_code e;
  // rename replaces an existing Dest file, and it cannot cross file systems: such a move raises
  // and leaves Source in place.
  fs::rename(NativePath(Source), NativePath(Dest), e);
  if (e) Failed(Source, e);
}

void TFile::Delete(const String& Path) {
  Accessing(u"TFile.Delete");
  std::error_code e;
  // remove answers false with e clear when nothing was there, so deleting a missing file passes
  // quietly.
  if (!fs::remove(NativePath(Path), e) && e) Failed(Path, e);
}

Int64 TFile::GetSize(const String& Path) { return FileSize(Path); }

bool TDirectory::Exists(const String& Path) { return DirectoryExists(Path); }

void TDirectory::CreateDirectory(const String& Path) {
  Accessing(u"TDirectory.CreateDirectory");
  if (!ForceDirectories(Path)) throw EInOutError(u"%s: cannot create the folder", {Path});
}

void TDirectory::Delete(const String& Path, bool Recursive) {
  Accessing(u"TDirectory.Delete");
  std::error_code e;
  const fs::path p = NativePath(Path);
  // A link to a folder is removed itself, never what it points to.
  if (Recursive) fs::remove_all(p, e);
  else fs::remove(p, e);
  // A missing folder leaves e clear; one that still holds entries sets it when Recursive is off.
  if (e) Failed(Path, e);
}

TStringArray TDirectory::GetFiles(const String& Path, const String& Pattern) {
  Accessing(u"TDirectory.GetFiles");
  return Entries(Path, Pattern, false);
}

TStringArray TDirectory::GetDirectories(const String& Path, const String& Pattern) {
  Accessing(u"TDirectory.GetDirectories");
  return Entries(Path, Pattern, true);
}

String TPath::Combine(const String& Path1, const String& Path2) {
  if (Path1.find(u'\0') != String::npos || Path2.find(u'\0') != String::npos)
    throw EArgumentException(u"Illegal characters in path.");
  // An empty part adds no delimiter: "" with "b" gives "b", and "a" with "" gives "a".
  if (Path1.empty() || (!Path2.empty() && Path2[0] == u'/')) return Path2;
  if (Path2.empty()) return Path1;
  return IncludeTrailingPathDelimiter(Path1) + Path2;
}

String TPath::GetFileName(const String& Path) { return ExtractFileName(Path); }

String TPath::GetFileNameWithoutExtension(const String& Path) {
  const String n = ExtractFileName(Path);
  // The extension counts its dot: "report.txt" has 10 characters, less 4 leaves "report".
  return n.substr(0, n.size() - ExtractFileExt(n).size());
}

// The folder part is cut off first, so a dot in it, as in "a.b/c", does not start an extension.
String TPath::GetExtension(const String& Path) { return ExtractFileExt(ExtractFileName(Path)); }

String TPath::GetDirectoryName(const String& Path) { return ExtractFileDir(Path); }

String TPath::ChangeExtension(const String& Path, const String& Extension) {
  // "txt" and ".txt" come to the same. The empty test comes first so that Extension[0] is read
  // when there is a character.
  return ChangeFileExt(Path, Extension.empty() || Extension[0] == u'.' ? Extension : u"." + Extension);
}

String TPath::GetTempPath() { return GetTempDirectory(); }

VM_RTTI(TFile, u"System.IOUtils") {
  R.Method(u"Exists", &TFile::Exists, {u"Path"});
  R.Method(u"ReadAllText", &TFile::ReadAllText, {u"Path"});
  R.Method(u"WriteAllText", &TFile::WriteAllText, {u"Path", u"Contents"});
  R.Method(u"AppendAllText", &TFile::AppendAllText, {u"Path", u"Contents"});
  R.Method(u"ReadAllBytes", &TFile::ReadAllBytes, {u"Path"});
  R.Method(u"WriteAllBytes", &TFile::WriteAllBytes, {u"Path", u"Bytes"});
  R.Method(u"Copy", &TFile::Copy, {u"Source", u"Dest", u"Overwrite"});
  R.Method(u"Move", &TFile::Move, {u"Source", u"Dest"});
  R.Method(u"Delete", &TFile::Delete, {u"Path"});
  R.Method(u"GetSize", &TFile::GetSize, {u"Path"});
}

VM_RTTI(TDirectory, u"System.IOUtils") {
  R.Method(u"Exists", &TDirectory::Exists, {u"Path"});
  R.Method(u"CreateDirectory", &TDirectory::CreateDirectory, {u"Path"});
  R.Method(u"Delete", &TDirectory::Delete, {u"Path", u"Recursive"});
  R.Method(u"GetFiles", &TDirectory::GetFiles, {u"Path", u"Pattern"});
  R.Method(u"GetDirectories", &TDirectory::GetDirectories, {u"Path", u"Pattern"});
}

VM_RTTI(TPath, u"System.IOUtils") {
  R.Method(u"Combine", &TPath::Combine, {u"Path1", u"Path2"});
  R.Method(u"GetFileName", &TPath::GetFileName, {u"Path"});
  R.Method(u"GetFileNameWithoutExtension", &TPath::GetFileNameWithoutExtension, {u"Path"});
  R.Method(u"GetExtension", &TPath::GetExtension, {u"Path"});
  R.Method(u"GetDirectoryName", &TPath::GetDirectoryName, {u"Path"});
  R.Method(u"ChangeExtension", &TPath::ChangeExtension, {u"Path", u"Extension"});
  R.Method(u"GetTempPath", &TPath::GetTempPath);
}
