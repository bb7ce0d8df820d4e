/*
 * Fills the drawing layer's converter registry, one converter object per extension, and adds the
 * qualifier that tells formats by content. Both functions share one counter: start-up raises it
 * and shut-down lowers it, so calls must come in pairs. Keys are upper case, which is how the
 * extension lookup in the format decision asks for them.
 */
#include "convert/convert_init.h"

#include "convert/epubdocument.h"
#include "convert/fb2document.h"
#include "convert/formatqualifier.h"
#include "convert/outlookmessage.h"
#include "convert/pictimage.h"
#include "convert/rtf/rtfdocument.h"
#include "convert/rtf/rtfprocessor.h"
#include "convert/textdocuments.h"
#include "draw/docconverter.h"

namespace {
Integer ConvertersStartCount = 0;

void Register(const char16_t* AKey, const char16_t* AMask, const char16_t* AName, IHtDocumentConverter* AConverter) {
  THtDocumentConverter::RegisterConverter(AKey, AMask, AName, IPtr<IHtDocumentConverter>(AConverter));
}
}  // namespace

void InitializeConverters() {
  if (ConvertersStartCount++ != 0) return;
  Register(u"EPUB", u"*.epub", u"EPub", new TEPUBConverterInt());
  Register(u"RTF", u"*.rtf", u"Rich Text Format", new TRTFConverterInt());
  Register(u"HTML", u"*.html", u"HTML", new THTMLConverterInt());
  Register(u"HTM", u"*.htm", u"HTML", new THTMLConverterInt());
  Register(u"TXT", u"*.txt", u"Text", new TTextConverterInt());
  Register(u"CSV", u"*.csv", u"Comma Separated", new TCSVConverterInt());
  Register(u"CFG", u"*.cfg", u"Config", new TTextConverterInt());
  Register(u"MD", u"*.md", u"Markdown", new TMarkDownConverterInt());
  Register(u"MSG", u"*.msg", u"Message", new TOutlookOfficeMessageConverterInt());
  Register(u"FB2", u"*.fb2", u"FB2", new TFB2ConverterInt());
  Register(u"PICT", u"*.pict", u"PICT", new TPictConverterInt());
  Register(u"PCT", u"*.pct", u"PICT", new TPictConverterInt());
  THtDocumentConverter::RegisterFormatQualifier(IPtr<IHtDocumentFormatQualifier>(new THtFormatQualifier()));
}

void FinalizeConverters() {
  // A shut-down without a start-up leaves the count at 0. After two start-ups the first shut-down
  // goes from 2 to 1 and returns, the second reaches 0 and frees the table.
  if (ConvertersStartCount == 0 || --ConvertersStartCount != 0) return;
  TRTFProcessor::FreeCommandTable();
}
