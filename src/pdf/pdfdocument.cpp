/*
 * Turns the bytes of a PDF file into a table of objects, a list of pages in reading order, a title
 * and an outline. Parse drives it: cross-reference data fills XRefOffsets, ReadAtOffset turns
 * offsets into objects, encryption is set up, object streams are expanded, and only then are
 * catalog, pages and outline read. If the cross-reference data fails, offsets are rebuilt by
 * scanning the file. Objects found through GetObject load on demand, but only while Parse runs,
 * since FileLexer is null afterwards. Page order is carried in GenNum of the page dictionaries, so
 * outline targets can be resolved only after the page tree was walked.
 */
#include "pdf/pdfdocument.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "core/colors.h"
#include "draw/cmap.h"
#include "fonts/fonttables.h"
#include "pdf/pdfencryption.h"
#include "pdf/pdfimage.h"
#include "pdf/pdfwriter.h"

VM_IMPLEMENT_CLASS(TPDFPage)
VM_IMPLEMENT_CLASS(TPDFDocument)

namespace {

// Bounds of the walks a hostile file could make deep.
constexpr Integer kMaxLazyDepth = 8;
// With 4, calls nested in one another at depths 0 to 3 do their work and the next one returns at
// once.
constexpr Integer kMaxExpandDepth = 4;
// Shared by the page tree and the outline, whose walks both recurse and would otherwise use as
// much call stack as the file asks for.
constexpr Integer kMaxTreeDepth = 256;

// Null for null and for any other class, so a lookup can be wrapped without a check of its own;
// the class must match exactly.
TPDFDictionary* AsDict(TPDFObject* o) {
  return o && o->IsExactly<TPDFDictionary>() ? static_cast<TPDFDictionary*>(o) : nullptr;
}

TPDFArray* AsArray(TPDFObject* o) { return o && o->IsExactly<TPDFArray>() ? static_cast<TPDFArray*>(o) : nullptr; }

// The token's value is compared as a packed Cardinal, and callers pass four letters: "trai" stands
// for the trailer keyword.
bool IsKeyword(TPDFTokenizer& L, Cardinal AKey) {
  return !L.Eof && L.Current().Kind == ptKeyword && Cardinal(L.Current().Value) == AKey;
}

// One character per byte with the same code, with no text encoding applied; names are compared in
// this form.
String BytesAsChars(const TBytes& b) { return String(b.begin(), b.end()); }

// The object must not be null; callers check that first.
bool IsStringObject(TPDFObject* o) { return o->IsExactly<TPDFStringObject>() || o->IsExactly<TPDFHexString>(); }

// Keeps a number within Integer instead of letting the cast wrap: 5000000000 becomes 2147483647.
// The lower limit is written as a difference because 2147483648 does not fit an int.
Integer ClampNumber(Int64 v) {
  return v > 2147483647 ? 2147483647 : v < -2147483647 - 1 ? -2147483647 - 1 : Integer(v);
}

}  // namespace

// ---- Pages --------------------------------------------------------------------


// ---- The registry -------------------------------------------------------------

TPDFDocument::TPDFDocument()
    : Objects(true),
      ObjectTable(4095, false),
      XRefOffsets(1023),
      FontDictionary(63, true),
      Pages(true),
      EmbeddedFonts(true) {}

// The order matters. The number table only refers to objects, so it is emptied before they go. A
// wrapper's Value is held by Objects as well (see AddObject), so the link is cut before the
// wrapper is deleted and the value is left to Objects.
TPDFDocument::~TPDFDocument() {
  ObjectTable.Clear();
  for (TPDFIndirectObject* w : FWrappers) {
    w->Value = nullptr;
    delete w;
  }
  Objects.Clear();
  Pages.Clear();
  FontDictionary.Clear();
  // Deleted by itself because Parse keeps this trailer out of Objects.
  delete RepairTrailer;
  EmbeddedFonts.Clear();
}

// Answers from the table if the number is known; otherwise, during Parse, it reads the object at
// its listed offset. Null means an unknown number, an offset of 0 or less, loads nested too
// deeply, or another object at that place.
TPDFObject* TPDFDocument::GetObject(Integer ANumber, Integer AGeneration) {
  TObject* o = nullptr;
  if (ObjectTable.TryGetValue(ANumber, o)) return static_cast<TPDFObject*>(o);
  if (!FileLexer) return nullptr;
  Integer slot = XRefOffsets.IndexOfKey(ANumber);
  if (slot < 0) return nullptr;
  // The table stores the file offset itself in the pointer-sized value; it must never be
  // dereferenced.
  Int64 off = Int64(reinterpret_cast<NativeInt>(XRefOffsets.Slots[size_t(slot)].Value));
  if (off <= 0 || FLazyDepth >= kMaxLazyDepth) return nullptr;
  // The count does two jobs: it bounds loads that trigger further loads, and it tells ReadAtOffset
  // to leave the file lexer alone. It therefore has to be restored on an exception too.
  ++FLazyDepth;
  TPDFObject* r;
  try {
    r = ReadAtOffset(off);
  } catch (...) {
    --FLazyDepth;
    throw;
  }
  --FLazyDepth;
  // Only the object that carries the number answers for it.
  if (r && r->IsExactly<TPDFIndirectObject>() && r->ObjNum == ANumber) return r;
  // A listed offset may lead to a different object: if 7 is looked up and "9 0 obj" stands there,
  // 9 is registered under its own number and 7 is not answered by it. The table is asked again
  // because the read may have registered 7 on the way.
  return ObjectTable.TryGetValue(ANumber, o) ? static_cast<TPDFObject*>(o) : nullptr;
}

// An indirect object must carry its ObjNum before this call, since that is the key it is stored
// under; other objects are held but cannot be found by number.
void TPDFDocument::RegisterObject(TPDFObject* AObject) {
  if (!AObject) return;
  Objects.Add(AObject);
  if (AObject->Is<TPDFIndirectObject>()) ObjectTable.Add(AObject->ObjNum, AObject);
}

