/*
 * Moves children between HTML nodes, numbers elements and turns HTML into text. A move has to keep
 * the child lists and the parent links in step, and a node list may own its nodes, so ownership is
 * switched off while a list is emptied.
 */
#include "core/htmlnode.h"

#include <vector>

#include "core/nodelist.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtmlNode)

THtmlNode::THtmlNode(const String& ATag) {
  SetTag(ATag);
  if (!ATag.empty()) TagType = htIdent;
}

bool THtmlNode::IgnoreTagCase() { return true; }

void THtmlNode::MoveChildrentoParent(bool ABefore) {
  if (!FParent || GetCount() == 0) return;
  THtNodeList* own = ChildNodeList();
  THtNode* p = FParent;
  THtNodeList* dst = p->GetNodes();
  // For a node at index 2 with two children, they land at 2 and 3 when placed before it, or at 3
  // and 4 after it.
  Integer at = NodeIndex() + (ABefore ? 0 : 1);
  for (THtNode* c : *own) {
    dst->Insert(at++, c);
    c->SetParent(p);
  }
  // The children now belong to the parent's list; clearing an owning list would delete them.
  own->SetOwnsObjects(false);
  own->Clear();
  own->SetOwnsObjects(true);
}

void THtmlNode::MoveChildrento(THtmlNode* E, Integer Index) {
  THtNodeList* own = ChildNodeList();
  if (!own || !E) return;
  std::vector<THtNode*> moved;
  moved.reserve(size_t(own->Count()));
  bool keepE = false;
  for (THtNode* c : *own) {
    if (c == E)
      keepE = true;
    else
      moved.push_back(c);
  }
  own->SetOwnsObjects(false);
  own->Clear();
  own->SetOwnsObjects(true);
  // E may itself be one of the children; it then stays here as the only child and receives its
  // former siblings.
  if (keepE) own->Add(E);
  THtNodeList* dst = E->GetNodes();
  Integer at = Index < 0 || Index > dst->Count() ? dst->Count() : Index;
  for (THtNode* c : moved) {
    dst->Insert(at++, c);
    c->SetParent(E);
  }
}

void THtmlNode::MoveNode(THtmlNode* OldNode, THtmlNode* NewNode) {
  THtNodeList* l = GetNodes();
  l->Move(l->IndexOf(OldNode), l->IndexOf(NewNode));
}

Integer THtmlNode::AbsoluteTagIndex() const {
  const THtNode* root = Root();
  if (root == this) return 0;
  Integer r = 0;
  // The root is not counted. Tagged comments and directives are, unlike in EnumerateElements, so
  // the two numbers can differ.
  for (const THtNode* n = root->NextNode(); n; n = n->NextNode()) {
    if (!n->Tag().empty()) ++r;
    if (n == this) break;
  }
  return r;
}

void THtmlNode::EnumerateElements() {
  Integer counter = 0;
  for (THtNode* n = this; n; n = n->NextNode()) {
    // Skipped nodes use up no number, so the ids run 0, 1, 2 without gaps, starting afresh at each
    // call.
    if (n->Tag().empty() || n->TagType == htComment || n->TagType == htDirective) continue;
    const String id = IntToStr(counter++);
    n->SetAttr(u"_id", id);
    if (SameText(n->Tag(), u"datapacket") && n->GetAttribute(u"id").empty()) n->SetAttr(u"id", id);
  }
}

String THtmlNode::HTMLtoText(const String& HTML) {
  THtmlNode n;
  n.Parse(HTML);
  return n.GetInnerText();
}
