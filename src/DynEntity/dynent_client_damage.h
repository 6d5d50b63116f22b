#pragma once
// What shots, melee swings and explosions do to the client's dynamic entities: pushes scaled by
// their presets, damage to the client's copy of their health, destruction with its effect, sound
// and pieces, and burning. Also the bone tag of a hit location, which the server's combat uses.
#include <cstdint>

#include "physics/phys_objects.h"
#include "universal/q_shared.h"

struct FxEffectDef;
struct TraceResults;
struct WeaponDef;

enum : int {
    DYNENT_BURN_LIST_SIZE = 16,
    DYNENT_SURFACE_TYPE_COUNT = 32,
};

// The script string of the hit location's bone tag (0 when the location has none or the name
// was never interned); false without a tag.
bool HitLoc_GetBoneTag(int hitLoc, unsigned int *tag);

bool DynEntCl_ShouldProcess(int localClientNum, int entityNum);
// Traces the client dynents from start to end and pushes the one hit; true with its hit point,
// shot direction, id and draw type.
bool DynEntCl_DynEntImpactEvent(const vec3_t end, vec3_t hitPos, int localClientNum, int attackerEntityNum,
                                const vec3_t start, bool isMelee, vec3_t dir, uint16_t *dynEntId, int *drawType);
// A bullet that hit a client entity: its ragdoll bone and its physics object are pushed.
void DynEntCl_EntityImpactEvent(const TraceResults *trace, int localClientNum, int attackerEntityNum,
                                const vec3_t start, const vec3_t hitPos, bool isMelee);
bool DynEntCl_BulletHit(int localClientNum, int attackerEntityNum, const vec3_t start, const vec3_t end,
                        const WeaponDef *weaponDef);
// The attacker's melee swing: up to five traces from its eye, the first hit damaged once.
void DynEntCl_MeleeHit(int localClientNum, int attackerEntityNum);
void DynEntCl_ExplosionEvent(int localClientNum, bool is2D, const vec3_t origin, float innerRadius, float outerRadius,
                             const vec3_t direction, float scale, int innerDamage, int outerDamage,
                             bool respectNoDamage);
void DynEntCl_DirectionalImpulse(int localClientNum, const vec3_t origin, const vec3_t direction, float radius,
                                 float minAbsCos);
void DynEntCl_Damage(int localClientNum, int dynEntId, int drawType, const vec3_t hitPos, const vec3_t hitDir,
                     int damage);
void DynEntCl_BreakIntoPieces(int localClientNum, int dynEntId, int drawType, const vec3_t hitPos,
                              const vec3_t hitDir);
// The attacker's weapon's impact effect and sound for the surface type; a type outside the
// table plays nothing.
void DynEntCl_PlayImpactEffects(int attackerEntityNum, int surfaceType, int localClientNum, const vec3_t hitPos,
                                const TraceResults *trace);
uint32_t DynEntCl_PlayFxOnDynEnt(const FxEffectDef *effect, int absId);
// The solid dynents of a draw type in the box, the nearest "dynEnt_explodeMaxEnts" when more;
// list holds 4096 ids.
int DynEntCl_GetExplosionEntities(const vec3_t origin, const vec3_t mins, int drawType, const vec3_t maxs,
                                  uint16_t *list, bool is2D);
// The burn effect on a dynent on or off; each frame's bookkeeping of the burning ones.
void DynEntCl_SetBurning(int dynEntId, int drawType, bool burning);
void DynEntCl_UpdateBurning();
int DynEntCl_BurnListCount();
