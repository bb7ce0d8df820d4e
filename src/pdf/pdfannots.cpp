// Annotations of a page: links turn the paragraph they cover into a hyperlink,
// FreeText rich text becomes positioned HTML, and text fields and buttons
// become form elements.
#include <algorithm>
#include <cmath>

#include "convert/activecontent.h"
#include "core/colors.h"
#include "core/attributes.h"
#include "core/htmlnode.h"
#include "core/markupescape.h"
#include "core/numutils.h"
#include "core/serialize.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfobjects.h"
#include "pdf/pdfoutput.h"
#include "pdf/pdfprocessor.h"

namespace {

// Gives null for a missing object as well as for one of another type, so callers need a single
// test.
TPDFDictionary* AnnotDict(TPDFObject* o) {
  return o && o->Is<TPDFDictionary>() ? static_cast<TPDFDictionary*>(o) : nullptr;
}

// The object whose numbers encrypt a string held by AObject: the object itself
// when it is an indirect one, else the object holding it.
TPDFObject* StringHolder(TPDFObject* AObject, TPDFObject* AOuter) {
  return AObject && AObject->ObjNum > 0 ? AObject : AOuter;
}

}  // namespace

TPDFPara* TPDFoutput::FindLinkPara(const TRectF& R) {
  for (auto& up : Paras) {
    TPDFPara& P = *up;
    // A cheap test on the corner first, so that Bounds() is asked only for text that can overlap.
    if (!P.IsText() || !(P.Top < R.Bottom && P.Left < R.Right)) continue;
    const TRectF B = P.Bounds();
    const Double ow = std::min(B.Right, R.Right) - std::max(B.Left, R.Left);
    const Double oh = std::min(B.Bottom, R.Bottom) - std::max(B.Top, R.Top);
    // More than half of the narrower width and more than half of the link's height must be shared.
    // A link of 100 by 12 over a paragraph 300 wide matches with an overlap of 60 by 10, as 60 >
    // 50 and 10 > 6. The first match wins.
    if (ow > std::min(B.Width(), R.Width()) / 2.0 && oh > R.Height() / 2.0) return &P;
  }
  return nullptr;
}

// Runs the appearance string as page content into a temporary output and reads the colour and font
// size it leaves in the state, so its operators need no parser of their own.
String TPDFoutput::StyleFromDA(const TBytes& ADA) {
  if (!Page) return String();
  TPDFoutput out(Document, Page);
  TPDFProcessor proc(ADA, Page, Page ? Page->GetResources() : nullptr, &out);
  proc.Run(nullptr);
  const String color = ColorToHTML(proc.State->FillColor);
  // A size of 0 means an automatic one in PDF, so only the colour is given.
  if (proc.State->FontSize == 0) return u"color:" + color + u";";
  // Points to CSS pixels, 96 / 72: 12 points become about 16.
  return u"font-size:" + PDFPx(proc.State->FontSize * 1.3333, 2) + u"px;color:" + color + u";";
}

void TPDFoutput::AddAnnotations(TPDFObject* AAnnots, const THtMatrixData& APageMatrix) {
  if (!AAnnots || !AAnnots->Is<TPDFArray>()) return;
  auto* annots = static_cast<TPDFArray*>(AAnnots);
  TPDFObject* pageHolder = Page ? Page->PageDict : nullptr;
  for (Integer i = 0; i < annots->Count(); ++i) {
    // A damaged annotation is skipped; the page and the other annotations stay.
    try {
      TPDFDictionary* a = AnnotDict(annots->GetItem(i));
      if (a) AddAnnotation(a, StringHolder(a, pageHolder), APageMatrix);
    } catch (const Exception&) {
    }
  }
}

