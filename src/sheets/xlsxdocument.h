// The SpreadsheetML workbook reader: the package's workbook, styles and shared
// strings, each worksheet streamed into one TExcelSheet, and the document's
// HTML, text, parts and style sheet.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "convert/oodocument.h"
#include "sheets/excelworkbook.h"

class THtSAXXMLParser;
struct TCSSStyleSet;

class TXLSXDocument : public TOODocument, public TExcelWorkbook {
  VM_CLASS(TXLSXDocument, TOODocument)
 public:
  TXLSXDocument();
  ~TXLSXDocument() override;

  String GetHTML() override { return WorkbookHTML(); }
  String GetText(const THtTextCallback& OnText) override { return WorkbookText(OnText); }
  void Parse() override;
  Integer GetPartCount() override { return SheetCount(); }
  TOfficeObject* GetPart(Integer Index) override { return GetSheet(Index); }
  bool SupportsTextOnly() const override { return true; }
  String GetCSS() override { return WorkbookCSS(); }
  // The style block and the sheets written into one text.
  String GetStyledHTML() override { return WorkbookStyledHTML(); }

  // ---- Parts of the reading, public for tests and fuzzing ----
  void ReadSharedStrings();
  // At the start tag of "si" or "is": the item's text (HTML when rich).
  void ReadRichText(THtSAXXMLParser& P, String& Text, bool& Rich);
  // Reads a worksheet part into the current sheet.
  void ReadSheet(const String& PartName);
  // Makes a new sheet the current one.
  TExcelSheet* AddSheet() { return TExcelWorkbook::AddSheet(); }
  const std::vector<TExcelSharedString>& SharedStrings() const { return FSST; }

  // The number-format id a cellXfs entry applies, or 0.
  Integer XFNumFmtId(Integer Index);
  // ---- Cell formats ----
  // cellXfs entry Index (with its parent cell style) in the cell-style model.
  TExcelCellStyle XFStyle(Integer Index);
  // The parts of the styles part that a cell format names, read into Style.
  void ReadBorder(const String& Id, TExcelCellStyle& Style);
  void ReadFont(const String& Id, TExcelFont& Font);
  // A font element of the styles or a rich-text run's properties.
  void ReadFontNode(THtXMLNode* AFont, TExcelFont& Font);
  void ReadFill(const String& Id, TExcelCellStyle& Style);
  void ReadAlignment(THtXMLNode* Node, TExcelCellStyle& Style);
  // A colour element's colour: indexed, rgb, or a theme slot with its tint;
  // 0 for the automatic colour and for elements naming none.
  Cardinal ColorOf(THtXMLNode* Node);
  // The declarations of cellXfs entry Index, and of the parts it names alone.
  void XFToCSS(Integer Index, TCSSStyleSet& Set);
  void BorderToCSS(const String& Id, TCSSStyleSet& Set);
  void FontToCSS(const String& Id, TCSSStyleSet& Set);
  void FillToCSS(const String& Id, TCSSStyleSet& Set);
  void AlignmentToCSS(THtXMLNode* Node, TCSSStyleSet& Set);
  // A workbook-defined number format that renders dates.
  bool IsCustomDateFormat(Integer FormatId);
  void ReadIndexedColors(THtXMLNode* Node);
  // The workbook's palette entry, else the default palette's; empty for none.
  String IndexedColor(Integer Index);
  // Whether a cellXfs entry applies its part named by Flag ("applyFont").
  static bool XFApplies(THtXMLNode* XF, StringView Flag);
  // The number format code of an id: built-in, else the workbook's own.
  String NumFmtCode(Integer FormatId);
  // A cached value text through a number format.
  String FormatCellValue(const String& Text, Integer FormatId);

  // ---- XLSB record parts ----
  using TXLSBConverter = std::unique_ptr<THtXMLNode> (TXLSXDocument::*)(const TBytes& Bytes);
  // The converter's tree of a package part; "<dummy/>" when the part is missing.
  std::unique_ptr<THtXMLNode> ReadBinaryPart(const String& PartName, TXLSBConverter Converter);
  std::unique_ptr<THtXMLNode> BinWorkbookToXML(const TBytes& Bytes);
  std::unique_ptr<THtXMLNode> BinStylesToXML(const TBytes& Bytes);
  // Fills the current sheet; returns no tree.
  std::unique_ptr<THtXMLNode> BinSheetToModel(const TBytes& Bytes);
  void ReadSharedStringsBin();
  // False when the stream ends inside the header.
  static bool ReadRecordHeader(TStream& S, Integer& Type, Integer& Size);
  static String ReadXLWideString(TStream& S);

  static Integer ColumnFromRef(StringView Ref);
  // The row part of a reference, minus 1; raises EConvertError when it is not a number.
  static Integer RowFromRef(StringView Ref);
  static bool IsDigits(StringView Text);

 private:
  bool FIsXLSB = false;
  THtXMLNode* FSheetsNode = nullptr;
  THtXMLNode* FNumFmts = nullptr;
  THtXMLNode* FCellXfs = nullptr;
  // XFNumFmtId of each cellXfs entry once read (first: read).
  std::vector<std::pair<bool, Integer>> FXFNumFmtIds;
  THtXMLNode* FCellStyleXfs = nullptr;
  THtXMLNode* FFills = nullptr;
  THtXMLNode* FFonts = nullptr;
  std::vector<TExcelSharedString> FSST;
  std::vector<Cardinal> FIndexedColors;

  friend class TXLSXSheetDrawing;
  std::unique_ptr<TOORelations> LoadRelations(const String& Name, const String& Folder);
  TExcelCell& CellAt(Integer Row, Integer Col);
  void ReadCols(THtSAXXMLParser& P);
  void ReadSheetData(THtSAXXMLParser& P);
  void ReadMergeCells(THtSAXXMLParser& P);
  // One "c" element of row Row.
  // Column: the column of the row's previous cell (-1 before the first), which a
  // cell without a reference follows; set to this cell's.
  void ReadCell(THtSAXXMLParser& P, Integer Row, Integer& Column);
  // The workbook's own code of a format id; empty when it has none.
  String WorkbookFormatCode(Integer FormatId);
  // ekDate for a workbook's own date format, ekNumber for its other formats.
  TExcelCellKind CustomFormatKind(Integer FormatId);
  std::unordered_map<Integer, TExcelCellKind> FCustomKinds;
};

using TXLSXConverter = THtOfficeConverter<TXLSXDocument>;
