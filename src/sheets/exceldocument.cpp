/*
 * Turns a workbook's record stream into sheets in two passes over the records. Parse picks the
 * byte source, and ReadRecords indexes the records as pointers into those bytes while it gathers
 * the workbook-wide tables. ProcessRecords then walks the index to fill FCurrentSheet. Cell styles
 * are computed between the passes, because cell values are formatted through them. Once filled,
 * FRecords must not change: the index lists, the CONTINUE lookup and ReadFormula all work from a
 * record's place in it. The bytes must live as long as the records, so ReleaseRecords drops both
 * together.
 */
#include "sheets/exceldocument.h"

#include <algorithm>
#include <cstring>

#include "convert/cdfcontainer.h"
#include "core/faststring.h"
#include "core/serialize.h"
#include "css/stylesets.h"
#include "rtl/codepages.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"
#include "sheets/excelformats.h"

VM_IMPLEMENT_CLASS(TExcelDocument)

namespace {

const char16_t* const kBiffUnit = u"Source\\office\\source\\htoffice";

enum : Word {
  kBiffNumber2 = 0x0003,
  kBiffLabel2 = 0x0004,
  kBiffFormula = 0x0006,
  kBiffFilePass = 0x002F,
  kBiffPrintHeaders = 0x002A,
  kBiffFont = 0x0031,
  kBiffContinue = 0x003C,
  kBiffCodePage = 0x0042,
  kBiffDefColWidth = 0x0055,
  kBiffFormat = 0x041E,
  kBiffColInfo = 0x007D,
  kBiffBoundSheet = 0x0085,
  kBiffPalette = 0x0092,
  kBiffSetup = 0x00A1,
  kBiffMulRK = 0x00BD,
  kBiffMulBlank = 0x00BE,
  kBiffDBCell = 0x00D7,
  kBiffXF = 0x00E0,
  kBiffMergedCells = 0x00E5,
  kBiffSST = 0x00FC,
  kBiffLabelSST = 0x00FD,
  kBiffBlank = 0x0201,
  kBiffNumber = 0x0203,
  kBiffLabel = 0x0204,
  kBiffBoolErr = 0x0205,
  kBiffString = 0x0207,
  kBiffRow = 0x0208,
  kBiffArray = 0x0221,
  kBiffShrFmla = 0x04BC,
  kBiffRK = 0x027E,
  kBiffBOF = 0x0809,
  kBiffXFExt = 0x087D,
};

// Room after the stream so that a record cut off by the end reads as zeros.
constexpr size_t kBiffPadding = 0x10004;

// Each byte becomes the character of the same code, 0x00 to 0xFF. BIFF8 stores a string this way
// when the high byte of its characters is zero, so no code page is involved.
String BiffLatin1(const uint8_t* P, size_t N) {
  String s(N, u'\0');
  for (size_t i = 0; i < N; ++i) s[i] = Char(P[i]);
  return s;
}

// Bytes from 0x80 up mean nothing without a code page and become '?', so the result still has N
// characters.
String BiffASCII(const uint8_t* P, size_t N) {
  String s(N, u'\0');
  for (size_t i = 0; i < N; ++i) s[i] = P[i] < 0x80 ? Char(P[i]) : u'?';
  return s;
}

// Count is in characters, so 2 * Count bytes must be readable at P; callers get it from BiffClip
// with Unit 2. The low byte comes first: 41 00 is 'A'.
String BiffUTF16(const uint8_t* P, size_t Count) {
  String s(Count, u'\0');
  for (size_t i = 0; i < Count; ++i) s[i] = Char(P[2 * i] | P[2 * i + 1] << 8);
  return s;
}

// Count characters from Offset, clipped to the record.
size_t BiffClip(const TExcelRecord& R, Integer Offset, size_t Count, size_t Unit) {
  // Without this test the subtraction below could go negative and turn into a huge size_t. For a
  // record of 20 bytes, Offset 8, Unit 2 and Count 10, the result is 12 / 2 = 6 characters.
  if (Offset >= R.FLength) return 0;
  return std::min(Count, size_t(R.FLength - Offset) / Unit);
}

// Indexed by the paper code less one. ReadSetup accepts codes 1 to 36, so its bound and this size
// must change together.
const char16_t* const kBiffPaperSizes[36] = {
    u"8.5in 11in",    u"8.5in 11in",   u"11in 17in",     u"17in 11in",    u"8.5in 14in",    u"5.5in 8.5in",
    u"7.25in 10.5in", u"A3",           u"A4",            u"A4",           u"A5",            u"250mm 354mm",
    u"182mm 257mm",   u"8.5in 13in",   u"215mm 275mm",   u"10in 14in",    u"11in 17in",     u"8.5in 11in",
    u"3.875in 8.875in", u"4.125in 9.5in", u"4.5in 10.375in", u"4in 11in", u"5in 11.5in",    u"432mm 559mm",
    u"559mm 864mm",   u"864mm 1118mm", u"110mm 220mm",   u"162mm 229mm",  u"324mm 458mm",   u"229mm 324mm",
    u"114mm 162mm",   u"114mm 229mm",  u"250mm 353mm",   u"176mm 250mm",  u"176mm 125mm",   u"110mm 230mm"};

// The CONTINUE record right after R in Records; null when the next record is
// another or R is not one of Records.
const TExcelRecord* BiffContinuation(const std::vector<TExcelRecord>& Records, const TExcelRecord* R) {
  if (R < Records.data() || R >= Records.data() + Records.size()) return nullptr;
  // The place follows from the address, so R has to be the element in the vector itself; a local
  // copy of a record would get null.
  const size_t next = size_t(R - Records.data()) + 1;
  return next < Records.size() && Records[next].FId == kBiffContinue ? &Records[next] : nullptr;
}

// Reads the shared-string table across the SST record's continuations. A
// continuation that goes on with a string starts with an option byte whose bit
// 0 says whether the rest of the string is 16-bit.
class TSSTReader {
 public:
  // Keeps a reference to the list and a pointer into it, so the list must not grow while the
  // reader lives. ReadSST is called after the last record is added.
  TSSTReader(const std::vector<TExcelRecord>& Records, const TExcelRecord& First)
      : FRecords(Records), FRec(&First) {}

