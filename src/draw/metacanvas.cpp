/*
 * Turns drawing calls into records appended to a recorded drawing, and later hands the drawings to
 * an exporter. The drawing methods build a record and pass it to Record, which appends it to the
 * current list: one the canvas made, one set from outside or, after NewPage, the list of the
 * newest page. EndPaging belongs after the last NewPage and before an export, because it rewrites
 * recorded texts with the final page count. ExportTo plays the pages one by one or first has
 * BuildMultipages arrange them on sheets. The registry at the end maps format names to exporter
 * classes, and SavetoPDFStream finds its exporter there.
 */
#include "draw/metacanvas.h"

#include <cmath>

#include "core/dictionaries.h"
#include "css/background.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtPageMeta)
VM_IMPLEMENT_CLASS_WITH(THtMetaCanvas, THtMetaCanvasMeta)
VM_IMPLEMENT_CLASS(THtPagedExporter)

THtCanvas* THtMetaCanvasMeta::Create() const { return new THtMetaCanvas(); }

// ---- Pages -----------------------------------------------------------------------------

THtPageMeta::THtPageMeta(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI)
    : THtPage(AWidthMM, AHeightMM, ANumber, ADPI), Meta(new THtMetaList(true)) {}

THtPageMeta::~THtPageMeta() { delete Meta; }

// The requested width is ignored; the size comes from the page's millimetres. A page 210 mm wide
// at 96 DPI gives 96 * 210 / 25.4 = 793.7, so 794 pixels.
THtImage* THtPageMeta::AsImage(Integer, Integer DPI) {
  const double d = DPI == 0 ? 96 : DPI;
  auto* img = new THtImage();
  img->SetLoaded(true);
  img->Vector = true;
  img->Meta = Meta;
  // The page's destructor deletes Meta, so the image must know that it only borrows the list.
  img->MetaBorrowed = true;
  img->Width = Integer(std::nearbyint(d * WidthMM / 25.4));
  img->Height = Integer(std::nearbyint(d * HeightMM / 25.4));
  return img;
}

// ---- Recording -----------------------------------------------------------------------------

THtMetaCanvas::~THtMetaCanvas() {
  // After NewPage or SetMeta the list belongs to a page or to the caller; only a list made by
  // Record or BeginScene is freed here.
  if (FOwnsList) delete FList;
  FreeMultipages();
}

// Takes ownership of Rec at once, so the record is freed if making the list raises.
void THtMetaCanvas::Record(THtMetaCanvasRec* Rec) {
  std::unique_ptr<THtMetaCanvasRec> r(Rec);
  // Outside a scene and before paging there is nowhere to record to.
  if (!FList) {
    FList = new THtMetaList(true);
    FOwnsList = true;
  }
  FList->Add(r.release());
}

void THtMetaCanvas::BeginScene(const THtCanvasScene& AScene) {
  THtCanvas::BeginScene(AScene);
  if (!FList) {
    FList = new THtMetaList(true);
    FOwnsList = true;
  }
  // A scale of 1 and a corner at 0, 0 are left out, so a plain scene starts with no extra records.
  if (!SameSingle(AScene.Scale, 1)) ScaleTransform(AScene.Scale, AScene.Scale);
  if (!SameSingle(Single(AScene.ViewPort.Left), 0) || !SameSingle(Single(AScene.ViewPort.Top), 0))
    TranslateTransform(Single(AScene.ViewPort.Left), Single(AScene.ViewPort.Top));
}

// The base call keeps this canvas's own state right while recording; the record repeats the step
// on replay. RestoreState mirrors it, and the two must stay paired.
void THtMetaCanvas::SaveState() {
  THtCanvas::SaveState();
  Record(new THtMetaStateRec(true));
}

void THtMetaCanvas::RestoreState() {
  THtCanvas::RestoreState();
  Record(new THtMetaStateRec(false));
}

void THtMetaCanvas::MatrixTransform(const THtCustomMatrix* M, bool Add) {
  if (!M) return;
  // The record copies the matrix, so the caller may change or free M afterwards. A null matrix
  // neither records nor changes anything.
  Record(new THtMetaMatrixRec(M));
  THtCanvas::MatrixTransform(M, Add);
}

// The record clones the path and the pen, so both may be reused for the next call.
void THtMetaCanvas::DrawPath(THtPen* Pen, THtPath* Path) { Record(new THtMetaPathRec(Path, nullptr, Pen, false)); }

