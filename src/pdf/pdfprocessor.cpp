/*
 * Interprets PDF content streams and turns them into HTML, SVG or plain text. Tokens pile up as
 * operands until a keyword arrives; its handler reads them backwards from the operator, changes
 * the current state or path, and writes through the output object. A text-only document takes a
 * smaller loop that follows just text, saves, forms and inline images. Paths are gathered in user
 * space and placed by the state's matrix when they are painted. Forms, pattern cells and soft
 * masks run in nested processors with a copy of the state, under limits counted for the page. A
 * processor is constructed first and then started with Run, which reads the first token.
 */
#include "pdf/pdfprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "convert/commandrec.h"
#include "core/dictionaries.h"
#include "core/colors.h"
#include "core/numutils.h"
#include "draw/svgwriter.h"
#include "pdf/pdfcolorspace.h"
#include "pdf/pdffunction.h"
#include "pdf/pdfcontentreader.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfimage.h"
#include "pdf/pdfobjects.h"
#include "pdf/pdfoutput.h"

VM_IMPLEMENT_CLASS(TPDFState)
VM_IMPLEMENT_CLASS(TPDFStateStack)
VM_IMPLEMENT_CLASS(TPDFProcessor)

namespace {

// One table serves all processors. Null means not registered yet; the first constructor fills it.
THtIdObjectDictionary* Operators = nullptr;

// Bounds of what the nested runs of one page may read.
constexpr Integer kMaxNestedRuns = 20000;
// 64 << 20 is 67,108,864 bytes. A stream's full size counts again each time it is run, so a small
// form drawn very often also reaches the limit.
constexpr size_t kMaxNestedBytes = size_t(64) << 20;
// Coordinates beyond this many pixels lie on no page.
constexpr Double kMaxCoord = 1e9;

// What the pictures of inline images kept for reuse may take.
constexpr size_t kMaxInlinePictureBytes = size_t(64) << 20;

// Gives null for a wrong type, where ResourceDict below raises an error.
TPDFDictionary* ProcAsDict(TPDFObject* o) { return o && o->Is<TPDFDictionary>() ? static_cast<TPDFDictionary*>(o) : nullptr; }

// The dictionary under a key of the resources: nil when missing; any other
// object raises the platform's invalid-cast error.
TPDFDictionary* ResourceDict(TPDFDictionary* AResources, StringView AKey) {
  if (!AResources) return nullptr;
  TPDFObject* o = AResources->GetObject(AKey);
  if (!o) return nullptr;
  // The exception leaves the operator loop and is caught by the page's RunContent, which ends that
  // page and keeps what was drawn before.
  if (!o->Is<TPDFDictionary>()) throw EInvalidCast(u"Invalid class typecast");
  return static_cast<TPDFDictionary*>(o);
}

// Colours set by g, rg and the colour space path are rounded, while G and RG cut off: 0.5 gives
// 128 here and 127 through TruncColor. The result is not limited to 0..255 here.
Integer RoundColor(Double v) { return PDFRoundToInteger(v * 255); }
// NaN and values beyond 32 bits are handled first, because converting such a double to an integer
// is undefined in C++.
Integer TruncColor(Double v) {
  const Double t = std::trunc(v * 255);
  return std::isnan(t) ? 0 : t > 2147483647.0 ? 2147483647 : t < -2147483648.0 ? -2147483647 - 1 : Integer(t);
}

// Clamping to 1e9 first keeps the conversion within a 32-bit integer. The cut is towards zero:
// -3.7 becomes -3.
Integer TruncToInt(Double v) {
  const Double t = std::trunc(PDFClampCoord(v));
  return Integer(t);
}
Integer CeilToInt(Double v) { return Integer(std::ceil(PDFClampCoord(v))); }

TRect RoundRect(const TRectF& r) {
  return {PDFRoundToInteger(r.Left), PDFRoundToInteger(r.Top), PDFRoundToInteger(r.Right),
          PDFRoundToInteger(r.Bottom)};
}

// What an operator reads from the end of its operands, last character last: n a
// number, N a name, s a literal or hexadecimal string, ] the end of an array, ?
// anything. Operators not listed read nothing or check their operands
// themselves.
const char* OperandKinds(Cardinal AKey) {
  // The kinds are matched against the tail of the operand list, so surplus operands in front do no
  // harm. For re the last four must be numbers.
  switch (AKey) {
    case PDFKey("m"):
    case PDFKey("l"):
    case PDFKey("Td"):
    case PDFKey("TD"):
    case PDFKey("d0"):
      return "nn";
    case PDFKey("v"):
    case PDFKey("y"):
    case PDFKey("re"):
    case PDFKey("K"):
    case PDFKey("k"):
      return "nnnn";
    case PDFKey("c"):
    case PDFKey("cm"):
    case PDFKey("Tm"):
    case PDFKey("d1"):
      return "nnnnnn";
    case PDFKey("RG"):
    case PDFKey("rg"):
      return "nnn";
    case PDFKey("Tc"):
    case PDFKey("TL"):
    case PDFKey("Tz"):
    case PDFKey("Tw"):
    case PDFKey("Tr"):
    case PDFKey("w"):
    case PDFKey("G"):
    case PDFKey("g"):
      return "n";
    case PDFKey("Tf"):
      return "Nn";
    case PDFKey("CS"):
    case PDFKey("cs"):
    case PDFKey("Do"):
    case PDFKey("gs"):
    case PDFKey("sh"):
      return "N";
    case PDFKey("SC"):
    case PDFKey("sc"):
    case PDFKey("SCN"):
    case PDFKey("scn"):
      // One operand of whatever kind is enough here; ColorFromOperands checks the number and types
      // against the colour space in force.
      return "?";
    case PDFKey("Tj"):
    case PDFKey("'"):
      return "s";
    case PDFKey("\""):
      return "nns";
    case PDFKey("TJ"):
      return "]";
    case PDFKey("d"):
      // Checks just the closing bracket and the phase. The array's length is not known here, so
      // Op_d walks back through its numbers itself.
      return "]n";
    default:
      // An empty list has length 0, so the check passes with no operands at all.
      return "";
  }
}

bool TokenFits(const TPDFToken& T, char AKind) {
  switch (AKind) {
    case 'n':
      // Infinite and NaN numbers count as unfit, so an operator listed above with n is not run on
      // them.
      return T.Kind == ptNumber && std::isfinite(T.FloatValue);
    case 'N':
      return T.Kind == ptName;
    case 's':
      return T.Kind == ptString || T.Kind == ptHexString;
    case ']':
      return T.Kind == ptArrayEnd;
    default:
      return true;
  }
}

// The key is the operator's name packed by PDFKey, the same packing the switches on keys use. The
// handler is stored under a base class type and cast back in RunHTML, so it may only be called on
// a TPDFProcessor.
void Add(const char* AName, void (TPDFProcessor::*AHandler)()) {
  const String name(AName, AName + strlen(AName));
  Operators->Add(Integer(PDFKey(AName)), new TCommandRec(name, static_cast<TCommandRec::THandler>(AHandler)));
}

}  // namespace

// NaN needs its own test because std::clamp would hand it back unchanged. Infinity becomes plus or
// minus 1e9, which still fits a 32-bit integer.
Double PDFClampCoord(Double AValue) {
  if (std::isnan(AValue)) return 0;
  return std::clamp(AValue, -kMaxCoord, kMaxCoord);
}

// To be called after each multiplication that uses numbers from the document, since repeated
// scaling could run to infinity. The flags are renewed because the entries were changed directly.
void PDFSanitizeMatrix(THtMatrixData& M) {
  for (Single* v : {&M.m11, &M.m12, &M.m21, &M.m22, &M.dx, &M.dy}) *v = Single(PDFClampCoord(*v));
  M.UpdateFlags();
}

// ---- The operator table --------------------------------------------------------

void RegisterPDFOperators() {
  // Each processor's constructor calls this; the test makes all calls after the first do nothing.
  if (Operators) return;
  Operators = new THtIdObjectDictionary(511, true);
  using P = TPDFProcessor;
  Add("q", &P::Op_q);
  Add("Q", &P::Op_Q);
  Add("m", &P::Op_m);
  Add("l", &P::Op_l);
  Add("c", &P::Op_c);
  Add("v", &P::Op_v);
  Add("y", &P::Op_y);
  Add("h", &P::Op_h);
  Add("re", &P::Op_re);
  // Operators that share a handler are told apart there by the current keyword, so the handler
  // must run before the tokens are cleared.
  Add("s", &P::Op_ClosePaint);
  Add("S", &P::Op_Paint);
  Add("f", &P::Op_Paint);
  Add("F", &P::Op_Paint);
  Add("f*", &P::Op_Paint);
  Add("n", &P::Op_n);
  Add("sh", &P::Op_sh);
  Add("b", &P::Op_ClosePaint);
  Add("b*", &P::Op_ClosePaint);
  Add("B", &P::Op_Paint);
  Add("B*", &P::Op_Paint);
  Add("W*", &P::Op_W);
  Add("W", &P::Op_W);
  Add("cm", &P::Op_cm);
  Add("Tm", &P::Op_Tm);
  Add("Tc", &P::Op_Tc);
  Add("TL", &P::Op_TL);
  Add("Tz", &P::Op_Tz);
  Add("Tw", &P::Op_Tw);
  Add("T*", &P::Op_TStar);
  Add("Do", &P::Op_Do);
  Add("Td", &P::Op_Td);
  Add("TD", &P::Op_TD);
  Add("Tf", &P::Op_Tf);
  Add("RG", &P::Op_RG);
  Add("rg", &P::Op_rg);
  Add("K", &P::Op_K);
  Add("k", &P::Op_k);
  Add("G", &P::Op_G);
  Add("g", &P::Op_g);
  Add("SC", &P::Op_SC);
  Add("sc", &P::Op_sc);
  // SCN and scn need no handlers of their own: a pattern name as the last operand is dealt with in
  // ColorFromOperands.
  Add("SCN", &P::Op_SC);
  Add("scn", &P::Op_sc);
  Add("CS", &P::Op_CS);
  Add("cs", &P::Op_cs);
  Add("BT", &P::Op_BT);
  // Known operators without effect here. Their operands are dropped by the loop just as those of
  // an unknown operator are.
  Add("ET", &P::Op_Nothing);
  Add("BI", &P::Op_BI);
  Add("gs", &P::Op_gs);
  Add("Lang", &P::Op_Nothing);
  Add("ActualText", &P::Op_Nothing);
  Add("d", &P::Op_d);
  Add("Tj", &P::Op_Tj);
  Add("TJ", &P::Op_Tj);
  Add("'", &P::Op_Quote);
  Add("\"", &P::Op_DoubleQuote);
  Add("w", &P::Op_w);
  Add("j", &P::Op_j);
  Add("J", &P::Op_J);
  Add("M", &P::Op_Nothing);
  Add("i", &P::Op_Nothing);
  Add("Tr", &P::Op_Tr);
  Add("MP", &P::Op_Nothing);
  Add("DP", &P::Op_Nothing);
  Add("BMC", &P::Op_Nothing);
  Add("BDC", &P::Op_Nothing);
  Add("EMC", &P::Op_Nothing);
  Add("BX", &P::Op_Nothing);
  Add("EX", &P::Op_Nothing);
  Add("ri", &P::Op_Nothing);
  Add("Ts", &P::Op_Nothing);
  Add("d0", &P::Op_d0);
  Add("d1", &P::Op_d1);
}