  // Bytes left in this record and its continuations.
  size_t Remaining() const {
    // Option bytes of the continuations are counted too, which makes this an upper bound on the
    // string data, enough for capping the entry count.
    size_t n = size_t(FRec->FLength - FPos);
    for (const TExcelRecord* r = Continuation(FRec); r; r = Continuation(r)) n += r->FLength;
    return n;
  }
  // Not a plain query: it moves on to the next continuation when the current record is used up,
  // and the loop also passes over empty ones.
  bool AtEnd() {
    while (FPos >= FRec->FLength && Continuation(FRec)) Advance();
    return FPos >= FRec->FLength;
  }
  void Skip(size_t N) {
    while (N > 0) {
      if (FPos >= FRec->FLength) {
        if (!Continuation(FRec)) return;  // skipped past the end: nothing more is read
        Advance();
        continue;
      }
      const size_t n = std::min(N, size_t(FRec->FLength - FPos));
      FPos += Integer(n);
      N -= n;
    }
  }
  // N bytes, following continuations without option bytes.
  void Read(uint8_t* Out, size_t N) {
    while (N > 0) {
      // An empty continuation gives n = 0 below and the loop goes on to the one after it. When
      // none is left, the assertion in Next applies.
      if (FPos >= FRec->FLength) Next();
      const size_t n = std::min(N, size_t(FRec->FLength - FPos));
      std::memcpy(Out, FRec->FData + FPos, n);
      Out += n;
      FPos += Integer(n);
      N -= n;
    }
  }
  Word ReadWord() {
    uint8_t b[2];
    Read(b, 2);
    return Word(b[0] | b[1] << 8);
  }
  Cardinal ReadDWord() {
    uint8_t b[4];
    Read(b, 4);
    return Cardinal(b[0]) | Cardinal(b[1]) << 8 | Cardinal(b[2]) << 16 | Cardinal(b[3]) << 24;
  }
  Byte ReadByte() {
    uint8_t b;
    Read(&b, 1);
    return b;
  }
  // Count characters, switching between 8 and 16 bits at each continuation.
  String ReadChars(size_t Count, bool Wide) {
    String s;
    s.reserve(std::min<size_t>(Count, 4096));
    while (Count > 0) {
      // A record border is crossed only while characters are still due. A string that ends exactly
      // with its record leaves the next continuation to begin with a new entry, which has no
      // option byte to take.
      if (FPos >= FRec->FLength) {
        Next();
        // Next has set FPos to 0, so this is the option byte. The width can change in mid-string:
        // the first characters may be 8-bit and the rest 16-bit.
        Wide = (FRec->B(FPos) & 1) != 0;
        ++FPos;
        continue;
      }
      const size_t left = size_t(FRec->FLength - FPos);
      const uint8_t* p = FRec->FData + FPos;
      if (Wide) {
        const size_t n = std::min(Count, left / 2);
        if (n == 0) {
          // An odd byte at the end of a record cannot hold a character.
          FPos = FRec->FLength;
          continue;
        }
        for (size_t i = 0; i < n; ++i) s.push_back(Char(p[2 * i] | p[2 * i + 1] << 8));
        FPos += Integer(2 * n);
        Count -= n;
      } else {
        const size_t n = std::min(Count, left);
        for (size_t i = 0; i < n; ++i) s.push_back(Char(p[i]));
        FPos += Integer(n);
        Count -= n;
      }
    }
    return s;
  }

 private:
  const std::vector<TExcelRecord>& FRecords;
  const TExcelRecord* FRec;
  // The strings start after the two 32-bit counts at the head of the SST record; ReadSST takes the
  // second count from the record itself. Continuations are read from 0.
  Integer FPos = 8;

