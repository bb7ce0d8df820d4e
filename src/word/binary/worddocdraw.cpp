// Pictures and drawings of binary Word documents: the drawing group and drawings
// of the table stream, text boxes and their anchors, inline pictures of the data
// stream, and the HTML of pictures, text boxes and floating shapes.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "convert/officeutils.h"
#include "convert/wordmodel/worddocmodel.h"
#include "core/colors.h"
#include "core/htmlnode.h"
#include "core/markupescape.h"
#include "core/textutils.h"
#include "core/urlcoding.h"
#include "draw/docconverter.h"
#include "word/binary/worddoc.h"

namespace {

constexpr size_t WdrCcpText = 76, WdrCcpFtn = 80, WdrCcpHdd = 84, WdrCcpAtn = 92, WdrCcpEdn = 96, WdrCcpTxbx = 100;
constexpr size_t WdrPlcSpaMom = 474, WdrPlcSpaHdr = 482, WdrDggInfo = 554;
constexpr size_t WdrPlcftxbxTxt = 602, WdrPlcfHdrtxbxTxt = 618;
constexpr size_t WdrPicfSize = 68, WdrFbseSize = 36;
// Groups in groups: real drawings nest a few levels.
constexpr Integer WdrMaxGroupDepth = 32;

Integer WdrSum(Int64 A, Int64 B) { return WordClampInt(A + B); }

// The FSPA's wrap fields to the kinds the writer knows.
Byte WdrWrapKind(Integer Flags) {
  const Integer wr = (Flags >> 5) & 0xF;
  return wr >= 1 && wr <= 3 ? Byte(wr) : 0;
}
Byte WdrWrapSide(Integer Flags) {
  switch ((Flags >> 9) & 0xF) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    default: return 3;
  }
}

// A drawing colour (red in the low byte) as an opaque colour.
Cardinal WdrOpaque(Integer C) {
  const Cardinal v = Cardinal(C);
  return 0xFF000000u | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

String WdrPx(Integer V) { return IntToStr(V) + u"px"; }

}  // namespace

// ---- Reading -----------------------------------------------------------------------

void TWordDocument::ReadDrawingAnchors() {
  const Int64 base = Int64(FibLong(WdrCcpText)) + FibLong(WdrCcpFtn) + FibLong(WdrCcpHdd) + FibLong(WdrCcpAtn) +
                     FibLong(WdrCcpEdn);
  auto readBoxes = [&](size_t Fc, Int64 Base) {
    const TBytes d = TableData(Fc);
    if (d.size() <= 4) return;
    const size_t n = (d.size() - 4) / 26;
    for (size_t i = 0; i < n; ++i) {
      TWordTextBox box;
      const Int64 cp = WordLE32(d, 4 * i), next = WordLE32(d, 4 * (i + 1));
      box.StartPos = WordClampInt(Base + cp + 1);
      box.EndPos = WordClampInt(Base + next);
      box.ShapeId = WordLE32(d, 4 * (n + 1) + 22 * i + 14);
      box.Text = GetCPRangeText(box.StartPos, box.EndPos);
      TextBoxes.push_back(std::move(box));
    }
  };
  readBoxes(WdrPlcftxbxTxt, base);
  readBoxes(WdrPlcfHdrtxbxTxt, base + FibLong(WdrCcpTxbx));
  // The first text box of each shape id takes its anchor.
  std::unordered_map<Integer, size_t> boxOf;
  for (size_t i = TextBoxes.size(); i-- > 0;) boxOf[TextBoxes[i].ShapeId] = i;
  auto readAnchors = [&](size_t Fc, Int64 Base) {
    const TBytes d = TableData(Fc);
    if (d.size() <= 4) return;
    const size_t n = (d.size() - 4) / 30;
    for (size_t i = 0; i < n; ++i) {
      const size_t at = 4 * (n + 1) + 26 * i;
      TWordFloatPic a;
      a.AnchorPos = WordClampInt(Base + WordLE32(d, 4 * i));
      a.ShapeId = WordLE32(d, at);
      a.Left = WordLE32(d, at + 4);
      a.Top = WordLE32(d, at + 8);
      a.Right = WordLE32(d, at + 12);
      a.Bottom = WordLE32(d, at + 16);
      const Integer flags = WordLE16(d, at + 20);
      a.WrapKind = WdrWrapKind(flags);
      a.WrapSide = WdrWrapSide(flags);
      if (auto it = boxOf.find(a.ShapeId); it != boxOf.end()) {
        TWordTextBox& box = TextBoxes[it->second];
        box.Left = a.Left, box.Top = a.Top, box.Right = a.Right, box.Bottom = a.Bottom;
        box.AnchorPos = a.AnchorPos;
      }
      FloatPics.push_back(a);
    }
  };
  readAnchors(WdrPlcSpaMom, 0);
  readAnchors(WdrPlcSpaHdr, Int64(FibLong(WdrCcpText)) + FibLong(WdrCcpFtn));
}

