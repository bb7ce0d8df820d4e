#include "convert/rtf/rtfdocument.h"

#include "convert/activecontent.h"
#include "convert/rtf/rtfprocessor.h"
#include "core/htmlnode.h"

VM_IMPLEMENT_CLASS(TRTFDocument)

String TRTFProcessor::BuildCSS() const {
  TFastString css;
  css.Add(u"@page {margin: " + IntToStr(Margins[0]) + u"px " + IntToStr(Margins[1]) + u"px " + IntToStr(Margins[2]) +
          u"px " + IntToStr(Margins[3]) + u"px;}");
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
  css.Add(u"p.MsoNormal, li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;\t"
          u"margin-bottom: 1.0pt; margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap; "
          u"tab-interval:48px}");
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
  CSS = p.BuildCSS();
  for (TBytes& b : p.Pictures) Pictures.push_back(std::move(b));
}

void TRTFDocument::WriteHTML(TRTFProcessor& AProcessor) {
  TWordRTFHTMLForm form;
  form.DocumentRun = AProcessor.DocumentRun();
  // Encapsulated HTML (a mail body above all) is someone else's markup: it is
  // written through a tree that loses whatever could run.
  if (!AProcessor.HasHTMLMarkup) {
    WordModelToHTML(*AProcessor.Model, form, *FHTML);
    return;
  }
  THtmlNode root;
  root.Parse(WordModelToHTML(*AProcessor.Model, form), true);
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
