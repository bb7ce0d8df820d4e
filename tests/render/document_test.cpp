// The document object, its global services, the tag registry, the script adapter
// base, parsing into the html/body shape and the attributes elements apply.
#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "core/faststring.h"
#include "core/filetext.h"
#include "core/xmlnode.h"
#include "render/docsection.h"
#include "render_test_util.h"
#include "rtl/fileutils.h"
#include "rtl/resources.h"
#include "rtti/rttitypes.h"
#include "vcl/controls.h"

namespace {

using Document = RenderTest;

// ---- Script adapter base: the "form." dispatch -------------------------------------------------

class TClickForm : public TComponent {
  VM_CLASS(TClickForm, TComponent)
 public:
  using TComponent::TComponent;
  // Elements passed to the method, one entry for each call and in call order, so the test can tell
  // a repeated call from a single one. The pointers are borrowed from the document.
  std::vector<TElement*> Clicked;
  // Found by name through the published RTTI entry below, not by a C++ call; the string registered
  // there and the name in the event attribute have to agree, apart from letter case.
  void OpenFontFile(TElement* E) { Clicked.push_back(E); }
};

}  // namespace

// Class and RTTI registration stand outside the unnamed namespace, which is closed above and
// reopened below. TClickForm stays visible here because it is the same translation unit.
VM_IMPLEMENT_CLASS(TClickForm)
VM_RTTI(TClickForm, u"Tests") { R.Method(u"OpenFontFile", &TClickForm::OpenFontFile, {u"E"}, mvPublished); }

namespace {

// Runs the adapter base directly, without a script engine: a handler text starting with "form." is
// looked up as a published method on the form behind the document's host control.
TEST_F(Document, FormMethodsRunFromEventAttributes) {
  Load(u"<div id=a>x</div>");
  TElement* a = E("a");
  THtScriptAdapter base;
  // No host control: nothing happens.
  base.Run(a, u"click", u"form.OpenFontFile");
  // The form is declared before the control built on it, so the control is destroyed first, while
  // the form still exists.
  TClickForm form;
  TControl host(&form);
  Doc->Control = &host;
  // Two of the six texts reach the method, the first two, which differ only in letter case. An
  // unknown method, an argument list, a missing prefix and a bare prefix all pass without a call
  // or an exception, hence the two entries expected below.
  for (const char16_t* s : {u"form.OpenFontFile", u"FORM.openfontfile", u"form.Missing", u"form.OpenFontFile('x')",
                            u"OpenFontFile", u"form."})
    base.Run(a, u"click", s);
  EXPECT_EQ(form.Clicked, (std::vector<TElement*>{a, a}));
  EXPECT_TRUE(base.RunFunction(a, nullptr, Variant()).IsEmpty());
  // The control is a local and dies before the fixture's document, so the document must not keep a
  // pointer to it.
  Doc->Control = nullptr;
}

TEST_F(Document, ScriptAdapterIsMadeOnceFromTheGlobalClass) {
  // The class is set on the process-wide global object before the document is first asked for an
  // adapter, since that first request makes it; the second request must return the same pointer.
  // The test ends with the class set to null.
  GetHtGlobal()->SetScriptAdapterClass(&TRecordingAdapter::ClassInfo());
  THtScriptAdapter* a = Doc->ScriptAdapter();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->Is<TRecordingAdapter>());
  EXPECT_EQ(Doc->ScriptAdapter(), a);
  // An outside adapter is not freed with the document.
  TRecordingAdapter outside;
  // This adapter lives on the stack. If the document took ownership, the reset below would delete
  // a stack object; asking for its class afterwards shows that it is still whole.
  Doc->SetScriptAdapter(&outside);
  EXPECT_EQ(Doc->ScriptAdapter(), &outside);
  Doc.reset();
  EXPECT_TRUE(outside.Is<TRecordingAdapter>());
  // No class: no adapter.
  GetHtGlobal()->SetScriptAdapterClass(nullptr);
  // A fresh document is needed, because an adapter is kept once made and the change of class would
  // not show on a document that has one.
  TRecordingDocument d;
  EXPECT_EQ(d.ScriptAdapter(), nullptr);
}

// ---- Global services ----------------------------------------------------------------------------

