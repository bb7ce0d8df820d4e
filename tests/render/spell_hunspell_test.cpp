// Spell checking through a handler over libhunspell (en_US) on real text: the
// GPL-3 and debian-reference's ch01. The words it rejects equal those
// `hunspell -l` rejects in the same text (tests/fixtures/render/spell_hunspell.txt,
// made by tools/golden/spell_hunspell.py) but for the tokens that the command
// line cuts differently, listed below.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "cairo_page.h"
#include "core/serialize.h"
#include "render_test_util.h"
#if VM_HAVE_HUNSPELL
#include <hunspell/hunspell.h>
#endif

namespace {

// Our words run from a letter to the next space or break opportunity; the
// command line cuts words at any character but letters, digits and the
// apostrophe, drops an apostrophe at a word's end and skips paths and URLs.
const struct {
  const char* Source;
  bool Ours;           // rejected by us only (else by the command line only)
  const char* Words;   // space-separated
  const char* Why;
} kSplitDifferently[] = {
    {"gpl3", true, "Others' Users' authors' c' developers' parties' users' w'", "a trailing apostrophe stays ours"},
    {"gpl3", true, "fsf html https lgpl www", "the command line skips URLs"},
    {"gpl3", false, "6b 6d", "our words start with a letter"},
    {"ch01", true, "F' Yoyodyne' Z' g' gc' la' n' q' r' t' update' w' z'", "a trailing apostrophe stays ours"},
    {"ch01", false, "gc", "likewise: the command line rejects the word without it"},
    {"ch01", true,
     "FROM_REGEX LC_ TO_TEXT bash_completion bash_profile ca_ES de_DE en_GB en_US es_ES filename_to_edit "
     "filename_to_view fr_FR it_IT ja_JP ko_KR lp0 normal_user package_name pam_env pam_group pt_BR re_syntax "
     "regex_pattern rest_of_line ru_RU sr0 sv_SE ttyS0 vi_VN x86_64 xx_YY zh_CN zh_TW",
     "underscores and digits stay inside our words"},
    {"ch01", false, "CN TW VN env ko ru sv x86 zh", "the command line's pieces of those, cut at the underscore"},
    {"ch01", true,
     "GPL LESSOPEN RW bashrc dev fhs filesystems gshadow kcore keytables motd ppp sbin sda shm src sudoers sys "
     "tmp ttyS urandom usr",
     "the command line skips the words of paths"},
    {"ch01", false, "1abc 1abc2efg3hij4 2p 3tcl 3tk amd64", "our words start with a letter (amd64 ends 5.10.0-6-amd64)"},
};

class SpellHunspell : public RenderTest {};

TEST_F(SpellHunspell, RejectsWhatTheCommandLineRejects) {
#if !VM_HAVE_HUNSPELL
  GTEST_SKIP() << "built without libhunspell";
#else
  std::unique_ptr<Hunhandle, void (*)(Hunhandle*)> dict(
      Hunspell_create("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic"), Hunspell_destroy);
  Hunhandle* h = dict.get();
  ASSERT_TRUE(h);
  std::map<std::string, std::set<std::string>> golden;
  {
    std::istringstream in(ReadFileBytes("tests/fixtures/render/spell_hunspell.txt"));
    std::string src, word;
    while (std::getline(in, src, '\t') && std::getline(in, word)) golden[src].insert(word);
  }
  const std::pair<const char*, String> sources[] = {
      {"gpl3", u"<pre>" + EncodeHTMLText(UTF8ToString(ReadFileBytes("/usr/share/common-licenses/GPL-3"))) +
                   u"</pre>"},
      {"ch01", UTF8ToString(ReadFileBytes("/usr/share/debian-reference/ch01.en.html"))},
  };
  for (const auto& [name, html] : sources) {
    SCOPED_TRACE(name);
    Load(html);
    Doc->CalcSize(800, 600);
    std::set<std::string> ours;
    Doc->SpellChecking = true;
    Doc->OnSpellCheck = [&](TElement*, const String& Word) {
      const std::string w = ToUTF8(Word);
      const bool ok = Hunspell_spell(h, w.c_str()) != 0;
      if (!ok) ours.insert(w);
      return ok;
    };
    size_t marked = 0;
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (auto* e = dynamic_cast<TElement*>(n); e && e->SelfFlow()) {
        e->CheckSpelling();
        for (THtLineBlock* b = e->SelfFlow()->FirstBlock; b; b = b->NextBlock)
          marked += b->Flags.Contains(trfSpellIncorrect);
      }
    EXPECT_GE(marked, ours.size());
    const std::set<std::string>& theirs = golden[name];
    ASSERT_FALSE(theirs.empty());
    std::set<std::string> onlyOurs, onlyTheirs;
    for (const auto& d : kSplitDifferently)
      if (d.Source == std::string(name)) {
        std::istringstream words(d.Words);
        for (std::string w; words >> w;) (d.Ours ? onlyOurs : onlyTheirs).insert(w);
      }
    std::set<std::string> gotOurs, gotTheirs;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                        std::inserter(gotOurs, gotOurs.end()));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                        std::inserter(gotTheirs, gotTheirs.end()));
    EXPECT_EQ(gotOurs, onlyOurs);
    EXPECT_EQ(gotTheirs, onlyTheirs);
    EXPECT_GT(ours.size(), onlyOurs.size());
  }
#endif
}

}  // namespace
