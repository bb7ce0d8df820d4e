// Where a node stands among its siblings: its position in the parent's child
// list, how many earlier siblings have a tag, and how many have its tag. Style
// matching asks this of every child (nth-child, nth-of-type, + and ~), so a long
// child list keeps a numbering of its nodes, made on the first question, carried
// on as nodes are appended, and dropped by any other change of the list or of a
// listed node's tag. Short lists are walked.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/node.h"

class THtNodeList;

// Lists shorter than this are walked instead of numbered.
inline constexpr Integer kNumberedChildren = 32;

class THtChildNumbers {
 public:
  explicit THtChildNumbers(const THtNodeList& AList);

  // Numbers the nodes appended since the last call; starts over when the list
  // changed behind its back (a removal or a reorder that did not drop it).
  void Update();
  // N's position in the list, -1 when the list does not hold it.
  Integer Find(const THtNode* N);
  // Nodes with a tag before position Pos (Pos up to the count).
  Integer TaggedBefore(Integer Pos) const { return Integer(FTagged[size_t(Pos)]); }
  // Nodes with the tag of the node at Pos before it.
  Integer OfTagBefore(Integer Pos) const { return Integer(FOfTag[size_t(Pos)]); }
  // Listed nodes with Tag.
  Integer OfTag(const THtNameRef& Tag) const;
  // Changes whenever the numbering starts over: answers worked out from it
  // (position by position) hold while it stays.
  uint64_t Serial() const { return FSerial; }

 private:
  struct TSlot {
    Pointer Node;
    uint32_t Pos;
  };
  void Restart();
  void Grow();
  void Enter(Pointer Node, uint32_t Pos);
  void Index();

  const THtNodeList& FList;
  Integer FNumbered = 0;
  Pointer FLast = nullptr;  // the last node numbered
  uint64_t FSerial = 0;
  std::vector<uint32_t> FTagged{0};  // prefix counts, one more than numbered
  std::vector<uint32_t> FOfTag;
  // Open addressing, a power of two in size; made once walking the list from the
  // last answer on has cost a few passes over it (a pass in list order never).
  std::vector<TSlot> FSlots;
  Integer FHint = 0;    // the last position found
  Integer FWalked = 0;  // entries walked past since the numbering started
  // By the shared name's text, which is one per distinct tag.
  std::unordered_map<const String*, uint32_t> FTagCounts;
};

// A node's place among its parent's children. A node the parent does not list
// (a pseudo-element box) stands after all of them.
struct THtChildPlace {
  Integer End = 0;     // the node's position; the count when not listed
  Integer Tagged = 0;  // nodes with a tag before End
  Integer OfTag = 0;   // nodes with the node's tag before End
  bool Listed = false;
  // The numbering the answers came from (nil for a short list) and its serial.
  const THtChildNumbers* Numbers = nullptr;
  uint64_t Serial = 0;
};

// Without a parent: all zero.
THtChildPlace ChildPlace(const THtNode* N);
// Listed siblings with N's tag, N itself not counted.
Integer OtherChildrenOfTag(const THtNode* N);
// The nearest node with a tag before position End and not before Stop among
// Parent's children; nil when none. Its position goes to Pos when given.
THtNode* PreviousTagged(const THtNode* Parent, Integer End, Integer* Pos = nullptr, Integer Stop = 0);
