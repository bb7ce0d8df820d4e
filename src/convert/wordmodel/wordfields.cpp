/*
 * Cuts a field instruction into words and, for HYPERLINK, walks them once to fill the address,
 * bookmark and tip. Target joins the parts later.
 */
#include "convert/wordmodel/wordfields.h"

#include <vector>

namespace {

// The words of an instruction: quoted words without their quotes, others up to a space.
std::vector<String> WfWords(StringView S) {
  std::vector<String> words;
  size_t i = 0;
  while (i < S.size()) {
    if (S[i] == u' ' || S[i] == u'\t' || S[i] == u'\r' || S[i] == u'\n' || S[i] == 0xA0) {
      ++i;
      continue;
    }
    size_t end;
    if (S[i] == u'"') {
      end = S.find(u'"', i + 1);
      // An unclosed quote takes the rest of the text; i then lands one past the size, which ends
      // the loop.
      if (end == StringView::npos) end = S.size();
      words.emplace_back(S.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    end = S.find_first_of(u" \t\r\n\u00a0", i);
    if (end == StringView::npos) end = S.size();
    words.emplace_back(S.substr(i, end - i));
    i = end;
  }
  return words;
}

}  // namespace

String TWordLinkField::Target() const { return Bookmark.empty() ? Address : Address + u"#" + Bookmark; }

bool WordParseLinkField(StringView AInstruction, TWordLinkField& ALink) {
  ALink = TWordLinkField();
  const std::vector<String> words = WfWords(AInstruction);
  if (words.empty() || words[0] != u"HYPERLINK") return false;
  for (size_t w = 1; w < words.size(); ++w) {
    const String& word = words[w];
    if (word == u"\\l" || word == u"\\o" || word == u"\\t") {
      if (w + 1 < words.size() && word == u"\\l") ALink.Bookmark = words[w + 1];
      if (w + 1 < words.size() && word == u"\\o") ALink.Tip = words[w + 1];
      // The switch's argument is skipped even when unused, or the frame name after \t would be
      // taken for the address.
      ++w;
    } else if (!word.starts_with(u'\\') && ALink.Address.empty()) {
      // The first plain word wins; later ones are ignored.
      ALink.Address = word;
    }
  }
  return true;
}
