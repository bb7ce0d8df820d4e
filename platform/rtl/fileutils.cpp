/*
 * Splits file names as plain text and wraps the system's file calls. The Extract functions and
 * ChangeFileExt share NameStart and ExtStart, so they agree on where the last name and its
 * extension begin. Names go to the system as UTF-8. Failures come back as false, -1 or empty text,
 * except that MkDir and RmDir raise with the system's reason.
 */
#include "rtl/fileutils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "rtl/sysutils.h"
#include "rtl/unicode.h"

namespace {

bool IsDelim(Char c) { return c == u'/' || c == u'\\'; }

// Index just after the last folder delimiter (0 when none).
size_t NameStart(StringView s) {
  size_t i = s.size();
  while (i > 0 && !IsDelim(s[i - 1])) --i;
  return i;
}

// Index of the extension's "." in the last name, npos when none.
size_t ExtStart(StringView s) {
  // Dots in folder names don't count: "a.b/c" has no extension. A name such as ".profile" is all
  // extension.
  const size_t start = NameStart(s);
  for (size_t i = s.size(); i > start; --i)
    if (s[i - 1] == u'.') return i - 1;
  return StringView::npos;
}

std::string Native(StringView s) { return StringToUTF8(s); }

bool StatMode(StringView name, mode_t type) {
  if (name.empty()) return false;
  struct stat st;
  // Compares the whole type field, so a device or pipe is neither file nor folder. A failing stat
  // reads as absent.
  return stat(Native(name).c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

}  // namespace

String ExtractFileExt(StringView fileName) {
  const size_t p = ExtStart(fileName);
  return p == StringView::npos ? String() : String(fileName.substr(p));
}

String ExtractFileName(StringView fileName) { return String(fileName.substr(NameStart(fileName))); }

String ExtractFilePath(StringView fileName) { return String(fileName.substr(0, NameStart(fileName))); }

String ExtractFileDir(StringView fileName) {
  size_t n = NameStart(fileName);
  // Keep the root's delimiter.
  if (n > 1) --n;
  return String(fileName.substr(0, n));
}

String ChangeFileExt(StringView fileName, StringView ext) {
  const size_t p = ExtStart(fileName);
  String r(p == StringView::npos ? fileName : fileName.substr(0, p));
  r += ext;
  return r;
}

String IncludeTrailingPathDelimiter(StringView path) {
  String r(path);
  if (r.empty() || !IsDelim(r.back())) r.push_back(PathDelim);
  return r;
}

String ExcludeTrailingPathDelimiter(StringView path) {
  String r(path);
  // The size test keeps a lone "/" as the root.
  if (r.size() > 1 && IsDelim(r.back())) r.pop_back();
  return r;
}

bool FileExists(StringView fileName) { return StatMode(fileName, S_IFREG); }

bool DirectoryExists(StringView dir) { return StatMode(dir, S_IFDIR); }

bool CreateDir(StringView dir) { return !dir.empty() && mkdir(Native(dir).c_str(), 0777) == 0; }

bool RemoveDir(StringView dir) { return !dir.empty() && rmdir(Native(dir).c_str()) == 0; }

bool ForceDirectories(StringView dir) {
  // With a trailing delimiter left on, ExtractFileDir would return the same folder instead of its
  // parent.
  String d = ExcludeTrailingPathDelimiter(dir);
  if (d.empty()) return false;
  if (DirectoryExists(d)) return true;
  const String parent = ExtractFileDir(d);
  // Recursion ends at an existing folder, at an empty parent ("a" has none) or at the root, which
  // is its own parent.
  if (!parent.empty() && parent != d && !ForceDirectories(parent)) return false;
  // Another process may create the folder after the check above; that counts as success.
  return CreateDir(d) || (errno == EEXIST && DirectoryExists(d));
}

bool DeleteFile(StringView fileName) {
  // DirectoryExists follows links, so a link to a folder is refused as well.
  return !fileName.empty() && !DirectoryExists(fileName) && unlink(Native(fileName).c_str()) == 0;
}

bool RenameFile(StringView oldName, StringView newName) {
  // Like the platform call, an existing target is not replaced.
  if (oldName.empty() || newName.empty()) return false;
  struct stat st;
  // lstat looks at the link itself, so even a dangling link counts as an existing target.
  if (lstat(Native(newName).c_str(), &st) == 0) return false;
  return std::rename(Native(oldName).c_str(), Native(newName).c_str()) == 0;
}

String GetCurrentDir() {
  std::string buf(4096, '\0');
  while (!getcwd(buf.data(), buf.size())) {
    // Only a buffer that is too short is retried. The size doubles from 4096, and 2 MiB is the
    // last one tried.
    if (errno != ERANGE || buf.size() > (1u << 20)) return String();
    buf.resize(buf.size() * 2);
  }
  // c_str() stops at the path's terminator; the rest of the buffer is padding.
  return UTF8ToString(buf.c_str());
}

bool SetCurrentDir(StringView dir) { return !dir.empty() && chdir(Native(dir).c_str()) == 0; }

String GetTempDirectory() {
  const char* t = std::getenv("TMPDIR");
  return IncludeTrailingPathDelimiter(UTF8ToString(t && *t ? t : "/tmp"));
}

Int64 FileSize(StringView fileName) {
  struct stat st;
  if (fileName.empty() || stat(Native(fileName).c_str(), &st) != 0) return -1;
  return static_cast<Int64>(st.st_size);
}

namespace {

void RaiseInOut(StringView dir) {
  // Saved first, since building the message could change errno.
  const int err = errno;
  throw EInOutError(u"%s: %s", {String(dir), SysErrorMessage(err)});
}

std::vector<std::string> CommandLine() {
  std::vector<std::string> args;
  if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    std::string arg;
    for (int c; (c = std::fgetc(f)) != EOF;)
      if (c == 0) {
        // A zero byte ends each argument, so empty arguments are kept and later ones hold their
        // index.
        args.push_back(std::move(arg));
        arg.clear();
      } else {
        arg += char(c);
      }
    std::fclose(f);
  }
  return args;
}

}  // namespace

void MkDir(StringView dir) {
  if (mkdir(StringToUTF8(dir).c_str(), 0777) != 0) RaiseInOut(dir);
}

void RmDir(StringView dir) {
  if (rmdir(StringToUTF8(dir).c_str()) != 0) RaiseInOut(dir);
}

Int64 DiskFree(Byte drive) {
  if (drive != 0) return -1;
  struct statvfs st;
  if (statvfs(".", &st) != 0) return -1;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
  return Int64(st.f_bavail) * Int64(st.f_frsize);
}

Integer FileOpen(StringView fileName, Integer mode) {
  static const int kAccess[3] = {O_RDONLY, O_WRONLY, O_RDWR};
  const Integer access = mode & 3;
  // The low two bits can also give 3, which has no entry in kAccess.
  if (access > 2) return -1;
  // Without O_CREAT a missing file fails, also for writing. O_CLOEXEC keeps the handle out of
  // programs started by exec.
  return open(StringToUTF8(fileName).c_str(), kAccess[access] | O_CLOEXEC);
}

void FileClose(Integer handle) {
  if (handle >= 0) close(handle);
}

// The first entry is the program itself. An unreadable command line gives 0 - 1, raised to 0.
Integer ParamCount() { return std::max<Integer>(Integer(CommandLine().size()) - 1, 0); }

String ParamStr(Integer index) {
  if (index == 0) return ProgramFileName();
  const std::vector<std::string> args = CommandLine();
  return index > 0 && size_t(index) < args.size() ? UTF8ToString(args[size_t(index)]) : String();
}

String ProgramFileName() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return String();
  // readlink writes no terminator, so the length bounds the text.
  return UTF8ToString(std::string_view(buf, size_t(n)));
}
