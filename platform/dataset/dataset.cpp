/*
 * Walks a dataset by record number and turns the current record's variants into text, numbers,
 * dates or bytes. A field stores no value: its getters go through Value, which asks the owning
 * dataset for its column at FRecNo, so the same TField answers anew after each Next. Fields are
 * added while the dataset is closed, then Open moves to the first record. Records can be appended
 * before or during the walk.
 */
#include "dataset/dataset.h"

#include "rtl/datetime.h"
#include "rtl/floattext.h"

VM_IMPLEMENT_CLASS(EDatabaseError)
VM_IMPLEMENT_CLASS(TField)
VM_IMPLEMENT_CLASS(TDataSet)
VM_IMPLEMENT_CLASS(TMemDataSet)

TField::TField(TDataSet* ADataSet, Integer AIndex, const String& AFieldName, TFieldType ADataType)
    : FDataSet(ADataSet), FIndex(AIndex), FFieldName(AFieldName), FDataType(ADataType) {}

bool TField::IsBlob() const {
  using enum TFieldType;
  switch (FDataType) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo:
      return true;
    default:
      return false;
  }
}

// Null when closed or past the end, so there AsString gives an empty text and the numeric getters
// 0.
Variant TField::Value() const { return FDataSet->Active() && !FDataSet->Eof() ? FDataSet->GetFieldValue(FIndex) : NullVariant(); }

bool TField::IsNull() const {
  Variant v = Value();
  return v.IsNull() || v.IsEmpty();
}

String TField::AsString() const {
  Variant v = Value();
  if (v.IsNull() || v.IsEmpty()) return String();
  using enum TFieldType;
  switch (FDataType) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftLongWord:
    case ftShortint: case ftByte:
      return IntToStr(v.AsInt64());
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftExtended: case ftSingle:
      return FloatToStr(v.AsDouble());
    case ftBoolean:
      return v.AsBoolean() ? String(u"True") : String(u"False");
    case ftDate:
      return DateToStr(v.AsDate());
    case ftTime:
      return TimeToStr(v.AsDate());
    case ftDateTime: case ftTimeStamp:
      return DateTimeToStr(v.AsDate());
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftOraBlob: case ftTypedBinary: {
      // Raw bytes are widened one by one, with no code page conversion.
      if (v.VType() == varString) {
        const AnsiString& b = v.RawBytes();
        return String(b.begin(), b.end());
      }
      return v.AsString();
    }
    default:
      return v.AsString();
  }
}

Integer TField::AsInteger() const { return IsNull() ? 0 : Value().AsInteger(); }
Int64 TField::AsLargeInt() const { return IsNull() ? 0 : Value().AsInt64(); }
Double TField::AsFloat() const { return IsNull() ? 0 : Value().AsDouble(); }
TDateTime TField::AsDateTime() const { return IsNull() ? 0 : Value().AsDate(); }

TBytes TField::AsBytes() const {
  Variant v = Value();
  if (v.IsNull() || v.IsEmpty()) return {};
  if (v.VType() == varString) {
    const AnsiString& b = v.RawBytes();
    return TBytes(b.begin(), b.end());
  }
  String s = v.AsString();
  TBytes r;
  r.reserve(s.size());
  // Keeps the low 8 bits of each character: U+0141 gives 0x41.
  for (Char c : s) r.push_back(uint8_t(c));
  return r;
}

TDataSet::~TDataSet() = default;

void TDataSet::Open() {
  FActive = true;
  First();
}

void TDataSet::Close() {
  FActive = false;
  FBof = FEof = true;
}

void TDataSet::First() {
  FRecNo = 0;
  FBof = true;
  // An empty dataset has Bof and Eof both true, so a loop until Eof runs zero times.
  FEof = !FActive || RecordCount() == 0;
}

void TDataSet::Next() {
  if (FEof) return;
  ++FRecNo;
  FBof = false;
  // With 2 records, the second Next sets FRecNo to 2, one past the last, and Eof.
  FEof = FRecNo >= RecordCount();
}

TField* TDataSet::FindField(const String& Name) const {
  for (const auto& f : FFields)
    if (SameText(f->FieldName(), Name)) return f.get();
  return nullptr;
}

TField* TDataSet::AddField(const String& Name, TFieldType Type, const String& DisplayLabel) {
  if (FActive) throw EDatabaseError(u"Cannot perform this operation on an open dataset");
  // The count before the push is the new field's 0-based index, which GetFieldValue receives.
  FFields.push_back(std::make_unique<TField>(this, FieldCount(), Name, Type));
  FFields.back()->SetDisplayLabel(DisplayLabel);
  return FFields.back().get();
}

void TMemDataSet::AppendRecord(std::vector<Variant> Values) {
  // Pads a short list with Null and cuts values beyond the last field.
  Values.resize(size_t(FieldCount()), NullVariant());
  FRecords.push_back(std::move(Values));
  // A walk that ended after 2 records stands at FRecNo 2; the third record makes the count 3, so
  // the cursor is now on it and Eof is cleared.
  if (FActive && FEof && FRecNo == RecordCount() - 1) FEof = false;
}

Variant TMemDataSet::GetFieldValue(Integer Field) const {
  if (FRecNo < 0 || FRecNo >= RecordCount() || Field < 0 || Field >= FieldCount()) return NullVariant();
  return FRecords[size_t(FRecNo)][size_t(Field)];
}
