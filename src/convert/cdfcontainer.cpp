// Compound files. Every table, chain and size taken from the file is checked
// against the file: chains are followed at most as many steps as there are
// sectors, and no buffer is larger than the file could fill.
#include "convert/cdfcontainer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "convert/officedocument.h"

VM_IMPLEMENT_CLASS(TCDFContainer)

namespace {

constexpr Integer kCDFMaxVisits = 4097;
constexpr size_t kCDFMaxDIFATSectors = 1000001;

[[noreturn]] void CDFCorrupted() { throw EHtOfficeException(u"Office container file is corrupted"); }

Integer CDFWord(const uint8_t* P) {
  uint32_t v;
  std::memcpy(&v, P, 4);
  return Integer(v);
}

// Count little-endian words at P after Out's.
void CDFAppendWords(const uint8_t* P, std::vector<Integer>& Out, size_t Count) {
  const size_t at = Out.size();
  Out.resize(at + Count);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(Out.data() + at, P, 4 * Count);
  } else {
    for (size_t i = 0; i < Count; ++i) Out[at + i] = CDFWord(P + 4 * i);
  }
}

}  // namespace

Integer TCDFDirEntry::Parent() const {
  Integer v;
  std::memcpy(&v, ClassId, 4);
  return v;
}

void TCDFDirEntry::SetParent(Integer Value) { std::memcpy(ClassId, &Value, 4); }

String TCDFDirEntry::EntryName() const {
  size_t n = 0;
  while (n < 32 && Name[n] != 0) ++n;
  return String(Name, n);
}

bool TCDFDirEntry::NameIs(StringView AName) const {
  // The name ends where AName does: mostly told apart there or at its first unit.
  const size_t n = AName.size();
  if (n > 32 || (n < 32 && Name[n] != 0)) return false;
  for (size_t i = 0; i < n; ++i)
    if (Name[i] != AName[i] || AName[i] == 0) return false;
  return true;
}

TCDFContainer::TCDFContainer(TStream* AStream) : FStream(AStream) {
  const Int64 pos = FStream->Position();
  FFileSize = FStream->Size();
  if (FStream->Read(FHeader, 512) != 512 || FHeader[0] != 0xD0) CDFCorrupted();
  const Word shift = Word(FHeader[30] | (FHeader[31] << 8));
  const Word miniShift = Word(FHeader[32] | (FHeader[33] << 8));
  if (shift < 7 || shift > 13) CDFCorrupted();
  FSectorSize = size_t(1) << shift;
  // A mini sector larger than a sector cannot be read from the mini stream's sectors.
  if (miniShift > shift) CDFCorrupted();
  FMiniSectorSize = size_t(1) << miniShift;
  // Sectors ReadSector can read: the last one may be cut.
  FSectorCount = FFileSize > Int64(FSectorSize) ? size_t((FFileSize - 1) / Int64(FSectorSize)) : 0;
  (void)pos;
  // A stream in memory is read in place.
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(FStream); memory && memory->Size() == FFileSize)
    FMemory = static_cast<const uint8_t*>(memory->Memory());
  ReadFAT();
  // The mini FAT and mini stream are read with the first small stream asked for.
  ReadDirectory();
}

TCDFContainer::~TCDFContainer() = default;

uint32_t TCDFContainer::HeaderWord(size_t Offset) const { return uint32_t(CDFWord(FHeader + Offset)); }

bool TCDFContainer::ReadSector(Integer N, uint8_t* Buffer) {
  if (N < 0) return false;
  const Int64 at = (Int64(N) + 1) * Int64(FSectorSize);
  if (at >= FFileSize) return false;
  FStream->SetPosition(at);
  const size_t want = size_t(std::min<Int64>(Int64(FSectorSize), FFileSize - at));
  FStream->ReadBuffer(Buffer, Int64(want));
  std::memset(Buffer + want, 0, FSectorSize - want);
  return true;
}

const uint8_t* TCDFContainer::Sector(Integer N) {
  if (N < 0) return nullptr;
  const Int64 at = (Int64(N) + 1) * Int64(FSectorSize);
  if (FMemory && at + Int64(FSectorSize) <= FFileSize) return FMemory + at;
  FSectorBuffer.resize(FSectorSize);
  return ReadSector(N, FSectorBuffer.data()) ? FSectorBuffer.data() : nullptr;
}

