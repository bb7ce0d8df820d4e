/*
 * Reads one shape's tagged records from a stream into plain fields, then answers questions from
 * those fields: its rectangle, text insets, indent levels, colours and vertical anchor.
 * LoadFromStream must run first. It hands text boxes to ReadClientTextbox and falls back on the
 * owner's stored text when no text was found. Positions are worked out through the parent chain
 * and colours through references between properties, so both walks are guarded against going round
 * forever. The list lookups at the end find a shape by id among siblings and nested children.
 */
#include "shapes/officeartshape.h"

#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "core/colormath.h"

VM_IMPLEMENT_CLASS(TOfficeArtShape)
VM_IMPLEMENT_CLASS(TOfficeArtShapes)

namespace {

// Group mapping and search stop this deep: a document cannot make them recurse
// without end.
constexpr int kOArtShapeMaxDepth = 64;

Integer OArtShapeRead32(TStream* AStream) {
  Integer v = 0;
  AStream->ReadData(v);
  return v;
}

void OArtShapeReadQuad(TStream* AStream, Integer (&AOut)[4]) {
  for (Integer& v : AOut) v = OArtShapeRead32(AStream);
}

// A client anchor with any width wins outright. Otherwise the child anchor is in the parent
// group's own coordinates and is scaled into the parent's rectangle, itself found the same way.
// For example, with a group spanning 0 to 1000 and a parent placed from 100 to 300, a child left
// of 250 gives 200 * 0.25 + 100 = 150.
TRectF OArtShapeRectAt(const TOfficeArtShape* AShape, int ADepth) {
  if (AShape->ClientAnchor.Right != AShape->ClientAnchor.Left)
    return {Single(AShape->ClientAnchor.Left), Single(AShape->ClientAnchor.Top), Single(AShape->ClientAnchor.Right),
            Single(AShape->ClientAnchor.Bottom)};
  TRectF r{Single(AShape->ChildAnchor[0]), Single(AShape->ChildAnchor[1]), Single(AShape->ChildAnchor[2]),
           Single(AShape->ChildAnchor[3])};
  const TOfficeArtShape* parent = AShape->Parent;
  if (parent && ADepth < kOArtShapeMaxDepth) {
    const Single gl = Single(parent->GroupRect[0]), gt = Single(parent->GroupRect[1]);
    const Single gr = Single(parent->GroupRect[2]), gb = Single(parent->GroupRect[3]);
    const TRectF p = OArtShapeRectAt(parent, ADepth + 1);
    // A group without width or height would divide by zero, so its children keep their unmapped
    // anchors.
    if (gr != gl && gt != gb) {
      const Single pw = p.Right - p.Left, ph = p.Bottom - p.Top;
      r.Left = pw * ((r.Left - gl) / (gr - gl)) + p.Left;
      r.Right = pw * ((r.Right - gl) / (gr - gl)) + p.Left;
      r.Top = ph * ((r.Top - gt) / (gb - gt)) + p.Top;
      r.Bottom = ph * ((r.Bottom - gt) / (gb - gt)) + p.Top;
    }
  }
  return r;
}

// Tests a shape before its children, and those before its next sibling. A null list counts as
// empty, so shapes without children need no check by the caller.
TOfficeArtShape* OArtShapeFind(const TOfficeArtShapes* AList, Integer AId, int ADepth) {
  if (!AList || ADepth > kOArtShapeMaxDepth) return nullptr;
  for (Integer i = 0; i < AList->Count(); ++i) {
    TOfficeArtShape* s = AList->Shapes(i);
    if (s->ShapeId == AId) return s;
    if (TOfficeArtShape* c = OArtShapeFind(s->Children, AId, ADepth + 1)) return c;
  }
  return nullptr;
}

}  // namespace

TOfficeArtShape::TOfficeArtShape(TOfficeObject* AOwner, bool ADefaultOutline)
    : Owner(AOwner), DefaultOutline(ADefaultOutline) {}

