#include "app/mainform.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/glyphpages.h"
#include "backends/clipboard.h"
#include "convert/documentformat.h"
#include "core/markupescape.h"
#include "core/serialize.h"
#include "fonts/otffont.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"
#include "render/svg/svgelements.h"
#include "rtl/fileutils.h"
#include "rtti/rttitypes.h"

VM_IMPLEMENT_CLASS(TMainForm)

VM_RTTI(TMainForm, u"Main") {
  R.Method(u"OpenFontFile", &TMainForm::OpenFontFile, {u"FileName"});
  R.Method(u"LoadPDFFonts", &TMainForm::LoadPDFFonts, {u"AFileName"});
  R.Method(u"UpdateFontTable", &TMainForm::UpdateFontTable);
  R.Method(u"SaveTTF", &TMainForm::SaveTTF);
  R.Method(u"TextChange", &TMainForm::TextChange, {u"Value"});
}

namespace {

void SetLines(TStrings* L, std::initializer_list<const char16_t*> Lines) {
  L->BeginUpdate();
  L->Clear();
  for (const char16_t* S : Lines) L->Add(S);
  L->EndUpdate();
}

// The page areas' common settings: Tahoma at a 14-pixel cell, hints shown, the
// highlighted text black.
THtPanel* NewPage(TMainForm* Form, TWinControl* Parent, const char16_t* Name, TAlign Align, TRect Bounds,
                    Integer TabOrder) {
  auto* P = new THtPanel(Form);
  P->SetName(Name);
  P->SetParent(Parent);
  P->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
  P->SetAlign(Align);
  P->SetTabOrder(TabOrder);
  P->SetParentFont(false);
  P->Font().SetName(u"Tahoma");
  P->Font().SetHeight(14);
  P->SetShowHint(true);
  P->SetHighlightTextColor(0);
  return P;
}

TSplitter* NewSplitter(TMainForm* Form, TWinControl* Parent, const char16_t* Name, TAlign Align, TRect Bounds) {
  auto* S = new TSplitter(Form);
  S->SetName(Name);
  S->SetParent(Parent);
  S->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
  S->SetAlign(Align);
  return S;
}

// The toolbar's 33 px hold its buttons in Tahoma; a face with a taller line
// standing in for it makes them taller. The toolbar then grows until every box
// of its page (borders included) shows whole.
void FitToolbarToItsButtons(THtPanel* P) {
  THtDocument* D = P->Document();
  if (!D) return;
  Single Bottom = 0;
  for (THtNode* N = D; N; N = N->NextNode()) {
    if (!N->Is<TElement>()) continue;
    auto* E = static_cast<TElement*>(N);
    // The page's own boxes reach over the buttons' bottom margin.
    if (E->Tag() == u"html" || E->Tag() == u"body") continue;
    Bottom = std::max(Bottom, E->GetRealTop() + E->BorderRect().Bottom);
  }
  const auto Needed = Integer(std::ceil(Bottom * P->Zoom() - 0.01f));
  if (Needed > P->Height()) P->SetHeight(Needed);
}

}  // namespace

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {}

TMainForm::~TMainForm() {
  // OnDestroy runs while this part of the object is still whole (the base
  // form would run it after).
  TNotifyEvent H = std::move(OnDestroy);
  OnDestroy = nullptr;
  if (H) GuardedCall(this, [&] { H(this); });
  FormDestroy(this);
}

