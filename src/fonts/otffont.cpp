/*
 * Reads and writes fonts in the sfnt and WOFF containers. A load makes table objects from the
 * directory, then fills them in an order that lets a table read the ones it depends on; a WOFF
 * file is first unpacked to an sfnt in memory and takes the same path. The list FTables owns the
 * tables, while links such as Head and Glyf only point at them. A save converts pending glyphs,
 * makes the tables in a fixed order and works out head's checksum adjustment after that, as it
 * covers the whole font.
 */
#include "fonts/otffont.h"

#include <algorithm>
#include <unordered_set>

#include "core/lists.h"
#include "core/textutils.h"
#include "core/urlcoding.h"
#include "core/htzip.h"
#include "fonts/cfffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_hmtx.h"
#include "fonts/otftables_layout.h"
#include "fonts/otftables_maxp.h"
#include "fonts/otftables_name.h"
#include "fonts/otftables_os2.h"
#include "fonts/otftables_post.h"
#include "rtl/streams.h"

VM_IMPLEMENT_CLASS(TOTFTable)
VM_IMPLEMENT_CLASS(TOTFUnknownTable)
VM_IMPLEMENT_CLASS(TOTFFont)

namespace {
// The first four bytes of a file, read as a big-endian number: version 1.0 for TrueType outlines,
// the letters "OTTO" for CFF outlines, "wOFF" for the compressed container.
constexpr Cardinal kTrueType = 0x00010000;
constexpr Cardinal kOTTO = 0x4F54544F;
constexpr Cardinal kWOFF = 0x774F4646;

// Gives fewer bytes than asked for, down to none, when the stream ends early. Callers that need
// the full count compare the size afterwards.
TBytes ReadStreamBytes(TStream& Stream, size_t Count) {
  const Int64 left = Stream.Size() - Stream.Position();
  const size_t n = left <= 0 ? 0 : std::min<size_t>(Count, size_t(left));
  TBytes b(n);
  if (n) Stream.ReadBuffer(b.data(), Integer(n));
  return b;
}

void WriteStreamBytes(TStream& Stream, const TBytes& Bytes) {
  if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), Integer(Bytes.size()));
}

// Count may be at most 4, the size of the array. AlignStream asks for 0 to 3: at 10 bytes from the
// start it writes 2.
void WriteZeros(TStream& Stream, size_t Count) {
  static const uint8_t zeros[4] = {};
  Stream.WriteBuffer(zeros, Integer(Count));
}

// Zero bytes until (position - Start) is a multiple of 4.
void AlignStream(TStream& Stream, Int64 Start) { WriteZeros(Stream, size_t((4 - (Stream.Position() - Start) % 4) % 4)); }

}  // namespace

// ---- tables -------------------------------------------------------------------

TOTFTable* TOTFTableMeta::Create(TOTFFont* Font) const { throw EAbstractError(); }

// From here on the font's list owns the table, so whoever made it with a font must not delete it.
TOTFTable::TOTFTable(TOTFFont* AFont) : Font(AFont) {
  if (Font) Font->AddTable(this);
}

// The table parses a copy of its own bytes, so its reader ends where the table ends. Loaded keeps
// the last loop of TOTFFont::LoadFromStream from reading it a second time.
void TOTFTable::LoadFromStream(TStream& Stream, Cardinal ALength, Cardinal ATag) {
  Tag = ATag;
  Loaded = true;
  const TBytes bytes = ReadStreamBytes(Stream, ALength);
  TOTFReader R(bytes);
  ReadData(R);
}

void TOTFTable::SaveToStream(TStream& Stream) {
  TOTFWriter W;
  WriteData(W);
  WriteStreamBytes(Stream, W.Data());
}

void TOTFUnknownTable::ReadData(TOTFReader& R) { Data = R.Bytes(R.Size()); }

void TOTFUnknownTable::WriteData(TOTFWriter& W) { W.Bytes(Data); }

