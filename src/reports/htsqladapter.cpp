/*
 * Runs a query through a dataset supplied by a subclass and writes its records as a DATAPACKET XML
 * tree. GetXML opens the dataset, has DatasetToXML write it, then commits; GetXMLAsync runs the
 * same GetXML on a TAdapterLoadThread, which hands the result over through Synchronize. A non-null
 * fThread marks a load in progress: it bars a second one, and CancelLoad waits for it to clear.
 * The main thread must therefore keep serving synchronised calls for a load to finish. A list of
 * registered type names supplies the classes that CreateAdapter instantiates.
 */
#include "reports/htsqladapter.h"

#include <algorithm>

#include "core/attributes.h"
#include "rtl/base64.h"
#include "rtl/datetime.h"
#include "rtl/stringlist.h"

VM_IMPLEMENT_CLASS(ETooManyFields)
VM_IMPLEMENT_CLASS(THtSQLAdapter)
VM_IMPLEMENT_CLASS(TAdapterLoadThread)
VM_IMPLEMENT_CLASS(THtSQLAdapterClassContainer)
VM_IMPLEMENT_CLASS(THtSQLAdapterClasses)

namespace {

const char16_t* FieldTypeWord(TFieldType t) {
  using enum TFieldType;
  switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftLongWord:
    case ftShortint: case ftByte:
      return u"integer";
    case ftBoolean:
      return u"boolean";
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftExtended: case ftSingle:
      return u"float";
    case ftDate:
      return u"date";
    case ftTime:
      return u"time";
    case ftDateTime: case ftTimeStamp:
      return u"datetime";
    case ftBytes: case ftBlob: case ftGraphic: case ftOraBlob:
      return u"blob";
    default:
      return u"string";
  }
}

String FieldValueText(THtSQLAdapter& A, TField* F) {
  using enum TFieldType;
  const TFieldType t = F->DataType();
  if (t == ftBlob || t == ftGraphic || t == ftOraBlob) return F->IsNull() || !A.BlobEncoder ? String() : A.BlobEncoder(F);
  const Variant v = F->Value();
  if (v.IsNull() || v.IsEmpty()) return String();
  switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftLongWord:
    case ftShortint: case ftByte:
      return IntToStr(v.AsInt64());
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftExtended: case ftSingle: {
      String s = F->AsString();
      // AsString may use a decimal comma, but the packet has a point: "3,5" becomes "3.5".
      for (Char& c : s)
        if (c == u',') c = u'.';
      return s;
    }
    case ftDate: {
      TDateTime d = v.AsDate();
      return d == 0 ? String() : FormatDateTime(u"yyyy-mm-dd", d);
    }
    case ftDateTime: case ftTimeStamp: {
      TDateTime d = v.AsDate();
      // A TDateTime counts days, so small values are taken as times without a date: 0.5 prints as
      // noon through TimeToStr, while 45000.5 prints as "2023-03-15 12:00:00".
      if (d >= 10000) return FormatDateTime(u"yyyy-mm-dd hh:nn:ss", d);
      return d == 0 ? String() : TimeToStr(d);
    }
    case ftString: case ftMemo: case ftWideString: case ftWideMemo: case ftFixedChar: case ftFixedWideChar:
      return v.AsString();
    default:
      return F->AsString();
  }
}

THtSQLAdapterClasses* gAdapterClasses = nullptr;

struct AdapterRegistryCleanup {
  ~AdapterRegistryCleanup() {
    delete gAdapterClasses;
    gAdapterClasses = nullptr;
  }
} gAdapterRegistryCleanup;

}  // namespace

THtSQLAdapter::THtSQLAdapter() {
  // EncodeBlob is virtual and is called when a field is written, so a subclass's override takes
  // effect although the lambda is made in the base constructor.
  BlobEncoder = [this](TField* F) { return EncodeBlob(F); };
}