void TMainForm::BuildForm() {
  SetName(u"MainForm");
  SetCaption(u"Vellumary: Typequarry demo");
  SetPosition(poScreenCenter);
  SetClientSize(1146, 877);
  SetColor(clBtnFace);
  TControl::Font().SetName(u"Tahoma");
  OnDestroy = [this](TObject* S) { FormDestroy(S); };

  Toolbar = NewPage(this, this, u"Toolbar", alTop, {0, 0, 1146, 33}, 0);
  FontList = NewPage(this, this, u"FontList", alLeft, {0, 33, 225, 877}, 1);
  FontList->SetVerticalScrollBar(hsbAlways);
  FontList->OnElementClick = [this](TObject* S, TElement* E) { FontListElementClick(S, E); };
  Splitter1 = NewSplitter(this, this, u"Splitter1", alLeft, {225, 33, 227, 877});
  Panel1 = new TPanel(this);
  Panel1->SetName(u"Panel1");
  Panel1->SetParent(this);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetBounds(227, 33, 919, 844);
  Panel1->SetAlign(alClient);
  Panel1->SetTabOrder(2);
  GlyphTable = NewPage(this, Panel1, u"GlyphTable", alClient, {0, 0, 919, 362}, 0);
  GlyphTable->SetVerticalScrollBar(hsbAlways);
  GlyphTable->OnElementClick = [this](TObject* S, TElement* E) { GlyphTableElementClick(S, E); };
  // A large font's page is tens of megabytes: the document holds what it needs.
  GlyphTable->ClearHTMLAfterLoad = true;
  // It shows its first rows at once and answers input while the rest is laid out.
  GlyphTable->BuildInSlices = true;
  Splitter2 = NewSplitter(this, Panel1, u"Splitter2", alBottom, {0, 362, 919, 366});
  Splitter2->SetCursor(crVSplit);
  GlyphView = NewPage(this, Panel1, u"GlyphView", alBottom, {0, 366, 919, 844}, 1);
  GlyphView->SetVerticalScrollBar(hsbAlways);
  GlyphView->TouchScroll = false;
  GlyphView->OnElementDragEnd = [this](TObject* S, TElement* E, const TPoint& P) { GlyphViewElementDragEnd(S, E, P); };
  GlyphView->OnElementClick = [this](TObject* S, TElement* E) { GlyphViewElementClick(S, E); };
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName(u"OpenDialog1");
  OpenDialog1->SetFilter(u"TrueType|*.ttf;*.otf|PDF|*.pdf|WOFF|*.woff");
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName(u"SaveDialog1");
  SaveDialog1->SetFilter(u"TrueType|*.ttf|WOFF|*.woff");

  SetLines(Toolbar->HTML(),
           {u"<script type=\"vantrel\">", u"</script>", u"",
            u"<div class=\"button\" onclick=\"form.OpenFontFile('c:\\windows\\fonts\\arial.ttf')\">Open file</div>",
            u"<div class=\"button\" onclick=\"form.SaveTTF()\">Save as TTF</div>", u"",
            u"<span style=\"margin-left: 50px\">Sample text: <input type=\"text\" size=\"50\" "
            u"onchange=\"form.textChange(this.Value)\"/></span>"});
  SetLines(Toolbar->Styles(),
           {u"body {padding: 0px 8px}", u".button {", u"  border: solid silver 1px;", u"  border-radius: 5px;",
            u"  background: white;", u"  margin: 5px 0px;", u"  padding: 4px 10px;", u"  display: inline-block;",
            u"  transition: all 0.3s ease;", u" }", u"", u"  .button:hover{ background: #eee}",
            u"  .button:active{ background: #ddd}"});
  SetLines(FontList->Styles(),
           {u"body {padding: 3px 3px; font-size: 12px}", u".font {", u"  border: solid silver 1px;",
            u"  border-radius: 5px;", u"  background: white;", u"  margin: 2px 0px;", u"  padding: 4px 10px;",
            u"  atransition: all 0.3s ease;", u" }", u"", u"  .font:hover{ background: #eee}",
            u"  .font:active{ background: #ddd}", u"", u"  .selected {background-color: #eef}"});
  SetLines(GlyphTable->Styles(),
           {u"body {background: white}", u".glyph {display: inline-block;", u"  width: 80px; height:80px;",
            u"  padding: 0px 0px;", u"  margin: 0px 0px;", u"  border: solid #eee 1px;", u"  text-align: center;",
            u"  position: relative;", u"  }",
            u"  .glyphname {color: gray; font-size: 13px; align: center; background: #eee}", u"",
            u"  .glyph svg {margin: 10px 10px}", u"", u"  .glyph:hover {background-color: #ddf}",
            u"    .glyph:hover .glyphname {background-color: #88a; color: white}", u"",
            u"   .sym {position: absolute; right: 2px; bottom: 2px; font-size: 13px; color: navy;}"});
  SetLines(GlyphView->Styles(),
           {u"body {padding: 50px; background: #f5f5f5}", u"svg {width: 90%; height: 90%; }", u"", u".button {",
            u"  border: solid silver 1px;", u"  border-radius: 5px;", u"  background: white;", u"  margin: 5px 5px;",
            u"  padding: 4px 10px;", u"  display: inline-block;", u"  transition: all 0.3s ease;", u"  }", u"",
            u"  .button:hover{ background: #eee}", u"  .button:active{ background: #ddd}", u"",
            u"  .copysvg {position: absolute; left: 20px; top: 20px;}",
            u".point {draggable: true; fill: #05FFFFFF}", u".point:hover {fill: yellow!important}",
            u".kerning {position: absolute; right: 30px; top: 10px; background: white; border: solid #eee 1px; "
            u"border-radius: 10px}",
            u".kernpair {margin: 10px 10px}"});
}

