#pragma once
// How a fire event is heard until the full fire-event handling (recoil, flashes, client bullets,
// compass blips) replaces the entity events' stand-in: the shooter, its weapon and its muzzle
// position go to the automatic-fire simulations or straight to the shot sound.
#include "bgame/bg_player_state.h"
#include "bgame/bg_services_cmd.h"

struct centity_t;

void CG_FireWeaponSoundStandIn(int localClientNum, centity_t *cent, int event, int eventParm, const char *tagName,
                               Weapon overrideWeapon, const player_state_t *ps, bool leftHand);