void THtMetaCanvas::FillPath(THtBrush* Brush, THtPath* Path) {
  Record(new THtMetaPathRec(Path, Brush, nullptr, true));
}

void THtMetaCanvas::IntersectClip(const TRectF& R) { Record(new THtMetaClipRec(R, nullptr)); }

// The empty rectangle is only a filler: on replay the clip record uses its path whenever it has
// one.
void THtMetaCanvas::IntersectClip(THtPath* ClipPath) { Record(new THtMetaClipRec(TRectF{}, ClipPath)); }

// Passing a brush and no pen is what makes the record a fill on replay; DrawEllipse does the
// reverse.
void THtMetaCanvas::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  Record(new THtMetaEllipseRec(X, Y, w, h, Brush, nullptr));
}

void THtMetaCanvas::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  Record(new THtMetaEllipseRec(X, Y, w, h, nullptr, Pen));
}

void THtMetaCanvas::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  Record(new THtMetaRectRec(X, Y, w, h, Brush, nullptr));
}

void THtMetaCanvas::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  Record(new THtMetaRectRec(X, Y, w, h, nullptr, Pen));
}

void THtMetaCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) {
  // The record holds a corner and a size instead of edges: Left 10 and Right 30 become X 10 and
  // width 20. Rounded is a flag of its own, so even zero radii replay as a round rectangle.
  auto* r = new THtMetaRectRec(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, Brush, nullptr);
  r->Rx = RadiusX;
  r->Ry = RadiusY;
  r->Rounded = true;
  Record(r);
}

void THtMetaCanvas::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  auto* r = new THtMetaRectRec(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, nullptr, Pen);
  r->Rx = RadiusX;
  r->Ry = RadiusY;
  r->Rounded = true;
  Record(r);
}

void THtMetaCanvas::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  Record(new THtMetaLineRec(Pen, x1, y1, x2, y2));
}

void THtMetaCanvas::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  const TRectF src{0, 0, Image ? Single(Image->Width) : 0, Image ? Single(Image->Height) : 0};
  // The record keeps the image pointer, not a copy: the image has to live until the record is gone
  // or has been unified.
  Record(new THtMetaImageRec(Image, src, R, Opacity));
}

void THtMetaCanvas::FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                              TElementBackground* Background, Single Opacity, Single Radius) {
  Record(new THtMetaFillImageRec(R, Image, OriginDeltaX, OriginDeltaY, Background, Opacity, Radius));
}

void THtMetaCanvas::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                               Integer AFirstChar, Integer ALength) {
  // The full length is enough for "to the end": the record's constructor copies from AFirstChar
  // and stops at the end of the string.
  if (ALength < 0) ALength = Integer(s.size());
  // The font is tested for null before its opacity is asked for. The top byte of the colour is its
  // alpha, and zero alpha shows nothing.
  if (!Font || ALength <= 0 || Font->Opacity() == 0 || (TextStyle.Color >> 24) == 0) return;
  Record(new THtMetaTextRec(s, R, Font, TextStyle, AFirstChar, ALength));
}

void THtMetaCanvas::DrawLink(const TRectF& R, const String& Href, bool IsAnchor) {
  Record(new THtMetaLinkRec(R, Href, IsAnchor));
}

void THtMetaCanvas::DrawShadow(THtPath* Path, const THtShadowProps& Props) {
  Record(new THtMetaShadowRec(Path, Props));
}

void THtMetaCanvas::NewPage(TCSSOrientation Orientation) {
  // The base call comes first because it adds the page whose list is taken below.
  THtCanvas::NewPage(Orientation);
  // A list from before paging is freed with its records. The new list is the page's own, so the
  // canvas must not free it.
  if (FOwnsList) delete FList;
  FOwnsList = false;
  FList = static_cast<THtPageMeta*>(GetPage(PageCount() - 1))->Meta;
}

