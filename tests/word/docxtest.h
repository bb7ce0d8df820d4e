// Packages for the DOCX tests: zip archives made in memory from part texts, and
// the start-up the reader needs.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "rtl/streams.h"
#include "word/docxdocument.h"
#include "word/word_init.h"
#include "zip/zipfile.h"

inline constexpr std::string_view kDOCXTestNS =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A package of the given parts (name to UTF-8 text).
inline TBytes DOCXTestPackage(const std::map<std::string, std::string>& Parts) {
  TBytesStream s;
  TZipFile z;
  z.Open(&s, zmWrite);
  for (const auto& [name, text] : Parts) z.Add(TBytes(text.begin(), text.end()), UTF8ToString(name));
  z.Close();
  return s.Bytes();
}

// A main part whose body holds Body.
inline std::string DOCXTestMain(const std::string& Body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + std::string(kDOCXTestNS) + "><w:body>" + Body +
         "</w:body></w:document>";
}

// Starts the readers once for the whole program.
class DOCXTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeCSS();
    InitializeFonts();
    InitializeWordReaders();
  }
  // A document loaded from the parts; Setup runs before the load.
  template <class F>
  static std::unique_ptr<TDOCXDocument> Load(const std::map<std::string, std::string>& Parts, F&& Setup) {
    auto d = std::make_unique<TDOCXDocument>();
    Setup(*d);
    d->LoadFromBytes(DOCXTestPackage(Parts));
    return d;
  }
  static std::unique_ptr<TDOCXDocument> Load(const std::map<std::string, std::string>& Parts) {
    return Load(Parts, [](TDOCXDocument&) {});
  }
};
