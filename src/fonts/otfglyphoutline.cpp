#include "fonts/otfglyphoutline.h"

#include "core/faststring.h"
#include "core/numutils.h"
#include "draw/matrix.h"
#include "draw/paths.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_hmtx.h"

namespace {

// Composite glyphs may nest and share components: a hostile font could make
// the expansion cycle or grow exponentially, so the work is bounded.
constexpr Integer kMaxComponentDepth = 16;
constexpr size_t kMaxComponentVisits = 4096;
constexpr size_t kMaxOutlinePoints = 1 << 18;

// Component record flags.
constexpr Word kArgsAreXY = 0x0002;
constexpr Word kScaledOffset = 0x0800;
constexpr Word kUnscaledOffset = 0x1000;

struct TCollector {
  const TOTFGlyphTable& Table;
  size_t Visits = 0;
  std::vector<const TOTFGlyph*> Open;  // the composites being expanded

  void Simple(const TOTFGlyph& g, TOTFOutline& out) const {
    if (out.size() + g.Points.size() > kMaxOutlinePoints) return;
    if (out.empty()) out.reserve(g.Points.size());
    // Offsets accumulate in 16 bits, as the stored form wraps.
    SmallInt x = 0, y = 0;
    for (const TOTFGlyphPoint& p : g.Points) {
      x = SmallInt(x + p.X);
      y = SmallInt(y + p.Y);
      out.push_back({double(x), double(y), p.OnCurve != 0, p.EndOfContour != 0});
    }
    if (!g.Points.empty()) out.back().EndOfContour = true;
  }

  void Glyph(const TOTFGlyph& g, TOTFOutline& out) {
    if (g.NumberOfContours >= 0) {
      Simple(g, out);
      return;
    }
    if (Integer(Open.size()) >= kMaxComponentDepth) return;
    for (const TOTFGlyph* o : Open)
      if (o == &g) return;
    Open.push_back(&g);
    Composite(g, out);
    Open.pop_back();
  }

