#pragma once
// What the xdolls ask of the client game's entities before it is built: the world pose of a tag
// on a client entity and whether the entity still stands with its destructible record. The
// dedicated server has no client entities, so neither is ever available.
#include "universal/q_shared.h"

// False when the entity, its model instance or the tag is unavailable.
bool CG_DObjGetWorldTagMatrix(int localClientNum, int entityIndex, unsigned int tagName, vec3_t axis[3],
                              vec3_t origin);
// The entity is in the next snapshot and still has its destructible record.
bool CG_EntityHasDestructible(int localClientNum, int entityIndex);

// A client game a test stands in with; null restores the dedicated server's.
struct CgEntityServices {
    bool (*getWorldTagMatrix)(int localClientNum, int entityIndex, unsigned int tagName, vec3_t axis[3],
                              vec3_t origin);
    bool (*hasDestructible)(int localClientNum, int entityIndex);
};
void CG_SetEntityServicesForTest(const CgEntityServices *services);
