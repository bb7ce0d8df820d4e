// The body of a binary Word document: footnotes, sections with their running headers
// and footers, the body written through the document model, the cells of table rows
// and the document's style sheet.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "convert/officeutils.h"
#include "core/faststring.h"
#include "core/htmlnode.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "core/textutils.h"
#include "convert/wordmodel/worddocmodel.h"
#include "word/binary/worddoc.h"
#include "word/binary/wordsprms.h"

// Turns tables of the file's table stream into notes, comments, bookmarks, sections and running
// headers, then writes the body and the CSS that goes with it. The Read methods fetch bytes
// through TableData, take counts from the table sizes and fill public lists, so a damaged table
// gives fewer entries. ReadSections has to run before ReadHeadersFooters, which walks Sections and
// uses the margins, and both before RenderBody, which adds the finished headers to FHTML.
// RenderBody also builds FDocCSS, so GetCSS is complete only after it. RowCells, RunPieceAt and
// FindFootnote are lookups that keep no state of their own in the document.
VM_IMPLEMENT_CLASS(TWordPageHeaderFooter)

namespace {

constexpr size_t WbFibFlags = 10;
// From here on the offsets name fc/lcb pairs and go to TableData; the flags word above is read
// directly with FibWord.
constexpr size_t WbFibFndRef = 170;
constexpr size_t WbFibFndTxt = 178;
constexpr size_t WbFibPlcfSed = 202;
constexpr size_t WbFibPlcfHdd = 242;
constexpr size_t WbFibPlcfandRef = 186, WbFibPlcfandTxt = 194, WbFibGrpXstAtnOwners = 442, WbFibSttbfAtnBkmk = 450,
                 WbFibPlcfAtnBkf = 490, WbFibPlcfAtnBkl = 498;
constexpr size_t WbFibSttbfBkmk = 322, WbFibPlcfBkf = 330;
// A comment's record: the initials (a length and up to nine characters), the
// author's index, two unused words, the tag of its range's bookmark.
constexpr size_t WbAtrdSize = 30, WbAtrdAuthor = 20, WbAtrdTag = 26;

// Count UTF-16 characters at Pos, those past the end left out.
String WbChars(const TBytes& D, size_t Pos, size_t Count) {
  String s;
  // The test on Pos comes first because the subtraction is unsigned and would wrap for a position
  // past the end. An odd last byte is dropped by the division.
  if (Pos < D.size()) WordDecodeUTF16LE(s, D.data() + Pos, std::min(Count, (D.size() - Pos) / 2));
  return s;
}

}  // namespace

// ---- Structures read for the body ---------------------------------------------------

void TWordDocument::ReadFootnotes() {
  const TBytes txt = TableData(WbFibFndTxt);
  if (txt.empty()) return;
  const TBytes ref = TableData(WbFibFndRef);
  if (ref.size() < 4) return;
  // The reference table holds n + 1 positions of four bytes and n records of two, hence (size - 4)
  // / 6. The text table is read as bare positions, and note i needs entry i + 1 as its end, so the
  // loop stops one short of texts.
  const size_t n = (ref.size() - 4) / 6, texts = txt.size() / 4;
  const Int64 ccpText = FibLong(kFibCcpText);
  for (size_t i = 0; i < n && i + 1 < texts; ++i) {
    TWordFootnote f;
    f.RefPos = WordLE32(ref, 4 * i);
    // The note's own text, without the reference mark and field codes it holds.
    f.First = WordClampInt(ccpText + WordLE32(txt, 4 * i) + 1);
    // Stored positions are 0-based within the note story, which follows the main text; the range
    // is 1-based and inclusive. With ccpText 100 and entries 0 and 5 the note is characters 101 to
    // 105.
    f.Last = WordClampInt(ccpText + WordLE32(txt, 4 * (i + 1)));
    f.Text = StoryText(f.First, f.Last);
    Footnotes.push_back(std::move(f));
  }
}

