#pragma once
// What the script system needs of the client script functions before they exist: the native field
// accessors of client script entities and the builtin lookups. No client entity and no client
// builtin exists in the server.
#include "clientscript/scr_vm.h"

bool CScr_SetEntityFieldValue(unsigned int classnum, int entnum, int clientNum, unsigned int offset);
void CScr_GetEntityFieldValue(unsigned int classnum, int entnum, int clientNum, unsigned int offset);
// The client game's builtin function and method lookups: none is found.
BuiltinFunction CScr_GetFunction(const char **pName, int *type, int *minArgs, int *maxArgs);
BuiltinMethod CScr_GetMethod(const char **pName, int *type, int *minArgs, int *maxArgs);
