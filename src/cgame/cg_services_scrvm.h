#pragma once
// What the script system needs of the client script functions before they exist: the native field
// accessors of client script entities and the builtin method lookup. No client entity and no
// client builtin method exists in the server.
#include "clientscript/scr_vm.h"

bool CScr_SetEntityFieldValue(unsigned int classnum, int entnum, int clientNum, unsigned int offset);
void CScr_GetEntityFieldValue(unsigned int classnum, int entnum, int clientNum, unsigned int offset);
// The client game's builtin method lookup: none is found.
BuiltinMethod CScr_GetMethod(const char **pName, int *type, int *minArgs, int *maxArgs);
