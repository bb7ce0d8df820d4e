#include "convert/rtf/rtfdocument.h"

#include "convert/activecontent.h"
#include "convert/rtf/rtfprocessor.h"
#include "core/htmlnode.h"
#include "css/stylesets.h"

VM_IMPLEMENT_CLASS(TRTFDocument)

TRTFDocument::TRTFDocument() : FIndexer(std::make_unique<TStyleIndexer>()) {}

TRTFDocument::~TRTFDocument() = default;

String TRTFProcessor::BuildCSS() const {
  TFastString css;
  css.Add(u"@page {margin: " + IntToStr(Margins[0]) + u"px " + IntToStr(Margins[1]) + u"px " + IntToStr(Margins[2]) +
          u"px " + IntToStr(Margins[3]) + u"px;}");
  css.Add(u".pageheader {position:running(heading);left: 0%; width: 100%;}"
          u".pagefooter {position:running(footer);left: 0%; width: 100%;}");
  css.Add(u".pageheader, .pagefooter {padding-left:" + IntToStr(Margins[3]) + u"px;padding-right:" +
          IntToStr(Margins[1]) + u"px;box-sizing:border-box}");
  if (DefaultFont < Fonts.Count)
    if (const TRTFFont* font = Fonts.Find(DefaultFont)) {
      css.Add(u".docbody {font-family: '" + RTFFontNameToCSS(font->Name) + u"'");
      if (!Background.empty()) css.Add(u";background: " + Background);
      css.Add(u"}");
    }
  css.Add(u".pagenum:before {content:counter(page)} .pagecount:before {content:counter(pagecount)}");
  css.Add(u".textbox {padding: 5px 9px 5px 9px;box-sizing:border-box;}");
  // What the HTML form's markup takes from the sheet: paragraphs keep their spaces
  // and tabs, lists add no indent of their own (the items' margins hold it), cells
  // start at the top.
  css.Add(u".docpara, li {white-space:pre-wrap;tab-interval:48px}ol,ul{padding:0px;margin:0px}"
          u"td,th{vertical-align:top}");
  return css.AsString();
}

void TRTFDocument::Parse() {
  for (Integer& m : Margins) m = 48;
  TBytes bytes;
  if (FSource) {
    const Int64 size = FSource->Size() - FSource->Position();
    if (size > 0) {
      bytes.resize(size_t(size));
      FSource->ReadBuffer(bytes, size);
    }
  }
  TRTFProcessor p(bytes, this);
  p.PictureBase = Integer(Pictures.size());
  p.Process();
  p.FinishModel();
  if (p.ModelHTML)
    WriteHTML(p);
  else
    WordModelToText(*p.Model, *FHTML);
  for (Integer i = 0; i < 4; ++i) Margins[i] = p.Margins[i];
  CSS = p.BuildCSS() + FMarkerRules.CSS() + FIndexer->AsString();
  for (TBytes& b : p.Pictures) Pictures.push_back(std::move(b));
}

void TRTFDocument::WriteHTML(TRTFProcessor& AProcessor, TFastString& AOut) {
  const TWordDocModel& model = *AProcessor.Model;
  TWordListLevels levels(model);
  TWordHTMLForm form;
  form.Indexer = FIndexer.get();
  form.Markers = &FMarkerRules;
  form.Levels = [&levels](Integer AList) { return levels.Of(AList); };
  form.ResumeLists = true;
  TWordHTMLWalk walk(model, form);
  // A text box's run stands after its div: its story, then the box ends. A story
  // holds only boxes made before it, so the depth stays small.
  Integer depth = 0;
  form.Drawing = [&](const TWordRun& ARun, TFastString& AOut) {
    if (size_t(ARun.Index) < model.TextBoxes.size() && depth < 16) {
      ++depth;
      walk.Story(model.TextBoxes[size_t(ARun.Index)], AOut);
      --depth;
    }
    AOut.Add(u"</div>");
  };
  walk.Document(AOut);
}

void TRTFDocument::WriteHTML(TRTFProcessor& AProcessor) {
  // Encapsulated HTML (a mail body above all) is someone else's markup: it is
  // written through a tree that loses whatever could run.
  if (!AProcessor.HasHTMLMarkup) {
    WriteHTML(AProcessor, *FHTML);
    return;
  }
  TFastString html;
  WriteHTML(AProcessor, html);
  THtmlNode root;
  root.Parse(html.AsString(), true);
  DisarmHTML(&root);
  FHTML->Add(root.InnerHTML());
}

String TRTFDocument::GetText(const THtTextCallback& OnText) {
  if (TextOnly) return GetHTML();
  return THtOfficeDocument::GetText(THtTextCallback());
}

TBytes TRTFDocument::GetResource(const String& AId) {
  if (AId.empty() || AId.size() > 9) return TBytes();
  Integer n = 0;
  for (Char c : AId) {
    if (c < u'0' || c > u'9') return TBytes();
    n = n * 10 + (c - u'0');
  }
  return n < Integer(Pictures.size()) ? Pictures[size_t(n)] : TBytes();
}