TEST_F(Document, GlobalServicesResolveUrlsToFileText) {
  // The process id in the folder's name keeps test processes running at the same time out of each
  // other's files.
  const String dir = GetTempDirectory() + u"vm_docurl_" + IntToStr(getpid()) + u"/";
  ForceDirectories(dir + u"sub");
  WriteFileRaw(dir + u"a.css", "p {color: red}");
  WriteFileRaw(dir + u"sub/b.css", "b {}");
  IPtr<IHtGlobal> g = GetHtGlobal();
  Doc->CurrentFile = dir + u"page.html";
  // An empty Want stands for a URL that gives no text: such a lookup returns an empty string and
  // does not throw.
  struct {
    String Url, Want;
  } rows[] = {
      {u"a.css", u"p {color: red}"},          // next to the document's file
      {u"sub/b.css", u"b {}"},                // "/" stays the separator
      {u"sub%2Fb.css", u"b {}"},              // decoded first
      {dir + u"a.css", u"p {color: red}"},    // absolute
      {u"file://" + dir + u"a.css", u"p {color: red}"},
      {u"//host/a.css", u""},                 // nothing is fetched
      {u"http://host/a.css", u""},            // a scheme is never prefixed
      {u"missing.css", u""},
      {u"sub", u""},                          // a folder is no file
      {u"a.css?v=4f649999", u"p {color: red}"},  // a local file's URL names it without query
      {u"sub/b.css?2022.1#x", u"b {}"},       // or fragment
      {u"file://" + dir + u"a.css?x", u"p {color: red}"},
  };
  for (const auto& r : rows) EXPECT_EQ(Doc->GetURL(r.Url, nullptr), r.Want) << ToUTF8(r.Url);
  // A document without a file resolves next to the program.
  Doc->CurrentFile.clear();
  // With no current file the base is the program's own folder, so the sheet is written there and
  // that folder must be writable when the tests run.
  const String beside = ExtractFilePath(ProgramFileName()) + u"vm_docurl.css";
  WriteFileRaw(beside, "q {}");
  EXPECT_EQ(Doc->GetURL(u"vm_docurl.css", nullptr), u"q {}");
  DeleteFile(beside);
  // The document's callback wins; the global one replaces file access.
  Doc->OnGetUrl = [](THtDocument*, const String& u, TElement*) { return u"doc:" + u; };
  // Both callbacks are set at once to show the order: the document's own first, then the global
  // one, then files. The result "doc:x" also shows that the callback gets the URL as it was
  // written, before any path is put in front.
  g->SetOnGetUrl([](THtDocument*, const String&, TElement*) { return String(u"global"); });
  EXPECT_EQ(Doc->GetURL(u"x", nullptr), u"doc:x");
  Doc->OnGetUrl = nullptr;
  EXPECT_EQ(Doc->GetURL(u"x", nullptr), u"global");
  // The global object outlives this test, so a callback left on it would answer the URLs of later
  // tests.
  g->SetOnGetUrl(nullptr);
  // Files go before their folders and the inner folder before the outer one, as a folder has to be
  // empty to be removed.
  DeleteFile(dir + u"a.css");
  DeleteFile(dir + u"sub/b.css");
  RemoveDir(dir + u"sub");
  RemoveDir(dir);
}

// Global style lines are read once, up to the position reached, into one shared sheet that later
// documents use.
TEST_F(Document, GlobalStyleLinesAreConsumedByPosition) {
  IPtr<IHtGlobal> g = GetHtGlobal();
  TStrings* st = g->GetStyles();
  // The list is shared by the process and may already hold lines. The test works only behind this
  // position and cuts the list back to it at the end.
  const Integer base = st->Count();
  // The rule is split over two lines, so neither is valid alone; the sheet is asked for only after
  // both have been added.
  st->Add(u"p {color:");
  st->Add(u"red}");
  TCSSStyleSheet* sheet = g->StyleSheet();
  TRecordingDocument d;
  d.Parse(u"<p id=p>x</p>");
  TElement* p = static_cast<TElement*>(d.FindNode(u"p"));
  // Colors are compared as alpha, red, green, blue: CSS red, #FF0000, with full alpha in front
  // gives 0xFFFF0000.
  EXPECT_EQ(Color(p), 0xFFFF0000u);
  // A replaced line that was consumed changes nothing.
  st->Strings(base);
  // Deleting one line and adding another brings the count back to base + 2, the position already
  // consumed, so the new line is not seen as new.
  st->Delete(base + 1);
  st->Add(u"b {color: blue}");
  EXPECT_EQ(g->StyleSheet(), sheet);
  while (st->Count() > base) st->Delete(st->Count() - 1);
  // A second instance is refused.
  EXPECT_THROW(THtGlobal(), Exception);
}