// Leaves the pointer null, so a later processor would register the operators again. No processor
// may be running when this is called.
void FreePDFOperators() { FreeAndNil(Operators); }

// ---- State -----------------------------------------------------------------------

void TPDFState::Assign(const TPDFState& S) {
  // The fields are copied one by one. A field added to TPDFState must be added here too, or it is
  // lost at q and in nested runs. Pattern and soft mask are copied as pointers to the same
  // objects.
  TPDFDocument* keep = Document;
  CTM = S.CTM;
  TextMatrix = S.TextMatrix;
  ClipMatrix = S.ClipMatrix;
  ClipBounds = S.ClipBounds;
  ClipBox = S.ClipBox;
  StrokeColor = S.StrokeColor;
  FillColor = S.FillColor;
  FontSize = S.FontSize;
  LineWidth = S.LineWidth;
  DashKind = S.DashKind;
  FillAlpha = S.FillAlpha;
  StrokeAlpha = S.StrokeAlpha;
  Leading = S.Leading;
  CharSpacing = S.CharSpacing;
  HorizScale = S.HorizScale;
  WordSpacing = S.WordSpacing;
  StrokeSpaceName = S.StrokeSpaceName;
  FillSpaceName = S.FillSpaceName;
  StrokeSpace = S.StrokeSpace;
  FillSpace = S.FillSpace;
  BlendMode = S.BlendMode;
  Overprint = S.Overprint;
  OverprintMode = S.OverprintMode;
  Pattern = S.Pattern;
  StrokePattern = S.StrokePattern;
  SoftMask = S.SoftMask;
  SoftMaskMatrix = S.SoftMaskMatrix;
  ClipId = S.ClipId;
  LineCap = S.LineCap;
  LineJoin = S.LineJoin;
  Font = S.Font;
  RenderMode = S.RenderMode;
  DashArray = S.DashArray;
  Document = keep;
}

std::unique_ptr<TPDFState> TPDFStateStack::Pop() {
  // A surplus Q gets a fresh default state instead of null, because Restore reads the state's clip
  // straight afterwards.
  if (FStates.empty()) return std::make_unique<TPDFState>(Document);
  std::unique_ptr<TPDFState> s = std::move(FStates.back());
  FStates.pop_back();
  return s;
}

// ---- The processor ---------------------------------------------------------------

TPDFProcessor::TPDFProcessor(const TBytes& AContent, TPDFPage* APage, TPDFDictionary* AResources,
                             TPDFoutput* AOutput)
    : TPDFProcessor(&AContent, APage, AResources, AOutput) {}

// Passing no content makes FContent refer to the window, which is still empty. Bytes arrive when
// Run asks for the first token. The reader is held by address and must outlive the processor.
TPDFProcessor::TPDFProcessor(TPDFContentReader& AReader, TPDFPage* APage, TPDFDictionary* AResources,
                             TPDFoutput* AOutput)
    : TPDFProcessor(static_cast<const TBytes*>(nullptr), APage, AResources, AOutput) {
  FReader = &AReader;
}

// The window is named inside this constructor, not in a delegating call's
// arguments, where the object does not exist yet.
TPDFProcessor::TPDFProcessor(const TBytes* AContent, TPDFPage* APage, TPDFDictionary* AResources,
                             TPDFoutput* AOutput)
    : Document(APage->Document),
      Page(APage),
      Resources(AResources),
      Output(AOutput),
      FContent(AContent ? *AContent : FWindow) {
  RegisterPDFOperators();
  // Built from FContent, so it has to come after that member is set up in the initialiser list.
  Tokenizer = std::make_unique<TPDFTokenizer>(FContent);
  StateStack = std::make_unique<TPDFStateStack>(Document);
  Path = std::make_unique<THtCustomPath>();
  ClipPath = std::make_unique<THtCustomPath>();
  State = std::make_unique<TPDFState>(Document);
}

TPDFProcessor::~TPDFProcessor() = default;

// Keeps a sliding window over the content: nothing happens while enough bytes lie ahead; otherwise
// the used bytes are dropped and the window is topped up.
void TPDFProcessor::Refill() {
  if (!FReader || FReader->AtEnd()) return;
  // The cursor is held within the window, so the subtraction and the erase below cannot run past
  // its end.
  const size_t cur = size_t(std::clamp<NativeInt>(Tokenizer->Cur, 0, NativeInt(FWindow.size())));
  if (FWindow.size() - cur >= PDFContentAhead) return;
  FWindow.erase(FWindow.begin(), FWindow.begin() + std::ptrdiff_t(cur));
  // A read may bring fewer bytes than asked for, so this goes on until the window is full or the
  // reader has no more.
  while (FWindow.size() < PDFContentWindow && FReader->Read(FWindow, PDFContentWindow - FWindow.size())) {
  }
  // Erasing shifts the bytes and growing may move the buffer, so the tokenizer must be given the
  // new address before it reads on.
  Tokenizer->Rebase(FWindow.data(), FWindow.size());
}

// The loop makes progress because a used-up window is dropped whole by the next Refill. False
// means that the content has ended or that the tokenizer stopped before the window's end.
bool TPDFProcessor::NextToken() {
  for (;;) {
    Refill();
    if (Tokenizer->NextToken()) return true;
    // Only skippable bytes were left in the window: on with the next piece.
    if (!FReader || FReader->AtEnd() || Tokenizer->Cur < Tokenizer->EndPos()) return false;
  }
}

bool TPDFProcessor::OperandsFit() {
  const char* kinds = OperandKinds(Cardinal(Tokenizer->Current().Value));
  const Integer n = Integer(strlen(kinds));
  // The count includes the operator itself, hence the 1. For "10 20 m" it is 3, two operands are
  // wanted, and the loop looks at Tok(-2) and Tok(-1).
  if (Tokenizer->Count() - 1 < n) return false;
  for (Integer i = 0; i < n; ++i)
    if (!TokenFits(Tok(i - n), kinds[i])) return false;
  return true;
}

// Clamped before it is narrowed, so a huge double does not become an infinite Single in the path.
Single TPDFProcessor::Crd(Integer AOffset) { return Single(PDFClampCoord(Num(AOffset))); }

// Anything but a number reads as 0. This matters for operators such as J and j, whose operands are
// not checked beforehand.
Double TPDFProcessor::Num(Integer AOffset) {
  TPDFToken& t = Tok(AOffset);
  return t.Kind == ptNumber ? t.FloatValue : 0;
}

void TPDFProcessor::Run(const THtMatrixData* AMatrix) {
  FontResources = ProcAsDict(Resources ? Resources->GetObject(u"Font") : nullptr);
  // Without a matrix the state's own one stays.
  if (AMatrix) {
    State->CTM = *AMatrix;
    PDFSanitizeMatrix(State->CTM);
  }
  // Patterns hang on the matrix the stream began with. A later cm changes CTM but must not move
  // them, so the start is remembered here.
  FPatternSpace = State->CTM;
  // Both loops look at the current token first, so one has to be read before they begin.
  NextToken();
  if (Document->TextOnly)
    RunPlain();
  else
    RunHTML();
}

void TPDFProcessor::RunHTML() {
  while (!Tokenizer->Eof) {
    TPDFToken& t = Tokenizer->Current();
    if (t.Kind != ptKeyword) {
      // Operands pile up until their operator; past the bound the oldest go.
      if (Tokenizer->Count() >= PDFMaxOperands) Tokenizer->SetCount(0);
      NextToken();
      continue;
    }
    TObject* rec = nullptr;
    // An operator the table lacks is skipped with its operands, as inside BX/EX;
    // so is one whose operands are missing or of the wrong kind.
    if (Operators->TryGetValue(t.Value, rec) && rec && OperandsFit())
      (this->*static_cast<void (TPDFProcessor::*)()>(static_cast<TCommandRec*>(rec)->Handler))();
    // Clears the operator along with its operands, whether or not it was run, so the next operator
    // counts only what stands before it.
    Tokenizer->SetCount(0);
    NextToken();
  }
}

void TPDFProcessor::RunPlain() {
  while (!Tokenizer->Eof) {
    TPDFToken& t = Tokenizer->Current();
    if (t.Kind != ptKeyword) {
      if (Tokenizer->Count() >= PDFMaxOperands) Tokenizer->SetCount(0);
      NextToken();
      continue;
    }
    // Key 0 leads to the default branch, so an operator whose operands do not fit is passed over.
    switch (OperandsFit() ? Cardinal(t.Value) : 0) {
      case PDFKey("Tj"):
      case PDFKey("TJ"):
        ShowText(0);
        break;
      case PDFKey("'"):
        Output->HTML.AddChar(u'\r');
        NextLine();
        ShowText(0);
        break;
      case PDFKey("\""):
        Op_DoubleQuote();
        break;
      case PDFKey("T*"):
        // With no leading the move goes nowhere, so no line end is written.
        if (State->Leading != 0) Output->HTML.AddChar(u'\r');
        NextLine();
        break;
      case PDFKey("Td"):
        PlainMove(&TPDFProcessor::Op_Td);
        break;
      case PDFKey("TD"):
        PlainMove(&TPDFProcessor::Op_TD);
        break;
      case PDFKey("Tm"):
        PlainMove(&TPDFProcessor::Op_Tm);
        break;
      case PDFKey("Tc"):
        Op_Tc();
        break;
      case PDFKey("Tw"):
        Op_Tw();
        break;
      case PDFKey("Tf"):
        Op_Tf();
        break;
      case PDFKey("q"):
        PlainSave();
        break;
      case PDFKey("Q"):
        Op_Q();
        break;
      case PDFKey("BI"):
        // The image's bytes have to be consumed, or they would be read as tokens and might look
        // like text operators.
        SkipInlineImage();
        break;
      // Forms may hold text. Their nested run comes back to this same loop, because it asks the
      // same document for TextOnly.
      case PDFKey("Do"):
        Op_Do();
        break;
      default:
        break;
    }
    Tokenizer->SetCount(0);
    NextToken();
  }
}

