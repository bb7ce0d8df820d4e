/*
 * Keeps the engine's own style rules as text and parses them into two shared sheets, one of
 * default element styles and one of extra rules for quirks mode. BuildBuiltinStyleSheets fills the
 * two slots, the accessors hand them out and FreeBuiltinStyleSheets empties them; before the build
 * and after the free both accessors give a null pointer. A separate registry holds extension
 * sheets, parsed on registration and assigned later into a sheet when the class list passed with
 * it holds one of their names.
 */
#include "css/builtinsheets.h"

VM_IMPLEMENT_CLASS(TCSSExtension)
VM_IMPLEMENT_CLASS(TStringRec2)

// One rule per line, as the engine has always written them (the hr rule's
// "apadding-bottom" included: it compiles against the "unknown" entry).
const char16_t* const DefaultStyleSheetText =
    u":link {color: blue; text-decoration: underline; cursor: pointer}\n"
    u"html, address, blockquote,  body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, datapacket, article, aside, details, figcaption, footer, header, main, nav, section, summary {display: block}\n"
    u"li {display: list-item; min-height: 1em}\n"
    u"body {line-height: normal; contenteditable: true}\n"
    u"head, style, datalist, meta, link {display: none}\n"
    u"table {display: table; text-indent: 0; border-spacing: 2px; box-sizing: border-box;}\n"
    u"tr {display: table-row; padding: 0px!important}\n"
    u"thead {display: table-row-group}\n"
    u"tbody {display: table-row-group}\n"
    u"tfoot {display: table-row-group}\n"
    u"col {display: table-column}\n"
    u"colgroup {display: table-column-group}\n"
    u"td, th {display: table-cell; background-color: inherit}\n"
    u"caption {display: block; text-align: center}\n"
    u"th {font-weight: bold;}\n"
    u"_body {margin: 8px}\n"
    u"h1 {font-size: 2em; margin-top: .67em; margin-bottom: .67em}\n"
    u"h2 {font-size: 1.5em; margin: .83em 0}\n"
    u"h3 {font-size: 1.17em; margin: 1em 0}\n"
    u"h4, p, blockquote, ul,  fieldset, form,  ol, dl, dir,  menu {margin-top: 1em; margin-bottom: 1em;}\n"
    u"blockquote {padding-left: 40px; margin-right: 40px;}\n"
    u"blockquote[type=cite] {padding-left: 16px; padding-right: 16px; border-left:  solid blue thin; margin-left: 0; margin-right: 0;}\n"
    u"h5 {font-size: .83em; margin: 1.67em 0}\n"
    u"h6 {font-size: .67em; margin: 2.33em 0}\n"
    u"h1, h2, h3, h4,  h5, h6, b, strong {font-weight: bold}\n"
    u"i, cite, em, var, address {font-style: italic}\n"
    u"pre, tt, code, kbd, samp {font-family: monospace}\n"
    u"pre {white-space: pre}\n"
    u"textarea, input, select {display: inline; margin: 0 2 0 2; box-sizing: border-box}\n"
    u"input[type=submit] {padding: 3px 3px;}\n"
    // Important, as browsers have it: a page's "form input {display: inline}" must
    // not show hidden fields (and their values) as edit boxes.
    u"input[type=hidden] {display: none !important}\n"
    u"input[type=radio] {appearance: radio}\n"
    u"big {font-size: 1.17em}\n"
    u"small, sub, sup {font-size: .83em}\n"
    u"sub {vertical-align: sub}\n"
    u"sup {vertical-align: super}\n"
    u"thead, tbody,  tfoot,table {vertical-align: middle}\n"
    u"td, th, tr {vertical-align: inherit}\n"
    u"s, strike, del {text-decoration: line-through}\n"
    u"hr {border-top: 1px solid gray; border-bottom: 0.5px solid silver; apadding-bottom: -1px; margin-top: 8px; margin-bottom: 8px;}\n"
    u"ol, ul, dir, menu, dd {padding-left: 40px}\n"
    u"ol {list-style-type: decimal}\n"
    u"ol ul, ul ol, ul ul, ol ol {margin-top: 0; margin-bottom: 0}\n"
    u"ul {list-style-type: disc}\n"
    u"ul ul {list-style-type: circle}\n"
    u"ul ul ul {list-style-type: square}\n"
    u"ol[type=a] {list-style-type: lower-alpha}\n"
    u"ol[type=A] {list-style-type: upper-alpha}\n"
    u"ol[type=i] {list-style-type: lower-roman}\n"
    u"ol[type=I] {list-style-type: upper-roman}\n"
    u"u, ins {text-decoration: underline}\n"
    u"option {display: none}\n"
    u"center {text-align: center}\n"
    u"img, image, iframe, svg {display: inline-block}\n"
    u"fieldset {margin: 10px 2px 5px 2px; padding: 0.55em 0.625em 0.75em; border: solid #aaa 1px; position: relative;}\n"
    u"legend {display: inline-block; position: absolute}\n"
    u"control, video {display: inline-block}\n"
    u"xbody {display: block;}\n"
    u"foreignobject {display: block; white-space: normal; position: absolute;}\n"
    u"desc, title {display: none}\n"
    u"table[align=left] {float: left}\n"
    u"table[align=right] {float: right}\n"
    u"img[align=left] {float: left}\n"
    u"img[align=right] {float: right}\n"
    u"nobr {white-space: nowrap}\n"
    u"mark {background: yellow; color: black}\n"
    u"button {display: inline-block; background: linear-gradient(to bottom, btnhighlight, btnface); color: btntext; border-radius: 2px; padding: 3px 6px 3px 6px; margin: 0px 5px; border: solid btnshadow 1px;}\n"
    u"button:hover {opacity: 0.7; background: linear-gradient(to bottom, btnhighlight, btnhighlight 10%, highlight 60%, btnhighlight 100%);}\n"
    u"button:active {background: highlight}\n"
    u"button[disabled] {background: #eee; color: gray;pointer-events: none}\n"
    u"metadata {display: none}\n"
    u"xtemplate {word-break: break-all;}\n"
    u"table[border] {border-color: #808080;}\n"
    u"table[border=0] {border: none}\n"
    u"svg {fill-opacity: 1; stroke-opacity: 1}\n"
    u"g, rect, line, path, polygon, polyline, ellipse, circle, text, tspan, image {transform-origin: 0, 0}\n"
    u".footnote {font-size: 9pt; margin-left: 0.5em;}\n"
    u".footnote:before {counter-increment: footnote; content: counters(footnote, ' '); display: none}\n"
    u".footnote:after {display: inline-block; content: counters(footnote, ' '); vertical-align: super; cursor: pointer; padding: 2px; border-radius: 2px}\n"
    u".footnote:after:hover {background-color: lightblue}\n"
    u"abbr[title], acronym[title] {text-decoration: underline; text-decoration-style: dotted;}\n"
    u"summary:before {content:\\25B8;}\n"
    u"details:checked summary:before {content: \\25BE;}\n"
    // Browsers' margins: lists in lists (definition lists too) and the h4 heading.
    u"dl dl, ol dl, ul dl, dl ol, dl ul {margin-top: 0; margin-bottom: 0}\n"
    u"h4 {margin-top: 1.33em; margin-bottom: 1.33em}\n"
    ;