TEST_F(Document, VirtualImageSourcesAndResources) {
  static const uint8_t bmp[] = {'B', 'M', 1, 2};
  static const uint8_t raw[] = {'R', 'A', 'W'};
  // One name is registered under two resource types with different bytes, so the data returned
  // tells which type was chosen: the bitmap without a suffix, the raw data with ":10" or
  // ":RCDATA". The name is matched without regard to case.
  RegisterResource("VMTESTPIC", bmp, sizeof bmp, RT_BITMAP);
  RegisterResource("VMTESTPIC", raw, sizeof raw);
  IPtr<IHtGlobal> g = GetHtGlobal();
  TBytes data;
  EXPECT_TRUE(g->GetImage(Doc.get(), u"_RESOURCE/vmtestpic", data));
  EXPECT_EQ(data, TBytes(bmp, bmp + 4));
  EXPECT_TRUE(g->GetImage(Doc.get(), u"_resource/VMTESTPIC:10", data));
  EXPECT_EQ(data, TBytes(raw, raw + 3));
  EXPECT_TRUE(g->GetImage(Doc.get(), u"_resource/VMTESTPIC:RCDATA", data));
  // The prefix alone, or a name that is not registered, gives false instead of an exception.
  EXPECT_FALSE(g->GetImage(Doc.get(), u"_resource", data));
  EXPECT_FALSE(g->GetImage(Doc.get(), u"_resource/none", data));
  // Only the leading path part decides whether an image is virtual, again in either case; the file
  // extension plays no part.
  EXPECT_FALSE(g->IsVirtualImage(u"images/a.png"));
  EXPECT_TRUE(g->IsVirtualImage(u"_Resource/a.png"));
}

// ---- Document object ----------------------------------------------------------------------------

TEST_F(Document, CanvasClassAndFontCollection) {
  // The default canvas class is a process-wide variable, saved here and put back below. The checks
  // in between are EXPECTs, which carry on after a failure, so a failed check does not skip the
  // restore.
  const THtCanvasClass old = HtDefaultCanvasClass;
  HtDefaultCanvasClass = nullptr;
  try {
    THtDocument d;
    ADD_FAILURE() << "made without a canvas class";
  } catch (const EHtmlParserException& e) {
    EXPECT_EQ(e.Message(), u"No canvas class provided to HTML document");
  }
  HtDefaultCanvasClass = &TFixedCanvas::ClassInfo();
  {
    THtDocument d;
    EXPECT_EQ(d.CanvasClass, &TFixedCanvas::ClassInfo());
    EXPECT_EQ(d.FontCollection, TFixedCanvas::ClassInfo().SharedFontCollection());
    THtCanvas* surface = d.Surface.get();
    // Setting the class the document already has must not make a new surface, because pointers to
    // the old one would dangle.
    d.SetCanvasClass(&TFixedCanvas::ClassInfo());
    EXPECT_EQ(d.Surface.get(), surface);
  }
  {
    // The second argument asks for a private font collection, so fonts added to this document stay
    // out of the one shared by the canvas class.
    THtDocument d(nullptr, true);
    EXPECT_NE(d.FontCollection, TFixedCanvas::ClassInfo().SharedFontCollection());
  }
  HtDefaultCanvasClass = old;
  // The scroll position is stored as a negated drawing offset: 100 pixels down is an offset of
  // -100, and the getter turns the sign back.
  Doc->SetScrollTop(100);
  EXPECT_EQ(Doc->FDocOffsetY, -100);
  EXPECT_EQ(Doc->ScrollTop(), 100);
}

// ---- Tag registry ---------------------------------------------------------------------------------

TEST_F(Document, TagRegistryAndCreation) {
  // Tag names are looked up without case. An unknown tag gets the class registered for "*", while
  // the empty tag and BR are both text elements.
  EXPECT_EQ(Doc->GetElementClass(u"IMG", nullptr), Doc->GetElementClass(u"img", nullptr));
  EXPECT_EQ(Doc->GetElementClass(u"my-tag", nullptr), NodeClassOf<TElement>());
  EXPECT_EQ(Doc->GetElementClass(u"", nullptr), NodeClassOf<TTextElement>());
  EXPECT_EQ(Doc->GetElementClass(u"BR", nullptr), NodeClassOf<TTextElement>());
  // A second registration for the same tag replaces the first. The registry is shared by all
  // documents, so TElement is put back for "*" right after the check.
  RegisterElementClass<TRecordingDocument>(u"*");
  EXPECT_EQ(Doc->GetElementClass(u"my-tag", nullptr), NodeClassOf<TRecordingDocument>());
  RegisterElementClass<TElement>(u"*");
  // A created element has no parent and thus no tree that would free it; until it is added
  // somewhere the caller owns it, hence the unique_ptr.
  std::unique_ptr<TElement> e(Doc->CreateElement(u"section"));
  EXPECT_EQ(e->Tag(), u"section");
  EXPECT_EQ(e->GetParent(), nullptr);
  std::unique_ptr<TElement> t(Doc->CreateTextNode(u"hi"));
  EXPECT_TRUE(t->Is<TTextElement>());
  EXPECT_EQ(t->Content(), u"hi");
}

TEST_F(Document, PresentationalAttributesBecomeStyle) {
  Load(u"<div id=a bgcolor=red style=\"margin:1px\" title=t>x</div><div id=b title=u>y</div>");
  Doc->ConvertAttributesToStyle();
  // The written style comes first, a semicolon is added because "margin:1px" has none, and the
  // converted attributes follow. bgcolor disappears from the attributes, whereas title has no
  // style meaning and stays; on b, with title alone, no style attribute is made.
  EXPECT_EQ(E("a")->GetAttribute(u"style"), u"margin:1px;" + E("a")->VirtualSelfStyle());
  EXPECT_FALSE(E("a")->HasAttribute(u"bgcolor"));
  EXPECT_TRUE(E("a")->HasAttribute(u"title"));
  EXPECT_FALSE(E("b")->HasAttribute(u"style"));
}

