/*
 * Builds one fixed CSS text and hands the same string to each caller. It reads no report data and
 * takes no settings, so a change here reaches every report that asks for the default style.
 */
#include "reports/htreport.h"

// The style sheet a report writes into a style element through the context's
// "defaultstyle" attribute: table, page, group-tag and chart menu classes.
const String& DefaultReportStyle() {
  // The function-local static is built on the first call, which C++ makes thread-safe, and then
  // lives until program exit. The literals join with nothing between them, so each piece must
  // bring its own line break or space. A doubled backslash leaves a single one in the text:
  // "\\25BC" reaches the style sheet as \25BC, which CSS itself turns into the character.
  static const String style =
    u" body {background: white}\r\n"
    u" @page {margin: 5mm 5mm}\r\n"
    u" .page, .pagecount {display: inline}\r\n"
    u" .page:before {content: counter(page)} .pagecount:before {content: counter(pagecount)}\r\n"
    u" .float {text-align: right}\r\n"
    u" .integer {text-align: center}\r\n"
    u" .date {text-align: center}\r\n"
    u" table {border-collapse: collapse}\r\n"
    u" .sort-up:after {content: \" \\25BC\"; text-decoration: none}\r\n"
    u" .sort-down:after {content: \" \\25B2\"; text-decoration: none} }\r\n"
    u" th a {color: inherit; text-decoration: none}\r\n"
    u" th a:hover {text-decoration: underline}\r\n"
    u" .pageheader {position: running(heading); text-align: center} .pagefooter {position: running(footer); text-align: center}\r\n"
    u".group-tag {display: inline-block; background: #8a8; border: solid white 1px; border-radius: 3px; box-shadow: 3 3 3 #444; draggable: true; color: white; margin: 1 4; padding: 2 4}\r\n"
    u".group-tag a {color: inherit; text-decoration: none} pagebreak {display: block; page-break-after: always}\r\n"
    u".chartmenubutton {color: gray; position: absolute; margin-left: 5px; margin-top: 10px; display: none} .chartmenu {visibility: hidden; position: absolute; opacity: 0; transition: all 0.3s ease; top: 30px; width: 100px; border: solid silver 1px; background: white; box-shadow: 3px 3px 5px #aaa} .chartsubmenu {display: none; position: absolute; color: gray; left: 80px; width: 150px; border: solid silver 1px; background: white; box-shadow: 3px 3px 5px #aaa} .chartmenu-item {padding: 3px 3px}\r\n"
    u".chartmenu-item:hover .chartsubmenu {display: block; opacity: 0.95; top: 0px} .chartmenu-item:hover {background: highlight; color: white} .chart:hover .chartmenubutton {display: block} .chartmenubutton:hover .chartmenu {visibility: visible; opacity: 0.95; top: 20px} .sidebutton {display: none} svg:hover .sidebutton {display: inline} .valuemark {font-size: 9px; color: navy}";
  // Returned by reference without a copy, which is valid because the static outlives the callers.
  return style;
}
