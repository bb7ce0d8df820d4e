/*
 * Checks the node classes behind a loaded DOCX tree: which class a tag gets, how a node finds its
 * document and style, and how deep a tree may be walked. The tests reach nodes either through a
 * loaded document's Body, through a fragment parsed without a document, or by adding nodes in
 * code. Style lookups go from the style id in a node's properties to the styles part of its
 * document, so they need both.
 */
#include "word/docxnode.h"

#include "docxtest.h"

namespace {

using DOCXNodes = DOCXTest;

// Full Unicode folding would turn U+212A into "k" and make that row match w:bookmarkStart. Tags
// the table lacks, the empty one included, still get the base class and not null.
TEST_F(DOCXNodes, TagTableLowerCasesASCIIOnly) {
  const struct {
    const char16_t* Tag;
    const char16_t* Class;
  } cases[] = {
      {u"w:p", u"TDOCXPNode"},
      {u"W:P", u"TDOCXPNode"},
      {u"w:instrText", u"TDOCXInstrNode"},
      {u"w:sectPr", u"TDOCXSectionNode"},
      {u"w:fldChar", u"TDOCXFieldNode"},
      {u"w:body", u"TDOCXRootNode"},
      {u"w:headerReference", u"TDOCXHeaderFooterNode"},
      {u"mc:AlternateContent", u"TDOCXAlternateNode"},
      {u"m:oMath", u"TDOCXMathNode"},
      {u"m:sSup", u"TDOCXMSsupNode"},
      {u"m:den", u"TDOCXMRowNode"},
      {u"w14:checkbox", u"TDOCXTNode"},
      {u"pic:pic", u"TDOCXPicNode"},
      {u"v:roundrect", u"TDOCXRoundRectNode"},
      {u"v:imagedata", u"TDOCXVImageNode"},
      {u"w:textInput", u"TDOCXTextInputNode"},
      // Not in the table.
      {u"m:oMathPara", u"TDOCXNode"},
      {u"w:smartTag", u"TDOCXNode"},
      {u"w:ins", u"TDOCXNode"},
      {u"w:proofErr", u"TDOCXNode"},
      {u"", u"TDOCXNode"},
      // A Kelvin sign is no "k": only ASCII letters fold.
      {u"w:boo\u212AmarkStart", u"TDOCXNode"},
      {u"w:bookmarkStart", u"TDOCXBookmarkNode"},
  };
  for (const auto& c : cases) EXPECT_EQ(DOCXNodeClass(c.Tag)->ClassName(), c.Class) << ToUTF8(c.Tag);
}

TEST_F(DOCXNodes, TreeReachesItsDocumentAndStyles) {
  const std::string styles = "<w:styles " + std::string(kDOCXTestNS) +
                             "><w:style w:styleId=\"Plain\"/><w:style w:styleId=\"Note\"/></w:styles>";
  // "Later" is used by the second paragraph but missing from the styles part, which sets up the
  // failed lookup below.
  auto d = Load({{"word/document.xml",
                  DOCXTestMain("<w:p><w:pPr><w:pStyle w:val=\"Note\"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>"
                               "<w:p><w:pPr><w:pStyle w:val=\"Later\"/></w:pPr></w:p><w:p/>")},
                 {"word/styles.xml", styles}});
  THtXMLNode* body = d->Body();
  ASSERT_NE(body, nullptr);
  auto* p1 = dynamic_cast<TDOCXPNode*>(body->Nodes(0));
  auto* p2 = dynamic_cast<TDOCXPNode*>(body->Nodes(1));
  auto* p3 = dynamic_cast<TDOCXPNode*>(body->Nodes(2));
  ASSERT_TRUE(p1 && p2 && p3);
  EXPECT_EQ(p1->GetDocument(), d.get());
  EXPECT_EQ(p1->GetStyleId(), u"Note");
  ASSERT_NE(p1->StyleNode(), nullptr);
  EXPECT_EQ(p1->StyleNode()->Attr(u"w:styleId"), u"Note");
  EXPECT_EQ(p3->StyleNode(), nullptr);
  // A miss is looked up again: a style added later is found.
  EXPECT_EQ(p2->StyleNode(), nullptr);
  d->StylesPart()->Add(u"w:style")->SetAttr(u"w:styleId", u"Later");
  ASSERT_NE(p2->StyleNode(), nullptr);
  EXPECT_EQ(p2->StyleNode()->Attr(u"w:styleId"), u"Later");
  // Style ids are set through the properties, made where missing.
  p3->SetStyleId(u"Plain");
  EXPECT_EQ(p3->GetStyleId(), u"Plain");
  // The new properties element has to come first in the paragraph, ahead of its content.
  EXPECT_EQ(p3->Nodes(0)->Tag(), u"w:pPr");
  // Index 1, because the paragraph's properties take index 0.
  auto* run = dynamic_cast<TDOCXRNode*>(p1->Nodes(1));
  ASSERT_NE(run, nullptr);
  run->SetStyleId(u"Strong");
  // The id is kept even though the styles part defines no "Strong".
  EXPECT_EQ(run->GetStyleId(), u"Strong");
  EXPECT_EQ(run->PlainText(), u"a");

  // Delete frees the node; the others keep their order.
  p2->Delete();
  // From here on p2 dangles and must not be touched.
  ASSERT_EQ(body->Count(), 2);
  EXPECT_EQ(body->Nodes(0), p1);
  EXPECT_EQ(body->Nodes(1), p3);
}

TEST_F(DOCXNodes, HeaderAndFooterPositionAndTreesWithoutDocument) {
  // The footer is nested in the header only so that one fragment serves both checks.
  auto hdr = THtXMLNode::CreateWithTag<TDOCXNode>(
      u"<w:hdr><w:p><w:r><w:t>h</w:t></w:r></w:p><w:ftr><w:p/></w:ftr></w:hdr>", nullptr);
  auto* t = static_cast<TDOCXNode*>(hdr->NodebyName(u"w:p/w:r/w:t"));
  auto* f = static_cast<TDOCXNode*>(hdr->NodebyName(u"w:ftr/w:p"));
  ASSERT_TRUE(t && f);
  EXPECT_TRUE(t->InHeader());
  EXPECT_FALSE(t->InFooter());
  EXPECT_TRUE(f->InFooter());
  EXPECT_FALSE(hdr->InHeader());  // only ancestors count
  EXPECT_EQ(t->GetDocument(), nullptr);
  // With no document there is no styles part to search, so the lookup must give null instead of
  // failing.
  EXPECT_EQ(t->StyleNode(), nullptr);
}

TEST_F(DOCXNodes, DeepTreesStopTheWalkWithAnError) {
  // Built by code, so the XML reader's own limit does not apply.
  TDOCXNode root;
  THtXMLNode* n = &root;
  // AddNode returns the node it added, so each pass goes one level deeper and the result is a
  // single chain.
  for (Integer i = 0; i < kMaxDOCXWalkDepth + 10; ++i) n = n->AddNode(new TDOCXNode());
  TFastString out;
  EXPECT_THROW(root.AsHTML(out), EHtXML);
  EXPECT_THROW(root.AsText(out), EHtXML);
  // A tree within the limit walks.
  TDOCXNode shallow;
  n = &shallow;
  // Ties the two limits together: a tree as deep as kMaxXMLNesting must still be walkable, so
  // raising that constant may mean raising kMaxDOCXWalkDepth too.
  for (Integer i = 0; i < kMaxXMLNesting; ++i) n = n->AddNode(new TDOCXNode());
  EXPECT_NO_THROW(shallow.AsHTML(out));
}

}  // namespace
