/*
 * Loads an XLSX or XLSB package into the workbook base's sheets. Parse reads the theme, then
 * workbook, styles and shared strings, and last the worksheets, because cells refer to strings and
 * formats by index. The binary workbook and styles are first turned into the same trees as the XML
 * ones, so one path serves both until the worksheets themselves. The node pointers kept as fields
 * point into FMainPart and FSecondPart and are valid only as long as those trees. The remaining
 * methods turn shared strings into text or HTML and resolve number formats.
 */
#include "sheets/xlsxdocument.h"

#include <algorithm>
#include <cmath>

#include "core/faststring.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/saxparser.h"
#include "core/serialize.h"
#include "core/textutils.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"
#include "sheets/cellstyle.h"
#include "sheets/excelcolors.h"
#include "sheets/excelformats.h"
#include "zip/zipfile.h"

VM_IMPLEMENT_CLASS(TXLSXDocument)

TXLSXDocument::TXLSXDocument() : TExcelWorkbook(this) {}

TXLSXDocument::~TXLSXDocument() = default;

std::unique_ptr<TOORelations> TXLSXDocument::LoadRelations(const String& Name, const String& Folder) {
  std::unique_ptr<THtXMLNode> n = LoadXMLPart(Name, &TOORelations::ClassInfo());
  // The cast holds because LoadXMLPart is asked to build its tree with the TOORelations class;
  // release hands ownership to the new pointer.
  std::unique_ptr<TOORelations> r(static_cast<TOORelations*>(n.release()));
  r->BaseFolder = Folder;
  return r;
}

void TXLSXDocument::Parse() {
  StartWorkbook();
  // ReadSharedStringsBin appends, so strings left from an earlier parse would shift every index.
  FSST.clear();
  TOODocument::Parse();
  if (!TextOnly) {
    FThemePart = LoadXMLPart(u"xl/theme/theme1.xml");
    FThemeRels = LoadRelations(u"xl/theme/_rels/theme1.xml.rels", u"xl/theme/");
  }
  FIsXLSB = FZip->IndexOf(u"xl/workbook.bin") >= 0;
  if (FIsXLSB) {
    FMainPart = ReadBinaryPart(u"xl/workbook.bin", &TXLSXDocument::BinWorkbookToXML);
    FSecondPart = ReadBinaryPart(u"xl/styles.bin", &TXLSXDocument::BinStylesToXML);
    FMainRels = LoadRelations(u"xl/_rels/workbook.bin.rels", u"xl/");
    ReadSharedStringsBin();
  } else {
    FMainPart = LoadXMLPart(u"xl/workbook.xml");
    FSecondPart = LoadXMLPart(u"xl/styles.xml");
    FMainRels = LoadRelations(u"xl/_rels/workbook.xml.rels", u"xl/");
    ReadSharedStrings();
  }
  FNumFmts = FSecondPart->NodebyName(u"numFmts");
  FSheetsNode = FMainPart->NodebyName(u"sheets");
  if (!FSheetsNode) throw EHtOfficeException(u"Sheets node not not found in XLSX");
  // The palette has to be ready before the font and cell styles below, whose colours may be
  // indexes into it.
  FIndexedColors.clear();
  if (THtXMLNode* indexed = FSecondPart->NodebyName(u"colors/indexedColors")) ReadIndexedColors(indexed);
  FCellXfs = FSecondPart->NodebyName(u"cellXfs");
  // Both caches are keyed by numbers that have meaning only within one workbook, so a new parse
  // must start them empty.
  FXFNumFmtIds.clear();
  FCustomKinds.clear();
  FCellStyleXfs = FSecondPart->NodebyName(u"cellStyleXfs");
  FFills = FSecondPart->NodebyName(u"fills");
  FFonts = FSecondPart->NodebyName(u"fonts");
  // Text alone needs no formats.
  if (!TextOnly && FFonts && FFonts->Count() > 0) ReadFont(u"0", FDefaultFont);
  if (!TextOnly && FCellXfs) {
    FCellStyles.resize(size_t(FCellXfs->Count()));
    for (Integer i = 0; i < FCellXfs->Count(); ++i) FCellStyles[size_t(i)] = XFStyle(i);
  }
  for (Integer i = 0; i < FSheetsNode->Count(); ++i) {
    THtXMLNode* node = FSheetsNode->Nodes(i);
    const String id = node->Attr(u"r:id");
    const String target = FMainRels->GetFileName(id);
    if (target.empty()) throw EHtOfficeException(u"Relation for sheet %s not found", {id});
    TExcelSheet* sheet = AddSheet();
    sheet->FName = node->Attr(u"name");
    if (FIsXLSB)
      ReadBinaryPart(target, &TXLSXDocument::BinSheetToModel);
    else
      ReadSheet(target);
    // Runs after the whole worksheet is read, when its column ranges are known; columns still
    // without a width then get 64 pixels.
    sheet->ApplyColRanges();
    for (TExcelCol& c : sheet->FCols)
      if (c.FWidth == 0) c.FWidth = 64;
  }
  FinishWorkbook();
  FCurrentSheet = nullptr;
}

