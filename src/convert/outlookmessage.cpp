// Outlook message files: headers, recipients, attachments and the RTF body.
#include "convert/outlookmessage.h"

#include <cstring>
#include <unordered_map>

#include "convert/documentformat.h"
#include "convert/rtf/rtfdocument.h"
#include "core/htmlnode.h"
#include "core/serialize.h"
#include "core/urlcoding.h"

// Turns an Outlook message, stored as a compound file, into one HTML page. Parse fills the fields
// in a fixed order: the top-level properties settle whether text is wide, recipients and
// attachments follow, then the compressed RTF body becomes HTML and its image sources are pointed
// at the attachments. Each string is found by a tag in its stream's name, while its length comes
// from a separate table of 16-byte property records. GetHTML then joins header, body and whatever
// attachments a registered converter can read, which may be messages themselves.
VM_IMPLEMENT_CLASS(TOutlookMessage)

namespace {

// Messages attached to messages are converted through the registry, each level
// by its own document; deeper levels than this are left unconverted.
constexpr Integer MsgMaxNesting = 8;
// Counted per thread, so conversions running side by side don't use up each other's depth. It
// relies on an attached message being converted on the thread of its parent.
thread_local Integer MsgNesting = 0;

// Counts in the destructor too, so the depth is restored on early returns and when an exception
// leaves GetHTML.
struct TMsgNestingGuard {
  TMsgNestingGuard() { ++MsgNesting; }
  ~TMsgNestingGuard() { --MsgNesting; }
};

// The initial dictionary of the compressed form.
constexpr char MsgRTFPreset[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
// The 1 taken off is the literal's closing zero. DecompressRTF copies 207 bytes and starts writing
// at position 207, so a text of another length would shift what back references point to.
static_assert(sizeof(MsgRTFPreset) - 1 == 207, "the preset dictionary holds 207 bytes");

constexpr Cardinal MsgTagSupportMask = 0x340D0003;
constexpr Cardinal MsgUnicodeBit = 0x00040000;
constexpr Cardinal MsgTagRenderingPosition = 0x370B0003;
const String MsgSubstg = u"__substg1.0_";

// Reads hexadecimal text, so "0037001F" gives 0x0037001F. Any other character, lower-case letters
// included, counts as digit 0 instead of failing.
Cardinal MsgTagOf(const String& TagText) {
  Cardinal v = 0;
  for (Char c : TagText) {
    const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'A' && c <= u'F' ? c - u'A' + 10 : 0;
    v = v * 16 + Cardinal(d);
  }
  return v;
}

// "001F" strings are UTF-16 whatever the store mask says.
bool MsgIsWideTag(const String& TagText) { return TagText.size() == 8 && TagText.compare(4, 4, u"001F") == 0; }

}  // namespace

// Expands the body's compressed RTF. The first 16 bytes are a header whose type field sits at
// offset 8; one type value means the rest is stored plain and is copied out. Input shorter than
// the header gives an empty result, and input that breaks off gives what was expanded so far.
TBytes TOutlookMessage::DecompressRTF(const TBytes& AData) {
  TBytes out;
  if (AData.size() < 16) return out;
  Cardinal type;
  std::memcpy(&type, AData.data() + 8, 4);
  if (type == 0x414C454D) return TBytes(AData.begin() + 16, AData.end());
  const size_t limit = AData.size() * 16;
  uint8_t dict[4096];
  std::memcpy(dict, MsgRTFPreset, 207);
  std::memset(dict + 207, 0, sizeof(dict) - 207);
  size_t wpos = 207, p = 16;
  const size_t n = AData.size();
  // Each byte put out also enters the 4096-byte ring, since later references may point at it. The
  // mask wraps position 4095 to 0.
  auto put = [&](uint8_t b) {
    out.push_back(b);
    dict[wpos] = b;
    wpos = (wpos + 1) & 4095;
  };
  while (n - p >= 2 && out.size() < limit) {
    // One control byte governs the next eight items, lowest bit first: a clear bit is a literal
    // byte, a set bit a two-byte reference.
    const uint8_t control = AData[p++];
    for (int bit = 0; bit < 8; ++bit) {
      if (!(control & (1 << bit))) {
        if (p >= n) return out;
        put(AData[p++]);
        continue;
      }
      if (n - p < 2) return out;
      // High byte first: 12 bits of position, 4 bits of length less 2. The word 0x0A53 means
      // position 165 and length 3 + 2 = 5.
      const size_t word = size_t(AData[p]) << 8 | AData[p + 1];
      p += 2;
      size_t offset = word >> 4;
      const size_t length = (word & 15) + 2;
      if (offset == wpos) break;
      // Copies byte by byte because source and target may overlap: position 206 with length 5,
      // while the ring is written at 207, repeats the byte at 206 five times.
      for (size_t k = 0; k < length && out.size() < limit; ++k) {
        put(dict[offset]);
        offset = (offset + 1) & 4095;
      }
    }
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

// Built on first use and kept, so the returned reference stays good while a caller walks it and
// asks for another storage's children. An index out of range gets the shared empty list.
const std::vector<Integer>& TOutlookMessage::ChildrenOf(Integer Storage) {
  // One pass over the directory serves every storage.
  if (FChildren.empty()) {
    const auto& entries = FContainer->FEntries;
    FChildren.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const Integer parent = entries[i].Parent();
      if (entries[i].ObjectType != 0 && parent >= 0 && size_t(parent) < entries.size())
        FChildren[parent].push_back(Integer(i));
    }
  }
  static const std::vector<Integer> none;
  return Storage >= 0 && size_t(Storage) < FChildren.size() ? FChildren[Storage] : none;
}

// HeaderSize is 32 for the message's own table and 8 for a recipient's or attachment's. A cut-off
// last record is dropped: 45 bytes with a header of 8 hold (45 - 8) / 16 = 2 records. The bytes
// are copied straight over the array, so TMessageProp must stay 16 bytes long.
TMessagePropArray TOutlookMessage::ReadPropertyArray(Integer Index, Integer HeaderSize) {
  TMessagePropArray res;
  std::unique_ptr<TBytesStream> s = FContainer->GetStreamByIndex(Index);
  const TBytes& b = s->Bytes();
  if (b.size() < size_t(HeaderSize)) return res;
  const size_t count = (b.size() - size_t(HeaderSize)) / 16;
  res.resize(count);
  if (count) std::memcpy(res.data(), b.data() + HeaderSize, count * 16);
  return res;
}

// The recorded size less 2 bytes for the closing zero: 12 gives 10, five UTF-16 units. A negative
// result, as when the tag has no record, makes ReadString stop at the first zero instead.
Integer TOutlookMessage::PropertySize(Cardinal Tag, const TMessagePropArray& Props) {
  for (const TMessageProp& p : Props)
    if (p.Tag == Tag) {
      // Unsigned: a lying size is cut to its stream later, never overflows here.
      const Int64 size = Int64(Cardinal(p.Value)) - 2;
      return Integer(std::min<Int64>(size, 0x7FFFFFFF));
    }
  return -1;
}

// Size is in bytes: 0 gives an empty string, a positive one is an upper bound cut to the stream, a
// negative one reads to the first zero or the end. Wide text is low byte first and an odd last
// byte is ignored; narrow text turns each byte into the character of the same code.
String TOutlookMessage::ReadString(Integer Index, Integer Size, bool Wide) {
  if (Size == 0 || Index < 0) return String();
  std::unique_ptr<TBytesStream> s = FContainer->GetStreamByIndex(Index);
  const TBytes& b = s->Bytes();
  String res;
  if (Wide) {
    size_t units = b.size() / 2;
    if (Size > 0) units = std::min(units, size_t(Size) / 2);
    res.reserve(units);
    for (size_t i = 0; i < units; ++i) {
      const Char c = Char(b[2 * i] | b[2 * i + 1] << 8);
      if (Size < 0 && c == 0) break;
      res.push_back(c);
    }
  } else {
    size_t count = b.size();
    if (Size > 0) count = std::min(count, size_t(Size));
    res.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      if (Size < 0 && b[i] == 0) break;
      res.push_back(Char(b[i]));
    }
  }
  return res;
}

String TOutlookMessage::ReadStringProperty(const String& TagText, Integer Size) {
  return ReadString(FContainer->IndexOf(MsgSubstg + TagText), Size, FUnicode || MsgIsWideTag(TagText));
}

// The order matters: ReadProperties sets FUnicode, which the next two steps use to decode strings,
// and FixImages needs both the attachments and FBody.
void TOutlookMessage::Parse() {
  THtOfficeBinaryDocument::Parse();
  ReadProperties();
  ReadRecipients();
  ReadAttachments();
  ReadBody();
  FixImages();
}

void TOutlookMessage::ReadProperties() {
  TMessagePropArray props;
  const Integer i = FContainer->IndexOf(u"__properties_version1.0");
  if (i >= 0) {
    props = ReadPropertyArray(i, 32);
    for (const TMessageProp& p : props)
      if (p.Tag == MsgTagSupportMask && (Cardinal(p.Value) & MsgUnicodeBit)) FUnicode = true;
  }
  // One tag text serves twice, as the end of the stream's name and, turned into a number, as the
  // key of its size record.
  auto read = [&](const char16_t* Tag) { return ReadStringProperty(Tag, PropertySize(MsgTagOf(Tag), props)); };
  FSubject = read(u"0037001F");
  FSenderName = read(u"0042001F");
  FSenderAddress = read(u"5D01001F");
  if (FSenderAddress.empty()) FSenderAddress = read(u"0065001F");
}

namespace {

// Each storage numbered from 0 until the first missing one.
template <class F>
void MsgEachStorage(const TCDFContainer& C, const std::unordered_map<String, Integer>& Top, const String& Prefix,
                    F&& Proc) {
  // The number is eight hexadecimal digits, so the first recipient is
  // "__recip_version1.0_#00000000" and the seventeenth ends in "00000010".
  for (Cardinal i = 0;; ++i) {
    auto it = Top.find(Prefix + IntToHex(i, 8));
    if (it == Top.end() || C.FEntries[it->second].ObjectType != 1) return;
    Proc(it->second);
  }
}

// Takes only entries directly under the root, so the like-named storages inside an attached
// message are not mistaken for this message's own. On duplicate names the first one stays.
std::unordered_map<String, Integer> MsgTopLevel(const TCDFContainer& C) {
  std::unordered_map<String, Integer> res;
  for (size_t i = 0; i < C.FEntries.size(); ++i)
    if (C.FEntries[i].Parent() == 0 && C.FEntries[i].ObjectType != 0) res.emplace(C.FEntries[i].EntryName(), Integer(i));
  return res;
}

}  // namespace

// Two passes, because the property table may come after the strings in the directory and Proc
// needs their sizes. Props stays filled for the caller afterwards.
void TOutlookMessage::WalkStorage(Integer Storage, TMessagePropArray& Props, const TMsgChildProc& Proc) {
  const std::vector<Integer>& children = ChildrenOf(Storage);
  for (Integer c : children)
    if (FContainer->FEntries[c].EntryName() == u"__properties_version1.0") Props = ReadPropertyArray(c, 8);
  for (Integer c : children) {
    const String name = FContainer->FEntries[c].EntryName();
    if (name.compare(0, 12, MsgSubstg) != 0) continue;
    const String tag = name.substr(12);
    Proc(c, tag, PropertySize(MsgTagOf(tag), Props), FUnicode || MsgIsWideTag(tag));
  }
}

// Tag 39FE001F overwrites the address while 3003001F only fills an empty one, so a non-empty
// 39FE001F wins whichever stream comes first.
void TOutlookMessage::ReadRecipients() {
  MsgEachStorage(*FContainer, MsgTopLevel(*FContainer), u"__recip_version1.0_#", [&](Integer Storage) {
    TMessageRecipient r;
    TMessagePropArray props;
    WalkStorage(Storage, props, [&](Integer c, const String& tag, Integer size, bool wide) {
      if (tag == u"3001001F")
        r.Name = ReadString(c, size, wide);
      else if (tag == u"39FE001F")
        r.Address = ReadString(c, size, wide);
      else if (tag == u"3003001F" && r.Address.empty())
        r.Address = ReadString(c, size, wide);
    });
    FRecipients.push_back(std::move(r));
  });
}

// An embedded object is a storage, not a stream; its data is taken from a direct child named
// "CONTENTS", and without one A.Data is left alone.
void TOutlookMessage::ReadAttachmentObject(Integer Storage, TMessageAttachment& A) {
  for (Integer c : ChildrenOf(Storage))
    if (FContainer->FEntries[c].EntryName() == u"CONTENTS") A.Data = FContainer->GetStreamByIndex(c)->Bytes();
}

void TOutlookMessage::ReadAttachments() {
  MsgEachStorage(*FContainer, MsgTopLevel(*FContainer), u"__attach_version1.0_#", [&](Integer Storage) {
    TMessageAttachment a;
    TMessagePropArray props;
    WalkStorage(Storage, props, [&](Integer c, const String& tag, Integer size, bool wide) {
      if (tag == u"37010102")
        a.Data = FContainer->GetStreamByIndex(c)->Bytes();
      else if (tag == u"3707001F")
        a.LongFileName = ReadString(c, size, wide);
      else if (tag == u"3712001F")
        a.ContentId = ReadString(c, size, wide);
      else if (tag == u"3701000D")
        ReadAttachmentObject(c, a);
    });
    for (const TMessageProp& p : props)
      if (p.Tag == MsgTagRenderingPosition) {
        // The cast keeps the bits, so 0xFFFFFFFF becomes -1 and BuildRenderedList leaves the
        // attachment out.
        a.RenderingPosition = Integer(Cardinal(p.Value));
        break;
      }
    FAttachments.push_back(std::move(a));
  });
  BuildRenderedList();
}

// Holds indexes into FAttachments in attachment order, not sorted by position; FixImages hands
// them out one by one.
void TOutlookMessage::BuildRenderedList() {
  FRendered.clear();
  for (size_t i = 0; i < FAttachments.size(); ++i)
    if (FAttachments[i].RenderingPosition >= 0) FRendered.push_back(i);
}

void TOutlookMessage::ReadBody() {
  const Integer i = FContainer->IndexOf(MsgSubstg + u"10090102");
  if (i < 0) return;
  TBytes rtf = DecompressRTF(FContainer->GetStreamByIndex(i)->Bytes());
  // Zero bytes become spaces before the RTF reader sees them, which keeps the length unchanged.
  for (uint8_t& b : rtf)
    if (b == 0) b = 32;
  std::unique_ptr<TRTFDocument> doc(new TRTFDocument());
  doc->LoadFromBytes(rtf);
  // The qualified name calls the base class's GetHTML directly, past any override in TRTFDocument.
  FBody = doc->THtOfficeDocument::GetHTML();
}

// The match is exact, letter case included, and the first of several equal ids wins.
Integer TOutlookMessage::AttachmentByContentId(const String& Id) const {
  for (size_t i = 0; i < FAttachments.size(); ++i)
    if (FAttachments[i].ContentId == Id) return Integer(i);
  return -1;
}

// An image source "cid:abc" is matched to the attachment with id "abc" and stays as it is when
// there is none. The nth "_embedded" image takes the nth entry of FRendered, or an empty source
// once they run out.
void TOutlookMessage::FixImages() {
  THtmlNode root;
  root.Parse(FBody);
  std::vector<THtNode*> found;
  root.XPath(u"//img", [&](THtNode* n, bool&) { found.push_back(n); });
  size_t next = 0;
  for (THtNode* n : found) {
    const String src = n->Attr(u"src");
    if (src.compare(0, 4, u"cid:") == 0) {
      const Integer a = AttachmentByContentId(src.substr(4));
      if (a < 0) continue;
      // Without embedding, the link carries the attachment's index, so whoever serves it must
      // count attachments in the same order.
      if (EmbedImages)
        n->SetAttr(u"src", u"data:image/bitmap;base64," + BytesToBase64(FAttachments[a].Data));
      else
        n->SetAttr(u"src", ImageURLPrefix + IntToStr(a));
    } else if (src == u"_embedded") {
      if (next < FRendered.size())
        n->SetAttr(u"src", u"data:image/bitmap;base64," + BytesToBase64(FAttachments[FRendered[next]].Data));
      else
        n->SetAttr(u"src", String());
      ++next;
    }
  }
  // A body without images keeps its text exactly, as it is not written out again from the parsed
  // tree.
  if (!found.empty()) FBody = root.GetOuterHTML();
}

// Names and subject are plain text and get escaped; FBody is already HTML. The outermost message
// runs at depth 1, and one at depth 8 still gives its header and body but none of its attachments.
String TOutlookMessage::GetHTML() {
  TMsgNestingGuard guard;
  TFastString h(4096);
  h.Add(u"<div class=\"msg_head\"><div class=\"msg_from\">");
  h.Add(EncodeHTMLText(FSenderName + u" <" + FSenderAddress + u">"));
  h.Add(u"</div><div class=\"msg_to\">");
  for (const TMessageRecipient& r : FRecipients) h.Add(EncodeHTMLText(r.Name + u" <" + r.Address + u"> "));
  h.Add(u"</div><div class=\"msg_subject\">");
  h.Add(EncodeHTMLText(FSubject));
  h.Add(u"</div></div><div class=\"doc_body part\">");
  h.Add(FBody);
  h.Add(u"</div>");
  if (MsgNesting >= MsgMaxNesting) return h.AsString();
  for (const TMessageAttachment& a : FAttachments) {
    if (a.Data.empty()) continue;
    TBytesStream s(a.Data);
    // Content first, the file name's extension second, as for a file: a short
    // note or a book whose package file has no fixed name converts too. What
    // nothing reads (a picture, unknown bytes) adds nothing.
    String format;
    // An attachment whose format can't be told is skipped before its heading is written, as is one
    // without a converter.
    try {
      format = DocumentFormatOfStream(&s, a.LongFileName);
    } catch (const EHtOfficeException&) {
      continue;
    }
    IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(format);
    if (!c) continue;
    h.Add(u"<div class=\"msg_attachment_head\">");
    h.Add(EncodeHTMLText(a.LongFileName));
    h.Add(u"</div>");
    // A damaged or locked attachment keeps its heading and costs the message nothing.
    try {
      h.Add(c->StreamtoHTML(&s, nullptr));
    } catch (const Exception&) {
    }
  }
  return h.AsString();
}

// The class names must match those GetHTML writes; .MsoNormal is the exception, as GetHTML doesn't
// write it itself.
String TOutlookMessage::GetCSS() {
  return u".msg_head, .msg_attachment_head {border-bottom: solid #ccc 1px; padding: 10px; font-family: Arial; "
         u"font-size: 11pt; color: gray} .msg_to {display: inline-block} .msg_subject {font-weight: bold} "
         u".MsoNormal {margin: 0 0} ";
}
