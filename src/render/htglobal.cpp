#include "render/htglobal.h"
#include "render/svg/svgelements.h"

#include "core/faststringlist.h"
#include "core/filetext.h"
#include "core/urlcoding.h"
#include "css/stylesheet.h"
#include "render/document.h"
#include "render/docanimation.h"
#include "render/imageloader.h"
#include "render/scriptadapter.h"
#include "rtl/fileutils.h"
#include "rtl/resources.h"

VM_IMPLEMENT_CLASS(THtVirtualImageSource)
VM_IMPLEMENT_CLASS(THtVirtualImageRes)
VM_IMPLEMENT_CLASS(THtGlobal)

namespace {

const String kUnit = u"Source\\htmldraw";

// The unit's state: made by InitializeRender, freed by FinalizeRender.
struct TUnitState {
  std::unique_ptr<std::mutex> Lock;
  THtGlobal* Instance = nullptr;  // set by THtGlobal's constructor
  IPtr<IHtGlobal> Global;
  std::unique_ptr<TSelfStyles> SelfSheets, DocumentSheets;
};

TUnitState& Unit() {
  static TUnitState u;
  return u;
}

}  // namespace

// ---- Style sheet caches --------------------------------------------------------------------

std::shared_ptr<TCSSStyleSheet> TSelfStyles::FindSS(const String& Key) {
  std::lock_guard<std::mutex> g(FLock);
  auto it = FSheets.find(Key);
  return it == FSheets.end() ? nullptr : it->second;
}

std::shared_ptr<TCSSStyleSheet> TSelfStyles::AddSS(const String& Key, std::shared_ptr<TCSSStyleSheet> StyleSheet) {
  std::lock_guard<std::mutex> g(FLock);
  // Texts that differ per element (positions written as attributes, changed by
  // every drag) would grow the cache for the life of the process: past the bound
  // it starts over. Sheets in use stay with the elements holding them.
  if (FSheets.size() >= kMaxSelfStyles && !FSheets.contains(Key)) FSheets.clear();
  auto [it, added] = FSheets.emplace(Key, StyleSheet);
  if (added && it->second) it->second->Key = Key;
  return it->second;
}

Integer TSelfStyles::Count() {
  std::lock_guard<std::mutex> g(FLock);
  return Integer(FSheets.size());
}

void TSelfStyles::Clear() {
  std::lock_guard<std::mutex> g(FLock);
  FSheets.clear();
}

namespace {

// Used before start-up or after shut-down, the caches still work (empty ones
// made on demand), so that a stray style pass never touches freed memory.
TSelfStyles& CacheOf(std::unique_ptr<TSelfStyles>& Slot) {
  static TSelfStyles fallback;
  return Slot ? *Slot : fallback;
}

}  // namespace

TSelfStyles& SelfStyleSheets() { return CacheOf(Unit().SelfSheets); }
TSelfStyles& DocumentStyleSheets() { return CacheOf(Unit().DocumentSheets); }

// ---- Virtual image sources -------------------------------------------------------------------

bool THtVirtualImageRes::GetImage(const String& URL, TBytes& ImageData, Integer /*DPI*/) {
  String name = URL;
  String type = String(RT_BITMAP);
  if (const size_t p = URL.find(u':'); p != String::npos) {
    name = URL.substr(0, p);
    const String t = URL.substr(p + 1);
    Integer n = 0;
    type = TryStrToInt(t, n) ? ResourceTypeName(n) : t;
  }
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (name.empty() || !FindResourceData(name, type, data, size)) return false;
  ImageData.assign(data, data + size);
  return true;
}

// ---- The global services ----------------------------------------------------------------------

THtGlobal::THtGlobal() : ScriptAdapterClass(&THtScriptAdapter::ClassInfo()) {
  TUnitState& u = Unit();
  if (u.Instance) throw Exception(u"Only single instance of THtGlobal is allowed");
  u.Instance = this;
  FStyles = std::make_unique<TFastStringList>();
  FSources = std::make_unique<TFastStringList>();
  FSources->SetOwnsObjects(true);
  FSources->SetSorted(true);
}

THtGlobal::~THtGlobal() {
  TUnitState& u = Unit();
  if (u.Instance == this) u.Instance = nullptr;
}

TStrings* THtGlobal::GetStyles() { return FStyles.get(); }

void THtGlobal::SetStyles(TStrings* Value) {
  if (Value)
    FStyles->Assign(Value);
  else
    FStyles->Clear();
}

