// The markup tokenizer: HTML or XML text to a stream of small tokens (tag openers,
// names, blanks, quoted values, "=", "/", ">", text runs, comments, CDATA sections,
// directives, declarations and the raw content of script and style elements).
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include <memory>

#include "core/dictionaries.h"
#include "core/sharednames.h"
#include "rtl/sysutils.h"

// The token kinds, also the tag type of every node.
enum THTMLTokenType : uint8_t {
  htUnknown,    // before the first token
  htIdent,      // a tag name, an attribute name or a bare word inside a tag
  htSpace,      // blanks inside a tag
  htString,     // a quoted value inside a tag, or text outside tags
  htTagStart,   // "<"
  htTagEnd,     // ">"
  htTagClose,   // "/" inside a tag
  htEq,         // "=" inside a tag
  htScript,     // raw content of a script element, in place of its ">"
  htStyle,      // raw content of a style element, in place of its ">"
  htComment,    // "<!--" ... "-->"
  htDirective,  // "<?" ... "?>"
  htCData,      // "<![CDATA[" ... "]]>"
  htCustom      // any other "<!" ... ">"
};

class THtStringRec;

struct THTMLToken {
  THTMLTokenType CType = htUnknown;
  String Name;           // the token's text, references decoded
  Integer StartPos = 0;  // 0-based index of its first unit
  Integer EndPos = 0;    // 0-based index just after it
  const THtStringRec* Interned = nullptr;  // a tag name's entry in the tag list, else nil
};

// An interned name with its RSHash.
class THtStringRec : public TObject {
  VM_CLASS(THtStringRec, TObject)
 public:
  explicit THtStringRec(const String& AValue);
  String Value;
  Integer Hash;
  THtNameRef Shared;  // the process-wide name of the same text
  // The key accessor for dictionaries of interned names.
  static THtObjectKeyOffset KeyOffset() { return HtKeyField<&THtStringRec::Value>; }
};

// The records a dictionary of interned names gave last, by length and first
// and last unit: a page repeats a few tag and attribute names, which are then
// found without hashing them. The dictionary must keep every record it gave.
class THtRecentNames {
 public:
  const THtStringRec* Find(const Char* P, size_t N) const {
    const THtStringRec* r = FSlots[Slot(P, N)];
    if (!r || r->Value.size() != N) return nullptr;
    // Unit by unit: names are short, and a call to compare memory cost more.
    const Char* v = r->Value.data();
    for (size_t i = 0; i < N; ++i)
      if (P[i] != v[i]) return nullptr;
    return r;
  }
  void Note(const THtStringRec* R) {
    if (!R->Value.empty()) FSlots[Slot(R->Value.data(), R->Value.size())] = R;
  }

 private:
  static size_t Slot(const Char* P, size_t N) {
    return N == 0 ? 0 : (size_t(P[0]) * 31 + size_t(P[N - 1]) * 7 + N) & 63;
  }
  const THtStringRec* FSlots[64] = {};
};

VM_EXCEPTION(EHtmlParserException, Exception)

// A tag read in one go by ScanPlainTag: its name token and the text spans of
// its attributes, in order.
struct THtPlainTag {
  static constexpr Integer kMaxAttributes = 16;
  struct TAttr {
    const Char* Name;
    const Char* NameEnd;
    const Char* Value;     // the quoted value without its quotes; nil for none
    const Char* ValueEnd;
  };
  bool Close = false;       // "</name>"
  bool SelfClosed = false;  // "/>" ends it
  bool Capitals = false;    // the name as read holds A to Z
  const THtStringRec* Interned = nullptr;  // the name token's entry in the tag list
  Integer Count = 0;
  TAttr Attrs[kMaxAttributes];
};

class THTMLTokenizer : public TObject {
  VM_CLASS(THTMLTokenizer, TObject)
 public:
  // Skips leading blanks (units up to 32). When ACaseSensitive is False tag names
  // are lower-cased (ASCII) before they are interned.
  // The text is taken over (a page of tens of megabytes is not copied).
  THTMLTokenizer(String Text, bool ACaseSensitive);

  bool InTag = false;
  bool CaseSensitive;
  THTMLToken Token;
  bool Finished = false;
  bool XMLMode = false;  // bad tag openers raise; script and style are not raw
  THtObjectDictionary* TagList = nullptr;  // interned tag names, lent by the parser

  // Reads the next token; False at the end of the text (Finished is then set) and
  // for a run of blanks that reaches the end. Without AllowString, quotes at the
  // cursor inside a tag are dropped before the token is read.
  bool NextToken(bool AllowString);