// Gives the object a fresh number. The table is to hold indirect objects, which GetResource
// insists on, so a direct object is entered through a wrapper kept in FWrappers. The caller gets
// back its own object, not the wrapper.
TPDFObject* TPDFDocument::AddObject(TPDFObject* AObject) {
  AObject->ObjNum = NextObjectNumber();
  if (AObject->Is<TPDFIndirectObject>()) {
    ObjectTable.Add(AObject->ObjNum, AObject);
  } else {
    auto* w = new TPDFIndirectObject(this);
    w->ObjNum = AObject->ObjNum;
    w->Value = AObject;
    FWrappers.push_back(w);
    ObjectTable.Add(AObject->ObjNum, w);
  }
  Objects.Add(AObject);
  return AObject;
}

// Bytes the next stream may still decode to: the smaller of the rest of the document's budget and
// the limit per stream. With a budget of 100, 90 used and 20 per stream, the answer is 10. The
// comparison comes first because the unsigned subtraction would wrap once the budget is exceeded.
size_t TPDFDocument::DecodeRoom() const {
  size_t left = FDecodedBytes >= MaxDocumentBytes ? 0 : MaxDocumentBytes - FDecodedBytes;
  return std::min(left, MaxStreamBytes);
}

// Reads the object at an offset, adds it to Objects and, if it is indirect, to the table under the
// number written in the file. A failed read is remembered as null and not tried again.
TPDFObject* TPDFDocument::ReadAtOffset(Int64 AOffset) {
  if (!FileLexer || AOffset <= 0 || AOffset >= FileLexer->EndPos()) return nullptr;
  // One offset is one object, however many entries name it; an offset being
  // read (a Length naming its own stream) answers nil.
  auto [it, fresh] = FReadOffsets.try_emplace(AOffset, nullptr);
  if (!fresh) return it->second;
  // Top-level loads use the file lexer; a load inside another read has its own
  // lexer over the same bytes, so the outer read's tokens stay as they were.
  std::unique_ptr<TPDFTokenizer> own;
  TPDFTokenizer* L = FileLexer;
  // GetObject raises the count before it calls here, while the loading loop in Parse does not and
  // so reads with the file lexer itself.
  if (FLazyDepth > 0) {
    own.reset(new TPDFTokenizer(FileLexer->Data(), size_t(FileLexer->EndPos())));
    own->ShareEndStreams(*FileLexer);
    own->Depth = FileLexer->Depth;
    L = own.get();
  }
  L->SetCount(0);
  L->Cur = NativeInt(AOffset);
  L->Eof = false;
  // An offset slightly off may land on the end of the preceding object. One token that is not a
  // number is therefore skipped: at "endobj 5 0 obj" reading starts with the 5.
  if (L->NextToken() && L->Current().Kind != ptNumber) L->NextToken();
  TPDFObject* o = TPDFObject::ReadObject(*L, this);
  if (o) {
    Objects.Add(o);
    if (o->IsExactly<TPDFIndirectObject>()) ObjectTable.Add(o->ObjNum, o);
  }
  // Stored through the key and not through the iterator, because reading may have added other
  // offsets in the meantime.
  FReadOffsets[AOffset] = o;
  return o;
}

// ---- The file structure -------------------------------------------------------

