// The content-stream interpreter: one run over a page's contents, a form, a
// Type 3 glyph procedure or a default-appearance string, turned into calls on the
// page output builder. The graphics state and its stack live here too.
#pragma once

#include <memory>
#include <vector>

#include "draw/matrix.h"
#include "draw/paths.h"
#include "pdf/pdffont.h"
#include "pdf/pdftokenizer.h"

class TPDFDocument;
class TPDFPage;
class TPDFoutput;
class TPDFObject;
class TPDFDictionary;
class TPDFStreamObject;
class TPDFContentReader;
class TPDFColorSpace;

// One graphics state.
class TPDFState : public TObject {
  VM_CLASS(TPDFState, TObject)
 public:
  explicit TPDFState(TPDFDocument* ADocument) : Document(ADocument) {}

  THtMatrixData CTM = IdentityMatrix();
  THtMatrixData TextMatrix = IdentityMatrix();
  THtMatrixData ClipMatrix = IdentityMatrix();
  TRectF ClipBounds;  // user space
  TRectF ClipBox;     // page pixels, rounded outwards
  Cardinal StrokeColor = 0xFF000000;
  Cardinal FillColor = 0xFF000000;
  Double FontSize = 0;
  Double LineWidth = 1;
  // 0 solid, 1 dashed with equal first two values, 3 dashed otherwise.
  Byte DashKind = 0;
  Double FillAlpha = 1;    // ca of the graphics state, 0-1
  Double StrokeAlpha = 1;  // CA
  Double Leading = 0;
  Double CharSpacing = 0;
  Double HorizScale = 1;
  Double WordSpacing = 0;
  String StrokeSpaceName;
  String FillSpaceName;
  TPDFObject* StrokeSpace = nullptr;  // not owned
  TPDFObject* FillSpace = nullptr;    // not owned
  String BlendMode;
  bool Overprint = false;
  Integer OverprintMode = 0;
  TPDFDocument* Document;
  TPDFObject* Pattern = nullptr;   // not owned
  TPDFObject* StrokePattern = nullptr;  // not owned
  TPDFObject* SoftMask = nullptr;  // not owned
  THtMatrixData SoftMaskMatrix = IdentityMatrix();  // the CTM when the mask was set
  // The clip paths that are no rectangle: the SVG id of the innermost (each
  // holds the one before it); empty for none.
  String ClipId;
  // J and j: 0 butt, 1 round, 2 square caps; 0 miter, 1 round, 2 bevel joins.
  Byte LineCap = 0;
  Byte LineJoin = 0;
  TPDFFont* Font = nullptr;        // owned by the document's font dictionary
  Integer RenderMode = 0;
  std::vector<Single> DashArray;

  // Every field but Document.
  void Assign(const TPDFState& S);
  bool HasClip() const { return ClipBox.Right - ClipBox.Left > 1; }
};

// The saved states of q.
class TPDFStateStack : public TObject {
  VM_CLASS(TPDFStateStack, TObject)
 public:
  explicit TPDFStateStack(TPDFDocument* ADocument) : Document(ADocument) {}
  TPDFDocument* Document;
  void Push(std::unique_ptr<TPDFState> AState) { FStates.push_back(std::move(AState)); }
  // The last state saved, or a new default state when none is left.
  std::unique_ptr<TPDFState> Pop();
  Integer Count() const { return Integer(FStates.size()); }

 private:
  std::vector<std::unique_ptr<TPDFState>> FStates;
};

// Nested runs (forms, Type 3 glyphs, pattern cells) deeper than this are skipped.
inline constexpr Integer PDFMaxRunDepth = 32;
// Saved states beyond this many are not kept: q then only counts, and the Q
// that balances it restores nothing.
inline constexpr Integer PDFMaxStateDepth = 4096;
// The window of a page's content: refilled to kContentWindow bytes when fewer
// than kContentAhead are left before the next token, so an inline image or a
// string up to that size is always whole in it.
inline constexpr size_t PDFContentWindow = size_t(8) << 20;
inline constexpr size_t PDFContentAhead = size_t(4) << 20;
// Operands kept before one operator; a stream that piles up more loses the
// oldest ones (no operator reads that far back).
inline constexpr Integer PDFMaxOperands = 1 << 18;

class TPDFProcessor : public TObject {
  VM_CLASS(TPDFProcessor, TObject)
 public:
  // The bytes must outlive the processor.
  TPDFProcessor(const TBytes& AContent, TPDFPage* APage, TPDFDictionary* AResources, TPDFoutput* AOutput);
  // Content read from the reader piece by piece (a page's own content): only a
  // window of it is held at a time.
  TPDFProcessor(TPDFContentReader& AReader, TPDFPage* APage, TPDFDictionary* AResources, TPDFoutput* AOutput);
  ~TPDFProcessor() override;

