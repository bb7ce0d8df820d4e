// Numbering instances, their marker rules and labels, and the list stack.
#include "core/serialize.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"

// Resolves list ids to numbering instances, counts their items and makes their marker texts.
// GetNumbering finds the w:num and caches one instance per id; the constructor follows it to its
// abstract definition and reads the levels with the overrides applied. Instances of one definition
// share a running count: the constructor copies the counters of the first registered instance, and
// NextNumber writes an ordered level's count to each registered one. So an instance is registered
// after its construction and before it counts, and NextNumber has to run before the marker is
// read.
VM_IMPLEMENT_CLASS(TDOCXNumbering)

namespace {

Integer DOCXNumberingInt(const String& Text) {
  Integer v = 0;
  return TryStrToInt(Text, v) ? v : 0;
}

// A level of the definition with what the instance overrides.
void DOCXReadLevel(THtXMLNode* Lvl, THtXMLNode* Override, TWordListLevel& Level) {
  THtXMLNode* fmt = Lvl->NodebyName(u"w:numFmt");
  // A defined level without w:numFmt counts in decimal, while a level with no definition at all
  // keeps the constructor's bullet.
  Level.Format = fmt ? WordNumberFormatByName(fmt->Attr(u"w:val")) : wnfDecimal;
  THtXMLNode* start = Lvl->NodebyName(u"w:start");
  Integer v = 1;
  if (!start || !TryStrToInt(start->Attr(u"w:val"), v)) v = 1;
  Level.StartAt = v;
  if (THtXMLNode* restart = Lvl->NodebyName(u"w:lvlRestart")) {
    const Integer after = DOCXNumberingInt(restart->Attr(u"w:val"));
    // The value kept is the deepest zero-based level whose items restart this one: w:val 2 gives
    // 1. Zero, a negative number or unreadable text gives -2, which NextNumber matches with no
    // level, so the count runs on.
    Level.RestartAfter = after <= 0 ? -2 : after - 1;
  }
  THtXMLNode* text = Lvl->NodebyName(u"w:lvlText");
  Level.Text = text ? WordLevelTextFromDOCX(text->Attr(u"w:val")) : String();
  if (THtXMLNode* fonts = Lvl->NodebyName(u"w:rPr/w:rFonts")) {
    Level.FontName = fonts->Attr(u"w:ascii");
    if (Level.FontName.empty()) Level.FontName = fonts->Attr(u"w:hAnsi");
  }
  // Applied last, so w:startOverride wins over w:start even when the override brings its own
  // w:lvl.
  if (Override)
    if (THtXMLNode* s = Override->NodebyName(u"w:startOverride")) Level.StartAt = DOCXNumberingInt(s->Attr(u"w:val"));
}

}  // namespace

TDOCXNumbering::TDOCXNumbering(THtXMLNode* ANum, TDOCXDocument* ADocument) : Num(ANum), FDocument(ADocument) {
  // A level the numbering does not define is a bullet.
  for (TWordListLevel& l : Levels) l.Format = wnfBullet;
  THtXMLNode* ref = Num ? Num->NodebyName(u"w:abstractNumId") : nullptr;
  if (ref) Abstract = FDocument->AbstractNumById(ref->Attr(u"w:val"));
  // A definition that links to a numbering style has its levels in the definition
  // that style's numbering uses.
  for (Integer hops = 0; Abstract && hops < 4 && !Abstract->NodebyName(u"w:lvl"); ++hops) {
    // One hop goes from the link to the style, its w:numId, that w:num and its definition. The
    // limit of four hops ends a circle of links; a broken chain keeps the last definition reached.
    THtXMLNode* link = Abstract->NodebyName(u"w:numStyleLink");
    THtXMLNode* style = link ? FDocument->FindStyle(link->Attr(u"w:val")) : nullptr;
    THtXMLNode* id = style ? style->NodebyName(u"w:pPr/w:numPr/w:numId") : nullptr;
    THtXMLNode* num = id ? FDocument->NumById(id->Attr(u"w:val")) : nullptr;
    THtXMLNode* abstractId = num ? num->NodebyName(u"w:abstractNumId") : nullptr;
    THtXMLNode* linked = abstractId ? FDocument->AbstractNumById(abstractId->Attr(u"w:val")) : nullptr;
    if (!linked || linked == Abstract) break;
    Abstract = linked;
  }
  if (!Abstract) return;
  // Read after the links are followed, so lists that reach a definition through a style share its
  // counters with lists that name it directly.
  AbstractId = Abstract->GetAttrI(u"w:abstractNumId");
  bool defined[kLevels] = {};
  for (THtNode* n : Abstract->Children()) {
    if (n->Tag() != u"w:lvl") continue;
    auto* lvl = static_cast<THtXMLNode*>(n);
    const Integer level = DOCXNumberingInt(lvl->Attr(u"w:ilvl"));
    // The arrays hold levels 0 to 20; other levels are left out.
    if (level < 0 || level >= kLevels) continue;
    THtXMLNode* element = lvl;
    THtXMLNode* override = nullptr;
    const String levelText = IntToStr(level);
    for (THtNode* o : Num->Children()) {
      if (o->Tag() != u"w:lvlOverride" || o->Attr(u"w:ilvl") != levelText) continue;
      override = static_cast<THtXMLNode*>(o);
      // An override's w:lvl replaces the definition's level as a whole; the two are not merged.
      if (THtXMLNode* over = override->NodebyName(u"w:lvl")) element = over;
      break;
    }
    ParaProps[level] = element->NodebyName(u"w:pPr");
    DOCXReadLevel(element, override, Levels[level]);
    defined[level] = true;
    // One below the start, because NextNumber adds one first: a start of 5 is stored as 4 and the
    // first item gets 5.
    Counters[level] = Levels[level].StartAt - 1;
  }
  // A pass of its own, since ClassFor is given the whole level array and so needs every level
  // read.
  for (Integer level = 0; level < kLevels; ++level)
    if (defined[level]) MarkerClasses[level] = FDocument->MarkerRules().ClassFor(Levels, kLevels, level);
  // A further list of the same definition goes on from the shared count, which replaces the starts
  // set above. This instance is not registered yet, so earlier[0] is another one.
  const auto& earlier = FDocument->AbstractInstances(AbstractId);
  if (!earlier.empty()) std::copy(std::begin(earlier[0]->Counters), std::end(earlier[0]->Counters), Counters);
}

