// Document parsing and style sheets: the one parse of a document's HTML, the
// fix-up into the html/body shape, @import and @font-face, the shared parse of
// style texts and the document-level style pass.
#include <algorithm>

#include "core/nodelist.h"
#include "core/urlcoding.h"
#include "css/builtinsheets.h"
#include "render/document.h"
#include "render/textelement.h"
#include "rtl/fileutils.h"
#include "rtl/guid.h"
#include "rtl/streams.h"

namespace {

// Characters up to code 32 count as blank, so tabs, line breaks and control characters do too,
// while a no-break space (160) is content. Empty text is blank.
bool IsBlankText(StringView S) {
  for (Char c : S)
    if (c >= 33) return false;
  return true;
}

// Comments ("!") and processing instructions ("?") are neither content nor an
// element of their own for the structure fix-up.
bool IsMarkupNote(const THtNode* N) { return N->Tag() == u"!" || N->Tag() == u"?"; }

bool TagIn(const THtNode* N, std::initializer_list<StringView> Tags) {
  for (StringView t : Tags)
    if (SameText(N->Tag(), t)) return true;
  return false;
}

}  // namespace

// Works once per document, since existing children make it throw. The order matters: the tree is
// built, brought into shape, imports and fonts are read, and only then does the cascade run over
// the result.
void THtDocument::Parse(String HTML, THtmlEncoding AEncoding, Integer ACodePage) {
  // 1.
  if (GetCount() > 0) throw EHtmlParserException(u"THtDOcument.Parse should be called only once");
  // 2, 3.
  if (DefaultFontSize != 0 && BaseStyle()) BaseStyle()->IntFontSize = DefaultFontSize;
  if (Selection) Selection->Clear();
  if (HasChildList()) ChildNodeList()->Clear();
  Scene.Canvas = nullptr;
  // The document itself holds index 0, so the counter starts past it.
  FIndexCounter = 1;
  Index = 0;
  NeedRecalc = true;
  {
    // 4-6. Nothing paints or restyles while the tree is half built.
    THtmlParser hp(std::move(HTML), false);
    // CalcStyle returns at once while this flag is set. The guard clears it when the block ends,
    // also after an exception, and the block has to end before the CalcStyle call below or that
    // call would do nothing.
    Painting = true;
    struct TPaintingGuard {
      bool& Flag;
      ~TPaintingGuard() { Flag = false; }
    } guard{Painting};
    // qmAuto starts in quirks mode here too; a DOCTYPE found below switches it off.
    switch (QuirksModeSelector) {
      case qmDocType: FQuirksMode = false; break;
      default: FQuirksMode = true; break;
    }
    hp.Encoding = AEncoding;
    hp.Codepage = Cardinal(ACodePage);
    hp.Root = this;
    hp.GlobalRoot = this;
    hp.BuildRoot = this;
    hp.SetCaseSensitive(false);
    if (OnBusy) hp.OnProgress = OnBusy;
    // 7. Comments and XML declarations before the DOCTYPE are passed over, with
    // the blanks after them, so that they neither hide it nor count as content.
    const auto blankText = [&] {
      // Reads the parser's current token at each call, so it has to be asked again after every
      // NextItem.
      return (hp.TagType == htSpace || hp.TagType == htString) && hp.Tag.empty() && IsBlankText(hp.Value);
    };
    bool more = hp.NextItem();
    while (more && (hp.TagType == htComment || hp.TagType == htDirective || blankText())) more = hp.NextItem();
    // 8. Declarations.
    while (more && hp.TagType == htCustom) {
      if (!ProcessingInstructins) ProcessingInstructins = std::make_unique<TStringList>();
      // The token's value comes without its delimiters. They are put back because DocumentMarkup
      // writes these strings out as they stand.
      ProcessingInstructins->Add(u"<!" + hp.Value + u">");
      if (StringView(hp.Value).starts_with(u"DOCTYPE")) {
        if (QuirksModeSelector == qmAuto) FQuirksMode = false;
        // Tag case matters only when the name after DOCTYPE begins with X in either case: "DOCTYPE
        // xhtml" turns it on, "DOCTYPE html" leaves it off.
        hp.SetCaseSensitive(StringView(UpperCase(hp.Value)).starts_with(u"DOCTYPE X"));
      }
      more = hp.NextItem();
      // Without this a line break after one declaration would end the loop before the next
      // declaration is seen.
      if (more && blankText()) more = hp.NextItem();
    }
    // 9, 10.
    if (more) {
      // The current token is the first one that is no declaration. It has been read already, so
      // the parser must deliver it again or InternalParse would miss it.
      hp.RepeatCurrent = true;
      InternalParse(&hp);
    }
    // Taken from the parser rather than from the arguments, and inside the block because hp ends
    // with it. The writers declare and use these values when the page is saved.
    Encoding = hp.Encoding;
    Codepage = Integer(hp.Codepage);
  }
  // 11, 12.
  NormalizeStructure();
  if (IgnoreTagCase()) Styles->Assign(QuirksStyleSheet());
  // 13. Imports the sheet listed without reading them (a sheet without a loader).
  if (TStringList* imports = Styles->fImports.get()) {
    // Copied out first, so that the loop doesn't depend on the import list staying unchanged while
    // Styles->Parse runs.
    std::vector<String> urls;
    for (Integer i = 0; i < imports->Count(); ++i) urls.push_back(imports->Strings(i));
    for (const String& u : urls) Styles->Parse(GetURL(u, nullptr), -1, false);
  }
  // 14, 15.
  if (Styles->CustomFonts) LoadCustomFonts();
  TCSSExtension::AddExtensions(DocumentClasses, *Styles);
  // 16-18.
  CalcStyle(Styles.get());
  if (TFlow* f = SelfFlow())
    f->Reset();
  else
    EnsureSelfFlow();
  if (FScriptAdapter) FScriptAdapter->Compile();
}

