// What a floating shape's vertical position is measured from: one list for the
// binary drawing records and the XML drawings of word-processing files.
#pragma once

#include <cstdint>

#include "rtl/enumnames.h"

enum class TShapeVPositionAnchor : uint8_t {
  vaBottomMargin,
  vaInsideMargin,
  vaLine,
  vaMargin,
  vaOutsizeMargin,
  vaPage,
  vaParagraph,
  vaTopMargin
};
inline const TEnumNames& EnumNamesOf(TShapeVPositionAnchor*) {
  VM_ENUM_NAMES_BODY_(TShapeVPositionAnchor, vaBottomMargin, vaInsideMargin, vaLine, vaMargin, vaOutsizeMargin, vaPage,
                      vaParagraph, vaTopMargin)
}