  const TExcelRecord* Continuation(const TExcelRecord* R) const { return BiffContinuation(FRecords, R); }
  // The caller must know that a continuation exists: AtEnd and Skip test for it, Next asserts it.
  void Advance() {
    FRec = Continuation(FRec);
    FPos = 0;
  }
  void Next() {
    Assert(Continuation(FRec) != nullptr, kBiffUnit);
    Advance();
  }
};

}  // namespace

Double TExcelRecord::F(Integer Offset) const {
  uint64_t bits = uint64_t(D(Offset)) | uint64_t(D(Offset + 4)) << 32;
  Double v;
  // The bits are copied because a record's data can lie at any address, while a Double may need
  // alignment.
  std::memcpy(&v, &bits, 8);
  return v;
}

TExcelDocument::TExcelDocument() : TExcelWorkbook(this) {
  // Filled once here, since Parse does not clear this list with the other tables. The OR makes
  // each colour opaque: 0x1F497D is kept as 0xFF1F497D.
  for (Cardinal c : {0xFFFFFFu, 0x000000u, 0xEEECE1u, 0x1F497Du, 0x4F81BDu, 0xC0504Du, 0x9BBB59u, 0x8064A2u,
                     0x4BACC6u, 0xF79646u})
    FThemeColors.push_back(0xFF000000u | c);
}

TExcelDocument::~TExcelDocument() {
  FRecords.clear();
  FSheets.Clear();
}

void TExcelDocument::Parse() {
  StartWorkbook();
  FRecords.clear();
  FXFRecords.clear();
  FFontRecords.clear();
  FXFExtRecords.clear();
  FBoundSheets.clear();
  FSST.clear();
  FPalette.clear();
  FFormats.clear();
  FXFFormats.clear();
  FStream.reset();
  FData.clear();
  FCutRecord.clear();
  FEncrypted = false;
  FCodePage = 0;
  FDefColWidth = 0;
  FIsBIFF8 = true;
  static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  const Int64 start = FSource->Position();
  // The zeros matter for a source shorter than eight bytes: the unread part of head then cannot
  // match by chance. The position is put back because both readers below begin at start.
  uint8_t head[8] = {};
  FSource->Read(head, 8);
  FSource->SetPosition(start);
  if (std::memcmp(head, kSignature, 8) == 0) {
    THtOfficeBinaryDocument::Parse();
    // Has to be known before ReadRecords runs, which chooses the layout of FORMAT strings by it.
    FIsBIFF8 = FContainer->IndexOf(u"Workbook") >= 0;
    // The records are read where the stream's bytes lie, not from a copy.
    FStream = FContainer->GetStream(FIsBIFF8 ? u"Workbook" : u"Book");
  } else if (head[0] == 0x09) {
    // A bare stream opens with a BOF record, whose id has 09 as its low byte and so as the first
    // byte of the file. Its strings are read in the layouts from before BIFF8.
    FIsBIFF8 = false;
    const Int64 n = std::max<Int64>(FSource->Size() - start, 0);
    FData.resize(size_t(n));
    if (n > 0) FSource->Read(FData.data(), n);
  } else {
    throw EHtOfficeException(u"Excel file is corrupted");
  }
  // Gives records that come before the first worksheet a sheet to land in. ProcessRecords adds
  // another only when the current one has rows, so the first worksheet takes this one over.
  AddSheet();
  if (FStream) {
    const TBytes& bytes = FStream->Bytes();
    ReadRecords(bytes.data(), bytes.size());
  } else {
    ReadRecords(FData.data(), FData.size());
  }
  // ReadRecords only sets the flag and stops, so the tables are incomplete here; throwing now
  // keeps styles from being built on them.
  if (FEncrypted) throw EHtOfficeFileEncrypted(u"File is encrypted");
  if (const TExcelRecord* font = FindFont(0)) FDefaultFont = FontRecord(*font);
  // One style per XF record under the same index, so a cell's FXF finds both its record and its
  // style.
  FCellStyles.resize(FXFRecords.size());
  for (size_t i = 0; i < FXFRecords.size(); ++i) FCellStyles[i] = XFStyle(Integer(i));
  ProcessRecords();
  ReleaseRecords();
  FinishWorkbook();
}

// Assigning empty containers gives the memory back, which clear() would not. Afterwards FindFont,
// GetXFRecord and FindXFExt return null for any index, while the shared strings stay.
void TExcelDocument::ReleaseRecords() {
  // Everything the outputs need is in the sheets and the cell formats now.
  for (auto* l : {&FXFRecords, &FFontRecords, &FXFExtRecords, &FBoundSheets}) *l = std::vector<Integer>();
  FRecords = std::vector<TExcelRecord>();
  FXFFormats = std::vector<TXFFormat>();
  FStream.reset();
  FData = TBytes();
  FCutRecord = TBytes();
}

