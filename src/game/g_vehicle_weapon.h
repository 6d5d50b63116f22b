#pragma once
// The weapons of script vehicles: the main weapon's timers, minigun spin, heat, fire request and
// aim point while a player drives, and the gunner weapons' timers, heat, spin and shots.
#include "universal/q_shared.h"

struct WeaponDef;
struct game_entity_t;
struct scr_vehicle_t;

enum : int {
    VEH_BUTTON_GUNNER_ATTACK = 0,
    VEH_BUTTON_MAIN_WEAPON = 34,
    VEH_BUTTON_DRIVER_GUNNER = 35,
    VEH_FRAME_TIME_MS = 50,
};

// The main weapon of a player-driven vehicle, every frame.
void VEH_UpdatePlayerTurret(game_entity_t *ent);
// Gunner g's (0..3) per-frame update and firing.
void VEH_UpdateGunnerWeapon(game_entity_t *ent, int g, int frameTime);
bool VEH_GunnerWeaponCools(int button, const scr_vehicle_t *veh, const game_entity_t *shooter,
                           const WeaponDef *weapDef, int g);
bool VEH_GunnerWeaponFiring(int g, const scr_vehicle_t *veh, const game_entity_t *shooter, int button,
                            bool burstContinues);
// One shot of gunner g (every barrel of it); the last projectile made, or null.
game_entity_t *VEH_FireGunnerWeapon(game_entity_t *ent, int g, game_entity_t *shooter);
// The player's locked target with its registered offset ((0, 0, 0) without one); null when he has
// no lock.
game_entity_t *VEH_LockedTarget(const game_entity_t *player, vec3_t offset);
// True while the client holds the button (0..63) in this frame's set.
bool VEH_ClientHoldsButton(const game_entity_t *player, int button);
