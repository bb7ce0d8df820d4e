/*
 * Turns Markdown text into HTML in two passes. The constructor appends an entry to Lines for each
 * line read, and ClassifyLine types it at once from its text, the line before it and the carried
 * quote, fence and HTML-block state; an underline merged into its heading and a link definition
 * are taken out again. Render then walks Lines by index, lets the extensions act first, and tracks
 * open quotes, lists, code, table and paragraph while writing to OutStream. It changes the stored
 * lines as it goes.
 */
#include "convert/mdparser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/serialize.h"
#include "core/stringparser.h"

VM_IMPLEMENT_CLASS(TMDExtension)
VM_IMPLEMENT_CLASS(TMDParser)

namespace {

constexpr Word kMDMaxWord = 65535;

// The static local is built on the first call, so classes can register from other files' static
// initialisers without depending on initialisation order.
std::vector<const TClass*>& MDExtensionRegistry() {
  static std::vector<const TClass*> registry;
  return registry;
}
bool MDRegistryCreated = false;

// Control characters count as blank along with the space; a no-break space does not.
bool IsMDBlank(Char c) { return c < 33; }

bool StartsWithText(const String& s, const char16_t* prefix) {
  const size_t n = std::char_traits<char16_t>::length(prefix);
  return s.size() >= n && s.compare(0, n, prefix) == 0;
}

void TrimMDRight(String& s) {
  size_t n = s.size();
  while (n > 0 && IsMDBlank(s[n - 1])) --n;
  s.resize(n);
}

// Saturates instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464.
Word ClampToWord(size_t v) { return Word(std::min<size_t>(v, kMDMaxWord)); }

// Removes one indentation level: a tab, or up to four spaces (a tab met among
// them ends the level too).
void RemoveOneIndent(String& s) {
  // k counts the characters to drop: two spaces and a tab lose all three, six spaces lose four,
  // and text with no leading blank is left alone.
  size_t k = 0;
  while (k < s.size() && k < 4) {
    if (s[k] == '\t') {
      ++k;
      break;
    }
    if (s[k] != ' ') break;
    ++k;
  }
  s.erase(0, k);
}

}  // namespace

// Keeps the address of the class object, which must therefore outlive the registry.
void TMDParser::RegisterExtenstion(const TClass& AExtensionClass) {
  MDRegistryCreated = true;
  MDExtensionRegistry().push_back(&AExtensionClass);
}

TMDParser::TMDParser(const String& AText) {
  if (MDRegistryCreated) {
    FExtensions = std::make_unique<THtObjectList>(true);
    for (const TClass* c : MDExtensionRegistry()) FExtensions->Add(c->CreateObject());
  }
  TStringParser parser(AText);
  // SP points at a local parser, so it is valid only during the read loop and is cleared on both
  // the normal and the throwing path.
  SP = &parser;
  try {
    while (!SP->Empty()) ReadLine();
  } catch (...) {
    SP = nullptr;
    throw;
  }
  SP = nullptr;
  // Every table row above a separator line, up to the nearest other line, is a
  // header row.
  bool flag = false;
  // Walking upwards carries the answer from the separator to the rows over it. For "|a|", "|---|",
  // "|b|" the last row sees false, the separator sets flag, and the first row becomes a header.
  for (size_t i = Lines.size(); i-- > 0;) {
    TMDLine& L = Lines[i];
    if (L.LType == mlTableRow)
      L.IsTableHeader = flag;
    else
      flag = L.LType == mlTableHeader;
  }
}

TMDParser::~TMDParser() = default;

void TMDParser::ReadLine() {
  // The entry must be in Lines before ClassifyLine runs, as that works on Lines.back() and may
  // remove it.
  Lines.emplace_back();
  SP->ReadLn(Lines.back().s);
  ClassifyLine();
}

