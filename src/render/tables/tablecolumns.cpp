// The column-width arithmetic of a table (see tablecolumns.h). Each operation
// computes in doubles and stores singles; zero tests on singles allow 1e-4.
#include "render/tables/tablecolumns.h"

#include <algorithm>
#include <cmath>

#include "core/attributes.h"
#include "css/elementstyle.h"
#include "render/document.h"
#include "render/tables/tableelement.h"

// Columns carry the widths their cells ask for, and the passes here turn those requests into one
// pixel width per column. UpdateFlags sorts columns into automatic, percentage, fixed and empty;
// the operations that take a mask select by those stored flags, so the flags must be current
// before they run. Two readings of a width run through the code: WidthPx is the bare width, Pixels
// the same width raised to the column's minimum. SetWidthPx turns a column into a pixel column
// without touching its flags, so percentage columns still count as such until the next
// UpdateFlags. Spans are settled at the column they end at, once the widths before it are known.
// At the end the widths can be written out as "col" elements.
VM_IMPLEMENT_CLASS(TTableColumns)

// The cells spanning two or more columns that ask for a width, by the column
// they end at: the start columns of end column e are Starts[First[e] ..
// First[e + 1]), in ascending order. The column passes visit only these instead
// of every start before every end, which is quadratic in the columns (2047 of
// them, laid out again on every page). Span widths are never negative (Raise
// keeps the larger of 0 and the width), so a span asking for nothing changes
// nothing and is left out.
struct TSpanEnds {
  // First holds one entry more than there are columns, so First[e + 1] exists for the last column
  // too. ForEach relies on this and checks no range itself.
  std::vector<Integer> First, Starts;
  template <class F>
  void ForEach(Integer E, F Fn) const {
    for (Integer k = First[size_t(E)]; k < First[size_t(E) + 1]; ++k) Fn(Starts[size_t(k)]);
  }
};

namespace {

// Takes a double, so that totals and differences can be tested before they are used as divisors.
bool ZeroSingle(double A) { return std::fabs(A) <= 1e-4; }

// Infinities and NaN become 0, and the clamp comes before the narrowing, so a stored width is
// finite and within a billion either way.
Single Store(double V) { return std::isfinite(V) ? Single(std::clamp(V, -1e9, 1e9)) : 0.0f; }

// Bound(c) is the longest span column c can ask for, Value(c, n) what the cells
// spanning n columns from c ask for.
template <class BoundFn, class ValueFn>
TSpanEnds MakeSpanEnds(const std::vector<TTableColumn>& Cols, BoundFn Bound, ValueFn Value) {
  // Counting sort in two identical walks: the first counts the spans per end column, the second
  // files their starts. With three columns and spans 0-1, 0-2 and 1-2, First becomes 0, 0, 1, 3
  // and Starts 0, 0, 1: column 1 ends one span, column 2 ends two.
  const Integer n = Integer(Cols.size());
  TSpanEnds r;
  r.First.assign(size_t(n) + 1, 0);
  const auto each = [&](auto Fn) {
    for (Integer s = 0; s < n; ++s) {
      // A span reaching past the last column is not indexed, because it has no end column here.
      const Integer last = std::min<Integer>(Integer(Bound(Cols[size_t(s)])), n - s);
      for (Integer span = 2; span <= last; ++span)
        if (Value(Cols[size_t(s)], span) > 0) Fn(s, s + span - 1);
    }
  };
  // Counts go one slot up, so that the running sum below leaves in First[e] the number of spans
  // ending before e, which is where e's own starts begin.
  each([&](Integer, Integer E) { ++r.First[size_t(E) + 1]; });
  for (Integer e = 0; e < n; ++e) r.First[size_t(e) + 1] += r.First[size_t(e)];
  r.Starts.resize(size_t(r.First[size_t(n)]));
  // A moving write position per end column, kept apart from First, which must still hold the range
  // starts afterwards.
  std::vector<Integer> fill(r.First.begin(), r.First.end() - 1);
  // Starts ascend within an end column because they are visited in that order.
  each([&](Integer S, Integer E) { r.Starts[size_t(fill[size_t(E)]++)] = S; });
  return r;
}

TSpanEnds MinSpanEnds(const std::vector<TTableColumn>& Cols) {
  return MakeSpanEnds(
      Cols, [](const TTableColumn& C) { return C.fSpanMinWidths.size(); },
      [](const TTableColumn& C, Integer N) { return C.SpanMinWidth(N); });
}

// Spans up to the longest content entry of any column, as the passes reading
// content widths have always looked.
TSpanEnds ContentSpanEnds(const std::vector<TTableColumn>& Cols) {
  // A set width can count for more columns than any content entry covers; the common bound leaves
  // such a span out.
  size_t longest = 0;
  for (const TTableColumn& c : Cols) longest = std::max(longest, c.fSpanContentWidths.size());
  return MakeSpanEnds(
      Cols,
      [longest](const TTableColumn& C) {
        return std::min(longest, std::max(C.fSpanContentWidths.size(), C.fSpanWidths.size()));
      },
      [](const TTableColumn& C, Integer N) { return C.SpanContentWidth(N); });
}

}  // namespace

