// The streaming XML reader: events (start tag with attributes, end tag, text with
// its references decoded) read from a forward stream through one reused buffer,
// without a tree. A pragmatic scanner, not a validating one: it knows tags,
// attributes, text and character references, and reads anything else as it comes;
// a comment is one start event whose content is passed over.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/attributes.h"
#include "core/htmlparser.h"

class TStream;
class TFastString;

enum THtSAXEventType : uint8_t { seTagStart, seTagEnd, seText };

// Called by ExtractText after each text run; False stops it.
using THtTextCallback = std::function<bool(TObject* Sender, TFastString& AText)>;

class THtSAXXMLParser : public TObject {
  VM_CLASS(THtSAXXMLParser, TObject)
 public:
  // The stream is read forward from its position and not freed. A stream of more
  // than 5 bytes that begins EF BB BF is read as UTF-8; one that begins FE FF is
  // UTF-16 big-endian and is turned into UTF-8 as it is read.
  THtSAXXMLParser(TStream* ASourceStream, THtmlEncoding AEncoding);
  // Opens the file for reading (others may read it too) and owns the stream.
  THtSAXXMLParser(const String& AFileName, THtmlEncoding AEncoding);
  ~THtSAXXMLParser() override;

  String AttrName, AttrValue;  // the attribute being read
  bool DeclarationSeen = false;
  Integer Level = 0;  // raised by each start tag, lowered by each end tag

  // The next event; False at the end of the stream. A text event right after a
  // text event raises EHtXML "Incorrect XML at position %d".
  bool Next();
  // Called right after a start tag: reads up to and including its end tag.
  void SkipLevel();
  // Appends the readable text of the rest of the stream: CR after p, td, div and
  // li, nothing inside head, blank runs as one space.
  void ExtractText(TFastString& FS, const THtTextCallback& AOnText = nullptr);
  // The stream offset of the next unread byte, from where reading began.
  Int64 Position() const { return FBufPosition + FBufStart; }

  const String& Tag() const { return FTag; }
  // Attributes of the last start tag; names in ASCII lower case, found in any case.
  THtAttributes* Attributes() const { return FAttributes.get(); }
  const String& Text() const { return FText; }
  THtSAXEventType EventType() const { return FLastEvent; }
  const String& GetAttr(StringView AName) const { return FAttributes->GetAttribute(AName); }
  const String& Attr(StringView AName) const { return GetAttr(AName); }

 private:
  TStream* FStream;
  std::unique_ptr<TStream> FOwnStream;
  THtmlEncoding FEncoding;
  String FTag;
  std::unique_ptr<THtAttributes> FAttributes;
  // The attributes of a tag with many, merged into FAttributes at its end.
  THtAttributeBatch FPending;
  String FText;
  std::vector<uint8_t> FBuf;
  Integer FBufStart = 0;  // next unread byte
  Integer FBufEnd = 0;    // valid bytes
  Int64 FBufPosition = 0; // bytes dropped from the front so far
  THtSAXEventType FLastEvent = seTagStart;
  Cardinal FCodePage = 0;
  // UTF-16 big-endian input, turned into UTF-8 by FillBuffer.
  bool FFromUTF16BE = false;
  std::vector<uint8_t> FRaw, FRawChunk;
  int FOddByte = -1;     // a byte waiting for its pair
  int FHighUnit = -1;    // a high surrogate waiting for its low one
  // Attribute names as read, with their shared records in the list's form: a file
  // repeats a few names, and finding a record takes a hash and a lock. Direct-mapped.
  struct TNameSlot {
    String Text;
    THtNameRef Name;
  };
  std::array<TNameSlot, 64> FNames;
  const THtNameRef& AttributeName(const String& AText);

  void Init(THtmlEncoding AEncoding);
  // Moves the unread bytes to the front (growing the buffer when they fill it)
  // and reads behind them; the number of bytes read.
  Integer FillBuffer();
  // At least n unread bytes when the stream has them; the number available.
  Integer Ensure(Integer n);
  // The unread byte at offset k, 0 past the data (Ensure first).
  uint8_t At(Integer k) const { return FBuf[size_t(FBufStart + k)]; }
  void AppendDecoded(String& s, Integer Count);
  // Reads a run up to a byte of Stop (not consumed) or the end, references decoded
  // when asked; what was read is in s. With references, a Delimiter says that Stop
  // is that one byte, so blocks without it or "&" are passed over whole.
  template <class Stop>
  void ReadRun(String& s, Stop stop, bool References, uint8_t Delimiter = 0);
  void ReadEntity(String& s);
  void SkipBlanks();
  void ReadName(String& s);
  void ReadAttributes();
  void ReadAttributeList();
  void ApplyDeclaration();
  // After a name beginning "!--": passes over the rest of the comment.
  bool SkipComment(const String& AName);
  [[noreturn]] void IncorrectXML();
  Integer UTF16ToUTF8(uint8_t* dest, Integer room);
};
