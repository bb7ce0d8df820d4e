// Zip packages of XML parts, their relationships and the theme lookups.
#include "convert/oodocument.h"

#include <algorithm>
#include <cmath>

#include "convert/officeutils.h"
#include "core/colormath.h"
#include "core/colors.h"
#include "rtti/rttitypes.h"
#include "zip/zipfile.h"

VM_IMPLEMENT_CLASS(TOORelations)
VM_IMPLEMENT_CLASS(TOODocument)

namespace {

String OOFolderWithoutSlash(const String& Folder) {
  return !Folder.empty() && Folder.back() == u'/' ? Folder.substr(0, Folder.size() - 1) : Folder;
}

// The folder without its last folder name, or empty.
String OOParentFolder(const String& Folder) {
  const size_t slash = Folder.rfind(u'/');
  return slash == String::npos ? String() : Folder.substr(0, slash);
}

std::unique_ptr<THtXMLNode> OOMakeNode(THtNodeClass NodeClass, const String& XML, TObject* TagObject) {
  if (!NodeClass) NodeClass = &THtXMLNode::ClassInfo();
  std::unique_ptr<THtNode> n(NodeClass->Create());
  auto* x = dynamic_cast<THtXMLNode*>(n.get());
  if (!x) throw EHtOfficeException(u"%s is not an XML node class", {NodeClass->ClassName()});
  n.release();
  std::unique_ptr<THtXMLNode> r(x);
  r->TagObject = TagObject;
  r->LoadXML(XML);
  return r;
}

Integer OORound(Double V) { return Integer(std::nearbyint(V)); }

// The theme's element at a path below "a:themeElements"; nil when missing.
THtXMLNode* OOThemeNode(THtXMLNode* Theme, const char16_t* Path) {
  return Theme ? Theme->NodebyName(String(u"a:themeElements/") + Path) : nullptr;
}

// Child Index of a node when there is one.
THtXMLNode* OOChildAt(THtXMLNode* Node, Integer Index) {
  return Node && Index >= 0 && Index < Node->Count() ? Node->Nodes(Index) : nullptr;
}

}  // namespace

// ---- Relationships --------------------------------------------------------------

THtXMLNode* TOORelations::AddRelation(const String& AType, const String& ATarget, const String& AId) {
  THtXMLNode* r = Add(u"Relationship");
  r->SetAttr(u"Type", AType);
  r->SetAttr(u"Target", ATarget);
  r->SetAttr(u"Id", AId);
  return r;
}

String TOORelations::GenRelID() {
  for (Integer n = 1;; ++n) {
    const String id = u"rId" + IntToStr(n);
    bool used = false;
    for (Integer i = 0; i < Count() && !used; ++i) used = Nodes(i)->Attr(u"Id") == id;
    if (!used) return id;
  }
}

String TOORelations::RelativetoAbsolute(const String& RelativePath) {
  if (!RelativePath.empty() && RelativePath[0] == u'/') return RelativePath.substr(1);
  String folder = OOFolderWithoutSlash(BaseFolder);
  size_t at = 0;
  // A target may climb any number of folders; above the root it stays at the root.
  while (RelativePath.compare(at, 3, u"../") == 0) {
    at += 3;
    folder = OOParentFolder(folder);
  }
  const String path = RelativePath.substr(at);
  return folder.empty() ? path : folder + u"/" + path;
}

String TOORelations::AbsolutetoRelative(const String& AbsolutePath) {
  String folder = OOFolderWithoutSlash(BaseFolder);
  String result;
  while (!folder.empty() && AbsolutePath.compare(0, folder.size() + 1, folder + u"/") != 0) {
    folder = OOParentFolder(folder);
    result = u"../" + result;
  }
  return result + (folder.empty() ? AbsolutePath : AbsolutePath.substr(folder.size() + 1));
}

String TOORelations::GetFileName(const String& RelID) {
  for (Integer i = 0; i < Count(); ++i) {
    THtXMLNode* r = Nodes(i);
    if (r->Attr(u"Id") != RelID) continue;
    const String& target = r->Attr(u"Target");
    if (target.empty()) return OOFolderWithoutSlash(BaseFolder) + u"/";
    return RelativetoAbsolute(target);
  }
  return String();
}

