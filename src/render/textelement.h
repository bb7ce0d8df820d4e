// TTextElement: the element of every text node and of "br". It owns the characters
// of one text node, prepares them for display (templates, white space,
// text-transform), builds its font, turns its text into line blocks for its
// container's flow and measures pieces of it for line breaking. It has no style of
// its own: it uses its parent's style object.
#pragma once

#include <memory>
#include <new>

#include "draw/textruns.h"
#include "render/element.h"
#include "render/parenttextstyle.h"

class THtFont;

// The height and baseline of a line box of Font under S's line-height: the font's
// ascent and descent in whole pixels (as screens lay text out), the leading of
// a given line-height split evenly above and below. AtLeastFont keeps the height
// of the font itself as the least.
void FontLineMetrics(THtFont* Font, TElementStyle* S, bool AtLeastFont, Single& Height, Single& Ascent);
// FontLineMetrics where S's line-height is Kind and Factor as a look keeps them
// (S nil: normal), from the thread's recent answers: a page's flows and inline
// boxes ask it by the ten thousand for a few fonts (render/flow.cpp).
void KeptLineMetrics(THtFont* Font, TElementStyle* S, bool AtLeastFont, THtTextLook::TLineHeightKind Kind,
                     Single Factor, Single& Height, Single& Ascent);

// What few text nodes hold, in the node's extras block (made by the first
// write), beside what every element may keep there.
struct TTextExtras : TElementExtras {
  String Template;
  String Text;  // display text that is not the content
  Integer SelStart = 0, SelEnd = 0;
  // The document of a text that has no parent element to read it from.
  THtDocument* Document = nullptr;
  bool OwnDocument = false;
};

class TTextElement final : public TElement {
  VM_CLASS(TTextElement, TElement, THtNodeMeta)
 public:
  TTextElement();
  ~TTextElement() override;

  // ---- Fields ------------------------------------------------------------------------
  // (Kept in the word an element keeps its container in, which a text derives;
  // the runs take the word an element keeps its document in.)
 private:
  struct TOwn {
    bool Empty;
    // The display text is the content itself: no copy is kept. Cleared before
    // the content changes, so that the text keeps what the runs were made from.
    bool TextIsContent;
    // The text-transform the display text was made with.
    TCSSTextTransform AppliedTransform;
    THtTextFlags TextFlags;
  };
  TOwn& Own() { return *std::launder(reinterpret_cast<TOwn*>(FText.Own)); }
  const TOwn& Own() const { return *std::launder(reinterpret_cast<const TOwn*>(FText.Own)); }

 public:
  // No visible text (nothing laid out).
  bool Empty() const { return Own().Empty; }
  void SetEmpty(bool Value) { Own().Empty = Value; }
  THtTextFlags& TextFlags() { return Own().TextFlags; }
  const THtTextFlags& TextFlags() const { return Own().TextFlags; }

  using TElement::FRuns;

 private:
  // Texts that look alike share one, never changed in place. It takes the word
  // of the style, which a text borrows from its parent.
  const THtTextLook* Look() const { return TSharedConst<THtTextLook>::Peek(FStyleWord); }
  // The defaults, for a text without a look.
  static const THtTextLook& NoLook();
  // The look taken out (the word left empty), and a new one put in.
  TSharedConst<THtTextLook> TakeLook();
  void SetLook(TSharedConst<THtTextLook> Value);
  // BlockLineMetrics for the font F under Look's line-height.
  void LookLineMetrics(const THtTextLook* Look, const THtFont* F, Single& Height, Single& Ascent);
  // Takes the font F with its block metrics under Look (the text's look) in
  // one look change.
  void SetBlockMetricsFor(const THtTextLook* Look, THtFont* F);

 public:
  // The height and ascent of every line block of the text (set as they are
  // made; kept in the look).
  Single BlockHeight() const { return Look() ? Look()->BlockHeight : 0; }
  Single BlockAscent() const { return Look() ? Look()->BlockAscent : 0; }
  void SetBlockMetrics(Single Height, Single Ascent);
  void SetBlockHeight(Single Value) { SetBlockMetrics(Value, BlockAscent()); }
  void SetBlockAscent(Single Value) { SetBlockMetrics(BlockHeight(), Value); }
  // The font the text is measured and painted with (nil until the layout
  // applies one).
  THtFont* Font() const { return Look() ? Look()->Font : nullptr; }
  void SetFont(THtFont* F);
  // The text style read from the parent's computed style (defaults before the
  // text is styled).
  const THtTextStyle& TextStyle() const {
    const THtTextLook* look = Look();
    return look ? *look : NoLook();
  }
  // The colours of the text and its decorations, the rest of the style kept.
  void SetTextColors(Cardinal Color, Cardinal DecorationColor);