TEST_F(Document, SupportedPropertiesTableIsSortedWithFourCells) {
  const std::string t = ToUTF8(THtDocument::SupportedCSSProperties());
  // The table is read back with the XML parser, so its markup must be well-formed and not merely
  // acceptable as HTML.
  THtXMLNode x(THtDocument::SupportedCSSProperties());
  THtNode* body = x.NodebyName(u"tbody");
  ASSERT_NE(body, nullptr);
  ASSERT_GT(body->Count(), 100);
  String last;
  for (THtNode* row : body->Children()) {
    EXPECT_EQ(row->Count(), 4);
    // Strictly greater, so the check rules out duplicate names as well as wrong order. The
    // comparison starts from an empty string, which means the first row needs a name too.
    EXPECT_GT(row->GetAttribute(u"name"), last);
    last = row->GetAttribute(u"name");
  }
  EXPECT_NE(t.find("<td>Inline Block InlineBlock None "), std::string::npos) << "display keywords";
}

// ---- Parsing and structure -----------------------------------------------------------------------

TEST_F(Document, ParseBringsTheTreeIntoHtmlBodyShape) {
  // An empty Body skips the check of the body's id, and Outside is compared only when the body is
  // an element of its own. The third row uses the empty Body because its body is newly made; its
  // content is checked after the loop.
  const struct {
    const char16_t* Html;
    const char* Tag;      // the document's tag
    const char* Body;     // the body's id ("doc": the document)
    const char* Outside;  // children left beside the body
  } rows[] = {
      {u"<html lang=en><head><title>T</title></head><body id=b><p>x</p></body></html>", "html", "b", "head"},
      {u"<p>one</p><p>two</p>", "body", "doc", ""},
      {u"<html><head></head><body id=b>x</body><div>y</div></html>", "html", "", "head"},
      {u"<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<html><body id=b><div>x</div></body></html>", "html", "b", ""},
      {u"<!-- c --><html><body id=b>x</body></html>", "html", "b", ""},
  };
  for (const auto& r : rows) {
    Load(r.Html);
    EXPECT_EQ(ToUTF8(Doc->Tag()), r.Tag) << ToUTF8(r.Html);
    ASSERT_NE(Doc->BodyElement, nullptr);
    std::string body = Doc->BodyElement == Doc.get() ? "doc" : ToUTF8(Doc->BodyElement->Id());
    if (*r.Body) EXPECT_EQ(body, r.Body) << ToUTF8(r.Html);
    std::string outside;
    // Children without a tag, such as text between elements, are passed over, so only real
    // elements count as lying beside the body.
    for (THtNode* c : Doc->Children())
      if (c != Doc->BodyElement && !c->Tag().empty()) outside += (outside.empty() ? "" : " ") + ToUTF8(c->Tag());
    if (Doc->BodyElement != Doc.get()) EXPECT_EQ(outside, r.Outside) << ToUTF8(r.Html);
  }
  // The lone html element is gone, its attributes on the document; the title read.
  Load(u"<html lang=en><head><title>T</title></head><body><p>x</p></body></html>");
  EXPECT_EQ(Doc->GetAttribute(u"lang"), u"en");
  EXPECT_EQ(Doc->Title, u"T");
  // A div beside the body: a new body holds the div and the old body in order.
  Load(u"<html><head><style></style></head><body id=b>x</body><div id=d>y</div></html>");
  TElement* nb = Doc->BodyElement;
  // ASSERT and not EXPECT, as the two child accesses below need both children to exist.
  ASSERT_EQ(nb->GetCount(), 2);
  EXPECT_EQ(nb->GetChild(0), E("b"));
  EXPECT_EQ(nb->GetChild(1), E("d"));
  // The old body is kept with its id and content but gets another tag, so the new one is the only
  // element tagged as body.
  EXPECT_EQ(E("b")->Tag(), u"xbody");
}

