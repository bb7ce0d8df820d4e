// The named character references of HTML: the table, the dictionary from name to
// code point and the reverse dictionary from code point to name.
#pragma once

#include "core/dictionaries.h"

struct THtmlEntity {
  String Name;     // without "&" and ";"
  Cardinal Value;  // the first code point of the expansion
};

// Name to code point, case-sensitive, hashed with RSHash.
class THtEntityDictionary : public THtPointerDictionary {
  VM_CLASS(THtEntityDictionary, THtPointerDictionary)
 public:
  // Indexes the given table (which must outlive the dictionary).
  explicit THtEntityDictionary(const std::vector<THtmlEntity>& ATable);
  // The code point of the CharCount units at p, 0 when they name no reference.
  Cardinal FindEntity(const Char* p, Integer CharCount) const;
};

// Code point to reference. Only code points above 255 are entered, the first name
// of the table winning, and not those of the ranges the HTML text writer keeps as
// characters (Latin Extended, Greek and Cyrillic, Armenian to Syriac, general
// punctuation and super- and subscripts).
class THtEntityReverseDictionary : public THtIdPointerDictionary {
  VM_CLASS(THtEntityReverseDictionary, THtIdPointerDictionary)
 public:
  explicit THtEntityReverseDictionary(const std::vector<THtmlEntity>& ATable);
  const THtmlEntity* FindEntity(Char c) const;
};

// The reference table (2125 entries, ordered by lower-cased name, capitals first on
// ties) and the two process-wide dictionaries over it, built on first use.
const std::vector<THtmlEntity>& HtmlEntities();
const THtEntityDictionary& HtEntityDictionary();
const THtEntityReverseDictionary& HtEntityReverseDictionary();
// The length of the table's longest name.
Integer HtmlEntityMaxNameLength();

// Reads the table's text form: comment lines starting with "#", then one
// "name hexcodepoint" per line. Raises EConvertError on a malformed line.
std::vector<THtmlEntity> ParseEntityTable(std::string_view AText);