// Counts leading levels of one tab or four spaces. A tab swallows the loose spaces before it, so
// two spaces and a tab make level 1; six spaces also make 1.
Integer TMDParser::IndentLevel(const String& s) {
  size_t level = 0;
  Integer spaces = 0;
  for (Char c : s) {
    if (c == '\t') {
      ++level;
      spaces = 0;
    } else if (c == ' ') {
      if (++spaces == 4) {
        ++level;
        spaces = 0;
      }
    } else {
      break;
    }
  }
  return ClampToWord(level);
}

// One mark is enough and spaces may stand anywhere, so "-" and "- - -" both pass while a tab
// fails. Spaces alone would pass too, but ClassifyLine sorts out blank lines before asking.
bool TMDParser::IsRuleOf(const String& s, Char c) {
  if (s.empty()) return false;
  for (Char x : s)
    if (x != c && x != ' ') return false;
  return true;
}

// Looks only at what precedes the first dot: digits, spaces and tabs. "12. x" passes; "a1. x" and
// a line starting with a dot do not.
bool TMDParser::IsOrderedItem(const String& s) {
  const size_t dot = s.find(u'.');
  if (dot == String::npos || dot == 0) return false;
  for (size_t i = 0; i < dot; ++i) {
    const Char c = s[i];
    if (!((c >= '0' && c <= '9') || c == ' ' || c == '\t')) return false;
  }
  return true;
}

// Gives the line above the type of the last line, a heading underline, and drops the underline. On
// true, references to the last entry are dangling, so the caller must return at once; with no line
// above, nothing changes.
bool TMDParser::MergeWithPrevious() {
  if (Lines.size() < 2) return false;
  Lines[Lines.size() - 2].LType = Lines.back().LType;
  Lines.pop_back();
  return true;
}

// Expects trimmed text starting with "[". For "[Home]: page" sep is 5, the key is "home" and the
// value "page", stored as "home=page".
void TMDParser::AddLinkDefinition(const String& t) {
  const size_t sep = t.find(u"]:", 1);
  String key = AnsiLowerCase(StringView(t).substr(1, sep == String::npos ? String::npos : sep - 1));
  const String value = sep == String::npos ? String() : Trim(StringView(t).substr(sep + 2));
  // The size is taken before push_back, so it is the index of the entry about to be added. emplace
  // leaves an existing key alone: a repeated definition is stored, but the first stays indexed.
  FLinkIndex.emplace(key, fLinks.size());
  fLinks.push_back(key + u"=" + value);
}

// Indexes outside the text read as blank lines. This makes "---" on the first line a rule and lets
// Render look past the last line.
TMDLineType TMDParser::LineTypeAt(Integer i) const {
  return i >= 0 && i < Count() ? Lines[size_t(i)].LType : mlBlankLine;
}

Integer TMDParser::QuoteLevelAt(Integer i) const { return i >= 0 && i < Count() ? Lines[size_t(i)].QuoteLevel : 0; }

