// Zip packages of XML parts, their relationships and the theme lookups.
#include "convert/oodocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "convert/officeutils.h"
#include "core/colormath.h"
#include "convert/cdfcontainer.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "core/nodelist.h"
#include "core/serialize.h"
#include "core/textutils.h"
#include "core/digests.h"
#include "core/urlcoding.h"
#include "crypto/crypto.h"
#include "rtl/stringlist.h"
#include "rtti/rttitypes.h"
#include "zip/zipfile.h"

VM_IMPLEMENT_CLASS(TOORelations)
VM_IMPLEMENT_CLASS(TOODocument)

namespace {

// Strips one slash so that callers can add their own when joining: "ppt/" and "ppt" both give
// "ppt", and an empty folder, the package root, stays empty.
String OOFolderWithoutSlash(const String& Folder) {
  return !Folder.empty() && Folder.back() == u'/' ? Folder.substr(0, Folder.size() - 1) : Folder;
}

// The folder without its last folder name, or empty.
String OOParentFolder(const String& Folder) {
  // Expects a folder without its trailing slash: "ppt/slides" gives "ppt", and "ppt" gives the
  // empty root. A trailing slash would be taken for the last level.
  const size_t slash = Folder.rfind(u'/');
  return slash == String::npos ? String() : Folder.substr(0, slash);
}

// A null class stands for the plain XML node. The new object stays owned by n until the cast has
// succeeded, so an unsuitable class is freed when the exception leaves. TagObject is set before
// LoadXML, so it is already in place while the text is parsed.
std::unique_ptr<THtXMLNode> OOMakeNode(THtNodeClass NodeClass, const String& XML, TObject* TagObject) {
  if (!NodeClass) NodeClass = &THtXMLNode::ClassInfo();
  std::unique_ptr<THtNode> n(NodeClass->Create());
  auto* x = dynamic_cast<THtXMLNode*>(n.get());
  if (!x) throw EHtOfficeException(u"%s is not an XML node class", {NodeClass->ClassName()});
  n.release();
  std::unique_ptr<THtXMLNode> r(x);
  r->TagObject = TagObject;
  r->LoadXML(XML);
  return r;
}

// Halves go to the even neighbour in the default rounding mode: 0.5 gives 0 and 1.5 gives 2.
Integer OORound(Double V) { return Integer(std::nearbyint(V)); }

// The theme's element at a path below "a:themeElements"; nil when missing.
THtXMLNode* OOThemeNode(THtXMLNode* Theme, const char16_t* Path) {
  return Theme ? Theme->NodebyName(String(u"a:themeElements/") + Path) : nullptr;
}

// Child Index of a node when there is one.
THtXMLNode* OOChildAt(THtXMLNode* Node, Integer Index) {
  // Null nodes and bad indexes both answer null, which lets the theme lookups be nested without a
  // check at every step.
  return Node && Index >= 0 && Index < Node->Count() ? Node->Nodes(Index) : nullptr;
}


// ---- Package decryption helpers ----

enum TOOHashKind : uint8_t { ohMD5, ohSHA1, ohSHA256, ohSHA384, ohSHA512, ohMD4 };

// The standard's maximum; more rounds would only hang a load.
constexpr Integer kOOMaxSpinCount = 10000000;
// BlockKey appends one of these three constants to the same spun hash, so a single password yields
// different AES keys for the verifier input, the verifier hash and the package key. The file
// format fixes the bytes; a changed one would derive a wrong key.
constexpr uint8_t kOOVerifierInputKey[8] = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
constexpr uint8_t kOOVerifierHashKey[8] = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
constexpr uint8_t kOOKeyValueKey[8] = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};

// "SHA1" is how the standard writes it; "SHA-1" is accepted as well.
TOOHashKind OOHashByName(const String& Name) {
  if (Name == u"SHA-1" || Name == u"SHA1") return ohSHA1;
  if (Name == u"SHA256") return ohSHA256;
  if (Name == u"SHA384") return ohSHA384;
  if (Name == u"SHA512") return ohSHA512;
  if (Name == u"MD4") return ohMD4;
  // A name that is not listed, an empty one included, ends up here as MD5. MD4 is recognized so
  // that OOHashInto can refuse it with a clear error.
  return ohMD5;
}

// The hash of Data written to Out (room for 64 bytes), which may overlap Data (a
// spin round hashes its own buffer); answers the hash's length.
size_t OOHashInto(TOOHashKind Kind, const uint8_t* Data, size_t Size, uint8_t* Out) {
  // The digest is finished before the copy begins, which is what allows Out to overlap Data.
  const auto put = [&](const auto& Digest) {
    std::memcpy(Out, Digest.data(), Digest.size());
    return Digest.size();
  };
  switch (Kind) {
    case ohSHA1: return put(SHA1Digest(Data, Size));
    case ohSHA256: return put(SHA256Digest(Data, Size));
    case ohSHA384: return put(SHA384Digest(Data, Size));
    case ohSHA512: return put(SHA512Digest(Data, Size));
    case ohMD4: throw EHtOfficeException(u"Unsupported hash: MD4");
    default: return put(MD5Digest(TBytes(Data, Data + Size)));
  }
}

TBytes OOHash(TOOHashKind Kind, const TBytes& Data) {
  // SHA-512 has the longest digest here, 64 bytes; the result is cut to the length OOHashInto
  // reports, for example 20 bytes for SHA-1.
  uint8_t out[64];
  return TBytes(out, out + OOHashInto(Kind, Data.data(), Data.size(), out));
}

// AES-CBC decryption of whole blocks without removing padding; the vector is the
// first 16 bytes of its source, zero-filled.
TBytes OOAESDecrypt(const TBytes& Key, const TBytes& IVSource, TBytes Data) {
  uint8_t iv[AESBlockSize] = {};
  std::memcpy(iv, IVSource.data(), std::min(IVSource.size(), AESBlockSize));
  // CBC works on whole blocks, so an incomplete tail is dropped: 40 bytes become 32. Callers must
  // expect up to 15 bytes fewer than they passed.
  Data.resize(Data.size() / AESBlockSize * AESBlockSize);
  AESCBCCrypt(Key.data(), Key.size(), iv, Data.data(), Data.size(), false);
  return Data;
}

// The password side of the encryption descriptor. DecryptPackage fills the fields, calls SpunHash
// once and then passes that result to BlockKey for the three keys it needs.
struct TOOAgile {
  TOOHashKind Hash = ohMD5;
  TBytes KeySalt;
  Integer SpinCount = 0;
  Integer KeyBits = 0;
  String Password;