void TWordDocument::ReadStoredPicture(TStream* Stream, Int64 Position, TOfficeArtPicture& Picture, bool Embedded) {
  Stream->SetPosition(Position);
  TOfficeArtBlipStoreEntry e;
  if (!ReadOfficeArtBlipStoreEntryFixed(Stream, e)) return;
  // An inline picture's entry in the Data stream holds its picture whatever its
  // delay offset says; the store's entries point into the main stream.
  if (e.DelayOffset == 0xFFFFFFFFu || Embedded) {
    const Int64 at = Stream->Position();
    ReadBlipStoreEntry(e, Stream, Picture);
    if (!Picture.Data.empty() || e.DelayOffset == 0xFFFFFFFFu || Int64(e.DelayOffset) >= FMainStream->Size()) return;
    Stream->SetPosition(at);
  }
  if (Int64(e.DelayOffset) < FMainStream->Size()) {
    // The picture itself lies in the main stream.
    FMainStream->SetPosition(e.DelayOffset);
    ReadBlipStoreEntry(e, FMainStream.get(), Picture);
  }
}

TOfficeArtShape* TWordDocument::LoadDrawingShape(TStream* Stream, Int64 End) {
  auto* shape = new TOfficeArtShape(this, true);
  shape->LoadFromStream(Stream, WordClampInt(End));
  return shape;
}

void TWordDocument::ReadDrawings() {
  const Int64 fc = Cardinal(FibLong(WdrDggInfo)), lcb = Cardinal(FibLong(WdrDggInfo + 4));
  if (fc == 0 || lcb == 0 || !FTableStream) return;
  TBytesStream* t = FTableStream.get();
  const Int64 size = t->Size();
  TOfficeArtRecordHeader h;
  t->SetPosition(std::min(fc, size));
  const bool ok = ReadOfficeArtHeader(t, h);
  Assert(ok && t->Position() + Int64(h.RecLen) <= size, u"Source\\office\\source\\htoffice");
  const Int64 dggEnd = t->Position() + Int64(h.RecLen);
  // The picture store and anything else of the drawing group.
  while (t->Position() < dggEnd && ReadOfficeArtHeader(t, h)) {
    const Int64 at = t->Position();
    const Int64 end = OfficeArtRecordEnd(h, at, dggEnd);
    if (h.RecType == 0xF001) continue;  // entered
    if (h.RecType == 0xF007) {
      auto pic = std::make_unique<TOfficeArtPicture>();
      ReadStoredPicture(t, at, *pic);
      Pictures.push_back(std::move(pic));
    }
    t->SetPosition(end);
  }
  t->SetPosition(dggEnd);
  // The drawings (main document, headers), each a container of shapes and groups.
  const Int64 limit = std::min(size, fc + lcb);
  while (t->Position() + 1 + 8 + 16 <= limit) {
    t->Seek(1, soCurrent);  // dgglbl
    if (!ReadOfficeArtHeader(t, h)) break;
    const Int64 dgEnd = OfficeArtRecordEnd(h, t->Position(), size);
    t->Seek(16, soCurrent);  // FDG
    TOfficeArtShape* group = nullptr;
    Integer depth = 0;
    bool groupEntered = false;
    Int64 groupEnd = 0;
    while (t->Position() < dgEnd && ReadOfficeArtHeader(t, h)) {
      const Int64 at = t->Position();
      const Int64 end = OfficeArtRecordEnd(h, at, dgEnd);
      while (group && group->GroupEnd <= at - 8) group = group->Parent, --depth;
      if (h.RecType == 0xF004) {
        TOfficeArtShape* shape = LoadDrawingShape(t, end);
        if (group) {
          if (!group->Children) group->Children = new TOfficeArtShapes();
          group->Children->Add(shape);
          shape->Parent = group;
        } else {
          Shapes.Add(shape);
        }
        if (groupEntered) {
          shape->GroupEnd = WordClampInt(groupEnd);
          group = shape;
          ++depth;
          groupEntered = false;
        }
        t->SetPosition(end);
      } else if (h.RecType == 0xF003 && depth < WdrMaxGroupDepth) {
        groupEntered = true;
        groupEnd = end;
      } else {
        t->SetPosition(end);
      }
    }
    t->SetPosition(dgEnd);
  }
}

