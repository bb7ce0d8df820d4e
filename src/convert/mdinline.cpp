// Inline Markdown: escapes, entities, emphasis, code spans, links and images.
#include <algorithm>

#include "convert/activecontent.h"
#include "convert/mdparser.h"
#include "core/htmltokenizer.h"
#include "core/markupescape.h"
#include "core/serialize.h"
#include "rtl/letters.h"

namespace {

// Converts the inline Markdown of one piece of text to HTML in a single pass from left to right.
// Escape copies ordinary text in runs and breaks a run where a marker, tag, link or picture needs
// other output. Links and pictures that name a definition go through ResolveReference, which reads
// fLinks by way of FLinkIndex, so both must be filled beforehand. Bold, emphasis and strikeout are
// kept in members and carry over from one call to the next, while superscript and subscript start
// afresh in each call.
bool IsMDInlineBlank(Char c) { return c < 33; }

// The code point that ends just before position p.
uint32_t MDCodePointBefore(const String& s, size_t p) {
  // Needs p of at least 1. A surrogate pair is joined into one code point: D835 DC00 gives 0x10000
  // + (0x35 << 10) + 0 = 0x1D400. A lone surrogate is returned as it is.
  const Char c = s[p - 1];
  if (c >= 0xDC00 && c <= 0xDFFF && p >= 2 && s[p - 2] >= 0xD800 && s[p - 2] <= 0xDBFF)
    return 0x10000 + ((uint32_t(s[p - 2]) - 0xD800) << 10) + (uint32_t(c) - 0xDC00);
  return c;
}

// An attribute value taken from the text: its references decoded as a browser
// decodes them, then escaped, so a quote in it cannot end the attribute.
String MDAttrValue(StringView Source) { return EncodeHTMLAttr(DecodeCharRefs(Source)); }

// A link's start tag, or, for a target that could run script, nothing: the
// caller writes the text alone and no end tag.
String MDLinkStart(StringView Address, StringView Title, bool HasTitle) {
  // Decoding comes before the test so that the address is judged in the form a browser will see:
  // "javascript&#58;" is tested with its colon. The same decoded string is then written.
  const String target = DecodeCharRefs(Address);
  if (!IsSafeLinkTarget(target)) return String();
  String r = u"<a href=\"" + EncodeHTMLAttr(target) + u"\"";
  // HasTitle is separate from Title because a title may be given but empty, which writes title="".
  if (HasTitle) r.append(u" title=\"").append(MDAttrValue(Title)).append(u"\"");
  return r + u">";
}

// A picture's tag up to its source, or nothing for a script address.
String MDImageStart(StringView Address) {
  // The tag is left open; the caller adds alt and title and closes it with "/>".
  const String source = DecodeCharRefs(Address);
  if (IsScriptURL(source)) return String();
  return u"<img src=\"" + EncodeHTMLAttr(source) + u"\"";
}

}  // namespace

// False means that there is no usable definition, and the caller then writes the source text back.
// True means that Html holds the result, even where a refused address left just the text.
bool TMDParser::ResolveReference(const String& alt, const String& key, bool IsImage, String& Html) const {
  const auto found = FLinkIndex.find(AnsiLowerCase(key));
  if (found == FLinkIndex.end()) return false;
  // An entry reads "key=value". Cutting by the length of the indexed key relies on that key being
  // as long as the one in the entry.
  const String& entry = fLinks[found->second];
  // The key may hold "=" itself.
  const String value = entry.substr(found->first.size() + 1);
  if (value.empty()) return false;
  String address = value, title;
  bool hasTitle = false;
  const size_t space = value.find(u' ');
  if (space != String::npos) {
    address = value.substr(0, space);
    // For the value a.html "Docs" the address is a.html, and the rest loses its first and last
    // character to give Docs. A rest shorter than two characters gives an empty title.
    const String rest = Trim(StringView(value).substr(space + 1));
    title = rest.size() >= 2 ? rest.substr(1, rest.size() - 2) : String();
    hasTitle = true;
  }
  // Takes off the angle brackets of an address written as <a.html>.
  if (!address.empty() && address[0] == '<') address = address.size() >= 2 ? address.substr(1, address.size() - 2) : String();
  if (IsImage) {
    Html = MDImageStart(address);
    // A picture from a script address leaves its alt text.
    if (Html.empty()) {
      Html = EncodeHTMLText(alt);
      return true;
    }
    if (hasTitle) Html.append(u" title=\"").append(MDAttrValue(title)).append(u"\"");
    if (!alt.empty()) Html.append(u" alt=\"").append(MDAttrValue(alt)).append(u"\"");
    Html += u"/>";
    return true;
  }
  const String start = MDLinkStart(address, title, hasTitle);
  Html = start.empty() ? alt : start + alt + u"</a>";
  return true;
}

