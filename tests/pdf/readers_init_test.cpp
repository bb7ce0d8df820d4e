#include "pdf/readers_init.h"

#include <gtest/gtest.h>

#include "pdf/pdfcmap.h"
#include "pdf/pdftokenizer.h"

namespace {

TEST(DocumentReaders, CountedStartUpAndShutDown) {
  FinalizeDocumentReaders();  // without a start-up: nothing
  EXPECT_EQ(DocumentReadersLock(), nullptr);
  InitializeDocumentReaders();
  TCriticalSection* lock = DocumentReadersLock();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(PDFCharClasses[Byte('/')], 5);
  EXPECT_EQ(PDFCharClasses[Byte(' ')], 12);
  ASSERT_NE(AfiiCMap, nullptr);
  EXPECT_EQ(AfiiCMap->Decode(10017), 0x410);
  InitializeDocumentReaders();  // a second call changes nothing
  EXPECT_EQ(DocumentReadersLock(), lock);
  FinalizeDocumentReaders();
  EXPECT_EQ(DocumentReadersLock(), lock);
  FinalizeDocumentReaders();
  EXPECT_EQ(DocumentReadersLock(), nullptr);
  EXPECT_EQ(AfiiCMap, nullptr);
}

}  // namespace
