// Property lists (grpprls) and the CSS made of them.
#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "core/numutils.h"
#include "word/binary/worddoc.h"

namespace {

inline Word WpWord(const uint8_t* Data, size_t Size, size_t Pos) {
  return Word((Pos < Size ? Data[Pos] : 0) | (Pos + 1 < Size ? Data[Pos + 1] << 8 : 0));
}
inline Byte WpByte(const uint8_t* Data, size_t Size, size_t Pos) { return Pos < Size ? Data[Pos] : 0; }

// Toggle operands: 1 and 0x81 are on.
inline bool WpOn(const TWordProperty& P) { return P.OpByte(0) == 1 || P.OpByte(0) == 0x81; }
inline Integer WpSigned(const TWordProperty& P) { return int16_t(P.OpWord(0)); }
inline Integer WpGroup(Word Sprm) { return (Sprm >> 10) & 7; }

// v / 15 rounded, halves to even.
String WpRoundPx(Integer V) { return IntToStr(Int64(std::nearbyint(V / 15.0))) + u"px"; }

String WpHex2(Integer V) {
  static const char16_t* digits = u"0123456789abcdef";
  String s;
  s += digits[(V >> 4) & 15];
  s += digits[V & 15];
  return s;
}

String WpRGB(Integer R, Integer G, Integer B) { return u"#" + WpHex2(R) + WpHex2(G) + WpHex2(B); }

String WpBorderStyle(Integer BrcType) {
  if (BrcType == 3) return u"double";
  if (BrcType == 6) return u"dotted";
  if (BrcType >= 7 && BrcType <= 9) return u"dashed";
  return u"solid";
}

}  // namespace

// ---- Property lists ----------------------------------------------------------------

Integer TWordPropertyList::SprmOperandSize(Word Sprm) {
  switch (Sprm >> 13) {
    case 0:
    case 1:
      return 1;
    case 2:
    case 4:
    case 5:
      return 2;
    case 3:
      return 4;
    case 7:
      return 3;
    default:
      return -1;
  }
}

void TWordPropertyList::Parse(const uint8_t* Data, size_t Size, size_t Pos, Integer Length, bool WithIstd) {
  if (WithIstd) {
    StyleIndex = WpWord(Data, Size, Pos);
    Pos += 2;
    Length -= 2;
  }
  Int64 left = Length;
  while (left > 0 && Pos + 2 < Size) {
    TWordProperty prop;
    prop.Sprm = WpWord(Data, Size, Pos);
    Int64 size = SprmOperandSize(prop.Sprm);
    size_t op = Pos + 2;
    if (size >= 0) {
      left -= 2;
    } else if (prop.Sprm == 0xD608) {
      size = Int64(WpWord(Data, Size, Pos + 2)) - 1;
      op = Pos + 4;
      left -= 4;
    } else {
      size = WpByte(Data, Size, Pos + 2);
      op = Pos + 3;
      left -= 3;
      if (prop.Sprm == 0xC615 && size == 255) {
        // Deleted stops (with their close ranges), then added stops (with their
        // descriptors), each list after its count byte.
        const Integer del = WpByte(Data, Size, op);
        const Integer add = WpByte(Data, Size, op + 1 + 4 * size_t(del));
        size = 2 + 4 * Int64(del) + 3 * Int64(add);
      }
    }
    size = std::max<Int64>(size, 0);
    if (op + size_t(size) <= Size)
      prop.Operand.assign(Data + op, Data + op + size);
    else
      prop.Operand.assign(size_t(std::min<Int64>(size, Int64(Size))), 0);
    Items.push_back(std::move(prop));
    Pos = op + size_t(size);
    left -= size;
  }
}

const TWordProperty* TWordPropertyList::Find(Word Sprm) const {
  for (auto it = Items.rbegin(); it != Items.rend(); ++it)
    if (it->Sprm == Sprm) return &*it;
  return nullptr;
}

bool TWordPropertyList::IsOn(Word Sprm) const {
  const TWordProperty* p = Find(Sprm);
  return p && p->OpByte(0) == 1;
}

Integer TWordPropertyList::ValueOr(Word Sprm, Integer Default) const {
  const TWordProperty* p = Find(Sprm);
  return p ? p->OpWord(0) : Default;
}

