// Text files shown as documents: HTML passed through, plain text, comma- or
// semicolon-separated values as tables, and Markdown.
#pragma once

#include "convert/officedocument.h"

// Text bytes of a file: by a byte-order mark (UTF-8, UTF-16 either way round),
// else UTF-8 when the bytes are well-formed UTF-8 with a multi-byte sequence,
// else the ANSI code page. Every byte sequence decodes.
String DecodeTextFileBytes(const uint8_t* P, size_t N);

class THTMLContainer : public THtOfficeDocument {
  VM_CLASS(THTMLContainer, THtOfficeDocument)
 public:
  void Parse() override;
  String GetCSS() override { return u"body {background: white}"; }
  bool IsTextFormat() const override { return true; }
};

class TTextDocument : public THtOfficeDocument {
  VM_CLASS(TTextDocument, THtOfficeDocument)
 public:
  void Parse() override;
  // Made on the first call and kept.
  String GetHTML() override;
  String GetText(const THtTextCallback& OnText) override { return FText; }
  bool SupportsTextOnly() const override { return true; }
  bool IsTextFormat() const override { return true; }

 protected:
  String FText;
};

class TCSVDocument : public TTextDocument {
  VM_CLASS(TCSVDocument, TTextDocument)
 public:
  // Tables of at most 1,000 rows each; made on the first call and kept.
  String GetHTML() override;
};

class TMarkDownDocument : public THtOfficeDocument {
  VM_CLASS(TMarkDownDocument, THtOfficeDocument)
 public:
  void Parse() override;
  String GetCSS() override;
  bool IsTextFormat() const override { return true; }
};

class THTMLConverterInt : public THtOfficeConverter<THTMLContainer> {};
class TTextConverterInt : public THtOfficeConverter<TTextDocument> {};
class TCSVConverterInt : public THtOfficeConverter<TCSVDocument> {};
class TMarkDownConverterInt : public THtOfficeConverter<TMarkDownDocument> {};
