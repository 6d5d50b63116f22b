#pragma once
// The client game's builtin method tables and their lookup, the self reference every client
// method turns into a client entity, and the local-client argument check the client builtins
// share.
#include <span>

#include "cgame/cg_local.h"
#include "cgame/cscr_builtins.h"
#include "clientscript/scr_builtin_table.h"
#include "clientscript/scr_entity.h"

enum : int {
    // 1024 snapshot entities, then the client-only ones.
    CSCR_MAX_ENTITIES = CG_MAX_SNAPSHOT_ENTITIES + CG_MAX_FAKE_ENTITIES,
};

// The handler of a builtin method by its exact name, or null: the common methods, then the
// multiplayer methods. On success the name pointer becomes the table's own text and the
// developer flag and argument bounds are filled; without a match they are left as they were.
BuiltinMethod CScr_GetMethod(const char **pName, int *developer, int *minArgs, int *maxArgs);
BuiltinMethod CScr_GetMethodMP(const char **pName, int *developer, int *minArgs, int *maxArgs);
// The rows of the common or the multiplayer method table, in table order, for checks.
std::span<const CScrBuiltinDef> CScr_GetMethodTable(bool multiplayer);

// The client entity a method works on: the predicted player entity for the local player's own
// number, else the entity of that number. A self that is not an entity raises "not an entity";
// null after a raised error (the caller returns at once).
centity_t *CScr_GetSelf(scr_entref_t entref);
// The integer argument naming a local client; -1 after the error it raises for any other.
int CScr_GetLocalClientNumArg(unsigned int index);
// The same, also requiring that local client in game (the callers read its predicted state).
int CScr_GetLocalClientInGameArg(unsigned int index);

// The handler of the rows that do nothing and return undefined.
void CScr_EmptyFunction();
void CScr_EmptyMethod(scr_entref_t entref);