// Null tells the loader to drop the table. A tag without a class of its own, "CFF " among them, is
// held as raw bytes and written back unchanged; ConvertOTTO parses the CFF program from those
// bytes.
TOTFTableClass OTFTableClassForTag(Cardinal Tag) {
  switch (Tag) {
    case OTFTag("cmap"): return &TOTFCMAPTable::ClassInfo();
    case OTFTag("head"): return &TOTFFontHeaderTable::ClassInfo();
    case OTFTag("hhea"): return &TOTFHHeaderTable::ClassInfo();
    case OTFTag("hmtx"): return &TOTFHMetricsTable::ClassInfo();
    case OTFTag("maxp"): return &TOTFMaxProfileTable::ClassInfo();
    case OTFTag("name"): return &TOTFNameTable::ClassInfo();
    case OTFTag("OS/2"): return &TOTFOS2Table::ClassInfo();
    case OTFTag("post"): return &TOTFPostScriptTable::ClassInfo();
    case OTFTag("loca"): return &TOTFLocaTable::ClassInfo();
    case OTFTag("glyf"): return &TOTFGlyphTable::ClassInfo();
    case OTFTag("kern"): return &TOTFKerningTable::ClassInfo();
    case OTFTag("GPOS"): return &TOTFGPOSTable::ClassInfo();
    case OTFTag("GSUB"): return &TOTFGSUBTable::ClassInfo();
    case OTFTag("FFTM"): return nullptr;
    default: return &TOTFUnknownTable::ClassInfo();
  }
}

// ---- the font -----------------------------------------------------------------

TOTFFont::TOTFFont() : FTables(std::make_unique<THtObjectList>(true)) {}

TOTFFont::~TOTFFont() = default;

void TOTFFont::AddTable(TOTFTable* Table) { FTables->Add(static_cast<TObject*>(Table)); }

Integer TOTFFont::TableCount() const { return FTables->Count(); }

TOTFTable* TOTFFont::Tables(Integer Index) const {
  return static_cast<TOTFTable*>(static_cast<TObject*>(FTables->Items(Index)));
}

TOTFTable* TOTFFont::FindTable(Cardinal Tag) const {
  for (Integer i = 0; i < TableCount(); ++i)
    if (Tables(i)->Tag == Tag) return Tables(i);
  return nullptr;
}

void TOTFFont::DeleteTable(Cardinal Tag) {
  for (Integer i = 0; i < TableCount(); ++i) {
    TOTFTable* t = Tables(i);
    if (t->Tag != Tag) continue;
    // A link left pointing at the freed table would be used after the free.
    TOTFTable** links[] = {reinterpret_cast<TOTFTable**>(&Cmap), reinterpret_cast<TOTFTable**>(&Head),
                           reinterpret_cast<TOTFTable**>(&Hhea), reinterpret_cast<TOTFTable**>(&Maxp),
                           reinterpret_cast<TOTFTable**>(&Name), reinterpret_cast<TOTFTable**>(&Hmtx),
                           reinterpret_cast<TOTFTable**>(&OS2),  reinterpret_cast<TOTFTable**>(&Post),
                           reinterpret_cast<TOTFTable**>(&Loca), reinterpret_cast<TOTFTable**>(&Glyf),
                           reinterpret_cast<TOTFTable**>(&GPOS), reinterpret_cast<TOTFTable**>(&GSUB),
                           reinterpret_cast<TOTFTable**>(&Kern), reinterpret_cast<TOTFTable**>(&CFF)};
    for (TOTFTable** link : links)
      if (*link == t) *link = nullptr;
    FTables->Delete(i);
    return;
  }
}

void TOTFFont::SetTrueType(bool Value) { sfntVersion = Value ? kTrueType : kOTTO; }