void TPDFDocument::Parse() {
  // An in-memory stream that is to be read whole from its start is used in place; any other source
  // is copied into FFileData first.
  const TBytes* data = nullptr;
  auto* bytes = dynamic_cast<TBytesStream*>(FSource);
  if (bytes && bytes->Size() == FSourceSize && bytes->Position() == 0) {
    data = &bytes->Bytes();
  } else if (FSource) {
    FFileData.assign(size_t(std::max<Int64>(FSourceSize, 0)), 0);
    Int64 got = FSource->Read(FFileData.data(), Integer(std::min<Int64>(FSourceSize, 0x7FFFFFFF)));
    // A short read leaves fewer bytes than announced, and a failed one leaves none; the lexer must
    // not see the zero padding as file content.
    FFileData.resize(size_t(std::max<Int64>(got, 0)));
    data = &FFileData;
  }
  // Runs on each way out, exceptions included. The lexer is a local of Parse and the raw bytes are
  // dropped, so nothing may read by offset afterwards.
  struct TCleanup {
    TPDFDocument* D;
    ~TCleanup() {
      D->FileLexer = nullptr;
      D->FReadOffsets.clear();
      TBytes().swap(D->FFileData);
      D->LastPageMark = -1;
    }
  } cleanup{this};
  // An empty source is not an error: the document simply stays without pages.
  if (!data || data->empty()) return;
  TPDFTokenizer L(*data);
  FileLexer = &L;
  NativeInt afterHeader = L.SkipHeader() ? L.Cur : 0;
  bool found = L.FindStartXRef();
  bool chain = found && ReadXRefChain(L);
  if (!chain) {
    // The fallback: a trailer near the end gives encryption and the file ID only.
    L.Cur = L.EndPos() > 10 ? L.EndPos() - 10 : 0;
    if (L.SearchBackward(u"trailer")) {
      L.Eof = false;
      L.SetCount(0);
      // One token for the keyword and one for what follows it, because ReadObject starts from a
      // token that has already been read.
      L.NextToken();
      L.NextToken();
      TPDFObject* t = TPDFObject::ReadObject(L, this);
      if (t && !t->IsExactly<TPDFDictionary>()) {
        // Nothing holds this object yet, so it has to be freed before the exception leaves.
        delete t;
        throw EInvalidCast(u"Invalid class typecast");
      }
      RepairTrailer = static_cast<TPDFDictionary*>(t);
      if (RepairTrailer) {
        if (RepairTrailer->Has(u"Encrypt")) EncryptTrailer = RepairTrailer;
        ReadFileID(RepairTrailer);
      }
    }
  }
  L.Cur = afterHeader;

  // Every listed object, in the offset table's slot order.
  auto loadListed = [this] {
    // Objects already in the table are passed over; many get there early because reading one
    // object can load others through GetObject.
    for (size_t i = 0; i < XRefOffsets.Slots.size(); ++i) {
      Integer key = XRefOffsets.Slots[i].Key;
      if (XRefOffsets.IndexOfKey(key) != Integer(i)) continue;  // an empty slot
      TObject* have;
      if (ObjectTable.TryGetValue(key, have)) continue;
      ReadAtOffset(Int64(reinterpret_cast<NativeInt>(XRefOffsets.Slots[i].Value)));
    }
  };
  loadListed();

  // After loading (no string of the encryption dictionary is decrypted) and
  // before any object stream is decoded.
  bool secured = false;
  // Does its work once. It is called again after a rebuild because the Encrypt entry may not turn
  // up before that.
  auto secure = [&] {
    if (secured || !EncryptTrailer) return;
    secured = true;
    if (TPDFDictionary* e = AsDict(EncryptTrailer->GetObject(u"Encrypt"))) SetUpEncryption(e);
  };
  secure();

  // Objects that object streams hold; those the expansion adds are not visited.
  Integer visited = 0;
  // The count is taken before the loop because expanding appends to Objects. Moving visited to the
  // new end lets a second call, after a rebuild, look only at what was loaded since.
  auto expand = [&] {
    const Integer count = Objects.Count();
    for (Integer i = visited; i < count; ++i) {
      auto* o = static_cast<TPDFObject*>(Objects.Items(i));
      if (!o->IsExactly<TPDFIndirectObject>()) continue;
      TPDFObject* v = static_cast<TPDFIndirectObject*>(o)->Value;
      if (!v) continue;
      // The value takes over its wrapper's number, which later serves as the key when its strings
      // are decrypted.
      v->ObjNum = o->ObjNum;
      if (v->IsExactly<TPDFStreamObject>()) {
        auto* s = static_cast<TPDFStreamObject*>(v);
        // Called for the effect of decoding; the returned bytes are not needed here.
        if (s->Dict && s->Dict->GetString(u"Type") == u"ObjStm") s->GetData();
      }
    }
    visited = Objects.Count();
  };
  expand();

  // Cross-reference data that cannot be followed, or that leads to no
  // catalog, is rebuilt from the objects the file holds.
  // Without a catalog the objects it found give no pages (a file cut short
  // stays an error).
  auto hasRoot = [this] { return RootTrailer && AsDict(RootTrailer->GetObject(u"Root")); };
  // -1 means that all objects are searched for pages; a value of 0 or more limits the search to
  // the objects loaded before the rebuild.
  Integer pageObjects = -1;
  if (!chain || !hasRoot()) {
    const Integer before = Objects.Count();
    RebuildXRef(L);
    loadListed();
    secure();
    expand();
    if (!hasRoot()) FindRebuiltRoot();
    if (!hasRoot()) pageObjects = before;
    L.Cur = afterHeader;
  }

  // Catalog, pages, title and outline.
  if (RootTrailer)
    if (TPDFDictionary* root = AsDict(RootTrailer->GetObject(u"Root"))) Catalog = root;
  const Integer n = pageObjects >= 0 ? pageObjects : Objects.Count();
  // Pages are first collected in the order of Objects, whether or not the page tree reaches them;
  // the tree orders and prunes them below.
  for (Integer i = 0; i < n; ++i) {
    auto* o = static_cast<TPDFObject*>(Objects.Items(i));
    if (!o->IsExactly<TPDFIndirectObject>()) continue;
    TPDFDictionary* d = AsDict(static_cast<TPDFIndirectObject*>(o)->Value);
    if (d && d->GetString(u"Type") == u"Page") Pages.Add(new TPDFPage(this, d));
  }
  // Until here InfoTrailer is the trailer that has an Info entry; from here on it is the
  // information dictionary itself, or null.
  if (InfoTrailer) {
    InfoTrailer = AsDict(InfoTrailer->GetObject(u"Info"));
    if (InfoTrailer) Title = DecodeObjectText(InfoTrailer->GetObject(u"Title"), InfoTrailer->ObjNum, InfoTrailer->GenNum);
  }
  if (Catalog && Pages.Count() > 0) {
    if (TPDFObject* st = Catalog->GetObject(u"StructTreeRoot")) {
      StructTreeRoot = AsDict(st);
      if (!StructTreeRoot) throw EInvalidCast(u"Invalid class typecast");
    }
    if (Catalog->Has(u"Pages")) {
      // GenNum of the page dictionaries is used as the page index from here on, with -1 for a page
      // the tree does not reach. If pages 12, 5 and 8 were collected and the tree lists 5 and 8,
      // they get 0 and 1, and 12 keeps -1 and is removed.
      for (Pointer p : Pages) static_cast<TPDFPage*>(p)->PageDict->GenNum = -1;
      WalkPageTree();
      for (Pointer p : Pages) static_cast<TPDFPage*>(p)->Number = static_cast<TPDFPage*>(p)->PageDict->GenNum;
      // Backwards, so that a deletion does not shift the pages still to be checked.
      for (Integer i = Pages.Count() - 1; i >= 0; --i)
        if (Page(i)->Number < 0) Pages.Delete(i);
      if (Pages.Count() > 0) SortPages(0, Pages.Count() - 1);
    }
    if (TPDFDictionary* outlines = AsDict(Catalog->GetObject(u"Outlines"))) {
      // Named destinations stand either in the catalog's own Dests or in the Dests of its Names.
      // They must be set before the outline is walked, because DestPageId looks names up there.
      Dests = Catalog->GetObject(u"Dests");
      if (!Dests && Catalog->Has(u"Names"))
        if (TPDFDictionary* names = AsDict(Catalog->GetObject(u"Names"))) Dests = names->GetObject(u"Dests");
      WalkOutline(outlines, 0);
    }
  }

  // Damage is reported, not shown as an empty document.
  if (!Catalog && Pages.Count() == 0) {
    // The messages go from the earliest failure to the latest, so the one thrown names the first
    // step that went wrong.
    if (!found)
      throw EHtOfficeException(u"Incorrect PDF: no cross-reference data and no document catalog found");
    if (!chain)
      throw EHtOfficeException(u"Incorrect PDF: the cross-reference data at offset %d cannot be followed",
                               {Int64(L.XRefOffset)});
    throw EHtOfficeException(u"Incorrect PDF: no document catalog and no page");
  }
  // A catalog without pages is refused only if the cross-reference data was damaged; a file that
  // was read properly may be empty.
  if (!chain && Pages.Count() == 0)
    throw EHtOfficeException(u"Incorrect PDF: the cross-reference data cannot be followed and no page was found");
}

