/*
 * Keeps a process-wide table from folded name and type to blocks of compiled-in data, and reads
 * such blocks as streams. Registration and lookup build their keys the same way and share one
 * lock. The table holds addresses and sizes, not copies, so a stream over a block points straight
 * at the registered bytes.
 */
#include "rtl/resources.h"

#include <map>
#include <mutex>

VM_IMPLEMENT_CLASS(TResourceStream)

namespace {

struct Block {
  const uint8_t* data;
  size_t size;
};

struct Registry {
  std::mutex lock;
  std::map<std::string, Block> blocks;
};

// Built on the first call, so a registration made during static initialization finds it ready.
Registry& Resources() {
  static Registry r;
  return r;
}

std::string Upper(std::string_view name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return k;
}

// Raw data is keyed by its name alone; another type puts its name in front.
std::string Key(std::string_view name, std::string_view type) {
  // The name Logo with type bitmap gives BITMAP, the byte 1, then LOGO; an empty type counts as
  // RCDATA.
  std::string t = Upper(type);
  if (t.empty() || t == "RCDATA") return Upper(name);
  return t + '\x01' + Upper(name);
}

}  // namespace

String ResourceTypeName(Integer AType) {
  switch (AType) {
    case 2: return String(RT_BITMAP);
    case 10: return String(RT_RCDATA);
    default: return u"#" + IntToStr(AType);
  }
}

void RegisterResource(const char* Name, const uint8_t* Data, size_t Size, StringView Type) {
  Registry& r = Resources();
  std::lock_guard<std::mutex> guard(r.lock);
  // emplace leaves an entry already there untouched, so the check below compares the new block
  // with the first by address and size, not content.
  auto [it, added] = r.blocks.emplace(Key(Name, StringToUTF8(Type)), Block{Data, Size});
  if (!added && (it->second.data != Data || it->second.size != Size))
    throw Exception(u"Resource %s registered twice", {Name});
}

bool FindResourceData(StringView Name, const uint8_t*& Data, size_t& Size) {
  return FindResourceData(Name, RT_RCDATA, Data, Size);
}

bool FindResourceData(StringView Name, StringView Type, const uint8_t*& Data, size_t& Size) {
  Registry& r = Resources();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.blocks.find(Key(StringToUTF8(Name), StringToUTF8(Type)));
  if (it == r.blocks.end()) return false;
  Data = it->second.data;
  Size = it->second.size;
  return true;
}

TResourceStream::TResourceStream(const String& ResName) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!FindResourceData(ResName, data, size)) throw EResNotFound(u"Resource %s not found", {ResName});
  // The cast only satisfies SetPointer's type; Write raises instead of touching the data.
  SetPointer(const_cast<uint8_t*>(data), Int64(size));
}

TResourceStream::TResourceStream(NativeUInt Instance, const String& ResName, StringView ResType) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!FindResourceData(ResName, ResType, data, size)) throw EResNotFound(u"Resource %s not found", {ResName});
  SetPointer(const_cast<uint8_t*>(data), Int64(size));
}

Integer TResourceStream::Write(const void* Buffer, Integer Count) {
  throw EStreamError(u"Can't write to a read-only resource stream");
}