bool TCDFContainer::AppendWords(Integer N, std::vector<Integer>& Out, size_t Count) {
  const uint8_t* p = Sector(N);
  if (!p) return false;
  CDFAppendWords(p, Out, Count);
  return true;
}

Integer TCDFContainer::NextSector(Integer N) const {
  return N >= 0 && size_t(N) < FFAT.size() ? FFAT[size_t(N)] : -1;
}

Integer TCDFContainer::NextMiniSector(Integer N) const {
  return N >= 0 && size_t(N) < FMiniFAT.size() ? FMiniFAT[size_t(N)] : -1;
}

void TCDFContainer::ReadFAT() {
  const size_t perSector = FSectorSize / 4;
  const size_t fileSectors = size_t(std::max<Int64>(FFileSize / Int64(FSectorSize), 0));
  FDIFAT.reserve(109);
  CDFAppendWords(FHeader + 76, FDIFAT, 109);
  Integer next = Integer(HeaderWord(68));
  // Each DIFAT sector is a sector of the file: no more of them than the file has.
  for (size_t count = 0; next >= 0 && count < std::min(kCDFMaxDIFATSectors, fileSectors + 1); ++count) {
    // A DIFAT sector's last word links the next one.
    if (!AppendWords(next, FDIFAT, perSector)) break;
    next = FDIFAT.back();
    FDIFAT.pop_back();
  }
  // Room for the FAT sectors the header counts, as far as the file has sectors.
  FFAT.reserve(std::min<size_t>(HeaderWord(44), fileSectors + 1) * perSector);
  for (size_t i = 0; i < FDIFAT.size() && FDIFAT[i] >= 0; ++i)
    if (FFAT.size() >= (fileSectors + 1) * perSector || !AppendWords(FDIFAT[i], FFAT, perSector)) break;
}

void TCDFContainer::ReadMiniFAT() {
  const uint32_t count = HeaderWord(64);
  FMiniFAT.reserve(std::min<size_t>(count, FSectorCount) * (FSectorSize / 4));
  Integer s = Integer(HeaderWord(60));
  for (uint32_t i = 0; i < count && i < FSectorCount; ++i) {
    if (!AppendWords(s, FMiniFAT, FSectorSize / 4)) break;
    s = NextSector(s);
  }
}

void TCDFContainer::ReadDirectory() {
  const Integer first = Integer(HeaderWord(48));
  // Room for the entries of the chain's sectors.
  size_t sectors = 0;
  for (Integer s = first; s >= 0 && sectors < FSectorCount; s = NextSector(s)) ++sectors;
  FEntries.reserve(sectors * (FSectorSize / 128));
  Integer s = first;
  for (size_t steps = 0; s >= 0 && steps < FSectorCount; ++steps) {
    const uint8_t* p = Sector(s);
    if (!p) break;
    const size_t at = FEntries.size();
    FEntries.resize(at + FSectorSize / 128);
    std::memcpy(static_cast<void*>(FEntries.data() + at), p, FSectorSize / 128 * 128);
    s = NextSector(s);
  }
  // Free entries may stand anywhere: every entry is kept, free ones are never
  // walked nor found.
  for (TCDFDirEntry& e : FEntries) e.SetParent(-1);
  if (FEntries.empty()) return;
  const Integer n = Integer(FEntries.size());
  std::vector<std::pair<Integer, Integer>> stack;  // entry, parent
  stack.reserve(16);
  if (FEntries[0].Child >= 0 && FEntries[0].Child < n) stack.emplace_back(FEntries[0].Child, 0);
  Integer visits = 0;
  while (!stack.empty() && visits < kCDFMaxVisits) {
    const auto [i, parent] = stack.back();
    stack.pop_back();
    TCDFDirEntry& e = FEntries[size_t(i)];
    // An entry walked has its parent (0 or more) set.
    if (e.Parent() >= 0 || e.ObjectType == 0) continue;
    ++visits;
    e.SetParent(parent);
    // Left, then right, then the child: pushed in reverse.
    if (e.Child >= 0 && e.Child < n) stack.emplace_back(e.Child, i);
    if (e.RightSibling >= 0 && e.RightSibling < n) stack.emplace_back(e.RightSibling, parent);
    if (e.LeftSibling >= 0 && e.LeftSibling < n) stack.emplace_back(e.LeftSibling, parent);
  }
}