// The table rule declares text-align, line-height, font-size and font-weight on the table itself,
// so that a table does not inherit them from around it: inside a body set to 20px, table text
// starts again at 16px. The td and th rules take the outer margins off a cell's first and last p.
const char16_t* const QuirksStyleSheetText =
    u"td > p:first-child, th > p:first-child {margin-top: 0px}\n"
    u"td > p:last-child, th > p:last-child {margin-bottom: 0px}\n"
    u"table {padding:0 !important; text-align: start; line-height: normal; font-size: 16px; font-weight: normal;}\n"
    u"body > p:first-child {margin-top: 0px}\n"
    ;

const TPageSize PageSizes[13] = {
    {u"A5", 148, 210},     {u"A4", 210, 297},     {u"A3", 297, 420},     {u"A2", 420, 594},    {u"B5", 176, 250},
    {u"B4", 250, 353},     {u"letter", 216, 279}, {u"legal", 216, 356},  {u"ledger", 279, 432}, {u"9x11", 229, 279},
    {u"10x11", 254, 279}, {u"folio", 216, 330},  {u"executive", 184, 267}};

namespace {

std::shared_ptr<TCSSStyleSheet>& DefaultSheetRef() {
  static std::shared_ptr<TCSSStyleSheet> s;
  return s;
}
std::shared_ptr<TCSSStyleSheet>& QuirksSheetRef() {
  static std::shared_ptr<TCSSStyleSheet> s;
  return s;
}
// Null until the first registration and again after FreeExtensions. Being a raw pointer, it has no
// destructor to run at program exit: the entries live until FreeExtensions deletes them.
std::vector<std::unique_ptr<TCSSExtension>>*& Extensions() {
  static std::vector<std::unique_ptr<TCSSExtension>>* e = nullptr;
  return e;
}

}  // namespace

