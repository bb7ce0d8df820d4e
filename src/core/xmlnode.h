// The XML node: element, text, comment, CDATA or processing-instruction node of a
// tree read from XML text, a file or JSON, or built in code, and written back as
// XML. Names keep their case and compare exactly; attribute lists are
// case-sensitive. Subclasses build trees of their own classes by overriding
// Parse and GetElementClass; every builder reaches them through those slots.
// Reading is here, the writers and files in xmlwriter.cpp, JSON in json.cpp.
#pragma once

#include <memory>

#include "core/htmlparser.h"
#include "core/node.h"

class TStringList;
class TFastString;
class TFastRawString;
class THtJSONParser;

VM_EXCEPTION(EHtXML, Exception)

// Nesting deeper than this raises EHtXML when XML text is read.
inline constexpr Integer kMaxXMLNesting = 1024;

class TRttiType;

class THtXMLNode : public THtNode {
  VM_CLASS(THtXMLNode, THtNode)
 public:
  THtXMLNode();
  // Reads XML text into this node (see LoadXML); a text handed over is read
  // without a copy.
  explicit THtXMLNode(String XML);
  // Tag AName, content AValue, parent AParent; not added to AParent's children.
  THtXMLNode(const String& AName, const String& AValue, THtXMLNode* AParent);
  ~THtXMLNode() override;

  // The constructors that read, for this class or a subclass T: the tag object is
  // stored before the text is read, so that T's parse can use it.
  template <class T = THtXMLNode>
  static std::unique_ptr<T> CreateWithTag(const String& XML, TObject* ATagObject) {
    auto n = std::make_unique<T>();
    n->TagObject = ATagObject;
    n->LoadXML(XML);
    return n;
  }
  // Decodes the file (a byte order mark, or Encoding, or a first byte 0 choose
  // UTF-8, UTF-16 or the ANSI code page) and reads it; a file shorter than three
  // bytes raises EHtXML "Incorrect XML file %s".
  template <class T = THtXMLNode>
  static std::unique_ptr<T> CreateFromFile(const String& FileName, THtmlEncoding Encoding) {
    auto n = std::make_unique<T>();
    n->LoadXML(ReadXMLFile(FileName, Encoding));
    return n;
  }
  // Objects become elements whose scalar members are attributes, arrays elements
  // with one child per item; errors raise EHtJSONParserException.
  template <class T = THtXMLNode>
  static std::unique_ptr<T> CreatefromJSON(const String& JSON, Integer dummy = 0) {
    auto n = std::make_unique<T>();
    n->LoadJSON(JSON);
    return n;
  }
  static String ReadXMLFile(const String& FileName, THtmlEncoding Encoding);

  // The virtual reading constructor's body: the first element of the text (and
  // what it holds) becomes this node; processing instructions before it are kept.
  // Text without an element leaves the node empty.
  virtual void LoadXML(const String& XML);
  // Builds this element from a parser standing on its start tag.
  virtual void Parse(THtmlParser* P);
  // The JSON reader's tree builder, the parser's current token being the value.
  void ReadJSON(THtJSONParser* P);
  void LoadJSON(const String& JSON);

  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  void CreateAttributes() override;

  bool FIsArray = false;      // built from a JSON array
  TObject* TagObject = nullptr;  // the creator's; never freed here
  bool FPreserveSpace = false;   // xml:space="preserve"

  TStringList* ProcessingInstructins() const { return FProcessingInstructins.get(); }
  void AddProcessingInstruction(const String& PI);

  THtXMLNode* Parent() const { return static_cast<THtXMLNode*>(FParent); }
  // The content, followed for an element with a child list by the content of
  // every child without a tag.
  String Value() const;
  void SetValue(const String& AValue);
  bool HasChildNodes() const { return Count() > 0; }
  bool IsTextElement() const { return TagType != htComment && !Content().empty(); }
  String LocalName() const;
  String Prefix() const;
  String XML() { return Code(); }
  // Node[Name]: XPathValue to read, XPathSet to write.
  String Node(const String& Name) { return XPathValue(Name); }
  void SetNode(const String& Name, const String& AValue) { XPathSet(Name, AValue); }
  using THtNode::Nodes;
  THtXMLNode* Nodes(Integer Index) const { return GetNode(Index); }
  // The child at Index; EHtXML "Node index %d out of range" past the end or
  // without children.
  THtXMLNode* GetNode(Integer Index) const;

