// Property lists (grpprls) and the CSS made of them.
#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "core/numutils.h"
#include "word/binary/worddoc.h"
#include "word/binary/wordsprms.h"

namespace {

// Reads two bytes, low byte first: 34 12 gives 0x1234. A byte past the end counts as zero, so a
// last lone 34 gives 0x0034 and the callers can read length fields before checking that they are
// there.
inline Word WpWord(const uint8_t* Data, size_t Size, size_t Pos) {
  return Word((Pos < Size ? Data[Pos] : 0) | (Pos + 1 < Size ? Data[Pos + 1] << 8 : 0));
}
inline Byte WpByte(const uint8_t* Data, size_t Size, size_t Pos) { return Pos < Size ? Data[Pos] : 0; }

// Toggle operands: 1 and 0x81 are on.
inline bool WpOn(const TWordProperty& P) { return P.OpByte(0) == 1 || P.OpByte(0) == 0x81; }
// Distances are stored as 16-bit words in two's complement: 0xFFF8 is -8. Without the cast a
// negative indent would come out as one of some 65,000 twips.
inline Integer WpSigned(const TWordProperty& P) { return int16_t(P.OpWord(0)); }
// Bits 10 to 12 of a sprm say what it applies to. The readers below compare them with 1
// (paragraph), 2 (character) and 5 (table) and pass over the rest; 0x0835, for one, gives 2.
inline Integer WpGroup(Word Sprm) { return (Sprm >> 10) & 7; }

}  // namespace

// ---- Property lists ----------------------------------------------------------------