// Each comment's reference, record and text; its range where the bookmark its
// record names is found (none where the tables disagree).
void TWordDocument::ReadAnnotations() {
  const TBytes ref = TableData(WbFibPlcfandRef), txt = TableData(WbFibPlcfandTxt);
  if (ref.size() < 4) return;
  // Each comment has a four-byte position and a 30-byte record, with one closing position after
  // the last. The records begin only after all n + 1 positions.
  const size_t n = (ref.size() - 4) / (4 + WbAtrdSize), texts = txt.size() / 4;
  // The authors' names, one after another, each after its length.
  std::vector<String> authors;
  const TBytes owners = TableData(WbFibGrpXstAtnOwners);
  // A name of length 0 is still pushed, because records refer to authors by index and skipping one
  // would shift all later ones. The step is at least two bytes, so the loop ends on any input.
  for (size_t at = 0; at + 2 <= owners.size();) {
    const size_t cch = size_t(WordLE16(owners, at));
    authors.push_back(WbChars(owners, at + 2, cch));
    at += 2 + 2 * cch;
  }
  // The ranges' bookmarks: a tag for each start (after a header of three words,
  // each entry an empty string and ten bytes whose 2nd to 5th hold the tag), the
  // start's position and the index of its end.
  const TBytes names = TableData(WbFibSttbfAtnBkmk), starts = TableData(WbFibPlcfAtnBkf),
               ends = TableData(WbFibPlcfAtnBkl);
  // Maps a bookmark's tag to its start and end positions.
  std::unordered_map<Integer, std::pair<Integer, Integer>> ranges;
  // The entry layout read below holds only for a UTF-16 string table (marked by 0xFFFF) with
  // exactly ten extra bytes an entry; for anything else ranges stays empty and the comments keep
  // -1.
  if (names.size() >= 6 && WordLE16(names, 0) == 0xFFFF && WordLE16(names, 4) == 10 && starts.size() >= 4) {
    // The start table has plc + 1 positions followed by plc four-byte records. The count that the
    // name table claims is cut to plc, so both tables have an entry for each index used.
    const size_t plc = (starts.size() - 4) / 8, count = std::min<size_t>(size_t(WordLE16(names, 2)), plc);
    const size_t endCount = ends.size() >= 4 ? (ends.size() - 4) / 4 : 0;
    for (size_t i = 0, at = 6; i < count && at + 2 <= names.size(); ++i) {
      at += 2 + 2 * size_t(WordLE16(names, at));
      // The first word of the start's record is the index of its end, since ends are stored in
      // their own order and overlapping ranges need not close in the order they opened.
      const size_t end = size_t(WordLE16(starts, 4 * (plc + 1) + 4 * i));
      // An entry whose end index is out of range is passed over, but the step after it is still
      // taken, keeping the later entries aligned. With a repeated tag try_emplace keeps the first.
      if (at + 10 <= names.size() && end < endCount)
        ranges.try_emplace(WordLE32(names, at + 2), WordLE32(starts, 4 * i), WordLE32(ends, 4 * end));
      at += 10;
    }
  }
  // The comments' story comes after the main text, the footnotes and the headers, so its positions
  // are offset by those three lengths. A negative footnote or header length counts as 0, and the
  // sum is 64-bit so that it cannot overflow before the clamp.
  const Int64 story = Int64(FibLong(kFibCcpText)) + std::max(FibLong(kFibCcpFtn), 0) + std::max(FibLong(kFibCcpHdd), 0);
  for (size_t i = 0; i < n && i + 1 < texts; ++i) {
    TWordAnnotation a;
    a.RefPos = WordLE32(ref, 4 * i);
    const size_t rec = 4 * (n + 1) + WbAtrdSize * i;
    // The length word is capped at nine because the record has room for no more: 2 + 18 bytes end
    // where the author's index starts, at 20.
    a.Initials = WbChars(ref, rec + 2, std::min<size_t>(size_t(WordLE16(ref, rec)), 9));
    if (const size_t author = size_t(WordLE16(ref, rec + WbAtrdAuthor)); author < authors.size())
      a.Author = authors[author];
    // The range is taken only when it starts at 0 or later and does not end before its start; an
    // empty one passes, with RangeFirst equal to RangeEnd.
    if (const auto r = ranges.find(WordLE32(ref, rec + WbAtrdTag));
        r != ranges.end() && 0 <= r->second.first && r->second.first <= r->second.second) {
      a.RangeFirst = r->second.first;
      a.RangeEnd = r->second.second;
    }
    // The text without its reference mark, in one line after its author.
    const Integer first = WordClampInt(story + WordLE32(txt, 4 * i) + 1), last = WordClampInt(story + WordLE32(txt, 4 * (i + 1)));
    String text = first <= last ? Trim(StoryText(first, last)) : String();
    for (Char& c : text)
      if (c == u'\r' || c == u'\n') c = u' ';
    a.Tip = a.Author.empty() ? text : a.Author + u": " + text;
    Annotations.push_back(std::move(a));
  }
  // Sorting gives the order promised for Annotations; the stable sort keeps comments at the same
  // position in file order.
  std::stable_sort(Annotations.begin(), Annotations.end(),
                   [](const TWordAnnotation& A, const TWordAnnotation& B) { return A.RefPos < B.RefPos; });
}