// ---- One column ----------------------------------------------------------------------------

void TTableColumn::Raise(std::vector<Single>& A, Integer N, Single W) {
  // Missing entries are filled with 0, which reads as "nothing asked": raising entry 3 of an empty
  // list to 40 gives 0, 0, 40. A span below 1 is ignored.
  if (N < 1) return;
  if (A.size() < size_t(N)) A.resize(size_t(N), 0.0f);
  A[size_t(N - 1)] = std::max(A[size_t(N - 1)], W);
}

Single TTableColumn::SpanContentWidth(Integer N) const {
  // A set width replaces the content width, even a larger one, but does not go below the minimum
  // for the same span. With a set width of 50, content 80 and minimum 60 the answer is 60.
  const Single w = SpanWidth(N);
  if (w != 0) return std::max(w, SpanMinWidth(N));
  return At(fSpanContentWidths, N);
}

Single TTableColumn::WidthPx() const {
  // An automatic width counts as 0 here; Pixels then falls back on the minimum.
  if (Width.GetAuto()) return 0;
  if (Width.MUnit() == muPX && !Width.Calc) return Width.Value();
  // Percentages, calculated widths and other units are converted on a copy, since the method is
  // const and the column keeps its declared width.
  TMeasure m = Width;
  return Store(m.GetPx());
}

Single TTableColumn::Pixels() const { return std::max(MinWidth, WidthPx()); }

void TTableColumn::SetWidthPx(double Px) {
  // The unit and the calculation go first, or WidthPx would read the new number as a percentage or
  // take the old expression. Auto and fFlag stay as they were.
  Width.FMUnit = muPX;
  Width.Calc = nullptr;
  Width.SetValue(Store(Px));
}

// ---- Totals ------------------------------------------------------------------------------------

TTableColumns::TTableColumns(TTableElement* ATable, Integer ACount) : Cols(size_t(std::max(0, ACount))), Table(ATable) {}

Integer TTableColumns::Spacing() const { return Table && !Table->FCollapsed ? Table->HCellSpacing : 0; }

// Sums bare widths, so an automatic column narrower than its minimum counts with the narrower
// figure, unlike in TotalPixels.
Single TTableColumns::AutoPixels() const {
  double t = 0;
  for (const TTableColumn& c : Cols)
    if (c.Auto) t += c.WidthPx();
  return Store(t);
}

Single TTableColumns::FixedPixels() const {
  double t = 0;
  for (const TTableColumn& c : Cols)
    if (!c.Auto && !c.IsPercent()) t += c.WidthPx();
  return Store(t);
}

// Goes by the stored flag rather than the unit, so a percentage column already set to pixels still
// counts until UpdateFlags runs.
Single TTableColumns::PercentPixels() const {
  double t = 0;
  for (const TTableColumn& c : Cols)
    if (!c.Auto && c.fFlag.Contains(cfPercent)) t += c.Pixels();
  return Store(t);
}

Single TTableColumns::TotalPixels() const {
  double t = 0;
  for (const TTableColumn& c : Cols) t += c.Pixels();
  return Store(t);
}