// Runs the move first, then compares the new text origin with the pen to choose between a line
// end, a space and nothing.
void TPDFProcessor::PlainMove(void (TPDFProcessor::*AOp)()) {
  (this->*AOp)();
  const TPointF p1 = State->TextMatrix.TransformPoint(TPointF{0, 0});
  // A producer may set the size only after the move (and Q may have dropped
  // it): the size of the text before the move counts as well.
  const Double slack =
      std::max(FPenSlack, std::fabs(State->FontSize * Double(State->TextMatrix.m11 + State->TextMatrix.m12)) / 2);
  // A line ends where the baseline moves or the text goes back; a move on along
  // the line that leaves a gap of a quarter em (slack is half an em) stands
  // for a space, as a displacement does.
  // A move on along the line leaves a space where a displacement as wide
  // would: from a word gap of the text shown before it on.
  const Double word = FPenSlack > 0 && FPenGap > 0 ? FPenGap : slack * 0.5;
  // Example with size 12, an identity matrix and no earlier slack or gap: slack is 6 and word is
  // 3. From a pen at x = 100, a move to 104 gives a space, one to 102 nothing, and one to 93 or a
  // baseline shift of 7 a line end.
  if (std::fabs(p1.Y - FPenY) > slack || p1.X < FPenX - slack)
    Output->HTML.AddChar(u'\r');
  else if (p1.X - FPenX >= word)
    Output->HTML.AddChar(u' ');
  // The pen follows each move, even when no text comes between, so several small moves are each
  // measured from the one before.
  FPenX = p1.X;
  FPenY = p1.Y;
}

// Puts the pen behind the text shown, so that the next move is measured from its end. TextAdvance
// is added after the transform and so must already be in the transformed space.
void TPDFProcessor::SetPen() {
  const TPointF p = State->TextMatrix.TransformPoint(TPointF{0, 0});
  FPenX = Double(p.X) + TextAdvance.X;
  FPenY = Double(p.Y) + TextAdvance.Y;
}

void TPDFProcessor::PlainSave() {
  // Carries over only what the plain loop needs: font, size, spacings and text matrix. It is built
  // before the push, because pushing moves State away.
  auto next = std::make_unique<TPDFState>(Document);
  next->Font = State->Font;
  next->FontSize = State->FontSize;
  next->CharSpacing = State->CharSpacing;
  next->WordSpacing = State->WordSpacing;
  next->TextMatrix = State->TextMatrix;
  if (StateStack->Count() >= PDFMaxStateDepth) {
    ++FExtraSaves;
  } else {
    StateStack->Push(std::move(State));
  }
  State = std::move(next);
}

// ---- Save, restore, cm --------------------------------------------------------------

void TPDFProcessor::Op_q() {
  // Past the depth limit saves are only counted. With two saves too many, the first two Q
  // operators lower the count and the third pops a state, so the pairs stay matched.
  if (StateStack->Count() >= PDFMaxStateDepth) {
    ++FExtraSaves;
    return;
  }
  auto next = std::make_unique<TPDFState>(Document);
  // Copied before the push, which leaves State empty.
  next->Assign(*State);
  StateStack->Push(std::move(State));
  State = std::move(next);
}

void TPDFProcessor::Restore() {
  if (FExtraSaves > 0)
    --FExtraSaves;
  else
    State = StateStack->Pop();
  // The advance belongs to text shown before the restore and must not shift what follows.
  TextAdvance = TPointF{0, 0};
  // The clip is part of the state, but the output holds its own copy, so it has to be told of the
  // restored one.
  Output->SetClipRect(RoundRect(State->ClipBox), State->ClipId);
  NewRun = true;
}

void TPDFProcessor::Op_Q() { Restore(); }

void TPDFProcessor::Op_cm() {
  THtMatrixData m;
  m.Init(Single(Num(-6)), Single(Num(-5)), Single(Num(-4)), Single(Num(-3)), Single(Num(-2)), Single(Num(-1)));
  // An identity matrix changes nothing, and leaving here avoids setting NewRun for it.
  if (m.m11 == 1 && m.m12 == 0 && m.m21 == 0 && m.m22 == 1 && m.dx == 0 && m.dy == 0) return;
  State->CTM.Multiply(m);
  PDFSanitizeMatrix(State->CTM);
  NewRun = true;
}

void TPDFProcessor::Op_Nothing() {}

// ---- Paths and clipping ----------------------------------------------------------------

void TPDFProcessor::GuardPath() {
  // Throws instead of dropping elements: the exception ends the page in RunContent, so no half
  // path is painted. The test comes before the addition, so one operator may still go a little
  // past the limit.
  if (Path->Recs.size() >= PDFMaxPathElements)
    throw EHtOfficeException(
        Format(u"PDF path passes its limit of %d elements", {Int64(PDFMaxPathElements)}));
}

void TPDFProcessor::Op_m() {
  GuardPath();
  Path->MoveTo(Crd(-2), Crd(-1));
}

void TPDFProcessor::Op_l() {
  GuardPath();
  const Single x = Crd(-2), y = Crd(-1);
  if (!Document->GetImagesEnabled()) return;
  // A segment of no length right after a move is kept under round caps, which
  // draw it as a dot (butt and square caps draw nothing there, as the format
  // says and the reference rasterisers do).
  if (State->LineCap == 1 && !Path->Empty() && Path->Recs.back().Kind == prMoveTo && Path->LastPoint().X == x && Path->LastPoint().Y == y)
    Path->Recs.push_back({prLineTo, {TPointF{x, y}}});
  else
    Path->LineTo(x, y);
}

void TPDFProcessor::Op_c() {
  GuardPath();
  if (!Document->GetImagesEnabled()) return;
  // Start point, two control points and end point. The start is the path's last point, since the
  // operator gives only the other three.
  CurvePoints = {Path->LastPoint(), {Crd(-6), Crd(-5)}, {Crd(-4), Crd(-3)},
                 {Crd(-2), Crd(-1)}};
  Path->AddBeziers(CurvePoints);
}

void TPDFProcessor::Op_v() {
  GuardPath();
  const TPointF p2{Crd(-4), Crd(-3)}, p3{Crd(-2), Crd(-1)};
  if (!Document->GetImagesEnabled()) return;
  const TPointF p0 = Path->LastPoint();
  // The start doubles as the first control point. From (0, 0), "10 0 10 10 v" gives (0,0), (0,0),
  // (10,0), (10,10).
  CurvePoints = {p0, p0, p2, p3};
  Path->AddBeziers(CurvePoints);
}

void TPDFProcessor::Op_y() {
  GuardPath();
  const TPointF p1{Crd(-4), Crd(-3)}, p3{Crd(-2), Crd(-1)};
  if (!Document->GetImagesEnabled()) return;
  // The end doubles as the second control point. From (0, 0), "0 10 10 10 y" gives (0,0), (0,10),
  // (10,10), (10,10).
  CurvePoints = {Path->LastPoint(), p1, p3, p3};
  Path->AddBeziers(CurvePoints);
}

void TPDFProcessor::Op_h() {
  if (Document->GetImagesEnabled()) Path->CloseFigure();
}

void TPDFProcessor::Op_re() {
  GuardPath();
  const Single x = Crd(-4), y = Crd(-3), w = Crd(-2), h = Crd(-1);
  if (Document->GetImagesEnabled()) Path->AddRectangle(x, y, w, h);
}

void TPDFProcessor::Op_Paint() { PaintPath(Cardinal(Tokenizer->Current().Value)); }

void TPDFProcessor::Op_ClosePaint() {
  // A figure already closed by h is not closed again, which would put a second closing record into
  // the path.
  if (Document->GetImagesEnabled() && !Path->Empty() && Path->Recs.back().Kind != prCloseFigure) Path->CloseFigure();
  PaintPath(Cardinal(Tokenizer->Current().Value));
}

// Drops the path without painting. A clip set just before by W is not affected, because Op_W has
// taken its own copy.
void TPDFProcessor::Op_n() { Path->Clear(); }

// Fills the clip region. Two matrices are needed: the clip path is placed by the one in force when
// W ran, the shading's coordinates by the present one.
void TPDFProcessor::Op_sh() {
  if (!Document->GetImagesEnabled() || !Resources) return;
  TPDFDictionary* shadings = ProcAsDict(Resources->GetObject(u"Shading"));
  TPDFToken& t = Tok(-1);
  if (TPDFDictionary* sh = shadings ? ProcAsDict(shadings->GetObject(StringView(t.Text))) : nullptr)
    PaintShading(sh, *ClipPath, State->ClipMatrix, &State->CTM);
}

bool TPDFProcessor::PathVisible() {
  // Compares bounding boxes in page pixels. Boxes that merely touch at an edge count as not
  // visible.
  if (!State->HasClip()) return true;
  TRectF b;
  Path->GetBounds(b, &State->CTM);
  const TRectF& c = State->ClipBox;
  return b.Right > c.Left && b.Left < c.Right && b.Bottom > c.Top && b.Top < c.Bottom;
}

namespace {

// Whether a matrix scales x and y alike (a turn and a mirror allowed): then a
// stroke's width in page pixels is its user width times that scale.
bool UniformScale(const THtMatrixData& m) {
  // The rows of the matrix must have equal length and stand at right angles, each within one
  // percent. 2 0 0 -2 passes with lengths 2 and 2; 1 0 0 2 fails. The tiny constant lets an
  // all-zero matrix pass.
  const Double sx = std::hypot(Double(m.m11), Double(m.m12)), sy = std::hypot(Double(m.m21), Double(m.m22));
  const Double dot = Double(m.m11) * m.m21 + Double(m.m12) * m.m22;
  return std::fabs(sx - sy) <= 0.01 * std::max(sx, sy) && std::fabs(dot) <= 0.01 * sx * sy + 1e-12;
}

// ABase after the Matrix of ADict (a form, a pattern): what maps the stream's
// own space to where ABase leads.
THtMatrixData UnderMatrix(THtMatrixData ABase, TPDFDictionary* ADict) {
  // Without a dictionary, or with a Matrix that is not an array of at least six entries, the base
  // comes back unchanged. It is passed by value, so the caller's matrix stays as it is.
  if (ADict)
    if (TPDFObject* mo = ADict->GetObject(u"Matrix"); mo && mo->Is<TPDFArray>() && static_cast<TPDFArray*>(mo)->Count() >= 6) {
      ABase.Multiply(static_cast<TPDFArray*>(mo)->AsMatrix());
      PDFSanitizeMatrix(ABase);
    }
  return ABase;
}

String SVGMatrix(const THtMatrixData& s) {
  // The text is also part of the keys under which patterns and masks are found again, so a change
  // of precision changes what counts as the same placement.
  const Double m[6] = {s.m11, s.m12, s.m21, s.m22, s.dx, s.dy};
  String r = u"matrix(";
  for (Integer i = 0; i < 6; ++i) r += (i ? u" " : u"") + PDFPx(PDFClampCoord(m[i]), 6);
  return r + u")";
}

}  // namespace