// The bookmarks' names (a table of strings in UTF-16, each after its length and
// before its extra bytes) and where each starts; tables that disagree give fewer.
void TWordDocument::ReadBookmarks() {
  const TBytes names = TableData(WbFibSttbfBkmk), starts = TableData(WbFibPlcfBkf);
  if (names.size() < 6 || WordLE16(names, 0) != 0xFFFF || starts.size() < 4) return;
  // The smaller of the two counts wins, so each index has both a name slot and a start. The extra
  // size is taken from the header instead of being assumed, as the step to the next name depends
  // on it.
  const size_t count = std::min<size_t>(size_t(WordLE16(names, 2)), (starts.size() - 4) / 8),
               extra = size_t(WordLE16(names, 4));
  for (size_t i = 0, at = 6; i < count && at + 2 <= names.size(); ++i) {
    const size_t cch = size_t(WordLE16(names, at));
    String name = WbChars(names, at + 2, cch);
    // The step is made before the entry is judged, so one left out for an empty name or a negative
    // position does not disturb those after it.
    at += 2 + 2 * cch + extra;
    const Integer pos = WordLE32(starts, 4 * i);
    if (pos >= 0 && !name.empty()) BookmarkStarts.push_back({pos, std::move(name)});
  }
  std::stable_sort(BookmarkStarts.begin(), BookmarkStarts.end(),
                   [](const TWordBookmarkStart& A, const TWordBookmarkStart& B) { return A.Pos < B.Pos; });
}

void TWordDocument::ReadSections() {
  const TBytes sed = TableData(WbFibPlcfSed);
  if (sed.size() >= 4) {
    // Each section takes a four-byte position and a 12-byte descriptor, with one position more at
    // the end, hence (size - 4) / 16.
    const size_t n = (sed.size() - 4) / 16;
    TWordPropertyList props;
    for (size_t i = 0; i < n; ++i) {
      const size_t rec = 4 * (n + 1) + 12 * i;
      // The descriptor holds the file position of the section's properties at byte 2. It is
      // widened through Cardinal so that a value above 2 GB does not turn negative.
      ReadPropertyBlock(props, Cardinal(WordLE32(sed, rec + 2)), MainBytes());
      // Defaults are in twips, like the stored values, and go through the same conversion: 720 is
      // half an inch.
      auto px = [&](Word Sprm, Integer Default) { return TwipsToPixels(props.ValueOr(Sprm, Default)); };
      // Top and bottom margins are signed 16-bit values whose sign is dropped here. A stored
      // 0xFA60 reads as -1440 and gives the pixels of 1440 twips; without the cast it would count
      // as 64096.
      auto pxAbs = [&](Word Sprm) { return std::abs(TwipsToPixels(int16_t(props.ValueOr(Sprm, 0)))); };
      TWordSection s;
      s.Left = px(sprmSDxaLeft, 0);
      s.Top = pxAbs(sprmSDyaTop);
      s.Right = px(sprmSDxaRight, 0);
      s.Bottom = pxAbs(sprmSDyaBottom);
      s.HeaderDistance = px(sprmSDyaHdrTop, 720);
      s.FooterDistance = px(sprmSDyaHdrBottom, 720);
      const TWordProperty* title = props.Find(sprmSFTitlePage);
      s.TitlePage = title && title->OpByte(0) == 1;
      s.PageWidth = px(sprmSXaPage, 11910);
      s.PageHeight = px(sprmSYaPage, 16845);
      const TWordProperty* bkc = props.Find(sprmSBkc);
      s.BreakKind = bkc ? bkc->OpByte(0) : 2;
      s.StartCP = WordLE32(sed, 4 * i);
      s.EndCP = WordLE32(sed, 4 * (i + 1));
      Sections.push_back(s);
    }
  }
  // Without sections the default page size set in the class gives way to zeros, so later code sees
  // no page geometry at all.
  if (Sections.empty()) {
    Width = Height = 0;
    PageWidth = PageHeight = 0;
    MarginLeft = MarginTop = MarginRight = MarginBottom = HeaderDistance = FooterDistance = 0;
    return;
  }
  const TWordSection& s = Sections.front();
  Width = PageWidth = Single(s.PageWidth);
  Height = PageHeight = Single(s.PageHeight);
  MarginLeft = s.Left, MarginTop = s.Top, MarginRight = s.Right, MarginBottom = s.Bottom;
  HeaderDistance = s.HeaderDistance, FooterDistance = s.FooterDistance;
}

