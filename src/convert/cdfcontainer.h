// Compound files: the allocation tables and directory of the small file system
// inside binary Office files, and the contents of its streams.
#pragma once

#include <memory>
#include <vector>

#include "rtl/streams.h"

// One directory entry as stored (128 bytes). After loading, the first word of
// ClassId holds the index of the entry's parent storage (0 for top-level
// entries; -1 for the root and for entries the tree walk did not reach).
#pragma pack(push, 1)
struct TCDFDirEntry {
  Char Name[32];
  Word NameLength;
  Byte ObjectType;  // 0 empty, 1 storage, 2 stream, 5 root
  Byte Color;
  Integer LeftSibling;
  Integer RightSibling;
  Integer Child;
  Byte ClassId[16];
  Cardinal StateBits;
  Int64 CreationTime;
  Int64 ModifiedTime;
  Integer StartSector;
  Int64 StreamSize;

  Integer Parent() const;
  void SetParent(Integer Value);
  // The name up to its first zero unit.
  String EntryName() const;
  // The same compared in place.
  bool NameIs(StringView AName) const;
};
#pragma pack(pop)
static_assert(sizeof(TCDFDirEntry) == 128, "a directory entry is stored in 128 bytes");

class TCDFContainer : public TObject {
  VM_CLASS(TCDFContainer, TObject)
 public:
  // Reads the header from the stream's position, then the whole structure; raises
  // EHtOfficeException "Office container file is corrupted" for a bad header.
  explicit TCDFContainer(TStream* AStream);
  ~TCDFContainer() override;

  // The top-level entry of that name (letter case counts); -1 when none.
  Integer IndexOf(const String& Name) const;
  // A top-level stream's contents; raises "DirEntry %s not found".
  std::unique_ptr<TBytesStream> GetStream(const String& Name);
  // Any entry's contents, exactly its size (less when its chain breaks).
  std::unique_ptr<TBytesStream> GetStreamByIndex(Integer Index);

  std::vector<TCDFDirEntry> FEntries;

 private:
  void ReadFAT();
  void ReadMiniFAT();
  void ReadDirectory();
  void ReadMiniStream();
  // Reads sector N whole (missing bytes past the file's end read as 0); false
  // for a sector number outside the file.
  bool ReadSector(Integer N, uint8_t* Buffer);
  // Sector N's bytes: in place when the file is in memory and holds the whole
  // sector, else read into FSectorBuffer; null outside the file.
  const uint8_t* Sector(Integer N);
  // Appends the first Count little-endian words of sector N; false outside the file.
  bool AppendWords(Integer N, std::vector<Integer>& Out, size_t Count);
  // Copies the FAT chain from Start into Out (emptied first), at most Limit bytes;
  // returns the bytes copied.
  size_t ReadChain(Integer Start, TBytes& Out, size_t Limit);
  Integer NextSector(Integer N) const;
  Integer NextMiniSector(Integer N) const;
  uint32_t HeaderWord(size_t Offset) const;

  TStream* FStream;
  // The file's bytes when the stream is one in memory; null else.
  const uint8_t* FMemory = nullptr;
  Int64 FBase = 0;
  Int64 FFileSize = 0;
  size_t FSectorSize = 512;
  size_t FMiniSectorSize = 64;
  // A chain that visits every sector once has this many steps, so no chain, table
  // or stream read from the file is longer: a looping chain ends there.
  size_t FSectorCount = 0;
  std::vector<Integer> FDIFAT;
  std::vector<Integer> FFAT;
  bool FMiniRead = false;
  std::vector<Integer> FMiniFAT;
  TBytes FMiniStream;
  TBytes FSectorBuffer;
  uint8_t FHeader[512] = {};
};
