/*
 * Turns style text into sections, one rule for each call of ReadSection: first the prelude of
 * selectors and at-rules, then the declarations in braces, then Compile. The read methods share
 * one tokenizer position and the scratch list Tokens, so each must leave the current token where
 * its caller expects it. MediaSet and KeyFramesName outlive a single call: an at-rule sets them,
 * the sections inside its block are read under them, and the block's closing brace clears them.
 */
#include "css/cssparser.h"

#include "core/textutils.h"
#include "css/numconv.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(ECSSParserError)
VM_IMPLEMENT_CLASS(TCSSMediaSet)
VM_IMPLEMENT_CLASS(TCSSParser)

// ---- Media sets -------------------------------------------------------------------

TCSSMediaSet* DefaultMediaSet() {
  static TCSSMediaSet set;
  return &set;
}

// Advances the parser's own tokenizer and records the token for AsString. The brace or semicolon
// that ends the prelude is not recorded, though it does become the current token.
bool TCSSMediaSet::ReadToken(TCSSTokenizer& T) {
  const bool r = T.Next();
  if (!T.Eof && T.Token.CType != ctBlockStart && T.Token.CType != ctSemicolon) Tokens.push_back(T.Token);
  return r;
}

String TCSSMediaSet::AsString() const {
  // Leading blanks are left out, so that the text reads back to the same text.
  String r = u"@media ";
  size_t i = 0;
  while (i < Tokens.size() && Tokens[i].CType == ctSpace) ++i;
  for (; i < Tokens.size(); ++i) r += Tokens[i].Name;
  return r;
}

// Widths count only when HasSizeQuery is set, and both bounds are inclusive: with MinWidth 600 and
// MaxWidth 900, a Width of 600 or 900 passes while 599 and 901 fail. A maximum of 0 means no upper
// limit, and a DeviceWidth of 0 is replaced by Width.
bool TCSSMediaSet::Test(TCSSMedia AMedia, Integer Width, Integer DeviceWidth) const {
  const bool type = Media == TCSSMediaTypes{cmAll} || Media.Contains(AMedia);
  if (!type || !HasSizeQuery) return type;
  if (Width < MinWidth || (MaxWidth != 0 && Width > MaxWidth)) return false;
  if (DeviceWidth == 0) DeviceWidth = Width;
  if (DeviceWidth < MinDeviceWidth || (MaxDeviceWidth != 0 && DeviceWidth > MaxDeviceWidth)) return false;
  return true;
}

// ---- Parser ----------------------------------------------------------------------

TCSSParser::TCSSParser(const String* Text, bool AParseNumbers) : ParseNumbers(AParseNumbers) {
  if (Text) Tokenizer = std::make_unique<TCSSTokenizer>(*Text, AParseNumbers);
}

TCSSParser::~TCSSParser() = default;

TCSSTokens& TCSSParser::Tokenize(TCSSTokens& ATokens) {
  if (!Tokenizer) return ATokens;
  while (Next() || !AtEnd()) ATokens.push_back(Cur());
  return ATokens;
}

// Both skips stop at the end of the text: the tokenizer answers False there for
// ever, so a loop on Next alone would not end.
void TCSSParser::SkipBlock() {
  while (!AtEnd()) {
    const bool wasEnd = Cur().CType == ctBlockEnd;
    Next();
    if (wasEnd) return;
  }
}

// Unlike SkipBlock, leaves the ending semicolon or brace as the current token. ReadSection's loop
// has to see that brace itself to know that the block is over.
void TCSSParser::SkipDeclaration() {
  while (!AtEnd() && Cur().CType != ctBlockEnd && Cur().CType != ctSemicolon) Next();
}

