// TBaseElementStyle: the computed style of one styled node. It holds references
// to the winning declarations of the cascade (owned by the rules of the sheets),
// answers typed questions on demand, and keeps the values that layout reads all
// the time in fields written by per-declaration decoders.
#pragma once

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/faststringlist.h"
#include "core/fontstyles.h"
#include "css/background.h"
#include "css/cssanimation.h"
#include "css/cssrules.h"
#include "rtl/interned.h"
#include "rtl/objectpool.h"

class TStyledHTMLNode;
class TCSSWeightList;
class Variant;

// One remembered declaration: what a restyle compares against and transitions
// start from. Data holds, by the property's type, the length in pixels or the
// number (float bits), the colour, the keyword code or the token hash.
struct TCSSPropValueRec {
  PCSSValue Value = nullptr;
  Cardinal Data = 0;
  Single Raw = 0;  // a length's own number before conversion
  TCSSPropRec* PropRec = nullptr;
  Single DataAsFloat() const { return std::bit_cast<Single>(Data); }
};

// The declarations a style had when a restyle began, kept only during the
// restyle: a page holds a hundred thousand styles and few restyle at once, so
// the lists live in a table beside the styles (keyed by this object) and a
// style keeps one byte that says it has one. Clearing gives the room back.
class TLastProps {
 public:
  using TList = std::vector<TCSSPropValueRec>;
  TLastProps() = default;
  TLastProps(const TLastProps& Other) {
    if (Other.FHeld) Own() = Other.List();
  }
  TLastProps& operator=(const TLastProps& Other);
  ~TLastProps() { clear(); }
  operator const TList&() const { return FHeld ? List() : None(); }
  bool empty() const { return !FHeld; }
  size_t size() const { return FHeld ? List().size() : 0; }
  size_t capacity() const { return FHeld ? List().capacity() : 0; }
  TList::const_iterator begin() const { return static_cast<const TList&>(*this).begin(); }
  TList::const_iterator end() const { return static_cast<const TList&>(*this).end(); }
  const TCSSPropValueRec& operator[](size_t Index) const { return List()[Index]; }
  // The list to change in place (nil when none is held).
  TList* Writable() { return FHeld ? &Own() : nullptr; }
  // Count records of Value, the list answered (none: the list is given back,
  // nil answered).
  TList* assign(size_t Count, const TCSSPropValueRec& Value);
  void push_back(const TCSSPropValueRec& Value) { Own().push_back(Value); }
  void pop_back();
  void clear();

 private:
  static const TList& None() {
    static const TList none;
    return none;
  }
  // The held list (FHeld), and the list made when absent.
  const TList& List() const;
  TList& Own();
  // Never an empty list: one that would be is given back.
  bool FHeld = false;
};

// The held declarations of a style, highest precedence first, with the ids
// that count as declared. Elements that match the same rules hold equal lists
// and sets (a big page has a few thousand distinct ones among its hundreds of
// thousands of styles), so an equal pair is one block shared by the thread's
// styles; it never changes in place, a change makes or finds another.
class THeldDeclarations {
 public:
  using TList = std::vector<PCSSValue>;
  THeldDeclarations() = default;
  // Keeps the ids declared.
  THeldDeclarations& operator=(TList Value) {
    Assign(std::move(Value), Declared());
    return *this;
  }
  void Assign(TList Value, const TCSSproperties& ADeclared);
  const TList& Get() const { return FHeld ? FHeld->List : None().List; }
  operator const TList&() const { return Get(); }
  TList::const_iterator begin() const { return Get().begin(); }
  TList::const_iterator end() const { return Get().end(); }
  size_t size() const { return Get().size(); }
  bool empty() const { return Get().empty(); }
  PCSSValue operator[](size_t Index) const { return FHeld->List[Index]; }
  const TCSSproperties& Declared() const { return FHeld ? FHeld->Declared : kNoneDeclared; }
  bool Declared(TCSSProperty PropID) const { return FHeld && FHeld->Declared.Contains(PropID); }
  // No declarations, none declared.
  void clear() { FHeld.reset(); }

  // The declaration of a property that comes first in the list, nil when none.
  PCSSValue Find(TCSSProperty PropID) const { return FHeld ? FHeld->Find(PropID) : nullptr; }

