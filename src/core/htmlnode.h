// The HTML node: a node that builds its content from HTML text and writes itself
// back as HTML or plain text. Tree building lives in treebuilder.cpp, the writers
// in serialize.cpp.
#pragma once

#include "core/node.h"

enum THtmlEncoding : uint8_t;

class THtmlParser;
struct THtOpenScope;
class TFastString;
class TInnerTextWriter;

class THtmlNode : public THtNode {
  VM_CLASS(THtmlNode, THtNode)
 public:
  THtmlNode() = default;
  // Tagged element (TagType htIdent when the tag is not empty).
  explicit THtmlNode(const String& ATag);

  THtmlNode* Parent() const { return static_cast<THtmlNode*>(FParent); }
  // The child at Index as an HTML node; nil without a child list.
  THtmlNode* Node(Integer Index) const { return static_cast<THtmlNode*>(GetNode(Index)); }

  // ---- Tree building -------------------------------------------------------
  // Parses items into this node's children until its content ends. Nil when it
  // ended normally; otherwise the node (this one or an ancestor) that must close.
  virtual THtmlNode* InternalParse(THtmlParser* HP);
  // Called when a node's parsed content ends.
  virtual void AfterParse();
  // The open node that a start tag Tag closes implicitly, or nil; Open holds the
  // open a and p for this node.
  virtual THtNode* FindParentToClose(const String& ATag, THtNode* StopNode, const THtOpenScope& Open);
  // Re-decodes the content and attribute values of this node and its subtree
  // after a mid-parse encoding switch: text taken as ANSI is turned back into
  // bytes and decoded as UTF-8 (heUTF8) or with CodePage (heANSI). Tags and
  // attribute names stay as they are.
  virtual void RecodeSubtree(THtmlEncoding Encoding, Cardinal CodePage);
  // Takes the parser's attribute list over when it has one.
  virtual void ParseAttributes(THtmlParser* HP);
  // The attributes written in s replace the node's list (none: unchanged).
  void ParseAttributes(const String& s);
  // Builds this node's content from HTML; a parentless node without a body or
  // html child becomes "body". AIgnoreMetaEncoding keeps the text as handed in
  // whatever charset a meta element names (for text decoded by the caller).
  virtual void Parse(const String& HTML, bool AIgnoreMetaEncoding = false);
  virtual void SetInnerHTML(const String& s);
  // Rebuilds this node itself from the first element of s.
  virtual void SetOuterHTML(const String& s);
  // Appends the parsed content; the first new node or nil.
  virtual THtmlNode* AddHTML(const String& HTML);
  virtual bool IgnoreTagCase();
  // Moves the children into the parent's list before or after this node.
  virtual void MoveChildrentoParent(bool ABefore);
  // Moves the children except E into E's list from Index (-1: at the end).
  void MoveChildrento(THtmlNode* E, Integer Index);
  // Moves the child OldNode to the position of the child NewNode.
  void MoveNode(THtmlNode* OldNode, THtmlNode* NewNode);

  // The two searches of the implicit-close rules; both walk up from this node and
  // never examine StopNode.
  // The open child of the nearest ancestor tagged one of Tags.
  THtNode* FindChildUnder(std::initializer_list<StringView> Tags, THtNode* StopNode);
  // The nearest node (this one included) tagged one of Tags; unless
  // NoTableBoundary, a table, row, cell or section ends the search first.
  THtNode* FindOpenAncestor(std::initializer_list<StringView> Tags, THtNode* StopNode,
                            bool NoTableBoundary);

  // ---- Writing --------------------------------------------------------------
  // This node's own markup (start tag, attributes, content, end tag).
  virtual void FastInnerHTML(TFastString& FS);
  // Indented markup; Level is the depth, Spaces per level.
  virtual void FastFormattedHTML(TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock);
  virtual void FastInnerText(TFastString& FS);
  virtual String GetInnerHTML();
  virtual String GetOuterHTML();
  // The text a reader sees: see TInnerTextWriter for its rules.
  String GetInnerText();
  // Tells this node and its subtree to W; a node class with text of its own
  // (styles that hide it, list markers, laid out text) tells it here.
  virtual void WriteInnerText(TInnerTextWriter& W);
  virtual void SetInnerText(const String& Value);
  // The text of the subtree as its nodes hold it, with no rules for blocks (what a
  // table sorts and groups its rows by).
  String GetRawInnerText();
  // Appends this node's part of GetRawInnerText to Out: one string for the whole
  // walk, so deep and wide trees take time in proportion to their size.
  virtual void WriteRawInnerText(String& Out);
  String InnerHTML() { return GetInnerHTML(); }
  String OuterHTML() { return GetOuterHTML(); }
  String InnerText() { return GetInnerText(); }
  String RawInnerText() { return GetRawInnerText(); }
  // Indented HTML of the whole node (children only for a tagless root).
  String FormattedHTML(Integer Spaces = 2);

  // ---- Classes and styles (given meaning by the styled node) ----------------
  virtual void SetStyleClass(const String& Value);
  virtual void SetSelfStyle(const String& Value);
  virtual void CSS(const String& Value);
  virtual void AddClass(const String& CSSClass);
  virtual void RemoveClass(const String& CSSClass);
  virtual bool HasClass(const String& CSSClass);
  void ToggleClass(const String& CSSClass);
  const String& StyleClass() const { return GetAttribute(u"class"); }
  const String& SelfStyle() const { return GetAttribute(u"style"); }
  const String& Id() const { return GetAttribute(u"id"); }
  void SetId(const String& Value) { SetAttr(u"id", Value); }

  THtmlNode* FindNode(StringView NodeName) const {
    return static_cast<THtmlNode*>(THtNode::FindNode(NodeName));
  }
  // Elements counted from the root up to this node along NextNode.
  Integer AbsoluteTagIndex() const;
  // Numbers the elements from this node to the end of the tree ("_id").
  void EnumerateElements();

  // The inner text of HTML.
  static String HTMLtoText(const String& HTML);

 protected:
  void FinishParsedNode(THtmlParser* HP);
};

// The node as an HTML node, nil when it is of another family. The marked family
// (the styled nodes) derives from THtmlNode: its mark answers without a walk up
// the class chain.
inline THtmlNode* AsHtmlNode(THtNode* n) {
  return n && (n->InMarkedFamily() || n->Is<THtmlNode>()) ? static_cast<THtmlNode*>(n) : nullptr;
}