  // The salted password hashed SpinCount times more: the costly part that every
  // block key shares, so it is done once per password.
  TBytes SpunHash() const {
    // The order matters: the salt first, then the password as UTF-16 with the low byte in front,
    // so "A" adds 0x41 and 0x00.
    TBytes buf = KeySalt;
    for (Char c : Password) {
      buf.push_back(uint8_t(c & 0xFF));
      buf.push_back(uint8_t(c >> 8));
    }
    TBytes h = OOHash(Hash, buf);
    // The round's buffer is the counter and the last hash; the hash's length
    // never changes.
    TBytes round(4 + h.size());
    std::copy(h.begin(), h.end(), round.begin() + 4);
    for (Integer i = 0; i < SpinCount; ++i) {
      // The counter is little-endian: round 258 writes 2, 1, 0, 0. The new hash then lands on the
      // old one behind the counter and so becomes the input of the next round.
      for (int k = 0; k < 4; ++k) round[size_t(k)] = uint8_t(uint32_t(i) >> (8 * k));
      OOHashInto(Hash, round.data(), round.size(), round.data() + 4);
    }
    return TBytes(round.begin() + 4, round.end());
  }

  // The key of one block of the descriptor from the spun hash.
  TBytes BlockKey(const TBytes& Spun, const uint8_t* Block) const {
    TBytes h = Spun;
    h.insert(h.end(), Block, Block + 8);
    h = OOHash(Hash, h);
    // The key length comes from the descriptor, not from the hash. For 256 bits a SHA-512 digest
    // is cut from 64 to 32 bytes, while a SHA-1 digest of 20 bytes is filled up with twelve bytes
    // of 0x36. Negative bit counts are taken as 0.
    h.resize(size_t(std::max(KeyBits, 0) / 8), 0x36);
    return h;
  }
};

}  // namespace

// ---- Relationships --------------------------------------------------------------

THtXMLNode* TOORelations::AddRelation(const String& AType, const String& ATarget, const String& AId) {
  THtXMLNode* r = Add(u"Relationship");
  r->SetAttr(u"Type", AType);
  r->SetAttr(u"Target", ATarget);
  r->SetAttr(u"Id", AId);
  // No child count equals -1, so the next FindRelation rebuilds its index and sees the new Id.
  FIndexedCount = -1;
  return r;
}

THtXMLNode* TOORelations::FindRelation(const String& Id) {
  if (Id.empty()) return nullptr;
  // Children added or removed since the index was built make it stale; so does a
  // hit whose position no longer holds that Id: rebuild once then.
  for (int pass = 0; pass < 2; ++pass) {
    if (FIndexedCount != Count()) {
      FIndex.clear();
      for (Integer i = 0; i < Count(); ++i) {
        THtXMLNode* r = Nodes(i);
        // The index maps an Id to its child position. emplace keeps the first of equal Ids, the
        // same one the forward scan in FindRelationById would find.
        if (!r->Tag().empty() && r->HasAttribute(u"Id")) FIndex.emplace(r->Attr(u"Id"), i);
      }
      FIndexedCount = Count();
    }
    const auto it = FIndex.find(Id);
    if (it == FIndex.end()) return nullptr;
    if (it->second < Count()) {
      THtXMLNode* r = Nodes(it->second);
      if (!r->Tag().empty() && r->Attr(u"Id") == Id) return r;
    }
    FIndexedCount = -1;
  }
  return nullptr;
}

// Accepts a relationships node of either kind: a TOORelations answers from its index, any other
// XML node is scanned child by child. A null node or an empty Id finds nothing.
THtXMLNode* FindRelationById(THtXMLNode* Rels, const String& Id) {
  if (!Rels || Id.empty()) return nullptr;
  if (auto* rels = dynamic_cast<TOORelations*>(Rels)) return rels->FindRelation(Id);
  for (THtNode* r : Rels->Children())
    if (!r->Tag().empty() && r->HasAttribute(u"Id") && r->Attr(u"Id") == Id) return static_cast<THtXMLNode*>(r);
  return nullptr;
}

// Returns the lowest free number: with rId1 and rId3 present it answers rId2. The Id is not
// reserved, so a second call before AddRelation returns the same one.
String TOORelations::GenRelID() {
  for (Integer n = 1;; ++n) {
    const String id = u"rId" + IntToStr(n);
    if (!FindRelation(id)) return id;
  }
}

// Resolves a relationship target to a package path. With base folder "ppt/slides/" the target
// "../media/a.png" becomes "ppt/media/a.png". A leading slash means the target already starts at
// the root, so the slash is cut and the base folder is ignored.
String TOORelations::RelativetoAbsolute(const String& RelativePath) {
  if (!RelativePath.empty() && RelativePath[0] == u'/') return RelativePath.substr(1);
  String folder = OOFolderWithoutSlash(BaseFolder);
  size_t at = 0;
  // A target may climb any number of folders; above the root it stays at the root.
  while (RelativePath.compare(at, 3, u"../") == 0) {
    at += 3;
    folder = OOParentFolder(folder);
  }
  const String path = RelativePath.substr(at);
  return folder.empty() ? path : folder + u"/" + path;
}

// The reverse of RelativetoAbsolute. From "ppt/slides" to "ppt/media/a.png" the first comparison
// fails, the folder becomes "ppt" with one "../" collected, and the result is "../media/a.png".
String TOORelations::AbsolutetoRelative(const String& AbsolutePath) {
  String folder = OOFolderWithoutSlash(BaseFolder);
  String result;
  // The slash takes part in the comparison so that folder "ppt/slide" does not pass as a prefix of
  // "ppt/slides/a.xml". The loop ends at the latest when the folder has shrunk to the empty root.
  while (!folder.empty() && AbsolutePath.compare(0, folder.size() + 1, folder + u"/") != 0) {
    folder = OOParentFolder(folder);
    result = u"../" + result;
  }
  return result + (folder.empty() ? AbsolutePath : AbsolutePath.substr(folder.size() + 1));
}

// Tells two cases apart: an unknown Id gives an empty string, whereas a relation with an empty
// Target gives the base folder with its slash.
String TOORelations::GetFileName(const String& RelID) {
  THtXMLNode* r = FindRelation(RelID);
  if (!r) return String();
  const String& target = r->Attr(u"Target");
  if (target.empty()) return OOFolderWithoutSlash(BaseFolder) + u"/";
  return RelativetoAbsolute(target);
}

