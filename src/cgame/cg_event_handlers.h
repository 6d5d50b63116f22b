#pragma once
// The reactions of the events that need more than a line: obituaries and revive lines, hit
// indicators, explosions and their radius damage, effects at an entity or on its tags, the
// invalid-command hints, pickups, reload sound stops, the movement callbacks of the scripts and
// the physics launch of bodies and vehicles.
#include "bgame/bg_weapon_value.h"
#include "cgame/cg_local.h"
#include "game/g_means_of_death.h"

struct FxEffectDef;
struct WeaponDef;

enum : int {
    INVALID_CMD_NONE = 0,
    INVALID_CMD_NO_AMMO = 1,
    INVALID_CMD_NO_FRAG_GRENADE = 2,
    INVALID_CMD_NO_SPECIAL_GRENADE = 3,
    INVALID_CMD_NO_EQUIPMENT = 5,
    INVALID_CMD_STAND_BLOCKED = 6,
    INVALID_CMD_CROUCH_BLOCKED = 7,
    INVALID_CMD_PRONE_BLOCKED = 8,
    INVALID_CMD_TARGET_TOO_CLOSE = 9,
    INVALID_CMD_LOCKON_REQUIRED = 10,
    INVALID_CMD_NOT_ENOUGH_CLEARANCE = 11,
    INVALID_CMD_CANT_PLACE_TURRET = 12,
    INVALID_CMD_CANT_EQUIP_PRONE = 13,
    INVALID_CMD_CANT_PLANT = 14,

    CG_FX_INDEX_LIMIT = 196,
    CG_NO_BONE = 511,
};

void CG_Obituary(int localClientNum, const entity_state_t *ent);
void CG_ReviveObituary(const entity_state_t *ent, int localClientNum);
void CG_AddHitIndicators(const entity_state_t *ent, int localClientNum);
void CG_MissileBoostShake(int localClientNum);
void CG_PickupEvent(int localClientNum, int entnum, int event, Weapon weapon, bool localView);
void CG_PickupSelectWeapon(int localClientNum, Weapon weapon);
void CG_ExplosionEvent(const float *position, int localClientNum, centity_t *cent, Weapon weapon, int meansOfDeath);
void CG_RadiusDamageEvent(centity_t *cent, const float *position, int localClientNum, float innerDamage,
                          float outerDamage, float radius, int meansOfDeath, const char *weaponName);
// The handle of the effect played, 0 when none.
uint32_t CG_PlayBoltedEffect(int localClientNum, const FxEffectDef *fx, int poseHandle, const char *tagName);
// The same placed at offset and axis relative to the tag's bone (the model's own placement when
// the tag is missing); the handle of the effect played, 0 when none.
uint32_t CG_PlayBoltedEffectRelative(int localClientNum, const FxEffectDef *fx, int poseHandle, const char *tagName,
                                     const float offset[3], const float axis[3][3]);
void CG_PlayFx(int localClientNum, centity_t *cent, const float *angles);
void CG_PlayFxOnTag(int localClientNum, centity_t *cent, int tagIndex);
void CG_SetInvalidCmdHint(CgameGlobals *cgameGlob, int hint);
void CG_SetStanceHint(CgameGlobals *cgameGlob, int stanceRequest);
void CG_StopWeaponSound(int weaponState, bool localView, int entnum, int localClientNum, const WeaponDef *weapDef);
bool CG_IsLoudEnemy(int localClientNum, const centity_t *cent);
void CG_PlayerJumpEvent(int localClientNum, centity_t *cent, bool localView, int surfType, bool quiet);
void CG_PlayerLandEvent(int localClientNum, centity_t *cent, bool localView, int surfType, bool quiet, bool pain);
void CG_GibEvent(int localClientNum, centity_t *cent, int gibParm);
void CG_PhysLaunchEvent(int localClientNum, centity_t *cent, const entity_state_t *ent);
bool CG_WeaponHasAmmoInAnyClip(const player_state_t *ps, Weapon weapon);
void CG_SetWetness(int localClientNum, int entnum, float wetness, bool negate);

// Runs a callback of the client scripts with the arguments already pushed (last first); on an
// entity when entnum is not -1. Nothing when the scripts do not define it.
void CG_RunClientCallbackWithArgs(int localClientNum, int callback, int entnum, unsigned int argc);