void TCDFContainer::ReadMiniStream() {
  if (FEntries.empty()) return;
  const TCDFDirEntry& root = FEntries[0];
  const uint32_t size = uint32_t(root.StreamSize);
  if (size == 0) return;
  const size_t limit = std::min<size_t>(size, FSectorCount * FSectorSize);
  ReadChain(root.StartSector, FMiniStream, std::max(limit, FSectorSize));
  FMiniStream.resize(std::max(limit, FSectorSize));
}

size_t TCDFContainer::ReadChain(Integer Start, TBytes& Out, size_t Limit) {
  Out.clear();
  Out.reserve(Limit);
  Integer s = Start;
  size_t at = 0, steps = 0;
  while (s >= 0 && at < Limit && steps < FSectorCount) {
    // Files are mostly written in runs of consecutive sectors: one read per run.
    size_t run = 1;
    Integer next = NextSector(s);
    ++steps;
    while (Int64(next) == Int64(s) + Int64(run) && at + run * FSectorSize < Limit && steps < FSectorCount) {
      ++run;
      ++steps;
      next = NextSector(next);
    }
    const Int64 offset = (Int64(s) + 1) * Int64(FSectorSize);
    if (offset >= FFileSize) break;
    // Sectors that start past the file's end end the chain; a partial last one reads as zeros.
    const size_t inFile = size_t((FFileSize - offset + Int64(FSectorSize) - 1) / Int64(FSectorSize));
    const size_t whole = std::min(run, inFile);
    const size_t n = std::min(whole * FSectorSize, Limit - at);
    const size_t avail = size_t(std::min<Int64>(Int64(n), FFileSize - offset));
    // A stream in memory is copied from without filling the room first.
    if (FMemory) {
      const uint8_t* from = FMemory + offset;
      Out.insert(Out.end(), from, from + avail);
    } else {
      Out.resize(at + avail);
      FStream->SetPosition(offset);
      FStream->ReadBuffer(Out.data() + at, Int64(avail));
    }
    Out.resize(at + n);
    at += n;
    if (whole < run) break;
    s = next;
  }
  return at;
}

Integer TCDFContainer::IndexOf(const String& Name) const {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Parent() == 0 && FEntries[i].ObjectType != 0 && FEntries[i].NameIs(Name)) return Integer(i);
  return -1;
}

std::unique_ptr<TBytesStream> TCDFContainer::GetStream(const String& Name) {
  const Integer i = IndexOf(Name);
  if (i < 0) throw EHtOfficeException(u"DirEntry %s not found", {Name});
  return GetStreamByIndex(i);
}

std::unique_ptr<TBytesStream> TCDFContainer::GetStreamByIndex(Integer Index) {
  if (Index < 0 || size_t(Index) >= FEntries.size()) throw EHtOfficeException(u"DirEntry %d not found", {Index});
  const TCDFDirEntry& e = FEntries[size_t(Index)];
  const size_t size = uint32_t(e.StreamSize);
  TBytes out;
  if (size >= HeaderWord(56)) {
    ReadChain(e.StartSector, out, std::min<size_t>(size, FSectorCount * FSectorSize));  // a broken chain gives a cut stream
  } else {
    if (!FMiniRead) {
      FMiniRead = true;
      ReadMiniFAT();
      ReadMiniStream();
    }
    out.resize(std::min(size, FMiniStream.size()));
    Integer s = e.StartSector;
    size_t at = 0;
    for (size_t steps = 0; s >= 0 && at < out.size() && steps <= FMiniFAT.size(); ++steps) {
      const size_t from = size_t(s) * FMiniSectorSize;
      if (from + FMiniSectorSize > FMiniStream.size()) break;
      const size_t n = std::min(FMiniSectorSize, out.size() - at);
      std::memcpy(out.data() + at, FMiniStream.data() + from, n);
      at += n;
      s = NextMiniSector(s);
    }
    out.resize(at);
  }
  return std::make_unique<TBytesStream>(std::move(out));
}
