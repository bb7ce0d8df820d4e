// The StarOffice and OpenDocument spreadsheet reader: the first table of the
// package's content as one sheet with row numbers, column widths, row heights,
// repeated and merged cells. No formatting is converted.
#pragma once

#include <memory>
#include <vector>

#include "convert/oodocument.h"
#include "sheets/excelworkbook.h"

class TSXCConverter : public TOODocument, public TExcelWorkbook {
  VM_CLASS(TSXCConverter, TOODocument)
 public:
  TSXCConverter();
  ~TSXCConverter() override;

  String GetHTML() override { return WorkbookHTML(); }
  String GetText(const THtTextCallback& OnText) override { return WorkbookText(OnText); }
  void Parse() override;
  Integer GetPartCount() override { return 1; }
  // The table is the document's one part.
  TOfficeObject* GetPart(Integer Index) override;
  String GetCSS() override { return WorkbookCSS(); }
  String GetStyledHTML() override { return WorkbookStyledHTML(); }

  // The cell of the table, growing the rows and the row's cells.
  TExcelCell& GetCell(Integer Row, Integer Col);
  bool IsColHidden(Integer Col) const;
  bool IsColEmpty(Integer Col) const;
  bool IsRowEmpty(Integer Row) const;
  const std::vector<TExcelCol>& Cols() const { return Table().FCols; }
  const std::vector<TExcelRow>& Rows() const { return Table().FRows; }

 private:
  std::unique_ptr<THtXMLNode> FStylesPart;
  THtXMLNode* FBody = nullptr;
  THtXMLNode* FAutoStyles = nullptr;

  const TExcelSheet& Table() const { return *GetSheet(0); }
  // The first child of the automatic style named Name, nil when there is none.
  THtXMLNode* StyleProperties(const String& Name);
  void ReadTable(TExcelSheet* Sheet);
  void ReadRow(THtXMLNode* Row, Integer Index);
};

using TSXCConverterInt = THtOfficeConverter<TSXCConverter>;
