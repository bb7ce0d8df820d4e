// The document's pictures: the URL cache, where the bytes of a picture come from
// (data URLs, virtual sources, the host's callbacks, files, the URL resolver), the
// background loads, markup pictures as recorded drawings, and dropping them all.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "core/svgpictureparse.h"
#include "core/urlcoding.h"
#include "crypto/crypto.h"
#include "draw/fontcollection.h"
#include "draw/image.h"
#include "draw/metacanvas.h"
#include "draw/metalist.h"
#include "imaging/bmpreader.h"
#include "render/document.h"
#include "render/imageelement.h"
#include "render/imageloader.h"
#include "render/svg/svgelements.h"
#include "rtl/codepages.h"
#include "rtl/fileutils.h"

namespace {

bool StartsWith(StringView S, StringView Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

// "%xx" escapes as bytes, the text between them as UTF-8 ("+" stays a plus).
std::string PercentDecodedBytes(StringView S) {
  const auto hex = [](Char c) -> int {
    const Char l = c | 0x20;
    return c >= u'0' && c <= u'9' ? c - u'0' : l >= u'a' && l <= u'f' ? l - u'a' + 10 : -1;
  };
  std::string out;
  size_t run = 0;
  for (size_t i = 0; i + 2 < S.size(); ++i)
    if (S[i] == u'%' && hex(S[i + 1]) >= 0 && hex(S[i + 2]) >= 0) {
      out += StringToUTF8(String(S.substr(run, i - run)));
      out.push_back(char(hex(S[i + 1]) * 16 + hex(S[i + 2])));
      i += 2;
      run = i + 1;
    }
  return out + StringToUTF8(String(S.substr(run)));
}

// A data URL's cache key. The text can be megabytes and differ anywhere, and the
// cache ignores letter case, which Base64 does not: the key is a digest of the
// whole text in lower-case hexadecimal.
String DataKey(StringView S) {
  const std::string u = StringToUTF8(S);
  const TSHA256Digest d = SHA256Digest(reinterpret_cast<const Byte*>(u.data()), u.size());
  static const char16_t* hex = u"0123456789abcdef";
  String key = u"data:sha256:";
  for (Byte b : d) key += hex[b >> 4], key += hex[b & 15];
  return key;
}

bool ReadFileBytes(const String& FileName, TBytes& Out) {
  std::ifstream f(StringToUTF8(FileName), std::ios::binary);
  if (!f) return false;
  Out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

bool IsMarkup(const TBytes& B) { return B.size() > 5 && B[0] == '<' && (B[1] == '?' || B[1] == 's'); }

}  // namespace

// ---- Filling an image ---------------------------------------------------------------------------

void FillDocumentImage(THtImage* Image, const String& Url, const TBytes& Bytes, const String& Text, bool IsText) {
  const bool svg = LowerCase(Url).find(u".svg") != String::npos;
  if (IsText) {
    if (svg || StartsWith(Text, u"<svg") || StartsWith(Text, u"<?xml"))
      RenderMarkupImage(Image, {}, Text);
    else
      Image->LoadFromString(Text);
  } else if (svg || IsMarkup(Bytes)) {
    RenderMarkupImage(Image, Bytes, String());
  } else {
    Image->LoadFromBytes(Bytes);
  }
}

bool FetchDocumentImage(THtDocument* D, const String& Url, TBytes& Bytes, String& Text, bool& IsText) {
  IsText = false;
  // A file, unless the host answers URLs itself.
  if (!D->OnGetImage && !D->OnGetUrl) {
    String path = StartsWith(Url, u"file://") ? Url.substr(7) : Url;
    // A local file is named without the URL's query or fragment ("logo.png?v=2").
    if (path.find(u':') == String::npos) path = URLWithoutQuery(path);
    if (path.find(u':') == String::npos && !StartsWith(path, u"/"))
      path = ExtractFilePath(D->CurrentFile.empty() ? ProgramFileName() : D->CurrentFile) + path;
    try {
      if (FileExists(path) && !DirectoryExists(path)) {
        Bytes = THtDocument::ImageFiletoBytes(path);
        if (!Bytes.empty()) return true;
      }
    } catch (const Exception&) {
    }
  }
  Text = D->GetURL(Url, nullptr);
  IsText = true;
  return !Text.empty();
}

// ---- The document's operations ------------------------------------------------------------------

THtImage* THtDocument::GetImage(const String& Url, TElement* Element, bool SetURLOnly) {
  // 1.
  if (!FImages) {
    auto made = std::make_unique<THtImages>();
    if (FAnimationLock) FAnimationLock->Enter();
    FImages = std::move(made);
    if (FAnimationLock) FAnimationLock->Leave();
  }
  THtImageClass ic = CanvasClass->ImageClass();
  // The animation thread walks the cache for animated pictures.
  const auto cache = [&](const String& Key, THtImage* Image) {
    if (FAnimationLock) FAnimationLock->Enter();
    FImages->AddObject(Key, Image);
    if (FAnimationLock) FAnimationLock->Leave();
    return Image;
  };
  // 2.
  if (StartsWith(Url, u"data:")) {
    const size_t comma = Url.find(u',');
    StringView s = comma == String::npos ? StringView() : StringView(Url).substr(comma + 1);
    if (StartsWith(s, u"base64,")) s.remove_prefix(7);
    const String key = DataKey(s);
    Integer i;
    if (FImages->Find(key, i)) return static_cast<THtImage*>(FImages->Objects(i));
    std::unique_ptr<THtImage> img;
    TBytes bytes;
    String text;
    const bool base64 = comma != String::npos && StringView(Url).substr(0, comma).ends_with(u";base64");
    if (!base64 && !StartsWith(s, u"<")) {
      // A plain data URL is percent-encoded ("%3Csvg ...").
      const std::string raw = PercentDecodedBytes(s);
      if (raw.starts_with("<svg") || raw.starts_with("<?xml"))
        text = UTF8ToString(raw);
      else
        bytes.assign(raw.begin(), raw.end());
    } else if (StartsWith(s, u"<svg") || StartsWith(s, u"<?xml")) {
      text = String(s);
    } else {
      bytes = Base64ToBytes(s);
    }
    img.reset(text.empty() ? ic->CreateFromBytes(bytes) : ic->CreateFromString(text));
    img->LoadState = 2;
    if (img->ImageFormat == ifSVG) RenderMarkupImage(img.get(), bytes, text);
    return cache(key, img.release());
  }
  // 3. A URL that failed once stays failed.
  if (Integer i; FImages->Find(Url, i)) return static_cast<THtImage*>(FImages->Objects(i));
  // 4.
  IPtr<IHtGlobal> g = HtGlobalInstance() ? GetHtGlobal() : IPtr<IHtGlobal>();
  if (g && g->IsVirtualImage(Url)) {
    TBytes bytes;
    if (g->GetImage(this, Url, bytes)) {
      std::unique_ptr<THtImage> img(ic->Create());
      if (THtImage::SniffFormat(bytes.data(), bytes.size()) == ifSVG)
        RenderMarkupImage(img.get(), bytes, String());
      else
        img->LoadFromBytes(bytes);
      img->LoadState = 2;
      return cache(Url, img.release());
    }
  }
  // 5.
  if (BackgroundImageLoading && g) {
    THtImage* img = cache(Url, ic->Create());
    g->LoadImage(Url, this, img);
    return img;
  }
  // 6.
  if (OnGetImageObject)
    if (THtImage* img = OnGetImageObject(this, Url, Element)) {
      img->LoadState = 2;
      return cache(Url, img);
    }
  if (SetURLOnly) {
    THtImage* img = ic->Create();
    img->URL = Url;
    return cache(Url, img);
  }
  TBytes bytes;
  String text;
  bool isText = false;
  bool found = false;
  if (OnGetImage)
    found = OnGetImage(this, Url, Element, bytes) && !bytes.empty();
  else
    found = FetchDocumentImage(this, Url, bytes, text, isText);
  if (!found && OnGetImage) {
    text = GetURL(Url, Element);
    isText = found = !text.empty();
  }
  if (!found) return cache(Url, nullptr);
  std::unique_ptr<THtImage> img(ic->Create());
  FillDocumentImage(img.get(), Url, bytes, text, isText);
  img->LoadState = 2;
  return cache(Url, img.release());
}

bool THtDocument::AllImagesLoaded() {
  if (!FImages || !HtImageLoader(false)) return true;
  for (Integer i = 0; i < FImages->Count(); ++i)
    if (auto* img = static_cast<THtImage*>(FImages->Objects(i)); img && img->LoadState == 1) return false;
  return true;
}

void THtDocument::ResetImageCache() {
  if (FImages) ClearSharedImages();
}

void THtDocument::ClearSharedImages() {
  const auto forget = [](TElement* E) {
    if (!E) return;
    if (auto* s = E->GetStyle())
      if (TElementBackground* bg = s->FoundBackground()) {
        bg->ImageObject = nullptr;
        bg->PreviousImage = nullptr;
        bg->LoadedImageURL.clear();
      }
    if (auto* img = dynamic_cast<TImageElement*>(E)) img->HI = nullptr;
  };
  ForEachElement(this, [&](TElement* E) {
    forget(E);
    forget(E->BeforeBox());
    forget(E->AfterBox());
  });
  // The loader writes into queued images: they leave its queue before they go.
  if (THtGlobal* g = HtGlobalInstance()) g->UnsubscribeLoads(this);
  std::unique_ptr<THtImages> old;
  if (FAnimationLock) {
    FAnimationLock->Enter();
    old = std::move(FImages);
    FAnimationLock->Leave();
  } else {
    old = std::move(FImages);
  }
}

TBytes THtDocument::ImageFiletoBytes(const String& FileName) {
  if (Trim(FileName).empty()) return {};
  try {
    TBytes bytes;
    if (!ReadFileBytes(FileName, bytes)) return {};
    if (SameText(ExtractFileExt(FileName), u".bmp")) {
      TImagePixels px;
      if (!ReadBMP(bytes.data(), bytes.size(), px, true)) return {};
      return WriteBMP24(px);
    }
    return bytes;
  } catch (...) {
    return {};
  }
}

String THtDocument::ImageFiletoString(const String& FileName) {
  if (FileName.empty()) return String();
  try {
    TBytes bytes;
    if (!ReadFileBytes(FileName, bytes)) return String();
    return AnsiToString(bytes.data(), bytes.size());
  } catch (...) {
    return String();
  }
}

TBytes THtDocument::ImageListItemtoBytes(TObject* ImageList, Integer Index) {
  return CanvasClass->ImageListItemtoBytes(ImageList, Index);
}

// ---- Markup pictures ----------------------------------------------------------------------------

void RenderMarkupImage(THtImage* Image, const TBytes& Bytes, const String& Text) {
  if (!Image) return;
  try {
    // A font collection of its own: the loader thread renders pictures too, and
    // the class's shared collection belongs to the main thread.
    THtDocument doc(&THtMetaCanvas::ClassInfo(), true);
    {
      TSVGPictureParse picture;
      doc.Parse(Text.empty() ? AnsiToString(Bytes.data(), Bytes.size()) : Text);
    }
    doc.DoubleBuffered = false;
    doc.Transparent = true;
    doc.CalcSize(300, 150);
    // The picture is the svg root's box. The document's content height would
    // add the line's descent under an inline svg, and the drawing would shrink
    // to make room for that empty strip.
    TSVGElement* root = nullptr;
    for (THtNode* n = &doc; n && !root; n = n->NextNode())
      if (n->Is<TSVGElement>()) root = static_cast<TSVGElement*>(n);
    const TRectF box = root ? root->BorderRect() : TRectF{0, 0, Single(doc.DocumentWidth), Single(doc.DocumentHeight)};
    Integer w = Integer(std::lround(box.Right)), h = Integer(std::lround(box.Bottom));
    if (w <= 0) w = 1000;
    if (h <= 0) h = 1000;
    auto* canvas = static_cast<THtMetaCanvas*>(doc.Surface.get());
    doc.Draw(canvas, TRect{0, 0, w, h});
    std::unique_ptr<THtMetaList> meta(canvas->Meta());
    canvas->SetMeta(nullptr);
    if (!meta) return;
    // Text records point at fonts of the document's own collection: the picture
    // keeps it, or every later paint of the text would use freed fonts.
    if (doc.FontCollection != THtMetaCanvas::ClassInfo().SharedFontCollection()) {
      meta->OwnedFonts.reset(doc.FontCollection);
      doc.FontCollection = nullptr;
    }
    meta->Unify();
    if (Image->Meta && !Image->MetaBorrowed) delete Image->Meta;
    Image->Meta = meta.release();
    Image->MetaBorrowed = false;
    Image->Vector = true;
    Image->ImageFormat = ifSVG;
    Image->Width = w;
    Image->Height = h;
    Image->SetLoaded(true);
  } catch (const Exception&) {
    // A picture that cannot be drawn stays unloaded.
  }
}
