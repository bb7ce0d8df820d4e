// The property codes (sprms) of binary Word documents that the reader acts on, by
// their names in the file format.
#pragma once

#include "rtl/sysutils.h"

// Character properties.
constexpr Word sprmCFRMarkDel = 0x0800;
// The code's top three bits give the size of its operand, which lets a reader step over a code it
// does not act on. 0x0802 >> 13 is 0, a single byte.
constexpr Word sprmCFFldVanish = 0x0802;
constexpr Word sprmCFData = 0x0806;
// A toggle: besides 0 and 1 its byte may be 0x80, take the style's value, or 0x81, take the
// opposite of it, so it cannot be read as a plain flag.
constexpr Word sprmCFBold = 0x0835;
constexpr Word sprmCFItalic = 0x0836;
constexpr Word sprmCFStrike = 0x0837;
constexpr Word sprmCFShadow = 0x0839;
constexpr Word sprmCFSmallCaps = 0x083A;
constexpr Word sprmCFCaps = 0x083B;
constexpr Word sprmCFVanish = 0x083C;
constexpr Word sprmCFImprint = 0x0854;
constexpr Word sprmCFSpec = 0x0855;
constexpr Word sprmCFEmboss = 0x0858;
constexpr Word sprmCFBiDi = 0x085A;
constexpr Word sprmCHighlight = 0x2A0C;
constexpr Word sprmCKul = 0x2A3E;
// A one-byte palette index. sprmCCv holds the text colour as a full four-byte value, and a run may
// carry both.
constexpr Word sprmCIco = 0x2A42;
constexpr Word sprmCIss = 0x2A48;
constexpr Word sprmCFDStrike = 0x2A53;
constexpr Word sprmCIstd = 0x4A30;
constexpr Word sprmCHps = 0x4A43;
constexpr Word sprmCHpsPos = 0x4845;
constexpr Word sprmCRgFtc0 = 0x4A4F;
constexpr Word sprmCBrc80 = 0x6865;
constexpr Word sprmCCv = 0x6870;
constexpr Word sprmCCvUl = 0x6877;
constexpr Word sprmCPicLocation = 0x6A03;
constexpr Word sprmCSymbol = 0x6A09;
constexpr Word sprmCDxaSpace = 0x8840;
constexpr Word sprmCShd = 0xCA71;
constexpr Word sprmCBrc = 0xCA72;

// Paragraph properties.
constexpr Word sprmPJc80 = 0x2403;
// Bits 10 to 12 give the group: (0x2405 >> 10) & 7 is 1, paragraph, where 0x0835 gives 2,
// character, 0x3009 gives 4, section, and 0x3403 gives 5, table.
constexpr Word sprmPFKeep = 0x2405;
constexpr Word sprmPFPageBreakBefore = 0x2407;
constexpr Word sprmPFInTable = 0x2416;
constexpr Word sprmPFTtp = 0x2417;
constexpr Word sprmPFWidowControl = 0x2431;
constexpr Word sprmPFWordWrap = 0x2434;
constexpr Word sprmPFBiDi = 0x2441;
constexpr Word sprmPFInnerTableCell = 0x244B;
constexpr Word sprmPFInnerTtp = 0x244C;
constexpr Word sprmPJc = 0x2461;
constexpr Word sprmPIlvl = 0x260A;
constexpr Word sprmPPc = 0x261B;
constexpr Word sprmPOutLvl = 0x2640;
constexpr Word sprmPIlfo = 0x460B;
constexpr Word sprmPDyaLine = 0x6412;
// The older border form: 0x6424 >> 13 is 3, a fixed four bytes. sprmPBrcTop, 0xC64E, gives 6, a
// length followed by data, so the two need different decoding.
constexpr Word sprmPBrcTop80 = 0x6424;
constexpr Word sprmPBrcLeft80 = 0x6425;
constexpr Word sprmPBrcBottom80 = 0x6426;
constexpr Word sprmPBrcRight80 = 0x6427;
// The operand is a position in the Data stream, where the real property list is stored.
constexpr Word sprmPHugePapx = 0x6646;
constexpr Word sprmPItap = 0x6649;
constexpr Word sprmPDtap = 0x664A;
constexpr Word sprmPDxaRight80 = 0x840E;
constexpr Word sprmPDxaLeft80 = 0x840F;
constexpr Word sprmPDxaLeft180 = 0x8411;
constexpr Word sprmPDxaAbs = 0x8418;
constexpr Word sprmPDyaAbs = 0x8419;
constexpr Word sprmPDxaWidth = 0x841A;
constexpr Word sprmPDxaRight = 0x845D;
constexpr Word sprmPDxaLeft = 0x845E;
constexpr Word sprmPDxaLeft1 = 0x8460;
constexpr Word sprmPDyaBefore = 0xA413;
constexpr Word sprmPDyaAfter = 0xA414;
constexpr Word sprmPChgTabsPapx = 0xC60D;
// A length byte of 255 here is not a length; the size then follows from the tab counts in the
// operand.
constexpr Word sprmPChgTabs = 0xC615;
constexpr Word sprmPShd = 0xC64D;
constexpr Word sprmPBrcTop = 0xC64E;
constexpr Word sprmPBrcLeft = 0xC64F;
constexpr Word sprmPBrcBottom = 0xC650;
constexpr Word sprmPBrcRight = 0xC651;

// Table properties.
constexpr Word sprmTFCantSplit = 0x3403;
constexpr Word sprmTFCantSplit90 = 0x3619;
constexpr Word sprmTFBiDi = 0x560B;
constexpr Word sprmTDyaRowHeight = 0x9407;
constexpr Word sprmTTableBorders80 = 0xD605;
// Its length field is two bytes, not one, and holds one more than the number of bytes after it.
constexpr Word sprmTDefTable = 0xD608;
constexpr Word sprmTDefTableShd80 = 0xD609;
constexpr Word sprmTDefTableShd = 0xD612;
constexpr Word sprmTTableBorders = 0xD613;
constexpr Word sprmTBrcTopCv = 0xD61A;
constexpr Word sprmTBrcRightCv = 0xD61D;
constexpr Word sprmTVertMerge = 0xD62B;

// Section properties.
constexpr Word sprmSBkc = 0x3009;
constexpr Word sprmSFTitlePage = 0x300A;
constexpr Word sprmSDyaTop = 0x9023;
constexpr Word sprmSDyaBottom = 0x9024;
constexpr Word sprmSDyaHdrTop = 0xB017;
constexpr Word sprmSDyaHdrBottom = 0xB018;
constexpr Word sprmSXaPage = 0xB01F;
constexpr Word sprmSYaPage = 0xB020;
constexpr Word sprmSDxaLeft = 0xB021;
constexpr Word sprmSDxaRight = 0xB022;