// Types the newest line and strips its quote markers. The branches are tried in order, so "* * *"
// is a rule before it can be a list item. Once the entry has been popped, L and s are dangling,
// hence the early returns.
void TMDParser::ClassifyLine() {
  TMDLine& L = Lines.back();
  String& s = L.s;
  L.Param = 0;
  L.LType = mlNone;
  L.AddLineBreak = false;
  L.IsTableHeader = false;
  // A line without its own marker continues the quote of the line before it.
  L.QuoteLevel = ClampToWord(size_t(LastQuoteLevel));
  bool marker = false;
  // Inside a fence only the fence's own quote markers are taken off; a ">" after
  // them is code.
  const size_t maxMarkers = InFence ? FenceQuoteLevel : SIZE_MAX;
  if (!s.empty() && s[0] == '>' && maxMarkers > 0) {
    marker = true;
    size_t p = 0, level = 0;
    // Up to three spaces go with each marker; further ones stay and count as indentation. "> > x"
    // yields level 2 and the text "x".
    while (p < s.size() && s[p] == '>' && level < maxMarkers) {
      ++level;
      ++p;
      for (Integer k = 0; k < 3 && p < s.size() && s[p] == ' '; ++k) ++p;
    }
    s.erase(0, p);
    L.QuoteLevel = ClampToWord(level);
  }
  // Later branches may zero this for the next line, while the current line keeps its own level.
  LastQuoteLevel = L.QuoteLevel;
  const bool blank = std::all_of(s.begin(), s.end(), IsMDBlank);
  if (InFence) {
    // Code keeps its text as written; only the closing fence is looked for.
    if (blank) {
      L.LType = mlBlankLine;
      if (!marker) LastQuoteLevel = 0;
      return;
    }
    const String t = Trim(s);
    // The closing mark has to stand at level 0, which allows up to three leading spaces; one
    // indented further is still code.
    if (IndentLevel(s) == 0 && (StartsWithText(t, u"~~~") || StartsWithText(t, u"```"))) {
      L.LType = mlCodeblock;
      L.Lang = Trim(StringView(t).substr(3));
      InFence = false;
    }
    return;
  }
  if (blank) {
    L.LType = mlBlankLine;
    // An unmarked blank line ends the quote; one with a ">" keeps it going.
    if (!marker) LastQuoteLevel = 0;
    InHTMLBlock = false;
  } else if (!InHTMLBlock) {
    const String t = Trim(s);
    L.Ident = Word(IndentLevel(s));
    if (L.Ident == 0 && IsRuleOf(s, '=')) {
      L.LType = mlH1Line;
      if (MergeWithPrevious()) return;
    } else if (L.Ident == 0 && (StartsWithText(t, u"~~~") || StartsWithText(t, u"```"))) {
      L.LType = mlCodeblock;
      L.Lang = Trim(StringView(t).substr(3));
      InFence = true;
      FenceQuoteLevel = L.QuoteLevel;
    } else if (L.Ident == 0 && IsRuleOf(s, '-')) {
      // After a blank line, or as the first line, dashes are a rule; under anything else they turn
      // that line into a heading.
      if (PreviousLineType() == mlBlankLine) {
        L.LType = mlHRuler;
        if (!marker) LastQuoteLevel = 0;
      } else {
        L.LType = mlH2Line;
        if (MergeWithPrevious()) return;
      }
    } else if (L.Ident == 0 && (IsRuleOf(s, '_') || IsRuleOf(s, '*'))) {
      L.LType = mlHRuler;
      if (!marker) LastQuoteLevel = 0;
    } else if (L.Ident == 0 && !t.empty() && t[0] == '#') {
      L.LType = mlHeader;
      size_t p = 0;
      while (p < s.size() && IsMDBlank(s[p])) ++p;
      // For "## Title ##" hashes is 0 and p stops at 2, giving Param 2; the trailing marks are cut
      // and " Title " remains. The bound e > p lets "###" end as an empty level 3 heading.
      const size_t hashes = p;
      while (p < s.size() && s[p] == '#') ++p;
      L.Param = ClampToWord(p - hashes);
      size_t e = s.size();
      while (e > p && s[e - 1] == '#') --e;
      s = s.substr(p, e - p);
    } else if (StartsWithText(t, u"+ ") || StartsWithText(t, u"* ") || StartsWithText(t, u"- ")) {
      L.LType = mlList;
    } else if (IsOrderedItem(s)) {
      L.LType = mlOrderedList;
    } else if (L.Ident == 0 && t[0] == '[' && s.find(u"]:") != String::npos) {
      AddLinkDefinition(t);
      // A definition gives no output of its own, so its line leaves Lines, and the next line sees
      // the one before the definition as its predecessor.
      Lines.pop_back();
      return;
    } else if (L.Ident == 0 && s[0] == '|') {
      L.LType = s.find(u"---") != String::npos ? mlTableHeader : mlTableRow;
    }
  }
  if (!s.empty() && s[0] == '<' && PreviousLineType() == mlBlankLine && L.Ident == 0) {
    // A colon or "@" inside the first angle brackets marks an automatic link, so the line keeps
    // its ordinary type. Without a closing bracket the tag view is empty and the block starts.
    const size_t gt = s.find(u'>');
    const StringView tag = gt == String::npos ? StringView() : StringView(s).substr(1, gt - 1);
    InHTMLBlock = tag.find(u':') == StringView::npos && tag.find(u'@') == StringView::npos;
  }
  if (InHTMLBlock)
    L.LType = mlHTML;
  else
    L.AddLineBreak = s.size() >= 2 && IsMDBlank(s[s.size() - 1]) && IsMDBlank(s[s.size() - 2]);
  // A final backslash also asks for a hard break and is not part of the text. Fence lines have
  // returned by now, so code keeps its backslashes.
  if (!s.empty() && s.back() == '\\') {
    L.AddLineBreak = true;
    s.pop_back();
  }
}