THtSQLAdapter::~THtSQLAdapter() {
  // The load thread reads fDataset, so it has to end before the dataset is destroyed.
  CancelLoad();
  if (fDataset) DestroyDataset(fDataset);
}

// Call it on the main thread. The wait has to run CheckSynchronize because the load thread blocks
// in Synchronize until it is served; a plain wait would deadlock. A query being opened is not
// interrupted, as the flag is read only before GetXML and at each row.
void THtSQLAdapter::CancelLoad() {
  if (!fThread) return;
  fThread->Cancelled = true;
  // The load's last call, on this (main) thread, clears fThread.
  while (fThread) CheckSynchronize(10);
}

String THtSQLAdapter::EncodeBlob(TField* Field) { return EncodeBase64(Field->AsBytes()); }

TDataSet* THtSQLAdapter::CreateDataset(const String&, const std::vector<Variant>&, TDataSet*) {
  throw EAbstractError();
}

void THtSQLAdapter::DestroyDataset(TDataSet* D) { delete D; }

THtXMLNode* THtSQLAdapter::GetXML(const String& SQL, const std::vector<Variant>& Params) {
  // The kept dataset goes back to CreateDataset for reuse, and the result replaces it. Commit runs
  // only once the packet is complete; an exception while writing skips it.
  fDataset = CreateDataset(SQL, Params, fDataset);
  if (!fDataset || !fDataset->Active()) return nullptr;
  THtXMLNode* r = DatasetToXML(fDataset, RowLimit);
  Commit();
  return r;
}

String THtSQLAdapter::Select(const String& SQL, const std::vector<Variant>& Params) {
  std::unique_ptr<TDataSet> d(CreateDataset(SQL, Params, nullptr));
  if (!d) return String();
  if (d->Active() && !d->Eof() && d->FieldCount() > 0) return d->Fields(0)->AsString();
  return String();
}

// Reports the rows added since the last report, numbered from 0 with both ends included: with a
// delta of 100 the calls carry 0 to 99, then 100 to 199.
void THtSQLAdapter::DoProgress() {
  Integer n = fRows->Count();
  if (OnProgress) OnProgress(this, fRows, LastStartRow, n - 1, nullptr);
  LastStartRow = n;
}