  // The cursor: 0-based index into the current text.
  Integer Position() const { return Integer(p - FText.data()); }
  // After a "<" token: a start tag of plain names and quoted values, or an
  // end tag of a plain name, read at once; the tokens it spans are passed and
  // the current token is its ">", as reading them one by one leaves it, the
  // name token's text going to AName. False, with nothing read, for anything
  // else (markup the tokens must read: script and style, unquoted values, odd
  // characters, XML).
  bool ScanPlainTag(THtPlainTag& Tag, String& AName);
  // The same at a "<" not read yet (instead of NextToken and ScanPlainTag):
  // False, with nothing read, where the "<" opens no such tag.
  bool ScanPlainTagAt(THtPlainTag& Tag, String& AName);
  // The text run NextToken would read next, into Out rather than the token's
  // text (the token is left as NextToken leaves it otherwise); False, with
  // nothing read, where the next token is no text run.
  bool ReadTextAt(String& Out);
  // A value span of ScanPlainTag with its references decoded, into Out.
  void DecodeValue(String& Out, const Char* From, const Char* To) { DecodeRun(Out, From, To); }
  // True when such a span holds no "&": DecodeValue would give its units as they are.
  static bool DecodesAsItself(const Char* From, const Char* To);
  // Moves the cursor back one unit (not before the start).
  void StepBack() {
    if (p > FText.data()) --p;
  }
  // The number of LF units before the cursor.
  Integer Line() const;
  // The text from the cursor to the end.
  StringView Rest() const { return StringView(p, size_t(pend - p)); }
  // Continues on a new text, cursor at its start (after an encoding switch).
  void Restart(String AText);
  // Hands the text over, so that a re-decoding can write into its buffer; a
  // Restart must follow before the next token.
  String TakeText() {
    p = pend = FReleasedTo = nullptr;
    return std::move(FText);
  }
  // The whole text. A long text's pages of plain ASCII well behind the cursor
  // are handed back to the system as the cursor passes them and read as NUL
  // units after that: ASCII and NUL stay the same bytes in every code page that
  // a re-decoding may use, so the text serves as before for that.
  const String& Text() const { return FText; }

 private:
  String FText;
  // The current start tag is script or style (ASCII case ignored), whose
  // content its ">" reads raw; "/" clears it.
  enum : uint8_t { rtNone, rtScript, rtStyle } FRawTag = rtNone;
  const Char* p;     // cursor
  const Char* pend;  // one past the last unit
  // The text below this has been looked at for pages to hand back; the LF
  // units of the pages handed back.
  const Char* FReleasedTo;
  Integer FReleasedLines = 0;

  void ReleaseConsumed();
  // ScanPlainTag's work, the cursor just after the "<".
  bool ScanTagAfterOpener(THtPlainTag& Tag, String& AName);

  void ReadText();
  void ReadTextInto(String& Out);
  void ReadQuoted();
  void ReadIdent();
  void ReadTagName();
  void ReadOpener();
  void ReadComment();
  void ReadCData();
  void ReadDirective();
  void ReadCustom();
  // After "[" of a DOCTYPE: to the "]" that ends the internal subset, taking in
  // its general entities; the cursor ends after that "]".
  void ReadInternalSubset();
  void ReadRaw(bool AScript);
  // The general entities a DOCTYPE's internal subset declares (name, value with
  // its character references decoded), and what their expansions may still add
  // to the text, so that many references to a long value cannot blow it up.
  // A picture's text is drawn whole, so an SVG document gets a far smaller
  // budget; past a budget a reference stays as written, or, for an SVG picture
  // (TSVGPictureParse, core/svgpictureparse.h), the parse stops with
  // EHtmlParserException.
  static constexpr Int64 kEntityBudget = Int64(1) << 24;
  static constexpr Int64 kSVGEntityBudget = Int64(1) << 20;
  std::vector<std::pair<String, String>> FEntities;
  Int64 FEntityBudget = 0;
  bool FSVGEntities = false;  // the DOCTYPE names svg as its root
  // "&name;" of a declared entity at From (just after the "&"): appends its value,
  // moves From past the ";" and answers True.
  bool ExpandEntity(String& Out, const Char*& From, const Char* To);
  // Decodes the references in [from, to) into Out.
  void DecodeRun(String& Out, const Char* from, const Char* to);
  // The text of a tag name in [start, p) into Out, folded unless CaseSensitive
  // (Capitals: it holds A to Z); answers its entry in TagList (nil without one).
  const THtStringRec* SetTagName(String& Out, const Char* start, bool Capitals);
  THtRecentNames FRecentTags;  // of TagList
};

// Reads a character reference; `p` stands just after the "&" and `e` ends the
// run of text it may use (a reference never reaches past its text run or quoted
// value). Returns the code point and moves `p` past the reference, or returns -1
// and leaves `p` alone when the "&" is plain text. A numeric reference outside
// U+0000..U+10FFFF or to a surrogate gives U+FFFD.
Int64 ReadCharRef(const Char*& p, const Char* e);
// The references in [From, To) decoded as in text and attribute values,
// appended to Out; "&" that starts no reference stays.
void AppendCharRefsDecoded(String& Out, const Char* From, const Char* To);
String DecodeCharRefs(StringView S);
