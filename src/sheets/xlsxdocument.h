// The SpreadsheetML workbook reader: the package's workbook, styles and shared
// strings, each worksheet streamed into one TExcelSheet, and the document's
// HTML, text, parts and style sheet.
#pragma once

#include <memory>
#include <vector>

#include "convert/oodocument.h"
#include "core/lists.h"
#include "rtl/formatsettings.h"
#include "sheets/excelsheet.h"

class THtSAXXMLParser;
struct TCSSStyleSet;

class TXLSXDocument : public TOODocument {
  VM_CLASS(TXLSXDocument, TOODocument)
 public:
  TXLSXDocument();
  ~TXLSXDocument() override;

  // The locale the cell texts are written in (United States English unless the
  // caller sets another before loading).
  TFormatSettings CellSettings;
  // Cells and rows the whole workbook may hold; past it the conversion fails.
  Int64 MaxCells = kExcelDefaultCellBudget;

  String GetHTML() override;
  String GetText(const THtTextCallback& OnText) override;
  void Parse() override;
  Integer GetPartCount() override { return SheetCount(); }
  TOfficeObject* GetPart(Integer Index) override { return GetSheet(Index); }
  bool SupportsTextOnly() const override { return true; }
  String GetCSS() override;
  // The style block and the sheets written into one text.
  String GetStyledHTML() override;

  Integer SheetCount() const { return FSheets.Count(); }
  TExcelSheet* GetSheet(Integer Index) const { return static_cast<TExcelSheet*>(FSheets.Items(Index)); }

  // ---- Parts of the reading, public for tests and fuzzing ----
  void ReadSharedStrings();
  // At the start tag of "si" or "is": the item's text (HTML when rich).
  void ReadRichText(THtSAXXMLParser& P, String& Text, bool& Rich);
  // Reads a worksheet part into the current sheet.
  void ReadSheet(const String& PartName);
  // Makes a new sheet the current one.
  TExcelSheet* AddSheet();
  TExcelSheet* CurrentSheet() const { return FCurrentSheet; }
  const std::vector<TExcelSharedString>& SharedStrings() const { return FSST; }

  // The number-format id a cellXfs entry applies, or 0.
  Integer XFNumFmtId(Integer Index);
  // ---- The style sheet ----
  // The declarations of cellXfs entry Index (with its parent cell style).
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
  THtObjectList FSheets{true};
  TExcelSheet* FCurrentSheet = nullptr;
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
  Int64 FCellsLeft = 0;

  friend class TXLSXSheetDrawing;
  std::unique_ptr<TOORelations> LoadRelations(const String& Name, const String& Folder);
  TExcelCell& CellAt(Integer Row, Integer Col);
  void ReadCols(THtSAXXMLParser& P);
  void ReadSheetData(THtSAXXMLParser& P);
  void ReadMergeCells(THtSAXXMLParser& P);
  // One "c" element of row Row.
  void ReadCell(THtSAXXMLParser& P, Integer Row);
  String NumFmtCode(Integer FormatId);
};

using TXLSXConverter = THtOfficeConverter<TXLSXDocument>;