// Runs after a parse and after the markup is replaced. It leaves BodyElement set and the
// document's tag non-empty. A bare "<p>" makes the document itself the body; a full page is lifted
// out of its html element and its body is found among the children.
void THtDocument::NormalizeStructure() {
  // 1.
  if (THtmlNode* t = FindNode(u"title")) Title = t->InnerText();
  // 2. A lone html element gives the document its tag, attributes and children.
  THtNode* lone = nullptr;
  // Text and markup notes don't count, so a comment beside the html element doesn't stop it from
  // being merged into the document.
  Integer tagged = 0;
  for (THtNode* c : Children())
    if (!c->Tag().empty() && !IsMarkupNote(c)) {
      ++tagged;
      lone = c;
    }
  if (tagged == 1 && SameText(lone->Tag(), u"html")) {
    CopyAttributesFrom(lone);
    SetTag(u"html");
    // The children have to move out before the html element is deleted, or they would go with it.
    if (auto* h = AsHtmlNode(lone)) h->MoveChildrentoParent(true);
    DeleteChild(lone);
  }
  // 3.
  BodyElement = nullptr;
  const auto asElement = [](THtNode* N) { return N && N->Is<TElement>() ? static_cast<TElement*>(N) : nullptr; };
  if (SameText(Tag(), u"body"))
    BodyElement = this;
  else if (TElement* b = asElement(NodebyName(u"body")))
    BodyElement = b;
  else
    BodyElement = asElement(NodebyName(u"html/body"));
  // 4. Content outside the body drops it.
  if (BodyElement && BodyElement != this) {
    // The body, or the html element around it, is the one child allowed here. A div beside the
    // body makes the count 2, and step 5 then wraps both in a new body.
    Integer n = 0;
    for (THtNode* c : Children()) {
      if (c->Tag().empty() || IsMarkupNote(c) ||
          TagIn(c, {u"head", u"style", u"meta", u"report-objects", u"script"}))
        continue;
      if (++n > 1) {
        BodyElement = nullptr;
        break;
      }
    }
  }
  // 5.
  if (!BodyElement) {
    if (Tag().empty()) {
      SetTag(u"body");
      BodyElement = this;
    } else {
      TElement* body = CreateElement(u"body");
      Add(body);
      // Starts at GetCount() - 2 because the new body is the last child. Each element goes to the
      // front of the body, so walking backwards keeps the order: of a and b, b goes in first and a
      // lands before it. Removing a child also leaves the lower indexes valid.
      for (Integer i = GetCount() - 2; i >= 0; --i) {
        THtNode* c = GetNode(i);
        if (TagIn(c, {u"head", u"style", u"script", u"meta", u"link"})) continue;
        if (TElement* e = asElement(c)) body->InsertAfter(nullptr, e);
      }
      BodyElement = body;
      RecalcIndexes();
    }
  }
  // 6.
  if (BodyElement && Tag().empty() && !NodebyName(u"html")) SetTag(u"html");
  // Whichever path was taken, the tag is not empty on return.
  if (Tag().empty()) SetTag(u"html");
}