  void Composite(const TOTFGlyph& g, TOTFOutline& out) {
    const size_t base = out.size();  // the composite's own point numbering starts here
    TOTFOutline part;
    for (const TOTFComponent& c : g.Components()) {
      if (c.GlyphIndex >= Table.GlyphCount() || ++Visits > kMaxComponentVisits) continue;
      part.clear();
      Glyph(Table.Glyphs[c.GlyphIndex], part);
      auto transform = [&] {
        for (TOTFOutlinePoint& p : part) {
          const double x = p.X, y = p.Y;
          p.X = c.XX * x + c.YX * y;
          p.Y = c.XY * x + c.YY * y;
        }
      };
      auto translate = [&part](double dx, double dy) {
        for (TOTFOutlinePoint& p : part) p.X += dx, p.Y += dy;
      };
      if (c.Flags & kArgsAreXY) {
        // The offset is applied after the transform unless the component asks
        // for a scaled offset.
        if (c.Transformed() && (c.Flags & kScaledOffset) && !(c.Flags & kUnscaledOffset)) {
          translate(c.Arg1, c.Arg2);
          transform();
        } else {
          if (c.Transformed()) transform();
          translate(c.Arg1, c.Arg2);
        }
      } else {
        // Point Arg2 of the component is laid on point Arg1 of the glyph so far.
        if (c.Transformed()) transform();
        const size_t own = out.size() - base;
        const size_t a = size_t(c.Arg1), b = size_t(c.Arg2);
        if (a < own && b < part.size()) translate(out[base + a].X - part[b].X, out[base + a].Y - part[b].Y);
      }
      if (out.size() + part.size() <= kMaxOutlinePoints) out.insert(out.end(), part.begin(), part.end());
    }
  }
};

// The implied point lies exactly halfway: rounding it to whole units would
// move the curve off the font's outline.
TOTFOutlinePoint OnCurveMid(const TOTFOutlinePoint& a, const TOTFOutlinePoint& b) {
  return {(a.X + b.X) / 2, (a.Y + b.Y) / 2, true, false};
}

// Calls Contour(first, last) for each contour of a completed outline (indexes
// into it, last inclusive).
template <class F>
void ForEachContour(const TOTFOutline& P, F Contour) {
  size_t start = 0;
  for (size_t i = 0; i < P.size(); ++i)
    if (P[i].EndOfContour || i + 1 == P.size()) {
      Contour(start, i);
      start = i + 1;
    }
}

// The outline of a glyph's points (font units, y upwards) in path space.
void EmitOutline(TOTFOutline& Points, double Ascender, Single X, Single Y, Single Scale, THtPath& Path) {
  if (Points.size() < 2) return;
  for (TOTFOutlinePoint& p : Points) p.Y = Ascender - p.Y;
  const TOTFOutline P = OTFCompleteContours(Points);
  if (Path.Is<THtCustomPath>()) static_cast<THtCustomPath&>(Path).Recs.reserve(P.size() + P.size() / 4);
  auto px = [&](const TOTFOutlinePoint& p) { return Single(X + p.X * Scale); };
  auto py = [&](const TOTFOutlinePoint& p) { return Single(Y + p.Y * Scale); };
  TPointFArray q(2);
  ForEachContour(P, [&](size_t first, size_t last) {
    Path.MoveTo(px(P[first]), py(P[first]));
    if (first == last) return;
    for (size_t k = first + 1; k <= last; ++k) {
      if (P[k].OnCurve || k == last) {
        Path.LineTo(px(P[k]), py(P[k]));
      } else {
        q[0] = {px(P[k]), py(P[k])};
        q[1] = {px(P[k + 1]), py(P[k + 1])};
        Path.AddQBeziers(q);
        ++k;
      }
    }
    Path.CloseFigure();
  });
}

// The path data of EmitOutline's path, written straight from the points: a
// table of tens of thousands of glyphs builds no path records. Moves and lines
// to where the pen already is are left out as the path leaves them out. A line
// along an axis is written as H or V with its one coordinate: the outlines of
// a pixel font are nothing else, and a table holds each picture's data twice
// (its page's text, then the path's attribute) for every glyph.
void AddOutlineData(TOTFOutline& Points, double Ascender, TFastString& S) {
  if (Points.size() < 2) return;
  for (TOTFOutlinePoint& p : Points) p.Y = Ascender - p.Y;
  const TOTFOutline P = OTFCompleteContours(Points);
  auto pt = [&](size_t k) { return TPointF{Single(P[k].X), Single(P[k].Y)}; };
  TPointF pen{};
  bool drawn = false;  // the last element drew (no figure closed since)
  bool curved = false;  // the pen is where a curve ended
  auto at = [&](const TPointF& p) { return drawn && SameSingle(pen.X, p.X) && SameSingle(pen.Y, p.Y); };
  auto pair = [&](const TPointF& p, Integer decimals, Char command) {
    S.AddChar(command).AddDecimal(p.X, decimals).AddChar(u' ').AddDecimal(p.Y, decimals);
  };
  ForEachContour(P, [&](size_t first, size_t last) {
    const TPointF start = pt(first);
    if (!at(start)) {
      pair(start, 2, u'M');
      pen = start;
      curved = false;
      drawn = true;
    }
    if (first == last) return;
    for (size_t k = first + 1; k <= last; ++k) {
      if (P[k].OnCurve || k == last) {
        const TPointF p = pt(k);
        if (at(p)) continue;
        // After a curve the reader's pen has the curve's finer end: a line
        // keeps both of its own coordinates.
        if (!curved && SameSingle(pen.Y, p.Y))
          S.AddChar(u'H').AddDecimal(p.X, 2);
        else if (!curved && SameSingle(pen.X, p.X))
          S.AddChar(u'V').AddDecimal(p.Y, 2);
        else
          pair(p, 2, u'L');
        pen = p;
        curved = false;
      } else {
        S.AddChar(u'Q');
        for (const size_t j : {k, k + 1}) {
          const TPointF q = pt(j);
          S.AddDecimal(q.X, 4).AddChar(u' ').AddDecimal(q.Y, 4).AddChar(u' ');
        }
        pen = pt(k + 1);
        curved = true;
        ++k;
      }
    }
    S.AddChar(u'Z');
    drawn = false;
  });
}

void AddAttr(TFastString& S, StringView Name, StringView Value) {
  S.AddChar(u' ').Add(Name).Add2Char(u'=', u'"').Add(Value).AddChar(u'"');
}

void AddAttr(TFastString& S, StringView Name, Integer Value) {
  S.AddChar(u' ').Add(Name).Add2Char(u'=', u'"').AddInt(Value).AddChar(u'"');
}

void SvgStart(TFastString& S, const String& Attributes, Integer W, Integer H) {
  S.Add(u"<svg ").Add(Attributes).Add(u" viewbox=\"0 0 ").AddInt(W).AddChar(u' ').AddInt(H).Add(u"\">");
}

const TOTFHHeaderTable* Hhea(const TOTFGlyphTable& T) { return T.Font ? T.Font->Hhea : nullptr; }

}  // namespace

