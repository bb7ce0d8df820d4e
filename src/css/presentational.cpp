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

void TStyledHTMLNode::ParseAttribute(const String& Param, const String& Value) {
  // Compared as views with literal views: lengths known, compared first.
  using namespace std::string_view_literals;
  const StringView name = Param;
  const bool body = StringView(Tag()) == u"body"sv;
  // Only the margin attributes of body use it.
  const auto px = [&Value] { return Value + u"px"; };
  if (name == u"align"sv) {
    if (Tag() != u"table" && !Value.empty())
      AddVirtualCSS2(u"text-align", AlignLetterToHAlign(Value) == thCenter ? String(u"xcenter") : Value);
  } else if (name == u"background"sv) {
    if (!Value.empty()) AddVirtualCSS2(u"background-image", u"url(\"" + Value + u"\")");
  } else if (name == u"bgcolor"sv) {
    if (!Value.empty()) AddVirtualCSS2(u"background-color", Value);
  } else if (name == u"bottommargin"sv) {
    if (body) AddVirtualCSS2(u"margin-bottom", px());
  } else if (name == u"class"sv) {
    if (Value.find(u' ') != String::npos) Flags.Include(efMultiClass);
    UpdateClassHashes(Value);
    StyleChanged(true);
  } else if (name == u"color"sv) {
    if (!Value.empty()) AddVirtualCSS2(u"color", Value);
  } else if (name == u"contenteditable"sv) {
    AddVirtualCSS2(u"contenteditable", Value);
  } else if (name == u"dir"sv) {
    if (!Value.empty()) AddVirtualCSS2(u"direction", LowerCase(Value));
  } else if (name == u"face"sv || name == u"family"sv) {
    AddVirtualCSS2(u"font-family", u"'" + Value + u"'");
  } else if (name == u"height"sv) {
    AddVirtualCSS2(u"height", Value);
  } else if (name == u"id"sv) {
    THtNode::SetAttribute(u"id", Value);
  } else if (name == u"leftmargin"sv) {
    if (body) AddVirtualCSS2(u"margin-left", px());
  } else if (name == u"marginheight"sv) {
    if (body) {
      AddVirtualCSS2(u"margin-top", px());
      AddVirtualCSS2(u"margin-bottom", px());
    }
  } else if (name == u"marginwidth"sv) {
    if (body) {
      AddVirtualCSS2(u"margin-left", px());
      AddVirtualCSS2(u"margin-right", px());
    }
  } else if (name == u"nowrap"sv) {
    AddVirtualCSS2(u"white-space", u"nowrap");
  } else if (name == u"rightmargin"sv) {
    if (body) AddVirtualCSS2(u"margin-right", px());
  } else if (name == u"size"sv) {
    if (Tag() == u"font") {
      const Integer n = FontSizeAttrToPx(Value);
      if (n > 1) AddVirtualCSS2(u"font-size", IntToStr(n) + u"px");
    }
  } else if (name == u"style"sv) {
    StyleChanged(true);
    Flags.Exclude(efSelfStyleProcessed);
  } else if (name == u"text"sv) {
    if (body) AddVirtualCSS2(u"color", Value);
  } else if (name == u"topmargin"sv) {
    if (body) AddVirtualCSS2(u"margin-top", px());
  } else if (name == u"valign"sv) {
    Integer v;
    if (KeywordToEnum<TVAlign>(u"va", Value, v)) AddVirtualCSS2(u"vertical-align", LowerCase(Value));
  } else if (name == u"width"sv) {
    AddVirtualCSS2(u"width", Value);
  } else if (name == u"wrap"sv) {
    if (Value == u"soft") AddVirtualCSS2(u"white-space", u"pre-wrap");
  }
}
