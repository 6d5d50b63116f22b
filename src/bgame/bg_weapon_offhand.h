#pragma once
// Off-hand weapons: grenades, equipment and mines thrown or placed while the main weapon is put
// away (pin, hold, cook, throw, quick raise), the grenade going off in the hand, detonators, the
// placement check of plantable weapons, and the choice of the off-hand weapon among the held slots.
#include "bgame/bg_weapon_value.h"

struct pmove_t;
struct pml_t;
struct player_state_t;

enum : int {
    OFFHAND_SLOT_LETHAL = 1,
    OFFHAND_SLOT_TACTICAL = 2,
    OFFHAND_SLOT_EQUIPMENT = 3,
    OFFHAND_CLASS_SMOKE = 2,
    OFFHAND_CLASS_GEAR = 4,
};

void PM_CheckOffhandRequest(pmove_t *pm, pml_t *pml);
Weapon BG_FindOffhandWeaponForSlot(const player_state_t *ps, int slot);
Weapon BG_FindHeldOffhandForSlot(const player_state_t *ps, int slot);
void PM_NoOffhandAvailable(player_state_t *ps, int slot);
void PM_StartOffhand(player_state_t *ps);
void PM_OffhandPrepare(pmove_t *pm, pml_t *pml);
void PM_OffhandStartHold(player_state_t *ps);
void PM_OffhandHoldStep(pmove_t *pm, pml_t *pml);
void PM_OffhandRelease(pmove_t *pm);
void PM_EndOffhand(player_state_t *ps);
void PM_OffhandQuickDrop(pmove_t *pm, pml_t *pml);
// The timeouts of the off-hand and detonate states (22 to 29 and 35).
void PM_OffhandStateTimeout(pmove_t *pm, pml_t *pml, int state, bool delayExpired);
// True when a grenade went off in the hand this step.
bool PM_UpdateGrenadeCook(player_state_t *ps, pml_t *pml);
void PM_CheckDetonate(pmove_t *pm);
void PM_DetonateStep(player_state_t *ps, bool delayExpired);
void PM_CheckOffhandCancel(pmove_t *pm);
bool BG_GrenadeFiresOnPress(const pmove_t *pm);
// True when the fire path waits one more step for a grenade that fires on press.
bool PM_GrenadePressStep(pmove_t *pm, bool delayExpired);
bool BG_CanPlantWeapon(pmove_t *pm, Weapon weapon, bool quiet);
bool BG_CanPlaceTacticalInsertion(const player_state_t *ps, pmove_t *pm);
bool BG_HasThrowbackGrenade(const player_state_t *ps);
void BG_AssertOffhandWeapon(Weapon weapon);
bool BG_OffhandTacticalInsertion(const player_state_t *ps);
// The forced throw of the script side: in the pin, prepare or hold state the grenade leaves now.
void BG_ForceOffhandThrow(player_state_t *ps);
