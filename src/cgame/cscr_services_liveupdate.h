#pragma once
// What the level editor's live update asks of the client script functions: creating a client
// script struct from spawn vars and setting its fields. No client script instance runs in the
// dedicated server, so no struct is created.

struct SpawnVar;

unsigned int CScr_CreateStructFromSpawnVars(const SpawnVar *spawnVar);
// One key of the struct, converted by the field's type.
void CG_SetEntityScriptVariableInternal(unsigned int structId, const char *key, const char *value);
