// Components: named objects owned by other components, which free what they own.
#pragma once

#include "rtl/lists.h"

VM_EXCEPTION(EComponentError, Exception)

enum TComponentStateItem : uint8_t {
  csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
  csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateItem, 16>;

enum TOperation : uint8_t { opInsert, opRemove };

// True for a name that can name a component: a letter or "_" and then letters,
// digits or "_".
bool IsValidIdent(StringView Name);

class TComponent : public TObject {
  VM_CLASS(TComponent, TObject)
 public:
  explicit TComponent(TComponent* AOwner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const String& Name() const { return FName; }
  // Raises EComponentError for a name that is not an identifier or that another
  // component of the same owner has (compared ignoring case). Empty is allowed.
  virtual void SetName(const String& NewName);
  TComponent* Owner() const { return FOwner; }
  Integer ComponentCount() const { return Integer(FComponents.size()); }
  TComponent* Components(Integer Index) const;
  Integer ComponentIndex() const;
  // The owned component of that name (ignoring case), nil when none.
  TComponent* FindComponent(StringView AName) const;
  // Takes AComponent over from its owner.
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();
  TComponentState ComponentState() const { return FComponentState; }
  NativeInt Tag() const { return FTag; }
  void SetTag(NativeInt V) { FTag = V; }
  // Asks to be told (Notification with opRemove) when AComponent goes.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Called once the component and everything loaded with it exist.
  virtual void Loaded();
  // Marks the component as loading until Loaded (the form builder does this).
  void SetLoading();

 protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  void SetDesigning(bool V);
  void SetDestroying() { FComponentState += csDestroying; }

 private:
  void Insert(TComponent* C);
  void Remove(TComponent* C);
  void ValidateRename(TComponent* C, const String& NewName) const;
  TComponent* FOwner = nullptr;
  String FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
  NativeInt FTag = 0;
};
