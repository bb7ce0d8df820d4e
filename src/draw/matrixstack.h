// A save/restore stack of matrices with one matrix in force.
#pragma once

#include "core/lists.h"
#include "draw/matrix.h"

// The saved matrices are the list's items, oldest first; CurrentMatrix, owned by
// the stack, is the one in force and is not in the list.
class THtCustomMatrixStack : public THtObjectList {
  VM_CLASS(THtCustomMatrixStack, THtObjectList)
 public:
  explicit THtCustomMatrixStack(bool AOwnsObjects = true);
  ~THtCustomMatrixStack() override;

  THtCustomMatrix* CurrentMatrix() const { return FCurrentMatrix; }
  // current := M then current.
  void Multiply(const THtCustomMatrix& M) { FCurrentMatrix->Multiply(M); }
  // Pushes the current matrix and goes on with a copy of it.
  void SaveState();
  // Makes the last saved matrix current again. On an empty stack raises the
  // list's index error and leaves the current matrix in force.
  void RestoreState();

 private:
  THtCustomMatrix* FCurrentMatrix;
};