String TPDFProcessor::StrokeAttributes(bool AUserSpace) {
  const THtMatrixData& m = State->CTM;
  // The width in page pixels, like the path's coordinates (in user units for a
  // path written in user space under its matrix); a width of 0 is the thinnest
  // line, one pixel.
  const Double scale = AUserSpace ? 1 : std::sqrt(Double(m.m11) * m.m11 + Double(m.m12) * m.m12);
  // A width of 2 under a uniform scale of 1.3333 becomes 2.67 px; written in user space it stays 2
  // and the transform attribute scales it.
  Double width = PDFClampCoord(scale * State->LineWidth);
  // (Under a matrix, the thinnest line keeps its one pixel whatever the scale.)
  const bool thinnest = !(width > 0);
  if (thinnest) width = 1;
  // Dash lengths are user-space lengths too: in page pixels at the width's scale.
  TSingleArray dashes = State->DashArray;
  // Works on a copy, so the state keeps its dashes in user units for the next path and its matrix.
  for (Single& d : dashes) d = Single(PDFClampCoord(scale * d));
  String style = THtSVGWriter::StrokeStyle(State->StrokeColor, Single(width), THtPenStyle(State->DashKind), dashes);
  // Swaps the colour for the pattern's url. The text must start with stroke=" which is 8
  // characters long, so the search from there finds the quote that ends the colour, and the rest
  // of the style is kept.
  if (State->StrokeSpaceName == u"Pattern")
    if (const String paint = TilingPaint(State->StrokePattern); !paint.empty())
      style = u"stroke=\"" + paint + style.substr(style.find(u'"', 8));
  if (AUserSpace && thinnest) style += u" vector-effect=\"non-scaling-stroke\"";
  // Caps draw the dots of zero-length segments; joins as the state asks.
  static const Char* const kCaps[] = {u"", u" stroke-linecap=\"round\"", u" stroke-linecap=\"square\""};
  // Entry 0 of both tables is empty because butt caps and miter joins are the SVG defaults.
  static const Char* const kJoins[] = {u"", u" stroke-linejoin=\"round\"", u" stroke-linejoin=\"bevel\""};
  style += kCaps[State->LineCap % 3];
  style += kJoins[State->LineJoin % 3];
  if (State->StrokeAlpha < 1) style += u" stroke-opacity=\"" + PDFPx(State->StrokeAlpha, 3) + u"\"";
  return style;
}

bool TPDFProcessor::FillShows() const {
  const Cardinal c = State->FillColor;
  // A packed colour of 0 has no alpha either, so there is nothing to paint.
  if (c == 0) return false;
  // Multiplying by white leaves the backdrop as it was, so such a fill can be left out.
  if (c == 0xFFFFFFFF && (State->BlendMode == u"Multiply" || State->BlendMode == u"Overlay")) return false;
  return !(State->Overprint && State->OverprintMode == 1 && State->FillSpaceName == u"DeviceCMYK" &&
           c == 0xFF000000);
}

// Works through the cases in order: hidden path, soft mask, pattern fill, then a prefix built per
// operator that ends in d=" and is completed by the path data.
void TPDFProcessor::PaintPath(Cardinal AKey) {
  // Every painting operator ends the path, painted or not.
  struct TPathEnd {
    THtCustomPath& P;
    // A destructor, so that the path is cleared on each of the early returns below and on an
    // exception too.
    ~TPathEnd() { P.Clear(); }
  } pathEnd{*Path};
  if (!Document->GetImagesEnabled() || Path->Empty() || !PathVisible()) return;
  if (State->SoftMask) {
    // Painted inside a group that the mask covers; a mask that cannot be
    // drawn hides the painting.
    const String mask = SoftMaskPaint();
    if (mask.empty()) return;
    TPDFObject* keep = State->SoftMask;
    // Cleared for the inner call, which would otherwise come back to this branch without end. It
    // is put back after the group is closed.
    State->SoftMask = nullptr;
    OpenGroup(1, mask);
    // The inner call clears Path when it ends, so the shape is kept in a copy.
    THtCustomPath copy;
    copy.AddPath(*Path);
    PaintPath(AKey);
    Path->AddPath(copy);  // the caller's guard clears it
    CloseGroup();
    State->SoftMask = keep;
    return;
  }
  bool strokes = AKey == PDFKey("S") || AKey == PDFKey("s");
  const bool evenOdd = AKey == PDFKey("f*") || AKey == PDFKey("B*") || AKey == PDFKey("b*");
  if (!strokes) {
    if (State->FillSpaceName == u"Pattern") {
      FillPattern(evenOdd);
      // A pure fill is done at this point. The others go on as plain strokes; for b and b* the
      // figure has already been closed by Op_ClosePaint.
      if (AKey == PDFKey("f") || AKey == PDFKey("F") || AKey == PDFKey("f*")) return;
      // B and b stroke the path after the pattern fill.
      AKey = AKey == PDFKey("b") || AKey == PDFKey("b*") ? PDFKey("s") : PDFKey("S");
      strokes = true;
    }
  }
  // A stroke under a scale that differs between x and y is written in user
  // space under the matrix, so its width follows the transform.
  const bool userSpace = AKey != PDFKey("f") && AKey != PDFKey("F") && AKey != PDFKey("f*") &&
                         !UniformScale(State->CTM);
  // Goes together with the null matrix passed to AddPath at the end: the data stay in user units
  // and this attribute places them. Changing one without the other would transform twice or not at
  // all.
  const String placed = userSpace ? u" transform=\"" + SVGMatrix(State->CTM) + u"\" " : String();
  // Solid lines without curves get the class ce, which the page's style sheet draws with crisp
  // edges.
  const bool crisp = State->DashKind == 0 && !Path->HasCurves();
  String blend;
  if (!State->BlendMode.empty() && State->BlendMode != u"Normal")
    blend = u" style=\"mix-blend-mode:" + LowerCase(State->BlendMode) + u"\"";
  String fillColor = ColorToHTML(State->FillColor);
  // The colour is later set between the quotes of fill="...". This text closes that quote itself
  // and leaves the opacity open for the closing quote of the caller.
  if (State->FillAlpha < 1) fillColor += u"\" fill-opacity=\"" + PDFPx(State->FillAlpha, 3);
  String prefix, stroke;
  switch (AKey) {
    case PDFKey("S"): {
      stroke = placed + StrokeAttributes(userSpace);
      // A stroke like the last one, at the same scale, joins its path data.
      TPDFoutput& out = *Output;
      // Joining needs an identical stroke style and a pending path whose matrix can serve both.
      // Strokes written in user space are left out, as each has its own transform.
      if (!userSpace && !out.MergePath.Empty() && out.MergeStroke == stroke && !out.PendingPaths.empty()) {
        const THtMatrixData& r = out.PendingPaths.back().Matrix;
        const THtMatrixData& m = State->CTM;
        const Double sx = Double(r.m11) + r.m12, sy = Double(r.m21) + r.m22;
        // Under a 135-degree turn the sums vanish: no shift is known then.
        if (r.m11 == m.m11 && r.m12 == m.m12 && r.m22 == m.m22 && sx != 0 && sy != 0) {
          // Expresses the difference of the offsets in user units. At scale 2 with offsets 10 and
          // 30 the shift is 10: 2 * (x + 10) + 10 equals 2 * x + 30, the place the new matrix
          // gives.
          const Double dx = (Double(m.dx) - r.dx) / sx, dy = (Double(m.dy) - r.dy) / sy;
          if (std::isfinite(dx) && std::isfinite(dy)) {
            THtMatrixData shift;
            shift.Init(1, 0, 0, 1, Single(PDFClampCoord(dx)), Single(PDFClampCoord(dy)));
            // Changing Path in place does no harm, as it is cleared on return anyway.
            Path->Transform(shift);
            out.MergePath.AddPath(*Path);
            return;
          }
        }
      }
      prefix = (crisp ? u"<path class=\"ce\" " : u" <path ") + stroke + u" d=\"";
      break;
    }
    case PDFKey("s"):
      stroke = placed + StrokeAttributes(userSpace);
      prefix = String(u" <path ") + (crisp ? u" class=\"ce\" " : u"") + stroke + u" d=\"";
      break;
    case PDFKey("f"):
    case PDFKey("F"):
    case PDFKey("f*"):
      if (!FillShows()) return;
      prefix = String(evenOdd ? u" <path fill-rule=\"evenodd\" " : u" <path ") + blend + u" fill=\"" + fillColor +
               u"\" d=\"";
      break;
    default: {  // B, B*, b, b*
      const bool open = AKey == PDFKey("B") || AKey == PDFKey("B*");
      prefix = String(u" <path ") + (crisp ? u" class=\"ce\" " : u"") + blend;
      // Leaving out the attribute leaves the inside empty, because the page's style sheet sets
      // fill:none on the svg element and paths inherit it.
      if (FillShows()) prefix += u" fill=\"" + fillColor + u"\" ";
      if (evenOdd) prefix += u"fill-rule=\"evenodd\" ";
      if (open) prefix += u" ";
      prefix += placed + StrokeAttributes(userSpace) + u" d=\"";
      break;
    }
  }
  // The stroke text is filled in for S and s alone; fills and combined painting pass it empty.
  Output->AddPath(prefix, *Path, userSpace ? nullptr : &State->CTM, stroke);
}

// ---- Shadings and patterns ----------------------------------------------------------

void TPDFProcessor::FillPattern(bool AEvenOdd) {
  // A pattern that is a stream is a tiling cell; one that is a plain dictionary carries a shading.
  // If neither can be resolved, nothing is painted.
  TPDFObject* p = State->Pattern;
  TPDFDictionary* d = ProcAsDict(p);
  if (p && p->Is<TPDFStreamObject>()) {
    const String paint = TilingPaint(p);
    if (paint.empty()) return;
    String prefix = u" <path ";
    if (AEvenOdd) prefix += u"fill-rule=\"evenodd\" ";
    if (State->FillAlpha < 1) prefix += u"fill-opacity=\"" + PDFPx(State->FillAlpha, 3) + u"\" ";
    Output->AddPath(prefix + u"fill=\"" + paint + u"\" d=\"", *Path, &State->CTM, String());
    return;
  }
  if (!d) return;
  // A shading pattern's coordinates are in pattern space: the pattern's matrix
  // onto the space the stream began in.
  const THtMatrixData space = UnderMatrix(FPatternSpace, d);
  if (TPDFDictionary* sh = ProcAsDict(d->GetObject(u"Shading"))) PaintShading(sh, *Path, State->CTM, &space);
}