void TXLSXDocument::ReadSharedStrings() {
  const Integer entry = FZip->IndexOf(u"xl/sharedStrings.xml");
  if (entry < 0) return;
  TBytes bytes;
  FZip->Read(entry, bytes);
  TBytesStream s(std::move(bytes));
  const Int64 size = s.Size();
  s.SetPosition(0);
  THtSAXXMLParser p(&s, heUTF8);
  bool found = false;
  while (p.Next())
    if (p.EventType() == seTagStart && p.Tag() == u"sst") {
      found = true;
      break;
    }
  if (!found) return;
  // The item loop uses this level twice: items are the start tags one level deeper, and dropping
  // below it ends the table.
  const Integer sstLevel = p.Level;
  // The smallest item ("<a/>") takes four bytes: a larger count than the part
  // can hold would only reserve memory.
  Int64 count = 1024;
  const String unique = p.GetAttr(u"uniquecount");
  if (!unique.empty()) count = StrToInt(unique);
  // The declared count only sizes the table in advance: a 4000-byte part allows at most 1001
  // entries. If it is too low, the loop below grows the table by steps.
  count = std::clamp<Int64>(count, 0, size / 4 + 1);
  FSST.assign(size_t(count), TExcelSharedString());
  size_t read = 0;
  while (p.Next()) {
    if (p.Level < sstLevel) break;
    if (p.EventType() != seTagStart || p.Level != sstLevel + 1) continue;
    if (read >= FSST.size()) FSST.resize(read + 16);
    TExcelSharedString& e = FSST[read];
    ReadRichText(p, e.FText, e.FRich);
    // Advances for an item without text as well, since cells name strings by position.
    ++read;
  }
}

void TXLSXDocument::ReadRichText(THtSAXXMLParser& P, String& Text, bool& Rich) {
  Text.clear();
  Rich = false;
  const Integer level = P.Level;
  // A self-closing item has ended already.
  if (P.EventType() != seTagStart) return;
  bool inRun = false, runTextOpen = false, hasProps = false;
  // A run's properties, as the styles' font element holds them: its CSS is the one
  // the cell fonts get.
  std::unique_ptr<THtXMLNode> props;
  // Opening the span is put off until the run's first text, or its end, because the properties
  // come before the text and must all be known to write the style.
  auto openRun = [&] {
    // A run with properties sets its whole font (an unsaid weight is normal); one
    // without takes the cell's.
    TCSSStyleSet set;
    if (hasProps) {
      TExcelFont font;
      ReadFontNode(props.get(), font);
      ExcelFontToCSS(font, set, true);
    }
    Text += u"<span style=\"" + EncodeHTMLAttr(set.AsString()) + u"\">";
    runTextOpen = true;
  };
  Integer textLevel = -1;  // the level of the open "t", -1 outside one
  // The level falls below the item's own at its end, which stops the loop before the next item is
  // touched.
  while (P.Next() && P.Level >= level) {
    const String& tag = P.Tag();
    switch (P.EventType()) {
      case seTagStart:
        if (tag == u"rPh") {
          // Phonetic guides repeat the text in another script.
          P.SkipLevel();
          continue;
        }
        if (tag == u"t") {
          textLevel = P.Level;
          continue;
        }
        if (TextOnly) continue;
        if (tag == u"r") {
          // Text collected before the first run is still plain. It is escaped once here, so "a<b"
          // becomes "a&lt;b"; later pieces are escaped as they are added.
          if (!Rich) Text = EncodeHTMLText(Text);
          Rich = true;
          inRun = true;
          runTextOpen = false;
          props = std::make_unique<THtXMLNode>();
          hasProps = false;
        } else if (inRun && !runTextOpen && tag == u"rPr") {
          hasProps = true;
        } else if (inRun && !runTextOpen && props) {
          // Properties count only before the run's text.
          THtXMLNode* c = props->Add(tag);
          for (const char16_t* name : {u"val", u"rgb", u"theme", u"tint", u"indexed", u"auto"})
            if (const String v = P.GetAttr(name); !v.empty()) c->SetAttr(name, v);
        }
        break;
      case seTagEnd:
        // Closes the text element, so that white space between elements is not taken as cell text.
        if (P.Level < textLevel) textLevel = -1;
        if (TextOnly) continue;
        if (tag == u"r" && inRun) {
          // A run that had no text still opens its span, or the closing tag below would have no
          // partner.
          if (!runTextOpen) openRun();
          Text += u"</span>";
          inRun = false;
        }
        break;
      case seText:
        if (textLevel < 0 || P.Level != textLevel) continue;
        if (!Rich) {
          Text += P.Text();
        } else {
          if (inRun && !runTextOpen) openRun();
          Text += EncodeHTMLText(P.Text());
        }
        break;
    }
  }
  // An item cut off inside a run still closes its span.
  if (inRun) {
    if (!runTextOpen) openRun();
    Text += u"</span>";
  }
}