void TDOCXNumbering::NextNumber(Integer Level) {
  if (Level < 0 || Level >= kLevels) return;
  ++Counters[Level];
  // Other levels count in this instance alone and restart nothing. For the rest, the loop below
  // reaches this instance too, through its registration.
  if (!Levels[Level].Ordered() || AbstractId < 0) return;
  for (TDOCXNumbering* n : FDocument->AbstractInstances(AbstractId)) {
    n->Counters[Level] = Counters[Level];
    for (Integer deeper = Level + 1; deeper < kLevels; ++deeper) {
      const Integer after = n->Levels[deeper].RestartAfter;
      // -1 restarts after an item of any shallower level. With 0 at level 2, an item at level 0
      // restarts it and an item at level 1 does not.
      if (after == -1 || (after >= 0 && Level <= after)) n->Counters[deeper] = n->Levels[deeper].StartAt - 1;
    }
  }
}

String TDOCXNumbering::MarkerPlainText(Integer Level) {
  if (Level < 0 || Level >= kLevels) return String();
  Integer counters[kLevels];
  // Works on a copy: a level without items yet, whose counter is still 0, shows as 1 in the marker
  // while the real count stays untouched.
  for (Integer i = 0; i < kLevels; ++i) counters[i] = std::max(Counters[i], 1);
  return WordMarkerText(Levels, kLevels, Level, counters);
}

// The level text is document data.
String TDOCXNumbering::MarkerText(Integer Level) { return EncodeHTMLText(MarkerPlainText(Level)) + u" "; }


// ---- The document's numbering list and list stack ---------------------------------

namespace {

// The first element with the tag, depth first, under Root, by the attribute's value.
std::unique_ptr<std::unordered_map<String, THtXMLNode*>> DOCXIndexBy(THtXMLNode* Root, StringView Tag,
                                                                    StringView Attr) {
  auto index = std::make_unique<std::unordered_map<String, THtXMLNode*>>();
  if (!Root) return index;
  // The descendant walk starts below Root, so Root is tested here.
  if (Root->Tag() == Tag) index->emplace(Root->Attr(Attr), Root);
  ForEachDOCXDescendant(Root, Tag, [&](THtNode* n) {
    // emplace keeps the first element when an id occurs twice.
    index->emplace(n->Attr(Attr), static_cast<THtXMLNode*>(n));
    return true;
  });
  return index;
}

}  // namespace

THtXMLNode* TDOCXDocument::AbstractNumById(const String& Id) {
  if (!FAbstractIndex) FAbstractIndex = DOCXIndexBy(FNumberingPart.get(), u"w:abstractNum", u"w:abstractNumId");
  auto it = FAbstractIndex->find(Id);
  return it == FAbstractIndex->end() ? nullptr : it->second;
}

const std::vector<TDOCXNumbering*>& TDOCXDocument::AbstractInstances(Integer AbstractId) {
  // An unknown id gets an empty list, so callers can test empty() without a lookup of their own.
  return FAbstractInstances[AbstractId];
}

THtXMLNode* TDOCXDocument::NumById(const String& Id) {
  if (!FNumIndex) FNumIndex = DOCXIndexBy(FNumberingPart.get(), u"w:num", u"w:numId");
  auto found = FNumIndex->find(Id);
  return found == FNumIndex->end() ? nullptr : found->second;
}

TDOCXNumbering* TDOCXDocument::GetNumbering(const String& NumId) {
  if (auto it = FNumberings.find(NumId); it != FNumberings.end()) return it->second.get();
  // An id without a w:num still gets an instance, all bullets, and it is cached like the others.
  // Construction comes before the registration below, so the constructor sees only earlier
  // instances.
  auto n = std::make_unique<TDOCXNumbering>(NumById(NumId), this);
  TDOCXNumbering* result = n.get();
  FNumberings.emplace(NumId, std::move(n));
  if (result->AbstractId >= 0) FAbstractInstances[result->AbstractId].push_back(result);
  return result;
}