void TExcelDocument::ReadRecords(const uint8_t* Base, size_t Size) {
  // Header bytes past the end read as zeros.
  auto at = [&](size_t Pos) -> Word { return Pos < Size ? Base[Pos] : 0; };
  auto length = [&](size_t Pos) { return Word(at(Pos + 2) | at(Pos + 3) << 8); };
  // One pass over the headers sizes the index exactly.
  size_t count = 0;
  for (size_t pos = 0; pos < Size; pos += 4 + size_t(length(pos))) ++count;
  FRecords.reserve(count);
  Integer sst = -1;
  for (size_t pos = 0; pos < Size;) {
    TExcelRecord r;
    r.FPosition = Cardinal(pos);
    r.FId = Word(at(pos) | at(pos + 1) << 8);
    r.FLength = length(pos);
    r.FData = Base + pos + 4;
    if (pos + 4 + r.FLength > Size) {
      // Only the last record can be cut off by the end: it is read from a copy
      // whose missing bytes are zeros.
      FCutRecord.assign(kBiffPadding, 0);
      // The padding holds a four-byte header plus the greatest length a Word can state, so the
      // copy fits and reads up to FLength stay inside the buffer.
      std::memcpy(FCutRecord.data(), Base + pos, Size - pos);
      r.FData = FCutRecord.data() + 4;
    }
    const Integer index = Integer(FRecords.size());
    // Records lie end to end: one at 100 with length 16 puts the next at 120. The step is at least
    // four, so a zero length cannot stall the loop.
    pos += 4 + size_t(r.FLength);
    FRecords.push_back(r);
    switch (r.FId) {
      // The data after a FILEPASS record is encrypted, so indexing stops before it could be taken
      // for fonts, formats or strings.
      case kBiffFilePass:
        FEncrypted = true;
        return;
      case kBiffCodePage: FCodePage = r.W(0); break;
      // A record's place in its list is the number other records use for it: the third XF record
      // is XF 2.
      case kBiffXF: FXFRecords.push_back(index); break;
      case kBiffFont: FFontRecords.push_back(index); break;
      case kBiffXFExt: FXFExtRecords.push_back(index); break;
      case kBiffBoundSheet: FBoundSheets.push_back(index); break;
      case kBiffPalette: ReadPalette(r); break;
      // Only noted for now. The table's continuations are not indexed yet, and its formatting runs
      // look up fonts, so ReadSST waits for the end of the pass.
      case kBiffSST: sst = index; break;
      case kBiffFormat:
        // BIFF8 has a 16-bit count at 2, an option byte at 4 and text from 5; the older layout has
        // an 8-bit count at 2 and text from 3. A later record with the same id replaces the
        // earlier one.
        if (FIsBIFF8) {
          const size_t n = r.W(2);
          FFormats[r.W(0)] = (r.B(4) & 1) ? BiffUTF16(r.FData + 5, BiffClip(r, 5, n, 2))
                                          : BiffLatin1(r.FData + 5, BiffClip(r, 5, n, 1));
        } else {
          FFormats[r.W(0)] = AnsiToString(r.FData + 3, BiffClip(r, 3, r.B(2), 1));
        }
        break;
      default: break;
    }
  }
  if (sst >= 0) ReadSST(FRecords[size_t(sst)]);
}

void TExcelDocument::ReadSST(const TExcelRecord& Rec) {
  TSSTReader r(FRecords, Rec);
  // Each entry takes at least three bytes: the count cannot ask for more.
  const size_t count = std::min<size_t>(Rec.D(4), r.Remaining() / 3);
  FSST.reserve(count);
  std::vector<std::pair<Integer, Integer>> runs;
  for (size_t i = 0; i < count && !r.AtEnd(); ++i) {
    // The reads follow the order in the stream: count, options, optional run count, optional extra
    // size, characters, runs, extra data. Each must happen even if its value goes unused, because
    // the next entry starts where this one ends.
    const Word chars = r.ReadWord();
    const Byte options = r.ReadByte();
    const Word runCount = (options & 8) ? r.ReadWord() : 0;
    const Cardinal ext = (options & 4) ? r.ReadDWord() : 0;
    TExcelSharedString e;
    e.FText = r.ReadChars(chars, (options & 1) != 0);
    if (runCount != 0) {
      runs.clear();
      for (Word j = 0; j < runCount; ++j) {
        const Word at = r.ReadWord();
        const Word font = r.ReadWord();
        runs.emplace_back(at, font);
      }
      e.FText = RichTextHTML(e.FText, runs);
      // The text is HTML from here on. ReadCellRecord passes the flag to the cell, which keeps
      // FormatTextCell from running markup through a number format.
      e.FRich = true;
    }
    r.Skip(ext);
    FSST.push_back(std::move(e));
  }
}

