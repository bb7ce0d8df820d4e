/*
 * Keeps one THtName record per distinct text and hands out counted pointers to it through
 * THtNameRef. Find looks first in a table of built-in names, filled on first use and only read
 * afterwards, then, under SharedLock, in a table of the other names, adding a record when neither
 * has the text. Built-in records carry a count of -1, which AddRef and Release leave alone. Other
 * records are looked up, added and deleted only under the lock, so Find cannot return one that
 * ReleaseShared is deleting.
 */
#include "core/sharednames.h"

#include <mutex>

#include "core/dictionaries.h"

VM_IMPLEMENT_CLASS(THtName)

namespace {

// Only A to Z are folded, so "DIV" and "div" give the same value. Empty text returns 0 without
// calling RSHash.
Integer FoldedRSHash(StringView s) {
  String l(s);
  for (Char& c : l)
    if (c >= 'A' && c <= 'Z') c = Char(c + 32);
  return l.empty() ? 0 : RSHash(l.data(), Integer(l.size()));
}

// The element and attribute names of HTML (and of the markup the engine writes
// itself), plus the tags of comments and directives.
constexpr StringView kBuiltIn[] = {
    u"", u"!", u"?", u"*",
    // elements
    u"a", u"abbr", u"acronym", u"address", u"applet", u"area", u"article", u"aside", u"audio", u"b",
    u"base", u"basefont", u"bdi", u"bdo", u"bgsound", u"big", u"blink", u"blockquote", u"body", u"br",
    u"button", u"canvas", u"caption", u"center", u"cite", u"code", u"col", u"colgroup", u"data",
    u"datalist", u"datapacket", u"dd", u"del", u"details", u"dfn", u"dialog", u"dir", u"div", u"dl",
    u"dt", u"em", u"embed", u"fieldset", u"figcaption", u"figure", u"font", u"footer", u"form",
    u"frame", u"frameset", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"head", u"header", u"hgroup",
    u"hr", u"html", u"i", u"iframe", u"img", u"input", u"ins", u"kbd", u"label", u"legend", u"li",
    u"link", u"main", u"map", u"mark", u"marquee", u"menu", u"meta", u"meter", u"nav", u"nobr",
    u"noembed", u"noframes", u"noscript", u"object", u"ol", u"optgroup", u"option", u"output", u"p",
    u"param", u"picture", u"pre", u"progress", u"q", u"rp", u"rt", u"ruby", u"s", u"samp", u"script",
    u"search", u"section", u"select", u"slot", u"small", u"source", u"span", u"strike", u"strong",
    u"style", u"sub", u"summary", u"sup", u"table", u"tbody", u"td", u"template", u"text", u"textarea",
    u"tfoot", u"th", u"thead", u"time", u"title", u"tr", u"track", u"tt", u"u", u"ul", u"var",
    u"video", u"wbr", u"xbody", u"xhtml", u"xmp",
    // svg and math elements met inside HTML
    u"svg", u"g", u"path", u"rect", u"circle", u"ellipse", u"line", u"polyline", u"polygon", u"defs",
    u"use", u"symbol", u"lineargradient", u"radialgradient", u"stop", u"clippath", u"mask", u"tspan",
    u"foreignobject", u"math", u"mi", u"mn", u"mo", u"mrow", u"msup", u"msub", u"mfrac",
    // attributes
    u"accept", u"accept-charset", u"accesskey", u"action", u"align", u"alink", u"allow", u"alt",
    u"aria-describedby", u"aria-hidden", u"aria-label", u"aria-labelledby", u"async", u"autocomplete",
    u"autofocus", u"autoplay", u"background", u"bgcolor", u"border", u"cellpadding", u"cellspacing",
    u"charset", u"checked", u"class", u"clear", u"color", u"cols", u"colspan", u"content",
    u"contenteditable", u"controls", u"coords", u"crossorigin", u"d", u"datetime", u"decoding",
    u"default", u"defer", u"disabled", u"download", u"draggable", u"enctype", u"face", u"fill", u"for",
    u"frameborder", u"headers", u"height", u"hidden", u"high", u"href", u"hreflang", u"hspace",
    u"http-equiv", u"id", u"integrity", u"itemprop", u"itemscope", u"itemtype", u"lang", u"language",
    u"list", u"loading", u"loop", u"low", u"marginheight", u"marginwidth", u"max", u"maxlength",
    u"media", u"method", u"min", u"minlength", u"multiple", u"muted", u"name", u"nohref", u"noshade",
    u"novalidate", u"nowrap", u"onblur", u"onchange", u"onclick", u"onfocus", u"onkeydown",
    u"onkeyup", u"onload", u"onmousedown", u"onmouseout", u"onmouseover", u"onmouseup", u"onsubmit",
    u"open", u"pattern", u"placeholder", u"poster", u"preload", u"property", u"readonly", u"referrerpolicy",
    u"rel", u"required", u"rev", u"reversed", u"role", u"rows", u"rowspan", u"rules", u"sandbox",
    u"scope", u"scrolling", u"selected", u"shape", u"size", u"sizes", u"span", u"spellcheck", u"src",
    u"srcdoc", u"srclang", u"srcset", u"start", u"step", u"stroke", u"stroke-width", u"tabindex",
    u"target", u"transform", u"translate", u"type", u"usemap", u"valign", u"value", u"version",
    u"viewbox", u"vlink", u"vspace", u"width", u"wrap", u"x", u"xmlns", u"y", u"_id"};

// Both tables are keyed by this hash of the exact text, not by the case-folded THtName::Hash.
// Adding, finding and extracting must all use it, or stored names would be missed.
inline Integer TableHash(StringView s) { return DefaultStrHash(s.data(), Integer(s.size())); }

THtObjectDictionary* NewTable(Integer ACapacity) {
  return new THtObjectDictionary(ACapacity, false, HtKeyField<&THtName::Text>);
}

// Made once, then only read: looked up without the lock.
const THtObjectDictionary& BuiltInTable() {
  static const THtObjectDictionary* table = [] {
    THtObjectDictionary* t = NewTable(Integer(std::size(kBuiltIn)));
    for (StringView s : kBuiltIn) {
      auto* n = new THtName(s, true);
      // The list repeats some texts: "span" is both an element and an attribute. The first record
      // stays, so that a text has one address and SameAs can compare pointers.
      if (t->IndexOfKey(TableHash(s), n->Text) >= 0) {
        delete n;
        continue;
      }
      t->AddHashed(TableHash(s), n->Text, n);
    }
    return t;
  }();
  return *table;
}

// Every other name in use; guarded by SharedLock().
THtObjectDictionary& SharedTable() {
  // Never destroyed, like the lock, so a THtNameRef in a static object can still release its name
  // at process exit.
  static THtObjectDictionary* table = NewTable(64);
  return *table;
}

std::mutex& SharedLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

}  // namespace

