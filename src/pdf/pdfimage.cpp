/*
 * Turns a PDF image stream into an encoded picture and writes it into the page as an HTML image or
 * an SVG pattern. The constructor reads size, depth, colour space and filter from the dictionary;
 * Prepare decodes, masks and encodes; Draw then reads Data and Hidden, so it has to come after
 * Prepare. Data holds first the coded bytes, then the samples, then the finished picture, with
 * Bitmap as the working copy in between. BitsPerComponent and Components follow the samples as
 * they change. A mask is a second TPDFImage that ApplyMasks builds and decodes with KeepStreamData
 * set.
 */
#include "pdf/pdfimage.h"

#include <algorithm>
#include <cmath>

#include "core/colors.h"
#include "core/serialize.h"
#include "core/urlcoding.h"
#include "draw/docconverter.h"
#include "pdf/pdfccitt.h"
#include "pdf/pdfcolorspace.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfjbig2.h"
#include "pdf/pdfobjects.h"
#include "pdf/pdfoutput.h"
#include "pdf/pdfprocessor.h"

VM_IMPLEMENT_CLASS(TPDFImage)

namespace {

TPDFDictionary* ImageDict(TPDFObject* o) {
  return o && o->Is<TPDFDictionary>() ? static_cast<TPDFDictionary*>(o) : nullptr;
}

bool Contains(const String& AText, StringView APart) { return AText.find(APart) != String::npos; }

// The first two numbers of a Decode array, when it has them.
bool DecodePair(TPDFDictionary* D, Double& A, Double& B) {
  TPDFObject* o = D ? D->GetObject(u"Decode") : nullptr;
  if (!o || !o->Is<TPDFArray>() || static_cast<TPDFArray*>(o)->Count() < 2) return false;
  auto* a = static_cast<TPDFArray*>(o);
  TPDFObject* x = a->GetItem(0);
  TPDFObject* y = a->GetItem(1);
  if (!x || !y || !x->Is<TPDFNumberObject>() || !y->Is<TPDFNumberObject>()) return false;
  A = x->GetNumber();
  B = y->GetNumber();
  return true;
}

// Rounds first, then clamps, so 300 gives 255 and -4 gives 0.
Byte ToByte(Double v) { return Byte(std::clamp(PDFRoundToInteger(v), 0, 255)); }

}  // namespace

TPDFImage::TPDFImage(TPDFStreamObject* AStream, TPDFDictionary* AResources) : Stream(AStream), Resources(AResources) {
  TPDFDocument* doc = Stream->Document;
  TPDFDictionary* d = Stream->Dict;
  if (!d) {
    ColorSpace.reset(ResolveColorSpace(doc, nullptr, u"DeviceRGB"));
    Components = 3;
    return;
  }
  Width = d->GetInteger(u"Width", 0);
  Height = d->GetInteger(u"Height", 0);
  BitsPerComponent = d->GetInteger(u"BitsPerComponent", 8);
  // A stencil's samples are single bits, BitsPerComponent given or not.
  if (d->GetString(u"ImageMask") == u"true") BitsPerComponent = 1;
  if (d->Has(u"ColorSpace")) {
    TPDFObject* v = d->GetObject(u"ColorSpace");
    if (Resources && v && v->IsExactly<TPDFNameObject>())
      if (TPDFDictionary* spaces = ImageDict(Resources->GetObject(u"ColorSpace"))) v = spaces->GetObject(v->AsString());
    // A name that the resources do not list, such as that of a device space, is resolved as it
    // stands.
    if (!v) v = d->GetObject(u"ColorSpace");
    ColorSpace.reset(ResolveColorSpace(doc, v, String()));
  } else {
    ColorSpace.reset(
        ResolveColorSpace(doc, nullptr, BitsPerComponent == 1 || BitsPerComponent == 4 ? u"DeviceGray" : u"DeviceRGB"));
  }
  Components = ColorSpace->InComponentCount();
  TPDFObject* parms = d->GetObject(u"DecodeParms");
  if (parms && parms->Is<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(parms);
    for (Integer i = 0; i < a->Count(); ++i)
      if (TPDFDictionary* first = ImageDict(a->GetItem(i))) {
        parms = first;
        break;
      }
  }
  if (TPDFDictionary* p = ImageDict(parms)) {
    // The decode parameters win over the colour space's component count and the image's own depth.
    Components = p->GetInteger(u"Colors", Components);
    BitsPerComponent = p->GetInteger(u"BitsPerComponent", BitsPerComponent);
  }
  if (TPDFObject* f = d->GetObject(u"Filter")) {
    if (f->IsExactly<TPDFNameObject>()) {
      Filter = f->AsString();
    } else if (f->Is<TPDFArray>()) {
      auto* a = static_cast<TPDFArray*>(f);
      // An empty filter array makes the constructor throw, so callers get no image object.
      // Otherwise the last filter counts, because filters are undone in the listed order and the
      // last one yields the picture: ASCII85Decode followed by DCTDecode is a JPEG.
      if (a->Count() == 0) throw EListError(u"List index out of bounds (%d)", {Int64(-1)});
      if (TPDFObject* last = a->GetItem(a->Count() - 1)) Filter = last->AsString();
    }
  }
}