void TMainForm::Loaded() {
  TForm::Loaded();
  FitToolbarToItsButtons(Toolbar);
}

void TMainForm::ReleaseFont() {
  if (FreeFont) delete Font;
  Font = nullptr;
  FreeFont = false;
}

void TMainForm::OpenFontFile(const String&) {
  if (OpenDialog1->Execute()) LoadFontFile(OpenDialog1->FileName());
}

void TMainForm::LoadFontFile(const String& FileName) {
  FontList->HTML()->Clear();
  ClearFontTable();
  GlyphView->HTML()->Clear();
  ReleaseFont();
#ifdef __GLIBC__
  // A large font's table and outlines leave a heap of freed room that the next
  // font's text would be written beside: it goes back to the system first
  // (some 15 ms after DroidSansFallbackFull, under 1 ms after a small font).
  malloc_trim(0);
#endif
  Font = new TOTFFont();
  // A CFF font's outlines are converted as glyphs are shown or edited (and all
  // of them when it is saved), not the tens of thousands of a large one on load.
  Font->DeferOutlines = true;
  FreeFont = true;
  SelectedGlyph = 0;
  // A large font takes seconds to read and lay out: the emptied panels are on
  // screen first, not the closed chooser's pixels.
  Repaint();
  try {
    // The content decides, as for every document the engine opens: a PDF or a
    // WOFF font under another name opens as what it is.
    String Kind;
    bool Woff = false;
    {
      TFileStream F(FileName, fmOpenRead | fmShareDenyNone);
      Kind = SniffDocumentFormat(&F);
      char Head[4] = {};
      Woff = F.Read(Head, 4) == 4 && std::equal(Head, Head + 4, "wOFF");
    }
    if (Woff) {
      Font->LoadFromWOFFFile(FileName);
      UpdateFontTable();
    } else if (Kind == u"PDF") {
      LoadPDFFonts(FileName);
    } else {
      Font->LoadFromFile(FileName);
      UpdateFontTable();
    }
  } catch (...) {
    // A half-read font shows nothing: the window goes on with an empty one.
    delete Font;
    Font = new TOTFFont();
    ClearFontTable();
    Application()->HandleException(this);
  }
}

String PDFFontListHTML(const TPDFDocument& Doc) {
  String List;
  Integer Pos = 0;
  while (TObject* O = Doc.FontDictionary.NextObject(Pos)) {
    auto* F = dynamic_cast<TPDFFont*>(O);
    if (!F || !F->EmbeddedFont) continue;
    List += u"<div class=\"font\" id=\"";
    List += EncodeHTMLAttr(IntToStr(F->ObjectNumber));
    List += u"\">";
    List += EncodeHTMLText(F->EmbeddedFont->FontName);
    List += u"</div>";
  }
  return List;
}

void TMainForm::LoadPDFFonts(const String& AFileName) {
  // Called on its own (scripts reach it), the shown font may be the document's.
  if (Font && !FreeFont) {
    ReleaseFont();
    ClearFontTable();
    GlyphView->HTML()->Clear();
  }
  delete PDF;
  PDF = nullptr;
  FontList->HTML()->Clear();
  PDF = new TPDFDocument();
  PDF->SetImagesEnabled(false);
  PDF->LoadFromFile(AFileName);
  // Rendering the pages loads the fonts they use, and with them their programs.
  PDF->GetStyledHTML();
  FontList->HTML()->SetText(PDFFontListHTML(*PDF));
}

