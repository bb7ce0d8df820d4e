// RTF files as office documents: the reader's paragraphs written as HTML with a
// style sheet, or as plain text.
#pragma once

#include <memory>
#include <vector>

#include "convert/officedocument.h"
#include "convert/wordmodel/wordnumbering.h"

class TFastString;
class TRTFProcessor;
class TStyleIndexer;

class TRTFDocument : public THtOfficeDocument {
  VM_CLASS(TRTFDocument, THtOfficeDocument)
 public:
  TRTFDocument();
  ~TRTFDocument() override;
  String CSS;
  // Pixels: top, right, bottom, left.
  Integer Margins[4] = {48, 48, 48, 48};
  // Pictures written as links, in the order written; a resource id is the index.
  std::vector<TBytes> Pictures;

  // Runs the reader over the source from its position. Output is appended, so a
  // second load adds a second conversion.
  void Parse() override;
  String GetText(const THtTextCallback& OnText) override;
  String GetCSS() override { return CSS; }
  bool SupportsTextOnly() const override { return true; }
  // A copy of picture AId (a decimal index); empty for anything else.
  TBytes GetResource(const String& AId) override;

 private:
  // The classes of the runs' fonts, sizes and colours, and the lists' marker rules:
  // the style sheet holds them (a second load adds its own).
  std::unique_ptr<TStyleIndexer> FIndexer;
  TWordMarkerRules FMarkerRules;
  void WriteHTML(TRTFProcessor& AProcessor);
  void WriteHTML(TRTFProcessor& AProcessor, TFastString& AOut);
};

// The converter of the "RTF" format.
class TRTFConverterInt : public THtOfficeConverter<TRTFDocument> {};