namespace {

bool IsPDFWhite(Byte b) { return b == ' ' || b == '\n' || b == '\r' || b == '\t' || b == '\f' || b == 0; }
bool IsPDFDelimiter(Byte b) {
  return b == '(' || b == ')' || b == '<' || b == '>' || b == '[' || b == ']' || b == '{' || b == '}' ||
         b == '/' || b == '%';
}
bool IsDigit(Byte b) { return b >= '0' && b <= '9'; }

// Where the object number of an "N G obj" whose keyword starts at AObj begins;
// -1 when the bytes before the keyword are not two numbers.
NativeInt ObjectStart(const Byte* d, NativeInt AObj) {
  // Walks backwards over white space, generation, white space and number. In "12 0 obj" the
  // keyword is at 5 and i goes to 4, 3, 2 and 0, so the result is 0. In "endobj" no white space
  // precedes "obj", which gives -1.
  NativeInt i = AObj;
  auto skipWhite = [&] {
    const NativeInt from = i;
    while (i > 0 && IsPDFWhite(d[i - 1])) --i;
    return i < from;
  };
  // Takes ten digits at most. A longer number leaves a digit in front of i, which the last check
  // rejects, so the caller can add up the digits in an Int64 without overflow.
  auto skipDigits = [&] {
    const NativeInt from = i;
    while (i > 0 && IsDigit(d[i - 1]) && from - i < 10) --i;
    return i < from;
  };
  if (!skipWhite() || !skipDigits() || !skipWhite() || !skipDigits()) return -1;
  return i == 0 || IsPDFWhite(d[i - 1]) || IsPDFDelimiter(d[i - 1]) ? i : -1;
}

// Checks both ends of the data, so callers may pass a position before the start or close to the
// end.
bool BytesAt(const Byte* d, NativeInt AEnd, NativeInt APos, std::string_view AText) {
  return APos >= 0 && APos + NativeInt(AText.size()) <= AEnd &&
         std::equal(AText.begin(), AText.end(), reinterpret_cast<const char*>(d + APos));
}

}  // namespace

void TPDFDocument::RebuildXRef(TPDFTokenizer& L) {
  const Byte* d = L.Data();
  const NativeInt end = L.EndPos();
  std::vector<NativeInt> trailers;
  // One pass over the file: each "N G obj" outside stream data, the last of a
  // number winning (later revisions are appended), and each trailer keyword.
  // A stream's data is passed up to its "endstream".
  for (NativeInt i = 0; i < end; ++i) {
    const Byte b = d[i];
    // White space, a delimiter or the end of the file must follow, so that a longer word beginning
    // with "obj" does not count.
    if (b == 'o' && BytesAt(d, end, i, "obj") && (i + 3 == end || IsPDFWhite(d[i + 3]) || IsPDFDelimiter(d[i + 3]))) {
      const NativeInt start = ObjectStart(d, i);
      if (start >= 0) {
        Int64 num = 0;
        for (NativeInt k = start; IsDigit(d[k]); ++k) num = num * 10 + (d[k] - '0');
        TObject* have;
        // An object already loaded keeps its place. For the others a later offset replaces an
        // earlier one: with "5 0 obj" at 100 and at 900, 900 remains.
        if (num <= 2147483647 && !ObjectTable.TryGetValue(Integer(num), have))
          XRefOffsets.SetValue(Integer(num), reinterpret_cast<Pointer>(start));
      }
      // Together with the loop's own step this passes the three letters of the keyword; the other
      // jumps in this loop are likewise one short.
      i += 2;
    } else if (b == 't' && BytesAt(d, end, i, "trailer") && (i == 0 || !std::isalpha(d[i - 1]))) {
      trailers.push_back(i + 7);
      i += 6;
    } else if (b == 's' && BytesAt(d, end, i, "stream") && (i + 6 < end) && (d[i + 6] == '\r' || d[i + 6] == '\n') &&
               !(i >= 3 && BytesAt(d, end, i - 3, "end"))) {
      // Without an "endstream" the rest of the file counts as stream data, and the scan stops so
      // that bytes in it are not taken for objects.
      const NativeInt next = L.FindEndStream(i + 6);
      if (next < 0) break;
      i = next + 8;
    }
  }
  // The trailers, oldest first: the newest entry of each kind counts.
  for (const NativeInt t : trailers) {
    L.Cur = t;
    L.Eof = false;
    L.SetCount(0);
    L.NextToken();
    TPDFObject* o = nullptr;
    try {
      o = TPDFObject::ReadObject(L, this);
    } catch (const EHtOfficeException&) {
      continue;  // damage after the keyword
    }
    if (!o) continue;
    // Handed to Objects before its type is checked, so that an object of the wrong kind has an
    // owner as well.
    Objects.Add(o);
    if (!o->IsExactly<TPDFDictionary>()) continue;
    auto* dict = static_cast<TPDFDictionary*>(o);
    // Root and Info are overwritten by each later trailer, while an Encrypt entry already known
    // stays.
    if (dict->Has(u"Root")) RootTrailer = dict;
    if (dict->Has(u"Info")) InfoTrailer = dict;
    if (dict->Has(u"Encrypt") && !EncryptTrailer) EncryptTrailer = dict;
    ReadFileID(dict);
  }
}