// A p element cannot hold another, so an open one is closed first.
void TMDParser::OpenParagraph() {
  if (FParaOpened) CloseParagraph();
  OutStream->Add(u"\r\n<p>");
  FParaOpened = true;
}

void TMDParser::CloseParagraph() {
  if (!FParaOpened) return;
  OutStream->Add(u"</p>\r\n");
  FParaOpened = false;
}

// Stack holds the closing tags of the open lists, innermost last. Each level has an li still open,
// which is ended before its list.
void TMDParser::CloseLists(std::vector<String>& Stack, Integer& Depth) {
  while (!Stack.empty()) {
    OutStream->Add(u"</li>\r\n").Add(Stack.back()).Add(u"\r\n");
    Stack.pop_back();
  }
  Depth = 0;
}

// Depth is the level of the last item plus one, 0 outside lists. The li is left open so that a
// deeper list can nest inside it. Render turns items with Ident above Depth into text first, so a
// single new list is enough here.
void TMDParser::WriteListItem(TMDLine& L, std::vector<String>& Stack, Integer& Depth) {
  const Integer d = L.Ident;
  if (Depth < d + 1) {
    const char16_t* tag = L.LType == mlList ? u"ul" : u"ol";
    CloseParagraph();
    OutStream->AddChar('<').Add(tag).Add(u">\r\n");
    Stack.push_back(String(u"</") + tag + u">");
  } else if (d + 1 < Depth) {
    // Each pass ends one inner list: from Depth 3 to an item with Ident 0 that is 3 - 0 - 1 = 2
    // passes, leaving Depth 1.
    for (Integer k = Depth - d - 1; k > 0; --k)
      if (!Stack.empty()) {
        OutStream->Add(Stack.back()).Add(u"\r\n");
        Stack.pop_back();
        --Depth;
      }
  }
  if (Depth == d + 1) OutStream->Add(u"</li>\r\n");
  OutStream->Add(u"<li>").Add(Escape(L.s));
  Depth = d + 1;
}

// Leaves i on the closing fence, so the loop in Render steps past the whole block. With no closing
// fence the code runs to the end of the text and i becomes Count().
void TMDParser::WriteFencedCode(const TMDLine& L, Integer& i) {
  CloseParagraph();
  OutStream->Add(u"<pre><code>");
  String code;
  Integer j = std::max(i + 1, 0);
  for (; j < Count() && Lines[size_t(j)].LType != mlCodeblock; ++j) code.append(Lines[size_t(j)].s).append(u"\r\n");
  // The handler is given the raw code. If there is no handler or language, or it declines, the
  // text is encoded here.
  if (!(FOnSyntaxHighlight && !L.Lang.empty() && FOnSyntaxHighlight(code, L.Lang))) code = EncodeHTMLText(code);
  OutStream->Add(code).Add(u"</code></pre>");
  i = j;
}

