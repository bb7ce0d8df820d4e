#include "fonts/charstrings.h"

#include <algorithm>
#include <cmath>

#include "draw/paths.h"
#include "fonts/otftables_glyf.h"
#include "fonts/standardencoding.h"

namespace {

constexpr Integer kNoWidth = 2147483647;
constexpr size_t kStackSize = 1025;
constexpr int kMaxNesting = 10;
// Tokens one glyph may run, subroutines included; a real glyph runs a few
// thousand, a hostile one calling subroutines in loops would never end.
constexpr size_t kTokenBudget = 400000;

// One run of a charstring into a path. seac runs the base and accent glyphs as
// further runs into the same path, shifted by their offset.
class TCharstringRun {
 public:
  TCharstringRun(THtCustomPath& Path, TOTFGlyph& Glyph, const TPSSubroutines& Global, const TPSSubroutines* Local,
                 bool IsType2, const TCFFFont* Program, double OffsetX, double OffsetY, bool Component)
      : FPath(Path),
        FGlyph(Glyph),
        FGlobal(Global),
        FLocal(Local ? *Local : Global),
        FIsType2(IsType2),
        FProgram(Program),
        FOffsetX(OffsetX),
        FOffsetY(OffsetY),
        FComponent(Component) {
    FWidthPending = IsType2;
  }

  // False when the program ran past the token budget.
  bool Run(const TBytes& Code) {
    Execute(Code, 0);
    if (FOverrun) return false;
    // A glyph of only a width and endchar.
    if (FIsType2 && FWidthPending && Count() == 1 && !FComponent) FGlyph.Advance = Round(TakeBottom());
    CloseOpenFigure();
    return true;
  }

 private:
  THtCustomPath& FPath;
  TOTFGlyph& FGlyph;
  const TPSSubroutines& FGlobal;
  const TPSSubroutines& FLocal;
  const bool FIsType2;
  const TCFFFont* FProgram;
  const double FOffsetX, FOffsetY;
  const bool FComponent;

  double FStack[kStackSize] = {};
  Integer FBottom = 0, FTop = -1;
  bool FWidthPending = false;
  Integer FHintCount = 0;
  double FX = 0, FY = 0;       // current point, without the offset
  bool FFigureOpen = false;    // a figure has drawn since its move
  bool FEnded = false;         // endchar or seac ran
  bool FOverrun = false;
  size_t FTokens = 0;