// Only the child list belongs to the shape; Parent, Owner and MasterShape are plain references and
// outlive it or not on their own terms.
TOfficeArtShape::~TOfficeArtShape() { delete Children; }

// AEndPosition is an absolute stream position, not a length, and is cut to the stream's size.
// Records may come in any order, and unknown types are skipped.
void TOfficeArtShape::LoadFromStream(TStream* AStream, Integer AEndPosition) {
  const Int64 limit = std::min<Int64>(AEndPosition, AStream->Size());
  TOfficeArtRecordHeader h;
  while (AStream->Position() < limit && ReadOfficeArtHeader(AStream, h)) {
    const Int64 at = AStream->Position();
    // Summed in 64 bits so that a huge record length cannot wrap to a position before the record.
    const Int64 end = at + Int64(h.RecLen);
    switch (h.RecType) {
      case 0xF009: OArtShapeReadQuad(AStream, GroupRect); break;
      case 0xF00A:
        ShapeId = OArtShapeRead32(AStream);
        ShapeFlags = OArtShapeRead32(AStream);
        ShapeType = h.Instance();
        break;
      // All three record types read into the one Properties list, so later lookups need not know
      // which record a property came from.
      case 0xF00B:
      case 0xF121:
      case 0xF122: ReadOfficeArtProperties(Properties, AStream, h); break;
      case 0xF00D:
        // The length is cut to what remains before the limit, so an overlong text box cannot read
        // into what follows the shape.
        if (h.RecLen >= 8) ReadClientTextbox(AStream, Integer(std::min<Int64>(h.RecLen, limit - at)));
        break;
      case 0xF00F: OArtShapeReadQuad(AStream, ChildAnchor); break;
      case 0xF010:
        // Eight bytes hold four 16-bit values and sixteen hold four 32-bit ones. Any other length
        // leaves the anchor as it was.
        if (h.RecLen == 8 || h.RecLen == 16) {
          Integer v[4] = {};  // top, left, right, bottom
          for (Integer& x : v) {
            if (h.RecLen == 8) {
              SmallInt s = 0;
              AStream->ReadData(s);
              x = s;
            } else {
              x = OArtShapeRead32(AStream);
            }
          }
          // Master units (576 per inch) to pixels, truncating.
          ClientAnchor = {v[1] / 6, v[0] / 6, v[2] / 6, v[3] / 6};
          // A hairline keeps a pixel: an empty anchor would read as none at all.
          if (v[2] > v[1] && ClientAnchor.Right == ClientAnchor.Left) ++ClientAnchor.Right;
          // For example, a top of 600 and a bottom of 603 both divide to 100, so Bottom becomes
          // 101.
          if (v[3] > v[0] && ClientAnchor.Bottom == ClientAnchor.Top) ++ClientAnchor.Bottom;
        }
        break;
      case 0xF011:
        if (h.RecLen >= 8) {
          // The nested atoms must stay inside both this record and the shape's range.
          const Int64 dataEnd = std::min(end, limit);
          TOfficeArtRecordHeader a;
          while (AStream->Position() < dataEnd && ReadOfficeArtHeader(AStream, a)) {
            const Int64 atomAt = AStream->Position();
            if (a.RecType == 3009 && a.RecLen >= 4) ObjectId = OArtShapeRead32(AStream);
            if (a.RecType == 3011 && a.RecLen >= 8) {
              Byte atom[8];
              // The kind is the fifth byte, taken only from a complete read because the buffer
              // starts uninitialised.
              if (AStream->Read(atom, 8) == 8) PlaceholderType = atom[4];
            }
            AStream->SetPosition(atomAt + Int64(a.RecLen));
          }
        }
        break;
      default: break;
    }
    // Moves to the declared end whatever the case above consumed, so a partly read or ignored
    // record cannot throw the next header out of step.
    AStream->SetPosition(end);
  }
  // Waits until every record is read, since the property naming the text may come before or after
  // a text box. Text already found in a text box wins.
  if (Text.empty())
    if (const TOfficeArtProperty* p = FindOfficeArtProperty(Properties, OfficeArtProp::TextId); p && p->Value >= 0)
      LoadTextById(p->Value);
}