  // Display text: the content after the template and text-transform, as of the
  // last preparation.
  const String& Text() const {
    return Own().TextIsContent ? Content() : FHasExtras ? FoundTextExtras()->Text : NoContent();
  }
  const String& GetText() const { return Text(); }
  void SetText(const String& Value);
  // The parsed text of a node under "xtemplate" (empty when none).
  const String& Template() const { return FHasExtras ? FoundTextExtras()->Template : NoContent(); }
  void SetTemplate(const String& Value);
  // The selected range of the text (1-based, inclusive) while tfInSelection.
  Integer SelStart() const { return FHasExtras ? FoundTextExtras()->SelStart : 0; }
  Integer SelEnd() const { return FHasExtras ? FoundTextExtras()->SelEnd : 0; }
  void SetSelRange(Integer AStart, Integer AEnd);
  // wsPreLine for a line break, else the style's white-space.
  TWhiteSpace GetWhiteSpace() const;
  TWhiteSpace WhiteSpace() const { return GetWhiteSpace(); }

  // ---- Content --------------------------------------------------------------------------
  // Stores new text whose blanks survive the collapsing rules (leading and
  // trailing spaces beside blocks and runs of spaces become no-break spaces).
  void SetAndPrepareContent(const String& s);
  // Evaluates the template through the document's OnGetParam when there is one;
  // OnlyChanged stores the result only when it differs from the content.
  void EvaluateTemplate(bool OnlyChanged);
  // Template, content, text-transform, runs (measured when a font is present).
  // Runs found among the font's measured texts, left there.
  struct TFoundRuns {
    const THtRunRecord* Runs = nullptr;
    Integer Count = 0;
    Single Scale = 0;
    uint8_t* Note = nullptr;  // kept with the runs: whether they read back from their blocks
  };
  // Found: takes runs found so instead of copying them into FRuns.
  void PrepareText(TFoundRuns* Found = nullptr);
  // The nearest text-transform up the parent chain applied to the display text.
  void ApplyTextTransform();
  // That text-transform (the nearest ancestor that declares one).
  TCSSTextTransform TransformInEffect() const { return TransformFrom(GetParent()); }
  // The one in effect for the texts of Parent.
  static TCSSTextTransform TransformFrom(const TElement* Parent);

  // ---- Font and metrics -----------------------------------------------------------------
  // Makes Font current and, with ApplyColor, its colours (without it, for
  // layout, the block metrics too); true when a new font object was taken.
  bool ApplyFont(Single COpacity, bool ApplyColor);
  Single LineHeight();
  // The height and ascent of the text's line blocks: FontLineMetrics of its
  // font under its parent's line-height, at least the font's own.
  void BlockLineMetrics(Single& Height, Single& Ascent);
  // The parent's text-align is justify.
  bool Justified() const;
  // The parent's line-height as the style pass read it for all its texts:
  // false when it did not (a look made otherwise, a length layout fixes).
  bool StyleLineHeight(THtTextLook::TLineHeightKind& Kind, Single& Factor) const {
    const THtTextLook* look = Look();
    if (!look || !look->FromStyle || look->LineHeightKind == THtTextLook::lhLength) return false;
    Kind = look->LineHeightKind;
    Factor = look->LineHeightFactor;
    return true;
  }

