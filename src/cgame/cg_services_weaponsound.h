#pragma once
// How a fire event is heard until the full fire-event handling (recoil, flashes, client bullets,
// compass blips) replaces the entity events' stand-in: the shooter, its weapon and its muzzle
// position go to the automatic-fire simulations or straight to the shot sound.
#include "bgame/bg_player_state.h"
#include "bgame/bg_services_cmd.h"

struct centity_t;

void CG_FireWeaponSoundStandIn(int localClientNum, centity_t *cent, int event, int eventParm, const char *tagName,
                               Weapon overrideWeapon, const player_state_t *ps, bool leftHand);

// The near-miss sound of a fake-fire shot belongs to the client bullet code; until it exists this
// only counts its calls.
void CG_PlayFakeFireNearMiss(int localClientNum, const float *origin, const float *direction);
int CG_FakeFireNearMissStandInCalls();
void CG_ResetFakeFireNearMissStandIn();
