// TStyledHTMLNode: the markup node that carries style: its computed style, its
// class list with hashes, and the element flags. The render tree's elements
// derive from it.
#pragma once

#include <memory>
#include <vector>

#include "core/htmlnode.h"
#include "css/cssenums.h"

class TBaseElementStyle;

struct TCSSCounter {
  String Name;
  Integer Value = 0;
};

// A class name (lower case) with its RSHash; 0 for an empty name.
struct TCSSClassRec {
  String s;
  Integer hash = 0;
};
using TClassesArray = std::vector<TCSSClassRec>;

class TStyledHTMLNode : public THtmlNode {
  VM_CLASS(TStyledHTMLNode, THtmlNode)
 public:
  TStyledHTMLNode();
  ~TStyledHTMLNode() override;

  TStyledHTMLNode* Parent() const { return static_cast<TStyledHTMLNode*>(FParent); }
  // The computed style (owned); nil until made.
  TBaseElementStyle* BaseStyle() const { return FStyle.get(); }
  void SetBaseStyle(TBaseElementStyle* Value);

  TElementFlags Flags;
  const TClassesArray& ClassHashes() const { return FClassHashes; }
  // The containing element for sizes and positions; the root is its own.
  TStyledHTMLNode* Container = nullptr;
  std::vector<TCSSCounter> Counters;
  Single InnerWidth = 0, InnerHeight = 0;  // the content-box size

  // Sets the counter Name (case-sensitive), or appends it and adds efHasCounters.
  void SetCounter(const String& Name, Integer Value);
  // Adds 1 to the nearest counter Name: on this element, else on the preceding
  // siblings, else up the ancestors (and their preceding siblings).
  void IncrementCounter(const String& Name);

  // Family and text colour used when no declaration gives one.
  virtual String GetDefaultFontName() { return u"Arial"; }
  virtual Cardinal GetDefaultTextColor() { return 0xFF000000; }

  // Rebuilds the class list from the class attribute: lower-cased (A..Z only),
  // one entry for the whole text, or with efMultiClass one per blank-separated
  // word (duplicates kept).
  void UpdateClassHashes();
  // Sets the class attribute; efMultiClass follows whether it holds a blank.
  void SetStyleClass(const String& Value) override;
  // Exact comparison with the stored (lower-case) names.
  bool HasClass(const String& CSSClass) override;

  // The document's viewport (base of vw and vh); nil here.
  virtual const TRectF* GetViewport() { return nullptr; }
  // Scale of the drawing surface; divides vw and vh.
  virtual Single SurfaceScale() { return 1.0f; }
  // The nearest ancestor tagged "html", else the topmost ancestor; a node without
  // parent answers itself.
  virtual TStyledHTMLNode* RootElement();
  // The style is stale.
  virtual void StyleChanged(bool ForceRecalc);

 protected:
  std::unique_ptr<TBaseElementStyle> FStyle;
  TClassesArray FClassHashes;
};

// The node as a styled node, nil when it is of another family.
inline TStyledHTMLNode* AsStyledNode(THtNode* n) {
  return n && n->Is<TStyledHTMLNode>() ? static_cast<TStyledHTMLNode*>(n) : nullptr;
}