// Glyphs in use are converted first, since the program is dropped once the tables have cleared the
// rest. A glyph not in use may keep its Pending mark; with no program left, ReadyGlyph returns it
// unconverted.
void TOTFFont::ClearUnusedGlyphs() {
  ConvertPendingGlyphs(true);
  for (Integer i = 0; i < TableCount(); ++i) Tables(i)->ClearUnused();
  FPendingProgram.reset();
  if (!Glyf || !Glyf->HasRecords()) return;
  const bool metrics = Hmtx && Hmtx->HasRecords();
  for (size_t i = 0; i < Glyf->Glyphs.size(); ++i) {
    TOTFGlyph& g = Glyf->Glyphs[i];
    if (g.Used) continue;
    g.XMin = g.YMin = g.XMax = g.YMax = 0;
    g.LeftSideBearing = 0;
    // A shift left here would be added to the cleared bearing by ApplyEditedSideBearings at the
    // next save.
    g.XMinShift = 0;
    if (!metrics) continue;
    // Glyphs past the full records have only a side bearing, counted from the end of Metrics: with
    // 10 records, glyph 12 uses LeftSideBearings[2].
    if (i < Hmtx->Metrics.size())
      Hmtx->Metrics[i].lsb = 0;
    else if (i - Hmtx->Metrics.size() < Hmtx->LeftSideBearings.size())
      Hmtx->LeftSideBearings[i - Hmtx->Metrics.size()] = 0;
  }
}

String TOTFFont::GetGlyphName(Integer Glyph) const { return Post ? Post->GetGlyphName(Glyph) : String(); }

Integer TOTFFont::GetAdvanceWidth(Integer Glyph) const {
  if (!Hhea || !Hmtx || Hmtx->Metrics.empty()) return 0;
  const size_t g = Word(Glyph);
  // Glyphs past the full records share the last advance, which lets a monospaced font store just
  // one. The smaller of the two counts is used, so an hhea that claims more records than hmtx
  // holds does not lead past the end of the vector.
  const size_t n = std::min<size_t>(Hhea->numberOfHMetrics, Hmtx->Metrics.size());
  return g < n ? Hmtx->Metrics[g].advanceWidth : Hmtx->Metrics.back().advanceWidth;
}

// ---- sfnt ---------------------------------------------------------------------

Cardinal TOTFFont::TableBytesAllowed(TStream& Stream, const TOTFTable* Table) {
  // Tables of a valid font do not overlap, so together they fit in the file; a
  // hostile directory pointing many tables at the same large range gets the
  // rest of them empty.
  const Int64 left = Stream.Size() - Int64(Table->Offset);
  const UInt64 present = left <= 0 ? 0 : std::min<UInt64>(Table->Length, UInt64(left));
  // A table over the budget loads as empty and uses none of it, so a smaller one after it can
  // still be read.
  if (present > FLoadBudget) return 0;
  FLoadBudget -= present;
  return Cardinal(present);
}

TOTFTable* TOTFFont::LoadMainTable(TStream& Stream, Cardinal Tag, bool Required) {
  TOTFTable* t = FindTable(Tag);
  if (!t) {
    if (Required) throw EHtFontException(u"Required table %s not found in font file", {OTFTagToStr(Tag)});
    return nullptr;
  }
  Stream.SetPosition(t->Offset);
  t->LoadFromStream(Stream, TableBytesAllowed(Stream, t), Tag);
  return t;
}

