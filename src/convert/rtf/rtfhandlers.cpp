// Handlers of the keywords that steer decoding, destinations and paragraphs.
#include "convert/rtf/rtfprocessor.h"

#include <algorithm>
#include <iterator>

#include "convert/officeutils.h"
#include "core/markupescape.h"

String RTFFontNameToCSS(const String& AName) {
  String s = AName;
  for (Char& c : s)
    switch (c) {
      case u'\'': case u'"': case u'\\': case u'<': case u'>': case u';': case u'{': case u'}': c = u'_';
    }
  return s;
}

void TRTFProcessor::DoAlign() {
  const Char c = Token().Text[1];
  const TWordAlign a = c == u'c' ? walCenter : c == u'j' ? walJustify : c == u'l' ? walLeft : walRight;
  ChangePara([a](TWordParaProps& P) { P.Align = a; });
}

void TRTFProcessor::DoMargin() {
  const Char side = Token().Text[4];
  Margins[side == u't' ? 0 : side == u'r' ? 1 : side == u'b' ? 2 : 3] = TwipsToPixels(Token().Parameter);
  const Integer twips = Integer(std::clamp<Int64>(Token().Parameter, 0, 1 << 24));
  Model->CurrentSection().Props.Margins[side == u't' ? wsTop : side == u'r' ? wsRight : side == u'b' ? wsBottom : wsLeft] =
      twips;
}

void TRTFProcessor::DoPaperSize() {
  const Integer twips = Integer(std::clamp<Int64>(Token().Parameter, 0, 1 << 24));
  TWordSectionProps& props = Model->CurrentSection().Props;
  (Token().Text == u"paperw" ? props.PageWidth : props.PageHeight) = twips;
}

void TRTFProcessor::DoPar() {
  if (!Para) NewParagraph();
  EndParagraph();
}

void TRTFProcessor::DoTab() { AddModelMark(wrkTab); }

void TRTFProcessor::DoPard() {
  State->ParaStyle.Clear();
  State->Para = TWordParaProps();
  TabKind = wtkLeft;
  if (!RowDefinition) State->InTable = false;
  RowDefinition = false;
  State->ListLevel = 0;
  State->ListOverride = 0;
  State->Heading = 0;
  State->Border = TRTFBorder();
  SetCodePage(DefaultCodePage);
  ResetMark = true;
  BulletFormat = -1;
}

void TRTFProcessor::DoPlain() {
  FlushRun();
  SetCodePage(DefaultCodePage);
  State->Run = TWordRunProps();
}

void TRTFProcessor::DoFont() {
  TRTFFont* font = Fonts.Find(Token().Parameter);
  if (!font || SameText(font->Name, u"Symbol")) return;
  ChangeRun([font](TWordRunProps& R) { R.FontName = font->Name; });
  Tokenizer->Font = font;
  State->Font = font;
}

void TRTFProcessor::DoDefaultFont() {
  DefaultFont = Token().Parameter;
  DefaultsChanged();
}

void TRTFProcessor::DoDefaultChar() {
  // The group's character words build up the run of a state of its own; other words
  // (a paragraph end) have no place in it.
  static const THandler runHandlers[] = {&TRTFProcessor::DoCharWord, &TRTFProcessor::DoFontSize,
                                         &TRTFProcessor::DoColor,    &TRTFProcessor::DoHighlight,
                                         &TRTFProcessor::DoSubSuper, &TRTFProcessor::DoNoSubSuper,
                                         &TRTFProcessor::DoUpDown,   &TRTFProcessor::DoFont};
  State->Run = TWordRunProps();
  NextToken();
  ReadEntryTokens(false, [this](const TRTFToken& tok) {
    if (tok.Kind != rtkWord) return;
    const TCommandRec* rec = FindCommand(tok.Text);
    if (rec && std::find(std::begin(runHandlers), std::end(runHandlers), static_cast<THandler>(rec->Handler)) !=
                   std::end(runHandlers))
      RunCommand(rec);
  });
  DefaultRun = State->Run;
  DefaultsChanged();
  Run.clear();
  if (!Tokenizer->AtEnd) CloseGroup();
}

void TRTFProcessor::DefaultsChanged() {
  FDocumentRunMade = false;
  FParaForms.clear();
}

const TWordRunProps& TRTFProcessor::DocumentRun() {
  if (!FDocumentRunMade) {
    FDocumentRun = DefaultRun;
    if (!FDocumentRun.FontName)
      if (const TRTFFont* font = Fonts.Find(DefaultFont); font && !SameText(font->Name, u"Symbol"))
        FDocumentRun.FontName = font->Name;
    // Without a size of its own, RTF text is 12 points.
    if (!FDocumentRun.FontSize) FDocumentRun.FontSize = 24;
    FDocumentRunMade = true;
  }
  return FDocumentRun;
}