VM_RTTI(TOORelations, u"Office.OODocument") {
  R.Method(u"AddRelation", &TOORelations::AddRelation, {u"AType", u"ATarget", u"AId"}, mvPublished);
  R.Method(u"GenRelID", &TOORelations::GenRelID, {}, mvPublished);
  R.Method(u"RelativetoAbsolute", &TOORelations::RelativetoAbsolute, {u"RelativePath"}, mvPublished);
  R.Method(u"AbsolutetoRelative", &TOORelations::AbsolutetoRelative, {u"AbsolutePath"}, mvPublished);
  R.Method(u"GetFileName", &TOORelations::GetFileName, {u"RelID"}, mvPublished);
}

// ---- The package ----------------------------------------------------------------

TOODocument::TOODocument() = default;

TOODocument::~TOODocument() {
  // The archive is released first and the decrypted stream last, because after DecryptPackage the
  // archive reads from that stream.
  FZip.reset();
  FMainPart.reset();
  FSecondPart.reset();
  FThirdPart.reset();
  FMainRels.reset();
  FThemePart.reset();
  FThemeRels.reset();
  FFourthPart.reset();
  FThirdRels.reset();
  FDecryptedPackage.reset();
}

// Opens the package and sets its limits; the parts are read afterwards through ReadPart,
// LoadXMLPart or the archive itself. A plain zip is tried first, and a source that does not open
// as one is treated as an encrypted package in a compound file.
void TOODocument::Parse() {
  const Int64 pos = FSource->Position();
  FZip = std::make_unique<TZipFile>();
  try {
    FZip->Open(FSource, zmRead);
  } catch (const Exception&) {
    FZip.reset();
    // The failed attempt may have moved the stream, and DecryptPackage needs to find it where it
    // was.
    FSource->SetPosition(pos);
  }
  // DecryptPackage either leaves an open archive in FZip or raises, so the limits below have an
  // archive to apply to. Setting them after this point makes them hold for plain and decrypted
  // packages alike.
  if (!FZip) DecryptPackage();
  FZip->SetMaxEntrySize(kOOMaxPartSize);
  FZip->SetMaxStreamedEntrySize(kOOMaxStreamedPartSize);
  FZip->SetMaxRatio(kOOMaxRatio, kOORatioFrom);
  FZip->SetMaxOutput(kOOMaxPackageSize);
}

// Works in three stages: derive keys from the password and the XML descriptor, check the password
// against the stored verifier, then unlock the package key and decrypt the package in segments.
// The result is a zip in memory that replaces the source as the archive's stream.
void TOODocument::DecryptPackage() {
  // The container and every stream it hands out are freed on every path.
  TCDFContainer container(FSource);
  // A preset Password is used without asking. The handler is called when there is none, and a
  // missing or declining handler ends in the exception that marks an encrypted file.
  if (Password.empty() && (!OnPassword || !OnPassword(this, Password)))
    throw EHtOfficeFileEncrypted(u"File is encrypted");

  TBytes info = container.GetStream(u"EncryptionInfo")->Bytes();
  // The XML starts after an 8-byte header. A stream no longer than that header yields an empty
  // descriptor text.
  const String xml = info.size() > 8 ? CodePageBytesToString(info, 65001, 8) : String();
  THtXMLNode descriptor(xml);
  THtXMLNode* key = descriptor.NodebyName(u"keyEncryptors/keyEncryptor/p:encryptedKey");
  THtXMLNode* keyData = descriptor.NodebyName(u"keyData");
  // A missing element reads like an empty attribute, so the numbers below fall back to 0 instead
  // of a null node being followed.
  const auto attr = [](THtXMLNode* N, const char16_t* Name) { return N ? N->Attr(Name) : String(); };
  TOOAgile a;
  a.Hash = OOHashByName(attr(keyData, u"hashAlgorithm"));
  a.KeySalt = Base64ToBytes(attr(key, u"saltValue"));
  a.SpinCount = StrToIntDef(attr(key, u"spinCount"), 0);
  a.KeyBits = StrToIntDef(attr(key, u"keyBits"), 0);
  a.Password = Password;
  if (a.SpinCount > kOOMaxSpinCount) throw EHtOfficeException(u"Unsupported spin count %d", {a.SpinCount});
  // Two salts are in play and must not be swapped: this one belongs to the package segments, while
  // the salt in a.KeySalt goes into the password hash and is the vector for the three descriptor
  // values.
  const TBytes dataSalt = Base64ToBytes(attr(keyData, u"saltValue"));

  // The password is right when the verifier's hash matches, digest-long: a short
  // stored hash must not let any password through.
  const TBytes spun = a.SpunHash();
  const TBytes verifier = OOAESDecrypt(a.BlockKey(spun, kOOVerifierInputKey), a.KeySalt,
                                       Base64ToBytes(attr(key, u"encryptedVerifierHashInput")));
  const TBytes expected = OOHash(a.Hash, verifier);
  const TBytes stored = OOAESDecrypt(a.BlockKey(spun, kOOVerifierHashKey), a.KeySalt,
                                     Base64ToBytes(attr(key, u"encryptedVerifierHashValue")));
  // The stored value can be longer than the digest because it fills whole AES blocks: 20 bytes of
  // SHA-1 take up 32. That is why the comparison covers the digest's length and ignores what
  // follows.
  if (stored.size() < expected.size() || !std::equal(expected.begin(), expected.end(), stored.begin()))
    throw EHtOfficeException(u"Incorrect password");
  // The package is encrypted with this key, not with one made from the password; the password
  // merely unlocks it.
  const TBytes secret = OOAESDecrypt(a.BlockKey(spun, kOOKeyValueKey), a.KeySalt,
                                     Base64ToBytes(attr(key, u"encryptedKeyValue")));

  const TBytes package = container.GetStream(u"EncryptedPackage")->Bytes();
  Integer remaining = 0;
  if (package.size() >= 4) std::memcpy(&remaining, package.data(), 4);
  const Integer plainSize = remaining;
  TBytes plain;
  // The data begins after 8 bytes, of which the first four were read above as the plain size. A
  // shorter stream puts the start at its end, and the loop does not run.
  size_t at = std::min<size_t>(8, package.size());
  // For a plain size of 5000 the first segment takes 4096 bytes and leaves 904. The second holds
  // 912 bytes of whole cipher blocks and brings the rest to -8, which ends the loop with 5008
  // bytes, cut to 5000 afterwards.
  for (uint32_t block = 0; remaining > 0 && at < package.size(); ++block) {
    const size_t n = std::min<size_t>(4096, package.size() - at);
    TBytes segment(package.begin() + Int64(at), package.begin() + Int64(at + n));
    at += n;
    remaining -= Integer(n);
    TBytes ivSource = dataSalt;
    // Every segment has its own vector: the hash of the data salt and the segment number, low byte
    // first, of which OOAESDecrypt takes the first 16 bytes. The count must therefore start at 0
    // and rise by one per 4096 bytes.
    for (int k = 0; k < 4; ++k) ivSource.push_back(uint8_t(block >> (8 * k)));
    const TBytes out = OOAESDecrypt(secret, OOHash(a.Hash, ivSource), std::move(segment));
    plain.insert(plain.end(), out.begin(), out.end());
  }
  // Segments are whole cipher blocks; the package itself ends at its plain size.
  if (plainSize >= 0 && size_t(plainSize) < plain.size()) plain.resize(size_t(plainSize));
  // Kept in a member rather than a local, since the archive goes on reading from this stream after
  // the method has returned.
  FDecryptedPackage = std::make_unique<TBytesStream>(std::move(plain));
  FZip = std::make_unique<TZipFile>();
  try {
    FZip->Open(FDecryptedPackage.get(), zmRead);
  } catch (...) {
    // Unlike in Parse there is no further format to try, so the error goes on to the caller, with
    // no half-opened archive left behind.
    FZip.reset();
    throw;
  }
}