TEST_F(Document, DoctypeAndQuirksMode) {
  const struct {
    const char16_t* Html;
    THtQuirksMode Selector;
    bool Quirks;
  } rows[] = {
      {u"<!DOCTYPE html><p>x</p>", qmAuto, false},
      {u"<!doctype html><p>x</p>", qmAuto, true},
      {u"<p>x</p>", qmAuto, true},
      {u"<!DOCTYPE html><p>x</p>", qmQuirks, true},
      {u"<p>x</p>", qmDocType, false},
      // An XML declaration before the DOCTYPE hides nothing.
      {u"<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE html><p>x</p>", qmAuto, false},
  };
  for (const auto& r : rows) {
    // Each row needs its own document, since a document can be parsed only once. The selector is
    // set before Parse because the mode is decided from the markup during parsing.
    Doc = std::make_unique<TRecordingDocument>();
    Doc->SetQuirksModeSelector(r.Selector);
    Doc->Parse(r.Html);
    EXPECT_EQ(Doc->FQuirksMode, r.Quirks) << ToUTF8(r.Html);
    EXPECT_EQ(Doc->IgnoreTagCase(), r.Quirks);
  }
  // Doc is still the document of the last row. Its DOCTYPE is the first stored instruction
  // although an XML declaration and a comment precede it in the markup.
  ASSERT_NE(Doc->ProcessingInstructins, nullptr);
  EXPECT_EQ(Doc->ProcessingInstructins->Strings(0), u"<!DOCTYPE html>");
  EXPECT_EQ(Doc->Encoding, heDefault);
}

TEST_F(Document, ParseRunsOnceAndStylesAreSharedByText) {
  Load(u"<p id=p>x</p>");
  // Taken before the refused second Parse, to show that the exception leaves the tree as it was.
  const Integer n = Doc->GetCount();
  try {
    Doc->Parse(u"<div>y</div>");
    ADD_FAILURE();
  } catch (const EHtmlParserException& e) {
    EXPECT_EQ(e.Message(), u"THtDOcument.Parse should be called only once");
  }
  EXPECT_EQ(Doc->GetCount(), n);
  EXPECT_FALSE(Doc->Painting);
  // Equal style texts are parsed once per process.
  const String css = u"p.shared-once {color: green}";
  // The cache is shared by the process, so only the difference is checked: two documents with the
  // same text add one entry. The selector is peculiar to this test, as a text cached earlier would
  // add none.
  const Integer before = DocumentStyleSheets().Count();
  TRecordingDocument a, b;
  a.ParseStyles(css);
  b.ParseStyles(css);
  EXPECT_EQ(DocumentStyleSheets().Count(), before + 1);
  EXPECT_EQ(DocumentStyleSheets().FindSS(css)->Key, css);
}

// A font collection that records what is installed.
class TRecordingFonts : public THtFontCollection {
 public:
  using THtFontCollection::THtFontCollection;
  // One line for each font, starting with "file" or "stream" for the way it was installed.
  std::vector<std::string> Added;
  void AddFontFile(const String& AName, const String& AFileName) override {
    // Only the last part of the path is kept, so the expected text does not depend on the folder
    // against which the URL was resolved.
    Added.push_back("file " + ToUTF8(AName) + " " + ToUTF8(ExtractFileName(AFileName)));
  }
  void AddFontStream(const String& AName, TStream* AStream) override {
    // Of a stream's name only the first letter is recorded; the size shows whether the data went
    // through the converter.
    Added.push_back("stream " + ToUTF8(AName.substr(0, 1)) + " " + std::to_string(AStream->Size()));
  }
};

class TThrowingSource : public THtVirtualImageSource {
 public:
  // Throws instead of returning false, to show that an exception from one font source does not
  // stop the others from loading.
  bool GetImage(const String&, TBytes&, Integer) override { throw Exception(u"broken source"); }
};

class TTestFontService : public TInterfacedObject, public IHtFontService {
 public:
  TBytes PDFFonttoWOFF(const TBytes& D, THtBaseFont*) override { return D; }
  // Doubles the length so a converted font can be recognized by size: the base64 text AAAA is 3
  // bytes, which become the 6 in "stream F 6".
  TBytes WOFFtoTTF(const TBytes& W, const String&) override { return TBytes(W.size() * 2, 1); }
};

TEST_F(Document, CustomFontsLoadAndAFailingOneIsSkipped) {
  GetHtGlobal()->RegisterVirtualImageSource(u"_broken", new TThrowingSource);
  const String css =
      u"@font-face {font-family: Alpha; src: url(_broken/x.ttf)}"
      u"@font-face {font-family: Beta; src: url(fonts/beta.ttf)}"
      u"@font-face {font-family: Gamma; src: url(data:font/woff;base64,AAAA)}";
  // The run without a service comes first, because a registered service stays in place for the
  // whole process until it is cleared after the loop.
  for (bool service : {false, true}) {
    if (service) THtCanvasMeta::RegisterFontService(IPtr<IHtFontService>(new TTestFontService));
    Doc = std::make_unique<TRecordingDocument>();
    TRecordingFonts fonts(&TFixedCanvas::ClassInfo(), nullptr, false);
    // The recording collection is a local of this loop pass. The document's own collection is
    // remembered and put back before the local is destroyed, or the document would be left with a
    // dangling pointer.
    THtFontCollection* own = Doc->FontCollection;
    Doc->FontCollection = &fonts;
    // The font rules go into the document's sheet before Parse, which installs the fonts they
    // name.
    Doc->Styles->Parse(css);
    Doc->Parse(u"<p>x</p>");
    // Sorted because the order in which the fonts load is not what is tested.
    std::sort(fonts.Added.begin(), fonts.Added.end());
    if (service)
      EXPECT_EQ(fonts.Added, (std::vector<std::string>{"file beta beta.ttf", "stream F 6"}));
    else
      EXPECT_EQ(fonts.Added, (std::vector<std::string>{"file beta beta.ttf"}));
    // The family name is resolved to its lower-case form, the same one under which the file was
    // added.
    EXPECT_EQ(Doc->ResolveFontName(u"Beta"), u"beta");
    Doc->FontCollection = own;
  }
  THtCanvasMeta::RegisterFontService(nullptr);
}

