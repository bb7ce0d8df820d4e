// A styled node as the render tree makes them, and the render tree's style pass,
// for the tests of the getters, the box geometry and the float map.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css/stylednode.h"
#include "css/stylesheet.h"
#include "css_test_util.h"

// A styled node as the render tree makes them: standards or quirks mode, a page
// size and a viewport.
class TGetterNode : public TStyledHTMLNode {
  VM_CLASS(TGetterNode, TStyledHTMLNode)
 public:
  static inline bool Quirks = false;
  static inline Single PageWidth = 800, PageHeight = 600;
  static inline TRectF Viewport{0, 0, 1000, 500};
  static inline Single Scale = 1;
  bool IgnoreTagCase() override { return Quirks; }
  const Single* GetPageWidth() override { return &PageWidth; }
  const Single* GetPageHeight() override { return &PageHeight; }
  const TRectF* GetViewport() override { return &Viewport; }
  Single SurfaceScale() override { return Scale; }
};

class StyledFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCSS();
    TGetterNode::Quirks = false;
    TGetterNode::Scale = 1;
  }
  // The style pass of the render tree, in its order: container, reset, inherit,
  // candidates, then the font size in pixels before zoom.
  void Style(const String& Html, const String& Css) {
    root.Parse(Html);
    PrepareClasses(&root);
    sheet.Parse(Css);
    WalkElements(&root, [&](TStyledHTMLNode* e) {
      if (String id = e->GetAttribute(u"id"); !id.empty()) byId[ToUTF8(id)] = e;
      e->FindContainer();
      if (!e->BaseStyle()) e->SetBaseStyle(new TBaseElementStyle);
      TBaseElementStyle* s = e->BaseStyle();
      s->Reset();
      if (TStyledHTMLNode* p = AsStyledNode(e->Parent()); p && p->BaseStyle()) s->Inherit(p->BaseStyle());
      TCSSWeightList wl;
      sheet.GetElementSelectors(e, wl, *sheet.Main);
      s->SetProps(wl);
      s->IntFontSize = s->Zoom == 0 ? 1 : s->FontSize().GetPx() / s->Zoom;
    });
  }
  TBaseElementStyle& S(const char* Id) {
    EXPECT_TRUE(byId.count(Id)) << Id;
    return *byId[Id]->BaseStyle();
  }
  TStyledHTMLNode& E(const char* Id) { return *byId[Id]; }
  TGetterNode root;
  TCSSStyleSheet sheet;
  std::map<std::string, TStyledHTMLNode*> byId;
};