// Without an owner, or when the owner has no text for the id, the present text stays. Runs are
// taken over only where the shape has none yet.
void TOfficeArtShape::LoadTextById(Integer AId) {
  if (!Owner) return;
  TOfficeText t = Owner->GetOfficeText(AId);
  if (t.Text.empty()) return;
  Text = std::move(t.Text);
  if (ParagraphRuns.empty()) ParagraphRuns = std::move(t.ParagraphRuns);
  if (CharacterRuns.empty()) CharacterRuns = std::move(t.CharacterRuns);
}

void TOfficeArtShape::AddParagraphRun(Integer AStart, Integer ALength, const TCSSStyleSet& AStyle,
                                      const String& ABulletText, Integer ALevel) {
  TOfficeTextRun r;
  r.Start = AStart;
  r.Length = ALength;
  r.Style = AStyle;
  r.Text = ABulletText;
  r.Level = ALevel;
  ParagraphRuns.push_back(std::move(r));
}

void TOfficeArtShape::AddCharacterRun(Integer AStart, Integer ALength, const TCSSStyleSet* AStyle, Integer AColor,
                                      Integer AFont) {
  TOfficeTextRun r;
  r.Start = AStart;
  r.Length = ALength;
  // A null style leaves the run with its default, empty style.
  if (AStyle) r.Style = *AStyle;
  r.Color = AColor;
  r.Font = AFont;
  CharacterRuns.push_back(std::move(r));
}

// Fields count characters from 0 but runs count from 1, hence the comparisons with at + 1. For
// "Page *" with a field at 5 and the number "12", a run starting at 1 with length 6 grows to 7,
// and a run starting at 7 moves to 8.
void TOfficeArtShape::ShowSlideNumber(const String& ANumber) {
  // The number replaces one character, so the text grows by its length less one; an empty number
  // gives -1 and shrinks the runs.
  const Integer grow = Integer(ANumber.size()) - 1;
  std::vector<Integer> fields = SlideNumberFields;
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  // From the last field back, so the places before it hold.
  for (auto f = fields.rbegin(); f != fields.rend(); ++f) {
    const Integer at = *f;
    // Skips places outside the text, such as the -1 stored for a field atom too short to hold one,
    // and places that hold no star.
    if (at < 0 || at >= Integer(Text.size()) || Text[size_t(at)] != u'*') continue;
    Text.replace(size_t(at), 1, ANumber);
    for (TOfficeTextRuns* runs : {&ParagraphRuns, &CharacterRuns})
      for (TOfficeTextRun& r : *runs) {
        if (r.Start > at + 1)
          r.Start += grow;
        else if (Int64(r.Start) + r.Length > at + 1)
          r.Length += grow;
      }
    // These runs store only counts, each starting where the last ended. Enlarging the one that
    // holds the field therefore shifts the later ones by itself.
    Int64 start = 0;
    for (TOfficeArtMasterTextRun& r : MasterTextRuns) {
      if (at >= start && at < start + r.Count) {
        r.Count += grow;
        break;
      }
      start += std::max(0, r.Count);
    }
  }
  // Emptied so that a second call changes nothing.
  SlideNumberFields.clear();
}

TRectF TOfficeArtShape::GetRect() const { return OArtShapeRectAt(this, 0); }