VM_RTTI(TOORelations, u"Office.OODocument") {
  R.Method(u"AddRelation", &TOORelations::AddRelation, {u"AType", u"ATarget", u"AId"}, mvPublished);
  R.Method(u"GenRelID", &TOORelations::GenRelID, {}, mvPublished);
  R.Method(u"RelativetoAbsolute", &TOORelations::RelativetoAbsolute, {u"RelativePath"}, mvPublished);
  R.Method(u"AbsolutetoRelative", &TOORelations::AbsolutetoRelative, {u"AbsolutePath"}, mvPublished);
  R.Method(u"GetFileName", &TOORelations::GetFileName, {u"RelID"}, mvPublished);
}

// ---- The package ----------------------------------------------------------------

TOODocument::TOODocument() = default;

TOODocument::~TOODocument() {
  FZip.reset();
  FMainPart.reset();
  FSecondPart.reset();
  FThirdPart.reset();
  FMainRels.reset();
  FThemePart.reset();
  FThemeRels.reset();
  FFourthPart.reset();
  FThirdRels.reset();
  FDecryptedPackage.reset();
}

void TOODocument::Parse() {
  const Int64 pos = FSource->Position();
  FZip = std::make_unique<TZipFile>();
  try {
    FZip->Open(FSource, zmRead);
  } catch (const Exception&) {
    FZip.reset();
    FSource->SetPosition(pos);
  }
  if (!FZip) DecryptPackage();
}

void TOODocument::DecryptPackage() {
  // Encrypted packages are compound files; their decryption is not built yet.
  static const uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  uint8_t head[8] = {};
  const bool compound = FSource->Read(head, 8) == 8 && std::equal(head, head + 8, kCompoundSignature);
  if (!compound) throw EHtOfficeException(u"Office container file is corrupted");
  throw EHtOfficeFileEncrypted(u"File is encrypted");
}

std::unique_ptr<THtXMLNode> TOODocument::ReadPart(Integer Index, THtNodeClass NodeClass, TObject* TagObject) {
  TBytes b;
  FZip->Read(Index, b);
  return OOMakeNode(NodeClass, CodePageBytesToString(b, 65001, 0), TagObject);
}

std::unique_ptr<THtXMLNode> TOODocument::LoadXMLPart(const String& Name, THtNodeClass NodeClass, TObject* TagObject) {
  const Integer i = FZip ? FZip->IndexOf(Name) : -1;
  if (i < 0) return OOMakeNode(NodeClass, u"<dummy/>", TagObject);
  return ReadPart(i, NodeClass, TagObject);
}

// ---- Theme lookups --------------------------------------------------------------

String TOODocument::GetThemeColor(Integer Index) {
  if (Index >= 0 && Index <= 3) Index ^= 1;  // lt1, dk1, lt2, dk2 against dk1, lt1, dk2, lt2
  THtXMLNode* slot = OOChildAt(OOThemeNode(FThemePart.get(), u"a:clrScheme"), Index);
  THtXMLNode* value = OOChildAt(slot, 0);
  if (!value) return u"#000000";
  String v = value->Attr(u"lastClr");
  if (v.empty()) v = value->Attr(u"val");
  if (SameText(v, u"windowText")) return u"black";
  if (SameText(v, u"window")) return u"white";
  return FindNamedColor(v) ? v : u"#" + v;
}

String TOODocument::GetSchemeColor(const String& Name) {
  THtXMLNode* scheme = OOThemeNode(FThemePart.get(), u"a:clrScheme");
  if (!scheme) return u"#000000";
  THtXMLNode* slot = scheme->NodebyName(u"a:" + Name);
  if (!slot && Name == u"tx2") slot = scheme->NodebyName(u"a:dk2");
  if (!slot && Name == u"bg1") slot = scheme->NodebyName(u"a:lt1");
  THtXMLNode* value = OOChildAt(slot, 0);
  if (!value) return u"#000000";
  const String& last = value->Attr(u"lastClr");
  return u"#" + (last.empty() ? value->Attr(u"val") : last);
}

