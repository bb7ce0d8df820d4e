// Vertical extents of a flow's blocks, kept so that a walk over a flow of many
// blocks visits only those that can reach a band or a point: painting
// (render/paintcull.cpp) and the pointer's hover walk (render/hitcull.cpp) each
// keep one per large flow, with their own measure of what a block reaches.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "rtl/types.h"

class TElement;
class TFlow;
class THtDocument;
class THtLineBlock;

// A vertical extent; empty when Top > Bottom.
struct TSpan {
  static constexpr Single Inf = std::numeric_limits<Single>::infinity();
  Single Top = Inf, Bottom = -Inf;
  bool Empty() const { return Top > Bottom; }
  bool Unbounded() const { return Top == -Inf || Bottom == Inf; }
  void Add(const TSpan& S) {
    Top = std::min(Top, S.Top);
    Bottom = std::max(Bottom, S.Bottom);
  }
  void Add(Single T, Single B) { Add(TSpan{T, B}); }
  TSpan Shifted(Single DY) const { return Empty() || Unbounded() ? *this : TSpan{Top + DY, Bottom + DY}; }
  TSpan Grown(Single G) const { return Empty() || Unbounded() ? *this : TSpan{Top - G, Bottom + G}; }
};

inline constexpr TSpan kEverywhere{-TSpan::Inf, TSpan::Inf};

// Whether F holds enough blocks for an index to pay for itself.
bool ManyBlocks(TFlow* F);

// Whether where E's subtree lies can be told from its layout: not for
// transformed, fixed or running boxes, scrolled content or table parts.
bool PlacedByLayout(TElement* E);

// An absolutely positioned box of F is placed either from F's origin or from
// its containing block's padding edge; when that block is F's owner, Shift is
// how far the latter lies from the former. False when the origin cannot be
// told from F alone.
bool AbsoluteShift(TFlow* F, TElement* E, Single& Shift);

// The document whose stamps F's indexes follow: its owner's, nil when none.
const THtDocument* DocumentOf(const TFlow* F);
// E's document; nil while the document itself is being freed (its indexes go
// with it).
THtDocument* LiveDocumentOf(const TElement* E);

struct TFlowSpanIndex {
  uint64_t Stamp = 0;
  TSpan Whole;
  std::vector<THtLineBlock*> Blocks;
  std::vector<Single> TopFromHere;    // least top of the blocks in line from i on
  std::vector<Single> BottomUpToHere;  // greatest bottom of the blocks in line up to i
  // Blocks that reach far beyond the others (or anywhere), ascending, with their
  // extents: kept out of the running extremes, which they would stretch over
  // much of the flow, and asked one by one.
  std::vector<size_t> Apart;
  std::vector<TSpan> ApartSpans;

  // Fills the index with the blocks from First in chain order, each with the
  // extent SpanOf(block) answers.
  template <class SpanOf>
  void Build(THtLineBlock* First, SpanOf&& spanOf) {
    Reset();
    for (THtLineBlock* b = First; b; b = NextOf(b)) Add(b, spanOf(b));
    Finish();
  }

  // The blocks that may meet a band, as ascending index ranges: Meets(Top,
  // Bottom) answers whether a band may meet it, and must grow with the band.
  template <class MeetsBand>
  void Candidates(MeetsBand&& Meets, std::vector<std::pair<size_t, size_t>>& Ranges) const {
    Ranges.clear();
    const size_t n = Blocks.size();
    // Blocks in line before the first whose band up to its bottom meets reach
    // nothing there; likewise from the first whose band from its top down does not.
    size_t lo = 0, hi = n;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (Meets(-TSpan::Inf, BottomUpToHere[mid])) hi = mid;
      else lo = mid + 1;
    }
    const size_t first = lo;
    hi = n;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (Meets(TopFromHere[mid], TSpan::Inf)) lo = mid + 1;
      else hi = mid;
    }
    const size_t last = std::max(first, lo);
    size_t a = 0;
    const auto apart = [&](size_t Below) {
      for (; a < Apart.size() && Apart[a] < Below; ++a)
        if (Meets(ApartSpans[a].Top, ApartSpans[a].Bottom)) Ranges.emplace_back(Apart[a], Apart[a] + 1);
    };
    apart(first);
    if (first < last) Ranges.emplace_back(first, last);
    while (a < Apart.size() && Apart[a] < last) ++a;
    apart(n);
  }

 private:
  static THtLineBlock* NextOf(THtLineBlock* B);
  void Reset();
  void Add(THtLineBlock* B, TSpan S);
  void Finish();
};
