#include "draw/matrixstack.h"

VM_IMPLEMENT_CLASS(THtCustomMatrixStack)

THtCustomMatrixStack::THtCustomMatrixStack(bool AOwnsObjects)
    : THtObjectList(AOwnsObjects), FCurrentMatrix(new THtCustomMatrix()) {}

THtCustomMatrixStack::~THtCustomMatrixStack() { delete FCurrentMatrix; }

void THtCustomMatrixStack::SaveState() {
  THtCustomMatrix* copy = FCurrentMatrix->Clone();
  Add(FCurrentMatrix);
  FCurrentMatrix = copy;
}

void THtCustomMatrixStack::RestoreState() {
  const Integer last = Count() - 1;
  auto* saved = static_cast<THtCustomMatrix*>(Items(last));  // raises on an empty stack
  // Emptied first, so that deleting the slot frees nothing (and costs no search).
  List()[last] = nullptr;
  Delete(last);
  delete FCurrentMatrix;
  FCurrentMatrix = saved;
}
