// The rows of a datapacket kept flat instead of as element nodes: a table of
// 100,000 rows would otherwise hold a node and an attribute list for every row.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/attributes.h"
#include "core/xmlnode.h"

// A growing array held in fixed blocks: growing never copies what is held, so the
// memory it takes stays at its size.
template <class T>
class TBlockArray {
 public:
  static constexpr size_t kShift = 13;
  static constexpr size_t kBlock = size_t(1) << kShift;

  size_t size() const { return FSize; }
  T operator[](size_t i) const { return FBlocks[i >> kShift][i & (kBlock - 1)]; }
  // The block holding i and the number of elements from i to the block's end.
  const T* Span(size_t i, size_t& Left) const {
    Left = kBlock - (i & (kBlock - 1));
    return FBlocks[i >> kShift].get() + (i & (kBlock - 1));
  }
  void push_back(T Value) {
    if ((FSize & (kBlock - 1)) == 0) FBlocks.push_back(std::make_unique<T[]>(kBlock));
    FBlocks.back()[FSize & (kBlock - 1)] = Value;
    ++FSize;
  }
  void Append(const T* P, size_t N) {
    while (N > 0) {
      if ((FSize & (kBlock - 1)) == 0) FBlocks.push_back(std::make_unique<T[]>(kBlock));
      const size_t at = FSize & (kBlock - 1), n = std::min(N, kBlock - at);
      std::copy(P, P + n, FBlocks.back().get() + at);
      FSize += n;
      P += n;
      N -= n;
    }
  }

 private:
  std::vector<std::unique_ptr<T[]>> FBlocks;
  size_t FSize = 0;
};

// Rows of one tag and attribute list each: per row its shape (the tag and the
// names, shared by the rows written alike) and its values one after another, each
// as its length and its UTF-16 units in one to three bytes (a unit below 80 hex in
// one), so that any text comes back as it was.
class TPacketRowStore {
 public:
  // False, keeping nothing, when the store cannot hold more (its positions are
  // 32-bit). A is the row's list or nil.
  bool Add(const THtNameRef& Tag, const THtAttributes* A);
  Integer Count() const { return Integer(FRowShape.size()); }
  const THtNameRef& Tag(Integer Row) const { return FShapes[FRowShape[size_t(Row)]].Tag; }
  // Node gets row Row's tag and attributes (a list already there is reused).
  void Load(Integer Row, THtXMLNode* Node) const;
  // Whether a row's tag is one of Names.
  bool AnyTag(std::initializer_list<const char16_t*> Names) const;

 private:
  struct TShape {
    THtNameRef Tag;
    std::vector<THtNameRef> Names;
  };
  bool SameShape(uint32_t Shape, const THtNameRef& Tag, const THtAttributes* A) const;
  std::vector<TShape> FShapes;
  // A shape's tag and names, each preceded by its length: the key of its index.
  std::unordered_map<String, uint32_t> FShapeIndex;
  uint32_t FLastShape = 0;
  TBlockArray<uint32_t> FRowShape, FRowStart;  // per row: its shape, where its values start
  TBlockArray<uint8_t> FValues;
  std::string FEncoded;  // the value being added
};

// The "rowdata" element of a packet read for output only: rows that are empty
// elements go into a store, no node made. Anything else inside (text, comments,
// elements with content) turns the rows read so far into nodes, and the reading
// goes on as for any element.
class TPacketRowData : public THtXMLNode {
  VM_CLASS(TPacketRowData, THtXMLNode)
 public:
  bool Compact() const { return FCompact; }
  const TPacketRowStore& Store() const { return FStore; }
  // The stored rows become child elements, as the reader would have made them.
  void MakeNodes();

 protected:
  bool TakeItem(THtmlParser* P) override;

 private:
  bool FCompact = true;
  TPacketRowStore FStore;
};

// A packet read for output only: its first "rowdata" child is a TPacketRowData.
class TPacketNode : public THtXMLNode {
  VM_CLASS(TPacketNode, THtXMLNode)
 public:
  TPacketNode() = default;
  // Reads the text, taking it over.
  explicit TPacketNode(String XML) { ReadXMLText(std::move(XML)); }
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;

 private:
  bool FRowDataMade = false;
};
