// TBaseElementStyle: the computed style of one styled node. It holds references
// to the winning declarations of the cascade (owned by the rules of the sheets),
// answers typed questions on demand, and keeps the values that layout reads all
// the time in fields written by per-declaration decoders.
#pragma once

#include <memory>
#include <vector>

#include "core/faststringlist.h"
#include "core/fontstyles.h"
#include "css/background.h"
#include "css/cssanimation.h"
#include "css/cssrules.h"

class TStyledHTMLNode;
class TCSSWeightList;

class TBaseElementStyle : public TObject {
  VM_CLASS(TBaseElementStyle, TObject)
 public:
  TBaseElementStyle();
  ~TBaseElementStyle() override;

  TStyledHTMLNode* Element() const { return FElement; }
  void SetElement(TStyledHTMLNode* Value) { FElement = Value; }

  // The element's font size in pixels before zoom; base of em.
  Single IntFontSize = 0;
  std::vector<PCSSValue> FProps;  // held declarations, highest precedence first
  TCSSGeneralProperties GeneralProps;
  TCSSGeneralProperties RelativeProps;
  TDisplayStyle fDisplay = dsInline;
  TElementPosition fPosition = epStatic;
  Integer ZIndex = 0;
  uint8_t Clear = 0;  // 0 none, 1 left, 2 right, 3 both
  THtFontStyles CalculatedTextStyle;
  // Every length whose Style is this style multiplies absolute units by it.
  Single Zoom = 1.0f;
  TWhiteSpace WhiteSpace = wsNormal;
  TCSSWordBreak CalculatedWordBreak = wbNormal;
  TCSSDirection CalculatedDirection = cdLTR;
  Single CalculatedOpacity = 0;
  TCSSVisibility Visibility = cvVisible;
  // The element's active pseudo-classes (hover, focus ...), kept by its owner;
  // selector matching reads them. Survives Reset.
  TCSSPseudo CurrentPC;
  std::unique_ptr<TFastStringList> Transitions;  // sorted, owning; nil until declared
  std::unique_ptr<TCSSAnimation> Animation;
  TCSSproperties PropertySet;  // the ids that count as declared

  TDisplayStyle Display() const { return fDisplay; }
  void SetDisplay(TDisplayStyle Value) { fDisplay = Value; }
  TElementPosition Position() const { return fPosition; }
  void SetPosition(TElementPosition Value) { fPosition = Value; }

  // Applies one declaration to the cached fields (the general decoder).
  virtual void DecodeValue(PCSSValue Decl, TCSSTokenSequence& TS);
  // Copies the inherited cached fields from the parent's style.
  virtual void Inherit(TBaseElementStyle* ParentStyle);
  // Clears the cached fields before a new cascade.
  virtual void Reset();
  // The element's first font family.
  virtual String FontFamily();

  // Makes the candidate list the held declarations and runs their decoders,
  // lowest weight first. Append puts the list before what is held.
  void SetProps(const TCSSWeightList& List, bool Append = false);
  void DeleteProps(const TCSSproperties& Props);
  PCSSValue GetProp(TCSSProperty PropID) const;
  PCSSValue FindProp(TCSSProperty PropID, bool AInherited) const;
  // The live float a percentage of the property refers to; nil for none.
  const Single* GetPropParent(const TCSSPropRec& PropRec) const;
  void GetMeasureProp(TCSSProperty PropID, TMeasure& M, const Single* Base, bool AInherited, bool ATransitions);
  bool GetNumberProp(TCSSProperty PropID, Single& Res, bool AInherit, bool ATransitions) const;
  bool GetColorProp(TCSSProperty PropID, Cardinal& Res, bool AInherit, bool ATransitions) const;
  Single GetMeasurePx(TCSSProperty PropID);
  TElementBackground* GetBackground();
  TElementBackground* Background() { return GetBackground(); }
  TCSSAnimation* GetAnimation();
  void UpdateGeneralProps();

  // The current value of a running transition of the property; False when the
  // first transition of it in list order is not running (or there is none).
  bool GetTransitionColor(TCSSProperty PropID, Cardinal& Res) const;
  bool GetTransitionValue(TCSSProperty PropID, Single& Res) const;
  bool GetTransitionMeasure(TCSSProperty PropID, TMeasure& M) const;

  THtFontStyles TextStyle() const { return CalculatedTextStyle; }
  THtFontStyles FontStyle() const { return CalculatedTextStyle - THtFontStyles{hfsUnderline, hfsStrikeOut}; }
  bool BackgroundPresent() const { return GeneralProps.Contains(cgBackground); }
  bool Declared(TCSSProperty PropID) const { return PropertySet.Contains(PropID); }

  // Readers of the animation and transition shorthands.
  void DecodeAnimation(TCSSTokenSequence& TS);
  void DecodeTransitions(TCSSTokenSequence& TS);

 protected:
  TStyledHTMLNode* FElement = nullptr;
  std::unique_ptr<TElementBackground> FBackground;

  TBaseElementStyle* ParentStyle() const;
};

// The decoders a compiled declaration names (TCSSValue::Decoder).
void DecodeValueProc(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS);
void DecodeDisplay(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS);
void DecodeFontWeight(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS);
void DecodeWhiteSpace(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS);
void DecodeBackground(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS);
// Runs the decoder of a declaration (nothing for cdNone).
void RunDecoder(TBaseElementStyle* Style, PCSSValue Decl);
