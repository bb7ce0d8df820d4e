/*
 * Checks that files embedded in the program read back byte for byte through TResourceStream, and
 * that lookups, writes and registrations fail as they should. Resources must be registered before
 * a stream can find them, so each test calls the generated registration function first. Expected
 * bytes come from the fixture files on disk, by paths relative to the working directory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "rtl/resources.h"

// Declared outside the unnamed namespace; inside it, this would name a different function with
// internal linkage.
void rtl_testdata_RegisterResources();

namespace {

std::string FileBytes(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Rewinds first, so the result does not depend on the position, and leaves the stream at its end.
// ReadBuffer raises if fewer bytes arrive.
std::string StreamBytes(TStream& s) {
  std::string r(size_t(s.Size()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(r.data(), Int64(r.size()));
  return r;
}

TEST(Resources, EmbeddedFilesReadBackExactly) {
  rtl_testdata_RegisterResources();
  rtl_testdata_RegisterResources();  // start-up may run twice
  struct Case {
    const char16_t* name;
    const char* file;
  } cases[] = {
      {u"SAMPLE", "tests/fixtures/rtl/resource.bin"},
      {u"sample", "tests/fixtures/rtl/resource.bin"},  // names fold ASCII case
      {u"code.pages", "tests/fixtures/rtl/codepages.txt"},
      {u"EMPTY", "tests/fixtures/rtl/empty.bin"},
  };
  for (const Case& c : cases) {
    const std::string expected = FileBytes(c.file);
    // A fixture that cannot be opened also reads as empty. This stops the test there instead of
    // comparing against nothing.
    ASSERT_EQ(expected.empty(), std::string(c.file).ends_with("empty.bin")) << c.file;
    TResourceStream s(c.name);
    EXPECT_EQ(s.Size(), Int64(expected.size())) << c.file;
    EXPECT_EQ(StreamBytes(s), expected) << c.file;
    TResourceStream t(HInstance, c.name, RT_RCDATA);
    // Equal addresses show that both streams view the same embedded bytes and neither holds a
    // copy.
    EXPECT_EQ(t.Memory(), s.Memory());
  }
  // The stream seeks and reads like any memory stream.
  TResourceStream s(u"SAMPLE");
  s.Seek(-4, soEnd);
  char tail[8];
  // Eight bytes are asked for but only four remain; Read returns the short count without raising.
  EXPECT_EQ(s.Read(tail, 8), 4);
  EXPECT_EQ(std::string(tail, 4), "ive\n");
}

TEST(Resources, MissingNamesWritesAndConflictsRaise) {
  rtl_testdata_RegisterResources();
  try {
    TResourceStream s(u"NO_SUCH_THING");
    ADD_FAILURE();
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), u"Resource NO_SUCH_THING not found");
  }
  TResourceStream s(u"SAMPLE");
  try {
    s.WriteBuffer("x", 1);
    ADD_FAILURE();
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), u"Can't write to a read-only resource stream");
  }
  // Static because the registry keeps the pointer, as the address check below shows; the array has
  // to outlive the test.
  static const uint8_t other[] = {1, 2};
  // Folds to the name SAMPLE, already taken by other bytes, so it raises. Repeating a registration
  // with the same data does not.
  EXPECT_THROW(RegisterResource("Sample", other, 2), Exception);
  RegisterResource("RTL_TEST_OTHER", other, 2);
  const uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(FindResourceData(u"rtl_test_other", data, size));
  EXPECT_EQ(data, other);
  EXPECT_EQ(size, 2u);
  EXPECT_FALSE(FindResourceData(u"", data, size));
}

}  // namespace
