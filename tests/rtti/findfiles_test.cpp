/*
 * Tests directory search on real files, and path joining. A temporary directory is filled with
 * known files and searched from FindFirst through FindNext to FindClose, with the records gathered
 * by name. It is deleted at the end, and also at the start in case an earlier run left it behind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "rtl/datetime.h"
#include "rtl/fileutils.h"
#include "rtti/iohelpers.h"

namespace {

TEST(FindFilesTest, ListsEntriesByPatternAndAttributes) {
  String dir = GetTempDirectory() + u"findfiles_test/";
  TDirectory::Delete(dir, true);
  ForceDirectories(dir + u"sub");
  for (const char* n : {"a.txt", "b.txt", "c.dat", ".hid.txt"}) std::ofstream(StringToUTF8(dir) + n) << "12345";
  auto list = [&](const String& pattern, Integer attr) {
    std::map<String, TSearchRec> r;
    TSearchRec sr;
    for (Integer e = FindFirst(dir + pattern, attr, sr); e == 0; e = FindNext(sr)) r[sr.Name] = sr;
    FindClose(sr);
    return r;
  };
  auto all = list(u"*", faAnyFile);
  EXPECT_EQ(all.size(), 7u);  // with "." and ".."
  EXPECT_EQ(all[u"sub"].Attr & faDirectory, faDirectory);
  EXPECT_EQ(all[u"a.txt"].Size, 5);
  EXPECT_EQ(all[u".hid.txt"].Attr & faHidden, faHidden);
  EXPECT_NEAR(all[u"a.txt"].TimeStamp, Now(), 1.0 / 24);
  // Attribute 0 asks for plain files, so .hid.txt matches the pattern but stays out.
  auto txt = list(u"*.txt", 0);
  EXPECT_EQ(txt.size(), 2u);
  EXPECT_TRUE(txt.count(u"a.txt") && txt.count(u"b.txt"));
  EXPECT_EQ(list(u"*.none", faAnyFile).size(), 0u);
  TSearchRec sr;
  EXPECT_NE(FindFirst(dir + u"missing/*", faAnyFile, sr), 0);
  FindClose(sr);
  TDirectory::Delete(dir, true);
}

TEST(FindFilesTest, CombineRefusesNulCharacters) {
  EXPECT_EQ(TPath::Combine(u"/a", u"b"), u"/a/b");
  EXPECT_EQ(TPath::Combine(u"/a/", u"/b"), u"/b");
  // The length is given because the NUL would otherwise end the text.
  EXPECT_THROW(TPath::Combine(u"/a", String(u"b\0c", 3)), EArgumentException);
}

}  // namespace
