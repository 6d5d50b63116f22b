#pragma once
// Bullet impacts: the choice of impact effect and sound by impact kind and surface, the hits the
// server reports (world and entity hits, hits on clients) and the ones the client's own bullet
// simulation finds, with their sounds, effects, script notifies and shield marks.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "universal/q_shared.h"

struct CgameGlobals;
struct FxEffectDef;
struct centity_t;

enum : int {
    CG_IMPACT_FLAG_HEAD = 1,
    CG_IMPACT_FLAG_FLESH_ALT = 2,
    CG_IMPACT_FLAG_EXIT = 4,
    CG_IMPACT_FLAG_WATER = 8,
    CG_IMPACT_FLAG_VEHICLE_ARMOR = 16,
    CG_IMPACT_FLAG_VEHICLE_LOCOMOTION = 32,
    CG_IMPACT_SURFACES = 32,
    CG_IMPACT_BONE_LIMIT = 256,
    CG_IMPACT_NO_BONE = 254,
};

// Where an impact's effect sits in the impact table and which alias it sounds: row -1 for none,
// sound null for none.
struct CgImpactChoice {
    int row;
    int column;
    const char *sound;
};

// The per-surface alias names, built once from the prefixes and the surface names.
void CG_RegisterImpactSounds();
// Surface types outside 0..31 choose nothing.
CgImpactChoice CG_ChooseImpact(Weapon weapon, int surfType, int flags);
void CG_GetImpactEffectAndSound(Weapon weapon, int surfType, int flags, const FxEffectDef **fx, const char **sound);
// The effect and the sound alias id of a bullet impact type (1 to 5: small, large, armour
// piercing, extreme, shotgun) on a surface type, for the dynamic entities' impacts; none for any
// other type or a surface out of range.
// Whether the position lies in a client-spawned volume marked for impacts. No map entity marks
// one, so none does.
bool CG_PointInImpactVolume(int localClientNum, const vec3_t position);
void CG_GetWeaponImpactEffects(int impactType, int surfaceType, const FxEffectDef **effect, unsigned int *soundId);

// Values from events are range-checked here: an entity, surface (0..31) or bone (0..255, or 254
// for none) out of range gives no effect and no sound.
void CG_BulletImpact(const vec3_t start, const vec3_t position, int localClientNum, int shooter, int hitEnt,
                     Weapon weapon, const vec3_t normal, int surfType, int flags, int surfFlags, int bone);
void CG_BulletHitEvent(int localClientNum, int shooter, int hitEnt, Weapon weapon, const float *start,
                       const float *position, const float *dir, int surfType, int event, int un1, int bone);
void CG_BulletHitClientEvent(int localClientNum, const float *position, int shooter, int hitEnt, Weapon weapon,
                             const float *start, int surfType, int event);

// A valid script mover with flag bit 0 (the flag script sets with setscriptmoverflag, the one a
// planted shield carries): bullets stop on it and mark it rather than pass through.
bool CG_IsBulletDamageScriptMover(int localClientNum, const centity_t *cent);

// Blood shows only while the profile's mature setting and the client game's allow it.
bool CG_IsMatureContentShown();

void CalcMuzzlePoint(int localClientNum, const centity_t *cent, const char *tagName, vec3_t out);
void CG_RandomImpactAxis(const vec3_t normal, vec3_t right, vec3_t up);
int CG_RedirectImpactToCorpse(int localClientNum, int playerEnt);
CgameGlobals *CG_GetLocalGlobalsViewingEntity(int localClientNum, int entnum);
void CG_GetEntityEyePosition(int localClientNum, int entnum, vec3_t origin);
// Where an entity looks: the viewing local client's own view, else the view angles the entity pass
// stored for the client (no angles, so straight along +x, for a client the game knows nothing of).
void CG_GetEntityViewDirection(int localClientNum, int entnum, vec3_t forward, vec3_t right, vec3_t up);