Integer TXLSXDocument::XFNumFmtId(Integer Index) {
  if (!FCellXfs || !FCellStyleXfs) return 0;
  // Every cell asks, and the cells of a sheet share a few XFs: each is read once.
  if (Index >= 0 && Index < Integer(FXFNumFmtIds.size()) && FXFNumFmtIds[size_t(Index)].first)
    return FXFNumFmtIds[size_t(Index)].second;
  THtXMLNode* xf = FCellXfs->GetNode(Index);
  const String id = xf->Attr(u"numFmtId");
  // 0 stands for the general format; it is also the answer when the entry names no format or does
  // not apply the one it names.
  const Integer result = id.empty() || id == u"0" || !XFApplies(xf, u"applyNumberFormat") ? 0 : StrToInt(id);
  if (Index >= 0) {
    if (FXFNumFmtIds.empty()) FXFNumFmtIds.resize(size_t(FCellXfs->Count()));
    // The flag is stored beside the value because 0 is a valid result and could not mark an entry
    // as unread.
    FXFNumFmtIds[size_t(Index)] = {true, result};
  }
  return result;
}

String TXLSXDocument::NumFmtCode(Integer FormatId) {
  // Built-in codes win over a workbook entry with the same id; the workbook is searched only when
  // there is none.
  const String code = BuiltinFormat(FormatId, CellSettings);
  return code.empty() ? WorkbookFormatCode(FormatId) : code;
}

TExcelCellKind TXLSXDocument::CustomFormatKind(Integer FormatId) {
  const auto it = FCustomKinds.find(FormatId);
  if (it != FCustomKinds.end()) return it->second;
  return FCustomKinds[FormatId] = IsExcelDateCode(NumFmtCode(FormatId)) ? ekDate : ekNumber;
}

String TXLSXDocument::WorkbookFormatCode(Integer FormatId) {
  if (!FNumFmts) return String();
  const String id = IntToStr(FormatId);
  for (Integer i = 0; i < FNumFmts->Count(); ++i) {
    THtXMLNode* n = FNumFmts->Nodes(i);
    if (n->Attr(u"numFmtId") == id) return n->Attr(u"formatCode");
  }
  return String();
}

String TXLSXDocument::FormatCellValue(const String& Text, Integer FormatId) {
  const String code = NumFmtCode(FormatId);
  if (code.empty()) return Text;
  // Cached values carry up to 17 digits: read them exactly, keeping the lenient
  // reading for anything else.
  Extended exact;
  Double x = TryStrToFloat(Text, exact) && std::isfinite(exact) ? exact : ParseFloat(Text);
  // Text that reads as 0 without starting with the digit 0, such as "abc", is taken as words and
  // returned unchanged, while "0.0" goes on to be formatted. The blank test comes before the look
  // at the first character.
  if (x == 0 && !IsBlank(Text) && Text[0] != u'0') return Text;
  return ExcelFormatCode(x, code, CellSettings);
}