// ---- Attributes applied while parsing -----------------------------------------------------------

TEST_F(Document, StyleScriptAndLinkElementsFeedTheDocument) {
  GetHtGlobal()->SetScriptAdapterClass(&TRecordingAdapter::ClassInfo());
  // The log is static and shared by all recording adapters, so entries of earlier tests must go
  // first.
  TRecordingAdapter::Log.clear();
  const String dir = GetTempDirectory() + u"vm_doclink_" + IntToStr(getpid()) + u"/";
  ForceDirectories(dir);
  WriteFileRaw(dir + u"s.css", "i {color: #000002}");
  WriteFileRaw(dir + u"p.css", "b {color: #000003}");
  WriteFileRaw(dir + u"alt.css", "u {color: #000004}");
  WriteFileRaw(dir + u"all.css", "s {color: #000005}");
  WriteFileRaw(dir + u"code.vt", "go();");
  // Must be set before Parse, which reads the linked sheets and the script file while it builds
  // the tree and resolves their names against this path.
  Doc->CurrentFile = dir + u"page.html";
  Doc->Parse(
      u"<html><head>"
      u"<style>\n <!-- p {color: #000001} -->\n</style>"
      u"<style type=text/less>p {color: #0000FF}</style>"
      u"<link rel=stylesheet href=s.css>"
      u"<link rel=stylesheet media=print href=p.css>"
      u"<link rel=\"alternate stylesheet\" type=text/css href=alt.css>"
      u"<link rel=stylesheet media=ALL href=all.css>"
      u"<script type=vantrel src=code.vt></script><script type=vantrel>main();</script>"
      u"</head><body id=b link=red><p id=p>x</p><i id=i>i</i><b id=bb>b</b><u id=u>u</u><s id=s>s</s>"
      u"<a id=a href=x>a</a></body></html>");
  // Each sheet has its own color value, so a result names the sheet it came from. The less block
  // also sets a color for p and comes later; p keeps the value 1, so that block was not read as
  // CSS. The rule inside the HTML comment marks was.
  EXPECT_EQ(Color(E("p")), 0xFF000001u);
  EXPECT_EQ(Color(E("i")), 0xFF000002u);
  // The print sheet and the alternate one are not applied, whereas media=ALL is, in any case of
  // its letters.
  EXPECT_NE(Color(E("bb")), 0xFF000003u);
  EXPECT_NE(Color(E("u")), 0xFF000004u);
  EXPECT_EQ(Color(E("s")), 0xFF000005u);
  // The color comes from the body's link attribute, not from a sheet.
  EXPECT_EQ(Color(E("a")), 0xFFFF0000u);
  // Scripts are added in document order, a linked one with the text of its file, and compiled once
  // after the last, so they can refer to each other.
  EXPECT_EQ(TRecordingAdapter::Log,
            (std::vector<std::string>{"script vantrel go();", "script vantrel main();", "compile"}));
  for (const char16_t* f : {u"s.css", u"p.css", u"alt.css", u"all.css", u"code.vt"}) DeleteFile(dir + f);
  RemoveDir(dir);
}

