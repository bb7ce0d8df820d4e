// The text escaper of the HTML writers, and the writer of inner text.
#pragma once

#include <unordered_map>
#include <vector>

#include "rtl/types.h"

class THtNode;
class THtmlNode;

// Text content with the characters that must not appear raw in HTML replaced by
// references: U+0000..U+0008 as "&#d;", "&", "<", ">" and U+00A0 by name, a
// surrogate pair as "&#x" and six hexadecimal digits, and any unit outside the
// ranges kept as characters by its reference name when it has one. Extra is the
// number of units the escaping adds (it sizes the result; a wrong count costs
// only a reallocation), or -1 to have it counted. Text that needs no
// escaping comes back as it is.
String EncodeHTMLText(const String& Text, Integer Extra = -1);

// The inner text of HTML told as element and text events: THtmlNode::GetInnerText
// tells its tree here (each node class telling its own part), and a writer that
// knows what markup it would write tells the same events without writing or
// parsing it. The writer holds the rules: a block's text on a line of its own and
// trimmed (only on the left when nothing meaningful precedes it in a block or the
// body), a tab after a cell followed by another, a line end for a line break.
// Events are kept until the text is taken: what was told can still be dropped or
// have events put before it.
class TInnerTextWriter {
 public:
  // ALeads: a block told first at the top has nothing meaningful before it (it is
  // read as the first child of a block or the body).
  explicit TInnerTextWriter(bool ALeads = true) : FLeads(ALeads) {}
  // The text of ANode's walk (ALeads as above), made as the events come: none kept.
  static String TextOf(THtmlNode& ANode, bool ALeads);
  // An element with the given (lower-case) tag; its children follow until Close.
  // An empty tag opens a group (a tagless node's children) that ends no lead.
  void Open(StringView ATag);
  // ATab: a cell followed by another element in its row.
  void Close(bool ATab = false);
  // A text node with this content (as it reads after parsing); blank text ends no lead.
  void Text(StringView AText);
  // Text whose node ends a lead (AEndsLead) or not, whatever the text.
  void Text(StringView AText, bool AEndsLead);
  // A node left out of the text: it still ends a lead unless it is blank text.
  void Hidden(const THtNode* ANode);
  // A line break element.
  void LineBreak();
  // Around a list item's events: the line end its block starts with (if any) gives
  // way to a line end and AMarker ("* ", "1. "); an empty marker leaves it as it is.
  void BeginItem();
  void EndItem(StringView AMarker);
  // Markup of any kind: parsed, its nodes told as events.
  void Markup(const String& AHTML);
  size_t Mark() const { return FEvents.size(); }
  // Forgets the events from AMark on.
  void Drop(size_t AMark) { FEvents.resize(AMark); }
  // Moves the events from AFrom on to before the event at AMark.
  void MoveBefore(size_t AMark, size_t AFrom);
  String GetText() const;

  // Whether ANode counts before a following block: anything but blank text.
  static bool EndsLead(const THtNode* ANode);
  // ANode's TagIndex (its place among its parent's children of its tag), counted
  // on from the last sibling asked about, so a long list is counted once.
  Integer TagIndex(const THtNode* ANode);

 private:
  enum class TKind : Byte {
    Open, OpenBlock, OpenBody, OpenGroup, Close, CloseTab, Text, Blank, Quiet, Break, BeginItem, EndItem
  };
  struct TEvent {
    TKind Kind;
    size_t At, Length;  // a text's place in FTexts
  };
  struct TState;
  std::vector<TEvent> FEvents;
  String FTexts;
  std::unordered_map<String, std::vector<TEvent>> FParsed;
  bool FLeads;
  TState* FState = nullptr;  // set: the events are applied as they come
  std::unordered_map<const THtNode*, std::pair<const THtNode*, Integer>> FTagPlaces;  // by parent
  void Put(TKind AKind, StringView AText = StringView());
};