void TMainForm::FontListElementClick(TObject*, TElement* Sender) {
  const String& Id = Sender->GetAttribute(u"id");
  if (Id.empty()) return;
  if (Sender->Document())
    if (IPtr<THtNodeList> Sel = Sender->Document()->JQuery(u".selected")) Sel->RemoveClass(u"selected");
  Sender->AddClass(u"selected");
  Integer Key = 0;
  TObject* Entry = nullptr;
  if (!PDF || !TryStrToInt(Id, Key) || !PDF->FontDictionary.TryGetValue(Key, Entry)) return;
  auto* F = dynamic_cast<TPDFFont*>(Entry);
  if (!F || !F->EmbeddedFont) return;
  ReleaseFont();
  Font = F->EmbeddedFont;
  FreeFont = false;
  SelectedGlyph = 0;
  UpdateFontTable();
}

// The table's list is empty once parsed, so emptying it again would change
// nothing: an empty text is set, which builds an empty document.
void TMainForm::ClearFontTable() { GlyphTable->HTML()->SetText(String()); }

void TMainForm::UpdateFontTable() {
  // A large font's table shows its first cells while the rest is written (and,
  // the table built in slices, laid out while the window answers).
  auto W = std::make_shared<TGlyphTableWriter>(Font);
  GlyphTable->SetTextInPieces([W](String& Piece, size_t& Expected) {
    if (!W->Next(Piece)) return false;
    Expected = W->ExpectedSize();
    return true;
  });
}

String TMainForm::KerningHTML() { return ::KerningHTML(Font, SelectedGlyph); }

void TMainForm::GlyphTableElementClick(TObject*, TElement* Sender) {
  const String& Id = Sender->GetAttribute(u"id");
  Integer Glyph = 0;
  if (Id.empty() || !TryStrToInt(Id, Glyph) || !FontGlyph(Font, Glyph)) return;
  SelectedGlyph = Glyph;
  GlyphView->HTML()->SetText(GlyphEditorHTML(Font, SelectedGlyph, SelectedGlyph) + KerningHTML());
}

void TMainForm::GlyphViewElementClick(TObject*, TElement* Sender) {
  if (Sender->GetAttribute(u"id") != u"copysvg") return;
  const String SVG = GlyphSVG(Font, SelectedGlyph);
  if (!SVG.empty()) THtClipboard::SetHTML(SVG, SVG, String());
}

void TMainForm::GlyphViewElementDragEnd(TObject*, TElement* Element, TPoint) {
  auto* SVG = dynamic_cast<TSVGElement*>(Element->UpTo(u"svg"));
  Integer Point = 0;
  if (!SVG || !Element->Document() || !TryStrToInt(Element->GetAttribute(u"index"), Point)) return;
  if (!MoveDraggedPoint(Font, SelectedGlyph, Point, Single(Element->Document()->DragX),
                        Single(Element->Document()->DragY), SVG->VXRatio))
    return;
  // The kerning box is left out until the glyph is chosen again.
  GlyphView->HTML()->SetText(GlyphEditorHTML(Font, SelectedGlyph, EditedGlyph(Font, SelectedGlyph)));
}

void TMainForm::TextChange(const String& Value) {
  // The empty font of a PDF file with no font chosen yet has nothing to shape.
  if (!FontHasGlyphs(Font)) return;
  GlyphView->HTML()->SetText(SampleTextHTML(Font, Value));
}

void TMainForm::SaveTTF() {
  if (!FontHasGlyphs(Font)) return;
  if (!SaveDialog1->Execute()) return;
  const String FileName = SaveDialog1->FileName();
  try {
    if (SameText(ExtractFileExt(FileName), u".woff"))
      Font->SaveToWOFFFile(FileName);
    else
      Font->SaveToFile(FileName);
  } catch (...) {
    Application()->HandleException(this);
  }
}

void TMainForm::FormDestroy(TObject*) {
  // The table may still be writing its text from the font; the font may be one
  // of the document's: let go of it first.
  if (GlyphTable) ClearFontTable();
  ReleaseFont();
  delete PDF;
  PDF = nullptr;
}
