// Path queries over node trees in a small XPath dialect: child steps by tag, "*",
// "..", "current", "text()", "@" attributes, "//" descendant steps and bracketed
// conditions (and, or, not, comparisons, zero-based positions, last()). A query
// compiles its path once and evaluates it from a start node; the node's XPath
// operations (node.h) wrap the three forms.
#pragma once

#include <vector>

#include "core/node.h"

enum TXPathNodeKind : uint8_t { xkTag, xkAttr, xkAsterisk, xkParent, xkCurrent };
enum TXConditionType : uint8_t { ctEQ, ctNotEQ, ctLess, ctAbove, ctLessEQ, ctAboveEQ, ctIndex };
enum TXBoolOp : uint8_t { boAnd, boOr, boNot };

// One term of a step's condition; operands as written, quotes and "@" removed.
struct TXCondition {
  String left, right;
  bool leftstr = false, rightstr = false;
  bool leftattr = false, rightattr = false;
  TXConditionType ctype = ctEQ;
  Integer index = 0;  // ctIndex: zero-based position among tagged siblings, -1 for last()
  TXBoolOp Op = boAnd;

  // The term has a right operand (it was written with an operator).
  bool HasRight() const { return !right.empty() || rightstr || rightattr; }
};

class TXPathProcessor;
struct TXPathNode;
using PXPathNode = TXPathNode*;

// One step of a compiled path.
struct TXPathNode {
  TXPathNodeKind Kind = xkTag;
  bool All = false;  // written after "//": matches at every depth below its start
  String Tag;        // attribute name for xkAttr; empty for "text()"
  std::vector<TXCondition> Conditions;
  PXPathNode Next = nullptr;
  TXPathProcessor* Processor = nullptr;
  THtNameRef FTagName;  // Tag as a shared name: tags compare by record
};

class TXPathProcessor : public TObject {
  VM_CLASS(TXPathProcessor, TObject)
 public:
  explicit TXPathProcessor(const String& xpath);

  bool Root = false;  // the path began with "/"
  String Value;       // what value-mode evaluation recorded
  std::vector<TXPathNode> Nodes;
  THtNode* Current = nullptr;  // what "current" refers to

  // Reads one step at p (before End) into PN; p moves past it and a following "/".
  void ExtractPathPart(const Char*& p, PXPathNode PN);
  // Compiles the text between a step's brackets into PN's conditions.
  void ParseConditions(const String& s, PXPathNode PN);

  // The evaluations. With L nil, Collect runs in value mode and writes Value.
  void Collect(THtNode* N, const TXPathNode* Step, THtNodeList* L, bool FirstOnly);
  bool Visit(THtNode* N, const TXPathNode* Step, const THtNodeProcRef& Proc);
  bool MatchConditions(THtNode* N, const TXPathNode* Step);
  // The step's tag test and conditions.
  bool Matches(THtNode* K, const TXPathNode* Step);

 private:
  const Char* FEnd = nullptr;
};
