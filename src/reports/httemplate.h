// The double-brace text template: a text with placeholders filled from XML data
// (named variables, usually datapackets, and a current data node). Sections repeat
// their content per node of a list, test a value or pass their content through a
// named text function. Parsed once, rendered any number of times.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/xmlnode.h"
#include "rtl/sysutils.h"

VM_EXCEPTION(EHtTemplate, Exception)

// Sections nested deeper than this raise EHtTemplate while the text is parsed, so
// that neither parsing nor rendering can run the stack out.
inline constexpr Integer kMaxTemplateNesting = 256;
// "include" reads regular files up to this size.
inline constexpr Int64 kMaxTemplateIncludeSize = 64ll << 20;

class THtTemplate;

using THtUpdateSectionEvent = std::function<void(THtTemplate* Sender, const String& SectionName)>;
using THtGetVarEvent = std::function<bool(THtTemplate* Sender, const String& AVarName, String& Res)>;
using THtTemplateFunction = String (*)(const String& text);

// One repetition state: the 0-based index, the number of repetitions and the
// current data node.
class THtContext : public TObject {
  VM_CLASS(THtContext, TObject)
 public:
  Integer IndexVar = 0;
  Integer IndexCount = 0;
  THtXMLNode* Context = nullptr;
};

// Saved contexts, the most recent last.
class THtContextStack : public TObject {
  VM_CLASS(THtContextStack, TObject)
 public:
  // Saves CT and makes CT a copy of it.
  void Push(std::unique_ptr<THtContext>& CT);
  // Frees CT and makes the last saved context current; EHtTemplate "Pop from
  // empty stack" when none is saved.
  void Pop(std::unique_ptr<THtContext>& CT);
  THtContext* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  Integer Count() const { return Integer(FItems.size()); }
  // The saved context at Index (0 the oldest); EListError outside the stack.
  THtContext* Items(Integer Index) const;

 private:
  std::vector<std::unique_ptr<THtContext>> FItems;
};

enum THtTemplateItemKind : uint8_t { tiSection, tiVariable, tiText, tiComment };
enum THtTemplateTokenKind : uint8_t { ttkVariable, ttkVarHTML, ttkText, ttkTemplate };

struct THtTemplateToken {
  THtTemplateTokenKind Kind = ttkText;
  String Name;
  Integer StartPos = 0;  // 1-based position of the first character
  Integer EndPos = 0;    // 1-based position of the last character
};

class THtTemplateTokenizer : public TObject {
  VM_CLASS(THtTemplateTokenizer, TObject)
 public:
  explicit THtTemplateTokenizer(const String& text) : FText(text) {}
  bool NextToken();

  THtTemplateToken Token;
  bool Empty = false;
  bool ProcessScript = false;

 private:
  bool BlockStartsAt(size_t i, bool IgnoreCase) const;
  void ReadText();
  void ReadBlock();
  void ReadPlaceholder();

  const String& FText;
  size_t FPos = 0;
};

// One placeholder or text run; a section holds its children.
struct THtTemplateItem {
  THtTemplateItemKind Kind = tiText;
  bool Escape = false;
  bool Inverted = false;
  bool Nested = false;
  // A variable named by one plain word: the context's attribute unless a
  // variable or child element of that name exists.
  bool Simple = false;
  String Name;
  THtTemplateFunction func = nullptr;
  std::vector<THtTemplateItem> Items;

  void Clear() { Items.clear(); }
  // Reads the item from the tokenizer's current token (a section reads on to its
  // end placeholder). Depth counts the enclosing sections.
  void Parse(THtTemplateTokenizer& T, Integer Depth);
  void Render(THtTemplate& T, TFastString& Out) const;
  void RenderChildItems(THtTemplate& T, TFastString& Out) const;
  static THtTemplateFunction GetFunction(const String& AName);

 private:
  void RenderSection(THtTemplate& T, TFastString& Out) const;
};

// A section's nodes: the children of a node, one node alone, or a selection.
struct THtSectionNodes {
  bool Exists = false;
  THtNode* Parent = nullptr;  // the children of this node
  std::vector<THtNode*> Nodes;

  Integer Count() const { return Parent ? Parent->Count() : Integer(Nodes.size()); }
  THtXMLNode* Item(Integer i) const;
};

class THtTemplate : public TObject {
  VM_CLASS(THtTemplate, TObject)
 public:
  explicit THtTemplate(const String& ATemplate, bool AProcessScript = false);
  ~THtTemplate() override;

  // Adds or replaces a variable (names compare exactly); the node stays the caller's.
  void SetVariable(const String& name, THtXMLNode* V);
  THtXMLNode* Variable(const String& name) const;
  String Render();

  THtUpdateSectionEvent OnUpdateSection;
  THtGetVarEvent OnGetVariable;
  bool IgnoreLogicalSections = false;
  bool ProcessScript = false;
  Integer Tag = 0;
  std::unique_ptr<THtContext> Context;
  THtContextStack Stack;

  // The text of a placeholder name.
  String GetVariableValue(const String& Name);
  // Writes the value of a plain attribute name straight to Out; false when the
  // name needs the general lookup.
  bool AppendPlainValue(const String& Name, bool Escape, TFastString& Out);
  // The value a section tests: GetVariableValue's, without writing out an element
  // variable (its markup is never "true" or "false").
  String GetSectionValue(const String& Name);
  THtSectionNodes GetSectionNodes(const String& Name);

 private:
  void LoadTemplate(const String& text);
  THtNode* ChildOrVariable(THtNode* Cur, const String& Name) const;

  std::unordered_map<String, THtXMLNode*> FVars;
  String FTemplate;
  bool NoTemplate = false;
  std::vector<THtTemplateItem> Items;
  Integer TemplateSize = 0;
};

// Adds or replaces the function of a lower-cased name.
void RegisterTemplateFunction(const String& AName, THtTemplateFunction AFunction);
