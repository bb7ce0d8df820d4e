// Presentational attributes of a styled node: old-style HTML attributes turned
// into declarations of the presentational style text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "core/taggroups.h"
#include "core/textutils.h"
#include "css/cssenums.h"
#include "css/stylednode.h"
#include "rtl/sysutils.h"

// Decides on the first letter alone, in either case: "Right" and "r" both give thRight. Empty and
// unlisted text falls back to thLeft, so a caller cannot tell an unknown value from a real left.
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

// Sizes 1 to 7 index the table, so 3 gives 16. A leading plus counts from 3: +2, read as 2,
// becomes 5 and gives 24. Text that is no number and numbers below 1 give 10, and plain numbers
// from 8 up are returned unchanged.
Integer TStyledHTMLNode::FontSizeAttrToPx(const String& Value) {
  // A value ending in t loses its last two characters and skips the table: 5pt returns 5, where a
  // plain 5 gives 24.
  if (Value.size() >= 2 && Value.back() == 't') {
    Integer n;
    return TryStrToInt(StringView(Value).substr(0, Value.size() - 2), n) ? n : 10;
  }
  Integer n;
  if (!TryStrToInt(Value, n)) return 10;
  // The limit is tested before the addition because signed overflow is undefined in C++.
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

// Ordered by length: a name is compared with the few of its own length alone (a
// page parses each element's attributes, and most are none of these).
struct TPresentationalName {
  StringView Name;
  TPresentational Kind;
};
constexpr TPresentationalName kPresentationalNames[] = {
    {u"id", paId},
    {u"dir", paDir},
    {u"face", paFace},
    {u"size", paSize},
    {u"text", paText},
    {u"wrap", paWrap},
    {u"class", paClass},
    {u"align", paAlign},
    {u"color", paColor},
    {u"style", paStyle},
    {u"width", paWidth},
    {u"family", paFace},
    {u"height", paHeight},
    {u"nowrap", paNoWrap},
    {u"valign", paVAlign},
    {u"bgcolor", paBgColor},
    {u"topmargin", paTopMargin},
    {u"background", paBackground},
    {u"leftmargin", paLeftMargin},
    {u"marginwidth", paMarginWidth},
    {u"rightmargin", paRightMargin},
    {u"bottommargin", paBottomMargin},
    {u"marginheight", paMarginHeight},
    {u"contenteditable", paContentEditable},
};

// The index below is built in one forward pass and is right only for names sorted by length; the
// order within one length is free. A name added in the wrong place stops the build here.
static_assert(std::is_sorted(std::begin(kPresentationalNames), std::end(kPresentationalNames),
                             [](const TPresentationalName& A, const TPresentationalName& B) {
                               return A.Name.size() < B.Name.size();
                             }));

// Where each length's names start (the longest name is 15).
constexpr size_t kLongestName = 15;
// Entry n is the index of the first name with at least n characters, so the names of length n run
// from first[n] up to, but not including, first[n + 1]. For length 4 these are 2 and 6: face,
// size, text and wrap. A length without names, such as 8, gives an empty range. The two extra
// entries are for length 0 and for the end mark of length 15.
constexpr auto kFirstOfLength = [] {
  std::array<uint8_t, kLongestName + 2> first{};
  size_t i = 0;
  for (size_t len = 0; len < first.size(); ++len) {
    while (i < std::size(kPresentationalNames) && kPresentationalNames[i].Name.size() < len) ++i;
    first[len] = uint8_t(i);
  }
  return first;
}();

TPresentational PresentationalOf(StringView Name) {
  const size_t n = Name.size();
  // A longer name would read past the end of kFirstOfLength.
  if (n > kLongestName) return paOther;
  for (size_t i = kFirstOfLength[n]; i < kFirstOfLength[n + 1]; ++i)
    if (SameTag(kPresentationalNames[i].Name, Name)) return kPresentationalNames[i].Kind;
  return paOther;
}

}  // namespace

void TStyledHTMLNode::ParseAttribute(const String& Param, const String& Value) {
  const TPresentational kind = PresentationalOf(Param);
  if (kind == paOther) return;
  // Only the margin attributes of body use them.
  const auto body = [this] { return Tag() == u"body"; };
  // The value is taken as a bare number: 8 becomes 8px.
  const auto px = [&Value] { return Value + u"px"; };
  switch (kind) {
    case paAlign:
      // The align of a table adds nothing here. AlignLetterToHAlign only serves to spot the center
      // case, which is written as xcenter; other values pass through unchanged.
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
      // TestClasses searches a node's whole class list only when this flag is set; without it just
      // the first entry is compared.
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
      // Nothing to read: the list holds the id already (a parsed list keeps one
      // entry per name, and SetAttribute stores the value before it gets here).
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
      // The value is ignored: the attribute counts by being present.
      AddVirtualCSS2(u"white-space", u"nowrap");
      break;
    case paRightMargin:
      if (body()) AddVirtualCSS2(u"margin-right", px());
      break;
    case paSize:
      if (Tag() == u"font") {
        const Integer n = FontSizeAttrToPx(Value);
        // Only a value ending in t can come back as 1 or less, as 0pt gives 0; such a size adds no
        // declaration.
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
      // The number in v is not used. The lookup only checks that the keyword is a known one, and
      // the text itself is stored.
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
