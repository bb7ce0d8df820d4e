// Graphic frames of slides: tables styled from the presentation's table styles,
// charts drawn by the report engine, diagrams from their pre-drawn drawing parts
// and embedded objects as their pictures.
#include "convert/officeutils.h"
#include "core/faststring.h"
#include "core/numutils.h"
#include "slides/pptxdocument.h"

namespace {

// Diagram drawings written inside diagram drawings (through a frame of the
// temporary slide) stop here.
constexpr Integer kMaxFrameDiagramDepth = 4;

// Null when the slide has no such relationship; the callers test for that before they ask for a
// part name.
THtXMLNode* FrameRelation(THtXMLNode* Rels, const String& Id) { return FindRelationById(Rels, Id); }

// The part name a relationship's target stands for: through the relationships'
// own folder when they know it, else the target under "ppt/" with its first
// folder step dropped ("../charts/chart1.xml" gives "ppt/charts/chart1.xml").
String FramePartName(THtXMLNode* Rels, THtXMLNode* Rel) {
  const String& target = Rel->Attr(u"Target");
  // The cast tells whether the node knows its base folder; a plain node, or one with an empty
  // folder, falls through to the textual rule below.
  if (auto* rels = dynamic_cast<TOORelations*>(Rels); rels && !rels->BaseFolder.empty())
    return rels->RelativetoAbsolute(target);
  // A target without any slash is kept whole, so "chart1.xml" gives "ppt/chart1.xml".
  const size_t slash = target.find(u'/');
  return u"ppt/" + (slash == String::npos ? target : target.substr(slash + 1));
}

// Builds the value of one CSS border from a DrawingML line element. Only a solid fill gives a
// colour, otherwise that place stays blank; a missing or unreadable width counts as 0.
String FrameBorder(TMSOShape* Shape, THtXMLNode* Line) {
  String colour;
  if (THtXMLNode* fill = Line->NodebyName(u"a:solidFill")) colour = Shape->ColorToCSS(fill, String(), false);
  return u"solid " + colour + u" " + FloatToStrDot(EMUToPixelsF(StrToIntDef(Line->Attr(u"w"), 0)), 2) + u"px";
}

// One table's writer state: the style, its flags, and the styles of the cell
// being written (C on the td, T the base run style of its paragraphs).
struct TFrameTable {
  TPPTXShape* Shape = nullptr;
  // Null when the table names no style or the presentation has none of that id; ApplyStyle must
  // not be called then.
  THtXMLNode* Style = nullptr;
  // Copied from the table's properties: which special parts of the style the table asks for. They
  // stay false for a table without a style id.
  bool FirstRow = false, LastRow = false, BandRow = false, FirstCol = false, LastCol = false, BandCol = false;
  // These describe the row and cell being written, so TableToHTML sets them anew before each
  // ApplyStyle.
  bool IsLastRow = false, IsLastCol = false;
  TCSSStyleSet C, T;

  // Lays one part of the table style over what C and T already hold. Calls are cumulative: values
  // this part does not mention stay as the part before left them, except for borders, which are
  // replaced as a set.
  void ApplyPart(THtXMLNode* Part) {
    if (THtXMLNode* text = Part->NodebyName(u"a:tcTxStyle")) {
      if (text->GetAttrB(u"b")) T.SetValue(u"font-weight", u"bold");
      if (text->NodebyName(u"a:schemeClr")) T.SetValue(u"color", Shape->ColorToCSS(text, String(), false));
    }
    if (THtXMLNode* borders = Part->NodebyName(u"a:tcStyle/a:tcBdr")) {
      // The four sides are emptied first, so that a side this part leaves out does not keep the
      // border set by the whole-table part.
      for (const char16_t* side : {u"border-left", u"border-right", u"border-top", u"border-bottom"}) C.SetValue(side, u"");
      for (THtNode* n : borders->Children()) {
        const String& tag = n->Tag();
        // Inner borders and other children have no matching CSS side here and are passed over. For
        // the rest, dropping the two characters of the prefix turns "a:left" into "border-left".
        if (tag != u"a:left" && tag != u"a:top" && tag != u"a:right" && tag != u"a:bottom") continue;
        if (THtXMLNode* ln = static_cast<THtXMLNode*>(n)->NodebyName(u"a:ln"))
          C.SetValue(u"border-" + tag.substr(2), FrameBorder(Shape, ln));
      }
    }
    if (THtXMLNode* fill = Part->NodebyName(u"a:tcStyle/a:fill/a:solidFill"))
      C.SetValue(u"background", Shape->ColorToCSS(fill, String(), false));
  }

