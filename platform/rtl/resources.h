// Resources: data files compiled into the program and found by name.
//
// A library embeds files with vm_embed_resources(<library> NAME path ...) in its
// CMakeLists.txt; that generates `void <library>_RegisterResources()`, which the
// library's Initialize<Library>() declares and calls. Names are compared with ASCII
// letters folded.
#pragma once

#include "rtl/streams.h"

// The module and type arguments of the run-time's resource calls: the program has
// one module. Resources have a type: raw data (RCDATA, what vm_embed_resources
// registers) unless registered with another.
inline constexpr NativeUInt HInstance = 0;
inline constexpr StringView RT_RCDATA = u"RCDATA";
inline constexpr StringView RT_BITMAP = u"BITMAP";
// The type named by a resource type number: 2 BITMAP, 10 RCDATA, others "#n".
String ResourceTypeName(Integer AType);

// Adds a block of data that lives as long as the program. Registering a name
// again with the same block does nothing; with another block it raises.
void RegisterResource(const char* Name, const uint8_t* Data, size_t Size, StringView Type = RT_RCDATA);
// The block registered under a name and type (letter case ignored in both); false
// when there is none.
bool FindResourceData(StringView Name, const uint8_t*& Data, size_t& Size);
bool FindResourceData(StringView Name, StringView Type, const uint8_t*& Data, size_t& Size);

// A read-only stream over a resource. A missing resource raises EResNotFound
// "Resource %s not found"; writing raises EStreamError.
class TResourceStream : public TCustomMemoryStream {
  VM_CLASS(TResourceStream, TCustomMemoryStream)
 public:
  explicit TResourceStream(const String& ResName);
  TResourceStream(NativeUInt Instance, const String& ResName, StringView ResType);
  using TCustomMemoryStream::Write;
  Integer Write(const void* Buffer, Integer Count) override;
};