String TOODocument::ResolveColor(THtXMLNode* Node, const String& PlaceholderColor, bool SkipStyleRefs) {
  if (!Node) return String();
  String placeholder = PlaceholderColor;
  THtXMLNode* node = Node;
  if (!SkipStyleRefs && node->Tag() == u"a:fillRef" && !node->Attr(u"idx").empty()) {
    const Integer idx = node->GetAttrI(u"idx");
    if (idx == 0 || idx == 1000) return String();
    THtXMLNode* entry = idx > 1000 ? OOChildAt(OOThemeNode(FThemePart.get(), u"a:fmtScheme/a:bgFillStyleLst"), idx - 1001)
                                   : OOChildAt(OOThemeNode(FThemePart.get(), u"a:fmtScheme/a:fillStyleLst"), idx - 1);
    if (entry && entry->Tag() == u"a:gradFill") return ResolveColor(node, String(), true);
  } else if (!SkipStyleRefs && node->Tag() == u"a:lnRef" && !node->Attr(u"idx").empty()) {
    const Integer idx = node->GetAttrI(u"idx");
    if (idx == 0) return String();
    THtXMLNode* entry = OOChildAt(OOThemeNode(FThemePart.get(), u"a:fmtScheme/a:lnStyleLst"), idx - 1);
    if (THtXMLNode* fill = entry ? entry->NodebyName(u"a:solidFill") : nullptr) {
      if (node->NodebyName(u"a:schemeClr")) placeholder = ResolveColor(node, String(), true);
      node = fill;
    }
  }

  THtXMLNode* colour = nullptr;
  String result;
  for (Integer i = 0; i < node->Count() && !colour; ++i) {
    THtXMLNode* c = node->Nodes(i);
    const String& tag = c->Tag();
    if (tag == u"a:srgbClr") {
      result = u"#" + c->Attr(u"val");
    } else if (tag == u"a:schemeClr") {
      result = c->Attr(u"val") == u"phClr" ? placeholder : GetSchemeColor(c->Attr(u"val"));
    } else if (tag == u"a:prstClr") {
      result = c->Attr(u"val");
    } else if (tag == u"a:sysClr") {
      result = c->Attr(u"lastClr").empty() ? c->Attr(u"val") : u"#" + c->Attr(u"lastClr");
    } else {
      continue;
    }
    colour = c;
  }
  if (!colour) return String();

  for (Integer i = 0; i < colour->Count(); ++i) {
    THtXMLNode* m = colour->Nodes(i);
    const String& tag = m->Tag();
    if (tag == u"a:lumMod") {
      const Double mod = m->GetAttrI(u"val") / 100000.0;
      THtXMLNode* offNode = colour->NodebyName(u"a:lumOff");
      const Double off = offNode ? offNode->GetAttrI(u"val") / 100000.0 : 0;
      const Cardinal c = ParseColor(result);
      THSVColor hsv = RGBToHSV(c);
      if (off == 0) hsv.V *= mod;
      else if (off < 0) hsv.V *= 1 + off;
      else hsv.V = hsv.V * (1 - off) + 100 - (1 - off) * 100;
      result = ColorToHTML(HSVToRGB(hsv) | (c & 0xFF000000u));
    } else if (tag == u"a:tint") {
      result = ApplyColorTint(result, m->GetAttrI(u"val") / 100000.0);
    } else if (tag == u"a:satMod") {
      result = ApplyColorSatMod(result, m->GetAttrI(u"val") / 100000.0);
    } else if (tag == u"a:shade") {
      result = ApplyColorShade(result, m->GetAttrI(u"val") / 100000.0);
    } else if (tag == u"a:alpha") {
      const Cardinal c = ParseColor(result);
      const Cardinal a = Cardinal(OORound(m->GetAttrI(u"val") / 100000.0 * 255)) & 0xFF;
      result = ColorToHTML((c & 0xFFFFFFu) | (a << 24));
    }
  }
  return result;
}

