// Reads arbitrary bytes as a settings file and every section and key through each
// typed read; then writes a value and reads the file back.
#include <cstddef>
#include <cstdint>

#include "fuzzfile.h"
#include "rtti/inifiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String file = FuzzFile(data, size, "inifile");
  try {
    TIniFile ini(file);
    TStringList sections, keys, values;
    ini.ReadSections(&sections);
    for (Integer s = 0; s < sections.Count(); ++s) {
      const String sec = sections.Strings(s);
      ini.ReadSection(sec, &keys);
      ini.ReadSectionValues(sec, &values);
      for (Integer k = 0; k < keys.Count(); ++k) {
        const String key = keys.Strings(k);
        ini.ReadString(sec, key, u"");
        ini.ReadInteger(sec, key, -1);
        ini.ReadBool(sec, key, true);
        ini.ReadFloat(sec, key, 0.5);
        ini.ReadDate(sec, key, 1.0);
        ini.ReadDateTime(sec, key, 1.0);
        ini.ReadTime(sec, key, 0.25);
        ini.ValueExists(sec, key);
      }
    }
    if (sections.Count() > 0 && size % 2 == 0) {
      ini.WriteString(sections.Strings(0), u"fuzz", u"value");
      ini.DeleteKey(sections.Strings(0), u"fuzz");
      ini.EraseSection(sections.Strings(sections.Count() - 1));
      TIniFile again(file);
      again.ReadSections(&sections);
    }
  } catch (const Exception&) {
    // Refused names and unreadable files are errors, not faults.
  }
  return 0;
}
