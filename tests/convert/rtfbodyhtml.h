// The blocks of an RTF document's HTML body, for tests that compare them: without
// the body's div and the start of its section (its page size and margins have a
// test of their own).
#pragma once

#include <string>

inline std::string RTFBodyBlocks(std::string AHTML) {
  const std::string start = "<div class=\"docbody part\">\r\n";
  if (AHTML.starts_with(start)) AHTML = AHTML.substr(start.size());
  if (AHTML.ends_with("</div>")) AHTML.resize(AHTML.size() - 6);
  if (AHTML.starts_with("<doc-section")) AHTML = AHTML.substr(AHTML.find("</doc-section>") + 14);
  return AHTML;
}