bool TCSSParser::ReadSection() {
  // The call before stopped on its rule's closing brace without consuming it; this Next steps past
  // it, so that it is not taken for the end of an @media block.
  if (!Tokenizer || !Next()) return false;
  Tokens.clear();
  Section = std::make_unique<TCSSSection>(true);
  Section->BlockStartPos = Cur().StartPos;
  // The rule's prelude: selectors and at-rules.
  while (!AtEnd()) {
    const TCSSTokenType t = Cur().CType;
    if (t == ctBlockStart) break;
    switch (t) {
      case ctAtKeyword:
        HandleAtRule();
        break;
      case ctString:
      case ctURI:
      case ctCDO:
      case ctCDC:
      case ctSemicolon:
      case ctOpenPar:
      case ctClosePar:
      case ctCloseBr:
        SkipBlock();
        break;
      case ctBlockEnd:
        // The end of an @media or @keyframes block.
        if (MediaSet && MediaSet->Media.Empty()) MediaSet->Media = {cmAll};
        // Only the parser lets go of the set. Sections already read keep their pointer to it, so a
        // set that named no media type, as in "@media (min-width: 600px)", has just become "all"
        // for them too.
        MediaSet = nullptr;
        KeyFramesName.clear();
        Next();
        break;
      case ctComment:
      case ctComma:
      case ctSpace:
        Next();
        break;
      case ctDelimiter:
        if (Cur().Name == u"*" || Cur().Name == u".")
          ReadSelector();
        else
          Next();
        break;
      case ctUnknown:
        throw ECSSParserError(u"Unknown token type");
      default:  // identifiers, hashes, numbers, functions, ":", "[", "/"
        ReadSelector();
    }
  }
  if (Section->Selectors->Count() > 0)
    Section->Selectors->EndPos = Section->Selectors->Selector(Section->Selectors->Count() - 1)->EndPos;
  if (!AtEnd() && Cur().CType == ctBlockStart) {
    Next();
    bool inBlock = true;
    while (inBlock && !AtEnd()) {
      switch (Cur().CType) {
        case ctIdent:
          ReadDeclaration();
          break;
        case ctBlockEnd:
        case ctCDC:
          inBlock = false;
          break;
        case ctCDO:
        case ctComment:
        case ctSemicolon:
        case ctDelimiter:
        case ctSlash:
        case ctSpace:
          Next();
          break;
        case ctUnknown:
          throw ECSSParserError(u"Unknown token type");
        default:
          SkipDeclaration();
      }
    }
  }
  Section->BlockEndPos = Cur().EndPos;
  Section->MediaSet = MediaSet ? MediaSet : DefaultMediaSet();
  Section->Compile();
  // Blanks or comments after the last rule produce an empty section, which is reported as False.
  // So is a text that ends in an @import, although Imports has been filled by then.
  if (AtEnd()) return Section->Selectors->Count() > 0 || !Section->Values.empty();
  return true;
}

// Reads one selector and stops on the comma or opening brace without consuming it. For "h1, h2 {"
// the prelude loop skips the comma and calls again, which gives the section two selectors.
void TCSSParser::ReadSelector() {
  if (Section->Selectors->Count() == 0) {
    Section->BlockStartPos = Cur().StartPos;
    Section->Selectors->StartPos = Cur().StartPos;
  }
  Tokens.clear();
  AddToken();
  while (Next() || !AtEnd()) {
    switch (Cur().CType) {
      case ctComment:
      case ctSlash:
        break;
      case ctBlockStart:
      case ctComma:
        goto done;
      case ctBlockEnd:
      case ctURI:
      case ctCDO:
      case ctCDC:
      case ctSemicolon:
        SkipBlock();
        Tokens.clear();
        return;
      case ctUnknown:
        throw ECSSParserError(u"Unknown token type");
      default:
        AddToken();
    }
  }
done:
  while (!Tokens.empty() && Tokens.back().CType == ctSpace) Tokens.pop_back();
  if (Tokens.empty()) return;
  if (TCSSSelector* s = ReadSelectorChain(Tokens)) Section->AddSelector(s);
  Tokens.clear();
}