// Expects an open package and an index from its directory. The bytes are decoded as UTF-8, code
// page 65001, and the caller owns the returned tree.
std::unique_ptr<THtXMLNode> TOODocument::ReadPart(Integer Index, THtNodeClass NodeClass, TObject* TagObject) {
  TBytes b;
  FZip->Read(Index, b);
  return OOMakeNode(NodeClass, CodePageBytesToString(b, 65001, 0), TagObject);
}

// A missing part, or no open package, gives a tree made from a childless placeholder element
// instead of null, so readers can search an optional part without checking for it first.
std::unique_ptr<THtXMLNode> TOODocument::LoadXMLPart(const String& Name, THtNodeClass NodeClass, TObject* TagObject) {
  const Integer i = FZip ? FZip->IndexOf(Name) : -1;
  if (i < 0) return OOMakeNode(NodeClass, u"<dummy/>", TagObject);
  return ReadPart(i, NodeClass, TagObject);
}

String TOODocument::GetPartOLEPreview(const String& Name, Integer Width, Integer Height, const String& Style) {
  TBytes b;
  if (!FZip) throw EHtOfficeException(u"No package is open");
  FZip->Read(Name, b);
  // The size has to be taken before the move on the next line, which hands the bytes over to the
  // stream.
  const Cardinal size = Cardinal(b.size());
  TBytesStream stream(std::move(b));
  return GetOLEPreview(&stream, size, Width, Height, Style);
}

// ---- Theme lookups --------------------------------------------------------------

String TOODocument::GetThemeColor(Integer Index) {
  // Flipping the lowest bit swaps neighbours: 0 and 1 change places, and so do 2 and 3. Indexes
  // from 4 on are used as they are.
  if (Index >= 0 && Index <= 3) Index ^= 1;  // lt1, dk1, lt2, dk2 against dk1, lt1, dk2, lt2
  THtXMLNode* slot = OOChildAt(OOThemeNode(FThemePart.get(), u"a:clrScheme"), Index);
  THtXMLNode* value = OOChildAt(slot, 0);
  if (!value) return u"#000000";
  // For a system colour, val holds a name such as "windowText" and lastClr the RGB value last seen
  // for it, so lastClr is preferred when present.
  String v = value->Attr(u"lastClr");
  if (v.empty()) v = value->Attr(u"val");
  if (SameText(v, u"windowText")) return u"black";
  if (SameText(v, u"window")) return u"white";
  return FindNamedColor(v) ? v : u"#" + v;
}

String TOODocument::GetSchemeColor(const String& Name) {
  THtXMLNode* scheme = OOThemeNode(FThemePart.get(), u"a:clrScheme");
  if (!scheme) return u"#000000";
  THtXMLNode* slot = scheme->NodebyName(u"a:" + Name);
  // tx2 and bg1 are the mapped names of the slots that a theme stores as dk2 and lt1. They are
  // tried after the literal name, so a slot really called that wins.
  if (!slot && Name == u"tx2") slot = scheme->NodebyName(u"a:dk2");
  if (!slot && Name == u"bg1") slot = scheme->NodebyName(u"a:lt1");
  THtXMLNode* value = OOChildAt(slot, 0);
  if (!value) return u"#000000";
  const String& last = value->Attr(u"lastClr");
  return u"#" + (last.empty() ? value->Attr(u"val") : last);
}

