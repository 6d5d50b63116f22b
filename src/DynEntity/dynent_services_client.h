#pragma once
// What the physics wake-up asks of the client dynamic entities: their client records and poses,
// making one physical, and damaging one. The dedicated server simulates no dynamic entity, so
// none is physical and nothing is made or damaged.
#include <cstdint>

#include "universal/q_shared.h"

struct DynEntityDef;

// The client record's physics object (null while the entity is not physical) and pose origin.
void *DynEnt_GetClientPhysObj(int id, int drawType);
void DynEnt_GetClientPoseOrigin(int id, int drawType, vec3_t origin);
void DynEntCl_CreatePhysObj(const DynEntityDef *def, int id, int drawType);
void DynEntCl_Damage(int localClientNum, int id, int drawType, const vec3_t point, const vec3_t direction,
                     int damage);