void TWordDocument::ReadHeadersFooters() {
  const TBytes hdd = TableData(WbFibPlcfHdd);
  if (FibLong(kFibCcpHdd) == 0 || hdd.size() < 4) return;
  // Header stories are counted from the end of the footnotes, which follow the main text.
  const Int64 base = Int64(FibLong(kFibCcpText)) + FibLong(kFibCcpFtn);
  const size_t count = (hdd.size() - 4) / 4;
  auto cp = [&](size_t K) { return WordLE32(hdd, 4 * K); };
  // The first six stories are the note separators, so sections start at the seventh. Each section
  // owns six: even header, odd header, even footer, odd footer, first-page header, first-page
  // footer. The test k + 5 < count also makes the closing position k + 6 readable.
  for (size_t i = 0, k = 6; k + 5 < count && i < Sections.size(); ++i, k += 6) {
    const TWordSection& sec = Sections[i];
    auto filled = [&](size_t J) { return cp(k + J) < cp(k + J + 1); };
    const bool evenHeader = filled(0), evenFooter = filled(2), firstHeader = filled(4), firstFooter = filled(5);
    for (size_t j = 0; j < 6; ++j) {
      const Integer from = WordClampInt(base + cp(k + j) + 1), to = WordClampInt(base + cp(k + j + 1));
      String text = GetCPRangeText(from, to);
      std::replace(text.begin(), text.end(), Char(13), Char(' '));
      // A story of nothing but paragraph marks and blanks counts as empty, the marks having been
      // turned into spaces. First-page stories are used only where the section asks for a title
      // page.
      if (Trim(text).empty() || ((j == 4 || j == 5) && !sec.TitlePage)) continue;
      const bool header = j == 0 || j == 1 || j == 4;
      auto* hf = new TWordPageHeaderFooter(this);
      (header ? Headers : Footers).Add(hf);
      hf->IsHeader = header;
      // The odd story serves all pages unless an even one exists beside it; only then is it
      // limited to odd pages.
      hf->PageType = j == 0 || j == 2   ? hfpEven
                     : j == 1           ? (evenHeader ? hfpOdd : hfpDefault)
                     : j == 3           ? (evenFooter ? hfpOdd : hfpDefault)
                                        : hfpFirst;
      String page;
      if (i == 0) {
        switch (hf->PageType) {
          case hfpFirst: page = u" page:1;"; break;
          case hfpEven: page = u" page:even;"; break;
          case hfpOdd: page = u" page:odd;"; break;
          case hfpDefault:
            // A default header must stay off page 1 when that page has its own.
            if ((header && firstHeader) || (!header && firstFooter)) page = u" page:2+;";
            break;
          default: break;
        }
      } else {
        // Later sections build the selector from their number n. For the second section a
        // first-page story gets page:2, a default or even one page:2+, and an odd one page:0.
        const Integer n = Integer(i) + 1;
        if (j == 4 || j == 5)
          page = u" page:" + IntToStr(n) + u";";
        else if (hf->PageType == hfpDefault || hf->PageType == hfpFirst || (hf->PageType == hfpOdd && n % 2 == 1) ||
                 (hf->PageType == hfpEven && n % 2 == 0))
          page = u" page:" + IntToStr(n) + u"+;";
        else
          page = u"page:0;";
      }
      String style = page;
      if (header)
        style += u"margin-top:" + IntToStr(sec.HeaderDistance) + u"px;";
      else
        style += u"margin-bottom:" + IntToStr(sec.FooterDistance) + u"px;min-height:" + IntToStr(sec.Bottom) + u"px;";
      style += u"padding-left:" + IntToStr(MarginLeft) + u"px;padding-right:" + IntToStr(MarginRight) + u"px;";
      // Set before CPRangeHTML runs, as shared state telling which kind of part is being written,
      // and cleared after the loop so that the body does not inherit it.
      RenderingFooter = !header;
      TWordHeaderFooter part;
      part.Footer = !header;
      part.Style = EncodeHTMLAttr(style);
      hf->HTML = CPRangeHTML(from, to, &part);
    }
  }
  RenderingFooter = false;
}