void TWordPropertyList::Prepend(const TWordPropertyList& Other) { Items.insert(Items.begin(), Other.Items.begin(), Other.Items.end()); }

Integer TWordPropertyList::TableDepth() const {
  // Real tables nest a few levels; a hostile depth would open thousands.
  constexpr Integer kMaxDepth = 16;
  Integer d = IsOn(0x2416) ? 1 : 0;
  for (const TWordProperty& p : Items)
    if (p.Sprm == 0x6649)
      d = p.OpWord(0);
    else if (p.Sprm == 0x664A)
      d += int16_t(p.OpWord(0));
  return std::clamp(d, 0, kMaxDepth);
}

String TWordPropertyList::RowCSS() const {
  std::vector<std::pair<String, String>> decls;
  auto set = [&](const String& Name, const String& Value) {
    for (auto& d : decls)
      if (d.first == Name) {
        d.second = Value;
        return;
      }
    decls.emplace_back(Name, Value);
  };
  for (const TWordProperty& p : Items) {
    if (WpGroup(p.Sprm) != 5) continue;
    switch (p.Sprm) {
      case 0x3403:
      case 0x3619:
        if (p.OpByte(0) == 1) set(u"page-break-inside", u"avoid");
        break;
      case 0x560B:
        if (p.OpByte(0) == 1) set(u"direction", u"rtl");
        break;
      case 0x9407:
        if (p.OpWord(0)) set(u"height", IntToStr(std::abs(TwipsToPixels(WpSigned(p)))) + u"px");
        break;
      case 0xD605: {
        const String h = CellBrc80ToCSS(p, 16), v = CellBrc80ToCSS(p, 20);
        if (!h.empty()) set(u"border-top", h), set(u"border-bottom", h);
        if (!v.empty()) set(u"border-left", v), set(u"border-right", v);
        break;
      }
    }
  }
  String r;
  for (const auto& d : decls)
    if (!d.second.empty()) r += d.first + u":" + d.second + u";";
  return r;
}

// ---- Colours and borders -----------------------------------------------------------

String IcoToColor(Integer Ico) {
  static const Byte kIco[16][3] = {{0, 0, 0},     {0, 0, 255},   {0, 255, 255}, {0, 255, 0},   {255, 0, 255}, {255, 0, 0},
                                   {255, 255, 0}, {255, 255, 255}, {0, 0, 128}, {0, 128, 128}, {0, 128, 0},   {128, 0, 128},
                                   {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192}};
  if (Ico < 1 || Ico > 16) return String();
  const Byte* c = kIco[Ico - 1];
  return WpRGB(c[0], c[1], c[2]);
}

String ColorRefToColor(Cardinal Value) {
  const Integer r = Value & 0xFF, g = (Value >> 8) & 0xFF, b = (Value >> 16) & 0xFF;
  if ((Value >> 24) == 255 || (r == 0 && g == 0 && b == 0)) return String();
  return WpRGB(r, g, b);
}

