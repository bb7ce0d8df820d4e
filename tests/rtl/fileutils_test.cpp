/*
 * Checks file name splitting, which is pure text work, then real folder and file operations in a
 * temporary tree, then the clocks and Sleep. The file system test builds its tree, uses it and
 * takes it down again in order, so its later steps depend on the earlier ones.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "rtl/fileutils.h"
#include "rtl/sysutils.h"
#include "rtl/timing.h"

namespace {

TEST(FileNames, Parts) {
  // Slash and backslash both end a folder part. The path keeps its last delimiter and the dir
  // drops it, except for the root. A dot counts only after the last delimiter, so "a.d/b" has no
  // extension.
  struct Case {
    const char16_t *name, *ext, *file, *path, *dir;
  } cases[] = {
      {u"a/b.txt", u".txt", u"b.txt", u"a/", u"a"},
      {u"/x/y/archive.tar.gz", u".gz", u"archive.tar.gz", u"/x/y/", u"/x/y"},
      {u"a.d/b", u"", u"b", u"a.d/", u"a.d"},
      {u"noext", u"", u"noext", u"", u""},
      {u"/root", u"", u"root", u"/", u"/"},
      {u"dir/", u"", u"", u"dir/", u"dir"},
      {u"c:\\w\\f.PNG", u".PNG", u"f.PNG", u"c:\\w\\", u"c:\\w"},
      {u".hidden", u".hidden", u".hidden", u"", u""},
      {u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << ToUTF8(c.name);
    EXPECT_EQ(ExtractFileName(c.name), c.file) << ToUTF8(c.name);
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << ToUTF8(c.name);
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << ToUTF8(c.name);
  }
  EXPECT_EQ(ChangeFileExt(u"a/b.txt", u".html"), u"a/b.html");
  EXPECT_EQ(ChangeFileExt(u"a.d/b", u".x"), u"a.d/b.x");
  EXPECT_EQ(ChangeFileExt(u"a/b.txt", u""), u"a/b");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"a"), u"a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"a/"), u"a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"a/"), u"a");
  // The root keeps its slash, since without it the name would be empty.
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/"), u"/");
}

TEST(FileSystem, CreateFindDelete) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const String base = GetTempDirectory() + u"rtl_fs_" + IntToStr(getpid());
  const String deep = base + u"/one/two";
  ASSERT_TRUE(ForceDirectories(deep + u"/"));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));
  const String file = deep + u"/f.txt";
  FILE* f = std::fopen(ToUTF8(file).c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);
  std::fclose(f);
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_EQ(FileSize(file), 3);
  EXPECT_FALSE(ForceDirectories(file + u"/sub"));  // a file is in the way
  EXPECT_TRUE(RenameFile(file, deep + u"/g.txt"));
  EXPECT_FALSE(FileExists(file));
  // The file was just renamed, so deleting its old name has to report failure.
  EXPECT_FALSE(DeleteFile(file));
  EXPECT_FALSE(DeleteFile(deep));  // folders are not files
  EXPECT_TRUE(DeleteFile(deep + u"/g.txt"));
  // Folders go from the deepest up, so each is empty when its turn comes.
  EXPECT_TRUE(RemoveDir(deep));
  EXPECT_TRUE(RemoveDir(base + u"/one"));
  EXPECT_TRUE(RemoveDir(base));
  EXPECT_FALSE(FileExists(u""));
  EXPECT_FALSE(ForceDirectories(u""));
}

TEST(Timing, MonotonicClocksAndSleep) {
  Int64 freq = 0, c0 = 0, c1 = 0;
  ASSERT_TRUE(QueryPerformanceFrequency(freq));
  EXPECT_GT(freq, 0);
  const UInt64 t0 = GetTickCount64();
  QueryPerformanceCounter(c0);
  Sleep(20);
  QueryPerformanceCounter(c1);
  const UInt64 t1 = GetTickCount64();
  // The limit is 19, not 20, because a clock in whole milliseconds can lose part of one at either
  // end.
  EXPECT_GE(t1 - t0, 19u);
  // Multiplying comes first because this is integer division: at 1000000000 counts a second,
  // 20000000 counts give 20, while dividing first would give 0.
  EXPECT_GE((c1 - c0) * 1000 / freq, 19);
  EXPECT_LT(t1 - t0, 5000u);
}

}  // namespace