// The reference is to the slot itself, so it turns null when the sheets are freed; a caller who
// needs a sheet for longer must copy the shared_ptr.
const std::shared_ptr<TCSSStyleSheet>& DefaultStyleSheet() { return DefaultSheetRef(); }
const std::shared_ptr<TCSSStyleSheet>& QuirksStyleSheet() { return QuirksSheetRef(); }

void BuildBuiltinStyleSheets() {
  // The default sheet stands for both here: once it exists, a repeated call does nothing. After
  // FreeBuiltinStyleSheets the slot is null and the next call parses both texts anew.
  if (DefaultSheetRef()) return;
  // Called for its effect, not its result: it constructs the shared media set before the parser
  // hands it to the first section outside an @media block.
  DefaultMediaSet();
  auto d = std::make_shared<TCSSStyleSheet>();
  d->SelectorCounter = 0;
  d->Parse(DefaultStyleSheetText, 0);
  // Stored after Parse has returned, so an exception leaving Parse keeps the slot null and the
  // guard above lets a later call try again.
  DefaultSheetRef() = d;
  auto q = std::make_shared<TCSSStyleSheet>();
  q->SelectorCounter = 100;
  q->Parse(QuirksStyleSheetText, 0);
  QuirksSheetRef() = q;
}

void FreeBuiltinStyleSheets() {
  DefaultSheetRef().reset();
  QuirksSheetRef().reset();
}

// Parses the text at once, so AddExtensions has finished sheets to assign. The entry joins the
// registry last: if parsing throws, the unique_ptr frees it and the registry keeps its former
// entries.
void TCSSExtension::RegisterExtension(const std::vector<String>& AKeyClasses, const String& ACSS) {
  if (!Extensions()) Extensions() = new std::vector<std::unique_ptr<TCSSExtension>>;
  auto e = std::make_unique<TCSSExtension>();
  e->KeyClasses = AKeyClasses;
  e->CSS = std::make_shared<TCSSStyleSheet>();
  e->CSS->Parse(ACSS, -1);
  Extensions()->push_back(std::move(e));
}

void TCSSExtension::AddExtensions(const THtStringList& AClassList, TCSSStyleSheet& AStyleSheet) {
  if (!Extensions()) return;
  for (const auto& e : *Extensions())
    for (const String& k : e->KeyClasses)
      if (AClassList.Contains(k)) {
        AStyleSheet.Assign(e->CSS);
        // One matching name is enough. With KeyClasses {a, b} and both in AClassList, the match on
        // a assigns the sheet and b is not tried.
        break;
      }
}

void TCSSExtension::FreeExtensions() {
  delete Extensions();
  // The pointer must go back to null because AddExtensions and RegisterExtension test it before
  // use. It also turns a repeated call into a delete of null, which does nothing.
  Extensions() = nullptr;
}