// Works in two passes: the directory gives table objects that know their offset and length, then
// the contents are read. Offsets are used as positions in the stream, so the font has to start at
// position 0.
void TOTFFont::LoadFromStream(TStream& Stream) {
  FPendingProgram.reset();
  const TBytes header = ReadStreamBytes(Stream, 12);
  TOTFReader H(header);
  sfntVersion = H.U32();
  numTables = H.U16();
  searchRange = H.U16();
  entrySelector = H.U16();
  rangeShift = H.U16();
  // A cut or lying file is refused, naming what is missing, rather than read
  // as a font of blank glyphs.
  const TBytes dir = ReadStreamBytes(Stream, size_t(numTables) * 16);
  // (An empty file holds no tables at all; the required ones are missing.)
  if ((!header.empty() && header.size() < 12) || dir.size() < size_t(numTables) * 16)
    throw EHtFontException(u"Font file ends inside its table directory");
  TOTFReader D(dir);
  const size_t records = numTables;
  bool cffFlavoured = false;
  const UInt64 fileSize = UInt64(std::max<Int64>(Stream.Size(), 0));
  // The allowance is twice the file plus 64 KB, 265536 bytes for a file of 100000, so tables that
  // share some data still load.
  FLoadBudget = 2 * fileSize + 65536;
  for (size_t i = 0; i < records; ++i) {
    TOTFTableRecord r;
    r.tag = D.U32();
    r.checkSum = D.U32();
    r.offset = D.U32();
    r.length = D.U32();
    // (The table the loader drops may be cut: nothing of it is read.)
    if (r.tag != OTFTag("FFTM") && UInt64(r.offset) + r.length > fileSize)
      throw EHtFontException(u"Table %s runs past the end of the font file", {OTFTagToStr(r.tag)});
    Directory.push_back(r);
    const TOTFTableClass cls = OTFTableClassForTag(r.tag);
    if (!cls) continue;
    // Creating the table with this font adds it to FTables. Tag has to be set now, because
    // LoadMainTable finds a table by its tag before the contents are read.
    TOTFTable* t = cls->Create(this);
    t->Offset = r.offset;
    t->Length = r.length;
    t->Tag = r.tag;
    // maxp, head and hhea may then be missing, since LoadFromCFF builds its own from the program.
    if (r.tag == OTFTag("CFF ")) cffFlavoured = true;
  }

  // loca reads head and maxp, hmtx reads hhea and maxp, glyf reads maxp and loca.
  auto link = [](TOTFTable* t, auto*& field) {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(field)>>;
    // The field's type decides which class is accepted. A table of another class gives null, so
    // code that uses a link needs only a null check.
    field = t && t->Is<T>() ? static_cast<T*>(t) : nullptr;
  };
  link(LoadMainTable(Stream, OTFTag("maxp"), !cffFlavoured), Maxp);
  link(LoadMainTable(Stream, OTFTag("head"), !cffFlavoured), Head);
  link(LoadMainTable(Stream, OTFTag("hhea"), !cffFlavoured), Hhea);
  link(LoadMainTable(Stream, OTFTag("loca"), sfntVersion != kOTTO), Loca);
  link(LoadMainTable(Stream, OTFTag("hmtx"), false), Hmtx);
  link(LoadMainTable(Stream, OTFTag("glyf"), false), Glyf);
  link(LoadMainTable(Stream, OTFTag("OS/2"), false), OS2);
  link(LoadMainTable(Stream, OTFTag("cmap"), false), Cmap);
  link(LoadMainTable(Stream, OTFTag("name"), false), Name);
  link(LoadMainTable(Stream, OTFTag("post"), false), Post);
  link(LoadMainTable(Stream, OTFTag("GPOS"), false), GPOS);
  link(LoadMainTable(Stream, OTFTag("GSUB"), false), GSUB);
  link(LoadMainTable(Stream, OTFTag("kern"), false), Kern);
  link(LoadMainTable(Stream, OTFTag("CFF "), false), CFF);
  // What is left are tables without a link and further tables whose tag was already loaded.
  for (Integer i = 0; i < TableCount(); ++i) {
    TOTFTable* t = Tables(i);
    if (t->Loaded) continue;
    Stream.SetPosition(t->Offset);
    t->LoadFromStream(Stream, TableBytesAllowed(Stream, t), t->Tag);
  }
  // Conversion comes last because it takes over loaded tables, such as the font's cmap, names and
  // advances.
  if (sfntVersion != kTrueType && CFF) ConvertOTTO();
}

void TOTFFont::LoadFromBytes(const TBytes& Bytes) {
  TBytesStream S(Bytes);
  LoadFromStream(S);
}

