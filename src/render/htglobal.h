// The process-wide services of the document engine: the script adapter class new
// documents instantiate, a URL callback that can replace file access, a global
// style text with the sheet parsed from it, the text behind a URL, and virtual
// image sources (a URL whose part before the first "/" names a registered source).
// Beside them the two caches of parsed style sheets keyed by their CSS text, and
// the start-up and shut-down of the render library.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "rtl/intf.h"
#include "rtl/stringlist.h"

class TCSSStyleSheet;
class TElement;
class THtDocument;
class THtImage;
class TFastStringList;

// Answers the text of the resource a URL names (Sender may be nil).
using TGetUrlEvent = std::function<String(THtDocument* Sender, const String& Url, TElement* Element)>;

// A source of images addressed as "<source>/<name>".
class THtVirtualImageSource : public TObject {
  VM_CLASS(THtVirtualImageSource, TObject)
 public:
  virtual bool GetImage(const String& URL, TBytes& ImageData, Integer DPI) = 0;
};

// Images from the program's own resources: "name" (a bitmap resource) or
// "name:type" (a type number such as 10 for raw data, or a type name).
class THtVirtualImageRes : public THtVirtualImageSource {
  VM_CLASS(THtVirtualImageRes, THtVirtualImageSource)
 public:
  bool GetImage(const String& URL, TBytes& ImageData, Integer DPI) override;
};

using CHtScriptAdapter = const TClass*;

class IHtGlobal : public virtual IInterface {
 public:
  virtual CHtScriptAdapter GetScriptAdapterClass() = 0;
  virtual void SetScriptAdapterClass(CHtScriptAdapter Value) = 0;
  virtual TGetUrlEvent GetOnGetUrl() = 0;
  virtual void SetOnGetUrl(TGetUrlEvent Value) = 0;
  // The list itself: callers add lines to it.
  virtual TStrings* GetStyles() = 0;
  virtual void SetStyles(TStrings* Value) = 0;
  virtual String GetURL(THtDocument* Sender, const String& Url, TElement* Element) = 0;
  // Drops a document's pending background loads (none while no loader runs).
  virtual void UnsubscribeLoads(THtDocument* Doc) = 0;
  // Queues Image for the background loader, made on first use (imageloader.cpp).
  virtual void LoadImage(const String& Url, THtDocument* Doc, THtImage* Image) = 0;
  // The global sheet, with the style lines added since the last call parsed in.
  virtual TCSSStyleSheet* StyleSheet() = 0;
  virtual bool IsVirtualImage(const String& Url) = 0;
  virtual bool GetImage(THtDocument* Sender, const String& URL, TBytes& ImageData) = 0;
  // The registry owns the source from then on.
  virtual void RegisterVirtualImageSource(const String& SourceName, THtVirtualImageSource* AImageSource) = 0;
};

class THtGlobal : public TInterfacedObject, public IHtGlobal {
  VM_CLASS(THtGlobal, TInterfacedObject)
 public:
  // Raises "Only single instance of THtGlobal is allowed" when one exists.
  THtGlobal();
  ~THtGlobal() override;

  CHtScriptAdapter GetScriptAdapterClass() override { return ScriptAdapterClass; }
  void SetScriptAdapterClass(CHtScriptAdapter Value) override { ScriptAdapterClass = Value; }
  TGetUrlEvent GetOnGetUrl() override { return OnGetUrl; }
  void SetOnGetUrl(TGetUrlEvent Value) override { OnGetUrl = std::move(Value); }
  TStrings* GetStyles() override;
  void SetStyles(TStrings* Value) override;
  String GetURL(THtDocument* Sender, const String& Url, TElement* Element) override;
  void UnsubscribeLoads(THtDocument* Doc) override;
  void LoadImage(const String& Url, THtDocument* Doc, THtImage* Image) override;
  TCSSStyleSheet* StyleSheet() override;
  bool IsVirtualImage(const String& Url) override;
  bool GetImage(THtDocument* Sender, const String& URL, TBytes& ImageData) override;
  void RegisterVirtualImageSource(const String& SourceName, THtVirtualImageSource* AImageSource) override;

  CHtScriptAdapter ScriptAdapterClass;
  TGetUrlEvent OnGetUrl;

 private:
  std::unique_ptr<TFastStringList> FStyles;
  std::unique_ptr<TFastStringList> FSources;  // lower-cased name -> source (owned)
  std::shared_ptr<TCSSStyleSheet> FStyleSheet;
  Integer FStylesParsed = -1;
};

// The process-wide services, made on first call. Fails an assertion before the
// render library's start-up or after its shut-down.
IPtr<IHtGlobal> GetHtGlobal();
// The services when they exist (between start-up and shut-down), else nil; never
// makes them.
THtGlobal* HtGlobalInstance();

// A cache of parsed style sheets keyed by the exact CSS text they came from; the
// sheets are shared with whoever uses them. Safe from any thread.
class TSelfStyles {
 public:
  static constexpr size_t kMaxSelfStyles = 8192;
  // The sheet stored under Key, or nil.
  std::shared_ptr<TCSSStyleSheet> FindSS(const String& Key);
  // The stored sheet when Key has one (StyleSheet is then dropped), else
  // StyleSheet, now stored with its Key set.
  std::shared_ptr<TCSSStyleSheet> AddSS(const String& Key, std::shared_ptr<TCSSStyleSheet> StyleSheet);
  Integer Count();
  void Clear();

 private:
  std::mutex FLock;
  std::unordered_map<String, std::shared_ptr<TCSSStyleSheet>> FSheets;
};

// The cache of elements' own style attributes (element cascade) and that of
// document style texts (ParseStyles with SharedStyles).
TSelfStyles& SelfStyleSheets();
TSelfStyles& DocumentStyleSheets();

// The render library's start-up: the unit lock, the style caches, the tag
// registry and the global services with the "_resource" image source. Both are
// idempotent; Finalize frees what Initialize made.
void InitializeRender();
void FinalizeRender();
