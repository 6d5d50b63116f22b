#pragma once
// What the client dynent files share among themselves: the constraint, burning and eviction
// steps that the lifecycle calls, and the physics launch.
#include "physics/phys_objects.h"
#include "universal/q_shared.h"

struct DynEntityClient;
struct DynEntityDef;
struct DynEntityPose;
struct PhysPreset;

// A model body this far down has fallen out of the world.
constexpr float DYNENT_OUT_OF_PLAY_Z = -10000.0f;

void DynEntCl_FreeFarthestExtra();

// Constraints of the definition's four slots.
void DynEntCl_CreateConstraints(const DynEntityDef *def);
void DynEntCl_UpdateConstraints(const DynEntityDef *def, int localClientNum, DynEntityClient *client);
void DynEntCl_UpdateLightConstraints(const DynEntityPose *pose, const DynEntityDef *def);
void DynEntCl_ReleaseLights(const DynEntityDef *def);

void DynEntCl_ClearBurnList();

// Pushes a body from a point with the launch vector as the force; the kinds differ only in what
// the script or event meant, so the push is the same for every kind.
void DynEnt_PhysLaunch(physObjId body, const vec3_t point, const vec3_t launchVector, int launchKind,
                       const PhysPreset *preset);
