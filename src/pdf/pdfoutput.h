// The page output builder: what the interpreter produces for one page, kept as
// entries in painting order (text paragraphs with spans, raw HTML chunks, groups
// of SVG paths) and written as the page's HTML at the end, so that text merges
// into paragraphs, strokes into one path and thin rectangles under text into an
// underline.
#pragma once

#include <memory>
#include <vector>

#include "core/faststring.h"
#include "css/stylesets.h"
#include "draw/matrix.h"
#include "draw/paths.h"

class TPDFDocument;
class TPDFPage;
class TPDFObject;
class TPDFDictionary;

// Bounds of one page's output: its paragraphs, text runs and path records,
// and the characters of its text (page HTML or plain text). Content that makes
// more stops there; what came before is written, and the page reports the
// error (TPDFPage::Error).
inline constexpr size_t PDFMaxPageEntries = 100000;
inline constexpr size_t PDFMaxPageChars = size_t(8) << 20;
// Characters of the pictures (data URLs) of one page.
inline constexpr size_t PDFMaxPagePictureChars = size_t(64) << 20;
// The path under construction holds at most this many elements.
inline constexpr size_t PDFMaxPathElements = 1000000;

struct TPDFSpan {
  TCSSStyleSet Style;
  String Text;
  Double Width = 0;
  Double InkWidth = 0;  // without a trailing space
  Double SpaceWidth = 0;
  Double WordSpace = 0;
  Double FontPx = 0;
  Double Ascent = 0;
};

struct TPDFPathRec {
  String Prefix;  // the element text up to and including the d attribute's quote
  String Data;
  THtMatrixData Matrix = IdentityMatrix();
  TRectF Bounds;  // page pixels; zero unless the path is a rectangle
};

enum TPDFParaKind : uint8_t { pkText, pkRawHTML, pkPaths };

// One entry: a text paragraph, a raw HTML chunk or a path group.
struct TPDFPara {
  TPDFParaKind Kind = pkText;
  Double Left = 0;
  Double Top = 0;
  Double LineKey = 0;
  Double Baseline = 0;
  TRect ClipRect;
  String ClipId;  // path groups: the clip path inside the clip rectangle
  TCSSStyleSet Style;
  std::vector<TPDFSpan> Spans;
  String RawHTML;
  String Link;
  std::vector<TPDFPathRec> Paths;

  bool IsText() const { return Kind == pkText; }
  TPDFSpan& AddSpan(const String& AText);
  Double TotalWidth() const;
  Double MaxFontPx() const;
  // Left, top, left + total width, top + the largest font size.
  TRectF Bounds() const;
};

class TPDFoutput : public TObject {
  VM_CLASS(TPDFoutput, TObject)
 public:
  // The page's HTML (or plain text) goes to ATarget when given (the document's
  // buffer while it renders every page), else to a buffer of the builder's own.
  TPDFoutput(TPDFDocument* ADocument, TPDFPage* APage, TFastString* ATarget = nullptr);
  ~TPDFoutput() override;

 private:
  std::unique_ptr<TFastString> FOwnHTML;

 public:
  TFastString& HTML;
  TPDFDocument* Document;
  TPDFPage* Page;
  std::vector<std::unique_ptr<TPDFPara>> Paras;
  std::vector<TPDFPathRec> PendingPaths;
  THtCustomPath MergePath;
  String MergeStroke;
  TRect ClipRect;
  TRect PendingClipRect;
  String ClipId;
  String PendingClipId;
  bool ForceNewPara = false;
  // Tiling patterns defined on the page: pattern and pattern space to id.
  std::vector<std::pair<std::pair<TPDFObject*, String>, String>> Patterns;

  // Budget of nested runs (forms, Type 3 glyphs) for the page: their count and
  // the bytes they read.
  Integer NestedRuns = 0;
  size_t NestedBytes = 0;

  // Counts output of the page; past PDFMaxPageEntries or PDFMaxPageChars raises
  // EHtOfficeException.
  void CountOutput(size_t AEntries, size_t AChars);

  // The last paragraph when it starts at (ALeft, ALineKey) under the same clip
  // and nothing forces a new one; otherwise a new paragraph, placed at APlace
  // (left, top, line key) when given.
  TPDFPara* NewPara(Double ALeft, Double ATop, Double ALineKey, const String& AFamily, const String& ASize,
                    const String& AColor, const TRect& AClipRect, const Double (*APlace)[3] = nullptr);
  TPDFPara* LastTextPara();
  TPDFPara* AddRawHTML(const String& AText);
  // A raw entry holding a picture: its characters count against the pictures'
  // own bound.
  TPDFPara* AddPicture(const String& AText);
  // Nothing while the document's pictures are off.
  void AddPath(const String& APrefix, const THtCustomPath& APath, const THtMatrixData* AMatrix,
               const String& AStroke);
  void FlushPaths();
  void SetClipRect(const TRect& ARect, const String& AClipId = String()) {
    ClipRect = ARect;
    ClipId = AClipId;
  }
  // SVG definitions (clip paths, patterns) that the page's path groups refer to.
  void AddDefs(const String& ADefs);
  // The document's running number of gradient and clip identifiers.
  Integer NextId();

  // The page's annotations: links on the paragraphs they cover, FreeText rich
  // text and form fields as raw entries. Damaged annotations are skipped.
  void AddAnnotations(TPDFObject* AAnnots, const THtMatrixData& APageMatrix);
  // The first text paragraph that a link rectangle (page pixels) covers.
  TPDFPara* FindLinkPara(const TRectF& R);
  // CSS (font size and colour) of a default-appearance string run with the
  // page's resources.
  String StyleFromDA(const TBytes& ADA);

  // Thin filled rectangles under text become the text's underline.
  void ConvertUnderlines();
  bool MatchUnderline(Single L, Single T, Single R, Single B);
  void WritePara(TPDFPara& P);
  // Writes every entry; runs once.
  void Finish(TPDFPage* APage);

 private:
  Integer FLastText = -1;  // index of the last text paragraph
  size_t FEntries = 0;
  size_t FChars = 0;
  size_t FPictureChars = 0;
  // Text paragraphs by top while underlines are matched.
  std::vector<std::pair<Double, size_t>> FByTop;
  Double FMaxFontPx = 0;
  // One annotation; AHolder is the object whose numbers decrypt its strings.
  void AddAnnotation(TPDFDictionary* A, TPDFObject* AHolder, const THtMatrixData& APageMatrix);
  // MergePath's geometry, transformed, becomes the last pending record's data.
  void SettleMergePath();
};

// A number of page pixels with at most ADecimals decimals; anything not finite
// is written as 0.
String PDFPx(Double AValue, Integer ADecimals);