  // The declaration of any of the properties that comes first in the list (a
  // shorthand or a longhand, whichever wins), nil when none.
  PCSSValue FirstOf(std::initializer_list<TCSSProperty> PropIDs) const {
    return FHeld ? FHeld->FirstOf(PropIDs) : nullptr;
  }

  // The edges of a box (margins, paddings, border widths; each top, right,
  // bottom, left) as the ...Px getters answer them where the declarations alone
  // tell (ekFixed), or else where no transition runs (and, for a border, no
  // zoom): pixels, ems or (margins and paddings) rems. Worked out with the
  // list, which never changes, so that a page's many boxes of one cascade read
  // them instead of the declarations.
  enum TEdge : uint8_t { keMargin = 0, kePadding = 4, keBorder = 8, keEdges = 12 };
  enum TEdgeKind : uint8_t { ekFixed, ekPx, ekEm, ekRem, ekOther };
  struct TEdgeRule {
    Single Px = 0;  // ekEm: the number of ems
    TEdgeKind Kind = ekFixed;
  };
  const TEdgeRule& Edge(Integer Index) const { return (FHeld ? *FHeld : None()).Edges[Index]; }

  static constexpr uint8_t kNoPos = 0xFF;
  struct THeld {
    TList List;
    TCSSproperties Declared;
    // Where in List each property first comes (kNoPos: nowhere), made with the
    // list; Long: a list too long for it, scanned instead.
    uint8_t Pos[256];
    bool Long = false;
    TEdgeRule Edges[keEdges];
    // The newest serial of the list and the number of declarations without one:
    // an equal list of addresses with equal ones holds the same declarations
    // (one made anew where an old one was has a newer serial, or none).
    uint64_t Newest = 0;
    uint32_t Unkept = 0;
    // Makes Pos, Edges, Newest and Unkept.
    void Index() {
      Summarise();
      Finish();
    }
    // Makes Newest, Unkept and Long, which equality reads.
    void Summarise();
    // Makes Pos and Edges (after Summarise).
    void Finish();
    PCSSValue Find(TCSSProperty PropID) const {
      if (Long) return Scan(PropID);
      const uint8_t at = Pos[PropID];
      return at == kNoPos ? nullptr : List[at];
    }
    PCSSValue FirstOf(std::initializer_list<TCSSProperty> PropIDs) const {
      if (Long) return ScanFirst(PropIDs);
      uint8_t at = kNoPos;
      for (const TCSSProperty id : PropIDs) at = std::min(at, Pos[id]);
      return at == kNoPos ? nullptr : List[at];
    }
    PCSSValue Scan(TCSSProperty PropID) const;
    PCSSValue ScanFirst(std::initializer_list<TCSSProperty> PropIDs) const;
    bool operator==(const THeld& Other) const {
      return List == Other.List && Declared == Other.Declared && Newest == Other.Newest && Unkept == Other.Unkept;
    }
  };

 private:
  static const THeld& None();
  static constexpr TCSSproperties kNoneDeclared{};
  TSharedConst<THeld> FHeld;  // nil when both are empty
};

struct TCSSColumnRule {
  TMeasure Width;
  Cardinal Color = 0;
  TLineStyle Style = lsNone;
};

class TBaseElementStyle : public TObject {
  VM_CLASS(TBaseElementStyle, TObject)
 public:
  TBaseElementStyle();
  ~TBaseElementStyle() override;
  TBaseElementStyle(const TBaseElementStyle&) = delete;
  TBaseElementStyle& operator=(const TBaseElementStyle&) = delete;
  // One per element: from the object pools (rtl/objectpool.h), as elements are.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  TStyledHTMLNode* Element() const { return FElement; }
  void SetElement(TStyledHTMLNode* Value) { FElement = Value; }