void TPDFDocument::FindRebuiltRoot() {
  // A file of cross-reference streams has no trailer keyword: the newest
  // stream dictionary naming a catalog stands for it.
  for (Integer i = Objects.Count() - 1; i >= 0; --i) {
    auto* o = static_cast<TPDFObject*>(Objects.Items(i));
    if (!o->IsExactly<TPDFIndirectObject>()) continue;
    TPDFObject* v = static_cast<TPDFIndirectObject*>(o)->Value;
    TPDFDictionary* dict = v && v->IsExactly<TPDFStreamObject>() ? static_cast<TPDFStreamObject*>(v)->Dict : nullptr;
    // The Root entry must really lead to a dictionary; otherwise the search goes on to an older
    // stream.
    if (!dict || dict->GetString(u"Type") != u"XRef" || !AsDict(dict->GetObject(u"Root"))) continue;
    RootTrailer = dict;
    if (dict->Has(u"Info")) InfoTrailer = dict;
    if (!EncryptTrailer && dict->Has(u"Encrypt")) EncryptTrailer = dict;
    ReadFileID(dict);
    return;
  }
}

// Follows the sections from the newest to the oldest through Prev. What is already known is never
// replaced, so the newest entry for a number and the newest Root, Info and Encrypt win. The result
// is false only if not even the first section could be read; damage further down keeps what was
// gathered.
bool TPDFDocument::ReadXRefChain(TPDFTokenizer& L) {
  std::unordered_set<Int64> visited;
  Int64 off = L.XRefOffset;
  visited.insert(off);
  L.Cur = NativeInt(off);
  L.Eof = false;
  L.SetCount(0);
  L.NextToken();
  if (IsKeyword(L, PDFKey("xref"))) {
    ReadXRefTable(L);
    if (!IsKeyword(L, PDFKey("trai"))) return false;
    L.NextToken();
  }
  bool result = false;
  for (;;) {
    L.SetCount(0);
    TPDFObject* o = TPDFObject::ReadObject(L, this);
    if (!o) return result;
    Objects.Add(o);
    TPDFDictionary* d;
    if (o->IsExactly<TPDFDictionary>()) {
      ObjectTable.Add(o->ObjNum, o);
      d = static_cast<TPDFDictionary*>(o);
    } else if (o->IsExactly<TPDFIndirectObject>()) {
      ObjectTable.Add(o->ObjNum, o);
      TPDFObject* v = static_cast<TPDFIndirectObject*>(o)->Value;
      if (!v || !v->IsExactly<TPDFStreamObject>()) return result;
      auto* s = static_cast<TPDFStreamObject*>(v);
      if (!s->Dict) return result;
      // Decoding has to come first, because ReadXRefStream takes its entries straight from the
      // stream's Data.
      s->GetData();
      d = s->Dict;
      ReadXRefStream(s);
    } else {
      return result;
    }
    if (!EncryptTrailer && d->Has(u"Encrypt")) EncryptTrailer = d;
    if (!InfoTrailer && d->Has(u"Info")) InfoTrailer = d;
    if (!RootTrailer && d->Has(u"Root")) RootTrailer = d;
    ReadFileID(d);
    result = true;
    TPDFObject* prev = d->GetObject(u"Prev");
    if (!prev) return true;
    if (!prev->IsExactly<TPDFNumberObject>()) throw EInvalidCast(u"Invalid class typecast");
    off = PDFRoundToInteger(prev->GetNumber());
    // A chain that returns to a section already read, or leaves the file, stops.
    if (off < 0 || off >= L.EndPos() || !visited.insert(off).second) return true;
    L.Cur = NativeInt(off);
    L.Eof = false;
    L.SetCount(0);
    L.NextToken();
    if (IsKeyword(L, PDFKey("xref"))) {
      ReadXRefTable(L);
      if (!IsKeyword(L, PDFKey("trai"))) return true;
      L.NextToken();
    }
  }
}

// Reads subsections, each a first number and a count followed by the entries. It stops at the
// first token that is not a number and leaves it current, so that the caller can check it for the
// trailer keyword.
void TPDFDocument::ReadXRefTable(TPDFTokenizer& L) {
  const Byte* d = L.Data();
  const NativeInt end = L.EndPos();
  L.SetCount(0);
  if (!L.NextToken()) return;
  while (!L.Eof && L.Current().Kind == ptNumber) {
    Int64 first = L.Current().IntValue;
    if (!L.NextToken() || L.Current().Kind != ptNumber) return;
    Int64 count = L.Current().IntValue;
    // A subsection whose numbers cannot be object numbers is damage: its
    // entries are passed over, none registered.
    const bool numbered = first >= 0 && first <= 2147483647;
    L.SkipLineBreaks();
    // An entry takes at least 19 bytes: a count past the data is cut there.
    count = std::min<Int64>(count, (end - L.Cur) / 19 + 1);
    for (Int64 k = 0; k < count; ++k) {
      NativeInt p = L.Cur;
      if (p + 18 > end) break;
      // In "0000000017 00000 n" the offset fills the first ten bytes and the letter is at p + 17.
      // Entries with another letter register nothing.
      if (numbered && d[p + 17] == 'n') {
        Int64 offset = 0;
        for (NativeInt i = p; i < p + 10 && d[i] >= '0' && d[i] <= '9'; ++i) offset = offset * 10 + (d[i] - '0');
        Int64 num = first + k;
        // A number that is already listed came from a newer section and keeps its offset.
        if (offset != 0 && num >= 0 && num <= 2147483647 && XRefOffsets.IndexOfKey(Integer(num)) < 0)
          XRefOffsets.Add(Integer(num), reinterpret_cast<Pointer>(NativeInt(offset)));
      }
      L.Cur = p + 18;
      auto blank = [&](NativeInt i) { return i < end && (d[i] == '\n' || d[i] == '\r' || d[i] == ' '); };
      // The line end after the 18 bytes may take two bytes or one, so entries of 20 and of 19
      // bytes both stay in step.
      L.Cur += blank(L.Cur) && blank(L.Cur + 1) ? 2 : 1;
    }
    L.SetCount(0);
    if (!L.NextToken()) return;
  }
}