TPDFImage::~TPDFImage() = default;

bool TPDFImage::HasMask() {
  TPDFDictionary* d = Stream->Dict;
  return d && (d->GetObject(u"Mask") || d->GetObject(u"SMask"));
}

// The product is taken in 64 bits, since 65536 by 65536 would overflow 32. A true result also
// means that both sides can be divided by.
bool TPDFImage::PixelsFit() const {
  return Width > 0 && Height > 0 && Int64(Width) * Height <= PDFMaxImagePixels;
}

bool TPDFImage::DecodeInverted() {
  Double a = 0, b = 0;
  return BitsPerComponent == 1 && Components == 1 && DecodePair(Stream->Dict, a, b) && a > b;
}

// Decoded is set where a filter branch really produced samples, and the steps after the branches
// depend on it. Their order matters: samples are brought to 8 bits, the Decode array is applied,
// and only then is the bitmap built and its colours converted.
void TPDFImage::Decode() {
  IPtr<IHtImageConverter> conv = THtDocumentConverter::ImageConverter();
  if (Contains(Filter, u"DCTDecode")) {
    FJPEG = true;
    if (conv) {
      Data = Stream->GetData();
      Integer bytes = Components;
      // The count goes in as the colour space gives it and comes back as the JPEG has it, which
      // then replaces Components.
      Decoded = conv->DecodeJPEG(Data, bytes);
      if (Decoded) {
        Components = bytes;
        BitsPerComponent = 8;
      }
    }
  } else if (Contains(Filter, u"JPXDecode")) {
    if (conv) {
      Data = Stream->GetData();
      Decoded = conv->DecodeJPEG2000(Data);
    }
  } else if (Contains(Filter, u"CCITTFaxDecode") || Contains(Filter, u"CCF")) {
    Data = Stream->GetData();
    try {
      TPDFCCITTFaxDecoder fax(Stream->Dict ? Stream->Dict->GetObject(u"DecodeParms") : nullptr);
      // The decoder works on a copy, so Data still holds the coded bytes when it throws.
      TBytes rows = Data;
      fax.Decode(rows);
      Data = std::move(rows);
      Decoded = true;
    } catch (const EHtOfficeException&) {
      // A damaged fax picture stays undecoded; the page goes on.
    }
  } else if (Contains(Filter, u"JBIG2Decode")) {
    Data = Stream->GetData();
    TPDFObject* parms = Stream->Dict ? Stream->Dict->GetObject(u"DecodeParms") : nullptr;
    TPDFObject* g = parms && parms->Is<TPDFDictionary>() ? static_cast<TPDFDictionary*>(parms)->GetObject(u"JBIG2Globals")
                                                         : nullptr;
    const TBytes* globals = g && g->Is<TPDFStreamObject>() ? &static_cast<TPDFStreamObject*>(g)->GetData() : nullptr;
    try {
      Data = JBIG2Decode(Data, globals);
      Decoded = true;
    } catch (const EHtOfficeException&) {
      // A damaged JBIG2 picture stays undecoded, as a damaged fax picture does:
      // one picture must not end the page and the document.
    }
  } else if (Filter.empty() || Filter == u"FlateDecode" || Filter == u"LZWDecode" || Filter == u"ASCII85Decode" ||
             Filter == u"ASCIIHexDecode" || Filter == u"RunLengthDecode") {
    Data = Stream->GetData();
    Decoded = true;
  }
  if (!Data.empty() && Decoded && PixelsFit() && BitsPerComponent == 16 && !FJPEG) {
    // Samples of 16 bits are big-endian; the bitmaps read 16 and 48 bits as
    // little-endian 5-5-5 and BGR words. Their high bytes keep what a page shows.
    const size_t n = Data.size() / 2;
    // Copying in place works from front to back because the read position never falls behind the
    // write position. Bytes 12 34 AB CD become 12 AB.
    for (size_t i = 0; i < n; ++i) Data[i] = Data[2 * i];
    Data.resize(n);
    BitsPerComponent = 8;
  }
  // Remembers the depth before ExpandSamples raises it to 8; Decode pairs and colour keys of
  // indexed or low-depth pictures are given in the coded range.
  FSampleBits = BitsPerComponent;
  if (!Data.empty() && Decoded && PixelsFit() && !FJPEG && !KeepStreamData &&
      !(Stream->Dict && Stream->Dict->GetString(u"ImageMask") == u"true")) {
    // Must run first, since ApplyDecodeArray accepts 8-bit samples only. Stencils skip both
    // because Prepare paints them as 1-bit bitmaps, and masks because ApplyMasks handles their
    // inversion.
    ExpandSamples();
    ApplyDecodeArray();
  }
  if (!Data.empty() && Decoded && PixelsFit()) {
    THtBitmapData* b = GetBitmap();
    // Single-component 1-bit samples stay packed and so miss the Decode table; a reversed pair is
    // applied here by inverting the bitmap.
    if (!KeepStreamData && b->PixelBits() == 1 && DecodeInverted()) b->InvertComponents();
    if (!ColorSpace->IsIdentity()) {
      // The inversion has to precede either conversion, because afterwards the four separate
      // components are gone.
      if (ColorSpace->InComponentCount() == 4 && BitsPerComponent >= 8 && FJPEG) b->InvertComponents();
      if (ColorSpace->IsExactly<TPDFDeviceCMYKColorSpace>() && b->PixelBits() == 32)
        b->CMYKtoRGBA();
      else
        b->Convertto32(ColorSpace.get());
    } else if ((ColorSpace->Is<TPDFDeviceRGBColorSpace>() || ColorSpace->InComponentCount() == 3) && !FJPEG) {
      b->BGRtoRGB();
    }
  }
  // The image holds its samples now; a mask stream keeps its bytes for the
  // other images that share it.
  if (!KeepStreamData) TBytes().swap(Stream->Data);
}