// Registers each font under the name kept in Third, which ResolveFontName later hands out in place
// of the family name.
void THtDocument::LoadCustomFonts() {
  THtObjectDictionary* fonts = Styles->CustomFonts.get();
  if (!fonts) return;
  IPtr<IHtFontService> service = THtCanvasMeta::FontService();
  THtGlobal* global = HtGlobalInstance();
  for (Integer pos = 0; TObject* o = fonts->NextObject(pos);) {
    auto* f = static_cast<TCSSCustomFont*>(o);
    // A font that fails to load is left out; the others still load.
    try {
      // A name made earlier is kept. Otherwise "F" is followed by 23 characters of the GUID text,
      // from after its opening brace up to the last group.
      if (f->Third.empty()) {
        TGUID g;
        CreateGUID(g);
        f->Third = service ? u"F" + GUIDToString(g).substr(1, 23) : f->Name;
      }
      if (global && global->IsVirtualImage(f->Src)) {
        TBytes data;
        if (global->GetImage(this, f->Src, data)) {
          TBytesStream s(data);
          FontCollection->AddFontStream(f->Third, &s);
        }
      } else if (StringView(f->Src).starts_with(u"data:")) {
        if (service) {
          // The font's bytes are the Base64 text after the first comma. They pass through the
          // service, so without one a data URL adds nothing.
          const size_t comma = f->Src.find(u',');
          const TBytes woff = Base64ToBytes(comma == String::npos ? StringView() : StringView(f->Src).substr(comma + 1));
          TBytesStream s(service->WOFFtoTTF(woff, f->Third));
          FontCollection->AddFontStream(f->Third, &s);
        }
      } else {
        // A file is added without going through WOFFtoTTF, so the family name replaces any name
        // generated above. Its path is relative to the document's file, or to the program when the
        // document has none.
        f->Third = f->Name;
        const String base = !CurrentFile.empty() ? CurrentFile : ProgramFileName();
        FontCollection->AddFontFile(f->Third, CombineURL(ExtractFilePath(base), f->Src));
      }
    } catch (const Exception&) {
    }
  }
}

// The result refers either to the font entry or to the argument itself, so it must not outlive
// them; a temporary passed as Family is gone after the full expression.
const String& THtDocument::ResolveFontName(const String& Family) const {
  if (Styles && Styles->CustomFonts) {
    TObject* o = nullptr;
    if (Styles->CustomFonts->TryGetValue(LowerCase(Family), o))
      if (auto* f = static_cast<TCSSCustomFont*>(o); !f->Third.empty()) return f->Third;
  }
  return Family;
}

void THtDocument::ParseStyles(const String& StyleText) {
  // A sheet that imports reads files beside this document: it is no text to share.
  if (!SharedStyles || StyleText.find(u"@import") != String::npos) {
    Styles->Parse(StyleText, -1, false);
    return;
  }
  TSelfStyles& cache = DocumentStyleSheets();
  std::shared_ptr<TCSSStyleSheet> sheet = cache.FindSS(StyleText);
  if (!sheet) {
    // Parsed into a sheet of its own rather than into Styles, so that the cached sheet holds the
    // rules of this text alone.
    auto s = std::make_shared<TCSSStyleSheet>();
    s->Parse(StyleText, -1, false);
    sheet = cache.AddSS(StyleText, std::move(s));
  }
  Styles->Assign(sheet);
}