// The most pixels one percent must stand for so that the percentage columns hold their content:
// content of 200 in a 25% column asks for 8 pixels per percent, a table of 800. Columns at 0% are
// passed over, which also avoids dividing by zero.
Single TTableColumns::MaxPixelsInPercent() const {
  double r = 0;
  for (const TTableColumn& c : Cols)
    if (c.fFlag.Contains(cfPercent) && c.IsPercent() && c.Width.Value() > 0)
      r = std::max(r, double(c.MaxContentWidth) / c.Width.Value());
  return Store(r);
}

Single TTableColumns::TotalMinWidth() const {
  const Integer n = Count();
  std::vector<double> w(static_cast<size_t>(n));
  // Works on a copy of the minimums, so asking for the total changes no column.
  for (Integer i = 0; i < n; ++i) w[size_t(i)] = std::max(Cols[size_t(i)].MinWidth, Cols[size_t(i)].SpanMinWidth(1));
  for (Integer j = n - 1; j >= 0; --j) {
    const TTableColumn& c = Cols[size_t(j)];
    // Start columns go from right to left and longer spans before shorter ones; each sees the
    // widths already raised by those before it.
    for (Integer span = Integer(c.fSpanMinWidths.size()); span >= 2; --span) {
      const double need = c.SpanMinWidth(span);
      if (need <= 0) continue;
      // Here a span running past the grid is cut to the columns that exist and still asks for its
      // whole width.
      const Integer end = std::min(j + span - 1, n - 1);
      double s = 0;
      for (Integer k = j; k <= end; ++k) s += w[size_t(k)];
      if (need - s <= 0) continue;
      // Columns without any width give no proportion to scale by, so the start column takes the
      // whole need. Otherwise all grow by one factor: 20 and 30 under a span needing 100 become 40
      // and 60.
      if (s <= 0) {
        w[size_t(j)] = need - s;
      } else {
        const double f = need / s;
        for (Integer k = j; k <= end; ++k) w[size_t(k)] *= f;
      }
    }
  }
  double t = 0;
  for (double v : w) t += v;
  return Store(t);
}

namespace {

// The running total of the columns' own widths, never below the content width
// of a span that ends at the column counted last.
template <class Own>
double SpanningTotal(const std::vector<TTableColumn>& Cols, Own OwnWidth) {
  const TSpanEnds ends = ContentSpanEnds(Cols);
  double t = 0;
  const Integer n = Integer(Cols.size());
  // With own widths 10, 20 and 20 and a span over the first two asking for 50, the total goes 10,
  // then 30 raised to 50, then 70.
  for (Integer i = 0; i < n; ++i) {
    t += OwnWidth(Cols[size_t(i)]);
    ends.ForEach(i, [&](Integer c) { t = std::max<double>(t, Cols[size_t(c)].SpanContentWidth(i - c + 1)); });
  }
  return t;
}

}  // namespace

Single TTableColumns::TotalMaxWidth() const {
  return Store(SpanningTotal(Cols, [](const TTableColumn& c) -> double {
    // Automatic and percentage columns have no fixed pixel width to go by and count with their
    // maximum; a fixed one counts with its width or the set width of its cells, whichever is
    // larger.
    if (c.Auto || c.IsPercent()) return c.EffectiveMaxWidth();
    return std::max(c.WidthPx(), c.SpanWidth(1));
  }));
}

Single TTableColumns::TotalMaxContentWidth() const {
  return Store(SpanningTotal(Cols, [](const TTableColumn& c) -> double { return c.SpanContentWidth(1); }));
}

Single TTableColumns::FlagTotalMaxWidth(TColumnFlags Flags) const {
  double t = 0;
  for (const TTableColumn& c : Cols)
    if (c.Selected(Flags)) t += c.EffectiveMaxWidth();
  return Store(t);
}

Single TTableColumns::FlagTotalPixels(TColumnFlags Flags) const {
  double t = 0;
  for (const TTableColumn& c : Cols)
    if (c.Selected(Flags)) t += c.Pixels();
  return Store(t);
}

Integer TTableColumns::FlagCount(TColumnFlags Flags) const {
  Integer n = 0;
  for (const TTableColumn& c : Cols) n += c.Selected(Flags);
  return n;
}

