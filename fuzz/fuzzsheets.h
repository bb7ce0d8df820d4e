// Start-up of the spreadsheet fuzz targets, once per process.
#pragma once

#include "convert/officedocument.h"
#include "core/htmlparser.h"
#include "core/xmlnode.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "sheets/sheets_init.h"

inline void StartSheetsFuzz() {
  static const bool ready = [] {
    InitializeCSS();
    InitializeFonts();
    InitializeSheetReaders();
    return true;
  }();
  (void)ready;
}

// Loads the package and writes the document's styled HTML and text; the
// failures a workbook may raise end the run quietly.
inline void RunSheetsFuzzDocument(THtOfficeDocument& Doc, const TBytes& Package) {
  try {
    Doc.LoadFromBytes(Package);
    (void)Doc.GetStyledHTML();
    (void)Doc.GetText(THtTextCallback());
  } catch (const EHtOfficeException&) {
  } catch (const EHtXML&) {
  } catch (const EHtmlParserException&) {
  } catch (const EConvertError&) {
  }
}
