// The formatting of Word documents as the DOCX, DOC and RTF readers find it: plain
// structs with the file formats' units resolved (lengths in twips, font sizes in
// half-points, border widths in eighths of a point, colours ARGB), and the one
// writer that turns them into CSS declarations.
#pragma once

#include <optional>
#include <vector>

#include "css/stylesets.h"
#include "rtl/sysutils.h"

// A colour the document leaves automatic (black text, no fill).
constexpr Cardinal kWordAutoColor = 0x1FFFFFFF;

enum TWordBorderStyle { wbsNone, wbsSolid, wbsDouble, wbsDotted, wbsDashed, wbsGroove, wbsRidge, wbsInset, wbsOutset };

struct TWordBorder {
  bool Set = false;  // a declared "none" clears an inherited border
  TWordBorderStyle Style = wbsNone;
  Integer Width = 0;  // eighths of a point
  Cardinal Color = kWordAutoColor;
  Integer Space = 0;  // points between border and text
  bool operator==(const TWordBorder&) const = default;
};

enum TWordUnderline { wulNone, wulSingle, wulDouble, wulDotted, wulDashed, wulWavy };
enum TWordVertAlign { wvaBaseline, wvaSuper, wvaSub };

struct TWordRunProps {
  std::optional<bool> Bold, Italic, Strike, Caps, SmallCaps, Hidden, Emboss, Imprint, Shadow, Rtl;
  std::optional<TWordUnderline> Underline;
  std::optional<Cardinal> UnderlineColor;
  std::optional<Integer> FontSize;  // half-points
  std::optional<String> FontName;
  std::optional<Cardinal> Color;      // kWordAutoColor: automatic
  std::optional<Cardinal> Highlight;  // kWordAutoColor: none
  std::optional<Cardinal> Shading;    // kWordAutoColor: none
  std::optional<TWordVertAlign> VertAlign;
  std::optional<Integer> Position;  // half-points raised (negative: lowered)
  std::optional<Integer> Spacing;   // twips between characters
  TWordBorder Border;
  // A deleted revision's text.
  std::optional<bool> Deleted;
  // Over's declared values replace these.
  void Merge(const TWordRunProps& Over);
  bool operator==(const TWordRunProps&) const = default;
};

enum TWordAlign { walLeft, walCenter, walRight, walJustify };
enum TWordLineRule { wlrAuto, wlrExact, wlrAtLeast };
enum TWordTabKind { wtkLeft, wtkCenter, wtkRight, wtkDecimal, wtkBar, wtkClear };

struct TWordTabStop {
  Integer Position = 0;  // twips
  TWordTabKind Kind = wtkLeft;
  bool operator==(const TWordTabStop&) const = default;
};

enum TWordSide { wsTop, wsLeft, wsBottom, wsRight };

struct TWordParaProps {
  std::optional<TWordAlign> Align;
  std::optional<Integer> IndentLeft, IndentRight;  // twips
  std::optional<Integer> FirstLine;                // twips; negative hangs
  std::optional<Integer> SpaceBefore, SpaceAfter;  // twips
  // wlrAuto: 240ths of a line; otherwise twips.
  std::optional<Integer> Line;
  TWordLineRule LineRule = wlrAuto;
  TWordBorder Borders[4];  // by TWordSide
  std::optional<Cardinal> Shading;
  // Stops in the order the document adds them; a wtkClear entry removes an inherited
  // stop at its position.
  std::vector<TWordTabStop> Tabs;
  std::optional<bool> KeepLines, PageBreakBefore, Rtl, BreakWords;
  void Merge(const TWordParaProps& Over);
  bool operator==(const TWordParaProps&) const = default;
  // Adds a stop in position order (a stop at the position of an earlier one
  // replaces it; wtkClear removes it).
  void AddTab(const TWordTabStop& AStop);
};

struct TWordSectionProps {
  Integer PageWidth = 11906, PageHeight = 16838;  // twips
  std::optional<Integer> Margins[4];              // by TWordSide, twips
  Integer HeaderDistance = 720, FooterDistance = 720;
  Integer Columns = 1;
  std::optional<Integer> ColumnGap;  // twips
};

// Word's sixteen indexed colours (ico 1 to 16, also the highlight colours);
// kWordAutoColor for 0 and others.
Cardinal WordIcoColor(Integer AIco);
// DOCX's highlight names ("darkYellow") as their colours; kWordAutoColor for "none".
Cardinal WordHighlightByName(StringView AName);
// "#rrggbb" of an ARGB colour.
String WordColorToCSS(Cardinal AColor);
// Twips as points ("36pt", at most 2 decimals).
String WordTwipsToPt(Integer ATwips);
// "solid #000000 .5pt"; "none" for a border that is set to none.
String WordBorderToCSS(const TWordBorder& ABorder);
// The run's declarations into the set (a declared "off" writes the value that undoes
// an inherited "on").
void WordRunPropsToCSS(const TWordRunProps& ARun, TCSSStyleSet& ASet);
// The paragraph's declarations; in a table cell the indents and spacing are the
// cell's padding (negative ones as 0). AFontSize (half-points, 0 unknown) bounds an
// at-least line height from below.
void WordParaPropsToCSS(const TWordParaProps& APara, TCSSStyleSet& ASet, bool AInCell = false, Integer AFontSize = 0);
// The four borders: one "border" when they are all equal, else one per side, each
// with the padding of its space.
void WordBordersToCSS(const TWordBorder* ABorders, TCSSStyleSet& ASet);
// A table cell's borders (DOC and RTF alike): as WordBordersToCSS writes them, a
// side without a line left out (a cell has none of its own to undo).
void WordCellBordersToCSS(const TWordBorder* ABorders, TCSSStyleSet& ASet);
// The section's page margins and columns as "@page" declarations ("margin-left:72pt;").
String WordPageMarginsToCSS(const TWordSectionProps& ASection);
