// Outlook message files: a compound file of property streams and storages for
// the recipients and attachments, with the body as compressed RTF.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "convert/binarydocument.h"

// One 16-byte entry of a property stream as stored.
#pragma pack(push, 1)
struct TMessageProp {
  Cardinal Tag;  // id in the upper 16 bits, type in the lower 16
  Cardinal Flags;
  uint64_t Value;  // a fixed-size value, or a variable-size one's size in the low 32 bits
};
#pragma pack(pop)
using TMessagePropArray = std::vector<TMessageProp>;

struct TMessageRecipient {
  String Name;
  String Address;
};

struct TMessageAttachment {
  String LongFileName;
  String ContentId;
  TBytes Data;
  Integer RenderingPosition = -1;
};

class TOutlookMessage : public THtOfficeBinaryDocument {
  VM_CLASS(TOutlookMessage, THtOfficeBinaryDocument)
 public:
  void Parse() override;
  // Built at each call; attachments are converted anew each time.
  String GetHTML() override;
  Integer GetPartCount() override { return 0; }
  String GetCSS() override;

  // Compressed RTF ("MELA" stored, anything else LZFu-decoded); never raises.
  // The output is at most 16 times the input.
  static TBytes DecompressRTF(const TBytes& AData);

  String FSubject, FSenderName, FSenderAddress;
  String FBody;
  bool FUnicode = false;
  std::vector<TMessageRecipient> FRecipients;
  std::vector<TMessageAttachment> FAttachments;
  // Indexes into FAttachments of those with a rendering position.
  std::vector<size_t> FRendered;

 private:
  TMessagePropArray ReadPropertyArray(Integer Index, Integer HeaderSize);
  static Integer PropertySize(Cardinal Tag, const TMessagePropArray& Props);
  String ReadString(Integer Index, Integer Size, bool Wide);
  String ReadStringProperty(const String& TagText, Integer Size);
  void ReadProperties();
  void ReadRecipients();
  void ReadAttachments();
  void ReadAttachmentObject(Integer Storage, TMessageAttachment& A);
  void BuildRenderedList();
  void ReadBody();
  void FixImages();
  Integer AttachmentByContentId(const String& Id) const;
  // Child entries of a storage in directory order.
  const std::vector<Integer>& ChildrenOf(Integer Storage);
  using TMsgChildProc = std::function<void(Integer Entry, const String& Tag, Integer Size, bool Wide)>;
  // Reads a storage's property stream into Props, then calls Proc for each
  // "__substg1.0_" child in directory order with its tag text and string size.
  void WalkStorage(Integer Storage, TMessagePropArray& Props, const TMsgChildProc& Proc);
  std::vector<std::vector<Integer>> FChildren;
};

class TOutlookOfficeMessageConverterInt : public THtOfficeConverter<TOutlookMessage> {};
