#pragma once
// What a weapon fire event shows and plays: client-side bullets, recoil, the view model's flash
// and brass requests, world flashes and brass of vehicles and turrets, the shot's sound, the
// compass blip, camera shake, fire rumble and the switch away from an emptied clip-only weapon;
// also fake fire and the pull-back effects of throwables.
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"

struct CgameGlobals;
struct centity_t;

// A fire event of the entity. weapon 0 means the entity's own weapon; an index at or above the
// weapon count is a drop error. ps is the player state the event belongs to (predicted or the next
// snapshot's); an emptied clip-only weapon is taken from it.
void CG_FireWeapon(int localClientNum, centity_t *cent, int event, int eventParm, const char *tagName,
                   Weapon overrideWeapon, player_state_t *ps, bool leftHand);
// The weapon a charge-shot level fires: level - 1 steps along the alternate chain.
Weapon CG_GetChargeShotWeapon(const CgameGlobals *cgameGlob, int level, Weapon weapon);
// The charge level the entity's last charge shot stored (0 for none).
int CG_GetEntityChargeShotLevel(int localClientNum, int entnum);
// The same, cleared once read (the view model's flash takes it).
int CG_TakeEntityChargeShotLevel(int localClientNum, int entnum);
void CG_ClearEntityChargeShotLevels();
// Removes an emptied clip-only weapon from the player state and switches away from it.
void CG_CheckOutOfAmmoAfterFire(player_state_t *ps, int localClientNum);
// EV_FAKE_FIRE: a burst of shotCount fake shots heard from origin; the event's parameter is the
// weapon (0: the entity's).
void CG_FakeFireWeapon(int localClientNum, centity_t *cent, int eventParm, const float *origin, int shotCount);
void CG_StartFakeFireSim(int localClientNum, uint32_t soundEnt, Weapon weapon, const float *origin,
                         const float *direction, int shotCount);
// EV_PULLBACK_WEAPON of the local player: the weapon's preparation effects on the view model.
void CG_PullbackWeaponEffects(int localClientNum, const centity_t *cent, Weapon weapon, bool local);
