// The markup pull parser: one item per NextItem (start tag with attributes, end
// tag, text, comment, CDATA section, directive, declaration, or a script or style
// element with its content), and the detection of a document's encoding.
#pragma once

#include <functional>
#include <memory>

#include "core/attributes.h"
#include "core/htmltokenizer.h"

class THtmlNode;
class THtNode;
class THtObjectList;

// What the implicit closes of a and of the paragraph closers ask, kept for each
// node the tree builder descends into so that no start tag walks the open
// elements: the nearest open a and p element, the node itself included, that no
// table, section, row or cell separates from it.
struct THtOpenScope {
  const THtNode* Node = nullptr;  // the node the answers are for
  THtNode* A = nullptr;
  THtNode* P = nullptr;
};

enum THtmlEncoding : uint8_t {
  heDefault,  // as handed in (decoded with the system's ANSI code page)
  heUTF8,
  heUTF16,
  heANSI  // re-decoded with a named code page
};

class THtmlParser : public TObject {
  VM_CLASS(THtmlParser, TObject)
 public:
  // Text is taken as decoded with the system's ANSI code page; a leading byte
  // order mark is skipped (a UTF-8 one switches the rest of the text to UTF-8).
  // The text is taken over by the tokenizer.
  THtmlParser(String s, bool AXMLMode);
  ~THtmlParser() override;

  String attrvalue;  // the value of the attribute being read
  std::unique_ptr<THTMLTokenizer> Tokenizer;
  bool XMLMode;
  bool FEncodingProcessed = false;  // a meta charset has been handled
  Integer FStackLevel = 0;          // depth of the tree builder's descent
  // The tree builder's answers for the parent of the node it descends into next
  // (nil: that node finds its own).
  const THtOpenScope* FParentScope = nullptr;

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

  // The current item.
  THTMLTokenType TagType = htUnknown;
  String Tag;     // name of a start or end tag, empty for other items
  // The shared name record of Tag.
  const THtNameRef& TagName() const;
  String Value;   // text, comment, CDATA, directive or declaration, script or style content
  bool TagClosed = false;   // the item needs no end tag
  bool IsCloseTag = false;  // the item is an end tag
  bool RepeatCurrent = false;  // the next NextItem delivers the current item again
  // The current tag's attributes: created at the first attribute, cleared at every
  // item; a node may take the list over (leaving nil here).
  std::unique_ptr<THtAttributes> Attributes;

  THtmlNode* Root = nullptr;        // the node being built
  THtmlNode* GlobalRoot = nullptr;  // the top node
  // Without a stop node, the node whose children the parse builds: they are
  // re-decoded, as the stop node's subtree is, when a meta element switches the
  // encoding.
  THtmlNode* BuildRoot = nullptr;
  THtmlEncoding Encoding = heDefault;
  Cardinal Codepage = 0;  // the code page of heANSI
  Integer StartPos = 0;   // start of the item's last token (for a tag, its ">")
  std::unique_ptr<THtObjectDictionary> TagList;   // interned tag names
  std::unique_ptr<THtObjectDictionary> AttrList;  // interned attribute names
  std::unique_ptr<THtObjectList> IncorrectStack;  // the tree builder's reopen stack
  bool IgnoreMetaEncoding = false;

  // Reads the next item; False at the end of the text.
  bool NextItem();
  // Called before every 128th item is read (a long parse's host handles its
  // events in it); it may raise to stop the parse.
  std::function<void()> OnProgress;
  // Switches the rest of the text to UTF-8 when it holds well-formed UTF-8.
  void ChangeEncoding(THtmlEncoding NewEncoding, Cardinal NewCodePage);

  // The encoding of a file from its first 4096 bytes: a byte order mark, UTF-16
  // markup without one, UTF-8, or else heDefault with ACodePage from a
  // "charset=" in the bytes (0 when none).
  static THtmlEncoding GetFileEncoding(const String& AFileName, Cardinal& ACodePage);
  // The code page of a lower-cased charset name, 0 when unknown.
  static Cardinal CharsettoCodepage(StringView ACharset);

 private:
  bool FCaseSensitive;
  uint32_t FItems = 0;

  // Attributes of the current tag not yet in Attributes (a tag with many).
  THtAttributeBatch FPending;
  // The tag list's entry when it holds Tag as it is; TagName fills FTagName on
  // first use.
  const THtStringRec* FTagRec = nullptr;
  mutable THtNameRef FTagName;
  mutable bool FTagNameSet = false;
  // The name of the attribute being read: the attribute list's entry when it
  // has one (a page repeats a handful of names, which are then not copied),
  // else the text in FAttrName.
  const THtStringRec* FAttrRec = nullptr;
  String FAttrName;
  const String& AttrName() const { return FAttrRec ? FAttrRec->Value : FAttrName; }
  THtRecentNames FRecentAttrs;             // of AttrList

  // Reads one attribute of a start tag, the name token being current; False when
  // the text ended.
  bool ReadAttribute();
  // FAttrRec or FAttrName for the name token's text.
  void SetAttributeName(StringView AName);
  // Tag holds a tag name token's text: folded, with AInterned its entry in the
  // tag list, it becomes the current item's.
  void TakeTagName(const THtStringRec* AInterned);
  // Takes a tag read by the tokenizer in one go (FPlainTag).
  void TakePlainTag();
  THtPlainTag FPlainTag;
  // Stores the attribute being read with AValue (attrvalue by default).
  void StoreAttribute(StringView AValue, bool AReplace);
  void StoreAttribute(bool AReplace) { StoreAttribute(attrvalue, AReplace); }
  void FlushPendingAttributes();
  void CollectRawElement(StringView AName);
  void CheckMetaCharset();
  // The whole text as ANSI bytes; False when it holds characters that the ANSI
  // code page lacks (it was decoded already).
  bool TextAsAnsiBytes(RawByteString& ABytes) const;
  // Re-decodes the nodes built so far after an encoding switch.
  void RecodeBuilt(THtmlEncoding AEncoding, Cardinal ACodePage);
};

// True when the bytes hold at least one well-formed multi-byte UTF-8 sequence
// before the first byte that is not UTF-8.
bool DetectUTF8(const uint8_t* p, size_t n);