// Text before the first run stays unstyled, and each run lasts until the next one starts: "Hello
// world" with one run at 6 gives "Hello " and then a span with "world". Runs must not be empty, as
// its first element is read unconditionally.
String TExcelDocument::RichTextHTML(const String& Text, const std::vector<std::pair<Integer, Integer>>& Runs) {
  TFastString s(Integer(Text.size()) * 2 + 64);
  const Integer len = Integer(Text.size());
  auto part = [&](Integer From, Integer To) {
    // Run positions come from the file and may lie past the text. With five characters, 3 to 9
    // becomes 3 to 5, and 8 to 10 becomes an empty part.
    From = std::clamp(From, 0, len);
    To = std::clamp(To, From, len);
    return Text.substr(size_t(From), size_t(To - From));
  };
  s.Add(EncodeHTMLText(part(0, Runs[0].first)));
  TCSSStyleSet set;
  for (size_t j = 0; j < Runs.size(); ++j) {
    // Positions that go backwards give an empty run rather than repeated text.
    const Integer from = std::max(Runs[j].first, j ? Runs[j - 1].first : 0);
    const Integer to = j + 1 < Runs.size() ? Runs[j + 1].first : len;
    s.Add(u"<span style=\"");
    // Indexes 1 to 3 write only weight and slant, without looking at their FONT records. An index
    // with no record leaves the style empty, but the text is still written.
    switch (Runs[j].second) {
      case 1: s.Add(u"font-weight:bold;"); break;
      case 2: s.Add(u"font-style:italic;"); break;
      case 3: s.Add(u"font-weight:bold;font-style:italic;"); break;
      default:
        if (const TExcelRecord* font = FindFont(Runs[j].second)) {
          set.Clear();
          // A run's font is whole: it writes its plain values too.
          ExcelFontToCSS(FontRecord(*font), set, true);
          s.Add(set.AsString());
        }
    }
    s.Add(u"\">").Add(EncodeHTMLText(part(from, to))).Add(u"</span>");
  }
  return s.AsString();
}

const TExcelRecord* TExcelDocument::FindFont(Integer Index) const {
  // Font numbers skip 4, so the fifth FONT record is called 5: 5 becomes place 4 and 6 becomes
  // place 5, while 0 to 3 stay as they are.
  if (Index > 4) --Index;
  if (Index < 0 || Index >= Integer(FFontRecords.size())) return nullptr;
  return &FRecords[size_t(FFontRecords[size_t(Index)])];
}

const TExcelRecord* TExcelDocument::GetXFRecord(Integer Index) const {
  if (Index < 0 || Index >= Integer(FXFRecords.size())) return nullptr;
  return &FRecords[size_t(FXFRecords[size_t(Index)])];
}

const TExcelRecord* TExcelDocument::FindXFExt(Integer Index) const {
  // An XF need not have such a record, so the place in this list says nothing; the record names
  // its XF at offset 14, and the first match wins.
  for (Integer i : FXFExtRecords)
    if (FRecords[size_t(i)].W(14) == Index) return &FRecords[size_t(i)];
  return nullptr;
}

String TExcelDocument::ReadStringRecord(const TExcelRecord& Rec) const {
  Assert(Rec.FId == kBiffString, kBiffUnit);
  size_t missing = Rec.W(0);
  String s;
  s.reserve(missing);
  const TExcelRecord* r = &Rec;
  Integer at = FIsBIFF8 ? 3 : 2;
  bool wide = FIsBIFF8 && (Rec.B(2) & 1) != 0;
  for (;;) {
    // With 10 characters missing and a wide record of 9 bytes read from 3, n is 3 and the other 7
    // are looked for in the continuation.
    const size_t n = BiffClip(*r, at, missing, wide ? 2 : 1);
    if (wide)
      s += BiffUTF16(r->FData + at, n);
    else
      s += FIsBIFF8 ? BiffLatin1(r->FData + at, n) : BiffASCII(r->FData + at, n);
    missing -= n;
    if (missing == 0) break;
    r = BiffContinuation(FRecords, r);
    Assert(r != nullptr, kBiffUnit);
    // A BIFF8 continuation starts with the option byte of the rest.
    at = FIsBIFF8 ? 1 : 0;
    if (FIsBIFF8) wide = (r->B(0) & 1) != 0;
    // A continuation with nothing after its option byte ends the search, and the text gathered so
    // far is returned.
    if (r->FLength <= at) break;
  }
  return s;
}

