// Data adapters: a query text and its parameters turned into a datapacket, the XML
// table form of the report engine (DATAPACKET > METADATA > FIELDS > FIELD, and
// ROWDATA > R rows). The base writes a run-time dataset made by a subclass; adapter
// classes are registered under type names. A load can run on a thread of its own
// and report progress and completion on the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/xmlnode.h"
#include "dataset/dataset.h"
#include "rtl/hashedstringlist.h"
#include "rtl/threads.h"

VM_EXCEPTION(ETooManyFields, Exception)

inline constexpr Integer kMaxDatapacketFields = 256;

class THtSQLAdapter;
class TAdapterLoadThread;

using TBlobEncodeFunction = std::function<String(TField* Field)>;
using THtAdapterProgressEvent =
    std::function<void(THtSQLAdapter* Sender, THtXMLNode* XML, Integer StartRow, Integer EndRow, TObject* UserData)>;
// The receiver owns XML (nil after an error, LoadError then holds the message).
using THtAdapterReadyEvent =
    std::function<void(THtSQLAdapter* Sender, THtXMLNode* XML, TObject* UserData, const String& LoadError)>;
// A class reference of the THtSQLAdapter family (its CreateObject is the virtual constructor).
using THtSQLAdapterClass = const TClass*;

class THtSQLAdapter : public TObject {
  VM_CLASS(THtSQLAdapter, TObject)
 public:
  THtSQLAdapter();
  // A load still running is cancelled and waited for (CancelLoad).
  ~THtSQLAdapter() override;

  // Stops a background load at its next row and waits for it (running the main
  // thread's queued calls meanwhile); none of its callbacks runs afterwards. The
  // base destructor calls it, but by then a subclass's own members are gone while
  // the load may still run its GetXML: owners call it before freeing an adapter
  // (the report document does for its adapters), and subclasses whose queries
  // read members of their own call it first in their destructors.
  void CancelLoad();

  // The default blob encoder: the bytes in Base64 with CR LF after every 76 characters.
  virtual String EncodeBlob(TField* Field);
  // An open dataset for the query; D is the one kept from the previous call (nil for
  // Select) and may be reused. The base has none.
  virtual TDataSet* CreateDataset(const String& SQL, const std::vector<Variant>& Params, TDataSet* D);
  virtual void DestroyDataset(TDataSet* D);
  // The datapacket of the query (the caller owns it); nil when no open dataset came.
  virtual THtXMLNode* GetXML(const String& SQL, const std::vector<Variant>& Params);
  // The text of the first field of the first record; empty when there is none.
  virtual String Select(const String& SQL, const std::vector<Variant>& Params);
  virtual void Commit() {}
  // Runs GetXML on a thread of its own; ReadyEvent (and ProgressEvent, which
  // replaces OnProgress) run on the main thread.
  void GetXMLAsync(const String& SQL, const std::vector<Variant>& Params, THtAdapterReadyEvent ReadyEvent,
                   THtAdapterProgressEvent ProgressEvent, TObject* UserData);

  // The dataset writer: at most MaxRows records (below 1: all).
  THtXMLNode* DatasetToXML(TDataSet* D, Integer MaxRows);

  TBlobEncodeFunction BlobEncoder;
  THtAdapterProgressEvent OnProgress;
  bool Loading() const { return fLoading.load(); }
  bool AddEmptyValues = false;
  bool PreserveAttributeCase = false;
  // Called on the writing thread with the ROWDATA element whenever a progress
  // report is due.
  std::function<void(THtXMLNode* Rows)> fInternalOnProgress;
  Integer ProgressDelta = 0;
  THtXMLNode* ReportContext = nullptr;
  THtXMLNode* MasterData = nullptr;
  Integer RowLimit = 0;

 protected:
  TDataSet* fDataset = nullptr;

 private:
  friend class TAdapterLoadThread;
  void DoProgress();

  std::atomic<bool> fLoading{false};
  Integer LastProgressRow = 0;
  Integer LastStartRow = 0;
  THtXMLNode* fRows = nullptr;
  TAdapterLoadThread* fThread = nullptr;
};

class TAdapterLoadThread : public TThread {
  VM_CLASS(TAdapterLoadThread, TThread)
 public:
  String LoadError;
  THtAdapterReadyEvent OnReady;
  THtSQLAdapter* Adapter = nullptr;
  TObject* UserData = nullptr;
  String SQL;
  std::vector<Variant> Params;
  THtXMLNode* XN = nullptr;
  // Set on the main thread when the adapter goes away: the writer stops at the
  // next row and no callback runs.
  std::atomic<bool> Cancelled{false};

 protected:
  void Execute() override;

 private:
  void DoReady();
};

// The registry of adapter classes by lower-cased type name, behind a lock.
class THtSQLAdapterClassContainer : public TObject {
  VM_CLASS(THtSQLAdapterClassContainer, TObject)
 public:
  explicit THtSQLAdapterClassContainer(THtSQLAdapterClass AClass) : AdapterClass(AClass) {}
  THtSQLAdapterClass AdapterClass;
};

class THtSQLAdapterClasses : public THashedStringList {
  VM_CLASS(THtSQLAdapterClasses, THashedStringList)
 public:
  THtSQLAdapterClasses();
  ~THtSQLAdapterClasses() override;
  THtSQLAdapterClass GetAdapterClass(const String& Name);
  void AddAdapterClass(const String& Name, THtSQLAdapterClass AClass);

 private:
  TCriticalSection fSection;
};

void RegisterAdapterClass(const String& Name, THtSQLAdapterClass AClass);
THtSQLAdapterClass FindAdapterClass(const String& Name);
// A new adapter of the class registered under Name; nil when none is.
THtSQLAdapter* CreateAdapter(THtSQLAdapterClass AClass);
// Appends the names of the ":name" parameters of a query text, lower-cased, in order.
void ExtractSQLParams(const String& SQL, TStrings* List);
