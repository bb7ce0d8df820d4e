// Helpers of the report fuzz targets.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "reports/htadapters.h"
#include "reports/htreport.h"
#include "rtl/sysutils.h"
#include "script/script_init.h"

// Texts naming scripts or sleeps are left to the script engine's own targets (a
// script may loop for ever).
inline bool ReportFuzzMentions(const String& text, std::initializer_list<const char16_t*> words) {
  const String lower = LowerCase(text);
  return std::any_of(words.begin(), words.end(), [&](const char16_t* w) { return lower.find(w) != String::npos; });
}

// Starts the script engine and the report unit once.
inline void StartReportFuzz() {
  static bool ready = [] {
    InitializeScript();
    InitializeReports();
    return true;
  }();
  (void)ready;
}

// Renders a report text with the report unit started; report errors are fine.
inline void RenderReportFuzzText(const String& text) {
  StartReportFuzz();
  try {
    THtReportDocument::CreatefromString(text)->Render();
  } catch (const Exception&) {
  }
}
