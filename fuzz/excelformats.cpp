// Runs format codes and values through the Excel number and date renderers and
// the built-in table. Input: 8 bytes of a double (little-endian), one byte of
// switches (bit 0: lower-cased codes, bit 1: a locale with "," as decimal
// separator), one byte of a built-in format id, then the code in UTF-8.
#include <cstring>

#include "rtl/sysutils.h"
#include "sheets/excelformats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  const uint8_t flags = data[8];
  const Integer id = data[9];
  static const TFormatSettings comma = [] {
    TFormatSettings s;
    ExcelLocaleSettings(u"fr-FR", s);
    return s;
  }();
  const TFormatSettings& fs = flags & 2 ? comma : ExcelDefaultFormatSettings();
  const String code = UTF8ToString(std::string(reinterpret_cast<const char*>(data + 10), size - 10));
  try {
    (void)ExcelFormatNumber(value, code, fs);
  } catch (const EConvertError&) {
  }
  try {
    (void)ExcelFormatDate(value, code, fs);
  } catch (const EConvertError&) {
  }
  try {
    (void)ExcelFormatCode(value, code, fs);
  } catch (const EConvertError&) {
  }
  (void)ExcelFormatText(code, code);
  (void)ExcelGeneral(value, fs);
  TExcelCell cell;
  ExcelFormatCellValue(cell, value, true, id, flags & 1, ekNumber, fs);
  return 0;
}