namespace {

TElement* AddTextElement(THtDocument* D, const String& ATag, THTMLTokenType AType, const String& Text) {
  TElement* parent = D;
  // The element goes into the head when there is one, otherwise directly into the document.
  if (THtNode* head = D->NodebyName(u"head"); head && head->Is<TElement>()) parent = static_cast<TElement*>(head);
  TElement* e = D->CreateElement(ATag);
  e->TagType = AType;
  e->SetContent(Text);
  parent->Add(e);
  return e;
}

}  // namespace

TElement* THtDocument::AddStyleElement(const String& StyleContent) {
  return AddTextElement(this, u"style", htStyle, StyleContent);
}

TElement* THtDocument::AddScriptElement(const String& ScriptContent) {
  return AddTextElement(this, u"script", htScript, ScriptContent);
}

IPtr<IHtNodeList> THtDocument::StyleSheets() { return XPath(u"//style"); }

bool THtDocument::CalcStyle(TCSSStyleSheet* AStyles) {
  // 1-4.
  if (Painting) return false;
  if (BaseStyle()) BaseStyle()->fDisplay = dsBlock;
  // The lists are emptied only when the document itself is to be styled anew; a partial pass keeps
  // what they hold.
  if (!Flags.Contains(efStyleCalculated)) {
    FRunningElements.clear();
    FFootNotes.clear();
  }
  SetCounter(u"footnote", 0);
  // 5. One cascade at a time.
  bool r = false;
  FLock->Enter();
  FInLayout = true;
  FResolvedFamilies.clear();
  try {
    if (AStyles) AStyles->TestMediaSets(Media, ClientWidth, DeviceWidth);
    // Only a pass over the whole tree counts counters right; a pass over what is
    // stale (a hover) that met an increment is done again whole.
    const bool whole = FCountersInPlay || !Flags.Contains(efStyleCalculated);
    const uint64_t increments = CounterIncrements();
    r = TElement::CalcStyle(AStyles);
    // The first pass that meets an increment switches counters on for good. If it was partial, the
    // counter is zeroed, the calculated flag is cleared and the cascade runs again.
    if (CounterIncrements() != increments && !FCountersInPlay) {
      FCountersInPlay = true;
      if (!whole) {
        SetCounter(u"footnote", 0);
        SetFlag(efStyleCalculated, false, false, true, nullptr);
        // The call stands before r on purpose: with r first, a true r would skip the second pass.
        r = TElement::CalcStyle(AStyles) || r;
      }
    }
  } catch (...) {
    // The lock and the layout flag are given back before the exception goes on, and Changed keeps
    // its value.
    FInLayout = false;
    FLock->Leave();
    throw;
  }
  FInLayout = false;
  FLock->Leave();
  // 6.
  Changed = false;
  return r;
}

void THtDocument::RecalcStyles() {
  if (FIndexesInvalid) RecalcIndexes();
  // Clearing the flag forces a full pass. If painting makes CalcStyle return early, the flag stays
  // cleared for the next one.
  Flags.Exclude(efStyleCalculated);
  CalcStyle(Styles.get());
}

void THtDocument::RecalcIndexes() {
  FIndexCounter = 0;
  UpdateIndexes();
  FIndexesInvalid = false;
}

void THtDocument::ResetStyle() {
  TElement::ResetStyle();
  // The size is set again after the base reset, as in Parse; 0 means no default was given.
  if (DefaultFontSize != 0 && BaseStyle()) BaseStyle()->IntFontSize = DefaultFontSize;
}

void THtDocument::SetInnerHTML(const String& s) {
  // The old body may be among the nodes about to be replaced, so the pointer is moved off it
  // first. NormalizeStructure then finds the new one.
  BodyElement = this;
  TElement::SetInnerHTML(s);
  NormalizeStructure();
}

void THtDocument::SetOuterHTML(const String& s) {
  BodyElement = this;
  // Animations go before the elements they may belong to.
  DeleteAllAnimations();
  TElement::SetOuterHTML(s);
  NormalizeStructure();
}

// qmAuto leaves the current mode alone; it takes effect in Parse.
void THtDocument::SetQuirksModeSelector(THtQuirksMode Value) {
  QuirksModeSelector = Value;
  if (Value == qmQuirks) FQuirksMode = true;
  if (Value == qmDocType) FQuirksMode = false;
}