String TMDParser::Escape(const String& s) {
  const size_t n = s.size();
  String r;
  r.reserve(n + n / 8);
  // Everything before pend is already in r; the characters from pend up to pos still wait to be
  // copied.
  size_t pos = 0, pend = 0;
  bool sup = false, sub = false;
  // Does not move pend. Whoever calls it must set pend behind the text it replaces, or that text
  // is written twice.
  auto flush = [&](size_t upto) {
    if (upto > pend) r.append(s, pend, upto - pend);
  };
  // The backslash case consumes the character after it, so this matters where a jump has passed
  // the backslash itself, as after "^". A doubled backslash does not count: in \\* the star is
  // still a marker.
  auto escaped = [&](size_t p) { return p > 0 && s[p - 1] == '\\' && !(p > 1 && s[p - 2] == '\\'); };
  while (pos < n) {
    const Char c = s[pos];
    switch (c) {
      case '&': {
        size_t semi = 0;
        // A semicolon within seven characters makes this a character reference, which stays in the
        // run unchanged, as "&nbsp;" does. "AT&T" has none and becomes "AT&amp;T".
        for (size_t k = 1; k <= 7 && pos + k < n; ++k)
          if (s[pos + k] == ';') {
            semi = pos + k;
            break;
          }
        if (semi) {
          pos = semi + 1;
        } else {
          flush(pos);
          r += u"&amp;";
          pend = ++pos;
        }
        break;
      }
      case '<': {
        flush(pos);
        if (pos + 1 < n && s[pos + 1] == ' ') {
          r += u"&lt;";
          pend = ++pos;
          break;
        }
        ++pos;
        while (pos < n && IsMDInlineBlank(s[pos])) ++pos;
        size_t gt = s.find(u'>', pos);
        // An unclosed "<" takes in the rest of the text.
        if (gt == String::npos) gt = n;
        size_t e = gt;
        while (e > pos && IsMDInlineBlank(s[e - 1])) --e;
        const String text = s.substr(pos, e - pos);
        pos = gt < n ? gt + 1 : n;
        // The dot decides: without one the text passes through as a tag and HasRawHTML records it;
        // with one, as in <page.html>, it becomes a link to itself.
        if (text.find(u'.') == String::npos) {
          HasRawHTML = true;
          r.append(u"<").append(text).append(u">");
        } else {
          const String start = MDLinkStart(text, StringView(), false);
          r.append(start).append(EncodeHTMLText(text));
          if (!start.empty()) r.append(u"</a>");
        }
        pend = pos;
        break;
      }
      case '>':
        if (pos > 0 && s[pos - 1] == ' ') {
          flush(pos);
          r += u"&gt;";
          pend = pos + 1;
        }
        ++pos;
        break;
      case '\\':
        flush(pos);
        if (pos + 1 < n) {
          // Both characters are consumed here, so the second never reaches the switch: \* gives a
          // plain star and \< gives "&lt;".
          r += EncodeHTMLText(String(1, s[pos + 1]));
          pos += 2;
          pend = pos;
        } else {
          // A backslash that ends the text stays as written.
          pend = pos++;
        }
        break;
      case '^':
        flush(pos);
        // One marker both opens and closes: x^2^ gives x<sup>2</sup>.
        r += sup ? u"</sup>" : u"<sup>";
        sup = !sup;
        pend = ++pos;
        // The character after the marker is never markup.
        if (pos < n) ++pos;
        break;
      case '~':
        flush(pos);
        if (!escaped(pos) && pos + 1 < n && s[pos + 1] == '~') {
          r += fStrikeout ? u"</s>" : u"<s>";
          fStrikeout = !fStrikeout;
          pos += 2;
          pend = pos;
        } else {
          r += sub ? u"</sub>" : u"<sub>";
          sub = !sub;
          pend = ++pos;
          if (pos < n) ++pos;
        }
        break;
      case '`': {
        if (escaped(pos)) {
          ++pos;
          break;
        }
        flush(pos);
        ++pos;
        // Two backticks open a span that ends at the next two in a row; one opens a span that ends
        // at the next one. Without an end the span runs to the end of the text.
        const bool twice = pos < n && s[pos] == '`';
        if (twice) ++pos;
        String code;
        for (;;) {
          size_t e = s.find(u'`', pos);
          if (e == String::npos) e = n;
          code.append(s, pos, e - pos);
          pos = e;
          if (!twice) break;
          if (pos < n) ++pos;
          if (pos >= n || s[pos] == '`') break;
        }
        r.append(u"<code>").append(EncodeHTMLText(code)).append(u"</code>");
        // Steps over the closing backtick, which for the doubled form is the second of the pair.
        if (pos < n) ++pos;
        pend = pos;
        break;
      }
      case '*':
      case '_': {
        if (escaped(pos)) {
          ++pos;
          break;
        }
        // These tests apply just while no emphasis is open. A closing marker normally follows a
        // letter, as in _word_, and would fail them.
        if (!fEM && !fBold) {
          const Char next = pos + 1 < n ? s[pos + 1] : Char(0);
          if (pos + 1 < n && (next == '\n' || next == '\r' || next == ' ' || next == 0xA0)) {
            ++pos;
            break;
          }
          // Keeps names such as snake_case whole; a star is not held to this rule.
          if (c == '_' && pos > 0) {
            const uint32_t before = MDCodePointBefore(s, pos);
            if ((before >= '0' && before <= '9') || IsLetterCodePoint(before)) {
              ++pos;
              break;
            }
          }
        }
        flush(pos);
        // A doubled marker toggles bold, a single one emphasis. The state is shared by "*" and
        // "_", so either can close what the other opened.
        if (pos + 1 < n && s[pos + 1] == c) {
          r += fBold ? u"</strong>" : u"<strong>";
          fBold = !fBold;
          pos += 2;
        } else {
          r += fEM ? u"</em>" : u"<em>";
          fEM = !fEM;
          ++pos;
        }
        pend = pos;
        break;
      }
      case '[': {
        if (escaped(pos)) {
          ++pos;
          break;
        }
        const bool image = pos > 0 && s[pos - 1] == '!';
        // Where the construct's own text starts (the "!" of an image unless an
        // escape already wrote it).
        const size_t start = image && pend < pos ? pos - 1 : pos;
        flush(start);
        ++pos;
        bool footnote = false;
        if (pos < n && s[pos] == '^') {
          footnote = true;
          ++pos;
        }
        String text, key;
        if (!(pos < n && s[pos] == ']')) {
          for (;;) {
            size_t e = s.find(u']', pos);
            if (e == String::npos) e = n;
            key = s.substr(pos, e - pos);
            text += key;
            pos = e;
            // A bracket after a single backslash belongs to the text, and the search goes on
            // behind it.
            if (e < n && e > 0 && s[e - 1] == '\\' && !(e > 1 && s[e - 2] == '\\')) {
              text += u']';
              ++pos;
              continue;
            }
            break;
          }
        }
        if (pos < n) ++pos;
        // The shortcut and footnote forms end here; the blanks belong to the text
        // that follows.
        size_t closed = pos;
        while (pos < n && IsMDInlineBlank(s[pos])) ++pos;
        String nested;
        // A picture inside a link, as in [![logo]](page.html): the search stopped at the inner
        // bracket with the text "![logo". The picture is resolved by the key "logo", and the outer
        // bracket is then stepped over.
        if (text.size() >= 2 && text[0] == '!' && text[1] == '[') {
          ResolveReference(String(), text.substr(2), true, nested);
          text.clear();
          if (pos < n) ++pos;
          closed = pos;
          while (pos < n && IsMDInlineBlank(s[pos])) ++pos;
        }
        String html;
        // The inline and footnote forms write straight to r and leave html empty, so the shared
        // end adds nothing for them. The two reference forms set both variables.
        bool written = true;
        if (pos < n && s[pos] == '(') {
          ++pos;
          size_t e = s.find(u')', pos);
          if (e == String::npos) e = n;
          const StringView part = StringView(s).substr(pos, e - pos);
          // For b "c" the quote is at 2: the title starts as c" and loses its last quote, and the
          // address is the part before position 2.
          const size_t quote = part.find(u'"');
          // The title as written runs from its first quote to the end, quotes included.
          StringView title = quote == StringView::npos ? StringView() : part.substr(quote + 1);
          if (!title.empty() && title.back() == u'"') title.remove_suffix(1);
          const StringView address = part.substr(0, quote);
          if (image) {
            // The quoted title is the alt text here and the bracket text the title.
            const String tag = MDImageStart(address);
            if (tag.empty()) {
              r += EncodeHTMLText(text);
            } else {
              r += tag;
              if (quote != StringView::npos) r.append(u" alt=\"").append(MDAttrValue(title)).append(u"\"");
              if (!text.empty()) r.append(u" title=\"").append(MDAttrValue(text)).append(u"\"");
              r += u"/>";
            }
          } else {
            const String start = MDLinkStart(address, title, quote != StringView::npos);
            r.append(start).append(EncodeHTMLText(text)).append(nested);
            if (!start.empty()) r.append(u"</a>");
          }
          pos = e < n ? e + 1 : n;
        } else if (pos < n && s[pos] == '[') {
          ++pos;
          size_t e = s.find(u']', pos);
          if (e == String::npos) e = n;
          String full = s.substr(pos, e - pos);
          // The form [text][] uses its own text as the key.
          if (full.empty()) full = text;
          pos = e < n ? e + 1 : n;
          written = ResolveReference(text, full, image, html);
        } else if (footnote) {
          // Going back to closed returns the skipped blanks to the text. [^1] becomes a link
          // titled "1" that shows [1].
          pos = closed;
          r.append(u"<a href=\"#\" title=\"").append(EncodeHTMLAttr(key)).append(u"\">[");
          r.append(EncodeHTMLText(text)).append(u"]</a>");
        } else {
          pos = closed;
          written = ResolveReference(text, key, image, html);
        }
        // Brackets that name no definition stay as they were written.
        if (written)
          r += html;
        else
          r += EncodeHTMLText(s.substr(start, pos - start));
        pend = pos;
        break;
      }
      default:
        ++pos;
        break;
    }
  }
  // Copies the last run, which no marker has ended.
  flush(n);
  return r;
}
