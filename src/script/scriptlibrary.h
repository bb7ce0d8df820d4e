// The standard library's groups of native routines.
#pragma once

#include "script/scriptvalues.h"

class THtScriptGlobal;

// The exception class scripts make with a message and raise.
class ECustomException : public Exception {
  VM_CLASS(ECustomException, Exception)
 public:
  using Exception::Exception;
};

// The array constructor, the plain conversions, TObject with its destructor, the
// console and ECustomException.
void RegisterBasics(THtScriptGlobal* Global);

// The methods of texts, integers and floating-point values.
void RegisterTypeHelpers(THtScriptGlobal* Global);
// Constants, arithmetic, text positions, directories, Sleep and the UTF-8 pair.
void RegisterSystem(THtScriptGlobal* Global);
// TBits, TCollection, the string lists and TList, the shift-state constants and
// TIniFile.
void RegisterClasses(THtScriptGlobal* Global);
// The object list, stack and queue.
void RegisterContainers(THtScriptGlobal* Global);
// TDirectory, TPath and TFile, their changes only where the host allows files.
void RegisterIOHelpers(THtScriptGlobal* Global);
// Ceil, Floor, Power, Sign and the rounding to decimal places.
void RegisterMath(THtScriptGlobal* Global);
// Parts of dates, the starts and ends of years, months and weeks, day counts.
void RegisterDateUtils(THtScriptGlobal* Global);
// Texts, numbers and dates as text, file names and files, Exception, SplitString.
void RegisterSysUtils(THtScriptGlobal* Global);
// The core library's text, colour and byte routines, ObjecttoXML, and the node,
// HTTP, XML and parser classes.
void RegisterLibraryUtils(THtScriptGlobal* Global);
