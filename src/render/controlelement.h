// The control element: a live window control of the class library hosted in a
// document. The control is found on the host form by name, made by the
// application, made from a registered class named by "type", or read from the
// object text the element holds; attributes that name its published properties
// set them, and it is placed over the element's content box before each paint.
#pragma once

#include <memory>

#include "render/element.h"

class TControl;
class TWinControl;
class THostedControlWatch;

class TControlElement : public TElement {
  VM_CLASS(TControlElement, TElement, THtNodeMeta)
 public:
  TControlElement();
  ~TControlElement() override;

  TControl* Control = nullptr;
  String Name;  // the "name" attribute as last parsed

  // Finds, makes or reads the control (nothing in a paged or designing document).
  void CreateControl();
  // The control's font size from the CSS font size.
  void UpdateFont();
  // Writes the control's current property values into the attributes that name
  // them.
  void StoreProperties();
  // The control read from object text: into Control when there is one, else a new
  // component of the class the text names; nil when the text is not valid
  // object text or names a class that is not registered.
  TControl* ControlFromText(const String& Text);
  // Sets the control's published properties that attributes name.
  void ApplyAttributeProperties();
  bool OwnsControl() const { return FOwnsControl; }

  void ParseAttribute(const String& Param, const String& Value) override;
  bool IsReplacedElement() override { return true; }
  bool GetIntrinsicSize(Single& Width, Single& Height) override;
  void UpdateOverflowBars() override;
  void HideBoxes() override;
  void CalcBoxes(TFlow* AFlow) override;
  // The content (object text, say) is never laid out or painted.
  void CalcChildBoxes(TFlow* AFlow) override {}
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void FastInnerHTML(TFastString& FS) override;

 private:
  void TakeControl(TControl* C);
  Integer FControlHeight = -1;
  bool FOwnsControl = false;
  std::unique_ptr<THostedControlWatch> FWatch;
};

// The control named Name (letter case ignored) among the child controls of
// Parent, depth first: a window control is searched before its next sibling.
TControl* FindControlByName(const String& Name, TWinControl* Parent);
