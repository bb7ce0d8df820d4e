/*
 * Turns the character reference table, a text resource, into a vector of records and indexes it by
 * name and by code point. HtmlEntities parses the resource on the first call; both process-wide
 * dictionaries are built over that one vector and store pointers to its records. The vector
 * therefore must not grow, move or die while a dictionary is in use.
 */
#include "core/charrefs.h"

#include <algorithm>

#include "rtl/resources.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtEntityDictionary)
VM_IMPLEMENT_CLASS(THtEntityReverseDictionary)

std::vector<THtmlEntity> ParseEntityTable(std::string_view AText) {
  std::vector<THtmlEntity> table;
  table.reserve(2125);
  size_t lineNo = 0;
  while (!AText.empty()) {
    const size_t eol = AText.find('\n');
    std::string_view line = AText.substr(0, eol);
    AText = eol == std::string_view::npos ? std::string_view() : AText.substr(eol + 1);
    // Counted before blank and comment lines are skipped, so the error names the real line of the
    // text, from 1.
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const size_t sp = line.find(' ');
    Cardinal cp = 0;
    // The limit of six digits keeps cp within 24 bits, so it cannot overflow before the 0x10FFFF
    // test. "amp 26" has sp = 3 and gives 2 * 16 + 6 = 38.
    bool ok = sp != std::string_view::npos && sp > 0 && sp + 1 < line.size() && line.size() - sp - 1 <= 6;
    for (size_t i = sp + 1; ok && i < line.size(); ++i) {
      const char c = line[i];
      // Only capital hex digits count; anything else, a second space included, gives -1 and
      // rejects the line.
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      ok = d >= 0;
      cp = cp * 16 + Cardinal(d);
    }
    if (!ok || cp > 0x10FFFF)
      throw EConvertError(u"Bad character reference table line %d", {Integer(lineNo)});
    table.push_back({Latin1ToString(line.substr(0, sp)), cp});
  }
  return table;
}

THtEntityDictionary::THtEntityDictionary(const std::vector<THtmlEntity>& ATable)
    : THtPointerDictionary(Integer(ATable.size()), HtRecordKeyField<&THtmlEntity::Name>, RSHash) {
  for (const THtmlEntity& e : ATable) Add(e.Name, const_cast<THtmlEntity*>(&e));
}

Cardinal THtEntityDictionary::FindEntity(const Char* p, Integer CharCount) const {
  Pointer v;
  if (CharCount <= 0 || !TryGetValueBuf(p, CharCount, v)) return 0;
  return static_cast<const THtmlEntity*>(v)->Value;
}

namespace {

// Ranges the HTML text writer keeps as characters.
bool KeptAsCharacter(Cardinal c) {
  return (c >= 0x100 && c <= 0x24F) || (c >= 0x370 && c <= 0x4FF) || (c >= 0x530 && c <= 0x74F) ||
         (c >= 0x2000 && c <= 0x209F);
}

}  // namespace

THtEntityReverseDictionary::THtEntityReverseDictionary(const std::vector<THtmlEntity>& ATable)
    : THtIdPointerDictionary(Integer(ATable.size())) {
  for (const THtmlEntity& e : ATable) {
    if (e.Value <= 255 || KeptAsCharacter(e.Value)) continue;
    if (IndexOfKey(Integer(e.Value)) < 0) Add(Integer(e.Value), const_cast<THtmlEntity*>(&e));
  }
}

const THtmlEntity* THtEntityReverseDictionary::FindEntity(Char c) const {
  const Integer slot = IndexOfKey(Integer(c));
  return slot >= 0 ? static_cast<const THtmlEntity*>(Slots[slot].Value) : nullptr;
}

void core_RegisterResources();

const std::vector<THtmlEntity>& HtmlEntities() {
  static const std::vector<THtmlEntity> table = [] {
    // Registering again is harmless, and the table then needs no start-up call.
    core_RegisterResources();
    TResourceStream rs(u"HTMLCHARREFS");
    std::string text(size_t(rs.Size()), '\0');
    rs.ReadBuffer(text.data(), Int64(text.size()));
    return ParseEntityTable(text);
  }();
  return table;
}

const THtEntityDictionary& HtEntityDictionary() {
  // The argument calls HtmlEntities, so the table is finished first and, as statics are destroyed
  // in reverse order, outlives the dictionary.
  static const THtEntityDictionary d(HtmlEntities());
  return d;
}

const THtEntityReverseDictionary& HtEntityReverseDictionary() {
  static const THtEntityReverseDictionary d(HtmlEntities());
  return d;
}

Integer HtmlEntityMaxNameLength() {
  // The scan over the table runs once; later calls return the stored length.
  static const Integer n = [] {
    size_t m = 0;
    for (const THtmlEntity& e : HtmlEntities()) m = std::max(m, e.Name.size());
    return Integer(m);
  }();
  return n;
}
