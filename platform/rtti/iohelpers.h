// Files, folders and path names through class methods (TFile.ReadAllText,
// TDirectory.GetFiles, TPath.Combine), as scripts call them by class name.
#pragma once

#include <vector>

#include "rtl/sysutils.h"

// Called before every operation that reads a file's contents, lists a folder or
// changes the file system, with its name ("TFile.WriteAllText"); it raises to
// refuse. Existence and size queries do not ask. Nil lets everything through. A
// host that runs untrusted callers sets it.
using TFileAccessGate = void (*)(const char16_t* Routine);
void SetFileAccessGate(TFileAccessGate Gate);
// Asks the gate about an access that another class makes ("TZipFile.Extract").
void CheckFileAccess(const char16_t* Routine);

using TStringArray = std::vector<String>;

class TFile : public TObject {
  VM_CLASS(TFile, TObject)
 public:
  static bool Exists(const String& Path);
  // UTF-8, a byte order mark skipped; EFOpenError when the file cannot be read.
  static String ReadAllText(const String& Path);
  // UTF-8 without a byte order mark.
  static void WriteAllText(const String& Path, const String& Contents);
  static void AppendAllText(const String& Path, const String& Contents);
  // The file's bytes as they are; EFOpenError when it cannot be read.
  static TBytes ReadAllBytes(const String& Path);
  static void WriteAllBytes(const String& Path, const TBytes& Bytes);
  static void Copy(const String& Source, const String& Dest, bool Overwrite);
  static void Move(const String& Source, const String& Dest);
  static void Delete(const String& Path);
  static Int64 GetSize(const String& Path);
};

class TDirectory : public TObject {
  VM_CLASS(TDirectory, TObject)
 public:
  static bool Exists(const String& Path);
  static void CreateDirectory(const String& Path);
  // An empty folder, or with Recursive the folder and all it holds.
  static void Delete(const String& Path, bool Recursive);
  // Full names of the files (folders) directly in Path whose names match the
  // pattern (* and ?), sorted by name.
  static TStringArray GetFiles(const String& Path, const String& Pattern);
  static TStringArray GetDirectories(const String& Path, const String& Pattern);
};

// Directory search over a folder and a wildcard name ("dir/*.txt"): FindFirst
// answers 0 and fills F with the first entry whose attributes Attr admits (plain
// files always, folders with faDirectory, names beginning with "." with
// faHidden), else an error code; FindNext the same for the next entry; FindClose
// ends the search. Entries come in the folder's own order.
constexpr Integer faReadOnly = 0x01;
constexpr Integer faHidden = 0x02;
constexpr Integer faSysFile = 0x04;
constexpr Integer faDirectory = 0x10;
constexpr Integer faArchive = 0x20;
constexpr Integer faSymLink = 0x400;
constexpr Integer faAnyFile = 0x1FF;

struct TSearchRec {
  String Name;
  Integer Attr = 0;
  Int64 Size = 0;
  TDateTime TimeStamp = 0;  // local time of the last change
  void* FindHandle = nullptr;
  Integer ExcludeAttr = 0;
};

Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F);
Integer FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

class TPath : public TObject {
  VM_CLASS(TPath, TObject)
 public:
  // Path2 as it is when absolute, else joined to Path1 with one delimiter. A NUL
  // character, the one a Linux path cannot hold, raises EArgumentException.
  static String Combine(const String& Path1, const String& Path2);
  static String GetFileName(const String& Path);
  static String GetFileNameWithoutExtension(const String& Path);
  // With its "."; empty when the name has none.
  static String GetExtension(const String& Path);
  static String GetDirectoryName(const String& Path);
  static String ChangeExtension(const String& Path, const String& Extension);
  static String GetTempPath();
};