void TCSSParser::ReadDeclaration() {
  TCSSValue v;
  v.NameToken = Cur();
  Next();
  while (!AtEnd() && Cur().CType == ctSpace) Next();
  // Without a colon nothing is stored, and ReadSection goes on from the current token. In "color
  // red;" the word red is then tried as a name, meets the semicolon and is dropped as well.
  if (AtEnd() || Cur().CType != ctColon) return;
  Tokens.clear();
  bool important = false;
  while (Next() || !AtEnd()) {
    const TCSSTokenType t = Cur().CType;
    bool stop = false;
    switch (t) {
      case ctAtKeyword:
      case ctBlockStart:
      case ctCDC:
        SkipDeclaration();
        Tokens.clear();
        return;
      case ctBlockEnd:
      case ctCDO:
      case ctSemicolon:
        stop = true;
        break;
      case ctSpace:
      case ctComment:
        break;
      case ctDelimiter:
        // The "!" itself is not stored: "red !important" leaves the single token red and sets the
        // flag. Any other token after "!" is added as part of the value.
        if (Cur().Name == u"!") {
          if (!Next() && AtEnd()) break;
          if (SameText(Cur().Name, u"important"))
            important = true;
          else
            AddToken();
        } else {
          AddToken();
        }
        break;
      case ctUnknown:
        throw ECSSParserError(u"Unknown token type");
      default:
        AddToken();
    }
    if (stop) break;
  }
  if (Tokens.empty()) return;
  TCSSValues& vals = Section->Values;
  v.Tokens = std::move(Tokens);
  // A moved-from list has no guaranteed content, so it is emptied before its next use.
  Tokens.clear();
  v.Important = important;
  Section->AddValue(v);
  // A value that does not parse leaves the earlier declaration of the name in force.
  if (!CompileValue(vals.back(), Section.get())) {
    vals.pop_back();
    return;
  }
  // Removes the older entry of the same name; the bound keeps the new one, at the end, out of the
  // search. From color, margin, color the first goes, leaving margin, color.
  for (size_t i = 0; i + 1 < vals.size(); ++i)
    if (vals[i].NameToken.Name == vals.back().NameToken.Name) {
      vals.erase(vals.begin() + Integer(i));
      break;
    }
}

void TCSSParser::HandleAtRule() {
  const String& name = Cur().Name;
  if (SameText(name, u"@charset")) {
    while (!AtEnd() && Cur().CType != ctSemicolon) Next();
    Next();
  } else if (SameText(name, u"@font-face") || SameText(name, u"@page")) {
    Section->FontFace = SameText(name, u"@font-face");
    ReadSelector();
  } else if (SameText(name, u"@import")) {
    ReadImport();
  } else if (SameText(name, u"@keyframes")) {
    // The last identifier or string before the brace becomes the name. The brace is consumed here,
    // so the steps inside are read as ordinary sections while KeyFramesName stays set.
    String last;
    while (Next() || !AtEnd()) {
      if (Cur().CType == ctBlockStart) {
        Next();
        break;
      }
      if (Cur().CType == ctIdent || Cur().CType == ctString) last = Cur().Name;
    }
    KeyFramesName = last;
  } else if (SameText(name, u"@media")) {
    ReadMediaPrelude();
  } else {
    SkipBlock();
  }
}

void TCSSParser::ReadImport() {
  if (!Next() && AtEnd()) return;
  if (Cur().CType == ctSemicolon) return;
  while (!AtEnd() && Cur().CType == ctSpace) Next();
  if (AtEnd()) return;
  TCSSImport imp;
  imp.Token = Cur();
  while (Next() || !AtEnd()) {
    const TCSSTokenType t = Cur().CType;
    if (t == ctSemicolon) {
      // The semicolon must be consumed here: the prelude loop answers one with SkipBlock, which
      // would throw away the rule that follows the import.
      Next();
      break;
    }
    if (t == ctIdent || t == ctString || t == ctFunction) imp.Tokens.push_back(Cur());
  }
  Imports.push_back(std::move(imp));
}

