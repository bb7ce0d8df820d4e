// The text escaper of the HTML writers.
#pragma once

#include <unordered_map>
#include <vector>

#include "rtl/types.h"

class THtNode;

// Text content with the characters that must not appear raw in HTML replaced by
// references: U+0000..U+0008 as "&#d;", "&", "<", ">" and U+00A0 by name, a
// surrogate pair as "&#x" and six hexadecimal digits, and any unit outside the
// ranges kept as characters by its reference name when it has one. Extra is the
// number of units the escaping adds (it sizes the result; a wrong count costs
// only a reallocation), or -1 to have it counted. Text that needs no
// escaping comes back as it is.
String EncodeHTMLText(const String& Text, Integer Extra = -1);

// The inner text of HTML told as element and text events instead of parsed:
// the text THtmlNode::GetInnerText gives for the same elements and text nodes, so
// a writer that knows what it would write need not write or parse the markup.
// Events are kept until the text is taken: what was told can still be dropped or
// have events put before it.
class TInnerTextWriter {
 public:
  // An element with the given (lower-case) tag; its children follow until Close.
  void Open(StringView ATag);
  void Close();
  // A text node with this content (as it reads after parsing).
  void Text(StringView AText);
  // A line break element.
  void LineBreak();
  // Markup of any kind: parsed, its nodes told as events.
  void Markup(const String& AHTML);
  size_t Mark() const { return FEvents.size(); }
  // Forgets the events from AMark on.
  void Drop(size_t AMark) { FEvents.resize(AMark); }
  // Moves the events from AFrom on to before the event at AMark.
  void MoveBefore(size_t AMark, size_t AFrom);
  String GetText() const;

 private:
  enum class TKind : Byte { Open, OpenBlock, OpenBody, Close, CloseTab, Text, Blank, Quiet, Break };
  struct TEvent {
    TKind Kind;
    size_t At, Length;  // a text's place in FTexts
  };
  std::vector<TEvent> FEvents;
  String FTexts;
  std::unordered_map<String, std::vector<TEvent>> FParsed;
  void Replay(THtNode* ANode, THtNode* AParent);
};