TOfficeArtPicture* TWordDocument::GetPicture(Integer Index) {
  return Index >= 0 && size_t(Index) < Pictures.size() ? Pictures[size_t(Index)].get() : nullptr;
}

TOfficeText TWordDocument::GetOfficeText(Integer Index) {
  TOfficeText r;
  const Integer i = Integer(Cardinal(Index) >> 16) - 1;
  if (i >= 0 && size_t(i) < TextBoxes.size()) r.Text = TextBoxes[size_t(i)].Text;
  return r;
}

TBytes TWordDocument::GetResource(const String& Id) {
  // "P" + n: the n-th picture of the data stream; other ids name the picture store.
  if (!Id.starts_with(u"P")) return THtOfficeBinaryDocument::GetResource(Id);
  Integer n = 0;
  if (!ResourceIndex(Id.substr(1), n) || size_t(n) >= InlinePictures.size()) return TBytes();
  const TWordPicture& p = InlinePictures[size_t(n)];
  TOfficeArtPicture pic;
  ReadStoredPicture(p.Stream, p.Position, pic, true);
  return pic.Data;
}

// ---- Writing -----------------------------------------------------------------------

THtmlNode* TWordDocument::WritePicture(const TBytes& Bytes, const String& Type, Integer Width, Integer Height,
                                      const String& Id) {
  if (Type == u"EMF" || Type == u"WMF") {
    IPtr<IHtImageConverter> c = THtDocumentConverter::ImageConverter();
    if (!c) return nullptr;
    TBytes data = Bytes;
    const String svg = c->EMFtoSVG(this, data, Width, Height, String(), !ImagesEnabled);
    if (!svg.empty()) FCurrent->AddHTML(svg);
    return nullptr;
  }
  if (!ImagesEnabled) return nullptr;
  THtmlNode* img = AddChildNode(u"img");
  img->SetAttr(u"width", IntToStr(Width));
  img->SetAttr(u"height", IntToStr(Height));
  if (EmbedImages || Id.empty()) {
    img->SetAttr(u"src", u"data:image/" + Type + u";base64," + BytesToBase64(Bytes));
  } else {
    img->SetAttr(u"loading", u"lazy");
    img->SetAttr(u"src", ImageURLPrefix + Id);
  }
  return img;
}

void TWordDocument::WriteInlinePicture(Integer Offset) {
  DataBytes();
  TBytesStream* d = FDataStream.get();
  if (!d || Offset < 0 || Int64(Offset) + Int64(WdrPicfSize) > d->Size()) return;
  const TBytes& b = d->Bytes();
  const size_t o = size_t(Offset);
  const Int64 lcb = Cardinal(WordLE32(b, o));
  const Integer mm = WordLE16(b, o + 6);
  const Integer dxaGoal = SmallInt(WordLE16(b, o + 28)), dyaGoal = SmallInt(WordLE16(b, o + 30));
  const Integer mx = WordLE16(b, o + 32), my = WordLE16(b, o + 34);
  const Int64 end = std::min<Int64>(d->Size(), Int64(Offset) + lcb);
  Int64 pos = Int64(Offset) + Int64(WdrPicfSize);
  // A linked picture as LibreOffice writes it (mode 94) is its file's name alone: the
  // file a document names is not read, the picture's room in the line is kept.
  const bool linked = mm == 94;
  if (mm == 102 || linked) pos += 1 + (pos < d->Size() ? b[size_t(pos)] : 0);
  const Integer w = std::max(0, Integer(std::lround(TwipsToPixelsF(dxaGoal) * mx / 1000.0)));
  const Integer hgt = std::max(0, Integer(std::lround(TwipsToPixelsF(dyaGoal) * my / 1000.0)));
  String shapeHtml;
  TOfficeArtPicture pic;
  Integer n = -1;
  d->SetPosition(pos);
  TOfficeArtRecordHeader h;
  if (pos < end && ReadOfficeArtHeader(d, h)) {
    const Int64 recEnd = OfficeArtRecordEnd(h, d->Position(), end);
    if (h.RecType == 0xF004) {
      TOfficeArtShape* shape = LoadDrawingShape(d, recEnd);
      Shapes.Add(shape);
      // The picture an inline shape names is the entry that follows it here, written
      // below; the table stream's store picture of that number is another one.
      std::erase_if(shape->Properties, [](const TOfficeArtProperty& P) { return P.Id == OfficeArtProp::Picture; });
      shapeHtml = Trim(shape->AsHTML(this, u"position: absolute;"));
    }
    d->SetPosition(recEnd);
    if (d->Position() < end && ReadOfficeArtHeader(d, h) && h.RecType == 0xF007) {
      n = Integer(InlinePictures.size());
      InlinePictures.push_back({d, d->Position()});
      ReadStoredPicture(d, d->Position(), pic, true);
      if (pic.Data.empty()) {
        InlinePictures.pop_back();
        n = -1;
      }
    }
  }
  if (shapeHtml.empty() && n < 0 && !linked) return;
  // The picture and what its shape draws (fill, outline) share one box that stays in
  // the line of text: the shape on its own would be a block and break the line.
  THtmlNode* keep = FCurrent;
  THtmlNode* box = AddChildNode(u"span");
  box->SetAttr(u"style", u"position: relative; display: inline-block; width: " + WdrPx(w) + u"; height: " + WdrPx(hgt) +
                             u";");
  FCurrent = box;
  if (!shapeHtml.empty()) box->AddHTML(shapeHtml);
  const Integer drawn = box->GetCount();
  if (n >= 0) WritePicture(pic.Data, pic.Format, w, hgt, u"P" + IntToStr(n));
  // Positioned like the shape, the picture is painted over the shape's fill.
  for (Integer i = drawn; i < box->GetCount(); ++i)
    if (THtmlNode* e = box->Node(i); !e->Tag().empty())
      e->SetAttr(u"style", u"position: relative;" + e->GetAttribute(u"style"));
  FCurrent = keep;
  // Nothing to show (a picture with images off): no empty box either.
  if (box->GetCount() == 0 && !linked) keep->DeleteChild(box);
}