  // (Ordered without padding holes: a document holds one per element.)
  // The element's font size in pixels before zoom; base of em.
  Single IntFontSize = 0;
  // Every length whose Style is this style multiplies absolute units by it.
  Single Zoom = 1.0f;
  THeldDeclarations FProps;
  TCSSGeneralProperties GeneralProps;
  TCSSGeneralProperties RelativeProps;
  THtFontStyles CalculatedTextStyle;
  // Style changes (css/stylechanges.cpp): the declarations as they were when
  // the restyle began; empty between restyles. (One byte, here.)
  TLastProps FLastProps;
  Integer ZIndex = 0;
  Single CalculatedOpacity = 0;
  TDisplayStyle fDisplay = dsInline;
  TElementPosition fPosition = epStatic;
  uint8_t Clear : 2 = 0;  // 0 none, 1 left, 2 right, 3 both
  // What the text-align walk up the ancestors found for the element, kept by its
  // style pass where the declarations are final (1 nothing, else 1 + the
  // keyword; 0 where none was kept): TextAlign() and the walks of descendants
  // end here. Kept only where no centring align attribute lies on the way, so
  // that it holds whatever tables the display makes later. The descendants
  // restyle when the element does, and so does an element that moves.
  uint8_t KeptTextAlign : 3 = 0;
  TWhiteSpace WhiteSpace = wsNormal;
  TCSSWordBreak CalculatedWordBreak = wbNormal;
  TCSSDirection CalculatedDirection = cdLTR;
  TCSSVisibility Visibility = cvVisible;
  // The whole pixels of one rem of the element's lengths, kept by its style
  // pass, where the root element's size is final: its descendants restyle
  // when it does, and so does an element that moves. kRemUnknown where no pass
  // kept one (or past the byte): rem lengths look for the root then.
  static constexpr uint8_t kRemUnknown = 0xFF;
  uint8_t RemPx = kRemUnknown;
  // The element's active pseudo-classes (hover, focus ...), kept by its owner;
  // selector matching reads them. Survives Reset.
  TCSSPseudo CurrentPC;
  // The transitions declared (sorted, owning the transition objects), nil until
  // declared; the animation declared, nil until declared.
  TFastStringList* Transitions() const { return FRare ? FRare->Transitions.get() : nullptr; }
  TCSSAnimation* Animation() const { return FRare ? FRare->Animation.get() : nullptr; }
  void SetTransitions(std::unique_ptr<TFastStringList> Value);
  void SetAnimation(std::unique_ptr<TCSSAnimation> Value);
  // The ids that count as declared (kept with the held declarations).
  const TCSSproperties& PropertySet() const { return FProps.Declared(); }

  TDisplayStyle Display() const { return fDisplay; }
  void SetDisplay(TDisplayStyle Value) { fDisplay = Value; }
  TElementPosition Position() const { return fPosition; }
  void SetPosition(TElementPosition Value) { fPosition = Value; }

  // Applies one declaration to the cached fields (the general decoder).
  virtual void DecodeValue(PCSSValue Decl, TCSSTokenSequence& TS);
  // Copies the inherited cached fields from the parent's style.
  virtual void Inherit(TBaseElementStyle* ParentStyle);
  // Clears the cached fields before a new cascade.
  virtual void Reset();
  // The element's first font family.
  virtual String FontFamily();

  // Makes the candidate list the held declarations and runs their decoders,
  // lowest weight first. Append puts the list before what is held.
  void SetProps(const TCSSWeightList& List, bool Append = false);
  // What SetProps(List) makes of a list, for styles that take the same list:
  // the held declarations and the decoders to run, lowest weight first.
  struct TCascade {
    THeldDeclarations Held;
    std::vector<PCSSValue> Decode;  // those with a decoder to run
    // UpdateGeneralProps' sets, where Held alone tells them (GeneralOwn).
    TCSSGeneralProperties General, Relative;
    bool GeneralOwn = false;
  };
  // Made for a style whose parent's style is Parent; answers whether Parent's
  // declarations went into it (List holds initial, inherit or unset).
  static bool MakeCascade(const TCSSWeightList& List, const TBaseElementStyle* Parent, TCascade& Out);
  // Does what SetProps(List) does, given List's cascade.
  void SetCascade(const TCascade& C);
  // The declarations an initial, inherit or unset declaration V stands for here.
  void ResolveWide(PCSSValue V, std::vector<PCSSValue>& Out) const;
  static void ResolveWideOf(PCSSValue V, const TBaseElementStyle* Parent, std::vector<PCSSValue>& Out);
  // Drops the declarations of Props; the general properties follow.
  void DeleteProps(const TCSSproperties& Props);
  PCSSValue GetProp(TCSSProperty PropID) const;
  PCSSValue FindProp(TCSSProperty PropID, bool AInherited) const;
  // The live float a percentage of the property refers to; nil for none.
  const Single* GetPropParent(const TCSSPropRec& PropRec) const;
  void GetMeasureProp(TCSSProperty PropID, TMeasure& M, const Single* Base, bool AInherited, bool ATransitions);
  bool GetNumberProp(TCSSProperty PropID, Single& Res, bool AInherit, bool ATransitions) const;
  bool GetColorProp(TCSSProperty PropID, Cardinal& Res, bool AInherit, bool ATransitions) const;
  Single GetMeasurePx(TCSSProperty PropID);
  // A margin's or a padding's GetMeasurePx by the held rule of edge E (declared
  // or not), for the property PropID.
  Single EdgePx(Integer E, TCSSProperty PropID) {
    const THeldDeclarations::TEdgeRule& r = FProps.Edge(E);
    return r.Kind == THeldDeclarations::ekFixed ? r.Px : RuleEdgePx(r, PropID);
  }
  Single RuleEdgePx(const THeldDeclarations::TEdgeRule& R, TCSSProperty PropID);
  // Made by the first call: what reads a background without changing it asks
  // FoundBackground, which is nil until a value made one.
  TElementBackground* GetBackground();
  TElementBackground* Background() { return GetBackground(); }
  TElementBackground* FoundBackground() const { return FRare ? FRare->Background.get() : nullptr; }
  TCSSAnimation* GetAnimation();
  void UpdateGeneralProps();

