#pragma once
// The map's script-only entities as client script structs (made through the struct script's
// createstruct from their spawn variables), the typed setting of one script field from map
// text, and the start of the level's client scripts once the structs exist.

struct SpawnVar;

// Pushes the value text converted by the type the client scripts declare for the key; the
// field id, or 0 (nothing pushed) when no client script declares such a field.
unsigned int CG_SetEntityScriptVariableInternal(const char *key, const char *value);
// The level editor's update of one field of a struct: the key's converted value stored in it.
void CG_SetEntityScriptVariableInternal(unsigned int structId, const char *key, const char *value);
// A new struct from the struct script's createstruct with the block's fields; 0 when none is made.
unsigned int CScr_CreateStructFromSpawnVars(const SpawnVar *spawnVar);
// The struct of the client game's current block when it names a "script_noteworthy".
void CScr_CreatePathnodeStruct();
// Runs initstructs and makes the structs of every map entity that is one.
void CScr_InitStructs();
// The structs of the blocks from the current parse point of the entity text to its end.
void CScr_CreateStructsFromEntityText();
// The level's client script main, the game type's precache callback when asked, the
// finalizing callback, the client field layout and the autoexec functions.
void CScr_RunLevelMain(bool precacheGameType);
// The client scripts' part of a map restart: the instance starts over, the structs are made
// again, the client game respawns its entities (respawnEntities, when given), the actor types
// precache again, the footstep tables reload and the level starts without the game type's
// precache, then the game type's start callback runs.
void CScr_MapRestart(int localClientNum, void (*respawnEntities)(int localClientNum));

// The level editor's live update looks client structs up by origin through a find function the
// client script would provide; none is named for it, so there is none and no struct is found.
bool CG_Scr_HasFindStruct();
unsigned int CG_Scr_FindStruct(const float *origin);
