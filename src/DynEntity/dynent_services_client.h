#pragma once
// What the physics wake-up asks of the client dynamic entities: their type properties, their
// client records and poses, making one physical, and damaging one. The dedicated server loads
// no dynamic entity, so the lists are empty and nothing is made or damaged.
#include <cstdint>

#include "universal/q_shared.h"

struct DynEntityDef;

struct DynEntityProps {
    const char *name;
    bool usePhysics;
};

// The properties of a dynamic-entity type (a definition's `type`); null for an unknown type.
const DynEntityProps *DynEnt_GetEntityProps(int type);
// The definition's index within its draw type's list, -1 when it is not listed.
int DynEnt_GetDefIndex(const DynEntityDef *def, int drawType);
// Model ids as they are, brush ids after every model id and 256 more.
int DynEnt_GetAbsoluteId(int id, int drawType);
// The client record's physics object (null while the entity is not physical) and pose origin.
void *DynEnt_GetClientPhysObj(int id, int drawType);
void DynEnt_GetClientPoseOrigin(int id, int drawType, vec3_t origin);
void DynEntCl_CreatePhysObj(const DynEntityDef *def, int id, int drawType);
void DynEntCl_Damage(int localClientNum, int id, int drawType, const vec3_t point, const vec3_t direction,
                     int damage);
