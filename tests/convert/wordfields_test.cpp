// The HYPERLINK instruction as the DOCX, DOC and RTF readers all read it.
#include <gtest/gtest.h>

#include "convert/wordmodel/wordfields.h"
#include "core/textutils.h"

TEST(WordFields, LinkInstructions) {
  const struct {
    const char16_t* Instruction;
    bool Link;
    const char16_t *Target, *Tip;
  } cases[] = {
      // A bookmark inside a page is the target's fragment, not part of its address.
      {uR"( HYPERLINK "https://x.org/a.html" \l "CVE-2025-1")", true, u"https://x.org/a.html#CVE-2025-1", u""},
      {uR"(HYPERLINK \l "_Toc1")", true, u"#_Toc1", u""},
      {uR"(HYPERLINK "http://x/a b" \t "_top" \o "the tip" \h)", true, u"http://x/a b", u"the tip"},
      {uR"(HYPERLINK http://x/plain \m)", true, u"http://x/plain", u""},
      // DOC writes a pair of spaces as a space and a no-break space.
      {u"HYPERLINK \u00a0\\l \"top\"", true, u"#top", u""},
      {uR"(HYPERLINK "unclosed)", true, u"unclosed", u""},
      {uR"(HYPERLINK)", true, u"", u""},
      {uR"(HYPERLINKS "x")", false, u"", u""},
      {uR"(PAGEREF _Toc1 \h)", false, u"", u""},
  };
  for (const auto& c : cases) {
    TWordLinkField link;
    EXPECT_EQ(WordParseLinkField(c.Instruction, link), c.Link) << ToUTF8(c.Instruction);
    EXPECT_EQ(link.Target(), c.Target) << ToUTF8(c.Instruction);
    EXPECT_EQ(link.Tip, c.Tip) << ToUTF8(c.Instruction);
  }
}
