#pragma once
// The int() and float() casts both script instances give their scripts: each reads argument 0 of
// the running builtin of that instance and returns the cast value to it.
#include "clientscript/scr_variable.h"

// A text: the number of its leading digits; a float: truncated toward zero; an int: itself; any
// other type raises "cannot cast %s to int".
void Scr_CastToInt(scriptInstance_t inst);
// A text: the number its longest leading decimal part spells, 0 for none or for one beyond a
// float's range; a float or an int: as a float; any other type raises "cannot cast %s to float".
void Scr_CastToFloat(scriptInstance_t inst);