void TExcelDocument::ProcessRecords() {
  const Integer n = Integer(FRecords.size());
  Integer i = 0;
  while (i < n && Int64(FCurrentSheet->RowCount()) < Int64(MaxRows)) {
    const TExcelRecord& r = FRecords[size_t(i)];
    switch (r.FId) {
      case kBiffNumber2: {
        TExcelCell& c = FCurrentSheet->GetCell(r.W(0), r.W(2));
        c.FXF = r.W(4);
        // The value starts at offset 7 here, not at 6 as in the later NUMBER record, and gets a
        // fixed format instead of the XF's.
        c.FText = FormatFloat(u"0.####", r.F(7), CellSettings);
        break;
      }
      case kBiffLabel2: {
        TExcelCell& c = FCurrentSheet->GetCell(r.W(0), r.W(2));
        c.FXF = r.W(4);
        const size_t count = BiffClip(r, 8, r.B(7), 1);
        c.FText.clear();
        if (FCodePage != 0) {
          try {
            c.FText = CodePageToString(r.FData + 8, count, FCodePage);
          } catch (const Exception&) {
            // A code page the platform lacks reads as ASCII.
          }
        }
        // Covers three cases at once: no code page was given, the conversion threw, or it returned
        // nothing.
        if (c.FText.empty()) c.FText = BiffASCII(r.FData + 8, count);
        break;
      }
      case kBiffPrintHeaders: FCurrentSheet->FShowHeaders = r.B(0) != 0; break;
      case kBiffDefColWidth:
        // Eight units per character, so 8 becomes 64. The document keeps the value too, because
        // ReadColInfo hands it to GrowCols.
        FDefColWidth = Word(r.W(0) * 8);
        FCurrentSheet->FDefColWidth = FDefColWidth;
        break;
      case kBiffColInfo: ReadColInfo(r); break;
      case kBiffSetup: ReadSetup(r); break;
      case kBiffMergedCells: ReadMergedCells(r); break;
      // ReadRowBlock returns the first record it did not take, so the increment is skipped and
      // that record is still handled here. It takes at least the ROW itself, so the loop moves on.
      // NUMBER, LABELSST and the other cell records it handles are read only inside such a block.
      case kBiffRow: i = ReadRowBlock(i); continue;
      case kBiffBOF:
        // 0x0010 marks a worksheet; the BOF of the workbook globals or a chart has another type
        // and starts no sheet.
        if (r.W(2) == 0x0010) {
          if (FCurrentSheet->RowCount() > 0) AddSheet();
          ReadBoundSheetName(r);
        }
        break;
      default: break;
    }
    ++i;
  }
}

void TExcelDocument::ReadPalette(const TExcelRecord& Rec) {
  // The count is read as signed, and a negative one gives no colours. It is also held to the whole
  // entries present: a length of 226 allows (226 - 2) / 4 = 56.
  const Integer count = std::clamp<Integer>(int16_t(Rec.W(0)), 0, std::max(0, (Rec.FLength - 2) / 4));
  FPalette.clear();
  for (Integer k = 0; k < count; ++k) {
    const Integer at = 2 + 4 * k;
    FPalette.push_back(0xFF000000u | Cardinal(Rec.B(at)) << 16 | Cardinal(Rec.B(at + 1)) << 8 | Rec.B(at + 2));
  }
}

void TExcelDocument::ReadBoundSheetName(const TExcelRecord& BOF) {
  for (Integer i : FBoundSheets) {
    const TExcelRecord& r = FRecords[size_t(i)];
    // A BOUNDSHEET record points to its sheet by the stream position of the BOF, so names are
    // matched by position and not by order. With no match the name stays as it was.
    if (r.D(0) != BOF.FPosition) continue;
    const size_t count = r.B(6);
    if (FIsBIFF8) {
      if (r.B(7) & 1)
        FCurrentSheet->FName = BiffUTF16(r.FData + 8, BiffClip(r, 8, count, 2));
      else
        FCurrentSheet->FName = AnsiToString(r.FData + 8, BiffClip(r, 8, count, 1));
    } else {
      FCurrentSheet->FName = AnsiToString(r.FData + 7, BiffClip(r, 7, count, 1));
    }
    return;
  }
}

void TExcelDocument::ReadColInfo(const TExcelRecord& Rec) {
  const Integer first = Rec.W(0);
  const Integer last = Rec.W(2);
  TExcelSheet* sheet = FCurrentSheet;
  // Must come before the loop, which indexes FCols up to last.
  sheet->GrowCols(last + 1, Single(FDefColWidth));
  for (Integer c = first; c <= last; ++c) {
    TExcelCol& col = sheet->FCols[size_t(c)];
    // Widths are in 1/256 of a character, at seven units per character: 2560 is 10 characters and
    // gives 70.
    col.FWidth = Single(Rec.W(4)) / 256 * 7;
    col.FHidden = (Rec.W(8) & 1) != 0;
    col.FXF = Rec.W(6);
  }
}

void TExcelDocument::ReadSetup(const TExcelRecord& Rec) {
  const Word options = Rec.W(10);
  // This bit says that the paper and orientation fields hold no valid settings, so the sheet's
  // page size is left alone.
  if (options & 4) return;
  const Word paper = Rec.W(0);
  String size = paper >= 1 && paper <= 36 ? String(kBiffPaperSizes[paper - 1]) : String();
  // Portrait is taken if its own bit (2) is set or if bit 0x40 says no orientation was chosen.
  // Paper 9 with options 2 gives "A4 portrait"; an unknown paper code leaves the orientation
  // alone.
  size += (options & 0x42) ? u" portrait" : u" landscape";
  FCurrentSheet->FPageSize = size;
}