namespace {

template <class T>
void WdrIndexAnchors(const std::vector<T>& Items, std::vector<std::pair<Integer, Integer>>& Order) {
  if (Order.size() == Items.size()) return;
  Order.clear();
  for (size_t i = 0; i < Items.size(); ++i) Order.emplace_back(Items[i].AnchorPos, Integer(i));
  std::sort(Order.begin(), Order.end());
}

}  // namespace

Integer TWordDocument::FindFloatPic(Integer First, Integer Last) const {
  WdrIndexAnchors(FloatPics, FFloatOrder);
  Integer r = -1;
  for (auto it = std::lower_bound(FFloatOrder.begin(), FFloatOrder.end(), std::make_pair(First, Integer(INT32_MIN)));
       it != FFloatOrder.end() && it->first <= Last; ++it)
    if (r < 0 || it->second < r) r = it->second;
  return r;
}

Integer TWordDocument::FindTextBox(Integer Position) const {
  WdrIndexAnchors(TextBoxes, FTextBoxOrder);
  auto it = std::lower_bound(FTextBoxOrder.begin(), FTextBoxOrder.end(), std::make_pair(Position, Integer(INT32_MIN)));
  return it != FTextBoxOrder.end() && it->first == Position ? it->second : -1;
}

bool TWordDocument::WriteTextBox(Integer Index, String& HTML) {
  if (Index < 0 || size_t(Index) >= TextBoxes.size()) return false;
  if (std::find(FOpenTextBoxes.begin(), FOpenTextBoxes.end(), Index) != FOpenTextBoxes.end()) return false;
  const TWordTextBox box = TextBoxes[size_t(Index)];
  TCSSStyleSet s;
  s.SetValue(u"display", u"inline-block");
  s.SetValue(u"resize", u"both");
  s.SetValue(u"draggable", u"true");
  s.SetValue(u"width", WdrPx(TwipsToPixels(WdrSum(box.Right, -Int64(box.Left)))));
  s.SetValue(u"height", WdrPx(TwipsToPixels(WdrSum(box.Bottom, -Int64(box.Top)))));
  if (RenderingFooter) {
    s.SetValue(u"position", u"absolute");
    s.SetValue(u"top", WdrPx(WordClampInt(Int64(TwipsToPixels(box.Top)) + FooterDistance + MarginBottom -
                                          Int64(std::lround(PageHeight)))));
    s.SetValue(u"left", WdrPx(WdrSum(TwipsToPixels(box.Left), MarginLeft)));
  }
  TOfficeArtShape* shape = Shapes.ShapeByID(box.ShapeId);
  if (shape) {
    const TShapeVPositionAnchor va = shape->GetVPositionAnchor();
    if (!RenderingFooter && (va == TShapeVPositionAnchor::vaPage || va == TShapeVPositionAnchor::vaTopMargin)) {
      if (Integer i; s.Find(u"display", i)) s.Delete(i);
      s.SetValue(u"position", u"absolute");
      s.SetValue(u"top", WdrPx(WdrSum(TwipsToPixels(box.Top), -Int64(MarginTop))));
      s.SetValue(u"left", WdrPx(TwipsToPixels(box.Left)));
    }
    const TOfficeArtProperty* color = FindOfficeArtProperty(shape->Properties, OfficeArtProp::LineColor);
    if (color || FindOfficeArtProperty(shape->Properties, OfficeArtProp::LineStyle))
      s.SetValue(u"border", u"solid " + ColorToHTML(WdrOpaque(color ? color->Value : 0)) + u" 1px");
    // The box's fill, unless the shape says it is not filled.
    const TOfficeArtProperty* fill = FindOfficeArtProperty(shape->Properties, OfficeArtProp::FillColor);
    if (fill && OfficeArtFlagOn(shape->Properties, OfficeArtFlag::Filled))
      s.SetValue(u"background-color", ColorToHTML(WdrOpaque(fill->Value)));
  }
  HTML += u"<div style=\"" + EncodeHTMLAttr(s.AsString()) + u"\">";
  FOpenTextBoxes.push_back(Index);
  HTML += CPRangeHTML(box.StartPos, box.EndPos);
  FOpenTextBoxes.pop_back();
  HTML += u"</div>";
  return shape != nullptr;
}

