// Object text read into components: objects of the registered control classes
// nested as children, properties of every kind, item lists and binary data.
// Bad text must end in the reader's exceptions, with nothing left behind.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vcl/persistent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = (RegisterControlClasses(), true);
  (void)init;
  if (Size > 20000) return 0;
  const String text = UTF8ToString(std::string(reinterpret_cast<const char*>(Data), Size));
  TComponent owner(nullptr);
  try {
    ReadComponentFromText(text, nullptr, &owner);
  } catch (const Exception&) {
  }
  return 0;
}