// Sheets as Sphinx links them: a query after the name, @import three levels deep
// (pydoctheme.css > default.css > classic.css > basic.css), a cycle back to the
// first; imported rules come before the importing sheet's own and before a later
// <style>, as in chromium.
TEST_F(Document, LinkedSheetsWithQueriesAndImportsAtAnyDepth) {
  const String dir = GetTempDirectory() + u"vm_docimport_" + IntToStr(getpid()) + u"/";
  ForceDirectories(dir + u"_static");
  WriteFileRaw(dir + u"_static/theme.css", "@import url(\"default.css\");\nem {color: #000004} td {padding: 2px}");
  WriteFileRaw(dir + u"_static/default.css", "@import url(\"classic.css\");");
  // The import back to theme.css carries a query, so the cycle has to be recognized, and loading
  // has to end, with that form of the name too.
  WriteFileRaw(dir + u"_static/classic.css", "@import url(\"basic.css\");\n@import \"theme.css?2022.1\";\ni {color: #000003}");
  WriteFileRaw(dir + u"_static/basic.css",
               "b {color: #000002} em {color: #000001} td {padding: 1px} p {color: #000009}\n@import \"late.css\";");
  WriteFileRaw(dir + u"_static/late.css", "p {color: #000008}");
  WriteFileRaw(dir + u"_static/pygments.css", "u {color: #000005}");
  // Lies beside the page and not in _static, so it is found only if a style element's import is
  // resolved against the page.
  WriteFileRaw(dir + u"extra.css", "s {color: #000006}");
  Doc->CurrentFile = dir + u"page.html";
  Doc->Parse(
      u"<html><head>"
      u"<link rel=stylesheet href=\"_static/pygments.css?v=4f649999\">"
      u"<link rel=stylesheet href=\"_static/theme.css?2022.1\">"
      u"<style>@import url(\"extra.css\"); td {padding: 7px}</style>"
      u"</head><body><b id=b>b</b><i id=i>i</i><em id=em>em</em><u id=u>u</u><s id=s>s</s><p id=p>p</p>"
      u"<table><tr><td id=td>x</td></tr></table></body></html>");
  EXPECT_EQ(Color(E("b")), 0xFF000002u) << "three levels down";
  EXPECT_EQ(Color(E("i")), 0xFF000003u);
  EXPECT_EQ(Color(E("em")), 0xFF000004u) << "the importing sheet's own rule wins";
  EXPECT_EQ(Color(E("u")), 0xFF000005u) << "a query after the file's name";
  EXPECT_EQ(Color(E("s")), 0xFF000006u) << "a <style> imports beside the page, not beside the last link";
  EXPECT_EQ(Color(E("p")), 0xFF000009u) << "an @import after rules is no rule";
  // The td padding is set to 1px by basic.css, 2px by theme.css and 7px by the style element; the
  // last in cascade order wins.
  EXPECT_EQ(E("td")->Style()->PaddingTop().GetPx(), 7) << "a later <style> beats an imported rule";
  for (const char16_t* f : {u"_static/theme.css", u"_static/default.css", u"_static/classic.css", u"_static/basic.css",
                            u"_static/late.css", u"_static/pygments.css", u"extra.css"})
    DeleteFile(dir + f);
  RemoveDir(dir + u"_static");
  RemoveDir(dir);
}

// ---- Navigation and destruction -------------------------------------------------------------------

TEST_F(Document, NavigationInDocumentAndLineOrder) {
  Load(u"<div id=a><p id=p1>x</p><p id=p2><b id=b><i id=i>y</i></b></p></div><span id=t></span>"
       u"<span id=it style=\"display:inline-table\"></span><span id=ib style=\"display:inline-block\"></span>");
  // PreviousElement walks back in document order: from a first child to its parent, and from t to
  // the deepest last node before it, the text in i. Previous and Next below stay among siblings.
  EXPECT_EQ(E("p1")->PreviousElement(), E("a"));
  EXPECT_EQ(E("t")->PreviousElement(), E("i")->GetChild(0));
  EXPECT_EQ(E("p2")->Previous(), E("p1"));
  EXPECT_EQ(E("p1")->Next(), E("p2"));
  // Laid out: the boxes of line elements have line blocks.
  for (const char* id : {"it", "ib"}) E(id)->WritableLineBlocks().CreateBlock(E(id));
  EXPECT_EQ(E("t")->NextLineElement(), E("it"));
  EXPECT_EQ(E("ib")->PreviousLineElement(), nullptr);  // the inline table is passed over
  EXPECT_EQ(E("t")->NextVisibleElement(), E("it"));
}

TEST_F(Document, DestroyedElementsLeaveNoReferences) {
  Load(u"<div id=a><p id=p><b id=b>x</b><doc-section id=s></doc-section></p></div>");
  TElement* b = E("b");
  // The document holds plain pointers to elements in several places. Each is aimed into the
  // subtree that is deleted below, so one left behind would point to freed memory.
  Doc->FHoverElement = b;
  Doc->FPressedElement = b;
  Doc->FSection = dynamic_cast<TPageBreakElement*>(E("s"));
  ASSERT_NE(Doc->FSection, nullptr);
  // Holds one element that goes and one that stays, to show that only the destroyed one is taken
  // out.
  Doc->FRunningElements = {b, E("a")};
  Doc->FFootNotes = {b};
  Doc->FTransitionElements = {b};
  Doc->FDragOverElements = {E("p"), b};
  Doc->AddElementEvent(b, u"click", {});
  std::vector<TElement*> deleted;
  Doc->OnElementDeleted = [&](TObject*, TElement* E) { deleted.push_back(E); };
  E("a")->DeleteChild(E("p"));
  // Hover and pressed state move up to the nearest surviving ancestor: b and its parent p are both
  // gone, so a takes over.
  EXPECT_EQ(Doc->FHoverElement, E("a"));
  EXPECT_EQ(Doc->FPressedElement, E("a"));
  EXPECT_EQ(Doc->FSection, nullptr);
  EXPECT_EQ(Doc->FRunningElements, std::vector<TElement*>{E("a")});
  EXPECT_TRUE(Doc->FFootNotes.empty() && Doc->FTransitionElements.empty() && Doc->FDragOverElements.empty());
  // The event entry itself stays in the list with its element set to null, so code walking the
  // events has to expect a null element.
  EXPECT_EQ(Doc->FElementEvents.back().Element, nullptr);
  EXPECT_EQ(deleted.size(), 4u);  // the text, b, the section and p
  EXPECT_TRUE(Doc->NeedRecalc);
}