void TWordDocument::WriteFloatingShape(Integer First, Integer Last, bool InlineAllowed) {
  const Integer index = FindFloatPic(First, Last);
  if (index < 0 || !FCurrent) return;
  const TWordFloatPic& a = FloatPics[size_t(index)];
  TOfficeArtShape* shape = Shapes.FindShapeByID(a.ShapeId);
  if (!shape) return;
  // The size is rounded as one length: rounding both edges could lose a pixel.
  TRect r{TwipsToPixels(a.Left), TwipsToPixels(a.Top), 0, 0};
  r.Right = WdrSum(r.Left, TwipsToPixels(WdrSum(a.Right, -Int64(a.Left))));
  r.Bottom = WdrSum(r.Top, TwipsToPixels(WdrSum(a.Bottom, -Int64(a.Top))));
  // A shape that draws nothing (a picture frame whose picture was never stored) still
  // takes its room in the text, as a blank box, where the text flows around it.
  auto flowing = [&](const String& Extra) {
    const String own = shape->AsHTML(this, Extra, &r);
    if (!own.empty()) return own;
    return u"<div style=\"width: " + WdrPx(WdrSum(r.Right, -Int64(r.Left))) + u"; height: " +
           WdrPx(WdrSum(r.Bottom, -Int64(r.Top))) + u";\"></div>";
  };
  String html;
  if (a.WrapKind == 3 && InlineAllowed) {
    const TShapeVPositionAnchor va = shape->GetVPositionAnchor();
    if (va == TShapeVPositionAnchor::vaPage || va == TShapeVPositionAnchor::vaTopMargin) {
      r.Top = WdrSum(r.Top, -Int64(MarginTop));
      r.Bottom = WdrSum(r.Bottom, -Int64(MarginTop));
      html = shape->AsHTML(this, u"position: absolute;", &r);
    } else {
      // The holder takes no room and stays in the line (a block would break it at an
      // anchor inside a paragraph), its top at the line's top.
      html = u"<div style=\"position:relative; display: inline-block; vertical-align: top;\">" +
             shape->AsHTML(this, u"position: absolute;", &r) + u"</div>";
    }
  } else if (a.WrapKind == 0 || a.WrapKind == 2) {
    static const char16_t* const clear[] = {u"", u"clear: left;", u"clear: right;", u"clear: both;"};
    const Integer left = r.Left;
    r.Right = WdrSum(r.Right, -Int64(left));
    r.Left = 0;
    // The float is the containing block of what the shape draws absolutely (its SVG).
    html = u"<div style=\"" + String(left <= 200 ? u"float: left;margin: 10px;" : u"float: right;margin: 10px;") +
           clear[a.WrapSide & 3] + u"position: relative;\">" + flowing(u"position: relative;") + u"</div>";
  } else {
    html = u"<div style=\"position:relative; display: inline-block;\">" + flowing(u"position: relative;") + u"</div>";
  }
  FCurrent->AddHTML(html);
}