void TExcelDocument::ReadMergedCells(const TExcelRecord& Rec) {
  const Integer count = Rec.W(0);
  for (Integer k = 0; k < count && 2 + 8 * (k + 1) <= Rec.FLength; ++k) {
    const Integer at = 2 + 8 * k;
    const Integer r1 = Rec.W(at), r2 = Rec.W(at + 2), c1 = Rec.W(at + 4), c2 = Rec.W(at + 6);
    if (r2 < r1 || c2 < c1) continue;
    // Called before the loops because they ask for every cell of the range, and a few bytes in the
    // file can name a huge one.
    FCurrentSheet->CheckRange(r2 - r1 + 1, c2 - c1 + 1);
    for (Integer r = r1; r <= r2; ++r)
      for (Integer c = c1; c <= c2; ++c) {
        TExcelCell& cell = FCurrentSheet->GetCell(r, c);
        // The top left cell carries the spans and the rest are marked covered. Rows 2 to 3 and
        // columns 1 to 4 give cell (2, 1) a span of 4 by 2 and seven covered cells.
        if (r == r1 && c == c1) {
          cell.FColSpan = Word(c2 - c1 + 1);
          cell.FRowSpan = r2 - r1 + 1;
        } else {
          cell.FCovered = true;
        }
      }
  }
}

Integer TExcelDocument::ReadRowBlock(Integer Index) {
  const Integer n = Integer(FRecords.size());
  TExcelSheet* sheet = FCurrentSheet;
  for (; Index < n && FRecords[size_t(Index)].FId == kBiffRow; ++Index) {
    const TExcelRecord& r = FRecords[size_t(Index)];
    const Integer row = r.W(0);
    TExcelRow& x = sheet->Row(row);
    x.FRow = r.W(0);
    x.FFirstCol = r.W(2);
    x.FLastCol = r.W(4);
    x.FHeight = r.W(6);
    x.FReserved1 = r.W(8);
    x.FReserved2 = r.W(10);
    x.FOptions = r.W(12);
    x.FXF = r.W(14);
    sheet->GetCell(row, r.W(4));
  }
  for (; Index < n; ++Index) {
    const TExcelRecord& r = FRecords[size_t(Index)];
    switch (r.FId) {
      case kBiffFormula:
      case kBiffMulRK:
      case kBiffMulBlank:
      case kBiffLabelSST:
      case kBiffBlank:
      case kBiffNumber:
      case kBiffLabel:
      case kBiffBoolErr:
      case kBiffRK: ReadCellRecord(r); break;
      // These go with a formula and must not end the block. ReadFormula looks ahead for its STRING
      // record itself.
      case kBiffString:
      case kBiffArray:
      case kBiffShrFmla: break;
      default: return Index;
    }
  }
  return Index;
}

const TExcelDocument::TXFFormat& TExcelDocument::XFFormat(Integer XF) {
  // Sized once and never resized during a parse, so returned references stay valid. XF must be in
  // range, which FormatCell and FormatTextCell check first.
  if (FXFFormats.empty()) FXFFormats.resize(FXFRecords.size());
  TXFFormat& f = FXFFormats[size_t(XF)];
  if (f.FResolved) return f;
  f.FResolved = true;
  // The cell format's code as written: built-in, else the workbook's own.
  const TExcelCellStyle& style = FCellStyles[size_t(XF)];
  f.FCode = SameText(style.FNumFmtCode, u"General") ? String() : style.FNumFmtCode;
  // ekText stands here for "no numeric kind known from the id", which also covers ids above 70;
  // the code itself then decides between date and number.
  const TExcelCellKind builtin = style.FNumFmtId <= 70 ? BuiltinFormatKind(style.FNumFmtId) : ekText;
  // A number keeps a number's kind (or a date's) under any code.
  f.FKind = builtin != ekText ? builtin : IsExcelDateCode(f.FCode) ? ekDate : ekNumber;
  f.FPercent = f.FCode.find(u'%') != String::npos;
  // Formats a control character as a probe: if it comes back changed, the code does something to
  // text and FormatTextCell has to apply it. Otherwise text cells skip that call.
  f.FShapesText = !f.FCode.empty() && ExcelFormatText(u"\x01", f.FCode) != u"\x01";
  return f;
}

void TExcelDocument::FormatTextCell(TExcelCell& Cell) {
  if (Cell.FIsHTML || !GetXFRecord(Cell.FXF) || size_t(Cell.FXF) >= FCellStyles.size()) return;
  const TXFFormat& f = XFFormat(Cell.FXF);
  if (f.FShapesText) Cell.FText = ExcelFormatText(Cell.FText, f.FCode);
}