// A table without columns answers true.
bool TTableColumns::AllWidthsGiven() const {
  for (const TTableColumn& c : Cols)
    if (c.Width.GetAuto()) return false;
  return true;
}

Single TTableColumns::ColRangeWidth(Integer StartCol, Integer EndCol) const {
  // The range is cut to the grid, and an empty one gives 0. The sum holds bare widths, without
  // minimums or cell spacing.
  StartCol = std::max(0, StartCol);
  EndCol = std::min(EndCol, Count() - 1);
  double t = 0;
  for (Integer i = StartCol; i <= EndCol; ++i) t += Cols[size_t(i)].WidthPx();
  return Store(t);
}

// ---- Setting widths --------------------------------------------------------------------------

void TTableColumns::UpdateFlags() {
  for (TTableColumn& c : Cols) {
    // Automatic wins over percentage, so a column gets exactly one of the three kinds and
    // kAllColumns selects every column after this. Emptiness is an extra flag beside the kind.
    c.fFlag = c.Auto ? TColumnFlags{cfAuto} : c.IsPercent() ? TColumnFlags{cfPercent} : TColumnFlags{cfFixed};
    if (c.MinWidth == 0 && c.MaxContentWidth == 0) c.fFlag.Include(cfEmpty);
  }
}

void TTableColumns::ApplySpanMinimums(Integer EndCol, TColumnFlags Flags) {
  // The index is read at EndCol and EndCol + 1, so a column outside the grid must stop here.
  if (EndCol < 0 || EndCol >= Count()) return;
  ApplySpanMinimumsAt(EndCol, MinSpanEnds(Cols), Flags);
}

void TTableColumns::ApplySpanMinimumsAt(Integer EndCol, const TSpanEnds& Ends, TColumnFlags Flags) {
  // The range is added up anew for each span, because the span before may have widened some of its
  // columns. A span needing 100 over columns of 30 and 40 lacks 30; if the first declares 50 it
  // takes 20, and GiveRest places the other 10.
  Ends.ForEach(EndCol, [&](Integer s) {
    const double need = Cols[size_t(s)].SpanMinWidth(EndCol - s + 1);
    double deficit = need - ColRangeWidth(s, EndCol);
    if (deficit <= 0) return;
    deficit = GrowToDeclared(s, EndCol, deficit, Flags);
    GiveRest(s, EndCol, deficit, Flags);
  });
}

double TTableColumns::GrowToDeclared(Integer S, Integer E, double Deficit, TColumnFlags Flags) {
  for (Integer c = S; c <= E && Deficit > 0; ++c) {
    TTableColumn& col = Cols[size_t(c)];
    // A column without a declared width has DefaultPixels 0, hence no room, and is skipped.
    const double room = double(col.DefaultPixels) - col.Pixels();
    if (!col.Selected(Flags) || room <= 0) continue;
    const double g = std::min(Deficit, room);
    col.SetWidthPx(col.WidthPx() + g);
    Deficit -= g;
  }
  return Deficit;
}

void TTableColumns::GiveRest(Integer S, Integer E, double Deficit, TColumnFlags Flags) {
  if (Deficit <= 0) return;
  // An automatic column is preferred because its width was not asked for. When no column of the
  // range is selected, the widths stay as they are.
  TTableColumn* to = nullptr;
  for (Integer c = S; c <= E && !to; ++c)
    if (Cols[size_t(c)].Selected(Flags) && Cols[size_t(c)].Auto) to = &Cols[size_t(c)];
  for (Integer c = S; c <= E && !to; ++c)
    if (Cols[size_t(c)].Selected(Flags)) to = &Cols[size_t(c)];
  if (to) to->SetWidthPx(to->WidthPx() + Deficit);
}

void TTableColumns::ApplyAllSpanMinimums() {
  // One index serves every end column: the passes change widths, not the span requests it was
  // built from.
  const TSpanEnds ends = MinSpanEnds(Cols);
  for (Integer i = 0; i < Count(); ++i) ApplySpanMinimumsAt(i, ends, kAllColumns);
}

