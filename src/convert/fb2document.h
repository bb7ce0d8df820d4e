// FictionBook 2 books: one XML file whose main body maps onto HTML elements, with
// its pictures stored as Base64 "binary" elements.
#pragma once

#include "convert/oodocument.h"

class TFB2Document : public TOODocument {
  VM_CLASS(TFB2Document, TOODocument)
 public:
  void Parse() override;
  String GetText(const THtTextCallback& OnText) override;
  bool SupportsTextOnly() const override { return true; }
  // The decoded content of the root's child whose "id" is Id; empty when none.
  TBytes GetResource(const String& Id) override;
  String GetCSS() override { return FCSS; }

 private:
  void WriteNode(THtXMLNode* Node);
  void ExtractPlainText();

  String FCSS;
};

// The registry's converter of FictionBook books.
class TFB2ConverterInt : public THtOfficeConverter<TFB2Document> {};