  static Integer Round(double v) {
    if (std::isnan(v)) return 0;
    return Integer(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0)));
  }

  Integer Count() const { return FTop - FBottom + 1; }
  void Clear() { FBottom = 0, FTop = -1; }
  // A full stack drops the push.
  void Push(double v) {
    if (FTop + 1 < Integer(kStackSize)) FStack[++FTop] = v;
  }
  // An empty stack reads 0.
  double Pop() {
    if (FTop < FBottom) return 0;
    const double v = FStack[FTop--];
    if (FTop < FBottom) Clear();
    return v;
  }
  double TakeBottom() {
    if (FTop < FBottom) return 0;
    const double v = FStack[FBottom++];
    if (FBottom > FTop) Clear();
    return v;
  }

  // Type 2: the first stack-clearing operator may carry the advance width
  // ahead of its own operands.
  void WidthRule(bool Present) {
    if (!FWidthPending) return;
    FWidthPending = false;
    if (Present) {
      const double w = TakeBottom();
      if (!FComponent) FGlyph.Advance = Round(w);
    }
  }

  TPointF At(double x, double y) const { return {Single(x + FOffsetX), Single(y + FOffsetY)}; }

  void CloseOpenFigure() {
    if (FFigureOpen) FPath.CloseFigure();
    FFigureOpen = false;
  }
  // Moves are drawn only when something follows them, so a lone move makes no
  // contour of one point.
  void StartFigure() {
    if (FFigureOpen) return;
    const TPointF p = At(FX, FY);
    FPath.Recs.push_back({prMoveTo, {p}});
    FFigureOpen = true;
  }
  void MoveBy(double dx, double dy) {
    FX += dx;
    FY += dy;
    if (FIsType2) {
      CloseOpenFigure();
    } else if (FFigureOpen) {
      // Type 1 moves inside a figure (flex) draw lines.
      const TPointF p = At(FX, FY);
      FPath.LineTo(p.X, p.Y);
    }
  }
  void LineBy(double dx, double dy) {
    StartFigure();
    FX += dx;
    FY += dy;
    const TPointF p = At(FX, FY);
    FPath.LineTo(p.X, p.Y);
  }
  void CurveBy(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    StartFigure();
    const TPointF start = At(FX, FY);
    const double x1 = FX + dx1, y1 = FY + dy1, x2 = x1 + dx2, y2 = y1 + dy2;
    FX = x2 + dx3;
    FY = y2 + dy3;
    FPath.AddBeziers({start, At(x1, y1), At(x2, y2), At(FX, FY)});
  }

  void Stems() { FHintCount += Count() / 2; }

  void CallSubroutine(const TPSSubroutines& Subrs, int Depth) {
    const double number = Pop();
    const double index = number + (FIsType2 ? SubroutineBias(Subrs.size()) : 0);
    // A number outside the list, or nesting beyond any real font's, does nothing.
    if (!(index >= 0) || index >= double(Subrs.size()) || Depth >= kMaxNesting) {
      Clear();
      return;
    }
    Execute(Subrs[size_t(index)], Depth + 1);
  }

  // seac: the base glyph at the origin and the accent at (dx, dy), each run
  // with its own charstring and subroutines. Missing parts leave it empty.
  void Compose(double DX, double DY, double BaseCode, double AccentCode) {
    FEnded = true;
    if (FComponent || !FProgram) return;
    auto find = [this](double code) -> Integer {
      if (!(code >= 0 && code < 256)) return -1;
      const StringView name = StandardEncodingNames[size_t(code)];
      return name.empty() ? -1 : FProgram->FindGlyph(String(name));
    };
    const Integer base = find(BaseCode), accent = find(AccentCode);
    if (base < 0 || accent < 0 || size_t(base) >= FProgram->FCharStrings.size() ||
        size_t(accent) >= FProgram->FCharStrings.size())
      return;
    CloseOpenFigure();
    const struct {
      Integer Glyph;
      double X, Y;
    } parts[] = {{base, 0, 0}, {accent, DX, DY}};
    for (const auto& part : parts) {
      TOTFGlyph scratch;
      TCharstringRun run(FPath, scratch, FGlobal, FProgram->GetLocalSubrs(part.Glyph), FIsType2, FProgram,
                         FOffsetX + part.X, FOffsetY + part.Y, true);
      if (!run.Run(FProgram->FCharStrings[size_t(part.Glyph)])) FOverrun = true;
    }
  }

  static void Unknown() { throw EHtFontException(u"unknown charpath command"); }

  void Execute(const TBytes& Code, int Depth);
  void Operator(Integer Op, const TBytes& Code, size_t& Cursor, int Depth);
  void Escape(Integer Op);
};

void TCharstringRun::Execute(const TBytes& Code, int Depth) {
  const size_t n = Code.size();
  size_t i = 0;
  while (i < n && !FEnded && !FOverrun) {
    if (++FTokens > kTokenBudget) {
      FOverrun = true;
      return;
    }
    const Byte b = Code[i++];
    auto next = [&]() -> Integer { return i < n ? Code[i++] : 0; };
    if (b >= 32 && b <= 246) {
      Push(Integer(b) - 139);
    } else if (b >= 247 && b <= 250) {
      Push((Integer(b) - 247) * 256 + next() + 108);
    } else if (b >= 251 && b <= 254) {
      Push(-(Integer(b) - 251) * 256 - next() - 108);
    } else if (b == 28) {
      const Integer hi = next();
      Push(int16_t(uint16_t(hi << 8 | next())));
    } else if (b == 255) {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v = v << 8 | uint32_t(next());
      // Type 2 holds 16.16 fixed point here, Type 1 a plain integer.
      Push(FIsType2 ? int32_t(v) / 65536.0 : double(int32_t(v)));
    } else if (b == 11) {
      return;  // return: the end of the subroutine
    } else {
      Operator(b == 12 ? 12 * 256 + next() : b, Code, i, Depth);
    }
  }
}

