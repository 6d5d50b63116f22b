#pragma once
// Weapon firing: the frame of one shot (muzzle point, axes, weapon), its spread, and the hand-off
// to bullets, grenades and rockets; the thrower's motion handed on to what it launches.
#include "bgame/bg_weapon_value.h"
#include "game/bullet.h"
#include "game/g_local.h"

// The camo (model) index the player's held record keeps for the weapon; 0 when not held.
int G_GetHeldWeaponCamo(player_state_t *ps, Weapon weapon);
void G_SetupWeaponParms(weaponParms *wp, Weapon weapon);
void G_CalcMuzzlePoints(const game_entity_t *ent, weaponParms *wp, int shotIndex);
// The primary fire of a player event; gameTime is the time the shooter saw.
void FireWeapon(game_entity_t *ent, int gameTime, int shotCount);
void G_ThrowOffhandGrenade(game_entity_t *ent);
game_entity_t *G_FireGrenadeFromParms(game_entity_t *ent, Weapon weapon, int weaponModel, const weaponParms *wp,
                                      bool runScripts);
game_entity_t *Weapon_GrenadeLauncher_Fire(game_entity_t *ent, Weapon weapon, int weaponModel,
                                           const weaponParms *wp, bool runScripts);
game_entity_t *Weapon_RocketLauncher_Fire(game_entity_t *ent, Weapon weapon, float spread, const weaponParms *wp,
                                          const vec3_t initialVelocity, game_entity_t *target,
                                          const vec3_t targetOffset, bool runScripts);
game_entity_t *G_FireMissileWithSpread(game_entity_t *ent, Weapon weapon, float spread, const weaponParms *wp,
                                       const vec3_t velocity, game_entity_t *target, const vec3_t targetOffset);
// Once per client per game frame: the firing weapon heats, the others cool; a player's firing
// turret is held at full heat, and a seat gun's heat is mirrored into its gunner's held record.
void G_UpdateWeaponHeat(game_entity_t *ent);

// Registration and giving.
// At game start: the default weapon, then the weapon table, each weapon's item registered.
void G_SetupWeaponDef();
// The stats item of a full weapon name: the definition's own item when it has one, else the
// unlockable item of its base weapon; reports the weapon index and its attachments. 0 (and both
// reports 0) when the name is no weapon.
int G_GetWeaponItemIndex(const char *name, int *attachmentItem, int *weaponIndex);
// 1 when given, 0 when the player holds it already or cannot take it.
int G_GivePlayerWeapon(player_state_t *ps, Weapon weapon, int camo, uint32_t options);
void G_SelectWeapon(int clientNum, Weapon weapon);
void G_SelectOffhand(int clientNum, Weapon weapon);
void G_UpdateWeaponOptions(player_state_t *ps, Weapon weapon, uint32_t options);
// Burning blobs thrown back from where a napalm missile struck.
void G_SpawnNapalmBlobs(game_entity_t *missile, int count);
// The break-down event of a mounted weapon.
void G_ReleaseTurretOnEvent(game_entity_t *ent);
// The weapon a player is effectively using: a vehicle seat's gun, a turret's, else the one in view.
Weapon G_GetPlayerWeapon(const player_state_t *ps);
// A player in a vehicle seat with its own weapons put away uses the seat's gun, whose heat the
// vehicle keeps: gunner seats their gunner turret, the driver the vehicle's main gun or, when the
// vehicle has no weapon of its own, the gunner turret its definition gives the driver.
// Null / no weapon for any other player or seat.
struct vehicle_turret_t;
vehicle_turret_t *G_GetVehicleSeatTurret(const player_state_t *ps);
Weapon G_GetVehicleSeatWeapon(const player_state_t *ps);