  // Applies the whole-table part as the base, then at most one special part on top. With FirstRow
  // and BandRow set and all parts defined, row 0 takes a:firstRow, row 1 a:band1H and row 2
  // a:band2H.
  void ApplyStyle(Integer Row, Integer Cell) {
    if (THtXMLNode* whole = Style->NodebyName(u"a:wholeTbl")) ApplyPart(whole);
    // The order is the precedence: first and last row come before row bands, and rules for rows
    // come before those for columns.
    const struct {
      bool Applies;
      const char16_t* Part;
    } rules[] = {
        {Row == 0 && FirstRow, u"a:firstRow"},
        {IsLastRow && LastRow, u"a:lastRow"},
        {BandRow, Row % 2 ? u"a:band1H" : u"a:band2H"},
        {Cell == 0 && FirstCol, u"a:firstCol"},
        {IsLastCol && LastCol, u"a:lastCol"},
        {BandCol, Cell % 2 ? u"a:band1V" : u"a:band2V"},
    };
    // A rule that applies but whose part the style does not define is skipped, and the next rule
    // gets its turn.
    for (const auto& r : rules)
      if (r.Applies)
        if (THtXMLNode* part = Style->NodebyName(r.Part)) {
          ApplyPart(part);
          return;
        }
  }

  // Runs after the style has been applied, so a line given on the cell itself replaces the styled
  // border of that side. Other children, such as fills, map to no side and are ignored.
  void ApplyCellBorders(THtXMLNode* Cell) {
    THtXMLNode* pr = Cell->NodebyName(u"a:tcPr");
    if (!pr) return;
    for (THtNode* n : pr->Children()) {
      const String& tag = n->Tag();
      const char16_t* side = tag == u"a:lnL"   ? u"border-left"
                             : tag == u"a:lnR" ? u"border-right"
                             : tag == u"a:lnT" ? u"border-top"
                             : tag == u"a:lnB" ? u"border-bottom"
                                               : nullptr;
      if (side) C.SetValue(side, FrameBorder(Shape, static_cast<THtXMLNode*>(n)));
    }
  }
};

}  // namespace