  // ---- Building ----------------------------------------------------------------
  // A new child element for each name of a "/" path, never reusing one; the
  // deepest.
  THtXMLNode* Add(const String& AName);
  THtXMLNode* AddNode(THtXMLNode* Node);
  // The object's public and published fields and properties (its class's, then
  // each base class's), through reflection: scalars as attributes, objects (with
  // ClassProp), arrays and records as child elements. Returns the node written.
  // A nil object raises EHtXML. (xmlobjectwriter.cpp)
  THtXMLNode* AddObject(TObject* O, const String& TagName, bool AsChild, bool ClassProp, bool UpperCaseName);
  // The same for a record value described by its reflected type; names upper case.
  THtXMLNode* AddRecord(const void* R, const TRttiType* RecTypeInfo, const String& TagName, bool AsChild,
                        bool ClassProp);
  THtXMLNode* InsertNode(Integer Index, THtXMLNode* Node);
  void Delete(Integer index);
  // Takes Node out without freeing it; a node that is not a child is left alone.
  void Extract(THtXMLNode* Node);
  void Assign(THtXMLNode* Source);
  // A tree of plain XML nodes with tags, contents and attributes; token types,
  // instructions and the tag object are not copied.
  THtXMLNode* Clone() const;
  void CopyAttributesFrom(THtXMLNode* XN);
  void LowerAttributes();
  void SortbyAttr(const String& AttrName, bool Asc);
  // Drops the prefix of every descendant's tag (this node's own stays).
  void RemoveNamespaces();
  // Sets the value or attribute a path names, making missing elements on the way.
  void XPathSet(const String& APath, const String& AValue);

  // ---- Reading -----------------------------------------------------------------
  THtXMLNode* NodebyName(StringView NodeName) const {
    return static_cast<THtXMLNode*>(THtNode::NodebyName(NodeName));
  }
  // The node at a "/" path, made (like Add) where a name is missing.
  THtXMLNode* GetCreateNode(const String& NodeName);
  THtXMLNode* NodebyAttr(StringView AttrName, StringView AttrValue) const {
    return static_cast<THtXMLNode*>(THtNode::NodebyAttr(AttrName, AttrValue));
  }
  String SafeNodeValue(StringView NodeName) const;
  // An attribute of the first stored instruction named PIName; empty when none.
  String GetPIAttribute(const String& PIName, const String& AttrName) const;

  // ---- Writing (xmlwriter.cpp) ------------------------------------------------------
  // The stored instructions, each followed by CR LF, then the node as compact XML.
  String Code();
  // The same, indented with CR LF and two spaces per level.
  String FormattedCode();
  UTF8String UTF8Code(bool AddHeader = false);
  UTF8String UTF8FormattedCode(bool AddHeader = false);
  // The content (unescaped) and the children's XML, without the node's own tags.
  String InnerCode();
  void SaveToFileANSI(const String& FileName);
  void SaveToFileUTF8(const String& FileName);
  void SaveToFileUTF8Format(const String& FileName);

 protected:
  // The child made for a parsed item or a path name.
  THtXMLNode* NewChild(const String& ATag);
  // Asked by Parse after each child element: true ends this element's reading
  // there, its end tag left unread (readers that stop at a limit).
  virtual bool StopAfterChild(THtXMLNode* Child) { return false; }
  // Asked by Parse for each item inside this element but its end tag, before the
  // item is read into the tree: true when this node took the item itself (readers
  // that keep some children in a form of their own).
  virtual bool TakeItem(THtmlParser* P) { return false; }
  // LoadXML's work, the parser taking over the text.
  void ReadXMLText(String XML);

 private:
  std::unique_ptr<TStringList> FProcessingInstructins;
};

// The declaration the UTF-8 writers put first.
inline constexpr std::string_view kXMLDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
