#pragma once
// What the entity events ask of the weapons, HUD, compass, physics and client parts of
// the client game before those are built. Each stand-in only counts its calls (by name), so
// that an event's reaction can be followed; the answers are those of a client with nothing
// loaded: no EMP, no riot shield, no missile camera, no impact effects.
#include <cstdint>

#include "bgame/bg_services_cmd.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_local.h"
#include "cgame/cg_rumble.h"

struct FxEffectDef;
struct Material;

// The calls made to the stand-ins below since the last reset, by function name.
int CG_EventStandInCalls(const char *name);
// The argument text of the newest call of a stand-in; empty when it was not called.
const char *CG_EventStandInLastArgs(const char *name);
void CG_ResetEventStandIns();

// Weapons.
void CG_PrepOffhandEvent(int localClientNum, centity_t *cent, int eventParm, bool localView);
void CG_UseOffhandEvent(int localClientNum, centity_t *cent, int eventParm, bool localView);
void CG_SelectOffhandWeapon(int localClientNum, int offhand);
void CG_OffhandEmptyEvent(int localClientNum);
bool CG_IsRiotShieldEntity(int localClientNum, int entnum);
void CG_PickupRaiseCheck(int localClientNum, const player_state_t *ps);
void CG_ClearLoopingWeaponSound(int localClientNum, uint32_t soundEntHandle);
// The prone switch away from a carried killstreak weapon: the remembered previous weapon, else
// the next one.
void CG_SwitchFromProneBlockingWeapon(int localClientNum);
void CG_SelectOffhandFromPickup(int localClientNum, Weapon weapon);
bool CG_HasWeaponSelection(int localClientNum);
bool CG_HasOffhandSelection(int localClientNum);
void CG_ResetWeaponLifeState(int localClientNum);
void CG_SetEquippedOffhand(int localClientNum, Weapon offhand);

// Client.
void CL_ClearAdsToggle(int localClientNum);
void CL_SetInputWord(int localClientNum, int value);

// Physics, ragdolls, dynamic entities, glass and destructibles.
void Phys_ObjSetFlag(int physObjId, int flag);
void Phys_ObjScaleBuoyancy(int physObjId, float scale);
void CG_StartRagdoll(int localClientNum, centity_t *cent);
void Ragdoll_SetStateFlag(int ragdollHandle, int flag);
void Ragdoll_PinToEntity(int ragdollHandle, int bone, int entnum);
void Ragdoll_Launch(int ragdollHandle, const float *impulse, int eventParm);
void CG_LaunchVehicle(int localClientNum, centity_t *cent, const float *point, const float *impulse, bool absolute);
void CG_DestructibleDisablePieces(int localClientNum, int destructible);
void CG_MeleeDynEntsAndGlass(int localClientNum, centity_t *cent);
void CG_DynEntCreateEvent(int localClientNum, const entity_state_t *es, const FxEffectDef *attachedFx);
void CG_GlassRadiusDamage(int localClientNum, const float *position, float inner, float outer, float radius,
                          int meansOfDeath);
void CG_PushPhysObjFromExplosion(int localClientNum, int physObjId, const float *position, const float *force);

// The renderer's HUD icon of a name with its own size (the material stays null here).
void R_FindHudIcon(const char *name, Material **material, float *width, float *height);
// The pose's wetness of an entity (negative: drying).
void CG_SetEntityWetness(int localClientNum, int entnum, float wetness);


// Footsteps of animated entities: the entity's own surface (-1 for none), the surface under a
// point, the entity's species (0 a dog), the extra alias of fast steps (0 for none) and the step
// effect.
int CG_GetEntityFootstepSurface(int localClientNum, const centity_t *cent);
int CG_FootstepGroundSurface(const float *position);
int CG_GetEntitySpecies(const centity_t *cent);
uint32_t CG_GetEntityFootstepExtraAlias(int localClientNum, const centity_t *cent);
void CG_SpawnFootstepEffect(int localClientNum, const FxEffectDef *fx, const float *position, const float (*axis)[3]);

struct VehicleDef;
// The weapon index of a gunner slot (0 .. 3) of a vehicle; 0 for none.
int CG_GetVehicleGunnerWeapon(const VehicleDef *vehicle, int slot);

// Note tracks: the bone of a footstep note in the footstep bone table (false when the table has
// none).
bool CG_FindFootstepNoteBone(unsigned int noteId, int *bone);

// The event's weapon on a surface: the impact effect and sound (null for none), defined with the bullet impacts.
void CG_GetWeaponImpactEffects(Weapon weapon, int surfType, const FxEffectDef **fx, const char **sound);