void TExcelDocument::FormatCell(TExcelCell& Cell, Double Value, TExcelCellKind Missing) {
  if (!GetXFRecord(Cell.FXF) || size_t(Cell.FXF) >= FCellStyles.size()) {
    ExcelFormatCellValue(Cell, Value, false, 0, false, Missing, CellSettings);
    return;
  }
  // Whole columns share a few XFs: their formats are resolved once.
  const TXFFormat& f = XFFormat(Cell.FXF);
  Cell.FKind = f.FKind;
  // Only the stored value is scaled: 0.25 under a percent format is kept as 25, while the text is
  // made from the unscaled 0.25.
  Cell.FValue = f.FPercent ? Value * 100 : Value;
  Cell.FText = ExcelFormatCode(Value, f.FCode, CellSettings);
}

void TExcelDocument::ReadCellRecord(const TExcelRecord& Rec) {
  const Integer row = Rec.W(0), col = Rec.W(2);
  switch (Rec.FId) {
    case kBiffMulRK: {
      // Row and first column take four bytes, each cell six (XF, then RK value), and the last
      // column two: a length of 24 gives 3 cells, at offsets 4, 10 and 16.
      const Integer count = std::max(0, (Rec.FLength - 6) / 6);
      TExcelCellKind kind = ekText;
      for (Integer k = 0; k < count; ++k) {
        const Integer at = 4 + 6 * k;
        TExcelCell& c = FCurrentSheet->GetCell(row, col + k);
        c.FXF = Rec.W(at);
        FormatCell(c, ExcelRKValue(Rec.D(at + 2)), kind);
        // A cell whose XF does not exist takes its kind from the cell to its left; the first one
        // falls back to text.
        kind = c.FKind;
      }
      return;
    }
    case kBiffMulBlank: {
      const Integer count = std::max(0, (Rec.FLength - 6) / 2);
      for (Integer k = 0; k < count; ++k) FCurrentSheet->GetCell(row, col + k).FXF = Rec.W(4 + 2 * k);
      return;
    }
    default: break;
  }
  TExcelCell& c = FCurrentSheet->GetCell(row, col);
  c.FXF = Rec.W(4);
  switch (Rec.FId) {
    case kBiffFormula: ReadFormula(Rec, c); break;
    case kBiffLabelSST: {
      const Cardinal k = Rec.D(6);
      // The table can be shorter than the file claims, so an index past its end leaves the cell
      // without new text.
      if (k < FSST.size()) {
        c.FText = FSST[k].FText;
        c.FIsHTML = FSST[k].FRich;
        FormatTextCell(c);
        // A shared string is copied into every cell that names it.
        FCurrentSheet->SpendText(c.FText);
      }
      break;
    }
    case kBiffNumber: {
      // Dates, percentages and currencies are written through the XF's
      // number format, as RK values are.
      FormatCell(c, Rec.F(6), ekNumber);
      break;
    }
    case kBiffRK: {
      FormatCell(c, ExcelRKValue(Rec.D(6)), ekNumber);
      break;
    }
    case kBiffLabel: {
      const size_t count = Rec.W(6);
      if (FIsBIFF8) {
        if (Rec.B(8) & 1)
          c.FText = BiffUTF16(Rec.FData + 9, BiffClip(Rec, 9, count, 2));
        else
          c.FText = BiffLatin1(Rec.FData + 9, BiffClip(Rec, 9, count, 1));
      } else {
        c.FText = AnsiToString(Rec.FData + 8, BiffClip(Rec, 8, count, 1));
      }
      FormatTextCell(c);
      break;
    }
    case kBiffBoolErr: {
      const Byte value = Rec.B(6);
      // Byte 7 tells the two uses apart: 0 means byte 6 is a boolean, anything else that it is an
      // error code. An unknown error code leaves the text unchanged.
      if (Rec.B(7) == 0)
        c.FText = value ? u"True" : u"False";
      else if (const String t = ExcelErrorText(value); !t.empty())
        c.FText = t;
      break;
    }
    default: break;  // BLANK: the XF alone
  }
}

void TExcelDocument::ReadFormula(const TExcelRecord& Rec, TExcelCell& Cell) {
  // FF FF in the top two bytes of the eight-byte result marks a result that is not a number; as a
  // double those bits would be a NaN. Byte 6 then gives the type, where 0 is a string; other types
  // leave the text empty.
  if (Rec.B(12) == 0xFF && Rec.B(13) == 0xFF) {
    Cell.FText.clear();
    if (Rec.B(6) == 0) {
      const Integer n = Integer(FRecords.size());
      const Integer at = Integer(&Rec - FRecords.data());
      // An ARRAY or SHRFMLA record may stand between the formula and its STRING, hence two places
      // to look. Rec must be an element of FRecords for the index above to hold.
      for (Integer k = at + 1; k <= at + 2 && k < n; ++k)
        if (FRecords[size_t(k)].FId == kBiffString) {
          Cell.FText = ReadStringRecord(FRecords[size_t(k)]);
          break;
        }
    }
    Cell.FValue = 0;
    Cell.FKind = ekText;
    return;
  }
  FormatCell(Cell, Rec.F(6), ekText);
}
