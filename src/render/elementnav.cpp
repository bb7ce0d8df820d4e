// Element navigation in document and line order, the attributes an element applies
// when it is parsed (style, script and linked style sheets included), the style
// reset before each cascade, and the element's min-content and max-content widths.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/urlcoding.h"
#include "css/stylesheet.h"
#include "render/document.h"
#include "render/textelement.h"

namespace {

bool IsFloatedStyle(const TBaseElementStyle* S) {
  const TFloat f = S->Float();
  return f == fLeft || f == fRight;
}

bool IsInlineLevel(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

// The line-order walks: Step moves in document order; InlineTable says whether an
// empty inline table is taken.
template <class Step>
TElement* LineElementFrom(const TElement* From, Step step, bool InlineTable) {
  for (TElement* c = step(From); c; c = step(c)) {
    const TBaseElementStyle* s = c->BaseStyle();
    if (!c->Visible() || !s) continue;
    if (s->fPosition == epAbsolute || s->fPosition == epFixed || s->fPosition == epRunning || IsFloatedStyle(s))
      continue;
    if (!c->FirstRun() || c->Flags.Contains(efDestroying)) continue;
    const TDisplayStyle d = s->fDisplay;
    if (!c->IsText() && (d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableCell || d == dsListItem ||
                         d == dsFlex))
      continue;
    if (c->IsText()) {
      if (!static_cast<TTextElement*>(c)->Empty()) return c;
      continue;
    }
    if (c->GetCount() == 0 && (d == dsInlineBlock || d == dsInlineFlex || (InlineTable && d == dsInlineTable)))
      return c;
  }
  return nullptr;
}

}  // namespace

// ---- Navigation ----------------------------------------------------------------------------

TElement* TElement::NextVisibleElement() {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->Visible()) return e;
  return nullptr;
}

bool TElement::IsLineElement() {
  if (IsText()) return Visible();
  const TBaseElementStyle* s = BaseStyle();
  if (!s || !Visible()) return false;
  if (s->fPosition != epStatic && s->fPosition != epRelative) return false;
  if (IsFloatedStyle(s) || !IsReplacedElement()) return false;
  return IsInlineLevel(s->fDisplay);
}

TElement* TElement::NextLineElement() {
  return LineElementFrom(this, [](const TElement* E) { return E->NextElement(); }, true);
}

TElement* TElement::PreviousLineElement() {
  return LineElementFrom(this, [](const TElement* E) { return E->PreviousElement(); }, false);
}

// ---- Attributes ------------------------------------------------------------------------------

void TElement::ParseAttributes(THtmlParser* HP) {
  using namespace std::string_view_literals;
  // 1. A nested body's attributes land on the document.
  if (Tag() == u"xbody"sv && Container() != this && Document() && Document() != this) {
    Document()->ParseAttributes(HP);
    return;
  }
  // 2.
  THtmlNode::ParseAttributes(HP);
  THtDocument* D = Document();
  // 3. A style element hands its CSS to the document.
  if (D && Tag() == u"style"sv) {
    const String& type = GetAttribute(u"type");
    if (type.empty() || SameText(type, u"text/css")) {
      String css = Trim(Content());
      if (css.starts_with(u"<!--"))
        css = css.size() >= 7 ? css.substr(4, css.size() - 7) : String();
      else if (css.starts_with(u"<![CDATA["))
        css = css.size() >= 12 ? css.substr(9, css.size() - 12) : String();
      D->ParseStyles(css);
    }
  }
  // 4. Scripts go to the document's adapter.
  if (D && Tag() == u"script"sv) {
    const String& src = GetAttribute(u"src");
    if (!src.empty()) {
      const String text = D->GetURL(src, this);
      if (!text.empty())
        if (THtScriptAdapter* sa = D->GetScriptAdapter()) sa->AddScript(text, GetAttribute(u"type"));
    } else if (THtScriptAdapter* sa = D->GetScriptAdapter()) {
      sa->AddScript(TextContent(), GetAttribute(u"type"));
    }
  }
  // 5, 6.
  const THtAttributes* a = Attributes();
  if (!a || a->Count == 0) return;
  if (D && Tag() == u"link"sv) {
    const String& type = GetAttribute(u"type");
    const String& rel = GetAttribute(u"rel");
    if (type == u"text/css" || rel == u"stylesheet") {
      const String& media = GetAttribute(u"media");
      bool wanted = true;
      if (!media.empty() && !SameText(media, u"all")) {
        TCSSMedia m = cmAll;
        // An unknown medium does not keep the sheet out.
        if (EnumNames<TCSSMedia>().KeywordIndex(u"cm", media) >= 0) {
          m = TCSSMedia(EnumNames<TCSSMedia>().KeywordIndex(u"cm", media));
          wanted = m == D->Media;
        }
      }
      const String& href = GetAttribute(u"href");
      if (wanted && !href.empty() && !rel.starts_with(u"alternate")) {
        const String text = D->GetURL(href, this);
        if (!text.empty()) {
          // The sheet's own URL is the base of its url() and @import references
          // only while it is read: a later <style> has the document's.
          const String outer = D->Styles->URL;
          D->Styles->URL = CombineURL(D->CurrentFile, href);
          D->Styles->Parse(text, -1, false);
          D->Styles->URL = outer;
        }
      }
    }
  }
  // Copied first: applying one may not disturb the walk. The usual few stay on
  // the stack, made as copies only (names and values are shared references).
  constexpr size_t kOnStack = 8;
  const size_t n = size_t(a->Count);
  struct TCopies {
    alignas(THtAttribute) unsigned char Room[kOnStack * sizeof(THtAttribute)];
    std::vector<THtAttribute> Many;
    THtAttribute* Items = reinterpret_cast<THtAttribute*>(Room);
    size_t Made = 0;
    ~TCopies() {
      if (Items == reinterpret_cast<THtAttribute*>(Room))
        for (size_t i = 0; i < Made; ++i) Items[i].~THtAttribute();
    }
  } copies;
  if (n > kOnStack) {
    copies.Many.assign(a->List.begin(), a->List.begin() + std::ptrdiff_t(n));
    copies.Items = copies.Many.data();
  } else {
    for (; copies.Made < n; ++copies.Made) new (copies.Items + copies.Made) THtAttribute(a->List[copies.Made]);
  }
  for (size_t i = 0; i < n; ++i) ParseAttribute(copies.Items[i].Name.Text(), copies.Items[i].Value);
}