void THtMetaCanvas::EndPaging() {
  // The number of pages is final only now, so texts recorded on earlier pages are completed
  // afterwards.
  THtCanvas::EndPaging();
  const String count = IntToStr(PageCount());
  for (Integer i = 0; i < PageCount(); ++i) {
    auto* page = dynamic_cast<THtPageMeta*>(GetPage(i));
    if (!page) continue;
    for (Integer k = 0; k < page->Meta->Count(); ++k) {
      THtMetaCanvasRec* rec = page->Meta->GetRec(k);
      if (!rec->IsExactly<THtMetaTextRec>()) continue;
      String& t = static_cast<THtMetaTextRec*>(rec)->Text;
      // The search goes on behind the inserted number. With 12 pages, "1/$$|$#" is matched at
      // index 2, becomes "1/12", and the next search starts at index 4.
      for (size_t at = t.find(HtPageCountPlaceholder); at != String::npos;
           at = t.find(HtPageCountPlaceholder, at + count.size()))
        t.replace(at, HtPageCountPlaceholder.size(), count);
    }
  }
}

void THtMetaCanvas::FreeMultipages() {
  // The sheets go before the records they point to. The pages' own records are untouched, as the
  // sheets do not own their entries.
  Multipages.clear();
  FSheetRecs.Clear();
}

void THtMetaCanvas::BuildMultipages() {
  FreeMultipages();
  // Counts below 1 are taken as 1, which also keeps the divisions below defined.
  const Integer hp = std::max(FHPages, 1), vp = std::max(FVPages, 1);
  const Integer n = hp * vp;
  const double W = FPageWidthPixels, H = FPageHeightPixels;
  // The sheet is turned when the wanted orientation differs from the page's. Portrait pages of 800
  // x 1000 on a landscape sheet give sw 1000 and sh 800; two side by side then scale by min(1000 /
  // 1600, 800 / 1000) = 0.625.
  const bool turned = (FMultipageOrientation == coLandscape) != (W > H);
  const double sw = turned ? H : W, sh = turned ? W : H;
  // The pages of a row and of a column must fit the sheet both ways: the shorter
  // of the two ratios (a 3 x 1 or 3 x 2 sheet runs off the paper otherwise).
  double s = 1;
  if (W > 0 && H > 0) s = std::min(sw / (hp * W), sh / (vp * H));
  if (n == 1 && !turned) s = 1;
  THtMetaList* sheet = nullptr;
  for (Integer j = 0; j < PageCount(); ++j) {
    auto* page = dynamic_cast<THtPageMeta*>(GetPage(j));
    if (!page) continue;
    const Integer p = j % n;
    if (p == 0) {
      // The list is made non-owning because it mixes page records with sheet records, and both
      // have other owners.
      Multipages.push_back(std::make_unique<THtMetaList>(false));
      sheet = Multipages.back().get();
    }
    auto add = [&](THtMetaCanvasRec* r) {
      FSheetRecs.Add(r);
      sheet->Add(r);
    };
    // Save and restore around each page keep its matrix and clips from reaching the next page on
    // the sheet.
    add(new THtMetaStateRec(true));
    // Cells fill row by row. With hp 2, position 3 is column 1 of row 1, so dx is half the sheet
    // width.
    const double dx = sw / hp * (p % hp), dy = sh / vp * (p / hp);
    THtCustomMatrix m(Single(s), 0, 0, Single(s), Single(dx), Single(dy));
    add(new THtMetaMatrixRec(&m));
    for (Integer k = 0; k < page->Meta->Count(); ++k) sheet->Add(page->Meta->GetRec(k));
    add(new THtMetaStateRec(false));
  }
}

void THtMetaCanvas::ExportTo(THtPagedExporter* AExporter) {
  if (auto* m = dynamic_cast<const THtReferringCanvasMeta*>(CanvasClass())) AExporter->SetMeasuringCanvas(m->RefCanvas());
  AExporter->BeginDocument();
  try {
    if (FMultipageOrientation == coDefault) {
      for (Integer i = 0; i < PageCount(); ++i) {
        auto* page = dynamic_cast<THtPageMeta*>(GetPage(i));
        if (!page) continue;
        AExporter->SetPageDPI(page->DPI);
        AExporter->SetPageMM(page->WidthMM, page->HeightMM);
        if (!AExporter->RenderPage(page->Meta, page->WidthPx, page->HeightPx)) break;
      }
    } else {
      BuildMultipages();
      // Must give the same answer as the test in BuildMultipages, or the sheet size would not
      // match the drawings on it.
      const bool turned = (FMultipageOrientation == coLandscape) != (FPageWidthPixels > FPageHeightPixels);
      const Integer sw = turned ? FPageHeightPixels : FPageWidthPixels;
      const Integer sh = turned ? FPageWidthPixels : FPageHeightPixels;
      AExporter->SetPageDPI(FDPI);
      AExporter->SetPageMM(turned ? FPageHeightMM : FPageWidthMM, turned ? FPageWidthMM : FPageHeightMM);
      for (auto& sheet : Multipages)
        if (!AExporter->RenderPage(sheet.get(), sw, sh)) break;
    }
  } catch (...) {
    // Lets the exporter finish its document before the error goes on. An error in BeginDocument
    // itself does not come here.
    AExporter->EndDocument();
    throw;
  }
  AExporter->EndDocument();
}