void TPDFImage::ExpandSamples() {
  const Integer bpc = BitsPerComponent;
  // One-bit data of a single component stays packed, as the bitmap can hold it directly.
  if (!(bpc == 2 || bpc == 4 || (bpc == 1 && Components > 1)) || Components > 4) return;
  // Each row starts on a whole byte: 5 samples of 4 bits take 20 bits and thus 3 bytes, the last
  // half byte being padding that the output drops.
  const Int64 perRow = Int64(Width) * Components, rowBytes = (perRow * bpc + 7) / 8;
  // Short data keeps the path that guesses the depth from its size.
  if (Int64(Data.size()) < rowBytes * Height) return;
  const bool indexed = ColorSpace->Is<TPDFIndexedColorSpace>();
  const Integer top = (1 << bpc) - 1;
  // The caller has checked PixelsFit, so this is at most four bytes for each permitted pixel.
  TBytes out(size_t(perRow * Height));
  Byte* o = out.data();
  for (Int64 y = 0; y < Height; ++y) {
    const Byte* row = Data.data() + y * rowBytes;
    for (Int64 i = 0, bit = 0; i < perRow; ++i, bit += bpc) {
      // Samples are packed high bits first: at 2 bits, sample 1 starts at bit 2 and is shifted
      // down by 4. A 4-bit value of 10 becomes 170, but as a palette index it has to stay 10.
      const Integer v = (row[bit >> 3] >> (8 - bpc - (bit & 7))) & top;
      *o++ = Byte(indexed ? v : v * 255 / top);
    }
  }
  Data.swap(out);
  BitsPerComponent = 8;
}