void TCharstringRun::Operator(Integer Op, const TBytes& Code, size_t& Cursor, int Depth) {
  switch (Op) {
    case 1:  // hstem
    case 3:  // vstem
    case 18:  // hstemhm
    case 23:  // vstemhm
      WidthRule(Count() % 2 == 1);
      Stems();
      Clear();
      return;
    case 19:  // hintmask
    case 20: {  // cntrmask
      // Stems ahead of the mask are an implied vstem.
      WidthRule(Count() % 2 == 1);
      Stems();
      Clear();
      // One bit per stem: without stems the mask has no byte (FiraMath's
      // cntrmask before any stem).
      const size_t bytes = (size_t(FHintCount) + 7) / 8;
      Cursor = std::min(Code.size(), Cursor + bytes);
      return;
    }
    case 4:  // vmoveto
      WidthRule(Count() > 1);
      MoveBy(0, TakeBottom());
      Clear();
      return;
    case 22:  // hmoveto
      WidthRule(Count() > 1);
      MoveBy(TakeBottom(), 0);
      Clear();
      return;
    case 21: {  // rmoveto
      WidthRule(Count() % 2 == 1);
      const double dx = TakeBottom();
      MoveBy(dx, TakeBottom());
      Clear();
      return;
    }
    case 14:  // endchar
      if (FIsType2) {
        WidthRule(Count() % 2 == 1);
        if (Count() >= 4) {
          const double dx = TakeBottom(), dy = TakeBottom(), base = TakeBottom();
          Compose(dx, dy, base, TakeBottom());
        }
      }
      CloseOpenFigure();
      FEnded = true;
      Clear();
      return;
    case 10:  // callsubr
      CallSubroutine(FLocal, Depth);
      return;
    case 29:  // callgsubr
      CallSubroutine(FGlobal, Depth);
      return;
    default:
      break;
  }
  FWidthPending = false;
  switch (Op) {
    case 0:
    case 16:
    case 17:
      Clear();
      break;
    case 5:  // rlineto
      while (Count() >= 2) {
        const double dx = TakeBottom();
        LineBy(dx, TakeBottom());
      }
      Clear();
      break;
    case 6:  // hlineto
    case 7: {  // vlineto
      bool horizontal = Op == 6;
      while (Count() > 0) {
        const double d = TakeBottom();
        horizontal ? LineBy(d, 0) : LineBy(0, d);
        horizontal = !horizontal;
      }
      break;
    }
    case 8:  // rrcurveto
      while (Count() > 5) {
        double d[6];
        for (double& v : d) v = TakeBottom();
        CurveBy(d[0], d[1], d[2], d[3], d[4], d[5]);
      }
      Clear();
      break;
    case 9:  // closepath
      CloseOpenFigure();
      Clear();
      break;
    case 13: {  // hsbw
      const double sbx = TakeBottom(), w = TakeBottom();
      if (!FComponent) {
        FGlyph.LeftSideBearing = Round(sbx);
        FGlyph.Advance = Round(w);
      }
      // Type 1 outlines start at the side bearing point.
      if (!FIsType2) FX = sbx, FY = 0;
      Clear();
      break;
    }
    case 24:  // rcurveline
      while (Count() > 5) {
        double d[6];
        for (double& v : d) v = TakeBottom();
        CurveBy(d[0], d[1], d[2], d[3], d[4], d[5]);
      }
      while (Count() >= 2) {
        const double dx = TakeBottom();
        LineBy(dx, TakeBottom());
      }
      Clear();
      break;
    case 25:  // rlinecurve
      while (Count() > 6) {
        const double dx = TakeBottom();
        LineBy(dx, TakeBottom());
      }
      while (Count() > 5) {
        double d[6];
        for (double& v : d) v = TakeBottom();
        CurveBy(d[0], d[1], d[2], d[3], d[4], d[5]);
      }
      Clear();
      break;
    case 26: {  // vvcurveto
      double dx1 = Count() % 2 == 1 ? TakeBottom() : 0;
      while (Count() >= 4) {
        const double dya = TakeBottom(), dxb = TakeBottom(), dyb = TakeBottom(), dyc = TakeBottom();
        CurveBy(dx1, dya, dxb, dyb, 0, dyc);
        dx1 = 0;
      }
      Clear();
      break;
    }
    case 27: {  // hhcurveto
      double dy1 = Count() % 2 == 1 ? TakeBottom() : 0;
      while (Count() >= 4) {
        const double dxa = TakeBottom(), dxb = TakeBottom(), dyb = TakeBottom(), dxc = TakeBottom();
        CurveBy(dxa, dy1, dxb, dyb, dxc, 0);
        dy1 = 0;
      }
      Clear();
      break;
    }
    case 30:  // vhcurveto
    case 31: {  // hvcurveto
      bool vertical = Op == 30;
      while (Count() >= 4) {
        const double a = TakeBottom(), b = TakeBottom(), c = TakeBottom(), d = TakeBottom();
        const double last = Count() == 1 ? TakeBottom() : 0;
        if (vertical)
          CurveBy(0, a, b, c, d, last);
        else
          CurveBy(a, 0, b, c, last, d);
        vertical = !vertical;
      }
      Clear();
      break;
    }
    default:
      if (Op >= 12 * 256) {
        Escape(Op - 12 * 256);
        break;
      }
      Unknown();
  }
}