void OTFGlyphPoints(const TOTFGlyphTable& Table, const TOTFGlyph& Glyph, TOTFOutline& Out) {
  TCollector c{Table, 0, {}};
  c.Glyph(Glyph, Out);
}

TOTFOutline OTFCompleteContours(const TOTFOutline& Points) {
  TOTFOutline out;
  out.reserve(Points.size() + Points.size() / 2 + 2);
  ForEachContour(Points, [&](size_t first, size_t last) {
    const size_t start = out.size();
    const TOTFOutlinePoint& a = Points[first];
    const TOTFOutlinePoint& z = Points[last];
    if (!a.OnCurve && first != last) {
      // Off the curve at the start: begin where the closing curve ends.
      TOTFOutlinePoint s = z.OnCurve ? z : OnCurveMid(a, z);
      s.OnCurve = true;
      s.EndOfContour = false;
      out.push_back(s);
    }
    for (size_t j = first; j <= last; ++j) {
      const TOTFOutlinePoint& p = Points[j];
      if (!p.OnCurve && out.size() > start && !out.back().OnCurve) out.push_back(OnCurveMid(out.back(), p));
      out.push_back(p);
      out.back().EndOfContour = false;
    }
    if (!out.back().OnCurve && first != last) {
      TOTFOutlinePoint s = out[start];
      out.push_back(s);
    }
    out.back().EndOfContour = true;
  });
  return out;
}

void TOTFGlyph::AddToPath(const TOTFGlyphTable& GlyphTable, Single X, Single Y, THtPath& Path, Single Scale) const {
  TOTFOutline points;
  OTFGlyphPoints(GlyphTable, *this, points);
  const TOTFHHeaderTable* hhea = Hhea(GlyphTable);
  EmitOutline(points, hhea ? hhea->ascender : 0, X, Y, Scale, Path);
}

String TOTFGlyph::AsSVG(const TOTFGlyphTable& GlyphTable, const String& Attributes, Integer Width) const {
  const TOTFHHeaderTable* hhea = Hhea(GlyphTable);
  TFastString S(4096);
  SvgStart(S, Attributes, Integer(Word(Width)), hhea ? Integer(hhea->ascender) - hhea->descender : 0);
  S.Add(u"<path fill-rule=\"nonzero\" d=\"");
  TOTFOutline points;
  OTFGlyphPoints(GlyphTable, *this, points);
  AddOutlineData(points, hhea ? hhea->ascender : 0, S);
  S.Add(u"\"/></svg>");
  return S.TakeString();
}