void TPDFImage::ApplyDecodeArray() {
  if (BitsPerComponent != 8 || Components <= 0 || Components > 4 || !Stream->Dict) return;
  TPDFObject* o = Stream->Dict->GetObject(u"Decode");
  if (!o || !o->Is<TPDFArray>()) return;
  auto* a = static_cast<TPDFArray*>(o);
  if (a->Count() < 2 * Components) return;
  const bool indexed = ColorSpace->Is<TPDFIndexedColorSpace>();
  // The highest coded value, 15 for 4-bit samples. With the pair 0 15, index 3 maps to 3 and the
  // table changes nothing.
  const Double top = Double((1 << std::min(FSampleBits, 8)) - 1);
  Byte table[4][256];
  bool any = false;
  for (Integer c = 0; c < Components; ++c) {
    TPDFObject* x = a->GetItem(2 * c);
    TPDFObject* y = a->GetItem(2 * c + 1);
    // Data is still untouched here, so one bad entry drops the whole array rather than applying
    // half of it.
    if (!x || !y || !x->Is<TPDFNumberObject>() || !y->Is<TPDFNumberObject>()) return;
    const Double lo = x->GetNumber(), hi = y->GetNumber();
    for (Integer v = 0; v < 256; ++v) {
      // Indices map through the pair as they were coded; other samples, held
      // as 0-255, through the pair as a share of the full range.
      const Double d = indexed ? lo + (v <= top ? v : top) * (hi - lo) / top : (lo + v / 255.0 * (hi - lo)) * 255;
      // For a sample that is no index, the pair 1 0 turns 0 into 255 and 255 into 0.
      table[c][v] = ToByte(d);
      any = any || table[c][v] != v;
    }
  }
  if (!any) return;
  // Rows of 8-bit samples have no padding, so the position modulo Components gives the component.
  for (size_t i = 0; i < Data.size(); ++i) Data[i] = table[i % size_t(Components)][Data[i]];
}

// The bitmap is built once and then reused, so Data must be final before the first call. The
// result is never null; unusable sizes or data leave it 0 by 0, which callers have to expect.
THtBitmapData* TPDFImage::GetBitmap() {
  if (Bitmap) return Bitmap.get();
  Bitmap = std::make_unique<THtBitmapData>(0, 0, 24);
  if (!PixelsFit() || Components <= 0 || Components > 32 || Data.empty()) return Bitmap.get();
  const Int64 size = Int64(Data.size());
  const Int64 depth = Int64(BitsPerComponent) * Components;
  const Int64 rowBytes = (Int64(Width) * depth + 7) / 8;
  TBytes rows = Data;
  Int64 bits = 0;
  if (BitsPerComponent > 0 && depth <= 48 && size >= rowBytes * Height) {
    // Whole rows as the dictionary describes them (padded rows of a whole
    // multiple, or trailing bytes cut off).
    bits = depth;
    // For 10 by 3 gray pixels of 8 bits, 31 bytes are cut to 30, while 36 bytes stay as three rows
    // of 12.
    if (size % Height != 0) rows.resize(size_t(rowBytes * Height));
  } else {
    // Guesses the depth from the amount of data: 5000 bytes for 100 by 100 gray pixels give 4
    // bits. Less than one bit for each sample gives 0, and the bitmap stays empty. The checks
    // above keep the divisor from being zero.
    const Int64 bpc = size * 8 / (Int64(Width) * Height * Components);
    if (bpc > 0 && bpc * Components <= 48) bits = bpc * Components;
    BitsPerComponent = Integer(std::min<Int64>(bpc, 1 << 30));
  }
  if (bits > 0 && size >= Height) Bitmap->SetData(std::move(rows), Width, Height, Integer(bits));
  return Bitmap.get();
}

