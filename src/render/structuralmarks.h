// Restyling after inserts and removals: the neighbours whose structural
// pseudo-classes (first/last/only child, nth-child, of-type, :empty) an insert
// or a removal changes are marked stale, as far as the document's sheets test
// those classes at all.
#pragma once

class THtNode;

// Child is in Parent's list: just inserted, or about to be taken out (the same
// neighbours change either way). Marks them stale; does nothing below a stale
// parent (all its children restyle anyway) or for a node outside the list.
// TagToCome: Child is a new node whose tag is set after it was linked.
void MarkStructuralNeighbours(THtNode* Parent, THtNode* Child, bool TagToCome = false);