  std::unique_ptr<TPDFStateStack> StateStack;
  std::unique_ptr<TPDFState> State;
  std::unique_ptr<TPDFTokenizer> Tokenizer;
  TPDFDocument* Document;
  TPDFPage* Page;
  TPDFDictionary* Resources;
  TPDFDictionary* FontResources = nullptr;
  TPDFoutput* Output;
  std::unique_ptr<THtCustomPath> Path;
  std::unique_ptr<THtCustomPath> ClipPath;
  TPointFArray CurvePoints;
  Single Type3Width = 0;
  TPointF TextAdvance;
  bool NewRun = true;
  String RunText;
  // Nesting of this run below the page's own (0 for the page).
  Integer Depth = 0;
  // The run this one is nested in, and the form or glyph stream it runs.
  TPDFProcessor* Parent = nullptr;
  TPDFStreamObject* RunStream = nullptr;

  // Runs the content to its end; a given matrix replaces the state's CTM.
  void Run(const THtMatrixData* AMatrix);
  // Runs a form XObject or a tiling pattern cell with the current state.
  void RunForm(TPDFStreamObject* AStream);

  // Handlers, one per operator (the table points at them).
  void Op_q();
  void Op_Q();
  void Op_cm();
  void Op_m();
  void Op_l();
  void Op_c();
  void Op_v();
  void Op_y();
  void Op_h();
  void Op_re();
  void Op_Paint();
  void Op_ClosePaint();
  void Op_n();
  void Op_sh();
  void Op_W();
  void Op_Tm();
  void Op_Tc();
  void Op_TL();
  void Op_Tz();
  void Op_Tw();
  void Op_TStar();
  void Op_Do();
  void Op_Td();
  void Op_TD();
  void Op_Tf();
  void Op_RG();
  void Op_rg();
  void Op_K();
  void Op_k();
  void Op_G();
  void Op_g();
  void Op_SC();
  void Op_sc();
  void Op_CS();
  void Op_cs();
  void Op_BT();
  void Op_BI();
  void Op_gs();
  void Op_d();
  void Op_w();
  void Op_J();
  void Op_j();
  void Op_Tj();
  void Op_Quote();
  void Op_DoubleQuote();
  void Op_Tr();
  void Op_Nothing();
  void Op_d0();
  void Op_d1();

  // The inline image after BI: its dictionary and data skipped (plain-text mode).
  void SkipInlineImage();

  // Painting (pictures on): the path's bounds under the CTM meet the clip box.
  bool PathVisible();
  // stroke, stroke-width and the dashes of the current state.
  // The stroke's attributes; AUserSpace: for a path written in user space
  // under its matrix (widths and dashes in user units).
  String StrokeAttributes(bool AUserSpace = false);
  // A fill with the Pattern colour space: a tiling cell run once, or a shading.
  // Fills the path with the fill pattern: a tiling pattern's cells, or a
  // shading pattern's gradient in its own space.
  void FillPattern(bool AEvenOdd);
  // "url(#id)" of a tiling pattern (its definition written once per page and
  // pattern space); empty for anything else.
  String TilingPaint(TPDFObject* APattern);
  // The SVG of a stream drawn apart (a pattern cell, a soft mask's group) under
  // AMatrix, with no clip, mask or opacity; AKeepFill: in the fill colour (an
  // uncoloured pattern), else black.
  String DrawApart(TPDFStreamObject* AStream, const TBytes& AData, TPDFDictionary* AResources,
                   const THtMatrixData& AMatrix, bool AKeepFill);
  // "url(#id)" of the soft mask in force, its group drawn as an SVG mask once
  // per page and matrix; empty when it cannot be drawn.
  String SoftMaskPaint();
  // What is painted between these is composited as one: at AOpacity, under the
  // mask AMask ("url(#id)", or empty).
  void OpenGroup(Double AOpacity, const String& AMask);
  void CloseGroup();
  // Pattern space: where the stream began (the page's space, a form's own).
  THtMatrixData FPatternSpace = IdentityMatrix();
  // A two-stop gradient filling P (user space, matrix M), clipped to the clip
  // path when that is another path.
  // ASpace, when given, maps the shading's Coords to the page: the gradient
  // takes their line or circles; without it, or without usable Coords, it
  // runs across the painted box.
  void PaintShading(TPDFDictionary* AShading, const THtCustomPath& P, const THtMatrixData& M,
                    const THtMatrixData* ASpace = nullptr);
  // The first and last colour of a shading function; 0 for both when unknown.
  void ShadingColors(TPDFObject* F, TPDFColorSpace* ASpace, Cardinal& C0, Cardinal& C1);
  // The gradient stops of a shading whose function is sampled (alone, listed
  // or stitched), evaluated along its Domain; empty when it cannot be.
  String SampledStops(TPDFDictionary* AShading, TPDFObject* AFunction, TPDFColorSpace* ASpace);

