// Form fields: the base through which the rest of the system reads and writes any
// field, and the input element (check boxes, radio buttons and push buttons
// painted by the document; text fields as live editors over the host control).
// Registered with the other form tags by RegisterFormElementClasses.
#pragma once

#include "render/element.h"

class TWinControl;
class THostedControlWatch;

// The base of every form field: Value, DisplayValue and Disabled. The base
// answers "" and False and ignores what is set.
class TBaseInputElement : public TElement {
  VM_CLASS(TBaseInputElement, TElement, THtNodeMeta)
 public:
  TBaseInputElement() = default;
  // The readers of the three properties (the slots below do the work).
  String Value() const { return Self()->GetValue(); }
  String DisplayValue() const { return Self()->GetDisplayValue(); }
  bool Disabled() const { return Self()->GetDisabled(); }

  virtual String GetValue() { return String(); }
  virtual void SetValue(const String& /*Value*/) {}
  virtual bool GetDisabled() { return false; }
  virtual void SetDisabled(bool /*Value*/) {}
  virtual String GetDisplayValue() { return GetValue(); }

  bool IsReplacedElement() override { return true; }

 protected:
  // After layout: a field whose CSS height is auto takes its intrinsic height.
  void ApplyIntrinsicHeight();
  // The scale of the document's surface (1 when it has none or a bad one).
  Single EditorScale() const;
  // The computed font size in whole pixels (16 without a style).
  static Integer FieldFontPx(TElementStyle* S);

 private:
  // A field's state lives partly in its editor, which the slots read.
  TBaseInputElement* Self() const { return const_cast<TBaseInputElement*>(this); }
};

VM_ENUM(TInputType, uint8_t, itText, itCheck, itRadio, itButton)

class TInputElement : public TBaseInputElement {
  VM_CLASS(TInputElement, TBaseInputElement, THtNodeMeta)
 public:
  TInputElement();
  ~TInputElement() override;

  TInputType InputType = itText;
  // The editor of a text field (owned; nil for the other kinds, in paged documents
  // and without a host control).
  TWinControl* Editor() const { return FEditor; }

  bool Checked() const { return Flags.Contains(efChecked); }
  // Checking a radio button unchecks the other checked ones of its name; "change"
  // runs on each of them, then on this one.
  void SetChecked(bool Value);
  // The editor has the keyboard focus.
  bool Focused();
  void DrawCheck(const TRectF& R);

  // The editors' events (also run by the element itself).
  void EditorChange();
  void EditorEnter();
  void EditorExit();
  // Font size, family, colours and border of the editor from the computed style.
  void ApplyEditorStyle();

  String GetValue() override;
  void SetValue(const String& Value) override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;

  void ParseAttribute(const String& Name, const String& Value) override;
  void StyleChanged(bool ForceRecalc) override;
  bool GetIntrinsicSize(Single& Width, Single& Height) override;
  bool HasIntrinsicRatio() override { return false; }
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void FillBackground(const THtDrawInfo& DI) override;
  void UpdateOverflowBars() override;
  void HideBoxes() override;
  void CalcBoxes(TFlow* AFlow) override;
  bool CalcLayout() override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void DoMouseDown(Integer X, Integer Y, bool Down, bool& Ignore, TShiftState Shift) override;
  void Focus() override;
  Integer AbsolutePositionDelta() override { return 1; }
  Integer LastChar() override { return 1; }

 private:
  void CreateEditor();
  // Focus pseudo-classes up the tree, then "focus" or "blur".
  void FocusChanged(bool Entered);
  void UpdateKind();
  TWinControl* FEditor = nullptr;
  std::unique_ptr<THostedControlWatch> FWatch;
  bool FDisabled = false;
  Integer FInEvent = 0;  // editor events running on this element
};

// Registers the frame, label, comment, fieldset and form-field classes with the
// element class registry (render/forms).
void RegisterFormElementClasses();

// The element of a markup comment: never displayed.
class THtCommentElement : public TElement {
  VM_CLASS(THtCommentElement, TElement, THtNodeMeta)
 public:
  THtCommentElement();
  bool CalcStyle(TCSSStyleSheet* Styles) override;
};
