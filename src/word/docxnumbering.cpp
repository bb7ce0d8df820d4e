// Numbering instances, their marker rules and labels, and the list stack.
#include "core/serialize.h"
#include "css/stylednode.h"
#include "rtl/sysutils.h"
#include "word/docxdocument.h"

VM_IMPLEMENT_CLASS(TDOCXNumbering)

namespace {

struct TDOCXNumberFormat {
  const char16_t* Name;
  uint8_t Code;
  const char16_t* ListStyle;
};

const TDOCXNumberFormat kDOCXNumberFormats[] = {
    {u"bullet", 0, nullptr},           {u"decimal", 4, u"decimal"},         {u"lowerLetter", 5, u"lower-alpha"},
    {u"upperLetter", 6, u"upper-alpha"}, {u"lowerRoman", 9, u"lower-roman"}, {u"upperRoman", 10, u"upper-roman"},
};

uint8_t DOCXFormatCode(const String& Name) {
  for (const auto& f : kDOCXNumberFormats)
    if (Name == f.Name) return f.Code;
  return 1;
}

const char16_t* DOCXListStyle(uint8_t Code) {
  static const char16_t* styles[] = {u"decimal",     u"lower-alpha", u"upper-alpha", u"lower-latin",
                                     u"upper-latin", u"lower-roman", u"upper-roman"};
  return Code >= 4 && Code <= 10 ? styles[Code - 4] : u"";
}

Integer DOCXNumberingInt(const String& Text) {
  Integer v = 0;
  return TryStrToInt(Text, v) ? v : 0;
}

// The label a CSS list style gives the n-th item: letters continue aa, ab...;
// roman numerals as the engine writes list items.
String DOCXItemLabel(uint8_t Code, Integer N) {
  switch (Code) {
    case 4:
      return IntToStr(N);
    case 5:
    case 6: {
      String s;
      for (Integer n = N; n > 0; n = (n - 1) / 26) s.insert(s.begin(), Char((Code == 5 ? u'a' : u'A') + (n - 1) % 26));
      return s;
    }
    case 9:
    case 10:
      return TStyledHTMLNode::FormatCounter(Code == 9 ? lstLowerRoman : lstUpperRoman, N);
    default:
      return String();
  }
}

// The content of a level's marker rule: its level text as a CSS string with the
// level's own placeholder turned into the counter.
String DOCXMarkerContent(const String& LevelText, Integer Level, uint8_t Code) {
  const String q = LevelText.empty() ? String() : u"\"" + CSSStringText(LevelText) + u"  \"";
  const String c = String(u"counter(list-item, ") + DOCXListStyle(Code) + u")";
  const String k = u"%" + IntToStr(Level + 1);
  const size_t at = q.find(k);
  if (at == 1) return c + u" \"" + q.substr(1 + k.size());
  if (!q.empty()) {
    if (at == String::npos) return u"\" " + c + u" \"" + q.substr(1);
    return q.substr(0, at) + u"\" " + c + u" \"" + q.substr(at + k.size());
  }
  return u"\" \"";
}

}  // namespace

