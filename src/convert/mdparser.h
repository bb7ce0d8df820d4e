// Markdown to HTML: the lines are classified while they are read, then rendered in
// one walk. The dialect is line-oriented: setext and hash headings, block quotes,
// nested lists, indented and fenced code, pipe tables, rules, raw HTML blocks,
// reference definitions and hard breaks; inline markup goes through Escape.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/faststring.h"
#include "core/lists.h"

class TStringParser;

enum TMDLineType : uint8_t {
  mlNone,
  mlHTML,
  mlBlankLine,
  mlH1Line,
  mlH2Line,
  mlHeader,
  mlHRuler,
  mlOrderedList,
  mlList,
  mlCodeblock,
  mlTableRow,
  mlTableHeader
};

struct TMDLine {
  String s;
  TMDLineType LType = mlNone;
  bool AddLineBreak = false;
  bool IsTableHeader = false;
  Word Param = 0;
  Word QuoteLevel = 0;
  Word Ident = 0;
  String Lang;
};

class TMDParser;

// True when the handler replaced Code with finished HTML.
using TMDSyntaxHighlightEvent = std::function<bool(String& Code, const String& Lang)>;

// A class that takes part in rendering; one instance per parser, made through the
// class's virtual constructor.
class TMDExtension : public TObject {
  VM_CLASS(TMDExtension, TObject)
 public:
  // May move Line; the join and the look-ahead then use the new index.
  virtual void ProcessLine(TMDParser* Sender, Integer& Line) {}
};

class TMDParser : public TObject {
  VM_CLASS(TMDParser, TObject)
 public:
  explicit TMDParser(const String& AText);
  ~TMDParser() override;

  std::vector<TMDLine> Lines;
  std::unique_ptr<TFastString> OutStream;
  // The text's own markup (an HTML block or an inline tag) went into OutStream.
  bool HasRawHTML = false;

  Integer Count() const { return Integer(Lines.size()); }
  // Writes the HTML of every line into a new OutStream; once per parser.
  void Render();
  // The inline markup of one text as HTML. Open emphasis, strong and strikethrough
  // spans carry over to later calls.
  String Escape(const String& s);

  const TMDSyntaxHighlightEvent& OnSyntaxHighlight() const { return FOnSyntaxHighlight; }
  void SetOnSyntaxHighlight(TMDSyntaxHighlightEvent Value) { FOnSyntaxHighlight = std::move(Value); }

  // Parsers created later make one instance of the class each.
  static void RegisterExtenstion(const TClass& AExtensionClass);

 private:
  TStringParser* SP = nullptr;
  Integer LastQuoteLevel = 0;
  bool InHTMLBlock = false;
  // Inside a code fence: lines keep their text up to the closing fence.
  bool InFence = false;
  Word FenceQuoteLevel = 0;
  bool fEM = false, fBold = false, fStrikeout = false;
  // Reference definitions in the order met ("key=value", keys lower-cased), and the
  // first entry of each key.
  std::vector<String> fLinks;
  std::unordered_map<String, size_t> FLinkIndex;
  TMDSyntaxHighlightEvent FOnSyntaxHighlight;
  bool FInTable = false;
  uint8_t FTableAlign[1025] = {};
  bool FParaOpened = false;
  std::unique_ptr<THtObjectList> FExtensions;

  void ReadLine();
  void ClassifyLine();
  static Integer IndentLevel(const String& s);
  static bool IsRuleOf(const String& s, Char c);
  static bool IsOrderedItem(const String& s);
  bool MergeWithPrevious();
  void AddLinkDefinition(const String& t);
  TMDLineType LineTypeAt(Integer i) const;
  Integer QuoteLevelAt(Integer i) const;
  TMDLineType PreviousLineType() const { return LineTypeAt(Count() - 2); }
  void OpenParagraph();
  void CloseParagraph();
  void CloseLists(std::vector<String>& Stack, Integer& Depth);
  void WriteListItem(TMDLine& L, std::vector<String>& Stack, Integer& Depth);
  void WriteFencedCode(const TMDLine& L, Integer& i);
  void WriteTableRow(const TMDLine& L);
  void ReadTableAlignment(const TMDLine& L);
  // The HTML of a reference link or image; false when the key is not defined.
  bool ResolveReference(const String& alt, const String& key, bool IsImage, String& Html) const;
};
