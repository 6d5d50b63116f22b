#pragma once
// Handlers of the client builtins whose families are not built yet.
#include "clientscript/scr_entity.h"

// Takes its arguments as the linker's bounds allow and returns undefined.
void CScr_UnbuiltFunction();
void CScr_UnbuiltMethod(scr_entref_t entref);