// Turns a fill, line or style reference node into CSS colour text in three steps: follow a style
// reference into the theme, take the first colour child, then apply that child's modifiers. Empty
// means no colour, which callers use as a cue to fall back. PlaceholderColor is what "phClr"
// stands for.
String TOODocument::ResolveColor(THtXMLNode* Node, const String& PlaceholderColor, bool SkipStyleRefs,
                                 const TOOColorContext* Context) {
  if (!Node) return String();
  String placeholder = PlaceholderColor;
  THtXMLNode* node = Node;
  if (!SkipStyleRefs && node->Tag() == u"a:fillRef" && !node->Attr(u"idx").empty()) {
    const Integer idx = node->GetAttrI(u"idx");
    // Index 0 and 1000 mean no fill. The others count from 1 in two lists: 2 is the second fill
    // style, and 1003 is the third background fill.
    if (idx == 0 || idx == 1000) return String();
    // A negative index names no entry (and must not be counted down past the
    // integer's range).
    THtXMLNode* entry = idx > 1000 ? OOChildAt(OOThemeNode(FThemePart.get(), u"a:fmtScheme/a:bgFillStyleLst"), idx - 1001)
                        : idx > 0  ? OOChildAt(OOThemeNode(FThemePart.get(), u"a:fmtScheme/a:fillStyleLst"), idx - 1)
                                   : nullptr;
    // A gradient goes to the Context's callback together with the reference's own colour, and
    // without a callback that flat colour is used. For other entries, node stays at the reference
    // itself, whose own colour child is read below.
    if (entry && entry->Tag() == u"a:gradFill") {
      // SkipStyleRefs is true here because node is still the same reference: without it the call
      // would look up the same entry again and never end.
      const String own = ResolveColor(node, String(), true, Context);
      return Context && Context->Gradient ? Context->Gradient(entry, own) : own;
    }
  } else if (!SkipStyleRefs && node->Tag() == u"a:lnRef" && !node->Attr(u"idx").empty()) {
    const Integer idx = node->GetAttrI(u"idx");
    if (idx == 0) return String();
    THtXMLNode* entry = idx > 0 ? OOChildAt(OOThemeNode(FThemePart.get(), u"a:fmtScheme/a:lnStyleLst"), idx - 1) : nullptr;
    if (THtXMLNode* fill = entry ? entry->NodebyName(u"a:solidFill") : nullptr) {
      // The theme's line fill is usually written in terms of "phClr", so the reference's scheme
      // colour becomes the placeholder before node moves to that fill.
      if (node->NodebyName(u"a:schemeClr")) placeholder = ResolveColor(node, String(), true, Context);
      node = fill;
    }
  }

  THtXMLNode* colour = nullptr;
  String result;
  for (Integer i = 0; i < node->Count() && !colour; ++i) {
    THtXMLNode* c = node->Nodes(i);
    const String& tag = c->Tag();
    if (tag == u"a:srgbClr") {
      result = u"#" + c->Attr(u"val");
    } else if (tag == u"a:schemeClr") {
      const String& name = c->Attr(u"val");
      if (name == u"phClr") result = placeholder;
      else if (Context && Context->Scheme) result = Context->Scheme(name);
      // The Context's own mapping comes first and the theme second. An unresolved "phClr" without
      // a Context stays empty instead of turning into the theme lookup's black.
      if (result.empty() && (name != u"phClr" || Context)) result = GetSchemeColor(name);
    } else if (tag == u"a:prstClr") {
      result = c->Attr(u"val");
    } else if (tag == u"a:sysClr") {
      result = c->Attr(u"lastClr").empty() ? c->Attr(u"val") : u"#" + c->Attr(u"lastClr");
    } else {
      continue;
    }
    colour = c;
  }
  if (!colour) return String();

  // Modifiers run in document order, each on the result of the one before, so reordering them can
  // change the colour. Their values are in 1/100000: 75000 is 0.75.
  for (Integer i = 0; i < colour->Count(); ++i) {
    THtXMLNode* m = colour->Nodes(i);
    const String& tag = m->Tag();
    if (tag == u"a:lumMod") {
      const Double mod = m->GetAttrI(u"val") / 100000.0;
      // The offset has no branch of its own and is read here as a sibling. When it is present it
      // alone sets the new value: V 50 with an offset of 40000 gives 50 x 0.6 + 100 - 60 = 70.
      THtXMLNode* offNode = colour->NodebyName(u"a:lumOff");
      const Double off = offNode ? offNode->GetAttrI(u"val") / 100000.0 : 0;
      const Cardinal c = ParseColor(result);
      THSVColor hsv = RGBToHSV(c);
      if (off == 0) hsv.V *= mod;
      else if (off < 0) hsv.V *= 1 + off;
      else hsv.V = hsv.V * (1 - off) + 100 - (1 - off) * 100;
      result = ColorToHTML(HSVToRGB(hsv) | (c & 0xFF000000u));
    } else if (tag == u"a:tint") {
      result = ApplyColorTint(result, m->GetAttrI(u"val") / 100000.0);
    } else if (tag == u"a:satMod") {
      result = ApplyColorSatMod(result, m->GetAttrI(u"val") / 100000.0);
    } else if (tag == u"a:shade") {
      result = ApplyColorShade(result, m->GetAttrI(u"val") / 100000.0);
    } else if (tag == u"a:alpha") {
      const Cardinal c = ParseColor(result);
      // The alpha is replaced, not multiplied: 50000 gives 127.5, which rounds to 128.
      const Cardinal a = Cardinal(OORound(m->GetAttrI(u"val") / 100000.0 * 255)) & 0xFF;
      result = ColorToHTML((c & 0xFFFFFFu) | (a << 24));
    }
  }
  return result;
}

// Resolves the theme's Latin body and heading font names to the typeface of the font element's
// first child. Other names, and theme names the theme cannot resolve, come back unchanged.
String TOODocument::GetThemeFont(const String& Name) {
  const char16_t* path = nullptr;
  if (Name == u"+mn-lt" || Name == u"minorHAnsi") path = u"a:fontScheme/a:minorFont";
  else if (Name == u"+mj-lt" || Name == u"majorHAnsi") path = u"a:fontScheme/a:majorFont";
  THtXMLNode* first = path ? OOChildAt(OOThemeNode(FThemePart.get(), path), 0) : nullptr;
  return first ? first->Attr(u"typeface") : Name;
}

// ---- Chart source XML -----------------------------------------------------------

namespace {

struct TOOChartKind {
  const char16_t* Tag;
  const char16_t* Type;
  Integer Percent3D;
};

// The chart kind of a plot area child; nil for anything but a chart group.
const TOOChartKind* OOChartKind(const String& Tag) {
  // The 3D kinds share the type of their flat form and differ in the percentage. ChartPalette and
  // ChartSourceXML both skip groups that are missing from this table, which keeps colours and
  // series in step.
  static const TOOChartKind kKinds[] = {
      {u"c:areaChart", u"area", 0}, {u"c:area3DChart", u"area", 20}, {u"c:barChart", u"vbar", 0},
      {u"c:bar3DChart", u"vbar", 20}, {u"c:bubbleChart", u"bubble", 0}, {u"c:lineChart", u"line", 0},
      {u"c:line3DChart", u"line", 20}, {u"c:pieChart", u"pie", 0}, {u"c:ofPieChart", u"pie", 0},
      {u"c:pie3DChart", u"pie", 20}};
  for (const TOOChartKind& k : kKinds)
    if (Tag == k.Tag) return &k;
  return nullptr;
}

// True for a chart group whose rows are told apart by series name ("s").
bool OOChartGroupByName(THtXMLNode* Group, const String& Type) {
  // A stacked group qualifies even with one series. ChartPalette and ChartSourceXML must both
  // decide through this function, or the colours would be counted by row while the chart is drawn
  // by stack.
  THtXMLNode* grouping = Group->NodebyName(u"c:grouping");
  if (grouping && grouping->Attr(u"val") == u"stacked") return true;
  // Series of a clustered bar or line group told apart by name: without it
  // their points run on as one series with every category repeated.
  Integer series = 0;
  for (THtNode* c : Group->Children()) series += c->Tag() == u"c:ser";
  return series > 1 && (Type == u"vbar" || Type == u"line");
}

String OOSeriesName(THtXMLNode* Ser) {
  THtXMLNode* v = Ser->NodebyName(u"c:tx/c:strRef/c:strCache/c:pt/c:v");
  return v ? v->TextContent() : String();
}

// The chart library sorts a group's stacks by name; this "stackorder" key keeps
// the series' own order: a name's place in the names joined by a character none
// of them holds. Empty for fewer than two names or when no such character is left.
String OOStackOrder(THtXMLNode* Group) {
  // The sorted list is there for finding repeats; names keeps the order of the series, which is
  // the order wanted.
  TStringList seen;
  seen.SetSorted(true);
  std::vector<String> names;
  for (THtNode* c : Group->Children()) {
    auto* ser = static_cast<THtXMLNode*>(c);
    Integer at;
    // A series without cached points writes no rows, so it must not take a place in the order
    // either.
    if (ser->Tag() != u"c:ser" || !ser->NodebyName(u"c:val/c:numRef/c:numCache/c:pt")) continue;
    const String name = OOSeriesName(ser);
    if (seen.Find(name, at)) continue;
    seen.Add(name);
    names.push_back(name);
  }
  if (names.size() < 2) return String();
  for (const Char bar : {u'|', u'~', u'^', u'`', u'\\'}) {
    if (std::any_of(names.begin(), names.end(), [&](const String& n) { return n.find(bar) != String::npos; }))
      continue;
    String list(1, bar);
    // For Sales and Costs the list becomes "|Sales|Costs|", and the expression finds "|Sales|" at
    // 1 and "|Costs|" at 7. The bars on both sides stop a name from matching inside a longer one.
    // Apostrophes are doubled because the list stands in a quoted literal.
    for (const String& n : names) list += ReplaceAll(n, u"'", u"''") + bar;
    return u"Pos('" + String(1, bar) + u"' + value + '" + String(1, bar) + u"', '" + list + u"')";
  }
  return String();
}

}  // namespace