// Runs a stream into an output of its own and returns the drawing as SVG markup for use inside a
// pattern or mask. Paths and clip definitions are taken over; other paragraphs, such as text, are
// left out.
String TPDFProcessor::DrawApart(TPDFStreamObject* AStream, const TBytes& AData, TPDFDictionary* AResources,
                                const THtMatrixData& AMatrix, bool AKeepFill) {
  TPDFoutput apart(Document, Page);
  // The counters are carried in here and back out after the run, so drawing apart uses up the same
  // page limits as drawing in place.
  apart.NestedRuns = Output->NestedRuns;
  apart.NestedBytes = Output->NestedBytes;
  {
    TPDFProcessor nested(AData, Page, AResources ? AResources : Resources, &apart);
    nested.Depth = Depth + 1;
    nested.Parent = this;
    nested.RunStream = AStream;
    nested.State->Assign(*State);
    TPDFState& st = *nested.State;
    // The drawing starts without the caller's clip, mask, patterns, opacity or blend mode, since
    // those apply where the finished pattern or mask is used.
    st.ClipBox = TRectF{};
    st.ClipBounds = TRectF{};
    st.ClipId.clear();
    st.SoftMask = nullptr;
    st.FillSpaceName = st.StrokeSpaceName = u"DeviceGray";
    st.FillSpace = st.StrokeSpace = nullptr;
    st.Pattern = st.StrokePattern = nullptr;
    st.FillAlpha = st.StrokeAlpha = 1;
    st.BlendMode.clear();
    // An uncoloured cell has no colours of its own, so the caller's fill colour serves for its
    // strokes as well. Other drawings start in opaque black.
    if (AKeepFill)
      st.StrokeColor = st.FillColor;
    else
      st.FillColor = st.StrokeColor = 0xFF000000;
    nested.Run(&AMatrix);
  }
  // Paths still pending become paragraphs here; without this the loop below would miss them.
  apart.FlushPaths();
  Output->NestedRuns = apart.NestedRuns;
  Output->NestedBytes = apart.NestedBytes;
  TFastString svg(1024);
  for (const auto& para : apart.Paras) {
    if (para->Kind == pkRawHTML && para->RawHTML.rfind(u"<svg width=\"0\"", 0) == 0) {
      // Definitions the drawing made (its clip paths), kept beside it.
      const String& r = para->RawHTML;
      // Takes what stands between the tags, 6 being the length of "<defs>", so the definitions can
      // sit directly inside the pattern or mask.
      const size_t a = r.find(u"<defs>"), b = r.rfind(u"</defs>");
      if (a != String::npos && b != String::npos && b > a) svg.Add(r.substr(a + 6, b - a - 6));
      continue;
    }
    if (para->Kind != pkPaths) continue;
    if (!para->ClipId.empty()) svg.Add(u"<g clip-path=\"url(#").Add(para->ClipId).Add(u")\">");
    // Each prefix ends inside an open d=" attribute, which is why a quote is added before the tag
    // is closed.
    for (const TPDFPathRec& r : para->Paths) svg.Add(r.Prefix).Add(r.Data).Add(u"\"/>");
    if (!para->ClipId.empty()) svg.Add(u"</g>");
  }
  return svg.AsString();
}

// Returns a url reference to the mask, or an empty string when it cannot be drawn; callers then
// leave out the painting.
String TPDFProcessor::SoftMaskPaint() {
  TPDFDictionary* m = ProcAsDict(State->SoftMask);
  TPDFObject* g = m ? m->GetObject(u"G") : nullptr;
  if (!g || !g->Is<TPDFStreamObject>()) return String();
  auto* form = static_cast<TPDFStreamObject*>(g);
  // The same mask under the same matrix is defined once and referred to again. The leading word
  // keeps these keys apart from those of tiling patterns in the shared list.
  const String key = u"mask " + SVGMatrix(State->SoftMaskMatrix);
  for (const auto& [k, id] : Output->Patterns)
    if (k.first == State->SoftMask && k.second == key) return u"url(#" + id + u")";
  const TBytes& data = form->GetData();
  // Asked after the lookup, so that reusing a finished mask does not use up the page's limits.
  if (!MayNest(form, data.size())) return String();
  const THtMatrixData space = UnderMatrix(State->SoftMaskMatrix, form->Dict);
  // SVG masks work by luminance unless told otherwise, so just the alpha kind needs an attribute.
  const bool alpha = m->GetString(u"S") == u"Alpha";
  const String id = u"sm" + IntToStr(Output->NextId());
  String def = u"<mask id=\"" + id + u"\" maskUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"" +
               PDFPx(Page ? Page->Width : 1e4, 0) + u"\" height=\"" + PDFPx(Page ? Page->Height : 1e4, 0) + u"\"" +
               (alpha ? u" mask-type=\"alpha\">" : u">");
  def += DrawApart(form, data, form->Dict ? ProcAsDict(form->Dict->GetObject(u"Resources")) : nullptr, space, false);
  def += u"</mask>";
  Output->CountOutput(1, def.size());
  Output->AddDefs(def);
  Output->Patterns.push_back({{State->SoftMask, key}, id});
  return u"url(#" + id + u")";
}

// Must be paired with CloseGroup, or the div stays open. Pending paths are flushed first because
// they were painted before the group and belong outside it.
void TPDFProcessor::OpenGroup(Double AOpacity, const String& AMask) {
  Output->FlushPaths();
  String style = u"position:absolute;left:0;top:0;width:100%;height:100%;";
  if (AOpacity < 1) style += u"opacity:" + PDFPx(AOpacity, 3) + u";";
  if (!AMask.empty()) style += u"mask:" + AMask + u";-webkit-mask:" + AMask + u";";
  Output->AddRawHTML(u"<div style=\"" + style + u"\">");
  Output->ForceNewPara = true;
  NewRun = true;
}

void TPDFProcessor::CloseGroup() {
  // Flushed before the closing tag, so the group's last paths still land inside the div.
  Output->FlushPaths();
  Output->AddRawHTML(u"</div>");
  Output->ForceNewPara = true;
  NewRun = true;
}

String TPDFProcessor::TilingPaint(TPDFObject* APattern) {
  if (!APattern || !APattern->Is<TPDFStreamObject>()) return String();
  auto* cell = static_cast<TPDFStreamObject*>(APattern);
  TPDFDictionary* d = cell->Dict;
  if (!d || d->GetString(u"PatternType") != u"1") return String();
  const THtMatrixData space = UnderMatrix(FPatternSpace, d);
  const String transform = SVGMatrix(space);
  // A coloured cell is the same wherever it is used; an uncoloured one takes
  // the colour it is used with.
  const bool uncoloured = d->GetInteger(u"PaintType", 1) == 2;
  // The colour is part of the key for uncoloured cells alone: a coloured cell used under two fill
  // colours gives one definition, an uncoloured one gives two.
  const String key = transform + (uncoloured ? ColorToHTML(State->FillColor) : String());
  for (const auto& [k, id] : Output->Patterns)
    if (k.first == APattern && k.second == key) return u"url(#" + id + u")";
  const Double xStep = std::fabs(d->GetFloat(u"XStep", 0)), yStep = std::fabs(d->GetFloat(u"YStep", 0));
  TPDFArray* box = dynamic_cast<TPDFArray*>(d->GetObject(u"BBox"));
  // The steps become the tile's size and must be finite and above zero. Written as !(x > 0), the
  // test also turns away NaN.
  if (!box || box->Count() < 4 || !(xStep > 0) || !(yStep > 0) || !std::isfinite(xStep) || !std::isfinite(yStep))
    return String();
  auto at = [box](Integer i) {
    TPDFObject* v = box->GetItem(i);
    return v ? PDFClampCoord(v->GetNumber()) : 0.0;
  };
  const TBytes& data = cell->GetData();
  if (!MayNest(cell, data.size())) return String();
  TFastString defs(1024);
  const String id = u"pat" + IntToStr(Output->NextId());
  // The smaller coordinate is taken, as the box's corners may come in either order. The tile is
  // one step wide, not one box: a box of 8 with an XStep of 10 leaves a gap of 2.
  defs.Add(u"<pattern id=\"").Add(id).Add(u"\" patternUnits=\"userSpaceOnUse\" x=\"").Add(PDFPx(std::min(at(0), at(2)), 4));
  defs.Add(u"\" y=\"").Add(PDFPx(std::min(at(1), at(3)), 4)).Add(u"\" width=\"").Add(PDFPx(xStep, 4));
  defs.Add(u"\" height=\"").Add(PDFPx(yStep, 4)).Add(u"\" patternTransform=\"").Add(transform).Add(u"\">");
  // The cell drawn once, in pattern space.
  const THtMatrixData identity = IdentityMatrix();
  defs.Add(DrawApart(cell, data, ProcAsDict(d->GetObject(u"Resources")), identity, uncoloured));
  defs.Add(u"</pattern>");
  const String text = defs.AsString();
  Output->CountOutput(1, text.size());
  Output->AddDefs(text);
  // Recorded once the definition is complete, so a cell whose drawing throws is not found later as
  // if it existed.
  Output->Patterns.push_back({{APattern, key}, id});
  return u"url(#" + id + u")";
}

// Finds the first and last colour of a gradient. Both stay 0, which is fully transparent, when the
// function is missing or of a kind not handled here.
void TPDFProcessor::ShadingColors(TPDFObject* F, TPDFColorSpace* ASpace, Cardinal& C0, Cardinal& C1) {
  C0 = C1 = 0;
  if (!F) return;
  if (F->Is<TPDFStreamObject>()) {
    const TBytes& b = static_cast<TPDFStreamObject*>(F)->GetData();
    // Two colours of three bytes each need at least 6 bytes.
    if (b.size() <= 5) return;
    const size_t n = b.size();
    // Reads the stream's data as byte triples: the first three bytes give the start colour and the
    // last three the end colour.
    C0 = Cardinal(PackColorBytesA(b[2], b[1], b[0], 0xFF));
    C1 = Cardinal(PackColorBytesA(b[n - 1], b[n - 2], b[n - 3], 0xFF));
    if (State->Overprint) {
      // With overprint on, white loses its alpha, so that end of the gradient fades out instead of
      // covering what lies beneath.
      if (C0 == 0xFFFFFFFF) C0 = 0x00FFFFFF;
      if (C1 == 0xFFFFFFFF) C1 = 0x00FFFFFF;
    }
    return;
  }
  TPDFDictionary* d = ProcAsDict(F);
  if (!d || d->GetString(u"FunctionType") != u"2") return;
  TPDFObject* a0 = d->GetObject(u"C0");
  TPDFObject* a1 = d->GetObject(u"C1");
  if (!a0 || !a1 || !a0->Is<TPDFArray>() || !a1->Is<TPDFArray>()) return;
  C0 = ASpace->ColorFromArray(static_cast<TPDFArray*>(a0)) | 0xFF000000u;
  C1 = ASpace->ColorFromArray(static_cast<TPDFArray*>(a1)) | 0xFF000000u;
}

// Evaluates the function at 33 evenly spaced points. With a Domain of [0 2], i = 8 gives f = 0.25,
// so the function is called with 0.5 and the stop stands at 25%. A single failed evaluation gives
// an empty string, and the caller falls back on two colours.
String TPDFProcessor::SampledStops(TPDFDictionary* AShading, TPDFObject* AFunction, TPDFColorSpace* ASpace) {
  // The shading's Domain runs along the gradient from its start to its end.
  Double t0 = 0, t1 = 1;
  if (TPDFObject* d = AShading->GetObject(u"Domain"); d && d->Is<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(d);
    TPDFObject *lo = a->Count() > 1 ? a->GetItem(0) : nullptr, *hi = a->Count() > 1 ? a->GetItem(1) : nullptr;
    if (lo && hi && std::isfinite(lo->GetNumber()) && std::isfinite(hi->GetNumber())) {
      t0 = lo->GetNumber();
      t1 = hi->GetNumber();
    }
  }
  constexpr Integer kStops = 32;
  TFastString stops(kStops * 48);
  std::vector<Double> out;
  for (Integer i = 0; i <= kStops; ++i) {
    const Double f = Double(i) / kStops;
    if (!EvaluatePDFFunction(AFunction, t0 + f * (t1 - t0), out)) return String();
    const Cardinal c = ASpace->ColorFromValues(out.data(), out.size()) | 0xFF000000u;
    stops.Add(u"<stop offset=\"").Add(PDFPx(f * 100, 2)).Add(u"%\" stop-color=\"").Add(ColorToHTML(c)).Add(u"\"/>");
  }
  return stops.AsString();
}

