// The print preview: HTML showing the recorded pages of a paged document as
// pictures, one, two, four or six to a sheet, or in one scrolling strip. Every
// picture's src is the page index, which the host resolves to that page.
#include "core/numutils.h"
#include "draw/canvas.h"
#include "draw/page.h"
#include "render/document.h"
#include "render/pixelround.h"
#include "rtl/sysutils.h"

namespace {

// %0 and %1 are the sheet's width and height, %2 and %3 its margins. The pagex class swaps the
// first two for a turned page.
constexpr StringView kPreviewHead =
    u"<style> .page {width: %0px; height: %1px; margin: %2px %3px; transition: width 0.3s ease, height 0.3s "
    u"ease;} .pagex {width: %1px; height: %0px; margin: %2px %3px; transition: width 0.3s ease, height 0.3s "
    u"ease;}.pageimage {width: 100%; display: block;  } td {vertical-align: top}  .title {text-align: center; "
    u"color: #fe9; font-size: 18px; font-family: Arial; padding-top: 5px;}  </style><div class=\"title\" "
    u"id=\"title\"></div>";

// Needs two values only, the width and height of a page picture.
constexpr StringView kPreviewColumnHead =
    u"<style>body {background: white !important; width: 100%; height: 100%; padding: 0px 0px !important;} "
    u"table {border-collapse: collapse}   .scroller {position: absolute; left: 50px; right: 50px; top: 0px; "
    u"overflow-x: hidden; margin: 0px 0px 0px 0px; }.scrollcontainer { background-color: #fff; transition: "
    u"left 0.2s ease; position: relative; }.scrollpage {position: relative; border-right: solid silver 1px; "
    u"margin: 10 10 10 10; text-align: center; vertical-align: middle;   }.pageimage {width: %0px; height: "
    u"%1px; display: block; transition: width 0.3s ease, height 0.3s ease; }.button {display: block; width: "
    u"36px; height: 32px; position: fixed; text-align: center; font-size: 24px; font-weight: bold; "
    u"vertical-align: middle; color: #aaa; text-decoration: none; opacity: 0.8; border: solid #aaa 1px; "
    u"border-radius: 50%; padding: 5px 0px 0px 0px; z-index: 100;}.button:hover {opacity:1; color: #aaf; "
    u"border-color: aaf;} .button:active {color: blue}</style>";

// The sheet pieces; a number goes between consecutive pieces.
constexpr StringView kO1 = u"<div id=\"page";
constexpr StringView kO2 = u"\" class=\"page\"><div class=\"pagenum\">";
// Closes the page number alone. The sheet's own div stays open until kEnd.
constexpr StringView kO3 = u"</div>";
// Two pages one above the other, with the dividing line under the first; kT2c and kT2d set them
// side by side instead.
constexpr StringView kT2a =
    u"<table width=\"100%\" height=\"100%\" cellspacing=\"0\"><tr height=\"50%\"><td width=\"100%\" "
    u"style=\"border-bottom: solid #ea5 1px\"><img class=\"pageimage\" src=\"";
constexpr StringView kT2b = u"\"></td></tr><tr height=\"50%\"><td width=\"100%\"><img class=\"pageimage\" src=\"";
constexpr StringView kT2c =
    u"<table width=\"100%\" height=\"100%\" cellspacing=\"0\"><tr height=\"100%\"><td width=\"50%\" "
    u"style=\"border-right: solid #ea5 1px\"><img class=\"pageimage\" src=\"";
constexpr StringView kT2d = u"\"></td><td width=\"50%\"><img class=\"pageimage\" src=\"";
// Closes the last picture, its cell, row and table, and then the div opened by kO1.
constexpr StringView kEnd = u"\"></td></tr></table></div>";
constexpr StringView kCE = u"\"></td>";
constexpr StringView kT4 = u"<table cellspacing=\"0\" style=\"height: 100%; \"><tr height=\"50%\">";
// The four cells draw lines only between pages: kA has one to the right and one below, kB only
// below, kC only to the right, kD none.
constexpr StringView kA =
    u"<td width=\"50%\" style=\"border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;\"><img "
    u"class=\"pageimage\" src=\"";
constexpr StringView kB = u"<td width=\"50%\" style=\"border-bottom: solid #ea5 1px;\"><img class=\"pageimage\" src=\"";
// Begins by ending the row but not the cell, so kCE has to come before it.
constexpr StringView kC =
    u"</tr><tr height=\"50%\"><td width=\"50%\" style=\"border-right: solid #ea5 1px;\"><img class=\"pageimage\" "
    u"src=\"";
constexpr StringView kD = u"<td width=\"50%\"><img class=\"pageimage\" src=\"";
constexpr StringView kT6 = u"<table cellspacing=\"0\" style=\"height: 100%\"><tr height=\"50%\">";
// The 3 by 2 sheet: kA3 serves the first two cells of the upper row and kB3 its last; kC3, kR3 and
// kD3 make up the lower row.
constexpr StringView kA3 =
    u"<td width=\"33.3%\" style=\"border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;\"><img "
    u"class=\"pageimage\" src=\"";
constexpr StringView kB3 =
    u"<td width=\"33.3%\" style=\"border-bottom: solid #ea5 1px;\"><img class=\"pageimage\" src=\"";
constexpr StringView kC3 =
    u"</tr><tr height=\"50%\"><td width=\"33.3%\" style=\"border-right: solid #ea5 1px;\"><img "
    u"class=\"pageimage\" src=\"";
constexpr StringView kR3 =
    u"<td width=\"33.3%\" style=\"border-right: solid #ea5 1px;\"><img class=\"pageimage\" src=\"";
constexpr StringView kD3 = u"<td width=\"33.3%\"><img class=\"pageimage\" src=\"";
constexpr StringView kT23 = u"<table cellspacing=\"0\" style=\"height: 100%\"><tr height=\"33.3%\">";
// Closes picture, cell and row by itself, so unlike kC23 it takes no kCE before it.
constexpr StringView kNR = u"\"></td></tr><tr height=\"33.3%\">";
constexpr StringView kC23 =
    u"</tr><tr height=\"33.3%\"><td width=\"50%\" style=\"border-right: solid #ea5 1px;\"><img "
    u"class=\"pageimage\" src=\"";

// A template with %N standing for Args[N] and %% for one percent sign.
String FillPreviewTemplate(StringView T, std::initializer_list<Integer> Args) {
  String r;
  r.reserve(T.size() + 32);
  for (size_t i = 0; i < T.size(); ++i) {
    // A percent sign not followed by a digit is copied as it is, which lets "width: 100%;" stand
    // in the style sheets.
    if (T[i] == u'%' && i + 1 < T.size() && T[i + 1] >= u'0' && T[i + 1] <= u'9') {
      // One digit is read and not checked against the list, so a template may only use numbers
      // below the count of Args: up to %3 with four values, up to %1 with two.
      r += IntToStr(Args.begin()[T[i + 1] - u'0']);
      ++i;
    } else {
      r += T[i];
    }
  }
  return r;
}

// Joins sheet pieces and decimal page numbers.
struct TPreviewSheet {
  // Refers to the caller's string, which has to outlive this object.
  String& R;
  TPreviewSheet& operator<<(StringView P) {
    R += P;
    return *this;
  }
  TPreviewSheet& operator<<(Integer N) {
    R += IntToStr(N);
    return *this;
  }
};

String PreviewPageCell(StringView Class, const String& W, const String& H, Integer I) {
  // The number shown and the id count from 1, the picture's src from 0: index 0 gives id "page1"
  // with src "0".
  const String n = IntToStr(I + 1);
  return String(u"<div class=\"") + String(Class) + u"\" style=\"width:" + W + u"px;height:" + H +
         u"px\"><img id=\"page" + n + u"\" class=\"pageimage\" src=\"" + IntToStr(I) +
         u"\"><div class=\"pagenum\">" + n + u"</div></div>";
}

}  // namespace