String TOTFGlyph::AsEditableSVG(const TOTFGlyphTable& GlyphTable, Integer GlyphIndex, const String& Attributes,
                                Integer Size) const {
  // A composite glyph is edited through its first component; the walk down a
  // chain of composites is bounded like the outline's.
  const TOTFGlyph* g = this;
  for (Integer depth = 0; g->NumberOfContours < 0; ++depth) {
    const Integer c = g->FirstComponent();
    if (c < 0 || c >= GlyphTable.GlyphCount() || depth >= kMaxComponentDepth) return String();
    g = &GlyphTable.Glyphs[size_t(c)];
    GlyphIndex = c;
  }
  if (g->Points.size() < 2) return String();

  // Absolute points, y downwards from the glyph's top.
  TOTFOutline points;
  points.reserve(g->Points.size());
  SmallInt x = 0, y = 0;
  for (const TOTFGlyphPoint& p : g->Points) {
    x = SmallInt(x + p.X);
    y = SmallInt(y + p.Y);
    points.push_back({double(x), double(g->YMax) - y, p.OnCurve != 0, p.EndOfContour != 0});
  }
  points.back().EndOfContour = true;

  TFastString squares(4096);
  for (size_t i = 0; i < points.size(); ++i) {
    squares.Add(u"<rect");
    AddAttr(squares, u"class", u"point");
    AddAttr(squares, u"index", Integer(i));
    AddAttr(squares, u"stroke", u"blue");
    AddAttr(squares, u"x", FloatToStrDot(points[i].X - 10, 2));
    AddAttr(squares, u"y", FloatToStrDot(points[i].Y - 10, 2));
    AddAttr(squares, u"width", u"20");
    AddAttr(squares, u"height", u"20");
    squares.Add(u"/>");
  }

  const TOTFOutline P = OTFCompleteContours(points);
  THtCustomPath outline, control;
  TFastString lines(4096);
  auto sx = [](const TOTFOutlinePoint& p) { return Single(p.X); };
  auto sy = [](const TOTFOutlinePoint& p) { return Single(p.Y); };
  TPointFArray q(2);
  ForEachContour(P, [&](size_t first, size_t last) {
    outline.MoveTo(sx(P[first]), sy(P[first]));
    control.MoveTo(sx(P[first]), sy(P[first]));
    for (size_t k = first + 1; k <= last; ++k) {
      if (P[k].OnCurve || k == last) {
        outline.LineTo(sx(P[k]), sy(P[k]));
        control.LineTo(sx(P[k]), sy(P[k]));
      } else {
        q[0] = {sx(P[k]), sy(P[k])};
        q[1] = {sx(P[k + 1]), sy(P[k + 1])};
        outline.AddQBeziers(q);
        control.LineTo(q[0].X, q[0].Y);
        control.LineTo(q[1].X, q[1].Y);
        ++k;
      }
    }
    lines.Add(u"<path");
    AddAttr(lines, u"stroke", u"steelblue");
    AddAttr(lines, u"fill", u"none");
    AddAttr(lines, u"stroke-width", u"4");
    AddAttr(lines, u"d", control.AsString());
    lines.Add(u"/>");
    control.Clear();
    if (first != last) outline.CloseFigure();
  });

  // The metric of the glyph, or the last one for glyphs beyond the metrics;
  // none without an hmtx table.
  Integer advance = 0, lsb = 0;
  const TOTFHMetricsTable* hmtx = GlyphTable.Font ? GlyphTable.Font->Hmtx : nullptr;
  if (hmtx && !hmtx->Metrics.empty()) {
    const TOTFHMetric& m =
        hmtx->Metrics[std::min(size_t(std::max<Integer>(GlyphIndex, 0)), hmtx->Metrics.size() - 1)];
    advance = m.advanceWidth;
    lsb = m.lsb;
  }

  const Integer s = Integer(Word(Size));
  TFastString S(8192);
  SvgStart(S, Attributes, s, s);
  // The advance and the side bearing as rectangles from the origin.
  auto metricRect = [&S, s](StringView fill, StringView opacity, Integer width) {
    S.Add(u"<rect");
    AddAttr(S, u"stroke", u"none");
    AddAttr(S, u"fill", fill);
    if (!opacity.empty()) AddAttr(S, u"opacity", opacity);
    AddAttr(S, u"x", u"0");
    AddAttr(S, u"y", u"0");
    AddAttr(S, u"width", width);
    AddAttr(S, u"height", s);
    S.Add(u"/>");
  };
  metricRect(u"white", u"", advance);
  if (lsb != 0) metricRect(u"yellow", u"0.3", lsb);
  S.Add(u"<path");
  AddAttr(S, u"fill-rule", u"nonzero");
  AddAttr(S, u"fill", u"silver");
  AddAttr(S, u"stroke-width", u"4");
  AddAttr(S, u"stroke", u"gray");
  AddAttr(S, u"d", outline.AsString());
  S.Add(u"/>");
  S.Add(lines.AsString()).Add(squares.AsString()).Add(u"</svg>");
  return S.AsString();
}