void TTableColumns::SetToMinWidths(TColumnFlags Flags) {
  const TSpanEnds ends = MinSpanEnds(Cols);
  for (Integer i = 0; i < Count(); ++i) {
    TTableColumn& c = Cols[size_t(i)];
    // The column is set before the spans ending at it are applied. Their columns have then all
    // been reset, so no later step of this loop overwrites what a span adds.
    if (c.Selected(Flags)) c.SetWidthPx(c.MinWidth);
    ApplySpanMinimumsAt(i, ends, Flags);
  }
}

void TTableColumns::SetToMaxWidths(TColumnFlags Flags) {
  const TSpanEnds ends = ContentSpanEnds(Cols);
  for (Integer e = 0; e < Count(); ++e) {
    TTableColumn& col = Cols[size_t(e)];
    if (col.Selected(Flags))
      col.SetWidthPx(col.MaxWidth > 0 ? std::max(col.MinWidth, col.MaxWidth)
                                      : std::max(col.MinWidth, col.SpanContentWidth(1)));
    ends.ForEach(e, [&](Integer s) {
      const double want = Cols[size_t(s)].SpanContentWidth(e - s + 1);
      double deficit = want - ColRangeWidth(s, e);
      if (deficit <= 0) return;
      deficit = GrowToDeclared(s, e, deficit, Flags);
      for (Integer c = s; c <= e && deficit > 0; ++c) {
        TTableColumn& x = Cols[size_t(c)];
        // An automatic column wider than its own content grows by that excess once more: 60 with
        // content 40 becomes 80 and takes 20 off the deficit. The deficit can drop below zero
        // here, which GiveRest ignores.
        const double excess = double(x.WidthPx()) - x.SpanContentWidth(1);
        if (!x.Selected(Flags) || !x.Auto || excess <= 0) continue;
        x.SetWidthPx(x.WidthPx() + excess);
        deficit -= excess;
      }
      GiveRest(s, e, deficit, Flags);
    });
  }
}

void TTableColumns::ShrinkAutoColumns(Single Delta) {
  // Takes from the left, bringing each automatic column down to its minimum before the next is
  // touched. Whatever the columns cannot give is dropped.
  double d = Delta;
  for (TTableColumn& c : Cols) {
    if (d <= 0) break;
    const double room = double(c.WidthPx()) - c.MinWidth;
    if (!c.Auto || room <= 0) continue;
    const double cut = std::min(room, d);
    c.SetWidthPx(c.WidthPx() - cut);
    d -= cut;
  }
}

void TTableColumns::ShrinkColumns(Single Delta, TColumnFlags Flags) {
  const double t = FlagTotalPixels(Flags);
  if (ZeroSingle(t)) return;
  // Each column should lose a share of Delta in proportion to its width; o gathers what columns at
  // their minimum cannot give, q the widths of those columns. Cutting 80 from 100 (minimum 90) and
  // 300 (minimum 0) asks for 20 and 60, and the first falls 10 short.
  double o = 0, q = 0;
  for (const TTableColumn& c : Cols) {
    if (!c.Selected(Flags)) continue;
    const double p = c.Pixels();
    const double over = std::max(0.0, double(Delta) * p / t - (p - c.MinWidth));
    if (over > 0) {
      o += over;
      q += p;
    }
  }
  // Enlarges the shortfall so that the other columns' shares cover it: 10 * 400 / 300 is 13.3, and
  // the second column then gives 93.3 * 300 / 400 = 70, the first its 10. When every column is at
  // its limit there is nobody to pass it to.
  if (!ZeroSingle(t - q)) o = o * t / (t - q);
  for (TTableColumn& c : Cols) {
    if (!c.Selected(Flags)) continue;
    const double p = c.Pixels();
    const double cut = std::min(p - c.MinWidth, (double(Delta) + o) * p / t);
    if (cut > 0) c.SetWidthPx(c.WidthPx() - cut);
  }
  // Cutting may have left a span below its minimum, so those are applied again, except under fixed
  // table layout.
  if (!Table || !Table->GetStyle() || Table->GetStyle()->TableLayout() != tlFixed) ApplyAllSpanMinimums();
  UpdateFlags();
}