THtXMLNode* THtSQLAdapter::DatasetToXML(TDataSet* D, Integer MaxRows) {
  if (ProgressDelta == 0) ProgressDelta = 1;
  LastProgressRow = 0;
  LastStartRow = 0;
  auto root = std::make_unique<THtXMLNode>(u"DATAPACKET", String(), nullptr);
  THtXMLNode* meta = root->AddNode(new THtXMLNode(u"METADATA", String(), nullptr));
  fRows = root->AddNode(new THtXMLNode(u"ROWDATA", String(), nullptr));
  THtXMLNode* fields = meta->AddNode(new THtXMLNode(u"FIELDS", String(), nullptr));
  const Integer fieldCount = D->FieldCount();
  if (fieldCount > kMaxDatapacketFields) {
    // fRows points into root, which the throw frees.
    fRows = nullptr;
    throw ETooManyFields(u"Too many fields in dataset");
  }
  std::vector<THtNameRef> names;
  names.reserve(size_t(fieldCount));
  for (Integer i = 0; i < fieldCount; ++i) {
    TField* f = D->Fields(i);
    // RunObjectQuery counts on this case when it looks up a row's value for a parameter.
    names.emplace_back(AnsiUpperCase(f->FieldName()));
    THtXMLNode* fd = fields->AddNode(new THtXMLNode(u"FIELD", String(), nullptr));
    fd->SetAttr(u"name", names.back().Text());
    if (!f->DisplayName().empty()) fd->SetAttr(u"caption", f->DisplayName());
    fd->SetAttr(u"type", FieldTypeWord(f->DataType()));
  }
  if (!D->Bof()) D->First();
  const THtNameRef rowName(u"ROW");
  const String rowTag(u"R");
  // A row's attributes are written straight into its list in name order (the
  // list keeps names sorted), ROW among them; of fields whose upper-cased names
  // coincide the last one counts, as it would when set one after the other.
  const Integer kRowSlot = -1;
  std::vector<Integer> order;
  {
    THtAttributes probe(true);
    for (Integer i = kRowSlot; i < fieldCount; ++i) order.push_back(i);
    auto nameOf = [&](Integer i) -> const String& { return i == kRowSlot ? rowName.Text() : names[size_t(i)].Text(); };
    // The sort is stable, so fields of the same name keep their dataset order. The row slot was
    // pushed first and thus gives way to a field named ROW.
    std::stable_sort(order.begin(), order.end(),
                     [&](Integer a, Integer b) { return probe.CompareNames(nameOf(a), nameOf(b)) < 0; });
    std::vector<Integer> unique;
    for (size_t k = 0; k < order.size(); ++k) {
      // Fields ID, NAME and id sort to 0, 2, 1 and the row slot; 0 is dropped because its
      // successor has the same name, leaving 2, 1, -1.
      if (k + 1 < order.size() && probe.CompareNames(nameOf(order[k]), nameOf(order[k + 1])) == 0) continue;
      unique.push_back(order[k]);
    }
    order.swap(unique);
  }
  TAdapterLoadThread* loader = TThread::CurrentThread() == fThread ? fThread : nullptr;
  Integer written = 0;
  while (!D->Eof() && (MaxRows < 1 || written < MaxRows)) {
    if (loader && loader->Cancelled) throw EAbort(u"Load cancelled");
    if (written - LastProgressRow >= ProgressDelta) {
      LastProgressRow = written;
      // Through the main thread only while a load runs on its own thread; a
      // synchronous packet reports directly.
      if (OnProgress) {
        // Cancelled is tested again inside because the main thread may set it after this row's
        // check; CancelLoad then runs the queued call itself. Synchronize blocks the writer, so
        // the handler sees a tree that is not changing.
        if (loader)
          TThread::Synchronize(loader, [this, loader] {
            if (!loader->Cancelled) DoProgress();
          });
        else
          DoProgress();
      }
      if (fInternalOnProgress) fInternalOnProgress(fRows);
    }
    auto* r = new THtXMLNode(rowTag, String(), nullptr);
    fRows->AddNode(r);
    r->CreateAttributes();
    THtAttributes* attrs = r->Attributes();
    attrs->List.clear();
    attrs->List.reserve(order.size());
    for (Integer i : order) {
      String v = i == kRowSlot ? IntToStr(D->RecNo()) : FieldValueText(*this, D->Fields(i));
      // Null and empty fields leave no attribute unless AddEmptyValues is set; the row number is
      // written in either case.
      if (v.empty() && !AddEmptyValues && i != kRowSlot) continue;
      attrs->List.push_back({i == kRowSlot ? rowName : names[size_t(i)], std::move(v)});
    }
    attrs->Count = Integer(attrs->List.size());
    ++written;
    D->Next();
  }
  fRows = nullptr;
  return root.release();
}

void THtSQLAdapter::GetXMLAsync(const String& SQL, const std::vector<Variant>& Params, THtAdapterReadyEvent ReadyEvent,
                                THtAdapterProgressEvent ProgressEvent, TObject* UserData) {
  if (fThread) throw EThread(u"A load is already running");
  auto* t = new TAdapterLoadThread;
  fThread = t;
  t->OnReady = std::move(ReadyEvent);
  OnProgress = std::move(ProgressEvent);
  t->SetFreeOnTerminate(true);
  t->Adapter = this;
  t->SQL = SQL;
  t->Params = Params;
  t->UserData = UserData;
  // Started last, since the thread reads the fields set above. It frees itself when done, and
  // DoReady clears fThread before that, so the pointer does not outlive it.
  t->Start();
}