String TOODocument::ChartSeriesColor(THtXMLNode* ShapeProps, bool Line) {
  if (!ShapeProps) return String();
  THtXMLNode* fill = ShapeProps->NodebyName(u"a:solidFill");
  THtXMLNode* stroke = ShapeProps->NodebyName(u"a:ln/a:solidFill");
  // A line series shows its stroke, so that is preferred and the fill stands in for it. Other
  // kinds take the fill first and use the outline's colour when the fill gives none.
  String c = ResolveColor(Line && stroke ? stroke : fill, String(), false);
  if (c.empty() && !Line && stroke) c = ResolveColor(stroke, String(), false);
  return c;
}

// Builds the colour list in the order in which the chart assigns its slots, so it has to follow
// the same grouping, naming and skipping rules as the rows from ChartSourceXML. An empty result
// leaves the colours to the chart library.
std::vector<String> TOODocument::ChartPalette(THtXMLNode* ChartSpace) {
  THtXMLNode* scheme = OOThemeNode(FThemePart.get(), u"a:clrScheme");
  // The theme's accent cycle stands in for a series or point without its own
  // colour; empty when the theme lacks the slot.
  auto accent = [&](Integer Index) {
    // The double remainder keeps negative indexes in the cycle: 7 gives accent2 and -1 gives
    // accent6.
    const String slot = u"accent" + IntToStr((Index % 6 + 6) % 6 + 1);
    // The slot is checked first because GetSchemeColor answers black for a missing one, which
    // could not be told from a real colour.
    return scheme && OOChildAt(scheme->NodebyName(u"a:" + slot), 0) ? GetSchemeColor(slot) : String();
  };
  // A damaged index only loses its own colour, never the chart.
  auto indexOf = [](THtXMLNode* Node, Integer Fallback) {
    THtXMLNode* idx = Node->NodebyName(u"c:idx");
    Integer v;
    return idx && TryStrToInt(idx->Attr(u"val"), v) ? v : Fallback;
  };
  struct TGroup {
    THtXMLNode* Node;
    String Type;
    std::vector<THtXMLNode*> Series;
  };
  std::vector<TGroup> groups;
  if (THtXMLNode* plot = ChartSpace->NodebyName(u"c:chart/c:plotArea"))
    for (Integer g = 0; g < plot->Count(); ++g) {
      THtXMLNode* group = plot->Nodes(g);
      const TOOChartKind* kind = OOChartKind(group->Tag());
      if (!kind) continue;
      TGroup entry{group, kind->Type, {}};
      for (Integer k = 0; k < group->Count(); ++k)
        if (group->Nodes(k)->Tag() == u"c:ser") entry.Series.push_back(group->Nodes(k));
      groups.push_back(std::move(entry));
    }
  // seriesColor reads this counter by reference as the fallback index of a series without a usable
  // c:idx, so the loops below must advance it after asking for a colour, even for a series they
  // skip.
  Integer seriesNo = 0;
  auto seriesColor = [&](const TGroup& G, THtXMLNode* Ser) {
    const String own = ChartSeriesColor(Ser->NodebyName(u"c:spPr"), G.Type == u"line");
    return own.empty() ? accent(indexOf(Ser, seriesNo)) : own;
  };

  // The chart kinds pick their colour by slot: a group told apart by name by its
  // stacks' order, any other lone group by row, several groups by group.
  std::vector<String> palette;
  if (groups.size() > 1) {
    for (const TGroup& g : groups) {
      // One slot per group, coloured by its first series; the counter still moves past the whole
      // group.
      if (!g.Series.empty()) palette.push_back(seriesColor(g, g.Series[0]));
      seriesNo += Integer(g.Series.size());
    }
  } else if (groups.size() == 1 && OOChartGroupByName(groups[0].Node, groups[0].Type)) {
    const TGroup& g = groups[0];
    // The chart's stacks: the names in series order (OOStackOrder), else sorted.
    TStringList names;
    names.SetSorted(true);
    std::vector<String> colors;
    const bool ordered = !OOStackOrder(g.Node).empty();
    for (THtXMLNode* ser : g.Series) {
      const String name = OOSeriesName(ser);
      Integer at;
      // A repeated name shares the stack of its first series, and a series without points has no
      // stack, so neither adds a colour.
      if (ser->NodebyName(u"c:val/c:numRef/c:numCache/c:pt") && !names.Find(name, at)) {
        at = names.Add(name);
        const String c = seriesColor(g, ser);
        if (ordered) colors.push_back(c);
        else colors.insert(colors.begin() + at, c);
      }
      ++seriesNo;
    }
    palette = std::move(colors);
  } else if (groups.size() == 1) {
    const TGroup& g = groups[0];
    THtXMLNode* vary = g.Node->NodebyName(u"c:varyColors");
    // Varying has to be requested: a missing element counts as off.
    const bool varied = vary && vary->Attr(u"val") != u"0" && vary->Attr(u"val") != u"false";
    for (THtXMLNode* ser : g.Series) {
      const String own = seriesColor(g, ser);
      std::unordered_map<String, String> points;  // by point index
      for (Integer k = 0; k < ser->Count(); ++k)
        if (THtXMLNode* dpt = ser->Nodes(k); dpt->Tag() == u"c:dPt")
          if (THtXMLNode* idx = dpt->NodebyName(u"c:idx"))
            points[idx->Attr(u"val")] = ChartSeriesColor(dpt->NodebyName(u"c:spPr"), g.Type == u"line");
      if (THtXMLNode* vals = ser->NodebyName(u"c:val/c:numRef/c:numCache"))
        for (Integer k = 0, n = 0; k < vals->Count(); ++k) {
          THtXMLNode* pt = vals->Nodes(k);
          if (pt->Tag() != u"c:pt") continue;
          const String& idx = pt->Attr(u"idx");
          auto p = points.find(idx);
          Integer at;
          // A point with an unreadable index uses its position among the points, which is why n
          // advances for each of them.
          if (!TryStrToInt(idx, at)) at = n;
          ++n;
          // A point's own colour wins, then the accent of its index if colours vary, then the
          // series colour. Three plain points of a varied pie thus get accent1, accent2 and
          // accent3.
          palette.push_back(p != points.end() && !p->second.empty() ? p->second : varied ? accent(at) : own);
        }
      ++seriesNo;
    }
  }
  // A slot without any colour (no own colour, no theme) leaves the whole
  // palette to the chart's own: one black slot would stand out.
  for (const String& c : palette)
    if (c.empty()) return {};
  return palette;
}