// Registers the entries that give a plain file offset (type 1). Objects inside object streams are
// not entered here; they arrive when Parse expands those streams.
void TPDFDocument::ReadXRefStream(TPDFStreamObject* S) {
  TPDFObject* w = S->Dict->GetObject(u"W");
  if (!w) return;
  if (!w->IsExactly<TPDFArray>()) throw EInvalidCast(u"Invalid class typecast");
  auto* wa = static_cast<TPDFArray*>(w);
  auto width = [&](Integer i) -> Int64 {
    TPDFObject* e = i < wa->Count() ? wa->GetItem(i) : nullptr;
    return e ? PDFRoundToInteger(e->GetNumber()) : 0;
  };
  Int64 w1 = width(0), w2 = width(1), w3 = width(2);
  // A positive first width also keeps the entry size above zero, without which the loop below
  // would not advance.
  if (w1 <= 0 || w2 < 0 || w3 < 0) return;
  const TBytes& data = S->Data;
  const size_t size = data.size();
  Int64 entry = w1 + w2 + w3;
  // Reads a big-endian number: the bytes 01 90 give 400. With widths 1, 2 and 1 the entry 01 01 90
  // 00 is thus type 1 at offset 400.
  auto field = [&](size_t pos, Int64 n) {
    Cardinal v = 0;
    for (Int64 i = 0; i < std::min<Int64>(n, 4); ++i) v = (v << 8) | data[pos + size_t(i)];
    return v;
  };
  // This moves the file lexer. ReadXRefChain sets its position, end flag and token count anew
  // before it reads on.
  TPDFTokenizer* L = FileLexer;
  // An entry that does not fit wholly into the data is not read.
  for (size_t pos = 0; Int64(pos) + entry <= Int64(size); pos += size_t(entry)) {
    Cardinal type = field(pos, w1);
    Cardinal f2 = w2 ? field(pos + size_t(w1), w2) : 0;
    if (type != 1 || f2 == 0 || !L || NativeInt(f2) >= L->EndPos()) continue;
    // The number is the one written at the offset.
    L->Cur = NativeInt(f2);
    L->Eof = false;
    L->SetCount(0);
    if (!L->NextToken() || L->Current().Kind != ptNumber) continue;
    Integer num = ClampNumber(L->Current().IntValue);
    L->SetCount(0);
    if (num >= 0 && XRefOffsets.IndexOfKey(num) < 0) XRefOffsets.Add(num, reinterpret_cast<Pointer>(NativeInt(f2)));
  }
}

// Joins the strings of the ID array in order. The first trailer that yields any bytes settles the
// value, and later calls change nothing.
void TPDFDocument::ReadFileID(TPDFDictionary* D) {
  if (!FileID.empty()) return;
  if (TPDFArray* a = AsArray(D->GetObject(u"ID")))
    for (Integer i = 0; i < a->Count(); ++i)
      if (TPDFObject* e = a->GetItem(i)) {
        TBytes b = e->AsBytes();
        FileID.insert(FileID.end(), b.begin(), b.end());
      }
}

namespace {
// Marks an object and every value inside it as read out of an object stream.
void MarkInObjectStream(TPDFObject* AObject) {
  // An explicit list instead of recursion, so that deeply nested values do not use up the call
  // stack.
  std::vector<TPDFObject*> todo{AObject};
  while (!todo.empty()) {
    TPDFObject* o = todo.back();
    todo.pop_back();
    if (!o) continue;
    // DecryptString looks at this mark on the indirect object and then leaves its strings as they
    // are.
    o->InObjectStream = true;
    if (auto* w = dynamic_cast<TPDFIndirectObject*>(o))
      todo.push_back(w->Value);
    else if (auto* a = dynamic_cast<TPDFArray*>(o))
      for (Integer i = 0; i < a->Count(); ++i) todo.push_back(a->Item(i));
    else if (auto* d = dynamic_cast<TPDFDictionary*>(o))
      for (Integer i = 0; i < d->Count(); ++i) todo.push_back(d->Items(i)->Value);
    else if (auto* st = dynamic_cast<TPDFStreamObject*>(o))
      todo.push_back(st->Dict);
  }
}
}  // namespace

// The decoded data starts with N pairs of object number and offset, and the offsets count from
// First. With First 20, the header "10 0 11 5" puts object 10 at 20 and object 11 at 25. The
// stream must have a dictionary and be decoded already.
void TPDFDocument::ExpandObjectStream(TPDFStreamObject* S) {
  if (FExpandDepth >= kMaxExpandDepth) return;
  // Lowers the depth again on each return and also when reading an object throws.
  struct TGuard {
    Integer& D;
    explicit TGuard(Integer& AD) : D(AD) { ++D; }
    ~TGuard() { --D; }
  } guard(FExpandDepth);
  const TBytes& data = S->Data;
  Int64 n = S->Dict->GetInteger(u"N", 0);
  Int64 first = S->Dict->GetInteger(u"First", 0);
  if (n <= 0 || first < 0 || first > Int64(data.size())) return;
  // Each entry takes at least four bytes of the header.
  n = std::min<Int64>(n, Int64(data.size()) / 4 + 1);
  TPDFTokenizer L(data);
  struct TEntry {
    Integer Num;
    Int64 Offset;
  };
  // The whole header is read before any object, because reading an object moves the same lexer. A
  // damaged pair ends the list but keeps the pairs before it.
  std::vector<TEntry> entries;
  for (Int64 i = 0; i < n; ++i) {
    if (!L.NextToken() || L.Current().Kind != ptNumber) break;
    Integer num = ClampNumber(L.Current().IntValue);
    if (!L.NextToken() || L.Current().Kind != ptNumber) break;
    Int64 off = L.Current().IntValue;
    L.SetCount(0);
    entries.push_back({num, off});
  }
  std::unordered_set<Int64> seen;
  for (const TEntry& e : entries) {
    // Compared before the sum: an offset near 2^63 must not overflow it.
    if (e.Offset < 0 || e.Offset >= Int64(data.size()) - first) continue;
    const Int64 pos = first + e.Offset;
    // Two entries naming the same position yield one object, under the number that comes first.
    if (!seen.insert(pos).second) continue;
    L.Cur = NativeInt(pos);
    L.Eof = false;
    if (!L.NextToken()) continue;
    L.SetCount(0);
    if (L.Current().Kind == ptNull) continue;
    auto* o = new TPDFIndirectObject(this);
    o->ObjNum = e.Num;
    o->InObjectStream = true;
    // Registered before its value is read: the wrapper has an owner if reading throws, and a
    // lookup of its number in the meantime finds it.
    Objects.Add(o);
    ObjectTable.Add(e.Num, o);
    o->Value = TPDFObject::ReadObject(L, this);
    MarkInObjectStream(o);
    if (TPDFObject* v = o->Value) {
      v->ObjNum = e.Num;
      v->GenNum = 0;
      if (v->IsExactly<TPDFStreamObject>()) {
        auto* s = static_cast<TPDFStreamObject*>(v);
        bool image = s->Dict && s->Dict->GetString(u"Subtype") == u"Image";
        // Image streams are decoded at once only if images are wanted; other streams always are.
        if (!image || (GetImagesEnabled() && EmbedImages)) s->GetData();
      }
    }
  }
}