void TAdapterLoadThread::Execute() {
  Adapter->fLoading = true;
  try {
    if (!Cancelled) XN = Adapter->GetXML(SQL, Params);
  } catch (const Exception& E) {
    XN = nullptr;
    LoadError = E.Message();
  }
  // Cleared before DoReady so that the ready handler sees Loading as false. Once Synchronize
  // returns, nothing here may touch Adapter: fThread is null by then, so the adapter's destructor
  // no longer waits for this thread.
  Adapter->fLoading = false;
  Synchronize([this] { DoReady(); });
}

void TAdapterLoadThread::DoReady() {
  // Cleared first so that the ready handler can start the next load or free the adapter.
  Adapter->fThread = nullptr;
  if (Cancelled) {
    delete XN;
    return;
  }
  if (OnReady) OnReady(Adapter, XN, UserData, LoadError);
}

// ---- Registry ----------------------------------------------------------------

THtSQLAdapterClasses::THtSQLAdapterClasses() = default;

THtSQLAdapterClasses::~THtSQLAdapterClasses() {
  for (Integer i = 0; i < Count(); ++i) delete Objects(i);
}

THtSQLAdapterClass THtSQLAdapterClasses::GetAdapterClass(const String& Name) {
  fSection.Enter();
  THtSQLAdapterClass r = nullptr;
  Integer i = IndexOf(AnsiLowerCase(Name));
  if (i >= 0) r = static_cast<THtSQLAdapterClassContainer*>(Objects(i))->AdapterClass;
  fSection.Leave();
  return r;
}

// Registering a name again swaps the class in its container; adapters already made are unaffected.
void THtSQLAdapterClasses::AddAdapterClass(const String& Name, THtSQLAdapterClass AClass) {
  fSection.Enter();
  String key = AnsiLowerCase(Name);
  Integer i = IndexOf(key);
  if (i >= 0)
    static_cast<THtSQLAdapterClassContainer*>(Objects(i))->AdapterClass = AClass;
  else
    AddObject(key, new THtSQLAdapterClassContainer(AClass));
  fSection.Leave();
}

void RegisterAdapterClass(const String& Name, THtSQLAdapterClass AClass) {
  if (!gAdapterClasses) gAdapterClasses = new THtSQLAdapterClasses;
  gAdapterClasses->AddAdapterClass(Name, AClass);
}

THtSQLAdapterClass FindAdapterClass(const String& Name) {
  return gAdapterClasses ? gAdapterClasses->GetAdapterClass(Name) : nullptr;
}

THtSQLAdapter* CreateAdapter(THtSQLAdapterClass AClass) {
  // The ancestry test is what makes the cast below valid. A null class, as FindAdapterClass gives
  // for an unknown name, comes out as a null adapter.
  if (!AClass || !AClass->InheritsFrom(&THtSQLAdapter::ClassInfo())) return nullptr;
  return static_cast<THtSQLAdapter*>(AClass->CreateObject());
}

// Splits the text at separators without parsing the SQL: "where id=:ID and n>:Min" gives "id" and
// "min". A repeated name is added each time it occurs, since RunObjectQuery passes values by
// position. A lone colon is ignored.
void ExtractSQLParams(const String& SQL, TStrings* List) {
  static constexpr StringView kSeparators = u" ,.+-*/<>=?()[]\r\n";
  size_t i = 0;
  while (i < SQL.size()) {
    while (i < SQL.size() && kSeparators.find(SQL[i]) != StringView::npos) ++i;
    size_t start = i;
    while (i < SQL.size() && kSeparators.find(SQL[i]) == StringView::npos) ++i;
    if (i == start) break;
    String token = Trim(LowerCase(StringView(SQL).substr(start, i - start)));
    if (!token.empty() && token[0] == u':') {
      String name = Trim(StringView(token).substr(1));
      if (!name.empty()) List->Add(name);
    }
  }
}
