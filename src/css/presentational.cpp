// Presentational attributes of a styled node: old-style HTML attributes turned
// into declarations of the presentational style text.
#include "core/textutils.h"
#include "css/cssenums.h"
#include "css/stylednode.h"
#include "rtl/sysutils.h"

THAlign TStyledHTMLNode::AlignLetterToHAlign(const String& Value) {
  if (Value.empty()) return thLeft;
  Char c = Value[0];
  if (c >= 'A' && c <= 'Z') c = Char(c + 32);
  switch (c) {
    case 'c':
      return thCenter;
    case 'j':
      return thJustify;
    case 'r':
      return thRight;
    case 'x':
      return thXCenter;
    default:
      return thLeft;
  }
}

Integer TStyledHTMLNode::FontSizeAttrToPx(const String& Value) {
  if (Value.size() >= 2 && Value.back() == 't') {
    Integer n;
    return TryStrToInt(StringView(Value).substr(0, Value.size() - 2), n) ? n : 10;
  }
  Integer n;
  if (!TryStrToInt(Value, n)) return 10;
  if (!Value.empty() && Value[0] == '+') n = n > INT32_MAX - 3 ? INT32_MAX : n + 3;
  static const Integer kSizes[] = {10, 13, 16, 18, 24, 32, 48};
  if (n < 1) return 10;
  if (n <= 7) return kSizes[n - 1];
  return n;
}

namespace {

// The attributes read here; paOther for the rest (href, title, lang ...).
enum TPresentational {
  paOther, paAlign, paBackground, paBgColor, paBottomMargin, paClass, paColor, paContentEditable, paDir,
  paFace, paHeight, paId, paLeftMargin, paMarginHeight, paMarginWidth, paNoWrap, paRightMargin, paSize,
  paStyle, paText, paTopMargin, paVAlign, paWidth, paWrap
};

// By the length first: a page parses each element's attributes, and most of
// them are none of these.
TPresentational PresentationalOf(StringView Name) {
  using namespace std::string_view_literals;
  const auto is = [Name](StringView Known, TPresentational Kind) { return Name == Known ? Kind : paOther; };
  switch (Name.size()) {
    case 2:
      return is(u"id"sv, paId);
    case 3:
      return is(u"dir"sv, paDir);
    case 4:
      if (Name == u"face"sv) return paFace;
      if (Name == u"size"sv) return paSize;
      if (Name == u"text"sv) return paText;
      return is(u"wrap"sv, paWrap);
    case 5:
      if (Name == u"class"sv) return paClass;
      if (Name == u"align"sv) return paAlign;
      if (Name == u"color"sv) return paColor;
      if (Name == u"style"sv) return paStyle;
      return is(u"width"sv, paWidth);
    case 6:
      if (Name == u"family"sv) return paFace;
      if (Name == u"height"sv) return paHeight;
      if (Name == u"nowrap"sv) return paNoWrap;
      return is(u"valign"sv, paVAlign);
    case 7:
      return is(u"bgcolor"sv, paBgColor);
    case 9:
      return is(u"topmargin"sv, paTopMargin);
    case 10:
      if (Name == u"background"sv) return paBackground;
      return is(u"leftmargin"sv, paLeftMargin);
    case 11:
      if (Name == u"marginwidth"sv) return paMarginWidth;
      return is(u"rightmargin"sv, paRightMargin);
    case 12:
      if (Name == u"bottommargin"sv) return paBottomMargin;
      return is(u"marginheight"sv, paMarginHeight);
    case 15:
      return is(u"contenteditable"sv, paContentEditable);
    default:
      return paOther;
  }
}

}  // namespace

void TStyledHTMLNode::ParseAttribute(const String& Param, const String& Value) {
  const TPresentational kind = PresentationalOf(Param);
  if (kind == paOther) return;
  // Only the margin attributes of body use them.
  const auto body = [this] { return Tag() == u"body"; };
  const auto px = [&Value] { return Value + u"px"; };
  switch (kind) {
    case paAlign:
      if (Tag() != u"table" && !Value.empty())
        AddVirtualCSS2(u"text-align", AlignLetterToHAlign(Value) == thCenter ? String(u"xcenter") : Value);
      break;
    case paBackground:
      if (!Value.empty()) AddVirtualCSS2(u"background-image", u"url(\"" + Value + u"\")");
      break;
    case paBgColor:
      if (!Value.empty()) AddVirtualCSS2(u"background-color", Value);
      break;
    case paBottomMargin:
      if (body()) AddVirtualCSS2(u"margin-bottom", px());
      break;
    case paClass:
      if (Value.find(u' ') != String::npos) Flags.Include(efMultiClass);
      UpdateClassHashes(Value);
      StyleChanged(true);
      break;
    case paColor:
      if (!Value.empty()) AddVirtualCSS2(u"color", Value);
      break;
    case paContentEditable:
      AddVirtualCSS2(u"contenteditable", Value);
      break;
    case paDir:
      if (!Value.empty()) AddVirtualCSS2(u"direction", LowerCase(Value));
      break;
    case paFace:
      AddVirtualCSS2(u"font-family", u"'" + Value + u"'");
      break;
    case paHeight:
      AddVirtualCSS2(u"height", Value);
      break;
    case paId:
      THtNode::SetAttribute(u"id", Value);
      break;
    case paLeftMargin:
      if (body()) AddVirtualCSS2(u"margin-left", px());
      break;
    case paMarginHeight:
      if (body()) {
        AddVirtualCSS2(u"margin-top", px());
        AddVirtualCSS2(u"margin-bottom", px());
      }
      break;
    case paMarginWidth:
      if (body()) {
        AddVirtualCSS2(u"margin-left", px());
        AddVirtualCSS2(u"margin-right", px());
      }
      break;
    case paNoWrap:
      AddVirtualCSS2(u"white-space", u"nowrap");
      break;
    case paRightMargin:
      if (body()) AddVirtualCSS2(u"margin-right", px());
      break;
    case paSize:
      if (Tag() == u"font") {
        const Integer n = FontSizeAttrToPx(Value);
        if (n > 1) AddVirtualCSS2(u"font-size", IntToStr(n) + u"px");
      }
      break;
    case paStyle:
      StyleChanged(true);
      Flags.Exclude(efSelfStyleProcessed);
      break;
    case paText:
      if (body()) AddVirtualCSS2(u"color", Value);
      break;
    case paTopMargin:
      if (body()) AddVirtualCSS2(u"margin-top", px());
      break;
    case paVAlign: {
      Integer v;
      if (KeywordToEnum<TVAlign>(u"va", Value, v)) AddVirtualCSS2(u"vertical-align", LowerCase(Value));
      break;
    }
    case paWidth:
      AddVirtualCSS2(u"width", Value);
      break;
    case paWrap:
      if (Value == u"soft") AddVirtualCSS2(u"white-space", u"pre-wrap");
      break;
    case paOther:
      break;
  }
}