void TPDFImage::ApplyMasks(TPDFDictionary* AResources) {
  if (!Decoded || !Stream->Dict) return;
  TPDFDictionary* d = Stream->Dict;
  TPDFObject* m = d->GetObject(u"Mask");
  bool soft = false;
  if (!m) {
    m = d->GetObject(u"SMask");
    soft = true;
  }
  if (!m) return;
  if (m->Is<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(m);
    auto num = [a](Integer i) {
      TPDFObject* o = a->GetItem(i);
      return o ? o->GetNumber() : 0.0;
    };
    // Key ranges are in coded sample values: scaled to bytes below 8 bits.
    const Double top = FSampleBits > 0 && FSampleBits < 8 ? Double((1 << FSampleBits) - 1) : 255;
    if (a->Count() > 5) {
      // A 4-bit key of 10 becomes 170, the value ExpandSamples gave that sample. 255 divides
      // evenly by 1, 3 and 15, so both scalings agree.
      auto key = [&](Integer i) { return ToByte(num(i) * 255 / top); };
      GetBitmap()->ApplyColorRangeMask(key(0), key(1), key(2), key(3), key(4), key(5));
    } else if (a->Count() == 2 && Components == 1 && ColorSpace->IsIdentity()) {
      // One gray component: the samples in the range, scaled to bytes.
      const Byte lo = ToByte(num(0) * 255 / top), hi = ToByte(num(1) * 255 / top);
      GetBitmap()->ApplyColorRangeMask(lo, hi, lo, hi, lo, hi);
    }
    return;
  }
  if (!m->Is<TPDFStreamObject>()) return;
  auto* ms = static_cast<TPDFStreamObject*>(m);
  // A picture that names itself as its mask stays unmasked.
  if (ms == Stream) return;
  ms->EnsureDecoded();
  TPDFImage k(ms, AResources);
  // Has to be set before Decode, which would otherwise empty the mask's stream.
  k.KeepStreamData = true;
  // Decode does not look at the mask's own Mask or SMask, so masks cannot lead into a cycle.
  k.Decode();
  if (k.Data.empty()) return;
  THtBitmapData* kb = k.GetBitmap();
  if (soft) {
    // Decode leaves a reversed pair unapplied when KeepStreamData is set, so the inversion of a
    // soft mask is done here.
    Double a = 0, b = 0;
    if ((k.BitsPerComponent == 1 || (DecodePair(ms->Dict, a, b) && a > b)) && (kb->PixelBits() == 1 || kb->PixelBits() == 8))
      kb->InvertComponents();
  }
  THtBitmapData* img = GetBitmap();
  // An empty picture or an empty mask: nothing to mask.
  if (img->Width() <= 0 || img->Height() <= 0 || kb->Width() <= 0 || kb->Height() <= 0) return;
  // A picture narrower than its mask grows to the mask's width in proportion: 100 by 50 under a
  // mask 400 wide becomes 400 by 200. Past the pixel limit it keeps its size.
  if (img->Width() < k.Width) {
    const Int64 h = std::llround(Double(img->Height()) * k.Width / img->Width());
    if (h > 0 && Int64(k.Width) * h <= PDFMaxImagePixels) img->Resize(k.Width, Integer(h));
  }
  img->ApplyMask(kb);
}

