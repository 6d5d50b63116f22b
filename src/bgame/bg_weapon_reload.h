#pragma once
// Reloading and rechambering: when a reload starts (button, request, empty clip), the phases of
// normal, quick (dual-magazine), empty, segmented and off-screen (in a vehicle) reloads, when the
// cartridges enter the clip, the trigger's interrupt of a segmented reload, and the bolt cycle.
// Moving the rounds themselves is BG_ReloadAmmo's; this decides when.
#include "bgame/bg_weapon_value.h"

struct pmove_t;
struct pml_t;
struct player_state_t;

// The per-step check of the current pass.
void PM_CheckReloadRequest(pmove_t *pm, pml_t *pml);
bool BG_WeaponNeedsReload(player_state_t *ps);
// pm is the record to run the animation script's reload event on in the reload-start states;
// null runs none.
bool PM_CanReloadInState(player_state_t *ps, pmove_t *pm, pml_t *pml, int state);
void PM_TryBeginReload(pmove_t *pm, pml_t *pml);
void PM_StartReloadPhase(player_state_t *ps);
void PM_SetReloadAddTime(player_state_t *ps);
void PM_ReloadAddAmmo(player_state_t *ps);
// The timeouts of the reload-start states, the reloading states and the reload end.
void PM_CompleteReloadStart(pmove_t *pm, bool delayExpired);
void PM_CompleteReload(pmove_t *pm, bool delayExpired);
void PM_CompleteReloadEnd(player_state_t *ps);
int BG_GetOffscreenReloadTime(const player_state_t *ps);
// True when it handled the step.
bool PM_UpdateRechamber(player_state_t *ps, bool delayExpired);
void PM_CompleteRechamber(player_state_t *ps);
bool BG_BothHandsReloading(const player_state_t *ps);
void PM_EjectBrass(player_state_t *ps);
// Whether the player uses a vehicle in which weapons stay out.
bool BG_WeaponsAllowedInVehicle(const player_state_t *ps);