// Writes the table as an absolutely placed HTML table. The style is looked up once; then each
// cell's look is built in layers, from the table style through the cell's own fill to its own
// borders, where a later layer overrides the same property of an earlier one.
String TableToHTML(TPPTXShape* Shape, THtXMLNode* Table, Integer Left, Integer Top, Integer Width, Integer Height) {
  TFastString out;
  out.Add(u"<table style=\"position: absolute; table-layout: fixed; border-collapse: collapse; left: ").AddInt(Left);
  out.Add(u"px; top: ").AddInt(Top).Add(u"px; width: ").AddInt(Width).Add(u"px; height:").AddInt(Height).Add(u"px;\">");
  // With the fixed table layout the browser takes column widths from these elements instead of
  // from the cells' contents.
  if (THtXMLNode* grid = Table->NodebyName(u"a:tblGrid"))
    for (THtNode* c : grid->Children()) out.Add(u"<col width=\"").AddInt(EMUToPixels(c->GetAttrI(u"w"))).Add(u"\"/>");

  TFrameTable t;
  t.Shape = Shape;
  auto* document = static_cast<TPPTXDocument*>(Shape->GetDocument());
  if (THtXMLNode* id = Table->NodebyName(u"a:tblPr/a:tableStyleId"); id && document->TableStyles()) {
    const String styleId = id->TextContent();
    for (THtNode* s : document->TableStyles()->Children())
      if (s->Attr(u"styleId") == styleId) {
        t.Style = static_cast<THtXMLNode*>(s);
        break;
      }
    THtXMLNode* pr = Table->NodebyName(u"a:tblPr");
    t.FirstRow = pr->GetAttrB(u"firstRow"), t.LastRow = pr->GetAttrB(u"lastRow"), t.BandRow = pr->GetAttrB(u"bandRow");
    t.FirstCol = pr->GetAttrB(u"firstCol"), t.LastCol = pr->GetAttrB(u"lastCol"), t.BandCol = pr->GetAttrB(u"bandCol");
  }

  Integer rowIndex = 0;
  const Integer rows = Table->Count();
  for (Integer r = 0; r < rows; ++r) {
    THtXMLNode* row = Table->Nodes(r);
    if (row->Tag() != u"a:tr") continue;
    out.Add(u"<tr height=\"").AddInt(EMUToPixels(row->GetAttrI(u"h"))).Add(u"\">");
    t.IsLastRow = r == rows - 1;
    Integer cellIndex = 0;
    const Integer cells = row->Count();
    for (Integer k = 0; k < cells; ++k) {
      THtXMLNode* cell = row->Nodes(k);
      // Cells covered by a merge get no td, since the rowspan or colspan of the cell that starts
      // the merge already fills their place; writing them would push the rest of the row sideways.
      if (cell->Tag() != u"a:tc" || cell->GetAttrB(u"vMerge") || cell->GetAttrB(u"hMerge")) continue;
      t.IsLastCol = k == cells - 1;
      out.Add(u"<td ");
      // Spans are numbers: read as such, they cannot carry markup into the td.
      if (!cell->Attr(u"rowSpan").empty()) out.Add(u"rowspan=\"").AddInt(cell->GetAttrI(u"rowSpan")).Add(u"\" ");
      if (!cell->Attr(u"gridSpan").empty()) out.Add(u"colspan=\"").AddInt(cell->GetAttrI(u"gridSpan")).Add(u"\" ");
      // One TFrameTable serves the whole table, so both sets are emptied here or the previous
      // cell's look would carry over.
      t.C.Clear();
      t.T.Clear();
      if (t.Style) t.ApplyStyle(rowIndex, cellIndex);
      if (THtXMLNode* fill = cell->NodebyName(u"a:tcPr/a:solidFill"))
        t.C.SetValue(u"background-color", Shape->ColorToCSS(fill, String(), false));
      t.ApplyCellBorders(cell);
      // Text sits at the top unless the cell anchors it elsewhere (a td would centre it).
      THtXMLNode* props = cell->NodebyName(u"a:tcPr");
      const String anchor = props ? props->Attr(u"anchor") : String();
      t.C.SetValue(u"vertical-align", anchor == u"ctr" ? u"middle" : anchor == u"b" ? u"bottom" : u"top");
      const String style = ShapeStyleAttr(t.C);
      if (!style.empty()) out.Add(u" style=\"").Add(style).Add(u"\"");
      out.Add(u">");
      // Every paragraph of the cell; auto-numbers count within the cell.
      if (THtXMLNode* body = cell->NodebyName(u"a:txBody")) {
        Integer number = 0;
        for (THtNode* p : body->Children())
          if (p->Tag() == u"a:p") out.Add(Shape->ParagraphToHTML(static_cast<THtXMLNode*>(p), ++number, &t.T));
      }
      out.Add(u"</td>");
      ++cellIndex;
    }
    ++rowIndex;
  }
  out.Add(u"</table>");
  return out.AsString();
}