  // The current value of a running transition of the property; False when the
  // first transition of it in list order is not running (or there is none).
  bool GetTransitionColor(TCSSProperty PropID, Cardinal& Res) const;
  bool GetTransitionValue(TCSSProperty PropID, Single& Res) const;
  bool GetTransitionMeasure(TCSSProperty PropID, TMeasure& M) const;

  // ---- Typed getters: keywords, text and fonts ----------------------------------
  // Keyword getters resolve inherit through the parent, and answer the default for
  // a code outside the enumeration.
  // Layout asks every box; most declare none.
  TFloat Float() const { return Declared(cspFloat) ? DeclaredFloat() : fNone; }
  TCSSJustifyContent JustifyContent() const;
  TCSSAppearance Appearance() const;
  TElementResize Resize() const;
  TCSSTableLayout TableLayout() const;
  TCSSTextDecorationStyle TextDecorationStyle() const;
  TCSSTextOverflow TextOverflow() const;
  TCSSFlexDirection FlexDirection() const;
  TCSSFlexWrap FlexWrap() const;
  TCSSAlignItems AlignItems() const;
  TCSSAlignItems AlignSelf() const;
  TCSSDraggable Draggable() const;
  TBackgroundAttachment BackgroundAttachment() const;
  TBackgroundOrigin BackgroundOrigin() const;
  // The box the background is painted in (its colour and its image layers).
  TBackgroundOrigin BackgroundClip() const;
  TBackgroundRepeat BackgroundRepeat() const;
  TCSSPageBreak PageBreakBefore() const;
  TCSSPageBreak PageBreakAfter() const;
  TCSSBreakAfter BreakAfter() const;
  TCSSDirection Direction() const;
  TCSSWordWrap WordWrap() const;
  TCSSWordBreak WordBreak() const;
  TCSSWritingMode WritingMode() const;
  TCSSHyphens Hyphens() const;
  TBorderCollapse BorderCollapse() const;
  TCSSCursor Cursor() const;
  TListStyleType ListStyleType() const;
  TCSSListStylePosition ListStylePosition() const;
  TCSSPointerEvents PointerEvents() const;
  // Stop: see InheritedKeyword (css/textgetters.cpp); where the walk up ended.
  TCSSTextTransform TextTransform(const TStyledHTMLNode** Stop = nullptr) const;
  TCSSPageBreak PageBreakInside() const;
  TCSSTextDecorationLine TextDecorationLine() const;
  TBoxSizing BoxSizing() const;
  TElementOverflow OverflowX() const;
  TElementOverflow OverflowY() const;
  // Both axes visible: with no overflow declared that is known without their
  // getters (asked of every box laid out).
  bool OverflowVisible() const {
    if (!Declared(cspOverflow) && !Declared(cspOverflowX) && !Declared(cspOverflowY)) return true;
    return OverflowX() == eoVisible && OverflowY() == eoVisible;
  }
  Single Opacity() const;
  Single FlexGrow() const;
  Single FlexShrink() const;
  Integer ColumnCount() const;
  Integer TransitionDelay() const;  // milliseconds
  Cardinal TextColor() const;
  Cardinal TextDecorationColor() const;
  Cardinal BackgroundColor() const;
  bool ContentEditable() const;
  TMeasure TextIndent();
  TMeasure LetterSpacing();
  TMeasure WordSpacing();
  TMeasure TabInterval();
  THAlign TextAlign() const;
  // Keeps what the text-align walk finds for the element (KeptTextAlign), once
  // its and its ancestors' declarations are final.
  void KeepTextAlign();
  TVAlign VerticalAlign() const;
  // em and % relative to the parent's font size; unset: the parent's size in px.
  TMeasure FontSize();
  // FontSize() in pixels.
  Single FontSizePx();
  // A unit of muNone is a multiple of the font size.
  TMeasure LineHeight();