// Writes the chart library's own XML: colours, one S element per chart group, the legend with the
// axis titles, and one R row per data point.
String TOODocument::ChartSourceXML(THtXMLNode* ChartSpace, Integer Width, Integer Height) {
  // Series names and colours are escaped too: a quote in a name would end its
  // attribute and leave the chart unreadable.
  String x = u"<chart width=\"" + IntToStr(Width) + u"\" height=\"" + IntToStr(Height) + u"\"";
  const String background = ResolveColor(ChartSpace->NodebyName(u"c:spPr/a:solidFill"), String(), false);
  if (!background.empty()) x += u" style=\"background:" + EncodeHTMLAttr(background) + u"\"";
  x += u"><COLORS>";
  for (const String& c : ChartPalette(ChartSpace)) x += u"<COLOR>" + EncodeHTMLText(c) + u"</COLOR>";
  x += u"</COLORS><SERIES>";
  // Rows are collected aside because ROWDATA closes the document, while the same loop is still
  // writing the S elements.
  String rows;
  if (THtXMLNode* plot = ChartSpace->NodebyName(u"c:chart/c:plotArea"))
    for (Integer g = 0; g < plot->Count(); ++g) {
      THtXMLNode* group = plot->Nodes(g);
      const TOOChartKind* kind = OOChartKind(group->Tag());
      if (!kind) continue;
      THtXMLNode* grouping = group->NodebyName(u"c:grouping");
      const bool stacked = grouping && grouping->Attr(u"val") == u"stacked";
      const String type = kind->Type;
      const bool byName = OOChartGroupByName(group, type);
      // The stack attribute names the row field "s", which is added to the rows below under the
      // same byName condition. A group that is not stacked keeps its bars next to each other
      // through sidebyside.
      x += u"<S type=\"" + type + u"\" x=\"x\" y=\"y\" percent3d=\"" + IntToStr(kind->Percent3D) + u"\"" +
           (byName ? u" stack=\"s\"" : u"") + (byName && !stacked && type == u"vbar" ? u" sidebyside=\"true\"" : u"");
      if (const String order = byName ? OOStackOrder(group) : String(); !order.empty())
        x += u" stackorder=\"" + EncodeHTMLAttr(order) + u"\"";
      x += u"/>";
      for (Integer si = 0; si < group->Count(); ++si) {
        THtXMLNode* ser = group->Nodes(si);
        if (ser->Tag() != u"c:ser") continue;
        const String name = OOSeriesName(ser);
        THtXMLNode* cats = ser->NodebyName(u"c:cat/c:strRef/c:strCache");
        if (!cats) cats = ser->NodebyName(u"c:cat/c:numRef/c:numCache");
        // By point index, the first of equal indexes winning: one lookup per value.
        std::unordered_map<String, String> categories;
        if (cats)
          for (Integer k = 0; k < cats->Count(); ++k)
            if (THtXMLNode* pt = cats->Nodes(k); pt->Tag() == u"c:pt")
              categories.emplace(pt->Attr(u"idx"), pt->Count() ? pt->Nodes(0)->TextContent() : String());
        THtXMLNode* vals = ser->NodebyName(u"c:val/c:numRef/c:numCache");
        if (!vals) continue;
        for (Integer k = 0; k < vals->Count(); ++k) {
          THtXMLNode* pt = vals->Nodes(k);
          if (pt->Tag() != u"c:pt") continue;
          // Values and categories are matched by point index, not by position, since either cache
          // may have gaps. A value without a category keeps its row with an empty x.
          const auto found = categories.find(pt->Attr(u"idx"));
          const String category = found != categories.end() ? found->second : String();
          // A point without a value raises the child list's index error.
          rows += u"<R x=\"" + EncodeHTMLAttr(category) + u"\" y=\"" + EncodeHTMLAttr(pt->GetNodes()->GetNode(0)->TextContent()) + u"\"";
          if (byName) rows += u" s=\"" + EncodeHTMLAttr(name) + u"\"";
          rows += u"/>";
        }
      }
    }
  x += u"</SERIES><LEGEND";
  if (THtXMLNode* pos = ChartSpace->NodebyName(u"c:chart/c:legend/c:legendPos")) {
    const String& v = pos->Attr(u"val");
    const char16_t* p = v == u"r" ? u"right" : v == u"l" ? u"left" : v == u"t" || v == u"tr" ? u"top"
                      : v == u"b" ? u"bottom" : nullptr;
    // Other positions write no attribute. The LEGEND element itself is written even without a
    // legend, because it also carries the axis titles.
    if (p) x += u" position=\"" + String(p) + u"\"";
  }
  for (const auto& [axis, prefix] : {std::pair{u"c:chart/c:plotArea/c:catAx/c:title/c:tx", u"y"},
                                     std::pair{u"c:chart/c:plotArea/c:valAx/c:title/c:tx", u"x"}}) {
    THtXMLNode* title = ChartSpace->NodebyName(axis);
    if (!title) continue;
    x += u" " + String(prefix) + u"-name=\"" + EncodeHTMLAttr(title->TextContent()) + u"\"";
    if (THtXMLNode* fill = title->NodebyName(u"c:rich/a:p/a:pPr/a:defRPr/a:solidFill"))
      x += u" " + String(prefix) + u"-color=\"" + EncodeHTMLAttr(ResolveColor(fill, String(), false)) + u"\"";
  }
  x += u"/><ROWDATA>" + rows + u"</ROWDATA></chart>";
  return x;
}

