// The binary Excel workbook reader: the BIFF record stream of a compound file's
// "Workbook" (BIFF8) or "Book" (BIFF5) stream, or a bare record stream, read into
// one TExcelSheet per worksheet, and the style sheet of its XF records.
#pragma once

#include <unordered_map>
#include <vector>

#include "convert/binarydocument.h"
#include "sheets/excelformats.h"
#include "sheets/excelworkbook.h"

struct TCSSStyleSet;

// One record of the workbook stream. Its data lies in the document's stream
// bytes; a record cut off by the end of the file is read from a copy padded with
// zeros, so its missing bytes read as zeros.
// Workbooks hold a million of them: the record's index and its continuation
// (the CONTINUE record right after it) follow from its place in the document's
// list.
struct TExcelRecord {
  Word FId = 0;
  Word FLength = 0;
  Cardinal FPosition = 0;  // stream position of the record header
  const uint8_t* FData = nullptr;

  // Fields past the record's length read as 0.
  Byte B(Integer Offset) const { return Offset >= 0 && Offset < FLength ? FData[Offset] : 0; }
  Word W(Integer Offset) const { return Word(B(Offset) | B(Offset + 1) << 8); }
  Cardinal D(Integer Offset) const { return Cardinal(W(Offset)) | Cardinal(W(Offset + 2)) << 16; }
  Double F(Integer Offset) const;
};

class TExcelDocument : public THtOfficeBinaryDocument, public TExcelWorkbook {
  VM_CLASS(TExcelDocument, THtOfficeBinaryDocument)
 public:
  TExcelDocument();
  ~TExcelDocument() override;

  String GetHTML() override { return WorkbookHTML(); }
  String GetText(const THtTextCallback& OnText) override { return WorkbookText(OnText); }
  void Parse() override;
  Integer GetPartCount() override { return SheetCount(); }
  TOfficeObject* GetPart(Integer Index) override { return GetSheet(Index); }
  String GetCSS() override { return WorkbookCSS(); }
  // The style block and the sheets written into one text.
  String GetStyledHTML() override { return WorkbookStyledHTML(); }

  bool IsBIFF8() const { return FIsBIFF8; }
  const std::vector<TExcelSharedString>& SharedStrings() const { return FSST; }

  // The FONT record of a font index (index 4 does not exist); null when none.
  const TExcelRecord* FindFont(Integer Index) const;
  const TExcelRecord* GetXFRecord(Integer Index) const;
  const TExcelRecord* FindXFExt(Integer Index) const;
  // The text of a STRING record and its continuations. Records are kept while
  // the workbook is read only: the cell formats are in CellStyles afterwards.
  String ReadStringRecord(const TExcelRecord& Rec) const;

  // ---- Cell formats ----
  // The cell format of an XF record in the cell-style model.
  TExcelCellStyle XFStyle(Integer Index) const;
  // The font of a FONT record.
  TExcelFont FontRecord(const TExcelRecord& Rec) const;
  void XFRecordToCSS(Integer Index, TCSSStyleSet& Set) const;
  void FontRecordToCSS(const TExcelRecord& Rec, TCSSStyleSet& Set) const;
  // "#rrggbb" of a colour index through the workbook's palette; empty for none.
  String GetColorText(Integer Index) const;
  // The same as opaque ARGB; 0 for none.
  Cardinal PaletteColor(Integer Index) const;

 private:
  // The record stream: the compound file's stream (FStream) or, for a bare
  // stream, FData.
  std::unique_ptr<TBytesStream> FStream;
  TBytes FData;
  TBytes FCutRecord;  // a last record cut off by the end, padded with zeros
  std::vector<TExcelRecord> FRecords;
  bool FIsBIFF8 = true;
  bool FEncrypted = false;
  Word FCodePage = 0;
  std::vector<Integer> FXFRecords;
  std::vector<Integer> FFontRecords;
  std::vector<Integer> FXFExtRecords;
  std::vector<Integer> FBoundSheets;
  std::vector<TExcelSharedString> FSST;
  std::vector<Cardinal> FPalette;
  // The workbook's own number formats (FORMAT records) by id.
  std::unordered_map<Integer, String> FFormats;
  std::vector<Cardinal> FThemeColors;
  // The number format of each XF as cells see it, resolved on first use.
  struct TXFFormat {
    bool FResolved = false;
    String FCode;  // empty for General
    TExcelCellKind FKind = ekNumber;
    bool FPercent = false;
    bool FShapesText = false;  // the code has a section for text
  };
  std::vector<TXFFormat> FXFFormats;
  Integer FDefColWidth = 0;

  void ReadRecords(const uint8_t* Base, size_t Size);
  void ReadSST(const TExcelRecord& Rec);
  void ProcessRecords();
  void ReadPalette(const TExcelRecord& Rec);
  void ReleaseRecords();
  // The record block from ROW records on; returns the index of the record that
  // ended it.
  Integer ReadRowBlock(Integer Index);
  void ReadCellRecord(const TExcelRecord& Rec);
  void ReadFormula(const TExcelRecord& Rec, TExcelCell& Cell);
  void ReadBoundSheetName(const TExcelRecord& BOF);
  void ReadColInfo(const TExcelRecord& Rec);
  void ReadSetup(const TExcelRecord& Rec);
  void ReadMergedCells(const TExcelRecord& Rec);
  // A numeric value's text through the number format of the cell's XF; Missing
  // is the kind when the XF record does not exist.
  void FormatCell(TExcelCell& Cell, Double Value, TExcelCellKind Missing);
  // The resolved format of an existing XF.
  const TXFFormat& XFFormat(Integer XF);
  // A text cell through its XF's text section, when the code has one.
  void FormatTextCell(TExcelCell& Cell);
  // The HTML of a shared string's formatting runs.
  String RichTextHTML(const String& Text, const std::vector<std::pair<Integer, Integer>>& Runs);
};

using TExcelConverter = THtOfficeConverter<TExcelDocument>;