TCSSStyleSheet* THtGlobal::StyleSheet() {
  if (!FStyleSheet) {
    FStyleSheet = std::make_shared<TCSSStyleSheet>();
    FStylesParsed = -1;
  }
  // Lines are consumed by position: those added since the last call are parsed
  // as one text, joined without a separator.
  const Integer last = FStyles->Count() - 1;
  String text;
  for (Integer i = FStylesParsed + 1; i <= last; ++i) text += FStyles->Strings(i);
  if (last > FStylesParsed) FStylesParsed = last;
  FStyleSheet->Parse(text, -1, false);
  return FStyleSheet.get();
}

namespace {

bool HasPrefix(StringView S, StringView Prefix) { return S.size() >= Prefix.size() && S.substr(0, Prefix.size()) == Prefix; }

}  // namespace

String THtGlobal::GetURL(THtDocument* Sender, const String& Url, TElement* Element) {
  if (OnGetUrl) return OnGetUrl(Sender, Url, Element);
  // A local file is named by the URL without its query or fragment
  // ("pygments.css?v=4f649999"); a URL of another scheme keeps them.
  const size_t colon = Url.find(u':');
  const bool local = colon == String::npos || colon == 1 || HasPrefix(Url, u"file:");
  String name = URLDecode(local ? URLWithoutQuery(Url) : Url);
  // "/" stays the separator: a leading "/" (or a file URL) is already absolute,
  // a ":" marks a scheme (never prefixed), "//" names a host (nothing is fetched).
  if (HasPrefix(name, u"file://")) name.erase(0, 7);
  const bool relative = name.find(u':') == String::npos && !HasPrefix(name, u"\\\\") && !HasPrefix(name, u"//") &&
                        !HasPrefix(name, u"/");
  if (relative) {
    const String base = Sender && !Sender->CurrentFile.empty() ? Sender->CurrentFile : ProgramFileName();
    name = ExtractFilePath(base) + name;
  }
  if (HasPrefix(name, u"//") || name.empty() || !FileExists(name) || DirectoryExists(name)) return String();
  try {
    return ReadFileText(name);
  } catch (const Exception&) {
    return String();
  }
}

namespace {

String SourceName(const String& Url, String* Rest) {
  const size_t p = Url.find(u'/');
  if (Rest) *Rest = p == String::npos ? String() : Url.substr(p + 1);
  return LowerCase(p == String::npos ? Url : Url.substr(0, p));
}

}  // namespace

bool THtGlobal::IsVirtualImage(const String& Url) {
  Integer i = 0;
  return FSources->Find(SourceName(Url, nullptr), i);
}

bool THtGlobal::GetImage(THtDocument* Sender, const String& URL, TBytes& ImageData) {
  String rest;
  Integer i = 0;
  if (!FSources->Find(SourceName(URL, &rest), i)) return false;
  auto* src = static_cast<THtVirtualImageSource*>(FSources->Objects(i));
  return src && src->GetImage(rest, ImageData, Sender ? Sender->DPI : 96);
}

void THtGlobal::RegisterVirtualImageSource(const String& SourceName, THtVirtualImageSource* AImageSource) {
  FSources->AddObject(LowerCase(SourceName), AImageSource);
}

THtGlobal* HtGlobalInstance() { return Unit().Instance; }

IPtr<IHtGlobal> GetHtGlobal() {
  TUnitState& u = Unit();
  Assert(u.Lock != nullptr, kUnit);
  std::lock_guard<std::mutex> g(*u.Lock);
  if (!u.Global) u.Global = IPtr<IHtGlobal>(new THtGlobal);
  return u.Global;
}

// ---- Start-up and shut-down -----------------------------------------------------------------------

void InitializeRender() {
  TUnitState& u = Unit();
  if (u.Lock) return;
  u.Lock = std::make_unique<std::mutex>();
  u.SelfSheets = std::make_unique<TSelfStyles>();
  u.DocumentSheets = std::make_unique<TSelfStyles>();
  InitElementClasses();
  InitializeSVG();
  GetHtGlobal()->RegisterVirtualImageSource(u"_resource", new THtVirtualImageRes);
}

void FinalizeRender() {
  TUnitState& u = Unit();
  if (!u.Lock) return;
  FreeAnimationThread();
  FreeHtImageLoader();
  u.SelfSheets.reset();
  u.DocumentSheets.reset();
  u.Global = nullptr;
  u.Lock.reset();
}