  // ---- Typed getters: sizes, margins, paddings, borders, outline ---------------
  TMeasure Width();
  TMeasure Height();
  TMeasure MinWidth();
  TMeasure MaxWidth();
  TMeasure MinHeight();
  TMeasure MaxHeight();
  TMeasure Left();
  TMeasure Right();
  TMeasure Top();
  TMeasure Bottom();
  TMeasure FlexBasis();
  TMeasure ColumnWidth();
  TMeasure ColumnGap();
  TMeasure BorderSpacingX();
  TMeasure BorderSpacingY();
  TMeasure MarginTop();
  TMeasure MarginRight();
  TMeasure MarginBottom();
  TMeasure MarginLeft();
  Single MarginTopPx();
  Single MarginRightPx();
  Single MarginBottomPx();
  Single MarginLeftPx();
  TMeasure PaddingTop();
  TMeasure PaddingRight();
  TMeasure PaddingBottom();
  TMeasure PaddingLeft();
  Single PaddingTopPx();
  Single PaddingRightPx();
  Single PaddingBottomPx();
  Single PaddingLeftPx();
  // The rule of a border side's width (0 top, 1 right, 2 bottom, 3 left) that
  // Held's declarations make (see THeldDeclarations::Edge).
  static THeldDeclarations::TEdgeRule BorderWidthRule(const THeldDeclarations::THeld& Held, Integer Side);
  // One side (0 top, 1 right, 2 bottom, 3 left) from its shorthand S, its
  // longhands and the all-sides shorthands.
  TLineStyle BorderSideStyle(TCSSProperty S, TCSSProperty Y, Integer Side) const;
  Cardinal BorderSideColor(TCSSProperty S, TCSSProperty C, TCSSProperty Y) const;
  TMeasure BorderSideWidth(TCSSProperty S, TCSSProperty W);
  TLineStyle BorderTopStyle() const;
  TLineStyle BorderRightStyle() const;
  TLineStyle BorderBottomStyle() const;
  TLineStyle BorderLeftStyle() const;
  Cardinal BorderTopColor() const;
  Cardinal BorderRightColor() const;
  Cardinal BorderBottomColor() const;
  Cardinal BorderLeftColor() const;
  TMeasure BorderTopWidth();
  TMeasure BorderRightWidth();
  TMeasure BorderBottomWidth();
  TMeasure BorderLeftWidth();
  Single BorderTopWidthPx();
  Single BorderRightWidthPx();
  Single BorderBottomWidthPx();
  Single BorderLeftWidthPx();
  bool BorderPresent() const;
  bool BorderOneStyle();
  void BorderTopLeftRadius(TMeasure& RX, TMeasure& RY);
  void BorderTopRightRadius(TMeasure& RX, TMeasure& RY);
  void BorderBottomLeftRadius(TMeasure& RX, TMeasure& RY);
  void BorderBottomRightRadius(TMeasure& RX, TMeasure& RY);
  void BorderRadius(TMeasure& RX, TMeasure& RY);
  void MaxBorderRadiusXY(Single& RX, Single& RY);
  Integer MaxBorderRadius();
  bool BorderOneRadius(Integer RX, Integer RY);
  TLineStyle OutlineStyle() const;
  Cardinal OutlineColor() const;
  Single OutlineWidthPx();
  TCSSColumnRule ColumnRule();

