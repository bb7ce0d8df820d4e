/*
 * Keeps a tree of components in which each owner frees what it holds, and tells interested
 * components when another one goes. The constructor and InsertComponent link a component to its
 * owner, and both sides of that link, FOwner and the owner's FComponents, change together in
 * Insert and Remove. FFreeNotifies is a second, symmetric link between components that need not
 * share an owner. Destruction first informs those partners, then frees the owned components, then
 * leaves the owner.
 */
#include "vcl/classes.h"

#include <algorithm>

VM_IMPLEMENT_CLASS(EComponentError)
VM_IMPLEMENT_CLASS(TComponent)

bool IsValidIdent(StringView Name) {
  if (Name.empty()) return false;
  auto Alpha = [](Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
  // The first character is tested apart because digits are allowed only after it: "a1" passes,
  // "1a" fails.
  if (!Alpha(Name[0])) return false;
  for (Char c : Name)
    if (!Alpha(c) && !(c >= u'0' && c <= u'9')) return false;
  return true;
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) {
    AOwner->InsertComponent(this);
    // Components made while their owner loads (a form's builder) load with it.
    if (AOwner->FComponentState.Contains(csLoading)) FComponentState += csLoading;
  }
}

TComponent::~TComponent() {
  FComponentState += csDestroying;
  // Tell everyone who asked that this component goes.
  auto Notifies = std::move(FFreeNotifies);
  // The list was moved out first, so handlers that change FFreeNotifies don't disturb this loop.
  // The back link goes before the call, leaving C with no pointer to this one. Derived destructors
  // have already run, so a handler can rely only on the TComponent part.
  for (TComponent* C : Notifies) {
    auto& Back = C->FFreeNotifies;
    Back.erase(std::remove(Back.begin(), Back.end(), this), Back.end());
    C->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(Integer Index) const {
  if (Index < 0 || Index >= ComponentCount()) throw EListError(SListIndexError, {Index});
  return FComponents[size_t(Index)];
}

Integer TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& L = FOwner->FComponents;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : Integer(It - L.begin());
}

TComponent* TComponent::FindComponent(StringView AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (SameText(C->FName, AName)) return C;
  return nullptr;
}

void TComponent::ValidateRename(TComponent* C, const String& NewName) const {
  // Finding C itself is no clash, so "button1" can become "Button1". An empty name finds nothing
  // and passes.
  if (TComponent* Other = FindComponent(NewName); Other && Other != C)
    throw EComponentError(u"A component named %s already exists", {NewName});
}

void TComponent::SetName(const String& NewName) {
  if (NewName == FName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError(u"'%s' is not a valid component name", {NewName});
  if (FOwner) FOwner->ValidateRename(this, NewName);
  FName = NewName;
}

void TComponent::Insert(TComponent* C) {
  FComponents.push_back(C);
  C->FOwner = this;
}

void TComponent::Remove(TComponent* C) {
  C->FOwner = nullptr;
  FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), C), FComponents.end());
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // Checked before anything moves: a name clash throws while the component still belongs to its
  // old owner.
  ValidateRename(AComponent, AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // Sent before the unlinking, so handlers still see the component with its owner.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::DestroyComponents() {
  // Last made, first freed; each removes itself from the list.
  while (!FComponents.empty()) {
    TComponent* C = FComponents.back();
    // Unlinking first clears FOwner, so the destructor of C doesn't call back into RemoveComponent
    // here.
    Remove(C);
    delete C;
  }
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) {
    auto& L = FFreeNotifies;
    L.erase(std::remove(L.begin(), L.end(), AComponent), L.end());
  }
  // Owned components hear about each other's removal.
  if (!FComponentState.Contains(csDestroying))
    for (TComponent* C : std::vector<TComponent*>(FComponents))
      if (C != AComponent) C->Notification(AComponent, Operation);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    // Recorded on both sides, so whichever is destroyed first informs the other and removes its
    // link.
    FFreeNotifies.push_back(AComponent);
    AComponent->FFreeNotifies.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  auto Drop = [](std::vector<TComponent*>& L, TComponent* C) { L.erase(std::remove(L.begin(), L.end(), C), L.end()); };
  Drop(FFreeNotifies, AComponent);
  Drop(AComponent->FFreeNotifies, this);
}

// Clears the flag on this component alone; owned ones need their own call.
void TComponent::Loaded() { FComponentState -= csLoading; }

void TComponent::SetLoading() { FComponentState += csLoading; }

void TComponent::SetDesigning(bool V) {
  if (V)
    FComponentState += csDesigning;
  else
    FComponentState -= csDesigning;
}