// P is the shape to fill and M places it; ASpace places the gradient's own coordinates. The two
// differ for shading patterns, which do not follow the matrix of the path.
void TPDFProcessor::PaintShading(TPDFDictionary* AShading, const THtCustomPath& P, const THtMatrixData& M,
                                 const THtMatrixData* ASpace) {
  std::unique_ptr<TPDFColorSpace> cs(ResolveColorSpace(Document, AShading->GetObject(u"ColorSpace"), String()));
  TPDFObject* function = AShading->GetObject(u"Function");
  // Sampled functions (LibreOffice's gradients, beamer's headlines), alone,
  // listed or stitched, are evaluated along the gradient.
  const String sampledStops = PDFFunctionIsSampled(function) ? SampledStops(AShading, function, cs.get()) : String();
  TPDFDictionary* fn = ProcAsDict(function);
  // A list of sampled functions is no dictionary but still has stops, so a missing fn ends the
  // painting only when there are none. The branches after the first may rely on fn.
  if (!fn && sampledStops.empty()) return;
  Cardinal c0 = 0, c1 = 0;
  // The direction used when the shading's coordinates cannot be: from the box's left edge to its
  // right with x2 = 1, from top to bottom with y2 = 1.
  Integer x2 = 0, y2 = 0;
  if (!sampledStops.empty()) {
    x2 = 1;
  } else if (TPDFObject* f2 = fn->GetObject(u"Functions"); f2 && f2->Is<TPDFArray>()) {
    auto* list = static_cast<TPDFArray*>(f2);
    if (list->Count() > 1) {
      ShadingColors(list->GetItem(0), cs.get(), c0, c1);
      // Equal ends mean that the first part is flat, so the colours are taken from the second
      // function instead and the gradient runs across rather than down.
      if (c0 == c1) {
        ShadingColors(list->GetItem(1), cs.get(), c0, c1);
        x2 = 1;
      } else {
        y2 = 1;
      }
    } else if (list->Count() == 1) {
      ShadingColors(list->GetItem(0), cs.get(), c0, c1);
      x2 = 1;
    }
  } else if (!fn->Has(u"Functions")) {
    // A single exponential function (the common two-colour gradient) gives
    // its own two colours.
    ShadingColors(fn, cs.get(), c0, c1);
    x2 = 1;
  }
  // One number serves both ids below, so the gradient and its clip path carry the same suffix.
  const Integer n = Output->NextId();
  String attrs;
  if (!State->BlendMode.empty() && State->BlendMode != u"Normal")
    attrs = u"style=\"mix-blend-mode:" + LowerCase(State->BlendMode) + u";\"";
  // The geometry the shading gives: an axial one's line, a radial one's two
  // circles, in the space it is painted in (the page's pixels through ASpace).
  const String type = AShading->GetString(u"ShadingType");
  const size_t want = type == u"2" ? 4 : type == u"3" ? 6 : 0;
  Double c[6] = {};
  bool placed = false;
  if (ASpace && want) {
    auto* coords = dynamic_cast<TPDFArray*>(AShading->GetObject(u"Coords"));
    // An axial shading needs exactly 4 coordinates and a radial one 6. One missing or non-numeric
    // entry puts the gradient back on the plain direction above.
    placed = coords && size_t(coords->Count()) == want;
    for (size_t i = 0; placed && i < want; ++i) {
      TPDFObject* v = coords->GetItem(Integer(i));
      placed = v && v->Is<TPDFNumberObject>() && std::isfinite(v->GetNumber());
      if (placed) c[i] = PDFClampCoord(v->GetNumber());
    }
  }
  const bool radial = placed && want == 6;
  TFastString defs(1024);
  if (placed) {
    const THtMatrixData& s = *ASpace;
    defs.Add(radial ? u" <defs><radialGradient id=\"grad" : u" <defs><linearGradient id=\"grad").AddInt(n);
    defs.Add(u"\" gradientUnits=\"userSpaceOnUse\" gradientTransform=\"matrix(");
    const Double m[6] = {s.m11, s.m12, s.m21, s.m22, s.dx, s.dy};
    for (Integer i = 0; i < 6; ++i) defs.Add(i ? u" " : u"").Add(PDFPx(PDFClampCoord(m[i]), 6));
    // The focal attributes take the start circle and the plain ones the end circle. Negative radii
    // are raised to 0, as SVG does not allow them.
    if (radial)
      defs.Add(u")\" fx=\"").Add(PDFPx(c[0], 4)).Add(u"\" fy=\"").Add(PDFPx(c[1], 4)).Add(u"\" fr=\"")
          .Add(PDFPx(std::max(c[2], 0.0), 4)).Add(u"\" cx=\"").Add(PDFPx(c[3], 4)).Add(u"\" cy=\"")
          .Add(PDFPx(c[4], 4)).Add(u"\" r=\"").Add(PDFPx(std::max(c[5], 0.0), 4));
    else
      defs.Add(u")\" x1=\"").Add(PDFPx(c[0], 4)).Add(u"\" y1=\"").Add(PDFPx(c[1], 4)).Add(u"\" x2=\"")
          .Add(PDFPx(c[2], 4)).Add(u"\" y2=\"").Add(PDFPx(c[3], 4));
  } else {
    defs.Add(u" <defs><linearGradient id=\"grad").AddInt(n).Add(u"\" x1=\"0\" y1=\"0\" x2=\"").AddInt(x2);
    defs.Add(u"\" y2=\"").AddInt(y2);
  }
  if (!sampledStops.empty()) {
    defs.Add(u"\">").Add(sampledStops);
  } else {
    defs.Add(u"\"> <stop offset=\"0%\" stop-color=\"").Add(ColorToHTML(c0));
    defs.Add(u"\"/><stop offset=\"100%\" stop-color=\"").Add(ColorToHTML(c1)).Add(u"\"/>");
  }
  defs.Add(radial ? u"</radialGradient>" : u"</linearGradient>");
  // When the shape being filled is the clip path itself, as for sh, clipping it again would be
  // pointless.
  if (&P != ClipPath.get() && !ClipPath->Empty()) {
    // A transformed copy: the clip path stays in user space for later painting.
    THtCustomPath clip;
    clip.AddPath(*ClipPath);
    clip.Transform(State->ClipMatrix);
    defs.Add(u"<clipPath id=\"clip").AddInt(n).Add(u"\"><path d=\"").Add(clip.AsString()).Add(u"\"/></clipPath>");
    attrs += u" clip-path=\"url(#clip" + IntToStr(n) + u")\"";
  }
  defs.Add(u"</defs><path ").Add(attrs).Add(u" fill=\"url(#grad").AddInt(n).Add(u")\" d=\"");
  Output->AddPath(defs.AsString(), P, &M, String());
}

void TPDFProcessor::Op_W() {
  TRectF b0;
  Path->GetBounds(b0, nullptr);
  ClipPath->Clear();
  ClipPath->AddPath(*Path);
  // The clip stays where the matrix put it at this moment, so a later cm must not move it.
  State->ClipMatrix = State->CTM;
  const TRectF& cb = State->ClipBounds;
  if (std::fabs(b0.Left - cb.Left) <= 0.1 && std::fabs(b0.Top - cb.Top) <= 0.1 &&
      std::fabs(b0.Right - cb.Right) <= 0.1 && std::fabs(b0.Bottom - cb.Bottom) <= 0.1 && Path->IsRect())
    return;
  State->ClipBounds = b0;
  // In page pixels; a rectangle there is a clip box, any other shape a clip
  // path of its own. Each clip intersects the ones before it.
  THtCustomPath pixels;
  pixels.AddPath(*Path);
  pixels.Transform(State->CTM);
  TRectF r;
  pixels.GetBounds(r, nullptr);
  // Widened to whole pixels so that no partly covered pixel is lost: a left edge of 10.7 becomes
  // 10 and a right edge of 20.2 becomes 21.
  TRectF box{Single(TruncToInt(r.Left)), Single(TruncToInt(r.Top)), Single(CeilToInt(r.Right)),
             Single(CeilToInt(r.Bottom))};
  // A new clip can only narrow the one in force, so the box is cut to their common part.
  if (State->HasClip()) {
    const TRectF& c = State->ClipBox;
    box = TRectF{std::max(box.Left, c.Left), std::max(box.Top, c.Top), std::min(box.Right, c.Right),
                 std::min(box.Bottom, c.Bottom)};
    // Nothing left: a box of one pixel's width that shows nothing.
    if (box.Right - box.Left <= 1 || box.Bottom - box.Top <= 1) box = TRectF{box.Left, box.Top, box.Left + 1.5f, box.Top + 1.5f};
  }
  State->ClipBox = box;
  // A rectangle stops here and leaves ClipId alone, so a shaped clip set earlier goes on applying
  // together with the narrower box.
  if (!pixels.IsRect()) {
    const bool evenOdd = Tokenizer->Current().Value == Integer(PDFKey("W*"));
    const String id = u"cp" + IntToStr(Output->NextId());
    String def = u"<clipPath id=\"" + id + u"\"";
    // A clipPath that is itself clipped shows only where both overlap, which is how the shape
    // joins the earlier ones.
    if (!State->ClipId.empty()) def += u" clip-path=\"url(#" + State->ClipId + u")\"";
    def += u"><path" + String(evenOdd ? u" clip-rule=\"evenodd\"" : u"") + u" d=\"" + pixels.AsString() +
           u"\"/></clipPath>";
    Output->CountOutput(1, def.size());
    Output->AddDefs(def);
    State->ClipId = id;
  }
  Output->SetClipRect(RoundRect(State->ClipBox), State->ClipId);
}

// ---- Line style -------------------------------------------------------------------

void TPDFProcessor::Op_d() {
  // [array] phase: the array's numbers back from its end to its "[" (nothing
  // else may stand in it), then the phase.
  std::vector<Single> dashes;
  // Tok(-1) is the phase and Tok(-2) the closing bracket, so the array's last number is at -3.
  Integer i = -3;
  for (; -i < Tokenizer->Count() && Tok(i).Kind != ptArrayStart; --i) {
    if (!TokenFits(Tok(i), 'n')) return;
    dashes.push_back(Single(Tok(i).FloatValue));
  }
  // No opening bracket was found, so the dash in force is kept. The state is not touched before
  // this point.
  if (-i >= Tokenizer->Count()) return;
  // The numbers were collected from the end. "[3 2] 0 d" gathers 2, 3 and is turned back to 3, 2.
  std::reverse(dashes.begin(), dashes.end());
  State->DashArray = std::move(dashes);
  // Kind 0 is a solid line, which PaintPath relies on for crisp edges. [4] and [4 4] give kind 1,
  // [3 2] gives kind 3.
  if (State->DashArray.empty())
    State->DashKind = 0;
  else if (State->DashArray.size() == 1 || State->DashArray[0] == State->DashArray[1])
    State->DashKind = 1;
  else
    State->DashKind = 3;
}