// ---- Paragraphs -------------------------------------------------------------------

THtmlNode* TWordDocument::AddChildNode(const String& Tag) {
  auto* n = new THtmlNode(Tag);
  FCurrent->AddNode(n);
  return n;
}

void TWordDocument::RenderBody() {
  String body;
  if (IsWord6()) {
    // Word 6/95 documents are their text, without Word's control characters.
    String text;
    for (const TWordTextBlock& b : Text)
      for (Char c : b.Text)
        if (c >= 32 || c == 9 || c == 10 || c == 13) text += c;
    body = u"<div class=\"part docbody\"><p style=\"white-space: pre-wrap\">" + EncodeHTMLText(text) + u"</p></div>";
  } else {
    FDocCSS = u".docbody, .part, div {";
    // A bit of the FIB flags chooses between the two default fonts. The index comes from the file,
    // so it is checked against the font table before use.
    const Integer font = (FibWord(WbFibFlags) & 0x4000) ? DefaultFontFE : DefaultFont;
    if (font >= 0 && size_t(font) < Fonts.size())
      FDocCSS += u"font-family:'" + CSSStringText(Fonts[size_t(font)].Name) + u"';font-size: 14px;";
    FDocCSS += u" } table {border-collapse: collapse} td {padding: 3px 3px}";
    FDocCSS += WordHTMLFormCSS();
    FDocCSS += u"h1,h2,h3,h4,h5 {font-size:initial;}";
    // The default paragraph style's character formatting is the document's.
    if (!StyleSheet.Styles.empty()) {
      // This rule has the same selector as the font rule above and comes later, so where both set
      // a property the style's value wins.
      TCSSStyleSet normal;
      CharacterPropsToCSS(StyleSheet.Styles[0].Props, normal);
      if (normal.Count() > 0) FDocCSS += u".docbody, .part, div {" + normal.AsString() + u"}";
    }
    const Integer ccpText = FibLong(kFibCcpText);
    // Steps back over the paragraphs of the stories after the main text. FCToCP gives 1-based
    // positions: with ccpText 100 a paragraph starting at 101 is already outside. With no
    // paragraphs k is -1 and the loop does not run.
    Integer k = Integer(Paragraphs.size()) - 1;
    while (k > 0 && FCToCP(Paragraphs[size_t(k)].StartPos) > ccpText) --k;
    String title;
    TFastString out;
    // MaxRows caps the last paragraph index, which shortens the output of long documents.
    RangeHTML(0, std::min(MaxRows, k), out, &title);
    body = out.AsString();
    // A title that is already set is kept; the first heading only fills a gap.
    if (Title.empty()) Title = title;
  }
  // Without a place for the HTML, the Title and FDocCSS set above still remain, the latter for
  // GetCSS.
  if (!FHTML) return;
  for (Integer i = 0; i < Headers.Count(); ++i) FHTML->Add(Headers.GetItem(i)->GetHTML());
  for (Integer i = 0; i < Footers.Count(); ++i) FHTML->Add(Footers.GetItem(i)->GetHTML());
  FHTML->Add(body);
}

// ---- Tables -----------------------------------------------------------------------