String TOODocument::GetThemeFont(const String& Name) {
  const char16_t* path = nullptr;
  if (Name == u"+mn-lt" || Name == u"minorHAnsi") path = u"a:fontScheme/a:minorFont";
  else if (Name == u"+mj-lt" || Name == u"majorHAnsi") path = u"a:fontScheme/a:majorFont";
  THtXMLNode* first = path ? OOChildAt(OOThemeNode(FThemePart.get(), path), 0) : nullptr;
  return first ? first->Attr(u"typeface") : Name;
}

// ---- HLS ------------------------------------------------------------------------

void ColorToHLS(Integer Color, Double& H, Double& S, Double& L) {
  const Double r = ((Color >> 16) & 0xFF) / 255.0, g = ((Color >> 8) & 0xFF) / 255.0, b = (Color & 0xFF) / 255.0;
  const Double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Double h = 0, s = 0;
  const Double l = (mx + mn) / 2;
  if (mx != mn) {
    const Double d = mx - mn;
    s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (r == mx) h = (g - b) / d;
    else if (g == mx) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
    if (h < 0) h += 1;
  }
  H = OORound(h * kHLSMaxHue);
  S = OORound(s * kHLSMaxSat);
  L = OORound(l * kHLSMaxLum);
}

Integer HueToRGBComponent(Double H, Double M1, Double M2) {
  if (H < 0) H += 1;
  else if (H > 1) H -= 1;
  Double v;
  if (6 * H < 1) v = M1 + (M2 - M1) * H * 6;
  else if (2 * H < 1) v = M2;
  else if (3 * H < 2) v = M1 + (M2 - M1) * (2.0 / 3 - H) * 6;
  else v = M1;
  // Out-of-range inputs (a tint below -1) keep the component a byte.
  return std::clamp(OORound(v * 255), 0, 255);
}

Integer HLSToColor(Double H, Double S, Double L) {
  Integer r, g, b;
  if (S == 0) {
    r = g = b = std::clamp(OORound(L * 255), 0, 255);
  } else {
    const Double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    const Double m1 = 2 * L - m2;
    r = HueToRGBComponent(H + 1.0 / 3, m1, m2);
    g = HueToRGBComponent(H, m1, m2);
    b = HueToRGBComponent(H - 1.0 / 3, m1, m2);
  }
  return r * 65536 + g * 256 + b;
}

String ApplyColorTint(const String& ColorText, Double Amount) {
  const Cardinal c = ParseColor(ColorText);
  Double h, s, l;
  ColorToHLS(Integer(c), h, s, l);
  l = Amount < 0 ? l * (1 + Amount) : l * Amount + (255 - Amount * 255);
  const Double f = std::min(l / kHLSMaxLum, 1.0);
  return ColorToHTML(Cardinal(HLSToColor(h / kHLSMaxHue, s / kHLSMaxSat, f)) | (c & 0xFF000000u));
}

String ApplyColorShade(const String& ColorText, Double Amount) {
  const Cardinal c = ParseColor(ColorText);
  Double h, s, l;
  ColorToHLS(Integer(c), h, s, l);
  l *= Amount;
  const Cardinal alpha = Cardinal(OORound((c >> 24) * Amount)) & 0xFF;
  const Double f = std::min(l / kHLSMaxLum, 1.0);
  return ColorToHTML(Cardinal(HLSToColor(h / kHLSMaxHue, s / kHLSMaxSat, f)) | (alpha << 24));
}

String ApplyColorSatMod(const String& ColorText, Double Amount) {
  const Cardinal c = ParseColor(ColorText);
  Double h, s, l;
  ColorToHLS(Integer(c), h, s, l);
  s *= Amount;
  const Double f = std::min(s / kHLSMaxSat, 1.0);
  return ColorToHTML(Cardinal(HLSToColor(h / kHLSMaxHue, f, l / kHLSMaxLum)) | (c & 0xFF000000u));
}