void THtMetaCanvas::AddPages(THtMetaCanvas* Source) {
  if (!Source || Source == this) return;
  while (Source->FPages.Count() > 0) {
    // Taking the first page each time keeps the pages in order. Extract removes the page from
    // Source without freeing it.
    auto* page = static_cast<THtPage*>(Source->FPages.Items(0));
    Source->FPages.Extract(page);
    if (auto* pm = dynamic_cast<THtPageMeta*>(page)) pm->Meta->Unify();
    FPages.Add(page);
  }
  // Recording of the source must not go on into a page it no longer has.
  if (!Source->FOwnsList) Source->FList = nullptr;
}

void THtMetaCanvas::SavetoPDFStream(TStream* AStream) {
  THtPagedExporterClass cls = THtPagedExporter::FindExporter(u"PDF");
  if (!cls)
    throw Exception(u"The PDF exporter is not registered. Add the unit that provides it to the project.");
  std::unique_ptr<THtPagedExporter> ex(cls->Create());
  // The export runs to its end before anything is written, so a failed one leaves AStream as it
  // was.
  ExportTo(ex.get());
  ex->SavetoStream(AStream);
}

// ---- Paged exporters --------------------------------------------------------------------------

namespace {

// Wraps a class pointer in an object, which the dictionary can own and find by its Format field.
class THtExporterContainer : public TObject {
  VM_CLASS(THtExporterContainer, TObject)
 public:
  THtExporterContainer(const String& AFormat, THtPagedExporterClass AClass) : Format(AFormat), ExporterClass(AClass) {}
  String Format;
  THtPagedExporterClass ExporterClass;
};

// A plain null pointer is ready before any start-up code runs, so exporters can register
// themselves at any time.
THtObjectDictionary* Exporters = nullptr;

}  // namespace

VM_IMPLEMENT_CLASS(THtExporterContainer)

String THtPagedExporterMeta::FileFormat() const { throw EAbstractError(); }
THtPagedExporter* THtPagedExporterMeta::Create() const { throw EAbstractError(); }

// These raise instead of being pure virtual: a subclass that leaves one out still compiles and
// fails at the call.
void THtPagedExporter::BeginDocument() { throw EAbstractError(); }
void THtPagedExporter::EndDocument() { throw EAbstractError(); }
void THtPagedExporter::SavetoStream(TStream*) { throw EAbstractError(); }

bool THtPagedExporter::RenderPage(THtMetaList*, Integer APageWidthPixels, Integer APageHeightPixels) {
  // The count starts at -1, so the first page rendered is page 0.
  ++fPage;
  FPageWidthPixels = Single(APageWidthPixels);
  FPageHeightPixels = Single(APageHeightPixels);
  return true;
}

void THtPagedExporter::SavetoFile(const String& AFileName) {
  TFileStream st(AFileName, fmCreate);
  SavetoStream(&st);
}

void THtPagedExporter::RegisterExporter(const String& AFormat, THtPagedExporterClass AExporterClass) {
  if (!Exporters) Exporters = new THtObjectDictionary(4, true, HtKeyField<&THtExporterContainer::Format>);
  TObject* found = nullptr;
  // A known format keeps its entry and only changes its class, so a name is never entered twice.
  if (Exporters->TryGetValue(AFormat, found))
    static_cast<THtExporterContainer*>(found)->ExporterClass = AExporterClass;
  else
    Exporters->AddObject(new THtExporterContainer(AFormat, AExporterClass));
}

THtPagedExporterClass THtPagedExporter::FindExporter(const String& AFormat) {
  TObject* found = nullptr;
  if (!Exporters || !Exporters->TryGetValue(AFormat, found)) return nullptr;
  return static_cast<THtExporterContainer*>(found)->ExporterClass;
}

// The pointer is null afterwards: FindExporter then answers nil and a later registration starts a
// new dictionary.
void FreeExporterRegistry() { FreeAndNil(Exporters); }
