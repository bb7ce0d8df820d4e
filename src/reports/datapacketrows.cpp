/*
 * Keeps the rows of a packet as bytes instead of elements for as long as their form allows.
 * TPacketNode makes its first "rowdata" child a TPacketRowData, whose TakeItem offers each parsed
 * item to the TPacketRowStore. The store holds each combination of tag and attribute names once as
 * a shape, and per row a shape number and the position of its encoded values. Load turns a stored
 * row back into an element. The first item that does not fit makes MakeNodes convert the stored
 * rows into children, and from then on the elements are kept in the ordinary way.
 */
#include "reports/datapacketrows.h"

#include <limits>

#include "core/htmlparser.h"
#include "core/textutils.h"

VM_IMPLEMENT_CLASS(TPacketRowData)
VM_IMPLEMENT_CLASS(TPacketNode)

// ---- The store ------------------------------------------------------------------------

bool TPacketRowStore::SameShape(uint32_t Shape, const THtNameRef& Tag, const THtAttributes* A) const {
  // The names must agree in order too, because values are stored by position. No attribute object
  // counts as zero attributes.
  const TShape& s = FShapes[Shape];
  const size_t n = A ? size_t(A->Count) : 0;
  if (!s.Tag.SameAs(Tag) || s.Names.size() != n) return false;
  for (size_t k = 0; k < n; ++k)
    if (!s.Names[k].SameAs(A->List[k].Name)) return false;
  return true;
}

namespace {

// Seven bits per byte, the lowest first, with the top bit set while more follow: 300 becomes AC 02
// in hex.
void AddVarint(std::string& S, size_t N) {
  while (N >= 0x80) {
    S += char(0x80 | (N & 0x7F));
    N >>= 7;
  }
  S += char(N);
}

// The bytes of one value: its length in units, then each unit.
void EncodeValue(std::string& S, const String& V) {
  S.clear();
  AddVarint(S, V.size());
  for (Char c : V)
    if (c < 0x80) {
      S += char(c);
    } else if (c < 0x800) {
      S += char(0xC0 | (c >> 6));
      S += char(0x80 | (c & 0x3F));
    } else {
      // Each 16-bit unit is encoded alone, so the halves of a surrogate pair take three bytes each
      // and even a single half comes back unchanged.
      S += char(0xE0 | (c >> 12));
      S += char(0x80 | ((c >> 6) & 0x3F));
      S += char(0x80 | (c & 0x3F));
    }
}

// Reads bytes of a block array one after another.
struct TByteReader {
  const TBlockArray<uint8_t>& A;
  size_t Pos;
  const uint8_t* P = nullptr;
  size_t Left = 0;
  uint8_t Next() {
    // The array is not one contiguous piece, so a new run is fetched whenever the current one is
    // used up; a value may cross from one to the next.
    if (Left == 0) P = A.Span(Pos, Left);
    --Left;
    ++Pos;
    return *P++;
  }
  size_t Varint() {
    size_t n = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t b = Next();
      n |= size_t(b & 0x7F) << shift;
      if (b < 0x80) return n;
    }
  }
};

}  // namespace

bool TPacketRowStore::Add(const THtNameRef& Tag, const THtAttributes* A) {
  const size_t n = A ? size_t(A->Count) : 0;
  size_t bytes = 0;
  // An upper bound: three bytes per unit and up to ten for the length.
  for (size_t k = 0; k < n; ++k) bytes += 3 * A->List[k].Value.size() + 10;
  constexpr size_t kLimit = std::numeric_limits<uint32_t>::max();
  // Positions and shape numbers are 32 bits wide. The test comes before the first change, so a
  // refused row leaves the store as it was.
  if (FValues.size() + bytes >= kLimit || FRowShape.size() + 1 >= kLimit) return false;
  // A row shaped like the one before it skips building the key.
  if (FShapes.empty() || !SameShape(FLastShape, Tag, A)) {
    String key;
    auto addKey = [&key](const String& s) {
      // The length before each name keeps "ab", "c" apart from "a", "bc".
      key += Char(s.size() & 0xFFFF);
      key += Char(s.size() >> 16);
      key += s;
    };
    addKey(Tag.Text());
    for (size_t k = 0; k < n; ++k) addKey(A->List[k].Name.Text());
    // The number given to a new shape is its index in FShapes, so the shape must be appended
    // exactly when the key was new.
    auto [it, made] = FShapeIndex.emplace(std::move(key), uint32_t(FShapes.size()));
    if (made) {
      TShape s;
      s.Tag = Tag;
      s.Names.reserve(n);
      for (size_t k = 0; k < n; ++k) s.Names.push_back(A->List[k].Name);
      FShapes.push_back(std::move(s));
    }
    FLastShape = it->second;
  }
  FRowShape.push_back(FLastShape);
  FRowStart.push_back(uint32_t(FValues.size()));
  for (size_t k = 0; k < n; ++k) {
    EncodeValue(FEncoded, A->List[k].Value);
    FValues.Append(reinterpret_cast<const uint8_t*>(FEncoded.data()), FEncoded.size());
  }
  return true;
}

