#pragma once
// Steering of guided missiles once per frame: pursuit of a target (Sidewinder, Hellfire,
// Ballistic, wire-guided, TV-guided and heat-seeking), the missile a player flies himself, the
// TV-guided view, throttle, detonation and flight-time budget, and the random turning of
// unstable projectiles.
#include "bgame/bg_weapons_def.h"
#include "game/g_local.h"

struct player_state_t;

enum : int {
    MISSILE_STATUS_BOOST_ARMED = 0x1,
    MISSILE_STATUS_FIRE_RELEASED = 0x2,
    MISSILE_STATUS_BOOSTING = 0x4,
    FL_MISSILE_DESTABILIZING = 0x10000,
};

void G_RegisterMissileGuidanceDvars();

// Launch: the explode time, and what guided flight starts with (the stage and flight mode of
// javelins and drones, the TV-guided view and flight time, the destabilisation delay).
void G_SetMissileExplodeTime(const WeaponDef *weapDef, game_entity_t *missile);
// A TV-guided missile can be shot down and takes its owner's view, whichever launch made it.
void G_MissileGuidedLaunch(game_entity_t *missile, const WeaponDef *weapDef);

// The per-frame steps of the missile think.
void G_MissileGuide(game_entity_t *ent);
// The flight of a missile its owner steers; false when no player steers it.
bool G_MissileControlledStep(game_entity_t *ent, vec3_t origin);
// TV-guided and drone missiles move by their velocity and face it; TV-guided ones throttle.
void G_MissileGuidedAdvance(game_entity_t *ent, const WeaponDef *weapDef);
bool G_TVGuidedDetonateRequested(game_entity_t *missile);
// Charges the owner's flight time; true when the budget ran out and the missile exploded.
bool G_TVGuidedChargeFlightTime(game_entity_t *missile);
bool G_MissileDestabilizes(const game_entity_t *ent, const WeaponDef *weapDef);
void G_MissileDestabilize(game_entity_t *ent);

// The target's origin plus the launch offset in the target's axes.
void G_GetMissileTargetPos(const game_entity_t *ent, vec3_t out);

bool G_IsClientControlledMissile(const player_state_t *ps);
bool G_IsMissileControlledByOwner(const game_entity_t *missile);
bool G_UnlinkPlayerFromMissile(game_entity_t *missile);
// Whether the player's view lock belongs to his vehicle, his turret or the entity his weapon view
// is linked to: a missile link neither takes it nor clears it.
bool G_IsViewLockedByUse(const player_state_t *ps);
bool G_LinkPlayerToMissile(game_entity_t *missile);
void G_ReleaseGuidedMissileView(game_entity_t *missile);