  // ---- Runs and line blocks -------------------------------------------------------------
  void SplitRuns();
  void MeasureRuns();
  // What measuring run R (Width wide) with the first character of the run after
  // it adds to R's own width.
  THtTextJoin RunJoin(THtCanvasClass CC, const THtRunRecord& R, Single Width) const;
  // TabStops: the text's container declares tab stops.
  void CalcSpaceWidths(bool TabStops);
  // The width of one blank of the text (its font's space with the letter and
  // word spacing).
  Single SpaceRunWidth() const;
  // True when the blocks made are known to give the runs back as they are.
  // Note: the note kept with Runs among the font's measured texts, when Runs
  // are those records.
  bool AddRunsToFlow(TFlow* Flow, bool TabStops, const THtRunRecord* Runs, Integer Records, uint8_t* Note = nullptr);
  // Tests: where the blocks are known to give the runs back, they are read
  // back all the same, and a read that fails sets ExactRunsMisread.
  static inline bool CheckExactRuns = false;
  static inline bool ExactRunsMisread = false;
  // CalcBoxes for a text of blanks only under plain white space: the one
  // block a pass from the runs gives, without making them.
  void AddBlankText(TFlow* Flow);
  // Width of ALength characters of s from the 1-based AFirstChar (-1: to the end).
  Single TextWidth(const String& s, Integer AFirstChar, Integer ALength);
  // Splits LB so that its first part fits in Offset pixels; the new second block,
  // or LB when nothing is split.
  THtLineBlock* SplitBlock(THtLineBlock* LB, Single Offset);
  // Splits LB after CharPos characters; LB when CharPos is 0 or less.
  THtLineBlock* SplitBlockAtChar(THtLineBlock* LB, Integer CharPos);
  // Gives LB's folded blank a block of its own again, right after LB in the
  // chain and the list, unplaced (its line places it); answers it.
  THtLineBlock* UnfoldBlank(THtLineBlock* LB);
  // The caret position in LB nearest to the document coordinate X along LB's line
  // (the document y when the line is vertical).
  Integer NearestSpace(Single X, THtLineBlock* LB);
  // SelStart and SelEnd from the document's selection, tfInSelection when any of
  // the text is selected (selection.cpp).
  void GetSelectionRange();
  // Refreshes the selected range, or clears it without a selection.
  void UpdateOverflowBars() override;

  // ---- Painting (textpaint.cpp) ---------------------------------------------------------
  // Paints the block LB in the surface rectangle R: highlight, selection, text,
  // spelling mark.
  void DT(THtLineBlock* LB, TFlow* Flow, TRectF R, const THtDrawInfo& DI);
  // Marks the matches of the document's HighlightText that overlap the
  // characters Start .. Start + Count - 1 of LB, drawn in R.
  void DrawHighlight(THtLineBlock* LB, const TRectF& R, TFlow* Flow, Integer Start, Integer Count);
  // The selection background of the selected ones of those characters.
  void DrawSelection(THtLineBlock* LB, TFlow* Flow, const TRectF& R, Integer Start, Integer Count);
  void DrawSpellMark(THtLineBlock* LB, const TRectF& R, Single Height);
  // A touch handle below the caret rectangle R (Left: the selection's start),
  // with the magnifier above it while it is dragged.
  void DrawSelectionHandle(const TRectF& R, bool Left, bool Magnifier, const THtDrawInfo& DI);
  // Width of ALength characters of the display text from the 1-based AFirst in
  // the current font (0 without one).
  Single PartWidth(Integer AFirst, Integer ALength);
  void DrawInlineRun(TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI) override;
  // Paints Text, the words of a run of blocks on one line (of this element and of
  // others that look the same), in Run's rectangle with one string.
  void DrawMergedRun(TFlow* Flow, THtLineBlock* Run, const String& Text);

  // ---- Overrides --------------------------------------------------------------------------
  void SetParent(THtNode* Value) override;
  void SetContent(const String& Value) override;
  std::unique_ptr<TStyledNodeExtras> NewExtras() const override;
  void CreateStyle() override {}
  void CalcFontSize() override {}
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void ClearMatrices() override;
  bool CalcLayout() override { return FirstRun() != nullptr; }
  void CalcBoxes(TFlow* AFlow) override;
  void WriteInnerText(TInnerTextWriter& W) override;
  void WriteRawInnerText(String& Out) override;
  void FastInnerHTML(TFastString& FS) override;
  // The selected characters (empty outside the selection): as shown, with no-break
  // spaces and, under white-space normal, line ends as blanks; SelectedHTMLText
  // unchanged, for the HTML export.
  String SelectedText();
  String SelectedHTMLText() override;
  THtTextFlags* TextFlagsPtr() override { return &TextFlags(); }
  Integer AbsolutePositionDelta() override;
  Integer LastChar() override;
  THtLineBlock* LastRun() override;
  THtLineBlock* LastVisibleRun() override;