void TPDFProcessor::Op_J() {
  const Double v = Num(-1);
  // Values outside 0 to 2, and NaN, which fails both comparisons, fall back to butt caps.
  // Fractions are cut off: 1.9 gives 1.
  State->LineCap = v >= 0 && v <= 2 ? Byte(v) : 0;
}

void TPDFProcessor::Op_j() {
  const Double v = Num(-1);
  State->LineJoin = v >= 0 && v <= 2 ? Byte(v) : 0;
}

void TPDFProcessor::Op_w() {
  const Double w = Num(-1);
  // Negative widths become 0, which StrokeAttributes draws as a line of one pixel.
  State->LineWidth = std::isfinite(w) ? std::max(w, 0.0) : 1.0;
}

// ---- Colours ------------------------------------------------------------------------

void TPDFProcessor::Op_G() {
  const Integer v = TruncColor(Num(-1));
  State->StrokeColor = Cardinal(PackColorBytesA(v, v, v, 0xFF));
  State->StrokeSpaceName = u"DeviceGray";
  // Cleared so that a later SC goes by the device name just set, not by a space chosen earlier
  // with CS.
  State->StrokeSpace = nullptr;
}

void TPDFProcessor::Op_g() {
  const Integer v = RoundColor(Num(-1));
  const Cardinal c = Cardinal(PackColorBytesA(v, v, v, 0xFF));
  // Has to come before the assignment, since it compares with the old colour. Setting the same
  // colour again does not ask for a new text run.
  SetNewRunIf(c != State->FillColor);
  State->FillColor = c;
  State->FillSpaceName = u"DeviceGray";
  State->FillSpace = nullptr;
}

void TPDFProcessor::Op_RG() {
  const Integer r = TruncColor(Num(-3)), g = TruncColor(Num(-2)), b = TruncColor(Num(-1));
  State->StrokeColor = Cardinal(PackColorBytesA(b, g, r, 0xFF));
  State->StrokeSpaceName = u"DeviceRGB";
  State->StrokeSpace = nullptr;
}

void TPDFProcessor::Op_rg() {
  const Integer r = RoundColor(Num(-3)), g = RoundColor(Num(-2)), b = RoundColor(Num(-1));
  // Blue is handed over first here, while ColorFromOperands packs the first component first for
  // ConvertColor. The two orders must not be mixed.
  const Cardinal c = Cardinal(PackColorBytesA(b, g, r, 0xFF));
  SetNewRunIf(c != State->FillColor);
  State->FillColor = c;
  State->FillSpaceName = u"DeviceRGB";
  State->FillSpace = nullptr;
}

void TPDFProcessor::Op_K() {
  // The space is set first because ColorFromOperands reads its name from the state.
  State->StrokeSpaceName = u"DeviceCMYK";
  State->StrokeSpace = nullptr;
  State->StrokeColor = ColorFromOperands(false);
}

void TPDFProcessor::Op_k() {
  State->FillSpaceName = u"DeviceCMYK";
  State->FillSpace = nullptr;
  const Cardinal c = ColorFromOperands(true);
  SetNewRunIf(c != State->FillColor);
  State->FillColor = c;
}

void TPDFProcessor::Op_SC() { State->StrokeColor = ColorFromOperands(false); }

void TPDFProcessor::Op_sc() {
  const Cardinal c = ColorFromOperands(true);
  SetNewRunIf(c != State->FillColor);
  State->FillColor = c;
}

void TPDFProcessor::SetColorSpace(bool AFill) {
  String& name = AFill ? State->FillSpaceName : State->StrokeSpaceName;
  TPDFObject*& space = AFill ? State->FillSpace : State->StrokeSpace;
  TPDFToken& t = Tok(-1);
  name = t.Kind == ptName ? t.Text : t.GetText(*Tokenizer);
  space = nullptr;
  TPDFDictionary* spaces = Resources ? ProcAsDict(Resources->GetObject(u"ColorSpace")) : nullptr;
  if (!spaces) return;
  // Device spaces usually have no entry here; the object then stays null and the operand's name
  // alone decides.
  space = spaces->GetObject(name);
  if (!space) return;
  if (space->Is<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(space);
    // For an array such as [/Indexed ...] the name becomes the family's, while the space object
    // keeps the whole definition.
    if (a->Count() > 0)
      if (TPDFObject* first = a->GetItem(0)) name = first->AsString();
  } else if (space->IsExactly<TPDFNameObject>()) {
    name = space->AsString();
  }
}

void TPDFProcessor::Op_CS() { SetColorSpace(false); }

void TPDFProcessor::Op_cs() { SetColorSpace(true); }

// Reads the colour in the space in force for fills or strokes. Operands that do not suit the space
// leave the present colour unchanged.
Cardinal TPDFProcessor::ColorFromOperands(bool AFill) {
  if ((AFill ? State->FillSpaceName : State->StrokeSpaceName) == u"Pattern") {
    TPDFDictionary* patterns = Resources ? ProcAsDict(Resources->GetObject(u"Pattern")) : nullptr;
    TPDFToken& t = Tok(-1);
    TPDFObject* p = patterns ? patterns->GetObject(t.Kind == ptName ? StringView(t.Text) : StringView()) : nullptr;
    // An unknown pattern makes fills white and leaves the stroke colour as it was.
    if (!p) return AFill ? 0xFFFFFFFF : State->StrokeColor;
    (AFill ? State->Pattern : State->StrokePattern) = p;
    // An uncoloured pattern's colour: the numbers before its name, gray, RGB or
    // CMYK by their count.
    const Integer k = Tokenizer->Count() - 2;
    bool numbers = k == 1 || k == 3 || k == 4;
    for (Integer i = 2; numbers && i <= k + 1; ++i) numbers = TokenFits(Tok(-i), 'n');
    if (numbers) {
      std::unique_ptr<TPDFColorSpace> base(
          ResolveColorSpace(Document, nullptr, k == 1 ? u"DeviceGray" : k == 3 ? u"DeviceRGB" : u"DeviceCMYK"));
      const Integer c0 = RoundColor(Num(-k - 1)), c1 = k > 1 ? RoundColor(Num(-k)) : c0,
                    c2 = k > 2 ? RoundColor(Num(-k + 1)) : c0, c3 = k > 3 ? RoundColor(Num(-2)) : 0xFF;
      return base->ConvertColor(Cardinal(PackColorBytesA(c0, c1, c2, c3)));
    }
  }
  TPDFObject* spaceObj = AFill ? State->FillSpace : State->StrokeSpace;
  String spaceName = AFill ? State->FillSpaceName : State->StrokeSpaceName;
  const Integer n = Tokenizer->Count();
  // With no space known, the operand count decides. It includes the operator, so 4 tokens mean
  // three components and 5 mean four.
  if (!spaceObj && spaceName.empty()) spaceName = n == 4 ? u"DeviceRGB" : n == 5 ? u"DeviceCMYK" : u"DeviceGray";
  std::unique_ptr<TPDFColorSpace> cs(ResolveColorSpace(Document, spaceObj, spaceName));
  if (!cs) return AFill ? 0xFFFFFFFF : 0;
  // A space stood for by its alternate (DeviceN of two inks over CMYK) takes fewer
  // operands than the alternate reads: the colour stays, the page goes on.
  // So does a colour whose components are not all numbers (a pattern's name
  // stands for its colour).
  bool numbers = n - 1 >= cs->InComponentCount();
  // A pattern space has a name as its operand, so the test for numbers is left out for it.
  if (!cs->Is<TPDFPatternColorSpace>())
    for (Integer i = 1; numbers && i <= cs->InComponentCount(); ++i) numbers = TokenFits(Tok(-i), 'n');
  if (!numbers) return AFill ? State->FillColor : State->StrokeColor;
  Cardinal packed;
  switch (cs->InComponentCount()) {
    case 1: {
      const Integer c = RoundColor(Num(-1));
      packed = Cardinal(PackColorBytesA(c, c, c, 0xFF));
      break;
    }
    case 3:
      packed = Cardinal(PackColorBytesA(RoundColor(Num(-3)), RoundColor(Num(-2)), RoundColor(Num(-1)), 0xFF));
      break;
    case 4:
      // The fourth component takes the byte that holds the alpha in the other cases; ConvertColor
      // gets all four as one packed value.
      packed = Cardinal(
          PackColorBytesA(RoundColor(Num(-4)), RoundColor(Num(-3)), RoundColor(Num(-2)), RoundColor(Num(-1))));
      break;
    default:
      return AFill ? 0xFFFFFFFF : 0;
  }
  return cs->ConvertColor(packed);
}

// ---- Extended graphics state ---------------------------------------------------------

void TPDFProcessor::Op_gs() {
  TPDFDictionary* states = ResourceDict(Resources, u"ExtGState");
  if (!states) return;
  TPDFToken& t = Tok(-1);
  TPDFObject* o = states->GetObject(t.Kind == ptName ? StringView(t.Text) : StringView());
  // An unknown name changes nothing.
  if (!o) return;
  if (!o->Is<TPDFDictionary>()) throw EInvalidCast(u"Invalid class typecast");
  auto* gs = static_cast<TPDFDictionary*>(o);
  // These entries change the state only when they are present; what the dictionary does not
  // mention keeps its value.
  if (gs->Has(u"BM")) State->BlendMode = gs->GetString(u"BM");
  if (gs->Has(u"op")) State->Overprint = gs->GetString(u"op") == u"true";
  if (gs->Has(u"OPM")) {
    Integer v = 0;
    State->OverprintMode = TryStrToInt(gs->GetString(u"OPM"), v) ? v : 0;
  }
  auto alpha = [&](StringView AKey, Double& AValue) {
    TPDFObject* o = gs->GetObject(AKey);
    if (!o || !o->IsExactly<TPDFNumberObject>()) return;
    const Double v = ParseFloat(o->AsString());
    // 1.5 becomes 1 and -0.2 becomes 0; a value that is not finite counts as opaque.
    AValue = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0;
  };
  alpha(u"ca", State->FillAlpha);
  alpha(u"CA", State->StrokeAlpha);
  TPDFObject* mask = gs->GetObject(u"SMask");
  // The name None, in upper or lower case, stands for no mask.
  if (mask && mask->IsExactly<TPDFNameObject>() && SameText(mask->AsString(), u"none")) mask = nullptr;
  State->SoftMask = mask;
  // The mask is placed by the matrix in force at gs, not the one at painting time, so it is kept
  // along with the mask.
  State->SoftMaskMatrix = State->CTM;
}

// ---- XObjects and inline images --------------------------------------------------------