void TRTFProcessor::DoFontTable() {
  TRTFTokenizer& t = *Tokenizer;
  DefaultsChanged();
  SkipToTableEntries();
  if (t.AtEnd) return;
  if (t.Token.Kind == rtkWord) {
    // One entry without braces; the table's brace is the loop's.
    ReadFontEntry();
    return;
  }
  while (!t.AtEnd && t.Token.Kind != rtkGroupClose) {
    if (t.Token.Kind == rtkGroupOpen)
      ReadFontEntry();
    else
      NextToken();
  }
  CloseGroup();
}

void TRTFProcessor::ReadFontEntry() {
  const bool braced = Token().Kind == rtkGroupOpen;
  if (braced) NextToken();
  auto font = std::make_unique<TRTFFont>();
  ReadEntryTokens(braced, [this, &font](const TRTFToken& tok) {
    if (tok.Kind == rtkText) {
      String name = tok.Text;
      std::erase(name, u';');
      font->Name = Trim(name);
    } else if (tok.Kind == rtkWord) {
      if (tok.Text == u"f")
        font->Number = tok.Parameter;
      else if (tok.Text == u"fcharset")
        font->CodePage = CharsetToCodePage(tok.Parameter);
    }
  });
  // The first entry of a number wins.
  if (Fonts.Add(font->Number, font.get()) >= 0) font.release();
}

void TRTFProcessor::DoColorTable() {
  TRTFTokenizer& t = *Tokenizer;
  NextToken();
  // Whatever precedes the first colour word (the auto colour's ";") is entry 0.
  while (!t.AtEnd && t.Token.Kind != rtkGroupClose && t.Token.Kind != rtkWord) {
    Colors.push_back(0);
    NextToken();
  }
  Integer red = 0, green = 0, blue = 0;
  while (!t.AtEnd) {
    const TRTFToken& tok = t.Token;
    if (tok.Kind == rtkGroupClose) {
      CloseGroup();
      return;
    }
    if (tok.Kind == rtkSemicolon) {
      Colors.push_back(PackRGB(red, green, blue));
    } else if (tok.Kind == rtkWord) {
      // Components carry over to the next entry.
      if (tok.Text == u"red")
        red = tok.Parameter;
      else if (tok.Text == u"green")
        green = tok.Parameter;
      else if (tok.Text == u"blue")
        blue = tok.Parameter;
    }
    NextToken();
  }
}

namespace {

// The level of the heading styles by their names, as the DOCX reader finds them
// ("Heading 3", "heading 3"); 0 for the other styles.
Integer RTFHeadingLevel(const String& AName) {
  String name;
  for (Char c : AName)
    if (c != u' ' && c != u';') name += c;
  name = LowerCase(name);
  if (name.size() != 8 || !name.starts_with(u"heading")) return 0;
  const Char level = name.back();
  return level >= u'1' && level <= u'6' ? level - u'0' : 0;
}

}  // namespace

void TRTFProcessor::DoStyleSheet() {
  NextToken();
  ReadTableEntries(&TRTFProcessor::ReadStyle);
}

void TRTFProcessor::ReadStyle() {
  State->ParaStyle.Clear();
  State->Para = TWordParaProps();
  State->Run = TWordRunProps();
  NextToken();
  String key, name;
  Integer number = -1, basedOn = -1;
  ReadEntryTokens(true, [this, &key, &name, &number, &basedOn](const TRTFToken& tok) {
    if (tok.Kind == rtkText || tok.Kind == rtkChars) name += tok.Text;
    if (tok.Kind != rtkWord) return;
    if (tok.Text == u"sbasedon") {
      basedOn = tok.Parameter;
    } else if (tok.Text == u"s" || tok.Text == u"cs" || tok.Text == u"ts") {
      key = tok.Text + IntToStr(tok.Parameter);
      number = tok.Text == u"s" ? tok.Parameter : -1;
    } else if (tok.Text != u"snext" && tok.Text != u"sqformat") {
      // The style's own formatting words build up the state; words that read and
      // close a group of their own have no place here (and would nest without bound).
      TCommandRec* rec = FindCommand(tok.Text);
      if (rec && !ReadsOwnGroup(rec)) RunCommand(rec);
    }
  });
  if (!key.empty() && !Styles.count(key)) {
    auto style = std::make_unique<TRTFState>();
    style->Assign(*State);
    style->Heading = key.starts_with(u"s") ? RTFHeadingLevel(name) : 0;
    Styles.emplace(key, std::move(style));
    if (number >= 0) StyleRuns.try_emplace(number, TRTFStyleRun{basedOn, State->Run});
  }
  Run.clear();
}