// Node may have held another row before: tag, attributes and space flag are all set again.
void TPacketRowStore::Load(Integer Row, THtXMLNode* Node) const {
  const TShape& s = FShapes[FRowShape[size_t(Row)]];
  Node->SetTag(s.Tag);
  Node->TagType = htIdent;
  const size_t n = s.Names.size();
  THtAttributes* a = Node->Attributes();
  if (n == 0) {
    if (a) a->Clear();
    Node->FPreserveSpace = false;
    return;
  }
  if (!a) {
    Node->CreateAttributes();
    a = Node->Attributes();
  }
  // The list grows but does not shrink; Count, set below, tells how many entries are valid.
  if (a->List.size() < n) a->List.resize(n);
  TByteReader r{FValues, FRowStart[size_t(Row)]};
  for (size_t k = 0; k < n; ++k) {
    a->List[k].Name = s.Names[k];
    // The stored length counts units, not bytes, so the text gets its full size first and each
    // unit then reads one to three bytes.
    String v(r.Varint(), Char(0));
    for (Char& c : v) {
      const uint8_t b = r.Next();
      if (b < 0x80)
        c = b;
      else if (b < 0xE0)
        c = Char(((b & 0x1F) << 6) | (r.Next() & 0x3F));
      else {
        // The second byte is read in its own statement, because the order of two Next calls within
        // one expression is not fixed.
        const uint8_t b2 = r.Next();
        c = Char(((b & 0x0F) << 12) | ((b2 & 0x3F) << 6) | (r.Next() & 0x3F));
      }
    }
    a->List[k].Value.Own(std::move(v));
  }
  a->Count = Integer(n);
  Integer i;
  Node->FPreserveSpace = a->Find(u"xml:space", i) && a->GetValue(i) == u"preserve";
}

// Looks through the shapes rather than the rows, which suffices because a shape is created just
// when a row is added.
bool TPacketRowStore::AnyTag(std::initializer_list<const char16_t*> Names) const {
  for (const TShape& s : FShapes)
    for (const char16_t* n : Names)
      if (s.Tag.Text() == n) return true;
  return false;
}

// ---- The elements -----------------------------------------------------------------------

void TPacketRowData::MakeNodes() {
  // Calling it again does nothing, since the flag is cleared on the first run.
  if (!FCompact) return;
  FCompact = false;
  for (Integer i = 0; i < FStore.Count(); ++i) FStore.Load(i, NewChild(FStore.Tag(i)));
  // An empty store replaces the old one to release the bytes now held as elements.
  FStore = TPacketRowStore();
}

// True means the item is stored and needs no element; false leaves it to the reader.
bool TPacketRowData::TakeItem(THtmlParser* P) {
  if (!FCompact) return false;
  const bool text = P->Tag.empty() && (P->TagType == htIdent || P->TagType == htSpace || P->TagType == htString);
  // Blank text between rows goes to the content, as the reader puts it.
  if (text && !FPreserveSpace && (P->TagType == htSpace || IsBlank(P->Value))) return false;
  // Just elements closed in their own tag fit, since the store has no place for content.
  if (!FPreserveSpace && P->TagType == htIdent && !P->Tag.empty() && P->TagClosed &&
      FStore.Add(P->TagName(), P->Attributes.get()))
    return true;
  // Earlier rows become children before the reader adds this item, which keeps the order of the
  // document.
  MakeNodes();
  return false;
}

THtNodeClass TPacketNode::GetElementClass(const String& ATag, THtNode* ARoot) {
  // Just the first "rowdata" gets the compact class; later ones are ordinary elements.
  if (FRowDataMade || ATag != u"rowdata") return THtXMLNode::GetElementClass(ATag, ARoot);
  FRowDataMade = true;
  return NodeClassOf<TPacketRowData>();
}
