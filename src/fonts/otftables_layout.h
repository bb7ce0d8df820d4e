// kern, GPOS and GSUB. They are kept as their bytes and written back exactly as
// read; shaping reads them from these classes.
#pragma once

#include "fonts/otffont.h"

class TOTFKerningTable : public TOTFUnknownTable {
  VM_CLASS(TOTFKerningTable, TOTFUnknownTable)
 public:
  using TOTFUnknownTable::TOTFUnknownTable;
};

class TOTFGPOSTable : public TOTFUnknownTable {
  VM_CLASS(TOTFGPOSTable, TOTFUnknownTable)
 public:
  using TOTFUnknownTable::TOTFUnknownTable;
};

class TOTFGSUBTable : public TOTFUnknownTable {
  VM_CLASS(TOTFGSUBTable, TOTFUnknownTable)
 public:
  using TOTFUnknownTable::TOTFUnknownTable;
};
