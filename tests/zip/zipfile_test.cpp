/*
 * Checks the zip reader and writer against archives built in memory, fixture archives of other
 * writers and files on disk. Entries are written or forged, then read back whole with Read and
 * piecewise with OpenEntry, since both ways must give the same bytes and report the same damage.
 * The damage tests patch single header fields of a good archive at fixed offsets, so they depend
 * on the zip record layout and on an end record without a comment. ZipMessage turns a whole
 * reading into one string, which lets a table pair each damage with its expected message.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/fileutils.h"
#include "rtl/unicode.h"
#include "tests/zip/zipbomb.h"
#include "zip/zipfile.h"

namespace {

TBytes BytesOf(std::string_view s) { return TBytes(s.begin(), s.end()); }

// The same length gives the same bytes every time, so a test can compare against a second call
// instead of keeping the data. The phrase has 22 letters, so i % 22 never picks the literal's
// closing zero; the short period makes the bytes deflate very well.
TBytes Repeated(size_t n) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t("glyph outline kerning "[i % 22]);
  return b;
}

// An archive written by our writer, as bytes.
TBytes MakeArchive(const std::vector<std::pair<String, TBytes>>& Entries, TZipCompression C = zcDeflate) {
  TBytesStream s;
  TZipFile z;
  z.Open(&s, zmWrite);
  for (const auto& [name, data] : Entries) z.Add(data, name, C);
  // The directory of a zip follows its entries, so the bytes are complete only after Close.
  z.Close();
  return s.Bytes();
}

// Every byte of an entry through OpenEntry, in reads of Block bytes.
TBytes ReadStreamed(TZipFile& Z, Integer Index, size_t Block) {
  std::unique_ptr<TStream> e = Z.OpenEntry(Index);
  TBytes out, buf(Block);
  // A read may return fewer bytes than asked, so just the first n of buf are kept; 0 ends the
  // entry.
  for (Integer n; (n = e->Read(buf.data(), Integer(Block))) > 0;) out.insert(out.end(), buf.begin(), buf.begin() + n);
  return out;
}

// "ok" or the message of the reading; Streamed reads through OpenEntry.
String ZipMessage(const TBytes& Archive, const String& Entry, bool Streamed = false) {
  TBytesStream s(Archive);
  try {
    TZipFile z;
    z.Open(&s, zmRead);
    TBytes out;
    // An empty Entry reads all entries in turn, so the first damaged one gives the message; damage
    // to the directory already throws in Open.
    for (Integer i = 0; i < z.FileCount(); ++i) {
      if (!Entry.empty() && z.FileName(i) != Entry) continue;
      if (Streamed)
        ReadStreamed(z, i, 1000);
      else
        z.Read(i, out);
    }
    // The loop passes over a missing name without reading anything, so it is read by name here to
    // get the reader's own error instead of "ok".
    if (!Entry.empty() && z.IndexOf(Entry) < 0) z.Read(Entry, out);
    return u"ok";
  } catch (const EZipException& e) {
    return e.Message();
  }
}

// Little-endian, as zip stores its numbers: bytes 50 4B 03 04 give 0x04034B50. The caller must
// leave four bytes after at, for nothing is checked.
uint32_t Get32(const TBytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Put32(TBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// The end record is 22 bytes long when the archive has no comment, and the directory's offset lies
// 16 bytes into it. With a comment at the end this would read the wrong four bytes.
size_t CentralAt(const TBytes& b) { return Get32(b, b.size() - 22 + 16); }

struct ZipTempDir {
  std::filesystem::path Path;
  ZipTempDir() {
    // mkdtemp writes the chosen name over the X letters, so this has to be a writable array and
    // not a pointer to the literal.
    char t[] = "/tmp/vmzipXXXXXX";
    Path = mkdtemp(t);
  }
  ~ZipTempDir() { std::filesystem::remove_all(Path); }
  String Str() const { return UTF8ToString(Path.string()); }
};

}  // namespace

TEST(ZipFile, WritesAndReadsStoredAndDeflatedEntries) {
  const TBytes big = Repeated(300000);
  const TBytes archive =
      MakeArchive({{u"word/document.xml", BytesOf("<w:document/>")}, {u"media/big.bin", big},
                   {u"empty.txt", {}}, {u"dossier/caf\u00e9 \u65e5.txt", BytesOf("utf-8 name")}});
  // 300,000 / 20 allows 15,000 bytes for the whole archive, which it can meet only if the big
  // entry was really deflated.
  EXPECT_LT(archive.size(), big.size() / 20);  // deflated

  TBytesStream s(archive);
  TZipFile z;
  z.Open(&s, zmRead);
  ASSERT_EQ(z.FileCount(), 4);
  EXPECT_EQ(z.FileNames()[3], u"dossier/caf\u00e9 \u65e5.txt");
  // Bit 11 of the flags marks a UTF-8 name, which this name with letters outside ASCII needs.
  EXPECT_TRUE(z.FileInfo(3).Flag & 0x0800);
  EXPECT_EQ(z.IndexOf(u"WORD/Document.XML"), 0);  // ASCII case ignored
  EXPECT_EQ(z.IndexOf(u"DOSSIER/CAF\u00c9 \u65e5.txt"), -1);  // only ASCII letters fold
  EXPECT_EQ(z.IndexOf(u"missing"), -1);
  TBytes out;
  z.Read(u"media/BIG.bin", out);
  EXPECT_EQ(out, big);
  z.Read(2, out);
  EXPECT_TRUE(out.empty());
  TBytesStream dest;
  z.Read(u"dossier/caf\u00e9 \u65e5.txt", &dest);
  EXPECT_EQ(dest.Bytes(), BytesOf("utf-8 name"));
  try {
    z.Read(u"nope.xml", out);
    FAIL();
  } catch (const EZipException& e) {
    EXPECT_EQ(e.Message(), u"File \"nope.xml\" not found in the zip archive");
  }
  EXPECT_THROW(z.Add(out, u"x"), EZipException);  // read-only

  // Stored entries, an archive comment, and appending to the archive.
  TBytesStream s2;
  {
    TZipFile w;
    w.Open(&s2, zmWrite);
    w.Add(big, u"a.bin", zcStored);
    w.SetComment(u"made here");
    w.Close();
  }
  // A stored entry takes its full size, so with the headers the archive must exceed the data.
  EXPECT_GT(s2.Size(), Int64(big.size()));
  {
    // Nothing calls Close here: leaving the scope has to write the new directory, or the reader
    // below would not find both entries.
    TZipFile a;
    a.Open(&s2, zmReadWrite);
    EXPECT_EQ(a.Comment(), u"made here");
    a.Add(BytesOf("second"), u"b.txt");
  }
  TZipFile r;
  r.Open(&s2, zmRead);
  ASSERT_EQ(r.FileCount(), 2);
  EXPECT_EQ(r.FileInfo(0).CompressionMethod, zcStored);
  r.Read(0, out);
  EXPECT_EQ(out, big);
  r.Read(u"b.txt", out);
  EXPECT_EQ(out, BytesOf("second"));
  EXPECT_TRUE(TZipFile::IsValid(&s2));
  // The text begins with the signature of a local header but has no end record, so the first bytes
  // alone must not make it valid. The probe also has to leave the stream's position where it was.
  TBytesStream junk(BytesOf("PK\x03\x04 not really"));
  EXPECT_FALSE(TZipFile::IsValid(&junk));
  EXPECT_EQ(junk.Position(), 0);
}

// Entries read through OpenEntry equal what Read gives, whatever the read size,
// with other entries read in between.
TEST(ZipFile, StreamedEntriesEqualWholeReads) {
  for (const TZipCompression c : {zcStored, zcDeflate}) {
    TBytesStream s(MakeArchive({{u"big", Repeated(700000)}, {u"empty", TBytes()}, {u"small", BytesOf("tail")}}, c));
    TZipFile z;
    z.Open(&s, zmRead);
    for (Integer i = 0; i < z.FileCount(); ++i) {
      TBytes whole;
      z.Read(i, whole);
      // One byte at a time, an odd size that falls out of step with round buffer sizes, and 1 MiB,
      // which is more than the largest entry holds.
      for (const size_t block : {size_t(1), size_t(4093), size_t(1) << 20}) {
        std::unique_ptr<TStream> e = z.OpenEntry(i);
        EXPECT_EQ(e->Size(), Int64(whole.size()));
        TBytes out, buf(block), other;
        for (Integer n; (n = e->Read(buf.data(), Integer(block))) > 0;) {
          out.insert(out.end(), buf.begin(), buf.begin() + n);
          // This moves the archive stream that both readings share, so the open entry must keep
          // its own place in it and not rely on where the last read ended.
          z.Read(2, other);
          if (block == 1 && out.size() > 3000) break;  // one byte at a time: a prefix is enough
        }
        // Stops the test before std::equal, which would otherwise run past the end of whole if the
        // stream gave too much.
        ASSERT_LE(out.size(), whole.size());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.begin())) << i << " " << block;
        if (block != 1) EXPECT_EQ(out.size(), whole.size()) << i << " " << block;
        EXPECT_EQ(e->Position(), Int64(out.size()));
      }
    }
    EXPECT_THROW(z.OpenEntry(u"missing"), EZipException);
  }
}

TEST(ZipFile, HostileArchivesGiveClearErrors) {
  const TBytes good = MakeArchive({{u"a.txt", Repeated(5000)}, {u"b.txt", BytesOf("tail")}});
  // Offsets from cd are fields of the first directory entry, a.txt: 8 flags, 10 method, 16 CRC, 20
  // packed size, 24 full size, 42 offset of the local header. Offsets from b.size() count back
  // into the end record: 18 is the disk number, 14 and 12 the entry counts, 6 the directory's
  // offset.
  const size_t cd = CentralAt(good);
  // Change damages a copy of the good archive. Entry names the one entry to read, and empty means
  // all, as in ZipMessage.
  struct Case {
    const char* What;
    std::function<void(TBytes&)> Change;
    String Entry;
    String Message;
  };
  const std::vector<Case> cases = {
      {"not a zip", [](TBytes& b) { b = BytesOf("just some text that is long enough to look at"); }, u"",
       u"Not a zip archive"},
      {"empty", [](TBytes& b) { b.clear(); }, u"", u"Not a zip archive"},
      {"bad crc", [cd](TBytes& b) { Put32(b, cd + 16, Get32(b, cd + 16) ^ 1); }, u"a.txt",
       u"Zip entry \"a.txt\" is damaged"},
      {"size larger than data gives", [cd](TBytes& b) { Put32(b, cd + 24, 5001); }, u"a.txt",
       u"Zip entry \"a.txt\" is damaged"},
      {"size smaller than data gives", [cd](TBytes& b) { Put32(b, cd + 24, 4000); }, u"a.txt",
       u"Zip entry \"a.txt\" is damaged"},
      {"bomb size", [cd](TBytes& b) { Put32(b, cd + 24, 0xF0000000); }, u"a.txt",
       u"Zip entry \"a.txt\" is damaged"},
      {"compressed size past directory", [cd](TBytes& b) { Put32(b, cd + 20, 0x7FFFFFFF); }, u"a.txt",
       u"Zip entry \"a.txt\" is damaged"},
      {"local offset past directory", [cd](TBytes& b) { Put32(b, cd + 42, 0x7FFFFF00); }, u"a.txt",
       u"Zip entry \"a.txt\" is damaged"},
      {"local signature", [](TBytes& b) { b[0] = 'X'; }, u"a.txt", u"Zip entry \"a.txt\" is damaged"},
      {"directory offset lies", [](TBytes& b) { Put32(b, b.size() - 6, 0x7FFFFFFF); }, u"",
       u"Zip archive is damaged"},
      {"entry count lies", [](TBytes& b) { b[b.size() - 12] = 9, b[b.size() - 14] = 9; }, u"",
       u"Zip archive is damaged"},
      {"directory cut", [cd](TBytes& b) { b.erase(b.begin() + cd + 10, b.begin() + cd + 20); }, u"",
       u"Zip archive is damaged"},
      {"zip64 marker without its extra field", [cd](TBytes& b) { Put32(b, cd + 24, 0xFFFFFFFF); }, u"",
       u"Zip archive is damaged"},
      {"multi-volume", [](TBytes& b) { b[b.size() - 18] = 1; }, u"", u"Multi-volume zip archives are not supported"},
      {"encrypted", [cd](TBytes& b) { b[cd + 8] |= 1; }, u"a.txt", u"Zip entry \"a.txt\" is encrypted"},
      {"method", [cd](TBytes& b) { b[cd + 10] = 12; }, u"a.txt",
       u"Zip entry \"a.txt\" uses the unsupported compression method 12"},
      {"trailing bytes", [](TBytes& b) { b.insert(b.end(), 13, 0); }, u"", u"ok"},
      {"leading bytes", [](TBytes& b) { b.insert(b.begin(), 100, 'x'); }, u"", u"ok"},
  };
  for (const Case& c : cases) {
    TBytes b = good;
    c.Change(b);
    EXPECT_EQ(ZipMessage(b, c.Entry), c.Message) << c.What;
    // A streamed entry meets the same damage by its last read at the latest.
    EXPECT_EQ(ZipMessage(b, c.Entry, true), c.Message) << c.What << " (streamed)";
  }
  // Every cut of the archive fails cleanly or reads.
  for (size_t n = 0; n < good.size(); n += 7) {
    // n stays below the full size, so each cut lacks at least the last byte of the end record and
    // none may read as "ok".
    const TBytes cut(good.begin(), good.begin() + n);
    EXPECT_NE(ZipMessage(cut, u""), u"ok") << n;
    EXPECT_NE(ZipMessage(cut, u"", true), u"ok") << n;
  }
  // Many honest-looking entries together pass the per-archive limit.
  TBytesStream s(MakeArchive({{u"a", Repeated(100000)}, {u"b", Repeated(100000)}}));
  TZipFile z;
  z.Open(&s, zmRead);
  // The limit counts over all reads of one reader: the first 100,000 bytes fit into 150,000, the
  // second 100,000 would bring the sum to 200,000.
  z.SetMaxOutput(150000);
  TBytes out;
  z.Read(0, out);
  EXPECT_THROW(z.Read(1, out), EZipException);
  // A reader that streams an entry may be allowed more than one that reads it whole.
  TZipFile t;
  t.Open(&s, zmRead);
  t.SetMaxEntrySize(50000);
  EXPECT_THROW(t.Read(0, out), EZipException);
  EXPECT_THROW(t.OpenEntry(0), EZipException);
  // Raises the limit for OpenEntry alone, so Read still refuses. The entry is exactly 100,000
  // bytes, which shows that a size equal to the limit is allowed.
  t.SetMaxStreamedEntrySize(100000);
  EXPECT_THROW(t.Read(0, out), EZipException);
  TBytes streamed(100000);
  t.OpenEntry(0)->ReadBuffer(streamed.data(), Int64(streamed.size()));
  EXPECT_EQ(streamed, Repeated(100000));
}

// Bombs are refused by their declared sizes, before the memory is taken; what
// stays within the limits reads whole, also in the 64-bit form.
TEST(ZipFile, LimitsRefuseBombsBeforeInflating) {
  constexpr Int64 MiB = Int64(1) << 20;
  struct Case {
    const char* What;
    uint64_t Blocks;
    int Noise;
    bool Zip64;
    bool TooLarge;
  };
  // The limits set below are 256 MiB an entry and a ratio of 1000 that counts only past 4 MiB. So
  // 8 MiB at 1,010:1 is refused, 3 MiB at the same ratio passes under the floor, and 300 MiB fails
  // by size although its ratio is allowed.
  const Case cases[] = {
      {"300 MiB at 900:1 passes the entry size", 300, 40, false, true},
      {"8 MiB at 1,010:1 passes the ratio", 8, 0, false, true},
      {"8 MiB at 1,010:1 in the 64-bit form", 8, 0, true, true},
      {"3 MiB at 1,010:1 stays below the ratio's floor", 3, 0, false, false},
      {"8 MiB at 900:1", 8, 40, false, false},
      {"8 MiB at 900:1 in the 64-bit form", 8, 40, true, false},
  };
  for (const Case& c : cases) {
    TBytesStream s(BombArchive({{"small.xml", "<a/>"}, {"bomb.xml", "<t>", c.Blocks, "</t>", c.Noise}}, c.Zip64));
    TZipFile z;
    z.Open(&s, zmRead);
    z.SetMaxEntrySize(256 * MiB);
    z.SetMaxRatio(1000, 4 * MiB);
    // The 7 bytes are "<t>" and "</t>" around the run: 3 blocks give 3 * 1,048,576 + 7 =
    // 3,145,735.
    EXPECT_EQ(z.UncompressedSize(1), Int64(c.Blocks) * MiB + 7) << c.What;
    TBytes out;
    z.Read(u"small.xml", out);
    EXPECT_EQ(out, BytesOf("<a/>")) << c.What;
    if (!c.TooLarge) {
      z.Read(1, out);
      EXPECT_EQ(out.size(), c.Blocks * MiB + 7) << c.What;
      EXPECT_EQ(ReadStreamed(z, 1, 65536), out) << c.What;
      continue;
    }
    for (bool streamed : {false, true}) {
      try {
        if (streamed)
          z.OpenEntry(1);
        else
          z.Read(1, out);
        ADD_FAILURE() << c.What << " was read";
      } catch (const EZipException& e) {
        // Only the beginning is compared, because the numbers after it differ from case to case. A
        // streamed entry has to be refused by OpenEntry itself, before any read.
        EXPECT_EQ(e.Message().find(u"Zip entry \"bomb.xml\" is too large: "), 0u) << c.What << ": " << ToUTF8(e.Message());
      }
    }
  }
}

// An entry past 4 GB opens with its true sizes and, read whole, meets the
// entry limit rather than damage.
TEST(ZipFile, ReadsEntriesPastFourGigabytes) {
  // 5 * 1024 blocks of 1 MiB make 5 GiB, 5,368,709,120 bytes, which does not fit a 32-bit field.
  // The second entry shows that the directory is still followed correctly after such a size.
  TBytesStream s(BombArchive({{"big.bin", "", 5 * 1024, ""}, {"after.txt", "still read"}}, true));
  TZipFile z;
  z.Open(&s, zmRead);
  ASSERT_EQ(z.FileCount(), 2);
  EXPECT_EQ(z.UncompressedSize(0), Int64(5) << 30);
  // FileInfo keeps the 32-bit field as it stands in the directory, the marker for "see the extra
  // field"; UncompressedSize gives the true value.
  EXPECT_EQ(z.FileInfo(0).UncompressedSize, 0xFFFFFFFFu);
  TBytes out;
  z.Read(u"after.txt", out);
  EXPECT_EQ(out, BytesOf("still read"));
  try {
    z.Read(0, out);
    ADD_FAILURE() << "a 5 GiB entry was read whole";
  } catch (const EZipException& e) {
    EXPECT_EQ(e.Message(), u"Zip entry \"big.bin\" is too large: 5368709120 bytes inflated from " +
                               IntToStr(z.CompressedSize(0)));
  }
  // Streamed, its beginning reads within the limits made for it.
  z.SetMaxEntrySize(Int64(8) << 30);
  z.SetMaxOutput(Int64(8) << 30);
  std::unique_ptr<TStream> e = z.OpenEntry(0);
  EXPECT_EQ(e->Size(), Int64(5) << 30);
  // Just the first 100,000 bytes are inflated, so the test stays quick. With no noise the run is
  // all "a", which the count below relies on.
  TBytes head(100000);
  EXPECT_EQ(e->Read(head.data(), Integer(head.size())), Integer(head.size()));
  EXPECT_EQ(std::count(head.begin(), head.end(), uint8_t('a')), Int64(head.size()));
}

TEST(ZipFile, ExtractionStaysInsideItsFolder) {
  TBytes archive = MakeArchive({{u"ok/inner/file.txt", BytesOf("fine")},
                                {u"../escape.txt", BytesOf("bad")},
                                {u"/abs.txt", BytesOf("bad")},
                                {u"ok/../../up.txt", BytesOf("bad")},
                                {u"link", BytesOf("/etc/passwd")},
                                {u"folder/", {}}});
  // Mark "link" as a symbolic link.
  const size_t cd = CentralAt(archive);
  size_t at = cd;
  // Steps over the first four directory entries to the fifth, "link": 46 fixed bytes plus the
  // lengths of name, extra field and comment. Only the low byte of each length is read, which does
  // for names this short.
  for (int i = 0; i < 4; ++i) at += 46 + archive[at + 28] + archive[at + 30] + archive[at + 32];
  // The external attributes lie at 38 and hold the Unix mode in their upper 16 bits; 0120777 is a
  // symbolic link.
  Put32(archive, at + 38, 0120777u << 16);

  ZipTempDir dir;
  // One level below the temporary folder, so that "../escape.txt" would land beside "out", where
  // the search from dir.Path would find it.
  const String root = dir.Str() + u"/out";
  TBytesStream s(archive);
  TZipFile z;
  z.Open(&s, zmRead);
  // ExtractAll passes over the bad entries without throwing, while Extract of one by name must
  // throw, as tested further down.
  z.ExtractAll(root);
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path))
    found.push_back(std::filesystem::relative(e.path(), dir.Path).string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"out", "out/folder", "out/ok", "out/ok/inner", "out/ok/inner/file.txt"}));
  for (const char16_t* bad : {u"../escape.txt", u"/abs.txt", u"ok/../../up.txt", u"link"})
    EXPECT_THROW(z.Extract(bad, root), EZipException) << StringToUTF8(bad);
  // With false the entry's folders are dropped: the file lands in flat/file.txt, not in
  // flat/ok/inner.
  z.Extract(u"ok/inner/file.txt", root + u"/flat", false);
  EXPECT_TRUE(FileExists(root + u"/flat/file.txt"));
}

// Archives made by python's zipfile and by zip (tools/golden/zip_fixtures.py):
// every entry's bytes have the size and CRC that python computed from the data.
TEST(ZipFile, ReadsArchivesOfOtherWriters) {
  // The path is relative, so the test has to run from the folder that holds tests/.
  std::ifstream list("tests/fixtures/zip/entries.tsv");
  ASSERT_TRUE(list.good());
  std::string line, current;
  TZipFile z;
  TBytesStream s;
  int checked = 0;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string archive, name;
    uint32_t size = 0, crc = 0;
    std::getline(f, archive, '\t');
    std::getline(f, name, '\t');
    f >> size >> crc;
    // The archive is loaded again only when the first column changes. The reader goes on reading
    // from s between lines, so both live outside the loop.
    if (archive != current) {
      current = archive;
      s.LoadFromFile(UTF8ToString("tests/fixtures/zip/" + archive));
      z.Open(&s, zmRead);
    }
    TBytes out;
    z.Read(UTF8ToString(name), out);
    EXPECT_EQ(out.size(), size) << archive << " " << name;
    EXPECT_EQ(uint32_t(crc32(0, out.data(), uInt(out.size()))), crc) << archive << " " << name;
    ++checked;
  }
  // A list without entries would otherwise pass without testing anything.
  EXPECT_GT(checked, 0);
}

// The kept check (tools/check/zip_writer_check.sh) sets VM_ZIP_CHECK_OUT and tests
// the archive written here with python's zipfile and unzip -t.
TEST(ZipFile, WritesFilesThatOtherReadersAccept) {
  ZipTempDir dir;
  const char* keep = getenv("VM_ZIP_CHECK_OUT");
  const String target = keep ? UTF8ToString(keep) : dir.Str() + u"/made.zip";
  const String src = dir.Str() + u"/source.txt";
  {
    // The scope closes the file before the archive below reads it.
    TFileStream f(src, fmCreate);
    f.WriteBuffer(Repeated(70000));
  }
  {
    TZipFile z;
    z.Open(target, zmWrite);
    // Without a name of its own the entry gets the bare file name, not the path it was read from.
    z.Add(src);
    z.Add(src, u"stored/source.txt", zcStored);
    z.Add(BytesOf("bytes \xc3\xa9"), u"caf\u00e9/bytes.txt");
    z.Add(TBytes(), u"empty/");
  }
  TZipFile r;
  r.Open(target, zmRead);
  EXPECT_EQ(r.FileNames(), (TZipNameArray{u"source.txt", u"stored/source.txt", u"caf\u00e9/bytes.txt", u"empty/"}));
  TBytes a, b;
  r.Read(0, a);
  r.Read(1, b);
  EXPECT_EQ(a, Repeated(70000));
  EXPECT_EQ(a, b);
}