Integer TWordPropertyList::SprmOperandSize(Word Sprm) {
  // The top three bits of a sprm fix its operand's size. The value left over, 6, stands for a
  // variable length, which -1 tells WpSprmAt to read from the data.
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

namespace {

// The sprm at Pos and where its operand lies: Op, Size bytes (Size may reach past the data).
inline Word WpSprmAt(const uint8_t* Data, size_t Size, size_t Pos, size_t& Op, Int64& OpSize, Int64& Header) {
  const Word sprm = WpWord(Data, Size, Pos);
  OpSize = TWordPropertyList::SprmOperandSize(sprm);
  Op = Pos + 2;
  Header = 2;
  if (OpSize >= 0) return sprm;
  if (sprm == sprmTDefTable) {
    // The table definition has a two-byte count that is one more than the bytes after it, hence
    // the -1. Its operand therefore starts four bytes after the sprm, where other variable ones
    // start after three.
    OpSize = Int64(WpWord(Data, Size, Pos + 2)) - 1;
    Op = Pos + 4;
    Header = 4;
  } else {
    OpSize = WpByte(Data, Size, Pos + 2);
    Op = Pos + 3;
    Header = 3;
    // A length byte of 255 here means that the true length did not fit, so it has to be worked out
    // from the two counts inside the operand.
    if (sprm == sprmPChgTabs && OpSize == 255) {
      // Deleted stops (with their close ranges), then added stops (with their
      // descriptors), each list after its count byte.
      const Integer del = WpByte(Data, Size, Op);
      // The second count follows the first count byte and four bytes for each deleted stop (two of
      // position, two of close range).
      const Integer add = WpByte(Data, Size, Op + 1 + 4 * size_t(del));
      // The two count bytes are part of the operand. With 2 deleted and 3 added stops this is 2 +
      // 8 + 9 = 19 bytes.
      OpSize = 2 + 4 * Int64(del) + 3 * Int64(add);
    }
  }
  // A table definition whose count is 0 would give -1. At zero the casts to size_t in the callers
  // hold, and the position still moves on by the header, so the parsing loops end.
  OpSize = std::max<Int64>(OpSize, 0);
  return sprm;
}

}  // namespace

namespace {

// What plain text extraction needs of a paragraph: whether it lies in a table and how deep, its
// outline level and its list. WpParse<true> drops the other sprms, so a property newly wanted for
// plain text has to be added here.
constexpr bool WpTextSprm(Word Sprm) {
  switch (Sprm) {
    case sprmPFInTable: case sprmPFTtp: case sprmPFInnerTtp: case sprmPItap: case sprmPDtap:
    case sprmPOutLvl: case sprmPIlfo: case sprmPIlvl: case sprmPHugePapx:
      return true;
    default:
      return false;
  }
}

// The sprms of Left bytes from Pos into Items, plain text's only when ATextOnly;
// whether an operand reached past the data.
template <bool ATextOnly>
bool WpParse(std::vector<TWordProperty>& Items, const uint8_t* Data, size_t Size, size_t& Pos, Int64 Left) {
  bool past = false;
  // Pos + 2 < Size asks for at least one byte after the sprm's two; a shorter rest is left unread
  // and is not reported as an overrun.
  while (Left > 0 && Pos + 2 < Size) {
    size_t op;
    Int64 size, header;
    const Word sprm = WpSprmAt(Data, Size, Pos, op, size, header);
    past = past || op + size_t(size) > Size;
    if (!ATextOnly || WpTextSprm(sprm)) {
      // The full parse reserves in Parse from the list's length; a text-only list keeps few items,
      // so it takes room for four when the first one turns up.
      if (ATextOnly && Items.capacity() == 0) Items.reserve(4);
      // The item is kept even if its operand runs past the data. It then gets zeros instead of a
      // partial copy, no more of them than the data has bytes, so that a false length cannot ask
      // for a huge block.
      TWordProperty& prop = Items.emplace_back();
      prop.Sprm = sprm;
      if (op + size_t(size) <= Size)
        prop.Operand.assign(Data + op, Data + op + size);
      else
        prop.Operand.assign(size_t(std::min<Int64>(size, Int64(Size))), 0);
    }
    // After an overrun Pos lies past Size, which ends the loop. The sprm that overran is thus the
    // last one stored.
    Pos = op + size_t(size);
    // Left may drop below zero when the last sprm is longer than the declared length; that sprm is
    // still taken whole.
    Left -= header + size;
  }
  return past;
}

}  // namespace

bool WordTextSprm(Word Sprm) { return WpTextSprm(Sprm); }

// Appends to Items without clearing them and returns the position after the list, or SIZE_MAX when
// an operand ran past the data; the items read by then stay in the list. Length includes the two
// bytes of the style index when WithIstd is set. A length of zero or less reads no sprms.
size_t TWordPropertyList::Parse(const uint8_t* Data, size_t Size, size_t Pos, Integer Length, bool WithIstd,
                                bool TextOnly) {
  const size_t start = Pos;
  if (WithIstd) {
    StyleIndex = WpWord(Data, Size, Pos);
    Pos += 2;
    Length -= 2;
  }
  // A sprm takes at least three bytes (a list that keeps a few grows as it needs).
  if (!TextOnly && Length > 0) Items.reserve(Items.size() + size_t(std::min<Int64>(Length, Int64(Size))) / 3 + 1);
  if (TextOnly ? WpParse<true>(Items, Data, Size, Pos, Length) : WpParse<false>(Items, Data, Size, Pos, Length))
    return SIZE_MAX;
  // Pos can lie past the end when the list starts there or the style index is cut off, so the
  // result is held to Size.
  return std::min(std::max(Pos, start + (WithIstd ? 2 : 0)), Size);
}

// The same walk as Parse without storing anything. Both have to step alike, through WpSprmAt and
// with the same loop condition, or a caller would get different ends for one list.
size_t TWordPropertyList::ParsedEnd(const uint8_t* Data, size_t Size, size_t Pos, Integer Length, bool WithIstd) {
  const size_t start = Pos;
  if (WithIstd) {
    Pos += 2;
    Length -= 2;
  }
  Int64 left = Length;
  while (left > 0 && Pos + 2 < Size) {
    size_t op;
    Int64 size, header;
    WpSprmAt(Data, Size, Pos, op, size, header);
    if (op + size_t(size) > Size) return SIZE_MAX;
    Pos = op + size_t(size);
    left -= header + size;
  }
  return std::min(std::max(Pos, start + (WithIstd ? 2 : 0)), Size);
}

const TWordProperty* TWordPropertyList::Find(Word Sprm) const {
  // From the back, since a later sprm overrides an earlier one. The pointer returned goes into
  // Items, so it holds only until the list changes.
  for (auto it = Items.rbegin(); it != Items.rend(); ++it)
    if (it->Sprm == Sprm) return &*it;
  return nullptr;
}

bool TWordPropertyList::IsOn(Word Sprm) const {
  const TWordProperty* p = Find(Sprm);
  // Stricter than WpOn: 1 alone counts as on, 0x81 does not. An absent sprm is off.
  return p && p->OpByte(0) == 1;
}

Integer TWordPropertyList::ValueOr(Word Sprm, Integer Default) const {
  const TWordProperty* p = Find(Sprm);
  // The operand is read as an unsigned word, and Default stands in only for an absent sprm, not
  // for one whose value is 0.
  return p ? p->OpWord(0) : Default;
}

// Other's items go in front, so this list's own win wherever both have a sprm: Find searches from
// the back, and the readers let later items overwrite earlier ones.
void TWordPropertyList::Prepend(const TWordPropertyList& Other) { Items.insert(Items.begin(), Other.Items.begin(), Other.Items.end()); }

Integer TWordPropertyList::TableDepth() const {
  // Real tables nest a few levels; a hostile depth would open thousands.
  constexpr Integer kMaxDepth = 16;
  // The flag gives the starting depth; then, in list order, sprmPItap replaces it and sprmPDtap
  // adds a signed step. In a table with a step of 1 the depth is 2; a depth of 3 followed by a
  // step of -1 is 2 as well.
  Integer d = IsOn(sprmPFInTable) ? 1 : 0;
  for (const TWordProperty& p : Items)
    if (p.Sprm == sprmPItap)
      d = p.OpWord(0);
    else if (p.Sprm == sprmPDtap)
      d += int16_t(p.OpWord(0));
  return std::clamp(d, 0, kMaxDepth);
}

String TWordPropertyList::RowCSS() const {
  std::vector<std::pair<String, String>> decls;
  auto set = [&](const String& Name, const String& Value) {
    // A repeated declaration takes the new value but keeps its first place, so the output order
    // follows the first mention of each name.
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
      case sprmTFCantSplit:
      case sprmTFCantSplit90:
        if (p.OpByte(0) == 1) set(u"page-break-inside", u"avoid");
        break;
      case sprmTFBiDi:
        if (p.OpByte(0) == 1) set(u"direction", u"rtl");
        break;
      case sprmTDyaRowHeight:
        // A negative row height is Word's way to say exact, a positive one at least. The CSS
        // height makes no such difference, so the sign is dropped; 0 means automatic and writes
        // nothing.
        if (p.OpWord(0)) set(u"height", IntToStr(std::abs(TwipsToPixels(WpSigned(p)))) + u"px");
        break;
      case sprmTTableBorders80: {
        // The operand is six borders of four bytes: top, left, bottom, right, then the inside
        // horizontal at 16 and the inside vertical at 20. The row's CSS comes from the two inside
        // ones.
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

namespace {

// A COLORREF (red, green, blue, flag bytes); pure black and the automatic flag are
// the automatic colour.
Cardinal WpColorRef(Cardinal Value) {
  const Cardinal r = Value & 0xFF, g = (Value >> 8) & 0xFF, b = (Value >> 16) & 0xFF;
  if ((Value >> 24) == 255 || (r == 0 && g == 0 && b == 0)) return kWordAutoColor;
  // Red is the low byte of a COLORREF but the high one of the result, under an opaque alpha:
  // 0x00336699 becomes 0xFF996633.
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Shading is a foreground, a background and a pattern number. Pattern 0 shows the background, any
// other the foreground as a solid colour without mixing; an automatic foreground falls back to the
// background, and if that is automatic too there is no colour. With pattern 0 and a background of
// 0x0000FFFF the result is 0xFFFFFF00, yellow.
Cardinal WpShd(const TWordProperty& Prop, size_t Offset) {
  const Cardinal fore = Prop.OpLong(Offset), back = Prop.OpLong(Offset + 4);
  const Integer ipat = Prop.OpWord(Offset + 8);
  // Unlike in WpColorRef, a plain 0 is a real black here; only these two values are automatic.
  auto automatic = [](Cardinal C) { return C == 0xFFFFFFFF || C == 0xFF000000; };
  Cardinal c = fore;
  if (automatic(fore) || ipat == 0) {
    if (automatic(back)) return kWordAutoColor;
    c = back;
  }
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Types without a counterpart here become solid. The callers sort out 0 and 255 (no border) first,
// as these would come out solid too.
TWordBorderStyle WpBorderStyle(Integer BrcType) {
  if (BrcType == 3) return wbsDouble;
  if (BrcType == 6) return wbsDotted;
  if (BrcType >= 7 && BrcType <= 9) return wbsDashed;
  return wbsSolid;
}

// A BRC80: width, type, ico, space and flags.
TWordBorder WpBrc80(const TWordProperty& Prop, size_t Offset) {
  TWordBorder b;
  // Set even when the type then says no border: an explicit "none" differs from a border that was
  // not mentioned.
  b.Set = true;
  const Integer type = Prop.OpByte(Offset + 1);
  if (type == 0 || type == 255) return b;
  b.Style = WpBorderStyle(type);
  b.Width = Prop.OpByte(Offset);
  b.Color = WordIcoColor(Prop.OpByte(Offset + 2));
  // The low five bits are the space to the text; the upper three are flags and are masked off.
  b.Space = Prop.OpByte(Offset + 3) & 0x1F;
  return b;
}

// A BRC: COLORREF, width, type, space and flags; art borders (type 64 on) give
// their width in points.
TWordBorder WpBrc(const TWordProperty& Prop, size_t Offset) {
  TWordBorder b;
  b.Set = true;
  const Integer type = Prop.OpByte(Offset + 5), width = Prop.OpByte(Offset + 4);
  if (type == 0 || type == 255) return b;
  b.Style = WpBorderStyle(type);
  // Ordinary widths are in eighths of a point, so an art border's points are brought to the same
  // unit: 3 points become 24.
  b.Width = type < 64 ? width : width * 8;
  // Any nonzero flag byte makes the colour automatic, while black without the flag stays black,
  // which WpColorRef would turn into automatic.
  b.Color = Prop.OpByte(Offset + 3) ? kWordAutoColor
                                    : 0xFF000000u | (Prop.OpByte(Offset) << 16) | (Prop.OpByte(Offset + 1) << 8) |
                                          Prop.OpByte(Offset + 2);
  b.Space = Prop.OpByte(Offset + 6) & 0x1F;
  return b;
}

// The automatic colour becomes an empty string, which callers can take as no declaration.
String WpColorText(Cardinal C) { return C == kWordAutoColor ? String() : WordColorToCSS(C); }

}  // namespace

String IcoToColor(Integer Ico) { return WpColorText(WordIcoColor(Ico)); }

String ColorRefToColor(Cardinal Value) { return WpColorText(WpColorRef(Value)); }

String ShdToColor(const TWordProperty& Prop, size_t Offset) { return WpColorText(WpShd(Prop, Offset)); }

String Brc80ToCSS(const TWordProperty& Prop, size_t Offset) {
  const TWordBorder b = WpBrc80(Prop, Offset);
  return b.Style == wbsNone ? String() : WordBorderToCSS(b);
}

String CellBrc80ToCSS(const TWordProperty& Prop, size_t Offset) { return Brc80ToCSS(Prop, Offset); }

TWordBorder CellBrc80(const TWordProperty& Prop, size_t Offset) { return WpBrc80(Prop, Offset); }

TWordBorder CellBrc(const TWordProperty& Prop, size_t Offset) { return WpBrc(Prop, Offset); }

Cardinal CellShd(const TWordProperty& Prop, size_t Offset) { return WpShd(Prop, Offset); }

String BrcToCSS(const TWordProperty& Prop, size_t Offset) {
  const TWordBorder b = WpBrc(Prop, Offset);
  return b.Style == wbsNone ? String() : WordBorderToCSS(b);
}

void TabStopsToCSS(const TWordProperty& Prop, TCSSStyleSet& Set) {
  TWordParaProps p;
  ReadWordTabStops(Prop, p);
  // The stops are converted in a set of their own, so that only their value is taken over and
  // added after the stops Set already has. Trim removes the space left when either side is empty.
  TCSSStyleSet own;
  WordParaPropsToCSS(p, own);
  Set.SetValue(u"tab-stops", Trim(Set.GetValue(u"tab-stops") + u" " + own.GetValue(u"tab-stops")));
}

void ReadWordTabStops(const TWordProperty& Prop, TWordParaProps& Para) {
  // Deleted positions first, then the added ones with their descriptors.
  const size_t del = Prop.OpByte(0);
  // Deleted stops are recorded as clear entries rather than dropped, since they cancel stops that
  // come from elsewhere, such as a style.
  for (size_t i = 0; i < del; ++i) Para.AddTab({int16_t(Prop.OpWord(1 + 2 * i)), wtkClear});
  // Deleted stops take two bytes each here, without close ranges. With 1 deleted and 2 added, the
  // second count is at byte 3, the added positions at 4 and 6 and their descriptors at 8 and 9.
  const size_t first = 2 * del + 2, count = Prop.OpByte(2 * del + 1);
  static const TWordTabKind kinds[8] = {wtkLeft, wtkCenter, wtkRight, wtkDecimal, wtkBar, wtkLeft, wtkLeft, wtkLeft};
  for (size_t i = 0; i < count; ++i)
    Para.AddTab({int16_t(Prop.OpWord(first + 2 * i)), kinds[Prop.OpByte(first + 2 * count + i) & 7]});
}

// ---- Character, paragraph and frame CSS --------------------------------------------

void TWordDocument::CharacterPropsToCSS(const TWordPropertyList& Props, TCSSStyleSet& Set) {
  TWordRunProps run;
  // Props counts as applied from the start, so a style that leads back to its own list is not read
  // a second time.
  std::vector<const TWordPropertyList*> applied{&Props};
  ReadRunProps(Props, run, Set, applied);
  WordRunPropsToCSS(run, Set);
}

// Applies the character sprms to Run in list order, so later ones win; Run is not reset first. A
// character style is read by recursion at the place where it is named, so the sprms after it
// override it. Applied is shared by the whole recursion and keeps its entries.
void TWordDocument::ReadRunProps(const TWordPropertyList& Props, TWordRunProps& Run, TCSSStyleSet& Set,
                                 std::vector<const TWordPropertyList*>& Applied) {
  // The symbol's font has to win wherever it stands in the list, so sprmCRgFtc0 is passed over
  // when this list has a symbol.
  const bool hasSymbol = Props.Find(sprmCSymbol) != nullptr;
  for (const TWordProperty& p : Props.Items) {
    if (WpGroup(p.Sprm) != 2) continue;
    // A toggle's 0 switches off what the style or the paragraph set (a table
    // cell's plain text under a bold paragraph style); 0x80 keeps the style's value.
    const bool on = WpOn(p);
    // Three states: 1 and 0x81 give true, 0 gives false, and anything else gives no value, which
    // leaves Run as it is.
    const std::optional<bool> toggle = on ? std::optional<bool>(true) : p.OpByte(0) == 0 ? std::optional<bool>(false)
                                                                                         : std::nullopt;
    switch (p.Sprm) {
      case sprmCFRMarkDel:
        if (on) {
          Run.Deleted = true;
          const String c = Set.GetValue(u"class");
          // Styles read on the way may mark the run as deleted too; the test keeps the class from
          // being added twice.
          if (c.find(u"_deleted") == String::npos) Set.SetValue(u"class", c + u" _deleted");
        }
        break;
      case sprmCFFldVanish:
      case sprmCFVanish:
        if (on) Run.Hidden = true;
        break;
      case sprmCFBold:
        if (toggle) Run.Bold = toggle;
        break;
      case sprmCFItalic:
        if (toggle) Run.Italic = toggle;
        break;
      case sprmCFStrike:
      case sprmCFDStrike:
        if (on) {
          Run.Strike = true;
        } else if (p.OpByte(0) == 0 && p.Sprm == sprmCFStrike) {
          // Strike off also takes the underline away, and an underline of none takes the strike
          // away below. The order in the list therefore matters: an underline that follows this
          // sprm stays.
          Run.Strike = false;
          Run.Underline = wulNone;
        }
        break;
      case sprmCFShadow:
        if (on) Run.Shadow = true;
        break;
      case sprmCFSmallCaps:
        if (toggle) Run.SmallCaps = toggle;
        break;
      case sprmCFCaps:
        if (toggle) Run.Caps = toggle;
        break;
      case sprmCFImprint:
        if (on) Run.Imprint = true;
        break;
      case sprmCFEmboss:
        if (on) Run.Emboss = true;
        break;
      case sprmCFBiDi:
        if (on) Run.Rtl = true;
        break;
      case sprmCHighlight:
        if (p.OpByte(0)) Run.Highlight = WordIcoColor(p.OpByte(0));
        break;
      case sprmCKul: {
        const Integer kul = p.OpByte(0);
        // Word's thick, long and heavy variants fall together with their plain kind, and a code
        // not listed here, such as 1, gives a single line.
        Run.Underline = kul == 0                                                ? wulNone
                        : kul == 3                                              ? wulDouble
                        : kul == 4 || kul == 20                                 ? wulDotted
                        : kul == 7 || kul == 23 || kul == 39 || kul == 55      ? wulDashed
                        : kul == 11 || kul == 27 || kul == 43                   ? wulWavy
                                                                                : wulSingle;
        if (kul == 0) Run.Strike = false;
        break;
      }
      case sprmCIco:
        Run.Color = WordIcoColor(p.OpByte(0));
        break;
      case sprmCIss:
        if (p.OpByte(0) <= 2) Run.VertAlign = p.OpByte(0) == 1 ? wvaSuper : p.OpByte(0) == 2 ? wvaSub : wvaBaseline;
        break;
      case sprmCIstd: {
        // A character style with its base styles, the farthest first (a style that
        // only names its base has all its formatting there). A style applies once per
        // conversion: styles that name each other end.
        std::vector<const TWordPropertyList*> chain;
        // Goes from the named style up to its bases, ten at most. It ends at a style already
        // applied, at a base outside the style sheet or at one that is not a character style (kind
        // 2).
        for (size_t istd = p.OpWord(0); istd < StyleSheet.Styles.size() && chain.size() < 10;) {
          const TWordStyleItem& style = StyleSheet.Styles[istd];
          const TWordPropertyList* s = &style.Props;
          if (std::find(Applied.begin(), Applied.end(), s) != Applied.end()) break;
          Applied.push_back(s);
          chain.push_back(s);
          const size_t base = size_t(style.IstdBase());
          if (base >= StyleSheet.Styles.size() || StyleSheet.Styles[base].Stk() != 2) break;
          istd = base;
        }
        // Backwards, so that the base is read first and the named style overrides it.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) ReadRunProps(**it, Run, Set, Applied);
        break;
      }
      case sprmCHps:
        // Half points: 24 is a 12-point font.
        Run.FontSize = p.OpWord(0);
        break;
      case sprmCHpsPos:
        Run.Position = WpSigned(p);
        break;
      case sprmCRgFtc0:
        if (p.OpWord(0) < Fonts.size() && !hasSymbol) Run.FontName = Fonts[p.OpWord(0)].Name;
        break;
      case sprmCBrc80:
        Run.Border = WpBrc80(p, 0);
        break;
      case sprmCBrc:
        Run.Border = WpBrc(p, 0);
        break;
      case sprmCCv:
        Run.Color = WpColorRef(p.OpLong(0));
        break;
      case sprmCCvUl:
        // An automatic underline colour leaves an earlier one in place, whereas an automatic text
        // colour just above replaces it.
        if (const Cardinal c = WpColorRef(p.OpLong(0)); c != kWordAutoColor) Run.UnderlineColor = c;
        break;
      case sprmCSymbol:
        if (p.OpByte(0) < Fonts.size()) Run.FontName = Fonts[p.OpByte(0)].Name;
        break;
      case sprmCDxaSpace:
        Run.Spacing = WpSigned(p);
        break;
      case sprmCShd:
        if (const Cardinal c = WpShd(p, 0); c != kWordAutoColor) Run.Shading = c;
        break;
    }
  }
}

// Fills in only what the list states and leaves the other fields of Para alone, so several lists
// can be read into one Para, the later overriding the earlier. Flags such as keep or page break
// are switched on here but not off.
void ReadWordParaProps(const TWordPropertyList& Props, TWordParaProps& Para) {
  for (const TWordProperty& p : Props.Items) {
    if (WpGroup(p.Sprm) != 1) continue;
    switch (p.Sprm) {
      case sprmPJc80:
      case sprmPJc: {
        // The kinds 3 to 5 are all justified in HTML; a value of 6 or more leaves the alignment as
        // it was.
        static const TWordAlign kAlign[6] = {walLeft, walCenter, walRight, walJustify, walJustify, walJustify};
        if (p.OpByte(0) < 6) Para.Align = kAlign[p.OpByte(0)];
        break;
      }
      case sprmPFKeep:
        if (WpOn(p)) Para.KeepLines = true;
        break;
      case sprmPFPageBreakBefore:
        if (WpOn(p)) Para.PageBreakBefore = true;
        break;
      case sprmPFWordWrap:
        if (p.OpByte(0) == 0) Para.BreakWords = true;
        break;
      case sprmPFBiDi:
        if (WpOn(p)) Para.Rtl = true;
        break;
      case sprmPDyaLine: {
        // An LSPD: a multiple of 240ths of a line, else an exact height (negative)
        // or a least one.
        const Integer line = WpSigned(p), mult = p.OpWord(2);
        if (mult == 1 && line > 0) {
          Para.Line = line;
          Para.LineRule = wlrAuto;
        } else if (mult == 0 && line != 0) {
          Para.Line = std::abs(line);
          Para.LineRule = line < 0 ? wlrExact : wlrAtLeast;
        }
        break;
      }
      case sprmPBrcTop80:
      case sprmPBrcLeft80:
      case sprmPBrcBottom80:
      case sprmPBrcRight80:
        // The four sides' sprms are numbered in a row, so the distance from the top one is the
        // index: left gives 1. Borders has to keep the order of the sprms.
        Para.Borders[p.Sprm - sprmPBrcTop80] = WpBrc80(p, 0);
        break;
      case sprmPBrcTop:
      case sprmPBrcLeft:
      case sprmPBrcBottom:
      case sprmPBrcRight:
        Para.Borders[p.Sprm - sprmPBrcTop] = WpBrc(p, 0);
        break;
      case sprmPDxaRight80:
      case sprmPDxaRight:
        Para.IndentRight = WpSigned(p);
        break;
      case sprmPDxaLeft80:
      case sprmPDxaLeft:
        Para.IndentLeft = WpSigned(p);
        break;
      case sprmPDxaLeft180:
      case sprmPDxaLeft1:
        Para.FirstLine = WpSigned(p);
        break;
      case sprmPDyaBefore:
        Para.SpaceBefore = p.OpWord(0);
        break;
      case sprmPDyaAfter:
        Para.SpaceAfter = p.OpWord(0);
        break;
      case sprmPChgTabsPapx:
        ReadWordTabStops(p, Para);
        break;
      case sprmPShd:
        Para.Shading = WpShd(p, 0);
        break;
    }
  }
}

String TWordDocument::ParagraphPropsToCSS(const TWordPropertyList& Props, bool InCell) {
  TWordParaProps para;
  ReadWordParaProps(Props, para);
  TCSSStyleSet set;
  WordParaPropsToCSS(para, set, InCell);
  return set.AsString();
}

String TWordDocument::FramePropsToCSS(const TWordPropertyList& Props) {
  TCSSStyleSet set;
  const TWordProperty* pc = Props.Find(sprmPPc);
  // Two bits each say what the frame is placed against. 0x90, for example, gives 1 (page)
  // vertically and 2 (page) horizontally; without the sprm both are 3, which names no anchor.
  const Integer pcVert = pc ? (pc->OpByte(0) >> 4) & 3 : 3, pcHorz = pc ? (pc->OpByte(0) >> 6) & 3 : 3;
  for (const TWordProperty& p : Props.Items) {
    // Set inside the loop and before the group test, so any sprm brings the limit while an empty
    // list gives no CSS at all.
    set.SetValue(u"max-width", IntToStr(Int64(std::nearbyint(PageWidth)) - MarginLeft - MarginRight) + u"px");
    if (WpGroup(p.Sprm) != 1) continue;
    const Integer v = WpSigned(p);
    switch (p.Sprm) {
      case sprmPDxaAbs:
        // -8 and -12 are Word's codes for an alignment (right, inside), not distances, so neither
        // is turned into a left position.
        if (v == -8) {
          set.SetValue(u"float", u"right");
        } else {
          set.SetValue(u"float", String());
          if (v != -12) {
            Integer left = TwipsToPixels(v);
            // A footer's frame counts from the page's edge, a body's from the text's. With a left
            // margin of 96 px and an offset of 48, a frame placed against the page gets 48 in a
            // footer and -48 in the body; placed otherwise it gets 144 and 48.
            if (RenderingFooter)
              left += pcHorz == 2 ? 0 : MarginLeft;
            else
              left -= pcHorz == 2 ? MarginLeft : 0;
            set.SetValue(u"left", IntToStr(left) + u"px");
          }
        }
        break;
      case sprmPDyaAbs:
        // These are inline placement and the vertical alignment codes, not distances, so they set
        // no position.
        if (v == 0 || v == -4 || v == -8 || v == -12 || v == -16 || v == -20) break;
        if (pcVert <= 1) {
          set.SetValue(u"position", u"absolute");
          // In a footer the distance from the page's top is turned into one from the footer: 1000
          // px down a page of 1056, with a bottom margin of 96 and a footer distance of 48, gives
          // 88.
          const Integer top = RenderingFooter ? TwipsToPixels(v) + MarginBottom + FooterDistance - Integer(PageHeight)
                                              : TwipsToPixels(v) - HeaderDistance;
          set.SetValue(u"top", IntToStr(top) + u"px");
        } else {
          // Placed against its paragraph, the frame stays in the flow and is only shifted.
          set.SetValue(u"position", u"relative");
          set.SetValue(u"top", IntToStr(TwipsToPixels(v)) + u"px");
        }
        break;
      case sprmPDxaWidth:
        // A width of 0 is automatic and gets no declaration. Fifteen twips make a pixel: 3000
        // become 200px.
        if (v) set.SetValue(u"width", IntToStr(Int64(std::nearbyint(v / 15.0))) + u"px");
        break;
    }
  }
  return set.AsString();
}