bool TRTFProcessor::ReadsOwnGroup(const TCommandRec* ARec) {
  const THandler h = static_cast<THandler>(ARec->Handler);
  return h == &TRTFProcessor::DoStyleSheet || h == &TRTFProcessor::DoFontTable ||
         h == &TRTFProcessor::DoColorTable || h == &TRTFProcessor::DoSkipGroup || h == &TRTFProcessor::DoListTable ||
         h == &TRTFProcessor::DoListOverrideTable || h == &TRTFProcessor::DoFieldInstruction ||
         h == &TRTFProcessor::DoShapeProperty || h == &TRTFProcessor::DoPicture ||
         h == &TRTFProcessor::DoBackground || h == &TRTFProcessor::DoAltPicture;
}

void TRTFProcessor::DoStyle() {
  const Integer number = Token().Parameter;
  auto it = Styles.find(u"s" + IntToStr(number));
  if (it == Styles.end()) return;
  State->ParaStyle.Assign(it->second->ParaStyle);
  State->Para = it->second->Para;
  State->Border = it->second->Border;
  State->Heading = it->second->Heading;
  // The style's character formatting is the text's, as LibreOffice writes it (it
  // leaves out of the text what the style says) and as the DOCX reader applies a
  // paragraph style's.
  const TWordRunProps run = StyleRun(number);
  ChangeRun([&](TWordRunProps& R) { R.Merge(run); });
}

TWordRunProps TRTFProcessor::StyleRun(Integer N) {
  // Up the chain to a style resolved already (or its top, or a style met twice),
  // then down it, so each style is resolved once however long the chains.
  std::vector<TRTFStyleRun*> chain;
  const TWordRunProps* base = nullptr;
  for (Integer n = N;;) {
    auto it = StyleRuns.find(n);
    if (it == StyleRuns.end() || it->second.Visiting) break;
    if (it->second.Resolved) {
      base = &it->second.Run;
      break;
    }
    it->second.Visiting = true;
    chain.push_back(&it->second);
    n = it->second.BasedOn;
  }
  TWordRunProps run = base ? *base : TWordRunProps();
  for (auto s = chain.rbegin(); s != chain.rend(); ++s) {
    run.Merge((*s)->Own);
    (*s)->Run = run;
    (*s)->Resolved = true;
    (*s)->Visiting = false;
  }
  auto it = StyleRuns.find(N);
  return it == StyleRuns.end() ? TWordRunProps() : it->second.Run;
}

void TRTFProcessor::DoFallbackCount() {
  State->FallbackCount = Token().Parameter;
  Tokenizer->FallbackCount = Token().Parameter;
}

void TRTFProcessor::DoAnsiCodePage() {
  Integer cp = Token().Parameter;
  if (cp < 0) cp &= 0xFFFF;
  DefaultCodePage = cp;
  SetCodePage(cp);
}

void TRTFProcessor::DoLanguage() { SetCodePage(LangToCodePage(Token().Parameter)); }

// The destination words leave the next token to the loop, so that a bare word never
// swallows the token after it.
void TRTFProcessor::DoInfo() { Destination = InfoDestination.get(); }

void TRTFProcessor::DoHeader() {
  EndParagraph();
  Destination = HeaderDestination.get();
}

void TRTFProcessor::DoFooter() {
  EndParagraph();
  Destination = FooterDestination.get();
}

void TRTFProcessor::DoHTMLTag() { Destination = HTMLDestination.get(); }

void TRTFProcessor::DoListText() { Destination = ListDestination.get(); }

void TRTFProcessor::DoBulletLevel() { BulletFormat = 23; }

// A list item's number as the writer showed it: the plain text keeps it, the HTML
// has its own markers.
void TRTFProcessor::DoListNumberText() {
  if (ModelHTML) {
    DoSkipGroup();
    return;
  }
  // Its runs are the paragraph's first unless text came before; a paragraph in a
  // list drops them for the list's own marker.
  if (!HandlerOpenedGroup) return;
  FlushRun();
  FListTextStart = Integer(CurrentPara()->Runs.size());
}

void TRTFProcessor::DoSkipGroup() {
  SkipGroup();
  PopState();
  PopGroupName();
}
