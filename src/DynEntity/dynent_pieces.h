#pragma once
// The loose pieces of broken dynents: one box body per piece model of the dynent's pieces set,
// thrown out from the break and drawn from its body every frame. Pieces live until the client
// game lets them all go (map end, client restart).
#include <cstdint>

#include "physics/phys_objects.h"
#include "universal/q_shared.h"

struct PhysPreset;
struct XModel;
struct XModelPieces;

enum : int {
    DYNENT_PIECES_MAX = 100,
};

struct DynEntPiece {
    XModel *model;
    physObjId body;
    uint16_t lightingHandle;
    uint8_t active;
};

void DynEntPieces_Spawn(int localClientNum, const XModelPieces *pieces, const vec3_t origin, const vec3_t axis[3],
                        const vec3_t hitPos, const vec3_t hitDir);
physObjId DynEntPieces_CreatePhysObj(const PhysPreset *preset, const char *modelName, int surfaceType,
                                     const vec3_t mins, const vec3_t maxs, const vec3_t position, const float quat[4],
                                     const vec3_t velocity, const vec3_t angularVelocity);
// The renderer's scene pass: every active piece at its body's placement.
void DynEntPieces_AddDrawSurfs();
// Destroys every piece's body and empties the list.
void DynEntPieces_Clear();
int DynEntPieces_Count();
const DynEntPiece *DynEntPieces_Get(int index);
