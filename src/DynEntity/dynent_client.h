#pragma once
// The client's dynamic entities: every map-placed one sleeps at its placement in the two client
// collision worlds until something wakes it, then moves with a rigid body until the physics lets
// the body go. Scripts, events and destructibles spawn extra model entities into the slots behind
// the placed models, within a budget, evicting the farthest and fading spawned debris. Only the
// first active local client runs any of this; a dedicated server has none.
#include <cstdint>

#include "physics/phys_objects.h"
#include "universal/q_shared.h"

struct DynEntityClient;
struct DynEntityDef;
struct DynEntityPose;
struct PhysPreset;
struct XModel;
struct msg_t;

enum : int {
    DYNENT_FADE_LIST_SIZE = 32,
    DYNENT_FADE_START_MS = 25000,
    DYNENT_FADE_LENGTH_MS = 1000,
};

void DynEntCl_InitEntities(int localClientNum);
void DynEntCl_Shutdown(int localClientNum);
void DynEntCl_ProcessEntities(int localClientNum, int time);

// The first active local client, the one whose game owns the client dynents; -1 without one.
int DynEntCl_PrimaryLocalClient();
// The same, 0 without one: the local client whose clock and effects the bookkeeping uses.
int DynEntCl_ClientGameOwner();

physObjId DynEntCl_CreatePhysObj(const DynEntityDef *def, DynEntityClient *client, const DynEntityPose *pose);
// Drops the rigid body; the physics constraints went with it.
void DynEntCl_DestroyPhysObj(const DynEntityDef *def, DynEntityClient *client);
// The rigid body, made when missing; null when the type does not move or creation failed.
physObjId DynEntCl_EnsurePhysObj(const DynEntityDef *def, DynEntityClient *client, const DynEntityPose *pose);

void DynEntCl_LinkModel(int id);
void DynEntCl_LinkBrush(int id);
void DynEntCl_Link(int id, int drawType);
void DynEntCl_Unlink(int id, int drawType);
void DynEntCl_SetEnabled(int absId, bool enable);

// Spawns an extra model entity at the placement and, for a type that moves, launches it (launch
// kind and vector as the physics launch takes them; launchPoint may be null for the centre of
// mass). The preset is used when the model has none. Returns the model dynEntId, or -1 when
// every extra slot is taken.
int DynEntCl_Create(XModel *model, const float quat[4], const vec3_t origin, const vec3_t launchPoint,
                    const vec3_t launchVector, int launchKind, PhysPreset *preset);
void DynEntCl_Launch(int absId, const vec3_t launchVector, const vec3_t launchPoint);
void DynEntCl_FreeExtra(int id);
int DynEntCl_ExtraCount();

void DynEntCl_AddToFadeList(int id, int drawType);
void DynEntCl_UpdateFade(int time);
int DynEntCl_FadeListCount();

// The absId of the first definition (models, then brushes) named so; 0xFFFF for none.
uint16_t DynEntCl_GetByTargetname(const char *name);
// Returns to the client script a new array of the dynent script objects of every definition
// named so (models, then brushes), or of every definition for a null name.
void DynEntCl_GetArrayByTargetname(const char *name);

void DynEntCl_OnZoneLoaded();
void DynEntCl_OnModelsFlushed();

// The game state's dynamic-entity block: poses and velocities of the entities that moved.
void DynEntCl_ParseGameState(msg_t *msg, int localClientNum);

void DynEntCl_SetShaderFraction(int id, int drawType, float frac);
float DynEntCl_GetShaderFraction(int id, int drawType);

// The light entity that a light constraint of the map moves.
void DynEntCl_AttachLightConstraint(int localClientNum, int entityNum, int primaryLightIndex);
