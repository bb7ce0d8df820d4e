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
#include "tests/zip/textpackage.h"

inline constexpr std::string_view kDOCXTestNS =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A package of the given parts (name to UTF-8 text).
inline TBytes DOCXTestPackage(const std::map<std::string, std::string>& Parts) {
  return TextPackage(Parts);
}

// A main part whose body holds Body.
inline std::string DOCXTestMain(const std::string& Body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + std::string(kDOCXTestNS) + "><w:body>" + Body +
         "</w:body></w:document>";
}

inline std::string NS(const std::string& Tag) { return "<" + Tag + " " + std::string(kDOCXTestNS) + ">"; }

// The body HTML of a document with these body, styles and numbering parts.
inline String BodyHTML(const std::string& Body, const std::string& Styles = "", const std::string& Numbering = "",
                TDOCXDocument** Keep = nullptr) {
  std::map<std::string, std::string> parts{{"word/document.xml", DOCXTestMain(Body)}};
  if (!Styles.empty()) parts["word/styles.xml"] = NS("w:styles") + Styles + "</w:styles>";
  if (!Numbering.empty()) parts["word/numbering.xml"] = NS("w:numbering") + Numbering + "</w:numbering>";
  auto d = std::make_unique<TDOCXDocument>();
  d->LoadFromBytes(DOCXTestPackage(parts));
  String html = d->GetHTML();
  const String head = u"<div class=\"docbody part\">\r\n";
  if (html.starts_with(head)) html = html.substr(head.size(), html.size() - head.size() - 6);
  if (Keep) *Keep = d.release();
  return html;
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