// The inscribed text rectangle is scaled from geometry units to the box, then the margins are
// added. With a geometry 21600 wide and a box of 200 pixels, a left of 5400 gives 50, and a right
// of 16200 gives 200 - 150 = 50.
std::array<Integer, 4> TOfficeArtShape::GetTextInsets(const TRect& ABox, const Integer (&AGeometry)[4]) const {
  std::array<Integer, 4> ins{};
  const Int64 gw = Int64(AGeometry[2]) - AGeometry[0], gh = Int64(AGeometry[3]) - AGeometry[1];
  const TOfficeArtProperty* p = FindOfficeArtProperty(Properties, OfficeArtProp::Inscribe);
  // The data needs 22 bytes: a 6-byte header whose first word must not be zero, then four 32-bit
  // values.
  if (p && gw != 0 && gh != 0 && p->Data.size() >= 22 && (p->Data[0] | (p->Data[1] << 8)) != 0) {
    auto at = [&](size_t i) {
      const Byte* b = p->Data.data() + 6 + i * 4;
      return double(Integer(Cardinal(b[0]) | Cardinal(b[1]) << 8 | Cardinal(b[2]) << 16 | Cardinal(b[3]) << 24));
    };
    const double w = double(ABox.Right) - ABox.Left, h = double(ABox.Bottom) - ABox.Top;
    // Insets of absurd anchors stay within the integer range.
    auto rnd = [](double v) { return Integer(std::clamp(std::nearbyint(v), -1073741824.0, 1073741823.0)); };
    ins[0] = rnd(at(0) * w / double(gw));
    ins[1] = rnd(at(1) * h / double(gh));
    ins[2] = rnd(w - rnd(at(2) * w / double(gw)));
    ins[3] = rnd(h - rnd(at(3) * h / double(gh)));
  }
  const TOfficeArtProperty* r = FindOfficeArtProperty(Properties, OfficeArtProp::TextRight);
  const TOfficeArtProperty* l = FindOfficeArtProperty(Properties, OfficeArtProp::TextLeft);
  // The side margins always add to the inset, with 91440 EMU, a tenth of an inch, when the
  // property is absent. The sum is made in 64 bits and clamped.
  ins[2] = Integer(std::clamp<Int64>(Int64(ins[2]) + EMUToPixels(r ? r->Value : 91440), INT32_MIN, INT32_MAX));
  ins[0] = Integer(std::clamp<Int64>(Int64(ins[0]) + EMUToPixels(l ? l->Value : 91440), INT32_MIN, INT32_MAX));
  // Top and bottom take no margin property here; they get 5 pixels only when the inset is exactly
  // zero.
  if (ins[1] == 0) ins[1] = 5;
  if (ins[3] == 0) ins[3] = 5;
  return ins;
}

// APosition counts from 1. With counts 3 and 4, positions 1 to 3 use the first run and 4 to 7 the
// second; positions outside all runs give level 0.
SmallInt TOfficeArtShape::GetIndentLevel(Integer APosition) const {
  Int64 s = 1;
  for (const auto& r : MasterTextRuns) {
    if (APosition >= s && APosition < s + r.Count) return r.IndentLevel;
    s += std::max(0, r.Count);
  }
  return 0;
}

Cardinal TOfficeArtShape::ResolveColor(Cardinal AReference, TOfficeObject* AOwner) const {
  std::vector<Word> resolving;
  return ResolveColorDepth(AReference, AOwner, resolving);
}

Cardinal TOfficeArtShape::ResolvePropertyColor(TOfficeObject* AOwner, Word AId, Word AFallbackId) const {
  std::vector<Word> resolving;
  return ResolvePropertyDepth(AOwner, AId, AFallbackId, resolving);
}

// The fallback is tried only when AId is missing, and a fallback of 0 means there is none.
// AResolving holds the ids on the current chain: a fill colour of 0x100000F0 points at the fill
// colour itself, is found there and yields 0.
Cardinal TOfficeArtShape::ResolvePropertyDepth(TOfficeObject* AOwner, Word AId, Word AFallbackId,
                                               std::vector<Word>& AResolving) const {
  const TOfficeArtProperty* p = FindOfficeArtProperty(Properties, AId);
  if (!p && AFallbackId) p = FindOfficeArtProperty(Properties, AFallbackId);
  if (!p) return 0;
  // A reference that leads back to a property being resolved means no colour.
  if (std::find(AResolving.begin(), AResolving.end(), p->Id) != AResolving.end()) return 0;
  // The id actually found is recorded, which may be the fallback's, and it is removed afterwards
  // so that only the current chain counts as a loop.
  AResolving.push_back(p->Id);
  const Cardinal c = ResolveColorDepth(Cardinal(p->Value), AOwner, AResolving);
  AResolving.pop_back();
  return c;
}