void TCharstringRun::Escape(Integer X) {
  switch (X) {
    case 0:  // dotsection
    case 1:  // vstem3
    case 2:  // hstem3
    case 38:
      Clear();
      break;
    case 3: {  // and
      const double b = Pop(), a = Pop();
      Push(a != 0 && b != 0 ? 1 : 0);
      break;
    }
    case 4: {  // or
      const double b = Pop(), a = Pop();
      Push(a != 0 || b != 0 ? 1 : 0);
      break;
    }
    case 5:  // not
      Push(Pop() == 0 ? 1 : 0);
      break;
    case 6: {  // seac (Type 1)
      if (FIsType2) Unknown();
      const double asb = TakeBottom(), adx = TakeBottom(), ady = TakeBottom(), base = TakeBottom();
      const double accent = TakeBottom();
      // The accent's origin follows the composite's side bearing.
      Compose(adx + FGlyph.LeftSideBearing - asb, ady, base, accent);
      Clear();
      break;
    }
    case 9:  // abs
      Push(std::fabs(Pop()));
      break;
    case 10: {  // add
      const double b = Pop(), a = Pop();
      Push(a + b);
      break;
    }
    case 11: {  // sub
      const double b = Pop(), a = Pop();
      Push(a - b);
      break;
    }
    case 12: {  // div
      const double b = Pop(), a = Pop();
      Push(b == 0 ? 0 : a / b);
      break;
    }
    case 14:  // neg
      Push(-Pop());
      break;
    case 15: {  // eq
      const double b = Pop(), a = Pop();
      Push(a == b ? 1 : 0);
      break;
    }
    case 16:  // callothersubr: a Type 1 program has no global subroutines to call
      Clear();
      break;
    case 17:  // pop
      break;
    case 18:  // drop
      Pop();
      break;
    case 22: {  // ifelse
      const double d = Pop(), c = Pop(), b = Pop(), a = Pop();
      Push(c <= d ? a : b);
      break;
    }
    case 24: {  // mul
      const double b = Pop(), a = Pop();
      Push(a * b);
      break;
    }
    case 26:  // sqrt
      Push(std::sqrt(std::max(0.0, Pop())));
      break;
    case 27:  // dup
      if (Count() > 0) Push(FStack[FTop]);
      break;
    case 28:  // exch
      if (Count() >= 2) std::swap(FStack[FTop], FStack[FTop - 1]);
      break;
    case 29: {  // index
      const double i = Pop();
      const Integer k = i < 0 ? 0 : (i >= Count() ? -1 : Integer(i));
      if (k >= 0 && Count() > 0) Push(FStack[FTop - k]);
      break;
    }
    case 33:  // setcurrentpoint: the current point stays
      TakeBottom();
      TakeBottom();
      break;
    case 34: {  // hflex
      double d[7];
      for (double& v : d) v = TakeBottom();
      CurveBy(d[0], 0, d[1], d[2], d[3], 0);
      CurveBy(d[4], 0, d[5], -d[2], d[6], 0);
      Clear();
      break;
    }
    case 35: {  // flex
      double d[13];
      for (double& v : d) v = TakeBottom();
      CurveBy(d[0], d[1], d[2], d[3], d[4], d[5]);
      CurveBy(d[6], d[7], d[8], d[9], d[10], d[11]);
      Clear();
      break;
    }
    case 36: {  // hflex1
      double d[9];
      for (double& v : d) v = TakeBottom();
      const double y0 = FY;
      CurveBy(d[0], d[1], d[2], d[3], d[4], 0);
      const double c4y = FY + d[7];
      CurveBy(d[5], 0, d[6], d[7], d[8], y0 - c4y);
      Clear();
      break;
    }
    case 37: {  // flex1
      double d[11];
      for (double& v : d) v = TakeBottom();
      const double x0 = FX, y0 = FY;
      const double dx = d[0] + d[2] + d[4] + d[6] + d[8], dy = d[1] + d[3] + d[5] + d[7] + d[9];
      CurveBy(d[0], d[1], d[2], d[3], d[4], d[5]);
      const double x4 = FX + d[6], y4 = FY + d[7], x5 = x4 + d[8], y5 = y4 + d[9];
      const double ex = std::fabs(dx) > std::fabs(dy) ? x5 + d[10] : x0;
      const double ey = std::fabs(dx) > std::fabs(dy) ? y0 : y5 + d[10];
      CurveBy(d[6], d[7], d[8], d[9], ex - x5, ey - y5);
      Clear();
      break;
    }
    default:
      Unknown();
  }
}

}  // namespace

Integer SubroutineBias(size_t Count) {
  if (Count < 1240) return 107;
  if (Count > 33899) return 32768;
  return 1131;
}

void CharstringToGlyph(TOTFGlyph& Glyph, const TBytes& Charstring, const TPSSubroutines& GlobalSubrs,
                       const TPSSubroutines* LocalSubrs, bool IsType2, const TCFFFont* Program) {
  Glyph.Advance = kNoWidth;
  THtCustomPath path;
  TCharstringRun run(path, Glyph, GlobalSubrs, LocalSubrs, IsType2, Program, 0, 0, false);
  // A program that runs away draws nothing.
  if (!run.Run(Charstring)) path.Clear();
  Glyph.Points.clear();
  Glyph.EndPoints.clear();
  if (path.Recs.empty()) {
    Glyph.Empty = true;
    Glyph.NumberOfContours = 0;
    Glyph.XMin = Glyph.YMin = Glyph.XMax = Glyph.YMax = 0;
    Glyph.Data.clear();
    if (IsType2) Glyph.LeftSideBearing = 0;
    return;
  }
  Glyph.LoadFromPath(path);
  if (IsType2) Glyph.LeftSideBearing = Glyph.XMin;
  Glyph.MarkContourEnds();
}
