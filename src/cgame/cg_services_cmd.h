#pragma once
// The client game's accessors as the engine core uses them. The dedicated server has no
// client game: its globals never exist and no client entity can be reached.

struct cg_t;
struct centity_t;

enum : int {
    CG_MAX_ENTITIES = (1 << 10) + 768,
};

// Null while the client game's globals do not exist.
cg_t *CG_GetLocalClientGlobals(int localClientNum);
// The client number of the client game's own player; -1 while no client game runs.
int CG_GetClientNum(int localClientNum);
// Test-only: the client number a test's client game stands in with (-1 restores none).
void CG_SetClientNumForTest(int clientNum);
// Raises ERR_DROP on the dedicated server.
centity_t *CG_GetEntity(int localClientNum, int entityIndex);
// The CG_MAX_ENTITIES client entities a test stands in with; null restores the dedicated
// server's none.
void CG_SetEntitiesForTest(centity_t *entities);