void TOTFFont::LoadFromFile(const String& FileName) {
  TFileStream S(FileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(S);
}

void TOTFFont::ClearSaved() {
  for (Integer i = 0; i < TableCount(); ++i) Tables(i)->Saved = false;
}

std::vector<TOTFTable*> TOTFFont::SaveOrder() const {
  std::vector<TOTFTable*> order;
  std::unordered_set<const TOTFTable*> placed;
  // Linked tables come first, with glyf ahead of loca as the saves need it. The set keeps a linked
  // table from being listed again from FTables.
  TOTFTable* linked[] = {OS2, Cmap, Head, Hhea, Maxp, Name, Hmtx, Glyf, Loca, Post};
  for (TOTFTable* t : linked)
    if (t && placed.insert(t).second) order.push_back(t);
  for (Integer i = 0; i < TableCount(); ++i)
    if (placed.insert(Tables(i)).second) order.push_back(Tables(i));
  return order;
}

// An edit that moves a glyph's left edge moves its side bearing by as much, so
// renderers that place the outline by its side bearing draw it where it was.
void TOTFFont::ApplyEditedSideBearings() {
  if (!Glyf || !Glyf->HasRecords()) return;
  const bool metrics = Hmtx && Hmtx->HasRecords();
  for (size_t i = 0; i < Glyf->Glyphs.size(); ++i) {
    TOTFGlyph& g = Glyf->Glyphs[i];
    if (!g.XMinShift) continue;
    if (metrics) {
      SmallInt* lsb = nullptr;
      if (i < Hmtx->Metrics.size())
        lsb = &Hmtx->Metrics[i].lsb;
      else if (i - Hmtx->Metrics.size() < Hmtx->LeftSideBearings.size())
        lsb = &Hmtx->LeftSideBearings[i - Hmtx->Metrics.size()];
      // A shift of -10 turns a side bearing of 50 into 40.
      if (lsb) *lsb = SmallInt(*lsb + g.XMinShift);
    }
    // Reset so that a second save does not move the bearing again.
    g.XMinShift = 0;
  }
}

// Writes the header and an empty directory, then the tables, and goes back to fill in the
// directory and head's adjustment, so the stream must allow seeking. Offsets count from the
// starting position, so the font may follow other data.
void TOTFFont::SaveToStream(TStream& Stream) {
  const Int64 start = Stream.Position();
  if (sfntVersion == 0) sfntVersion = kTrueType;
  numTables = Word(TableCount());
  // The fields serve a binary search over 16-byte records: for 10 tables they are 128, 3 and 32.
  const TOTFSearchFields sf = OTFSearchFields(numTables, 16);
  searchRange = sf.SearchRange;
  entrySelector = sf.EntrySelector;
  rangeShift = sf.RangeShift;
  TOTFWriter H;
  H.U32(sfntVersion);
  H.U16(numTables);
  H.U16(searchRange);
  H.U16(entrySelector);
  H.U16(rangeShift);
  WriteStreamBytes(Stream, H.Data());
  WriteStreamBytes(Stream, TBytes(size_t(numTables) * 16));
  // This comes before ApplyEditedSideBearings, because converting a glyph overwrites its side
  // bearing and would lose the shift of an edit.
  ConvertPendingGlyphs(false);
  ClearSaved();
  Directory.clear();
  ApplyEditedSideBearings();
  // head's checksum is taken with its adjustment at 0; the adjustment is set
  // once the whole file's sum is known.
  if (Head) Head->checkSumAdjustment = 0;
  Int64 headAt = -1;
  // Tables that summarise others rely on this order: glyf fills loca before loca
  // is written.
  TBytesStream buffer;
  for (TOTFTable* t : SaveOrder()) {
    AlignStream(Stream, start);
    TOTFTableRecord r;
    r.tag = t->Tag;
    r.offset = Cardinal(Stream.Position() - start);
    buffer.SetSize(0);
    t->SaveToStream(buffer);
    const TBytes& table = buffer.Bytes();
    r.length = Cardinal(table.size());
    r.checkSum = OTFCheckSum(table);
    WriteStreamBytes(Stream, table);
    // checkSumAdjustment lies 8 bytes into head and takes 4, so a shorter table has no place for
    // it and headAt stays -1.
    if (t == Head && table.size() >= 12) headAt = start + r.offset + 8;
    t->Saved = true;
    Directory.push_back(r);
  }
  const Int64 end = Stream.Position();
  // Readers may search the directory by tag, so its records are sorted; the tables stay where they
  // were written.
  std::stable_sort(Directory.begin(), Directory.end(),
                   [](const TOTFTableRecord& a, const TOTFTableRecord& b) { return a.tag < b.tag; });
  TOTFWriter D;
  for (const TOTFTableRecord& r : Directory) {
    D.U32(r.tag);
    D.U32(r.checkSum);
    D.U32(r.offset);
    D.U32(r.length);
  }
  Stream.SetPosition(start + 12);
  WriteStreamBytes(Stream, D.Data());
  if (headAt >= 0) {
    // Every table starts at a multiple of 4 with zero padding between, so the
    // file's sum is the header's and directory's plus the tables' checksums.
    Cardinal sum = OTFCheckSum(H.Data()) + OTFCheckSum(D.Data());
    for (const TOTFTableRecord& r : Directory) sum += r.checkSum;
    Head->checkSumAdjustment = OTFCheckSumAdjustment(sum);
    TOTFWriter A;
    A.U32(Head->checkSumAdjustment);
    Stream.SetPosition(headAt);
    WriteStreamBytes(Stream, A.Data());
  }
  Stream.SetPosition(end);
}

void TOTFFont::SaveToFile(const String& FileName) {
  TFileStream S(FileName, fmCreate);
  SaveToStream(S);
}

// ---- WOFF ---------------------------------------------------------------------

namespace {
// The lengths tell how a table is stored: equal means plain bytes, a smaller compLength means zlib
// data. The checksum is that of the unpacked table.
struct TWOFFRecord {
  Cardinal tag = 0, offset = 0, compLength = 0, origLength = 0, origChecksum = 0;
};
}  // namespace

// Rebuilds a plain sfnt in memory and passes it to LoadFromStream. The flavor becomes its
// signature, so CFF outlines in a WOFF file are converted there like those of an "OTTO" file.
void TOTFFont::LoadFromWOFFStream(TStream& Stream) {
  // The file is untrusted: every table must lie inside it and inflate to exactly
  // its stated size.
  const Int64 fileSize = Stream.Size();
  Stream.SetPosition(0);
  const TBytes header = ReadStreamBytes(Stream, 44);
  if (header.size() < 44) throw EHtFontException(u"WOFF file is damaged");
  TOTFReader H(header);
  H.U32();  // signature, not checked
  const Cardinal flavor = H.U32();
  H.U32();  // length
  const Word tableCount = H.U16();
  const TBytes dir = ReadStreamBytes(Stream, size_t(tableCount) * 20);
  if (dir.size() < size_t(tableCount) * 20) throw EHtFontException(u"WOFF file is damaged");
  TOTFReader D(dir);
  std::vector<TWOFFRecord> records(tableCount);
  // Tables do not overlap: together they fit in the file.
  UInt64 stored = 0;
  for (TWOFFRecord& r : records) {
    r.tag = D.U32();
    r.offset = D.U32();
    r.compLength = D.U32();
    r.origLength = D.U32();
    r.origChecksum = D.U32();
    if (UInt64(r.offset) + r.compLength > UInt64(fileSize))
      throw EHtFontException(u"WOFF table %s lies outside the file", {OTFTagToStr(r.tag)});
    if (r.compLength > r.origLength) throw EHtFontException(u"WOFF table %s is damaged", {OTFTagToStr(r.tag)});
    stored += r.compLength;
    if (stored > UInt64(fileSize)) throw EHtFontException(u"WOFF file is damaged");
  }

  TOTFWriter sfnt;
  const TOTFSearchFields sf = OTFSearchFields(tableCount, 16);
  sfnt.U32(flavor);
  sfnt.U16(tableCount);
  sfnt.U16(sf.SearchRange);
  sfnt.U16(sf.EntrySelector);
  sfnt.U16(sf.RangeShift);
  sfnt.Zeros(size_t(tableCount) * 16);
  size_t p = 12;
  for (const TWOFFRecord& r : records) {
    Stream.SetPosition(r.offset);
    TBytes stored = ReadStreamBytes(Stream, r.compLength);
    TBytes table;
    if (r.compLength == r.origLength) {
      table = std::move(stored);
    } else {
      // The table may not inflate beyond the length the directory gives it.
      try {
        THtZIP::ZDecompress(stored, table, r.origLength);
      } catch (const EZLibError&) {
        throw EHtFontException(u"WOFF table %s is damaged", {OTFTagToStr(r.tag)});
      }
    }
    if (table.size() != r.origLength) throw EHtFontException(u"WOFF table %s is damaged", {OTFTagToStr(r.tag)});
    sfnt.PutU32At(p, r.tag);
    sfnt.PutU32At(p + 4, r.origChecksum);
    // Size is read before the table is appended, so it is the table's offset; Align4 after each
    // table keeps the offsets multiples of 4.
    sfnt.PutU32At(p + 8, Cardinal(sfnt.Size()));
    sfnt.PutU32At(p + 12, r.origLength);
    p += 16;
    sfnt.Bytes(table);
    sfnt.Align4();
  }
  TBytesStream S(sfnt.Data());
  LoadFromStream(S);
}

void TOTFFont::LoadFromWOFFFile(const String& FileName) {
  TFileStream S(FileName, fmOpenRead | fmShareDenyNone);
  LoadFromWOFFStream(S);
}

void TOTFFont::SaveToWOFFStream(TStream& Stream) {
  ConvertPendingGlyphs(false);
  const Int64 start = Stream.Position();
  const Word count = Word(TableCount());
  WriteStreamBytes(Stream, TBytes(44 + size_t(count) * 20));
  ClearSaved();
  ApplyEditedSideBearings();
  if (Head) Head->checkSumAdjustment = 0;
  // Every table is made first: head's adjustment covers the sfnt the file
  // decodes to, whose directory needs every checksum.
  const std::vector<TOTFTable*> order = SaveOrder();
  // Entry i of order, tables and records belongs to the same table until records is sorted for the
  // directory, so that sort has to wait until the data is written.
  std::vector<TBytes> tables(order.size());
  std::vector<TWOFFRecord> records(order.size());
  std::vector<TOTFTableRecord> sfntDirectory(order.size());
  // In the loop this is the offset of the next table in the unpacked sfnt, and afterwards the size
  // of the whole. With 10 tables it starts at 172, and a 54-byte head, padded to 56, moves it to
  // 228.
  UInt64 totalSfntSize = 12 + 16 * UInt64(count);
  size_t headIndex = SIZE_MAX;
  for (size_t i = 0; i < order.size(); ++i) {
    TOTFTable* t = order[i];
    TBytesStream buffer;
    t->SaveToStream(buffer);
    tables[i] = buffer.Bytes();
    records[i].tag = t->Tag;
    records[i].origLength = Cardinal(tables[i].size());
    records[i].origChecksum = OTFCheckSum(tables[i]);
    sfntDirectory[i] = {t->Tag, records[i].origChecksum, Cardinal(totalSfntSize), records[i].origLength};
    totalSfntSize += (UInt64(records[i].origLength) + 3) / 4 * 4;
    if (t == Head && tables[i].size() >= 12) headIndex = i;
    t->Saved = true;
  }
  if (headIndex != SIZE_MAX) {
    std::stable_sort(sfntDirectory.begin(), sfntDirectory.end(),
                     [](const TOTFTableRecord& a, const TOTFTableRecord& b) { return a.tag < b.tag; });
    const TOTFSearchFields sf = OTFSearchFields(count, 16);
    TOTFWriter H;
    H.U32(sfntVersion);
    H.U16(count);
    H.U16(sf.SearchRange);
    H.U16(sf.EntrySelector);
    H.U16(sf.RangeShift);
    for (const TOTFTableRecord& r : sfntDirectory) {
      H.U32(r.tag);
      H.U32(r.checkSum);
      H.U32(r.offset);
      H.U32(r.length);
    }
    Cardinal sum = OTFCheckSum(H.Data());
    // The checksum counted for head is the one taken with its adjustment at 0, and the directory
    // keeps that value too.
    for (const TWOFFRecord& r : records) sum += r.origChecksum;
    Head->checkSumAdjustment = OTFCheckSumAdjustment(sum);
    TBytes& head = tables[headIndex];
    // The table's bytes are already made, so the field is patched in them, highest byte first.
    for (int k = 0; k < 4; ++k) head[8 + k] = uint8_t(Head->checkSumAdjustment >> (24 - 8 * k));
  }
  for (size_t i = 0; i < order.size(); ++i) {
    AlignStream(Stream, start);
    TWOFFRecord& r = records[i];
    r.offset = Cardinal(Stream.Position() - start);
    const TBytes& table = tables[i];
    const TBytes* stored = &table;
    TBytes packed;
    // Packed data is kept only if it is smaller, because equal lengths mark a plain table:
    // LoadFromWOFFStream would take packed bytes of the same size for the table itself. Tables
    // under 256 bytes are stored plain without trying.
    if (table.size() >= 256) {
      THtZIP::Compress(table, packed, false);
      if (packed.size() < table.size()) stored = &packed;
    }
    r.compLength = Cardinal(stored->size());
    WriteStreamBytes(Stream, *stored);
    TBytes().swap(tables[i]);
  }
  AlignStream(Stream, start);
  const Int64 end = Stream.Position();
  std::stable_sort(records.begin(), records.end(),
                   [](const TWOFFRecord& a, const TWOFFRecord& b) { return a.tag < b.tag; });
  TOTFWriter H;
  H.U32(kWOFF);
  H.U32(sfntVersion);
  H.U32(Cardinal(end - start));
  H.U16(count);
  H.U16(0);
  H.U32(Cardinal(totalSfntSize));
  H.U16(1);
  H.U16(0);
  H.Zeros(20);  // metadata and private blocks
  for (const TWOFFRecord& r : records) {
    H.U32(r.tag);
    H.U32(r.offset);
    H.U32(r.compLength);
    H.U32(r.origLength);
    H.U32(r.origChecksum);
  }
  Stream.SetPosition(start);
  WriteStreamBytes(Stream, H.Data());
  Stream.SetPosition(end);
}

void TOTFFont::SaveToWOFFFile(const String& FileName) {
  TFileStream S(FileName, fmCreate);
  SaveToWOFFStream(S);
}

// This is a full save, so it also converts pending glyphs and applies edited side bearings in this
// font. The base64 text loses its line breaks, which a quoted CSS string cannot contain.
String TOTFFont::AsCSSFontFace(const String& FamilyName) {
  TBytesStream S;
  SaveToWOFFStream(S);
  const String data = ReplaceAll(BytesToBase64(S.Bytes()), u"\r\n", u"");
  return u"@font-face {font-family: '" + FamilyName + u"'; src:url('data:font/woff;base64," + data +
         u"') format('woff');}";
}

// ---- converters -----------------------------------------------------------------

TBytes TOTFFont::TTFtoWOFF(const TBytes& Bytes, const String& NewFamilyName) {
  // The bytes are loaded and saved again, not just repacked, so an "OTTO" font comes out with
  // TrueType outlines. Without a name table the new family name is ignored.
  TOTFFont font;
  font.ConversionOnly = true;
  font.LoadFromBytes(Bytes);
  if (!NewFamilyName.empty() && font.Name) font.Name->Rename(NewFamilyName);
  TBytesStream S;
  font.SaveToWOFFStream(S);
  return S.Bytes();
}

TBytes TOTFFont::WOFFtoTTF(const TBytes& Bytes, const String& NewFamilyName) {
  TOTFFont font;
  font.ConversionOnly = true;
  TBytesStream in(Bytes);
  font.LoadFromWOFFStream(in);
  // The new name is set between load and save, so the lengths and checksums written cover it.
  if (!NewFamilyName.empty() && font.Name) font.Name->Rename(NewFamilyName);
  TBytesStream S;
  font.SaveToStream(S);
  return S.Bytes();
}