bool TPDFProcessor::MayNest(TPDFStreamObject* AStream, size_t ABytes) {
  // Decides whether a stream may be run inside this one, by depth, number of runs and bytes. To be
  // asked before each nested run; a refusal leaves the counters as they were.
  if (Depth >= PDFMaxRunDepth || Output->NestedRuns >= kMaxNestedRuns ||
      Output->NestedBytes + ABytes > kMaxNestedBytes)
    return false;
  // A form that draws itself, directly or through another, would never end, so the chain of
  // running streams is searched. Drawing the same form twice in a row is allowed, as the first run
  // is over by then.
  for (TPDFProcessor* p = this; p; p = p->Parent)
    if (p->RunStream == AStream) return false;
  ++Output->NestedRuns;
  Output->NestedBytes += ABytes;
  return true;
}

void TPDFProcessor::RunNested(TPDFStreamObject* AStream, const TBytes& AData, TPDFDictionary* AResources,
                              const THtMatrixData* AMatrix, Single* AType3Width) {
  // Writes into the same output, so what the nested stream draws takes its place in the page's
  // order. It works on a copy of the state, so its changes do not come back.
  TPDFProcessor nested(AData, Page, AResources, Output);
  nested.Depth = Depth + 1;
  nested.Parent = this;
  nested.RunStream = AStream;
  nested.State->Assign(*State);
  nested.Run(AMatrix);
  if (AType3Width) *AType3Width = nested.Type3Width;
}

void TPDFProcessor::Op_Do() {
  // Paths painted before must be written first, so that the form or image lies on top of them.
  Output->FlushPaths();
  TPDFDictionary* xobjects = ResourceDict(Resources, u"XObject");
  if (!xobjects) return;
  TPDFToken& t = Tok(-1);
  TPDFObject* o = xobjects->GetObject(t.Kind == ptName ? StringView(t.Text) : StringView());
  if (!o || !o->Is<TPDFStreamObject>()) return;
  auto* s = static_cast<TPDFStreamObject*>(o);
  if (s->Dict && s->Dict->GetString(u"Subtype") == u"Form") {
    RunForm(s);
    return;
  }
  if (!Document->GetImagesEnabled()) return;
  // One image per stream, decoded once however often it is drawn.
  auto* image = s->Image && s->Image->Is<TPDFImage>() ? static_cast<TPDFImage*>(s->Image) : nullptr;
  if (!image) {
    // Created before the old object is deleted, so the stream still has its old one if the
    // constructor throws. The stream then holds the new picture for later drawings.
    auto fresh = std::make_unique<TPDFImage>(s, Resources);
    delete s->Image;
    s->Image = image = fresh.release();
    if (Document->EmbedImages || s->ObjNum == 0) image->Prepare(State->FillColor);
  }
  image->Draw(Output, this);
}

void TPDFProcessor::RunForm(TPDFStreamObject* AStream) {
  if (State->BlendMode == u"Darken") return;
  const TBytes& data = AStream->GetData();
  // Asked before the mask is prepared, so a form that may not run causes no further work.
  if (!MayNest(AStream, data.size())) return;
  TPDFDictionary* d = AStream->Dict;
  THtMatrixData m = UnderMatrix(State->CTM, d);
  TPDFDictionary* res = d ? ProcAsDict(d->GetObject(u"Resources")) : nullptr;
  // A transparency group is composited whole: the opacity and the soft mask in
  // force apply to what it paints together, not to each of its objects.
  TPDFDictionary* group = d ? ProcAsDict(d->GetObject(u"Group")) : nullptr;
  const bool transparency = group && group->GetString(u"S") == u"Transparency";
  const String mask = State->SoftMask && Document->GetImagesEnabled() ? SoftMaskPaint() : String();
  // A mask that cannot be drawn hides the whole form, as it does for paths.
  if (State->SoftMask && Document->GetImagesEnabled() && mask.empty()) return;
  // A form that is no transparency group passes the opacity on to its objects through the copied
  // state instead.
  const Double opacity = transparency ? State->FillAlpha : 1;
  if (mask.empty() && opacity >= 1) {
    // A form without Resources of its own uses those of the stream that draws it.
    RunNested(AStream, data, res ? res : Resources, &m, nullptr);
    return;
  }
  const Double fill = State->FillAlpha, stroke = State->StrokeAlpha;
  TPDFObject* soft = State->SoftMask;
  // The group's div already has the opacity. Leaving 0.5 in the state would apply it twice and
  // give 0.25. It must be changed before RunNested, which copies the state.
  if (transparency) State->FillAlpha = State->StrokeAlpha = 1;
  State->SoftMask = nullptr;
  OpenGroup(opacity, mask);
  RunNested(AStream, data, res ? res : Resources, &m, nullptr);
  CloseGroup();
  State->FillAlpha = fill;
  State->StrokeAlpha = stroke;
  State->SoftMask = soft;
}

bool TPDFProcessor::ReadInlineImageData(NativeInt& AStart, NativeInt& AEnd) {
  // Finds the image's bytes in the tokenizer's buffer and leaves EI as the current token. The
  // positions returned are good only until the buffer is refilled.
  const Byte* p = Tokenizer->Data();
  const NativeInt end = Tokenizer->EndPos();
  NativeInt i = Tokenizer->Cur;
  while (i < end && p[i] == ' ') ++i;
  if (i < end && p[i] == '\r') ++i;
  if (i < end && p[i] == '\n') ++i;
  AStart = i;
  for (NativeInt k = i; k + 1 < end; ++k) {
    const void* hit = memchr(p + k, 'E', size_t(end - k - 1));
    if (!hit) break;
    k = static_cast<const Byte*>(hit) - p;
    // EI counts as the end only when followed by a space or line end, since the two letters may
    // also occur inside the data. The search then goes on behind the hit.
    if (p[k + 1] == 'I' && k + 2 < end && (p[k + 2] == '\n' || p[k + 2] == '\r' || p[k + 2] == ' ')) {
      // A newline right before EI separates it from the data and is not part of the image.
      AEnd = k > AStart && p[k - 1] == '\n' ? k - 1 : k;
      Tokenizer->Cur = k;
      Tokenizer->NextToken();
      return true;
    }
  }
  // Without an EI the rest of the buffer is taken as data, and setting Eof ends the operator loop.
  AEnd = end;
  Tokenizer->Cur = end;
  Tokenizer->Eof = true;
  return false;
}

void TPDFProcessor::Op_BI() {
  static const struct {
    const Char* Short;
    const Char* Long;
  } kKeys[] = {{u"BPC", u"BitsPerComponent"}, {u"CS", u"ColorSpace"}, {u"D", u"Decode"},
               {u"DP", u"DecodeParms"},       {u"F", u"Filter"},      {u"W", u"Width"},
               {u"H", u"Height"},             {u"IM", u"ImageMask"},  {u"I", u"Interpolate"}},
    kValues[] = {{u"CMYK", u"DeviceCMYK"},   {u"I", u"Indexed"},      {u"Ahx", u"ASCIIHexDecode"},
                 {u"A85", u"ASCII85Decode"}, {u"LZW", u"LZWDecode"},  {u"Fl", u"FlateDecode"},
                 {u"RL", u"RunLengthDecode"}, {u"CCF", u"CCITTFaxDecode"}, {u"DCT", u"DCTDecode"},
                 // The standard short names the table above leaves out.
                 {u"G", u"DeviceGray"},       {u"RGB", u"DeviceRGB"},  {u"AHx", u"ASCIIHexDecode"}};
  // Uses the tokenizer directly, not this class's NextToken, because a refill would shift the
  // bytes while the image is being read.
  if (!Tokenizer->NextToken()) return;
  auto stream = std::make_unique<TPDFStreamObject>(Document);
  stream->Dict = new TPDFDictionary(Document);
  auto atID = [this] {
    TPDFToken& t = Tokenizer->Current();
    return t.Kind == ptKeyword && t.GetText(*Tokenizer) == u"ID";
  };
  // Keys and values take turns. The loop relies on ReadObject leaving the token after the value as
  // the current one.
  while (!Tokenizer->Eof && !atID()) {
    String key = Tokenizer->Current().GetText(*Tokenizer);
    for (const auto& k : kKeys)
      if (key == k.Short) key = k.Long;
    if (!Tokenizer->NextToken()) return;
    TPDFObject* v = TPDFObject::ReadObject(*Tokenizer, Document);
    // Short names stand alone or in arrays (a filter chain, an Indexed space).
    auto expand = [&](TPDFObject* AName) {
      if (AName && AName->IsExactly<TPDFNameObject>())
        for (const auto& k : kValues)
          if (AName->AsString() == k.Short) AName->SetString(k.Long);
    };
    expand(v);
    if (v && v->IsExactly<TPDFArray>())
      for (Integer i = 0; i < static_cast<TPDFArray*>(v)->Count(); ++i) expand(static_cast<TPDFArray*>(v)->Item(i));
    stream->Dict->Add(key, v);
  }
  // The content ended before ID, so there is no data to draw.
  if (Tokenizer->Eof) return;
  NativeInt from = 0, to = 0;
  ReadInlineImageData(from, to);
  stream->Data.assign(Tokenizer->Data() + from, Tokenizer->Data() + std::max(from, to));
  // Comes after the data is read, because even an image that is not shown must be stepped over in
  // the content.
  if (!Document->GetImagesEnabled()) return;
  Output->FlushPaths();
  // The same inline image (a Type 3 glyph of a bitmap font, shown hundreds of
  // times a page) is decoded and encoded once per colour.
  std::string key(reinterpret_cast<const char*>(stream->Data.data()), stream->Data.size());
  // The fill colour belongs to the key because Prepare is given it, so the same bytes may give
  // another picture under another colour.
  key += ToUTF8(stream->Dict->AsString() + u" " + IntToStr(Int64(State->FillColor)));
  // The address of the resources is added, as a colour space given by name may mean something else
  // under other resources.
  key.append(reinterpret_cast<const char*>(&Resources), sizeof Resources);
  TPDFImage image(stream.get(), Resources);
  if (auto it = Document->InlinePictures.find(key); it != Document->InlinePictures.end()) {
    image.Data = it->second.first;
    image.Hidden = it->second.second;
  } else {
    // Decoding waits until the lookup has failed. The key was made before it, from the bytes as
    // they stand in the content.
    stream->EnsureDecoded();
    image.Prepare(State->FillColor);
    // Once the budget is used up, further pictures are still drawn but no longer kept.
    if (Document->InlinePictureBytes + image.Data.size() <= kMaxInlinePictureBytes) {
      Document->InlinePictureBytes += image.Data.size() + key.size();
      Document->InlinePictures.emplace(std::move(key), std::make_pair(image.Data, image.Hidden));
    }
  }
  image.Draw(Output, this);
}

void TPDFProcessor::SkipInlineImage() {
  // Looks for ID and steps over the data behind it. If there is no ID, the loop runs to the end of
  // the buffer.
  while (Tokenizer->NextToken())
    if (Tokenizer->Current().Kind == ptKeyword && Tokenizer->Current().GetText(*Tokenizer) == u"ID") {
      NativeInt from = 0, to = 0;
      ReadInlineImageData(from, to);
      return;
    }
}