String ShdToColor(const TWordProperty& Prop, size_t Offset) {
  const Cardinal fore = Prop.OpLong(Offset), back = Prop.OpLong(Offset + 4);
  const Integer ipat = Prop.OpWord(Offset + 8);
  auto automatic = [](Cardinal C) { return C == 0xFFFFFFFF || C == 0xFF000000; };
  Cardinal c = fore;
  if (automatic(fore) || ipat == 0) {
    if (automatic(back)) return String();
    c = back;
  }
  return WpRGB(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

String Brc80ToCSS(const TWordProperty& Prop, size_t Offset) {
  const Integer type = Prop.OpByte(Offset + 1);
  if (type == 0) return String();
  return WpBorderStyle(type) + u" " + IcoToColor(Prop.OpByte(Offset + 2)) + u" " +
         FloatToStrDot(std::max<Integer>(Prop.OpByte(Offset), 2) / 8.0, 2) + u"pt";
}

String CellBrc80ToCSS(const TWordProperty& Prop, size_t Offset) {
  const Integer type = Prop.OpByte(Offset + 1);
  if ((Prop.OpByte(Offset) == 255 && type == 255) || type == 0) return String();
  return WpBorderStyle(type) + u" " + IcoToColor(Prop.OpByte(Offset + 2)) + u" " +
         FloatToStrDot(std::max<Integer>(Prop.OpByte(Offset), 2) / 8.0, 1) + u"pt";
}

String BrcToCSS(const TWordProperty& Prop, size_t Offset) {
  const Integer type = Prop.OpByte(Offset + 5), width = Prop.OpByte(Offset + 4);
  if (type == 0 || type == 255) return String();
  String s = WpBorderStyle(type);
  if (Prop.OpByte(Offset + 3))
    s += u" black";
  else
    s += u" " + WpRGB(Prop.OpByte(Offset), Prop.OpByte(Offset + 1), Prop.OpByte(Offset + 2));
  if (type < 64)
    s += u" " + FloatToStrDot(width / 8.0, 2) + u"pt";
  else
    s += u" " + FloatToStrDot(width, 1) + u"pt";
  return s;
}

void TabStopsToCSS(const TWordProperty& Prop, TCSSStyleSet& Set) {
  const size_t del = Prop.OpByte(0);
  const size_t first = 2 * del + 2, count = Prop.OpByte(2 * del + 1);
  String list;
  for (size_t i = 0; i < count; ++i) {
    const Integer kind = Prop.OpByte(first + 2 * count + i) & 7;
    if (kind == 2)
      list += u"right ";
    else if (kind == 1)
      list += u"center ";
    list += IntToStr(TwipsToPixels(Prop.OpWord(first + 2 * i))) + u"px ";
  }
  Set.SetValue(u"tab-stops", Trim(Set.GetValue(u"tab-stops") + u" " + Trim(list)));
}

// ---- Character, paragraph and frame CSS --------------------------------------------

void TWordDocument::CharacterPropsToCSS(const TWordPropertyList& Props, TCSSStyleSet& Set) {
  std::vector<const TWordPropertyList*> applied{&Props};
  ApplyCharacterStyle(Props, Set, applied);
}

void TWordDocument::ApplyCharacterStyle(const TWordPropertyList& Props, TCSSStyleSet& Set,
                                        std::vector<const TWordPropertyList*>& Applied) {
  const bool hasSymbol = Props.Find(0x6A09) != nullptr;
  auto addDecoration = [&](const char16_t* Value, bool Trimmed) {
    const String v = Set.GetValue(u"text-decoration") + Value;
    Set.SetValue(u"text-decoration", Trimmed ? Trim(v) : v);
  };
  for (const TWordProperty& p : Props.Items) {
    if (WpGroup(p.Sprm) != 2) continue;
    switch (p.Sprm) {
      case 0x0800:
        if (WpOn(p)) {
          const String c = Set.GetValue(u"class");
          if (c.find(u"_deleted") == String::npos) Set.SetValue(u"class", c + u" _deleted");
        }
        break;
      case 0x0802:
      case 0x083C:
        if (WpOn(p)) Set.SetValue(u"visibility", u"hidden");
        break;
      case 0x0835:
        if (WpOn(p)) Set.SetValue(u"font-weight", u"bold");
        break;
      case 0x0836:
        if (WpOn(p)) Set.SetValue(u"font-style", u"italic");
        break;
      case 0x0837:
        if (WpOn(p))
          addDecoration(u" line-through", true);
        else if (p.OpByte(0) == 0)
          Set.SetValue(u"text-decoration", String());
        break;
      case 0x0839:
        if (WpOn(p)) Set.SetValue(u"text-shadow", u"2px 2px");
        break;
      case 0x083A:
        if (WpOn(p)) Set.SetValue(u"text-transform", u"uppercase"), Set.SetValue(u"font-size", u"smaller");
        break;
      case 0x083B:
        if (WpOn(p)) Set.SetValue(u"text-transform", u"uppercase");
        break;
      case 0x0854:
        if (WpOn(p)) Set.SetValue(u"text-shadow", u"-1px -1px");
        break;
      case 0x0858:
        if (WpOn(p)) Set.SetValue(u"text-shadow", u"1px 1px");
        break;
      case 0x085A:
        if (WpOn(p)) Set.SetValue(u"direction", u"rtl");
        break;
      case 0x2A0C: {
        const String c = IcoToColor(p.OpByte(0));
        if (!c.empty()) Set.SetValue(u"background-color", c);
        break;
      }
      case 0x2A3E:
        if (p.OpByte(0))
          addDecoration(u" underline", false);
        else
          Set.SetValue(u"text-decoration", String());
        break;
      case 0x2A42:
        Set.SetValue(u"color", IcoToColor(p.OpByte(0)));
        break;
      case 0x2A48:
        if (p.OpByte(0) == 1)
          Set.SetValue(u"vertical-align", u"super");
        else if (p.OpByte(0) == 2)
          Set.SetValue(u"vertical-align", u"sub");
        break;
      case 0x2A53:
        if (WpOn(p)) addDecoration(u" line-through", false);
        break;
      case 0x4A30: {
        // A style applies once per conversion: styles that name each other end.
        const size_t istd = p.OpWord(0);
        if (istd < StyleSheet.Styles.size()) {
          const TWordPropertyList* s = &StyleSheet.Styles[istd].Props;
          if (std::find(Applied.begin(), Applied.end(), s) == Applied.end()) {
            Applied.push_back(s);
            ApplyCharacterStyle(*s, Set, Applied);
          }
        }
        break;
      }
      case 0x4A43:
        Set.SetValue(u"font-size", IntToStr(p.OpWord(0) >> 1) + u"pt");
        break;
      case 0x4A4F:
        if (p.OpWord(0) < Fonts.size() && !hasSymbol)
          Set.SetValue(u"font-family", u"'" + CSSStringText(Fonts[p.OpWord(0)].Name) + u"'");
        break;
      case 0x6865: {
        const String c = IcoToColor(p.OpByte(2));
        Set.SetValue(u"border", u"solid " + c + u" " + FloatToStrDot(std::max<Integer>(p.OpByte(0), 2) / 8.0, 1) + u"pt");
        if (p.OpByte(3) & 4) Set.SetValue(u"box-shadow", u"2px 2px 2px " + c);
        if (p.OpByte(3) >= 8) Set.SetValue(u"padding", IntToStr(p.OpByte(3) * 8) + u"px");
        break;
      }
      case 0x6870:
        Set.SetValue(u"color", ColorRefToColor(p.OpLong(0)));
        break;
      case 0x6877: {
        const String c = ColorRefToColor(p.OpLong(0));
        if (!c.empty()) Set.SetValue(u"text-decoration-color", c);
        break;
      }
      case 0x6A09:
        if (p.OpByte(0) < Fonts.size()) Set.SetValue(u"font-family", u"'" + CSSStringText(Fonts[p.OpByte(0)].Name) + u"'");
        break;
      case 0xCA71: {
        const String c = ShdToColor(p);
        if (!c.empty()) Set.SetValue(u"background-color", c);
        break;
      }
      case 0xCA72:
        Set.SetValue(u"border", u"solid " + WpRGB(p.OpByte(0), p.OpByte(1), p.OpByte(2)) + u" " +
                                    FloatToStrDot(std::max<Integer>(p.OpByte(4), 2) / 8.0, 1) + u"pt");
        break;
    }
  }
}

String TWordDocument::ParagraphPropsToCSS(const TWordPropertyList& Props, bool InCell) {
  TCSSStyleSet set;
  auto px = [&](const TWordProperty& p, const char16_t* CellName, const char16_t* Name) {
    const Integer v = WpSigned(p);
    if (InCell)
      set.SetValue(CellName, WpRoundPx(std::max(v, 0)));
    else
      set.SetValue(Name, WpRoundPx(v));
  };
  for (const TWordProperty& p : Props.Items) {
    if (WpGroup(p.Sprm) != 1) continue;
    switch (p.Sprm) {
      case 0x2403:
      case 0x2461: {
        static const char16_t* kAlign[6] = {u"left", u"center", u"right", u"justify", u"justify", u"justify"};
        if (p.OpByte(0) < 6) set.SetValue(u"text-align", kAlign[p.OpByte(0)]);
        break;
      }
      case 0x2405:
        if (WpOn(p)) set.SetValue(u"page-break-inside", u"avoid");
        break;
      case 0x2407:
        if (WpOn(p)) set.SetValue(u"page-break-before", u"always");
        break;
      case 0x2431:
        if (p.OpByte(0) == 1) set.SetValue(u"page-break-inside", u"avoid");
        break;
      case 0x2434:
        if (p.OpByte(0) == 0) set.SetValue(u"word-break", u"break-word");
        break;
      case 0x2441:
        if (WpOn(p)) set.SetValue(u"direction", u"rtl");
        break;
      case 0x6412: {
        const Integer line = p.OpWord(0), mult = p.OpWord(2);
        if (mult == 1 && line < 31680)
          set.SetValue(u"line-height", FloatToStrDot(line / 240.0, 2));
        else if (mult == 0 && line >= 33856)
          set.SetValue(u"line-height", IntToStr(TwipsToPixels(65536 - line)) + u"px");
        break;
      }
      case 0x6424:
      case 0x6425:
      case 0x6426:
      case 0x6427: {
        static const char16_t* kSide[4] = {u"top", u"left", u"bottom", u"right"};
        const String side = kSide[p.Sprm - 0x6424];
        set.SetValue(u"border-" + side, Brc80ToCSS(p));
        if (const Integer space = p.OpByte(3) & 0x1F) set.SetValue(u"padding-" + side, IntToStr(space) + u"pt");
        break;
      }
      case 0x840E:
        px(p, u"padding-right", u"margin-right");
        break;
      case 0x840F:
        px(p, u"padding-left", u"margin-left");
        break;
      case 0x8411:
        set.SetValue(u"text-indent", WpSigned(p) <= 0 ? String() : WpRoundPx(WpSigned(p)));
        break;
      case 0x8460:
        set.SetValue(u"text-indent", WpSigned(p) ? IntToStr(TwipsToPixels(WpSigned(p))) + u"px" : String());
        break;
      case 0xA413:
        px(p, u"padding-top", u"margin-top");
        break;
      case 0xA414:
        px(p, u"padding-bottom", u"margin-bottom");
        break;
      case 0xC60D:
        TabStopsToCSS(p, set);
        break;
      case 0xC64D: {
        const String c = ShdToColor(p);
        if (!c.empty()) set.SetValue(u"background-color", c);
        break;
      }
    }
  }
  return set.AsString();
}

String TWordDocument::FramePropsToCSS(const TWordPropertyList& Props) {
  TCSSStyleSet set;
  const TWordProperty* pc = Props.Find(0x261B);
  const Integer pcVert = pc ? (pc->OpByte(0) >> 4) & 3 : 3, pcHorz = pc ? (pc->OpByte(0) >> 6) & 3 : 3;
  for (const TWordProperty& p : Props.Items) {
    set.SetValue(u"max-width", IntToStr(Int64(std::nearbyint(PageWidth)) - MarginLeft - MarginRight) + u"px");
    if (WpGroup(p.Sprm) != 1) continue;
    const Integer v = WpSigned(p);
    switch (p.Sprm) {
      case 0x8418:
        if (v == -8) {
          set.SetValue(u"float", u"right");
        } else {
          set.SetValue(u"float", String());
          if (v != -12) {
            Integer left = TwipsToPixels(v);
            if (RenderingFooter)
              left += pcHorz == 2 ? 0 : MarginLeft;
            else
              left -= pcHorz == 2 ? MarginLeft : 0;
            set.SetValue(u"left", IntToStr(left) + u"px");
          }
        }
        break;
      case 0x8419:
        if (v == 0 || v == -4 || v == -8 || v == -12 || v == -16 || v == -20) break;
        if (pcVert <= 1) {
          set.SetValue(u"position", u"absolute");
          const Integer top = RenderingFooter ? TwipsToPixels(v) + MarginBottom + FooterDistance - Integer(PageHeight)
                                              : TwipsToPixels(v) - HeaderDistance;
          set.SetValue(u"top", IntToStr(top) + u"px");
        } else {
          set.SetValue(u"position", u"relative");
          set.SetValue(u"top", IntToStr(TwipsToPixels(v)) + u"px");
        }
        break;
      case 0x841A:
        if (v) set.SetValue(u"width", WpRoundPx(v));
        break;
    }
  }
  return set.AsString();
}
