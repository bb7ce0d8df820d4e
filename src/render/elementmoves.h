// Moving many elements at once.
#pragma once

#include <vector>

class TElement;

// Adds every one of Es to Parent's children in order, as TElement::Add does, in
// time linear in the lists they leave (Add searches its element's list).
void AddAll(TElement* Parent, const std::vector<TElement*>& Es);