void TTableColumns::ShrinkPercentColumns(Single Delta) {
  const double t = PercentPixels();
  if (fPercentCount == 0 || ZeroSingle(t)) return;
  // The total above goes by flags and this choice by unit, so the two agree only while the flags
  // are current.
  const auto chosen = [](const TTableColumn& c) { return !c.Auto && c.IsPercent(); };
  double o = 0;
  for (const TTableColumn& c : Cols) {
    if (!chosen(c)) continue;
    const double p = c.Pixels();
    const double over = std::max(0.0, double(Delta) * p / t - (p - c.MinWidth));
    // Each shortfall is enlarged by itself, over the widths of the other percentage columns. A
    // column that makes up the whole total has no others, and the division is skipped.
    if (over > 0 && !ZeroSingle(t - p)) o += t / (t - p) * over;
  }
  for (TTableColumn& c : Cols) {
    if (!chosen(c)) continue;
    const double p = c.Pixels();
    const double cut = std::min(p - c.MinWidth, (double(Delta) + o) * p / t);
    if (cut > 0) c.SetWidthPx(c.WidthPx() - cut);
  }
}

void TTableColumns::GrowColumns(Single Delta, TColumnFlags Flags, bool ToMaxWidthOnly) {
  double delta = Delta;
  // Written as a negated comparison so that NaN leaves here as well.
  if (!(delta > 0)) return;
  double h = 0;
  for (const TTableColumn& c : Cols)
    if (c.Selected(Flags)) h += std::max(0.0, double(c.EffectiveMaxWidth()) - c.Pixels());
  // Too little to bring every selected column to its maximum width, so Delta is shared by content:
  // 30 over contents of 100 and 200 gives 10 and 20.
  if (delta < h) {
    const double m = FlagTotalMaxWidth(Flags);
    const Integer n = FlagCount(Flags);
    if (n == 0 || ZeroSingle(m)) return;
    double left = delta;
    for (TTableColumn& c : Cols) {
      if (!c.Selected(Flags)) continue;
      // Whole pixels in proportion to the content widths; the remainder is dropped.
      const double g = std::nearbyint(std::min(left, (delta / n) * (double(c.MaxContentWidth) * n / m)));
      c.SetWidthPx(c.WidthPx() + g);
      left -= g;
    }
    return;
  }
  // Delta covers the whole room: the selected columns go to their maximum first, and only the
  // remainder moves on to the spans.
  if (h > 0) {
    for (TTableColumn& c : Cols)
      if (c.Selected(Flags)) c.SetWidthPx(c.WidthPx() + std::max(0.0, double(c.EffectiveMaxWidth()) - c.Pixels()));
    delta -= h;
    if (delta <= 0) {
      UpdateFlags();
      return;
    }
  }
  for (Integer i = 0; i < Count(); ++i) {
    const TTableColumn& c = Cols[size_t(i)];
    const Integer last = std::min(Count() - i, Integer(c.fSpanContentWidths.size()));
    for (Integer n = 2; n <= last; ++n) {
      const double want = c.SpanWidth(n) != 0 ? c.SpanWidth(n) : c.fSpanContentWidths[size_t(n - 1)];
      // Spans are never narrower than nothing: no need to add up their columns.
      if (want <= 0) continue;
      // The spacing inside the span counts as width it already has.
      const double have = ColSpanWidth(i, n);
      if (want <= have) continue;
      // Delta falls only by what was really placed: a span without automatic columns takes
      // nothing, and the rest stays for the next one.
      delta -= AddToAutoColumns(i, i + n - 1, Store(std::min(delta, want - have)));
      if (delta <= 0) return;
    }
  }
  if (ToMaxWidthOnly) return;
  const Integer n = FlagCount(Flags);
  if (n == 0) return;
  const double t = FlagTotalPixels(Flags);
  // Columns without width offer no proportion, so they share equally.
  if (ZeroSingle(t)) {
    for (TTableColumn& c : Cols)
      if (c.Selected(Flags)) c.SetWidthPx(c.WidthPx() + delta / n);
  } else {
    for (TTableColumn& c : Cols)
      if (c.Selected(Flags)) c.SetWidthPx(double(c.WidthPx()) * (t + delta) / t);
    // A column held up by its minimum counts in t with more than its bare width, so scaling can
    // fall short. Widths of 100 and 0 with minimum 100 on the second, growing by 100, become 150
    // and 0, which counts as 250 instead of 300; the missing 50 goes to the first column.
    const double r = delta - (double(FlagTotalPixels(Flags)) - t);
    if (r > 0)
      for (TTableColumn& c : Cols)
        if (c.Selected(Flags)) {
          c.SetWidthPx(c.WidthPx() + r);
          break;
        }
  }
  UpdateFlags();
}

