// The img element: a replaced element that shows a picture of the document's
// image cache, sized by the picture and its CSS, with a light frame standing in
// for a missing picture and the border painted over the picture. A data-URL
// picture is held outside the attribute list while loaded and written back when
// the element is serialised.
#pragma once

#include "render/element.h"

class THtImage;

class TImageElement : public TElement {
  VM_CLASS(TImageElement, TElement, THtNodeMeta)
 public:
  TImageElement() = default;

  const String& Url() const { return FUrl; }
  // Also sets the "src" attribute.
  void SetUrl(const String& Value);
  THtImage* HI = nullptr;  // the document cache's; never freed here
  String InlinePrefix;      // "data:...," while "src" is emptied for a loaded data URL
  bool FBorderPass = true;

  virtual void LoadImage();
  virtual void ApplySizeLimits();
  virtual void DrawPlaceholder(const TRectF& R);
  virtual void DrawImage(TRectF R, const THtDrawInfo& DI);
  virtual bool Loaded();
  bool Embedded() const;
  void DrawSizingPreview();

  void WriteRawInnerText(String& Out) override { Out += u' '; }
  void FastInnerHTML(TFastString& FS) override;
  void FastFormattedHTML(TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock) override;
  void ParseAttribute(const String& Name, const String& Value) override;
  bool IsReplacedElement() override { return true; }
  TObject* InternalObject() override;
  bool GetIntrinsicSize(Single& Width, Single& Height) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void ClearMatrices() override;
  Integer AbsolutePositionDelta() override { return 1; }
  void DrawBlock(TFlow* Flow, const THtDrawInfo& DI) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void DrawBorder(const THtDrawInfo& DI) override;
  Integer LastChar() override { return 1; }
  void ApplyUserSize() override;

 private:
  String FUrl;
  // Brackets a serialisation: the data URL back in "src" while the writer runs.
  template <class F>
  void WithEmbeddedSource(F Write);
};