  // ---- Typed getters: transforms, shadows, backgrounds, paging -----------------
  void GetTransform(TTransform& T, bool UseTransitions);
  bool HasTransform() const;
  TElementShadow BoxShadow();
  TElementShadow TextShadow();
  bool NoShadow();
  bool NoTextShadow() const;
  TMeasure BackgroundPositionX();
  TMeasure BackgroundPositionY();
  PCSSValue Filter() const { return GetProp(cspFilter); }
  PCSSValue BoxReflect() const { return Declared(cspBoxReflect) ? GetProp(cspBoxReflect) : nullptr; }
  PCSSValue TabStops() const { return FindProp(cspTabStops, false); }
  // Page selector code: 1 first, -9991 last, -9994 last-, -9992 odd, -9993 even,
  // n alone n, n with more tokens -n, 0 none.
  Integer Page() const;
  String PageSize() const;
  String RunningBlock() const;
  TRect ScaleRect(const TRect& R) const;

  THtFontStyles TextStyle() const { return CalculatedTextStyle; }
  THtFontStyles FontStyle() const { return CalculatedTextStyle - THtFontStyles{hfsUnderline, hfsStrikeOut}; }
  bool BackgroundPresent() const { return GeneralProps.Contains(cgBackground); }
  bool Declared(TCSSProperty PropID) const { return FProps.Declared(PropID); }

  void SaveLastProps();
  // Overwrites the remembered value of a property (a float for lengths and
  // numbers, else an integer), so that a transition starts from it.
  void SetLastPropValue(const String& PropName, const Variant& Value);
  Cardinal GetLastColorProp(TCSSProperty PropID, bool AInherit) const;
  bool GetLastNumberProp(TCSSProperty PropID, Single& Res, bool AInherit) const;
  // Compares remembered and current declarations; sets (never clears) the flags.
  bool StyleChanged(bool& NeedRecalc, bool& NeedRepaint);
  virtual bool SameStyle(TBaseElementStyle* Other, bool Force);
  // Switches a pseudo-class; the parent and the element are told to restyle.
  bool ApplyPseudoClass(TCSSPseudoClass PClass, bool Add);

  // Readers of the animation and transition shorthands.
  void DecodeAnimation(TCSSTokenSequence& TS);
  void DecodeTransitions(TCSSTokenSequence& TS);

 protected:
  // Elements come from the compact pool: a link of 32 bits.
  TCompactLink<TStyledHTMLNode> FElement;

 private:
  // What few styles hold, in a block made by the first write: a page holds a
  // style per element and declares motion or a background on few.
  struct TRareParts {
    std::unique_ptr<TFastStringList> Transitions;
    std::unique_ptr<TCSSAnimation> Animation;
    std::unique_ptr<TElementBackground> Background;
    // The percentage bases of an absolutely positioned box (see AreaWidth).
    Single AreaWidth = 0, AreaHeight = 0;
    // From the compact pool, so that the style links it in 32 bits.
    static void* operator new(size_t Size) { return PoolAllocateCompact(Size); }
    static void operator delete(void* P, size_t Size) noexcept { PoolFreeCompact(P, Size); }
  };
  TCompactLink<TRareParts> FRare;  // owned
  TRareParts& Rare();
  TFloat DeclaredFloat() const;
  // UpdateGeneralProps of Held into General and Relative, for Self; without a
  // Self, false where the sets need one (a border shorthand's widths, an
  // inherited background colour).
  static bool ScanGeneralProps(const THeldDeclarations& Held, TBaseElementStyle* Self, TCSSGeneralProperties& General,
                               TCSSGeneralProperties& Relative);
  bool BaseUnread(TCSSProperty PropID) const;

 protected:

  TBaseElementStyle* ParentStyle() const;
  // The base of percentages of the box's own sizes, insets and margins: the
  // container's content box, or for an absolute box the padding box it is
  // placed in (kept in the rare block, as measures hold a pointer to their
  // base).
  const Single* AreaWidth();
  const Single* AreaHeight();
};

// The decoders a compiled declaration names (TCSSValue::Decoder).
void DecodeValueProc(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS);
void DecodeDisplay(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS);
void DecodeFontWeight(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS);
void DecodeWhiteSpace(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS);
void DecodeBackground(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS);
// Runs the decoder of a declaration (nothing for cdNone).
void RunDecoder(TBaseElementStyle* Style, PCSSValue Decl);