Single TTableColumns::AddToAutoColumns(Integer StartCol, Integer EndCol, Single Amount) {
  StartCol = std::max(0, StartCol);
  EndCol = std::min(EndCol, Count() - 1);
  Integer k = 0;
  for (Integer i = StartCol; i <= EndCol; ++i) k += Cols[size_t(i)].Auto;
  // Answering 0 tells GrowColumns that nothing was used up, and keeps k from being a zero divisor.
  if (k == 0) return 0;
  for (Integer i = StartCol; i <= EndCol; ++i)
    if (TTableColumn& c = Cols[size_t(i)]; c.Auto) c.Width.SetValue(Store(double(c.Width.Value()) + double(Amount) / k));
  return Amount;
}

void TTableColumns::Set100Percent() {
  if (fPercentCount == 0 || ZeroSingle(fPercentSum) || SameSingle(fPercentSum, 100)) return;
  // Below 100 the remainder belongs to the other columns; with percentage columns alone it is
  // spread over them, so 30 and 20 become 60 and 40. A sum above 100 is scaled down in either
  // case.
  if (fPercentCount < Count() && fPercentSum < 100) return;
  const double f = 100.0 / fPercentSum;
  for (TTableColumn& c : Cols)
    if (!c.Auto && c.IsPercent()) c.Width.SetValue(Store(c.Width.Value() * f));
  fPercentSum = 100;
}

// ---- Positions -------------------------------------------------------------------------------

Single TTableColumns::ColumnLeft(Integer Col, Integer Span) const {
  const Integer n = Count();
  // Count itself is allowed and gives the position after the last column.
  Col = std::clamp(Col, 0, n);
  const double sp = Spacing();
  double x = 0;
  // Set only when there is a table, so the right-to-left branch may use Table without asking
  // again.
  TElementStyle* s = Table ? Table->GetStyle() : nullptr;
  if (s && s->Direction() == cdRTL) {
    // Mirrored, the left edge of a cell is that of its last column, so the columns after the span
    // are added up. With spacing 2 and widths 50 and 60, column 0 starts at 2 * 2 + 60 = 64.
    const Integer last = std::clamp(Col + std::max(1, Span) - 1, 0, n);
    x = double(n - last) * sp;
    if (Table->FCollapsed && s->Declared(cspBorder)) x += -0.5 + Table->Box().BorderRight() / 2;
    for (Integer i = last + 1; i < n; ++i) x += Cols[size_t(i)].Pixels();
  } else {
    // One spacing lies before each column, the first included: in the same table column 1 starts
    // at 2 * 2 + 50 = 54.
    x = double(Col + 1) * sp;
    for (Integer i = 0; i < Col; ++i) x += Cols[size_t(i)].Pixels();
  }
  return Store(x);
}

Single TTableColumns::ColSpanWidth(Integer Col, Integer Span) const {
  if (Col < 0 || Col >= Count()) return 0;
  const double sp = Table ? Table->HCellSpacing : 0;
  // Added in 64 bits, since a huge Span would overflow Integer before the cut to the grid.
  const Integer end = Integer(std::min<Int64>(Int64(Col) + std::max(1, Span), Count()));
  double t = 0;
  // Adds a spacing after every column and takes the last one off again, which leaves only those
  // between columns.
  for (Integer i = Col; i < end; ++i) t += Cols[size_t(i)].Pixels() + sp;
  return Store(t - sp);
}

// ---- User sizing and "col" elements -----------------------------------------------------------

