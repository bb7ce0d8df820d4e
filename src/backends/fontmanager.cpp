/*
 * Fetches a font's file bytes by family, weight and slant, turning standard exceptions into an
 * empty result.
 */
#include "backends/fontmanager.h"

#include "gdi/fontinfo.h"

VM_IMPLEMENT_CLASS(THtFontManager)

TBytes THtFontManager::GetFont(const String& FontFamily, THtFontStyles FontStyle) {
  try {
    return GetFontFileData(FontFamily, FontStyle.Contains(hfsBold) ? 700 : 0, FontStyle.Contains(hfsItalic));
  } catch (const std::exception&) {
    return {};
  }
}