// ---- Pages, title and outline ------------------------------------------------

void TPDFDocument::WalkPageTree() {
  // Numbers the pages from 0 in the order the tree lists them and writes the number into GenNum,
  // where Parse and DestPageIndex pick it up.
  PagesDict = AsDict(Catalog->GetObject(u"Pages"));
  if (!PagesDict) return;
  Integer counter = 0;
  // Each node once, and no deeper than a bound: a Kids cycle ends the walk.
  std::unordered_set<TPDFObject*> visited;
  auto visit = [&](auto& self, TPDFDictionary* node, Integer depth) -> void {
    if (depth > kMaxTreeDepth || !visited.insert(node).second) return;
    TPDFArray* kids = AsArray(node->GetObject(u"Kids"));
    if (!kids) return;
    for (Integer i = 0; i < kids->Count(); ++i) {
      TPDFDictionary* kid = AsDict(kids->GetItem(i));
      if (!kid) continue;
      if (kid->GetString(u"Type") == u"Page") {
        // A page listed twice keeps its first number, and the counter moves only for new pages, so
        // the numbers have no gaps.
        if (visited.insert(kid).second) kid->GenNum = counter++;
      } else {
        self(self, kid, depth + 1);
      }
    }
  };
  visit(visit, PagesDict, 0);
}

void TPDFDocument::SortPages(Integer L, Integer R) {
  // The run-time's in-place quicksort by page number.
  rtl_detail::QuickSortIndexes(
      L, R, [&](Integer a, Integer b) { return Page(a)->Number < Page(b)->Number ? -1 : Page(a)->Number > Page(b)->Number; },
      [&](Integer a, Integer b) { Pages.Exchange(a, b); });
}

// The root at level 0 gives no entry of its own; its children get level 1. An entry is added
// before its children are walked, so TOC ends up in reading order with the levels showing the
// nesting.
void TPDFDocument::WalkOutline(TPDFDictionary* ANode, Integer ALevel) {
  std::unordered_set<TPDFObject*> visited;
  auto walk = [&](auto& self, TPDFDictionary* node, Integer level) -> void {
    if (level > kMaxTreeDepth || !visited.insert(node).second) return;
    if (level > 0) {
      THtTOCRec rec;
      rec.Text = DecodeObjectText(node->GetObject(u"Title"), node->ObjNum, node->GenNum);
      rec.Level = level;
      TPDFObject* dest = node->GetObject(u"Dest");
      if (!dest) {
        // An entry without a Dest may have its target in the D of its action instead.
        if (TPDFDictionary* a = AsDict(node->GetObject(u"A")); a && a->Has(u"D"))
          rec.Id = DestPageId(a->GetObject(u"D"), node);
      } else if (dest->IsExactly<TPDFArray>()) {
        rec.Id = u"pdfpage" + IntToStr(DestPageIndex(dest));
      } else {
        rec.Id = DestPageId(dest, node);
      }
      TOC.push_back(rec);
    }
    for (TPDFDictionary* child = AsDict(node->GetObject(u"First")); child; child = AsDict(child->GetObject(u"Next"))) {
      if (visited.count(child)) break;
      self(self, child, level + 1);
    }
  };
  walk(walk, ANode, ALevel);
}

// Gives the id of the target page, as in "pdfpage3", or an empty string if a name cannot be
// resolved. AOwner is the object the destination was read from, whose number decrypts the name.
String TPDFDocument::DestPageId(TPDFObject* ADest, TPDFObject* AOwner) {
  if (!ADest) return String();
  TPDFObject* target = ADest;
  // A name is a string, literal or hexadecimal (encrypting writers use the latter).
  if (IsStringObject(ADest)) {
    // The name is needed in two forms: its plain bytes for the comparison in LookupName, and
    // decoded text for the direct key lookup in Dests below.
    String name = BytesAsChars(DecryptString(ADest->AsBytes(), AOwner->ObjNum, AOwner->GenNum));
    TPDFDictionary* dests = AsDict(Dests);
    if (!dests) return String();
    target = dests->GetObject(DecodeObjectText(ADest, AOwner->ObjNum, AOwner->GenNum));
    if (!target) {
      if (dests->Has(u"Names")) {
        target = LookupName(name, AsArray(dests->GetObject(u"Names")), dests);
      } else if (TPDFObject* kids = dests->GetObject(u"Kids")) {
        if (!kids->IsExactly<TPDFArray>()) throw EInvalidCast(u"Invalid class typecast");
        auto* ka = static_cast<TPDFArray*>(kids);
        for (Integer i = 0; i < ka->Count() && !target; ++i)
          if (TPDFDictionary* kid = AsDict(ka->GetItem(i)))
            target = LookupName(name, AsArray(kid->GetObject(u"Names")), kid);
      }
    }
  }
  if (!target) return String();
  return u"pdfpage" + IntToStr(DestPageIndex(target));
}