void TTableColumns::SetColumnWidth(Integer Col, Single NewWidth) {
  if (Col < 0 || Col >= Count() || !Table || !std::isfinite(NewWidth)) return;
  TTableColumn& col = Cols[size_t(Col)];
  // Taken before any width changes: a wider column enlarges the space to distribute, a narrower
  // one leaves it at the table's inner width.
  const Single avail = Store(double(Table->Box().InnerWidth) + std::max(0.0, double(NewWidth) - col.Pixels()));
  NewWidth = std::max(NewWidth, col.MinWidth);
  const double change = double(col.WidthPx()) - NewWidth;
  if (std::fabs(change) < 1) return;
  col.SetWidthPx(NewWidth);
  TElementStyle* s = Table->GetStyle();
  // A table with a width of its own keeps it by letting the next column pay: widening by 30 takes
  // a neighbour of 80 to 50, or to its minimum if that is larger.
  if (s && s->Declared(cspWidth) && !s->Width().GetAuto() && Col + 1 < Count()) {
    TTableColumn& next = Cols[size_t(Col + 1)];
    next.SetWidthPx(std::max(double(next.MinWidth), next.WidthPx() + change));
  }
  UpdateFlags();
  Table->DistributeColumnWidths(avail);
  // Comes last, so that the elements receive the widths as distributed.
  UpdateColTags();
}

void TTableColumns::WriteColWidth(TTableColumn& C, Single Total) {
  if (!C.ColDesc) return;
  // Pixels as a bare number in the attribute, a percentage with its sign in both.
  String attr, css;
  // Asks for the declared unit, since Width itself may be in pixels by now.
  if (C.Auto || C.DefaultUnit != muPercent) {
    attr = IntToStr(Integer(std::lround(std::clamp<double>(C.Pixels(), 0, 1e9))));
    css = attr + u"px";
  } else {
    attr = css = FormatPercentValue(ZeroSingle(Total) ? 0 : double(C.Pixels()) * 100 / Total) + u"%";
  }
  // The qualified call runs THtNode's own version, past any override.
  C.ColDesc->THtNode::SetAttribute(u"width", attr);
  C.ColDesc->AddVirtualCSS2(u"width", css);
}

void TTableColumns::PrepareColTags() {
  if (!Table) return;
  Table->ColDesc.clear();
  Table->ColDescCount = 0;
  // Runs backwards because deleting a child moves the later ones down.
  for (Integer i = Table->GetCount() - 1; i >= 0; --i) {
    THtNode* n = Table->GetNode(i);
    if (n->Tag() == u"col" || n->Tag() == u"colgroup") Table->DeleteChild(n);
  }
  // The widths live in the columns from now on, not in the cells.
  Table->ClearCellWidths();
  if (Table->SelfFlow()) Table->SelfFlow()->Reset();
  const Single total = TotalPixels();
  for (TTableColumn& c : Cols) {
    TElement* col = Table->Document() ? Table->Document()->CreateElement(u"col") : new TElement;
    if (!Table->Document()) col->SetTag(u"col");
    Table->Add(col);
    c.ColDesc = col;
    Table->ColDesc.push_back(col);
    WriteColWidth(c, total);
    // Only after WriteColWidth, which still needs Auto to choose between pixels and a percentage.
    c.Auto = false;
  }
  UpdateFlags();
  Table->ColDescCount = Count();
  if (Table->Document()) Table->Document()->NeedRecalc = true;
}

void TTableColumns::UpdateColTags() {
  const Single total = TotalPixels();
  for (TTableColumn& c : Cols) {
    if (!c.ColDesc) continue;
    WriteColWidth(c, total);
    c.Auto = false;
  }
}

String FormatPercentValue(double V) {
  if (!std::isfinite(V)) return u"0";
  V = std::clamp(V, -1e9, 1e9);
  const double t = std::trunc(V);
  const double d = std::nearbyint((V - t) * 10);
  const Int64 whole = Int64(t);
  // The tenths rounded up to a whole: 12.96 has 12 and 10 tenths and becomes 13, and -12.96
  // becomes -13 by stepping away from zero.
  if (std::fabs(d) >= 10) return IntToStr(whole + (V < 0 ? -1 : 1));
  if (d == 0) return IntToStr(whole);
  return IntToStr(whole) + u"." + IntToStr(Int64(std::fabs(d)));
}
