// File names and the file system. Paths use "/"; a "\" in a name is also taken as
// a folder delimiter, so names written for the other platform still split right.
#pragma once

#include "rtl/types.h"

constexpr Char PathDelim = u'/';

// ".txt" of "a/b.txt"; empty when the last name has no ".".
String ExtractFileExt(StringView fileName);
// "b.txt" of "a/b.txt".
String ExtractFileName(StringView fileName);
// "a/" of "a/b.txt" (with the delimiter).
String ExtractFilePath(StringView fileName);
// "a/" of "a/b.txt" without the delimiter: "a".
String ExtractFileDir(StringView fileName);
// Replaces (or adds) the extension; ext includes its ".".
String ChangeFileExt(StringView fileName, StringView ext);
String IncludeTrailingPathDelimiter(StringView path);
String ExcludeTrailingPathDelimiter(StringView path);

// Symbolic links are followed.
bool FileExists(StringView fileName);
bool DirectoryExists(StringView dir);
// Creates the folder and every missing parent; false when that fails.
bool ForceDirectories(StringView dir);
bool CreateDir(StringView dir);
bool RemoveDir(StringView dir);
bool DeleteFile(StringView fileName);
bool RenameFile(StringView oldName, StringView newName);
// Create or remove one folder; a failure raises EInOutError (rtl/sysutils.h) with the system's reason.
void MkDir(StringView dir);
void RmDir(StringView dir);
String GetCurrentDir();
bool SetCurrentDir(StringView dir);
// The folder for temporary files ($TMPDIR or /tmp), with a trailing delimiter.
String GetTempDirectory();
// Size of a file in bytes, -1 when it cannot be read.
Int64 FileSize(StringView fileName);
// The running program's file (the run time's ParamStr(0)); its folder is where a
// document without a file of its own finds relative resources.
String ProgramFileName();
// Free bytes on a drive: 0 is the current folder's file system, every other
// drive -1 (there are no drive numbers here), as is a failing query.
Int64 DiskFree(Byte drive);
// A file handle (-1 on failure) for reading (mode 0), writing (1) or both (2);
// the run time's sharing flags in the mode's higher bits are ignored.
Integer FileOpen(StringView fileName, Integer mode);
void FileClose(Integer handle);
// The program's command-line arguments: ParamStr(0) is the program's file,
// ParamStr(1 .. ParamCount()) the arguments; empty text past them.
Integer ParamCount();
String ParamStr(Integer index);
