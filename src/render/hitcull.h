// The hover walk over a flow of many blocks visits only the blocks whose
// element (with its whole subtree, resize edges and handles) can be hit at the
// pointer's height; the answer is the one the whole walk gives.
#pragma once

#include <utility>
#include <vector>

#include "rtl/types.h"

class TElement;
class TFlow;
class THtLineBlock;

// The blocks of F to visit for a point at height Y (F's coordinates), as
// ascending index ranges into the blocks answered; nil when the whole chain is
// to be walked. Within a range, a run of blocks of one element is visited once,
// at its last block, as the whole walk does.
const std::vector<THtLineBlock*>* HoverBlocks(TFlow* F, Single Y, std::vector<std::pair<size_t, size_t>>& Ranges);

// Drops the hover indexes of E's document (of every document when E has none):
// for changes that move what can be hit without a layout or restyle that drops
// the paint index (an svg outline's data or its stroke width).
void InvalidateHitBounds(const TElement* E);

// Off, every flow is walked whole (tests compare both walks).
void EnableHoverIndex(bool On);
