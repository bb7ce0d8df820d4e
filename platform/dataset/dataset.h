// The run time's database layer, reduced to what the report adapters read: a
// dataset of typed fields walked record by record, and an in-memory dataset that
// hosts and tests fill.
#pragma once

#include <memory>
#include <vector>

#include "rtl/sysutils.h"
#include "rtl/variant.h"

// The field types, in the run time's order. Scoped, since the reflection layer's
// float kinds already use two of the names; code that switches over the kinds
// says `using enum TFieldType;`.
enum class TFieldType : uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
  ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
  ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
  ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
  ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection, ftParams,
  ftStream, ftTimeStampOffset, ftObject, ftSingle
};

VM_EXCEPTION(EDatabaseError, Exception)

class TDataSet;

// One column of a dataset; its value is that of the dataset's current record.
class TField : public TObject {
  VM_CLASS(TField, TObject)
 public:
  TField(TDataSet* ADataSet, Integer AIndex, const String& AFieldName, TFieldType ADataType);

  TDataSet* DataSet() const { return FDataSet; }
  Integer Index() const { return FIndex; }
  const String& FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  const String& DisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(const String& v) { FDisplayLabel = v; }
  // The display label, else the field name.
  const String& DisplayName() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  bool IsBlob() const;

  Variant Value() const;
  bool IsNull() const;
  // The field's text: numbers with FloatToStr/IntToStr, dates with DateToStr,
  // TimeToStr and DateTimeToStr, booleans "True"/"False", blobs their bytes one
  // character each; empty for null.
  String AsString() const;
  Integer AsInteger() const;
  Int64 AsLargeInt() const;
  Double AsFloat() const;
  TDateTime AsDateTime() const;
  TBytes AsBytes() const;

 private:
  TDataSet* FDataSet;
  Integer FIndex;
  String FFieldName;
  TFieldType FDataType;
  String FDisplayLabel;
};

// A dataset walked from First to Eof with Next. Subclasses give the values.
class TDataSet : public TObject {
  VM_CLASS(TDataSet, TObject)
 public:
  ~TDataSet() override;

  bool Active() const { return FActive; }
  virtual void Open();
  virtual void Close();
  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  virtual void First();
  virtual void Next();
  virtual Integer RecordCount() const = 0;
  // 0-based number of the current record.
  Integer RecNo() const { return FRecNo; }

  Integer FieldCount() const { return Integer(FFields.size()); }
  TField* Fields(Integer Index) const { return FFields.at(size_t(Index)).get(); }
  TField* FindField(const String& Name) const;
  TField* AddField(const String& Name, TFieldType Type, const String& DisplayLabel = String());

  // The value of a field in the current record (Null when none).
  virtual Variant GetFieldValue(Integer Field) const = 0;

 protected:
  bool FActive = false;
  bool FBof = true;
  bool FEof = true;
  Integer FRecNo = 0;

 private:
  std::vector<std::unique_ptr<TField>> FFields;
};

// Records held in memory, one Variant per field.
class TMemDataSet : public TDataSet {
  VM_CLASS(TMemDataSet, TDataSet)
 public:
  // Values in field order; missing ones are Null.
  void AppendRecord(std::vector<Variant> Values);
  Integer RecordCount() const override { return Integer(FRecords.size()); }
  Variant GetFieldValue(Integer Field) const override;

 private:
  std::vector<std::vector<Variant>> FRecords;
};
