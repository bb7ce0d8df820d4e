// Text search over the document's text elements, the HTML list of search hits
// with their context, and the list of headings.
#include <algorithm>

#include "core/markupescape.h"
#include "core/serialize.h"
#include "render/document.h"
#include "render/textelement.h"
#include "rtl/sysutils.h"

namespace {

// Lower-cased, never of another length (positions in it are positions in S).
String Folded(const String& S) {
  String r = AnsiLowerCase(S);
  return r.size() == S.size() ? r : S;
}

// Where a search hit's context may begin.
bool ContextSeparator(Char C) {
  static constexpr StringView set = u"\t\n\r \u00A0\u2026+-,.:;/\\=[]()!~<>\"|?*";
  return set.find(C) != StringView::npos;
}

}  // namespace

TElement* THtDocument::FindText(const String& Text, Integer& TextPos, TElement* StartElement, bool Down,
                                bool CaseSensitive) {
  // An empty pattern matches nowhere (it would match everywhere and never move).
  if (!StartElement || Text.empty()) return nullptr;
  const String pattern = CaseSensitive ? Text : Folded(Text);
  const Integer m = Integer(pattern.size());
  // Down: the first start at or after Offset. Up: Offset counts from the text's
  // end; a match's last character lies at or before length - Offset + 1.
  Integer offset = TextPos;
  bool first = true;
  for (TElement* e = StartElement; e; e = Down ? e->NextElement() : e->PreviousElement()) {
    // Text that is not rendered (display: none, visibility: hidden) is not found.
    if (!e->IsText() || !static_cast<TTextElement*>(e)->Rendered()) {
      first = false;
      continue;
    }
    const String& raw = static_cast<TTextElement*>(e)->Text();
    const String t = CaseSensitive ? raw : Folded(raw);
    const Integer len = Integer(t.size());
    if (!Down && first) offset = len - TextPos + 1;
    first = false;
    size_t at = String::npos;
    if (Down) {
      const Integer from = std::max<Integer>(offset, 1) - 1;
      if (from <= len) at = t.find(pattern, size_t(from));
    } else {
      const Integer last = len - std::max<Integer>(offset, 1) + 1 - m;  // the latest 0-based start
      if (last >= 0) at = t.rfind(pattern, size_t(last));
    }
    if (at != String::npos) {
      TextPos = Integer(at) + 1;
      return e;
    }
    offset = 1;
  }
  return nullptr;
}

String THtDocument::CreateSearchResult(const String& s, bool /*AllWords*/) {
  // The words of the query, in order; empty ones (doubled blanks) never match.
  std::vector<String> words;
  {
    const String q = Trim(s);
    String w;
    for (Char c : q) {
      if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
        words.push_back(Folded(w));
        w.clear();
      } else {
        w += c;
      }
    }
    if (!q.empty()) words.push_back(Folded(w));
  }
  String r, pending;
  Integer hits = 0;
  // The absolute position of each element, summed on the way.
  Integer position = AbsolutePositionDelta();
  for (THtNode* n = NextNode(); n; n = n->NextNode()) {
    if (!n->Is<TElement>()) continue;
    auto* e = static_cast<TElement*>(n);
    const Integer here = position;
    position += e->AbsolutePositionDelta();
    if (!e->IsText()) {
      if (e->Tag() == u"h2") pending = u"<h2>" + EncodeHTMLText(e->GetInnerText()) + u"</h2>";
      continue;
    }
    const String& t = static_cast<TTextElement*>(e)->Text();
    const String tl = Folded(t);
    for (const String& w : words) {
      if (w.empty()) continue;
      size_t at = tl.find(w);
      if (at == String::npos) continue;
      r += pending;
      pending.clear();
      const Integer wl = Integer(w.size());
      while (at != String::npos) {
        const Integer p = Integer(at) + 1;
        Integer b = std::max<Integer>(p - 30, 1);
        while (b > 1 && p - b < 60 && !ContextSeparator(t[size_t(b - 1)])) --b;
        const String snippet = EncodeHTMLText(t.substr(size_t(b - 1), size_t(p - b))) + u"<span>" +
                               EncodeHTMLText(t.substr(at, size_t(wl))) + u"</span>" +
                               EncodeHTMLText(t.substr(std::min(t.size(), at + size_t(wl)), 50));
        r += u"<p>" + IntToStr(hits + 1) + u". <a href=\"" + IntToStr(hits) + u"\" pos=\"" + IntToStr(here) +
             u"\" charpos=\"" + IntToStr(p) + u"\">" + snippet + u"</a></p>";
        ++hits;
        at = tl.find(w, at + size_t(wl));
      }
    }
  }
  return r.empty() ? String(u"<h3>-</h3>") : r;
}

String THtDocument::CreateTableofContents() {
  String r;
  for (THtNode* n = this; n; n = n->NextNode()) {
    const String& tag = n->Tag();
    if (tag.size() != 2 || tag[0] != u'h' || tag[1] < u'1' || tag[1] > u'5' || !n->Is<TElement>()) continue;
    const String text = static_cast<TElement*>(n)->GetInnerText();
    // The heading's text as an attribute value too: a double quote in it must
    // not end the attribute.
    r += u"<" + tag + u" content=\"" + EncodeHTMLAttr(text) + u"\">" + EncodeHTMLText(text) + u"</" + tag + u">";
  }
  return r;
}