namespace {
// One renderer serves every document. While it is null, ChartToHTML returns an empty string.
TOOChartRenderer OOChartRenderer = nullptr;
}  // namespace

void SetOOChartRenderer(TOOChartRenderer Renderer) { OOChartRenderer = Renderer; }
TOOChartRenderer GetOOChartRenderer() { return OOChartRenderer; }

String TOODocument::ChartToHTML(THtXMLNode* ChartSpace, Integer Width, Integer Height) {
  const String source = ChartSourceXML(ChartSpace, Width, Height);
  if (!OOChartRenderer) return String();
  // The renderer runs the text as a report template: braces from the document's
  // texts must stay text, not become placeholders or sections.
  String text;
  text.reserve(source.size());
  for (Char c : source) {
    // Character references survive the template pass and are read back as braces by the XML
    // parser, in attributes as well as in text.
    if (c == u'{') text += u"&#123;";
    else if (c == u'}') text += u"&#125;";
    else text += c;
  }
  return OOChartRenderer(text);
}

// ---- HLS ------------------------------------------------------------------------

void ColorToHLS(Integer Color, Double& H, Double& S, Double& L) {
  // Red sits in bits 16 to 23 and blue in the lowest byte; higher bits are ignored. The results
  // are whole numbers on the kHLSMax scales, not fractions.
  const Double r = ((Color >> 16) & 0xFF) / 255.0, g = ((Color >> 8) & 0xFF) / 255.0, b = (Color & 0xFF) / 255.0;
  const Double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Double h = 0, s = 0;
  const Double l = (mx + mn) / 2;
  // Greys keep hue and saturation 0; this also avoids dividing by a zero difference.
  if (mx != mn) {
    const Double d = mx - mn;
    s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (r == mx) h = (g - b) / d;
    else if (g == mx) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
    // Hue is negative when red is the largest and blue exceeds green: FF0080 gives about -0.08,
    // which wraps to 0.92.
    if (h < 0) h += 1;
  }
  H = OORound(h * kHLSMaxHue);
  S = OORound(s * kHLSMaxSat);
  L = OORound(l * kHLSMaxLum);
}

Integer HueToRGBComponent(Double H, Double M1, Double M2) {
  // HLSToColor shifts the hue by a third either way, so one wrap is enough to return to the range
  // 0 to 1.
  if (H < 0) H += 1;
  else if (H > 1) H -= 1;
  Double v;
  // Over one turn the component climbs from M1 to M2 in the first sixth, stays at M2 up to one
  // half, falls back until two thirds and then rests at M1.
  if (6 * H < 1) v = M1 + (M2 - M1) * H * 6;
  else if (2 * H < 1) v = M2;
  else if (3 * H < 2) v = M1 + (M2 - M1) * (2.0 / 3 - H) * 6;
  else v = M1;
  // Out-of-range inputs (a tint below -1) keep the component a byte.
  return std::clamp(OORound(v * 255), 0, 255);
}

// Takes fractions from 0 to 1, so values from ColorToHLS must first be divided by their kHLSMax.
// Hue 0, saturation 1 and lightness 0.5 give m2 = 1 and m1 = 0, which is pure red.
Integer HLSToColor(Double H, Double S, Double L) {
  Integer r, g, b;
  if (S == 0) {
    r = g = b = std::clamp(OORound(L * 255), 0, 255);
  } else {
    const Double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    const Double m1 = 2 * L - m2;
    r = HueToRGBComponent(H + 1.0 / 3, m1, m2);
    g = HueToRGBComponent(H, m1, m2);
    b = HueToRGBComponent(H - 1.0 / 3, m1, m2);
  }
  return r * 65536 + g * 256 + b;
}

String ApplyColorTint(const String& ColorText, Double Amount) {
  const Cardinal c = ParseColor(ColorText);
  Double h, s, l;
  ColorToHLS(Integer(c), h, s, l);
  // A negative amount darkens: -0.25 keeps three quarters of the lightness. Otherwise the amount
  // is the share of the colour that stays, the rest going towards 255: lightness 100 at 0.4
  // becomes 40 + 153 = 193, and 1 changes nothing.
  l = Amount < 0 ? l * (1 + Amount) : l * Amount + (255 - Amount * 255);
  const Double f = std::min(l / kHLSMaxLum, 1.0);
  return ColorToHTML(Cardinal(HLSToColor(h / kHLSMaxHue, s / kHLSMaxSat, f)) | (c & 0xFF000000u));
}

String ApplyColorShade(const String& ColorText, Double Amount) {
  const Cardinal c = ParseColor(ColorText);
  Double h, s, l;
  ColorToHLS(Integer(c), h, s, l);
  l *= Amount;
  const Cardinal alpha = Cardinal(OORound((c >> 24) * Amount)) & 0xFF;
  // Amounts above 1 can push the lightness past its maximum, so it is capped at 1 before the
  // conversion back.
  const Double f = std::min(l / kHLSMaxLum, 1.0);
  return ColorToHTML(Cardinal(HLSToColor(h / kHLSMaxHue, s / kHLSMaxSat, f)) | (alpha << 24));
}

String ApplyColorSatMod(const String& ColorText, Double Amount) {
  const Cardinal c = ParseColor(ColorText);
  Double h, s, l;
  ColorToHLS(Integer(c), h, s, l);
  s *= Amount;
  // A saturation of 0.8 times 1.5 would be 1.2 and is held at 1. A grey has saturation 0 and stays
  // grey whatever the amount.
  const Double f = std::min(s / kHLSMaxSat, 1.0);
  return ColorToHTML(Cardinal(HLSToColor(h / kHLSMaxHue, f, l / kHLSMaxLum)) | (c & 0xFF000000u));
}