 private:
  // The operand at an offset from the operator (0) or at an absolute position of
  // the history (0 the first token).
  TPDFToken& Tok(Integer AOffset) { return Tokenizer->Token(AOffset); }
  TPDFToken& At(Integer AIndex) { return Tokenizer->Token(AIndex - Tokenizer->Count() + 1); }
  Double Num(Integer AOffset);
  // A coordinate operand, kept within the reach of any page.
  Single Crd(Integer AOffset);
  // The operands before the current operator are as many and of the kinds it
  // reads.
  bool OperandsFit();

  // Raises when the path under construction is full (PDFMaxPathElements).
  void GuardPath();
  // S, s, f, F, f*, B, B*, b, b*: the path handed to the output, then cleared.
  void PaintPath(Cardinal AKey);
  // The fill colour shows (not transparent, not white under Multiply or
  // Overlay, not knocked out by CMYK overprint).
  bool FillShows() const;
  void RunHTML();
  void RunPlain();
  void PlainMove(void (TPDFProcessor::*AOp)());
  // How far a shown string moves the text position (user space, before the
  // text matrix's own scale AScale is left out): glyph widths, the TJ
  // displacement, character and word spacing. The HTML and the plain text
  // place the next string by it alike.
  Double StringAdvance(TPDFFont& AFont, const TPDFString& S, Double AScale) const;
  void PlainSave();

  void SetNewRunIf(bool AChanged) {
    if (AChanged) NewRun = true;
  }
  // Moves the text matrix by a translation applied before it (Td).
  void MoveText(Double Tx, Double Ty);
  void SetTextMatrix(const THtMatrixData& M);
  void NextLine();
  void Restore();

  // Showing: the history from AFirst up to the operator as strings.
  void BuildLine(Integer AFirst, TPDFLine& ALine);
  void ShowText(Integer AFirst);
  void ShowHTML(TPDFLine& ALine);
  void ShowPlain(const TPDFLine& ALine);
  void ShowType3(const TPDFLine& ALine);

  Cardinal ColorFromOperands(bool AFill);
  void SetColorSpace(bool AFill);
  // Data of the inline image after ID: its end, the tokenizer moved to "EI".
  bool ReadInlineImageData(NativeInt& AStart, NativeInt& AEnd);
  // A nested run of the stream may start: under the depth bound and the page's
  // budget, and the stream not already running further up (a form that draws
  // itself).
  bool MayNest(TPDFStreamObject* AStream, size_t ABytes);
  // Runs the stream's bytes nested below this run with a copy of the state.
  void RunNested(TPDFStreamObject* AStream, const TBytes& AData, TPDFDictionary* AResources,
                 const THtMatrixData* AMatrix, Single* AType3Width);

  // The content given, or (nil) the window of a reader.
  TPDFProcessor(const TBytes* AContent, TPDFPage* APage, TPDFDictionary* AResources, TPDFoutput* AOutput);
  // The window over the reader's content (FContent is the window then).
  TBytes FWindow;
  TPDFContentReader* FReader = nullptr;
  const TBytes& FContent;
  // The next token, the window moved on first when little of it is left.
  bool NextToken();
  void Refill();
  Integer FExtraSaves = 0;  // q beyond PDFMaxStateDepth
  // Plain text: the point the text reached (text matrix origin plus the
  // advance), kept across BT, which resets the matrix but not the line, and
  // half the size of the text shown last.
  Double FPenX = 0;
  Double FPenY = 0;
  Double FPenSlack = 0;
  // The word gap of the text shown last, in the units of FPenX.
  Double FPenGap = 0;
  void SetPen();
};

// Builds the operator table when it is missing (first processor) and frees it
// (the document readers' shut-down).
void RegisterPDFOperators();
void FreePDFOperators();

// NaN to 0, and values far outside any page to the nearest bound, so that
// nothing written as text or converted to an integer is out of range.
Double PDFClampCoord(Double AValue);
// Each entry of the matrix through PDFClampCoord; flags recomputed.
void PDFSanitizeMatrix(THtMatrixData& M);