// Accepts an array whose first item is the page, or a dictionary holding such an array in D. The
// index is the GenNum that WalkPageTree assigned, so it means nothing before that walk; -1 says
// that no page dictionary was found.
Integer TPDFDocument::DestPageIndex(TPDFObject* ADest) {
  if (ADest && ADest->IsExactly<TPDFDictionary>()) ADest = static_cast<TPDFDictionary*>(ADest)->GetObject(u"D");
  if (TPDFArray* a = AsArray(ADest); a && a->Count() > 0)
    if (TPDFDictionary* page = AsDict(a->GetItem(0))) return page->GenNum;
  return -1;
}

// Compares the keys one after another, so they need not be sorted. In an array of key, value, key,
// value, a match at item 2 returns item 3. AHolder is the object containing the array, and its
// number decrypts the keys.
TPDFObject* TPDFDocument::LookupName(const String& AName, TPDFArray* ANames, TPDFObject* AHolder) {
  if (!ANames) return nullptr;
  // Pairs only: an odd last key has no value.
  for (Integer i = 0; 2 * i + 1 < ANames->Count(); ++i) {
    TPDFObject* key = ANames->Item(2 * i);
    if (!key) continue;
    // String keys, of an encrypted file in the clear.
    String text = !IsStringObject(key) ? key->AsString()
                  : Encryption && AHolder
                      ? BytesAsChars(DecryptString(key->AsBytes(), AHolder->ObjNum, AHolder->GenNum))
                      : BytesAsChars(key->AsBytes());
    if (text == AName) return ANames->GetItem(2 * i + 1);
  }
  return nullptr;
}

TBytes TPDFDocument::DecryptString(const TBytes& ABytes, Integer AObjNum, Integer AGenNum) {
  if (!Encryption || ABytes.empty()) return ABytes;
  TObject* o = nullptr;
  // Strings inside an object stream are not encrypted one by one, since the stream was encrypted
  // as a whole; decrypting them again would garble them.
  if (ObjectTable.TryGetValue(AObjNum, o) && o->IsExactly<TPDFIndirectObject>() &&
      static_cast<TPDFIndirectObject*>(o)->InObjectStream)
    return ABytes;
  // DecryptData works in place, so it gets a copy and the caller's bytes stay as they were.
  TBytes plain = ABytes;
  Encryption->DecryptData(plain, AObjNum, AGenNum);
  return plain;
}

// Returns only if a password was accepted; otherwise it throws and ends Parse. The handler is
// asked once, and only if no password was set.
void TPDFDocument::SetUpEncryption(TPDFDictionary* AEncrypt) {
  Encryption.reset(new TPDFEncryption(this, AEncrypt));
  if (Encryption->CheckUserPassword()) return;
  // As for Office packages: a password that was given and fails is wrong; none
  // given leaves the file encrypted.
  bool given = !Password.empty();
  if (!given && OnPassword) {
    String answer;
    // A handler that returns false gave no password, so the file is reported as encrypted and not
    // the password as wrong.
    if (OnPassword(this, answer)) {
      Encryption->SetPassword(answer);
      if (Encryption->CheckUserPassword()) return;
      given = true;
    }
  }
  if (given) throw EHtOfficeException(u"Incorrect password");
  throw EHtOfficeFileEncrypted(u"File is encrypted");
}

String TPDFDocument::DecodeTextString(const TBytes& ABytes, Integer AObjNum, Integer AGenNum) {
  TBytes plain;
  if (Encryption) plain = DecryptString(ABytes, AObjNum, AGenNum);
  const TBytes& bytes = Encryption ? plain : ABytes;
  if (bytes.empty()) return String();
  String s;
  // The bytes FE FF announce big-endian UTF-16: FE FF 00 41 gives "A". With five bytes, (5 - 2) &
  // ~1 leaves two to decode.
  if (bytes.size() > 1 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    s = UTF16BEToString(bytes.data() + 2, (bytes.size() - 2) & ~size_t(1));  // an odd last byte is dropped
  } else if (PDFDocEncodingCMap) {
    s = PDFDocEncodingCMap->DecodeANSIBytes(bytes);
  } else {
    s.assign(bytes.begin(), bytes.end());
  }
  // Zero characters become spaces, so that the text is not cut short where a zero ends a string.
  std::replace(s.begin(), s.end(), u'\0', u' ');
  return s;
}

// Only string objects are decrypted and decoded; others give their own text, and null gives an
// empty string.
String TPDFDocument::DecodeObjectText(TPDFObject* AObject, Integer AObjNum, Integer AGenNum) {
  if (!AObject) return String();
  if (AObject->IsExactly<TPDFStringObject>() || AObject->IsExactly<TPDFHexString>())
    return DecodeTextString(AObject->AsBytes(), AObjNum, AGenNum);
  return AObject->AsString();
}

// The id is an object number, optionally followed by a dot and a colour: "12.red" asks for object
// 12 with the colour "red". An unreadable number counts as 0, and whatever does not lead to an
// image stream gives empty data.
TBytes TPDFDocument::GetResource(const String& AId) {
  const size_t dot = AId.find(u'.');
  const String number = dot == String::npos ? AId : AId.substr(0, dot);
  Cardinal color = 0xFF000000;
  if (dot != String::npos) color = ParseColor(AId.substr(dot + 1));
  Integer n = 0;
  if (!TryStrToInt(number, n)) n = 0;
  TPDFObject* o = GetObject(n, 0);
  if (!o || !o->IsExactly<TPDFIndirectObject>()) return TBytes();
  TPDFObject* v = static_cast<TPDFIndirectObject*>(o)->Value;
  if (!v || !v->IsExactly<TPDFStreamObject>()) return TBytes();
  auto* s = static_cast<TPDFStreamObject*>(v);
  // Must come before Image is looked at, which is taken from the decoded stream.
  s->EnsureDecoded();
  auto* image = s->Image && s->Image->Is<TPDFImage>() ? static_cast<TPDFImage*>(s->Image) : nullptr;
  if (!image) return TBytes();
  if (!image->Prepared) image->Prepare(color);
  return image->Data;
}
