// Opens arbitrary bytes as an encrypted Office package with a password: the
// compound file, its encryption descriptor and the encrypted package are all
// fuzzed (the seeds are packages whose password is the one given here).
#include <cstddef>
#include <cstdint>

#include "convert/oodocument.h"

namespace {

class TFuzzEncrypted : public TOODocument {
  VM_CLASS(TFuzzEncrypted, TOODocument)
};
VM_IMPLEMENT_CLASS(TFuzzEncrypted)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzEncrypted d;
  d.Password = u"p\u00e4ssword";
  try {
    d.LoadFromBytes(TBytes(data, data + size));
    d.LoadXMLPart(u"word/document.xml");
  } catch (const Exception&) {
  }
  return 0;
}