THtName::THtName(StringView AText, bool ABuiltIn)
    : Text(AText), Hash(FoldedRSHash(AText)), FRefs(ABuiltIn ? -1 : 1) {}

void THtName::ReleaseShared() const {
  // When two holders release at once, one swaps 2 for 1 and returns; the other's exchange fails,
  // reloads r as 1 and goes on to the lock.
  Integer r = FRefs.load(std::memory_order_relaxed);
  // Dropping a holder that is not the last needs no lock: the name stays.
  while (r > 1)
    if (FRefs.compare_exchange_weak(r, r - 1, std::memory_order_acq_rel)) return;
  // Perhaps the last: decide under the lock, where lookups add holders.
  std::lock_guard<std::mutex> guard(SharedLock());
  // Find may have added a holder before the lock was taken: the count is then 2, drops to 1 and
  // the record stays. A previous value of 1 means nobody holds it and no lookup can revive it.
  if (FRefs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // Extraction comes before the delete because the key is the record's own Text.
  SharedTable().ExtractHashed(TableHash(Text), Text);
  delete this;
}

const THtName& THtNameRef::EmptyName() {
  // The empty text must stay in kBuiltIn: the index is used unchecked, and a missing entry would
  // make it negative.
  static const THtName* empty = static_cast<const THtName*>(
      BuiltInTable().Slots[size_t(BuiltInTable().IndexOfKeyBuf(TableHash(u""), u"", 0))].Value);
  return *empty;
}

const THtName* THtNameRef::Find(StringView AText) {
  const Integer h = TableHash(AText);
  const THtObjectDictionary& builtIn = BuiltInTable();
  Integer i = builtIn.IndexOfKeyBuf(h, AText.data(), Integer(AText.size()));
  if (i >= 0) return static_cast<const THtName*>(builtIn.Slots[size_t(i)].Value);
  std::lock_guard<std::mutex> guard(SharedLock());
  THtObjectDictionary& shared = SharedTable();
  i = shared.IndexOfKeyBuf(h, AText.data(), Integer(AText.size()));
  if (i >= 0) {
    const THtName* n = static_cast<const THtName*>(shared.Slots[size_t(i)].Value);
    // Count the new holder before the lock is released, or a concurrent ReleaseShared could delete
    // the record being returned.
    n->FRefs.fetch_add(1, std::memory_order_relaxed);
    return n;
  }
  auto* n = new THtName(AText, false);
  // The constructor has already set the count to 1 for the caller.
  shared.AddHashed(h, n->Text, n);
  return n;
}