std::vector<TWordCell> TWordDocument::RowCells(const TWordPropertyList& Props, size_t Count,
                                               std::vector<TWordCellPlace>& Places) const {
  // Cells that the properties do not reach keep their defaults, so the caller gets exactly Count
  // entries. Properties are applied in list order, which lets later ones override earlier ones.
  std::vector<TWordCell> model(Count);
  Places.assign(Count, TWordCellPlace());
  for (const TWordProperty& p : Props.Items) {
    if (p.Sprm == sprmTDefTable) {
      // Cell boundaries, then one 20-byte cell descriptor per cell.
      const size_t itcMac = p.OpByte(0), tc = 1 + 2 * (itcMac + 1);
      // A row may carry fewer descriptors than cells; the remaining cells still get their
      // boundaries below. With three cells the four boundaries fill bytes 1 to 8 and the
      // descriptors start at byte 9.
      const size_t descriptors = p.Operand.size() > tc ? (p.Operand.size() - tc) / 20 : 0;
      for (size_t j = 0; j < Count && j < itcMac + 1; ++j) {
        TWordCellPlace& place = Places[j];
        if (j < descriptors) {
          const size_t at = tc + 20 * j;
          // Bits 0-1 are the horizontal merge, 5-6 the vertical merge and 7-8 the alignment. For
          // 0x00E1 these are 1, 3 and 1: first cell of both merges, text in the middle.
          const Integer flags = p.OpWord(at);
          TWordCell& m = model[j];
          m.Borders[wsTop] = CellBrc80(p, at + 4);
          m.Borders[wsLeft] = CellBrc80(p, at + 8);
          m.Borders[wsBottom] = CellBrc80(p, at + 12);
          m.Borders[wsRight] = CellBrc80(p, at + 16);
          const Integer align = (flags >> 7) & 3;
          m.VAlign = align == 1 ? wcaMiddle : align == 2 ? wcaBottom : wcaTop;
          // Merges are marked here and resolved with the table's grid.
          const Integer vert = (flags >> 5) & 3, horz = flags & 3;
          place.Vertical = vert == 3 ? wcmFirst : vert == 1 ? wcmMerged : wcmNone;
          place.Horizontal = horz == 1 ? wcmFirst : horz == 2 || horz == 3 ? wcmMerged : wcmNone;
        }
        // N cells have N + 1 boundaries, so only cells below itcMac have a right edge; the others
        // stay unbounded.
        if (j < itcMac) {
          // Boundaries are signed, as a row may start left of the margin: 0xFF94 is -108 twips.
          place.Left = int16_t(p.OpWord(1 + 2 * j));
          place.Right = int16_t(p.OpWord(1 + 2 * (j + 1)));
          place.Bounded = true;
        }
      }
    } else if (p.Sprm == sprmTTableBorders) {
      // The table's inside borders, over each cell's own.
      const TWordBorder h = CellBrc(p, 32), v = CellBrc(p, 40);
      for (TWordCell& m : model) {
        // A side without a style leaves the cell's own border in place.
        if (h.Style != wbsNone) m.Borders[wsTop] = m.Borders[wsBottom] = h;
        if (v.Style != wbsNone) m.Borders[wsLeft] = m.Borders[wsRight] = v;
      }
    } else if (p.Sprm >= sprmTBrcTopCv && p.Sprm <= sprmTBrcRightCv) {
      // Indexed by the sprm's distance from sprmTBrcTopCv, so the order here must match the order
      // of the four sprm values.
      static const TWordSide kSide[4] = {wsTop, wsLeft, wsBottom, wsRight};
      // Only the colour is replaced; style and width stay as set before. The bytes are red, green,
      // blue and one unused: 80 00 FF gives 0xFF8000FF. Cells beyond the operand are left alone.
      for (size_t c = 0; c < model.size() && 4 * c + 4 <= p.Operand.size(); ++c)
        model[c].Borders[kSide[p.Sprm - sprmTBrcTopCv]].Color =
            0xFF000000u | (Cardinal(p.OpByte(4 * c)) << 16) | (Cardinal(p.OpByte(4 * c + 1)) << 8) | p.OpByte(4 * c + 2);
    }
  }
  // The full colours, where the row has them, replace the sixteen-colour ones.
  if (const TWordProperty* shd = Props.Find(sprmTDefTableShd)) {
    // Two bytes are enough to try an entry, since CellShd reads missing bytes as 0.
    for (size_t c = 0; c < model.size() && 10 * c + 2 <= shd->Operand.size(); ++c) model[c].Shading = CellShd(*shd, 10 * c);
  } else if (const TWordProperty* shd80 = Props.Find(sprmTDefTableShd80)) {
    for (size_t c = 0; c < model.size() && 2 * c + 2 <= shd80->Operand.size(); ++c) {
      // A solid pattern shows the foreground colour, a clear one the background.
      const Integer v = shd80->OpWord(2 * c);
      // Bits 0-4 are the foreground, 5-9 the background and the rest the pattern. 0x0406 has
      // pattern 1 and gives foreground 6; 0x00E0 has pattern 0 and gives background 7. Patterns
      // other than solid also give the background. Index 31, as in 0xFFFF, means no colour.
      const Integer ico = (v >> 10) == 1 ? v & 31 : (v >> 5) & 31;
      model[c].Shading = ico == 31 ? kWordAutoColor : WordIcoColor(ico);
    }
  }
  return model;
}

