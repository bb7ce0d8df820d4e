#include "reports/qrcodeelement.h"

#include <qrcodegen.hpp>

#include "core/colors.h"
#include "core/markupescape.h"
#include "core/textutils.h"
#include "draw/svgwriter.h"
#include "rtl/codepages.h"

VM_IMPLEMENT_CLASS(EArgumentOutOfRangeQRCodeGenLibException)
VM_IMPLEMENT_CLASS(TQrCode)
VM_IMPLEMENT_CLASS(TQRCodeElement)

namespace {

bool QrAllIn(const String& S, bool (*Accept)(Char)) {
  for (Char c : S)
    if (!Accept(c)) return false;
  return true;
}

bool QrNumericChar(Char c) { return c >= u'0' && c <= u'9'; }

bool QrAlphanumericChar(Char c) {
  return QrNumericChar(c) || (c >= u'A' && c <= u'Z') || (c < 128 && std::strchr(" $%*+-./:", char(c)) && c != 0);
}

qrcodegen::QrCode::Ecc QrLevel(TQRCodeEcc E) {
  switch (E) {
    case eccLow: return qrcodegen::QrCode::Ecc::LOW;
    case eccHigh: return qrcodegen::QrCode::Ecc::HIGH;
    case eccQuartile: return qrcodegen::QrCode::Ecc::QUARTILE;
    default: return qrcodegen::QrCode::Ecc::MEDIUM;
  }
}

}  // namespace

std::unique_ptr<TQrCode> TQrCode::EncodeText(const String& AText, TQRCodeEcc AEcl) {
  using qrcodegen::QrSegment;
  std::vector<QrSegment> segs;
  try {
    if (!AText.empty()) {
      if (QrAllIn(AText, QrNumericChar)) {
        segs.push_back(QrSegment::makeNumeric(StringToUTF8(AText).c_str()));
      } else if (QrAllIn(AText, QrAlphanumericChar)) {
        segs.push_back(QrSegment::makeAlphanumeric(StringToUTF8(AText).c_str()));
      } else {
        // A text the ANSI code page cannot hold keeps its characters as UTF-8
        // rather than turning them into "?".
        std::string bytes = StringToAnsi(AText);
        if (AnsiToString(bytes) != AText) bytes = StringToUTF8(AText);
        segs.push_back(QrSegment::makeBytes(std::vector<uint8_t>(bytes.begin(), bytes.end())));
      }
    }
    const qrcodegen::QrCode q = qrcodegen::QrCode::encodeSegments(segs, QrLevel(AEcl), 1, 40, -1, true);
    auto r = std::make_unique<TQrCode>();
    r->FSize = q.getSize();
    r->FModules.resize(size_t(r->FSize) * size_t(r->FSize));
    for (Integer y = 0; y < r->FSize; ++y)
      for (Integer x = 0; x < r->FSize; ++x) r->FModules[size_t(y) * size_t(r->FSize) + size_t(x)] = q.getModule(x, y);
    return r;
  } catch (const std::length_error&) {
    // data_too_long, and segments whose length no version can count
    throw EArgumentOutOfRangeQRCodeGenLibException(u"Data too long");
  }
}

String TQrCode::ToSvgString(Cardinal ABorder, Integer AWidth, const String& AClass, const String& AStyle,
                            Cardinal AColor) {
  FForegroundColor = AColor;
  const int64_t n = int64_t(FSize) + 2 * int64_t(ABorder);
  THtSVGWriter w(1024);
  w.Add(u"<svg stroke=\"none\" shape-rendering=\"crispEdges\"");
  if (!AClass.empty()) w.Add(u" class=\"").Add(EncodeHTMLAttr(AClass)).AddChar(u'"');
  if (!AStyle.empty()) w.Add(u" style=\"").Add(EncodeHTMLAttr(AStyle)).AddChar(u'"');
  w.Add(u" viewbox=\"0 0 ").Add(IntToStr(n)).AddChar(u' ').Add(IntToStr(n));
  w.Add(u"\" width=\"").Add(IntToStr(AWidth)).Add(u"\" height=\"").Add(IntToStr(AWidth)).Add(u"\">\r\n");
  w.Rect(0, 0, Single(n), Single(n), FBackgroundColor, 0, 0);
  w.BeginPath(FForegroundColor, 0, 0, {}, false, {});
  for (Integer y = 0; y < FSize; ++y)
    for (Integer x = 0; x < FSize; ++x)
      if (GetModule(x, y)) w.Move(Single(x + int64_t(ABorder)), Single(y + int64_t(ABorder))).HRel(1).VRel(1).HRel(-1).Z();
  w.EndPath();
  w.Add(u"</svg>");
  return w.AsString();
}

void TQRCodeElement::FastInnerHTML(TFastString& FS) {
  const String& code = GetAttribute(u"code");
  if (code.find(u'{') != String::npos) {
    THtmlNode::FastInnerHTML(FS);
    return;
  }
  Integer width = 100;
  if (!GetAttribute(u"width").empty()) width = GetAttrI(u"width");
  // Zero or negative widths take the default; huge ones are capped.
  if (width <= 0) width = 100;
  if (width > 1000000) width = 1000000;
  TQRCodeEcc ecc = eccMedium;
  const String& e = GetAttribute(u"ecc");
  Integer v = -1;
  if (!e.empty() && KeywordToEnum<TQRCodeEcc>(u"ecc", e, v) && v >= 0) ecc = TQRCodeEcc(v);
  Cardinal color = 0xFF000000;
  if (!GetAttribute(u"color").empty()) color = ParseColor(GetAttribute(u"color"));
  std::unique_ptr<TQrCode> q = TQrCode::EncodeText(code, ecc);
  FS.Add(q->ToSvgString(1, width, String(), GetAttribute(u"style"), color));
}