void TCSSParser::ReadMediaPrelude() {
  auto* set = new TCSSMediaSet;
  if (!MediaSets) MediaSets = std::make_unique<THtObjectList>(true);
  MediaSets->Add(set);
  MediaSet = set;
  TCSSTokenizer& tk = *Tokenizer;
  String joined;
  bool text = false;
  auto tryMedia = [&](const String& s) {
    Integer m;
    if (KeywordToEnum<TCSSMedia>(u"cm", Trim(s), m)) set->Media.Include(TCSSMedia(m));
  };
  // A query with a feature that never holds here (one this engine does not
  // know, or a dark colour scheme: pages are light) is false, and its media
  // types leave the set; when no query of the list may hold, nothing matches.
  TCSSMediaTypes atQueryStart = set->Media;
  bool never = false, anyMay = false;
  // Runs at each comma and once after the loop. In "print, screen and (color)" the first query
  // leaves {cmPrint}; the second adds cmScreen, but its unknown feature sets never, so the set
  // returns to {cmPrint}.
  auto closeQuery = [&] {
    if (never)
      set->Media = atQueryStart;
    else
      anyMay = true;
    never = false;
    atQueryStart = set->Media;
  };
  while (set->ReadToken(tk) || !AtEnd()) {
    const TCSSToken& t = Cur();
    if (t.CType == ctBlockStart || t.CType == ctSemicolon) break;
    if (t.CType == ctOpenPar) {
      // A feature: "(name: value)".
      if (!set->ReadToken(tk) && AtEnd()) break;
      while (!AtEnd() && Cur().CType == ctSpace)
        if (!set->ReadToken(tk) && AtEnd()) break;
      const String feature = LowerCase(Cur().Name);
      Integer value = 0;
      String word;
      while (!AtEnd() && Cur().CType != ctColon && Cur().CType != ctClosePar)
        if (!set->ReadToken(tk) && AtEnd()) break;
      if (!AtEnd() && Cur().CType == ctColon) {
        do {
          if (!set->ReadToken(tk) && AtEnd()) break;
        } while (Cur().CType == ctSpace);
        if (!AtEnd() && (Cur().CType == ctNumber || Cur().CType == ctDimension)) {
          value = RoundToInt(Cur().AsFloat);
          set->ReadToken(tk);
        } else if (!AtEnd() && Cur().CType == ctIdent) {
          word = LowerCase(Cur().Name);
        }
        while (!AtEnd() && Cur().CType != ctClosePar && Cur().CType != ctBlockStart &&
               Cur().CType != ctSemicolon)
          if (!set->ReadToken(tk) && AtEnd()) break;
      }
      if (feature == u"min-width") set->MinWidth = value;
      else if (feature == u"max-width") set->MaxWidth = value;
      else if (feature == u"min-device-width") set->MinDeviceWidth = value;
      else if (feature == u"max-device-width") set->MaxDeviceWidth = value;
      else if (feature != u"prefers-color-scheme" || word != u"light") never = true;
      if (AtEnd() || Cur().CType == ctBlockStart || Cur().CType == ctSemicolon) break;
      continue;
    }
    if (t.CType == ctColon) {
      tryMedia(joined);
      joined.clear();
      continue;
    }
    if (t.CType == ctComma) closeQuery();
    if (t.CType == ctIdent) tryMedia(t.Name);
    if (t.CType != ctSpace) {
      const String low = LowerCase(t.Name);
      if (low != u"only" && low != u"and") text = true;
      AppendSeparated(joined, t.Name, u" ");
    }
  }
  tryMedia(joined);
  closeQuery();
  // Separates a prelude that matches nothing from one that merely names no type. "@media foo"
  // leaves the set empty with text seen and becomes cmUnknown, as does "screen and (color)", whose
  // one query cannot hold. "(min-width: 600px)" alone stays empty, and ReadSection makes it "all"
  // at the closing brace.
  if ((set->Media.Empty() && text) || !anyMay) set->Media = {cmUnknown};
  if (!AtEnd() && Cur().CType == ctBlockStart) Next();
}