  // ---- Positions (textpositions.cpp) ------------------------------------------------------
  // Three numberings: character indexes into Text (1-based), caret positions (p
  // before character p), and visible indexes that skip collapsed white space.
  // Out-of-range arguments are clamped; nothing reads outside the text.
  Integer FirstChar();
  Integer LastVisibleChar();
  Integer VisibleLength();
  // The characters the visible blocks cover, in block order.
  String VisibleText();
  void AppendVisibleText(String& Out);
  // The last block starting at or before CharIndex (the first when none does).
  THtLineBlock* CharBlock(Integer CharIndex);
  // Its index, moved back over hidden blocks.
  Integer CharBlockIndex(Integer CharIndex);
  Integer VisibleCharIndex(Integer ACharIndex);
  // The character index of a visible index (hidden blocks count nothing).
  Integer RealCharIndex(Integer AVisibleIndex);
  // The same over the visible blocks only; past them the length of Text + 1.
  Integer CharIndex(Integer AVisibleIndex);
  Integer AbsoluteCharPosition(Integer ACharIndex);

  // ---- Geometry (textpositions.cpp) -------------------------------------------------------
  // The rectangle of line Line counted from StartLine, in the container's
  // content coordinates (those of the blocks); empty when there is none.
  TRectF Rects(Integer Line) override;
  // The line under (X, Y) (container coordinates) counted from StartLine; -1.
  Integer LineAt(Single X, Single Y);
  // The document point of caret position CharIndex; AfterPrevious puts a
  // position at a wrap at the end of the line before.
  TPointF CharPoint(Integer CharIndex, bool AfterPrevious) override;
  // The character index under (X, Y) (container coordinates); 0 off the lines.
  // Linear in the length of the line.
  Integer CharAtPoint(Single X, Single Y);
  // Hit only on its line blocks (not between its lines).
  bool HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) override;
  // Not under a hidden parent, nor made of one hidden block (collapsed blanks).
  bool Visible() override;
  // Rendered by its styles (not display: none, not visibility: hidden): what
  // selection text, copies and search take. Needs no layout.
  bool Rendered() const {
    const TElement* p = GetParent();
    return Flags.Contains(efVisible) && (!p || p->Flags.Contains(efVisible));
  }
  bool IsLineStart();
  bool IsLineEnd();
  // The next (previous) visible text element in document order.
  TTextElement* NextTextElement();
  TTextElement* PreviousTextElement();
  // Nothing that starts a line or holds text lies between TE and this element.
  bool IsNext(TElement* TE);

  // ---- Word and paragraph selection (textpositions.cpp) ----------------------------------
  void SelectWordAt(Integer CharPos);
  // Selects the text of the nearest enclosing paragraph-like element.
  void SelectPara();
  String GetWordAt(Integer CharPos);
  // Selects the word at CharPos (its start placed there first), replaces it by
  // NewWord and clears the selection.
  void ReplaceWordAt(Integer CharPos, const String& NewWord);

 private:
  TTextExtras& TextExtras() { return static_cast<TTextExtras&>(Extras()); }
  // The extras block as it is (nil until made): a text makes its extras of
  // this kind only.
  const TTextExtras* FoundTextExtras() const { return static_cast<const TTextExtras*>(ExtrasBlock()); }
  // The display text becomes the content (no copy).
  void UseContentAsText();
  // Keeps a copy of the display text before the content changes under it.
  void KeepText();
  // CalcStyle with the share of the parent's texts.
  bool CalcStyleIn(TParentTextStyle& Share);
  // The font's opacity, colours and style for painting.
  void ApplyPaintFont(TElementStyle* S);
  // Characters First .. First + Count - 1 of S (LB's range), with the hyphen LB
  // asks for.
  void DrawChars(const String& S, THtLineBlock* LB, const TRectF& R);
  // Characters Start .. Start + Count - 1 of S in R, as LB's.
  void DrawCharRange(const String& S, THtLineBlock* LB, const TRectF& R, Integer Start, Integer Count);
  // The scale runs are measured at: the print resolution when paged, else the
  // surface's scale.
  Single MeasureScale() const;
};

inline THtLineBlock* THtLineBlocks::CreateBlock(TTextElement* AText) {
  auto* b = new THtLineBlock;
  b->E = AText;
  if (IsArray()) [[likely]] {
    TArray* a = Array();
    if (a->Count < a->Capacity) [[likely]] {
      a->Items()[a->Count++] = b;
      return b;
    }
  }
  AppendGrowing(b);
  return b;
}