// Tries the kinds of content in turn: table, diagram, chart, object picture, object without a
// picture. The first one found decides the result, and a frame with none of them gives an empty
// string. FindShapeNode also supplies the relationships against which the found node's ids are
// resolved.
String TPPTXShape::GraphicFrameToHTML() {
  THtXMLNode* rels = nullptr;
  const TRectF box = ReadTransform(FindShapeNode(u"p:xfrm", rels));
  const Double x = box.Left, y = box.Top, w = Double(box.Right) - box.Left, h = Double(box.Bottom) - box.Top;
  TPPTXDocument* document = Slide()->Document;

  if (THtXMLNode* table = FindShapeNode(u"a:graphic/a:graphicData/a:tbl", rels))
    return TableToHTML(this, table, RoundPixels(x), RoundPixels(y), RoundPixels(w), RoundPixels(h));

  if (THtXMLNode* ids = FindShapeNode(u"a:graphic/a:graphicData/dgm:relIds", rels)) {
    // The frame's own drawing: its data part names the drawing's relationship.
    THtXMLNode* drawing = nullptr;
    if (THtXMLNode* data = FrameRelation(rels, ids->Attr(u"r:dm"))) {
      std::unique_ptr<THtXMLNode> model = document->LoadXMLPart(FramePartName(rels, data));
      if (THtXMLNode* ext = model->NodebyName(u"dgm:extLst/a:ext/dsp:dataModelExt"))
        drawing = FrameRelation(rels, ext->Attr(u"relId"));
    }
    // Without a usable id in the data part, the first diagram drawing among the relationships is
    // taken. On a slide with several diagrams that may belong to another frame, which is why the
    // data part is asked first.
    if (!drawing && rels)
      for (THtNode* r : rels->Children())
        if (r->Attr(u"Type").find(u"diagramDrawing") != String::npos) {
          drawing = static_cast<THtXMLNode*>(r);
          break;
        }
    if (!drawing) return String();
    return DiagramToHTML(FramePartName(rels, drawing), RoundPixels(x), RoundPixels(y), RoundPixels(w), RoundPixels(h));
  }

  if (THtXMLNode* chart = FindShapeNode(u"a:graphic/a:graphicData/c:chart", rels)) {
    THtXMLNode* rel = FrameRelation(rels, chart->Attr(u"r:id"));
    if (!rel) return String();
    std::unique_ptr<THtXMLNode> part = document->LoadXMLPart(FramePartName(rels, rel));
    String html;
    // A chart that cannot be read leaves its box empty, not the deck unwritten.
    try {
      html = document->ChartToHTML(part.get(), RoundPixels(w), RoundPixels(h));
    } catch (const Exception&) {
      html.clear();
    }
    return u"<div class=\"chart\" style=\"position: absolute; left: " + FloatToStrDot(x, 2) + u"px; top: " + FloatToStrDot(y, 2) +
           u"px; width: " + FloatToStrDot(w, 2) + u"px; height: " + FloatToStrDot(h, 2) + u"px;\">" + html + u"</div>";
  }

  // The picture inside the compatibility fallback is preferred; an object written without that
  // wrapper is looked up directly below.
  THtXMLNode* blip =
      FindShapeNode(u"a:graphic/a:graphicData/mc:AlternateContent/mc:Fallback/p:oleObj/p:pic/p:blipFill/a:blip", rels);
  if (!blip) blip = FindShapeNode(u"a:graphic/a:graphicData/p:oleObj/p:pic/p:blipFill/a:blip", rels);
  if (blip) {
    String style = u"left: " + FloatToStrDot(x, 2) + u"px; top: " + FloatToStrDot(y, 2) + u"px;";
    // Two steps up, from the blip through its fill to the p:pic element, whose shape properties
    // may hold a background colour to show behind the picture.
    THtXMLNode* pic = blip->Parent() ? static_cast<THtXMLNode*>(blip->Parent()->Parent()) : nullptr;
    if (THtXMLNode* fill = pic ? pic->NodebyName(u"p:spPr/a:solidFill") : nullptr)
      if (const String c = ColorToCSS(fill, String(), false); !c.empty()) style += u"background: " + c + u";";
    return PictureToHTML(blip, rels, RoundPixels(w), RoundPixels(h), style);
  }

  // Reached only when no picture was found for the object: the preview is then made from the
  // embedded part itself.
  if (THtXMLNode* ole = FindShapeNode(u"a:graphic/a:graphicData/p:oleObj", rels)) {
    THtXMLNode* rel = FrameRelation(rels, ole->Attr(u"r:id"));
    if (!rel) return String();
    const String style = u"position:absolute;left:" + FloatToStrDot(x, 2) + u"px;top:" + FloatToStrDot(y, 2) + u"px;";
    // A damaged or missing object shows nothing in its place.
    try {
      return document->GetPartOLEPreview(FramePartName(rels, rel), RoundPixels(w), RoundPixels(h), style);
    } catch (const Exception&) {
      return String();
    }
  }
  return String();
}

// Loads the drawing part into a temporary slide and has that slide write its own HTML. Shapes in
// the drawing can hold frames again, so this may recurse through GraphicFrameToHTML.
String TPPTXShape::DiagramToHTML(const String& Target, Integer Left, Integer Top, Integer Width, Integer Height) {
  TPPTXSlide* slide = Slide();
  // Depth grows by one per nested drawing: from depth 3 a drawing of depth 4 is still written,
  // while a frame inside that one yields nothing. This also ends a drawing that refers to itself.
  if (slide->DiagramDepth >= kMaxFrameDiagramDepth) return String();
  TPPTXSlide drawing(slide->Document, u"dsp:");
  // Colour maps resolve through the master (the slide itself when it is one).
  drawing.Parent = slide->RootMaster();
  if (!drawing.Parent) drawing.Parent = slide;
  drawing.DiagramDepth = slide->DiagramDepth + 1;
  // The root has to be in place before BuildShapes, which makes the shapes that GetHTML then
  // writes.
  drawing.Root = slide->Document->LoadXMLPart(Target);
  drawing.BuildShapes();
  TFastString out;
  // The positioned div makes the drawing's absolute coordinates count from the frame's corner.
  // Width and Height only size this box; the drawing is not scaled to them.
  out.Add(u"<div style=\"position: absolute; left: ").AddInt(Left).Add(u"px; top: ").AddInt(Top);
  out.Add(u"px; width: ").AddInt(Width).Add(u"px; height: ").AddInt(Height).Add(u"px;\">");
  out.Add(drawing.GetHTML()).Add(u"</div>");
  return out.AsString();
}