// ---- Runs, special characters and fields -----------------------------------------

bool TWordDocument::RunPieceAt(const TWordPara& Para, Int64 Pos, size_t& RunIndex, Integer& First, Integer& Last,
                               const TWordPara*& Run) const {
  while (RunIndex < Runs.size() && Runs[RunIndex].EndPos < Pos + 1) ++RunIndex;
  // Pos is the last position already handled, so the piece starts one after it. The cursor above
  // only moves forward: callers must go through the text with rising positions, over runs sorted
  // by their ends.
  First = Integer(Pos + 1);
  Run = nullptr;
  // All ends are inclusive. For a paragraph 100-150 and runs 100-119 and 130-160, Pos 99 gives the
  // first run, Pos 119 the gap 120-129 without a run, Pos 129 the piece 130-150 of the second run,
  // and Pos 150 gives false.
  if (RunIndex >= Runs.size() || Runs[RunIndex].StartPos > Para.EndPos) {
    Last = Para.EndPos;
  } else if (First < Runs[RunIndex].StartPos) {
    Last = Integer(std::min<Int64>(Int64(Runs[RunIndex].StartPos) - 1, Para.EndPos));
  } else {
    // A run may go on into the next paragraph, so the piece is cut at the paragraph's end and the
    // cursor stays on that run.
    Last = std::min(Para.EndPos, Runs[RunIndex].EndPos);
    Run = &Runs[RunIndex];
  }
  return First <= Last;
}

Integer TWordDocument::FindFootnote(Integer First, Integer Last) const {
  if (Footnotes.empty()) return -1;
  // The reference's 0-based position against the 1-based positions of the range.
  const Integer from = FCToCP(First), to = FCToCP(Last);
  for (size_t i = 0; i < Footnotes.size(); ++i) {
    // A reference stored as 9 is therefore character 10. The sum is 64-bit because the stored
    // value comes from the file and may be the largest Integer. If several references lie in the
    // range, the first in the list is given.
    const Int64 cp = Int64(Footnotes[i].RefPos) + 1;
    if (cp >= from && cp <= to) return Integer(i);
  }
  return -1;
}

String TWordDocument::GetCSS() {
  String css = u"@page {size: " + GetPageSizeCSS(Single(std::nearbyint(Width)), Single(std::nearbyint(Height))) +
               u"; margin: " + IntToStr(MarginTop) + u" " + IntToStr(MarginRight) + u" " + IntToStr(MarginBottom) + u" " +
               IntToStr(MarginLeft) + u"}";
  css += u".pageheader {position: running(heading); font-size: 10px; left: 0%; width: 100%; box-sizing:border-box }\r\n";
  css += u".pagefooter {position: running(footer); font-size: 10px; left: 0%; width: 100%; box-sizing:border-box}\r\n";
  css += u"@media print {.docheader, .docfooter {display: none}}";
  css += u"@media screen {.pageheader, .pagefooter {display: none}}  div {tab-interval: 48px} span {white-space: pre-wrap} "
         u"h1,h2,h3,h4,h5 {margin:0} }";
  // The order matters where selectors are equally specific: the document's own rules follow the
  // general ones, then the indexed styles, if there are any, and the list markers last. The
  // markers are those of lists written so far, so the body has to be rendered before this call.
  css += u"\r\n" + FDocCSS;
  if (FIndexer) css += FIndexer->AsString();
  return css + ListMarkerCSS();
}
