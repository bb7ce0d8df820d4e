// Runs arbitrary bytes through the RTF processor with its handlers, and in text-only
// mode the document model it fills and its text. Input: one flag byte (bit 0: text
// only, bit 1: pictures off, bit 2: pictures as links, bit 3: the model takes the
// formatting), then the RTF bytes.
#include <cstddef>
#include <cstdint>

#include "fuzzoffice.h"
#include "convert/rtf/rtfprocessor.h"
#include "convert/wordmodel/worddocmodel.h"

namespace {

class TRTFFuzzDocument : public THtOfficeDocument {
 public:
  void Parse() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TRTFFuzzDocument doc;
  SetOfficeFuzzFlags(doc, data[0]);
  const TBytes bytes(data + 1, data + size);
  try {
    TRTFProcessor p(bytes, &doc);
    if (doc.TextOnly) p.ModelFormatting = data[0] & 8;
    p.Process();
    p.FinishModel();
    if (p.ModelHTML) {
      // The HTML form, as the document writes it (its text boxes left out).
      TWordListLevels levels(*p.Model);
      TWordHTMLForm form;
      form.Levels = [&levels](Integer AList) { return levels.Of(AList); };
      form.ResumeLists = true;
      (void)WordModelToHTML(*p.Model, form);
    } else {
      (void)WordModelToText(*p.Model);
    }
  } catch (const EEncodingError&) {
    // An unknown code page ends the conversion.
  }
  return 0;
}