namespace {

// Cuts the cells of a table line after its first character, as a token cutter on
// "|" that skips leading bars would: a run of bars alone drops its cells, a cell of
// spaces is an empty cell, and bars alone at the end give one empty cell.
template <class F>
void ForEachMDCell(const String& s, F&& f) {
  const size_t n = s.size();
  // Starts behind the leading bar. "|a| |b|" gives "a", an empty cell and "b", while "|a||b|"
  // gives just "a" and "b".
  size_t pos = 1;
  Integer col = 0;
  while (pos < n) {
    size_t i = pos;
    while (i < n && s[i] == '|') ++i;
    StringView cell;
    if (i < n) {
      size_t j = s.find(u'|', i);
      if (j == String::npos) j = n;
      cell = StringView(s).substr(i, j - i);
      pos = j < n ? j + 1 : n;
    } else {
      pos = n;
    }
    f(col++, Trim(cell));
  }
}

}  // namespace

void TMDParser::WriteTableRow(const TMDLine& L) {
  if (!FInTable) {
    FInTable = true;
    CloseParagraph();
    OutStream->Add(u"<table>");
    // Alignments of an earlier table must not carry over into this one.
    std::memset(FTableAlign, 0, sizeof FTableAlign);
  }
  OutStream->Add(u"<tr>");
  const char16_t* tag = L.IsTableHeader ? u"th" : u"td";
  ForEachMDCell(L.s, [&](Integer col, const String& cell) {
    OutStream->AddChar('<').Add(tag);
    // Columns past the end of the array are still written, just without alignment.
    const uint8_t align = col < Integer(sizeof FTableAlign) ? FTableAlign[col] : 0;
    if (align == 1)
      OutStream->Add(u" align=\"right\"");
    else if (align == 2)
      OutStream->Add(u" align=\"center\"");
    OutStream->AddChar('>').Add(Escape(cell)).Add(u"</").Add(tag).AddChar('>');
  });
  OutStream->Add(u"</tr>");
}

void TMDParser::ReadTableAlignment(const TMDLine& L) {
  ForEachMDCell(L.s, [&](Integer col, const String& cell) {
    // front() and back() need a character, so empty cells stop here. Of ":---", "---:" and ":---:"
    // the first keeps 0, the second gets 1 and the third 2; the test for both colons has to come
    // first.
    if (col >= Integer(sizeof FTableAlign) || cell.empty()) return;
    if (cell.front() == ':' && cell.back() == ':')
      FTableAlign[col] = 2;
    else if (cell.back() == ':')
      FTableAlign[col] = 1;
  });
}

