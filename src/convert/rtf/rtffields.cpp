// Fields (links, page numbers, symbol characters) and the shapes of the text.
#include "convert/rtf/rtfprocessor.h"

#include <cmath>
#include <vector>

#include "convert/officeutils.h"
#include "convert/symbolchars.h"
#include "convert/wordmodel/wordfields.h"
#include "core/numutils.h"
#include "core/textutils.h"

namespace {

bool RTFAllDigits(StringView S, bool AHex) {
  if (S.empty()) return false;
  for (Char c : S)
    if (!(c >= u'0' && c <= u'9') && !(AHex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))) return false;
  return true;
}

}  // namespace

// ---- fields ----------------------------------------------------------------------

void TRTFProcessor::DoFieldInstruction() {
  NextToken();
  TRTFDestination* outer = Destination;
  TRTFPara* outerPara = Para;
  TRTFPara* outerRow = RowPara;
  String instruction;
  {
    TRTFPlainDestination plain(this);
    Destination = &plain;
    // A shape's text box may end inside the instruction and free these.
    HeldParas.push_back(&outerPara);
    HeldParas.push_back(&outerRow);
    struct TRelease {
      std::vector<TRTFPara**>& Held;
      ~TRelease() { Held.resize(Held.size() - 2); }
    } release{HeldParas};
    ProcessGroup();
    Destination = outer;
    instruction = Trim(plain.Text);
    // Paragraphs of the instruction go with it.
    if (Para != outerPara) Para = outerPara;
    if (RowPara != outerRow && RowPara && plain.Paras.IndexOf(RowPara) >= 0) RowPara = outerRow;
    // States still naming the instruction's destination (an instruction cut off by
    // the end of the input) fall back to the outer one.
    if (State->Destination == &plain) State->Destination = outer;
  }
  WriteFieldInstruction(instruction);
  // A field that begins a paragraph (its text before it still in the run) leaves
  // that paragraph current: the result and the text after it belong to it, and a
  // link's opening tag must not be cut off from its text and closing tag.
  if (!outerPara) return;
  TRTFPara* p = CurrentPara();
  if (!p->State) p->State = std::make_unique<TRTFState>();
  Para = outerPara;
}

void TRTFProcessor::WriteFieldInstruction(const String& AInstruction) {
  const StringView s = AInstruction;
  if (s.starts_with(u"SYMBOL")) {
    // A decimal or "0x" hexadecimal code; anything else is a broken reference.
    StringView code = s.size() > 7 ? s.substr(7) : StringView();
    code = code.substr(0, code.find(u' '));
    Int64 value = -1;
    if (code.size() > 2 && (code.starts_with(u"0x") || code.starts_with(u"0X")) && RTFAllDigits(code.substr(2), true) &&
        code.size() <= 10)
      value = HexStrToInt(code);
    else if (RTFAllDigits(code, false) && code.size() <= 9)
      value = StrToInt64(String(code));
    // The Symbol font's character as Unicode, text as any other.
    if (value >= 0 && value <= 0xFFFF) Run += SymbolCharToUnicode(Char(value));
    return;
  }
  // Every field but a symbol: its result runs between its start and end marks; the
  // HTML writes a page number's placeholder for the code in place of the result.
  const bool page = s.starts_with(u"PAGE") || s.starts_with(u"NUMPAGES");
  AddModelMark(wrkFieldStart, Model->AddField(WordParseField(s)));
  if (ModelHTML) AddModelMark(wrkFieldCode, -1, s);
  FOpenFields.push_back(GroupDepth - 1);
  if (page) FieldResultPending = true;
}

void TRTFProcessor::DoFieldResult() {
  // The writer's page number has no place beside the live one.
  if (!FieldResultPending) return;
  FieldResultPending = false;
  DoSkipGroup();
}

// ---- shapes ----------------------------------------------------------------------

// The destination words leave the next token to the loop.
void TRTFProcessor::DoShapeInstruction() {
  Destination = ShapeDestination.get();
  ShapeStyle.Clear();
}

void TRTFProcessor::DoShapePosition() {
  const String& word = Token().Text;
  const Integer px = TwipsToPixels(Token().Parameter);
  if (word == u"shpleft")
    ShapeStyle.SetValue(u"left", IntToStr(px) + u"px");
  else if (word == u"shptop")
    ShapeStyle.SetValue(u"top", IntToStr(px) + u"px");
  else if (word == u"shpright")
    ShapeStyle.SetValue(u"width", IntToStr(px - Int64(std::lround(ShapeStyle.GetPx(u"left")))) + u"px");
  else
    ShapeStyle.SetValue(u"height", IntToStr(px - Int64(std::lround(ShapeStyle.GetPx(u"top")))) + u"px");
}

void TRTFProcessor::DoShapeProperty() {
  // Reads to the property group's end only, which stays for the loop: a property
  // without a name or a value must not take the rest of the document with it, and
  // every nested group read here ends here.
  TRTFTokenizer& t = *Tokenizer;
  Integer depth = 0;
  String name, value;
  bool haveName = false, haveValue = false;
  const String* want = nullptr;
  while (NextToken()) {
    const TRTFToken& tok = t.Token;
    if (tok.Kind == rtkGroupOpen || tok.Kind == rtkGroupClose) {
      if (tok.Kind == rtkGroupOpen)
        ++depth;
      else if (depth-- == 0)
        break;
      want = nullptr;
      continue;
    }
    if (want == &name) {
      name = tok.Text;
      haveName = true;
    } else if (want == &value) {
      value = tok.Text;
      haveValue = true;
    }
    want = nullptr;
    if (tok.Kind == rtkWord && tok.Text == u"sn" && !haveName)
      want = &name;
    else if (tok.Kind == rtkWord && tok.Text == u"sv" && haveName && !haveValue)
      want = &value;
  }
  if (name == u"fLine" && value == u"1") ShapeStyle.SetValue(u"border", u"solid black 1px");
}