TEST_F(Document, InnerTextOfStyledAndLaidOutElements) {
  // The two expected texts differ where a blank ends a line: before layout "c " keeps its blank,
  // after layout the text is read as shown and the blank is gone.
  struct {
    const char* what;
    const char* html;
    const char* styled;    // after styling
    const char* laidOut;   // after layout (the text as shown)
  } cases[] = {
      {"numbers count on past a nested list and other elements",
       "<ol start=3><li>a</li><li>b<ol><li>c</li></ol></li><p>x</p><li>d</li></ol>",
       "\r\n3. a\r\n4. b\r\n1. c\r\nx\r\n5. d", "\r\n3. a\r\n4. b\r\n1. c\r\nx\r\n5. d"},
      {"bullets, a blank item, other list styles",
       "<ul><li>a</li><li> </li></ul><ol class=r><li>b</li><li>c</li></ol><ol class=n><li>d</li></ol>",
       "\r\n* a\r\n* \r\ni. b\r\nii. c\r\nd", "\r\n* a\r\n* \r\ni. b\r\nii. c\r\nd"},
      {"a list item with nothing before it keeps all its text; so does an inline one",
       "<li>ab</li><div><li>cd</li></div><p>x <span class=i>ef</span></p>", "\r\n* ab\r\n* cd\r\nx \r\n* ef",
       "\r\n* ab\r\n* cd\r\nx\r\n* ef"},
      {"a hidden element is left out but ends a lead", "<div><span class=h>h</span><p>a </p>b</div>", "ab", "ab"},
      {"a hidden cell adds no tab", "<table><tr><td>1</td><td class=h>2</td></tr><tr><th>3</th><td>4</td></tr></table>",
       "\r\n1\r\n3\t4", "\r\n1\r\n3\t4"},
      {"line ends read as blanks outside pre; a line break element", "<p>a\nb<br>c </p><pre>d\ne</pre>",
       "a b\r\nc \r\nd\ne", "a b\r\nc\r\nd\ne"},
  };
  for (const auto& c : cases) {
    // The classes stand for the cases needed: r for roman numbers, n for no marker, h for hidden,
    // i for an inline element turned into a list item.
    Load(UTF8ToString(c.html), u".r{list-style-type:lower-roman} .n{list-style-type:none} .h{display:none} .i{display:list-item}");
    Restyle();
    EXPECT_EQ(ToUTF8(Doc->BodyElement->GetInnerText()), c.styled) << c.what;
    Doc->CalcSize(400, 400);
    EXPECT_EQ(ToUTF8(Doc->BodyElement->GetInnerText()), c.laidOut) << c.what;
  }
}

TEST_F(Document, DeepTreesAreRefusedBeyondTheLimitAndFreedFlat) {
  Load(u"<div id=root></div>");
  TElement* p = E("root");
  Integer depth = 0;
  try {
    // The loop has no bound of its own; it ends when Add refuses an element that would lie too
    // deep. depth then holds the number of elements added below root.
    for (;; ++depth) {
      auto* e = Doc->CreateElement(u"div");
      try {
        p->Add(e);
      } catch (...) {
        // A refused element has not been taken over by the parent, so it is freed here before the
        // exception goes on.
        delete e;
        throw;
      }
      p = e;
    }
  } catch (const EElementError& e) {
    EXPECT_EQ(e.Message(), u"Element tree too deep");
  }
  EXPECT_GT(depth, 1000);
  // Markup parsed into the deepest element meets the same limit, so SetInnerHTML cannot be used to
  // get past it.
  EXPECT_THROW(p->SetInnerHTML(u"<b>x</b>"), EElementError);
  // Both passes run over the deepest tree the limit allows and have to finish without exhausting
  // the stack; the indexes must still grow downwards.
  Doc->RecalcStyles();
  Doc->RecalcIndexes();
  EXPECT_GT(p->Index, E("root")->Index);
  Doc.reset();
  // Built by hand below a detached element, deeper than the limit: still freed.
  auto* top = new TElement;
  TElement* q = top;
  // AddChild on a detached tree does not apply the limit, so 100000 levels can be built. Deleting
  // top must then free them without one nested destructor call for each level, which could
  // overflow the stack.
  for (int i = 0; i < 100000; ++i) q = static_cast<TElement*>(q->AddChild(NodeClassOf<TElement>()));
  delete top;
}

}  // namespace