void TMDParser::Render() {
  OutStream = std::make_unique<TFastString>(65535);
  Integer qlevel = 0, depth = 0;
  bool inCode = false;
  std::vector<String> stack;
  for (Integer i = 0; i < Count(); ++i) {
    const size_t at = size_t(i);
    // Any line other than a row or separator ends the table before its own output starts.
    if (FInTable && Lines[at].LType != mlTableRow && Lines[at].LType != mlTableHeader) {
      FInTable = false;
      OutStream->Add(u"</table>");
    }
    if (FExtensions) {
      for (Integer k = 0; k < FExtensions->Count(); ++k)
        static_cast<TMDExtension*>(FExtensions->Items(k))->ProcessLine(this, i);
      if (at >= Lines.size()) break;
    }
    // The line chosen at the start is rendered, wherever an extension moved i.
    TMDLine& L = Lines[at];
    // Consecutive text lines become one; a bullet item absorbs the text under it.
    if (!inCode && i >= 0 && i < Count() - 1) {
      TMDLine& J = Lines[size_t(i)];
      TMDLine& next = Lines[size_t(i) + 1];
      // For "a" over "b" the text "a b" moves into the second entry and the first writes nothing.
      // The entry also takes over the type, so a bullet goes on absorbing lines. A hard break or a
      // change of quote level stops the join.
      if ((J.LType == mlNone || J.LType == mlList) && next.LType == mlNone && J.Ident == 0 && next.Ident == 0 &&
          J.QuoteLevel == next.QuoteLevel && !J.AddLineBreak) {
        // The joined text grows in place, so a long paragraph is copied once.
        String joined = std::move(J.s);
        TrimMDRight(joined);
        joined.push_back(' ');
        joined.append(next.s);
        next.s = std::move(joined);
        next.LType = J.LType;
        continue;
      }
    }
    // Lists close before a quote opens or closes around them, so the two nest.
    if (L.Ident == 0 && L.LType != mlBlankLine && L.LType != mlOrderedList && L.LType != mlList)
      CloseLists(stack, depth);
    if (L.QuoteLevel > qlevel) {
      CloseParagraph();
      for (Integer k = qlevel; k < L.QuoteLevel; ++k) OutStream->Add(u"<blockquote>\r\n");
    } else if (L.QuoteLevel < qlevel) {
      for (Integer k = L.QuoteLevel; k < qlevel; ++k) OutStream->Add(u"</blockquote>\r\n");
      OpenParagraph();
    }
    qlevel = L.QuoteLevel;
    // A marker indented deeper than the open lists allow is code: with no list open, four spaces
    // and "- x" have Ident 1 over depth 0.
    if ((L.LType == mlOrderedList || L.LType == mlList) && depth < L.Ident) L.LType = mlNone;
    if (L.LType == mlNone && L.QuoteLevel == 0 && !FParaOpened && stack.empty()) OpenParagraph();
    if (depth < L.Ident && !inCode && L.LType == mlNone) {
      OutStream->Add(u"<pre><code>\r\n");
      inCode = true;
    } else if (inCode && L.Ident <= depth) {
      OutStream->Add(u"</code></pre>\r\n");
      inCode = false;
    }
    switch (L.LType) {
      case mlNone:
        if (inCode) {
          // Only one level goes; a line indented by eight spaces keeps four inside the code.
          RemoveOneIndent(L.s);
          L.s = EncodeHTMLText(L.s);
          OutStream->Add(L.s);
        } else {
          OutStream->Add(Escape(L.s));
        }
        OutStream->Add(u"\r\n");
        break;
      case mlHTML:
        HasRawHTML = true;
        OutStream->Add(L.s).Add(u"\r\n");
        break;
      case mlBlankLine:
        // A paragraph starts only if plain unquoted text follows, so a trailing blank line leaves
        // no empty one.
        if (LineTypeAt(i + 1) == mlNone && !inCode && L.QuoteLevel == 0 && QuoteLevelAt(i + 1) == 0 && stack.empty())
          OpenParagraph();
        else
          OutStream->Add(u"\r\n");
        break;
      case mlH1Line:
      case mlH2Line:
        CloseParagraph();
        OutStream->Add(L.LType == mlH1Line ? u"<h1>" : u"<h2>").Add(Escape(L.s));
        OutStream->Add(L.LType == mlH1Line ? u"</h1>\r\n" : u"</h2>\r\n");
        break;
      case mlHeader:
        CloseParagraph();
        OutStream->Add(u"<h").AddInt(L.Param).AddChar('>').Add(Escape(L.s));
        OutStream->Add(u"</h").AddInt(L.Param).Add(u">\r\n");
        break;
      case mlHRuler:
        OutStream->Add(u"<hr/>\r\n");
        break;
      case mlOrderedList: {
        const size_t dot = L.s.find(u'.');
        // The written number is dropped and the ol element does the numbering: "12. x" becomes "
        // x".
        L.s.erase(0, dot == String::npos ? 0 : dot + 1);
        WriteListItem(L, stack, depth);
        break;
      }
      case mlList: {
        const String t = Trim(L.s);
        L.s = t.empty() ? String() : t.substr(1);
        WriteListItem(L, stack, depth);
        break;
      }
      case mlCodeblock:
        WriteFencedCode(L, i);
        break;
      case mlTableRow:
        WriteTableRow(L);
        break;
      case mlTableHeader:
        ReadTableAlignment(L);
        break;
    }
    if (L.AddLineBreak) OutStream->Add(u"<br/>");
  }
  CloseLists(stack, depth);
  CloseParagraph();
  for (Integer k = 0; k < qlevel; ++k) OutStream->Add(u"</blockquote>\r\n");
}