void TPDFoutput::AddAnnotation(TPDFDictionary* A, TPDFObject* AHolder, const THtMatrixData& APageMatrix) {
  // The page dictionary's generation slot holds the page's index.
  auto genOf = [&](TPDFObject* holder) { return Page && holder == Page->PageDict ? 0 : holder->GenNum; };
  // Decodes a string with the numbers of the object that holds it; with the wrong holder an
  // encrypted string would come out as garbage. Without a holder the plain string is taken.
  auto text = [&](TPDFDictionary* d, StringView key, TPDFObject* holder) {
    if (!d || !holder) return d ? d->GetString(key) : String();
    return Document->DecodeObjectText(d->GetObject(key), holder->ObjNum, genOf(holder));
  };
  TRectF R;
  if (TPDFObject* ro = A->GetObject(u"Rect"); ro && ro->Is<TPDFArray>() && static_cast<TPDFArray*>(ro)->Count() >= 4) {
    auto* ra = static_cast<TPDFArray*>(ro);
    Double v[4];
    for (Integer k = 0; k < 4; ++k) {
      TPDFObject* item = ra->GetItem(k);
      // A missing number counts as 0, and the limit is applied before the value is narrowed to
      // Single.
      v[k] = PDFClampCoord(item ? item->GetNumber() : 0);
    }
    const TRectF t = APageMatrix.TransformRect(TRectF{Single(v[0]), Single(v[1]), Single(v[2]), Single(v[3])});
    // Edges in order whichever way the page matrix turns them.
    R = TRectF{std::min(t.Left, t.Right), std::min(t.Top, t.Bottom), std::max(t.Left, t.Right),
               std::max(t.Top, t.Bottom)};
    // Limited once more, since the page matrix can enlarge the values.
    for (Single* e : {&R.Left, &R.Top, &R.Right, &R.Bottom}) *e = Single(PDFClampCoord(*e));
  }
  const String subtype = A->GetString(u"Subtype");
  // The index of the page a destination array points to, from the generation slot of its first
  // item. Anything else, such as a named destination, gives -1.
  auto pageOf = [](TPDFObject* dest) -> Integer {
    if (!dest || !dest->Is<TPDFArray>() || static_cast<TPDFArray*>(dest)->Count() == 0) return -1;
    TPDFDictionary* page = AnnotDict(static_cast<TPDFArray*>(dest)->GetItem(0));
    return page ? page->GenNum : -1;
  };
  if (subtype == u"Link") {
    TPDFPara* P = FindLinkPara(R);
    if (!P) return;
    // A direct destination goes before the action, and within the action a URI goes before a page.
    if (const Integer n = pageOf(A->GetObject(u"Dest")); n >= 0) {
      P->Link = u"#pdfpage" + IntToStr(n);
    } else if (TPDFDictionary* act = AnnotDict(A->GetObject(u"A"))) {
      if (act->Has(u"URI"))
        P->Link = text(act, u"URI", StringHolder(act, AHolder));
      else if (const Integer d = pageOf(act->GetObject(u"D")); d >= 0)
        P->Link = u"#pdfpage" + IntToStr(d);
    }
    return;
  }
  if (subtype == u"FreeText") {
    if (!A->Has(u"RC")) return;
    String html;
    {
      THtmlNode root;
      TPDFObject* rc = A->GetObject(u"RC");
      // A stream is decoded with the numbers 0, 0, a string with those of its holder.
      String rich = rc && rc->Is<TPDFStreamObject>() ? Document->DecodeTextString(rc->AsBytes(), 0, 0)
                                                     : text(A, u"RC", AHolder);
      root.Parse(rich, true);
      // Rich text is shown as it is: nothing in it may run, nor restyle the page.
      DisarmHTML(&root, false);
      // The body turns into a positioned div that keeps its own classes and style. Without a body
      // html stays empty and nothing is added.
      if (THtmlNode* body = root.FindNode(u"body")) {
        body->SetTag(String(u"div"));
        body->SetAttr(u"class", body->StyleClass() + u" ann xfreetext");
        // The box is raised by 30% of its height: from 100 to 120 the top becomes 94. The body's
        // own style comes last, so its declarations win over these where both set a property.
        body->SetAttr(u"style", u"position:absolute;left:" + IntToStr(PDFRoundToInteger(R.Left)) + u"px;top:" +
                                    IntToStr(PDFRoundToInteger(R.Top - (Double(R.Bottom) - R.Top) * 0.3)) + u"px;" +
                                    body->SelfStyle());
        html = body->OuterHTML();
      }
    }
    if (!html.empty()) AddRawHTML(html);
    return;
  }
  if (subtype != u"Widget") return;
  if (Document->OnFormField) {
    String field;
    // The handler gets the first say: on true its markup is used and the built-in form is skipped,
    // on false the field goes on below.
    if (Document->OnFormField(Document, A, R, APageMatrix, field)) {
      AddRawHTML(field);
      return;
    }
  }
  const String ft = A->GetString(u"FT");
  // A field without a type passes and is treated as text; other types, such as choices, are left
  // out.
  if (ft != u"Btn" && ft != u"Tx" && !ft.empty()) return;
  const String name = text(A, u"T", AHolder);
  String style;
  if (TPDFObject* da = A->GetObject(u"DA")) {
    TBytes bytes = da->AsBytes();
    // Must come before StyleFromDA, which could not read encrypted operators.
    if (AHolder) bytes = Document->DecryptString(bytes, AHolder->ObjNum, genOf(AHolder));
    try {
      style = StyleFromDA(bytes);
    } catch (const Exception&) {
      // A string that cannot be run costs the field its colour and size only, not its place on the
      // page.
      style.clear();
    }
  }
  // Starts with the quote that closes the name attribute and ends inside the open style, so the
  // markup around it must supply both the opening and the closing part. No height is set.
  const String box = u"\" style=\"margin:0;position:absolute;left:" + PDFPx(R.Left, 2) + u"px;top:" + PDFPx(R.Top, 2) +
                     u"px;width:" + IntToStr(PDFRoundToInteger(Double(R.Right) - R.Left)) + u"px;" + style;
  if (ft == u"Btn") {
    TPDFDictionary* mk = AnnotDict(A->GetObject(u"MK"));
    // The caption's holder is the MK dictionary if that is an indirect object, else the
    // annotation's own holder.
    const String caption = mk ? text(mk, u"CA", StringHolder(mk, AHolder)) : String();
    AddRawHTML(u"<button class=\"pdfformfield\" name=\"" + EncodeHTMLAttr(name) + box + u"\">" +
               EncodeHTMLText(caption) + u"</button>");
    return;
  }
  const String value = text(A, u"V", AHolder);
  // An editable field appears even when empty, so that it can be filled in; as fixed text an empty
  // one adds nothing.
  if (Document->EditableFields)
    AddRawHTML(u"<input type=\"text\" class=\"pdfformfield\" name=\"" + EncodeHTMLAttr(name) + box + u"\" value=\"" +
               EncodeHTMLAttr(value) + u"\"/>");
  else if (!value.empty())
    AddRawHTML(u"<p class=\"pdfformfield\" name=\"" + EncodeHTMLAttr(name) + box + u"\">" + EncodeHTMLText(value) +
               u"</p>");
}
