/*
 * Reads and writes a record whose length depends on its version, with each version adding fields
 * at the end. Both directions go through the fields in the same fixed order, so a field added or
 * moved in one must be changed in the other. Before writing, the average character width is worked
 * out again from the horizontal metrics and stored in the object; the other fields go out as they
 * stand.
 */
#include "fonts/otftables_os2.h"

#include <algorithm>

#include "fonts/otftables_hmtx.h"

VM_IMPLEMENT_CLASS(TOTFOS2Table)

void TOTFOS2Table::ReadData(TOTFReader& R) {
  version = R.U16();
  xAvgCharWidth = R.S16();
  usWeightClass = R.U16();
  usWidthClass = R.U16();
  fsType = R.U16();
  ySubscriptXSize = R.S16();
  ySubscriptYSize = R.S16();
  ySubscriptXOffset = R.S16();
  ySubscriptYOffset = R.S16();
  ySuperscriptXSize = R.S16();
  ySuperscriptYSize = R.S16();
  ySuperscriptXOffset = R.S16();
  ySuperscriptYOffset = R.S16();
  yStrikeoutSize = R.S16();
  yStrikeoutPosition = R.S16();
  sFamilyClass = R.S16();
  // Read as raw bytes, as is achVendID, so the array sizes in the class fix the position of
  // everything after them.
  R.Read(panose, sizeof panose);
  ulUnicodeRange1 = R.U32();
  ulUnicodeRange2 = R.U32();
  ulUnicodeRange3 = R.U32();
  ulUnicodeRange4 = R.U32();
  R.Read(achVendID, sizeof achVendID);
  fsSelection = R.U16();
  usFirstCharIndex = R.U16();
  usLastCharIndex = R.U16();
  sTypoAscender = R.S16();
  sTypoDescender = R.S16();
  sTypoLineGap = R.S16();
  usWinAscent = R.U16();
  usWinDescent = R.U16();
  // Each early return leaves the later fields as they were, zero in a new table.
  if (version == 0) return;
  ulCodePageRange1 = R.U32();
  ulCodePageRange2 = R.U32();
  if (version == 1) return;
  sxHeight = R.S16();
  sCapHeight = R.S16();
  usDefaultChar = R.U16();
  usBreakChar = R.U16();
  usMaxContext = R.U16();
  if (version <= 4) return;
  usLowerOpticalPointSize = R.U16();
  usUpperOpticalPointSize = R.U16();
}

void TOTFOS2Table::WriteData(TOTFWriter& W) {
  const TOTFHMetricsTable* hmtx = Font ? Font->Hmtx : nullptr;
  // The check for empty metrics protects the call to back() below.
  if (hmtx && hmtx->HasRecords() && !hmtx->Metrics.empty()) {
    // The mean of the non-zero advances of every glyph, rounded; glyphs beyond
    // the metrics share the last one's advance.
    UInt64 sum = 0, count = 0;
    for (const TOTFHMetric& m : hmtx->Metrics)
      if (m.advanceWidth) {
        sum += m.advanceWidth;
        ++count;
      }
    if (const Word last = hmtx->Metrics.back().advanceWidth) {
      // Each entry in LeftSideBearings stands for one more glyph with the last advance; the sum is
      // widened to 64 bits before multiplying.
      sum += UInt64(last) * hmtx->LeftSideBearings.size();
      count += hmtx->LeftSideBearings.size();
    }
    // Adding half the divisor rounds to nearest: advances 500 and 601 plus two glyphs sharing 601
    // give sum 2303, count 4, and 4610 / 8 = 576. With no non-zero advance the old value stays and
    // nothing is divided by zero.
    if (count) xAvgCharWidth = SmallInt((2 * sum + count) / (2 * count));
  }

  W.U16(version);
  W.S16(xAvgCharWidth);
  W.U16(usWeightClass);
  W.U16(usWidthClass);
  W.U16(fsType);
  W.S16(ySubscriptXSize);
  W.S16(ySubscriptYSize);
  W.S16(ySubscriptXOffset);
  W.S16(ySubscriptYOffset);
  W.S16(ySuperscriptXSize);
  W.S16(ySuperscriptYSize);
  W.S16(ySuperscriptXOffset);
  W.S16(ySuperscriptYOffset);
  W.S16(yStrikeoutSize);
  W.S16(yStrikeoutPosition);
  W.S16(sFamilyClass);
  W.Bytes(panose, sizeof panose);
  W.U32(ulUnicodeRange1);
  W.U32(ulUnicodeRange2);
  W.U32(ulUnicodeRange3);
  W.U32(ulUnicodeRange4);
  W.Bytes(achVendID, sizeof achVendID);
  W.U16(fsSelection);
  W.U16(usFirstCharIndex);
  W.U16(usLastCharIndex);
  W.S16(sTypoAscender);
  W.S16(sTypoDescender);
  W.S16(sTypoLineGap);
  W.U16(usWinAscent);
  W.U16(usWinDescent);
  W.U32(ulCodePageRange1);
  W.U32(ulCodePageRange2);
  if (version == 1) return;
  W.S16(sxHeight);
  W.S16(sCapHeight);
  W.U16(usDefaultChar);
  W.U16(usBreakChar);
  W.U16(usMaxContext);
  // The same limit as in reading, where versions up to 4 stop before the optical sizes.
  if (version < 5) return;
  W.U16(usLowerOpticalPointSize);
  W.U16(usUpperOpticalPointSize);
}