void TElement::ParseAttributesString(const String& s) {
  THtmlParser hp(u"<p " + s + u"/>", false);
  if (hp.NextItem()) ParseAttributes(&hp);
}

void TElement::ParseAttribute(const String& Param, const String& Value) {
  TStyledHTMLNode::ParseAttribute(Param, Value);
  // The name first: it rules out nearly every attribute without a walk to the document.
  if (Param.size() == 4 && SameText(Param, u"link") && Tag() == u"body" && Document())
    Document()->Styles->Parse(u"a {color: " + Value + u";}", -1, false);
}

void TElement::ResetStyle() {
  TStyledHTMLNode::ResetStyle();
  TBaseElementStyle* S = BaseStyle();
  if (!S || StyleShared() || !Document()) return;
  if (TElement* body = Document()->BodyElement; body && body != this && body->BaseStyle())
    S->CalculatedTextStyle = body->BaseStyle()->CalculatedTextStyle;
}

// ---- Min-content and max-content widths -------------------------------------------------------

Single TElement::MinContentWidth() {
  const TBaseElementStyle* cs = BaseStyle();
  const bool vertical = Flags.Contains(efVertical);
  TFlow* f = SelfFlow();
  if (cs && cs->fDisplay == dsTableCell) return f && !vertical ? f->MinWidth : 0;
  // Only a declared (or moving) width is other than auto.
  if (TElementStyle* S = GetStyle(); S && (S->Declared(cspWidth) || S->Transitions())) {
    TMeasure w = S->Width();
    if (!w.GetAuto() && w.MUnit() != muPercent) {
      Single v = w.GetPx();
      if (!std::isfinite(v)) v = 0;
      return f && !vertical ? std::max(v, f->MinWidth) : v;
    }
  }
  Single iw = 0;
  if (!vertical && IntrinsicWidth(iw)) return f ? std::max(iw, f->MinWidth) : iw;
  if (f && !vertical) return f->MinWidth;
  if (Box().SizeFlags & sfWidthFixed) return IsReplacedElement() ? Box().ContentWidth : Box().InnerWidth;
  return 0;
}

Single TElement::MaxContentWidth() {
  TFlow* f = SelfFlow();
  if (Flags.Contains(efVertical)) return Box().ContentWidth;
  Single iw = 0;
  if (IntrinsicWidth(iw)) return f ? std::max(iw, f->MaxContentWidth) : iw;
  return f ? f->MaxContentWidth : Box().ContentWidth;
}

// A picture without a set width counts with its own size (scaled by a set
// height and the limits) before it is laid out, or a table, float or
// inline-block around it would measure it as nothing.
bool TElement::IntrinsicWidth(Single& W) {
  if (!IsReplacedElement()) return false;
  TElementStyle* s = GetStyle();
  if (!s || GetUserWidth() != 0 || !s->Width().GetAuto()) return false;
  Single iw = 0, ih = 0, h = 0;
  if (!GetIntrinsicSize(iw, ih)) return false;
  ReplacedSize(iw, ih, W, h);
  W = std::isfinite(W) ? std::max<Single>(0, W) : 0;
  return true;
}
