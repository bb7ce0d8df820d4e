/*
 * Pins down the stream classes: memory, byte, string and file streams, and the helpers they share
 * from TStream. Read and Write report how much they moved and may fall short, while ReadBuffer,
 * WriteBuffer and CopyFrom raise when they cannot move everything. The position is the state that
 * ties the calls together, so the order of calls within a test matters. File tests work in a
 * scratch folder and use inner blocks to close a stream before the next step opens the file again.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "rtl/codepages.h"
#include "rtl/streams.h"

namespace {

// A plain literal ends at its first zero byte, so text with zeros inside needs a string_view with
// an explicit length.
TBytes B(std::string_view s) { return TBytes(s.begin(), s.end()); }

// Reads the memory directly, so the stream's position stays where it was.
std::string Content(TCustomMemoryStream& s) {
  return std::string(static_cast<const char*>(s.Memory()), size_t(s.Size()));
}

// A scratch folder removed after the test.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vm_streams_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // The same path in two string types: String for the streams, std::string for std::filesystem.
  String File(const char* name) const { return UTF8ToString(path_ + "/" + name); }
  std::string Path(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST(TMemoryStream, SeekReadWriteAndSize) {
  TMemoryStream s;
  EXPECT_EQ(s.Write("hello world", 11), 11);
  // The rows share one stream, and a seek from the current position starts where the previous
  // row's read stopped.
  struct Case {
    Int64 offset;
    TSeekOrigin origin;
    Int64 position;
    const char* read4;  // what a read of up to 4 bytes gives there
  } cases[] = {
      {0, soFromBeginning, 0, "hell"},
      {2, soFromCurrent, 6, "worl"},  // from 4 after the read above
      {-3, soFromEnd, 8, "rld"},
      {0, soEnd, 11, ""},
      {20, soBeginning, 20, ""},
      {-5, soBeginning, -5, ""},  // before the start: reads nothing
  };
  for (const Case& c : cases) {
    // Seek neither clamps nor raises: 20 and -5 are both taken as positions, and only the read
    // that follows comes back empty.
    EXPECT_EQ(s.Seek(c.offset, c.origin), c.position);
    char buf[4];
    const Integer n = s.Read(buf, 4);
    EXPECT_EQ(std::string(buf, size_t(n)), c.read4) << c.offset;
  }
  // A write beyond the end leaves zero bytes in the gap.
  s.SetPosition(13);
  s.Write("!", 1);
  // The explicit length keeps the zeros: 11 characters, the gap at 11 and 12, then the mark at 13.
  EXPECT_EQ(Content(s), std::string("hello world\0\0!", 14));
  // Shrinking pulls the position back to the end; growing adds zeros.
  s.SetSize(5);
  // The position was 14, after the write beyond the end.
  EXPECT_EQ(s.Position(), 5);
  s.SetSize(7);
  // Bytes 5 and 6 held " w" before the cut; growing again must show zeros, not the old content.
  EXPECT_EQ(Content(s), std::string("hello\0\0", 7));
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Capacity(), 0);
  // Many small writes keep their order (and grow without copying the block each time).
  for (int i = 0; i < 100000; ++i) s.WriteData(Integer(i));
  EXPECT_EQ(s.Size(), 400000);
  Integer v = -1;
  // Each Integer takes 4 bytes, so this is the start of the last one.
  s.SetPosition(4 * 99999);
  EXPECT_EQ(s.ReadData(v), 4);
  EXPECT_EQ(v, 99999);
}

TEST(TStream, BufferHelpersRaiseWhenShortAndMoveScalars) {
  TMemoryStream s;
  s.WriteData(uint8_t(0xAB));
  s.WriteData(int16_t(-2));
  s.WriteData(Cardinal(0xDEADBEEF));
  s.WriteData(Int64(-1234567890123));
  s.WriteData(Double(2.5));
  s.WriteData(Single(-0.75f));
  EXPECT_EQ(s.Size(), 1 + 2 + 4 + 8 + 8 + 4);
  s.SetPosition(0);
  uint8_t u8;
  int16_t i16;
  Cardinal u32;
  Int64 i64;
  Double d;
  Single f;
  // The stream stores bare bytes with no type marks, so values must be read back in the order and
  // sizes they were written.
  s.ReadData(u8);
  s.ReadData(i16);
  s.ReadData(u32);
  s.ReadData(i64);
  s.ReadData(d);
  s.ReadData(f);
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(u32, 0xDEADBEEFu);
  EXPECT_EQ(i64, -1234567890123);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(f, -0.75f);
  // A short read of a scalar reports the bytes it got.
  s.SetPosition(s.Size() - 2);
  EXPECT_EQ(s.ReadData(u32), 2);

  // Three bytes remain and four are asked for, so ReadBuffer raises where Read would return 3.
  s.SetPosition(s.Size() - 3);
  char buf[8];
  try {
    s.ReadBuffer(buf, 4);
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Stream read error");
  }
  TBytes small(2);
  EXPECT_THROW(s.ReadBuffer(small, 3), EReadError);  // more than the buffer holds

  // A stream that takes nothing.
  class TFull : public TStream {
   public:
    Integer Read(void*, Integer) override { return 0; }
    // Reports no progress at all, so WriteBuffer has to raise instead of trying again forever.
    Integer Write(const void*, Integer) override { return 0; }
    Int64 Seek(Int64, TSeekOrigin) override { return 0; }
  } full;
  try {
    full.WriteBuffer("x", 1);
    ADD_FAILURE();
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), u"Stream write error");
  }
  full.WriteBuffer("", 0);  // nothing to write is no error
}

TEST(TStream, CopyFrom) {
  TBytesStream src(B("0123456789"));
  // A positive count copies from the source's current position; 0 ignores the position, so
  // starting at 7 or at the end still gives all ten bytes.
  struct Case {
    Int64 start, count;
    const char* copied;
  } cases[] = {
      {3, 4, "3456"},
      {7, 0, "0123456789"},  // 0 copies the whole source from its start
      {10, 0, "0123456789"},
  };
  for (const Case& c : cases) {
    TMemoryStream dst;
    src.SetPosition(c.start);
    EXPECT_EQ(dst.CopyFrom(&src, c.count), Int64(strlen(c.copied)));
    EXPECT_EQ(Content(dst), c.copied);
  }
  TMemoryStream dst;
  src.SetPosition(8);
  // Only two bytes are left after position 8, and a partial copy is an error.
  EXPECT_THROW(dst.CopyFrom(&src, 5), EReadError);
  // A large copy crosses the copy buffer's size.
  TMemoryStream big, copy;
  // 200000 bytes whose values differ from one Integer to the next, so a block that is lost,
  // repeated or misplaced shows in the comparison.
  for (int i = 0; i < 50000; ++i) big.WriteData(Integer(i * 7));
  copy.CopyFrom(&big, 0);
  // memcmp below reads big.Size() bytes from both blocks, so unequal sizes must end the test
  // first.
  ASSERT_EQ(copy.Size(), big.Size());
  EXPECT_EQ(memcmp(copy.Memory(), big.Memory(), size_t(big.Size())), 0);
}

TEST(TBytesStream, BytesHoldExactlyTheContent) {
  TBytesStream s;
  EXPECT_TRUE(s.Bytes().empty());
  s.Write("abc", 3);
  EXPECT_EQ(s.Bytes(), B("abc"));
  // Writing after the bytes were taken goes on at the position.
  s.Write("defg", 4);
  s.SetPosition(1);
  s.Write("X", 1);
  // The second write went on at 3 and made abcdefg; the X then replaced only the byte at 1.
  EXPECT_EQ(s.Bytes(), B("aXcdefg"));
  s.SetSize(2);
  EXPECT_EQ(s.Bytes(), B("aX"));

  TBytesStream r(B("xyz"));
  EXPECT_EQ(r.Size(), 3);
  EXPECT_EQ(r.Position(), 0);
  TBytes buf(5, '.');
  // Arguments are buffer, offset, count. Four bytes are asked for and three exist, so the last dot
  // stays untouched.
  EXPECT_EQ(r.Read(buf, 1, 4), 3);
  EXPECT_EQ(buf, B(".xyz."));
  // Offset 3 plus count 4 is 7, beyond the five bytes of the buffer.
  EXPECT_THROW(r.Read(buf, 3, 4), EReadError);  // outside the buffer
}

TEST(TStringStream, TextInAnEncoding) {
  struct Case {
    const char* what;
    // Returns a new stream that the loop takes into a unique_ptr.
    std::function<TStringStream*()> make;
    TBytes bytes;
  } cases[] = {
      {"ANSI by default", [] { return new TStringStream(u"caf\u00e9 \u20ac\u0416"); }, B("caf\xE9 \x80?")},
      {"UTF-8, no mark", [] { return new TStringStream(u"\u00e9", TEncoding::UTF8()); }, B("\xC3\xA9")},
      {"code page", [] { return new TStringStream(u"\u0416", 1251); }, B("\xC6")},
      {"UTF-16", [] { return new TStringStream(u"A", TEncoding::Unicode()); }, B(std::string_view("A\0", 2))},
      {"bytes", [] { return new TStringStream(B("x\xE9")); }, B("x\xE9")},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TStringStream> s(c.make());
    EXPECT_EQ(s->Position(), 0) << c.what;
    EXPECT_EQ(s->Bytes(), c.bytes) << c.what;
    // Compared with the decoded bytes and not the original text, because encoding can lose
    // characters: the Cyrillic letter in the ANSI row has become a question mark.
    EXPECT_EQ(s->DataString(), s->Encoding()->GetString(c.bytes)) << c.what;
  }
  TStringStream s;
  s.WriteString(u"ab\u00e9cd");
  EXPECT_EQ(s.DataString(), u"ab\u00e9cd");
  s.SetPosition(1);
  // The default encoding uses one byte per character here, so position 1 is the b. Asking for more
  // than is left returns the rest, and at the end an empty string.
  EXPECT_EQ(s.ReadString(2), u"b\u00e9");
  EXPECT_EQ(s.ReadString(100), u"cd");
  EXPECT_EQ(s.ReadString(1), u"");
  s.SetPosition(2);
  s.WriteString(u"XYZ");  // overwrites at the position
  EXPECT_EQ(s.DataString(), u"abXYZ");
  EXPECT_THROW(TStringStream(u"x", 4242u), EEncodingError);
}

TEST(TFileStream, ModesSharingAndSize) {
  TempDir dir;
  const String name = dir.File("a.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("hello world", 11);
    EXPECT_EQ(f.Size(), 11);
    EXPECT_EQ(f.FileName(), name);
  }
  {
    // Readers share the file with each other and with a writer.
    TFileStream r1(name, fmOpenRead | fmShareDenyWrite);
    // Opening succeeds although r1 already has the file, and w can still open it for writing
    // afterwards: an exclusive share mode on a reader locks nobody out here.
    TFileStream r2(name, fmOpenRead | fmShareExclusive);
    TFileStream w(name, fmOpenReadWrite | fmShareDenyNone);
    w.Seek(6, soBeginning);
    w.WriteBuffer("W", 1);
    char buf[11];
    r1.ReadBuffer(buf, 11);
    // r1 was opened before the write and still sees it, so w's byte reaches the file without
    // waiting for w to be closed.
    EXPECT_EQ(std::string(buf, 11), "hello World");
    r2.Seek(-5, soEnd);
    EXPECT_EQ(r2.Read(buf, 11), 5);
    // A read-only stream writes nothing.
    EXPECT_EQ(r1.Write("x", 1), 0);
    EXPECT_THROW(r1.WriteBuffer("x", 1), EWriteError);
  }
  {
    TFileStream w(name, fmOpenWrite);
    char c;
    EXPECT_EQ(w.Read(&c, 1), 0);  // write-only
    // Cuts the file to "hello" and moves the position from 0 to the new end, so the next write
    // appends.
    w.SetSize(5);
    EXPECT_EQ(w.Position(), 5);
    w.WriteBuffer("!", 1);
  }
  TMemoryStream m;
  m.LoadFromFile(name);
  EXPECT_EQ(Content(m), "hello!");
  EXPECT_EQ(m.Position(), 0);
  // Loading leaves the position at 0; without this the mark would overwrite the h.
  m.SetPosition(6);
  m.Write("?", 1);
  m.SaveToFile(name);  // truncates and rewrites
  TMemoryStream again;
  again.LoadFromFile(name);
  EXPECT_EQ(Content(again), "hello!?");
  // fmCreate truncates an existing file.
  { TFileStream f(name, fmCreate | fmShareDenyWrite); }
  // Asks the file system and not a stream, so the truncation is seen on disk after the stream is
  // closed.
  EXPECT_EQ(std::filesystem::file_size(dir.Path("a.bin")), 0u);
}

TEST(TFileStream, FailuresCarryTheNameAndTheSystemText) {
  TempDir dir;
  const String missing = dir.File("missing.txt");
  const String inMissingDir = dir.File("no/such.txt");
  const String folder = dir.File("");
  // Leaves an empty file behind for the exclusive-create row, which must fail because the name is
  // taken.
  const String existing = dir.File("there.txt");
  { TFileStream f(existing, fmCreate); }
  // The create flag tells which exception class is due: EFCreateError for modes with fmCreate,
  // EFOpenError for the others. The system texts are the usual ones for ENOENT, EISDIR and EEXIST.
  struct Case {
    String name;
    Word mode;
    bool create;
    String systemText;
  } cases[] = {
      {missing, fmOpenRead, false, u"No such file or directory"},
      {missing, fmOpenReadWrite | fmShareDenyNone, false, u"No such file or directory"},
      {folder, fmOpenRead, false, u"Is a directory"},
      {inMissingDir, fmCreate, true, u"No such file or directory"},
      {folder, fmCreate, true, u"Is a directory"},
      {existing, fmCreate | fmExclusive, true, u"File exists"},
  };
  for (const Case& c : cases) {
    try {
      TFileStream f(c.name, c.mode);
      ADD_FAILURE() << ToUTF8(c.name) << " opened";
    } catch (const EFCreateError& e) {
      // Each handler checks the flag, so an error of the wrong class fails even when its text
      // would match.
      EXPECT_TRUE(c.create);
      EXPECT_EQ(e.Message(), u"Cannot create file \"" + c.name + u"\". " + c.systemText);
    } catch (const EFOpenError& e) {
      EXPECT_FALSE(c.create);
      EXPECT_EQ(e.Message(), u"Cannot open file \"" + c.name + u"\". " + c.systemText);
    }
  }
  // Both derive from the file-stream error.
  EXPECT_THROW(TFileStream(missing, fmOpenRead), EFileStreamError);
  TMemoryStream m;
  // LoadFromFile lets the file stream's own error through to the caller.
  EXPECT_THROW(m.LoadFromFile(missing), EFOpenError);
}

}  // namespace