void TPDFImage::Prepare(Cardinal AFillColor) {
  Prepared = true;
  // A JPEG that needs neither colour conversion nor a mask is passed on in its coded form, without
  // a loss from decoding and encoding again.
  if (Filter == u"DCTDecode" && ColorSpace->InComponentCount() <= 3 && ColorSpace->IsIdentity() && !HasMask()) {
    Data = Stream->GetData();
    return;
  }
  Decode();
  if (Data.empty()) return;
  ApplyMasks(Resources);
  // Nothing would show, so the data is dropped and Hidden makes Draw return at once.
  if (Bitmap && Bitmap->IsClear) {
    Data.clear();
    Bitmap.reset();
    Hidden = true;
    return;
  }
  if (Decoded) {
    THtBitmapData* b = GetBitmap();
    // The fill colour becomes part of the stencil's pixels, so the prepared picture suits this one
    // colour.
    if (Stream->Dict && Stream->Dict->GetString(u"ImageMask") == u"true" && b->PixelBits() == 1)
      b->ApplyColorMask(AFillColor);
    // The raw bitmap data remains the result when there is no converter to make a PNG.
    Data = b->Data();
    if (IPtr<IHtImageConverter> conv = THtDocumentConverter::ImageConverter()) {
      Data.clear();
      conv->EncodePNG(*b, Data);
    }
  }
  Bitmap.reset();
}

void TPDFImage::Draw(TPDFoutput* AOutput, TPDFProcessor* AProcessor) {
  if (Hidden) return;
  TPDFDocument* doc = Stream->Document;
  const TPDFState& s = *AProcessor->State;
  String url;
  // A stream with object number 0 has no number to build an address from, so its bytes go into the
  // page itself. The linked form carries the fill colour too, because one stencil gives a
  // different picture for each colour.
  if (doc->EmbedImages || Stream->ObjNum == 0)
    url = u"data:image/bitmap;base64," + BytesToBase64(Data);
  else
    url = doc->ImageURLPrefix + IntToStr(Stream->ObjNum) + u"." + ColorToHex(s.FillColor);
  const THtCustomPath* clip = AProcessor->ClipPath.get();
  // Under a clip that is no rectangle the picture fills the clip path, stretched
  // over its bounding box.
  if (!clip || clip->Empty() || clip->IsRect()) {
    THtMatrixData m = s.CTM;
    THtMatrixData flip;
    // Maps y to 1 - y: the PDF unit square has its origin at the bottom, an HTML image at the top.
    flip.Init(1, 0, 0, -1, 0, 1);
    m.Multiply(flip);
    PDFSanitizeMatrix(m);
    String html = u"<img loading=\"lazy\" style=\"transform:" + m.AsString(true) + u";";
    if (std::fabs(s.FillAlpha - 1) > 1e-12) html += u"opacity:" + PDFPx(s.FillAlpha, 2);
    html += u"\" src=\"" + url + u"\"/>";
    AOutput->AddPicture(html);
    return;
  }
  THtCustomPath path;
  // Transforms a copy, so the processor's clip path stays as it is for later drawing.
  path.AddPath(*clip);
  path.Transform(s.ClipMatrix);
  TRectF b;
  path.GetBounds(b, nullptr);
  if (FId < 0) FId = AOutput->NextId();
  const String n = IntToStr(FId);
  // A pattern's width and height of 1 mean the whole bounding box of the filled path, while the
  // image inside takes its size in page units. The text ends within the open d attribute, so the
  // path data must follow directly.
  const String text = u"<defs><pattern id=\"img" + n + u"\"  x=\"0\" y=\"0\" width=\"1\" height=\"1\">" +
                      u"<image loading=\"lazy\" preserveAspectRatio=\"none\" width=\"" + PDFPx(Double(b.Right) - b.Left, 4) + u"\"height=\"" +
                      PDFPx(Double(b.Bottom) - b.Top, 4) + u"\" xlink:href=\"" + url + u"\"/></pattern></defs>" +
                      u"<path fill=\"url(#img" + n + u")\" d=\"";
  AOutput->AddPath(text, path, nullptr, String());
}
