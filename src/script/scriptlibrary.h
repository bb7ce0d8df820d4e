// The standard library's groups of native routines.
#pragma once

class THtScriptGlobal;

// Constants, arithmetic, text positions, directories, Sleep and the UTF-8 pair.
void RegisterSystem(THtScriptGlobal* Global);
// Ceil, Floor, Power, Sign and the rounding to decimal places.
void RegisterMath(THtScriptGlobal* Global);
// Parts of dates, the starts and ends of years, months and weeks, day counts.
void RegisterDateUtils(THtScriptGlobal* Global);
