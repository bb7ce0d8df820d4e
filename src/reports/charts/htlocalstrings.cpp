// The process-wide language table: sorted keys (decimal numbers), each with its
// element of translations.
#include "reports/charts/htlocalstrings.h"

#include <memory>

#include "rtl/codepages.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace {

std::unique_ptr<TStringList>& LanguageTable() {
  static std::unique_ptr<TStringList> table;
  return table;
}

}  // namespace

// Keys are looked up as decimal text, so the number 1252 is found as "1252".
THtXMLNode* GetLanguageNode(Integer Key) {
  TStringList* t = LanguageTable().get();
  Integer i;
  if (!t || !t->Find(IntToStr(Key), i)) return nullptr;
  return static_cast<THtXMLNode*>(t->Objects(i));
}

String GetLocalizedText(const String& Text) {
  THtXMLNode* node = GetLanguageNode(Integer(GetACP()));
  if (!node) return Text;
  // Just the searched text is lowered, so the "name" attributes must be stored in lower case to
  // match.
  const String key = LowerCase(Text);
  for (THtNode* c : node->Children())
    if (c->HasAttribute(u"name") && c->GetAttribute(u"name") == key) return c->GetAttribute(u"value");
  return Text;
}

void SetLanguageNode(Integer Key, THtXMLNode* Node) {
  auto& t = LanguageTable();
  if (!t) {
    t = std::make_unique<TStringList>(true);
    // Sorting is switched on before the first entry because Find relies on it.
    t->SetSorted(true);
  }
  Integer i;
  // The old entry goes first, so a key occurs once in the table.
  if (t->Find(IntToStr(Key), i))
    t->Delete(i);
  t->AddObject(IntToStr(Key), Node);
}

void FreeLanguageTable() { LanguageTable().reset(); }
