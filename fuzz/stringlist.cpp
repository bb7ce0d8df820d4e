// Loads arbitrary bytes as a string list and parses the text as delimited items.
#include <cstddef>
#include <cstdint>

#include "rtl/streams.h"
#include "rtl/stringlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytesStream in(TBytes(data, data + size));
  TStringList list;
  list.SetSorted(size % 2 == 1);
  list.SetDuplicates(size % 3 == 0 ? dupAccept : dupIgnore);
  list.LoadFromStream(&in);
  const String text = list.Text();
  TStringList items;
  items.SetStrictDelimiter(size % 5 == 0);
  items.SetDelimitedText(text);
  items.SetCommaText(items.CommaText());
  items.Values(u"a");
  return 0;
}