String THtDocument::PrintPreviewPageStrip(THtDocument* PrintDoc) {
  String r =
      u"<a id=\"left\" class=\"button\" style=\"top: 50%; left: 8px;  padding-left:-2px; \">&#9668;&nbsp;</a>"
      u"<a id=\"right\" class=\"button\" style=\"right: 8px; top: 50%; \">&nbsp;&#9658;</a><div "
      u"class=\"scroller\"><div id=\"container\" class=\"scrollcontainer\"><table><tr>";
  // A missing document or surface counts as no pages and gives a strip with an empty row.
  const Integer count = PrintDoc && PrintDoc->Surface ? PrintDoc->Surface->PageCount() : 0;
  for (Integer i = 0; i < count; ++i) {
    const String n = IntToStr(i + 1);
    r += u"<td><div class=\"scrollpage\"><img id=\"page" + n + u"\" class=\"pageimage\" src=\"" + IntToStr(i) +
         u"\"><div class=\"pagenum\">" + n + u"</div></div></td>";
  }
  return r + u"</tr></table></div></div>";
}

// Returns an empty string when there is no first page. Otherwise it is a style head followed by
// the sheets, or by the strip in column view, where the page counts matter only for the swap
// below.
String THtDocument::GeneratePrintPreviewTemplate(THtDocument* PrintDoc, Integer Zoom, Integer HPages,
                                                 Integer VPages, bool ColumnView) {
  THtCanvas* surface = PrintDoc ? PrintDoc->Surface.get() : nullptr;
  const Integer count = surface ? surface->PageCount() : 0;
  // The first page sets the sheet size for all; only the one-page layout measures each page.
  THtPage* first = count > 0 ? surface->GetPage(0) : nullptr;
  if (!first) return String();
  const double z = Zoom / 100.0;
  Integer w = first->WidthPx, h = first->HeightPx;
  // The sum picks the layout: 1 and 1 give 2, one page; 1 and 2 give 3, two pages; 2 and 2 give 4,
  // four pages; 2 and 3 give 5, six pages.
  const Integer n = HPages + VPages;
  // Two and six pages go on a landscape sheet.
  if (n == 3 || n == 5) std::swap(w, h);
  const Integer m = Zoom > 20 ? 15 : 12;
  // At a zoom of 50 an 800 by 1100 page gives 400 by 550. With two or six pages the sides are
  // already swapped, giving 550 by 400.
  const Integer zw = RoundI(z * w), zh = RoundI(z * h);
  if (ColumnView) return FillPreviewTemplate(kPreviewColumnHead, {zw, zh}) + PrintPreviewPageStrip(PrintDoc);
  String r = FillPreviewTemplate(kPreviewHead, {zw, zh, m, m});
  // Writes into r itself, so the single-page case may append to r directly.
  TPreviewSheet out{r};
  const auto opening = [&out](Integer Sheet) { out << kO1 << Sheet + 1 << kO2 << Sheet + 1 << kO3; };
  switch (n) {
    case 2:
      for (Integer i = 0; i < count; ++i) {
        THtPage* p = surface->GetPage(i);
        if (!p) continue;
        // A page turned against the document's page size shows turned.
        r += PreviewPageCell(p->WidthMM == PrintDoc->PageWidthMM ? u"page" : u"pagex",
                             FloatToStrDot(p->WidthPx * z, 2), FloatToStrDot(p->HeightPx * z, 2), i);
      }
      break;
    case 3:
      // Rounds the number of sheets up: 5 pages give (5 - 1) / 2 = 2, so g runs from 0 to 2. The
      // last sheet still has two cells, and its second picture asks for index 5, one past the last
      // page.
      for (Integer g = 0; g <= (count - 1) / 2; ++g) {
        const Integer k = 2 * g;
        opening(g);
        if (VPages == 2)
          out << kT2a << k << kT2b << k + 1 << kEnd;
        else
          out << kT2c << k << kT2d << k + 1 << kEnd;
      }
      break;
    case 4:
      for (Integer g = 0; g <= (count - 1) / 4; ++g) {
        // Index of the sheet's first page; with 9 pages the three sheets start at 0, 4 and 8.
        const Integer k = 4 * g;
        opening(g);
        // The order of the pieces is the reading order: two pages across the upper row, then two
        // across the lower.
        out << kT4 << kA << k << kCE << kB << k + 1 << kCE << kC << k + 2 << kCE << kD << k + 3 << kEnd;
      }
      break;
    case 5:
      for (Integer g = 0; g <= (count - 1) / 6; ++g) {
        const Integer k = 6 * g;
        opening(g);
        // Three across and two down here; otherwise two across and three down, where kA and kB
        // serve both upper rows.
        if (HPages == 3)
          out << kT6 << kA3 << k << kCE << kA3 << k + 1 << kCE << kB3 << k + 2 << kCE << kC3 << k + 3 << kCE << kR3
              << k + 4 << kCE << kD3 << k + 5 << kEnd;
        else
          out << kT23 << kA << k << kCE << kB << k + 1 << kNR << kA << k + 2 << kCE << kB << k + 3 << kCE << kC23
              << k + 4 << kCE << kD << k + 5 << kEnd;
      }
      break;
    // Other sums add no sheets, so the result is the style head alone.
    default:
      break;
  }
  return r;
}