Cardinal TOfficeArtShape::ResolveColorDepth(Cardinal AReference, TOfficeObject* AOwner,
                                            std::vector<Word>& AResolving) const {
  using namespace OfficeArtProp;
  // Must come first: a top byte of 0xFF also has both flag bits tested below set.
  if ((AReference >> 24) == 0xFF) return 0;
  if (AReference & 0x10000000) {
    const Cardinal index = AReference & 0xFFFF;
    if (index < 0xF0) return ColorToARGB(Integer(0x80000000u | index));
    switch (index) {
      case 0xF0: return ResolvePropertyDepth(AOwner, FillColor, 0, AResolving);
      case 0xF1: return ResolvePropertyDepth(AOwner, LineColor, FillColor, AResolving);
      case 0xF3: return ResolvePropertyDepth(AOwner, ShadowColor, 0, AResolving);
      case 0xF5: return ResolvePropertyDepth(AOwner, FillBackColor, 0, AResolving);
      case 0xF6: return ResolvePropertyDepth(AOwner, LineBackColor, 0, AResolving);
      case 0xF7: return ResolvePropertyDepth(AOwner, FillColor, LineColor, AResolving);
      default: return ColorToARGB(Integer(AReference & 0xFFFFFF));
    }
  }
  // The low byte is an index that the owner's GetColor takes in the top byte, so 0x08000004 is
  // asked for as 0x04000000. Without an owner there is nothing to look it up in.
  if (AReference & 0x08000000) {
    if (!AOwner) return 0;
    return SwapRedBlue(Cardinal(AOwner->GetColor(Integer((AReference & 0xFF) << 24))));
  }
  return ColorToARGB(Integer(AReference & 0xFFFFFF));
}

// Without a PosRelV property the answer is the paragraph, whatever PosV says. PosV matters only
// for the page case, where a missing one counts as 0.
TShapeVPositionAnchor TOfficeArtShape::GetVPositionAnchor() const {
  const TOfficeArtProperty* rel = FindOfficeArtProperty(Properties, OfficeArtProp::PosRelV);
  const TOfficeArtProperty* pos = FindOfficeArtProperty(Properties, OfficeArtProp::PosV);
  const Integer posv = pos ? pos->Value : 0;
  if (!rel) return TShapeVPositionAnchor::vaParagraph;
  // Measured from: 0 the margin, 1 the page, 2 the text (its paragraph), 3 the line.
  switch (rel->Value) {
    case 0: return TShapeVPositionAnchor::vaMargin;
    case 1:
      return posv == 3 ? TShapeVPositionAnchor::vaBottomMargin
                       : posv == 0 ? TShapeVPositionAnchor::vaPage : TShapeVPositionAnchor::vaTopMargin;
    case 3: return TShapeVPositionAnchor::vaLine;
    default: return TShapeVPositionAnchor::vaParagraph;
  }
}

Integer TOfficeArtShape::GetMasterShapeId() const {
  for (const auto& p : Properties)
    if (p.Id == OfficeArtProp::MasterShape) return p.Value;
  return 0;
}

// Checks the whole top level before any children, so a top-level shape wins over a child with the
// same id. Grandchildren are not searched.
TOfficeArtShape* TOfficeArtShapes::ShapeByID(Integer AId) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Shapes(i)->ShapeId == AId) return Shapes(i);
  for (Integer i = 0; i < Count(); ++i)
    if (const TOfficeArtShapes* c = Shapes(i)->Children)
      for (Integer j = 0; j < c->Count(); ++j)
        if (c->Shapes(j)->ShapeId == AId) return c->Shapes(j);
  return nullptr;
}

// With duplicate ids this can return a nested shape that precedes a top-level one, unlike
// ShapeByID.
TOfficeArtShape* TOfficeArtShapes::FindShapeByID(Integer AId) const { return OArtShapeFind(this, AId, 0); }
