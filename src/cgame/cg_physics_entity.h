#pragma once
// Client entities the server simulates as rigid bodies (physics missiles): each is mirrored by a
// client physics object made from its model or brush model, pushed again whenever the server
// counts a new impulse, and drawn where that object is.
#include <cstdint>

#include "cgame/cg_local.h"
#include "physics/phys_objects.h"

// Bits of centity_t::flags that the entity events set for the entity's physics object.
enum : uint32_t {
    CENT_FLAG_PHYS_FLOAT_LONGER = 1u << 23,
    CENT_FLAG_PHYS_FORCE_BUOYANCY = 1u << 24,
};

// The physics object flags those bits give.
enum : uint32_t {
    CG_PHYS_OBJ_FLAG_FLOAT_LONGER = 0x4,
    CG_PHYS_OBJ_FLAG_FORCE_BUOYANCY = 0x10,
    // The collision flag the first active local client's objects carry.
    CG_PHYS_OBJ_COLLISION_FLAG_PRIMARY = 0x2,
};

// The contents of the entity's geometry the object is made of.
#define CG_PHYS_ENTITY_CONTENTS 0x280EC93

// The missile's pose from its physics object, made when it has none yet (it needs its model
// instance or a brush model). An object that could not be made leaves the entity at its
// trajectory bases. Only for both trajectories of type TR_PHYSICS; anything else is left alone.
void CG_UpdatePhysicsEntity(centity_t *cent, int localClientNum);
// Makes the entity's physics object from its trajectory bases; on failure the entity keeps
// the failed marker (-1) and a line is printed.
void CG_CreatePhysicsEntity(int localClientNum, centity_t *cent);
// The entity's pose from its live physics object (nothing without one).
void CG_GetPhysObjPose(centity_t *cent);

// Drops the entity's live physics object, if any, and clears its id (the failed marker stays).
// True when there was one.
bool CG_DestroyEntityPhysObj(centity_t *cent);
// The entity's live physics object; null for none or the failed marker.
physObjId CG_EntityPhysObj(const centity_t *cent);

// For the dynamic entities' bullet pushes: the physics object a client entity moves with and the
// preset of its model's instance (none for either without a running client game).
struct PhysPreset;
physObjId CG_GetEntityPhysObj(int localClientNum, int entityNum);
const PhysPreset *CG_GetEntityModelPreset(int localClientNum, int entityNum);