TDOCXNumbering::TDOCXNumbering(THtXMLNode* ANum, TDOCXDocument* ADocument) : Num(ANum), FDocument(ADocument) {
  THtXMLNode* ref = Num ? Num->NodebyName(u"w:abstractNumId") : nullptr;
  if (ref) Abstract = FDocument->AbstractNumById(ref->Attr(u"w:val"));
  if (!Abstract) return;
  AbstractId = Abstract->GetAttrI(u"w:abstractNumId");
  for (THtNode* n : Abstract->Children()) {
    if (n->Tag() != u"w:lvl") continue;
    auto* lvl = static_cast<THtXMLNode*>(n);
    const Integer level = DOCXNumberingInt(lvl->Attr(u"w:ilvl"));
    // The arrays hold levels 0 to 20; other levels are left out.
    if (level < 0 || level >= kLevels) continue;
    THtXMLNode* element = lvl;
    const String levelText = IntToStr(level);
    for (THtNode* o : Num->Children()) {
      THtXMLNode* over = static_cast<THtXMLNode*>(o)->NodebyName(u"w:lvl");
      if (over && over->Attr(u"w:ilvl") == levelText) {
        element = over;
        break;
      }
    }
    ParaProps[level] = element->NodebyName(u"w:pPr");
    THtXMLNode* fmt = element->NodebyName(u"w:numFmt");
    Formats[level] = DOCXFormatCode(fmt ? fmt->Attr(u"w:val") : String());
    THtXMLNode* start = element->NodebyName(u"w:start");
    Integer v = 1;
    if (!start || !TryStrToInt(start->Attr(u"w:val"), v)) v = 1;
    Starts[level] = v;
    Counters[level] = v - 1;
    THtXMLNode* text = element->NodebyName(u"w:lvlText");
    LevelTexts[level] = text ? text->Attr(u"w:val") : String();
    if (Formats[level] >= 4 && Formats[level] <= 10)
      FDocument->AddCSS(u".lfm" + Num->Attr(u"w:numId") + u"_" + IntToStr(level) + u" li::marker {content:" +
                        DOCXMarkerContent(LevelTexts[level], level, Formats[level]) + u"}");
  }
  const auto& earlier = FDocument->AbstractInstances(AbstractId);
  if (!earlier.empty()) std::copy(std::begin(earlier[0]->Counters), std::end(earlier[0]->Counters), Counters);
}

void TDOCXNumbering::NextNumber(Integer Level) {
  if (Level < 0 || Level >= kLevels) return;
  ++Counters[Level];
  if (Formats[Level] < 4 || Formats[Level] > 10 || AbstractId < 0) return;
  for (TDOCXNumbering* n : FDocument->AbstractInstances(AbstractId)) {
    n->Counters[Level] = Counters[Level];
    for (Integer deeper = Level + 1; deeper < kLevels; ++deeper) n->Counters[deeper] = 0;
  }
}

String TDOCXNumbering::MarkerText(Integer Level) {
  if (Level < 0 || Level >= kLevels) return u" ";
  String result;
  if (Formats[Level] == 0) result = u"&#9679;";
  if (!LevelTexts[Level].empty()) {
    // The level text is document data: escaped before the labels go in.
    result = EncodeHTMLText(LevelTexts[Level]);
    String v;
    for (Integer i = 0; i <= Level; ++i) {
      const String label = DOCXItemLabel(Formats[i], std::max(Counters[i], 1));
      if (!label.empty()) v = label;
      const String k = u"%" + IntToStr(i + 1);
      for (size_t at = 0; (at = result.find(k, at)) != String::npos; at += v.size()) result.replace(at, k.size(), v);
    }
  }
  return result + u" ";
}

// ---- The document's numbering list and list stack ---------------------------------

namespace {

// The first element with the tag, depth first, under Root, by the attribute's value.
std::unique_ptr<std::unordered_map<String, THtXMLNode*>> DOCXIndexBy(THtXMLNode* Root, StringView Tag,
                                                                    StringView Attr) {
  auto index = std::make_unique<std::unordered_map<String, THtXMLNode*>>();
  if (!Root) return index;
  if (Root->Tag() == Tag) index->emplace(Root->Attr(Attr), Root);
  ForEachDOCXDescendant(Root, Tag, [&](THtNode* n) {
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
  return FAbstractInstances[AbstractId];
}

TDOCXNumbering* TDOCXDocument::GetNumbering(const String& NumId) {
  if (auto it = FNumberings.find(NumId); it != FNumberings.end()) return it->second.get();
  if (!FNumIndex) FNumIndex = DOCXIndexBy(FNumberingPart.get(), u"w:num", u"w:numId");
  auto found = FNumIndex->find(NumId);
  auto n = std::make_unique<TDOCXNumbering>(found == FNumIndex->end() ? nullptr : found->second, this);
  TDOCXNumbering* result = n.get();
  FNumberings.emplace(NumId, std::move(n));
  if (result->AbstractId >= 0) FAbstractInstances[result->AbstractId].push_back(result);
  return result;
}

TDOCXListStackItem TDOCXDocument::PopList() {
  if (FListStack.empty()) throw EListError(u"Pop from empty DOCX list stack");
  TDOCXListStackItem item = FListStack.back();
  FListStack.pop_back();
  return item;
}
